#pragma once
// One instance per user and edition, and the messages of the Halvern program family, over
// per-user local sockets in the user's runtime folder.
//
// The running instance holds a lock file named from its window title (the lock dies with the
// process, so a crashed instance never blocks the next start) and listens on a socket named
// the same way; the socket file is reachable by its user only, and a peer of another user is
// refused. A second launch finds the lock taken, sends its joined arguments as the hand-over
// message, waits for the receipt and ends; a hand-over whose receipt can no longer be written
// (the launch gave up waiting and said so) is not acted on. Presence queries, replies and
// closing notices go to every family socket in the folder.
//
// The sockets are plain AF_UNIX stream sockets watched by the event loop rather than Qt's local
// sockets, so a start does not map Qt's network library and the nine libraries behind it. On
// the wire each message is a 4-byte big-endian length and the message; the receiver answers
// "OK".
//
// Owned by the start-up code for the life of the process; signals arrive on the UI thread.
#include <QObject>
#include <QString>
#include <QStringList>

class QSocketNotifier;

class TInstanceChannel : public QObject
{
    Q_OBJECT
public:
    explicit TInstanceChannel(const QString &applicationTitle, QObject *parent = nullptr);
    ~TInstanceChannel() override;

    enum class TCheck { FirstInstance, HandedOver, NotAnswered };

    // The single-instance test. FirstInstance: this process now holds the lock, or there is no
    // private runtime folder to hold one in or the lock cannot be taken (the program then runs
    // on its own rather than not at all). HandedOver: another instance runs and took
    // `arguments` (1..n). NotAnswered: another instance holds the lock but did not take them
    // within `timeoutMs` (stopped, hung, or not listening).
    TCheck CheckPreviousInstance(const QStringList &arguments, int timeoutMs = 5000);

    // Starts taking messages; only while the lock is held (false otherwise). Removes a socket
    // file left behind by a crashed instance.
    bool Listen();

    void BroadcastPresenceQuery();
    void BroadcastClosing();

    QString WindowTitle() const { return FWindowTitle; }
    QString SocketPath() const;
    QString LockPath() const;
    static QString SocketPathFor(const QString &windowTitle);

signals:
    // A second launch handed over (its joined arguments, possibly empty). The window is to be
    // raised in any case.
    void HandOverReceived(const QString &joinedArguments);
    void PresenceReplyReceived(const QString &applicationTitle);
    void FamilyClosingReceived(const QString &applicationTitle);

private:
    class TPeer;
    void OnNewConnection();
    void OnMessage(const QByteArray &bytes, TPeer *peer);
    void Broadcast(const QString &name, const QString &payload);

    QString FApplicationTitle;
    QString FWindowTitle;
    // The lock file held with flock(): the kernel drops the lock when the process ends, however
    // it ends. -1 while not held.
    int FLockFd = -1;
    int FListenFd = -1;
    QString FListeningPath;
    QSocketNotifier *FNotifier = nullptr;
};
