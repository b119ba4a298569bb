#pragma once
// The logged-data file the load, save and graph benchmarks work on: N hours at 100 Hz (360,000
// lines an hour) of the standard columns a logger writes and 8 extra channels, 27 columns in
// all, about 90 MB an hour, written through the program's own writer.
#include "core/files/KvoWriter.h"

#include <QFile>
#include <QString>

#include <cmath>
#include <vector>

namespace hour_file
{
constexpr int Lines = 360000; // one hour at 100 Hz

// Writes `hours` hours of 100 Hz data to `path`.
inline void Generate(const QString &path, int hours)
{
    using namespace kvo;
    const int lines = Lines * hours;
    kvo::TRunData run;
    run.SampleCount = lines;
    run.LogRate = 100.0;
    auto d = [&](int id) -> std::vector<double> & {
        return run.D[static_cast<size_t>(id)].Mutable();
    };
    auto f = [&](int id) -> std::vector<float> & {
        return run.F[static_cast<size_t>(id)].Mutable();
    };
    auto b = [&](int id) -> std::vector<uint8_t> & {
        return run.B[static_cast<size_t>(id)].Mutable();
    };
    for (int id : {ChTime, ChLatitude, ChLongitude, ChSpeed, ChHeading, ChHeight, ChSpeedQuality,
                   ChEventTime})
        d(id).resize(static_cast<size_t>(lines));
    for (int id : {ChVerticalVelocity, ChGPSLongAcc, ChGPSLatAcc, ChYawRate, ChLatAccYaw})
        f(id).resize(static_cast<size_t>(lines));
    for (int id : {ChSatellites, ChGlonassSats, ChGPSSats, ChSolutionType})
        b(id).resize(static_cast<size_t>(lines));
    for (int e = 1; e <= 8; ++e)
        run.Extra[static_cast<size_t>(e)].resize(static_cast<size_t>(lines));
    const double start = 8 * 3600.0;
    for (int i = 0; i < lines; ++i) {
        const auto k = static_cast<size_t>(i);
        // Whole hundredths, so that runs longer than a day still step by one period.
        const long long hundredths = (static_cast<long long>(start) * 100 + i) % 8640000;
        const double t = static_cast<double>(hundredths) / 100.0;
        const int h = static_cast<int>(t / 3600), m = static_cast<int>(t / 60) % 60;
        d(ChTime)[k] = h * 10000 + m * 100 + (t - h * 3600 - m * 60);
        d(ChLatitude)[k] = 3000.0 + 0.5 * std::sin(i * 1e-4);
        d(ChLongitude)[k] = 60.0 + 0.5 * std::cos(i * 1e-4);
        d(ChSpeed)[k] = 80.0 + 40.0 * std::sin(i * 3e-4);
        d(ChHeading)[k] = std::fmod(i * 0.02, 360.0);
        d(ChHeight)[k] = 120.0 + std::sin(i * 1e-3);
        d(ChSpeedQuality)[k] = 0.2;
        f(ChVerticalVelocity)[k] = static_cast<float>(std::cos(i * 1e-3));
        f(ChGPSLongAcc)[k] = static_cast<float>(0.3 * std::sin(i * 1e-2));
        f(ChGPSLatAcc)[k] = static_cast<float>(0.5 * std::cos(i * 1e-2));
        f(ChYawRate)[k] = static_cast<float>(10.0 * std::sin(i * 2e-3));
        f(ChLatAccYaw)[k] = static_cast<float>(0.4 * std::sin(i * 2e-3));
        b(ChSatellites)[k] = 11;
        b(ChGlonassSats)[k] = 5;
        b(ChGPSSats)[k] = 6;
        b(ChSolutionType)[k] = 4;
        for (int e = 1; e <= 8; ++e)
            run.Extra[static_cast<size_t>(e)][k] =
                static_cast<float>(e * 10.0 + std::sin(i * 1e-3 * e));
    }
    TSaveSelection sel;
    for (TSaveBox box : {BoxSats, BoxTime, BoxLat, BoxLong, BoxVel, BoxHead, BoxHeight, BoxZVel,
                         BoxGPSLongacc, BoxGPSLatacc, BoxGlonassSats, BoxGPSSats, BoxVelQuality,
                         BoxEvent1, BoxYaw, BoxLataccYaw, BoxSolutionType})
        sel.Box[box] = true;
    TWriteSettings s;
    s.Comments = {QStringLiteral("Log Rate (Hz) : 100")};
    for (int e = 1; e <= 8; ++e) {
        sel.Extra[static_cast<size_t>(e)] = true;
        s.ExtraNames[static_cast<size_t>(e)] = QStringLiteral("CAN %1").arg(e);
        s.ExtraUnits[static_cast<size_t>(e)] = QStringLiteral("u");
    }
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    WriteRunText(out, run, sel, s, {});
}

} // namespace hour_file
