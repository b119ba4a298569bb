#pragma once
// The relay as the program runs it: the sending PC's client and the receiving PC's server over
// the connection settings of the data model, the main window's caption and "Internet
// Connection" tick, and the errors the user sees. The settings dialog (TInternetForm) drops the
// connection when it opens and applies its choice on OK.
#include <QObject>
#include <QPointer>

#include <functional>

#include "live/TelemetryRelay.h"

class TComms;
class TStreamReceiver;

struct TTelemetryHost {
    // The main window's caption: `connected` appends " Connected" to the program title.
    std::function<void(bool connected)> ShowConnected;
    // The "Internet Connection" tick.
    std::function<void(bool ticked)> SetInternetTick;
};

class TTelemetryLink : public QObject
{
    Q_OBJECT
public:
    // `stream` (may be null) feeds the sender with its main packets and lends the receiving side
    // its sample receivers, so relayed samples reach the same windows as a logger's.
    TTelemetryLink(TComms &comms, TStreamReceiver *stream, TTelemetryHost host,
                   QObject *parent = nullptr);
    ~TTelemetryLink() override;

    // Both ends down, the relay off, the caption back to the title.
    void Deactivate();
    // Starts what the data model's connection type asks: 1 listens on the port, 2 connects to
    // the address and port. False, after telling the user, when that cannot start.
    bool Apply();

    TRelaySender &Sender() { return FSender; }
    TRelayReceiver &Receiver() { return FReceiver; }

private:
    // The relay off and the connection type back to none; `shown` replaces the usual message.
    void Fail(bool fromClient, const QString &detail, const QString &shown = QString());
    void Announce();

    TComms &FComms;
    QPointer<TStreamReceiver> FStream;
    TTelemetryHost FHost;
    TRelaySender FSender;
    TRelayReceiver FReceiver;
};

// The relay's text table.
QString TelemetryText(const char *id);
