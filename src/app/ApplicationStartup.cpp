#include "app/ApplicationStartup.h"
#include "app/PcLoggingHost.h"

#include "config/desktop/ui/DesktopInstall.h"
#include "config/exports/ui/UtilityWindows.h"
#include "config/ui/ConfigInstall.h"
#include "core/model/GlobalVariables.h"
#include "core/settings/RegistryRoutines.h"
#include "core/settings/SettingsSections.h"
#include "core/shell/CoreServices.h"
#include "core/shell/InstanceMessages.h"
#include "core/shell/Startup.h"
#include "core/ui/FileRoutinesWindow.h"
#include "core/ui/InstanceChannel.h"
#include "core/ui/MainTexts.h"
#include "core/ui/MainWindow.h"
#include "core/ui/SplashScreen.h"
#include "graph/analysis/ui/AnalysisWindows.h"
#include "graph/drift/ui/DriftTools.h"
#include "graph/ui/GraphMenu.h"
#include "link/CommandLayer.h"
#include "link/LiveValues.h"
#include "link/PortSelection.h"
#include "link/SerialPort.h"
#include "link/ui/COMBufferWarning.h"
#include "link/ui/COMPortForm.h"
#include "link/ui/DeviceLinkSetup.h"
#include "live/ui/DAXODataMenu.h"
#include "live/ui/LapTimingWindow.h"
#include "live/ui/PcLoggingInstall.h"
#include "modules/outputs/ui/OutputDialogs.h"
#include "modules/outputs/ui/OutputTestWindows.h"
#include "modules/outputs/ui/SpeedSensorOutputDialog.h"
#include "platform/PoolWork.h"
#include "platform/SettingsStore.h"
#include "platform/StartupWork.h"
#include "platform/Translations.h"
#include "platform/widgets/MessageBoxNotifier.h"
#include "report/ui/RepGen.h"
#include "report/ui/ReportInstall.h"
#include "seams/Services.h"
#include "setup/SetupInstall.h"
#include "setup/SetupTexts.h"
#include "setup/ui/SetupWindows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <future>

Q_LOGGING_CATEGORY(lcStartup, "app.startup")

namespace
{
// Takes the hand-over messages once the main window exists, and opens the program's own
// command line when the main window is first activated.
// Lap timing's gate-width and number-of-splits items are the main window's services.
TLapTimingHost LapTimingHostOf(TMain &main, TServices &services)
{
    TLapTimingHost host;
    host.LoadCircuitFile = [&main, &services] {
        TFileRoutinesWindow *routines = TFileRoutinesWindow::Ensure(main, services.Graph);
        routines->Routines().OpenFilterIndex = 2;
        return routines->LoadFile(4, false, false, false, false);
    };
    host.ReleaseCircuitFile = [] {
        if (!KVO_File_Routines || TFileRoutinesWindow::OperationRunning())
            return;
        KVO_File_Routines->Routines().AllocateRunChannels(4, false, 0);
        KVO_File_Routines->close();
    };
    host.GateWidthCaption = [&main](QString *value) { return main.GateWidthCaption(value); };
    host.SetGateWidth = [&main](const QString &text) { main.SetGateWidth(text); };
    host.MaxSplitsCaption = [&main] { return main.MaxSplitsCaption(); };
    host.AskMaxSplits = [&main] { main.AskMaxSplits(); };
    return host;
}

class TCheckPrevInst : public QObject
{
public:
    TCheckPrevInst(TInstanceChannel &channel, TMain &main, const QStringList &arguments)
        : QObject(&main), FMain(main), FCommandLine(JoinArguments(arguments))
    {
        // Against the folder the program was started in, as a second launch's file is: the
        // run keeps this path, and a configuration file saved with it would otherwise name a
        // file looked up in whatever folder a later start happens to stand in.
        if (!FCommandLine.isEmpty())
            FCommandLine = QFileInfo(FCommandLine).absoluteFilePath();
        CommandLinePending = !arguments.isEmpty();
        connect(&channel, &TInstanceChannel::HandOverReceived, this,
                [this](const QString &joined) { Restore(joined); });
        main.installEventFilter(this);
    }

    bool CommandLinePending = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &FMain && event->type() == QEvent::WindowActivate && CommandLinePending) {
            CommandLinePending = false;
            const QString joined = FCommandLine;
            // Opened from the event loop, not from inside the activation, and after the
            // desktop the start restores once the main window is drawn: that load would
            // close the graph windows the file opens.
            StartupWork::Defer(&FMain, [this, joined] { FMain.OpenHandedOverFile(joined); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Restore(const QString &joined)
    {
        if (FMain.isMinimized())
            FMain.showNormal();
        else {
            FMain.raise();
            FMain.activateWindow();
        }
        FMain.OpenHandedOverFile(joined);
    }

    TMain &FMain;
    QString FCommandLine;
};

// The main window's first paint: the user sees the program from the next turn of the event
// loop on (being shown is not enough: nothing is drawn yet then). The work the start-up held
// back runs from there; the start-up benchmark's end point is there too.
class TFirstPaintWatch : public QObject
{
public:
    // What the start-up benchmark waits for before the program quits.
    enum class TQuit {
        Never,
        // The main window drawn: "shown".
        WhenShown,
        // Then every window the start opened drawn too, the restored desktop's among them:
        // "shown", later "desktop".
        WhenDesktopShown,
    };

    TFirstPaintWatch(TMain &main, TQuit quit) : QObject(&main), FMain(main), FQuit(quit)
    {
        main.installEventFilter(this);
        if (FQuit == TQuit::WhenDesktopShown) {
            qApp->installEventFilter(this);
            // The splash has been drawn before the main window is made.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible())
                    FPainted.insert(w);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return QObject::eventFilter(watched, event);
        if (FQuit == TQuit::WhenDesktopShown && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->isWindow()) {
            FPainted.insert(watched);
            FLastPaint.start();
        }
        if (watched == &FMain && !FSeen) {
            FSeen = true;
            // The backing store is flushed in the same pass as the paint event.
            QTimer::singleShot(0, this, [this] {
                if (FQuit != TQuit::Never) {
                    // The benchmark times the start-up to this line, not the exit.
                    std::fputs("shown\n", stdout);
                    std::fflush(stdout);
                }
                if (FQuit == TQuit::WhenShown) {
                    // exit, not quit: quit would first ask every window, the splash among them.
                    QCoreApplication::exit(0);
                }
                StartupWork::Release();
                if (FQuit == TQuit::WhenDesktopShown)
                    WaitForEveryWindow();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The released work runs from zero timers, before the first look; a window it opens is
    // drawn at some later turn.
    void WaitForEveryWindow()
    {
        auto *look = new QTimer(this);
        look->setInterval(1);
        QObject::connect(look, &QTimer::timeout, this, [this] {
            const QWidgetList windows = QApplication::topLevelWidgets();
            const bool allDrawn = std::all_of(windows.begin(), windows.end(), [this](QWidget *w) {
                return !w->isVisible() || FPainted.contains(w);
            });
            if (!allDrawn)
                return;
            // With how long ago the last of them was drawn: work that ran since (this look
            // waits its turn behind it) is not the desktop's.
            std::printf("desktop %.3f\n", double(FLastPaint.nsecsElapsed()) / 1e6);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
        look->start();
    }

    TMain &FMain;
    TQuit FQuit;
    bool FSeen = false;
    QSet<QObject *> FPainted;
    QElapsedTimer FLastPaint;
};

// The system's font list (fontconfig's set-up and a scan of every installed font) built on
// another thread while the splash is made: the main window's first text would wait for it
// otherwise, and it is the longest single step from main to the first paint. The font
// database locks itself for every use; the platform's font object, which some platforms make
// at its first use and not under that lock, is made here first. Made after the application
// object and gone before it, as the list is the application's.
class TFontListAhead
{
public:
    TFontListAhead()
    {
        (void)QFontDatabase::standardSizes();
        FList = pool_work::Beside([] { (void)QFontDatabase::families(); });
    }
    ~TFontListAhead()
    {
        if (FList.valid())
            FList.wait();
    }
    TFontListAhead(const TFontListAhead &) = delete;
    TFontListAhead &operator=(const TFontListAhead &) = delete;

private:
    std::future<void> FList;
};

class TApplicationStartup : public TStartupHost
{
public:
    TApplicationStartup(const QString &title, const QStringList &arguments,
                        TAfterFirstShow afterFirstShow)
        : FTitle(title), FArguments(arguments), FAfterFirstShow(std::move(afterFirstShow)),
          FChannel(title), FCore(FServices)
    {
    }

    // Done once, before the application object exists; later calls give the same answer.
    bool CheckPreviousInstance() override
    {
        if (!FChecked) {
            FChecked = true;
            FCheck = FChannel.CheckPreviousInstance(FArguments);
        }
        return FCheck == TInstanceChannel::TCheck::FirstInstance;
    }

    // Another instance holds the lock but did not take the command line.
    bool HandOverFailed() const { return FCheck == TInstanceChannel::TCheck::NotAnswered; }

    void SetApplicationTitle() override
    {
        QCoreApplication::setApplicationName(FTitle);
        SettingsStore::SetApplicationTitle(FTitle);
    }

    void CreateSplash() override
    {
        FSplash = new TSplashScreen(FTitle);
        FSplash->show();
        QCoreApplication::processEvents();
    }

    // The main window is the shell every subsystem's windows reach; the file routines come
    // with it.
    void CreateMainWindow() override
    {
        // Closing the main window ends the program, whatever other windows are still about;
        // queued, so that the window's close finishes first.
        FMain = new TMain(FServices, FTitle, FArguments, [] {
            QMetaObject::invokeMethod(
                qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        });
        InstallFileRoutines(FServices, *FMain);
        InstallConfigFiles(FServices, *FMain);
        InstallDesktop(FServices, *FMain);
        InstallAnalysisWindows(FServices, *FMain,
                               {[main = FMain] { main->ShowRunTime(); },
                                [main = FMain] { main->RecalcCentreLineDeviation(); }});
        InstallGraphModule(FServices, *FMain);
        const TLapTimingHost gates = LapTimingHostOf(*FMain, FServices);
        InstallLapTiming(FServices, *FMain, gates);
        // The report window's split items use the same services of the main window.
        InstallReportGenerator(FServices, *FMain, *GlobalVariables).Gates = {
            gates.GateWidthCaption, gates.SetGateWidth, gates.MaxSplitsCaption, gates.AskMaxSplits};
        InstallDriftTools(FServices, *FMain);
        InstallOutputDialogs();
        InstallOutputTestWindows();
        InstallSpeedSensorOutputDialog();
        InstallExports(FServices, *FMain);
    }

    void CreateCOMBufferWarning() override {}

    void SetProgramTitle() override
    {
        const QString windowTitle = WindowTitleFor(FTitle);
        FMain->setWindowTitle(windowTitle);
        GlobalVariables->Constants.SetProgramTitle(windowTitle);
        GlobalVariables->VersionInfo.LargeButtonMode = 0;
    }

    void CreateInstanceWindow() override
    {
        FChannel.Listen();
        new TCheckPrevInst(FChannel, *FMain, FArguments);
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, &FChannel,
                         [this] { FChannel.BroadcastClosing(); });
    }

    // The port window, the command layer, the live values and the stream receiver come up
    // together as the device link, which then serves the source switch.
    void CreateCOMPortWindow() override
    {
        TDeviceLinkHost host;
        host.PortMenuParent = FMain->Layout().PortMenus ? FMain->OptionsMenu() : nullptr;
        host.LanguageMenuParent = FMain->OptionsMenu();
        host.BaudRateMenu = FMain->findChild<QMenu *>(QStringLiteral("BaudRate_Menu"));
        const auto sourceStatus =
            SourceStatusWriter(FMain->findChild<QLabel *>(QStringLiteral("Source_Label2")),
                               FMain->findChild<QLabel *>(QStringLiteral("TE_SourceLabel")));
        host.ShowStreamStatus = sourceStatus;
        host.TelemetryMode = FMain->TelemetryMode();
        InstallDeviceLink(FServices, FMain, host);
        InstallLiveWindows(FServices, *FMain);

        // The set-up engine the link's channel-name read and the set-up windows run.
        TLoggerSetupHost setup;
        setup.DataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        setup.CommandLayer = [] { return DAXO_Comms; };
        setup.LiveValues = [] { return Comms; };
        setup.BlockWindows = [main = QPointer<TMain>(FMain)](bool block) {
            if (main) {
                main->BlockToolWindows(block, true);
                main->SetDiskLoggingBlocked(block, true);
            }
        };
        setup.OpenPort = [] {
            return PortSelection &&
                   (PortSelection->Port().IsOpen() || PortSelection->OpenSelected());
        };
        setup.PortName = [] { return PortSelection ? PortSelection->SelectedPort() : QString(); };
        setup.SourceLabel = [sourceStatus, main = QPointer<TMain>(FMain)](const QString &text) {
            if (main)
                sourceStatus(text, main->palette().color(QPalette::WindowText));
        };
        setup.ShowNoData = [sourceStatus] {
            sourceStatus(SetupText("IDS_NOCOMMS"), QColor(255, 0, 0));
        };
        // A mini logger has no set-up window: its read ends in the summary, which runs an
        // exchange of its own, so it starts once the set-up read has unwound.
        setup.RunSummary = [services = &FServices] {
            QTimer::singleShot(0, qApp, [services] {
                if (services->Config.UtilityWindows)
                    services->Config.UtilityWindows->ShowLoggerSummary();
            });
        };
        LinkPcLoggingToSetup(setup, FServices);
        AttachSetupWindows(
            setup, [] { return CurrentLoggerSetup(); },
            [] { return GlobalVariables ? &GlobalVariables->DAXOType : nullptr; },
            TSetupWindowPlace{FMain, &FServices});
        InstallLoggerSetup(FServices, *GlobalVariables, setup);
        InstallPcLogging(FServices, *FMain, PcLoggingHostFor(*FMain, FServices, sourceStatus));
    }
    void RemoveSetup()
    {
        RemovePcLogging(FServices);
        RemoveLoggerSetup(FServices);
    }

    void CreateCommsWindow() override {}

    void ShowMainWindow() override
    {
        const QString quit = qEnvironmentVariable("DAXO_QUIT_WHEN_SHOWN");
        new TFirstPaintWatch(*FMain, quit == QLatin1String("1") ? TFirstPaintWatch::TQuit::WhenShown
                                     : quit == QLatin1String("desktop")
                                         ? TFirstPaintWatch::TQuit::WhenDesktopShown
                                         : TFirstPaintWatch::TQuit::Never);
        // A window that is never drawn (started minimized, no display) holds nothing for long.
        QTimer::singleShot(2000, qApp, [] {
            if (StartupWork::Held())
                StartupWork::Release();
        });
        if (FAfterFirstShow)
            QObject::connect(
                FMain, &TMain::FirstShown, qApp,
                [this] { FAfterFirstShow(*FMain, FServices); }, Qt::QueuedConnection);
        FMain->show();
    }

    void MainReady() override
    {
        QPointer<TSplashScreen> splash = FSplash;
        QPointer<TMain> main = FMain;
        QObject::connect(FSplash, &TSplashScreen::Finished, FSplash, [splash, main] {
            if (main)
                main->SetBetaRelease(splash->BetaRelease_Label->isVisible(),
                                     splash->BetaRelease_Label->text());
            splash->deleteLater();
        });
        FSplash->SetMainReady();
    }

    TMain *Main() const { return FMain; }
    TSplashScreen *Splash() const { return FSplash; }

private:
    QString FTitle;
    QStringList FArguments;
    TAfterFirstShow FAfterFirstShow;
    TInstanceChannel FChannel;
    // The seams and core operations every subsystem is installed with; they outlive them all.
    TServices FServices;
    TCoreServices FCore;
    QPointer<TSplashScreen> FSplash;
    TMain *FMain = nullptr;
    bool FChecked = false;
    TInstanceChannel::TCheck FCheck = TInstanceChannel::TCheck::FirstInstance;
};

// A second launch whose file the running instance did not take must not end as if it had: the
// user started it from a terminal or a file manager and is told on the terminal, in the
// interface language, before the process ends with a failure code.
void ReportHandOverFailure(const QString &applicationTitle, const QStringList &arguments)
{
    SettingsStore::SetApplicationTitle(applicationTitle);
    SetLanguage(
        TRegistryRoutines::ReadWriteInteger(Sections::Options, u"Language", false, RegRead, 1));
    QString text = applicationTitle + QStringLiteral(": ") + MainText("IDS_INSTANCENOTANSWERING");
    const QString joined = JoinArguments(arguments);
    if (!joined.isEmpty())
        text += QLatin1Char('\n') + MainText("IDS_FILENOTOPENED") + QLatin1Char(' ') + joined;
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}
} // namespace

int RunApplication(int argc, char **argv, const QString &applicationTitle,
                   TAfterFirstShow afterFirstShow)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    // The instance test runs before any window system connection: a second launch only
    // hands over and ends.
    auto startup = std::make_unique<TApplicationStartup>(applicationTitle, arguments,
                                                         std::move(afterFirstShow));
    if (!startup->CheckPreviousInstance()) {
        if (startup->HandOverFailed()) {
            ReportHandOverFailure(applicationTitle, arguments);
            return 1;
        }
        qCInfo(lcStartup) << "handed over to the running instance";
        return 0;
    }

    QApplication app(argc, argv);
    const TFontListAhead fontList;
    // The version the data model's version record and the saved files' comments show.
    QCoreApplication::setApplicationVersion(QStringLiteral(DAXO_PROGRAM_VERSION));
    TMessageBoxNotifier notifier;
    const TNotifierScope boxes(notifier);
    StartupWork::Hold();
    {
        // The defaults a first start creates are written to the file once, not one by one.
        const SettingsStore::TBatch batch;
        TStartupSequence::Run(*startup);
    }

    const int rc = app.exec();
    // The link goes while the main window it lent its menus from still exists.
    startup->RemoveSetup();
    RemoveDeviceLink();
    delete startup->Main();
    delete startup->Splash();
    return rc;
}
