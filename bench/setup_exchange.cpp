// The set-up read the user waits for: a DX3 logger with 16 modules of 8 channels each, read
// whole (identity, firmware facts, settings, module scan with every channel's parameters, the
// CAN log slots) through the real command layer and serial port against the simulated logger
// on a pseudo-terminal, with the simulator holding every reply back as long as a 115200-baud
// line (11,520 bytes/s) takes to carry the frame and its reply.
//
// The anchor is what the line and the protocol's own pauses cost: the bytes that crossed the
// line / 11,520 plus the fixed waits of this read, counted from the path it takes: quiet
// (50 + 300 ms), the GPS engine stopped (100 ms pause, one 50 ms poll, 100 ms settle), the GPS
// version text (250 ms), the SMI read (250 ms), the identity's 10 ms pause and the 5 ms after
// the bus scan. The ratio is the read's time over the anchor.
//
// The second is the switch to the logger as the user meets it: a DX II (family 0) with two
// modules streaming at 20 Hz, the port opened, and the wait until the stream is ready with the
// logger's channel names, read automatically through the set-up engine at the eleventh
// packet. Its anchor: the ten packets the stream decodes first (0.5 s at 20 Hz), the bytes of
// the read / 11,520, and the read's fixed waits: quiet and noise (50 + 300 ms each), the GPS
// position output off and on (100 ms pause, one 50 ms poll, 100 ms settle each), the
// identity's 10 ms and the 5 ms after the bus scan.
//
// The third benchmark is the program's own cost per exchange: block reads and module
// messages with the simulator answering at once.
#include <benchmark/benchmark.h>

#include "BenchApp.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include "LoggerSim.h"
#include "StreamGenerator.h"
#include "core/model/GlobalVariables.h"
#include "core/model/LoggerType.h"
#include "link/CommandLayer.h"
#include "link/FrameBuilders.h"
#include "link/LiveValues.h"
#include "link/SerialPort.h"
#include "link/StreamReceiver.h"
#include "platform/Notifier.h"
#include "setup/LoggerSetup.h"

#include <memory>

namespace
{
constexpr int WireBytesPerSecond = 11520;
constexpr double FixedWaitsSeconds = (50 + 300 + 100 + 50 + 100 + 250 + 250 + 10 + 5) / 1000.0;

QCoreApplication &App()
{
    return bench::App();
}

// A DX3 on a pseudo-terminal with the program's command layer on it.
struct TBench {
    TBench(int wireSpeed, int modules)
    {
        App();
        sim.ApplyPersonality(TSimPersonality::ForFamily(1));
        sim.SetStreaming(false);
        for (int m = 0; m < modules; ++m)
            sim.Setup().Modules.append(TSimModule::Make(5, 7000 + uint32_t(m)));
        sim.SetWireSpeed(wireSpeed);
        started = sim.Start();
        port = TSerialPortFactory::Create();
        started = started && port->Open(sim.PortName());
        comms.SetPort(port.get());
        comms.SetCRCPolynomial(0x1021);
        comms.SetEdition(0);
        comms.SetLoggerType(&type);
        comms.SetupLog = [](const QString &) {};
    }

    TRecordingNotifier notes;
    TNotifierScope scope{notes};
    TLoggerSim sim;
    std::unique_ptr<TSerialPortInterface> port;
    TDAXO_Comms comms;
    TDAXOType type;
    TComms live;
    bool started = false;
};

void BM_FullDX3ReadAtWireSpeed(benchmark::State &state)
{
    TBench bench(WireBytesPerSecond, 16);
    if (!bench.started) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    TLoggerSetupHost host;
    host.DataFolder = qEnvironmentVariable("XDG_DATA_HOME"); // the bench main's own folder
    double seconds = 0;
    qint64 wire = 0;
    qsizetype frames = 0;
    for (auto _ : state) {
        TLoggerSetup setup(bench.comms, &bench.live, bench.type, host);
        bench.comms.Setup = nullptr;
        const qint64 wireBefore = bench.sim.WireBytes();
        bench.sim.ClearFrames();
        QElapsedTimer t;
        t.start();
        setup.ReadSetup(ReadSetupForWindow);
        setup.Modules().ReadCANLogChannels();
        seconds = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        wire = bench.sim.WireBytes() - wireBefore;
        frames = bench.sim.Frames().size();
        if (setup.Info.Module(16)->FChannels.size() != 8 || !bench.notes.Notices.isEmpty())
            state.SkipWithError("the read did not complete");
        setup.Close();
    }
    const double anchor = double(wire) / WireBytesPerSecond + FixedWaitsSeconds;
    state.counters["frames"] = double(frames);
    state.counters["wire_bytes"] = double(wire);
    state.counters["anchor_s"] = anchor;
    state.counters["read_s"] = seconds;
    state.counters["ratio"] = seconds / anchor;
}

void BM_SwitchToLoggerAtWireSpeed(benchmark::State &state)
{
    App();
    constexpr double SwitchWaitsSeconds = (350 + 250 + 10 + 5 + 250 + 350) / 1000.0;
    constexpr int RateHz = 20;
    double seconds = 0;
    double anchor = 0;
    qint64 wire = 0;
    for (auto _ : state) {
        TRecordingNotifier notes;
        TNotifierScope scope(notes);
        TGlobalVariablesSetup model;
        model.CPUMeasureMilliseconds = 0;
        CreateGlobalVariables(model);
        GlobalVariables->SetRealTimeMode(1);
        TComms live;
        live.SetPortKind(0);
        Comms = &live;

        TStreamFormat format;
        format.HeaderCode = StreamDAXOII;
        format.RateHz = RateHz;
        TLoggerSim sim(format.Polynomial);
        sim.ApplyPersonality(TSimPersonality::ForFamily(0));
        sim.Setup().Modules = {TSimModule::Make(5, 7000), TSimModule::Make(5, 7001)};
        sim.SetWireSpeed(WireBytesPerSecond);
        sim.SetStreamSource(std::make_unique<TStreamGenerator>(format));
        sim.SetStreamTiming(1000 / RateHz, 1000 / RateHz);
        auto port = TSerialPortFactory::Create();
        if (!sim.Start() || !port->Open(sim.PortName())) {
            state.SkipWithError("no pseudo-terminal");
            break;
        }
        TDAXO_Comms commands;
        commands.SetCRCPolynomial(format.Polynomial);
        commands.SetPort(port.get());
        TSetupSeams seams;
        commands.Setup = &seams;
        TDAXOType &type = GlobalVariables->DAXOType;
        TLoggerSetupHost host;
        host.DataFolder = qEnvironmentVariable("XDG_DATA_HOME"); // the bench main's own folder
        std::unique_ptr<TLoggerSetup> setup;
        qint64 wireAtRead = 0;
        seams.CreateLoggerSetup = [&] {
            wireAtRead = sim.WireBytes();
            setup = std::make_unique<TLoggerSetup>(commands, &live, type, host);
            seams.LoggerSetup = setup.get();
        };
        TStreamReceiver receiver(live, *GlobalVariables);
        receiver.Setup = &seams;
        receiver.AttachTo(commands);
        receiver.PortStateChanged();

        QElapsedTimer t;
        t.start();
        while (!(live.StreamReady && !live.CommandSession) && t.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        seconds = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        wire = sim.WireBytes() - wireAtRead;
        anchor = 10.0 / RateHz + double(wire) / WireBytesPerSecond + SwitchWaitsSeconds;
        if (!live.StreamReady || sim.BusScans() == 0 || !notes.Notices.isEmpty())
            state.SkipWithError("the names were not read");
        receiver.Setup = nullptr;
        commands.Setup = nullptr;
        seams.LoggerSetup = nullptr;
        setup.reset();
        commands.SetPort(nullptr);
        Comms = nullptr;
        DestroyGlobalVariables();
    }
    state.counters["wire_bytes"] = double(wire);
    state.counters["anchor_s"] = anchor;
    state.counters["switch_s"] = seconds;
    state.counters["ratio"] = seconds / anchor;
}

void BM_ExchangesPerSecond(benchmark::State &state)
{
    TBench bench(0, 1);
    if (!bench.started) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    TLoggerSetupHost host;
    TLoggerSetup setup(bench.comms, &bench.live, bench.type, host);
    THalvernModule &module = *setup.Info.Module(1);
    module.FSerial = 7000;
    module.FModuleType = 5;
    module.FChannels.assign(8, TModuleChannel{});
    const bool moduleMessages = state.range(0) == 1;
    int exchanges = 0;
    for (auto _ : state) {
        if (moduleMessages) {
            TModuleData8 data{};
            if (!setup.Relay().SendModuleMessage(1, 1, 0x01, 0, data, 2))
                state.SkipWithError("module message failed");
            exchanges += 2;
        } else {
            if (bench.comms.ReadMemory(DaxoFrames::AddressBytes(1536), 26).size() != 26)
                state.SkipWithError("read failed");
            exchanges += 1;
        }
    }
    state.counters["exchanges/s"] = benchmark::Counter(exchanges, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK(BM_FullDX3ReadAtWireSpeed)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_SwitchToLoggerAtWireSpeed)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK(BM_ExchangesPerSecond)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
