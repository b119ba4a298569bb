/*
 * Test fixture that builds a fresh global data model (CPU measuring off, built-in graph defaults)
 * and a graph model over it for each test, and tears both down afterwards. Tests describe a run in
 * a THandRun, write it into a slot with PutRun, then hand that slot to the graph with Add.
 */
#pragma once
// A data model whose run slots hold small hand-made runs, and a graph model over it.
#include <gtest/gtest.h>

#include "core/model/GlobalVariables.h"
#include "graph/model/GraphModel.h"

#include <map>
#include <memory>
#include <vector>

struct THandRun {
    double Rate = 10.0;
    std::vector<double> Time;                    // run time, seconds
    std::vector<double> Speed;                   // empty: 0 throughout
    std::vector<double> Distance;                // empty: 0 throughout
    std::map<int, std::vector<double>> Channels; // other channel ids
    QString Path = QStringLiteral("/runs/test.kvo");
};

class GraphModelFixture : public ::testing::Test
{
protected:
    GraphModelFixture()
    {
        TGlobalVariablesSetup setup;
        setup.CPUMeasureMilliseconds = 0;
        Model = CreateGlobalVariables(setup);
        ApplyBuiltInGraphDefaults(*Model);
        Graph = std::make_unique<TGraphModel>(*Model);
    }
    ~GraphModelFixture() override
    {
        // The graph was built over *Model, so it is released while the model still exists.
        Graph.reset();
        DestroyGlobalVariables();
    }

    // The map's reference point at 3000', 60' with the given longitude scale.
    void SetReference(double longitudeScale)
    {
        TSplitInfo &s = Model->SplitInfo;
        s.RefLatitude = 3000.0;
        s.RefLongitude = 60.0;
        s.LongitudeScale = longitudeScale;
        s.ReferenceSet = 1;
    }

    void PutRun(int slot, const THandRun &input)
    {
        const int n = static_cast<int>(input.Time.size());
        auto fill = [&](int id, const std::vector<double> &values) {
            // Every channel gets the run's time length as its sample count, even a channel given
            // fewer or no values; only the first min(n, size) samples are written. Example: Time
            // of 5 and Speed empty gives a speed count of 5 with nothing written.
            Model->SetChannelSampleCount(id, slot, n);
            for (int k = 0; k < n && k < static_cast<int>(values.size()); ++k)
                Model->SetChannelValue(id, slot, k, values[static_cast<size_t>(k)]);
        };
        fill(ChRunTime, input.Time);
        fill(ChSpeed, input.Speed);
        fill(ChDistance, input.Distance);
        for (const auto &[id, values] : input.Channels)
            fill(id, values);
        Model->FileData.SetSampleCount(slot, n);
        Model->FileData.SetLogRate(slot, input.Rate);
        Model->FileData.SetFilePath(slot, input.Path);
        Model->FileData.SetFileName(slot, QStringLiteral("test.kvo"));
    }

    // Times 0, 1/rate, 2/rate, ... (plus offset).
    static std::vector<double> Times(int n, double rate, double offset = 0.0)
    {
        std::vector<double> t(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k)
            t[static_cast<size_t>(k)] = offset + k / rate;
        return t;
    }

    TRunData &Add(int slot, const THandRun &input)
    {
        PutRun(slot, input);
        // Only slot 1 rebuilds the channel infos; other slots are added with the infos last built.
        if (slot == 1)
            Graph->BuildChannelInfos(1);
        return Graph->AddRun(slot);
    }

    TGlobalVariables *Model = nullptr;
    std::unique_ptr<TGraphModel> Graph;
};
