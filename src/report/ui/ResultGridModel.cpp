/*
 * Adapts the result table to Qt's model/view. FRows maps each model row to a table row, starting
 * at table row 1 because row 0 holds the column captions that headerData serves. Reads go straight
 * to the grid's table on every call, so Refresh only has to announce that everything changed.
 * Rebuild, HideRows and DeleteRow change FRows, so they reset the model instead. Edits go through
 * TResultGrid, and the delegate paints SAVE and GRAPH cells itself from the kind that CellKindRole
 * exposes, using the same layout constants as ResultCellButtonWidth.
 */
#include "report/ui/ResultGridModel.h"

#include "report/ReportEngine.h"
#include "report/ReportTexts.h"
#include "report/ResultGrid.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

namespace
{
// The grid's alternating bands: the tooltip yellow and the window colour.
const QColor kInfoBk(255, 255, 225);

// A SAVE or GRAPH cell's button: its inset in the cell, and its picture's place and size.
constexpr int CellButtonInset = 2;
constexpr int CellPictureLeft = 3;
constexpr int CellPictureSize = 14;
constexpr int CellPictureGap = 5;

// The Window role falls through to banding by table row: odd rows get kInfoBk and even rows the
// palette's Base colour. For example, table row 3 gets kInfoBk, and it keeps that colour when rows
// above it are hidden.
QColor ColourOf(const TCellColour &colour, int tableRow)
{
    switch (colour.Role) {
    case TCellColour::TRole::ButtonFace:
        return QApplication::palette().color(QPalette::Button);
    case TCellColour::TRole::Rgb:
        return QColor::fromRgb(colour.Rgb);
    case TCellColour::TRole::Window:
        break;
    }
    return tableRow % 2 == 1 ? kInfoBk : QApplication::palette().color(QPalette::Base);
}

// Draws a 14 by 14 picture on a transparent background. Any kind other than Save gets the chart,
// so the delegate calls it only for Save and Graph.
QPixmap CellPicture(TCellKind kind)
{
    QPixmap pixmap(CellPictureSize, CellPictureSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (kind == TCellKind::Save) {
        // A disk: body, shutter and label.
        p.setPen(QColor(40, 40, 90));
        p.setBrush(QColor(70, 90, 170));
        p.drawRect(1, 1, 12, 12);
        p.setBrush(QColor(220, 220, 230));
        p.drawRect(4, 1, 6, 4);
        p.setBrush(Qt::white);
        p.drawRect(3, 8, 8, 5);
    } else {
        // A chart: axes and a rising trace.
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(1, 1, 1, 12);
        p.drawLine(1, 12, 13, 12);
        p.setPen(QPen(QColor(200, 30, 30), 2));
        const QPoint trace[] = {{2, 10}, {5, 7}, {8, 8}, {12, 2}};
        p.drawPolyline(trace, 4);
    }
    return pixmap;
}
} // namespace

TResultGridModel::TResultGridModel(TResultGrid &grid, QObject *parent)
    : QAbstractTableModel(parent), FGrid(grid)
{
    ShowAllRows();
}

int TResultGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TResultGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ResultColumnCount;
}

// Out-of-range model rows give -1, which data, flags and setData treat as "no cell".
int TResultGridModel::TableRow(int modelRow) const
{
    return modelRow >= 0 && static_cast<size_t>(modelRow) < FRows.size()
               ? FRows[static_cast<size_t>(modelRow)]
               : -1;
}

// While nothing is hidden, FRows is the table rows after the header in order, so the answer is
// computed directly: table row 5 is model row 4, and the header row 0 gives -1. With hidden rows
// FRows has to be searched.
int TResultGridModel::ModelRow(int tableRow) const
{
    if (!FHidden)
        return tableRow >= 1 && tableRow < FGrid.Table.RowCount() ? tableRow - 1 : -1;
    for (size_t i = 0; i < FRows.size(); ++i)
        if (FRows[i] == tableRow)
            return static_cast<int>(i);
    return -1;
}

QVariant TResultGridModel::data(const QModelIndex &index, int role) const
{
    const int row = TableRow(index.row());
    if (row < 0)
        return {};
    const TGridCell &cell = FGrid.Table.Cell(index.column(), row);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // The run's buttons are the program's own words, shown in the interface language.
        if (cell.Kind == TCellKind::Save)
            return ReportText("IDS_SAVECELL");
        if (cell.Kind == TCellKind::Graph)
            return ReportText("IDS_GRAPHCELL");
        // Use-box cells show no text, only the check state below.
        return cell.Kind == TCellKind::UseBox ? QVariant() : QVariant(cell.Text);
    case Qt::CheckStateRole:
        if (cell.Kind != TCellKind::UseBox)
            return {};
        return FGrid.UseBoxChecked(row) ? Qt::Checked : Qt::Unchecked;
    case Qt::BackgroundRole:
        return QBrush(ColourOf(FGrid.Table.Colour(index.column(), row), row));
    case Qt::TextAlignmentRole: {
        // Summary text is right-aligned. Cells with the button-face colour and every non-text kind
        // are centred, and everything else is left-aligned.
        if (IsSummaryText(cell.Text))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        if (FGrid.Table.Colour(index.column(), row) == CellButtonFaceColour ||
            cell.Kind != TCellKind::Text)
            return QVariant::fromValue(Qt::AlignCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
    case CellKindRole:
        return static_cast<int>(cell.Kind);
    default:
        return {};
    }
}

QVariant TResultGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    // A column's own caption, as a test file written in another language brings it, reads in
    // the interface language; a caption the user typed stays as typed.
    if (role == Qt::DisplayRole)
        return ReportCaptionInLanguage(FGrid.Table.Text(section, 0), "IDS_CT_");
    // A long heading breaks between its words in the header's height.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignCenter | Qt::TextWordWrap);
    return {};
}

Qt::ItemFlags TResultGridModel::flags(const QModelIndex &index) const
{
    const int row = TableRow(index.row());
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (row < 0)
        return f;
    // Only rows above FirstDataRow are editable; setData checks the same bound.
    if (row < FGrid.FirstDataRow())
        f |= Qt::ItemIsEditable; // comment rows take typed text
    if (FGrid.Table.Cell(index.column(), row).Kind == TCellKind::UseBox)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool TResultGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int row = TableRow(index.row());
    if (row < 0)
        return false;
    // Check changes are taken only on use-box cells.
    if (role == Qt::CheckStateRole &&
        FGrid.Table.Cell(index.column(), row).Kind == TCellKind::UseBox) {
        FGrid.SetUseBox(row, value.toInt() == Qt::Checked);
        Refresh(); // the summary rows changed with it
        return true;
    }
    if (role == Qt::EditRole && row < FGrid.FirstDataRow()) {
        FGrid.Table.SetText(index.column(), row, value.toString());
        emit dataChanged(index, index);
        return true;
    }
    return false;
}

void TResultGridModel::Refresh()
{
    // With no rows, index(0, 0) would be invalid, so nothing is signalled, not even the header
    // change.
    if (FRows.empty())
        return;
    emit dataChanged(index(0, 0), index(rowCount() - 1, ResultColumnCount - 1));
    emit headerDataChanged(Qt::Horizontal, 0, ResultColumnCount - 1);
}

void TResultGridModel::Rebuild()
{
    beginResetModel();
    // While rows are hidden, FRows stays as HideRows left it. Otherwise it becomes every table row
    // after the header; for example, a table of 4 rows gives {1, 2, 3}. The max keeps an empty
    // table at zero rows.
    if (!FHidden) {
        FRows.resize(static_cast<size_t>(std::max(FGrid.Table.RowCount() - 1, 0)));
        for (size_t i = 0; i < FRows.size(); ++i)
            FRows[i] = static_cast<int>(i) + 1;
    }
    endResetModel();
}

void TResultGridModel::HideRows(const std::vector<int> &tableRows)
{
    beginResetModel();
    FRows.clear();
    // Shows every table row from 1 up that is not listed, so entries that repeat or lie out of
    // range have no effect. An empty list shows all rows and clears FHidden, as ShowAllRows does.
    for (int r = 1; r < FGrid.Table.RowCount(); ++r)
        if (std::find(tableRows.begin(), tableRows.end(), r) == tableRows.end())
            FRows.push_back(r);
    FHidden = !tableRows.empty();
    endResetModel();
}

void TResultGridModel::DeleteRow(int tableRow)
{
    // The reset begins before the grid changes, and it ends even when DeleteRow fails and FRows is
    // left untouched.
    beginResetModel();
    if (FGrid.DeleteRow(tableRow)) {
        // The shown rows are table rows: those below the deleted one moved up, and the empty row
        // the table gained at its end is shown, as empty rows are.
        std::erase(FRows, tableRow);
        for (int &r : FRows)
            if (r > tableRow)
                --r;
        // The new last row has the highest number, so appending it keeps FRows ascending, which
        // HiddenRows relies on.
        FRows.push_back(FGrid.Table.RowCount() - 1);
    }
    endResetModel();
}

std::vector<int> TResultGridModel::HiddenRows() const
{
    std::vector<int> hidden;
    if (!FHidden)
        return hidden;
    // Walks table rows and the ascending FRows together: with RowCount 6 and FRows {1, 3, 5}, the
    // result is {2, 4}.
    size_t shown = 0;
    for (int r = 1; r < FGrid.Table.RowCount(); ++r) {
        if (shown < FRows.size() && FRows[shown] == r)
            ++shown;
        else
            hidden.push_back(r);
    }
    return hidden;
}

void TResultGridModel::ShowAllRows()
{
    FHidden = false;
    Rebuild();
}

int ResultCellButtonWidth(const QFontMetrics &metrics)
{
    const int caption = std::max(metrics.horizontalAdvance(ReportText("IDS_SAVECELL")),
                                 metrics.horizontalAdvance(ReportText("IDS_GRAPHCELL")));
    // Inset on both sides (4), picture offset (3), picture (14), gap (5), the wider caption, and 4
    // spare pixels. For example, a 40-pixel caption gives 70.
    return 2 * CellButtonInset + CellPictureLeft + CellPictureSize + CellPictureGap + caption + 4;
}

void TResultGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    const auto kind = static_cast<TCellKind>(index.data(TResultGridModel::CellKindRole).toInt());
    // Every other kind, use boxes included, gets the default painting.
    if (kind != TCellKind::Save && kind != TCellKind::Graph) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // Both pictures are made once, on the first button painted, and reused after that.
    static const QPixmap save = CellPicture(TCellKind::Save);
    static const QPixmap graph = CellPicture(TCellKind::Graph);
    painter->save();
    // The background is filled first because the rounded, inset button leaves the cell's edges and
    // corners uncovered.
    painter->fillRect(option.rect, index.data(Qt::BackgroundRole).value<QBrush>());
    const QRect button = option.rect.adjusted(CellButtonInset, CellButtonInset, -CellButtonInset,
                                              -CellButtonInset);
    painter->setPen(option.palette.color(QPalette::Mid));
    painter->setBrush(option.palette.color(QPalette::Button));
    painter->drawRoundedRect(button, 3, 3);
    const QPixmap &picture = kind == TCellKind::Save ? save : graph;
    // Centres the picture vertically: a 20-pixel button puts it 3 pixels below the top.
    const int y = button.top() + (button.height() - picture.height()) / 2;
    painter->drawPixmap(button.left() + CellPictureLeft, y, picture);
    painter->setPen(option.palette.color(QPalette::ButtonText));
    // The caption is centred in the part of the button to the right of the picture.
    painter->drawText(button.adjusted(CellPictureLeft + CellPictureSize + CellPictureGap, 0, 0, 0),
                      Qt::AlignCenter, index.data(Qt::DisplayRole).toString());
    painter->restore();
}
