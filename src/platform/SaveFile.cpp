#include "platform/SaveFile.h"

#include <atomic>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
std::atomic<TSaveFile::TSync> SyncOverride{nullptr};

// 0 when the bytes are on the disk or the file cannot be synced at all (a device or file system
// without syncing, where the system's own commit goes on as well); otherwise the errno.
int SyncHandle(int handle)
{
#ifdef Q_OS_UNIX
    const TSaveFile::TSync sync = SyncOverride.load();
    int result = 0;
    do {
        errno = 0;
        result = sync ? sync(handle) : ::fdatasync(handle);
    } while (result != 0 && errno == EINTR);
    if (result == 0 || errno == EINVAL || errno == ENOTSUP || errno == EOPNOTSUPP)
        return 0;
    return errno != 0 ? errno : EIO;
#else
    (void)handle;
    return 0;
#endif
}
} // namespace

void TSaveFile::SetSync(TSync sync)
{
    SyncOverride.store(sync);
}

bool TSaveFile::commit()
{
    // A file never opened is QSaveFile's to report.
    if (!isOpen())
        return QSaveFile::commit();
    // The buffered bytes reach the file only now. QSaveFile remembers a failed write, but not a
    // failed flush: it would put the cut file in place of the old one and answer true. A flush
    // that stops part way leaves no error with the device; the system's reason is that of the
    // write that then failed.
    errno = 0;
    if (!flush())
        return Drop(errno != 0 ? qt_error_string(errno) : errorString());
    const int handle = this->handle();
    const int failure = handle >= 0 ? SyncHandle(handle) : 0;
    if (failure == 0)
        return QSaveFile::commit();
    return Drop(qt_error_string(failure));
}

bool TSaveFile::Drop(const QString &reason)
{
    cancelWriting();
    QSaveFile::commit(); // drops the new file; the old one stays
    setErrorString(reason);
    return false;
}

QString RemovedWhileOpen(const QFileDevice &file)
{
    struct stat st;
    if (::fstat(file.handle(), &st) == 0 && st.st_nlink == 0)
        return qt_error_string(ENOENT);
    return QString();
}
