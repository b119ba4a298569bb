// A maths channel made through the graph module's window on a loaded run: the formula typed,
// the first sample confirmed, the channel named, and the new channel plotted on its own axis
// with the values the formula gives.
#include "../GraphUnderTest.h"

#include "graph/ui/MathsChannelWindow.h"

#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include "platform/widgets/ProgressToolbar.h"

#include <qcustomplot.h>

// The test runs the whole chain in order: the menu action opens the window, AskText supplies the
// name and then the units, FNotices answers the first-sample confirmation, and the channel store
// and the graph are checked afterwards. The run is written at a steady 72, so c*2+1 gives 2*72+1 =
// 145 on every sample, which is the value looked for on the axis and at sample 10.
TEST_F(GraphUnderTest, MathsChannelMadeInTheWindowIsPlottedOnItsOwnAxis)
{
    Load(WriteRun("main.kvo", 600, 10.0, 72.0), 1);
    OpenGraph();
    ASSERT_TRUE(Graph().HasRun(1));
    // Read before generating because a successful run adds exactly one extra channel, and the new
    // channel is then looked up at 300 plus the new count.
    const int before = GlobalVariables->FileData.ExtraChannelCount;

    QAction *item =
        Menu().NavigatorMenu()->findChild<QAction *>(QStringLiteral("GenerateChannel_Item"));
    ASSERT_TRUE(item);
    item->trigger();
    TMathsChannelWindow *window = TMathsChannelWindow::Instance();
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->ForReport());
    // Answers are taken with takeFirst, so the first prompt receives the name and the second the
    // units.
    QStringList answers{QStringLiteral("Drive [2] x"), QStringLiteral("sqrt km/h")};
    window->AskText = [&answers](const QString &, const QString &) -> std::optional<QString> {
        return answers.takeFirst();
    };
    window->Expression(1)->setText(QStringLiteral("c*2+1"));
    // This scripts the reply to the confirmation that shows the first sample's values. Ok lets
    // generation continue, while Cancel, as in the refusal cases below, stops it with nothing
    // made.
    FNotices.Answers = {TAnswer::Ok}; // the first sample's values
    EXPECT_TRUE(window->GenerateChannel());
    // Settle lets queued events run, so the window has closed and the graph has refreshed before
    // the checks.
    Settle();
    EXPECT_FALSE(TMathsChannelWindow::Instance()) << "the window closes after generating";

    ASSERT_EQ(GlobalVariables->FileData.ExtraChannelCount, before + 1);
    const TCANChannelData *channel = GlobalVariables->CANChannel(300 + before + 1);
    // "Drive [2] x" is stored as "Drive_{2}_", while the units keep their space and slash.
    EXPECT_EQ(channel->Name, QStringLiteral("Drive_{2}_"));
    EXPECT_EQ(channel->Units, QStringLiteral("sqrt km/h")) << "only the name is made file-safe";
    // The formula is stored upper-cased: the typed "c*2+1" is kept as "C*2+1".
    EXPECT_EQ(GlobalVariables->MathsData.Formula[0], QStringLiteral("C*2+1"));
    ASSERT_EQ(channel->GetSampleCount(1), 600);
    // The first, middle and last of the 600 samples are compared with Speed*2+1 from the same run.
    // The comparison is done as float so rounding does not fail it.
    for (int i : {0, 299, 599})
        EXPECT_FLOAT_EQ(float(channel->GetValue(1, i)),
                        float(GlobalVariables->StandardChannel.Speed.GetValue(1, i) * 2 + 1));

    // This is the graph's index for the new channel, derived the same way as in the measure test.
    // Its info already carries the name and units before the channel is shown.
    const int c = before + 1 + 23;
    TGraphChannelInfo &info = Graph().ChannelInfos[size_t(c)];
    EXPECT_EQ(info.Name, QStringLiteral("Drive_{2}_"));
    EXPECT_EQ(info.Units, QStringLiteral("sqrt km/h"));
    // Showing the channel gives it an axis. AxisIndex is only read after Settle, once the chart
    // has been rebuilt.
    Menu().ShowChannel(c, true);
    Settle();
    ASSERT_GE(info.AxisIndex, 0);
    QCPAxis *axis = Menu().Chart()->CustomAxis(info.AxisIndex);
    // An axis different from the plot's default yAxis shows that the channel got an axis of its
    // own rather than sharing the main one.
    EXPECT_NE(axis, Menu().Chart()->Plot()->yAxis);
    EXPECT_TRUE(axis->visible());
    EXPECT_EQ(axis->label(), info.AxisTitle);
    EXPECT_TRUE(axis->range().contains(145.0)) << "72 km/h doubled, plus one";
    EXPECT_NEAR(Graph().Run(1)->Channels[size_t(c)].Value(10), 145.0, 1e-3);
}

TEST_F(GraphUnderTest, MathsChannelOnAReportSectionGraphedAsTheMainRunFollowsTheSection)
{
    // The main run holds samples 101..300 of the working copy, whose speed alternates; its
    // distance counts from 0 at its own first sample.
    Load(WriteZigzagRun("main.kvo", 600, 40.0), 1);
    OpenGraph();
    // OpenAs answers the choice of where the section opens; returning 1 puts it in slot 1, the
    // main run.
    Menu().OpenAs = [] { return 1; };
    FMain->ShowGraphRun(101, 300, 1);
    Settle();
    ASSERT_EQ(Graph().Run(1)->SampleCount, 200);
    const TStandardChannelInfo_Double &distance = GlobalVariables->StandardChannel.Distance;
    // The working copy's distance is already positive at sample 101 while slot 1 starts at 0. The
    // "m" case can therefore only pass if slot 1 is computed from the section's own distance, not
    // copied from the working copy's samples 101 onward.
    ASSERT_GT(distance.GetValue(0, 101), 0.0);
    ASSERT_EQ(distance.GetValue(1, 0), 0.0);

    // Each case pairs a formula with a function that reads its expected value for a given slot and
    // sample from the standard channels: Speed*2 for "c*2", and Distance for "m".
    struct TCase {
        const char *Formula;
        double (*Expected)(const TGlobalVariables &, int slot, int sample);
    } const cases[] = {
        {"c*2", [](const TGlobalVariables &m, int slot,
                   int i) { return m.StandardChannel.Speed.GetValue(slot, i) * 2; }},
        {"m", [](const TGlobalVariables &m, int slot,
                 int i) { return m.StandardChannel.Distance.GetValue(slot, i); }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Formula);
        Menu()
            .NavigatorMenu()
            ->findChild<QAction *>(QStringLiteral("GenerateChannel_Item"))
            ->trigger();
        TMathsChannelWindow *window = TMathsChannelWindow::Instance();
        ASSERT_TRUE(window);
        QStringList answers{QStringLiteral("New"), QStringLiteral("x")};
        window->AskText = [&answers](const QString &, const QString &) -> std::optional<QString> {
            return answers.takeFirst();
        };
        window->Expression(1)->setText(QLatin1String(c.Formula));
        FNotices.Answers = {TAnswer::Ok};
        // Read inside the loop because each pass adds a channel, so this pass's channel sits one
        // past this count.
        const int before = GlobalVariables->FileData.ExtraChannelCount;
        ASSERT_TRUE(window->GenerateChannel());
        Settle();

        const TCANChannelData *channel = GlobalVariables->CANChannel(300 + before + 1);
        ASSERT_EQ(channel->GetSampleCount(0), 600);
        ASSERT_EQ(channel->GetSampleCount(1), 200);
        // Samples 0 to 2 cover the first turns of the alternating speed, and 199 is the section's
        // last sample.
        for (int k : {0, 1, 2, 199})
            EXPECT_FLOAT_EQ(float(channel->GetValue(1, k)),
                            float(c.Expected(*GlobalVariables, 1, k)))
                << "main run " << k;
        // Sample 101 is where the section starts in the working copy. Checking it shows that slot
        // 0 holds its own formula values, not the section's.
        for (int i : {0, 101, 599})
            EXPECT_FLOAT_EQ(float(channel->GetValue(0, i)),
                            float(c.Expected(*GlobalVariables, 0, i)))
                << "working copy " << i;
    }
}

// "LatAcc" or "yaw rate" saved as a channel's name came back from the file as the yaw sensor's
// channels, converted from sensor counts: the name box asks again until the name is one the file
// gives back.
TEST_F(GraphUnderTest, MathsChannelNameTheFileKeepsForItsOwnIsAskedAgain)
{
    Load(WriteRun("main.kvo", 100, 10.0, 36.0), 1);
    OpenGraph();
    const int before = GlobalVariables->FileData.ExtraChannelCount;
    Menu().NavigatorMenu()->findChild<QAction *>(QStringLiteral("GenerateChannel_Item"))->trigger();
    TMathsChannelWindow *window = TMathsChannelWindow::Instance();
    ASSERT_TRUE(window);
    // This records the text shown in the box at each prompt, so the test can see what was offered
    // when a name was asked for again.
    QStringList asked;
    // The answers are used in this order: "LatAcc" is refused, "yaw rate" is refused, "Lateral" is
    // accepted as the name, and "g" is taken as the units. That makes four prompts and two
    // refusals, and leaves the list empty.
    QStringList answers{QStringLiteral("LatAcc"), QStringLiteral("yaw rate"),
                        QStringLiteral("Lateral"), QStringLiteral("g")};
    window->AskText = [&](const QString &, const QString &shown) -> std::optional<QString> {
        asked << shown;
        return answers.takeFirst();
    };
    window->Expression(1)->setText(QStringLiteral("k"));
    // Cleared so that only the notices raised by this generation are counted.
    FNotices.Notices.clear();
    FNotices.Answers = {TAnswer::Ok};
    ASSERT_TRUE(window->GenerateChannel());
    Settle();

    ASSERT_EQ(GlobalVariables->FileData.ExtraChannelCount, before + 1);
    EXPECT_EQ(GlobalVariables->CANChannel(300 + before + 1)->Name, QStringLiteral("Lateral"));
    EXPECT_EQ(GlobalVariables->CANChannel(300 + before + 1)->Units, QStringLiteral("g"));
    EXPECT_TRUE(answers.isEmpty());
    ASSERT_EQ(asked.size(), 4);
    EXPECT_EQ(asked[1], QStringLiteral("LatAcc")) << "the refused name is offered to edit";
    QStringList refusals;
    for (const auto &notice : FNotices.Notices)
        if (notice.Text.contains(QStringLiteral("Enter another name")))
            refusals << notice.Text;
    ASSERT_EQ(refusals.size(), 2);
    EXPECT_TRUE(refusals[0].startsWith(QStringLiteral("\"LatAcc\""))) << refusals[0].toStdString();
    // The second refusal quotes "yaw_rate", so the name is made file-safe before it is checked
    // against the names the file keeps.
    EXPECT_TRUE(refusals[1].startsWith(QStringLiteral("\"yaw_rate\"")))
        << refusals[1].toStdString();
}

// Every case must make GenerateChannel fail and leave ExtraChannelCount unchanged. An empty Notice
// means only the count is checked.
TEST_F(GraphUnderTest, MathsChannelRefusalsLeaveTheFileAlone)
{
    Load(WriteRun("main.kvo", 100, 10.0, 36.0), 1);
    OpenGraph();
    const int before = GlobalVariables->FileData.ExtraChannelCount;
    struct TCase {
        const char *Formula;
        QList<TAnswer> Answers;
        const char *Notice; // part of the message shown, empty: none
    } const cases[] = {
        {"c*(2", {}, "Error in formula."},
        {"\"MX\"+c", {}, "\"MX\""},
        {"p*2", {}, "Error in formula 1"},
        {"c+1", {TAnswer::Cancel}, ""}, // the first sample's values not accepted
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Formula);
        // The window is opened directly rather than through the menu, and it is fetched again
        // through Instance on each pass.
        ShowMathsChannelWindow(*FMain, false, nullptr);
        TMathsChannelWindow *window = TMathsChannelWindow::Instance();
        ASSERT_TRUE(window);
        window->Expression(1)->setText(QLatin1String(c.Formula));
        FNotices.Notices.clear();
        // Most cases script no answer. The last one answers Cancel to a valid formula, so it is
        // the refused confirmation alone that stops the channel.
        FNotices.Answers = c.Answers;
        EXPECT_FALSE(window->GenerateChannel());
        Settle();
        // *c.Notice is false for the empty string, so the Cancel case skips the notice check.
        if (*c.Notice) {
            ASSERT_FALSE(FNotices.Notices.isEmpty());
            EXPECT_TRUE(FNotices.Notices.last().Text.contains(QLatin1String(c.Notice)))
                << FNotices.Notices.last().Text.toStdString();
        }
        EXPECT_EQ(GlobalVariables->FileData.ExtraChannelCount, before);
    }
}

// The report generator's load reads its file into the working copy alone; the graph keeps its
// main run. A channel worked out then would be the report's file's, in values and count.
TEST_F(GraphUnderTest, MathsChannelIsRefusedWhileTheReportsFileIsInTheWorkingCopy)
{
    const QString main = WriteRun("main.kvo", 600, 10.0, 36.0);
    Load(main, 1);
    OpenGraph();
    // LoadIntoRepGenTag fills slot 0 with the 900-sample report file while slot 1 keeps the
    // 600-sample main run. The two asserts confirm that split before any generation.
    Load(WriteRun("report.kvo", 900, 20.0, 72.0), TMain::LoadIntoRepGenTag);
    ASSERT_EQ(GlobalVariables->FileData.GetSampleCount(0), 900);
    ASSERT_EQ(GlobalVariables->FileData.GetSampleCount(1), 600);
    // The whole generation is wrapped so it can run once while refused and once while allowed. It
    // returns false early when no window opened, so the later expectations still run.
    auto generate = [this] {
        ShowMathsChannelWindow(*FMain, false, nullptr);
        TMathsChannelWindow *window = TMathsChannelWindow::Instance();
        EXPECT_TRUE(window);
        if (!window)
            return false;
        QStringList answers{QStringLiteral("Double"), QStringLiteral("km/h")};
        // Captured by value and mutable, so each call of generate starts with its own fresh name
        // and units.
        window->AskText = [answers](const QString &, const QString &) mutable {
            return std::optional<QString>(answers.takeFirst());
        };
        window->Expression(1)->setText(QStringLiteral("c*2"));
        FNotices.Notices.clear();
        FNotices.Answers = {TAnswer::Ok};
        const bool made = window->GenerateChannel();
        Settle();
        return made;
    };
    const int before = GlobalVariables->FileData.ExtraChannelCount;
    EXPECT_FALSE(generate());
    ASSERT_FALSE(FNotices.Notices.isEmpty());
    EXPECT_TRUE(FNotices.Notices.last().Text.contains(QLatin1String("another file")))
        << FNotices.Notices.last().Text.toStdString();
    EXPECT_EQ(GlobalVariables->FileData.ExtraChannelCount, before);
    // The channel slot the refused generation would have filled holds no samples for the main run.
    EXPECT_EQ(GlobalVariables->CANChannel(300 + before + 1)->GetSampleCount(1), 0);

    // The main run read again is the working copy again.
    Load(main, 1);
    // After the reload, slot 0 again holds the main run, so the same steps now succeed.
    ASSERT_TRUE(generate());
    const TCANChannelData *channel = GlobalVariables->CANChannel(300 + before + 1);
    ASSERT_EQ(channel->GetSampleCount(1), 600);
    // The main run is written at 36, so c*2 gives 72 at its last sample, index 599.
    EXPECT_FLOAT_EQ(float(channel->GetValue(1, 599)), 72.0f);
}

TEST_F(GraphUnderTest, MathsChannelGenerationShowsProgressAndStopsWhenAborted)
{
    // 70000 samples make generation return to the event loop between chunks, which is where the
    // zero-delay timer fires.
    Load(WriteRun("long.kvo", 70000, 100.0, 50.0), 1);
    OpenGraph();
    const int before = GlobalVariables->FileData.ExtraChannelCount;
    ShowMathsChannelWindow(*FMain, false, nullptr);
    TMathsChannelWindow *window = TMathsChannelWindow::Instance();
    ASSERT_TRUE(window);
    window->Expression(1)->setText(QStringLiteral("c/2"));
    FNotices.Answers = {TAnswer::Ok};
    bool shown = false;
    int position = 0;
    // Runs from the event loop the generation turns between chunks.
    QTimer::singleShot(0, window, [&] {
        // Read during generation: the position must lie strictly between 0 and 70000, so the bar
        // has moved but the run has not finished.
        shown = FMain->Progress().ToolbarVisible();
        position = FMain->Progress().BarPosition();
        // Triggering Abort_Item from inside the run makes GenerateChannel return false, hides the
        // toolbar and leaves the channel count unchanged.
        window->findChild<QAction *>(QStringLiteral("Abort_Item"))->trigger();
    });
    EXPECT_FALSE(window->GenerateChannel());
    Settle();
    EXPECT_TRUE(shown);
    EXPECT_GT(position, 0);
    EXPECT_LT(position, 70000);
    EXPECT_FALSE(FMain->Progress().ToolbarVisible());
    EXPECT_EQ(GlobalVariables->FileData.ExtraChannelCount, before);
}

// A load let in by the generation's progress would replace the run the generator is writing
// into, at the old run's length: it is refused until the channel is made, which then holds
// the formula's values of the run it started on.
TEST_F(GraphUnderTest, MathsChannelGenerationHoldsOffALoadUntilItEnds)
{
    Load(WriteRun("long.kvo", 70000, 100.0, 50.0), 1);
    const QString other = WriteRun("short.kvo", 2000, 10.0, 100.0);
    OpenGraph();
    const int before = GlobalVariables->FileData.ExtraChannelCount;
    ShowMathsChannelWindow(*FMain, false, nullptr);
    TMathsChannelWindow *window = TMathsChannelWindow::Instance();
    ASSERT_TRUE(window);
    window->AskText = [](const QString &, const QString &) -> std::optional<QString> {
        return QStringLiteral("Half");
    };
    window->Expression(1)->setText(QStringLiteral("c/2"));
    FNotices.Answers = {TAnswer::Ok};
    // generating stays true until GenerateChannel returns, so loadArrivedInside shows whether the
    // timer's Load ran during generation.
    bool generating = true, loadArrivedInside = false;
    QTimer::singleShot(0, window, [&] {
        loadArrivedInside = generating;
        // This 2000-sample load is refused. The checks after it find long.kvo still loaded with
        // 70000 samples, and the channel filled from that file.
        Load(other, 1);
    });
    EXPECT_TRUE(window->GenerateChannel());
    generating = false;
    Settle();
    EXPECT_TRUE(loadArrivedInside);
    QString name;
    GlobalVariables->FileData.GetFileName(1, name);
    EXPECT_EQ(QFileInfo(name).fileName(), QStringLiteral("long.kvo"));
    ASSERT_EQ(GlobalVariables->FileData.GetSampleCount(0), 70000);
    ASSERT_EQ(GlobalVariables->FileData.ExtraChannelCount, before + 1);
    const TCANChannelData *channel = GlobalVariables->CANChannel(300 + before + 1);
    ASSERT_EQ(channel->GetSampleCount(0), 70000);
    // The start, middle and end of slot 0 are compared with Speed/2 of the same long run.
    for (int i : {0, 35000, 69999})
        EXPECT_FLOAT_EQ(float(channel->GetValue(0, i)),
                        float(GlobalVariables->StandardChannel.Speed.GetValue(0, i) / 2))
            << i;
    // Nothing of the refused load is left to be opened by the next one.
    if (KVO_File_Routines) {
        // Only checked when the file routines exist. NamePreset false means the refused load left
        // no file name set up for the next load to open.
        EXPECT_FALSE(KVO_File_Routines->Routines().FileInfo.NamePreset);
    }
}
