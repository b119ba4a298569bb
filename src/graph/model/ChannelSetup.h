#pragma once
// The channel and axis set-up: what the dialog shows for the speed trace, the 56 graph
// channels and their custom axes, and what its Apply does to the graph model. The dialog edits
// a TChannelSetupEdits (read from the model when it opens) and hands it back; the chart then
// redraws from the model.
//
// Axes are stacked outwards from the plot in row order: on the left from -8 percent of the
// plot's width in steps of 14 (the speed axis sits at 0), on the right from 0; each stacked axis
// widens its side's margin by 8 from the base 3, so the chart keeps room for it.
#include "graph/model/GraphModel.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

inline constexpr int BaseChartMargin = 3;

// ---- Rules ----

struct TAxisStack {
    std::vector<double> Positions; // percent, one per axis given, in the order given
    int MarginLeft = BaseChartMargin;
    int MarginRight = BaseChartMargin;
};
// Positions of the visible axes, each on its side (true: right), in the order given.
TAxisStack StackAxes(const std::vector<bool> &otherSide);

struct TAxisRange {
    TRange Range;
    bool Error = false; // Max not above Min: the data range stays and the user is told
};
// A custom axis used by series whose values span `data`. Automatic and symmetric: -m..m;
// automatic: the data; otherwise the typed Min and Max, an unreadable one (nullopt) taking
// that end of the data.
TAxisRange CustomAxisRange(const TRange &data, bool automatic, bool symmetric,
                           std::optional<double> min, std::optional<double> max);
TAxisRange CustomAxisRange(const TRange &data, bool automatic, bool symmetric,
                           const QString &minText, const QString &maxText, char separator);
// The speed (left) axis: automatic, the chart's automatic range
// (TGraphModel::AutomaticSpeedAxisRange); otherwise typed Min .. Max when both read and
// Max > Min; nullopt leaves the axis as it is.
std::optional<TRange> LeftAxisRange(bool automatic, const TRange &automaticRange,
                                    std::optional<double> min, std::optional<double> max);
std::optional<TRange> LeftAxisRange(bool automatic, const TRange &automaticRange,
                                    const QString &minText, const QString &maxText, char separator);

// A smoothing typed for the speed trace: a whole number, capped at 255 (what the stored byte
// holds); nullopt for anything else. `capped` says the field should show the cap.
std::optional<int> SpeedSmoothingEntry(const QString &text, bool *capped = nullptr);
// A channel's smoothing: a whole number 0..999; nullopt leaves the previous width.
std::optional<int> ChannelSmoothingEntry(const QString &text);

// ---- What the dialog edits ----

struct TChannelRowEdit {
    bool Visible = false;
    // The axis carrying the channel: -1 the speed axis, else custom axis k. Kept as an index,
    // so renaming an axis keeps its channels on it.
    int AxisIndex = -1;
    QString Name, Units; // user channels only
    QString Smoothing;
    std::array<uint32_t, GraphRunCount + 1> Colours{}; // runs 1..4
};

struct TAxisRowEdit {
    bool Visible = false;
    QString Title;
    QString Min, Max;
    // The range the dialog opened on and the texts it showed for it. The grid shows one
    // decimal, so a cell still holding its shown text stands for this value, not for the
    // rounded text (0.02 .. 0.04 shows as 0.0 .. 0.0).
    std::optional<TRange> Shown;
    QString ShownMin, ShownMax;
    // The axis' automatic title when the dialog opened. A title left as that, cleared or typed
    // as the automatic one is no title of the user's: the axis goes on following the channel's
    // name, units and language.
    QString AutomaticTitle;
    bool Automatic = false;
    bool Symmetric = false;
    bool OtherSide = false;
};

struct TChannelSetupEdits {
    bool SpeedVisible = true;
    QString SpeedSmoothing;
    std::array<uint32_t, GraphRunCount + 1> SpeedColours{};
    std::array<TChannelRowEdit, GraphChannelCount> Channels;
    TAxisRowEdit LeftAxis;
    std::array<TAxisRowEdit, GraphChannelCount> Axes;
};

// The grids as the dialog opens on them; `leftAxis` is the speed axis' range on the chart.
TChannelSetupEdits ReadChannelSetup(const TGraphModel &graph, const TRange &leftAxis);

struct TChannelSetupResult {
    std::optional<TRange> LeftAxis;   // the speed axis' new range; nullopt: unchanged
    std::vector<QString> RangeErrors; // titles of axes whose Max was below Min
    // User-channel names typed that a saved file would read back as another column; each
    // channel kept the name it had.
    std::vector<QString> RefusedNames;
};
// Apply: channel visibility, smoothing (a new speed smoothing rebuilds the speed traces), axis,
// colours and names; axis visibility, stacking, titles and ranges; the chart margins in the
// graph settings.
TChannelSetupResult ApplyChannelSetup(TGraphModel &graph, const TChannelSetupEdits &edits,
                                      char separator);
