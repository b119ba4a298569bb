// The runtime folder must be the user's own: these cases put folders of another user (and links
// to ours made by another user) where the program looks. Creating them needs chown, so the
// cases that do are skipped when the tests do not run as the administrator.
#include <gtest/gtest.h>

#include "platform/RuntimeFolder.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr uid_t OtherUser = 4242;

// Points XDG_RUNTIME_DIR and TMPDIR somewhere for one test and puts them back.
class RuntimeFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FSavedXdg = qgetenv("XDG_RUNTIME_DIR");
        FSavedTmp = qgetenv("TMPDIR");
        Base = daxoTestHome() + QStringLiteral("/rt");
        QDir().mkpath(Base + QStringLiteral("/tmp"));
        // A temporary folder as the system's: everyone may write, sticky.
        ::chmod(QFile::encodeName(Base + QStringLiteral("/tmp")).constData(), 01777);
        qputenv("TMPDIR", QFile::encodeName(Base + QStringLiteral("/tmp")));
        Fallback = Base + QStringLiteral("/tmp/daxo-runtime-") + QString::number(::getuid());
    }
    void TearDown() override
    {
        qputenv("XDG_RUNTIME_DIR", FSavedXdg);
        qputenv("TMPDIR", FSavedTmp);
    }

    static bool CanChown() { return ::geteuid() == 0; }
    static void Own(const QString &path, uid_t uid)
    {
        ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), uid, uid), 0);
    }
    static mode_t Mode(const QString &path)
    {
        struct stat st {
        };
        ::lstat(QFile::encodeName(path).constData(), &st);
        return st.st_mode & 07777;
    }

    QString Base, Fallback;

private:
    QByteArray FSavedXdg, FSavedTmp;
};
} // namespace

TEST_F(RuntimeFolderTest, TheUsersOwnXdgFolderIsUsedAndClosedToOthers)
{
    const QString xdg = Base + QStringLiteral("/xdg");
    QDir().mkpath(xdg);
    ::chmod(QFile::encodeName(xdg).constData(), 0755);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(xdg));
    EXPECT_EQ(RuntimeFolder::Path(), xdg);
    EXPECT_EQ(Mode(xdg), 0700u);
}

TEST_F(RuntimeFolderTest, WithoutXdgFolderAPrivateFolderIsMadeInTheTemporaryFolder)
{
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(RuntimeFolder::Path(), Fallback);
    EXPECT_EQ(Mode(Fallback), 0700u);
    EXPECT_TRUE(RuntimeFolder::OwnedByUser(Fallback));
    // Asked again, the same folder.
    EXPECT_EQ(RuntimeFolder::Path(), Fallback);
}

TEST_F(RuntimeFolderTest, FoldersAndLinksOfAnotherUserAreNeverUsed)
{
    if (!CanChown())
        GTEST_SKIP() << "making a folder of another user needs the administrator";
    const QString xdg = Base + QStringLiteral("/xdg-other");
    QDir().mkpath(xdg);
    ::chmod(QFile::encodeName(xdg).constData(), 0700);
    Own(xdg, OtherUser);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(xdg));

    // Another user's XDG folder: the private fallback instead.
    EXPECT_EQ(RuntimeFolder::Path(), Fallback);
    ASSERT_TRUE(QDir(Fallback).removeRecursively());

    // The fallback pre-created by another user, open to everyone: no runtime folder at all.
    QDir().mkpath(Fallback);
    ::chmod(QFile::encodeName(Fallback).constData(), 0777);
    Own(Fallback, OtherUser);
    EXPECT_EQ(RuntimeFolder::Path(), QString());
    EXPECT_EQ(RuntimeFolder::PrivateSubfolder(QStringLiteral("daxo-ports")), QString());
    ASSERT_TRUE(QDir(Fallback).removeRecursively());

    // The fallback as another user's link to a folder of ours: not followed.
    const QString ours = Base + QStringLiteral("/ours");
    QDir().mkpath(ours);
    ::chmod(QFile::encodeName(ours).constData(), 0700);
    ASSERT_TRUE(QFile::link(ours, Fallback));
    Own(Fallback, OtherUser);
    EXPECT_EQ(RuntimeFolder::Path(), QString());
}

TEST_F(RuntimeFolderTest, AFallbackInAFolderOthersCanRenameItInIsRefused)
{
    qunsetenv("XDG_RUNTIME_DIR");
    const QString open = Base + QStringLiteral("/open");
    QDir().mkpath(open);
    ::chmod(QFile::encodeName(open).constData(), 0777); // writable by all, not sticky
    if (CanChown())
        Own(open, OtherUser);
    else
        GTEST_SKIP() << "a folder of another user needs the administrator";
    qputenv("TMPDIR", QFile::encodeName(open));
    EXPECT_EQ(RuntimeFolder::Path(), QString());
}

TEST_F(RuntimeFolderTest, PrivateSubfoldersAreTheUsersAndEntriesOfOthersAreNotOwned)
{
    qunsetenv("XDG_RUNTIME_DIR");
    const QString ports = RuntimeFolder::PrivateSubfolder(QStringLiteral("daxo-ports"));
    EXPECT_EQ(ports, Fallback + QStringLiteral("/daxo-ports"));
    EXPECT_EQ(Mode(ports), 0700u);
    EXPECT_EQ(RuntimeFolder::PrivateSubfolder(QStringLiteral("../escape")), QString());

    const QString mine = ports + QStringLiteral("/mine");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), mine));
    EXPECT_TRUE(RuntimeFolder::OwnedByUser(mine));
    EXPECT_FALSE(RuntimeFolder::OwnedByUser(ports + QStringLiteral("/missing")));
    if (!CanChown())
        GTEST_SKIP() << "an entry of another user needs the administrator";
    Own(mine, OtherUser);
    EXPECT_FALSE(RuntimeFolder::OwnedByUser(mine));
}
