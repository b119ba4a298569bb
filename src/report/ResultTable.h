#pragma once
// The report's result grid as plain data: the cell texts the report window shows, the column
// definitions (type code, statistic, scaling, caption) and the per-row bookkeeping. The engine
// writes it; the window reads it and draws. Row 0 is the header, rows 1..CommentRows are comment
// rows, results start after them.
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
    double RowDistance = 0.0;
    double RowSpeed = 0.0;
    QString RowFileName;
    int32_t RowRunNumber = 0;
};

enum class TCellKind : uint8_t { Text = 0, Save = 1, Graph = 2, UseBox = 3 };

struct TGridCell {
    QString Text;
    TCellKind Kind = TCellKind::Text;
    double SectionStart = 0.0;
    double SectionEnd = 0.0;
};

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
    void ClearRow(int row);
    void ClearRowsFrom(int firstRow);
    // Moves every cell of `from` into `to` and empties `from`.
    void MoveRow(int from, int to);

    std::vector<TColumnData> Columns = std::vector<TColumnData>(ResultColumnCount);
    std::vector<TRowData> Rows;

    bool ClearBeforeNextTest = false;
    int32_t RowsWritten = 1;
    int32_t Row = 1;
    int32_t TestFirstRow = 1;
    bool GridFull = false;

private:
    int FRowCount;
    std::vector<TGridCell> FCells; // row-major
    TGridCell FEmpty;
};
