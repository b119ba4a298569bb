/*
 * Turns the pulses per metre and speeds typed for the older loggers' speed outputs into the
 * divisors, scales and raw speeds of their 12-byte blocks, and writes those blocks over the set-up
 * link. The free functions in OlderOutputs do the arithmetic. TPulseOutputEditor keeps a working
 * copy of the pulse output and takes only entries that encode. TOlderOutputEditor joins that
 * editor with an analogue copy, pushes every accepted entry into the shared TSetupTabInfo at once,
 * and sends both blocks only from Write, pulse block first.
 */
#include "modules/outputs/OlderOutputs.h"

#include "modules/outputs/WholePart.h"

#include "setup/OutputBlocks.h"

#include "platform/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// U32Max and U16Max are the largest values of the blocks' 32- and 16-bit fields; TwoTo32 is the
// numerator of the analogue divisor.
constexpr double U32Max = 4294967295.0;
constexpr double TwoTo32 = 4294967296.0;
constexpr double U16Max = 65535.0;

uint32_t ClampU32(double value)
{
    // The negated test also sends NaN to 0, since every comparison with NaN is false.
    if (!(value > 0.0))
        return 0;
    return value >= U32Max ? 0xFFFFFFFFu : uint32_t(value);
}

// A number other than zero, with the program's decimal separator.
std::optional<double> NonZeroNumber(QStringView text)
{
    const std::optional<double> value = ParseDouble(text);
    // Infinite values are refused as well as zero and unreadable text; negative numbers pass, so
    // callers check the sign themselves.
    if (!value || *value == 0.0 || !std::isfinite(*value))
        return std::nullopt;
    return value;
}
} // namespace

uint32_t OlderOutputs::RawKnots(double kmh)
{
    // Example: 100 km/h is 5399.57 hundredths of a knot; adding 0.5 and flooring gives 5400.
    const double raw = std::floor(kmh / KmhPerKnot * 100.0 + 0.5);
    return raw <= 0.0 ? 0u : ClampU32(raw);
}

bool OlderOutputs::HasWideCounter(int32_t frequencyAddress)
{
    return frequencyAddress == WideCounterAddress;
}

double OlderOutputs::LowestFrequency(uint32_t clock, bool wideCounter)
{
    // Example: a 1,000,000 Hz clock on the narrow counter gives 1,000,000 / 131,072, about 7.63
    // Hz.
    return clock / (2.0 * (wideCounter ? 16777215.0 : 65536.0));
}

std::optional<OlderOutputs::TPulseEncoding>
OlderOutputs::EncodePulses(double pulsesPerMetre, uint32_t clock, bool wideCounter)
{
    if (!(pulsesPerMetre > 0.0) || clock == 0)
        return std::nullopt;
    const double perSecondAtOneKmh = pulsesPerMetre / 3.6;
    // Example: 10 pulses per metre with a 1,000,000 Hz clock gives k = 0.36 × 500,000 × 54 =
    // 9,720,000.
    const double k = (3.6 / pulsesPerMetre) * (clock / 2.0) * 54.0;
    TPulseEncoding encoding;
    // The largest scale whose product with k still fits 32 bits: 4,294,967,295 / 9,720,000 floors
    // to 441.
    encoding.Scale = std::floor(U32Max / k);
    // A rate this high leaves less than one count per period.
    if (encoding.Scale > U32Max)
        return std::nullopt;
    // With the example, 9,720,000 × 441 = 4,286,520,000.
    encoding.Divisor = SpeedOutputs::WholePart(k * encoding.Scale);
    // The lowest pulse rate the counter can make, turned into km/h: 7.63 Hz / (10 / 3.6 pulses per
    // second at 1 km/h) is about 2.747 km/h.
    const double lowest = LowestFrequency(clock, wideCounter) / perSecondAtOneKmh;
    // Floored to hundredths (2.74 in the example), and never below the moving threshold.
    encoding.MinSpeed = std::max(std::floor(lowest * 100.0) / 100.0, MovingThresholdKmh);
    encoding.MinSpeedRaw =
        std::max(uint32_t(encoding.MinSpeed * 100.0 / KmhPerKnot), LowestMinSpeedRaw);
    return encoding;
}

double OlderOutputs::MaxFrequency(double pulsesPerMetre, double speedKmh)
{
    // Example: 10 pulses per metre at 100 km/h is 277.7777… Hz; the whole part of 277,777.78
    // divided by 1000 gives 277.777.
    return SpeedOutputs::WholePart(pulsesPerMetre / 3.6 * speedKmh * 1000.0) / 1000.0;
}

bool OlderOutputs::FrequencyAllowed(double hz, bool wideCounter)
{
    return wideCounter || hz <= NarrowCounterLimitHz;
}

std::optional<OlderOutputs::TAnalogueEncoding> OlderOutputs::EncodeAnalogue(double maxSpeedKmh,
                                                                            int32_t analogueAddress)
{
    if (!(maxSpeedKmh > 0.0))
        return std::nullopt;
    TAnalogueEncoding encoding;
    // Speeds above 400 km/h are encoded as 400; the caller's text is not touched.
    encoding.MaxSpeed = std::min(maxSpeedKmh, AnalogueTopSpeedKmh);
    encoding.MaxSpeedRaw = RawKnots(encoding.MaxSpeed);
    if (encoding.MaxSpeedRaw == 0)
        return std::nullopt;
    // Example: 200 km/h gives raw 10,799, and 2^32 / 10,799 floors to 397,718.
    encoding.Divisor = std::floor(TwoTo32 / encoding.MaxSpeedRaw);
    const double fullScale = analogueAddress == FullScaleAnalogueAddress ? 65535.0 : 4095.0;
    const double countsPerKnot = fullScale / (encoding.MaxSpeedRaw / 100.0);
    // Scale works out to Divisor × MaxSpeedRaw / fullScale: for the 12-bit block, 397,718 × 10,799
    // / 4095 is about 1,048,829.47, taken as 1,048,829.
    encoding.Scale = SpeedOutputs::WholePart(encoding.Divisor / countsPerKnot * 100.0);
    return encoding;
}

OlderOutputs::TPulseRate OlderOutputs::PulseRateFromEncoding(const TOP_Config &output,
                                                             uint32_t clock)
{
    TOP_ConfigFrequency pulse;
    // Only the TOP_Config part is copied in; DerivePulseRate then fills the pulse fields from it.
    static_cast<TOP_Config &>(pulse) = output;
    OutputBlocks::DerivePulseRate(pulse, clock);
    return {pulse.FPulsesPerMetre, pulse.FMaxFrequency};
}

QByteArray OlderOutputs::Block(const TOP_Config &output)
{
    return OutputBlocks::OlderBlockBytes(output);
}

bool OlderOutputs::WriteBlock(TSetupLink &link, const TOP_Config &output)
{
    const QByteArray block = Block(output);
    const uint32_t address = uint32_t(output.FAddress);
    // Offset and width of each field in the 12-byte block, written one write at a time; fields
    // written before a failure stay written.
    static constexpr int kFields[][2] = {{0, 4}, {4, 4}, {8, 2}, {10, 2}};
    for (const auto &[offset, width] : kFields)
        if (!link.WriteMemory(address + uint32_t(offset), block.mid(offset, width)))
            return false;
    return true;
}

// --- The pulse output ------------------------------------------------------------------------

TPulseOutputEditor::TPulseOutputEditor(uint32_t clock, bool wideCounter, bool limitNarrowCounter)
    : FClock(clock), FWideCounter(wideCounter), FLimit(limitNarrowCounter)
{
}

void TPulseOutputEditor::Load(const TOP_ConfigFrequency &output)
{
    // Loading marks both entries good again, whatever was refused before.
    FOutput = output;
    FPulsesValid = true;
    FMaxSpeedValid = true;
}

bool TPulseOutputEditor::SetPulsesPerMetre(QStringView text)
{
    const std::optional<double> value = NonZeroNumber(text);
    const auto encoding =
        value ? OlderOutputs::EncodePulses(*value, FClock, FWideCounter) : std::nullopt;
    // A refused entry leaves FOutput as it was; only the flag records the refusal.
    FPulsesValid = encoding.has_value();
    if (!FPulsesValid)
        return false;
    FOutput.FPulsesPerMetre = *value;
    FOutput.FScale = encoding->Scale;
    FOutput.FDivisor = encoding->Divisor;
    FOutput.FMinSpeed = encoding->MinSpeed;
    FOutput.FMinSpeedRaw = encoding->MinSpeedRaw;
    // Recomputed with the current maximum speed so FrequencyAllowed judges the new rate.
    FOutput.FMaxFrequency = OlderOutputs::MaxFrequency(FOutput.FPulsesPerMetre, FOutput.FMaxSpeed);
    return true;
}

bool TPulseOutputEditor::SetMaxSpeed(QStringView text)
{
    const std::optional<double> value = NonZeroNumber(text);
    // The block holds the speed in 16 bits; a larger one would wrap to a lower speed.
    FMaxSpeedValid = value && *value > 0.0 && OlderOutputs::RawKnots(*value) <= uint32_t(U16Max);
    if (!FMaxSpeedValid)
        return false;
    FOutput.FMaxSpeed = *value;
    FOutput.FMaxSpeedRaw = OlderOutputs::RawKnots(*value);
    // The pulse encoding does not depend on the speed, so only the frequency is recomputed.
    FOutput.FMaxFrequency = OlderOutputs::MaxFrequency(FOutput.FPulsesPerMetre, FOutput.FMaxSpeed);
    return true;
}

void TPulseOutputEditor::RecoverFromEncoding()
{
    // Validity flags are left alone; only pulses per metre and frequency are replaced.
    const OlderOutputs::TPulseRate rate = OlderOutputs::PulseRateFromEncoding(FOutput, FClock);
    FOutput.FPulsesPerMetre = rate.PulsesPerMetre;
    FOutput.FMaxFrequency = rate.MaxFrequency;
}

bool TPulseOutputEditor::FrequencyAllowed() const
{
    // Without the limit (wide counter, set by the owner) every frequency passes.
    return !FLimit || OlderOutputs::FrequencyAllowed(FOutput.FMaxFrequency, FWideCounter);
}

QString TPulseOutputEditor::PulsesPerMetreText() const
{
    // The stored value keeps its fraction; only the text drops it, so 10.9 shows as 10.
    return FormatGeneral(std::trunc(FOutput.FPulsesPerMetre));
}

QString TPulseOutputEditor::MaxSpeedText() const
{
    return FormatGeneral(FOutput.FMaxSpeed);
}

QString TPulseOutputEditor::KHzText(bool fixed) const
{
    const double khz = FOutput.FMaxFrequency / 1000.0;
    // Example: 277.777 Hz gives 0.277777 kHz, shown with five decimals when fixed.
    return fixed ? FormatFixed(khz, 5) : FormatGeneral(khz);
}

QString TPulseOutputEditor::MinSpeedText() const
{
    return FormatGeneral(FOutput.FMinSpeed);
}

// --- Both outputs of the older loggers -------------------------------------------------------

TOlderOutputEditor::TOlderOutputEditor(TSetupTabInfo &tab, uint32_t clock)
    : FTab(tab), FPulse(clock, OlderOutputs::HasWideCounter(tab.FFrequencyOutput1.FAddress),
                        !OlderOutputs::HasWideCounter(tab.FFrequencyOutput1.FAddress)),
      FAnalogue(tab.FAnalogueOutput)
{
    // FPulse is built before the body runs, so its counter and limit come from the model's pulse
    // address: the wide-counter address gets no 25 kHz limit.
    FPulse.Load(tab.FFrequencyOutput1);
}

bool TOlderOutputEditor::SetPulsesPerMetre(QStringView text)
{
    if (!FPulse.SetPulsesPerMetre(text))
        return false;
    // The model changes only when the entry was accepted.
    FTab.FFrequencyOutput1 = FPulse.Output();
    return true;
}

bool TOlderOutputEditor::SetMaxSpeed(QStringView text)
{
    if (!FPulse.SetMaxSpeed(text))
        return false;
    FTab.FFrequencyOutput1 = FPulse.Output();
    return true;
}

bool TOlderOutputEditor::SetAnalogueMaxSpeed(QStringView text)
{
    const std::optional<double> value = NonZeroNumber(text);
    const auto encoding =
        value ? OlderOutputs::EncodeAnalogue(*value, FAnalogue.FAddress) : std::nullopt;
    FAnalogueValid = encoding.has_value();
    if (!FAnalogueValid)
        return false;
    // FMinSpeed is not touched here; the text shows what the model already held.
    FAnalogue.FMaxSpeed = encoding->MaxSpeed;
    FAnalogue.FMaxSpeedRaw = encoding->MaxSpeedRaw;
    FAnalogue.FDivisor = encoding->Divisor;
    FAnalogue.FScale = encoding->Scale;
    // The whole analogue copy replaces the model's, so the model never holds a half-updated
    // encoding.
    FTab.FAnalogueOutput = FAnalogue;
    return true;
}

QString TOlderOutputEditor::AnalogueMaxSpeedText() const
{
    return FormatGeneral(FAnalogue.FMaxSpeed);
}

QString TOlderOutputEditor::AnalogueMinSpeedText() const
{
    return FormatGeneral(FAnalogue.FMinSpeed);
}

void TOlderOutputEditor::UpdateFromSetup()
{
    // Load resets the validity flags before the rate is rebuilt from the divisor and scale.
    FPulse.Load(FTab.FFrequencyOutput1);
    FPulse.RecoverFromEncoding();
    // The recovered pulses per metre and frequency go back into the model so both agree.
    FTab.FFrequencyOutput1 = FPulse.Output();
    FAnalogue = FTab.FAnalogueOutput;
    FAnalogueValid = true;
}

bool TOlderOutputEditor::Write(TSetupLink &link) const
{
    // Short-circuit: the analogue block is not sent when any pulse write fails.
    return OlderOutputs::WriteBlock(link, FPulse.Output()) &&
           OlderOutputs::WriteBlock(link, FAnalogue);
}
