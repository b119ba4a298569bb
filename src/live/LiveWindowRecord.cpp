#include "live/LiveWindowRecord.h"

#include "platform/NumberFormat.h"
#include "platform/Translations.h"

#include <QStringList>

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

// Tokens of a line after its frame, with the parenthesised texts taken back together.
class TTokens
{
public:
    explicit TTokens(QStringList tokens) : FTokens(std::move(tokens)) {}

    bool AtEnd() const { return FPos >= FTokens.size(); }

    std::optional<QString> Next()
    {
        if (AtEnd())
            return std::nullopt;
        return FTokens[FPos++];
    }
    // A text written as " (" + text + ") ": tokens joined again until the parentheses balance.
    std::optional<QString> Bracketed()
    {
        if (AtEnd() || !FTokens[FPos].startsWith(QLatin1Char('(')))
            return std::nullopt;
        QString joined;
        int depth = 0;
        while (!AtEnd()) {
            const QString &t = FTokens[FPos++];
            if (!joined.isEmpty() || depth > 0)
                joined += QLatin1Char(' ');
            joined += t;
            depth += int(t.count(QLatin1Char('('))) - int(t.count(QLatin1Char(')')));
            if (depth <= 0)
                break;
        }
        if (depth != 0 || !joined.endsWith(QLatin1Char(')')))
            return std::nullopt;
        return joined.mid(1, joined.size() - 2);
    }

private:
    QStringList FTokens;
    qsizetype FPos = 0;
};

} // namespace

QString WriteLayoutLine(const TDAXOLiveData &r)
{
    const QRect &w = r.WindowRect;
    QStringList f;
    f << QString::number(w.top()) << QString::number(w.left()) << QString::number(w.height())
      << QString::number(w.width());
    f << QLatin1Char('(') + r.Caption + QLatin1Char(')');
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
            f << QLatin1Char('(') + t.Name + QLatin1Char(')') << QString::number(t.Channel);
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
    TTokens tokens(text.mid(head.size(), text.size() - head.size() - 1).split(QLatin1Char(' ')));
    bool ok = true;
    auto integer = [&]() -> int {
        const std::optional<QString> t = tokens.Next();
        const std::optional<int> v = t ? ParseInt(QStringView(*t)) : std::nullopt;
        ok = ok && v.has_value();
        return v.value_or(0);
    };
    auto real = [&]() -> double {
        const std::optional<QString> t = tokens.Next();
        const std::optional<double> v = t ? ParseDouble(QStringView(*t), '.') : std::nullopt;
        ok = ok && v.has_value();
        return v.value_or(0.0);
    };
    auto boolean = [&]() -> uint8_t { return integer() != 0 ? 1 : 0; };
    auto colour = [&]() -> uint32_t {
        const std::optional<QString> t = tokens.Next();
        const std::optional<uint32_t> v = t ? ParseColourText(*t) : std::nullopt;
        ok = ok && v.has_value();
        return v.value_or(0);
    };

    TDAXOLiveData r;
    const int top = integer();
    const int left = integer();
    const int height = integer();
    const int width = integer();
    // A rectangle no screen has is a damaged line (and would overflow the rectangle's sums).
    for (int v : {top, left, height, width})
        ok = ok && v > -MaxCoordinate && v < MaxCoordinate;
    if (ok)
        r.WindowRect = QRect(left, top, width, height);
    const std::optional<QString> caption = tokens.Bracketed();
    ok = ok && caption.has_value();
    r.Caption = caption.value_or(QString());
    r.Channel = integer();
    const int type = integer();
    r.DisplayType = uint8_t(type);
    r.ElementCount = integer();
    r.RangeMin = real();
    r.RangeMax = real();
    r.OnlyWhenMoving = boolean();
    r.AutoRange = boolean();
    r.DigitFormat = uint32_t(integer());
    r.DisplayColour = colour();
    r.BackgroundColour = version >= 3 ? colour() : ColourBlack;
    r.HighAlertOn = boolean();
    r.HighColour = colour();
    r.HighValue = real();
    r.LowAlertOn = boolean();
    r.LowColour = colour();
    r.LowValue = real();
    r.SmoothLevel = integer();
    r.BeepFlags = 0;
    if (version >= 4) {
        if (boolean())
            r.BeepFlags |= BeepAbove;
        if (boolean())
            r.BeepFlags |= BeepBelow;
        if (boolean())
            r.BeepFlags |= BeepBetween;
    }
    if (!ok) {
        result.Error = LineText("IDS_DAMAGEDLINE");
        return result;
    }
    if (r.DisplayType == DisplayLineGraph) {
        while (!tokens.AtEnd()) {
            const std::optional<QString> name = tokens.Bracketed();
            const int channel = integer();
            if (!name || !ok) {
                result.Error = LineText("IDS_DAMAGEDTRACE");
                return result;
            }
            r.ExtraTraces.append({*name, channel});
        }
    }
    if (!IsKnownDisplayType(type))
        return result; // skipped: nothing to open, nothing wrong
    result.Record = r;
    return result;
}
