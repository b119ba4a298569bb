/*
 * Drives the bench multimeter over its serial port. SendCommand first drops anything pending,
 * sends the text and waits until it has left. WaitForLine then gathers the reply into FLine, and
 * ReadValue hands that line to ProductionTest::ParseMeterLine. Bytes reach FBuffer both from the
 * port's DataReady signal and from WaitForLine's own polling; FBuffer is capped at BufferBytes,
 * with the oldest bytes dropped first. Both waits keep the event loop running.
 */
#include "modules/outputs/ui/MultimeterDriver.h"

#include "modules/outputs/ProductionTest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace
{
// The meter's line is slow: 6 bytes take over 6 ms at 9600 baud.
constexpr int MaxWriteWaitMs = 1000;
} // namespace

// With no port given, it makes one at the meter's Line settings.
TTTi1906::TTTi1906(std::unique_ptr<TSerialPortInterface> port, QObject *parent)
    : QObject(parent),
      FPort(port ? std::move(port) : std::make_unique<TQtSerialPort>(nullptr, Line))
{
    connect(FPort.get(), &TSerialPortInterface::DataReady, this, &TTTi1906::Receive);
}

TTTi1906::~TTTi1906() = default;

bool TTTi1906::Open(const QString &portName)
{
    return FPort->Open(portName);
}

void TTTi1906::Close()
{
    FPort->Close();
}

bool TTTi1906::IsOpen() const
{
    return FPort->IsOpen();
}

void TTTi1906::Receive()
{
    FBuffer += FPort->ReadAll();
    // Keeps only the newest BufferBytes: 300 bytes held leave the last 256.
    if (FBuffer.size() > BufferBytes)
        FBuffer.remove(0, FBuffer.size() - BufferBytes);
}

void TTTi1906::SendCommand(const QByteArray &text)
{
    if (!FPort->IsOpen())
        return;
    FPort->Purge();
    QCoreApplication::processEvents();
    FBuffer.clear();
    FPort->Write(text);
    QElapsedTimer t;
    t.start();
    // Gives up after MaxWriteWaitMs, or as soon as the port closes, and returns without error
    // either way.
    while (FPort->IsOpen() && FPort->BytesToWrite() > 0 && t.elapsed() < MaxWriteWaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool TTTi1906::WaitForLine(int milliseconds)
{
    FLine.clear();
    QElapsedTimer t;
    t.start();
    for (;;) {
        Receive();
        FLine += FBuffer;
        FBuffer.clear();
        if (FLine.size() > BufferBytes)
            FLine.remove(0, FLine.size() - BufferBytes);
        if (FLine.contains('\n'))
            return true;
        const qint64 left = milliseconds - t.elapsed();
        if (left <= 0 || !FPort->IsOpen())
            return false;
        // This nested loop ends on new data or when the time left runs out, whichever comes first.
        // The loop then reads again and checks for a line feed.
        QEventLoop loop;
        connect(FPort.get(), &TSerialPortInterface::DataReady, &loop, &QEventLoop::quit);
        QTimer::singleShot(int(left), &loop, &QEventLoop::quit);
        loop.exec();
    }
}

void TTTi1906::SelectDCVolts()
{
    SendCommand("VDC\n");
}

void TTTi1906::SelectRange(int n)
{
    SendCommand("RANGE " + QByteArray::number(n) + '\n');
}

std::optional<double> TTTi1906::ReadValue()
{
    SendCommand("READ?\n");
    if (!WaitForLine(FReadTimeoutMs))
        return std::nullopt;
    return ProductionTest::ParseMeterLine(FLine);
}
