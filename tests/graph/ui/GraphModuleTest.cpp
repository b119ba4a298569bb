#include "GraphUnderTest.h"

#include "platform/chart/LodGraph.h"

#include <QTableWidget>

#include <functional>
#include <optional>

#include "config/ConfigFormat.h"
#include "core/files/LoadReport.h"
#include "core/shell/OperationBusy.h"
#include "core/ui/ArrangeWindows.h"
#include "graph/model/ChannelObject.h"
#include "graph/model/ChannelSetup.h"
#include "graph/ui/ChannelSetupWindow.h"
#include "graph/ui/ChartDecorations.h"
#include "graph/ui/GraphWindows.h"
#include "graph/ui/PositionCursorStyle.h"
#include "platform/MediaModule.h"
#include "platform/MessageHub.h"
#include "platform/NumberFormat.h"
#include "platform/ProgramModules.h"
#include "platform/Translations.h"
#include "seams/Services.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <qcustomplot.h>

namespace
{
int VisibleGraphs(QCustomPlot *plot)
{
    int n = 0;
    for (int i = 0; i < plot->graphCount(); ++i)
        n += plot->graph(i)->visible() && plot->graph(i)->dataCount() > 0 ? 1 : 0;
    return n;
}

// The run file as a logger writes it when it does not log vertical velocity: no such column.
QByteArray WithoutVerticalVelocity(const QByteArray &kvo)
{
    QList<QByteArray> lines = kvo.split('\n');
    bool data = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray &line = lines[i];
        if (line == "vertical velocity kmh\r") {
            lines.removeAt(i--);
        } else if (line == "[data]\r") {
            data = true;
        } else if (data && !line.isEmpty()) {
            line.truncate(line.lastIndexOf(' '));
            line += '\r';
        }
    }
    return lines.join('\n');
}
} // namespace

TEST_F(GraphUnderTest, OpeningWithoutAFileShowsEmptyWindowsAndALaterLoadAddsTheMainRun)
{
    GlobalVariables->GraphModuleData.ChartAxis.Maximum = 10.0;
    OpenGraph();
    ASSERT_NE(FMain.Services().Graph.Menu, nullptr);
    EXPECT_TRUE(Menu().Chart()->isVisible());
    EXPECT_TRUE(Menu().Grid()->isVisible());
    EXPECT_TRUE(Menu().Circuit()->isVisible());
    EXPECT_FALSE(Graph().HasRun(1));
    EXPECT_DOUBLE_EQ(GlobalVariables->GraphModuleData.ChartAxis.Maximum, 30.0);
    EXPECT_FALSE(MainItem("LoadCompare_Item", 1)->isVisible());

    Load(WriteRun("main.kvo", 200, 10.0, 60.0), 1);
    ASSERT_TRUE(Graph().HasRun(1));
    EXPECT_EQ(Menu().Grid()->Cell(2, 0), "main.kvo");
    EXPECT_TRUE(MainItem("LoadCompare_Item", 1)->isVisible());
    EXPECT_TRUE(MainItem("LoadCircuitMap_Item")->isEnabled());
    // The cursor starts in the middle of the run and the grid shows its values.
    const double x = Menu().CursorX();
    EXPECT_DOUBLE_EQ(x, std::trunc(Graph().Run(1)->MaxTraceX() / 2));
    EXPECT_EQ(Menu().Grid()->Cell(2, 3), Graph().CursorCells(1, x).Speed);
    EXPECT_EQ(FNotices.Texts(TRecordingNotifier::TKind::Error).size(), 0);
}

TEST_F(GraphUnderTest, OpeningAfterALoadShowsTheLoadedRunAndReopeningDropsCompareRuns)
{
    Load(WriteRun("main.kvo", 200, 10.0, 60.0), 1);
    OpenGraph();
    ASSERT_TRUE(Graph().HasRun(1));
    Load(WriteRun("compare.kvo", 150, 10.0, 50.0), 2);
    ASSERT_TRUE(Graph().HasRun(2));
    EXPECT_TRUE(MainItem("SaveCompare_Item", 1)->isVisible());
    EXPECT_TRUE(Menu().Item("RemoveComp1")->isEnabled());

    Menu().Close();
    Settle();
    EXPECT_EQ(FMain.Services().Graph.Menu, nullptr);
    EXPECT_EQ(GlobalVariables->FileData.GetSampleCount(2), 0);
    EXPECT_EQ(GlobalVariables->FileData.GetSampleCount(1), 200);
    EXPECT_FALSE(MainItem("LoadCompare_Item", 1)->isVisible());

    OpenGraph();
    EXPECT_TRUE(Graph().HasRun(1));
    EXPECT_FALSE(Graph().HasRun(2));
}

// The automatic speed axis is saved as it stood when the graph closed. Read back, that top
// is no floor for the next fit: it carries the margin, and each reopening grew the axis by it
// (0..105, 0..110.25, ...) until the set-up dialog no longer took it for automatic and an
// untouched OK fixed it, cutting off a faster run loaded next.
TEST_F(GraphUnderTest, TheAutomaticSpeedAxisStaysAsItWasAcrossReopenings)
{
    Load(WriteRun("main.kvo", 200, 10.0, 100.0), 1);
    OpenGraph();
    const QCPAxis *left = Menu().Chart()->Plot()->yAxis;
    const TRange shown = AutomaticAxisRange({0.0, 100.0});
    ASSERT_EQ(left->range(), QCPRange(shown.Min, shown.Max));
    for (int session = 2; session <= 4; ++session) {
        Menu().Close();
        Settle();
        OpenGraph();
        left = Menu().Chart()->Plot()->yAxis;
        ASSERT_DOUBLE_EQ(left->range().upper, shown.Max) << "session " << session;
        ASSERT_EQ(left->range().lower, 0.0) << "session " << session;
    }

    const TChannelSetupEdits untouched =
        ReadChannelSetup(Graph(), {left->range().lower, left->range().upper});
    EXPECT_TRUE(untouched.LeftAxis.Automatic) << "AutoScale ticked";
    ApplyChannelSetup(Graph(), untouched, '.');
    EXPECT_TRUE(Graph().SpeedAxis.Automatic);
    Load(WriteRun("fast.kvo", 200, 10.0, 200.0), 1);
    EXPECT_DOUBLE_EQ(Menu().Chart()->Plot()->yAxis->range().upper,
                     AutomaticAxisRange({0.0, 200.0}).Max);
}

// A file the user picks loads with its report left open. The main window names the new file as
// soon as the load ends: the previous file's name beside the new file's report reads as the
// wrong file.
TEST_F(GraphUnderTest, TheSourceDetailNamesTheLoadedFileWhileItsReportIsStillOpen)
{
    Load(WriteRun("first.kvo", 50, 10.0, 40.0), 1);
    auto *label = FMain->findChild<QLabel *>(QStringLiteral("Source_Label"));
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(label->text().endsWith(QLatin1String("first.kvo"))) << label->text().toStdString();

    const QString second = WriteRun("second.kvo", 50, 10.0, 60.0);
    QTimer pick;
    QPointer<QFileDialog> picked;
    QObject::connect(&pick, &QTimer::timeout, [&second, &picked] {
        // An accept that lands while the dialog is still being shown, before its event loop
        // runs, hides it without ending that loop: the dialog lives until its loop ends, so
        // it is accepted again until then.
        QFileDialog *dialog =
            picked ? picked.data() : qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        picked = dialog;
        dialog->selectFile(second);
        static_cast<QDialog *>(dialog)->accept(); // QFileDialog hides it
    });
    pick.start(20);
    FMain->Load_ItemClick(1);
    pick.stop();
    Settle();

    ASSERT_TRUE(KVO_File_Routines && KVO_File_Routines->isVisible()) << "the report is open";
    EXPECT_TRUE(label->text().endsWith(QLatin1String("second.kvo"))) << label->text().toStdString();
}

TEST_F(GraphUnderTest, CompareRunThreeAndTheCircuitMapShareTheirSlot)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 200, 10.0, 60.0), 1);
    Load(WriteRun("c3.kvo", 100, 10.0, 40.0), 4);
    ASSERT_TRUE(Graph().HasRun(4));
    EXPECT_FALSE(MainItem("LoadCircuitMap_Item")->isEnabled());

    Menu().RemoveComp(4);
    EXPECT_FALSE(Graph().HasRun(4));
    EXPECT_TRUE(MainItem("LoadCircuitMap_Item")->isEnabled());
    EXPECT_FALSE(Menu().Item("RemoveComp3")->isEnabled());

    Load(WriteRun("circuit.kvo", 300, 10.0, 80.0, 120.0), 5);
    ASSERT_TRUE(Graph().CircuitOverlay.has_value());
    EXPECT_EQ(Graph().CircuitOverlay->X.size(), 300u);
    EXPECT_FALSE(MainItem("LoadCompare_Item", 3)->isEnabled());
    EXPECT_TRUE(Menu().Item("RemoveCircuit1")->isEnabled());

    Menu().RemoveCircuit();
    EXPECT_FALSE(Graph().CircuitOverlay.has_value());
    EXPECT_TRUE(MainItem("LoadCompare_Item", 3)->isEnabled());
}

// A report section opened as compare run 3 goes into the file slot a shown circuit map is
// drawn from: the Open As dialog offers it only while no map is shown.
TEST_F(GraphUnderTest, AReportSectionOpensAsCompareRunThreeOnlyWithoutACircuitMap)
{
    const struct {
        const char *Name;
        bool Map;
    } cases[] = {{"no circuit map", false}, {"a circuit map shown", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        OpenGraph();
        Load(WriteRun("main.kvo", 400, 10.0, 60.0), 1);
        if (c.Map) {
            Load(WriteRun("circuit.kvo", 300, 10.0, 80.0, 120.0), 5);
            ASSERT_TRUE(Graph().CircuitOverlay.has_value());
        }
        const QString slot4 = GlobalVariables->FileData.FileName[4];
        const int slot4Samples = GlobalVariables->FileData.GetSampleCount(4);

        // The user presses Compare Run 3, and Cancel when that does nothing.
        std::optional<bool> offered;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || offered)
                return;
            QPushButton *compare3 = nullptr, *cancel = nullptr;
            for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
                if (b->text() == QLatin1String("Compare Run 3"))
                    compare3 = b;
                else if (b->text() == QLatin1String("Cancel"))
                    cancel = b;
            }
            if (!compare3 || !cancel)
                return;
            offered = compare3->isEnabled();
            compare3->click();
            if (dialog->isVisible())
                cancel->click();
        });
        answer.start(20);
        FMain->ShowGraphRun(0, 49, 4);
        answer.stop();
        Settle();

        ASSERT_TRUE(offered.has_value()) << "the Open As dialog was shown";
        EXPECT_EQ(*offered, !c.Map);
        EXPECT_EQ(Graph().HasRun(4), !c.Map);
        EXPECT_EQ(Graph().CircuitOverlay.has_value(), c.Map);
        if (c.Map) {
            EXPECT_EQ(GlobalVariables->FileData.FileName[4].toStdString(), slot4.toStdString());
            EXPECT_EQ(GlobalVariables->FileData.GetSampleCount(4), slot4Samples);
            EXPECT_EQ(Graph().CircuitOverlay->X.size(), 300u);
        } else {
            EXPECT_EQ(Graph().Run(4)->SampleCount, 50);
        }
        Menu().Close();
        Settle();
    }
}

// A circuit map loaded over another replaces it, and a cancelled load leaves the shown one
// where the user aligned it: either way the overlay keeps its file in the fourth slot (a
// configuration file names it from there) until the user removes the map.
TEST_F(GraphUnderTest, ASecondCircuitMapReplacesTheFirstAndACancelKeepsIt)
{
    struct TCase {
        const char *Name;
        bool Cancel;
        size_t Points;
        const char *FileName;
    } const cases[] = {
        {"second map", false, 250, "circuitB.kvo"},
        {"cancelled", true, 300, "circuitA.kvo"},
    };
    const QString circuitA = WriteRun("circuitA.kvo", 300, 10.0, 80.0, 120.0);
    const QString circuitB = WriteRun("circuitB.kvo", 250, 10.0, 80.0, 200.0);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        OpenGraph();
        Load(WriteRun("main.kvo", 200, 10.0, 60.0), 1);
        Load(circuitA, 5);
        ASSERT_TRUE(Graph().CircuitOverlay.has_value());
        const double unmovedX = Graph().CircuitOverlay->X[0];
        const double unmovedY = Graph().CircuitOverlay->Y[0];
        Graph().MoveAligned(CircuitOverlaySlot, 30.0, 40.0);
        if (c.Cancel) {
            QTimer cancel;
            QPointer<QFileDialog> shown;
            QObject::connect(&cancel, &QTimer::timeout, [&shown] {
                // Rejected until its loop ends, as a reject before the loop runs only hides it.
                QFileDialog *dialog =
                    shown ? shown.data()
                          : qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                shown = dialog;
                static_cast<QDialog *>(dialog)->reject();
            });
            cancel.start(20);
            FMain->Load_ItemClick(5);
            cancel.stop();
            Settle();
        } else {
            Load(circuitB, 5);
        }

        ASSERT_TRUE(Graph().CircuitOverlay.has_value());
        EXPECT_EQ(Graph().CircuitOverlay->X.size(), c.Points);
        // The same map stays where it was moved; another starts from its own place.
        const double moved = c.Cancel ? 1.0 : 0.0;
        EXPECT_DOUBLE_EQ(Graph().OverlayOffsetX, 30.0 * moved);
        EXPECT_DOUBLE_EQ(Graph().OverlayOffsetY, 40.0 * moved);
        if (c.Cancel) {
            EXPECT_DOUBLE_EQ(Graph().CircuitOverlay->X[0], unmovedX + 30.0);
            EXPECT_DOUBLE_EQ(Graph().CircuitOverlay->Y[0], unmovedY + 40.0);
        }
        QString name;
        GlobalVariables->FileData.GetFileName(4, name);
        EXPECT_EQ(name, QLatin1String(c.FileName));
        EXPECT_EQ(GlobalVariables->FileData.GetSampleCount(4), int(c.Points));
        EXPECT_TRUE(Menu().Item("RemoveCircuit1")->isEnabled());

        // Only the user's remove lets the map's file go.
        Menu().RemoveCircuit();
        EXPECT_FALSE(Graph().CircuitOverlay.has_value());
        EXPECT_EQ(GlobalVariables->FileData.GetSampleCount(4), 0);
        EXPECT_FALSE(Menu().Item("RemoveCircuit1")->isEnabled());
        Menu().Close();
        Settle();
    }
}

// A load into a compare run's slot (or the circuit map's) that is abandoned once the file is
// read empties the slot; the graph lets the run go with it instead of drawing and measuring a
// run the program no longer holds. A load given up before any of its samples is stored (the
// rate question cancelled, a file that is not a logged-data file) leaves both.
TEST_F(GraphUnderTest, ALoadThatEmptiesAShownRunsSlotTakesTheRunOffTheGraph)
{
    // No log rate in the file and none given: the input box is cancelled.
    const QString noRate = WriteText("norate.kvo", "[header]\r\nvelocity kmh\r\n\r\n[comments]\r\n"
                                                   "nothing\r\n\r\n[data]\r\n1\r\n2\r\n3\r\n");
    const QString junk = WriteText("junk.kvo", "not a logged-data file\r\n");
    const QString big = WriteRun("big.kvo", 3000, 10.0, 50.0, 200.0);
    const QString main = WriteRun("main.kvo", 200, 10.0, 60.0);
    const QString shown = WriteRun("shown.kvo", 100, 10.0, 40.0, 120.0);
    auto mapTracks = [this] {
        int n = 0;
        QCustomPlot *plot = Menu().Circuit()->Plot();
        for (int i = 0; i < plot->plottableCount(); ++i)
            if (auto *curve = qobject_cast<QCPCurve *>(plot->plottable(i)))
                n += curve->visible() && curve->dataCount() > 0 ? 1 : 0;
        return n;
    };
    enum TGivenUp { WhileLinesLoad, AtTheRateQuestion, NotALoggedFile };
    struct TCase {
        const char *Name;
        int Tag; // the load item's: 2..4 compare runs, 5 the circuit map
        TGivenUp How;
        bool Emptied;
    } const cases[] = {
        {"compare run 1", 2, WhileLinesLoad, true},
        {"compare run 3, in the circuit map's slot", 4, WhileLinesLoad, true},
        {"circuit map", 5, WhileLinesLoad, true},
        {"the rate question cancelled", 2, AtTheRateQuestion, false},
        {"the circuit map's rate question cancelled", 5, AtTheRateQuestion, false},
        {"a file that is not a logged-data file", 2, NotALoggedFile, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        OpenGraph();
        Load(main, 1);
        const int mainTraces = VisibleGraphs(Menu().Chart()->Plot());
        const int mainTracks = mapTracks();
        Load(shown, c.Tag);
        auto isShown = [&] {
            return c.Tag == 5 ? Graph().CircuitOverlay.has_value() : Graph().HasRun(c.Tag);
        };
        ASSERT_TRUE(isShown());
        ASSERT_GT(mapTracks(), mainTracks);

        QTimer cancel;
        if (c.How == WhileLinesLoad) {
            CancelOnceTheOldRunIsFreed(cancel, std::min(c.Tag, 4));
        } else {
            QObject::connect(&cancel, &QTimer::timeout, [] {
                if (auto *box = qobject_cast<QInputDialog *>(QApplication::activeModalWidget()))
                    box->reject();
            });
            cancel.start(20);
        }
        Load(c.How == WhileLinesLoad ? big : c.How == AtTheRateQuestion ? noRate : junk, c.Tag);
        cancel.stop();
        Settle();

        const int slot = std::min(c.Tag, 4);
        EXPECT_EQ(GlobalVariables->FileData.GetSampleCount(slot), c.Emptied ? 0 : 100);
        EXPECT_EQ(isShown(), !c.Emptied);
        if (c.Tag != 5) {
            EXPECT_EQ(MainItem("SaveCompare_Item", c.Tag - 1)->isVisible(), !c.Emptied);
        }
        const char *remove = c.Tag == 2   ? "RemoveComp1"
                             : c.Tag == 4 ? "RemoveComp3"
                                          : "RemoveCircuit1";
        EXPECT_EQ(Menu().Item(remove)->isEnabled(), !c.Emptied);
        if (c.Emptied) {
            EXPECT_EQ(mapTracks(), mainTracks);
            EXPECT_EQ(VisibleGraphs(Menu().Chart()->Plot()), mainTraces);
        }
        // The slot's other use is offered again once it is free.
        if (c.Tag == 4) {
            EXPECT_EQ(MainItem("LoadCircuitMap_Item")->isEnabled(), c.Emptied);
        } else if (c.Tag == 5) {
            EXPECT_EQ(MainItem("LoadCompare_Item", 3)->isEnabled(), c.Emptied);
        }
        // The main run is not touched.
        ASSERT_TRUE(Graph().HasRun(1));
        EXPECT_EQ(Graph().Run(1)->SampleCount, 200);
        EXPECT_EQ(GlobalVariables->FileData.GetSampleCount(1), 200);
        Menu().Close();
        Settle();
    }
}

// The main run's load abandoned once the file is read empties the main run and the working
// copy: the graph drew and measured both from samples the program no longer held. The module
// closes as Close Graph closes it, and opens again with no run. A load given up before any of
// its samples is stored (the rate question cancelled, a file that is not a logged-data file),
// or an appended file that is abandoned, leaves the main run and the graph.
TEST_F(GraphUnderTest, AnAbandonedMainRunLoadClosesTheGraphAndARefusedOneLeavesIt)
{
    const QString noRate = WriteText("norate.kvo", "[header]\r\nvelocity kmh\r\n\r\n[comments]\r\n"
                                                   "nothing\r\n\r\n[data]\r\n1\r\n2\r\n3\r\n");
    const QString junk = WriteText("junk.kvo", "not a logged-data file\r\n");
    const QString big = WriteRun("big.kvo", 3000, 10.0, 50.0, 200.0);
    const QString main = WriteRun("main.kvo", 200, 10.0, 60.0);
    const QString compare = WriteRun("compare.kvo", 100, 10.0, 40.0, 120.0);
    auto *source = FMain->findChild<QLabel *>(QStringLiteral("Source_Label"));
    auto *runTime = FMain->findChild<QLabel *>(QStringLiteral("Source_Label2"));
    ASSERT_TRUE(source && runTime);
    struct TCase {
        const char *Name;
        const QString &File;
        int Tag; // the load item's: 1 the main run, 0 appended to it
        bool Emptied;
    } const cases[] = {
        {"cancelled while its lines load", big, 1, true},
        {"no log rate given", noRate, 1, false},
        {"a file that is not a logged-data file", junk, 1, false},
        {"appended, no log rate given", noRate, 0, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        OpenGraph();
        Load(main, 1);
        Load(compare, 2);
        ASSERT_TRUE(Graph().HasRun(2));
        const int traces = VisibleGraphs(Menu().Chart()->Plot());
        const QString runTimeText = runTime->text();
        const QPointer<TGraphChart> chart = Menu().Chart();
        const QPointer<TGraphGrid> grid = Menu().Grid();
        const QPointer<TGraphCircuit> map = Menu().Circuit();

        QTimer cancel;
        if (&c.File == &big) {
            CancelOnceTheOldRunIsFreed(cancel, 1);
        } else {
            QObject::connect(&cancel, &QTimer::timeout, [] {
                if (auto *box = qobject_cast<QInputDialog *>(QApplication::activeModalWidget()))
                    box->reject();
            });
            cancel.start(20);
        }
        Load(c.File, c.Tag);
        cancel.stop();
        Settle();

        EXPECT_EQ(GlobalVariables->FileData.GetSampleCount(1) > 0, !c.Emptied);
        EXPECT_EQ(GlobalVariables->FileData.GetSampleCount(0) > 0, !c.Emptied);
        EXPECT_EQ(source->text().endsWith(QLatin1String("main.kvo")), !c.Emptied)
            << source->text().toStdString();
        EXPECT_EQ(runTime->text() == runTimeText, !c.Emptied) << runTime->text().toStdString();
        if (c.Emptied) {
            // No window is left to draw or measure the run, nor the compare run beside it.
            EXPECT_EQ(FMain.Services().Graph.Menu, nullptr);
            EXPECT_TRUE(!chart && !grid && !map);
            EXPECT_EQ(GlobalVariables->FileData.GetSampleCount(2), 0);
            EXPECT_FALSE(MainItem("SaveCompare_Item", 1)->isVisible());
            EXPECT_FALSE(MainItem("LoadCompare_Item", 1)->isVisible());
            EXPECT_FALSE(MainItem("LoadCircuitMap_Item")->isVisible());
            OpenGraph();
            EXPECT_FALSE(Graph().HasRun(1));
            EXPECT_FALSE(Graph().HasRun(2));
            EXPECT_EQ(VisibleGraphs(Menu().Chart()->Plot()), 0);
        } else {
            ASSERT_NE(FMain.Services().Graph.Menu, nullptr);
            EXPECT_TRUE(chart && grid && map);
            ASSERT_TRUE(Graph().HasRun(1));
            EXPECT_EQ(Graph().Run(1)->SampleCount, 200);
            EXPECT_TRUE(Graph().HasRun(2));
            EXPECT_EQ(VisibleGraphs(Menu().Chart()->Plot()), traces);
            EXPECT_EQ(Menu().Grid()->Cell(2, 0), "main.kvo");
            EXPECT_TRUE(MainItem("SaveCompare_Item", 1)->isVisible());
        }
        Menu().Close();
        Settle();
    }
}

TEST_F(GraphUnderTest, ANewMainRunClearsTheCompareRunsAndALoadIntoAnOccupiedSlotReplacesOnlyIt)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 200, 10.0, 60.0), 1);
    Load(WriteRun("c1.kvo", 100, 10.0, 40.0), 2);
    Load(WriteRun("c2.kvo", 120, 10.0, 45.0), 3);
    ASSERT_TRUE(Graph().HasRun(3));

    Load(WriteRun("c1b.kvo", 90, 10.0, 41.0), 2);
    EXPECT_EQ(Graph().Run(2)->SampleCount, 90);
    EXPECT_TRUE(Graph().HasRun(3));

    Load(WriteRun("main2.kvo", 250, 10.0, 70.0), 1);
    EXPECT_EQ(Graph().Run(1)->SampleCount, 250);
    EXPECT_FALSE(Graph().HasRun(2));
    EXPECT_FALSE(Graph().HasRun(3));
    QString name;
    GlobalVariables->FileData.GetFileName(2, name);
    EXPECT_TRUE(name.isEmpty());
    EXPECT_EQ(GlobalVariables->FileData.GetSampleCount(3), 0);
}

// The chart keeps a trace's level-of-detail series only while a run still holds its samples:
// series read in place and series of smoothed (copied) samples both go with the runs that
// showed them, so loading run after run does not pile up hours of samples.
TEST_F(GraphUnderTest, ReplacedRunsTakeTheirTracesSeriesWithThem)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 200, 10.0, 60.0), 1);
    Load(WriteRun("c1.kvo", 100, 10.0, 40.0), 2);
    QTableWidget *grid = Menu().Grid()->Grid();
    grid->item(4 + 3, 0)->setCheckState(Qt::Checked); // graph channel 3, height
    auto watch = [&] {
        std::vector<std::weak_ptr<const TLodSeries>> series;
        for (TLodGraph *g : Menu().Chart()->findChildren<TLodGraph *>())
            if (g->Series())
                series.push_back(g->Series());
        return series;
    };
    // A change of graph type builds every run's traces again, through the chart's store.
    Menu().SetGraphType(1);
    const auto inPlace = watch();
    ASSERT_GE(inPlace.size(), 4u); // speed and height of two runs
    Graph().ChannelInfos[3].SetSmoothing(2);
    Menu().SetGraphType(0);
    const auto smoothed = watch();

    Load(WriteRun("c1b.kvo", 90, 10.0, 41.0), 2);
    Load(WriteRun("main2.kvo", 250, 10.0, 70.0), 1);
    ASSERT_TRUE(Graph().HasRun(1));
    for (const auto *list : {&inPlace, &smoothed})
        for (const std::weak_ptr<const TLodSeries> &s : *list)
            EXPECT_TRUE(s.expired());
}

// Every trace on the chart is drawn against its run's x as the run holds it now: the chart keeps
// each run's x as its traces take it while the run shows it, and a new bottom axis or a run
// loaded again must not find the x it drew before.
TEST_F(GraphUnderTest, TracesAreDrawnAgainstTheirRunsXAsItIsNow)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 200, 10.0, 60.0), 1);
    Load(WriteRun("c1.kvo", 150, 10.0, 40.0), 2);
    Load(WriteRun("c2.kvo", 120, 10.0, 50.0), 3);
    Menu().Grid()->Grid()->item(4 + 3, 0)->setCheckState(Qt::Checked); // height
    const struct {
        const char *What;
        std::function<void()> Change;
    } changes[] = {
        {"as loaded", [] {}},
        {"speed against distance", [&] { Menu().SetGraphType(1); }},
        {"back against time", [&] { Menu().SetGraphType(0); }},
        {"distance against time", [&] { Menu().SetGraphType(2); }},
        {"a compare run loaded again, longer",
         [&] { Load(WriteRun("c1b.kvo", 180, 10.0, 45.0), 2); }},
        {"against distance again", [&] { Menu().SetGraphType(1); }},
        {"a new main run", [&] { Load(WriteRun("main2.kvo", 170, 10.0, 70.0), 1); }},
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.What);
        c.Change();
        Settle();
        int traces = 0;
        for (const TLodGraph *g : Menu().Chart()->findChildren<TLodGraph *>()) {
            const std::shared_ptr<const TLodSeries> &series = g->Series();
            if (!series)
                continue;
            ++traces;
            // The run it belongs to is the one of its length (the runs' lengths all differ).
            const TRunData *run = nullptr;
            for (int r = 1; r <= GraphRunCount; ++r)
                if (const TRunData *candidate = Graph().Run(r);
                    candidate && candidate->TraceX &&
                    int(candidate->TraceX->size()) == series->Size())
                    run = candidate;
            ASSERT_NE(run, nullptr) << "a trace of " << series->Size() << " samples";
            for (int i = 0; i < series->Size(); ++i)
                ASSERT_EQ(series->X(i), (*run->TraceX)[std::size_t(i)]) << i;
        }
        EXPECT_GE(traces, 2 * (Graph().RunsLoaded())) << "speed and height of every run";
    }
}

namespace
{
// A run file whose extra channels have these names and units; extra e reads base e + sample.
QString WriteRunWithExtras(const QTemporaryDir &dir, const char *name, int count,
                           const QStringList &names, const QStringList &units,
                           const std::vector<double> &bases)
{
    QByteArray text = KvoText(SteadyLines(count, 10.0, 50.0), 10.0);
    QByteArray header, unitLines;
    for (const QString &n : names)
        header += n.toLatin1() + "\r\n";
    for (const QString &u : units)
        unitLines += u.toLatin1() + "\r\n";
    text.replace("vertical velocity kmh\r\n\r\n", "vertical velocity kmh\r\n" + header +
                                                      "\r\n[channel units]\r\n" + unitLines +
                                                      "\r\n");
    QList<QByteArray> lines = text.split('\n');
    const qsizetype data = lines.indexOf("[data]\r") + 1;
    for (int i = 0; i < count; ++i) {
        QByteArray &line = lines[data + i];
        line.chop(1);
        for (double base : bases)
            line += ' ' + QByteArray::number(base + i);
        line += '\r';
    }
    const QString path = dir.filePath(QLatin1String(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(lines.join('\n'));
    return path;
}
} // namespace

// A compare run's extra channel is shown under the main run's extra of the same name and units,
// wherever the compare file has it; an extra the compare file lacks shows nothing for it, never
// another channel's values.
TEST_F(GraphUnderTest, ACompareRunsExtraChannelsShowUnderTheirOwnNames)
{
    const QStringList mainNames{QStringLiteral("Brake"), QStringLiteral("Oil Temp")};
    const QStringList mainUnits{QStringLiteral("bar"), QStringLiteral("degC")};
    OpenGraph();
    Load(WriteRunWithExtras(FDir, "main.kvo", 200, mainNames, mainUnits, {10.0, 90.0}), 1);
    constexpr int Pressure = FirstUserGraphChannel, Oil = FirstUserGraphChannel + 1;
    for (int channel : {Pressure, Oil})
        Menu().Grid()->Grid()->item(4 + channel, 0)->setCheckState(Qt::Checked);
    const struct {
        const char *What;
        QStringList Names, Units;
        std::vector<double> Bases;
        const char *Pressure, *Oil; // run 2's cells at sample 100
    } cases[] = {
        {"the same set-up", mainNames, mainUnits, {20.0, 300.0}, "120.000", "400.000"},
        {"oil temperature only", {"Oil Temp"}, {"degC"}, {500.0}, "----", "600.000"},
        {"the two swapped",
         {"Oil Temp", "Brake"},
         {"degC", "bar"},
         {700.0, 30.0},
         "130.000",
         "800.000"},
        {"oil temperature in other units", {"Oil Temp"}, {"degF"}, {500.0}, "----", "----"},
        {"other channels", {"Wheel Speed", "Steering"}, {"rpm", "deg"}, {1.0, 2.0}, "----", "----"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Load(WriteRunWithExtras(FDir, "compare.kvo", 150, c.Names, c.Units, c.Bases), 2);
        ASSERT_TRUE(Graph().HasRun(2));
        const TRunCursorCells cells = Graph().CursorCells(2, Graph().TraceXAt(2, 100));
        ASSERT_EQ(cells.Sample, 100);
        EXPECT_EQ(cells.Values[Pressure].toStdString(), c.Pressure);
        EXPECT_EQ(cells.Values[Oil].toStdString(), c.Oil);
        // A trace only where there is a value, on the channel it belongs to.
        EXPECT_EQ(Graph().WantsSeries(Pressure, 2), QLatin1String(c.Pressure) != "----");
        EXPECT_EQ(Graph().WantsSeries(Oil, 2), QLatin1String(c.Oil) != "----");
        // The main run's rows are its own throughout.
        const TRunCursorCells main = Graph().CursorCells(1, Graph().TraceXAt(1, 100));
        EXPECT_EQ(main.Values[Pressure].toStdString(), "110.000");
        EXPECT_EQ(main.Values[Oil].toStdString(), "190.000");
        EXPECT_EQ(Graph().ChannelInfos[Pressure].Label().toStdString(), "Brake (bar)");
    }
}

// The report generator reads its files into the working copy alone, and the extra channels
// then carry that file's names. The main run's rows still stand for the main run's channels: a
// compare run is matched against those, and a name typed in the channel set-up goes to them.
TEST_F(GraphUnderTest, WithAnotherFileInTheWorkingCopyUserChannelsAreStillTheMainRuns)
{
    OpenGraph();
    Load(WriteRunWithExtras(FDir, "main.kvo", 200, {"Brake", "OilTemp"}, {"bar", "degC"},
                            {10.0, 90.0}),
         1);
    WriteRunWithExtras(FDir, "other.kvo", 150, {"Steering", "Wheel"}, {"deg", "rpm"}, {1.0, 2.0});
    TFileRoutinesWindow *routines = TFileRoutinesWindow::Ensure(*FMain, FMain.Services().Graph);
    routines->PresetFile(FDir.path() + QLatin1Char('/'), QStringLiteral("other.kvo"));
    routines->LoadFile(0, true, false, false, false); // as the report generator's Load Run
    routines->close();
    Settle();
    ASSERT_TRUE(GlobalVariables->FileData.MainRunExtrasApart);
    constexpr int Pressure = FirstUserGraphChannel, Oil = FirstUserGraphChannel + 1;

    // A compare run holding the other file's channels, not the main run's.
    Load(WriteRunWithExtras(FDir, "compare.kvo", 150, {"Steering", "Wheel"}, {"deg", "rpm"},
                            {500.0, 700.0}),
         2);
    ASSERT_TRUE(Graph().HasRun(2));
    const TRunCursorCells cells = Graph().CursorCells(2, Graph().TraceXAt(2, 100));
    EXPECT_EQ(cells.Values[Pressure].toStdString(), "----");
    EXPECT_EQ(cells.Values[Oil].toStdString(), "----");
    EXPECT_FALSE(Graph().WantsSeries(Pressure, 2));

    TChannelSetupEdits edits = ReadChannelSetup(Graph(), {0, 30});
    EXPECT_EQ(edits.Channels[Pressure].Name, QStringLiteral("Brake"));
    edits.Channels[Oil].Name = QStringLiteral("Oil");
    edits.Channels[Oil].Units = QStringLiteral("degF");
    ApplyChannelSetup(Graph(), edits, '.');
    const TFileData &fd = GlobalVariables->FileData;
    EXPECT_EQ(fd.CompareExtraNames[1], (QStringList{"Brake", "Oil"}));
    EXPECT_EQ(fd.CompareExtraUnits[1], (QStringList{"bar", "degF"}));
    EXPECT_EQ(Graph().ChannelInfos[Oil].Label(), QStringLiteral("Oil (degF)"));
    // The report generator's file keeps its own.
    EXPECT_EQ(GlobalVariables->CANChannel(301)->Name, QStringLiteral("Steering"));
    EXPECT_EQ(GlobalVariables->CANChannel(301)->Units, QStringLiteral("deg"));
    EXPECT_EQ(GlobalVariables->CANChannel(302)->Name, QStringLiteral("Wheel"));
    EXPECT_EQ(GlobalVariables->CANChannel(302)->Units, QStringLiteral("rpm"));
}

TEST_F(GraphUnderTest, GraphTypeRebuildsTheRunsAndTheTickedTypeDoesNothing)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 200, 10.0, 36.0), 1);
    const TRunData *before = Graph().Run(1);
    Menu().SetGraphType(0);
    EXPECT_EQ(Graph().Run(1), before); // already ticked: nothing rebuilt

    Menu().SetGraphType(1);
    EXPECT_EQ(Graph().GraphType, 1);
    EXPECT_EQ(GlobalVariables->GraphModuleData.GraphTypeSetting, 1);
    // 36 km/h for 19.9 s: the bottom axis is distance now.
    EXPECT_NEAR(Graph().Run(1)->MaxTraceX(), 199.0, 1.0);
    EXPECT_NEAR(Menu().Chart()->Plot()->xAxis->range().upper, 199.0, 1.0);
    EXPECT_TRUE(Menu().Item("SpeedVDist_Item")->isChecked());
    EXPECT_TRUE(Menu().Grid()->Cell(0, 2).startsWith("Cursor ("));
    EXPECT_FALSE(Menu().Grid()->Cell(0, 2).contains("Seconds"));
}

TEST_F(GraphUnderTest, TheGridsCheckBoxesShowAndHideChannelsOnTheChart)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 200, 10.0, 60.0), 1);
    QTableWidget *grid = Menu().Grid()->Grid();
    QCustomPlot *plot = Menu().Chart()->Plot();
    const int heightRow = 4 + 3; // graph channel 3, height
    const int before = VisibleGraphs(plot);
    grid->item(heightRow, 0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(Graph().ChannelInfos[3].Visible);
    EXPECT_EQ(VisibleGraphs(plot), before + 1);
    EXPECT_TRUE(Graph().ChannelInfos[3].AxisVisible);
    EXPECT_EQ(GlobalVariables->StandardChannel.Height.Visible, 1);

    grid->item(heightRow, 0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(VisibleGraphs(plot), before);
    EXPECT_FALSE(Graph().ChannelInfos[3].AxisVisible);

    // An empty user channel's box cannot be ticked.
    const int user5 = 4 + 28;
    EXPECT_EQ(Menu().Grid()->Cell(1, user5), " ()");
    grid->item(user5, 0)->setCheckState(Qt::Checked);
    EXPECT_EQ(grid->item(user5, 0)->checkState(), Qt::Unchecked);

    // Speed off hides every speed trace.
    grid->item(3, 0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(Graph().SpeedVisible);
    EXPECT_LT(VisibleGraphs(plot), before);
}

// A channel the main run does not hold has nothing to draw while that run is shown; the user
// switched it on for the runs that hold it, and it stays on for them, also after a close.
TEST_F(GraphUnderTest, AChannelTheMainRunLacksIsHiddenOnlyWhileThatRunIsShown)
{
    const int vertical = 5;
    const int16_t id = GraphChannelDef(vertical).ChannelId;
    const QString with = WriteRun("with.kvo", 200, 10.0, 60.0);
    const QString without = WriteText(
        "without.kvo", WithoutVerticalVelocity(KvoText(SteadyLines(200, 10.0, 60.0), 10.0)));
    auto shown = [&](bool on) {
        const TGraphChannelInfo &ci = Graph().ChannelInfos[vertical];
        EXPECT_EQ(ci.Visible, on);
        EXPECT_EQ(Graph().Run(1)->Channels[vertical].Plotted, on);
        EXPECT_EQ(Menu().Chart()->CustomAxis(ci.AxisIndex)->visible(), on);
    };
    OpenGraph();
    Load(with, 1);
    Menu().Grid()->Grid()->item(4 + vertical, 0)->setCheckState(Qt::Checked);
    shown(true);

    Load(without, 1);
    ASSERT_EQ(GlobalVariables->FileData.GetSampleCount(1), 200);
    ASSERT_EQ(GlobalVariables->GetChannelSampleCount(id, 1), 0);
    shown(false);

    Load(with, 1);
    shown(true);

    // Closed with the run that lacks it: the settings file keeps it on.
    Load(without, 1);
    Menu().Close();
    Settle();
    int stored = -1;
    WithChannelObject(*GlobalVariables, id, [&](auto &c) { stored = c.Visible; });
    EXPECT_EQ(stored, 1);
    const QStringList record = ReadConfigLines(GraphSettingsFilePath())
                                   .value_or(QStringList())
                                   .filter(QStringLiteral("Vert Velocity - {"));
    ASSERT_EQ(record.size(), 1);
    EXPECT_TRUE(record[0].startsWith(QLatin1String("Vert Velocity - {-1 ")))
        << record[0].toStdString();
    OpenGraph();
    Load(with, 1);
    shown(true);
}

// Each automatic axis spans the runs shown: a compare run removed takes its share of the axis
// with it. An axis the user fixed keeps its range.
// A report run reads the working copy and holds loads off it; opening the graph and showing a
// section only read it, so they go ahead then. Under an operation that changes the runs they
// wait, as before.
TEST_F(GraphUnderTest, AnOperationThatOnlyReadsTheRunsLetsTheGraphOpenAndShowASection)
{
    using TUse = TFileRoutinesWindow::TRunsUse;
    for (const TUse use : {TUse::Reads, TUse::Changes}) {
        SCOPED_TRACE(use == TUse::Reads ? "reads" : "changes");
        Load(WriteRun("run.kvo", 600, 10.0, 80.0), 1);
        ASSERT_EQ(GlobalVariables->FileData.GetSampleCount(1), 600);
        const bool shown = use == TUse::Reads;
        {
            const TFileRoutinesWindow::TRunning running(*FMain, false, use);
            EXPECT_TRUE(TFileRoutinesWindow::OperationRunning());
            OpenGraph();
            ASSERT_EQ(FMain.Services().Graph.Menu != nullptr && Graph().HasRun(1), shown);
            if (shown) {
                Menu().OpenAs = [] { return 1; }; // as the main run
                Menu().GraphReportSection(100, 200, 1);
                Settle();
                EXPECT_EQ(GlobalVariables->FileData.GetSampleCount(1), 101);
                EXPECT_EQ(Graph().Run(1)->SampleCount, 101);
            }
        }
        EXPECT_FALSE(TFileRoutinesWindow::OperationRunning());
        if (FMain.Services().Graph.Menu)
            Menu().Close();
        Settle();
    }
}

TEST_F(GraphUnderTest, RemovingACompareRunRefitsTheAutomaticAxesToTheRunsLeft)
{
    auto hill = [this](const char *name, double top) {
        std::vector<TLine> lines = SteadyLines(200, 10.0, 60.0);
        for (size_t i = 0; i < lines.size(); ++i)
            lines[i].Height = 300.0 + (top - 300.0) * double(i) / double(lines.size() - 1);
        return WriteText(name, KvoText(lines, 10.0));
    };
    const QString low = hill("low.kvo", 350.0), high = hill("high.kvo", 500.0);
    OpenGraph();
    Load(low, 1);
    Menu().ShowChannel(3, true); // height, on its own axis
    TGraphChannelInfo &axis = Graph().ChannelInfos[3];
    ASSERT_EQ(axis.AxisIndex, 3);
    ASSERT_TRUE(axis.AxisAutomatic);
    const double mainAlone = axis.AxisMaximum;
    ASSERT_GE(mainAlone, 350.0);
    ASSERT_LT(mainAlone, 400.0);

    struct TCase {
        const char *Name;
        bool Automatic;
        double Maximum; // after the removal
    } const cases[] = {
        {"automatic", true, mainAlone},
        {"fixed", false, 1000.0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        axis.AxisAutomatic = c.Automatic;
        if (!c.Automatic)
            axis.AxisMaximum = 1000.0;
        Load(high, 2);
        ASSERT_TRUE(Graph().HasRun(2));
        if (c.Automatic) {
            ASSERT_GE(axis.AxisMaximum, 500.0);
        }
        Menu().RemoveComp(2);
        ASSERT_FALSE(Graph().HasRun(2));
        EXPECT_DOUBLE_EQ(axis.AxisMaximum, c.Maximum);
        EXPECT_DOUBLE_EQ(Menu().Chart()->CustomAxis(3)->range().upper, c.Maximum);
    }
}

TEST_F(GraphUnderTest, ChartKeysStepZoomAndScrollTheCursor)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 1000, 10.0, 60.0), 1); // 0 .. 99.9 s
    TGraphChart *chart = Menu().Chart();
    QCustomPlot *plot = chart->Plot();
    QWidget *target = plot;

    Key(target, Qt::Key_Home);
    EXPECT_DOUBLE_EQ(chart->CursorX(), 0.0);
    Key(target, Qt::Key_Right, Qt::AltModifier);
    EXPECT_NEAR(chart->CursorX(), 0.1, 1e-9);
    Key(target, Qt::Key_Right, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_NEAR(chart->CursorX(), 1.1, 1e-9);
    Key(target, Qt::Key_Left, Qt::AltModifier);
    EXPECT_NEAR(chart->CursorX(), 1.0, 1e-9);
    EXPECT_EQ(Menu().Grid()->Cell(2, 2), "1.00");
    Key(target, Qt::Key_End);
    EXPECT_NEAR(chart->CursorX(), 99.9, 1e-9);
    Key(target, Qt::Key_Right, Qt::AltModifier);
    EXPECT_NEAR(chart->CursorX(), 99.9, 1e-9); // the last sample stays the last

    Key(target, Qt::Key_Up); // zoom in: the cursor goes to the middle
    QCPRange r = plot->xAxis->range();
    EXPECT_NEAR(r.lower, 0.999, 1e-9);
    EXPECT_NEAR(r.upper, 98.901, 1e-9);
    EXPECT_NEAR(chart->CursorX(), 49.95, 1e-9);

    Key(target, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier); // scroll 10 %
    r = plot->xAxis->range();
    EXPECT_NEAR(r.lower, 0.999 + 9.7902, 1e-6);

    Key(target, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    Key(target, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier); // below 0: starts at 0
    r = plot->xAxis->range();
    EXPECT_DOUBLE_EQ(r.lower, 0.0);
    EXPECT_NEAR(r.size(), 97.902, 1e-6);

    Key(target, Qt::Key_Down); // minimum below the step: the zoom is undone
    r = plot->xAxis->range();
    EXPECT_DOUBLE_EQ(r.lower, 0.0);
    EXPECT_NEAR(r.upper, 99.9, 1e-9);

    Key(target, Qt::Key_Up);
    Key(target, Qt::Key_F);
    EXPECT_NEAR(plot->xAxis->range().upper, 99.9, 1e-9);
    EXPECT_GE(chart->CursorX(), 0.0);

    // One pixel right is one pixel's worth of axis.
    Key(target, Qt::Key_Home);
    Key(target, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_NEAR(chart->CursorX(), plot->xAxis->pixelToCoord(plot->xAxis->coordToPixel(0) + 10),
                1e-9);
}

// The zoom-reset key leaves the map's picture as it is when nothing the map shows changed;
// when something did, what the map shows after the key is what a full redraw shows.
TEST_F(GraphUnderTest, ZoomResetRedrawsTheMapOnlyWhenWhatItShowsChanged)
{
    Load(WriteRun("main.kvo", 300, 10.0, 60.0), 1);
    OpenGraph();
    Load(WriteRun("compare.kvo", 200, 10.0, 50.0, 120.0), 2);
    QWidget *chart = Menu().Chart()->Plot();
    QCustomPlot *map = Menu().Circuit()->Plot();
    int redraws = 0;
    QObject::connect(map, &QCustomPlot::afterReplot, [&redraws] { ++redraws; });
    Key(chart, Qt::Key_F);
    const QImage fitted = map->grab().toImage();
    redraws = 0;
    Key(chart, Qt::Key_F);
    EXPECT_EQ(redraws, 0) << "nothing on the map changed";
    EXPECT_EQ(map->grab().toImage(), fitted);

    struct TCase {
        const char *What;
        std::function<void()> Change;
        bool Fitted; // the key brings back the first picture
    };
    const TCase cases[] = {
        {"the map zoomed in", [&] { Key(map, Qt::Key_Up); }, true},
        {"the map panned", [&] { Key(map, Qt::Key_Right, Qt::ControlModifier); }, true},
        {"a run's colour", [&] { Graph().SpeedColours[2] = 0xFF00FF; }, false},
        {"the compare run's track moved", [&] { Graph().MoveAligned(2, 25.0, -10.0); }, false},
        {"the runs' speed hidden", [&] { Graph().SpeedVisible = false; }, false},
        {"the map made smaller", [&] { Menu().Circuit()->resize(QSize(260, 200)); }, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        c.Change();
        Settle();
        Key(chart, Qt::Key_F);
        const QImage shown = map->grab().toImage();
        map->replot();
        EXPECT_EQ(shown, map->grab().toImage()) << "the key left an out-of-date picture";
        EXPECT_EQ(shown == fitted, c.Fitted);
    }
}

// The map draws the runs' tracks in their speed colours and only while the speed trace is
// shown. The speed row ticked in the grid or the set-up's Apply shows on the map at once, as
// the map's own redraw shows it: ticked again, the tracks were left off until the map was
// next fitted, and a new colour waited for it too.
TEST_F(GraphUnderTest, TheMapsTracksFollowTheSpeedTraceAtOnce)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 300, 10.0, 60.0), 1);
    Load(WriteRun("compare.kvo", 300, 10.0, 60.0, 120.0), 2);
    QCustomPlot *map = Menu().Circuit()->Plot();
    auto shown = [this] { return ShownTrackColours(); };
    auto tick = [&](bool on) {
        QTableWidgetItem *speed = Menu().Grid()->Grid()->item(Graph().SpeedGridRow, 0);
        speed->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    };
    auto setUp = [&](bool on, uint32_t mainColour) {
        TChannelSetupWindow dialog(Menu());
        QTableWidget *rows = dialog.ChannelGrid();
        rows->item(TChannelSetupWindow::SpeedRow(), TChannelSetupWindow::ColVisible)
            ->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        if (on)
            rows->item(TChannelSetupWindow::SpeedRow(), TChannelSetupWindow::RunColumn)
                ->setData(Qt::UserRole, mainColour);
        dialog.Apply();
    };
    const QString main = ColourOf(Graph().SpeedColours[1]).name();
    const QString compare = ColourOf(Graph().SpeedColours[2]).name();
    const QString magenta = ColourOf(0xFF00FF).name();
    ASSERT_NE(main, magenta);
    auto sorted = [](QStringList l) {
        l.sort();
        return l.join(QLatin1Char(' ')).toStdString();
    };
    const struct {
        const char *What;
        std::function<void()> Change;
        std::string Shown;
    } steps[] = {
        {"speed unticked in the grid", [&] { tick(false); }, {}},
        {"the map fitted", [&] { Key(map, Qt::Key_F); }, {}},
        {"speed ticked again in the grid", [&] { tick(true); }, sorted({main, compare})},
        {"a new colour in the set-up", [&] { setUp(true, 0xFF00FF); }, sorted({magenta, compare})},
        {"speed unticked in the set-up", [&] { setUp(false, 0); }, {}},
        {"ticked again there", [&] { setUp(true, 0xFF00FF); }, sorted({magenta, compare})},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.What);
        s.Change();
        Settle();
        EXPECT_EQ(shown(), s.Shown);
        Key(map, Qt::Key_F);
        EXPECT_EQ(shown(), s.Shown) << "the map's own redraw shows another picture";
    }
}

namespace
{
// One pixel of the map is as many metres across as up, for the room its labels leave.
void ExpectOneScale(const QCustomPlot &map)
{
    const QRect room = map.axisRect()->rect();
    ASSERT_GT(room.width(), 0);
    ASSERT_GT(room.height(), 0);
    const double across = map.xAxis->range().size() / room.width();
    const double up = map.yAxis->range().size() / room.height();
    EXPECT_NEAR(across / up, 1.0, 1e-3) << across << " a pixel across, " << up << " up";
}

void ExpectShows(const QCustomPlot &map, const TRange &x, const TRange &y)
{
    const QCPRange across = map.xAxis->range(), up = map.yAxis->range();
    const double slack = 1e-9 * std::max(across.size(), up.size());
    EXPECT_LE(across.lower, x.Min + slack);
    EXPECT_GE(across.upper, x.Max - slack);
    EXPECT_LE(up.lower, y.Min + slack);
    EXPECT_GE(up.upper, y.Max - slack);
}
} // namespace

// A fit shows every run's track whole at one scale. It can change the width of the tick labels
// ("-971" becomes "-1000"), and with it the room left for the tracks: the scale is made one
// for the room the new labels leave, not the old. A map resized while it shows the whole
// tracks goes on showing them whole.
TEST_F(GraphUnderTest, TheMapShowsTheWholeTracksAtOneScale)
{
    struct TCase {
        const char *What;
        int Samples;
        double Heading;
        QSize Size, Resized;
        bool LoadedFirst = false; // the runs loaded before the graph opens
    };
    const TCase cases[] = {
        {"north-east, small map", 300, 45.0, QSize(220, 180), QSize(400, 180)},
        {"south-west, small map", 300, 225.0, QSize(220, 180), QSize(220, 400)},
        {"north-west, long run, small map", 3000, 315.0, QSize(200, 200), QSize(300, 260)},
        {"north, wide map", 1200, 0.0, QSize(500, 200), QSize(200, 500)},
        {"east, tall map", 1200, 90.0, QSize(200, 420), QSize(420, 200)},
        {"north, opened on the loaded runs", 1200, 0.0, QSize(), QSize(520, 240), true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        TearDown();
        Start(QStringLiteral("DAXO Tools"));
        const auto loadRuns = [&] {
            Load(WriteRun("main.kvo", c.Samples, 10.0, 60.0, c.Heading), 1);
            Load(WriteRun("compare.kvo", c.Samples / 3, 10.0, 90.0, c.Heading + 90.0), 2);
        };
        if (c.LoadedFirst) {
            Load(WriteRun("main.kvo", c.Samples, 10.0, 60.0, c.Heading), 1);
            OpenGraph();
        } else {
            OpenGraph();
            Menu().Circuit()->resize(c.Size);
            Settle();
            loadRuns();
        }
        Key(Menu().Chart()->Plot(), Qt::Key_F);
        QCustomPlot *map = Menu().Circuit()->Plot();
        const auto whole = [&] {
            ASSERT_NE(Graph().Run(1), nullptr);
            for (int slot : {1, 2})
                if (const TRunData *run = Graph().Run(slot))
                    ExpectShows(*map, run->MapTrack.XRange, run->MapTrack.YRange);
        };
        map->replot();
        ExpectOneScale(*map);
        whole();
        Menu().Circuit()->resize(c.Resized);
        Settle();
        map->replot();
        ExpectOneScale(*map);
        whole();
    }
}

// Moving the map's view, by the keys or by dragging it, keeps its scale, in a map of any shape;
// a zoom drag shows what it took in whole, at one scale; a resize of a zoomed map keeps its
// scale and centre.
TEST_F(GraphUnderTest, TheMapsViewMovesAndZoomsAtOneScale)
{
    for (const QSize size : {QSize(200, 420), QSize(420, 200), QSize(300, 300)}) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        TearDown();
        Start(QStringLiteral("DAXO Tools"));
        OpenGraph();
        Menu().Circuit()->resize(size);
        Settle();
        Load(WriteRun("main.kvo", 600, 10.0, 60.0), 1);
        QCustomPlot *map = Menu().Circuit()->Plot();
        Key(map, Qt::Key_F);
        const double across = map->xAxis->range().size(), up = map->yAxis->range().size();
        const double centre = map->xAxis->range().center();
        for (int i = 0; i < 3; ++i)
            Key(map, Qt::Key_Right, Qt::ControlModifier);
        Key(map, Qt::Key_Up, Qt::ControlModifier);
        EXPECT_GT(map->xAxis->range().center(), centre);
        EXPECT_NEAR(map->xAxis->range().size(), across, across * 1e-9);
        EXPECT_NEAR(map->yAxis->range().size(), up, up * 1e-9);

        // A drag from the room's centre, up and to the right.
        const double panned = map->xAxis->range().center();
        const QPoint from = map->axisRect()->center();
        const QPoint to = from + QPoint(40, -15);
        QMouseEvent press(QEvent::MouseButtonPress, from, map->mapToGlobal(from), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QCoreApplication::sendEvent(map, &press);
        QMouseEvent move(QEvent::MouseMove, to, map->mapToGlobal(to), Qt::NoButton, Qt::RightButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(map, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, map->mapToGlobal(to), Qt::RightButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(map, &release);
        EXPECT_LT(map->xAxis->range().center(), panned) << "the view follows the mouse";
        EXPECT_NEAR(map->xAxis->range().size(), across, across * 1e-9);
        EXPECT_NEAR(map->yAxis->range().size(), up, up * 1e-9);
        ExpectOneScale(*map);

        // A zoom on a rectangle far from the room's shape: 60 pixels wide, 20 high.
        const QRect drawn(map->axisRect()->center() - QPoint(30, 10), QSize(60, 20));
        const TRange x{map->xAxis->pixelToCoord(drawn.left()),
                       map->xAxis->pixelToCoord(drawn.right())};
        const TRange y{map->yAxis->pixelToCoord(drawn.bottom()),
                       map->yAxis->pixelToCoord(drawn.top())};
        TChartMouse *mouse = TChartMouse::Of(*map);
        ASSERT_NE(mouse, nullptr);
        mouse->ZoomTo(drawn);
        while (mouse->Animating())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        Settle();
        map->replot();
        EXPECT_LT(map->xAxis->range().size(), across / 2) << "zoomed in";
        ExpectOneScale(*map);
        ExpectShows(*map, x, y);

        const double scale = map->xAxis->range().size() / map->axisRect()->width();
        const QPointF middle(map->xAxis->range().center(), map->yAxis->range().center());
        Menu().Circuit()->resize(size + QSize(80, 40));
        Settle();
        map->replot();
        ExpectOneScale(*map);
        EXPECT_NEAR(map->xAxis->range().size() / map->axisRect()->width(), scale, scale * 1e-9);
        EXPECT_NEAR(map->xAxis->range().center(), middle.x(), scale * 1e-6);
        EXPECT_NEAR(map->yAxis->range().center(), middle.y(), scale * 1e-6);
    }
}

TEST_F(GraphUnderTest, ASoundNoteWhoseRecordingIsMissingIsReported)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 50, 10.0, 60.0), 1);
    TSoundNote note;
    note.FileName = FDir.filePath("main_101010.00.WAV");
    Graph().Run(1)->SoundNotes.push_back(note);
    Menu().Chart()->PlaySoundNote(1, 0);
    const QStringList errors = FNotices.Texts(TRecordingNotifier::TKind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.first(), "Cannot find file " + note.FileName);
}

TEST_F(GraphUnderTest, TheNavigatorShowsTheGraphMenuAndBlockingDisablesTheWindows)
{
    OpenGraph();
    EXPECT_EQ(FMain->LinkedNavigatorMenu(), Menu().NavigatorMenu());
    FMain->BlockToolWindows(true, false);
    EXPECT_FALSE(Menu().Chart()->isEnabled());
    FMain->BlockToolWindows(false, false);
    EXPECT_TRUE(Menu().Chart()->isEnabled());
    FMain->BlockToolWindows(true, true);
    EXPECT_FALSE(Menu().Grid()->isVisible());
    FMain->BlockToolWindows(false, true);
    EXPECT_TRUE(Menu().Grid()->isVisible());
}

TEST_F(GraphUnderTest, WindowPlacesAreKeptUnderTheirNames)
{
    OpenGraph();
    Menu().Chart()->setGeometry(10, 120, 800, 300);
    Menu().Close();
    Settle();
    const QRect stored = FMain->ReadWindowPlacement(QStringLiteral("Graph\\Chart"), QRect());
    EXPECT_EQ(stored.width(), 800);
    EXPECT_EQ(stored.height(), 300);
}

// The chart closed on a monitor that is gone since opens on the screen there is, its size kept.
TEST_F(GraphUnderTest, AWindowLeftOnAMonitorThatIsGoneOpensOnTheScreen)
{
    OpenGraph();
    Menu().Chart()->setGeometry(5000, 120, 400, 300);
    Menu().Close();
    Settle();
    OpenGraph();
    const QWidget *chart = Menu().Chart();
    EXPECT_TRUE(chart->screen()->availableGeometry().contains(chart->frameGeometry()))
        << chart->frameGeometry().x() << "," << chart->frameGeometry().y();
    EXPECT_EQ(chart->size(), QSize(400, 300));
}

TEST_F(GraphUnderTest, AlignModeMovesTheChosenTrackWithTheArrowKeys)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 200, 10.0, 60.0), 1);
    QAction *align = Menu().Item("AlignCircuits_Item");
    EXPECT_FALSE(align->isVisible());
    Load(WriteRun("c1.kvo", 150, 10.0, 50.0), 2);
    Load(WriteRun("circuit.kvo", 300, 10.0, 80.0, 120.0), 5);
    EXPECT_TRUE(align->isVisible());

    TGraphCircuit *map = Menu().Circuit();
    QStringList prompts;
    QStringList answers{QStringLiteral("4"), QStringLiteral("c")};
    map->AskText = [&](const QString &, const QString &prompt) -> std::optional<QString> {
        prompts << prompt;
        return answers.takeFirst();
    };
    align->trigger();
    EXPECT_TRUE(map->AlignMode());
    EXPECT_EQ(map->AlignRun(), CircuitOverlaySlot);
    ASSERT_EQ(prompts.size(), 2); // "4" is no run here: asked again
    EXPECT_EQ(prompts.first(), "Enter -  2 or (C)ircuit Map ");
    EXPECT_EQ(FNotices.Texts(TRecordingNotifier::TKind::Info).size(), 1);

    const double before = Graph().CircuitOverlay->X[0];
    const double span = map->Plot()->xAxis->range().size();
    Key(map->Plot(), Qt::Key_Right);
    EXPECT_NEAR(Graph().CircuitOverlay->X[0], before + span / 100, 1e-6);
    // The wheel zooms as ever and moves no track; a sideways swipe does nothing.
    const double movedX = Graph().CircuitOverlay->X[0];
    const double movedY = Graph().CircuitOverlay->Y[0];
    const auto wheel = [&](QPoint delta) {
        const QPointF at = map->Plot()->axisRect()->center();
        QWheelEvent event(at, map->Plot()->mapToGlobal(at), QPoint(), delta, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(map->Plot(), &event);
    };
    wheel(QPoint(120, 0));
    EXPECT_DOUBLE_EQ(map->Plot()->xAxis->range().size(), span);
    EXPECT_DOUBLE_EQ(Graph().CircuitOverlay->Y[0], movedY);
    wheel(QPoint(0, 120));
    EXPECT_LT(map->Plot()->xAxis->range().size(), span);
    EXPECT_DOUBLE_EQ(Graph().CircuitOverlay->X[0], movedX);
    EXPECT_DOUBLE_EQ(Graph().CircuitOverlay->Y[0], movedY);
    EXPECT_TRUE(map->AlignMode());
    Key(map->Plot(), Qt::Key_Return);
    EXPECT_FALSE(map->AlignMode());
    EXPECT_FALSE(align->isChecked());

    // Cancelling the question leaves the mode off.
    map->AskText = [](const QString &, const QString &) { return std::optional<QString>(); };
    align->trigger();
    EXPECT_FALSE(map->AlignMode());

    Menu().RemoveComp(2);
    EXPECT_TRUE(align->isVisible());
    Menu().RemoveCircuit();
    EXPECT_FALSE(align->isVisible());
}

TEST_F(GraphUnderTest, GateLinesFollowTheStartFinishLine)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 300, 10.0, 60.0, 30.0), 1);
    TGlobalVariables &m = *GlobalVariables;
    ASSERT_TRUE(m.SplitInfo.ReferenceSet);
    // A start/finish line where the run is at sample 100, set as the chart's Space key sets it.
    const double lat = m.GetChannelValue(ChLatitude, 1, 100),
                 lon = m.GetChannelValue(ChLongitude, 1, 100);
    m.SplitInfo.StartFinish = {lon, lat, m.GetChannelValue(ChLongitude, 1, 90),
                               m.GetChannelValue(ChLatitude, 1, 90), QString()};
    Menu().RedrawGates();
    QCustomPlot *plot = Menu().Chart()->Plot();
    bool found = false;
    for (int i = 0; i < plot->graphCount(); ++i) {
        QCPGraph *g = plot->graph(i);
        if (g->pen().color() == QColor(0, 0xFF, 0) && g->dataCount() == 3) {
            found = true;
            EXPECT_NEAR(g->data()->at(0)->key, Graph().TraceXAt(1, 100), 0.11);
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(GraphUnderTest, AReportSectionOpensAsTheRunTheUserChooses)
{
    // The report's rows count samples of the working copy: a section shown as the main run
    // makes their bands meaningless there.
    struct TReport : TRepGenService {
        int Forgotten = 0;
        void ForgetTestBands() override { ++Forgotten; }
        void ShowRestored() override {}
        void SetBlocked(bool, bool) override {}
        void StartTest(int) override {}
        void TogglePause(uint8_t) override {}
        void PickTest() override {}
        void RunBatchTest() override {}
        void Reset() override {}
        void ScanFile() override {}
        bool FileScanRunning() const override { return false; }
        bool HandlingGridClick() const override { return false; }
        double ResultColumnValue(int) const override { return 0; }
    } report;
    struct TUnset {
        TServices &Services;
        ~TUnset() { Services.Report.RepGen = nullptr; }
    } unset{FMain.Services()};
    FMain.Services().Report.RepGen = &report;

    // Without a main run the section becomes the main run.
    Load(WriteRun("main.kvo", 400, 10.0, 60.0), 1);
    GlobalVariables->FileData.SetSampleCount(1, 0);
    GlobalVariables->FileData.SetFileName(1, QString());
    FMain->ShowGraphRun(100, 199, 3);
    Settle();
    ASSERT_NE(FMain.Services().Graph.Menu, nullptr);
    ASSERT_TRUE(Graph().HasRun(1));
    EXPECT_EQ(Graph().Run(1)->SampleCount, 100);
    QString name;
    GlobalVariables->FileData.GetFileName(1, name);
    EXPECT_TRUE(name.endsWith(" (Run 3)")) << name.toStdString();
    GlobalVariables->FileData.GetFilePath(1, name);
    EXPECT_TRUE(name.endsWith("main.kvo (Run 3)")) << name.toStdString();
    EXPECT_EQ(report.Forgotten, 1);
    // The replay's samples of the working copy find theirs in the section.
    Menu().MoveCursorToSample(150);
    EXPECT_EQ(Graph().SampleIndexAt(1, Menu().CursorX()), 50);

    // With one, the user chooses; cancel loads nothing.
    int choice = 0;
    Menu().OpenAs = [&choice] { return choice; };
    FMain->ShowGraphRun(0, 49, 4);
    EXPECT_FALSE(Graph().HasRun(2));
    choice = 2;
    FMain->ShowGraphRun(0, 49, 4);
    ASSERT_TRUE(Graph().HasRun(2));
    EXPECT_EQ(Graph().Run(2)->SampleCount, 50);
    GlobalVariables->FileData.GetFilePath(2, name);
    EXPECT_TRUE(name.contains("main.kvo") && name.endsWith(" (Run 4)")) << name.toStdString();
    EXPECT_EQ(report.Forgotten, 1) << "a compare run leaves the main run as it was";
    choice = 1;
    FMain->ShowGraphRun(50, 149, 5);
    EXPECT_EQ(Graph().Run(1)->SampleCount, 100);
    EXPECT_EQ(report.Forgotten, 2);
}

TEST_F(GraphUnderTest, ArrangeWindowsCountsTheGraphWindowsWhileTheyAreHidden)
{
    OpenGraph();
    TArrangeWindows *arrange = TArrangeWindows::Open(*FMain);
    Settle();
    EXPECT_FALSE(Menu().Chart()->isVisible()); // hidden while the tool works
    int graphThumbnails = 0;
    for (const TNewImage *thumb : arrange->Thumbnails())
        for (QWidget *w :
             {static_cast<QWidget *>(Menu().Chart()), static_cast<QWidget *>(Menu().Grid()),
              static_cast<QWidget *>(Menu().Circuit())})
            graphThumbnails += thumb->Tag == w ? 1 : 0;
    EXPECT_EQ(graphThumbnails, 3);
    arrange->close();
    Settle();
    EXPECT_TRUE(Menu().Chart()->isVisible());
}

TEST_F(GraphUnderTest, GateKeysSetMoveAndClearTheLinesAtTheCursor)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 300, 10.0, 60.0, 30.0), 1);
    TGlobalVariables &m = *GlobalVariables;
    m.SetNumberOfSplits(QStringLiteral("3"));
    TSplitInfo &s = m.SplitInfo;
    TGraphChart *chart = Menu().Chart();
    QWidget *keys = chart->Plot();
    auto lon = [&](int i) { return m.GetChannelValue(ChLongitude, 1, i); };
    auto lat = [&](int i) { return m.GetChannelValue(ChLatitude, 1, i); };
    auto infos = [&] { return FNotices.Texts(TRecordingNotifier::TKind::Info); };

    // On sample 4 the line takes samples 10 and 0.
    chart->MoveCursor(Graph().TraceXAt(1, 4));
    Key(keys, Qt::Key_Space);
    EXPECT_DOUBLE_EQ(s.StartFinish.Long1, lon(10));
    EXPECT_DOUBLE_EQ(s.StartFinish.Lat1, lat(10));
    EXPECT_DOUBLE_EQ(s.StartFinish.Long2, lon(0));
    EXPECT_DOUBLE_EQ(s.StartFinish.Lat2, lat(0));
    EXPECT_EQ(infos().last(), "Start Finish line has been set");
    EXPECT_EQ(Menu().Circuit()->MarkerColours(), QList<QColor>{QColor(0, 0xFF, 0)});

    chart->MoveCursor(Graph().TraceXAt(1, 200));
    Key(keys, Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(s.Finish.Lat1, lat(200));
    EXPECT_DOUBLE_EQ(s.Finish.Lat2, lat(190));

    // S takes the first free split; none left is said so.
    s.Splits[1] = {1, 1, 1, 1, s.Splits[1].Name};
    s.Splits[2] = {2, 2, 2, 2, s.Splits[2].Name};
    Key(keys, Qt::Key_S);
    EXPECT_DOUBLE_EQ(s.Splits[3].Lat1, lat(200));
    EXPECT_EQ(infos().last(), "Split 3 has been set");
    Key(keys, Qt::Key_S);
    EXPECT_EQ(infos().last(), "No more splits available");

    // M moves a chosen split; a number out of range is refused, other text does nothing.
    QStringList answers{QStringLiteral("7"), QStringLiteral("x"), QStringLiteral("2")};
    chart->AskText = [&](const QString &, const QString &) -> std::optional<QString> {
        return answers.takeFirst();
    };
    chart->MoveCursor(Graph().TraceXAt(1, 5));
    const int before = infos().size();
    Key(keys, Qt::Key_M);
    EXPECT_EQ(infos().last(), "Invalid split number entered");
    Key(keys, Qt::Key_M);
    EXPECT_EQ(infos().size(), before + 1);
    Key(keys, Qt::Key_M);
    EXPECT_DOUBLE_EQ(s.Splits[2].Lat1, lat(10));
    EXPECT_DOUBLE_EQ(s.Splits[2].Lat2, lat(0));

    // D: a split, the finish line, and nothing for an unknown answer.
    answers = {QStringLiteral("2"), QStringLiteral("F"), QStringLiteral("9")};
    Key(keys, Qt::Key_D);
    EXPECT_FALSE(s.Splits[2].IsSet());
    EXPECT_EQ(infos().last(), "Split 2 cleared");
    Key(keys, Qt::Key_D);
    EXPECT_FALSE(s.Finish.IsSet());
    Key(keys, Qt::Key_D);
    EXPECT_EQ(infos().last(), "Finish cleared");

    // C asks first.
    FNotices.Answers = {TAnswer::No, TAnswer::Yes};
    Key(keys, Qt::Key_C);
    EXPECT_TRUE(s.StartFinish.IsSet());
    Key(keys, Qt::Key_C);
    EXPECT_FALSE(s.StartFinish.IsSet());
    EXPECT_FALSE(s.Splits[3].IsSet());
    EXPECT_EQ(infos().last(), "Split information has been cleared");

    // I names the sample under the cursor, the sample count beyond the run.
    Key(keys, Qt::Key_I);
    EXPECT_EQ(infos().last(), "Index = 5");

    // Without the reference point the line keys do nothing.
    s.ReferenceSet = 0;
    Key(keys, Qt::Key_Space);
    EXPECT_FALSE(s.StartFinish.IsSet());
}

TEST_F(GraphUnderTest, GateKeysLeaveTheLinesAloneWhileAMeasureOrACutIsUnderWay)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 300, 10.0, 60.0, 30.0), 1);
    TGlobalVariables &m = *GlobalVariables;
    ASSERT_TRUE(m.SplitInfo.ReferenceSet);
    m.SetNumberOfSplits(QStringLiteral("3"));
    TSplitInfo &s = m.SplitInfo;
    TGraphChart *chart = Menu().Chart();
    QWidget *keys = chart->Plot();
    TGraphData &d = Graph().Data;
    const QString mapTitle = "Graph : Map - 0.000 " + Graph().Model.DistanceUnitName();

    // The user's own finish line, which no press below may move.
    chart->MoveCursor(Graph().TraceXAt(1, 200));
    Key(keys, Qt::Key_Space, Qt::ShiftModifier);
    const TSplitRecord finish = s.Finish;
    ASSERT_TRUE(finish.IsSet());

    struct {
        const char *Name;
        std::function<void()> Arm;
        int Key;
        Qt::KeyboardModifiers Modifiers;
        // What the press does instead of setting a line.
        std::function<bool()> Took;
        std::function<void()> Disarm;
    } cases[] = {
        {"straight-line start", [&] { Menu().Item("StraightLineMeasure_Item")->trigger(); },
         Qt::Key_Space, Qt::ShiftModifier,
         [&] { return Menu().Circuit()->windowTitle() == mapTitle; },
         [&] { Menu().Item("StraightLineMeasure_Item")->trigger(); }},
        {"menu measure start", [&] { Menu().Item("Measure_Item")->trigger(); }, Qt::Key_Space,
         Qt::ShiftModifier, [&] { return d.MeasureArmed && d.MeasureStartSet; },
         [&] {
             chart->MoveCursor(Graph().TraceXAt(1, 80));
             Key(keys, Qt::Key_Space, Qt::ShiftModifier);
             EXPECT_FALSE(d.MeasureArmed) << "the second press ends the measure";
         }},
        {"cut between armed", [&] { Key(keys, Qt::Key_X); }, Qt::Key_S, Qt::NoModifier,
         [&] { return d.CutArmed && !d.CutStartSet; }, [&] { d.CutArmed = false; }},
    };
    for (const auto &c : cases) {
        c.Arm();
        chart->MoveCursor(Graph().TraceXAt(1, 50));
        FNotices.Notices.clear();
        Key(keys, c.Key, c.Modifiers);
        EXPECT_TRUE(c.Took()) << c.Name;
        EXPECT_DOUBLE_EQ(s.Finish.Lat1, finish.Lat1) << c.Name;
        EXPECT_DOUBLE_EQ(s.Finish.Long2, finish.Long2) << c.Name;
        EXPECT_FALSE(s.StartFinish.IsSet()) << c.Name;
        for (int n = 1; n <= 3; ++n)
            EXPECT_FALSE(s.Splits[static_cast<size_t>(n)].IsSet()) << c.Name << " split " << n;
        const QStringList said = FNotices.Texts(TRecordingNotifier::TKind::Info);
        EXPECT_FALSE(said.contains("Finish line has been set")) << c.Name;
        EXPECT_FALSE(said.contains("Split 1 has been set")) << c.Name;
        c.Disarm();
    }
}

TEST_F(GraphUnderTest, WithoutAMainRunOnlyTheViewKeysAct)
{
    OpenGraph();
    GlobalVariables->SplitInfo.ReferenceSet = 1;
    QWidget *keys = Menu().Chart()->Plot();
    for (int key : {Qt::Key_Space, Qt::Key_S, Qt::Key_I, Qt::Key_C})
        Key(keys, key);
    EXPECT_TRUE(FNotices.Texts(TRecordingNotifier::TKind::Info).isEmpty());
    EXPECT_FALSE(GlobalVariables->SplitInfo.StartFinish.IsSet());
    Key(keys, Qt::Key_Home);
    Key(keys, Qt::Key_F);
    EXPECT_DOUBLE_EQ(Menu().Chart()->CursorX(), 0.0);
}

TEST_F(GraphUnderTest, PositionCursorStylesApplyOnOkOnly)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 100, 10.0, 60.0), 1);
    TGraphCircuit *map = Menu().Circuit();
    const int before = map->CursorShapeOf(1);
    {
        TPositionCursorStyleForm cancelled(Menu());
        cancelled.ComboBoxes[0]->setCurrentIndex(6);
        cancelled.reject();
    }
    EXPECT_EQ(map->CursorShapeOf(1), before);

    TPositionCursorStyleForm dialog(Menu());
    EXPECT_EQ(dialog.ComboBoxes[0]->count(), 10);
    EXPECT_EQ(dialog.ComboBoxes[0]->itemText(3), "Down Triangle");
    dialog.ComboBoxes[0]->setCurrentIndex(6); // star
    dialog.SetColour(1, 0x00FF00);
    dialog.BitBtn1Click();
    EXPECT_EQ(Graph().CursorStyles[1], 6);
    EXPECT_EQ(Graph().CursorColours[1], 0x00FF00u);
    EXPECT_EQ(map->CursorShapeOf(1), QCPScatterStyle::ssStar);
}

TEST_F(GraphUnderTest, ALanguageChangeRetitlesTheModule)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 100, 10.0, 60.0), 1);
    Menu().Grid()->Grid()->item(4 + 3, 0)->setCheckState(Qt::Checked); // height
    const QCPAxis *height = Menu().Chart()->CustomAxis(3);
    ASSERT_EQ(height->label(), "Height (metres)");
    SetLanguage(LanguageFrench);
    TMessageHub::Instance().Send(WM_LANGUAGECHANGED, LanguageFrench);
    EXPECT_EQ(Menu().Chart()->windowTitle(), "Graphique");
    // An axis the user did not title reads as the grid's row does.
    EXPECT_TRUE(height->label().startsWith("Altitude (")) << height->label().toStdString();
    EXPECT_EQ(height->label(), Menu().Grid()->Cell(1, 4 + 3));
    EXPECT_EQ(Menu().Item("Close_Item")->text(), "Fermer le graphique");
    EXPECT_EQ(Menu().Grid()->Cell(1, 4), "Accélération latérale (g)");
    EXPECT_TRUE(Menu().Grid()->Cell(2, 1).contains("Secondes"));
    SetLanguage(LanguageEnglish);
    TMessageHub::Instance().Send(WM_LANGUAGECHANGED, LanguageEnglish);
    EXPECT_EQ(Menu().Grid()->Cell(1, 4), "Lateral Acceleration (g)");
}

TEST_F(GraphUnderTest, AppendingToTheMainRunRebuildsItAndClearsTheCompareRuns)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 200, 10.0, 60.0), 1);
    Load(WriteRun("c1.kvo", 100, 10.0, 40.0), 2);
    Load(WriteRun("circuit.kvo", 100, 10.0, 40.0, 200.0), 5);
    ASSERT_TRUE(Graph().HasRun(2));
    ASSERT_TRUE(Graph().CircuitOverlay.has_value());
    Load(WriteRun("more.kvo", 150, 10.0, 70.0), 0);
    ASSERT_TRUE(Graph().HasRun(1));
    EXPECT_EQ(Graph().Run(1)->SampleCount, 350);
    EXPECT_FALSE(Graph().HasRun(2));
    EXPECT_FALSE(Graph().CircuitOverlay.has_value());
    EXPECT_FALSE(Menu().Item("AlignCircuits_Item")->isVisible());
}

TEST_F(GraphUnderTest, TheLastActiveGraphWindowDecidesWhoseMenuTheNavigatorShows)
{
    OpenGraph();
    QMenu own;
    Menu().WindowActivated(Menu().Grid());
    EXPECT_EQ(GlobalVariables->LastLiveWindow.data(), Menu().Grid());
    FMain->LinkNavigatorMenu(&own);
    FMain->LinkActiveWindowNavigator();
    EXPECT_EQ(FMain->LinkedNavigatorMenu(), Menu().NavigatorMenu());

    // Another tool window was the last one: the graph leaves the navigator alone.
    QWidget other;
    GlobalVariables->LastLiveWindow = &other;
    EXPECT_FALSE(Menu().LinkNavigatorIfActive());

    GlobalVariables->LastLiveWindow = Menu().Chart();
    Menu().Close();
    Settle();
    EXPECT_EQ(GlobalVariables->LastLiveWindow.data(), nullptr);
}

TEST_F(GraphUnderTest, StraightLineDistanceFromASetStartToTheMapsCrossHair)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 300, 10.0, 36.0, 90.0), 1); // 1 m per sample, due east
    QAction *item = Menu().Item("StraightLineMeasure_Item");
    item->trigger();
    EXPECT_TRUE(Menu().Chart()->StraightLineMode());
    EXPECT_EQ(FNotices.Texts(TRecordingNotifier::TKind::Info).last(),
              "Position cursor and press Spacebar to set start point");
    TGraphChart *chart = Menu().Chart();
    TGraphCircuit *map = Menu().Circuit();
    chart->MoveCursor(Graph().TraceXAt(1, 50));
    Key(chart->Plot(), Qt::Key_Space);
    const QString unit = Graph().Model.DistanceUnitName();
    EXPECT_EQ(map->windowTitle(), "Graph : Map - 0.000 " + unit);
    const QPointF start = map->CrossHair();
    chart->MoveCursor(Graph().TraceXAt(1, 150));
    const QPointF end = map->CrossHair();
    const double d = std::hypot(end.x() - start.x(), end.y() - start.y());
    EXPECT_NEAR(d, 100.0, 1.0);
    EXPECT_EQ(map->windowTitle(), "Graph : Map - " + FormatFixed(d, 3) + " " + unit);
    // The start/finish line is left alone while the mode is on.
    EXPECT_FALSE(GlobalVariables->SplitInfo.StartFinish.IsSet());

    item->trigger();
    EXPECT_EQ(map->windowTitle(), "Graph : Map");
}

TEST_F(GraphUnderTest, StraightLineDistanceIgnoresTheMapZoom)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 300, 10.0, 36.0, 90.0), 1); // 1 m per sample, due east
    Menu().Item("StraightLineMeasure_Item")->trigger();
    TGraphChart *chart = Menu().Chart();
    TGraphCircuit *map = Menu().Circuit();
    const TTrack &track = Graph().Run(1)->MapTrack;
    auto between = [&](int a, int b) {
        return std::hypot(track.X[size_t(b)] - track.X[size_t(a)],
                          track.Y[size_t(b)] - track.Y[size_t(a)]);
    };
    // The map zoomed in on sample 50: the cross-hair is drawn at the view's edge for points
    // beyond it, but the distance is the track's.
    QCustomPlot *plot = map->Plot();
    plot->xAxis->setRange(track.X[50] - 20, track.X[50] + 20);
    plot->yAxis->setRange(track.Y[50] - 20, track.Y[50] + 20);
    const QString caption = "Graph : Map - %1 " + Graph().Model.DistanceUnitName();
    chart->MoveCursor(Graph().TraceXAt(1, 250));
    Key(chart->Plot(), Qt::Key_Space); // the start beyond the view
    const struct {
        int Sample;
        const char *What;
    } cases[] = {{50, "the end in view"}, {270, "the end beyond the view too"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        chart->MoveCursor(Graph().TraceXAt(1, c.Sample));
        EXPECT_EQ(map->windowTitle(), caption.arg(FormatFixed(between(250, c.Sample), 3)));
    }
    EXPECT_NEAR(between(250, 50), 200.0, 2.0);
}

// The tracks are projected again in the new unit: a start left in the old one read 100 m as
// 442.008 feet, and its marker stood a third of the way to where it was set.
TEST_F(GraphUnderTest, StraightLineStartFollowsAChangeOfDistanceUnit)
{
    const struct {
        const char *Name;
        int From, To;
    } cases[] = {{"metres to feet", DistanceMetres, DistanceFeet},
                 {"feet to metres", DistanceFeet, DistanceMetres}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        FMain->SetDistanceUnitFromMenu(c.From);
        OpenGraph();
        Load(WriteRun("main.kvo", 300, 10.0, 36.0, 90.0), 1); // 1 m per sample, due east
        Menu().Item("StraightLineMeasure_Item")->trigger();
        TGraphChart *chart = Menu().Chart();
        TGraphCircuit *map = Menu().Circuit();
        chart->MoveCursor(Graph().TraceXAt(1, 50));
        Key(chart->Plot(), Qt::Key_Space);

        FMain->SetDistanceUnitFromMenu(c.To);
        chart->MoveCursor(Graph().TraceXAt(1, 150));
        const TTrack &track = Graph().Run(1)->MapTrack;
        const double d = std::hypot(track.X[150] - track.X[50], track.Y[150] - track.Y[50]);
        EXPECT_NEAR(d, c.To == DistanceFeet ? 100.0 / 0.3048 : 100.0, 1.0);
        EXPECT_EQ(map->windowTitle(),
                  "Graph : Map - " + FormatFixed(d, 3) + " " + Graph().Model.DistanceUnitName());
        std::vector<QPointF> stars;
        for (int g = 0; g < map->Plot()->graphCount(); ++g) {
            const QCPGraph *graph = map->Plot()->graph(g);
            if (graph->scatterStyle().shape() == QCPScatterStyle::ssStar)
                for (const QCPGraphData &p : *graph->data())
                    stars.emplace_back(p.key, p.value);
        }
        ASSERT_EQ(stars.size(), 1u);
        EXPECT_NEAR(stars[0].x(), track.X[50], 1e-6);
        EXPECT_NEAR(stars[0].y(), track.Y[50], 1e-6);

        Menu().Close();
        Settle();
    }
    FMain->SetDistanceUnitFromMenu(DistanceMetres);
}

TEST_F(GraphUnderTest, ALoadEndsTheStraightLineMeasureWhoseStartLayOnTheRunsBefore)
{
    // The start point is a place on the runs shown when it was set, in the reference frame of
    // the main run then: a run loaded over them must not leave a distance measured from it.
    const struct {
        int Slot;
        const char *What;
    } cases[] = {{1, "a new main run"}, {2, "a compare run"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        OpenGraph();
        Load(WriteRun("main.kvo", 300, 10.0, 36.0, 90.0), 1); // 1 m per sample, due east
        QAction *item = Menu().Item("StraightLineMeasure_Item");
        item->trigger();
        TGraphChart *chart = Menu().Chart();
        TGraphCircuit *map = Menu().Circuit();
        chart->MoveCursor(Graph().TraceXAt(1, 250));
        Key(chart->Plot(), Qt::Key_Space);
        ASSERT_NE(map->windowTitle(), "Graph : Map");

        Load(WriteRun("other.kvo", 300, 10.0, 36.0, 0.0), c.Slot); // due north
        chart->MoveCursor(Graph().TraceXAt(1, 0));
        EXPECT_FALSE(chart->StraightLineMode());
        EXPECT_FALSE(item->isChecked());
        EXPECT_EQ(map->windowTitle(), "Graph : Map");
        int starts = 0;
        for (int g = 0; g < map->Plot()->graphCount(); ++g) {
            const QCPGraph *graph = map->Plot()->graph(g);
            if (graph->scatterStyle().shape() == QCPScatterStyle::ssStar)
                starts += graph->dataCount();
        }
        EXPECT_EQ(starts, 0) << "the start marker stays drawn";
        Menu().Close();
        Settle();
    }
}

TEST_F(GraphUnderTest, MapArrowKeysStepOnFromTheCrossHairsSample)
{
    // The cross-hair's sample was found again by its position: a cross-hair held at the edge of
    // a zoomed map matched no track point and jumped to the run's end, and on a stretch where
    // the car stood still every step found the first sample of the stretch again.
    const struct {
        const char *What;
        double Kmh;
        int From;
        bool Zoomed;
        std::vector<std::pair<int, int>> Steps; // key, sample after it
    } cases[] = {
        {"beyond a zoomed view", 36.0, 250, true, {{Qt::Key_Right, 260}, {Qt::Key_Left, 250}}},
        {"standing still", 0.0, 0, false, {{Qt::Key_Right, 10}, {Qt::Key_Right, 20}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        OpenGraph();
        Load(WriteRun("main.kvo", 300, 10.0, c.Kmh, 90.0), 1);
        TGraphChart *chart = Menu().Chart();
        TGraphCircuit *map = Menu().Circuit();
        const TTrack &track = Graph().Run(1)->MapTrack;
        if (c.Zoomed) {
            QCustomPlot *plot = map->Plot();
            plot->xAxis->setRange(track.X[50] - 20, track.X[50] + 20);
            plot->yAxis->setRange(track.Y[50] - 20, track.Y[50] + 20);
        }
        chart->MoveCursor(Graph().TraceXAt(1, c.From));
        ASSERT_EQ(map->CrossHairSample(), c.From);
        for (const auto &[key, sample] : c.Steps) {
            Key(map->Plot(), key);
            EXPECT_EQ(map->CrossHairSample(), sample);
            EXPECT_EQ(map->CrossHairTrackPoint(),
                      QPointF(track.X[size_t(sample)], track.Y[size_t(sample)]));
        }
        Menu().Close();
        Settle();
    }
}

// West of the reference the map's x is negative: a scroll took the chart's floor at 0 and
// jumped a view that started below 0 to start at 0, both ways. The cross-hair is held inside
// the view it scrolls to and comes back to its own point when the view does.
TEST_F(GraphUnderTest, MapScrollKeysMoveByOnePercentAndHoldTheCrossHairInView)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 300, 10.0, 36.0, 90.0), 1);
    QCustomPlot *map = Menu().Circuit()->Plot();
    map->xAxis->setRange(-600, 400);
    const QCPRange up = map->yAxis->range();
    const struct {
        Qt::KeyboardModifiers Mods;
        int Key;
        double Lower, Upper;
    } steps[] = {
        {Qt::ControlModifier, Qt::Key_Right, -590, 410},
        {Qt::ControlModifier, Qt::Key_Left, -600, 400},
        {Qt::ControlModifier, Qt::Key_Left, -610, 390},
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Left, -710, 290},
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Right, -610, 390},
    };
    for (const auto &s : steps) {
        Key(map, s.Key, s.Mods);
        EXPECT_NEAR(map->xAxis->range().lower, s.Lower, 1e-9);
        EXPECT_NEAR(map->xAxis->range().upper, s.Upper, 1e-9);
        EXPECT_EQ(map->yAxis->range(), up);
    }

    TGraphCircuit *circuit = Menu().Circuit();
    const TTrack &track = Graph().Run(1)->MapTrack;
    const QPointF point(track.X[150], track.Y[150]);
    map->xAxis->setRange(point.x() - 1, point.x() + 99);
    map->yAxis->setRange(point.y() - 50, point.y() + 50);
    Menu().Chart()->MoveCursor(Graph().TraceXAt(1, 150));
    ASSERT_EQ(circuit->RunCursor(1), point);
    const struct {
        Qt::KeyboardModifiers Mods;
        int Key;
        double DrawnX; // the cross-hair's, from the track point
    } held[] = {
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Right, 9.0}, // past it: at the edge
        {Qt::ControlModifier, Qt::Key_Right, 10.0},
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Left, 0.0}, // back in view: its own
    };
    for (const auto &h : held) {
        Key(map, h.Key, h.Mods);
        EXPECT_NEAR(circuit->RunCursor(1).x(), point.x() + h.DrawnX, 1e-9);
        EXPECT_EQ(circuit->RunCursor(1).y(), point.y());
        EXPECT_EQ(circuit->CrossHairSample(), 150);
        EXPECT_EQ(circuit->CrossHairTrackPoint(), point);
    }
    // Up and down the same way: the view 100 m high, the cross-hair 50 m above its bottom.
    const struct {
        Qt::KeyboardModifiers Mods;
        int Key;
        double DrawnY;
    } vertical[] = {
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Up, 0.0}, // 10 m: still in view
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Up, 0.0},
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Up, 0.0},
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Up, 0.0},
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Up, 0.0},  // at the bottom edge
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Up, 10.0}, // past it: held at the edge
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Down, 0.0},
    };
    for (const auto &v : vertical) {
        Key(map, v.Key, v.Mods);
        EXPECT_NEAR(circuit->RunCursor(1).y(), point.y() + v.DrawnY, 1e-9);
        EXPECT_NEAR(circuit->RunCursor(1).y(),
                    std::clamp(point.y(), map->yAxis->range().lower, map->yAxis->range().upper),
                    1e-9);
        EXPECT_EQ(circuit->CrossHairSample(), 150);
    }
}

// A view set anew (zoom reset, zoom in or out by key or wheel, a zoom drag) places every run's
// cursor again, each at its track point held inside the new view: a compare run's cursor was
// left at the old view's edge, off its track.
TEST_F(GraphUnderTest, EveryRunsMapCursorFollowsANewViewOfTheMap)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 300, 10.0, 36.0, 90.0), 1);
    Load(WriteRun("compare.kvo", 300, 10.0, 36.0, 0.0), 2);
    TGraphCircuit *circuit = Menu().Circuit();
    QCustomPlot *map = circuit->Plot();
    const auto wheelDown = [&] {
        const QPointF at = map->axisRect()->center();
        QWheelEvent wheel(at, map->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(map, &wheel);
    };
    const auto zoomDrag = [&] {
        TChartMouse *mouse = TChartMouse::Of(*map);
        ASSERT_NE(mouse, nullptr);
        mouse->ZoomTo(QRect(map->axisRect()->center() - QPoint(30, 30), QSize(60, 60)));
        while (mouse->Animating())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    };
    const struct {
        const char *What;
        std::function<void()> Change;
    } changes[] = {
        {"F", [&] { Key(map, Qt::Key_F); }},
        {"Down", [&] { Key(map, Qt::Key_Down); }},
        {"Up", [&] { Key(map, Qt::Key_Up, Qt::ShiftModifier); }},
        {"wheel down", wheelDown},
        {"zoom drag", zoomDrag},
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.What);
        // Zoomed to 20 m around the main run's sample 50, the cursors on sample 250: the
        // compare run's, 250 m north, held at the view's top edge.
        const TTrack &main = Graph().Run(1)->MapTrack;
        map->xAxis->setRange(main.X[50] - 20, main.X[50] + 20);
        map->yAxis->setRange(main.Y[50] - 20, main.Y[50] + 20);
        Menu().Chart()->MoveCursor(Graph().TraceXAt(1, 0));
        Menu().Chart()->MoveCursor(Graph().TraceXAt(1, 250));
        ASSERT_DOUBLE_EQ(circuit->RunCursor(2).y(), main.Y[50] + 20);
        c.Change();
        const QCPRange xr = map->xAxis->range(), yr = map->yAxis->range();
        for (int r : {1, 2}) {
            const TTrack &track = Graph().Run(r)->MapTrack;
            EXPECT_DOUBLE_EQ(circuit->RunCursor(r).x(),
                             std::clamp(track.X[250], xr.lower, xr.upper))
                << r;
            EXPECT_DOUBLE_EQ(circuit->RunCursor(r).y(),
                             std::clamp(track.Y[250], yr.lower, yr.upper))
                << r;
        }
    }
    // Shown whole, both cursors stand on their own track points.
    Key(map, Qt::Key_F);
    for (int r : {1, 2}) {
        const TTrack &track = Graph().Run(r)->MapTrack;
        EXPECT_EQ(circuit->RunCursor(r), QPointF(track.X[250], track.Y[250])) << r;
    }
}

// The arrow keys of align mode move a compare run's track: its cursor is the point of its
// sample on that track and goes with it, at every step, not only at the chart cursor's next
// move.
TEST_F(GraphUnderTest, AnAlignedCompareRunsCursorMovesWithItsTrack)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 300, 10.0, 36.0, 90.0), 1);
    Load(WriteRun("compare.kvo", 300, 10.0, 36.0, 45.0), 2);
    TGraphCircuit *circuit = Menu().Circuit();
    QCustomPlot *map = circuit->Plot();
    Key(map, Qt::Key_F);
    Menu().Chart()->MoveCursor(Graph().TraceXAt(1, 150));
    Menu().Item("AlignCircuits_Item")->trigger();
    ASSERT_TRUE(circuit->AlignMode());
    ASSERT_EQ(circuit->AlignRun(), 2);
    const struct {
        int Key;
        Qt::KeyboardModifiers Mods;
    } steps[] = {{Qt::Key_Right, Qt::NoModifier},
                 {Qt::Key_Up, Qt::NoModifier},
                 {Qt::Key_Left, Qt::ShiftModifier},
                 {Qt::Key_Down, Qt::ShiftModifier}};
    const TTrack &track = Graph().Run(2)->MapTrack;
    for (const auto &s : steps) {
        SCOPED_TRACE(s.Key);
        const QPointF before(track.X[150], track.Y[150]);
        Key(map, s.Key, s.Mods);
        ASSERT_NE(QPointF(track.X[150], track.Y[150]), before);
        const QCPRange xr = map->xAxis->range(), yr = map->yAxis->range();
        EXPECT_DOUBLE_EQ(circuit->RunCursor(2).x(), std::clamp(track.X[150], xr.lower, xr.upper));
        EXPECT_DOUBLE_EQ(circuit->RunCursor(2).y(), std::clamp(track.Y[150], yr.lower, yr.upper));
        // The main run's track and cursor stay where they were.
        const TTrack &main = Graph().Run(1)->MapTrack;
        EXPECT_EQ(circuit->RunCursor(1), QPointF(main.X[150], main.Y[150]));
    }
}

class TarvikGraphUnderTest : public GraphUnderTest
{
protected:
    void SetUp() override { Start(QStringLiteral("Tarvik Tools")); }
};

TEST_F(TarvikGraphUnderTest, TheDriftEditionSetsSectorsFromTheChart)
{
    OpenGraph();
    ASSERT_EQ(GlobalVariables->Constants.Edition, 1);
    Load(WriteRun("main.kvo", 300, 10.0, 60.0, 30.0), 1);
    QMenu *navigator = Menu().NavigatorMenu();
    auto *sectors = navigator->findChild<QMenu *>(QStringLiteral("Sectors_SubMenu"));
    ASSERT_NE(sectors, nullptr);
    EXPECT_TRUE(navigator->actions().contains(sectors->menuAction()));
    EXPECT_FALSE(navigator->actions().contains(Menu().Item("Close_Item")));
    EXPECT_FALSE(Menu().Item("StraightLineMeasure_Item")->isVisible());
    EXPECT_EQ(Graph().ChannelInfos[19].Name, "Drift");

    Menu().Item("SetSectorStart_Item")->trigger();
    EXPECT_TRUE(FNotices.Texts(TRecordingNotifier::TKind::Info)
                    .last()
                    .startsWith("To set sector start point"));

    TGraphChart *chart = Menu().Chart();
    chart->MoveCursor(Graph().TraceXAt(1, 100));
    Key(chart->Plot(), Qt::Key_2);
    chart->MoveCursor(Graph().TraceXAt(1, 150));
    Key(chart->Plot(), Qt::Key_2, Qt::ShiftModifier);
    const TSector &sector = GlobalVariables->SectorTable[1];
    EXPECT_DOUBLE_EQ(sector.StartGate.Lat1, GlobalVariables->GetChannelValue(ChLatitude, 1, 100));
    EXPECT_DOUBLE_EQ(sector.EndGate.Lat2, GlobalVariables->GetChannelValue(ChLatitude, 1, 140));
    EXPECT_EQ(FNotices.Texts(TRecordingNotifier::TKind::Info).last(),
              "Sector 2 finish has been set");
    // Navy and blue markers for sector 2.
    EXPECT_EQ(Menu().Circuit()->MarkerColours(),
              (QList<QColor>{QColor(0, 0, 0x80), QColor(0, 0, 0xFF)}));

    FNotices.Answers = {TAnswer::Yes};
    Menu().Item("ClearSectors_Item")->trigger();
    EXPECT_FALSE(sector.StartGate.IsSet());
    EXPECT_TRUE(Menu().Circuit()->MarkerColours().isEmpty());
}

// Past the main run's last sample there is no position to take a line from: the keys leave
// the lines as they were instead of storing zeros.
TEST_F(TarvikGraphUnderTest, GateKeysBeyondTheMainRunLeaveTheLinesAlone)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 40, 10.0, 60.0, 30.0), 1);
    // A longer compare run stretches the axis beyond the main run.
    Load(WriteRun("compare.kvo", 100, 10.0, 60.0, 30.0), 2);
    TGlobalVariables &m = *GlobalVariables;
    ASSERT_TRUE(m.SplitInfo.ReferenceSet);
    m.SetNumberOfSplits(QStringLiteral("3"));
    TSplitInfo &s = m.SplitInfo;
    TGraphChart *chart = Menu().Chart();
    QWidget *keys = chart->Plot();
    const TSplitRecord earlier{60.001, 3000.05, 60.001, 3000.04, QString()};
    const TSectorGate earlierGate{60.002, 3000.06, 60.002, 3000.05};

    struct {
        const char *Name;
        int GraphType;
        std::function<double()> X;
    } places[] = {
        {"time beyond the main run", 0, [] { return 5.5; }},
        // Speed against distance: the last distance reads as the sample count.
        {"the main run's last distance", 1, [&] { return Graph().TraceXAt(1, 39); }},
    };
    for (const auto &place : places) {
        Menu().SetGraphType(place.GraphType);
        chart->MoveCursor(place.X());
        ASSERT_GE(Graph().SampleIndexAt(1, chart->CursorX()), 40) << place.Name;
        for (int key : {int(Qt::Key_Space), int(Qt::Key_S), int(Qt::Key_1)}) {
            s.StartFinish = earlier;
            m.SectorTable[0].StartGate = earlierGate;
            FNotices.Notices.clear();
            Key(keys, key);
            EXPECT_DOUBLE_EQ(s.StartFinish.Lat1, earlier.Lat1) << place.Name << " " << key;
            EXPECT_DOUBLE_EQ(s.StartFinish.Long2, earlier.Long2) << place.Name << " " << key;
            EXPECT_FALSE(s.Splits[1].IsSet()) << place.Name << " " << key;
            EXPECT_DOUBLE_EQ(m.SectorTable[0].StartGate.Lat1, earlierGate.Lat1)
                << place.Name << " " << key;
            EXPECT_TRUE(FNotices.Notices.isEmpty()) << place.Name << " " << key;
        }
    }

    // On the main run's last sample the line is set.
    Menu().SetGraphType(0);
    chart->MoveCursor(Graph().TraceXAt(1, 39));
    Key(keys, Qt::Key_Space);
    EXPECT_DOUBLE_EQ(s.StartFinish.Lat1, m.GetChannelValue(ChLatitude, 1, 39));
    EXPECT_EQ(FNotices.Texts(TRecordingNotifier::TKind::Info).last(),
              "Start Finish line has been set");
}

TEST_F(GraphUnderTest, ASoundNoteThatCannotPlaySaysWhyAndTheGraphGoesOn)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 50, 10.0, 60.0), 1);
    TSoundNote note;
    note.FileName = FDir.filePath("main_101010.00.WAV");
    QFile file(note.FileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    note.Exists = true;
    Graph().Run(1)->SoundNotes.push_back(note);
    struct TRestoreModule {
        ~TRestoreModule() { UseProgramModuleFolders({}); }
    } restore;

    // Without the sound module: its message, every time a note is clicked.
    QTemporaryDir noModule;
    UseProgramModuleFolders({noModule.path()});
    for (int click = 0; click < 2; ++click) {
        FNotices.Notices.clear();
        Menu().Chart()->PlaySoundNote(1, 0);
        const QStringList errors = FNotices.Texts(TRecordingNotifier::TKind::Error);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors.first(), ProgramMediaModule().ErrorText());
        EXPECT_TRUE(errors.first().startsWith("The program's sound module"));
        EXPECT_TRUE(errors.first().contains(noModule.path()));
    }
    EXPECT_TRUE(Menu().Chart()->isVisible());

    // With the module, on a machine without an audio output.
    UseProgramModuleFolders(ProgramModuleFolders(QStringLiteral(DAXO_MODULE_DIR)));
    std::unique_ptr<TSoundPlayer> probe = ProgramMediaModule().CreateSoundPlayer();
    ASSERT_TRUE(probe) << ProgramMediaModule().ErrorText().toStdString();
    if (probe->OutputAvailable())
        GTEST_SKIP() << "this machine has an audio output";
    // The chart kept no player from the failed load: the next click finds the module.
    FNotices.Notices.clear();
    Menu().Chart()->PlaySoundNote(1, 0);
    const QStringList errors = FNotices.Texts(TRecordingNotifier::TKind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.first(), "No audio output device is available to play the sound note.");
}

TEST_F(GraphUnderTest, TheReportGeneratorsTestShowsAsABandOnTheChart)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 200, 10.0, 60.0), 1);
    TGraphMenuService *service = FMain.Services().Graph.Menu;
    service->SetRepGenRunBand(50, 80);
    EXPECT_TRUE(Menu().Chart()->RunBandVisible());
    service->SetRepGenRunBand(0, 0);
    EXPECT_FALSE(Menu().Chart()->RunBandVisible());
    // A new main run takes it away.
    service->SetRepGenRunBand(50, 80);
    Load(WriteRun("main2.kvo", 100, 10.0, 60.0), 1);
    EXPECT_FALSE(Menu().Chart()->RunBandVisible());
}

// A change of unit converts the loaded runs in the data model; the graph showed them on as it
// had drawn them (100 on an axis titled mph), its grid read the old values under the new unit
// name, and the zoom and cursor were lost to a rebuild or kept on numbers of the old unit.
TEST_F(GraphUnderTest, AChangeOfUnitRedrawsTheRunsInTheNewUnit)
{
    constexpr int SpeedRow = 3, HeightRow = 7, Height = 3, Sample = 100;
    const struct {
        const char *Name;
        int GraphType;
        bool Speed; // the speed unit changes, else the distance unit
        int Unit;
        int Row;
        const char *Label, *Before, *After;
        double Value;
        double XScale; // of the bottom axis
    } cases[] = {
        {"km/h to mph", 0, true, SpeedMph, SpeedRow, "Speed (mph)", "100.00", "62.13",
         100.0 / 1.609344, 1.0},
        {"metres to feet", 0, false, DistanceFeet, HeightRow, "Height (feet)", "100.000", "328.084",
         100.0 / 0.3048, 1.0},
        {"metres to feet against distance", 1, false, DistanceFeet, HeightRow, "Height (feet)",
         "100.000", "328.084", 100.0 / 0.3048, 1.0 / 0.3048},
    };
    const QString path = WriteRun("main.kvo", 200, 10.0, 100.0); // at 100 m
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        OpenGraph();
        Load(path, 1);
        Menu().SetGraphType(c.GraphType);
        TGraphChart *chart = Menu().Chart();
        Key(chart->Plot(), Qt::Key_Up); // zoomed in
        chart->MoveCursor(Graph().TraceXAt(1, Sample));
        const QCPRange zoom = chart->Plot()->xAxis->range();
        FMain.Services().Graph.Menu->SetRepGenRunBand(50, 80);
        EXPECT_EQ(Menu().Grid()->Cell(2, c.Row), c.Before);

        if (c.Speed)
            FMain->SetSpeedUnitFromMenu(c.Unit);
        else
            FMain->SetDistanceUnitFromMenu(c.Unit);

        const TRunData &run = *Graph().Run(1);
        EXPECT_NEAR(c.Speed ? run.Speed(Sample) : run.Channels[Height].Value(Sample), c.Value,
                    1e-3);
        EXPECT_EQ(Menu().Grid()->Cell(1, c.Row), c.Label);
        EXPECT_EQ(Menu().Grid()->Cell(2, c.Row), c.After);
        if (c.Speed) {
            EXPECT_EQ(chart->Plot()->yAxis->label(), "mph");
            // The automatic speed axis fits the converted trace.
            EXPECT_NEAR(chart->Plot()->yAxis->range().upper,
                        AutomaticAxisRange({0.0, 100.0 / 1.609344}).Max, 1e-3);
        }
        // The cursor on its sample, the zoom and the report's band on their stretch.
        EXPECT_EQ(Graph().SampleIndexAt(1, chart->CursorX()), Sample);
        EXPECT_NEAR(chart->Plot()->xAxis->range().lower, zoom.lower * c.XScale, 1e-6);
        EXPECT_NEAR(chart->Plot()->xAxis->range().upper, zoom.upper * c.XScale, 1e-6);
        ASSERT_TRUE(chart->RunBandVisible());
        EXPECT_NEAR(chart->RunBandSpan().first, Graph().TraceXAt(1, 50), 1e-6);

        FMain->SetSpeedUnitFromMenu(SpeedKmh);
        FMain->SetDistanceUnitFromMenu(DistanceMetres);
        EXPECT_EQ(Menu().Grid()->Cell(2, c.Row), c.Before);
        Menu().Close();
        Settle();
    }
}

// Only the unit of the bottom axis moves the cursor, and then by the same factor as the zoom.
// The cursor used to be put back on the main run's sample under it: one beyond the main run
// went to the main run's last sample, and one between two samples down to the first of them,
// so the compare runs' columns showed another moment.
TEST_F(GraphUnderTest, AChangeOfUnitLeavesTheCursorWhereItWas)
{
    const struct {
        const char *Name;
        int GraphType;
        bool Speed; // the speed unit changes, else the distance unit
        int Unit;
        double X, After;
        const char *CompareCursor;
    } cases[] = {
        {"beyond the main run, km/h to mph", 0, true, SpeedMph, 90.0, 90.0, "90.00"},
        {"between two samples, km/h to mph", 0, true, SpeedMph, 12.36, 12.36, "12.36"},
        {"between two samples, metres to feet", 0, false, DistanceFeet, 12.36, 12.36, "12.36"},
        {"beyond the main run against distance, metres to feet", 1, false, DistanceFeet, 1500.25,
         1500.25 / 0.3048, "4922.08"},
    };
    Load(WriteRun("main.kvo", 600, 10.0, 72.0, 30.0), 1);
    OpenGraph();
    Load(WriteRun("compare.kvo", 1200, 10.0, 54.0, 60.0), 2);
    TGraphChart *chart = Menu().Chart();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Menu().SetGraphType(c.GraphType);
        chart->MoveCursor(c.X);
        ASSERT_EQ(chart->CursorX(), c.X);
        ASSERT_GE(Graph().SampleIndexAt(1, c.X), 0);

        if (c.Speed)
            FMain->SetSpeedUnitFromMenu(c.Unit);
        else
            FMain->SetDistanceUnitFromMenu(c.Unit);
        Settle();
        EXPECT_NEAR(chart->CursorX(), c.After, 1e-9);
        EXPECT_EQ(Menu().Grid()->Cell(3, 2), c.CompareCursor);

        FMain->SetSpeedUnitFromMenu(SpeedKmh);
        FMain->SetDistanceUnitFromMenu(DistanceMetres);
        Settle();
    }
}

// A typed axis range is in the unit of the values it spans. Left as typed, a change of unit cut
// the converted trace off (heights of 328 feet under an axis kept at 0..100) and the channel
// set-up offered the old numbers under the new unit's title, for an untouched OK to keep. A
// range the changed unit does not govern stays as typed, to the bit.
TEST_F(GraphUnderTest, ATypedAxisRangeFollowsAChangeOfUnitOnce)
{
    constexpr int SpeedAxis = -1, Height = 3, Satellites = 6;
    constexpr double Foot = 0.3048, Mile = 1.609344;
    const struct {
        const char *Name;
        int GraphType;
        bool Speed; // the speed unit changes, else the distance unit
        int Unit;
        int Axis; // a channel's own custom axis, or the speed axis
        TRange Typed;
        double Factor; // of the values, and so of the range
    } cases[] = {
        {"height, metres to feet", 0, false, DistanceFeet, Height, {-20.0, 100.0}, 1.0 / Foot},
        {"height, km/h to mph", 0, true, SpeedMph, Height, {-20.0, 100.0}, 1.0},
        {"satellites, metres to feet", 0, false, DistanceFeet, Satellites, {2.0, 12.0}, 1.0},
        {"speed, km/h to mph", 0, true, SpeedMph, SpeedAxis, {10.0, 200.0}, 1.0 / Mile},
        {"speed, metres to feet", 0, false, DistanceFeet, SpeedAxis, {10.0, 200.0}, 1.0},
        // Against time the left axis carries the distance.
        {"distance, metres to feet", 2, false, DistanceFeet, SpeedAxis, {0.0, 500.0}, 1.0 / Foot},
    };
    const QString path = WriteRun("main.kvo", 200, 10.0, 100.0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const auto range = [&] {
            if (c.Axis == SpeedAxis)
                return TRange{Graph().SpeedAxis.Minimum, Graph().SpeedAxis.Maximum};
            const TGraphChannelInfo &ci = Graph().ChannelInfos[size_t(c.Axis)];
            return TRange{ci.AxisMinimum, ci.AxisMaximum};
        };
        const auto expectRange = [&](const TRange &want) {
            const bool automatic = c.Axis == SpeedAxis
                                       ? Graph().SpeedAxis.Automatic
                                       : Graph().ChannelInfos[size_t(c.Axis)].AxisAutomatic;
            EXPECT_FALSE(automatic);
            EXPECT_NEAR(range().Min, want.Min, 1e-9);
            EXPECT_NEAR(range().Max, want.Max, 1e-9);
            const QCPRange shown = c.Axis == SpeedAxis
                                       ? Menu().Chart()->Plot()->yAxis->range()
                                       : Menu().Chart()->CustomAxis(c.Axis)->range();
            EXPECT_NEAR(shown.lower, want.Min, 1e-9);
            EXPECT_NEAR(shown.upper, want.Max, 1e-9);
        };
        OpenGraph();
        Load(path, 1);
        Menu().SetGraphType(c.GraphType);
        if (c.Axis == SpeedAxis) {
            Graph().SpeedAxis = {c.Typed.Max, c.Typed.Min, false};
            Menu().Chart()->FitLeftAxis();
        } else {
            Menu().ShowChannel(c.Axis, true);
            TGraphChannelInfo &ci = Graph().ChannelInfos[size_t(c.Axis)];
            ci.AxisAutomatic = false;
            ci.AxisMinimum = c.Typed.Min;
            ci.AxisMaximum = c.Typed.Max;
            Menu().Chart()->ApplyAxes();
        }

        if (c.Speed)
            FMain->SetSpeedUnitFromMenu(c.Unit);
        else
            FMain->SetDistanceUnitFromMenu(c.Unit);
        const TRange after{c.Typed.Min * c.Factor, c.Typed.Max * c.Factor};
        expectRange(after);
        if (c.Factor == 1.0) {
            EXPECT_EQ(range().Min, c.Typed.Min);
            EXPECT_EQ(range().Max, c.Typed.Max);
        }
        if (c.Axis != SpeedAxis) {
            const TAxisRowEdit shown = ReadChannelSetup(Graph(), {}).Axes[size_t(c.Axis)];
            ASSERT_TRUE(shown.Shown.has_value());
            EXPECT_NEAR(shown.Shown->Max, after.Max, 1e-9);
        }

        // Converted once: the graph writes its settings file as it closes and reads it back
        // as it opens, in the unit of the moment.
        Menu().Close();
        Settle();
        OpenGraph();
        expectRange(after);

        FMain->SetSpeedUnitFromMenu(SpeedKmh);
        FMain->SetDistanceUnitFromMenu(DistanceMetres);
        expectRange(c.Typed);
        Menu().Close();
        Settle();
    }
}

// Without a main run the channel infos are built again from the graph's settings record rather
// than stored into it: a range the settings file gave follows the unit there, for the run
// loaded next.
TEST_F(GraphUnderTest, ATypedAxisRangeFollowsAChangeOfUnitBeforeTheMainRunIsLoaded)
{
    constexpr int Height = 3;
    OpenGraph();
    ASSERT_FALSE(Graph().HasRun(1));
    TExtraAxis &saved = Graph().Settings.ExtraAxes[Height];
    saved.Automatic = false;
    saved.Minimum = -20.0;
    saved.Maximum = 100.0;
    Graph().BuildChannelInfos(1);

    FMain->SetDistanceUnitFromMenu(DistanceFeet);
    Load(WriteRun("main.kvo", 200, 10.0, 100.0), 1);
    Menu().ShowChannel(Height, true);
    const TGraphChannelInfo &height = Graph().ChannelInfos[Height];
    EXPECT_FALSE(height.AxisAutomatic);
    EXPECT_NEAR(height.AxisMinimum, -20.0 / 0.3048, 1e-9);
    EXPECT_NEAR(height.AxisMaximum, 100.0 / 0.3048, 1e-9);
    EXPECT_NEAR(Menu().Chart()->CustomAxis(Height)->range().upper, 100.0 / 0.3048, 1e-9);
}

// The graph keeps its own alignment of each track apart from the file slot's offsets, which
// a save copies in from it: unconverted, a compare run moved by 25 m was written as 25 feet.
TEST_F(GraphUnderTest, AlignedTracksKeepTheirPlaceAcrossAChangeOfDistanceUnit)
{
    OpenGraph();
    const QString main = WriteRun("main.kvo", 200, 10.0, 60.0);
    const QString compare = WriteRun("compare.kvo", 150, 10.0, 50.0);
    Load(main, 1);
    Load(compare, 2);
    Load(compare, 3); // the same run left where it was: the measure of the shift
    Load(WriteRun("circuit.kvo", 200, 10.0, 60.0), 5); // the main run's path as the overlay
    Graph().MoveAligned(2, 25.0, -10.0);
    Graph().MoveAligned(CircuitOverlaySlot, 10.0, 5.0);

    FMain->SetDistanceUnitFromMenu(DistanceFeet);
    const struct {
        const char *Name;
        const TTrack &Moved, &Still;
        double X, Y;
    } shifts[] = {
        {"compare run", Graph().Run(2)->MapTrack, Graph().Run(3)->MapTrack, 25.0, -10.0},
        {"overlay", *Graph().CircuitOverlay, Graph().Run(1)->MapTrack, 10.0, 5.0},
    };
    for (const auto &s : shifts) {
        SCOPED_TRACE(s.Name);
        for (size_t i : {size_t(0), size_t(120)}) {
            EXPECT_NEAR(s.Moved.X[i] - s.Still.X[i], s.X / 0.3048, 1e-6);
            EXPECT_NEAR(s.Moved.Y[i] - s.Still.Y[i], s.Y / 0.3048, 1e-6);
        }
    }

    // Saved in feet, read back in the same place.
    const double x0 = Graph().Run(2)->MapTrack.X[0], y0 = Graph().Run(2)->MapTrack.Y[0];
    FMain->ppSave_Item2Click(2);
    ASSERT_TRUE(KVO_File_Routines);
    const QString saved = FDir.filePath(QStringLiteral("compare moved.kvo"));
    KVO_File_Routines->SaveTo(saved);
    Settle();
    Load(saved, 2);
    EXPECT_NEAR(Graph().Run(2)->AlignOffsetX, 25.0 / 0.3048, 0.005);
    EXPECT_NEAR(Graph().Run(2)->AlignOffsetY, -10.0 / 0.3048, 0.005);
    EXPECT_NEAR(Graph().Run(2)->MapTrack.X[0], x0, 0.005);
    EXPECT_NEAR(Graph().Run(2)->MapTrack.Y[0], y0, 0.005);
}

namespace
{
struct TRecordingSmoother : TKalmanFilterService {
    int Saves = 0;
    void SaveFilteredFile() override { ++Saves; }
    void ShowFileStatistics() override {}
    void SetAutoMode(int) override {}
    void RunFilter() override {}
    void Close() override {}
};
} // namespace

// The smoother works on the main run: with its window open, Save of the main run saves what it
// filtered, and a compare run's Save still saves that compare run, not the main run.
TEST_F(GraphUnderTest, WithTheSmootherOpenACompareRunsSaveSavesThatRun)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 200, 10.0, 60.0), 1);
    Load(WriteRun("c1.kvo", 100, 10.0, 40.0), 2);
    TRecordingSmoother smoother;
    FMain.Services().Graph.KalmanFilter = &smoother;

    FMain->ppSave_Item2Click(1);
    EXPECT_EQ(smoother.Saves, 1) << "the main run's save goes to the smoother";

    QAction *save = MainItem("SaveCompare_Item", 1);
    ASSERT_NE(save, nullptr);
    save->trigger();
    EXPECT_EQ(smoother.Saves, 1) << "Save Compare Run 1 does not save the smoother's main run";
    ASSERT_TRUE(KVO_File_Routines);
    const QString saved = FDir.filePath(QStringLiteral("compare saved.kvo"));
    KVO_File_Routines->SaveTo(saved);
    Settle();
    FMain.Services().Graph.KalmanFilter = nullptr;
    Load(saved, 3);
    EXPECT_EQ(GlobalVariables->FileData.GetSampleCount(3), 100) << "the compare run was written";
}

// The save panel stays open beside the graph: a run removed meanwhile is not "saved" as an empty
// file over the one the user picks.
TEST_F(GraphUnderTest, ACompareRunRemovedWhileItsSavePanelIsOpenIsNotWritten)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 200, 10.0, 60.0), 1);
    const QString compare = WriteRun("c1.kvo", 100, 10.0, 40.0);
    Load(compare, 2);
    const qint64 size = QFileInfo(compare).size();
    FMain->ppSave_Item2Click(2);
    ASSERT_TRUE(KVO_File_Routines);

    Menu().RemoveComp(2);
    Settle();
    if (KVO_File_Routines)
        KVO_File_Routines->SaveTo(compare);
    Settle();
    EXPECT_EQ(QFileInfo(compare).size(), size) << "the file on disk is left as it was";
    EXPECT_TRUE(FNotices.Texts(TRecordingNotifier::TKind::Info)
                    .contains(Tr(kvo::FileRoutinesForm, "IDS_NORUNDATA")));
    EXPECT_FALSE(KVO_File_Routines) << "no panel is left for a run that is gone";
}

// While the file window exists the program counts as busy: it refuses to close and to go live.
// The commands that empty a slot through it leave none behind.
TEST_F(GraphUnderTest, EmptyingASlotFromTheGraphLeavesTheProgramFree)
{
    const struct {
        const char *Name;
        std::function<void()> Command;
    } commands[] = {
        {"remove compare run", [this] { Menu().RemoveComp(2); }},
        {"remove circuit map", [this] { Menu().RemoveCircuit(); }},
        {"run time refresh", [this] { FMain->ShowRunTime(); }},
    };
    OpenGraph();
    for (const auto &c : commands) {
        SCOPED_TRACE(c.Name);
        Load(WriteRun("main.kvo", 200, 10.0, 60.0), 1);
        Load(WriteRun("c1.kvo", 100, 10.0, 40.0), 2);
        Load(WriteRun("circuit.kvo", 200, 10.0, 60.0), 5);
        if (KVO_File_Routines)
            KVO_File_Routines->close();
        Settle();
        ASSERT_FALSE(OperationBusy);

        c.Command();
        Settle();
        EXPECT_FALSE(KVO_File_Routines);
        EXPECT_FALSE(OperationBusy);
    }
}
