// Loading and saving an hour of 100 Hz data (360,000 lines: the standard columns and 8 extra
// channels), against a bare pass that only reads the file, splits the data lines and converts
// every field with std::from_chars. The files are written by the benchmark itself.
//
// What the user waits for is the Load command on a freshly started program, so every load
// figure comes from a process of its own (this executable started again with DAXO_BENCH_CHILD
// set), measured beside the bare pass in a process of its own in the same run:
//
//   BM_Load/N        the Load command's path (main run plus working copy in slot 0) on a file of
//                    N hours, against the bare pass on the same file: the fastest of several
//                    alternating runs of each ("ratio"), and the highest peak RSS (VmHWM) of
//                    those runs ("peak_ratio" = load peak / (file size + the run's arrays)).
//                    N = 1, 2, 4 shows the scaling.
//   BM_SecondLoad    the same command into a slot that already holds a run of the same size:
//                    the peak of the second load alone (VmHWM reset between the two).
//   BM_HostileLoad   peak RSS of the same command on files that hold almost nothing: 50 MB of
//                    blank lines, and 10 MB of junk lines around three good samples.
//   BM_WarmLoad      the same command repeated in this process (caches warm): a second line
//                    only, never the headline.
//   BM_Save          the file routines' save of the loaded slot; counter "MB/s".
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "HourFile.h"
#include "core/files/FileRoutines.h"
#include "core/files/KvoWriter.h"
#include "core/model/GlobalVariables.h"
#include "platform/Progress.h"

namespace
{

using hour_file::Generate;
using hour_file::Lines;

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

// A program's model and file routines in this process.
struct TProgram {
    std::unique_ptr<TGlobalVariables> Model;
    THost Host;
    std::unique_ptr<TKVO_File_Routines> Routines;

    TProgram()
    {
        TGlobalVariablesSetup setup;
        setup.CPUMeasureMilliseconds = 0;
        Model = std::make_unique<TGlobalVariables>(setup);
        Routines = std::make_unique<TKVO_File_Routines>(*Model, Host);
    }

    // The Load command: the main run, with the working copy in slot 0.
    bool Load(const QString &file)
    {
        const QFileInfo info(file);
        Routines->FileInfo.NamePreset = true;
        Routines->FileInfo.PresetDirectory = info.absolutePath() + QLatin1Char('/');
        Routines->FileInfo.PresetName = info.fileName();
        return Routines->LoadRun(1, true);
    }

    // Bytes of the main run's arrays.
    long long SlotBytes() const
    {
        long long bytes = 0;
        for (int id : kvo::StandardIds())
            bytes += static_cast<long long>(Model->GetChannelSampleCount(id, 1)) *
                     (kvo::StorageOf(id) == kvo::TStorage::Double   ? 8
                      : kvo::StorageOf(id) == kvo::TStorage::Single ? 4
                                                                    : 1);
        for (int e = FirstCANChannelId; e <= LastCANChannelId; ++e)
            bytes += static_cast<long long>(Model->GetChannelSampleCount(e, 1)) * 4;
        return bytes;
    }
};

struct TFixture {
    QTemporaryDir Dir;
    std::array<QString, 5> Files; // by hours: 1, 2, 4

    TFixture() { qputenv("XDG_CONFIG_HOME", Dir.filePath(QStringLiteral("config")).toLocal8Bit()); }

    const QString &File(int hours)
    {
        QString &f = Files[static_cast<size_t>(hours)];
        if (f.isEmpty()) {
            f = Dir.filePath(QStringLiteral("run%1h.kvo").arg(hours));
            Generate(f, hours);
        }
        return f;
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

// One measurement in a fresh process: `mode` is "bare", "load" or "second". Returns the
// child's "seconds peakKB arraysKB" line split, or an empty list when it failed.
QList<QByteArray> RunChild(const char *mode, const QString &file)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DAXO_BENCH_CHILD"), QString::fromLatin1(mode));
    env.insert(QStringLiteral("DAXO_BENCH_FILE"), file);
    child.setProcessEnvironment(env);
    child.start(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(), {});
    child.waitForFinished(-1);
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (child.exitCode() != 0 || fields.size() != 3)
        return {};
    return fields;
}

void BM_Load(benchmark::State &state)
{
    TFixture &fx = Fixture();
    const QString &file = fx.File(static_cast<int>(state.range(0)));
    const double fileKb = static_cast<double>(QFileInfo(file).size()) / 1024.0;
    // The fastest of alternating runs of each: other work on the machine only ever adds time.
    double bare = 1e30, load = 1e30, barePeak = 0, loadPeak = 0, arrays = 0;
    for (auto _ : state) {
        const QList<QByteArray> b = RunChild("bare", file);
        const QList<QByteArray> l = RunChild("load", file);
        if (b.isEmpty() || l.isEmpty()) {
            state.SkipWithError("measuring process failed");
            return;
        }
        bare = std::min(bare, b[0].toDouble());
        load = std::min(load, l[0].toDouble());
        barePeak = std::max(barePeak, b[1].toDouble());
        loadPeak = std::max(loadPeak, l[1].toDouble());
        arrays = l[2].toDouble();
    }
    state.counters["bare_ms"] = bare * 1e3;
    state.counters["load_ms"] = load * 1e3;
    state.counters["ratio"] = load / bare;
    state.counters["file_MB"] = fileKb / 1024.0;
    state.counters["arrays_MB"] = arrays / 1024.0;
    state.counters["bare_peak_MB"] = barePeak / 1024.0;
    state.counters["peak_MB"] = loadPeak / 1024.0;
    state.counters["peak_ratio"] = loadPeak / (fileKb + arrays);
}
BENCHMARK(BM_Load)->Arg(1)->Arg(2)->Arg(4)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SecondLoad(benchmark::State &state)
{
    TFixture &fx = Fixture();
    const QString &file = fx.File(1);
    const double fileKb = static_cast<double>(QFileInfo(file).size()) / 1024.0;
    double load = 1e30, peak = 0, arrays = 0;
    for (auto _ : state) {
        const QList<QByteArray> l = RunChild("second", file);
        if (l.isEmpty()) {
            state.SkipWithError("measuring process failed");
            return;
        }
        load = std::min(load, l[0].toDouble());
        peak = std::max(peak, l[1].toDouble());
        arrays = l[2].toDouble();
    }
    state.counters["load_ms"] = load * 1e3;
    state.counters["peak_MB"] = peak / 1024.0;
    state.counters["peak_ratio"] = peak / (fileKb + arrays);
}
BENCHMARK(BM_SecondLoad)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HostileLoad(benchmark::State &state)
{
    TFixture &fx = Fixture();
    const bool blank = state.range(0) == 0;
    const QString file =
        fx.Dir.filePath(blank ? QStringLiteral("blank.kvo") : QStringLiteral("three.kvo"));
    {
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write("[header]\r\nsatellites\r\ntime\r\nlatitude\r\nlongitude\r\nvelocity "
                  "kmh\r\nheading\r\n\r\n[comments]\r\nLog Rate (Hz) : 10\r\n\r\n[data]\r\n");
        const QByteArray good = "009 102030.00 3000.12345 +60.54321 050.000 010.00\r\n";
        const QByteArray junk = blank ? QByteArray("\n") : QByteArray("x\n");
        const qint64 size = blank ? 50'000'000 : 10'000'000;
        QByteArray block;
        for (int i = 0; i < 1'000'000 / junk.size(); ++i)
            block += junk;
        for (qint64 written = 0; written < size; written += block.size()) {
            if (!blank && written % 3'000'000 == 0)
                out.write(good);
            out.write(block);
        }
    }
    double peak = 0;
    for (auto _ : state) {
        const QList<QByteArray> l = RunChild("hostile", file);
        if (l.isEmpty()) {
            state.SkipWithError("measuring process failed");
            return;
        }
        peak = std::max(peak, l[1].toDouble());
    }
    state.counters["file_MB"] = static_cast<double>(QFileInfo(file).size()) / (1024.0 * 1024.0);
    state.counters["peak_MB"] = peak / 1024.0;
    QFile::remove(file);
}
BENCHMARK(BM_HostileLoad)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WarmLoad(benchmark::State &state)
{
    TFixture &fx = Fixture();
    const QString &file = fx.File(1);
    TProgram program;
    for (auto _ : state) {
        if (!program.Load(file))
            state.SkipWithError("load failed");
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(file).size());
}
BENCHMARK(BM_WarmLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Save(benchmark::State &state)
{
    TFixture &fx = Fixture();
    TProgram program;
    program.Load(fx.File(1));
    program.Routines->SaveAllChannels(1, fx.Dir.filePath(QStringLiteral("warm.kvo")));
    const QString out = fx.Dir.filePath(QStringLiteral("saved.kvo"));
    qint64 bytes = 0;
    for (auto _ : state) {
        if (!program.Routines->WriteRun(1, out))
            state.SkipWithError("save failed");
        bytes += QFileInfo(out).size();
    }
    state.SetBytesProcessed(bytes);
    state.counters["MB/s"] =
        benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs before the benchmark main when DAXO_BENCH_CHILD is set: one measurement, printed as
// "seconds VmHWM-KB arrays-KB", then leave ("generate" only writes DAXO_BENCH_FILE).
struct TChildProcess {
    TChildProcess()
    {
        const char *mode = std::getenv("DAXO_BENCH_CHILD");
        const char *file = std::getenv("DAXO_BENCH_FILE");
        if (!mode || !file)
            return;
        using Clock = std::chrono::steady_clock;
        const QString path = QString::fromLocal8Bit(file);
        // For profiling a load by hand: writes the one-hour file and leaves.
        if (std::strcmp(mode, "generate") == 0) {
            Generate(path, 1);
            std::_Exit(0);
        }
        if (std::strcmp(mode, "bare") == 0) {
            const auto t0 = Clock::now();
            benchmark::DoNotOptimize(BarePass(path));
            const double s = std::chrono::duration<double>(Clock::now() - t0).count();
            std::printf("%.6f %ld 0\n", s, ReadKb("VmHWM:"));
            std::fflush(stdout);
            std::_Exit(0);
        }
        QTemporaryDir dir;
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
        TProgram program;
        if (std::strcmp(mode, "second") == 0) {
            if (!program.Load(path))
                std::_Exit(1);
            // From here the peak is the second load's alone.
            std::ofstream("/proc/self/clear_refs") << "5";
        }
        const auto t0 = Clock::now();
        const bool ok = program.Load(path);
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        // A hostile file is expected to load little or nothing; only its memory counts.
        if (!ok && std::strcmp(mode, "hostile") != 0)
            std::_Exit(1);
        std::printf("%.6f %ld %lld\n", s, ReadKb("VmHWM:"), program.SlotBytes() / 1024);
        std::fflush(stdout);
        std::_Exit(0);
    }
};
const TChildProcess kChildProcess;

} // namespace
