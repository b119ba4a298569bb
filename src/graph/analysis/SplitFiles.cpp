/*
 * Reads and writes the gate-line files in two text formats and puts what was read into the
 * program's split information. Reading decodes the bytes into lines and looks for each section
 * header in turn: start/finish, then finish, then up to a given number of split headers. It parses
 * the four-number line after each header, and the first fault stops it with an error and no
 * contents. Writing emits the same sections with CRLF lines, and for .ksf it scales and negates
 * longitudes exactly as reading undoes them. The program's split list is used from index 1, both
 * when written and when applied.
 */
#include "graph/analysis/SplitFiles.h"

#include "platform/NumberFormat.h"
#include "platform/Win1252.h"

#include <QFileInfo>
#include <QLocale>
#include <QStringList>

#include <cmath>

namespace
{
constexpr char16_t NameMark = u'\u00AC'; // "¬", byte 0xAC of the code page
constexpr double MaxLongitude = 10800.0; // minutes of arc
constexpr double MaxLatitude = 5400.0;
// A .ksf value is this many times the minutes of arc: 1234567 reads as 12.34567, negated for
// longitudes.
constexpr double KsfScale = 100000.0;

// The first character of the first value that is neither a digit, a sign nor an exponent
// letter is the file's decimal separator.
char SeparatorOf(const QString &value, char fallback)
{
    // Example: "12,5" gives ','. "125" or "-1e3" holds no other character and gives `fallback`, as
    // does a character with no Latin-1 form, whose toLatin1 is 0.
    for (const QChar c : value) {
        if (c.isDigit() || c == u'+' || c == u'-' || c == u'e' || c == u'E')
            continue;
        return c.toLatin1() ? c.toLatin1() : fallback;
    }
    return fallback;
}

class TLineReader
{
public:
    explicit TLineReader(const QByteArray &bytes)
    {
        // Lines are split on LF only, and a CR before it is removed next, so CRLF and LF files
        // read alike.
        FLines = FromWin1252(bytes).split(u'\n');
        for (QString &line : FLines)
            if (line.endsWith(u'\r'))
                line.chop(1);
        // A final line break leaves no line after it.
        if (!FLines.isEmpty() && FLines.last().isEmpty())
            FLines.removeLast();
    }
    bool AtEnd() const { return FNext >= FLines.size(); }
    // The next line and its 1-based number.
    const QString &Next(int &number)
    {
        // Callers check AtEnd first, since the index is not bounded here.
        number = int(FNext) + 1;
        return FLines[FNext++];
    }
    int LineCount() const { return int(FLines.size()); }

private:
    QStringList FLines;
    qsizetype FNext = 0;
};

// Skips lines until one that (lower-cased, blanks around it ignored) `matches`; its text
// lower-cased, or nullopt at the end of the file.
template <class TMatch> std::optional<QString> SeekHeader(TLineReader &reader, TMatch matches)
{
    // The matching line is consumed, so the reader then stands on the values line right after the
    // header. Lines that match nothing, values lines included, are skipped.
    while (!reader.AtEnd()) {
        int number = 0;
        const QString line = reader.Next(number).trimmed().toLower();
        if (matches(line))
            return line;
    }
    return std::nullopt;
}

// One values line: four numbers, scaled and range-checked.
std::optional<TSplitFileError> ReadValues(TLineReader &reader, TSplitFileFormat format,
                                          char &separator, bool detectSeparator,
                                          TSplitRecord &record)
{
    // With nothing left after a header, the error points one past the last line.
    if (reader.AtEnd())
        return TSplitFileError{TSplitFileError::FewValues, reader.LineCount() + 1};
    int number = 0;
    // Only spaces separate values, and fields past the fourth are ignored.
    const QStringList values = reader.Next(number).split(u' ', Qt::SkipEmptyParts);
    if (values.size() < 4)
        return TSplitFileError{TSplitFileError::FewValues, number};
    // Only the start/finish line sets the separator. Later lines parse with the one it found,
    // since it is passed by reference.
    if (detectSeparator)
        separator = SeparatorOf(values[0], separator);
    double v[4];
    for (int k = 0; k < 4; ++k) {
        const std::optional<double> parsed =
            ParseDouble(QStringView(values[k]).trimmed(), separator);
        if (!parsed)
            return TSplitFileError{TSplitFileError::NotANumber, number};
        v[k] = *parsed;
    }
    // Undoes the .ksf scaling and negates longitudes (entries 0 and 2): 500000 as a longitude
    // becomes -5.0 minutes.
    if (format == TSplitFileFormat::Ksf) {
        v[0] /= -KsfScale;
        v[1] /= KsfScale;
        v[2] /= -KsfScale;
        v[3] /= KsfScale;
    }
    // Longitudes (even entries) and latitudes (odd entries) beyond their limit become 0 one by
    // one, and the negated test also zeroes NaN.
    for (int k = 0; k < 4; ++k) {
        const double limit = k % 2 == 0 ? MaxLongitude : MaxLatitude;
        if (!(std::fabs(v[k]) <= limit))
            v[k] = 0.0;
    }
    record.Long1 = v[0];
    record.Lat1 = v[1];
    record.Long2 = v[2];
    record.Lat2 = v[3];
    return std::nullopt;
}

void AppendSplValue(QByteArray &out, double value, char separator)
{
    // Nine significant digits, the rest of the five decimals as zeros.
    std::string general;
    // Example: 12345.6789012 rounds to 12345.6789 at nine digits and is written as 12345.67890
    // with the file's separator.
    AppendGeneral(general, value, 9, '.');
    // If the rounded text does not read back, the unrounded value is written instead.
    const double rounded = ParseDouble(std::string_view(general), '.').value_or(value);
    AppendFixed(out, rounded, 5, separator);
}

void AppendKsfValue(QByteArray &out, double value)
{
    // Whole numbers in full, however many digits: an exponent form would not read back to the
    // same position for longitudes beyond about 166 degrees.
    AppendInt(out, static_cast<std::int64_t>(std::llround(value)));
}

void AppendRecord(QByteArray &out, const TSplitRecord &r, TSplitFileFormat format, char separator)
{
    if (format == TSplitFileFormat::Spl) {
        const double values[4] = {r.Long1, r.Lat1, r.Long2, r.Lat2};
        for (int k = 0; k < 4; ++k) {
            if (k)
                out += ' ';
            AppendSplValue(out, values[k], separator);
        }
    } else {
        // This is the inverse of ReadValues' .ksf scaling, with longitudes negated; the separator
        // plays no part in .ksf numbers.
        AppendKsfValue(out, r.Long1 * -KsfScale);
        out += ' ';
        AppendKsfValue(out, r.Lat1 * KsfScale);
        out += ' ';
        AppendKsfValue(out, r.Long2 * -KsfScale);
        out += ' ';
        AppendKsfValue(out, r.Lat2 * KsfScale);
    }
    out += "\r\n";
}
} // namespace

std::optional<TSplitFileFormat> SplitFileFormatOf(const QString &fileName)
{
    // QFileInfo's suffix is what follows the last dot, so "track.v2.SPL" is .spl.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("spl"))
        return TSplitFileFormat::Spl;
    if (suffix == QLatin1String("ksf"))
        return TSplitFileFormat::Ksf;
    return std::nullopt;
}

TSplitFileRead ReadSplitFile(const QByteArray &bytes, TSplitFileFormat format, int splitCount,
                             char separator)
{
    TSplitFileRead result;
    // The size is checked before any decoding, so a large file is never split into lines.
    if (bytes.size() > MaxSplitFileBytes) {
        result.Error = TSplitFileError{TSplitFileError::TooLarge, 0};
        return result;
    }
    TLineReader reader(bytes);
    TSplitFileContents contents;
    // Headers compare exactly after trimming and lower-casing, so "[Start finish]" and "[Start
    // Finish]", as the two formats write them, both match.
    if (!SeekHeader(reader,
                    [](const QString &l) { return l == QLatin1String("[start finish]"); })) {
        result.Error = TSplitFileError{TSplitFileError::NoStartFinish, 0};
        return result;
    }
    if (auto e = ReadValues(reader, format, separator, true, contents.StartFinish)) {
        result.Error = e;
        return result;
    }
    // The search resumes after the start/finish values, so a [finish] section placed before [Start
    // finish] is not found.
    if (!SeekHeader(reader, [](const QString &l) { return l == QLatin1String("[finish]"); })) {
        result.Error = TSplitFileError{TSplitFileError::NoFinish, 0};
        return result;
    }
    if (auto e = ReadValues(reader, format, separator, false, contents.Finish)) {
        result.Error = e;
        return result;
    }
    // A negative splitCount reads no splits, and a .ksf always seeks six.
    const int sections = format == TSplitFileFormat::Ksf ? KsfSplitCount : std::max(splitCount, 0);
    for (int n = 1; n <= sections; ++n) {
        const std::optional<QString> header = SeekHeader(
            reader, [](const QString &l) { return l.contains(QLatin1String("[split")); });
        // Running out of split headers ends reading without an error, and the splits found so far
        // are kept.
        if (!header)
            break;
        TSplitRecord split;
        const qsizetype mark = header->indexOf(NameMark);
        const bool named = mark >= 0;
        if (named) {
            // Skips the mark and the space after it, and drops the last character, the closing
            // bracket. In "[split 1 ¬ turn one]" the mark is at 9, from is 11, and mid(11, 8)
            // gives "turn one". A mark with nothing after it gives an empty name that still counts
            // as given.
            const qsizetype from = mark + 2;
            split.Name = header->mid(from, std::max<qsizetype>(0, header->size() - 1 - from));
        }
        if (auto e = ReadValues(reader, format, separator, false, split)) {
            result.Error = e;
            return result;
        }
        contents.Splits.push_back(split);
        contents.NameGiven.push_back(named);
    }
    // Contents are set only here, after every section has been read, so an error leaves none.
    result.Contents = std::move(contents);
    return result;
}

QByteArray WriteSplitFile(const TSplitInfo &info, TSplitFileFormat format, int splitCount,
                          char separator, const QDateTime &now)
{
    QByteArray out;
    const bool spl = format == TSplitFileFormat::Spl;
    if (spl) {
        // The date follows the system locale's short format, while the time is always HH:mm:ss.
        const QLocale locale = QLocale::system();
        out += "Start finish line and splits datafile\r\n";
        out += ToWin1252(QStringLiteral("File created on ") +
                         locale.toString(now.date(), QLocale::ShortFormat) +
                         QStringLiteral(" at ") + now.time().toString(QStringLiteral("HH:mm:ss")));
        out += "\r\n\r\n";
    }
    // The header case differs by format, and the reader lower-cases headers, so either reads back.
    out += spl ? "[Start finish]\r\n" : "[Start Finish]\r\n";
    AppendRecord(out, info.StartFinish, format, separator);
    out += "\r\n";
    out += spl ? "[finish]\r\n" : "[Finish]\r\n";
    AppendRecord(out, info.Finish, format, separator);
    out += "\r\n";
    // For .spl, a negative splitCount writes no split sections.
    const int sections = spl ? splitCount : KsfSplitCount;
    for (int n = 1; n <= sections; ++n) {
        // Split n is info.Splits[n]. A split missing from the list is written as a fresh
        // TSplitRecord named "Split n".
        const size_t i = static_cast<size_t>(n);
        TSplitRecord split;
        if (i < info.Splits.size())
            split = info.Splits[i];
        else
            split.Name = QStringLiteral("Split ") + QString::number(n);
        out += ToWin1252(QStringLiteral("[Split ") + QString::number(n) + u' ' + NameMark + u' ' +
                         split.Name + u']');
        out += "\r\n";
        AppendRecord(out, split, format, separator);
        out += "\r\n";
    }
    return out;
}

void ApplySplitFile(TSplitInfo &info, const TSplitFileContents &contents, const QString &splitWord)
{
    auto coordinates = [](TSplitRecord &to, const TSplitRecord &from) {
        to.Long1 = from.Long1;
        to.Lat1 = from.Lat1;
        to.Long2 = from.Long2;
        to.Lat2 = from.Lat2;
    };
    // Start/finish and finish take only the coordinates, so their names stay.
    coordinates(info.StartFinish, contents.StartFinish);
    coordinates(info.Finish, contents.Finish);
    // File entry k fills info.Splits[k + 1], stopping at whichever list ends first. With splitWord
    // "Split", an unnamed third entry (k = 2) becomes "Split 3".
    for (size_t k = 0; k < contents.Splits.size() && k + 1 < info.Splits.size(); ++k) {
        TSplitRecord &split = info.Splits[k + 1];
        coordinates(split, contents.Splits[k]);
        split.Name = contents.NameGiven[k] ? contents.Splits[k].Name
                                           : splitWord + QLatin1Char(' ') + QString::number(k + 1);
    }
}

void ClearSplitLines(TSplitInfo &info)
{
    auto clear = [](TSplitRecord &r) { r.Long1 = r.Lat1 = r.Long2 = r.Lat2 = 0.0; };
    clear(info.StartFinish);
    clear(info.Finish);
    // Every entry of Splits is cleared, index 0 included.
    for (TSplitRecord &r : info.Splits)
        clear(r);
}
