#pragma once
// The graph module's one-click acceleration and deceleration tests and lap timing, as what
// they ask of the report generator: which preset test to load, and the start speed and the end
// (a speed or a distance, in the chosen units) to set before the scan starts. Also the custom
// tests the user types, kept between runs in "Custom Accel.txt" and "Custom Decel.txt".
#include "report/ResultTable.h"
#include "report/TestConditions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The report generator's preset tests (its navigator's preset numbers).
enum class TReportPreset { Brake = 1, Circuit = 3, Accel = 4, ZeroZero = 5 };

struct TQuickTestRun {
    TReportPreset Preset = TReportPreset::Accel;
    // Start speed and end value go into the test definition (TRepGen::SetQuickTest).
    bool SetQuickTest = false;
    bool ByDistance = false;
    double StartSpeed = 0.0;
    double EndValue = 0.0;
    // The zero-to-zero test only changes the speed the run must reach.
    bool SetStartAndSpeed = false;
    double StartAndSpeed = 0.0;
};

// Accel items 0..7 and decel items 0..1 in the chosen units (TSpeedUnit, TDistanceUnit);
// nullopt for a unit code the tests have no values for.
std::optional<TQuickTestRun> AccelTestRun(int tag, int speedUnit, int distanceUnit);
std::optional<TQuickTestRun> DecelTestRun(int tag, int speedUnit);

// The captions of accel items 0..7 and decel items 0..1; U and D are the unit names. nullopt
// for an unknown unit code.
std::optional<QStringList> AccelCaptions(int speedUnit, int distanceUnit, const QString &U,
                                         const QString &D);
std::optional<QStringList> DecelCaptions(int speedUnit, const QString &U);
// The messages of an unknown unit code: opening the accel submenu, running an accel test, and
// the decel submenu and tests.
QString UnknownAccelUnitsMessage();
QString UnknownAccelTestUnitsMessage();
QString UnknownDecelUnitsMessage();

// A custom test, in the chosen units as typed. Deceleration never ends by distance.
struct TCustomQuickTest {
    double StartSpeed = 0.0;
    double EndSpeed = 100.0;
    double EndDistance = 0.0;
    bool UseEndDistance = false;

    static TCustomQuickTest Default(bool accel);
    bool operator==(const TCustomQuickTest &) const = default;
};

// "Custom (0.00-100.00 km/h)" or, ending by distance, "Custom (400.00 m)".
QString CustomCaption(const TCustomQuickTest &test, const QString &U, const QString &D);

// The file's lines: "Start speed:", "End speed:", for acceleration "End distance:" and, when it
// ends by distance, "Use end distance".
QByteArray FormatCustomTest(const TCustomQuickTest &test, bool accel);
// Lines it does not know are skipped; a known line whose number does not read, or a file far
// beyond the few lines it holds, gives nullopt and `error` says which.
std::optional<TCustomQuickTest> ParseCustomTest(const QByteArray &bytes, bool accel,
                                                QString &error);
// "Saved Tests/Custom Accel.txt" or "Custom Decel.txt" in the user's data folder.
QString CustomTestFile(bool accel);
// No file: the defaults. A file that does not read leaves `test` as it was (false, message).
bool LoadCustomTest(bool accel, TCustomQuickTest &test, QString &message);
// Through a save file: a failed write leaves the earlier file whole.
bool SaveCustomTest(bool accel, const TCustomQuickTest &test, QString &message);

// The custom test dialog's fields as typed; `useEndDistance` is its radio choice.
struct TCustomTestEntry {
    QString StartSpeed, EndSpeed, EndDistance;
    bool UseEndDistance = false;
    // The record the fields were filled from. They show it rounded to two decimals, so a field
    // still showing its text stands for the record's own value; only a changed one is read.
    std::optional<TCustomQuickTest> Shown;
};
// The fields the dialog opens with for `test`: its numbers to two decimals (the distance only
// when accelerating).
TCustomTestEntry CustomTestEntryOf(const TCustomQuickTest &test, bool accel);
// The record the dialog stores, or nullopt with every message it shows, one per line.
std::optional<TCustomQuickTest> ValidateCustomTest(const TCustomTestEntry &entry, bool accel,
                                                   QString &message);

// Lap timing over the circuit test: laps only, or laps with their split lines named in result
// column 4 ("Split Names"); the column's width is the view's.
void ConfigureLapTiming(TTestConditions &conditions, TResultTable &table, bool withSplits,
                        const QString &splitNamesCaption);
inline constexpr int SplitNamesColumn = 4;
