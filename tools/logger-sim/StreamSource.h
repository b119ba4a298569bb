#pragma once
// The hook through which the simulated logger streams: on every tick of its stream timer,
// while it is not quiet, it asks the source for the bytes due by then and sends them as they
// are. Packet generators (main and CAN packets, recorded runs) implement this.
#include <QByteArray>

class TStreamSource
{
public:
    virtual ~TStreamSource() = default;
    // simulatedMs: logger time since the simulator started, advanced by the simulator's
    // simulated step per tick. Returns the bytes due up to that time (may be empty).
    virtual QByteArray NextBytes(qint64 simulatedMs) = 0;
    // The noise command restarts the stream after a quiet spell (logger time runs on).
    virtual void Restart() {}
};

// A source that repeats one block of bytes every tick; enough for the quiet and noise
// commands, which only ask whether data flows.
class TRepeatingSource final : public TStreamSource
{
public:
    explicit TRepeatingSource(QByteArray block) : FBlock(std::move(block)) {}
    QByteArray NextBytes(qint64) override { return FBlock; }

private:
    QByteArray FBlock;
};
