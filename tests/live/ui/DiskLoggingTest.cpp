// The PC-logging window's commands: rename rules, the graph and filter chains over the seams,
// refusals, the voice-tag toggle, and the window's own behaviour (closing, blocking, hints).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "../../link/LiveModel.h"
#include "LiveUiSupport.h"
#include "core/model/GlobalVariables.h"
#include "core/settings/RegistryRoutines.h"
#include "core/settings/SettingsSections.h"
#include "link/LiveValues.h"
#include "live/ui/DiskLogging.h"
#include "platform/Notifier.h"

namespace
{

const QDateTime kMorning(QDate(2026, 5, 14), QTime(9, 30, 0));

// Fixture that builds the live model and a fresh command object per test. Each host and service
// callback appends a short entry to log, so tests can check which steps ran and in what order.
class DiskLoggingTest : public ::testing::Test
{
protected:
    DiskLoggingTest()
    {
        // Each test starts from the stored ticks' defaults.
        TRegistryRoutines::DeleteSection(Sections::LogFile);
        // Comms is pointed at this fixture's model. The destructor clears it.
        CreateLiveModel(&comms);
        Comms = &comms;
        comms.LogFilePrefix = QStringLiteral("dizad_");
        comms.ChannelMask = 0x3; // satellites and time
        // Logs go under the temporary directory, so every file a test writes is removed along with
        // dir.
        settings.LogFolder = dir.path() + QStringLiteral("/Log Files");
        // A non-zero threshold lets TicksAreStoredForTheNextWindow tell it apart from the 0.0
        // stored while logging continuously.
        settings.MoveThreshold = 0.27;
        // Reports each load by file name and returns loads, so a test can make loading come back
        // empty by setting loads to false.
        host.LoadFile = [this](const QString &path) {
            log << QStringLiteral("load ") + QFileInfo(path).fileName();
            return loads;
        };
        host.SwitchToFiles = [this] { log << QStringLiteral("files"); };
        host.ShowSourceFile = [this](const QString &name) {
            log << QStringLiteral("source ") + name;
        };
        // Records Busy at the moment the graph is shown. The graph test expects busy=1 here and
        // Busy false once the command returns.
        host.ShowGraph = [this] { log << QStringLiteral("graph busy=%1").arg(commands->Busy); };
        // Records whether the filter is still marked as running when the report generator opens.
        // It then installs the fake generator, as opening its window would.
        host.ShowReportGenerator = [this] {
            log << QStringLiteral("open repgen running=%1").arg(commands->FilterRunning);
            services.Report.RepGen = &repGen;
        };
        host.FocusFileRoutines = [this] { log << QStringLiteral("focus"); };
        // Starts with an input device present; Make(false) builds commands without one.
        Make(true);
    }
    ~DiskLoggingTest() override
    {
        // commands is released before Comms is cleared and the globals are destroyed, which
        // reverses the order the constructor set them up in.
        commands.reset();
        Comms = nullptr;
        DestroyGlobalVariables();
    }

    // The command object holds a reference to *recorder. It is destroyed first, so it never
    // outlives the recorder that is about to be replaced.
    void Make(bool device)
    {
        commands.reset();
        recorder = std::make_unique<TFakeRecorder>(device, &log);
        commands =
            std::make_unique<TDiskLoggingCommands>(comms, services, host, *recorder, settings);
        // The writer's clock is fixed, so every run of a test sees the same time.
        commands->Writer().Clock = [] { return kMorning; };
        commands->CloseWindow = [this] { log << QStringLiteral("close"); };
    }

    // Until these hooks exist, GraphAvailable and FilterAvailable stay false; see
    // GraphAndFilterSayWhatTheyNeedWhileTheModulesAreMissing. Creating the Kalman filter is logged
    // and builds a fake that writes its own steps into log.
    void InstallGraphAndReport()
    {
        services.Graph.CreateMenu = [](QObject *) {};
        services.Graph.CreateKalmanFilter = [this](QObject *) {
            log << QStringLiteral("kalman create");
            kalman = std::make_unique<TFakeKalman>(services.Graph, log);
        };
        services.Report.CreateRepGen = [this](QObject *) { services.Report.RepGen = &repGen; };
    }

    void Feed(double time, double knots)
    {
        // The current sample is saved as the previous one before it is overwritten, so the writer
        // sees consecutive pairs. Nine satellites makes each data line start with 009.
        comms.SavePreviousSample();
        comms.Time = time;
        comms.SpeedKnots = knots;
        comms.Satellites = 9;
        commands->Writer().LogSample();
    }

    // A kept file: a stretch longer than the lines a file needs to stay.
    QString LogOneStretch(double from = 1.0)
    {
        // One still sample, thirty at 5 knots (times from+1 to from+30), then a still one. That is
        // enough lines for the file to be kept.
        commands->NewFile();
        Feed(from, 0);
        for (int i = 1; i <= 30; ++i)
            Feed(from + i, 5);
        Feed(from + 31, 0);
        const QString path = comms.LogFilePath;
        commands->Writer().Stop();
        return path;
    }

    // dir is the first member, so it is destroyed last, after every object that might still refer
    // to files inside it.
    QTemporaryDir dir;
    TComms comms;
    TServices services;
    TDiskLoggingHost host;
    TPcLogSettings settings;
    std::unique_ptr<TFakeRecorder> recorder;
    std::unique_ptr<TDiskLoggingCommands> commands;
    std::unique_ptr<TFakeKalman> kalman;
    TFakeRepGen repGen{log};
    QStringList log;
    bool loads = true;
    // Collects the messages the code reports. The recording-failure test reads its errors.
    TRecordingNotifier notifier;
    TNotifierScope scope{notifier};
};

TEST_F(DiskLoggingTest, RenameAcceptsPlainNamesOnly)
{
    using R = TDiskLoggingCommands::TRename;
    // Each case gives the rename input (nullopt means the dialog was cancelled), the expected
    // result and the prefix expected afterwards.
    struct Case {
        const char *name;
        std::optional<QString> input;
        R expected;
        QString prefix;
    };
    const Case cases[] = {
        {"full stop", QStringLiteral("run.1"), R::Invalid, QStringLiteral("dizad_")},
        {"parent folder", QStringLiteral("../up"), R::Invalid, QStringLiteral("dizad_")},
        {"absolute path", QStringLiteral("/tmp/x"), R::Invalid, QStringLiteral("dizad_")},
        {"control character", QStringLiteral("a\tb"), R::Invalid, QStringLiteral("dizad_")},
        {"cancelled", std::nullopt, R::Cancelled, QStringLiteral("dizad_")},
        {"empty", QString(), R::Renamed, QString()},
        {"plain", QStringLiteral("track_"), R::Renamed, QStringLiteral("track_")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Prefix and index are reset before each case. Only a Renamed result should move the index
        // from 7 to 0.
        comms.LogFilePrefix = QStringLiteral("dizad_");
        comms.LogIndex = 7;
        QString shown;
        // shown receives the status text. It is checked below only for Invalid and Renamed
        // results.
        EXPECT_EQ(commands->Rename(c.input, &shown), c.expected);
        EXPECT_EQ(comms.LogFilePrefix, c.prefix);
        EXPECT_EQ(comms.LogIndex, c.expected == R::Renamed ? 0 : 7);
        if (c.expected == R::Invalid)
            EXPECT_EQ(shown, *c.input + QStringLiteral(" is not a valid filename"));
        if (c.expected == R::Renamed)
            EXPECT_EQ(shown, *c.input + QStringLiteral(" Filename set"));
    }
}

TEST_F(DiskLoggingTest, RenameRestartsNumberingButNeverOverAFileThere)
{
    // The first stretch under dizad_ is numbered 001. After renaming, track_ starts again at 001.
    EXPECT_TRUE(LogOneStretch().endsWith(QStringLiteral("dizad_001.kvo")));
    ASSERT_EQ(commands->Rename(QStringLiteral("track_")), TDiskLoggingCommands::TRename::Renamed);
    EXPECT_TRUE(LogOneStretch(100).endsWith(QStringLiteral("track_001.kvo")));

    // Renaming back resets the index to 0, but dizad_001 is in the day folder.
    ASSERT_EQ(commands->Rename(QStringLiteral("dizad_")), TDiskLoggingCommands::TRename::Renamed);
    const QString day = QFileInfo(comms.LogFilePath).absolutePath();
    // Keeps the bytes of the earlier dizad_001.kvo. The index is back at 0, but the new file must
    // take 002 and leave this one unchanged.
    const QByteArray before = [&] {
        QFile f(day + QStringLiteral("/dizad_001.kvo"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_TRUE(LogOneStretch(200).endsWith(QStringLiteral("dizad_002.kvo")));
    QFile first(day + QStringLiteral("/dizad_001.kvo"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), before);
}

TEST_F(DiskLoggingTest, AShortFileGoesOnlyForTheNextFileOfItsName)
{
    // Too few lines to keep: the file stays on disk until its number is taken again.
    auto logShort = [&](double from) {
        commands->NewFile();
        Feed(from, 0);
        for (int i = 1; i <= 5; ++i)
            Feed(from + i, 5);
        const QString path = comms.LogFilePath;
        commands->Writer().Stop();
        return path;
    };
    auto read = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    };

    // Under the same prefix the next file takes its number and replaces it.
    const QString replaced = logShort(1);
    EXPECT_TRUE(replaced.endsWith(QStringLiteral("dizad_001.kvo")));
    // The long stretch takes the short file's number and path and writes over it, giving more than
    // 30 lines.
    EXPECT_EQ(LogOneStretch(100), replaced);
    const std::string longer = read(replaced);
    EXPECT_GT(std::count(longer.begin(), longer.end(), '\n'), 30);

    // After a rename the next file starts its own numbering: the short one keeps its lines.
    const QString kept = logShort(200);
    EXPECT_TRUE(kept.endsWith(QStringLiteral("dizad_002.kvo")));
    const std::string lines = read(kept);
    ASSERT_FALSE(lines.empty());
    // A rename between the short file and the next one means the short file is no longer replaced.
    ASSERT_EQ(commands->Rename(QStringLiteral("track_")), TDiskLoggingCommands::TRename::Renamed);
    EXPECT_TRUE(LogOneStretch(300).endsWith(QStringLiteral("track_001.kvo")));
    EXPECT_EQ(read(kept), lines);

    // It is no longer waiting to be replaced: back under its prefix, the numbers go past it.
    ASSERT_EQ(commands->Rename(QStringLiteral("dizad_")), TDiskLoggingCommands::TRename::Renamed);
    // Both 001 and 002 exist under dizad_, so the new file goes on to 003 and the short 002 keeps
    // its lines.
    EXPECT_TRUE(LogOneStretch(400).endsWith(QStringLiteral("dizad_003.kvo")));
    EXPECT_EQ(read(kept), lines);
}

TEST_F(DiskLoggingTest, RenameIsRefusedWhileLogging)
{
    // NewFile turns logging on, and a rename is refused until logging stops.
    commands->NewFile();
    ASSERT_TRUE(comms.LoggingOn);
    EXPECT_EQ(commands->Rename(QStringLiteral("track_")), TDiskLoggingCommands::TRename::Refused);
    EXPECT_EQ(comms.LogFilePrefix, QStringLiteral("dizad_"));
}

TEST_F(DiskLoggingTest, ResumeContinuesTheFileAndNewFileTakesTheNextNumber)
{
    const QString first = LogOneStretch();
    const qint64 size = QFileInfo(first).size();
    // Resume reopens the same path and appends, so the size grows. The next NewFile still moves on
    // to 002.
    commands->ResumeLogging();
    EXPECT_EQ(comms.LogFilePath, first);
    Feed(50, 0);
    Feed(51, 5);
    commands->StopLogging();
    EXPECT_GT(QFileInfo(first).size(), size);
    EXPECT_TRUE(LogOneStretch(300).endsWith(QStringLiteral("dizad_002.kvo")));
}

TEST_F(DiskLoggingTest, GraphAndFilterSayWhatTheyNeedWhileTheModulesAreMissing)
{
    LogOneStretch();
    EXPECT_FALSE(commands->GraphAvailable());
    EXPECT_FALSE(commands->FilterAvailable());
    EXPECT_FALSE(commands->GraphHint().isEmpty());
    EXPECT_FALSE(commands->FilterHint().isEmpty());
    EXPECT_FALSE(commands->GraphLastFile());
    EXPECT_FALSE(commands->FilterAndRescan());
    // While the modules are missing, neither command calls the host at all, not even to load the
    // file.
    EXPECT_TRUE(log.isEmpty()) << log.join(QLatin1Char(',')).toStdString();

    InstallGraphAndReport();
    EXPECT_TRUE(commands->GraphAvailable());
    EXPECT_TRUE(commands->FilterAvailable());
    EXPECT_TRUE(commands->GraphHint().isEmpty());
    EXPECT_TRUE(commands->FilterHint().isEmpty());
}

TEST_F(DiskLoggingTest, GraphLastFileLoadsSwitchesToFilesShowsTheGraphAndCloses)
{
    InstallGraphAndReport();
    LogOneStretch();
    ASSERT_TRUE(commands->GraphLastFile());
    // The expected order is load, switch to files, show the source, show the graph while Busy,
    // focus, then close the window.
    EXPECT_EQ(log, QStringList({"load dizad_001.kvo", "files", "source dizad_001.kvo",
                                "graph busy=1", "focus", "close"}));
    EXPECT_FALSE(commands->Busy);
}

TEST_F(DiskLoggingTest, FilterAndRescanRunsTheFilterUnattendedThenScansInTheReportGenerator)
{
    InstallGraphAndReport();
    LogOneStretch();
    ASSERT_TRUE(commands->FilterAndRescan());
    // The filter runs unattended (auto 1) and closes before the report generator opens with
    // FilterRunning still set. The generator is reset, then scans, then focus and close follow.
    EXPECT_EQ(log,
              QStringList({"load dizad_001.kvo", "files", "source dizad_001.kvo", "kalman create",
                           "kalman auto 1", "kalman run", "kalman close", "open repgen running=1",
                           "repgen reset", "repgen scan", "focus", "close"}));
    EXPECT_FALSE(commands->FilterRunning);
    EXPECT_FALSE(commands->Busy);
}

TEST_F(DiskLoggingTest, AFileThatLoadsEmptyOnlySwitchesToFiles)
{
    InstallGraphAndReport();
    LogOneStretch();
    loads = false;
    EXPECT_FALSE(commands->GraphLastFile());
    EXPECT_FALSE(commands->FilterAndRescan());
    // An empty load stops each command right after the switch to files, so there is no graph,
    // filter or close. Both return false.
    EXPECT_EQ(log, QStringList({"load dizad_001.kvo", "files", "load dizad_001.kvo", "files"}));
}

TEST_F(DiskLoggingTest, GraphAndFilterAreRefusedWhileTheFileIsBusyOrGone)
{
    InstallGraphAndReport();
    struct Case {
        const char *name;
        std::function<void()> arrange;
    };
    // Each case makes the last log unusable: it is still being written, the report generator is
    // scanning, or the file was removed.
    const Case cases[] = {
        {"logging", [this] { commands->NewFile(); }},
        {"report generator scanning",
         [this] {
             services.Report.RepGen = &repGen;
             repGen.Scanning = true;
         }},
        {"file deleted", [this] { QFile::remove(comms.LogFilePath); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh kept file is logged before each arrangement. The clean-up after the checks ends
        // any open logging and detaches the generator.
        LogOneStretch(1000);
        c.arrange();
        log.clear();
        EXPECT_FALSE(commands->GraphLastFile());
        EXPECT_FALSE(commands->FilterAndRescan());
        EXPECT_TRUE(log.isEmpty()) << log.join(QLatin1Char(',')).toStdString();
        commands->Writer().Stop();
        repGen.Scanning = false;
        services.Report.RepGen = nullptr;
    }
}

TEST_F(DiskLoggingTest, StopWithAutoFilterGoesStraightOnToFilterAndScan)
{
    InstallGraphAndReport();
    // With auto filter ticked, stopping runs the same filter-and-scan chain without a separate
    // command.
    commands->SetAutoFilter(true);
    commands->NewFile();
    for (int i = 1; i <= 30; ++i)
        Feed(i, 5);
    commands->StopLogging();
    EXPECT_FALSE(comms.LoggingOn);
    EXPECT_TRUE(log.contains(QStringLiteral("kalman run")));
    EXPECT_TRUE(log.contains(QStringLiteral("repgen scan")));
}

TEST_F(DiskLoggingTest, VoiceTagStartsWithTheNextLoggedLineAndStopsOnTheSecondPress)
{
    commands->NewFile();
    Feed(1, 0);
    Feed(2, 5);
    // The first press only asks for a tag and hides the record button. Recording starts with the
    // next logged line, at time 3, so the file name ends _000003.00.WAV.
    commands->ToggleVoiceTag();
    EXPECT_FALSE(commands->RecordVisible());
    Feed(3, 5);
    ASSERT_TRUE(commands->VoiceRecording());
    const QString base = QFileInfo(comms.LogFilePath).absolutePath() + QStringLiteral("/dizad_001");
    EXPECT_EQ(log.value(0), QStringLiteral("record ") + base + QStringLiteral("_000003.00.WAV"));
    // The second press stops the recording and shows the record button again.
    commands->ToggleVoiceTag();
    EXPECT_FALSE(commands->VoiceRecording());
    EXPECT_TRUE(commands->RecordVisible());
    EXPECT_EQ(log.value(1), QStringLiteral("stop recording"));

    // The marked line carries 160 on the status; the others do not.
    commands->Writer().Stop();
    QFile f(comms.LogFilePath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // The data lines follow the "[data]" header line. The 8 skips that marker and its CR LF.
    const QList<QByteArray> lines = text.mid(text.indexOf("[data]\r\n") + 8).split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("009 ")) << lines[0].constData();
    EXPECT_TRUE(lines[1].startsWith("009 ")) << lines[1].constData();
    // Lines one and two show only the 9 satellites. The tagged line shows 9 plus 160, which is
    // 169.
    EXPECT_TRUE(lines[2].startsWith("169 ")) << lines[2].constData();
}

TEST_F(DiskLoggingTest, WithoutAnInputDeviceOrWhenRecordingFailsLoggingGoesOn)
{
    // With no input device, the toggle leaves the button visible and no tag is requested.
    Make(false);
    commands->NewFile();
    Feed(1, 5);
    commands->ToggleVoiceTag();
    EXPECT_TRUE(commands->RecordVisible());
    EXPECT_FALSE(commands->Writer().VoiceTagRequested);

    Make(true);
    // When starting the recorder fails, one error naming the cause is reported, the button returns
    // and the log file stays open.
    recorder->FailStart = true;
    commands->NewFile();
    Feed(1.5, 5);
    commands->ToggleVoiceTag();
    Feed(2, 5);
    EXPECT_FALSE(commands->VoiceRecording());
    EXPECT_TRUE(commands->RecordVisible());
    const QStringList errors = notifier.Texts(TRecordingNotifier::TKind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("device busy")));
    Feed(3, 5);
    EXPECT_TRUE(comms.LogFileOpen);
}

TEST_F(DiskLoggingTest, TicksAreStoredForTheNextWindow)
{
    commands->SetLogContinuous(true);
    commands->SetAutoFilter(true);
    commands->SetVoiceTagging(true);
    // While logging continuously, the stored move threshold is 0.0. Auto filter is stored as
    // ticked.
    const TPcLogSettings stored = PcLogSettingsFromModel();
    EXPECT_EQ(stored.MoveThreshold, 0.0);
    EXPECT_TRUE(stored.AutoFilter);
    // A new command object still shows voice tagging as ticked. Unticking continuous logging
    // stores the fixture's 0.27 threshold again.
    Make(true);
    EXPECT_TRUE(commands->VoiceTagging());
    commands->SetLogContinuous(false);
    EXPECT_DOUBLE_EQ(PcLogSettingsFromModel().MoveThreshold, 0.27);
}

TEST_F(DiskLoggingTest, UntickingLogContinuouslyWhileLoggingEndsTheStretchAtTheNextStop)
{
    commands->SetLogContinuous(true);
    commands->NewFile();
    Feed(1, 0);
    Feed(2, 0);
    // Unticking mid-file lets the sample at time 3 be written, but the one at time 4 is not.
    commands->SetLogContinuous(false);
    Feed(3, 0);
    Feed(4, 0);
    const QString path = comms.LogFilePath;
    commands->Writer().Stop();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains(" 000003.00 "));
    EXPECT_FALSE(text.contains(" 000004.00 "));
}

TEST_F(DiskLoggingTest, TheLastLogBecomesTheMainRunAfterTheSwitchToFilesUnlessSomethingElseIs)
{
    struct Case {
        const char *name;
        std::function<void()> arrange;
        bool reloaded;
    };
    bool loadRequested = false;
    host.LoadRequested = [&] { return loadRequested; };
    // The last log is reloaded only when nothing else holds the files view: the user asked for a
    // load, a run is already named, the report grid is being handled, or the log is gone.
    const Case cases[] = {
        {"nothing loaded", [] {}, true},
        {"the user's own load", [&] { loadRequested = true; }, false},
        {"a run is loaded",
         [] { GlobalVariables->FileData.SetFileName(1, QStringLiteral("run.kvo")); }, false},
        {"result-grid click",
         [&] {
             services.Report.RepGen = &repGen;
             repGen.HandlingGrid = true;
         },
         false},
        {"log deleted", [&] { QFile::remove(comms.LogFilePath); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new kept log, no user load and an empty run name. Afterwards the
        // report generator hooks are cleared.
        LogOneStretch(500);
        loadRequested = false;
        GlobalVariables->FileData.SetFileName(1, QString());
        c.arrange();
        log.clear();
        // The return value and the logged load of the last file must agree.
        EXPECT_EQ(ReloadLastLog(comms, services, host), c.reloaded);
        EXPECT_EQ(log.contains(QStringLiteral("load ") + QFileInfo(comms.LogFilePath).fileName()),
                  c.reloaded);
        services.Report.RepGen = nullptr;
        repGen.HandlingGrid = false;
    }
}

} // namespace
