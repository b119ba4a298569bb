// Smoothing of one channel's samples: each output is the mean of its own window, whatever
// came before it in the run, so a missing value darkens only the windows that hold it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/numeric/SampleSteps.h"

namespace
{

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// The mean of each window summed on its own, edge samples repeated.
std::vector<double> WindowMeans(const std::vector<double> &s, int width)
{
    const long long n = static_cast<long long>(s.size());
    std::vector<double> out(s.size());
    for (long long i = 0; i < n; ++i) {
        double sum = 0.0;
        for (long long j = i - width; j <= i + width; ++j)
            sum += s[static_cast<size_t>(std::clamp(j, 0LL, n - 1))];
        out[static_cast<size_t>(i)] = sum / (2 * width + 1);
    }
    return out;
}

std::vector<double> Smoothed(const std::vector<double> &s, int width)
{
    std::vector<double> out(s.size(), -12345.0);
    SmoothSamples(s.data(), static_cast<long long>(s.size()), width, 0,
                  static_cast<long long>(s.size()) - 1, out.data());
    return out;
}

void ExpectSame(const std::vector<double> &got, const std::vector<double> &want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        if (std::isnan(want[i]))
            EXPECT_TRUE(std::isnan(got[i])) << "sample " << i << " got " << got[i];
        else if (std::isinf(want[i]))
            EXPECT_EQ(got[i], want[i]) << "sample " << i;
        else
            EXPECT_NEAR(got[i], want[i], 1e-9 * std::max(1.0, std::fabs(want[i])))
                << "sample " << i;
    }
}

// A slip-like channel of 60 samples with one value set at sample 10.
std::vector<double> SlipWith(double value)
{
    std::vector<double> s;
    for (int i = 0; i < 60; ++i)
        s.push_back(2.0 * std::sin(i / 7.0) + 0.01 * i);
    s[10] = value;
    return s;
}

TEST(SmoothSamples, EachOutputIsTheMeanOfItsOwnWindow)
{
    struct TCase {
        const char *Name;
        std::vector<double> Samples;
        int Width;
    };
    const TCase cases[] = {
        {"plain", SlipWith(0.5), 3},
        {"plain, wider than the run", {1, 2, 4, 8, 16}, 9},
        // A huge sample that has left the window must not linger as rounding.
        {"huge sample", SlipWith(1e17), 2},
        {"huge sample, wide", SlipWith(-3e16), 12},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectSame(Smoothed(c.Samples, c.Width), WindowMeans(c.Samples, c.Width));
    }
}

TEST(SmoothSamples, AMissingValueDarkensOnlyTheWindowsThatHoldIt)
{
    // Summed window by window, a NaN or an infinity reaches exactly the windows holding it.
    std::vector<double> both = SlipWith(Inf);
    both[12] = -Inf;
    const struct {
        const char *Name;
        std::vector<double> Samples;
        int Width;
    } cases[] = {
        {"NaN at 10", SlipWith(NaN), 2},
        {"NaN at 10, wide", SlipWith(NaN), 15},
        {"NaN at 10, narrow", SlipWith(NaN), 1},
        {"infinity at 10", SlipWith(Inf), 2},
        {"minus infinity at 10", SlipWith(-Inf), 4},
        {"both infinities", both, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<double> got = Smoothed(c.Samples, c.Width);
        ExpectSame(got, WindowMeans(c.Samples, c.Width));
        EXPECT_TRUE(std::isfinite(got[30])) << "sample 30 shows a number again";
        EXPECT_FALSE(std::isfinite(got[size_t(10 + c.Width)]));
        EXPECT_TRUE(std::isfinite(got[size_t(10 + c.Width + (c.Samples[12] == -Inf ? 3 : 1))]));
    }
}

TEST(SmoothSamples, WidthZeroCopiesTheSamples)
{
    // A running sum gives 0.1 + 1e17 - 0.1 + 0.3 - 1e17 = 0, not 0.3.
    const std::vector<double> s{0.1, 1e17, 0.3, NaN, 7.25, -Inf, 1e-300};
    for (int width : {0, -2}) {
        SCOPED_TRACE(width);
        const std::vector<double> got = Smoothed(s, width);
        for (size_t i = 0; i < s.size(); ++i) {
            if (std::isnan(s[i]))
                EXPECT_TRUE(std::isnan(got[i]));
            else
                EXPECT_EQ(got[i], s[i]) << i;
        }
    }
}

TEST(SmoothSamples, APartOfTheRunIsWrittenInPlaceAndNothingElse)
{
    const std::vector<double> s = SlipWith(NaN);
    std::vector<double> out(s.size(), -1.0);
    SmoothSamples(s.data(), static_cast<long long>(s.size()), 2, 20, 29, out.data());
    const std::vector<double> all = WindowMeans(s, 2);
    for (size_t i = 0; i < s.size(); ++i) {
        if (i >= 20 && i <= 29)
            EXPECT_NEAR(out[i], all[i], 1e-12) << i;
        else
            EXPECT_EQ(out[i], -1.0) << i;
    }
}

} // namespace
