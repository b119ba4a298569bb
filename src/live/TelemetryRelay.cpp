#include "live/TelemetryRelay.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/model/GlobalVariables.h"
#include "core/numeric/MathsFunctions.h"
#include "link/LiveValues.h"

Q_LOGGING_CATEGORY(lcRelay, "live.relay")

namespace
{

constexpr char Header[] = "$DAXO";
constexpr qsizetype HeaderSize = 5;

void PutBigEndian(QByteArray &out, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

uint32_t GetBigEndian(const char *p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | uint8_t(p[i]);
    return v;
}

// Rounded and held inside the field, so an odd value never wraps into a plausible one.
int64_t Scaled(double value, double factor, int64_t lo, int64_t hi)
{
    if (!std::isfinite(value))
        return 0;
    const double v = std::round(value * factor);
    return v <= double(lo) ? lo : v >= double(hi) ? hi : int64_t(v);
}

} // namespace

TRelaySample RelaySampleOf(const TComms &c)
{
    const uint32_t mask = c.ChannelMask;
    TRelaySample s;
    if (mask & (1u << 0))
        s.Status = uint8_t((c.Satellites & 0x1F) | (c.DGPS ? 0x80 : 0) |
                           (c.BrakeTrigger ? 0x40 : 0) | (c.StatusBit5 ? 0x20 : 0));
    if (mask & (1u << 1))
        s.TimeHundredths = uint32_t(Scaled(c.Time, 100.0, 0, 0xFFFFFF));
    if (mask & (1u << 2))
        s.Latitude = int32_t(Scaled(c.Latitude, 100000.0, INT32_MIN, INT32_MAX));
    if (mask & (1u << 3))
        s.Longitude = int32_t(Scaled(c.Longitude, 100000.0, INT32_MIN, INT32_MAX));
    if (mask & (1u << 4))
        s.SpeedHundredthsKnot = uint16_t(Scaled(c.SpeedKnots, 100.0, 0, 0xFFFF));
    return s;
}

QByteArray EncodeRelayPacket(const TRelaySample &s)
{
    QByteArray out;
    out.reserve(RelayPacketSize);
    out.append(Header, HeaderSize);
    out.append(char(s.Status));
    PutBigEndian(out, s.TimeHundredths, 3);
    PutBigEndian(out, uint32_t(s.Latitude), 4);
    PutBigEndian(out, uint32_t(s.Longitude), 4);
    PutBigEndian(out, s.SpeedHundredthsKnot, 2);
    return out;
}

QByteArray BuildRelayPacket(const TComms &comms)
{
    return EncodeRelayPacket(RelaySampleOf(comms));
}

std::vector<TRelaySample> DecodeNetworkPacket(QByteArray &pending, qsizetype *skipped)
{
    std::vector<TRelaySample> samples;
    qsizetype pos = 0;
    qsizetype dropped = 0;
    const qsizetype size = pending.size();
    while (pos < size) {
        const qsizetype at = pending.indexOf(Header, pos);
        if (at < 0) {
            // Keep a tail that may be the start of a header cut by the chunk's end.
            qsizetype keep = 0;
            for (qsizetype k = std::min<qsizetype>(HeaderSize - 1, size - pos); k > 0; --k)
                if (QByteArrayView(pending).sliced(size - k) ==
                    QByteArrayView(Header, HeaderSize).first(k)) {
                    keep = k;
                    break;
                }
            dropped += size - keep - pos;
            pos = size - keep;
            break;
        }
        dropped += at - pos;
        pos = at;
        if (size - pos < RelayPacketSize)
            break; // the rest of this packet has not arrived yet
        const char *p = pending.constData() + pos + HeaderSize;
        TRelaySample s;
        s.Status = uint8_t(p[0]);
        s.TimeHundredths = GetBigEndian(p + 1, 3);
        s.Latitude = int32_t(GetBigEndian(p + 4, 4));
        s.Longitude = int32_t(GetBigEndian(p + 8, 4));
        s.SpeedHundredthsKnot = uint16_t(GetBigEndian(p + 12, 2));
        samples.push_back(s);
        pos += RelayPacketSize;
    }
    pending.remove(0, pos);
    if (skipped)
        *skipped = dropped;
    return samples;
}

bool PlausibleRelaySample(const TRelaySample &s)
{
    // Minutes x 100000; the time field reaches 46 hours, a logger's clock one day.
    constexpr int64_t MaxLatitude = 90LL * 60 * 100000;
    constexpr int64_t MaxLongitude = 180LL * 60 * 100000;
    return s.TimeHundredths < 24u * 3600u * 100u && std::abs(int64_t(s.Latitude)) <= MaxLatitude &&
           std::abs(int64_t(s.Longitude)) <= MaxLongitude;
}

void ApplyRelaySample(TComms &c, const TRelaySample &s)
{
    c.SavePreviousSample();
    c.Satellites = s.Status & 0x1F;
    c.DGPS = (s.Status >> 7) & 1;
    c.PreviousBrakeTrigger = c.BrakeTrigger;
    c.BrakeTrigger = (s.Status >> 6) & 1;
    c.SetSatsStatusBit5((s.Status >> 5) & 1);
    c.Time = s.TimeHundredths / 100.0;
    c.Latitude = s.Latitude / 100000.0;
    c.Longitude = s.Longitude / 100000.0;
    c.PreviousSpeedKnots = c.SpeedKnots;
    c.SpeedKnots = s.SpeedHundredthsKnot / 100.0;
    const double kmh = c.SpeedKnots * 1.852;
    TGlobalVariables *model = c.Model();
    c.Velocity = model ? model->UnitsOfMeasurement.KnotsToSpeed(c.SpeedKnots) : kmh;
    if (model && !model->SplitInfo.ReferenceSet && c.Latitude != 0 && c.Longitude != 0)
        TMathsFunctions(*model).SetLatLongReference(c.Latitude, c.Longitude);
}

// ---- Sender ----------------------------------------------------------------------------------

TRelaySender::TRelaySender(TComms &comms, QObject *parent) : QObject(parent), FComms(comms) {}

TRelaySender::~TRelaySender() = default;

bool TRelaySender::ConnectTo(const QString &address, quint16 port)
{
    if (!FSocket) {
        FSocket = ProgramRelayNetwork().CreateSocket();
        if (!FSocket)
            return false;
        TRelaySocket::THandlers handlers;
        handlers.Connected = [this] {
            FActive = true;
            FSkipCountdown = 0;
            FQueue.clear();
            FDropped = 0;
            FLagging = false;
            emit Connected();
        };
        handlers.BytesWritten = [this] { Feed(); };
        handlers.Disconnected = [this] {
            FActive = false;
            emit Disconnected();
        };
        handlers.Error = [this](const QString &reason) {
            // The socket is already unconnected when it reports a refused connection, so only
            // our own flag tells an attempt that failed from one we closed on purpose.
            const bool wanted = FWanted;
            FWanted = false;
            FActive = false;
            qCWarning(lcRelay) << "relay connection:" << reason;
            FSocket->Abort();
            if (wanted)
                emit Failed(reason);
        };
        FSocket->SetHandlers(std::move(handlers));
    }
    FWanted = false;
    FSocket->Abort();
    FActive = false;
    FQueue.clear();
    FWanted = true;
    FSocket->ConnectTo(address, port);
    return true;
}

void TRelaySender::Disconnect()
{
    FWanted = false;
    FActive = false;
    FQueue.clear();
    if (FSocket)
        FSocket->Abort();
}

void TRelaySender::SetSkipCount(int count)
{
    FSkipCount = std::clamp(count, 0, 100);
}

void TRelaySender::RelayMainPacket()
{
    if (!FActive)
        return;
    if (FSkipCountdown != 0) {
        --FSkipCountdown;
        return;
    }
    FSkipCountdown = FSkipCount;
    FQueue.append(BuildRelayPacket(FComms));
    const qsizetype cap = qsizetype(RelaySendQueuePackets) * RelayPacketSize;
    if (FQueue.size() > cap) {
        const qsizetype excess = FQueue.size() - cap; // whole packets: the queue holds only those
        FQueue.remove(0, excess);
        FDropped += excess / RelayPacketSize;
        if (!FLagging) {
            FLagging = true;
            qCWarning(lcRelay) << "relay peer reads too slowly: dropping the oldest packets";
        }
    }
    Feed();
}

void TRelaySender::Feed()
{
    if (!FActive)
        return;
    // The socket buffers without limit, so it only ever gets a little more than the line
    // takes; whole packets, so the queue's front is always a packet's start.
    const qsizetype room = RelaySocketChunk - FSocket->BytesToWrite();
    const qsizetype take = std::min(FQueue.size(), room / RelayPacketSize * RelayPacketSize);
    if (take > 0) {
        FSocket->Write(FQueue.constData(), take);
        FQueue.remove(0, take);
    }
    if (FLagging && FQueue.isEmpty()) {
        FLagging = false;
        qCWarning(lcRelay) << "relay peer caught up;" << FDropped << "packets dropped so far";
    }
}

qsizetype TRelaySender::QueuedBytes() const
{
    return FQueue.size() + (FSocket ? FSocket->BytesToWrite() : 0);
}

// ---- Receiver --------------------------------------------------------------------------------

TRelayReceiver::TRelayReceiver(TComms &comms, QObject *parent) : QObject(parent), FComms(comms) {}

TRelayReceiver::~TRelayReceiver()
{
    Close();
}

bool TRelayReceiver::Listen(const QString &address, quint16 port)
{
    Close();
    if (!FListener) {
        FListener = ProgramRelayNetwork().CreateListener();
        if (!FListener)
            return false;
        FListener->OnNewConnection([this] { Accept(); });
    }
    if (!FListener->Listen(address, port)) {
        qCWarning(lcRelay) << "relay server:" << FListener->ErrorText();
        return false;
    }
    return true;
}

void TRelayReceiver::Close()
{
    if (FListener)
        FListener->Close();
    // Each peer's socket aborts without calling back as it goes.
    std::vector<TPeer> peers;
    peers.swap(FPeers);
}

void TRelayReceiver::Accept()
{
    while (std::unique_ptr<TRelaySocket> socket{FListener->NextPendingConnection()}) {
        if (int(FPeers.size()) >= RelayMaxConnections && !ForgetIdlePeer()) {
            // Closed at once: its descriptor is back before the next one comes.
            const QString detail = socket->PeerAddress();
            if (FRefused++ % 100 == 0)
                qCWarning(lcRelay)
                    << "relay connection refused, already serving" << RelayMaxConnections << "("
                    << FRefused << "refused):" << detail;
            socket.reset();
            emit PeerRefused(detail);
            continue;
        }
        // The socket's own buffer stays as small as ours, so a flood waits in the kernel, not
        // here.
        socket->SetReadBufferSize(RelayPendingCap);
        TRelaySocket *raw = socket.get();
        TRelaySocket::THandlers handlers;
        handlers.ReadyRead = [this, raw] { Read(raw); };
        handlers.Disconnected = [this, raw] { Forget(raw); };
        raw->SetHandlers(std::move(handlers));
        FPeers.push_back({std::move(socket), {}});
        FPeers.back().Heard.start();
        // Another logger may be on the new connection.
        FHavePreviousTime = false;
        if (TGlobalVariables *model = FComms.Model())
            FRateSteps.Forget(model->DAXOType);
        if (raw->BytesAvailable() > 0)
            Read(raw);
    }
}

bool TRelayReceiver::ForgetIdlePeer()
{
    const auto idlest =
        std::max_element(FPeers.begin(), FPeers.end(), [](const TPeer &a, const TPeer &b) {
            return a.Heard.elapsed() < b.Heard.elapsed();
        });
    if (idlest == FPeers.end() || idlest->Heard.elapsed() < IdleLimitMs)
        return false;
    qCWarning(lcRelay) << "relay connection silent for" << idlest->Heard.elapsed() / 1000
                       << "s closed to make room:" << idlest->Socket->PeerAddress();
    Forget(idlest->Socket.get());
    return true;
}

void TRelayReceiver::Read(TRelaySocket *socket)
{
    auto it = std::find_if(FPeers.begin(), FPeers.end(),
                           [socket](const TPeer &p) { return p.Socket.get() == socket; });
    if (it == FPeers.end())
        return;
    it->Heard.restart();
    struct TReadingGuard {
        const std::function<void(bool)> &Hook;
        explicit TReadingGuard(const std::function<void(bool)> &hook) : Hook(hook)
        {
            if (Hook)
                Hook(true);
        }
        ~TReadingGuard()
        {
            if (Hook)
                Hook(false);
        }
    } guard(Reading);
    while (socket->BytesAvailable() > 0) {
        // A few kilobytes at a time: a peer that sends nothing a logger could is dropped
        // before much of its flood has been decoded.
        const qsizetype room = std::min(RelayPendingCap - it->Pending.size(), RelayGarbageLimit);
        if (room <= 0)
            break;
        it->Pending.append(socket->Read(room));
        qsizetype skipped = 0;
        const std::vector<TRelaySample> samples = DecodeNetworkPacket(it->Pending, &skipped);
        qsizetype garbage = skipped;
        bool good = false;
        for (const TRelaySample &s : samples) {
            if (!PlausibleRelaySample(s)) {
                // Garbage that happens to follow a "$DAXO": counted, never shown.
                if (FRejected++ % 1000 == 0)
                    qCWarning(lcRelay)
                        << "relay packet no logger sends dropped (" << FRejected << "so far)";
                garbage += RelayPacketSize;
                continue;
            }
            good = true;
            // A PC that shows files has no live source: a relayed sample would run into the lap
            // timing or the deviation set-up of a file and set the rate the model holds for it.
            if (const TGlobalVariables *model = FComms.Model(); model && !model->RealTimeMode)
                continue;
            NoteRate(s);
            ApplyRelaySample(FComms, s);
            if (SampleDecoded)
                SampleDecoded();
            // A handler may have closed the receiver meanwhile.
            it = std::find_if(FPeers.begin(), FPeers.end(),
                              [socket](const TPeer &p) { return p.Socket.get() == socket; });
            if (it == FPeers.end())
                return;
        }
        it->Garbage = good ? garbage : it->Garbage + garbage;
        if (it->Pending.size() >= RelayPendingCap || it->Garbage > RelayGarbageLimit) {
            const QString detail = socket->PeerAddress();
            qCWarning(lcRelay) << "relay peer dropped, no packets in what it sent:" << detail;
            Forget(socket); // aborts the connection; `socket` is gone after this
            emit PeerDropped(detail);
            return;
        }
    }
}

void TRelayReceiver::NoteRate(const TRelaySample &sample)
{
    // The report generator counts its clock at the model's log rate, on this PC as on one with
    // the logger on its port. Relayed samples come at the logger's rate divided by the sender's
    // skip count plus one, and the model held whatever an earlier file or logger left there: the
    // rate is told from the time steps as the logger's own stream tells it.
    TGlobalVariables *model = FComms.Model();
    const bool havePrevious = FHavePreviousTime;
    const auto previous = int32_t(FPreviousTime);
    FHavePreviousTime = true;
    FPreviousTime = sample.TimeHundredths;
    // The sender may relay one sample in up to 101, so a 1 Hz logger's regular step can be
    // 101 s; only equal steps in a row settle the rate, so a pause in the relay still does not.
    constexpr int32_t longestRelayStep = 101 * 100;
    if (model && havePrevious)
        FRateSteps.Note(previous, int32_t(sample.TimeHundredths), model->DAXOType,
                        longestRelayStep);
}

void TRelayReceiver::Forget(TRelaySocket *socket)
{
    auto it = std::find_if(FPeers.begin(), FPeers.end(),
                           [socket](const TPeer &p) { return p.Socket.get() == socket; });
    if (it == FPeers.end())
        return;
    FPeers.erase(it);
}
