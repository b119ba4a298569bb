#include "core/ui/InstanceChannel.h"

#include "core/shell/InstanceMessages.h"
#include "platform/RuntimeFolder.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcInstance, "core.instance", QtInfoMsg)

namespace
{
constexpr char Receipt[] = "OK";
constexpr int IdleConnectionMs = 3000;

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

bool SameUser(const QLocalSocket *socket)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    const int fd = int(socket->socketDescriptor());
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == getuid();
}

// Sends one framed message; waits for the receipt when asked. False when nobody listens.
bool Send(const QString &socketPath, const QByteArray &message, int timeoutMs, bool waitReceipt)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(Frame(message));
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    if (waitReceipt) {
        QByteArray answer;
        QDeadlineTimer deadline(timeoutMs);
        while (answer.size() < qsizetype(sizeof Receipt - 1) && !deadline.hasExpired()) {
            if (!socket.waitForReadyRead(int(deadline.remainingTime())))
                break;
            answer += socket.readAll();
        }
        if (!answer.startsWith(Receipt))
            return false;
    }
    socket.disconnectFromServer();
    return true;
}
} // namespace

TInstanceChannel::TInstanceChannel(const QString &applicationTitle, QObject *parent)
    : QObject(parent), FApplicationTitle(applicationTitle),
      FWindowTitle(WindowTitleFor(applicationTitle))
{
}

TInstanceChannel::~TInstanceChannel()
{
    if (FServer)
        FServer->close(); // removes the socket file before the lock goes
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
    FLock = std::make_unique<QLockFile>(lockPath);
    FLock->setStaleLockTime(0); // only a dead owner makes the lock stale, never its age
    if (FLock->tryLock(0))
        return TCheck::FirstInstance;
    if (FLock->error() != QLockFile::LockFailedError) {
        // The folder is unusable; start as a first instance rather than not at all.
        qCWarning(lcInstance) << "instance lock unavailable:" << lockPath << FLock->error();
        FLock.reset();
        return TCheck::FirstInstance;
    }
    FLock.reset();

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
    if (FServer)
        return FServer->isListening();
    if (!FLock)
        return false; // no lock, no folder of our own: nobody is to find us
    FServer = new QLocalServer(this);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket file here was left by an instance that died.
    QLocalServer::removeServer(SocketPath());
    if (!FServer->listen(SocketPath())) {
        qCWarning(lcInstance) << "cannot listen on" << SocketPath() << FServer->errorString();
        return false;
    }
    connect(FServer, &QLocalServer::newConnection, this, &TInstanceChannel::OnNewConnection);
    qCDebug(lcInstance) << "listening on" << SocketPath();
    return true;
}

void TInstanceChannel::OnNewConnection()
{
    while (QLocalSocket *socket = FServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!SameUser(socket)) {
            qCWarning(lcInstance) << "refused a connection from another user";
            socket->abort();
            continue;
        }
        // A peer that never finishes its message is dropped.
        QTimer::singleShot(IdleConnectionMs, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        if (socket->bytesAvailable() > 0)
            OnReadyRead(socket);
    }
}

void TInstanceChannel::OnReadyRead(QLocalSocket *socket)
{
    if (socket->bytesAvailable() < 4)
        return;
    quint32 length = 0;
    {
        const QByteArray head = socket->peek(4);
        QDataStream(head) >> length;
    }
    if (length > quint32(MaxInstanceMessageBytes)) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < qint64(4 + length))
        return;
    socket->read(4);
    const QByteArray bytes = socket->read(length);
    const auto message = DecodeInstanceMessage(bytes, FWindowTitle);
    if (!message) {
        qCWarning(lcInstance) << "ignored a message that is not ours";
        socket->abort();
        return;
    }
    socket->write(Receipt);
    socket->flush();

    // Acted on after the receipt, so the sender never waits on a dialog of ours.
    const TInstanceMessage m = *message;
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
