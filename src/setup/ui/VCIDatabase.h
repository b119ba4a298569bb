#pragma once
// The CAN signal picker: a loaded .vci or .dbc file shown as a tree (the file, its messages,
// their signals); a double click picks a signal. The same signals are offered by the vehicle
// CAN dialog's "Database" menu, built only when that menu is about to show, so that a file of
// tens of thousands of signals opens at once.
#include "modules/CanDatabase.h"

#include <QAbstractItemModel>
#include <QDialog>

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

class TVCI_Database : public QDialog
{
    Q_OBJECT
public:
    explicit TVCI_Database(QWidget *parent = nullptr);

    // Reads the file by its extension (".vci" or ".dbc"); the signals read stay even when the
    // reading stops early, which "Unable to read file" then reports. False when it stopped.
    bool ReadFile(const QString &fileName, const QByteArray &bytes);
    const TCanDatabase &Database() const { return FDb; }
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
    TCanDatabase FDb;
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
