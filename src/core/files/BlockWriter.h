#pragma once
// Buffers the bytes of a file writer and hands them to the device in large blocks: the writer
// formats straight into the buffer, and the device (a TSaveFile) sees one call per block
// instead of one per value or line.
#include <QIODevice>

#include <atomic>
#include <memory>
#include <thread>

class TBlockWriter
{
public:
    // `slack`: the most a caller appends at Cursor() between two calls of Advance().
    TBlockWriter(QIODevice &device, qint64 slack, qint64 blockBytes = 1 << 20);
    ~TBlockWriter();
    TBlockWriter(const TBlockWriter &) = delete;
    TBlockWriter &operator=(const TBlockWriter &) = delete;

    char *Cursor() const { return FCursor; }
    // The caller appended up to `end`; a full block goes to the device. False once a write
    // failed (nothing more is written then).
    bool Advance(char *end)
    {
        FCursor = end;
        return FCursor - FBegin < FBlockBytes || HandOver();
    }
    bool Append(const char *data, qint64 size);
    // Hands what is buffered to the device, then `data` itself without copying it (or copies
    // it into the block when it is small).
    bool Write(const char *data, qint64 size);
    // Writes what is left; false when any write failed.
    bool Finish() { return HandOver(); }

    // Syncs made beside the writing so far (for tests).
    int EarlySyncs() const { return FEarlySyncs; }

private:
    bool HandOver();
    bool WriteAll(const char *data, qint64 size);
    void SyncAhead();
    void EndEarlySync();

    static constexpr qint64 SyncStartBytes = 8 << 20;
    static constexpr qint64 DirectBytes = 64 << 10;

    QIODevice &FDevice;
    qint64 FBlockBytes;
    std::unique_ptr<char[]> FBuffer; // not filled: a short file touches only what it uses
    char *FBegin = nullptr;
    char *FCursor = nullptr;
    bool FFailed = false;
    qint64 FUnsynced = 0; // handed over since the disk was last asked to write

    // The early syncs: on a descriptor of their own, on a thread of their own.
    int FSyncHandle = -1;
    bool FSyncAhead = true; // false once it cannot be done here
    std::thread FSyncThread;
    std::atomic<bool> FSyncRunning{false};
    int FEarlySyncs = 0;
};
