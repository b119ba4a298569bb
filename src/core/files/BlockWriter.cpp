#include "core/files/BlockWriter.h"

#include <QFileDevice>

#include <algorithm>
#include <cstring>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

TBlockWriter::TBlockWriter(QIODevice &device, qint64 slack, qint64 blockBytes)
    : FDevice(device), FBlockBytes(blockBytes),
      FBuffer(new char[static_cast<size_t>(blockBytes + slack)])
{
    FBegin = FCursor = FBuffer.get();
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
    if (!FFailed && FUnsynced >= SyncStartBytes) {
        StartWriteBack();
        FUnsynced = 0;
    }
    return !FFailed;
}

void TBlockWriter::StartWriteBack()
{
#ifdef Q_OS_LINUX
    // The disk writes what is already handed over while the rest is still being made, so the
    // sync of the safe save at its end waits for the last few blocks only, not the whole file.
    // It only starts the writing and reports nothing: a failure still shows at that sync.
    if (auto *file = qobject_cast<QFileDevice *>(&FDevice)) {
        if (const int fd = file->handle(); fd >= 0)
            ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
#endif
}
