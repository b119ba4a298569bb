#pragma once
// The text format every configuration file shares: the header with the sections' format
// versions, the record syntax ("key - {v v v}") with its value forms, and whole-file reading
// and writing.
//
// Files are composed in memory and committed in one go, so a failed save leaves the old file
// as it was; readers take the whole (bounded) file and never read past what is there, so a
// malformed file ends in a refusal, not a crash.
#include "seams/SavedSections.h"

#include <QString>
#include <QStringList>

#include <optional>

// What this program writes into every header.
inline constexpr TConfigVersions WrittenConfigVersions = {4, 2, 3, 14, 3, 1};

// A configuration file larger than this is not one (the largest real ones are a few hundred
// kilobytes: a report-generator test with its gate lines).
inline constexpr qint64 MaxConfigFileBytes = 16 * 1024 * 1024;

// "hcf 4.2.3.14.3.1", or the header of other format numbers.
QString ConfigHeaderLine(const TConfigVersions &versions = WrittenConfigVersions);

// The header's numbers, or nothing when the line is no header ("hcf " missing, fewer than five
// numbers, a number that is not an integer). Five numbers leave the sixth as `previous` has it.
std::optional<TConfigVersions> ParseConfigHeader(const QString &line,
                                                 const TConfigVersions &previous);

// ---- Records ----

// Builds one record line: key, " - {", the values joined by single blanks, "}".
class TRecordLine
{
public:
    explicit TRecordLine(const QString &key) : FKey(key) {}
    TRecordLine &Int(qint64 value);
    // General form, up to 15 significant digits, "." as separator.
    TRecordLine &Real(double value);
    // "-1" or "0".
    TRecordLine &Bool(bool value);
    // In parentheses; blanks inside come back through one of the joins below.
    TRecordLine &Text(const QString &value);
    // As it stands (a value already in its written form).
    TRecordLine &Raw(const QString &value);
    QString Line() const;

private:
    QString FKey;
    QStringList FValues;
};

// Real in the written form ("." as separator, no trailing zeros, exponent when very small or
// very large).
QString ConfigReal(double value);

// Where SplitRecord found a value in its line: the index of its first character and one past
// its last, a quoted value's quotes included.
struct TValueSpan {
    qsizetype Begin = 0;
    qsizetype End = 0;
};

// A character that ends a value of a record line: a blank, or a control character.
bool IsRecordSeparator(QChar c);

// When the lower-case `line` holds `key` (lower case, with its " - {"), `values` receives what
// lies between the key and the record's closing "}", split at runs of blanks and control
// characters (a token opening with a double quote runs to the next one, quotes removed), and
// the answer is true. `spans`, when given, receives where each value lies in `line`.
bool SplitRecord(const QString &key, const QString &line, QStringList &values,
                 QList<TValueSpan> *spans = nullptr);

// Rebuilds a text in parentheses that spread over several tokens, starting at values[index];
// index moves past the tokens used. Nothing when the values run out first.
// Balanced: until the parentheses balance. Closing: until a token ends with ")".
std::optional<QString> BalancedJoin(const QStringList &values, int &index);
std::optional<QString> ClosingJoin(const QStringList &values, int &index);
// As BalancedJoin, but the text is taken from the record's `line` (with the spans SplitRecord
// gave), so a double quote that opened a value is kept where the line has it. Blanks and
// control characters still become single blanks. For texts whose quotes mean something; every
// other text keeps the splitter's reading, which older files rely on.
std::optional<QString> BalancedJoinKeepingQuotes(const QString &line, const QStringList &values,
                                                 const QList<TValueSpan> &spans, int &index);

// A text in parentheses that is its record's last value, from values[index] up to the last
// ")" before the record's "}": parentheses inside need not balance, blanks and double quotes
// stand as written, and a run of separators holding a line end or another control character
// reads as one blank. Nothing when no ")" follows.
std::optional<QString> LastTextOfRecord(const QString &line, const QList<TValueSpan> &spans,
                                        int index);

// Value conversions; nothing when the token does not convert. Reals accept "." only unless a
// second separator is named.
std::optional<qint64> RecordInt(const QString &token);
std::optional<double> RecordReal(const QString &token, char otherSeparator = '.');
// Any number (0 false, others true), "True" or "False".
std::optional<bool> RecordBool(const QString &token);

// Reads records that may span lines: each record runs up to and including the next "}"; the
// line end that follows is skipped.
class TRecordReader
{
public:
    explicit TRecordReader(const QString &text, qsizetype start = 0) : FText(text), FPos(start) {}
    // The next record's text, or nothing when the text ends before its "}".
    std::optional<QString> Next();
    bool AtEnd() const { return FPos >= FText.size(); }

private:
    const QString &FText;
    qsizetype FPos;
};

// Index of the line after the section's head line (compared in lower case), or -1.
int FindSectionStart(const QStringList &lines, const QString &headLine);
// The file's text from line `first` on, lines joined by CR LF (for records spanning lines).
QString JoinFrom(const QStringList &lines, int first);

// ---- Whole files ----

// A file's bytes as lines (Windows-1252, CR LF or LF; a last line end adds no line).
QStringList ConfigLinesFromBytes(const QByteArray &bytes);
// The file's lines, or nothing when it cannot be read, is no regular file or is larger than
// MaxConfigFileBytes; then `reason` (when given) names the file and says why.
std::optional<QStringList> ReadConfigLines(const QString &path, QString *reason = nullptr);
// Writes the lines, each ended by CR LF, in Windows-1252, committed at once. On failure the
// previous file is untouched and `error` says why.
bool WriteConfigLines(const QString &path, const QStringList &lines, QString *error = nullptr);
