// The centre-line deviation window averaging the heading streamed by the simulated logger
// over a pseudo-terminal: two presses of the brake trigger start and stop the sampling, and
// headings either side of north average to north. While the window is open it takes every
// live sample alone.
#include "../../../../link/LinkTestSupport.h"
#include "../AnalysisWindowsUnderTest.h"
#include "LoggerSim.h"
#include "StreamGenerator.h"
#include "core/model/GlobalVariables.h"
#include "graph/analysis/TurnSettings.h"
#include "graph/analysis/ui/TurnSetupWindows.h"
#include "link/LiveValues.h"
#include "link/PortSelection.h"
#include "link/UsbDetection.h"
#include "link/ui/COMPortForm.h"
#include "link/ui/DeviceLinkSetup.h"
#include "platform/MessageHub.h"

#include <QLineEdit>

#include <atomic>

namespace
{
class TNoDevices final : public TUsbDeviceSource
{
public:
    QList<TUsbSerialDevice> SerialDevices() override { return {}; }
};

// Driving north at 30 knots, the heading swinging between 359 and 1, with the brake trigger
// pressed for five samples from sample 20 and again from sample 80.
class TTriggerRun final : public TStreamSource
{
public:
    explicit TTriggerRun(const TStreamFormat &format) : FGenerator(format) {}
    // Nothing is sent until the port is open, so the first press is never lost.
    QByteArray NextBytes(qint64 simulatedMs) override
    {
        QByteArray out;
        if (!Go)
            return out;
        if (FStartMs < 0)
            FStartMs = simulatedMs;
        while (FIndex * 50 <= simulatedMs - FStartMs) {
            TStreamSample s;
            s.Time = 37230.0 + FIndex * 0.05;
            s.Latitude = 3000.0 + FIndex * 0.0004;
            s.Longitude = 60.0;
            s.SpeedKnots = 30.0;
            s.Heading = FIndex % 2 ? 359.0 : 1.0;
            s.Satellites = 9;
            s.BrakeTrigger = (FIndex >= 20 && FIndex < 25) || (FIndex >= 80 && FIndex < 85);
            out += FGenerator.EncodeMain(s) + FGenerator.EncodeCAN(s);
            ++FIndex;
        }
        return out;
    }
    std::atomic<bool> Go{false};
    std::atomic<int> FIndex{0};

private:
    qint64 FStartMs = -1;
    TStreamGenerator FGenerator;
};
} // namespace

TEST_F(AnalysisWindowsTest, TheLoggersHeadingAcrossNorthAveragesToNorth)
{
    QDir().mkpath(AnnouncedPortsFolder());
    const QString simPort = AnnouncedPortsFolder() + QStringLiteral("/logger-sim");
    TStreamFormat format;
    format.Polynomial = uint16_t(GlobalVariables->Constants.CRCPolynomial);
    TLoggerSim sim(format.Polynomial);
    auto run = std::make_unique<TTriggerRun>(format);
    TTriggerRun *stream = run.get();
    sim.SetStreamSource(std::move(run));
    sim.SetStreamTiming(20, 20);
    ASSERT_TRUE(sim.Start(simPort));

    TNoDevices devices;
    TDeviceLinkHost host;
    host.UsbDevices = &devices;
    ASSERT_TRUE(InstallDeviceLink(FMain.Services(), FMain.get(), host));
    GlobalVariables->SetRealTimeMode(1);
    TDeviationSetupWindow::Averager().Clear(true);
    Item("DeviationSetup_Item")->trigger();
    Settle();
    auto *w = dynamic_cast<TDeviationSetupWindow *>(FMain.Services().Graph.DeviationSetup);
    ASSERT_TRUE(w);
    int othersTold = 0;
    QObject watching;
    QObject::connect(&TMessageHub::Instance(), &TMessageHub::NewSample, &watching,
                     [&othersTold] { ++othersTold; });

    DeviceLink->PortForm().Ports().SelectPort(simPort);
    ASSERT_TRUE(DeviceLink->OpenPort());
    stream->Go = true;
    const TDeviationAverager &averager = TDeviationSetupWindow::Averager();
    ASSERT_TRUE(WaitUntil([&] { return averager.Sampling(); }, 10000));
    ASSERT_TRUE(WaitUntil([&] { return stream->FIndex > 100 && !averager.Sampling(); }, 10000));
    // Samples 20 to 79 went into the average.
    EXPECT_EQ(averager.Count(), 60);
    EXPECT_EQ(w->HeadingEdit()->text(), QStringLiteral("0.00"));
    EXPECT_FALSE(w->AutoSampleItem()->isChecked());
    EXPECT_EQ(othersTold, 0);

    w->close();
    Settle();
    RemoveDeviceLink();
    GlobalVariables->SetRealTimeMode(0);
}
