/*
 * Implements the text format that all configuration files share: a header with six version
 * numbers, record lines such as "key - {values}", splitting records back into tokens, rebuilding
 * texts in parentheses, converting tokens to values, and reading and writing whole files in
 * Windows-1252. A section writer builds its lines with TRecordLine. A reader finds its head line
 * with FindSectionStart, joins the rest of the file with JoinFrom, takes records from
 * TRecordReader and splits each one with SplitRecord. Texts are written inside parentheses without
 * escaping, so a text containing blanks comes back as several tokens. Readers then pick the join
 * that suits how their text may hold parentheses, quotes or line ends.
 */
#include "config/ConfigFormat.h"

#include "platform/FileRead.h"

#include "platform/NumberFormat.h"
#include "platform/SaveFile.h"
#include "platform/Win1252.h"

#include <QFile>

#include <algorithm>

QString ConfigHeaderLine(const TConfigVersions &versions)
{
    QStringList numbers;
    for (int v : versions)
        numbers << QString::number(v);
    // Example: {4,2,3,14,3,1} gives "hcf 4.2.3.14.3.1".
    return QStringLiteral("hcf ") + numbers.join(QLatin1Char('.'));
}

std::optional<TConfigVersions> ParseConfigHeader(const QString &line,
                                                 const TConfigVersions &previous)
{
    // "hcf " may appear anywhere in the line, and whatever comes before it is ignored.
    const qsizetype at = line.indexOf(QLatin1String("hcf "));
    if (at < 0)
        return std::nullopt;
    const QStringList parts = line.mid(at + 4).split(QLatin1Char('.'));
    if (parts.size() < 5)
        return std::nullopt;
    TConfigVersions versions = previous;
    // Only the first six parts are read. Example: "hcf 4.2.3.14.3" sets five numbers and keeps
    // previous[5].
    for (int i = 0; i < 6 && i < parts.size(); ++i) {
        const std::optional<int> v = ParseInt(QStringView(parts[i]));
        if (!v)
            return std::nullopt;
        versions[i] = *v;
    }
    return versions;
}

TRecordLine &TRecordLine::Int(qint64 value)
{
    FValues << QString::number(value);
    return *this;
}

TRecordLine &TRecordLine::Real(double value)
{
    FValues << ConfigReal(value);
    return *this;
}

TRecordLine &TRecordLine::Bool(bool value)
{
    FValues << (value ? QStringLiteral("-1") : QStringLiteral("0"));
    return *this;
}

TRecordLine &TRecordLine::Text(const QString &value)
{
    // The value is not escaped, so blanks or parentheses inside it are written as they are.
    FValues << QLatin1Char('(') + value + QLatin1Char(')');
    return *this;
}

TRecordLine &TRecordLine::Raw(const QString &value)
{
    FValues << value;
    return *this;
}

QString TRecordLine::Line() const
{
    // Example: TRecordLine("Axis").Int(3).Bool(true).Text("My axis") gives "Axis - {3 -1 (My
    // axis)}".
    return FKey + QStringLiteral(" - {") + FValues.join(QLatin1Char(' ')) + QLatin1Char('}');
}

QString ConfigReal(double value)
{
    return FormatGeneral(value, 15, '.');
}

bool IsRecordSeparator(QChar c)
{
    // A tab, CR, LF, any other character below 0x20, and DEL all separate values in the same way
    // as a blank.
    return c == QLatin1Char(' ') || c.unicode() < 0x20 || c.unicode() == 0x7F;
}

bool SplitRecord(const QString &key, const QString &line, QStringList &values,
                 QList<TValueSpan> *spans)
{
    const qsizetype at = line.toLower().indexOf(key);
    if (at < 0)
        return false;
    // The body ends at the last "}" in the line. If there is none, or it lies before the key's
    // end, the body runs to the end of the line.
    qsizetype end = line.lastIndexOf(QLatin1Char('}'));
    const qsizetype begin = at + key.size();
    if (end < begin)
        end = line.size();
    const QStringView body = QStringView(line).mid(begin, end - begin);
    values.clear();
    if (spans)
        spans->clear();
    qsizetype i = 0;
    while (i < body.size()) {
        if (IsRecordSeparator(body[i])) {
            ++i;
            continue;
        }
        // A quoted token runs to the next double quote, with no escape. An unclosed quote runs to
        // the end of the body. Its span includes both quotes. Example: body ` 3 "a b" x` gives 3,
        // "a b" and x.
        if (body[i] == QLatin1Char('"')) {
            const qsizetype close = body.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype stop = close < 0 ? body.size() : close;
            values << body.mid(i + 1, stop - i - 1).toString();
            if (spans)
                spans->append({begin + i, begin + std::min(stop + 1, body.size())});
            // The character after a closing quote is read straight away, so `"a"b` gives two
            // values, a and b.
            i = stop + 1;
            continue;
        }
        qsizetype j = i;
        while (j < body.size() && !IsRecordSeparator(body[j]))
            ++j;
        values << body.mid(i, j - i).toString();
        if (spans)
            spans->append({begin + i, begin + j});
        i = j;
    }
    return true;
}

namespace
{
// Removes at most one "(" at the front and one ")" at the end.
QString StripParentheses(const QString &text)
{
    QString t = text;
    if (t.startsWith(QLatin1Char('(')))
        t.remove(0, 1);
    if (t.endsWith(QLatin1Char(')')))
        t.chop(1);
    return t;
}
} // namespace

// The parenthesis depth is counted across tokens, and the join stops at the first token where it
// drops to zero or below. Example: {"(My", "axis)", "5"} from index 0 reaches depth 1, then 0, and
// gives "My axis" with index 2. A token without parentheses is returned on its own. On failure,
// index is unchanged.
std::optional<QString> BalancedJoin(const QStringList &values, int &index)
{
    QString joined;
    int depth = 0;
    for (int i = index; i < values.size(); ++i) {
        if (i > index)
            joined += QLatin1Char(' ');
        joined += values[i];
        for (QChar c : values[i]) {
            if (c == QLatin1Char('('))
                ++depth;
            else if (c == QLatin1Char(')'))
                --depth;
        }
        if (depth <= 0) {
            index = i + 1;
            return StripParentheses(joined);
        }
    }
    return std::nullopt;
}

std::optional<QString> BalancedJoinKeepingQuotes(const QString &line, const QStringList &values,
                                                 const QList<TValueSpan> &spans, int &index)
{
    int end = index;
    // BalancedJoin is used here only to find the last token. The result fails when spans and
    // values differ in count or when no token was used.
    if (spans.size() != values.size() || !BalancedJoin(values, end) || end <= index)
        return std::nullopt;
    const qsizetype from = spans[index].Begin;
    // The text is taken from the line between the first token's start and the last token's end,
    // quotes included; each run of separators becomes one blank.
    const QStringView raw = QStringView(line).mid(from, spans[end - 1].End - from);
    index = end;
    QString joined;
    qsizetype i = 0;
    while (i < raw.size()) {
        if (IsRecordSeparator(raw[i])) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < raw.size() && !IsRecordSeparator(raw[j]))
            ++j;
        if (!joined.isEmpty())
            joined += QLatin1Char(' ');
        joined += raw.mid(i, j - i);
        i = j;
    }
    return StripParentheses(joined);
}

// Nesting is ignored. Example: {"(a", "(b)", "c)"} stops at "(b)" and gives "a (b", with index 2.
std::optional<QString> ClosingJoin(const QStringList &values, int &index)
{
    QString joined;
    for (int i = index; i < values.size(); ++i) {
        if (i > index)
            joined += QLatin1Char(' ');
        joined += values[i];
        if (joined.endsWith(QLatin1Char(')'))) {
            index = i + 1;
            return StripParentheses(joined);
        }
    }
    return std::nullopt;
}

std::optional<QString> LastTextOfRecord(const QString &line, const QList<TValueSpan> &spans,
                                        int index)
{
    // The text runs from the given value to the last ")" before the end of the last span.
    if (index < 0 || index >= spans.size())
        return std::nullopt;
    const qsizetype from = spans[index].Begin;
    QStringView raw = QStringView(line).mid(from, spans.last().End - from);
    const qsizetype close = raw.lastIndexOf(QLatin1Char(')'));
    if (close < 0)
        return std::nullopt;
    raw = raw.left(close);
    if (raw.startsWith(QLatin1Char('(')))
        raw = raw.mid(1);
    // Older files reached the title through the token join, which made a line end or tab a
    // blank; only plain blanks are the user's own.
    QString text;
    qsizetype i = 0;
    while (i < raw.size()) {
        if (!IsRecordSeparator(raw[i])) {
            text += raw[i++];
            continue;
        }
        qsizetype j = i;
        bool control = false;
        // A run made only of blanks is kept as written, but a run that holds any control character
        // becomes one blank. Example: "a  b" keeps its two blanks, while "a \r\nb" becomes "a b".
        for (; j < raw.size() && IsRecordSeparator(raw[j]); ++j)
            control = control || raw[j] != QLatin1Char(' ');
        if (control)
            text += QLatin1Char(' ');
        else
            text += raw.mid(i, j - i);
        i = j;
    }
    return text;
}

std::optional<qint64> RecordInt(const QString &token)
{
    const QByteArray latin = token.toLatin1();
    return ParseInt64(std::string_view(latin.constData(), size_t(latin.size())));
}

std::optional<double> RecordReal(const QString &token, char otherSeparator)
{
    // "." is tried first. Example: "1,5" with ',' named gives 1.5, and with no second separator
    // gives nothing.
    if (std::optional<double> v = ParseDouble(QStringView(token), '.'))
        return v;
    if (otherSeparator != '.')
        return ParseDouble(QStringView(token), otherSeparator);
    return std::nullopt;
}

std::optional<bool> RecordBool(const QString &token)
{
    // Example: "TRUE" gives true, "-1" gives true, and "0.0" gives false.
    if (token.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (token.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    if (std::optional<double> v = RecordReal(token))
        return *v != 0.0;
    return std::nullopt;
}

std::optional<QString> TRecordReader::Next()
{
    // A record is everything from the current position up to and including the next "}", line ends
    // included. With no "}" left, the reader moves to the end, so AtEnd becomes true.
    const qsizetype close = FText.indexOf(QLatin1Char('}'), FPos);
    if (close < 0) {
        FPos = FText.size();
        return std::nullopt;
    }
    QString record = FText.mid(FPos, close + 1 - FPos);
    FPos = close + 1;
    // Up to two CR or LF characters are skipped in any order, so CR LF is skipped, and so is
    // "\n\n".
    for (int skipped = 0; skipped < 2 && FPos < FText.size(); ++skipped) {
        const QChar c = FText[FPos];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            break;
        ++FPos;
    }
    return record;
}

int FindSectionStart(const QStringList &lines, const QString &headLine)
{
    // The whole line must match, ignoring case. The first match wins.
    const QString head = headLine.toLower();
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].toLower() == head)
            return i + 1;
    }
    return -1;
}

QString JoinFrom(const QStringList &lines, int first)
{
    // A negative index or one past the last line gives an empty text.
    if (first < 0 || first >= lines.size())
        return QString();
    return lines.mid(first).join(QStringLiteral("\r\n"));
}

std::optional<QStringList> ReadConfigLines(const QString &path, QString *reason)
{
    const TFileBytes read = ReadFileBounded(path, MaxConfigFileBytes);
    if (!read.Ok()) {
        if (reason)
            *reason = read.Message(path);
        return std::nullopt;
    }
    return ConfigLinesFromBytes(read.Bytes);
}

QStringList ConfigLinesFromBytes(const QByteArray &bytes)
{
    // Only CR LF pairs are turned into LF, so a lone CR stays inside its line. Exactly one
    // trailing empty line is dropped. Example: "a\n\n" gives "a" and "".
    QString text = FromWin1252(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool WriteConfigLines(const QString &path, const QStringList &lines, QString *error)
{
    // Every line gets a CR LF, the last one included. ConfigLinesFromBytes drops the empty line
    // this leaves, so writing and then reading returns the same lines.
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += ToWin1252(line);
        bytes += "\r\n";
    }
    TSaveFile file(path);
    // Opening, writing every byte and committing must all succeed; otherwise the save file's own
    // error text is passed back.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
