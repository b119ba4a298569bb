#pragma once
// The simulated logger's live stream: encodes main, CAN and position packets for any header
// family from a synthetic track or from a run's arrays, and damages them on request (bad CRC,
// a dropped byte, garbage between packets), so tests can drive the program's real decoder.
//
// The field layout comes from link/StreamPackets.h, the one description of the wire format the
// program and the simulator share; the value encodings here are written independently of the
// decoder's, so a round trip through both checks one against the other.
#include "StreamSource.h"
#include "link/StreamPackets.h"

#include <QByteArray>
#include <QVector>

#include <array>
#include <cstdint>
#include <random>

// One sample in the units the program shows (minutes of arc, knots, metres, g).
struct TStreamSample {
    double Time = 0; // seconds since midnight, sent in hundredths
    double Latitude = 0;
    double Longitude = 0;
    double SpeedKnots = 0;
    double Heading = 0;
    double Height = 0;           // metres
    double VerticalVelocity = 0; // metres per second
    double LongAcc = 0;          // g
    double LatAcc = 0;           // g
    uint8_t Satellites = 0;      // 0..31
    uint8_t DGPS = 0;
    uint8_t BrakeTrigger = 0;
    uint8_t StatusBit5 = 0;
    std::array<uint32_t, 4> RawAnalogInputs{}; // the bits as sent (low 16 for 2-byte fields)
    uint8_t GlonassSats = 0;
    uint8_t GPSSats = 0;
    std::array<int16_t, 2> YawRateCount{}; // sensors 1 and 2
    std::array<int16_t, 2> LatAccCount{};
    int16_t Spare1 = 0;         // family 8: hundredths
    double PositionQuality = 0; // family 1
    int16_t SolutionType = 0;
    double VelocityQuality = 0;
    uint16_t CFBufferSize = 0;
    uint32_t MemoryPosition = 0; // 24 bits
    double EventTime = 0;
    std::array<uint32_t, 32> SerialValues{}; // serial channels 1..32
    std::array<float, 32> CANValues{};       // CAN channels 1..32
    uint8_t PositionCount = 2;               // count byte of a position packet
};

// A loaded run's channels, one entry per sample; missing arrays are taken as zeros.
struct TStreamRun {
    QVector<double> Time; // seconds since midnight
    QVector<double> Latitude;
    QVector<double> Longitude;
    QVector<double> SpeedKnots;
    QVector<double> Heading;
    QVector<double> Height;
    QVector<double> LongAcc;
    QVector<double> LatAcc;
    std::array<QVector<float>, 32> CANValues;
};

// The run loaded into `slot` of the global data model, converted back to what a logger sends
// (knots, metres); empty when no data model exists or the slot holds no samples.
TStreamRun StreamRunFromSlot(int slot);

struct TStreamFormat {
    uint8_t HeaderCode = StreamDAXOII; // any main-packet header
    uint32_t ChannelMask = 0x000003FF; // satellites .. lateral acceleration
    uint32_t SerialMask = 0;
    uint32_t CANMask = 0x0000000F;
    bool SendPosition = false; // a position packet between main and CAN packet
    uint16_t Polynomial = 0x1021;
    double RateHz = 20;
};

class TStreamGenerator : public TStreamSource
{
public:
    explicit TStreamGenerator(const TStreamFormat &format = {});

    // The simulator's stream hook: every sample due by `simulatedMs` at the chosen rate.
    QByteArray NextBytes(qint64 simulatedMs) override;
    // After a quiet spell the stream goes on from the logger's current time, without a burst
    // of the samples it kept back.
    void Restart() override { FRealign = true; }

    const TStreamFormat &Format() const { return FFormat; }
    // Family and unit type named by the main header; they decide field widths and encodings.
    uint8_t LoggerFamily() const;
    int32_t UnitType() const;

    QByteArray EncodeMain(const TStreamSample &sample) const;
    QByteArray EncodeCAN(const TStreamSample &sample) const;
    QByteArray EncodePosition(const TStreamSample &sample) const;

    // Sample `index` of a synthetic lap: a circle of about 400 m driven at a varying speed,
    // with every other field moving too, so a decoder that mixes fields up shows it.
    TStreamSample SyntheticSample(int index) const;
    // Replays a run instead of the synthetic track; an empty run goes back to the track.
    void SetRun(const TStreamRun &run);
    int RunLength() const { return int(FRun.Time.size()); }
    TStreamSample RunSample(int index) const;

    // The bytes of the next sample (main, position when chosen, CAN packet), with any fault
    // requested for it applied. Advances the sample index.
    QByteArray NextSample();
    // The sample that NextSample last encoded.
    const TStreamSample &LastSample() const { return FLast; }
    int SampleIndex() const { return FIndex; }

    // One-shot faults, applied to the next sample's packets.
    void InjectBadCRC(bool mainPacket = true); // flips the CRC of its main or CAN packet
    void InjectDroppedByte();                  // one byte missing from the main packet
    void InjectGarbage(int count);             // random bytes before the sample

private:
    void PutValue(QByteArray &out, uint32_t value, int width) const;
    QByteArray Finish(QByteArray packet) const;

    TStreamFormat FFormat;
    const TStreamHeader *FHeader;
    TStreamRun FRun;
    TStreamSample FLast;
    int FIndex = 0;
    bool FBadMainCRC = false;
    bool FBadCANCRC = false;
    bool FDropByte = false;
    int FGarbage = 0;
    bool FRealign = false;
    std::mt19937 FRandom{20260101};
};

// The logger's CAN value form: a signed 24-bit mantissa of at most six digits and a signed
// 8-bit decimal exponent, read as mantissa digits d.ddddd x 10^exponent.
uint32_t EncodePackedDecimal(double value);
