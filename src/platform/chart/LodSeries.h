#pragma once
// Level-of-detail data for one trace of a run, so that drawing costs follow the width of the
// chart, not the length of the run. Built once per trace in O(n); read by TLodGraph on every
// zoom, pan or resize. Immutable after construction, so one series may be shared by any number
// of graphs (chart, report band, live graph) without copying.
//
// Memory: the x array (time or distance, non-decreasing, double) is shared by every trace of a
// run; y is either read where it lies (a run's samples, in their own type: nothing held) or
// copied as float, whose 24-bit mantissa resolves one part in 16 million of a value: below a
// pixel of any channel's axis in practice (only a latitude or longitude drawn against time on
// an axis spanning less than about 0.35 m per pixel would show the steps; the map draws
// positions through TPathDecimator, in double). The pyramid compares its nodes as floats
// either way. The min/max pyramid adds 1.33 bytes per sample and the list of gaps 8 bytes per
// gap: about 1.4 bytes per sample per trace, 5.4 with a copy of y, plus 8 / (traces of the run)
// for the shared x.

#include "platform/SharedSamples.h"

#include <qcustomplot.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <variant>
#include <vector>

class TLodSeries
{
public:
    // The x values of a run, shared between its traces (read where they lie, as a run's time
    // or distance is). Must be non-decreasing (equal values are fine: distance stays put while
    // the car stands) and free of NaN.
    using TSharedX = TSharedSamples<double>;
    static TSharedX ShareX(std::vector<double> x);

    // A NaN (or any non-finite) y is a missing sample: the line breaks there. y shorter or
    // longer than x: the series holds the common length.
    TLodSeries() = default;
    TLodSeries(TSharedX x, std::span<const double> y);
    TLodSeries(TSharedX x, std::span<const float> y);
    TLodSeries(TSharedX x, std::vector<float> &&y);
    // Shares y instead of copying it (the common length of x and y is used); y must not
    // change while the series lives.
    TLodSeries(TSharedX x, std::shared_ptr<const std::vector<float>> y);

    // Samples read where they lie, in their own type: a run's channel as it was loaded.
    using TSamples = std::variant<std::span<const double>, std::span<const float>,
                                  std::span<const std::uint8_t>>;
    // Reads y where it lies, kept alive by owner, without a copy (the common length of x and y
    // is used); y must not change while the series lives. Samples a float cannot hold (an
    // infinity, or a double beyond a float's range) make it copy them as floats instead, as
    // the other constructors store them.
    TLodSeries(TSharedX x, std::shared_ptr<const void> owner, TSamples y);

    int Size() const { return int(FN); }
    bool Empty() const { return FN == 0; }
    const TSharedX &SharedX() const { return FX; }
    double X(int i) const { return (*FX)[std::size_t(i)]; }
    double Y(int i) const
    {
        return std::visit([i](auto y) { return double(y[std::size_t(i)]); }, FY);
    }

    // x extent of the samples; an empty QCPRange() when the series is empty.
    QCPRange XRange() const;
    // Min and max of the finite y between xLo and xHi (for the value axis's autoscale);
    // found = false when there is none.
    QCPRange YRange(double xLo, double xHi, bool &found) const;

    // Appends to out, in x order, what a line through the samples between xLo and xHi looks
    // like on `columns` pixel columns: per column its min and max sample (in x order), and
    // one sample beyond each end so the line runs to the edges. When the
    // range holds fewer than two samples per column, the exact samples instead. A gap (missing
    // samples) stays a gap: a point with NaN value lies between the samples around it. Only
    // where one column holds more than two gaps is what lies between its first and last gap
    // drawn as one stroke over its extent: a pixel cannot show those gaps apart, and the
    // samples between them stay visible.
    // xLo > xHi is taken as the same range the other way round; columns <= 0 or a NaN bound
    // appends nothing.
    void Envelope(double xLo, double xHi, int columns, QVector<QCPGraphData> &out) const;

    // What keeps the samples alive: the owner or array given, or the series' own copy.
    const std::shared_ptr<const void> &SamplesOwner() const { return FOwner; }

    // Bytes this series holds beyond its shared x array (y when it is its own copy, pyramid,
    // gaps).
    std::size_t OwnBytes() const;

private:
    // One pyramid node: the min and max finite sample of its block, value and index (the
    // values here spare a query a read of y per node: those reads are what it waits on). A
    // block with none holds NaN values, which lose every comparison, so queries need no test
    // for it.
    struct TNode {
        float vMin, vMax;
        std::uint32_t iMin, iMax;
    };
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    // Running extremes of a query; comparisons with NaN are false, so missing samples drop
    // out by themselves.
    struct TExtremes {
        float vMin = std::numeric_limits<float>::infinity();
        float vMax = -std::numeric_limits<float>::infinity();
        std::uint32_t iMin = kNone, iMax = kNone;
        void Take(float lo, float hi, std::uint32_t iLo, std::uint32_t iHi)
        {
            if (lo < vMin) {
                vMin = lo;
                iMin = iLo;
            }
            if (hi > vMax) {
                vMax = hi;
                iMax = iHi;
            }
        }
        // Indices kNone when nothing was present.
        TNode Node() const
        {
            if (iMin == kNone) {
                const float nan = std::numeric_limits<float>::quiet_NaN();
                return TNode{nan, nan, kNone, kNone};
            }
            return TNode{vMin, vMax, iMin, iMax};
        }
    };
    // A run of missing samples [first, end).
    struct TGap {
        std::uint32_t first, end;
    };

    // Takes y as the samples (the first n of it), a copy only when a non-finite value other
    // than NaN must become NaN.
    void Adopt(std::shared_ptr<const std::vector<float>> y, std::size_t n);
    template <typename T> void Build(std::span<const T> y);
    // The min and max finite sample in [lo, hi).
    template <typename T> TNode MinMax(std::span<const T> y, std::size_t lo, std::size_t hi) const;
    template <typename T>
    void Envelope(std::span<const T> y, double xLo, double xHi, int columns,
                  QVector<QCPGraphData> &out) const;

    TSharedX FX;
    std::shared_ptr<const void> FOwner; // what keeps the samples alive
    std::size_t FOwnYBytes = 0;         // their size when they are this series' own copy
    TSamples FY;                        // the samples, Size() long
    std::size_t FN = 0;
    // The levels of the pyramid one after the other, level l at [FLevelStart[l],
    // FLevelStart[l + 1]): level 0 has one node per kBlock samples, each next level one per
    // kFan nodes below; only full blocks get a node (the rest is scanned sample by sample).
    std::vector<TNode> FNodes;
    std::vector<std::size_t> FLevelStart;
    std::vector<TGap> FGaps;
};
