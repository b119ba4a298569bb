/*
 * Shows the session's lap-times table in a read-only grid through a small model that reads each
 * cell straight from the table. TableChanged marks a redraw as pending and queues one Refresh for
 * the next pass of the event loop. Refresh has the model match its counts to the table and scrolls
 * to the newest column. Ctrl+F4 and the window manager's close both call CloseLapTiming; other
 * keys on the grid go to ForwardKey first.
 */
#include "live/ui/SplitTimesWindow.h"

#include "core/model/GlobalVariables.h"
#include "live/LapTimes.h"
#include "live/LapTimingTexts.h"

#include <QAbstractTableModel>
#include <QCloseEvent>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

// Keeps only the row and column counts it last gave the view, so that inserts and resets can be
// announced against them; the cells are read from the table on each call.
class TLapTimesModel : public QAbstractTableModel
{
public:
    explicit TLapTimesModel(const TLapTimesTable &table, QObject *parent)
        : QAbstractTableModel(parent), FTable(table)
    {
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A flat table: only the invisible root has rows and columns.
        return parent.isValid() ? 0 : FRows;
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : FColumns;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Row 0 and column 0 are the table's own header cells, drawn bold, since the view's
        // headers are hidden.
        const bool header = index.row() == 0 || index.column() == 0;
        switch (role) {
        case Qt::DisplayRole:
            // Cell takes the column first and then the row, the reverse of QModelIndex.
            return FTable.Cell(index.column(), index.row());
        case Qt::TextAlignmentRole:
            return int(Qt::AlignCenter);
        case Qt::FontRole:
            if (header) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        default:
            return {};
        }
    }

    // True when columns were added.
    bool Sync()
    {
        const int rows = FTable.RowCount();
        const int columns = FTable.ColumnCount();
        // A change in the number of rows, or fewer columns, cannot be told as an insert, so the
        // model is reset; this also returns true so that Refresh sets the first column's width
        // again.
        if (rows != FRows || columns < FColumns) {
            beginResetModel();
            FRows = rows;
            FColumns = columns;
            endResetModel();
            return true;
        }
        const bool grew = columns > FColumns;
        if (grew) {
            // New columns are announced after the old ones: 3 growing to 5 inserts columns 3 and
            // 4.
            beginInsertColumns({}, FColumns, columns - 1);
            FColumns = columns;
            endInsertColumns();
        }
        // Cells already shown may hold new times, so all are marked changed; skipped when empty,
        // where index(-1, ...) would be invalid.
        if (FRows > 0 && FColumns > 0)
            emit dataChanged(index(0, 0), index(FRows - 1, FColumns - 1));
        return grew;
    }

private:
    const TLapTimesTable &FTable;
    int FRows = 0;
    int FColumns = 0;
};

TSplitTimesWindow::TSplitTimesWindow(const TLapTimesTable &table, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), FTable(table)
{
    setObjectName(QStringLiteral("SplitTimes"));
    setWindowTitle(LapTimingText("IDS_SPLITTIMES_CAPTION"));
    // The wide-screen option enlarges the program's windows by a fifth.
    const double wide = GlobalVariables && GlobalVariables->Options.WideScreen ? 1.2 : 1.0;
    // Only the limits scale: with the option on, 538 becomes 645 and 152 becomes 182.
    setMaximumHeight(int(538 * wide));
    setMinimumWidth(int(152 * wide));
    resize(170, 538);
    FModel = new TLapTimesModel(table, this);
    FGrid = new QTableView(this);
    FGrid->setObjectName(QStringLiteral("Grid"));
    FGrid->setModel(FModel);
    FGrid->horizontalHeader()->hide();
    FGrid->verticalHeader()->hide();
    FGrid->horizontalHeader()->setDefaultSectionSize(70);
    FGrid->verticalHeader()->setDefaultSectionSize(21);
    FGrid->verticalHeader()->setMinimumSectionSize(21);
    FGrid->setAlternatingRowColors(true);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setStyleSheet(QStringLiteral("QTableView { gridline-color: silver; }"));
    // The filter sees the grid's key presses before the grid does, so Ctrl+F4 is caught while the
    // grid has focus.
    FGrid->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FGrid);
    ResetTable();
}

TSplitTimesWindow::~TSplitTimesWindow() = default;

void TSplitTimesWindow::ResetTable()
{
    // Up to 20 splits the rows fit the window's height.
    const bool tall = FTable.Splits() > 20;
    FGrid->setVerticalScrollBarPolicy(tall ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // 22 more pixels leave room for the vertical scroll bar that a taller table may show.
    resize(tall ? 168 + 22 : 168, height());
    Refresh();
}

void TSplitTimesWindow::TableChanged()
{
    // Any number of changes before the queued call runs end in one Refresh; the flag is cleared
    // there.
    if (FPending)
        return;
    FPending = true;
    QTimer::singleShot(0, this, [this] { Refresh(); });
}

void TSplitTimesWindow::Refresh()
{
    FPending = false;
    if (FModel->Sync())
        FGrid->setColumnWidth(0, 85);
    const int lastColumn = FTable.ColumnCount() - 1;
    // The newest lap is the last column; with only the header column there is nothing to scroll
    // to.
    if (lastColumn > 0)
        FGrid->scrollTo(FModel->index(0, lastColumn));
}

bool TSplitTimesWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FGrid && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_F4 && key->modifiers() == Qt::ControlModifier) {
            // Consumed even without a handler, so the grid never gets Ctrl+F4.
            if (CloseLapTiming)
                CloseLapTiming();
            return true;
        }
        // A true answer from ForwardKey consumes the key; otherwise the grid handles it.
        if (ForwardKey && ForwardKey(key))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TSplitTimesWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (CloseLapTiming)
        CloseLapTiming();
}
