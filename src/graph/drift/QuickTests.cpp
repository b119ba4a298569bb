/*
 * Turns the graph module's one-click test menu items into what the report generator must be told,
 * and keeps the user's custom tests. AccelTestRun and DecelTestRun map a menu tag and unit codes
 * to a TQuickTestRun, and the captions are built from the same SpeedTests row, so each item and
 * its label agree. A custom test moves between three forms: the file's text (FormatCustomTest and
 * ParseCustomTest, reached through SaveCustomTest and LoadCustomTest), the record, and the
 * dialog's fields (CustomTestEntryOf, then ValidateCustomTest). ConfigureLapTiming sets the
 * circuit test's conditions and its split-name column.
 */
#include "graph/drift/QuickTests.h"

#include "core/model/UnitsOfMeasurement.h"
#include "graph/drift/DriftTexts.h"
#include "platform/FileRead.h"
#include "platform/NumberFormat.h"
#include "platform/SaveFile.h"
#include "platform/ShownNumber.h"
#include "report/testfile/ReportTestFile.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <cmath>

namespace
{
// A custom test file holds four short lines.
constexpr qint64 MaxCustomTestBytes = 4 * 1024;

// Guards the table lookups below, which index SpeedTests and DistanceTests by the unit code
// itself; any other code makes the callers return nullopt instead of reading past the tables.
bool KnownSpeedUnit(int unit)
{
    return unit == SpeedMph || unit == SpeedKmh || unit == SpeedKnots;
}
bool KnownDistanceUnit(int unit)
{
    return unit == DistanceMetres || unit == DistanceFeet;
}

// Indexed by speed unit (mph, km/h, knots).
struct TSpeedTests {
    // First and Second are the end speeds of the two 0-to-speed items (tags 1 and 2), and
    // RollingFrom and RollingTo are the rolling item (tag 4). The texts are caption stems: a
    // trailing space where the unit name follows at once, none on SecondText because its captions
    // add " " or "-0 " themselves.
    double First, Second, RollingFrom, RollingTo;
    const char *FirstText, *SecondText, *RollingText;
};
// Rows run in unit order mph, km/h, knots, and columns follow the struct fields above.
constexpr TSpeedTests SpeedTests[] = {
    {60, 100, 60, 130, "0-60 ", "0-100", "60-130 "},
    {100, 160, 100, 200, "0-100 ", "0-160", "100-200 "},
    {53.96, 86.34, 53.96, 107.92, "0-53.96 ", "0-86.34", "53.96-107.92 "},
};
// Indexed by distance unit (metres, feet), tags 5..7.
constexpr double DistanceTests[2][3] = {{1000, 200, 100}, {1320, 60, 330}};

// Fifteen significant digits in the shortest form, so the file keeps a stored value such as
// 402.336 whole instead of the two-decimal text the dialog shows, and 100 is written as "100".
QString Number(double v)
{
    return QString::number(v, 'g', 15);
}
} // namespace

// Tag 0 loads the preset unchanged; tags 1 and 2 set only an end speed, so the start stays 0; tag
// 3 switches to the zero-to-zero preset with Second as the speed to reach; tag 4 is the rolling
// test; tags 5 to 7 end by distance. For example, km/h and tag 2 give EndValue 160, and metres and
// tag 6 give 200.
std::optional<TQuickTestRun> AccelTestRun(int tag, int speedUnit, int distanceUnit)
{
    // The tag bound also keeps tag - 5 within 0..2 in the distance branch.
    if (!KnownSpeedUnit(speedUnit) || !KnownDistanceUnit(distanceUnit) || tag < 0 || tag > 7)
        return std::nullopt;
    const TSpeedTests &s = SpeedTests[speedUnit];
    TQuickTestRun run;
    run.Preset = TReportPreset::Accel;
    switch (tag) {
    case 0:
        break; // the preset as loaded
    case 1:
    case 2:
        run.SetQuickTest = true;
        run.EndValue = tag == 1 ? s.First : s.Second;
        break;
    case 3:
        run.Preset = TReportPreset::ZeroZero;
        run.SetStartAndSpeed = true;
        run.StartAndSpeed = s.Second;
        break;
    case 4:
        run.SetQuickTest = true;
        run.StartSpeed = s.RollingFrom;
        run.EndValue = s.RollingTo;
        break;
    default:
        run.SetQuickTest = true;
        run.ByDistance = true;
        run.EndValue = DistanceTests[distanceUnit][tag - 5];
        break;
    }
    return run;
}

std::optional<TQuickTestRun> DecelTestRun(int tag, int speedUnit)
{
    if (!KnownSpeedUnit(speedUnit) || tag < 0 || tag > 1)
        return std::nullopt;
    TQuickTestRun run;
    run.Preset = TReportPreset::Brake;
    run.SetQuickTest = true;
    // EndValue stays 0, so the brake test runs from 70 or 50 down to a stop; the numbers are not
    // converted, so 70 mph and 70 km/h both start at 70.
    run.StartSpeed = tag == 0 ? 70 : 50; // the same numbers in every unit
    return run;
}

// Eight captions in the same order as AccelTestRun's tags: top speed, First, Second, Second down
// to zero, rolling, then the three distances. In feet, the longest distance is captioned with the
// IDS_QTRMILE text instead of a number.
std::optional<QStringList> AccelCaptions(int speedUnit, int distanceUnit, const QString &U,
                                         const QString &D)
{
    if (!KnownSpeedUnit(speedUnit) || !KnownDistanceUnit(distanceUnit))
        return std::nullopt;
    const TSpeedTests &s = SpeedTests[speedUnit];
    const QString second = QLatin1String(s.SecondText);
    QStringList captions{QStringLiteral("0-") + DriftText("IDS_VMAX"),
                         QLatin1String(s.FirstText) + U, second + QLatin1Char(' ') + U,
                         second + QStringLiteral("-0 ") + U, QLatin1String(s.RollingText) + U};
    if (distanceUnit == DistanceMetres)
        captions << QStringLiteral("1000 ") + D << QStringLiteral("200 ") + D
                 << QStringLiteral("100 ") + D;
    else
        captions << DriftText("IDS_QTRMILE") << QStringLiteral("60 ") + D
                 << QStringLiteral("330 ") + D;
    return captions;
}

std::optional<QStringList> DecelCaptions(int speedUnit, const QString &U)
{
    if (!KnownSpeedUnit(speedUnit))
        return std::nullopt;
    return QStringList{QStringLiteral("70-0") + U, QStringLiteral("50-0 ") + U};
}

QString UnknownAccelUnitsMessage()
{
    return DriftText("IDS_UNKNOWNUNITS_ACCELMENU");
}

QString UnknownAccelTestUnitsMessage()
{
    return DriftText("IDS_UNKNOWNUNITS_ACCELTEST");
}

QString UnknownDecelUnitsMessage()
{
    return DriftText("IDS_UNKNOWNUNITS_DECEL");
}

// Acceleration defaults to 0 to 100 and deceleration to 100 to 0, neither ending by distance.
TCustomQuickTest TCustomQuickTest::Default(bool accel)
{
    return accel ? TCustomQuickTest{0.0, 100.0, 0.0, false}
                 : TCustomQuickTest{100.0, 0.0, 0.0, false};
}

// Numbers are fixed at two decimals, so the caption can differ from the stored value in later
// digits.
QString CustomCaption(const TCustomQuickTest &test, const QString &U, const QString &D)
{
    const QString inside = test.UseEndDistance
                               ? FormatFixed(test.EndDistance, 2) + QLatin1Char(' ') + D
                               : FormatFixed(test.StartSpeed, 2) + QLatin1Char('-') +
                                     FormatFixed(test.EndSpeed, 2) + QLatin1Char(' ') + U;
    return DriftText("IDS_CUSTOM") + QStringLiteral(" (") + inside + QLatin1Char(')');
}

// Lines end in CRLF. A deceleration file never holds the distance lines, and "Use end distance" is
// written only when set, because the parser treats its mere presence as true.
QByteArray FormatCustomTest(const TCustomQuickTest &test, bool accel)
{
    QByteArray out = "Start speed:" + Number(test.StartSpeed).toLatin1() + "\r\n" +
                     "End speed:" + Number(test.EndSpeed).toLatin1() + "\r\n";
    if (accel) {
        out += "End distance:" + Number(test.EndDistance).toLatin1() + "\r\n";
        if (test.UseEndDistance)
            out += "Use end distance\r\n";
    }
    return out;
}

// Starts from the defaults, so a line that is absent leaves its default, and a key given twice
// takes its later value. Splitting on '\n' and trimming also drops a '\r'. Keys are matched in
// lower case, so "START SPEED: 12" reads 12. "Use end distance" has no colon, so it never matches
// the "end distance:" key before it.
std::optional<TCustomQuickTest> ParseCustomTest(const QByteArray &bytes, bool accel, QString &error)
{
    // Checked here as well as when reading, so bytes handed in directly meet the same bound.
    if (bytes.size() > MaxCustomTestBytes) {
        error = DriftText("IDS_CUSTOMFILETOOLARGE");
        return std::nullopt;
    }
    TCustomQuickTest test = TCustomQuickTest::Default(accel);
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = QString::fromLatin1(lines[i]).trimmed();
        const QString lower = line.toLower();
        double *target = nullptr;
        qsizetype keyLength = 0;
        if (lower.contains(QLatin1String("start speed:"))) {
            target = &test.StartSpeed;
            keyLength = 12;
        } else if (lower.contains(QLatin1String("end speed:"))) {
            target = &test.EndSpeed;
            keyLength = 10;
        } else if (accel && lower.contains(QLatin1String("end distance:"))) {
            target = &test.EndDistance;
            keyLength = 13;
        } else if (accel && lower.contains(QLatin1String("use end distance"))) {
            test.UseEndDistance = true;
        }
        if (!target)
            continue;
        bool ok = false;
        const double v = line.mid(keyLength).trimmed().toDouble(&ok);
        // Rejects text that reads as infinity or NaN. The line number in the message counts from
        // 1.
        if (!ok || !std::isfinite(v)) {
            error = DriftText("IDS_CUSTOMBADLINE").arg(i + 1).arg(line);
            return std::nullopt;
        }
        *target = v;
    }
    return test;
}

QString CustomTestFile(bool accel)
{
    return QDir(SavedTestsFolder())
        .filePath(accel ? QStringLiteral("Custom Accel.txt") : QStringLiteral("Custom Decel.txt"));
}

// Creates the folder first. A missing file gives the defaults and success. A read error or a parse
// error gives a message naming the path and the reason, and leaves `test` as it was.
bool LoadCustomTest(bool accel, TCustomQuickTest &test, QString &message)
{
    message.clear();
    if (!QDir().mkpath(SavedTestsFolder())) {
        message = QStringLiteral("GetTKCustomAccelDecelSettings: cannot create directory");
        return false;
    }
    const QString path = CustomTestFile(accel);
    const TFileBytes bytes = ReadFileBounded(path, MaxCustomTestBytes);
    if (bytes.Missing()) {
        test = TCustomQuickTest::Default(accel);
        return true;
    }
    QString error;
    std::optional<TCustomQuickTest> read;
    if (!bytes.Ok())
        error = bytes.Message(path);
    else
        read = ParseCustomTest(bytes.Bytes, accel, error);
    if (!read) {
        message = DriftText("IDS_CUSTOMFILEINVALID").arg(path) + QStringLiteral("\r\n") + error;
        return false;
    }
    test = *read;
    return true;
}

// Written through TSaveFile and committed only after a full write.
bool SaveCustomTest(bool accel, const TCustomQuickTest &test, QString &message)
{
    message.clear();
    if (!QDir().mkpath(SavedTestsFolder())) {
        message = QStringLiteral("SetTKCustomAccelDecelSettings: cannot create directory");
        return false;
    }
    TSaveFile file(CustomTestFile(accel));
    if (!file.open(QIODevice::WriteOnly) || file.write(FormatCustomTest(test, accel)) < 0 ||
        !file.commit()) {
        message = DriftText("IDS_CANTCREATE") + QLatin1Char(' ') + file.fileName() +
                  QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

namespace
{
// The same two-decimal text the fields are filled with, so ReadCustomField can compare a field
// against what it was shown.
QString CustomFieldText(double value)
{
    return FormatFixed(value, 2);
}

// A field left as it was filled keeps the stored value: "402.34" shown for a quarter mile of
// 402.336 m must not run, nor be saved, as 402.34.
std::optional<double> ReadCustomField(const QString &text, const double *shown)
{
    // Without a record, both the filled text and the stored value are absent, so only the typed
    // text counts.
    const std::optional<double> v =
        FieldNumber(text, shown ? CustomFieldText(*shown) : QString(),
                    shown ? std::optional<double>(*shown) : std::nullopt);
    // A non-finite number counts as unreadable, so the dialog reports that field.
    return v && std::isfinite(*v) ? v : std::nullopt;
}
} // namespace

// Shown keeps the record itself, so validation can tell untouched fields from typed ones. A
// deceleration entry leaves the distance field empty and the choice off.
TCustomTestEntry CustomTestEntryOf(const TCustomQuickTest &test, bool accel)
{
    TCustomTestEntry entry;
    entry.StartSpeed = CustomFieldText(test.StartSpeed);
    entry.EndSpeed = CustomFieldText(test.EndSpeed);
    if (accel)
        entry.EndDistance = CustomFieldText(test.EndDistance);
    entry.UseEndDistance = accel && test.UseEndDistance;
    entry.Shown = test;
    return entry;
}

// First gathers one line for every unreadable field; deceleration's distance is fixed at 0.0, so
// it is never reported. Only when all fields read is one consistency rule checked, and its message
// replaces the empty one.
std::optional<TCustomQuickTest> ValidateCustomTest(const TCustomTestEntry &entry, bool accel,
                                                   QString &message)
{
    message.clear();
    const TCustomQuickTest *was = entry.Shown ? &*entry.Shown : nullptr;
    const std::optional<double> start =
        ReadCustomField(entry.StartSpeed, was ? &was->StartSpeed : nullptr);
    const std::optional<double> end =
        ReadCustomField(entry.EndSpeed, was ? &was->EndSpeed : nullptr);
    const std::optional<double> distance =
        accel ? ReadCustomField(entry.EndDistance, was ? &was->EndDistance : nullptr) : 0.0;
    if (!start)
        message += DriftText("IDS_STARTINVALID") + QStringLiteral("\r\n");
    if (!end)
        message += DriftText("IDS_ENDINVALID") + QStringLiteral("\r\n");
    if (!distance)
        message += DriftText("IDS_DISTINVALID") + QStringLiteral("\r\n");
    if (!message.isEmpty())
        return std::nullopt;
    // Ending by distance needs a nonzero distance and leaves the speeds unchecked. Ending by
    // speed, acceleration needs start < end, so 100 to 100 is refused, while deceleration needs
    // start > end, so 100 to 0 passes.
    if (accel && entry.UseEndDistance && *distance == 0.0)
        message = DriftText("IDS_DISTANCEZERO");
    else if (accel && !entry.UseEndDistance && *start >= *end)
        message = DriftText("IDS_STARTMUSTBELESS");
    else if (!accel && !(*start > *end))
        message = DriftText("IDS_STARTMUSTBEGREATER");
    if (!message.isEmpty())
        return std::nullopt;
    // A deceleration record drops any distance and the end-by-distance choice.
    if (!accel)
        return TCustomQuickTest{*start, *end, 0.0, false};
    return TCustomQuickTest{*start, *end, *distance, entry.UseEndDistance};
}

// With splits, the start line and blank lines stay and column 4 gets the caption; without them,
// both are hidden and the caption is cleared. Row 0 of the column is set to the same caption, so
// the header cell matches the column.
void ConfigureLapTiming(TTestConditions &conditions, TResultTable &table, bool withSplits,
                        const QString &splitNamesCaption)
{
    conditions.EndCrossFinish = true;
    conditions.TimeFormat = 1;
    conditions.LineCrossSplit = withSplits;
    conditions.HideStartLine = !withSplits;
    conditions.NoBlankLine = !withSplits;
    TColumnData &column = table.Columns[SplitNamesColumn];
    column.ColType = withSplits ? 5 : 0; // 5: the row label ("Description")
    column.Caption = withSplits ? splitNamesCaption : QString();
    table.SetText(SplitNamesColumn, 0, column.Caption);
}
