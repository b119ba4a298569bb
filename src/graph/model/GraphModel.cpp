#include "graph/model/GraphModel.h"

#include "graph/model/ChannelObject.h"
#include "graph/model/GatePositions.h"

#include "core/model/SeriesView.h"
#include "core/numeric/MathsFunctions.h"
#include "core/numeric/SampleSteps.h"
#include "platform/FirstTouch.h"
#include "platform/NumberFormat.h"
#include "platform/PoolWork.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <initializer_list>
#include <span>
#include <type_traits>
#include <variant>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
TValues Share(std::vector<double> &&v)
{
    return std::make_shared<std::vector<double>>(std::move(v));
}

// Whether any sample is missing (NaN). Eight or sixteen at a time where the processor allows:
// each array is an hour of samples, checked on the user-interface thread as a run is added.
bool AnyNaN(std::span<const double> v)
{
    size_t k = 0;
#if defined(__SSE2__)
    for (; k + 8 <= v.size(); k += 8) {
        __m128d missing = _mm_setzero_pd();
        for (size_t j = k; j < k + 8; j += 2) {
            const __m128d a = _mm_loadu_pd(v.data() + j);
            missing = _mm_or_pd(missing, _mm_cmpunord_pd(a, a));
        }
        if (_mm_movemask_pd(missing))
            return true;
    }
#endif
    for (; k < v.size(); ++k)
        if (std::isnan(v[k]))
            return true;
    return false;
}

bool AnyNaN(std::span<const float> v)
{
    size_t k = 0;
#if defined(__SSE2__)
    for (; k + 16 <= v.size(); k += 16) {
        __m128 missing = _mm_setzero_ps();
        for (size_t j = k; j < k + 16; j += 4) {
            const __m128 a = _mm_loadu_ps(v.data() + j);
            missing = _mm_or_ps(missing, _mm_cmpunord_ps(a, a));
        }
        if (_mm_movemask_ps(missing))
            return true;
    }
#endif
    for (; k < v.size(); ++k)
        if (std::isnan(v[k]))
            return true;
    return false;
}

bool IsDistanceMonotonic(std::span<const double> d)
{
    for (size_t i = 1; i < d.size(); ++i)
        if (!(d[i] >= d[i - 1]))
            return false;
    return true;
}

// Times a rate's guess cannot place (some sample off k / rate by more than a quarter period)
// and a search can (none decreases, none missing).
bool NeedsTimeSearch(std::span<const double> t, double rate)
{
    if (!(rate > 0.0) || !std::isfinite(rate))
        return false;
    const double tolerance = 0.25 / rate;
    bool even = true;
    for (size_t k = 0; k < t.size() && even; ++k)
        even = std::fabs(t[k] - static_cast<double>(k) / rate) <= tolerance;
    if (even)
        return false;
    for (size_t k = 0; k < t.size(); ++k)
        if (!(k == 0 ? !std::isnan(t[k]) : t[k] >= t[k - 1]))
            return false;
    return true;
}

const char *const DashText = "----";

// The first `count` samples of a view as doubles, smoothed with `width` (a heading the short
// way round north); NaN where the view holds no sample.
std::vector<double> SmoothedSamples(const TSeriesView &view, int count, int width,
                                    bool heading = false)
{
    if (count <= 0 || view.Empty())
        return {};
    // Each entry written once: an hour's array filled first and then written again cost
    // the graph's opening more than the conversion.
    std::vector<double> raw;
    first_touch::Reserve(raw, static_cast<size_t>(count));
    const size_t have = std::min(view.Size(), static_cast<size_t>(count));
    view.Visit([&](auto span) {
        raw.insert(raw.end(), span.begin(), span.begin() + static_cast<std::ptrdiff_t>(have));
    });
    raw.resize(static_cast<size_t>(count), NaN);
    if (width <= 0)
        return raw;
    std::vector<double> out(raw.size());
    (heading ? SmoothHeadings : SmoothSamples)(raw.data(), static_cast<long long>(raw.size()),
                                               width, 0, static_cast<long long>(raw.size()) - 1,
                                               out.data());
    return out;
}

// A heading between two samples either side of north, `percent` of the way: taken the short
// way round (358 and 2 are 4 degrees apart, not 356) and kept below 360 as the grid shows it
// with `decimals`, so that a cursor just short of north reads 0, not 360.
double HeadingAcrossNorth(double from, double to, double percent, int decimals)
{
    to += from > to ? 360.0 : -360.0;
    double h = std::fmod(from + (to - from) * percent / 100.0, 360.0);
    if (h < 0.0)
        h += 360.0;
    const double scale = std::pow(10.0, decimals);
    return std::round(h * scale) / scale >= 360.0 ? 0.0 : h;
}
} // namespace

namespace
{
// Tracks are projected on worker threads too.
std::atomic<uint64_t> TrackRevisions{0};
} // namespace

void TTrack::Changed(TRange x, TRange y)
{
    Revision = ++TrackRevisions;
    if (X.empty() || Y.empty()) {
        XRange = YRange = {};
        return;
    }
    XRange = x;
    YRange = y;
}

void TTrack::Changed()
{
    Revision = ++TrackRevisions;
    if (X.empty() || Y.empty()) {
        XRange = YRange = {};
        return;
    }
    const auto [xl, xh] = std::minmax_element(X.begin(), X.end());
    const auto [yl, yh] = std::minmax_element(Y.begin(), Y.end());
    XRange = {*xl, *xh};
    YRange = {*yl, *yh};
}

void TChannels::Reset(TSeriesView samples, int count, int width, bool heading)
{
    FHeading = heading;
    FSamples = std::move(samples);
    FCount = FSamples.Empty() ? 0 : std::max(count, 0);
    FWidth = std::max(width, 0);
    FBuilt = false;
    FValues.reset();
    FSeries.reset();
    FPlot.reset();
    FView = {};
    FRange.reset();
}

const TValues &TChannels::Values() const
{
    if (FBuilt)
        return FValues;
    FBuilt = true;
    if (FCount <= 0)
        return FValues;
    // Unsmoothed doubles that cover the run are read where they are.
    if (FWidth <= 0)
        if (TValues own = FSamples.KeptDoubles();
            own && own->size() >= static_cast<size_t>(FCount)) {
            FValues = std::move(own);
            return FValues;
        }
    FValues = Share(SmoothedSamples(FSamples, FCount, FWidth, FHeading));
    return FValues;
}

const TValues &TChannels::Series() const
{
    if (FSeries)
        return FSeries;
    const TValues &v = Values();
    if (!v)
        return FSeries;
    const auto end = v->begin() + std::min<std::ptrdiff_t>(FCount, std::ssize(*v));
    if (!AnyNaN(std::span<const double>(v->begin(), end))) {
        FSeries = v;
        return FSeries;
    }
    std::vector<double> y(v->begin(), end);
    for (double &d : y)
        if (std::isnan(d))
            d = 0.0;
    FSeries = Share(std::move(y));
    return FSeries;
}

const std::shared_ptr<const std::vector<float>> &TChannels::PlotSamples() const
{
    if (FPlot || FCount <= 0)
        return FPlot;
    const size_t count = static_cast<size_t>(FCount);
    std::vector<float> y;
    first_touch::Reserve(y, count);
    if (FWidth <= 0) {
        // float(v) is the float that float(double(v)) was: every float and byte value is a
        // double exactly, and a double goes to float by one rounding either way.
        const size_t have = std::min(FSamples.Size(), count);
        FSamples.Visit([&](auto span) {
            for (size_t k = 0; k < have; ++k) {
                const auto v = span[k];
                y.push_back(std::isnan(static_cast<double>(v)) ? 0.0f : static_cast<float>(v));
            }
        });
    } else if (const TValues &v = Series()) {
        const size_t have = std::min(v->size(), count);
        for (size_t k = 0; k < have; ++k)
            y.push_back(static_cast<float>((*v)[k]));
    }
    // Beyond the slot's samples the values read NaN, drawn as 0.
    y.resize(count, 0.0f);
    FPlot = std::make_shared<const std::vector<float>>(std::move(y));
    return FPlot;
}

namespace
{
// The first sample whose drawn value (a missing one drawn as 0) equals v, as drawn: where the
// extremes are 0, which of 0 and -0 a scan in order met first.
template <typename T> double FirstDrawnEqual(std::span<const T> y, double v)
{
    for (const T s : y) {
        const double d = std::isnan(static_cast<double>(s)) ? 0.0 : static_cast<double>(s);
        if (d == v)
            return d;
    }
    return v;
}

#if defined(__SSE2__)
// The lanes' extremes lo and hi taken on over the samples from `from`, a missing one as 0.
template <typename T>
std::pair<double, double> FinishExtremes(std::span<const T> y, size_t from, double lo, double hi)
{
    for (size_t k = from; k < y.size(); ++k) {
        const double d = std::isnan(static_cast<double>(y[k])) ? 0.0 : static_cast<double>(y[k]);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    // Lanes meet their zeros in another order than a scan does.
    if (lo == 0.0)
        lo = FirstDrawnEqual(y, 0.0);
    if (hi == 0.0)
        hi = FirstDrawnEqual(y, 0.0);
    return {lo, hi};
}
#endif

// The least and greatest sample as the chart draws it (a missing sample as 0), what a scan
// taking std::min and std::max in order finds; non-empty y. Many samples at a time where the
// processor allows: the channels shown are each an hour of samples, scanned on every load.
std::pair<double, double> DrawnExtremes(std::span<const double> y)
{
#if defined(__SSE2__)
    __m128d lo = _mm_set1_pd(std::numeric_limits<double>::infinity());
    __m128d hi = _mm_set1_pd(-std::numeric_limits<double>::infinity());
    size_t k = 0;
    for (; k + 2 <= y.size(); k += 2) {
        __m128d v = _mm_loadu_pd(y.data() + k);
        v = _mm_and_pd(v, _mm_cmpord_pd(v, v)); // NaN as 0
        lo = _mm_min_pd(v, lo);
        hi = _mm_max_pd(v, hi);
    }
    alignas(16) double l[2], h[2];
    _mm_store_pd(l, lo);
    _mm_store_pd(h, hi);
    return FinishExtremes(y, k, std::min(l[0], l[1]), std::max(h[0], h[1]));
#else
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const double s : y) {
        const double d = std::isnan(s) ? 0.0 : s;
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    return {lo, hi};
#endif
}

std::pair<double, double> DrawnExtremes(std::span<const float> y)
{
#if defined(__SSE2__)
    // Floats compare as the doubles they convert to exactly.
    __m128 lo = _mm_set1_ps(std::numeric_limits<float>::infinity());
    __m128 hi = _mm_set1_ps(-std::numeric_limits<float>::infinity());
    size_t k = 0;
    for (; k + 4 <= y.size(); k += 4) {
        __m128 v = _mm_loadu_ps(y.data() + k);
        v = _mm_and_ps(v, _mm_cmpord_ps(v, v)); // NaN as 0
        lo = _mm_min_ps(v, lo);
        hi = _mm_max_ps(v, hi);
    }
    alignas(16) float l[4], h[4];
    _mm_store_ps(l, lo);
    _mm_store_ps(h, hi);
    return FinishExtremes(y, k, std::min({l[0], l[1], l[2], l[3]}),
                          std::max({h[0], h[1], h[2], h[3]}));
#else
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const float s : y) {
        const double d = std::isnan(s) ? 0.0 : static_cast<double>(s);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    return {lo, hi};
#endif
}

std::pair<double, double> DrawnExtremes(std::span<const uint8_t> y)
{
    uint8_t lo = 255, hi = 0;
    for (const uint8_t s : y) {
        lo = std::min(lo, s);
        hi = std::max(hi, s);
    }
    return {lo, hi};
}
} // namespace

const TChannels::TPlotView &TChannels::PlotView() const
{
    if (FView.Owner || FCount <= 0)
        return FView;
    const size_t count = static_cast<size_t>(FCount);
    // A missing sample is drawn as 0, which only a copy can hold.
    if (FWidth <= 0 && FSamples.Owner() && FSamples.Size() >= count &&
        FSamples.Visit([count](auto span) {
            if constexpr (std::is_floating_point_v<typename decltype(span)::value_type>)
                return !AnyNaN(span.first(count));
            else
                return true;
        })) {
        FView.Samples = FSamples.Visit(
            [count](auto span) -> TSeriesView::TSamples { return span.first(count); });
        FView.Owner = FSamples.Owner();
        return FView;
    }
    const std::shared_ptr<const std::vector<float>> &plot = PlotSamples();
    FView.Samples = std::span<const float>(*plot);
    FView.Owner = plot;
    return FView;
}

std::optional<TRange> TChannels::PlotRange() const
{
    if (FRange)
        return *FRange;
    FRange.emplace();
    if (FCount <= 0)
        return *FRange;
    const size_t count = static_cast<size_t>(FCount);
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    auto take = [&](double d) {
        // Drawn as 0, as the chart is handed it.
        const double y = std::isnan(d) ? 0.0 : d;
        lo = std::min(lo, y);
        hi = std::max(hi, y);
    };
    if (FWidth <= 0) {
        // Read where the samples are: no array of doubles made for a range.
        const size_t have = std::min(FSamples.Size(), count);
        FSamples.Visit([&](auto span) {
            if (have > 0) {
                const auto [least, most] = DrawnExtremes(span.first(have));
                take(least);
                take(most);
            }
        });
        if (have < count)
            take(NaN);
    } else {
        const TValues &v = Values();
        if (!v || v->empty())
            return *FRange;
        const size_t n = std::min(v->size(), count);
        for (size_t k = 0; k < n; ++k)
            take((*v)[k]);
    }
    *FRange = TRange{lo, hi};
    return *FRange;
}

QString NoValueText()
{
    return QString::fromLatin1(DashText);
}

long long RoundHalfEven(double value)
{
    return static_cast<long long>(std::nearbyint(value));
}

double Round4(double value)
{
    if (!std::isfinite(value))
        return value;
    return std::round(value * 10000.0) / 10000.0;
}

QString CutText(double value)
{
    // A value a rounding error short of a hundredth is that hundredth: 51.0 stored as
    // 50.99999999, and a run time summed sample by sample (the sample at 2304.2 s of a 10 Hz run
    // holds 2304.199999999, and the error grows with the run). The guard grows with the value
    // as the lookup's does (SampleIndexAt), so a cursor on a sample reads that sample's time.
    const double guard = 1e-7 * std::max(1.0, std::fabs(value));
    const double cut = std::trunc(value * 100.0 + (value >= 0 ? guard : -guard)) / 100.0;
    return FormatFixed(cut, 2);
}

void TGraphChannelInfo::SetRunColour(int run, uint32_t colour)
{
    if (run >= 1 && run <= GraphRunCount)
        RunColours[static_cast<size_t>(run - 1)] = colour;
}

uint32_t TGraphChannelInfo::GetRunColour(int run) const
{
    return run >= 1 && run <= GraphRunCount ? RunColours[static_cast<size_t>(run - 1)] : 0;
}

double TRunData::TLargest::Of(const TTraceValues &v) const
{
    if (!v || v->empty())
        return 0.0;
    // The same samples while their owner lives: they never change.
    const bool known = !Of_.expired() && !Of_.owner_before(v.Owner()) &&
                       !v.Owner().owner_before(Of_) && Samples.data() == v->data() &&
                       Samples.size() == v->size();
    if (!known) {
        double m = 0.0;
        for (double d : *v)
            if (d > m)
                m = d;
        Of_ = v.Owner();
        Samples = *v;
        Value = m;
    }
    return Value;
}

double TRunData::MaxTraceX() const
{
    return FLargestX.Of(TraceX);
}

double TRunData::MaxTraceY() const
{
    return FLargestY.Of(TraceY);
}

TGraphModel::TGraphModel(TGlobalVariables &model) : Model(model), Settings(model.GraphModuleData)
{
    Edition = model.Constants.Edition;
    GraphType = std::clamp(Settings.GraphTypeSetting, 0, 2);
    ShownUnits = model.UnitsOfMeasurement;
}

TRunData *TGraphModel::Run(int run) const
{
    return run >= 1 && run <= GraphRunCount ? RunSlots[static_cast<size_t>(run)].get() : nullptr;
}

int TGraphModel::RunsLoaded() const
{
    int n = 0;
    for (int r = 1; r <= GraphRunCount; ++r)
        n += HasRun(r) ? 1 : 0;
    return n;
}

// ---- Channel descriptions ----

void TGraphModel::BuildChannelInfos(int slot)
{
    TStandardChannelInfo_Double &speed = Model.StandardChannel.Speed;
    SpeedVisible = speed.Visible != 0;
    SpeedSmoothing = std::clamp(speed.Smoothing, 0, MaxSpeedSmoothing);
    for (int r = 1; r <= GraphRunCount; ++r)
        SpeedColours[static_cast<size_t>(r)] = speed.GetRunColour(r);
    if (slot != 1)
        return;
    const QString distanceUnit = Model.DistanceUnitName();
    const QString speedUnit = Model.SpeedUnitName();
    for (int i = 0; i < GraphChannelCount; ++i) {
        TGraphChannelInfo &ci = ChannelInfos[static_cast<size_t>(i)];
        const TGraphChannelDef &def = GraphChannelDef(i);
        QString name;
        if (i >= FirstUserGraphChannel) {
            name = MainRunExtraLabel(def.ChannelId).Name;
        } else {
            if (i == 19 && (Edition == 1 || Edition == 2))
                name = GraphText("IDS_DRIFTANGLE");
            else
                name = def.LabelId ? GraphText(def.LabelId) : QString::fromLatin1(def.FixedName);
        }
        ci.Name = name;
        SetUnits(i, 1);
        bool visible = false;
        int axis = i, smoothing = 0;
        std::array<uint32_t, GraphRunCount> colours{};
        WithChannelObject(Model, def.ChannelId, [&](auto &c) {
            visible = c.Visible != 0;
            axis = c.AxisIndex;
            smoothing = c.Smoothing;
            for (int r = 1; r <= GraphRunCount; ++r)
                colours[static_cast<size_t>(r - 1)] = c.GetRunColour(r);
        });
        if (!MainRunHolds(i))
            visible = false;
        ci.Visible = visible;
        ci.GridRow = static_cast<int8_t>(i + 4);
        ci.AxisIndex = axis < -1 || axis >= GraphChannelCount ? i : axis;
        ci.SetSmoothing(smoothing);
        ci.SetAppliedSmoothing(smoothing);
        const TExtraAxis &ax = Settings.ExtraAxes[static_cast<size_t>(i)];
        ci.AxisTitle = !ax.Title.isEmpty() ? ax.Title : AutomaticAxisTitle(i);
        ci.AxisMaximum = ax.Maximum;
        ci.AxisMinimum = ax.Minimum;
        ci.AxisOtherSide = ax.OtherSide;
        ci.AxisPositionPercent = ax.PositionPercent;
        ci.AxisAutomatic = ax.Automatic;
        ci.AxisSymmetric = ax.Symmetric;
        ci.AxisVisible = ax.Visible;
        ci.RunColours = colours;
    }
}

QString TGraphModel::AutomaticAxisTitle(int channel) const
{
    if (channel < 0 || channel >= GraphChannelCount)
        return QString();
    const TGraphChannelInfo &ci = ChannelInfos[static_cast<size_t>(channel)];
    // A user channel without a name is called after its number on its axis only.
    const QString name = ci.Name.isEmpty() && channel >= FirstUserGraphChannel
                             ? QStringLiteral("CAN") + QString::number(channel - 23)
                             : ci.Name;
    return name + QStringLiteral(" (") + ci.Units + QLatin1Char(')');
}

void TGraphModel::RefreshAxisTitles()
{
    for (int i = 0; i < GraphChannelCount; ++i) {
        const QString &typed = Settings.ExtraAxes[static_cast<size_t>(i)].Title;
        ChannelInfos[static_cast<size_t>(i)].AxisTitle =
            typed.isEmpty() ? AutomaticAxisTitle(i) : typed;
    }
}

void TGraphModel::SetUnits(int channel, int slot)
{
    if (slot != 1 || channel < 0 || channel >= GraphChannelCount)
        return;
    TGraphChannelInfo &ci = ChannelInfos[static_cast<size_t>(channel)];
    const TGraphChannelDef &def = GraphChannelDef(channel);
    QString units;
    switch (def.Units) {
    case TGraphUnits::None:
        break;
    case TGraphUnits::Fixed:
        units = QString::fromLatin1(def.UnitsText);
        break;
    case TGraphUnits::Translated:
        units = GraphText(def.UnitsText);
        break;
    case TGraphUnits::Distance:
        units = Model.DistanceUnitName();
        break;
    case TGraphUnits::Speed:
        units = Model.SpeedUnitName();
        break;
    case TGraphUnits::Extra:
        if (Model.CANChannel(def.ChannelId)) {
            const TExtraLabel label = MainRunExtraLabel(def.ChannelId);
            units = label.Units;
            ci.Name = label.Name;
        }
        break;
    }
    ci.Units = units;
    ci.GridDecimals = def.Decimals;
    ci.Interpolate = def.Interpolate;
    ci.ChannelId = def.ChannelId;
}

void TGraphModel::SetMainRunExtraLabel(int id, const QString &name, const QString &units)
{
    TCANChannelData *c = Model.CANChannel(id);
    if (!c)
        return;
    TFileData &fd = Model.FileData;
    if (!fd.MainRunExtrasApart) {
        c->SetName(name);
        c->SetUnits(units);
        return;
    }
    // Only a channel the main run counts has an entry to name.
    const qsizetype k = id - FirstCANChannelId;
    if (k < fd.CompareExtraNames[1].size())
        fd.CompareExtraNames[1][k] = name.left(TCANChannelData::MaxNameLength);
    if (k < fd.CompareExtraUnits[1].size())
        fd.CompareExtraUnits[1][k] = units.left(TCANChannelData::MaxUnitsLength);
}

bool TGraphModel::MainRunHolds(int channel) const
{
    return Model.GetChannelSampleCount(GraphChannelDef(channel).ChannelId, 1) > 0;
}

void TGraphModel::StoreChannelState(int channel)
{
    // Without a main run every channel info is hidden for want of samples, not by the user:
    // the channel objects keep what the user chose for the next run. So does a channel the
    // main run does not hold: a file without it must not switch it off for the files with it.
    if (channel < 0 || channel >= GraphChannelCount || !HasRun(1))
        return;
    const TGraphChannelInfo &ci = ChannelInfos[static_cast<size_t>(channel)];
    const bool held = MainRunHolds(channel);
    WithChannelObject(Model, GraphChannelDef(channel).ChannelId, [&](auto &c) {
        if (held)
            c.SetVisible(ci.Visible ? 1 : 0);
        c.SetAxisIndex(ci.AxisIndex);
        c.SetSmoothing(ci.Smoothing);
        for (int r = 1; r <= GraphRunCount; ++r)
            if (HasRun(r))
                c.SetRunColour(r, ci.GetRunColour(r));
    });
    TExtraAxis &ax = Settings.ExtraAxes[static_cast<size_t>(channel)];
    ax.Maximum = ci.AxisMaximum;
    ax.Minimum = ci.AxisMinimum;
    ax.OtherSide = ci.AxisOtherSide;
    ax.PositionPercent = ci.AxisPositionPercent;
    ax.Automatic = ci.AxisAutomatic;
    ax.Symmetric = ci.AxisSymmetric;
    ax.Visible = ci.AxisVisible;
}

void TGraphModel::StoreAllChannelStates()
{
    if (!HasRun(1))
        return;
    for (int i = 0; i < GraphChannelCount; ++i)
        StoreChannelState(i);
    TStandardChannelInfo_Double &speed = Model.StandardChannel.Speed;
    speed.SetVisible(SpeedVisible ? 1 : 0);
    speed.SetSmoothing(SpeedSmoothing);
    Settings.GraphTypeSetting = GraphType;
}

// ---- Runs ----

std::vector<double> TGraphModel::Smoothed(int channelId, int slot, int width) const
{
    return SmoothedSamples(TSeriesView::Of(Model, channelId, slot),
                           Model.FileData.GetSampleCount(slot), width);
}

TRunData &TGraphModel::AddRun(int slot)
{
    auto run = std::make_unique<TRunData>();
    run->SampleCount = Model.FileData.GetSampleCount(slot);
    // A run added again over itself (a new graph type, a cut, a channel worked out again)
    // keeps the alignment moved since it was loaded: the slot's offsets are the file's and
    // take the run's only when it is saved. A load removes the run first, so a new file starts
    // from its own offsets.
    if (const TRunData *previous = Run(slot)) {
        run->AlignOffsetX = previous->AlignOffsetX;
        run->AlignOffsetY = previous->AlignOffsetY;
    } else {
        run->AlignOffsetX = Model.FileData.GetTrackOffsetX(slot);
        run->AlignOffsetY = Model.FileData.GetTrackOffsetY(slot);
    }
    RunSlots[static_cast<size_t>(slot)] = std::move(run);
    for (int i = 0; i < GraphChannelCount; ++i)
        SetUnits(i, slot);
    // Only the new run needs its speed smoothed: the others keep the width they were last
    // smoothed with, so that a later change of width reaches each of them.
    AppliedSpeedSmoothing[static_cast<size_t>(slot)] = NoSpeedSmoothingApplied;
    {
        // The map's track reads the slot and the run's offsets only, the speed trace writes
        // other parts of the run: made side by side, as each is mostly first touches of
        // new memory.
        auto track = pool_work::Beside([this, slot] { return ProjectTrack(slot); });
        BuildSpeedTrace(slot);
        RunSlots[static_cast<size_t>(slot)]->MapTrack = track.get();
    }
    std::vector<const TChannels *> plotted;
    for (int i = 0; i < GraphChannelCount; ++i) {
        SmoothChannel(i, slot);
        TGraphChannelInfo &ci = ChannelInfos[static_cast<size_t>(i)];
        ci.SetAppliedSmoothing(ci.Smoothing);
        TChannels &channel = RunSlots[static_cast<size_t>(slot)]->Channels[static_cast<size_t>(i)];
        channel.Plotted = WantsSeries(i, slot);
        if (channel.Plotted)
            plotted.push_back(&channel);
    }
    // The axes are fitted to the ranges of the channels shown: each a pass over an hour of
    // samples, made side by side (each reads and keeps only its own channel's).
    pool_work::Share(plotted.size(), [&plotted](std::size_t k) { plotted[k]->PlotRange(); });
    FitAllAxes();
    return *RunSlots[static_cast<size_t>(slot)];
}

void TGraphModel::RemoveRun(int slot)
{
    if (slot < 1 || slot > GraphRunCount || !RunSlots[static_cast<size_t>(slot)])
        return;
    RunSlots[static_cast<size_t>(slot)].reset();
    // A compare run's peaks would otherwise keep stretching the axes it no longer shows on.
    FitAllAxes();
}

void TGraphModel::BuildSpeedTrace(int slot)
{
    TRunData *run = Run(slot);
    if (!run)
        return;
    const int n = Model.FileData.GetSampleCount(slot);
    run->SampleCount = n;
    const size_t count = static_cast<size_t>(std::max(n, 0));
    // The trace plots a missing speed or distance as 0; the arrays keep that 0 too.
    auto zeroed = [](TTraceValues v, bool zeroNaN) {
        if (!zeroNaN || !AnyNaN(*v))
            return v;
        std::vector<double> own = v.Take();
        for (double &d : own)
            if (std::isnan(d))
                d = 0.0;
        return TTraceValues::Own(std::move(own));
    };
    // The slot's own doubles, read where they lie, when the trace draws them as they are
    // (unsmoothed, and without a NaN where the trace reads 0): an hour of samples each, which
    // a copy would write afresh for every run shown. Otherwise an array of the trace's own, n
    // long (NaN where the slot holds nothing).
    auto fromSlot = [&](int channelId, int width, bool zeroNaN) -> TTraceValues {
        if (width <= 0) {
            const TSeriesView view = TSeriesView::Kept(Model, channelId, slot);
            if (const auto *d = std::get_if<std::span<const double>>(&view.Samples());
                d && view.Owner() && d->size() >= count)
                return zeroed(TTraceValues(view.Owner(), d->first(count)), zeroNaN);
        }
        std::vector<double> v = Smoothed(channelId, slot, width);
        v.resize(count, NaN);
        return zeroed(TTraceValues::Own(std::move(v)), zeroNaN);
    };
    const bool zeroSpeed = GraphType != 2;
    const bool zeroDistance = GraphType != 0;
    run->TraceX.reset();
    run->TraceY.reset();
    const auto sized = [count](const TTraceValues &v) { return v && v->size() == count; };
    if (AppliedSpeedSmoothing[static_cast<size_t>(slot)] != SpeedSmoothing ||
        !sized(run->SpeedValues) || !sized(run->DistanceValues) || !sized(run->TimeValues)) {
        // Three independent arrays of an hour each, side by side.
        auto d = pool_work::Beside([&] { return fromSlot(ChDistance, 0, zeroDistance); });
        auto t = pool_work::Beside([&] { return fromSlot(ChRunTime, 0, false); });
        run->SpeedValues = fromSlot(ChSpeed, SpeedSmoothing, zeroSpeed);
        run->DistanceValues = d.get();
        run->TimeValues = t.get();
        AppliedSpeedSmoothing[static_cast<size_t>(slot)] = SpeedSmoothing;
    } else {
        // Another graph type: the same arrays, with the new type's zeros (an own array nobody
        // else holds any more is taken back rather than copied).
        run->SpeedValues = zeroed(std::exchange(run->SpeedValues, {}), zeroSpeed);
        run->DistanceValues = zeroed(std::exchange(run->DistanceValues, {}), zeroDistance);
    }
    run->DistanceMonotonic = IsDistanceMonotonic(*run->DistanceValues);
    run->SearchTime = NeedsTimeSearch(*run->TimeValues, Model.FileData.GetLogRate(slot));
    run->TraceX = GraphType == 1 ? run->DistanceValues : run->TimeValues;
    run->TraceY = GraphType == 2 ? run->DistanceValues : run->SpeedValues;

    run->SoundNotes.clear();
    QString path;
    Model.FileData.GetFilePath(slot, path);
    const TSeriesView notes = TSeriesView::Of(Model, ChSoundNote, slot);
    const size_t m = std::min(notes.Size(), static_cast<size_t>(std::max(n, 0)));
    // Notes are few in an hour of samples: found in the channel's own type first.
    std::vector<size_t> marked;
    notes.Visit([&](auto samples) {
        for (size_t k = 0; k < m; ++k)
            if (static_cast<double>(samples[k]) != 0.0)
                marked.push_back(k);
    });
    for (size_t k : marked) {
        TSoundNote note;
        note.Sample = static_cast<int>(k);
        note.X = (*run->TraceX)[k];
        note.Y = (*run->TraceY)[k];
        note.FileName = FindSoundNote(
            path, Model.GetChannelValue(ChTime, slot, static_cast<long long>(k)), &note.Exists);
        run->SoundNotes.push_back(std::move(note));
    }
}

namespace
{
// A coordinate's samples with every lost fix (either coordinate 0) at the position the map and
// the gate lines take for it: the last fix, or the reference point before the first. Without a
// lost fix the samples as they are.
TSeriesView PositionsAsDrawn(const TGlobalVariables &model, TSeriesView own, int id, int slot,
                             int count)
{
    const bool latitude = id == ChLatitude;
    const TSeriesView other = TSeriesView::Of(model, latitude ? ChLongitude : ChLatitude, slot);
    const size_t n = std::min(own.Size(), static_cast<size_t>(std::max(count, 0)));
    const double reference = latitude ? model.SplitInfo.RefLatitude : model.SplitInfo.RefLongitude;
    // Typed loops: an hour of samples is scanned on every load, most of them without a loss.
    std::optional<std::vector<double>> drawn = own.Visit([&](auto a) {
        return other.Visit([&](auto b) -> std::optional<std::vector<double>> {
            // A coordinate the file does not have at all loses no fix of the other.
            auto lost = [&](size_t k) { return a[k] == 0 || (k < b.size() && b[k] == 0); };
            size_t k = 0;
            while (k < n && !lost(k))
                ++k;
            if (k == n)
                return std::nullopt;
            std::vector<double> v(a.begin(), a.end());
            double last = k == 0 ? reference : v[k - 1];
            for (; k < n; ++k) {
                if (lost(k))
                    v[k] = last;
                last = v[k];
            }
            return v;
        });
    });
    return drawn ? TSeriesView::Owned(id, slot, std::move(*drawn)) : own;
}
} // namespace

void TGraphModel::SmoothChannel(int channel, int slot)
{
    TRunData *run = Run(slot);
    if (!run || channel < 0 || channel >= GraphChannelCount)
        return;
    const TGraphChannelInfo &ci = ChannelInfos[static_cast<size_t>(channel)];
    const int id = SourceChannelId(channel, slot);
    const int count = Model.FileData.GetSampleCount(slot);
    TSeriesView samples = id >= 0 ? TSeriesView::Kept(Model, id, slot) : TSeriesView{};
    // The run's own copy: a save writes the file's values.
    if (id == ChLatitude || id == ChLongitude)
        samples = PositionsAsDrawn(Model, std::move(samples), id, slot, count);
    run->Channels[static_cast<size_t>(channel)].Reset(std::move(samples), count, ci.Smoothing,
                                                      id == ChHeading);
}

int TGraphModel::SourceChannelId(int channel, int slot) const
{
    const int id = GraphChannelDef(channel).ChannelId;
    if (slot < 2 || channel < FirstUserGraphChannel)
        return id;
    // The extra rows are named after the main run's extras; a compare file may list its own in
    // another order, or other channels altogether. Its channel of the same name and units is
    // shown there, or nothing: another channel's values under this name would read as real.
    if (!Model.CANChannel(id))
        return id;
    const TExtraLabel own = MainRunExtraLabel(id);
    const QStringList &names = Model.FileData.CompareExtraNames[static_cast<size_t>(slot)];
    const QStringList &units = Model.FileData.CompareExtraUnits[static_cast<size_t>(slot)];
    auto same = [&](qsizetype k) {
        return names.value(k) == own.Name && units.value(k) == own.Units;
    };
    const qsizetype at = id - FirstCANChannelId;
    if (same(at))
        return id;
    if (!own.Name.isEmpty())
        for (qsizetype k = 0; k < names.size() && k <= LastCANChannelId - FirstCANChannelId; ++k)
            if (same(k))
                return FirstCANChannelId + static_cast<int>(k);
    return -1;
}

bool TGraphModel::WantsSeries(int channel, int slot) const
{
    const TRunData *run = Run(slot);
    if (!run || channel < 0 || channel >= GraphChannelCount)
        return false;
    const TGraphChannelInfo &ci = ChannelInfos[static_cast<size_t>(channel)];
    // A channel without data gets no series.
    return ci.Visible && !std::isnan(run->Channels[static_cast<size_t>(channel)].Value(0));
}

TValues TGraphModel::SeriesY(int channel, int slot) const
{
    const TRunData *run = Run(slot);
    if (!run || channel < 0 || channel >= GraphChannelCount)
        return {};
    return run->Channels[static_cast<size_t>(channel)].Series();
}

std::optional<TRange> TGraphModel::ChannelRange(int channel, int slot) const
{
    const TRunData *run = Run(slot);
    if (!run || channel < 0 || channel >= GraphChannelCount)
        return std::nullopt;
    return run->Channels[static_cast<size_t>(channel)].PlotRange();
}

std::optional<TRange> TGraphModel::AxisDataRange(int axisIndex) const
{
    std::optional<TRange> data;
    for (int j = 0; j < GraphChannelCount; ++j) {
        if (ChannelInfos[static_cast<size_t>(j)].AxisIndex != axisIndex)
            continue;
        for (int r = 1; r <= GraphRunCount; ++r) {
            if (!WantsSeries(j, r))
                continue;
            if (const std::optional<TRange> own = ChannelRange(j, r))
                data = data ? TRange{std::min(data->Min, own->Min), std::max(data->Max, own->Max)}
                            : *own;
        }
    }
    return data;
}

TRange AutomaticAxisRange(const TRange &values)
{
    const double span = values.Span();
    const double room = span > 0.0 ? span * AxisMargin
                                   : (values.Max != 0.0 ? std::fabs(values.Max) * AxisMargin : 1.0);
    return {values.Min == 0.0 ? 0.0 : values.Min - room,
            values.Max == 0.0 && span > 0.0 ? 0.0 : values.Max + room};
}

TRange SymmetricAxisRange(const TRange &values)
{
    const double m = std::max(std::fabs(values.Max), std::fabs(values.Min));
    const double room = m > 0.0 ? m * AxisMargin : 1.0;
    return {-(m + room), m + room};
}

TRange TGraphModel::AutomaticSpeedAxisRange() const
{
    // The speed-axis maximum in the settings is no floor here: for an automatic axis it is
    // only the top last shown, margin included, and taken as a floor it widened the axis by
    // its margin at every reopening.
    double top = 30.0;
    for (int r = 1; r <= GraphRunCount; ++r)
        if (const TRunData *run = Run(r))
            top = std::max(top, run->MaxTraceY());
    TRange shown{0.0, top};
    if (const std::optional<TRange> channels = AxisDataRange(-1))
        shown = {std::min(0.0, channels->Min), std::max(top, channels->Max)};
    return AutomaticAxisRange(shown);
}

void TGraphModel::FitAxisToData(int axisIndex)
{
    if (axisIndex < 0 || axisIndex >= GraphChannelCount)
        return;
    const std::optional<TRange> data = AxisDataRange(axisIndex);
    TGraphChannelInfo &axis = ChannelInfos[static_cast<size_t>(axisIndex)];
    if (!data || !axis.AxisAutomatic)
        return;
    const TRange range = axis.AxisSymmetric ? SymmetricAxisRange(*data) : AutomaticAxisRange(*data);
    axis.AxisMinimum = range.Min;
    axis.AxisMaximum = range.Max;
}

void TGraphModel::FitAllAxes()
{
    for (int k = 0; k < GraphChannelCount; ++k)
        FitAxisToData(k);
}

void TGraphModel::RescaleAxis(int channel, int slot)
{
    (void)slot; // the axis is fitted over every run, not the one that changed
    if (channel < 0 || channel >= GraphChannelCount)
        return;
    FitAxisToData(ChannelInfos[static_cast<size_t>(channel)].AxisIndex);
}

// ---- Show and hide ----

TAxisHidden TGraphModel::ShowChannel(int channel, bool visible)
{
    TAxisHidden result;
    if (channel < 0 || channel >= GraphChannelCount)
        return result;
    TGraphChannelInfo &ci = ChannelInfos[static_cast<size_t>(channel)];
    const bool wasVisible = ci.Visible;
    ci.Visible = visible;
    for (int r = 1; r <= GraphRunCount; ++r) {
        TRunData *run = Run(r);
        if (!run)
            continue;
        TChannels &ch = run->Channels[static_cast<size_t>(channel)];
        if (visible) {
            if (!ch.Plotted || ci.AppliedSmoothing != ci.Smoothing)
                SmoothChannel(channel, r);
            ch.Plotted = WantsSeries(channel, r);
        } else {
            ch.Plotted = false;
        }
    }
    // The axis spans what is left on it, whichever channel came or went.
    FitAxisToData(ci.AxisIndex);
    ci.SetAppliedSmoothing(ci.Smoothing);
    if (visible && ci.AxisIndex >= 0)
        ChannelInfos[static_cast<size_t>(ci.AxisIndex)].AxisVisible = true;
    StoreChannelState(channel);

    // The last channel gone from a custom axis takes the axis with it; the axes stacked
    // outside it on the same side close up.
    const int axisIndex = ci.AxisIndex;
    if (visible || !wasVisible || axisIndex < 0 || axisIndex >= GraphChannelCount)
        return result;
    TGraphChannelInfo &axis = ChannelInfos[static_cast<size_t>(axisIndex)];
    if (!axis.AxisVisible)
        return result;
    const TRunData *main = Run(1);
    for (int j = 0; j < GraphChannelCount; ++j) {
        const TGraphChannelInfo &other = ChannelInfos[static_cast<size_t>(j)];
        if (j != channel && other.AxisIndex == axisIndex && main &&
            main->Channels[static_cast<size_t>(j)].Plotted)
            return result;
    }
    axis.AxisVisible = false;
    Settings.ExtraAxes[static_cast<size_t>(axisIndex)].Visible = false;
    int32_t &margin = axis.AxisOtherSide ? Settings.ChartMarginRight : Settings.ChartMarginLeft;
    margin -= 8;
    for (int j = 0; j < GraphChannelCount; ++j) {
        TGraphChannelInfo &other = ChannelInfos[static_cast<size_t>(j)];
        if (j == axisIndex || !other.AxisVisible || other.AxisOtherSide != axis.AxisOtherSide)
            continue;
        if (other.AxisPositionPercent < axis.AxisPositionPercent) {
            other.AxisPositionPercent += 14;
            Settings.ExtraAxes[static_cast<size_t>(j)].PositionPercent = other.AxisPositionPercent;
        }
    }
    Settings.ChartMarginLeft = std::max(Settings.ChartMarginLeft, 3);
    Settings.ChartMarginRight = std::max(Settings.ChartMarginRight, 3);
    result.Hidden = true;
    result.Axis = axisIndex;
    return result;
}

void TGraphModel::ShowSpeed(bool visible)
{
    SpeedVisible = visible;
    Model.StandardChannel.Speed.SetVisible(visible ? 1 : 0);
}

// ---- Lookup and the cursor ----

int TGraphModel::SampleIndexAtDistance(const TRunData &run, double x) const
{
    const std::span<const double> d = *run.DistanceValues;
    const int n = std::min(run.SampleCount, static_cast<int>(d.size()));
    if (n <= 0)
        return 0;
    if (run.DistanceMonotonic) {
        // The first sample after 0 beyond x ends the walk at the one before it.
        const auto beyond = std::upper_bound(d.begin() + 1, d.begin() + n, x);
        if (beyond == d.begin() + n)
            return n == 1 ? (d[0] <= x ? 1 : 0) : n;
        const int k = static_cast<int>(beyond - d.begin()) - 1;
        return d[0] <= x ? k : -1;
    }
    int c = 0;
    for (int k = 0; k < n && c < n; ++k) {
        if (d[static_cast<size_t>(k)] <= x)
            ++c;
        if (k + 1 < n && d[static_cast<size_t>(k + 1)] > x)
            return c - 1;
    }
    return c;
}

int TGraphModel::SampleIndexAt(int runNumber, double x) const
{
    const TRunData *run = Run(runNumber);
    if (!run || std::isnan(x))
        return run ? run->SampleCount : 0;
    // Runs' times are sums of their periods, so the same instant can be a few units in the
    // last place apart in two runs (0.1 added eight times is below 0.05 added sixteen times),
    // and a cut or a unit change works a place out again by a subtraction or a scale: a sample
    // that close to x is the sample at x, or it is read one sample early.
    const double atX = x + 1e-9 * std::max(1.0, std::fabs(x));
    if (GraphType == 1)
        return run->DistanceValues ? SampleIndexAtDistance(*run, atX) : run->SampleCount;
    const double rate = Model.FileData.GetLogRate(runNumber);
    if (run->SearchTime && run->TimeValues) {
        const std::span<const double> t = *run->TimeValues;
        const int n = std::min(run->SampleCount, static_cast<int>(t.size()));
        if (n <= 0)
            return run->SampleCount;
        // Beyond the last sample by as much as the rate's guess would be: past the run.
        if (std::nearbyint((x - t[static_cast<size_t>(n - 1)]) * rate) >= 1.0)
            return run->SampleCount;
        return static_cast<int>(std::upper_bound(t.begin(), t.begin() + n, atX) - t.begin()) - 1;
    }
    const double scaled = rate * x;
    if (scaled > static_cast<double>(std::numeric_limits<int>::max()))
        return run->SampleCount;
    const int i = static_cast<int>(RoundHalfEven(scaled));
    if (i < run->SampleCount && run->Time(i) > atX)
        return i - 1;
    return i;
}

double TGraphModel::TraceXAt(int runNumber, int sample) const
{
    const TRunData *run = Run(runNumber);
    if (!run || !run->TraceX || sample < 0 || sample >= static_cast<int>(run->TraceX->size()))
        return NaN;
    return (*run->TraceX)[static_cast<size_t>(sample)];
}

int TGraphModel::SampleOnX(int runNumber, double x) const
{
    const TRunData *run = Run(runNumber);
    if (!run || run->SampleCount <= 0)
        return -1;
    const int b = std::min(SampleIndexAt(runNumber, x), run->SampleCount - 1);
    return b >= 0 && TraceXAt(runNumber, b) == x ? b : -1;
}

std::optional<int> TGraphModel::MainRunSampleOf(int workingSample) const
{
    const TRunData *run = Run(1);
    if (!run || run->SampleCount <= 0 || !Model.FileData.WorkingCopyHoldsMainRun)
        return std::nullopt;
    if (!Model.FileData.MainRunSectionStart)
        return std::clamp(workingSample, 0, run->SampleCount - 1);
    return MainRunSampleHolding(workingSample);
}

std::optional<int> TGraphModel::MainRunSampleHolding(int workingSample) const
{
    const TRunData *run = Run(1);
    if (!run || !Model.FileData.WorkingCopyHoldsMainRun)
        return std::nullopt;
    const long long k =
        static_cast<long long>(workingSample) - Model.FileData.MainRunSectionStart.value_or(0);
    if (k < 0 || k >= run->SampleCount)
        return std::nullopt;
    return static_cast<int>(k);
}

TRunCursorCells TGraphModel::CursorCells(int runNumber, double x) const
{
    TRunCursorCells cells;
    const TRunData *run = Run(runNumber);
    if (!run || std::isnan(x) || x < 0)
        return cells;
    const int b = SampleIndexAt(runNumber, x);
    cells.Sample = b;
    // -1 (x before the run's first distance) is no sample, as beyond the end is.
    if (b < 0 || b >= run->SampleCount)
        return cells;
    const bool last = b == run->SampleCount - 1;
    const double rate = Model.FileData.GetLogRate(runNumber);
    double p = 0.0;
    double v = NaN;
    if (GraphType == 1) {
        const double s0 = Round4(run->Speed(b)), s1 = last ? s0 : Round4(run->Speed(b + 1));
        const double d0 = Round4(run->Distance(b)), d1 = last ? d0 : Round4(run->Distance(b + 1));
        p = d1 != d0 ? (x - d0) / (d1 - d0) * 100.0 : 0.0;
        v = s0 + (s1 - s0) * p / 100.0;
    } else {
        const double t = Round4(run->Time(b));
        if (run->SearchTime && !last) {
            // Samples spaced by another rate than the run's: their own times give the way.
            const double t1 = Round4(run->Time(b + 1));
            p = t1 > t ? (x - t) / (t1 - t) * 100.0 : 0.0;
        } else {
            p = (x - t) * rate * 100.0;
        }
        // Distance against time interpolates distance as speed against time does speed.
        const TTraceValues &ys = GraphType == 2 ? run->DistanceValues : run->SpeedValues;
        auto at = [&ys](int k) {
            return ys && k < static_cast<int>(ys->size()) ? (*ys)[static_cast<size_t>(k)] : NaN;
        };
        const double s0 = Round4(at(b)), s1 = last ? s0 : Round4(at(b + 1));
        v = s0 + (s1 - s0) * p / 100.0;
    }
    if (!std::isfinite(p))
        p = 0.0;
    if (p < 100.0 && last)
        p = 0.0;
    cells.Percent = p;
    if (p > 100.0)
        return cells;
    cells.Outside = false;
    cells.Cursor = CutText(x);
    cells.Speed = std::isfinite(v) ? CutText(v) : NoValueText();
    for (int j = 0; j < GraphChannelCount; ++j) {
        const TGraphChannelInfo &ci = ChannelInfos[static_cast<size_t>(j)];
        const TChannels &ch = run->Channels[static_cast<size_t>(j)];
        const double y0raw = ch.Value(b);
        const double y1raw = last ? y0raw : ch.Value(b + 1);
        QString &cell = cells.Values[static_cast<size_t>(j)];
        if (std::isnan(y0raw) || std::isnan(y1raw)) {
            cell = NoValueText();
            continue;
        }
        if (j == RunTimeGraphChannel && GraphType == 0) {
            cell = CutText(x);
            continue;
        }
        double value = y0raw;
        if (ci.Interpolate) {
            const double y0 = Round4(y0raw), y1 = Round4(y1raw);
            if (GraphChannelDef(j).ChannelId == ChHeading && std::fabs(y1 - y0) > 180.0)
                value = HeadingAcrossNorth(y0, y1, p, ci.GridDecimals);
            else
                value = y0 - (y0 - y1) * p / 100.0;
        }
        cell = FormatFixed(value, ci.GridDecimals);
    }
    return cells;
}

// ---- The map ----

double TGraphModel::MapUnitsPerMinute() const
{
    return MapUnitsPerMinute(Model.UnitsOfMeasurement);
}

double TGraphModel::MapUnitsPerMinute(const TUnitsOfMeasurement &units)
{
    return units.DistanceUnit == DistanceFeet ? 6079.0 : 1853.0;
}

std::pair<double, double> TGraphModel::Project(double latitude, double longitude) const
{
    const TSplitInfo &s = Model.SplitInfo;
    const double k = MapUnitsPerMinute();
    return {(s.RefLongitude - longitude) * s.LongitudeScale * k, -(s.RefLatitude - latitude) * k};
}

namespace
{
// One coordinate of the map's track, n points: (ref - sample) * scale in minutes, times k, plus
// the alignment offset. A fix with either coordinate 0 is a dropout, drawn at the last position
// (the reference point before the first fix), and a coordinate more than 100 scaled minutes
// from the reference is drawn at the last one that was not: each coordinate needs only its own
// last values, so x and y are made side by side.
// The points' extent comes out in `extent` (empty for none), as TTrack::Changed() finds it: the
// first of the least points and the last of the greatest.
template <typename TOwn, typename TOther>
void ProjectCoordinate(std::span<const TOwn> own, std::span<const TOther> other, size_t n,
                       double ref, double scale, double k, double offset, std::vector<double> &out,
                       TRange &extent)
{
    first_touch::Reserve(out, n);
    // Beyond a channel's array its samples read 0, which is a dropout.
    const size_t read = std::min({n, own.size(), other.size()});
    double last = ref, lastScaled = 0.0;
    // Found while the points are written: a second pass would read all of them again.
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    auto extend = [&](double p) {
        if (p < lo)
            lo = p;
        if (!(p < hi))
            hi = p;
    };
    for (size_t i = 0; i < read; ++i) {
        double v = static_cast<double>(own[i]);
        if (v == 0.0 || static_cast<double>(other[i]) == 0.0)
            v = last;
        double scaled = (ref - v) * scale;
        if (!(std::fabs(scaled) <= 100.0))
            scaled = lastScaled;
        const double p = scaled * k + offset;
        out.push_back(p);
        extend(p);
        lastScaled = scaled;
        last = v;
    }
    if (read < n) {
        out.resize(n, lastScaled * k + offset);
        extend(out.back());
    }
    extent = n > 0 ? TRange{lo, hi} : TRange{};
}
} // namespace

TTrack TGraphModel::ProjectTrack(int slot) const
{
    const int fileSlot = slot == CircuitOverlaySlot ? 4 : slot;
    const size_t n = static_cast<size_t>(std::max(Model.FileData.GetSampleCount(fileSlot), 0));
    const TSeriesView lat = TSeriesView::Of(Model, ChLatitude, fileSlot);
    const TSeriesView lon = TSeriesView::Of(Model, ChLongitude, fileSlot);
    const TSplitInfo &s = Model.SplitInfo;
    const double k = MapUnitsPerMinute();
    double offX = slot == CircuitOverlaySlot ? OverlayOffsetX : 0.0;
    double offY = slot == CircuitOverlaySlot ? OverlayOffsetY : 0.0;
    if (slot != CircuitOverlaySlot)
        if (const TRunData *run = Run(slot)) {
            offX = run->AlignOffsetX;
            offY = run->AlignOffsetY;
        }
    TTrack track;
    TRange xExtent, yExtent;
    // North is up: y grows as the latitude does, so its factor is -k (the same product with
    // its sign turned, exactly).
    auto y = pool_work::Beside([&] {
        lat.Visit([&](auto la) {
            lon.Visit([&](auto lo) {
                ProjectCoordinate(la, lo, n, s.RefLatitude, 1.0, -k, offY, track.Y, yExtent);
            });
        });
    });
    try {
        lon.Visit([&](auto lo) {
            lat.Visit([&](auto la) {
                ProjectCoordinate(lo, la, n, s.RefLongitude, s.LongitudeScale, k, offX, track.X,
                                  xExtent);
            });
        });
    } catch (...) {
        // y is written into this frame's track: it must be done before the frame goes.
        y.wait();
        throw;
    }
    y.get();
    track.Changed(xExtent, yExtent);
    return track;
}

void TGraphModel::BuildMapTrack(int slot)
{
    if (slot == CircuitOverlaySlot) {
        CircuitOverlay = ProjectTrack(slot);
        return;
    }
    if (TRunData *run = Run(slot))
        run->MapTrack = ProjectTrack(slot);
}

std::vector<TGateCrossing> TGraphModel::ScanGateCrossings() const
{
    std::vector<TGateCrossing> crossings;
    const TRunData *run = Run(1);
    TSplitInfo &s = Model.SplitInfo;
    if (!run || !s.ReferenceSet)
        return crossings;
    // An instance of our own: drawing the lines is no crossing the live windows should hear of.
    TMathsFunctions maths(Model);
    const int splits = Model.Constants.NumberOfSplits;
    struct TGate {
        int Index;
        const TSplitRecord *Line;
        TGateCrossing::TKind Kind;
    };
    std::vector<TGate> gates{{0, &s.StartFinish, TGateCrossing::StartFinish},
                             {splits + 1, &s.Finish, TGateCrossing::Finish}};
    for (int k = 1; k <= splits && static_cast<size_t>(k) < s.Splits.size(); ++k)
        gates.push_back({k, &s.Splits[static_cast<size_t>(k)], TGateCrossing::Split});
    std::erase_if(gates, [](const TGate &g) { return !g.Line->IsSet(); });
    if (gates.empty())
        return crossings;
    // Lost fixes are tested where the map draws them, not at 0 (the slot keeps them); the
    // position before the first sample reads 0.
    const TGatePositions positions(Model, 1);
    const TSeriesView utc = TSeriesView::Of(Model, ChTime, 1);
    // The gate test also stores the speed of each crossing it finds, which the live windows
    // show as the speed at the last crossing of the live run: these are not such crossings.
    const double atStartFinish = s.SpeedAtStartFinish, atFinish = s.SpeedAtFinish,
                 atSplit = s.SpeedAtSplit;
    const int n = run->SampleCount;
    TGatePosition last = positions.Reference();
    for (int i = 0; i < n; ++i) {
        const TGatePosition prev = i > 0 ? last : TGatePosition{};
        const TGatePosition cur = positions.Next(i, last);
        last = cur;
        for (const TGate &g : gates) {
            // The gate test works in place on these fields, so each test sets them afresh.
            s.CurLat = cur.Latitude - s.RefLatitude;
            s.CurLong = cur.Longitude - s.RefLongitude;
            s.PrevLat = prev.Latitude - s.RefLatitude;
            s.PrevLong = prev.Longitude - s.RefLongitude;
            s.GateTestTime = utc[static_cast<size_t>(i)];
            s.GateLat1 = g.Line->Lat1 - s.RefLatitude;
            s.GateLong1 = g.Line->Long1 - s.RefLongitude;
            s.GateLat2 = g.Line->Lat2 - s.RefLatitude;
            s.GateLong2 = g.Line->Long2 - s.RefLongitude;
            if (maths.IsGateSet(g.Index, false))
                crossings.push_back({g.Kind, i, TraceXAt(1, i)});
        }
    }
    s.SpeedAtStartFinish = atStartFinish;
    s.SpeedAtFinish = atFinish;
    s.SpeedAtSplit = atSplit;
    return crossings;
}

// ---- Align mode ----

int TAlignChoice::RunFor(const QString &answer) const
{
    const QString a = answer.trimmed();
    if (!Accepted.contains(a))
        return 0;
    bool number = false;
    const int run = a.toInt(&number);
    return number ? run : CircuitOverlaySlot;
}

TAlignChoice TGraphModel::AlignChoice() const
{
    TAlignChoice choice;
    QStringList parts;
    int compareRuns = 0;
    for (int r = 2; r <= GraphRunCount; ++r)
        if (HasRun(r)) {
            parts << QString::number(r);
            choice.Accepted << QString::number(r);
            choice.Last = r;
            ++compareRuns;
        }
    if (CircuitOverlay) {
        const QString name = GraphText("IDS_CIRCUITOVERLAY");
        if (!name.isEmpty()) {
            const QChar letter = name.at(0);
            parts << QStringLiteral("(") + letter + QStringLiteral(")") + name.mid(1);
            choice.Accepted << QString(letter.toUpper()) << QString(letter.toLower());
        }
    }
    choice.Text =
        parts.join(QLatin1Char(' ') + GraphText("IDS_OR") + QLatin1Char(' ')) + QLatin1Char(' ');
    choice.Ask = !(compareRuns == 1 && !CircuitOverlay);
    return choice;
}

void TGraphModel::MoveAligned(int run, double dx, double dy)
{
    TTrack *track = nullptr;
    if (run == CircuitOverlaySlot) {
        if (CircuitOverlay) {
            track = &*CircuitOverlay;
            OverlayOffsetX += dx;
            OverlayOffsetY += dy;
        }
    } else if (TRunData *r = Run(run)) {
        track = &r->MapTrack;
        r->AlignOffsetX += dx;
        r->AlignOffsetY += dy;
    }
    if (!track)
        return;
    for (double &x : track->X)
        x += dx;
    for (double &y : track->Y)
        y += dy;
    track->Changed();
}

// ---- Units ----

std::optional<TUnitsOfMeasurement> TGraphModel::TakeModelUnits()
{
    const TUnitsOfMeasurement before = ShownUnits;
    const TUnitsOfMeasurement &now = Model.UnitsOfMeasurement;
    if (before.SpeedUnit == now.SpeedUnit && before.DistanceUnit == now.DistanceUnit)
        return std::nullopt;
    // The same rule as the slots' offsets: a run saved after the change writes what a file
    // read under the new unit would hold.
    auto convert = [&](double &offset) {
        offset = ConvertHeldValue(TUnitKind::Distance, offset, before, now);
    };
    for (int r = 1; r <= GraphRunCount; ++r)
        if (TRunData *run = Run(r)) {
            convert(run->AlignOffsetX);
            convert(run->AlignOffsetY);
        }
    convert(OverlayOffsetX);
    convert(OverlayOffsetY);
    // A typed axis range is read in the unit of the values it spans: kept as typed, the chart
    // cut the converted trace off and the channel set-up offered the old numbers under the new
    // unit. The conversion is the runs' own, so axis and data agree. The graph's settings
    // record takes it too, as the channel infos are built from it again without a main run;
    // an automatic range is refitted to the data anyway.
    auto convertRange = [&](TUnitKind kind, double &minimum, double &maximum) {
        minimum = ConvertHeldValue(kind, minimum, before, now);
        maximum = ConvertHeldValue(kind, maximum, before, now);
    };
    for (int i = 0; i < FirstUserGraphChannel; ++i) {
        const TChannelFacts *facts = FindChannel(GraphChannelDef(i).ChannelId);
        if (!facts)
            continue;
        TGraphChannelInfo &ci = ChannelInfos[static_cast<size_t>(i)];
        if (!ci.AxisAutomatic)
            convertRange(facts->Unit, ci.AxisMinimum, ci.AxisMaximum);
        TExtraAxis &ax = Settings.ExtraAxes[static_cast<size_t>(i)];
        if (!ax.Automatic)
            convertRange(facts->Unit, ax.Minimum, ax.Maximum);
    }
    // The left axis carries the distance against time, the speed otherwise.
    if (const TChannelFacts *left = FindChannel(GraphType == 2 ? ChDistance : ChSpeed)) {
        if (!SpeedAxis.Automatic)
            convertRange(left->Unit, SpeedAxis.Minimum, SpeedAxis.Maximum);
        if (!Settings.ChartAxis.Automatic)
            convertRange(left->Unit, Settings.ChartAxis.Minimum, Settings.ChartAxis.Maximum);
    }
    ShownUnits = now;
    return before;
}

double TGraphModel::TraceXScale(const TUnitsOfMeasurement &before) const
{
    if (GraphType != 1)
        return 1.0;
    const TChannelFacts *distance = FindChannel(ChDistance);
    return distance ? ConvertHeldValue(distance->Unit, 1.0, before, Model.UnitsOfMeasurement) : 1.0;
}

// ---- Texts ----

QString TGraphModel::CursorLabel() const
{
    QString unit;
    if (GraphType == 1)
        unit = Model.DistanceUnitName();
    else
        unit = GraphText("IDS_SECONDS");
    return GraphText("IDS_CURSOR") + QStringLiteral(" (") + unit + QLatin1Char(')');
}

QString TGraphModel::SpeedLabel() const
{
    QString unit;
    if (GraphType == 2) {
        unit = Model.DistanceUnitName();
        return GraphText("IDS_DISTANCE") + QStringLiteral(" (") + unit + QLatin1Char(')');
    }
    unit = Model.SpeedUnitName();
    return GraphText("IDS_SPEED") + QStringLiteral(" (") + unit + QLatin1Char(')');
}

TMinutesSeconds SplitMinutes(double seconds)
{
    TMinutesSeconds r;
    if (!std::isfinite(seconds) || seconds < 0)
        return r;
    const long long hundredths = std::llround(seconds * 100.0);
    r.Minutes = hundredths / 6000;
    r.Seconds = static_cast<int>((hundredths / 100) % 60);
    r.Hundredths = static_cast<int>(hundredths % 100);
    return r;
}

QString TGraphModel::RunTimeText(int slot) const
{
    const int n = Model.FileData.GetSampleCount(slot);
    const double t = n > 0 ? Model.GetChannelValue(ChRunTime, slot, n - 1) : 0.0;
    const TMinutesSeconds ms = SplitMinutes(t);
    return QString::number(ms.Minutes) + QLatin1Char(' ') +
           GraphText(ms.Minutes < 10 ? "IDS_MINUTE" : "IDS_MINUTES") + QLatin1Char(' ') +
           QString::number(ms.Seconds) + QLatin1Char(DecimalSeparator()) +
           QStringLiteral("%1").arg(ms.Hundredths, 2, 10, QLatin1Char('0')) + QLatin1Char(' ') +
           GraphText("IDS_SECONDS");
}

// ---- Free helpers ----

QString SoundNoteName(const QString &dataFilePath, double utcTime)
{
    return dataFilePath.left(std::max<qsizetype>(0, dataFilePath.size() - 4)) + QLatin1Char('_') +
           QString::asprintf("%09.2f", utcTime) + QStringLiteral(".WAV");
}

QString FindSoundNote(const QString &dataFilePath, double utcTime, bool *exists)
{
    const QString upper = SoundNoteName(dataFilePath, utcTime);
    QString found = upper;
    bool ok = QFileInfo::exists(upper);
    if (!ok) {
        QString lower = upper;
        lower.replace(lower.size() - 4, 4, QStringLiteral(".wav"));
        if (QFileInfo::exists(lower)) {
            found = lower;
            ok = true;
        }
    }
    if (exists)
        *exists = ok;
    return found;
}

void FitSquare(TRange &x, TRange &y)
{
    const double xs = x.Span(), ys = y.Span();
    if (xs > ys) {
        y.Min -= (xs - ys) / 2;
        y.Max += (xs - ys) / 2;
    } else if (ys > xs) {
        x.Min -= (ys - xs) / 2;
        x.Max += (ys - xs) / 2;
    }
}

void ApplyBuiltInGraphDefaults(TGlobalVariables &model)
{
    TStandardChannelInfo_Double &speed = model.StandardChannel.Speed;
    bool anyColour = false;
    for (int r = 1; r <= GraphRunCount; ++r)
        anyColour = anyColour || speed.GetRunColour(r) != 0;
    if (anyColour)
        return;

    // The extra axes whose channels have a natural range (accelerations in g, heading,
    // satellite counts, on/off states, the solution type) start fixed on it; the rest scale to
    // their data.
    struct TAxisRange {
        std::initializer_list<int> Axes;
        double Maximum, Minimum;
    };
    static const TAxisRange fixedRanges[] = {
        {{0, 1, 10}, 2, -2},   {{2}, 360, 0},     {{6, 7, 8}, 15, 0},
        {{13, 14}, 1.5, -0.5}, {{22}, 5.5, -0.5},
    };
    TGraphModuleData &g = model.GraphModuleData;
    // Speed against time in the chart's margins of 3, without split information drawn over
    // the traces or the grid narrowed to the shown channels.
    g.ChartMarginLeft = g.ChartMarginRight = g.ChartMarginTop = g.ChartMarginBottom = 3;
    g.GraphTypeSetting = 0;
    g.ShowSelectedOnly = false;
    g.ShowSplitInfo = false;
    for (TExtraAxis &a : g.ExtraAxes)
        a = TExtraAxis{QString(), 0, 0, false, 0, false, true, false};
    for (const TAxisRange &range : fixedRanges)
        for (int n : range.Axes)
            g.ExtraAxes[size_t(n)] =
                TExtraAxis{QString(), range.Maximum, range.Minimum, false, 0, false, false, false};

    // Every channel hidden in grey; a standard channel the graph does not draw stays on the
    // left axis, out of every extra axis's range.
    const auto hide = [](auto &c, int axis) {
        constexpr uint32_t hiddenGrey = 0x646464;
        c.SetVisible(0);
        c.SetAxisIndex(axis);
        c.SetSmoothing(0);
        for (int r = 1; r <= GraphRunCount; ++r)
            c.SetRunColour(r, hiddenGrey);
    };
    for (uint16_t id : TStandardChannel::Ids())
        WithChannelObject(model, id, [&](auto &c) { hide(c, -1); });
    // A graph channel's place in the graph's table is the extra axis it has always been saved
    // with: standard channels on 0 to 23, extra channel n on n + 23.
    for (int i = 0; i < GraphChannelCount; ++i)
        WithChannelObject(model, GraphChannelDef(i).ChannelId, [&](auto &c) { hide(c, i); });

    // Velocity alone shown, on the left axis: red, blue, lime and aqua runs.
    static constexpr std::array<uint32_t, GraphRunCount> runColours = {0x0000FF, 0xFF0000, 0x00FF00,
                                                                       0xFFFF00};
    speed.SetVisible(1);
    speed.SetAxisIndex(-1);
    for (int r = 1; r <= GraphRunCount; ++r)
        speed.SetRunColour(r, runColours[static_cast<size_t>(r - 1)]);
    g.ChartAxis.Maximum = std::max(g.ChartAxis.Maximum, 30.0);
}
