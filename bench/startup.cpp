// Start-up to a shown main window: starts the Release program offscreen with
// DAXO_QUIT_WHEN_SHOWN=1, which makes it print "shown" and quit as soon as the main window is
// shown, and times the launch up to that line. Target: under 0.5 s. The same start with a large
// settings file (20,000 sections of ten values, 10 MB: years of live-window and maths-channel
// settings) runs beside the ordinary start, its anchor: the file's size may cost its one read,
// not a cost per setting looked up.
#include <benchmark/benchmark.h>

#include "BenchApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace
{
QCoreApplication &App()
{
    return bench::App();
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
    auto environment = [&] {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("DAXO_QUIT_WHEN_SHOWN"), QStringLiteral("1"));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        return env;
    };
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
BENCHMARK_CAPTURE(StartUp, daxo_tools_large_settings, "daxo-tools", false, 20000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(StartUp, tarvik_tools, "tarvik-tools", false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);
