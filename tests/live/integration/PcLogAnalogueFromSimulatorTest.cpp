// An analogue input end to end: the simulated logger streams a known voltage on a
// pseudo-terminal, the program's receiver decodes it, PC logging writes it and the program's
// reader loads it back as that voltage.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <bit>
#include <cmath>
#include <memory>

#include "../../link/LinkTestSupport.h"
#include "../../link/LiveModel.h"
#include "LoggerSim.h"
#include "StreamGenerator.h"
#include "core/files/KvoReader.h"
#include "link/CommandLayer.h"
#include "link/LiveValues.h"
#include "link/SerialPort.h"
#include "link/StreamReceiver.h"
#include "live/PcLogWriter.h"

namespace
{

// 2.5 is exact as a float, so it survives the round trip to the file as " +2.50000E+00 " and
// compares equal.
constexpr float Volts = 2.5f;

// The synthetic lap with analogue input 2 held at a known voltage.
class TKnownAnalogue final : public TStreamSource
{
public:
    explicit TKnownAnalogue(const TStreamFormat &format) : FGen(format) {}
    // Emits every sample whose index is due by simulatedMs. due = floor(ms * RateHz / 1000), so at
    // 50 Hz, 100 ms gives due 5 and indexes up to 5 inclusive go out. FIndex carries over between
    // calls, so no sample repeats.
    QByteArray NextBytes(qint64 simulatedMs) override
    {
        const int due = int(std::floor(double(simulatedMs) * FGen.Format().RateHz / 1000.0));
        QByteArray out;
        for (; FIndex <= due; ++FIndex) {
            TStreamSample s = FGen.SyntheticSample(FIndex);
            // The raw analogue field carries the float's bit pattern, not a converted number.
            s.RawAnalogInputs[1] = std::bit_cast<uint32_t>(Volts);
            // Each sample is sent as a main packet followed by a CAN packet.
            out += FGen.EncodeMain(s) + FGen.EncodeCAN(s);
        }
        return out;
    }
    const TStreamGenerator &Generator() const { return FGen; }

private:
    TStreamGenerator FGen;
    int FIndex = 0;
};

TEST(PcLogAnalogueFromSimulator, LoggedInputLoadsBackAsTheVoltageSent)
{
    QTemporaryDir dir;
    TComms comms;
    CreateLiveModel(&comms);
    // The global Comms points at this local object and must be cleared before the object goes out
    // of scope.
    Comms = &comms;
    TDAXO_Comms commands;
    commands.SetDelayScale(0.2);
    TStreamReceiver stream(comms, *GlobalVariables);
    stream.AttachTo(commands);

    TStreamFormat format;
    format.HeaderCode = StreamDAXO3;
    // 0x3FF sets the ten standard-field bits and bit 13 the analogue input; the 13 in the
    // AvailableCAN entry names that same bit.
    format.ChannelMask = 0x3FF | (1u << 13); // the standard fields and analogue input 2
    format.CANMask = 0;
    format.RateHz = 50;
    auto source = std::make_unique<TKnownAnalogue>(format);
    // The set-up read names the logged analogue input.
    comms.AvailableCAN.push_back({QStringLiteral("Throttle"), QStringLiteral("V"), {}, 13});

    TPcLogSettings settings;
    settings.LogFolder = dir.path();
    settings.MoveThreshold = 0;
    settings.LoggerFamily = source->Generator().LoggerFamily();
    settings.UnitType = source->Generator().UnitType();
    comms.LogFilePrefix = QStringLiteral("analogue_");
    TPcLogWriter writer(comms, settings);
    int logged = 0;
    // The wrapper counts logged samples, so the test can wait for enough of them.
    stream.Receivers.LogSample = [&] {
        writer.LogSample();
        ++logged;
    };

    // The simulator gets the stream format's polynomial, so the receiver's CRC checks pass.
    auto sim = std::make_unique<TLoggerSim>(format.Polynomial);
    ASSERT_TRUE(sim->Start());
    sim->SetStreamSource(std::move(source));
    sim->SetStreamTiming(5, 20);
    auto port = TSerialPortFactory::Create();
    ASSERT_TRUE(port->Open(sim->PortName()));
    commands.SetPort(port.get());
    stream.PortStateChanged();
    writer.Start();
    // Waits up to 5000 ms for 20 logged samples before stopping the stream.
    ASSERT_TRUE(WaitUntil([&] { return logged >= 20; }, 5000));
    sim->SetStreaming(false);
    // Pumping lets bytes already received be decoded before the port is detached and the writer
    // stopped.
    Pump(100);
    commands.SetPort(nullptr);
    // The writer is stopped before the file is opened and read back.
    writer.Stop();
    EXPECT_FLOAT_EQ(float(comms.GetAnalogInput(2)), Volts);

    QFile file(comms.LogFilePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << comms.LogFilePath.toStdString();
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains(" +2.50000E+00 ")) << bytes.left(1200).toStdString();
    kvo::TReadSettings rs;
    rs.DistanceUnitName = QStringLiteral("metres");
    rs.VersionText = QStringLiteral("1.0");
    kvo::TReadCallbacks callbacks;
    // The rate given to the reader matches the stream's RateHz of 50.
    callbacks.AskLogRate = [] { return 50.0; };
    const kvo::TReadResult r = kvo::ReadLoggedData(
        std::string_view(bytes.constData(), size_t(bytes.size())), rs, callbacks);
    ASSERT_EQ(r.Status, kvo::TReadStatus::Ok);
    ASSERT_GT(r.Run.SampleCount, 10);
    // Extra columns are numbered from 1, so a column of 0 after the loop means no "Throttle"
    // header was found.
    int column = 0;
    for (int e = 1; e <= kvo::ExtraChannels; ++e)
        if (r.Scan.Header.ExtraNames[size_t(e)] == QStringLiteral("Throttle"))
            column = e;
    ASSERT_GT(column, 0);
    ASSERT_GE(r.Run.Extra[size_t(column)].size(), size_t(r.Run.SampleCount));
    for (int i = 0; i < r.Run.SampleCount; ++i)
        EXPECT_FLOAT_EQ(r.Run.Extra[size_t(column)][size_t(i)], Volts) << i;

    // Teardown order: the global pointer is cleared first, and the port is closed before the
    // simulator that serves it is destroyed.
    Comms = nullptr;
    port.reset();
    sim.reset();
    DestroyGlobalVariables();
}

} // namespace
