// The live feed over the real serial path: the simulated logger streams a run on a
// pseudo-terminal, the receiver decodes it into the live values, and each new sample goes to the
// report feed. The rows must be those of a file scan over the samples that arrived.
#include "../ReportFixture.h"

#include "LoggerSim.h"
#include "StreamGenerator.h"
#include "core/model/GlobalVariables.h"
#include "core/numeric/MathsFunctions.h"
#include "link/CommandLayer.h"
#include "link/LiveValues.h"
#include "link/SerialPort.h"
#include "link/StreamReceiver.h"
#include "platform/MessageHub.h"
#include "report/ReportEnvironment.h"
#include "report/ReportTexts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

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

// The run is started (F2, which takes the logger's rate into the report's environment) on the
// sample that arrives at `StartAt`; the one before it may have come after an irregular step.
// The logger still runs at 100 Hz, and the rows must say so.
TEST(LiveStream, RowsFromTheSimulatedLoggerMatchAFileScanOfTheSameSamples)
{
    constexpr size_t StartAt = 100; // in the standstill before the first acceleration
    struct Case {
        const char *name;
        std::function<double(size_t)> time; // seconds since midnight of sample i
    };
    const auto hundredths = [](size_t i) { return static_cast<double>(i) / 100.0; };
    const Case cases[] = {
        {"a steady stream", [&](size_t i) { return 12 * 3600.0 + hundredths(i); }},
        {"a packet lost just before the start",
         [&](size_t i) { return 12 * 3600.0 + hundredths(i < StartAt ? i : i + 1); }},
        {"midnight on the sample the run starts on",
         [&](size_t i) {
             return i < StartAt ? 86400.0 - hundredths(StartAt - i) : hundredths(i - StartAt);
         }},
    };

    // Two accelerations to 110 km/h and stops at 100 Hz, with standstills around them.
    std::vector<double> kmh(300, 0.0);
    for (double step : {0.3, 0.4}) {
        for (auto part : {Ramp(0, 110, step, 0, 50), Ramp(110, 0, 0.4, 0, 200)})
            kmh.insert(kmh.end(), part.begin(), part.end());
    }
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        TStreamRun run;
        for (size_t i = 0; i < kmh.size(); ++i) {
            run.Time << k.time(i);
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
        TMathsFunctions maths(*GlobalVariables);
        TComms comms;
        comms.SetPortKind(0);
        comms.StreamReady = 1;
        Comms = &comms;
        TDAXO_Comms commands;
        commands.SetDelayScale(0.2);
        TStreamReceiver receiver{comms, *GlobalVariables};
        receiver.AttachTo(commands);

        // As the report window does: every sample goes to the feed while the window is open,
        // with the rate its environment took when the run was started.
        TReportRig live;
        RunAccelerationTest(live);
        live.Feed.Reset();
        std::vector<TReportSample> arrived;
        QObject context;
        QObject::connect(&TMessageHub::Instance(), &TMessageHub::NewSample, &context, [&] {
            if (arrived.size() >= kmh.size())
                return;
            if (arrived.size() == StartAt) {
                live.Engine.Env = ReportEnvironmentFor(*GlobalVariables, maths);
                live.Engine.Env.FormulaIdentifiers = TReportRig::Identifiers();
                live.Feed.Start();
            }
            const TReportSample sample = TReportFeed::FromLiveValues(comms, live.Engine.Env.Units);
            arrived.push_back(sample);
            live.Feed.LiveSample(sample, live.Engine.Env.LoggerLogRate);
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
        live.Engine.Env = {}; // it points into the model
        DestroyGlobalVariables();
        ASSERT_TRUE(complete) << arrived.size() << " samples";

        // The samples that arrived are the ones sent, first to last.
        for (size_t i = 0; i < arrived.size(); ++i) {
            ASSERT_NEAR(arrived[i].Time, run.Time[static_cast<qsizetype>(i)], 0.006) << i;
            ASSERT_NEAR(arrived[i].Velocity, run.SpeedKnots[static_cast<qsizetype>(i)] * 1.852,
                        1e-9)
                << i;
        }
        TReportRig file;
        RunAccelerationTest(file);
        file.Scan({arrived.begin() + StartAt, arrived.end()}, 100);
        const QStringList rows = file.Rows();
        EXPECT_EQ(file.RowsLabelled(ReportText("IDS_SPEED_END")).size(), 2)
            << rows.join('\n').toStdString();
        EXPECT_EQ(live.Rows().join('\n').toStdString(), rows.join('\n').toStdString());
    }
}
