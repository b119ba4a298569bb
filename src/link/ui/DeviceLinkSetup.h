#pragma once
// The device link's start-up and shutdown in one place: the port window, the command layer,
// the live-values object, the stream receiver, USB detection, the COM-buffer warning and the
// progress display with its Abort command, created in the order they depend on each other and
// freed in the reverse order.
//
// What the start-up sequence calls, once the main window and the data model exist (in the
// step that creates the COM-port and comms windows; the COM-buffer warning comes with them):
//
//     TDeviceLinkHost host;
//     host.Parent = Main;
//     host.PortMenuParent = Main->Layout().PortMenus ? Main->Options_Menu : nullptr;
//     host.LanguageMenuParent = Main->Options_Menu;
//     if (auto *baud = Main->findChild<QAction *>(QStringLiteral("BaudRate_Menu")))
//         host.BaudRateMenu = baud->menu();
//     host.ProgressToolbar = std::make_shared<TWidgetProgressToolbar>(
//         Main->Progress_Toolbar, Main->Progress_Label, Main->Progress_Label1,
//         Main->Progress_Label2, Main->ProgressBar);
//     host.LinkNavigatorMenu = [](QMenu *menu) { if (Main) Main->LinkNavigatorMenu(menu); };
//     host.ShowStreamStatus = SourceStatusWriter(Main->Source_Label2, Main->TE_SourceLabel);
//     host.TelemetryMode = Main->TelemetryMode_Item->isChecked();
//     InstallDeviceLink(host);
//
// then, for the source switch, the five calls of TDeviceLink below (SelectedPort, OpenPort,
// ForgetPort, EnterFileMode, EnterLiveMode), and at exit, after the event loop and before the main
// window is deleted:
//
//     RemoveDeviceLink();
//
// (Removing it after the main window is safe as well: the link holds what it was lent weakly.)
// The port state (WM_PORTSTATECHANGED) and the silence of the stream (WM_NOCOMMS) reach the
// main window through TMessageHub; the port's name for its source label is
// DeviceLink->SelectedPort().
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QWidget;
class TCOMBufferWarning;
class TCOMPortForm;
class TCommsProgress;
class TDAXO_Comms;
class TProgressToolbarView;
class TStreamReceiver;
class TUsbDeviceSource;

// What the main window lends the link. Every member may be left empty; the link then does
// without it (no menus, no status texts, a progress toolbar window of its own).
struct TDeviceLinkHost {
    // Owner of the link's windows (the COM-buffer warning, a progress window of its own).
    QWidget *Parent = nullptr;
    // The "COM Port" submenu becomes the first entry of this menu; null: no port menu (the
    // editions that only offer the language).
    QMenu *PortMenuParent = nullptr;
    // The "Language" submenu becomes the second entry of this menu; null: none.
    QMenu *LanguageMenuParent = nullptr;
    // Moved into the end of the "COM Port" submenu and shown there.
    QMenu *BaudRateMenu = nullptr;
    // The main window's progress toolbar; null: a toolbar window of the link's own.
    std::shared_ptr<TProgressToolbarView> ProgressToolbar;
    // Puts a menu's items into the main window's navigator toolbar; null puts its own back.
    std::function<void(QMenu *menu)> LinkNavigatorMenu;
    // The stream's state on the main window's source labels ("Serial data OK" in green,
    // "COMM Buffer full" in red, ...).
    std::function<void(const QString &text, const QColor &colour)> ShowStreamStatus;
    // The main window's Telemetry Mode tick: the logger set-up is never read from the stream.
    bool TelemetryMode = false;
    // Where USB serial devices come from (not owned); null watches the system's through udev.
    TUsbDeviceSource *UsbDevices = nullptr;
};

// Writes a status text into the main window's second source label, and its colour there and
// on the large-button status label. Cheap when nothing changes: it runs for every packet.
std::function<void(const QString &, const QColor &)> SourceStatusWriter(QLabel *sourceLabel2,
                                                                        QLabel *teSourceLabel);

class TDeviceLink final : public QObject
{
    Q_OBJECT
public:
    explicit TDeviceLink(const TDeviceLinkHost &host);
    ~TDeviceLink() override;

    TCOMPortForm &PortForm() { return *FPortForm; }
    TDAXO_Comms &CommandLayer() { return *FCommandLayer; }
    TStreamReceiver &Receiver() { return *FReceiver; }
    TCommsProgress &Progress() { return *FProgress; }
    TProgressToolbarView &ProgressToolbar() { return *FProgressView; }
    TCOMBufferWarning *BufferWarning() const;

    // --- The source switch ---
    // The chosen port's name ("ttyUSB0", or a device path), empty when none is chosen.
    QString SelectedPort() const;
    // Opens the chosen port when it is closed; false when none is chosen or it cannot open.
    bool OpenPort();
    // After a failed OpenPort: no port is chosen any more (the stored choice stays).
    void ForgetPort();
    // After the data model has switched to files: closes the port and stops the no-data timer.
    void EnterFileMode();
    // After the data model has switched to the live logger: the stream receiver takes the
    // port's receive events (again, should the terminal have had them).
    void EnterLiveMode();

private:
    void ShowStatus(const QString &text, const QColor &colour);

    TDeviceLinkHost FHost;
    QPointer<TCOMBufferWarning> FWarning;
    std::unique_ptr<TCOMPortForm> FPortForm;
    std::unique_ptr<TDAXO_Comms> FCommandLayer;
    bool FOwnsComms = false;
    std::unique_ptr<TStreamReceiver> FReceiver;
    std::shared_ptr<TProgressToolbarView> FProgressView;
    std::unique_ptr<TCommsProgress> FProgress;
};

// Creates the link (once; a second call returns the link already there).
TDeviceLink *InstallDeviceLink(const TDeviceLinkHost &host);
// Frees the link and everything it created; the globals it set are null afterwards.
void RemoveDeviceLink();

// The program's device link; null until installed and after removal.
extern TDeviceLink *DeviceLink;
