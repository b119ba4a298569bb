#include "Pty.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSocketNotifier>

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

TPty::TPty(QObject *parent) : QObject(parent) {}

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
    FPending.append(bytes);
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
    if (!received.isEmpty())
        emit Received(received);
}
