#pragma once
// A port without a device: records what is written and delivers scripted replies from the
// event loop after a delay, as bytes from a logger arrive.
#include "link/SerialPort.h"

#include <QHash>
#include <QList>
#include <QTimer>

#include <functional>

struct TDelivery {
    int DelayMs = 0;
    QByteArray Bytes;
};

class TFakePort final : public TSerialPortInterface
{
public:
    // Called for every write; returns what the "logger" sends back.
    std::function<QList<TDelivery>(const QByteArray &written)> Responder;
    QList<QByteArray> Written;
    bool FailOpen = false;

    bool Open(const QString &name) override
    {
        FName = name;
        if (FailOpen)
            return false;
        if (!FOpen) {
            FOpen = true;
            emit StateChanged(true);
        }
        return true;
    }
    void Close() override
    {
        if (FOpen) {
            FOpen = false;
            FBuffer.clear();
            emit StateChanged(false);
        }
    }
    bool IsOpen() const override { return FOpen; }
    QString PortName() const override { return FName; }
    QString ErrorText() const override { return {}; }
    qint64 Write(const QByteArray &data) override
    {
        if (!FOpen)
            return -1;
        Written.append(data);
        if (Responder) {
            for (const TDelivery &d : Responder(data))
                QTimer::singleShot(d.DelayMs, this, [this, bytes = d.Bytes] { Feed(bytes); });
        }
        return data.size();
    }
    qint64 BytesAvailable() const override { return FBuffer.size(); }
    qint64 BytesToWrite() const override { return 0; }
    QByteArray Read(qint64 maxCount) override
    {
        const QByteArray out = FBuffer.left(maxCount);
        FBuffer.remove(0, out.size());
        return out;
    }
    QByteArray Peek(qint64 maxCount) override { return FBuffer.left(maxCount); }
    QByteArray ReadAll() override { return Read(FBuffer.size()); }
    void Purge() override { FBuffer.clear(); }

    // Bytes arriving now.
    void Feed(const QByteArray &bytes)
    {
        if (!FOpen)
            return;
        FBuffer.append(bytes);
        emit DataReady();
    }

private:
    bool FOpen = false;
    QString FName;
    QByteArray FBuffer;
};

// Port probes answered from `probes`; ports not in it are free.
inline void AnswerProbesFrom(const QHash<QString, TPortProbe> &probes)
{
    TSerialPortFactory::SetProbe(
        [&probes](const QString &name) { return probes.value(name, TPortProbe::Free); });
}

// The port factory makes fake ports (the last one made lands in `fake`) and probes are
// answered from `probes`. Both must outlive the factory's use: the fixture calls
// TSerialPortFactory::Reset() when it is done.
inline void UseFakePorts(TFakePort *&fake, const QHash<QString, TPortProbe> &probes)
{
    TSerialPortFactory::SetCreate([&fake] {
        auto port = std::make_unique<TFakePort>();
        fake = port.get();
        return port;
    });
    AnswerProbesFrom(probes);
}
