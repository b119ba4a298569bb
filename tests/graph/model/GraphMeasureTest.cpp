#include "GraphModelFixture.h"

#include "core/model/ChannelCatalogue.h"
#include "graph/model/GraphMeasure.h"

namespace
{
class GraphMeasureTest : public GraphModelFixture
{
protected:
    // Speed 10, 20, 30, ... at 10 Hz; satellites and heading as given.
    THandRun Run(int n, std::vector<double> sats = {})
    {
        THandRun run;
        run.Time = Times(n, 10.0);
        for (int k = 0; k < n; ++k) {
            run.Speed.push_back(10.0 * (k + 1));
            run.Distance.push_back(k * 2.0);
            run.Channels[ChHeading].push_back(100.0 + k);
        }
        if (sats.empty())
            sats.assign(static_cast<size_t>(n), 8.0);
        run.Channels[ChSatellites] = sats;
        return run;
    }
    void Show(int channel)
    {
        Graph->ChannelInfos[static_cast<size_t>(channel)].Visible = true;
        for (int r = 1; r <= GraphRunCount; ++r)
            if (Graph->HasRun(r))
                Graph->SmoothChannel(channel, r);
    }
    TMeasureTable Measure(int run, int fromSample, int toSample)
    {
        StartMeasure(*Graph, Graph->TraceXAt(1, fromSample), Measures);
        EXPECT_TRUE(EndMeasure(*Graph, Graph->TraceXAt(1, toSample), Measures));
        return BuildMeasureTable(*Graph, run, Measures[static_cast<size_t>(run)], "run");
    }
    // The row whose label starts with the text.
    static const std::array<QString, MeasureColumns> &Row(const TMeasureTable &t,
                                                          const QString &label)
    {
        for (const auto &row : t.Rows)
            if (row[0].startsWith(label))
                return row;
        static const std::array<QString, MeasureColumns> none{};
        return none;
    }
    TRunMeasures Measures{};
};

TEST_F(GraphMeasureTest, StartColumnIsTheEarlierSampleWhicheverCursorCameFirst)
{
    Add(1, Run(50));
    Show(2); // heading
    const struct {
        int From, To;
    } cases[] = {{10, 30}, {30, 10}};
    for (const auto &c : cases) {
        const TMeasureTable t = Measure(1, c.From, c.To);
        const auto &time = Row(t, "Time");
        EXPECT_EQ(time[1], "1.000") << c.From;
        EXPECT_EQ(time[2], "3.000") << c.From;
        EXPECT_EQ(time[3], "2.000") << c.From;
        EXPECT_EQ(time[4], "------");
        const auto &speed = Row(t, "Speed");
        EXPECT_EQ(speed[1], "110.000");
        EXPECT_EQ(speed[2], "310.000");
        EXPECT_EQ(speed[4], "310.000");
        EXPECT_EQ(speed[5], "110.000");
        EXPECT_EQ(speed[6], "210.000"); // samples 10..30
        const auto &distance = Row(t, "Distance");
        EXPECT_EQ(distance[3], "40.000");
        const auto &heading = Row(t, "Heading");
        EXPECT_EQ(heading[1], "110.000");
        EXPECT_EQ(heading[3], "20.000");
        EXPECT_EQ(heading[6], "120.000");
    }
}

// Both ends between the same two samples: the sample numbers are equal, so the ends' own places
// tell which one comes first, whichever way the band was drawn.
TEST_F(GraphMeasureTest, ABandInsideOneSampleStepKeepsItsEarlierEndFirst)
{
    // Start, end and difference of the bottom axis's row, of speed and of heading.
    using TColumns = std::array<const char *, 3>;
    const struct {
        const char *Name;
        int GraphType;
        double From, To;
        TColumns X, Speed, Heading;
    } cases[] = {
        {"time, drawn left to right", 0, 1.02, 1.08, TColumns{"1.020", "1.080", "0.060"},
         TColumns{"112.000", "118.000", "6.000"}, TColumns{"110.200", "110.800", "0.600"}},
        {"time, drawn right to left", 0, 1.08, 1.02, TColumns{"1.020", "1.080", "0.060"},
         TColumns{"112.000", "118.000", "6.000"}, TColumns{"110.200", "110.800", "0.600"}},
        {"distance, drawn left to right", 1, 20.5, 21.5, TColumns{"20.500", "21.500", "1.000"},
         TColumns{"112.500", "117.500", "5.000"}, TColumns{"110.250", "110.750", "0.500"}},
        {"distance, drawn right to left", 1, 21.5, 20.5, TColumns{"20.500", "21.500", "1.000"},
         TColumns{"112.500", "117.500", "5.000"}, TColumns{"110.250", "110.750", "0.500"}},
    };
    for (const auto &c : cases) {
        Graph->GraphType = c.GraphType;
        Add(1, Run(50));
        Show(2);
        StartMeasure(*Graph, c.From, Measures);
        ASSERT_TRUE(EndMeasure(*Graph, c.To, Measures)) << c.Name;
        ASSERT_EQ(Measures[1].SampleAtStart, Measures[1].SampleAtEnd) << c.Name;
        const TMeasureTable t = BuildMeasureTable(*Graph, 1, Measures[1], "run");
        const auto &x = Row(t, c.GraphType == 1 ? "Distance" : "Time");
        const auto &speed = Row(t, "Speed");
        const auto &heading = Row(t, "Heading");
        for (size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(x[k + 1].toStdString(), c.X[k]) << c.Name << ", column " << k + 1;
            EXPECT_EQ(speed[k + 1].toStdString(), c.Speed[k]) << c.Name << ", column " << k + 1;
            EXPECT_EQ(heading[k + 1].toStdString(), c.Heading[k]) << c.Name << ", column " << k + 1;
        }
    }
}

// Every row reads a band's end where it lies, between two samples as the grid does: a row taken
// at the sample before put a distance 0.19 s from the time beside it (27.778 for 33.056 at 5 Hz
// and 100 km/h), and two rows of the same table disagreed. With no speed row in the grid ("Show
// Selected Channels Only" and speed unticked) the speed, or the distance against time, comes
// from the samples, read there too: the sample's own read 125.000 for 127.500 at 1.1 s.
TEST_F(GraphMeasureTest, EveryRowReadsABandsEndBetweenItsSamples)
{
    const struct {
        const char *Name;
        int GraphType; // 0 speed against time, 1 against distance, 2 distance against time
        bool SpeedRow;
        double To; // the band runs from 0
        const char *Row, *End;
    } cases[] = {
        {"distance at 1.19 s", 0, true, 1.19, "Distance", "33.056"},
        {"time at 33 m", 1, true, 33.0, "Time", "1.188"},
        {"speed at 1.1 s, distance against time", 2, true, 1.1, "Speed", "127.500"},
        {"speed at 1.1 s, no speed row", 0, false, 1.1, "Speed", "127.500"},
        {"speed at 33 m, no speed row", 1, false, 33.0, "Speed", "129.700"},
        {"distance at 1.1 s, distance against time, no distance row", 2, false, 1.1, "Distance",
         "30.556"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Graph->GraphType = c.GraphType;
        THandRun run;
        run.Rate = 5.0;
        run.Time = Times(50, 5.0);
        for (int k = 0; k < 50; ++k) {
            // 100 km/h travelled for distance and time; beside it a speed rising 5 km/h a
            // sample, to tell a speed between two samples from either sample's.
            run.Speed.push_back(100.0 + 5.0 * k);
            run.Distance.push_back(k * 100.0 / 3.6 / 5.0);
        }
        Add(1, run);
        Graph->SpeedGridRow = c.SpeedRow ? 3 : -1;
        StartMeasure(*Graph, 0.0, Measures);
        ASSERT_TRUE(EndMeasure(*Graph, c.To, Measures));
        const TMeasureTable t = BuildMeasureTable(*Graph, 1, Measures[1], "run");
        EXPECT_EQ(Row(t, c.Row)[2].toStdString(), c.End);
    }
}

// The statistics are those of the band: a sample before its start is not in it, and a band
// inside one sample step holds no sample at all, only its two ends.
TEST_F(GraphMeasureTest, StatisticsLeaveOutTheSampleBeforeTheBand)
{
    THandRun stop;
    stop.Rate = 5.0;
    stop.Time = Times(50, 5.0);
    for (int k = 0; k < 50; ++k) {
        stop.Speed.push_back(std::max(0.0, 100.0 - 9.80665 * 3.6 * k / 5.0)); // 1 g
        stop.Distance.push_back(k);
    }
    const struct {
        const char *Name;
        THandRun Run;
        double From, To;
        const char *Max, *Min, *Average;
    } cases[] = {
        // 64.696 km/h at 1.00 s was the maximum of a band starting at 1.19 s.
        {"a 5 Hz stop from 1.19 s", stop, 1.19, 2.0, "57.980", "29.390", "43.514"},
        {"drawn the other way", stop, 2.0, 1.19, "57.980", "29.390", "43.514"},
        // Speeds 110 and 120 either side; the band from 112 to 118.
        {"inside one step", Run(50), 1.02, 1.08, "118.000", "112.000", "115.000"},
        {"from a sample", Run(50), 1.0, 1.08, "118.000", "110.000", "110.000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Add(1, c.Run);
        StartMeasure(*Graph, c.From, Measures);
        ASSERT_TRUE(EndMeasure(*Graph, c.To, Measures));
        const auto &speed = Row(BuildMeasureTable(*Graph, 1, Measures[1], "run"), "Speed");
        EXPECT_EQ(speed[4].toStdString(), c.Max);
        EXPECT_EQ(speed[5].toStdString(), c.Min);
        EXPECT_EQ(speed[6].toStdString(), c.Average);
    }
}

// A heading's difference is the turn made along the band, step by step the short way: end minus
// start read -340 for a turn of 20 degrees to the right across north.
TEST_F(GraphMeasureTest, HeadingDifferenceIsTheTurnMade)
{
    const struct {
        const char *Name;
        std::vector<double> Headings;
        bool Backwards; // the band drawn from the last sample to the first
        const char *Difference;
    } cases[] = {
        {"right across north", {350, 355, 0, 5, 10}, false, "20.000"},
        {"drawn the other way", {350, 355, 0, 5, 10}, true, "20.000"},
        {"left across north", {10, 5, 0, 355, 350}, false, "-20.000"},
        {"north never crossed", {10, 20, 30}, false, "20.000"},
        {"a loop and a quarter", {0, 90, 180, 270, 0, 90}, false, "450.000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const int n = static_cast<int>(c.Headings.size());
        THandRun run = Run(n);
        run.Channels[ChHeading] = c.Headings;
        Add(1, run);
        Show(2);
        const TMeasureTable t = c.Backwards ? Measure(1, n - 1, 0) : Measure(1, 0, n - 1);
        EXPECT_EQ(Row(t, "Heading")[3].toStdString(), c.Difference);
    }
}

TEST_F(GraphMeasureTest, AnEndBetweenTwoSamplesCountsForTheMaximumAndTheMinimum)
{
    Add(1, Run(50));
    Show(2);
    // Heading rises by 1 a sample; the end lies halfway to sample 31.
    StartMeasure(*Graph, Graph->TraceXAt(1, 10), Measures);
    ASSERT_TRUE(EndMeasure(*Graph, Graph->TraceXAt(1, 30) + 0.05, Measures));
    TMeasureTable t = BuildMeasureTable(*Graph, 1, Measures[1], "run");
    EXPECT_EQ(Row(t, "Heading")[2], "130.500");
    EXPECT_EQ(Row(t, "Heading")[4], "130.500");
    // The other way round the same value is the start's and still the maximum.
    StartMeasure(*Graph, Graph->TraceXAt(1, 30) + 0.05, Measures);
    ASSERT_TRUE(EndMeasure(*Graph, Graph->TraceXAt(1, 10), Measures));
    t = BuildMeasureTable(*Graph, 1, Measures[1], "run");
    EXPECT_EQ(Row(t, "Heading")[4], "130.500");
    EXPECT_EQ(Row(t, "Heading")[5], "110.000");
}

// A file's run times are summed sample by sample, so late in a long run a sample's time lies a
// rounding error below its own hundredth (2304.199999999 for 2304.2 s at 10 Hz). The grid's
// cursor and run-time rows, cut to hundredths, read such a sample one hundredth early, and a
// measure ending on it gave 4.190 s beside the distance covered in 4.2 s.
TEST_F(GraphMeasureTest, ABandEndingOnALateSampleMeasuresItsWholeTime)
{
    for (const double rate : {5.0, 10.0, 20.0, 50.0, 100.0}) {
        SCOPED_TRACE(rate);
        const int n = static_cast<int>(3600 * rate) + 1; // an hour
        THandRun run;
        run.Rate = rate;
        run.Time.assign(static_cast<size_t>(n), 0.0);
        for (size_t k = 1; k < run.Time.size(); ++k)
            run.Time[k] = run.Time[k - 1] + 1.0 / rate; // as the file reader sums them
        run.Speed.assign(static_cast<size_t>(n), 36.0);
        for (int k = 0; k < n; ++k)
            run.Distance.push_back(10.0 * k / rate);
        // The sample whose summed time lies furthest below its own.
        int late = 0;
        for (int k = 1; k < n; ++k)
            if (k / rate - run.Time[static_cast<size_t>(k)] >
                late / rate - run.Time[static_cast<size_t>(late)])
                late = k;
        Add(1, run);
        Show(RunTimeGraphChannel);

        const TRunCursorCells cells = Graph->CursorCells(1, Graph->TraceXAt(1, late));
        const std::string seconds = QString::number(late / rate, 'f', 2).toStdString();
        EXPECT_EQ(cells.Cursor.toStdString(), seconds);
        EXPECT_EQ(cells.Values[RunTimeGraphChannel].toStdString(), seconds);

        const TMeasureTable t = Measure(1, 0, late);
        const std::string whole = QString::number(late / rate, 'f', 3).toStdString();
        for (const char *row : {"Time (secs)", "Time (Seconds)"}) {
            EXPECT_EQ(Row(t, row)[2].toStdString(), whole) << row;
            EXPECT_EQ(Row(t, row)[3].toStdString(), whole) << row;
        }
        EXPECT_EQ(Row(t, "Distance")[3].toStdString(),
                  QString::number(10.0 * late / rate, 'f', 3).toStdString());
    }
}

TEST_F(GraphMeasureTest, BothCursorsOnOneSampleAverageThatSample)
{
    Add(1, Run(50));
    const TMeasureTable t = Measure(1, 20, 20);
    const auto &speed = Row(t, "Speed");
    EXPECT_EQ(speed[3], "0.000");
    EXPECT_EQ(speed[6], "210.000");
}

TEST_F(GraphMeasureTest, SatelliteAveragesRoundHalfToEven)
{
    const struct {
        std::vector<double> Sats;
        const char *Average;
    } cases[] = {{{7, 8, 7, 8}, "8.000"}, {{6, 7, 6, 7}, "6.000"}, {{5, 5, 6, 6}, "6.000"}};
    for (const auto &c : cases) {
        Add(1, Run(4, c.Sats));
        Show(6);
        const TMeasureTable t = Measure(1, 0, 3);
        EXPECT_EQ(Row(t, "Satellites")[6], c.Average) << c.Sats[0] << c.Sats[1];
    }
}

// A heading's average goes the short way round north, as the grid interpolates it; a stretch
// that never crosses north keeps the plain mean, and a step of exactly 180 degrees is taken as
// it stands.
TEST_F(GraphMeasureTest, HeadingAverageGoesTheShortWayRoundNorth)
{
    const struct {
        const char *Name;
        std::vector<double> Headings;
        const char *Average;
    } cases[] = {
        {"driving north", {356, 358, 0, 2, 4}, "0.000"},
        {"two samples either side", {358, 2}, "0.000"},
        {"back the other way", {2, 358}, "0.000"},
        {"north up to rounding", {4.86, 355.14}, "0.000"},
        {"ending just past north", {358, 359, 1}, "359.333"},
        {"starting just past north", {1, 359, 359}, "359.667"},
        {"to and fro", {350, 10, 350}, "356.667"},
        {"north never crossed", {10, 20, 30}, "20.000"},
        {"a wide turn, north never crossed", {0, 0, 90}, "30.000"},
        {"exactly 180 apart", {90, 270}, "180.000"},
    };
    for (const auto &c : cases) {
        const int n = static_cast<int>(c.Headings.size());
        THandRun run = Run(n);
        run.Channels[ChHeading] = c.Headings;
        Add(1, run);
        Show(2);
        const TMeasureTable t = Measure(1, 0, n - 1);
        EXPECT_EQ(Row(t, "Heading")[6].toStdString(), c.Average) << c.Name;
    }
}

TEST_F(GraphMeasureTest, RunsOfDifferentLengthsEachMeasureTheirOwnSamples)
{
    Add(1, Run(100));
    THandRun shorter = Run(40);
    for (double &v : shorter.Speed)
        v += 1.0;
    Add(2, shorter);
    TMeasureTable main = Measure(1, 5, 35);
    const TMeasureTable second = BuildMeasureTable(*Graph, 2, Measures[2], "second");
    EXPECT_EQ(Row(second, "Speed")[1], "61.000");
    EXPECT_EQ(Row(second, "Speed")[2], "361.000");
    EXPECT_EQ(Row(main, "Speed")[2], "360.000");
    // An end beyond the shorter run drops the whole measure.
    StartMeasure(*Graph, Graph->TraceXAt(1, 5), Measures);
    EXPECT_FALSE(EndMeasure(*Graph, Graph->TraceXAt(1, 60), Measures));
}

TEST_F(GraphMeasureTest, HiddenChannelsHaveNoRowAndAMissingSpeedComesFromTheSamples)
{
    Add(1, Run(50));
    Show(2);
    Graph->SpeedGridRow = -1; // speed has no grid row
    TMeasureTable t = Measure(1, 10, 20);
    EXPECT_EQ(t.Rows.size(), 3u + 1u);
    EXPECT_EQ(Row(t, "Speed")[1], "110.000");
    EXPECT_DOUBLE_EQ(Measures[1].SpeedAtStart, 110.0);
    Graph->ChannelInfos[2].Visible = false;
    t = BuildMeasureTable(*Graph, 1, Measures[1], "run");
    EXPECT_EQ(t.Rows.size(), 3u);
}

// The clock is hhmmss.ss: a difference of two such numbers is no time at all (4040.2 for
// 0.2 s across noon), so its row shows the two ends only.
TEST_F(GraphMeasureTest, TheUtcTimeRowShowsOnlyItsEnds)
{
    THandRun run = Run(4);
    run.Channels[ChTime] = {115959.9, 120000.0, 120000.1, 120000.2};
    Add(1, run);
    Show(15);
    const TMeasureTable t = Measure(1, 0, 2);
    const auto &row = Row(t, "UTC Time");
    EXPECT_EQ(row[1], "115959.900");
    EXPECT_EQ(row[2], "120000.100");
    for (int c = 3; c <= 6; ++c)
        EXPECT_EQ(row[size_t(c)], "------") << "column " << c;
}

TEST_F(GraphMeasureTest, SavedFilesCarryTheNameHeadingsAndCells)
{
    TMeasureTable t;
    t.RunName = "main, 1.kvo";
    t.Rows.push_back({"Time (secs)", "1.000", "3.000", "2.000", "------", "------", "------"});
    const QByteArray csv = MeasureCsv(t);
    EXPECT_EQ(csv, ",,,\"main, 1.kvo\",,,\r\n"
                   "Channel,Start Value,End Value,Difference,Maximum,Minimum,Average\r\n"
                   "Time (secs),1.000,3.000,2.000,------,------,------\r\n");
    const QByteArray txt = MeasureTxt(t);
    EXPECT_TRUE(txt.startsWith("7,3\r\ncw 0,170\r\ncw 1,80\r\n"));
    EXPECT_TRUE(txt.contains("\r\n3,0,main, 1.kvo\r\n"));
    EXPECT_TRUE(txt.contains("\r\n1,1,Start Value\r\n"));
    EXPECT_TRUE(txt.endsWith("6,2,------\r\n"));
    EXPECT_FALSE(txt.contains("\r\n0,0,")); // empty cells are not written
}
} // namespace
