/*
 * Helpers for report times and autosave names: interpolate where a sampled value crosses a
 * threshold, turn seconds into "mm:ss.ss" text and back, and build an autosave file name and check
 * that its folder exists.
 */
#include "report/TimeTexts.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

double CrossingFraction(double current, double previous, double threshold)
{
    // Equal samples would divide by zero, so the crossing is placed at the current sample.
    if (current == previous)
        return 0.0;
    // Example: current 10, previous 6, threshold 8 gives (10 - 8) / (10 - 6) = 0.5, halfway back
    // toward the previous sample.
    return (current - threshold) / (current - previous);
}

QString FormatMinSec(double seconds)
{
    // The magnitude is rounded once and then split. For example, 125.5 s gives 12550 hundredths,
    // which is 2 minutes with 550 left over, written "02:05.50".
    const long long hundredths = std::llround(std::fabs(seconds) * 100.0);
    const long long minutes = hundredths / 6000;
    const long long rest = hundredths % 6000;
    QString text = QStringLiteral("%1:%2.%3")
                       .arg(minutes, 2, 10, QLatin1Char('0'))
                       .arg(rest / 100, 2, 10, QLatin1Char('0'))
                       .arg(rest % 100, 2, 10, QLatin1Char('0'));
    // A negative time that rounds to zero hundredths gets no sign, so -0.004 is written
    // "00:00.00".
    if (seconds < 0 && hundredths != 0)
        text.prepend(QLatin1Char('-'));
    return text;
}

std::optional<double> ParseMinSec(const QString &text)
{
    // The separator at index 2 is never checked. "01:05.50" gives 60 * 1 + 5.5 = 65.5.
    if (text.size() == 8) {
        bool okMinutes = false;
        bool okSeconds = false;
        const int minutes = text.left(2).toInt(&okMinutes);
        const double secs = text.mid(3, 5).toDouble(&okSeconds);
        if (!okMinutes || !okSeconds)
            return std::nullopt;
        return 60.0 * minutes + secs;
    }
    // FormatMinSec also writes a minus sign and minutes past 99: a time column holding such a
    // text would otherwise drop out of its averages without a word. Only that shape is read.
    static const QRegularExpression longer(
        QStringLiteral("^(-?)([0-9]{2,}):([0-9]{2}\\.[0-9]{2})$"));
    const QRegularExpressionMatch m = longer.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    bool okMinutes = false;
    // The pattern allows any number of minute digits, so a minute count too large for a 64-bit
    // integer fails here and the text is refused.
    const long long minutes = m.capturedView(2).toLongLong(&okMinutes);
    if (!okMinutes)
        return std::nullopt;
    const double seconds = 60.0 * double(minutes) + m.capturedView(3).toDouble();
    // Capture 1 holds the minus sign, if there is one. "-02:05.50" gives -125.5.
    return m.capturedView(1).isEmpty() ? seconds : -seconds;
}

QString AutoSaveFileName(const QString &baseName, int fileIndex, const QString &extension)
{
    return baseName + QLatin1Char('-') + QString::number(fileIndex) + extension;
}

bool AutoSaveFolderExists(const QString &baseName, int fileIndex, const QString &extension)
{
    // Only the folder part of the path is checked. A relative base name is resolved against the
    // process's current directory.
    return QFileInfo(AutoSaveFileName(baseName, fileIndex, extension)).absoluteDir().exists();
}
