// The drift windows as views: the results grid's captions and cells, the G-G plot's square.
#include "DriftUnderTest.h"

#include "graph/ui/CustomGraph.h"
#include "graph/ui/GraphCommands.h"

#include "core/settings/RegistryRoutines.h"

#include <QApplication>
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

namespace
{
std::string Text(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4")
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .toStdString();
}

// The title bar of a framed window: the strip of its frame above its client area.
QRect TitleBar(const QWidget &w)
{
    const QRect frame = w.frameGeometry();
    return {frame.left(), frame.top(), frame.width(), w.geometry().top() - frame.top()};
}
} // namespace

// Where the program puts its windows on its own, with no place stored: below the main window,
// whose toolbars hold the commands (the drift tools among them), and clear of each other's
// title bars, so every window can still be dragged and no click meant for the toolbar lands on
// a title bar. In the full edition and the drift edition, on the test platform's 800 x 800
// screen, narrower than any the program supports.
TEST_F(DriftUnderTest, PlacedWindowsLeaveTheToolbarsAndEachOthersTitleBarsUncovered)
{
    for (const char *edition : {"Tarvik Tools", "DAXO Tools"}) {
        SCOPED_TRACE(edition);
        if (QString::fromLatin1(edition) != QStringLiteral("Tarvik Tools")) {
            TearDown();
            Start(QString::fromLatin1(edition));
        }
        // No stored places: only the program's own defaults are looked at.
        TRegistryRoutines::DeleteSection(u"\\Window Positions");
        OpenGraph();
        LoadMainRun(Write("drift.kvo", DriftCircle(140, 140)));
        FMain->ppRepGen_ItemClick();
        QCoreApplication::processEvents();
        QList<QWidget *> placed;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() &&
                QStringList{"GraphChart", "GraphGrid", "GraphCircuit", "RepGen"}.contains(
                    w->objectName()))
                placed << w;
        ASSERT_GE(placed.size(), 4);
        const QRect main = FMain->frameGeometry();
        for (QWidget *w : placed) {
            ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
            EXPECT_FALSE(w->frameGeometry().intersects(main))
                << w->objectName().toStdString() << " covers the main window's toolbars";
        }
        // The graph's windows tile: none covers another's title bar.
        for (QWidget *a : placed)
            for (QWidget *b : placed)
                if (a != b && a->objectName() != QLatin1String("RepGen") &&
                    b->objectName() != QLatin1String("RepGen"))
                    EXPECT_FALSE(a->frameGeometry().intersects(TitleBar(*b)))
                        << a->objectName().toStdString() << " covers the title bar of "
                        << b->objectName().toStdString() << ": " << Text(a->frameGeometry())
                        << " over " << Text(TitleBar(*b));
        if (FReport && Report())
            Report()->close();
        QCoreApplication::processEvents();
    }
}
