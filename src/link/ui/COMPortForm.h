#pragma once
// TCOMPortForm: the hidden owner of the program's serial port and of everything around
// choosing it that the user sees: the "COM Port" submenu (the machine's ports with their
// state, the chosen one marked) and the "Language" submenu that the main window takes into
// its Options menu, and the USB hot-plug handling that reopens a replugged logger's port.
//
// It is a thin view: the port list, the choice, the settings and the language choice are
// TPortSelection's (link/PortSelection.h), the USB search is TUsbLoggerDetector's
// (link/UsbDetection.h). This class owns those two, builds the menus from them and rebuilds
// the port items each time the submenu opens and after the port opens or closes.
//
// One instance (global `COMPortForm`), created at start-up before the comms window by the
// device link (DeviceLinkSetup.h), living until exit. Never shown.
//
// Menu images: PortMenuImage(0) the port symbol (and the port just chosen), (1) a port that
// is chosen but not connected, (2) the chosen port connected, (3) the language symbol, also
// the mark of the current language.
#include <QIcon>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <array>
#include <memory>

class QAction;
class QMenu;
class TPortSelection;
class TUsbDeviceSource;
class TUsbLoggerDetector;
class TUsbLogFile;

QIcon PortMenuImage(int index);
// The menu items that still exist, in order.
QList<QAction *> LiveActions(const QList<QPointer<QAction>> &items);

class TCOMPortForm final : public QObject
{
    Q_OBJECT
public:
    // usbDevices: where USB serial devices come from (not owned); null watches the system's
    // through udev. Opens the USB log for engineering users (the design-department flag).
    explicit TCOMPortForm(TUsbDeviceSource *usbDevices = nullptr, QObject *parent = nullptr);
    // Removes the menus and closes the port.
    ~TCOMPortForm() override;

    TPortSelection &Ports() { return *FPorts; }
    TUsbLoggerDetector &UsbDetector() { return *FDetector; }

    // Removes any menus built before (closing the port), then inserts the "COM Port" submenu
    // as the first entry of portParent and the "Language" submenu as the second entry of
    // languageParent; either parent may be null. baudRateMenu, when given, is the main window's
    // "Baud Rate" submenu (its items' data are their rates): its items set the port's rate, and
    // with a portParent it moves from wherever it is into the end of the "COM Port" submenu.
    // It stays hidden until the terminal shows it.
    void BuildPortAndLanguageMenus(QMenu *portParent, QMenu *languageParent,
                                   QMenu *baudRateMenu = nullptr);
    // Sets the port's rate (open or not) and ticks its item; false, ticking the rate the port
    // kept, when the port refused it.
    bool SelectBaudRate(int baud);
    // The terminal shows the rates while it is open; hiding them puts the logger's 115,200 back.
    void ShowBaudRates(bool shown);
    QMenu *BaudRateMenu() const { return FBaudRateMenu; }
    // Removes and frees the menus and closes the port.
    void DestroyMenus();
    // Rebuilds the port items from the machine's ports (on every opening of the submenu).
    void RefreshPortList();
    void PortItemClick(QAction *item);
    void LanguageItemClick(QAction *item);

    QMenu *PortSubmenu() const { return FPortSubmenu; }
    QMenu *LanguageSubmenu() const { return FLanguageSubmenu; }
    QList<QAction *> PortItems() const;
    QList<QAction *> LanguageItems() const;
    // The menu images this form gives its items (an invalid index gives no image).
    QIcon Image(int index) const;

private:
    void ClearPortItems();

    std::array<QIcon, 4> FImages;
    std::unique_ptr<TPortSelection> FPorts;
    std::unique_ptr<TUsbDeviceSource> FOwnUsbDevices;
    std::unique_ptr<TUsbLoggerDetector> FDetector;
    std::unique_ptr<TUsbLogFile> FUsbLog;

    QPointer<QMenu> FPortSubmenu;
    QPointer<QMenu> FLanguageSubmenu;
    QPointer<QMenu> FBaudRateMenu;
    QAction *FPortEnd = nullptr; // separator before the baud rates; port items go above it
    QList<QPointer<QAction>> FPortItems;
    QList<QPointer<QAction>> FLanguageItems;
    // Coalesces the refreshes that port openings and closings ask for.
    QTimer FRefreshLater;
};

// The program's port window; null until created at start-up.
extern TCOMPortForm *COMPortForm;
