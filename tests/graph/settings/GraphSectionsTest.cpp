#include <gtest/gtest.h>

#include "config/ConfigFormat.h"
#include "core/model/ChannelCatalogue.h"
#include "core/model/GlobalVariables.h"
#include "graph/settings/GraphSections.h"

#include <QTemporaryDir>

class GraphSectionsTest : public ::testing::Test
{
protected:
    // Each test starts from a freshly created global model with the built-in graph defaults
    // applied; the destructor destroys it again, so a test that destroys the model itself must
    // create another before it ends.
    GraphSectionsTest()
    {
        TGlobalVariablesSetup setup;
        setup.CPUMeasureMilliseconds = 0;
        Model = CreateGlobalVariables(setup);
        ApplyBuiltInGraphDefaults(*Model);
    }
    ~GraphSectionsTest() override { DestroyGlobalVariables(); }

    // A whole file: header, the section's head line and its records.
    static QStringList File(const QString &head, const QStringList &records, int version = 2)
    {
        // The version fills both placeholders, so version 2 gives "hcf 4.2.2.14.3.1"; the blank
        // line separates the header from the section head, and the records follow the head.
        QStringList lines{QStringLiteral("hcf 4.%1.%1.14.3.1").arg(version), QString(), head};
        return lines << records;
    }

    // Points at the model CreateGlobalVariables returns; the round-trip test reassigns it after
    // destroying and recreating the model.
    TGlobalVariables *Model = nullptr;
};

TEST_F(GraphSectionsTest, ChannelAxisRoundTripCarriesChartAxesChannelsAndTheSpeedAxis)
{
    TGraphModuleData &g = Model->GraphModuleData;
    g.ChartMarginLeft = 7;
    g.ChartMarginBottom = 11;
    g.GraphTypeSetting = 2;
    g.ShowSelectedOnly = true;
    g.ShowSplitInfo = false;
    // Axis 2 carries a title with two blanks and a fractional position, and axis 56 a negative
    // fractional minimum, so both kinds of value must survive the text form.
    g.ExtraAxes[2] =
        TExtraAxis{QStringLiteral("Heading  (deg)"), 360, 0, true, 40.5, false, false, true};
    g.ExtraAxes[56].Minimum = -0.125;
    TStandardChannel &s = Model->StandardChannel;
    s.VerticalVelocity.SetVisible(1);
    s.VerticalVelocity.SetAxisIndex(9);
    s.VerticalVelocity.SetSmoothing(12);
    s.VerticalVelocity.SetRunColour(3, 0x123456);
    s.GlonassSatellites.SetRunColour(4, 0x0000FF);
    // The CAN channel at offset 31 from the first id is set visible on axis 3; only its axis index
    // is checked after the read.
    TCANChannelData *can = Model->CANChannel(FirstCANChannelId + 31);
    can->SetVisible(1);
    can->SetAxisIndex(3);
    const TSpeedAxis speed{250.5, 10.0, false};

    QStringList records;
    WriteChannelAxisRecords(*Model, speed, records);
    // One Chart record followed by groups of 57, 25 and 32 further records, 115 in all; extra axis
    // 56 is the highest index set above.
    ASSERT_EQ(records.size(), 1 + 57 + 25 + 32);
    // The Chart record reads left margin 7, two values of 3, bottom margin 11, graph type 2, then
    // -1 for ShowSelectedOnly true and 0 for ShowSplitInfo false.
    EXPECT_EQ(records.first(), QStringLiteral("Chart - {7 3 3 11 2 -1 0}"));

    // A fresh model reads back what the first one held.
    DestroyGlobalVariables();
    // The new model has no built-in graph defaults applied, so the read itself must restore what
    // the first model held.
    TGlobalVariablesSetup setup;
    setup.CPUMeasureMilliseconds = 0;
    Model = CreateGlobalVariables(setup);
    TSpeedAxis back;
    QString message;
    // The records are wrapped as a version 2 file and read as version 2; the speed axis lands in
    // back, not in the model.
    ASSERT_EQ(ReadChannelAxisRecords(File(QStringLiteral("[Channel / Axis]"), records), 2, *Model,
                                     &back, message),
              TGraphSectionRead::Read)
        << message.toStdString();
    const TGraphModuleData &r = Model->GraphModuleData;
    EXPECT_EQ(r.ChartMarginLeft, 7);
    EXPECT_EQ(r.ChartMarginBottom, 11);
    EXPECT_EQ(r.GraphTypeSetting, 2);
    EXPECT_TRUE(r.ShowSelectedOnly);
    EXPECT_FALSE(r.ShowSplitInfo);
    EXPECT_EQ(r.ExtraAxes[2].Title, QStringLiteral("Heading  (deg)")); // blanks as typed
    EXPECT_TRUE(r.ExtraAxes[2].OtherSide);
    EXPECT_DOUBLE_EQ(r.ExtraAxes[2].PositionPercent, 40.5);
    EXPECT_FALSE(r.ExtraAxes[2].Automatic);
    EXPECT_DOUBLE_EQ(r.ExtraAxes[56].Minimum, -0.125);
    const TStandardChannel &t = Model->StandardChannel;
    EXPECT_EQ(t.VerticalVelocity.Visible, 1);
    EXPECT_EQ(t.VerticalVelocity.AxisIndex, 9);
    EXPECT_EQ(t.VerticalVelocity.Smoothing, 12);
    EXPECT_EQ(t.VerticalVelocity.GetRunColour(3), 0x123456u);
    EXPECT_EQ(t.GlonassSatellites.GetRunColour(4), 0x0000FFu);
    EXPECT_EQ(Model->CANChannel(FirstCANChannelId + 31)->AxisIndex, 3);
    EXPECT_DOUBLE_EQ(back.Maximum, 250.5);
    EXPECT_DOUBLE_EQ(back.Minimum, 10.0);
    EXPECT_FALSE(back.Automatic);
}

// An axis title is typed free text and the last value of its record: parentheses in it need
// not balance, its blanks stand as typed, and a brace (which would end the record or start a
// key) is saved as a parenthesis so the records after it still load.
TEST_F(GraphSectionsTest, AnAxisTitleComesBackAsTypedAndNeverCutsTheSectionShort)
{
    const struct {
        const char *Title, *Back;
    } cases[] = {
        {"Speed (km/h) GPS", "Speed (km/h) GPS"},
        {"(a) b", "(a) b"},
        {"Oil (bar", "Oil (bar"},
        {"a) b", "a) b"},
        {"a  b", "a  b"},
        {" x ", " x "},
        {"", ""},
        {"Brake {L}", "Brake (L)"},
        {"Pie chart - {x", "Pie chart - (x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Title);
        // Axis 1's title and Heading's smoothing are records of their own, checked after the read
        // to show the title did not cut the section short.
        Model->GraphModuleData.ExtraAxes[0].Title = QString::fromUtf8(c.Title);
        Model->GraphModuleData.ExtraAxes[1].Title = QStringLiteral("next");
        Model->StandardChannel.Heading.SetSmoothing(7);
        QStringList records;
        WriteChannelAxisRecords(*Model, TSpeedAxis{}, records);
        // Clearing all three before the read means each later match can only come from the file.
        Model->GraphModuleData.ExtraAxes[0].Title.clear();
        Model->GraphModuleData.ExtraAxes[1].Title.clear();
        Model->StandardChannel.Heading.SetSmoothing(0);
        QString message;
        ASSERT_EQ(ReadChannelAxisRecords(File(QStringLiteral("[Channel / Axis]"), records), 2,
                                         *Model, nullptr, message),
                  TGraphSectionRead::Read)
            << message.toStdString();
        // Braces come back as parentheses, so "Brake {L}" reads as "Brake (L)", while unbalanced
        // parentheses and blanks at either end stay as typed.
        EXPECT_EQ(Model->GraphModuleData.ExtraAxes[0].Title.toStdString(), c.Back);
        EXPECT_EQ(Model->GraphModuleData.ExtraAxes[1].Title, QStringLiteral("next"));
        EXPECT_EQ(Model->StandardChannel.Heading.Smoothing, 7);
    }
}

// Titles as files hold them: a closing parenthesis ends the title wherever the record's last
// one is, a line end or tab inside reads as one blank, and a title never closed fails the
// record as before.
TEST_F(GraphSectionsTest, AnAxisTitleReadsToTheRecordsLastParenthesis)
{
    const struct {
        const char *Record, *Title; // nullptr: the record does not read
    } cases[] = {
        {"Extra Axis 3 - {120 100 0 0 0 -1 -1 (Height (m))}", "Height (m)"},
        {"Extra Axis 3 - {1 0 0 0 0 0 0 ()}", ""},
        {"Extra Axis 3 - {1 0 0 0 0 0 0 Height)}", "Height"},
        {"Extra Axis 3 - {1 0 0 0 0 0 0 (Lat\tacc) }", "Lat acc"},
        {"Extra Axis 3 - {1 0 0 0 0 0 0 (say \"hi\" now)}", "say \"hi\" now"},
        {"Extra Axis 3 - {1 0 0 0 0 0 0 (never closed}", nullptr},
        {"Extra Axis 3 - {1 0 0 0 0 0 0}", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Record);
        // A record that fails leaves this title in place, which the check below expects for the
        // nullptr cases.
        Model->GraphModuleData.ExtraAxes[3].Title = QStringLiteral("before");
        QString message;
        const TGraphSectionRead read = ReadChannelAxisRecords(
            File(QStringLiteral("[Channel / Axis]"), {QString::fromUtf8(c.Record)}), 2, *Model,
            nullptr, message);
        // A title that never closes, or no title at all, makes the record Malformed.
        EXPECT_EQ(read, c.Title ? TGraphSectionRead::Read : TGraphSectionRead::Malformed);
        EXPECT_EQ(Model->GraphModuleData.ExtraAxes[3].Title.toStdString(),
                  c.Title ? c.Title : "before");
    }
    // A record spread over two lines keeps one blank where the line ended.
    QString message;
    ASSERT_EQ(ReadChannelAxisRecords(File(QStringLiteral("[Channel / Axis]"),
                                          {QStringLiteral("Extra Axis 3 - {1 0 0 0 0 0 0 (Lat"),
                                           QStringLiteral("acc)}")}),
                                     2, *Model, nullptr, message),
              TGraphSectionRead::Read);
    EXPECT_EQ(Model->GraphModuleData.ExtraAxes[3].Title, QStringLiteral("Lat acc"));
}

// Longer keys are tried first and a matched record is used up: a key that holds a shorter one
// must never set the shorter one's channel. Keys match in any case.
TEST_F(GraphSectionsTest, ChannelKeysNeverReachTheShorterKeysTheyContain)
{
    // The channels of the shorter keys start at 0, so a stray match would show as the nonzero
    // smoothing of the longer key's record.
    TStandardChannel &s = Model->StandardChannel;
    s.Speed.SetSmoothing(0);
    s.Satellites.SetSmoothing(0);
    s.LatAcc.SetSmoothing(0);
    s.Time.SetSmoothing(0);
    s.Height.SetSmoothing(0);
    // Each record's third value is its smoothing, 21 to 26 in order, and some keys are in
    // capitals, so a value in the right channel proves a case-blind match on the longer key.
    const QStringList records = {
        QStringLiteral("Vert Velocity - {-1 5 21 clRed clRed clRed clRed}"),
        QStringLiteral("GLONASS SATS - {-1 7 22 clRed clRed clRed clRed}"),
        QStringLiteral("GPS Sats - {-1 8 23 clRed clRed clRed clRed}"),
        QStringLiteral("Yaw Latacc - {-1 10 24 clRed clRed clRed clRed}"),
        QStringLiteral("Elapsed Time - {-1 17 25 clRed clRed clRed clRed}"),
        QStringLiteral("Rel Height - {-1 4 26 clRed clRed clRed clRed}"),
    };
    TSpeedAxis speed;
    QString message;
    ASSERT_EQ(ReadChannelAxisRecords(File(QStringLiteral("[Channel / Axis]"), records), 2, *Model,
                                     &speed, message),
              TGraphSectionRead::Read);
    EXPECT_EQ(s.VerticalVelocity.Smoothing, 21);
    EXPECT_EQ(s.GlonassSatellites.Smoothing, 22);
    EXPECT_EQ(s.GPSSatellites.Smoothing, 23);
    EXPECT_EQ(s.LatAccYaw.Smoothing, 24);
    EXPECT_EQ(s.RunTime.Smoothing, 25);
    EXPECT_EQ(s.RelativeHeight.Smoothing, 26);
    // A 0 here proves none of the six longer keys fell through to a channel whose key it contains.
    for (int untouched : {s.Speed.Smoothing, s.Satellites.Smoothing, s.LatAcc.Smoothing,
                          s.Time.Smoothing, s.Height.Smoothing})
        EXPECT_EQ(untouched, 0);
}

TEST_F(GraphSectionsTest, VersionOneVelocitySwitchesTheSpeedAxisToAutoscale)
{
    // The record ends after its four colours, with no range values.
    const QStringList records = {QStringLiteral("Velocity - {-1 -1 0 clRed clBlue clLime clAqua}")};
    // The speed axis starts fixed at 200 to 5, so Automatic turning true shows the version 1
    // record switched it.
    TSpeedAxis speed{200, 5, false};
    Model->StandardChannel.Speed.SetRunColour(2, 0x123456); // not the built-in blue
    QString message;
    ASSERT_EQ(ReadChannelAxisRecords(File(QStringLiteral("[Channel / Axis]"), records, 1), 1,
                                     *Model, &speed, message),
              TGraphSectionRead::Read);
    EXPECT_TRUE(speed.Automatic);
    // Run colour 2 takes the record's second colour, clBlue, which reads as 0xFF0000 and replaces
    // 0x123456.
    EXPECT_EQ(Model->StandardChannel.Speed.GetRunColour(2), 0xFF0000u);
}

// A unit chosen while the graph is closed takes the file's typed ranges along, by the kind of
// the values each axis spans: the left axis spans distances in a distance-against-time chart.
// Automatic axes, axes of channels no unit governs, titles, a first-version Velocity record
// (no range) and the other sections keep their text.
TEST_F(GraphSectionsTest, TypedRangesOfTheFileFollowAUnitChange)
{
    const QStringList before = {
        QStringLiteral("hcf 4.2.3.14.3.1"),
        QString(),
        QStringLiteral("[Channel / Axis]"),
        QStringLiteral("Chart - {3 3 3 3 2 0 0}"),
        QStringLiteral("Extra Axis 2 - {360 0 0 0 0 0 -1 ()}"),
        QStringLiteral("Extra Axis 3 - {300 -30.48 0 0 0 0 -1 (Height (m))}"),
        QStringLiteral("Extra Axis 16 - {500 0 0 0 0 -1 -1 ()}"),
        QStringLiteral("Velocity - {-1 -1 0 clRed clBlue clLime clAqua 0 0 1000}"),
        QStringLiteral("Vert Velocity - {0 5 0 clRed clBlue clLime clAqua}"),
        QString(),
        QStringLiteral("[Advanced Graph]"),
        QStringLiteral("Margin - {3 3 3 3}"),
    };
    // Default-constructed units stand for the file as written; feet differ only in the distance
    // unit.
    TUnitsOfMeasurement metres, feet;
    feet.DistanceUnit = DistanceFeet;
    const QStringList after = ConvertChannelAxisRanges(before, metres, feet);
    ASSERT_EQ(after.size(), before.size());
    // Only entries 5 and 7, the Extra Axis 3 record and the Velocity record with a range, may
    // change; the loop checks every other entry is untouched.
    for (int i : {0, 1, 2, 3, 4, 6, 8, 9, 10, 11})
        EXPECT_EQ(after[i], before[i]) << i;

    QString message;
    TSpeedAxis speed{};
    ASSERT_EQ(ReadChannelAxisRecords(after, 2, *Model, &speed, message), TGraphSectionRead::Read);
    // -30.48 m divided by 0.3048 is -100 ft, and 300 m becomes 300 / 0.3048 ft, while the title
    // keeps its "(m)".
    const TExtraAxis &height = Model->GraphModuleData.ExtraAxes[3];
    EXPECT_NEAR(height.Maximum, 300.0 / 0.3048, 1e-9);
    EXPECT_NEAR(height.Minimum, -100.0, 1e-9);
    EXPECT_EQ(height.Title, QStringLiteral("Height (m)"));
    EXPECT_FALSE(speed.Automatic);
    // The Velocity record's fixed range 0 to 1000 converts like a distance under this Chart
    // record, so its maximum becomes 1000 / 0.3048 and its minimum stays 0.
    EXPECT_NEAR(speed.Maximum, 1000.0 / 0.3048, 1e-9);
    EXPECT_EQ(speed.Minimum, 0.0);

    // Back again: the numbers first written.
    ASSERT_EQ(ReadChannelAxisRecords(ConvertChannelAxisRanges(after, feet, metres), 2, *Model,
                                     &speed, message),
              TGraphSectionRead::Read);
    EXPECT_NEAR(Model->GraphModuleData.ExtraAxes[3].Maximum, 300.0, 1e-9);
    EXPECT_NEAR(speed.Maximum, 1000.0, 1e-9);

    // A first-version Velocity record has no range to convert, so even a speed unit change returns
    // the lines unchanged.
    const QStringList first = {QStringLiteral("[Channel / Axis]"),
                               QStringLiteral("Velocity - {-1 -1 0 clRed clBlue clLime clAqua}")};
    TUnitsOfMeasurement mph;
    mph.SpeedUnit = SpeedMph;
    EXPECT_EQ(ConvertChannelAxisRanges(first, metres, mph), first);
}

TEST_F(GraphSectionsTest, AValueThatDoesNotConvertStopsTheReadingAndKeepsWhatCameBefore)
{
    Model->StandardChannel.Heading.SetSmoothing(0);
    // The Heading record's smoothing is "abc"; the two Extra Axis records with a non-number and an
    // out-of-range index are skipped without failing the read, as the second read below shows.
    const QStringList records = {
        QStringLiteral("Chart - {5 5 5 5 1 0 -1}"),
        QStringLiteral("Heading - {-1 2 abc clRed clRed clRed clRed}"),
        QStringLiteral("Latacc - {-1 0 9 clRed clRed clRed clRed}"),
        QStringLiteral("Extra Axis x - {1 0 0 0 0 0 0 ()}"),  // not a number: skipped
        QStringLiteral("Extra Axis 99 - {1 0 0 0 0 0 0 ()}"), // no such axis: skipped
    };
    QString message;
    // Reading stops at Heading with Malformed and a message naming it; Chart before it is applied,
    // Heading's first value already took effect, and Latacc after it is not read.
    EXPECT_EQ(ReadChannelAxisRecords(File(QStringLiteral("[Channel / Axis]"), records), 2, *Model,
                                     nullptr, message),
              TGraphSectionRead::Malformed);
    EXPECT_TRUE(message.contains(QStringLiteral("Heading")));
    EXPECT_EQ(Model->GraphModuleData.ChartMarginLeft, 5);
    EXPECT_EQ(Model->StandardChannel.Heading.Visible, 1) << "values before the bad one stay";
    EXPECT_NE(Model->StandardChannel.LatAcc.Smoothing, 9) << "records after it are not read";

    QStringList skipped = records;
    // Without the Heading record the section reads, including Latacc's smoothing 9 past the two
    // skipped Extra Axis records.
    skipped.removeAt(1);
    EXPECT_EQ(ReadChannelAxisRecords(File(QStringLiteral("[Channel / Axis]"), skipped), 2, *Model,
                                     nullptr, message),
              TGraphSectionRead::Read);
    EXPECT_EQ(Model->StandardChannel.LatAcc.Smoothing, 9);
    EXPECT_EQ(ReadChannelAxisRecords(File(QStringLiteral("[Other]"), skipped), 2, *Model, nullptr,
                                     message),
              TGraphSectionRead::NoSection);
}

TEST_F(GraphSectionsTest, AdvancedGraphRoundTripKeepsTextLinesFontsGradientsAndCursors)
{
    TAdvancedGraph a;
    a.ZoomAllowed = false;
    a.ZoomDirection = 2;
    a.ZoomPenColour = 0x00FF00;
    a.ZoomBrushStyle = 6;
    a.PanningMode = 3;
    TChartText &title = a.Texts[0];
    title.Visible = true;
    // Three lines with an empty middle one check that text lines, including an empty line,
    // round-trip in order.
    title.Lines = {QStringLiteral("Brake test"), QString(), QStringLiteral("Run 3 (wet)")};
    title.FontName = QStringLiteral("DejaVu Sans");
    title.CustomPosition = true;
    title.Left = 40;
    title.Top = 12;
    title.Bold = title.StrikeOut = true;
    TChartText &foot = a.Texts[3];
    foot.GradientVisible = true;
    foot.GradientStart = 0x112233;
    foot.GradientEnd = 0x445566;
    foot.GradientMiddle = 0x778899;
    a.PanelGradientVisible = true;
    a.PanelGradientDirection = 3;
    a.MarginTop = 9;
    a.MarginRight = 1;
    a.CursorStyles = {0, 9, 4, 7};
    a.CursorColours = {0x0000FF, 0x00FF00, 0xFF0000, 0x808080};
    // A path with a blank and a dot is written whole between the braces, as the check below
    // expects.
    a.BackgroundImage = QStringLiteral("/home/me/maps/track v2.png");

    QStringList records;
    WriteAdvancedGraphRecords(a, records);
    EXPECT_TRUE(records.contains(QStringLiteral("BkGndImage - {/home/me/maps/track v2.png}")));
    TAdvancedGraph b;
    QString message;
    // Version 3 reads the cursor colours from the records, so the velocity colours passed as {}
    // are not needed here.
    ASSERT_EQ(ReadAdvancedGraphRecords(File(QStringLiteral("[Advanced Graph]"), records, 3), 3, {},
                                       b, message),
              TGraphSectionRead::Read)
        << message.toStdString();
    EXPECT_FALSE(b.ZoomAllowed);
    EXPECT_EQ(b.ZoomDirection, 2);
    EXPECT_EQ(b.ZoomPenColour, 0x00FF00u);
    EXPECT_EQ(b.ZoomBrushStyle, 6);
    EXPECT_EQ(b.PanningMode, 3);
    EXPECT_EQ(b.Texts[0].Lines, title.Lines);
    EXPECT_EQ(b.Texts[0].FontName, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(b.Texts[0].Left, 40);
    EXPECT_TRUE(b.Texts[0].Bold);
    EXPECT_TRUE(b.Texts[0].StrikeOut);
    // Italic was never set, so it must come back false rather than picking up Bold or StrikeOut.
    EXPECT_FALSE(b.Texts[0].Italic);
    EXPECT_TRUE(b.Texts[3].GradientVisible);
    EXPECT_EQ(b.Texts[3].GradientStart, 0x112233u);
    EXPECT_EQ(b.Texts[3].GradientEnd, 0x445566u);
    EXPECT_EQ(b.Texts[3].GradientMiddle, 0x778899u);
    EXPECT_TRUE(b.PanelGradientVisible);
    EXPECT_EQ(b.PanelGradientDirection, 3);
    EXPECT_EQ(b.MarginTop, 9);
    EXPECT_EQ(b.MarginRight, 1);
    EXPECT_EQ(b.CursorStyles, a.CursorStyles);
    EXPECT_EQ(b.CursorColours, a.CursorColours);
    EXPECT_EQ(b.BackgroundImage, a.BackgroundImage);
}

TEST_F(GraphSectionsTest, AdvancedGraphReadingFollowsTheFileVersion)
{
    // Passed to the reader as the velocity colours; versions before 3 take cursor colours from
    // them instead of from the file.
    const std::array<uint32_t, 4> velocity{0x0000FF, 0xFF0000, 0x00FF00, 0xFFFF00};
    // The title's text "Lap¬¬Two" splits at each ¬ into lines, so two in a row leave an empty line
    // between "Lap" and "Two".
    const QStringList records = {
        QStringLiteral("Chart Title - {-1 0 2 0 50 60 clWhite 0 2 0 clBlue 8 clSilver 0 0 0 "
                       "clWhite clYellow clWhite (Lap¬¬Two) (Arial)}"),
        QStringLiteral("Cursor Position Style - {1 2 3 4}"),
        QStringLiteral("Cursor Position Colour - {clRed clRed clRed clRed}"),
    };
    struct TCase {
        int Version;
        std::array<int, 4> Styles;
        std::array<uint32_t, 4> Colours;
    };
    // Version 3 takes styles and colours from the records, with clRed reading as 0x0000FF; version
    // 2 takes the styles but the velocity colours; version 1 takes neither, leaving style 5 on
    // every cursor.
    const TCase cases[] = {
        {3, {1, 2, 3, 4}, {0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF}},
        {2, {1, 2, 3, 4}, velocity},
        {1, {5, 5, 5, 5}, velocity},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Version);
        TAdvancedGraph a;
        a.MarginLeft = 20;
        QString message;
        ASSERT_EQ(
            ReadAdvancedGraphRecords(File(QStringLiteral("[Advanced Graph]"), records, c.Version),
                                     c.Version, velocity, a, message),
            TGraphSectionRead::Read);
        EXPECT_EQ(a.CursorStyles, c.Styles);
        EXPECT_EQ(a.CursorColours, c.Colours);
        EXPECT_EQ(a.MarginLeft, 3) << "no Margin record leaves the margins at 3";
        EXPECT_EQ(a.Texts[0].Lines,
                  (QStringList{QStringLiteral("Lap"), QString(), QStringLiteral("Two")}));
        EXPECT_EQ(a.Texts[0].Left, 0) << "without custom position left and top are not taken";
    }
}

// The chart texts' reset state has no gradient middle colour, and that is what a saved section
// names; the records after it must still be applied.
TEST_F(GraphSectionsTest, AdvancedGraphReadsNamedNoColourAndSystemColours)
{
    const QStringList records = {
        QStringLiteral("Chart Title - {0 -1 2 0 0 0 clWhite 0 2 0 clBlue 8 clSilver 0 0 0 clWhite "
                       "clYellow clNone () (Arial)}"),
        QStringLiteral("Panel - {clBtnFace 0 0 0 2 1 0 0 clWhite clYellow}"),
        QStringLiteral("Margin - {4 5 6 7}"),
    };
    TAdvancedGraph a;
    QString message;
    ASSERT_EQ(ReadAdvancedGraphRecords(File(QStringLiteral("[Advanced Graph]"), records, 3), 3, {},
                                       a, message),
              TGraphSectionRead::Read)
        << message.toStdString();
    // clNone reads as 0x1FFFFFFF and the system colour clBtnFace as 0xFF00000F; Margin's four
    // values run top first and right last, here 4 and 7.
    EXPECT_EQ(a.Texts[0].GradientMiddle, 0x1FFFFFFFu);
    EXPECT_EQ(a.PanelColour, 0xFF00000Fu);
    EXPECT_EQ(a.MarginTop, 4);
    EXPECT_EQ(a.MarginRight, 7);

    // What the reset state writes comes back whole.
    QStringList written;
    // The reset state writes four records ending in clNone before their title, and reading them
    // all back must succeed.
    WriteAdvancedGraphRecords(TAdvancedGraph{}, written);
    EXPECT_EQ(written.filter(QStringLiteral(" clNone (")).size(), 4)
        << written.join(QLatin1Char('\n')).toStdString();
    TAdvancedGraph b;
    ASSERT_EQ(ReadAdvancedGraphRecords(File(QStringLiteral("[Advanced Graph]"), written, 3), 3, {},
                                       b, message),
              TGraphSectionRead::Read)
        << message.toStdString();
}

TEST_F(GraphSectionsTest, GraphRunsKeepTheWholePathAndStillReadOlderCutLines)
{
    std::array<QString, 5> paths{QStringLiteral("/data/v1.2 tests/main run.kvo"), QString(),
                                 QStringLiteral("/data/v1.2 tests/compare.kvo"), QString(),
                                 QStringLiteral("/maps/circuit.cir")};
    QStringList records;
    // Empty slots are left out and each slot is written as its 1-based number, so paths[0] becomes
    // record 1 and paths[4] record 5.
    WriteGraphRunsRecords(paths, records);
    EXPECT_EQ(records, (QStringList{QStringLiteral("1 - {/data/v1.2 tests/main run.kvo}"),
                                    QStringLiteral("3 - {/data/v1.2 tests/compare.kvo}"),
                                    QStringLiteral("5 - {/maps/circuit.cir}")}));
    QStringList file = File(QStringLiteral("[Graph Runs]"), records);
    // Each run comes back with its slot and whole path, including the blank and the dot in the
    // folder name.
    const std::vector<TGraphRunFile> runs = ReadGraphRunsRecords(file);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].Slot, 1);
    EXPECT_EQ(runs[0].Path, paths[0]);
    EXPECT_EQ(runs[1].Slot, 3);
    EXPECT_EQ(runs[2].Slot, 5);
    EXPECT_EQ(runs[2].Path, paths[4]);

    // An older file: each path cut three characters after its first ".".
    const QStringList older = {QStringLiteral("[Graph Runs]"),
                               QStringLiteral("2 - {C:\\Runs\\lap.kvo}"),
                               QStringLiteral("4 - {C:\\Runs\\v1.2}")};
    // This list has no header line before the head, and the reader still finds the section; each
    // path comes back as stored.
    const std::vector<TGraphRunFile> old = ReadGraphRunsRecords(older);
    ASSERT_EQ(old.size(), 2u);
    EXPECT_EQ(old[0].Slot, 2);
    EXPECT_EQ(old[0].Path, QStringLiteral("C:\\Runs\\lap.kvo"));
    EXPECT_EQ(old[1].Slot, 4);
    EXPECT_EQ(old[1].Path, QStringLiteral("C:\\Runs\\v1.2"));
}

// The files are Windows-1252 and a record ends at its "}": a path with a character the code page
// lacks would come back with "?" in its place, one with a "}" or a line break cut or changed,
// naming a file that is not there. Such a run is left out and named to the caller, such a map
// picture is not written; what is written comes back unchanged through a real file.
TEST_F(GraphSectionsTest, APathTheFileCannotHoldIsNotWrittenAndTheOthersComeBack)
{
    const struct {
        QString Path;
        bool Holds;
    } cases[] = {
        {QStringLiteral("/home/petr/Měření/brzdění.kvo"), false},
        {QStringLiteral("/data/試験/run.kvo"), false},
        {QStringLiteral("/data/\U0001F3C1 runs/run.kvo"), false},
        {QStringLiteral("/data/runs}/run.kvo"), false},
        {QStringLiteral("/data/a\nb/run.kvo"), false},
        {QStringLiteral("/data/Données d'essai €/Straße ½.kvo"), true},
        {QStringLiteral("/data/v1.2 runs/{main}.kvo"), false},
        {QStringLiteral("/data/v1.2 runs/(main).kvo"), true},
    };
    // A real file in a temporary directory puts every path through the code-page write and read,
    // not only through the record text.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString compare = QStringLiteral("/data/runs/compare.kvo");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        // Slot 1 holds the case's path and slot 3 a plain one that must always come back, so a
        // left-out run never hides the others.
        const std::array<QString, 5> paths{c.Path, QString(), compare, QString(), QString()};
        QStringList runRecords;
        // The writer returns the paths it left out; a path the file can hold leaves the list
        // empty.
        const QStringList left = WriteGraphRunsRecords(paths, runRecords);
        EXPECT_EQ(left, c.Holds ? QStringList() : QStringList{c.Path});
        TAdvancedGraph a;
        a.BackgroundImage = c.Path;
        QStringList advanced;
        WriteAdvancedGraphRecords(a, advanced);

        QStringList file{ConfigHeaderLine(), QString(), QStringLiteral("[Graph Runs]")};
        file << runRecords << QString() << QStringLiteral("[Advanced Graph]") << advanced;
        const QString path = dir.filePath(QStringLiteral("config.hcf"));
        ASSERT_TRUE(WriteConfigLines(path, file));
        const std::optional<QStringList> back = ReadConfigLines(path);
        ASSERT_TRUE(back);
        const std::vector<TGraphRunFile> runs = ReadGraphRunsRecords(*back);
        // A path the file cannot hold leaves only the slot 3 run.
        ASSERT_EQ(runs.size(), c.Holds ? 2u : 1u);
        if (c.Holds) {
            EXPECT_EQ(runs.front().Slot, 1);
            EXPECT_EQ(runs.front().Path, c.Path);
        }
        EXPECT_EQ(runs.back().Slot, 3);
        EXPECT_EQ(runs.back().Path, compare);
        TAdvancedGraph read;
        // A preset picture shows the read clearing the image to empty when the section has no
        // BkGndImage record.
        read.BackgroundImage = QStringLiteral("/before/picture.png");
        QString message;
        ASSERT_EQ(ReadAdvancedGraphRecords(*back, 3, {}, read, message), TGraphSectionRead::Read)
            << message.toStdString();
        EXPECT_EQ(read.BackgroundImage, c.Holds ? c.Path : QString());
    }
}
