#include "live/LiveWindowRecord.h"

#include "platform/NumberFormat.h"
#include "platform/Translations.h"

#include <QStringList>

#include <vector>

bool IsKnownDisplayType(int type)
{
    return type == DisplayNumerical || type == DisplayLineGraph || type == DisplayLevelBar ||
           type == DisplayMeter || type == DisplayCompass || type == DisplayText;
}

bool TDAXOLiveData::SameSettings(const TDAXOLiveData &o) const
{
    return Channel == o.Channel && DisplayType == o.DisplayType && LowAlertOn == o.LowAlertOn &&
           LowColour == o.LowColour && LowValue == o.LowValue && RangeMin == o.RangeMin &&
           RangeMax == o.RangeMax && HighAlertOn == o.HighAlertOn && HighColour == o.HighColour &&
           HighValue == o.HighValue && WindowRect == o.WindowRect && Caption == o.Caption &&
           OnlyWhenMoving == o.OnlyWhenMoving && DisplayColour == o.DisplayColour &&
           BackgroundColour == o.BackgroundColour && ElementCount == o.ElementCount &&
           DigitFormat == o.DigitFormat && AutoRange == o.AutoRange &&
           SmoothLevel == o.SmoothLevel && BeepFlags == o.BeepFlags && ExtraTraces == o.ExtraTraces;
}

TDAXOLiveData NewNumericalRecord()
{
    return TDAXOLiveData{};
}

void CopyRangeAndAlerts(const TDAXOLiveData *from, TDAXOLiveData &to)
{
    const TDAXOLiveData defaults;
    const TDAXOLiveData &f = from ? *from : defaults;
    to.LowAlertOn = f.LowAlertOn;
    to.LowColour = f.LowColour;
    to.LowValue = f.LowValue;
    to.HighAlertOn = f.HighAlertOn;
    to.HighColour = f.HighColour;
    to.HighValue = f.HighValue;
    to.RangeMax = f.RangeMax;
    to.RangeMin = f.RangeMin;
    to.BeepFlags = f.BeepFlags;
    if (!from)
        to.DisplayColour = ColourLime;
}

namespace
{
const TTranslationEntry kLineTexts[] = {
    {"IDS_LAYOUTVERSION", "Desktop format version %1 is not supported",
     "La version %1 du format de bureau n'est pas prise en charge",
     "Die Desktop-Formatversion %1 wird nicht unterstützt",
     "La versione %1 del formato desktop non è supportata"},
    {"IDS_NOTLIVELINE", "The line is not a live window line",
     "La ligne n'est pas une ligne de fenêtre en direct", "Die Zeile ist keine Live-Fenster-Zeile",
     "La riga non è una riga di finestra dal vivo"},
    {"IDS_DAMAGEDLINE", "The live window line is damaged",
     "La ligne de fenêtre en direct est endommagée", "Die Live-Fenster-Zeile ist beschädigt",
     "La riga della finestra dal vivo è danneggiata"},
    {"IDS_DAMAGEDTRACE", "A trace of the live window line is damaged",
     "Une courbe de la ligne de fenêtre en direct est endommagée",
     "Eine Kurve der Live-Fenster-Zeile ist beschädigt",
     "Una traccia della riga della finestra dal vivo è danneggiata"},
};
const TTranslationRegistrar kLineRegistrar("TDAXOLiveData", kLineTexts);

QString LineText(const char *id)
{
    return Tr("TDAXOLiveData", id);
}

constexpr int MaxCoordinate = 1000000;

QString Bool(bool on)
{
    return on ? QStringLiteral("-1") : QStringLiteral("0");
}

QString Number(double value)
{
    return FormatGeneral(value, 15, '.');
}

// The desktop file is read line by line: a caption or trace name holding a line break (a report
// column's two-line header) would cut its window's line in two. Each break form goes as one "¬",
// the mark the report test files keep header breaks with, and comes back as the lone line feed
// the column set-up's editor gives.
const QChar BreakMark(0x00AC);

QString TextForLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), BreakMark);
    text.replace(QLatin1Char('\r'), BreakMark);
    text.replace(QLatin1Char('\n'), BreakMark);
    return text;
}

QString TextFromLine(QString text)
{
    return text.replace(BreakMark, QLatin1Char('\n'));
}

// Tokens of a line after its frame. A caption or trace name is free text written as
// "(" + text + ")" among space-separated fields, so it may span tokens. Where its parentheses
// balance, the balance tells where it ends, as every desktop reader has found it; where they do
// not ("Best :-)", "Temp (oil (C)"), it ends at the first token closing with ")" after which the
// rest of the line still reads. Both are worked out for the whole line at once, so a line of a
// large file costs time in proportion to its length, however its brackets fall.
class TLineTokens
{
public:
    explicit TLineTokens(QStringList tokens) : FTokens(std::move(tokens))
    {
        const qsizetype n = FTokens.size();
        // Depth before each token, and for each position the next one whose depth is not higher:
        // a text starting there has balanced (or fallen below) just before it.
        std::vector<qint64> depth(size_t(n) + 1, 0);
        for (qsizetype i = 0; i < n; ++i)
            depth[size_t(i) + 1] = depth[size_t(i)] + FTokens[i].count(QLatin1Char('(')) -
                                   FTokens[i].count(QLatin1Char(')'));
        FBalanced.assign(size_t(n), -1);
        std::vector<qsizetype> stack;
        for (qsizetype i = n; i >= 0; --i) {
            while (!stack.empty() && depth[size_t(stack.back())] > depth[size_t(i)])
                stack.pop_back();
            if (i < n && !stack.empty() && depth[size_t(stack.back())] == depth[size_t(i)] &&
                Closes(stack.back() - 1))
                FBalanced[size_t(i)] = stack.back() - 1;
            stack.push_back(i);
        }
    }

    qsizetype Size() const { return FTokens.size(); }
    const QString &At(qsizetype i) const { return FTokens[i]; }

    bool Opens(qsizetype i) const { return i < Size() && FTokens[i].startsWith(QLatin1Char('(')); }
    bool Closes(qsizetype i) const { return i < Size() && FTokens[i].endsWith(QLatin1Char(')')); }

    // The last token of the text opening at `begin` when its parentheses balance.
    std::optional<qsizetype> BalancedClose(qsizetype begin) const
    {
        if (!Opens(begin) || FBalanced[size_t(begin)] < 0)
            return std::nullopt;
        return FBalanced[size_t(begin)];
    }

    // The text from `begin` to `close`, both included, without its brackets.
    QString Text(qsizetype begin, qsizetype close) const
    {
        const QString joined = FTokens.mid(begin, close - begin + 1).join(QLatin1Char(' '));
        return joined.mid(1, joined.size() - 2);
    }

    // The (name) channel pairs from `begin` to the end of the line, names ending where their
    // parentheses balance; with `anyClose` also where they do not, should the balance fail.
    std::optional<QList<TExtraData>> Traces(qsizetype begin, bool anyClose) const
    {
        if (anyClose)
            FindTraces();
        QList<TExtraData> traces;
        qsizetype i = begin;
        while (i < Size()) {
            std::optional<qsizetype> close = BalancedClose(i);
            if (anyClose && !(close && PairCloses(*close)))
                close = FTracesFrom[size_t(i)] ? std::optional(FFirstPairClose[size_t(i)])
                                               : std::nullopt;
            const std::optional<int> channel = close && *close + 1 < Size()
                                                   ? ParseInt(QStringView(FTokens[*close + 1]))
                                                   : std::nullopt;
            if (!channel)
                return std::nullopt;
            traces.append({Text(i, *close), *channel});
            i = *close + 2;
        }
        return traces;
    }
    // Whether Traces(begin, true) reads.
    bool TracesFrom(qsizetype begin) const
    {
        FindTraces();
        return FTracesFrom[size_t(begin)];
    }

private:
    // Worked out from the end of the line back: whether the pairs from each position read, and
    // the first token closing a name there after which a channel and more readable pairs follow.
    void FindTraces() const
    {
        if (!FTracesFrom.empty())
            return;
        const qsizetype n = Size();
        FTracesFrom.assign(size_t(n) + 2, false);
        FFirstPairClose.assign(size_t(n) + 1, -1);
        FTracesFrom[size_t(n)] = true;
        for (qsizetype i = n - 1; i >= 0; --i) {
            FFirstPairClose[size_t(i)] = PairCloses(i) ? i : FFirstPairClose[size_t(i) + 1];
            FTracesFrom[size_t(i)] = Opens(i) && FFirstPairClose[size_t(i)] >= 0;
        }
    }
    // Token `close` may end a name: a channel follows it, then pairs that read (from the tables
    // FindTraces is filling, already known for every later position).
    bool PairCloses(qsizetype close) const
    {
        return Closes(close) && close + 1 < Size() &&
               ParseInt(QStringView(FTokens[close + 1])).has_value() &&
               FTracesFrom[size_t(close) + 2];
    }

    QStringList FTokens;
    std::vector<qsizetype> FBalanced; // last token of the balanced text opening there, or -1
    mutable std::vector<bool> FTracesFrom;
    mutable std::vector<qsizetype> FFirstPairClose;
};

// Reads typed fields one after the other; one that fails clears Ok and the rest read nothing,
// which keeps trying every end of a caption cheap.
struct TFieldReader {
    const TLineTokens &Tokens;
    qsizetype Pos = 0;
    bool Ok = true;

    std::optional<QString> Next()
    {
        if (!Ok || Pos >= Tokens.Size())
            return std::nullopt;
        return Tokens.At(Pos++);
    }
    int Integer()
    {
        const std::optional<QString> t = Next();
        const std::optional<int> v = t ? ParseInt(QStringView(*t)) : std::nullopt;
        Ok = Ok && v.has_value();
        return v.value_or(0);
    }
    double Real()
    {
        const std::optional<QString> t = Next();
        const std::optional<double> v = t ? ParseDouble(QStringView(*t), '.') : std::nullopt;
        Ok = Ok && v.has_value();
        return v.value_or(0.0);
    }
    uint8_t Boolean() { return Integer() != 0 ? 1 : 0; }
    uint32_t Colour()
    {
        const std::optional<QString> t = Next();
        const std::optional<uint32_t> v = t ? ParseColourText(*t) : std::nullopt;
        Ok = Ok && v.has_value();
        return v.value_or(0);
    }
};

// The fields between the caption and the traces, from `begin`; the position after them.
std::optional<qsizetype> ReadFixedFields(const TLineTokens &tokens, qsizetype begin, int version,
                                         TDAXOLiveData &r)
{
    TFieldReader f{tokens, begin};
    r.Channel = f.Integer();
    r.DisplayType = uint8_t(f.Integer());
    r.ElementCount = f.Integer();
    r.RangeMin = f.Real();
    r.RangeMax = f.Real();
    r.OnlyWhenMoving = f.Boolean();
    r.AutoRange = f.Boolean();
    r.DigitFormat = uint32_t(f.Integer());
    r.DisplayColour = f.Colour();
    r.BackgroundColour = version >= 3 ? f.Colour() : ColourBlack;
    r.HighAlertOn = f.Boolean();
    r.HighColour = f.Colour();
    r.HighValue = f.Real();
    r.LowAlertOn = f.Boolean();
    r.LowColour = f.Colour();
    r.LowValue = f.Real();
    r.SmoothLevel = f.Integer();
    r.BeepFlags = 0;
    if (version >= 4) {
        if (f.Boolean())
            r.BeepFlags |= BeepAbove;
        if (f.Boolean())
            r.BeepFlags |= BeepBelow;
        if (f.Boolean())
            r.BeepFlags |= BeepBetween;
    }
    if (!f.Ok)
        return std::nullopt;
    return f.Pos;
}

// The caption and what follows it, for a line whose brackets do not balance: the first end of
// the caption (the balanced one before the others) after which the fields read and the rest
// reads as pairs, which only a line graph keeps.
bool ReadUnbalanced(const TLineTokens &tokens, qsizetype captionAt, int version, TDAXOLiveData &r)
{
    if (!tokens.Opens(captionAt))
        return false;
    auto tryClose = [&](qsizetype close) {
        const std::optional<qsizetype> rest = ReadFixedFields(tokens, close + 1, version, r);
        if (!rest || !tokens.TracesFrom(*rest))
            return false;
        r.Caption = tokens.Text(captionAt, close);
        r.ExtraTraces =
            r.DisplayType == DisplayLineGraph ? *tokens.Traces(*rest, true) : QList<TExtraData>();
        return true;
    };
    const std::optional<qsizetype> balanced = tokens.BalancedClose(captionAt);
    if (balanced && tryClose(*balanced))
        return true;
    for (qsizetype close = captionAt; close < tokens.Size(); ++close)
        if (close != balanced && tokens.Closes(close) && tryClose(close))
            return true;
    return false;
}

} // namespace

QString WriteLayoutLine(const TDAXOLiveData &r)
{
    const QRect &w = r.WindowRect;
    QStringList f;
    f << QString::number(w.top()) << QString::number(w.left()) << QString::number(w.height())
      << QString::number(w.width());
    f << QLatin1Char('(') + TextForLine(r.Caption) + QLatin1Char(')');
    f << QString::number(r.Channel) << QString::number(r.DisplayType)
      << QString::number(r.ElementCount) << Number(r.RangeMin) << Number(r.RangeMax)
      << Bool(r.OnlyWhenMoving)
      << Bool(r.AutoRange)
      // Signed, as the reader takes it: every value the field can hold comes back.
      << QString::number(int32_t(r.DigitFormat)) << ColourText(r.DisplayColour)
      << ColourText(r.BackgroundColour) << Bool(r.HighAlertOn) << ColourText(r.HighColour)
      << Number(r.HighValue) << Bool(r.LowAlertOn) << ColourText(r.LowColour) << Number(r.LowValue)
      << QString::number(r.SmoothLevel) << Bool(r.BeepFlags & BeepAbove)
      << Bool(r.BeepFlags & BeepBelow) << Bool(r.BeepFlags & BeepBetween);
    if (r.DisplayType == DisplayLineGraph)
        for (const TExtraData &t : r.ExtraTraces)
            f << QLatin1Char('(') + TextForLine(t.Name) + QLatin1Char(')')
              << QString::number(t.Channel);
    return QStringLiteral("Live Data - {") + f.join(QLatin1Char(' ')) + QLatin1Char('}');
}

TLayoutLineResult ReadLayoutLine(const QString &line, int version)
{
    TLayoutLineResult result;
    if (version >= 5 || version < 1) {
        result.Error = LineText("IDS_LAYOUTVERSION").arg(version);
        return result;
    }
    static const QString head = QStringLiteral("Live Data - {");
    // Desktop readers find these lines whatever their case, and editors leave blanks around.
    const QString text = line.trimmed();
    if (!text.startsWith(head, Qt::CaseInsensitive) || !text.endsWith(QLatin1Char('}'))) {
        result.Error = LineText("IDS_NOTLIVELINE");
        return result;
    }
    const TLineTokens tokens(
        text.mid(head.size(), text.size() - head.size() - 1).split(QLatin1Char(' ')));
    TFieldReader rect{tokens};
    const int top = rect.Integer();
    const int left = rect.Integer();
    const int height = rect.Integer();
    const int width = rect.Integer();
    // A rectangle no screen has is a damaged line (and would overflow the rectangle's sums).
    for (int v : {top, left, height, width})
        rect.Ok = rect.Ok && v > -MaxCoordinate && v < MaxCoordinate;
    if (!rect.Ok) {
        result.Error = LineText("IDS_DAMAGEDLINE");
        return result;
    }
    TDAXOLiveData r;
    r.WindowRect = QRect(left, top, width, height);

    const qsizetype captionAt = rect.Pos;
    const std::optional<qsizetype> close = tokens.BalancedClose(captionAt);
    const std::optional<qsizetype> rest =
        close ? ReadFixedFields(tokens, *close + 1, version, r) : std::nullopt;
    if (rest) {
        r.Caption = tokens.Text(captionAt, *close);
        if (r.DisplayType == DisplayLineGraph) {
            const std::optional<QList<TExtraData>> traces = tokens.Traces(*rest, false);
            if (traces)
                r.ExtraTraces = *traces;
            else if (!ReadUnbalanced(tokens, captionAt, version, r)) {
                result.Error = LineText("IDS_DAMAGEDTRACE");
                return result;
            }
        }
    } else if (!ReadUnbalanced(tokens, captionAt, version, r)) {
        result.Error = LineText("IDS_DAMAGEDLINE");
        return result;
    }
    if (!IsKnownDisplayType(r.DisplayType))
        return result; // skipped: nothing to open, nothing wrong
    r.Caption = TextFromLine(r.Caption);
    for (TExtraData &t : r.ExtraTraces)
        t.Name = TextFromLine(t.Name);
    result.Record = r;
    return result;
}
