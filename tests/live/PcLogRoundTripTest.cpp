// The simulated logger's stream, decoded by the program's receiver and logged on the PC, loads
// back through the program's own reader to the values the receiver held, for every header
// family: a writer that shifts a column or misformats a field shows here.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <ostream>
#include <vector>

#include "../link/LiveModel.h"
#include "StreamGenerator.h"
#include "core/files/KvoReader.h"
#include "link/CommandLayer.h"
#include "link/LiveValues.h"
#include "link/StreamReceiver.h"
#include "live/PcLogWriter.h"

namespace
{

// What the receiver held when a sample was logged.
struct TLogged {
    uint8_t Satellites;
    double Time, Latitude, Longitude, Velocity, Heading, Height, LongAcc, LatAcc, VerticalVelocity;
    uint8_t GlonassSats, GPSSats;
    float SpeedQuality;
    std::array<float, 33> Channels;
    float Analogue2;
    double YawRate, YawLatAcc, YawRate2, YawLatAcc2;
    int32_t CFBufferSize;
    int16_t SolutionType;
};

// The program's units while logging: speed (TSpeedUnit) and distance (TDistanceUnit).
struct TUnitSystem {
    uint8_t Speed;
    uint8_t Distance;
    const char *Name;
};
void PrintTo(const TUnitSystem &units, std::ostream *out)
{
    *out << units.Name;
}
const TUnitSystem kUnitSystems[] = {{SpeedKmh, DistanceMetres, "kmh_metres"},
                                    {SpeedMph, DistanceFeet, "mph_feet"},
                                    {SpeedKnots, DistanceMetres, "knots_metres"}};

// A PC log logged in km/h and metres, read back as the program loads it.
kvo::TReadResult ReadBackMetricLog(const QString &path)
{
    QFile f(path);
    const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    kvo::TReadSettings rs;
    rs.DistanceUnitName = QStringLiteral("metres");
    rs.VersionText = QStringLiteral("1.0");
    kvo::TReadCallbacks callbacks;
    callbacks.AskLogRate = [] { return 20.0; };
    return kvo::ReadLoggedData(std::string_view(bytes.constData(), size_t(bytes.size())), rs,
                               callbacks);
}

class PcLogRoundTrip : public ::testing::TestWithParam<std::tuple<uint8_t, TUnitSystem>>
{
protected:
    void SetUp() override
    {
        CreateLiveModel(&comms);
        units = std::get<1>(GetParam());
        GlobalVariables->UnitsOfMeasurement.SetSpeedUnit(units.Speed);
        GlobalVariables->UnitsOfMeasurement.SetDistanceUnit(units.Distance);
    }
    void TearDown() override { DestroyGlobalVariables(); }

    QTemporaryDir dir;
    TComms comms;
    TGlobalVariables &Model = CreateLiveModel(&comms);
    TStreamReceiver receiver{comms, Model};
    TUnitSystem units{};
};

TEST_P(PcLogRoundTrip, LoggedFileLoadsBackToTheStreamedValues)
{
    TStreamFormat format;
    format.HeaderCode = std::get<0>(GetParam());
    format.ChannelMask = 0xFFFFFFFFu;
    format.SerialMask = 0;
    format.CANMask = 0x8000A00Bu; // sparse: 1, 2, 4, 14, 16, 32
    format.RateHz = 20;
    const TStreamGenerator gen(format);
    // The set-up read's list: CAN entries first, one per set bit, then the analogue inputs.
    for (int k = 0, b = 0; b < 32; ++b)
        if (format.CANMask & (1u << b)) {
            comms.AvailableCAN.push_back({QStringLiteral("CAN %1").arg(b + 1),
                                          QStringLiteral("u%1").arg(b + 1),
                                          {},
                                          uint8_t(32 + k++)});
        }
    comms.AvailableCAN.push_back({QStringLiteral("Analogue 2"), QStringLiteral("V"), {}, 13});
    // The yaw sensor's entries carry the logger's names, which must not decide how the
    // columns read back.
    comms.AvailableCAN.push_back({QStringLiteral("Yaw Rate"), QStringLiteral("deg/s"), {}, 18});
    comms.AvailableCAN.push_back(
        {QStringLiteral("LatAcc from Yaw Sensor"), QStringLiteral("g"), {}, 19});
    comms.CANMask = format.CANMask;

    TPcLogSettings settings;
    settings.LogFolder = dir.path();
    settings.MoveThreshold = 0;
    settings.SpeedUnit = units.Speed;
    settings.HeightInFeet = units.Distance == DistanceFeet;
    settings.LoggerFamily = gen.LoggerFamily();
    settings.UnitType = gen.UnitType();
    comms.LogFilePrefix = QStringLiteral("run_");
    TPcLogWriter writer(comms, settings);
    // Every decoded sample; logging starts at the sixth, so the file begins with the fifth.
    std::vector<TLogged> streamed;
    receiver.Receivers.LogSample = [&] { writer.LogSample(); };
    const int first = 5, count = 60;
    for (int i = 0; i < count; ++i) {
        if (i == first)
            writer.Start();
        TStreamSample s = gen.SyntheticSample(i);
        if (i % 3 == 1) { // both hemispheres, both sides of Greenwich
            s.Latitude = -s.Latitude;
            s.Longitude = -s.Longitude - 7000;
        }
        receiver.ReceiveData(gen.EncodeMain(s));
        receiver.ReceiveData(gen.EncodeCAN(s));
        const TComms &c = comms;
        streamed.push_back(
            {c.Satellites,   c.Time,         c.Latitude,      c.Longitude,     c.Velocity,
             c.Heading,      c.Height,       c.StreamLongAcc, c.StreamLatAcc,  c.VerticalVelocity,
             c.GlonassSats,  c.GPSSats,      c.SpeedQuality,  c.ChannelValues, c.AnalogInputs[2],
             c.YawSensor[1], c.YawSensor[3], c.YawSensor[2],  c.YawSensor[4],  c.CFBufferSize,
             c.SolutionType});
    }
    writer.Stop();
    const std::vector<TLogged> logged(streamed.begin() + first - 1, streamed.end());

    EXPECT_EQ(GlobalVariables->FileData.LastFileName, comms.LogFilePath);
    const QByteArray bytes = [&] {
        QFile f(comms.LogFilePath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    kvo::TReadSettings rs;
    rs.DistanceUnitName =
        units.Distance == DistanceFeet ? QStringLiteral("feet") : QStringLiteral("metres");
    rs.Derived.Units.SpeedUnit = units.Speed;
    rs.Derived.Units.DistanceUnit = units.Distance;
    rs.VersionText = QStringLiteral("1.0");
    kvo::TReadCallbacks callbacks;
    callbacks.AskLogRate = [] { return 20.0; };
    const kvo::TReadResult r = kvo::ReadLoggedData(
        std::string_view(bytes.constData(), size_t(bytes.size())), rs, callbacks);
    ASSERT_EQ(r.Status, kvo::TReadStatus::Ok);
    EXPECT_EQ(r.BadLines, 0);
    ASSERT_EQ(size_t(r.Run.SampleCount), logged.size());

    // The second yaw sensor streams in bits 21 and 22, but for the family-8 logger's spare
    // fields and the family-1 logger's position quality in bit 22.
    const bool yaw2 = gen.LoggerFamily() != 8;
    const bool latAcc2 = yaw2 && gen.LoggerFamily() != 1;
    EXPECT_EQ(r.Run.Has(ChYawRate2), yaw2);
    EXPECT_EQ(r.Run.Has(ChLatAccYaw2), latAcc2);
    const bool wide = gen.LoggerFamily() == 1 || IsWideFieldUnitType(gen.UnitType());
    const double latTol = wide ? 0.6e-6 : 0.6e-5;
    int extraOf[33] = {};
    for (int e = 1; e <= kvo::ExtraChannels; ++e)
        for (int b = 0; b < 32; ++b)
            if (r.Scan.Header.ExtraNames[size_t(e)] == QStringLiteral("CAN %1").arg(b + 1))
                extraOf[b + 1] = e;
    int analogue = 0;
    for (int e = 1; e <= kvo::ExtraChannels; ++e)
        if (r.Scan.Header.ExtraNames[size_t(e)] == QStringLiteral("Analogue 2"))
            analogue = e;
    ASSERT_GT(analogue, 0);
    int buffer = 0;
    for (int e = 1; e <= kvo::ExtraChannels; ++e)
        if (r.Scan.Header.ExtraNames[size_t(e)] == QStringLiteral("CF_BufferSize"))
            buffer = e;
    ASSERT_GT(buffer, 0);
    ASSERT_GE(r.Run.Extra[size_t(buffer)].size(), logged.size());
    ASSERT_GE(r.Run.Extra[size_t(analogue)].size(), logged.size());
    EXPECT_EQ(r.Scan.Header.ExtraNames[size_t(extraOf[32]) + 1], QString())
        << "no column after the last CAN channel";
    // Each unit stands with its own channel, whatever fixed columns come before.
    for (int e = 1; e <= kvo::ExtraChannels; ++e) {
        const QString name = r.Scan.Header.ExtraNames[size_t(e)];
        const QString want = name == QStringLiteral("Analogue 2") ? QStringLiteral("V")
                             : name.startsWith(QStringLiteral("CAN "))
                                 ? QStringLiteral("u") + name.mid(4)
                                 : QString();
        EXPECT_EQ(r.Scan.Header.ExtraUnits[size_t(e)], want) << name.toStdString();
    }
    for (size_t i = 0; i < logged.size(); ++i) {
        SCOPED_TRACE(i);
        const TLogged &s = logged[i];
        const size_t row = i;
        const kvo::TRunData &run = r.Run;
        EXPECT_NEAR(kvo::HHMMSSToSecondsOfDay(run.Get(ChTime, row)), s.Time, 0.0051);
        EXPECT_NEAR(run.Get(ChLatitude, row), s.Latitude, latTol);
        EXPECT_NEAR(run.Get(ChLongitude, row), s.Longitude, latTol);
        EXPECT_NEAR(run.Get(ChSpeed, row), s.Velocity, 0.0006);
        EXPECT_NEAR(run.Get(ChHeading, row), s.Heading, 0.006);
        // Fields are written in the units the header names; the reader converts them back.
        const double heightTol = units.Distance == DistanceFeet ? 0.006 / 0.3048 : 0.006;
        EXPECT_NEAR(run.Get(ChHeight, row), s.Height, heightTol);
        const double vv = GlobalVariables->UnitsOfMeasurement.KmhToSpeed(s.VerticalVelocity * 3.6);
        EXPECT_NEAR(run.Get(ChVerticalVelocity, row), vv, 0.0011);
        EXPECT_NEAR(run.Get(ChGPSLongAcc, row), s.LongAcc, 0.006);
        EXPECT_NEAR(run.Get(ChGPSLatAcc, row), s.LatAcc, 0.006);
        EXPECT_EQ(run.Get(ChGlonassSats, row), s.GlonassSats);
        EXPECT_EQ(run.Get(ChGPSSats, row), s.GPSSats);
        EXPECT_EQ(run.Get(ChSolutionType, row), s.SolutionType);
        EXPECT_NEAR(run.Get(ChSpeedQuality, row), s.SpeedQuality, 0.0006);
        EXPECT_NEAR(run.Get(ChYawRate, row), s.YawRate, 0.051);
        EXPECT_NEAR(run.Get(ChLatAccYaw, row), s.YawLatAcc, 0.00051);
        if (yaw2) {
            EXPECT_NEAR(run.Get(ChYawRate2, row), s.YawRate2, std::fabs(s.YawRate2) * 1e-5);
        }
        if (latAcc2) {
            EXPECT_NEAR(run.Get(ChLatAccYaw2, row), s.YawLatAcc2, std::fabs(s.YawLatAcc2) * 1e-5);
        }
        for (int ch = 1; ch <= 32; ++ch) {
            if (!(format.CANMask & (1u << (ch - 1))))
                continue;
            ASSERT_GT(extraOf[ch], 0) << ch;
            ASSERT_GE(run.Extra[size_t(extraOf[ch])].size(), logged.size()) << ch;
            const float want = s.Channels[size_t(ch)];
            EXPECT_NEAR(run.Extra[size_t(extraOf[ch])][row], want,
                        std::max(1e-6, std::fabs(want) * 1e-5))
                << ch;
        }
        // Volts, as the live values hold the input, not the raw field read as a number.
        EXPECT_NEAR(run.Extra[size_t(analogue)][row], s.Analogue2,
                    std::fabs(s.Analogue2) * 1e-5);
        EXPECT_EQ(run.Extra[size_t(buffer)][row], s.CFBufferSize);
        if (HasFailure())
            return;
    }
}

// A stretch's first line is the stationary sample before the move. When a packet of that
// sample failed its CRC, the live values hold its main fields beside another sample's CAN
// values (or the other way round): such a sample is not written, so every line's CAN value is
// the one sent with that line's time.
class PcLogStreamFaults : public ::testing::Test
{
protected:
    void TearDown() override { DestroyGlobalVariables(); }
};

TEST_F(PcLogStreamFaults, ALineNeverMixesTheCANValuesOfAnotherSample)
{
    const struct {
        const char *What;
        bool DamageMain;
    } cases[] = {{"main packet damaged", true}, {"CAN packet damaged", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TComms comms;
        TGlobalVariables &model = CreateLiveModel(&comms);
        TStreamReceiver receiver{comms, model};
        QTemporaryDir dir;
        TStreamFormat format;
        format.HeaderCode = StreamDX2SX;
        format.ChannelMask = 0x3FF;
        format.CANMask = 0x1;
        const TStreamGenerator gen(format);
        comms.AvailableCAN = {{QStringLiteral("Oil"), QStringLiteral("C"), {}, 32}};
        comms.CANMask = format.CANMask;
        TPcLogSettings settings;
        settings.LogFolder = dir.path();
        settings.MoveThreshold = model.Constants.MovingSpeedThreshold;
        TPcLogWriter writer(comms, settings);
        receiver.Receivers.LogSample = [&] { writer.LogSample(); };
        writer.Start();
        // Samples 0 to 9 stand still, 10 on move; sample 9 loses one packet.
        std::map<long long, float> sentAt; // hundredths of the day: the CAN value sent then
        for (int i = 0; i < 30; ++i) {
            TStreamSample s = gen.SyntheticSample(i);
            s.Time = 36000 + 0.05 * i;
            s.SpeedKnots = i < 10 ? 0.0 : 20.0;
            s.CANValues[0] = float(100 + i);
            sentAt[std::llround(s.Time * 100)] = s.CANValues[0];
            QByteArray main = gen.EncodeMain(s);
            QByteArray can = gen.EncodeCAN(s);
            QByteArray &damaged = c.DamageMain ? main : can;
            if (i == 9)
                damaged[damaged.size() - 1] = char(damaged[damaged.size() - 1] ^ 1);
            receiver.ReceiveData(main);
            receiver.ReceiveData(can);
        }
        writer.Stop();

        const kvo::TReadResult r = ReadBackMetricLog(comms.LogFilePath);
        ASSERT_EQ(r.Status, kvo::TReadStatus::Ok);
        ASSERT_GT(r.Run.SampleCount, 0);
        for (int row = 0; row < r.Run.SampleCount; ++row) {
            const double t = kvo::HHMMSSToSecondsOfDay(r.Run.Get(ChTime, row));
            EXPECT_EQ(r.Run.Extra[1][size_t(row)], sentAt[std::llround(t * 100)])
                << "line " << row << " at " << t;
        }
        // The moving samples 10 to 29; the stationary one before them was not whole.
        EXPECT_EQ(r.Run.SampleCount, 20);
    }
}

// The terminal, a command session or another connection ends the stream the last sample came
// from, and its channels may have changed meanwhile: a file armed after that starts with the
// first sample of the new stream. Within one stream the sample before the first logged one
// still opens the file.
TEST_F(PcLogStreamFaults, AFileArmedAfterTheStreamWasInterruptedStartsWithTheNewStream)
{
    using TInterrupt = std::function<void(TComms &, TStreamReceiver &, TDAXO_Comms &)>;
    const struct {
        const char *What;
        TInterrupt Interrupt; // null: one stream, same channels
    } cases[] = {
        {"terminal gave the port back",
         [](TComms &, TStreamReceiver &r, TDAXO_Comms &commands) { r.AttachTo(commands); }},
        {"command session",
         [](TComms &c, TStreamReceiver &, TDAXO_Comms &) {
             c.SetCommandSession(1);
             c.SetCommandSession(0);
         }},
        {"port opened anew",
         [](TComms &, TStreamReceiver &r, TDAXO_Comms &) { r.PortStateChanged(); }},
        {"no interruption", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TComms comms;
        TGlobalVariables &model = CreateLiveModel(&comms);
        TStreamReceiver receiver{comms, model};
        TDAXO_Comms commands;
        QTemporaryDir dir;
        // Before: satellites and time, CAN channels A and C. After an interruption: the height
        // as well, and channel B between A and C.
        TStreamFormat before;
        before.HeaderCode = StreamDX2SX;
        before.ChannelMask = 0x3;
        before.CANMask = 0x3;
        TStreamFormat after = before;
        if (c.Interrupt) {
            after.ChannelMask = 0x43;
            after.CANMask = 0x7;
        }
        const TStreamGenerator oldGen(before), newGen(after);
        comms.AvailableCAN = {{QStringLiteral("A"), QStringLiteral("u"), {}, 32},
                              {QStringLiteral("C"), QStringLiteral("u"), {}, 33}};
        TPcLogSettings settings;
        settings.LogFolder = dir.path();
        settings.MoveThreshold = 0; // Log Continuously
        TPcLogWriter writer(comms, settings);
        receiver.Receivers.LogSample = [&] { writer.LogSample(); };
        int i = 0;
        auto feed = [&](const TStreamGenerator &gen, std::initializer_list<float> can) {
            TStreamSample s = gen.SyntheticSample(i);
            s.Time = 36000 + 0.05 * i++;
            s.Height = 120.0;
            s.CANValues = {};
            std::copy(can.begin(), can.end(), s.CANValues.begin());
            receiver.ReceiveData(gen.EncodeMain(s));
            receiver.ReceiveData(gen.EncodeCAN(s));
        };
        for (int k = 0; k < 5; ++k)
            feed(oldGen, {1, 3}); // not logged
        if (c.Interrupt) {
            c.Interrupt(comms, receiver, commands);
            comms.AvailableCAN.insert(1, {QStringLiteral("B"), QStringLiteral("u"), {}, 33});
            comms.AvailableCAN[2].Bit = 34;
        }
        i += 200; // ten seconds later
        writer.Start();
        for (int k = 0; k < 30; ++k) {
            if (c.Interrupt)
                feed(newGen, {1, 2, 3});
            else
                feed(newGen, {1, 3});
        }
        writer.Stop();

        const kvo::TReadResult r = ReadBackMetricLog(comms.LogFilePath);
        ASSERT_EQ(r.Status, kvo::TReadStatus::Ok);
        const double first = c.Interrupt ? 36010.25 : 36000.20;
        EXPECT_NEAR(kvo::HHMMSSToSecondsOfDay(r.Run.Get(ChTime, 0)), first, 0.001);
        EXPECT_EQ(r.Run.SampleCount, c.Interrupt ? 30 : 31);
        for (int row = 0; row < std::min(3, r.Run.SampleCount); ++row) {
            SCOPED_TRACE(row);
            const size_t at = size_t(row);
            EXPECT_EQ(r.Run.Extra[1][at], 1.0f) << "A";
            if (c.Interrupt) {
                EXPECT_NEAR(r.Run.Get(ChHeight, at), 120.0, 0.01);
                EXPECT_EQ(r.Run.Extra[2][at], 2.0f) << "B";
                EXPECT_EQ(r.Run.Extra[3][at], 3.0f) << "C";
            } else {
                EXPECT_EQ(r.Run.Extra[2][at], 3.0f) << "C";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Headers, PcLogRoundTrip,
    ::testing::Combine(::testing::Values(StreamDAXOII, StreamDAXO3, StreamDX2SX, StreamDAXOM,
                                         StreamDX2SX2, StreamDX2SL, StreamDXSX10, StreamDAXO3i),
                       ::testing::ValuesIn(kUnitSystems)),
    [](const auto &info) {
        std::string name = StreamHeaderByCode(std::get<0>(info.param))->Text + 1;
        std::replace(name.begin(), name.end(), '$', '_');
        return name + "_" + std::get<1>(info.param).Name;
    });

} // namespace
