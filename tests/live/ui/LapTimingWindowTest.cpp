// Lap timing as the main window opens it: the "Real Time Plot" and "Lap Timing" items, the
// navigator menu, the main items it takes away and gives back, replay of the loaded file from
// its menu, the gate keys on both of its windows, and the split names dialog.
#include "live/ui/LapTimingWindow.h"
#include "../../core/ui/MainUnderTest.h"
#include "../../core/ui/NullGraphMenu.h"
#include "LiveUiSupport.h"
#include "core/model/ChannelCatalogue.h"
#include "core/model/GlobalVariables.h"
#include "core/numeric/MathsFunctions.h"
#include "core/shell/CoreServices.h"
#include "link/LiveValues.h"
#include "live/CircuitTrack.h"
#include "live/LapTimingSession.h"
#include "live/LapTimingTexts.h"
#include "live/ui/CircuitTrackWindow.h"
#include "live/ui/DiskLogging.h"
#include "live/ui/SplitNamesDialog.h"
#include "live/ui/SplitTimesWindow.h"
#include "platform/MessageHub.h"
#include "platform/Notifier.h"
#include "platform/Translations.h"
#include "platform/widgets/ProgressToolbar.h"
#include "seams/Services.h"
#include "test_support.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <cmath>
#include <iterator>

namespace
{
// Sends one key press, with no matching release, straight to the target. sendEvent runs the
// widget's handlers before it returns, so the caller can check the effect on the very next line.
void PressKey(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
}

// A report generator that does nothing but count its closes. Close also empties the service's
// slot, as a real close would, so the code under test sees the generator gone. Services must be
// set before Close runs, because it is dereferenced without a check.
struct TWatchedRepGen : TRepGenService {
    TServices *Services = nullptr;
    int Closed = 0;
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
    void Close() override
    {
        // Counted so a test can tell one close from none or two.
        ++Closed;
        Services->Report.RepGen = nullptr;
    }
};

// The graph menu's counterpart of the report generator above. Close counts and empties
// Services->Graph.Menu, and Services must be set first.
struct TWatchedGraph : TNullGraphMenu {
    TServices *Services = nullptr;
    int Closed = 0;
    void Close() override
    {
        ++Closed;
        Services->Graph.Menu = nullptr;
    }
};
// A live-windows service whose calls do nothing: it counts no windows and accepts every layout
// line. Installing it lets the main window treat the live windows as present without opening any.
struct TQuietLiveWindows : TLiveWindowsService {
    void NewSpeedWindow() override {}
    void NewLiveWindow(int, const QString &) override {}
    void ShowOrEnableAll(bool, int) override {}
    bool LinkToolbar() override { return false; }
    int Count() const override { return 0; }
    void SendNewSample() override {}
    void CloseAllLiveWindows() override {}
    void DefaultLayout() override {}
    QStringList LayoutLines() const override { return {}; }
    bool OpenLayoutLine(const QString &, int, QString *) override { return true; }
};
} // namespace

// Each test gets a main window with lap timing installed and none open. Tests open lap timing
// through the main window's items and read it back with LapTimingWindow().
class LapTimingWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        main = TMainUnderTest(QStringLiteral("DAXO Tools"));
        // The empty host gives lap timing no circuit-file callbacks. The overlay tests further
        // down build their own main window with a host instead.
        InstallLapTiming(main.Services(), *main, {});
    }
    void TearDown() override
    {
        // A lap timing still open is closed before the main window goes. The events it posts are
        // then handled, so nothing of it outlives main.reset().
        if (TLapTiming *lt = LapTimingWindow())
            lt->Close();
        QCoreApplication::processEvents();
        main.reset();
    }

    QAction *MainItem(const char *name) const
    {
        // Looks the item up by object name among all of the main window's children. It yields null
        // when no such item exists, which is why the tests assert on it before use.
        return main->findChild<QAction *>(QLatin1String(name));
    }

    // A loaded file that passes the start / finish line at 1 s and 3 s and the split at 2.2 s,
    // sampled at 20 Hz, positions 1 m apart northwards except at the gates.
    void LoadFile()
    {
        // Sets one split and the reference point before the gates are placed, so gate latitudes
        // and sample positions are read against that reference.
        TGlobalVariables &g = *GlobalVariables;
        g.SetNumberOfSplits(QStringLiteral("1"));
        MathsFunctions->SetLatLongReference(3090, 60);
        const double lat0 = 3090, long0 = 60.1;
        // Turns a northward distance in metres into a latitude value, using the divisor found
        // throughout this file. lat(100) and lat(80) are 100 m and 80 m north of lat0.
        auto lat = [&](double metres) { return lat0 + metres / 1853.3404; };
        TSplitInfo &info = g.SplitInfo;
        // Each gate is a line at one longitude, running from 100 m to 80 m north of the reference
        // latitude.
        auto gate = [&](TSplitRecord &r, double longitude) {
            r.Long1 = r.Long2 = longitude;
            r.Lat1 = lat(100);
            r.Lat2 = lat(80);
        };
        gate(info.StartFinish, long0);
        gate(info.Splits[1], long0 + 0.5);
        // 80 samples at 20 Hz make a 4 s file.
        const int n = 80;
        // Both slots get the same data, file name, sample count and rate.
        for (int slot : {0, 1}) {
            for (int id : {ChSatellites, ChTime, ChLatitude, ChLongitude, ChSpeed})
                g.SetChannelSampleCount(id, slot, n);
            for (int i = 0; i < n; ++i) {
                // Between gates a sample stands 500 m south, at a longitude halfway between the
                // two gates, so it is near neither.
                double y = -500, x = long0 + 0.25;
                // At each listed index the sample stands 105 m north and the one before it 95 m
                // north, both at the gate's longitude. That puts samples 19 and 20 at start /
                // finish, 43 and 44 at the split, and 59 and 60 at start / finish again. At 20 Hz,
                // index 20 is 1 s, 44 is 2.2 s and 60 is 3 s.
                for (const auto &[at, where] :
                     {std::pair{20, long0}, {44, long0 + 0.5}, {60, long0}}) {
                    if (i == at - 1 || i == at) {
                        y = i == at ? 105 : 95;
                        x = where;
                    }
                }
                g.SetChannelValue(ChSatellites, slot, i, 9);
                const double t = 10 * 3600 + i / 20.0;
                // The time channel starts at 100000 and rises 0.05 s per sample, so sample 20
                // reads 100001.
                g.SetChannelValue(ChTime, slot, i, 100000 + (t - 36000));
                g.SetChannelValue(ChLatitude, slot, i, lat(y));
                g.SetChannelValue(ChLongitude, slot, i, x);
                g.SetChannelValue(ChSpeed, slot, i, 50);
            }
            g.FileData.SetFileName(slot, QStringLiteral("run.kvo"));
            g.FileData.SetSampleCount(slot, n);
            g.FileData.SetLogRate(slot, 20);
        }
    }

    // Rebuilt in SetUp and reset in TearDown. Tests reach the window through operator-> and the
    // services through Services().
    TMainUnderTest main;
};

TEST_F(LapTimingWindowTest, LapTimingItemOpensItsWindowsAndCloseGivesTheMainWindowBack)
{
    QAction *item = MainItem("LapTiming_Item");
    ASSERT_TRUE(item);
    ASSERT_TRUE(MainItem("RealTimePlot"));
    EXPECT_TRUE(MainItem("RealTimePlot")->isEnabled());
    // The smoothing item is offered only once its creator is installed and the feature items are
    // refreshed. The assert makes sure that lap timing, not a missing creator, is what turns it
    // off later.
    QAction *kalman = MainItem("ppKalman_Item");
    main.Services().Graph.CreateKalmanFilter = [](QObject *) {};
    main->UpdateFeatureItems();
    ASSERT_TRUE(kalman->isEnabled());
    item->trigger();
    TLapTiming *lt = LapTimingWindow();
    ASSERT_TRUE(lt);
    EXPECT_TRUE(lt->CircuitTrack()->isVisible());
    EXPECT_TRUE(lt->SplitTimes()->isVisible());
    // Opening links lap timing's navigator menu into the main window.
    EXPECT_EQ(main->LinkedNavigatorMenu(), lt->NavigatorMenu());
    EXPECT_FALSE(kalman->isEnabled());
    // The service reports lap timing open while its windows exist; after the close below it
    // reports it shut.
    EXPECT_TRUE(main.Services().LapTiming.Open());
    // File source: Replay File is offered.
    EXPECT_TRUE(lt->Item("Replay_Item")->isVisible());

    // Live laps of 4 s at 20 Hz over the file's gates: the start line 0.05 s into each lap,
    // the split 1.2 s after it.
    LoadFile();
    // Live mode, with the file's gates still set. WM_SOURCECHANGED lets lap timing pick up the
    // change of source.
    GlobalVariables->SetRealTimeMode(1);
    TMessageHub::Instance().Send(WM_SOURCECHANGED);
    // A local link state that carries each live sample's position and time into the session.
    TComms comms;
    comms.Satellites = 9;
    comms.SpeedKnots = 50;
    int tick = 0;
    // Drives lap timing one 20 Hz tick at a time, carrying on from the last tick. Within each
    // 80-tick lap, ticks 0 and 1 are at the start / finish longitude and ticks 24 and 25 at the
    // split's, alternating 95 m and 105 m north. Every other tick is 500 m south, between the
    // gates. So the start line is crossed at lap tick 1 (0.05 s) and the split at tick 25 (1.25
    // s), 1.2 s apart.
    const auto driveTo = [&](int end) {
        for (; tick < end; ++tick) {
            const int k = tick % 80;
            const bool gate = k <= 1 || k == 24 || k == 25;
            comms.Latitude = 3090 + (gate ? (k % 2 ? 105 : 95) : -500) / 1853.3404;
            comms.Longitude = !gate ? 60.35 : k <= 1 ? 60.1 : 60.6;
            comms.Time = 10 * 3600 + tick / 20.0;
            lt->Session().LiveSample(comms);
        }
    };
    // 300 ticks give start / finish crossings at ticks 1, 81, 161 and 241, so four laps have
    // begun.
    driveTo(3 * 80 + 60);
    ASSERT_EQ(lt->Session().Timer.LapCount, 4);

    // A second click keeps the one lap timing, and brings its windows forward without
    // touching the laps: the running lap closes with its own time, the next is Lap 5.
    item->trigger();
    EXPECT_EQ(LapTimingWindow(), lt);
    EXPECT_TRUE(lt->CircuitTrack()->isVisible());
    EXPECT_TRUE(lt->SplitTimes()->isVisible());
    // Up to tick 360, the crossing at tick 321 closes lap 4 at 4.00 s and starts lap 5. Lap 5's
    // split at tick 345 gives 1.20.
    driveTo(4 * 80 + 40);
    const TLapTimesTable &table = lt->Session().Table;
    EXPECT_EQ(lt->Session().Timer.LapCount, 5);
    // Column 0 holds the row names, and columns 1 to 5 the five laps.
    ASSERT_EQ(table.ColumnCount(), 6);
    for (int lap = 1; lap <= 4; ++lap) {
        SCOPED_TRACE(lap);
        // Row 1 is the lap time, row 2 the split and row 3 the rest of the lap: 4.00 minus 1.20 is
        // 2.80.
        EXPECT_EQ(table.Cell(lap, 1), QStringLiteral("00:04.00"));
        EXPECT_EQ(table.Cell(lap, 2), QStringLiteral("00:01.20"));
        EXPECT_EQ(table.Cell(lap, 3), QStringLiteral("00:02.80"));
        // LapEndTimes is indexed by lap number, so lap 4 needs at least five entries.
        ASSERT_LT(size_t(lap), lt->Session().Timer.LapEndTimes.size());
        EXPECT_TRUE(lt->Session().Timer.LapEndTimes[size_t(lap)].isValid());
    }
    EXPECT_EQ(table.Cell(5, 2), QStringLiteral("00:01.20"));
    // Back to files before closing, so the close runs in file mode.
    GlobalVariables->SetRealTimeMode(0);

    // Closing unlinks the navigator menu and gives the smoothing item back, and the service then
    // reports lap timing closed.
    lt->Item("Close_Item")->trigger();
    EXPECT_FALSE(LapTimingWindow());
    EXPECT_TRUE(kalman->isEnabled());
    EXPECT_NE(main->LinkedNavigatorMenu(), lt->NavigatorMenu());
    EXPECT_FALSE(main.Services().LapTiming.Open());
}

// The items lap timing takes away stay away through a source switch (a report generator opened
// then would get no sample, the terminal or a set-up read would take the port from the lap), and
// come back on the close as the mode the program is in by then gives them.
TEST_F(LapTimingWindowTest, ASourceSwitchWhileOpenKeepsTheMainItemsOffAndTheCloseFollowsTheMode)
{
    // The six items lap timing takes from the main window. AfterClose lists their states in this
    // same order, so the two must always be changed together.
    const char *const items[] = {"ppRepGen_Item",  "Graph_Item",    "ppKalman_Item",
                                 "DAXOSetup_Item", "Terminal_Item", "NewWindow_Item"};
    struct TCase {
        const char *Name;
        bool OpenLive;
        bool SwitchWhileOpen;
        bool AfterClose[6]; // in the order of `items`
    };
    // Each AfterClose entry is what the mode at close brings. In live mode the smoothing item is
    // off and New Window on; in file mode it is the other way round; the other four are on in
    // both.
    const TCase cases[] = {
        {"files, switched to live", false, true, {true, true, false, true, true, true}},
        {"live, switched to files", true, true, {true, true, true, true, true, false}},
        {"files, no switch", false, false, {true, true, true, true, true, false}},
        {"live, no switch", true, false, {true, true, false, true, true, true}},
    };
    // Everything the items need is installed: the report generator, the graph and smoother,
    // the set-up engine, the terminal, the live windows and a port.
    TQuietLiveWindows live;
    TServices &services = main.Services();
    services.Report.CreateRepGen = [](QObject *) {};
    services.Graph.CreateMenu = [](QObject *) {};
    services.Graph.CreateKalmanFilter = [](QObject *) {};
    services.Setup.CreateLoggerSetup = [] {};
    services.PcLogging.ShowTerminal = [] {};
    services.Live.Windows = &live;
    // A port link whose callbacks name a port, report success or do nothing, so items that need a
    // port can be offered.
    services.Source->SetLink({[] { return QStringLiteral("ttyS0"); }, [] { return true; },
                              [] { return true; }, [] {}, [] {}, [] {}});
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The mode is set and the items refreshed before opening, so each case starts from the
        // items its own mode offers.
        GlobalVariables->SetRealTimeMode(c.OpenLive ? 1 : 0);
        main->UpdateFeatureItems();
        MainItem("LapTiming_Item")->trigger();
        TLapTiming *lt = LapTimingWindow();
        ASSERT_TRUE(lt);
        // The switch goes through the source service while lap timing is open, and the events it
        // posts are handled before the items are checked.
        if (c.SwitchWhileOpen)
            services.Source->Switch(true);
        QCoreApplication::processEvents();
        // All six must stay off while lap timing is open, whatever the switch did to the mode.
        for (const char *name : items)
            EXPECT_FALSE(MainItem(name)->isEnabled()) << name << " offered while lap timing runs";
        lt->Close();
        QCoreApplication::processEvents();
        for (size_t i = 0; i < std::size(items); ++i)
            EXPECT_EQ(MainItem(items[i])->isEnabled(), c.AfterClose[i])
                << items[i] << " after the close";
    }
    // The link and the live-windows service are cleared before `live` goes out of scope, so no
    // later code reaches a destroyed object.
    services.Source->SetLink({});
    services.Live.Windows = nullptr;
    GlobalVariables->SetRealTimeMode(0);
}

// The PC-logging window steps aside while lap timing runs, as the live windows do, and comes
// back when it closes; its logging is left alone.
TEST_F(LapTimingWindowTest, ThePcLoggingWindowHidesWhileLapTimingIsOpen)
{
    // A PC-logging service that records each call as text. This lets the test check that the
    // window was hidden and shown again, and that no function key or close reached the logging.
    struct TPcLoggingWindow : TDiskLoggingService {
        QStringList Calls;
        bool FunctionKey(int number) override
        {
            Calls << QStringLiteral("F%1").arg(number);
            return true;
        }
        void SetBlocked(bool block, bool hide) override
        {
            Calls << QStringLiteral("%1%2").arg(block ? "block" : "unblock",
                                                hide ? " hidden" : " disabled");
        }
        bool Busy() const override { return false; }
        bool FilterRunning() const override { return false; }
        bool AutoFilterTicked() const override { return false; }
        void CloseQuietly() override { Calls << QStringLiteral("close"); }
    } pcLogging;
    // Hooked in before lap timing opens, so the opening finds a logging window to hide.
    main.Services().PcLogging.DiskLogging = &pcLogging;
    MainItem("LapTiming_Item")->trigger();
    TLapTiming *lt = LapTimingWindow();
    ASSERT_TRUE(lt);
    // Opening makes exactly one call, which hides the window; no function key is pressed and
    // nothing is closed.
    EXPECT_EQ(pcLogging.Calls, QStringList{QStringLiteral("block hidden")});
    lt->Close();
    QCoreApplication::processEvents();
    EXPECT_EQ(pcLogging.Calls,
              (QStringList{QStringLiteral("block hidden"), QStringLiteral("unblock hidden")}));
    // Cleared because pcLogging is local to this test.
    main.Services().PcLogging.DiskLogging = nullptr;
}

// The PC-logging window's Graph Last File and Filter & Rescan (F5, F8, and the filter after a
// stop) would take the program to files: under live lap timing that ended its live samples and
// emptied the laps timed so far. They wait while lap timing runs.
TEST_F(LapTimingWindowTest, ThePcLogsFileCommandsKeepTheLiveLaps)
{
    TServices &services = main.Services();
    services.Graph.CreateMenu = [](QObject *) {};
    services.Graph.CreateKalmanFilter = [](QObject *) {};
    QStringList opened;
    // Records each report generator created, so a command that went to files and opened one shows
    // up in `opened`.
    services.Report.CreateRepGen = [&](QObject *) { opened << QStringLiteral("report"); };
    QTemporaryDir dir;
    TComms logging;
    // A last log file with some content, so both commands have a file to work on.
    logging.LogFilePath = dir.path() + QStringLiteral("/dizad_001.kvo");
    {
        QFile f(logging.LogFilePath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("logged");
    }
    TDiskLoggingHost host;
    host.LoadFile = [&](const QString &) { return true; };
    // Mirrors the program's host: file mode first, then the main window's source item. That switch
    // is what would end the live samples under lap timing.
    host.SwitchToFiles = [this] { // as the program's host does
        GlobalVariables->SetRealTimeMode(0);
        main->Source_ItemClick(nullptr);
    };
    host.ShowGraph = [&] { opened << QStringLiteral("graph"); };
    TFakeRecorder recorder;
    TPcLogSettings settings;
    settings.LogFolder = dir.path();
    TDiskLoggingCommands commands(logging, services, host, recorder, settings);
    // Both commands run through a pointer to member, so one loop checks each against the same
    // laps.
    const struct {
        const char *Name;
        bool (TDiskLoggingCommands::*Run)();
    } chains[] = {{"Graph Last File", &TDiskLoggingCommands::GraphLastFile},
                  {"Filter & Rescan", &TDiskLoggingCommands::FilterAndRescan}};
    for (const auto &chain : chains) {
        SCOPED_TRACE(chain.Name);
        // Lap timing opens afresh for each command, since the previous pass closed it.
        MainItem("LapTiming_Item")->trigger();
        TLapTiming *lt = LapTimingWindow();
        ASSERT_TRUE(lt);
        LoadFile();
        GlobalVariables->SetRealTimeMode(1);
        TMessageHub::Instance().Send(WM_SOURCECHANGED);
        TComms comms;
        comms.Satellites = 9;
        comms.SpeedKnots = 50;
        // Laps of 4 s at 20 Hz over the file's gates, as in the test of the item above.
        for (int tick = 0; tick < 3 * 80 + 60; ++tick) {
            const int k = tick % 80;
            const bool gate = k <= 1 || k == 24 || k == 25;
            comms.Latitude = 3090 + (gate ? (k % 2 ? 105 : 95) : -500) / 1853.3404;
            comms.Longitude = !gate ? 60.35 : k <= 1 ? 60.1 : 60.6;
            comms.Time = 10 * 3600 + tick / 20.0;
            lt->Session().LiveSample(comms);
        }
        ASSERT_EQ(lt->Session().Timer.LapCount, 4);

        // Under lap timing the command returns false at once. The mode stays live, the four laps
        // and their 4.00 s times are kept, and neither graph nor report generator is opened.
        EXPECT_FALSE((commands.*chain.Run)());
        QCoreApplication::processEvents();
        EXPECT_EQ(GlobalVariables->RealTimeMode, 1);
        EXPECT_EQ(lt->Session().Timer.LapCount, 4);
        for (int lap = 1; lap <= 3; ++lap)
            EXPECT_EQ(lt->Session().Table.Cell(lap, 1), QStringLiteral("00:04.00")) << lap;
        EXPECT_TRUE(opened.isEmpty()) << opened.join(u',').toStdString();

        // Once lap timing has closed the command runs.
        lt->Close();
        QCoreApplication::processEvents();
        // With lap timing closed, the same command succeeds, and the host's switch leaves the
        // program in file mode.
        EXPECT_TRUE((commands.*chain.Run)());
        EXPECT_EQ(GlobalVariables->RealTimeMode, 0);
        opened.clear();
        // Clears what the successful run installed, so the next pass starts with neither report
        // generator nor smoother open.
        services.Report.RepGen = nullptr;
        services.Graph.KalmanFilter = nullptr;
    }
    // The creators capture `opened` by reference, so they are removed before it goes out of scope.
    services.Graph.CreateMenu = nullptr;
    services.Graph.CreateKalmanFilter = nullptr;
    services.Report.CreateRepGen = nullptr;
}

TEST_F(LapTimingWindowTest, RealTimePlotClosesTheReportGeneratorAndTheGraphFirst)
{
    TWatchedRepGen repGen;
    repGen.Services = &main.Services();
    TWatchedGraph graph;
    graph.Services = &main.Services();
    main.Services().Report.RepGen = &repGen;
    main.Services().Graph.Menu = &graph;
    MainItem("RealTimePlot")->trigger();
    ASSERT_TRUE(LapTimingWindow());
    // Each is closed exactly once, and lap timing notes that both are to be reopened.
    EXPECT_EQ(repGen.Closed, 1);
    EXPECT_EQ(graph.Closed, 1);
    EXPECT_TRUE(LapTimingWindow()->ReopenRepGen);
    EXPECT_TRUE(LapTimingWindow()->ReopenGraph);

    // "Lap Timing" leaves them open.
    LapTimingWindow()->Close();
    main.Services().Report.RepGen = &repGen;
    MainItem("LapTiming_Item")->trigger();
    // Still only one close: Lap Timing leaves the report generator open and records nothing to
    // reopen.
    EXPECT_EQ(repGen.Closed, 1);
    EXPECT_FALSE(LapTimingWindow()->ReopenRepGen);
    // Cleared because repGen is local.
    main.Services().Report.RepGen = nullptr;
}

TEST_F(LapTimingWindowTest, ReplayFromTheMenuTimesTheLoadedFile)
{
    // Notices go to `notes` for the rest of this test.
    TRecordingNotifier notes;
    const TNotifierScope scope(notes);
    MainItem("LapTiming_Item")->trigger();
    TLapTiming *lt = LapTimingWindow();
    ASSERT_TRUE(lt);
    // With no file loaded, Replay gives one notice and does not stay checked.
    lt->Item("Replay_Item")->trigger();
    ASSERT_EQ(notes.Notices.size(), 1);
    EXPECT_EQ(notes.Notices[0].Text, QStringLiteral("No file loaded"));
    EXPECT_FALSE(lt->Item("Replay_Item")->isChecked());

    // A file without a usable rate cannot be replayed at its pace; the user is told why.
    LoadFile();
    // Slot 0's rate is set to zero. With a replay speed set, Replay refuses with a notice naming
    // the missing rate, and no replay starts.
    GlobalVariables->FileData.SetLogRate(0, 0);
    lt->Session().ReplaySpeed = 2;
    lt->Item("Replay_Item")->trigger();
    ASSERT_EQ(notes.Notices.size(), 2);
    EXPECT_TRUE(notes.Notices[1].Text.contains(QStringLiteral("no usable log rate")));
    EXPECT_FALSE(lt->Item("Replay_Item")->isChecked());
    EXPECT_FALSE(lt->Session().Replaying());
    // The rate is restored so the quick scan below can run.
    GlobalVariables->FileData.SetLogRate(0, 20);

    // With Quick Scan chosen, the replay runs through the whole file within the trigger. The table
    // is full, the item unchecked with its text back to Replay File, and the progress toolbar
    // hidden again.
    lt->Item("QuickScan_Item")->trigger();
    lt->Item("Replay_Item")->trigger();
    const TLapTimesTable &table = lt->Session().Table;
    // These follow from the file's crossings at 1 s, 2.2 s and 3 s: lap 2.00, split 1.20, rest
    // 0.80.
    EXPECT_EQ(table.Cell(1, 1), QStringLiteral("00:02.00"));
    EXPECT_EQ(table.Cell(1, 2), QStringLiteral("00:01.20"));
    EXPECT_EQ(table.Cell(1, 3), QStringLiteral("00:00.80"));
    EXPECT_FALSE(lt->Item("Replay_Item")->isChecked());
    EXPECT_EQ(lt->Item("Replay_Item")->text(), QStringLiteral("Replay File"));
    EXPECT_FALSE(main->Progress().ToolbarVisible());
    // The view shows the table.
    QTableView *grid = lt->SplitTimes()->Grid();
    EXPECT_EQ(grid->model()->columnCount(), 3);
    // The view mirrors the table: its row 2, column 1 is lap 1's split.
    EXPECT_EQ(grid->model()->index(2, 1).data().toString(), QStringLiteral("00:01.20"));
    // Its headers (the lap row and the row names) centred and bold, as plain text; the times
    // in the ordinary font.
    for (const QModelIndex &header : {grid->model()->index(0, 1), grid->model()->index(1, 0),
                                      grid->model()->index(2, 0), grid->model()->index(3, 0)}) {
        EXPECT_TRUE(header.data(Qt::FontRole).value<QFont>().bold()) << header.row();
        EXPECT_EQ(header.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        EXPECT_FALSE(header.data().toString().contains(QLatin1Char('<'))) << "no markup";
    }
    EXPECT_FALSE(grid->model()->index(2, 1).data(Qt::FontRole).value<QFont>().bold());

    // The choice is kept for the next time.
    lt->Close();
    QCoreApplication::processEvents();
    MainItem("LapTiming_Item")->trigger();
    // Quick Scan stays checked in a new lap timing, where ReplaySpeed reads 0.
    EXPECT_TRUE(LapTimingWindow()->Item("QuickScan_Item")->isChecked());
    EXPECT_EQ(LapTimingWindow()->Session().ReplaySpeed, 0);
}

TEST_F(LapTimingWindowTest, GateKeysActOnlyOnceTheReferenceExists)
{
    MainItem("LapTiming_Item")->trigger();
    TLapTiming *lt = LapTimingWindow();
    ASSERT_TRUE(lt);
    // Eleven samples, each 0.001 north of the last along one longitude, are pushed straight into
    // the timer so the gate keys have positions to use.
    TLapTimer &timer = lt->Session().Timer;
    TLapSample s;
    s.Satellites = 9;
    for (int i = 0; i < 11; ++i) {
        s.Latitude = 3090 + i / 1000.0;
        s.Longitude = 60.2;
        timer.PushSample(s);
    }
    TSplitInfo &info = GlobalVariables->SplitInfo;
    // With no reference point, the Space key sets no gate.
    info.ReferenceSet = 0;
    PressKey(lt->CircuitTrack(), Qt::Key_Space);
    EXPECT_FALSE(info.StartFinish.IsSet());

    // Sets the reference so the keys can act.
    MathsFunctions->SetLatLongReference(3090, 60);
    // The keys move lines and nothing else: the table keeps its times when the same reference
    // comes back, as the live stream's does after a silence.
    TLapTimesTable &table = lt->Session().Table;
    // A time placed by hand in row 2, to show that neither the gate keys nor a repeated reference
    // clears it.
    table.SetColumnCount(3);
    table.SetCell(2, 1, QStringLiteral("01:00.00"));
    // Space sets start / finish, Shift+Space the separate finish line, and S on the table the
    // first split. Each key must reach its own gate.
    const struct {
        QWidget *target;
        int key;
        Qt::KeyboardModifiers modifiers;
        TSplitRecord *gate;
    } keys[] = {
        {lt->CircuitTrack(), Qt::Key_Space, Qt::NoModifier, &info.StartFinish},
        {lt->CircuitTrack(), Qt::Key_Space, Qt::ShiftModifier, &info.Finish},
        // The table passes its keys on to the circuit window.
        {lt->SplitTimes()->Grid(), Qt::Key_S, Qt::NoModifier, &info.Splits[1]},
    };
    for (const auto &k : keys) {
        PressKey(k.target, k.key, k.modifiers);
        // Each gate comes out spanning the pushed samples, from the latest at 3090.010 to the
        // first at 3090.0.
        EXPECT_DOUBLE_EQ(k.gate->Lat1, 3090.010) << k.key;
        EXPECT_DOUBLE_EQ(k.gate->Lat2, 3090.0) << k.key;
    }
    // Setting the same reference again keeps the table's times.
    MathsFunctions->SetLatLongReference(3090, 60);
    EXPECT_EQ(table.Cell(2, 1), QStringLiteral("01:00.00"));
    // C clears all three gates at once.
    PressKey(lt->CircuitTrack(), Qt::Key_C);
    EXPECT_FALSE(info.StartFinish.IsSet());
    EXPECT_FALSE(info.Finish.IsSet());
    EXPECT_FALSE(info.Splits[1].IsSet());
    MathsFunctions->SetLatLongReference(3090, 60);
    EXPECT_EQ(table.Cell(2, 1), QStringLiteral("01:00.00"));

    // Ctrl+F4 in the table closes lap timing.
    PressKey(lt->SplitTimes()->Grid(), Qt::Key_F4, Qt::ControlModifier);
    EXPECT_FALSE(LapTimingWindow());
}

TEST_F(LapTimingWindowTest, ChangingTheNumberOfSplitsRebuildsTheTable)
{
    MainItem("LapTiming_Item")->trigger();
    TLapTiming *lt = LapTimingWindow();
    ASSERT_TRUE(lt);
    // Rows follow splits + 3, so three splits give six rows, both in the table and in the view.
    GlobalVariables->SetNumberOfSplits(QStringLiteral("3"));
    EXPECT_EQ(lt->Session().Table.RowCount(), 6);
    EXPECT_EQ(lt->SplitTimes()->Grid()->model()->rowCount(), 6);
    GlobalVariables->SetNumberOfSplits(QStringLiteral("21"));
    EXPECT_EQ(lt->SplitTimes()->width(), 190);
}

TEST_F(LapTimingWindowTest, ReplayIsOfferedOnlyWithAFileSource)
{
    // Opened in live mode, Replay is hidden. Back in file mode, WM_SOURCECHANGED shows it again.
    GlobalVariables->SetRealTimeMode(1);
    MainItem("LapTiming_Item")->trigger();
    TLapTiming *lt = LapTimingWindow();
    ASSERT_TRUE(lt);
    EXPECT_FALSE(lt->Item("Replay_Item")->isVisible());
    GlobalVariables->SetRealTimeMode(0);
    TMessageHub::Instance().Send(WM_SOURCECHANGED);
    EXPECT_TRUE(lt->Item("Replay_Item")->isVisible());
}

TEST(SplitNamesDialog, LayoutFollowsTheNumberOfSplits)
{
    TGlobalVariablesSetup setup;
    setup.CPUMeasureMilliseconds = 0;
    // A model of its own with no main window, destroyed at the end of the test.
    TGlobalVariables &model = *CreateGlobalVariables(setup);
    const struct {
        int splits;
        int box;
        bool scrolls;
    } cases[] = {{16, 526, false}, {17, 545, true}, {1, 76, false}, {0, 46, false}};
    for (const auto &c : cases) {
        model.SetNumberOfSplits(QString::number(c.splits));
        TSetSplitNames dialog(model);
        EXPECT_EQ(dialog.ScrollBox()->height(), c.box) << c.splits;
        // The dialog grows and shrinks with the box: 586 when the box is 545, 567 at 526, and 117
        // at 76.
        EXPECT_EQ(dialog.height(), 586 - (545 - c.box)) << c.splits;
        EXPECT_EQ(dialog.ScrollBox()->widget()->height() > dialog.ScrollBox()->height(), c.scrolls)
            << c.splits;
        // There is no box past the last split, so with 0 splits NameEdit(1) is null.
        EXPECT_EQ(dialog.NameEdit(c.splits + 1), nullptr);
    }
    DestroyGlobalVariables();
}

TEST(SplitNamesDialog, OkStoresEveryNameAndCancelNone)
{
    TGlobalVariablesSetup setup;
    setup.CPUMeasureMilliseconds = 0;
    TGlobalVariables &model = *CreateGlobalVariables(setup);
    model.SetNumberOfSplits(QStringLiteral("3"));
    model.SplitInfo.Splits[1].Name = QStringLiteral("Hairpin");
    model.SplitInfo.Splits[2].Name = QStringLiteral("Esses");
    // The same edits are made twice. BitBtn2 comes first and stores nothing, since the second
    // dialog still opens on Hairpin. BitBtn1 comes second and stores Bridge and the emptied name.
    for (const char *button : {"BitBtn2", "BitBtn1"}) {
        TSetSplitNames dialog(model);
        EXPECT_EQ(dialog.NameEdit(1)->text(), QStringLiteral("Hairpin"));
        dialog.NameEdit(1)->setText(QStringLiteral("Bridge"));
        dialog.NameEdit(2)->clear();
        dialog.findChild<QPushButton *>(QLatin1String(button))->click();
    }
    EXPECT_EQ(model.SplitInfo.Splits[1].Name, QStringLiteral("Bridge"));
    EXPECT_TRUE(model.SplitInfo.Splits[2].Name.isEmpty());
    DestroyGlobalVariables();
}

// The split-line file holds a name in its code page: a character outside it would come back
// as "?", so the boxes refuse it as it is typed or pasted. The page's own characters beyond
// Latin-1 ("Œ", "–", "€") are kept.
TEST(SplitNamesDialog, NamesTakeOnlyWhatTheSplitFileCanHold)
{
    TGlobalVariablesSetup setup;
    setup.CPUMeasureMilliseconds = 0;
    TGlobalVariables &model = *CreateGlobalVariables(setup);
    const struct {
        // Each character is sent as its own key event, so the filter sees typing rather than a
        // pasted whole.
        const char *typed; // UTF-8, one key per character
        const char *shown;
    } cases[] = {
        {"Zakręt", "Zakrt"},
        {"Βόρεια", ""},
        {"Œuvre – 5 €", "Œuvre – 5 €"},
        {"Curve 😀", "Curve "},
    };
    // One box per case, plus one more for the paste.
    model.SetNumberOfSplits(QString::number(int(std::size(cases)) + 1));
    QClipboard *clipboard = QApplication::clipboard();
    // Saved and restored below, so the paste leaves the clipboard as it found it.
    const QString savedClipboard = clipboard->text();
    {
        TSetSplitNames dialog(model);
        for (int n = 1; n <= int(std::size(cases)); ++n) {
            const auto &c = cases[n - 1];
            QLineEdit *edit = dialog.NameEdit(n);
            edit->clear();
            const QString typed = QString::fromUtf8(c.typed);
            for (qsizetype i = 0; i < typed.size(); ++i) {
                // A character outside the basic plane takes two UTF-16 units. Both go into one key
                // event, so it is typed as a single key, and the index then skips the low half.
                const qsizetype length = typed.at(i).isHighSurrogate() ? 2 : 1;
                // Key code 0 carrying only the text, as a typed character arrives.
                QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, typed.mid(i, length));
                QApplication::sendEvent(edit, &key);
                i += length - 1;
            }
            EXPECT_EQ(edit->text(), QString::fromUtf8(c.shown)) << c.typed;
        }
        QLineEdit *pastedInto = dialog.NameEdit(int(std::size(cases)) + 1);
        // The paste replaces the selected name. Refusing it must leave Hairpin whole rather than a
        // filtered "Zakrt".
        pastedInto->setText(QStringLiteral("Hairpin"));
        pastedInto->selectAll();
        clipboard->setText(QStringLiteral("Zakręt"));
        QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QApplication::sendEvent(pastedInto, &paste);
        EXPECT_EQ(pastedInto->text(), QStringLiteral("Hairpin"));
        // BitBtn1 stores what each box shows, so the model gets the shown texts and the untouched
        // Hairpin.
        dialog.findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
    }
    clipboard->setText(savedClipboard);
    for (int n = 1; n <= int(std::size(cases)); ++n)
        EXPECT_EQ(model.SplitInfo.Splits[size_t(n)].Name, QString::fromUtf8(cases[n - 1].shown));
    EXPECT_EQ(model.SplitInfo.Splits[std::size(cases) + 1].Name, QStringLiteral("Hairpin"));
    DestroyGlobalVariables();
}

// A test file keeps the split names in a record that a "}" would end wherever it stood. OK says
// so, names the split and keeps the dialog open with nothing stored; once the name does without
// it, OK stores every name. Quotes are names like any other.
TEST(SplitNamesDialog, ANameATestFileCannotHoldIsRefusedWithAMessage)
{
    TGlobalVariablesSetup setup;
    setup.CPUMeasureMilliseconds = 0;
    TGlobalVariables &model = *CreateGlobalVariables(setup);
    model.SetNumberOfSplits(QStringLiteral("2"));
    model.SplitInfo.Splits[1].Name = QStringLiteral("Hairpin");
    model.SplitInfo.Splits[2].Name = QStringLiteral("Esses");
    TRecordingNotifier notes;
    const TNotifierScope scope(notes);
    {
        TSetSplitNames dialog(model);
        // One name with quotes and one with "}"; only the second is refused.
        dialog.NameEdit(1)->setText(QStringLiteral("Bridge \"A\""));
        dialog.NameEdit(2)->setText(QStringLiteral("T1}"));
        QPushButton *ok = dialog.findChild<QPushButton *>(QStringLiteral("BitBtn1"));
        // One error naming the split as "2: T1}". The dialog is not accepted, and both stored
        // names stay as they were.
        ok->click();
        const QStringList errors = notes.Texts(TRecordingNotifier::TKind::Error);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains(LapTimingText("IDS_SPLITNAME_BAD")))
            << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(QStringLiteral("2: T1}"))) << errors[0].toStdString();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(model.SplitInfo.Splits[1].Name, QStringLiteral("Hairpin"));
        EXPECT_EQ(model.SplitInfo.Splits[2].Name, QStringLiteral("Esses"));

        // Without the brace, OK is accepted and stores both names, and no second error is raised.
        dialog.NameEdit(2)->setText(QStringLiteral("T1"));
        ok->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(notes.Texts(TRecordingNotifier::TKind::Error).size(), 1);
    EXPECT_EQ(model.SplitInfo.Splits[1].Name, QStringLiteral("Bridge \"A\""));
    EXPECT_EQ(model.SplitInfo.Splits[2].Name, QStringLiteral("T1"));
    DestroyGlobalVariables();
}

TEST_F(LapTimingWindowTest, SavingOverAnExistingFileAsksFirst)
{
    TRecordingNotifier notes;
    const TNotifierScope scope(notes);
    MainItem("LapTiming_Item")->trigger();
    TLapTiming *lt = LapTimingWindow();
    ASSERT_TRUE(lt);
    // The chosen name ends in .txt, but with format 1 the file written is laps.csv beside it.
    const QString chosen = daxoTestHome() + QStringLiteral("/laps.txt");
    const QString written = daxoTestHome() + QStringLiteral("/laps.csv");
    ASSERT_TRUE(lt->SaveLapTimes(chosen, 1));
    EXPECT_TRUE(QFileInfo::exists(written));
    EXPECT_TRUE(notes.Notices.isEmpty());

    // Emptied, so a later overwrite shows as a size above zero.
    QFile(written).resize(0);
    // The first save gets No and leaves the file empty; its one notice is the replace question.
    // The second save gets Yes and writes.
    notes.Answers = {TAnswer::No, TAnswer::Yes};
    EXPECT_FALSE(lt->SaveLapTimes(chosen, 1));
    EXPECT_EQ(QFileInfo(written).size(), 0);
    ASSERT_EQ(notes.Notices.size(), 1);
    EXPECT_EQ(notes.Notices[0].Text,
              written + QStringLiteral(" already exists\nDo you want to replace it?"));
    EXPECT_TRUE(lt->SaveLapTimes(chosen, 1));
    EXPECT_GT(QFileInfo(written).size(), 0);

    // A name that cannot be written is reported.
    EXPECT_FALSE(lt->SaveLapTimes(daxoTestHome() + QStringLiteral("/missing/laps"), 2));
    EXPECT_TRUE(notes.Texts(TRecordingNotifier::TKind::Error)
                    .value(0)
                    .startsWith(QStringLiteral("Unable to create ")));
}

TEST_F(LapTimingWindowTest, ManualScaleFollowsTheCarUntilAutoCentreIsOff)
{
    MainItem("LapTiming_Item")->trigger();
    TLapTiming *lt = LapTimingWindow();
    ASSERT_TRUE(lt);
    MathsFunctions->SetLatLongReference(3090, 60);
    TCircuitTrackWindow *circuit = lt->CircuitTrack();
    TLapTimingSession &session = lt->Session();
    session.Track.Governor.TrackPointCap = 100;
    // Three samples 100, 101 and 102 m north of the reference; the marker is the latest.
    for (int i = 0; i < 3; ++i)
        session.Track.PlotSample(*GlobalVariables, 3090 + (100 + i) / 1853.0, 60, 9);
    ASSERT_TRUE(session.Track.Marker());
    const double y = session.Track.Marker()->y();

    QAction *manual = lt->Item("ManualScale_Item");
    QAction *autoCentre = lt->Item("AutoCentre_Item");
    // Auto Centre is offered only while Manual Scale is on. It starts checked, at scale position
    // 0.
    EXPECT_FALSE(autoCentre->isEnabled());
    manual->trigger();
    EXPECT_TRUE(circuit->ScalePanel()->isVisible());
    EXPECT_TRUE(autoCentre->isEnabled());
    EXPECT_TRUE(autoCentre->isChecked());
    EXPECT_EQ(circuit->ScalePosition(), 0);
    circuit->SetScalePosition(8); // 50 m either way
    // With Auto Centre on, the vertical range centres on the car and the shorter axis spans 100 m.
    EXPECT_NEAR(circuit->Chart()->yAxis->range().center(), y, 1e-9);
    EXPECT_NEAR(
        std::min(circuit->Chart()->xAxis->range().size(), circuit->Chart()->yAxis->range().size()),
        100, 1e-9);

    // The keypad's + shows less ground while the panel is visible.
    PressKey(circuit, Qt::Key_Plus, Qt::KeypadModifier);
    // One step down from 8.
    EXPECT_EQ(circuit->ScalePosition(), 7);

    // Without Auto Centre the view stays where it is as the car moves on.
    autoCentre->trigger();
    EXPECT_FALSE(autoCentre->isChecked());
    const double centre = circuit->Chart()->yAxis->range().center();
    // A sample 400 m north, then a redraw at ReplayIndex 1. With Auto Centre off, the view's
    // centre does not follow it.
    session.Track.PlotSample(*GlobalVariables, 3090 + 400 / 1853.0, 60, 9);
    session.ReplayIndex = 1;
    circuit->Draw();
    EXPECT_NEAR(circuit->Chart()->yAxis->range().center(), centre, 1e-9);

    manual->trigger();
    EXPECT_FALSE(circuit->ScalePanel()->isVisible());
    EXPECT_FALSE(autoCentre->isEnabled());
    // Back to the track's squared extent, at one scale on both axes of a plot area that is not
    // square.
    const QCPAxisRect *area = circuit->Chart()->axisRect();
    // The same units per pixel on both axes, though the plot area is not square, and the shorter
    // axis spans 300.
    EXPECT_NEAR(circuit->Chart()->xAxis->range().size() / area->width(),
                circuit->Chart()->yAxis->range().size() / area->height(), 1e-9);
    EXPECT_NEAR(
        std::min(circuit->Chart()->xAxis->range().size(), circuit->Chart()->yAxis->range().size()),
        300, 1e-6);
}

// The plot area is never the window's shape (axis labels take room on one side only, and a
// maximised window is wide), yet a circuit drawn on screen must keep its proportions.
TEST_F(LapTimingWindowTest, TrackIsDrawnAtOneScaleOnBothAxes)
{
    MainItem("LapTiming_Item")->trigger();
    TLapTiming *lt = LapTimingWindow();
    ASSERT_TRUE(lt);
    MathsFunctions->SetLatLongReference(3090, 60);
    TGlobalVariables &g = *GlobalVariables;
    TCircuitTrackWindow *circuit = lt->CircuitTrack();
    TLapTimingSession &session = lt->Session();
    session.Track.Governor.TrackPointCap = 100;
    // A 100 m square east and north of the reference, the car back at its corner.
    const double perMinute = 1853.0;
    // The square's corners in metres, x east and y north. Latitude rises with y, while x, divided
    // by the model's longitude scale, is subtracted from the longitude value, so the plot puts the
    // corners at 0 and 100 on both axes. The last sample is back at (0, 0), where the marker
    // stands.
    for (const QPointF &p :
         {QPointF(0, 0), QPointF(100, 0), QPointF(100, 100), QPointF(0, 100), QPointF(0, 0)})
        session.Track.PlotSample(g, 3090 + p.y() / perMinute,
                                 60 - p.x() / (perMinute * g.SplitInfo.LongitudeScale), 9);
    const QPointF car = *session.Track.Marker();

    const struct {
        const char *name;
        QSize size; // empty: maximised, the screen's shape
        bool manualScale;
    } cases[] = {
        {"600 x 600", {600, 600}, false},      {"400 x 400", {400, 400}, false},
        {"manual scale", {600, 600}, true},    {"maximised", {}, false},
        {"maximised, manual scale", {}, true},
    };
    QCPAxis *x = circuit->Chart()->xAxis;
    QCPAxis *y = circuit->Chart()->yAxis;
    // Within a rounding error of the plot positions.
    const auto shows = [](const QCPRange &r, double from, double to) {
        return r.lower <= from + 1e-6 && r.upper >= to - 1e-6;
    };
    for (const auto &c : cases) {
        // Manual Scale is toggled only when its state differs from the case, since each trigger
        // flips it.
        if (lt->Item("ManualScale_Item")->isChecked() != c.manualScale)
            lt->Item("ManualScale_Item")->trigger();
        if (c.manualScale)
            circuit->SetScalePosition(9); // 100 m either way
        if (c.size.isEmpty()) {
            circuit->setWindowState(Qt::WindowMaximized);
        } else {
            circuit->setWindowState(Qt::WindowNoState);
            circuit->resize(c.size);
        }
        // Events are handled so the new size reaches the chart before it draws.
        QApplication::processEvents();
        circuit->Draw();
        const QRect area = circuit->Chart()->axisRect()->rect();
        // Pixels for 100 m east and for 100 m north. North is measured from 100 down to 0 because
        // screen y grows downward. Agreeing within one pixel means one scale on both axes.
        const double east = x->coordToPixel(100) - x->coordToPixel(0);
        const double north = y->coordToPixel(0) - y->coordToPixel(100);
        EXPECT_NEAR(east, north, 1.0)
            << c.name << ", plot area " << area.width() << " x " << area.height();
        if (c.manualScale) {
            // Still centred on the car, and no less ground than the scale asks either way.
            EXPECT_NEAR(x->range().center(), car.x(), 1e-9) << c.name;
            EXPECT_NEAR(y->range().center(), car.y(), 1e-9) << c.name;
            EXPECT_GE(std::min(x->range().size(), y->range().size()), 200 - 1e-9) << c.name;
        } else {
            EXPECT_TRUE(shows(x->range(), 0, 100) && shows(y->range(), 0, 100)) << c.name;
        }
    }
    // Restores a normal window and turns Manual Scale off for the still cases.
    circuit->setWindowState(Qt::WindowNoState);
    lt->Item("ManualScale_Item")->trigger();
    ASSERT_FALSE(circuit->ManualScale());

    // A track with no spread yet, far outside the square's view: the first sample after the
    // track was cleared, and a car standing still. The view goes to the car, a little ground
    // either way of it.
    const struct {
        const char *name;
        QPointF at;
        int samples;
    } still[] = {{"one sample", {500, -400}, 1}, {"standing still", {-300, 700}, 5}};
    for (const auto &c : still) {
        // Cleared first, so the view has only these samples to fit.
        session.Track.Clear();
        for (int i = 0; i < c.samples; ++i)
            session.Track.PlotSample(g, 3090 + c.at.y() / perMinute,
                                     60 - c.at.x() / (perMinute * g.SplitInfo.LongitudeScale), 9);
        circuit->Draw();
        ASSERT_TRUE(session.Track.Marker()) << c.name;
        const QPointF marker = *session.Track.Marker();
        EXPECT_TRUE(shows(x->range(), marker.x(), marker.x()) &&
                    shows(y->range(), marker.y(), marker.y()))
            << c.name << ": x " << x->range().lower << " to " << x->range().upper << ", y "
            << y->range().lower << " to " << y->range().upper;
        EXPECT_NEAR(x->range().center(), marker.x(), 1e-6) << c.name;
        EXPECT_NEAR(y->range().center(), marker.y(), 1e-6) << c.name;
        // Around a lone point the shorter axis spans at most 1 m, centred on the marker.
        EXPECT_LE(std::min(x->range().size(), y->range().size()), 1) << c.name;
    }
    // The stream's silence empties the view around the reference point.
    circuit->ClearAxes();
    EXPECT_NEAR(x->range().center(), 0, 1e-9);
    EXPECT_NEAR(y->range().center(), 0, 1e-9);
    EXPECT_LE(std::min(x->range().size(), y->range().size()), 1);
}

TEST_F(LapTimingWindowTest, TrackExportsAsAPictureThatLoadsAsABackground)
{
    MainItem("LapTiming_Item")->trigger();
    TLapTiming *lt = LapTimingWindow();
    ASSERT_TRUE(lt);
    const QString path = daxoTestHome() + QStringLiteral("/track.png");
    // ExportTrack returns an empty text on success and a non-empty one on failure, as the folder
    // that does not exist shows below.
    EXPECT_TRUE(lt->CircuitTrack()->ExportTrack(path).isEmpty());
    QImage picture(path);
    EXPECT_FALSE(picture.isNull());
    // The exported picture loads back as the background; a missing file does not.
    EXPECT_TRUE(lt->CircuitTrack()->LoadBackground(path));
    EXPECT_FALSE(lt->CircuitTrack()->LoadBackground(daxoTestHome() + QStringLiteral("/none.png")));
    EXPECT_FALSE(
        lt->CircuitTrack()->ExportTrack(daxoTestHome() + QStringLiteral("/no/t.png")).isEmpty());
}

TEST_F(LapTimingWindowTest, PrintsTheMapAndTheTimes)
{
    MainItem("LapTiming_Item")->trigger();
    TLapTiming *lt = LapTimingWindow();
    ASSERT_TRUE(lt);
    // Each part is printed to its own PDF. The print method sets the page orientation on the
    // printer, checked after it returns.
    for (bool map : {true, false}) {
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString path =
            daxoTestHome() + (map ? QStringLiteral("/map.pdf") : QStringLiteral("/times.pdf"));
        printer.setOutputFileName(path);
        if (map)
            lt->PrintMap(printer);
        else
            lt->PrintTimes(printer);
        EXPECT_EQ(printer.pageLayout().orientation(),
                  map ? QPageLayout::Landscape : QPageLayout::Portrait);
        // A non-empty file shows that something was written.
        EXPECT_GT(QFileInfo(path).size(), 0) << map;
    }
}

TEST_F(LapTimingWindowTest, TimesPrintoutPagesDownALongTable)
{
    MainItem("LapTiming_Item")->trigger();
    TLapTiming *lt = LapTimingWindow();
    ASSERT_TRUE(lt);
    // Pages of the writer's own output, not its page tree.
    const QRegularExpression pageObject(QStringLiteral("/Type\\s*/Page(?!s)"));
    for (const auto &[splits, pages] : {std::pair{1, 1}, {60, 2}}) {
        GlobalVariables->SetNumberOfSplits(QString::number(splits));
        // Resetting rebuilds the table for the new split count. One split gives 4 rows on one A4
        // page; sixty splits give 63 rows over two pages.
        lt->ResetLapTiming();
        ASSERT_EQ(lt->Session().Table.RowCount(), splits + 3);
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        const QString path = daxoTestHome() + QStringLiteral("/times-%1.pdf").arg(splits);
        printer.setOutputFileName(path);
        lt->PrintTimes(printer);
        QFile pdf(path);
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromLatin1(pdf.readAll()).count(pageObject), pages) << splits;
    }
}

// "Print" with both parts may go to one PDF file: the map page must still be there, landscape,
// ahead of the times pages in portrait.
TEST_F(LapTimingWindowTest, PrintingTheMapAndTheTimesMakesOneDocument)
{
    MainItem("LapTiming_Item")->trigger();
    TLapTiming *lt = LapTimingWindow();
    ASSERT_TRUE(lt);
    // Each page object of the writer's output with its media box, in page order: "L" where the
    // page is wider than tall, "P" otherwise; the map is the only picture.
    const QRegularExpression pageObject(QStringLiteral(
        "/Type\\s*/Page(?!s)[^>]*?/MediaBox\\s*\\[\\s*0\\s+0\\s+([\\d.]+)\\s+([\\d.]+)"));
    const QRegularExpression picture(QStringLiteral("/Subtype\\s*/Image"));
    // Returns one letter per page object in file order: L where the page is wider than tall, P
    // otherwise.
    const auto pages = [&](const QString &text) {
        QString kinds;
        for (const QRegularExpressionMatch &m : pageObject.globalMatch(text))
            kinds += m.captured(1).toDouble() > m.captured(2).toDouble() ? u'L' : u'P';
        return kinds;
    };
    // Each case gives the parts to print, the split count and the expected page letters: the map
    // first in landscape, then the times in portrait, one page for one split and two for sixty.
    struct TCase {
        bool Map;
        bool Times;
        int Splits;
        const char *Pages;
    } cases[] = {
        {true, true, 1, "LP"},
        {true, true, 60, "LPP"},
        {true, false, 1, "L"},
        {false, true, 60, "PP"},
    };
    for (const TCase &c : cases) {
        GlobalVariables->SetNumberOfSplits(QString::number(c.Splits));
        lt->ResetLapTiming();
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        const QString path =
            daxoTestHome() +
            QStringLiteral("/print-%1%2-%3.pdf").arg(c.Map).arg(c.Times).arg(c.Splits);
        printer.setOutputFileName(path);
        lt->Print(printer, c.Map, c.Times);
        QFile pdf(path);
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
        const QString text = QString::fromLatin1(pdf.readAll());
        EXPECT_EQ(pages(text), QLatin1String(c.Pages))
            << "map " << c.Map << ", times " << c.Times << ", splits " << c.Splits;
        // The map is the only picture, so an image in the file means the map was printed.
        EXPECT_EQ(text.contains(picture), c.Map) << "map " << c.Map << ", times " << c.Times;
    }
}

TEST_F(LapTimingWindowTest, LanguageChangeRetranslatesAndKeepsTheTimes)
{
    MainItem("LapTiming_Item")->trigger();
    TLapTiming *lt = LapTimingWindow();
    ASSERT_TRUE(lt);
    // A time set by hand must survive the language change.
    lt->Session().Table.SetCell(1, 1, QStringLiteral("01:00.00"));
    const int previous = Language();
    SetLanguage(LanguageFrench);
    // The language is set first, then the message tells open windows to retranslate.
    TMessageHub::Instance().Send(WM_LANGUAGECHANGED, LanguageFrench);
    EXPECT_EQ(lt->Item("Reset_Item")->text(), QStringLiteral("Réinitialiser les données"));
    EXPECT_EQ(lt->Session().Table.Cell(0, 1), QStringLiteral("Temps"));
    EXPECT_EQ(lt->Session().Table.Cell(1, 0), QStringLiteral("Tour 1"));
    EXPECT_EQ(lt->Session().Table.Cell(1, 1), QStringLiteral("01:00.00"));
    // Restored so later tests run in the language they started with.
    SetLanguage(previous);
}

namespace
{
// A circuit file of 40 samples at 20 Hz heading north, loaded into the overlay's slot.
double CircuitLatitude(int sample)
{
    // Each sample lies 0.001 north of the last, at one longitude.
    return 3090 + sample / 1000.0;
}
constexpr double CircuitLongitude = 60.01;

// Fills slot 4 with 40 positions at 20 Hz under a .cir name and reports success, as a circuit file
// load would.
bool LoadCircuitSlot()
{
    TGlobalVariables &g = *GlobalVariables;
    for (int id : {ChLatitude, ChLongitude})
        g.SetChannelSampleCount(id, 4, 40);
    for (int i = 0; i < 40; ++i) {
        g.SetChannelValue(ChLatitude, 4, i, CircuitLatitude(i));
        g.SetChannelValue(ChLongitude, 4, i, CircuitLongitude);
    }
    g.FileData.SetFileName(4, QStringLiteral("circuit.cir"));
    g.FileData.SetSampleCount(4, 40);
    g.FileData.SetLogRate(4, 20);
    return true;
}
} // namespace

TEST(LapTimingOverlay, LoadCircuitMapDrawsTheOverlayOnceTheReferenceExists)
{
    TRecordingNotifier notes;
    const TNotifierScope scope(notes);
    TMainUnderTest main(QStringLiteral("DAXO Tools"));
    // Counts releases; each release also clears slot 4's file name.
    int released = 0;
    TLapTimingHost host;
    host.LoadCircuitFile = LoadCircuitSlot;
    host.ReleaseCircuitFile = [&released] {
        ++released;
        GlobalVariables->FileData.SetFileName(4, QString());
    };
    InstallLapTiming(main.Services(), *main, host);
    QAction *circuitMap = main->findChild<QAction *>(QStringLiteral("LoadCircuitMap_Item"));
    ASSERT_TRUE(circuitMap);
    // The item is hidden until lap timing opens and hidden again once it closes.
    EXPECT_FALSE(circuitMap->isVisible());
    main->findChild<QAction *>(QStringLiteral("LapTiming_Item"))->trigger();
    TLapTiming *lt = LapTimingWindow();
    ASSERT_TRUE(lt);
    EXPECT_TRUE(circuitMap->isVisible());
    EXPECT_TRUE(circuitMap->isEnabled());

    // Without a reference, the item gives one two-line notice and draws nothing.
    GlobalVariables->SplitInfo.ReferenceSet = 0;
    circuitMap->trigger();
    ASSERT_EQ(notes.Notices.size(), 1);
    EXPECT_EQ(notes.Notices[0].Text,
              QStringLiteral("Base point has not been calculated\nNo file loaded"));
    EXPECT_EQ(lt->CircuitTrack()->OverlayPointCount(), 0);

    // With the reference set, the overlay is drawn from slot 4 and the file released once. Of the
    // 40 samples, every tenth is kept, giving four points.
    MathsFunctions->SetLatLongReference(3090, 60);
    circuitMap->trigger();
    EXPECT_EQ(lt->CircuitTrack()->OverlayPointCount(), 4); // every tenth sample at 20 Hz
    EXPECT_EQ(released, 1);
    // Overlay Clear removes every overlay point.
    lt->Item("OverlayClear_Item")->trigger();
    EXPECT_EQ(lt->CircuitTrack()->OverlayPointCount(), 0);

    lt->Close();
    EXPECT_FALSE(circuitMap->isVisible());
    QCoreApplication::processEvents();
}

// The overlay's file is released once drawn, yet a change of distance unit must still bring
// the overlay to the unit the car's track is drawn in.
TEST(LapTimingOverlay, OverlayFollowsTheDistanceUnit)
{
    TMainUnderTest main(QStringLiteral("DAXO Tools"));
    TLapTimingHost host;
    host.LoadCircuitFile = LoadCircuitSlot;
    host.ReleaseCircuitFile = [] { GlobalVariables->FileData.SetFileName(4, QString()); };
    InstallLapTiming(main.Services(), *main, host);
    main->findChild<QAction *>(QStringLiteral("LapTiming_Item"))->trigger();
    TLapTiming *lt = LapTimingWindow();
    ASSERT_TRUE(lt);
    TGlobalVariables &g = *GlobalVariables;
    // The unit in use is kept here and restored at the end.
    const uint8_t unit = g.UnitsOfMeasurement.DistanceUnit;
    g.UnitsOfMeasurement.SetDistanceUnit(DistanceMetres);
    MathsFunctions->SetLatLongReference(3090, 60);
    main->findChild<QAction *>(QStringLiteral("LoadCircuitMap_Item"))->trigger();
    TCircuitTrackWindow *circuit = lt->CircuitTrack();
    ASSERT_EQ(circuit->OverlayPointCount(), 4);

    // Feet, then metres again. After each WM_UNITSCHANGED, the four points at samples 0, 10, 20
    // and 30 must match TTrackPlot::ToPlot in the current unit, though slot 4 was released after
    // the load.
    for (uint8_t to : {DistanceFeet, DistanceMetres}) {
        g.UnitsOfMeasurement.SetDistanceUnit(to);
        TMessageHub::Instance().Send(WM_UNITSCHANGED);
        for (int k = 0; k < 4; ++k) {
            const QPointF expected =
                TTrackPlot::ToPlot(g, CircuitLatitude(10 * k), CircuitLongitude);
            EXPECT_NEAR(circuit->OverlayPoint(k).x(), expected.x(), 1e-9) << int(to) << " " << k;
            EXPECT_NEAR(circuit->OverlayPoint(k).y(), expected.y(), 1e-9) << int(to) << " " << k;
        }
    }
    g.UnitsOfMeasurement.SetDistanceUnit(unit);
    lt->Close();
    QCoreApplication::processEvents();
}

TEST_F(LapTimingWindowTest, SplitFileItemsClickTheMainWindowsOnes)
{
    MainItem("LapTiming_Item")->trigger();
    TLapTiming *lt = LapTimingWindow();
    ASSERT_TRUE(lt);
    // The split-file items live in the navigator's Splits menu.
    QMenu *splits = lt->NavigatorMenu()->findChild<QMenu *>(QStringLiteral("Splits_Menu"));
    ASSERT_TRUE(splits);
    QAction *mainLoad = MainItem("LoadSplits_Item");
    ASSERT_TRUE(mainLoad);
    int clicks = 0;
    // Counts the clicks that reach the main window's own item.
    QObject::connect(mainLoad, &QAction::triggered, [&clicks] { ++clicks; });
    for (bool enabled : {false, true}) {
        mainLoad->setEnabled(enabled);
        // Showing the menu copies the main item's enabled state. Triggering a disabled action
        // emits nothing, so only the enabled pass reaches the main item.
        emit splits->aboutToShow();
        EXPECT_EQ(lt->Item("LoadSplits_Item")->isEnabled(), enabled);
        lt->Item("LoadSplits_Item")->trigger();
    }
    EXPECT_EQ(clicks, 1);
}

TEST_F(LapTimingWindowTest, ProgramMayEndWhileLapTimingIsOpen)
{
    LoadFile();
    MainItem("LapTiming_Item")->trigger();
    ASSERT_TRUE(LapTimingWindow());
    // With a file loaded and the rate item chosen, the main window is destroyed while lap timing
    // is open, and lap timing must go with it.
    LapTimingWindow()->Item("Rate_Item")->trigger();
    main.reset();
    EXPECT_FALSE(LapTimingWindow());
}

TEST_F(LapTimingWindowTest, ClosingEitherWindowEndsLapTiming)
{
    // Pass 0 closes the circuit window and pass 1 the split-times window. Either ends lap timing
    // at once, and the posted events are handled before the next pass opens a new one.
    for (int which : {0, 1}) {
        MainItem("LapTiming_Item")->trigger();
        TLapTiming *lt = LapTimingWindow();
        ASSERT_TRUE(lt);
        QWidget *window = which == 0 ? static_cast<QWidget *>(lt->CircuitTrack())
                                     : static_cast<QWidget *>(lt->SplitTimes());
        window->close();
        EXPECT_FALSE(LapTimingWindow()) << which;
        QCoreApplication::processEvents();
    }
}

// A replay reads the loaded file at every tick: a file handed over meanwhile waits until it
// stops, and a replay started on the new file times it from its start, not from where the
// stopped replay stood in the old one with the old one's laps.
TEST_F(LapTimingWindowTest, AFileLoadedWhileAReplayRunsWaitsAndIsTimedFromItsStart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Straight north, 100 samples at 10 Hz, through no gate.
    QString text = QStringLiteral("[header]\r\nsatellites\r\ntime\r\nlatitude\r\nlongitude\r\n"
                                  "velocity kmh\r\n\r\n[comments]\r\nLog Rate (Hz) : 10\r\n\r\n"
                                  "[data]\r\n");
    for (int i = 0; i < 100; ++i)
        text += QStringLiteral("009 %1 +03090.%2 +00060.40000 050.000\r\n")
                    .arg(110000.0 + i / 10.0, 9, 'f', 2, QLatin1Char('0'))
                    .arg(10000 + i, 5, 10, QLatin1Char('0'));
    const QString other = dir.filePath(QStringLiteral("other.kvo"));
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toLatin1());
    file.close();
    // Reads slot 1's file name, without its folder.
    auto mainRun = [] {
        QString name;
        GlobalVariables->FileData.GetFileName(1, name);
        return QFileInfo(name).fileName().toStdString();
    };
    // Handles events in 10 ms slices until done() holds or ms milliseconds pass. It then checks
    // done() once more, so a condition met right at the deadline still counts.
    auto waitFor = [](auto done, int ms) {
        QDeadlineTimer deadline(ms);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    };

    LoadFile();
    MainItem("LapTiming_Item")->trigger();
    TLapTiming *lt = LapTimingWindow();
    ASSERT_TRUE(lt);
    TLapTimingSession &session = lt->Session();
    // A real-time pace, so the replay would run on its timer; the loop below steps it by hand
    // instead.
    session.ReplaySpeed = 1;
    lt->Item("Replay_Item")->trigger();
    ASSERT_TRUE(session.Replaying());
    // Past the lap's end at sample 60, without waiting for the replay's timer.
    while (session.ReplayIndex < 63)
        ASSERT_FALSE(session.ReplayStep());
    // Handed over during the replay, the new file is not loaded yet: slot 1 still holds run.kvo.
    main->OpenHandedOverFile(other);
    EXPECT_EQ(mainRun(), "run.kvo");
    lt->Item("Replay_Item")->trigger(); // stop
    ASSERT_FALSE(session.Replaying());
    // Stopping keeps lap 1 of the old file. The waiting file is then loaded within three seconds.
    EXPECT_EQ(session.Table.Cell(1, 1), QStringLiteral("00:02.00"));
    ASSERT_TRUE(waitFor([&] { return mainRun() == "other.kvo"; }, 3000));

    // A quick scan of the new file ends within the trigger. Its table has no lap 1, so timing
    // began at the new file's start, not at index 63 with the old laps.
    lt->Item("QuickScan_Item")->trigger();
    lt->Item("Replay_Item")->trigger();
    EXPECT_FALSE(session.Replaying());
    EXPECT_EQ(session.Table.Cell(1, 1), QString()) << "no lap in the new file";
}
