// Saving an hour of 100 Hz data (360,000 samples) as the user does it, beside the bare limit.
//
// Every figure comes from a fresh process: this executable started again with DAXO_BENCH_SAVE
// set, so the first save after a load is what is measured, not a warm repeat. Each child
// loads the generated file through the Load command's path (main run and working copy) and
// then times only what the user waits for after pressing Save:
//
//   default   the save panel's default ticks (ShowSavePanel), then WriteRun to a new file
//   all       SaveAllChannels: every channel that holds samples, extra channels included
//   copy      the anchor: a plain copy of the bytes the save wrote, into a new file, with
//             fdatasync (the safe save syncs its file before it renames it)
//
// BM_Save/default and BM_Save/all alternate the save and the anchor in one run. The headline
// is the first pair of the run: "first_save_ms", "first_copy_ms" and "first_ratio" = copy
// time / save time (1.0 would be a save as fast as copying its bytes; the goal is at least
// 0.6). Beside it the fastest of each over the run: "save_ms", "copy_ms", "save_MBps",
// "copy_MBps" and "ratio".
//
// BM_Save/default_loaded and BM_Save/all_loaded are the same on a loaded machine: every core
// kept busy by a thread of this process spinning while both processes run. The goal is the
// same there: the save spreads its formatting over threads where the copy is one thread of
// system calls, so a busy machine is where the two part.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "core/files/FileRoutines.h"
#include "core/model/GlobalVariables.h"
#include "platform/Progress.h"

namespace
{

constexpr int Lines = 360000;
using Clock = std::chrono::steady_clock;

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

// The logged file, written as a logger writes it (text, not through the program's writer, so
// the benchmark does not depend on what it measures): 19 standard columns and 8 extra
// channels, 27 in all.
void Generate(const QString &path)
{
    std::FILE *f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f)
        return;
    std::fputs("File created on 12/12/2026 at 08:00:00\r\n\r\n[header]\r\nsatellites\r\ntime\r\n"
               "latitude\r\nlongitude\r\nvelocity kmh\r\nheading\r\nheight\r\n"
               "vertical velocity kmh\r\nlong accel g\r\nlat accel g\r\nglonass_sats\r\n"
               "gps_sats\r\nvelocity quality kmh\r\ntrigger event time in clock counts\r\n"
               "yaw rate deg/s\r\nlateral accel (yaw sensor)\r\nSlip Angle\r\nRadius of Turn\r\n"
               "Solution Type\r\n",
               f);
    for (int e = 1; e <= 8; ++e)
        std::fprintf(f, "CAN %d\r\n", e);
    std::fputs("\r\n[channel units]\r\nDegrees\r\n", f);
    for (int e = 1; e <= 8; ++e)
        std::fputs("u\r\n", f);
    std::fputs("\r\n[comments]\r\nLog Rate (Hz) : 100\r\nDAXO3 test logger\r\n\r\n"
               "[column names]\r\nsats time lat long velocity heading height vert-vel "
               "GPS-Longacc GPS-Latacc glonass-sats gps-sats velocity-quality event1 yaw-calc "
               "latacc-calc slip turn-radius Solution-Type CAN1 CAN2 CAN3 CAN4 CAN5 CAN6 CAN7 "
               "CAN8 \r\n[data]\r\n",
               f);
    const double start = 8 * 3600.0;
    for (int i = 0; i < Lines; ++i) {
        const double t = start + i * 0.01;
        const int h = static_cast<int>(t / 3600), m = static_cast<int>(t / 60) % 60;
        const double hhmmss = h * 10000 + m * 100 + (t - h * 3600 - m * 60);
        std::fprintf(f,
                     "011 %09.2f %+013.6f %+013.6f %07.3f %06.2f %+09.2f %+08.3f %+06.2f %+06.2f "
                     "005 006 000.200 0.00000 %+06.1f %+06.3f %+.5E %+.5E 00004",
                     hhmmss, 3000.0 + 0.5 * std::sin(i * 1e-4), 60.0 + 0.5 * std::cos(i * 1e-4),
                     80.0 + 40.0 * std::sin(i * 3e-4), std::fmod(i * 0.02, 360.0),
                     120.0 + std::sin(i * 1e-3), std::cos(i * 1e-3), 0.3 * std::sin(i * 1e-2),
                     0.5 * std::cos(i * 1e-2), 10.0 * std::sin(i * 2e-3), 0.4 * std::sin(i * 2e-3),
                     2.0 * std::sin(i * 1e-3), 150.0 + 50.0 * std::cos(i * 1e-3));
        for (int e = 1; e <= 8; ++e)
            std::fprintf(f, " %+.5E", e * 10.0 + std::sin(i * 1e-3 * e));
        std::fputs(" \r\n", f);
    }
    std::fclose(f);
}

struct TFixture {
    std::unique_ptr<QTemporaryDir> Dir;
    QString File;

    TFixture()
    {
        // Next to the benchmark, on the disk the user's files live on, not in a RAM folder.
        const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
        Dir = std::make_unique<QTemporaryDir>(QFileInfo(self).absolutePath() +
                                              QStringLiteral("/kvo_save-XXXXXX"));
        File = Dir->filePath(QStringLiteral("hour.kvo"));
        Generate(File);
    }
};

TFixture &Fixture()
{
    static TFixture fixture;
    return fixture;
}

struct TChildResult {
    double Seconds = -1;
    qint64 Bytes = 0;
};

TChildResult RunChild(const QString &mode, const QString &from, const QString &to)
{
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    QFile::remove(to);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DAXO_BENCH_SAVE"), mode);
    env.insert(QStringLiteral("DAXO_BENCH_FROM"), from);
    env.insert(QStringLiteral("DAXO_BENCH_TO"), to);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), Fixture().Dir->filePath(QStringLiteral("cfg")));
    child.setProcessEnvironment(env);
    child.start(self, {});
    child.waitForFinished(-1);
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    TChildResult r;
    if (child.exitCode() == 0 && fields.size() == 2) {
        r.Seconds = fields[0].toDouble();
        r.Bytes = fields[1].toLongLong();
    }
    return r;
}

// One thread spinning on every core for as long as it lives: other programs' work.
class TBusyCores
{
public:
    TBusyCores()
    {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned c = 0; c < cores; ++c)
            FThreads.emplace_back([this] {
                while (!FStop.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~TBusyCores()
    {
        FStop = true;
        for (std::thread &t : FThreads)
            t.join();
    }
    TBusyCores(const TBusyCores &) = delete;
    TBusyCores &operator=(const TBusyCores &) = delete;

private:
    std::atomic<bool> FStop{false};
    std::vector<std::thread> FThreads;
};

void BM_Save(benchmark::State &state, const char *mode, bool loaded)
{
    TFixture &fx = Fixture();
    std::optional<TBusyCores> busy;
    if (loaded)
        busy.emplace();
    const QString saved = fx.Dir->filePath(QStringLiteral("saved.kvo"));
    const QString copied = fx.Dir->filePath(QStringLiteral("copied.kvo"));
    double save = 1e30, copy = 1e30, firstSave = -1, firstCopy = -1;
    qint64 bytes = 0;
    for (auto _ : state) {
        const TChildResult s = RunChild(QLatin1String(mode), fx.File, saved);
        const TChildResult c = RunChild(QStringLiteral("copy"), saved, copied);
        if (s.Seconds < 0 || c.Seconds < 0 || s.Bytes != c.Bytes) {
            state.SkipWithError("a measuring process failed");
            return;
        }
        state.SetIterationTime(s.Seconds);
        if (firstSave < 0) {
            firstSave = s.Seconds;
            firstCopy = c.Seconds;
        }
        save = std::min(save, s.Seconds);
        copy = std::min(copy, c.Seconds);
        bytes = s.Bytes;
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["first_save_ms"] = firstSave * 1e3;
    state.counters["first_copy_ms"] = firstCopy * 1e3;
    state.counters["first_ratio"] = firstCopy / firstSave;
    state.counters["save_ms"] = save * 1e3;
    state.counters["copy_ms"] = copy * 1e3;
    state.counters["save_MBps"] = static_cast<double>(bytes) / 1e6 / save;
    state.counters["copy_MBps"] = static_cast<double>(bytes) / 1e6 / copy;
    state.counters["ratio"] = copy / save;
}
BENCHMARK_CAPTURE(BM_Save, default, "default", false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_Save, all, "all", false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_Save, default_loaded, "default", true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_Save, all_loaded, "all", true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// ---- The measuring processes ----------------------------------------------------------------

double CopyWithSync(const char *from, const char *to)
{
    const auto t0 = Clock::now();
    const int in = ::open(from, O_RDONLY | O_CLOEXEC);
    const int out = ::open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (in < 0 || out < 0)
        return -1;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0)
                return -1;
            done += w;
        }
    }
    if (::fdatasync(out) != 0)
        return -1;
    ::close(out);
    ::close(in);
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

double LoadAndSave(const QString &mode, const QString &from, const QString &to)
{
    TGlobalVariablesSetup setup;
    setup.CPUMeasureMilliseconds = 0;
    TGlobalVariables model(setup);
    THost host;
    TKVO_File_Routines routines(model, host);
    const QFileInfo info(from);
    routines.FileInfo.NamePreset = true;
    routines.FileInfo.PresetDirectory = info.absolutePath() + QLatin1Char('/');
    routines.FileInfo.PresetName = info.fileName();
    if (!routines.LoadRun(1, true) || model.FileData.SampleCount[1] != Lines)
        return -1;
    bool ok = false;
    const auto t0 = Clock::now();
    if (mode == QLatin1String("all")) {
        ok = routines.SaveAllChannels(1, to);
    } else {
        ok = routines.ShowSavePanel(1, 1, -1, -1) && routines.WriteRun(1, to);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    return ok ? seconds : -1;
}

// Runs before the benchmark main when DAXO_BENCH_SAVE is set: measure once, print
// "seconds bytes", leave.
struct TMeasuringProcess {
    TMeasuringProcess()
    {
        const char *mode = std::getenv("DAXO_BENCH_SAVE");
        if (!mode)
            return;
        const char *from = std::getenv("DAXO_BENCH_FROM");
        const char *to = std::getenv("DAXO_BENCH_TO");
        if (!from || !to)
            std::_Exit(2);
        const double seconds =
            std::strcmp(mode, "copy") == 0
                ? CopyWithSync(from, to)
                : LoadAndSave(QString::fromLocal8Bit(mode), QString::fromLocal8Bit(from),
                              QString::fromLocal8Bit(to));
        if (seconds < 0)
            std::_Exit(1);
        std::printf("%.6f %lld\n", seconds, static_cast<long long>(QFileInfo(to).size()));
        std::fflush(stdout);
        std::_Exit(0);
    }
};
const TMeasuringProcess kMeasuringProcess;

} // namespace
