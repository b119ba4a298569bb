#pragma once
// The CAN signal picker: a loaded .vci or .dbc file shown as a tree (the file, its messages,
// their signals); a double click picks a signal. The same signals are offered by the vehicle
// CAN dialog's "Database" menu, built only when that menu is about to show, so that a file of
// tens of thousands of signals opens at once.
#include "modules/CanDatabase.h"

#include <QAbstractItemModel>
#include <QDialog>

#include <memory>

class QLabel;
class QMenu;
class QProgressBar;
class QStatusBar;
class QTreeView;

class TCanDatabaseTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    using QAbstractItemModel::QAbstractItemModel;

    void SetDatabase(const TCanDatabase *db, const QString &rootCaption);
    // The signal of a node; -1 for the root and the messages.
    int SignalOf(const QModelIndex &index) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    const TCanDatabase *FDb = nullptr;
    QString FRoot;
};

// A signal database larger than this is not one (the largest vehicle databases run to a few
// megabytes).
inline constexpr qint64 MaxCanDatabaseBytes = 64 * 1024 * 1024;

// The file read last. The set-up window keeps it for every vehicle CAN dialog it opens, one per
// channel, so that a file read for one channel serves all the others without a new reading.
struct TLoadedCanDatabase {
    TCanDatabase Db;
    QString Caption; // the file's name without folder; empty before a file is read
};

class TVCI_Database : public QDialog
{
    Q_OBJECT
public:
    // loaded: the file read by an earlier picker, which this one shows and replaces on reading;
    // none gives the picker one of its own.
    explicit TVCI_Database(QWidget *parent = nullptr,
                           std::shared_ptr<TLoadedCanDatabase> loaded = {});

    // Reads the file by its extension (".vci" or ".dbc"); the signals read stay even when the
    // reading stops early, which "Unable to read file" then reports. False when it stopped.
    bool ReadFile(const QString &fileName, const QByteArray &bytes);
    const TCanDatabase &Database() const { return FLoaded->Db; }
    // The model code and serial number in the third status panel.
    void SetModuleText(const QString &text);
    void SetStatusText(const QString &text);

    // Fills the Database menu below its fixed items with the loaded signals (under their
    // messages for a DBC file); menu actions pick as a double click does.
    void FillDatabaseMenu(QMenu *menu);
    // Picks signal `index` (-1, the file's root, picks nothing).
    void Pick(int index);

    TCanDatabaseTreeModel *TreeModel() const { return FModel; }

signals:
    void SignalPicked(int index);

private:
    std::shared_ptr<TLoadedCanDatabase> FLoaded;
    TCanDatabaseTreeModel *FModel;
    QTreeView *FTree;
    QStatusBar *FStatus;
    QProgressBar *FProgress;
    QLabel *FFileText;
    QLabel *FModuleText;
    int FMenuBuiltFor = -1; // the reading the menu shows; -1 none
    int FReading = 0;
};

QString VCIDatabaseText(const char *id);
