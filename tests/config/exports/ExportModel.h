#pragma once
// A data model with runs made to order, for the export tests.
#include "core/model/GlobalVariables.h"

#include <functional>

struct TExportModel {
    TGlobalVariables Model{Setup()};

    static TGlobalVariablesSetup Setup()
    {
        TGlobalVariablesSetup setup;
        setup.ApplicationTitle = QStringLiteral("DAXO Tools");
        setup.CPUMeasureMilliseconds = 0;
        return setup;
    }

    // A run in `slot` of `count` samples; position of sample i from `position`.
    void AddRun(int slot, int count, double rate, const QString &name,
                const std::function<void(int, double &, double &, double &)> &position)
    {
        TStandardChannel &c = Model.StandardChannel;
        for (int id : {int(ChTime), int(ChLatitude), int(ChLongitude), int(ChHeight), int(ChSpeed),
                       int(ChHeading), int(ChTriggerFlag), int(ChSatellites)})
            c.SetSampleCount(id, slot, count);
        for (int i = 0; i < count; ++i) {
            double lat = 0, lon = 0, h = 0;
            position(i, lat, lon, h);
            c.Latitude.SetValue(slot, i, lat);
            c.Longitude.SetValue(slot, i, lon);
            c.Height.SetValue(slot, i, h);
            c.Time.SetValue(slot, i, 100000.0 + i / rate); // hhmmss.ss, as loaded
        }
        Model.FileData.SetSampleCount(slot, count);
        Model.FileData.SetLogRate(slot, rate);
        Model.FileData.SetFileName(slot, name);
    }
};
