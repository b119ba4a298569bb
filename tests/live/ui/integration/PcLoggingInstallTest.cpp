// PC logging, the terminal and the relay as installed on the device link, against the simulated
// logger: the PC File Manager logs the stream into a numbered file; the terminal takes the
// port's input from the stream, stops logging and hides the window, and gives all of it back
// when it closes; going to files closes both. A window shown before the stream's channel names
// are read starts its log once the read has ended, and a later read ends the log it finds.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QPlainTextEdit>

#include <memory>

#include "../../../link/LinkTestSupport.h"
#include "../LiveUiSupport.h"
#include "LoggerSim.h"
#include "StreamGenerator.h"
#include "core/model/GlobalVariables.h"
#include "core/shell/CoreServices.h"
#include "link/LiveValues.h"
#include "link/PortSelection.h"
#include "link/StreamReceiver.h"
#include "link/ui/COMPortForm.h"
#include "link/ui/DeviceLinkSetup.h"
#include "live/ui/PcLoggingInstall.h"
#include "live/ui/Terminal.h"
#include "platform/MessageHub.h"
#include "platform/Notifier.h"
#include "platform/widgets/CommandRegistry.h"
#include "platform/widgets/ProgressToolbar.h"
#include "platform/widgets/Shell.h"
#include "setup/LoggerSetup.h"
#include "setup/SetupInstall.h"
#include "test_support.h"

namespace
{

class TFakeShell final : public TShell
{
public:
    QWidget *MainWidget() override { return &Window; }
    TProgressToolbarView &Progress() override { return ProgressDisplay; }
    void LinkNavigatorMenu(QMenu *) override {}
    QMenu *LinkedNavigatorMenu() const override { return nullptr; }
    void LinkActiveWindowNavigator() override {}
    void LinkLargeButtons(QMenu *, int) override {}
    void BlockToolWindows(bool block, bool) override { ToolsBlocked = block; }
    void SetMainCommandsEnabled(bool enabled) override { CommandsEnabled = enabled; }
    void SetFileCommandsEnabled(bool) override {}
    void AttachSnapping(QWidget *) override {}
    QRect ReadWindowPlacement(const QString &, const QRect &defaults) override { return defaults; }
    void WriteWindowPlacement(const QString &, const QRect &) override {}
    void ShowSourceFile(const QString &) override {}
    void ShowRunTimeLabel() override {}
    void RefreshSplitDisplays() override {}
    TCommandRegistry &Commands() override { return Registry; }

    QWidget Window;
    TProgressToolbarWidget ProgressDisplay;
    TCommandRegistry Registry{Window};
    bool ToolsBlocked = false;
    bool CommandsEnabled = true;
};

TEST(PcLoggingInstall, LogsTheStreamAndStepsAsideForTheTerminal)
{
    TRecordingNotifier notifier;
    TNotifierScope scope(notifier);
    TGlobalVariablesSetup setup;
    setup.CPUMeasureMilliseconds = 0;
    CreateGlobalVariables(setup);
    GlobalVariables->RealTimeMode = 1;
    {
        TServices services;
        TCoreServices core(services);
        core.Source.SetModel(GlobalVariables);
        core.Units.SetModel(GlobalVariables);
        TFakeShell shell;

        TStreamFormat format;
        format.Polynomial = uint16_t(GlobalVariables->Constants.CRCPolynomial);
        format.RateHz = 50;
        auto sim = std::make_unique<TLoggerSim>(format.Polynomial);
        sim->SetStreamSource(std::make_unique<TStreamGenerator>(format));
        sim->SetStreamTiming(20, 20);
        ASSERT_TRUE(sim->Start());

        TDeviceLinkHost linkHost;
        linkHost.Parent = &shell.Window;
        linkHost.TelemetryMode = true; // no set-up read: the stream counts from its first packet
        ASSERT_TRUE(InstallDeviceLink(services, &shell, linkHost));
        DeviceLink->PortForm().Ports().SelectPort(sim->PortName());
        ASSERT_TRUE(DeviceLink->OpenPort());
        Comms->StreamReady = 1;

        TPcLoggingHost host;
        host.CreateRecorder = [] { return std::make_unique<TFakeRecorder>(false); };
        InstallPcLogging(services, shell, host);
        ASSERT_TRUE(services.PcLogging.ShowDiskLogging);
        EXPECT_TRUE(DeviceLink->Receiver().Receivers.RelayMainPacket);

        services.PcLogging.ShowDiskLogging();
        ASSERT_TRUE(services.PcLogging.DiskLogging);
        ASSERT_TRUE(WaitUntil([] { return Comms->LogFileOpen && Comms->LogFileKept; }, 8000));
        const QString log = Comms->LogFilePath;
        EXPECT_TRUE(log.endsWith(QStringLiteral("/dizad_001.kvo"))) << log.toStdString();
        EXPECT_TRUE(log.startsWith(QFileInfo(DefaultLogFolder()).absoluteFilePath()));

        // The terminal has the port: no samples reach the live values, logging stops and the
        // PC-logging window is out of the way.
        int samples = 0;
        QObject watching;
        QObject::connect(&TMessageHub::Instance(), &TMessageHub::NewSample, &watching,
                         [&] { ++samples; });
        services.PcLogging.ShowTerminal();
        ASSERT_TRUE(services.PcLogging.TerminalOpen());
        EXPECT_FALSE(Comms->LoggingOn);
        EXPECT_TRUE(shell.ToolsBlocked);
        EXPECT_FALSE(shell.CommandsEnabled);
        auto *terminal = shell.Window.findChild<TTerminalForm *>();
        if (!terminal)
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *t = qobject_cast<TTerminalForm *>(w))
                    terminal = t;
        ASSERT_TRUE(terminal);
        Pump(100);
        samples = 0;
        ASSERT_TRUE(WaitUntil(
            [&] {
                return terminal->Session().Counters.Enabled ||
                       !terminal->Memo1->toPlainText().isEmpty();
            },
            3000));
        EXPECT_EQ(samples, 0);

        // Closed, everything comes back: samples, the window and a new log file.
        terminal->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(services.PcLogging.TerminalOpen());
        EXPECT_FALSE(shell.ToolsBlocked);
        EXPECT_TRUE(shell.CommandsEnabled);
        EXPECT_TRUE(Comms->LoggingOn);
        ASSERT_TRUE(WaitUntil([&] { return samples > 5; }, 5000));

        // Going to files closes the PC-logging window without asking.
        GlobalVariables->RealTimeMode = 1;
        core.Source.Switch(true);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(services.PcLogging.DiskLogging);
        EXPECT_TRUE(notifier.Texts(TRecordingNotifier::TKind::Question).isEmpty());

        RemovePcLogging(services);
        RemoveDeviceLink();
    }
    DestroyGlobalVariables();
}

// Going live with the Disk Logging option shows the window while the stream is not ready: the
// logger's channel names are read from the stream first, and the log must start once they are.
TEST(PcLoggingInstall, AWindowShownBeforeTheChannelNamesReadLogsOnceTheReadEnds)
{
    TRecordingNotifier notifier;
    TNotifierScope scope(notifier);
    TGlobalVariablesSetup setup;
    setup.CPUMeasureMilliseconds = 0;
    CreateGlobalVariables(setup);
    GlobalVariables->RealTimeMode = 1;
    {
        TServices services;
        TCoreServices core(services);
        core.Source.SetModel(GlobalVariables);
        core.Units.SetModel(GlobalVariables);
        TFakeShell shell;

        TStreamFormat format;
        format.Polynomial = uint16_t(GlobalVariables->Constants.CRCPolynomial);
        format.HeaderCode = StreamDAXO3;
        format.ChannelMask = 0x3FF;
        format.RateHz = 50;
        auto sim = std::make_unique<TLoggerSim>(format.Polynomial);
        sim->ApplyPersonality(TSimPersonality::ForFamily(1));
        sim->SetStreamSource(std::make_unique<TStreamGenerator>(format));
        sim->SetStreamTiming(5, 20);
        ASSERT_TRUE(sim->Start());

        TDeviceLinkHost linkHost;
        linkHost.Parent = &shell.Window;
        ASSERT_TRUE(InstallDeviceLink(services, &shell, linkHost));
        DeviceLink->CommandLayer().SetDelayScale(0.2);
        DeviceLink->CommandLayer().SetReplyTimeout(300);

        TLoggerSetupHost setupHost;
        setupHost.DataFolder = daxoTestHome() + QStringLiteral("/pclog-names");
        setupHost.CommandLayer = [] { return DAXO_Comms; };
        setupHost.LiveValues = [] { return Comms; };
        LinkPcLoggingToSetup(setupHost, services);
        InstallLoggerSetup(services, *GlobalVariables, setupHost);
        TPcLoggingHost host;
        host.CreateRecorder = [] { return std::make_unique<TFakeRecorder>(false); };
        InstallPcLogging(services, shell, host);

        // The switch to live has cleared the stream's readiness when the window shows.
        Comms->StreamReady = 0;
        services.PcLogging.ShowDiskLogging();
        ASSERT_TRUE(services.PcLogging.DiskLogging);
        EXPECT_FALSE(Comms->LoggingOn);

        DeviceLink->PortForm().Ports().SelectPort(sim->PortName());
        ASSERT_TRUE(DeviceLink->OpenPort());
        ASSERT_TRUE(WaitUntil([] { return Comms->LogFileOpen && Comms->LogFileKept; }, 15000))
            << "stream ready " << int(Comms->StreamReady) << ", logging " << int(Comms->LoggingOn);
        EXPECT_TRUE(QFileInfo::exists(TSetupLogFile::FolderFor(setupHost.DataFolder) +
                                      QLatin1Char('/') +
                                      TSetupLogFile::FileName(ReadSetupCANNames)))
            << "the names were read first";
        const QString first = Comms->LogFilePath;
        EXPECT_TRUE(QFileInfo::exists(first)) << first.toStdString();

        // A later exchange with the logger ends that log; the next file starts once it is over.
        TLoggerSetupService *read = services.Setup.EnsureLoggerSetup();
        ASSERT_TRUE(read);
        read->ReadSetup(ReadSetupCANNames);
        EXPECT_FALSE(Comms->LoggingOn) << "logging ran on through the exchange";
        ASSERT_TRUE(WaitUntil([] { return Comms->LogFileOpen; }, 15000));
        EXPECT_NE(Comms->LogFilePath, first);

        RemovePcLogging(services);
        RemoveLoggerSetup(services);
        RemoveDeviceLink();
    }
    DestroyGlobalVariables();
}

} // namespace
