#include "platform/chart/LodSeries.h"

#include "platform/FirstTouch.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

Q_LOGGING_CATEGORY(lcLod, "chart.lod")

namespace
{
// Samples per bottom node, and nodes per node of the level above. A range query scans at most
// 2 * (kBlock - 1) samples at its ends and 2 * (kFan - 1) nodes per level: small blocks keep
// the scans short, and the whole pyramid still costs 16 / (kBlock - kBlock / kFan) bytes per
// sample.
constexpr std::size_t kBlock = 16;
constexpr std::size_t kFan = 4;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The first index in [from, to) whose x is not below bound. Columns are short compared with the
// run, so searching outwards from the column's start beats a binary search over the rest.
std::size_t SeekFrom(const double *x, std::size_t from, std::size_t to, double bound)
{
    std::size_t step = 1;
    std::size_t lo = from;
    std::size_t hi = from;
    while (hi < to && x[hi] < bound) {
        lo = hi + 1;
        hi = from + step;
        step *= 2;
    }
    hi = std::min(hi, to);
    return std::size_t(std::lower_bound(x + lo, x + hi, bound) - x);
}
} // namespace

TLodSeries::TSharedX TLodSeries::ShareX(std::vector<double> x)
{
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (std::isnan(x[i]) || (i > 0 && x[i] < x[i - 1])) {
            // The pyramid still stays within its arrays; only the picture would be wrong.
            qCWarning(lcLod) << "x is not non-decreasing at sample" << i
                             << "- the chart may draw this run wrongly";
            break;
        }
    }
    return TSharedX::Own(std::move(x));
}

namespace
{
// The first n of y as floats, each entry written once (converted as it is copied).
template <typename T>
std::shared_ptr<const std::vector<float>> Floats(std::span<const T> y, std::size_t n)
{
    std::vector<float> out;
    first_touch::Reserve(out, n);
    out.insert(out.end(), y.begin(), y.begin() + std::ptrdiff_t(n));
    return std::make_shared<const std::vector<float>>(std::move(out));
}
} // namespace

namespace
{
// Whether every sample is NaN or within a float's range. Checked a stretch at a time without
// stopping at the first miss, which lets many samples be compared at once.
template <typename T> bool FitsFloats(std::span<const T> y)
{
    constexpr double limit = double(std::numeric_limits<float>::max());
    constexpr std::size_t kStretch = 1024;
    for (std::size_t i = 0; i < y.size(); i += kStretch) {
        const std::size_t end = std::min(y.size(), i + kStretch);
        std::size_t k = i;
        int beyond = 0;
#if defined(__SSE2__)
        // The compiler leaves the doubles' loop below one at a time.
        if constexpr (std::is_same_v<T, double>) {
            const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
            const __m128d most = _mm_set1_pd(limit);
            __m128d over = _mm_setzero_pd();
            for (; k + 2 <= end; k += 2)
                over = _mm_or_pd(
                    over, _mm_cmpgt_pd(_mm_and_pd(_mm_loadu_pd(y.data() + k), magnitude), most));
            beyond = _mm_movemask_pd(over);
        }
#endif
        // NaN compares false: it fits.
        for (; k < end; ++k)
            beyond |= std::fabs(double(y[k])) > limit;
        if (beyond)
            return false;
    }
    return true;
}
} // namespace

TLodSeries::TLodSeries(TSharedX x, std::span<const double> y) : FX(std::move(x))
{
    const std::size_t n = FX ? std::min(FX->size(), y.size()) : 0;
    Adopt(Floats(y, n), n);
    Build(std::get<std::span<const float>>(FY));
}

TLodSeries::TLodSeries(TSharedX x, std::span<const float> y) : FX(std::move(x))
{
    const std::size_t n = FX ? std::min(FX->size(), y.size()) : 0;
    Adopt(Floats(y, n), n);
    Build(std::get<std::span<const float>>(FY));
}

TLodSeries::TLodSeries(TSharedX x, std::vector<float> &&y) : FX(std::move(x))
{
    y.resize(FX ? std::min(FX->size(), y.size()) : 0);
    y.shrink_to_fit();
    const std::size_t n = y.size();
    Adopt(std::make_shared<const std::vector<float>>(std::move(y)), n);
    Build(std::get<std::span<const float>>(FY));
}

TLodSeries::TLodSeries(TSharedX x, std::shared_ptr<const std::vector<float>> y) : FX(std::move(x))
{
    const std::size_t n = FX && y ? std::min(FX->size(), y->size()) : 0;
    Adopt(std::move(y), n);
    Build(std::get<std::span<const float>>(FY));
}

TLodSeries::TLodSeries(TSharedX x, std::shared_ptr<const void> owner, TSamples y) : FX(std::move(x))
{
    const std::size_t room = FX ? FX->size() : 0;
    std::visit(
        [&](auto samples) {
            using T = std::remove_const_t<typename decltype(samples)::element_type>;
            const std::size_t n = std::min(room, samples.size());
            const std::span<const T> head = samples.first(n);
            if constexpr (std::is_floating_point_v<T>) {
                // Every later test for a missing sample is isnan, and the pyramid compares
                // floats: what a float cannot hold is stored as the other constructors do.
                if (!FitsFloats(head)) {
                    Adopt(Floats(head, n), n);
                    return;
                }
            }
            FOwner = std::move(owner);
            FY = head;
            FN = n;
        },
        y);
    std::visit([this](auto samples) { Build(samples); }, FY);
}

void TLodSeries::Adopt(std::shared_ptr<const std::vector<float>> y, std::size_t n)
{
    // Every later test for a missing sample is isnan: an infinity is made NaN, in a copy of
    // our own, as the samples may be shared.
    const float *p = y ? y->data() : nullptr;
    const bool infinite = std::any_of(p, p + n, [](float v) { return std::isinf(v); });
    if (infinite) {
        std::vector<float> own(p, p + n);
        for (float &v : own)
            if (std::isinf(v))
                v = std::numeric_limits<float>::quiet_NaN();
        y = std::make_shared<const std::vector<float>>(std::move(own));
    }
    FOwnYBytes = y ? y->capacity() * sizeof(float) : 0;
    FY = y ? std::span<const float>(y->data(), n) : std::span<const float>();
    FN = n;
    FOwner = std::move(y);
}

namespace
{
// Whether a sample is missing: bytes never are.
template <typename T> bool Missing(T v)
{
    if constexpr (std::is_floating_point_v<T>)
        return std::isnan(v);
    else
        return false;
}
} // namespace

namespace
{
// One bottom block's samples as floats, the values every node compares.
struct TBlockFloats {
    alignas(16) float v[kBlock];
};

template <typename T> void ToFloats(const T *y, TBlockFloats &out)
{
    for (std::size_t j = 0; j < kBlock; ++j)
        out.v[j] = float(y[j]);
}

// What a bottom block holds: its least and greatest present value (the first sample of each,
// as the pyramid's nodes always took the first of equal extremes) and which samples are
// missing (bit j for sample j).
struct TBlockScan {
    std::uint32_t iMin = 0, iMax = 0;
    std::uint32_t missing = 0;
    bool any = false;
};

#if defined(__SSE2__)
TBlockScan ScanBlock(const TBlockFloats &f)
{
    static_assert(kBlock == 16);
    const __m128 a = _mm_load_ps(f.v), b = _mm_load_ps(f.v + 4), c = _mm_load_ps(f.v + 8),
                 d = _mm_load_ps(f.v + 12);
    TBlockScan s;
    s.missing = std::uint32_t(_mm_movemask_ps(_mm_cmpunord_ps(a, a))) |
                std::uint32_t(_mm_movemask_ps(_mm_cmpunord_ps(b, b))) << 4 |
                std::uint32_t(_mm_movemask_ps(_mm_cmpunord_ps(c, c))) << 8 |
                std::uint32_t(_mm_movemask_ps(_mm_cmpunord_ps(d, d))) << 12;
    if (s.missing == 0xFFFFu)
        return s;
    // minps(v, m) keeps m where v is NaN, so a missing sample never wins.
    __m128 lo = _mm_set1_ps(std::numeric_limits<float>::infinity());
    __m128 hi = _mm_set1_ps(-std::numeric_limits<float>::infinity());
    for (const __m128 v : {a, b, c, d}) {
        lo = _mm_min_ps(v, lo);
        hi = _mm_max_ps(v, hi);
    }
    lo = _mm_min_ps(lo, _mm_shuffle_ps(lo, lo, _MM_SHUFFLE(1, 0, 3, 2)));
    lo = _mm_min_ps(lo, _mm_shuffle_ps(lo, lo, _MM_SHUFFLE(2, 3, 0, 1)));
    hi = _mm_max_ps(hi, _mm_shuffle_ps(hi, hi, _MM_SHUFFLE(1, 0, 3, 2)));
    hi = _mm_max_ps(hi, _mm_shuffle_ps(hi, hi, _MM_SHUFFLE(2, 3, 0, 1)));
    // The first sample equal to each extreme (0 and -0 are equal, as they were to the scan
    // that took the first of them).
    auto first = [&](__m128 m) {
        const std::uint32_t hits = std::uint32_t(_mm_movemask_ps(_mm_cmpeq_ps(a, m))) |
                                   std::uint32_t(_mm_movemask_ps(_mm_cmpeq_ps(b, m))) << 4 |
                                   std::uint32_t(_mm_movemask_ps(_mm_cmpeq_ps(c, m))) << 8 |
                                   std::uint32_t(_mm_movemask_ps(_mm_cmpeq_ps(d, m))) << 12;
        return std::uint32_t(__builtin_ctz(hits));
    };
    s.iMin = first(lo);
    s.iMax = first(hi);
    s.any = true;
    return s;
}
#else
TBlockScan ScanBlock(const TBlockFloats &f)
{
    TBlockScan s;
    float lo = 0, hi = 0;
    for (std::uint32_t j = 0; j < kBlock; ++j) {
        const float v = f.v[j];
        if (std::isnan(v)) {
            s.missing |= 1u << j;
        } else if (!s.any) {
            lo = hi = v;
            s.iMin = s.iMax = j;
            s.any = true;
        } else {
            if (v < lo) {
                lo = v;
                s.iMin = j;
            }
            if (v > hi) {
                hi = v;
                s.iMax = j;
            }
        }
    }
    return s;
}
#endif
} // namespace

template <typename T> void TLodSeries::Build(std::span<const T> samples)
{
    Q_ASSERT(samples.size() < kNone);
    const std::size_t n = samples.size();
    const T *y = samples.data();

    // The bottom level and the stretches of missing samples (NaN: the constructors leave no
    // other non-finite value) in one pass over the samples, each node written once (a
    // zero-filled level written again cost the first touch twice).
    constexpr bool canMiss = std::is_floating_point_v<T>;
    std::size_t gapStart = 0;
    bool inGap = false;
    auto sampleMissing = [&](std::size_t i, bool missing) {
        if (missing == inGap)
            return;
        if (missing)
            gapStart = i;
        else
            FGaps.push_back({std::uint32_t(gapStart), std::uint32_t(i)});
        inGap = missing;
    };
    // Every level in one block, its pages mapped in by one call: the upper levels are too
    // small to be worth a call each, and faulted in page by page they cost more than they
    // take to fill.
    std::size_t total = 0;
    FLevelStart.push_back(0);
    for (std::size_t size = n / kBlock; size > 0; size = size >= kFan ? size / kFan : 0) {
        total += size;
        FLevelStart.push_back(total);
    }
    first_touch::Reserve(FNodes, total);
    TBlockFloats f;
    for (std::size_t b = 0; b < n / kBlock; ++b) {
        const std::size_t base = b * kBlock;
        ToFloats(y + base, f);
        const TBlockScan s = ScanBlock(f);
        if constexpr (canMiss) {
            if (s.missing == 0 || s.missing == (1u << kBlock) - 1)
                sampleMissing(base, s.missing != 0);
            else
                for (std::size_t j = 0; j < kBlock; ++j)
                    sampleMissing(base + j, (s.missing >> j) & 1u);
        }
        if (!s.any) {
            FNodes.push_back(TExtremes().Node());
            continue;
        }
        FNodes.push_back(TNode{f.v[s.iMin], f.v[s.iMax], std::uint32_t(base + s.iMin),
                               std::uint32_t(base + s.iMax)});
    }
    if constexpr (canMiss) {
        for (std::size_t i = n / kBlock * kBlock; i < n; ++i)
            sampleMissing(i, std::isnan(y[i]));
        sampleMissing(n, false);
        FGaps.shrink_to_fit();
    }

    // Each upper node from the kFan below it; the block was reserved whole, so reading the
    // level below while appending is safe.
    for (std::size_t l = 1; l + 1 < FLevelStart.size(); ++l) {
        const std::size_t below = FLevelStart[l - 1];
        for (std::size_t m = 0, count = FLevelStart[l + 1] - FLevelStart[l]; m < count; ++m) {
            TExtremes e;
            for (std::size_t j = below + m * kFan, end = j + kFan; j < end; ++j)
                e.Take(FNodes[j].vMin, FNodes[j].vMax, FNodes[j].iMin, FNodes[j].iMax);
            FNodes.push_back(e.Node());
        }
    }
}

template <typename T>
TLodSeries::TNode TLodSeries::MinMax(std::span<const T> samples, std::size_t lo,
                                     std::size_t hi) const
{
    const T *y = samples.data();
    TExtremes e;
    auto sample = [&](std::size_t i) {
        e.Take(float(y[i]), float(y[i]), std::uint32_t(i), std::uint32_t(i));
    };
    auto node = [&](const TNode &c) { e.Take(c.vMin, c.vMax, c.iMin, c.iMax); };

    // The ends up to a block boundary sample by sample, then whole nodes, climbing a level
    // whenever both ends sit on a boundary of the level above.
    while (lo < hi && lo % kBlock != 0)
        sample(lo++);
    while (hi > lo && hi % kBlock != 0)
        sample(--hi);
    lo /= kBlock;
    hi /= kBlock;
    // The top level has fewer than kFan nodes, so these two loops use up whatever reaches it.
    for (std::size_t l = 0; lo < hi && l + 1 < FLevelStart.size(); ++l) {
        const TNode *level = FNodes.data() + FLevelStart[l];
        while (lo < hi && lo % kFan != 0)
            node(level[lo++]);
        while (hi > lo && hi % kFan != 0)
            node(level[--hi]);
        lo /= kFan;
        hi /= kFan;
    }
    return e.Node();
}

QCPRange TLodSeries::XRange() const
{
    if (FN == 0)
        return QCPRange();
    return QCPRange((*FX)[0], (*FX)[FN - 1]);
}

QCPRange TLodSeries::YRange(double xLo, double xHi, bool &found) const
{
    found = false;
    if (FN == 0 || std::isnan(xLo) || std::isnan(xHi))
        return QCPRange();
    if (xLo > xHi)
        std::swap(xLo, xHi);
    const double *x = FX->data();
    const std::size_t n = FN;
    const std::size_t a = std::size_t(std::lower_bound(x, x + n, xLo) - x);
    const std::size_t b = std::size_t(std::upper_bound(x + a, x + n, xHi) - x);
    return std::visit(
        [&](auto y) {
            const TNode m = MinMax(y, a, b);
            if (m.iMin == kNone)
                return QCPRange();
            found = true;
            return QCPRange(double(y[m.iMin]), double(y[m.iMax]));
        },
        FY);
}

void TLodSeries::Envelope(double xLo, double xHi, int columns, QVector<QCPGraphData> &out) const
{
    if (columns <= 0 || FN == 0 || std::isnan(xLo) || std::isnan(xHi))
        return;
    if (xLo > xHi)
        std::swap(xLo, xHi);
    std::visit([&](auto y) { Envelope(y, xLo, xHi, columns, out); }, FY);
}

template <typename T>
void TLodSeries::Envelope(std::span<const T> samples, double xLo, double xHi, int columns,
                          QVector<QCPGraphData> &out) const
{
    const double *x = FX->data();
    const T *y = samples.data();
    const std::size_t n = samples.size();
    const std::size_t a = std::size_t(std::lower_bound(x, x + n, xLo) - x);
    const std::size_t b = std::size_t(std::upper_bound(x + a, x + n, xHi) - x);
    const qsizetype start = out.size();

    // One NaN point per stretch of missing samples is all a line needs to break.
    auto push = [&](std::size_t i) {
        if (!Missing(y[i]))
            out.append(QCPGraphData(x[i], double(y[i])));
        else if (out.size() == start || !std::isnan(out.constLast().value))
            out.append(QCPGraphData(x[i], kNaN));
    };

    if (b - a < 2 * std::size_t(columns)) {
        for (std::size_t i = a > 0 ? a - 1 : 0, end = std::min(b + 1, n); i < end; ++i)
            push(i);
        return;
    }

    // Min and max of a stretch in x order: all a pixel column shows of it. (Its first and
    // last sample as well would only move the joins to the next columns within the pixel,
    // and would double what the chart kit draws.)
    auto run = [&](std::size_t lo, std::size_t hi) {
        if (lo >= hi)
            return;
        const TNode m = MinMax(samples, lo, hi);
        if (m.iMin == kNone)
            return;
        push(std::min(m.iMin, m.iMax));
        if (m.iMin != m.iMax)
            push(std::max(m.iMin, m.iMax));
    };

    if (a > 0)
        push(a - 1);
    const double width = (xHi - xLo) / columns;
    const TGap *gaps = FGaps.data();
    const TGap *gapsEnd = gaps + FGaps.size();
    // Gaps are disjoint and sorted, so the first one ending after a column's start only moves
    // forward from column to column.
    const TGap *g = std::upper_bound(gaps, gapsEnd, std::uint32_t(a),
                                     [](std::uint32_t i, const TGap &gap) { return i < gap.end; });
    std::size_t lo = a;
    for (int c = 0; c < columns && lo < b; ++c) {
        const std::size_t hi = c + 1 == columns ? b : SeekFrom(x, lo, b, xLo + (c + 1) * width);
        if (hi == lo)
            continue;
        // The next columns' ends are where the next reads go: guessed from this column's
        // width and asked for early, they arrive by then instead of stalling each column.
        for (std::size_t ahead : {2, 4}) {
            const std::size_t guess = std::min(n - 1, lo + (hi - lo) * ahead);
            __builtin_prefetch(x + guess);
            __builtin_prefetch(y + guess);
        }
        while (g != gapsEnd && g->end <= lo)
            ++g;
        if (g == gapsEnd || g->first >= hi) {
            run(lo, hi);
        } else {
            // Before the first gap and after the last one exactly; whatever lies between two
            // gaps of the same column is one stroke, as it is narrower than a pixel.
            const TGap *last = g;
            while (last + 1 != gapsEnd && last[1].first < hi)
                ++last;
            const std::size_t gapStart = std::max<std::size_t>(lo, g->first);
            run(lo, gapStart);
            push(gapStart);
            if (last != g) {
                run(g->end, last->first);
                push(last->first);
            }
            run(std::min<std::size_t>(hi, last->end), hi);
            g = last;
        }
        lo = hi;
    }
    if (b < n)
        push(b);
}

std::size_t TLodSeries::OwnBytes() const
{
    std::size_t bytes = FOwnYBytes + FGaps.capacity() * sizeof(TGap);
    return bytes + FNodes.capacity() * sizeof(TNode) + FLevelStart.capacity() * sizeof(std::size_t);
}
