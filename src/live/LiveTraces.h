#pragma once
// The line graph's traces and axes, apart from the chart that draws them. Trace 0 is the
// window's own channel, the others were added by the user. Each trace keeps only the points
// of the visible sample window (a ring of MaxSamples + 1 points), so hours of streaming never
// grow memory.
//
// All traces share one time axis. Live values and report-generator values come by two
// messages, each at its own pace, and either may stand idle; x counts the steps since the
// traces were last cleared. A message opens the next step when its feed already has points at
// the newest x, and joins the newest step otherwise, so a report column that starts late is
// drawn where the live trace is, and whichever feed runs keeps the view moving.
#include <QString>

#include <cstdint>
#include <optional>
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
        // Its CAN channel left the logger's list: the code it holds names no value of it.
        bool Lost = false;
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

    enum TFeed { FeedLive, FeedReport };
    // A message of `feed` is about to plot: the step its points go to, scrolling the view when
    // a new step passes its right edge. Once per message, before its first Plot.
    double BeginStep(TFeed feed);
    // Plots value v on trace i at the current step (smoothing, the vertical axis); answers the
    // value plotted, which the alert test takes. A v without a value (SmoothStep) plots nothing
    // and leaves the vertical axis alone: the trace has no point at this step.
    std::optional<double> Plot(int i, double v);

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

private:
    int64_t FStep = -1;              // the newest step; -1 before the first
    int64_t FFeedStep[2] = {-1, -1}; // the newest step each feed has points at
};
