#pragma once
// The TCP sockets of the telemetry relay. Qt's network library and the system libraries behind
// it (Kerberos, GSSAPI, the proxy resolver) cost every start a noticeable time to map, and only
// the relay needs them, so they live in a module of the program's own (libdaxo_net.so,
// src/live/net), loaded the first time the relay is started. Where the module cannot be loaded
// the relay does not start and ErrorText() tells the user why.
//
// The interfaces below are all the module shares with the program: plain abstract classes with
// inline members in Qt Core terms, so the module needs nothing from the executable but Qt.
// Handlers are called from the event loop. An accepted connection may be destroyed from its own
// handlers; a socket from CreateSocket() may not (the sender keeps its one for its lifetime).
#include "platform/ProgramModules.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// One TCP connection: the sender's to its server, or one the listener accepted.
class TRelaySocket
{
public:
    struct THandlers {
        std::function<void()> Connected;
        std::function<void()> ReadyRead;
        std::function<void()> BytesWritten;
        std::function<void()> Disconnected;
        // The connection failed or broke, with the system's reason.
        std::function<void(const QString &reason)> Error;
    };

    // Destroying a socket aborts its connection without calling its handlers.
    virtual ~TRelaySocket() = default;
    virtual void SetHandlers(THandlers handlers) = 0;
    // `address` is a numeric IPv4 or IPv6 address (RelayAddressValid).
    virtual void ConnectTo(const QString &address, quint16 port) = 0;
    // Neither connecting nor connected.
    virtual bool Unconnected() const = 0;
    virtual void Write(const char *data, qint64 size) = 0;
    virtual qint64 BytesToWrite() const = 0;
    virtual qint64 BytesAvailable() const = 0;
    virtual QByteArray Read(qint64 maxSize) = 0;
    // Bytes the socket itself holds unread, beyond which the peer waits in the kernel.
    virtual void SetReadBufferSize(qint64 size) = 0;
    virtual QString PeerAddress() const = 0;
    virtual QString ErrorText() const = 0;
    virtual void Abort() = 0;
};

class TRelayListener
{
public:
    // Destroying a listener closes it and ends the connections it handed out; their owners are
    // to drop them first.
    virtual ~TRelayListener() = default;
    virtual void OnNewConnection(std::function<void()> handler) = 0;
    // An empty `address` listens on every interface; port 0 takes any free port.
    virtual bool Listen(const QString &address, quint16 port) = 0;
    virtual quint16 Port() const = 0;
    virtual QString ErrorText() const = 0;
    virtual void Close() = 0;
    // The next accepted connection, now the caller's; nullptr when none waits.
    virtual TRelaySocket *NextPendingConnection() = 0;
};

// What the module hands out. `Version` changes whenever these interfaces do, so a module left
// from another build is refused instead of called through the wrong layout.
struct TRelayNetworkEntry {
    int Version;
    TRelaySocket *(*CreateSocket)();
    TRelayListener *(*CreateListener)();
    bool (*AddressValid)(const QString &address);
};
inline constexpr int RelayNetworkVersion = 1;
// The module's one exported function: extern "C" const TRelayNetworkEntry *daxo_net_module().
inline constexpr const char *RelayNetworkEntryName = "daxo_net_module";
inline constexpr const char *RelayNetworkFileName = "libdaxo_net.so";

class TRelayNetwork
{
public:
    // `folders`: where to look for the module (platform/ProgramModules.h).
    explicit TRelayNetwork(QStringList folders);

    // Loads the module on the first call (later calls give the first call's result).
    bool Load();
    // nullptr when the module cannot be loaded.
    std::unique_ptr<TRelaySocket> CreateSocket();
    std::unique_ptr<TRelayListener> CreateListener();
    // Whether `address` is a numeric IPv4 or IPv6 address; false without the module.
    bool AddressValid(const QString &address);
    // The user's message, in the interface language, with the system's reason, once Load()
    // failed; empty before and after a successful load.
    QString ErrorText() const;

private:
    TModuleTable<TRelayNetworkEntry> FTable;
};

// The program's module, looked for in ProgramModuleFolders(); made anew when a test changes
// those folders.
TRelayNetwork &ProgramRelayNetwork();
