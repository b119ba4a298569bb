#pragma once
// The TCP telemetry relay: the essentials of the live stream (status, time, position, speed)
// from the PC with the logger to a second PC, where they fill the live values as if a logger
// were attached.
//
// The packet builder and the decoder are pure functions over bytes. TRelaySender is the TCP
// client of the sending PC: the stream receiver's RelayMainPacket hook hands it every decoded
// main packet and it sends one in every SkipCount + 1. TRelayReceiver is the TCP server of the
// receiving PC: it decodes what each connection sends into the live values. Both run on the
// user-interface thread's event loop.
//
// The receiver trusts no peer: each connection has its own pending bytes, a partial packet
// waits for the rest, garbage is skipped up to the next "$DAXO", and a connection whose pending
// bytes pass the cap, or that sends that much without one good packet, is closed; no other
// connection notices.
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdint>
#include <functional>
#include <vector>

class TComms;

// One relay packet as it travels: "$DAXO", status byte, time in hundredths (24 bits),
// latitude and longitude in minutes x 100000 (signed 32 bits), speed in hundredths of a knot
// (16 bits), all most significant byte first.
struct TRelaySample {
    uint8_t Status = 0;
    uint32_t TimeHundredths = 0;
    int32_t Latitude = 0;
    int32_t Longitude = 0;
    uint16_t SpeedHundredthsKnot = 0;
    bool operator==(const TRelaySample &) const = default;
};

inline constexpr int RelayPacketSize = 19;
inline constexpr qsizetype RelayPendingCap = 64 * 1024;

// The packet for the live values of the main packet just decoded; fields whose channel-mask
// bit the logger did not send are 0.
QByteArray BuildRelayPacket(const TComms &comms);
QByteArray EncodeRelayPacket(const TRelaySample &sample);
TRelaySample RelaySampleOf(const TComms &comms);

// Takes every whole packet out of `pending` and leaves what may still become one: bytes before
// a "$DAXO" are dropped, a packet whose bytes have not all arrived stays, and a decoded packet
// is consumed whole (its data bytes are never searched for another header).
// `skipped`, when given, gets the count of bytes dropped as garbage.
std::vector<TRelaySample> DecodeNetworkPacket(QByteArray &pending, qsizetype *skipped = nullptr);

// A relayed sample into the live values, as the stream receiver would leave them (speed also in
// the chosen unit, the lap reference set by the first position); nothing derived is computed
// from relayed data.
void ApplyRelaySample(TComms &comms, const TRelaySample &sample);

class TRelaySender : public QObject
{
    Q_OBJECT
public:
    explicit TRelaySender(TComms &comms, QObject *parent = nullptr);

    void ConnectTo(const QHostAddress &address, quint16 port);
    void Disconnect();
    bool Active() const { return FActive; }

    // 0 to 100: one main packet in every SkipCount + 1 is sent.
    void SetSkipCount(int count);
    int SkipCount() const { return FSkipCount; }

    // The stream receiver's hook: one decoded main packet.
    void RelayMainPacket();

signals:
    void Connected();
    void Disconnected();
    // The connection failed or broke; the relay is off until connected again.
    void Failed(const QString &detail);

private:
    TComms &FComms;
    QTcpSocket FSocket;
    bool FActive = false;
    int FSkipCount = 0;
    int FSkipCountdown = 0;
};

class TRelayReceiver : public QObject
{
    Q_OBJECT
public:
    explicit TRelayReceiver(TComms &comms, QObject *parent = nullptr);
    ~TRelayReceiver() override;

    bool Listen(const QHostAddress &address, quint16 port);
    quint16 Port() const { return FServer.serverPort(); }
    void Close();
    int ConnectionCount() const { return int(FPeers.size()); }

    // After each decoded sample: the lap reference, the sample broadcast and the source label
    // are the program's business.
    std::function<void()> SampleDecoded;

signals:
    // A connection was closed for sending more than a relay ever needs to keep.
    void PeerDropped(const QString &detail);

private:
    struct TPeer {
        QPointer<QTcpSocket> Socket;
        QByteArray Pending;
        qsizetype Garbage = 0; // bytes skipped since its last good packet
    };
    void Accept();
    void Read(QTcpSocket *socket);
    void Forget(QTcpSocket *socket);

    TComms &FComms;
    QTcpServer FServer;
    std::vector<TPeer> FPeers;
};
