#pragma once
// The relay's sending side with a peer that accepts and then reads nothing: the kernel's
// socket buffers fill, then the sender's. Shared by the test of the sender's bound and the
// benchmark of its memory over an hour (bench/relay_memory.cpp).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <memory>

#include "BuildNetworkModule.h"
#include "link/LiveValues.h"
#include "live/TelemetryRelay.h"

// Resident memory of this process, bytes; -1 where it cannot be read.
inline qint64 ResidentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4096 : -1;
}

struct TStalledPeerRun {
    bool Connected = false;     // nothing below was measured without a connection
    qsizetype MostQueued = 0;   // the most the sender held at once, bytes
    qint64 ResidentGrowth = 0;  // the process's resident memory, bytes, over the run
    qint64 Dropped = 0;         // packets the sender gave up
    bool ActiveAfter = false;   // the relay still sends at the end
};

// Sends `packets` main packets 1/100 s apart in logger time, the event loop running every
// tenth packet as it would at 100 Hz.
inline TStalledPeerRun RunStalledPeer(int packets)
{
    TStalledPeerRun run;
    const TBuildNetworkModule module;
    QTcpServer stalled;
    if (!stalled.listen(QHostAddress::LocalHost, 0))
        return run;
    std::unique_ptr<QTcpSocket> peer;
    QObject::connect(&stalled, &QTcpServer::newConnection, [&] {
        peer.reset(stalled.nextPendingConnection());
        peer->setParent(nullptr);
        peer->setReadBufferSize(1);
    });
    TComms sending;
    sending.ChannelMask = 0x1F;
    TRelaySender sender(sending);
    if (!sender.ConnectTo(QStringLiteral("127.0.0.1"), stalled.serverPort()))
        return run;
    QElapsedTimer waited;
    waited.start();
    while (!(sender.Active() && peer) && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!sender.Active() || !peer)
        return run;
    run.Connected = true;

    const qint64 before = ResidentBytes();
    for (int i = 0; i < packets; ++i) {
        sending.Time = i / 100.0;
        sender.RelayMainPacket();
        if (i % 10 == 0) {
            QCoreApplication::processEvents();
            run.MostQueued = std::max(run.MostQueued, sender.QueuedBytes());
        }
    }
    run.ResidentGrowth = ResidentBytes() - before;
    run.Dropped = sender.DroppedPackets();
    run.ActiveAfter = sender.Active();
    return run;
}
