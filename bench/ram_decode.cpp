// A full logger RAM decoded into the main run, as the user waits for it once the last block
// is in: the column map, the run's arrays sized for slot 1 and slot 0, every record of every
// channel decoded (all 32 standard bits and all 32 CAN slots logged), the comments and the
// sample count set. Fresh process, one run: the first decode is what the user gets.
//
// Anchor: one pass that reads every byte of the image (a checksum), the least any decoder
// has to do.
#include <benchmark/benchmark.h>

#include "RamCardSim.h"
#include "core/files/FileRoutines.h"
#include "core/model/GlobalVariables.h"
#include "platform/Progress.h"
#include "setup/RamDownload.h"

#include <QElapsedTimer>

namespace
{
class THost : public TFileRoutinesHost
{
public:
    QString ChooseOpenFile(const QString &, int &) override { return {}; }
    QString ChooseSaveFile(const QString &, const QString &, const QString &) override
    {
        return {};
    }
    std::optional<QString> InputText(const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    TProgress &Progress() override { return FNull; }

private:
    TNullProgress FNull;
};

void BM_DecodeFullRAM(benchmark::State &state)
{
    constexpr uint32_t log = 0xFFFFFFFFu;
    constexpr uint32_t can = 0xFFFFFFFFu;
    // From the start of the RAM up to the logged-length word: the most a logger holds.
    const uint32_t length = RamRecords::LengthAddress - RamRecords::DataAddress;
    const int records = int(length) / RamRecords::RecordBytes(log, can) + 1;
    const QByteArray image = SimRamImage(log, can, records).left(int(length / 256 + 1) * 256);

    TGlobalVariablesSetup setup;
    setup.CPUMeasureMilliseconds = 0;
    TGlobalVariables model(setup);
    THost host;
    TKVO_File_Routines routines(model, host);
    TRamRunFacts facts;
    facts.LogMask = log;
    facts.CANMask = can;
    facts.LogRateHz = 20;
    facts.Comments = {QStringLiteral("DX2 V2.1a")};

    double seconds = 0;
    double anchor = 0;
    int samples = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        samples = PutRamRun(image, length, facts, model, routines);
        seconds = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);

        t.restart();
        uint32_t sum = 0;
        for (const char c : image)
            sum = sum * 31u + uint8_t(c);
        benchmark::DoNotOptimize(sum);
        anchor = t.nsecsElapsed() / 1e9;
    }
    if (samples != int(length) / RamRecords::RecordBytes(log, can))
        state.SkipWithError("not every record decoded");
    state.counters["bytes"] = double(length);
    state.counters["samples"] = samples;
    state.counters["decode_ms"] = seconds * 1e3;
    state.counters["anchor_ms"] = anchor * 1e3;
}
} // namespace

BENCHMARK(BM_DecodeFullRAM)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
