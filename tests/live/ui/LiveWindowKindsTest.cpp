// What each kind of window adds: the line graph's traces, the text window's digit edits, the
// level bar's element count, the set-up dialog.
#include "LiveWindowsFixture.h"

#include "live/LiveTraces.h"
#include "live/ui/LiveColours.h"
#include "live/ui/LiveSetup.h"
#include "platform/widgets/DigitGroup.h"
#include "platform/widgets/LiveGauges.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <qcustomplot.h>

#include <cmath>
#include <functional>

namespace
{

TEST_F(LiveWindowsTest, AddingAChannelRestartsEveryTraceTogether)
{
    auto *g = Open<TLiveLineGraph>(Record(DisplayLineGraph, 6));
    Values.Height = 10;
    for (int i = 0; i < 5; ++i)
        Sample();
    g->AddChannel(5, QStringLiteral("Heading"));
    Sample();
    ASSERT_EQ(g->Traces().Count(), 2);
    EXPECT_EQ(g->Traces().Points(0).front().X, 0);
    EXPECT_EQ(g->Traces().Points(1).front().X, 0);
    EXPECT_TRUE(g->Chart()->legend->visible());
    EXPECT_EQ(Registry->LiveWindows[0].ExtraTraces,
              (QList<TExtraData>{{QStringLiteral("Heading"), 5}}));
    // Choosing another channel for the window drops the added traces.
    g->SelectChannel(4, QStringLiteral("Speed"));
    EXPECT_EQ(g->Traces().Count(), 1);
    EXPECT_TRUE(Registry->LiveWindows[0].ExtraTraces.isEmpty());
    EXPECT_FALSE(g->Chart()->legend->visible());
}

// Lap timing and the main window hide and show every live window at once; the logger's
// channel list can change under a running graph. Either way a graph starts all its traces
// together at the view's left edge: an added trace that carried on from its old x would draw
// beside the window's own trace at another moment, or outside the view altogether.
TEST_F(LiveWindowsTest, RestartingAGraphRestartsEveryTraceTogether)
{
    const struct {
        const char *Name;
        std::function<void(TDAXODataMenu &)> Restart;
    } cases[] = {
        {"hidden and shown",
         [](TDAXODataMenu &registry) {
             registry.ShowOrEnableAll(true, 1);
             registry.ShowOrEnableAll(false, 1);
         }},
        {"channels changed",
         [](TDAXODataMenu &) { TMessageHub::Instance().Send(WM_CHANNELSCHANGED); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TDAXOLiveData r = Record(DisplayLineGraph, 6);
        r.ElementCount = 50;
        auto *g = Open<TLiveLineGraph>(r);
        g->AddChannel(5, QStringLiteral("Heading"));
        Values.Height = 10;
        for (int i = 0; i < 120; ++i)
            Sample();
        c.Restart(*Registry);
        ASSERT_TRUE(g->isVisible());
        Sample();
        const TLiveTraces &t = g->Traces();
        EXPECT_EQ(t.XMin, 0);
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(t.Points(i).size(), 1u) << i;
            EXPECT_EQ(t.Points(i).back().X, 0) << i;
            EXPECT_EQ(g->Chart()->graph(i)->dataCount(), 1) << i << ": nothing from before";
        }
        g->close();
        Settle();
    }
}

// Restoring a minimised graph (or the window manager mapping it again) is not the program
// showing it: the traces and the automatic scale it had worked out carry on.
TEST_F(LiveWindowsTest, RestoringAMinimisedGraphKeepsItsTraces)
{
    TDAXOLiveData r = Record(DisplayLineGraph, 6);
    r.ElementCount = 50;
    auto *g = Open<TLiveLineGraph>(r);
    g->AddChannel(5, QStringLiteral("Heading"));
    for (int i = 0; i < 10; ++i) {
        Values.Height = 10 + i;
        Sample();
    }
    const TLiveTraces &t = g->Traces();
    const double yMin = t.YMin, yMax = t.YMax;
    ASSERT_LT(yMin, yMax);

    g->setWindowState(Qt::WindowMinimized);
    g->setWindowState(Qt::WindowNoState);
    ASSERT_TRUE(g->isVisible());
    Sample();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(t.Points(i).size(), 11u) << i;
        EXPECT_EQ(g->Chart()->graph(i)->dataCount(), 11) << i;
    }
    EXPECT_EQ(t.YMin, yMin);
    EXPECT_EQ(t.YMax, yMax);

    // The program showing it after the restore still starts it again.
    g->hide();
    g->show();
    Sample();
    EXPECT_EQ(t.Points(0).size(), 1u);
}

TEST_F(LiveWindowsTest, ReportAndLiveTracesEachByTheirOwnMessage)
{
    auto *g = Open<TLiveLineGraph>(Record(DisplayLineGraph, 6));
    g->AddChannel(204, QStringLiteral("Column 4"));
    Values.Height = 1;
    RepGen.Columns[4] = 9;
    Sample();
    EXPECT_EQ(g->Traces().Points(0).size(), 1u);
    EXPECT_TRUE(g->Traces().Points(1).empty());
    TMessageHub::Instance().Send(WM_REPGENVALUES);
    EXPECT_EQ(g->Traces().Points(0).size(), 1u);
    ASSERT_EQ(g->Traces().Points(1).size(), 1u);
    EXPECT_EQ(g->Traces().Points(1).back().Y, 9);
}

// Live and report traces share one time axis, whichever message came first: a report column
// that starts after the live trace has scrolled is drawn at the moment it comes, in view.
TEST_F(LiveWindowsTest, AReportTraceStartedLateIsDrawnInView)
{
    TDAXOLiveData r = Record(DisplayLineGraph, 6);
    r.ElementCount = 50;
    auto *g = Open<TLiveLineGraph>(r);
    g->AddChannel(204, QStringLiteral("Column 4"));
    Values.Height = 1;
    RepGen.Columns[4] = 9;
    for (int i = 0; i < 120; ++i)
        Sample();
    for (int i = 0; i < 10; ++i) {
        Sample();
        TMessageHub::Instance().Send(WM_REPGENVALUES);
    }
    const TLiveTraces &t = g->Traces();
    EXPECT_EQ(t.XMax, 129);
    ASSERT_EQ(t.Points(1).size(), 10u);
    EXPECT_EQ(t.Points(1).front().X, 120);
    EXPECT_EQ(t.Points(1).back().X, t.Points(0).back().X);
    const QCPGraph *column = g->Chart()->graph(1);
    ASSERT_EQ(column->dataCount(), 10);
    EXPECT_GE(column->data()->constBegin()->key, t.XMin);
    EXPECT_LE((column->data()->constEnd() - 1)->key, t.XMax);
}

// The mirror: the window's own channel is a report column and the report stands idle; the
// live trace added to it keeps the view moving and stays in it, and the column's next value
// comes at the live trace's moment.
TEST_F(LiveWindowsTest, LiveTracesScrollAGraphOfAnIdleReportColumn)
{
    TDAXOLiveData r = Record(DisplayLineGraph, 204, QStringLiteral("Column 4"));
    r.ElementCount = 50;
    auto *g = Open<TLiveLineGraph>(r);
    g->AddChannel(6, QStringLiteral("Height"));
    Values.Height = 1;
    RepGen.Columns[4] = 9;
    for (int i = 0; i < 10; ++i) {
        TMessageHub::Instance().Send(WM_REPGENVALUES);
        Sample();
    }
    for (int i = 0; i < 120; ++i)
        Sample();
    const TLiveTraces &t = g->Traces();
    ASSERT_EQ(t.Points(1).size(), 51u);
    EXPECT_EQ(t.Points(1).back().X, 129);
    EXPECT_EQ(t.XMax, 129);
    EXPECT_EQ(g->Chart()->graph(1)->dataCount(), 52) << "all in view, with one point before it";
    TMessageHub::Instance().Send(WM_REPGENVALUES);
    EXPECT_EQ(t.Points(0).back().X, 129);
    EXPECT_EQ(g->Chart()->graph(0)->dataCount(), 1) << "the idle column's old points left";
}

TEST_F(LiveWindowsTest, SeventeenTracesReuseTheColourTable)
{
    auto *g = Open<TLiveLineGraph>(Record(DisplayLineGraph, 6));
    for (int i = 0; i < 16; ++i)
        g->AddChannel(i % 8, QStringLiteral("t%1").arg(i));
    ASSERT_EQ(g->Chart()->graphCount(), 17);
    EXPECT_EQ(g->Chart()->graph(16)->pen().color(), ToQColor(TraceColour(0)));
    Sample();
}

TEST_F(LiveWindowsTest, GraphEditsOfSamplesAndSmoothing)
{
    TDAXOLiveData r = Record(DisplayLineGraph, 6);
    r.ElementCount = 50;
    auto *g = Open<TLiveLineGraph>(r);
    Values.Height = 8;
    for (int i = 0; i < 120; ++i)
        Sample();
    EXPECT_EQ(g->Traces().Points(0).size(), 51u) << "the visible window only";
    EXPECT_EQ(g->Chart()->graph(0)->dataCount(), 52) << "the chart keeps one point before it";
    EXPECT_FALSE(g->SetMaxSamplesText(QStringLiteral("many")));
    EXPECT_TRUE(g->SetMaxSamplesText(QStringLiteral("0")));
    EXPECT_EQ(g->Traces().MaxSamples, 50);
    EXPECT_TRUE(g->Traces().Points(0).empty());
    EXPECT_TRUE(g->SetSmoothLevelText(QStringLiteral("4")));
    EXPECT_EQ(Registry->LiveWindows[0].SmoothLevel, 4);
    Sample();
    EXPECT_DOUBLE_EQ(g->Traces().Points(0).back().Y, 2);
    EXPECT_FALSE(g->SetSmoothLevelText(QStringLiteral("-1")));
    g->SetAutoRange(false);
    EXPECT_EQ(Registry->LiveWindows[0].AutoRange, 0);
    EXPECT_EQ(Registry->LiveWindows[0].RangeMax, g->Traces().YMax);
}

TEST_F(LiveWindowsTest, TextWindowDigitEdits)
{
    auto *t = Open<TLiveText>(Record(DisplayText, 5));
    EXPECT_TRUE(t->SetDigitsText(QStringLiteral("5")));
    EXPECT_TRUE(t->SetDecimalsText(QStringLiteral("2")));
    EXPECT_EQ(Registry->LiveWindows[0].DigitFormat, 0x0502u);
    EXPECT_TRUE(t->SetDigitsText(QStringLiteral("4")));
    EXPECT_EQ(Registry->LiveWindows[0].DigitFormat, 0x0402u);
    for (const char *bad : {"4.5", "", "x"}) {
        EXPECT_FALSE(t->SetDigitsText(QString::fromLatin1(bad)));
        EXPECT_FALSE(t->SetDecimalsText(QString::fromLatin1(bad)));
        EXPECT_FALSE(t->SetSmoothLevelText(QString::fromLatin1(bad)));
    }
    // Counts the record's bytes or the digit group cannot hold would show otherwise after a
    // restore (-1 decimals came back as 255, 256 as 0).
    for (const char *bad : {"-1", "31", "256"}) {
        EXPECT_FALSE(t->SetDigitsText(QString::fromLatin1(bad)));
        EXPECT_FALSE(t->SetDecimalsText(QString::fromLatin1(bad)));
    }
    EXPECT_FALSE(t->SetDigitsText(QStringLiteral("0")));
    EXPECT_EQ(t->Digits()->Decimals(), 2);
    EXPECT_EQ(Registry->LiveWindows[0].DigitFormat, 0x0402u);
    EXPECT_EQ(t->Digits()->Digits(), 4);
    t->SetBackgroundColour(0x00102030);
    EXPECT_EQ(t->Digits()->Background(), ToQColor(0x00102030));
    EXPECT_EQ(t->Digits()->LowColour(), ToQColor(0x00102030));
    EXPECT_EQ(Registry->LiveWindows[0].BackgroundColour, 0x00102030u);
}

TEST_F(LiveWindowsTest, TextWindowShowsTheClockAsANumber)
{
    TDAXOLiveData r = Record(DisplayText, 1);
    r.DigitFormat = 0x0902;
    auto *t = Open<TLiveText>(r);
    Values.Time = 14 * 3600 + 5 * 60 + 3.456;
    Sample();
    EXPECT_NEAR(t->Digits()->Value(), 140503.46, 1e-6);
}

// Smoothing averages the time itself, going round the day's end like a heading round north,
// and only then writes it as hhmmss.cc: averaging the written numbers makes clocks that cannot
// be (14:05:59.95 and 14:06:00.00 averaged to 14:05:79.98).
TEST_F(LiveWindowsTest, SmoothedTimeInTheTextWindowStaysATime)
{
    const auto at = [](int h, int m, double s) { return h * 3600.0 + m * 60.0 + s; };
    struct TCase {
        const char *Name;
        double Steady, Next, Shown;
    } cases[] = {
        {"into the next minute", at(14, 5, 59.95), at(14, 6, 0.0), 140559.975},
        {"across midnight", at(23, 59, 59.9), at(0, 0, 0.3), 0.1},
        {"back across midnight", at(0, 0, 0.1), at(23, 59, 59.7), 235959.9},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TDAXOLiveData r = Record(DisplayText, 1);
        r.DigitFormat = 0x0902;
        r.SmoothLevel = 2;
        auto *t = Open<TLiveText>(r);
        Values.Time = c.Steady;
        for (int i = 0; i < 60; ++i)
            Sample();
        Values.Time = c.Next;
        Sample();
        const double shown = t->Digits()->Value();
        EXPECT_NEAR(shown, c.Shown, 0.006);
        EXPECT_LT(std::fmod(shown, 100.0), 60.0) << "seconds";
        EXPECT_LT(std::fmod(std::floor(shown / 100), 100.0), 60.0) << "minutes";
        t->close();
        Settle();
    }
}

TEST_F(LiveWindowsTest, LevelBarElementCount)
{
    TDAXOLiveData r = Record(DisplayLevelBar, 0);
    r.ElementCount = 250;
    auto *bar = Open<TLiveLevelBar>(r);
    EXPECT_EQ(bar->Indicator()->LedCount(), 15);
    EXPECT_EQ(Registry->LiveWindows[0].ElementCount, 15) << "written back";
    EXPECT_TRUE(bar->SetElementsText(QStringLiteral("20")));
    EXPECT_EQ(bar->Indicator()->LedCount(), 20);
    EXPECT_EQ(Registry->LiveWindows[0].ElementCount, 20);
    // A count the bar would turn into 15 at its next showing is refused now, not shown once.
    for (const char *text : {"0", "-4", "101", "250"}) {
        EXPECT_FALSE(bar->SetElementsText(QLatin1String(text))) << text;
        EXPECT_EQ(bar->Indicator()->LedCount(), 20) << text;
        EXPECT_EQ(Registry->LiveWindows[0].ElementCount, 20) << text;
    }
    EXPECT_TRUE(bar->SetElementsText(QStringLiteral("100")));
    bar->LoadAlertSettings();
    EXPECT_EQ(bar->Indicator()->LedCount(), 100) << "the largest count the bar keeps";
}

// A bar lights the LEDs of the value's share of its range, to the nearest LED. Half a unit is
// added where an LED is a unit or more (the satellites bar, the default 0..100 bar); on a bar
// of a channel measured in a few units half an LED is, or the bar would stand half a unit
// high: a 0..1 g bar full at 0.5 g, a 0.5 g braking read as 0 g.
TEST_F(LiveWindowsTest, LevelBarLightsTheValuesShareOfItsRange)
{
    const struct {
        double RangeMin, RangeMax, Value;
        int Lit;
    } cases[] = {
        {0, 1, 0.5, 8},      {0, 1, 0.01, 0}, {-1, 1, -0.5, 4}, {-1, 1, 0.5, 11},
        {0.7, 1.3, 1.1, 10}, {0, 15, 8, 8},   {0, 15, 7.5, 8},  {0, 100, 50, 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.RangeMin << ".." << c.RangeMax << " at " << c.Value);
        TDAXOLiveData r = Record(DisplayLevelBar, 103);
        r.RangeMin = c.RangeMin;
        r.RangeMax = c.RangeMax;
        r.ElementCount = 15;
        auto *bar = Open<TLiveLevelBar>(r);
        Values.LongAcc = c.Value;
        Sample();
        EXPECT_EQ(bar->Indicator()->LitCount(), c.Lit);
        Registry->CloseAllLiveWindows();
        Settle();
    }
}

// A CAN float or a counter far beyond what an int holds, on the bar's own range or on a range
// set that wide, lights the LEDs its share of the range calls for.
TEST_F(LiveWindowsTest, LevelBarBeyondAnInt)
{
    const struct {
        double RangeMin, RangeMax, Value;
        int Lit;
    } cases[] = {{0, 0, 3e8, 15}, {0, 0, -3e8, 0}, {-3e8, 3e8, 1.5e8, 11}, {-3e8, 3e8, -3e8, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Value);
        TDAXOLiveData r = Record(DisplayLevelBar, 6);
        r.RangeMin = c.RangeMin;
        r.RangeMax = c.RangeMax;
        auto *bar = Open<TLiveLevelBar>(r);
        Values.Height = c.Value;
        Sample();
        EXPECT_EQ(bar->Indicator()->LitCount(), c.Lit);
        Registry->CloseAllLiveWindows();
        Settle();
    }
}

// A number longer than the numerical window's cells gives up decimals as the value rounds, not
// as its text is cut; one whose whole part cannot be shown still says so.
TEST_F(LiveWindowsTest, NumericalWindowRoundsWhatItCannotShow)
{
    const struct {
        int Code;
        double Value;
        const char *Shown;
    } cases[] = {
        {205, -12345.67896, "-12345.6790"},
        {205, 123456.123456, "123456.1235"},
        {205, -99999.999996, "-100000.000"},
        {205, -1234567890.6, "-1234567891"},
        {205, 12345678901.5, "12345678902"},
        {205, -12345678901.5, "###########"},
        {205, -1.5, "-1.50000"},
        {6, 123456789.96, "123456790.0"},
        {6, -12345678.96, "-12345679.0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Value);
        auto *m = Open<TLiveMatrix>(Record(DisplayNumerical, c.Code));
        if (c.Code == 6) {
            Values.Height = c.Value;
            Sample();
        } else {
            RepGen.Columns[5] = c.Value;
            TMessageHub::Instance().Send(WM_REPGENVALUES);
        }
        EXPECT_EQ(m->Matrix()->ShownText().toStdString(), c.Shown) << c.Code;
        Registry->CloseAllLiveWindows();
        Settle();
    }
}

TEST(LiveSetupDialog, BeepBoxesFollowTheirLevels)
{
    TLiveSetup d;
    TDAXOLiveData r;
    r.HighAlertOn = r.LowAlertOn = 1;
    r.BeepFlags = BeepAbove | BeepBelow | BeepBetween;
    d.Load(r);
    EXPECT_TRUE(d.BeepBetween->isChecked());
    d.High_Enabled->click();
    EXPECT_FALSE(d.BeepAbove->isEnabled());
    EXPECT_FALSE(d.BeepAbove->isChecked());
    EXPECT_FALSE(d.BeepBetween->isChecked());
    EXPECT_TRUE(d.BeepBelow->isChecked());
    d.High_Enabled->click();
    EXPECT_TRUE(d.BeepAbove->isEnabled());
    EXPECT_TRUE(d.BeepBetween->isEnabled());
    d.low_Enabled->click();
    EXPECT_FALSE(d.BeepBetween->isEnabled()) << "between needs both levels";
    d.BeepAbove->click();
    TDAXOLiveData out;
    ASSERT_TRUE(d.Store(out));
    EXPECT_EQ(out.BeepFlags, BeepAbove);
    EXPECT_EQ(out.LowAlertOn, 0);
}

TEST(LiveSetupDialog, NumberKeys)
{
    struct TCase {
        const char *Text;
        int Caret;
        char Key;
        bool Accepted;
    } cases[] = {{"12", 2, '-', false},  {"12", 0, '-', true}, {"-12", 0, '-', false},
                 {"1.5", 3, '.', false}, {"15", 1, '.', true}, {"15", 2, '7', true},
                 {"15", 2, 'e', false},  {"15", 2, ',', false}};
    for (const TCase &c : cases)
        EXPECT_EQ(TLiveSetup::NumberKeyAccepted(QString::fromLatin1(c.Text), c.Caret,
                                                QLatin1Char(c.Key), QLatin1Char('.')),
                  c.Accepted)
            << c.Text << " " << c.Key;
}

TEST_F(LiveWindowsTest, SetupDialogCancelKeepsTheRecordAndOKWritesIt)
{
    TDAXOLiveData r = Record(DisplayMeter, 0);
    auto *meter = Open<TLiveMeter>(r);
    int runs = 0;
    Registry->ExecSetup = [&](TLiveSetup &d) {
        ++runs;
        EXPECT_FALSE(d.Compact()) << "the meter uses the whole dialog";
        d.HighColour = 0x123456;
        d.High_Value->setText(QStringLiteral("60"));
        d.High_Enabled->click();
        return runs == 1 ? int(QDialog::Rejected) : int(QDialog::Accepted);
    };
    meter->OpenLevelAlerts();
    EXPECT_EQ(Registry->LiveWindows[0].HighColour, r.HighColour);
    EXPECT_EQ(Registry->LiveWindows[0].HighValue, 100);
    meter->OpenLevelAlerts();
    EXPECT_EQ(Registry->LiveWindows[0].HighColour, 0x123456u);
    EXPECT_EQ(Registry->LiveWindows[0].HighValue, 60);
    EXPECT_EQ(Registry->LiveWindows[0].HighAlertOn, 1);
    EXPECT_EQ(meter->Meter()->ZoneColours()[2], ToQColor(0x123456)) << "the zones follow";

    auto *text = Open<TLiveText>(Record(DisplayText, 4));
    Registry->ExecSetup = [](TLiveSetup &d) {
        EXPECT_TRUE(d.Compact());
        d.Max_Value->setText(QStringLiteral("-"));
        return int(QDialog::Accepted);
    };
    text->OpenLevelAlerts();
    EXPECT_EQ(Registry->LiveWindows[1].RangeMax, 100) << "an unreadable edit writes nothing";
}

// A desktop load closes every live window, also one whose set-up, chart editor or colour dialog
// is open (a file handed over by a second launch switches the source meanwhile): the dialog
// goes with its window, nothing is written and the program carries on.
TEST_F(LiveWindowsTest, AWindowClosedWhileItsDialogIsOpenTakesTheDialogWithIt)
{
    const auto closeAll = [this] { Registry->CloseAllLiveWindows(); };
    // Closes every window once the dialog opened next runs.
    const auto closeAllSoon = [this] {
        QTimer::singleShot(0, Registry.get(), [this] { Registry->CloseAllLiveWindows(); });
    };
    const auto item = [](TLiveWindow &w, const char *textId) {
        for (QAction *a : w.findChildren<QAction *>())
            if (a->property("daxoTextId").toByteArray() == textId)
                return a;
        return static_cast<QAction *>(nullptr);
    };
    const struct {
        const char *Name;
        uint8_t Type;
        std::function<void(TLiveWindow &)> Run;
    } cases[] = {
        {"level alerts", DisplayNumerical,
         [&](TLiveWindow &w) {
             Registry->ExecSetup = [&](TLiveSetup &) {
                 closeAll();
                 return int(QDialog::Accepted);
             };
             EXPECT_FALSE(Registry->OpenLevelAlerts(&w, true));
         }},
        {"a level's colour", DisplayMeter,
         [&](TLiveWindow &w) {
             Registry->ExecSetup = [&](TLiveSetup &d) {
                 closeAllSoon();
                 d.High_Colour->click();
                 return int(QDialog::Accepted);
             };
             EXPECT_FALSE(Registry->OpenLevelAlerts(&w, false));
         }},
        {"chart editor", DisplayLineGraph,
         [&](TLiveWindow &w) {
             static_cast<TLiveLineGraph &>(w).RunChartEditor([&](TLiveChartEditor &) {
                 closeAll();
                 return int(QDialog::Accepted);
             });
         }},
        {"font colour", DisplayText,
         [&](TLiveWindow &w) {
             closeAllSoon();
             item(w, "IDS_FONTCOLOUR")->trigger();
         }},
        {"background colour", DisplayText,
         [&](TLiveWindow &w) {
             closeAllSoon();
             item(w, "IDS_BACKCOLOUR")->trigger();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TLiveWindow *w = Registry->CreateFromRecord(Record(c.Type, 4));
        ASSERT_TRUE(w);
        c.Run(*w);
        Settle();
        EXPECT_EQ(Registry->Count(), 0);
        EXPECT_FALSE(QApplication::activeModalWidget());
    }
}

} // namespace

#include "live/ui/LiveChartEditor.h"

namespace
{

TEST_F(LiveWindowsTest, ChartEditorFixesTheRangeOfAGraphWithoutAutoScaling)
{
    TDAXOLiveData r = Record(DisplayLineGraph, 6);
    r.AutoRange = 0;
    auto *g = Open<TLiveLineGraph>(r);
    Values.Height = 3;
    Sample();
    g->RunChartEditor([](TLiveChartEditor &e) {
        e.Min_Value->setText(QStringLiteral("5"));
        e.Max_Value->setText(QStringLiteral("1")); // refused: minimum above maximum
        EXPECT_FALSE(e.Apply());
        e.Max_Value->setText(QStringLiteral("50"));
        e.Title_Edit->setText(QStringLiteral("Height"));
        EXPECT_TRUE(e.Apply());
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(g->Traces().Points(0).empty()) << "the traces start again";
    EXPECT_EQ(Registry->LiveWindows[0].RangeMin, 5);
    EXPECT_EQ(Registry->LiveWindows[0].RangeMax, 50);
    Sample();
    EXPECT_EQ(g->Chart()->yAxis->range().lower, 5) << "no automatic scaling moves it";
}

// A window's range and alert levels were typed in the unit its values are shown in: after km/h
// and metres become mph and feet, each open window still means the same speeds and heights,
// and a graph's traces drawn in the old unit start again under its range.
TEST_F(LiveWindowsTest, AUnitChangeKeepsWhatEachOpenWindowsRangeAndAlertsMean)
{
    TUnitsOfMeasurement &units = GlobalVariables->UnitsOfMeasurement;
    units.SetSpeedUnit(SpeedKmh);
    units.SetDistanceUnit(DistanceMetres);
    TMessageHub::Instance().Send(WM_UNITSCHANGED);

    TDAXOLiveData speed = Record(DisplayMeter, 4);
    speed.RangeMax = 200;
    speed.HighAlertOn = 1;
    speed.HighValue = 120;
    speed.BeepFlags = BeepAbove;
    auto *meter = Open<TLiveMeter>(speed);
    TDAXOLiveData height = Record(DisplayLineGraph, 6);
    height.AutoRange = 0;
    height.RangeMax = 304.8;
    height.HighValue = 30.48;
    auto *graph = Open<TLiveLineGraph>(height);
    TDAXOLiveData heading = Record(DisplayNumerical, 5);
    heading.RangeMax = 360;
    heading.HighValue = 270;
    ASSERT_TRUE(meter && graph && Registry->CreateFromRecord(heading));
    Values.Height = 100;
    Sample();
    ASSERT_FALSE(graph->Traces().Points(0).empty());

    units.SetSpeedUnit(SpeedMph);
    units.SetDistanceUnit(DistanceFeet);
    TMessageHub::Instance().Send(WM_UNITSCHANGED);
    const struct {
        double Max, High; // by hand, in mph and feet
    } want[] = {{124.274238, 74.564543}, {1000, 100}, {360, 270}};
    ASSERT_EQ(Registry->LiveWindows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(Registry->LiveWindows[i].RangeMin, 0, 1e-9);
        EXPECT_NEAR(Registry->LiveWindows[i].RangeMax, want[i].Max, 1e-5);
        EXPECT_NEAR(Registry->LiveWindows[i].HighValue, want[i].High, 1e-5);
    }
    EXPECT_NEAR(meter->Meter()->Maximum(), 124.274238, 1e-5);
    EXPECT_TRUE(graph->Traces().Points(0).empty()) << "the traces start again";

    // 80 mph is above the 120 km/h the alert was set at.
    Values.Velocity = 80;
    Values.Height = 500;
    const int beeps = Alerts.Beeps;
    Sample();
    EXPECT_GT(Alerts.Beeps, beeps);
    EXPECT_NEAR(graph->Chart()->yAxis->range().upper, 1000, 1e-5);
}

// A smoothed window averages what it showed before with what comes now. After km/h become mph
// and metres become feet, what it showed is carried over in the new unit: a window at a steady
// 60 km/h reads 37.3 mph at once, and a high level typed as 70 km/h (43.5 mph) stays quiet,
// where a blend of both units would read 57.7 "mph" and beep for as long as it took to settle.
TEST_F(LiveWindowsTest, ASmoothedWindowShowsTheNewUnitFromTheFirstSampleAfterAUnitChange)
{
    TUnitsOfMeasurement &units = GlobalVariables->UnitsOfMeasurement;
    units.SetSpeedUnit(SpeedKmh);
    units.SetDistanceUnit(DistanceMetres);
    TMessageHub::Instance().Send(WM_UNITSCHANGED);

    const struct {
        uint8_t Type;
        int Channel;
        double Before, High, After; // the steady value, its high level, the value after
    } cases[] = {
        {DisplayNumerical, 4, 60, 70, 60 / 1.609344}, {DisplayText, 4, 60, 70, 60 / 1.609344},
        {DisplayMeter, 4, 60, 70, 60 / 1.609344},     {DisplayLevelBar, 4, 60, 70, 60 / 1.609344},
        {DisplayText, 6, 30, 35, 30 / 0.3048},        {DisplayMeter, 102, 500, 600, 500 / 0.3048},
    };
    std::vector<TLiveWindow *> windows;
    for (const auto &c : cases) {
        TDAXOLiveData r = Record(c.Type, c.Channel);
        r.SmoothLevel = 10;
        r.DigitFormat = 0x0602;
        r.RangeMax = 2000;
        r.HighAlertOn = 1;
        r.HighValue = c.High;
        r.BeepFlags = BeepAbove;
        windows.push_back(Registry->CreateFromRecord(r));
        ASSERT_TRUE(windows.back());
    }
    // The displays read the same value for every kind: the text window's digits, the meter's
    // needle, the bar's position (tenths plus half an LED) and the matrix's text.
    auto shown = [](TLiveWindow *w) {
        if (auto *t = dynamic_cast<TLiveText *>(w))
            return t->Digits()->Value();
        if (auto *m = dynamic_cast<TLiveMeter *>(w))
            return m->Meter()->Position();
        if (auto *b = dynamic_cast<TLiveLevelBar *>(w))
            return (b->Indicator()->Position() - 5) / 10;
        return dynamic_cast<TLiveMatrix *>(w)->Matrix()->Text().toDouble();
    };
    auto feed = [&](double speed, double height, double distance, int samples) {
        Values.Velocity = speed;
        Values.Height = height;
        Values.Distance = distance;
        for (int i = 0; i < samples; ++i)
            Sample();
    };
    feed(60, 30, 500, 400);
    const int beeps = Alerts.Beeps;
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_NEAR(shown(windows[i]), cases[i].Before, 0.051) << i;

    units.SetSpeedUnit(SpeedMph);
    units.SetDistanceUnit(DistanceFeet);
    TMessageHub::Instance().Send(WM_UNITSCHANGED);
    feed(60 / 1.609344, 30 / 0.3048, 500 / 0.3048, 1);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_NEAR(shown(windows[i]), cases[i].After, 0.051) << i;
    EXPECT_EQ(Alerts.Beeps, beeps) << "no level was crossed";
}

} // namespace
