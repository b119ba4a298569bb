#pragma once
// TPortSelection: the one serial port of the program and everything around choosing it, as
// logic without windows: the list of the machine's serial ports with their state, the choice
// of a port (stored in the settings), opening and closing with the port-state message, and
// the language choice of the same menu. The port menu window fills itself from PortList()
// and calls SelectPort / LanguageItemClick.
//
// Owner: created at start-up before the comms window, lives until exit; the comms window and
// the terminal borrow Port().
#include "link/SerialPort.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// A port the operating system lists.
class TComms;

struct TSystemPortInfo {
    QString Name;        // "ttyUSB0", or a device path
    QString Description; // product or driver description
    QString Manufacturer;
    QString VendorId; // four upper-case hex digits, empty when not USB
    QString ProductId;
    QString SerialNumber;
};

// Port types: 0 ordinary, 2 USB-to-serial adapter, 3 the loggers' own USB serial device.
// 1 and 4 are accepted where a stored type is read and behave as 0 and 3.
enum TPortType : uint8_t { PortOrdinary = 0, PortAdapter = 2, PortLoggerUSB = 3 };

// Menu images of a port entry.
enum TPortImage : int { ImageNone = -1, ImageSelected = 0, ImageClosed = 1, ImageConnected = 2 };

struct TPortEntry {
    QString Name;
    QString Caption;
    uint8_t Type = PortOrdinary;
    bool Enabled = true;
    bool Visible = true;
    int Image = ImageNone;
};

class TPortSelection : public QObject
{
    Q_OBJECT
public:
    using TLister = std::function<QList<TSystemPortInfo>()>;

    explicit TPortSelection(QObject *parent = nullptr);
    ~TPortSelection() override;

    TSerialPortInterface &Port() { return *FPort; }
    QString SelectedPort() const { return FSelected; }
    uint8_t SelectedType() const { return FSelectedType; }

    // Reads "\Options" "CommPort" and "USBPort" (the comms window does this at start-up).
    void LoadSettings();
    // The entries of the port menu, rebuilt from the system each time the menu opens.
    QList<TPortEntry> RefreshPortList();
    // Chooses a port: nothing while a command session runs; the port already chosen is only
    // opened again, when it is closed and the data source is live; otherwise closes the old
    // port, opens the new one when the data source is live, sets the port kind of the live
    // values and stores the choice. False when nothing changed.
    bool SelectPort(const QString &name);
    bool OpenSelected();
    void ClosePort();
    // A port that would not open is no longer the chosen one, so the next switch to the live
    // logger asks for a port instead of failing on it again. The stored choice stays for the
    // next start.
    void ForgetPort();

    // Language menu: the tags offered (Italian is left out in editions 1 and 2), and the click:
    // stores a new language and asks for a restart; false when the language did not change.
    static QList<int> LanguageTags(uint8_t edition);
    bool LanguageItemClick(int tag);

    static uint8_t PortTypeOf(const TSystemPortInfo &info);
    // The system's list (QSerialPortInfo); tests replace it.
    TLister Lister;
    // The live values that take the chosen port's kind and whose command session holds the
    // choice (none until given).
    void SetLiveValues(TComms *live);
    // Whether the data source is the live logger; the device link answers from its data model
    // (unset: never live).
    std::function<bool()> IsLive;

signals:
    void PortStateChanged(bool open);

private:
    TComms *FLive = nullptr;
    std::unique_ptr<TSerialPortInterface> FPort;
    QString FSelected;
    uint8_t FSelectedType = PortOrdinary;
    QList<TPortEntry> FEntries;
};

// The machine's serial ports as QSerialPortInfo lists them, followed by the announced ports.
QList<TSystemPortInfo> SystemSerialPorts();

// The program's port selection; null until created at start-up.
extern TPortSelection *PortSelection;
