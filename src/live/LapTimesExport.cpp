/*
 * Turns the times table into bytes for the two save formats and writes them through TSaveFile.
 * LapTimesCsv writes every cell, headers included, row by row; LapTimesText walks the lap columns
 * and reads the split, last-sector and lap-time rows by their fixed places in the table. The save
 * functions only pair a format with Write, which returns an empty string on success or the file's
 * error text.
 */
#include "live/LapTimesExport.h"

#include "live/LapTimes.h"
#include "platform/SaveFile.h"

#include <QFileInfo>

QString LapTimesFileName(const QString &chosen, int filterIndex)
{
    // Any index other than 2 gives ".csv". The old extension goes with its dot: "run.data" with
    // filter 2 loses five characters and becomes "run.txt", and "laps" gets ".txt" appended.
    const QString extension = filterIndex == 2 ? QStringLiteral(".txt") : QStringLiteral(".csv");
    const QFileInfo info(chosen);
    QString stem = chosen;
    // Only the extension goes: cutting a fixed four characters would eat into the name of a
    // file whose extension is shorter or longer than three letters.
    if (!info.suffix().isEmpty())
        stem.chop(info.suffix().size() + 1);
    return stem + extension;
}

namespace
{
QByteArray CsvField(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    // A field is quoted only when it needs it: a"b is written as "a""b" inside quotes, and a plain
    // field goes out as its UTF-8 bytes.
    if (bytes.contains(',') || bytes.contains('"') || bytes.contains('\n')) {
        bytes.replace("\"", "\"\"");
        bytes = '"' + bytes + '"';
    }
    return bytes;
}

QString Write(const QString &path, const QByteArray &bytes)
{
    TSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        // The error text is read before cancelling, so the reason returned is the one of the
        // failed write.
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return QString();
}
} // namespace

QByteArray LapTimesCsv(const TLapTimesTable &table)
{
    QByteArray out;
    // Every row gets every column, row headers included, and each line ends with CR LF.
    for (int row = 0; row < table.RowCount(); ++row) {
        for (int column = 0; column < table.ColumnCount(); ++column) {
            if (column > 0)
                out += ',';
            out += CsvField(table.Cell(column, row));
        }
        out += "\r\n";
    }
    return out;
}

QByteArray LapTimesText(const TLapTimesTable &table, const std::vector<QDateTime> &lapEndTimes)
{
    QString out;
    const int splits = table.Splits();
    const QString lastSector = QStringLiteral("Last sector time = ");
    for (int lap = 1; lap < table.ColumnCount(); ++lap) {
        bool lastSectorWritten = false;
        // Split n sits at table row n + 1. The first empty split cell puts the last sector line in
        // its place; later empty splits are skipped and later filled ones still printed, so the
        // last sector is written once per lap. With cells "a", "", "c" the lines are Split1, Last
        // sector, Split3.
        for (int n = 1; n <= splits; ++n) {
            const QString cell = table.Cell(lap, n + 1);
            if (!cell.isEmpty()) {
                out += QStringLiteral("Split%1 time = ").arg(n) + cell + QLatin1Char('\n');
            } else if (!lastSectorWritten) {
                out += lastSector + table.Cell(lap, table.LastSectorRow()) + QLatin1Char('\n');
                lastSectorWritten = true;
            }
        }
        if (!lastSectorWritten)
            out += lastSector + table.Cell(lap, table.LastSectorRow()) + QLatin1Char('\n');
        const QString lapTime = table.Cell(lap, 1);
        // A lap with no lap time gets no lap line, but its split and last sector lines above are
        // kept.
        if (lapTime.isEmpty())
            continue;
        out += QStringLiteral("Lap Time = ") + lapTime;
        // The end is added only for a lap the list reaches and whose entry is valid.
        if (size_t(lap) < lapEndTimes.size() && lapEndTimes[size_t(lap)].isValid()) {
            const QDateTime &end = lapEndTimes[size_t(lap)];
            out += QStringLiteral(" at ") + end.toString(QStringLiteral("HH:mm:ss")) +
                   QStringLiteral(" on ") + end.toString(QStringLiteral("yyyy-MM-dd"));
        }
        out += QLatin1Char('\n');
    }
    return out.toUtf8();
}

QString SaveLapTimesCsv(const QString &path, const TLapTimesTable &table)
{
    return Write(path, LapTimesCsv(table));
}

QString SaveLapTimesText(const QString &path, const TLapTimesTable &table,
                         const std::vector<QDateTime> &lapEndTimes)
{
    return Write(path, LapTimesText(table, lapEndTimes));
}
