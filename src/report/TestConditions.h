#pragma once
// The test definition: when a performance test starts, when a report line falls due, when it
// ends, which speed columns are timed and how the report is laid out and saved. Values are held
// exactly as entered, in the display units of the time of entry; changing units converts none.
//
// One definition is current for the report generator; whoever owns the report engine owns it
// and hands it to the engine by reference. The engine reads it per sample and writes only the
// run-time fields of the speed columns and the derived fields set at a test start.
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

struct TSpeedColumn {
    enum Type : uint8_t {
        SpeedToSpeed = 0,
        SpeedToDist = 1,
        TrigToSpeed = 2,
        TrigToDist = 3,
        DistToDist = 4
    };
    uint8_t ColumnType = SpeedToSpeed;
    double StartValue = 0.0;
    double EndValue = 0.0;
    double StartTime = -1.0; // run-time: feed-clock seconds at which the measurement began
    double StartDistance = 0.0;
    QString Name;
    bool Use = false;
    bool Running = false;
    bool Ended = false; // run-time: ended at least once in the running test
    // run-time: the start value reached in the running test since the column last started
    bool SeenAbove = false;
};

struct TAutoSave {
    bool Enabled = false;
    uint8_t Format = 0; // 0 .txt, 1 .csv, 2 .xls, 3 .html, 4 .doc
    int32_t FileIndex = 0;
    QString BaseName;
    QString Extension;
};

struct TBatchTest {
    bool Active = false;
    QString ListName;
    QStringList Files;
    int32_t Index = -1;
};

inline constexpr int SpeedColumnCount = 20;
inline constexpr int ListedLineCount = 4;

// The grid keeps at most this many comment rows above the results.
inline constexpr int MaxCommentRows = 10;

struct TTestConditions {
    enum BeepBits : uint8_t { BeepAtStart = 1, BeepAtEnd = 2, BeepAtLine = 4 };

    uint8_t Beep = 0;
    bool StartSpeedOn = false;
    bool StartIncreasing = false;
    bool StartDecreasing = false;
    bool StartTriggerOn = false;
    bool StartCrossStartFinish = false;
    bool StartCrossFinish = false;
    bool StartImmediately = false;
    bool StartAndSpeedOn = false;
    bool StartMaths1AboveOn = false;
    bool StartMaths1BelowOn = false;
    double StartSpeed = 0.0;
    double StartAndSpeed = 0.0;
    double StartMaths1Above = 0.0;
    double StartMaths1Below = 0.0;
    double StartTriggerSpeedBelow = 0.0;
    double StartTriggerSpeedFrom = 0.0;
    bool EndSpeedOn = false;
    bool EndIncreasing = false;
    bool EndDecreasing = false;
    bool EndTriggerOn = false;
    bool EndCrossStartFinish = false;
    bool EndCrossFinish = false;
    bool EndDistanceOn = false;
    bool EndTimeOn = false;
    bool EndOfAcceleration = false;
    double EndDistance = 0.0;
    double EndSpeed = 0.0;
    double EndTime = 0.0;
    double EndTriggerSpeedBelow = 0.0;
    double EndTriggerSpeedFrom = 0.0;
    bool LineSpeedOn = false;
    bool LineDistanceOn = false;
    bool LineTimeOn = false;
    bool LineTriggerOn = false;
    bool LineCrossStartFinish = false;
    bool LineCrossFinish = false;
    bool LineCrossSplit = false;
    bool LineMaths1AboveOn = false;
    bool LineMaths2AboveOn = false;
    bool LineMaths1BelowOn = false;
    bool LineMaths2BelowOn = false;
    int32_t LineDistanceStep = 0;
    std::array<double, ListedLineCount> LineDistances{};
    double LineSpeedStep = 0.0;
    double LineSpeedOffset = 0.0;
    double LineTimeStep = 0.0;
    bool LineMathsAllowReset = false;
    double LineMaths1Above = 0.0;
    double LineMaths2Above = 0.0;
    double LineMaths1Below = 0.0;
    double LineMaths2Below = 0.0;
    std::array<double, ListedLineCount> LineSpeeds{};
    std::array<double, ListedLineCount> LineTimes{};
    TAutoSave AutoSave;
    uint8_t AccelUnits = 0; // 0 g, 1 m/s², 2 ft/s²
    uint8_t TimeFormat = 0; // 0 s.ss, 1 mm:ss
    bool NewFilePerTest = false;
    bool ContinuousTesting = false;
    bool HideStartLine = false;
    bool HideEndLine = false;
    bool HideLineLines = false;
    double HideEndLineSpeed = 0.0;
    bool NoBlankLine = false;
    bool HideResets = false;
    bool LinesOnlyDuringTrigger = false;
    bool AutoCorrectedStartSpeed = false;
    int32_t AccelSmoothing = 0; // 0 means 2, made so at each test start
    double MFDDStartPercent = 0.0;
    double MFDDEndPercent = 0.0;
    double MFDDStartSpeed = 0.0;
    double MFDDEndSpeed = 0.0;
    int32_t CommentRows = 0; // 0..MaxCommentRows, held there wherever a definition is read
    double CorrectedStartSpeed = 0.0;
    std::array<TSpeedColumn, SpeedColumnCount> SpeedColumns{}; // index 0 is speed column 1
    bool SpeedColumnsInUse = false;
    int32_t RepeatCount = 0;
    TBatchTest BatchTest;
};

// The definition as "Name=Value" lines of a configuration-file section, and back. Reading
// starts from a fresh definition; unknown names and values that do not parse are skipped and
// reported in `warnings` (one text per line). Run-time state is not written.
QStringList WriteTestConditionsSection(const TTestConditions &conditions);
TTestConditions ReadTestConditionsSection(const QStringList &lines,
                                          QStringList *warnings = nullptr);
