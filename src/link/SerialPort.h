#pragma once
// The transport under the command layer and the live stream: one abstract port, the real
// QSerialPort implementation, and a factory that tests replace with their own ports.
//
// Owner: the port selection (TPortSelection) holds the one open port of the program. The
// command layer and the stream receiver only borrow it. Opening and closing never pop up a
// window; failures come back as results and signals.
#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QSerialPort;

// Line settings every logger uses: 115200 baud, 8 data bits, no parity, 1 stop bit,
// DTR on, RTS off, no flow control.
inline constexpr int LoggerBaudRate = 115200;

// What a port's line runs at; 8 data bits, no parity, 1 stop bit and no flow control always.
// The defaults are the loggers'; other instruments on a port of their own give theirs.
struct TSerialLineSettings {
    int BaudRate = LoggerBaudRate;
    bool DTR = true;
    bool RTS = false;
};

// What a probe of a port name found, the three outcomes the port list tells apart.
enum class TPortProbe {
    Free,    // the port opens for exclusive use
    Missing, // no such device
    Busy     // the device exists but is held by someone else (or by us)
};

class TSerialPortInterface : public QObject
{
    Q_OBJECT
public:
    explicit TSerialPortInterface(QObject *parent = nullptr) : QObject(parent) {}
    ~TSerialPortInterface() override = default;

    // A name is either a system port name ("ttyUSB0") or a device path ("/dev/pts/3",
    // a symbolic link to a pseudo-terminal): pseudo-terminals are never listed, so the
    // path form is how the simulated logger is reached.
    virtual bool Open(const QString &name) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual QString PortName() const = 0;
    virtual QString ErrorText() const = 0;
    // The line's rate in baud: applied at once to an open port and kept for the next opening.
    // False when the port refused it (it then keeps the rate it had).
    virtual bool SetBaudRate(int baud)
    {
        FBaudRate = baud;
        return true;
    }
    int BaudRate() const { return FBaudRate; }

    virtual qint64 Write(const QByteArray &data) = 0;
    virtual qint64 BytesAvailable() const = 0;
    // Everything received and not yet read: what BytesAvailable counts plus what the driver
    // still holds. A terminal hands over at most a few kilobytes per read, so only this sum
    // tells how far behind the reader has fallen.
    virtual qint64 UnreadInput() const { return BytesAvailable(); }
    virtual qint64 BytesToWrite() const = 0;
    virtual QByteArray Read(qint64 maxCount) = 0;
    // The first bytes waiting, left in place.
    virtual QByteArray Peek(qint64 maxCount) = 0;
    virtual QByteArray ReadAll() = 0;
    // Discards everything waiting in both directions, in our buffers and the driver's.
    virtual void Purge() = 0;

signals:
    void DataReady();
    // The device went away under an open port (USB unplug, pseudo-terminal closed); the port
    // has been closed already when this arrives.
    void Unplugged();
    // Every open and close, whoever caused it.
    void StateChanged(bool open);

protected:
    int FBaudRate = LoggerBaudRate;
};

class TQtSerialPort final : public TSerialPortInterface
{
    Q_OBJECT
public:
    explicit TQtSerialPort(QObject *parent = nullptr, TSerialLineSettings line = {});
    ~TQtSerialPort() override;

    bool Open(const QString &name) override;
    void Close() override;
    bool IsOpen() const override;
    QString PortName() const override;
    QString ErrorText() const override;
    bool SetBaudRate(int baud) override;
    qint64 Write(const QByteArray &data) override;
    qint64 BytesAvailable() const override;
    qint64 UnreadInput() const override;
    qint64 BytesToWrite() const override;
    QByteArray Read(qint64 maxCount) override;
    QByteArray Peek(qint64 maxCount) override;
    QByteArray ReadAll() override;
    void Purge() override;

private:
    void HandleError(int error);

    QSerialPort *FPort;
    TSerialLineSettings FLine;
    QString FName;
    QString FErrorText;
};

// The one place ports are made and probed. Tests swap in their own functions and restore
// the defaults with Reset().
struct TSerialPortFactory {
    using TCreate = std::function<std::unique_ptr<TSerialPortInterface>()>;
    using TProbe = std::function<TPortProbe(const QString &name)>;

    static std::unique_ptr<TSerialPortInterface> Create();
    static TPortProbe Probe(const QString &name);

    static void SetCreate(TCreate create);
    static void SetProbe(TProbe probe);
    // Where short port names ("ttyACM0") live: "/dev" unless a test keeps its own devices.
    static QString DeviceFolder();
    static void SetDeviceFolder(const QString &folder);
    static void Reset();
};

// Probes through the operating system: opens the device without becoming its controlling
// terminal and asks for exclusive use, then closes it again.
TPortProbe ProbeSystemPort(const QString &name);

// The device path for a port name: names with a '/' are paths already.
QString PortDevicePath(const QString &name);
// Whether two names reach the same device. The port menu keeps the system's short names
// ("ttyACM0") while hot-plug detection reports device nodes ("/dev/ttyACM0"), so names are
// only ever compared in their device-path form.
bool SamePort(const QString &a, const QString &b);

// Folder where ports that the system does not list announce themselves as symbolic links (the
// simulated logger's pseudo-terminal); the port list offers every link in it that the user
// owns. A private folder of the user's runtime folder, created when missing; empty when there
// is none, and then no port is announced.
QString AnnouncedPortsFolder();
