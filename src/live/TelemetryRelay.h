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
// waits for the rest, garbage is skipped up to the next "$DAXO", a packet no logger could have
// sent (the format has no checksum, so garbage decodes too) is counted and dropped, and a
// connection that sends a few kilobytes without one good packet is closed; no other connection
// notices. While the PC shows files the packets are read and checked but drive nothing: only a
// live source feeds the live values. Connections beyond a handful are refused, so a flood of
// them never takes the file descriptors the program needs for its logs and settings.
//
// The sockets come from the program's network module (live/RelayNetwork.h), loaded at the first
// ConnectTo or Listen; without it neither starts and NetworkErrorText() says why.
//
// The sender never lets a slow peer grow its memory: packets wait in a queue of their own that
// keeps only the newest (a live position is worth nothing once it is seconds old), and only a
// little at a time is handed to the socket.
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "link/LogRateSteps.h"
#include "live/RelayNetwork.h"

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
// Bytes a connection may send without one good packet before it is dropped.
inline constexpr qsizetype RelayGarbageLimit = 4 * 1024;
// Connections served at once; a relay has one sender in practice.
inline constexpr int RelayMaxConnections = 8;
// A connection silent this long has lost its far end: the longest regular relay step is 101 s
// (one sample in 101 from a 1 Hz logger).
inline constexpr int RelayIdlePeerMs = 120 * 1000;
// The sending side: packets waiting for a slow peer (about 2.5 s at 100 Hz), and the bytes
// handed to the socket at a time.
inline constexpr int RelaySendQueuePackets = 256;
inline constexpr qsizetype RelaySocketChunk = 4 * 1024;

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

// Whether a logger could have sent it: time within a day, latitude within 90 degrees and
// longitude within 180 (the speed field holds no value a logger cannot reach).
bool PlausibleRelaySample(const TRelaySample &sample);

// A relayed sample into the live values, as the stream receiver would leave them (speed also in
// the chosen unit, the lap reference set by the first position); nothing derived is computed
// from relayed data.
void ApplyRelaySample(TComms &comms, const TRelaySample &sample);

class TRelaySender : public QObject
{
    Q_OBJECT
public:
    explicit TRelaySender(TComms &comms, QObject *parent = nullptr);
    ~TRelaySender() override;

    // `address`: a numeric IPv4 or IPv6 address. False, with nothing started, when the network
    // module cannot be loaded (ProgramRelayNetwork().ErrorText() says why).
    bool ConnectTo(const QString &address, quint16 port);
    void Disconnect();
    bool Active() const { return FActive; }

    // 0 to 100: one main packet in every SkipCount + 1 is sent.
    void SetSkipCount(int count);
    int SkipCount() const { return FSkipCount; }

    // The stream receiver's hook: one decoded main packet.
    void RelayMainPacket();

    // Bytes held for the peer: our queue and the socket's buffer.
    qsizetype QueuedBytes() const;
    // Packets dropped because the peer read too slowly, since the connection was made.
    qint64 DroppedPackets() const { return FDropped; }

signals:
    void Connected();
    void Disconnected();
    // The connection failed or broke; the relay is off until connected again.
    void Failed(const QString &detail);

private:
    void Feed();

    TComms &FComms;
    std::unique_ptr<TRelaySocket> FSocket;
    bool FActive = false;
    // Connecting or connected at our request: an error now is a failure to report, once.
    bool FWanted = false;
    int FSkipCount = 0;
    int FSkipCountdown = 0;
    // Whole packets not yet handed to the socket.
    QByteArray FQueue;
    qint64 FDropped = 0;
    bool FLagging = false;
};

class TRelayReceiver : public QObject
{
    Q_OBJECT
public:
    explicit TRelayReceiver(TComms &comms, QObject *parent = nullptr);
    ~TRelayReceiver() override;

    // `address`: a numeric IPv4 or IPv6 address, empty for every interface. False when the
    // port cannot be taken or the network module cannot be loaded.
    bool Listen(const QString &address, quint16 port);
    quint16 Port() const { return FListener ? FListener->Port() : 0; }
    void Close();
    int ConnectionCount() const { return int(FPeers.size()); }
    // Packets dropped as impossible and connections refused over the cap, since creation.
    qint64 RejectedSamples() const { return FRejected; }
    qint64 RefusedConnections() const { return FRefused; }

    // Around the reading of each chunk a peer sent (true before, false after): the program
    // holds its no-data timer off meanwhile and starts it again after.
    std::function<void(bool reading)> Reading;

    // After each decoded sample: the lap reference, the sample broadcast and the source label
    // are the program's business.
    std::function<void()> SampleDecoded;

    // With every place taken, a connection silent this long makes room for a new one: a sender
    // whose PC lost its network leaves a connection nothing closes, as this side never writes.
    int IdleLimitMs = RelayIdlePeerMs;

signals:
    // A connection was closed for sending more than a relay ever needs to keep, or nothing a
    // logger could have sent.
    void PeerDropped(const QString &detail);
    // A connection over the cap was refused.
    void PeerRefused(const QString &detail);

private:
    struct TPeer {
        std::unique_ptr<TRelaySocket> Socket;
        QByteArray Pending;
        qsizetype Garbage = 0; // bytes skipped or rejected since its last good packet
        QElapsedTimer Heard;   // since its last bytes (or its acceptance)
    };
    void Accept();
    // Closes the connection silent longest when it has been silent IdleLimitMs; false if none.
    bool ForgetIdlePeer();
    void Read(TRelaySocket *socket);
    void Forget(TRelaySocket *socket);
    void NoteRate(const TRelaySample &sample);

    TComms &FComms;
    std::unique_ptr<TRelayListener> FListener;
    std::vector<TPeer> FPeers;
    qint64 FRejected = 0;
    qint64 FRefused = 0;
    // The time steps of the relayed samples, which tell their rate.
    TLogRateSteps FRateSteps;
    bool FHavePreviousTime = false;
    uint32_t FPreviousTime = 0;
};
