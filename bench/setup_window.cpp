// The DX II set-up window's first show after the read, as the user waits for it: a logger with
// 16 thermocouple modules of 8 channels on its bus and a CAN log slot per module, read whole
// against the simulated logger (not timed), then the window made and shown: its output
// settings and CAN log slots read over a line of 115200 baud (11,520 bytes/s), its pages and
// the standard and 16 module grids built from the model.
//
// The anchor is what the line costs: the bytes that crossed it while the window was made and
// shown, / 11,520. What is left over is the window's own work.
#include <benchmark/benchmark.h>

#include "BenchApp.h"

#include <QApplication>
#include <QElapsedTimer>

#include "LoggerSim.h"
#include "core/model/LoggerType.h"
#include "link/CommandLayer.h"
#include "link/LiveValues.h"
#include "link/SerialPort.h"
#include "platform/Notifier.h"
#include "setup/LoggerSetup.h"
#include "setup/ui/ChannelGrid.h"
#include "setup/ui/DAXOIISetup.h"

#include <memory>

namespace
{
constexpr int WireBytesPerSecond = 11520;

QApplication &App()
{
    return bench::App();
}

QByteArray LogSlot(uint32_t serial)
{
    QByteArray record = QByteArray("TC 1").leftJustified(10, '\0') +
                        QByteArray("C").leftJustified(9, '\0');
    for (int b = 0; b < 4; ++b)
        record.append(char((serial >> (8 * b)) & 0xFF));
    record.append('\0');
    record.append('\0');
    record.append(char(4));
    return record;
}

void BM_FirstShowWith16ModuleTabs(benchmark::State &state)
{
    App();
    TRecordingNotifier notes;
    TNotifierScope scope{notes};
    TLoggerSim sim;
    sim.ApplyPersonality(TSimPersonality::ForFamily(0));
    sim.SetStreaming(false);
    for (int m = 0; m < 16; ++m) {
        sim.Setup().Modules.append(TSimModule::Make(5, 7000 + uint32_t(m)));
        sim.SetMemory(1536 + 26 * uint32_t(m), LogSlot(7000 + uint32_t(m)));
    }
    std::unique_ptr<TSerialPortInterface> port = TSerialPortFactory::Create();
    if (!sim.Start() || !port->Open(sim.PortName())) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    TDAXO_Comms comms;
    TDAXOType type;
    TComms live;
    comms.SetPort(port.get());
    comms.SetCRCPolynomial(0x1021);
    comms.SetEdition(0);
    comms.SetLoggerType(&type);
    comms.SetupLog = [](const QString &) {};
    TLoggerSetupHost host;
    host.DataFolder = qEnvironmentVariable("XDG_DATA_HOME"); // the bench main's own folder

    double seconds = 0;
    qint64 wire = 0;
    for (auto _ : state) {
        sim.SetWireSpeed(0);
        TLoggerSetup setup(comms, &live, type, host);
        setup.ReadSetup(ReadSetupForWindow);
        sim.SetWireSpeed(WireBytesPerSecond);
        const qint64 wireBefore = sim.WireBytes();
        QElapsedTimer t;
        t.start();
        auto *window = new TDAXOIISetup_Form(setup, type);
        window->show();
        QCoreApplication::processEvents();
        seconds = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        wire = sim.WireBytes() - wireBefore;
        if (!window->ModuleModel(16) || window->ModuleModel(16)->ChannelRows() != 8 ||
            !notes.Notices.isEmpty())
            state.SkipWithError("the window did not show every module");
        delete window;
        setup.Close();
    }
    const double anchor = double(wire) / WireBytesPerSecond;
    state.counters["show_s"] = seconds;
    state.counters["wire_bytes"] = double(wire);
    state.counters["anchor_s"] = anchor;
    state.counters["own_s"] = seconds - anchor;
}
} // namespace

BENCHMARK(BM_FirstShowWith16ModuleTabs)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
