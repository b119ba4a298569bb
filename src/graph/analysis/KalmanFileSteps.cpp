#include "graph/analysis/KalmanFileSteps.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/files/FileRoutines.h"
#include "core/model/GlobalVariables.h"
#include "core/model/LoggerGroups.h"
#include "graph/analysis/DropoutRepair.h"

namespace
{

constexpr double MovingKmh = 0.8;
constexpr int EndOffset = 5;

// A channel's array of any stored type, resampled by taking the value of `origin[j]`.
template <typename T>
void Follow(const TSampleArray<T> &from, TSampleArray<T> &to, const std::vector<size_t> &origin)
{
    if (from.empty())
        return;
    to.assign(origin.size(), T{});
    for (size_t j = 0; j < origin.size(); ++j)
        if (origin[j] < from.size())
            to[j] = from[origin[j]];
}

// A heading `fraction` of the way from `from` to `to`, the short way round north (358 to 2
// passes 0, not 180). Only a step through north is brought back within [0, 360), so headings
// that do not cross it stay in the run's own range. A heading of 0 is the logger's "none"
// (standing, or a dropout not yet repaired): a turn made up towards or away from it would read
// as a real one, so `from` is held there, as before.
double HeadingPartWay(double from, double to, double fraction)
{
    if (from == 0.0 || to == 0.0 || !std::isfinite(from) || !std::isfinite(to))
        return from;
    double step = to - from;
    const bool throughNorth = std::fabs(step) > 180.0;
    if (throughNorth)
        step += step > 0.0 ? -360.0 : 360.0;
    double h = from + step * fraction;
    if (throughNorth && h < 0.0)
        h += 360.0;
    else if (throughNorth && h >= 360.0)
        h -= 360.0;
    return h;
}

// A logger stamps a trigger with how far into the step before its sample the edge came: in
// seconds, or in 1/11570 of the step. What that means depends on the rate it is read at.
struct TTriggerClock {
    static constexpr double CountsPerStep = 11570.0;
    bool InSeconds = false;

    // Seconds from the edge to the sample stamped `eventTime` at `rate`. A stamp outside the
    // step is taken as its nearer end: the edge cannot come after its own sample, nor before
    // the sample before it, which did not see it.
    double Lag(double eventTime, double rate) const
    {
        if (!std::isfinite(eventTime))
            eventTime = 0.0;
        return TriggerLagSeconds(std::clamp(eventTime, 0.0, InSeconds ? 1.0 / rate : CountsPerStep),
                                 rate, InSeconds);
    }
    // The stamp for an edge `lag` seconds before its sample at `rate`. Clock counts stay whole:
    // the saved file tells a count from a time in seconds by its fraction.
    double EventTime(double lag, double rate) const
    {
        const double step = 1.0 / rate;
        if (InSeconds)
            return std::clamp(step - lag, 0.0, step);
        return std::clamp(std::round((1.0 - lag * rate) * CountsPerStep), 0.0, CountsPerStep);
    }
};

// Seconds from time of day `a` to `b` (hhmmss.ss), across midnight the short way.
double SecondsFromTo(double a, double b)
{
    double d = TDropoutRepair::TimeToSeconds(b) - TDropoutRepair::TimeToSeconds(a);
    if (d > 43200.0)
        d -= 86400.0;
    else if (d < -43200.0)
        d += 86400.0;
    return d;
}

// The trigger of the resampled run `out`, whose sample j came from source sample origin[j]
// (origin ascending). Copying the flag with the rest of the sample would move each edge to the
// next kept sample, or lose a press shorter than the new step, and the event time copied with
// it would be read against the new step: the brake test would start in the wrong place. Each
// source edge is put once on the first new sample at or after the moment it happened, with the
// event time that gives that moment at the new rate; the trigger is held from there while
// the source holds it. Two presses the new rate cannot tell apart become one.
void PlaceTriggerEdges(const kvo::TRunData &src, size_t count0, double fromRate,
                       const std::vector<size_t> &origin, double toRate, TTriggerClock clock,
                       kvo::TRunData &out)
{
    const size_t n = origin.size();
    if (n == 0 || out.Size(ChTriggerFlag) < n)
        return;
    auto heldAt = [&](size_t s) { return src.Get(ChTriggerFlag, s) == 1.0; };
    auto firstFrom = [&](size_t s) {
        return static_cast<size_t>(std::lower_bound(origin.begin(), origin.end(), s) -
                                   origin.begin());
    };
    std::vector<uint8_t> on(n, 0);
    for (size_t s = 0; s < count0;) {
        if (!heldAt(s)) {
            ++s;
            continue;
        }
        size_t e = s + 1;
        while (e < count0 && heldAt(e))
            ++e;
        const double edgeTime = src.Get(ChTime, s);
        const double lag = clock.Lag(src.Get(ChEventTime, s), fromRate);
        // How long after the edge new sample j is.
        auto after = [&](size_t j) { return SecondsFromTo(edgeTime, out.Get(ChTime, j)) + lag; };
        // Every new sample from source sample s on is at or after the edge; before it, only
        // those from s - 1 on can be.
        size_t j = firstFrom(s == 0 ? 0 : s - 1);
        while (j < n && origin[j] < s && after(j) < -1e-6)
            ++j;
        // Past the last kept sample the moment cannot be told: the press is kept on the last.
        j = std::min(j, n - 1);
        const size_t end = std::max(firstFrom(e), j + 1);
        const bool edge = on[j] == 0 && (j == 0 || on[j - 1] == 0);
        std::fill(on.begin() + static_cast<std::ptrdiff_t>(j),
                  on.begin() + static_cast<std::ptrdiff_t>(std::min(end, n)), uint8_t{1});
        if (edge)
            out.Set(ChEventTime, j, clock.EventTime(std::max(after(j), 0.0), toRate));
        s = e;
    }
    for (size_t j = 0; j < n; ++j)
        out.Set(ChTriggerFlag, j, on[j]);
}

} // namespace

TEndHeadings EndHeadingsOf(const TGlobalVariables &model)
{
    TEndHeadings ends;
    const int n = model.FileData.GetSampleCount(0);
    if (n <= 0)
        return ends;
    const TStandardChannel &ch = model.StandardChannel;
    const auto count = static_cast<long long>(n);
    const auto stored = static_cast<long long>(ch.Heading.Values[0].size());
    ends.Stored = stored;
    auto moving = [&](long long i) {
        return model.UnitsOfMeasurement.SpeedToKmh(ch.Speed.GetValue(0, i)) > MovingKmh &&
               ch.Heading.GetValue(0, i) != 0.0;
    };
    long long first = -1, last = -1;
    for (long long i = 0; i < count && first < 0; ++i)
        if (moving(i))
            first = i;
    for (long long i = count - 1; i >= 0 && last < 0; --i)
        if (moving(i))
            last = i;
    // A run too short to have a heading five samples on keeps its ends as they are rather
    // than turning them north.
    if (first >= 0 && first + EndOffset < count) {
        ends.First = first;
        ends.FirstHeading = ch.Heading.GetValue(0, first + EndOffset);
    }
    if (last >= EndOffset) {
        ends.Last = last;
        // Read as the start's filling leaves it: within a short run the two ends overlap.
        const long long from = last - EndOffset;
        ends.LastHeading = from <= ends.First && from < stored ? ends.FirstHeading
                                                               : ch.Heading.GetValue(0, from);
    }
    return ends;
}

double TEndHeadings::At(long long i, double stored) const
{
    if (i >= Stored)
        return stored;
    if (i <= First)
        return FirstHeading;
    if (Last >= 0 && i >= Last)
        return LastHeading;
    return stored;
}

void FillEndHeadings(TGlobalVariables &model)
{
    const int n = model.FileData.GetSampleCount(0);
    if (n <= 0)
        return;
    const TEndHeadings ends = EndHeadingsOf(model);
    kvo::TRunData run = TakeRun(model, 0);
    if (ends.First >= 0)
        for (long long i = 0; i <= ends.First; ++i)
            run.Set(ChHeading, static_cast<size_t>(i), ends.FirstHeading);
    if (ends.Last >= 0)
        for (long long i = ends.Last; i < n; ++i)
            run.Set(ChHeading, static_cast<size_t>(i), ends.LastHeading);
    PutRun(model, 0, std::move(run));
}

void PrepareLoggedFile(TGlobalVariables &model)
{
    TFileData &fd = model.FileData;
    const int n = fd.GetSampleCount(0);
    const double rate = fd.GetLogRate(0);
    if (n <= 0 || rate <= 0.0)
        return;
    const auto count = static_cast<size_t>(n);
    {
        kvo::TRunData run = TakeRun(model, 0);
        const double standing = model.UnitsOfMeasurement.KmhToSpeed(MovingKmh);
        const long long from = std::max<long long>(0, n - static_cast<long long>(rate));
        bool stopped = false;
        size_t stop = count;
        for (auto b = static_cast<size_t>(from); b < count; ++b) {
            if (stopped) {
                run.Set(ChSpeed, b, 0.0);
            } else if (run.Get(ChSpeed, b) < standing &&
                       run.Get(ChSpeed, b) < run.Get(ChSpeed, b + 1)) {
                stopped = true;
                stop = b;
            }
        }
        PutRun(model, 0, std::move(run));
        FillEndHeadings(model);
        // The stop sample is a real sample: without one, the run ends at its last sample.
        const size_t last = std::min(stop, count - 1);

        const auto q = static_cast<size_t>(rate / 4.0);
        if (q == 0 || count <= q || last < q)
            return;
        run = TakeRun(model, 0);
        const double slopeIn = (run.Get(ChSpeed, q) - run.Get(ChSpeed, 0)) / double(q);
        const double slopeOut = (run.Get(ChSpeed, last - q) - run.Get(ChSpeed, last)) / double(q);

        // Every channel moves up by q; the lead-out replaces what followed the stop sample.
        const size_t total = count + 2 * q;
        std::vector<size_t> origin(total);
        for (size_t j = 0; j < total; ++j)
            origin[j] = j < q ? 0 : std::min(j - q, last);
        kvo::TRunData out;
        for (size_t id = 0; id < out.D.size(); ++id) {
            Follow(run.D[id], out.D[id], origin);
            Follow(run.F[id], out.F[id], origin);
            Follow(run.B[id], out.B[id], origin);
        }
        for (size_t e = 0; e < out.Extra.size(); ++e)
            Follow(run.Extra[e], out.Extra[e], origin);

        const double period = 1.0 / rate;
        const double firstSeconds = TDropoutRepair::TimeToSeconds(run.Get(ChTime, 0));
        const double stopSeconds = TDropoutRepair::TimeToSeconds(run.Get(ChTime, last));
        // Lead-in: the speed falls back along the starting slope (never below standstill).
        for (size_t k = q; k-- > 0;) {
            out.Set(ChSpeed, k, std::max(0.0, out.Get(ChSpeed, k + 1) - slopeIn));
            out.Set(ChTime, k,
                    TDropoutRepair::SecondsToTime(firstSeconds - double(q - k) * period));
        }
        // Lead-out: the speed goes on along the final slope from the stop sample's place.
        const size_t stopAt = last + q;
        for (size_t i = stopAt + 1; i < total; ++i) {
            out.Set(ChSpeed, i, std::max(0.0, out.Get(ChSpeed, i - 1) - slopeOut));
            out.Set(ChTime, i,
                    TDropoutRepair::SecondsToTime(stopSeconds + double(i - stopAt) * period));
        }
        for (size_t j = 0; j < total; ++j)
            out.Set(ChRunTime, j, double(j) * period);
        out.SampleCount = static_cast<int>(total);
        out.LogRate = rate;
        PutRun(model, 0, std::move(out));
        fd.SetSampleCount(0, static_cast<int32_t>(total));
    }
}

bool CanResample(double fromRate, int toRate)
{
    const long long from = std::llround(fromRate);
    return std::fabs(fromRate - static_cast<double>(from)) < 1e-6 &&
           ((from == 100 && toRate == 20) || (from == 20 && (toRate == 100 || toRate == 5)));
}

bool ResampleMainRun(TGlobalVariables &model, int toRate, int fromSlot)
{
    TFileData &fd = model.FileData;
    if (fromSlot != 0 && fromSlot != 1)
        return false;
    const double fromRate = fd.GetLogRate(fromSlot);
    const int n0 = fd.GetSampleCount(fromSlot);
    if (!CanResample(fromRate, toRate) || n0 <= 0)
        return false;
    const auto count0 = static_cast<size_t>(n0);
    const kvo::TRunData src = TakeRun(model, fromSlot);
    const bool up = toRate > fromRate;

    std::vector<size_t> origin;
    std::vector<int> offset; // up only: the k of sample 5s + k
    if (up) {
        // The last sample has nothing to interpolate towards: it stays one sample, so the run
        // ends where it ended instead of running on with made-up speeds.
        origin.reserve(5 * count0);
        for (size_t s = 0; s < count0; ++s)
            for (int k = 0; k < (s + 1 < count0 ? 5 : 1); ++k) {
                origin.push_back(s);
                offset.push_back(k);
            }
    } else {
        const int step = toRate == 20 ? 5 : 4;
        const long long period = toRate == 20 ? 500 : 2000; // in 0.0001 s
        const size_t search = toRate == 20 ? 100 : 20;
        // A run whose times never meet the new period in the search starts from its first
        // sample: starting past the search would drop its first second without a word.
        size_t start = 0;
        for (size_t s = 0; s <= search && s < count0; ++s) {
            const long long tenThousandths = std::llround(src.Get(ChTime, s) * 10000.0) % 10000;
            if (tenThousandths % period == 0) {
                start = s;
                break;
            }
        }
        for (size_t s = start; s < count0; s += static_cast<size_t>(step))
            origin.push_back(s);
    }

    kvo::TRunData out;
    for (size_t id = 0; id < out.D.size(); ++id) {
        Follow(src.D[id], out.D[id], origin);
        Follow(src.F[id], out.F[id], origin);
        Follow(src.B[id], out.B[id], origin);
    }
    for (size_t e = 0; e < out.Extra.size(); ++e)
        Follow(src.Extra[e], out.Extra[e], origin);

    const double period = 1.0 / toRate;
    for (size_t j = 0; j < origin.size(); ++j) {
        if (up && offset[j] > 0) {
            const size_t s = origin[j];
            const int k = offset[j];
            const double t = TDropoutRepair::TimeToSeconds(src.Get(ChTime, s));
            out.Set(ChTime, j, TDropoutRepair::SecondsToTime(t + k * 0.01));
            const double a = src.Get(ChSpeed, s), b = src.Get(ChSpeed, s + 1);
            out.Set(ChSpeed, j, a + k * (b - a) / 5.0);
            // A held heading would put a whole sample's turn into one of the five new samples
            // and none into the others, and the radius of turn and Lat G worked out from them
            // would swing between no turn and five times the turn.
            out.Set(ChHeading, j,
                    HeadingPartWay(src.Get(ChHeading, s), src.Get(ChHeading, s + 1), k / 5.0));
        }
        out.Set(ChRunTime, j, static_cast<double>(j) * period);
    }
    TTriggerClock clock;
    clock.InSeconds = EventTimeInSeconds(model.DAXOType.LoggerFamily, model.DAXOType.UnitType);
    PlaceTriggerEdges(src, count0, fromRate, origin, toRate, clock, out);
    out.SampleCount = static_cast<int>(origin.size());
    out.LogRate = toRate;

    // The working copy keeps its run; slot 1 gets the new one.
    if (fromSlot == 0) {
        kvo::TRunData keep = src;
        PutRun(model, 0, std::move(keep));
        fd.GetComments(1) = fd.GetComments(0);
    }
    PutRun(model, 1, std::move(out));
    fd.SetSampleCount(1, static_cast<int32_t>(origin.size()));
    fd.SetLogRate(1, toRate);
    kvo::SetLogRateComment(fd.GetComments(1), toRate,
                           QStringLiteral("Log Rate (Hz) : %1.0").arg(toRate));
    return true;
}
