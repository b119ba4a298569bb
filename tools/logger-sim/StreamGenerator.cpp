/*
 * Builds the byte stream of a simulated logger. Each sample becomes a main packet, an optional
 * position packet and a CAN packet, in that order. Each packet is header text, a zero byte and its
 * mask(s), then its fields high byte first, then a CRC. Samples come from a formula of the sample
 * index, or from a run read from a slot's channels (StreamRunFromSlot, then SetRun), which replays
 * in a loop. NextBytes paces the samples by simulated time. The Inject calls set faults that only
 * the next sample carries, and NextSample then clears them.
 */
#include "StreamGenerator.h"

#include "core/model/GlobalVariables.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace
{

int32_t Round(double v)
{
    return static_cast<int32_t>(std::lround(v));
}

// Minutes of arc as the logger's sign-and-magnitude ddmm.mmmmm x 100000.
uint32_t DegMinField(double minutes)
{
    const uint32_t total = static_cast<uint32_t>(std::llround(std::fabs(minutes) * 100000.0));
    const uint32_t degrees = total / 6000000u;
    const uint32_t rest = total % 6000000u;
    uint32_t field = (degrees * 10000000u + rest) & 0x7FFFFFFFu;
    if (minutes < 0 && field != 0)
        field |= 0x80000000u;
    return field;
}

} // namespace

// The top byte is the exponent as a signed 8-bit value and the low 24 bits are the mantissa. For
// example, 123.4 gives exponent 2 and mantissa 123400, trimmed to 1234. Zero and non-finite values
// give 0. A negative mantissa is stored as its 24-bit two's complement.
uint32_t EncodePackedDecimal(double value)
{
    if (value == 0 || !std::isfinite(value))
        return 0;
    int exponent = int(std::floor(std::log10(std::fabs(value))));
    long long mantissa = std::llround(std::fabs(value) / std::pow(10.0, exponent - 5));
    // Rounding can carry into a seventh digit. For example, 9.999999 gives mantissa 1000000, which
    // becomes 100000 with exponent 1 and is trimmed to 1.
    if (mantissa >= 1000000) {
        mantissa /= 10;
        ++exponent;
    }
    while (mantissa != 0 && mantissa % 10 == 0 && mantissa >= 10)
        mantissa /= 10; // fewer digits read back the same: d.ddddd keeps its exponent
    if (value < 0)
        mantissa = -mantissa;
    return (uint32_t(uint8_t(int8_t(exponent))) << 24) | (uint32_t(mantissa) & 0x00FFFFFFu);
}

// An unknown header code, or one that is not a main-packet header, falls back to the DAXOII
// header. FHeader is therefore never null after construction, which LoggerFamily and UnitType rely
// on.
TStreamGenerator::TStreamGenerator(const TStreamFormat &format)
    : FFormat(format), FHeader(StreamHeaderByCode(format.HeaderCode))
{
    if (!FHeader || FHeader->Kind != TStreamPacketKind::Main) {
        FFormat.HeaderCode = StreamDAXOII;
        FHeader = StreamHeaderByCode(StreamDAXOII);
    }
}

uint8_t TStreamGenerator::LoggerFamily() const
{
    return FHeader->LoggerFamily;
}

int32_t TStreamGenerator::UnitType() const
{
    return FHeader->UnitType;
}

// Writes the low `width` bytes of the value, high byte first. Negative fields cast to uint32 thus
// keep their two's complement in that width.
void TStreamGenerator::PutValue(QByteArray &out, uint32_t value, int width) const
{
    for (int i = width - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// The CRC covers every byte of the packet so far, header included, and is appended high byte
// first.
QByteArray TStreamGenerator::Finish(QByteArray packet) const
{
    const TStreamCRC crc(FFormat.Polynomial);
    const uint16_t value =
        crc.Compute(reinterpret_cast<const uint8_t *>(packet.constData()), int(packet.size()));
    PutValue(packet, value, 2);
    return packet;
}

// Fields follow in ascending bit order of the channel mask, each as wide as MainFieldWidth says
// for this family and unit type. The serial fields follow in ascending order of the serial mask.
QByteArray TStreamGenerator::EncodeMain(const TStreamSample &s) const
{
    const uint8_t family = LoggerFamily();
    const int32_t unitType = UnitType();
    QByteArray out(FHeader->Text, StreamHeaderLength);
    out.append('\0');
    PutValue(out, FFormat.ChannelMask, 4);
    PutValue(out, FFormat.SerialMask, 4);
    out.append('\0');
    for (int bit = 0; bit < 32; ++bit) {
        if (!(FFormat.ChannelMask & (1u << bit)))
            continue;
        const int width = MainFieldWidth(bit, family, unitType);
        uint32_t v = 0;
        switch (bit) {
        case 0:
            v = (s.DGPS ? 0x80u : 0) | (s.BrakeTrigger ? 0x40u : 0) | (s.StatusBit5 ? 0x20u : 0) |
                (s.Satellites & 0x1Fu);
            break;
        case 1:
            v = uint32_t(Round(s.Time * 100));
            break;
        case 2:
        case 3: {
            double minutes = bit == 2 ? s.Latitude : s.Longitude;
            // Family 1 sends plain minutes x 100000. Family 8 sends the degree-minute field with
            // the sign inverted.
            if (family == 1)
                v = uint32_t(Round(minutes * 100000));
            else
                v = DegMinField(family == 8 ? -minutes : minutes);
            break;
        }
        case 4:
            v = uint32_t(Round(s.SpeedKnots * 100));
            break;
        case 5:
            v = uint32_t(Round(s.Heading * 100));
            break;
        case 6:
            v = uint32_t(Round(s.Height * 100));
            break;
        case 7:
            // Family 8 divides by 3.6 before scaling.
            v = uint32_t(Round(s.VerticalVelocity * 100 / (family == 8 ? 3.6 : 1.0)));
            break;
        case 8:
            v = uint32_t(Round(s.LongAcc * 100));
            break;
        case 9:
            v = uint32_t(Round(s.LatAcc * 100));
            break;
        case 12:
        case 13:
        case 14:
        case 15:
            v = s.RawAnalogInputs[bit - 12];
            break;
        case 16:
            v = s.GlonassSats;
            break;
        case 17:
            v = s.GPSSats;
            break;
        case 18:
            v = uint16_t(s.YawRateCount[0]);
            break;
        case 19:
            v = uint16_t(s.LatAccCount[0]);
            break;
        case 21:
            v = uint16_t(family == 8 ? s.Spare1 : s.YawRateCount[1]);
            break;
        case 22:
            if (family == 1)
                v = uint32_t(Round(s.PositionQuality * 100));
            else if (family == 8)
                v = uint16_t(s.YawRateCount[0]);
            else
                v = uint16_t(s.LatAccCount[1]);
            break;
        case 23:
            v = uint16_t(s.SolutionType);
            break;
        case 24:
            v = uint32_t(Round(s.VelocityQuality * 100));
            break;
        case 26:
            v = s.CFBufferSize;
            break;
        case 27:
            v = s.MemoryPosition;
            break;
        case 28:
            // Families 1 and 8 send the raw float bits. Wide-field unit types send
            // hundred-thousandths, and all others send a rounded whole value.
            if (family == 1 || family == 8)
                v = std::bit_cast<uint32_t>(float(s.EventTime));
            else if (IsWideFieldUnitType(unitType))
                v = uint32_t(Round(s.EventTime * 100000));
            else
                v = uint32_t(Round(s.EventTime));
            break;
        default:
            v = 0; // fields the program does not read
            break;
        }
        PutValue(out, v, width);
    }
    for (int bit = 0; bit < 32; ++bit)
        if (FFormat.SerialMask & (1u << bit))
            PutValue(out, s.SerialValues[bit], SerialFieldWidth(bit));
    return Finish(out);
}

QByteArray TStreamGenerator::EncodeCAN(const TStreamSample &s) const
{
    const uint8_t family = LoggerFamily();
    // The same family and unit-type rule as the event time picks raw float bits over packed
    // decimals.
    const bool singles = family == 1 || family == 8 || IsWideFieldUnitType(UnitType());
    QByteArray out("$NEWCAN", StreamHeaderLength);
    out.append('\0');
    PutValue(out, FFormat.CANMask, 4);
    out.append('\0');
    for (int bit = 0; bit < 32; ++bit) {
        if (!(FFormat.CANMask & (1u << bit)))
            continue;
        const float value = s.CANValues[bit];
        PutValue(out, singles ? std::bit_cast<uint32_t>(value) : EncodePackedDecimal(value), 4);
    }
    return Finish(out);
}

// Coordinates go only when the count is above 1: longitude, then latitude, as doubles with the low
// byte first. This is the opposite byte order from the other packets' fields.
QByteArray TStreamGenerator::EncodePosition(const TStreamSample &s) const
{
    QByteArray out("$NEWPOS", StreamHeaderLength);
    out.append('\0');
    out.append(char(s.PositionCount));
    if (s.PositionCount > 1) {
        for (double v : {s.Longitude, s.Latitude}) {
            const uint64_t bits = std::bit_cast<uint64_t>(v);
            for (int i = 0; i < 8; ++i)
                out.append(char((bits >> (8 * i)) & 0xFF));
        }
    }
    return Finish(out);
}

TStreamSample TStreamGenerator::SyntheticSample(int index) const
{
    constexpr double pi = std::numbers::pi;
    // A rate of zero or less counts as 20 Hz. The same default is used in NextBytes, so the pacing
    // and the track agree.
    const double rate = FFormat.RateHz > 0 ? FFormat.RateHz : 20;
    const double t = index / rate;
    TStreamSample s;
    s.Time = 12 * 3600.0 + t;
    s.SpeedKnots = 40 + 20 * std::sin(t / 7);
    // A circle of radius 64 m around 51 deg 30' N, 1 deg W; the angle advances with the
    // distance driven at the mean speed, which is close enough for a test track.
    const double radius = 64.0;
    // The mean speed is 40 knots, about 20.58 m/s, so the angle advances about 0.32 rad per second
    // and a lap takes about 19.5 s.
    const double angle = std::fmod(40 * 1.852 / 3.6 * t / radius, 2 * pi);
    const double metresPerMinute = 1853.3404;
    s.Latitude = 3090.0 + radius * std::cos(angle) / metresPerMinute;
    // A minute of longitude is shorter by the cosine of the latitude, 51.5 degrees, so the offset
    // is divided by that as well.
    s.Longitude = 60.0 + radius * std::sin(angle) / (metresPerMinute * std::cos(51.5 * pi / 180));
    s.Heading = std::fmod(angle * 180 / pi + 270, 360);
    s.Height = 85.5 + 3 * std::sin(t / 11);
    s.VerticalVelocity = 0.75 * std::cos(t / 11);
    s.LongAcc = 0.3 * std::cos(t / 7);
    s.LatAcc = -0.9 + 0.05 * std::sin(t);
    s.Satellites = uint8_t(8 + index % 5);
    s.DGPS = uint8_t(index / 50 % 2);
    s.BrakeTrigger = uint8_t(index % 97 < 3);
    s.StatusBit5 = uint8_t(index / 200 % 2);
    for (int i = 0; i < 4; ++i)
        s.RawAnalogInputs[i] = std::bit_cast<uint32_t>(float(1.5 * (i + 1) + 0.01 * (index % 50)));
    s.GlonassSats = uint8_t(3 + index % 4);
    s.GPSSats = uint8_t(6 + index % 3);
    s.YawRateCount = {int16_t(120 - index % 240), int16_t(-40 + index % 80)};
    s.LatAccCount = {int16_t(-200 + index % 400), int16_t(17)};
    s.Spare1 = int16_t(-1234 + index % 100);
    s.PositionQuality = 1.25;
    s.SolutionType = int16_t(index % 6);
    s.VelocityQuality = 0.42;
    s.CFBufferSize = uint16_t(512 + index % 64);
    s.MemoryPosition = uint32_t(0x010000 + 64 * index) & 0xFFFFFFu;
    s.EventTime = 123 + index % 1000;
    for (int i = 0; i < 32; ++i) {
        // Serial values are masked to 8 bits for the first 8 fields, 16 bits for fields 8 to 23,
        // and left whole above that.
        s.SerialValues[i] = uint32_t(index + i) & (i < 8 ? 0xFFu : i < 24 ? 0xFFFFu : 0xFFFFFFFFu);
        s.CANValues[i] = float(i + 1) * 1.25f + float(index % 100) / 8.0f;
    }
    return s;
}

// Returns an empty run when there are no global variables or channel 1 has no samples. Channel 1's
// sample count sets the length of every channel read. Speed is converted from display units to
// knots and height to metres, and only CAN channels holding samples are filled.
TStreamRun StreamRunFromSlot(int slot)
{
    TStreamRun run;
    if (!GlobalVariables)
        return run;
    const TGlobalVariables &g = *GlobalVariables;
    const int count = g.GetChannelSampleCount(1, slot);
    if (count <= 0)
        return run;
    auto channel = [&](int id, auto convert) {
        QVector<double> out(count);
        for (int i = 0; i < count; ++i)
            out[i] = convert(g.GetChannelValue(id, slot, i));
        return out;
    };
    const auto same = [](double v) { return v; };
    const double kmhPerKnot = g.Constants.KmhPerKnot;
    run.Time = channel(1, same);
    run.Latitude = channel(2, same);
    run.Longitude = channel(3, same);
    run.SpeedKnots =
        channel(4, [&](double v) { return g.UnitsOfMeasurement.SpeedToKmh(v) / kmhPerKnot; });
    run.Heading = channel(5, same);
    run.Height = channel(6, [&](double v) { return g.UnitsOfMeasurement.DistanceToMetres(v); });
    run.LongAcc = channel(8, same);
    run.LatAcc = channel(9, same);
    for (int ch = 0; ch < 32; ++ch) {
        if (g.GetChannelSampleCount(FirstCANChannelId + ch, slot) <= 0)
            continue;
        run.CANValues[ch].resize(count);
        for (int i = 0; i < count; ++i)
            run.CANValues[ch][i] = float(g.GetChannelValue(FirstCANChannelId + ch, slot, i));
    }
    return run;
}

void TStreamGenerator::SetRun(const TStreamRun &run)
{
    FRun = run;
}

TStreamSample TStreamGenerator::RunSample(int index) const
{
    // Starting from the synthetic sample keeps the formula values for every field a run does not
    // carry. An index past a run channel's end reads as 0.
    TStreamSample s = SyntheticSample(index);
    auto at = [index](const QVector<double> &v) { return index < v.size() ? v[index] : 0.0; };
    s.Time = at(FRun.Time);
    s.Latitude = at(FRun.Latitude);
    s.Longitude = at(FRun.Longitude);
    s.SpeedKnots = at(FRun.SpeedKnots);
    s.Heading = at(FRun.Heading);
    s.Height = at(FRun.Height);
    s.LongAcc = at(FRun.LongAcc);
    s.LatAcc = at(FRun.LatAcc);
    for (int i = 0; i < 32; ++i)
        s.CANValues[i] = index < FRun.CANValues[i].size() ? FRun.CANValues[i][index] : 0.0f;
    return s;
}

QByteArray TStreamGenerator::NextSample()
{
    // A loaded run wraps its index at the run's length, so it replays without end.
    const bool fromRun = !FRun.Time.isEmpty();
    const int index = fromRun ? FIndex % int(FRun.Time.size()) : FIndex;
    FLast = fromRun ? RunSample(index) : SyntheticSample(index);
    ++FIndex;

    QByteArray out;
    for (int i = 0; i < FGarbage; ++i) {
        // Never a '$', so the garbage cannot start a header of its own.
        char c = char(FRandom() & 0xFF);
        out.append(c == '$' ? '#' : c);
    }
    QByteArray main = EncodeMain(FLast);
    if (FBadMainCRC)
        main[main.size() - 1] = char(main.at(main.size() - 1) ^ 0x5A);
    // The byte is removed after the CRC is appended, so the packet arrives one byte short with a
    // now-mismatching CRC.
    if (FDropByte && main.size() > 20)
        main.remove(20, 1);
    out += main;
    if (FFormat.SendPosition)
        out += EncodePosition(FLast);
    QByteArray can = EncodeCAN(FLast);
    if (FBadCANCRC)
        can[can.size() - 1] = char(can.at(can.size() - 1) ^ 0x5A);
    out += can;
    // Clearing here makes each injected fault hit exactly one sample.
    FBadMainCRC = FBadCANCRC = FDropByte = false;
    FGarbage = 0;
    return out;
}

QByteArray TStreamGenerator::NextBytes(qint64 simulatedMs)
{
    const double rate = FFormat.RateHz > 0 ? FFormat.RateHz : 20;
    // Samples are due at index <= floor(ms x rate / 1000). At 0 ms one sample goes out. At 20 Hz
    // and 175 ms, `due` is 3, so a fresh generator emits samples 0 to 3.
    const int due = int(std::floor(double(simulatedMs) * rate / 1000.0));
    if (FRealign) {
        FRealign = false;
        // Realigning jumps forward to `due` without emitting the skipped samples. It never moves
        // back, so no sample is sent twice.
        FIndex = std::max(FIndex, due);
    }
    QByteArray out;
    while (FIndex <= due)
        out += NextSample();
    return out;
}

void TStreamGenerator::InjectBadCRC(bool mainPacket)
{
    (mainPacket ? FBadMainCRC : FBadCANCRC) = true;
}

void TStreamGenerator::InjectDroppedByte()
{
    FDropByte = true;
}

void TStreamGenerator::InjectGarbage(int count)
{
    // A negative count means no garbage.
    FGarbage = count > 0 ? count : 0;
}
