/*
 * Turns a test definition into "Name=Value" lines and back, using one table of fields built on
 * first use. Each field pairs its written name with a reader that formats the member and a writer
 * that parses text into it and says whether the text was accepted. Writing walks the table in
 * order, and reading looks each name up in a map built from the same table, so every name written
 * can be read back. Members not in the table, such as the run-time state of the speed columns,
 * SpeedColumnsInUse and the batch test, are not written and keep their defaults after a read.
 */
#include "report/TestConditions.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>

namespace
{

// One written name per field, with a reader and a writer. Numbers are written with 17
// significant digits and a "." so a round trip gives the same double on every machine.
struct TField {
    // For array and speed-column entries the name carries a 1-based number, so index 0 of
    // LineDistances is written as "LineDistance1".
    QString Name;
    std::function<QString(const TTestConditions &)> Get;
    // Returns false for text it refuses, and in that case assigns nothing, so the member keeps the
    // value it had.
    std::function<bool(TTestConditions &, const QString &)> Set;
};

QString NumberText(double value)
{
    // Seventeen significant digits are enough to give back the same double: 0.1 is written as
    // "0.10000000000000001" and reads back as exactly 0.1.
    return QString::number(value, 'g', 17);
}

// Writes 1 or 0, and reads back any text that parses as the integer 0 or 1; "2" or "true" is
// refused.
template <typename T> TField BoolField(const char *name, T TTestConditions::*member)
{
    return {QString::fromLatin1(name),
            [member](const TTestConditions &c) { return QString::number(c.*member ? 1 : 0); },
            [member](TTestConditions &c, const QString &text) {
                bool ok = false;
                const int value = text.toInt(&ok);
                if (!ok || (value != 0 && value != 1))
                    return false;
                c.*member = value == 1;
                return true;
            }};
}

// Works for both the unsigned byte members and the int32_t ones, because the text is first read as
// a long long and then checked against T's own limits.
template <typename T> TField IntField(const char *name, T TTestConditions::*member)
{
    return {QString::fromLatin1(name),
            [member](const TTestConditions &c) { return QString::number(c.*member); },
            [member](TTestConditions &c, const QString &text) {
                bool ok = false;
                const long long value = text.toLongLong(&ok);
                // The range check keeps the narrowing cast below from wrapping. For the uint8_t
                // Beep, "300" and "-1" are refused, not stored as 44 or 255.
                if (!ok || value < std::numeric_limits<T>::min() ||
                    value > std::numeric_limits<T>::max())
                    return false;
                c.*member = static_cast<T>(value);
                return true;
            }};
}

// A count the rest of the program takes within bounds: one beyond them is held to them, as the
// set-up dialog and a test file hold it, so every user of the definition sees the same count.
TField HeldIntField(const char *name, int32_t TTestConditions::*member, int32_t low, int32_t high)
{
    return {QString::fromLatin1(name),
            [member](const TTestConditions &c) { return QString::number(c.*member); },
            [member, low, high](TTestConditions &c, const QString &text) {
                bool ok = false;
                const long long value = text.toLongLong(&ok);
                if (ok)
                    c.*member = static_cast<int32_t>(std::clamp<long long>(value, low, high));
                return ok;
            }};
}

bool ParseNumber(const QString &text, double &out)
{
    bool ok = false;
    const double value = text.toDouble(&ok); // C locale: "." whatever the machine says
    // A text that parses to infinity or NaN is refused, so no non-finite value reaches the
    // definition from a file.
    if (!ok || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

TField DoubleField(const char *name, double TTestConditions::*member)
{
    return {
        QString::fromLatin1(name),
        [member](const TTestConditions &c) { return NumberText(c.*member); },
        [member](TTestConditions &c, const QString &text) { return ParseNumber(text, c.*member); }};
}

TField ArrayField(const char *name, std::array<double, ListedLineCount> TTestConditions::*member,
                  int index)
{
    // Each array element gets its own line; the suffix is index + 1.
    return {QString::fromLatin1(name) + QString::number(index + 1),
            [member, index](const TTestConditions &c) { return NumberText((c.*member)[index]); },
            [member, index](TTestConditions &c, const QString &text) {
                return ParseNumber(text, (c.*member)[index]);
            }};
}

std::vector<TField> BuildConditionFields()
{
    using C = TTestConditions;
    // The order of this list is the order the lines are written in.
    std::vector<TField> f = {
        IntField("Beep", &C::Beep),
        BoolField("StartSpeedOn", &C::StartSpeedOn),
        BoolField("StartIncreasing", &C::StartIncreasing),
        BoolField("StartDecreasing", &C::StartDecreasing),
        BoolField("StartTriggerOn", &C::StartTriggerOn),
        BoolField("StartCrossStartFinish", &C::StartCrossStartFinish),
        BoolField("StartCrossFinish", &C::StartCrossFinish),
        BoolField("StartImmediately", &C::StartImmediately),
        BoolField("StartAndSpeedOn", &C::StartAndSpeedOn),
        BoolField("StartMaths1AboveOn", &C::StartMaths1AboveOn),
        BoolField("StartMaths1BelowOn", &C::StartMaths1BelowOn),
        DoubleField("StartSpeed", &C::StartSpeed),
        DoubleField("StartAndSpeed", &C::StartAndSpeed),
        DoubleField("StartMaths1Above", &C::StartMaths1Above),
        DoubleField("StartMaths1Below", &C::StartMaths1Below),
        DoubleField("StartTriggerSpeedBelow", &C::StartTriggerSpeedBelow),
        DoubleField("StartTriggerSpeedFrom", &C::StartTriggerSpeedFrom),
        BoolField("EndSpeedOn", &C::EndSpeedOn),
        BoolField("EndIncreasing", &C::EndIncreasing),
        BoolField("EndDecreasing", &C::EndDecreasing),
        BoolField("EndTriggerOn", &C::EndTriggerOn),
        BoolField("EndCrossStartFinish", &C::EndCrossStartFinish),
        BoolField("EndCrossFinish", &C::EndCrossFinish),
        BoolField("EndDistanceOn", &C::EndDistanceOn),
        BoolField("EndTimeOn", &C::EndTimeOn),
        BoolField("EndOfAcceleration", &C::EndOfAcceleration),
        DoubleField("EndDistance", &C::EndDistance),
        DoubleField("EndSpeed", &C::EndSpeed),
        DoubleField("EndTime", &C::EndTime),
        DoubleField("EndTriggerSpeedBelow", &C::EndTriggerSpeedBelow),
        DoubleField("EndTriggerSpeedFrom", &C::EndTriggerSpeedFrom),
        BoolField("LineSpeedOn", &C::LineSpeedOn),
        BoolField("LineDistanceOn", &C::LineDistanceOn),
        BoolField("LineTimeOn", &C::LineTimeOn),
        BoolField("LineTriggerOn", &C::LineTriggerOn),
        BoolField("LineCrossStartFinish", &C::LineCrossStartFinish),
        BoolField("LineCrossFinish", &C::LineCrossFinish),
        BoolField("LineCrossSplit", &C::LineCrossSplit),
        BoolField("LineMaths1AboveOn", &C::LineMaths1AboveOn),
        BoolField("LineMaths2AboveOn", &C::LineMaths2AboveOn),
        BoolField("LineMaths1BelowOn", &C::LineMaths1BelowOn),
        BoolField("LineMaths2BelowOn", &C::LineMaths2BelowOn),
        IntField("LineDistanceStep", &C::LineDistanceStep),
        DoubleField("LineSpeedStep", &C::LineSpeedStep),
        DoubleField("LineSpeedOffset", &C::LineSpeedOffset),
        DoubleField("LineTimeStep", &C::LineTimeStep),
        BoolField("LineMathsAllowReset", &C::LineMathsAllowReset),
        DoubleField("LineMaths1Above", &C::LineMaths1Above),
        DoubleField("LineMaths2Above", &C::LineMaths2Above),
        DoubleField("LineMaths1Below", &C::LineMaths1Below),
        DoubleField("LineMaths2Below", &C::LineMaths2Below),
        IntField("AccelUnits", &C::AccelUnits),
        IntField("TimeFormat", &C::TimeFormat),
        BoolField("NewFilePerTest", &C::NewFilePerTest),
        BoolField("ContinuousTesting", &C::ContinuousTesting),
        BoolField("HideStartLine", &C::HideStartLine),
        BoolField("HideEndLine", &C::HideEndLine),
        BoolField("HideLineLines", &C::HideLineLines),
        DoubleField("HideEndLineSpeed", &C::HideEndLineSpeed),
        BoolField("NoBlankLine", &C::NoBlankLine),
        BoolField("HideResets", &C::HideResets),
        BoolField("LinesOnlyDuringTrigger", &C::LinesOnlyDuringTrigger),
        BoolField("AutoCorrectedStartSpeed", &C::AutoCorrectedStartSpeed),
        IntField("AccelSmoothing", &C::AccelSmoothing),
        DoubleField("MFDDStartPercent", &C::MFDDStartPercent),
        DoubleField("MFDDEndPercent", &C::MFDDEndPercent),
        DoubleField("MFDDStartSpeed", &C::MFDDStartSpeed),
        DoubleField("MFDDEndSpeed", &C::MFDDEndSpeed),
        HeldIntField("CommentRows", &C::CommentRows, 0, MaxCommentRows),
        DoubleField("CorrectedStartSpeed", &C::CorrectedStartSpeed),
        IntField("RepeatCount", &C::RepeatCount),
    };
    // The arrays are written interleaved by index: LineDistance1, LineSpeed1, LineTime1, then
    // LineDistance2, and so on.
    for (int i = 0; i < ListedLineCount; ++i) {
        f.push_back(ArrayField("LineDistance", &C::LineDistances, i));
        f.push_back(ArrayField("LineSpeed", &C::LineSpeeds, i));
        f.push_back(ArrayField("LineTime", &C::LineTimes, i));
    }
    f.push_back({QStringLiteral("AutoSaveEnabled"),
                 [](const C &c) { return QString::number(c.AutoSave.Enabled ? 1 : 0); },
                 [](C &c, const QString &t) {
                     // Only the exact texts "0" and "1" are accepted here. This is stricter than
                     // BoolField: "01" parses to 1 there but is refused here.
                     if (t != QLatin1String("0") && t != QLatin1String("1"))
                         return false;
                     c.AutoSave.Enabled = t == QLatin1String("1");
                     return true;
                 }});
    f.push_back({QStringLiteral("AutoSaveFormat"),
                 [](const C &c) { return QString::number(c.AutoSave.Format); },
                 [](C &c, const QString &t) {
                     bool ok = false;
                     const int v = t.toInt(&ok);
                     // 0 to 4 are the five save formats listed on TAutoSave::Format; anything else
                     // is refused.
                     if (!ok || v < 0 || v > 4)
                         return false;
                     c.AutoSave.Format = static_cast<uint8_t>(v);
                     return true;
                 }});
    f.push_back({QStringLiteral("AutoSaveFileIndex"),
                 [](const C &c) { return QString::number(c.AutoSave.FileIndex); },
                 [](C &c, const QString &t) {
                     bool ok = false;
                     const int v = t.toInt(&ok);
                     // Any int is taken, with no range check.
                     if (ok)
                         c.AutoSave.FileIndex = v;
                     return ok;
                 }});
    // Text fields are copied verbatim and never fail; an empty value clears the name.
    f.push_back({QStringLiteral("AutoSaveBaseName"), [](const C &c) { return c.AutoSave.BaseName; },
                 [](C &c, const QString &t) {
                     c.AutoSave.BaseName = t;
                     return true;
                 }});
    f.push_back({QStringLiteral("AutoSaveExtension"),
                 [](const C &c) { return c.AutoSave.Extension; },
                 [](C &c, const QString &t) {
                     c.AutoSave.Extension = t;
                     return true;
                 }});
    // Each of the SpeedColumnCount columns gets five lines, named from "SpeedColumn1Type" to
    // "SpeedColumn20Use".
    for (int i = 0; i < SpeedColumnCount; ++i) {
        const QString n = QStringLiteral("SpeedColumn%1").arg(i + 1);
        f.push_back({n + QStringLiteral("Type"),
                     [i](const C &c) { return QString::number(c.SpeedColumns[i].ColumnType); },
                     [i](C &c, const QString &t) {
                         bool ok = false;
                         const int v = t.toInt(&ok);
                         // 0 to 4 matches the enumerators of TSpeedColumn::Type.
                         if (!ok || v < 0 || v > 4)
                             return false;
                         c.SpeedColumns[i].ColumnType = static_cast<uint8_t>(v);
                         return true;
                     }});
        f.push_back(
            {n + QStringLiteral("Start"),
             [i](const C &c) { return NumberText(c.SpeedColumns[i].StartValue); },
             [i](C &c, const QString &t) { return ParseNumber(t, c.SpeedColumns[i].StartValue); }});
        f.push_back(
            {n + QStringLiteral("End"),
             [i](const C &c) { return NumberText(c.SpeedColumns[i].EndValue); },
             [i](C &c, const QString &t) { return ParseNumber(t, c.SpeedColumns[i].EndValue); }});
        f.push_back({n + QStringLiteral("Name"), [i](const C &c) { return c.SpeedColumns[i].Name; },
                     [i](C &c, const QString &t) {
                         c.SpeedColumns[i].Name = t;
                         return true;
                     }});
        f.push_back({n + QStringLiteral("Use"),
                     [i](const C &c) { return QString::number(c.SpeedColumns[i].Use ? 1 : 0); },
                     [i](C &c, const QString &t) {
                         if (t != QLatin1String("0") && t != QLatin1String("1"))
                             return false;
                         c.SpeedColumns[i].Use = t == QLatin1String("1");
                         return true;
                     }});
    }
    return f;
}

const std::vector<TField> &Fields()
{
    // This static is built once, on the first call. Its initialisation is thread-safe under C++11.
    // The table is never changed afterwards, so the field pointers that ReadTestConditionsSection
    // keeps into it stay valid.
    static const std::vector<TField> fields = BuildConditionFields();
    return fields;
}

} // namespace

// Every field is written, defaults included, one line each.
QStringList WriteTestConditionsSection(const TTestConditions &conditions)
{
    QStringList lines;
    for (const TField &field : Fields())
        lines << field.Name + QLatin1Char('=') + field.Get(conditions);
    return lines;
}

TTestConditions ReadTestConditionsSection(const QStringList &lines, QStringList *warnings)
{
    // If two fields ever shared a name, emplace would keep the first, and the second could be
    // written but never read.
    static const std::map<QString, const TField *> byName = [] {
        std::map<QString, const TField *> m;
        for (const TField &field : Fields())
            m.emplace(field.Name, &field);
        return m;
    }();
    // A fresh definition, so a setting missing from the lines gets its default, not a value from
    // any earlier definition.
    TTestConditions conditions;
    for (const QString &line : lines) {
        // The line is split at its first '=' only, so a value may itself contain '=':
        // "AutoSaveBaseName=a=b" stores "a=b".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Only the name is trimmed; the value is passed on untrimmed, so text fields keep any
        // spaces after the '='.
        const QString name = eq < 0 ? line.trimmed() : line.left(eq).trimmed();
        // Blank lines, and lines with nothing before the '=', are skipped without a warning.
        if (name.isEmpty())
            continue;
        const auto found = byName.find(name);
        if (found == byName.end()) {
            if (warnings)
                warnings->append(QStringLiteral("unknown setting \"%1\"").arg(name));
            continue;
        }
        // A line with no '=' passes an empty value. A text field accepts it and is emptied, while
        // a numeric or flag field refuses it and a warning is added.
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        // When a name appears twice, the later valid value overwrites the earlier one. A refused
        // value leaves the member as it was.
        if (!found->second->Set(conditions, value) && warnings)
            warnings->append(
                QStringLiteral("\"%1\" has an unreadable value \"%2\"").arg(name, value));
    }
    return conditions;
}
