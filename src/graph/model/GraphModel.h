#pragma once
// The graph module's own data model: the runs it shows (TRunData), the display settings of the
// 56 graph channels (TGraphChannelInfo), the module state (TGraphModel with its TGraphData) and
// the routines that turn file-slot samples into what the chart, the data grid and the map draw.
//
// Owner: the graph controller makes one TGraphModel when the module opens and drops it when it
// closes. It reads the runs from the data model it is given (file slots 1..4) and never writes
// them: smoothing, NaN replacement and dropout repair work on the run's own copies, so a later
// save writes the file's own values. The windows only draw what this holds; everything runs
// on the user-interface thread.
//
// Colours are 0x00BBGGRR values, as the data model and the configuration files hold them.
#include "core/model/GlobalVariables.h"
#include "core/model/SeriesView.h"
#include "graph/model/GraphChannels.h"
#include "platform/SharedSamples.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

using TValues = std::shared_ptr<const std::vector<double>>;
// A trace's samples: the slot's array read where it lies when the trace draws it as loaded,
// else the trace's own.
using TTraceValues = TSharedSamples<double>;

inline constexpr int GraphRunCount = 4;
inline constexpr int CircuitOverlaySlot = 5; // drawn from file slot 4
inline constexpr int MaxSmoothing = 999;
inline constexpr int MaxSpeedSmoothing = 255; // the stored width is one byte
// A run's speed not smoothed yet: outside every width, so that any width smooths it.
inline constexpr int NoSpeedSmoothingApplied = -1;
inline constexpr uint32_t SilverColour = 0xC0C0C0;
inline constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The display settings of one graph channel, shared by all runs.
class TGraphChannelInfo
{
public:
    QString Name;
    QString Units;
    bool Visible = false;
    uint8_t GridDecimals = 3;
    bool Interpolate = true;
    int8_t GridRow = -1;
    int32_t Smoothing = 0;
    int32_t AppliedSmoothing = 0;
    int16_t ChannelId = 0;
    int32_t AxisIndex = -1; // -1: the speed (left) axis
    std::array<uint32_t, GraphRunCount> RunColours{};
    double AxisPositionPercent = 0.0;
    double AxisMaximum = 100.0;
    double AxisMinimum = 0.0;
    bool AxisOtherSide = false;
    bool AxisAutomatic = true;
    bool AxisVisible = false;
    bool AxisSymmetric = false;
    QString AxisTitle;

    void SetSmoothing(int width) { Smoothing = Capped(width); }
    void SetAppliedSmoothing(int width) { AppliedSmoothing = Capped(width); }
    // Runs 1..4; others are ignored (set) or read 0.
    void SetRunColour(int run, uint32_t colour);
    uint32_t GetRunColour(int run) const;
    // "name (units)", the grid's label.
    QString Label() const { return Name + QStringLiteral(" (") + Units + QLatin1Char(')'); }

private:
    static int32_t Capped(int width) { return width > MaxSmoothing ? MaxSmoothing : width; }
};

struct TRange {
    double Min = 0.0;
    double Max = 0.0;
    double Span() const { return Max - Min; }
    bool operator==(const TRange &) const = default;
};

// One graph channel of one run: the channel's samples smoothed with the applied width; none
// when the channel holds no samples in the run's slot (every value reads NaN).
//
// A run carries every graph channel but shows a few, so nothing is copied when the run is
// added: the channel keeps the slot's samples through a series view (the model's arrays are
// copy on write, so a later change of the slot leaves them as they were), reads single values
// from it, and makes its array of doubles when something first needs the whole channel (a
// series, a range, a measure). Unsmoothed doubles are the model's own block, not a copy.
struct TChannels {
    bool Plotted = false; // the chart shows a series for it

    // The samples of `samples` up to `count`, smoothed with `width` (0: as they are); a
    // heading is smoothed the short way round north.
    void Reset(TSeriesView samples, int count, int width, bool heading = false);
    void Clear() { Reset({}, 0, 0); }
    // The whole channel; may hold more than Count() values (a loaded slot keeps spare room):
    // the first Count() are the run's. Made on first use.
    const TValues &Values() const;
    // Values() as the chart plots them, a missing sample as 0: the same array when none is
    // missing. Made on first use.
    const TValues &Series() const;
    // Series() as the chart's level-of-detail layer stores them (float), Count() long. An
    // unsmoothed channel converts the slot's samples once, straight from their own type: the
    // array of doubles in between cost the graph's opening more than the conversion itself.
    // Made on first use; each call on one channel must come from one thread at a time.
    const std::shared_ptr<const std::vector<float>> &PlotSamples() const;
    // The samples the chart draws, Count() long: the slot's own, where they lie, when the
    // channel is unsmoothed and misses none (an hour of samples not copied per run shown),
    // else PlotSamples(). Owner keeps them alive. Made on first use; each call on one channel
    // must come from one thread at a time.
    struct TPlotView {
        std::shared_ptr<const void> Owner;
        TSeriesView::TSamples Samples;
        // Where the samples start: the same for every view of the same samples.
        const void *First() const
        {
            return std::visit([](auto span) -> const void * { return span.data(); }, Samples);
        }
    };
    const TPlotView &PlotView() const;
    // The first sample of the view PlotView() made; null when it was not made yet.
    const void *PlotViewMade() const { return FView.Owner ? FView.First() : nullptr; }
    // The smallest and largest value as the chart draws them (NaN as 0); none for an empty
    // channel. Kept: axes are fitted again on every show, hide and run change, and scanning
    // an hour of samples each time would cost more than the redraw.
    std::optional<TRange> PlotRange() const;
    // Samples of the run (beyond the slot's own samples they read NaN).
    int Count() const { return FCount; }

    double Value(long long k) const
    {
        if (k < 0 || k >= FCount)
            return NaN;
        if (FWidth > 0 || FBuilt) {
            const TValues &v = Values();
            return v && k < static_cast<long long>(v->size()) ? (*v)[static_cast<size_t>(k)]
                                                               : NaN;
        }
        return static_cast<size_t>(k) < FSamples.Size() ? FSamples[static_cast<size_t>(k)] : NaN;
    }

private:
    TSeriesView FSamples;
    int FCount = 0;
    int FWidth = 0;
    bool FHeading = false;
    mutable bool FBuilt = false;
    mutable TValues FValues;
    mutable TValues FSeries;
    mutable std::shared_ptr<const std::vector<float>> FPlot;
    mutable TPlotView FView;
    mutable std::optional<std::optional<TRange>> FRange;
};

struct TSoundNote {
    int Sample = 0;
    double X = 0.0;
    double Y = 0.0;
    QString FileName; // the note's recording, found or not
    bool Exists = false;
};

// What an automatic axis spans for the values it shows: the values with room round them, as a
// trace on an axis's end is drawn on the plot's edge and cannot be seen (a constant 50 km/h
// lay on the top edge; a 130 km/h plateau was cut off). Each end moves out by AxisMargin of
// the span; a span of nothing by AxisMargin of the value, or by 1 at 0. An end at exactly 0
// stays there, so a speed or any other axis of values from 0 up does not start below 0.
inline constexpr double AxisMargin = 0.05;
TRange AutomaticAxisRange(const TRange &values);
// The same for a symmetric axis: -m to m round the largest magnitude m, with the margin.
TRange SymmetricAxisRange(const TRange &values);

// A track on the map: projected points, metres or feet around the reference point.
struct TTrack {
    std::vector<double> X;
    std::vector<double> Y;
    // The points' extent and a number no other state of any track shares, set by Changed():
    // the map fits its axes and keeps its thinned tracks by them instead of scanning the
    // points on every redraw. Whoever changes the points calls Changed().
    TRange XRange;
    TRange YRange;
    uint64_t Revision = 0;

    void Changed();
    // The same, for a caller that found the extents of X and Y while writing them.
    void Changed(TRange x, TRange y);
};

// One run shown in the graph windows.
class TRunData
{
public:
    int32_t SampleCount = 0;
    std::array<TChannels, GraphChannelCount> Channels;
    // Each SampleCount long.
    TTraceValues SpeedValues;    // smoothed speed, NaN read as 0 for the trace
    TTraceValues DistanceValues; // distance, NaN read as 0 where the graph type plots it
    TTraceValues TimeValues;     // run time
    // The speed trace: x time (graph types 0, 2) or distance (1); y speed or distance (2).
    TTraceValues TraceX;
    TTraceValues TraceY;
    TTrack MapTrack;
    double AlignOffsetX = 0.0;
    double AlignOffsetY = 0.0;
    std::vector<TSoundNote> SoundNotes;
    // Distances never decrease, so a lookup may search rather than walk.
    bool DistanceMonotonic = true;
    // Times that leave k / rate (a file appended at another rate keeps its own spacing) but
    // never decrease: a time lookup searches them, as the rate no longer tells the sample.
    bool SearchTime = false;

    double Time(long long k) const { return At(TimeValues, k); }
    double Speed(long long k) const { return At(SpeedValues, k); }
    double Distance(long long k) const { return At(DistanceValues, k); }
    // The largest x and y of the speed trace; 0 for an empty run.
    double MaxTraceX() const;
    double MaxTraceY() const;

private:
    // The largest value of a trace array, kept for the array it was found in: the zoom reset
    // asks for it on every key press, and an hour of samples is scanned once, not each time.
    struct TLargest {
        mutable std::weak_ptr<const void> Of_;
        mutable std::span<const double> Samples;
        mutable double Value = 0.0;
        double Of(const TTraceValues &v) const;
    };
    TLargest FLargestX, FLargestY;

    static double At(const TTraceValues &v, long long k)
    {
        return v && k >= 0 && k < static_cast<long long>(v->size()) ? (*v)[static_cast<size_t>(k)]
                                                                    : NaN;
    }
};

// Key codes and the state of measures and cuts, set when the module opens.
struct TGraphData {
    int ScrollLeftKey = 0, ScrollRightKey = 0, ScrollUpKey = 0, ScrollDownKey = 0;
    int CursorLeftKey = 0, CursorRightKey = 0;
    int ZoomInKey = 0, ZoomOutKey = 0, ZoomResetKey = 0;
    int CursorStartKey = 0, CursorEndKey = 0;
    double MouseDownX = 0.0, MouseDownY = 0.0;
    bool MeasureArmed = false;
    bool MeasureStartSet = false;
    bool CutStartSet = false;
    bool CutArmed = false;
    int32_t CutStartIndex = 0, CutEndIndex = 0;
};

struct TSpeedAxis {
    double Maximum = 30.0;
    double Minimum = 0.0;
    bool Automatic = true;
};

// What the data grid shows for one run at the cursor.
struct TRunCursorCells {
    bool Outside = true; // no sample at the cursor: rows 2 and below read "----"
    int Sample = -1;
    double Percent = 200.0;
    QString Cursor;
    QString Speed;
    std::array<QString, GraphChannelCount> Values;
};

// What hiding a channel did to its custom axis.
struct TAxisHidden {
    bool Hidden = false;
    int Axis = -1;
};

// A crossing of a start/finish, finish or split line by the main run.
struct TGateCrossing {
    enum TKind { StartFinish, Finish, Split };
    TKind Kind = StartFinish;
    int Sample = 0;
    double X = 0.0; // the speed trace's x of the sample
};

// What the align mode offers: the runs and the overlay that can be moved.
struct TAlignChoice {
    QString Text;         // "2 or 3 or (C)ircuit Map " as the prompt shows it
    QStringList Accepted; // the answers taken
    int Last = 0;         // the last compare run offered (the default run)
    bool Ask = true;      // false: exactly one compare run and no overlay, taken at once
    // The run (2..4) or 5 for the overlay an answer names; 0 when it is not accepted.
    int RunFor(const QString &answer) const;
};

// The text "----" of a value that cannot be shown.
QString NoValueText();

class TGraphModel
{
public:
    explicit TGraphModel(TGlobalVariables &model);

    TGlobalVariables &Model;
    TGraphModuleData &Settings; // the model's graph settings record
    TGraphData Data;
    std::array<std::unique_ptr<TRunData>, GraphRunCount + 1> RunSlots; // 1..4; 0 unused
    std::array<TGraphChannelInfo, GraphChannelCount> ChannelInfos;
    int GraphType = 0;
    bool SpeedVisible = true;
    int SpeedGridRow = 3;
    std::array<uint32_t, GraphRunCount + 1> SpeedColours{};
    int SpeedSmoothing = 0;
    // The width each run's speed arrays were smoothed with; a run is smoothed again only when
    // SpeedSmoothing differs from its own.
    std::array<int, GraphRunCount + 1> AppliedSpeedSmoothing{
        NoSpeedSmoothingApplied, NoSpeedSmoothingApplied, NoSpeedSmoothingApplied,
        NoSpeedSmoothingApplied, NoSpeedSmoothingApplied};
    std::array<uint8_t, GraphRunCount + 1> CursorStyles{0, 0, 1, 2, 3};
    std::array<uint32_t, GraphRunCount + 1> CursorColours{0, 0x000080, 0x000080, 0x000080,
                                                          0x000080};
    std::optional<TTrack> CircuitOverlay;
    // How far align mode moved the overlay, in map units: a track projected again (other units)
    // keeps the shift. Its file slot has no offsets of its own for it.
    double OverlayOffsetX = 0.0;
    double OverlayOffsetY = 0.0;
    TSpeedAxis SpeedAxis;
    int Edition = 0;
    // The units the runs shown (their traces, channels, tracks and offsets) are held in: the
    // model's when they were built. The model's runs change units under the graph's feet.
    TUnitsOfMeasurement ShownUnits;

    TRunData *Run(int run) const;
    bool HasRun(int run) const { return Run(run) != nullptr; }
    int RunsLoaded() const;

    // ---- Channel descriptions ----
    // Speed settings from the speed channel; for slot 1 every channel's name, units, state
    // and axis from the model and the graph settings.
    void BuildChannelInfos(int slot);
    // Units, decimals, interpolation and id of a channel from the table; a user channel's name
    // from its extra channel. Only for slot 1.
    void SetUnits(int channel, int slot);
    // The name and units the main run's extra channel `id` goes by, which its rows stand for,
    // also while the report generator's file names the extra channels.
    using TExtraLabel = TGlobalVariables::TExtraLabel;
    TExtraLabel MainRunExtraLabel(int id) const { return Model.MainRunExtraLabel(id); }
    // Names the main run's extra channel `id`, where its name is kept; the working copy's
    // channels are left to the file they hold.
    void SetMainRunExtraLabel(int id, const QString &name, const QString &units);
    // A custom axis' title unless the user typed one: the channel's name and units as they
    // are now; a user channel without a name goes by its number.
    QString AutomaticAxisTitle(int channel) const;
    // Every custom axis' title again: the one the user typed (kept in the graph settings),
    // else the automatic one. After a change of names, units or language.
    void RefreshAxisTitles();
    // Copies a channel's display state back into its backing channel object; nothing without
    // a main run, and not the visible flag of a channel the main run holds no samples of.
    void StoreChannelState(int channel);
    void StoreAllChannelStates();

    // ---- Runs ----
    // Replaces the run of slot 1..4 with a fresh one built from the file slot.
    TRunData &AddRun(int slot);
    // Drops the run of slot 1..4; the automatic axes span the runs left.
    void RemoveRun(int slot);
    void BuildSpeedTrace(int slot);
    void SmoothChannel(int channel, int slot);
    // The data model's channel a run's graph channel shows: a compare run's extra channel is
    // the one of the same name and units as the main run's, wherever its file has it; -1 when
    // it has none.
    int SourceChannelId(int channel, int slot) const;
    // Whether the chart should show a series for the channel of the run.
    bool WantsSeries(int channel, int slot) const;
    // The channel's values as the chart plots them (NaN as 0).
    TValues SeriesY(int channel, int slot) const;
    // The smallest and largest plotted y of a channel in one run.
    std::optional<TRange> ChannelRange(int channel, int slot) const;
    // Custom axis k's range from what it carries: every visible channel on it in every loaded
    // run that plots it. An axis that is not automatic keeps its stored range; an automatic
    // symmetric one runs from -m to m. Nothing plotted on it: the range stays.
    void FitAxisToData(int axisIndex);
    // The smallest and largest y of every visible channel on the axis (-1 the left, speed
    // axis) over the loaded runs that plot it; none when nothing is plotted on it.
    std::optional<TRange> AxisDataRange(int axisIndex) const;
    // The automatic speed axis, one rule for the chart and the channel set-up: 0 to the fastest
    // loaded run (at least 30), widened to the channels on that axis, with the room every
    // automatic axis leaves.
    TRange AutomaticSpeedAxisRange() const;
    // FitAxisToData for every custom axis (after a run was added or removed).
    void FitAllAxes();
    // The axis that carries the channel, fitted again (its data or its run changed).
    void RescaleAxis(int channel, int slot);

    // ---- Show and hide ----
    TAxisHidden ShowChannel(int channel, bool visible);
    void ShowSpeed(bool visible);

    // ---- Units ----
    // The data model took other units (its runs converted): the runs' and the overlay's
    // alignment offsets are converted as the slots' own were, and so are the typed (not
    // automatic) axis ranges of the channels and of the speed axis, in the channel infos and
    // in the graph settings record; the model's units become those shown. The units shown
    // before; nullopt when they were the model's already. The runs themselves are to be added
    // again from their slots.
    std::optional<TUnitsOfMeasurement> TakeModelUnits();
    // What the bottom axis's values were multiplied by since the units `before`: distance for
    // a speed-against-distance graph, 1 for time.
    double TraceXScale(const TUnitsOfMeasurement &before) const;

    // ---- Lookup and the cursor ----
    // The run's sample at x (time or distance by graph type): -1 before the first sample of a
    // distance graph, the sample count or more beyond the run.
    int SampleIndexAt(int run, double x) const;
    TRunCursorCells CursorCells(int run, double x) const;
    // Bottom-axis x of a sample of run 1's speed trace.
    double TraceXAt(int run, int sample) const;
    // The run's sample whose trace x is exactly x, -1 when x lies between samples or beyond
    // the run. The last x of a distance graph, which the lookup counts as past the run, is the
    // last sample's. A place kept on a sample stays on it when the x is converted (another
    // unit), whatever the rounding of the converted number.
    int SampleOnX(int run, double x) const;
    // The main run's sample holding a sample of the working copy (the report generator and the
    // replays count those): beyond a main run read from a file, its nearest end; outside a
    // report section graphed as the main run, nullopt. Both give nullopt while the working copy
    // holds another file than the main run, read into it alone.
    std::optional<int> MainRunSampleOf(int workingSample) const;
    // The main run's sample holding a sample of the working copy; nullopt when it holds none.
    std::optional<int> MainRunSampleHolding(int workingSample) const;

    // ---- The map ----
    // The track of a run slot (1..4) or of the overlay (5, file slot 4); dropouts drawn at the
    // previous position, far jumps at the previous point; the file slot is not changed.
    TTrack ProjectTrack(int slot) const;
    double MapUnitsPerMinute() const;
    // The same for the given units.
    static double MapUnitsPerMinute(const TUnitsOfMeasurement &units);
    // x and y of one position on the map (without dropout repair).
    std::pair<double, double> Project(double latitude, double longitude) const;
    void BuildMapTrack(int slot);

    // Where the main run crosses the gates, scanned as the gate test sees each step; a lost
    // fix stands where the map draws it.
    std::vector<TGateCrossing> ScanGateCrossings() const;

    // ---- Align mode ----
    TAlignChoice AlignChoice() const;
    // Moves a compare run's track (2..4, its offsets too, so later redraws keep the shift) or
    // the overlay (5).
    void MoveAligned(int run, double dx, double dy);

    // ---- Texts ----
    QString CursorLabel() const;
    QString SpeedLabel() const;
    QString RunTimeText(int slot) const;

private:
    // The file slot of the main run holds samples of the graph channel.
    bool MainRunHolds(int channel) const;
    std::vector<double> Smoothed(int channelId, int slot, int width) const;
    int SampleIndexAtDistance(const TRunData &run, double x) const;
};

// Round half to even, as the lookup has always rounded.
long long RoundHalfEven(double value);
// The value as the grid prints it to 4 decimals and reads it back.
double Round4(double value);
// Cut (not rounded) to hundredths, fixed with 2 decimals.
QString CutText(double value);

// The recording of a sound note: the data file's path without its extension, "_", the UTC
// time as 000000.00 and ".WAV"; a ".wav" beside it is taken when only that exists.
QString SoundNoteName(const QString &dataFilePath, double utcTime);
QString FindSoundNote(const QString &dataFilePath, double utcTime, bool *exists = nullptr);

// Widens the shorter of the two ranges about its centre so both have the same span.
void FitSquare(TRange &x, TRange &y);

// Minutes and seconds of a time for the run-time cell, rounded to hundredths first.
struct TMinutesSeconds {
    long long Minutes = 0;
    int Seconds = 0;
    int Hundredths = 0;
};
TMinutesSeconds SplitMinutes(double seconds);

// The built-in display defaults (velocity shown in four run colours, every other channel hidden
// in grey on its own axis, the extra axes' fixed ranges, margins of 3, speed against time, split
// information and "selected channels only" off) for a data model whose graph settings were
// never loaded. The chart's look that goes with them is a default-made TAdvancedGraph. The
// module saves both to the graph settings file when it closes.
void ApplyBuiltInGraphDefaults(TGlobalVariables &model);
