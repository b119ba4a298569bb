#include "graph/model/GraphCuts.h"

#include "core/model/ChannelCatalogue.h"
#include "core/model/GlobalVariables.h"
#include "core/model/UnitsOfMeasurement.h"

#include <algorithm>
#include <variant>

namespace
{
template <typename F> void ForEachChannel(TGlobalVariables &model, F &&f)
{
    for (const TChannelFacts &facts : StandardChannels())
        std::visit(
            [&](auto c) {
                if constexpr (std::is_pointer_v<decltype(c)>) {
                    if (c)
                        f(static_cast<int>(facts.Id), *c);
                }
            },
            model.StandardChannel.Find(facts.Id));
    for (int id = FirstCANChannelId; id <= LastCANChannelId; ++id)
        if (TCANChannelData *c = model.CANChannel(id))
            f(id, *c);
}

// Channels whose values count from the start of the run rather than being measured.
bool Rebased(int id)
{
    return id == ChRelativeHeight || id == ChLongAccFromSpeed || id == ChDistance ||
           id == ChRunTime;
}

// The working copy goes along with a cut of the main run only while it holds that run. A file
// the report generator read into it alone is another file: its samples are not the chart's, and
// the report scans it whole.
bool TakesWorkingCopy(const TGlobalVariables &model, const std::vector<int> &runSlots)
{
    return model.FileData.WorkingCopyHoldsMainRun &&
           std::find(runSlots.begin(), runSlots.end(), 1) != runSlots.end();
}

// The slots a cut of these runs touches at the same samples: the runs, and slot 0 with a main
// run that is the working copy. A section's working copy is cut on its own (CutWorkingCopy).
std::vector<int> SlotsOf(const TGlobalVariables &model, const std::vector<int> &runSlots,
                         std::optional<int> section)
{
    std::vector<int> touched(runSlots);
    if (!section && TakesWorkingCopy(model, runSlots))
        touched.push_back(0);
    return touched;
}

bool Fits(const TGlobalVariables &model, const std::vector<int> &runSlots, int index)
{
    for (int r : runSlots)
        if (model.FileData.GetSampleCount(r) <= index)
            return false;
    return true;
}

// Gives every channel that holds samples in the slot exactly `count` of them.
void SetCount(TGlobalVariables &model, int slot, int count)
{
    ForEachChannel(model, [&](int, auto &c) {
        if (c.GetSampleCount(slot) > 0)
            c.SetSampleCount(slot, count);
    });
    model.FileData.SetSampleCount(slot, count);
}

// Keeps samples `from`.. of the slot as 0..; the rebased channels minus base(id).
template <typename Base>
void ShiftDown(TGlobalVariables &model, int slot, int from, int to, int count, Base base)
{
    // Moves samples from + k to to + k for k = 0 .. count - 1.
    ForEachChannel(model, [&](int id, auto &c) {
        auto &array = c.GetData(slot);
        const long long have = static_cast<long long>(array.size());
        if (have == 0)
            return;
        using T = typename std::decay_t<decltype(c)>::ValueType;
        std::vector<T> &v = array.Mutable();
        const double b = Rebased(id) ? base(id) : 0.0;
        for (long long k = 0; k < count; ++k) {
            const long long src = from + k, dst = to + k;
            if (dst >= have)
                break;
            const T value = src < have ? v[static_cast<size_t>(src)] : T{};
            v[static_cast<size_t>(dst)] =
                Rebased(id) ? static_cast<T>(static_cast<double>(value) - b) : value;
        }
    });
}

void RecomputeFromSpeed(TGlobalVariables &model, int slot)
{
    const int n = model.FileData.GetSampleCount(slot);
    const double rate = model.FileData.GetLogRate(slot);
    if (n <= 0 || !(rate > 0))
        return;
    const double dt = 1.0 / rate;
    const TUnitsOfMeasurement &u = model.UnitsOfMeasurement;
    const bool mph = u.SpeedUnit == SpeedMph;
    auto velocity = [&](int j) {
        const double speed = model.GetChannelValue(ChSpeed, slot, j);
        return mph ? speed * 1.466666667 : u.SpeedToKmh(speed) / 3.6;
    };
    // Increments are in feet for mph and metres otherwise; the stored distance is in the
    // chosen distance unit.
    double toUnit = 1.0;
    if (mph && u.DistanceUnit == DistanceMetres)
        toUnit = 0.3048;
    else if (!mph && u.DistanceUnit == DistanceFeet)
        toUnit = 1.0 / 0.3048;
    const bool hasAcc = model.GetChannelSampleCount(ChLongAccFromSpeed, slot) > 0;
    const bool hasDistance = model.GetChannelSampleCount(ChDistance, slot) > 0;
    double distance = 0.0, previous = velocity(0);
    if (hasAcc)
        model.SetChannelValue(ChLongAccFromSpeed, slot, 0, 0.0);
    if (hasDistance)
        model.SetChannelValue(ChDistance, slot, 0, 0.0);
    for (int j = 1; j < n; ++j) {
        const double v = velocity(j);
        const double a = (v - previous) / dt;
        distance += (dt * dt * a / 2 + previous * dt) * toUnit;
        if (hasAcc)
            model.SetChannelValue(ChLongAccFromSpeed, slot, j, a);
        if (hasDistance)
            model.SetChannelValue(ChDistance, slot, j, distance);
        previous = v;
    }
}

void CutSlotBefore(TGlobalVariables &model, int slot, int e)
{
    const int n = model.FileData.GetSampleCount(slot);
    if (n <= 0)
        return;
    const int at = std::min(e, n);
    // Acceleration is a rate, not a running total: it keeps its values.
    ShiftDown(model, slot, at, 0, n - at, [&](int id) {
        return id == ChLongAccFromSpeed ? 0.0 : model.GetChannelValue(id, slot, at);
    });
    SetCount(model, slot, n - at);
}

void CutSlotBetween(TGlobalVariables &model, int slot, int s, int t)
{
    const int n = model.FileData.GetSampleCount(slot);
    if (n <= t)
        return; // a working copy shorter than the cut is left as it is
    // What follows the seam continues from sample s: each rebased channel loses what it
    // gained between s and t.
    ShiftDown(model, slot, t + 1, s + 1, n - t - 1, [&](int id) {
        return model.GetChannelValue(id, slot, t) - model.GetChannelValue(id, slot, s);
    });
    SetCount(model, slot, n + s - t);
    RecomputeFromSpeed(model, slot);
}

// Takes samples first..last out of the working copy and keeps the rest of the file: the main
// run is a section of it, so what lies outside the section was never on the chart to be cut.
void CutWorkingCopy(TGlobalVariables &model, int first, int last)
{
    const int n = model.FileData.GetSampleCount(0);
    last = std::min(last, n - 1);
    if (first < 0 || first > last)
        return;
    if (last == n - 1) {
        if (first > 0)
            SetCount(model, 0, first);
    } else if (first == 0) {
        CutSlotBefore(model, 0, last + 1);
    } else {
        CutSlotBetween(model, 0, first - 1, last);
    }
}
} // namespace

TCutOutcome CutBefore(TGlobalVariables &model, const std::vector<int> &runSlots, int e,
                      std::optional<int> section)
{
    if (e < 0 || !Fits(model, runSlots, e))
        return TCutOutcome::OutsideRun;
    for (int slot : SlotsOf(model, runSlots, section))
        CutSlotBefore(model, slot, e);
    if (section && TakesWorkingCopy(model, runSlots))
        CutWorkingCopy(model, *section, *section + e - 1);
    return TCutOutcome::Done;
}

TCutOutcome CutAfter(TGlobalVariables &model, const std::vector<int> &runSlots, int a,
                     std::optional<int> section)
{
    // Cutting at the first sample would leave runs without any.
    if (a <= 0 || !Fits(model, runSlots, a))
        return TCutOutcome::OutsideRun;
    if (section && TakesWorkingCopy(model, runSlots))
        CutWorkingCopy(model, *section + a, *section + model.FileData.GetSampleCount(1) - 1);
    for (int slot : SlotsOf(model, runSlots, section)) {
        const int n = model.FileData.GetSampleCount(slot);
        if (n > 0)
            SetCount(model, slot, std::min(a, n));
    }
    return TCutOutcome::Done;
}

TCutOutcome CutBetween(TGlobalVariables &model, const std::vector<int> &runSlots, int s, int t,
                       std::optional<int> section)
{
    if (s < 0 || s >= t || !Fits(model, runSlots, t))
        return TCutOutcome::OutsideRun;
    for (int slot : SlotsOf(model, runSlots, section))
        CutSlotBetween(model, slot, s, t);
    if (section && TakesWorkingCopy(model, runSlots))
        CutWorkingCopy(model, *section + s + 1, *section + t);
    return TCutOutcome::Done;
}
