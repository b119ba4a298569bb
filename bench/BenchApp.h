#pragma once
// What every benchmark executable shares (bench/BenchMain.cpp): one application object, made
// by main() before the first benchmark and destroyed when main() returns, and a settings, data
// and runtime folder of its own, so no benchmark reads or changes the user's settings.
#include <QApplication>

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>

#include <functional>

namespace bench
{
// The application main() made.
QApplication &App();
// Runs `f` after the last benchmark, before the application goes: for objects a benchmark
// keeps beyond one run (windows especially), which must not outlive the application.
void AtEnd(std::function<void()> f);

// A measurement made in a process of its own, so that it is a first run in a fresh program:
// this executable started again with DAXO_BENCH_CHILD naming the child. Its main() then makes
// the application and the settings folder as usual, runs the child's function instead of the
// benchmarks and exits with what it returns. Declare one at namespace scope.
struct TChild {
    TChild(const char *name, std::function<int()> run);
};
// Starts the child `name` with `environment` added and waits for it; its standard output split
// at white space, or an empty list when it failed (its standard error is passed on).
QList<QByteArray> RunChild(const char *name, const QProcessEnvironment &environment = {});
} // namespace bench
