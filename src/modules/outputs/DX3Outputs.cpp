/*
 * Converts the DX3's two analogue outputs between the user's units, working units (km/h and
 * metres) and the logger's 13-byte gain/offset records. The editor holds working copies taken from
 * the set-up model and checks each edit's text. On write it sends the older pulse and analogue
 * blocks, then writes each record, reads it back and stores what the logger holds in the working
 * copy and the model.
 */
#include "modules/outputs/DX3Outputs.h"

#include "setup/OutputBlocks.h"

#include "platform/NumberFormat.h"

#include <cmath>
#include <cstring>

namespace
{
// One knot is 1.852 km/h; the logger holds speed in knots.
constexpr double DX3KmhPerKnot = 1.852;
constexpr double MetresPerFoot = 0.3048;
// Source n goes out as code n + 4: velocity is 4 and lateral acceleration is 9.
constexpr uint8_t FirstSourceCode = 4;
constexpr double FullVolts = 5.0;

// The float's bits are written lowest byte first, whatever the host's byte order.
void AppendFloat(QByteArray &bytes, float value)
{
    uint32_t raw;
    std::memcpy(&raw, &value, sizeof raw);
    for (int i = 0; i < 4; ++i)
        bytes.append(char((raw >> (8 * i)) & 0xFF));
}

float FloatAt(const QByteArray &bytes, int at)
{
    uint32_t raw = 0;
    // Bytes at+3 down to at are folded in, so the lowest address ends up as the lowest byte,
    // mirroring AppendFloat.
    for (int i = 3; i >= 0; --i)
        raw = (raw << 8) | uint8_t(bytes[at + i]);
    float value;
    std::memcpy(&value, &raw, sizeof value);
    return value;
}

bool KnownSource(int source)
{
    return source >= 0 && source < DX3Outputs::SourceCount;
}
} // namespace

uint8_t DX3Outputs::SourceCode(int source)
{
    // An unknown source falls back to velocity, so it goes out as code 4.
    return uint8_t(FirstSourceCode + (KnownSource(source) ? source : SourceVelocity));
}

double DX3Outputs::ToDisplay(int source, double value, const TUnitsOfMeasurement &units)
{
    if (source == SourceVelocity)
        return units.KmhToSpeed(value);
    if (source == SourceHeight && units.DistanceUnit == DistanceFeet)
        return value / MetresPerFoot;
    return value;
}

double DX3Outputs::FromDisplay(int source, double value, const TUnitsOfMeasurement &units)
{
    if (source == SourceVelocity)
        return units.SpeedToKmh(value);
    if (source == SourceHeight)
        return units.DistanceToMetres(value);
    return value;
}

double DX3Outputs::ToLogger(int source, double value)
{
    // Unknown sources are scaled like velocity, matching SourceCode, which sends them as velocity.
    return source == SourceVelocity || !KnownSource(source) ? value / DX3KmhPerKnot : value;
}

double DX3Outputs::FromLogger(int source, double value)
{
    return source == SourceVelocity ? value * DX3KmhPerKnot : value;
}

bool DX3Outputs::InRange(const TAnalogueOutput &output)
{
    return output.At5V > output.At0V;
}

QByteArray DX3Outputs::Record(const TAnalogueOutput &output)
{
    const double high = ToLogger(output.Source, output.At5V);
    const double low = ToLogger(output.Source, output.At0V);
    // 0 V at the low value, 5 V at the high one.
    const double gain = FullVolts / (high - low);
    const double offset = -low * gain;
    QByteArray bytes;
    AppendFloat(bytes, float(gain));
    AppendFloat(bytes, float(offset));
    AppendFloat(bytes, 0.0f); // no forced test value
    bytes.append(char(SourceCode(output.Source)));
    return bytes;
}

std::optional<DX3Outputs::TAnalogueOutput> DX3Outputs::DecodeRecord(const QByteArray &record)
{
    if (record.size() != RecordSize)
        return std::nullopt;
    TAnalogueOutput output;
    // Byte 12 minus 4 gives the source; a code outside 4 to 9 reads as velocity.
    const int source = int(uint8_t(record[12])) - FirstSourceCode;
    output.Source = KnownSource(source) ? source : SourceVelocity;
    // In single precision, as the logger and the set-up model hold the values: the record's
    // own rounding then cancels, and 1000 ft comes back as 1000.0000, not 999.9999.
    const float gain = FloatAt(record, 0);
    const float offset = FloatAt(record, 4);
    float low = 0.0f;
    float high = 1.0f;
    // This inverts Record: gain 0.5 and offset -5 give low 10 and high 5/0.5 + 10 = 20.
    if (gain != 0.0f && !std::isnan(gain)) {
        low = -offset / gain;
        high = float(FullVolts) / gain + low;
    }
    output.At5V = FromLogger(output.Source, high);
    output.At0V = FromLogger(output.Source, low);
    return output;
}

DX3Outputs::TAnalogueOutput DX3Outputs::FromModel(const TOP_ConfigDX3Analogue &output,
                                                  const TUnitsOfMeasurement &units)
{
    TAnalogueOutput working;
    // A model source outside the six known ones is edited as velocity.
    working.Source = KnownSource(int(output.FSource)) ? int(output.FSource) : SourceVelocity;
    working.At5V = FromDisplay(working.Source, output.FValueAt5V, units);
    working.At0V = FromDisplay(working.Source, output.FValueAt0V, units);
    return working;
}

void DX3Outputs::ToModel(const TAnalogueOutput &output, TOP_ConfigDX3Analogue &model,
                         const TUnitsOfMeasurement &units)
{
    model.FSource = uint32_t(output.Source);
    model.FValueAt5V = float(ToDisplay(output.Source, output.At5V, units));
    model.FValueAt0V = float(ToDisplay(output.Source, output.At0V, units));
}

int DX3Outputs::WriteOutputs(TSetupLink &link, uint32_t address,
                             std::array<TAnalogueOutput, OutputCount> &outputs)
{
    for (int n = 0; n < OutputCount; ++n) {
        // Records sit back to back, with output n at address + 13n.
        const uint32_t at = address + uint32_t(n * RecordSize);
        const QByteArray record = Record(outputs[size_t(n)]);
        if (!link.WriteMemory(at, record))
            return n;
        const QByteArray back = link.ReadMemory(at, RecordSize);
        if (back != record)
            return n;
        // The readback equals the written 13 bytes here, so decoding succeeds. The working copy
        // takes the logger's float-rounded values.
        outputs[size_t(n)] = *DecodeRecord(back);
    }
    return OutputCount;
}

// --- The DX3 dialog's editor ----------------------------------------------------------------

TDX3OutputEditor::TDX3OutputEditor(TSetupTabInfo &tab, uint32_t clock,
                                   const TUnitsOfMeasurement &units)
    // The DX3 hardware always has the wide counter, and no frequency limit.
    : FTab(tab), FUnits(units), FPulse(clock, true, false)
{
    UpdateFromSetup();
}

TDX3OutputEditor::TDX3OutputEditor(TDAXO_Info &info, const TUnitsOfMeasurement &units)
    : TDX3OutputEditor(info.FSetupTabInfo, info.FOutputClock, units)
{
    // Only this constructor sets FInfo, which is what lets WriteOlderBlock skip blocks whose read
    // failed.
    FInfo = &info;
}

bool TDX3OutputEditor::SetPulsesPerMetre(QStringView text)
{
    if (!FPulse.SetPulsesPerMetre(text))
        return false;
    // The model's pulse output changes only when the editor accepts the text.
    FTab.FFrequencyOutput1 = FPulse.Output();
    return true;
}

bool TDX3OutputEditor::SetMaxSpeed(QStringView text)
{
    if (!FPulse.SetMaxSpeed(text))
        return false;
    FTab.FFrequencyOutput1 = FPulse.Output();
    return true;
}

void TDX3OutputEditor::SetSource(int n, int source)
{
    DX3Outputs::TAnalogueOutput &output = FAnalogue[size_t(n)];
    // The numbers shown under the old source are read again in the new source's units. A heading
    // shown as 90 becomes a height of 90 in the user's distance unit.
    const double shown5 = DX3Outputs::ToDisplay(output.Source, output.At5V, FUnits);
    const double shown0 = DX3Outputs::ToDisplay(output.Source, output.At0V, FUnits);
    output.Source = source;
    output.At5V = DX3Outputs::FromDisplay(source, shown5, FUnits);
    output.At0V = DX3Outputs::FromDisplay(source, shown0, FUnits);
}

bool TDX3OutputEditor::SetAt5V(int n, QStringView text)
{
    const std::optional<double> value = ParseDouble(text);
    // Bad text leaves the stored value alone but marks the edit invalid, which blocks CanApply
    // until a number is typed.
    FValid[size_t(n)][0] = value.has_value();
    if (value)
        FAnalogue[size_t(n)].At5V =
            DX3Outputs::FromDisplay(FAnalogue[size_t(n)].Source, *value, FUnits);
    return value.has_value();
}

bool TDX3OutputEditor::SetAt0V(int n, QStringView text)
{
    const std::optional<double> value = ParseDouble(text);
    FValid[size_t(n)][1] = value.has_value();
    if (value)
        FAnalogue[size_t(n)].At0V =
            DX3Outputs::FromDisplay(FAnalogue[size_t(n)].Source, *value, FUnits);
    return value.has_value();
}

bool TDX3OutputEditor::AnalogueValid(int n) const
{
    return FValid[size_t(n)][0] && FValid[size_t(n)][1];
}

QString TDX3OutputEditor::At5VText(int n) const
{
    const DX3Outputs::TAnalogueOutput &output = FAnalogue[size_t(n)];
    return FormatFixed(DX3Outputs::ToDisplay(output.Source, output.At5V, FUnits), 4);
}

QString TDX3OutputEditor::At0VText(int n) const
{
    const DX3Outputs::TAnalogueOutput &output = FAnalogue[size_t(n)];
    return FormatFixed(DX3Outputs::ToDisplay(output.Source, output.At0V, FUnits), 4);
}

bool TDX3OutputEditor::UpdateFromSetup()
{
    FPulse.Load(FTab.FFrequencyOutput1);
    // The rate is rebuilt from the encoded form, and the comparison with the model tells the
    // caller whether the model needs rewriting.
    FPulse.RecoverFromEncoding();
    const bool differs =
        FPulse.Output().FPulsesPerMetre != FTab.FFrequencyOutput1.FPulsesPerMetre ||
        FPulse.Output().FMaxFrequency != FTab.FFrequencyOutput1.FMaxFrequency;
    FAnalogue[0] = DX3Outputs::FromModel(FTab.FAnalogueOutput1, FUnits);
    FAnalogue[1] = DX3Outputs::FromModel(FTab.FAnalogueOutput2, FUnits);
    for (auto &valid : FValid)
        valid = {true, true};
    return differs;
}

int TDX3OutputEditor::FirstOutOfRange() const
{
    for (int n = 0; n < DX3Outputs::OutputCount; ++n)
        if (!DX3Outputs::InRange(FAnalogue[size_t(n)]))
            return n;
    return -1;
}

bool TDX3OutputEditor::WriteOlderBlock(TSetupLink &link, const TOP_Config &output)
{
    // The dialog never shows the older analogue block: one that did not read would go out as
    // the model's empty object, zeros over the logger's calibration.
    if (FInfo && OutputBlocks::OlderBlockUnread(*FInfo, output))
        return true;
    if (!OlderOutputs::WriteBlock(link, output))
        return false;
    // After a successful write the block counts as read, so later writes send it.
    if (FInfo)
        FInfo->FUnreadBlocks.erase(uint32_t(output.FAddress));
    return true;
}

bool TDX3OutputEditor::Write(TSetupLink &link)
{
    // If either older block fails, no analogue record is written.
    if (!WriteOlderBlock(link, FPulse.Output()) || !WriteOlderBlock(link, FTab.FAnalogueOutput))
        return false;
    const int written =
        DX3Outputs::WriteOutputs(link, uint32_t(FTab.FAnalogueOutput1.FAddress), FAnalogue);
    TOP_ConfigDX3Analogue *models[] = {&FTab.FAnalogueOutput1, &FTab.FAnalogueOutput2};
    // Only outputs written and verified reach the model: with written equal to 1, output 2's model
    // keeps its old values.
    for (int n = 0; n < written; ++n)
        DX3Outputs::ToModel(FAnalogue[size_t(n)], *models[n], FUnits);
    return written == DX3Outputs::OutputCount;
}
