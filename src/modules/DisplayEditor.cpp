/*
 * Edits a TMFDInfo held by reference in place, and each change except StorePresetFields marks
 * FChanged so the window knows the module needs a write. An indicator code is one byte whose bit 7
 * marks a CAN entry: main and target indicators keep it split into a code byte and a flag byte,
 * while lap indicators keep the whole byte. The pick lists are ranges of codes taken from
 * ListBounds, which holds first and last code pairs for general, accel, brake and lap, with CAN
 * entries counted from zero.
 */
#include "modules/DisplayEditor.h"

#include "platform/NumberFormat.h"

#include <cstring>

bool IsLapIndicator(int indicator)
{
    return indicator >= 10 && indicator <= 13;
}

namespace
{
std::pair<int, int> Bounds(const TMFDInfo &info, TParamList list)
{
    // An unknown list gives the empty range {0, -1}, so loops over it run zero times.
    switch (list) {
    case ListGeneral:
        return {info.ListBounds[0], info.ListBounds[1]};
    case ListAccel:
        return {info.ListBounds[2], info.ListBounds[3]};
    case ListBrake:
        return {info.ListBounds[4], info.ListBounds[5]};
    case ListLap:
        return {info.ListBounds[6], info.ListBounds[7]};
    case ListCAN:
        return {0, info.CANCount - 1};
    }
    return {0, -1};
}
} // namespace

QStringList TDisplayEditor::ListNames(TParamList list) const
{
    QStringList names;
    const auto [first, last] = Bounds(FInfo, list);
    for (int code = first; code <= last; ++code) {
        // Non-CAN codes outside ParamNames are skipped, so the names can be fewer than the range.
        if (list == ListCAN)
            names << QString::fromLatin1(FInfo.CANNames[size_t(code)]);
        else if (code >= 0 && size_t(code) < FInfo.ParamNames.size())
            names << QString::fromLatin1(FInfo.ParamNames[size_t(code)]);
    }
    return names;
}

std::optional<uint8_t> TDisplayEditor::ChosenCode(int indicator, TParamList list,
                                                  int position) const
{
    const auto [first, last] = Bounds(FInfo, list);
    // Only non-CAN lists check the upper end here; the CAN list is capped by MaxCANEntries
    // instead, whatever CANCount holds.
    if (position < 0 || (list != ListCAN && position > last - first))
        return std::nullopt;
    if (list == ListCAN)
        return position < TMFDInfo::MaxCANEntries ? std::optional<uint8_t>(uint8_t(position | 0x80))
                                                  : std::nullopt;
    // A lap indicator counts from the lap list's first code whatever list was chosen: with
    // ListBounds[6] = 40, position 2 stores 42.
    const int base = IsLapIndicator(indicator) ? FInfo.ListBounds[6] : first;
    return uint8_t(position + base);
}

TParamList TDisplayEditor::ListOfCode(uint8_t code, uint8_t canFlag) const
{
    // Checks go downward by each list's first code, so any flagged code or a code above the lap
    // list's last opens the CAN list, and a code below the accel list's first opens the general
    // list.
    if (canFlag || code > FInfo.ListBounds[7])
        return ListCAN;
    if (code >= FInfo.ListBounds[6])
        return ListLap;
    if (code >= FInfo.ListBounds[4])
        return ListBrake;
    if (code < FInfo.ListBounds[2])
        return ListGeneral;
    return ListAccel;
}

void TDisplayEditor::SetIndicator(int indicator, uint8_t code)
{
    const uint8_t flag = code & 0x80 ? 1 : 0;
    const uint8_t bare = code & 0x7F;
    if (indicator >= 1 && indicator <= 8) {
        TMFDDisp &screen = indicator <= 4 ? FInfo.Main1 : FInfo.Main2;
        // Each main screen holds four code/flag byte pairs: indicator 6 is Main2 pair 1, Bytes[2]
        // and Bytes[3].
        const int pair = (indicator - 1) % 4;
        screen.Bytes[size_t(2 * pair)] = bare;
        screen.Bytes[size_t(2 * pair + 1)] = flag;
    } else if (indicator == TargetIndicator) {
        FInfo.Target.Code = bare;
        FInfo.Target.Flag = flag;
    } else if (IsLapIndicator(indicator)) {
        // The lap screen keeps the whole code with bit 7, so IndicatorCANFlag gives 0 for it.
        FInfo.LapCodes[size_t(indicator - 10)] = code;
    } else {
        // An unknown indicator changes nothing and leaves the changed state alone.
        return;
    }
    FChanged = true;
}

uint8_t TDisplayEditor::IndicatorCode(int indicator) const
{
    if (indicator >= 1 && indicator <= 8) {
        const TMFDDisp &screen = indicator <= 4 ? FInfo.Main1 : FInfo.Main2;
        return screen.Bytes[size_t(2 * ((indicator - 1) % 4))];
    }
    if (indicator == TargetIndicator)
        return FInfo.Target.Code;
    if (IsLapIndicator(indicator))
        return FInfo.LapCodes[size_t(indicator - 10)];
    return 0;
}

uint8_t TDisplayEditor::IndicatorCANFlag(int indicator) const
{
    if (indicator >= 1 && indicator <= 8) {
        const TMFDDisp &screen = indicator <= 4 ? FInfo.Main1 : FInfo.Main2;
        return screen.Bytes[size_t(2 * ((indicator - 1) % 4) + 1)];
    }
    if (indicator == TargetIndicator)
        return FInfo.Target.Flag;
    return 0;
}

QString TDisplayEditor::IndicatorText(int indicator) const
{
    return FInfo.IndicatorName(IndicatorCode(indicator), IndicatorCANFlag(indicator));
}

bool TDisplayEditor::SetTargetNumber(int which, const QString &text)
{
    const std::optional<double> v = ParseDouble(QStringView(text));
    if (!v)
        return false;
    // The module gets the first five characters of the number: a lost fraction digit is the
    // module's resolution, but a lost whole digit would make 123456 a target of 12345.
    const float number = float(*v);
    // The negated test also refuses NaN; a `which` other than 0 sets the minimum.
    if (!(number > -10000.0f && number < 100000.0f))
        return false;
    (which == 0 ? FInfo.Target.Value : FInfo.Target.Min) = number;
    FChanged = true;
    return true;
}

void TDisplayEditor::ToggleBuzzer()
{
    // Any nonzero value turns off to 0; off turns on as 255.
    FInfo.Target.Buzzer = FInfo.Target.Buzzer ? 0 : 255;
    FChanged = true;
}

void TDisplayEditor::ToggleDigitalOutput()
{
    FInfo.DigitalOutput.Value = FInfo.DigitalOutput.Value ? 0 : 255;
    FChanged = true;
}

void TDisplayEditor::CycleSplitSync(TSplitSync &sync)
{
    sync = TSplitSync((int(sync) + 1) % 3);
    FChanged = true;
}

void TDisplayEditor::SetSplitTime(bool on)
{
    FInfo.SplitTime.Value = on ? 255 : 0;
    FChanged = true;
}

void TDisplayEditor::SetBrightness(int value)
{
    FInfo.Brightness.Value = uint8_t(qBound(0, value, 19));
    FChanged = true;
}

void TDisplayEditor::SetContrast(int value)
{
    FInfo.Contrast.Value = uint8_t(qBound(0, value, 19));
    FChanged = true;
}

void TDisplayEditor::ToggleParamsPerScreen()
{
    FInfo.ParamsPerScreen.Value = FInfo.ParamsPerScreen.Value == 255 ? 0 : 255;
    FChanged = true;
}

void TDisplayEditor::CycleLanguage()
{
    uint8_t &language = FInfo.Language.Value;
    if (FInfo.Firmware >= 18) {
        // Any value but 0 returns to 0, so the cycle recovers from an older firmware's 2 or 3.
        language = language == 0 ? 1 : 0;
    } else {
        // English, French, German, Italian, English: 0, 3, 2, 1, 0.
        language = language > 3 ? 0 : uint8_t((language + 3) % 4);
    }
    FChanged = true;
}

void TDisplayEditor::ToggleSpeedUnit()
{
    FInfo.SpeedUnit.Value = FInfo.SpeedUnit.Value == 255 ? 0 : 255;
    FChanged = true;
}

void TDisplayEditor::ToggleDistanceUnit()
{
    // Bitwise complement flips 0 and 255; any other stored value becomes its complement.
    FInfo.DistanceUnit.Value = uint8_t(~FInfo.DistanceUnit.Value);
    FChanged = true;
}

bool TDisplayEditor::SetTestSpeeds(bool decel, const QString &start, const QString &end)
{
    const std::optional<int> s = ParseInt(QStringView(start));
    const std::optional<int> e = ParseInt(QStringView(end));
    // Equal speeds are refused in both directions; only test 0 of each list is written.
    if (!s || !e || *s < 0 || *e < 0 || (decel ? !(*e < *s) : !(*s < *e)))
        return false;
    TMFDAccelDecel &test = decel ? FInfo.Decel[0] : FInfo.Accel[0];
    test.Start = *s;
    test.End = *e;
    FChanged = true;
    return true;
}

bool TDisplayEditor::SetAccelDistance(const QString &text)
{
    const std::optional<int> d = ParseInt(QStringView(text));
    if (!d || *d < 0)
        return false;
    FInfo.Accel[0].Distance = *d;
    FChanged = true;
    return true;
}

void TDisplayEditor::SetBeepVelocity(const QString &text)
{
    // The first three characters of the padded text are copied as Latin-1 bytes, and
    // BeepVelocityChanged tells the write to send them.
    const QByteArray digits = PadNumber(text, 3).left(3).toLatin1();
    std::memcpy(FInfo.BeepVelocity.data(), digits.constData(), 3);
    FInfo.BeepVelocityChanged = true;
    FChanged = true;
}

TPresetFields TDisplayEditor::PresetFields(int test) const
{
    TPresetFields f;
    if (test < 1 || test > TMFDInfo::PresetTestCount)
        return f;
    // Each test is PresetTestBytes long: name 0-9, a zero byte at 10, distance digits 11-15, start
    // 16-18, end 19-21, trigger at 22.
    const char *r = reinterpret_cast<const char *>(FInfo.PresetTests.data()) +
                    TMFDInfo::PresetTestBytes * (test - 1);
    // Only the blank padding goes: blanks in front are part of the name as the module shows
    // it, and the shown test is stored back on every switch, Apply and Save.
    f.Name = QString::fromLatin1(r, int(qstrnlen(r, 10)));
    while (f.Name.endsWith(QLatin1Char(' ')))
        f.Name.chop(1);
    f.Distance = QString::fromLatin1(r + 11, 5);
    f.Start = QString::fromLatin1(r + 16, 3);
    f.End = QString::fromLatin1(r + 19, 3);
    // Only the byte value 1 counts as a trigger.
    f.Trigger = r[22] == 1;
    return f;
}

void TDisplayEditor::StorePresetFields(int test, const TPresetFields &f)
{
    if (test < 1 || test > TMFDInfo::PresetTestCount)
        return;
    char *r =
        reinterpret_cast<char *>(FInfo.PresetTests.data()) + TMFDInfo::PresetTestBytes * (test - 1);
    const QByteArray name = f.Name.left(10).leftJustified(10, QLatin1Char(' ')).toLatin1();
    std::memcpy(r, name.constData(), 10);
    r[10] = 0;
    // Digits are zero-padded on the left, then cut to the width from the right end: Start "45"
    // stores 045, "1234" stores 123.
    auto digits = [](const QString &t, int width) {
        return QString(t).rightJustified(width, QLatin1Char('0')).left(width).toLatin1();
    };
    std::memcpy(r + 11, digits(f.Distance, 5).constData(), 5);
    std::memcpy(r + 16, digits(f.Start, 3).constData(), 3);
    std::memcpy(r + 19, digits(f.End, 3).constData(), 3);
    r[22] = f.Trigger ? 1 : 0;
}

void TDisplayEditor::PresetEdited()
{
    // PresetsChanged is what sends the preset block; StorePresetFields alone never sets it.
    FInfo.PresetsChanged = true;
    FChanged = true;
}
