#pragma once
// The report engine: runs the current test definition sample by sample, decides when a test
// starts, when a line falls due and when it ends, and writes the result rows.
//
// Ownership: one TReportEngine per report generator; it owns the sample ring, the run state
// (TTestData), the pending line and the result table. The test definition and the memory stores
// belong to the caller and are held by reference; everything the engine needs from the rest of
// the program (units, logger timing, gates, maths formulas, file names) comes in
// TReportEnvironment, filled by whoever installs the engine. No window, no event loop: what
// the user must be told goes out through OnMessage (OnError when it failed), beeps through
// OnBeep, and the feeds (ReportFeeds.h) decide when to let the event loop run.
//
// Feeds write a sample into the ring at the write index and call ProcessSample(index) once per
// sample, in order; once more for a sample whose lap end lets the next lap start on it, which
// takes the sample into the distance, the smoothing and the maths channels only once.
// ProcessSample is not re-entrant.
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "report/MemoryStores.h"
#include "report/ReportTexts.h"
#include "report/ResultTable.h"
#include "report/SampleRing.h"
#include "report/TestConditions.h"

class TCalcExpress;
class TComms;
class TUnitsOfMeasurement;

inline constexpr int ReportMathsCount = 5;

struct TReportMathsFormula {
    QString Formula; // empty: undefined; "ROC " prefix for a rate of change
    bool RateOfChange = false;
    bool Accumulative = false;
    int Smoothing = 0;
};

// The segment between the previous and the current sample, for gate tests (minutes of arc).
struct TGateSegment {
    double PrevLatitude = 0.0;
    double PrevLongitude = 0.0;
    double Latitude = 0.0;
    double Longitude = 0.0;
    double Time = 0.0;
    double Speed = 0.0; // knots
};

struct TReportEnvironment {
    const TUnitsOfMeasurement *Units = nullptr; // null: km/h and metres
    // The reference heading, degrees, a scanned or replayed file's centre-line deviation is
    // measured against. Asked at every sample, as the stream decoder reads it: a heading applied
    // in the turn set-up while the report window is open counts from then on. Null: 0.
    std::function<double()> DeviationHeading;
    // The logger's own rate when the environment was made (the report window's live run reads
    // it from the stream at each sample): the live stream's samples come at it. A file fed goes by its own
    // rate (ReportLogRate), which may be another: a batch of files, or one the report
    // generator read beside a main run of another rate.
    double LoggerLogRate = 20.0;
    uint8_t LoggerFamily = 0;
    int32_t UnitType = 0;
    double TimingConstant = 0.025;
    // Hands the status flag of a fed sample to the logger's facts; answers the timing constant
    // that follows from them. Null: nothing to tell.
    std::function<double(uint8_t flag)> SetStatusFlag;
    QString SerialNumber;
    // Gate 0 start/finish, 1..NumberOfSplits splits, NumberOfSplits + 1 the finish line. Null
    // or false: no gate is set.
    std::function<bool(int gate, const TGateSegment &segment)> GateCrossed;
    int NumberOfSplits = 0;
    std::function<QString(int split)> SplitName;
    // The live values of the connected logger, answered while the samples come from its stream
    // (real-time mode). Null, or answering null: no live logger behind the samples.
    std::function<TComms *()> LiveValues;
    std::array<TReportMathsFormula, ReportMathsCount> Maths;
    // Hands maths channel m's value of the sample just evaluated to the live windows (their
    // maths channels read it). Null: nobody to tell.
    std::function<void(int m, double value)> MathsValue;
    // Whether the samples fed hold formula variable `variable` (its index in
    // FormulaIdentifiers). A quantity they lack would read 0 at every sample and pass for a
    // measured one. Null: every variable has its value.
    std::function<bool(int variable)> VariableHeld;
    bool MathsUseDegrees = true;    // trigonometric mode of the formulas; false: radians
    QStringList FormulaIdentifiers; // 71 names (61 without M1..M10)
    QString DataFileName;           // full name of the file being scanned or logged
    QString FileTimeText;
    double FileTimeValue = 0.0;
    QString FileDateText;
    QString TestFileName;
};

struct TRunTime {
    bool Used = false;
    double StartTime = 0.0;
    double EndTime = 0.0;
};

struct TTestData {
    double TestDistance = 0.0;
    double PrevTestDistance = 0.0;
    double CorrectedDistance = 0.0;
    bool CorrectedDistanceMeasured = false; // the running or last ended test worked its own out
    double EndDistanceExact = 0.0;
    double LongAccInstant = 0.0;
    double LongAccSum = 0.0;
    double LatAccInstant = 0.0;
    double LatAccSum = 0.0;
    double SlowAccSum = 0.0;
    double SlowLongAcc = 0.0;
    double MFDDValue = 0.0;
    bool MFDDMeasured = false; // the running or last ended test worked its MFDD out
    double TestStartSpeedKmh = 0.0;
    double MFDDRefSpeed1 = 0.0;
    double MFDDRefSpeed2 = 0.0;
    // Where the reference speeds were crossed, m; none until they are. A speed start's own
    // speed can be one, crossed right where the test's distance begins.
    std::optional<double> MFDDRefDistance1;
    std::optional<double> MFDDRefDistance2;
    double MFDDSpeed1 = 0.0;
    double MFDDSpeed2 = 0.0;
    double TestStartTime = 0.0;
    double PrevElapsed = 0.0;
    double NextSpeedLineUp = 0.0;
    double NextSpeedLineDown = 0.0;
    double NextDistanceLine = 0.0;
    double NextTimeLine = 0.0;
    // How many time steps after the test's start the next time line lies. Its time is this many
    // steps, not the step added up on the file's clock: hours into a file those sums drift
    // further from the test's times than a comparison with the end time allows.
    double NextTimeLineSteps = 0.0;
    int32_t RunNumber = 0;
    int32_t FileRunIndex = 0;
    int32_t TestStartSamples = 0;
    int32_t StatSamplesFromStart = 0;
    int32_t StatSamplesBetween = 0;
    int32_t StatLastCount = 0;
    int32_t RepeatsLeft = 0;
    double TestVMax = 0.0;
    double TriggerSpeed = 0.0;
    double CorrectedSpeedInUse = 0.0;
    double StartLineSpeed = 0.0;
    // The test began part of a step before its start sample (a speed start's crossing): until
    // its first line check, what was passed since the crossing has no line yet.
    bool LinesOwedFromCrossing = false;
    bool SeenBelowStart = false;
    bool SeenAboveStart = false;
    bool TestInProgress = false;
    bool EndReached = false;
    bool TestEnded = false;
    int32_t SlowDecelCount = 0;
    bool EndSpeedSeenAbove = false;
    int32_t TestStartSampleCount = 0;
    int32_t TestLineCount = 0;
    bool BlankRowBeforeTest = false;
    // Lines only during the trigger: the speeds passed over while it is up, from the speed of
    // the last sample taken before; nothing else of those samples is taken in.
    bool TriggerBreak = false;
    double BreakFrom = 0.0;
    double BreakLowest = 0.0;
    double BreakHighest = 0.0;
    // Ring and feed state.
    bool RingFirstPass = true;
    bool RingWrapped = false;
    bool ReprocessSample = false;
    bool DeviationRestart = false;
    int32_t SamplesFed = 0;
    // Last values written on a line.
    double LastLineTime = 0.0;
    double LastLineDistance = 0.0;
    double LastLineSpeed = 0.0;
    bool SpeedRising = false;
    bool SpeedFalling = false;
};

struct TPendingLine {
    int32_t RingIndex = 0;
    double Time = 0.0;
    double Value = 0.0;
    double Distance = 0.0;
    QString Label;
    int32_t SplitIndex = 0;
};

struct TPutLine {
    int32_t LineRingIndex = 0;
    int32_t SampleCount = 0;
    double LineTime = 0.0; // -1: the picked test's name line, without run number or values
    double LineValue = 0.0;
    double LineDistance = 0.0;
    QString Label;
    int32_t SplitIndex = 0;
    std::vector<TPendingLine> Pending; // grows as needed: no line found in a sample is lost
};

struct TMathsState {
    std::array<double, 256> History{};
    double Latest = 0.0;
    double PrevRaw = 0.0;
    bool HavePrevRaw = false;
    double SmoothSum = 0.0;
    bool AboveLatched = false;
    bool BelowLatched = false;
    double Max = StatMaxRestart;
    double Min = StatMinRestart;
    double Sum = 0.0;
    double Average = 0.0;
    double BetweenSum = 0.0;
    double BetweenAverage = 0.0;
    double BetweenMax = StatMaxRestart;
    double BetweenMin = StatMinRestart;
};

// What an autosave did. When the name asked for was another session's file the save moves on
// to a free name: `FileName` is the one written or tried, empty for the name asked for.
// `Reason` is the system's word on a failure, empty when it gave none.
struct TAutoSaveResult {
    bool Written = false;
    QString FileName;
    QString Reason;
};

class TReportEngine
{
public:
    TReportEngine(TTestConditions &conditions, TMemoryStoreSet &stores, int gridRows = 1000);
    ~TReportEngine();
    TReportEngine(const TReportEngine &) = delete;
    TReportEngine &operator=(const TReportEngine &) = delete;

    TTestConditions &Conditions;
    TMemoryStoreSet &Stores;
    TReportEnvironment Env;
    TSampleRing Ring;
    TTestData Data;
    TPutLine PutLine;
    TResultTable Table;
    double ReportLogRate = 20.0;
    bool LineVisible = true;
    bool MathsInUse = false;
    // Set by the file feeds: the samples fed since the run reset are the file's sample
    // indexes, so SAVE and GRAPH cells can name their test's samples in that file.
    bool FileFed = false;
    // How many positions past the processed one hold this run's samples: the file feeds write
    // ten speeds ahead, the live feed only its lag. Further on the ring holds an older pass (or
    // nothing yet), so the speed trend never reads beyond it.
    int SamplesAhead = 10;
    std::array<TMathsState, ReportMathsCount> Maths;
    std::array<long double, 71> MathsVariables{};

    // Told what the user must see (grid full, formula errors); each text once where it arises.
    std::function<void(const QString &message)> OnMessage;
    // Told what failed and cost the user something to act on (a result file not written).
    std::function<void(const QString &message)> OnError;
    // bit 1 start, 2 end, 4 line.
    std::function<void(int kind)> OnBeep;
    // After each processed sample (the live windows follow the report values).
    std::function<void()> OnValuesChanged;
    // Saves the result table to `fileName` in autosave format `format`; `replace` when an
    // existing file of that name is to be replaced.
    std::function<TAutoSaveResult(const QString &fileName, int format, bool replace)> OnAutoSave;

    // The run reset: empty ring, fresh run state, results kept.
    void ResetRunState();
    // What the reset at the end of a run leaves below it: one blank row, and the summary rows
    // again when a test still open at the run's end had taken them away ("No Blank Line"), or
    // for a lap test (ended on the start/finish line, not started on the finish line) when the
    // lap still being timed had.
    void CloseRunRows();
    // Empties the result rows (header and comment rows stay) and starts writing after the
    // comment rows of the current definition; also lifts a full grid.
    void ClearResults();
    // The user deleted result row `row` and the rows below it moved up one. Writing goes on at
    // `Row` (an empty row is left above it); the test being written follows its own rows.
    void ResultRowDeleted(int row);
    // Derived values at the start (or resumption) of a run: smoothing 0 made 2, speed-column
    // and maths flags, formulas parsed (one that does not parse is reported once per run and
    // counts as 0).
    void StartTest();
    // Processes ring position `index`.
    void ProcessSample(uint8_t index);
    // The repeat stop rule of the feeds.
    bool RepeatStopRuleHolds() const;

    // Per-file, per-run start and end times of day; grows as needed.
    const TRunTime &RunTimeOf(int fileIndex, int runNumber) const;
    // The use box of a run: summary rows count only the rows of used runs.
    void SetRunUsed(int fileIndex, int runNumber, bool used)
    {
        RunTimeSlot(fileIndex, runNumber).Used = used;
    }

    // Result rows, results only (header and comment rows not included).
    QStringList ResultRowTexts() const;

    // Writes PutLine into the current row (start, line, end and reset rows, the test-name line).
    void WriteReportLine();
    void WriteSummaryRows();

private:
    friend struct TReportEngineAccess;
    uint8_t Prev(uint8_t index) const;
    double V(uint8_t index) const { return Ring.At(rrVelocity, index); }
    bool TriggerOn(uint8_t index) const;
    double SpeedToKmh(double v) const;
    double KmhToSpeed(double v) const;
    double DistanceToMetres(double d) const;
    double MetresToDistance(double m) const;
    double Standstill() const;
    double Now() const { return Data.SamplesFed / ReportLogRate; }
    // Where the speed passed `threshold` before the sample at `index`: steps back from the
    // sample and the distance driven since, in the distance unit.
    struct TSpeedCrossing {
        double Steps = 0.0;
        double Distance = 0.0;
    };
    TSpeedCrossing SpeedCrossingBefore(uint8_t index, double threshold, double maxSteps) const;
    double StepsSinceTestStart() const { return (Now() - Data.TestStartTime) * ReportLogRate; }
    TRunTime &RunTimeSlot(int fileIndex, int runNumber);
    bool GateCrossed(int gate, uint8_t index);
    bool LostFixAt(uint8_t index) const;
    // Keeps the last good fix before each sample taken in, over any lost fixes between.
    void TakeFix(uint8_t index);
    // The connected logger's live values while it feeds the samples; null for files.
    TComms *LiveComms() const;
    void RestartLiveDeviation(uint8_t index, TComms &live);

    void UpdateSpeedTrend(uint8_t index);
    void IntegrateMotion(uint8_t index);
    // `again`: the sample was evaluated already; the channels work it out once more from where
    // they stood before it.
    void EvaluateMathsChannels(uint8_t index, bool again);
    void CheckSpeedResets(uint8_t index);
    bool EndSpeedPassedWhileReleased() const;
    void CheckStartConditions(uint8_t index);
    void CommonTriggerStart(uint8_t index, bool immediate);
    void LineStart(uint8_t index, const char *labelId, bool gate);
    void OpenTestRows(uint8_t index);
    void ArmFirstLines(std::pair<double, double> speedLines, double startTime);
    double TriggerOffsetMetres(uint8_t index) const;
    void CheckLineConditions(uint8_t index);
    bool CheckEndConditions(uint8_t index);
    void WriteLinesBeforeEnd(uint8_t index, double sampleDistance);
    bool AndSpeedReset(uint8_t index);
    void TrackMFDDSpeeds(uint8_t index);
    void EndTest(uint8_t index, bool endLineShown);
    void AutoSaveResults();
    void StartSpeedColumns(uint8_t index);
    void EndSpeedColumns(uint8_t index);
    void SetTestInProgress(bool value) { Data.TestInProgress = value; }
    void ResetMathsAccumulators();
    void RestartMathsForTest(uint8_t index);
    void ClearSpeedColumnState();
    enum class TResetKind { StoppedAcceleration, DecelerationRestarted, RepeatedTrigger, AndSpeed };
    void WithdrawTest(uint8_t index, TResetKind kind);
    void WriteBlankRowBeforeTest();
    void LeaveBlankRow();

    // Statistics.
    void ResetRunStatistics();
    void UpdateRunStatistics(uint8_t index);
    void AddMathsStatistics(TMathsState &st, double x) const;
    void RestartBetweenLines();

    // Line writer.
    void QueuePendingLine();
    void LoadPendingLine(const TPendingLine &line);
    double PendingLineTime(const TPendingLine &line);
    void FlushPendingLines();
    void RemoveSummaryRows();
    bool RowHoldsSummary(int row) const;
    void ClearResultsIfPending();
    void DeleteLastResultRow();
    void PutSaveGraphCells(int row);
    void WriteColumn(int column, bool &lineCounted);
    void CaptureMemoryStores(int column, TLabelClass labelClass, bool &lineCounted, double value,
                             bool columnAverage = false);
    double ColumnStatistic(TColumnData &col, int ringRow, double sample, bool startLabel);
    bool MovesDeltaBase() const;
    // `unit` turns the ring's value (the sample's and the statistic's alike) into the unit
    // the column shows; `timeOfDay` counts a Delta that passes midnight from the day before.
    double ChannelCell(int column, int ringRow, double sample, int decimals, bool accel,
                       bool &lineCounted, double unit = 1.0, bool timeOfDay = false);
    double BackAlongStep(uint8_t prev, double fraction) const;
    // The speed and the test distance `back` steps before the sample at `index`, whose step
    // starts at `prev`; further back than that step, along the steps before it.
    struct TPointBack {
        double Speed = 0.0;
        double Distance = 0.0;
    };
    TPointBack PointBack(uint8_t index, uint8_t prev, double back) const;
    struct TStepWalk {
        uint8_t To = 0;
        uint8_t From = 0;
        double Distance = 0.0; // the test distance at `To`
        double Length = 0.0;   // of the step from `From` to `To`
        int Steps = 0;
    };
    bool StepBack(TStepWalk &walk) const;
    // How many steps before the sample at `index` the test distance was `distance`, along the
    // same steps.
    double StepsBackTo(uint8_t index, uint8_t prev, double distance) const;
    double SpeedLineFraction(uint8_t index, double line) const;
    std::optional<double> MathsLineFraction(const QString &label) const;
    std::optional<double> LineTimeFor(const QString &label) const;
    std::optional<double> LineDistanceFor(const QString &label) const;
    double LineSpeedFor(const QString &label) const;
    double MathsColumnValue(int column, int channel, const QString &label);
    // A formula that neither sums, rates nor smooths, worked out over the variables as they
    // stand now.
    double PlainFormulaNow(int channel);
    void PutText(int column, const QString &text);

    std::array<std::unique_ptr<TCalcExpress>, ReportMathsCount> FFormulas;
    std::array<bool, ReportMathsCount> FFormulaUsable{};
    // A rate of change of the heading alone: its steps are taken the short way round north.
    std::array<bool, ReportMathsCount> FRateOfHeading{};
    std::array<bool, ReportMathsCount> FFormulaErrorsTold{}; // once per run, not per resume
    std::array<bool, ReportMathsCount> FMathsColumnShown{};
    std::vector<std::vector<TRunTime>> FRunTimes;
    TLabelClass FLabelClass = TLabelClass::None;
    // A test's start took the summary rows of the tests before it away and no end has written
    // them again yet: a run that stops now must put them back, or the finished tests lose them.
    bool FSummaryTakenAway = false;
    // The fed sample (`SamplesFed`) last taken into the distance, the smoothing and the maths
    // channels, and what the channels carried from the samples before it.
    int32_t FSampleTakenIn = -1;
    // The heading turned, each processed sample's step the short way round, the heading the
    // last step ended on, and the turn reached at each sample by ring index: what a heading
    // column's Delta measures. Kept across runs, as a Delta column's base is: a run's first
    // row shows the turn from the row above it, the previous run's last.
    double FHeadingTurned = 0.0;
    std::optional<double> FTurnFromHeading;
    std::array<double, 256> FHeadingTurnedAt{};
    struct TMathsCarry {
        double PrevRaw = 0.0;
        bool HavePrevRaw = false;
        double SmoothSum = 0.0;
    };
    std::array<TMathsCarry, ReportMathsCount> FMathsBeforeSample{};
    // The step a gate is tested on starts at the last good fix before the sample (`FFixBefore`,
    // for the fed sample `FFixTakenIn`), not at a lost fix just before it: a dropout is no
    // place, as lap timing and the chart take it.
    struct TFix {
        double Latitude = 0.0;
        double Longitude = 0.0;
    };
    std::optional<TFix> FLastFix;
    std::optional<TFix> FFixBefore;
    int32_t FFixTakenIn = -1;
};
