#include "platform/FileRead.h"

#include "platform/FirstTouch.h"
#include "platform/Translations.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const TTranslationEntry kFileReadTexts[] = {
    {"IDS_NOTREGULAR", "is not a regular file", "n'est pas un fichier ordinaire",
     "ist keine gewöhnliche Datei", "non è un file normale"},
    {"IDS_LARGERTHAN", "is larger than %1", "dépasse %1", "ist größer als %1",
     "è più grande di %1"},
    {"IDS_CANTOPEN", "cannot be opened: %1", "ne peut pas être ouvert : %1",
     "kann nicht geöffnet werden: %1", "non può essere aperto: %1"},
    {"IDS_CANTREAD", "cannot be read: %1", "ne peut pas être lu : %1",
     "kann nicht gelesen werden: %1", "non può essere letto: %1"},
    {"IDS_NOMEMORY", "does not fit in the memory that is free",
     "ne tient pas dans la mémoire libre", "passt nicht in den freien Speicher",
     "non entra nella memoria libera"},
    {"IDS_MORETHANFREE", "is %1, more than the %2 of memory that is free",
     "fait %1, plus que les %2 de mémoire libre", "ist %1 groß, mehr als die %2 freier Speicher",
     "è di %1, più dei %2 di memoria libera"},
    {"IDS_MB", "MB", "Mo", "MB", "MB"},
    {"IDS_KB", "KB", "Ko", "KB", "KB"},
};
const TTranslationRegistrar kFileReadRegistrar("TFileRead", kFileReadTexts);

QString T(const char *id)
{
    return Tr("TFileRead", id);
}

std::atomic<TReadCall> gRead{&::read};
// -2: ask the system.
std::atomic<qint64> gAvailableMemory{-2};

// Reads what is there, retrying an interrupted call; -1 with errno on a failure.
ssize_t ReadSome(int fd, char *buffer, size_t count)
{
    for (;;) {
        const ssize_t n = gRead.load()(fd, buffer, count);
        if (n < 0 && errno == EINTR)
            continue;
        return n;
    }
}

QString SystemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
} // namespace

bool TFileReadStatus::Missing() const
{
    return Error == TFileReadError::CannotOpen && SystemError == ENOENT;
}

QString TFileReadStatus::Reason() const
{
    switch (Error) {
    case TFileReadError::None:
        return QString();
    case TFileReadError::CannotOpen:
        return T("IDS_CANTOPEN").arg(SystemText(SystemError));
    case TFileReadError::NotRegular:
        return T("IDS_NOTREGULAR");
    case TFileReadError::TooLarge:
        return T("IDS_LARGERTHAN").arg(ByteCountText(Limit));
    case TFileReadError::ReadFailed:
        return T("IDS_CANTREAD").arg(SystemText(SystemError));
    case TFileReadError::OutOfMemory:
        if (FreeMemory >= 0 && Size > 0)
            return T("IDS_MORETHANFREE").arg(ByteCountText(Size), ByteCountText(FreeMemory));
        return T("IDS_NOMEMORY");
    }
    return QString();
}

QString TFileReadStatus::Message(const QString &path) const
{
    return path + QLatin1Char(' ') + Reason();
}

TBoundedFile::~TBoundedFile()
{
    Close();
}

bool TBoundedFile::Open(const QString &path, qint64 limit)
{
    Close();
    FStatus = TFileReadStatus();
    FStatus.Limit = limit;
    FPosition = 0;
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking, so that opening a FIFO without a writer (or a device that waits for a
    // carrier) returns at once; the flag is harmless for the regular file that is read.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        FStatus.Error = TFileReadError::CannotOpen;
        FStatus.SystemError = errno;
        return false;
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0) {
        FStatus.Error = TFileReadError::CannotOpen;
        FStatus.SystemError = errno;
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        FStatus.Error = TFileReadError::NotRegular;
        ::close(fd);
        return false;
    }
    FStatus.Size = static_cast<qint64>(st.st_size);
    if (FStatus.Size > limit) {
        FStatus.Error = TFileReadError::TooLarge;
        ::close(fd);
        return false;
    }
    FFd = fd;
    return true;
}

qint64 TBoundedFile::Read(char *buffer, qint64 capacity)
{
    if (FFd < 0 || !FStatus.Ok())
        return -1;
    if (capacity <= 0)
        return 0;
    const ssize_t n = ReadSome(FFd, buffer, static_cast<size_t>(capacity));
    if (n < 0) {
        FStatus.Error = TFileReadError::ReadFailed;
        FStatus.SystemError = errno;
        return -1;
    }
    FPosition += n;
    if (FPosition > FStatus.Limit) {
        // It grew past the limit while it was read.
        FStatus.Error = TFileReadError::TooLarge;
        return -1;
    }
    return n;
}

bool TBoundedFile::Rewind()
{
    if (FFd < 0 || ::lseek(FFd, 0, SEEK_SET) != 0)
        return false;
    FPosition = 0;
    return true;
}

void TBoundedFile::Close()
{
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
}

namespace
{
// Smaller files are read into memory of their own: their blocks are few pages.
constexpr qint64 kRecycledFrom = qint64(16) << 20;

std::mutex &SpareMutex()
{
    static std::mutex m;
    return m;
}
QByteArray &Spare()
{
    static QByteArray spare;
    return spare;
}

// The handed-back block when it holds `size` bytes without keeping far more than them.
QByteArray TakeSpare(qint64 size)
{
    const std::lock_guard lock(SpareMutex());
    QByteArray &spare = Spare();
    if (size < kRecycledFrom || spare.capacity() < size || spare.capacity() / 2 > size)
        return {};
    return std::exchange(spare, QByteArray());
}
} // namespace

void RecycleFileBytes(QByteArray &&bytes)
{
    QByteArray kept = std::move(bytes);
    if (kept.capacity() < kRecycledFrom || !kept.isDetached())
        return;
    // Until it is read into again the memory is the system's to take back: what it takes, the
    // next read maps in anew, and what it leaves, that read finds mapped.
    first_touch::LendBack(kept.constData(), static_cast<std::size_t>(kept.capacity()));
    const std::lock_guard lock(SpareMutex());
    std::swap(Spare(), kept); // a block handed back before is freed below, outside the lock
}

TFileBytes ReadFileBounded(const QString &path, const TFileReadOptions &options)
{
    TFileBytes result;
    TBoundedFile file;
    if (!file.Open(path, options.Limit)) {
        static_cast<TFileReadStatus &>(result) = file.Status();
        return result;
    }
    if (options.RefuseAboveFreeMemory) {
        const qint64 free = AvailableMemory();
        if (free >= 0 && file.Size() > free) {
            static_cast<TFileReadStatus &>(result) = file.Status();
            result.Error = TFileReadError::OutOfMemory;
            result.FreeMemory = free;
            return result;
        }
    }
    try {
        if (options.StopAtOpenedSize) {
            const qint64 size = file.Size();
            result.Bytes = TakeSpare(size);
            result.Bytes.resize(size);
            // The read would otherwise fault the buffer in page by page from inside the
            // kernel's copy, and the first scan of the text again page by page: for an
            // hour-long log together about half of the whole load.
            first_touch::PrepareHuge(result.Bytes.constData(), static_cast<std::size_t>(size));
            qint64 got = 0;
            while (got < size) {
                const qint64 n = file.Read(result.Bytes.data() + got, size - got);
                if (n < 0)
                    break;
                if (n == 0)
                    break; // shortened meanwhile: read to its new end
                got += n;
            }
            result.Bytes.truncate(got);
        } else {
            // One byte past the size it had tells that it grew; the system's own files show a
            // size of 0 and are read in pieces to their end.
            qint64 got = 0;
            result.Bytes.resize(std::min(file.Size(), options.Limit) + 1);
            for (;;) {
                if (got == result.Bytes.size())
                    result.Bytes.resize(std::min(got * 2 + 4096, options.Limit + 1));
                const qint64 n = file.Read(result.Bytes.data() + got, result.Bytes.size() - got);
                if (n <= 0)
                    break;
                got += n;
            }
            result.Bytes.truncate(got);
        }
    } catch (const std::bad_alloc &) {
        result.Bytes = QByteArray();
        static_cast<TFileReadStatus &>(result) = file.Status();
        result.Error = TFileReadError::OutOfMemory;
        return result;
    }
    static_cast<TFileReadStatus &>(result) = file.Status();
    if (!result.Ok())
        result.Bytes = QByteArray();
    else if (!options.StopAtOpenedSize)
        result.Bytes.squeeze(); // read in growing steps; one read to the size has no room over
    return result;
}

namespace
{
// A "Name:   1234 kB" field of a /proc file, in bytes; -1 when it is not there.
qint64 KilobyteField(const QByteArray &text, const char *name)
{
    const QByteArray key = QByteArray(name) + ':';
    const qsizetype at = text.indexOf(key);
    if (at < 0)
        return -1;
    const qsizetype end = text.indexOf('\n', at);
    QByteArray field = text.mid(at + key.size(), end < 0 ? -1 : end - at - key.size()).trimmed();
    if (field.endsWith("kB"))
        field.chop(2);
    bool ok = false;
    const qint64 kb = field.trimmed().toLongLong(&ok);
    return ok ? kb * 1024 : -1;
}

// What a limit set on this process (ulimit -v, ulimit -d) still leaves it; -1 for no limit.
qint64 LeftUnderLimit(int resource, const QByteArray &status, const char *usedField)
{
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return -1;
    const qint64 used = std::max<qint64>(KilobyteField(status, usedField), 0);
    return std::max<qint64>(static_cast<qint64>(limit.rlim_cur) - used, 0);
}
} // namespace

qint64 AvailableMemory()
{
    if (const qint64 told = gAvailableMemory.load(); told != -2)
        return told;
    const TFileBytes info = ReadFileBounded(QStringLiteral("/proc/meminfo"), qint64(1) << 20);
    qint64 free = info.Ok() ? KilobyteField(info.Bytes, "MemAvailable") : -1;
    const TFileBytes status = ReadFileBounded(QStringLiteral("/proc/self/status"), qint64(1) << 20);
    if (status.Ok()) {
        for (const qint64 left : {LeftUnderLimit(RLIMIT_AS, status.Bytes, "VmSize"),
                                  LeftUnderLimit(RLIMIT_DATA, status.Bytes, "VmData")})
            if (left >= 0)
                free = free < 0 ? left : std::min(free, left);
    }
    return free;
}

QString ByteCountText(qint64 bytes)
{
    constexpr qint64 KB = 1024, MB = KB * 1024;
    if (bytes >= MB)
        return QString::number((bytes + MB / 2) / MB) + QLatin1Char(' ') + T("IDS_MB");
    // Every limit is a whole number of kilobytes at least.
    return QString::number((bytes + KB / 2) / KB) + QLatin1Char(' ') + T("IDS_KB");
}

TAvailableMemoryScope::TAvailableMemoryScope(qint64 bytes)
    : FPrevious(gAvailableMemory.exchange(bytes))
{
}

TAvailableMemoryScope::~TAvailableMemoryScope()
{
    gAvailableMemory.store(FPrevious);
}

TReadCallScope::TReadCallScope(TReadCall call) : FPrevious(gRead.exchange(call))
{
}

TReadCallScope::~TReadCallScope()
{
    gRead.store(FPrevious);
}
