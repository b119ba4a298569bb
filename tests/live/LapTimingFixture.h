#pragma once
// A data model with a reference point and gates laid out in local metres, and a driver that
// feeds lap timing samples at a fixed rate: the car waits at a spot beside every gate and
// passes a gate exactly when told, so the times it should produce are known to the hundredth.
#include <gtest/gtest.h>

#include "core/model/GlobalVariables.h"
#include "core/numeric/MathsFunctions.h"
#include "live/LapTimes.h"

#include <QDateTime>

#include <cmath>
#include <memory>

class LapTimingFixture : public ::testing::Test
{
protected:
    static constexpr double RefLat = 3090.0; // 51.5 N
    static constexpr double RefLong = 60.0;
    static constexpr double Start = 10 * 3600.0; // 10:00:00
    double StartOfDay = Start; // the time of day of the first tick; the clock wraps at midnight

    void SetUp() override
    {
        TGlobalVariablesSetup setup;
        setup.CPUMeasureMilliseconds = 0;
        model = CreateGlobalVariables(setup);
        maths = std::make_unique<TMathsFunctions>(*model);
        maths->SetLatLongReference(RefLat, RefLong);
        SetSplits(1);
    }
    void TearDown() override
    {
        maths.reset();
        DestroyGlobalVariables();
    }

    void SetSplits(int n)
    {
        model->SetNumberOfSplits(QString::number(n));
        table.Reset(n);
    }

    double LatOf(double northMetres) const { return RefLat + northMetres / 1853.3404; }
    // The track lies a little east of the reference longitude.
    double LongOf(double eastMetres) const
    {
        return RefLong - (eastMetres + 7) / (1853.3404 * model->SplitInfo.LongitudeScale);
    }

    // A gate across a track that runs north at x metres east of the reference.
    void SetGate(TSplitRecord &gate, double x)
    {
        gate.Long1 = LongOf(x);
        gate.Lat1 = LatOf(100);
        gate.Long2 = LongOf(x);
        gate.Lat2 = LatOf(80);
    }

    static double Hms(double seconds)
    {
        const double h = std::trunc(seconds / 3600);
        const double m = std::trunc((seconds - h * 3600) / 60);
        return h * 10000 + m * 100 + (seconds - h * 3600 - m * 60);
    }

    // One sample at (x, y) metres, at the next tick of the rate.
    void Sample(double x, double y)
    {
        TLapSample s;
        s.Time = std::fmod(StartOfDay + double(tick) / rate, 86400.0);
        s.TimeHms = Hms(s.Time);
        s.Latitude = LatOf(y);
        s.Longitude = LongOf(x);
        s.SpeedKnots = 50;
        s.Satellites = 9;
        timer.PushSample(s);
        timer.UpdateTimes(*model, *maths, table, rate, lapEnd);
        ++tick;
    }

    // Waits beside the gates (south of all of them, far from every point 1) until just before
    // `seconds` after the start, then passes the gate at x metres east: the first sample past
    // its line comes exactly at `seconds`.
    void PassAt(double seconds, double x)
    {
        const long long target = std::llround(seconds * rate);
        while (tick < target - 1)
            Sample(500, -500);
        Sample(x, 95);
        Sample(x, 105);
    }

    TGlobalVariables *model = nullptr;
    std::unique_ptr<TMathsFunctions> maths;
    TLapTimer timer;
    TLapTimesTable table;
    double rate = 20;
    long long tick = 0;
    QDateTime lapEnd = QDateTime(QDate(2026, 5, 1), QTime(10, 1, 23));
};
