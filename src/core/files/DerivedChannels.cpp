/*
 * Derives channels from a TRunData's measured speed, heading and vertical velocity in two stages.
 * StoreSpeedSample and StoreHeadingSample work one sample at a time and keep their previous values
 * in a TSpeedState, so they must run in index order from 0, or start from the state that
 * ContinueFrom rebuilds for appended samples. The whole-run passes then read the finished channels
 * and the run's LogRate, which DeriveFromSamples sets before it calls them. The entry points and
 * the passes skip any channel that holds fewer than `count` samples.
 */
#include "core/files/DerivedChannels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/numeric/SampleSteps.h"
#include "platform/Progress.h"

namespace kvo
{

namespace
{
constexpr double KmhPerMps = 3.6;
constexpr double Gravity = 9.8065;
constexpr double FpsPerMph = 1.466666667;
// A rise of more than this many km/h between samples is not taken as acceleration; a fall is
// left to the g limit, which catches a dropout to 0 at speed.
constexpr double MaxSpeedStep = 20.0;
// Beyond this, either way, it is a glitch: braking and the turn direction are negative too.
constexpr double MaxAccG = 30.0;

// One pass's report: its caption at the start, then the position at fixed intervals.
class TPassReporter
{
public:
    // Every is never below 512, so the modulo in At is always defined. A run of 1,000,000 samples
    // steps every 5,000, but any run under 102,400 samples steps every 512, so a short pass moves
    // the bar only a few times.
    TPassReporter(const TPassProgress &progress, const QString &label, size_t count)
        : P(progress), Count(count), Every(std::max<size_t>(count / 200, 512))
    {
        // Without a progress object the reporter does nothing, and the passes run without
        // reporting.
        if (P.Progress)
            P.Progress->Begin(label, static_cast<qint64>(count));
    }
    void At(size_t i)
    {
        if (P.Progress && i % Every == 0)
            P.Progress->Step(static_cast<qint64>(i),
                             QStringLiteral("%1 %2 / %3").arg(P.LinesLoaded).arg(i).arg(Count));
    }

private:
    const TPassProgress &P;
    size_t Count;
    size_t Every;
};

// Folds a heading difference that crossed north back into range. With limit 180, a step from 350
// to 10 degrees is -340 and becomes 20. With limit 300 that -340 also becomes 20, but a -250 step
// stays as it is.
double WrapStep(double step, double limit)
{
    if (step > limit)
        step -= 360.0;
    else if (step < -limit)
        step += 360.0;
    return step;
}
} // namespace

// SpeedUnit 0 is mph and 2 is knots; 1 and any other value are taken as km/h already. For example,
// 60 mph gives 96.56 km/h.
double TUnitsSetting::SpeedToKmh(double speed) const
{
    switch (SpeedUnit) {
    case 0:
        return speed * 1.609344;
    case 2:
        return speed * 1.852;
    default:
        return speed;
    }
}

// Inverse of SpeedToKmh for the same unit codes, with the same km/h fallback for unknown codes.
double TUnitsSetting::KmhToSpeed(double kmh) const
{
    switch (SpeedUnit) {
    case 0:
        return kmh / 1.609344;
    case 2:
        return kmh / 1.852;
    default:
        return kmh;
    }
}

// Must be called for i = 0, 1, 2, ... in order with one state. The acceleration and distance at i
// read the speed just stored at i - 1 and the values left in `state`.
void StoreSpeedSample(TRunData &run, size_t i, double kmh, double period,
                      const TUnitsSetting &units, TSpeedState &state)
{
    const double speed = units.KmhToSpeed(kmh);
    run.D[ChSpeed][i] = speed;

    // acc is the speed change in g, times the period. At 10 Hz, a rise from 50 to 53.6 km/h is 1
    // m/s, so acc is 0.102, and g below becomes 1.02.
    double acc = (kmh - state.PrevKmh) / KmhPerMps / Gravity;
    // A rise above MaxSpeedStep reuses the previous value. The first sample is compared against
    // PrevKmh 0, so a run that starts at speed takes PrevAccG there.
    if (kmh - state.PrevKmh > MaxSpeedStep)
        acc = state.PrevAccG;
    state.PrevKmh = kmh;
    state.PrevAccG = acc;

    const bool mph = units.SpeedUnit == 0;
    // Sample 0 has no predecessor: acceleration from speed and distance start at 0, and its Long G
    // is copied from sample 1 when that is stored.
    if (i == 0) {
        run.F[ChLongAccFromSpeed][0] = 0.0f;
        run.D[ChDistance][0] = 0.0;
        state.RunningDistance = 0.0;
        return;
    }
    const double prev = run.D[ChSpeed][i - 1];
    // With mph the rate is in ft/s, which makes the acceleration ft/s² and the running distance
    // feet. Otherwise speeds go back to km/h and then to m/s, giving m/s² and metres.
    const double a = mph ? (speed - prev) * FpsPerMph / period
                         : (units.SpeedToKmh(speed) - units.SpeedToKmh(prev)) / KmhPerMps / period;
    run.F[ChLongAccFromSpeed][i] = static_cast<float>(a);

    const double prevRate = mph ? prev * FpsPerMph : units.SpeedToKmh(prev) / KmhPerMps;
    // Distance under constant acceleration over one period: the previous rate times the period,
    // plus half of a times the period squared.
    state.RunningDistance += prevRate * period + period * period * a * 0.5;
    double stored = state.RunningDistance;
    // Converts only when the speed and distance units disagree: metres become feet for a metric
    // speed with a feet distance, and feet become metres for mph with metres.
    if (!mph && units.DistanceUnit == 1)
        stored /= 0.3048;
    else if (mph && units.DistanceUnit == 0)
        stored *= 0.3048;
    run.D[ChDistance][i] = stored;

    // Beyond MaxAccG the stored Long G is 0, while state.PrevAccG above still keeps the unfiltered
    // value.
    double g = acc / period;
    if (std::fabs(g) > MaxAccG)
        g = 0.0;
    run.D[ChLongAcc][i] = g;
    if (i == 1)
        run.D[ChLongAcc][0] = g;
}

void StoreHeadingSample(TRunData &run, size_t i, double heading, double kmh, double period,
                        TSpeedState &state)
{
    run.D[ChHeading][i] = heading;
    // The first heading seeds PrevHeading, so sample 0 gets a step of 0 and Lat G of 0.
    if (!state.HeadingStarted) {
        state.PrevHeading = heading;
        state.HeadingStarted = true;
    }
    const double step = WrapStep(heading - state.PrevHeading, 300.0);
    // Lat G is minus speed times yaw rate, over g. At 36 km/h (10 m/s), a 5-degree step at 10 Hz
    // is 50 deg/s, or 0.873 rad/s, which gives 8.73 m/s² and a result of -0.89.
    double g = -(kmh / KmhPerMps) * (step / period * std::numbers::pi / 180.0) / Gravity;
    if (std::fabs(g) > MaxAccG)
        g = 0.0;
    run.D[ChLatAcc][i] = g;
    state.PrevHeading = heading;
}

// Rebuilds the state a sample loop would leave after sample count - 1 by undoing what
// StoreSpeedSample stored. Long G times the period gives back PrevAccG, and the distance returns
// to the running unit. With count 0 the defaults are returned, and without a heading channel the
// first appended heading seeds itself.
TSpeedState ContinueFrom(const TRunData &run, size_t count, const TUnitsSetting &units,
                         double period)
{
    TSpeedState state;
    if (count == 0)
        return state;
    const size_t last = count - 1;
    state.PrevKmh = units.SpeedToKmh(run.Get(ChSpeed, last));
    state.PrevAccG = run.Get(ChLongAcc, last) * period;
    double d = run.Get(ChDistance, last);
    const bool mph = units.SpeedUnit == 0;
    if (!mph && units.DistanceUnit == 1)
        d *= 0.3048;
    else if (mph && units.DistanceUnit == 0)
        d /= 0.3048;
    state.RunningDistance = d;
    if (run.Has(ChHeading)) {
        state.PrevHeading = run.Get(ChHeading, last);
        state.HeadingStarted = true;
    }
    return state;
}

std::vector<double> SmoothValues(const std::vector<double> &values, size_t count, int width)
{
    // Clamps count to the values present; an empty range yields an empty vector without calling
    // SmoothSamples.
    count = std::min(count, values.size());
    std::vector<double> out(count);
    if (count > 0)
        SmoothSamples(values.data(), static_cast<long long>(count), width, 0,
                      static_cast<long long>(count) - 1, out.data());
    return out;
}

// A pass runs only for what the file does not already hold, so a radius or deviation column read
// from the file is kept. Relative height is recomputed whenever vertical velocity is present.
TPassSelection PassesFor(const TVar_To_Load &map)
{
    TPassSelection p;
    p.RadiusOfTurn = map.HasColumn(ChHeading) && !map.HasColumn(ChRadiusOfTurn);
    p.RelativeHeight = map.HasColumn(ChVerticalVelocity);
    p.CentreLine =
        !map.HasColumn(ChCentreLineDeviation) && map.HasColumn(ChSpeed) && map.HasColumn(ChHeading);
    p.HasSatellites = map.HasColumn(ChSatellites);
    return p;
}

void ComputeRadiusOfTurn(TRunData &run, size_t count, bool hasSatellites,
                         const TDerivedSettings &settings, const TPassProgress &progress)
{
    if (count == 0 || run.D[ChHeading].size() < count || run.D[ChAbsoluteHeading].size() < count ||
        run.D[ChRadiusOfTurn].size() < count)
        return;
    // The measured heading stays as read: the accumulation works from its own values.
    const std::vector<double> &heading = run.D[ChHeading];
    std::vector<double> &acc = run.D[ChAbsoluteHeading].Mutable();
    TPassReporter report(progress, progress.TurnRadiusLabel, count);
    // The heading is unwrapped into a running total, so a turn through north keeps counting: 350
    // followed by 10 adds +20, not -340.
    acc[0] = 0.0;
    for (size_t i = 1; i < count; ++i) {
        acc[i] = acc[i - 1] + WrapStep(heading[i] - heading[i - 1], 180.0);
        // Each of the two loops moves the progress through the indices again, starting at index
        // 512 or later.
        report.At(i);
    }
    const std::vector<double> smooth =
        SmoothValues(acc, count, std::max(1, settings.TurnRadiusSmoothBy));
    const double rate = run.LogRate;
    std::vector<double> &radius = run.D[ChRadiusOfTurn].Mutable();
    radius[0] = 0.0;
    for (size_t i = 1; i < count; ++i) {
        // Yaw rate is in degrees per second, taken from the smoothed total. A zero rate becomes
        // 1e-7, so straight driving yields a very large radius instead of a division by zero.
        double yaw = std::fabs(smooth[i - 1] - smooth[i]) * rate;
        if (yaw == 0.0)
            yaw = 1e-7;
        const double mps = settings.Units.SpeedToKmh(run.Get(ChSpeed, i)) / KmhPerMps;
        // r = v / ω in metres. At 10 m/s and 10 deg/s this is 360 / 10 * 10 / 2π = 57.3 m.
        double r = 360.0 / yaw * mps / 2.0 / std::numbers::pi;
        // The cap applies only when the file has a satellites column; otherwise large radii are
        // stored as computed.
        if (hasSatellites && r > settings.MaxTurnRadius)
            r = settings.MaxTurnRadius;
        radius[i] = settings.Units.MetresToDistance(r);
        report.At(i);
    }
}

void ComputeRelativeHeight(TRunData &run, size_t count, const TDerivedSettings &settings,
                           const TPassProgress &progress)
{
    if (count == 0 || run.F[ChVerticalVelocity].size() < count ||
        run.F[ChRelativeHeight].size() < count || run.LogRate <= 0.0)
        return;
    // Works on a double copy of the first count vertical velocities, smoothed over 9 samples
    // (width 4).
    const std::vector<double> vz(run.F[ChVerticalVelocity].begin(),
                                 run.F[ChVerticalVelocity].begin() + static_cast<long>(count));
    const std::vector<double> smooth = SmoothValues(vz, count, 4);
    const double period = 1.0 / run.LogRate;
    const TPassReporter caption(progress, progress.RelHeightLabel, count); // no steps of its own
    double height = 0.0, prev = 0.0;
    std::vector<float> &out = run.F[ChRelativeHeight].Mutable();
    for (size_t i = 0; i < count; ++i) {
        // The vertical velocity is taken in the speed unit and turned into m/s.
        const double v = settings.Units.SpeedToKmh(smooth[i]) / KmhPerMps;
        const double a = (v - prev) / period;
        // prev·T + ½(v − prev)·T equals the mean of the two velocities times T. Sample 0 stays at
        // height 0.
        if (i > 0)
            height += period * period * a * 0.5 + prev * period;
        prev = v;
        out[i] = static_cast<float>(settings.Units.MetresToDistance(height));
    }
}

void ComputeCentreLineDeviation(TRunData &run, size_t count, const TDerivedSettings &settings,
                                const TPassProgress &progress)
{
    if (count == 0 || run.D[ChCentreLineDeviation].size() < count || run.LogRate <= 0.0)
        return;
    std::vector<double> &out = run.D[ChCentreLineDeviation].Mutable();
    const std::vector<uint8_t> &trigger = run.B[ChTriggerFlag];
    const bool hasTrigger = trigger.size() >= count;
    const std::vector<double> &heading = run.D[ChHeading];
    const std::vector<double> &speed = run.D[ChSpeed];
    // Heading or speed channels shorter than count read as 0 past their end.
    auto at = [](const std::vector<double> &v, size_t i) { return i < v.size() ? v[i] : 0.0; };
    TPassReporter report(progress, progress.CentreLineLabel, count);
    for (size_t i = 0; i < count; ++i) {
        // Reported before the restart check, so this pass's first step shows at index 0.
        report.At(i);
        // The deviation restarts at 0 at sample 0 and on each 0-to-1 edge of the trigger flag.
        // Without a trigger channel of count samples, only sample 0 restarts.
        if (i == 0 || (hasTrigger && trigger[i] == 1 && trigger[i - 1] == 0)) {
            out[i] = 0.0;
            continue;
        }
        // Each step starts from the previous output, turned back into metres, and uses the
        // previous sample's heading and speed.
        const double metres = CentreLineDeviationStep(
            settings.Units.DistanceToMetres(out[i - 1]), at(heading, i - 1),
            settings.Units.SpeedToKmh(at(speed, i - 1)), settings.DeviationHeading, run.LogRate);
        out[i] = settings.Units.MetresToDistance(metres);
    }
}

void RunWholeRunPasses(TRunData &run, size_t count, const TPassSelection &passes,
                       const TDerivedSettings &settings, const TPassProgress &progress)
{
    // Each pass begins its own progress, which clears a Cancel clicked during the pass before;
    // so it is looked at between the passes, and left set for the caller to see.
    auto cancelled = [&] { return progress.Progress && progress.Progress->Cancelled(); };
    // Each pass is skipped once the progress reports Cancelled; a pass that is already running is
    // not stopped from here.
    if (passes.CentreLine && !cancelled())
        ComputeCentreLineDeviation(run, count, settings, progress);
    if (passes.RadiusOfTurn && !cancelled())
        ComputeRadiusOfTurn(run, count, passes.HasSatellites, settings, progress);
    if (passes.RelativeHeight && !cancelled())
        ComputeRelativeHeight(run, count, settings, progress);
}

void DeriveFromSamples(TRunData &run, size_t count, double rate, const TVar_To_Load &map,
                       const TDerivedSettings &settings)
{
    if (rate <= 0.0 || count == 0)
        return;
    // The whole-run passes take the rate from the run: a run made without a load (the logger's
    // RAM) still carries the rate of the run the slot held before, or none.
    run.LogRate = rate;
    const double period = 1.0 / rate;
    // The speed-derived channels are written only when all four hold count samples; the
    // heading-derived ones need heading and Lat G.
    const bool speedDerived = run.D[ChSpeed].size() >= count &&
                              run.F[ChLongAccFromSpeed].size() >= count &&
                              run.D[ChDistance].size() >= count && run.D[ChLongAcc].size() >= count;
    const bool headingDerived = run.D[ChHeading].size() >= count && run.D[ChLatAcc].size() >= count;
    // Storing a speed converts it back from km/h; the speeds given stay as they are.
    const auto speeds = run.D[ChSpeed];
    TSpeedState state;
    // One state serves both kinds of sample, since its speed fields and heading fields are
    // separate.
    for (size_t j = 0; j < count; ++j) {
        const double kmh = settings.Units.SpeedToKmh(run.Get(ChSpeed, j));
        if (speedDerived)
            StoreSpeedSample(run, j, kmh, period, settings.Units, state);
        if (headingDerived)
            StoreHeadingSample(run, j, run.D[ChHeading][j], kmh, period, state);
    }
    run.D[ChSpeed] = speeds;
    // Runs the passes the column map selects, without progress reporting.
    RunWholeRunPasses(run, count, PassesFor(map), settings);
}

void RecalculateRun(TRunData &run, const TVar_To_Load &map, const TDerivedSettings &settings,
                    const TPassProgress &progress)
{
    // A negative SampleCount counts as 0. Without a positive LogRate nothing is recomputed, not
    // even the passes.
    const size_t count = static_cast<size_t>(std::max(run.SampleCount, 0));
    if (run.LogRate <= 0.0)
        return;
    const double period = 1.0 / run.LogRate;
    // Only the speed-based channels are redone here; headings and Lat G stay as stored, and each
    // speed is written back through its km/h conversion.
    if (run.D[ChSpeed].size() >= count && run.F[ChLongAccFromSpeed].size() >= count &&
        run.D[ChDistance].size() >= count && run.D[ChLongAcc].size() >= count) {
        TSpeedState state;
        for (size_t i = 0; i < count; ++i)
            StoreSpeedSample(run, i, settings.Units.SpeedToKmh(run.D[ChSpeed][i]), period,
                             settings.Units, state);
    }
    RunWholeRunPasses(run, count, PassesFor(map), settings, progress);
}

} // namespace kvo
