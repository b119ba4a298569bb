#pragma once
// What the program tells about the machine it runs on: one line naming the operating system
// (shown by the About window and the logger summary) and the physical memory.
#include <QString>

struct TOsFacts {
    QString PrettyName;    // "Debian GNU/Linux 12 (bookworm)"
    QString KernelType;    // "linux"
    QString KernelVersion; // "6.1.0-18-amd64"
    QString Architecture;  // "x86_64"
};

TOsFacts CurrentOsFacts();
// "Debian GNU/Linux 12 (bookworm) (Linux 6.1.0-18-amd64, x86_64)"; parts that are unknown are
// left out with their separators.
QString BuildOSDescription(const TOsFacts &facts);

struct TMemoryStatus {
    bool Known = false;
    qint64 TotalKiB = 0;
    qint64 AvailableKiB = 0;
};

// From the text of /proc/meminfo ("MemTotal", and "MemAvailable", or "MemFree" on kernels
// without it).
TMemoryStatus ParseMemInfo(const QString &text);
TMemoryStatus ReadMemoryStatus(const QString &path = QStringLiteral("/proc/meminfo"));
