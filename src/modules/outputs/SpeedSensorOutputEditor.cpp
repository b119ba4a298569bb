#include "modules/outputs/SpeedSensorOutputEditor.h"

#include "platform/NumberFormat.h"

#include <cmath>

using namespace SpeedSensorOutputs;

namespace
{
constexpr size_t RateField = 0, MaxField = 1, FrequencyField = 2;

size_t Index(int n)
{
    return n == 2 ? 1 : 0;
}
} // namespace

TSpeedSensorOutputEditor::TSpeedSensorOutputEditor(uint32_t clock, const TUnitsOfMeasurement &units,
                                                   std::vector<TSource> sources)
    : FClock(clock), FUnits(units), FSources(std::move(sources))
{
    if (FSources.empty())
        FSources.push_back({"IDS_SPEED", TSourceKind::Speed});
}

bool TSpeedSensorOutputEditor::Load(const TOutputImage &image)
{
    FImage = image;
    FInvalid = {};
    // A stored source is kept whenever this unit and firmware offer it, speed-only units
    // included: the accelerations a newer one offers were written by the user and must survive
    // an Apply of another output. Only one the list lacks falls back to speed.
    bool differs = false;
    for (size_t k = 0; k < 2; ++k) {
        TFrequencyWork &f = FImage.Frequency[k];
        f.Source = Offered(f.Source);
        f.PulsesPerMetre = PulsesPerMetre(f.Divisor, f.Scale, FClock);
        const double frequency = FrequencyAt(f.PulsesPerMetre, f.MaxValue);
        if (std::fabs(frequency - f.MaxFrequency) > 1e-6 * std::max(1.0, std::fabs(frequency)))
            differs = true;
        f.MaxFrequency = frequency;
        TAnalogueWork &a = FImage.Analogue[k];
        a.Source = Offered(a.Source);
        FLastAnalogueSource[k] = a.Source;
    }
    return differs;
}

int TSpeedSensorOutputEditor::Offered(int index) const
{
    return index < 0 || index >= int(FSources.size()) ? 0 : index;
}

// ---- Pulse outputs ----

TSpeedSensorOutputEditor::TFrequencyTexts TSpeedSensorOutputEditor::FrequencyTexts(int n) const
{
    const TFrequencyWork &f = Frequency(n);
    const bool speed = IsSpeed(f.Source);
    return {FormatFixed(f.PulsesPerMetre, 2), FormatFixed(Shown(f.MaxValue, speed, FUnits), 4),
            FormatFixed(f.MaxFrequency / 1000.0, 4),
            FormatFixed(Shown(f.MinValue, speed, FUnits), 2)};
}

void TSpeedSensorOutputEditor::SetFrequencySource(int n, int index)
{
    TFrequencyWork &f = Frequency(n);
    const int source = Offered(index);
    const bool wasSpeed = IsSpeed(f.Source), speed = IsSpeed(source);
    // The maximum keeps the number it shows; what that number means changes with the source.
    // The pulse rate stays, so the frequency at the maximum follows it (the record holds rate
    // and maximum, and a reload shows the frequency they give), and the minimum becomes the new
    // source's own: the moving-speed floor and the knot factor belong to speed alone.
    if (wasSpeed != speed) {
        f.MaxValue = Stored(Shown(f.MaxValue, wasSpeed, FUnits), speed, FUnits);
        f.MinValue = MinimumValue(f.PulsesPerMetre, FClock, speed);
        f.MaxFrequency = FrequencyAt(f.PulsesPerMetre, f.MaxValue);
    }
    f.Source = source;
    // On speed the frequency only follows the other two fields.
    if (speed)
        Invalid(n)[FrequencyField] = false;
}

std::optional<double> TSpeedSensorOutputEditor::ShownNumber(const QString &text) const
{
    const auto value = ParseDouble(QStringView(text));
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

bool TSpeedSensorOutputEditor::EncodeRate(int n, double pulsesPerMetre)
{
    const auto encoding = EncodePulseRate(pulsesPerMetre, FClock);
    if (!encoding)
        return false;
    TFrequencyWork &f = Frequency(n);
    f.PulsesPerMetre = pulsesPerMetre;
    f.Scale = encoding->Scale;
    f.Divisor = encoding->Divisor;
    f.MinValue = MinimumValue(pulsesPerMetre, FClock, IsSpeed(f.Source));
    Invalid(n)[RateField] = false;
    return true;
}

void TSpeedSensorOutputEditor::Recalculate(int n)
{
    TFrequencyWork &f = Frequency(n);
    if (IsSpeed(f.Source)) {
        f.MaxFrequency = FrequencyAt(f.PulsesPerMetre, f.MaxValue);
        Invalid(n)[FrequencyField] = false;
    }
}

bool TSpeedSensorOutputEditor::SetPulsesPerMetre(int n, const QString &text)
{
    const auto value = ShownNumber(text);
    if (!value || *value <= 0.0 || !EncodeRate(n, *value)) {
        Invalid(n)[RateField] = true;
        return false;
    }
    Recalculate(n);
    return true;
}

bool TSpeedSensorOutputEditor::SetMaxValue(int n, const QString &text)
{
    TFrequencyWork &f = Frequency(n);
    const bool speed = IsSpeed(f.Source);
    const auto value = ShownNumber(text);
    if (!value || *value <= 0.0) {
        Invalid(n)[MaxField] = true;
        return false;
    }
    f.MaxValue = Stored(*value, speed, FUnits);
    Invalid(n)[MaxField] = false;
    // Off speed the frequency at the maximum stays, so the pulse rate follows the maximum.
    if (!speed)
        RateFromMaximum(n);
    Recalculate(n);
    return true;
}

bool TSpeedSensorOutputEditor::SetMaxFrequency(int n, const QString &kHzText)
{
    TFrequencyWork &f = Frequency(n);
    const auto value = ShownNumber(kHzText);
    if (!value || *value <= 0.0) {
        Invalid(n)[FrequencyField] = true;
        return false;
    }
    f.MaxFrequency = *value * 1000.0;
    Invalid(n)[FrequencyField] = false;
    if (!IsSpeed(f.Source))
        RateFromMaximum(n);
    Recalculate(n);
    return true;
}

void TSpeedSensorOutputEditor::RateFromMaximum(int n)
{
    const TFrequencyWork &f = Frequency(n);
    // A maximum and a frequency that give no rate (one of them still 0 from an unset output)
    // are kept as typed, or neither could ever be entered; the refused rate blocks the write
    // until the other one is typed.
    if (!EncodeRate(n, PulsesPerMetreFor(f.MaxFrequency, f.MaxValue)))
        Invalid(n)[RateField] = true;
}

bool TSpeedSensorOutputEditor::FieldValid(int n, TField field) const
{
    return !FInvalid[Index(n)][size_t(field)];
}

bool TSpeedSensorOutputEditor::FrequencyValid() const
{
    for (const auto &output : FInvalid) {
        for (bool invalid : output) {
            if (invalid)
                return false;
        }
    }
    return true;
}

// ---- Analogue outputs ----

TSpeedSensorOutputEditor::TAnalogueTexts TSpeedSensorOutputEditor::AnalogueTexts(int n) const
{
    const TAnalogueWork &a = FImage.Analogue[Index(n)];
    const int source = FLastAnalogueSource[Index(n)];
    const bool speed = IsSpeed(source);
    const double second = speed ? ZeroVoltValue(a.AtPlus5V, a.AtMinus5V) : a.AtMinus5V;
    return {FormatFixed(Shown(a.AtPlus5V, speed, FUnits), 4),
            FormatFixed(Shown(second, speed, FUnits), 4)};
}

QString TSpeedSensorOutputEditor::ChangeAnalogueSource(int n, int index,
                                                       const TAnalogueTexts &texts)
{
    int &last = FLastAnalogueSource[Index(n)];
    const int source = Offered(index);
    const bool wasSpeed = IsSpeed(last), speed = IsSpeed(source);
    last = source;
    const auto high = ShownNumber(texts.AtPlus5V);
    const auto second = ShownNumber(texts.Second);
    if (wasSpeed == speed || !high || !second)
        return texts.Second;
    // Leaving speed the second field turns from the value at 0 V into the value at -5 V;
    // choosing speed turns it back.
    return FormatFixed(speed ? ZeroVoltValue(*high, *second) : MinusFiveVoltValue(*high, *second),
                       4);
}

bool TSpeedSensorOutputEditor::AnalogueFieldValid(const QString &text)
{
    const auto value = ParseDouble(QStringView(text));
    return value && std::isfinite(*value);
}

std::optional<TAnalogueWork>
TSpeedSensorOutputEditor::ReadAnalogue(int n, const TAnalogueTexts &texts) const
{
    const auto high = ShownNumber(texts.AtPlus5V);
    const auto second = ShownNumber(texts.Second);
    if (!high || !second)
        return std::nullopt;
    TAnalogueWork a;
    a.Source = FLastAnalogueSource[Index(n)];
    const bool speed = IsSpeed(a.Source);
    const double low = speed ? MinusFiveVoltValue(*high, *second) : *second;
    a.AtPlus5V = Stored(*high, speed, FUnits);
    a.AtMinus5V = Stored(low, speed, FUnits);
    return a;
}

TSpeedSensorOutputEditor::TApplyCheck
TSpeedSensorOutputEditor::CheckApply(const std::array<TAnalogueTexts, 2> &analogue)
{
    for (int n = 1; n <= 2; ++n) {
        const auto high = ShownNumber(analogue[Index(n)].AtPlus5V);
        const auto second = ShownNumber(analogue[Index(n)].Second);
        // A field that does not read is the analogue check's to refuse.
        if (high && second && !(*high > *second))
            return n == 1 ? TApplyCheck::Analogue1Range : TApplyCheck::Analogue2Range;
    }
    if (!FrequencyValid())
        return TApplyCheck::FrequencyInvalid;
    std::array<TAnalogueWork, 2> read;
    for (int n = 1; n <= 2; ++n) {
        // An output whose fields still show what was loaded keeps its values exactly: the
        // four decimals shown in mph or knots are not what was read.
        const TAnalogueTexts &texts = analogue[Index(n)];
        const TAnalogueTexts loaded = AnalogueTexts(n);
        const TAnalogueWork &kept = FImage.Analogue[Index(n)];
        const bool untouched = kept.Source == AnalogueSource(n) &&
                               texts.AtPlus5V == loaded.AtPlus5V && texts.Second == loaded.Second;
        const auto a = untouched ? std::optional(kept) : ReadAnalogue(n, texts);
        if (!a || !EncodeAnalogue(a->AtPlus5V, a->AtMinus5V))
            return TApplyCheck::AnalogueInvalid;
        read[Index(n)] = *a;
    }
    FImage.Analogue = read;
    return TApplyCheck::Ok;
}
