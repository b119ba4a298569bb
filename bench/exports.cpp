// The exports as the user waits for them, each measured in a fresh process (this executable
// started again with DAXO_BENCH_EXPORT set), beside an anchor measured the same way:
//
//   kml_export   4 runs of one hour at 100 Hz (360,000 samples each, thinned to 55,000 points)
//                through ExportKml, against "bare": the same bytes made by the plainest code
//                (to_chars and string appends) and written with one write and fdatasync, as the
//                safe save syncs its file. Goal: <= 0.4 s and <= 1.5 x bare.
//   kml_import   one track of 220,000 points read, checked and made the main run
//                (ImportKmlFile), against python3's xml.etree parsing the same file and turning
//                its coordinates into floats (timed inside python). Goal: <= 0.3 s and faster.
//   mapping      360,000 lines of mapping text ("Every 100 Hz" on an hour at 100 Hz) through
//                ExportMappingText. Goal: <= 0.4 s.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "config/exports/KmlExport.h"
#include "config/exports/MappingText.h"
#include "core/model/GlobalVariables.h"
#include "platform/Progress.h"

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int HourAt100Hz = 360000;
constexpr int ImportPoints = 220000;

QString Self()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

struct TFixture {
    std::unique_ptr<QTemporaryDir> Dir;
    QString ImportFile;

    TFixture()
    {
        Dir = std::make_unique<QTemporaryDir>(QFileInfo(Self()).absolutePath() +
                                              QStringLiteral("/exports-XXXXXX"));
        // One track of 220,000 points, as a globe viewer writes it: one line per point.
        ImportFile = Dir->filePath(QStringLiteral("track.kml"));
        std::FILE *f = std::fopen(QFile::encodeName(ImportFile).constData(), "wb");
        std::fputs(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/"
            "kml/2.2\">\n<Document><name>track</name>\n<Placemark><name>run</name>\n"
            "<LineString><tessellate>1</tessellate><coordinates>\n",
            f);
        for (int i = 0; i < ImportPoints; ++i)
            std::fprintf(f, "%.7f,%.7f,%.2f\n", -1.0 + 0.01 * std::sin(i * 1e-4),
                         51.5 + 0.01 * std::cos(i * 1e-4), 100.0 + std::sin(i * 1e-3));
        std::fputs("</coordinates></LineString></Placemark>\n</Document></kml>\n", f);
        std::fclose(f);
    }
};

TFixture &Fixture()
{
    static TFixture fixture;
    return fixture;
}

double RunChild(const QString &mode, const QString &file)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DAXO_BENCH_EXPORT"), mode);
    env.insert(QStringLiteral("DAXO_BENCH_FILE"), file);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), Fixture().Dir->filePath(QStringLiteral("cfg")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), Fixture().Dir->filePath(QStringLiteral("data")));
    child.setProcessEnvironment(env);
    child.start(Self(), {QStringLiteral("--benchmark_filter=^Measure/")});
    child.waitForFinished(-1);
    const QByteArray out = child.readAllStandardOutput();
    const qsizetype at = out.indexOf("RESULT ");
    bool ok = false;
    const double seconds = at < 0 ? -1 : out.mid(at + 7).split('\n').value(0).toDouble(&ok);
    return child.exitCode() == 0 && ok ? seconds : -1;
}

double RunPython(const QString &file)
{
    const char *script = R"(
import sys, time, xml.etree.ElementTree as ET
t0 = time.perf_counter()
root = ET.parse(sys.argv[1]).getroot()
ns = '{http://www.opengis.net/kml/2.2}'
c = next(root.iter(ns + 'LineString')).find(ns + 'coordinates').text
pts = [[float(v) for v in p.split(',')] for p in c.split()]
assert len(pts) == 220000
print(time.perf_counter() - t0)
)";
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(script), file});
    python.waitForFinished(-1);
    bool ok = false;
    const double seconds = python.readAllStandardOutput().trimmed().toDouble(&ok);
    return python.exitCode() == 0 && ok ? seconds : -1;
}

void BM_KmlExport(benchmark::State &state)
{
    // The same name in two folders: the document carries its file's name.
    const QString ours = Fixture().Dir->filePath(QStringLiteral("ours/runs.kml"));
    const QString bare = Fixture().Dir->filePath(QStringLiteral("bare/runs.kml"));
    QDir().mkpath(QFileInfo(ours).path());
    QDir().mkpath(QFileInfo(bare).path());
    double best = 1e30, anchor = 1e30;
    for (auto _ : state) {
        const double s = RunChild(QStringLiteral("kml_export"), ours);
        const double b = RunChild(QStringLiteral("kml_bare"), bare);
        QFile a(ours), c(bare);
        if (s < 0 || b < 0 || !a.open(QIODevice::ReadOnly) || !c.open(QIODevice::ReadOnly) ||
            a.readAll() != c.readAll()) {
            state.SkipWithError("a measuring process failed, or the two texts differ");
            return;
        }
        state.SetIterationTime(s);
        best = std::min(best, s);
        anchor = std::min(anchor, b);
    }
    state.counters["export_ms"] = best * 1e3;
    state.counters["bare_ms"] = anchor * 1e3;
    state.counters["ratio"] = best / anchor;
    state.counters["MB"] = static_cast<double>(QFileInfo(ours).size()) / 1e6;
}
BENCHMARK(BM_KmlExport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_KmlImport(benchmark::State &state)
{
    double best = 1e30, python = 1e30;
    for (auto _ : state) {
        const double s = RunChild(QStringLiteral("kml_import"), Fixture().ImportFile);
        const double p = RunPython(Fixture().ImportFile);
        if (s < 0 || p < 0) {
            state.SkipWithError("a measuring process failed");
            return;
        }
        state.SetIterationTime(s);
        best = std::min(best, s);
        python = std::min(python, p);
    }
    state.counters["import_ms"] = best * 1e3;
    state.counters["python_ms"] = python * 1e3;
    state.counters["python_over_import"] = python / best;
}
BENCHMARK(BM_KmlImport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MappingText(benchmark::State &state)
{
    const QString out = Fixture().Dir->filePath(QStringLiteral("route.txt"));
    double best = 1e30;
    for (auto _ : state) {
        const double s = RunChild(QStringLiteral("mapping"), out);
        if (s < 0) {
            state.SkipWithError("the measuring process failed");
            return;
        }
        state.SetIterationTime(s);
        best = std::min(best, s);
    }
    state.counters["export_ms"] = best * 1e3;
    state.counters["MB"] = static_cast<double>(QFileInfo(out).size()) / 1e6;
}
BENCHMARK(BM_MappingText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- The measuring processes ----------------------------------------------------------------

// Four hour-long 100 Hz runs in slots 1..4 (and the first in the working slot).
void FillRuns(TGlobalVariables &model)
{
    for (int slot = 0; slot <= 4; ++slot) {
        TStandardChannel &c = model.StandardChannel;
        for (int id : {int(ChTime), int(ChLatitude), int(ChLongitude), int(ChHeight), int(ChSpeed),
                       int(ChHeading), int(ChTriggerFlag)})
            c.SetSampleCount(id, slot, HourAt100Hz);
        for (int i = 0; i < HourAt100Hz; ++i) {
            c.Time.SetValue(slot, i, 8 * 3600.0 + i * 0.01);
            c.Latitude.SetValue(slot, i, 3090.0 + 0.5 * std::sin(i * 1e-4 + slot));
            c.Longitude.SetValue(slot, i, 60.0 + 0.5 * std::cos(i * 1e-4 + slot));
            c.Height.SetValue(slot, i, 120.0 + std::sin(i * 1e-3));
            c.Speed.SetValue(slot, i, 80.0 + 40.0 * std::sin(i * 3e-4));
            c.Heading.SetValue(slot, i, std::fmod(i * 0.02, 360.0));
        }
        model.FileData.SetSampleCount(slot, HourAt100Hz);
        model.FileData.SetLogRate(slot, 100);
        model.FileData.SetFileName(slot, QStringLiteral("run %1.kvo").arg(slot));
    }
}

TKmlExport Request(const QString &file)
{
    TKmlExport request;
    request.FileName = file;
    // Beside the two output folders, so both texts name the same icons.
    request.IconFolder =
        QDir::cleanPath(QFileInfo(file).absolutePath() + QStringLiteral("/../icons"));
    for (int slot = 1; slot <= 4; ++slot)
        request.Runs.push_back({slot, 0.0, 0.0, std::nullopt});
    return request;
}

// Six decimals through integer digits, the quickest plain way (rounded half away from zero).
void Fixed6(std::string &out, double v)
{
    double scaled = std::round(v * 1e6);
    if (scaled < 0) {
        out += '-';
        scaled = -scaled;
    }
    const auto whole = static_cast<unsigned long long>(scaled);
    char buffer[32];
    char *end = std::to_chars(buffer, buffer + 24, whole / 1000000ULL).ptr;
    *end++ = '.';
    unsigned long long fraction = whole % 1000000ULL;
    for (int i = 5; i >= 0; --i, fraction /= 10)
        end[i] = static_cast<char>('0' + fraction % 10);
    out.append(buffer, end + 6);
}

// The same document with nothing but appends: the floor of writing this text.
double BareKml(const TGlobalVariables &model, const QString &file)
{
    const auto t0 = Clock::now();
    const TKmlExport request = Request(file);
    const std::string href =
        "file://" + QFile::encodeName(request.IconFolder).toStdString() + "/circuit.ico";
    std::string out;
    out.reserve(8 << 20);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://earth."
           "google.com/kml/2.0\">\n<Folder>\n<name>" +
           QFileInfo(file).fileName().toStdString() +
           "</name>\n<open>1</open>\n<Folder>\n<name>Tracks</name>\n<open>1</open>";
    for (const TKmlRun &run : request.Runs) {
        const auto &lat = model.StandardChannel.Latitude.GetData(run.Slot);
        const auto &lon = model.StandardChannel.Longitude.GetData(run.Slot);
        const auto &height = model.StandardChannel.Height.GetData(run.Slot);
        out += "\n<Placemark>\n<name>run " + std::to_string(run.Slot) +
               ".kvo</name>\n<LookAt>\n<longitude>";
        Fixed6(out, -lon[0] / 60.0);
        out += "</longitude>\n<latitude>";
        Fixed6(out, lat[0] / 60.0);
        out += "</latitude>\n<range>5000</range>\n<tilt>0</tilt>\n<heading>0</heading>\n</LookAt>\n"
               "<Style>\n<LineStyle>\n<color>FF0000FF</color>\n<width>1</width>\n</LineStyle>\n"
               "<PolyStyle>\n<outline>1</outline>\n<fill>0</fill>\n</PolyStyle>\n<IconStyle>\n"
               "<Icon>\n<href>" +
               href +
               "</href>\n<x>96</x>\n<y>160</y>\n<w>32</w>\n<h>32</h>\n</Icon>\n</IconStyle>\n"
               "</Style>\n<LineString>\n<extrude>0</extrude>\n<altitudeMode>clampedToGround"
               "</altitudeMode>\n<coordinates>";
        // The export's thinning: point k is sample trunc(k x count / limit).
        for (int k = 0; k < KmlPointLimit; ++k) {
            const auto i = static_cast<size_t>(static_cast<int64_t>(k) * HourAt100Hz / KmlPointLimit);
            Fixed6(out, -lon[i] / 60.0);
            out += ',';
            Fixed6(out, lat[i] / 60.0);
            out += ',';
            Fixed6(out, height[i]);
            out += ' ';
        }
        out += "</coordinates>\n</LineString>\n</Placemark>";
    }
    out += "\n</Folder>\n</Folder>\n</kml>\n";
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, out.data(), out.size()) != static_cast<ssize_t>(out.size()) ||
        ::fdatasync(fd) != 0)
        return -1;
    ::close(fd);
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

double Measure(const char *mode, const QString &file)
{
    TGlobalVariablesSetup setup;
    setup.CPUMeasureMilliseconds = 0;
    TGlobalVariables model(setup);
    TNullProgress progress;
    // Any track, for measuring a large file by hand (peak memory with /usr/bin/time -v):
    // DAXO_BENCH_EXPORT=kml_import_any DAXO_BENCH_FILE=big.kml bench_exports
    //   --benchmark_filter=^Measure/
    if (std::strcmp(mode, "kml_import_any") == 0) {
        const auto t0 = Clock::now();
        const TKmlReadResult r = ImportKmlFile(model, file);
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        std::printf("POINTS %d\n", model.FileData.GetSampleCount(1));
        return r.Ok ? s : -1;
    }
    if (std::strcmp(mode, "kml_import") == 0) {
        const auto t0 = Clock::now();
        const TKmlReadResult r = ImportKmlFile(model, file);
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        return r.Ok && model.FileData.GetSampleCount(1) == ImportPoints ? s : -1;
    }
    FillRuns(model);
    if (std::strcmp(mode, "kml_bare") == 0) {
        return BareKml(model, file);
    }
    if (std::strcmp(mode, "kml_export") == 0) {
        const TKmlExport request = Request(file);
        const auto t0 = Clock::now();
        const bool ok = ExportKml(model, request, progress).Ok;
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        return ok ? s : -1;
    }
    if (std::strcmp(mode, "mapping") == 0) {
        const auto t0 = Clock::now();
        const bool ok = ExportMappingText(model, MappingEvery100Hz, file, progress).Ok;
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        return ok && QFileInfo(file).size() > HourAt100Hz * 40LL ? s : -1;
    }
    return -1;
}

// In a measuring process (DAXO_BENCH_EXPORT set) the one benchmark "Measure" measures once,
// prints "RESULT seconds" and leaves. It runs from the benchmark main, once every static text
// table of the program has been registered, as in the program itself.
void BM_Measure(benchmark::State &state)
{
    for (auto _ : state) {
    }
    const char *mode = std::getenv("DAXO_BENCH_EXPORT");
    const char *file = std::getenv("DAXO_BENCH_FILE");
    if (!mode || !file)
        std::_Exit(2);
    const double seconds = Measure(mode, QString::fromLocal8Bit(file));
    if (seconds < 0)
        std::_Exit(1);
    std::printf("RESULT %.6f\n", seconds);
    std::fflush(stdout);
    std::_Exit(0);
}

struct TMeasuringProcess {
    TMeasuringProcess()
    {
        if (std::getenv("DAXO_BENCH_EXPORT"))
            benchmark::RegisterBenchmark("Measure", BM_Measure)->Iterations(1);
    }
};
const TMeasuringProcess kMeasuringProcess;

} // namespace
