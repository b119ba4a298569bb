// The quick tests as the report generator receives them: every preset in every unit, the menu
// captions, the custom test's file and dialog checks, and the lap-timing set-up.
#include <gtest/gtest.h>

#include "core/model/UnitsOfMeasurement.h"
#include "graph/drift/QuickTests.h"
#include "report/testfile/ReportTestFile.h"

#include <QDir>
#include <QFile>

namespace
{
// One expected quick-test run. Tag is the menu item, Speed and Distance are unit codes, and the
// other fields are compared one by one by ExpectRun with the record that AccelTestRun or
// DecelTestRun returns.
struct TPresetCase {
    const char *Name;
    int Tag, Speed, Distance;
    TReportPreset Preset;
    bool SetQuick, ByDistance;
    double Start, End;
    double StartAndSpeed; // 0: not set
};

// Tags 0 to 4 are speed items whose limits follow the speed unit. Tags 5 to 7 are distance items
// whose lengths follow the distance unit alone: "200 m" is tag 6 under mph, and "60 ft" is tag 6
// under km/h. Vmax sets no quick test and keeps the loaded preset. The 0-X-0 items use ZeroZero,
// leave SetQuick off and carry the top speed only in StartAndSpeed.
const TPresetCase AccelCases[] = {
    {"Vmax runs the preset as loaded", 0, SpeedKmh, DistanceMetres, TReportPreset::Accel, false,
     false, 0, 0, 0},
    {"0-60 mph", 1, SpeedMph, DistanceMetres, TReportPreset::Accel, true, false, 0, 60, 0},
    {"0-100 mph", 2, SpeedMph, DistanceMetres, TReportPreset::Accel, true, false, 0, 100, 0},
    {"0-100-0 mph", 3, SpeedMph, DistanceMetres, TReportPreset::ZeroZero, false, false, 0, 0, 100},
    {"60-130 mph", 4, SpeedMph, DistanceMetres, TReportPreset::Accel, true, false, 60, 130, 0},
    {"0-100 km/h", 1, SpeedKmh, DistanceMetres, TReportPreset::Accel, true, false, 0, 100, 0},
    {"0-160 km/h", 2, SpeedKmh, DistanceMetres, TReportPreset::Accel, true, false, 0, 160, 0},
    {"0-160-0 km/h", 3, SpeedKmh, DistanceMetres, TReportPreset::ZeroZero, false, false, 0, 0, 160},
    {"100-200 km/h", 4, SpeedKmh, DistanceMetres, TReportPreset::Accel, true, false, 100, 200, 0},
    {"0-53.96 knots", 1, SpeedKnots, DistanceMetres, TReportPreset::Accel, true, false, 0, 53.96,
     0},
    {"0-86.34 knots", 2, SpeedKnots, DistanceMetres, TReportPreset::Accel, true, false, 0, 86.34,
     0},
    {"0-86.34-0 knots", 3, SpeedKnots, DistanceMetres, TReportPreset::ZeroZero, false, false, 0, 0,
     86.34},
    {"53.96-107.92 knots", 4, SpeedKnots, DistanceMetres, TReportPreset::Accel, true, false, 53.96,
     107.92, 0},
    {"1000 m", 5, SpeedKmh, DistanceMetres, TReportPreset::Accel, true, true, 0, 1000, 0},
    {"200 m", 6, SpeedMph, DistanceMetres, TReportPreset::Accel, true, true, 0, 200, 0},
    {"100 m", 7, SpeedKnots, DistanceMetres, TReportPreset::Accel, true, true, 0, 100, 0},
    {"quarter mile in feet", 5, SpeedMph, DistanceFeet, TReportPreset::Accel, true, true, 0, 1320,
     0},
    {"60 ft", 6, SpeedKmh, DistanceFeet, TReportPreset::Accel, true, true, 0, 60, 0},
    {"330 ft", 7, SpeedKnots, DistanceFeet, TReportPreset::Accel, true, true, 0, 330, 0},
};

// The ASSERT returns from this helper only, so a missing run fails its own case and the caller's
// loop goes on with the next one. SetStartAndSpeed is expected exactly when the case gives a
// nonzero StartAndSpeed.
void ExpectRun(const std::optional<TQuickTestRun> &run, const TPresetCase &c)
{
    ASSERT_TRUE(run.has_value()) << c.Name;
    EXPECT_EQ(run->Preset, c.Preset) << c.Name;
    EXPECT_EQ(run->SetQuickTest, c.SetQuick) << c.Name;
    EXPECT_EQ(run->ByDistance, c.ByDistance) << c.Name;
    EXPECT_DOUBLE_EQ(run->StartSpeed, c.Start) << c.Name;
    EXPECT_DOUBLE_EQ(run->EndValue, c.End) << c.Name;
    EXPECT_EQ(run->SetStartAndSpeed, c.StartAndSpeed != 0) << c.Name;
    EXPECT_DOUBLE_EQ(run->StartAndSpeed, c.StartAndSpeed) << c.Name;
}
} // namespace

// Each row goes through AccelTestRun with its own tag and unit codes, so the same tag is checked
// in every speed unit and both distance units.
TEST(QuickTests, EachAccelerationItemPresetsItsTestInTheChosenUnits)
{
    for (const TPresetCase &c : AccelCases)
        ExpectRun(AccelTestRun(c.Tag, c.Speed, c.Distance), c);
}

// The deceleration limits are the same numbers, 70 and 50, in mph, km/h and knots. The runs are
// Brake presets that set the quick test with the top speed as StartSpeed and 0 as the end. The
// case's distance code is not passed to DecelTestRun.
TEST(QuickTests, DecelerationRunsFromSeventyOrFiftyInEveryUnit)
{
    for (const int unit : {SpeedMph, SpeedKmh, SpeedKnots}) {
        ExpectRun(DecelTestRun(0, unit),
                  {"70-0", 0, unit, 0, TReportPreset::Brake, true, false, 70, 0, 0});
        ExpectRun(DecelTestRun(1, unit),
                  {"50-0", 1, unit, 0, TReportPreset::Brake, true, false, 50, 0, 0});
    }
}

// Codes 3, 7 and 9 for speed and 2 for distance are outside the units known here. For every tag
// they give no run, and the caption builders return nothing rather than a list. The caller shows
// the message instead.
TEST(QuickTests, AnUnknownUnitCodeRunsNothingAndKeepsTheCaptions)
{
    for (int tag = 0; tag <= 7; ++tag) {
        EXPECT_FALSE(AccelTestRun(tag, 3, DistanceMetres)) << tag;
        EXPECT_FALSE(AccelTestRun(tag, SpeedKmh, 2)) << tag;
    }
    EXPECT_FALSE(DecelTestRun(0, 7));
    EXPECT_FALSE(AccelCaptions(9, DistanceMetres, "km/h", "m"));
    EXPECT_FALSE(AccelCaptions(SpeedKmh, 2, "km/h", "m"));
    EXPECT_FALSE(DecelCaptions(3, "km/h"));
    EXPECT_TRUE(UnknownAccelUnitsMessage().contains("Unknown Velocity Units"));
}

// The first item is "0-Vmax" in every unit. Items 2 to 5 take the speed unit text. The last three
// follow the distance code: metres gives 1000, 200 and 100 m, and feet gives "Qtr. mile", 60 ft
// and 330 ft. The unit texts are passed apart from the codes.
TEST(QuickTests, CaptionsFollowTheSpeedAndDistanceUnits)
{
    const struct {
        int Speed, Distance;
        const char *U, *D;
        QStringList Expected;
    } cases[] = {
        {SpeedMph,
         DistanceMetres,
         "mph",
         "m",
         {"0-Vmax", "0-60 mph", "0-100 mph", "0-100-0 mph", "60-130 mph", "1000 m", "200 m",
          "100 m"}},
        {SpeedKmh,
         DistanceFeet,
         "km/h",
         "ft",
         {"0-Vmax", "0-100 km/h", "0-160 km/h", "0-160-0 km/h", "100-200 km/h", "Qtr. mile",
          "60 ft", "330 ft"}},
        {SpeedKnots,
         DistanceMetres,
         "knots",
         "m",
         {"0-Vmax", "0-53.96 knots", "0-86.34 knots", "0-86.34-0 knots", "53.96-107.92 knots",
          "1000 m", "200 m", "100 m"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AccelCaptions(c.Speed, c.Distance, c.U, c.D), c.Expected) << c.U;
    // No blank before the unit on the first deceleration item.
    EXPECT_EQ(DecelCaptions(SpeedKmh, "km/h"), (QStringList{"70-0km/h", "50-0 km/h"}));
    // Fields are start, end, distance and the by-distance flag. By speed, both speeds are shown to
    // two decimals with the speed unit. By distance, only the distance is shown, with the distance
    // unit, even when it is 0.
    EXPECT_EQ(CustomCaption({0, 100, 0, false}, "km/h", "m"), "Custom (0.00-100.00 km/h)");
    EXPECT_EQ(CustomCaption({0, 100, 0, true}, "km/h", "m"), "Custom (0.00 m)");
}

// The file is CRLF "key:value" lines. An acceleration file always carries "End distance" and adds
// "Use end distance" only when the flag is set. A deceleration file carries just the two speeds.
// Each case must survive save then load unchanged.
TEST(CustomQuickTest, TheFileKeepsWhatWasWrittenInBothDirections)
{
    const struct {
        bool Accel;
        TCustomQuickTest Test;
        QByteArray Text;
    } cases[] = {
        {true, {10, 120.5, 0, false}, "Start speed:10\r\nEnd speed:120.5\r\nEnd distance:0\r\n"},
        {true,
         {0, 100, 402.25, true},
         "Start speed:0\r\nEnd speed:100\r\nEnd distance:402.25\r\nUse end distance\r\n"},
        {false, {80, 5, 0, false}, "Start speed:80\r\nEnd speed:5\r\n"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FormatCustomTest(c.Test, c.Accel), c.Text);
        QString message;
        ASSERT_TRUE(SaveCustomTest(c.Accel, c.Test, message)) << message.toStdString();
        // Loading starts from the defaults, so any field that differs from them in the expected
        // record must have been read from the file.
        TCustomQuickTest read = TCustomQuickTest::Default(c.Accel);
        ASSERT_TRUE(LoadCustomTest(c.Accel, read, message)) << message.toStdString();
        EXPECT_EQ(read, c.Test) << c.Text.toStdString();
    }
    EXPECT_TRUE(QFile::exists(QDir(SavedTestsFolder()).filePath("Custom Accel.txt")));
    EXPECT_TRUE(QFile::exists(QDir(SavedTestsFolder()).filePath("Custom Decel.txt")));
}

TEST(CustomQuickTest, LinesAreReadAsTheFileHasThem)
{
    QString error;
    // Only the flag: the speeds stay at their defaults.
    EXPECT_EQ(ParseCustomTest("Use end distance\r\n", true, error),
              (TCustomQuickTest{0, 100, 0, true}));
    // A deceleration never ends by distance, whatever a hand-written file says.
    EXPECT_EQ(
        ParseCustomTest("Start speed:90\r\nEnd distance:50\r\nUse end distance\r\n", false, error),
        (TCustomQuickTest{90, 0, 0, false}));
    // Keys in any case, other lines ignored, the later line wins.
    EXPECT_EQ(ParseCustomTest("; note\nSTART SPEED:5\nstart speed:7\n", true, error),
              (TCustomQuickTest{7, 100, 0, false}));
    // Empty text is not an error. It gives the direction's defaults.
    EXPECT_EQ(ParseCustomTest("", false, error), TCustomQuickTest::Default(false));
}

TEST(CustomQuickTest, AMalformedFileIsRefusedAndChangesNothing)
{
    QString error;
    // A value that is not a number refuses the whole text, and the error names its line.
    EXPECT_FALSE(ParseCustomTest("Start speed:10\r\nEnd speed:fast\r\n", true, error));
    EXPECT_TRUE(error.contains("line 2")) << error.toStdString();
    // One 64 KiB line with no key is refused, though the shorter unknown line above is ignored.
    EXPECT_FALSE(ParseCustomTest(QByteArray(64 * 1024, 'x'), true, error));

    // QFile::open creates no folders, and this test may run before any save has made the folder.
    ASSERT_TRUE(QDir().mkpath(SavedTestsFolder()));
    QFile file(CustomTestFile(false));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A key with an empty value, which must count as malformed.
    file.write("Start speed:\r\n");
    file.close();
    TCustomQuickTest kept{60, 10, 0, false};
    QString message;
    // A refused file leaves the caller's record exactly as it was passed in, and the message names
    // the file.
    EXPECT_FALSE(LoadCustomTest(false, kept, message));
    EXPECT_EQ(kept, (TCustomQuickTest{60, 10, 0, false}));
    EXPECT_TRUE(message.contains("Custom Decel.txt")) << message.toStdString();
}

TEST(CustomQuickTest, WithoutAFileTheDefaultsHold)
{
    // With no files, loading still succeeds and overwrites the records passed in. The accel
    // record's 1, 2, 3 and flag are all replaced.
    QFile::remove(CustomTestFile(true));
    QFile::remove(CustomTestFile(false));
    TCustomQuickTest accel{1, 2, 3, true}, decel{4, 5, 0, false};
    QString message;
    ASSERT_TRUE(LoadCustomTest(true, accel, message));
    ASSERT_TRUE(LoadCustomTest(false, decel, message));
    EXPECT_EQ(accel, (TCustomQuickTest{0, 100, 0, false}));
    EXPECT_EQ(decel, (TCustomQuickTest{100, 0, 0, false}));
}

// An empty message means the entry was accepted and a record returned. Errors for several fields
// are joined, each ending in CRLF. When ending by distance, the distance must be above zero and
// the speeds are not compared. Otherwise acceleration needs start below end and deceleration start
// above end.
TEST(CustomQuickTest, TheDialogRefusesWhatMakesNoTest)
{
    const struct {
        const char *Name;
        bool Accel;
        TCustomTestEntry Entry;
        QString Message; // empty: accepted
    } cases[] = {
        {"both speeds empty",
         true,
         {"", "", "0", false},
         "Start speed is not a valid number\r\nEnd speed is not a valid number\r\n"},
        {"bad distance", true, {"0", "100", "x", true}, "End distance is not a valid number\r\n"},
        {"zero distance", true, {"0", "100", "0", true}, "Distance must be greater than zero"},
        {"by distance the speeds are not compared", true, {"50", "10", "400", true}, ""},
        {"start not below end",
         true,
         {"100", "100", "0", false},
         "Start speed must be less than end speed"},
        {"accelerating", true, {"0", "100", "0", false}, ""},
        {"deceleration upwards",
         false,
         {"10", "80", "", false},
         "Start speed must be greater than end speed"},
        {"decelerating", false, {"80", "10", "", true}, ""},
    };
    for (const auto &c : cases) {
        QString message;
        const std::optional<TCustomQuickTest> record =
            ValidateCustomTest(c.Entry, c.Accel, message);
        EXPECT_EQ(message, c.Message) << c.Name;
        EXPECT_EQ(record.has_value(), c.Message.isEmpty()) << c.Name;
    }
    // A deceleration drops the distance and the flag even when the entry has the flag set.
    QString message;
    // A deceleration keeps no distance and never ends by it.
    EXPECT_EQ(ValidateCustomTest({"80", "10", "", true}, false, message),
              (TCustomQuickTest{80, 10, 0, false}));
    // By distance, an acceleration keeps a start above its end exactly as typed.
    EXPECT_EQ(ValidateCustomTest({"50", "10", "400", true}, true, message),
              (TCustomQuickTest{50, 10, 400, true}));
}

// The dialog shows the stored test to two decimals; a field left as shown stands for the stored
// value, a changed one is read as typed.
TEST(CustomQuickTest, AFieldLeftAsShownKeepsTheStoredValue)
{
    // The expected record comes from CustomTestEntryOf of the stored one, with at most the end
    // speed retyped.
    const struct {
        const char *Name;
        bool Accel;
        TCustomQuickTest Stored;
        QString TypedEnd; // empty: the end speed left as shown
        TCustomQuickTest Expected;
    } cases[] = {
        {"quarter mile", true, {0, 100, 402.336, true}, "", {0, 100, 402.336, true}},
        {"speeds", true, {0.125, 62.137, 0, false}, "", {0.125, 62.137, 0, false}},
        // Shown as 0.00-0.00, which alone would be refused as no deceleration.
        {"decel below the shown digits",
         false,
         {0.004, 0.001, 0, false},
         "",
         {0.004, 0.001, 0, false}},
        {"typed end", true, {0.125, 62.137, 0, false}, "70", {0.125, 70, 0, false}},
        {"retyped as shown", false, {62.137, 0, 0, false}, " 0.00 ", {62.137, 0, 0, false}},
    };
    // CustomTestEntryOf fills the texts to two decimals and keeps the stored record in Shown. A
    // field still matching its shown text, blanks aside, reads back the stored value: " 0.00 "
    // yields 0, not a parse of the text. "70" replaces only the end speed.
    for (const auto &c : cases) {
        TCustomTestEntry entry = CustomTestEntryOf(c.Stored, c.Accel);
        if (!c.TypedEnd.isEmpty())
            entry.EndSpeed = c.TypedEnd;
        QString message;
        EXPECT_EQ(ValidateCustomTest(entry, c.Accel, message), c.Expected)
            << c.Name << ": " << message.toStdString();
    }
    // Without the record the fields came from, the texts are all there is.
    TCustomTestEntry entry = CustomTestEntryOf({0, 62.137, 402.336, true}, true);
    // 402.336 is shown as "402.34".
    EXPECT_EQ(entry.EndDistance, "402.34");
    // With Shown cleared, the rounded texts are read as typed: 62.137 comes back as 62.14 and
    // 402.336 as 402.34.
    entry.Shown.reset();
    QString message;
    EXPECT_EQ(ValidateCustomTest(entry, true, message), (TCustomQuickTest{0, 62.14, 402.34, true}));
}

// Both settings turn on EndCrossFinish and TimeFormat 1. With split lines, LineCrossSplit is on,
// the split-names column becomes type 5 and reads the given name in place of "Old". Without them,
// the start line and blank line are hidden, the column type drops to 0 and its text is empty.
TEST(LapTimingSetUp, SplitNamesTakeColumnFourOnlyWithSplitLines)
{
    for (const bool splits : {true, false}) {
        TTestConditions c;
        TResultTable table(100);
        table.Columns[SplitNamesColumn].ColType = 12;
        table.Columns[SplitNamesColumn].Caption = "Old";
        ConfigureLapTiming(c, table, splits, "Split Names");
        EXPECT_TRUE(c.EndCrossFinish);
        EXPECT_EQ(c.TimeFormat, 1);
        EXPECT_EQ(c.LineCrossSplit, splits);
        EXPECT_EQ(c.HideStartLine, !splits);
        EXPECT_EQ(c.NoBlankLine, !splits);
        EXPECT_EQ(table.Columns[SplitNamesColumn].ColType, splits ? 5 : 0);
        EXPECT_EQ(table.Text(SplitNamesColumn, 0), splits ? "Split Names" : "");
    }
}
