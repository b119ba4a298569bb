#pragma once
// The line graph's traces and axes, apart from the chart that draws them. Trace 0 is the
// window's own channel, the others were added by the user. Each trace keeps only the points
// of the visible sample window (a ring of MaxSamples + 1 points), so hours of streaming never
// grow memory; the x of a point counts the samples since the trace was last cleared.
#include <QString>

#include <cstdint>
#include <vector>

// Sixteen trace colours (0x00BBGGRR); trace i takes entry i modulo 16.
uint32_t TraceColour(int traceIndex);

class TLiveTraces
{
public:
    struct TPoint {
        double X = 0;
        double Y = 0;
    };
    struct TTrace {
        int Channel = 0;
        QString Title;
        double Sum = 0; // running sum of the smoothing
        int64_t Count = 0;
        std::vector<TPoint> Ring;
        size_t Head = 0; // where the next point goes once the ring is full
    };

    TLiveTraces() { Traces.resize(1); }

    // Every trace emptied, every sum zeroed, the sample window back to 0..MaxSamples.
    void ClearAll();
    void ClearTrace(int i);
    // Trace 0 takes the window's channel and caption.
    void SetOwn(int channel, const QString &title);
    int Add(int channel, const QString &title);
    // Only trace 0 stays.
    void RemoveAdded();

    // A non-positive count keeps the old one; either way the traces start again.
    void SetMaxSamples(int samples);
    void SetSmoothLevel(int level);

    // Plots value v on trace i (smoothing, the sample window's scroll, the vertical axis);
    // answers the value plotted, which the alert test takes.
    double Plot(int i, double v);

    // The trace's points, oldest first.
    std::vector<TPoint> Points(int i) const;
    int Count() const { return int(Traces.size()); }

    std::vector<TTrace> Traces;
    int MaxSamples = 250;
    int SmoothLevel = 0;
    bool AutoRange = true;
    bool FirstValue = true;
    double XMin = 0, XMax = 250;
    double YMin = 0, YMax = 0;
};
