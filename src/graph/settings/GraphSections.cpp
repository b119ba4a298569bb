#include "graph/settings/GraphSections.h"

#include "config/ConfigFormat.h"
#include "core/model/ChannelCatalogue.h"
#include "graph/model/ChannelObject.h"
#include "graph/model/GraphChannels.h"
#include "live/LiveWindowRecord.h"
#include "platform/Translations.h"
#include "platform/Win1252.h"

#include <QLoggingCategory>
#include <QStandardPaths>

#include <algorithm>
#include <variant>

Q_LOGGING_CATEGORY(lcGraphSections, "graph.sections")

namespace
{
// ComposeGraphSettingsFile writes the first two heads; [Graph Runs] is only looked for when
// reading here.
const QString ChannelAxisHead = QStringLiteral("[Channel / Axis]");
const QString AdvancedGraphHead = QStringLiteral("[Advanced Graph]");
const QString GraphRunsHead = QStringLiteral("[Graph Runs]");

// The standard channels' keys in the order they are written, with the graph channel each one
// sets (-1: velocity, which the graph draws on its left axis). Read in a different order (see
// ReadOrder): a longer key must be tried before the shorter one it contains.
struct TChannelKey {
    const char *Key;
    int GraphChannel;
};
// The table sets the record order on save: Elapsed Time (17) comes before Distance (16), so record
// order and graph channel number differ there.
const TChannelKey WriteOrder[] = {
    {"Velocity", -1},
    {"Latacc", 0},
    {"Longacc", 1},
    {"Heading", 2},
    {"Height", 3},
    {"Rel Height", 4},
    {"Vert Velocity", 5},
    {"Sats", 6},
    {"Glonass Sats", 7},
    {"GPS Sats", 8},
    {"Yaw", 9},
    {"Yaw Latacc", 10},
    {"Y Data", 11},
    {"X Data", 12},
    {"Trigger Status", 13},
    {"DGPS Status", 14},
    {"Time", 15},
    {"Elapsed Time", 17},
    {"Distance", 16},
    {"Turn Radius", 18},
    {"Slip Angle", 19},
    {"Velocity Quality", 20},
    {"Centre Line Deviation", 21},
    {"Solution Type", 22},
    {"RMS Error Position", 23},
};
// Each key is tried with " - {" appended, so "yaw - {" never lies inside "Yaw Latacc - {", but
// "latacc - {" does. That is why "yaw latacc" comes before "latacc", "vert velocity" before
// "velocity", "glonass sats" and "gps sats" before "sats", and "elapsed time" before "time". Every
// entry is a lowered WriteOrder key, so GraphChannelOfKey finds each one.
const char *const ReadOrder[] = {
    "vert velocity",
    "velocity",
    "longacc",
    "heading",
    "rel height",
    "height",
    "glonass sats",
    "gps sats",
    "sats",
    "yaw",
    "yaw latacc",
    "latacc",
    "y data",
    "x data",
    "trigger status",
    "dgps status",
    "elapsed time",
    "time",
    "distance",
    "turn radius",
    "slip angle",
    "velocity quality",
    "centre line deviation",
    "solution type",
    "rms error position",
};

// Searches WriteOrder by lowered key. -1 is velocity and -2 is no such key, which WithGraphChannel
// would also send to speed, since it only tests for a negative number.
int GraphChannelOfKey(const QString &lowerKey)
{
    for (const TChannelKey &k : WriteOrder)
        if (QString::fromLatin1(k.Key).toLower() == lowerKey)
            return k.GraphChannel;
    return -2;
}

// A negative number calls f on the speed channel. Any other number calls it on the object that
// WithChannelObject finds for that graph channel's id in GraphChannelDef.
template <typename F> void WithGraphChannel(TGlobalVariables &model, int graphChannel, F &&f)
{
    if (graphChannel < 0)
        f(model.StandardChannel.Speed);
    else
        WithChannelObject(model, GraphChannelDef(graphChannel).ChannelId, f);
}

// The values of one record, taken in order; the first that does not convert fails the rest.
class TValueCursor
{
public:
    // The cursor holds a reference, not a copy. The readers build it on an empty list and fill
    // that list with SplitRecord afterwards, so it sees the list as it stands at each call and
    // must not outlive it.
    explicit TValueCursor(const QStringList &values) : FValues(values) {}
    bool Ok() const { return FOk; }
    int Index() const { return FIndex; }
    void SetIndex(int index) { FIndex = index; }
    // Int, Real, Bool and Colour each take the next value and advance. Once Ok is false they
    // return 0, 0.0, false or 0 without reading, so a reader can take a whole record and check Ok
    // once.
    qint64 Int()
    {
        const std::optional<qint64> v = FOk ? Token(RecordInt) : std::nullopt;
        return v.value_or(0);
    }
    double Real()
    {
        const std::optional<double> v =
            FOk ? Token([](const QString &t) { return RecordReal(t); }) : std::nullopt;
        return v.value_or(0.0);
    }
    bool Bool()
    {
        const std::optional<bool> v = FOk ? Token(RecordBool) : std::nullopt;
        return v.value_or(false);
    }
    uint32_t Colour()
    {
        const std::optional<uint32_t> v = FOk ? Token(ParseColourText) : std::nullopt;
        return v.value_or(0);
    }
    // Hands the values from the current index to ClosingJoin, and no result clears Ok. After an
    // earlier failure it returns empty without trying.
    QString Text()
    {
        if (!FOk)
            return QString();
        const std::optional<QString> t = ClosingJoin(FValues, FIndex);
        FOk = t.has_value();
        return t.value_or(QString());
    }

private:
    // Running out of values fails just as an unconvertible value does. The index advances even
    // when parse fails.
    template <typename Parse> auto Token(Parse parse) -> decltype(parse(QString()))
    {
        if (FIndex >= FValues.size()) {
            FOk = false;
            return std::nullopt;
        }
        auto v = parse(FValues[FIndex++]);
        FOk = v.has_value();
        return v;
    }

    const QStringList &FValues;
    int FIndex = 0;
    bool FOk = true;
};

// The section's records: from its head line to the next section's head.
std::optional<QString> SectionText(const QStringList &fileLines, const QString &head)
{
    // A negative start means no such section. The records run from start to the first line
    // beginning with "[" or to the end, joined into one text for TRecordReader.
    const int start = FindSectionStart(fileLines, head);
    if (start < 0)
        return std::nullopt;
    int end = start;
    while (end < fileLines.size() && !fileLines[end].startsWith(QLatin1Char('[')))
        ++end;
    return JoinFrom(fileLines.mid(start, end - start), 0);
}

// The text after `key` (lower case) up to the next blank: a record's number; nothing when the
// record is not one of `key`.
std::optional<QString> NumberedKey(const QString &key, const QString &record)
{
    // The record is lowered so keys match in any case, and the key may sit anywhere in it. For
    // "Extra Axis 12 - {...}" and key "extra axis ", from is 11 and the next blank is at 13,
    // giving "12".
    const QString lower = record.toLower();
    const qsizetype at = lower.indexOf(key);
    if (at < 0)
        return std::nullopt;
    const qsizetype from = at + key.size();
    qsizetype end = lower.indexOf(QLatin1Char(' '), from);
    if (end < 0)
        end = lower.size();
    return lower.mid(from, end - from);
}

QString Malformed(const QString &record)
{
    return QStringLiteral("Invalid value in record: ") + record.trimmed();
}

// The seven values go in the order ReadChannel takes them: visible as a flag, axis index,
// smoothing, then the colours of runs 1 to 4.
template <typename C> void AppendChannel(TRecordLine &line, const C &c)
{
    line.Bool(c.Visible != 0).Int(c.AxisIndex).Int(c.Smoothing);
    for (int r = 1; r <= 4; ++r)
        line.Raw(ColourText(c.GetRunColour(r)));
}

// Visible, axis index, smoothing and the four colours; false when a value does not convert
// (what came before is applied).
template <typename C> bool ReadChannel(TValueCursor &v, C &c)
{
    // Each value is applied as soon as it converts. A bad axis index, for example, leaves the new
    // Visible in place and axis, smoothing and colours as they were.
    const bool visible = v.Bool();
    if (!v.Ok())
        return false;
    c.SetVisible(visible ? 1 : 0);
    const qint64 axis = v.Int();
    if (!v.Ok())
        return false;
    c.SetAxisIndex(int32_t(axis));
    const qint64 smoothing = v.Int();
    if (!v.Ok())
        return false;
    c.SetSmoothing(int32_t(smoothing));
    for (int r = 1; r <= 4; ++r) {
        const uint32_t colour = v.Colour();
        if (!v.Ok())
            return false;
        c.SetRunColour(r, colour);
    }
    return true;
}

// Main and extra record keys for the chart's four texts, indexed like TAdvancedGraph::Texts.
const char *const TextKeys[4][2] = {
    {"Chart Title", "Extra Title Info"},
    {"Subtitle", "Extra SubTitle Info"},
    {"SubFoot", "Extra SubFoot Info"},
    {"Footnote", "Extra Footnote Info"},
};
// Joins a text's lines into one record value on save and splits them again on read.
const QChar LineSeparator(0xAC);

// The axis dialog refuses braces, but a title set any other way may hold one: a "}" would end
// the record inside the title and leave the rest of the section unread, and a "{" could make
// the title read as another record's key. Parentheses are the nearest the record carries.
QString TitleForRecord(int axis, const QString &title)
{
    // A title without braces is kept as it is. Otherwise a warning is logged and "Load {kN}", for
    // example, is saved as "Load (kN)".
    if (!title.contains(QLatin1Char('{')) && !title.contains(QLatin1Char('}')))
        return title;
    qCWarning(lcGraphSections) << "extra axis" << axis << "title" << title
                               << "saved with parentheses for its braces";
    QString saved = title;
    return saved.replace(QLatin1Char('{'), QLatin1Char('('))
        .replace(QLatin1Char('}'), QLatin1Char(')'));
}
} // namespace

// Messages keyed by id in English, French, German and Italian, registered under the
// "TGraphSections" context in which GraphSectionText looks them up.
const TTranslationEntry GraphSectionTexts[] = {
    {"IDS_RUNSMISSING", "These run files were not found and were not loaded:",
     "Ces fichiers de parcours sont introuvables et n'ont pas été chargés :",
     "Diese Laufdateien wurden nicht gefunden und nicht geladen:",
     "Questi file di prova non sono stati trovati e non sono stati caricati:"},
    {"IDS_RUNSNOTSAVED",
     "These run files were not saved: the configuration file cannot keep a path holding \"}\" "
     "or characters outside Western European. Move or rename them and save again:",
     "Ces fichiers de parcours n'ont pas été enregistrés : le fichier de configuration ne peut "
     "pas garder un chemin contenant \"}\" ou des caractères hors de l'Europe de l'Ouest. "
     "Déplacez-les ou renommez-les et enregistrez à nouveau :",
     "Diese Laufdateien wurden nicht gespeichert: Die Konfigurationsdatei kann keinen Pfad mit "
     "\"}\" oder Zeichen außerhalb Westeuropas behalten. Bitte verschieben oder "
     "umbenennen und erneut speichern:",
     "Questi file di prova non sono stati salvati: il file di configurazione non può conservare "
     "un percorso con \"}\" o caratteri fuori dall'Europa occidentale. Spostarli o rinominarli "
     "e salvare di nuovo:"},
};
const TTranslationRegistrar GraphSectionRegistrar("TGraphSections", GraphSectionTexts);

// Used for run paths and for the background picture path before each is written as a "- {path}"
// record. CR and LF are refused because the record must stay on one line. An empty path passes,
// since all_of over no characters is true.
bool GraphRecordPathHolds(const QString &path)
{
    return std::all_of(path.begin(), path.end(), [](QChar c) {
        return Win1252Holds(c) && c != QLatin1Char('}') && c != QLatin1Char('\r') &&
               c != QLatin1Char('\n');
    });
}

QString GraphSectionText(const char *id)
{
    return Tr("TGraphSections", id);
}

// ---- [Channel / Axis] ----

void WriteChannelAxisRecords(const TGlobalVariables &constModel, const TSpeedAxis &speedAxis,
                             QStringList &lines)
{
    // The channel objects are read through the same accessors the reader writes with.
    TGlobalVariables &model = const_cast<TGlobalVariables &>(constModel);
    // Chart record: four margins and the graph type as integers, then the two flags, which is the
    // order the reader's first branch takes. Graph type is the fifth value, read by
    // ConvertChannelAxisRanges at index 4.
    const TGraphModuleData &g = model.GraphModuleData;
    lines << TRecordLine(QStringLiteral("Chart"))
                 .Int(g.ChartMarginLeft)
                 .Int(g.ChartMarginRight)
                 .Int(g.ChartMarginTop)
                 .Int(g.ChartMarginBottom)
                 .Int(g.GraphTypeSetting)
                 .Bool(g.ShowSelectedOnly)
                 .Bool(g.ShowSplitInfo)
                 .Line();
    // Extra axes are numbered from 0 in their keys. The title comes last, where LastTextOfRecord
    // recovers it on read.
    for (int n = 0; n < ExtraAxisCount; ++n) {
        const TExtraAxis &a = g.ExtraAxes[size_t(n)];
        lines << TRecordLine(QStringLiteral("Extra Axis ") + QString::number(n))
                     .Real(a.Maximum)
                     .Real(a.Minimum)
                     .Bool(a.OtherSide)
                     .Real(a.PositionPercent)
                     .Bool(a.Symmetric)
                     .Bool(a.Automatic)
                     .Bool(a.Visible)
                     .Text(TitleForRecord(n, a.Title))
                     .Line();
    }
    // Velocity's record (graph channel -1) adds the automatic flag, minimum and maximum after the
    // seven channel values, at indexes 7, 8 and 9.
    for (const TChannelKey &k : WriteOrder) {
        TRecordLine line{QString::fromLatin1(k.Key)};
        WithGraphChannel(model, k.GraphChannel, [&](const auto &c) { AppendChannel(line, c); });
        if (k.GraphChannel < 0)
            line.Bool(speedAxis.Automatic).Real(speedAxis.Minimum).Real(speedAxis.Maximum);
        lines << line.Line();
    }
    // Keys run from 1 to CANGraphChannelCount and map to ids from FirstCANChannelId. A channel
    // with no object still gets its key, with no values.
    for (int n = 1; n <= CANGraphChannelCount; ++n) {
        TRecordLine line{QStringLiteral("CAN Channel ") + QString::number(n)};
        if (const TCANChannelData *c = model.CANChannel(FirstCANChannelId + n - 1))
            AppendChannel(line, *c);
        lines << line.Line();
    }
}

TGraphSectionRead ReadChannelAxisRecords(const QStringList &fileLines, int version,
                                         TGlobalVariables &model, TSpeedAxis *speedAxis,
                                         QString &message)
{
    const std::optional<QString> text = SectionText(fileLines, ChannelAxisHead);
    if (!text)
        return TGraphSectionRead::NoSection;
    TGraphModuleData &g = model.GraphModuleData;
    TRecordReader reader(*text);
    while (const std::optional<QString> record = reader.Next()) {
        // values and the cursor are new for each record, so a failure in one record does not carry
        // into the next.
        QStringList values;
        TValueCursor v(values);
        bool ok = true;
        // Margins and graph type are stored one by one until a value fails, and the flags loop
        // runs only while ok. A bad third margin therefore leaves the first two changed and both
        // flags as they were.
        if (SplitRecord(QStringLiteral("chart - {"), *record, values)) {
            int32_t *ints[] = {&g.ChartMarginLeft, &g.ChartMarginRight, &g.ChartMarginTop,
                               &g.ChartMarginBottom, &g.GraphTypeSetting};
            for (int32_t *i : ints) {
                const qint64 value = v.Int();
                if (!(ok = v.Ok()))
                    break;
                *i = int32_t(value);
            }
            for (bool *flag : {&g.ShowSelectedOnly, &g.ShowSplitInfo}) {
                const bool value = ok ? v.Bool() : false;
                if (!(ok = ok && v.Ok()))
                    break;
                *flag = value;
            }
        } else if (const std::optional<QString> number =
                       NumberedKey(QStringLiteral("extra axis "), *record)) {
            // A number that is not an integer skips the record silently instead of reporting it
            // malformed. A number outside 0 to ExtraAxisCount - 1 is skipped with a warning.
            const std::optional<qint64> n = RecordInt(*number);
            if (!n)
                continue;
            if (*n < 0 || *n >= ExtraAxisCount) {
                qCWarning(lcGraphSections) << "extra axis" << *n << "holds no settings: skipped";
                continue;
            }
            // The key is rebuilt from the number text as found. spans records each value's place
            // in the record for LastTextOfRecord.
            QList<TValueSpan> spans;
            SplitRecord(QStringLiteral("extra axis ") + *number + QStringLiteral(" - {"), *record,
                        values, &spans);
            // Works on a copy that is stored only once the title is read too, so an extra axis
            // changes whole or not at all. An earlier failed value makes v.Ok false and skips the
            // title.
            TExtraAxis a = g.ExtraAxes[size_t(*n)];
            a.Maximum = v.Real();
            a.Minimum = v.Real();
            a.OtherSide = v.Bool();
            a.PositionPercent = v.Real();
            a.Symmetric = v.Bool();
            a.Automatic = v.Bool();
            a.Visible = v.Bool();
            // The title is typed free text and the record's last value: it runs to the last
            // ")", so parentheses of its own need not balance.
            const std::optional<QString> title =
                v.Ok() ? LastTextOfRecord(*record, spans, v.Index()) : std::nullopt;
            ok = title.has_value();
            if (ok) {
                a.Title = *title;
                g.ExtraAxes[size_t(*n)] = a;
            }
        } else if (const std::optional<QString> number =
                       NumberedKey(QStringLiteral("can channel "), *record)) {
            const std::optional<qint64> n = RecordInt(*number);
            if (!n)
                continue;
            // Only 1 to CANGraphChannelCount is looked up. Out of range and no channel object both
            // give null, and the record is skipped with a warning.
            TCANChannelData *c = *n >= 1 && *n <= CANGraphChannelCount
                                     ? model.CANChannel(FirstCANChannelId + int(*n) - 1)
                                     : nullptr;
            if (!c) {
                qCWarning(lcGraphSections) << "CAN channel" << *n << "holds no settings: skipped";
                continue;
            }
            SplitRecord(QStringLiteral("can channel ") + *number + QStringLiteral(" - {"), *record,
                        values);
            ok = ReadChannel(v, *c);
        } else {
            // The first key whose "key - {" splits the record is used and the loop stops. A record
            // matching no key leaves ok true and is ignored.
            for (const char *key : ReadOrder) {
                const QString k = QString::fromLatin1(key);
                if (!SplitRecord(k + QStringLiteral(" - {"), *record, values))
                    continue;
                const int channel = GraphChannelOfKey(k);
                WithGraphChannel(model, channel, [&](auto &c) { ok = ReadChannel(v, c); });
                // The speed axis range follows the channel values only in velocity's record, and
                // only when the caller passed a speedAxis.
                if (ok && channel < 0 && speedAxis) {
                    // Version 1 and earlier read no range values: the axis is set automatic and
                    // its minimum and maximum stay as they were.
                    if (version <= 1) {
                        speedAxis->Automatic = true;
                    } else {
                        const bool automatic = v.Bool();
                        const double minimum = v.Real(), maximum = v.Real();
                        // All three are stored together, and only when each one converts.
                        if ((ok = v.Ok())) {
                            speedAxis->Automatic = automatic;
                            speedAxis->Minimum = minimum;
                            speedAxis->Maximum = maximum;
                        }
                    }
                }
                break;
            }
        }
        // The first malformed record ends the read: earlier records stay applied and later ones
        // are not read.
        if (!ok) {
            message = Malformed(*record);
            return TGraphSectionRead::Malformed;
        }
    }
    return TGraphSectionRead::Read;
}

// Returns a copy of the lines in which each hand-set extra-axis and velocity range is converted
// between the two unit systems. Automatic, unreadable and out-of-section records are left as
// written.
QStringList ConvertChannelAxisRanges(const QStringList &fileLines, const TUnitsOfMeasurement &from,
                                     const TUnitsOfMeasurement &to)
{
    QStringList lines = fileLines;
    const int start = FindSectionStart(lines, ChannelAxisHead);
    if (start < 0)
        return lines;
    int end = start;
    while (end < lines.size() && !lines[end].startsWith(QLatin1Char('[')))
        ++end;
    // The left axis carries the distance against time, the speed otherwise.
    int graphType = 0;
    // The whole section is scanned first because the chart record's graph type decides velocity's
    // unit. The last chart record found wins, and if there is none the type stays 0.
    for (int i = start; i < end; ++i) {
        QStringList values;
        if (SplitRecord(QStringLiteral("chart - {"), lines[i], values) && values.size() > 4)
            graphType = int(RecordInt(values[4]).value_or(0));
    }
    for (int i = start; i < end; ++i) {
        QString &line = lines[i];
        QStringList values;
        QList<TValueSpan> spans;
        int maximum = 0, minimum = 0, automatic = 0, channelId = -1;
        if (const std::optional<QString> number =
                NumberedKey(QStringLiteral("extra axis "), line)) {
            const std::optional<qint64> n = RecordInt(*number);
            // Extra axis n is converted in the unit of graph channel n's channel, and n must be
            // below FirstUserGraphChannel.
            if (!n || *n < 0 || *n >= FirstUserGraphChannel ||
                !SplitRecord(QStringLiteral("extra axis ") + *number + QStringLiteral(" - {"), line,
                             values, &spans))
                continue;
            // These are indexes into the values as WriteChannelAxisRecords lays them out: maximum
            // 0, minimum 1, and automatic 5, after OtherSide, PositionPercent and Symmetric.
            maximum = 0;
            minimum = 1;
            automatic = 5;
            channelId = GraphChannelDef(int(*n)).ChannelId;
        } else if (!line.toLower().contains(QLatin1String("vert velocity - {")) &&
                   SplitRecord(QStringLiteral("velocity - {"), line, values, &spans)) {
            // A first-version record has no range.
            automatic = 7;
            minimum = 8;
            maximum = 9;
            channelId = graphType == 2 ? ChDistance : ChSpeed;
        } else {
            continue;
        }
        const TChannelFacts *facts = FindChannel(channelId);
        // Skips an id FindChannel does not know, a record too short for the highest index, and one
        // whose spans do not pair with its values, so every index used below is in range.
        if (!facts || values.size() <= std::max({maximum, minimum, automatic}) ||
            spans.size() != values.size())
            continue;
        const std::optional<bool> isAutomatic = RecordBool(values[automatic]);
        const std::optional<double> low = RecordReal(values[minimum]);
        const std::optional<double> high = RecordReal(values[maximum]);
        // Automatic ranges are left alone, as are ones with an unreadable flag or bound.
        if (!isAutomatic || *isAutomatic || !low || !high)
            continue;
        // The later value first, so the earlier one's place still holds.
        std::pair<int, double> parts[] = {
            {minimum, ConvertHeldValue(facts->Unit, *low, from, to)},
            {maximum, ConvertHeldValue(facts->Unit, *high, from, to)}};
        // The higher index is replaced first. For velocity, minimum 8 and maximum 9 swap so that 9
        // is written first; for an extra axis, minimum 1 already comes before maximum 0. A change
        // of length then cannot move a span still to be used.
        if (parts[0].first < parts[1].first)
            std::swap(parts[0], parts[1]);
        for (const auto &[index, value] : parts) {
            const TValueSpan &span = spans[index];
            line.replace(span.Begin, span.End - span.Begin, ConfigReal(value));
        }
    }
    return lines;
}

// ---- [Advanced Graph] ----

void WriteAdvancedGraphRecords(const TAdvancedGraph &a, QStringList &lines)
{
    // Each record's values are written in the order the matching branch of
    // ReadAdvancedGraphRecords takes them.
    lines << TRecordLine(QStringLiteral("Zoom"))
                 .Bool(a.ZoomAllowed)
                 .Bool(a.ZoomAnimated)
                 .Int(a.AnimationSteps)
                 .Int(a.MinimumPixels)
                 .Int(a.ZoomDirection)
                 .Int(a.ZoomButton)
                 .Raw(ColourText(a.ZoomPenColour))
                 .Int(a.ZoomPenStyle)
                 .Bool(a.ZoomPenVisible)
                 .Int(a.ZoomPenWidth)
                 .Int(a.ZoomBrushStyle)
                 .Raw(ColourText(a.ZoomBrushColour))
                 .Line();
    lines << TRecordLine(QStringLiteral("Scroll")).Int(a.PanningMode).Int(a.ScrollButton).Line();
    // Each text gives two records, the main key and then the extra key. The main record ends with
    // the lines, joined by LineSeparator, and then the font name.
    for (int t = 0; t < 4; ++t) {
        const TChartText &x = a.Texts[size_t(t)];
        TRecordLine main{QString::fromLatin1(TextKeys[t][0])};
        main.Bool(x.Visible)
            .Bool(x.AdjustFrame)
            .Int(x.Alignment)
            .Bool(x.CustomPosition)
            .Int(x.Left)
            .Int(x.Top)
            .Raw(ColourText(x.FillColour))
            .Int(x.Bevel)
            .Int(x.BevelWidth)
            .Int(x.ShapeStyle)
            .Raw(ColourText(x.FontColour))
            .Int(x.FontSize)
            .Raw(ColourText(x.ShadowColour))
            .Int(x.ShadowHorizontal)
            .Int(x.ShadowVertical)
            .Bool(x.GradientVisible)
            .Raw(ColourText(x.GradientStart))
            .Raw(ColourText(x.GradientEnd))
            .Raw(ColourText(x.GradientMiddle))
            .Text(x.Lines.join(LineSeparator))
            .Text(x.FontName);
        lines << main.Line();
        lines << TRecordLine(QString::fromLatin1(TextKeys[t][1]))
                     .Bool(x.Transparent)
                     .Bool(x.FrameVisible)
                     .Bool(x.FrameSmallDots)
                     .Raw(ColourText(x.FrameColour))
                     .Int(x.FrameEndStyle)
                     .Int(x.FramePenStyle)
                     .Int(x.FrameWidth)
                     .Raw(ColourText(x.BrushColour))
                     .Int(x.BrushStyle)
                     .Int(x.InterCharSpacing)
                     .Bool(x.OutlineVisible)
                     .Int(x.OutlineWidth)
                     .Int(x.OutlineEndStyle)
                     .Int(x.OutlinePenStyle)
                     .Raw(ColourText(x.OutlineColour))
                     .Bool(x.Bold)
                     .Bool(x.Italic)
                     .Bool(x.Underline)
                     .Bool(x.StrikeOut)
                     .Line();
    }
    lines << TRecordLine(QStringLiteral("Panel"))
                 .Raw(ColourText(a.PanelColour))
                 .Int(a.BorderStyle)
                 .Int(a.BorderWidth)
                 .Int(a.InnerBevel)
                 .Int(a.OuterBevel)
                 .Int(a.PanelBevelWidth)
                 .Bool(a.PanelGradientVisible)
                 .Int(a.PanelGradientDirection)
                 .Raw(ColourText(a.PanelGradientStart))
                 .Raw(ColourText(a.PanelGradientEnd))
                 .Line();
    lines << TRecordLine(QStringLiteral("Margin"))
                 .Int(a.MarginTop)
                 .Int(a.MarginBottom)
                 .Int(a.MarginLeft)
                 .Int(a.MarginRight)
                 .Line();
    TRecordLine styles{QStringLiteral("Cursor Position Style")};
    TRecordLine colours{QStringLiteral("Cursor Position Colour")};
    for (int r = 0; r < 4; ++r) {
        styles.Int(a.CursorStyles[size_t(r)]);
        colours.Raw(ColourText(a.CursorColours[size_t(r)]));
    }
    lines << styles.Line() << colours.Line();
    // The path as it stands, without parentheses: the reader takes all up to the "}". One that
    // would come back as another name is not written: the next load would keep that name and
    // show no picture, with nothing to say why.
    QString picture = a.BackgroundImage;
    // A path that cannot be held is written empty, so the record is still there, and a warning is
    // logged.
    if (!GraphRecordPathHolds(picture)) {
        qCWarning(lcGraphSections)
            << "map picture" << picture << "not saved: the file cannot hold its path";
        picture.clear();
    }
    lines << QStringLiteral("BkGndImage - {") + picture + QLatin1Char('}');
}

namespace
{
// Reads into x, a copy the caller passes, and reports v.Ok after the last value, so one failure
// leaves the caller's text as it was. Left and top are always taken to keep later values in line,
// but they are kept only with a custom position.
bool ReadMainText(TValueCursor &v, TChartText &x)
{
    x.Visible = v.Bool();
    x.AdjustFrame = v.Bool();
    x.Alignment = int(v.Int());
    x.CustomPosition = v.Bool();
    const int left = int(v.Int()), top = int(v.Int());
    if (x.CustomPosition) {
        x.Left = left;
        x.Top = top;
    }
    x.FillColour = v.Colour();
    x.Bevel = int(v.Int());
    x.BevelWidth = int(v.Int());
    x.ShapeStyle = int(v.Int());
    x.FontColour = v.Colour();
    x.FontSize = int(v.Int());
    x.ShadowColour = v.Colour();
    x.ShadowHorizontal = int(v.Int());
    x.ShadowVertical = int(v.Int());
    x.GradientVisible = v.Bool();
    x.GradientStart = v.Colour();
    x.GradientEnd = v.Colour();
    x.GradientMiddle = v.Colour();
    const QString text = v.Text();
    const QString font = v.Text();
    if (!v.Ok())
        return false;
    // An empty text gives no lines rather than one empty line.
    x.Lines = text.isEmpty() ? QStringList() : text.split(LineSeparator);
    x.FontName = font;
    return true;
}

// Works like ReadMainText: every value goes into the copy, and the result tells the caller whether
// to keep it.
bool ReadExtraText(TValueCursor &v, TChartText &x)
{
    x.Transparent = v.Bool();
    x.FrameVisible = v.Bool();
    x.FrameSmallDots = v.Bool();
    x.FrameColour = v.Colour();
    x.FrameEndStyle = int(v.Int());
    x.FramePenStyle = int(v.Int());
    x.FrameWidth = int(v.Int());
    x.BrushColour = v.Colour();
    x.BrushStyle = int(v.Int());
    x.InterCharSpacing = int(v.Int());
    x.OutlineVisible = v.Bool();
    x.OutlineWidth = int(v.Int());
    x.OutlineEndStyle = int(v.Int());
    x.OutlinePenStyle = int(v.Int());
    x.OutlineColour = v.Colour();
    x.Bold = v.Bool();
    x.Italic = v.Bool();
    x.Underline = v.Bool();
    x.StrikeOut = v.Bool();
    return v.Ok();
}
} // namespace

TGraphSectionRead ReadAdvancedGraphRecords(const QStringList &fileLines, int version,
                                           const std::array<uint32_t, 4> &velocityColours,
                                           TAdvancedGraph &a, QString &message)
{
    const std::optional<QString> text = SectionText(fileLines, AdvancedGraphHead);
    if (!text)
        return TGraphSectionRead::NoSection;
    // Margins default to 3 and the background to none before reading, so a section lacking those
    // records does not keep earlier values.
    a.MarginTop = a.MarginBottom = a.MarginLeft = a.MarginRight = 3;
    a.BackgroundImage.clear();
    TGraphSectionRead result = TGraphSectionRead::Read;
    TRecordReader reader(*text);
    while (const std::optional<QString> record = reader.Next()) {
        QStringList values;
        TValueCursor v(values);
        bool ok = true;
        // The background path is taken as it stands, blanks and all.
        const qsizetype bk = record->toLower().indexOf(QStringLiteral("bkgndimage - {"));
        // This key is checked before every other one. The path runs from after "bkgndimage - {"
        // (14 characters) and drops the record's last character: "BkGndImage - {C:\m.png}" is 23
        // long, so mid(14, 8) gives "C:\m.png".
        if (bk >= 0) {
            a.BackgroundImage = record->mid(bk + 14, record->size() - bk - 15);
            continue;
        }
        if (SplitRecord(QStringLiteral("zoom - {"), *record, values)) {
            // Zoom and panel fill a copy of the whole settings and replace them only when every
            // value converted. Scroll, margin and cursor records gather locals first, to the same
            // end.
            TAdvancedGraph z = a;
            z.ZoomAllowed = v.Bool();
            z.ZoomAnimated = v.Bool();
            z.AnimationSteps = int(v.Int());
            z.MinimumPixels = int(v.Int());
            z.ZoomDirection = int(v.Int());
            z.ZoomButton = int(v.Int());
            z.ZoomPenColour = v.Colour();
            z.ZoomPenStyle = int(v.Int());
            z.ZoomPenVisible = v.Bool();
            z.ZoomPenWidth = int(v.Int());
            z.ZoomBrushStyle = int(v.Int());
            z.ZoomBrushColour = v.Colour();
            if ((ok = v.Ok()))
                a = z;
        } else if (SplitRecord(QStringLiteral("scroll - {"), *record, values)) {
            const int mode = int(v.Int()), button = int(v.Int());
            if ((ok = v.Ok())) {
                a.PanningMode = mode;
                a.ScrollButton = button;
            }
        } else if (SplitRecord(QStringLiteral("panel - {"), *record, values)) {
            TAdvancedGraph p = a;
            p.PanelColour = v.Colour();
            p.BorderStyle = int(v.Int());
            p.BorderWidth = int(v.Int());
            p.InnerBevel = int(v.Int());
            p.OuterBevel = int(v.Int());
            p.PanelBevelWidth = int(v.Int());
            p.PanelGradientVisible = v.Bool();
            p.PanelGradientDirection = int(v.Int());
            p.PanelGradientStart = v.Colour();
            p.PanelGradientEnd = v.Colour();
            if ((ok = v.Ok()))
                a = p;
        } else if (SplitRecord(QStringLiteral("margin - {"), *record, values)) {
            const int top = int(v.Int()), bottom = int(v.Int()), left = int(v.Int()),
                      right = int(v.Int());
            if ((ok = v.Ok())) {
                a.MarginTop = top;
                a.MarginBottom = bottom;
                a.MarginLeft = left;
                a.MarginRight = right;
            }
        } else if (SplitRecord(QStringLiteral("cursor position style - {"), *record, values)) {
            std::array<int, 4> styles{};
            for (int &s : styles)
                s = int(v.Int());
            if ((ok = v.Ok()))
                a.CursorStyles = styles;
        } else if (SplitRecord(QStringLiteral("cursor position colour - {"), *record, values)) {
            std::array<uint32_t, 4> colours{};
            for (uint32_t &c : colours)
                c = v.Colour();
            if ((ok = v.Ok()))
                a.CursorColours = colours;
        } else {
            // Longer keys first: "extra title info" holds "title info", "chart title" not.
            for (int t = 0; t < 4; ++t) {
                // For each text the extra key is tried before the main one, and the first match
                // ends the search.
                const QString extra = QString::fromLatin1(TextKeys[t][1]).toLower();
                const QString main = QString::fromLatin1(TextKeys[t][0]).toLower();
                TChartText x = a.Texts[size_t(t)];
                if (SplitRecord(extra + QStringLiteral(" - {"), *record, values)) {
                    if ((ok = ReadExtraText(v, x)))
                        a.Texts[size_t(t)] = x;
                    break;
                }
                if (SplitRecord(main + QStringLiteral(" - {"), *record, values)) {
                    if ((ok = ReadMainText(v, x)))
                        a.Texts[size_t(t)] = x;
                    break;
                }
            }
        }
        // A bad record only breaks the loop here, so the version rules below still apply before
        // Malformed is returned.
        if (!ok) {
            message = Malformed(*record);
            result = TGraphSectionRead::Malformed;
            break;
        }
    }
    // Version 1 and earlier always get style 5 on all four cursors, and version 2 and earlier
    // always take velocityColours, whatever the section held.
    if (version <= 1)
        a.CursorStyles = {5, 5, 5, 5};
    if (version <= 2)
        a.CursorColours = velocityColours;
    return result;
}

// ---- [Graph Runs] ----

QStringList WriteGraphRunsRecords(const std::array<QString, 5> &paths, QStringList &lines)
{
    // Slots 1 to 5 map to paths[0] to paths[4]. Empty paths are skipped, and paths
    // GraphRecordPathHolds refuses are left out and returned in slot order.
    QStringList left;
    for (int slot = 1; slot <= 5; ++slot) {
        const QString &path = paths[size_t(slot - 1)];
        if (path.isEmpty())
            continue;
        if (!GraphRecordPathHolds(path)) {
            left << path;
            continue;
        }
        lines << QString::number(slot) + QStringLiteral(" - {") + path + QLatin1Char('}');
    }
    return left;
}

std::vector<TGraphRunFile> ReadGraphRunsRecords(const QStringList &fileLines)
{
    std::vector<TGraphRunFile> runs;
    const std::optional<QString> text = SectionText(fileLines, GraphRunsHead);
    if (!text)
        return runs;
    TRecordReader reader(*text);
    while (const std::optional<QString> record = reader.Next()) {
        // An empty record ends the list, so any runs after it are not read.
        const QString r = record->trimmed();
        if (r.isEmpty())
            break;
        // "n - {path}": the path as it was written, whole or (older files) cut short.
        if (r.size() < 6 || !r.mid(1, 4).startsWith(QStringLiteral(" - {")))
            continue;
        // A record needs at least "n - {}", six characters, with " - {" at positions 1 to 4. The
        // slot is the single leading digit, 1 to 5, and the path drops the last character: "3 -
        // {D:\r.run}" gives slot 3 and "D:\r.run".
        const int slot = r.at(0).digitValue();
        if (slot < 1 || slot > 5)
            continue;
        runs.push_back({slot, r.mid(5, r.size() - 6)});
    }
    return runs;
}

// ---- The graph settings file ----

QString GraphSettingsFilePath()
{
    // The settings file has a fixed name under the per-user application data folder that
    // QStandardPaths gives.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/Default Settings/Graph Settings.hcf");
}

QStringList ComposeGraphSettingsFile(const QStringList &channelAxis,
                                     const QStringList &advancedGraph)
{
    // The file is the header, a [Sections Saved] list naming both sections, then each section head
    // with its records, separated by a blank line. No [Graph Runs] section is written here.
    QStringList lines{ConfigHeaderLine(),
                      QStringLiteral("[Sections Saved]"),
                      QStringLiteral("Graph Channels / Axis"),
                      QStringLiteral("Advanced Graph Settings"),
                      QString(),
                      ChannelAxisHead};
    lines << channelAxis << QString() << AdvancedGraphHead << advancedGraph;
    return lines;
}
