/*
 * Collects appended bytes into a buffer of one block plus slack, and writes it to the device on
 * HandOver. After a failed write FFailed stays set, later writes are skipped, and both calls
 * return false.
 */
#include "BlockWriter.h"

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
        // Each copy stops at the block's end: with a 512-byte block holding 500 bytes, appending
        // 30 copies 12 now and 18 in the next round.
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
    const qint64 n = FCursor - FBegin;
    FCursor = FBegin;
    if (!FFailed && n > 0 && FDevice.write(FBegin, n) != n)
        FFailed = true;
    return !FFailed;
}
