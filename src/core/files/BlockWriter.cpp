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

bool TBlockWriter::HandOver()
{
    const char *data = FBegin;
    qint64 left = FCursor - FBegin;
    FCursor = FBegin;
    // A short write is tried again: the system tells its reason (a full disk) only on the
    // write that then fails, and the device keeps it for the message.
    while (!FFailed && left > 0) {
        const qint64 n = FDevice.write(data, left);
        if (n <= 0)
            FFailed = true;
        else {
            data += n;
            left -= n;
        }
    }
    return !FFailed;
}
