// The circuit track without its window: line breaks where the fix was lost, the governor that
// keeps the track short while the port falls behind, and the squared extent.
#include "LapTimingFixture.h"

#include "core/model/ChannelCatalogue.h"
#include "live/CircuitTrack.h"

#include <cmath>

TEST(TrackGovernor, CapFollowsTheBacklog)
{
    const int p = 100; // bytes per sample
    TTrackGovernor g;
    g.TrackPointMax = 12000;
    g.TrackPointCap = 500;
    const struct {
        int waiting;
        int cap;
    } steps[] = {
        {150, 500}, // between one and two samples waiting: no change
        {260, 440}, // 60 bytes beyond two samples: 60 points fewer
        {700, 440}, // an excess of 500 bytes is not smaller than the cap: left as it is
        {635, 10},  // 435 fewer would leave 5: held at 10
        {50, 11},   // the port keeps up: one point back per sample
        {0, 12},    {99, 13}, {100, 13}, // exactly one sample waiting: no growth
    };
    for (const auto &s : steps) {
        g.BacklogStep(s.waiting, p);
        EXPECT_EQ(g.TrackPointCap, s.cap) << s.waiting;
    }
    // An excess at the cap's size leaves it (it is not smaller than the cap).
    g.TrackPointCap = 40;
    g.BacklogStep(2 * p + 40, p);
    EXPECT_EQ(g.TrackPointCap, 40);
    // The cap never passes the maximum.
    g.TrackPointMax = 41;
    for (int i = 0; i < 10; ++i)
        g.BacklogStep(0, p);
    EXPECT_EQ(g.TrackPointCap, 41);
}

TEST(TrackGovernor, MaximumFollowsTheReplaysPaceAndSurvivesTheQuickScan)
{
    const struct {
        const char *name;
        double seconds;
        int updateRate, replaySpeed;
        double logRate;
        int before, after;
    } cases[] = {
        {"on pace", 0, 5, 5, 20, 1000, 1010},
        {"budget 3000 / (5 x 5) = 120 s kept", 120, 5, 5, 20, 1000, 1010},
        {"falling behind", 121, 5, 5, 20, 1000, 900},
        {"never below 100 by dropping", 700, 20, 5, 20, 100, 100},
        {"never above 15000", 0, 1, 1, 20, 14995, 15000},
        {"quick scan: as live, 20 Hz", 5, 5, 0, 20, 300, 12000},
        {"quick scan: as live, 100 Hz", 5, 5, 0, 100, 300, 15000},
    };
    for (const auto &c : cases) {
        TTrackGovernor g;
        g.TrackPointMax = c.before;
        g.ReplayStep(c.seconds, c.updateRate, c.replaySpeed, c.logRate);
        EXPECT_EQ(g.TrackPointMax, c.after) << c.name;
    }
}

using CircuitTrack = LapTimingFixture;

TEST_F(CircuitTrack, LostFixBreaksTheLineAndTheFirstPointAfterHasNoMarker)
{
    TTrackPlot track;
    track.Governor.TrackPointCap = 1000;
    EXPECT_TRUE(track.PlotSample(*model, LatOf(0), LongOf(0), 9));
    EXPECT_FALSE(track.Marker()); // a new line piece starts without a marker
    EXPECT_TRUE(track.PlotSample(*model, LatOf(10), LongOf(0), 9));
    ASSERT_TRUE(track.Marker());
    EXPECT_NEAR(track.Marker()->y(), 10 * 1853.0 / 1853.3404, 1e-6);
    EXPECT_FALSE(track.PlotSample(*model, LatOf(20), LongOf(0), 2));
    EXPECT_TRUE(track.PlotSample(*model, LatOf(30), LongOf(0), 9));
    EXPECT_FALSE(track.Marker());
    ASSERT_EQ(track.Points().size(), 4u);
    EXPECT_TRUE(std::isnan(track.Points()[2].x()));
    EXPECT_EQ(track.PointCount(), 3);
    // A lost fix breaks the line whatever satellites it counts; without a count (a file with
    // no satellites column) the position alone tells.
    EXPECT_TRUE(track.PlotSample(*model, LatOf(40), LongOf(0), std::nullopt));
    EXPECT_FALSE(track.PlotSample(*model, 0, 0, 9));
    EXPECT_FALSE(track.PlotSample(*model, 0, 0, std::nullopt));
    EXPECT_TRUE(track.PlotSample(*model, LatOf(50), LongOf(0), std::nullopt));
    ASSERT_EQ(track.Points().size(), 7u);
    EXPECT_TRUE(std::isnan(track.Points()[5].x()));
    EXPECT_EQ(track.PointCount(), 5);

    model->SplitInfo.ReferenceSet = 0;
    EXPECT_FALSE(track.PlotSample(*model, LatOf(40), LongOf(0), 9));
}

TEST_F(CircuitTrack, TrackLosesItsOldestPointsTenAtATime)
{
    TTrackPlot track;
    track.Governor.TrackPointCap = 25;
    for (int i = 0; i < 26; ++i)
        track.PlotSample(*model, LatOf(i), LongOf(0), 9);
    EXPECT_EQ(track.PointCount(), 26);
    track.PlotSample(*model, LatOf(26), LongOf(0), 9);
    EXPECT_EQ(track.PointCount(), 17);
    EXPECT_NEAR(track.Points().front().y(), 10 * 1853.0 / 1853.3404, 1e-6);
    // A cap that falls far at once is reached ten points per sample.
    track.Governor.TrackPointCap = 10;
    track.PlotSample(*model, LatOf(27), LongOf(0), 9);
    EXPECT_EQ(track.PointCount(), 8);
}

TEST_F(CircuitTrack, ExtentIsSquaredOnTheShorterSide)
{
    TTrackPlot track;
    track.Governor.TrackPointCap = 100;
    EXPECT_TRUE(track.SquaredExtent().isNull());
    model->SplitInfo.LongitudeScale = 1;
    track.PlotSample(*model, RefLat, RefLong, 9);
    track.PlotSample(*model, RefLat + 100 / 1853.0, RefLong - 40 / 1853.0, 9);
    const QRectF r = track.SquaredExtent();
    EXPECT_NEAR(r.width(), 100, 1e-9);
    EXPECT_NEAR(r.height(), 100, 1e-9);
    EXPECT_NEAR(r.center().x(), 20, 1e-9);
    EXPECT_NEAR(r.center().y(), 50, 1e-9);
}

TEST_F(CircuitTrack, GateMarkersOnlyForGatesThatAreSetAndOnlyWithAReference)
{
    SetSplits(3);
    SetGate(model->SplitInfo.StartFinish, 0);
    SetGate(model->SplitInfo.Splits[2], 100);
    SetGate(model->SplitInfo.Finish, 200);
    const auto markers = TTrackPlot::GateMarkers(*model);
    ASSERT_EQ(markers.size(), 3u);
    EXPECT_EQ(markers[0].Kind, TGateMarkerKind::StartFinish);
    EXPECT_EQ(markers[1].Kind, TGateMarkerKind::Finish);
    EXPECT_EQ(markers[2].Kind, TGateMarkerKind::Split);
    model->SplitInfo.ReferenceSet = 0;
    EXPECT_TRUE(TTrackPlot::GateMarkers(*model).empty());
}

TEST(ManualScale, ViewFollowsTheCarOrKeepsItsCentre)
{
    EXPECT_EQ(ManualScaleHalfWidth(0), 0.1);
    EXPECT_EQ(ManualScaleHalfWidth(12), 750);
    EXPECT_EQ(ManualScaleHalfWidth(21), 5000);
    EXPECT_EQ(ManualScaleHalfWidth(99), 5000);
    const QRectF current(100, 200, 40, 40); // centre (120, 220)
    const struct {
        const char *name;
        int position;
        bool followCar;
        std::optional<QPointF> marker;
        bool userMoved;
        std::optional<QRectF> view;
    } cases[] = {
        {"following the car", 7, true, QPointF(5, 6), false, QRectF(-15, -14, 40, 40)},
        {"following, car not known yet", 3, true, std::nullopt, false, QRectF(-1, -1, 2, 2)},
        {"not following, scale moved", 8, false, QPointF(5, 6), true, QRectF(70, 170, 100, 100)},
        {"not following, a sample", 8, false, QPointF(5, 6), false, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ManualScaleView(c.position, c.followCar, c.marker, current, c.userMoved), c.view)
            << c.name;
}

TEST(ManualScale, DirectionArrowPointsAlongTheHeading)
{
    const struct {
        double heading;
        QPointF end;
    } cases[] = {{0, {50, 30}}, {90, {70, 50}}, {180, {50, 70}}, {270, {30, 50}}, {45, {64, 36}}};
    for (const auto &c : cases)
        EXPECT_EQ(DirectionArrowEnd(QPointF(50, 50), 20, c.heading), c.end) << c.heading;
}

TEST_F(CircuitTrack, OverlayIsSampledAtHalfTheRateAndLeavesTheSlotAlone)
{
    const struct {
        double rate;
        int step;
    } steps[] = {{20, 10}, {5, 2}, {3, 2}, {1, 1}, {0.5, 1}, {0, 1}, {100, 50}};
    for (const auto &c : steps)
        EXPECT_EQ(OverlayStep(c.rate), c.step) << c.rate;

    model->SplitInfo.LongitudeScale = 1;
    const int slot = 4;
    const double lats[] = {RefLat + 1, 0, RefLat - 150, RefLat + 2, RefLat};
    const double longs[] = {RefLong - 1, RefLong, RefLong + 1, 0, RefLong + 200};
    for (int id : {ChLatitude, ChLongitude})
        model->SetChannelSampleCount(id, slot, 5);
    for (int i = 0; i < 5; ++i) {
        model->SetChannelValue(ChLatitude, slot, i, lats[i]);
        model->SetChannelValue(ChLongitude, slot, i, longs[i]);
    }
    model->FileData.SetSampleCount(slot, 5);
    model->FileData.SetLogRate(slot, 1);
    const std::vector<QPointF> expected = {
        {1853, 1853}, // one minute east and north
        {0, 0},       // no latitude: at the reference point
        {-1853, 0},   // 150 minutes south: drawn on the reference latitude
        {0, 0},       // no longitude: at the reference point
        {0, 0},       // 200 minutes west: drawn on the reference longitude
    };
    EXPECT_EQ(OverlayPoints(*model, slot), expected);
    EXPECT_EQ(model->GetChannelValue(ChLatitude, slot, 1), 0);
    EXPECT_EQ(model->GetChannelValue(ChLongitude, slot, 3), 0);
    model->FileData.SetLogRate(slot, 4);
    EXPECT_EQ(OverlayPoints(*model, slot).size(), 3u);
}
