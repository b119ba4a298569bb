#include "report/ResultTable.h"

#include <algorithm>

TResultTable::TResultTable(int rowCount)
    : Rows(static_cast<size_t>(std::max(rowCount, 2))), FRowCount(std::max(rowCount, 2))
{
}

size_t TResultTable::Stored(int column, int row)
{
    if (row >= StoredRows()) {
        // Whole blocks of rows at a time, so a test writing row after row grows it rarely.
        const int rows = std::min(FRowCount, std::max(row + 1, 2 * StoredRows() + 32));
        FCells.resize(static_cast<size_t>(rows) * ResultColumnCount);
        FColours.resize(FCells.size());
    }
    return static_cast<size_t>(row) * ResultColumnCount + column;
}

const TGridCell &TResultTable::Cell(int column, int row) const
{
    if (column < 0 || column >= ResultColumnCount || row < 0 || row >= StoredRows())
        return FEmpty;
    return FCells[static_cast<size_t>(row) * ResultColumnCount + column];
}

void TResultTable::SetText(int column, int row, const QString &text)
{
    if (column < 0 || column >= ResultColumnCount || row < 0 || row >= FRowCount)
        return;
    FCells[Stored(column, row)].Text = text;
}

void TResultTable::SetCell(int column, int row, const TGridCell &cell)
{
    if (column < 0 || column >= ResultColumnCount || row < 0 || row >= FRowCount)
        return;
    FCells[Stored(column, row)] = cell;
}

TCellColour TResultTable::Colour(int column, int row) const
{
    if (column < 0 || column >= ResultColumnCount || row < 0 || row >= StoredRows())
        return CellWindowColour;
    return FColours[static_cast<size_t>(row) * ResultColumnCount + column];
}

void TResultTable::SetColour(int column, int row, TCellColour colour)
{
    if (column < 0 || column >= ResultColumnCount || row < 0 || row >= FRowCount)
        return;
    if (row >= StoredRows() && colour == CellWindowColour)
        return; // what an unwritten row reads already
    FColours[Stored(column, row)] = colour;
}

void TResultTable::SetRowColour(int row, TCellColour colour)
{
    for (int c = 0; c < ResultColumnCount; ++c)
        SetColour(c, row, colour);
}

void TResultTable::ClearRow(int row)
{
    if (row < 0 || row >= StoredRows())
        return;
    for (int c = 0; c < ResultColumnCount; ++c) {
        const size_t i = static_cast<size_t>(row) * ResultColumnCount + c;
        FCells[i] = TGridCell{};
        FColours[i] = CellWindowColour;
    }
}

void TResultTable::ClearRowsFrom(int firstRow)
{
    for (int r = std::max(firstRow, 0); r < StoredRows(); ++r)
        ClearRow(r);
}

void TResultTable::MoveRow(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= FRowCount || to >= FRowCount)
        return;
    if (from >= StoredRows()) {
        ClearRow(to); // an unwritten row moved is an empty row
        return;
    }
    Stored(0, to);
    for (int c = 0; c < ResultColumnCount; ++c) {
        const size_t source = static_cast<size_t>(from) * ResultColumnCount + c;
        const size_t target = static_cast<size_t>(to) * ResultColumnCount + c;
        FCells[target] = FCells[source];
        FColours[target] = FColours[source];
    }
    ClearRow(from);
}
