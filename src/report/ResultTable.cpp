/*
 * Keeps the result grid as blocks of RowsPerBlock rows, each made only when one of its cells is
 * first written and widened when a cell right of its width is written. Reads of unmade cells
 * return the shared empty cell or the window colour, and writes go through Made. Row clear, move,
 * resize and the last-row search skip blocks never made, so most of a large empty grid is never
 * touched.
 */
#include "report/ResultTable.h"

#include <algorithm>

// At least two rows are kept, and the block count rounds up: 1000 rows give (1000 + 63) / 64 = 16
// blocks.
TResultTable::TResultTable(int rowCount)
    : Rows(static_cast<size_t>(std::max(rowCount, 2))), FRowCount(std::max(rowCount, 2)),
      FBlocks(static_cast<size_t>((FRowCount + RowsPerBlock - 1) / RowsPerBlock))
{
}

int TResultTable::ColumnsInUse() const
{
    int used = 0;
    // Only the highest column with a type or caption counts: with columns 0 and 5 set, the result
    // is 6.
    for (size_t c = 0; c < Columns.size() && c < size_t{ResultColumnCount}; ++c)
        if (Columns[c].ColType != 0 || !Columns[c].Caption.isEmpty())
            used = static_cast<int>(c) + 1;
    return used;
}

bool TResultTable::Holds(int column, int row) const
{
    return column >= 0 && column < ResultColumnCount && row >= 0 && row < FRowCount &&
           column < BlockOf(row).Width;
}

TResultTable::TBlock &TResultTable::Made(int column, int row)
{
    TBlock &block = FBlocks[static_cast<size_t>(row / RowsPerBlock)];
    if (column < block.Width)
        return block;
    // A new block takes the columns in use; a block widened again goes straight to all 37 columns.
    // With 6 columns in use, writing column 2 makes width 6, and a later write to column 10 makes
    // it 37.
    const int width = std::max(column + 1, block.Width == 0 ? ColumnsInUse() : ResultColumnCount);
    TBlock wider;
    wider.Width = width;
    wider.Cells.resize(static_cast<size_t>(RowsPerBlock) * static_cast<size_t>(width));
    wider.Colours.resize(wider.Cells.size());
    // Each cell is moved to its new index, because At depends on the block's width.
    for (int r = 0; r < RowsPerBlock; ++r)
        for (int c = 0; c < block.Width; ++c) {
            wider.Cells[At(wider, c, r)] = std::move(block.Cells[At(block, c, r)]);
            wider.Colours[At(wider, c, r)] = block.Colours[At(block, c, r)];
        }
    block = std::move(wider);
    return block;
}

const TGridCell &TResultTable::Cell(int column, int row) const
{
    if (!Holds(column, row))
        return FEmpty;
    const TBlock &block = BlockOf(row);
    return block.Cells[At(block, column, row)];
}

void TResultTable::SetText(int column, int row, const QString &text)
{
    if (column < 0 || column >= ResultColumnCount || row < 0 || row >= FRowCount)
        return;
    TBlock &block = Made(column, row);
    block.Cells[At(block, column, row)].Text = text;
}

void TResultTable::SetCell(int column, int row, const TGridCell &cell)
{
    if (column < 0 || column >= ResultColumnCount || row < 0 || row >= FRowCount)
        return;
    TBlock &block = Made(column, row);
    block.Cells[At(block, column, row)] = cell;
}

TCellColour TResultTable::Colour(int column, int row) const
{
    if (!Holds(column, row))
        return CellWindowColour;
    const TBlock &block = BlockOf(row);
    return block.Colours[At(block, column, row)];
}

void TResultTable::SetColour(int column, int row, TCellColour colour)
{
    if (column < 0 || column >= ResultColumnCount || row < 0 || row >= FRowCount)
        return;
    // Writing the window colour to an unmade cell makes no block, since that cell already reads as
    // the window colour.
    if (!Holds(column, row) && colour == CellWindowColour)
        return; // what an unwritten cell reads already
    TBlock &block = Made(column, row);
    block.Colours[At(block, column, row)] = colour;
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
    TBlock &block = FBlocks[static_cast<size_t>(row / RowsPerBlock)];
    // An unmade block has width 0, so nothing is cleared.
    for (int c = 0; c < block.Width; ++c) {
        const size_t i = At(block, c, row);
        block.Cells[i] = TGridCell{};
        block.Colours[i] = CellWindowColour;
    }
}

void TResultTable::ClearRowsFrom(int firstRow)
{
    for (int r = std::max(firstRow, 0); r < FRowCount; ++r) {
        if (BlockOf(r).Width == 0) {
            // From row 70 in an unmade second block, r becomes 127, and the loop's increment
            // resumes at 128.
            r = (r / RowsPerBlock + 1) * RowsPerBlock - 1; // the rest of an unmade block
            continue;
        }
        ClearRow(r);
    }
}

void TResultTable::MoveRow(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= FRowCount || to >= FRowCount)
        return;
    const int width = BlockOf(from).Width;
    if (width == 0) {
        ClearRow(to); // an unwritten row moved is an empty row
        return;
    }
    // The target is widened to at least the source's width; target columns beyond the source are
    // emptied.
    TBlock &target = Made(width - 1, to);
    const TBlock &source = BlockOf(from);
    for (int c = 0; c < target.Width; ++c) {
        const bool held = c < source.Width;
        target.Cells[At(target, c, to)] = held ? source.Cells[At(source, c, from)] : TGridCell{};
        target.Colours[At(target, c, to)] =
            held ? source.Colours[At(source, c, from)] : CellWindowColour;
    }
    ClearRow(from);
}

void TResultTable::Resize(int rowCount)
{
    const int count = std::max(rowCount, 2);
    // The last kept block can still hold rows past the new end, so they are cleared before the
    // count shrinks.
    if (count < FRowCount)
        ClearRowsFrom(count); // the kept block's rows past the end must not come back
    FRowCount = count;
    Rows.resize(static_cast<size_t>(count));
    FBlocks.resize(static_cast<size_t>((count + RowsPerBlock - 1) / RowsPerBlock));
    Row = std::min(Row, count);
    RowsWritten = std::min(RowsWritten, count);
    TestFirstRow = std::min(TestFirstRow, count);
    // The engine writes at Row before it looks for room again.
    GridFull = Row >= count - 1;
}

int TResultTable::LastRowInUse() const
{
    // The loop stops above row 0, so the header never counts as in use.
    for (int r = FRowCount - 1; r > 0; --r) {
        const TBlock &block = BlockOf(r);
        if (block.Width == 0) {
            // From row 130, r becomes 128, and the decrement continues at 127 in the previous
            // block.
            r = r / RowsPerBlock * RowsPerBlock; // the rest of an unmade block
            continue;
        }
        for (int c = 0; c < block.Width; ++c) {
            const size_t i = At(block, c, r);
            // A cell counts as used when it has text, is not a plain text cell, or has a colour
            // other than the window colour.
            if (!block.Cells[i].Text.isEmpty() || block.Cells[i].Kind != TCellKind::Text ||
                block.Colours[i] != CellWindowColour)
                return r;
        }
    }
    return 0;
}
