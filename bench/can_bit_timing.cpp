// The bit-timing calculator's slowest question, as the user waits for it: 16 MHz controller,
// 10 kbit/s within 50 %, from Calculate to a drawn result grid. The window is already shown
// (its first show is not part of the wait). One iteration in a fresh process.
//
// The anchor is the search alone (no model, no view) measured in the same run.
#include <benchmark/benchmark.h>

#include "BenchApp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>

#include "setup/CanBitTimingModel.h"
#include "setup/ui/CANBaudRateCalc.h"

namespace
{
QApplication &App()
{
    return bench::App();
}

void BM_WorstCaseSearchToFilledView(benchmark::State &state)
{
    App();
    TCANBaudRateCalc calc;
    calc.show();
    QCoreApplication::processEvents();
    calc.findChild<QLineEdit *>(QStringLiteral("freq_edit"))->setText(QStringLiteral("10"));
    calc.findChild<QLineEdit *>(QStringLiteral("Tolerance_edit"))->setText(QStringLiteral("50"));
    auto *grid = calc.findChild<QTableView *>(QStringLiteral("Grid"));
    double seconds = 0, searchOnly = 0;
    int rows = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        calc.Calculate();
        grid->viewport()->repaint();
        QCoreApplication::processEvents();
        seconds = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        rows = calc.ResultModel()->rowCount();

        TBitTimingQuery q;
        q.RateKbit = *ParseExactDecimal(u"10");
        q.TolerancePercent = *ParseExactDecimal(u"50");
        t.restart();
        const auto found = SearchBitTimings(q);
        searchOnly = t.nsecsElapsed() / 1e9;
        if (int(found.size()) != rows)
            state.SkipWithError("the view does not show the search's rows");
    }
    state.counters["view_s"] = seconds;
    state.counters["search_only_s"] = searchOnly;
    state.counters["rows"] = rows;
}
} // namespace

BENCHMARK(BM_WorstCaseSearchToFilledView)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
