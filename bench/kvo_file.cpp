// Loading and saving an hour of 100 Hz data (360,000 lines: the standard columns and 8 extra
// channels), against a bare pass that only splits the data lines and converts every field with
// std::from_chars. The file is written by the benchmark itself.
//
//   BM_BarePass     read + split + from_chars
//   BM_FullLoad     the file routines' load into slot 1, derived channels included
//   BM_LoadRatio    both, timed alternately in one run; "ratio" = fastest full / fastest bare
//   BM_Save         the file routines' save of the loaded slot; counter "MB/s"
//
// Peak memory: the benchmark starts itself again with DAXO_BENCH_PEAK set; that process only
// loads the file and prints its VmHWM next to file size + slot size + 32 MB.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/files/FileRoutines.h"
#include "core/files/KvoWriter.h"
#include "core/model/GlobalVariables.h"
#include "platform/Progress.h"

namespace
{

constexpr int Lines = 360000;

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
    TProgress &Progress() override { return Null; }
    TNullProgress Null;
};

struct TFixture {
    QTemporaryDir Dir;
    QString File;
    std::unique_ptr<TGlobalVariables> Model;
    THost Host;
    std::unique_ptr<TKVO_File_Routines> Routines;

    TFixture()
    {
        qputenv("XDG_CONFIG_HOME", Dir.filePath(QStringLiteral("config")).toLocal8Bit());
        TGlobalVariablesSetup setup;
        setup.CPUMeasureMilliseconds = 0;
        Model = std::make_unique<TGlobalVariables>(setup);
        Routines = std::make_unique<TKVO_File_Routines>(*Model, Host);
        File = Dir.filePath(QStringLiteral("hour.kvo"));
        Generate();
    }

    void Generate()
    {
        using namespace kvo;
        TRunData run;
        run.SampleCount = Lines;
        run.LogRate = 100.0;
        auto d = [&](int id) -> std::vector<double> & { return run.D[static_cast<size_t>(id)]; };
        auto f = [&](int id) -> std::vector<float> & { return run.F[static_cast<size_t>(id)]; };
        auto b = [&](int id) -> std::vector<uint8_t> & { return run.B[static_cast<size_t>(id)]; };
        for (int id : {ChTime, ChLatitude, ChLongitude, ChSpeed, ChHeading, ChHeight,
                       ChSpeedQuality, ChEventTime})
            d(id).resize(Lines);
        for (int id : {ChVerticalVelocity, ChGPSLongAcc, ChGPSLatAcc, ChYawRate, ChLatAccYaw})
            f(id).resize(Lines);
        for (int id : {ChSatellites, ChGlonassSats, ChGPSSats, ChSolutionType})
            b(id).resize(Lines);
        for (int e = 1; e <= 8; ++e)
            run.Extra[static_cast<size_t>(e)].resize(Lines);
        const double start = 8 * 3600.0;
        for (int i = 0; i < Lines; ++i) {
            const auto k = static_cast<size_t>(i);
            const double t = start + i * 0.01;
            const int h = static_cast<int>(t / 3600), m = static_cast<int>(t / 60) % 60;
            d(ChTime)[k] = h * 10000 + m * 100 + (t - h * 3600 - m * 60);
            d(ChLatitude)[k] = 3000.0 + 0.5 * std::sin(i * 1e-4);
            d(ChLongitude)[k] = 60.0 + 0.5 * std::cos(i * 1e-4);
            d(ChSpeed)[k] = 80.0 + 40.0 * std::sin(i * 3e-4);
            d(ChHeading)[k] = std::fmod(i * 0.02, 360.0);
            d(ChHeight)[k] = 120.0 + std::sin(i * 1e-3);
            d(ChSpeedQuality)[k] = 0.2;
            f(ChVerticalVelocity)[k] = static_cast<float>(std::cos(i * 1e-3));
            f(ChGPSLongAcc)[k] = static_cast<float>(0.3 * std::sin(i * 1e-2));
            f(ChGPSLatAcc)[k] = static_cast<float>(0.5 * std::cos(i * 1e-2));
            f(ChYawRate)[k] = static_cast<float>(10.0 * std::sin(i * 2e-3));
            f(ChLatAccYaw)[k] = static_cast<float>(0.4 * std::sin(i * 2e-3));
            b(ChSatellites)[k] = 11;
            b(ChGlonassSats)[k] = 5;
            b(ChGPSSats)[k] = 6;
            b(ChSolutionType)[k] = 4;
            for (int e = 1; e <= 8; ++e)
                run.Extra[static_cast<size_t>(e)][k] =
                    static_cast<float>(e * 10.0 + std::sin(i * 1e-3 * e));
        }
        TSaveSelection sel;
        for (TSaveBox box : {BoxSats, BoxTime, BoxLat, BoxLong, BoxVel, BoxHead, BoxHeight, BoxZVel,
                             BoxGPSLongacc, BoxGPSLatacc, BoxGlonassSats, BoxGPSSats, BoxVelQuality,
                             BoxEvent1, BoxYaw, BoxLataccYaw, BoxSolutionType})
            sel.Box[box] = true;
        TWriteSettings s;
        s.Comments = {QStringLiteral("Log Rate (Hz) : 100")};
        for (int e = 1; e <= 8; ++e) {
            sel.Extra[static_cast<size_t>(e)] = true;
            s.ExtraNames[static_cast<size_t>(e)] = QStringLiteral("CAN %1").arg(e);
            s.ExtraUnits[static_cast<size_t>(e)] = QStringLiteral("u");
        }
        QFile out(File);
        out.open(QIODevice::WriteOnly);
        WriteRunText(out, run, sel, s, {});
    }

    bool Load()
    {
        const QFileInfo info(File);
        Routines->FileInfo.NamePreset = true;
        Routines->FileInfo.PresetDirectory = info.absolutePath() + QLatin1Char('/');
        Routines->FileInfo.PresetName = info.fileName();
        return Routines->LoadFile(1, false, false, false, true);
    }
};

TFixture &Fixture()
{
    static TFixture fixture;
    return fixture;
}

// Read, split the data lines into fields, convert every field with std::from_chars.
double BarePass(const QString &file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    const char *p = bytes.constData();
    const char *end = p + bytes.size();
    const char *data = std::strstr(p, "[data]");
    p = data ? static_cast<const char *>(std::memchr(data, '\n', static_cast<size_t>(end - data))) +
                   1
             : end;
    double sum = 0.0;
    while (p < end) {
        const char *eol =
            static_cast<const char *>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!eol)
            eol = end;
        while (p < eol) {
            while (p < eol && static_cast<unsigned char>(*p) <= ' ')
                ++p;
            const char *s = p;
            while (p<eol &&static_cast<unsigned char>(*p)> ' ')
                ++p;
            if (s < p) {
                if (*s == '+')
                    ++s;
                double v = 0.0;
                std::from_chars(s, p, v);
                sum += v;
            }
        }
        p = eol + 1;
    }
    return sum;
}

void BM_BarePass(benchmark::State &state)
{
    TFixture &fx = Fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(BarePass(fx.File));
    state.SetBytesProcessed(state.iterations() * QFileInfo(fx.File).size());
}
BENCHMARK(BM_BarePass)->Unit(benchmark::kMillisecond);

void BM_FullLoad(benchmark::State &state)
{
    TFixture &fx = Fixture();
    for (auto _ : state) {
        if (!fx.Load())
            state.SkipWithError("load failed");
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(fx.File).size());
    state.counters["samples"] = fx.Model->FileData.SampleCount[1];
}
BENCHMARK(BM_FullLoad)->Unit(benchmark::kMillisecond);

void BM_LoadRatio(benchmark::State &state)
{
    TFixture &fx = Fixture();
    using Clock = std::chrono::steady_clock;
    // The fastest of several alternating runs of each: other work on the machine only ever
    // adds time, so the minimum is the least noisy figure of both.
    double bare = 1e30, full = 1e30;
    for (auto _ : state) {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(BarePass(fx.File));
        auto t1 = Clock::now();
        fx.Load();
        auto t2 = Clock::now();
        bare = std::min(bare, std::chrono::duration<double>(t1 - t0).count());
        full = std::min(full, std::chrono::duration<double>(t2 - t1).count());
    }
    state.counters["bare_ms"] = bare * 1e3;
    state.counters["full_ms"] = full * 1e3;
    state.counters["ratio"] = full / bare;
}
BENCHMARK(BM_LoadRatio)->Unit(benchmark::kMillisecond)->Iterations(9);

void BM_Save(benchmark::State &state)
{
    TFixture &fx = Fixture();
    if (fx.Model->FileData.SampleCount[1] != Lines)
        fx.Load();
    fx.Routines->SaveAllChannels(1, fx.Dir.filePath(QStringLiteral("warm.kvo")));
    const QString out = fx.Dir.filePath(QStringLiteral("saved.kvo"));
    qint64 bytes = 0;
    for (auto _ : state) {
        if (!fx.Routines->WriteRun(1, out))
            state.SkipWithError("save failed");
        bytes += QFileInfo(out).size();
    }
    state.SetBytesProcessed(bytes);
    state.counters["MB/s"] =
        benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

long ReadKb(const char *key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::strtol(line.c_str() + std::strlen(key), nullptr, 10);
    }
    return -1;
}

// The peak-memory process: set up, note the memory before, load once, report.
void BM_PeakMemory(benchmark::State &state)
{
    TFixture &fx = Fixture();
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    for (auto _ : state) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DAXO_BENCH_PEAK"), fx.File);
        child.setProcessEnvironment(env);
        child.start(self, {});
        child.waitForFinished(-1);
        const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
        if (fields.size() == 4) {
            state.counters["peak_MB"] = fields[0].toDouble() / 1024.0;
            state.counters["before_MB"] = fields[1].toDouble() / 1024.0;
            state.counters["file_MB"] = fields[2].toDouble() / 1024.0;
            state.counters["slot_MB"] = fields[3].toDouble() / 1024.0;
            state.counters["limit_MB"] =
                (fields[2].toDouble() + fields[3].toDouble()) / 1024.0 + 32.0;
        } else {
            state.SkipWithError("peak-memory process failed");
        }
    }
}
BENCHMARK(BM_PeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// Runs before the benchmark main when DAXO_BENCH_PEAK names a file: load it once and print
// "VmHWM before-load fileKB slotKB", then leave.
struct TPeakProcess {
    TPeakProcess()
    {
        const char *file = std::getenv("DAXO_BENCH_PEAK");
        if (!file)
            return;
        QTemporaryDir dir;
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
        TGlobalVariablesSetup setup;
        setup.CPUMeasureMilliseconds = 0;
        TGlobalVariables model(setup);
        THost host;
        TKVO_File_Routines routines(model, host);
        const long before = ReadKb("VmRSS:");
        const QFileInfo info(QString::fromLocal8Bit(file));
        routines.FileInfo.NamePreset = true;
        routines.FileInfo.PresetDirectory = info.absolutePath() + QLatin1Char('/');
        routines.FileInfo.PresetName = info.fileName();
        routines.LoadFile(1, false, false, false, true);
        long slotBytes = 0;
        for (int id : kvo::StandardIds())
            slotBytes += static_cast<long>(model.GetChannelSampleCount(id, 1)) *
                         (kvo::StorageOf(id) == kvo::TStorage::Double   ? 8
                          : kvo::StorageOf(id) == kvo::TStorage::Single ? 4
                                                                        : 1);
        for (int e = 301; e <= 332; ++e)
            slotBytes += static_cast<long>(model.GetChannelSampleCount(e, 1)) * 4;
        std::printf("%ld %ld %lld %ld\n", ReadKb("VmHWM:"), before,
                    static_cast<long long>(info.size() / 1024), slotBytes / 1024);
        std::fflush(stdout);
        std::_Exit(0);
    }
};
const TPeakProcess kPeakProcess;

} // namespace
