/*
 * Writes and reads the report generator's section of a test file, and builds the built-in test
 * templates. Writing turns a test definition into record lines: test conditions, speed columns,
 * memory stores, column headers, extra info, and, if asked, start/finish lines. Reading finds the
 * section, walks its records in turn and fills a copy of the definition, which replaces the
 * caller's only if no record is malformed. The conditions record comes from one field list,
 * Fields, which is run through either a writer or a reader, so the order and the version gates are
 * the same both ways. Names go through NameForFile on the way out and NameFromFile on the way
 * back, so blanks that the record splitter would merge or split survive the round trip.
 */
#include "report/testfile/ReportTestFile.h"

#include "config/ConfigFormat.h"
#include "platform/NumberFormat.h"
#include "platform/Win1252.h"
#include "report/ReportTexts.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <algorithm>
#include <limits>
#include <optional>

Q_LOGGING_CATEGORY(lcReportTestFile, "report.testfile")

namespace
{
// Section header that ReadReportGeneratorRecords searches for and TestFileStart writes.
const QString HeadLine = QStringLiteral("[Report Generator]");
const QChar NotSign(0x00AC); // stands for a line break inside a header text
// Written in place of a blank wherever the splitter would merge or split the text. It is turned
// back into a blank only in the positions where NameForFile and SplitNameForFile put one.
const QChar NoBreakSpace(0x00A0);

// The test-condition values in file order. Each call names the first format version that holds
// the value; `Fields` drives both the writer and the reader so the two cannot drift apart.
template <typename V> void Fields(V &v, TReportTestDefinition &d, bool beep[3])
{
    // The reader reads a value only when the file's section version is at least the number given
    // with it. A field it skips keeps whatever value the definition held before Fields ran.
    TTestConditions &c = d.Conditions;
    v.Bool(c.StartSpeedOn, 1);
    v.Real(c.StartSpeed, 1);
    v.Bool(c.StartIncreasing, 1);
    v.Bool(c.StartDecreasing, 1);
    v.Bool(c.StartCrossStartFinish, 1);
    v.Bool(c.StartTriggerOn, 1);
    // Fields are listed in file order, not version order. A version-10 value between version-1
    // values is missing from older files, and the values after it move up one place.
    v.Bool(c.StartCrossFinish, 10);
    v.Bool(c.LineTriggerOn, 1);
    v.Bool(c.LineCrossStartFinish, 1);
    v.Bool(c.LineCrossFinish, 1);
    v.Bool(c.LineSpeedOn, 1);
    v.Real(c.LineSpeedStep, 1);
    v.Bool(c.LineDistanceOn, 1);
    v.Int(c.LineDistanceStep, 1);
    v.Bool(c.LineTimeOn, 1);
    v.Real(c.LineTimeStep, 1);
    // One value is written per array element, so the sizes of LineSpeeds and LineDistances fix the
    // layout of the rest of the record.
    for (double &s : c.LineSpeeds)
        v.Real(s, 1);
    for (double &s : c.LineDistances)
        v.Real(s, 1);
    v.Bool(c.LineMathsAllowReset, 9);
    v.Bool(c.EndSpeedOn, 1);
    v.Real(c.EndSpeed, 1);
    v.Bool(c.EndIncreasing, 1);
    v.Bool(c.EndDecreasing, 1);
    v.Bool(c.EndDistanceOn, 1);
    v.Real(c.EndDistance, 1);
    v.Bool(c.EndTimeOn, 1);
    v.Real(c.EndTime, 1);
    v.Bool(c.EndTriggerOn, 1);
    v.Bool(c.EndCrossStartFinish, 1);
    v.Bool(c.EndCrossFinish, 1);
    v.Bool(c.EndOfAcceleration, 9);
    v.Int(c.AccelUnits, 1);
    v.Real(c.MFDDStartPercent, 1);
    v.Real(c.MFDDEndPercent, 1);
    v.Bool(c.AutoCorrectedStartSpeed, 1);
    v.Real(c.CorrectedStartSpeed, 1);
    v.Bool(c.HideResets, 1);
    v.Bool(c.LinesOnlyDuringTrigger, 1);
    // For channels 0 and 1, each formula text is followed by its Accumulative flag. The shown
    // formulas come later, and only after them does MathsTextsDone convert the decimal separators.
    v.Text(d.Formula[0], 1);
    v.Bool(d.Accumulative[0], 1);
    v.Text(d.Formula[1], 1);
    v.Bool(d.Accumulative[1], 1);
    v.Int(c.TimeFormat, 12);
    v.Bool(c.AutoSave.Enabled, 1);
    v.Bool(c.NewFilePerTest, 1);
    v.Name(c.AutoSave.BaseName, 1);
    v.Int(c.AutoSave.Format, 1);
    v.Bool(c.LineMaths1AboveOn, 1);
    v.Real(c.LineMaths1Above, 1);
    v.Bool(c.LineMaths1BelowOn, 1);
    v.Real(c.LineMaths1Below, 1);
    v.Bool(c.LineMaths2AboveOn, 1);
    v.Real(c.LineMaths2Above, 1);
    v.Bool(c.LineMaths2BelowOn, 1);
    v.Real(c.LineMaths2Below, 1);
    v.Real(c.LineSpeedOffset, 1);
    v.Bool(c.StartImmediately, 1);
    v.Bool(c.LineCrossSplit, 1);
    v.Bool(c.ContinuousTesting, 1);
    v.Int(d.Smoothing[0], 1);
    v.Int(d.Smoothing[1], 1);
    v.Bool(c.StartAndSpeedOn, 1);
    v.Real(c.StartAndSpeed, 1);
    v.Bool(c.HideStartLine, 1);
    v.Bool(c.NoBlankLine, 1);
    v.Int(c.AccelSmoothing, 1);
    // Read with the quotes kept, so that memory stores written in quotes stay stores.
    v.ShownFormula(d.DisplayFormula[0], 1);
    v.ShownFormula(d.DisplayFormula[1], 1);
    // Runs after both texts of a channel are read, so the conversion reaches both. The writer does
    // nothing here.
    v.MathsTextsDone(0);
    v.MathsTextsDone(1);
    for (double &t : c.LineTimes)
        v.Real(t, 1);
    v.Tolerant(true); // values 79 to 95: a file ending among them keeps what came before
    v.Int(c.CommentRows, 1);
    v.Bool(c.StartMaths1AboveOn, 1);
    v.Bool(c.StartMaths1BelowOn, 1);
    v.Real(c.StartMaths1Above, 1);
    v.Real(c.StartMaths1Below, 1);
    v.Real(c.MFDDStartSpeed, 1);
    v.Real(c.MFDDEndSpeed, 1);
    // Both trigger windows are written lower bound first, as other programs' test files
    // have them.
    v.Real(c.StartTriggerSpeedFrom, 4);
    v.Real(c.StartTriggerSpeedBelow, 4);
    v.Real(c.EndTriggerSpeedFrom, 4);
    v.Real(c.EndTriggerSpeedBelow, 4);
    // Beep is a bit mask, so the caller splits it into three bools for Fields and packs them back
    // afterwards.
    v.Bool(beep[0], 5);
    v.Bool(beep[1], 5);
    v.Bool(beep[2], 5);
    v.Bool(c.HideEndLine, 5);
    v.Real(c.HideEndLineSpeed, 5);
    v.Int(c.RepeatCount, 7);
    // From here on a failure marks the record malformed again. After a tolerated failure, though,
    // nothing more is read, so the fields below keep their defaults.
    v.Tolerant(false);
    // Channels 2 and up are written as groups of four values from version 8, each group closed by
    // its separator conversion.
    for (int m = 2; m < MathsChannelCount; ++m) {
        v.Text(d.Formula[size_t(m)], 8);
        v.ShownFormula(d.DisplayFormula[size_t(m)], 8);
        v.Int(d.Smoothing[size_t(m)], 8);
        v.Bool(d.Accumulative[size_t(m)], 8);
        v.MathsTextsDone(m);
    }
    v.Bool(c.HideLineLines, 13);
}

bool IsNameCharacter(QChar c)
{
    // Only ASCII letters, digits and the underscore count; other Unicode letters end a name.
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
           u == u'_';
}

// Files saved after a read that had dropped the quotes hold a store bare ("C * M1"). Bare, M
// and a number is no name a shown formula can use: the maths window would take the distance M
// and hand the evaluator a name it does not know, worth 0 at every sample. Such a name gets its
// quotes back; a quoted one, the distance M alone and longer names (YM1) stay as they are.
QString RequoteMemoryStores(const QString &shown)
{
    QString out;
    bool quoted = false;
    const qsizetype n = shown.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = shown[i];
        // Each double quote toggles the state, so everything between a pair of quotes is copied
        // unchanged.
        if (c == u'"')
            quoted = !quoted;
        // A store can start only at an M outside quotes, at the start of the text or after a
        // character that is neither a name character nor a quote.
        const bool starts = !quoted && (c == u'M' || c == u'm') &&
                            (i == 0 || (!IsNameCharacter(shown[i - 1]) && shown[i - 1] != u'"'));
        qsizetype end = i + 1;
        while (starts && end < n && shown[end].unicode() >= u'0' && shown[end].unicode() <= u'9')
            ++end;
        // At least one digit must follow, and the name must end at the text's end or before a
        // character that is neither a name character nor a quote. "C * M1" becomes "C * \"M1\"",
        // while "M", "YM1" and "M1x" are copied unchanged.
        if (starts && end > i + 1 &&
            (end == n || (!IsNameCharacter(shown[end]) && shown[end] != u'"'))) {
            out += QLatin1Char('"') + shown.mid(i, end - i) + QLatin1Char('"');
            i = end;
            continue;
        }
        // Every other character, including the quote that toggled the state, is copied one by one.
        out += c;
        ++i;
    }
    return out;
}

// Speed-column and memory-store names come back through the closing join, which ends a name at
// the first word ending in ")"; those and the texts of the other joins (column headers, the
// autosave base name) all pass the splitter first, which runs a word opening with a double
// quote to the next one and makes a run of blanks one. A blank after ")" (closing join only),
// before a double quote or after another blank is therefore written as a no-break space: it
// splits nothing, other programs show it as the blank it stands for, and NameFromFile turns it
// back. The other joins are not ended by ")", and older copies read those texts as they are.
QString NameForFile(const QString &name, bool closingJoin = true)
{
    QString s;
    // Line breaks become blanks, and characters TestFileNameHolds refuses are dropped, so the name
    // cannot end the record early.
    for (QChar c : NameOnOneLine(name))
        if (TestFileNameHolds(c))
            s += c;
    // The tests read s while the changes go to t, so a separator that was replaced still counts as
    // one for the next position. In a run of three, the second and third are replaced and the
    // first stays.
    QString t = s;
    for (qsizetype i = 0; i < s.size(); ++i)
        if (IsRecordSeparator(s[i]) && ((i > 0 && closingJoin && s[i - 1] == QLatin1Char(')')) ||
                                        (i > 0 && IsRecordSeparator(s[i - 1])) ||
                                        (i + 1 < s.size() && s[i + 1] == QLatin1Char('"'))))
            t[i] = NoBreakSpace;
    return t;
}

QString NameFromFile(QString text)
{
    // Runs left to right over the already changed text. After "a" plus three no-break spaces, the
    // first stays, because "a" is neither ")" nor a blank; the second follows that no-break space,
    // which is also not a blank, so it stays too. Only no-break spaces after ")" or a blank, or
    // before a quote, are turned back.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == NoBreakSpace &&
            ((i > 0 && (text[i - 1] == QLatin1Char(')') || text[i - 1] == QLatin1Char(' '))) ||
             (i + 1 < text.size() && text[i + 1] == QLatin1Char('"'))))
            text[i] = QLatin1Char(' ');
    return text;
}

// A split name stands bare after its length, and the reader counts the words back to it: every
// character must come back as one (what the code page cannot hold is one "?", a control one a
// blank) and no word may open with a double quote. One that opens the name gets a no-break
// space before it, which the reader takes off again; a name that needs none of this is written
// as it always was.
QString SplitNameForFile(const QString &name)
{
    QString kept;
    // The round trip through the code page makes the kept text the same as what will be written,
    // so the length written before it matches the characters the reader counts.
    for (QChar c : FromWin1252(ToWin1252(name)))
        if (TestFileNameHolds(c))
            kept += IsRecordSeparator(c) ? QLatin1Char(' ') : c;
    // Qt's simplified() also treats a no-break space as whitespace, so none can reach NameForFile
    // from the name itself. Only the no-break spaces NameForFile adds can appear in the result.
    QString text = NameForFile(kept.simplified(), false);
    if (text.startsWith(QLatin1Char('"')))
        text.prepend(NoBreakSpace);
    return text;
}

QString SplitNameFromFile(QString text)
{
    // Removes the leading no-break space only when a quote follows it, which is the one place
    // SplitNameForFile adds one.
    if (text.startsWith(NoBreakSpace) && text.size() > 1 && text[1] == QLatin1Char('"'))
        text.remove(0, 1);
    return NameFromFile(text);
}

class TConditionsWriter
{
public:
    // The version numbers are ignored: every field in Fields is written, whatever version it was
    // introduced in.
    explicit TConditionsWriter(TRecordLine &line) : FLine(line) {}
    void Bool(bool b, int) { FLine.Bool(b); }
    // Flag bytes are written as booleans, so any non-zero byte comes back as 1.
    void Bool(uint8_t b, int) { FLine.Bool(b != 0); }
    template <typename T> void Int(T i, int) { FLine.Int(qint64(i)); }
    void Real(double r, int) { FLine.Real(r); }
    void Text(const QString &t, int) { FLine.Text(t); }
    // The autosave base name is not ended by ")", so only blanks before a quote or after another
    // blank get no-break spaces.
    void Name(const QString &t, int) { FLine.Text(NameForFile(t, false)); }
    // Written as any other text: copies of the program that predate the quote-keeping read
    // load these files too.
    void ShownFormula(const QString &t, int) { FLine.Text(t); }
    void MathsTextsDone(int) {}
    void Tolerant(bool) {}

private:
    TRecordLine &FLine;
};

class TConditionsReader
{
public:
    // Holds references to the record text, its values and spans, and the definition, so all of
    // them must outlive the reader. FIndex moves through the values in the order Fields asks for
    // them.
    TConditionsReader(const QString &line, const QStringList &values,
                      const QList<TValueSpan> &spans, int version, TReportTestDefinition &d)
        : FLine(line), FValues(values), FSpans(spans), FVersion(version), FDef(d)
    {
    }
    bool Failed() const { return FFailed; }

    void Bool(bool &b, int since)
    {
        // Take returns nothing both for a field skipped by version and after a failure; in both
        // cases b is left as it was.
        if (const std::optional<QString> t = Take(since))
            Store(RecordBool(*t), b);
    }
    void Bool(uint8_t &b, int since)
    {
        // A flag byte is read through the bool path and stored back as exactly 0 or 1.
        bool value = b != 0;
        Bool(value, since);
        b = value ? 1 : 0;
    }
    template <typename T> void Int(T &i, int since)
    {
        if (const std::optional<QString> t = Take(since)) {
            std::optional<qint64> v = RecordInt(*t);
            // A value outside the field type's range fails rather than wrapping. For an 8-bit
            // unsigned field, 256 is refused instead of becoming 0.
            if (v && (*v < std::numeric_limits<T>::min() || *v > std::numeric_limits<T>::max()))
                v.reset();
            if (v)
                i = T(*v);
            else
                Fail();
        }
    }
    void Real(double &r, int since)
    {
        if (const std::optional<QString> t = Take(since))
            Store(RecordReal(*t), r);
    }
    void Text(QString &s, int since)
    {
        // On failure, the cursor moves past the end and the reader stops, so no later field can
        // read a misaligned value.
        if (!Live(since))
            return;
        int index = FIndex;
        if (const std::optional<QString> t = BalancedJoin(FValues, index)) {
            FIndex = index;
            s = *t;
        } else {
            FIndex = int(FValues.size());
            Fail();
        }
    }
    void Name(QString &s, int since)
    {
        Text(s, since);
        // Checked again because the call to Text may have stopped the reader, leaving s untouched.
        if (Live(since))
            s = NameFromFile(s);
    }
    // The quotes around a memory store are what make it one: the splitter's reading would
    // drop those that follow a blank.
    void ShownFormula(QString &s, int since)
    {
        if (!Live(since))
            return;
        int index = FIndex;
        if (const std::optional<QString> t =
                BalancedJoinKeepingQuotes(FLine, FValues, FSpans, index)) {
            FIndex = index;
            // Stores that an earlier read left bare get their quotes back here, before the text is
            // used.
            s = RequoteMemoryStores(*t);
        } else {
            FIndex = int(FValues.size());
            Fail();
        }
    }
    // Formulas are kept with the separator the formula parser reads numbers with: the
    // program's, which is the locale's only where that is a plain character.
    void MathsTextsDone(int m)
    {
        // After a stop, the texts may be only partly read, so they are left alone.
        if (FStopped)
            return;
        const QChar sep = QLatin1Char(DecimalSeparator());
        for (QString *t : {&FDef.Formula[size_t(m)], &FDef.DisplayFormula[size_t(m)]}) {
            // With '.' as the separator, "1,5*A" becomes "1.5*A". With ',' as the separator, "1.5"
            // becomes "1,5".
            if (sep == QLatin1Char('.'))
                t->replace(QLatin1Char(','), QLatin1Char('.'));
            else
                t->replace(QLatin1Char('.'), sep);
        }
    }
    void Tolerant(bool on) { FTolerant = on; }

private:
    bool Live(int since) const { return !FStopped && FVersion >= since; }
    std::optional<QString> Take(int since)
    {
        if (!Live(since))
            return std::nullopt;
        // Running out of values counts as a failure. Inside the tolerant stretch, that is how a
        // shorter file ends.
        if (FIndex >= FValues.size()) {
            Fail();
            return std::nullopt;
        }
        return FValues[FIndex++];
    }
    template <typename T, typename U> void Store(const std::optional<T> &v, U &to)
    {
        if (v)
            to = U(*v);
        else
            Fail();
    }
    void Fail()
    {
        // Stopping is permanent: once stopped, Live is false for every later call, so later fields
        // are neither read nor failed.
        FStopped = true;
        if (!FTolerant)
            FFailed = true;
    }

    const QString &FLine;
    const QStringList &FValues;
    const QList<TValueSpan> &FSpans;
    int FVersion;
    TReportTestDefinition &FDef;
    int FIndex = 0;
    bool FTolerant = false;
    bool FStopped = false;
    bool FFailed = false;
};

// The column set-up's editor breaks a line with a lone line feed, other programs' files with a
// carriage return and line feed: each form is one "¬", which every reader takes as one break.
QString HeaderTextForFile(const QString &caption)
{
    QString t = caption;
    // The two-character line break is replaced first, so a carriage return and line feed give one
    // "¬" and not two.
    t.replace(QStringLiteral("\r\n"), NotSign);
    t.replace(QLatin1Char('\r'), NotSign);
    t.replace(QLatin1Char('\n'), NotSign);
    QString out;
    for (QChar ch : t)
        if (ch != QLatin1Char(' ') || !out.endsWith(QLatin1Char(' ')))
            out += ch;
    return out;
}

// The text whose written length (blanks collapsed to one) is `length`, from values[index].
std::optional<QString> CountedJoin(const QStringList &values, int &index, qint64 length)
{
    // A zero or negative length gives an empty text and uses up no values.
    if (length <= 0)
        return QString();
    QString joined;
    for (int i = index; i < values.size(); ++i) {
        if (i > index)
            joined += QLatin1Char(' ');
        joined += values[i];
        // Stops at the first join that reaches the length. With a header written as "(Dist (m))"
        // and length 10, "(Dist" is 5 characters, then "(Dist (m))" is 10, so two values are used.
        if (joined.size() >= length) {
            index = i + 1;
            return joined;
        }
    }
    // If the values run out first, the result is nothing and index is unchanged.
    return std::nullopt;
}

QString StripParentheses(QString t)
{
    // Removes at most one "(" at the start and one ")" at the end, each independently of the
    // other.
    if (t.startsWith(QLatin1Char('(')))
        t.remove(0, 1);
    if (t.endsWith(QLatin1Char(')')))
        t.chop(1);
    return t;
}

// Cursor over one record's values; every getter answers nothing once the values fail.
class TValues
{
public:
    explicit TValues(const QStringList &values) : V(values) {}
    bool AtEnd() const { return I >= V.size(); }
    // Each getter moves the cursor only when a value is left; at the end it returns nothing and
    // stays put.
    std::optional<qint64> Int() { return I < V.size() ? RecordInt(V[I++]) : std::nullopt; }
    std::optional<double> Real() { return I < V.size() ? RecordReal(V[I++]) : std::nullopt; }
    std::optional<bool> Bool() { return I < V.size() ? RecordBool(V[I++]) : std::nullopt; }
    std::optional<QString> Closing() { return ClosingJoin(V, I); }
    std::optional<QString> Counted(qint64 length) { return CountedJoin(V, I, length); }

    const QStringList &V;
    int I = 0;
};

int MovedColumnType(int code, int version)
{
    // Before version 3, codes 19 to 25 move up by 3 and codes above 25 move up by 6.
    if (version < 3) {
        if (code > 25)
            code += 6;
        else if (code >= 19)
            code += 3;
    }
    struct TMove {
        int Version, Above, Gain;
    };
    static constexpr TMove moves[] = {{4, 31, 2}, {5, 33, 2},  {6, 35, 1},  {7, 36, 1},
                                      {9, 37, 1}, {11, 38, 1}, {12, 39, 1}, {14, 41, 2}};
    // Every step whose version is later than the file's applies, in order, and codes of 201 and
    // above never move. Code 32 in a version-3 file goes 34, 36, 37, 38, 39, 40, 41, then stops at
    // the last step, because 41 is not above 41.
    for (const TMove &m : moves)
        if (version < m.Version && code > m.Above && code < 201)
            code += m.Gain;
    return code;
}

bool KnownColumnType(int code)
{
    // A code outside these ranges makes ReadColumns blank the column.
    return code <= 75 || (code >= 112 && code <= 115) || (code >= 201 && code <= 220) ||
           (code >= 1001 && code <= 1010);
}

bool ReadColumns(const QStringList &values, int version, TReportTestDefinition &d)
{
    TValues v(values);
    // Before version 2, every speed column is switched off; a Speed Columns record later in the
    // section can still turn them on.
    if (version < 2)
        for (TSpeedColumn &s : d.Conditions.SpeedColumns)
            s.Use = false;
    for (TColumnData &col : d.Columns) {
        // Each column is filled in a copy and stored back only once all of its values have parsed.
        TColumnData c = col;
        const std::optional<qint64> type = v.Int();
        if (!type)
            return false;
        std::optional<QString> text;
        // From version 9, the header text follows its written length and is rebuilt by counting.
        // Older files end it at the closing ")".
        if (version >= 9) {
            const std::optional<qint64> length = v.Int();
            if (!length)
                return false;
            text = v.Counted(*length);
            if (text)
                *text = StripParentheses(*text);
        } else {
            text = v.Closing(); // the join took the parentheses off
        }
        if (!text)
            return false;
        // A lone line feed: the break the column set-up's editor gives back and the grid's
        // width measure splits at.
        c.Caption = NameFromFile(*text).replace(NotSign, QLatin1Char('\n'));
        std::optional<bool> flags[6];
        for (auto &f : flags)
            f = v.Bool();
        // The standard-deviation flag exists only from version 2; older columns take false.
        std::optional<bool> stdDev = version >= 2 ? v.Bool() : std::optional<bool>(false);
        const std::optional<double> multiplier = v.Real();
        const std::optional<double> offset = v.Real();
        // Every value is taken before any is checked, and a single missing one fails the whole
        // record.
        for (const auto &f : flags)
            if (!f)
                return false;
        if (!stdDev || !multiplier || !offset)
            return false;
        c.Max = *flags[0];
        c.Min = *flags[1];
        c.AvgFromStart = *flags[2];
        c.AvgBetween = *flags[3];
        c.Delta = *flags[4];
        c.ColAvg = *flags[5];
        c.StdDev = *stdDev;
        c.Multiplier = *multiplier;
        c.Offset = *offset;
        if (version >= 3) {
            uint8_t userText = 0;
            // Four booleans in order make bits 1, 2, 4 and 8, so true, false, false, true gives 9.
            for (uint8_t bit : {1, 2, 4, 8}) {
                const std::optional<bool> b = v.Bool();
                if (!b)
                    return false;
                userText |= *b ? bit : 0;
            }
            c.UserTextFlags = userText;
        }
        // Cleared first, so files older than version 6 never keep values from the definition they
        // were read into.
        c.MaxBetween = c.MinBetween = false;
        if (version >= 6) {
            const std::optional<bool> maxB = v.Bool();
            const std::optional<bool> minB = v.Bool();
            if (!maxB || !minB)
                return false;
            c.MaxBetween = *maxB;
            c.MinBetween = *minB;
        }
        // The range is checked before the cast to int, so a value too large for int fails the
        // record instead of being truncated.
        if (*type < INT32_MIN || *type > INT32_MAX)
            return false;
        c.ColType = MovedColumnType(int(*type), version);
        // An unknown type blanks only that column, with neutral scaling; the rest of the file
        // still loads.
        if (!KnownColumnType(c.ColType)) {
            qCWarning(lcReportTestFile) << "unknown column type" << c.ColType << "cleared";
            c.ColType = 0;
            c.Multiplier = 1.0;
            c.Offset = 0.0;
            c.Caption.clear();
        }
        col = c;
    }
    return true;
}

bool ReadSpeedColumns(const QStringList &values, TReportTestDefinition &d)
{
    TValues v(values);
    for (TSpeedColumn &s : d.Conditions.SpeedColumns) {
        const std::optional<QString> name = v.Closing();
        const std::optional<qint64> type = v.Int();
        const std::optional<double> start = v.Real();
        const std::optional<double> end = v.Real();
        const std::optional<bool> use = v.Bool();
        // A speed column type outside 0 to 4, or any missing value, fails the record.
        if (!name || !type || *type < 0 || *type > 4 || !start || !end || !use)
            return false;
        s.Name = NameFromFile(*name); // the join took the parentheses off
        s.ColumnType = uint8_t(*type);
        s.StartValue = *start;
        s.EndValue = *end;
        s.Use = *use;
    }
    return true;
}

bool ReadStores(const QStringList &values, int version, TReportTestDefinition &d)
{
    TValues v(values);
    int n = 0;
    for (TMemoryStores &store : d.Stores) {
        ++n;
        // When the values run out, each remaining store is reset and named after its position: a
        // record that holds two stores leaves the third as "M3".
        if (v.AtEnd()) {
            store.Name = QStringLiteral("M%1").arg(n);
            store.CapturedColumn = -1;
            store.CaptureFlags = 0;
            store.LineNumber = 0;
            continue;
        }
        const std::optional<QString> name = v.Closing();
        const std::optional<qint64> column = v.Int();
        uint8_t flags = 0;
        for (uint8_t bit : {1, 2, 4, 8}) {
            const std::optional<bool> b = v.Bool();
            if (!b)
                return false;
            flags |= *b ? bit : 0;
        }
        // The line number exists only from version 13; older stores take 0.
        std::optional<qint64> line = version >= 13 ? v.Int() : std::optional<qint64>(0);
        if (!name || !column || *column < -1 || !line || *line < 0 || *line > INT32_MAX)
            return false;
        // An earlier build moved a store bound to the grid's last column past the grid when a
        // column was inserted, and saved it so: that store alone loses its column, the rest of
        // the test still loads.
        qint64 captured = *column;
        if (captured >= ResultColumnCount) {
            qCWarning(lcReportTestFile).nospace()
                << "memory store " << n << " column " << captured << " past the grid, unbound";
            captured = -1;
        }
        store.Name = NameFromFile(*name);
        // A store with no capture flags is unbound, whatever column was read.
        store.CapturedColumn = flags ? int32_t(captured) : -1;
        store.CaptureFlags = flags;
        store.LineNumber = int32_t(*line);
    }
    return true;
}

bool ReadGate(TValues &v, TSplitRecord &gate)
{
    double *coords[] = {&gate.Long1, &gate.Lat1, &gate.Long2, &gate.Lat2};
    double read[4];
    // All four coordinates are read before any is stored, so a failed gate leaves the record's
    // coordinates unchanged. The order matches AppendGate.
    for (double &r : read) {
        const std::optional<double> x = v.Real();
        if (!x)
            return false;
        r = *x;
    }
    for (int i = 0; i < 4; ++i)
        *coords[i] = read[i];
    return true;
}

// `words` are the values as the line holds them: a name the earlier writer left bare, with a
// word in quotes, is counted with its quotes.
bool ReadGates(const QStringList &values, const QStringList &words, TReportTestDefinition &d)
{
    TValues v(values);
    if (!ReadGate(v, d.StartFinish) || !ReadGate(v, d.Finish))
        return false;
    const std::optional<qint64> count = v.Int();
    if (!count || *count < 0 || *count > 255)
        return false;
    // Index 0 stays a default record; splits occupy 1 to count, so at most 255 of them.
    d.Splits.assign(size_t(*count) + 1, TSplitRecord{});
    for (qint64 s = 1; s <= *count; ++s) {
        TSplitRecord &split = d.Splits[size_t(s)];
        const std::optional<qint64> length = v.Int();
        if (!length)
            return false;
        // The name is counted over the line's words, using the same cursor v.I, so the coordinates
        // that follow are read from values at the position where the name ended.
        const std::optional<QString> name = CountedJoin(words, v.I, *length);
        if (!name || !ReadGate(v, split))
            return false;
        split.Name = SplitNameFromFile(*name);
    }
    return true;
}

void AppendGate(TRecordLine &line, const TSplitRecord &gate)
{
    // Writes Long1, Lat1, Long2, Lat2, the order ReadGate reads them back in.
    line.Real(gate.Long1).Real(gate.Lat1).Real(gate.Long2).Real(gate.Lat2);
}
} // namespace

bool TestFileNameHolds(QChar c)
{
    // '}' is the only character refused; it closes a record, as the template lines show.
    return c != QLatin1Char('}');
}

QString NameOnOneLine(const QString &name)
{
    QString t = name;
    // The two-character break is replaced first, so it becomes one blank and not two.
    t.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t;
}

bool TestFileAutoSaveNameHolds(const QString &name)
{
    // A name the code page cannot hold would not come back as it was written.
    if (!std::all_of(name.begin(), name.end(), Win1252Holds))
        return false;
    // Written and read as the record does, with a value after it that the join must not take.
    TRecordLine line(QStringLiteral("AutoSave"));
    // Built and split exactly as the real autosave value is, including a value after it.
    line.Text(NameForFile(name, false)).Int(0);
    QStringList values;
    if (!SplitRecord(QStringLiteral("autosave - {"), line.Line(), values))
        return false;
    int index = 0;
    const std::optional<QString> back = BalancedJoin(values, index);
    // The join must stop exactly at the trailing 0 and must give back the very same name.
    return back && index == values.size() - 1 && NameFromFile(*back) == name;
}

void WriteReportGeneratorRecords(const TReportTestDefinition &definition, QStringList &lines,
                                 bool withGates)
{
    // Works on a copy because Fields takes its values by non-const reference, even though the
    // writer only reads them.
    TReportTestDefinition d = definition;
    const uint8_t beepBits = d.Conditions.Beep;
    // Bit 1 is the first flag, bit 2 the second and bit 4 the third, the same packing the reader
    // rebuilds.
    bool beep[3] = {(beepBits & 1) != 0, (beepBits & 2) != 0, (beepBits & 4) != 0};
    TRecordLine conditions(QStringLiteral("Test Conditions"));
    TConditionsWriter writer(conditions);
    Fields(writer, d, beep);
    lines << conditions.Line();

    TRecordLine speeds(QStringLiteral("Speed Columns"));
    // Speed column and store names are read back by the closing join, so the blanks after ")" are
    // protected here.
    for (const TSpeedColumn &s : d.Conditions.SpeedColumns)
        speeds.Text(NameForFile(s.Name))
            .Int(s.ColumnType)
            .Real(s.StartValue)
            .Real(s.EndValue)
            .Bool(s.Use);
    lines << speeds.Line();

    TRecordLine stores(QStringLiteral("Memory Stores"));
    for (const TMemoryStores &m : d.Stores) {
        stores.Text(NameForFile(m.Name)).Int(m.CapturedColumn);
        for (uint8_t bit : {1, 2, 4, 8})
            stores.Bool((m.CaptureFlags & bit) != 0);
        stores.Int(m.LineNumber);
    }
    lines << stores.Line();

    TRecordLine headers(QStringLiteral("Column Headers"));
    for (const TColumnData &c : d.Columns) {
        // The length is the text's size plus 2 for the parentheses, which ReadColumns strips after
        // counting the text back.
        const QString text = NameForFile(HeaderTextForFile(c.Caption), false);
        headers.Int(c.ColType).Int(text.size() + 2).Text(text);
        // Seven flags: ReadColumns reads the first six together and StdDev after them, in this
        // same order.
        for (bool b : {c.Max, c.Min, c.AvgFromStart, c.AvgBetween, c.Delta, c.ColAvg, c.StdDev})
            headers.Bool(b);
        headers.Real(c.Multiplier).Real(c.Offset);
        for (uint8_t bit : {1, 2, 4, 8})
            headers.Bool((c.UserTextFlags & bit) != 0);
        headers.Bool(c.MaxBetween).Bool(c.MinBetween);
    }
    lines << headers.Line();

    lines << TRecordLine(QStringLiteral("Extra Info")).Int(d.RowCount).Line();

    if (withGates) {
        TRecordLine gates(QStringLiteral("Start Finish Lines"));
        AppendGate(gates, d.StartFinish);
        AppendGate(gates, d.Finish);
        // Slot 0 is not a split, so an empty or one-element Splits gives a count of 0.
        const int count = std::max(0, int(d.Splits.size()) - 1);
        gates.Int(count);
        for (int s = 1; s <= count; ++s) {
            const TSplitRecord &split = d.Splits[size_t(s)];
            const QString name = SplitNameForFile(split.Name);
            // Written bare after its length; ReadGates counts its words back by that length.
            gates.Int(name.size()).Raw(name);
            AppendGate(gates, split);
        }
        lines << gates.Line();
    }
}

TReportReadResult ReadReportGeneratorRecords(const QStringList &fileLines,
                                             const TConfigVersions &versions, bool onlyGridAndGates,
                                             TReportTestDefinition &definition, QString &message)
{
    message.clear();
    // Without the section, the caller's definition is not touched and message stays empty.
    const int start = FindSectionStart(fileLines, HeadLine);
    if (start < 0)
        return TReportReadResult::NoSection;
    const int version = versions[ReportSectionVersionPosition - 1];
    // Every malformed record returns before the copy is moved back, so a failed read changes
    // nothing for the caller.
    TReportTestDefinition d = definition;
    const QString text = JoinFrom(fileLines, start);
    TRecordReader reader(text);
    const auto malformed = [&](const char *record) {
        message =
            QStringLiteral("%1: \"%2\"").arg(ReportText("IDS_TESTFILE_BAD"), QLatin1String(record));
        qCWarning(lcReportTestFile) << "malformed record" << record;
        return TReportReadResult::Malformed;
    };
    while (!reader.AtEnd()) {
        const std::optional<QString> record = reader.Next();
        if (!record)
            break;
        const QString lower = record->toLower();
        // A blank record or the next section's header ends the section.
        if (lower.trimmed().isEmpty() || lower.trimmed().startsWith(QLatin1Char('[')))
            break;
        QStringList values;
        QList<TValueSpan> spans;
        if (SplitRecord(QStringLiteral("test conditions - {"), *record, values, &spans)) {
            // In this mode, only Extra Info and Start Finish Lines are read; the other records are
            // skipped whole.
            if (onlyGridAndGates)
                continue;
            TTestConditions &c = d.Conditions;
            // Fields skips values newer than the file's version, so they are given defaults first
            // rather than keeping the previous test's values.
            if (version < 13)
                c.HideLineLines = false;
            if (version < 7)
                c.RepeatCount = 1;
            if (version < 5) {
                c.Beep = 0;
                c.HideEndLine = false;
                c.HideEndLineSpeed = 0.0;
            }
            if (version < 4)
                c.StartTriggerSpeedBelow = c.StartTriggerSpeedFrom = c.EndTriggerSpeedFrom =
                    c.EndTriggerSpeedBelow = 0.0;
            if (version < 10)
                c.StartCrossFinish = false;
            if (version < 9)
                c.LineMathsAllowReset = c.EndOfAcceleration = false;
            if (version < 12)
                c.TimeFormat = 0;
            // Starts from the current Beep, so a file too old to hold the three flags keeps the 0
            // set above.
            bool beep[3] = {(c.Beep & 1) != 0, (c.Beep & 2) != 0, (c.Beep & 4) != 0};
            TConditionsReader r(*record, values, spans, version, d);
            Fields(r, d, beep);
            if (r.Failed())
                return malformed("Test Conditions");
            c.Beep = uint8_t((beep[0] ? 1 : 0) | (beep[1] ? 2 : 0) | (beep[2] ? 4 : 0));
            // Checked after reading; AutoSave.Format also chooses the extension below, so a value
            // above 4 is refused.
            if (c.AccelUnits > 2 || c.TimeFormat > 1 || c.AutoSave.Format > 4)
                return malformed("Test Conditions");
            // The grid keeps at most ten comment rows; every user of the count (the writer, the
            // summaries, the grid) must see the same one.
            if (c.CommentRows < 0 || c.CommentRows > MaxCommentRows) {
                qCWarning(lcReportTestFile).nospace()
                    << "comment rows " << c.CommentRows << " held to 0.." << MaxCommentRows;
                c.CommentRows = std::clamp(c.CommentRows, 0, MaxCommentRows);
            }
            static const char *extensions[] = {".txt", ".csv", ".xls", ".html", ".doc"};
            // Format 0 gives ".txt", 1 ".csv" and so on up to 4, ".html" being 3 and ".doc" 4.
            c.AutoSave.Extension = QLatin1String(extensions[c.AutoSave.Format]);
            d.HasConditions = true;
        } else if (SplitRecord(QStringLiteral("speed columns - {"), *record, values)) {
            if (onlyGridAndGates)
                continue;
            if (!ReadSpeedColumns(values, d))
                return malformed("Speed Columns");
            d.HasSpeedColumns = true;
        } else if (SplitRecord(QStringLiteral("memory stores - {"), *record, values)) {
            if (onlyGridAndGates)
                continue;
            if (!ReadStores(values, version, d))
                return malformed("Memory Stores");
            d.HasStores = true;
        } else if (SplitRecord(QStringLiteral("column headers - {"), *record, values)) {
            if (onlyGridAndGates)
                continue;
            if (!ReadColumns(values, version, d))
                return malformed("Column Headers");
            d.HasColumns = true;
        } else if (SplitRecord(QStringLiteral("extra info - {"), *record, values)) {
            // Only the first value is used.
            const std::optional<qint64> rows =
                values.isEmpty() ? std::nullopt : RecordInt(values.first());
            if (!rows)
                return malformed("Extra Info");
            // The set-up offers 100 to 15000 result rows; a count outside (an unset one is 0)
            // leaves the grid as it is rather than the whole test unread.
            if (*rows >= 100 && *rows <= 15000) {
                d.RowCount = int(*rows);
                d.HasRowCount = true;
            } else {
                qCWarning(lcReportTestFile) << "row count" << *rows << "ignored";
            }
        } else if (SplitRecord(QStringLiteral("start finish lines - {"), *record, values, &spans)) {
            QStringList words;
            // Keeps each value's raw text from the line, so ReadGates can count split names the
            // way they were written.
            for (const TValueSpan &span : spans)
                words << record->mid(span.Begin, span.End - span.Begin);
            if (!ReadGates(values, words, d))
                return malformed("Start Finish Lines");
            d.HasGates = true;
        }
    }
    definition = std::move(d);
    return TReportReadResult::Read;
}

// ---- Built-in test templates ----

namespace
{
struct TTemplateColumn {
    int Type;
    // With a text id, the translated text is used and Fixed is ignored.
    const char *TextId; // nullptr: the fixed text
    const char *Fixed;
    const char *Suffix;
    bool ColumnAverage;
    // When set, the written length counts the text without its suffix.
    bool LengthWithoutSuffix;
};

struct TTemplate {
    const char *Name;
    const char *First;
    const char *Second;
    std::vector<TTemplateColumn> Columns;
};

// The conditions tail shared by two templates; it follows the results folder.
const char *const TriggerSecond =
    ") 0 0 0 0 0 0 0 0 0 0 0 0 -1 0 0 0 30 -1 -1 1 () () 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 "
    "0 1 () () 0 -1 () () 0 -1 () () 0 -1 0}";

const std::vector<TTemplate> &Templates()
{
    // Each template's conditions line is First, then the results folder, then Second: First ends
    // with "(" and Second starts with ")", so the folder sits between them.
    static const std::vector<TTemplate> templates = {
        {"Brake Trigger Test.hcf",
         "Test Conditions - {0 0 0 0 0 -1 0 0 0 0 0 10 0 0 0 1 0 0 0 0 0 0 0 0 0 -1 0 0 -1 0 0 0 0 "
         "0 0 0 0 1 80 10 -1 0 -1 0 () 0 () 0 0 0 0 (",
         TriggerSecond,
         {{24, nullptr, "use", "", false, false},
          {3, "IDS_CT_RUN", nullptr, "", false, false},
          {25, "IDS_CT_TRIGSPEED", nullptr, "", false, false},
          {1, "IDS_CT_TIME", nullptr, "", false, false},
          {2, "IDS_CT_DIST", nullptr, "(m)", true, false},
          {13, "IDS_CT_MFDD", nullptr, "(m/s\u00B2)", false, false},
          {14, "IDS_CT_CORRDIST", nullptr, "(m)", false, true},
          {23, "IDS_CT_GRAPH", nullptr, "", false, false}}},
        {"Circuit Test.hcf",
         "Test Conditions - {0 0 0 0 -1 0 0 0 0 0 0 10 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 "
         "-1 0 0 1 0 0 0 0 -1 0 () 0 () 0 1 0 0 (",
         ") 0 0 0 0 0 0 0 0 0 0 0 0 -1 0 0 0 0 -1 -1 1 () () 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 "
         "0 1 () () 0 -1 () () 0 -1 () () 0 -1 0}",
         {{3, "IDS_CT_RUN", nullptr, "", false, false},
          {1, "IDS_CT_TIME", nullptr, "", false, false},
          {27, "IDS_CT_VMAX", nullptr, "", false, false},
          {23, "IDS_CT_GRAPH", nullptr, "", false, false}}},
        {"Zero To Zero Test.hcf",
         "Test Conditions - {-1 0 -1 0 0 0 0 0 0 0 0 10 0 0 0 1 0 0 0 0 0 0 0 0 0 -1 0 0 -1 0 0 0 "
         "0 "
         "0 0 0 0 1 0 0 0 0 -1 0 () 0 () 0 0 0 0 (",
         ") 0 0 0 0 0 0 0 0 0 0 0 0 -1 0 0 -1 30 -1 -1 1 () () 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 "
         "0 0 1 () () 0 -1 () () 0 -1 () () 0 -1 0}",
         {{24, "IDS_USE", nullptr, "", false, false},
          {3, "IDS_CT_RUN", nullptr, "", false, false},
          {27, "IDS_CT_VMAX", nullptr, "", false, false},
          {1, "IDS_CT_TIME", nullptr, "", false, false},
          {2, "IDS_CT_DIST", nullptr, "(m)", false, false},
          {23, "IDS_CT_GRAPH", nullptr, "", false, false}}},
        {"Accel Test.hcf",
         "Test Conditions - {-1 0 0 0 0 0 0 0 0 0 -1 10 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 "
         "0 "
         "0 0 -1 1 0 0 0 0 -1 0 () 0 () 0 0 0 0 (",
         ") 0 0 0 0 0 0 0 0 0 0 0 0 -1 0 0 0 0 0 0 1 () () 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 "
         "1 () () 0 -1 () () 0 -1 () () 0 -1 0}",
         {{3, "IDS_CT_RUN", nullptr, "", false, false},
          {4, "IDS_CT_SPEED", nullptr, "(km/h)", false, false},
          {1, "IDS_CT_TIME", nullptr, "", false, false},
          {2, "IDS_CT_DIST", nullptr, "(m)", false, false},
          {23, "IDS_CT_GRAPH", nullptr, "", false, false},
          {5, "IDS_CT_DESC", nullptr, "", false, false}}},
        {"Brake Test.hcf",
         "Test Conditions - {-1 100 0 -1 0 0 0 0 0 0 0 10 0 0 0 1 0 0 0 0 0 0 0 0 0 -1 0 0 0 0 0 0 "
         "0 0 0 0 0 1 80 10 -1 0 -1 0 () 0 () 0 0 0 0 (",
         TriggerSecond,
         {{24, "IDS_USE", nullptr, "", false, false},
          {3, "IDS_CT_RUN", nullptr, "", false, false},
          {1, "IDS_CT_TIME", nullptr, "", false, false},
          {2, "IDS_CT_DIST", nullptr, "(m)", true, true},
          {23, "IDS_CT_GRAPH", nullptr, "", false, false}}},
    };
    return templates;
}

QString ColumnsLine(const TTemplate &t)
{
    const QString flags = QStringLiteral("0 0 0 0 0 0 0 1 0 0 0 0 0 0 0");
    // Differs from flags only in the sixth value, the column-average flag, which is -1 here.
    const QString averaged = QStringLiteral("0 0 0 0 0 -1 0 1 0 0 0 0 0 0 0");
    QStringList values;
    for (const TTemplateColumn &c : t.Columns) {
        const QString base = c.TextId ? ReportText(c.TextId) : QLatin1String(c.Fixed);
        const QString text = base + QString::fromUtf8(c.Suffix);
        // The 2 covers the parentheses added below. With LengthWithoutSuffix and a text "Dist",
        // the length is 6, and the counted join still takes all of "(Dist(m))", because that
        // single value already reaches 6.
        const qsizetype length = (c.LengthWithoutSuffix ? base.size() : text.size()) + 2;
        values << QString::number(c.Type) << QString::number(length)
               << QLatin1Char('(') + text + QLatin1Char(')')
               << (c.ColumnAverage ? averaged : flags);
    }
    // Columns past the template's own are written empty, up to the grid's column count.
    for (size_t i = t.Columns.size(); i < size_t(ResultColumnCount); ++i)
        values << QStringLiteral("0 2 ()") << flags;
    return QStringLiteral("Column Headers - {") + values.join(QLatin1Char(' ')) + QLatin1Char('}');
}

QStringList TestFileStart()
{
    // The config header, the list of saved sections, a blank line, then the section header that
    // the reader searches for.
    return {ConfigHeaderLine(), QStringLiteral("[Sections Saved]"),
            QStringLiteral("Report Generator Settings"), QString(), HeadLine};
}
} // namespace

int TestTemplateIndex(const QString &fileName)
{
    // Matches on the file name alone, ignoring the folder and letter case.
    const QString name = QFileInfo(fileName).fileName();
    for (size_t i = 0; i < Templates().size(); ++i)
        if (name.compare(QLatin1String(Templates()[i].Name), Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QStringList TestTemplateLines(int index, const QString &resultsFolder)
{
    QStringList lines = TestFileStart();
    // An unknown index gives only the file start, with no records.
    if (index < 0 || index >= int(Templates().size()))
        return lines;
    const TTemplate &t = Templates()[size_t(index)];
    // The folder lies under the user's home, whatever its name holds: written as a saved test's
    // autosave name so that it comes back as it is, or left out where no test file could give
    // it back, so that the built-in test still loads.
    QString folder;
    if (TestFileAutoSaveNameHolds(resultsFolder))
        folder = NameForFile(resultsFolder, false);
    else
        qCWarning(lcReportTestFile) << "results folder" << resultsFolder << "left out of" << t.Name
                                    << "- a test file cannot hold it";
    lines << QLatin1String(t.First) + folder + QLatin1String(t.Second) << ColumnsLine(t);
    return lines;
}

QString SavedTestsFolder()
{
    // Saved tests are kept under the application's writable data location.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/Saved Tests");
}

QString DefaultResultsFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString autoSave = data + QStringLiteral("/RepGen AutoSave");
    // If the autosave folder cannot be created, results go under the data location itself.
    return (QDir().mkpath(autoSave) ? autoSave : data) + QStringLiteral("/Results");
}

bool WriteDefaultTestFile(const QString &folder, const QString &name, const QString &resultsFolder,
                          QString &message)
{
    // Qt's mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        message = ReportText("IDS_CANTCREATEDIR") + QStringLiteral(" ") + folder;
        return false;
    }
    QString error;
    // Only the file-name part of name is used; a name matching no template gets only the file
    // start.
    if (!WriteConfigLines(QDir(folder).filePath(QFileInfo(name).fileName()),
                          TestTemplateLines(TestTemplateIndex(name), resultsFolder), &error)) {
        qCWarning(lcReportTestFile) << "cannot write test template" << name << error;
        message = ReportText("IDS_DEFAULTTESTERROR");
        return false;
    }
    return true;
}

QString EnsureTestTemplate(const QString &folder, const QString &name, const QString &resultsFolder,
                           QString &message)
{
    const QString path = QDir(folder).filePath(QFileInfo(name).fileName());
    // An existing file is kept only when it reads, is non-empty, has a header that parses and has
    // a report section version at least the current one. Otherwise it is written again from the
    // template.
    if (const std::optional<QStringList> lines = ReadConfigLines(path); lines && !lines->isEmpty())
        if (const auto versions = ParseConfigHeader(lines->first(), WrittenConfigVersions))
            if ((*versions)[ReportSectionVersionPosition - 1] >= ReportSectionVersion)
                return path;
    if (!WriteDefaultTestFile(folder, name, resultsFolder, message))
        return QString();
    return path;
}
