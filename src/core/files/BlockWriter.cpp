#include "core/files/BlockWriter.h"

#include <algorithm>
#include <cstring>

TBlockWriter::TBlockWriter(QIODevice &device, qint64 slack, qint64 blockBytes)
    : FDevice(device), FBlockBytes(blockBytes), FBuffer(static_cast<size_t>(blockBytes + slack))
{
    FBegin = FCursor = FBuffer.data();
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
        }
    }
    return !FFailed;
}
