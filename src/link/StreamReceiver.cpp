#include "link/StreamReceiver.h"

#include <QLoggingCategory>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numbers>

#include <time.h>

#include "core/model/GlobalVariables.h"
#include "core/numeric/MathsFunctions.h"
#include "core/numeric/YawSensor.h"
#include "link/CommandLayer.h"
#include "link/LiveValues.h"
#include "link/SerialPort.h"
#include "platform/MessageHub.h"
#include "seams/SetupSeams.h"

Q_LOGGING_CATEGORY(lcStream, "link.stream")

namespace
{

constexpr int SilenceMilliseconds = 2000;
constexpr int DecodedBeforeSetupRead = 10;

// Milliseconds of a monotonic clock with the kernel tick's resolution, which is plenty for a
// two-second silence and costs a fraction of the precise clock on every receive event.
qint64 CoarseNowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int16_t Signed16(uint32_t v)
{
    return static_cast<int16_t>(static_cast<uint16_t>(v));
}

int32_t Signed24(uint32_t v)
{
    return static_cast<int32_t>(v << 8) >> 8;
}

// Sign-and-magnitude ddmm.mmmmm x 100000 as minutes of arc. The magnitude has at most five
// digits before the decimal point, so whole degrees are its first three and minutes the rest.
double DegMinFieldToMinutes(uint32_t field)
{
    const uint32_t magnitude = field & 0x7FFFFFFFu;
    const double minutes = (magnitude / 10000000u) * 60.0 + (magnitude % 10000000u) / 100000.0;
    return (field & 0x80000000u) ? -minutes : minutes;
}

// The CAN value form: a signed 24-bit mantissa m and a signed 8-bit exponent e, meaning the
// decimal d.ddd...E e written from m's digits, i.e. m x 10^(e - digits(m) + 1). Exact powers of
// ten make the common case a single correctly rounded operation; the rest goes through text.
float PackedDecimalToFloat(uint32_t packed)
{
    static constexpr double Powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const int32_t mantissa = Signed24(packed & 0x00FFFFFFu);
    const int exponent = static_cast<int8_t>(packed >> 24);
    if (mantissa == 0)
        return 0.0f;
    const uint32_t magnitude = static_cast<uint32_t>(mantissa < 0 ? -mantissa : mantissa);
    // At most eight digits: 2^23 has seven.
    const int digits = magnitude < 10         ? 1
                       : magnitude < 100      ? 2
                       : magnitude < 1000     ? 3
                       : magnitude < 10000    ? 4
                       : magnitude < 100000   ? 5
                       : magnitude < 1000000  ? 6
                       : magnitude < 10000000 ? 7
                                              : 8;
    const int scale = exponent - digits + 1;
    double value;
    if (scale >= 0 && scale <= 22)
        value = magnitude * Powers[scale];
    else if (scale < 0 && scale >= -22)
        value = magnitude / Powers[-scale];
    else {
        char text[32];
        auto [end, ec] = std::to_chars(text, text + 16, magnitude);
        *end++ = 'e';
        end = std::to_chars(end, text + sizeof text, scale).ptr;
        float parsed = 0.0f;
        if (std::from_chars(text, end, parsed).ec != std::errc())
            return 0.0f; // out of the range of a single: cannot be read
        return mantissa < 0 ? -parsed : parsed;
    }
    if (!(std::fabs(value) <= std::numeric_limits<float>::max()))
        return 0.0f;
    return static_cast<float>(mantissa < 0 ? -value : value);
}

} // namespace

TStreamReceiver::TStreamReceiver(TComms &comms, TGlobalVariables &model, QObject *parent)
    : QObject(parent), FComms(comms), FModel(model), FFramer(0x1021)
{
    FSilenceMs = SilenceMilliseconds;
    FSilenceTimer.setSingleShot(true);
    connect(&FSilenceTimer, &QTimer::timeout, this, &TStreamReceiver::SilenceTimeout);
    connect(&TMessageHub::Instance(), &TMessageHub::PortStateChanged, this,
            &TStreamReceiver::PortStateChanged);
}

TStreamReceiver::~TStreamReceiver()
{
    if (FCommandLayer)
        FCommandLayer->StreamReceiver = nullptr;
}

void TStreamReceiver::SetSilenceInterval(int milliseconds)
{
    FSilenceMs = milliseconds;
}

double TStreamReceiver::DegMinToMinutes(double value)
{
    if (std::isnan(value) || value == 0)
        return 0.0;
    // Five decimals, as the logger writes ddmm.mmmmm; whole degrees are the digits before the
    // last two in front of the point.
    const double rounded = std::round(std::fabs(value) * 100000.0);
    const double degrees = std::floor(rounded / 10000000.0);
    const double minutes = (rounded - degrees * 10000000.0) / 100000.0;
    const double result = degrees * 60.0 + minutes;
    return value < 0 ? -result : result;
}

void TStreamReceiver::AttachTo(TDAXO_Comms &commandLayer)
{
    FCommandLayer = &commandLayer;
    FComms.SampleIncomplete = 1; // whoever had the port may have changed the logger's channels
    commandLayer.StreamReceiver = [this, &commandLayer] {
        if (TSerialPortInterface *port = commandLayer.Port())
            ReceiveData(port->ReadAll());
    };
}

int32_t TStreamReceiver::Backlog() const
{
    qsizetype waiting = FFramer.Pending();
    if (FCommandLayer)
        if (TSerialPortInterface *port = FCommandLayer->Port())
            waiting += port->UnreadInput();
    return static_cast<int32_t>(std::min<qsizetype>(waiting, INT32_MAX));
}

void TStreamReceiver::PortStateChanged()
{
    FComms.MainCRCErrors = 0;
    FComms.CANCRCErrors = 0;
    FFramer.Clear();
    FMainDecoded = false;
    FSampleBroken = false;
    FComms.SampleIncomplete = 1;
    FLastValidMs = -1;
    ForgetSteadyRate(); // another logger may be on the new connection
    FNamesReadRetried = false;
}

void TStreamReceiver::Stop()
{
    FSilenceTimer.stop();
    FLastDataMs = -1;
    FMainDecoded = false;
    FSampleBroken = false;
    FComms.BytesWaiting = 0;
    ForgetSteadyRate();
    FNamesReadRetried = false;
    if (FInside)
        FStopped = true; // the running loop owns the framer's bytes; it drops them and ends
    else
        FFramer.Clear();
}

void TStreamReceiver::ForgetSteadyRate()
{
    FRateSteps.Forget(FModel.DAXOType);
}

void TStreamReceiver::ReceiveData(const char *data, qsizetype count)
{
    if (FInside) {
        // A receiver's handler let the event loop run and more bytes came: queue them for the
        // loop below, which is still running.
        if (!FComms.CommandSession)
            FFramer.Append(reinterpret_cast<const uint8_t *>(data), count);
        return;
    }
    if (!FModel.RealTimeMode) {
        FSilenceTimer.stop();
        FFramer.Clear();
        return;
    }
    if (FComms.CommandSession) {
        FSilenceTimer.stop();
        return;
    }

    FInside = true;
    FStopped = false;
    FFramer.SetPolynomial(static_cast<uint16_t>(FModel.Constants.CRCPolynomial));
    FFramer.Append(reinterpret_cast<const uint8_t *>(data), count);
    TStreamPacket packet;
    while (true) {
        FComms.BytesWaiting = Backlog();
        if (!FFramer.Next(packet))
            break;
        HandlePacket(packet);
        if (FStopped)
            break;
        if (FDropBuffered) {
            // A command session ran in between and purged the port: whatever was queued here
            // before it is older than the logger's restarted stream.
            FDropBuffered = false;
            FFramer.Clear();
            FMainDecoded = false;
            FSampleBroken = false;
        }
    }
    FInside = false;
    if (FStopped) {
        FStopped = false;
        FFramer.Clear();
        FMainDecoded = false;
        FSampleBroken = false;
        FComms.BytesWaiting = 0;
        return;
    }
    FComms.BytesWaiting = Backlog();
    FLastDataMs = CoarseNowMs();
    if (!FSilenceTimer.isActive())
        FSilenceTimer.start(FSilenceMs);
}

void TStreamReceiver::HoldSilence(bool reading)
{
    FSilenceTimer.stop();
    if (reading || !FModel.RealTimeMode)
        return;
    FLastDataMs = CoarseNowMs();
    FSilenceTimer.start(FSilenceMs);
}

void TStreamReceiver::KeepRawPacket(const TStreamPacket &packet)
{
    // Reuses the buffer's capacity: this runs for every packet.
    FComms.RawPacket.resize(packet.Length);
    std::memcpy(FComms.RawPacket.data(), packet.Data, size_t(packet.Length));
}

void TStreamReceiver::HandlePacket(const TStreamPacket &packet)
{
    switch (packet.Header->Kind) {
    case TStreamPacketKind::CAN: {
        KeepRawPacket(packet);
        DecodeCANPacket(packet);
        const bool whole = packet.CRCGood && FMainDecoded && !FSampleBroken;
        // Unannounced, the values now hold one sample's main fields beside another's CAN values.
        FComms.SampleIncomplete = whole ? 0 : 1;
        if (whole)
            AnnounceSample();
        FMainDecoded = false;
        FSampleBroken = false;
        break;
    }
    case TStreamPacketKind::SpeedSensor:
        KeepRawPacket(packet);
        if (Receivers.Status)
            Receivers.Status(TStreamReceivers::TStatus::SpeedSensorDetected);
        break;
    case TStreamPacketKind::Position:
        KeepRawPacket(packet);
        DecodePositionPacket(packet);
        break;
    case TStreamPacketKind::Main:
        KeepRawPacket(packet);
        HandleMainPacket(packet);
        break;
    }
}

void TStreamReceiver::HandleMainPacket(const TStreamPacket &packet)
{
    TDAXOType &type = FModel.DAXOType;
    type.SetLoggerFamily(packet.Header->LoggerFamily);
    type.SetGPSEngine(packet.Header->GPSEngine);
    type.SetUnitType(packet.Header->UnitType);

    // A new main packet starts a new sample, whatever became of the last one.
    FMainDecoded = false;
    FSampleBroken = false;

    if (FComms.StreamReady || FComms.PacketsSinceSilence < DecodedBeforeSetupRead) {
        ++FComms.PacketsSinceSilence;
        DecodeChannelPacket(packet);
        // The label tells whether usable packets arrive. One damaged packet now and then shows
        // in the CRC error counters only; a stream of nothing but damaged packets is no data.
        if (packet.CRCGood) {
            FLastValidMs = CoarseNowMs();
            if (FComms.BytesWaiting < FComms.BufferFullThreshold && Receivers.Status)
                Receivers.Status(TStreamReceivers::TStatus::SerialDataOK);
        } else if (Receivers.Status &&
                   (FLastValidMs < 0 || CoarseNowMs() - FLastValidMs >= FSilenceMs)) {
            Receivers.Status(TStreamReceivers::TStatus::NoValidData);
        }
    } else {
        ReadLoggerChannels();
    }
}

void TStreamReceiver::ReadLoggerChannels()
{
    qCInfo(lcStream) << "stream running: reading the logger's channel names";
    TLoggerSetupService *setup = Setup ? Setup->EnsureLoggerSetup() : nullptr;
    if (setup) {
        setup->ReadSetup(ReadSetupCANNames);
        FDropBuffered = true;
    }
    // A read that did not get the names (a lost reply) goes again after the next packets, as
    // at a stream start. Once only: a logger that never answers must not have the stream stopped
    // for another read every few packets; its channel list then stays as it was.
    if (setup && !FComms.StreamReady && !FNamesReadRetried) {
        qCInfo(lcStream) << "channel names not read: reading them again";
        FNamesReadRetried = true;
    } else {
        FComms.StreamReady = 1;
    }
    TMessageHub::Instance().Send(WM_CHANNELSCHANGED);
}

void TStreamReceiver::DecodeChannelPacket(const TStreamPacket &packet)
{
    TComms &c = FComms;
    const uint8_t *p = packet.Data;
    const uint8_t family = packet.Header->LoggerFamily;
    const int32_t unitType = packet.Header->UnitType;
    const std::array<int8_t, 32> &widths = MainFieldWidths(*packet.Header);
    c.SetExpectedMainLength(packet.Length);
    if (!packet.CRCGood) {
        ++c.MainCRCErrors;
        FSampleBroken = true;
        return;
    }

    c.SavePreviousSample();
    c.SampleIncomplete = 1; // until its CAN packet completes it
    const uint32_t channelMask = ReadBigEndian(p + 8, 4);
    const uint32_t serialMask = ReadBigEndian(p + 12, 4);
    c.ChannelMask = channelMask;
    c.SerialChannelMask = serialMask;

    // The framer sized the packet from these masks, so every field lies inside it; the end
    // check keeps that true should the two ever disagree.
    std::array<uint32_t, 32> field{};
    std::array<uint32_t, 32> serial{};
    int offset = MainPacketFixedLength;
    const int end = packet.Length - 2;
    for (uint32_t bits = channelMask; bits; bits &= bits - 1) {
        const int bit = std::countr_zero(bits);
        const int width = widths[bit];
        if (offset + width > end)
            return;
        field[bit] = ReadBigEndian(p + offset, width);
        offset += width;
    }
    for (uint32_t bits = serialMask; bits; bits &= bits - 1) {
        const int bit = std::countr_zero(bits);
        const int width = SerialFieldWidth(bit);
        if (offset + width > end)
            return;
        serial[bit] = ReadBigEndian(p + offset, width);
        offset += width;
    }

    TGlobalVariables &g = FModel;
    TDAXOType &type = g.DAXOType;
    const TConstants &k = g.Constants;
    const TUnitsOfMeasurement &units = g.UnitsOfMeasurement;
    const bool feet = units.DistanceUnit == DistanceFeet;

    const uint32_t status = field[0];
    c.DGPS = (status >> 7) & 1;
    c.PreviousBrakeTrigger = c.BrakeTrigger;
    c.BrakeTrigger = (status >> 6) & 1;
    c.SetSatsStatusBit5((status >> 5) & 1);
    c.Satellites = status & 0x1F;

    // Log rate from the time step. A step back in time (a repeated or reordered packet) gives
    // no rate, like a step of more than a second, rather than a negative one. The logger's
    // rate is a whole number of hertz; the derived values take the step as the time it is,
    // so a step of 0.15 s (20 Hz with two packets lost) counts 0.15 s, not 1/6 s.
    const int32_t rawTime = static_cast<int32_t>(field[1]);
    const int32_t step = FRateSteps.Note(c.PreviousRawTime, rawTime, type);
    double stepsPerSecond = 0;
    if (step > 0 && step <= 100)
        stepsPerSecond = 100.0 / step;
    else if (step == 0)
        stepsPerSecond = 20;
    c.PreviousRawTime = rawTime;
    c.Time = rawTime / 100.0;

    if (family == 1) {
        c.Latitude = static_cast<int32_t>(field[2]) / 100000.0;
        c.Longitude = static_cast<int32_t>(field[3]) / 100000.0;
    } else {
        c.Latitude = DegMinFieldToMinutes(field[2]);
        c.Longitude = DegMinFieldToMinutes(field[3]);
        if (family == 8) {
            c.Latitude = -c.Latitude;
            c.Longitude = -c.Longitude;
        }
    }

    c.PreviousSpeedKnots = c.SpeedKnots;
    c.SpeedKnots = field[4] / 100.0;
    const double kmh = c.SpeedKnots * k.KmhPerKnot;
    FMovingKmh = c.SpeedKnots >= k.MovingSpeedThreshold ? kmh : 0.0;
    c.Velocity = units.KnotsToSpeed(c.SpeedKnots);

    c.SpeedQuality = static_cast<float>(field[24] / 100.0);
    c.PositionQuality = family == 1 ? static_cast<float>(field[22] / 100.0) : 0.0f;

    c.PreviousHeading = c.Heading;
    c.Heading = field[5] / 100.0;

    c.Height = Signed24(field[6]) / 100.0;
    if (feet)
        c.Height /= k.MetresPerFoot;
    c.VerticalVelocity = Signed16(field[7]) / 100.0;
    if (family == 8)
        c.VerticalVelocity *= 3.6;
    c.StreamLongAcc = Signed16(field[8]) / 100.0;
    c.StreamLatAcc = Signed16(field[9]) / 100.0;

    for (int i = 1; i <= 4; ++i) {
        c.RawAnalogInputs[i] = field[11 + i];
        c.AnalogInputs[i] = std::bit_cast<float>(field[11 + i]);
    }
    c.GlonassSats = static_cast<uint8_t>(field[16]);
    c.GPSSats = static_cast<uint8_t>(field[17]);

    const bool bit22 = channelMask & (1u << 22);
    const int16_t yaw1 = (family == 8 && bit22) ? Signed16(field[22]) : Signed16(field[18]);
    const int16_t lat1 = Signed16(field[19]);
    const int16_t yaw2 = family != 8 ? Signed16(field[21]) : 0;
    const int16_t lat2 = (family != 1 && family != 8) ? Signed16(field[22]) : 0;
    const int16_t yawCounts[2] = {yaw1, yaw2};
    const int16_t latCounts[2] = {lat1, lat2};
    for (int s = 1; s <= 2; ++s) {
        c.YawSensor[s] = RawYawDegrees(yawCounts[s - 1]);
        c.YawSensor[s + 2] = RawLatAccG(latCounts[s - 1]);
    }
    if (family == 8) {
        c.Spare1Value = Signed16(field[21]) / 100.0;
        c.YawSensor[3] = yaw1 / 100.0;
    }

    c.SetSolutionType((channelMask & (1u << 23)) ? Signed16(field[23]) : int16_t(-1));
    c.CFBufferSize = static_cast<int32_t>(field[26]);
    c.MemoryPosition = field[27];

    if (family == 1 || family == 8)
        c.ChannelValues[0] = std::bit_cast<float>(field[28]);
    else if (IsWideFieldUnitType(unitType))
        c.ChannelValues[0] = static_cast<float>(field[28] / 100000.0);
    else
        c.ChannelValues[0] = static_cast<float>(field[28]);

    if (!c.CANPacketsSeen)
        for (int ch = 1; ch <= 32; ++ch)
            c.ChannelValues[ch] = static_cast<float>(serial[ch - 1]);

    if (!g.SplitInfo.ReferenceSet && c.Latitude != 0 && c.Longitude != 0)
        TMathsFunctions(g).SetLatLongReference(c.Latitude, c.Longitude);

    ComputeDerivedValues(stepsPerSecond);
    FMainDecoded = true;
    if (Receivers.RelayMainPacket)
        Receivers.RelayMainPacket();
}

void TStreamReceiver::ComputeDerivedValues(double r)
{
    TComms &c = FComms;
    const TGlobalVariables &g = FModel;
    const TConstants &k = g.Constants;
    const bool feet = g.UnitsOfMeasurement.DistanceUnit == DistanceFeet;
    // Only a reset zeroes the distance, and it is honoured whatever the time step.
    if (c.DistanceResetRequest) {
        c.DistanceResetRequest = 0;
        c.DistanceMetres = 0;
        c.PreviousDistanceMetres = 0;
        c.Distance = 0;
    }
    if (r == 0) {
        // A gap of over a second or a step back in time gives no rate: nothing is
        // known of the way covered meanwhile, so the distance holds and the packets after the
        // gap add to it. The speed and heading of this packet still become the next packet's
        // previous values, so its step is counted in full.
        c.PreviousAcceleration = 0;
        c.PreviousHeading = 0;
        c.PreviousSpeedKnots = 0;
        c.PreviousDeviationStep = 0;
        return;
    }
    constexpr double pi = std::numbers::pi;
    const double v = c.SpeedKnots;
    const double u = c.PreviousSpeedKnots;
    const double knotToMps = k.KmhPerKnot / k.KmhPerMps;

    if (v >= k.MovingSpeedThreshold) {
        c.Acceleration = (v - u) * knotToMps * r;
        c.DistanceMetres =
            c.PreviousDistanceMetres + u * knotToMps / r + 0.5 * c.Acceleration / (r * r);
    } else {
        c.Acceleration = 0;
    }
    if (std::fabs(v - u) > 5)
        c.Acceleration = c.PreviousAcceleration;
    c.PreviousAcceleration = c.Acceleration;
    c.PreviousDistanceMetres = c.DistanceMetres;
    c.Distance = feet ? c.DistanceMetres / k.MetresPerFoot : c.DistanceMetres;

    c.LongAcc = std::min(c.Acceleration / k.GravityMps2, 30.0);

    double h = c.Heading - c.PreviousHeading;
    if (h > 300)
        h -= 360;
    else if (h < -300)
        h += 360;
    if (h == 0)
        h = 0.00001;
    c.LatAcc = -(v * knotToMps) * (h * r * pi / 180) / k.GravityMps2;
    // The sign is only the turn direction: a heading glitch is as large either way.
    if (v < 2.7 || std::fabs(c.LatAcc) > 30)
        c.LatAcc = 0;

    if (c.BrakeTrigger == 1 && c.PreviousBrakeTrigger == 0) {
        c.CentreLineDeviation = 0;
    } else {
        const double step =
            (FMovingKmh / k.KmhPerMps / r) * std::sin((g.DeviationHeading - c.Heading) * pi / 180);
        c.CentreLineDeviation += c.PreviousDeviationStep;
        c.PreviousDeviationStep = step;
    }

    double turn = 0;
    if (v >= k.MovingSpeedThreshold) {
        turn = c.Heading - c.PrevHeading;
        if (turn > 180)
            turn -= 360;
        else if (turn < -180)
            turn += 360;
    }
    c.HeadingSum = c.PrevHeadingSum + turn;
    const int32_t n = g.TurnRadiusSmoothBy;
    if (n != 0) {
        c.HeadingSmoothingSum += c.HeadingSum;
        c.SmoothedHeading = c.HeadingSmoothingSum / n;
        c.HeadingSmoothingSum -= c.SmoothedHeading;
    }
    double w = std::fabs(c.PrevSmoothedHeading - c.SmoothedHeading) * r;
    if (w == 0)
        w = 0.0000001;
    const double s = g.UnitsOfMeasurement.SpeedToKmh(c.Velocity) / k.KmhPerMps;
    c.RadiusOfTurn = std::min(360 / w * s / 2 / pi, g.MaxTurnRadius);
    if (feet)
        c.RadiusOfTurn /= k.MetresPerFoot;
}

void TStreamReceiver::DecodeCANPacket(const TStreamPacket &packet)
{
    TComms &c = FComms;
    c.SetExpectedCANLength(packet.Length);
    if (!packet.CRCGood) {
        ++c.CANCRCErrors;
        return;
    }
    const uint8_t *p = packet.Data;
    const uint32_t mask = ReadBigEndian(p + 8, 4);
    const TDAXOType &type = FModel.DAXOType;
    const bool singles =
        type.LoggerFamily == 1 || type.LoggerFamily == 8 || IsWideFieldUnitType(type.UnitType);
    c.CANPacketsSeen = 1;
    c.CANMask = mask;
    c.CANValueCount = 0;
    int offset = 13;
    const int end = packet.Length - 2;
    for (int ch = 1; ch <= 32; ++ch) {
        if (!(mask & (1u << (ch - 1)))) {
            c.ChannelValues[ch] = 0;
            continue;
        }
        if (offset + 4 > end)
            break;
        const uint32_t raw = ReadBigEndian(p + offset, 4);
        offset += 4;
        ++c.CANValueCount;
        if (type.UnitType == 0)
            c.ChannelValues[ch] = 0;
        else if (singles)
            c.ChannelValues[ch] = std::bit_cast<float>(raw);
        else
            c.ChannelValues[ch] = PackedDecimalToFloat(raw);
    }
}

void TStreamReceiver::DecodePositionPacket(const TStreamPacket &packet)
{
    TComms &c = FComms;
    // The position packet's CRC is counted into the CAN packet's share of the bytes a sample
    // takes, until the next CAN packet sets that length afresh.
    c.ExpectedCANLength += 2;
    if (!packet.CRCGood) {
        ++c.MainCRCErrors;
        FSampleBroken = true;
        return;
    }
    const uint8_t *p = packet.Data;
    double longitude = 0;
    double latitude = 0;
    if (p[8] > 1 && packet.Length >= 27) {
        auto readDouble = [](const uint8_t *q) {
            uint64_t bits = 0;
            for (int i = 7; i >= 0; --i)
                bits = (bits << 8) | q[i];
            const double v = std::bit_cast<double>(bits);
            return std::isfinite(v) ? v : 0.0; // lap timing must never see a NaN position
        };
        longitude = readDouble(p + 9);
        latitude = readDouble(p + 17);
    }
    c.Longitude = longitude;
    c.Latitude = latitude;
}

void TStreamReceiver::AnnounceSample()
{
    if (Receivers.LapTiming) {
        Receivers.LapTiming();
    } else if (Receivers.DeviationSetup) {
        Receivers.DeviationSetup();
    } else {
        if (Receivers.ReportGenerator)
            Receivers.ReportGenerator();
        if (FComms.BytesWaiting < FComms.BufferFullThreshold)
            TMessageHub::Instance().Send(WM_NEWSAMPLE);
        else if (Receivers.BufferFull)
            Receivers.BufferFull();
    }
    if (FComms.LoggingOn && Receivers.LogSample)
        Receivers.LogSample();
}

void TStreamReceiver::SilenceTimeout()
{
    if (FComms.CommandSession) {
        // The command layer has the port and the logger answers it rather than streaming;
        // the stream's silence counts again from the first bytes after the session.
        return;
    }
    const qint64 quiet = FLastDataMs >= 0 ? CoarseNowMs() - FLastDataMs : FSilenceMs;
    if (quiet < FSilenceMs) {
        FSilenceTimer.start(int(FSilenceMs - quiet));
        return;
    }
    FSilenceTimer.start(FSilenceMs); // and again while the silence lasts
    FComms.CANPacketsSeen = 0;
    FComms.PacketsSinceSilence = 0;
    FNamesReadRetried = false;
    FModel.SplitInfo.ReferenceSet = 0;
    TMessageHub::Instance().Send(WM_NOCOMMS);
    FComms.SetCentreLineDeviation(0);
}
