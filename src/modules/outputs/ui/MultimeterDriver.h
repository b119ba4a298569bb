#pragma once
// TTTi1906: the bench multimeter the production test reads the analogue outputs with, on a
// serial port of its own (9600 baud, 8 data bits, no parity, 1 stop bit, no flow control, DTR
// and RTS off) through the program's port layer. No window: it holds the port and what has
// arrived, and its waits keep the event loop running.
//
// Commands are text lines ending in a line feed: "VDC" (DC volts), "RANGE n" and "READ?", which
// the meter answers with one reading line (ProductionTest::ParseMeterLine).
#include "link/SerialPort.h"

#include <QByteArray>
#include <QObject>

#include <memory>
#include <optional>

class TTTi1906 : public QObject
{
    Q_OBJECT
public:
    static constexpr TSerialLineSettings Line{9600, false, false};
    // The longest a reading may take to come back.
    static constexpr int ReadTimeoutMs = 1000;
    // Received bytes kept until a command takes them; older ones give way.
    static constexpr int BufferBytes = 256;

    // A port of the program's own kind at the meter's line settings unless one is given.
    explicit TTTi1906(std::unique_ptr<TSerialPortInterface> port = {}, QObject *parent = nullptr);
    ~TTTi1906() override;

    bool Open(const QString &portName);
    void Close();
    bool IsOpen() const;
    TSerialPortInterface &Port() { return *FPort; }

    void SelectDCVolts();
    void SelectRange(int n);
    // "READ?" and its reading; nothing when no whole line came within the read timeout (a
    // second unless set) or the line is not a reading.
    std::optional<double> ReadValue();
    // How long a reading may take, for a meter or a machine slower than the bench's.
    void SetReadTimeout(int milliseconds) { FReadTimeoutMs = milliseconds; }
    int ReadTimeout() const { return FReadTimeoutMs; }

    // What arrived is dropped, then the text goes out; returns once it has left.
    void SendCommand(const QByteArray &text);
    // Gathers what arrives until a line feed (true) or the time is up (false).
    bool WaitForLine(int milliseconds);
    QByteArray LastLine() const { return FLine; }

private:
    void Receive();

    std::unique_ptr<TSerialPortInterface> FPort;
    QByteArray FBuffer;
    QByteArray FLine;
    int FReadTimeoutMs = ReadTimeoutMs;
};
