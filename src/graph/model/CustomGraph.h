#pragma once
// The custom X-Y graph's logic: which channels of the main run (file slot 1) it can offer, the
// five axis selections (X and Y1..Y4) with their smoothing, the series "Update Graph" draws,
// its zoom and cursor steps, and the range dialog's checks. The window (graph/ui/CustomGraph)
// and the drift tools' G-circle only show what these compute.
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

class TGlobalVariables;

// One line of the channel lists: its text ("name (units)") and the model's channel id; -1 is
// "Clear Data".
struct TCustomChannelEntry {
    int ChannelId = -1;
    QString Text;
};

struct TCustomAxisData {
    int ChannelId = -1; // -1: none
    int Smoothing = 0;  // 0..999
    QString Title;
};

inline constexpr int CustomXAxis = 0; // Axes[0]; Y axis n is Axes[n]
inline constexpr int CustomYAxisCount = 4;
inline constexpr int MaxCustomSmoothing = 999;

// One Y axis's trace as "Update Graph" builds it.
struct TCustomSeries {
    int YAxis = 1;                // 1..4
    uint32_t Colour = 0;          // 0x00BBGGRR
    int CustomAxis = -1;          // -1: the left axis; else the custom axis n - 2 (0..2)
    double PositionPercent = 0.0; // where a custom axis stands left of the plot (negative)
    QString Title;
    std::vector<double> X;
    std::vector<double> Y;
};

struct TCustomPlot {
    QString BottomTitle;
    QString LeftTitle;
    int LeftMarginPercent = 3;
    // Index n - 1 for Y axis n; empty where the axis has no channel or X has none.
    std::array<std::optional<TCustomSeries>, CustomYAxisCount> Series;
};

class TCustomGraphModel
{
public:
    explicit TCustomGraphModel(const TGlobalVariables &model);

    // X = speed, Y1..Y4 none.
    void ResetAxes();
    // Every channel the window knows, in menu order, texts in the interface language.
    std::vector<TCustomChannelEntry> ChannelList() const;
    // "Clear Data" and the channels that hold samples in the main run.
    std::vector<TCustomChannelEntry> OfferedList() const;
    // Sets an axis (0 = X, 1..4 = Y) to an entry's channel (-1: "Clear Data"), titled with the
    // entry's text; false when no entry has that channel. By id, not by text: extra channels
    // are named by the user and two entries may read alike.
    bool Choose(int axis, int channelId);
    // A whole number 0..999 becomes the axis's smoothing; anything else is refused (false) and
    // the axis keeps its value.
    bool SetSmoothing(int axis, const QString &text);
    // Each chosen axis's title worked out again, by its channel, from the list as it reads now.
    // The runs loaded are held in the units chosen now and the main run's extra channels are
    // those of the file loaded last: a title kept from when the channel was picked would name
    // another unit or another channel than the numbers plotted under it.
    void RefreshTitles();
    // The traces of the axes that have a channel, smoothed, one point per sample of the main run,
    // under the titles as they read now.
    TCustomPlot Build();

    std::array<TCustomAxisData, CustomYAxisCount + 1> Axes;

private:
    const TGlobalVariables &FModel;
};

// The colour of Y axis 1..4: red, blue, lime, fuchsia (0x00BBGGRR).
uint32_t CustomAxisColour(int yAxis);

// ---- Zoom and cursor ----
struct TSpan {
    double Min = 0.0;
    double Max = 0.0;
};
struct TCustomView {
    TSpan X, Y;
};
// Zoom in by span / 100 (span / 20 coarse): around the cursor point in the line graph, from
// both ends in the point graph.
TCustomView CustomZoomIn(const TCustomView &view, bool coarse, bool lineGraph, double cursorX,
                         double cursorY);
TCustomView CustomZoomOut(const TCustomView &view, bool coarse);
// The cursor's next point index: step -1/+1 (x10 coarse), kept within 0..count - 1.
int CustomCursorStep(int index, int step, bool coarse, int count);

// ---- The range dialog ----
struct TRangeTexts {
    QString Max, Min;
    // The range the dialog opened on and the texts it showed for it. The edits show four
    // decimals, so an edit still holding its shown text stands for this value, not for the
    // rounded text (a latitude axis from 3061.123456 shows as 3061.1235).
    std::optional<TSpan> Shown = std::nullopt;
    QString ShownMax = {}, ShownMin = {};
};
// The texts a range opens with in the dialog, kept beside it so ApplyRanges can tell an
// untouched edit.
TRangeTexts ShowRange(const TSpan &range);
struct TRangePage {
    QString Caption;              // the page's Y axis title
    std::optional<TRangeTexts> X; // page 1 only
    TRangeTexts Y;
};
struct TRangeApplied {
    std::optional<TSpan> X;              // the bottom axis, when page 1's X part was valid
    std::vector<std::optional<TSpan>> Y; // per page, when valid
    QStringList Messages;                // caption + "\n" + message, in page order
};
// Checks the typed limits of every visible page; what is valid is applied even when another
// part is refused.
TRangeApplied ApplyRanges(const std::vector<TRangePage> &pages);
// Whether a text may stand in a range edit as it is being typed: digits, at most one decimal
// separator, a "-" only at the start.
bool AcceptableRangeText(const QString &text, QChar separator);
// The texts of the custom graph and its range dialog.
QString CustomGraphText(const char *id);
