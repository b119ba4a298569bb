// The PC-logging window as the user meets it: it logs from the moment it is shown, says why
// Graph and Record cannot be used, asks before closing in live mode, refuses to close while a
// command runs, and steps aside while the terminal has the port.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

#include "../../link/LiveModel.h"
#include "LiveUiSupport.h"
#include "core/model/GlobalVariables.h"
#include "core/settings/RegistryRoutines.h"
#include "core/settings/SettingsSections.h"
#include "link/LiveValues.h"
#include "link/StreamReceiver.h"
#include "live/ui/DiskLogging.h"
#include "live/ui/VoiceRecorder.h"
#include "platform/MessageHub.h"
#include "platform/Notifier.h"
#include "platform/ProgramModules.h"
#include "platform/Translations.h"

#include <QLabel>
#include <QScreen>

namespace
{

class DiskLoggingWindowTest : public ::testing::Test
{
protected:
    DiskLoggingWindowTest()
    {
        TRegistryRoutines::DeleteSection(Sections::LogFile);
        CreateLiveModel(&comms);
        Comms = &comms;
        comms.ChannelMask = 0x3;
        comms.LogFilePrefix = QStringLiteral("dizad_");
        settings.LogFolder = dir.path();
        host.Live = [] { return GlobalVariables && GlobalVariables->RealTimeMode; };
        host.LoadFile = [](const QString &) { return true; };
        host.ShowGraph = [] {};
    }
    ~DiskLoggingWindowTest() override
    {
        delete window;
        Comms = nullptr;
        DestroyGlobalVariables();
    }

    TDiskLogging *Open(bool device = true) { return Open(std::make_unique<TFakeRecorder>(device)); }
    TDiskLogging *Open(std::unique_ptr<TVoiceRecorder> recorder)
    {
        window = new TDiskLogging(services, nullptr, comms, &receiver, host, std::move(recorder),
                                  settings);
        return window;
    }

    QTemporaryDir dir;
    TComms comms;
    TGlobalVariables &Model = CreateLiveModel(&comms);
    TStreamReceiver receiver{comms, Model};
    TServices services;
    TDiskLoggingHost host;
    TPcLogSettings settings;
    QPointer<TDiskLogging> window;
    TRecordingNotifier notifier;
    TNotifierScope scope{notifier};
};

TEST_F(DiskLoggingWindowTest, ShowingArmsANewFileAndTheWindowIsTheSeamWhileItLives)
{
    Open()->show();
    EXPECT_EQ(services.PcLogging.DiskLogging, window.data());
    EXPECT_TRUE(comms.LoggingOn);
    EXPECT_FALSE(window->Start_Btn->isEnabled());
    EXPECT_TRUE(window->Stop_Btn->isEnabled());
    ASSERT_TRUE(receiver.Receivers.LogSample);

    delete window;
    EXPECT_EQ(services.PcLogging.DiskLogging, nullptr);
    EXPECT_FALSE(receiver.Receivers.LogSample);
    // Nothing is logged while the window does not exist.
    EXPECT_FALSE(comms.LoggingOn);
}

TEST_F(DiskLoggingWindowTest, GraphAndRecordSayWhyTheyCannotBeUsed)
{
    Open(false)->show();
    window->FunctionKey(3);
    EXPECT_FALSE(window->Graph_Btn->isEnabled());
    EXPECT_FALSE(window->Graph_Btn->toolTip().isEmpty());
    window->VoiceTagging_CheckBox->click();
    EXPECT_TRUE(window->VoiceTagging_GroupBox->isVisible());
    EXPECT_FALSE(window->Record_VoiceTag->isEnabled());
    EXPECT_EQ(window->Record_VoiceTag->toolTip(),
              QStringLiteral("No audio input device: voice tags cannot be recorded"));
    window->VoiceTagging_CheckBox->click();
    EXPECT_FALSE(window->VoiceTagging_GroupBox->isVisible());

    services.Graph.CreateMenu = [](QObject *) {};
    window->FunctionKey(7);
    window->FunctionKey(3);
    EXPECT_TRUE(window->Graph_Btn->isEnabled());
    EXPECT_TRUE(window->Graph_Btn->toolTip().isEmpty());
}

TEST_F(DiskLoggingWindowTest, WithoutTheSoundModuleRecordSaysSoAndLoggingGoesOn)
{
    QTemporaryDir noModule;
    UseProgramModuleFolders({noModule.path()});
    Open(CreateSystemVoiceRecorder())->show();
    UseProgramModuleFolders({});
    window->VoiceTagging_CheckBox->click();
    EXPECT_FALSE(window->Record_VoiceTag->isEnabled());
    const QString tip = window->Record_VoiceTag->toolTip();
    EXPECT_TRUE(tip.startsWith(QStringLiteral("The program's sound module"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(noModule.path())) << tip.toStdString();
    EXPECT_TRUE(comms.LoggingOn);
}

TEST_F(DiskLoggingWindowTest, ClosingInLiveModeAsksAndYesClearsTheOption)
{
    Open()->show();
    notifier.Answers = {TAnswer::No};
    window->close();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(GlobalVariables->Options.DiskLoggingOption, 1);

    window->Commands().Busy = true;
    window->close();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(notifier.Texts(TRecordingNotifier::TKind::Question).size(), 1);
    window->Commands().Busy = false;

    notifier.Answers = {TAnswer::Yes};
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
    EXPECT_EQ(GlobalVariables->Options.DiskLoggingOption, 0);
    EXPECT_FALSE(comms.LoggingOn);
}

TEST_F(DiskLoggingWindowTest, BlockingHidesOrDisablesAndGivesItBackWhereItWas)
{
    Open()->show();
    window->move(123, 77);
    const QPoint at = window->pos();
    window->SetBlocked(true, true);
    EXPECT_FALSE(window->isVisible());
    window->SetBlocked(false, true);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->pos(), at);
    window->SetBlocked(true, false);
    EXPECT_FALSE(window->isEnabled());
    window->SetBlocked(false, false);
    EXPECT_TRUE(window->isEnabled());
}

TEST_F(DiskLoggingWindowTest, AFolderThatCannotBeMadeIsReported)
{
    settings.LogFolder = QStringLiteral("/proc/no-such-place/Log Files");
    Open()->show();
    comms.SpeedKnots = 5;
    comms.Time = 1;
    window->Commands().Writer().LogSample();
    QCoreApplication::processEvents();
    const QStringList errors = notifier.Texts(TRecordingNotifier::TKind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Unable to create directory\n")));
    EXPECT_FALSE(comms.LoggingOn);
}

// The process may write files up to `bytes` only, as on a disk that has that much left; the
// signal a write past the limit raises is ignored, so the write fails with EFBIG instead.
class TFileSizeLimit
{
public:
    explicit TFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &FSaved);
        FSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = FSaved;
        limit.rlim_cur = bytes;
        FActive = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &FSaved);
        std::signal(SIGXFSZ, FSignal);
    }
    bool Active() const { return FActive; }

private:
    rlimit FSaved{};
    void (*FSignal)(int) = nullptr;
    bool FActive = false;
};

TEST_F(DiskLoggingWindowTest, AFullDiskStopsLoggingKeepsWholeLinesAndSaysWhere)
{
    settings.MoveThreshold = 0;
    Open()->show();
    auto sample = [&](int i) {
        comms.SavePreviousSample();
        comms.Time = 3600 + i * 0.05;
        comms.SpeedKnots = 20;
        comms.Satellites = 8;
        window->Commands().Writer().LogSample();
    };
    for (int i = 0; i < 5; ++i)
        sample(i);
    ASSERT_TRUE(comms.LogFileOpen);
    ASSERT_TRUE(window->Commands().Writer().Flush());
    const QString path = comms.LogFilePath;
    const qint64 before = QFileInfo(path).size();
    const QByteArray bytes = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const qint64 line = bytes.size() - bytes.lastIndexOf('\n', bytes.size() - 2) - 1;
    ASSERT_GT(line, 4);

    {
        // Room for two more lines and half of a third.
        TFileSizeLimit limit(rlim_t(before + 2 * line + line / 2));
        ASSERT_TRUE(limit.Active());
        for (int i = 5; i < 10; ++i)
            sample(i);
        window->Commands().Writer().Flush(); // as the size display does every five seconds
    }
    QCoreApplication::processEvents();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray kept = file.readAll();
    EXPECT_EQ(kept.size(), before + 2 * line) << "the cut line is gone, the whole ones stay";
    EXPECT_TRUE(kept.endsWith("\r\n"));
    EXPECT_TRUE(kept.startsWith(bytes));

    EXPECT_FALSE(comms.LoggingOn);
    EXPECT_FALSE(comms.LogFileOpen);
    EXPECT_TRUE(window->Start_Btn->isEnabled());
    const QString status = window->Status_Label->text();
    EXPECT_TRUE(status.startsWith(QStringLiteral("Logging stopped: unable to write to ")))
        << status.toStdString();
    EXPECT_TRUE(status.contains(QFileInfo(path).fileName()));
    EXPECT_TRUE(status.contains(QStringLiteral("File too large"))) << status.toStdString();
    const QStringList errors = notifier.Texts(TRecordingNotifier::TKind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(path));

    // Later samples write nothing, and the file is the user's: a new file never replaces it.
    sample(20);
    EXPECT_EQ(QFileInfo(path).size(), kept.size());
    window->Commands().NewFile();
    sample(21);
    EXPECT_NE(comms.LogFilePath, path);
    EXPECT_EQ(QFileInfo(path).size(), kept.size());
    EXPECT_EQ(window->Status_Label->text(), QStringLiteral("Logging"));
}

// A file also ends by itself, and logging goes on in the next: a short stretch under the auto
// filter is dropped, and a change of the logger's channels needs a new header. When the lines
// still held back cannot be written then, logging stops and says so as after any failed write,
// rather than arming the next file with the failure unseen and the status reading "Stopped".
TEST_F(DiskLoggingWindowTest, AFailedWriteAsAFileEndsByItselfStopsLoggingAndSaysWhere)
{
    const struct {
        const char *What;
        bool AutoFilter;
        double MoveThreshold;
        double LastKnots;         // the sample that ends the file
        uint32_t LastChannelMask; // and the channels it comes with
    } cases[] = {
        {"a short stretch ends under the auto filter", true, 0.27, 0.0, 0x3},
        {"the logger's channels change", false, 0.0, 20.0, 0x7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        QTemporaryDir folder;
        settings.LogFolder = folder.path();
        settings.AutoFilter = c.AutoFilter;
        settings.MoveThreshold = c.MoveThreshold;
        comms.ChannelMask = 0x3;
        notifier.Notices.clear();
        Open()->show();
        int i = 0;
        auto sample = [&](double knots) {
            comms.SavePreviousSample();
            comms.Time = 3600 + i++ * 0.05;
            comms.SpeedKnots = knots;
            comms.Satellites = 8;
            window->Commands().Writer().LogSample();
        };
        sample(0);
        for (int k = 0; k < 5; ++k)
            sample(20); // under a second: every line is still held back
        ASSERT_TRUE(comms.LogFileOpen);
        const QString path = comms.LogFilePath;
        const qint64 header = QFileInfo(path).size();
        {
            TFileSizeLimit limit(rlim_t(header + 10));
            ASSERT_TRUE(limit.Active());
            comms.ChannelMask = c.LastChannelMask;
            sample(c.LastKnots);
            sample(20);
        }
        QCoreApplication::processEvents();

        EXPECT_FALSE(comms.LoggingOn);
        EXPECT_EQ(QFileInfo(path).size(), header);
        EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files).size(), 1)
            << "no new file is armed";
        const QString status = window->Status_Label->text();
        EXPECT_TRUE(status.startsWith(QStringLiteral("Logging stopped: unable to write to ")))
            << status.toStdString();
        const QStringList errors = notifier.Texts(TRecordingNotifier::TKind::Error);
        EXPECT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.value(0).contains(path)) << errors.value(0).toStdString();
        delete window;
    }
}

TEST_F(DiskLoggingWindowTest, SamplesWhileLoggingIsOffReplaceWaitingForComms)
{
    // The set-up read still runs when the window is shown: logging cannot start yet.
    comms.StreamReady = 0;
    Open()->show();
    EXPECT_FALSE(comms.LoggingOn);
    EXPECT_EQ(window->Status_Label->text(), QStringLiteral("Waiting for comms"));
    TMessageHub::Instance().Send(WM_NEWSAMPLE);
    EXPECT_EQ(window->Status_Label->text(), QStringLiteral("Stopped"));
    TMessageHub::Instance().Send(WM_NOCOMMS);
    EXPECT_EQ(window->Status_Label->text(), QStringLiteral("Waiting for comms"));
}

// While lap timing runs, a stop after a kept stretch does not take the program to files under it
// (its laps would go, and the live samples with them): logging goes on in the same file, as with
// the filter off, and F5 and F8 wait too. Once lap timing has closed the filter runs again.
TEST_F(DiskLoggingWindowTest, WhileLapTimingRunsTheAutoFilterWaitsAndLoggingGoesOn)
{
    QStringList loads;
    host.LoadFile = [&](const QString &path) {
        loads << QFileInfo(path).fileName();
        return false; // an empty file: the chain ends after the load
    };
    host.ShowGraph = [] {};
    services.Graph.CreateMenu = [](QObject *) {};
    services.Graph.CreateKalmanFilter = [](QObject *) {};
    services.Report.CreateRepGen = [](QObject *) {};
    settings.AutoFilter = true;
    services.LapTiming.ResetLapTiming = [] {}; // lap timing is open
    Open()->show();
    int i = 0;
    auto stretch = [&] {
        // Longer than a short file, then one stationary sample.
        for (int k = 0; k <= TPcLogWriter::LinesToKeep + 5; ++k) {
            comms.SavePreviousSample();
            comms.Time = 3600 + 0.05 * i++;
            comms.SpeedKnots = k <= TPcLogWriter::LinesToKeep + 4 ? 20 : 0;
            comms.Satellites = 8;
            window->Commands().Writer().LogSample();
        }
        QCoreApplication::processEvents();
    };
    stretch();
    const QString first = comms.LogFilePath;
    EXPECT_TRUE(comms.LoggingOn);
    EXPECT_TRUE(comms.LogFileOpen);
    EXPECT_TRUE(loads.isEmpty());
    EXPECT_EQ(window->Status_Label->text(), QStringLiteral("Waiting for movement"));
    window->FunctionKey(3); // the user's own stop
    for (int key : {5, 8})
        window->FunctionKey(key);
    QCoreApplication::processEvents();
    EXPECT_TRUE(loads.isEmpty()) << loads.join(u',').toStdString();
    EXPECT_FALSE(comms.LoggingOn);

    services.LapTiming.ResetLapTiming = nullptr; // lap timing has closed
    window->FunctionKey(2);
    stretch();
    QCoreApplication::processEvents();
    EXPECT_EQ(comms.LogFilePath, first);
    EXPECT_EQ(loads, QStringList{QFileInfo(first).fileName()});
}

} // namespace

// In every language the window stays on the screen, also where it opens at the screen's right
// edge and its texts (French and Italian are the longest) make it wider than in English.
TEST_F(DiskLoggingWindowTest, TheWindowStaysOnTheScreenInEveryLanguage)
{
    for (int language : {LanguageEnglish, LanguageFrench, LanguageGerman, LanguageItalian}) {
        SetLanguage(language);
        Open();
        const QRect area = window->screen()->availableGeometry();
        // Where the English window stood at the right edge, as a stored place brings it back.
        window->move(area.right() - 300, area.top() + 200);
        window->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(area.contains(window->frameGeometry()))
            << "language " << language << ": " << window->frameGeometry().right() << " > "
            << area.right();
        // A longer status widens it while shown.
        window->Status_Label->setText(QString(80, QLatin1Char('x')));
        QCoreApplication::processEvents();
        EXPECT_TRUE(area.contains(window->frameGeometry())) << "language " << language;
        delete window;
    }
    SetLanguage(LanguageEnglish);
}
