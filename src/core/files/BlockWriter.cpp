#include "core/files/BlockWriter.h"

#include <QFileDevice>

#include <algorithm>
#include <cstring>
#include <string>
#include <system_error>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <unistd.h>
#endif

TBlockWriter::TBlockWriter(QIODevice &device, qint64 slack, qint64 blockBytes)
    : FDevice(device), FBlockBytes(blockBytes),
      FBuffer(new char[static_cast<size_t>(blockBytes + slack)])
{
    FBegin = FCursor = FBuffer.get();
}

TBlockWriter::~TBlockWriter()
{
    EndEarlySync();
}

bool TBlockWriter::Append(const char *data, qint64 size)
{
    while (size > 0) {
        const qint64 n = std::min(FBlockBytes - (FCursor - FBegin), size);
        std::memcpy(FCursor, data, static_cast<size_t>(n));
        data += n;
        size -= n;
        if (!Advance(FCursor + n))
            return false;
    }
    return !FFailed;
}

bool TBlockWriter::Write(const char *data, qint64 size)
{
    // A small piece joins the block: a file device keeps small writes in a buffer of its own,
    // and when that buffer's write fails later the system's reason (a full disk) is lost.
    if (size < DirectBytes)
        return Append(data, size);
    return HandOver() && WriteAll(data, size);
}

bool TBlockWriter::HandOver()
{
    const qint64 n = FCursor - FBegin;
    FCursor = FBegin;
    return WriteAll(FBegin, n);
}

bool TBlockWriter::WriteAll(const char *data, qint64 size)
{
    // A short write is tried again: the system tells its reason (a full disk) only on the
    // write that then fails, and the device keeps it for the message.
    while (!FFailed && size > 0) {
        const qint64 n = FDevice.write(data, size);
        if (n <= 0)
            FFailed = true;
        else {
            data += n;
            size -= n;
            FUnsynced += n;
        }
    }
    if (!FFailed && FUnsynced >= SyncStartBytes)
        SyncAhead();
    return !FFailed;
}

void TBlockWriter::SyncAhead()
{
    FUnsynced = 0;
#ifdef Q_OS_LINUX
    // The sync of the safe save at its end takes about as long as the disk takes to write the
    // whole file, and much of that work starts only at a sync, however long ago the data were
    // written. So what is handed over already is synced on another thread while the rest is
    // still being made, and the sync at the end waits for the last few blocks only.
    //
    // Those syncs go through a descriptor of their own. The system reports a failed write to
    // the next sync through every descriptor open at the time, once through each: the save's
    // own sync at the end still learns of it and fails the save with its reason, whatever the
    // early syncs took. What they report is not needed.
    auto *file = qobject_cast<QFileDevice *>(&FDevice);
    const int fd = file ? file->handle() : -1;
    if (fd < 0)
        return;
    if (!FSyncAhead || FSyncRunning.load(std::memory_order_acquire)) {
        // The disk is at least asked to start writing.
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        return;
    }
    if (FSyncThread.joinable())
        FSyncThread.join();
    if (FSyncHandle < 0) {
        const std::string own = "/proc/self/fd/" + std::to_string(fd);
        FSyncHandle = ::open(own.c_str(), O_RDONLY | O_CLOEXEC);
        if (FSyncHandle < 0) {
            FSyncAhead = false;
            ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
            return;
        }
    }
    FSyncRunning.store(true, std::memory_order_release);
    try {
        FSyncThread = std::thread([this, handle = FSyncHandle] {
            (void)::fdatasync(handle);
            FSyncRunning.store(false, std::memory_order_release);
        });
        ++FEarlySyncs;
    } catch (const std::system_error &) {
        // Out of threads: the sync at the end does it all.
        FSyncRunning.store(false, std::memory_order_release);
        FSyncAhead = false;
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
#endif
}

void TBlockWriter::EndEarlySync()
{
    if (FSyncThread.joinable())
        FSyncThread.join();
#ifdef Q_OS_LINUX
    if (FSyncHandle >= 0)
        ::close(FSyncHandle);
#endif
    FSyncHandle = -1;
}
