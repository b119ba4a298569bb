// The graph module end to end: a main run, a compare run at another log rate and a circuit
// map, loaded through the main window's items; the cursor stepped by keys on the chart; every
// step checked in the data grid and on the map against the graph model.
#include "../GraphUnderTest.h"

#include <QTableWidget>

#include <qcustomplot.h>

TEST_F(GraphUnderTest, CursorStepsByKeysKeepGridAndMapInStepWithTheModel)
{
    Load(WriteRun("main.kvo", 600, 10.0, 72.0, 30.0), 1);
    OpenGraph();
    Load(WriteRun("compare.kvo", 200, 5.0, 54.0, 60.0), 2);
    Load(WriteRun("circuit.kvo", 400, 10.0, 90.0, 200.0), 5);
    TGraphModel &g = Graph();
    ASSERT_TRUE(g.HasRun(1));
    ASSERT_TRUE(g.HasRun(2));
    ASSERT_TRUE(g.CircuitOverlay.has_value());

    TGraphChart *chart = Menu().Chart();
    TGraphGrid *grid = Menu().Grid();
    TGraphCircuit *map = Menu().Circuit();
    QWidget *keys = chart->Plot();
    Key(keys, Qt::Key_Home);

    auto check = [&](const char *step) {
        const double x = chart->CursorX();
        for (int r = 1; r <= 2; ++r) {
            const TRunCursorCells cells = g.CursorCells(r, x);
            const int col = r + 1;
            if (cells.Outside) {
                EXPECT_EQ(grid->Cell(col, 3), "----") << step << " run " << r;
                continue;
            }
            EXPECT_EQ(grid->Cell(col, 2), cells.Cursor) << step << " run " << r;
            EXPECT_EQ(grid->Cell(col, 3), cells.Speed) << step << " run " << r;
            EXPECT_EQ(grid->Cell(col, 4 + 16), cells.Values[16]) << step << " distance";
            // The map cursor sits on the run's track at the sample under the cursor.
            const int b = g.SampleIndexAt(r, x);
            const QPointF at = map->RunCursor(r);
            const QCPRange xr = map->Plot()->xAxis->range(), yr = map->Plot()->yAxis->range();
            EXPECT_DOUBLE_EQ(
                at.x(), qBound(xr.lower, g.Run(r)->MapTrack.X[static_cast<size_t>(b)], xr.upper))
                << step << " run " << r;
            EXPECT_DOUBLE_EQ(
                at.y(), qBound(yr.lower, g.Run(r)->MapTrack.Y[static_cast<size_t>(b)], yr.upper))
                << step << " run " << r;
        }
    };

    check("start");
    for (int i = 0; i < 7; ++i) {
        Key(keys, Qt::Key_Right, Qt::AltModifier | Qt::ShiftModifier);
        check("ten samples");
    }
    EXPECT_NEAR(chart->CursorX(), 7.0, 1e-9);
    EXPECT_EQ(grid->Cell(2, 2), "7.00");
    // The compare run at 5 Hz is read at the same time, not the same sample.
    // Its sample at 7 s, whose summed time may lie a rounding error past the main run's.
    const int b = g.SampleIndexAt(2, chart->CursorX());
    EXPECT_EQ(b, 35);
    EXPECT_NEAR(g.Run(2)->Time(b), 7.0, 1e-9);
    EXPECT_GT(g.Run(2)->Time(b + 1), chart->CursorX());

    Key(keys, Qt::Key_Right, Qt::ShiftModifier);
    check("ten pixels");

    // Beyond the compare run (40 s) its column reads "----" and its map cursor stays.
    const QPointF compareBefore = map->RunCursor(2);
    Key(keys, Qt::Key_End);
    check("end");
    EXPECT_EQ(grid->Cell(3, 2), "----");
    EXPECT_EQ(map->RunCursor(2), compareBefore);
    EXPECT_EQ(grid->Cell(2, 2), "59.90");

    // The grid's run-time row and the map's overlay come from the same files.
    EXPECT_EQ(grid->Cell(2, 1), "0 Minute 59.90 Seconds");
    EXPECT_EQ(g.CircuitOverlay->X.size(), 400u);
    EXPECT_EQ(FNotices.Texts(TRecordingNotifier::TKind::Error).size(), 0);
}

// A 10 Hz file appended to a 20 Hz run and kept at 20 Hz: its samples lie 0.1 s apart, so from
// the join on sample k no longer lies at k / 20 s.
TEST_F(GraphUnderTest, AfterAnAppendAtAnotherRateKeysGridAndCutsTakeTheSampleUnderTheCursor)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 40, 20.0, 36.0, 30.0), 1);
    FNotices.Answers = {TAnswer::Yes};
    Load(WriteRun("more.kvo", 40, 10.0, 72.0, 30.0), 0);
    TGraphModel &g = Graph();
    ASSERT_EQ(g.Run(1)->SampleCount, 80);
    ASSERT_NEAR(g.TraceXAt(1, 79) - g.TraceXAt(1, 78), 0.1, 1e-9);
    TGraphChart *chart = Menu().Chart();

    // Alt+arrows walk the run one sample at a time, each way, across the join.
    for (const int step : {1, -1}) {
        int at = step > 0 ? 0 : 79;
        chart->MoveCursor(g.TraceXAt(1, at));
        for (int i = 0; i < 79; ++i) {
            Key(chart->Plot(), step > 0 ? Qt::Key_Right : Qt::Key_Left, Qt::AltModifier);
            at += step;
            ASSERT_NEAR(chart->CursorX(), g.TraceXAt(1, at), 1e-9) << "step " << step;
        }
    }

    // Half way between samples 59 and 60, beyond 80 / 20 s.
    chart->MoveCursor((g.TraceXAt(1, 59) + g.TraceXAt(1, 60)) / 2);
    EXPECT_EQ(Menu().Grid()->Cell(2, 3), "72.00");
    FNotices.Answers = {TAnswer::Yes};
    Key(chart->Plot(), Qt::Key_X, Qt::ShiftModifier);
    EXPECT_EQ(FNotices.Texts(TRecordingNotifier::TKind::Error).size(), 0);
    ASSERT_TRUE(g.HasRun(1));
    EXPECT_EQ(g.Run(1)->SampleCount, 80 - 59);
}

// Against distance every sample of a standstill has the same x, and the lookup gives the last
// of them: stepping back from there landed on the same x press after press.
TEST_F(GraphUnderTest, AltLeftStepsBackPastAStandstillOnADistanceGraph)
{
    // 1 m a sample, standing still from `stopFrom` up to (not including) `stopTo`.
    const auto stopRun = [this](const char *name, size_t stopFrom, size_t stopTo) {
        std::vector<TLine> lines = SteadyLines(60, 10.0, 36.0, 0.0);
        double d = 0.0;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i >= stopFrom && i < stopTo)
                lines[i].Kmh = 0.0;
            else if (i > 0)
                d += 1.0;
            lines[i].Latitude = 3000.0 + d / 1853.3404;
            lines[i].Longitude = 60.0;
        }
        return WriteText(name, KvoText(lines, 10.0));
    };
    const QString midStop = stopRun("stop.kvo", 20, 40);
    const QString moving = stopRun("moving.kvo", 60, 60);
    const QString endStop = stopRun("endstop.kvo", 50, 60);
    const struct {
        const char *Name;
        const QString &Path;
        int From;
        Qt::KeyboardModifiers Modifiers;
        int Presses;
        int Reached;
    } cases[] = {
        {"one sample", midStop, 45, Qt::AltModifier, 7, 19},
        {"ten samples", midStop, 45, Qt::AltModifier | Qt::ShiftModifier, 2, 10},
        {"on to the first sample", midStop, 45, Qt::AltModifier, 30, 0},
        // The lookup counts the run's last distance as past the run.
        {"from the last sample", moving, 59, Qt::AltModifier, 3, 56},
        {"from a standstill that ends the run", endStop, 55, Qt::AltModifier, 1, 49},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Load(c.Path, 1);
        OpenGraph();
        Menu().SetGraphType(1);
        TGraphModel &g = Graph();
        TGraphChart *chart = Menu().Chart();
        chart->MoveCursor(g.TraceXAt(1, c.From));
        for (int i = 0; i < c.Presses; ++i)
            Key(chart->Plot(), Qt::Key_Left, c.Modifiers);
        EXPECT_EQ(chart->CursorX(), g.TraceXAt(1, c.Reached));
    }
}
