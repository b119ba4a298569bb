// PC logging of the live stream: data lines formatted and written per second with a 40-column
// mask (25 main-mask columns and 15 CAN channels), against writing the same bytes already
// formatted, line by line, through the same kind of file. Target: 200,000 lines/s on one core,
// 2,000 times the fastest logger, so logging never holds up the stream.
//
//   BM_LogSamples    the writer's per-sample step for moving samples: format + write
//   BM_WriteAnchor   the same lines, pre-formatted, written one QFile::write per line
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "link/LiveValues.h"
#include "live/PcLogWriter.h"

namespace
{

constexpr int Lines = 100000;
// Bits 0-11, 16, 17, 20-26 and 28-31 of the main mask: 25 columns.
constexpr uint32_t MainMask = 0xF7F30FFFu;
constexpr uint32_t CANMask = 0x00007FFFu; // 15 channels

void Prepare(TComms &c)
{
    c.StreamReady = 1;
    c.LogFilePrefix = QStringLiteral("bench_");
    c.ChannelMask = MainMask;
    c.CANMask = CANMask;
    for (int k = 0; k < 15; ++k)
        c.AvailableCAN.push_back(
            {QStringLiteral("CAN %1").arg(k + 1), QStringLiteral("u"), {}, uint8_t(32 + k)});
}

// Sample i of a moving vehicle, every field changing.
void Sample(TComms &c, int i)
{
    c.SavePreviousSample();
    c.Time = 36000.0 + i * 0.01;
    c.SpeedKnots = 30.0 + (i % 100) * 0.1;
    c.Velocity = c.SpeedKnots * 1.852;
    c.Satellites = uint8_t(8 + i % 5);
    c.Latitude = 3090.123456 + i * 1e-5;
    c.Longitude = -60.654321 - i * 1e-5;
    c.Heading = (i % 36000) * 0.01;
    c.Height = 120.5 + (i % 50) * 0.1;
    c.VerticalVelocity = (i % 20 - 10) * 0.05;
    c.StreamLongAcc = (i % 40 - 20) * 0.01;
    c.StreamLatAcc = (i % 30 - 15) * 0.02;
    c.Distance = i * 0.15;
    c.SpeedQuality = 0.05f;
    c.MemoryPosition = i % 1000;
    for (int k = 1; k <= 15; ++k)
        c.ChannelValues[size_t(k)] = float(k * 10.0 + (i % 97) * 0.37);
}

void BM_LogSamples(benchmark::State &state)
{
    QTemporaryDir dir;
    for (auto _ : state) {
        state.PauseTiming();
        TComms comms;
        Prepare(comms);
        TPcLogSettings settings;
        settings.LogFolder = dir.path();
        TPcLogWriter writer(comms, settings);
        Sample(comms, -1);
        writer.Start();
        state.ResumeTiming();
        for (int i = 0; i < Lines; ++i) {
            Sample(comms, i);
            writer.LogSample();
        }
        writer.Stop();
        state.PauseTiming();
        QFile::remove(comms.LogFilePath);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Lines);
}

void BM_WriteAnchor(benchmark::State &state)
{
    QTemporaryDir dir;
    TComms comms;
    Prepare(comms);
    TPcLogWriter writer(comms, {});
    std::vector<std::string> lines(Lines);
    for (int i = 0; i < Lines; ++i) {
        Sample(comms, i);
        writer.AppendDataLine(lines[size_t(i)], false, false);
    }
    const QString path = dir.path() + QStringLiteral("/anchor.kvo");
    for (auto _ : state) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            state.SkipWithError("cannot create the anchor file");
        for (const std::string &l : lines)
            f.write(l.data(), qint64(l.size()));
        f.close();
    }
    state.SetItemsProcessed(state.iterations() * Lines);
    state.counters["bytes/line"] = double(lines[0].size());
}

} // namespace

BENCHMARK(BM_LogSamples)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteAnchor)->Unit(benchmark::kMillisecond)->UseRealTime();
