#pragma once
// What the graph benchmarks share: the offscreen application, four one-hour runs at 100 Hz
// (speed, distance, time, position and eight channels) put straight into the file slots, and the
// main window with the file routines and the graph module installed on them.
#include "BenchApp.h"
#include "core/model/GlobalVariables.h"
#include "core/shell/CoreServices.h"
#include "core/ui/FileRoutinesWindow.h"
#include "core/ui/MainWindow.h"
#include "graph/model/GraphModel.h"
#include "graph/ui/GraphMenu.h"
#include "platform/SettingsStore.h"
#include "seams/Services.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <vector>

namespace graph_bench
{
constexpr int Samples = 360000;
constexpr double Rate = 100.0;

QApplication &App()
{
    return bench::App();
}

// Channels the runs carry besides speed, distance, time and position.
const int DoubleChannels[] = {ChLatAcc, ChLongAcc, ChHeading, ChHeight, ChSlipAngle};
const int SingleChannels[] = {ChRelativeHeight, ChVerticalVelocity, ChYawRate};

void PutRun(TGlobalVariables &m, int slot, double phase)
{
    // The channels shown are the user's own set-up, not the first start's: the built-in
    // settings go in first, or opening the graph would put them over this set-up and hide the
    // channels.
    ApplyBuiltInGraphDefaults(m);
    auto doubles = [&](TStandardChannelInfo_Double &c, auto f) {
        std::vector<double> v(Samples);
        for (int i = 0; i < Samples; ++i)
            v[static_cast<size_t>(i)] = f(i);
        c.Values[static_cast<size_t>(slot)] = std::move(v);
    };
    auto singles = [&](TStandardChannelInfo_Single &c, auto f) {
        std::vector<float> v(Samples);
        for (int i = 0; i < Samples; ++i)
            v[static_cast<size_t>(i)] = static_cast<float>(f(i));
        c.Values[static_cast<size_t>(slot)] = std::move(v);
    };
    TStandardChannel &s = m.StandardChannel;
    doubles(s.RunTime, [](int i) { return i / Rate; });
    doubles(s.Speed, [&](int i) { return 90 + 40 * std::sin(i / 900.0 + phase) + (i % 7) * 0.3; });
    doubles(s.Distance, [](int i) { return i * 0.25; });
    const double radius = 1000.0 / (2 * M_PI) / 1853.0;
    doubles(s.Latitude, [&](int i) { return 3000 + radius * std::cos(i / 1440.0 + phase); });
    doubles(s.Longitude, [&](int i) { return 60 + radius * std::sin(i / 1440.0 + phase) / 0.64; });
    int k = 0;
    for (int id : DoubleChannels) {
        ++k;
        doubles(*s.DoubleChannel(id),
                [&](int i) { return k * std::sin(i / (200.0 + k) + phase) + (i % 13) * 0.01; });
        s.DoubleChannel(id)->SetVisible(1);
    }
    for (int id : SingleChannels) {
        ++k;
        singles(*s.SingleChannel(id), [&](int i) { return k * std::cos(i / (300.0 + k) + phase); });
        s.SingleChannel(id)->SetVisible(1);
    }
    m.FileData.SetSampleCount(slot, Samples);
    m.FileData.SetLogRate(slot, Rate);
    m.FileData.SetFileName(slot, QStringLiteral("hour%1.kvo").arg(slot));
    m.FileData.SetFilePath(slot, QStringLiteral("/nonexistent/hour%1.kvo").arg(slot));
}

struct TBench {
    TServices Services;
    TCoreServices Core{Services};
    std::unique_ptr<TMain> Main;

    explicit TBench(int runs)
    {
        App();
        SettingsStore::SetApplicationTitle(QStringLiteral("DAXO Tools"));
        // The benchmark runs on after a window closes: closing ends nothing here.
        Main = std::make_unique<TMain>(Services, QStringLiteral("DAXO Tools"), QStringList(),
                                       [] {});
        InstallFileRoutines(Services, *Main);
        InstallGraphModule(Services, *Main);
        Main->show();
        QCoreApplication::processEvents();
        TGlobalVariables &m = *GlobalVariables;
        m.SplitInfo.RefLatitude = 3000;
        m.SplitInfo.RefLongitude = 60;
        m.SplitInfo.LongitudeScale = 0.64;
        m.SplitInfo.ReferenceSet = 1;
        for (int slot = 1; slot <= runs; ++slot)
            PutRun(m, slot, slot * 0.7);
    }
    ~TBench()
    {
        if (Services.Graph.Menu)
            Services.Graph.Menu->Close();
        if (KVO_File_Routines)
            KVO_File_Routines->close();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Main.reset();
    }
    TGraphMenu &Menu() { return *static_cast<TGraphMenu *>(Services.Graph.Menu); }
    void Open()
    {
        Services.Graph.CreateMenu(nullptr);
        Services.Graph.Menu->ShowGraph();
        QCoreApplication::processEvents();
    }
};
} // namespace graph_bench
