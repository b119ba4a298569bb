/*
 * Implements the port interface over QSerialPort, maps short port names to device paths in a
 * folder that tests can move, and holds the factory's replaceable create and probe functions.
 * TQtSerialPort keeps its line settings and applies them again on each Open. It reports every open
 * and close through StateChanged. A resource or read error on an open port becomes a close
 * followed by Unplugged. The factory's functions and folder live in function-local statics, so
 * whatever a test sets stays in force until Reset.
 */
#include "link/SerialPort.h"

#include "platform/RuntimeFolder.h"

#include <QLoggingCategory>
#include <QSerialPort>

#include <sys/ioctl.h>

Q_LOGGING_CATEGORY(lcSerial, "link.serial")

TQtSerialPort::TQtSerialPort(QObject *parent, TSerialLineSettings line)
    : TSerialPortInterface(parent), FPort(new QSerialPort(this)), FLine(line)
{
    // The base class's rate is taken from the line settings, so BaudRate() is right even before
    // the first Open.
    FBaudRate = FLine.BaudRate;
    connect(FPort, &QSerialPort::readyRead, this, &TSerialPortInterface::DataReady);
    connect(FPort, &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError e) { HandleError(int(e)); });
}

TQtSerialPort::~TQtSerialPort()
{
    if (FPort->isOpen())
        FPort->close();
}

QString PortDevicePath(const QString &name)
{
    // A name holding '/' is used as it is: "/dev/pts/3" stays unchanged, while "ttyACM0" becomes
    // "/dev/ttyACM0" with the default folder.
    if (name.contains(QLatin1Char('/')))
        return name;
    return TSerialPortFactory::DeviceFolder() + QLatin1Char('/') + name;
}

bool SamePort(const QString &a, const QString &b)
{
    // Two empty names never match, so having no port chosen never counts as the same port as
    // anything.
    return !a.isEmpty() && !b.isEmpty() && PortDevicePath(a) == PortDevicePath(b);
}

bool TQtSerialPort::Open(const QString &name)
{
    // Opening an open port closes it first, which emits StateChanged(false) before the new port's
    // true.
    if (FPort->isOpen())
        Close();
    FName = name;
    FErrorText.clear();
    FPort->setPortName(PortDevicePath(name));
    if (!FPort->open(QIODevice::ReadWrite)) {
        FErrorText = FPort->errorString();
        qCInfo(lcSerial) << "open failed:" << FErrorText;
        return false;
    }
    // The line settings are applied only after the open has succeeded, and their results are not
    // checked, so a refused setting still leaves the port open.
    FPort->setBaudRate(FLine.BaudRate);
    FPort->setDataBits(QSerialPort::Data8);
    FPort->setParity(QSerialPort::NoParity);
    FPort->setStopBits(QSerialPort::OneStop);
    FPort->setFlowControl(QSerialPort::NoFlowControl);
    // Pseudo-terminals and some adapters have no modem lines; the logger does not need them
    // to talk, so a refusal here is not an opening failure.
    FPort->setDataTerminalReady(FLine.DTR);
    FPort->setRequestToSend(FLine.RTS);
    // After a successful Open, error() reads NoError, whatever the setters left behind.
    FPort->clearError();
    emit StateChanged(true);
    return true;
}

bool TQtSerialPort::SetBaudRate(int baud)
{
    if (baud <= 0)
        return false;
    // A closed port only keeps the new rate, and the next Open applies it from FLine.
    if (FPort->isOpen() && !FPort->setBaudRate(baud)) {
        FErrorText = FPort->errorString();
        qCInfo(lcSerial) << "baud rate" << baud << "refused:" << FErrorText;
        FPort->clearError();
        return false;
    }
    FLine.BaudRate = baud;
    FBaudRate = baud;
    return true;
}

void TQtSerialPort::Close()
{
    if (!FPort->isOpen())
        return;
    FPort->close();
    emit StateChanged(false);
}

void TQtSerialPort::HandleError(int error)
{
    const auto e = QSerialPort::SerialPortError(error);
    // NoError carries nothing to record, so the last error text stays as it was.
    if (e == QSerialPort::NoError)
        return;
    FErrorText = FPort->errorString();
    // A vanished device shows up as a resource error (or a read error on some drivers);
    // everything else is a failed operation the caller sees through its result.
    if ((e == QSerialPort::ResourceError || e == QSerialPort::ReadError) && FPort->isOpen()) {
        qCInfo(lcSerial) << "port lost:" << FErrorText;
        FPort->close();
        emit StateChanged(false);
        emit Unplugged();
    }
}

bool TQtSerialPort::IsOpen() const
{
    return FPort->isOpen();
}

QString TQtSerialPort::PortName() const
{
    return FName;
}

QString TQtSerialPort::ErrorText() const
{
    return FErrorText;
}

qint64 TQtSerialPort::Write(const QByteArray &data)
{
    if (!FPort->isOpen())
        return -1;
    return FPort->write(data);
}

qint64 TQtSerialPort::BytesAvailable() const
{
    return FPort->isOpen() ? FPort->bytesAvailable() : 0;
}

qint64 TQtSerialPort::UnreadInput() const
{
    if (!FPort->isOpen())
        return 0;
    qint64 unread = FPort->bytesAvailable();
    int inDriver = 0;
    // FIONREAD asks the driver how many bytes it still holds; if the call fails or reports none,
    // only the buffered count is returned.
    if (::ioctl(FPort->handle(), FIONREAD, &inDriver) == 0 && inDriver > 0)
        unread += inDriver;
    return unread;
}

qint64 TQtSerialPort::BytesToWrite() const
{
    return FPort->isOpen() ? FPort->bytesToWrite() : 0;
}

QByteArray TQtSerialPort::Read(qint64 maxCount)
{
    if (!FPort->isOpen() || maxCount <= 0)
        return {};
    return FPort->read(maxCount);
}

QByteArray TQtSerialPort::Peek(qint64 maxCount)
{
    if (!FPort->isOpen() || maxCount <= 0)
        return {};
    return FPort->peek(maxCount);
}

QByteArray TQtSerialPort::ReadAll()
{
    return FPort->isOpen() ? FPort->readAll() : QByteArray();
}

void TQtSerialPort::Purge()
{
    if (FPort->isOpen())
        FPort->clear(QSerialPort::AllDirections);
}

QString AnnouncedPortsFolder()
{
    return RuntimeFolder::PrivateSubfolder(QStringLiteral("daxo-ports"));
}

TPortProbe ProbeSystemPort(const QString &name)
{
    // QSerialPort honours the lock files of other programs (and ours), which an exclusive
    // open alone would not do for a privileged user.
    QSerialPort probe;
    probe.setPortName(PortDevicePath(name));
    // A successful open means the port is free, and it is closed at once so the probe keeps
    // nothing open.
    if (probe.open(QIODevice::ReadWrite)) {
        probe.close();
        return TPortProbe::Free;
    }
    // Any other open failure, a refused permission included, counts as Busy.
    if (probe.error() == QSerialPort::DeviceNotFoundError)
        return TPortProbe::Missing;
    return TPortProbe::Busy;
}

namespace
{
TSerialPortFactory::TCreate &CreateFn()
{
    // Function-local statics are built on their first call, so the empty defaults exist whenever
    // any factory function first runs.
    static TSerialPortFactory::TCreate fn;
    return fn;
}
TSerialPortFactory::TProbe &ProbeFn()
{
    static TSerialPortFactory::TProbe fn;
    return fn;
}
QString &DeviceFolderRef()
{
    static QString folder = QStringLiteral("/dev");
    return folder;
}
} // namespace

std::unique_ptr<TSerialPortInterface> TSerialPortFactory::Create()
{
    // With no replacement set, a real TQtSerialPort is made with the loggers' line settings.
    if (CreateFn())
        return CreateFn()();
    return std::make_unique<TQtSerialPort>();
}

TPortProbe TSerialPortFactory::Probe(const QString &name)
{
    if (ProbeFn())
        return ProbeFn()(name);
    return ProbeSystemPort(name);
}

void TSerialPortFactory::SetCreate(TCreate create)
{
    CreateFn() = std::move(create);
}

void TSerialPortFactory::SetProbe(TProbe probe)
{
    ProbeFn() = std::move(probe);
}

QString TSerialPortFactory::DeviceFolder()
{
    return DeviceFolderRef();
}

void TSerialPortFactory::SetDeviceFolder(const QString &folder)
{
    DeviceFolderRef() = folder;
}

void TSerialPortFactory::Reset()
{
    CreateFn() = nullptr;
    ProbeFn() = nullptr;
    // The device folder goes back to "/dev" too, so a test's folder does not carry over into the
    // next test.
    DeviceFolderRef() = QStringLiteral("/dev");
}
