// Start-up to a shown main window: starts the Release program offscreen with
// DAXO_QUIT_WHEN_SHOWN=1, which makes it print "shown" and quit at the first event-loop turn
// after the main window's first paint, and times the launch up to that line. Target: under 0.5 s.
// The same start with a large settings file (20,000 sections of ten values, 10 MB: years of
// live-window and maths-channel settings) runs beside the ordinary start, its anchor: the file's
// size may cost its one read, not a cost per setting looked up.
//
// StartUpVsHello alternates the program's start with a Qt widgets hello-world's
// (bench/hello/HelloWindow.cpp, which prints "shown" at the same point) and reports the median
// of each, the first start of each and "ratio" = program / hello-world (target at most 1.5).
//
// StartUpToWholeDesktop times the same start (DAXO_QUIT_WHEN_SHOWN=desktop) to the main window's
// first paint ("shown_ms") and on to the paint of the last window the start opens, the restored
// desktop's among them ("desktop_ms"): the whole desktop, not only the main window, is what the
// user waits for before working.
#include <benchmark/benchmark.h>

#include "BenchApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace
{
QCoreApplication &App()
{
    return bench::App();
}

// A start offscreen, in its own home folder, quitting at `quitWhen` (DAXO_QUIT_WHEN_SHOWN).
QProcessEnvironment StartEnvironment(const QTemporaryDir &home, const QString &quitWhen)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("DAXO_QUIT_WHEN_SHOWN"), quitWhen);
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    return env;
}

QString ProgramPath(const char *edition)
{
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QFileInfo(self).absolutePath() + QStringLiteral("/../bin/") + QLatin1String(edition);
}

void StartUp(benchmark::State &state, const char *edition, bool firstStart, int largeSections = 0)
{
    App();
    const QString program = ProgramPath(edition);
    if (!QFileInfo::exists(program)) {
        state.SkipWithError("program not built");
        return;
    }
    QTemporaryDir home;
    if (largeSections > 0) {
        const QString folder = home.path() + QStringLiteral("/config/Halvern");
        QDir().mkpath(folder);
        QFile file;
        QByteArray text = "[Options]\nLanguage=dword:00000001\n";
        for (int s = 0; s < largeSections; ++s) {
            text += "[Live%20Windows\\Window%20" + QByteArray::number(s) + "]\n";
            for (int v = 0; v < 10; ++v)
                text += "Setting" + QByteArray::number(v) + "=\"a text of some length, " +
                        QByteArray::number(v) + "\"\n";
        }
        // The settings file is named after the application title.
        file.setFileName(folder + (QLatin1String(edition) == QLatin1String("daxo-tools")
                                       ? QStringLiteral("/DAXO Tools.ini")
                                       : QStringLiteral("/Tarvik Tools.ini")));
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
            state.SkipWithError("cannot write the settings file");
            return;
        }
        file.close();
        state.counters["settings_MB"] = double(text.size()) / 1e6;
    }
    const QProcessEnvironment env = StartEnvironment(home, QStringLiteral("1"));
    for (auto _ : state) {
        if (firstStart) {
            // Every start sees an empty settings folder and writes all the defaults.
            state.PauseTiming();
            QDir(home.path() + QStringLiteral("/config")).removeRecursively();
            state.ResumeTiming();
        }
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(program, {});
        QByteArray out;
        while (!out.contains("shown\n") && process.waitForReadyRead(20000))
            out += process.readAllStandardOutput();
        state.PauseTiming();
        const bool shown = out.contains("shown\n");
        if (!process.waitForFinished(20000) || process.exitCode() != 0 || !shown) {
            process.kill();
            process.waitForFinished();
            state.SkipWithError("the program did not show its window and quit");
            return;
        }
        state.ResumeTiming();
    }
}

// One start of `program` up to each of `lines` in turn ("shown", then maybe "desktop"), in ms
// from the launch (less the delay a line reports after its name); empty when it did not print
// them all and quit.
std::vector<double> StartOnceTo(const QString &program, const QProcessEnvironment &env,
                                const std::vector<QByteArray> &lines)
{
    QProcess process;
    process.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    process.start(program, {});
    QByteArray out;
    std::vector<double> at;
    while (at.size() < lines.size()) {
        // "desktop MS": the last window was drawn MS before the line.
        while (at.size() < lines.size() && out.contains(lines[at.size()])) {
            const qsizetype from = out.indexOf(lines[at.size()]) + lines[at.size()].size();
            const qsizetype end = out.indexOf('\n', from);
            if (end < 0)
                break;
            const double before = out.mid(from, end - from).trimmed().toDouble();
            at.push_back(double(t.nsecsElapsed()) / 1e6 - before);
        }
        if (at.size() == lines.size() || !process.waitForReadyRead(20000))
            break;
        out += process.readAllStandardOutput();
    }
    if (!process.waitForFinished(20000) || process.exitCode() != 0 || at.size() < lines.size()) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return at;
}

// One start of `program` up to its "shown" line, in ms; negative when it did not show and quit.
double StartOnce(const QString &program, const QProcessEnvironment &env)
{
    const std::vector<double> at = StartOnceTo(program, env, {"shown"});
    return at.empty() ? -1.0 : at.front();
}

double Median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

void StartUpVsHello(benchmark::State &state)
{
    App();
    const QString program = ProgramPath("daxo-tools");
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString hello = QFileInfo(self).absolutePath() + QStringLiteral("/hello_window");
    if (!QFileInfo::exists(program) || !QFileInfo::exists(hello)) {
        state.SkipWithError("program not built");
        return;
    }
    QTemporaryDir home;
    const QProcessEnvironment env = StartEnvironment(home, QStringLiteral("1"));
    // One start each first, so the settings the program writes on its first start are there.
    StartOnce(program, env);
    StartOnce(hello, env);
    std::vector<double> own, anchor;
    for (auto _ : state) {
        const double a = StartOnce(program, env);
        const double b = StartOnce(hello, env);
        if (a < 0 || b < 0) {
            state.SkipWithError("a program did not show its window and quit");
            return;
        }
        own.push_back(a);
        anchor.push_back(b);
    }
    state.counters["program_ms"] = Median(own);
    state.counters["hello_ms"] = Median(anchor);
    state.counters["ratio"] = Median(own) / Median(anchor);
}

void StartUpToWholeDesktop(benchmark::State &state)
{
    App();
    const QString program = ProgramPath("daxo-tools");
    if (!QFileInfo::exists(program)) {
        state.SkipWithError("program not built");
        return;
    }
    QTemporaryDir home;
    const QProcessEnvironment env = StartEnvironment(home, QStringLiteral("desktop"));
    StartOnceTo(program, env, {"shown", "desktop"});
    std::vector<double> shown, desktop;
    for (auto _ : state) {
        const std::vector<double> at = StartOnceTo(program, env, {"shown", "desktop"});
        if (at.empty()) {
            state.SkipWithError("the program did not show its windows and quit");
            return;
        }
        shown.push_back(at[0]);
        desktop.push_back(at[1]);
    }
    state.counters["shown_ms"] = Median(shown);
    state.counters["desktop_ms"] = Median(desktop);
}
} // namespace

BENCHMARK(StartUpVsHello)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(StartUpToWholeDesktop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK_CAPTURE(StartUp, daxo_tools, "daxo-tools", false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);
BENCHMARK_CAPTURE(StartUp, daxo_tools_first_start, "daxo-tools", true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);
BENCHMARK_CAPTURE(StartUp, daxo_tools_large_settings, "daxo-tools", false, 20000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(StartUp, tarvik_tools, "tarvik-tools", false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);
