#include "report/ResultTable.h"

#include <algorithm>

TResultTable::TResultTable(int rowCount)
    : Rows(static_cast<size_t>(std::max(rowCount, 2))), FRowCount(std::max(rowCount, 2)),
      FCells(static_cast<size_t>(FRowCount) * ResultColumnCount),
      FColours(static_cast<size_t>(FRowCount) * ResultColumnCount)
{
}

const TGridCell &TResultTable::Cell(int column, int row) const
{
    if (column < 0 || column >= ResultColumnCount || row < 0 || row >= FRowCount)
        return FEmpty;
    return FCells[static_cast<size_t>(row) * ResultColumnCount + column];
}

void TResultTable::SetText(int column, int row, const QString &text)
{
    if (column < 0 || column >= ResultColumnCount || row < 0 || row >= FRowCount)
        return;
    FCells[static_cast<size_t>(row) * ResultColumnCount + column].Text = text;
}

void TResultTable::SetCell(int column, int row, const TGridCell &cell)
{
    if (column < 0 || column >= ResultColumnCount || row < 0 || row >= FRowCount)
        return;
    FCells[static_cast<size_t>(row) * ResultColumnCount + column] = cell;
}

TCellColour TResultTable::Colour(int column, int row) const
{
    if (column < 0 || column >= ResultColumnCount || row < 0 || row >= FRowCount)
        return CellWindowColour;
    return FColours[static_cast<size_t>(row) * ResultColumnCount + column];
}

void TResultTable::SetColour(int column, int row, TCellColour colour)
{
    if (column < 0 || column >= ResultColumnCount || row < 0 || row >= FRowCount)
        return;
    FColours[static_cast<size_t>(row) * ResultColumnCount + column] = colour;
}

void TResultTable::SetRowColour(int row, TCellColour colour)
{
    for (int c = 0; c < ResultColumnCount; ++c)
        SetColour(c, row, colour);
}

void TResultTable::ClearRow(int row)
{
    if (row < 0 || row >= FRowCount)
        return;
    for (int c = 0; c < ResultColumnCount; ++c) {
        const size_t i = static_cast<size_t>(row) * ResultColumnCount + c;
        FCells[i] = TGridCell{};
        FColours[i] = CellWindowColour;
    }
}

void TResultTable::ClearRowsFrom(int firstRow)
{
    for (int r = std::max(firstRow, 0); r < FRowCount; ++r)
        ClearRow(r);
}

void TResultTable::MoveRow(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= FRowCount || to >= FRowCount)
        return;
    for (int c = 0; c < ResultColumnCount; ++c) {
        const size_t source = static_cast<size_t>(from) * ResultColumnCount + c;
        const size_t target = static_cast<size_t>(to) * ResultColumnCount + c;
        FCells[target] = FCells[source];
        FColours[target] = FColours[source];
    }
    ClearRow(from);
}
