#include "graph/model/ChannelSetup.h"

#include "core/files/KvoFormat.h"
#include "platform/NumberFormat.h"
#include "platform/ShownNumber.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double FirstLeftPosition = -8.0;
constexpr double FirstRightPosition = 0.0;
constexpr double PositionStep = 14.0;
constexpr int MarginPerAxis = 8;

std::optional<int> WholeNumber(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    for (QChar c : t)
        if (!c.isDigit())
            return std::nullopt;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    if (!ok)
        return t.size() > 3 ? std::optional<int>(std::numeric_limits<int>::max()) : std::nullopt;
    return int(std::min<qlonglong>(v, std::numeric_limits<int>::max()));
}

// The range of the series of every visible channel on axis k, over the loaded runs.
std::optional<TRange> GatheredRange(const TGraphModel &graph, int k)
{
    std::optional<TRange> range;
    for (int j = 0; j < GraphChannelCount; ++j) {
        const TGraphChannelInfo &ci = graph.ChannelInfos[size_t(j)];
        if (!ci.Visible || ci.AxisIndex != k)
            continue;
        for (int r = 1; r <= GraphRunCount; ++r) {
            if (!graph.WantsSeries(j, r))
                continue;
            const std::optional<TRange> own = graph.ChannelRange(j, r);
            if (!own)
                continue;
            range = range ? TRange{std::min(range->Min, own->Min), std::max(range->Max, own->Max)}
                          : *own;
        }
    }
    return range;
}
} // namespace

TAxisStack StackAxes(const std::vector<bool> &otherSide)
{
    TAxisStack stack;
    int left = 0, right = 0;
    for (const bool right_side : otherSide) {
        if (right_side) {
            stack.Positions.push_back(FirstRightPosition - PositionStep * right++);
            stack.MarginRight += MarginPerAxis;
        } else {
            stack.Positions.push_back(FirstLeftPosition - PositionStep * left++);
            stack.MarginLeft += MarginPerAxis;
        }
    }
    return stack;
}

namespace
{
std::optional<double> AxisEntry(const QString &text, char separator)
{
    return ParseDouble(QStringView(text).trimmed(), separator);
}

// What a Min or Max cell stands for: the value the dialog opened on while the cell still
// shows the text it was given, else what is typed in it.
std::optional<double> AxisEnd(const TAxisRowEdit &row, bool max, char separator)
{
    std::optional<double> shown;
    if (row.Shown)
        shown = max ? row.Shown->Max : row.Shown->Min;
    return max ? FieldNumber(row.Max, row.ShownMax, shown, separator)
               : FieldNumber(row.Min, row.ShownMin, shown, separator);
}

// The texts a range is shown with, kept beside it so Apply can tell an untouched cell.
void ShowAxisRange(TAxisRowEdit &row, const TRange &range)
{
    row.Min = row.ShownMin = FormatFixed(range.Min, 1);
    row.Max = row.ShownMax = FormatFixed(range.Max, 1);
    row.Shown = range;
}
} // namespace

TAxisRange CustomAxisRange(const TRange &data, bool automatic, bool symmetric,
                           std::optional<double> min, std::optional<double> max)
{
    TAxisRange result{data, false};
    if (automatic) {
        result.Range = symmetric ? SymmetricAxisRange(data) : AutomaticAxisRange(data);
        return result;
    }
    const double lo = min.value_or(data.Min);
    const double hi = max.value_or(data.Max);
    if (hi > lo)
        result.Range = {lo, hi};
    else
        result.Error = true;
    return result;
}

TAxisRange CustomAxisRange(const TRange &data, bool automatic, bool symmetric,
                           const QString &minText, const QString &maxText, char separator)
{
    return CustomAxisRange(data, automatic, symmetric, AxisEntry(minText, separator),
                           AxisEntry(maxText, separator));
}

std::optional<TRange> LeftAxisRange(bool automatic, const TRange &automaticRange,
                                    std::optional<double> min, std::optional<double> max)
{
    if (automatic)
        return automaticRange;
    if (min && max && *max > *min)
        return TRange{*min, *max};
    return std::nullopt;
}

std::optional<TRange> LeftAxisRange(bool automatic, const TRange &automaticRange,
                                    const QString &minText, const QString &maxText, char separator)
{
    return LeftAxisRange(automatic, automaticRange, AxisEntry(minText, separator),
                         AxisEntry(maxText, separator));
}

std::optional<int> SpeedSmoothingEntry(const QString &text, bool *capped)
{
    if (capped)
        *capped = false;
    const std::optional<int> v = WholeNumber(text);
    if (!v)
        return std::nullopt;
    if (*v > MaxSpeedSmoothing) {
        if (capped)
            *capped = true;
        return MaxSpeedSmoothing;
    }
    return v;
}

std::optional<int> ChannelSmoothingEntry(const QString &text)
{
    const std::optional<int> v = WholeNumber(text);
    if (!v || *v > MaxSmoothing)
        return std::nullopt;
    return v;
}

TChannelSetupEdits ReadChannelSetup(const TGraphModel &graph, const TRange &leftAxis)
{
    TChannelSetupEdits e;
    e.SpeedVisible = graph.SpeedVisible;
    e.SpeedSmoothing =
        graph.GraphType == 2 ? QStringLiteral("-----") : QString::number(graph.SpeedSmoothing);
    e.SpeedColours = graph.SpeedColours;
    for (int i = 0; i < GraphChannelCount; ++i) {
        const TGraphChannelInfo &ci = graph.ChannelInfos[size_t(i)];
        TChannelRowEdit &row = e.Channels[size_t(i)];
        row.Visible = ci.Visible;
        row.AxisIndex = ci.AxisIndex;
        row.Name = ci.Name;
        row.Units = ci.Units;
        row.Smoothing = QString::number(ci.Smoothing);
        for (int r = 1; r <= GraphRunCount; ++r)
            row.Colours[size_t(r)] = ci.GetRunColour(r);

        TAxisRowEdit &axis = e.Axes[size_t(i)];
        axis.Visible = ci.AxisVisible;
        axis.Automatic = ci.AxisAutomatic;
        axis.Symmetric = ci.AxisSymmetric;
        axis.Title = ci.AxisTitle;
        axis.AutomaticTitle = graph.AutomaticAxisTitle(i);
        axis.OtherSide = ci.AxisOtherSide;
        TRange range{ci.AxisMinimum, ci.AxisMaximum};
        if (ci.AxisAutomatic)
            range = GatheredRange(graph, i).value_or(TRange{});
        ShowAxisRange(axis, range);
    }
    e.LeftAxis.Visible = true;
    ShowAxisRange(e.LeftAxis, leftAxis);
    // AutoScale reads ticked when the chart shows just what it would fit by itself.
    e.LeftAxis.Automatic = leftAxis == graph.AutomaticSpeedAxisRange();
    return e;
}

TChannelSetupResult ApplyChannelSetup(TGraphModel &graph, const TChannelSetupEdits &edits,
                                      char separator)
{
    TChannelSetupResult result;

    // The channels.
    graph.SpeedVisible = edits.SpeedVisible;
    if (graph.GraphType != 2)
        if (const std::optional<int> width = SpeedSmoothingEntry(edits.SpeedSmoothing);
            width && *width != graph.SpeedSmoothing) {
            graph.SpeedSmoothing = *width;
            // Before the axes below: an automatic speed axis fits the trace as now smoothed.
            for (int r = 1; r <= GraphRunCount; ++r)
                if (graph.HasRun(r))
                    graph.BuildSpeedTrace(r);
        }
    for (int i = 0; i < GraphChannelCount; ++i) {
        const TChannelRowEdit &row = edits.Channels[size_t(i)];
        TGraphChannelInfo &ci = graph.ChannelInfos[size_t(i)];
        ci.Visible = row.Visible;
        if (row.Visible) {
            ci.AxisIndex = std::clamp(row.AxisIndex, -1, GraphChannelCount - 1);
            if (const std::optional<int> width = ChannelSmoothingEntry(row.Smoothing))
                ci.SetSmoothing(*width);
        }
        if (i >= FirstUserGraphChannel) {
            const int id = 300 + i - 23;
            if (graph.Model.CANChannel(id)) {
                const TGraphModel::TExtraLabel carried = graph.MainRunExtraLabel(id);
                // A channel without a name has no row to type in, so a cleared name could
                // never be given back: the channel would drop out of the grid and off the
                // graph at the next Apply. A blank entry keeps the name it had.
                const QString typed = row.Name.left(TCANChannelData::MaxNameLength);
                // The channel is saved under its name as one more extra column; a name the
                // file's header rules take for a column of their own would bring its values
                // back as that column. A name it already carries stays as it is.
                QString name = carried.Name;
                if (typed != carried.Name && !kvo::ReadsBackAsExtraChannel(typed))
                    result.RefusedNames.push_back(row.Name);
                else if (!row.Name.trimmed().isEmpty() || carried.Name.isEmpty())
                    name = row.Name;
                graph.SetMainRunExtraLabel(id, name, row.Units);
                const TGraphModel::TExtraLabel now = graph.MainRunExtraLabel(id);
                ci.Name = now.Name;
                ci.Units = now.Units;
            }
        }
    }
    for (int r = 1; r <= GraphRunCount; ++r) {
        if (!graph.HasRun(r))
            continue;
        if (edits.SpeedVisible) {
            graph.SpeedColours[size_t(r)] = edits.SpeedColours[size_t(r)];
            graph.Model.StandardChannel.Speed.SetRunColour(r, edits.SpeedColours[size_t(r)]);
        }
        for (int i = 0; i < GraphChannelCount; ++i)
            if (edits.Channels[size_t(i)].Visible)
                graph.ChannelInfos[size_t(i)].SetRunColour(
                    r, edits.Channels[size_t(i)].Colours[size_t(r)]);
    }
    graph.ShowSpeed(edits.SpeedVisible);
    for (int i = 0; i < GraphChannelCount; ++i)
        graph.ShowChannel(i, edits.Channels[size_t(i)].Visible);

    // The axes.
    TGraphModuleData &settings = graph.Settings;
    graph.SpeedAxis.Automatic = edits.LeftAxis.Automatic;
    if (const std::optional<TRange> left = LeftAxisRange(
            edits.LeftAxis.Automatic, graph.AutomaticSpeedAxisRange(),
            AxisEnd(edits.LeftAxis, false, separator), AxisEnd(edits.LeftAxis, true, separator))) {
        graph.SpeedAxis.Minimum = left->Min;
        graph.SpeedAxis.Maximum = left->Max;
        result.LeftAxis = left;
    }
    std::vector<int> shown;
    std::vector<bool> sides;
    for (int k = 0; k < GraphChannelCount; ++k) {
        const TAxisRowEdit &row = edits.Axes[size_t(k)];
        TGraphChannelInfo &ci = graph.ChannelInfos[size_t(k)];
        ci.AxisAutomatic = row.Automatic;
        ci.AxisSymmetric = row.Symmetric;
        ci.AxisOtherSide = row.OtherSide;
        // Only a title of the user's own is saved: a saved automatic one would stay in the old
        // units over values converted to new ones.
        const QString automaticTitle = graph.AutomaticAxisTitle(k);
        const QString title = row.Title.trimmed();
        const bool own =
            !title.isEmpty() && title != automaticTitle && title != row.AutomaticTitle.trimmed();
        settings.ExtraAxes[size_t(k)].Title = own ? row.Title : QString();
        ci.AxisTitle = own ? row.Title : automaticTitle;
        const std::optional<TRange> data = GatheredRange(graph, k);
        // An axis that shows nothing is hidden whatever its box says.
        ci.AxisVisible = data.has_value() && row.Visible;
        if (ci.AxisVisible) {
            shown.push_back(k);
            sides.push_back(row.OtherSide);
        }
        if (data) {
            const TAxisRange range =
                CustomAxisRange(*data, row.Automatic, row.Symmetric, AxisEnd(row, false, separator),
                                AxisEnd(row, true, separator));
            if (range.Error)
                result.RangeErrors.push_back(ci.AxisTitle);
            ci.AxisMinimum = range.Range.Min;
            ci.AxisMaximum = range.Range.Max;
        }
    }
    const TAxisStack stack = StackAxes(sides);
    for (size_t n = 0; n < shown.size(); ++n)
        graph.ChannelInfos[size_t(shown[n])].AxisPositionPercent = stack.Positions[n];
    settings.ChartMarginLeft = stack.MarginLeft;
    settings.ChartMarginRight = stack.MarginRight;
    graph.StoreAllChannelStates();
    return result;
}
