#pragma once
// What every benchmark executable shares (bench/BenchMain.cpp): one application object, made
// by main() before the first benchmark and destroyed when main() returns, and a settings, data
// and runtime folder of its own, so no benchmark reads or changes the user's settings.
#include <QApplication>

#include <functional>

namespace bench
{
// The application main() made.
QApplication &App();
// Runs `f` after the last benchmark, before the application goes: for objects a benchmark
// keeps beyond one run (windows especially), which must not outlive the application.
void AtEnd(std::function<void()> f);
} // namespace bench
