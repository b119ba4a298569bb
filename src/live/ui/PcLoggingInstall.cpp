/*
 * Installs one object for the whole program that fills the PcLogging seams in TServices with
 * handlers: open the disk-logging window, open the terminal, show the internet settings, report
 * whether the terminal is open, and stop logging. The disk-logging and terminal windows are
 * created on first use and held in QPointers, so a window deleted elsewhere reads as null and is
 * created again. When the data source switches away from live values, the terminal and an idle
 * disk-logging window close. A later handler for the same change reloads the last log, unless the
 * user's own load started the switch. InstallPcLogging does nothing until DeviceLink and Comms
 * exist. RemovePcLogging deletes the object and empties the seams.
 */
#include "live/ui/PcLoggingInstall.h"

#include "core/model/GlobalVariables.h"
#include "core/shell/CoreServices.h"
#include "link/CommandLayer.h"
#include "link/LiveValues.h"
#include "link/PortSelection.h"
#include "link/SerialPort.h"
#include "link/StreamReceiver.h"
#include "link/ui/COMPortForm.h"
#include "link/ui/DeviceLinkSetup.h"
#include "live/ui/InternetForm.h"
#include "live/ui/Terminal.h"
#include "live/ui/VoiceRecorder.h"
#include "platform/widgets/Shell.h"
#include "seams/Services.h"

#include <QPointer>

namespace
{

class TPcLogging : public QObject
{
public:
    // FTelemetry dereferences Comms and DeviceLink. InstallPcLogging checks both before
    // constructing. FTelemetry is declared after FHost, so FHost.Telemetry has already been moved
    // in when FTelemetry is built.
    TPcLogging(TServices &services, TShell &shell, TPcLoggingHost host)
        : FServices(services), FShell(shell), FHost(std::move(host)),
          FTelemetry(*Comms, &DeviceLink->Receiver(), FHost.Telemetry)
    {
        TPcLoggingSeams &seams = services.PcLogging;
        // The seams hold lambdas that capture `this`. The destructor and RemovePcLogging both
        // reset services.PcLogging, so no seam is left calling a deleted object.
        seams.ShowDiskLogging = [this] { ShowDiskLogging(); };
        seams.ShowTerminal = [this] { ShowTerminal(); };
        // A new modal form is built on the stack for each request and destroyed when exec returns.
        seams.ShowInternetSettings = [this] {
            TInternetForm form(&FTelemetry, FShell.MainWidget());
            form.SetInternetTick = FHost.Telemetry.SetInternetTick;
            form.exec();
        };
        seams.TerminalOpen = [this] { return !FTerminal.isNull(); };
        seams.StopLogging = [this] { StopWriting(); };
        if (TDataSource *source = services.Source) {
            // FReloadDue is set here and read by the OrderAfterPort handler for the same change.
            // For the reload to happen, this handler must run first.
            source->Subscribe(TDataSource::OrderItems, this, [this](const TSourceChange &change) {
                // Cleared on every change, so a flag left from an earlier switch cannot start a
                // reload on a later one.
                FReloadDue = false;
                if (change.Live)
                    return;
                if (FTerminal)
                    FTerminal->close();
                // A graph or filter run switches to files itself and closes the window after.
                if (FDiskLogging && !FDiskLogging->Busy()) {
                    // Runs only when the window is not Busy; a busy window is left for its own run
                    // to close.
                    FDiskLogging->CloseQuietly();
                    // Whether the user's own load started the switch is known only now.
                    FReloadDue =
                        !(FHost.DiskLogging.LoadRequested && FHost.DiskLogging.LoadRequested());
                }
            });
            source->Subscribe(
                TDataSource::OrderAfterPort, this, [this](const TSourceChange &change) {
                    if (change.Live) {
                        if (GlobalVariables && GlobalVariables->Options.DiskLoggingOption)
                            ShowDiskLogging();
                    } else if (FReloadDue && Comms) {
                        FReloadDue = false;
                        TDiskLoggingHost host = FHost.DiskLogging;
                        // The copy passed to ReloadLastLog has LoadRequested cleared, so this
                        // reload is not counted as a user's load.
                        host.LoadRequested = nullptr;
                        ReloadLastLog(*Comms, FServices, host);
                    }
                });
        }
    }

    ~TPcLogging() override
    {
        // A QPointer already nulled by the window's own deletion makes these deletes do nothing.
        delete FTerminal;
        delete FDiskLogging;
        FServices.PcLogging = {};
    }

private:
    void ShowDiskLogging()
    {
        if (!FDiskLogging) {
            // Uses the host's recorder factory when given, else the system recorder. It is created
            // once, together with the window.
            std::unique_ptr<TVoiceRecorder> recorder =
                FHost.CreateRecorder ? FHost.CreateRecorder() : CreateSystemVoiceRecorder();
            FDiskLogging = new TDiskLogging(FServices, &FShell, *Comms, &DeviceLink->Receiver(),
                                            FHost.DiskLogging, std::move(recorder),
                                            PcLogSettingsFromModel(), FShell.MainWidget());
        }
        FDiskLogging->show();
        FDiskLogging->raise();
    }

    void ShowTerminal()
    {
        // An existing terminal is only brought to the front; its host and connection are kept.
        if (FTerminal) {
            FTerminal->show();
            FTerminal->raise();
            return;
        }
        TDAXO_Comms &commands = DeviceLink->CommandLayer();
        TTerminalHost host;
        host.ReadAll = [&commands] {
            TSerialPortInterface *port = commands.Port();
            // An empty array stands for "nothing to read" when no port exists or it is closed.
            return port && port->IsOpen() ? port->ReadAll() : QByteArray();
        };
        host.SendBytes = [&commands](const QByteArray &bytes) {
            return commands.SendString(bytes);
        };
        host.SendToGPS = [&commands](const QString &text, bool toDevice) {
            return commands.TrySendEscapedText(text, toDevice ? 1 : 0);
        };
        // The one logger type with two GPS engines asks for each line.
        if (GlobalVariables && GlobalVariables->DAXOType.UnitType == 58)
            host.AskSecondEngine = [this] {
                return AskSecondGPSEngine(FTerminal ? FTerminal.data() : FShell.MainWidget());
            };
        host.PortOpen = [&commands] { return commands.Port() && commands.Port()->IsOpen(); };
        host.PortChosen = [] { return DeviceLink && !DeviceLink->SelectedPort().isEmpty(); };
        host.OpenPort = [] { return DeviceLink && DeviceLink->OpenPort(); };
        host.ClosePort = [] {
            if (DeviceLink)
                DeviceLink->PortForm().Ports().ClosePort();
        };
        // A non-empty handler sends the command layer's stream to the terminal. An empty one hands
        // the stream back to DeviceLink's receiver.
        host.TakeInput = [&commands](std::function<void()> handler) {
            if (handler)
                commands.StreamReceiver = std::move(handler);
            else if (DeviceLink)
                DeviceLink->Receiver().AttachTo(commands);
        };
        host.Blocking = [this](bool open) { BlockForTerminal(open); };
        host.BaudRates = [](bool open) {
            if (DeviceLink)
                DeviceLink->PortForm().ShowBaudRates(open);
        };
        host.ShowStatus = FHost.ShowStatus;
        host.Polynomial = commands.CRCPolynomial();
        host.ListPath = TerminalListPath();
        FTerminal = new TTerminalForm(&FShell, std::move(host));
        // The terminal is the connection's context, so the connection ends when the terminal is
        // destroyed.
        if (TSerialPortInterface *port = commands.Port())
            connect(port, &TSerialPortInterface::StateChanged, FTerminal.data(),
                    [terminal = FTerminal.data()](bool) { terminal->UpdatePortState(); });
        FTerminal->show();
    }

    void StopWriting()
    {
        // Acts only while Comms reports logging on and a disk-logging window exists.
        if (FDiskLogging && Comms && Comms->LoggingOn)
            FDiskLogging->Commands().Writer().Stop();
    }

    void BlockForTerminal(bool open)
    {
        // Writing is stopped before the main commands and tool windows are blocked. On unblocking,
        // a new file starts only if logging is not already on.
        if (open)
            StopWriting();
        FShell.SetMainCommandsEnabled(!open);
        FShell.BlockToolWindows(open, true);
        if (FDiskLogging)
            FDiskLogging->SetBlocked(open, true);
        if (!open && FDiskLogging && Comms && !Comms->LoggingOn)
            FDiskLogging->Commands().NewFile();
    }

    TServices &FServices;
    TShell &FShell;
    TPcLoggingHost FHost;
    TTelemetryLink FTelemetry;
    QPointer<TDiskLogging> FDiskLogging;
    QPointer<TTerminalForm> FTerminal;
    bool FReloadDue = false;
};

TPcLogging *g_pcLogging = nullptr;

} // namespace

void InstallPcLogging(TServices &services, TShell &shell, TPcLoggingHost host)
{
    // A second call, or a call before DeviceLink and Comms exist, changes nothing.
    if (g_pcLogging || !DeviceLink || !Comms)
        return;
    g_pcLogging = new TPcLogging(services, shell, std::move(host));
}

void RemovePcLogging(TServices &services)
{
    // With nothing installed this only empties the seams. Otherwise the destructor has already
    // emptied them, and they are emptied again here.
    delete g_pcLogging;
    g_pcLogging = nullptr;
    services.PcLogging = {};
}
