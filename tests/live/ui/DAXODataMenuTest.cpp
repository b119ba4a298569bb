// The registry with real windows: creating, switching, restoring and closing them, and what it
// forwards to them.
#include "LiveWindowsFixture.h"
#include "ShownCaption.h"

#include "core/model/GlobalVariables.h"
#include "live/LiveChannels.h"
#include "live/LiveDisplays.h"
#include "live/LiveRegistryLogic.h"
#include "live/ui/LiveChartEditor.h"
#include "platform/Translations.h"
#include "platform/Win1252.h"
#include "platform/widgets/DigitGroup.h"
#include "platform/widgets/LiveGauges.h"

#include "platform/widgets/WindowFrame.h"
#include "report/MemoryStores.h"
#include "report/ReportEngine.h"
#include "report/ResultGrid.h"

#include <QPointer>
#include <QPushButton>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

namespace
{

TEST_F(LiveWindowsTest, NewWindowsCascadeAsNumericalSpeedWindows)
{
    Registry->NewSpeedWindow();
    Registry->NewSpeedWindow();
    ASSERT_EQ(Registry->Count(), 2);
    const QRect work = Registry->WorkArea();
    for (int i = 0; i < 2; ++i) {
        const TDAXOLiveData &r = Registry->LiveWindows[i];
        EXPECT_EQ(r.DisplayType, DisplayNumerical);
        EXPECT_EQ(r.Channel, 4);
        EXPECT_EQ(r.Caption, QStringLiteral("Speed"));
        // The cascade places frames; the record keeps the client area inside.
        EXPECT_EQ(FrameOf(*Registry->Window(i)).topLeft(), QPoint(work.left() + 40 * i, 40 * i));
        EXPECT_EQ(r.DigitFormat, 0x0401u);
        EXPECT_EQ(r.ElementCount, 250);
    }
    EXPECT_EQ(Registry->Window(0)->NavigatorMenu()->actions().first()->text(),
              QStringLiteral("Speed - Numerical"));
    EXPECT_EQ(GlobalVariables->LastLiveWindow, Registry->Window(1));
    Registry->CloseAllLiveWindows();
    EXPECT_EQ(Registry->Count(), 0);
    EXPECT_EQ(Registry->Cascade.NextCascadeLeft, 0) << "the cascade restarts";
}

TEST_F(LiveWindowsTest, DisplayTypeSwitchKeepsRangeAndAlerts)
{
    TDAXOLiveData r = Record(DisplayNumerical, 4, QStringLiteral("Speed"));
    r.RangeMin = 0;
    r.RangeMax = 200;
    r.LowAlertOn = r.HighAlertOn = 1;
    r.LowValue = 50;
    r.HighValue = 150;
    r.BeepFlags = BeepAbove;
    r.SmoothLevel = 3;
    Open<TLiveMatrix>(r)->SwitchDisplayType(DisplayMeter);
    Settle();
    ASSERT_EQ(Registry->Count(), 1);
    const TDAXOLiveData &now = Registry->LiveWindows[0];
    EXPECT_EQ(now.DisplayType, DisplayMeter);
    EXPECT_EQ(now.HighValue, 150);
    EXPECT_EQ(now.LowValue, 50);
    EXPECT_EQ(now.RangeMax, 200);
    EXPECT_EQ(now.BeepFlags, BeepAbove);
    EXPECT_EQ(now.SmoothLevel, 3);
    EXPECT_EQ(now.WindowRect.topLeft(), QPoint(100, 100));
    auto *meter = dynamic_cast<TLiveMeter *>(Registry->Window(0));
    ASSERT_TRUE(meter);
    meter->show();
    EXPECT_EQ(meter->Meter()->Maximum(), 200);
    EXPECT_EQ(meter->Meter()->Share1(), 25);
    EXPECT_EQ(meter->Meter()->Share2(), 50);
    EXPECT_EQ(GlobalVariables->LastLiveWindow, meter);
}

// A graph without automatic scaling, switched to another kind and back, draws its values under
// the range the user chose; where none was chosen, the first value sets it.
TEST_F(LiveWindowsTest, SwitchedGraphWithoutAutoScalingShowsItsValues)
{
    struct TCase {
        const char *Name;
        double RangeMin, RangeMax;
        double AxisMin, AxisMax;
    };
    const TCase cases[] = {{"a chosen range", 0, 50, 0, 50}, {"no range chosen", 0, 0, 9, 11}};
    for (const TCase &c : cases) {
        TDAXOLiveData r = Record(DisplayLineGraph, 6, QStringLiteral("Height"));
        r.AutoRange = 0;
        r.RangeMin = c.RangeMin;
        r.RangeMax = c.RangeMax;
        Open<TLiveLineGraph>(r)->SwitchDisplayType(DisplayNumerical);
        Settle();
        Registry->Window(0)->SwitchDisplayType(DisplayLineGraph);
        Settle();
        auto *g = dynamic_cast<TLiveLineGraph *>(Registry->Window(0));
        ASSERT_TRUE(g) << c.Name;
        EXPECT_EQ(Registry->LiveWindows[0].AutoRange, 0) << c.Name;
        Values.Height = 10;
        for (int i = 0; i < 5; ++i)
            Sample();
        const QCPRange y = g->Chart()->yAxis->range();
        EXPECT_NEAR(y.lower, c.AxisMin, 1e-9) << c.Name;
        EXPECT_NEAR(y.upper, c.AxisMax, 1e-9) << c.Name;
        Registry->CloseAllLiveWindows();
    }
}

TEST_F(LiveWindowsTest, DefaultLayoutAndItsTimeWindowAsText)
{
    Registry->DefaultLayout();
    ASSERT_EQ(Registry->Count(), 4);
    const uint8_t types[] = {DisplayLevelBar, DisplayNumerical, DisplayLineGraph, DisplayCompass};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Registry->LiveWindows[i].DisplayType, types[i]) << i;
    // The layout is worked out in frames, each beside or below the other's frame.
    const QRect bar = FrameOf(*Registry->Window(0));
    const QRect graph = FrameOf(*Registry->Window(2));
    EXPECT_EQ(graph.width(), bar.x() + bar.width() - graph.x());
    EXPECT_EQ(graph.height(), graph.width());
    EXPECT_EQ(FrameOf(*Registry->Window(1)).x(), bar.x() + bar.width());
    EXPECT_EQ(graph.y(), bar.y() + bar.height());

    auto *bars = dynamic_cast<TLiveLevelBar *>(Registry->Window(0));
    ASSERT_TRUE(bars);
    EXPECT_EQ(bars->Indicator()->Share1(), 20);
    EXPECT_EQ(bars->Indicator()->Share2(), 7);

    Registry->Window(1)->SwitchDisplayType(DisplayText);
    Settle();
    auto *text = dynamic_cast<TLiveText *>(Registry->Window(3));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->Digits()->Digits(), 6);
}

TEST_F(LiveWindowsTest, DesktopLinesRecreateTheSameWindows)
{
    TDAXOLiveData graph = Record(DisplayLineGraph, 103, QStringLiteral("Longacc (g)"));
    graph.AutoRange = 0;
    graph.RangeMin = -2;
    graph.RangeMax = 2;
    graph.ExtraTraces = {{QStringLiteral("Latacc (g)"), 104}};
    Open<TLiveLineGraph>(graph);
    Open<TLiveCompass>(Record(DisplayCompass, 5));
    Open<TLiveText>(Record(DisplayText, 1));
    const QStringList lines = Registry->LayoutLines();
    ASSERT_EQ(lines.size(), 3);
    const QList<TDAXOLiveData> before = Registry->LiveWindows;
    Registry->CloseAllLiveWindows();
    for (const QString &line : lines) {
        QString error;
        EXPECT_TRUE(Registry->OpenLayoutLine(line, LayoutLineVersion, &error))
            << error.toStdString();
    }
    ASSERT_EQ(Registry->Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Registry->LiveWindows[i].SameSettings(before[i])) << i;
    auto *g = dynamic_cast<TLiveLineGraph *>(Registry->Window(0));
    ASSERT_TRUE(g);
    ASSERT_EQ(g->Traces().Count(), 2);
    EXPECT_EQ(g->Traces().Traces[1].Channel, 104);
    g->show();
    EXPECT_EQ(g->Traces().YMin, -2) << "a fixed range survives the restore and the show";
    Sample();
    EXPECT_EQ(g->Traces().YMax, 2);

    QString error;
    EXPECT_FALSE(Registry->OpenLayoutLine(lines[0], 5, &error));
    EXPECT_FALSE(error.isEmpty());
}

// "View as Live Data" on a report column with a two-line header, then another window: the
// desktop file, written in its code page and read back split at line feeds, brings both back.
// The reader stops at the first line it cannot read, so a broken first line lost them all.
TEST_F(LiveWindowsTest, ATwoLineColumnHeaderKeepsTheDesktopReadable)
{
    RepGen.Columns[5] = 12.5;
    Registry->NewLiveWindow(205, QStringLiteral("Brake\nDist"));
    Open<TLiveMatrix>(Record(DisplayNumerical, 4, QStringLiteral("Speed")));
    QByteArray file;
    for (const QString &line : Registry->LayoutLines())
        file += ToWin1252(line) + "\r\n";
    QStringList read = FromWin1252(file)
                           .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                           .split(QLatin1Char('\n'));
    read.removeLast();
    ASSERT_EQ(read.size(), 2);
    Registry->CloseAllLiveWindows();
    for (const QString &line : read) {
        QString error;
        ASSERT_TRUE(Registry->OpenLayoutLine(line, LayoutLineVersion, &error))
            << error.toStdString();
    }
    ASSERT_EQ(Registry->Count(), 2);
    EXPECT_EQ(Registry->Window(0)->Tag(), 205);
    EXPECT_EQ(Registry->Window(0)->Caption(), QStringLiteral("Brake\nDist"));
    EXPECT_EQ(Registry->Window(1)->Tag(), 4);
}

TEST_F(LiveWindowsTest, SamplesReachEveryKindOfWindow)
{
    auto *matrix = Open<TLiveMatrix>(Record(DisplayNumerical, 4));
    auto *text = Open<TLiveText>(Record(DisplayText, 5));
    auto *meter = Open<TLiveMeter>(Record(DisplayMeter, 0));
    auto *bar = Open<TLiveLevelBar>(Record(DisplayLevelBar, 0));
    auto *compass = Open<TLiveCompass>(Record(DisplayCompass, 5));
    auto *graph = Open<TLiveLineGraph>(Record(DisplayLineGraph, 6));
    Values.Velocity = 55.25;
    Values.Heading = 270.5;
    Values.Satellites = 8;
    Values.Height = 123;
    Sample();
    EXPECT_EQ(matrix->Matrix()->Text(), QStringLiteral("055.3"));
    EXPECT_DOUBLE_EQ(text->Digits()->Value(), 270.5);
    EXPECT_DOUBLE_EQ(meter->Meter()->Position(), 8);
    EXPECT_EQ(bar->Indicator()->Position(), 85);
    EXPECT_DOUBLE_EQ(compass->Dial()->Position(), 270.5);
    ASSERT_EQ(graph->Traces().Points(0).size(), 1u);
    EXPECT_DOUBLE_EQ(graph->Traces().Points(0).back().Y, 123);

    TMessageHub::Instance().Send(WM_NOCOMMS);
    EXPECT_TRUE(matrix->Matrix()->Text().isEmpty());
    EXPECT_EQ(compass->Dial()->Position(), 0);
    EXPECT_EQ(bar->Indicator()->Position(), 0);
    EXPECT_TRUE(graph->Traces().Points(0).empty());
}

// What each kind of window shows, read back as a number.
struct TShownKind {
    const char *name;
    uint8_t type;
    std::function<double(TLiveWindow *)> shown;
};
const TShownKind kShownKinds[] = {
    {"numerical", DisplayNumerical,
     [](TLiveWindow *w) {
         QString t = static_cast<TLiveMatrix *>(w)->Matrix()->Text();
         t.remove(QChar(DegreeMark)).replace(QLatin1Char(','), QLatin1Char('.'));
         return t.toDouble();
     }},
    {"text", DisplayText,
     [](TLiveWindow *w) { return static_cast<TLiveText *>(w)->Digits()->Value(); }},
    {"meter", DisplayMeter,
     [](TLiveWindow *w) { return static_cast<TLiveMeter *>(w)->Meter()->Position(); }},
    {"level bar", DisplayLevelBar,
     [](TLiveWindow *w) {
         return (static_cast<TLiveLevelBar *>(w)->Indicator()->Position() - 5) / 10.0;
     }},
    {"compass", DisplayCompass,
     [](TLiveWindow *w) { return static_cast<TLiveCompass *>(w)->Dial()->Position(); }},
    {"line graph", DisplayLineGraph,
     [](TLiveWindow *w) { return static_cast<TLiveLineGraph *>(w)->Traces().Points(0).back().Y; }},
};

TEST_F(LiveWindowsTest, SmoothedHeadingCrossesNorthTheShortWay)
{
    const auto offNorth = [](double degrees) {
        const double d = std::fmod(std::fabs(degrees), 360.0);
        return std::min(d, 360.0 - d);
    };
    for (const TShownKind &k : kShownKinds) {
        SCOPED_TRACE(k.name);
        TDAXOLiveData r = Record(k.type, 5);
        r.SmoothLevel = 4;
        r.RangeMin = 0;
        r.RangeMax = 360;
        TLiveWindow *heading = Registry->CreateFromRecord(r);
        r.Channel = 6;
        TLiveWindow *height = Registry->CreateFromRecord(r);
        ASSERT_TRUE(heading && height);

        // Heading north all along, just west of it and then just east of it.
        Values.Heading = Values.Height = 359;
        for (int i = 0; i < 50; ++i)
            Sample();
        EXPECT_NEAR(k.shown(heading), 359, 0.1);
        Values.Heading = Values.Height = 1;
        for (int i = 0; i < 40; ++i) {
            Sample();
            if (i == 0)
                EXPECT_NEAR(k.shown(height), 269.5, 0.1) << "other channels: the plain average";
            EXPECT_LE(offNorth(k.shown(heading)), 1.05) << "sample " << i;
        }
        EXPECT_NEAR(k.shown(heading), 1, 0.05);

        heading->close();
        height->close();
        Settle();
    }
}

TEST_F(LiveWindowsTest, StandingStillKeepsTheDisplayAndTheAlert)
{
    TDAXOLiveData r = Record(DisplayNumerical, 4);
    r.OnlyWhenMoving = 1;
    r.BeepFlags = BeepAbove;
    r.HighValue = 1;
    auto *w = Open<TLiveMatrix>(r);
    Values.Velocity = 20;
    Sample();
    EXPECT_EQ(w->Matrix()->Text(), QStringLiteral("020.0"));
    EXPECT_EQ(Alerts.Beeps, 1);
    Values.SpeedKnots = 0.1;
    Values.Velocity = 0;
    for (int i = 0; i < 50; ++i)
        Sample();
    EXPECT_EQ(w->Matrix()->Text(), QStringLiteral("020.0"));
    EXPECT_EQ(Alerts.Beeps, 1);
    EXPECT_TRUE(Alerts.FlashOn) << "the alert neither starts nor stops";
}

// A CAN channel's float can come as NaN or infinity with a good CRC. Such a sample changes
// nothing in any window, and the next value shows as it is: a NaN once taken into the smoothing
// showed "NAN" for good and beeped on every sample below the low level.
TEST_F(LiveWindowsTest, ASampleWithoutAValueChangesNothing)
{
    GlobalVariables->DAXOType.LogRate = 1; // every alerting sample beeps
    for (const TShownKind &k : kShownKinds) {
        SCOPED_TRACE(k.name);
        TDAXOLiveData r = Record(k.type, 32);
        r.SmoothLevel = 1;
        r.RangeMin = 0;
        r.RangeMax = 100;
        r.BeepFlags = BeepBelow;
        r.LowValue = 1;
        TLiveWindow *w = Registry->CreateFromRecord(r);
        ASSERT_TRUE(w);
        Alerts = TCountingAlerts();
        const struct {
            float Sent;
            double Shown;
        } samples[] = {
            {5, 5},
            {std::numeric_limits<float>::quiet_NaN(), 5},
            {6, 6},
            {std::numeric_limits<float>::infinity(), 6},
            {-std::numeric_limits<float>::infinity(), 6},
            {7, 7},
        };
        for (const auto &s : samples) {
            Values.ChannelValues[1] = s.Sent;
            Sample();
            EXPECT_EQ(k.shown(w), s.Shown) << "sent " << s.Sent;
        }
        EXPECT_EQ(Alerts.Beeps, 0);
        EXPECT_FALSE(Alerts.FlashOn);
        if (k.type == DisplayLineGraph) {
            const TLiveTraces &traces = static_cast<TLiveLineGraph *>(w)->Traces();
            EXPECT_EQ(traces.Points(0).size(), 3u) << "a point for each value sent";
            EXPECT_TRUE(std::isfinite(traces.YMin) && std::isfinite(traces.YMax))
                << traces.YMin << ".." << traces.YMax;
        }
        w->close();
        Settle();
    }
}

TEST_F(LiveWindowsTest, BeepCadenceThroughAWindow)
{
    GlobalVariables->DAXOType.LogRate = 20;
    TDAXOLiveData r = Record(DisplayCompass, 5);
    r.BeepFlags = BeepAbove;
    r.HighValue = 100;
    Open<TLiveCompass>(r);
    Values.Heading = 180;
    for (int i = 0; i < 25; ++i)
        Sample();
    EXPECT_EQ(Alerts.Beeps, 3);
}

TEST_F(LiveWindowsTest, ResultColumnsOnlyThroughTheReportGenerator)
{
    auto *column = Open<TLiveMatrix>(Record(DisplayNumerical, 203));
    auto *live = Open<TLiveMatrix>(Record(DisplayNumerical, 4));
    Values.Velocity = 30;
    RepGen.Columns[3] = 1.5;
    Sample();
    EXPECT_TRUE(column->Matrix()->Text().isEmpty());
    EXPECT_EQ(live->Matrix()->Text(), QStringLiteral("030.0"));
    Values.Velocity = 40;
    TMessageHub::Instance().Send(WM_REPGENVALUES);
    EXPECT_EQ(column->Matrix()->Text(), QStringLiteral("1.50000"));
    EXPECT_EQ(live->Matrix()->Text(), QStringLiteral("030.0"));

    // The report generator moves column 3 to 5, then removes it.
    TMessageHub::Instance().Send(WM_REPCOLUMNMOVED, 3, 5);
    EXPECT_EQ(column->Tag(), 205);
    EXPECT_EQ(Registry->LiveWindows[0].Channel, 205) << "a saved desktop names the column shown";
    TMessageHub::Instance().Send(WM_REPCOLUMNMOVED, 5, -1);
    Settle();
    EXPECT_EQ(Registry->Count(), 1);
}

// "View as Live Data" on column 3; a column inserted before it moves it to 4. The desktop
// saved then, before or after a display-type switch, must bring back a window on column 4.
TEST_F(LiveWindowsTest, ResultColumnWindowSavesTheColumnItShows)
{
    Registry->NewLiveWindow(203, QStringLiteral("MFDD"));
    TMessageHub::Instance().Send(WM_REPCOLUMNMOVED, 3, 4);
    ASSERT_EQ(Registry->Window(0)->Tag(), 204);
    auto savedChannel = [&] {
        const TLayoutLineResult line =
            ReadLayoutLine(Registry->LayoutLines().value(0), LayoutLineVersion);
        return line.Record ? line.Record->Channel : -1;
    };
    EXPECT_EQ(savedChannel(), 204);

    const QStringList saved = Registry->LayoutLines();
    Registry->CloseAllLiveWindows();
    Settle();
    ASSERT_TRUE(Registry->OpenLayoutLine(saved.value(0), LayoutLineVersion, nullptr));
    auto *restored = dynamic_cast<TLiveMatrix *>(Registry->Window(0));
    ASSERT_TRUE(restored);
    RepGen.Columns[3] = 1.5;
    RepGen.Columns[4] = 2.5;
    TMessageHub::Instance().Send(WM_REPGENVALUES);
    EXPECT_EQ(restored->Matrix()->Text(), QStringLiteral("2.50000"));

    TMessageHub::Instance().Send(WM_REPCOLUMNMOVED, 4, 6);
    restored->SwitchDisplayType(DisplayMeter);
    Settle();
    ASSERT_EQ(Registry->Count(), 1);
    EXPECT_EQ(Registry->Window(0)->Tag(), 206);
    EXPECT_EQ(savedChannel(), 206);
}

// A result column's window switched to another kind (or restored so from a desktop) follows its
// column as the numerical window does: a column inserted before it must not leave it showing
// the neighbour's numbers under its caption.
TEST_F(LiveWindowsTest, EveryKindOfWindowFollowsItsResultColumn)
{
    struct TKind {
        const char *Name;
        uint8_t Type;
        std::function<double(TLiveWindow *)> Shown;
    };
    const TKind kinds[] = {
        {"text", DisplayText,
         [](TLiveWindow *w) { return static_cast<TLiveText *>(w)->Digits()->Value(); }},
        {"meter", DisplayMeter,
         [](TLiveWindow *w) { return static_cast<TLiveMeter *>(w)->Meter()->Position(); }},
        {"level bar", DisplayLevelBar,
         [](TLiveWindow *w) {
             return (static_cast<TLiveLevelBar *>(w)->Indicator()->Position() - 5) / 10.0;
         }},
        {"compass", DisplayCompass,
         [](TLiveWindow *w) { return static_cast<TLiveCompass *>(w)->Dial()->Position(); }},
        {"line graph", DisplayLineGraph,
         [](TLiveWindow *w) {
             const auto points = static_cast<TLiveLineGraph *>(w)->Traces().Points(0);
             return points.empty() ? -1.0 : points.back().Y;
         }},
    };
    RepGen.Columns[4] = 7;
    RepGen.Columns[5] = 9;
    for (const TKind &k : kinds) {
        SCOPED_TRACE(k.Name);
        TLiveWindow *w = Registry->CreateFromRecord(Record(k.Type, 204, QStringLiteral("MFDD")));
        ASSERT_TRUE(w);
        TMessageHub::Instance().Send(WM_REPGENVALUES);
        EXPECT_DOUBLE_EQ(k.Shown(w), 7);

        TMessageHub::Instance().Send(WM_REPCOLUMNMOVED, 4, 5);
        TMessageHub::Instance().Send(WM_REPGENVALUES);
        EXPECT_EQ(w->Tag(), 205);
        EXPECT_EQ(Registry->LiveWindows[0].Channel, 205) << "a saved desktop names the column";
        EXPECT_EQ(w->Caption(), QStringLiteral("MFDD")) << "the header moved with its column";
        EXPECT_DOUBLE_EQ(k.Shown(w), 9);

        TMessageHub::Instance().Send(WM_REPCOLUMNMOVED, 5, -1);
        Settle();
        EXPECT_EQ(Registry->Count(), 0) << "a deleted column closes its window";
        Registry->CloseAllLiveWindows();
        Settle();
    }
}

// A report column added to a graph of a live channel follows its column too, and leaves the
// graph (and the saved desktop) when the column is deleted, while the graph stays.
TEST_F(LiveWindowsTest, AGraphsAddedResultColumnFollowsItsColumn)
{
    auto *g = Open<TLiveLineGraph>(Record(DisplayLineGraph, 6));
    g->AddChannel(204, QStringLiteral("MFDD"));
    g->AddChannel(102, QStringLiteral("Distance"));
    RepGen.Columns[4] = 7;
    RepGen.Columns[5] = 9;

    TMessageHub::Instance().Send(WM_REPCOLUMNMOVED, 4, 5);
    TMessageHub::Instance().Send(WM_REPGENVALUES);
    ASSERT_EQ(g->Traces().Count(), 3);
    EXPECT_EQ(g->Traces().Traces[0].Channel, 6);
    EXPECT_EQ(g->Traces().Traces[1].Channel, 205);
    ASSERT_EQ(g->Traces().Points(1).size(), 1u);
    EXPECT_EQ(g->Traces().Points(1).back().Y, 9);
    ASSERT_EQ(Registry->LiveWindows[0].ExtraTraces.size(), 2);
    EXPECT_EQ(Registry->LiveWindows[0].ExtraTraces[0].Channel, 205);

    TMessageHub::Instance().Send(WM_REPCOLUMNMOVED, 5, -1);
    Settle();
    ASSERT_EQ(Registry->Count(), 1);
    ASSERT_EQ(g->Traces().Count(), 2);
    EXPECT_EQ(g->Traces().Traces[1].Channel, 102);
    EXPECT_EQ(g->Chart()->graphCount(), 2);
    ASSERT_EQ(Registry->LiveWindows[0].ExtraTraces.size(), 1);
    EXPECT_EQ(Registry->LiveWindows[0].ExtraTraces[0].Channel, 102);
}

// The grid's last column falls off on an insert; a window or an added trace on it must go with
// it, as on a delete, instead of staying on the last place and showing the column that moved in
// under the lost column's name.
TEST_F(LiveWindowsTest, AColumnPushedOffTheGridByAnInsertTakesItsWindowAndTraceAlong)
{
    struct TCase {
        const char *Name;
        int InsertAt;
        int LeftNeighbourAfter; // the window on column 35
        int EarlyColumnAfter;   // the window on column 4
    };
    const TCase cases[] = {
        {"insert at the third column", 2, 236, 205},
        {"insert at the last column", 36, 235, 204},
    };
    for (const TCase &k : cases) {
        SCOPED_TRACE(k.Name);
        TTestConditions conditions;
        TMemoryStoreSet stores;
        TReportEngine engine{conditions, stores, 10};
        TResultGrid grid{engine};
        grid.OnColumnMoved = [](int from, int to) {
            TMessageHub::Instance().Send(WM_REPCOLUMNMOVED, from, to);
        };
        QPointer<TLiveWindow> last =
            Open<TLiveMatrix>(Record(DisplayNumerical, 236, QStringLiteral("MFDD")));
        auto *neighbour = Open<TLiveText>(Record(DisplayText, 235, QStringLiteral("Slip")));
        auto *early = Open<TLiveMeter>(Record(DisplayMeter, 204, QStringLiteral("Time")));
        auto *g = Open<TLiveLineGraph>(Record(DisplayLineGraph, 6));
        g->AddChannel(236, QStringLiteral("MFDD"));
        g->AddChannel(102, QStringLiteral("Distance"));
        ASSERT_EQ(Registry->Count(), 4);

        grid.InsertColumn(k.InsertAt);
        Settle();

        EXPECT_TRUE(last.isNull()) << "the lost column's window closes";
        ASSERT_EQ(Registry->Count(), 3);
        EXPECT_EQ(neighbour->Tag(), k.LeftNeighbourAfter);
        EXPECT_EQ(neighbour->Caption(), QStringLiteral("Slip"));
        EXPECT_EQ(early->Tag(), k.EarlyColumnAfter);
        ASSERT_EQ(g->Traces().Count(), 2);
        EXPECT_EQ(g->Traces().Traces[1].Channel, 102);
        EXPECT_EQ(g->Chart()->graphCount(), 2);
        // No saved desktop brings back the lost column, nor the one that took its place.
        QList<int> channels;
        for (const TDAXOLiveData &r : Registry->LiveWindows) {
            channels << r.Channel;
            if (r.DisplayType == DisplayLineGraph) {
                ASSERT_EQ(r.ExtraTraces.size(), 1);
                EXPECT_EQ(r.ExtraTraces[0].Channel, 102);
            }
        }
        EXPECT_EQ(channels, (QList<int>{k.LeftNeighbourAfter, k.EarlyColumnAfter, 6}));
        Registry->CloseAllLiveWindows();
        Settle();
    }
}

TEST_F(LiveWindowsTest, AnUnknownCodeLeavesTheDisplayAlone)
{
    auto *w = Open<TLiveText>(Record(DisplayText, 4));
    Values.Velocity = 12;
    Sample();
    ASSERT_DOUBLE_EQ(w->Digits()->Value(), 12);
    w->SetTag(9999);
    Values.Velocity = 50;
    Sample();
    EXPECT_DOUBLE_EQ(w->Digits()->Value(), 12);
    ASSERT_TRUE(Registry->OpenLayoutLine(WriteLayoutLine(Record(DisplayNumerical, -7)),
                                         LayoutLineVersion, nullptr));
    Sample();
    EXPECT_TRUE(dynamic_cast<TLiveMatrix *>(Registry->Window(1))->Matrix()->Text().isEmpty());
}

TEST_F(LiveWindowsTest, ChoosingAChannelRebindsWindowAndRecord)
{
    auto *w = Open<TLiveMatrix>(Record(DisplayNumerical, 4));
    w->SelectChannel(2, QStringLiteral("Latitude"));
    EXPECT_EQ(w->Tag(), 2);
    EXPECT_EQ(w->Caption(), QStringLiteral("Latitude"));
    EXPECT_EQ(Registry->LiveWindows[0].Channel, 2);
    const int narrow = w->width();
    Values.Latitude = -3090.5;
    Sample();
    EXPECT_EQ(w->Matrix()->Characters(), 15);
    EXPECT_GT(w->width(), narrow);
    EXPECT_EQ(Registry->LiveWindows[0].WindowRect.width(), w->width()) << "the record follows";
}

TEST_F(LiveWindowsTest, CANWindowsFollowTheLoggersChannels)
{
    Values.AvailableCAN = {
        {QStringLiteral("Oil"), QStringLiteral("bar"), QStringLiteral("0x120"), 33}};
    auto *kept =
        Open<TLiveMatrix>(Record(DisplayNumerical, 33, QStringLiteral("Oil (bar) - 0x120")));
    auto *lost =
        Open<TLiveMatrix>(Record(DisplayNumerical, 34, QStringLiteral("Water (C) - 0x121")));
    Values.AvailableCAN[0].Bit = 40;
    TMessageHub::Instance().Send(WM_CHANNELSCHANGED);
    EXPECT_EQ(kept->Tag(), 40);
    EXPECT_EQ(lost->Tag(), 100);
    EXPECT_TRUE(lost->Caption().isEmpty());
    EXPECT_EQ(Registry->LiveWindows[0].Channel, 40) << "a saved desktop names the channel shown";
    EXPECT_EQ(Registry->LiveWindows[1].Channel, 34) << "a lost channel's record is not changed";
}

// A CAN channel's name is the user's text: holding "&", it is offered in the channel menu and
// shown on the chart editor's button as written, and the window takes it as written.
TEST_F(LiveWindowsTest, ACANChannelNamedWithAnAmpersandIsShownAsWritten)
{
    Values.AvailableCAN = {
        {QStringLiteral("P&L"), QStringLiteral("bar"), QStringLiteral("0x120"), 33}};
    auto *graph = Open<TLiveLineGraph>(Record(DisplayLineGraph, 4));
    ASSERT_TRUE(graph);
    QMenu menu;
    Registry->FillCANChannelMenu(&menu, graph);
    ASSERT_EQ(menu.actions().size(), 1);
    const QString caption = QStringLiteral("P&L (bar) - 0x120");
    EXPECT_EQ(ShownCaption(menu.actions()[0]->text()), caption);
    menu.actions()[0]->trigger();
    EXPECT_EQ(graph->Tag(), 33);
    EXPECT_EQ(graph->Caption(), caption);
    bool ran = false;
    graph->RunChartEditor([&](TLiveChartEditor &e) {
        ran = true;
        EXPECT_FALSE(e.Colour_Buttons.isEmpty());
        if (!e.Colour_Buttons.isEmpty())
            EXPECT_EQ(ShownCaption(e.Colour_Buttons[0]->text()), caption);
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(ran);
}

// A window whose CAN channel left the logger's list holds the lost-channel code, which is also
// the CRC error count's: it shows nothing and raises no alert rather than that count under its
// user's levels. A window set to the CRC errors shows them.
TEST_F(LiveWindowsTest, AWindowWhoseCANChannelWentShowsNothing)
{
    const QString oil = QStringLiteral("Oil (C) - 0x3F0");
    Values.AvailableCAN = {
        {QStringLiteral("Oil"), QStringLiteral("C"), QStringLiteral("0x3F0"), 33}};
    for (uint8_t type : {DisplayNumerical, DisplayMeter, DisplayLineGraph}) {
        SCOPED_TRACE(int(type));
        TDAXOLiveData r = Record(type, 33, oil);
        r.LowAlertOn = 1;
        r.LowValue = 60;
        r.BeepFlags = BeepBelow;
        Open<TLiveWindow>(r);
    }
    auto *errors = Open<TLiveMatrix>(Record(DisplayNumerical, 100, QStringLiteral("CRC Errors")));
    Values.ChannelValues[2] = 95.0f;
    Sample();
    Values.AvailableCAN = {
        {QStringLiteral("Water"), QStringLiteral("C"), QStringLiteral("0x3F1"), 32}};
    TMessageHub::Instance().Send(WM_CHANNELSCHANGED);
    Values.MainCRCErrors = 3;
    const int beeps = Alerts.Beeps;
    for (int i = 0; i < 25; ++i)
        Sample();
    auto *matrix = dynamic_cast<TLiveMatrix *>(Registry->Window(0));
    auto *meter = dynamic_cast<TLiveMeter *>(Registry->Window(1));
    auto *graph = dynamic_cast<TLiveLineGraph *>(Registry->Window(2));
    ASSERT_TRUE(matrix && meter && graph);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Registry->Window(i)->Tag(), ChannelLostCode);
    EXPECT_TRUE(matrix->Matrix()->Text().isEmpty());
    EXPECT_EQ(meter->Meter()->Position(), meter->Meter()->Minimum());
    EXPECT_TRUE(graph->Traces().Points(0).empty());
    EXPECT_EQ(Alerts.Beeps, beeps) << "no alert on a count that is not the channel";
    EXPECT_EQ(errors->Matrix()->Text(), QStringLiteral("3"));

    // Switched to another kind, the window stays quiet; choosing a channel ends it.
    matrix->SwitchDisplayType(DisplayText);
    Settle();
    auto *text = dynamic_cast<TLiveText *>(Registry->Window(Registry->Count() - 1));
    ASSERT_TRUE(text);
    Sample();
    EXPECT_EQ(text->Digits()->Value(), 0);
    graph->SelectChannel(100, QStringLiteral("CRC Errors"));
    Sample();
    ASSERT_FALSE(graph->Traces().Points(0).empty());
    EXPECT_EQ(graph->Traces().Points(0).back().Y, 3);
}

// A desktop restored while the stream runs (a configuration file's desktop, a test's desktop
// from the report generator) comes with no channel-list change after it: its CAN windows and
// traces find their channels by caption at once, or each shows the channel that now has its
// stored code under its stored name. Before the logger has told its list (at start-up) nothing
// is re-bound, as every window would otherwise be taken for lost.
TEST_F(LiveWindowsTest, ADesktopRestoredDuringAStreamRebindsItsCANChannels)
{
    const QString brake = QStringLiteral("Brake Pressure (bar) - 0x2A1");
    const QString oil = QStringLiteral("Oil Temp (C) - 0x3F0");
    const QVector<TAvailableCAN> announced = {
        {QStringLiteral("Brake Pressure"), QStringLiteral("bar"), QStringLiteral("0x2A1"), 32},
        {QStringLiteral("Oil Temp"), QStringLiteral("C"), QStringLiteral("0x3F0"), 33}};
    // Saved with brake pressure at 33 and the oil temperature at 32.
    TDAXOLiveData graph = Record(DisplayLineGraph, 33, brake);
    graph.ExtraTraces = {{oil, 32}};
    const struct {
        const char *Name;
        TDAXOLiveData Stored;
        QVector<TAvailableCAN> Available;
        int Tag;
        double Shown;
        std::optional<int> TraceChannel;
    } cases[] = {
        {"window's own channel", Record(DisplayNumerical, 33, brake), announced, 32, 55.5, {}},
        {"line graph with an added trace", graph, announced, 32, 55.5, 33},
        {"no list yet", Record(DisplayNumerical, 33, brake), {}, 33, 104.0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Values.AvailableCAN = c.Available;
        Values.ChannelValues[1] = 55.5f;  // code 32
        Values.ChannelValues[2] = 104.0f; // code 33
        ASSERT_TRUE(
            Registry->OpenLayoutLine(WriteLayoutLine(c.Stored), LayoutLineVersion, nullptr));
        ASSERT_EQ(Registry->Count(), 1);
        TLiveWindow *w = Registry->Window(0);
        EXPECT_EQ(w->Tag(), c.Tag);
        EXPECT_EQ(w->Caption(), brake);
        EXPECT_EQ(Registry->LiveWindows[0].Channel, c.Tag) << "a desktop saved now names it";
        Sample();
        if (auto *m = dynamic_cast<TLiveMatrix *>(w))
            EXPECT_DOUBLE_EQ(m->Matrix()->Text().toDouble(), c.Shown);
        if (auto *g = dynamic_cast<TLiveLineGraph *>(w)) {
            const TLiveTraces &t = g->Traces();
            ASSERT_EQ(t.Count(), 2);
            ASSERT_EQ(t.Points(0).size(), 1u);
            EXPECT_DOUBLE_EQ(t.Points(0).back().Y, c.Shown);
            EXPECT_EQ(t.Traces[1].Channel, c.TraceChannel);
            EXPECT_EQ(t.Traces[1].Title, oil);
            ASSERT_EQ(t.Points(1).size(), 1u);
            EXPECT_DOUBLE_EQ(t.Points(1).back().Y, 104.0);
            EXPECT_EQ(Registry->LiveWindows[0].ExtraTraces, (QList<TExtraData>{{oil, 33}}));
        }
        Registry->CloseAllLiveWindows();
    }
}

// A window re-bound after the logger's CAN set changed keeps showing its channel through a
// display-type switch; the desktop saved then names that channel, not the one that took its
// old code.
TEST_F(LiveWindowsTest, DisplayTypeSwitchKeepsAReboundCANChannel)
{
    const QString water = QStringLiteral("Water (C) - 000121");
    Values.AvailableCAN = {
        {QStringLiteral("Oil"), QStringLiteral("bar"), QStringLiteral("000120"), 32},
        {QStringLiteral("Water"), QStringLiteral("C"), QStringLiteral("000121"), 33},
        {QStringLiteral("Fuel"), QStringLiteral("l"), QStringLiteral("000122"), 34}};
    auto *matrix = Open<TLiveMatrix>(Record(DisplayNumerical, 4));
    matrix->SelectChannel(33, water);
    // Oil is no longer logged: Water moves to 32, Fuel takes Water's old 33.
    Values.AvailableCAN.removeFirst();
    Values.AvailableCAN[0].Bit = 32;
    Values.AvailableCAN[1].Bit = 33;
    TMessageHub::Instance().Send(WM_CHANNELSCHANGED);
    ASSERT_EQ(matrix->Tag(), 32);
    Values.ChannelValues[1] = 88.5f; // code 32, Water
    Values.ChannelValues[2] = 41.0f; // code 33, Fuel
    auto savedChannel = [&] {
        const TLayoutLineResult line =
            ReadLayoutLine(Registry->LayoutLines().value(0), LayoutLineVersion);
        return line.Record ? line.Record->Channel : -1;
    };
    EXPECT_EQ(savedChannel(), 32);

    matrix->SwitchDisplayType(DisplayText);
    Settle();
    ASSERT_EQ(Registry->Count(), 1);
    auto *text = dynamic_cast<TLiveText *>(Registry->Window(0));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->Tag(), 32);
    EXPECT_EQ(text->Caption(), water);
    Sample();
    EXPECT_DOUBLE_EQ(text->Digits()->Value(), 88.5);
    EXPECT_EQ(savedChannel(), 32);

    // Water dropped as well: the window shows the lost-channel code under no caption, and so
    // does the switched one, while the record still names what the user chose.
    Values.AvailableCAN.removeFirst();
    TMessageHub::Instance().Send(WM_CHANNELSCHANGED);
    ASSERT_EQ(text->Tag(), ChannelLostCode);
    text->SwitchDisplayType(DisplayNumerical);
    Settle();
    ASSERT_EQ(Registry->Count(), 1);
    EXPECT_EQ(Registry->Window(0)->Tag(), ChannelLostCode);
    EXPECT_TRUE(Registry->Window(0)->Caption().isEmpty());
    EXPECT_EQ(Registry->LiveWindows[0].Channel, 32);
    EXPECT_EQ(Registry->LiveWindows[0].Caption, water);
}

// A CAN channel added to a line graph follows the logger's channel list as the window's own
// channel does: found by its caption at a new code, the trace reads it there and the desktop
// saved names that code; gone altogether, the trace draws nothing while the record keeps what
// the user chose. Kept at its old code, it drew the channel that took the code under its name.
TEST_F(LiveWindowsTest, AddedCANTracesFollowTheLoggersChannels)
{
    const QString water = QStringLiteral("Water (C) - 000121");
    Values.AvailableCAN = {
        {QStringLiteral("Oil"), QStringLiteral("bar"), QStringLiteral("000120"), 32},
        {QStringLiteral("Water"), QStringLiteral("C"), QStringLiteral("000121"), 33},
        {QStringLiteral("Fuel"), QStringLiteral("l"), QStringLiteral("000122"), 34}};
    auto *g = Open<TLiveLineGraph>(Record(DisplayLineGraph, 4, QStringLiteral("Speed")));
    g->AddChannel(33, water);
    // Oil is no longer logged: Water moves to 32, Fuel takes Water's old 33.
    Values.AvailableCAN.removeFirst();
    Values.AvailableCAN[0].Bit = 32;
    Values.AvailableCAN[1].Bit = 33;
    TMessageHub::Instance().Send(WM_CHANNELSCHANGED);
    Values.ChannelValues[1] = 88.5f; // code 32, Water
    Values.ChannelValues[2] = 41.0f; // code 33, Fuel
    Sample();
    const TLiveTraces &t = g->Traces();
    ASSERT_EQ(t.Count(), 2);
    EXPECT_EQ(t.Traces[1].Title, water);
    ASSERT_EQ(t.Points(1).size(), 1u);
    EXPECT_DOUBLE_EQ(t.Points(1).back().Y, 88.5);
    const QList<TExtraData> chosen{{water, 32}};
    EXPECT_EQ(Registry->LiveWindows[0].ExtraTraces, chosen);
    const TLayoutLineResult saved =
        ReadLayoutLine(Registry->LayoutLines().value(0), LayoutLineVersion);
    ASSERT_TRUE(saved.Record);
    EXPECT_EQ(saved.Record->ExtraTraces, chosen);

    // Water dropped as well, and Fuel alone at 33.
    Values.AvailableCAN.removeFirst();
    TMessageHub::Instance().Send(WM_CHANNELSCHANGED);
    Sample();
    EXPECT_EQ(t.Points(0).size(), 1u);
    EXPECT_TRUE(t.Points(1).empty());
    EXPECT_EQ(g->Chart()->graph(1)->dataCount(), 0);
    EXPECT_EQ(Registry->LiveWindows[0].ExtraTraces, chosen);
}

TEST_F(LiveWindowsTest, HidingAndShowingKeepsTheLastWindow)
{
    Registry->NewSpeedWindow();
    Registry->NewSpeedWindow();
    GlobalVariables->LastLiveWindow = Registry->Window(0);
    Registry->ShowOrEnableAll(true, 1);
    EXPECT_FALSE(Registry->Window(1)->isVisible());
    Registry->ShowOrEnableAll(false, 1);
    EXPECT_TRUE(Registry->Window(1)->isVisible());
    EXPECT_EQ(GlobalVariables->LastLiveWindow, Registry->Window(0));
    Registry->ShowOrEnableAll(true, 0);
    EXPECT_FALSE(Registry->Window(0)->isEnabled());
    Registry->ShowOrEnableAll(false, 0);
    EXPECT_TRUE(Registry->Window(0)->isEnabled());
}

TEST_F(LiveWindowsTest, ClosingAWindowRemovesItsRecord)
{
    Registry->NewSpeedWindow();
    Registry->NewLiveWindow(0, QStringLiteral("Satellites"));
    Registry->NewSpeedWindow();
    Registry->Window(1)->close();
    Settle();
    ASSERT_EQ(Registry->Count(), 2);
    EXPECT_EQ(Registry->LiveWindows[1].Channel, 4);
    EXPECT_EQ(GlobalVariables->LastLiveWindow, Registry->Window(1));
}

TEST_F(LiveWindowsTest, ChannelMenusAreFilledWhenOpened)
{
    Values.ChannelMask = (1u << 8) | (1u << 26);
    auto *w = Open<TLiveMatrix>(Record(DisplayNumerical, 4));
    QMenu *standard = nullptr;
    for (QAction *a : w->PopupMenu()->actions().first()->menu()->actions())
        if (a->menu() && a->text() == QStringLiteral("Standard Channels"))
            standard = a->menu();
    ASSERT_TRUE(standard);
    const int fixed = int(standard->actions().size());
    for (int i = 0; i < 2; ++i)
        Registry->FillStandardChannelMenu(standard, fixed, w);
    ASSERT_EQ(standard->actions().size(), fixed + 2) << "opening again does not add twice";
    standard->actions().last()->trigger();
    EXPECT_EQ(w->Tag(), 26);
    EXPECT_EQ(w->Caption(), QStringLiteral("CF Buffer"));
}

} // namespace

namespace
{

TEST_F(LiveWindowsTest, MenusFollowTheLanguage)
{
    auto *w = Open<TLiveLineGraph>(Record(DisplayLineGraph, 4, QStringLiteral("Speed")));
    SetLanguage(LanguageGerman);
    TMessageHub::Instance().Send(WM_LANGUAGECHANGED, LanguageGerman);
    QStringList texts;
    for (QAction *a : w->NavigatorMenu()->actions())
        texts << a->text();
    SetLanguage(LanguageEnglish);
    EXPECT_EQ(texts.first(), QStringLiteral("Speed - Liniendiagramm"));
    EXPECT_TRUE(texts.contains(QStringLiteral("Daten")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Kanal hinzufügen")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Schließen")));
}

} // namespace
