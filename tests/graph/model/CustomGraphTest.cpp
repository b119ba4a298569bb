/*
 * Checks the custom graph model, which plots one chosen channel against another per axis. Each
 * test builds a TCustomGraphModel over the fixture's model, calls Choose and SetSmoothing, and
 * reads the TCustomPlot that Build returns. The tests cover axis placement, margins, colours,
 * titles, per-axis smoothing with heading wrap, and which channels are offered. They also cover
 * the range-dialog and zoom helpers. Titles and extra-channel names are read when Build runs, so
 * changes to units or loaded files between Choose and Build show in the plot.
 */
#include "../../core/files/QuietFileHost.h"
#include "GraphModelFixture.h"

#include "core/files/FileRoutines.h"
#include "core/model/ChannelCatalogue.h"
#include "graph/model/CustomGraph.h"
#include "platform/Notifier.h"
#include "test_support.h"

#include <QFileInfo>

#include <cmath>

namespace
{
class CustomGraphTest : public GraphModelFixture
{
protected:
    CustomGraphTest()
    {
        // Five samples at 10 Hz in slot 1, with speed 10 to 50, lateral acceleration 0.1 to 0.5
        // and heading 90 to 94, so each plotted point is easy to check.
        THandRun run;
        run.Time = Times(5, 10.0);
        run.Speed = {10, 20, 30, 40, 50};
        run.Channels[ChLatAcc] = {0.1, 0.2, 0.3, 0.4, 0.5};
        run.Channels[ChHeading] = {90, 91, 92, 93, 94};
        PutRun(1, run);
    }
    // Searches the model's full channel list, which also holds channels without samples, and
    // returns the entry's display text, or an empty string when no entry has that id.
    QString TextOf(int channelId) const
    {
        for (const TCustomChannelEntry &e : TCustomGraphModel(*Model).ChannelList())
            if (e.ChannelId == channelId)
                return e.Text;
        return {};
    }
};

TEST_F(CustomGraphTest, AThirdAxisWithoutASecondStandsFirstLeftOfThePlot)
{
    TCustomGraphModel custom(*Model);
    ASSERT_TRUE(custom.Choose(1, ChLatAcc));
    ASSERT_TRUE(custom.Choose(3, ChHeading));
    const TCustomPlot plot = custom.Build();

    // Base margin 3, plus 6 for the one extra axis that Choose(3) opened.
    EXPECT_EQ(plot.LeftMarginPercent, 3 + 6);
    EXPECT_EQ(plot.BottomTitle, TextOf(ChSpeed));
    EXPECT_EQ(plot.LeftTitle, TextOf(ChLatAcc));
    ASSERT_TRUE(plot.Series[0]);
    EXPECT_FALSE(plot.Series[1]);
    ASSERT_TRUE(plot.Series[2]);
    EXPECT_FALSE(plot.Series[3]);
    // The main left axis is marked by CustomAxis -1, and axis 3 with no axis 2 still stands first
    // left of the plot at -8 percent.
    EXPECT_EQ(plot.Series[0]->CustomAxis, -1);
    EXPECT_EQ(plot.Series[2]->CustomAxis, 1);
    EXPECT_DOUBLE_EQ(plot.Series[2]->PositionPercent, -8.0);
    EXPECT_EQ(plot.Series[2]->Colour, CustomAxisColour(3));
    // One point per sample: speed against heading.
    EXPECT_EQ(plot.Series[2]->X, (std::vector<double>{10, 20, 30, 40, 50}));
    EXPECT_EQ(plot.Series[2]->Y, (std::vector<double>{90, 91, 92, 93, 94}));
}

TEST_F(CustomGraphTest, AllThreeExtraAxesStepFurtherLeft)
{
    TCustomGraphModel custom(*Model);
    for (int n = 1; n <= 4; ++n)
        custom.Choose(n, ChHeading);
    const TCustomPlot plot = custom.Build();
    // Each extra axis adds 6 to the margin and stands a further 8 percent left, giving -8, -16 and
    // -24 for axes 2, 3 and 4.
    EXPECT_EQ(plot.LeftMarginPercent, 3 + 3 * 6);
    EXPECT_DOUBLE_EQ(plot.Series[1]->PositionPercent, -8.0);
    EXPECT_DOUBLE_EQ(plot.Series[2]->PositionPercent, -16.0);
    EXPECT_DOUBLE_EQ(plot.Series[3]->PositionPercent, -24.0);
    EXPECT_EQ(plot.Series[3]->CustomAxis, 2);
}

TEST_F(CustomGraphTest, SmoothingAppliesToEachAxisOnItsOwn)
{
    TCustomGraphModel custom(*Model);
    custom.Choose(1, ChHeading);
    // Only the X axis gets smoothing 1, so speed is averaged and the heading on axis 1 stays as
    // loaded.
    ASSERT_TRUE(custom.SetSmoothing(CustomXAxis, QStringLiteral("1")));
    const TCustomPlot plot = custom.Build();
    // Centred mean of three, edges repeated: speed smoothed, heading not.
    EXPECT_NEAR(plot.Series[0]->X[0], (10 + 10 + 20) / 3.0, 1e-12);
    EXPECT_NEAR(plot.Series[0]->X[2], 30.0, 1e-12);
    EXPECT_DOUBLE_EQ(plot.Series[0]->Y[0], 90.0);
}

TEST_F(CustomGraphTest, HeadingSmoothingGoesTheShortWayRoundNorth)
{
    THandRun run;
    run.Time = Times(5, 10.0);
    run.Speed = {10, 20, 30, 40, 50};
    // Headings crossing north: a plain mean of 358, 0 and 2 would give 120 rather than 0.
    run.Channels[ChHeading] = {356, 358, 0, 2, 4};
    PutRun(1, run);
    TCustomGraphModel custom(*Model);
    custom.Choose(1, ChHeading);
    ASSERT_TRUE(custom.SetSmoothing(1, QStringLiteral("1")));
    const TCustomPlot plot = custom.Build();
    ASSERT_TRUE(plot.Series[0]);
    ASSERT_EQ(plot.Series[0]->Y.size(), 5u);
    // Sample 1 averages 356, 358 and 360 to 358, and sample 2 averages 358, 360 and 362 to 360,
    // read back as 0.
    EXPECT_NEAR(plot.Series[0]->Y[1], 358.0, 1e-9);
    EXPECT_NEAR(plot.Series[0]->Y[2], 0.0, 1e-9);
    EXPECT_NEAR(plot.Series[0]->Y[3], 2.0, 1e-9);
}

TEST_F(CustomGraphTest, ClearDataOnXEmptiesEveryTraceAndTitle)
{
    TCustomGraphModel custom(*Model);
    custom.Choose(1, ChHeading);
    // Choosing -1, the Clear Data entry, on X clears that axis's channel and title. With no X
    // channel, Build yields no series and no titles, although axis 1 still holds heading.
    ASSERT_TRUE(custom.Choose(CustomXAxis, -1));
    EXPECT_EQ(custom.Axes[CustomXAxis].ChannelId, -1);
    EXPECT_TRUE(custom.Axes[CustomXAxis].Title.isEmpty());
    const TCustomPlot plot = custom.Build();
    for (const auto &s : plot.Series)
        EXPECT_FALSE(s);
    EXPECT_TRUE(plot.BottomTitle.isEmpty());
    EXPECT_TRUE(plot.LeftTitle.isEmpty());
    EXPECT_FALSE(custom.Choose(1, 999)) << "no entry has that channel";
}

TEST_F(CustomGraphTest, SmoothingTakesWholeNumbersUpTo999Only)
{
    const struct {
        const char *Text;
        bool Taken;
        int Stored;
    } cases[] = {{"999", true, 999}, {"0", true, 0}, {"1000", false, 7}, {"-1", false, 7},
                 {"abc", false, 7},  {"", false, 7}, {"2.5", false, 7}};
    for (const auto &c : cases) {
        TCustomGraphModel custom(*Model);
        // Each case starts from a stored 7, so a refused text shows by the 7 staying. Only whole
        // numbers from 0 to 999 are taken; 1000, a sign, a decimal, letters and an empty text are
        // refused.
        custom.Axes[2].Smoothing = 7;
        EXPECT_EQ(custom.SetSmoothing(2, QLatin1String(c.Text)), c.Taken) << c.Text;
        EXPECT_EQ(custom.Axes[2].Smoothing, c.Stored) << c.Text;
    }
}

TEST_F(CustomGraphTest, OnlyChannelsWithSamplesAreOffered)
{
    // OfferedList keeps only channels with samples, so ChTime is absent below, although TextOf
    // still finds its text in ChannelList.
    const std::vector<TCustomChannelEntry> offered = TCustomGraphModel(*Model).OfferedList();
    std::vector<int> ids;
    for (const TCustomChannelEntry &e : offered)
        ids.push_back(e.ChannelId);
    // Clear Data first, then in list order: speed, lateral acc, heading, elapsed time, distance.
    EXPECT_EQ(ids, (std::vector<int>{-1, ChSpeed, ChLatAcc, ChHeading, ChRunTime, ChDistance}));
    EXPECT_EQ(TextOf(ChLatAcc), QStringLiteral("Lateral Acceleration (g)"));
    // The display text is the name with its units in brackets, and the brackets stay even when the
    // units are empty.
    EXPECT_EQ(TextOf(ChTime), QStringLiteral("UTC Time ()"));
}

TEST_F(CustomGraphTest, TitlesNameTheUnitsAndChannelsPlottedNow)
{
    TCustomGraphModel custom(*Model); // X is the speed, picked under km/h
    ASSERT_TRUE(custom.Choose(1, ChDistance));
    Model->SetChannelSampleCount(301, 1, 5);
    Model->CANChannel(301)->SetName(QStringLiteral("Oil T"));
    Model->CANChannel(301)->SetUnits(QStringLiteral("degC"));
    // Channel 301 is chosen while named Oil T in degC, and the plot below must show the later name
    // and units instead.
    ASSERT_TRUE(custom.Choose(2, 301));

    // The runs loaded are converted to mph and feet, and then a file whose first extra channel
    // is a brake pressure is loaded.
    const TUnitsOfMeasurement before = Model->UnitsOfMeasurement;
    Model->UnitsOfMeasurement.SetSpeedUnit(SpeedMph);
    Model->UnitsOfMeasurement.SetDistanceUnit(DistanceFeet);
    // Converts the loaded samples from the units saved in before to mph and feet, so 10 km/h is
    // plotted as 10/1.609344 mph.
    ConvertLoadedRuns(Model->StandardChannel, Model->FileData, before, Model->UnitsOfMeasurement);
    Model->CANChannel(301)->SetName(QStringLiteral("Brake P"));
    Model->CANChannel(301)->SetUnits(QStringLiteral("bar"));

    const TCustomPlot plot = custom.Build();
    ASSERT_TRUE(plot.Series[0]);
    EXPECT_NEAR(plot.Series[0]->X[0], 10 / 1.609344, 1e-9) << "plotted in mph";
    EXPECT_EQ(plot.BottomTitle, QStringLiteral("Speed (mph)"));
    EXPECT_EQ(plot.LeftTitle, QStringLiteral("Distance (feet)"));
    ASSERT_TRUE(plot.Series[1]);
    EXPECT_EQ(plot.Series[1]->Title, QStringLiteral("Brake P (bar)"));
    // The menus and the range dialog name the axes by these titles too.
    EXPECT_EQ(custom.Axes[1].Title, QStringLiteral("Distance (feet)"));
    EXPECT_EQ(custom.Axes[2].Title, QStringLiteral("Brake P (bar)"));
}

// Builds a real model and loads test-data files through TKVO_File_Routines, so the extra-channel
// names come from the files and not from the fixture.
TEST(CustomGraphExtras, TheMainRunsExtraChannelsKeepTheirNamesWhenTheWorkingCopyHoldsAnotherFile)
{
    // The report generator reads its files into the working copy alone: the extra channels are
    // then named after that file, while the custom graph still plots the main run's.
    TGlobalVariablesSetup setup;
    setup.CPUMeasureMilliseconds = 0;
    TGlobalVariables model(setup);
    TQuietFileHost host;
    TRecordingNotifier notices;
    TNotifierScope scope(notices);
    TKVO_File_Routines routines(model, host);
    // Points the routines at a test-data file by preset directory and name, then passes the slot
    // and alsoSlot0 on to LoadFile.
    auto load = [&](const char *name, int slot, bool alsoSlot0) {
        const QFileInfo info(daxoTestData(QStringLiteral("kvo/") + QLatin1String(name)));
        routines.FileInfo.NamePreset = true;
        routines.FileInfo.PresetDirectory = info.absolutePath() + QLatin1Char('/');
        routines.FileInfo.PresetName = info.fileName();
        return routines.LoadFile(slot, alsoSlot0, false, false, true);
    };
    ASSERT_TRUE(load("plain_10hz.kvo", 1, true)); // extras "Oil Temp" (degC), "Brake" (bar)
    TCustomGraphModel custom(model);
    ASSERT_TRUE(custom.Choose(2, 301));
    ASSERT_TRUE(load("many_extras.kvo", 0, false)); // extras ch01 (u01), ch02 (u02) ...
    // The model-wide record for channel 301 now carries the second file's name, which the custom
    // graph must not use.
    ASSERT_EQ(model.CANChannel(301)->Name, QStringLiteral("ch01"));

    std::vector<QString> offered;
    for (const TCustomChannelEntry &e : custom.OfferedList())
        if (e.ChannelId >= FirstCANChannelId)
            offered.push_back(e.Text);
    // The offered extra channels keep the names of the run in slot 1.
    EXPECT_EQ(offered, (std::vector<QString>{QStringLiteral("Oil Temp (degC)"),
                                             QStringLiteral("Brake (bar)")}));
    const TCustomPlot plot = custom.Build();
    ASSERT_TRUE(plot.Series[1]);
    EXPECT_EQ(plot.Series[1]->Title, QStringLiteral("Oil Temp (degC)"));
    EXPECT_EQ(custom.Axes[2].Title, QStringLiteral("Oil Temp (degC)"));

    // The working copy back to the main run: the extra channels are its own again.
    ASSERT_TRUE(load("plain_10hz.kvo", 1, true));
    custom.Build();
    EXPECT_EQ(custom.Axes[2].Title, QStringLiteral("Oil Temp (degC)"));
}

TEST(CustomRange, EachPageIsCheckedAndTheValidPartsApplied)
{
    const struct {
        const char *Name;
        TRangeTexts X, Y;
        bool XApplied, YApplied;
        const char *Message; // null: none
    } cases[] = {
        {"valid", {"1.5", "-1.5"}, {"2", "0"}, true, true, nullptr},
        {"min equal to max", {"1", "1"}, {"2", "0"}, false, true, "IDS_MAXMINX"},
        {"inverted y", {"1", "0"}, {"0", "2"}, true, false, "IDS_MAXMINY"},
        {"bad x max", {"-", "0"}, {"2", "0"}, false, true, "IDS_MAXX_INVALID"},
        {"bad x min", {"1", ""}, {"2", "0"}, false, true, "IDS_MINX_INVALID"},
        {"bad y max", {"1", "0"}, {"1.2.3", "0"}, true, false, "IDS_MAXY_INVALID"},
        {"bad y min", {"1", "0"}, {"2", "x"}, true, false, "IDS_MINY_INVALID"},
    };
    for (const auto &c : cases) {
        // Each case is one page named Y1, with X and Y texts given as maximum then minimum. A bad
        // or non-increasing pair is dropped with one message, while the other pair is still
        // applied.
        const TRangeApplied r = ApplyRanges({{QStringLiteral("Y1"), c.X, c.Y}});
        EXPECT_EQ(r.X.has_value(), c.XApplied) << c.Name;
        ASSERT_EQ(r.Y.size(), 1u);
        EXPECT_EQ(r.Y[0].has_value(), c.YApplied) << c.Name;
        if (c.Message) {
            // The message is the page name and a newline, followed by the text for that resource
            // key.
            ASSERT_EQ(r.Messages.size(), 1) << c.Name;
            EXPECT_EQ(r.Messages[0], QStringLiteral("Y1\n") + CustomGraphText(c.Message)) << c.Name;
        } else {
            EXPECT_TRUE(r.Messages.isEmpty()) << c.Name;
        }
    }
    // Y3 has no X texts, so X comes from Y1, and each page gets its own Y result in order.
    const TRangeApplied r = ApplyRanges({{QStringLiteral("Y1"), TRangeTexts{"2", "1"}, {"2", "1"}},
                                         {QStringLiteral("Y3"), std::nullopt, {"5", "-5"}}});
    ASSERT_TRUE(r.Y[1]);
    EXPECT_DOUBLE_EQ(r.Y[1]->Min, -5.0);
    EXPECT_DOUBLE_EQ(r.X->Max, 2.0);
}

TEST(CustomRange, TypingAcceptsOneSeparatorAndALeadingMinus)
{
    const struct {
        const char *Text;
        bool Ok;
    } cases[] = {{"-12.5", true}, {"12.", true},  {"1-2", false}, {"1.2.3", false},
                 {"--1", false},  {"1e3", false}, {"", true}};
    // Text is checked as it is typed. A trailing separator and an empty field pass, while a minus
    // after the start, a second separator, a doubled minus or an exponent fail.
    for (const auto &c : cases)
        EXPECT_EQ(AcceptableRangeText(QLatin1String(c.Text), QLatin1Char('.')), c.Ok) << c.Text;
}

TEST(CustomZoom, LineGraphCentresOnTheCursorPointGraphShrinksBothEnds)
{
    const TCustomView view{{0, 100}, {-10, 10}};
    // The range shrinks by 1 percent of its width at each end and is recentred on the cursor
    // point. X becomes 30 ± 49, and Y, which is 20 wide, becomes 2 ± 9.8.
    const TCustomView line = CustomZoomIn(view, false, true, 30, 2);
    EXPECT_DOUBLE_EQ(line.X.Min, 30 - 49);
    EXPECT_DOUBLE_EQ(line.X.Max, 30 + 49);
    EXPECT_DOUBLE_EQ(line.Y.Min, 2 - 9.8);
    const TCustomView points = CustomZoomIn(view, true, false, 30, 2);
    // The second call keeps the centre and moves each end in by 5 percent of the width, so 0..100
    // becomes 5..95.
    EXPECT_DOUBLE_EQ(points.X.Min, 5);
    EXPECT_DOUBLE_EQ(points.X.Max, 95);
    const TCustomView out = CustomZoomOut(view, false);
    // Zooming out widens each end by 1 percent of the width, giving X -1..101 and Y -10.2..10.2.
    EXPECT_DOUBLE_EQ(out.X.Min, -1);
    EXPECT_DOUBLE_EQ(out.Y.Max, 10.2);
    // The shifted steps stop at 11, the last of 12 samples, and at 0, and an empty run leaves the
    // cursor at 0.
    EXPECT_EQ(CustomCursorStep(5, 1, true, 12), 11);
    EXPECT_EQ(CustomCursorStep(5, -1, true, 12), 0);
    EXPECT_EQ(CustomCursorStep(0, -1, false, 0), 0);
}
} // namespace
