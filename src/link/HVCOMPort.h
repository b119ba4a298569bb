#pragma once
// THVCOMPort: the reusable port-and-language menu logic of the add-on modules' factory test
// window. It drives a port of its own (COMM1) and stores that port under its own name in the
// "\Options" settings, so several windows can each keep their port. The window builds its
// menus from ComMenuCaption(), PortList() and LanguageMenuCaption().
#include "link/PortSelection.h"

#include <QObject>
#include <QString>

class TUsbDeviceSource;

class THVCOMPort : public QObject
{
    Q_OBJECT
public:
    // name: the settings value that holds this component's port.
    THVCOMPort(const QString &name, TSerialPortInterface &port, QObject *parent = nullptr);

    bool AutoOpen = true;
    // Whether the window gives a port menu and a language menu to fill.
    bool HasComMenu = true;
    bool HasLanguageMenu = true;
    // The USB serial devices, searched for a logger when an open port fails its probe.
    TUsbDeviceSource *UsbDevices = nullptr;
    TPortSelection::TLister Lister = SystemSerialPorts;

    // Reads the language and the stored port, opening it when AutoOpen.
    void CreateCOMMenu();
    void DestroyCOMMenu();
    int Language() const { return FLanguage; }
    QString PortName() const { return FPortName; }
    QString ComMenuCaption() const;
    QString LanguageMenuCaption() const;
    // The port entries; an entry may be hidden (Visible false).
    QList<TPortEntry> PortList();
    void PortItemClick(const QString &name);
    void LanguageItemClick(int tag);

signals:
    void LanguageChanged(int language);

private:
    QString FName;
    TSerialPortInterface &FPort;
    int FLanguage = 1;
    QString FPortName;
};
