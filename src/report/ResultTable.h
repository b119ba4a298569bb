#pragma once
// The report's result grid as plain data: the cell texts the report window shows, the column
// definitions (type code, statistic, scaling, caption) and the per-row bookkeeping. The engine
// writes it; the window reads it and draws. Row 0 is the header, rows 1..CommentRows are comment
// rows, results start after them.
//
// Cell colours belong to the window (it marks group rows, separators and the best time); the
// engine only reads them: a cell in the button-face colour closes a group of summary rows. The
// colour is kept apart from the cell's content, so writing a text, a use box or a bitmap keeps
// it; clearing or moving a row clears or moves it with the content.
#include <QString>

#include <cstdint>
#include <vector>

inline constexpr int ResultColumnCount = 37;

struct TColumnData {
    bool Delta = false;
    bool Max = false;
    bool Min = false;
    bool AvgFromStart = false;
    bool AvgBetween = false;
    bool ColAvg = false;
    bool StdDev = false;
    bool MaxBetween = false;
    bool MinBetween = false;
    int32_t ColType = 0;
    double Multiplier = 1.0;
    double Offset = 0.0;
    double LastValue = 0.0;
    double DeltaBase = 0.0;
    QString Caption;
    uint8_t UserTextFlags = 0; // 1 start, 2 end, 4 line, 8 autosave name
};

struct TRowData {
    bool TestEndRow = false;
    int32_t StartSample = 0;
    int32_t EndSample = 0;
    int32_t RunNumber = 0;
    int32_t FileRunIndex = 0;
    double RowTime = 0.0;
    QString RowFileName;
    int32_t RowRunNumber = 0;
};

enum class TCellKind : uint8_t { Text = 0, Save = 1, Graph = 2, UseBox = 3 };

struct TGridCell {
    QString Text;
    TCellKind Kind = TCellKind::Text;
    double SectionStart = 0.0;
    double SectionEnd = 0.0;
    // SAVE and GRAPH cells of a file scan: the test's first and last sample in the scanned
    // file, -1 when the samples came live (the section is then found by its times).
    int32_t SectionStartSample = -1;
    int32_t SectionEndSample = -1;
};

// A cell's background as a plain value: one of the palette roles the grid draws with, resolved
// by the window when it paints, or a fixed RGB colour.
struct TCellColour {
    enum class TRole : uint8_t { Window, ButtonFace, Rgb };
    TRole Role = TRole::Window;
    uint32_t Rgb = 0; // 0xRRGGBB, with TRole::Rgb only

    static constexpr TCellColour FromRgb(uint8_t r, uint8_t g, uint8_t b)
    {
        return {TRole::Rgb, (uint32_t{r} << 16) | (uint32_t{g} << 8) | b};
    }
    friend constexpr bool operator==(const TCellColour &, const TCellColour &) = default;
};

// The plain background every cell starts with.
inline constexpr TCellColour CellWindowColour{};
// Group and separator rows.
inline constexpr TCellColour CellButtonFaceColour{TCellColour::TRole::ButtonFace, 0};

class TResultTable
{
public:
    // rowCount: header included (the set-up accepts 100..15000 result rows).
    explicit TResultTable(int rowCount = 1000);

    int RowCount() const { return FRowCount; }
    int ColumnCount() const { return ResultColumnCount; }

    const TGridCell &Cell(int column, int row) const;
    QString Text(int column, int row) const { return Cell(column, row).Text; }
    void SetText(int column, int row, const QString &text);
    void SetCell(int column, int row, const TGridCell &cell);
    TCellColour Colour(int column, int row) const;
    void SetColour(int column, int row, TCellColour colour);
    void SetRowColour(int row, TCellColour colour);
    void ClearRow(int row);
    void ClearRowsFrom(int firstRow);
    // Moves every cell of `from` into `to` and empties `from`.
    void MoveRow(int from, int to);
    // The grid takes `rowCount` rows (header included): the rows below it keep their cells and
    // bookkeeping, the rest go, and a grid grown again shows them empty. GridFull holds after it
    // exactly when no row is left to write.
    void Resize(int rowCount);
    // The last row holding a text, a use box, a button or a colour; 0 when none below the header.
    int LastRowInUse() const;

    std::vector<TColumnData> Columns = std::vector<TColumnData>(ResultColumnCount);
    std::vector<TRowData> Rows;

    bool ClearBeforeNextTest = false;
    int32_t RowsWritten = 1;
    int32_t Row = 1;
    int32_t TestFirstRow = 1;
    bool GridFull = false;

private:
    // Rows are kept in blocks of RowsPerBlock, made when a row of the block is first written:
    // a grid of thousands of rows is made with every report window (and at every start), and
    // most of it stays empty, so rows of blocks never written read as empty cells without being
    // made. A block once made never moves, so a scan writing row after row touches the memory
    // of the rows it writes once, instead of copying the grid into a larger one as it grows.
    // A block is as wide as the columns in use when it is made (and widened when a cell to the
    // right of them is written), so the empty columns of a wide grid cost nothing either.
    static constexpr int RowsPerBlock = 64;
    struct TBlock {
        int Width = 0;                    // columns held per row
        std::vector<TGridCell> Cells;     // row-major, RowsPerBlock rows of Width
        std::vector<TCellColour> Colours; // beside Cells
    };
    bool Holds(int column, int row) const;
    // The row's block, made or widened to hold the column.
    TBlock &Made(int column, int row);
    // A cell's index within its row's block.
    static size_t At(const TBlock &block, int column, int row)
    {
        return static_cast<size_t>(row % RowsPerBlock) * static_cast<size_t>(block.Width) +
               static_cast<size_t>(column);
    }
    const TBlock &BlockOf(int row) const { return FBlocks[static_cast<size_t>(row / RowsPerBlock)]; }
    int ColumnsInUse() const;

    int FRowCount;
    std::vector<TBlock> FBlocks; // a block not yet made is empty
    TGridCell FEmpty;
};
