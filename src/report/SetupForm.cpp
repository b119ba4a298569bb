/*
 * Maps every set-up control to one member of TTestConditions through a text getter and a text
 * setter, and copies between the record and a name-to-text form by walking that one list. The list
 * is built once, on the first call to SetupFields, and kept for the program's life; the
 * speed-column control names it points at are held in a static vector that must live as long.
 * FormToRecord skips controls absent from the form, skips rounded fields whose text is still what
 * was shown, and stops at the first setter that refuses its text. Small helpers give the units,
 * row count, repeat stepping and auto-save extensions.
 */
#include "report/SetupForm.h"

#include "platform/NumberFormat.h"

#include <QLocale>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace
{
// Gives the fewest digits that read back as the same double, then swaps the '.' for the user's
// separator, so 12.5 becomes "12,5" where the separator is a comma.
QString SetupShortest(double v)
{
    QString s = QString::number(v, 'g', QLocale::FloatingPointShortest);
    return s.replace(QLatin1Char('.'), QLatin1Char(DecimalSeparator()));
}

// Fixed two decimals in the user's separator: 3.5 gives "3.50", and 1.234 gives "1.23", which no
// longer reads back as the stored value.
QString TwoDecimals(double v)
{
    return QString::number(v, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(DecimalSeparator()));
}

// Surrounding spaces are trimmed before parsing; empty or unparseable text yields 0 rather than
// failing, so a Number field's setter never stops FormToRecord.
double NumberOr0(const QString &text)
{
    return ParseDouble(QStringView(text).trimmed()).value_or(0.0);
}

using C = TTestConditions;

// Only the exact text "1" sets the flag; "0", "", "true" or anything else clears it.
TSetupField Check(const char *control, TSetupPage page, bool C::*field)
{
    return {control, page, TSetupKind::Check,
            [field](const C &c) { return c.*field ? QStringLiteral("1") : QStringLiteral("0"); },
            [field](C &c, const QString &t) {
                c.*field = t == QLatin1String("1");
                return true;
            }};
}

// Only two-decimal fields are marked Rounded, because only their shown text can differ from the
// stored value and must not overwrite it when left unchanged.
TSetupField Number(const char *control, TSetupPage page, double C::*field, bool twoDecimals = false)
{
    TSetupField f{control, page, TSetupKind::Number,
                  [field, twoDecimals](const C &c) {
                      return twoDecimals ? TwoDecimals(c.*field) : SetupShortest(c.*field);
                  },
                  [field](C &c, const QString &t) {
                      c.*field = NumberOr0(t);
                      return true;
                  }};
    f.Rounded = twoDecimals;
    return f;
}

// Reads and writes element i of a four-slot array member; i must lie within 0..3, since
// std::array's [] does not check.
TSetupField ListNumber(const char *control, TSetupPage page, std::array<double, 4> C::*field, int i)
{
    return {control, page, TSetupKind::Number,
            [field, i](const C &c) { return SetupShortest((c.*field)[static_cast<size_t>(i)]); },
            [field, i](C &c, const QString &t) {
                (c.*field)[static_cast<size_t>(i)] = NumberOr0(t);
                return true;
            }};
}

// A three-way choice over two flags: 0 increasing, 1 decreasing, 2 either.
TSetupField Direction(const char *control, TSetupPage page, bool C::*up, bool C::*down)
{
    // When both flags are set the getter reports 0, since up is tested first. The setter clears
    // both flags for 2 or any other number, and QString::toInt gives 0 for text that is not a
    // number, so "abc" selects increasing.
    return {control, page, TSetupKind::Choice,
            [up, down](const C &c) { return QString::number(c.*up ? 0 : (c.*down ? 1 : 2)); },
            [up, down](C &c, const QString &t) {
                const int i = t.toInt();
                c.*up = i == 0;
                c.*down = i == 1;
                return true;
            }};
}

// Takes the field by value and returns it with only its unit tag changed, so it wraps any field
// built by the helpers above.
TSetupField Speed(TSetupField f)
{
    f.Unit = TSetupUnit::Speed;
    return f;
}

TSetupField Distance(TSetupField f)
{
    f.Unit = TSetupUnit::Distance;
    return f;
}

// Each beep box owns one bit of the shared Beep byte, and the setter changes only that bit: with
// Beep 0b101 and bit 0b100, "0" leaves 0b001.
TSetupField Beep(const char *control, uint8_t bit)
{
    return {
        control, TSetupPage::Options, TSetupKind::Check,
        [bit](const C &c) { return (c.Beep & bit) ? QStringLiteral("1") : QStringLiteral("0"); },
        [bit](C &c, const QString &t) {
            // ~bit and | promote to int, so the result is narrowed back to the byte.
            c.Beep =
                static_cast<uint8_t>(t == QLatin1String("1") ? (c.Beep | bit) : (c.Beep & ~bit));
            return true;
        }};
}

// The push order here is the order FormToRecord applies fields in, so when a Strict field fails,
// every field pushed before it has already been written.
std::vector<TSetupField> BuildSetupFields()
{
    using P = TSetupPage;
    std::vector<TSetupField> f;
    // Start page.
    f.push_back(Check("StartSpeedBox", P::Start, &C::StartSpeedOn));
    f.push_back(Speed(Number("StartSpeedEdit", P::Start, &C::StartSpeed)));
    f.push_back(Direction("StartSlopeGroup", P::Start, &C::StartIncreasing, &C::StartDecreasing));
    f.push_back(Check("BrakeTriggerStartBox", P::Start, &C::StartTriggerOn));
    f.push_back(Speed(
        Number("BrakeTriggerStartGreaterThan_Edit", P::Start, &C::StartTriggerSpeedFrom, true)));
    f.push_back(Speed(
        Number("BrakeTriggerStartLessThan_Edit", P::Start, &C::StartTriggerSpeedBelow, true)));
    f.push_back(Check("UseStartfinishbox", P::Start, &C::StartCrossStartFinish));
    f.push_back(Check("UseStartOnfinishLinebox", P::Start, &C::StartCrossFinish));
    f.push_back(Check("startnowbox", P::Start, &C::StartImmediately));
    f.push_back(Check("andspeedbox", P::Start, &C::StartAndSpeedOn));
    f.push_back(Speed(Number("andspeededit", P::Start, &C::StartAndSpeed)));
    f.push_back(Check("maths1startgreaterthanbox", P::Start, &C::StartMaths1AboveOn));
    f.push_back(Number("maths1startgreaterthanedit", P::Start, &C::StartMaths1Above));
    f.push_back(Check("maths1startlessthanbox", P::Start, &C::StartMaths1BelowOn));
    f.push_back(Number("maths1startlessthanedit", P::Start, &C::StartMaths1Below));
    // End page.
    f.push_back(Check("endspeedbox", P::End, &C::EndSpeedOn));
    f.push_back(Speed(Number("EndSpeedEdit", P::End, &C::EndSpeed)));
    f.push_back(Direction("EndSlopeGroup", P::End, &C::EndIncreasing, &C::EndDecreasing));
    f.push_back(Check("BrakeTriggerEndBox", P::End, &C::EndTriggerOn));
    f.push_back(
        Speed(Number("BrakeTriggerEndGreaterThan_Edit", P::End, &C::EndTriggerSpeedFrom, true)));
    f.push_back(
        Speed(Number("BrakeTriggerEndLessThan_Edit", P::End, &C::EndTriggerSpeedBelow, true)));
    f.push_back(Check("UseStartFinishendBox", P::End, &C::EndCrossStartFinish));
    f.push_back(Check("usefinishendbox", P::End, &C::EndCrossFinish));
    f.push_back(Check("distanceendbox", P::End, &C::EndDistanceOn));
    f.push_back(Distance(Number("EndDistanceEdit", P::End, &C::EndDistance)));
    f.push_back(Check("timeendbox", P::End, &C::EndTimeOn));
    f.push_back(Number("EndTimeEdit", P::End, &C::EndTime));
    f.push_back(Check("UseAccelEndBox", P::End, &C::EndOfAcceleration));
    // Units and time format.
    f.push_back({"Accelunitgroup", P::Options, TSetupKind::Choice,
                 [](const C &c) { return QString::number(c.AccelUnits); },
                 [](C &c, const QString &t) {
                     // Out-of-range choices, such as 7 or -1 from a test file, are pinned to 0..2;
                     // non-numeric text gives 0.
                     c.AccelUnits = static_cast<uint8_t>(std::clamp(t.toInt(), 0, 2));
                     return true;
                 }});
    f.push_back({"timeFormat_RadioGroup", P::Options, TSetupKind::Choice,
                 [](const C &c) { return QString::number(c.TimeFormat); },
                 [](C &c, const QString &t) {
                     // Any value other than 0 or 1 is pinned into that range.
                     c.TimeFormat = static_cast<uint8_t>(std::clamp(t.toInt(), 0, 1));
                     return true;
                 }});
    // Line page.
    f.push_back(Check("SpeedLineBox", P::Line, &C::LineSpeedOn));
    f.push_back(Speed(Number("speedlines", P::Line, &C::LineSpeedStep)));
    f.push_back(Speed(Number("speedlinesoffset", P::Line, &C::LineSpeedOffset)));
    // Any index of 3 or more takes the fourth name, so the names cover the four array slots.
    for (int i = 0; i < ListedLineCount; ++i)
        f.push_back(Speed(ListNumber(i == 0   ? "speedline1"
                                     : i == 1 ? "speedline2"
                                     : i == 2 ? "speedline3"
                                              : "speedline4",
                                     P::Line, &C::LineSpeeds, i)));
    f.push_back(Check("DistanceLineBox", P::Line, &C::LineDistanceOn));
    // The only strict integer field on this page: text that is not a whole number leaves
    // LineDistanceStep as it was and returns false, making FormToRecord stop and report
    // "distancelines".
    f.push_back(Distance({"distancelines", P::Line, TSetupKind::Strict,
                          [](const C &c) { return QString::number(c.LineDistanceStep); },
                          [](C &c, const QString &t) {
                              const auto v = ParseInt(QStringView(t).trimmed());
                              if (v)
                                  c.LineDistanceStep = *v;
                              return v.has_value();
                          }}));
    for (int i = 0; i < ListedLineCount; ++i)
        f.push_back(Distance(ListNumber(i == 0   ? "distanceline1"
                                        : i == 1 ? "distanceline2"
                                        : i == 2 ? "distanceline3"
                                                 : "distanceline4",
                                        P::Line, &C::LineDistances, i)));
    f.push_back(Check("TimeLineBox", P::Line, &C::LineTimeOn));
    f.push_back(Number("timelines", P::Line, &C::LineTimeStep));
    for (int i = 0; i < ListedLineCount; ++i)
        f.push_back(ListNumber(i == 0   ? "timeline1"
                               : i == 1 ? "timeline2"
                               : i == 2 ? "timeline3"
                                        : "timeline4",
                               P::Line, &C::LineTimes, i));
    f.push_back(Check("BrakeTriggerLineBox", P::Line, &C::LineTriggerOn));
    f.push_back(Check("startfinishlinebox", P::Line, &C::LineCrossStartFinish));
    f.push_back(Check("finishlinebox", P::Line, &C::LineCrossFinish));
    f.push_back(Check("splitlinebox", P::Line, &C::LineCrossSplit));
    f.push_back(Check("maths1greaterthanbox", P::Line, &C::LineMaths1AboveOn));
    f.push_back(Number("maths1greaterthanedit", P::Line, &C::LineMaths1Above));
    f.push_back(Check("maths1lessthanbox", P::Line, &C::LineMaths1BelowOn));
    f.push_back(Number("maths1lessthanedit", P::Line, &C::LineMaths1Below));
    f.push_back(Check("maths2greaterthanbox", P::Line, &C::LineMaths2AboveOn));
    f.push_back(Number("maths2greaterthanedit", P::Line, &C::LineMaths2Above));
    f.push_back(Check("maths2lessthanbox", P::Line, &C::LineMaths2BelowOn));
    f.push_back(Number("maths2lessthanedit", P::Line, &C::LineMaths2Below));
    f.push_back(Check("ResetMathsLineBox", P::Line, &C::LineMathsAllowReset));
    // Options page.
    f.push_back(Beep("BeepAtStart_CheckBox", TTestConditions::BeepAtStart));
    f.push_back(Beep("BeepAtEnd_CheckBox", TTestConditions::BeepAtEnd));
    f.push_back(Beep("BeepAtLine_CheckBox", TTestConditions::BeepAtLine));
    // AutoSave.Enabled lives in a nested struct, which a bool C::* pointer cannot name, so the
    // getter and setter are written out here instead of using Check.
    f.push_back(
        {"autosavebox", P::Options, TSetupKind::Check,
         [](const C &c) { return c.AutoSave.Enabled ? QStringLiteral("1") : QStringLiteral("0"); },
         [](C &c, const QString &t) {
             c.AutoSave.Enabled = t == QLatin1String("1");
             return true;
         }});
    f.push_back(Check("newfileeachtestbox", P::Options, &C::NewFilePerTest));
    // The choice index is inverted: item 0 means continuous testing is on. Non-numeric text reads
    // as 0 and so turns it on.
    f.push_back({"ContinuousTesting_RadioGroup", P::Options, TSetupKind::Choice,
                 [](const C &c) { return QString::number(c.ContinuousTesting ? 0 : 1); },
                 [](C &c, const QString &t) {
                     c.ContinuousTesting = t.toInt() == 0;
                     return true;
                 }});
    f.push_back({"Repeat_Edit", P::Options, TSetupKind::Repeat,
                 [](const C &c) { return QString::number(c.RepeatCount); },
                 [](C &c, const QString &t) {
                     // A test file may hold any count; below 1 a repeat would never end.
                     c.RepeatCount = std::max(1, ParseInt(QStringView(t).trimmed()).value_or(1));
                     return true;
                 }});
    f.push_back(Check("Hidefirstbox", P::Options, &C::HideStartLine));
    f.push_back(Check("nolinebox", P::Options, &C::NoBlankLine));
    f.push_back(Check("HideResetBox", P::Options, &C::HideResets));
    f.push_back(Check("duringtriggerBox", P::Options, &C::LinesOnlyDuringTrigger));
    f.push_back(Check("autocorrectedstartspeedbox", P::Options, &C::AutoCorrectedStartSpeed));
    f.push_back({"accelsmoothedit", P::Options, TSetupKind::Whole,
                 [](const C &c) { return QString::number(c.AccelSmoothing); },
                 [](C &c, const QString &t) {
                     // Not clamped: any integer the parser accepts is stored, and unparseable text
                     // stores 0.
                     c.AccelSmoothing = ParseInt(QStringView(t).trimmed()).value_or(0);
                     return true;
                 }});
    f.push_back(Number("MFDDstartedit", P::Options, &C::MFDDStartPercent));
    f.push_back(Number("MFDDendedit", P::Options, &C::MFDDEndPercent));
    f.push_back(Speed(Number("MFDDStartSpeedEdit", P::Options, &C::MFDDStartSpeed)));
    f.push_back(Speed(Number("MFDDEndSpeedEdit", P::Options, &C::MFDDEndSpeed)));
    f.push_back(Check("Hidelastbox", P::Options, &C::HideEndLine));
    f.push_back(Check("HideLineBox", P::Options, &C::HideLineLines));
    f.push_back(Speed(Number("HidelastSpeed", P::Options, &C::HideEndLineSpeed, true)));
    f.push_back({"commentsSize", P::Options, TSetupKind::Whole,
                 [](const C &c) { return QString::number(c.CommentRows); },
                 [](C &c, const QString &t) {
                     // Values outside 0..MaxCommentRows are pinned to that range, so -3 stores 0;
                     // unparseable text also stores 0.
                     c.CommentRows =
                         std::clamp(ParseInt(QStringView(t)).value_or(0), 0, MaxCommentRows);
                     return true;
                 }});
    // Strict, so a bad corrected start speed keeps the old value and stops FormToRecord at
    // "correctedstartedit".
    f.push_back(Speed({"correctedstartedit", P::Options, TSetupKind::Strict,
                       [](const C &c) { return SetupShortest(c.CorrectedStartSpeed); },
                       [](C &c, const QString &t) {
                           const auto v = ParseDouble(QStringView(t).trimmed());
                           if (v)
                               c.CorrectedStartSpeed = *v;
                           return v.has_value();
                       }}));
    f.push_back({"fileformatmemo", P::Options, TSetupKind::Text,
                 [](const C &c) { return AutoSaveExtensionOf(c.AutoSave.Format); },
                 [](C &c, const QString &t) {
                     // An extension not in the list leaves both the format and the stored
                     // extension unchanged, yet still reports success, so it never stops the copy.
                     // The getter rebuilds the text from the format alone.
                     const int format = AutoSaveFormatOf(t);
                     if (format >= 0) {
                         c.AutoSave.Format = static_cast<uint8_t>(format);
                         c.AutoSave.Extension = t;
                     }
                     return true;
                 }});
    f.push_back({"autosavebasename", P::Options, TSetupKind::Text,
                 [](const C &c) { return c.AutoSave.BaseName; },
                 [](C &c, const QString &t) {
                     // Stored exactly as typed; an empty base name is accepted.
                     c.AutoSave.BaseName = t;
                     return true;
                 }});
    f.push_back({"autosavefileindex", P::Options, TSetupKind::Whole,
                 [](const C &c) { return QString::number(c.AutoSave.FileIndex); },
                 [](C &c, const QString &t) {
                     c.AutoSave.FileIndex = ParseInt(QStringView(t)).value_or(0);
                     return true;
                 }});
    // Speed columns.
    static std::vector<QByteArray> names; // the control names live as long as the list
    // Five names are pushed per column below, so reserving that many up front keeps the vector
    // from reallocating while pointers into its elements are being handed out.
    names.reserve(SpeedColumnCount * 5);
    for (int n = 1; n <= SpeedColumnCount; ++n) {
        // Columns 1 to 10 go on the first speed-column page and all later ones on the second.
        const P page = n <= 10 ? P::SpeedColumns1 : P::SpeedColumns11;
        const size_t i = static_cast<size_t>(n - 1);
        // Builds the name from prefix and column number, for example "scType3" for column 3,
        // stores it in names and returns a pointer into that stored copy.
        auto name = [&](const char *prefix) {
            names.push_back(QByteArray(prefix) + QByteArray::number(n));
            return names.back().constData();
        };
        f.push_back({name("scType"), page, TSetupKind::Choice,
                     [i](const C &c) { return QString::number(c.SpeedColumns[i].ColumnType); },
                     [i](C &c, const QString &t) {
                         // Column types outside 0..4 are pinned into that range.
                         c.SpeedColumns[i].ColumnType =
                             static_cast<uint8_t>(std::clamp(t.toInt(), 0, 4));
                         return true;
                     }});
        f.push_back({name("scStart"), page, TSetupKind::Number,
                     [i](const C &c) { return TwoDecimals(c.SpeedColumns[i].StartValue); },
                     [i](C &c, const QString &t) {
                         c.SpeedColumns[i].StartValue = NumberOr0(t);
                         return true;
                     }});
        // Set after the push because a braced initializer leaves Rounded at its default false.
        f.back().Rounded = true;
        f.push_back({name("scEnd"), page, TSetupKind::Number,
                     [i](const C &c) { return TwoDecimals(c.SpeedColumns[i].EndValue); },
                     [i](C &c, const QString &t) {
                         c.SpeedColumns[i].EndValue = NumberOr0(t);
                         return true;
                     }});
        f.back().Rounded = true;
        f.push_back({name("scUse"), page, TSetupKind::Check,
                     [i](const C &c) {
                         return c.SpeedColumns[i].Use ? QStringLiteral("1") : QStringLiteral("0");
                     },
                     [i](C &c, const QString &t) {
                         c.SpeedColumns[i].Use = t == QLatin1String("1");
                         return true;
                     }});
        f.push_back({name("scName"), page, TSetupKind::Text,
                     [i](const C &c) { return c.SpeedColumns[i].Name; },
                     [i, n](C &c, const QString &t) {
                         TSpeedColumn &col = c.SpeedColumns[i];
                         // Because scUse is pushed before scName, Use already holds the form's new
                         // value here: a column in use with an empty name becomes "Speed Column 7"
                         // for column 7, while an unused one may stay empty.
                         col.Name =
                             col.Use && t.isEmpty() ? QStringLiteral("Speed Column %1").arg(n) : t;
                         return true;
                     }});
    }
    return f;
}
} // namespace

// Only DistToDist has a distance as its start value; every other type is given a speed.
TSetupUnit SpeedColumnStartUnit(int type)
{
    // A trigger column's start value is a speed too: the least speed a trigger start needs.
    return type == TSpeedColumn::DistToDist ? TSetupUnit::Distance : TSetupUnit::Speed;
}

TSetupUnit SpeedColumnEndUnit(int type)
{
    // Only SpeedToSpeed and TrigToSpeed end on a speed; every other type, including out-of-range
    // numbers, ends on a distance.
    return type == TSpeedColumn::SpeedToSpeed || type == TSpeedColumn::TrigToSpeed
               ? TSetupUnit::Speed
               : TSetupUnit::Distance;
}

const std::vector<TSetupField> &SetupFields()
{
    // A function-local static is built once, on the first call, and that first call is also when
    // the static control-name storage is filled; every later call returns the same vector.
    static const std::vector<TSetupField> fields = BuildSetupFields();
    return fields;
}

TSetupForm RecordToForm(const TTestConditions &conditions)
{
    // A QMap orders its keys by control name, so iterating the form does not follow the field
    // list's order.
    TSetupForm form;
    for (const TSetupField &f : SetupFields())
        form.insert(QLatin1String(f.Control), f.Get(conditions));
    return form;
}

QString FormToRecord(const TSetupForm &form, TTestConditions &conditions)
{
    // An empty shown map means no rounded field can be skipped: every control present in the form
    // is written.
    TSetupForm nothingShown;
    return FormToRecord(form, conditions, nothingShown);
}

QString FormToRecord(const TSetupForm &form, TTestConditions &conditions, TSetupForm &shown)
{
    for (const TSetupField &f : SetupFields()) {
        const QString control = QLatin1String(f.Control);
        // Controls missing from the form leave their fields untouched, so a partial form updates
        // only what it holds.
        if (!form.contains(control))
            continue;
        const QString text = form.value(control);
        const auto was = shown.constFind(control);
        // With 1.234 stored and "1.23" shown, leaving the text as it is keeps 1.234 instead of
        // storing 1.23.
        if (f.Rounded && was != shown.cend() && *was == text)
            continue;
        // Returns at the first refusal: fields already visited keep their new values, and this
        // control's shown text is not updated.
        if (!f.Set(conditions, text))
            return control;
        // Recording the text as shown lets a later call with the same form skip this rounded
        // field, since the text now stands for what was stored.
        shown.insert(control, text);
    }
    return {};
}

std::optional<int> SetupRowCount(const QString &text)
{
    const auto v = ParseInt(QStringView(text).trimmed());
    if (!v)
        return std::nullopt;
    // "50" gives 100 and "20000" gives 15000; text that is not a number gives no value.
    return std::clamp(*v, 100, 15000);
}

int SteppedRepeatCount(const QString &text, int step)
{
    // Widened to 64 bits so that the largest int plus one does not overflow before the clamp. An
    // empty text counts as 1, so stepping down from it gives 0, which is raised to 1.
    const std::int64_t count = ParseInt(QStringView(text).trimmed()).value_or(1);
    return static_cast<int>(
        std::clamp<std::int64_t>(count + step, 1, std::numeric_limits<int>::max()));
}

int AutoSaveFormatOf(const QString &extension)
{
    const QStringList all = {".txt", ".csv", ".xls", ".html", ".doc"};
    // Matches whole texts case-sensitively, so ".TXT" or "txt" gives -1.
    return static_cast<int>(all.indexOf(extension));
}

QString AutoSaveExtensionOf(int format)
{
    const QStringList all = {".txt", ".csv", ".xls", ".html", ".doc"};
    // Any format outside 0..4, including -1, falls back to ".txt".
    return format >= 0 && format < all.size() ? all[format] : all[0];
}
