// The channel and axis set-up: where stacked axes go, how an axis range follows its boxes,
// and what Apply does to the graph model (axes hidden when they show nothing, a renamed axis
// keeping its channels, the speed smoothing cap).
#include "GraphModelFixture.h"

#include "graph/model/ChannelSetup.h"

TEST(ChannelSetupRules, AxesStackOutwardsOnTheirSide)
{
    struct TCase {
        std::vector<bool> Sides; // true: right
        std::vector<double> Positions;
        int Left, Right;
    } const cases[] = {
        {{}, {}, 3, 3},
        {{false, false, false}, {-8, -22, -36}, 27, 3},
        {{true, true}, {0, -14}, 3, 19},
        {{false, true, false, true, true}, {-8, 0, -22, -14, -28}, 19, 27},
    };
    for (const TCase &c : cases) {
        const TAxisStack s = StackAxes(c.Sides);
        EXPECT_EQ(s.Positions, c.Positions);
        EXPECT_EQ(s.MarginLeft, c.Left);
        EXPECT_EQ(s.MarginRight, c.Right);
    }
}

TEST(ChannelSetupRules, AxisRangeFollowsAutomaticAndSymmetric)
{
    const TRange data{-2, 5};
    struct TCase {
        const char *Name;
        bool Automatic, Symmetric;
        const char *Min, *Max;
        TRange Expected;
        bool Error;
    } const cases[] = {
        // Automatic axes leave a twentieth of the span (of the largest value when symmetric)
        // at each end, so no trace lies on the plot's edge.
        {"automatic", true, false, "", "", {-2.35, 5.35}, false},
        {"symmetric", true, true, "", "", {-5.25, 5.25}, false},
        {"typed", false, false, "-1", "10", {-1, 10}, false},
        {"min unreadable", false, false, "x", "10", {-2, 10}, false},
        {"max unreadable", false, false, "1", "", {1, 5}, false},
        // A zero span draws nothing: refused as the error says, Max must exceed Min.
        {"equal ends", false, false, "3", "3", {-2, 5}, true},
        {"inverted", false, false, "10", "1", {-2, 5}, true},
    };
    for (const TCase &c : cases) {
        const TAxisRange r = CustomAxisRange(data, c.Automatic, c.Symmetric, QLatin1String(c.Min),
                                             QLatin1String(c.Max), '.');
        EXPECT_DOUBLE_EQ(r.Range.Min, c.Expected.Min) << c.Name;
        EXPECT_DOUBLE_EQ(r.Range.Max, c.Expected.Max) << c.Name;
        EXPECT_EQ(r.Error, c.Error) << c.Name;
    }

    // The speed axis: automatic takes the chart's range whatever is typed; unreadable or
    // inverted entries leave it alone.
    const TRange automatic{0, 31.5};
    EXPECT_EQ(LeftAxisRange(true, automatic, QStringLiteral("10"), QStringLiteral("80"), '.'),
              automatic);
    EXPECT_EQ(LeftAxisRange(false, automatic, QStringLiteral("10"), QStringLiteral("80"), '.'),
              (TRange{10, 80}));
    EXPECT_FALSE(LeftAxisRange(false, automatic, QStringLiteral("80"), QStringLiteral("10"), '.'));
    EXPECT_FALSE(LeftAxisRange(false, automatic, QStringLiteral("a"), QStringLiteral("10"), '.'));
}

TEST(ChannelSetupRules, SmoothingEntries)
{
    struct TCase {
        const char *Text;
        std::optional<int> Speed;
        bool Capped;
        std::optional<int> Channel;
    } const cases[] = {
        {"0", 0, false, 0},       {"12", 12, false, 12},
        {"255", 255, false, 255}, {"256", 255, true, 256},
        {"999", 255, true, 999},  {"1000", 255, true, std::nullopt},
        {"-1", {}, false, {}},    {"x", {}, false, {}},
        {"", {}, false, {}},      {"99999999999", 255, true, std::nullopt},
    };
    for (const TCase &c : cases) {
        bool capped = false;
        EXPECT_EQ(SpeedSmoothingEntry(QLatin1String(c.Text), &capped), c.Speed) << c.Text;
        EXPECT_EQ(capped, c.Capped) << c.Text;
        EXPECT_EQ(ChannelSmoothingEntry(QLatin1String(c.Text)), c.Channel) << c.Text;
    }
}

namespace
{
// Lateral acceleration (0), heading (2) and height (3) with data; each on its own axis, scaled
// to its data (the built-in settings fix some axes' ranges).
class ChannelSetupApply : public GraphModelFixture
{
protected:
    ChannelSetupApply()
    {
        THandRun run;
        run.Time = Times(5, 10.0);
        run.Speed = {10, 20, 30, 20, 10};
        run.Channels[104] = {-2, 0, 5, 1, 0};
        run.Channels[ChHeading] = {10, 20, 30, 40, 50};
        run.Channels[ChHeight] = {100, 101, 102, 103, 104};
        Add(1, run);
        Edits = ReadChannelSetup(*Graph, {0, 30});
        for (int i : {0, 2, 3})
            Edits.Channels[size_t(i)].Visible = true;
        for (int k : {0, 2, 3}) {
            Edits.Axes[size_t(k)].Visible = true;
            Edits.Axes[size_t(k)].Automatic = true;
        }
    }
    TChannelSetupEdits Edits;
};
} // namespace

TEST_F(ChannelSetupApply, VisibleAxesAreStackedAndRangedFromTheirChannels)
{
    Edits.Axes[0].Symmetric = true;
    Edits.Axes[0].Automatic = true;
    Edits.Axes[3].Automatic = false;
    Edits.Axes[3].Min = QStringLiteral("90");
    Edits.Axes[3].Max = QStringLiteral("120");
    const TChannelSetupResult r = ApplyChannelSetup(*Graph, Edits, '.');
    EXPECT_TRUE(r.RangeErrors.empty());
    const auto &ci = Graph->ChannelInfos;
    EXPECT_EQ(ci[0].AxisPositionPercent, -8);
    EXPECT_EQ(ci[2].AxisPositionPercent, -22);
    EXPECT_EQ(ci[3].AxisPositionPercent, -36);
    EXPECT_EQ(Model->GraphModuleData.ChartMarginLeft, 27);
    EXPECT_EQ(Model->GraphModuleData.ChartMarginRight, 3);
    // Automatic axes span their channels' values with the margin; a typed range stands.
    EXPECT_DOUBLE_EQ(ci[0].AxisMinimum, SymmetricAxisRange({-5, 5}).Min);
    EXPECT_DOUBLE_EQ(ci[0].AxisMaximum, SymmetricAxisRange({-5, 5}).Max);
    EXPECT_DOUBLE_EQ(ci[2].AxisMinimum, AutomaticAxisRange({10, 50}).Min);
    EXPECT_EQ(ci[3].AxisMaximum, 120);
    // The settings the configuration files save follow.
    EXPECT_EQ(Model->GraphModuleData.ExtraAxes[2].PositionPercent, -22);
}

TEST_F(ChannelSetupApply, AxesShowingNothingAreHiddenWhateverTheirBox)
{
    Edits.Channels[2].Visible = false; // heading's axis is left with nothing
    Edits.Axes[5].Visible = true;      // vertical speed has no data at all
    Edits.Axes[3].Automatic = false;
    Edits.Axes[3].Min = QStringLiteral("200");
    Edits.Axes[3].Max = QStringLiteral("100");
    Edits.Axes[3].Title = QStringLiteral("Height (m)");
    const TChannelSetupResult r = ApplyChannelSetup(*Graph, Edits, '.');
    const auto &ci = Graph->ChannelInfos;
    EXPECT_FALSE(ci[2].AxisVisible);
    EXPECT_FALSE(ci[5].AxisVisible);
    EXPECT_TRUE(ci[3].AxisVisible);
    EXPECT_EQ(ci[3].AxisPositionPercent, -22) << "stacked after lateral acceleration";
    ASSERT_EQ(r.RangeErrors.size(), 1u);
    EXPECT_EQ(r.RangeErrors[0], QStringLiteral("Height (m)"));
    EXPECT_EQ(ci[3].AxisMinimum, 100) << "an inverted entry keeps the data's range";
    EXPECT_EQ(ci[3].AxisMaximum, 104);
}

TEST_F(ChannelSetupApply, ChannelsKeepTheirAxisWhenItIsRenamedAndShareIt)
{
    // Height moved onto heading's axis, and that axis renamed in the same session.
    Edits.Channels[3].AxisIndex = 2;
    Edits.Axes[2].Title = QStringLiteral("Angles and more");
    Edits.Axes[2].OtherSide = true;
    ApplyChannelSetup(*Graph, Edits, '.');
    const auto &ci = Graph->ChannelInfos;
    EXPECT_EQ(ci[3].AxisIndex, 2);
    EXPECT_EQ(ci[2].AxisTitle, QStringLiteral("Angles and more"));
    EXPECT_FALSE(ci[3].AxisVisible) << "height's own axis carries nothing now";
    EXPECT_EQ(ci[2].AxisPositionPercent, 0) << "the first axis on the right";
    EXPECT_DOUBLE_EQ(ci[2].AxisMinimum, AutomaticAxisRange({10, 104}).Min);
    EXPECT_DOUBLE_EQ(ci[2].AxisMaximum, AutomaticAxisRange({10, 104}).Max);
    EXPECT_EQ(Model->GraphModuleData.ChartMarginRight, 11);
}

TEST_F(ChannelSetupApply, ReopenedDialogKeepsATypedAxisRange)
{
    // The grid shows one decimal; a cell left as shown must not round what it stands for.
    const TRange cases[] = {{-0.25, 0.25}, {0.02, 0.04}, {3012.345, 3012.389}};
    for (const TRange &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Min << ".." << c.Max);
        Edits.Axes[3].Automatic = false;
        Edits.Axes[3].Min = QString::number(c.Min, 'f', 3);
        Edits.Axes[3].Max = QString::number(c.Max, 'f', 3);
        ApplyChannelSetup(*Graph, Edits, '.');
        const TChannelSetupEdits again = ReadChannelSetup(*Graph, {0, 152.35});
        const TChannelSetupResult r = ApplyChannelSetup(*Graph, again, '.');
        EXPECT_TRUE(r.RangeErrors.empty());
        EXPECT_DOUBLE_EQ(Graph->ChannelInfos[3].AxisMinimum, c.Min);
        EXPECT_DOUBLE_EQ(Graph->ChannelInfos[3].AxisMaximum, c.Max);
        EXPECT_EQ(Model->GraphModuleData.ExtraAxes[3].Maximum, c.Max) << "what is saved";
        ASSERT_TRUE(r.LeftAxis);
        EXPECT_DOUBLE_EQ(r.LeftAxis->Max, 152.35) << "the speed axis left as shown";
    }

    // A typed cell is read as typed; equal ends are refused and the data's range stands.
    TChannelSetupEdits edited = ReadChannelSetup(*Graph, {0, 30});
    edited.Axes[3].Min = QStringLiteral("0.5");
    edited.Axes[3].Max = QStringLiteral("0.5");
    edited.Axes[3].Title = QStringLiteral("Height (m)");
    const TChannelSetupResult r = ApplyChannelSetup(*Graph, edited, '.');
    ASSERT_EQ(r.RangeErrors.size(), 1u);
    EXPECT_EQ(r.RangeErrors[0], QStringLiteral("Height (m)"));
    EXPECT_EQ(Graph->ChannelInfos[3].AxisMinimum, 100);
    EXPECT_EQ(Graph->ChannelInfos[3].AxisMaximum, 104);
}

// An axis title is the user's only when typed as something other than the automatic one;
// otherwise it follows the channel's units. Saved as shown, an untouched OK left the height
// axis reading "Height (metres)" over values in feet once the distance unit was switched.
TEST_F(ChannelSetupApply, OnlyATypedAxisTitleOutlivesAUnitChange)
{
    const struct {
        const char *Name;
        const char *Saved; // the title in the settings before the dialog opens
        const char *Typed; // nullptr: left as the dialog showed it
        const char *InFeet;
        bool Own;
    } cases[] = {
        {"left as shown", "", nullptr, "Height (feet)", false},
        {"cleared", "", "", "Height (feet)", false},
        {"blanks only", "", "   ", "Height (feet)", false},
        {"the automatic title within blanks", "", " Height (metres) ", "Height (feet)", false},
        {"own title", "", "Altitude", "Altitude", true},
        {"own title naming a unit", "", "Height (metres) above sea", "Height (metres) above sea",
         true},
        {"saved own title left as shown", "Altitude", nullptr, "Altitude", true},
        {"automatic title saved by an earlier OK", "Height (metres)", nullptr, "Height (feet)",
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Model->UnitsOfMeasurement.SetDistanceUnit(DistanceMetres);
        Model->GraphModuleData.ExtraAxes[3].Title = QString::fromUtf8(c.Saved);
        Graph->BuildChannelInfos(1);
        TChannelSetupEdits edits = ReadChannelSetup(*Graph, {0, 30});
        if (c.Typed)
            edits.Axes[3].Title = QString::fromUtf8(c.Typed);
        ApplyChannelSetup(*Graph, edits, '.');
        EXPECT_EQ(Model->GraphModuleData.ExtraAxes[3].Title,
                  c.Own ? QString::fromUtf8(c.InFeet) : QString())
            << "what is saved";

        Model->UnitsOfMeasurement.SetDistanceUnit(DistanceFeet);
        Graph->BuildChannelInfos(1);
        EXPECT_EQ(Graph->ChannelInfos[3].AxisTitle, QString::fromUtf8(c.InFeet));
        EXPECT_EQ(Graph->ChannelInfos[16].AxisTitle, QStringLiteral("Distance (feet)"))
            << "an axis nobody edited";

        // Opened again in feet and left alone, the title keeps what it is.
        ApplyChannelSetup(*Graph, ReadChannelSetup(*Graph, {0, 30}), '.');
        Model->UnitsOfMeasurement.SetDistanceUnit(DistanceMetres);
        Graph->BuildChannelInfos(1);
        EXPECT_EQ(Graph->ChannelInfos[3].AxisTitle,
                  c.Own ? QString::fromUtf8(c.InFeet) : QStringLiteral("Height (metres)"));
    }
}

// A user channel renamed in the dialog takes its new name on an axis whose title was left
// automatic.
TEST_F(ChannelSetupApply, AnAutomaticAxisTitleTakesTheChannelsNewName)
{
    constexpr int user5 = 28;
    ASSERT_EQ(Edits.Axes[user5].Title, QStringLiteral("CAN5 ()"));
    Edits.Channels[user5].Name = QStringLiteral("Brake");
    Edits.Channels[user5].Units = QStringLiteral("bar");
    ApplyChannelSetup(*Graph, Edits, '.');
    EXPECT_EQ(Graph->ChannelInfos[user5].AxisTitle, QStringLiteral("Brake (bar)"));
    Graph->BuildChannelInfos(1);
    EXPECT_EQ(Graph->ChannelInfos[user5].AxisTitle, QStringLiteral("Brake (bar)"));
}

// A user channel's name is what gives it a row to edit: cleared, the channel would leave the
// grid and, at the next untouched Apply, the graph, with nothing in the dialog to name it again.
TEST_F(ChannelSetupApply, AClearedUserChannelNameKeepsTheOldName)
{
    constexpr int user5 = 28;
    const QString old = QStringLiteral("Oil T");
    Edits.Channels[user5].Visible = true;
    Edits.Channels[user5].Name = old;
    ApplyChannelSetup(*Graph, Edits, '.');
    for (const char *typed : {"", "   "}) {
        SCOPED_TRACE(typed);
        Edits = ReadChannelSetup(*Graph, {0, 30});
        Edits.Channels[user5].Name = QLatin1String(typed);
        // Kept without a word: a blank is no name the file would read as another column.
        EXPECT_TRUE(ApplyChannelSetup(*Graph, Edits, '.').RefusedNames.empty());
        EXPECT_EQ(Graph->ChannelInfos[user5].Name, old);
        const TChannelSetupEdits reopened = ReadChannelSetup(*Graph, {0, 30});
        EXPECT_EQ(reopened.Channels[user5].Name, old);
        EXPECT_TRUE(reopened.Channels[user5].Visible);
    }
}

// A user channel is saved under its name as one more extra column, and the file's header rules
// take some names for columns of their own: renamed "LatAcc" here, a channel came back from a
// save as the yaw sensor's lateral acceleration, "Heading" as the heading of a file saved without
// one. Such a name is refused and the channel keeps the one it had; a name it already carries
// stays whatever it is.
TEST_F(ChannelSetupApply, AUserChannelNameTheFileWouldReadAsAnotherColumnIsRefused)
{
    constexpr int user5 = 28;
    const QString old = QStringLiteral("Oil T");
    const struct {
        const char *Typed;
        bool Taken;
    } cases[] = {
        {"Drive", true},     {"Oil Temp", true},    {"LatAcc", false},   {"Heading", false},
        {"yaw rate", false}, {"Slip Angle", false}, {"Velocity", false}, {"my_latacc_2", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Typed);
        Edits.Channels[user5].Visible = true;
        Edits.Channels[user5].Name = old;
        ApplyChannelSetup(*Graph, Edits, '.');
        Edits = ReadChannelSetup(*Graph, {0, 30});
        const QString typed = QLatin1String(c.Typed);
        Edits.Channels[user5].Name = typed;
        const TChannelSetupResult r = ApplyChannelSetup(*Graph, Edits, '.');
        const QString expected = c.Taken ? typed : old;
        EXPECT_EQ(Graph->ChannelInfos[user5].Name, expected);
        EXPECT_EQ(Graph->Model.CANChannel(300 + user5 - 23)->Name, expected);
        EXPECT_EQ(r.RefusedNames, c.Taken ? std::vector<QString>{} : std::vector<QString>{typed});
    }

    // A channel read from a file as "Heading" (its file had a heading column before it) keeps
    // that name through an Apply that does not change it.
    Graph->Model.CANChannel(300 + user5 - 23)->SetName(QStringLiteral("Heading"));
    Graph->ChannelInfos[user5].Name = QStringLiteral("Heading");
    Edits = ReadChannelSetup(*Graph, {0, 30});
    const TChannelSetupResult kept = ApplyChannelSetup(*Graph, Edits, '.');
    EXPECT_EQ(Graph->Model.CANChannel(300 + user5 - 23)->Name, QStringLiteral("Heading"));
    EXPECT_TRUE(kept.RefusedNames.empty());
}

TEST_F(ChannelSetupApply, SpeedSmoothingIsCappedAtWhatIsStored)
{
    Edits.SpeedSmoothing = QStringLiteral("400");
    Edits.Channels[0].Smoothing = QStringLiteral("1000"); // not a width: the old one stays
    Edits.Channels[2].Smoothing = QStringLiteral("7");
    ApplyChannelSetup(*Graph, Edits, '.');
    EXPECT_EQ(Graph->SpeedSmoothing, 255);
    EXPECT_EQ(Graph->ChannelInfos[0].Smoothing, 0);
    EXPECT_EQ(Graph->ChannelInfos[2].Smoothing, 7);
}

// AutoScale on the speed axis is the chart's automatic range: 0 to the fastest run, at least
// 30, widened to the channels put on that axis. Fitted to the speeds alone, a 100 m height
// moved onto it was drawn above the plot, and the dialog took the chart's wider axis for a
// typed one, so an untouched OK fixed it.
TEST_F(ChannelSetupApply, TheAutomaticSpeedAxisTakesInTheChannelsOnIt)
{
    const struct {
        const char *Name;
        int Channel; // moved onto the speed axis; -1 none
        TRange Shown;
    } cases[] = {
        {"speeds up to 30 alone", -1, {0, 30}},
        {"height 100..104", 3, {0, 104}},
        {"lateral acceleration -2..5 below 0", 0, {-2, 30}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TChannelSetupEdits edits = Edits;
        if (c.Channel >= 0)
            edits.Channels[size_t(c.Channel)].AxisIndex = -1;
        edits.LeftAxis.Automatic = true;
        const TChannelSetupResult r = ApplyChannelSetup(*Graph, edits, '.');
        const TRange axis = AutomaticAxisRange(c.Shown);
        ASSERT_TRUE(r.LeftAxis);
        EXPECT_DOUBLE_EQ(r.LeftAxis->Min, axis.Min);
        EXPECT_DOUBLE_EQ(r.LeftAxis->Max, axis.Max);

        // Opened again on that axis: AutoScale ticked, and an untouched OK keeps it automatic.
        const TChannelSetupEdits again = ReadChannelSetup(*Graph, axis);
        EXPECT_TRUE(again.LeftAxis.Automatic);
        ApplyChannelSetup(*Graph, again, '.');
        EXPECT_TRUE(Graph->SpeedAxis.Automatic);
        EXPECT_DOUBLE_EQ(Graph->SpeedAxis.Maximum, axis.Max);
    }
}

// Below 30 km/h the automatic speed axis still runs to 30, with its room, as the chart draws
// it; the slow run's own top is a typed axis.
TEST_F(GraphModelFixture, TheAutomaticSpeedAxisOfASlowRunRunsTo30)
{
    THandRun run;
    run.Time = Times(5, 10.0);
    run.Speed = {5, 10, 25, 10, 5};
    Add(1, run);
    EXPECT_TRUE(ReadChannelSetup(*Graph, AutomaticAxisRange({0, 30})).LeftAxis.Automatic);
    TChannelSetupEdits edits = ReadChannelSetup(*Graph, AutomaticAxisRange({0, 25}));
    EXPECT_FALSE(edits.LeftAxis.Automatic);
    edits.LeftAxis.Automatic = true;
    EXPECT_EQ(ApplyChannelSetup(*Graph, edits, '.').LeftAxis, AutomaticAxisRange({0, 30}));
}

// The rule every automatic axis fits by: what it shows, with room at each end; an end at 0
// stays at 0 (speeds and other values from 0 up do not get a negative part).
TEST(AutomaticAxis, SpansWhatItShowsWithRoomAtEachEnd)
{
    const struct {
        const char *Name;
        TRange Values, Axis;
    } cases[] = {
        {"constant 50 km/h", {50, 50}, {47.5, 52.5}},
        {"speed from rest to 130 km/h", {0, 130}, {0, 136.5}},
        {"both sides of 0", {-2, 8}, {-2.5, 8.5}},
        {"all below 0", {-8, -2}, {-8.3, -1.7}},
        {"up to 0", {-10, 0}, {-10.5, 0}},
        {"nothing but 0", {0, 0}, {0, 1}},
        {"constant below 0", {-4, -4}, {-4.2, -3.8}},
    };
    for (const auto &c : cases) {
        const TRange axis = AutomaticAxisRange(c.Values);
        EXPECT_DOUBLE_EQ(axis.Min, c.Axis.Min) << c.Name;
        EXPECT_DOUBLE_EQ(axis.Max, c.Axis.Max) << c.Name;
        EXPECT_LT(axis.Min, axis.Max) << c.Name;
    }
    EXPECT_DOUBLE_EQ(SymmetricAxisRange({-3, 2}).Min, -3.15);
    EXPECT_DOUBLE_EQ(SymmetricAxisRange({-3, 2}).Max, 3.15);
    EXPECT_EQ(SymmetricAxisRange({0, 0}), (TRange{-1, 1}));
}
