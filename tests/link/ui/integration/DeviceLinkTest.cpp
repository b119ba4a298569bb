// The installed device link against the simulated logger on a real pseudo-terminal: the port
// menu offers the simulator's announced port, choosing it brings live samples into the live
// values, the buffer-full warning and the Abort button act on the real stream and exchange,
// and removing the link leaves nothing open or registered behind.
#include "../../LinkTestSupport.h"
#include "LoggerSim.h"
#include "StreamGenerator.h"
#include "core/model/GlobalVariables.h"
#include "core/settings/RegistryRoutines.h"
#include "core/shell/CoreServices.h"
#include "link/CommandLayer.h"
#include "link/LiveValues.h"
#include "link/PortSelection.h"
#include "link/StreamReceiver.h"
#include "link/UsbDetection.h"
#include "link/ui/COMBufferWarning.h"
#include "link/ui/COMPortForm.h"
#include "link/ui/CommsProgress.h"
#include "link/ui/DeviceLinkSetup.h"
#include "platform/MessageHub.h"
#include "platform/Notifier.h"
#include "platform/widgets/CommandRegistry.h"
#include "platform/widgets/ProgressToolbar.h"
#include "platform/widgets/Shell.h"
#include "seams/Services.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
class TNoUsbDevices final : public TUsbDeviceSource
{
public:
    QList<TUsbSerialDevice> SerialDevices() override { return {}; }
};

// What a receiver of the new-sample message saw.
struct TSeen {
    double Time;
    double Latitude;
    double SpeedKnots;
};
} // namespace

class DeviceLinkTest : public ::testing::Test
{
protected:
    DeviceLinkTest() : FScope(Notes) {}

    void SetUp() override
    {
        TGlobalVariablesSetup setup;
        setup.CPUMeasureMilliseconds = 0;
        CreateGlobalVariables(setup);
        GlobalVariables->RealTimeMode = 1;

        Options.addAction(QStringLiteral("Units"));
        Baud.addAction(QStringLiteral("115200"));
        Options.addMenu(&Baud)->setVisible(false);
        Host.Parent = &MainWindow;
        Host.PortMenuParent = &Options;
        Host.LanguageMenuParent = &Options;
        Host.BaudRateMenu = &Baud;
        Host.LinkNavigatorMenu = [this](QMenu *menu) { Linked.append(menu); };
        Host.ShowStreamStatus = SourceStatusWriter(&Source2, &TESource);
        Host.UsbDevices = &Devices;

        auto &hub = TMessageHub::Instance();
        QObject::connect(&hub, &TMessageHub::NewSample, &Watching, [this] {
            Seen.append({Comms->Time, Comms->Latitude, Comms->SpeedKnots});
        });
        QObject::connect(&hub, &TMessageHub::NoComms, &Watching, [this] { ++NoComms; });
    }

    void TearDown() override
    {
        RemoveDeviceLink();
        Sim.reset();
        DestroyGlobalVariables();
    }

    // A simulated logger announced where the port list looks, streaming the synthetic lap;
    // its CRC is the edition's unless another polynomial is given.
    TStreamGenerator *StartSim(uint16_t polynomial = 0)
    {
        QDir().mkpath(AnnouncedPortsFolder());
        SimPort = AnnouncedPortsFolder() + QStringLiteral("/logger-sim");
        Format.Polynomial =
            polynomial ? polynomial : uint16_t(GlobalVariables->Constants.CRCPolynomial);
        Format.RateHz = 50;
        Sim = std::make_unique<TLoggerSim>(Format.Polynomial);
        auto source = std::make_unique<TStreamGenerator>(Format);
        TStreamGenerator *generator = source.get();
        Sim->SetStreamSource(std::move(source));
        Sim->SetStreamTiming(20, 20);
        return Sim->Start(SimPort) ? generator : nullptr;
    }

    // Opens the "COM Port" submenu as the user does and finds the item of a port.
    QAction *PortItem(const QString &name)
    {
        QMenu *menu = DeviceLink->PortForm().PortSubmenu();
        if (!menu)
            return nullptr;
        emit menu->aboutToShow();
        for (QAction *item : DeviceLink->PortForm().PortItems()) {
            if (item->data().toString() == name)
                return item;
        }
        return nullptr;
    }

    // The simulator's port chosen (it may be the stored choice already) and open.
    bool ChooseSim()
    {
        DeviceLink->PortForm().Ports().SelectPort(SimPort);
        return DeviceLink->SelectedPort() == SimPort && DeviceLink->OpenPort();
    }

    bool SamplesArrive(int count = 5)
    {
        const qsizetype start = Seen.size();
        return WaitUntil([&] { return Seen.size() >= start + count; }, 5000);
    }

    TServices Services;
    TDeviceLinkHost Host;
    QWidget MainWindow;
    QMenu Options;
    QMenu Baud;
    QLabel Source2;
    QLabel TESource;
    QList<QMenu *> Linked;
    TNoUsbDevices Devices;
    TRecordingNotifier Notes;
    TStreamFormat Format;
    QString SimPort;
    std::unique_ptr<TLoggerSim> Sim;
    QList<TSeen> Seen;
    int NoComms = 0;
    QObject Watching;

private:
    TNotifierScope FScope;
};

TEST_F(DeviceLinkTest, ChoosingTheSimulatorFromThePortMenuBringsLiveSamples)
{
    TStreamGenerator *generator = StartSim();
    ASSERT_TRUE(generator);
    ASSERT_TRUE(InstallDeviceLink(Services, nullptr, Host));
    ASSERT_EQ(Options.actions().first(), DeviceLink->PortForm().PortSubmenu()->menuAction());

    QAction *item = PortItem(SimPort);
    ASSERT_TRUE(item) << "the announced simulator is not offered";
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    ASSERT_TRUE(DeviceLink->PortForm().Ports().Port().IsOpen());
    EXPECT_EQ(DeviceLink->SelectedPort(), SimPort);
    QString stored;
    TRegistryRoutines::ReadWriteString(u"\\Options", u"CommPort", false, RegRead, stored);
    EXPECT_EQ(stored, SimPort);

    ASSERT_TRUE(SamplesArrive());
    // The values are the ones the simulator sent for that moment of its lap.
    const TSeen last = Seen.last();
    const int index = int(std::lround((last.Time - 12 * 3600.0) * Format.RateHz));
    const TStreamSample sent = generator->SyntheticSample(index);
    EXPECT_NEAR(last.Latitude, sent.Latitude, 0.6e-5);
    EXPECT_NEAR(last.SpeedKnots, sent.SpeedKnots, 0.006);
    EXPECT_EQ(Source2.text(), QStringLiteral("Serial data OK"));
    EXPECT_TRUE(Source2.styleSheet().contains(QStringLiteral("#008000")));

    // The item shows the port connected once the menu looks again.
    item = PortItem(SimPort);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->icon().cacheKey(), DeviceLink->PortForm().Image(ImageConnected).cacheKey());
    EXPECT_TRUE(Notes.Notices.isEmpty());
}

TEST_F(DeviceLinkTest, BaudRateItemsSetTheLinesRateWhileShownAndClosingGivesTheLoggersBack)
{
    QAction *fast = Baud.actions().first();
    fast->setCheckable(true);
    QAction *slow = Baud.addAction(QStringLiteral("9600"));
    slow->setData(9600);
    slow->setCheckable(true);
    ASSERT_TRUE(StartSim());
    ASSERT_TRUE(InstallDeviceLink(Services, nullptr, Host));
    ASSERT_TRUE(ChooseSim());
    TSerialPortInterface &port = DeviceLink->PortForm().Ports().Port();
    EXPECT_EQ(port.BaudRate(), 115200);
    EXPECT_TRUE(fast->isChecked());
    EXPECT_TRUE(DeviceLink->PortForm().PortSubmenu()->actions().contains(Baud.menuAction()));
    EXPECT_FALSE(Baud.menuAction()->isVisible()) << "hidden until the terminal opens";

    DeviceLink->PortForm().ShowBaudRates(true);
    EXPECT_TRUE(Baud.menuAction()->isVisible());
    slow->trigger();
    EXPECT_EQ(port.BaudRate(), 9600);
    EXPECT_EQ(Sim->ProgramLineRate(), 9600) << "the open line itself runs at the new rate";
    EXPECT_TRUE(slow->isChecked());
    EXPECT_FALSE(fast->isChecked());

    DeviceLink->PortForm().ShowBaudRates(false);
    EXPECT_FALSE(Baud.menuAction()->isVisible());
    EXPECT_EQ(port.BaudRate(), 115200);
    EXPECT_EQ(Sim->ProgramLineRate(), 115200);
    EXPECT_TRUE(fast->isChecked());
    EXPECT_TRUE(SamplesArrive());
}

TEST_F(DeviceLinkTest, AFullBacklogWarnsAndShowsTheBufferFullStatus)
{
    ASSERT_TRUE(StartSim());
    ASSERT_TRUE(InstallDeviceLink(Services, nullptr, Host));
    ASSERT_TRUE(ChooseSim());
    ASSERT_TRUE(SamplesArrive());
    TCOMBufferWarning *warning = DeviceLink->BufferWarning();
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning, COMBufferWarning);
    EXPECT_FALSE(warning->isVisible());

    // Every backlog counts as full now: the live windows are skipped and the user is warned.
    Comms->BufferFullThreshold = 0;
    const int delivered = int(Seen.size());
    ASSERT_TRUE(WaitUntil([&] { return warning->isVisible(); }));
    EXPECT_EQ(Source2.text(), QStringLiteral("COMM Buffer full"));
    EXPECT_TRUE(Source2.styleSheet().contains(QStringLiteral("#ff0000")));
    EXPECT_TRUE(TESource.styleSheet().contains(QStringLiteral("#ff0000")));
    Pump(100);
    EXPECT_LE(Seen.size(), delivered + 1); // at most the sample already under way

    // Closed by the user, it comes back while the backlog stays full...
    warning->close();
    ASSERT_TRUE(WaitUntil([&] { return warning->isVisible(); }));
    // ...unless the user ticked the box.
    warning->DontShow_Check->setChecked(true);
    warning->close();
    Pump(150);
    EXPECT_FALSE(warning->isVisible());

    // A drained backlog brings the samples and the good status back.
    Comms->SetPortKind(0);
    ASSERT_TRUE(SamplesArrive());
    EXPECT_EQ(Source2.text(), QStringLiteral("Serial data OK"));
}

TEST_F(DeviceLinkTest, TheStatusSaysWhetherValidPacketsArrive)
{
    // A logger of the other editions: its packets fail this edition's CRC.
    const uint16_t ours = uint16_t(GlobalVariables->Constants.CRCPolynomial);
    ASSERT_TRUE(StartSim(ours == 0x1021 ? 0x8005 : 0x1021));
    ASSERT_TRUE(InstallDeviceLink(Services, nullptr, Host));
    ASSERT_TRUE(ChooseSim());
    ASSERT_TRUE(WaitUntil([] { return Comms->MainCRCErrors >= 5; }));
    EXPECT_EQ(Source2.text(), QStringLiteral("No valid serial data"));
    EXPECT_TRUE(Source2.styleSheet().contains(QStringLiteral("#ff0000")));
    EXPECT_TRUE(Seen.isEmpty());

    // The right logger on the same port, chosen again: its packets are good.
    Sim.reset();
    ASSERT_TRUE(WaitUntil([] { return !DeviceLink->PortForm().Ports().Port().IsOpen(); }));
    ASSERT_TRUE(StartSim());
    QAction *item = PortItem(SimPort);
    ASSERT_TRUE(item);
    item->trigger();
    ASSERT_TRUE(SamplesArrive());
    EXPECT_EQ(Source2.text(), QStringLiteral("Serial data OK"));
}

TEST_F(DeviceLinkTest, AbortEndsARunningExchangeWithoutTheNoResponseMessage)
{
    ASSERT_TRUE(StartSim());
    ASSERT_TRUE(InstallDeviceLink(Services, nullptr, Host));
    ASSERT_TRUE(ChooseSim());
    Sim->Faults().Silent = true;
    TDAXO_Comms &commands = DeviceLink->CommandLayer();
    EXPECT_EQ(&commands, DAXO_Comms);
    // Long enough that a loaded machine's stalls cannot stretch one wait into what looks like
    // two, which is what the upper bound below tells apart.
    const int timeout = 2000;
    commands.SetReplyTimeout(timeout);
    auto *toolbar = dynamic_cast<TProgressToolbarWidget *>(&DeviceLink->ProgressToolbar());
    ASSERT_TRUE(toolbar); // no toolbar lent: the link shows its own

    commands.ShowProgress();
    EXPECT_TRUE(toolbar->ToolbarVisible());
    EXPECT_EQ(Linked.last(), DeviceLink->Progress().Comms_Menu());
    QTimer::singleShot(50, toolbar->AbortButton(), &QToolButton::click);
    QElapsedTimer elapsed;
    elapsed.start();
    const QByteArray reply = commands.SendCommandEx(0x0A, 5, 4, 3, true, true, {});
    EXPECT_TRUE(reply.isEmpty());
    EXPECT_EQ(commands.Abort, 1);
    // The wait under way runs to its end; no further wait starts. (Qt's coarse timers may end
    // a wait 5 % early, so two waits take at least 1.9 of one.)
    EXPECT_GE(elapsed.elapsed(), timeout * 9 / 10);
    EXPECT_LT(elapsed.elapsed(), timeout * 19 / 10);
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Info),
              QStringList{
                  QStringLiteral("Aborting Set-up\nPlease power cycle unit after leaving set-up")});
    EXPECT_EQ(toolbar->Label(TProgressLabel::Title), QStringLiteral("Aborting Set-up"));

    commands.HideProgress();
    EXPECT_FALSE(toolbar->ToolbarVisible());
    EXPECT_EQ(Linked.last(), nullptr);
}

TEST_F(DeviceLinkTest, FileModeClosesThePortAndSilencesTheNoDataMessage)
{
    ASSERT_TRUE(StartSim());
    ASSERT_TRUE(InstallDeviceLink(Services, nullptr, Host));
    DeviceLink->Receiver().SetSilenceInterval(80);
    ASSERT_TRUE(ChooseSim());
    ASSERT_TRUE(SamplesArrive());

    Sim->SetStreaming(false);
    ASSERT_TRUE(WaitUntil([this] { return NoComms >= 2; })); // and again while it lasts

    GlobalVariables->RealTimeMode = 0;
    DeviceLink->EnterFileMode();
    EXPECT_FALSE(DeviceLink->PortForm().Ports().Port().IsOpen());
    NoComms = 0;
    Pump(300);
    EXPECT_EQ(NoComms, 0);

    // Back to live: the stored port opens again and the stream comes with it.
    GlobalVariables->RealTimeMode = 1;
    DeviceLink->EnterLiveMode();
    Sim->SetStreaming(true);
    ASSERT_TRUE(DeviceLink->OpenPort());
    EXPECT_TRUE(SamplesArrive());
}

TEST_F(DeviceLinkTest, RemovingTheLinkLeavesNothingBehindAndItInstallsAgain)
{
    ASSERT_TRUE(StartSim());
    Host.UsbDevices = nullptr; // the system's own devices, as the program watches them
    ASSERT_TRUE(InstallDeviceLink(Services, nullptr, Host));
    EXPECT_EQ(InstallDeviceLink(Services, nullptr, Host), DeviceLink); // once only
    ASSERT_TRUE(ChooseSim());
    ASSERT_TRUE(SamplesArrive());
    DeviceLink->CommandLayer().ShowProgress();
    QPointer<TCOMBufferWarning> warning = DeviceLink->BufferWarning();

    RemoveDeviceLink();
    EXPECT_EQ(DeviceLink, nullptr);
    EXPECT_EQ(DAXO_Comms, nullptr);
    EXPECT_EQ(Comms, nullptr);
    EXPECT_EQ(PortSelection, nullptr);
    EXPECT_EQ(COMPortForm, nullptr);
    EXPECT_EQ(COMBufferWarning, nullptr);
    EXPECT_TRUE(warning.isNull());
    EXPECT_EQ(Options.actions().size(), 1); // only the main window's own item
    EXPECT_FALSE(Baud.menuAction()->isVisible());
    EXPECT_EQ(Linked.last(), nullptr); // the navigator has its own menu back
    EXPECT_EQ(TSerialPortFactory::Probe(SimPort), TPortProbe::Free);

    // A new start takes the stored port up again.
    ASSERT_TRUE(InstallDeviceLink(Services, nullptr, Host));
    EXPECT_EQ(DeviceLink->SelectedPort(), SimPort);
    ASSERT_TRUE(DeviceLink->OpenPort());
    EXPECT_TRUE(SamplesArrive());
}

TEST_F(DeviceLinkTest, TheLinkOutlivesTheMainWindowItWasGivenSafely)
{
    // At exit the main window may go first, taking its menus, labels and toolbar with it.
    auto *main = new QWidget;
    auto *options = new QMenu(main);
    auto *baud = new QMenu(main);
    options->addMenu(baud)->setVisible(false);
    auto *toolbar = new QWidget(main);
    auto *title = new QLabel(toolbar);
    auto *bar = new QProgressBar(toolbar);
    auto *status = new QLabel(main);
    Host.Parent = main;
    Host.PortMenuParent = options;
    Host.LanguageMenuParent = options;
    Host.BaudRateMenu = baud;
    Host.ProgressToolbar =
        std::make_shared<TWidgetProgressToolbar>(toolbar, title, title, title, bar);
    Host.ShowStreamStatus = SourceStatusWriter(status, status);
    ASSERT_TRUE(InstallDeviceLink(Services, nullptr, Host));
    DeviceLink->CommandLayer().ShowProgress();
    EXPECT_FALSE(toolbar->isHidden());

    delete main;
    EXPECT_EQ(COMBufferWarning, nullptr);
    DeviceLink->CommandLayer().HideProgress();
    Host.ShowStreamStatus(QStringLiteral("Serial data OK"), Qt::green);
    RemoveDeviceLink();
    EXPECT_EQ(Comms, nullptr);
    EXPECT_EQ(PortSelection, nullptr);
}

namespace
{
// The main window as a subsystem's install sees it: a Tools menu and the progress display.
class TFakeShell final : public TShell
{
public:
    TFakeShell()
    {
        Tools = new QMenu(&Window);
        Tools->setObjectName(QStringLiteral("Tools_Item"));
        Tools->addAction(QStringLiteral("Export Data"))
            ->setObjectName(QStringLiteral("ExportData_Menu"));
    }
    QWidget *MainWidget() override { return &Window; }
    TProgressToolbarView &Progress() override { return ProgressDisplay; }
    void LinkNavigatorMenu(QMenu *menu) override { Linked = menu; }
    QMenu *LinkedNavigatorMenu() const override { return Linked; }
    void LinkActiveWindowNavigator() override {}
    void LinkLargeButtons(QMenu *menu, int) override { Linked = menu; }
    void BlockToolWindows(bool, bool) override {}
    void SetMainCommandsEnabled(bool) override {}
    void SetFileCommandsEnabled(bool) override {}
    void AttachSnapping(QWidget *) override {}
    QRect ReadWindowPlacement(const QString &, const QRect &defaults) override { return defaults; }
    void WriteWindowPlacement(const QString &, const QRect &) override {}
    void ShowSourceFile(const QString &) override {}
    void ShowRunTimeLabel() override {}
    void RefreshSplitDisplays() override {}
    TCommandRegistry &Commands() override { return Registry; }

    QWidget Window;
    QMenu *Tools;
    TProgressToolbarWidget ProgressDisplay;
    TCommandRegistry Registry{Window};
    QMenu *Linked = nullptr;
};
} // namespace

TEST_F(DeviceLinkTest, InstalledInAShellTheLinkServesTheSourceSwitchAndAddsItsColdStart)
{
    TCoreServices core(Services);
    core.Source.SetModel(GlobalVariables);
    core.Units.SetModel(GlobalVariables);
    TFakeShell shell;
    Host.LinkNavigatorMenu = nullptr;
    ASSERT_TRUE(StartSim());
    ASSERT_TRUE(InstallDeviceLink(Services, &shell, Host));
    ASSERT_TRUE(ChooseSim());
    EXPECT_EQ(&DeviceLink->ProgressToolbar(), &shell.Progress());
    ASSERT_TRUE(core.Source.HasLink());
    EXPECT_EQ(core.Source.PortName(), SimPort);
    EXPECT_TRUE(core.Source.PortOpen());

    // Live only, in the Tools menu ahead of the exports.
    QAction *coldStart = shell.Window.findChild<QAction *>(QStringLiteral("rtColdStart_Item"));
    ASSERT_TRUE(coldStart);
    EXPECT_EQ(shell.Tools->actions().indexOf(coldStart), 0);
    EXPECT_EQ(coldStart->text(), QStringLiteral("ColdStart"));
    shell.Registry.UpdateEnabled(true);
    EXPECT_FALSE(coldStart->isEnabled());
    shell.Registry.UpdateEnabled(false);
    EXPECT_TRUE(coldStart->isEnabled());
    coldStart->trigger();
    EXPECT_TRUE(WaitUntil([&] { return Sim->ColdStarts() == 1; }));

    // Going to files closes the port through the switch; the link's exchanges show their
    // progress in the shell's display with its menu in the shell's navigator.
    GlobalVariables->RealTimeMode = 1;
    core.Source.Switch(true);
    EXPECT_FALSE(DeviceLink->PortForm().Ports().Port().IsOpen());
    DeviceLink->CommandLayer().ShowProgress();
    EXPECT_TRUE(shell.ProgressDisplay.ToolbarVisible());
    EXPECT_EQ(shell.Linked, DeviceLink->Progress().Comms_Menu());
    DeviceLink->CommandLayer().HideProgress();

    RemoveDeviceLink();
    EXPECT_FALSE(core.Source.HasLink());
}
