// A drift session as a user goes through it in the Tarvik edition: a drift run loaded, two
// sectors set on the chart, the replay at 5x scoring them into the results window, then a
// standing-start run through the "0-100" quick test into the report grid.
#include "../DriftUnderTest.h"

#include "core/files/FileRoutines.h"
#include "platform/widgets/LiveGauges.h"

TEST_F(DriftUnderTest, AReplayScoresTwoSectorsAndZeroToHundredTimesTheRun)
{
    OpenGraph();
    LoadMainRun(Write("drift.kvo", DriftCircle(140, 90)));
    ASSERT_EQ(GlobalVariables->FileData.GetSampleCount(0), 140);
    ASSERT_TRUE(GlobalVariables->SplitInfo.ReferenceSet);

    // Sector 1 over the narrower drift, sector 2 over the wider one.
    const struct {
        int Sample, Key;
        Qt::KeyboardModifiers Mods;
    } gates[] = {{60, Qt::Key_1, Qt::NoModifier},
                 {80, Qt::Key_1, Qt::ShiftModifier},
                 {95, Qt::Key_2, Qt::NoModifier},
                 {120, Qt::Key_2, Qt::ShiftModifier}};
    for (const auto &g : gates) {
        CursorTo(g.Sample);
        Key(g.Key, g.Mods);
    }
    ASSERT_TRUE(GlobalVariables->SectorTable[1].EndGate.IsSet());

    const kvo::TRunData before = TakeRun(*GlobalVariables, 1);
    const kvo::TRunData copy = before;
    PutRun(*GlobalVariables, 1, kvo::TRunData(before));

    Item("Replay5x")->trigger();
    Item("Replay_Item")->trigger();
    TDriftTools &tools = Tools();
    ASSERT_TRUE(tools.Replaying());
    // 10 Hz at five times: a tick every 20 ms.
    EXPECT_EQ(tools.Timer().interval(), 20);
    EXPECT_EQ(Tools().ReplayMenu()->title(), "Stop Replay");
    ASSERT_TRUE(WaitUntil([&] { return !Tools().Replaying(); }));
    EXPECT_EQ(Tools().ReplayMenu()->title(), "Replay");
    EXPECT_EQ(Tools().ReplaySample(), 140);
    EXPECT_EQ(Menu().Graph().SampleIndexAt(1, Menu().CursorX()), 139);

    TDriftResults *results = Tools().Results();
    ASSERT_NE(results, nullptr);
    // Round the circle at 60 km/h, 27 degrees a second is 0.80 g to the side.
    const struct {
        int Sector;
        const char *Peak, *G, *Speed, *Score;
    } expected[] = {{1, "30 @ 60km/h", "0.80", "60.00", "7.90"},
                    {2, "45 @ 60km/h", "0.80", "60.00", "9.18"}};
    for (const auto &e : expected) {
        EXPECT_EQ(results->Cell(e.Sector, 1), e.Peak) << e.Sector;
        EXPECT_EQ(results->Cell(e.Sector, 2), e.G) << e.Sector;
        EXPECT_EQ(results->Cell(e.Sector, 3), e.Speed) << e.Sector;
        EXPECT_EQ(results->Cell(e.Sector, 5), e.Score) << e.Sector;
        EXPECT_FALSE(results->Armed(e.Sector)) << e.Sector;
    }
    EXPECT_EQ(results->Cell(3, 5), "");
    // The meter and the plot followed the cursor to the last sample.
    EXPECT_DOUBLE_EQ(Tools().Meter()->Meter()->Position(), 45.0);
    EXPECT_NEAR(Tools().Plot()->Series()->data()->at(0)->key, 0.80, 0.005);
    // The replay and the scoring only read the run.
    const kvo::TRunData after = TakeRun(*GlobalVariables, 1);
    EXPECT_TRUE(after.D == copy.D && after.F == copy.F && after.B == copy.B);
    PutRun(*GlobalVariables, 1, kvo::TRunData(after));

    // "Drift Mode" scores the whole run at once to the same results.
    results->ClearResults();
    Item("DriftMode_Item")->trigger();
    EXPECT_EQ(Tools().Results()->Cell(2, 5), "9.18");

    LoadMainRun(Write("starts.kvo", TwoStandingStarts()));
    ASSERT_EQ(GlobalVariables->UnitsOfMeasurement.SpeedUnit, SpeedKmh);
    QMenu *accel = Tools().AccelMenu();
    accel->popup({0, 0}); // opening rebuilds the captions
    accel->hide();
    QAction *zeroToHundred = accel->actions().at(1);
    ASSERT_EQ(zeroToHundred->text(), "0-100 km/h");
    zeroToHundred->trigger();
    ASSERT_NE(Report(), nullptr);
    // The drift windows make way for the test.
    EXPECT_EQ(Tools().Results(), nullptr);
    const auto ends = [&] { return Rows().filter(QRegularExpression("\\|Speed End$")); };
    ASSERT_TRUE(WaitUntil([&] { return ends().size() == 2 && !Report()->FileScanRunning(); }))
        << Rows().join('\n').toStdString();
    const TTestConditions &test = Report()->Conditions();
    EXPECT_TRUE(test.EndSpeedOn);
    EXPECT_DOUBLE_EQ(test.EndSpeed, 100);
    // Time is the third column of the acceleration test: from moving off to 100 km/h, 49
    // samples at 2 km/h a sample, then 24 at 4.
    EXPECT_EQ(ends()[0].section('|', 2, 2), "4.90");
    EXPECT_EQ(ends()[1].section('|', 2, 2), "2.40");
}
