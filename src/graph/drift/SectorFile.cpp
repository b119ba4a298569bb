/*
 * Reads and writes the six sectors' start and end gates as a text file of "[Sector n]" sections,
 * each followed at once by a start-gate line and an end-gate line of four numbers. Gate points, in
 * minutes, are stored times 100000 with longitude negated, and reading divides back and rejects
 * points off the globe. LoadSectorFile and SaveSectorFile go between the sector table and the file
 * through GatesOf and SetGates, and add ".sct" to a name without a suffix.
 */
#include "graph/drift/SectorFile.h"

#include "graph/drift/DriftTexts.h"
#include "platform/FileRead.h"
#include "platform/SaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cmath>

namespace
{
// Six sections of a few short lines: anything much larger is not a sector file.
constexpr qint64 MaxSectorFileBytes = 64 * 1024;

// Rounds to a whole number, so a point keeps five decimals of minutes: 12345.678 is written as
// "12346". The exponent form formats the unrounded value.
QByteArray FormatValue(double value)
{
    const double v = std::round(value);
    // Nine significant digits: a longitude beyond 9999.99999 minutes takes the exponent form,
    // which the reader accepts.
    if (std::fabs(v) >= 1e9)
        return QByteArray::number(value, 'E', 8);
    return QByteArray::number(static_cast<qint64>(v));
}

// Writes Long1, Lat1, Long2, Lat2, each followed by a space; the reader's simplify drops the
// trailing one. A Long1 of 1.5 becomes -150000.
QByteArray GateLine(const TSectorGate &g)
{
    QByteArray line;
    for (const double v :
         {g.Long1 * -100000.0, g.Lat1 * 100000.0, g.Long2 * -100000.0, g.Lat2 * 100000.0})
        line += FormatValue(v) + ' ';
    return line;
}

// A gate point on the globe: at most 90 degrees of latitude and 180 of longitude, in minutes.
bool OnTheGlobe(double longitude, double latitude)
{
    // Limits are 10800 minutes of longitude and 5400 of latitude, either sign.
    return std::isfinite(longitude) && std::isfinite(latitude) &&
           std::fabs(longitude) <= 180.0 * 60.0 && std::fabs(latitude) <= 90.0 * 60.0;
}

// Needs at least four whitespace-separated numbers and ignores any beyond them. offTheGlobe
// separates a point out of range from a number that does not read, so the caller can choose its
// message.
std::optional<TSectorGate> ParseGate(const QByteArray &line, bool &offTheGlobe)
{
    offTheGlobe = false;
    const QList<QByteArray> parts = line.simplified().split(' ');
    if (parts.size() < 4)
        return std::nullopt;
    double v[4];
    for (int k = 0; k < 4; ++k) {
        bool ok = false;
        v[k] = parts[k].toDouble(&ok);
        if (!ok || !std::isfinite(v[k]))
            return std::nullopt;
    }
    const TSectorGate gate{v[0] / -100000.0, v[1] / 100000.0, v[2] / -100000.0, v[3] / 100000.0};
    if (!OnTheGlobe(gate.Long1, gate.Lat1) || !OnTheGlobe(gate.Long2, gate.Lat2)) {
        offTheGlobe = true;
        return std::nullopt;
    }
    return gate;
}
} // namespace

// Copies only the gates; SetGates below writes them back and leaves the sectors' other fields
// alone.
TSectorGates GatesOf(const std::array<TSector, SectorCount> &table)
{
    TSectorGates gates;
    for (size_t k = 0; k < gates.size(); ++k)
        gates[k] = {table[k].StartGate, table[k].EndGate};
    return gates;
}

void SetGates(std::array<TSector, SectorCount> &table, const TSectorGates &gates)
{
    for (size_t k = 0; k < gates.size(); ++k) {
        table[k].StartGate = gates[k].first;
        table[k].EndGate = gates[k].second;
    }
}

// Each section has its header, the start line, the end line and a blank line, all ending in CRLF.
QByteArray WriteSectorFile(const TSectorGates &gates)
{
    QByteArray out;
    for (int n = 1; n <= SectorCount; ++n) {
        const auto &[start, end] = gates[static_cast<size_t>(n - 1)];
        out += "[Sector " + QByteArray::number(n) + "]\r\n";
        out += GateLine(start) + "\r\n";
        out += GateLine(end) + "\r\n";
        out += "\r\n";
    }
    return out;
}

// Headers match after trimming and in any case, and lines between sections are skipped. The two
// gate lines must follow their header directly. Every sector must parse, so gates are returned
// only when all six are complete.
std::optional<TSectorGates> ParseSectorFile(const QByteArray &bytes, QString &error)
{
    if (bytes.size() > MaxSectorFileBytes) {
        error = DriftText("IDS_SECTORFILETOOLARGE");
        return std::nullopt;
    }
    QList<QByteArray> lines = bytes.split('\n');
    TSectorGates gates;
    qsizetype at = 0;
    for (int n = 1; n <= SectorCount; ++n) {
        const QByteArray header = "[sector " + QByteArray::number(n) + "]";
        // Forward only: the sections must come in ascending order.
        while (at < lines.size() && lines[at].trimmed().toLower() != header)
            ++at;
        // A header out of order or absent is reported as missing, because the scan never goes
        // back.
        if (at >= lines.size()) {
            error = DriftText("IDS_SECTORMISSING").arg(n);
            return std::nullopt;
        }
        ++at;
        for (const bool end : {false, true}) {
            bool offTheGlobe = false;
            const std::optional<TSectorGate> gate =
                at < lines.size() ? ParseGate(lines[at], offTheGlobe) : std::nullopt;
            if (!gate) {
                // The line number counts from 1 and points at the gate line itself, or one past
                // the end of the file.
                error = DriftText(offTheGlobe ? "IDS_SECTOROFFGLOBE"
                                  : end       ? "IDS_SECTORBADEND"
                                              : "IDS_SECTORBADSTART")
                            .arg(n)
                            .arg(at + 1);
                return std::nullopt;
            }
            (end ? gates[static_cast<size_t>(n - 1)].second
                 : gates[static_cast<size_t>(n - 1)].first) = *gate;
            ++at;
        }
    }
    return gates;
}

// An empty name, or one with any suffix, is kept as given: "track" becomes "track.sct", and
// "track.txt" stays.
QString SectorFileName(const QString &fileName)
{
    if (fileName.isEmpty() || !QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    return fileName + QStringLiteral(".sct");
}

// A missing file returns false with an empty message, so a caller can tell it from a bad one. On
// any failure the table is untouched, since SetGates runs only after a full parse.
bool LoadSectorFile(const QString &fileName, std::array<TSector, SectorCount> &table,
                    QString &message)
{
    message.clear();
    const QString name = SectorFileName(fileName);
    const TFileBytes read = ReadFileBounded(name, MaxSectorFileBytes);
    if (read.Missing())
        return false;
    if (!read.Ok()) {
        message = DriftText("IDS_INVALIDFILE") + QStringLiteral("\r\n") + read.Message(name);
        return false;
    }
    QString error;
    const std::optional<TSectorGates> gates = ParseSectorFile(read.Bytes, error);
    if (!gates) {
        message = DriftText("IDS_INVALIDFILE") + QStringLiteral("\r\n") + name +
                  QStringLiteral(": ") + error;
        return false;
    }
    SetGates(table, *gates);
    return true;
}

// Writes through TSaveFile and commits only after the whole text is written.
bool SaveSectorFile(const QString &fileName, const std::array<TSector, SectorCount> &table,
                    QString &message)
{
    message.clear();
    const QString name = SectorFileName(fileName);
    TSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(WriteSectorFile(GatesOf(table))) < 0 ||
        !file.commit()) {
        message = DriftText("IDS_CANTCREATE") + QLatin1Char(' ') + name + QStringLiteral(": ") +
                  file.errorString();
        return false;
    }
    return true;
}
