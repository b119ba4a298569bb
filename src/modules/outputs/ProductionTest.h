#pragma once
// The factory calibration test without its window: what "Production Test.ini" asks of a logger
// (the meters on offer, the ideal readings and their tolerance per unit), the values forced for
// each ideal reading, the judgement of a reading, and the calibration sheet written for a unit
// that passed.
//
// Mends, each guarded by a test:
// - a reading is judged on its number, not on the grid's rounded text, so a reading just
//   outside the tolerance never passes by rounding (and one at the limit passes);
// - the sheet gives that same number as the ideal, not the grid's rounded text;
// - a unit whose rows give no ideal reading in either section is refused: a test that measured
//   nothing would pass and write a sheet certifying nothing;
// - the requirement row is never the header itself, whatever the unit's part code holds;
// - the sheet's file name is built from the logger's serial text with path separators, ".."
//   and control characters replaced, so a serial number cannot place the sheet elsewhere.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The translation table of the production test's texts.
inline constexpr const char *ProductionTestTextTable = "TProductionTest";
QString ProductionTestText(const char *id);

// The ideal readings of one kind of output and their tolerance (volts or hertz).
struct TProductionRequirements {
    QString Key; // the part-code key of the row that matched
    QList<double> Values;
    double Tolerance = 0.0;
};

struct TProductionTestIni {
    QStringList AnalogueMeters;
    QStringList DigitalMeters;
    TProductionRequirements Analogue;
    TProductionRequirements Digital;
    // The matched key, shown as the unit type (the digital row's).
    QString UnitType;
};

struct TProductionTestIniResult {
    std::optional<TProductionTestIni> Ini;
    // "Invalid Production Test.ini file" and one line per problem, when Ini is empty.
    QString Error;
};

namespace ProductionTest
{
inline constexpr const char *IniFileName = "Production Test.ini";
// A larger file is refused unread.
inline constexpr qint64 MaxIniBytes = 1 << 20;

// The file's text as read, for a unit whose part code (the hardware table's third column) is
// given.
TProductionTestIniResult ParseIni(const QByteArray &text, const QString &partCode);
// The file itself: a missing, unreadable or oversized file is reported in Error.
TProductionTestIniResult LoadIni(const QString &path, const QString &partCode);

// One entry of a requirement section split into its fields: ";" separates, a blank too unless
// the field is quoted in double quotes.
QStringList SplitEntry(const QString &entry);

// Which test window forces the values.
enum class TWindow { Older, DX3, SpeedSensor };
// The value forced for an ideal reading: volts times 80 (36 on the SX/SL units' slip-angle
// outputs), hertz times 0.00900009 (a speed in km/h, whatever the user's unit). The older
// loggers' speed never goes below 0.5.
double ForcedValue(TWindow window, bool analogue, double ideal);

// ideal - tolerance <= reading <= ideal + tolerance, on the numbers.
bool Passes(double ideal, double tolerance, double reading);

// A reading of the bench meter: exactly 18 characters up to and including the line feed, a
// blank as the 12th, and a number with "." in the first 11, whatever the user's separator.
std::optional<double> ParseMeterLine(const QByteArray &line);

// The calibration sheet.
struct TSheetResults {
    int Output = 1; // the tab's number
    QStringList Ideal;
    QStringList Actual;
};
struct TSheet {
    QString UnitType;
    QString SerialNumber;
    QString Firmware;
    QString GPSRevision;
    QDateTime Tested;
    QString VoltMeter;
    QString FreqMeter;
    QList<TSheetResults> Analogue; // the visible analogue tabs
    QList<TSheetResults> Digital;  // the visible digital tabs
};
QStringList SheetLines(const TSheet &sheet);
// An ideal reading as the sheet gives it: at least `decimals` decimals, more when the number
// needs them to read back as itself (0.25 with one decimal is "0.25", 0.5 is "0.5").
QString IdealText(double ideal, int decimals);
// The text as one name inside a folder: path separators and control characters become "_", as
// does each ".." and a dot at the end; an empty text gives "_".
QString SafeFileName(const QString &text);
// unit type + "_" + serial number + ".txt", safe as one file name in one folder.
QString SheetFileName(const QString &unitType, const QString &serialNumber);
// The sheet written whole or not at all; an empty text on success, else the reason.
QString WriteSheet(const QString &path, const TSheet &sheet);
} // namespace ProductionTest
