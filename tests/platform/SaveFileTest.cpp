#include "platform/SaveFile.h"

#include "FileSizeLimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>

namespace
{
// Puts the system's sync back whatever the test does.
struct TSyncScope {
    explicit TSyncScope(TSaveFile::TSync sync) { TSaveFile::SetSync(sync); }
    ~TSyncScope() { TSaveFile::SetSync(nullptr); }
    TSyncScope(const TSyncScope &) = delete;
    TSyncScope &operator=(const TSyncScope &) = delete;
};

template <int Errno> int FailingSync(int)
{
    errno = Errno;
    return -1;
}

QByteArray Contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
} // namespace

TEST(SaveFile, ReplacesTheOldFileOnlyOnceTheDiskHasTheNewOne)
{
    // What the disk answers when the new file is synced: a write it could not make is known
    // only then, and must leave the old file in place; a disk or file system without syncing
    // is no failure.
    const struct {
        const char *Disk;
        TSaveFile::TSync Sync;
        bool Saved;
        int Errno;
    } cases[] = {
        {"the system's sync", nullptr, true, 0},
        {"an I/O error", &FailingSync<EIO>, false, EIO},
        {"a full volume", &FailingSync<ENOSPC>, false, ENOSPC},
        {"no syncing there", &FailingSync<EINVAL>, true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Disk);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("run.kvo"));
        {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            ASSERT_EQ(old.write("old lines\n"), 10);
        }
        const TSyncScope scope(c.Sync);
        TSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write("new lines\n"), 10);
        EXPECT_EQ(file.commit(), c.Saved);
        EXPECT_EQ(Contents(path), c.Saved ? QByteArray("new lines\n") : QByteArray("old lines\n"));
        if (!c.Saved) {
            // The message names the disk's reason, not a cancel the user never gave.
            EXPECT_EQ(file.errorString().toStdString(), qt_error_string(c.Errno).toStdString());
        }
        // Nothing is left beside the file.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString(),
                  "run.kvo");
    }
}

TEST(SaveFile, ADiskThatFillsAsTheLastBytesGoOutKeepsTheOldFile)
{
    // A file of a few kilobytes stays in the write buffer until the commit hands it over: a disk
    // that refuses it there, wholly or part way, is a failed save like any other.
    const QByteArray old(3000, 'o'), fresh(4000, 'n');
    const struct {
        const char *Disk;
        rlim_t Room;
        bool Saved;
    } cases[] = {
        {"room for none of it", 0, false},
        {"room for part of it", 16, false},
        {"room for all of it", 1 << 20, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Disk);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("Graph Settings.hcf"));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(old), old.size());
        }
        TSaveFile file(path);
        bool committed = false;
        {
            const TFileSizeLimit limit(c.Room);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(fresh), fresh.size());
            committed = file.commit();
        }
        EXPECT_EQ(committed, c.Saved);
        EXPECT_EQ(Contents(path), c.Saved ? fresh : old);
        if (!c.Saved)
            EXPECT_EQ(file.errorString().toStdString(), qt_error_string(EFBIG).toStdString());
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString(),
                  "Graph Settings.hcf");
    }
}
