// The timing step of real-time lap timing: laps, splits and last sectors from gate crossings,
// the rules of the separate finish line and of split times from start / finish, and the time
// text of the table.
#include "LapTimingFixture.h"

#include "platform/NumberFormat.h"

#include <optional>
#include <vector>

TEST(LapTimeText, RoundsToHundredthsBeforeSplittingMinutesFromSeconds)
{
    const struct {
        double seconds;
        const char *text;
    } cases[] = {
        {83.456, "01:23.46"}, {119.996, "02:00.00"}, {59.996, "01:00.00"}, {0.0, "00:00.00"},
        {3601.5, "60:01.50"}, {5.004, "00:05.00"},   {-5.0, "-00:05.00"},  {-0.001, "00:00.00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatLapTime(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
    EXPECT_TRUE(FormatLapTime(std::nan("")).isEmpty());
}

TEST(LapTimeText, UsesTheProgramsDecimalSeparator)
{
    const char previous = DecimalSeparator();
    SetDecimalSeparator(',');
    EXPECT_EQ(FormatLapTime(83.25), QStringLiteral("01:23,25"));
    SetDecimalSeparator(previous);
}

using LapTimes = LapTimingFixture;

// A table of up to 255 splits and any number of laps must reach paper whole: every cell on
// one page, inside it, under its own row and lap headers.
TEST(LapTimesPrint, TimesPrintoutCarriesEveryRow)
{
    const struct {
        const char *name;
        int splits;
        int laps;
        QSize page;
        size_t pages;
    } cases[] = {
        // About A4 portrait at 96 dpi: 52 rows of 21 px, the lap headers and 51 more; five
        // laps across.
        {"60 splits", 60, 1, {718, 1100}, 2},
        {"no split", 0, 1, {718, 1100}, 1},
        {"255 splits, laps across", 255, 12, {718, 1100}, 6 * 3},
        {"a page smaller than a row", 2, 2, {10, 10}, 2 * 4},
    };
    const int headerWidth = 130, columnWidth = 100, rowHeight = 21;
    for (const auto &c : cases) {
        TLapTimesTable table;
        table.Reset(c.splits);
        table.SetColumnCount(c.laps + 1);
        const auto pages = LayOutLapTimes(table, c.page, headerWidth, columnWidth, rowHeight);
        EXPECT_EQ(pages.size(), c.pages) << c.name;
        std::vector<int> placed(size_t(table.ColumnCount() * table.RowCount()));
        for (const TTimesPage &p : pages) {
            ASSERT_GE(p.Laps, 1) << c.name;
            ASSERT_GE(p.Rows, 1) << c.name;
            if (c.page.height() >= 2 * rowHeight) {
                EXPECT_LE((p.Rows + 1) * rowHeight, c.page.height()) << c.name;
            }
            if (c.page.width() >= headerWidth + columnWidth) {
                EXPECT_LE(headerWidth + p.Laps * columnWidth, c.page.width()) << c.name;
            }
            for (int lap = p.FirstLap; lap < p.FirstLap + p.Laps; ++lap)
                for (int row = p.FirstRow; row < p.FirstRow + p.Rows; ++row)
                    if (lap >= 1 && lap < table.ColumnCount() && row >= 1 && row < table.RowCount())
                        ++placed[size_t(lap * table.RowCount() + row)];
                    else
                        ADD_FAILURE() << c.name << ": lap " << lap << " row " << row;
        }
        for (int lap = 1; lap < table.ColumnCount(); ++lap)
            for (int row = 1; row < table.RowCount(); ++row)
                EXPECT_EQ(placed[size_t(lap * table.RowCount() + row)], 1)
                    << c.name << ": lap " << lap << " row " << row;
    }
}

TEST_F(LapTimes, OneLapWithOneSplit)
{
    const struct {
        bool accumulative;
        const char *split;
        const char *lastSector;
        double startOfDay;
    } cases[] = {
        {false, "00:30.50", "00:52.75", Start},
        // From start / finish: the elapsed time less one sample period; no last sector.
        {true, "00:30.45", "N/A", Start},
        // The clock passes midnight (UTC, mid-morning in the Far East) before the split.
        {false, "00:30.50", "00:52.75", 86400 - 20},
        {true, "00:30.45", "N/A", 86400 - 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.accumulative << " from " << c.startOfDay);
        StartOfDay = c.startOfDay;
        tick = 0;
        timer = TLapTimer();
        timer.Accumulative = c.accumulative;
        table.Reset(1);
        SetGate(model->SplitInfo.StartFinish, 0);
        SetGate(model->SplitInfo.Splits[1], 1000);
        PassAt(10, 0);
        EXPECT_EQ(timer.LapCount, 1);
        EXPECT_EQ(table.ColumnCount(), 2);
        // The first crossing opens lap 1 without a last sector or an end time.
        EXPECT_TRUE(table.Cell(1, 3).isEmpty());
        EXPECT_FALSE(timer.LapEndTimes[0].isValid());
        PassAt(10 + 30.5, 1000);
        PassAt(10 + 83.25, 0);
        EXPECT_EQ(table.Cell(1, 1), QStringLiteral("01:23.25"));
        EXPECT_EQ(table.Cell(1, 2), QString::fromLatin1(c.split));
        EXPECT_EQ(table.Cell(1, 3), QString::fromLatin1(c.lastSector));
        EXPECT_EQ(table.Cell(2, 0), TLapTimesTable::LapHeader(2));
        EXPECT_EQ(timer.LapCount, 2);
        ASSERT_EQ(timer.LapEndTimes.size(), 2u);
        EXPECT_EQ(timer.LapEndTimes[1], lapEnd);
        // The running lap time of lap 2 follows the samples.
        Sample(500, -500);
        Sample(500, -500);
        EXPECT_EQ(table.Cell(2, 1), QStringLiteral("00:00.10"));
    }
}

TEST_F(LapTimes, SpeedAtTheGateIsRecordedForTheLiveWindows)
{
    SetGate(model->SplitInfo.StartFinish, 0);
    SetGate(model->SplitInfo.Splits[1], 1000);
    PassAt(10, 0);
    PassAt(20, 1000);
    EXPECT_EQ(model->SplitInfo.SpeedAtStartFinish, 50);
    EXPECT_EQ(model->SplitInfo.SpeedAtSplit, 50);
}

TEST_F(LapTimes, NoLapStartsWithoutAStartFinishLine)
{
    SetGate(model->SplitInfo.Splits[1], 1000);
    PassAt(10, 0);
    PassAt(20, 1000);
    EXPECT_EQ(timer.LapCount, 0);
    EXPECT_TRUE(timer.WaitingForStart);
    EXPECT_TRUE(table.Cell(1, 2).isEmpty());
}

TEST_F(LapTimes, SeparateFinishLineClosesTheLapAndSplitsWaitForTheNextStart)
{
    SetGate(model->SplitInfo.StartFinish, 0);
    SetGate(model->SplitInfo.Splits[1], 1000);
    SetGate(model->SplitInfo.Finish, 2000);
    PassAt(10, 0);
    PassAt(40.5, 1000);
    lapEnd = lapEnd.addSecs(60);
    PassAt(93.25, 2000);
    EXPECT_TRUE(timer.WaitingForStart);
    EXPECT_EQ(table.Cell(1, 1), QStringLiteral("01:23.25"));
    EXPECT_EQ(table.Cell(1, 3), QStringLiteral("00:52.75"));
    ASSERT_EQ(timer.LapEndTimes.size(), 2u);
    EXPECT_EQ(timer.LapEndTimes[1], lapEnd);

    // While waiting: no running time, split crossings ignored.
    PassAt(100, 1000);
    EXPECT_EQ(table.Cell(1, 1), QStringLiteral("01:23.25"));
    EXPECT_EQ(table.Cell(1, 2), QStringLiteral("00:30.50"));
    // A second finish crossing writes the last sector again from the same lap start.
    PassAt(110, 2000);
    EXPECT_EQ(table.Cell(1, 3), QStringLiteral("01:09.50"));
    EXPECT_EQ(timer.LapCount, 1);

    // The next start opens lap 2 without writing a last sector for the finished lap 1.
    PassAt(120, 0);
    EXPECT_EQ(timer.LapCount, 2);
    EXPECT_EQ(table.Cell(1, 3), QStringLiteral("01:09.50"));
}

TEST_F(LapTimes, MissedSplitIsTimedFromItsOwnLapsStart)
{
    SetSplits(2);
    SetGate(model->SplitInfo.StartFinish, 0);
    SetGate(model->SplitInfo.Splits[1], 1000);
    SetGate(model->SplitInfo.Splits[2], 1500);
    PassAt(10, 0);
    PassAt(30, 1000);
    PassAt(60, 1500);
    PassAt(90, 0);
    EXPECT_EQ(table.Cell(1, 2), QStringLiteral("00:20.00"));
    EXPECT_EQ(table.Cell(1, 3), QStringLiteral("00:30.00"));
    EXPECT_EQ(table.Cell(1, 4), QStringLiteral("00:30.00"));
    // Lap 2 misses split 1: split 2 counts from the lap's start, not from lap 1's split 2.
    PassAt(135, 1500);
    PassAt(170, 0);
    EXPECT_TRUE(table.Cell(2, 2).isEmpty());
    EXPECT_EQ(table.Cell(2, 3), QStringLiteral("00:45.00"));
    EXPECT_EQ(table.Cell(2, 4), QStringLiteral("00:35.00"));
    EXPECT_EQ(table.Cell(2, 1), QStringLiteral("01:20.00"));
}

TEST_F(LapTimes, LastSectorEqualsTheLapTimeWhileNoSplitWasCrossed)
{
    SetGate(model->SplitInfo.StartFinish, 0);
    PassAt(10, 0);
    PassAt(70, 0);
    PassAt(135.5, 0);
    EXPECT_EQ(table.Cell(1, 3), QStringLiteral("01:00.00"));
    EXPECT_EQ(table.Cell(2, 3), QStringLiteral("01:05.50"));
    EXPECT_EQ(table.Cell(2, 1), QStringLiteral("01:05.50"));
    EXPECT_EQ(table.ColumnCount(), 4);
    EXPECT_EQ(timer.LapCount, 3);
}

TEST_F(LapTimes, ManyLapsGrowTheTableBeyondAByteOfLaps)
{
    SetGate(model->SplitInfo.StartFinish, 0);
    for (int lap = 0; lap <= 300; ++lap)
        PassAt(10 + 2.0 * lap, 0);
    EXPECT_EQ(timer.LapCount, 301);
    EXPECT_EQ(table.ColumnCount(), 302);
    EXPECT_EQ(table.Cell(300, 1), QStringLiteral("00:02.00"));
    EXPECT_EQ(table.Cell(300, 0), TLapTimesTable::LapHeader(300));
    // Reading and writing outside the table is harmless.
    table.SetCell(400, 1, QStringLiteral("x"));
    EXPECT_TRUE(table.Cell(400, 1).isEmpty());
    EXPECT_TRUE(table.Cell(1, 99).isEmpty());
}

// Setting or moving a gate rebuilds the table while a lap runs: that lap's times still reach it.
TEST_F(LapTimes, ATableRebuiltDuringALapKeepsThatLapsTimes)
{
    SetGate(model->SplitInfo.StartFinish, 0);
    PassAt(10, 0);
    PassAt(100, 0);
    ASSERT_EQ(timer.LapCount, 2);
    table.Reset(model->Constants.NumberOfSplits);
    PassAt(190, 0);
    EXPECT_EQ(timer.LapCount, 3);
    EXPECT_EQ(table.Cell(2, 0), TLapTimesTable::LapHeader(2));
    EXPECT_EQ(table.Cell(2, 1), QStringLiteral("01:30.00"));
    EXPECT_EQ(table.Cell(2, table.LastSectorRow()), QStringLiteral("01:30.00"));
}

TEST_F(LapTimes, ResetDataWaitsForTheNextStartAgain)
{
    SetGate(model->SplitInfo.StartFinish, 0);
    PassAt(10, 0);
    PassAt(20, 0);
    timer.ResetData();
    table.Reset(1);
    EXPECT_EQ(timer.LapCount, 0);
    EXPECT_TRUE(timer.WaitingForStart);
    EXPECT_EQ(table.ColumnCount(), 2);
    EXPECT_TRUE(table.Cell(1, 1).isEmpty());
    Sample(500, -500);
    EXPECT_TRUE(table.Cell(1, 1).isEmpty());
    PassAt(30, 0);
    EXPECT_EQ(timer.LapCount, 1);
}

// The gate test sees the positions relative to the reference point as lap timing fills them.
TEST_F(LapTimes, GateCasesThroughTheTimingStep)
{
    // Exact binary fractions of a minute, so a point on the gate line is exactly on it.
    model->SplitInfo.LongitudeScale = 1.0;
    const double u = 1.0 / 512;
    // Gate: point 1 (u, u), point 2 (2u, 2u) from the reference; its line is long + lat = 2u.
    TSplitRecord &gate = model->SplitInfo.StartFinish;
    gate.Long1 = RefLong + u;
    gate.Lat1 = RefLat + u;
    gate.Long2 = RefLong + 2 * u;
    gate.Lat2 = RefLat + 2 * u;
    const struct {
        const char *name;
        double prevLong, prevLat, curLong, curLat; // from the reference, minutes
        bool crossed;
    } cases[] = {
        {"crossing", 2 * u, 2 * u, u / 2, u / 2, true},
        {"current exactly on the line", u / 2, u / 2, 4 * u, -2 * u, true},
        {"previous exactly on the line", 4 * u, -2 * u, u / 2, u / 2, false},
        {"staying on one side", 3 * u, 3 * u, 2 * u, 2 * u, false},
        {"current on the reference longitude", 2 * u, 2 * u, 0, u / 2, true},
        {"previous on the reference latitude", 3 * u, 0, u / 2, u / 2, true},
    };
    for (const auto &c : cases) {
        timer = TLapTimer();
        model->SplitInfo.GateWidth = 25;
        TLapSample s;
        s.Satellites = 9;
        s.Longitude = RefLong + c.prevLong;
        s.Latitude = RefLat + c.prevLat;
        timer.PushSample(s);
        s.Longitude = RefLong + c.curLong;
        s.Latitude = RefLat + c.curLat;
        timer.PushSample(s);
        timer.UpdateTimes(*model, *maths, table, rate, lapEnd);
        EXPECT_EQ(timer.LapCount, c.crossed ? 1 : 0) << c.name;
    }
    // The first sample after opening (or after a sample without a position) has no previous
    // position: from the empty entry of the history the car would come from the equator, across
    // the line to a car parked just past it.
    for (const bool emptyEntry : {true, false}) {
        timer = TLapTimer();
        TLapSample s;
        s.Satellites = 9;
        if (!emptyEntry) {
            s.Longitude = RefLong + 3 * u;
            s.Latitude = RefLat + 3 * u;
            timer.PushSample(s);
            s.Longitude = s.Latitude = 0;
            timer.PushSample(s);
        }
        s.Longitude = RefLong + 1.5 * u;
        s.Latitude = RefLat + 1.5 * u;
        timer.PushSample(s);
        timer.UpdateTimes(*model, *maths, table, rate, lapEnd);
        EXPECT_EQ(timer.LapCount, 0) << (emptyEntry ? "first sample" : "after a lost position");
    }
}

TEST_F(LapTimes, GateWidthLimitsHowFarBesidePointOneACrossingCounts)
{
    SetGate(model->SplitInfo.StartFinish, 0); // point 1 at (0, 100)
    const struct {
        double besideMetres;
        bool crossed;
    } cases[] = {{0, true}, {24.5, true}, {25.5, false}, {-24.5, true}, {-40, false}};
    for (const auto &c : cases) {
        timer = TLapTimer();
        tick = 0;
        Sample(c.besideMetres, 99.5);
        Sample(c.besideMetres, 100.5);
        EXPECT_EQ(timer.LapCount, c.crossed ? 1 : 0) << c.besideMetres;
    }
}

TEST_F(LapTimes, GateKeysTakeTheNewestAndTheOldestPositionOfTheHistory)
{
    EXPECT_FALSE(timer.SetGate(*model, TLapTimer::GateStartFinish)); // no position yet
    for (int i = 0; i < 12; ++i)
        Sample(0, 10.0 * i);
    ASSERT_TRUE(timer.SetGate(*model, TLapTimer::GateStartFinish));
    const TSplitRecord &sf = model->SplitInfo.StartFinish;
    EXPECT_DOUBLE_EQ(sf.Lat1, LatOf(110));
    EXPECT_DOUBLE_EQ(sf.Lat2, LatOf(10));
    ASSERT_TRUE(timer.SetGate(*model, TLapTimer::GateFinish));
    EXPECT_DOUBLE_EQ(model->SplitInfo.Finish.Lat1, LatOf(110));

    // Splits fill the first free one; with all taken nothing changes.
    SetSplits(2);
    model->SplitInfo.Splits[1].Name = QStringLiteral("Hairpin");
    EXPECT_TRUE(timer.SetGate(*model, TLapTimer::GateSplit));
    Sample(0, 200);
    EXPECT_TRUE(timer.SetGate(*model, TLapTimer::GateSplit));
    EXPECT_DOUBLE_EQ(model->SplitInfo.Splits[2].Lat1, LatOf(200));
    EXPECT_FALSE(timer.SetGate(*model, TLapTimer::GateSplit));
    EXPECT_DOUBLE_EQ(model->SplitInfo.Splits[1].Lat1, LatOf(110));

    TLapTimer::ClearAllGates(*model);
    EXPECT_FALSE(model->SplitInfo.StartFinish.IsSet());
    EXPECT_FALSE(model->SplitInfo.Finish.IsSet());
    EXPECT_FALSE(model->SplitInfo.Splits[1].IsSet());
    EXPECT_EQ(model->SplitInfo.Splits[1].Name, QStringLiteral("Hairpin"));
}

// A gate key pressed soon after opening, or soon after a lost position, finds the older end of
// the history empty; the gate must still lie across the road the car drives.
TEST_F(LapTimes, GateKeyWithAShortHistoryLiesAcrossTheRoad)
{
    const struct {
        const char *name;
        std::vector<std::optional<double>> eastMetres; // oldest first; none: no position
        std::optional<double> pointTwoEast;            // none: the key is refused
    } cases[] = {
        {"one position", {0}, std::nullopt},
        {"two positions", {0, 10}, 0},
        {"three positions", {0, 10, 20}, 0},
        {"a lost position at the old end",
         {std::nullopt, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90},
         0},
        {"a lost position amid the history", {0, 10, std::nullopt, 30, 40}, 0},
    };
    for (const auto &c : cases) {
        timer = TLapTimer();
        tick = 0;
        TLapTimer::ClearAllGates(*model);
        // The road runs east, 100 m north of the reference.
        for (const auto &east : c.eastMetres) {
            if (east) {
                Sample(*east, 100);
            } else {
                timer.PushSample(TLapSample());
                ++tick;
            }
        }
        const bool set = timer.SetGate(*model, TLapTimer::GateStartFinish);
        const TSplitRecord &gate = model->SplitInfo.StartFinish;
        if (!c.pointTwoEast) {
            EXPECT_FALSE(set) << c.name;
            EXPECT_FALSE(gate.IsSet()) << c.name;
            continue;
        }
        ASSERT_TRUE(set) << c.name;
        EXPECT_DOUBLE_EQ(gate.Lat2, LatOf(100)) << c.name;
        EXPECT_DOUBLE_EQ(gate.Long2, LongOf(*c.pointTwoEast)) << c.name;
        // On along the road, 5 m north of it: the line runs north-south through point 1.
        const double pointOneEast = *c.eastMetres.back();
        Sample(pointOneEast - 1, 105);
        Sample(pointOneEast + 1, 105);
        EXPECT_EQ(timer.LapCount, 1) << c.name;
    }
}
