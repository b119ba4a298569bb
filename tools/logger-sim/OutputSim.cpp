/*
 * Works out what the simulated logger's speed outputs measure by reading the output blocks back
 * through the Memory callback, at the addresses Layout gives. TSimOutputLayout::For picks one of
 * three layouts from the unit type and hardware revision. Volts and Hertz then take either the
 * older-block path or the per-record path. Both paths share SpeedKmh, whose speed TakeCommand's
 * test mode and debug velocity switch between forced and live. Multi-byte memory fields are read
 * least significant byte first.
 */
#include "OutputSim.h"

#include "setup/NumberedCommands.h"
#include "setup/OutputBlocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr double KmhPerKnot = 1.852;
constexpr uint8_t DX3FirstSourceCode = 4;

uint32_t U32(const QByteArray &bytes, int at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | uint8_t(bytes[at + i]);
    return value;
}

float F32(const QByteArray &bytes, int at)
{
    const uint32_t raw = U32(bytes, at);
    float value;
    std::memcpy(&value, &raw, sizeof value);
    return value;
}

uint16_t U16(const QByteArray &bytes, int at)
{
    return uint16_t(uint8_t(bytes[at]) | (uint8_t(bytes[at + 1]) << 8));
}
} // namespace

TSimOutputLayout TSimOutputLayout::For(uint8_t unitType, uint8_t hardwareRevision)
{
    TLoggerKind kind;
    kind.UnitType = unitType;
    // Only unit types 22 and 36 get their own family, 1 and 9; every other type is located as
    // family 0.
    kind.Family = unitType == 22 ? 1 : unitType == 36 ? 9 : 0;
    TDAXO_Info info;
    OutputBlocks::LocateOutputBlocks(info, kind, hardwareRevision);
    const TSetupTabInfo &tab = info.FSetupTabInfo;
    TSimOutputLayout layout;
    layout.Clock = info.FOutputClock;
    layout.Frequency = uint32_t(tab.FFrequencyOutput1.FAddress);
    if (OutputBlocks::HasFrequencyRecords(kind)) {
        layout.Kind = TKind::Records;
        layout.Analogue = uint32_t(tab.FAnalogueOutput1.FAddress);
    } else if (OutputBlocks::HasDX3AnalogueBlock(kind)) {
        layout.Kind = TKind::DX3;
        layout.Analogue = uint32_t(tab.FAnalogueOutput1.FAddress);
    } else {
        layout.Kind = TKind::Older;
        layout.Analogue = uint32_t(tab.FAnalogueOutput.FAddress);
        // Older blocks away from the default addresses get a 65536-tick pulse counter limit and a
        // 4095-count analogue full scale. At 132 and 144 the defaults stay.
        if (layout.Frequency != 132)
            layout.MaxCount = 65536;
        if (layout.Analogue != 144)
            layout.AnalogueFullScale = 4095.0;
    }
    return layout;
}

bool TSimOutputs::TakeCommand(uint8_t number, const QByteArray &payload)
{
    namespace C = NumberedCommands;
    if (number == C::OutputConfigureMode && payload.size() == 1) {
        const uint8_t mode = uint8_t(payload[0]);
        ModeCommands.append(mode);
        // Only 0xFF enters and only 0 leaves test mode; other mode bytes are logged and change
        // nothing.
        if (mode == 0xFF)
            TestMode = true;
        else if (mode == 0)
            TestMode = false;
        return true;
    }
    if (number == C::DebugVelocity && payload.size() == 2) {
        // The velocity comes high byte first, unlike the memory fields: 0x0A 0x8C is 2700, which
        // is 27 knots and 50.004 km/h through SpeedKmh.
        DebugVelocity = uint16_t((uint8_t(payload[0]) << 8) | uint8_t(payload[1]));
        VelocityCommands.append(DebugVelocity);
        return true;
    }
    return false;
}

double TSimOutputs::SpeedKmh() const
{
    return TestMode ? DebugVelocity / 100.0 * KmhPerKnot : LiveSpeedKmh;
}

double TSimOutputs::Frequency(double divisor, double scale, double value,
                              const TSimOutputLayout &layout) const
{
    if (scale <= 0.0 || value <= 0.0)
        return 0.0;
    // The half-period count is truncated and kept at 1 or more. Divisor 7200000, scale 10 and
    // value 100 give 7200 ticks, and 40 MHz / 14400 is 2777.8 Hz. A count above MaxCount means no
    // output.
    const double count = std::max(1.0, std::trunc(divisor / (scale * value)));
    if (count > layout.MaxCount)
        return 0.0;
    return layout.Clock / (2.0 * count);
}

double TSimOutputs::OlderVolts(const TSimOutputLayout &layout) const
{
    const QByteArray block = Memory(layout.Analogue, OutputBlocks::OlderBlockSize);
    const double scale = U32(block, 4);
    if (scale <= 0.0)
        return 0.0;
    // The speed goes back to hundredths of a knot, rounded. With divisor 65535 and scale 10000,
    // 2700 gives 17694.45 counts, which is 1.35 V at the 65535 full scale; counts above full scale
    // stop at 5 V.
    const double raw = std::round(SpeedKmh() / KmhPerKnot * 100.0);
    const double counts = std::min(layout.AnalogueFullScale, raw * U32(block, 0) / scale);
    return 5.0 * counts / layout.AnalogueFullScale;
}

double TSimOutputs::OlderHertz(const TSimOutputLayout &layout) const
{
    const QByteArray block = Memory(layout.Frequency, OutputBlocks::OlderBlockSize);
    const double raw = std::round(SpeedKmh() / KmhPerKnot * 100.0);
    // The 16-bit field at offset 8 is the lowest speed; below it the pulse output gives nothing.
    if (raw < U16(block, 8))
        return 0.0;
    return Frequency(U32(block, 0), U32(block, 4), raw, layout);
}

double TSimOutputs::Volts(int n) const
{
    if (!Memory || !Layout)
        return 0.0;
    const TSimOutputLayout layout = Layout();
    // Older layouts have one analogue output and ignore n after this check.
    if (n < 1 || n > layout.AnalogueOutputs())
        return 0.0;
    if (layout.Kind == TSimOutputLayout::TKind::Older)
        return OlderVolts(layout);
    const bool dx3 = layout.Kind == TSimOutputLayout::TKind::DX3;
    const int size = dx3 ? OutputBlocks::DX3AnalogueRecordSize : OutputBlocks::AnalogueRecordSize;
    const QByteArray record = Memory(layout.Analogue + uint32_t(size * (n - 1)), size);
    const float forced = F32(record, 8);
    double value;
    if (forced != 0.0f) {
        value = forced;
    } else {
        // DX3 source codes start at 4, so codes below 4 come out negative and fall back to speed.
        // The DX3 takes that speed in knots, while the other records take km/h. Indexes past the
        // list use its last entry.
        const int source =
            dx3 ? int(uint8_t(record[12])) - DX3FirstSourceCode : int(int32_t(U32(record, 12)));
        if (source <= 0) // speed, and codes the logger does not know
            value = dx3 ? SpeedKmh() / KmhPerKnot : SpeedKmh();
        else
            value = LiveSources[size_t(std::min<int>(source, int(LiveSources.size()) - 1))];
    }
    // Every analogue record holds its gain as a single at offset 0 and its offset at 4, with the
    // forced value at 8 and the source at 12.
    const double level = double(F32(record, 0)) * value + double(F32(record, 4));
    if (dx3)
        return std::clamp(level, 0.0, 5.0);
    // Records span 0..5 for -5..+5 V: a level of 3.0 reads 1.0 V, and 0 reads -5 V.
    return std::clamp(2.0 * level - 5.0, -5.0, 5.0);
}

double TSimOutputs::Hertz(int n) const
{
    if (!Memory || !Layout)
        return 0.0;
    const TSimOutputLayout layout = Layout();
    if (n < 1 || n > layout.PulseOutputs())
        return 0.0;
    if (layout.Kind != TSimOutputLayout::TKind::Records)
        return OlderHertz(layout);
    const QByteArray record =
        Memory(layout.Frequency + uint32_t(OutputBlocks::FrequencyRecordSize * (n - 1)),
               OutputBlocks::FrequencyRecordSize);
    // Pulse records hold the divisor at 0, the scale at 4, the minimum value at 8, the forced
    // value at 16 and the source at 20.
    const float forced = F32(record, 16);
    const int32_t source = int32_t(U32(record, 20));
    double value;
    if (forced != 0.0f)
        value = forced;
    else if (source <= 0)
        value = SpeedKmh();
    else
        value = LiveSources[size_t(std::min<int>(source, int(LiveSources.size()) - 1))];
    if (value < F32(record, 8))
        return 0.0;
    return Frequency(U32(record, 0), U32(record, 4), value, layout);
}
