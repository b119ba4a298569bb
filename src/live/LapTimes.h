#pragma once
// Real-time lap timing without its windows: the times table, the timing state and the step
// that runs for every sample (live or replayed), and the time text of the table.
//
// TLapTimer is fed one sample at a time (PushSample), then UpdateTimes tests the gates of the
// data model's SplitInfo through TMathsFunctions::IsGateSet and writes the times into a
// TLapTimesTable. The lap-timing window owns one of each; tests and the benchmark drive them
// directly. Everything runs on the user-interface thread.
#include <QDateTime>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class TGlobalVariables;
class TMathsFunctions;

// "mm:ss.ss"; the time is rounded to hundredths first, so 119.996 s reads "02:00.00". A
// negative time keeps its sign in front.
QString FormatLapTime(double seconds);

// One column per lap (column 0 the row headers), rows: 0 lap header, 1 lap time, 2..N+1 splits,
// N+2 last sector. Cells outside the table read empty and are not written.
class TLapTimesTable
{
public:
    // Two columns (headers and Lap 1), N + 3 rows, every cell empty but the headers.
    void Reset(int splits);
    int Splits() const { return FSplits; }
    int RowCount() const { return FSplits + 3; }
    int ColumnCount() const { return int(FColumns.size()); }
    // Grows (never shrinks) to `count` columns; a new column gets its "Lap k" header.
    void SetColumnCount(int count);
    QString Cell(int column, int row) const;
    void SetCell(int column, int row, const QString &text);

    int LastSectorRow() const { return FSplits + 2; }
    // The headers again, in the current interface language; the times stay.
    void RetranslateHeaders();
    // Row headers in the current interface language.
    static QString LapHeader(int lap);
    static QString TimeHeader();
    static QString SplitHeader(int split);
    static QString LastSectorHeader();

    // Bumped by every change, so a view can tell whether to redraw.
    uint64_t Revision() const { return FRevision; }

private:
    int FSplits = 0;
    std::vector<std::vector<QString>> FColumns;
    uint64_t FRevision = 0;
};

// One printed page of the times table: the row headers down its left, the lap headers across
// its top, and the block of laps (table columns) and rows below the lap headers it holds.
struct TTimesPage {
    int FirstLap = 1;
    int Laps = 0;
    int FirstRow = 1;
    int Rows = 0;
};

// The pages that carry every cell of `table` on pages of `page` size, with the row headers
// `headerWidth` wide, a lap `columnWidth` wide and a row `rowHeight` high: a lap's rows on
// consecutive pages, then the next laps. At least one lap and one row go on a page however
// small. No page without a lap.
std::vector<TTimesPage> LayOutLapTimes(const TLapTimesTable &table, const QSize &page,
                                       int headerWidth, int columnWidth, int rowHeight);

// What one sample gives lap timing, whichever source it comes from.
struct TLapSample {
    double Latitude = 0;  // minutes of arc
    double Longitude = 0; // minutes of arc, positive west
    double Time = 0;      // seconds since midnight
    double TimeHms = 0;   // the same as hhmmss.ss, for the gate test
    double SpeedKnots = 0;
    double Heading = 0;
    // None when the source counts no satellites (a file without that column).
    std::optional<int> Satellites = 0;
};

class TLapTimer
{
public:
    static constexpr int HistoryLength = 11;

    // The history moves one place and the sample becomes current.
    void PushSample(const TLapSample &sample);

    // The timing step for the current sample: running lap time, start/finish, the separate
    // finish line and the splits, in that order. `logRate` is the sample rate the split times
    // from start/finish take one period off (nothing when it is not positive); `now` stamps the
    // end of a lap.
    void UpdateTimes(TGlobalVariables &model, TMathsFunctions &maths, TLapTimesTable &table,
                     double logRate, const QDateTime &now)
    {
        UpdateTimes(model, maths, table, logRate, [&now] { return now; });
    }
    // The clock is read only when a lap ends: reading it costs more than the rest of the step.
    void UpdateTimes(TGlobalVariables &model, TMathsFunctions &maths, TLapTimesTable &table,
                     double logRate, const std::function<QDateTime()> &now);

    // "Reset Data": waiting for a start with no lap counted. The lap start and split times
    // stay, as they only matter once a new lap starts.
    void ResetData();
    // No position held: the next sample does not follow the last one (another source, or a
    // replay from the file's start), and a line between the two would be no path of the car.
    void ClearHistory();

    // The gate named by a gate key: point 1 the newest position, point 2 the oldest position
    // the history holds. False (nothing changed) while it holds no position but the newest.
    bool SetGate(TGlobalVariables &model, int which) const;
    enum TGate { GateStartFinish = 0, GateFinish = 1, GateSplit = 2 };
    static void ClearAllGates(TGlobalVariables &model);

    std::array<double, HistoryLength> LatHistory{};
    std::array<double, HistoryLength> LongHistory{};
    double SampleTime = 0;
    double SampleTimeHms = 0;
    double SampleSpeed = 0;
    double SampleHeading = 0;
    std::optional<int> SampleSats = 0;
    int LapCount = 0;
    bool WaitingForStart = true;
    bool Accumulative = false; // "Split Time from Start / Finish"
    double LapStartTime = 0;
    double LastSplitTime = 0;
    // Indexed by lap number; an invalid entry: that lap has no recorded end.
    std::vector<QDateTime> LapEndTimes;

private:
    bool Crossed(TGlobalVariables &model, TMathsFunctions &maths, int index);
    QString LastSectorText() const;
    // Seconds from the lap's start to the sample.
    double SinceLapStart() const;
};
