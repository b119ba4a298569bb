// The relay's sending side with a peer that accepts and then reads nothing, for an hour of a
// 100 Hz logger: what the sender holds for it (its queue and the socket's buffer) and how far
// the process's resident memory grows. The anchor is what an unbounded sender would hold by
// the end: every packet of the hour (360,000 x 19 bytes). The kernel's socket buffers fill
// first and are not the program's memory.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <memory>

#include "link/LiveValues.h"
#include "live/TelemetryRelay.h"

namespace
{

QCoreApplication &App()
{
    static int argc = 1;
    static char name[] = "bench_relay_memory";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

qint64 ResidentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4096 : -1;
}

void BM_StalledPeerHourAt100Hz(benchmark::State &state)
{
    App();
    constexpr int Packets = 3600 * 100;
    for (auto _ : state) {
        QTcpServer stalled;
        if (!stalled.listen(QHostAddress::LocalHost, 0)) {
            state.SkipWithError("no loopback");
            return;
        }
        std::unique_ptr<QTcpSocket> peer;
        QObject::connect(&stalled, &QTcpServer::newConnection, [&] {
            peer.reset(stalled.nextPendingConnection());
            peer->setParent(nullptr);
            peer->setReadBufferSize(1);
        });
        TComms sending;
        sending.ChannelMask = 0x1F;
        TRelaySender sender(sending);
        sender.ConnectTo(QHostAddress::LocalHost, stalled.serverPort());
        for (int i = 0; i < 1000 && !(sender.Active() && peer); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!sender.Active() || !peer) {
            state.SkipWithError("no connection");
            return;
        }
        const qint64 before = ResidentBytes();
        qsizetype most = 0;
        for (int i = 0; i < Packets; ++i) {
            sending.Time = i / 100.0;
            sender.RelayMainPacket();
            if (i % 10 == 0) {
                QCoreApplication::processEvents();
                most = std::max(most, sender.QueuedBytes());
            }
        }
        state.counters["held_max_bytes"] = double(most);
        state.counters["rss_growth_kb"] = double(ResidentBytes() - before) / 1024.0;
        state.counters["dropped"] = double(sender.DroppedPackets());
        state.counters["anchor_unbounded_kb"] = double(Packets) * RelayPacketSize / 1024.0;
    }
}

} // namespace

BENCHMARK(BM_StalledPeerHourAt100Hz)->Unit(benchmark::kMillisecond)->Iterations(1);
