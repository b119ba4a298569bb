#include "setup/OutputBlocks.h"

#include "setup/SetupTexts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr double KmhPerKnot = 1.852;
constexpr double MetresPerFoot = 0.3048;
constexpr uint32_t AnalogueAddress = 144;
constexpr uint32_t OlderAnalogueAddress = 119;
constexpr uint32_t FrequencyAddress = 132;
constexpr uint32_t OlderFrequencyAddress = 107;
constexpr uint32_t RecordFrequencyAddress = 480;
constexpr uint32_t SecondFrequencyAddress = 504;
constexpr uint32_t RecordAnalogueAddress = 448;
constexpr uint32_t DX3AnalogueAddress = 3898;

// Defaults of the older blocks' fields, per output (analogue, pulse). A maximum speed of 15
// (0.28 km/h) would be written back by the output windows as a real one: the analogue output
// would then sit at 5 V whenever the vehicle moves. Both take 400 km/h, the speed the default
// analogue divisor stands for.
struct TOlderDefaults {
    uint32_t Divisor;
    uint32_t Scale;
    uint16_t MinRaw;
    uint16_t MaxRaw;
};
constexpr TOlderDefaults kOlderDefaults[2] = {{198850, 65536, 1, 21599},
                                              {4283891712u, 269, 21599, 21599}};

void PutLe(QByteArray &bytes, uint32_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

uint32_t FieldU32(double value)
{
    if (!(value > 0.0))
        return 0;
    return value >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(value);
}

// The DX3 analogue source codes start at 4 (speed).
constexpr uint8_t FirstSourceCode = 4;
constexpr uint32_t LastSource = 5;

uint32_t U32(const QByteArray &bytes, int at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | uint8_t(bytes[at + i]);
    return value;
}

uint16_t U16(const QByteArray &bytes, int at)
{
    return uint16_t(uint8_t(bytes[at]) | (uint8_t(bytes[at + 1]) << 8));
}

float F32(const QByteArray &bytes, int at)
{
    const uint32_t raw = U32(bytes, at);
    float value;
    std::memcpy(&value, &raw, sizeof value);
    return value;
}

// The 5 V speed (hundredths of a knot) an analogue divisor stands for. The output windows write
// divisor = Int(2^32 / speed), and the largest speed giving a divisor gives it back, so a block
// shown and encoded again keeps its divisor and scale. The fallback when no speed the field can
// hold gives the divisor.
uint16_t AnalogueMaxRaw(uint32_t divisor, uint16_t fallback)
{
    const uint64_t raw = (uint64_t(1) << 32) / divisor;
    return raw > 0 && raw < 0xFFFF ? uint16_t(raw) : fallback;
}

// Hundredths of a knot as km/h to two decimals.
double RawToKmh(uint16_t raw)
{
    return std::round(raw / 100.0 * KmhPerKnot * 100.0) / 100.0;
}

uint32_t KmhToRaw(double kmh)
{
    return uint32_t(kmh / KmhPerKnot * 100.0 + 0.5);
}

// Values at 0 V and 5 V of an output whose voltage is gain x value + offset.
void SetScaleEnds(TOP_ConfigDX3Analogue &output, float gain, float offset)
{
    if (std::isnan(gain) || gain == 0.0f) {
        output.FValueAt0V = 0.0f;
        output.FValueAt5V = 1.0f;
        return;
    }
    output.FValueAt0V = -offset / gain;
    output.FValueAt5V = 5.0f / gain + output.FValueAt0V;
}
} // namespace

bool OutputBlocks::HasDX3AnalogueBlock(const TLoggerKind &kind)
{
    return (kind.Family == 1 || kind.Family == 2) && !kind.IsSXSL();
}

bool OutputBlocks::HasFrequencyRecords(const TLoggerKind &kind)
{
    return kind.Family == 9 || kind.IsSXSL();
}

bool OutputBlocks::HasFixedBlocks(const TLoggerKind &kind)
{
    return HasFrequencyRecords(kind) || HasDX3AnalogueBlock(kind);
}

bool OutputBlocks::BlocksPlaced(const TDAXO_Info &info, const TLoggerKind &kind)
{
    const TSetupTabInfo &tab = info.FSetupTabInfo;
    if (info.FOutputClock == 0 || tab.FFrequencyOutput1.FAddress <= 0)
        return false;
    if (HasFrequencyRecords(kind))
        return tab.FAnalogueOutput1.FAddress > 0;
    if (HasDX3AnalogueBlock(kind) && tab.FAnalogueOutput1.FAddress <= 0)
        return false;
    return tab.FAnalogueOutput.FAddress > 0;
}

uint8_t OutputBlocks::LocateOutputBlocks(TDAXO_Info &info, const TLoggerKind &kind,
                                         uint8_t revisionByte)
{
    TSetupTabInfo &tab = info.FSetupTabInfo;
    if (HasFixedBlocks(kind)) {
        tab.FAnalogueOutput.FAddress = AnalogueAddress;
        info.FOutputClock = FastOutputClock;
        if (HasFrequencyRecords(kind)) {
            tab.FFrequencyOutput1.FAddress = RecordFrequencyAddress;
            tab.FFrequencyOutput2.FAddress = SecondFrequencyAddress;
            tab.FAnalogueOutput1.FAddress = RecordAnalogueAddress;
        } else {
            tab.FFrequencyOutput1.FAddress = FrequencyAddress;
            tab.FAnalogueOutput1.FAddress = DX3AnalogueAddress;
        }
        return revisionByte;
    }
    const uint8_t revision = revisionByte & 0x01;
    tab.FFrequencyOutput1.FAddress = revision ? FrequencyAddress : OlderFrequencyAddress;
    tab.FAnalogueOutput.FAddress = revision ? AnalogueAddress : OlderAnalogueAddress;
    info.FOutputClock = revision ? FastOutputClock : OlderOutputClock;
    return revision;
}

void OutputBlocks::DecodeOlderBlock(TOP_Config &output, int kind, const QByteArray &block)
{
    if (block.size() != OlderBlockSize || (kind != 0 && kind != 1))
        return;
    const TOlderDefaults &defaults = kOlderDefaults[kind];
    auto field32 = [](uint32_t value, uint32_t fallback) {
        return value == 0 || value == 0xFFFFFFFFu ? fallback : value;
    };
    auto field16 = [](uint16_t value, uint16_t fallback) {
        return value == 0 || value == 0xFFFF ? fallback : value;
    };
    const uint32_t divisor = field32(U32(block, 0), defaults.Divisor);
    output.FDivisor = divisor;
    output.FScale = field32(U32(block, 4), defaults.Scale);
    const uint16_t maxRaw = kind == 0 ? AnalogueMaxRaw(divisor, defaults.MaxRaw) : defaults.MaxRaw;
    SetOlderSpeeds(output, RawToKmh(field16(U16(block, 8), defaults.MinRaw)),
                   RawToKmh(field16(U16(block, 10), maxRaw)));
}

void OutputBlocks::SetOlderSpeeds(TOP_Config &output, double minKmh, double maxKmh)
{
    // The windows write the block back from the raw speeds, so both must hold the speeds the
    // model shows, whether they were read from the logger or loaded from a file.
    output.FMinSpeed = minKmh;
    output.FMaxSpeed = maxKmh;
    output.FMinSpeedRaw = KmhToRaw(minKmh);
    output.FMaxSpeedRaw = KmhToRaw(maxKmh);
}

void OutputBlocks::DerivePulseRate(TOP_ConfigFrequency &output, uint32_t outputClock)
{
    // One output period is 2 x count clock ticks, and at 1 km/h (1 / 3.6 m/s) the encoding
    // asks for pulses per metre / 3.6 periods a second: hence the factor 3.6.
    const double product = output.FScale * 54.0;
    const double count = product > 0.0 ? std::trunc(output.FDivisor / product) : 0.0;
    output.FPulsesPerMetre = count > 0.0 ? outputClock / (2.0 * count) * 3.6 : 0.0;
    // Pulses per metre times metres per second.
    output.FMaxFrequency = output.FPulsesPerMetre * output.FMaxSpeed / 3.6;
}

void OutputBlocks::DeriveRecordPulseRate(TOP_ConfigFrequency &output, uint32_t outputClock)
{
    const double count = output.FScale > 0.0 ? std::trunc(output.FDivisor / output.FScale) : 0.0;
    output.FPulsesPerMetre = count > 0.0 ? outputClock / (2.0 * count) * 3.6 : 0.0;
    output.FMaxFrequency = output.FPulsesPerMetre / 3.6 * output.FMaxSpeed;
}

void OutputBlocks::DecodeDX3Analogue(TOP_ConfigDX3Analogue &output, const QByteArray &record,
                                     const TUnitsOfMeasurement &units)
{
    if (record.size() != DX3AnalogueRecordSize)
        return;
    SetScaleEnds(output, F32(record, 0), F32(record, 4));
    const int source = int(uint8_t(record[12])) - FirstSourceCode;
    output.FSource = source >= 0 && uint32_t(source) <= LastSource ? uint32_t(source) : 0;
    if (output.FSource == 0) {
        // Speed is kept in knots.
        output.FValueAt0V = float(units.KmhToSpeed(output.FValueAt0V * KmhPerKnot));
        output.FValueAt5V = float(units.KmhToSpeed(output.FValueAt5V * KmhPerKnot));
    } else if (output.FSource == 2 && units.DistanceUnit == DistanceFeet) {
        output.FValueAt0V = float(output.FValueAt0V / MetresPerFoot);
        output.FValueAt5V = float(output.FValueAt5V / MetresPerFoot);
    }
}

void OutputBlocks::DecodeAnalogueRecord(TOP_ConfigDX3Analogue &output, const QByteArray &record,
                                        const TUnitsOfMeasurement &units)
{
    if (record.size() != AnalogueRecordSize)
        return;
    SetScaleEnds(output, F32(record, 0), F32(record, 4));
    const int32_t source = int32_t(U32(record, 12));
    output.FSource = source < 0 ? 0 : uint32_t(source);
    if (output.FSource == 0) {
        output.FValueAt0V = float(units.KmhToSpeed(output.FValueAt0V));
        output.FValueAt5V = float(units.KmhToSpeed(output.FValueAt5V));
    }
}

void OutputBlocks::DecodeFrequencyRecord(TOP_ConfigFrequency &output, const QByteArray &record)
{
    if (record.size() != FrequencyRecordSize)
        return;
    output.FDivisor = U32(record, 0);
    output.FScale = U32(record, 4);
    // Erased memory (all ones) is no number a window can show or a file can keep; module
    // memory of the same hardware reads it as 0 too.
    auto real = [&record](int at) {
        const float value = F32(record, at);
        return std::isfinite(value) ? double(value) : 0.0;
    };
    output.FMinSpeed = real(8);
    output.FMaxSpeed = real(12);
    output.FSource = int32_t(U32(record, 20));
}

QByteArray OutputBlocks::OlderBlockBytes(const TOP_Config &output)
{
    // A speed beyond 16 bits is written as the largest the field holds, never wrapped.
    auto raw16 = [](uint32_t value) { return std::min<uint32_t>(value, 0xFFFF); };
    QByteArray bytes;
    PutLe(bytes, FieldU32(output.FDivisor), 4);
    PutLe(bytes, FieldU32(output.FScale), 4);
    PutLe(bytes, raw16(output.FMinSpeedRaw), 2);
    PutLe(bytes, raw16(output.FMaxSpeedRaw), 2);
    return bytes;
}

QByteArray OutputBlocks::FrequencyRecordBytes(double divisor, double scale, double minimum,
                                              double maximum, int32_t source)
{
    auto single = [](double value) {
        const float f = float(value);
        uint32_t raw;
        std::memcpy(&raw, &f, sizeof raw);
        return raw;
    };
    QByteArray bytes;
    PutLe(bytes, FieldU32(divisor), 4);
    PutLe(bytes, FieldU32(scale), 4);
    PutLe(bytes, single(minimum), 4);
    PutLe(bytes, single(maximum), 4);
    PutLe(bytes, single(0.0), 4);
    PutLe(bytes, uint32_t(std::max(0, source)), 4);
    return bytes;
}

namespace
{
QByteArray ModelFrequencyRecords(const TSetupTabInfo &tab)
{
    QByteArray bytes;
    for (const TOP_ConfigFrequency *output : {&tab.FFrequencyOutput1, &tab.FFrequencyOutput2})
        bytes +=
            OutputBlocks::FrequencyRecordBytes(output->FDivisor, output->FScale, output->FMinSpeed,
                                               output->FMaxSpeed, output->FSource);
    return bytes;
}
} // namespace

bool OutputBlocks::BlockUnread(const TDAXO_Info &info, uint32_t address, const QByteArray &bytes)
{
    const auto unread = info.FUnreadBlocks.find(address);
    return address > 0 && unread != info.FUnreadBlocks.end() && unread->second == bytes;
}

bool OutputBlocks::OlderBlockUnread(const TDAXO_Info &info, const TOP_Config &output)
{
    return output.FAddress > 0 &&
           BlockUnread(info, uint32_t(output.FAddress), OlderBlockBytes(output));
}

TOutputBlockReader::TOutputBlockReader(TDAXO_Info &info, TSetupLink &link, const TLoggerKind &kind,
                                       const TUnitsOfMeasurement &units, TSetupFeedback feedback)
    : FInfo(info), FLink(link), FKind(kind), FUnits(units), FFeedback(std::move(feedback))
{
}

bool TOutputBlockReader::ReadOutputSettings(int kind)
{
    if (kind != 0 && kind != 1)
        return false;
    TSetupTabInfo &tab = FInfo.FSetupTabInfo;
    TOP_Config &output = kind == 0 ? static_cast<TOP_Config &>(tab.FAnalogueOutput)
                                   : static_cast<TOP_Config &>(tab.FFrequencyOutput1);
    if (output.FAddress <= 0)
        return false;
    const QString text = SetupText(kind == 0 ? "IDS_UPLOADVOLTAGE" : "IDS_UPLOADFREQUENCY");
    if (FFeedback.StepText)
        FFeedback.StepText(text);
    if (FFeedback.Log) {
        FFeedback.Log(QString());
        FFeedback.Log(text);
    }
    const uint32_t address = uint32_t(output.FAddress);
    const QByteArray block = FLink.ReadMemory(address, OutputBlocks::OlderBlockSize);
    if (block.size() != OutputBlocks::OlderBlockSize) {
        // The model keeps what it held, which is not what the logger holds.
        FInfo.FUnreadBlocks[address] = OutputBlocks::OlderBlockBytes(output);
        return false;
    }
    FInfo.FUnreadBlocks.erase(address);
    OutputBlocks::DecodeOlderBlock(output, kind, block);
    if (kind == 1)
        OutputBlocks::DerivePulseRate(tab.FFrequencyOutput1, FInfo.FOutputClock);
    return true;
}

bool TOutputBlockReader::ReadOutputConfig(int kind)
{
    using namespace OutputBlocks;
    TSetupTabInfo &tab = FInfo.FSetupTabInfo;
    if (kind == 1) {
        // The DX3 family keeps one older block at 132; two records there would run into the
        // Tx identifiers, stop delay and bus mode.
        if (!HasFrequencyRecords(FKind))
            return ReadOutputSettings(1);
        if (tab.FFrequencyOutput1.FAddress <= 0)
            return false;
        const uint32_t address = uint32_t(tab.FFrequencyOutput1.FAddress);
        const QByteArray bytes = FLink.ReadMemory(address, 2 * FrequencyRecordSize);
        if (bytes.size() != 2 * FrequencyRecordSize) {
            FInfo.FUnreadBlocks[address] = ModelFrequencyRecords(tab);
            return false;
        }
        FInfo.FUnreadBlocks.erase(address);
        DecodeFrequencyRecord(tab.FFrequencyOutput1, bytes.left(FrequencyRecordSize));
        DecodeFrequencyRecord(tab.FFrequencyOutput2, bytes.mid(FrequencyRecordSize));
        // The pulse rates follow the records read, so what a configuration file saves from
        // the model is what the logger holds.
        for (TOP_ConfigFrequency *output : {&tab.FFrequencyOutput1, &tab.FFrequencyOutput2})
            DeriveRecordPulseRate(*output, FInfo.FOutputClock);
        return true;
    }
    if (kind != 0)
        return false;
    const bool dx3 = HasDX3AnalogueBlock(FKind);
    if (!dx3 && !HasFrequencyRecords(FKind))
        return false; // these loggers have no such outputs
    if (tab.FAnalogueOutput1.FAddress <= 0)
        return false;
    const int size = dx3 ? DX3AnalogueRecordSize : AnalogueRecordSize;
    const QByteArray bytes = FLink.ReadMemory(uint32_t(tab.FAnalogueOutput1.FAddress), 2 * size);
    if (bytes.size() != 2 * size)
        return false;
    TOP_ConfigDX3Analogue *outputs[2] = {&tab.FAnalogueOutput1, &tab.FAnalogueOutput2};
    for (int k = 0; k < 2; ++k) {
        const QByteArray record = bytes.mid(k * size, size);
        if (dx3)
            DecodeDX3Analogue(*outputs[k], record, FUnits);
        else
            DecodeAnalogueRecord(*outputs[k], record, FUnits);
    }
    return true;
}
