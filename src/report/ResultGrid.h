#pragma once
// What the user does with the result rows, as plain functions on the engine's result table: the
// use boxes and the average and standard-deviation rows they change, column insert, delete and
// clear (the memory stores and the live windows follow a moved column), row delete, copy, the
// best-time highlight, the quick-test preset and finding a SAVE or GRAPH cell's samples in the
// loaded file. The report window calls these from its menus and clicks and draws the table;
// nothing here needs a window.
#include "report/ResultTable.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class TReportEngine;
class TReportSampleSource;
struct TTestConditions;

// The highlight of the best time, and of a running grid's fixed cells.
inline constexpr TCellColour HighlightColour = TCellColour::FromRgb(192, 220, 192);

// A test's samples in the loaded file, or why they were not found.
struct TSectionLookup {
    int StartSample = -1;
    int EndSample = -1;
    QString Error; // empty when found
    bool Found() const { return Error.isEmpty(); }
};

class TResultGrid
{
public:
    explicit TResultGrid(TReportEngine &engine);

    TReportEngine &Engine;
    TResultTable &Table;
    // Column widths in pixels, moved with their columns.
    std::array<int, ResultColumnCount> Widths{};
    // A result column moved (oldColumn -> newColumn) or was removed (newColumn -1): the live
    // windows showing it follow.
    std::function<void(int oldColumn, int newColumn)> OnColumnMoved;

    int FirstDataRow() const;

    // ---- Use boxes and summary rows ----
    bool UseBoxChecked(int row) const;
    // Ticks or clears the run of `row` and recomputes the summary rows.
    void SetUseBox(int row, bool used);
    // Recomputes every average and standard-deviation row in place from the counted rows.
    // fullRedraw: a group without a deviation row of its own gets one below its average.
    void RefreshSummaryRows(bool fullRedraw);

    // ---- Columns ----
    void InsertColumn(int column);
    void DeleteColumn(int column);
    void ClearColumn(int column);
    void ClearAllColumns();
    // The column set-up dialog's OK for `column`: label, type, flags and scaling, the header
    // and the width (`labelWidth`: the label's width in pixels). A use-box column gets its boxes
    // on the test-end rows written so far. False when the multiplier or offset is not a number
    // (what comes before them is applied).
    bool ApplyColumnSetup(int column, const class TColumnSetup &setup, TTestConditions &conditions,
                          int labelWidth);
    // After a change of units or a test load: the unit suffixes "(unit)" of the distance, speed
    // and acceleration columns follow (old texts replaced where found), and those columns take
    // the width of their new header.
    struct TUnitChange {
        QString Distance;         // the new distance letter, "m", "f" or "p"
        QStringList OldDistances; // the letters the other unit has
        QString Speed;         // the new speed unit's name
        QStringList OldSpeeds; // the other two
        QString Accel;         // the chosen acceleration unit
        QStringList OldAccel;  // the other two
    };
    // The change to the chosen units (`accelUnits` as the test definition holds it) in option
    // language `language`.
    static TUnitChange UnitChangeFor(const class TUnitsOfMeasurement &units, int accelUnits,
                                     int language);
    void RewriteUnitSuffixes(const TUnitChange &change,
                             const std::function<int(const QString &)> &textWidth);
    // The logger's channel list changed: channel columns (types 43..199 but the analogue inputs
    // 112..115) find their channel again by their header ("name (units)", a statistic's suffix
    // after it) and take the type the column set-up gives that channel; a column whose channel
    // is gone shows nothing (type 100). A column set up on a loaded file's channel ("YA - ...")
    // is the file's and stays. The live windows keep reading the column.
    struct TLiveChannel {
        QString Name;
        QString Units;
        int Code = 0; // the channel's live code
    };
    void RematchChannelColumns(const std::vector<TLiveChannel> &channels);
    // Text typed into a column without a type makes it a user-text column.
    void TypeIntoColumn(int column);

    // ---- Rows ----
    // Moves the rows below `row` up one, and the engine's test being written follows its rows;
    // false when `row` is no data row (nothing moved).
    bool DeleteRow(int row);
    // Every result row shown again and emptied, headers kept; writing starts after the comment
    // rows.
    void ClearGrid();
    // Table rows of the written data rows whose run is unticked (the view hides them).
    std::vector<int> UntickedRows() const;
    // The cells of rows top..bottom and columns left..right as lines of tab-separated texts;
    // rows the view hides (`hiddenRows`) are not copied with the shown ones around them.
    QString CopyText(int top, int left, int bottom, int right,
                     const std::vector<int> &hiddenRows = {}) const;

    // ---- Results ----
    // Highlights the fastest "Line End" minutes-and-seconds time; returns its row or -1.
    int HighlightBestTime();
    static void SetQuickTest(TTestConditions &conditions, bool byDistance, double startSpeed,
                             double endValue);
    // Where the test of the SAVE or GRAPH cell at (column, row) lies in `file` (slot 0, named
    // `fileName` in messages).
    TSectionLookup FindSection(int column, int row, const TReportSampleSource &file,
                               const QString &fileName) const;

    // 1 + the last column with a type (0 when none): the columns a result file holds.
    int TypedColumnCount() const;

private:
    void EmptyColumn(int column);
    void MoveColumn(int from, int to);
    void CaptureColumnAverage(int column, double mean);
};
