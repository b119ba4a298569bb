#pragma once
// Thins x-y paths whose x is not monotonic (a track on the map, a channel against another
// channel), which the min/max pyramid cannot serve: keeps, in order, only the points at least
// one pixel away from the last kept one at the current scale, plus the last point of every
// unbroken stretch so a path ends where it ends. Missing points (NaN in x or y) keep their
// break: one NaN point stands for each run of them.

#include <qcustomplot.h>

#include <span>

class TPathDecimator
{
public:
    // Pixels per unit of x and of y; non-positive or non-finite keeps every point.
    TPathDecimator(double pixelsPerX, double pixelsPerY);
    // The scale of a plot's axes as they are now laid out.
    static TPathDecimator ForAxes(const QCPAxis &keyAxis, const QCPAxis &valueAxis);

    // Appends the kept points to out; t of each point is the index of its sample, so the
    // caller can find a point's sample again (and QCPCurve keeps them in path order).
    void Decimate(std::span<const double> x, std::span<const double> y,
                  QVector<QCPCurveData> &out) const;
    void Decimate(std::span<const float> x, std::span<const float> y,
                  QVector<QCPCurveData> &out) const;

private:
    template <class T>
    void Run(std::span<const T> x, std::span<const T> y, QVector<QCPCurveData> &out) const;

    double FPixelsPerX, FPixelsPerY;
};
