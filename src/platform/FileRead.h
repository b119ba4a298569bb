#pragma once
// The one way the program reads a file that comes from outside (the user's files, files other
// programs left, files of the system such as /proc/meminfo).
//
// A file is opened without blocking, so that a FIFO without a writer returns at once, and only a
// regular file is read: the check is made on the descriptor that is read, so a FIFO, a device or
// a folder is refused before anything waits on it or swallows memory. Every kind of file has a
// size limit of its own, and a file above it is refused with the limit named ("is larger than
// 64 MB"). A read error is an error, never a shorter file. Whatever fails, the reason comes back
// as a text for the user, in the interface language.
//
// Whole files: ReadFileBounded. Readers that take a file as it comes (a large track) open it with
// TBoundedFile and read it piece by piece under the same rules.
#include <QByteArray>
#include <QString>

#include <sys/types.h>

enum class TFileReadError {
    None,
    CannotOpen,  // missing, no permission, ...: SystemError says which
    NotRegular,  // a FIFO, a device, a folder, a socket
    TooLarge,    // above the kind's limit
    ReadFailed,  // read() failed part-way: SystemError says why
    OutOfMemory, // the bytes did not fit, or would not fit, in the memory that is free
};

struct TFileReadStatus {
    TFileReadError Error = TFileReadError::None;
    int SystemError = 0; // errno of a failed open or read
    qint64 Limit = 0;    // the limit the file was read under
    qint64 Size = 0;     // the file's size when it was opened
    qint64 FreeMemory = -1; // what was free when a file was refused for its size, when known

    bool Ok() const { return Error == TFileReadError::None; }
    // The file does not exist (many readers treat that as "nothing saved yet").
    bool Missing() const;
    // Why, as the end of a sentence that starts with the file's name: "is not a regular file",
    // "is larger than 64 MB", "cannot be read: Input/output error".
    QString Reason() const;
    // The file's path, a blank and the reason.
    QString Message(const QString &path) const;
};

struct TFileBytes : TFileReadStatus {
    QByteArray Bytes;
};

struct TFileReadOptions {
    qint64 Limit = 0; // bytes, > 0
    // Read only the bytes the file had when it was opened (a file another program is still
    // writing is taken as it was); otherwise read to its end, which also serves the system's
    // files whose size shows as 0.
    bool StopAtOpenedSize = false;
    // Refuse, before reading, a file larger than the memory that is free (files that are
    // held whole and then turned into more: logged data).
    bool RefuseAboveFreeMemory = false;
};

// Background pictures of maps and tracks: larger than this is no picture to draw under a chart.
inline constexpr qint64 MaxPictureFileBytes = 64 * 1024 * 1024;

// Reads the whole file under the rules above.
TFileBytes ReadFileBounded(const QString &path, const TFileReadOptions &options);
inline TFileBytes ReadFileBounded(const QString &path, qint64 limit)
{
    return ReadFileBounded(path, TFileReadOptions{limit, false});
}

// Hands back the bytes of a whole-file read (made with StopAtOpenedSize) once they are read:
// the next such read of a file of about their size reads into the same memory. Logged data is
// loaded file after file (a run, then the runs compared with it), and on a virtual machine
// mapping in a new block for an hour-long log costs as much as a fifth of its load. Kept lazily
// freed: the system takes the pages back whenever it runs short of memory. Bytes shared with
// another QByteArray, or of a small file, are simply freed.
void RecycleFileBytes(QByteArray &&bytes);

// An open regular file within its limit, read piece by piece.
class TBoundedFile
{
public:
    TBoundedFile() = default;
    ~TBoundedFile();
    TBoundedFile(const TBoundedFile &) = delete;
    TBoundedFile &operator=(const TBoundedFile &) = delete;

    // False, with the reason in Status(), when the file is not one to read; a regular file
    // already larger than the limit is refused here, before any byte is read.
    bool Open(const QString &path, qint64 limit);
    // Up to `capacity` bytes; 0 at the end; -1 on a read error or when the file has grown past
    // the limit (Status() says which).
    qint64 Read(char *buffer, qint64 capacity);
    // Back to the start, for a reader that takes the file twice.
    bool Rewind();
    void Close();

    bool IsOpen() const { return FFd >= 0; }
    qint64 Size() const { return FStatus.Size; }
    qint64 Position() const { return FPosition; }
    const TFileReadStatus &Status() const { return FStatus; }

private:
    int FFd = -1;
    qint64 FPosition = 0;
    TFileReadStatus FStatus;
};

// The memory this process can still have without swapping, in bytes: the system's
// MemAvailable, or less when a limit is set on the process (ulimit -v, ulimit -d); -1 when it
// cannot be told.
qint64 AvailableMemory();

// Tests tell what is free in place of the system.
class TAvailableMemoryScope
{
public:
    explicit TAvailableMemoryScope(qint64 bytes);
    ~TAvailableMemoryScope();
    TAvailableMemoryScope(const TAvailableMemoryScope &) = delete;
    TAvailableMemoryScope &operator=(const TAvailableMemoryScope &) = delete;

private:
    qint64 FPrevious;
};

// "64 MB", "512 KB", "6,144 MB": a byte count as the messages name it.
QString ByteCountText(qint64 bytes);

// Tests put a read that fails part-way in place of the system's read(2).
using TReadCall = ssize_t (*)(int fd, void *buffer, size_t count);
class TReadCallScope
{
public:
    explicit TReadCallScope(TReadCall call);
    ~TReadCallScope();
    TReadCallScope(const TReadCallScope &) = delete;
    TReadCallScope &operator=(const TReadCallScope &) = delete;

private:
    TReadCall FPrevious;
};
