#pragma once
// The simulated logger's end of a pseudo-terminal. The program opens the other end (the
// slave device, or a stable symbolic link to it) as if it were a serial port.
//
// Runs on the event loop of the thread that created it: a socket notifier reports incoming
// bytes, so it can live in a test process beside the code under test.
#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// What a receiver at `toBaud` reads from bytes sent back to back at `fromBaud` (8 data bits,
// no parity, 1 stop bit): equal rates give the bytes unchanged, others the garbage a
// mismatched line gives.
QByteArray UartResample(const QByteArray &bytes, int fromBaud, int toBaud);

class TPty : public QObject
{
    Q_OBJECT
public:
    explicit TPty(QObject *parent = nullptr);
    ~TPty() override;

    // Creates a fresh pseudo-terminal in raw mode. When linkPath is not empty a symbolic link
    // of that name points at the slave device and follows it across Close/Open, so a port
    // name chosen once survives an unplug and replug.
    bool Open(const QString &linkPath = QString());
    // Hangs the line up: the program's open port sees its device vanish.
    void Close();
    bool IsOpen() const { return FMaster >= 0; }

    // The name the program opens: the link when there is one, else the slave device.
    QString PortName() const;
    QString SlavePath() const { return FSlavePath; }

    // Queues bytes for the program; what the line cannot take now is sent as it drains.
    void Write(const QByteArray &bytes);
    // Bytes queued but not yet taken by the line.
    qint64 PendingOutput() const { return FPending.size(); }

    // The logger's own rate in baud (0: whatever the program sets). A pseudo-terminal carries
    // bytes whatever rate its ends claim, so a line whose rate the program set otherwise is
    // played as a real line would: each byte's bits sampled at the other rate, both ways.
    void SetLineRate(int baud) { FLineRate = baud; }
    int LineRate() const { return FLineRate; }
    // The rate the program set on its end; 0 when unknown.
    int ProgramRate() const;

signals:
    void Received(const QByteArray &bytes);

private:
    void OnReadable();
    void OnWritable();
    void Flush();

    int FMaster = -1;
    int FSlaveKeeper = -1;
    QString FSlavePath;
    QString FLinkPath;
    QByteArray FPending;
    int FLineRate = 0;
    QSocketNotifier *FReadNotifier = nullptr;
    QSocketNotifier *FWriteNotifier = nullptr;
};
