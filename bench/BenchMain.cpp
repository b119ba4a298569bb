// The benchmarks' main(): Google Benchmark's own, with the application object owned here.
// A function-static QApplication is destroyed during static teardown, after the platform's
// devices are gone, and crashed some benchmarks at exit; here it ends when main() returns.
#include "BenchApp.h"

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
QApplication *TheApp = nullptr;

std::vector<std::function<void()>> &EndActions()
{
    static std::vector<std::function<void()>> actions;
    return actions;
}

std::map<std::string, std::function<int()>> &Children()
{
    static std::map<std::string, std::function<int()>> children;
    return children;
}
} // namespace

namespace bench
{
QApplication &App()
{
    return *TheApp;
}

void AtEnd(std::function<void()> f)
{
    EndActions().push_back(std::move(f));
}

TChild::TChild(const char *name, std::function<int()> run)
{
    Children()[name] = std::move(run);
}

QList<QByteArray> RunChild(const char *name, const QProcessEnvironment &environment)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DAXO_BENCH_CHILD"), QString::fromLatin1(name));
    for (const QString &key : environment.keys())
        env.insert(key, environment.value(key));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(), {});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0)
        return {};
    return child.readAllStandardOutput().simplified().split(' ');
}
} // namespace bench

int main(int argc, char **argv)
{
    // Settings, data and the port folder in a folder of this run's own: the user's settings
    // never feed a figure and no benchmark leaves settings behind. Processes a benchmark
    // starts inherit it.
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    TheApp = &app;

    if (const QByteArray child = qgetenv("DAXO_BENCH_CHILD"); !child.isEmpty()) {
        const auto it = Children().find(child.toStdString());
        // Other benchmarks' children (started from static initialisers) never get here.
        if (it == Children().end())
            return 3;
        const int status = it->second();
        for (auto end = EndActions().rbegin(); end != EndActions().rend(); ++end)
            (*end)();
        std::fflush(stdout);
        TheApp = nullptr;
        return status;
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (auto it = EndActions().rbegin(); it != EndActions().rend(); ++it)
        (*it)();
    EndActions().clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TheApp = nullptr;
    return 0;
}
