#include <gtest/gtest.h>

#include "platform/chart/PathDecimator.h"

#include <cmath>
#include <limits>

namespace
{
const double kDecimatorNaN = std::numeric_limits<double>::quiet_NaN();

double PixelDistance(const QCPCurveData &p, const QCPCurveData &q, double sx, double sy)
{
    return std::hypot((p.key - q.key) * sx, (p.value - q.value) * sy);
}
} // namespace

// A lap of a circuit (a closed, self-crossing path) sampled far finer than the pixels.
TEST(PathDecimator, KeepsPointsAPixelApartInOrder)
{
    std::vector<double> x, y;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        x.push_back(300 * std::sin(a));
        y.push_back(150 * std::sin(2 * a)); // a figure of eight
    }
    struct Case {
        const char *name;
        double sx, sy;
    } cases[] = {{"square pixels", 1.0, 1.0}, {"stretched", 0.5, 3.0}, {"tiny", 0.01, 0.01}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QVector<QCPCurveData> out;
        TPathDecimator(c.sx, c.sy).Decimate(x, y, out);
        ASSERT_GE(out.size(), 2);
        EXPECT_LT(out.size(), n / 2);
        EXPECT_EQ(out.front().t, 0);
        EXPECT_EQ(out.back().t, n - 1) << "the path ends where it ends";
        for (int k = 1; k < out.size(); ++k) {
            ASSERT_GT(out[k].t, out[k - 1].t);
            const std::size_t i = std::size_t(out[k].t);
            ASSERT_EQ(out[k].key, x[i]);
            ASSERT_EQ(out[k].value, y[i]);
            if (k + 1 < out.size()) {
                ASSERT_GE(PixelDistance(out[k], out[k - 1], c.sx, c.sy), 1.0) << k;
            }
            // Every dropped point lies within a pixel of the kept point before it.
            for (std::size_t j = std::size_t(out[k - 1].t) + 1; j < i; ++j)
                ASSERT_LT(PixelDistance(QCPCurveData(0, x[j], y[j]), out[k - 1], c.sx, c.sy), 1.0);
        }
    }
}

TEST(PathDecimator, MissingPointsBreakThePath)
{
    // Positions in pixels at a scale of 1: points 1 and 5 are within a pixel of the one before.
    const std::vector<double> x = {kDecimatorNaN, 0, 0.2, 5, kDecimatorNaN,
                                   kDecimatorNaN, 9, 9.1, 12};
    const std::vector<double> y = {0, 0, 0.2, 5, 1, 2, 9, 9.1, kDecimatorNaN};
    QVector<QCPCurveData> out;
    TPathDecimator(1, 1).Decimate(x, y, out);
    std::vector<double> ts;
    for (const QCPCurveData &p : out)
        ts.push_back(p.t);
    // 2 is dropped (its successor 3 is kept); 7 is the last point before the break at 8.
    EXPECT_EQ(ts, (std::vector<double>{1, 3, 4, 6, 7, 8}));
    EXPECT_TRUE(std::isnan(out[2].key) && std::isnan(out[2].value));
    EXPECT_EQ(out.size(), 6) << "one break for two missing points, none before the first";
}

TEST(PathDecimator, WithoutAScaleKeepsEverything)
{
    const std::vector<float> x = {0, 0, 0, 1}, y = {0, 0, 0, 1};
    for (double s : {0.0, -1.0, std::numeric_limits<double>::infinity(), kDecimatorNaN}) {
        QVector<QCPCurveData> out;
        TPathDecimator(s, 1).Decimate(x, y, out);
        EXPECT_EQ(out.size(), 4) << s;
    }
}

TEST(PathDecimator, ScaleOfLaidOutAxes)
{
    QCustomPlot plot;
    plot.resize(700, 500);
    plot.xAxis->setRange(0, 70);
    plot.yAxis->setRange(-5, 5);
    plot.replot();
    const double sx = plot.xAxis->axisRect()->width() / 70.0;
    const double sy = plot.yAxis->axisRect()->height() / 10.0;
    // Two points just over and just under a pixel apart on each axis.
    const std::vector<double> x = {0, 1.01 / sx, 1.01 / sx + 0.99 / sx, 1.01 / sx};
    const std::vector<double> y = {0, 0, 0, 0.99 / sy};
    QVector<QCPCurveData> out;
    TPathDecimator::ForAxes(*plot.xAxis, *plot.yAxis).Decimate(x, y, out);
    std::vector<double> ts;
    for (const QCPCurveData &p : out)
        ts.push_back(p.t);
    EXPECT_EQ(ts, (std::vector<double>{0, 1, 3}));
}
