// Three laps of a closed circuit streamed by the simulated logger over a pseudo-terminal at
// 20 Hz into the program's main window, its device link and lap timing: the gates are dropped
// with the gate keys on the circuit window as the car passes, and the table then holds the lap,
// split and last-sector times that the circuit's geometry gives, each within one sample period.
#include "../../../core/ui/MainUnderTest.h"
#include "../../../link/LinkTestSupport.h"
#include "LoggerSim.h"
#include "LoopedTrack.h"
#include "StreamGenerator.h"
#include "core/model/GlobalVariables.h"
#include "link/LiveValues.h"
#include "link/PortSelection.h"
#include "link/SerialPort.h"
#include "link/UsbDetection.h"
#include "link/ui/COMPortForm.h"
#include "link/ui/DeviceLinkSetup.h"
#include "live/LapTimingSession.h"
#include "live/ui/CircuitTrackWindow.h"
#include "live/ui/LapTimingWindow.h"
#include "platform/MessageHub.h"
#include "platform/Notifier.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include <cmath>

namespace
{
class TNoDevices final : public TUsbDeviceSource
{
public:
    QList<TUsbSerialDevice> SerialDevices() override { return {}; }
};

constexpr double Rate = 20;

double Seconds(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return -1;
    return parts[0].toDouble() * 60 +
           QString(parts[1]).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

void PressKeyIn(QWidget *window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(window, &release);
}
} // namespace

TEST(LapTimingDriving, ThreeLapsOfTheCircuitGiveItsTimes)
{
    TRecordingNotifier notes;
    const TNotifierScope scope(notes);
    TMainUnderTest main(QStringLiteral("DAXO Tools"));
    GlobalVariables->SetNumberOfSplits(QStringLiteral("2"));

    // The logger: the circuit, at five times real time so that three laps take seconds.
    TLoopedTrack circuit;
    QDir().mkpath(AnnouncedPortsFolder());
    const QString simPort = AnnouncedPortsFolder() + QStringLiteral("/logger-sim");
    TStreamFormat format;
    format.RateHz = Rate;
    format.Polynomial = uint16_t(GlobalVariables->Constants.CRCPolynomial);
    TLoggerSim sim(format.Polynomial);
    auto generator = std::make_unique<TStreamGenerator>(format);
    generator->SetRun(LoopedTrackRun(circuit, Rate, 600));
    sim.SetStreamSource(std::move(generator));
    sim.SetStreamTiming(20, 100);
    ASSERT_TRUE(sim.Start(simPort));

    TNoDevices devices;
    TDeviceLinkHost host;
    host.UsbDevices = &devices;
    ASSERT_TRUE(InstallDeviceLink(main.Services(), main.get(), host));
    InstallLapTiming(main.Services(), *main, {});
    GlobalVariables->SetRealTimeMode(1);
    DeviceLink->PortForm().Ports().SelectPort(simPort);
    ASSERT_TRUE(DeviceLink->OpenPort());
    ASSERT_TRUE(WaitUntil([] { return GlobalVariables->SplitInfo.ReferenceSet != 0; }, 10000));

    // The main window's item opens lap timing; the live samples go to it from then on.
    QAction *item = main->findChild<QAction *>(QStringLiteral("RealTimePlot"));
    ASSERT_TRUE(item);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    TLapTiming *lapTiming = LapTimingWindow();
    ASSERT_TRUE(lapTiming);
    int othersTold = 0;
    QObject watching;
    QObject::connect(&TMessageHub::Instance(), &TMessageHub::NewSample, &watching,
                     [&othersTold] { ++othersTold; });
    TCircuitTrackWindow *circuitWindow = lapTiming->CircuitTrack();
    ASSERT_TRUE(circuitWindow && circuitWindow->isVisible());
    const TLapTimer &timer = lapTiming->Session().Timer;
    // Ten samples in the history before a gate can be dropped.
    ASSERT_TRUE(WaitUntil([&] { return timer.LatHistory[10] != 0; }, 10000));

    // Start / finish here; the splits a quarter and two thirds of a lap on.
    const double lap = circuit.LapSeconds();
    auto drive = [&](double seconds) {
        const double until = timer.SampleTime + seconds;
        ASSERT_TRUE(WaitUntil([&] { return timer.SampleTime >= until; }, 20000));
    };
    PressKeyIn(circuitWindow, Qt::Key_Space);
    drive(lap / 4);
    PressKeyIn(circuitWindow, Qt::Key_S);
    drive(lap * (2.0 / 3 - 1.0 / 4));
    PressKeyIn(circuitWindow, Qt::Key_S);

    const TSplitInfo &gates = GlobalVariables->SplitInfo;
    ASSERT_TRUE(gates.StartFinish.IsSet());
    ASSERT_TRUE(gates.Splits[1].IsSet());
    ASSERT_TRUE(gates.Splits[2].IsSet());
    const double split1 = circuit.SecondsBetween(gates.StartFinish.Lat1, gates.StartFinish.Long1,
                                                 gates.Splits[1].Lat1, gates.Splits[1].Long1);
    const double split2 = circuit.SecondsBetween(gates.Splits[1].Lat1, gates.Splits[1].Long1,
                                                 gates.Splits[2].Lat1, gates.Splits[2].Long1);
    const double lastSector = lap - split1 - split2;

    // Three whole laps after the first crossing of the line.
    ASSERT_TRUE(WaitUntil([&] { return timer.LapCount >= 4; }, 60000)) << timer.LapCount;
    const TLapTimesTable &table = lapTiming->Session().Table;
    const double tolerance = 1 / Rate + 0.005; // one sample period, and the rounding
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(Seconds(table.Cell(k, 1)), lap, tolerance) << table.Cell(k, 1).toStdString();
        EXPECT_NEAR(Seconds(table.Cell(k, 2)), split1, tolerance);
        EXPECT_NEAR(Seconds(table.Cell(k, 3)), split2, tolerance);
        EXPECT_NEAR(Seconds(table.Cell(k, 4)), lastSector, tolerance);
    }
    EXPECT_NEAR(GlobalVariables->SplitInfo.SpeedAtStartFinish, 25 * 3.6 / 1.852, 0.01);
    EXPECT_TRUE(notes.Notices.isEmpty());
    // Lap timing had every sample to itself.
    EXPECT_EQ(othersTold, 0);

    lapTiming->Close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(LapTimingWindow());
    RemoveDeviceLink();
}
