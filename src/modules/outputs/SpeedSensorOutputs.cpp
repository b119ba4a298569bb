/*
 * Converts the SX/SL outputs between their working values and the bytes a unit or module keeps,
 * and lists the sources a unit offers. The image holds the two analogue records followed by the
 * two pulse records, with every field little-endian. Each analogue output is kept as its two end
 * values, encoded as a gain and an offset. Each pulse output is kept as a divisor and scale, from
 * which the pulse rate, minimum and frequency are derived. Values cross into and out of the set-up
 * model through Shown and Stored, so speed stays in km/h inside the image.
 */
#include "modules/outputs/SpeedSensorOutputs.h"

#include "modules/outputs/WholePart.h"
#include "setup/OutputBlocks.h"

#include <cmath>
#include <cstring>

namespace SpeedSensorOutputs
{
namespace
{
constexpr double kMaxFieldValue = 4294967295.0;
constexpr double SensorKmhPerKnot = 1.852;

void PutU32(QByteArray &bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

void PutSingle(QByteArray &bytes, float value)
{
    uint32_t raw;
    std::memcpy(&raw, &value, sizeof raw);
    PutU32(bytes, raw);
}

// The bytes are read in little-endian order, matching PutU32: 01 00 00 00 reads as 1.
uint32_t U32(const QByteArray &bytes, int at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | uint8_t(bytes[at + i]);
    return value;
}

// A real field of unit memory; erased memory (all ones) and other non-numbers read as 0.
double Real(const QByteArray &bytes, int at)
{
    const uint32_t raw = U32(bytes, at);
    float value;
    std::memcpy(&value, &raw, sizeof value);
    return std::isfinite(value) ? double(value) : 0.0;
}

// Every list that Sources builds puts speed at index 0, so a source is speed exactly when it is 0.
bool IsSpeed(int source)
{
    return source == 0;
}
} // namespace

uint32_t RecordAddress(TOutputKind kind, int output)
{
    // Output 2 selects the second record; any other number, 1 included, selects the first.
    const uint32_t index = uint32_t(output == 2 ? 1 : 0);
    return kind == TOutputKind::Analogue ? AnalogueAddress + AnalogueRecordSize * index
                                         : FrequencyAddress + FrequencyRecordSize * index;
}

uint32_t ForcedValueAddress(TOutputKind kind, int output)
{
    return RecordAddress(kind, output) +
           (kind == TOutputKind::Analogue ? AnalogueForcedOffset : FrequencyForcedOffset);
}

QByteArray ForcedValueBytes(float value)
{
    QByteArray bytes;
    PutSingle(bytes, value);
    return bytes;
}

// Returns one address and byte per write: the float's four bytes in little-endian order, starting
// at the record's forced-value field, so a module can take them one message at a time.
std::vector<std::pair<uint32_t, uint8_t>> ForcedValueWrites(TOutputKind kind, int output,
                                                            float value)
{
    const uint32_t address = ForcedValueAddress(kind, output);
    const QByteArray bytes = ForcedValueBytes(value);
    std::vector<std::pair<uint32_t, uint8_t>> writes;
    for (int i = 0; i < bytes.size(); ++i)
        writes.emplace_back(address + uint32_t(i), uint8_t(bytes[i]));
    return writes;
}

// ---- Sources ----

std::optional<TFirmwareVersion> ParseFirmwareVersion(const QString &text)
{
    // Text in the form ModuleVersionText makes is expected. For "X V01.20 Bld.0001", the last V
    // gives "01.20", which is major 1 and minor 20, and the trailing digits give build "0001",
    // which is 1.
    const qsizetype v = text.lastIndexOf(QLatin1Char('V'), -1, Qt::CaseInsensitive);
    if (v < 0)
        return std::nullopt;
    const QString numbers = text.mid(v + 1, 5);
    if (numbers.size() != 5 || numbers.at(2) != QLatin1Char('.'))
        return std::nullopt;
    bool majorOk = false, minorOk = false, buildOk = false;
    TFirmwareVersion version;
    version.Major = numbers.left(2).toInt(&majorOk);
    version.Minor = numbers.mid(3, 2).toInt(&minorOk);
    // Trailing non-digits are dropped first, so the build is the last four digits before them;
    // fewer than four makes the text unreadable.
    qsizetype end = text.size();
    while (end > 0 && !text.at(end - 1).isDigit())
        --end;
    const QString build = text.left(end).right(4);
    version.Build = build.toInt(&buildOk);
    if (!majorOk || !minorOk || !buildOk || build.size() != 4)
        return std::nullopt;
    // toInt alone would also accept a sign, so every character must be a digit as well.
    for (const QChar c : numbers.left(2) + numbers.mid(3, 2) + build) {
        if (!c.isDigit())
            return std::nullopt;
    }
    return version;
}

QString ModuleVersionText(const QString &typeName, double revision, uint16_t build)
{
    return typeName + QStringLiteral(" V") +
           QStringLiteral("%1").arg(revision, 5, 'f', 2, QLatin1Char('0')) +
           QStringLiteral(" Bld.") + QStringLiteral("%1").arg(build, 4, 10, QLatin1Char('0'));
}

bool HasAccelerationSources(const QString &versionText)
{
    const auto version = ParseFirmwareVersion(versionText);
    if (!version)
        return false;
    // Versions are compared element by element. {1, 2, 1} is the first with accelerations and {1,
    // 2, 0} is not, while 1.20 build 1 becomes {1, 20, 1} and passes.
    const std::array<int, 3> have{version->Major, version->Minor, version->Build};
    const std::array<int, 3> first{1, 2, 1};
    return have >= first;
}

bool SpeedOnlyUnit(bool moduleMode, int type)
{
    return !moduleMode && (type == 39 || type == 48 || type == 50 || type == 62);
}

std::vector<TSource> Sources(const QString &versionText, bool moduleMode, int type)
{
    // Speed is always first, at index 0, which IsSpeed depends on. A stored source is an index
    // into this list, so leaving out an earlier group shifts the index of every entry after it.
    std::vector<TSource> sources{{"IDS_SPEED", TSourceKind::Speed}};
    if (HasAccelerationSources(versionText)) {
        sources.push_back({"IDS_LATACC", TSourceKind::Acceleration});
        sources.push_back({"IDS_LONGACC", TSourceKind::Acceleration});
    }
    if (!SpeedOnlyUnit(moduleMode, type)) {
        sources.push_back({"IDS_SLIPANGLE", TSourceKind::Angle});
        sources.push_back({"IDS_PITCHANGLE", TSourceKind::Angle});
    }
    if (type == 58)
        sources.push_back({"IDS_ROLL", TSourceKind::Angle});
    return sources;
}

// ---- Pulse outputs ----

std::optional<TPulseEncoding> EncodePulseRate(double pulsesPerMetre, uint32_t clock)
{
    if (!std::isfinite(pulsesPerMetre) || pulsesPerMetre <= 0.0 || clock == 0)
        return std::nullopt;
    // Clock ticks per output edge at 1 km/h.
    const double k = (3.6 / pulsesPerMetre) * (clock / 2.0);
    // Scale is the largest whole multiplier that keeps k times scale within a 32-bit field. For
    // example, clock 2000000 and 3.6 pulses per metre give k 1000000, scale 4294 and a divisor
    // taken from 4294000000 by WholePart; PulsesPerMetre reads that pair back as 3.6.
    const double scale = std::floor(kMaxFieldValue / k);
    if (scale < 1.0 || scale > kMaxFieldValue)
        return std::nullopt;
    const double divisor = SpeedOutputs::WholePart(k * scale);
    if (divisor < 1.0 || divisor > kMaxFieldValue)
        return std::nullopt;
    return TPulseEncoding{uint32_t(divisor), uint32_t(scale)};
}

double ReloadCount(double divisor, double scale)
{
    // The count is divisor over scale, cut to a whole number. It is 0 when scale is 0, as in an
    // unset record, so PulsesPerMetre gives 0 instead of dividing by zero.
    return scale > 0.0 ? std::trunc(divisor / scale) : 0.0;
}

double PulsesPerMetre(double divisor, double scale, uint32_t clock)
{
    const double count = ReloadCount(divisor, scale);
    return count > 0.0 ? clock / (2.0 * count) * 3.6 : 0.0;
}

double MinimumValue(double pulsesPerMetre, uint32_t clock, bool speed)
{
    if (pulsesPerMetre <= 0.0)
        return 0.0;
    // This is the value whose frequency is clock / (2 × MaxCounterValue). On speed it is raised to
    // at least MovingSpeedKmh and then multiplied by 1.852.
    double value = clock / (2.0 * MaxCounterValue) / (pulsesPerMetre / 3.6);
    if (speed)
        value = std::max(value, MovingSpeedKmh) * SensorKmhPerKnot;
    return value;
}

double FrequencyAt(double pulsesPerMetre, double value)
{
    // Pulses per metre times metres per second: 3.6 pulses per metre at 100 km/h gives 100 Hz.
    // PulsesPerMetreFor inverts this, and a value of 0 gives a rate of 0, which EncodePulseRate
    // refuses.
    return pulsesPerMetre / 3.6 * value;
}

double PulsesPerMetreFor(double frequency, double value)
{
    return value != 0.0 ? frequency / value * 3.6 : 0.0;
}

// ---- Analogue outputs ----

std::optional<TAnalogueEncoding> EncodeAnalogue(double atPlus5V, double atMinus5V)
{
    // Equal or reversed ends would divide by zero or give a negative gain, so they are refused.
    if (!std::isfinite(atPlus5V) || !std::isfinite(atMinus5V) || !(atPlus5V > atMinus5V))
        return std::nullopt;
    // For 100 and -100 the gain is 0.025 and the offset 2.5. DecodeAnalogue recovers -100 as -2.5
    // / 0.025, and 100 as 5 / 0.025 - 100.
    const double gain = 5.0 / (atPlus5V - atMinus5V);
    return TAnalogueEncoding{float(gain), float(-atMinus5V * gain)};
}

std::pair<double, double> DecodeAnalogue(float gain, float offset)
{
    // A pair that cannot be used decodes as 1 and 0, a range EncodeAnalogue accepts, so the record
    // can still be written back.
    if (!std::isfinite(gain) || !std::isfinite(offset) || gain == 0.0f)
        return {1.0, 0.0};
    const double n = -double(offset) / double(gain);
    return {5.0 / double(gain) + n, n};
}

// ---- The working copy ----

double Shown(double value, bool speed, const TUnitsOfMeasurement &units)
{
    return speed ? units.KmhToSpeed(value) : value;
}

double Stored(double shown, bool speed, const TUnitsOfMeasurement &units)
{
    return speed ? units.SpeedToKmh(shown) : shown;
}

std::optional<QByteArray> AnalogueRecord(const TAnalogueWork &output)
{
    const auto encoding = EncodeAnalogue(output.AtPlus5V, output.AtMinus5V);
    if (!encoding)
        return std::nullopt;
    QByteArray bytes;
    PutSingle(bytes, encoding->Gain);
    PutSingle(bytes, encoding->Offset);
    // Each record holds the gain, the offset, a zero third field and the source; a negative source
    // is written as 0.
    PutSingle(bytes, 0.0f);
    PutU32(bytes, uint32_t(std::max(0, output.Source)));
    return bytes;
}

QByteArray FrequencyRecords(const std::array<TFrequencyWork, 2> &outputs)
{
    QByteArray bytes;
    for (const TFrequencyWork &output : outputs)
        bytes += OutputBlocks::FrequencyRecordBytes(output.Divisor, output.Scale, output.MinValue,
                                                    output.MaxValue, output.Source);
    return bytes;
}

std::optional<QByteArray> EncodeImage(const TOutputImage &image)
{
    QByteArray bytes;
    for (const TAnalogueWork &output : image.Analogue) {
        const auto record = AnalogueRecord(output);
        if (!record)
            return std::nullopt;
        bytes += *record;
    }
    return bytes + FrequencyRecords(image.Frequency);
}

TOutputImage DecodeImage(const QByteArray &image, uint32_t clock)
{
    TOutputImage decoded;
    if (image.size() != ImageSize)
        return decoded;
    for (int k = 0; k < 2; ++k) {
        const int a = AnalogueRecordSize * k;
        TAnalogueWork &analogue = decoded.Analogue[size_t(k)];
        const uint32_t gainRaw = U32(image, a), offsetRaw = U32(image, a + 4);
        float gain, offset;
        std::memcpy(&gain, &gainRaw, sizeof gain);
        std::memcpy(&offset, &offsetRaw, sizeof offset);
        std::tie(analogue.AtPlus5V, analogue.AtMinus5V) = DecodeAnalogue(gain, offset);
        // The source is read as a signed number, so an all-ones field becomes -1, which the
        // editor's Offered turns into speed.
        analogue.Source = int(int32_t(U32(image, a + 12)));

        // Pulse records come after both analogue records. Within one, the divisor, scale, minimum
        // and maximum sit at offsets 0, 4, 8 and 12, and the source at 20.
        const int f = 2 * AnalogueRecordSize + FrequencyRecordSize * k;
        TFrequencyWork &frequency = decoded.Frequency[size_t(k)];
        frequency.Divisor = U32(image, f);
        frequency.Scale = U32(image, f + 4);
        frequency.MinValue = Real(image, f + 8);
        frequency.MaxValue = Real(image, f + 12);
        frequency.Source = int(int32_t(U32(image, f + 20)));
        // The rate and frequency are not read from the bytes; they are derived from the stored
        // divisor and scale.
        frequency.PulsesPerMetre = PulsesPerMetre(frequency.Divisor, frequency.Scale, clock);
        frequency.MaxFrequency = FrequencyAt(frequency.PulsesPerMetre, frequency.MaxValue);
    }
    return decoded;
}

TOutputImage FromSetup(const TSetupTabInfo &tab, const TUnitsOfMeasurement &units)
{
    TOutputImage image;
    // Pulse fields are copied unchanged, while analogue values pass through Stored, because
    // ToSetup gives the model those values in the shown unit.
    const TOP_ConfigFrequency *frequency[2] = {&tab.FFrequencyOutput1, &tab.FFrequencyOutput2};
    const TOP_ConfigDX3Analogue *analogue[2] = {&tab.FAnalogueOutput1, &tab.FAnalogueOutput2};
    for (size_t k = 0; k < 2; ++k) {
        TFrequencyWork &f = image.Frequency[k];
        f.PulsesPerMetre = frequency[k]->FPulsesPerMetre;
        f.MaxFrequency = frequency[k]->FMaxFrequency;
        f.Divisor = frequency[k]->FDivisor;
        f.Scale = frequency[k]->FScale;
        f.MaxValue = frequency[k]->FMaxSpeed;
        f.MinValue = frequency[k]->FMinSpeed;
        f.Source = frequency[k]->FSource;
        TAnalogueWork &a = image.Analogue[k];
        a.Source = int(analogue[k]->FSource);
        a.AtPlus5V = Stored(analogue[k]->FValueAt5V, IsSpeed(a.Source), units);
        a.AtMinus5V = Stored(analogue[k]->FValueAt0V, IsSpeed(a.Source), units);
    }
    return image;
}

void ToSetup(const TOutputImage &image, TSetupTabInfo &tab, const TUnitsOfMeasurement &units)
{
    TOP_ConfigFrequency *frequency[2] = {&tab.FFrequencyOutput1, &tab.FFrequencyOutput2};
    TOP_ConfigDX3Analogue *analogue[2] = {&tab.FAnalogueOutput1, &tab.FAnalogueOutput2};
    for (size_t k = 0; k < 2; ++k) {
        const TFrequencyWork &f = image.Frequency[k];
        frequency[k]->SetPulsesPerMetre(f.PulsesPerMetre);
        frequency[k]->SetMaxFrequency(f.MaxFrequency);
        frequency[k]->SetDivisor(f.Divisor);
        frequency[k]->SetScale(f.Scale);
        frequency[k]->SetMaxSpeed(f.MaxValue);
        frequency[k]->SetMinSpeed(f.MinValue);
        frequency[k]->SetSource(f.Source);
        const TAnalogueWork &a = image.Analogue[k];
        // A negative source goes into the model as 0, the same as AnalogueRecord writes.
        analogue[k]->SetSource(uint32_t(std::max(0, a.Source)));
        analogue[k]->SetValueAt5V(float(Shown(a.AtPlus5V, IsSpeed(a.Source), units)));
        analogue[k]->SetValueAt0V(float(Shown(a.AtMinus5V, IsSpeed(a.Source), units)));
    }
}
} // namespace SpeedSensorOutputs
