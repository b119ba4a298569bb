// The live feed over the real serial path: the simulated logger streams a run on a
// pseudo-terminal, the receiver decodes it into the live values, and each new sample goes to the
// report feed. The rows must be those of a file scan over the samples that arrived.
#include "../ReportFixture.h"

#include "LoggerSim.h"
#include "StreamGenerator.h"
#include "core/model/GlobalVariables.h"
#include "link/CommandLayer.h"
#include "link/LiveValues.h"
#include "link/SerialPort.h"
#include "link/StreamReceiver.h"
#include "platform/MessageHub.h"
#include "report/ReportTexts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>

namespace
{

bool WaitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() >= timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

void RunAccelerationTest(TReportRig &rig)
{
    rig.SetColumns({ColLabel, ColRun, ColTime, ColSpeed, ColDistance, 12, 27});
    TTestConditions &c = rig.Conditions;
    SpeedToSpeed(c, 0, 100);
    c.LineSpeedOn = true;
    c.LineSpeedStep = 10;
}

} // namespace

TEST(LiveStream, RowsFromTheSimulatedLoggerMatchAFileScanOfTheSameSamples)
{
    // Two accelerations to 110 km/h and stops at 100 Hz, with standstills around them.
    std::vector<double> kmh(300, 0.0);
    for (double step : {0.3, 0.4}) {
        for (auto part : {Ramp(0, 110, step, 0, 50), Ramp(110, 0, 0.4, 0, 200)})
            kmh.insert(kmh.end(), part.begin(), part.end());
    }
    TStreamRun run;
    for (size_t i = 0; i < kmh.size(); ++i) {
        run.Time << 12 * 3600.0 + static_cast<double>(i) / 100.0;
        run.Latitude << 3000.0 + static_cast<double>(i) * 1e-4;
        run.Longitude << 60.0;
        run.SpeedKnots << std::round(kmh[i] / 1.852 * 100.0) / 100.0;
        run.Heading << 90.0;
        run.Height << 100.0;
        run.LongAcc << 0.0;
        run.LatAcc << 0.0;
    }

    TGlobalVariablesSetup setup;
    setup.CPUMeasureMilliseconds = 0;
    CreateGlobalVariables(setup);
    GlobalVariables->SetRealTimeMode(1);
    TComms comms;
    comms.SetPortKind(0);
    comms.StreamReady = 1;
    Comms = &comms;
    TDAXO_Comms commands;
    commands.SetDelayScale(0.2);
    TStreamReceiver receiver{comms, *GlobalVariables};
    receiver.AttachTo(commands);

    TReportRig live;
    RunAccelerationTest(live);
    live.Feed.Reset();
    live.Feed.Start();
    std::vector<TReportSample> arrived;
    QObject context;
    QObject::connect(&TMessageHub::Instance(), &TMessageHub::NewSample, &context, [&] {
        if (arrived.size() >= kmh.size())
            return;
        const TReportSample sample = TReportFeed::FromLiveValues(comms, live.Engine.Env.Units);
        arrived.push_back(sample);
        live.Feed.LiveSample(sample, 100);
    });

    TStreamFormat format;
    format.RateHz = 100;
    auto sim = std::make_unique<TLoggerSim>(format.Polynomial);
    ASSERT_TRUE(sim->Start());
    auto source = std::make_unique<TStreamGenerator>(format);
    source->SetRun(run);
    sim->SetStreamSource(std::move(source));
    sim->SetStreamTiming(2, 100);
    sim->SetStreaming(true);
    auto port = TSerialPortFactory::Create();
    ASSERT_TRUE(port->Open(sim->PortName()));
    commands.SetPort(port.get());
    receiver.PortStateChanged();

    const bool complete = WaitUntil([&] { return arrived.size() >= kmh.size(); }, 60000);
    sim->SetStreaming(false);
    commands.SetPort(nullptr);
    port.reset();
    sim.reset();
    Comms = nullptr;
    DestroyGlobalVariables();
    ASSERT_TRUE(complete) << arrived.size() << " samples";

    // The samples that arrived are the ones sent, first to last.
    for (size_t i = 0; i < arrived.size(); ++i) {
        ASSERT_NEAR(arrived[i].Time, run.Time[static_cast<qsizetype>(i)], 0.006) << i;
        ASSERT_NEAR(arrived[i].Velocity, run.SpeedKnots[static_cast<qsizetype>(i)] * 1.852, 1e-9)
            << i;
    }
    TReportRig file;
    RunAccelerationTest(file);
    file.Scan(arrived, 100);
    const QStringList rows = file.Rows();
    EXPECT_EQ(file.RowsLabelled(ReportText("IDS_SPEED_END")).size(), 2)
        << rows.join('\n').toStdString();
    EXPECT_EQ(live.Rows(), rows);
}
