/*
 * Shows the loaded runs side by side in a table tool window. Column 1 holds the labels and column
 * r+1 holds run r; row 0 carries each run's file name, row 1 its run time, row 2 the cursor
 * position, and the rows from 3 the speed and channel values at the cursor. Check boxes in column
 * 0 of those value rows switch the speed or a channel through the graph menu, and FUpdating keeps
 * the code's own check changes from being taken as the user's. FillRun and ClearRun fill and empty
 * a run's column, BuildLabels repaints labels and colours from the model, and ShowCursorValues
 * refreshes the values on each cursor move. Typed letters jump to the next label starting with
 * that letter, and Ctrl+F4 or Alt+F4 closes the graph module.
 */
#include "graph/ui/GraphGrid.h"

#include "graph/model/GraphModel.h"
#include "graph/ui/GraphMenu.h"
#include "graph/ui/GraphWindows.h"
#include "platform/widgets/Shell.h"
#include "seams/Services.h"

#include <QAction>
#include <QMenu>

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{
// Silver greys out row 0, the value rows and hidden channels; maroon marks the cursor row 2, and
// row 1 stays black.
const QColor Silver(0xC0, 0xC0, 0xC0);
const QColor Maroon(0x80, 0, 0);
// First row with a check box; rows 0 to 2 are the file name, run time and cursor rows.
constexpr int SpeedRow = 3;
} // namespace

TGraphGrid::TGraphGrid(TGraphMenu &menu, QWidget *parent) : QWidget(parent, Qt::Tool), FMenu(menu)
{
    setObjectName(QStringLiteral("GraphGrid"));
    setWindowTitle(GraphText("IDS_GRIDCAPTION"));
    setProperty(ArrangeWhenHiddenProperty, true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FGrid = new QTableWidget(RowCount, ColumnCount, this);
    FGrid->setObjectName(QStringLiteral("Grid"));
    layout->addWidget(FGrid);
    FGrid->horizontalHeader()->hide();
    FGrid->verticalHeader()->hide();
    FGrid->verticalHeader()->setDefaultSectionSize(21);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setGridStyle(Qt::SolidLine);
    FGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right click opens the graph's pop-up menu at the pointer.
    connect(FGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        FMenu.PopupMenu()->popup(FGrid->viewport()->mapToGlobal(at));
    });
    // Every cell gets an item up front, so item(row, col) is non-null within RowCount and
    // ColumnCount, which CheckChanged and BuildLabels rely on without checking.
    for (int row = 0; row < RowCount; ++row)
        for (int col = 0; col < ColumnCount; ++col) {
            auto *item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (row == 1)
                item->setForeground(Qt::black);
            else if (row == 2)
                item->setForeground(Maroon);
            else
                item->setForeground(Silver);
            // Column 0 of each value row is a check box instead of selectable text.
            if (col == 0 && row >= SpeedRow) {
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
                item->setCheckState(Qt::Unchecked);
            }
            FGrid->setItem(row, col, item);
        }
    // The first three rows have no check box; their label spans columns 0 and 1.
    for (int row = 0; row <= 2; ++row)
        FGrid->setSpan(row, 0, 1, 2);
    connect(FGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // FUpdating is set while the code itself changes check states, so only the user's clicks
        // reach CheckChanged.
        if (!FUpdating && item->column() == 0 && item->row() >= SpeedRow)
            CheckChanged(item->row(), item->checkState() == Qt::Checked);
    });
    connect(FGrid, &QTableWidget::cellClicked, this, [this](int row, int) {
        // The clicked row becomes the point from which FindLabel's letter search continues.
        if (FMenu.Graph().HasRun(1))
            SearchRow = row;
    });
    // A double click opens the channel set-up as its menu item does.
    connect(FGrid, &QTableWidget::cellDoubleClicked, this, [this](int, int column) {
        // A double click on the check column, or before a main run exists, opens nothing.
        if (column == 0 || !FMenu.Graph().HasRun(1))
            return;
        if (QAction *setup =
                FMenu.NavigatorMenu()->findChild<QAction *>(QStringLiteral("ChannelSetup_Item")))
            setup->trigger();
    });
    // The filter hands letters and F4 to keyPressEvent before the table sees them.
    FGrid->installEventFilter(this);
    PlaceGraphWindow(*this, FMenu, TGraphMenu::GridPlacement, GridDefaultGeometry);
}

TGraphGrid::~TGraphGrid()
{
    // Clears the shared pointer only while it still names this grid, so a grid registered in its
    // place is kept.
    if (FMenu.Services().Graph.Grid == this)
        FMenu.Services().Graph.Grid = nullptr;
}

QString TGraphGrid::Cell(int column, int row) const
{
    const QTableWidgetItem *item = FGrid->item(row, column);
    return item ? item->text() : QString();
}

void TGraphGrid::SetCell(int column, int row, const QString &text, uint32_t colour, bool coloured)
{
    QTableWidgetItem *item = FGrid->item(row, column);
    if (!item)
        return;
    if (item->text() != text)
        item->setText(text);
    // The colour is left alone unless coloured is set, so plain text updates keep a cell's run
    // colour or grey.
    if (coloured)
        item->setForeground(ColourOf(colour));
}

void TGraphGrid::SetHeaderCell(int column, const QString &text)
{
    SetCell(column, 0, text);
}

void TGraphGrid::CheckChanged(int row, bool checked)
{
    TGraphModel &g = FMenu.Graph();
    // An empty user channel cannot be switched on, nor anything before a main run exists.
    const QString label = Cell(1, row);
    // The user's change is undone by setting the opposite state under FUpdating, so the revert
    // does not come back here.
    if (!g.HasRun(1) || label == QLatin1String(" ()")) {
        FUpdating = true;
        FGrid->item(row, 0)->setCheckState(checked ? Qt::Unchecked : Qt::Checked);
        FUpdating = false;
        return;
    }
    // The speed row is matched first; any other row is looked up among the channels by GridRow,
    // and a row no channel owns changes nothing.
    if (row == g.SpeedGridRow) {
        FMenu.ShowSpeed(checked);
        return;
    }
    for (int i = 0; i < GraphChannelCount; ++i)
        if (g.ChannelInfos[static_cast<size_t>(i)].GridRow == row) {
            FMenu.ShowChannel(i, checked);
            return;
        }
}

void TGraphGrid::BuildLabels()
{
    const TGraphModel &g = FMenu.Graph();
    // Guards the setCheckState calls below from being read as user clicks.
    FUpdating = true;
    SetCell(0, 1, GraphText("IDS_RUNTIME"));
    SetCell(0, 2, g.CursorLabel());
    if (g.SpeedGridRow >= 0) {
        SetCell(1, g.SpeedGridRow, g.SpeedLabel(), g.SpeedColours[1], true);
        FGrid->item(g.SpeedGridRow, 0)->setCheckState(g.SpeedVisible ? Qt::Checked : Qt::Unchecked);
        if (!g.SpeedVisible)
            FGrid->item(g.SpeedGridRow, 1)->setForeground(Silver);
        // Run cells keep their text and only take the run's colour, or silver while speed is
        // hidden.
        for (int r = 1; r <= GraphRunCount; ++r)
            if (g.HasRun(r))
                SetCell(r + 1, g.SpeedGridRow, Cell(r + 1, g.SpeedGridRow),
                        g.SpeedVisible ? g.SpeedColours[static_cast<size_t>(r)] : 0xC0C0C0, true);
    }
    for (int i = 0; i < GraphChannelCount; ++i) {
        const TGraphChannelInfo &ci = g.ChannelInfos[static_cast<size_t>(i)];
        // Channels without a row on the grid, a negative or too large GridRow, are skipped.
        if (ci.GridRow < 0 || ci.GridRow >= RowCount)
            continue;
        const int row = ci.GridRow;
        FGrid->item(row, 0)->setCheckState(ci.Visible ? Qt::Checked : Qt::Unchecked);
        SetCell(1, row, ci.Label(), ci.Visible ? ci.GetRunColour(1) : SilverColour, true);
        for (int r = 1; r <= GraphRunCount; ++r)
            if (g.HasRun(r))
                SetCell(r + 1, row, Cell(r + 1, row),
                        ci.Visible ? ci.GetRunColour(r) : SilverColour, true);
    }
    FUpdating = false;
}

void TGraphGrid::ShowRunTime(int slot)
{
    SetCell(slot + 1, 1, FMenu.Graph().RunTimeText(slot));
}

void TGraphGrid::FillRun(int slot)
{
    const TGraphModel &g = FMenu.Graph();
    if (!g.HasRun(slot))
        return;
    QString name;
    g.Model.FileData.GetFileName(slot, name);
    // The file name in row 0 takes the run's speed colour only while speed is shown.
    SetCell(slot + 1, 0, name, g.SpeedColours[static_cast<size_t>(slot)], g.SpeedVisible);
    ShowRunTime(slot);
    BuildLabels();
    LayOut();
}

void TGraphGrid::ClearRun(int slot)
{
    for (int row = 0; row < RowCount; ++row)
        SetCell(slot + 1, row, QString());
    LayOut();
}

void TGraphGrid::ShowCursorValues(double x)
{
    // Only cells whose text changes are repainted; switching updates off and on again would
    // repaint the whole table on every cursor step.
    const TGraphModel &g = FMenu.Graph();
    for (int r = 1; r <= GraphRunCount; ++r) {
        if (!g.HasRun(r))
            continue;
        const int col = r + 1;
        const TRunCursorCells cells = g.CursorCells(r, x);
        // A cursor beyond this run's data puts the no-value text in every row from the cursor row
        // down.
        if (cells.Outside) {
            for (int row = 2; row < RowCount; ++row)
                SetCell(col, row, NoValueText());
            continue;
        }
        SetCell(col, 2, cells.Cursor);
        if (g.SpeedGridRow >= 0)
            SetCell(col, g.SpeedGridRow, cells.Speed);
        for (int i = 0; i < GraphChannelCount; ++i) {
            const int row = g.ChannelInfos[static_cast<size_t>(i)].GridRow;
            if (row >= 0 && row < RowCount)
                SetCell(col, row, cells.Values[static_cast<size_t>(i)]);
        }
    }
}

void TGraphGrid::LayOut()
{
    const TGraphModel &g = FMenu.Graph();
    // Width is shared out as one unit per loaded run plus two for the check and label pair; a
    // 600-pixel viewport with two runs gives n = 4 and w = 150, so column 0 is 19, column 1 is 279
    // and each run column 149.
    const int n = 2 + g.RunsLoaded();
    // Each unit is at least 30 pixels, however narrow the window.
    const int w = std::max(FGrid->viewport()->width() / n, 30);
    FGrid->setColumnWidth(0, 19);
    FGrid->setColumnWidth(1, std::max(2 * w - 21, 40));
    for (int r = 1; r <= GraphRunCount; ++r) {
        const bool shown = g.HasRun(r);
        // Slots without a run are hidden, not removed, so run r stays in column r + 1.
        FGrid->setColumnHidden(r + 1, !shown);
        if (shown)
            FGrid->setColumnWidth(r + 1, w - 1);
    }
}

int TGraphGrid::FindLabel(QChar letter)
{
    letter = letter.toUpper();
    // The search starts below the last found or clicked row, never above row 3; with SearchRow 5
    // it checks row 6 to the end, then rows 3 to 5, so pressing one letter again cycles through
    // its labels.
    const int start = std::max(SearchRow, 3);
    auto matches = [&](int row) {
        const QString label = Cell(1, row).trimmed();
        // Case-insensitive match on the trimmed label's first character; empty labels never match.
        return !label.isEmpty() && label.at(0).toUpper() == letter;
    };
    for (int row = start + 1; row < RowCount; ++row)
        if (matches(row))
            return SearchRow = row;
    // The wrap-around includes start itself, so a single matching row is found again.
    for (int row = 3; row <= start; ++row)
        if (matches(row))
            return SearchRow = row;
    // SearchRow is left unchanged when nothing matches.
    return -1;
}

bool TGraphGrid::eventFilter(QObject *watched, QEvent *event)
{
    // The table would take the letters for its own search.
    if (watched == FGrid && event->type() == QEvent::KeyPress) {
        auto *e = static_cast<QKeyEvent *>(event);
        const QString text = e->text();
        // Only single letters A to Z and F4 are taken from the table; other keys keep their table
        // behaviour.
        const bool letter = text.size() == 1 && text.at(0).toUpper() >= QLatin1Char('A') &&
                            text.at(0).toUpper() <= QLatin1Char('Z');
        if (letter || e->key() == Qt::Key_F4) {
            keyPressEvent(e);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TGraphGrid::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F4 &&
        (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // Queued, so the graph module closes only after this key handler has returned.
        QMetaObject::invokeMethod(
            &FMenu, [m = &FMenu] { m->Close(); }, Qt::QueuedConnection);
        return;
    }
    const QString text = event->text();
    // A letter with no matching label clears the selection; plain F4 and other keys fall through
    // to QWidget.
    if (text.size() == 1 && text.at(0).isLetter() && text.at(0).toUpper() >= QLatin1Char('A') &&
        text.at(0).toUpper() <= QLatin1Char('Z')) {
        const int row = FindLabel(text.at(0));
        if (row >= 0) {
            FGrid->selectRow(row);
            FGrid->scrollToItem(FGrid->item(row, 1));
        } else {
            FGrid->clearSelection();
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

void TGraphGrid::changeEvent(QEvent *event)
{
    // Tells the menu this window became the active one.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FMenu.WindowActivated(this);
    QWidget::changeEvent(event);
}

void TGraphGrid::closeEvent(QCloseEvent *event)
{
    // The window goes with the module only.
    event->ignore();
}

void TGraphGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Column widths follow the new viewport width.
    LayOut();
}
