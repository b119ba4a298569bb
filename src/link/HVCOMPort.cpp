/*
 * Keeps one window's serial port choice and interface language, both stored under the "\Options"
 * settings key. CreateCOMMenu runs first: it reads the language and this component's stored port,
 * then opens that port when AutoOpen is set. After that, PortList builds the port menu entries
 * from the lister and probes each port. The two click handlers then switch the port or the
 * language and write the choice back. FPortName is the port this component counts as its own, and
 * FPort is the interface it opens and closes.
 */
#include "link/HVCOMPort.h"

#include "core/settings/RegistryRoutines.h"
#include "link/SafeText.h"
#include "link/UsbDetection.h"
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace
{
// Settings key shared by the "Language" value and every component's port value; the latter is
// stored under the component's own name.
const QString kPortOptionsKey = QStringLiteral("\\Options");
// The ordinary port a fresh component starts with.
const QString kFirstPort = QStringLiteral("ttyS0");

// Language 2 gives French, 3 German and 4 Italian. Any other value, including 1, gives English.
QString ByLanguage(int language, const char *english, const char *french, const char *german,
                   const char *italian)
{
    switch (language) {
    case 2:
        return QString::fromUtf8(french);
    case 3:
        return QString::fromUtf8(german);
    case 4:
        return QString::fromUtf8(italian);
    default:
        return QString::fromUtf8(english);
    }
}
} // namespace

THVCOMPort::THVCOMPort(const QString &name, TSerialPortInterface &port, QObject *parent)
    : QObject(parent), FName(name), FPort(port)
{
}

void THVCOMPort::CreateCOMMenu()
{
    FLanguage = TRegistryRoutines::ReadWriteInteger(kPortOptionsKey, u"Language", true, RegRead, 1);
    // Any stored language outside 1..4 falls back to 1, so the captions always have a valid index.
    if (FLanguage < 1 || FLanguage > 4)
        FLanguage = 1;
    if (!HasComMenu)
        return;
    // The read starts from kFirstPort, so a component with no stored value gets that port.
    QString stored = kFirstPort;
    TRegistryResult result = TRegistryResult::Done;
    TRegistryRoutines::ReadWriteString(kPortOptionsKey, FName, true, RegRead, stored, &result);
    // A stored name that IsSafeDeviceName rejects leaves no port chosen.
    FPortName = IsSafeDeviceName(stored) ? stored : QString();
    // If the automatic open fails, the name is cleared, so PortList marks no port as ours.
    if (AutoOpen && !FPortName.isEmpty() && !FPort.Open(FPortName))
        FPortName.clear();
}

void THVCOMPort::DestroyCOMMenu()
{
    FPort.Close();
}

QString THVCOMPort::ComMenuCaption() const
{
    return ByLanguage(FLanguage, "COMPort", "Port COM", "COM Anschlussbuchse Auswahl", "Porta COM");
}

QString THVCOMPort::LanguageMenuCaption() const
{
    return ByLanguage(FLanguage, "Language", "Langue", "Sprache", "Lingua");
}

QList<TPortEntry> THVCOMPort::PortList()
{
    QList<TPortEntry> entries;
    // Read once before the loop, so a Close inside the loop does not change the images of the
    // entries after it.
    const bool open = FPort.IsOpen();
    for (const TSystemPortInfo &p : Lister ? Lister() : QList<TSystemPortInfo>()) {
        if (!IsSafeDeviceName(p.Name))
            continue;
        TPortEntry e{p.Name, p.Name, PortOrdinary, true, true, ImageNone};
        const bool ours = SamePort(p.Name, FPortName);
        const TPortProbe probe = TSerialPortFactory::Probe(p.Name);
        if (probe == TPortProbe::Free) {
            if (ours)
                e.Image = open ? ImageConnected : ImageClosed;
        } else if (ours && open) {
            // Reached only when the probe is not Free and the port is ours and open. A name
            // without "USB", or a Busy probe, shows as connected. Any other probe result on a USB
            // port hides the entry unless a logger still sits on that port.
            if (!p.Name.contains(QStringLiteral("USB"), Qt::CaseInsensitive) ||
                probe == TPortProbe::Busy) {
                e.Image = ImageConnected;
            } else {
                // Gone from under us unless the USB search still finds the logger on it.
                e.Visible = false;
                if (UsbDevices) {
                    for (const TUsbSerialDevice &d : UsbDevices->SerialDevices()) {
                        if (TLoggerUsbIds::IsLoggerIdentity(d) && SamePort(d.PortName, p.Name)) {
                            e.Visible = true;
                            e.Image = ImageConnected;
                        }
                    }
                }
                // If the entry is hidden, the vanished port is also closed, so it is no longer
                // held open.
                if (!e.Visible)
                    FPort.Close();
            }
        } else {
            // A port that is not free and is not our open port is listed but disabled.
            e.Enabled = false;
        }
        entries.append(e);
    }
    return entries;
}

void THVCOMPort::PortItemClick(const QString &name)
{
    // Unsafe names are dropped before the current port is closed, so a bad click leaves the open
    // port alone.
    if (!IsSafeDeviceName(name))
        return;
    FPort.Close();
    if (SamePort(name, FPortName)) {
        // Give the device a moment before the same port opens again.
        QEventLoop loop;
        // The wait runs a local event loop, so the window keeps handling events for the 150 ms.
        QTimer::singleShot(150, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QCoreApplication::processEvents();
    FPortName = name;
    FPort.Open(FPortName);
    // The choice is written back only when the "\Options" section already exists.
    if (SettingsStore::SectionExists(kPortOptionsKey)) {
        QString stored = FPortName;
        TRegistryRoutines::ReadWriteString(kPortOptionsKey, FName, false, RegWrite, stored);
    }
}

void THVCOMPort::LanguageItemClick(int tag)
{
    // An out-of-range tag or the current language is ignored, so LanguageChanged fires only on a
    // real change.
    if (tag < 1 || tag > 4 || tag == FLanguage)
        return;
    FLanguage = tag;
    if (SettingsStore::SectionExists(kPortOptionsKey))
        TRegistryRoutines::ReadWriteInteger(kPortOptionsKey, u"Language", false, RegWrite, tag);
    emit LanguageChanged(tag);
}
