// The logged-data reader on the hand-made sample files and on small inline files that show
// one rule each.
#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/files/KvoReader.h"
#include "core/files/KvoWriter.h"
#include "core/model/UnitsOfMeasurement.h"
#include "platform/Progress.h"
#include "platform/Win1252.h"
#include "test_support.h"

using namespace kvo;

namespace
{

std::string ReadData(const char *name)
{
    QFile f(daxoTestData(QStringLiteral("kvo/") + QString::fromLatin1(name)));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray b = f.readAll();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

TReadResult Read(const std::string &bytes, TFileKind kind = TFileKind::Kvo,
                 TReadCallbacks callbacks = {}, int slot = 1)
{
    TReadSettings settings;
    settings.Kind = kind;
    settings.Slot = slot;
    settings.DistanceUnitName = QStringLiteral("metres");
    settings.VersionText = QStringLiteral("1.0");
    return ReadLoggedData(bytes, settings, callbacks);
}

// Callbacks that answer the log-rate question with `ask`.
TReadCallbacks ReaderAskingRate(std::function<double()> ask)
{
    TReadCallbacks c;
    c.AskLogRate = std::move(ask);
    return c;
}

// A file with the given header names and data lines (CR LF endings, empty line after the
// header list).
std::string MakeKvo(const std::vector<std::string> &header, const std::vector<std::string> &rows,
                    const std::string &comments = "Log Rate (Hz) : 10",
                    bool emptyAfterHeader = true)
{
    std::string s = "File created on 01/02/2026 at 09:08:07\r\n\r\n[header]\r\n";
    for (const auto &h : header)
        s += h + "\r\n";
    if (emptyAfterHeader)
        s += "\r\n";
    s += "[comments]\r\n" + comments + "\r\n\r\n[data]\r\n";
    for (const auto &r : rows)
        s += r + "\r\n";
    return s;
}

struct TGolden {
    const char *File;
    double Rate;
    int Samples, Columns, Extras, BadLines, TimeErrors, RunBreaks, Overflows, Dropouts;
    size_t Warnings;
};

class GoldenFiles : public ::testing::TestWithParam<TGolden>
{
};

} // namespace

TEST_P(GoldenFiles, LoadToTheirCounts)
{
    const TGolden &g = GetParam();
    const std::string bytes = ReadData(g.File);
    ASSERT_FALSE(bytes.empty()) << g.File;
    const TReadResult r =
        Read(bytes, std::string(g.File).ends_with(".tkn") ? TFileKind::Tkn : TFileKind::Kvo);
    ASSERT_EQ(r.Status, TReadStatus::Ok) << g.File;
    EXPECT_DOUBLE_EQ(r.LogRate, g.Rate) << g.File;
    EXPECT_EQ(r.Run.SampleCount, g.Samples) << g.File;
    EXPECT_EQ(r.Scan.Header.ColumnCount, g.Columns) << g.File;
    EXPECT_EQ(r.Scan.Header.ExtraCount, g.Extras) << g.File;
    EXPECT_EQ(r.BadLines, g.BadLines) << g.File;
    EXPECT_EQ(r.TimeErrors, g.TimeErrors) << g.File;
    EXPECT_EQ(r.RunBreaks, g.RunBreaks) << g.File;
    EXPECT_EQ(r.BufferOverflows, g.Overflows) << g.File;
    EXPECT_EQ(r.Dropouts, g.Dropouts) << g.File;
    EXPECT_EQ(r.Warnings.size(), g.Warnings) << g.File << "\n"
                                             << r.ErrorList().join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Kvo, GoldenFiles,
    ::testing::Values(
        // file                       rate samples cols extras bad timeErr breaks ovf drop warnings
        TGolden{"plain_10hz.kvo", 10, 30, 12, 2, 0, 0, 0, 0, 0, 0},
        TGolden{"rate_20hz_says_10.kvo", 20, 30, 10, 0, 0, 0, 0, 0, 0, 0},
        TGolden{"comma_separator.kvo", 10, 30, 10, 0, 0, 0, 0, 0, 0, 0},
        TGolden{"sat_flags.kvo", 10, 30, 10, 0, 0, 0, 0, 0, 1, 1},
        TGolden{"dropouts.kvo", 10, 30, 10, 0, 0, 0, 0, 0, 2, 2},
        TGolden{"buffer_overflow.kvo", 10, 30, 10, 0, 0, 0, 0, 1, 0, 1},
        // four rejected lines, and the step over each gap they leave
        TGolden{"bad_lines.kvo", 10, 26, 10, 0, 4, 0, 0, 0, 0, 8},
        TGolden{"time_gap.kvo", 20, 40, 10, 0, 0, 1, 0, 0, 0, 1},
        TGolden{"run_break.kvo", 20, 40, 10, 0, 0, 0, 1, 0, 0, 0},
        TGolden{"midnight.kvo", 20, 40, 10, 0, 0, 0, 0, 0, 0, 0},
        TGolden{"raw_yaw.kvo", 10, 30, 8, 2, 0, 0, 0, 0, 0, 0},
        TGolden{"many_extras.kvo", 10, 30, 36, 34, 0, 0, 0, 0, 0, 0},
        TGolden{"slip_angle.kvo", 10, 30, 7, 2, 0, 0, 0, 0, 0, 0},
        // two records lost (one unframed, one failing its CRC) leave two steps of 0.2 s
        TGolden{"drift.tkn", 10, 23, 11, 1, 0, 0, 0, 0, 0, 2}));

TEST(KvoReader, PlainFileValuesNamesUnitsAndComments)
{
    const TReadResult r = Read(ReadData("plain_10hz.kvo"));
    ASSERT_EQ(r.Status, TReadStatus::Ok);
    const TRunData &run = r.Run;
    EXPECT_EQ(run.Size(ChSpeed), 35u); // line count + 5
    EXPECT_DOUBLE_EQ(run.Get(ChTime, 0), 102030.0);
    EXPECT_NEAR(run.Get(ChLatitude, 1), 3000.12355, 1e-9);
    EXPECT_NEAR(run.Get(ChSpeed, 2), 51.0, 1e-9);
    EXPECT_NEAR(run.Get(ChRunTime, 29), 2.9, 1e-9);
    EXPECT_FLOAT_EQ(run.Extra[1][3], 4.0f);
    EXPECT_EQ(r.Scan.Header.ExtraNames[1], QStringLiteral("Oil Temp"));
    EXPECT_EQ(r.Scan.Header.ExtraUnits[2], QStringLiteral("bar"));
    EXPECT_EQ(r.Scan.FileDate, QStringLiteral("12/12/2026"));
    EXPECT_EQ(r.Scan.FileTime, QStringLiteral("10:20:30"));
    EXPECT_EQ(r.Scan.Logger.SerialNumber.value_or(QString()), QStringLiteral("012345"));
    EXPECT_EQ(r.Scan.Logger.LoggerFamily.value_or(0), 1);
    EXPECT_EQ(r.Scan.Logger.GPSEngine.value_or(0), 1); // family 1 always gets engine 1
    EXPECT_TRUE(r.Comments.last().startsWith(QStringLiteral("Software Version : ")));
    // Derived per sample: 0.5 km/h per 0.1 s.
    EXPECT_NEAR(run.Get(ChLongAccFromSpeed, 5), 0.5 / 3.6 / 0.1, 1e-5);
    EXPECT_NEAR(run.Get(ChLongAcc, 0), run.Get(ChLongAcc, 1), 1e-12);
    EXPECT_GT(run.Get(ChDistance, 29), 0.0);
    EXPECT_TRUE(run.Has(ChCentreLineDeviation));
    EXPECT_TRUE(run.Has(ChRelativeHeight));
}

TEST(KvoReader, CommaFileReadsTheSameValuesAsDotFile)
{
    const TReadResult dot = Read(ReadData("plain_10hz.kvo"));
    const TReadResult comma = Read(ReadData("comma_separator.kvo"));
    ASSERT_EQ(comma.Status, TReadStatus::Ok);
    EXPECT_EQ(comma.DecimalSeparator, ',');
    for (int id : {ChTime, ChLatitude, ChLongitude, ChSpeed, ChHeading, ChHeight}) {
        for (size_t i = 0; i < 30; ++i)
            ASSERT_DOUBLE_EQ(comma.Run.Get(id, i), dot.Run.Get(id, i)) << id << " " << i;
    }
}

TEST(KvoReader, SatelliteFlagBitsSplitIntoFlagChannels)
{
    const TReadResult r = Read(ReadData("sat_flags.kvo"));
    const TRunData &run = r.Run;
    struct {
        size_t Index;
        int Sats, F100, F101, F113, F114;
    } const cases[] = {
        {3, 8, 1, 0, 0, 0}, // 72: bit 6
        {4, 8, 0, 1, 0, 0}, // 136: bit 7 alone
        {5, 8, 0, 0, 0, 1}, // 168: bits 7 and 5
        {6, 8, 0, 0, 1, 0}, // 40: bit 5 alone
        {7, 0, 0, 0, 0, 0}, // 32 without satellites: no dropout, and the mark is cleared
        {8, 0, 1, 0, 0, 0}, // 64 without satellites: a dropout
    };
    for (const auto &c : cases) {
        EXPECT_EQ(run.Get(ChSatellites, c.Index), c.Sats) << c.Index;
        EXPECT_EQ(run.Get(ChTriggerFlag, c.Index), c.F100) << c.Index;
        EXPECT_EQ(run.Get(ChBit7Flag, c.Index), c.F101) << c.Index;
        EXPECT_EQ(run.Get(ChBit5Flag, c.Index), c.F113) << c.Index;
        EXPECT_EQ(run.Get(ChSoundNote, c.Index), c.F114) << c.Index;
    }
    ASSERT_EQ(r.Warnings.size(), 1u);
    EXPECT_EQ(r.Warnings[0].Text, QStringLiteral("Sats dropout - Last good time = 102030.70"));
}

TEST(KvoReader, ErrorListEntriesNameTheLastGoodTime)
{
    const TReadResult r = Read(ReadData("bad_lines.kvo"));
    const QStringList list = r.ErrorList();
    ASSERT_GE(list.size(), 3);
    EXPECT_EQ(list[0], QStringLiteral("Error Channel Count  - Last good time = 102030.40"));
    // The rejected line is not the previous time: the next good line is judged against 102030.40.
    EXPECT_EQ(list[1], QStringLiteral("Sample Rate  - Time = 102030.60"));
    EXPECT_EQ(list[2], QStringLiteral("Error Unreliable Data  - Last good time = 102030.70"));

    const TReadResult overflow = Read(ReadData("buffer_overflow.kvo"));
    EXPECT_EQ(overflow.ErrorList().value(0),
              QStringLiteral("Error Buffer Overflow  - Last good time = 102031.40"));

    const TReadResult gap = Read(ReadData("time_gap.kvo"));
    EXPECT_EQ(gap.ErrorList().value(0), QStringLiteral("Sample Rate  - Time = 102032.55"));
}

TEST(KvoReader, ErrorEntryPositionWithoutTimeColumnAndAtLineZero)
{
    // Without a time column the entry names the sample index.
    const TReadResult noTime =
        Read(MakeKvo({"velocity kmh", "heading"}, {"1 2", "1 2 3", "3 4", "5 6"}));
    EXPECT_EQ(noTime.ErrorList().value(0), QStringLiteral("Error Channel Count  - Index = 1"));
    // With one, a fault before the first sample names line 0.
    const TReadResult first =
        Read(MakeKvo({"satellites", "time"}, {"9", "9 102030.00", "9 102030.10", "9 102030.20"}));
    EXPECT_EQ(first.ErrorList().value(0), QStringLiteral("Error Channel Count - Line 0"));
}

TEST(KvoReader, RawYawColumnsAreConvertedLimitedAndShifted)
{
    const TReadResult r = Read(ReadData("raw_yaw.kvo"));
    const TRunData &run = r.Run;
    EXPECT_EQ(r.Scan.Header.Map.RawYawExtra, 1);
    EXPECT_EQ(r.Scan.Header.Map.RawLatAccExtra, 2);
    EXPECT_TRUE(r.RawYawConverted);
    // Yaw lags its line by two samples; counts above 32767 are negative; 100 deg/s is the limit.
    EXPECT_FLOAT_EQ(run.F[ChYawRate][2], 50.0f);
    EXPECT_FLOAT_EQ(run.F[ChYawRate][3], -50.0f);
    EXPECT_FLOAT_EQ(run.F[ChYawRate][4], 100.0f);
    // Lateral acceleration stays at its own line, scaled by -2/500 and limited to 2 g.
    EXPECT_FLOAT_EQ(run.F[ChLatAccYaw][0], -1.0f);
    EXPECT_FLOAT_EQ(run.F[ChLatAccYaw][1], 2.0f);
    // The raw counts stay in the extra channels.
    EXPECT_FLOAT_EQ(run.Extra[1][1], 65286.0f);
}

TEST(KvoReader, MoreThan32ExtraChannelsLoadTheFirst32)
{
    const TReadResult r = Read(ReadData("many_extras.kvo"));
    EXPECT_EQ(r.Scan.Header.Map.ExtraColumn[32], 33);
    EXPECT_EQ(r.Scan.Header.ExtraNames[32], QStringLiteral("ch32"));
    EXPECT_EQ(r.Scan.Header.ExtraUnits[32], QStringLiteral("u32"));
    EXPECT_NEAR(r.Run.Extra[32][5], 32.05, 1e-4);
}

TEST(KvoReader, SlipAngleUnitLineIsSkippedAmongExtraUnits)
{
    const TReadResult r = Read(ReadData("slip_angle.kvo"));
    EXPECT_EQ(r.Scan.Header.Map.SlipUnitsPosition, 2);
    EXPECT_EQ(r.Scan.Header.ExtraNames[1], QStringLiteral("Ch A"));
    EXPECT_EQ(r.Scan.Header.ExtraNames[2], QStringLiteral("Ch B"));
    EXPECT_EQ(r.Scan.Header.ExtraUnits[1], QStringLiteral("unitA"));
    EXPECT_EQ(r.Scan.Header.ExtraUnits[2], QStringLiteral("unitB"));
    EXPECT_NEAR(r.Run.Get(ChSlipAngle, 3), 1.8, 1e-9);
    EXPECT_NEAR(r.Run.Get(ChSlipAngleRead, 3), 1.8, 1e-9);
}

TEST(KvoReader, HeaderNameRules)
{
    struct {
        const char *Name;
        int Channel; // -1: an extra channel, -2: skipped
    } const cases[] = {
        {"time ", -1}, // trailing blank: not the time channel
        {"gps_latacc", ChGPSLatAcc},
        {"Velocity Quality mph", ChSpeedQuality},
        {"yaw rate deg/s", ChYawRate},
        {"yaw rate2 deg/s", ChYawRate2},                // the writer's own name
        {"lateral accel (yaw sensor 2)", ChLatAccYaw2}, // the writer's own name
        {"Relative Height feet", ChRelativeHeight},
        {"x position in metres", -2},
        {"absolute heading", -2},
        {"rms error position", -2},
        {"Centre Line Deviation", ChCentreLineDeviation},
    };
    for (const auto &c : cases) {
        THeaderInfo info;
        MapHeaderLines({"satellites", c.Name}, info);
        if (c.Channel >= 0)
            EXPECT_EQ(info.Map.Column[static_cast<size_t>(c.Channel)], 1) << c.Name;
        else if (c.Channel == -1)
            EXPECT_EQ(info.Map.ExtraColumn[1], 1) << c.Name;
        else
            EXPECT_EQ(info.ExtraCount, 0) << c.Name;
        EXPECT_EQ(info.Map.RawSensor, false) << c.Name; // none of these is a raw column
    }
    // A second "time" line is an extra channel named "time".
    THeaderInfo twice;
    MapHeaderLines({"time", "time"}, twice);
    EXPECT_EQ(twice.Map.Column[ChTime], 0);
    EXPECT_EQ(twice.ExtraNames[1], QStringLiteral("time"));
    // Speed quality before the speed column sets the factor; after "velocity kmh" it does not.
    THeaderInfo before, after;
    MapHeaderLines({"velocity quality mph", "velocity kmh"}, before);
    MapHeaderLines({"velocity kmh", "velocity quality mph"}, after);
    EXPECT_DOUBLE_EQ(before.VelocityFactor, 1.0); // "velocity kmh" after it sets 1 again
    EXPECT_DOUBLE_EQ(after.VelocityFactor, 1.0);
    THeaderInfo only;
    MapHeaderLines({"velocity quality mph"}, only);
    EXPECT_DOUBLE_EQ(only.VelocityFactor, 1.609344);
}

TEST(KvoReader, HeaderWithoutEmptyLineKeepsItsExtraChannels)
{
    const std::vector<std::string> rows = {"9 102030.00 1 2", "9 102030.10 1 2", "9 102030.20 1 2"};
    const TReadResult without =
        Read(MakeKvo({"satellites", "time", "A", "B"}, rows, "Log Rate (Hz) : 10", false));
    ASSERT_EQ(without.Status, TReadStatus::Ok);
    EXPECT_EQ(without.Scan.Header.ExtraCount, 2);
    EXPECT_EQ(without.Run.SampleCount, 3);
    EXPECT_EQ(without.BadLines, 0);
    const TReadResult with = Read(MakeKvo({"satellites", "time", "A", "B"}, rows));
    EXPECT_EQ(with.Scan.Header.ExtraCount, 2);
    EXPECT_EQ(with.Run.SampleCount, 3);
    // Without extra channels every column counts either way.
    const TReadResult plain = Read(MakeKvo({"satellites", "time"}, {"9 102030.00", "9 102030.10"},
                                           "Log Rate (Hz) : 10", false));
    EXPECT_EQ(plain.Scan.Header.ColumnCount, 2);
}

// The list's closing line may carry stray blanks (an editor's indent, a tab, a doubled CR);
// it is still the end line, not a channel. A last line with any text in it is a channel.
TEST(KvoReader, HeaderClosingLineWithOnlyBlanksIsNotAChannel)
{
    const struct {
        const char *Closing;
        int Columns;
        int Extras;
        const char *ExtraName;
    } cases[] = {
        {"", 3, 0, nullptr},      {"  ", 3, 0, nullptr},    {"\t", 3, 0, nullptr},
        {" \t\r", 3, 0, nullptr}, {"Brake", 4, 1, "Brake"}, {" Brake ", 4, 1, " Brake "},
    };
    for (const auto &c : cases) {
        const std::string closing = c.Closing;
        SCOPED_TRACE("closing line \"" + closing + '"');
        const std::string extraField = c.Extras ? " 7" : "";
        std::vector<std::string> rows;
        for (const char *time : {"102030.00", "102030.10", "102030.20"})
            rows.push_back(std::string("9 ") + time + " 50.5" + extraField);
        const TReadResult r = Read(MakeKvo({"satellites", "time", "velocity kmh", closing}, rows,
                                           "Log Rate (Hz) : 10", false));
        EXPECT_EQ(r.Status, TReadStatus::Ok);
        if (r.Status != TReadStatus::Ok)
            continue;
        EXPECT_EQ(r.Scan.Header.ColumnCount, c.Columns);
        EXPECT_EQ(r.Scan.Header.ExtraCount, c.Extras);
        EXPECT_EQ(r.Run.SampleCount, 3);
        EXPECT_EQ(r.BadLines, 0);
        EXPECT_NEAR(r.Run.Get(ChSpeed, 2), 50.5, 1e-9);
        if (c.ExtraName) {
            EXPECT_EQ(r.Scan.Header.ExtraNames[1], QString::fromLatin1(c.ExtraName));
            EXPECT_FLOAT_EQ(r.Run.Extra[1][2], 7.0f);
        }
    }
}

TEST(KvoReader, CommentKeys)
{
    const std::string comments = "Log Rate (Hz) : 12,5\r\n"
                                 "Firmware Revision : 42\r\n"
                                 "Unit: DXII SL logger\r\n"
                                 "GPS : S\r\n"
                                 "GPS Firmware : 3.01\r\n"
                                 "Track Offset (feet):10;20";
    const std::vector<std::string> rows = {"1", "2"};
    const TReadResult main = Read(MakeKvo({"velocity kmh"}, rows, comments));
    EXPECT_DOUBLE_EQ(main.LogRate, 12.5);
    EXPECT_EQ(main.Scan.Logger.FirmwareRevision.value_or(-1), 42);
    EXPECT_EQ(main.Scan.Logger.UnitType.value_or(0), 41);
    EXPECT_EQ(main.Scan.Logger.GPSEngine.value_or(0), 5); // "s" with unit type 41
    // "s" names the engine by the unit type known before the file, when the file names none.
    const struct {
        int UnitType;
        int Engine;
    } sEngines[] = {{39, 4}, {50, 4}, {41, 5}, {58, 5}, {48, 6}, {62, 6}, {2, 2}, {37, 2}};
    for (const auto &c : sEngines) {
        TReadSettings known;
        known.Slot = 1;
        known.DistanceUnitName = QStringLiteral("metres");
        known.UnitType = c.UnitType;
        const TReadResult r = ReadLoggedData(
            MakeKvo({"velocity kmh"}, rows, "Log Rate (Hz) : 10\r\nGPS : S"), known, {});
        EXPECT_EQ(r.Scan.Logger.GPSEngine.value_or(-1), c.Engine) << "unit type " << c.UnitType;
    }
    // A PC log names its logger before the "GPS : S-" line: the engine that line gives must be
    // the one the logger's own line gave, or every trigger distance moves by the difference of
    // their timing constants.
    const struct {
        const char *LoggerLine;
        int UnitType;
        int Engine;
    } named[] = {{"DXII SX V04.10", 39, 4},
                 {"DXII SX-10 V01.02", 48, 6},
                 {"DAxoII DXII SX-5 V01.00", 62, 6},
                 {"DXII SL V02.00", 41, 5}};
    for (const auto &c : named) {
        const TReadResult r = Read(MakeKvo({"velocity kmh"}, rows,
                                           std::string("Log Rate (Hz) : 10\r\n") + c.LoggerLine +
                                               "\r\nFirmware Revision : 040\r\nGPS : S-SX20"));
        EXPECT_EQ(r.Scan.Logger.UnitType.value_or(0), c.UnitType) << c.LoggerLine;
        EXPECT_EQ(r.Scan.Logger.GPSEngine.value_or(-1), c.Engine) << c.LoggerLine;
    }
    EXPECT_EQ(main.Scan.Logger.GPSFirmware.value_or(QString()), QStringLiteral("3.01"));
    EXPECT_FALSE(main.Scan.TrackOffsetX.has_value()); // main run: offsets are not read

    TReadSettings settings;
    settings.Slot = 2;
    settings.DistanceUnitName = QStringLiteral("metres");
    const TReadResult compare =
        ReadLoggedData(MakeKvo({"velocity kmh"}, rows, comments), settings, {});
    EXPECT_NEAR(compare.Scan.TrackOffsetX.value_or(0), 3.048, 1e-12);
    EXPECT_NEAR(compare.Scan.TrackOffsetY.value_or(0), 6.096, 1e-12);
    EXPECT_FALSE(compare.Scan.Logger.UnitType.has_value()); // compare runs leave the logger alone

    const TReadResult firmware =
        Read(MakeKvo({"velocity kmh"}, rows, "GPS Firmware : 3.01 build 7"));
    EXPECT_EQ(firmware.Scan.Logger.GPSFirmware.value_or(QString()), QStringLiteral("3.01"));
}

// The offsets of a compare run read from its comment line, in the interface language and
// distance unit given, as the loader sets them.
std::pair<double, double> ReadTrackOffsets(const QString &commentLine, int language, int unit)
{
    TReadSettings settings;
    settings.Slot = 2;
    settings.DistanceUnitName = DistanceUnitText(unit, language);
    settings.Derived.Units.DistanceUnit = unit;
    const QByteArray line = ToWin1252(commentLine);
    const TReadResult r = ReadLoggedData(
        MakeKvo({"velocity kmh"}, {"1", "2"}, "Log Rate (Hz) : 10\r\n" + line.toStdString()),
        settings, {});
    return {r.Scan.TrackOffsetX.value_or(NAN), r.Scan.TrackOffsetY.value_or(NAN)};
}

// A run saved under one interface language must keep its offsets when it is loaded under
// another: "mètres" is the same unit as "metres", and only metres against feet converts.
TEST(TrackOffsetComment, UnitNamesOfEveryLanguageConvertOnlyBetweenUnits)
{
    for (int fileLanguage = 0; fileLanguage < 4; ++fileLanguage) {
        for (int fileUnit : {DistanceMetres, DistanceFeet}) {
            // The line exactly as a save in that language writes it.
            const QString line =
                PrepareSaveComments({}, QString(), DistanceUnitText(fileUnit, fileLanguage), 12.5,
                                    -4.0, '.')
                    .constLast();
            for (int language = 0; language < 4; ++language) {
                for (int unit : {DistanceMetres, DistanceFeet}) {
                    const double f = fileUnit == unit       ? 1.0
                                     : unit == DistanceFeet ? 1.0 / 0.3048
                                                            : 0.3048;
                    const auto [x, y] = ReadTrackOffsets(line, language, unit);
                    EXPECT_NEAR(x, 12.5 * f, 1e-9) << line.toStdString() << " read in language "
                                                   << language << ", unit " << unit;
                    EXPECT_NEAR(y, -4.0 * f, 1e-9) << line.toStdString() << " read in language "
                                                   << language << ", unit " << unit;
                }
            }
        }
    }
}

TEST(TrackOffsetComment, UnitNameIsRecognisedInAnyCaseAndAnOtherNameConvertsAsBefore)
{
    const struct {
        const char *Line; // UTF-8; written to the file in the writer's code page
        int Language;
        int Unit;
        double Factor;
    } cases[] = {
        {"Track Offset (METRES):10;20", 0, DistanceMetres, 1.0},
        {"Track Offset (M\xC3\x88TRES):10;20", 2, DistanceMetres, 1.0},
        {"Track Offset (Pieds):10;20", 3, DistanceFeet, 1.0},
        {"Track Offset (FEET):10;20", 1, DistanceMetres, 0.3048},
        // A name of neither unit converts whenever it is not the chosen unit's own name.
        {"Track Offset (yards):10;20", 0, DistanceMetres, 0.3048},
        {"Track Offset (yards):10;20", 0, DistanceFeet, 1.0 / 0.3048},
        {"Track Offset ():10;20", 7, DistanceMetres, 1.0}, // unknown language: empty name
    };
    for (const auto &c : cases) {
        const auto [x, y] = ReadTrackOffsets(QString::fromUtf8(c.Line), c.Language, c.Unit);
        EXPECT_NEAR(x, 10.0 * c.Factor, 1e-9) << c.Line;
        EXPECT_NEAR(y, 20.0 * c.Factor, 1e-9) << c.Line;
    }
}

TEST(KvoReader, EmptyCommentsGetTheFourDefaultLines)
{
    const TReadResult r = Read(MakeKvo({"velocity kmh"}, {"1", "2"}, "", true), TFileKind::Kvo,
                               ReaderAskingRate([] { return 25.0; }));
    ASSERT_EQ(r.Comments.size(), 4);
    EXPECT_EQ(r.Comments[0], QStringLiteral("Log Rate (Hz) : 25"));
    EXPECT_EQ(r.Comments[1], QStringLiteral("Software Version : 1.0"));
    EXPECT_EQ(r.Comments[2], QStringLiteral("UnitType: DAXO Mini / Tarvik"));
    EXPECT_EQ(r.Comments[3], QStringLiteral("Track Offset (metres):0.00;0.00"));

    // A file without a time column takes its rate from that line alone, so a fractional rate
    // must survive it: a saved run would reload at 12 Hz, 4 % off in every time and distance.
    const TReadResult fractional = Read(MakeKvo({"velocity kmh"}, {"1", "2"}, "", true),
                                        TFileKind::Kvo, ReaderAskingRate([] { return 12.5; }));
    ASSERT_EQ(fractional.Comments.size(), 4);
    EXPECT_EQ(fractional.Comments[0], QStringLiteral("Log Rate (Hz) : 12.5"));
    int asked = 0;
    const TReadResult again =
        Read(MakeKvo({"velocity kmh"}, {"1", "2"},
                     fractional.Comments.join(QStringLiteral("\r\n")).toStdString()),
             TFileKind::Kvo, ReaderAskingRate([&] {
                 ++asked;
                 return 1.0;
             }));
    EXPECT_EQ(asked, 0);
    EXPECT_DOUBLE_EQ(again.LogRate, 12.5);
}

TEST(KvoReader, LogRateDetection)
{
    auto lines = [](std::vector<double> steps, int count) {
        std::vector<std::string> rows;
        double t = 102000.0;
        for (int i = 0; i < count; ++i) {
            rows.push_back("9 " + std::to_string(t));
            t += steps[static_cast<size_t>(i) % steps.size()];
        }
        return rows;
    };
    auto detect = [](const std::string &file) {
        TSectionScan scan = ScanSections(file, {});
        char sep = '.';
        return DetectLogRate(file, scan.DataOffset, scan.Header.Map, sep);
    };
    // 0.05 s throughout: reached with the 22nd valid line, not before (the last line never counts).
    EXPECT_DOUBLE_EQ(detect(MakeKvo({"satellites", "time"}, lines({0.05}, 23))), 20.0);
    EXPECT_DOUBLE_EQ(detect(MakeKvo({"satellites", "time"}, lines({0.05}, 22))), 0.0);
    // Alternating steps never settle.
    EXPECT_DOUBLE_EQ(detect(MakeKvo({"satellites", "time"}, lines({0.05, 0.1}, 60))), 0.0);
    // Lines with time 0 (no fix yet) are passed over, not taken as a step from 0.
    std::vector<std::string> noFix(5, "9 0.00");
    for (const std::string &row : lines({0.05}, 23))
        noFix.push_back(row);
    EXPECT_DOUBLE_EQ(detect(MakeKvo({"satellites", "time"}, noFix)), 20.0);
    // Steps that never settle leave the rate the comments state.
    EXPECT_DOUBLE_EQ(Read(MakeKvo({"satellites", "time"}, lines({0.05, 0.1}, 30))).LogRate, 10.0);
    // Lines with fewer than four satellites do not count.
    std::vector<std::string> few = lines({0.1}, 40);
    for (auto &row : few)
        row[0] = '3';
    EXPECT_DOUBLE_EQ(detect(MakeKvo({"satellites", "time"}, few)), 0.0);
    // A file without a stated or detectable rate asks; 0 abandons.
    int asked = 0;
    const TReadResult abandoned =
        Read(MakeKvo({"satellites", "time"}, lines({0.05, 0.1}, 30), "no rate"), TFileKind::Kvo,
             ReaderAskingRate([&] {
                 ++asked;
                 return 0.0;
             }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(abandoned.Status, TReadStatus::Abandoned);
    // A time that reads in neither separator says nothing about the file's separator: a
    // short file whose last examined time is junk still reads its numbers.
    std::vector<std::string> junk = lines({0.1}, 8);
    for (auto &row : junk)
        row += " 12.5";
    junk[6] = "9 --.-- 12.5";
    const TReadResult short_ = Read(MakeKvo({"satellites", "time", "velocity kmh"}, junk));
    ASSERT_EQ(short_.Status, TReadStatus::Ok);
    EXPECT_EQ(short_.DecimalSeparator, '.');
    ASSERT_EQ(short_.Run.SampleCount, 7) << "the junk line alone is left out";
    EXPECT_DOUBLE_EQ(short_.Run.Get(ChSpeed, 0), 12.5);
    EXPECT_DOUBLE_EQ(short_.Run.Get(ChSpeed, 6), 12.5);
}

TEST(KvoReader, InvalidFilesAreRefused)
{
    struct {
        const char *Name;
        std::string Bytes;
        TReadStatus Status;
    } const cases[] = {
        {"empty", "", TReadStatus::InvalidFile},
        {"garbage", std::string("\x01\x02\xff garbage [ ]\n\n\n", 19), TReadStatus::InvalidFile},
        {"no header", "[comments]\r\nx\r\n[data]\r\n1\r\n2\r\n", TReadStatus::InvalidFile},
        {"data last line", "[header]\r\ntime\r\n\r\n[data]\r\n", TReadStatus::InvalidFile},
        {"one data line", "[header]\r\ntime\r\n\r\n[data]\r\n1\r\n", TReadStatus::InvalidFile},
        {"truncated", MakeKvo({"satellites", "time"}, {}).substr(0, 30), TReadStatus::InvalidFile},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Read(c.Bytes).Status, c.Status) << c.Name;
}

TEST(KvoReader, SpeedChecksAndHeadingWrap)
{
    // 10 -> 60 km/h keeps the previous acceleration; 2000 km/h is replaced by the previous speed.
    const TReadResult r = Read(
        MakeKvo({"velocity kmh", "heading"}, {"10 359", "11 1", "61 3", "2000 5", "62 7", "63 9"}));
    const TRunData &run = r.Run;
    EXPECT_NEAR(run.Get(ChLongAcc, 2), run.Get(ChLongAcc, 1), 1e-12);
    EXPECT_DOUBLE_EQ(run.Get(ChSpeed, 3), 61.0);
    // 359 -> 1 is a step of +2 degrees: lateral g = -(speed m/s)(2 deg / 0.1 s in rad)/g.
    const double expected = -(11.0 / 3.6) * (2.0 / 0.1 * M_PI / 180.0) / 9.8065;
    EXPECT_NEAR(run.Get(ChLatAcc, 1), expected, 1e-9);
    // The measured heading of the first sample stays as read after the radius pass.
    EXPECT_DOUBLE_EQ(run.Get(ChHeading, 0), 359.0);
    EXPECT_DOUBLE_EQ(run.Get(ChAbsoluteHeading, 1), 2.0);

    // Beyond 30 g is a glitch whichever way it points: a dropout to 0 km/h at speed (its fall,
    // then the rise after it that reuses the fall) and a 90 degree heading jump to either side.
    // Real braking and cornering, which are negative too, are kept. 10 Hz throughout.
    const double brakeKmhPerSample = 1.2 * 9.8065 * 3.6 * 0.1;
    const auto braking = [&](int sample) {
        return std::to_string(100.0 - sample * brakeKmhPerSample);
    };
    const struct {
        const char *What;
        std::vector<std::string> Names, Lines;
        int Channel;
        std::vector<size_t> Samples;
        double Expected;
    } cases[] = {
        {"dropout at 150 km/h",
         {"velocity kmh"},
         {"150", "150", "150", "0", "150", "150"},
         ChLongAcc,
         {3, 4},
         0.0},
        {"heading jumps +90",
         {"velocity kmh", "heading"},
         {"100 10", "100 10", "100 10", "100 100", "100 100"},
         ChLatAcc,
         {3},
         0.0},
        {"heading jumps -90",
         {"velocity kmh", "heading"},
         {"100 100", "100 100", "100 100", "100 10", "100 10"},
         ChLatAcc,
         {3},
         0.0},
        {"braking at 1.2 g",
         {"velocity kmh"},
         {braking(0), braking(1), braking(2), braking(3)},
         ChLongAcc,
         {0, 1, 2, 3},
         -1.2},
        {"turning 20 degrees a second at 100 km/h",
         {"velocity kmh", "heading"},
         {"100 10", "100 12", "100 14", "100 16"},
         ChLatAcc,
         {1, 2, 3},
         -(100.0 / 3.6) * (20.0 * M_PI / 180.0) / 9.8065},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const TReadResult loaded = Read(MakeKvo(c.Names, c.Lines));
        for (size_t i : c.Samples)
            EXPECT_NEAR(loaded.Run.Get(c.Channel, i), c.Expected, 1e-5) << "sample " << i;
    }
}

TEST(KvoReader, CentreLineDeviationColumnIsReadWhenPresent)
{
    const TReadResult withColumn =
        Read(MakeKvo({"velocity kmh", "heading", "height", "centre line deviation"},
                     {"50 0 1 1.5", "50 0 1 2.5", "50 0 1 3.5"}));
    EXPECT_DOUBLE_EQ(withColumn.Run.Get(ChCentreLineDeviation, 1), 2.5);
    const TReadResult computed =
        Read(MakeKvo({"velocity kmh", "heading"}, {"36 90", "36 90", "36 90"}));
    // Heading 90 against reference 0: sin(-90) * 10 m/s * 0.1 s per sample.
    EXPECT_NEAR(computed.Run.Get(ChCentreLineDeviation, 2), -2.0, 1e-9);
}

// The two columns hold the distance unit the run was saved in, which its track-offset line
// names; a file naming none is read as it stands.
TEST(KvoReader, RadiusAndDeviationColumnsAreReadInTheUnitTheFileNames)
{
    const struct {
        const char *Comment;
        int Slot, Unit;
        double Factor;
    } cases[] = {
        {"Log Rate (Hz) : 10", 1, DistanceMetres, 1.0},
        {"Log Rate (Hz) : 10", 1, DistanceFeet, 1.0},
        {"Track Offset (metres):0.00;0.00", 1, DistanceMetres, 1.0},
        {"Track Offset (feet):0.00;0.00", 1, DistanceFeet, 1.0},
        {"Track Offset (feet):0.00;0.00", 1, DistanceMetres, 0.3048},
        {"Track Offset (pieds):1,50;2,00", 3, DistanceMetres, 0.3048},
        {"Track Offset (metres):0.00;0.00", 0, DistanceFeet, 1.0 / 0.3048},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Comment << " slot " << c.Slot << " unit " << c.Unit);
        TReadSettings settings;
        settings.Slot = c.Slot;
        settings.Derived.Units.DistanceUnit = c.Unit;
        settings.DistanceUnitName = DistanceUnitText(c.Unit, 0);
        const std::string file =
            MakeKvo({"velocity kmh", "heading", "radius of turn", "centre line deviation"},
                    {"50 10 +1.20000E+02 -2.50000E+00", "50 12 +1.30000E+02 -3.00000E+00",
                     "50 14 +1.40000E+02 -3.50000E+00"},
                    std::string("Log Rate (Hz) : 10\r\n") + c.Comment);
        const TReadResult r = ReadLoggedData(file, settings, {});
        ASSERT_EQ(r.Status, TReadStatus::Ok);
        EXPECT_NEAR(r.Run.Get(ChRadiusOfTurn, 1), 130.0 * c.Factor, 1e-9);
        EXPECT_NEAR(r.Run.Get(ChCentreLineDeviation, 2), -3.5 * c.Factor, 1e-9);
    }
}

TEST(KvoReader, RadiusOfTurnIsCappedOnStraightRunsWithSatellites)
{
    // Only a file with a satellites column caps the radius of a straight run.
    const struct {
        std::vector<std::string> Names;
        std::vector<std::string> Lines;
        bool Capped;
    } cases[] = {
        {{"satellites", "velocity kmh", "heading"},
         {"9 50 10", "9 50 10", "9 50 10", "9 50 10"},
         true},
        {{"velocity kmh", "heading"}, {"50 10", "50 10", "50 10", "50 10"}, false},
    };
    for (const auto &c : cases) {
        const TReadResult r = Read(MakeKvo(c.Names, c.Lines));
        if (c.Capped)
            EXPECT_DOUBLE_EQ(r.Run.Get(ChRadiusOfTurn, 2), 1000.0);
        else
            EXPECT_GT(r.Run.Get(ChRadiusOfTurn, 2), 1e8); // 50 km/h at 1e-7 degrees a second
    }
}

TEST(KvoReader, DriftLoggerRecordsDecode)
{
    const TReadResult r = Read(ReadData("drift.tkn"), TFileKind::Tkn);
    ASSERT_EQ(r.Status, TReadStatus::Ok);
    const TRunData &run = r.Run;
    EXPECT_DOUBLE_EQ(run.Get(ChTime, 0), 102030.0);
    EXPECT_NEAR(run.Get(ChLatitude, 1), 3000.12355, 1e-9);
    EXPECT_NEAR(run.Get(ChLongitude, 0), 60.54321, 1e-9); // stored east-positive
    EXPECT_DOUBLE_EQ(run.Get(ChSpeed, 0), 50.0);
    EXPECT_DOUBLE_EQ(run.Get(ChHeight, 0), -1.5);
    EXPECT_FLOAT_EQ(run.F[ChYawRate][0], -1.5f);
    EXPECT_DOUBLE_EQ(run.Get(ChSlipAngle, 0), 2.5);
    EXPECT_FLOAT_EQ(run.Extra[1][2], 22.5f);
    EXPECT_EQ(r.Scan.Header.ExtraNames[1], QStringLiteral("Temp"));
    EXPECT_EQ(r.Comments.value(0), QStringLiteral("Drift logger test run"));
    EXPECT_EQ(r.Scan.Logger.LoggerFamily.value_or(0), 10);
}

TEST(KvoReader, RejectedLineIsNotThePreviousSpeed)
{
    // The slow line is rejected (its heading does not convert), so the gap after it is judged
    // against the last good, moving sample: a time error entry, not a run break.
    const TReadResult r = Read(MakeKvo(
        {"time", "velocity kmh", "heading"},
        {"102030.00 50 1", "102030.10 50 1", "102030.20 1 x", "102031.30 50 1", "102031.40 50 1"}));
    EXPECT_EQ(r.BadLines, 1);
    EXPECT_EQ(r.RunBreaks, 0);
    EXPECT_EQ(r.ErrorList().value(1), QStringLiteral("Sample Rate  - Time = 102031.30"));
}

TEST(KvoReader, DistanceInMetresFromMilesPerHour)
{
    TReadSettings settings;
    settings.Derived.Units.SpeedUnit = 0; // mph chosen, metres for distance
    const TReadResult r =
        ReadLoggedData(MakeKvo({"velocity mph"}, {"10", "10", "10"}), settings, {});
    // 10 mph is 14.6667 ft/s; 0.1 s per sample; stored as metres.
    EXPECT_NEAR(r.Run.Get(ChDistance, 2), 2 * 10 * 1.466666667 * 0.1 * 0.3048, 1e-9);
    EXPECT_DOUBLE_EQ(r.Run.Get(ChSpeed, 0), 10.0);
}

TEST(KvoReader, ChannelUnitsWithAnEmptyFirstLine)
{
    std::string file = MakeKvo({"velocity kmh", "A", "B"}, {"1 2 3", "1 2 3"});
    file.insert(file.find("[comments]"), "[channel units]\r\n\r\nbar\r\n\r\n");
    const TReadResult r = Read(file);
    EXPECT_EQ(r.Scan.Header.ExtraUnits[1], QString());
    EXPECT_EQ(r.Scan.Header.ExtraUnits[2], QStringLiteral("bar"));
}

TEST(KvoReader, LineWithoutSatellitesIsADropoutEvenWhenRejected)
{
    // Satellites are judged before the rest of the line: a line with no satellites counts a
    // dropout, and then a bad line when its time is 0 or another field does not convert.
    const TReadResult r = Read(MakeKvo({"satellites", "time", "velocity kmh"},
                                       {"009 102030.00 50", "000 000000.00 0", "000 102030.20 5x",
                                        "009 102030.30 50", "009 102030.40 50"}));
    EXPECT_EQ(r.Run.SampleCount, 3);
    EXPECT_EQ(r.Dropouts, 2);
    EXPECT_EQ(r.BadLines, 2);
    const QStringList expected = {
        QStringLiteral("Sats dropout - Last good time = 102030.00"),
        QStringLiteral("Error Unreliable Data  - Last good time = 102030.00"),
        QStringLiteral("Sats dropout - Last good time = 102030.00"),
        QStringLiteral("Error Unreliable Data  - Last good time = 102030.00"),
        QStringLiteral("Sample Rate  - Time = 102030.30"),
    };
    EXPECT_EQ(r.ErrorList(), expected);
}

TEST(KvoReader, CancelDuringTheDerivedChannelStepsAbandonsTheLoad)
{
    // Clicks Cancel while the pass of that caption reports its progress.
    class TCancelDuring : public TProgress
    {
    public:
        explicit TCancelDuring(QString pass) : Pass(std::move(pass)) {}

    protected:
        void DoBegin(QStringView label, qint64) override { Current = label.toString(); }
        void DoStep(qint64, QStringView) override
        {
            if (Current == Pass)
                Cancel();
        }

    private:
        QString Pass, Current;
    };
    // Speed, heading and vertical velocity: centre line, radius of turn and relative height.
    std::vector<std::string> rows;
    for (int i = 0; i < 2000; ++i)
        rows.push_back("50 " + std::to_string(i % 360) + " 0.36");
    const std::string bytes = MakeKvo({"velocity kmh", "heading", "vertical velocity kmh"}, rows);
    rows.clear();
    for (int i = 0; i < 2000; ++i)
        rows.push_back("50 " + std::to_string(i * 7 % 360) + " 0.36");
    const std::string turning = MakeKvo({"velocity kmh", "heading", "vertical velocity kmh"}, rows);
    TReadSettings settings;
    settings.Kind = TFileKind::Kvo;
    settings.Slot = 1;
    settings.Derived.TurnRadiusSmoothBy = 3;
    settings.Derived.MaxTurnRadius = 1e9;

    for (const char *pass : {"Calculating Centre Line Deviation", "Calculating Radius of Turn",
                             "no pass: never cancelled"}) {
        SCOPED_TRACE(pass);
        const bool clicked = QLatin1String(pass).startsWith(QLatin1String("Calculating"));
        TCancelDuring progress{QString::fromLatin1(pass)};
        TReadCallbacks callbacks;
        callbacks.Progress = &progress;
        const TReadResult fresh = ReadLoggedData(bytes, settings, callbacks);
        EXPECT_EQ(fresh.Status, clicked ? TReadStatus::Cancelled : TReadStatus::Ok);

        // An append that is cancelled hands the run back as it was: the passes smooth across
        // the join, so a file that turns faster must not reach the run's last values.
        TRunData existing = ReadLoggedData(bytes, settings, {}).Run;
        ASSERT_EQ(existing.SampleCount, 2000);
        const TRunData before = existing;
        const TReadResult appended = ReadLoggedData(turning, settings, callbacks, &existing);
        EXPECT_EQ(appended.Status, clicked ? TReadStatus::Cancelled : TReadStatus::Ok);
        if (clicked) {
            EXPECT_EQ(existing.SampleCount, 2000);
            for (int id : {ChAbsoluteHeading, ChRadiusOfTurn, ChCentreLineDeviation,
                           ChRelativeHeight, ChDistance, ChLongAcc, ChLatAcc}) {
                size_t changed = 0, firstChanged = 0;
                for (size_t i = 0; i < 2000; ++i) {
                    if (existing.Get(id, i) != before.Get(id, i) && changed++ == 0)
                        firstChanged = i;
                }
                EXPECT_EQ(changed, 0u) << "channel " << id << ", first at " << firstChanged;
            }
        }
    }
}

TEST(KvoReader, FailedAppendGivesTheRunBackAsItWas)
{
    // Cancels or runs out of memory at one point of the load.
    enum class TStop { CancelAtLoading, ThrowWhileReading, ThrowInAPass };
    class TStopping : public TProgress
    {
    public:
        explicit TStopping(TStop stop) : Stop(stop) {}

    protected:
        void DoBegin(QStringView label, qint64) override
        {
            Loading = label == QLatin1String("Loading");
            if (Stop == TStop::CancelAtLoading && Loading)
                Cancel();
            if (Stop == TStop::ThrowInAPass && label.startsWith(QLatin1String("Calculating")))
                throw std::bad_alloc();
        }
        void DoStep(qint64, QStringView) override
        {
            if (Stop == TStop::ThrowWhileReading && Loading)
                throw std::bad_alloc();
        }

    private:
        TStop Stop;
        bool Loading = false;
    };
    // Every array of the run, by kind and id, with its size and how many values differ.
    const auto differences = [](const TRunData &a, const TRunData &b) {
        std::vector<std::string> out;
        const auto compare = [&out](const char *kind, const auto &x, const auto &y) {
            for (size_t k = 0; k < x.size(); ++k) {
                size_t differ = 0;
                for (size_t i = 0; i < std::min(x[k].size(), y[k].size()); ++i)
                    differ += x[k][i] != y[k][i];
                if (x[k].size() != y[k].size() || differ > 0)
                    out.push_back(std::string(kind) + "[" + std::to_string(k) + "] size " +
                                  std::to_string(x[k].size()) + " -> " +
                                  std::to_string(y[k].size()) + ", " + std::to_string(differ) +
                                  " values differ");
            }
        };
        compare("D", a.D, b.D);
        compare("F", a.F, b.F);
        compare("B", a.B, b.B);
        compare("Extra", a.Extra, b.Extra);
        if (a.SampleCount != b.SampleCount)
            out.push_back("sample count " + std::to_string(a.SampleCount) + " -> " +
                          std::to_string(b.SampleCount));
        return out;
    };

    // The run has speed and one extra channel; the appended file brings a channel it lacks.
    struct TAdded {
        const char *Column;
        const char *Value;
        bool Pass; // a whole-run pass works on it
    };
    const TAdded added[] = {
        {"heading", "123.4", true},
        {"height", "12.5", false},
        {"vertical velocity kmh", "0.36", true},
        {"brake bar", "7.5", false},
    };
    struct TExit {
        const char *Name;
        TStop Stop;
        int Lines;
    };
    const TExit exits[] = {
        {"cancelled while the lines are read", TStop::CancelAtLoading, 1100},
        {"cancelled after the lines are read", TStop::CancelAtLoading, 30},
        {"out of memory while the lines are read", TStop::ThrowWhileReading, 1100},
        {"out of memory in a pass", TStop::ThrowInAPass, 30},
    };
    TReadSettings settings;
    settings.Kind = TFileKind::Kvo;
    std::vector<std::string> rows;
    for (int i = 0; i < 30; ++i)
        rows.push_back(std::to_string(40 + i) + " 80.25");
    const TReadResult loaded =
        ReadLoggedData(MakeKvo({"velocity kmh", "oil temp"}, rows), settings, {});
    ASSERT_EQ(loaded.Status, TReadStatus::Ok);
    settings.AppendExtras = loaded.Extras;
    for (const TAdded &a : added) {
        for (const TExit &exit : exits) {
            if (exit.Stop == TStop::ThrowInAPass && !a.Pass)
                continue;
            SCOPED_TRACE(std::string(a.Column) + ", " + exit.Name);
            rows.clear();
            for (int i = 0; i < exit.Lines; ++i)
                rows.push_back("60 81.5 " + std::string(a.Value));
            const std::string file = MakeKvo({"velocity kmh", "oil temp", a.Column}, rows);
            TRunData run = loaded.Run;
            TStopping stopping(exit.Stop);
            TReadCallbacks callbacks;
            callbacks.Progress = &stopping;
            if (exit.Stop == TStop::CancelAtLoading)
                EXPECT_EQ(ReadLoggedData(file, settings, callbacks, &run).Status,
                          TReadStatus::Cancelled);
            else
                EXPECT_THROW(ReadLoggedData(file, settings, callbacks, &run), std::bad_alloc);
            EXPECT_EQ(differences(loaded.Run, run), std::vector<std::string>{});
        }
    }
}

TEST(KvoReader, AppendedFileOfAnotherRateUsesItsOwnPeriod)
{
    // A 20 Hz run, then a 10 Hz file that carries on in time, speeding up and turning: once
    // the rate question is answered, its samples must get the values the file gets alone.
    auto lines = [](int count, double start, double step, double kmh, double dKmh, int dHeading) {
        std::vector<std::string> rows;
        for (int i = 0; i < count; ++i) {
            char line[80];
            std::snprintf(line, sizeof line, "9 %.2f %.2f %d", start + i * step, kmh + i * dKmh,
                          i * dHeading % 360);
            rows.push_back(line);
        }
        return rows;
    };
    const std::vector<std::string> header = {"satellites", "time", "velocity kmh", "heading"};
    const std::string run20 =
        MakeKvo(header, lines(40, 100000.00, 0.05, 36.0, 0.0, 0), "Log Rate (Hz) : 20");
    const std::string file10 = MakeKvo(header, lines(40, 100002.05, 0.10, 36.0, 0.36, 2));
    TReadResult alone = Read(file10);
    ASSERT_EQ(alone.Status, TReadStatus::Ok);
    ASSERT_EQ(alone.LogRate, 10.0);

    TReadResult first = Read(run20);
    ASSERT_EQ(first.LogRate, 20.0);
    TRunData run = std::move(first.Run);
    TReadCallbacks callbacks;
    int asked = 0;
    callbacks.ConfirmAppendRate = [&](double, double) {
        ++asked;
        return true;
    };
    TReadSettings settings;
    settings.Slot = 1;
    const TReadResult r = ReadLoggedData(file10, settings, callbacks, &run);
    ASSERT_EQ(r.Status, TReadStatus::Ok);
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(r.Run.SampleCount, 80);
    EXPECT_EQ(r.Run.LogRate, 20.0); // the run keeps the rate it was recorded at
    EXPECT_EQ(r.TimeErrors, 0);
    EXPECT_TRUE(r.ErrorList().isEmpty()) << r.ErrorList().value(0).toStdString();
    // From the third appended sample on, nothing of the join is left in the values.
    for (size_t k = 2; k < 40; ++k) {
        SCOPED_TRACE(k);
        const size_t i = 40 + k;
        for (int id : {ChLongAccFromSpeed, ChLongAcc, ChLatAcc})
            EXPECT_NEAR(r.Run.Get(id, i), alone.Run.Get(id, k), 1e-6) << "channel " << id;
        EXPECT_NEAR(r.Run.Get(ChDistance, i) - r.Run.Get(ChDistance, 41),
                    alone.Run.Get(ChDistance, k) - alone.Run.Get(ChDistance, 1), 1e-9);
        EXPECT_NEAR(r.Run.Get(ChRunTime, i) - r.Run.Get(ChRunTime, 41),
                    alone.Run.Get(ChRunTime, k) - alone.Run.Get(ChRunTime, 1), 1e-9);
    }
    EXPECT_NEAR(r.Run.Get(ChRunTime, 40) - r.Run.Get(ChRunTime, 39), 0.1, 1e-9);
}

TEST(DerivedChannels, PassesReportEvery512SamplesOrEveryTwoHundredthOfTheRun)
{
    // Records the positions each pass reports, by caption.
    class TRecording : public TProgress
    {
    public:
        std::vector<std::pair<QString, std::vector<qint64>>> Passes;

    protected:
        void DoBegin(QStringView label, qint64) override
        {
            Passes.push_back({label.toString(), {}});
        }
        void DoStep(qint64 position, QStringView detail) override
        {
            Passes.back().second.push_back(position);
            LastDetail = detail.toString();
        }

    public:
        QString LastDetail;
    };
    for (const size_t count : {size_t{1000}, size_t{200000}}) {
        TRunData run;
        run.SampleCount = static_cast<int>(count);
        run.LogRate = 10.0;
        for (int id : {ChHeading, ChSpeed, ChAbsoluteHeading, ChRadiusOfTurn})
            run.Resize(id, count + 5);
        TPassSelection passes;
        passes.RadiusOfTurn = true;
        TRecording progress;
        TPassProgress captions;
        captions.Progress = &progress;
        RunWholeRunPasses(run, count, passes, {}, captions);
        ASSERT_EQ(progress.Passes.size(), 1u);
        EXPECT_EQ(progress.Passes[0].first, QStringLiteral("Calculating Radius of Turn"));
        const qint64 every = count == 1000 ? 512 : 1000;
        std::vector<qint64> expected;
        for (int pass = 0; pass < 2; ++pass) // accumulation, then radius; both from sample 1
            for (qint64 i = every; i < static_cast<qint64>(count); i += every)
                expected.push_back(i);
        EXPECT_EQ(progress.Passes[0].second, expected) << count;
        EXPECT_EQ(progress.LastDetail,
                  QStringLiteral("Lines Loaded : %1 / %2").arg(expected.back()).arg(count));
    }
}

// A run made without a load (the logger's RAM) comes to the derived channels still carrying
// the rate of the run the slot held before, or none: its whole-run channels must be those a
// load of the same samples gives. 20 Hz, 36 km/h on a steady turn of 10 deg/s, climbing 1 m/s.
TEST(DerivedChannels, ARunMadeWithoutALoadIsWorkedOutAtTheRateItIsGiven)
{
    std::vector<std::string> rows;
    for (int i = 0; i < 100; ++i) {
        char row[64];
        std::snprintf(row, sizeof row, "9 1000%05.2f 36 %.2f 3.6", i * 0.05, i * 0.5);
        rows.push_back(row);
    }
    const TReadResult loaded =
        Read(MakeKvo({"satellites", "time", "velocity kmh", "heading", "vertical velocity kmh"},
                     rows, "Log Rate (Hz) : 20"));
    ASSERT_EQ(loaded.Status, TReadStatus::Ok);
    ASSERT_EQ(loaded.LogRate, 20.0);
    // By hand: 10 m/s turning at 10 deg/s goes round 57.30 m; 1 m/s for 2.5 s climbs 2.5 m.
    EXPECT_NEAR(loaded.Run.Get(ChRadiusOfTurn, 50), 10.0 / (10.0 * M_PI / 180.0), 0.01);
    EXPECT_NEAR(loaded.Run.Get(ChRelativeHeight, 50), 2.5, 1e-3);
    ASSERT_NE(loaded.Run.Get(ChCentreLineDeviation, 50), 0.0);

    const int derived[] = {ChRadiusOfTurn,    ChRelativeHeight, ChCentreLineDeviation,
                           ChAbsoluteHeading, ChDistance,       ChLongAcc,
                           ChLatAcc};
    for (const double carried : {0.0, 10.0, 50.0}) {
        SCOPED_TRACE(carried);
        TRunData run = loaded.Run;
        for (int id : derived) {
            run.Clear(id);
            run.Resize(id, 105);
        }
        run.LogRate = carried;
        DeriveFromSamples(run, 100, 20.0, loaded.Scan.Header.Map, {});
        for (int id : derived)
            for (size_t k : {size_t{10}, size_t{50}, size_t{99}})
                EXPECT_NEAR(run.Get(id, k), loaded.Run.Get(id, k), 1e-9)
                    << "channel " << id << " at " << k;
    }
}

TEST(KvoReader, TimesPastTheLastSampleOfTheDayAreBadLines)
{
    // At 10 Hz a time above 236000 less one period (235999.9) is no time of the day.
    const struct {
        const char *Time;
        bool Bad;
    } cases[] = {{"235959.80", false},
                 {"235999.85", false},
                 {"235999.95", true},
                 {"236000.00", true},
                 {"-0.10", true}};
    for (const auto &c : cases) {
        const std::string line = std::string("9 ") + c.Time + " 50";
        const TReadResult r = Read(MakeKvo({"satellites", "time", "velocity kmh"},
                                           {"9 100000.00 50", line, "9 100000.20 50"}));
        EXPECT_EQ(r.BadLines, c.Bad ? 1 : 0) << c.Time;
    }
}

TEST(KvoReader, RelativeHeightIntegratesVerticalVelocitySmoothedOverNineSamples)
{
    // One sample of 10 m/s climb at 10 Hz: the centred average over nine samples spreads it as
    // 10/9 m/s over samples 6 to 14, and the height integrates that (trapezoids of 0.1 s).
    std::vector<std::string> lines;
    for (int i = 0; i < 21; ++i)
        lines.push_back(i == 10 ? "36" : "0");
    const TReadResult r = Read(MakeKvo({"vertical velocity kmh"}, lines));
    const struct {
        int Index;
        double Metres;
    } expected[] = {{5, 0.0}, {6, 0.1 * 10.0 / 9 / 2}, {7, 0.1 * 10.0 / 9 * 1.5}, {20, 1.0}};
    for (const auto &e : expected)
        EXPECT_NEAR(r.Run.Get(ChRelativeHeight, size_t(e.Index)), e.Metres, 1e-6) << e.Index;
}

// ---- Hostile and damaged files ----

TEST(KvoReader, ArraysTakeOnlyLinesThatCanHoldSamples)
{
    // Memory follows the samples, not the lines: blank and junk lines, however many, neither
    // size the arrays nor keep a warning each.
    const std::vector<std::string> header{"satellites", "time", "velocity kmh", "heading"};
    const std::string good[] = {"009 102030.00 050.000 010.00", "009 102030.10 050.000 010.00",
                                "009 102030.20 050.000 010.00", "009 102030.30 050.000 010.00"};
    struct {
        const char *Name;
        std::string Junk; // repeated after each good line but the last
    } const cases[] = {
        {"blank lines", ""},
        {"lines of one letter", "x"},
        {"long junk lines", std::string(60, 'x')},
    };
    constexpr int Repeats = 20000;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> rows;
        for (const std::string &g : good) {
            rows.push_back(g);
            if (&g != &good[3])
                rows.insert(rows.end(), Repeats, c.Junk);
        }
        const TReadResult r = Read(MakeKvo(header, rows));
        ASSERT_EQ(r.Status, TReadStatus::Ok);
        EXPECT_EQ(r.Run.SampleCount, 4);
        EXPECT_EQ(r.Run.Size(ChSpeed), 9u); // the samples and the 5 spare entries
        EXPECT_EQ(r.Run.Size(ChRunTime), 9u);
        EXPECT_EQ(r.BadLines, 3 * Repeats);
        EXPECT_EQ(r.Warnings.size(), 100u);
        EXPECT_EQ(r.WarningCount, 3 * Repeats);
    }
}

TEST(KvoReader, FileWithoutAnySampleIsNoData)
{
    const std::vector<std::string> header{"satellites", "time"};
    int released = 0;
    TReadCallbacks callbacks;
    callbacks.ReleaseOldRun = [&] { ++released; };
    struct {
        const char *Name;
        std::vector<std::string> Rows;
    } const cases[] = {
        {"blank lines", std::vector<std::string>(5000, "")},
        {"wrong field counts", {"1", "1 2 3", "x"}},
        {"nothing converts", {"a b", "c d", "e f"}},
        {"satellites 99 only", {"099 102030.00", "099 102030.10"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TReadResult r = Read(MakeKvo(header, c.Rows), TFileKind::Kvo, callbacks);
        EXPECT_EQ(r.Status, TReadStatus::NoData);
        EXPECT_FALSE(r.Run.Has(ChTime));
    }
    EXPECT_EQ(released, 0); // the caller's run is never given up for a file without samples

    const TReadResult ok =
        Read(MakeKvo(header, {"009 102030.00", "009 102030.10"}), TFileKind::Kvo, callbacks);
    ASSERT_EQ(ok.Status, TReadStatus::Ok);
    EXPECT_EQ(released, 1);
}

TEST(KvoReader, OnlyTheFirst100ErrorEntriesAreKept)
{
    std::vector<std::string> rows;
    for (int i = 0; i < 250; ++i)
        rows.push_back("1 2 3"); // wrong field count
    rows.push_back("009 102030.00");
    rows.push_back("009 102030.10");
    const TReadResult r = Read(MakeKvo({"satellites", "time"}, rows));
    ASSERT_EQ(r.Status, TReadStatus::Ok);
    EXPECT_EQ(r.BadLines, 250);
    EXPECT_EQ(r.Warnings.size(), 100u);
    EXPECT_EQ(r.WarningCount, 250);
    EXPECT_EQ(r.Warnings[99].Line, r.Warnings[0].Line + 99);
}

TEST(KvoReader, FieldsConvertByTheFileRules)
{
    // Signs, quotes and the separator as the number parser has them, on the line loop's own
    // path: a field that does not convert rejects its line.
    struct {
        const char *Field;
        char Separator;
        bool Loads;
        double Value;
    } const cases[] = {
        {"12.5", '.', true, 12.5},       {"+12.5", '.', true, 12.5}, {"-12.5", '.', true, -12.5},
        {".5", '.', true, 0.5},          {"-.5", '.', true, -0.5},   {"1e2", '.', true, 100.0},
        {"\" 7.25 \"", '.', true, 7.25}, {"12,5", ',', true, 12.5},  {"-0,25", ',', true, -0.25},
        {"+-1", '.', false, 0},          {"inf", '.', false, 0},     {"nan", '.', false, 0},
        {"1.2.3", '.', false, 0},        {"12.5", ',', false, 0},    {"1e999", '.', false, 0},
        {"12x", '.', false, 0},          {"+", '.', false, 0},       {"\"\"", '.', false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Field);
        // No time column: the separator is taken from the first line, so both lines carry it.
        const std::string sep(1, c.Separator);
        const std::string lead = "1" + sep + "0 ";
        const TReadResult r =
            Read(MakeKvo({"long acc calc", "velocity kmh"},
                         {lead + c.Field, lead + c.Field, lead + "2" + sep + "0"}));
        ASSERT_EQ(r.Status, TReadStatus::Ok);
        EXPECT_EQ(r.Run.SampleCount, c.Loads ? 3 : 1);
        if (c.Loads) {
            EXPECT_DOUBLE_EQ(r.Run.Get(ChSpeed, 0), c.Value);
        }
    }
}

// Without a time column the decimal separator is the first character of the first line that
// neither a number nor the gap between fields can hold: every character a gap is made of (a tab
// as well as a blank) is passed over, as the fields are split.
TEST(KvoReader, SeparatorOfAFileWithoutTimeLooksPastEveryGapBetweenFields)
{
    const struct {
        const char *Name;
        const char *Gap;
        char Separator;
    } cases[] = {
        {"blanks", " ", '.'},
        {"tabs", "\t", '.'},
        {"a tab and blanks", "\t  ", '.'},
        {"tabs, decimal commas", "\t", ','},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string gap = c.Gap, sep(1, c.Separator);
        std::vector<std::string> rows;
        for (int i = 0; i < 3; ++i)
            rows.push_back("009" + gap + "10" + std::to_string(i) + sep + "5" + gap + "090" + sep +
                           "25");
        const TReadResult r = Read(MakeKvo({"satellites", "velocity kmh", "heading"}, rows));
        ASSERT_EQ(r.Status, TReadStatus::Ok);
        EXPECT_EQ(r.DecimalSeparator, c.Separator);
        ASSERT_EQ(r.Run.SampleCount, 3);
        EXPECT_EQ(r.BadLines, 0);
        EXPECT_DOUBLE_EQ(r.Run.Get(ChSpeed, 2), 102.5);
        EXPECT_DOUBLE_EQ(r.Run.Get(ChHeading, 2), 90.25);
    }
}

TEST(KvoReader, DriftLoggerFileCutInsideARecordSaysSo)
{
    const std::string whole = ReadData("drift.tkn");
    ASSERT_FALSE(whole.empty());
    const TReadResult full = Read(whole, TFileKind::Tkn);
    ASSERT_EQ(full.Status, TReadStatus::Ok);
    for (const TLoadWarning &w : full.Warnings)
        EXPECT_NE(w.Kind, TWarningKind::Truncated);

    const TReadResult cut = Read(whole.substr(0, whole.size() - 7), TFileKind::Tkn);
    ASSERT_EQ(cut.Status, TReadStatus::Ok);
    EXPECT_EQ(cut.Run.SampleCount, full.Run.SampleCount - 1);
    ASSERT_EQ(cut.Warnings.size(), full.Warnings.size() + 1);
    EXPECT_EQ(cut.Warnings.back().Kind, TWarningKind::Truncated);
    EXPECT_TRUE(cut.Warnings.back().Text.startsWith(QStringLiteral("Error Incomplete Record  - ")))
        << cut.Warnings.back().Text.toStdString();
}

TEST(KvoReader, DriftLoggerHeaderOfManyColumnsIsRefusedQuickly)
{
    // Each header line is a column; more than the format holds is not a drift-logger file,
    // and a header of hundreds of thousands of lines is refused as fast as it is read.
    for (const int extras : {300, 200000}) {
        SCOPED_TRACE(extras);
        std::string header = "[HEADER]\r\nSATS(1)\r\nTIME(4)\r\nLATITUDE(4)\r\nLONGITUDE(4)\r\n"
                             "VELOCITY(4)\r\nHEADING(2)\r\nHEIGHT(4)\r\nYAW(2)\r\nSLIP(2)\r\n";
        for (int i = 0; i < extras; ++i)
            header += "C" + std::to_string(i) + "(2)\r\n";
        header += "CHKSUM(2)\r\n";
        const TReadResult r = Read(header + "\r\n[DATA]\r\n$xx\r\n", TFileKind::Tkn);
        EXPECT_EQ(r.Status, TReadStatus::InvalidFile);
        EXPECT_EQ(r.Scan.Header.ColumnCount, 0);
    }
}

// A file whose end was lost (a crash while logging, a pulled card, a copy cut short) may stop
// inside its last field. The cut number still reads as one ("+8.825" of "+8.82500E+01") and
// was stored as a good sample. Every writer ends its lines, so a last line without its line
// end is refused and reported, whole or not: a whole one cannot be told from a cut one.
// Converted on one thread (a small file) and ahead on others (a large one) alike.
TEST(KvoReader, LastLineWithoutItsLineEndIsRefused)
{
    const std::vector<std::string> header = {"satellites", "time", "velocity kmh", "Oil Temp"};
    const struct {
        const char *What;
        const char *End; // after the last complete line
        bool Kept;       // the last line is a sample
    } cases[] = {
        {"cut inside the last field", "9 %09.2f 50.000 +8.825", false},
        {"whole line without a line end", "9 %09.2f 50.000 +8.82500E+01", false},
        {"whole line with its separator, without a line end", "9 %09.2f 50.000 +8.82500E+01 ",
         false},
        {"line ends with CR LF", "9 %09.2f 50.000 +8.82500E+01\r\n", true},
        {"line ends with CR LF and an empty line", "9 %09.2f 50.000 +8.82500E+01\r\n\r\n", true},
    };
    auto hhmmss = [](size_t i) { // 10 Hz from 10:00:00
        const double t = 36000.0 + static_cast<double>(i) / 10.0;
        const int whole = static_cast<int>(t);
        return whole / 3600 * 10000 + whole / 60 % 60 * 100 + (t - whole / 60 * 60);
    };
    for (const size_t count : {3, 40000}) {
        std::vector<std::string> rows;
        char line[80];
        for (size_t i = 0; i < count; ++i) {
            std::snprintf(line, sizeof line, "9 %09.2f 50.000 +8.72500E+01", hhmmss(i));
            rows.push_back(line);
        }
        const std::string complete = MakeKvo(header, rows);
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << c.What << ", " << count << " lines before");
            std::snprintf(line, sizeof line, c.End, hhmmss(count));
            const std::string text = complete + line;
            ASSERT_EQ(text.size() > (1u << 20), count > 3);
            const TReadResult r = Read(text);
            ASSERT_EQ(r.Status, TReadStatus::Ok);
            ASSERT_EQ(r.Run.SampleCount, static_cast<int>(c.Kept ? count + 1 : count));
            EXPECT_EQ(r.BadLines, c.Kept ? 0 : 1);
            EXPECT_EQ(r.Run.Extra[1][static_cast<size_t>(r.Run.SampleCount - 1)],
                      c.Kept ? 88.25f : 87.25f);
            if (!c.Kept) {
                ASSERT_EQ(r.Warnings.size(), 1u);
                EXPECT_EQ(r.Warnings[0].Kind, TWarningKind::Truncated);
                EXPECT_EQ(r.Warnings[0].Line, static_cast<long long>(r.Scan.DataLineIndex) + 2 +
                                                  static_cast<long long>(count));
            } else {
                EXPECT_TRUE(r.Warnings.empty());
            }
        }
    }
}

TEST(KvoReader, LargeFileLoadsLikeItsLines)
{
    // A file large enough to be converted ahead on a second thread: every line still counts
    // in file order, across the blocks the lines are converted in.
    constexpr int Samples = 30000;
    std::vector<std::string> rows;
    rows.reserve(Samples + Samples / 1000 * 3);
    char line[96];
    for (int i = 0; i < Samples; ++i) {
        const int t = 10 * 3600 * 100 + i; // hundredths of a second since midnight
        std::snprintf(line, sizeof line, "009 %02d%02d%05.2f 3000.%05d -060.54321 050.000 %06.2f",
                      t / 360000, t / 6000 % 60, (t % 6000) / 100.0, i % 100000, (i % 3600) / 10.0);
        rows.push_back(line);
        if (i % 1000 == 999) {
            rows.push_back("");            // wrong field count
            rows.push_back("BUFFER FULL"); // overflow marker
            rows.push_back("009 bad 3000.0 -060.0 050.000 001.00");
        }
    }
    rows.push_back(""); // an empty last line ends the data
    const std::string file =
        MakeKvo({"satellites", "time", "latitude", "longitude", "velocity kmh", "heading"}, rows);
    ASSERT_GT(file.size(), 1u << 20);

    const TReadResult r = Read(file);
    ASSERT_EQ(r.Status, TReadStatus::Ok);
    EXPECT_EQ(r.Run.SampleCount, Samples);
    EXPECT_EQ(r.BadLines, Samples / 1000 * 2);
    EXPECT_EQ(r.BufferOverflows, Samples / 1000);
    EXPECT_EQ(r.TimeErrors, 0);
    EXPECT_EQ(r.WarningCount, Samples / 1000 * 3);
    // The line numbers of the error list follow the file: the first junk line is the one
    // after the 1000th sample.
    const long long firstData = static_cast<long long>(r.Scan.DataLineIndex) + 2;
    ASSERT_EQ(r.Warnings.size(), 90u);
    EXPECT_EQ(r.Warnings[0].Line, firstData + 1000);
    EXPECT_EQ(r.Warnings[89].Line, firstData + 29 * 1003 + 1002);
    for (const int i : {0, 4095, 4096, 8191, 8192, Samples - 1}) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(r.Run.Get(ChLatitude, static_cast<size_t>(i)), 3000.0 + (i % 100000) / 1e5,
                    1e-9);
        EXPECT_NEAR(r.Run.Get(ChHeading, static_cast<size_t>(i)), (i % 3600) / 10.0, 1e-9);
        EXPECT_NEAR(r.Run.Get(ChRunTime, static_cast<size_t>(i)), i / 100.0, 1e-6);
    }

    // Cancelled at the first report: the load stops and says so.
    class TCancelAtFirstStep : public TProgress
    {
    protected:
        void DoStep(qint64, QStringView) override { Cancel(); }
    } cancelling;
    TReadCallbacks callbacks;
    callbacks.Progress = &cancelling;
    EXPECT_EQ(Read(file, TFileKind::Kvo, callbacks).Status, TReadStatus::Cancelled);
}
