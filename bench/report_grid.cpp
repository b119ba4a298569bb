// Showing the report generator's result grid: 5,000 result rows of 37 columns (a long batch
// report), from the model reset the window does after a run to the first paint of the view, as
// the user waits for it.
//
//   BM_GridFirstPaint   the first reset and paint of the process (fonts, styles, caches cold)
//   BM_EmptyGridPaint   anchor: the same view painting the same rows with no text in them
//   BM_GridResetPaint   reset and paint, repeated
//
// Target: at most 100 ms for the first paint.
#include <benchmark/benchmark.h>

#include "BenchApp.h"

#include "report/ReportEngine.h"
#include "report/ResultGrid.h"
#include "report/ui/ResultGridModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>

#include <memory>

namespace
{
constexpr int Rows = 5000;

struct TGridUnderTest {
    TTestConditions Conditions;
    TMemoryStoreSet Stores;
    TReportEngine Engine{Conditions, Stores, Rows + 1};
    TResultGrid Grid{Engine};
    TResultGridModel Model{Grid};
    QTableView View;

    explicit TGridUnderTest(bool withText)
    {
        TResultTable &t = Engine.Table;
        for (int c = 0; c < ResultColumnCount; ++c) {
            t.Columns[static_cast<size_t>(c)].ColType = c == 3 ? 24 : (c == 4 ? 23 : 1);
            t.SetText(c, 0, QStringLiteral("Column %1\n(s)").arg(c));
        }
        for (int r = 1; withText && r <= Rows; ++r) {
            t.SetText(0, r, QStringLiteral("Speed End"));
            t.SetText(1, r, QString::number(r));
            t.SetText(2, r, QString::number(r * 0.013, 'f', 2));
            t.SetCell(3, r, {QString(), TCellKind::UseBox, 0, 0});
            t.SetCell(4, r, {QStringLiteral("GRAPH"), TCellKind::Graph, 0, 0});
            for (int c = 5; c < ResultColumnCount; ++c)
                t.SetText(c, r, QString::number(r * 0.5 + c, 'f', 2));
        }
        t.Row = t.RowsWritten = Rows;
        View.setModel(&Model);
        View.setItemDelegate(new TResultGridDelegate(&View));
        View.verticalHeader()->hide();
        View.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        View.verticalHeader()->setDefaultSectionSize(20);
        View.horizontalHeader()->setMinimumHeight(50);
        View.resize(1600, 900);
        View.show();
        QCoreApplication::processEvents();
    }

    void ResetAndPaint()
    {
        Model.Rebuild();
        View.scrollToBottom(); // the newest rows, where the run ended
        View.repaint();
    }
};

QApplication &App()
{
    return bench::App();
}

void BM_GridFirstPaint(benchmark::State &state)
{
    App();
    TGridUnderTest grid(true);
    for (auto _ : state)
        grid.ResetAndPaint();
}
BENCHMARK(BM_GridFirstPaint)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_EmptyGridPaint(benchmark::State &state)
{
    App();
    TGridUnderTest grid(false);
    for (auto _ : state)
        grid.ResetAndPaint();
}
BENCHMARK(BM_EmptyGridPaint)->Unit(benchmark::kMillisecond);

void BM_GridResetPaint(benchmark::State &state)
{
    App();
    TGridUnderTest grid(true);
    for (auto _ : state)
        grid.ResetAndPaint();
}
BENCHMARK(BM_GridResetPaint)->Unit(benchmark::kMillisecond);
} // namespace
