/*
 * Builds the port menu and keeps the program's one port choice. SystemSerialPorts gathers the
 * system's serial ports plus the announced symbolic links. RefreshPortList turns them into menu
 * entries, taking each entry's enabled state and image from a probe of the port. SelectPort closes
 * the old port, opens the new one and stores the choice under "\Options". LoadSettings reads the
 * stored name and type back, and the type goes to the live values whenever it changes or they are
 * given. The port's StateChanged is relayed both as PortStateChanged and as a hub message.
 */
#include "link/PortSelection.h"

#include "core/settings/RegistryRoutines.h"
#include "link/LiveValues.h"
#include "link/SafeText.h"
#include "platform/MessageHub.h"
#include "platform/Notifier.h"
#include "platform/RuntimeFolder.h"
#include "platform/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSerialPortInfo>

Q_LOGGING_CATEGORY(lcPorts, "link.ports")

TPortSelection *PortSelection = nullptr;

namespace
{
// Each row gives a text id, then its English, French, German and Italian texts, registered under
// the form name that Tr uses below.
const TTranslationEntry kPortTexts[] = {
    {"IDS_COMPORT", "COM Port", "Port COM", "COM Anschlussbuchse Auswahl", "Porta COM"},
    {"IDS_LANGUAGE", "Language", "Langue", "Sprache", "Lingua"},
    {"IDS_ENGLISH", "English", "English", "English", "English"},
    {"IDS_FRENCH", "Français", "Français", "Français", "Français"},
    {"IDS_GERMAN", "Deutsch", "Deutsch", "Deutsch", "Deutsch"},
    {"IDS_ITALIAN", "Italiano", "Italiano", "Italiano", "Italiano"},
    {"IDS_RESTART", "You must now restart for your changes to take affect",
     "Vous devez redémarrer pour appliquer les modifications",
     "Bitte neu starten, damit die Änderungen wirksam werden",
     "Riavviare per applicare le modifiche"},
};
const TTranslationRegistrar kPortRegistrar("TCOMPortForm", kPortTexts);

const QString kSelectionOptionsKey = QStringLiteral("\\Options");

} // namespace

QList<TSystemPortInfo> SystemSerialPorts()
{
    QList<TSystemPortInfo> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        TSystemPortInfo p;
        p.Name = info.portName();
        p.Description = info.description();
        p.Manufacturer = info.manufacturer();
        // USB identifiers become four upper-case hex digits, for example 0x1a2b gives "1A2B";
        // ports without one keep the field empty.
        if (info.hasVendorIdentifier())
            p.VendorId = QStringLiteral("%1")
                             .arg(info.vendorIdentifier(), 4, 16, QLatin1Char('0'))
                             .toUpper();
        if (info.hasProductIdentifier())
            p.ProductId = QStringLiteral("%1")
                              .arg(info.productIdentifier(), 4, 16, QLatin1Char('0'))
                              .toUpper();
        p.SerialNumber = info.serialNumber();
        ports.append(p);
    }
    const QString folder = AnnouncedPortsFolder();
    const QDir announced(folder);
    // With no announced folder nothing is listed, because a QDir built on an empty path would read
    // the current directory instead.
    for (const QFileInfo &link :
         folder.isEmpty() ? QFileInfoList() : announced.entryInfoList(QDir::System | QDir::Files)) {
        if (!link.isSymLink() || !QFileInfo::exists(link.symLinkTarget()))
            continue; // left behind by a simulator that has gone
        // Only the administrator could have put another user's link into our private folder;
        // its device is not offered as ours.
        if (!RuntimeFolder::OwnedByUser(link.absoluteFilePath()))
            continue;
        TSystemPortInfo p;
        // The full link path is the name, so Open uses it as a device path instead of looking it
        // up in the device folder.
        p.Name = link.absoluteFilePath();
        p.Description = QStringLiteral("Simulated logger");
        ports.append(p);
    }
    return ports;
}

TPortSelection::TPortSelection(QObject *parent)
    : QObject(parent), Lister(SystemSerialPorts), FPort(TSerialPortFactory::Create())
{
    // Every open and close, whoever causes it, reaches both this object's signal and the message
    // hub.
    connect(FPort.get(), &TSerialPortInterface::StateChanged, this, [this](bool open) {
        emit PortStateChanged(open);
        TMessageHub::Instance().Send(WM_PORTSTATECHANGED);
    });
}

TPortSelection::~TPortSelection()
{
    // The global is cleared only when it points here, so destroying another instance leaves it in
    // place.
    if (PortSelection == this)
        PortSelection = nullptr;
    // FPort is a member and is destroyed only after this body, so its signals are cut here while
    // this object is still whole.
    FPort->disconnect(this);
}

uint8_t TPortSelection::PortTypeOf(const TSystemPortInfo &info)
{
    // The loggers enumerate as USB communication devices (ttyACM); adapters as ttyUSB.
    if (info.Name.contains(QStringLiteral("ttyACM")))
        return PortLoggerUSB;
    if (info.Name.contains(QStringLiteral("ttyUSB")))
        return PortAdapter;
    return PortOrdinary;
}

void TPortSelection::LoadSettings()
{
    QString name;
    TRegistryRoutines::ReadWriteString(kSelectionOptionsKey, u"CommPort", false, RegRead, name);
    int type =
        TRegistryRoutines::ReadWriteInteger(kSelectionOptionsKey, u"USBPort", false, RegRead, 0);
    // A stored type outside 0..4 falls back to ordinary; 1 and 4 are kept as read.
    if (type < 0 || type > 4)
        type = 0;
    // A stored name that fails IsSafeDeviceName leaves no port chosen at all.
    FSelected = IsSafeDeviceName(name) ? name : QString();
    FSelectedType = uint8_t(type);
    if (FLive)
        FLive->SetPortKind(FSelectedType);
}

void TPortSelection::SetLiveValues(TComms *live)
{
    FLive = live;
    if (FLive)
        FLive->SetPortKind(FSelectedType);
}

QList<TPortEntry> TPortSelection::RefreshPortList()
{
    FEntries.clear();
    // The open state is read once, so every entry is judged against the same state.
    const bool open = FPort->IsOpen();
    QList<TSystemPortInfo> ports = Lister ? Lister() : QList<TSystemPortInfo>();
    if (ports.isEmpty()) {
        // Nothing listed: offer the first six ordinary ports, as a machine without a port
        // list would have them.
        for (int i = 0; i < 6; ++i) {
            TSystemPortInfo p;
            // The fallback names are ttyS0 to ttyS5. They are never probed and are always enabled,
            // and the chosen one is marked only while it is open.
            p.Name = QStringLiteral("ttyS%1").arg(i);
            ports.append(p);
        }
        for (const TSystemPortInfo &p : ports) {
            TPortEntry e{p.Name, p.Name, PortOrdinary, true, true, ImageNone};
            if (SamePort(p.Name, FSelected) && open)
                e.Image = ImageSelected;
            FEntries.append(e);
        }
        return FEntries;
    }
    // A chosen device path (a pseudo-terminal, a link) is not listed by the system.
    bool listed = false;
    // SamePort compares device paths, so a stored "/dev/ttyACM0" matches a listed "ttyACM0" and is
    // not added a second time.
    for (const TSystemPortInfo &p : ports)
        listed = listed || SamePort(p.Name, FSelected);
    if (!listed && !FSelected.isEmpty()) {
        TSystemPortInfo p;
        p.Name = FSelected;
        ports.append(p);
    }
    for (const TSystemPortInfo &p : ports) {
        // System names go through the same check as the stored choice, and a rejected one reaches
        // the log only after SafeText has reduced it.
        if (!IsSafeDeviceName(p.Name)) {
            qCWarning(lcPorts) << "port with an unusable name skipped:" << SafeText(p.Name);
            continue;
        }
        TPortEntry e;
        e.Name = p.Name;
        e.Caption = p.Name;
        e.Type = PortTypeOf(p);
        const bool isSelected = SamePort(p.Name, FSelected);
        // A port described as a modem is never probed. It is enabled only when it is the chosen
        // port and is open.
        if (p.Description.contains(QStringLiteral("Modem"), Qt::CaseInsensitive)) {
            e.Enabled = isSelected && open;
            e.Image = e.Enabled ? ImageConnected : ImageNone;
        } else if (TSerialPortFactory::Probe(p.Name) != TPortProbe::Free) {
            // Missing or held elsewhere (our own open port probes as held).
            e.Enabled = isSelected && open;
            e.Image = e.Enabled ? ImageConnected : ImageNone;
        } else {
            e.Enabled = true;
            // A free port is always enabled; only the chosen one gets an image, closed or
            // connected.
            if (isSelected)
                e.Image = open ? ImageConnected : ImageClosed;
        }
        FEntries.append(e);
    }
    return FEntries;
}

bool TPortSelection::SelectPort(const QString &name)
{
    // While a command session runs, the choice cannot change at all.
    if (FLive && FLive->CommandSession)
        return false;
    if (!IsSafeDeviceName(name))
        return false;
    if (SamePort(name, FSelected)) {
        // A pseudo-terminal that came back (the simulator restarted) raises no hot-plug
        // event, so choosing its port again is how the user reopens it.
        if (FPort->IsOpen() || !IsLive || !IsLive())
            return false;
        return OpenSelected();
    }
    FPort->Close();
    // Events are processed so the close's state change is handled before the choice moves to the
    // new name.
    QCoreApplication::processEvents();
    FSelected = name;
    // The open result is ignored, so the choice is stored and true returned even when the new port
    // will not open.
    if (IsLive && IsLive())
        OpenSelected();
    // The type comes from the menu last built; a name that is not in it counts as ordinary.
    FSelectedType = PortOrdinary;
    for (const TPortEntry &e : std::as_const(FEntries)) {
        if (e.Name == name) {
            FSelectedType = e.Type;
            break;
        }
    }
    if (FLive)
        FLive->SetPortKind(FSelectedType);
    QCoreApplication::processEvents();
    QString stored = FSelected;
    // Both the name and the type are written, which is what LoadSettings reads back at the next
    // start.
    TRegistryRoutines::ReadWriteString(kSelectionOptionsKey, u"CommPort", true, RegWrite, stored);
    TRegistryRoutines::ReadWriteInteger(kSelectionOptionsKey, u"USBPort", true, RegWrite,
                                        FSelectedType);
    return true;
}

bool TPortSelection::OpenSelected()
{
    if (FSelected.isEmpty())
        return false;
    // An already open port counts as success, whatever name it was opened with.
    if (FPort->IsOpen())
        return true;
    const bool ok = FPort->Open(FSelected);
    if (!ok)
        qCInfo(lcPorts) << "cannot open" << FSelected << FPort->ErrorText();
    return ok;
}

void TPortSelection::ClosePort()
{
    FPort->Close();
}

void TPortSelection::ForgetPort()
{
    FPort->Close();
    FSelected.clear();
}

QList<int> TPortSelection::LanguageTags(uint8_t edition)
{
    if (edition == 1 || edition == 2)
        return {1, 2, 3};
    return {1, 2, 3, 4};
}

bool TPortSelection::LanguageItemClick(int tag)
{
    if (tag < 1 || tag > 4)
        return false;
    const int stored =
        TRegistryRoutines::ReadWriteInteger(kSelectionOptionsKey, u"Language", false, RegRead, tag);
    if (stored == tag)
        return false;
    TRegistryRoutines::ReadWriteInteger(kSelectionOptionsKey, u"Language", true, RegWrite, tag);
    TRegistryRoutines::DeleteSection(u"\\Manual");
    Notifier().ShowInfo(Tr("TCOMPortForm", "IDS_RESTART"));
    return true;
}
