#include "core/ui/InstanceChannel.h"

#include "core/shell/InstanceMessages.h"
#include "platform/RuntimeFolder.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcInstance, "core.instance", QtInfoMsg)

namespace
{
constexpr char Receipt[] = "OK";
constexpr int IdleConnectionMs = 3000;
constexpr int ListenBacklog = 50;

// A window title names a file: keep it to one path component.
QString FileNameFor(const QString &windowTitle)
{
    QString name = windowTitle;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return name;
}

QByteArray Frame(const QByteArray &message)
{
    QByteArray out;
    QDataStream(&out, QIODevice::WriteOnly) << quint32(message.size());
    return out + message;
}

// False when the path does not fit a socket address; a cut path would name another file.
bool AddressOf(const QString &path, sockaddr_un &addr)
{
    const QByteArray p = QFile::encodeName(path);
    addr = sockaddr_un{};
    addr.sun_family = AF_UNIX;
    if (p.isEmpty() || size_t(p.size()) >= sizeof addr.sun_path)
        return false;
    memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    return true;
}

bool SameUser(int fd)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == getuid();
}

struct TDescriptor {
    int Fd;
    explicit TDescriptor(int fd) : Fd(fd) {}
    ~TDescriptor()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    TDescriptor(const TDescriptor &) = delete;
    TDescriptor &operator=(const TDescriptor &) = delete;
};

// Waits for `events` on `fd` until the deadline; false on time-out or error.
bool WaitFor(int fd, short events, const QDeadlineTimer &deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, int(std::max<qint64>(0, deadline.remainingTime())));
        if (r > 0)
            return true;
        if (r == 0 || errno != EINTR)
            return false;
    }
}

enum class TLockResult { Held, TakenByAnother, Unusable };

// Takes the instance lock at `path`: an flock() on the file, which only a live process holds,
// so a crashed instance never blocks the next start and nothing about the lock needs syncing
// to disk (a lock file that is synced costs every start a disk flush where the runtime folder
// is not in memory). The file is removed by its holder at the end; a start that opened it just
// before then locks a name that is gone, so it checks that what it locked is still the file
// of that name and tries again otherwise.
TLockResult TakeLock(const QString &path, int &fd)
{
    const QByteArray name = QFile::encodeName(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int f = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (f < 0)
            return TLockResult::Unusable;
        if (::flock(f, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(f);
            errno = error;
            return error == EWOULDBLOCK ? TLockResult::TakenByAnother : TLockResult::Unusable;
        }
        struct stat held {
        };
        struct stat named {
        };
        if (::fstat(f, &held) == 0 && ::stat(name.constData(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            // Who holds it, for a person looking at the folder; nobody reads it back.
            const QByteArray owner = QByteArray::number(qint64(::getpid())) + '\n';
            if (::ftruncate(f, 0) == 0)
                (void)!::write(f, owner.constData(), size_t(owner.size()));
            fd = f;
            return TLockResult::Held;
        }
        ::close(f);
    }
    return TLockResult::Unusable;
}

// Sends one framed message; waits for the receipt when asked. False when nobody listens.
bool Send(const QString &socketPath, const QByteArray &message, int timeoutMs, bool waitReceipt)
{
    sockaddr_un addr;
    if (!AddressOf(socketPath, addr))
        return false;
    const TDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.Fd < 0)
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    // A listener whose backlog is full answers EAGAIN: it is busy, not gone.
    while (::connect(socket.Fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
        if ((errno != EAGAIN && errno != EINTR) || deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    const QByteArray frame = Frame(message);
    qsizetype sent = 0;
    while (sent < frame.size()) {
        // MSG_NOSIGNAL: a peer that went away is a failed send, not the end of this process.
        const ssize_t n =
            ::send(socket.Fd, frame.constData() + sent, size_t(frame.size() - sent), MSG_NOSIGNAL);
        if (n > 0)
            sent += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && errno == EAGAIN && WaitFor(socket.Fd, POLLOUT, deadline))
            continue;
        else
            return false;
    }
    if (waitReceipt) {
        QByteArray answer;
        bool gaveUp = false;
        while (answer.size() < qsizetype(sizeof Receipt - 1)) {
            char buffer[16];
            const ssize_t n = ::recv(socket.Fd, buffer, sizeof buffer, 0);
            const int error = n < 0 ? errno : 0;
            if (n > 0)
                answer.append(buffer, n);
            else if (error == EINTR)
                continue;
            else if (error == EAGAIN && WaitFor(socket.Fd, POLLIN, deadline))
                continue;
            else if (error == EAGAIN && !gaveUp) {
                // Given up: from here the receiver cannot write its receipt, and a receiver
                // that cannot does not act on the message. A receipt written before still
                // counts, so nothing is opened that this side reports as not opened.
                ::shutdown(socket.Fd, SHUT_RD);
                gaveUp = true;
            } else
                break;
        }
        if (!answer.startsWith(Receipt))
            return false;
    }
    return true;
}
} // namespace

// One accepted connection: its bytes until a whole message is there, then the receipt. A peer
// that never finishes its message is dropped after a while, one that sends something too long
// or foreign at once.
class TInstanceChannel::TPeer : public QObject
{
public:
    TPeer(int fd, TInstanceChannel *channel) : QObject(channel), FFd(fd), FChannel(channel)
    {
        FNotifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
        connect(FNotifier, &QSocketNotifier::activated, this, [this] { Read(); });
        QTimer::singleShot(IdleConnectionMs, this, [this] { Close(); });
    }
    ~TPeer() override
    {
        if (FFd >= 0)
            ::close(FFd);
    }

    // False when the receipt could not be written: the sender has gone or stopped waiting.
    bool Answer()
    {
        while (FFd >= 0) {
            const ssize_t n = ::send(FFd, Receipt, sizeof Receipt - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno == EINTR)
                continue;
            return n == ssize_t(sizeof Receipt - 1);
        }
        return false;
    }

    void Close()
    {
        if (FFd < 0)
            return;
        FNotifier->setEnabled(false);
        ::close(FFd);
        FFd = -1;
        deleteLater();
    }

    void Read()
    {
        // What one message can be, and a little: a larger backlog is refused below anyway.
        char buffer[4096];
        for (;;) {
            if (FFd < 0)
                return;
            const ssize_t n = ::recv(FFd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            if (n <= 0) {
                Close(); // the peer is done (or gone)
                return;
            }
            FPending.append(buffer, n);
            if (!TakeMessages())
                return;
        }
    }

private:
    // False when the connection was closed for what it sent.
    bool TakeMessages()
    {
        while (FPending.size() >= 4) {
            quint32 length = 0;
            QDataStream(FPending.left(4)) >> length;
            if (length > quint32(MaxInstanceMessageBytes)) {
                Close();
                return false;
            }
            if (FPending.size() < qsizetype(4 + length))
                return true;
            const QByteArray bytes = FPending.mid(4, length);
            FPending.remove(0, 4 + length);
            FChannel->OnMessage(bytes, this);
            if (FFd < 0)
                return false;
        }
        return true;
    }

    int FFd;
    TInstanceChannel *FChannel;
    QSocketNotifier *FNotifier = nullptr;
    QByteArray FPending;
};

TInstanceChannel::TInstanceChannel(const QString &applicationTitle, QObject *parent)
    : QObject(parent), FApplicationTitle(applicationTitle),
      FWindowTitle(WindowTitleFor(applicationTitle))
{
}

TInstanceChannel::~TInstanceChannel()
{
    if (FListenFd >= 0) {
        // The socket file goes before the lock does, so the next start never finds it.
        delete FNotifier;
        ::close(FListenFd);
        ::unlink(QFile::encodeName(FListeningPath).constData());
    }
    if (FLockFd >= 0) {
        // Removed while still locked: a start that opened it meanwhile finds its name gone.
        ::unlink(QFile::encodeName(LockPath()).constData());
        ::close(FLockFd);
    }
}

QString TInstanceChannel::SocketPathFor(const QString &windowTitle)
{
    const QString folder = RuntimeFolder::Path();
    if (folder.isEmpty())
        return QString();
    return folder + QLatin1Char('/') + FileNameFor(windowTitle) + QStringLiteral(".instance");
}

QString TInstanceChannel::SocketPath() const
{
    return SocketPathFor(FWindowTitle);
}

QString TInstanceChannel::LockPath() const
{
    const QString folder = RuntimeFolder::Path();
    if (folder.isEmpty())
        return QString();
    return folder + QLatin1Char('/') + FileNameFor(FWindowTitle) + QStringLiteral(".lock");
}

TInstanceChannel::TCheck TInstanceChannel::CheckPreviousInstance(const QStringList &arguments,
                                                                 int timeoutMs)
{
    // Without a private folder (said once by RuntimeFolder) there is no lock to share: this
    // process runs on its own rather than through a folder others could reach.
    const QString lockPath = LockPath();
    if (lockPath.isEmpty())
        return TCheck::FirstInstance;
    if (FLockFd >= 0)
        return TCheck::FirstInstance; // asked again: still ours
    switch (TakeLock(lockPath, FLockFd)) {
    case TLockResult::Held:
        return TCheck::FirstInstance;
    case TLockResult::Unusable:
        // The folder is unusable; start as a first instance rather than not at all.
        qCWarning(lcInstance) << "instance lock unavailable:" << lockPath << strerror(errno);
        return TCheck::FirstInstance;
    case TLockResult::TakenByAnother:
        break;
    }

    // Relative to this process's folder, which the running instance does not share.
    QString joined = JoinArguments(arguments);
    if (!joined.isEmpty())
        joined = QFileInfo(joined).absoluteFilePath();
    const QByteArray message = EncodeInstanceMessage({RestoreMessageName(FWindowTitle), joined});

    // The running instance may still be starting; try until it listens or time runs out.
    const QString socketPath = SocketPath();
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (RuntimeFolder::OwnedByUser(socketPath) &&
            Send(socketPath, message, int(std::max<qint64>(1, deadline.remainingTime())), true))
            return TCheck::HandedOver;
        QThread::msleep(50);
    }
    qCWarning(lcInstance) << "the running instance did not take the hand-over";
    return TCheck::NotAnswered;
}

bool TInstanceChannel::Listen()
{
    if (FListenFd >= 0)
        return true;
    if (FLockFd < 0)
        return false; // no lock, no folder of our own: nobody is to find us
    const QString path = SocketPath();
    // Bound under a name of its own, closed to others, then renamed into place: the socket
    // is never reachable by its final name with the permissions the system gave it.
    static int serial = 0;
    const QString staging = QFileInfo(path).absolutePath() +
                            QStringLiteral("/.instance-%1-%2").arg(::getpid()).arg(++serial);
    sockaddr_un finalAddr;
    sockaddr_un stagingAddr;
    if (!AddressOf(path, finalAddr) || !AddressOf(staging, stagingAddr)) {
        qCWarning(lcInstance) << "socket path too long:" << path;
        return false;
    }
    const QByteArray stagingName = QFile::encodeName(staging);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ::unlink(stagingName.constData());
    const bool ok =
        fd >= 0 &&
        ::bind(fd, reinterpret_cast<const sockaddr *>(&stagingAddr), sizeof stagingAddr) == 0 &&
        ::chmod(stagingName.constData(), S_IRUSR | S_IWUSR) == 0 &&
        ::listen(fd, ListenBacklog) == 0 &&
        // We hold the lock, so a socket file here was left by an instance that died; the
        // rename replaces it.
        ::rename(stagingName.constData(), finalAddr.sun_path) == 0;
    if (!ok) {
        qCWarning(lcInstance) << "cannot listen on" << path << strerror(errno);
        if (fd >= 0)
            ::close(fd);
        ::unlink(stagingName.constData());
        return false;
    }
    FListenFd = fd;
    FListeningPath = path;
    FNotifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TInstanceChannel::OnNewConnection);
    qCDebug(lcInstance) << "listening on" << path;
    return true;
}

void TInstanceChannel::OnNewConnection()
{
    for (;;) {
        const int fd = ::accept4(FListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return; // EAGAIN: all taken; anything else: tried again at the next wake-up
        }
        if (!SameUser(fd)) {
            qCWarning(lcInstance) << "refused a connection from another user";
            ::close(fd);
            continue;
        }
        auto *peer = new TPeer(fd, this);
        peer->Read(); // what arrived with the connection
    }
}

void TInstanceChannel::OnMessage(const QByteArray &bytes, TPeer *peer)
{
    const auto message = DecodeInstanceMessage(bytes, FWindowTitle);
    if (!message) {
        qCWarning(lcInstance) << "ignored a message that is not ours";
        peer->Close();
        return;
    }
    const bool answered = peer->Answer();
    const TInstanceMessage m = *message;
    if (!answered && m.Name == RestoreMessageName(FWindowTitle)) {
        // Its launch stopped waiting (this process did not take it in time, as when it was
        // stopped) and has told its user the file was not opened: opening it now would
        // contradict that. Notices are sent without waiting and are still taken.
        qCWarning(lcInstance).noquote() << "hand-over dropped, its sender gave up:" << m.Payload;
        peer->Close();
        return;
    }

    // Acted on after the receipt, so the sender never waits on a dialog of ours.
    QTimer::singleShot(0, this, [this, m] {
        if (m.Name == RestoreMessageName(FWindowTitle)) {
            qCDebug(lcInstance).noquote() << "hand-over received:" << m.Payload;
            emit HandOverReceived(m.Payload);
        } else if (m.Name == PresenceQueryName) {
            Broadcast(PresenceReplyName, FApplicationTitle);
        } else if (m.Name == PresenceReplyName) {
            emit PresenceReplyReceived(m.Payload);
        } else if (m.Name == ClosingName) {
            emit FamilyClosingReceived(m.Payload);
        }
    });
}

void TInstanceChannel::BroadcastPresenceQuery()
{
    Broadcast(PresenceQueryName, QString());
}

void TInstanceChannel::BroadcastClosing()
{
    Broadcast(ClosingName, FApplicationTitle);
}

void TInstanceChannel::Broadcast(const QString &name, const QString &payload)
{
    const QString folderPath = RuntimeFolder::Path();
    if (folderPath.isEmpty())
        return;
    const QDir folder(folderPath);
    const QStringList sockets = folder.entryList({QStringLiteral("Halvern - *.instance")},
                                                 QDir::System | QDir::Files | QDir::Hidden);
    const QByteArray message = EncodeInstanceMessage({name, payload});
    for (const QString &file : sockets) {
        const QString path = folder.filePath(file);
        if (path == SocketPath() || !RuntimeFolder::OwnedByUser(path))
            continue;
        // Short waits: a dead family member's socket must not hold up the program.
        if (!Send(path, message, 300, false))
            qCDebug(lcInstance) << "no answer from" << path;
    }
}
