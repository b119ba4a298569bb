#include <gtest/gtest.h>

#include "core/shell/InstanceMessages.h"
#include "core/ui/InstanceChannel.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <future>

namespace
{
const QString Title = QStringLiteral("DAXO Tools");

// Runs the second launch on its own thread: it blocks until the first instance, served by this
// thread's event loop, has taken the message.
TInstanceChannel::TCheck SecondLaunch(const QString &title, const QStringList &args)
{
    auto result = std::async(std::launch::async, [&] {
        TInstanceChannel second(title);
        return second.CheckPreviousInstance(args, 3000);
    });
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return result.get();
}

// Every value a signal carried, in order.
struct Received {
    QStringList Values;
    template <typename Signal> Received(TInstanceChannel &channel, Signal signal)
    {
        QObject::connect(&channel, signal, [this](const QString &v) { Values << v; });
    }
};

// The default only bounds a failing run: a loaded machine may hold a local socket's bytes up
// for seconds.
bool WaitFor(const Received &r, int count = 1, int ms = 30000)
{
    QDeadlineTimer deadline(ms);
    while (r.Values.size() < count && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return r.Values.size() >= count;
}

// A socket file with nobody behind it, as a crashed instance leaves it.
void LeaveDeadSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path);
    memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(path));
}
} // namespace

TEST(InstanceChannel, SecondLaunchHandsItsArgumentsToTheFirst)
{
    TInstanceChannel first(Title);
    ASSERT_EQ(first.CheckPreviousInstance({}), TInstanceChannel::TCheck::FirstInstance);
    ASSERT_TRUE(first.Listen());
    Received handOvers(first, &TInstanceChannel::HandOverReceived);

    EXPECT_EQ(SecondLaunch(Title, {"/data/My", "Runs/lap.kvo"}),
              TInstanceChannel::TCheck::HandedOver);
    ASSERT_TRUE(WaitFor(handOvers));
    EXPECT_EQ(handOvers.Values.value(0), QStringLiteral("/data/My Runs/lap.kvo"));

    // Without arguments the running instance is still told (to come to the front).
    EXPECT_EQ(SecondLaunch(Title, {}), TInstanceChannel::TCheck::HandedOver);
    ASSERT_TRUE(WaitFor(handOvers, 2));
    EXPECT_EQ(handOvers.Values.value(1), QString());
}

TEST(InstanceChannel, RelativePathsAreMadeAbsoluteByTheSender)
{
    TInstanceChannel first(Title);
    ASSERT_EQ(first.CheckPreviousInstance({}), TInstanceChannel::TCheck::FirstInstance);
    ASSERT_TRUE(first.Listen());
    Received handOvers(first, &TInstanceChannel::HandOverReceived);
    SecondLaunch(Title, {"runs/lap.kvo"});
    ASSERT_TRUE(WaitFor(handOvers));
    EXPECT_EQ(handOvers.Values.value(0), QDir::current().absoluteFilePath("runs/lap.kvo"));
}

TEST(InstanceChannel, EditionsDoNotShareAnInstance)
{
    TInstanceChannel daxo(Title);
    ASSERT_EQ(daxo.CheckPreviousInstance({}), TInstanceChannel::TCheck::FirstInstance);
    TInstanceChannel tarvik(QStringLiteral("Tarvik Tools"));
    EXPECT_EQ(tarvik.CheckPreviousInstance({}), TInstanceChannel::TCheck::FirstInstance);
}

TEST(InstanceChannel, StaleSocketAndLockOfACrashedInstanceDoNotBlockTheNextStart)
{
    const QString socketPath = TInstanceChannel::SocketPathFor(WindowTitleFor(Title));
    LeaveDeadSocket(socketPath);
    // A lock file whose owner process has ended.
    QProcess gone;
    gone.start(QStringLiteral("true"));
    ASSERT_TRUE(gone.waitForFinished());
    const qint64 deadPid = gone.processId() ? gone.processId() : 999999;
    {
        TInstanceChannel probe(Title);
        QFile lock(probe.LockPath());
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(deadPid) + "\ndaxo-tools\n\n");
    }

    TInstanceChannel next(Title);
    ASSERT_EQ(next.CheckPreviousInstance({}), TInstanceChannel::TCheck::FirstInstance);
    ASSERT_TRUE(next.Listen());
    Received handOvers(next, &TInstanceChannel::HandOverReceived);
    SecondLaunch(Title, {"/x/y.kvo"});
    ASSERT_TRUE(WaitFor(handOvers));
}

TEST(InstanceChannel, ALockHeldByAnotherProcessHoldsUntilThatProcessDies)
{
    const QString lockPath = TInstanceChannel(Title).LockPath();
    ASSERT_FALSE(lockPath.isEmpty());
    // Another process holds the lock (and never listens), then is killed as a crash would.
    QProcess holder;
    // The shell itself keeps the locked file open and becomes the sleep, so killing the one
    // process started here is what ends the lock.
    holder.start(QStringLiteral("sh"),
                 {QStringLiteral("-c"),
                  QStringLiteral("exec 9>>\"$0\" && flock -x 9 && echo held && exec sleep 60"),
                  lockPath});
    QByteArray said;
    while (!said.contains("held") && holder.waitForReadyRead(5000))
        said += holder.readAllStandardOutput();
    ASSERT_TRUE(said.contains("held")) << "the holder never took the lock";

    TInstanceChannel second(Title);
    EXPECT_EQ(second.CheckPreviousInstance({}, 100), TInstanceChannel::TCheck::NotAnswered);
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished());

    TInstanceChannel next(Title);
    EXPECT_EQ(next.CheckPreviousInstance({}, 100), TInstanceChannel::TCheck::FirstInstance);
    EXPECT_TRUE(next.Listen());
}

TEST(InstanceChannel, SocketIsReachableByItsUserOnly)
{
    TInstanceChannel first(Title);
    ASSERT_EQ(first.CheckPreviousInstance({}), TInstanceChannel::TCheck::FirstInstance);
    ASSERT_TRUE(first.Listen());
    const QFileInfo info(first.SocketPath());
    ASSERT_TRUE(info.exists());
    EXPECT_FALSE(info.permissions() &
                 (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
}

TEST(InstanceChannel, ForeignBytesOnTheSocketAreIgnored)
{
    TInstanceChannel first(Title);
    ASSERT_EQ(first.CheckPreviousInstance({}), TInstanceChannel::TCheck::FirstInstance);
    ASSERT_TRUE(first.Listen());
    Received handOvers(first, &TInstanceChannel::HandOverReceived);

    auto sent = std::async(std::launch::async, [&] {
        QLocalSocket s;
        s.connectToServer(first.SocketPath());
        if (!s.waitForConnected(2000))
            return false;
        // A huge length, then a well-framed message of another program.
        s.write(QByteArray("\xff\xff\xff\xff", 4));
        s.waitForBytesWritten(1000);
        s.waitForDisconnected(2000);
        QLocalSocket t;
        t.connectToServer(first.SocketPath());
        if (!t.waitForConnected(2000))
            return false;
        const QByteArray m =
            EncodeInstanceMessage({RestoreMessageName("Halvern - Tarvik Tools"), "/a.kvo"});
        QByteArray frame(4, 0);
        frame[3] = char(m.size());
        t.write(frame + m);
        t.waitForBytesWritten(1000);
        t.waitForDisconnected(2000);
        return true;
    });
    while (sent.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    EXPECT_TRUE(sent.get());
    EXPECT_FALSE(WaitFor(handOvers, 1, 200));
}

TEST(InstanceChannel, ItsWireFormIsThatOfQtLocalSocketsBothWays)
{
    // Family programs of earlier releases talk through Qt's local sockets: the same frames, the
    // same receipt, so a hand-over or a notice between releases still arrives.
    const auto framed = [](const TInstanceMessage &message) {
        const QByteArray m = EncodeInstanceMessage(message);
        QByteArray frame;
        QDataStream(&frame, QIODevice::WriteOnly) << quint32(m.size());
        return frame + m;
    };
    TInstanceChannel first(Title);
    ASSERT_EQ(first.CheckPreviousInstance({}), TInstanceChannel::TCheck::FirstInstance);
    ASSERT_TRUE(first.Listen());
    Received handOvers(first, &TInstanceChannel::HandOverReceived);
    auto receipt = std::async(std::launch::async, [&] {
        QLocalSocket s;
        s.connectToServer(first.SocketPath());
        if (!s.waitForConnected(2000))
            return QByteArray("not connected");
        s.write(framed({RestoreMessageName(WindowTitleFor(Title)), "/data/a b.kvo"}));
        s.waitForBytesWritten(1000);
        QByteArray got;
        while (got.size() < 2 && s.waitForReadyRead(2000))
            got += s.readAll();
        return got;
    });
    while (receipt.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    EXPECT_EQ(receipt.get(), QByteArray("OK"));
    ASSERT_TRUE(WaitFor(handOvers));
    EXPECT_EQ(handOvers.Values.value(0), QStringLiteral("/data/a b.kvo"));

    // An instance of an earlier release, listening through QLocalServer, hears our notice.
    const QString tarvik = WindowTitleFor(QStringLiteral("Tarvik Tools"));
    QLocalServer older;
    older.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(older.listen(TInstanceChannel::SocketPathFor(tarvik)));
    QByteArray heard;
    QObject::connect(&older, &QLocalServer::newConnection, [&] {
        QLocalSocket *peer = older.nextPendingConnection();
        QObject::connect(peer, &QLocalSocket::readyRead,
                         [&heard, peer] { heard += peer->readAll(); });
    });
    first.BroadcastClosing();
    const QByteArray want = framed({ClosingName, Title});
    QDeadlineTimer deadline(30000);
    while (heard.size() < want.size() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(heard, want);
    const auto decoded = DecodeInstanceMessage(heard.mid(4), tarvik);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->Payload, Title);
}

TEST(InstanceChannel, TheSocketGoesWithTheInstanceAndNothingElseIsLeftBehind)
{
    QString folder;
    const QStringList ours = {QStringLiteral("*.instance"), QStringLiteral(".instance-*"),
                              QStringLiteral("*.lock")};
    {
        TInstanceChannel first(Title);
        ASSERT_EQ(first.CheckPreviousInstance({}), TInstanceChannel::TCheck::FirstInstance);
        ASSERT_TRUE(first.Listen());
        ASSERT_TRUE(first.Listen()) << "listening twice is listening";
        folder = QFileInfo(first.SocketPath()).absolutePath();
        EXPECT_EQ(
            QDir(folder).entryList(ours, QDir::System | QDir::Files | QDir::Hidden, QDir::Name),
            QStringList({QFileInfo(first.SocketPath()).fileName(),
                         QFileInfo(first.LockPath()).fileName()}));
    }
    EXPECT_TRUE(QDir(folder).entryList(ours, QDir::System | QDir::Files | QDir::Hidden).isEmpty());
    // The next start finds no instance and listens at once.
    TInstanceChannel next(Title);
    EXPECT_EQ(next.CheckPreviousInstance({}, 300), TInstanceChannel::TCheck::FirstInstance);
    EXPECT_TRUE(next.Listen());
}

TEST(InstanceChannel, PresenceQueryIsAnsweredWithTheApplicationTitle)
{
    TInstanceChannel daxo(Title);
    ASSERT_EQ(daxo.CheckPreviousInstance({}), TInstanceChannel::TCheck::FirstInstance);
    ASSERT_TRUE(daxo.Listen());
    TInstanceChannel tarvik(QStringLiteral("Tarvik Tools"));
    ASSERT_EQ(tarvik.CheckPreviousInstance({}), TInstanceChannel::TCheck::FirstInstance);
    ASSERT_TRUE(tarvik.Listen());
    Received replies(tarvik, &TInstanceChannel::PresenceReplyReceived);
    Received closing(tarvik, &TInstanceChannel::FamilyClosingReceived);

    // Broadcasts block on the peers' receipts, so they run beside this thread's event loop.
    auto run = [](auto &&f) {
        auto done = std::async(std::launch::async, f);
        while (done.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            QCoreApplication::processEvents();
    };
    run([&] { tarvik.BroadcastPresenceQuery(); });
    ASSERT_TRUE(WaitFor(replies));
    EXPECT_EQ(replies.Values.value(0), Title);
    run([&] { daxo.BroadcastClosing(); });
    ASSERT_TRUE(WaitFor(closing));
    EXPECT_EQ(closing.Values.value(0), Title);
}

TEST(InstanceChannel, ALockedInstanceThatDoesNotAnswerIsNotAHandOver)
{
    // Holds the lock but never listens, as a stopped or hung instance does.
    TInstanceChannel first(Title);
    ASSERT_EQ(first.CheckPreviousInstance({}), TInstanceChannel::TCheck::FirstInstance);
    EXPECT_EQ(SecondLaunch(Title, {"/x/y.kvo"}), TInstanceChannel::TCheck::NotAnswered);
}

TEST(InstanceChannel, AHandOverWhoseSenderGaveUpWaitingIsNotActedOn)
{
    // The first instance takes its messages late, as when it was stopped or hung: by then the
    // second launch has told its user the file was not opened, so it must not open now. A
    // notice nobody waits on is still heard.
    const struct {
        const char *what;
        bool handOver;
        int senderGoes; // SHUT_RD: gave up, process still ending; -1: gone
        bool acted;
    } cases[] = {
        {"hand-over, sender gone", true, -1, false},
        {"hand-over, sender gave up", true, SHUT_RD, false},
        {"closing notice, sender gone", false, -1, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TInstanceChannel first(Title);
        ASSERT_EQ(first.CheckPreviousInstance({}), TInstanceChannel::TCheck::FirstInstance);
        ASSERT_TRUE(first.Listen());
        Received handOvers(first, &TInstanceChannel::HandOverReceived);
        Received closing(first, &TInstanceChannel::FamilyClosingReceived);

        // Sent while this thread's event loop does not run, so nothing is read until after.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(first.SocketPath());
        memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        const QByteArray m = EncodeInstanceMessage(
            c.handOver ? TInstanceMessage{RestoreMessageName(WindowTitleFor(Title)), "/x/y.kvo"}
                       : TInstanceMessage{ClosingName, QStringLiteral("Tarvik Tools")});
        QByteArray frame;
        QDataStream(&frame, QIODevice::WriteOnly) << quint32(m.size());
        frame += m;
        ASSERT_EQ(::send(fd, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL),
                  ssize_t(frame.size()));
        if (c.senderGoes < 0)
            ::close(fd);
        else
            ::shutdown(fd, c.senderGoes);

        // What is acted on is waited for as long as a loaded machine may need; what must not
        // be gets a spell in which it would have been.
        const Received &heard = c.handOver ? handOvers : closing;
        EXPECT_EQ(c.acted ? WaitFor(heard) : WaitFor(heard, 1, 500), c.acted);
        if (c.senderGoes >= 0)
            ::close(fd);
    }
}

TEST(InstanceChannel, WithoutAFolderOfTheUsersOwnTheProgramRunsAloneAndSharesNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "folders of another user need the administrator";
    // Another user made both the runtime folder and the fallback in the temporary folder.
    const QString base = daxoTestHome() + QStringLiteral("/hostile");
    const QString xdg = base + QStringLiteral("/xdg");
    const QString tmp = base + QStringLiteral("/tmp");
    const QString fallback = tmp + QStringLiteral("/daxo-runtime-") + QString::number(::getuid());
    for (const QString &folder : {xdg, tmp, fallback}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        ::chmod(QFile::encodeName(folder).constData(), folder == tmp ? 01777 : 0777);
    }
    for (const QString &folder : {xdg, fallback})
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 4242, 4242), 0);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(xdg));
    qputenv("TMPDIR", QFile::encodeName(tmp));

    TInstanceChannel first(Title);
    EXPECT_EQ(first.CheckPreviousInstance({}), TInstanceChannel::TCheck::FirstInstance);
    EXPECT_FALSE(first.Listen());
    EXPECT_TRUE(first.LockPath().isEmpty()) << first.LockPath().toStdString();
    EXPECT_TRUE(first.SocketPath().isEmpty()) << first.SocketPath().toStdString();
    // Nothing of ours went into the other user's folders or the filesystem's root.
    for (const QString &folder : {xdg, fallback, QStringLiteral("/")})
        EXPECT_TRUE(
            QDir(folder)
                .entryList({QStringLiteral("Halvern*")}, QDir::Files | QDir::System | QDir::Hidden)
                .isEmpty())
            << folder.toStdString();
    // A second launch runs on its own too, rather than handing over through them.
    TInstanceChannel second(Title);
    EXPECT_EQ(second.CheckPreviousInstance({"/x/y.kvo"}, 300),
              TInstanceChannel::TCheck::FirstInstance);
}
