// One live sample through 20 open live windows of every kind, as the stream receiver delivers
// it (WM_NEWSAMPLE on the message hub), each window then repainted into an offscreen image.
// The goal: under 2 ms a sample, so 100 Hz costs less than a fifth of one core.
//
// Anchors in the same run: the same sample without any repaint (what the windows' value path
// costs), and the repaint alone (what drawing 20 windows costs when nothing changed).
#include <benchmark/benchmark.h>

#include "BenchApp.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>
#include <vector>

#include "core/model/GlobalVariables.h"
#include "link/LiveValues.h"
#include "live/ui/DAXODataMenu.h"
#include "live/ui/LiveWindow.h"
#include "platform/MessageHub.h"
#include "seams/Services.h"

namespace
{

struct TBench {
    TBench()
    {
        TGlobalVariablesSetup setup;
        setup.CPUMeasureMilliseconds = 0;
        CreateGlobalVariables(setup);
        GlobalVariables->SetRealTimeMode(1);
        GlobalVariables->DAXOType.LogRate = 100;
        Comms = &Values;
        Registry = std::make_unique<TDAXODataMenu>(Services, nullptr);
        // Four of each kind but the text window (three) and the line graph (five, one of them
        // with three traces): the mix a test engineer's desktop carries.
        const struct {
            uint8_t Type;
            int Channel;
            int Count;
        } mix[] = {{DisplayNumerical, 4, 4}, {DisplayText, 5, 3},    {DisplayMeter, 0, 2},
                   {DisplayLevelBar, 0, 2},  {DisplayCompass, 5, 4}, {DisplayLineGraph, 6, 5}};
        int n = 0;
        for (const auto &m : mix)
            for (int i = 0; i < m.Count; ++i, ++n) {
                TDAXOLiveData r;
                r.DisplayType = m.Type;
                r.Channel = m.Channel;
                r.Caption = QStringLiteral("w%1").arg(n);
                r.WindowRect = QRect(20 * n, 20 * n, 300, 250);
                r.SmoothLevel = i % 2 ? 4 : 0;
                r.BeepFlags = BeepAbove;
                r.HighValue = 1e9;
                if (m.Type == DisplayLineGraph && i == 0)
                    r.ExtraTraces = {{QStringLiteral("Heading"), 5}, {QStringLiteral("Speed"), 4}};
                Registry->CreateFromRecord(r);
            }
        for (int i = 0; i < Registry->Count(); ++i) {
            TLiveWindow *w = Registry->Window(i);
            // The format of an X11 backing store.
            Images.emplace_back(w->size(), QImage::Format_RGB32);
        }
    }
    ~TBench()
    {
        Registry.reset();
        Comms = nullptr;
        DestroyGlobalVariables();
    }

    void NextValues()
    {
        ++Index;
        const double t = Index / 100.0;
        Values.Time = 12 * 3600 + t;
        Values.Satellites = uint8_t(8 + Index % 5);
        Values.Velocity = 60 + 20 * std::sin(t / 7);
        Values.SpeedKnots = Values.Velocity / 1.852;
        Values.Heading = std::fmod(t * 10, 360);
        Values.Height = 85 + 3 * std::sin(t / 11);
    }

    void Repaint()
    {
        // The charts' queued replots run first, as the event loop would run them.
        QCoreApplication::sendPostedEvents();
        for (int i = 0; i < Registry->Count(); ++i) {
            QPainter p(&Images[size_t(i)]);
            Registry->Window(i)->render(&p);
        }
    }

    TComms Values;
    TServices Services;
    std::unique_ptr<TDAXODataMenu> Registry;
    std::vector<QImage> Images;
    long Index = 0;
};

TBench &Bench()
{
    // Its windows go before the application does.
    static std::unique_ptr<TBench> bench;
    if (!bench) {
        bench = std::make_unique<TBench>();
        bench::AtEnd([] { bench.reset(); });
    }
    return *bench;
}

void BM_SampleThrough20WindowsWithRepaint(benchmark::State &state)
{
    TBench &b = Bench();
    for (auto _ : state) {
        b.NextValues();
        TMessageHub::Instance().Send(WM_NEWSAMPLE);
        b.Repaint();
    }
    state.counters["windows"] = b.Registry->Count();
}
BENCHMARK(BM_SampleThrough20WindowsWithRepaint)->Unit(benchmark::kMicrosecond);

void BM_SampleThrough20WindowsValuesOnly(benchmark::State &state)
{
    TBench &b = Bench();
    for (auto _ : state) {
        b.NextValues();
        TMessageHub::Instance().Send(WM_NEWSAMPLE);
    }
    QCoreApplication::sendPostedEvents();
}
BENCHMARK(BM_SampleThrough20WindowsValuesOnly)->Unit(benchmark::kMicrosecond);

void BM_Repaint20WindowsOnly(benchmark::State &state)
{
    TBench &b = Bench();
    for (auto _ : state)
        b.Repaint();
}
BENCHMARK(BM_Repaint20WindowsOnly)->Unit(benchmark::kMicrosecond);

} // namespace
