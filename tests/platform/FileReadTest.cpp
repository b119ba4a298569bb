#include <gtest/gtest.h>

#include "platform/FileRead.h"
#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
QString Scratch(const QString &name)
{
    return daxoTestHome() + QLatin1Char('/') + name;
}

QString WriteFile(const QString &name, const QByteArray &bytes)
{
    const QString path = Scratch(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// A disk that fails after the first 100 bytes of every file.
ssize_t FailAfter100(int fd, void *buffer, size_t count)
{
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at >= 100) {
        errno = EIO;
        return -1;
    }
    return ::read(fd, buffer, std::min<size_t>(count, static_cast<size_t>(100 - at)));
}
} // namespace

// What is not a plain file within its limit is refused at once with the reason; what is, is read
// whole. A FIFO without a writer would block a plain open for ever.
TEST(FileRead, RefusesWhatIsNotARegularFileWithinItsLimit)
{
    const QString fifo = Scratch(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QDir().mkpath(Scratch(QStringLiteral("folder")));
    const QString small = WriteFile(QStringLiteral("small.txt"), "0123456789");

    struct TCase {
        const char *Name;
        QString Path;
        qint64 Limit;
        TFileReadError Error;
        const char *Reason; // the start of the English reason
    } cases[] = {
        {"fifo", fifo, 1024, TFileReadError::NotRegular, "is not a regular file"},
        {"device", QStringLiteral("/dev/zero"), 1024, TFileReadError::NotRegular,
         "is not a regular file"},
        {"folder", Scratch(QStringLiteral("folder")), 1024, TFileReadError::NotRegular,
         "is not a regular file"},
        {"missing", Scratch(QStringLiteral("nothing here")), 1024, TFileReadError::CannotOpen,
         "cannot be opened: No such file"},
        {"above the limit", small, 9, TFileReadError::TooLarge, "is larger than"},
        {"limit in KB", WriteFile(QStringLiteral("big.txt"), QByteArray(2048, 'x')), 1024,
         TFileReadError::TooLarge, "is larger than 1 KB"},
        {"at the limit", small, 10, TFileReadError::None, ""},
        {"system file of size 0", QStringLiteral("/proc/self/status"), 1 << 20,
         TFileReadError::None, ""},
    };
    for (const TCase &c : cases) {
        QElapsedTimer clock;
        clock.start();
        const TFileBytes r = ReadFileBounded(c.Path, c.Limit);
        EXPECT_LT(clock.elapsed(), 2000) << c.Name;
        EXPECT_EQ(r.Error, c.Error) << c.Name;
        EXPECT_TRUE(*c.Reason ? r.Reason().startsWith(QLatin1String(c.Reason))
                              : r.Reason().isEmpty())
            << c.Name << ": " << r.Reason().toStdString();
        if (r.Ok())
            EXPECT_FALSE(r.Bytes.isEmpty()) << c.Name;
        else
            EXPECT_TRUE(r.Bytes.isEmpty()) << c.Name;
    }
    EXPECT_EQ(ReadFileBounded(small, 10).Bytes, QByteArray("0123456789"));
    EXPECT_TRUE(ReadFileBounded(Scratch(QStringLiteral("nothing here")), 10).Missing());
    EXPECT_EQ(ReadFileBounded(fifo, 10).Message(QStringLiteral("/x/pipe")),
              QStringLiteral("/x/pipe is not a regular file"));
    TFileReadStatus limit;
    limit.Error = TFileReadError::TooLarge;
    limit.Limit = qint64(64) << 20;
    EXPECT_EQ(limit.Reason(), QStringLiteral("is larger than 64 MB"));
}

// A log of several megabytes reads byte for byte, whether the system hands it over in one piece
// or in short ones, and whatever its size past the last whole page: its buffer is mapped in
// ahead of the read, which must change none of what is read into it.
TEST(FileRead, ALargeFileReadsByteForByte)
{
    QByteArray bytes(3 * 1024 * 1024 + 123, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7919 + i / 4096) & 0xFF);
    const QString path = WriteFile(QStringLiteral("hour.kvo"), bytes);
    auto shortReads = [](int fd, void *buffer, size_t count) -> ssize_t {
        return ::read(fd, buffer, std::min<size_t>(count, 100 * 1000));
    };
    for (const bool pieces : {false, true}) {
        const TReadCallScope scope(pieces ? TReadCall(+shortReads) : TReadCall(&::read));
        for (const bool stopAtOpenedSize : {true, false}) {
            const TFileBytes r =
                ReadFileBounded(path, TFileReadOptions{qint64(64) << 20, stopAtOpenedSize});
            ASSERT_TRUE(r.Ok()) << pieces << stopAtOpenedSize << r.Reason().toStdString();
            EXPECT_EQ(r.Bytes.size(), bytes.size()) << pieces << stopAtOpenedSize;
            EXPECT_TRUE(r.Bytes == bytes) << pieces << stopAtOpenedSize;
        }
    }
}

// A log read after another one's bytes were handed back is read into their memory and holds
// its own bytes, not any of the other's. Bytes another array still shares are not taken: that
// array keeps reading what it held.
TEST(FileRead, ALogReadsIntoTheMemoryTheLastOneHandedBack)
{
    const qsizetype size = (qsizetype(16) << 20) + 4567;
    const QByteArray first(size, 'a');
    QByteArray second(size - 1000, Qt::Uninitialized);
    for (qsizetype i = 0; i < second.size(); ++i)
        second[i] = char((i * 31) & 0xFF);
    const QString a = WriteFile(QStringLiteral("a.kvo"), first);
    const QString b = WriteFile(QStringLiteral("b.kvo"), second);
    const TFileReadOptions whole{qint64(64) << 20, true};

    TFileBytes read = ReadFileBounded(a, whole);
    ASSERT_TRUE(read.Ok()) << read.Reason().toStdString();
    const char *memory = read.Bytes.constData();
    RecycleFileBytes(std::move(read.Bytes));
    TFileBytes next = ReadFileBounded(b, whole);
    ASSERT_TRUE(next.Ok()) << next.Reason().toStdString();
    EXPECT_EQ(next.Bytes.constData(), memory);
    EXPECT_TRUE(next.Bytes == second);

    const QByteArray held = next.Bytes;
    RecycleFileBytes(std::move(next.Bytes));
    const TFileBytes last = ReadFileBounded(a, whole);
    ASSERT_TRUE(last.Ok());
    EXPECT_NE(last.Bytes.constData(), held.constData());
    EXPECT_TRUE(last.Bytes == first);
    EXPECT_TRUE(held == second);
}

// A disk that fails part-way gives an error, never the first part as if it were the file.
TEST(FileRead, AReadErrorPartWayIsAnError)
{
    const QString path = WriteFile(QStringLiteral("card.kvo"), QByteArray(5000, 'a'));
    TReadCallScope failing(&FailAfter100);
    for (const bool stopAtOpenedSize : {false, true}) {
        const TFileBytes r = ReadFileBounded(path, TFileReadOptions{1 << 20, stopAtOpenedSize});
        EXPECT_EQ(r.Error, TFileReadError::ReadFailed);
        EXPECT_EQ(r.SystemError, EIO);
        EXPECT_TRUE(r.Bytes.isEmpty());
        EXPECT_EQ(r.Reason(), QStringLiteral("cannot be read: Input/output error"));
    }
    TBoundedFile file;
    ASSERT_TRUE(file.Open(path, 1 << 20));
    char buffer[4096];
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 100);
    EXPECT_EQ(file.Read(buffer, sizeof buffer), -1);
    EXPECT_EQ(file.Status().Error, TFileReadError::ReadFailed);
}

TEST(FileRead, AvailableMemoryIsTold)
{
    const qint64 free = AvailableMemory();
    EXPECT_GT(free, qint64(1) << 20);
}
