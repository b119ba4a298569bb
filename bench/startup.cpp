// Start-up to a shown main window: starts the Release program offscreen with
// DAXO_QUIT_WHEN_SHOWN=1, which makes it print "shown" and quit as soon as the main window is
// shown, and times the launch up to that line. Target: under 0.5 s.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace
{
QCoreApplication &App()
{
    static int argc = 1;
    static char name[] = "bench_startup";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

QString ProgramPath(const char *edition)
{
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QFileInfo(self).absolutePath() + QStringLiteral("/../bin/") + QLatin1String(edition);
}

void StartUp(benchmark::State &state, const char *edition, bool firstStart)
{
    App();
    const QString program = ProgramPath(edition);
    if (!QFileInfo::exists(program)) {
        state.SkipWithError("program not built");
        return;
    }
    QTemporaryDir home;
    auto environment = [&] {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("DAXO_QUIT_WHEN_SHOWN"), QStringLiteral("1"));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        return env;
    };
    for (auto _ : state) {
        if (firstStart) {
            // Every start sees an empty settings folder and writes all the defaults.
            state.PauseTiming();
            QDir(home.path() + QStringLiteral("/config")).removeRecursively();
            state.ResumeTiming();
        }
        QProcess process;
        process.setProcessEnvironment(environment());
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
} // namespace

BENCHMARK_CAPTURE(StartUp, daxo_tools, "daxo-tools", false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);
BENCHMARK_CAPTURE(StartUp, daxo_tools_first_start, "daxo-tools", true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);
BENCHMARK_CAPTURE(StartUp, tarvik_tools, "tarvik-tools", false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);
