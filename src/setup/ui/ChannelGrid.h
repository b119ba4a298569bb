#pragma once
// The channel grids of the channels page: the logger's standard channels and one grid per
// module slot, as table models over the set-up model's masks and the module scan's grids.
// Row 0 holds the headers, the channel rows follow, then the Check All and UnCheck All rows
// whose buttons sit in columns 2 (Log) and 4 (Serial); the boxes are columns 3 and 5.
#include "setup/ui/SetupWindowLogic.h"

#include <QAbstractTableModel>

class QTableView;

class TChannelGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int LogColumn = 3;
    static constexpr int SerialColumn = 5;

    // The internal yaw-rate sensor's two channels.
    static constexpr int YawGrid = -1;

    // slot 0: the standard grid; 1..16 a module's grid; YawGrid the yaw-rate sensor's.
    TChannelGridModel(TChannelTicks &ticks, TDAXO_Info &info, const TModuleScan &modules, int slot,
                      bool engineering, bool debugSerial, QObject *parent = nullptr);

    int Slot() const { return FSlot; }
    int ChannelRows() const;
    int CheckAllRow() const { return ChannelRows() + 1; }
    int UnCheckAllRow() const { return ChannelRows() + 2; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    // The Check All / UnCheck All buttons of a box column.
    void SetColumn(int boxColumn, bool ticked);
    // After the model changed underneath (a configuration file's settings).
    void Reload();
    // After a module channel's dialog closed: the row shows what the dialog wrote, and a
    // channel left without a name is no longer logged.
    void ChannelDialogClosed(int row);

signals:
    // The logged channels changed: the log-capacity gauge follows.
    void LoggedChannelsChanged();

private:
    // The standard grid's rows, with this grid's engineering flag.
    TStandardRows Rows() const;
    bool HasBox(int row, int column) const;
    bool Ticked(int row, int column) const;
    bool Editable(int row, int column) const;
    bool Tick(int row, int column, bool ticked);

    TChannelTicks &FTicks;
    TDAXO_Info &FInfo;
    const TModuleScan &FModules;
    int FSlot;
    bool FEngineering;
    bool FDebugSerial;
};

// Spans, hidden headers and the Check All / UnCheck All buttons of a grid view.
void SetUpChannelGridView(QTableView *view, TChannelGridModel *model);
