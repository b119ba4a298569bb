// The graph menu's commands on the real windows: custom X-Y graph and its range dialog, graph
// type switches, "Show Selected Channels Only", the cuts from the chart's keys, the measure and
// its results window.
#include "GraphUnderTest.h"
#include "ShownCaption.h"

#include "core/model/ChannelCatalogue.h"
#include "graph/model/GraphChannels.h"
#include "graph/ui/ChannelSetupWindow.h"
#include "graph/ui/ChartEditor.h"
#include "graph/ui/CustomGraph.h"
#include "graph/ui/CustomRange.h"
#include "graph/ui/GraphCommands.h"
#include "graph/ui/GraphSections.h"
#include "graph/ui/MeasureResults.h"
#include "graph/ui/SplitFileCommands.h"
#include "platform/ColourNames.h"
#include "platform/MessageHub.h"
#include "platform/Translations.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPageSize>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include <qcustomplot.h>

#include <cmath>
#include <functional>
#include <optional>

namespace
{
using TKind = TRecordingNotifier::TKind;

class GraphCommandsTest : public GraphUnderTest
{
protected:
    TGraphCommands &Commands() { return *Menu().Commands(); }
    void CursorToSample(int sample) { Menu().Chart()->MoveCursor(Graph().TraceXAt(1, sample)); }
    // One press of the measure key with the cursor on `sample` of the main run.
    void MeasurePress(int sample)
    {
        CursorToSample(sample);
        Key(Menu().Chart()->Plot(), Qt::Key_Space);
    }
    void Measure(int from, int to)
    {
        Commands().ArmMeasure();
        MeasurePress(from);
        MeasurePress(to);
    }
    int CursorSample() { return Graph().SampleIndexAt(1, Menu().CursorX()); }
    QString EntryOf(TCustomGraph &custom, int channelId)
    {
        for (const TCustomChannelEntry &e : custom.Logic().ChannelList())
            if (e.ChannelId == channelId)
                return e.Text;
        return {};
    }
};

TEST_F(GraphCommandsTest, CustomGraphDrawsChosenChannelsOnTheirAxesAndKeepsACursorOnLines)
{
    OpenGraph();
    QAction *item = Commands().findChild<QAction *>(QStringLiteral("CustomGraph_Item"));
    ASSERT_NE(item, nullptr);
    // Commands that need a main run wait for one.
    EXPECT_FALSE(item->isEnabled());
    EXPECT_FALSE(Commands().findChild<QAction *>(QStringLiteral("Measure_Item"))->isEnabled());
    Load(WriteRun("main.kvo", 300, 10.0, 60.0, 30.0), 1);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    TCustomGraph *custom = Commands().CustomGraph();
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->windowTitle(), "Custom Graph");

    // Speed on X; heading on Y1 and Y3, Y2 left empty.
    ASSERT_TRUE(custom->Logic().Choose(1, ChHeading));
    ASSERT_TRUE(custom->Logic().Choose(3, ChRunTime));
    custom->Item("UpdateGraph_Item")->trigger();
    QCustomPlot *plot = custom->Plot();
    EXPECT_EQ(plot->xAxis->label(), EntryOf(*custom, ChSpeed));
    EXPECT_EQ(plot->yAxis->label(), EntryOf(*custom, ChHeading));
    EXPECT_FALSE(custom->YAxisShown(2));
    EXPECT_TRUE(custom->YAxisShown(3));
    EXPECT_EQ(custom->YAxis(3)->label(), EntryOf(*custom, ChRunTime));
    plot->replot();
    int drawn = 0;
    for (int i = 0; i < plot->plottableCount(); ++i)
        drawn += plot->plottable(i)->interface1D()->dataCount() > 0 ? 1 : 0;
    EXPECT_EQ(drawn, 2);

    // Zooming shrinks every Y axis, not just the left one.
    const double spanY3 = custom->YAxis(3)->range().size();
    Key(plot, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_NEAR(custom->YAxis(3)->range().size(), spanY3 * 0.9, spanY3 * 1e-9);
    Key(plot, Qt::Key_F);
    EXPECT_NEAR(custom->YAxis(3)->range().size(), spanY3, spanY3 * 1e-9);

    EXPECT_EQ(custom->CursorIndex(), 0);
    Key(plot, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(custom->CursorIndex(), 10);
    Key(plot, Qt::Key_End);
    EXPECT_EQ(custom->CursorIndex(), 299);
    custom->Item("PointGraph_Item")->trigger();
    EXPECT_EQ(custom->CursorIndex(), -1);
    custom->Item("LineGraph_Item")->trigger();
    EXPECT_EQ(custom->CursorIndex(), 0);

    // Clear Data on X empties every trace.
    custom->Logic().Choose(CustomXAxis, -1);
    custom->UpdateGraph();
    plot->replot();
    for (int i = 0; i < plot->plottableCount(); ++i)
        EXPECT_EQ(plot->plottable(i)->interface1D()->dataCount(), 0);
    EXPECT_TRUE(plot->xAxis->label().isEmpty());

    custom->Item("Close_Item")->trigger();
    Settle();
    EXPECT_EQ(Commands().CustomGraph(), nullptr);
}

// Extra channels are named by the user, so two entries of an axis list can read alike; each
// entry plots its own channel all the same.
TEST_F(GraphCommandsTest, CustomGraphEntriesThatReadAlikePlotTheirOwnChannels)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 300, 10.0, 60.0, 30.0), 1);
    const struct {
        int Id;
        const char *Name;
        const char *Units;
    } extras[] = {{301, "Temp", "C"}, {302, "Temp", "C"}, {303, "Speed", "km/h"}};
    for (const auto &e : extras) {
        TCANChannelData *channel = GlobalVariables->CANChannel(e.Id);
        ASSERT_NE(channel, nullptr);
        channel->SetName(QLatin1String(e.Name));
        channel->SetUnits(QLatin1String(e.Units));
        ASSERT_TRUE(GlobalVariables->SetChannelSampleCount(e.Id, 1, 300));
        for (int i = 0; i < 300; ++i)
            GlobalVariables->SetChannelValue(e.Id, 1, i, e.Id);
    }
    TCustomGraph *custom = Commands().OpenCustomGraph();
    ASSERT_EQ(EntryOf(*custom, ChSpeed), QStringLiteral("Speed (km/h)"));

    const struct {
        const char *Menu;
        int Axis;
        const char *Entry;
        int Channel;
    } cases[] = {
        {"YAxis1", 1, "Temp (C)", 302},
        {"YAxis2", 2, "Speed (km/h)", 303},
        {"TBSubmenuItem2", CustomXAxis, "Temp (C)", 302},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Menu);
        QMenu *menu = custom->NavigatorMenu()->findChild<QMenu *>(QLatin1String(c.Menu));
        ASSERT_NE(menu, nullptr);
        emit menu->aboutToShow();
        QList<QAction *> alike;
        for (QAction *a : menu->actions())
            if (a->text() == QLatin1String(c.Entry))
                alike << a;
        ASSERT_EQ(alike.size(), 2);
        alike[1]->trigger();
        EXPECT_EQ(custom->Logic().Axes[size_t(c.Axis)].ChannelId, c.Channel);
        EXPECT_EQ(custom->Logic().Axes[size_t(c.Axis)].Title, QLatin1String(c.Entry));
    }
    custom->UpdateGraph();
    ASSERT_TRUE(custom->Logic().Build().Series[0]);
    EXPECT_EQ(custom->Logic().Build().Series[0]->Y.front(), 302.0);
}

TEST_F(GraphCommandsTest, RangeDialogAppliesWhatReadsAndAsksBeforeDroppingChanges)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 300, 10.0, 60.0, 30.0), 1);
    TCustomGraph *custom = Commands().OpenCustomGraph();
    custom->Logic().Choose(1, ChHeading);
    custom->UpdateGraph();

    TCustomRange dialog(*custom);
    EXPECT_EQ(dialog.Pages()->tabText(0), EntryOf(*custom, ChHeading));
    EXPECT_FALSE(dialog.Pages()->isTabVisible(1));
    EXPECT_FALSE(dialog.ApplyItem()->isEnabled());
    dialog.Edit("MaxX")->setText("80");
    dialog.Edit("MinX")->setText("10");
    dialog.Edit("MaxY1")->setText("5");
    dialog.Edit("MinY1")->setText("5");
    dialog.Apply();
    EXPECT_DOUBLE_EQ(custom->Plot()->xAxis->range().lower, 10.0);
    EXPECT_DOUBLE_EQ(custom->Plot()->xAxis->range().upper, 80.0);
    EXPECT_EQ(FNotices.Texts(TKind::Info).last(),
              EntryOf(*custom, ChHeading) +
                  "\nY - Axis maximum must be greater than Y - Axis minimum");

    // A typed change not applied: Cancel keeps the dialog, OK lets it go.
    dialog.Edit("MaxY1")->textEdited("6");
    ASSERT_TRUE(dialog.ApplyItem()->isEnabled());
    FNotices.Answers = {TAnswer::Cancel};
    EXPECT_FALSE(dialog.TryClose());
    FNotices.Answers = {TAnswer::Ok};
    EXPECT_TRUE(dialog.TryClose());
}

// A channel the file names with "&" is offered in the axis menus, titles its axis' menu and
// range page, and is named in the range dialog's messages, all as written.
TEST_F(GraphCommandsTest, AChannelNamedWithAnAmpersandIsShownAsWritten)
{
    QByteArray text = "[header]\r\nsatellites\r\ntime\r\nvelocity kmh\r\nheading\r\nP&L\r\n\r\n"
                      "[channel units]\r\nbar\r\n\r\n[comments]\r\nLog Rate (Hz) : 10\r\n\r\n"
                      "[column names]\r\nsatellites time velocity heading P&L\r\n[data]\r\n";
    for (int i = 0; i < 50; ++i)
        text +=
            QString::asprintf("009 %09.2f 050.000 090.00 %+.5E\r\n", 102030.0 + 0.1 * i, 1.0 + i)
                .toLatin1();
    OpenGraph();
    Load(WriteText("pl.kvo", text), 1);
    TCustomGraph *custom = Commands().OpenCustomGraph();
    std::optional<TCustomChannelEntry> channel;
    for (const TCustomChannelEntry &e : custom->Logic().ChannelList())
        if (e.Text.contains(QStringLiteral("P&L")))
            channel = e;
    ASSERT_TRUE(channel);
    custom->Logic().Choose(1, channel->ChannelId);
    custom->UpdateGraph();

    emit custom->Item("TBSubmenuItem3")->menu()->aboutToShow();
    QAction *axis = custom->Item("YAxis1");
    EXPECT_EQ(ShownCaption(axis->text()), QStringLiteral("1 - ") + channel->Text);
    emit axis->menu()->aboutToShow();
    QStringList offered;
    for (QAction *a : axis->menu()->actions())
        if (a->property("channelEntry").toBool())
            offered << ShownCaption(a->text());
    EXPECT_TRUE(offered.contains(channel->Text)) << offered.join(QLatin1Char('|')).toStdString();

    TCustomRange dialog(*custom);
    EXPECT_EQ(ShownCaption(dialog.Pages()->tabText(0)), channel->Text);
    dialog.Edit("MaxY1")->setText("5");
    dialog.Edit("MinY1")->setText("5");
    dialog.Apply();
    EXPECT_EQ(FNotices.Texts(TKind::Info).last(),
              channel->Text + "\nY - Axis maximum must be greater than Y - Axis minimum");
    FNotices.Answers = {TAnswer::Ok};
    dialog.TryClose();
}

TEST_F(GraphCommandsTest, RangeDialogApplyLeavesAnUntouchedAxisExact)
{
    // The edits show four decimals; an axis range finer than that must survive an Apply that
    // only changed another edit, else a latitude axis loses the run's extreme point.
    OpenGraph();
    Load(WriteRun("main.kvo", 300, 10.0, 60.0, 30.0), 1);
    TCustomGraph *custom = Commands().OpenCustomGraph();
    custom->Logic().Choose(1, ChHeading);
    custom->UpdateGraph();
    custom->Plot()->xAxis->setRange(3061.123456, 3061.129871);
    custom->YAxis(1)->setRange(-0.00004, 12.345678);

    TCustomRange dialog(*custom);
    ASSERT_EQ(dialog.Edit("MaxX")->text(), QStringLiteral("3061.1299"));
    dialog.Edit("MaxY1")->setText("20");
    dialog.Edit("MaxY1")->textEdited("20");
    dialog.Apply();
    EXPECT_EQ(custom->Plot()->xAxis->range().lower, 3061.123456);
    EXPECT_EQ(custom->Plot()->xAxis->range().upper, 3061.129871);
    EXPECT_EQ(custom->YAxis(1)->range().lower, -0.00004);
    EXPECT_EQ(custom->YAxis(1)->range().upper, 20.0);

    // Typed back to the text it showed, an edit stands for the value it opened on; typed to
    // anything else, it is read as typed.
    dialog.Edit("MaxY1")->setText("12.3457");
    dialog.Edit("MinX")->setText("3061.1234");
    dialog.Apply();
    EXPECT_EQ(custom->YAxis(1)->range().upper, 12.345678);
    EXPECT_EQ(custom->Plot()->xAxis->range().lower, 3061.1234);
    EXPECT_EQ(custom->Plot()->xAxis->range().upper, 3061.129871);
}

TEST_F(GraphCommandsTest, GraphTypeSwitchesKeepTheCursorOnItsSample)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 400, 10.0, 36.0), 1);
    CursorToSample(150);
    ASSERT_EQ(CursorSample(), 150);
    for (int type : {1, 0, 1}) {
        Menu().SetGraphType(type);
        EXPECT_EQ(CursorSample(), 150) << "type " << type;
    }
}

TEST_F(GraphCommandsTest, MapAlignmentSurvivesTheRunBeingRebuilt)
{
    OpenGraph();
    // The same track twice: any gap between them on the map is the alignment.
    Load(WriteRun("main.kvo", 400, 10.0, 36.0), 1);
    Load(WriteRun("compare.kvo", 400, 10.0, 36.0), 2);
    Graph().MoveAligned(2, 50.0, 0.0);
    const struct {
        const char *What;
        std::function<void()> Change;
    } cases[] = {
        {"speed against distance", [&] { Menu().SetGraphType(1); }},
        {"a cut before the cursor",
         [&] {
             CursorToSample(100);
             FNotices.Answers = {TAnswer::Yes};
             Key(Menu().Chart()->Plot(), Qt::Key_X, Qt::ShiftModifier);
             ASSERT_EQ(Graph().Run(2)->SampleCount, 300);
         }},
        {"a new deviation heading",
         [&] {
             GlobalVariables->DeviationHeading = 90.0;
             Menu().RecalcCentrelineDeviation();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        c.Change();
        const TRunData &compare = *Graph().Run(2);
        EXPECT_DOUBLE_EQ(compare.AlignOffsetX, 50.0);
        EXPECT_DOUBLE_EQ(compare.AlignOffsetY, 0.0);
        EXPECT_NEAR(compare.MapTrack.X[0] - Graph().Run(1)->MapTrack.X[0], 50.0, 1e-6);
        EXPECT_NEAR(compare.MapTrack.Y[0] - Graph().Run(1)->MapTrack.Y[0], 0.0, 1e-6);
    }
    // What "Save Compare Run" puts into the file.
    Menu().StoreTrackOffsets(2);
    EXPECT_DOUBLE_EQ(GlobalVariables->FileData.GetTrackOffsetX(2), 50.0);
    // Another file read into the slot stands where that file says.
    Load(WriteRun("other.kvo", 400, 10.0, 36.0), 2);
    EXPECT_DOUBLE_EQ(Graph().Run(2)->AlignOffsetX, 0.0);
}

TEST_F(GraphCommandsTest, ShowSelectedClosesUpTheTickedRowsAndOffRestoresThem)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 200, 10.0, 60.0), 1);
    QTableWidget *grid = Menu().Grid()->Grid();
    grid->item(4 + 3, 0)->setCheckState(Qt::Checked); // height
    grid->item(3, 0)->setCheckState(Qt::Unchecked);   // speed
    QAction *item = Commands().findChild<QAction *>(QStringLiteral("ShowSelected_Item"));
    item->trigger();
    EXPECT_TRUE(GlobalVariables->GraphModuleData.ShowSelectedOnly);
    EXPECT_EQ(Graph().SpeedGridRow, -1);
    // The first ticked channel takes the speed row's place.
    int first = -1;
    for (int i = 0; i < GraphChannelCount && first < 0; ++i)
        if (Graph().ChannelInfos[static_cast<size_t>(i)].Visible)
            first = i;
    ASSERT_GE(first, 0);
    EXPECT_EQ(Graph().ChannelInfos[static_cast<size_t>(first)].GridRow, 3);
    EXPECT_EQ(Menu().Grid()->Cell(1, 3), Graph().ChannelInfos[static_cast<size_t>(first)].Label());
    EXPECT_EQ(Graph().ChannelInfos[0].GridRow, Graph().ChannelInfos[0].Visible ? 3 : -1);
    EXPECT_TRUE(grid->isRowHidden(40));

    item->trigger();
    EXPECT_FALSE(GlobalVariables->GraphModuleData.ShowSelectedOnly);
    EXPECT_EQ(Graph().SpeedGridRow, 3);
    EXPECT_EQ(Graph().ChannelInfos[3].GridRow, 7);
    EXPECT_FALSE(grid->isRowHidden(40));
    EXPECT_EQ(Menu().Grid()->Cell(1, 7), Graph().ChannelInfos[3].Label());
}

TEST_F(GraphCommandsTest, ChartCutKeysAskFirstAndCutEveryRun)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 1000, 10.0, 36.0), 1);
    Load(WriteRun("compare.kvo", 600, 10.0, 36.0), 2);
    QWidget *keys = Menu().Chart()->Plot();
    CursorToSample(100);

    FNotices.Answers = {TAnswer::No};
    Key(keys, Qt::Key_X, Qt::ShiftModifier);
    EXPECT_EQ(GlobalVariables->FileData.GetSampleCount(1), 1000);

    FNotices.Answers = {TAnswer::Yes};
    Key(keys, Qt::Key_X, Qt::ShiftModifier);
    EXPECT_EQ(GlobalVariables->FileData.GetSampleCount(1), 900);
    EXPECT_EQ(GlobalVariables->FileData.GetSampleCount(0), 900);
    EXPECT_EQ(GlobalVariables->FileData.GetSampleCount(2), 500);
    EXPECT_EQ(Graph().Run(1)->SampleCount, 900);
    EXPECT_DOUBLE_EQ(Graph().Run(1)->Time(0), 0.0);

    // Between two points: X arms, c marks start and end.
    CursorToSample(200);
    Key(keys, Qt::Key_X);
    EXPECT_TRUE(Graph().Data.CutArmed);
    Key(keys, Qt::Key_C);
    CursorToSample(300);
    FNotices.Answers = {TAnswer::Yes};
    Key(keys, Qt::Key_C);
    EXPECT_FALSE(Graph().Data.CutArmed);
    EXPECT_EQ(Graph().Run(1)->SampleCount, 800);
    EXPECT_EQ(Graph().Run(2)->SampleCount, 400);

    // After the cursor beyond the compare run: refused, nothing changes.
    CursorToSample(500);
    Key(keys, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(FNotices.Texts(TKind::Error).last(), "Cursor outside of valid data range");
    EXPECT_EQ(Graph().Run(1)->SampleCount, 800);
}

// A report test graphed as the main run is a section of the working copy, and a cut of it takes
// the same samples out of the working copy, wherever they lie in the file. The section is the
// main run's, not the graph window's: it holds after the graph is closed and opened again, and
// goes with a new main run loaded meanwhile.
TEST_F(GraphCommandsTest, ACutOfASectionMainRunTakesItsOwnSamplesAfterTheGraphIsReopened)
{
    const TGlobalVariables &model = *GlobalVariables;
    auto times = [&model](int slot) {
        std::vector<double> t;
        for (int k = 0; k < model.FileData.GetSampleCount(slot); ++k)
            t.push_back(model.GetChannelValue(ChTime, slot, k));
        return t;
    };
    const struct {
        const char *Name;
        bool LoadWhileClosed;
    } cases[] = {{"graph reopened", false}, {"main run loaded while the graph was closed", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        OpenGraph();
        Menu().OpenAs = [] { return 1; };
        Load(WriteRun("main.kvo", 1200, 10.0, 36.0), 1);
        FMain->ShowGraphRun(200, 1199, 1); // the report's test 200..1199 as the main run
        Settle();
        ASSERT_EQ(Graph().Run(1)->SampleCount, 1000);
        Menu().Close();
        Settle();
        if (c.LoadWhileClosed)
            Load(WriteRun("other.kvo", 1200, 10.0, 50.0), 1);
        const std::vector<double> file = times(0);
        ASSERT_EQ(file.size(), 1200u);
        OpenGraph();
        const int mainRun = c.LoadWhileClosed ? 1200 : 1000;
        ASSERT_EQ(Graph().Run(1)->SampleCount, mainRun);
        FNotices.Answers = {TAnswer::Yes};
        CursorToSample(100);
        Key(Menu().Chart()->Plot(), Qt::Key_X, Qt::ShiftModifier);
        Settle();
        ASSERT_EQ(model.FileData.GetSampleCount(1), mainRun - 100) << "the cut was made";
        // The main run's samples 0..99 are the file's 200..299 in the section, 0..99 in a whole
        // run: those go, the rest of the file stays in order.
        const int cutFrom = c.LoadWhileClosed ? 0 : 200;
        std::vector<double> want(file.begin(), file.begin() + cutFrom);
        want.insert(want.end(), file.begin() + cutFrom + 100, file.end());
        EXPECT_EQ(times(0), want);
        Menu().Close();
        Settle();
    }
}

// The report's SAVE cell opens the save panel for a test's samples of the working copy, and the
// panel stays open while the graph is used. A cut of the main run moves those samples: a Save
// after it would write another stretch of the file under the test's name. The range panel goes
// with the cut; a panel for the whole run saves the run as it is after the cut.
TEST_F(GraphCommandsTest, ACutClosesASavePanelOpenForARangeOfTheWorkingCopy)
{
    const struct {
        const char *Name;
        int First, Last; // -1: the whole run
        std::function<void(QWidget *)> Cut;
        int Left;
    } cases[] = {
        {"range, cut before", 400, 600,
         [this](QWidget *keys) {
             CursorToSample(250);
             Key(keys, Qt::Key_X, Qt::ShiftModifier);
         },
         750},
        {"range, cut between across its start", 400, 600,
         [this](QWidget *keys) {
             Key(keys, Qt::Key_X);
             CursorToSample(300);
             Key(keys, Qt::Key_C);
             CursorToSample(500);
             Key(keys, Qt::Key_C);
         },
         800},
        {"range, cut after inside it", 400, 600,
         [this](QWidget *keys) {
             CursorToSample(500);
             Key(keys, Qt::Key_X, Qt::ControlModifier);
         },
         500},
        {"whole run, cut before", -1, -1,
         [this](QWidget *keys) {
             CursorToSample(250);
             Key(keys, Qt::Key_X, Qt::ShiftModifier);
         },
         750},
    };
    OpenGraph();
    const TGlobalVariables &model = *GlobalVariables;
    int saved = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Load(WriteRun("main.kvo", 1000, 10.0, 36.0), 1);
        ASSERT_TRUE(model.FileData.WorkingCopyHoldsMainRun);
        const bool range = c.First >= 0;
        const double rangeFirst = range ? model.GetChannelValue(ChTime, 0, c.First) : 0.0;
        const double rangeLast = range ? model.GetChannelValue(ChTime, 0, c.Last) : 0.0;
        TFileRoutinesWindow *panel = TFileRoutinesWindow::Ensure(*FMain, FMain.Services().Graph);
        ASSERT_TRUE(panel->SaveRange(0, c.First, c.Last));
        FNotices.Answers = {TAnswer::Yes};
        c.Cut(Menu().Chart()->Plot());
        Settle();
        ASSERT_EQ(model.FileData.GetSampleCount(0), c.Left) << "the cut was made";
        const bool open = KVO_File_Routines && KVO_File_Routines->isVisible() &&
                          KVO_File_Routines->Mode() == TFileRoutinesWindow::ModeSavePanel;
        EXPECT_EQ(open, !range);
        if (!open)
            continue;
        // What a Save writes now.
        const QString path = FDir.filePath(QStringLiteral("saved%1.kvo").arg(++saved));
        KVO_File_Routines->SaveTo(path);
        Settle();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = file.readAll().split('\n');
        const qsizetype data = lines.indexOf("[data]\r");
        ASSERT_GE(data, 0);
        lines = lines.mid(data + 1);
        lines.removeAll(QByteArray());
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_DOUBLE_EQ(lines.first().trimmed().split(' ').value(1).toDouble(),
                         range ? rangeFirst : model.GetChannelValue(ChTime, 0, 0));
        EXPECT_DOUBLE_EQ(lines.last().trimmed().split(' ').value(1).toDouble(),
                         range ? rangeLast : model.GetChannelValue(ChTime, 0, c.Left - 1));
        EXPECT_EQ(lines.size(), range ? c.Last - c.First + 1 : c.Left);
    }
}

// The main window's run time is that of the working copy's last sample; a cut that shortens the
// main run shortens the working copy too, and the label must not go on showing the uncut time.
TEST_F(GraphCommandsTest, TheMainWindowShowsTheRunTimeLeftAfterACut)
{
    const struct {
        const char *Name;
        std::function<void(QWidget *)> Cut;
        int Left;
    } cases[] = {
        {"before",
         [this](QWidget *keys) {
             CursorToSample(250);
             Key(keys, Qt::Key_X, Qt::ShiftModifier);
         },
         750},
        {"after",
         [this](QWidget *keys) {
             CursorToSample(250);
             Key(keys, Qt::Key_X, Qt::ControlModifier);
         },
         250},
        {"between",
         [this](QWidget *keys) {
             Key(keys, Qt::Key_X);
             CursorToSample(100);
             Key(keys, Qt::Key_C);
             CursorToSample(400);
             Key(keys, Qt::Key_C);
         },
         700},
    };
    OpenGraph();
    auto *runTime = FMain->findChild<QLabel *>(QStringLiteral("Source_Label2"));
    ASSERT_NE(runTime, nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Load(WriteRun("main.kvo", 1000, 10.0, 36.0), 1);
        ASSERT_EQ(runTime->text().toStdString(), "Run Time (secs): 99.90");
        FNotices.Answers = {TAnswer::Yes};
        c.Cut(Menu().Chart()->Plot());
        const int left = GlobalVariables->FileData.GetSampleCount(0);
        ASSERT_EQ(left, c.Left);
        EXPECT_EQ(
            runTime->text().toStdString(),
            "Run Time (secs): " +
                QString::number(GlobalVariables->GetChannelValue(ChRunTime, 0, left - 1), 'f', 2)
                    .toStdString());
    }
}

// The start marked for a cut between two points is a sample of the main run it was marked on: a
// main run put in its place, read from a file or taken as a report section, drops it.
TEST_F(GraphCommandsTest, ANewMainRunDropsAHalfMarkedCutBetweenPoints)
{
    const struct {
        const char *Name;
        std::function<void()> Replace;
    } cases[] = {
        {"file", [this] { Load(WriteRun("next.kvo", 800, 10.0, 54.0), 1); }},
        {"section",
         [this] {
             Menu().OpenAs = [] { return 1; };
             FMain->ShowGraphRun(100, 899, 1);
             Settle();
         }},
    };
    OpenGraph();
    const TGlobalVariables &model = *GlobalVariables;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Load(WriteRun("first.kvo", 1000, 10.0, 36.0), 1);
        QWidget *keys = Menu().Chart()->Plot();
        Key(keys, Qt::Key_X);
        CursorToSample(200);
        Key(keys, Qt::Key_C);
        ASSERT_TRUE(Graph().Data.CutStartSet);

        c.Replace();
        ASSERT_EQ(model.FileData.GetSampleCount(1), 800);
        keys = Menu().Chart()->Plot();
        EXPECT_FALSE(Graph().Data.CutArmed);
        EXPECT_FALSE(Graph().Data.CutStartSet);
        CursorToSample(300);
        FNotices.Answers = {TAnswer::Yes};
        Key(keys, Qt::Key_C);
        EXPECT_EQ(model.FileData.GetSampleCount(1), 800);
        EXPECT_EQ(Graph().Run(1)->SampleCount, 800);
    }
}

TEST_F(GraphCommandsTest, MeasureBetweenTwoSpacePressesOpensResultsForEveryRun)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 400, 10.0, 36.0), 1);
    Load(WriteRun("compare.kvo", 300, 10.0, 54.0), 2);
    Commands().findChild<QAction *>(QStringLiteral("Measure_Item"))->trigger();
    EXPECT_TRUE(Graph().Data.MeasureArmed);
    MeasurePress(250);
    EXPECT_TRUE(Commands().MeasureBandActive());
    MeasurePress(50);
    EXPECT_FALSE(Graph().Data.MeasureArmed);
    TGraphMeasure *results = Commands().Measure();
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->Pages()->count(), 2);
    EXPECT_EQ(results->Pages()->tabText(0), "Main Run");
    EXPECT_EQ(results->Pages()->tabText(1), "Run 2");
    QTableWidget *main = results->Table(1);
    EXPECT_EQ(main->item(2, 0)->text(), "Time (secs)");
    // The start column is the earlier cursor's: 5 s, 25 s later.
    EXPECT_EQ(main->item(2, 1)->text(), "5.000");
    EXPECT_EQ(main->item(2, 2)->text(), "25.000");
    EXPECT_EQ(main->item(2, 3)->text(), "20.000");
    EXPECT_EQ(results->Table(2)->item(3, 6)->text(), "54.000");

    results->close();
    Settle();
    EXPECT_FALSE(Commands().MeasureBandActive());
}

// The start used to be measured only for the runs loaded at the first press: a run loaded (or
// the main run replaced) before the second press kept a start at sample 0, or the old file's.
TEST_F(GraphCommandsTest, ARunLoadedBetweenTheTwoPressesIsMeasuredFromTheBandsStart)
{
    const struct {
        const char *Name;
        int Tag;
        int Count;
        double Kmh;
        int Run; // the page that shows the new file
        const char *Speed;
        const char *DistanceStart, *DistanceEnd, *DistanceDifference;
    } cases[] = {
        {"a compare run", 2, 300, 54.0, 2, "54.000", "75.000", "375.000", "300.000"},
        {"a new main run", 1, 400, 72.0, 1, "72.000", "100.000", "500.000", "400.000"},
    };
    const QString main = WriteRun("main.kvo", 400, 10.0, 36.0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        OpenGraph();
        Load(main, 1);
        Commands().ArmMeasure();
        MeasurePress(50);
        Load(WriteRun("loaded.kvo", c.Count, 10.0, c.Kmh), c.Tag);
        MeasurePress(250);

        TGraphMeasure *results = Commands().Measure();
        ASSERT_NE(results, nullptr);
        QTableWidget *table = results->Table(c.Run);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(Commands().Measures()[static_cast<size_t>(c.Run)].SampleAtStart, 50);
        EXPECT_EQ(table->item(2, 1)->text().toStdString(), "5.000");
        EXPECT_EQ(table->item(3, 1)->text().toStdString(), c.Speed);
        EXPECT_EQ(table->item(3, 3)->text().toStdString(), "0.000");
        EXPECT_EQ(table->item(4, 1)->text().toStdString(), c.DistanceStart);
        EXPECT_EQ(table->item(4, 2)->text().toStdString(), c.DistanceEnd);
        EXPECT_EQ(table->item(4, 3)->text().toStdString(), c.DistanceDifference);

        results->close();
        Menu().Close();
        Settle();
    }
}

TEST_F(GraphCommandsTest, ASecondMeasureWithTheResultsOpenShowsAndSavesTheNewMeasure)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 400, 10.0, 36.0), 1);
    Load(WriteRun("compare.kvo", 350, 10.0, 54.0), 2);
    Measure(50, 250);
    TGraphMeasure *results = Commands().Measure();
    ASSERT_NE(results, nullptr);
    ASSERT_EQ(results->Table(1)->item(2, 1)->text(), "5.000");

    Measure(100, 300);
    ASSERT_EQ(Commands().Measure(), results); // the same window, brought to the front
    for (int run : {1, 2}) {
        QTableWidget *table = results->Table(run);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->item(2, 1)->text().toStdString(), "10.000") << run;
        EXPECT_EQ(table->item(2, 2)->text().toStdString(), "30.000") << run;
        EXPECT_EQ(table->item(2, 3)->text().toStdString(), "20.000") << run;
    }
    EXPECT_EQ(results->Pages()->count(), 2);
    EXPECT_EQ(results->Table(1)->item(0, 0)->text(), Menu().Grid()->Cell(2, 0));

    const QString path = FDir.filePath(QStringLiteral("second.csv"));
    ASSERT_TRUE(results->SaveTo(path));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = saved.readAll().split('\n');
    ASSERT_GT(lines.size(), 2);
    EXPECT_TRUE(lines[2].startsWith("Time (secs),10.000,30.000,20.000")) << lines[2].constData();
}

// Open results held the values measured in the old unit and showed them under the new unit's
// name once redrawn; against distance the band also stood on numbers of the old unit.
TEST_F(GraphCommandsTest, OpenMeasureResultsAreMeasuredAgainAfterAChangeOfUnit)
{
    const struct {
        const char *Name;
        int GraphType;
        bool Speed; // the speed unit changes, else the distance unit
        int Unit;
        int Row;
        const char *Label;
        double Scale;
    } cases[] = {
        {"km/h to mph", 0, true, SpeedMph, 3, "Speed (mph)", 1.0 / 1.609344},
        {"metres to feet against distance", 1, false, DistanceFeet, 4, "Distance (feet)",
         1.0 / 0.3048},
    };
    const QString path = WriteRun("main.kvo", 400, 10.0, 36.0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        OpenGraph();
        Load(path, 1);
        Menu().SetGraphType(c.GraphType);
        Measure(50, 250);
        TGraphMeasure *results = Commands().Measure();
        ASSERT_NE(results, nullptr);
        const double start = results->Table(1)->item(c.Row, 1)->text().toDouble();
        const double end = results->Table(1)->item(c.Row, 2)->text().toDouble();

        if (c.Speed)
            FMain->SetSpeedUnitFromMenu(c.Unit);
        else
            FMain->SetDistanceUnitFromMenu(c.Unit);

        ASSERT_EQ(Commands().Measure(), results);
        QTableWidget *table = results->Table(1);
        EXPECT_EQ(table->item(c.Row, 0)->text(), c.Label);
        // Measured from the grid's cells, which cut to hundredths.
        EXPECT_NEAR(table->item(c.Row, 1)->text().toDouble(), start * c.Scale, 0.01);
        EXPECT_NEAR(table->item(c.Row, 2)->text().toDouble(), end * c.Scale, 0.01);
        EXPECT_EQ(Commands().Measures()[1].SampleAtStart, 50);
        EXPECT_EQ(Commands().Measures()[1].SampleAtEnd, 250);

        FMain->SetSpeedUnitFromMenu(SpeedKmh);
        FMain->SetDistanceUnitFromMenu(DistanceMetres);
        results->close();
        Menu().Close();
        Settle();
    }
}

// Open results kept the values they were measured on after a load, a rebuild of the main run
// or a new smoothing, and "Save to file" wrote them under the run's own name.
TEST_F(GraphCommandsTest, OpenMeasureResultsFollowTheRunsUnderTheBand)
{
    // Main run 400 samples at 10 Hz, its speed 50 and 60 km/h by turns (even samples 50),
    // compare run 36 km/h; measured from sample 50 to 250 (5 s to 25 s).
    const struct {
        const char *Name;
        std::function<void()> Change;
        int Page;
        const char *SpeedRow; // as saved: start, end, difference, maximum, minimum, average
        const char *DistanceRow;
    } cases[] = {
        // Eleven samples averaged: an even one holds six of 60 (55.455), an odd one five; the
        // ends are read from the grid's cells, which cut to hundredths.
        {"speed smoothing 5",
         [this] {
             TChannelSetupWindow dialog(Menu());
             dialog.ChannelGrid()
                 ->item(TChannelSetupWindow::SpeedRow(), TChannelSetupWindow::ColSmoothing)
                 ->setText(QStringLiteral("5"));
             dialog.Apply();
         },
         1, "Speed (km/h),55.450,55.450,0.000,55.455,54.545,55.002", nullptr},
        // 72 km/h is 20 m a second: 100 m at 5 s, 500 m at 25 s.
        {"a new main run", [this] { Load(WriteRun("new.kvo", 400, 10.0, 72.0), 1); }, 1,
         "Speed (km/h),72.000,72.000,0.000,72.000,72.000,72.000",
         "Distance (metres),100.000,500.000,400.000,------,------,------"},
        {"a compare run replaced", [this] { Load(WriteRun("new.kvo", 400, 10.0, 72.0), 2); }, 2,
         "Speed (km/h),72.000,72.000,0.000,72.000,72.000,72.000",
         "Distance (metres),100.000,500.000,400.000,------,------,------"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        OpenGraph();
        Load(WriteZigzagRun("main.kvo", 400, 50.0), 1);
        Load(WriteRun("compare.kvo", 400, 10.0, 36.0), 2);
        Measure(50, 250);
        TGraphMeasure *results = Commands().Measure();
        ASSERT_NE(results, nullptr);

        c.Change();
        Settle();

        ASSERT_EQ(Commands().Measure(), results);
        QTableWidget *table = results->Table(c.Page);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->item(0, 0)->text(), Menu().Grid()->Cell(c.Page + 1, 0));
        // Written as the main run's page is saved: the rows of the page's table.
        QStringList rows;
        for (int r = 2; r < table->rowCount(); ++r) {
            QStringList cells;
            for (int k = 0; k < table->columnCount(); ++k)
                cells << (table->item(r, k) ? table->item(r, k)->text() : QString());
            rows << cells.join(QLatin1Char(','));
        }
        EXPECT_TRUE(rows.contains(QLatin1String(c.SpeedRow))) << rows.join('\n').toStdString();
        if (c.DistanceRow)
            EXPECT_TRUE(rows.contains(QLatin1String(c.DistanceRow)))
                << rows.join('\n').toStdString();
        if (c.Page == 1) {
            const QString path = FDir.filePath(QStringLiteral("results.csv"));
            ASSERT_TRUE(results->SaveTo(path));
            QFile saved(path);
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
            EXPECT_TRUE(saved.readAll().contains(QByteArray(c.SpeedRow)));
        }

        results->close();
        Menu().Close();
        Settle();
    }
}

// A unit change between the two presses left the start in the old unit: 36 km/h at the start
// and 22.36 mph at the end of a steady run read as a drop of 13.64.
TEST_F(GraphCommandsTest, AUnitChangeBetweenTheTwoPressesMeasuresBothEndsInTheNewUnit)
{
    const struct {
        const char *Name;
        int GraphType;
        bool Speed; // the speed unit changes, else the distance unit
        int Unit;
        int Row;
        const char *Label;
        double Start, End; // in the new unit
    } cases[] = {
        {"km/h to mph", 0, true, SpeedMph, 3, "Speed (mph)", 36.0 / 1.609344, 36.0 / 1.609344},
        {"metres to feet against distance", 1, false, DistanceFeet, 4, "Distance (feet)",
         50.0 / 0.3048, 250.0 / 0.3048},
    };
    const QString path = WriteRun("main.kvo", 400, 10.0, 36.0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        OpenGraph();
        Load(path, 1);
        Menu().SetGraphType(c.GraphType);
        Commands().ArmMeasure();
        MeasurePress(50);
        if (c.Speed)
            FMain->SetSpeedUnitFromMenu(c.Unit);
        else
            FMain->SetDistanceUnitFromMenu(c.Unit);
        MeasurePress(250);

        TGraphMeasure *results = Commands().Measure();
        EXPECT_NE(results, nullptr);
        if (results) {
            QTableWidget *table = results->Table(1);
            EXPECT_EQ(table->item(c.Row, 0)->text(), c.Label);
            // Measured from the grid's cells, which cut to hundredths.
            EXPECT_NEAR(table->item(c.Row, 1)->text().toDouble(), c.Start, 0.01);
            EXPECT_NEAR(table->item(c.Row, 2)->text().toDouble(), c.End, 0.01);
            EXPECT_NEAR(table->item(c.Row, 3)->text().toDouble(), c.End - c.Start, 0.01);
            EXPECT_EQ(Commands().Measures()[1].SampleAtStart, 50);
            EXPECT_EQ(Commands().Measures()[1].SampleAtEnd, 250);
            results->close();
        }

        FMain->SetSpeedUnitFromMenu(SpeedKmh);
        FMain->SetDistanceUnitFromMenu(DistanceMetres);
        Menu().Close();
        Settle();
    }
}

// A band's end on a main-run sample of a distance graph, scaled into feet, could fall a hair
// short of that sample's distance in feet and be read on the sample before: the time at the end
// went from 7.700 to 7.600 s. The run moves 1.39 m per sample, distances whose conversion
// rounds that way at these samples.
TEST_F(GraphCommandsTest, AMeasureBandOnSamplesStaysOnThemOverAChangeOfDistanceUnit)
{
    const struct {
        const char *Name;
        int From, To;
        bool BetweenPresses; // the unit changes between the two presses, else with results open
        const char *TimeStart, *TimeEnd;
    } cases[] = {
        {"results open, the end", 17, 77, false, "1.700", "7.700"},
        {"results open, both ends", 38, 98, false, "3.800", "9.800"},
        {"between the presses, the start", 45, 105, true, "4.500", "10.500"},
    };
    const QString path = WriteRun("main.kvo", 400, 10.0, 50.0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        OpenGraph();
        Load(path, 1);
        Menu().SetGraphType(1);
        Commands().ArmMeasure();
        MeasurePress(c.From);
        if (c.BetweenPresses)
            FMain->SetDistanceUnitFromMenu(DistanceFeet);
        MeasurePress(c.To);
        if (!c.BetweenPresses)
            FMain->SetDistanceUnitFromMenu(DistanceFeet);

        TGraphMeasure *results = Commands().Measure();
        EXPECT_NE(results, nullptr);
        if (results) {
            EXPECT_EQ(Commands().Measures()[1].SampleAtStart, c.From);
            EXPECT_EQ(Commands().Measures()[1].SampleAtEnd, c.To);
            QTableWidget *table = results->Table(1);
            EXPECT_EQ(table->item(2, 1)->text(), QLatin1String(c.TimeStart));
            EXPECT_EQ(table->item(2, 2)->text(), QLatin1String(c.TimeEnd));
            results->close();
        }

        FMain->SetDistanceUnitFromMenu(DistanceMetres);
        Menu().Close();
        Settle();
    }
}

// Open results measured again in a new unit showed a page for a compare run loaded after the
// measure that ends inside the band: its end "------" and its maximum, minimum and average
// taken over part of the band only. The load itself finds the band no longer held: the
// results close with it there, and the unit change does not bring them back.
TEST_F(GraphCommandsTest, OpenResultsCloseWhenARunLoadedNoLongerCoversTheirBand)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 400, 10.0, 36.0), 1);
    Measure(50, 250);
    ASSERT_NE(Commands().Measure(), nullptr);
    Load(WriteRun("compare.kvo", 100, 10.0, 54.0), 2);
    Settle();
    EXPECT_EQ(Commands().Measure(), nullptr);
    EXPECT_FALSE(Commands().MeasureBandActive());

    FMain->SetSpeedUnitFromMenu(SpeedMph);
    Settle();
    const bool open = Commands().Measure() != nullptr;
    const bool band = Commands().MeasureBandActive();
    FMain->SetSpeedUnitFromMenu(SpeedKmh);
    EXPECT_FALSE(open);
    EXPECT_FALSE(band);
}

// The bottom axis changed between seconds and metres between the two presses: the start kept
// its number, 5 s read as 5 m, and the second press measured from there. Open results stayed up
// under a band standing on the old axis's numbers, which the next unit change measured over.
// Distance against time keeps seconds on the axis, and with them the band.
const struct {
    const char *Name;
    int From, To;
    bool Kept; // the axis still reads what it read
} kGraphTypeChanges[] = {
    {"time to distance", 0, 1, false},
    {"distance to time", 1, 0, false},
    {"time to distance against time", 0, 2, true},
};

TEST_F(GraphCommandsTest, AnXAxisChangeBetweenTheTwoPressesDropsTheStart)
{
    const QString path = WriteRun("main.kvo", 400, 10.0, 36.0);
    for (const auto &c : kGraphTypeChanges) {
        SCOPED_TRACE(c.Name);
        OpenGraph();
        Load(path, 1);
        Menu().SetGraphType(c.From);
        Commands().ArmMeasure();
        MeasurePress(50);
        ASSERT_TRUE(Commands().MeasureBandActive());

        Menu().SetGraphType(c.To);
        EXPECT_EQ(Commands().MeasureBandActive(), c.Kept);
        EXPECT_EQ(Graph().Data.MeasureStartSet, c.Kept);
        EXPECT_TRUE(Graph().Data.MeasureArmed) << "the measure still waits for its presses";
        const int start = c.Kept ? 50 : 100;
        if (!c.Kept) {
            MeasurePress(start);
            EXPECT_TRUE(Graph().Data.MeasureStartSet);
        }
        MeasurePress(250);

        TGraphMeasure *results = Commands().Measure();
        EXPECT_NE(results, nullptr);
        EXPECT_EQ(Commands().Measures()[1].SampleAtStart, start);
        EXPECT_EQ(Commands().Measures()[1].SampleAtEnd, 250);
        if (results)
            results->close();
        Menu().Close();
        Settle();
    }
}

TEST_F(GraphCommandsTest, AnXAxisChangeClosesResultsMeasuredOverTheOldAxis)
{
    const QString path = WriteRun("main.kvo", 400, 10.0, 36.0);
    for (const auto &c : kGraphTypeChanges) {
        SCOPED_TRACE(c.Name);
        OpenGraph();
        Load(path, 1);
        Menu().SetGraphType(c.From);
        Measure(50, 250);
        ASSERT_NE(Commands().Measure(), nullptr);

        Menu().SetGraphType(c.To);
        Settle();
        EXPECT_EQ(Commands().Measure() != nullptr, c.Kept);
        EXPECT_EQ(Commands().MeasureBandActive(), c.Kept);
        // Kept, the results go on belonging to the stretch they were measured over.
        FMain->SetSpeedUnitFromMenu(SpeedMph);
        Settle();
        const bool open = Commands().Measure() != nullptr;
        const int from = Commands().Measures()[1].SampleAtStart;
        const int to = Commands().Measures()[1].SampleAtEnd;
        FMain->SetSpeedUnitFromMenu(SpeedKmh);
        EXPECT_EQ(open, c.Kept);
        if (c.Kept) {
            EXPECT_EQ(from, 50);
            EXPECT_EQ(to, 250);
            Commands().Measure()->close();
        }
        Menu().Close();
        Settle();
    }
}

TEST_F(GraphCommandsTest, AMeasureEndingBeyondACompareRunIsDropped)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 400, 10.0, 36.0), 1);
    Load(WriteRun("compare.kvo", 100, 10.0, 54.0), 2);
    Measure(50, 300);
    EXPECT_EQ(Commands().Measure(), nullptr);
    EXPECT_FALSE(Commands().MeasureBandActive());
}

// A press counts as on the cursor line a few pixels either side of it: at the run's start that
// is left of the axis, where the band must still start at the run's first sample.
TEST_F(GraphCommandsTest, ShiftPressOnTheCursorLineMeasuresToTheRelease)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 400, 10.0, 36.0), 1);
    QCustomPlot *plot = Menu().Chart()->Plot();
    plot->resize(800, 400);
    plot->replot();
    const struct {
        int From;      // the cursor's sample
        double Pixels; // the press's distance from the cursor line
        int To;
    } cases[] = {{100, 0.0, 200}, {0, -2.0, 100}};
    for (const auto &c : cases) {
        CursorToSample(c.From);
        const double from = plot->xAxis->coordToPixel(Menu().CursorX()) + c.Pixels;
        const double to = plot->xAxis->coordToPixel(Graph().TraceXAt(1, c.To));
        const double y = plot->axisRect()->center().y();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(from, y),
                          plot->mapToGlobal(QPointF(from, y)), Qt::LeftButton, Qt::LeftButton,
                          Qt::ShiftModifier);
        QCoreApplication::sendEvent(plot, &press);
        EXPECT_TRUE(Commands().MeasureBandActive()) << c.From;
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(to, y),
                            plot->mapToGlobal(QPointF(to, y)), Qt::LeftButton, Qt::NoButton,
                            Qt::ShiftModifier);
        QCoreApplication::sendEvent(plot, &release);
        ASSERT_NE(Commands().Measure(), nullptr) << c.From;
        EXPECT_NEAR(Commands().Measures()[1].SampleAtStart, c.From, 1);
        EXPECT_NEAR(Commands().Measures()[1].SampleAtEnd, c.To, 1);
        Commands().Measure()->close();
        Settle();
    }
}

// With results open a Shift press on the cursor line moved the band's start and collapsed the
// band; the next unit change measured from there and the results showed a stretch never marked.
TEST_F(GraphCommandsTest, AShiftPressWithResultsOpenLeavesTheMeasuredBand)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 400, 10.0, 36.0), 1);
    QCustomPlot *plot = Menu().Chart()->Plot();
    plot->resize(800, 400);
    plot->replot();
    Measure(50, 250);
    TGraphMeasure *results = Commands().Measure();
    ASSERT_NE(results, nullptr);

    CursorToSample(120);
    const double at = plot->xAxis->coordToPixel(Menu().CursorX());
    const double y = plot->axisRect()->center().y();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at, y), plot->mapToGlobal(QPointF(at, y)),
                      Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(plot, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at, y),
                        plot->mapToGlobal(QPointF(at, y)), Qt::LeftButton, Qt::NoButton,
                        Qt::ShiftModifier);
    QCoreApplication::sendEvent(plot, &release);

    EXPECT_EQ(Commands().Measures()[1].SampleAtStart, 50);
    QCPItemRect *band = nullptr;
    for (int i = 0; i < plot->itemCount(); ++i)
        if (plot->item(i)->objectName() == QLatin1String("MeasureTool"))
            band = qobject_cast<QCPItemRect *>(plot->item(i));
    ASSERT_NE(band, nullptr);
    EXPECT_TRUE(band->visible());
    EXPECT_DOUBLE_EQ(band->topLeft->coords().x(), Graph().TraceXAt(1, 50));
    EXPECT_DOUBLE_EQ(band->bottomRight->coords().x(), Graph().TraceXAt(1, 250));

    FMain->SetSpeedUnitFromMenu(SpeedMph);
    const QString start = results->Table(1)->item(2, 1)->text();
    const QString end = results->Table(1)->item(2, 2)->text();
    FMain->SetSpeedUnitFromMenu(SpeedKmh);
    EXPECT_EQ(start.toStdString(), "5.000");
    EXPECT_EQ(end.toStdString(), "25.000");
}

// A click moves the cursor, also the click that activates the chart, which may reach it as a
// release alone; a drag (a zoom) does not.
TEST_F(GraphCommandsTest, AClickMovesTheCursorEvenWhenOnlyItsReleaseArrives)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 400, 10.0, 36.0), 1);
    QCustomPlot *plot = Menu().Chart()->Plot();
    plot->resize(800, 400);
    plot->replot();
    CursorToSample(100);
    const double y = plot->axisRect()->center().y();
    auto send = [plot, y](QEvent::Type type, double x) {
        QMouseEvent e(type, QPointF(x, y), plot->mapToGlobal(QPointF(x, y)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(plot, &e);
    };
    // Within a few pixels of where the click was.
    const double pixel = plot->xAxis->pixelToCoord(1) - plot->xAxis->pixelToCoord(0);
    const double at300 = plot->xAxis->coordToPixel(Graph().TraceXAt(1, 300));
    send(QEvent::MouseButtonRelease, at300);
    EXPECT_NEAR(Menu().CursorX(), Graph().TraceXAt(1, 300), 2 * pixel) << "release alone";
    const double at200 = plot->xAxis->coordToPixel(Graph().TraceXAt(1, 200));
    send(QEvent::MouseButtonPress, at200);
    send(QEvent::MouseButtonRelease, at200 + 3);
    EXPECT_NEAR(Menu().CursorX(), Graph().TraceXAt(1, 200), 5 * pixel) << "press and release";
    const double clicked = Menu().CursorX();
    send(QEvent::MouseButtonPress, at200);
    send(QEvent::MouseButtonRelease, at300);
    EXPECT_DOUBLE_EQ(Menu().CursorX(), clicked) << "a drag leaves it";
}

TEST_F(GraphCommandsTest, TheReportBandClearsAndTheCursorGoesToASample)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 400, 10.0, 36.0), 1);
    Menu().SetRepGenRunBand(10, 50);
    EXPECT_TRUE(Menu().Chart()->RunBandVisible());
    Commands().findChild<QAction *>(QStringLiteral("ClearRepGenRun_Item"))->trigger();
    EXPECT_FALSE(Menu().Chart()->RunBandVisible());

    // The report generator's replay steps through the service; its working copy can be
    // longer than the main run.
    TGraphMenuService &service = Menu();
    for (const auto &[asked, got] : {std::pair{123, 123}, {-5, 0}, {9999, 399}, {400, 399}}) {
        service.MoveCursorToSample(asked);
        EXPECT_EQ(CursorSample(), got) << asked;
        EXPECT_DOUBLE_EQ(Menu().CursorX(), Graph().TraceXAt(1, got)) << asked;
    }
}

TEST_F(GraphCommandsTest, TheReplayFindsItsSampleInAReportSectionGraphedAsTheMainRun)
{
    // The replay counts the working copy's samples; the main run holds 1000..1500 of them.
    Load(WriteRun("main.kvo", 2000, 10.0, 36.0), 1);
    OpenGraph();
    Menu().OpenAs = [] { return 1; };
    FMain->ShowGraphRun(1000, 1500, 1);
    Settle();
    ASSERT_EQ(Graph().Run(1)->SampleCount, 501);
    TGraphMenuService &service = Menu();
    const struct {
        int Asked;
        const char *Time; // the grid's cursor cell after it
    } cases[] = {
        // Outside the section (999, 2000, -5) the cursor stays where it was.
        {1200, "20.00"}, {1000, "0.00"},  {1500, "50.00"}, {999, "50.00"},
        {1250, "25.00"}, {2000, "25.00"}, {-5, "25.00"},
    };
    for (const auto &c : cases) {
        service.MoveCursorToSample(c.Asked);
        EXPECT_EQ(Menu().Grid()->Cell(2, 2), QLatin1String(c.Time)) << c.Asked;
    }

    // A main run read from a file is the working copy again.
    Load(WriteRun("next.kvo", 400, 10.0, 36.0), 1);
    service.MoveCursorToSample(123);
    EXPECT_EQ(CursorSample(), 123);
}

// The report generator's rows count the working copy's samples; the main run holds 1000..1500
// of them.
TEST_F(GraphCommandsTest, TheReportBandFindsItsSamplesInASectionGraphedAsTheMainRun)
{
    Load(WriteRun("main.kvo", 2000, 10.0, 36.0), 1);
    OpenGraph();
    Menu().OpenAs = [] { return 1; };
    FMain->ShowGraphRun(1000, 1500, 1);
    Settle();
    ASSERT_EQ(Graph().Run(1)->SampleCount, 501);
    const struct {
        int From, To;
        bool Shown;
        double FromX, ToX;
    } cases[] = {
        {1100, 1200, true, 10.0, 20.0}, {1000, 1500, true, 0.0, 50.0},
        {200, 300, false, 0, 0},   // before the section
        {900, 1100, false, 0, 0},  // begins before it
        {1400, 1600, false, 0, 0}, // ends after it
    };
    for (const auto &c : cases) {
        Menu().SetRepGenRunBand(c.From, c.To);
        EXPECT_EQ(Menu().Chart()->RunBandVisible(), c.Shown) << c.From << ".." << c.To;
        if (c.Shown) {
            EXPECT_NEAR(Menu().Chart()->RunBandSpan().first, c.FromX, 1e-9) << c.From;
            EXPECT_NEAR(Menu().Chart()->RunBandSpan().second, c.ToX, 1e-9) << c.To;
        }
    }
}

// The working copy stays the whole file the report generator scans: a cut of a section graphed
// from it takes out the samples the main run lost and nothing else.
TEST_F(GraphCommandsTest, ACutOfASectionMainRunCutsTheSameSamplesFromTheWorkingCopy)
{
    enum TCut { Before, After, Between };
    const struct {
        const char *Name;
        TCut Cut;
        int From, To;    // main-run samples at the cursor (To for a cut between)
        int First, Last; // the working-copy samples that go
    } cases[] = {
        {"before", Before, 100, 0, 1000, 1099},
        {"after", After, 300, 0, 1300, 1500},
        {"between", Between, 100, 200, 1101, 1200},
    };
    Load(WriteRun("main.kvo", 2000, 10.0, 36.0), 1);
    OpenGraph();
    Menu().OpenAs = [] { return 1; };
    const TGlobalVariables &model = *GlobalVariables;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Load(WriteRun("main.kvo", 2000, 10.0, 36.0), 1);
        FMain->ShowGraphRun(1000, 1500, 1);
        Settle();
        ASSERT_EQ(Graph().Run(1)->SampleCount, 501);
        std::vector<double> times;
        for (int k = 0; k < 2000; ++k)
            times.push_back(model.GetChannelValue(ChTime, 0, k));

        QWidget *keys = Menu().Chart()->Plot();
        CursorToSample(c.From);
        FNotices.Answers = {TAnswer::Yes};
        if (c.Cut == Before)
            Key(keys, Qt::Key_X, Qt::ShiftModifier);
        else if (c.Cut == After)
            Key(keys, Qt::Key_X, Qt::ControlModifier);
        else {
            Key(keys, Qt::Key_X);
            Key(keys, Qt::Key_C);
            CursorToSample(c.To);
            FNotices.Answers = {TAnswer::Yes};
            Key(keys, Qt::Key_C);
        }

        const int removed = c.Last - c.First + 1;
        ASSERT_EQ(model.FileData.GetSampleCount(1), 501 - removed);
        ASSERT_EQ(model.FileData.GetSampleCount(0), 2000 - removed);
        for (int k = 0; k < 2000 - removed; ++k)
            if (model.GetChannelValue(ChTime, 0, k) !=
                times[size_t(k < c.First ? k : k + removed)]) {
                ADD_FAILURE() << "working copy sample " << k;
                break;
            }
        // The report generator's sample numbers still find their own time on the chart.
        Menu().MoveCursorToSample(1150);
        EXPECT_EQ(CursorSample(), 150);
        EXPECT_EQ(model.GetChannelValue(ChTime, 1, CursorSample()),
                  model.GetChannelValue(ChTime, 0, 1150));
    }
}

// The report generator reads its files into the working copy alone, the graph keeping its main
// run: a cut on the chart takes its samples off the graph's runs only. The report's file stays
// whole for the report's next run, whether shorter or longer than the main run, and whether the
// main run is a whole file or a report section of one.
TEST_F(GraphCommandsTest, ACutLeavesTheReportsFileInTheWorkingCopyWhole)
{
    enum TCut { Before, After, Between };
    const struct {
        const char *Name;
        TCut Cut;
        int Left; // of the main run's 1000 samples
    } cuts[] = {{"before 500", Before, 500}, {"after 250", After, 250}, {"between", Between, 900}};
    OpenGraph();
    Menu().OpenAs = [] { return 1; };
    const TGlobalVariables &model = *GlobalVariables;
    for (const bool section : {false, true})
        for (const int reportCount : {300, 1500})
            for (const auto &c : cuts) {
                SCOPED_TRACE(std::string(c.Name) + (section ? ", section" : ", whole file") +
                             ", report file of " + std::to_string(reportCount));
                if (section) {
                    Load(WriteRun("main.kvo", 1200, 10.0, 36.0), 1);
                    FMain->ShowGraphRun(200, 1199, 1);
                    Settle();
                } else {
                    Load(WriteRun("main.kvo", 1000, 10.0, 36.0), 1);
                }
                ASSERT_EQ(Graph().Run(1)->SampleCount, 1000);
                Load(WriteRun("report.kvo", reportCount, 20.0, 72.0), TMain::LoadIntoRepGenTag);
                ASSERT_EQ(model.FileData.GetSampleCount(0), reportCount);
                std::vector<double> times, distances;
                for (int k = 0; k < reportCount; ++k) {
                    times.push_back(model.GetChannelValue(ChTime, 0, k));
                    distances.push_back(model.GetChannelValue(ChDistance, 0, k));
                }

                QWidget *keys = Menu().Chart()->Plot();
                FNotices.Answers = {TAnswer::Yes};
                if (c.Cut == Before) {
                    CursorToSample(500);
                    Key(keys, Qt::Key_X, Qt::ShiftModifier);
                } else if (c.Cut == After) {
                    CursorToSample(250);
                    Key(keys, Qt::Key_X, Qt::ControlModifier);
                } else {
                    CursorToSample(100);
                    Key(keys, Qt::Key_X);
                    Key(keys, Qt::Key_C);
                    CursorToSample(200);
                    Key(keys, Qt::Key_C);
                }

                EXPECT_EQ(model.FileData.GetSampleCount(1), c.Left);
                EXPECT_EQ(Graph().Run(1)->SampleCount, c.Left);
                ASSERT_EQ(model.FileData.GetSampleCount(0), reportCount);
                EXPECT_EQ(model.FileData.FileName[0], QLatin1String("report.kvo"));
                for (int k = 0; k < reportCount; ++k)
                    if (model.GetChannelValue(ChTime, 0, k) != times[size_t(k)] ||
                        model.GetChannelValue(ChDistance, 0, k) != distances[size_t(k)]) {
                        ADD_FAILURE() << "report file sample " << k;
                        break;
                    }
            }
}

// The report's band and replay count the samples of its own file: while that file is in the
// working copy alone they have no place on the graph's main run.
TEST_F(GraphCommandsTest, TheReportsBandAndReplayStayOffAMainRunOfAnotherFile)
{
    const QString main = WriteRun("main.kvo", 1000, 10.0, 36.0);
    Load(main, 1);
    OpenGraph();
    Load(WriteRun("report.kvo", 1500, 20.0, 72.0), TMain::LoadIntoRepGenTag);
    TGraphMenuService &service = Menu();
    CursorToSample(700);
    service.SetRepGenRunBand(100, 200);
    EXPECT_FALSE(Menu().Chart()->RunBandVisible());
    service.MoveCursorToSample(123);
    EXPECT_EQ(CursorSample(), 700);

    // The main run read again is the working copy again.
    Load(main, 1);
    service.SetRepGenRunBand(100, 200);
    EXPECT_TRUE(Menu().Chart()->RunBandVisible());
    service.MoveCursorToSample(123);
    EXPECT_EQ(CursorSample(), 123);
}

TEST_F(GraphCommandsTest, AGCircleIsASquareOfPointsOnFixedAxes)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 300, 10.0, 60.0, 30.0), 1);
    TCustomGraph *custom = Commands().OpenCustomGraph();
    custom->PresetGCircle(QRect(20, 30, 900, 400));
    EXPECT_TRUE(custom->PointGraph());
    EXPECT_EQ(custom->Logic().Axes[CustomXAxis].ChannelId, ChLatAcc);
    EXPECT_EQ(custom->Logic().Axes[1].ChannelId, ChLongAcc);
    EXPECT_DOUBLE_EQ(custom->Plot()->xAxis->range().lower, -1.5);
    EXPECT_DOUBLE_EQ(custom->Plot()->yAxis->range().upper, 1.5);
    EXPECT_FALSE(custom->Item("UpdateGraph_Item")->isVisible());
    EXPECT_FALSE(custom->Item("AxisRange_Item")->isVisible());
    EXPECT_EQ(custom->width(), custom->height());
    EXPECT_EQ(custom->height(), 400);
    // Undoing a zoom goes back to the fixed square, not to the data.
    Key(custom->Plot(), Qt::Key_Up, Qt::ShiftModifier);
    Key(custom->Plot(), Qt::Key_F);
    EXPECT_DOUBLE_EQ(custom->Plot()->xAxis->range().upper, 1.5);
}

TEST(ChartEditor, AnAxisKeepsItsRangeWhenTheMaximumIsNotAboveTheMinimum)
{
    QCustomPlot plot;
    plot.xAxis->setRange(0, 10);
    EXPECT_FALSE(ApplyAxis(*plot.xAxis, {"t", 5, 5, Qt::red, true}));
    EXPECT_EQ(plot.xAxis->range(), QCPRange(0, 10));
    EXPECT_EQ(plot.xAxis->label(), "t");
    EXPECT_TRUE(ApplyAxis(*plot.xAxis, {"t", -2, 3, Qt::blue, false}));
    EXPECT_EQ(plot.xAxis->range(), QCPRange(-2, 3));
    const TAxisProperties read = ReadAxis(*plot.xAxis);
    EXPECT_FALSE(read.Visible);
    EXPECT_EQ(read.Colour, QColor(Qt::blue));
}

// The editor offers one plain colour: taking back the one it offered must not lose what the
// panel holds beyond it, while another colour replaces the panel's gradient too.
TEST(ChartEditor, OnlyAChangedBackgroundReplacesThePanelsColourAndGradient)
{
    const uint32_t themeFace = SystemColourFlag | 15;
    TAdvancedGraph themed;
    themed.PanelColour = themeFace;
    const struct {
        const char *Name;
        uint32_t Panel;
        QColor Chosen;
        bool Changed;
        uint32_t PanelAfter;
        bool GradientAfter;
    } cases[] = {
        {"offered colour back", 0xC0FFFF, QColor(255, 255, 192), false, 0xC0FFFF, true},
        {"theme colour back", themeFace, ChartBackgroundOf(themed), false, themeFace, true},
        {"another colour", 0xC0FFFF, QColor(Qt::red), true, 0x0000FF, false},
        {"nothing chosen", 0xC0FFFF, QColor(), false, 0xC0FFFF, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TAdvancedGraph a;
        a.PanelColour = c.Panel;
        a.PanelGradientVisible = true;
        EXPECT_EQ(SetChartBackground(a, c.Chosen), c.Changed);
        EXPECT_EQ(a.PanelColour, c.PanelAfter);
        EXPECT_EQ(a.PanelGradientVisible, c.GradientAfter);
    }
}

TEST_F(GraphCommandsTest, StartFinishItemsActAsTheChartKeysAndSplitInfoFollowsItsItem)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 300, 10.0, 60.0, 30.0), 1);
    GlobalVariables->SplitInfo.ReferenceSet = true;
    CursorToSample(100);
    Commands().findChild<QAction *>(QStringLiteral("SetStart_Item"))->trigger();
    EXPECT_TRUE(GlobalVariables->SplitInfo.StartFinish.IsSet());
    EXPECT_EQ(FNotices.Texts(TKind::Info).last(), "Start Finish line has been set");

    QAction *info = Commands().findChild<QAction *>(QStringLiteral("SplitInfoOnChart_Item"));
    const bool was = GlobalVariables->GraphModuleData.ShowSplitInfo;
    info->trigger();
    EXPECT_EQ(GlobalVariables->GraphModuleData.ShowSplitInfo, !was);
}

TEST_F(GraphCommandsTest, AMapPictureThatDoesNotReadLeavesTheBackgroundAsItWas)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 300, 10.0, 60.0, 30.0), 1);
    const QString good = FDir.filePath("good.png");
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(good));
    ASSERT_TRUE(Commands().LoadMapBackground(good));
    EXPECT_EQ(Menu().Circuit()->property("backgroundFile").toString(), good);
    EXPECT_FALSE(Menu().Circuit()->Plot()->axisRect()->background().isNull());

    const QString bad = FDir.filePath("bad.png");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\x89PNG not really");
    file.close();
    EXPECT_FALSE(Commands().LoadMapBackground(bad));
    EXPECT_TRUE(FNotices.Texts(TKind::Error).last().startsWith("The picture could not be read"));
    EXPECT_EQ(Menu().Circuit()->property("backgroundFile").toString(), good);

    Commands().findChild<QAction *>(QStringLiteral("MapBackground_Clear"))->trigger();
    EXPECT_TRUE(Menu().Circuit()->Plot()->axisRect()->background().isNull());
}

// The picture's name is saved with the graph's settings: one the settings files cannot hold
// would come back naming no file. It is refused when chosen, and the picture up stays.
TEST_F(GraphCommandsTest, AMapPictureWhosePathTheSettingsCannotHoldIsRefused)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 300, 10.0, 60.0, 30.0), 1);
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::green);
    const QString good = FDir.filePath("good.png");
    ASSERT_TRUE(picture.save(good));
    ASSERT_TRUE(Commands().LoadMapBackground(good));
    TGraphSettingsKeeper &keeper = *TGraphSettingsKeeper::Of(*FMain);
    ASSERT_EQ(keeper.Advanced.BackgroundImage, good);

    for (const char *folder : {"Měření", "試験", "runs}"}) {
        SCOPED_TRACE(folder);
        const QString dir = FDir.filePath(QString::fromUtf8(folder));
        ASSERT_TRUE(QDir().mkpath(dir));
        const QString chosen = dir + QStringLiteral("/trať.png");
        ASSERT_TRUE(picture.save(chosen));
        const qsizetype errors = FNotices.Texts(TKind::Error).size();
        EXPECT_FALSE(Commands().LoadMapBackground(chosen));
        const QStringList shown = FNotices.Texts(TKind::Error);
        ASSERT_EQ(shown.size(), errors + 1);
        EXPECT_TRUE(shown.last().startsWith("The graph settings cannot keep this picture"));
        EXPECT_TRUE(shown.last().contains(chosen));
        EXPECT_EQ(Menu().Circuit()->property("backgroundFile").toString(), good);
        EXPECT_EQ(keeper.Advanced.BackgroundImage, good);
    }
    // A Western European name is kept as chosen.
    const QString dir = FDir.filePath(QStringLiteral("Données d'essai"));
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString western = dir + QStringLiteral("/Straße €.png");
    ASSERT_TRUE(picture.save(western));
    EXPECT_TRUE(Commands().LoadMapBackground(western));
    EXPECT_EQ(keeper.Advanced.BackgroundImage, western);
}

TEST_F(GraphCommandsTest, ALanguageChangeRetitlesTheCommandsTheCustomGraphAndItsRangeDialog)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 100, 10.0, 60.0), 1);
    TCustomGraph *custom = Commands().OpenCustomGraph();
    TCustomRange dialog(*custom);
    auto to = [](int language) {
        SetLanguage(language);
        TMessageHub::Instance().Send(WM_LANGUAGECHANGED, language);
    };
    to(LanguageFrench);
    EXPECT_EQ(Commands().findChild<QAction *>(QStringLiteral("Measure_Item"))->text(),
              "Mesure sur le graphique");
    EXPECT_EQ(custom->windowTitle(), "Graphique personnalisé");
    EXPECT_EQ(custom->Item("UpdateGraph_Item")->text(), "Mettre à jour le graphique");
    EXPECT_EQ(dialog.ApplyItem()->text(), "Appliquer");
    // Submenus inside others follow too.
    QMenu *nav = Menu().NavigatorMenu();
    EXPECT_EQ(nav->findChild<QMenu *>(QStringLiteral("MapBackground_SubMenu"))->title(),
              "Graphique : image de fond de la carte");
    EXPECT_EQ(nav->findChild<QMenu *>(QStringLiteral("Remove_SubMenu"))->title(),
              "Retirer un parcours");
    to(LanguageEnglish);
    EXPECT_EQ(dialog.ApplyItem()->text(), "Apply");
    EXPECT_EQ(Commands().findChild<QAction *>(QStringLiteral("Measure_Item"))->text(),
              "Graph Measure");
}

class TarvikCommandsTest : public GraphCommandsTest
{
protected:
    void SetUp() override { Start(QStringLiteral("Tarvik Tools")); }
};

TEST_F(TarvikCommandsTest, ShiftCClearsTheSectorsAfterAsking)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 300, 10.0, 60.0, 30.0), 1);
    GlobalVariables->SplitInfo.ReferenceSet = true;
    GlobalVariables->SectorTable[0].StartGate = {1, 2, 3, 4};
    FNotices.Answers = {TAnswer::Yes};
    Key(Menu().Chart()->Plot(), Qt::Key_C, Qt::ShiftModifier);
    EXPECT_FALSE(GlobalVariables->SectorTable[0].StartGate.IsSet());
}
} // namespace

TEST_F(GraphCommandsTest, SplitLoadAndSaveInTheGraphMenuAreTheMainWindowsItems)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 300, 10.0, 60.0, 30.0), 1);
    struct TKeepDialogs {
        TSplitFileDialogs Kept = SplitFileDialogs();
        ~TKeepDialogs() { SplitFileDialogs() = Kept; }
    } keep;
    const QString file = FDir.filePath("track.spl");
    int opened = 0, saved = 0;
    SplitFileDialogs().Save = [&](QWidget *, const QStringList &, int) {
        ++saved;
        return TSplitFileChoice{file, 0};
    };
    SplitFileDialogs().Open = [&](QWidget *, const QStringList &, int) {
        ++opened;
        return TSplitFileChoice{file, 0};
    };
    QAction *mainLoad = FMain->findChild<QAction *>(QStringLiteral("LoadSplits_Item"));
    QAction *mainSave = FMain->findChild<QAction *>(QStringLiteral("SaveSplits_Item"));
    ASSERT_TRUE(mainLoad && mainSave);
    int mainLoads = 0, mainSaves = 0;
    QObject::connect(mainLoad, &QAction::triggered, [&] { ++mainLoads; });
    QObject::connect(mainSave, &QAction::triggered, [&] { ++mainSaves; });

    TSplitRecord &start = GlobalVariables->SplitInfo.StartFinish;
    start.Long1 = 60.5;
    start.Lat1 = 3000.25;
    start.Long2 = 60.75;
    start.Lat2 = 3000.5;
    QAction *save = Commands().findChild<QAction *>(QStringLiteral("SaveSplits_Item"));
    QAction *load = Commands().findChild<QAction *>(QStringLiteral("LoadSplits_Item"));
    ASSERT_TRUE(save && load);
    EXPECT_EQ(save->text(), "Save");
    save->trigger();
    EXPECT_EQ(mainSaves, 1);
    EXPECT_EQ(saved, 1) << "one save dialog: the main window's";
    ASSERT_TRUE(QFileInfo::exists(file));

    start = TSplitRecord{};
    load->trigger();
    EXPECT_EQ(mainLoads, 1);
    EXPECT_EQ(opened, 1);
    EXPECT_DOUBLE_EQ(start.Long1, 60.5);
    EXPECT_DOUBLE_EQ(start.Lat2, 3000.5);

    // The graph's items follow the main window's when the submenu opens.
    QMenu *splits =
        Menu().NavigatorMenu()->findChild<QMenu *>(QStringLiteral("StartFinish_SubMenu"));
    ASSERT_TRUE(splits);
    mainLoad->setEnabled(false);
    emit splits->aboutToShow();
    EXPECT_FALSE(load->isEnabled());
    EXPECT_TRUE(save->isEnabled());
    mainLoad->setEnabled(true);
    emit splits->aboutToShow();
    EXPECT_TRUE(load->isEnabled());
}

TEST_F(GraphCommandsTest, PrintingEveryWindowMakesOneJobWithAPageForEach)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 300, 10.0, 60.0, 30.0), 1);
    const QString file = FDir.filePath("all.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageSize(QPageSize(QPageSize::A4));
    Commands().PrintAll(printer);

    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(pdf.readAll());
    // Each page states its size: the chart and the map across, the data grid upright.
    QList<QSizeF> pages;
    const QRegularExpression box(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"));
    for (auto it = box.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        pages.append(QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()));
    }
    ASSERT_EQ(pages.size(), 3);
    EXPECT_GT(pages[0].width(), pages[0].height());
    EXPECT_GT(pages[1].width(), pages[1].height());
    EXPECT_LT(pages[2].width(), pages[2].height());
}

namespace
{
// The entries of a menu: object names, a submenu by its own name, "-" for a separator.
QStringList Entries(const QMenu *menu)
{
    QStringList entries;
    for (const QAction *a : menu->actions())
        entries << (a->isSeparator() ? QStringLiteral("-")
                    : a->menu()      ? a->menu()->objectName()
                                     : a->objectName());
    return entries;
}

// How often an item of that name is reachable from the menu, submenus included.
int Reachable(const QMenu *menu, const QString &name)
{
    int count = 0;
    for (const QAction *a : menu->actions()) {
        count += a->objectName() == name;
        if (a->menu())
            count += Reachable(a->menu(), name);
    }
    return count;
}
} // namespace

TEST_F(GraphCommandsTest, TheMenuHoldsEachCommandOnceAndThePopUpOnlyTheSetUpItems)
{
    OpenGraph();
    QMenu *nav = Menu().NavigatorMenu();
    EXPECT_EQ(Entries(nav), (QStringList{"TBItem2", "Export_SubMenu", "Edit_Item", "Remove_SubMenu",
                                         "GraphSetup_SubMenu", "View_SubMenu", "Print_SubMenu",
                                         "CustomGraph_Item", "-", "StartFinish_SubMenu",
                                         "GenerateChannel_Item", "-", "Close_Item", "TBItem1"}));
    EXPECT_FALSE(Menu().Item("TBItem2")->isEnabled());
    EXPECT_EQ(nav->findChild<QMenu *>(QStringLiteral("Remove_SubMenu"))->title(), "Remove Run");
    for (const char *name : {"GenerateChannel_Item", "ChannelSetup_Item", "LoadSplits_Item",
                             "SaveSplits_Item", "Measure_Item", "ShowSelected_Item"})
        EXPECT_EQ(Reachable(nav, QLatin1String(name)), 1) << name;

    const QMenu *setup = nav->findChild<QMenu *>(QStringLiteral("GraphSetup_SubMenu"));
    const QStringList setupItems{
        "AlignCircuits_Item", "AxisSetup_Item",      "ChannelSetup_Item",
        "ChartSetup_Item",    "ClearRepGenRun_Item", "MapBackground_SubMenu",
        "Measure_Item",       "GraphType_SubMenu",   "StraightLineMeasure_Item",
        "SetPosCursorType",   "ShowSelected_Item",   "SplitInfoOnChart_Item"};
    EXPECT_EQ(Entries(setup), setupItems);
    EXPECT_EQ(Entries(Menu().PopupMenu()), setupItems) << "no print, export, cut, remove or "
                                                          "start/finish items in the pop-up";
    EXPECT_EQ(Entries(nav->findChild<QMenu *>(QStringLiteral("StartFinish_SubMenu"))).mid(0, 2),
              (QStringList{"LoadSplits_Item", "SaveSplits_Item"}));

    // The channel set-up and "Remove Run" wait for a main run like the other set-up items.
    QAction *channels = Menu().Item("ChannelSetup_Item");
    QAction *removeRun = nav->findChild<QMenu *>(QStringLiteral("Remove_SubMenu"))->menuAction();
    EXPECT_FALSE(channels->isEnabled());
    EXPECT_FALSE(removeRun->isEnabled());
    Load(WriteRun("main.kvo", 300, 10.0, 60.0, 30.0), 1);
    EXPECT_TRUE(channels->isEnabled());
    EXPECT_TRUE(removeRun->isEnabled());
}

TEST_F(GraphCommandsTest, AChannelOnTheSpeedAxisWidensItOnlyWhileItIsAutomatic)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 300, 10.0, 60.0, 350.0), 1);
    int heading = -1;
    for (int i = 0; i < GraphChannelCount && heading < 0; ++i)
        if (GraphChannelDef(i).ChannelId == ChHeading)
            heading = i;
    ASSERT_GE(heading, 0);
    const QCPAxis *left = Menu().Chart()->Plot()->yAxis;
    Graph().SpeedAxis.Automatic = true;
    Graph().ChannelInfos[size_t(heading)].AxisIndex = -1;
    Menu().ShowChannel(heading, true);
    EXPECT_DOUBLE_EQ(left->range().upper, AutomaticAxisRange({0.0, 350.0}).Max)
        << "the heading's values on the speed axis";
    EXPECT_DOUBLE_EQ(left->range().lower, 0.0);
    Menu().ShowChannel(heading, false);
    EXPECT_LT(left->range().upper, 350.0);

    Graph().SpeedAxis = {100.0, 10.0, false};
    Menu().ShowChannel(heading, true);
    EXPECT_EQ(left->range(), QCPRange(10.0, 100.0)) << "a fixed speed axis keeps its range";
}

// A run at a constant speed draws a line the user can see: inside the plot, not on its top
// edge where the axis's end put it.
TEST_F(GraphCommandsTest, AConstantSpeedIsDrawnInsideThePlotNotOnItsEdge)
{
    OpenGraph();
    Load(WriteRun("steady.kvo", 300, 10.0, 50.0, 30.0), 1);
    QCustomPlot *plot = Menu().Chart()->Plot();
    plot->replot();
    const QCPAxis *left = plot->yAxis;
    EXPECT_GT(left->range().upper, 50.0);
    const double fromTop = left->coordToPixel(50.0) - plot->axisRect()->top();
    EXPECT_GE(fromTop, 3.0) << "the trace lies " << fromTop << " px below the plot's top edge";
    // Zoomed in and out again, the axis comes back the same.
    Menu().Chart()->UndoZoom();
    EXPECT_GT(left->range().upper, 50.0);
}

TEST_F(GraphCommandsTest, TheChartEditorKeepsMarginsAsThePercentagesTheChartAppliesAndPreviews)
{
    OpenGraph();
    Load(WriteRun("main.kvo", 300, 10.0, 60.0, 30.0), 1);
    QCustomPlot *plot = Menu().Chart()->Plot();
    const QMargins minimumBefore = plot->axisRect()->minimumMargins();
    bool previewed = false;
    // The editor and its preview are modal: the event loop they run does the typing.
    QTimer::singleShot(0, [&] {
        QWidget *editor = QApplication::activeModalWidget();
        ASSERT_TRUE(editor);
        editor->findChild<QSpinBox *>(QStringLiteral("MarginLeft"))->setValue(10);
        EXPECT_EQ(editor->findChild<QSpinBox *>(QStringLiteral("MarginLeft"))->maximum(), 45);
        QTimer::singleShot(0, [&] {
            auto *preview = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
            previewed = preview != nullptr;
            if (preview)
                preview->reject();
        });
        editor->findChild<QPushButton *>(QStringLiteral("PrintPreview"))->click();
        static_cast<QDialog *>(editor)->accept();
    });
    Commands().findChild<QAction *>(QStringLiteral("ChartSetup_Item"))->trigger();
    EXPECT_TRUE(previewed);
    EXPECT_EQ(GlobalVariables->GraphModuleData.ChartMarginLeft, 10);
    EXPECT_EQ(plot->plotLayout()->margins().left(), int(std::lround(plot->width() * 0.10)));
    EXPECT_EQ(plot->axisRect()->minimumMargins(), minimumBefore) << "no pixel margins beside";
}

// A cut moves the samples under the band: open results kept the numbers of the stretch that was
// there before (10.000 at the start where the band now starts on 15.000).
TEST_F(GraphCommandsTest, OpenMeasureResultsFollowTheSamplesACutLeavesUnderTheBand)
{
    enum TCut { Before, After, Between };
    const struct {
        const char *Name;
        TCut Cut;
        int From, To; // main-run samples at the cursor (To for a cut between)
        bool Held;    // the run still holds the whole band
        double Start, End; // speeds at the band's ends, measured again
    } cases[] = {
        {"before", Before, 50, 0, true, 15.0, 35.0},
        {"after inside the band", After, 200, 0, false, 0.0, 0.0},
        {"between across the band", Between, 150, 200, true, 10.0, 35.0},
    };
    std::vector<TLine> lines = SteadyLines(400, 10.0, 0.0, 30.0);
    for (size_t i = 0; i < lines.size(); ++i)
        lines[i].Kmh = 0.1 * double(i); // sample k runs at k / 10 km/h
    const QString path = WriteText("ramp.kvo", KvoText(lines, 10.0));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        OpenGraph();
        Load(path, 1);
        Measure(100, 300);
        QPointer<TGraphMeasure> results = Commands().Measure();
        ASSERT_NE(results, nullptr);
        ASSERT_EQ(results->Table(1)->item(3, 1)->text().toStdString(), "10.000");
        ASSERT_EQ(results->Table(1)->item(3, 2)->text().toStdString(), "30.000");
        const double bandStart = Graph().TraceXAt(1, 100), bandEnd = Graph().TraceXAt(1, 300);

        QWidget *keys = Menu().Chart()->Plot();
        CursorToSample(c.From);
        FNotices.Answers = {TAnswer::Yes};
        if (c.Cut == Before)
            Key(keys, Qt::Key_X, Qt::ShiftModifier);
        else if (c.Cut == After)
            Key(keys, Qt::Key_X, Qt::ControlModifier);
        else {
            Key(keys, Qt::Key_X);
            Key(keys, Qt::Key_C);
            CursorToSample(c.To);
            FNotices.Answers = {TAnswer::Yes};
            Key(keys, Qt::Key_C);
        }
        ASSERT_LT(GlobalVariables->FileData.GetSampleCount(1), 400) << "the cut was made";

        if (c.Held) {
            ASSERT_TRUE(results && results->isVisible());
            EXPECT_TRUE(Commands().MeasureBandActive());
            // The samples now under the band's two ends: the run time a cut works out again by
            // a subtraction can put one a hair past the end, and it is still that sample.
            const int start = int(std::lround(bandStart * 10.0));
            const int end = int(std::lround(bandEnd * 10.0));
            EXPECT_EQ(Commands().Measures()[1].SampleAtStart, start);
            EXPECT_EQ(Commands().Measures()[1].SampleAtEnd, end);
            EXPECT_EQ(results->Table(1)->item(3, 1)->text(), QString::number(c.Start, 'f', 3));
            EXPECT_EQ(results->Table(1)->item(3, 2)->text(), QString::number(c.End, 'f', 3));
            results->close();
        } else {
            EXPECT_TRUE(!results || !results->isVisible()) << "no results of a stretch gone";
            EXPECT_FALSE(Commands().MeasureBandActive());
        }
        Menu().Close();
        Settle();
    }
}
