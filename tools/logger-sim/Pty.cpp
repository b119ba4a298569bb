#include "Pty.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcPty, "sim.pty")

namespace
{
// Output the line has not taken is bounded: a logger whose port nobody reads keeps streaming,
// and its old packets are worth nothing once they are this far behind.
constexpr qsizetype MaxPending = 1 << 20;
} // namespace

QByteArray UartResample(const QByteArray &bytes, int fromBaud, int toBaud)
{
    if (fromBaud <= 0 || toBaud <= 0 || fromBaud == toBaud || bytes.isEmpty())
        return bytes;
    // Time in units of 1 / (2 x fromBaud x toBaud) s, so both bit times and the receiver's
    // half bit are whole numbers.
    const int64_t sendBit = 2LL * toBaud;
    const int64_t readBit = 2LL * fromBaud;
    const int64_t bits = int64_t(bytes.size()) * 10;
    // Line level of sender bit k: start bit 0, data bits least significant first, stop bit 1,
    // idle 1 after the last byte.
    auto level = [&](int64_t k) {
        if (k < 0 || k >= bits)
            return 1;
        const int bit = int(k % 10);
        if (bit == 0)
            return 0;
        if (bit == 9)
            return 1;
        return (uint8_t(bytes[qsizetype(k / 10)]) >> (bit - 1)) & 1;
    };
    QByteArray out;
    int64_t from = 0; // sender bit where the receiver looks for the next start
    while (true) {
        int64_t k = from;
        while (k < bits && !(level(k) == 0 && level(k - 1) == 1))
            ++k;
        if (k >= bits)
            break;
        const int64_t start = k * sendBit;
        uint8_t value = 0;
        for (int i = 0; i < 8; ++i) {
            const int64_t t = start + (i + 1) * readBit + readBit / 2;
            value |= uint8_t(level(t / sendBit) << i);
        }
        out.append(char(value));
        // Past the middle of its stop bit the receiver waits for the next falling edge.
        from = std::max(k + 1, (start + 9 * readBit + readBit / 2) / sendBit + 1);
    }
    return out;
}

namespace
{
int BaudOf(speed_t speed)
{
    switch (speed) {
    case B1200:
        return 1200;
    case B2400:
        return 2400;
    case B4800:
        return 4800;
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    case B230400:
        return 230400;
    default:
        return 0;
    }
}
} // namespace

TPty::TPty(QObject *parent) : QObject(parent) {}

int TPty::ProgramRate() const
{
    // The master reads the slave's settings: the two ends of a pseudo-terminal share them.
    termios tio{};
    if (FMaster < 0 || tcgetattr(FMaster, &tio) != 0)
        return 0;
    return BaudOf(cfgetospeed(&tio));
}

TPty::~TPty()
{
    Close();
}

bool TPty::Open(const QString &linkPath)
{
    Close();
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0)
        return false;
    if (grantpt(master) != 0 || unlockpt(master) != 0) {
        ::close(master);
        return false;
    }
    const char *name = ptsname(master);
    if (!name) {
        ::close(master);
        return false;
    }
    termios tio{};
    if (tcgetattr(master, &tio) == 0) {
        cfmakeraw(&tio);
        cfsetispeed(&tio, B115200);
        cfsetospeed(&tio, B115200);
        tcsetattr(master, TCSANOW, &tio);
    }
    FMaster = master;
    FSlavePath = QString::fromLocal8Bit(name);
    // Holding the slave open ourselves keeps the master from reporting a hang-up (and its
    // notifier from spinning) while the program has the port closed.
    FSlaveKeeper = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);

    FLinkPath = linkPath;
    if (!FLinkPath.isEmpty()) {
        const QString tmp = FLinkPath + QStringLiteral(".new");
        QFile::remove(tmp);
        if (::symlink(name, QFile::encodeName(tmp).constData()) == 0)
            ::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(FLinkPath).constData());
    }

    FReadNotifier = new QSocketNotifier(FMaster, QSocketNotifier::Read, this);
    connect(FReadNotifier, &QSocketNotifier::activated, this, &TPty::OnReadable);
    FWriteNotifier = new QSocketNotifier(FMaster, QSocketNotifier::Write, this);
    FWriteNotifier->setEnabled(false);
    connect(FWriteNotifier, &QSocketNotifier::activated, this, &TPty::OnWritable);
    qCDebug(lcPty) << "open" << FSlavePath << FLinkPath;
    return true;
}

void TPty::Close()
{
    delete FReadNotifier;
    FReadNotifier = nullptr;
    delete FWriteNotifier;
    FWriteNotifier = nullptr;
    if (FSlaveKeeper >= 0)
        ::close(FSlaveKeeper);
    FSlaveKeeper = -1;
    if (FMaster >= 0)
        ::close(FMaster);
    FMaster = -1;
    FPending.clear();
    if (!FLinkPath.isEmpty())
        QFile::remove(FLinkPath);
}

QString TPty::PortName() const
{
    return FLinkPath.isEmpty() ? FSlavePath : FLinkPath;
}

void TPty::Write(const QByteArray &bytes)
{
    if (FMaster < 0)
        return;
    const int program = FLineRate > 0 ? ProgramRate() : 0;
    FPending.append(program > 0 ? UartResample(bytes, FLineRate, program) : bytes);
    if (FPending.size() > MaxPending)
        FPending.remove(0, FPending.size() - MaxPending);
    Flush();
}

void TPty::Flush()
{
    while (!FPending.isEmpty()) {
        const ssize_t n = ::write(FMaster, FPending.constData(), size_t(FPending.size()));
        if (n > 0) {
            FPending.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // line full: wait until it drains
    }
    if (FWriteNotifier)
        FWriteNotifier->setEnabled(!FPending.isEmpty());
}

void TPty::OnWritable()
{
    Flush();
}

void TPty::OnReadable()
{
    char buffer[4096];
    QByteArray received;
    for (;;) {
        const ssize_t n = ::read(FMaster, buffer, sizeof buffer);
        if (n > 0) {
            received.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    if (received.isEmpty())
        return;
    const int program = FLineRate > 0 ? ProgramRate() : 0;
    emit Received(program > 0 ? UartResample(received, program, FLineRate) : received);
}
