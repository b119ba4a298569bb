// The drift windows as views: the results grid's captions and cells, the G-G plot's square.
#include "DriftUnderTest.h"

#include "graph/ui/CustomGraph.h"
#include "graph/ui/GraphCommands.h"

#include <QTableWidget>

TEST_F(DriftUnderTest, TheResultsGridNamesItsRowsAndSectorsAndShowsAScoredSector)
{
    TDriftResults results(*FMain);
    EXPECT_EQ(results.Cell(0, 1), "Peak Drift");
    EXPECT_EQ(results.Cell(0, 2), "Average G");
    EXPECT_EQ(results.Cell(0, 3), "Average Speed");
    EXPECT_EQ(results.Cell(0, 4), "");
    EXPECT_EQ(results.Cell(0, 5), "Score");
    EXPECT_EQ(results.Cell(6, 0), "Sector 6");

    TSectorResults r;
    r.State = TSectorResults::Scored;
    r.PeakAngle = 41;
    r.SpeedAtPeak = 57;
    r.AverageG = -0.814;
    r.AverageSpeed = 55.125;
    r.Score = 8.123;
    results.SetArmed(3, true);
    EXPECT_TRUE(results.Armed(3));
    results.ShowSector(3, r, "mph");
    EXPECT_EQ(results.Cell(3, 1), "41 @ 57mph");
    EXPECT_EQ(results.Cell(3, 2), "-0.81");
    EXPECT_EQ(results.Cell(3, 3), "55.13");
    EXPECT_EQ(results.Cell(3, 4), "");
    EXPECT_EQ(results.Cell(3, 5), "8.12");

    // Armed but too slow at the end gate: the averages so far, not the sums.
    r.State = TSectorResults::Armed;
    r.Count = 4;
    r.AverageSpeed = 80;
    r.AverageG = 2;
    r.Score = 0;
    results.ShowSector(4, r, "km/h");
    EXPECT_EQ(results.Cell(4, 2), "0.50");
    EXPECT_EQ(results.Cell(4, 3), "20.00");
    EXPECT_EQ(results.Cell(4, 5), "0.00");

    results.ClearResults();
    EXPECT_EQ(results.Cell(3, 1), "");
    EXPECT_FALSE(results.Armed(3));
    EXPECT_EQ(results.Cell(0, 5), "Score");
}

TEST_F(DriftUnderTest, TheGPlotStaysSquare)
{
    TDriftG plot(*FMain, nullptr);
    plot.show();
    for (const QSize &size : {QSize(300, 200), QSize(150, 260)}) {
        plot.resize(size);
        QCoreApplication::processEvents();
        const int side = std::min(size.width(), size.height());
        EXPECT_EQ(plot.size(), QSize(side, side)) << size.width() << "x" << size.height();
    }
    plot.ShowPoint(0.4, std::nan(""));
    ASSERT_EQ(plot.Series()->dataCount(), 1);
    EXPECT_EQ(plot.Series()->data()->at(0)->key, 0.0) << "a missing value shows the centre";
    plot.ShowPoint(0.4, -0.3);
    ASSERT_EQ(plot.Series()->dataCount(), 1);
    EXPECT_DOUBLE_EQ(plot.Series()->data()->at(0)->value, -0.3);
}

TEST_F(DriftUnderTest, TheGCircleIsASquarePointGraphOfTheAccelerationsBesideTheChart)
{
    OpenGraph();
    LoadMainRun(Write("drift.kvo", DriftCircle(140, 140)));
    QAction *item = Item("CustomGraph_Item");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "G-circle");
    TGraphChart *chart = Menu().Chart();
    chart->setGeometry(40, 60, 500, 320);
    item->trigger();
    TCustomGraph *graph = Menu().Commands()->CustomGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->windowTitle(), "G-circle");
    EXPECT_EQ(graph->Item("Close_Item")->text(), "Close G-circle");
    EXPECT_TRUE(graph->PointGraph());
    for (const char *hidden :
         {"Type_SubMenu", "UpdateGraph_Item", "TBSubmenuItem2", "TBSubmenuItem3", "AxisRange_Item"})
        if (QAction *a = graph->Item(hidden))
            EXPECT_FALSE(a->isVisible()) << hidden;
    EXPECT_EQ(graph->size(), QSize(320, 320));
    EXPECT_EQ(graph->pos(), chart->pos());
    for (QCPAxis *axis : {graph->Plot()->xAxis, graph->Plot()->yAxis}) {
        EXPECT_DOUBLE_EQ(axis->range().lower, -1.5);
        EXPECT_DOUBLE_EQ(axis->range().upper, 1.5);
    }
    EXPECT_EQ(graph->Plot()->xAxis->label(), "Lateral Acceleration (g)");
    EXPECT_EQ(graph->Plot()->yAxis->label(), "Longitudinal Acceleration (g)");
    graph->resize(400, 250);
    QCoreApplication::processEvents();
    EXPECT_EQ(graph->size(), QSize(250, 250));
}
