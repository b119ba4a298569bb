// Chart redraws on hour-long logs: four runs of one hour at 100 Hz (360,000 samples each), each
// with speed and eight channels, on nine stacked axes in a 1600 x 900 chart, rendered into the
// plot's offscreen buffers and shown. What the user waits for is the redraw after a zoom or
// pan (new range: the envelopes are recomputed, then drawn), the pyramid build when a file is
// opened, the thinning of the map's tracks, and a cursor step. The anchors, measured in the same
// run: the same chart fed every sample, with the chart kit's own per-pixel sampling and without
// it, and the bare axes. Targets: full-range redraw through the level-of-detail layer at most
// 30 ms median and at least 15 times faster than every sample.
//
// Each benchmark builds its own chart and reports the first redraw of that chart apart
// (first_ms) and the median of the rest (median_ms).
#include <benchmark/benchmark.h>

#include "BenchApp.h"

#include "platform/chart/CursorLayer.h"
#include "platform/chart/LodGraph.h"
#include "platform/chart/PathDecimator.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

namespace
{
constexpr int kRuns = 4;
constexpr int kTraces = 9; // speed and eight channels
constexpr std::size_t kSamples = 360000;
constexpr double kSeconds = 3600.0;

QApplication &App()
{
    return bench::App();
}

// The logged data: per run one time base, per trace a signal with the wiggle of real data
// (slow laps, faster swings, sensor noise) so that every pixel column has some extent.
struct TLog {
    std::vector<double> x[kRuns];
    std::vector<double> y[kRuns][kTraces];
};

const TLog &Log()
{
    static const TLog log = [] {
        TLog l;
        std::mt19937 rng(42);
        std::normal_distribution<double> noise(0.0, 1.0);
        for (int r = 0; r < kRuns; ++r) {
            l.x[r].resize(kSamples);
            for (std::size_t i = 0; i < kSamples; ++i)
                l.x[r][i] = double(i) * kSeconds / double(kSamples);
            for (int t = 0; t < kTraces; ++t) {
                std::vector<double> &y = l.y[r][t];
                y.resize(kSamples);
                const double lap = 90.0 + 3 * r, phase = 0.7 * t + 0.2 * r;
                for (std::size_t i = 0; i < kSamples; ++i) {
                    const double s = l.x[r][i];
                    y[i] = 100 + 80 * std::sin(2 * M_PI * s / lap + phase) +
                           15 * std::sin(2 * M_PI * s / 7.3 + phase) + 2 * noise(rng);
                }
            }
        }
        return l;
    }();
    return log;
}

std::vector<std::shared_ptr<const TLodSeries>> BuildSeries()
{
    const TLog &log = Log();
    std::vector<std::shared_ptr<const TLodSeries>> series;
    for (int r = 0; r < kRuns; ++r) {
        const TLodSeries::TSharedX x = TLodSeries::ShareX(log.x[r]);
        for (int t = 0; t < kTraces; ++t)
            series.push_back(std::make_shared<const TLodSeries>(x, log.y[r][t]));
    }
    return series;
}

// EveryPoint: the chart kit's graphs hold every sample and thin them per pixel themselves
// (their default adaptive sampling); EveryPointUnsampled: the same with that sampling off, every
// segment drawn. Nothing: the axes alone, the floor of any redraw.
enum class TFeed { Lod, EveryPoint, EveryPointUnsampled, Nothing };

// The chart: nine axis rects stacked, one per trace kind, the four runs in each.
class TChart
{
public:
    TChart(TFeed feed, bool antialiased)
    {
        plot.resize(1600, 900);
        plot.plotLayout()->clear();
        auto *margins = new QCPMarginGroup(&plot);
        const QColor colours[kRuns] = {Qt::red, Qt::blue, Qt::darkGreen, Qt::magenta};
        for (int t = 0; t < kTraces; ++t) {
            auto *rect = new QCPAxisRect(&plot);
            plot.plotLayout()->addElement(t, 0, rect);
            rect->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
            rect->axis(QCPAxis::atLeft)->setRange(0, 200);
            rect->axis(QCPAxis::atBottom)->setTickLabels(t + 1 == kTraces);
            rects.push_back(rect);
        }
        if (antialiased)
            plot.setAntialiasedElements(QCP::aePlottables);
        else
            plot.setNotAntialiasedElements(QCP::aeAll);

        const TLog &log = Log();
        if (feed == TFeed::Lod)
            series = BuildSeries();
        for (int r = 0; r < kRuns; ++r) {
            for (int t = 0; t < kTraces; ++t) {
                QCPAxis *key = rects[std::size_t(t)]->axis(QCPAxis::atBottom);
                QCPAxis *value = rects[std::size_t(t)]->axis(QCPAxis::atLeft);
                QCPGraph *graph;
                if (feed == TFeed::Nothing) {
                    continue;
                } else if (feed == TFeed::Lod) {
                    lod.push_back(std::make_unique<TLodGraph>(key, value));
                    lod.back()->SetSeries(series[std::size_t(r * kTraces + t)]);
                    graph = lod.back()->Graph();
                } else {
                    graph = plot.addGraph(key, value);
                    QVector<QCPGraphData> points;
                    points.resize(qsizetype(kSamples));
                    for (std::size_t i = 0; i < kSamples; ++i)
                        points[qsizetype(i)] = QCPGraphData(log.x[r][i], log.y[r][t][i]);
                    graph->data()->set(points, true);
                    graph->setAdaptiveSampling(feed == TFeed::EveryPoint);
                }
                graph->setPen(QPen(colours[r], 1));
            }
        }
        cursorLayer = std::make_unique<TCursorLayer>(plot);
        for (QCPAxisRect *rect : rects) {
            auto *line = new QCPItemStraightLine(&plot);
            line->setClipAxisRect(rect);
            line->point1->setAxes(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
            line->point2->setAxes(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
            line->setPen(QPen(Qt::black));
            cursorLayer->Adopt(*line);
            cursor.push_back(line);
        }
        SetCursor(0);
        plot.show();
    }

    void SetRange(double lo, double hi)
    {
        for (QCPAxisRect *rect : rects)
            rect->axis(QCPAxis::atBottom)->setRange(lo, hi);
    }

    void SetCursor(double x)
    {
        for (QCPItemStraightLine *line : cursor) {
            line->point1->setCoords(x, 0);
            line->point2->setCoords(x, 1);
        }
    }

    // What a zoom or pan costs: the replot into the buffers and the repaint from them.
    void Redraw() { plot.replot(QCustomPlot::rpImmediateRefresh); }

    // The application must exist before the first widget.
    const bool appReady = (App(), true);
    QCustomPlot plot;
    std::vector<QCPAxisRect *> rects;
    std::vector<std::shared_ptr<const TLodSeries>> series;
    std::vector<std::unique_ptr<TLodGraph>> lod;
    std::unique_ptr<TCursorLayer> cursorLayer;
    std::vector<QCPItemStraightLine *> cursor;
};

// Times each iteration; the first apart, the median of the rest as a counter.
template <class F> void Timed(benchmark::State &state, F &&step)
{
    std::vector<double> ms;
    int i = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        step(i++);
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    if (ms.empty())
        return;
    state.counters["first_ms"] = ms.front();
    std::vector<double> rest(ms.begin() + (ms.size() > 1 ? 1 : 0), ms.end());
    std::nth_element(rest.begin(), rest.begin() + std::ptrdiff_t(rest.size() / 2), rest.end());
    state.counters["median_ms"] = rest[rest.size() / 2];
}

// The whole hour in view; every iteration a new range (alternately the hour and the hour with
// a hair of margin) so the envelopes are recomputed as after Zoom Out Full.
void FullRedraw(benchmark::State &state, TFeed feed, bool antialiased)
{
    TChart chart(feed, antialiased);
    Timed(state, [&](int i) {
        const double margin = i % 2 ? 0.01 : 0.0;
        chart.SetRange(-margin, kSeconds + margin);
        chart.Redraw();
    });
}

// Ten seconds in view (1,000 samples a trace), panned by a second every iteration.
void ZoomedRedraw(benchmark::State &state, TFeed feed, bool antialiased)
{
    TChart chart(feed, antialiased);
    Timed(state, [&](int i) {
        const double lo = 1800.0 + (i % 50);
        chart.SetRange(lo, lo + 10.0);
        chart.Redraw();
    });
}

// Opening a file: the pyramids of all 36 traces, from the run's arrays.
void PyramidBuild(benchmark::State &state)
{
    Log();
    std::size_t bytes = 0;
    Timed(state, [&](int) {
        const auto series = BuildSeries();
        bytes = 0;
        for (const auto &s : series)
            bytes += s->OwnBytes();
        benchmark::DoNotOptimize(series.data());
    });
    const double xBytes = double(kRuns) * kSamples * sizeof(double);
    state.counters["bytes_per_sample"] =
        (double(bytes) + xBytes) / (double(kRuns) * kTraces * kSamples);
}

// The share of the full-range redraw spent in the layer itself: the envelopes of the 36 traces
// at the chart's width, nothing drawn.
void EnvelopeOnly(benchmark::State &state)
{
    const auto series = BuildSeries();
    QVector<QCPGraphData> out;
    Timed(state, [&](int i) {
        const double margin = i % 2 ? 0.01 : 0.0;
        for (const auto &s : series) {
            out.clear();
            s->Envelope(-margin, kSeconds + margin, 1550, out);
        }
        benchmark::DoNotOptimize(out.data());
    });
    state.counters["points_per_trace"] = double(out.size());
}

// The map's share of a zoom: thinning the four runs' tracks (an hour each, laps of a circuit
// about 900 m across) for an 800 x 800 pixel view of the whole circuit.
void TrackThinning(benchmark::State &state)
{
    std::vector<double> east[kRuns], north[kRuns];
    for (int r = 0; r < kRuns; ++r) {
        for (std::size_t i = 0; i < kSamples; ++i) {
            const double a = 2 * M_PI * double(i) / 9000.0 + 0.1 * r; // a lap every 90 s
            east[r].push_back(450 * std::sin(a) + 60 * std::sin(3 * a) + 0.3 * r);
            north[r].push_back(300 * std::sin(2 * a) + 0.2 * std::sin(0.001 * double(i)));
        }
    }
    const TPathDecimator thinning(800.0 / 1100.0, 800.0 / 1100.0);
    QVector<QCPCurveData> out;
    Timed(state, [&](int) {
        qsizetype kept = 0;
        for (int r = 0; r < kRuns; ++r) {
            out.clear();
            thinning.Decimate(east[r], north[r], out);
            kept += out.size();
        }
        state.counters["points_kept"] = double(kept);
    });
}

// A cursor step on the full-range chart: only the cursor's layer is redrawn and the widget
// repainted from the buffers. The anchor is the full replot the step would cost otherwise.
void CursorStep(benchmark::State &state, bool layerOnly)
{
    TChart chart(TFeed::Lod, false);
    chart.SetRange(0, kSeconds);
    chart.Redraw();
    Timed(state, [&](int i) {
        chart.SetCursor(100.0 + i);
        if (layerOnly) {
            chart.cursorLayer->Replot();
            chart.plot.repaint();
        } else {
            chart.Redraw();
        }
    });
}
} // namespace

BENCHMARK_CAPTURE(FullRedraw, lod, TFeed::Lod, false)
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FullRedraw, axes_only, TFeed::Nothing, false)
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FullRedraw, every_point, TFeed::EveryPoint, false)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FullRedraw, every_point_unsampled, TFeed::EveryPointUnsampled, false)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FullRedraw, lod_antialiased, TFeed::Lod, true)
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FullRedraw, every_point_antialiased, TFeed::EveryPoint, true)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FullRedraw, every_point_unsampled_antialiased, TFeed::EveryPointUnsampled, true)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ZoomedRedraw, lod, TFeed::Lod, false)
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ZoomedRedraw, every_point, TFeed::EveryPoint, false)
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(EnvelopeOnly)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(TrackThinning)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(PyramidBuild)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CursorStep, cursor_layer, true)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CursorStep, full_replot, false)->Iterations(20)->Unit(benchmark::kMillisecond);
