#pragma once
// TGlobalVariables: the one shared data model of the program (global `GlobalVariables`).
//
// Ownership: CreateGlobalVariables builds it (the main window first thing at creation, the file
// routines when it is still missing, tests with their own set-up); DestroyGlobalVariables frees
// it at exit. It owns the runs of the five file slots, the logger facts, units, options,
// constants, lap-timing gates, maths-channel definitions and telemetry settings. There are no
// notifications: writers use the setters, readers look again on the window message that tells
// them to. Everything runs on the user-interface thread.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/model/Channels.h"
#include "core/model/Constants.h"
#include "core/model/FileData.h"
#include "core/model/LoggerType.h"
#include "core/model/Options.h"
#include "core/model/UnitsOfMeasurement.h"
#include "core/model/VersionInfo.h"

struct TInternetDetails {
    uint8_t Active = 0;
    uint8_t ConnectionType = 0; // 0 none, 1 server, 2 client
    int32_t Port = 0;
    int32_t SkipCountdown = 0;
    int32_t SkipCount = 0;
    QString Address = QStringLiteral("0.0.0.0");
    QString RelayText;
};

// A gate: point 1 where it was set, point 2 behind it on the track; minutes of arc. All four
// coordinates 0 means the gate is not set.
struct TSplitRecord {
    double Long1 = 0.0;
    double Lat1 = 0.0;
    double Long2 = 0.0;
    double Lat2 = 0.0;
    QString Name;

    bool IsSet() const { return Long1 != 0.0 || Lat1 != 0.0 || Long2 != 0.0 || Lat2 != 0.0; }
};

struct TSavedReference {
    double RefLatitude = 0.0;
    double RefLongitude = 0.0;
    double LongitudeScale = 0.0;
    uint8_t ReferenceSet = 0;
};

struct TSplitInfo {
    double RefLatitude = 0.0;
    double RefLongitude = 0.0;
    double LongitudeScale = 0.0;
    uint8_t ReferenceSet = 0;
    TSavedReference SavedReference;
    TSplitRecord StartFinish;
    TSplitRecord Finish;
    std::vector<TSplitRecord> Splits; // number of splits + 1; entry 0 unused
    double GateWidth = 25.0;          // metres
    double GateLong2 = 0.0;
    double GateLong1 = 0.0;
    double GateLat2 = 0.0;
    double GateLat1 = 0.0;
    double CurLong = 0.0;
    double CurLat = 0.0;
    double PrevLong = 0.0;
    double PrevLat = 0.0;
    double ReportGateValue = 0.0;
    double GateTestTime = 0.0;
    // Gate speeds in knots, whichever unit is chosen: the live windows convert when they show
    // them.
    double GateTestSpeed = 0.0;
    double SpeedAtStartFinish = 0.0;
    double SpeedAtSplit = 0.0;
    double SpeedAtFinish = 0.0;
};

// The graph module's settings, kept here while the module is closed and saved by the
// configuration files; the module reads them when it opens and writes them as they change.
// One custom axis of the chart (one per graph channel) or the speed axis.
struct TExtraAxis {
    QString Title;
    double Maximum = 100.0;
    double Minimum = 0.0;
    bool OtherSide = false;
    double PositionPercent = 0.0;
    bool Symmetric = false;
    bool Automatic = true;
    bool Visible = false;
};

struct TGraphModuleData {
    bool ShowSplitInfo = true;
    bool ShowSelectedOnly = false;
    int32_t GraphTypeSetting = 0; // 0 speed/time, 1 speed/distance, 2 distance/time
    int32_t ChartMarginLeft = 3;
    int32_t ChartMarginRight = 3;
    int32_t ChartMarginTop = 3;
    int32_t ChartMarginBottom = 3;
    TExtraAxis ChartAxis{QString(), 30.0, 0.0, false, 0.0, false, true, true};
    std::array<TExtraAxis, 57> ExtraAxes; // 0..55 the graph channels; 56 unused
};

// A drift-mode sector gate: two points in minutes of arc, as in a split record.
struct TSectorGate {
    double Long1 = 0.0;
    double Lat1 = 0.0;
    double Long2 = 0.0;
    double Lat2 = 0.0;

    bool IsSet() const { return Long1 != 0.0 || Lat1 != 0.0 || Long2 != 0.0 || Lat2 != 0.0; }
};

// One of the six sectors; the graph module keeps each sector's results alongside.
struct TSector {
    TSectorGate StartGate;
    TSectorGate EndGate;
    uint32_t StartColour = 0; // 0x00BBGGRR
    uint32_t EndColour = 0;
};
inline constexpr int SectorCount = 6;

// One of the memory stores M1..M10. The report engine captures into these very records, so
// formulas, live windows and the report see one value.
struct TMemoryStores {
    enum CaptureBits : uint8_t { AtStart = 1, AtEnd = 2, AtLine = 4, ColumnAverage = 8 };
    QString Name;
    double Value = 0.0;
    int32_t CapturedColumn = -1; // -1: typed value
    uint8_t CaptureFlags = 0;
    int32_t LineNumber = 0; // with AtLine: the test line captured, 0 every line
};

inline constexpr int MathsChannelCount = 5;
inline constexpr int FormulaIdentifierCount = 71;

// The five maths channels (index 0 = channel 1) and the formula variables.
struct TMathsData {
    std::array<QString, MathsChannelCount> Formula;
    std::array<QString, MathsChannelCount> DisplayFormula;
    std::array<uint8_t, MathsChannelCount> Accumulative{};
    std::array<int32_t, MathsChannelCount> Smoothing{};
    std::array<uint8_t, MathsChannelCount> RateOfChange{}; // formula contains "ROC"
    // The trigonometric mode of every formula, chosen in the maths-channel window (or by a
    // library formula). Kept here rather than in one evaluator so the graph's channels and the
    // report's columns compute the same formula alike. Not stored: each start is in degrees.
    bool UseDegrees = true;
    std::array<double, MathsChannelCount> CurrentValue{};  // last evaluated value (live windows)
    std::array<std::vector<double>, MathsChannelCount> Buffer;
    // One value per identifier, same order as FormulaIdentifiers; the callers fill it. Kept in
    // the evaluator's extended precision so it can be handed to TCalcExpress::Calc as it is.
    std::array<long double, FormulaIdentifierCount> FormulaValues{};
    QStringList FormulaIdentifiers;
};

// How the data model is built; the defaults are the program's.
struct TGlobalVariablesSetup {
    QString ApplicationTitle; // empty: the application name of QCoreApplication
    // Length of the processor-clock measurement; tests use 0 to skip the one-second wait.
    int CPUMeasureMilliseconds = 1000;
    // The main window's translation of "IDS_SPLIT", used to name the splits.
    QString SplitWord = QStringLiteral("Split");
    // Captures the monitors once at creation; no monitors when empty.
    std::function<std::vector<TMonitorRecord>()> Monitors;
};

class TGlobalVariables
{
public:
    explicit TGlobalVariables(const TGlobalVariablesSetup &setup = {});
    ~TGlobalVariables();
    TGlobalVariables(const TGlobalVariables &) = delete;
    TGlobalVariables &operator=(const TGlobalVariables &) = delete;

    uint8_t RealTimeMode = 0;
    uint8_t IMUDebug = 0;
    TDAXOType DAXOType;
    TUnitsOfMeasurement UnitsOfMeasurement;
    TFileData FileData;
    std::array<std::unique_ptr<TCANChannelData>, CANChannelCount> CANChannelData; // 301..332
    TStandardChannel StandardChannel;
    TOptions Options;
    TVersionInfo VersionInfo;
    TConstants Constants;
    TGraphModuleData GraphModuleData;
    TSplitInfo SplitInfo;
    std::array<TSector, SectorCount> SectorTable{};

    // The chosen units' names in the interface language; empty for an unknown unit or language.
    QString SpeedUnitName() const
    {
        return UnitsOfMeasurement.SpeedUnitName(Options.Language);
    }
    QString DistanceUnitName() const
    {
        return UnitsOfMeasurement.DistanceUnitName(Options.Language);
    }
    // Index 0 is M1. Read from the settings at start, read by the live windows (1001..1010).
    static constexpr int MemoryStoreCount = 10;
    std::array<TMemoryStores, MemoryStoreCount> MemoryStores{};
    TMathsData MathsData;
    QPointer<QObject> LastLiveWindow; // clears itself when that window goes
    double DeviationHeading = 0.0;
    double MaxTurnRadius = 1000.0;
    int32_t TurnRadiusSmoothBy = 1;
    TInternetDetails InternetDetails;

    // Called by SetNumberOfSplits to redraw gate markers and reset lap timing (main window).
    std::function<void()> OnRefreshSplitDisplays;

    void SetRealTimeMode(uint8_t value);
    // Ignored unless text is a whole number 0..255.
    void SetNumberOfSplits(const QString &text);

    // Extra channel by id 301..332; null otherwise.
    TCANChannelData *CANChannel(int id);
    const TCANChannelData *CANChannel(int id) const;
    // The name and units the main run's extra channel `id` goes by: the channel's own, or,
    // while a file read into the working copy alone names the channels after itself
    // (FileData.MainRunExtrasApart), the main run's own kept apart meanwhile. Empty for an id
    // that is no extra channel.
    struct TExtraLabel {
        QString Name, Units;
    };
    TExtraLabel MainRunExtraLabel(int id) const;

    // Sample access by any channel id, standard or extra; never fails.
    double GetChannelValue(int id, int slot, long long index) const;
    void SetChannelValue(int id, int slot, long long index, double value);
    int32_t GetChannelSampleCount(int id, int slot) const;
    bool SetChannelSampleCount(int id, int slot, long long count);

    // The names offered to formulas in an edition (71, or 61 without M1..M10).
    static QStringList BuildFormulaIdentifiers(uint8_t edition);

private:
    void ReadStartupSettings();
    void SetSplitCount(int count, const QString &splitWord);
};

extern TGlobalVariables *GlobalVariables;

// Creates the global data model (replacing none: an existing one is kept and returned).
TGlobalVariables *CreateGlobalVariables(const TGlobalVariablesSetup &setup = {});
void DestroyGlobalVariables();
