#pragma once
// Buffers the bytes of a file writer and hands them to the device in large blocks: the writer
// formats straight into the buffer, and the device (a QSaveFile) sees one call per block
// instead of one per value or line.
#include <QIODevice>

#include <vector>

class TBlockWriter
{
public:
    // `slack`: the most a caller appends at Cursor() between two calls of Advance().
    TBlockWriter(QIODevice &device, qint64 slack, qint64 blockBytes = 1 << 20);

    char *Cursor() const { return FCursor; }
    // The caller appended up to `end`; a full block goes to the device. False once a write
    // failed (nothing more is written then).
    bool Advance(char *end)
    {
        FCursor = end;
        return FCursor - FBegin < FBlockBytes || HandOver();
    }
    bool Append(const char *data, qint64 size);
    // Hands what is buffered to the device, then `data` itself, without copying it.
    bool Write(const char *data, qint64 size);
    // Writes what is left; false when any write failed.
    bool Finish() { return HandOver(); }

private:
    bool HandOver();
    bool WriteAll(const char *data, qint64 size);

    QIODevice &FDevice;
    qint64 FBlockBytes;
    std::vector<char> FBuffer;
    char *FBegin = nullptr;
    char *FCursor = nullptr;
    bool FFailed = false;
};
