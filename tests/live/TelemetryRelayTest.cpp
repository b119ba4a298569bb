// The TCP relay: the packet byte for byte, the decoder's handling of whatever a peer sends, and
// a sender and a receiver over loopback.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "../link/LiveModel.h"
#include "BuildNetworkModule.h"
#include "StalledPeer.h"
#include "StreamGenerator.h"
#include "link/LiveValues.h"
#include "link/StreamReceiver.h"
#include "live/TelemetryRelay.h"

namespace
{

// Runs the event loop until `done` or `ms` have passed. The default only bounds how long a
// failing test hangs: a loaded machine may hold loopback traffic for seconds.
template <typename F> bool SpinUntil(F done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

const TRelaySample kSample{0xE7, 4000010, -309012345, 6012345, 8000};
const QByteArray kSampleBytes = QByteArray::fromHex("244441584f" // "$DAXO"
                                                    "e7"         // status
                                                    "3d090a"     // time
                                                    "ed94d887"   // latitude
                                                    "005bbdb9"   // longitude
                                                    "1f40");     // speed

TEST(RelayPacket, IsByteExact)
{
    EXPECT_EQ(EncodeRelayPacket(kSample), kSampleBytes);
    ASSERT_EQ(kSampleBytes.size(), RelayPacketSize);

    TComms c;
    c.ChannelMask = 0x1F;
    c.Satellites = 7;
    c.DGPS = 1;
    c.BrakeTrigger = 1;
    c.StatusBit5 = 1;
    c.Time = 40000.10;
    c.Latitude = -3090.12345;
    c.Longitude = 60.12345;
    c.SpeedKnots = 80.0;
    EXPECT_EQ(BuildRelayPacket(c), kSampleBytes);

    // Fields the logger did not send are zero; out-of-range values stay at the field's limit.
    c.ChannelMask = 0x1A; // time, longitude, speed
    c.Time = 1e9;
    c.Longitude = -1e9;
    c.SpeedKnots = 900.0;
    EXPECT_EQ(RelaySampleOf(c), (TRelaySample{0, 0xFFFFFF, 0, INT32_MIN, 0xFFFF}));
}

TEST(RelayPacket, DecoderKeepsPartsAndSkipsGarbage)
{
    const QByteArray p = kSampleBytes;
    const QByteArray q = EncodeRelayPacket({1, 2, 3, 4, 5});
    // Data bytes that spell a header: "$", "DAX" as time, "O" opening the latitude.
    const QByteArray tricky = EncodeRelayPacket({'$', 0x444158, int32_t(0x4F000000), 0, 0});
    struct Case {
        const char *name;
        std::vector<QByteArray> chunks;
        std::vector<TRelaySample> samples;
        QByteArray left;
        qsizetype skipped;
    };
    const Case cases[] = {
        {"two back to back", {p + q}, {kSample, {1, 2, 3, 4, 5}}, {}, 0},
        {"garbage first", {"xx$DA$D" + p}, {kSample}, {}, 7},
        {"header cut by the chunk", {"junk$DA", "XO" + p.mid(5)}, {kSample}, {}, 4},
        {"header alone at the end", {p + "$DAXO"}, {kSample}, "$DAXO", 0},
        {"partial packet waits", {p.left(12)}, {}, p.left(12), 0},
        {"partial then the rest", {p.left(12), p.mid(12)}, {kSample}, {}, 0},
        {"a header inside the data is data",
         {tricky + q},
         {{'$', 0x444158, 0x4F000000, 0, 0}, {1, 2, 3, 4, 5}},
         {},
         0},
        {"garbage only", {QByteArray(100, 'z')}, {}, {}, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray pending;
        std::vector<TRelaySample> got;
        qsizetype skippedTotal = 0;
        for (const QByteArray &chunk : c.chunks) {
            pending += chunk;
            qsizetype skipped = 0;
            const std::vector<TRelaySample> s = DecodeNetworkPacket(pending, &skipped);
            got.insert(got.end(), s.begin(), s.end());
            skippedTotal += skipped;
        }
        EXPECT_EQ(got, c.samples);
        EXPECT_EQ(pending, c.left);
        EXPECT_EQ(skippedTotal, c.skipped);
    }
    // Every split of two packets gives both, exactly once.
    const QByteArray two = p + q;
    for (qsizetype cut = 0; cut <= two.size(); ++cut) {
        QByteArray pending = two.left(cut);
        std::vector<TRelaySample> got = DecodeNetworkPacket(pending);
        pending += two.mid(cut);
        const std::vector<TRelaySample> rest = DecodeNetworkPacket(pending);
        got.insert(got.end(), rest.begin(), rest.end());
        EXPECT_EQ(got.size(), 2u) << cut;
        EXPECT_TRUE(pending.isEmpty()) << cut;
    }
}

TEST(RelayPacket, OnlyWhatALoggerCanSendIsPlausible)
{
    constexpr int32_t deg = 60 * 100000; // minutes x 100000
    struct Case {
        const char *name;
        TRelaySample sample;
        bool plausible;
    };
    const Case cases[] = {
        {"a real sample", kSample, true},
        {"all fields absent", {}, true},
        {"poles and date line", {0, 0, 90 * deg, -180 * deg, 0xFFFF}, true},
        {"last hundredth of the day", {0, 8639999, 0, 0, 0}, true},
        {"midnight of the next day", {0, 8640000, 0, 0, 0}, false},
        {"latitude past a pole", {0, 0, 90 * deg + 1, 0, 0}, false},
        {"latitude of garbage", {0, 0, INT32_MIN, 0, 0}, false},
        {"longitude past the date line", {0, 0, 0, 180 * deg + 1, 0}, false},
        {"\"$DAXO$DAXO...\" as data", {'$', 0x444158, 0x4F244441, 0x584F2444, 0x4158}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PlausibleRelaySample(c.sample), c.plausible) << c.name;
}

TEST(RelayPacket, AppliedSampleFillsTheLiveValues)
{
    TComms c;
    c.Time = 1.0;
    c.SpeedKnots = 12.0;
    c.BrakeTrigger = 0;
    c.Height = 55.0;
    ApplyRelaySample(c, kSample);
    EXPECT_EQ(c.Satellites, 7);
    EXPECT_EQ(c.DGPS, 1);
    EXPECT_EQ(c.BrakeTrigger, 1);
    EXPECT_EQ(c.PreviousBrakeTrigger, 0);
    EXPECT_EQ(c.StatusBit5, 1);
    EXPECT_DOUBLE_EQ(c.Time, 40000.10);
    EXPECT_DOUBLE_EQ(c.Latitude, -3090.12345);
    EXPECT_DOUBLE_EQ(c.Longitude, 60.12345);
    EXPECT_DOUBLE_EQ(c.SpeedKnots, 80.0);
    EXPECT_DOUBLE_EQ(c.PreviousSpeedKnots, 12.0);
    EXPECT_DOUBLE_EQ(c.Velocity, 80.0 * 1.852); // km/h without a data model
    EXPECT_DOUBLE_EQ(c.PrevTime, 1.0);
    EXPECT_DOUBLE_EQ(c.Height, 55.0) << "relayed data carry no height";
}

// In knots the speed every reader takes is the logger's own figure. Gone through km/h and back,
// 31.00 knots read 31.000000000000004 and a level set at 31 knots sounded on a car holding
// exactly that. The logger's stream and a relayed sample are decoded alike, in every unit.
TEST(RelayPacket, BothDecodersGiveTheLoggersKnotsInKnots)
{
    TComms streamed, relayed;
    TGlobalVariables &model = CreateLiveModel(&streamed);
    relayed.SetModel(&model);
    TStreamReceiver receiver{streamed, model};
    TStreamFormat format;
    format.ChannelMask = 0x1F;
    const TStreamGenerator gen(format);
    const struct {
        uint8_t Unit;
        double PerKnot; // by hand
    } units[] = {{SpeedKnots, 1}, {SpeedKmh, 1.852}, {SpeedMph, 1.852 / 1.609344}};
    int i = 0;
    for (const auto &u : units) {
        model.UnitsOfMeasurement.SetSpeedUnit(u.Unit);
        for (uint16_t hundredths : {7, 3100, 4700, 6200, 15100, 21800}) {
            SCOPED_TRACE(testing::Message() << int(u.Unit) << " " << hundredths);
            TStreamSample s = gen.SyntheticSample(i++);
            s.SpeedKnots = hundredths / 100.0;
            receiver.ReceiveData(gen.EncodeMain(s));
            receiver.ReceiveData(gen.EncodeCAN(s));
            TRelaySample r = kSample;
            r.SpeedHundredthsKnot = hundredths;
            ApplyRelaySample(relayed, r);
            for (const TComms *c : {&streamed, &relayed}) {
                if (u.Unit == SpeedKnots)
                    EXPECT_EQ(c->Velocity, hundredths / 100.0);
                else
                    EXPECT_NEAR(c->Velocity, hundredths / 100.0 * u.PerKnot, 1e-12);
            }
        }
    }
    DestroyGlobalVariables();
}

class RelayLoopback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateLiveModel(&sending);
        ASSERT_TRUE(receiver.Listen(QStringLiteral("127.0.0.1"), 0));
        relay.Receivers.RelayMainPacket = [this] {
            relaySeen.push_back(RelaySampleOf(sending));
            sender.RelayMainPacket();
        };
        receiver.SampleDecoded = [this] { received.push_back(RelaySampleOf(receiving)); };
    }
    void TearDown() override { DestroyGlobalVariables(); }

    TBuildNetworkModule module;
    TComms sending;
    TComms receiving;
    TGlobalVariables &Model = CreateLiveModel(&sending);
    TStreamReceiver relay{sending, Model};
    TRelaySender sender{sending};
    TRelayReceiver receiver{receiving};
    std::vector<TRelaySample> relaySeen; // every main packet the sending side decoded
    std::vector<TRelaySample> received;
};

TEST_F(RelayLoopback, OnePacketInEverySkipCountPlusOneArrives)
{
    receiving.ChannelMask = 0x1F; // so RelaySampleOf reads back every field
    sender.SetSkipCount(2);
    ASSERT_TRUE(sender.ConnectTo(QStringLiteral("127.0.0.1"), receiver.Port()));
    ASSERT_TRUE(SpinUntil([&] { return sender.Active() && receiver.ConnectionCount() == 1; }));

    TStreamFormat format;
    format.HeaderCode = StreamDAXO3;
    format.ChannelMask = 0x3FF;
    const TStreamGenerator gen(format);
    for (int i = 0; i < 30; ++i) {
        TStreamSample s = gen.SyntheticSample(i);
        if (i % 2)
            s.Latitude = -s.Latitude;
        relay.ReceiveData(gen.EncodeMain(s));
        relay.ReceiveData(gen.EncodeCAN(s));
    }
    ASSERT_EQ(relaySeen.size(), 30u);
    ASSERT_TRUE(SpinUntil([&] { return received.size() >= 10; }));
    SpinUntil([] { return false; }, 200); // nothing more is on its way
    std::vector<TRelaySample> want;
    for (size_t i = 0; i < relaySeen.size(); i += 3)
        want.push_back(relaySeen[i]);
    EXPECT_EQ(received, want);
    EXPECT_DOUBLE_EQ(receiving.Latitude, want.back().Latitude / 100000.0);
    EXPECT_DOUBLE_EQ(receiving.Velocity, want.back().SpeedHundredthsKnot / 100.0 * 1.852);
}

// A PC that shows files has no live source: what the relay brings must not run into the lap
// timing or deviation set-up of a file, nor change the rate the model holds.
TEST_F(RelayLoopback, WhileThisPCShowsFilesRelayedSamplesDriveNothing)
{
    receiving.SetModel(&Model);
    Model.SetRealTimeMode(0);
    const double logRate = Model.DAXOType.LogRate;
    const double steadyRate = Model.DAXOType.SteadyLogRate;
    int chunksRead = 0;
    receiver.Reading = [&](bool reading) { chunksRead += reading ? 0 : 1; };
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, receiver.Port());
    ASSERT_TRUE(SpinUntil([&] { return receiver.ConnectionCount() == 1; }));

    QByteArray packets;
    for (uint32_t i = 0; i < 8; ++i)
        packets += EncodeRelayPacket({7, 360000 + 15 * i, 180000000, 7200000, 1000});
    peer.write(packets);
    ASSERT_TRUE(SpinUntil([&] { return chunksRead > 0; }));
    SpinUntil([] { return false; }, 200); // the rest of the chunk, should it come in two
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(receiving.Time, 0.0);
    EXPECT_EQ(receiving.Latitude, 0.0);
    EXPECT_EQ(Model.DAXOType.LogRate, logRate);
    EXPECT_EQ(Model.DAXOType.SteadyLogRate, steadyRate);
    EXPECT_EQ(receiver.ConnectionCount(), 1) << "good packets are no garbage";

    // Back on the live source, the peer's next packet arrives as usual.
    Model.SetRealTimeMode(1);
    peer.write(EncodeRelayPacket({7, 360500, 180000000, 7200000, 1000}));
    ASSERT_TRUE(SpinUntil([&] { return received.size() == 1; }));
    EXPECT_DOUBLE_EQ(receiving.Time, 3605.0);
    EXPECT_DOUBLE_EQ(receiving.Latitude, 1800.0);
}

TEST_F(RelayLoopback, AHostilePeerCostsOnlyItsOwnConnection)
{
    QTcpSocket good, flood, partial;
    for (QTcpSocket *s : {&good, &flood, &partial})
        s->connectToHost(QHostAddress::LocalHost, receiver.Port());
    ASSERT_TRUE(SpinUntil([&] { return receiver.ConnectionCount() == 3; }));
    int dropped = 0;
    QObject::connect(&receiver, &TRelayReceiver::PeerDropped, [&] { ++dropped; });

    // Half a packet, then the rest later: decoded once whole, never from bytes not yet there.
    partial.write(kSampleBytes.left(9));
    ASSERT_TRUE(SpinUntil([&] { return partial.bytesToWrite() == 0; }));
    SpinUntil([] { return false; }, 200);
    EXPECT_TRUE(received.empty());

    flood.write(QByteArray(4 * RelayPendingCap, 'z'));
    ASSERT_TRUE(SpinUntil([&] { return dropped == 1; }));
    EXPECT_TRUE(SpinUntil([&] { return flood.state() == QAbstractSocket::UnconnectedState; }));

    partial.write(kSampleBytes.mid(9));
    good.write(EncodeRelayPacket({1, 2, 3, 4, 5}));
    ASSERT_TRUE(SpinUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(receiver.ConnectionCount(), 2);
    EXPECT_EQ(dropped, 1);
}

TEST_F(RelayLoopback, ImpossibleSamplesAreDroppedAndAPeerSendingOnlyThemWithThem)
{
    QTcpSocket good, headers;
    for (QTcpSocket *s : {&good, &headers})
        s->connectToHost(QHostAddress::LocalHost, receiver.Port());
    ASSERT_TRUE(SpinUntil([&] { return receiver.ConnectionCount() == 2; }));
    int dropped = 0;
    QObject::connect(&receiver, &TRelayReceiver::PeerDropped, [&] { ++dropped; });

    // A good packet, then one with latitude 221 degrees: the second is counted, not shown.
    TRelaySample far = kSample;
    far.Latitude = 221 * 60 * 100000;
    good.write(EncodeRelayPacket(kSample) + EncodeRelayPacket(far));
    ASSERT_TRUE(SpinUntil([&] { return receiver.RejectedSamples() == 1; }));
    EXPECT_EQ(received.size(), 1u);

    // Nothing but headers: every "packet" decodes, none could come from a logger.
    headers.write(QByteArray("$DAXO").repeated(20000));
    ASSERT_TRUE(SpinUntil([&] { return dropped == 1; }));
    EXPECT_TRUE(SpinUntil([&] { return headers.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(received.size(), 1u) << "no sample of the flood reached the live values";
    // Dropped within a few kilobytes, long before the 100 kB it sent.
    EXPECT_LE(receiver.RejectedSamples(), 1 + 2 * RelayGarbageLimit / RelayPacketSize + 1);
    EXPECT_EQ(receiver.ConnectionCount(), 1);

    good.write(EncodeRelayPacket({1, 2, 3, 4, 5}));
    ASSERT_TRUE(SpinUntil([&] { return received.size() == 2; }));
}

TEST_F(RelayLoopback, ConnectionsOverTheCapAreRefusedAndTheOthersServed)
{
    constexpr int extra = 5;
    std::vector<std::unique_ptr<QTcpSocket>> peers;
    for (int i = 0; i < RelayMaxConnections + extra; ++i) {
        peers.push_back(std::make_unique<QTcpSocket>());
        peers.back()->connectToHost(QHostAddress::LocalHost, receiver.Port());
    }
    ASSERT_TRUE(SpinUntil([&] { return receiver.RefusedConnections() == extra; }));
    EXPECT_EQ(receiver.ConnectionCount(), RelayMaxConnections);
    auto closed = [&] {
        return std::count_if(peers.begin(), peers.end(), [](const auto &p) {
            return p->state() == QAbstractSocket::UnconnectedState;
        });
    };
    EXPECT_TRUE(SpinUntil([&] { return closed() == extra; }));

    // One served connection ends: a new one takes its place.
    for (auto &p : peers)
        if (p->state() == QAbstractSocket::ConnectedState) {
            p->disconnectFromHost();
            break;
        }
    ASSERT_TRUE(SpinUntil([&] { return receiver.ConnectionCount() == RelayMaxConnections - 1; }));
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, receiver.Port());
    ASSERT_TRUE(SpinUntil([&] { return receiver.ConnectionCount() == RelayMaxConnections; }));
    late.write(kSampleBytes);
    ASSERT_TRUE(SpinUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(receiver.RefusedConnections(), extra);
}

// A sending PC that lost its network or was switched off leaves a connection nothing ever closes:
// the receiving PC never writes to it. Such a connection gives its place to a new one once it has
// been silent longer than any relay step, so the sender is not turned away when it comes back.
TEST_F(RelayLoopback, AConnectionSilentLongerThanAnyRelayStepGivesItsPlaceToANewOne)
{
    receiver.IdleLimitMs = 300;
    std::vector<std::unique_ptr<QTcpSocket>> gone;
    for (int i = 0; i < RelayMaxConnections; ++i) {
        gone.push_back(std::make_unique<QTcpSocket>());
        gone.back()->connectToHost(QHostAddress::LocalHost, receiver.Port());
    }
    ASSERT_TRUE(SpinUntil([&] { return receiver.ConnectionCount() == RelayMaxConnections; }));
    SpinUntil([] { return false; }, 400);

    int failures = 0;
    QObject::connect(&sender, &TRelaySender::Failed, [&] { ++failures; });
    ASSERT_TRUE(sender.ConnectTo(QStringLiteral("127.0.0.1"), receiver.Port()));
    ASSERT_TRUE(SpinUntil([&] { return sender.Active(); }));
    sending.ChannelMask = 0x1F;
    sending.Time = 3600.5;
    sending.Latitude = 3000.12345;
    sender.RelayMainPacket();
    ASSERT_TRUE(SpinUntil([&] { return received.size() == 1; }));
    EXPECT_DOUBLE_EQ(receiving.Time, 3600.5);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(receiver.RefusedConnections(), 0);
    EXPECT_EQ(receiver.ConnectionCount(), RelayMaxConnections);
    EXPECT_TRUE(SpinUntil([&] {
        return std::any_of(gone.begin(), gone.end(), [](const auto &s) {
            return s->state() == QAbstractSocket::UnconnectedState;
        });
    }));
}

// The receiving PC's report generator counts its clock at the model's log rate, as it does for a
// logger on its own port: that must be the rate the relayed samples arrive at, not what an
// earlier file or logger left there.
TEST(RelayReceiver, TheModelTakesTheRateTheRelayedSamplesArriveAt)
{
    TBuildNetworkModule module;
    struct Case {
        const char *name;
        double earlierRate; // left by a file loaded or a logger attached before
        std::vector<uint32_t> times;
        double logRate;
        double steadyRate;
    };
    auto steps = [](uint32_t first, uint32_t step, int count) {
        std::vector<uint32_t> times;
        for (int i = 0; i < count; ++i)
            times.push_back((first + step * uint32_t(i)) % 8640000u);
        return times;
    };
    const Case cases[] = {
        {"a 10 Hz logger on a fresh start", 20, steps(4320000, 10, 8), 10, 10},
        {"a 20 Hz logger with skip count 2 after a 100 Hz file", 100, steps(4320000, 15, 8), 6,
         100.0 / 15},
        {"a 10 Hz logger across midnight", 20, steps(8639970, 10, 8), 10, 10},
        {"too few samples to settle on a rate", 100, steps(4320000, 10, 3), 10, 0},
        {"a 5 Hz logger with skip count 5: a sample every 1.2 s", 20, steps(4320000, 120, 8), 0,
         100.0 / 120},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TComms receiving;
        TGlobalVariables &model = CreateLiveModel(&receiving);
        model.DAXOType.SetLogRate(c.earlierRate);
        model.DAXOType.SteadyLogRate = c.earlierRate;
        TRelayReceiver receiver{receiving};
        ASSERT_TRUE(receiver.Listen(QStringLiteral("127.0.0.1"), 0));
        size_t received = 0;
        receiver.SampleDecoded = [&] { ++received; };
        QTcpSocket peer;
        peer.connectToHost(QHostAddress::LocalHost, receiver.Port());
        ASSERT_TRUE(SpinUntil([&] { return receiver.ConnectionCount() == 1; }));
        QByteArray bytes;
        for (uint32_t t : c.times)
            bytes += EncodeRelayPacket({9, t, 300000000, 6000000, 2700});
        peer.write(bytes);
        ASSERT_TRUE(SpinUntil([&] { return received == c.times.size(); }));
        EXPECT_DOUBLE_EQ(model.DAXOType.LogRate, c.logRate);
        EXPECT_DOUBLE_EQ(model.DAXOType.SteadyLogRate, c.steadyRate);
        receiver.Close();
        DestroyGlobalVariables();
    }
}

TEST(RelaySender, AConnectionThatFailsIsReportedOnceAndADeliberateCloseNever)
{
    TBuildNetworkModule module;
    enum class TEnd { PeerRefuses, ClosedWhileConnecting, ClosedOnceConnected, PeerGoes };
    struct Case {
        const char *name;
        TEnd end;
        int failures;
    };
    const Case cases[] = {
        {"nobody listens on the port", TEnd::PeerRefuses, 1},
        {"closed by us while connecting", TEnd::ClosedWhileConnecting, 0},
        {"closed by us once connected", TEnd::ClosedOnceConnected, 0},
        {"the server goes away", TEnd::PeerGoes, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TComms comms;
        TRelaySender sender(comms);
        QStringList failures;
        QObject::connect(&sender, &TRelaySender::Failed,
                         [&](const QString &detail) { failures.push_back(detail); });
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        const quint16 port = server.serverPort();
        const bool refused = c.end == TEnd::PeerRefuses || c.end == TEnd::ClosedWhileConnecting;
        if (refused)
            server.close(); // the port is free: the connection is refused

        ASSERT_TRUE(sender.ConnectTo(QStringLiteral("127.0.0.1"), port));
        if (c.end == TEnd::ClosedWhileConnecting)
            sender.Disconnect();
        if (!refused) {
            ASSERT_TRUE(
                SpinUntil([&] { return sender.Active() && server.hasPendingConnections(); }));
            if (c.end == TEnd::ClosedOnceConnected)
                sender.Disconnect();
            else
                server.nextPendingConnection()->abort();
        }
        if (c.failures > 0) {
            EXPECT_TRUE(SpinUntil([&] { return !failures.isEmpty(); }, 10000));
        }
        SpinUntil([] { return false; }, 200); // nothing more is on its way
        EXPECT_EQ(failures.size(), c.failures) << failures.join('|').toStdString();
        EXPECT_FALSE(sender.Active());
    }

    // Every attempt that fails is told, not only the first.
    TComms comms;
    TRelaySender sender(comms);
    int failures = 0;
    QObject::connect(&sender, &TRelaySender::Failed, [&] { ++failures; });
    quint16 port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    for (int attempt = 1; attempt <= 2; ++attempt) {
        ASSERT_TRUE(sender.ConnectTo(QStringLiteral("127.0.0.1"), port));
        ASSERT_TRUE(SpinUntil([&] { return failures == attempt; }, 10000)) << attempt;
    }
}

TEST(RelaySender, AStalledPeerHoldsOnlyTheNewestPacketsOverAnHour)
{
    // An hour at 100 Hz to a peer that reads nothing.
    constexpr int packets = 3600 * 100;
    const TStalledPeerRun run = RunStalledPeer(packets);
    ASSERT_TRUE(run.Connected);
    const qsizetype bound = RelaySocketChunk + RelaySendQueuePackets * RelayPacketSize;
    EXPECT_LE(run.MostQueued, bound);
    EXPECT_GT(run.Dropped, packets / 2) << "the kernel holds the rest";
    EXPECT_TRUE(run.ActiveAfter) << "a slow peer loses old packets, not the relay";
    std::printf("stalled peer, simulated hour at 100 Hz: %lld packets dropped, at most %lld "
                "bytes queued (bound %lld), resident memory grew %lld KB (%lld bytes of "
                "packets sent)\n",
                qlonglong(run.Dropped), qlonglong(run.MostQueued), qlonglong(bound),
                qlonglong(run.ResidentGrowth / 1024), qlonglong(qint64(packets) * RelayPacketSize));
}

} // namespace
