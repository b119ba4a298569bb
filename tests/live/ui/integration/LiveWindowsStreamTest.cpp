// Live windows end to end: the simulated logger streams at 100 Hz on a pseudo-terminal, the
// program's receiver decodes it, and one window of every kind shows what the logger sent.
#include "../LiveWindowsFixture.h"

#include "../../../link/LinkTestSupport.h"
#include "LoggerSim.h"
#include "StreamGenerator.h"
#include "link/CommandLayer.h"
#include "link/SerialPort.h"
#include "link/StreamReceiver.h"
#include "live/LiveChannels.h"
#include "platform/widgets/DigitGroup.h"
#include "platform/widgets/LiveGauges.h"

#include <cmath>

namespace
{

double Hundredths(double v)
{
    return std::round(v * 100) / 100;
}

TEST_F(LiveWindowsTest, EveryKindShowsWhatTheLoggerSentAt100Hz)
{
    TDAXO_Comms commands;
    commands.SetDelayScale(0.2);
    TStreamReceiver stream(Values, *GlobalVariables);
    stream.AttachTo(commands);

    auto *time = Open<TLiveMatrix>(Record(DisplayNumerical, 1));
    TDAXOLiveData smoothed = Record(DisplayText, 5);
    smoothed.SmoothLevel = 4;
    smoothed.DigitFormat = 0x0602;
    auto *heading = Open<TLiveText>(smoothed);
    auto *meter = Open<TLiveMeter>(Record(DisplayMeter, 0));
    auto *bar = Open<TLiveLevelBar>(Record(DisplayLevelBar, 0));
    auto *compass = Open<TLiveCompass>(Record(DisplayCompass, 5));
    auto *graph = Open<TLiveLineGraph>(Record(DisplayLineGraph, 6));
    graph->AddChannel(9, QStringLiteral("GPS LatAcc"));

    TStreamFormat format;
    format.RateHz = 100;
    TLoggerSim sim(format.Polynomial);
    ASSERT_TRUE(sim.Start());
    auto source = std::make_unique<TStreamGenerator>(format);
    const TStreamGenerator *gen = source.get();
    sim.SetStreamSource(std::move(source));
    // Logger time runs four times as fast as the clock: 10 s of stream in 2.5 s.
    sim.SetStreamTiming(5, 20);

    int checked = 0;
    double average = 0; // the smoothing the text window should apply, unwrapped
    // Connected after the registry, so it sees each sample after every window handled it.
    QObject::connect(&TMessageHub::Instance(), &TMessageHub::NewSample, Registry.get(), [&] {
        const int index = int(std::lround((Values.Time - 12 * 3600.0) * format.RateHz));
        const TStreamSample sent = gen->SyntheticSample(index);
        SCOPED_TRACE(index);
        EXPECT_EQ(time->Matrix()->Text(), TimeText(sent.Time, QLatin1Char('.')));
        // A quarter of the way from the average to the heading, the short way round.
        average += std::remainder(Hundredths(sent.Heading) - average, 360.0) / 4;
        const double shown = heading->Digits()->Value();
        EXPECT_NEAR(std::remainder(shown - average, 360.0), 0.0, 1e-9);
        EXPECT_TRUE(shown >= 0 && shown < 360) << shown;
        EXPECT_EQ(meter->Meter()->Position(), sent.Satellites);
        EXPECT_EQ(bar->Indicator()->Position(), LevelBarPosition(sent.Satellites));
        EXPECT_NEAR(compass->Dial()->Position(), sent.Heading, 0.0051);
        EXPECT_NEAR(graph->Traces().Points(0).back().Y, sent.Height, 0.0051);
        EXPECT_NEAR(graph->Traces().Points(1).back().Y, sent.LatAcc, 0.0051);
        ++checked;
    });

    auto port = TSerialPortFactory::Create();
    ASSERT_TRUE(port->Open(sim.PortName()));
    commands.SetPort(port.get());
    stream.PortStateChanged();
    ASSERT_TRUE(WaitUntil([&] { return Values.Time >= 12 * 3600.0 + 10; }, 20000));
    sim.SetStreaming(false);
    Pump(50);
    commands.SetPort(nullptr);
    EXPECT_GE(checked, 950) << "ten seconds at 100 Hz";
    EXPECT_LE(graph->Traces().Points(0).size(), 251u);
}

} // namespace
