/*
 * Serves a channel grid's check boxes from the shared tick state. A grid is the standard one (slot
 * 0), a module's grid (slot 1 and up, with rows from the module scan) or the yaw-rate sensor's two
 * rows. data and flags ask HasBox, Ticked and Editable, each of which branches on the slot.
 * setData and the Check All / UnCheck All buttons both go through Tick, which writes
 * TChannelTicks, warns through the notifier when a change is refused, and emits dataChanged and
 * LoggedChannelsChanged. SetUpChannelGridView lays out the spans and buttons once, so a model's
 * row count must stay fixed for its life.
 */
#include "setup/ui/ChannelGrid.h"

#include "setup/ui/SetupWindowTexts.h"

#include "platform/Notifier.h"

#include <QFont>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

TChannelGridModel::TChannelGridModel(TChannelTicks &ticks, TDAXO_Info &info,
                                     const TModuleScan &modules, int slot, bool engineering,
                                     bool debugSerial, QObject *parent)
    : QAbstractTableModel(parent), FTicks(ticks), FInfo(info), FModules(modules), FSlot(slot),
      FEngineering(engineering), FDebugSerial(debugSerial)
{
}

// Built afresh on every call from the ticks' current rows, so the standard grid follows
// SetStandardRows without the model keeping a copy.
TStandardRows TChannelGridModel::Rows() const
{
    TStandardRows rows = FTicks.StandardRows();
    rows.Engineering = FEngineering;
    return rows;
}

int TChannelGridModel::ChannelRows() const
{
    // Module grids index FModules.Grids from 0, hence slot - 1: slot 3 reads Grids[2], and its row
    // 1 reads element 0.
    if (FSlot == 0)
        return Rows().ChannelRows();
    if (FSlot == YawGrid)
        return 2;
    return int(FModules.Grids[size_t(FSlot - 1)].size());
}

int TChannelGridModel::rowCount(const QModelIndex &parent) const
{
    // Row 0 is the header, then the channel rows, then the Check All and UnCheck All rows. For
    // example, 8 channels give 11 rows, with Check All at row 9 and UnCheck All at row 10.
    return parent.isValid() ? 0 : ChannelRows() + 3;
}

int TChannelGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : StandardGrid::ColumnCount;
}

bool TChannelGridModel::HasBox(int row, int column) const
{
    // Only the channel rows of the two box columns can hold a box. The header row, the button rows
    // and columns 0, 1, 2 and 4 never do, which keeps every later lookup at row - 1 in range.
    if ((column != LogColumn && column != SerialColumn) || row < 1 || row > ChannelRows())
        return false;
    if (FSlot == 0)
        return Rows().Shown(row);
    if (FSlot == YawGrid)
        return true;
    return FModules.Grids[size_t(FSlot - 1)][size_t(row - 1)].Shown;
}

bool TChannelGridModel::Ticked(int row, int column) const
{
    if (FSlot == 0)
        return FTicks.StandardTicked(row, column == SerialColumn);
    if (FSlot == YawGrid)
        return FTicks.YawTicked(row, column == SerialColumn);
    const TModuleGridRow &cell = FModules.Grids[size_t(FSlot - 1)][size_t(row - 1)];
    return column == SerialColumn ? cell.Serial : cell.Log;
}

bool TChannelGridModel::Editable(int row, int column) const
{
    if (!HasBox(row, column))
        return false;
    if (FSlot == 0)
        return StandardGrid::CellEditable(row, column, FDebugSerial);
    // A yaw Serial box can be changed only while the same row's Log box is ticked. The Log box
    // itself can always be changed.
    if (FSlot == YawGrid)
        return column == LogColumn || FTicks.YawTicked(row, false);
    return FTicks.ModuleCellEditable(FSlot, row - 1, column == SerialColumn);
}

QVariant TChannelGridModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    const int column = index.column();
    // A check state is returned only where HasBox holds, so every other cell draws no box at all.
    if (role == Qt::CheckStateRole && HasBox(row, column))
        return Ticked(row, column) ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role == Qt::FontRole && row == 0) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    if (role != Qt::DisplayRole)
        return {};
    // Columns 1, 3 and 5 have no header text because the view merges 0-1, 2-3 and 4-5 on row 0.
    if (row == 0) {
        switch (column) {
        case 0:
            return SetupWindowText("IDS_CHANNEL");
        case 2:
            return SetupWindowText("IDS_LOG");
        case 4:
            return SetupWindowText("IDS_SERIAL");
        default:
            return {};
        }
    }
    if (column != 0 || row > ChannelRows())
        return {};
    if (FSlot == 0) {
        const TStandardRows rows = Rows();
        const char *id = rows.TextId(row);
        // A standard row that is not shown keeps its place but stays blank, and so does a row with
        // no text id.
        return id && rows.Shown(row) ? SetupWindowText(id) : QString();
    }
    if (FSlot == YawGrid)
        return SetupWindowText(row == 1 ? "IDS_YAWRATE" : "IDS_LATACCYAW");
    const THalvernModule *module = FInfo.Module(FSlot);
    // A slot with no module in the info, or a row past the module's channel list, shows no name.
    if (!module || size_t(row - 1) >= module->FChannels.size())
        return {};
    return module->FChannels[size_t(row - 1)].Name();
}

Qt::ItemFlags TChannelGridModel::flags(const QModelIndex &index) const
{
    // Cells without a box are enabled but not checkable. A box that is not editable is checkable
    // but not enabled, so it shows its state greyed out and ignores clicks.
    if (!HasBox(index.row(), index.column()))
        return Qt::ItemIsEnabled;
    Qt::ItemFlags flags = Qt::ItemIsUserCheckable;
    if (Editable(index.row(), index.column()))
        flags |= Qt::ItemIsEnabled;
    return flags;
}

bool TChannelGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !Editable(index.row(), index.column()))
        return false;
    // Only Qt::Checked counts as ticked; any other check state, partial included, unticks.
    return Tick(index.row(), index.column(), value.toInt() == Qt::Checked);
}

bool TChannelGridModel::Tick(int row, int column, bool ticked)
{
    const bool serial = column == SerialColumn;
    if (FSlot == YawGrid) {
        // Both boxes of the row are refreshed because the Log tick decides whether the Serial box
        // is editable.
        FTicks.SetYaw(row, serial, ticked);
        emit dataChanged(index(row, LogColumn), index(row, SerialColumn), {Qt::CheckStateRole});
        if (!serial)
            emit LoggedChannelsChanged();
        return true;
    }
    if (FSlot == 0) {
        FTicks.SetStandard(row, serial, ticked);
        // In the standard grid only the clicked cell is refreshed.
        emit dataChanged(index(row, column), index(row, column), {Qt::CheckStateRole});
        if (!serial)
            emit LoggedChannelsChanged();
        return true;
    }
    const int channel = row - 1;
    const auto result = serial ? FTicks.SetModuleSerial(FSlot, channel, ticked)
                               : FTicks.SetModuleLog(FSlot, channel, ticked);
    // Each refusal returns false, so the view keeps the box as it was. The TooManyCAN warning
    // quotes the current limit, FMaxCANChannels.
    switch (result) {
    case TChannelTicks::TResult::TooManyCAN:
        Notifier().ShowWarning(SetupWindowText("IDS_TOOMUCHCAN") + QLatin1Char(' ') +
                               QString::number(FInfo.FMaxCANChannels) + QLatin1Char(' ') +
                               SetupWindowText("IDS_TOOMUCHCAN1"));
        return false;
    case TChannelTicks::TResult::NoName:
        Notifier().ShowWarning(SetupWindowText("IDS_NOCANNAME"));
        return false;
    case TChannelTicks::TResult::NotEditable:
        return false;
    case TChannelTicks::TResult::Changed:
        break;
    }
    // The same note is shown once for each condition the ticks report as cleared, so two cleared
    // conditions give two messages.
    for (int k = 0; k < FTicks.ClearedConditions(); ++k)
        Notifier().ShowInfo(SetupWindowText("IDS_DX3LOGOPTIONSWARNING"));
    if (FTicks.ModuleNotTold())
        Notifier().ShowWarning(SetupWindowText("IDS_MODULENOTTOLD"));
    // The Log box takes the row's Serial box with it.
    emit dataChanged(index(row, LogColumn), index(row, SerialColumn), {Qt::CheckStateRole});
    if (!serial)
        emit LoggedChannelsChanged();
    return true;
}

void TChannelGridModel::SetColumn(int boxColumn, bool ticked)
{
    // UnCheck All also clears what a module known only from the log list logs or sends on the
    // serial output: its boxes are never editable, and nothing else could clear them.
    const THalvernModule *module = FSlot > 0 ? FInfo.Module(FSlot) : nullptr;
    // This holds only for UnCheck All on a module grid whose module is not present. Check All and
    // present modules still need each box to be editable.
    const bool clearingAbsent = !ticked && module && !module->FPresent;
    for (int row = 1; row <= ChannelRows(); ++row) {
        // Rows already in the wanted state are skipped, so Tick's warnings and signals come only
        // from real changes.
        if (!HasBox(row, boxColumn) || Ticked(row, boxColumn) == ticked)
            continue;
        if (Editable(row, boxColumn) || clearingAbsent)
            Tick(row, boxColumn, ticked);
    }
}

void TChannelGridModel::Reload()
{
    // Only what the rows show changes: a grid has its rows for the life of its model (a rescan
    // makes the module grids anew). A reset would also drop the buttons the views placed in
    // the rows, which nothing puts back.
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void TChannelGridModel::ChannelDialogClosed(int row)
{
    Reload();
    const THalvernModule *module = FSlot >= 1 ? FInfo.Module(FSlot) : nullptr;
    // Only module grids check the name. The standard and yaw grids just get the refresh above.
    if (!module || row < 1 || row > ChannelRows() || size_t(row - 1) >= module->FChannels.size())
        return;
    // Through the box's own path: the module, the counts and the DX3's conditions follow.
    if (module->FChannels[size_t(row - 1)].Name().isEmpty() && Ticked(row, LogColumn))
        Tick(row, LogColumn, false);
}

void SetUpChannelGridView(QTableView *view, TChannelGridModel *model)
{
    view->setModel(model);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    view->verticalHeader()->setDefaultSectionSize(21);
    view->clearSpans();
    // Columns 0 and 1 are merged on every row, so a channel name, header or Calibrate-free label
    // spans both.
    for (int row = 0; row < model->rowCount(); ++row)
        view->setSpan(row, 0, 1, 2);
    // On the header and button rows, columns 2-3 and 4-5 are merged, so each header and each
    // button covers its box column.
    for (int row : {0, model->CheckAllRow(), model->UnCheckAllRow()}) {
        view->setSpan(row, 2, 1, 2);
        view->setSpan(row, 4, 1, 2);
    }
    const struct {
        int Row;
        int Column;
        bool Tick;
        const char *Text;
        const char *Name;
    } buttons[] = {
        {model->CheckAllRow(), 2, true, "IDS_CHECKALL", "CheckAllLog_Btn"},
        {model->CheckAllRow(), 4, true, "IDS_CHECKALL", "CheckAllSerial_Btn"},
        {model->UnCheckAllRow(), 2, false, "IDS_UNCHECKALL", "UnCheckAllLog_Btn"},
        {model->UnCheckAllRow(), 4, false, "IDS_UNCHECKALL", "UnCheckAllSerial_Btn"},
    };
    for (const auto &b : buttons) {
        auto *button = new QPushButton(SetupWindowText(b.Text), view);
        button->setObjectName(QLatin1String(b.Name));
        // A button in column 2 acts on box column 3 (Log), and one in column 4 acts on box column
        // 5 (Serial).
        const int boxColumn = b.Column + 1;
        // The model is the connection's context object, so the connection is dropped if the model
        // is deleted before the view.
        QObject::connect(button, &QPushButton::clicked, model,
                         [model, boxColumn, tick = b.Tick] { model->SetColumn(boxColumn, tick); });
        view->setIndexWidget(model->index(b.Row, b.Column), button);
    }
}
