#include <gtest/gtest.h>

#include "platform/chart/LodSeries.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <tuple>

namespace
{
const double kLodNaN = std::numeric_limits<double>::quiet_NaN();

struct TTrace {
    std::vector<double> x, y;
};

// A random walk with a random step in x, and `gaps` runs of missing samples, each 1 to maxGap
// samples long.
TTrace RandomTrace(std::size_t n, unsigned seed, int gaps = 0, std::size_t maxGap = 400,
                   bool plateaus = false)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> step(0.001, 0.02), walk(-1.0, 1.0);
    std::uniform_int_distribution<std::size_t> where(0, n - 1), length(1, maxGap);
    TTrace t;
    double x = 10, y = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Distance stands still while the car does: long runs of equal x.
        if (!plateaus || (i / 500) % 3 != 1)
            x += step(rng);
        y += walk(rng);
        t.x.push_back(x);
        t.y.push_back(y);
    }
    for (int g = 0; g < gaps; ++g) {
        const std::size_t first = where(rng);
        for (std::size_t i = first, end = std::min(n, first + length(rng)); i < end; ++i)
            t.y[i] = kLodNaN;
    }
    return t;
}

QVector<QCPGraphData> Envelope(const TLodSeries &s, double lo, double hi, int columns)
{
    QVector<QCPGraphData> out;
    s.Envelope(lo, hi, columns, out);
    return out;
}

// Index of the sample a point came from; x must be strictly increasing.
std::size_t IndexOf(const TTrace &t, double x)
{
    const auto it = std::lower_bound(t.x.begin(), t.x.end(), x);
    return std::size_t(it - t.x.begin());
}
} // namespace

// The envelope against a brute-force pass over the samples of each pixel column: same
// extremes, only real samples, x in order, the samples just beyond the range, and no line across
// missing samples (except inside a column holding more than two gaps, which is drawn as one
// stroke).
TEST(LodSeries, EnvelopeMatchesBruteForcePerColumn)
{
    struct Case {
        const char *name;
        std::size_t n;
        int gaps;
        std::size_t maxGap;
        int columns;
        double from, to; // fractions of the x extent
        // Stretches [first, end) of missing samples beside the random ones.
        std::vector<std::pair<std::size_t, std::size_t>> missing = {};
    } cases[] = {
        {"full range", 100000, 0, 1, 640, 0.0, 1.0},
        {"range cutting through blocks", 100000, 0, 1, 777, 0.1234567, 0.8765432},
        {"long gaps", 100000, 60, 400, 500, 0.0, 1.0},
        {"long gaps, range through blocks", 200000, 300, 400, 1600, 0.31, 0.3971},
        {"scattered single missing samples", 100000, 5000, 1, 300, 0.05, 0.95},
        {"short gaps, a few per column", 100000, 800, 5, 900, 0.0, 1.0},
        {"just enough samples per column", 100000, 5, 400, 1000, 0.45, 0.4712},
        {"range wider than the data", 50000, 3, 400, 300, -0.5, 1.5},
        {"one column", 10000, 2, 400, 1, 0.2, 0.7},
        {"gaps on and across block edges",
         4000,
         0,
         1,
         150,
         0.0,
         1.0,
         {{0, 16}, {31, 33}, {48, 64}, {64, 65}, {79, 80}, {95, 161}, {2000, 2048}, {3990, 4000}}},
        {"gaps ending the run mid-block", 4003, 0, 1, 200, 0.0, 1.0, {{3980, 4003}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TTrace t = RandomTrace(c.n, 7 + unsigned(c.n) + unsigned(c.gaps), c.gaps, c.maxGap);
        for (const auto &[first, end] : c.missing)
            std::fill(t.y.begin() + std::ptrdiff_t(first), t.y.begin() + std::ptrdiff_t(end),
                      kLodNaN);
        const TLodSeries s(TLodSeries::ShareX(t.x), t.y);
        const double x0 = t.x.front(), span = t.x.back() - t.x.front();
        const double lo = x0 + c.from * span, hi = x0 + c.to * span;
        const QVector<QCPGraphData> out = Envelope(s, lo, hi, c.columns);
        ASSERT_FALSE(out.isEmpty());

        const std::size_t a = IndexOf(t, lo);
        const std::size_t b =
            std::size_t(std::upper_bound(t.x.begin(), t.x.end(), hi) - t.x.begin());
        ASSERT_GE(b - a, 2 * std::size_t(c.columns)) << "case must be in envelope mode";
        // At most lead, break, middle, break, tail per column, and the two edge samples.
        EXPECT_LE(out.size(), 8 * c.columns + 2) << "output must follow the width, not the data";
        if (a > 0) {
            EXPECT_EQ(out.front().key, t.x[a - 1]);
        }
        if (b < c.n) {
            EXPECT_EQ(out.back().key, t.x[b]);
        }

        // Brute force: the column of every sample in range, and each column's extremes.
        struct TColumn {
            double min = INFINITY, max = -INFINITY;
            int gaps = 0;
        };
        std::vector<TColumn> cols(std::size_t(c.columns));
        std::vector<int> colOf(c.n, -1);
        const double width = (hi - lo) / c.columns;
        std::size_t i = a;
        for (int col = 0; col < c.columns; ++col) {
            TColumn &k = cols[std::size_t(col)];
            for (; i < b && (col + 1 == c.columns || t.x[i] < lo + (col + 1) * width); ++i) {
                colOf[i] = col;
                if (std::isnan(t.y[i])) {
                    k.gaps += i == 0 || colOf[i] != colOf[i - 1] || !std::isnan(t.y[i - 1]);
                    continue;
                }
                k.min = std::min(k.min, double(float(t.y[i])));
                k.max = std::max(k.max, double(float(t.y[i])));
            }
        }

        std::vector<TColumn> got(cols.size());
        std::size_t previous = SIZE_MAX;
        for (const QCPGraphData &p : out) {
            const std::size_t j = IndexOf(t, p.key);
            ASSERT_LT(j, c.n);
            ASSERT_EQ(t.x[j], p.key);
            if (std::isnan(p.value)) {
                EXPECT_TRUE(std::isnan(t.y[j])) << "break on a present sample " << j;
                previous = SIZE_MAX;
                continue;
            }
            ASSERT_EQ(float(t.y[j]), float(p.value)) << "sample " << j;
            if (previous != SIZE_MAX) {
                ASSERT_GT(j, previous) << "x order";
                const bool oneStroke =
                    colOf[j] >= 0 && colOf[j] == colOf[previous] && cols[colOf[j]].gaps > 2;
                for (std::size_t m = previous; m < j && !oneStroke; ++m)
                    ASSERT_FALSE(std::isnan(t.y[m]))
                        << "line from " << previous << " to " << j << " across a gap";
            }
            previous = j;
            if (colOf[j] < 0)
                continue;
            TColumn &k = got[std::size_t(colOf[j])];
            k.min = std::min(k.min, p.value);
            k.max = std::max(k.max, p.value);
        }
        for (std::size_t col = 0; col < cols.size(); ++col) {
            ASSERT_EQ(cols[col].min, got[col].min) << "min of column " << col;
            ASSERT_EQ(cols[col].max, got[col].max) << "max of column " << col;
        }
    }
}

TEST(LodSeries, RunsOfEqualXKeepTheirExtremes)
{
    const TTrace t = RandomTrace(60000, 3, 0, 1, true);
    const TLodSeries s(TLodSeries::ShareX(t.x), t.y);
    const int columns = 200;
    const QVector<QCPGraphData> out = Envelope(s, t.x.front(), t.x.back(), columns);
    EXPECT_LE(out.size(), 4 * columns + 2);
    EXPECT_TRUE(
        std::is_sorted(out.begin(), out.end(), [](auto &p, auto &q) { return p.key < q.key; }));
    double wantMin = INFINITY, wantMax = -INFINITY, gotMin = INFINITY, gotMax = -INFINITY;
    for (double v : t.y) {
        wantMin = std::min(wantMin, double(float(v)));
        wantMax = std::max(wantMax, double(float(v)));
    }
    for (const QCPGraphData &p : out) {
        gotMin = std::min(gotMin, p.value);
        gotMax = std::max(gotMax, p.value);
    }
    EXPECT_EQ(wantMin, gotMin);
    EXPECT_EQ(wantMax, gotMax);
}

// Zoomed in so far that a column holds fewer than two samples: the samples themselves, with
// the neighbours just outside the range.
TEST(LodSeries, DeepZoomGivesTheExactSamples)
{
    std::vector<double> x, y;
    for (int i = 0; i < 1000; ++i) {
        x.push_back(i * 0.01);
        y.push_back(std::sin(i * 0.1));
    }
    const TLodSeries s(TLodSeries::ShareX(x), y);
    struct Case {
        const char *name;
        double lo, hi;
        int columns;
        int first, last; // sample indices expected, inclusive
    } cases[] = {
        {"middle, bounds between samples", 2.005, 2.995, 800, 200, 300},
        {"bounds on samples", 2.0, 3.0, 800, 199, 301},
        {"at the start", -1.0, 0.5, 800, 0, 51},
        {"at the end", 9.0, 20.0, 800, 899, 999},
        {"between two samples", 3.001, 3.002, 800, 300, 301},
        {"beyond the end", 12.0, 13.0, 800, 999, 999},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QVector<QCPGraphData> out = Envelope(s, c.lo, c.hi, c.columns);
        ASSERT_EQ(out.size(), c.last - c.first + 1);
        for (int k = 0; k < out.size(); ++k) {
            EXPECT_EQ(out[k].key, x[std::size_t(c.first + k)]);
            EXPECT_EQ(out[k].value, double(float(y[std::size_t(c.first + k)])));
        }
    }
}

TEST(LodSeries, MissingSamplesBreakTheLineOnce)
{
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> x = {0, 1, 2, 3, 4, 5, 6};
    const std::vector<double> y = {1, kLodNaN, inf, kLodNaN, 4, 5, kLodNaN};
    const TLodSeries s(TLodSeries::ShareX(x), y);
    const QVector<QCPGraphData> out = Envelope(s, 0, 6, 100);
    ASSERT_EQ(out.size(), 5);
    const double wantKeys[] = {0, 1, 4, 5, 6};
    for (int k = 0; k < out.size(); ++k)
        EXPECT_EQ(out[k].key, wantKeys[k]);
    EXPECT_EQ(out[0].value, 1);
    EXPECT_TRUE(std::isnan(out[1].value));
    EXPECT_EQ(out[2].value, 4);
    EXPECT_TRUE(std::isnan(out[4].value));

    bool found = true;
    s.YRange(1, 3, found);
    EXPECT_FALSE(found) << "a stretch with nothing present has no extent";
    const QCPRange r = s.YRange(-10, 10, found);
    EXPECT_TRUE(found);
    EXPECT_EQ(r.lower, 1);
    EXPECT_EQ(r.upper, 5);
}

TEST(LodSeries, DegenerateInputs)
{
    const std::vector<double> x = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::vector<double> y = {5, 4, 3, 2, 1, 0, 1, 2, 3, 4};
    const TLodSeries ten(TLodSeries::ShareX(x), y);
    const TLodSeries empty(TLodSeries::ShareX({}), std::span<const double>());
    const TLodSeries none;
    const TLodSeries one(TLodSeries::ShareX({2.5}), std::vector<float>{7.f});
    const double shortY[] = {1, 2, 3};
    const TLodSeries shorter(TLodSeries::ShareX(x), shortY);

    struct Case {
        const char *name;
        const TLodSeries &s;
        double lo, hi;
        int columns;
        std::vector<double> keys;
    } cases[] = {
        {"empty series", empty, 0, 10, 100, {}},
        {"default series", none, 0, 10, 100, {}},
        {"one sample in range", one, 0, 10, 100, {2.5}},
        {"one sample left of the range", one, 3, 10, 100, {2.5}},
        {"no columns", ten, 0, 9, 0, {}},
        {"negative columns", ten, 0, 9, -3, {}},
        {"NaN bound", ten, kLodNaN, 9, 100, {}},
        {"bounds the other way round", ten, 6.5, 2.5, 100, {2, 3, 4, 5, 6, 7}},
        {"empty range on a sample", ten, 4, 4, 100, {3, 4, 5}},
        {"y shorter than x", shorter, 0, 9, 100, {0, 1, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QVector<QCPGraphData> out = Envelope(c.s, c.lo, c.hi, c.columns);
        std::vector<double> keys;
        for (const QCPGraphData &p : out)
            keys.push_back(p.key);
        EXPECT_EQ(keys, c.keys);
    }
    EXPECT_EQ(shorter.Size(), 3);
    EXPECT_EQ(one.XRange().lower, 2.5);
}

// Samples handed over shared are the samples: the same series as from a copy of them, with
// an infinity a gap as there, and the shared array itself left as it was.
// The same samples, points, gaps and ranges from both series, over the whole run, a short
// stretch and a middle one.
void ExpectSameSeries(const TLodSeries &a, const TLodSeries &b, const TTrace &t)
{
    ASSERT_EQ(a.Size(), b.Size());
    for (int i = 0; i < b.Size(); ++i) {
        if (std::isnan(b.Y(i)))
            ASSERT_TRUE(std::isnan(a.Y(i))) << i;
        else
            ASSERT_EQ(a.Y(i), b.Y(i)) << i;
    }
    const std::size_t n = t.x.size();
    for (const auto &[lo, hi, columns] :
         {std::tuple{t.x.front(), t.x.back(), 900}, std::tuple{t.x[n / 50], t.x[n / 30], 700},
          std::tuple{t.x[n / 2 - 100], t.x[n / 2 + 100], 50}}) {
        const QVector<QCPGraphData> pa = Envelope(a, lo, hi, columns);
        const QVector<QCPGraphData> pb = Envelope(b, lo, hi, columns);
        ASSERT_EQ(pa.size(), pb.size());
        for (qsizetype i = 0; i < pa.size(); ++i) {
            ASSERT_EQ(pa[i].key, pb[i].key) << i;
            ASSERT_EQ(std::isnan(pa[i].value), std::isnan(pb[i].value)) << i;
            if (!std::isnan(pb[i].value))
                ASSERT_EQ(pa[i].value, pb[i].value) << i;
        }
        bool found = false, foundB = false;
        const QCPRange r = a.YRange(lo, hi, found);
        const QCPRange rb = b.YRange(lo, hi, foundB);
        EXPECT_EQ(found, foundB);
        EXPECT_EQ(r, rb);
    }
}

TEST(LodSeries, SharedSamplesGiveTheSameSeriesAsCopiedOnes)
{
    const float inf = std::numeric_limits<float>::infinity();
    const TTrace t = RandomTrace(5000, 21, 6, 40);
    const TLodSeries::TSharedX x = TLodSeries::ShareX(t.x);
    for (bool infinities : {false, true}) {
        SCOPED_TRACE(infinities ? "with infinities" : "without");
        std::vector<float> y(t.y.begin(), t.y.end());
        if (infinities)
            for (std::size_t i : {0u, 17u, 18u, 2500u, 4999u})
                y[i] = i % 2 ? -inf : inf;
        const auto shared = std::make_shared<const std::vector<float>>(y);
        const TLodSeries fromShared(x, shared);
        const TLodSeries fromCopy(x, std::span<const float>(y));
        ExpectSameSeries(fromShared, fromCopy, t);
        // Bit for bit: the gaps are NaN, which no comparison of values finds equal.
        ASSERT_EQ(shared->size(), y.size());
        EXPECT_EQ(std::memcmp(shared->data(), y.data(), y.size() * sizeof(float)), 0)
            << "the shared samples were changed";
    }
}

// Samples read where they lie, as doubles, floats or bytes, give the series that a copy as
// floats gives; what a float cannot hold makes the series copy, as the copy always did.
TEST(LodSeries, BorrowedSamplesGiveTheSameSeriesAsCopiedOnes)
{
    const double inf = std::numeric_limits<double>::infinity();
    const TTrace t = RandomTrace(5000, 23, 6, 40);
    const TLodSeries::TSharedX x = TLodSeries::ShareX(t.x);
    // Values a float holds exactly, so that both series hand out the same numbers.
    std::vector<double> exact;
    for (double v : t.y)
        exact.push_back(double(float(v)));
    std::vector<double> bytesAsDoubles;
    for (std::size_t i = 0; i < t.y.size(); ++i)
        bytesAsDoubles.push_back(double((i * 37 + i / 90) % 256));

    struct TCase {
        const char *Name;
        std::vector<std::size_t> Odd; // samples made infinite or too large for a float
        bool Copies;                  // the series must hold a copy of its own
    };
    const TCase cases[] = {
        {"plain", {}, false},
        {"infinities", {0, 17, 18, 2500}, true},
        {"beyond a float", {4999}, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<double> y = exact;
        for (std::size_t i : c.Odd)
            y[i] = c.Name[0] == 'i' ? (i % 2 ? -inf : inf) : 1e300;
        // A few samples more than x: the series holds the common length.
        y.push_back(1.0);
        const auto block = std::make_shared<const std::vector<double>>(y);
        const TLodSeries borrowed(x, block, std::span<const double>(*block));
        const TLodSeries copied(x, std::span<const double>(y));
        ExpectSameSeries(borrowed, copied, t);
        EXPECT_EQ(borrowed.OwnBytes() + (c.Copies ? 0 : copied.Size() * sizeof(float)),
                  copied.OwnBytes())
            << "the samples are read where they lie unless they must be copied";
        ASSERT_EQ(block->size(), y.size());
        EXPECT_EQ(std::memcmp(block->data(), y.data(), y.size() * sizeof(double)), 0)
            << "the borrowed samples were changed";

        std::vector<float> floats(exact.begin(), exact.end());
        for (std::size_t i : c.Odd)
            floats[i] = float(y[i]);
        const auto floatBlock = std::make_shared<const std::vector<float>>(floats);
        ExpectSameSeries(TLodSeries(x, floatBlock, std::span<const float>(*floatBlock)),
                         TLodSeries(x, std::span<const float>(floats)), t);
    }

    const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(bytesAsDoubles.begin(),
                                                                         bytesAsDoubles.end());
    ExpectSameSeries(TLodSeries(x, bytes, std::span<const std::uint8_t>(*bytes)),
                     TLodSeries(x, std::span<const double>(bytesAsDoubles)), t);
}

// A double is handed out as it is: a float copy would round it.
TEST(LodSeries, BorrowedDoublesKeepTheirPrecision)
{
    const std::vector<double> xs{0.0, 1.0, 2.0};
    const auto y =
        std::make_shared<const std::vector<double>>(std::vector<double>{0.1, 1234567.891, -0.3});
    const TLodSeries s(TLodSeries::ShareX(xs), y, std::span<const double>(*y));
    const QVector<QCPGraphData> points = Envelope(s, 0.0, 2.0, 100);
    ASSERT_EQ(points.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(points[i].value, (*y)[std::size_t(i)]) << i;
    bool found = false;
    const QCPRange r = s.YRange(0.0, 2.0, found);
    ASSERT_TRUE(found);
    EXPECT_EQ(r.lower, -0.3);
    EXPECT_EQ(r.upper, 1234567.891);
}

// A one-hour run at 100 Hz must stay a few bytes per sample beyond its shared x.
TEST(LodSeries, OwnMemoryPerSampleIsSmall)
{
    const TTrace t = RandomTrace(360000, 11, 20);
    const TLodSeries s(TLodSeries::ShareX(t.x), t.y);
    const double perSample = double(s.OwnBytes()) / double(s.Size());
    EXPECT_LT(perSample, 5.5);
    EXPECT_GE(perSample, 4.0) << "y is held, as float";
}

// Every sub-range of short series whose lengths sit around the pyramid's block and level
// boundaries, against a plain scan: the extremes a range query finds are the extremes there.
TEST(LodSeries, RangeExtremesAtEveryBoundary)
{
    for (std::size_t n : {1u, 15u, 16u, 17u, 63u, 64u, 65u, 257u, 300u}) {
        SCOPED_TRACE(n);
        TTrace t = RandomTrace(n, unsigned(n));
        for (std::size_t i = 3; i < n; i += 7)
            t.y[i] = kLodNaN;
        const TLodSeries s(TLodSeries::ShareX(t.x), t.y);
        for (std::size_t i = 0; i < n; ++i) {
            double lo = INFINITY, hi = -INFINITY;
            for (std::size_t j = i; j < n; ++j) {
                if (!std::isnan(t.y[j])) {
                    lo = std::min(lo, double(float(t.y[j])));
                    hi = std::max(hi, double(float(t.y[j])));
                }
                bool found = false;
                const QCPRange r = s.YRange(t.x[i], t.x[j], found);
                ASSERT_EQ(found, lo <= hi) << i << ".." << j;
                if (found) {
                    ASSERT_EQ(r.lower, lo) << i << ".." << j;
                    ASSERT_EQ(r.upper, hi) << i << ".." << j;
                }
            }
        }
    }
}

// Where a column holds its least or greatest value more than once (few distinct values, 0 and
// -0, bytes), it still gives one sample of each, in x order, and nothing else: whichever of the
// equal samples it is, it lies in that column and holds that value.
TEST(LodSeries, EqualExtremesGiveOneSampleEach)
{
    constexpr std::size_t n = 4099;
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = double(i);
    const TLodSeries::TSharedX sharedX = TLodSeries::ShareX(x);
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> pick(0, 3);

    struct TCase {
        const char *Name;
        std::function<double(std::size_t)> Value;
        bool Bytes; // read where they lie, as bytes
    };
    const TCase cases[] = {
        {"few levels", [&](std::size_t) { return double(pick(rng)); }, false},
        {"signed zeros", [&](std::size_t) { return pick(rng) % 2 ? 0.0 : -0.0; }, false},
        {"zeros and ones", [&](std::size_t i) { return i % 3 ? (pick(rng) ? 0.0 : -0.0) : 1.0; },
         false},
        {"bytes", [&](std::size_t i) { return double((i / 7) % 4 + 10 * (i % 13 == 0)); }, true},
        {"constant", [](std::size_t) { return 2.5; }, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<double> y(n);
        for (std::size_t i = 0; i < n; ++i)
            y[i] = c.Value(i);
        const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(y.begin(), y.end());
        const TLodSeries s = c.Bytes
                                 ? TLodSeries(sharedX, bytes, std::span<const std::uint8_t>(*bytes))
                                 : TLodSeries(sharedX, std::span<const double>(y));
        for (const auto &[lo, hi, columns] :
             {std::tuple{0.0, double(n - 1), 100}, std::tuple{33.5, 3001.25, 77},
              std::tuple{16.0, 4000.0, 31}}) {
            SCOPED_TRACE(columns);
            const QVector<QCPGraphData> got = Envelope(s, lo, hi, columns);
            const std::size_t a = std::size_t(std::ceil(lo));
            const std::size_t b = std::size_t(std::floor(hi)) + 1;
            qsizetype p = 0;
            if (a > 0) {
                ASSERT_GT(got.size(), p);
                EXPECT_EQ(got[p++].key, x[a - 1]);
            }
            const double width = (hi - lo) / columns;
            std::size_t i = a;
            for (int col = 0; col < columns; ++col) {
                const std::size_t first = i;
                while (i < b && (col + 1 == columns || x[i] < lo + (col + 1) * width))
                    ++i;
                if (i == first)
                    continue;
                float least = float(y[first]), most = least;
                for (std::size_t k = first; k < i; ++k) {
                    least = std::min(least, float(y[k]));
                    most = std::max(most, float(y[k]));
                }
                const int want = least == most ? 1 : 2;
                ASSERT_GE(got.size(), p + want) << "column " << col;
                for (int m = 0; m < want; ++m) {
                    const std::size_t j = std::size_t(got[p + m].key);
                    ASSERT_TRUE(j >= first && j < i) << "column " << col << ", point " << p + m;
                    EXPECT_EQ(std::memcmp(&got[p + m].value, &y[j], sizeof(double)), 0)
                        << "the value of sample " << j;
                }
                const float v0 = float(got[p].value), v1 = float(got[p + want - 1].value);
                EXPECT_TRUE(want == 1
                                ? v0 == least
                                : got[p].key < got[p + 1].key &&
                                      ((v0 == least && v1 == most) || (v0 == most && v1 == least)))
                    << "column " << col;
                p += want;
            }
            if (b < n) {
                ASSERT_GT(got.size(), p);
                EXPECT_EQ(got[p++].key, x[b]);
            }
            EXPECT_EQ(got.size(), p);
        }
    }
}
