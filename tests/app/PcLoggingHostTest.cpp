// "Graph Last File" end to end through the main window and the file routines as the program
// wires them, with a stand-in graph module: the log loads into the main run, the program
// switches to files, the source labels name the file and the graph is shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <qcustomplot.h>

#include "../core/ui/MainUnderTest.h"
#include "../core/ui/NullGraphMenu.h"
#include "app/PcLoggingHost.h"
#include "graph/analysis/ui/AnalysisWindows.h"
#include "graph/ui/GraphMenu.h"
#include "report/ui/ReportInstall.h"
#include "core/model/GlobalVariables.h"
#include "link/LiveValues.h"
#include "live/ui/DiskLogging.h"
#include "live/ui/VoiceRecorder.h"
#include "platform/Notifier.h"
#include "test_support.h"

namespace
{

// Reports no recorder and refuses every start, so the disk-logging commands run with no voice
// recording in any of these tests.
class TNoRecorder : public TVoiceRecorder
{
public:
    bool Available() const override { return false; }
    bool Start(const QString &) override { return false; }
    void Stop() override {}
    bool Recording() const override { return false; }
    QString ErrorText() const override { return {}; }
};

// Counts ShowGraph calls and does nothing else; the tests expect exactly one call for a log with
// samples and none for an empty log.
struct TWatchedGraph : TNullGraphMenu {
    void ShowGraph() override { ++Shown; }
    int Shown = 0;
};

// Records in order how the filter is driven, so the test can check the sequence "auto 1", "run",
// "close"; saving and statistics are never expected and record nothing.
struct TWatchedKalman : TKalmanFilterService {
    void SaveFilteredFile() override {}
    void ShowFileStatistics() override {}
    void SetAutoMode(int mode) override { Calls << QStringLiteral("auto %1").arg(mode); }
    void RunFilter() override { Calls << QStringLiteral("run"); }
    void Close() override { Calls << QStringLiteral("close"); }
    QStringList Calls;
};

// Records only Reset and ScanFile, in order; FileScanRunning always answers false, so nothing in
// the commands waits on a scan.
struct TWatchedRepGen : TRepGenService {
    void ShowRestored() override {}
    void SetBlocked(bool, bool) override {}
    void StartTest(int) override {}
    void TogglePause(uint8_t) override {}
    void PickTest() override {}
    void RunBatchTest() override {}
    void Reset() override { Calls << QStringLiteral("reset"); }
    void ScanFile() override { Calls << QStringLiteral("scan"); }
    bool FileScanRunning() const override { return false; }
    bool HandlingGridClick() const override { return false; }
    double ResultColumnValue(int) const override { return 0.0; }
    QStringList Calls;
};

class PcLoggingHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        main = TMainUnderTest(QStringLiteral("DAXO Tools"));
        // The graph menu is only made through this hook, so Graph.Menu stays null until the
        // commands ask for the graph, and then it is the counting menu above.
        main.Services().Graph.CreateMenu = [this](QObject *) {
            main.Services().Graph.Menu = &graph;
        };
        // Starting in real-time mode lets each test see the switch to files as RealTimeMode
        // falling to 0.
        GlobalVariables->SetRealTimeMode(1);
        host = PcLoggingHostFor(*main, main.Services(), {});
        // Built after the host, because the commands take the host's DiskLogging part.
        commands = std::make_unique<TDiskLoggingCommands>(comms, main.Services(), host.DiskLogging,
                                                          recorder, TPcLogSettings());
    }
    void TearDown() override
    {
        // The commands go before the main window they were built from; the menu pointer is cleared
        // first so main's reset does not reach the fixture's graph menu.
        commands.reset();
        main.Services().Graph.Menu = nullptr;
        main.reset();
    }

    QTemporaryDir dir;
    TMainUnderTest main;
    TWatchedGraph graph;
    TComms comms;
    TNoRecorder recorder;
    TPcLoggingHost host;
    std::unique_ptr<TDiskLoggingCommands> commands;
    TRecordingNotifier notifier;
    // Declared after the notifier, so the scope ends before the notifier it points at is
    // destroyed.
    TNotifierScope scope{notifier};
};

TEST_F(PcLoggingHost, GraphLastFileOpensTheLogInTheGraphOnFiles)
{
    // The copy carries the file name the source label must show; if the test data is missing, the
    // copy fails and the test stops here.
    comms.LogFilePath = dir.path() + QStringLiteral("/dizad_001.kvo");
    ASSERT_TRUE(QFile::copy(daxoTestData(QStringLiteral("kvo/plain_10hz.kvo")), comms.LogFilePath));
    ASSERT_TRUE(commands->GraphAvailable());
    ASSERT_TRUE(commands->GraphLastFile());
    EXPECT_EQ(GlobalVariables->RealTimeMode, 0);
    // A sample count above zero for run 1 shows the log went into the main run, not only that the
    // mode changed.
    EXPECT_GT(GlobalVariables->FileData.GetSampleCount(1), 0);
    EXPECT_EQ(graph.Shown, 1);
    EXPECT_EQ(Named<QLabel>(main, "Source_Label")->text(),
              QStringLiteral("Current File: dizad_001.kvo"));
}

TEST_F(PcLoggingHost, FilterAndRescanRunsTheFilterAndTheReportGeneratorsScanOnTheLog)
{
    TWatchedKalman kalman;
    TWatchedRepGen repGen;
    TServices &services = main.Services();
    // The recording services are handed over only when the commands create them. They are locals
    // of this test, so both pointers are cleared at its end, before TearDown runs.
    services.Graph.CreateKalmanFilter = [&](QObject *) { services.Graph.KalmanFilter = &kalman; };
    services.Report.CreateRepGen = [&](QObject *) { services.Report.RepGen = &repGen; };
    comms.LogFilePath = dir.path() + QStringLiteral("/dizad_003.kvo");
    ASSERT_TRUE(QFile::copy(daxoTestData(QStringLiteral("kvo/plain_10hz.kvo")), comms.LogFilePath));
    ASSERT_TRUE(commands->FilterAndRescan());
    EXPECT_EQ(GlobalVariables->RealTimeMode, 0);
    EXPECT_EQ(kalman.Calls, QStringList({"auto 1", "run", "close"}));
    EXPECT_EQ(repGen.Calls, QStringList({"reset", "scan"}));
    services.Graph.KalmanFilter = nullptr;
    services.Report.RepGen = nullptr;
}

TEST_F(PcLoggingHost, ALogWithoutSamplesOnlySwitchesToFiles)
{
    comms.LogFilePath = dir.path() + QStringLiteral("/dizad_002.kvo");
    QFile f(comms.LogFilePath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A header and column names but an empty data section: GraphLastFile returns false and the
    // graph is never shown, yet the program has still switched to files.
    f.write("[header]\r\nsatellites\r\ntime\r\n\r\n[column names]\r\nsats time \r\n[data]\r\n");
    f.close();
    EXPECT_FALSE(commands->GraphLastFile());
    EXPECT_EQ(GlobalVariables->RealTimeMode, 0);
    EXPECT_EQ(graph.Shown, 0);
}

// The same two buttons with the graph module, the Kalman filter window and the report generator
// installed as the program installs them, not stand-ins: what the user gets after a day's logging.
class PcLoggingHostWithTheModules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        main = TMainUnderTest(QStringLiteral("DAXO Tools"));
        TServices &services = main.Services();
        // The real modules are installed in the order the program uses; the two empty callbacks
        // leave the analysis windows' hooks doing nothing.
        InstallAnalysisWindows(services, *main, {[] {}, [] {}});
        InstallGraphModule(services, *main);
        InstallReportGenerator(services, *main, *GlobalVariables);
        GlobalVariables->SetRealTimeMode(1);
        host = PcLoggingHostFor(*main, services, {});
        commands = std::make_unique<TDiskLoggingCommands>(comms, services, host.DiskLogging,
                                                          recorder, TPcLogSettings());
    }
    void TearDown() override
    {
        commands.reset();
        // The real graph module opens its own windows, so it is closed before the main window is
        // reset, and only if it was ever opened.
        if (main.Services().Graph.Menu)
            main.Services().Graph.Menu->Close();
        main.reset();
    }
    QString CopiedLog(const QString &name)
    {
        const QString path = dir.path() + QLatin1Char('/') + name;
        // EXPECT rather than ASSERT, because the helper returns a value; on failure the path is
        // still returned and the later checks fail.
        EXPECT_TRUE(QFile::copy(daxoTestData(QStringLiteral("kvo/plain_10hz.kvo")), path));
        return path;
    }

    QTemporaryDir dir;
    TMainUnderTest main;
    TComms comms;
    TNoRecorder recorder;
    TPcLoggingHost host;
    std::unique_ptr<TDiskLoggingCommands> commands;
    TRecordingNotifier notifier;
    TNotifierScope scope{notifier};
};

TEST_F(PcLoggingHostWithTheModules, GraphLastFileDrawsTheLogInTheRealGraph)
{
    comms.LogFilePath = CopiedLog(QStringLiteral("dizad_001.kvo"));
    ASSERT_TRUE(commands->GraphAvailable());
    ASSERT_TRUE(commands->GraphLastFile());
    EXPECT_EQ(GlobalVariables->RealTimeMode, 0);
    ASSERT_NE(main.Services().Graph.Menu, nullptr);
    QWidget *chart = nullptr;
    // The chart is a separate top-level window, so it is found by object name among every widget;
    // if several match, the last one wins.
    for (QWidget *widget : QApplication::allWidgets()) {
        if (widget->objectName() == QLatin1String("GraphChart"))
            chart = widget;
    }
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(chart->isVisible());
    auto *plot = chart->findChild<QCustomPlot *>(QStringLiteral("Chart1"));
    ASSERT_NE(plot, nullptr);
    ASSERT_GT(plot->graphCount(), 0);
    // A data count above zero on the first trace shows the log's samples really reached the plot.
    EXPECT_GT(plot->graph(0)->dataCount(), 0);
    // Any error text reported through the notifier fails the test and is printed in full.
    EXPECT_TRUE(notifier.Texts(TRecordingNotifier::TKind::Error).isEmpty())
        << notifier.Texts(TRecordingNotifier::TKind::Error).join(QLatin1Char('\n')).toStdString();
}

TEST_F(PcLoggingHostWithTheModules, FilterAndRescanFiltersTheLogAndScansItInTheReportGenerator)
{
    comms.LogFilePath = CopiedLog(QStringLiteral("dizad_003.kvo"));
    ASSERT_TRUE(commands->FilterAvailable());
    ASSERT_TRUE(commands->FilterAndRescan());
    EXPECT_EQ(GlobalVariables->RealTimeMode, 0);
    EXPECT_GT(GlobalVariables->FileData.GetSampleCount(1), 0);
    // The unattended filter closes its window when done; the report generator stays open.
    EXPECT_EQ(main.Services().Graph.KalmanFilter, nullptr);
    ASSERT_NE(main.Services().Report.RepGen, nullptr);
    // The scan must already be over when FilterAndRescan returns.
    EXPECT_FALSE(main.Services().Report.RepGen->FileScanRunning());
    EXPECT_TRUE(notifier.Texts(TRecordingNotifier::TKind::Error).isEmpty())
        << notifier.Texts(TRecordingNotifier::TKind::Error).join(QLatin1Char('\n')).toStdString();
}

} // namespace
