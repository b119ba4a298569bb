/*
 * Describes the machine the program runs on. CurrentOsFacts reads the operating system, kernel and
 * architecture from QSysInfo, and BuildOSDescription joins them into one display line. The memory
 * functions read a meminfo-style text into total and available kilobytes, marking the result
 * unknown when no total is found.
 */
#include "config/exports/SystemFacts.h"

#include <QFile>
#include <QStringList>
#include <QSysInfo>

TOsFacts CurrentOsFacts()
{
    return {QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion(),
            QSysInfo::currentCpuArchitecture()};
}

QString BuildOSDescription(const TOsFacts &facts)
{
    // The kernel type is capitalised on its first character only, so "linux" becomes "Linux".
    QString kernel = facts.KernelType;
    if (!kernel.isEmpty())
        kernel[0] = kernel[0].toUpper();
    QStringList inner;
    // Type and version are joined and trimmed, so a missing half leaves no stray space and a
    // missing pair adds nothing to the brackets.
    const QString k = QStringList{kernel, facts.KernelVersion}.join(QLatin1Char(' ')).trimmed();
    if (!k.isEmpty())
        inner << k;
    if (!facts.Architecture.isEmpty())
        inner << facts.Architecture;
    QString text = facts.PrettyName.trimmed();
    if (text.isEmpty())
        text = QStringLiteral("Unknown Operating System");
    // The bracketed part is added only when the kernel or the architecture is known. Otherwise the
    // line is just the product name.
    if (!inner.isEmpty())
        text += QStringLiteral(" (") + inner.join(QStringLiteral(", ")) + QLatin1Char(')');
    return text;
}

TMemoryStatus ParseMemInfo(const QString &text)
{
    TMemoryStatus status;
    qint64 total = -1, available = -1, free = -1;
    // Each line looks like "MemTotal:   16318440 kB". Only the first number after the colon is
    // used, and lines without a colon or number are skipped. A key repeated later overrides the
    // earlier value.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString key = line.left(colon);
        const QStringList value = line.mid(colon + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (value.isEmpty())
            continue;
        bool ok = false;
        const qint64 kib = value[0].toLongLong(&ok);
        if (!ok)
            continue;
        if (key == QLatin1String("MemTotal"))
            total = kib;
        else if (key == QLatin1String("MemAvailable"))
            available = kib;
        else if (key == QLatin1String("MemFree"))
            free = kib;
    }
    // Without MemTotal the status stays unknown, with both sizes at 0.
    if (total < 0)
        return status;
    status.Known = true;
    status.TotalKiB = total;
    // MemAvailable is preferred. MemFree is used when it is missing, and 0 when neither line was
    // found.
    status.AvailableKiB = available >= 0 ? available : std::max<qint64>(free, 0);
    return status;
}

TMemoryStatus ReadMemoryStatus(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives an unknown status, just like text without MemTotal.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return ParseMemInfo(QString::fromLatin1(f.readAll()));
}
