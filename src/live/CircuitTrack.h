#pragma once
// The circuit track of real-time lap timing without its window: the track points around the
// local reference point, the position marker, the gate markers and the governor that keeps the
// track short enough to draw while the port or the replay keeps up.
//
// The lap-timing session plots every sample into a TTrackPlot; the circuit window draws it only
// on display samples and squares its axes then, so a quick scan costs no drawing at all.
#include <QPointF>
#include <QRectF>

#include <deque>
#include <optional>
#include <vector>

class TGlobalVariables;

// How long the track may grow. The cap follows the port's backlog in live use (it falls by the
// excess bytes, never below 10 points, and regains one point per sample that arrives without
// a backlog); the maximum follows the replay's pace from files.
class TTrackGovernor
{
public:
    static constexpr int MinimumCap = 10;
    static constexpr int Ceiling = 15000;

    int TrackPointCap = MinimumCap;
    int TrackPointMax = MinimumCap;

    // `waiting` bytes unread at the port, `sampleBytes` the bytes one sample takes.
    void BacklogStep(int waiting, int sampleBytes);
    // 15000 points at 100 Hz, 12000 otherwise.
    void SetLiveMaximum(double logRate);
    // A timed replay: the maximum grows by 10 points while the replay's ticks come within the
    // budget of its speed and update rate and drops by 100 (down to 100) when they do not.
    // Quick Scan (replaySpeed 0) has no pace to keep and is handled like a live source.
    void ReplayStep(double secondsSinceLastTick, int updateRate, int replaySpeed, double logRate);
};

// The manual scale: the half width of the view, in the distance unit, for each of the scale's
// 22 positions (0 the closest).
inline constexpr int ManualScalePositions = 22;
double ManualScaleHalfWidth(int position);

// The view the manual scale gives. Centred on the car (or on the reference point before the
// car is known) when `followCar`; otherwise, only when the user moved the scale, around the
// current view's centre. Nothing to change otherwise.
std::optional<QRectF> ManualScaleView(int position, bool followCar,
                                      const std::optional<QPointF> &marker, const QRectF &current,
                                      bool userMoved);

// Where the heading arrow of `length` pixels from `from` ends; headings clockwise from north,
// screen y downwards.
QPointF DirectionArrowEnd(const QPointF &from, double length, double headingDegrees);

// A minute of arc (of latitude, or of longitude times the reference's scale) in the model's
// distance unit: the plot's scale.
double PlotUnitsPerMinuteOfArc(const TGlobalVariables &model);

// The circuit-map overlay from the run in `slot`: every step-th sample, the step half the slot's
// log rate (halves to even, at least 1). A sample without a position is drawn at the reference
// point; offsets beyond 100 minutes of arc are drawn as 0. The slot is only read.
std::vector<QPointF> OverlayPoints(const TGlobalVariables &model, int slot);
int OverlayStep(double logRate);

enum class TGateMarkerKind { StartFinish, Finish, Split };

struct TGateMarker {
    QPointF Position; // plot units
    TGateMarkerKind Kind;
};

class TTrackPlot
{
public:
    // East and north of a position (minutes of arc, longitude positive west) from the
    // reference point of the model, in metres or feet by its distance unit.
    static QPointF ToPlot(const TGlobalVariables &model, double latitude, double longitude);

    // A sample the track can draw: one with a position (neither coordinate 0, the lost fix),
    // and with 3 satellites or more where the source counts them.
    static bool HasFix(double latitude, double longitude, std::optional<int> satellites);
    // One sample: one without a fix breaks the line; nothing without a reference point.
    // Returns false when the sample was not plotted.
    bool PlotSample(const TGlobalVariables &model, double latitude, double longitude,
                    std::optional<int> satellites);
    // The next point does not follow the last one (a replay from the file's start, another
    // source): it starts a line of its own, and the car is not where the last one left it.
    void Break();
    // Keeps the track within the governor's cap, ten oldest points at a time.
    void Trim();
    void Clear();

    // NaN points are line breaks.
    const std::deque<QPointF> &Points() const { return FPoints; }
    const std::optional<QPointF> &Marker() const { return FMarker; }
    int PointCount() const { return FCount; }

    // The markers of the gates that are set, only once a reference exists.
    static std::vector<TGateMarker> GateMarkers(const TGlobalVariables &model);

    // The track's extent widened on its shorter side so both axes show the same distance;
    // empty without a point.
    QRectF SquaredExtent() const;

    TTrackGovernor Governor;

private:
    std::deque<QPointF> FPoints;
    std::optional<QPointF> FMarker;
    int FCount = 0; // points that are not line breaks
    bool FNewSegment = true;
};
