/*
 * Thins an x-y path for drawing. Each finite point is scaled to pixels and kept only when it lies
 * at least one pixel from the last kept point. The latest dropped point is kept wherever a stretch
 * ends. Both Decimate overloads share Run. ForAxes takes its scales from the axes' current layout.
 */
#include "platform/chart/PathDecimator.h"

#include <cmath>
#include <limits>

namespace
{
double PixelsPerUnit(const QCPAxis &axis)
{
    // Axis length in pixels over its range, e.g. 800 px over 0..200 gives 4. A zero range gives an
    // infinite or NaN scale, which Run treats as unscaled.
    const QCPAxisRect *rect = axis.axisRect();
    const int length = axis.orientation() == Qt::Horizontal ? rect->width() : rect->height();
    return length / axis.range().size();
}
} // namespace

TPathDecimator::TPathDecimator(double pixelsPerX, double pixelsPerY)
    : FPixelsPerX(pixelsPerX), FPixelsPerY(pixelsPerY)
{
}

TPathDecimator TPathDecimator::ForAxes(const QCPAxis &keyAxis, const QCPAxis &valueAxis)
{
    return TPathDecimator(PixelsPerUnit(keyAxis), PixelsPerUnit(valueAxis));
}

void TPathDecimator::Decimate(std::span<const double> x, std::span<const double> y,
                              QVector<QCPCurveData> &out) const
{
    Run(x, y, out);
}

void TPathDecimator::Decimate(std::span<const float> x, std::span<const float> y,
                              QVector<QCPCurveData> &out) const
{
    Run(x, y, out);
}

template <class T>
void TPathDecimator::Run(std::span<const T> x, std::span<const T> y,
                         QVector<QCPCurveData> &out) const
{
    const std::size_t n = std::min(x.size(), y.size());
    const bool scaled = std::isfinite(FPixelsPerX) && std::isfinite(FPixelsPerY) &&
                        FPixelsPerX > 0 && FPixelsPerY > 0;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    bool open = false;           // a stretch has a kept point to measure from
    double lastX = 0, lastY = 0; // that point, in pixels
    std::size_t skipped = n;     // the latest point dropped since, kept if the stretch ends
    bool brokenBefore = false;   // a NaN point was the last thing appended
    auto keep = [&](std::size_t i) {
        out.append(QCPCurveData(double(i), double(x[i]), double(y[i])));
        brokenBefore = false;
    };
    for (std::size_t i = 0; i < n; ++i) {
        // A non-finite point first keeps the stretch's latest dropped point. It then appends one
        // NaN break, only after an open stretch, so leading or repeated missing points add
        // nothing.
        if (!std::isfinite(double(x[i])) || !std::isfinite(double(y[i]))) {
            if (skipped != n)
                keep(skipped);
            skipped = n;
            if (open && !brokenBefore) {
                out.append(QCPCurveData(double(i), nan, nan));
                brokenBefore = true;
            }
            open = false;
            continue;
        }
        const double px = double(x[i]) * FPixelsPerX;
        const double py = double(y[i]) * FPixelsPerY;
        const double dx = px - lastX;
        const double dy = py - lastY;
        // Compares squared pixel distance with 1, with no square root. From (0,0), a point at
        // (0.6,0.6) gives 0.72 and is dropped; (0.8,0.8) gives 1.28 and is kept.
        if (!scaled || !open || dx * dx + dy * dy >= 1.0) {
            keep(i);
            lastX = px;
            lastY = py;
            open = true;
            skipped = n;
        } else {
            skipped = i;
        }
    }
    // The final stretch ends on its last sample, not on the last kept one.
    if (skipped != n)
        keep(skipped);
}
