// The helpers that work on the global data model: message CRC, smoothing, reference point,
// gate-crossing test and centre-line deviation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/model/GlobalVariables.h"
#include "core/numeric/MathsFunctions.h"
#include "platform/Progress.h"

namespace
{

class MathsModelTest : public ::testing::Test
{
protected:
    // The model is made through CreateGlobalVariables with a zero CPU-measuring time, the same
    // setup the other model-based tests use.
    static TGlobalVariables *MakeModel()
    {
        TGlobalVariablesSetup setup;
        setup.CPUMeasureMilliseconds = 0;
        return CreateGlobalVariables(setup);
    }
    void SetUp() override
    {
        // The counters record how often the model asks for a split-display refresh and how often
        // TMathsFunctions notifies the live windows.
        model->OnRefreshSplitDisplays = [this] { ++refreshes; };
        maths.SendNewSampleToLiveWindows = [this] { ++liveNotifications; };
    }
    // Releases the model that CreateGlobalVariables made for this test.
    void TearDown() override { DestroyGlobalVariables(); }

    // model is declared before maths, so it is built first. That order matters because maths holds
    // a reference to *model.
    TGlobalVariables *model = MakeModel();
    TMathsFunctions maths{*model};
    int refreshes = 0;
    int liveNotifications = 0;
};

// ---- Message CRC ----

std::vector<uint8_t> WithCRC(std::vector<uint8_t> body, uint16_t polynomial)
{
    // The CRC is appended high byte first, the order CheckMessageCRC expects.
    const uint16_t crc = TMathsFunctions::CRC16(body.data(), int(body.size()), polynomial);
    body.push_back(uint8_t(crc >> 8));
    body.push_back(uint8_t(crc & 0xFF));
    return body;
}

TEST_F(MathsModelTest, CheckMessageCRCWantsTheCRCHighByteFirst)
{
    // Each variant changes one thing in a correct message: a bit of the CRC high byte, a bit of
    // the low byte, the order of the two CRC bytes, or a body byte. Any of these must fail the
    // check.
    const std::vector<uint8_t> good = WithCRC({'$', 'N', 'E', 'W', 0x00, 0x7F, 0xFF, 0x10}, 0x1021);
    std::vector<uint8_t> highFlipped = good;
    highFlipped[highFlipped.size() - 2] ^= 0x01;
    std::vector<uint8_t> lowFlipped = good;
    lowFlipped.back() ^= 0x80;
    std::vector<uint8_t> swapped = good;
    std::swap(swapped[swapped.size() - 2], swapped.back());
    std::vector<uint8_t> bodyChanged = good;
    bodyChanged[1] ^= 0x20;

    struct Case {
        const char *name;
        const std::vector<uint8_t> &buffer;
        bool expected;
    };
    // Two zero bytes are an empty body followed by CRC 0 and pass, so the CRC over zero bytes is
    // 0. A single byte is too short to hold a CRC and fails.
    const std::vector<uint8_t> twoZeros{0, 0};
    const std::vector<uint8_t> oneByte{0};
    const Case cases[] = {
        {"good", good, true},
        {"high byte differs", highFlipped, false},
        {"low byte differs", lowFlipped, false},
        {"bytes swapped", swapped, false},
        {"body changed", bodyChanged, false},
        {"empty body with CRC 0", twoZeros, true},
        {"single byte", oneByte, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(maths.CheckMessageCRC(c.buffer.data(), int(c.buffer.size())), c.expected)
            << c.name;
    // A null buffer or a zero length fails the check instead of being read.
    EXPECT_FALSE(maths.CheckMessageCRC(nullptr, 0));
    EXPECT_FALSE(maths.CheckMessageCRC(good.data(), 0));
}

TEST_F(MathsModelTest, CheckMessageCRCUsesTheEditionsPolynomial)
{
    const auto standard = WithCRC({1, 2, 3, 4, 5}, 0x1021);
    const auto alternate = WithCRC({1, 2, 3, 4, 5}, uint16_t(AlternateCRCPolynomial));
    ASSERT_NE(standard, alternate);

    // The check follows Constants.CRCPolynomial. Once it holds the alternate value, only the
    // message made with that polynomial passes.
    model->Constants.CRCPolynomial = AlternateCRCPolynomial;
    EXPECT_TRUE(maths.CheckMessageCRC(alternate.data(), int(alternate.size())));
    EXPECT_FALSE(maths.CheckMessageCRC(standard.data(), int(standard.size())));
}

// ---- Smoothing ----

TEST_F(MathsModelTest, SmoothChannelRepeatsTheEdgeSamples)
{
    const std::vector<double> s{1, 2, 4, 8, 16, 32};
    // Channel id 4 reads Speed. The calls below pass the channel id, the first sample, the slot,
    // the half-width and the last sample, in that order.
    model->StandardChannel.Speed.Values[1] = s;
    const int last = int(s.size()) - 1;

    struct Case {
        int width;
        std::vector<double> expected;
    };
    // A half-width w averages the 2w+1 samples around each index, with indices beyond either end
    // clamped to the first or last sample. With w = 1 the first entry is (1 + 1 + 2) / 3. A width
    // of 0 or below returns the samples unchanged.
    const Case cases[] = {
        {0, s},
        {1,
         {(2 * 1 + 2) / 3.0, (1 + 2 + 4) / 3.0, (2 + 4 + 8) / 3.0, (4 + 8 + 16) / 3.0,
          (8 + 16 + 32) / 3.0, (16 + 2 * 32) / 3.0}},
        {2,
         {(3 * 1 + 2 + 4) / 5.0, (2 * 1 + 2 + 4 + 8) / 5.0, (1 + 2 + 4 + 8 + 16) / 5.0,
          (2 + 4 + 8 + 16 + 32) / 5.0, (4 + 8 + 16 + 2 * 32) / 5.0, (8 + 16 + 3 * 32) / 5.0}},
        // Wider than the run: every entry leans on the repeated end samples.
        {10,
         {(11 * 1 + 2 + 4 + 8 + 16 + 6 * 32) / 21.0, (10 * 1 + 30 + 7 * 32) / 21.0,
          (9 * 1 + 30 + 8 * 32) / 21.0, (8 * 1 + 30 + 9 * 32) / 21.0, (7 * 1 + 30 + 10 * 32) / 21.0,
          (6 * 1 + 30 + 11 * 32) / 21.0}},
        {-3, s}, // a negative width smooths nothing
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(maths.SmoothChannel(4, 0, 1, c.width, last)) << "width " << c.width;
        const std::vector<double> &out = model->StandardChannel.SmoothedValues;
        // SmoothedValues is sized four entries longer than the run; only the first s.size()
        // entries are compared.
        ASSERT_EQ(out.size(), s.size() + 4) << "width " << c.width;
        for (size_t i = 0; i < s.size(); ++i)
            EXPECT_DOUBLE_EQ(out[i], c.expected[i]) << "width " << c.width << " sample " << i;
    }
}

TEST_F(MathsModelTest, SmoothChannelReadsEveryStorageType)
{
    // Bytes are unsigned: 200 and 250 must not turn negative.
    model->StandardChannel.Satellites.Values[2] = {200, 250, 200};
    model->StandardChannel.LatAccLogged.Values[2] = {0.5f, -0.5f, 1.0f};
    // Ids 0, 9 and 332 read Satellites (bytes), LatAccLogged (floats) and a CAN channel (floats).
    // The middle averages are (200 + 250 + 200)/3 = 650/3, (0.5 - 0.5 + 1)/3 = 1/3 and (10 + 20 +
    // 60)/3 = 30.
    model->CANChannel(332)->Values[2] = {10.f, 20.f, 60.f};

    struct Case {
        int id;
        double middle; // width 1 at sample 1
    };
    const Case cases[] = {{0, 650.0 / 3}, {9, 1.0 / 3}, {332, 30.0}};
    for (const Case &c : cases) {
        ASSERT_TRUE(maths.SmoothChannel(c.id, 0, 2, 1, 2)) << c.id;
        EXPECT_NEAR(model->StandardChannel.SmoothedValues[1], c.middle, 1e-6) << c.id;
    }
}

TEST_F(MathsModelTest, SmoothChannelOfAnUnknownIdChangesNothing)
{
    model->StandardChannel.Speed.Values[1] = {1, 2, 3};
    const std::vector<double> before{7, 7, 7};
    // None of these ids names a channel, so SmoothChannel returns false and must not touch
    // SmoothedValues.
    for (int id : {50, -1, 115, 300, 333, 20}) {
        model->StandardChannel.SmoothedValues = before;
        EXPECT_FALSE(maths.SmoothChannel(id, 0, 1, 1, 2)) << id;
        EXPECT_EQ(model->StandardChannel.SmoothedValues, before) << id;
    }
}

TEST_F(MathsModelTest, SmoothChannelWithoutSamplesGivesNaN)
{
    model->StandardChannel.Speed.Values[1] = {1, 2, 3};
    for (int slot : {3, 5, -1}) { // an empty slot and two that do not exist
        model->StandardChannel.SmoothedValues.assign(2, 7.0);
        // A missing or empty slot returns false, but the result is still resized: last 2 plus the
        // four extra entries gives 7. The entries up to last are NaN.
        EXPECT_FALSE(maths.SmoothChannel(4, 0, slot, 1, 2)) << slot;
        const std::vector<double> &out = model->StandardChannel.SmoothedValues;
        ASSERT_EQ(out.size(), 7u) << slot;
        for (int i = 0; i <= 2; ++i)
            EXPECT_TRUE(std::isnan(out[size_t(i)])) << slot << " entry " << i;
    }
}

TEST_F(MathsModelTest, SmoothChannelStartingAboveZeroStaysInsideTheResult)
{
    std::vector<double> s(100);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = double(i);
    model->StandardChannel.Speed.Values[1] = s;
    ASSERT_TRUE(maths.SmoothChannel(4, 90, 1, 1, 99));
    const std::vector<double> &out = model->StandardChannel.SmoothedValues;
    ASSERT_GE(out.size(), 100u);
    // Starting at 90 still reads sample 89 as the left neighbour: (89 + 90 + 91) / 3 = 90. At 99
    // the right neighbour is clamped: (98 + 99 + 99) / 3.
    EXPECT_DOUBLE_EQ(out[90], 90.0);
    EXPECT_DOUBLE_EQ(out[99], (98.0 + 99.0 + 99.0) / 3.0);
}

// ---- Reference point ----

TEST_F(MathsModelTest, LongitudeScaleFollowsTheGreatCircleAtTheReferenceLatitude)
{
    struct Case {
        double latitudeMinutes;
        double scale;
    };
    // Latitudes are in minutes of arc. The scale is 1 at the equator and falls towards the poles,
    // with north and south latitudes of the same size giving the same scale. The longitude is
    // stored as given.
    const Case cases[] = {
        {0.0, 1.0},
        {3000.0, 0.6427828220251895},  // 50 N
        {3600.0, 0.4999952403297973},  // 60 N
        {-1800.0, 0.8660226557408994}, // 30 S
        {5340.0, 0.01745218500210855}, // 89 N
    };
    for (const Case &c : cases) {
        maths.SetLatLongReference(c.latitudeMinutes, 120.0);
        EXPECT_NEAR(model->SplitInfo.LongitudeScale, c.scale, 1e-9) << c.latitudeMinutes;
        EXPECT_EQ(model->SplitInfo.RefLatitude, c.latitudeMinutes);
        EXPECT_EQ(model->SplitInfo.RefLongitude, 120.0);
    }
}

TEST_F(MathsModelTest, ReferenceFromFilesIsReplacedByEachCall)
{
    model->SplitInfo.ReportGateValue = 4.0;
    // Outside real-time mode each call replaces the reference, marks it set and clears
    // ReportGateValue. SavedReference stays untouched, and each call asks for one display refresh,
    // giving 2.
    maths.SetLatLongReference(3000.0, 60.0);
    maths.SetLatLongReference(3100.0, -30.0);
    const TSplitInfo &info = model->SplitInfo;
    EXPECT_EQ(info.RefLatitude, 3100.0);
    EXPECT_EQ(info.RefLongitude, -30.0);
    EXPECT_EQ(info.ReferenceSet, 1);
    EXPECT_EQ(info.ReportGateValue, 0.0);
    EXPECT_EQ(info.SavedReference.ReferenceSet, 0);
    EXPECT_EQ(refreshes, 2);
}

TEST_F(MathsModelTest, LiveReferenceIsKeptForTheSession)
{
    model->RealTimeMode = 1;
    maths.SetLatLongReference(3000.0, 60.0);
    const double firstScale = model->SplitInfo.LongitudeScale;

    // The stream dropped out (reference cleared) and came back somewhere else.
    model->SplitInfo.ReferenceSet = 0;
    model->SplitInfo.ReportGateValue = 2.5;
    // In real-time mode the first reference stays, even after ReferenceSet was cleared.
    // ReportGateValue is still cleared and ReferenceSet set again.
    maths.SetLatLongReference(3200.0, 90.0);
    EXPECT_EQ(model->SplitInfo.RefLatitude, 3000.0);
    EXPECT_EQ(model->SplitInfo.RefLongitude, 60.0);
    EXPECT_EQ(model->SplitInfo.LongitudeScale, firstScale);
    EXPECT_EQ(model->SplitInfo.ReferenceSet, 1);
    EXPECT_EQ(model->SplitInfo.ReportGateValue, 0.0);

    // A file in between takes its own reference; back on the live source the first one returns.
    model->RealTimeMode = 0;
    // A call made outside real-time mode takes its own reference. The next real-time call restores
    // the first live one, and all four calls asked for a refresh.
    maths.SetLatLongReference(1000.0, 10.0);
    EXPECT_EQ(model->SplitInfo.RefLatitude, 1000.0);
    model->RealTimeMode = 1;
    maths.SetLatLongReference(1500.0, 15.0);
    EXPECT_EQ(model->SplitInfo.RefLatitude, 3000.0);
    EXPECT_EQ(model->SplitInfo.RefLongitude, 60.0);
    EXPECT_EQ(refreshes, 4);
}

// ---- Gate crossing ----

// A position in local metres: x along the longitude axis (positive west), y north.
struct Point {
    double x;
    double y;
};

class GateTest : public MathsModelTest
{
protected:
    void SetUp() override
    {
        MathsModelTest::SetUp();
        // The fixture places the reference at 3000 minutes of latitude and makes a crossing count
        // only within 25 m of gate point 1.
        maths.SetLatLongReference(3000.0, 60.0); // 50 N: longitudes are scaled noticeably
        model->SplitInfo.GateWidth = 25.0;
    }

    // Local metres to minutes of arc, as the callers hand positions over.
    double LongMinutes(double metres) const
    {
        // Metres divided by 1853.3404 metres per minute, times the longitude scale at the
        // reference. The same product converts the offset back to metres in
        // ACrossingExactlyOneGateWidthFromPointOneCounts.
        return metres / (1853.3404 * model->SplitInfo.LongitudeScale);
    }
    static double LatMinutes(double metres) { return metres / 1853.3404; }

    // Writes both gate points, the previous and current positions, the time and the speed into
    // SplitInfo, which is where TestGateCrossing reads them.
    void Fill(Point p1, Point p2, Point prev, Point cur, double time = 123456.78,
              double speed = 88.0)
    {
        TSplitInfo &info = model->SplitInfo;
        info.GateLong1 = LongMinutes(p1.x);
        info.GateLat1 = LatMinutes(p1.y);
        info.GateLong2 = LongMinutes(p2.x);
        info.GateLat2 = LatMinutes(p2.y);
        info.PrevLong = LongMinutes(prev.x);
        info.PrevLat = LatMinutes(prev.y);
        info.CurLong = LongMinutes(cur.x);
        info.CurLat = LatMinutes(cur.y);
        info.GateTestTime = time;
        info.GateTestSpeed = speed;
    }

    // Sets a gate record from local metres.
    void SetGate(TSplitRecord &gate, Point p1, Point p2)
    {
        gate.Long1 = LongMinutes(p1.x);
        gate.Lat1 = LatMinutes(p1.y);
        gate.Long2 = LongMinutes(p2.x);
        gate.Lat2 = LatMinutes(p2.y);
    }
};

TEST_F(GateTest, CrossingNeedsBothSidesOfTheLineAndTheGateWidth)
{
    struct Case {
        const char *name;
        Point p1, p2, prev, cur;
        bool crossed;
    };
    // Point 2 only gives the direction of travel from point 1. The gate is the line through point
    // 1 square to that direction. A step counts in either direction when it goes from one side of
    // the line to the other within 25 m of point 1: at x = 120 it is 20 m away and counts, at 130
    // or 70 it is 30 m away and does not.
    const Point a1{100, 100}, a2{100, 150}; // track runs north, gate line east-west
    const Point b1{100, 100}, b2{150, 100}; // track runs along the longitude axis
    const Point c1{100, 100}, c2{140, 130}; // oblique
    const Case cases[] = {
        {"north through the gate", a1, a2, {105, 90}, {105, 110}, true},
        {"south through the gate", a1, a2, {95, 110}, {95, 90}, true},
        {"stays short of the line", a1, a2, {105, 80}, {105, 95}, false},
        {"already past the line", a1, a2, {105, 105}, {105, 120}, false},
        {"runs along the line", a1, a2, {90, 95}, {110, 95}, false},
        {"crosses 20 m beside point 1", a1, a2, {120, 95}, {120, 105}, true},
        {"crosses 30 m beside point 1", a1, a2, {130, 90}, {130, 110}, false},
        {"crosses 30 m on the other side", a1, a2, {70, 90}, {70, 110}, false},
        {"along the axis, forwards", b1, b2, {90, 105}, {110, 105}, true},
        {"along the axis, backwards", b1, b2, {110, 95}, {90, 95}, true},
        {"along the axis, far beside", b1, b2, {90, 140}, {110, 140}, false},
        {"oblique gate, forwards", c1, c2, {95, 95}, {105, 105}, true},
        {"oblique gate, backwards", c1, c2, {108, 102}, {96, 97}, true},
        {"oblique gate, beside it", c1, c2, {120, 60}, {130, 70}, false},
    };
    for (const Case &c : cases) {
        Fill(c.p1, c.p2, c.prev, c.cur);
        EXPECT_EQ(maths.TestGateCrossing(GateKindSplit), c.crossed) << c.name;
    }
}

// The positions are offsets from the reference point: one coordinate alone on the reference's
// is a place on the track like any other; only the reference point itself stands for none.
TEST_F(GateTest, OnlyTheReferencePointItselfGivesNoCrossing)
{
    struct Case {
        const char *name;
        Point p1, p2, prev, cur;
        bool crossed;
    };
    // Gates straddling the reference longitude (x = 0) and latitude (y = 0).
    const Case cases[] = {
        {"previous on the reference longitude", {3, 100}, {3, 150}, {0, 90}, {6, 110}, true},
        {"previous just off it", {3, 100}, {3, 150}, {0.5, 90}, {6, 110}, true},
        {"current on the reference longitude", {-3, 100}, {-3, 150}, {-6, 90}, {0, 110}, true},
        {"previous on the reference latitude", {100, 3}, {150, 3}, {95, 0}, {105, 6}, true},
        {"current on the reference latitude", {100, -3}, {150, -3}, {95, -6}, {105, 0}, true},
        {"current just off it", {100, -3}, {150, -3}, {95, -6}, {105, 0.5}, true},
        {"previous at the reference point", {3, 5}, {3, 50}, {0, 0}, {6, 10}, false},
        {"current at the reference point", {-3, -5}, {-3, -50}, {-6, -10}, {0, 0}, false},
    };
    // Only a position at 0 on both axes is treated as no position; either position there gives no
    // crossing.
    for (const Case &c : cases) {
        Fill(c.p1, c.p2, c.prev, c.cur);
        EXPECT_EQ(maths.TestGateCrossing(GateKindSplit), c.crossed) << c.name;
    }
}

TEST_F(GateTest, EndingExactlyOnTheLineCountsStartingOnItDoesNot)
{
    // Coordinates that are powers of two times the metres-per-minute factor stay exact, so the
    // offsets from the gate line come out as exactly 0 where the point lies on it.
    model->SplitInfo.LongitudeScale = 1.0;
    const double u = 1.0 / 512; // minutes: about 3.6 m
    struct Case {
        const char *name;
        double prevLong, prevLat, curLong, curLat;
        bool crossed;
    };
    // Gate: point 1 (u, u), point 2 (2u, 2u); its line is long + lat = 2u. (4u, -2u) lies on it.
    const Case cases[] = {
        {"arrives on the line from below", u / 2, u / 2, 4 * u, -2 * u, true},
        {"arrives on the line from above", 4 * u, 4 * u, 4 * u, -2 * u, true},
        {"leaves the line", 4 * u, -2 * u, u / 2, u / 2, false},
    };
    // The end point (4u, -2u) lies 3u along each axis from point 1, about 15.4 m, inside the 25 m
    // width. A step that ends on the line counts, while a step that starts on it does not.
    for (const Case &c : cases) {
        TSplitInfo &info = model->SplitInfo;
        info.GateLong1 = u;
        info.GateLat1 = u;
        info.GateLong2 = 2 * u;
        info.GateLat2 = 2 * u;
        info.PrevLong = c.prevLong;
        info.PrevLat = c.prevLat;
        info.CurLong = c.curLong;
        info.CurLat = c.curLat;
        EXPECT_EQ(maths.TestGateCrossing(GateKindSplit), c.crossed) << c.name;
    }
}

TEST_F(GateTest, CrossingRecordsTheSpeedByKindAndTellsTheLiveWindows)
{
    struct Case {
        int kind;
        double TSplitInfo::*speedField; // null: nothing recorded
        int notifications;
    };
    // The gate kind picks which speed field receives GateTestSpeed. A sector crossing records no
    // speed and does not notify the live windows.
    const Case cases[] = {
        {GateKindStartFinish, &TSplitInfo::SpeedAtStartFinish, 1},
        {GateKindFinish, &TSplitInfo::SpeedAtFinish, 1},
        {GateKindSplit, &TSplitInfo::SpeedAtSplit, 1},
        {GateKindSector, nullptr, 0},
    };
    double TSplitInfo::*const speeds[] = {&TSplitInfo::SpeedAtStartFinish,
                                          &TSplitInfo::SpeedAtFinish, &TSplitInfo::SpeedAtSplit};
    for (const Case &c : cases) {
        TSplitInfo &info = model->SplitInfo;
        for (auto field : speeds)
            info.*field = -1.0;
        liveNotifications = 0;
        Fill({100, 100}, {100, 150}, {105, 90}, {105, 110}, 123456.78, 88.0);
        ASSERT_TRUE(maths.TestGateCrossing(c.kind)) << c.kind;
        for (auto field : speeds)
            EXPECT_EQ(info.*field, field == c.speedField ? 88.0 : -1.0) << c.kind;
        EXPECT_EQ(liveNotifications, c.notifications) << c.kind;
        // GateTestTime is read as hhmmss.ss and rewritten as seconds: 12*3600 + 34*60 + 56.78 =
        // 45296.78.
        EXPECT_NEAR(info.GateTestTime, 45296.78, 1e-9) << c.kind;
    }

    // No crossing: time still converted, nothing recorded, nobody told.
    liveNotifications = 0;
    model->SplitInfo.SpeedAtSplit = -1.0;
    Fill({100, 100}, {100, 150}, {105, 80}, {105, 95}, 10203.4, 50.0);
    EXPECT_FALSE(maths.TestGateCrossing(GateKindSplit));
    // The time is converted even with no crossing: 1*3600 + 2*60 + 3.4 = 3723.4.
    EXPECT_NEAR(model->SplitInfo.GateTestTime, 3723.4, 1e-9);
    EXPECT_EQ(model->SplitInfo.SpeedAtSplit, -1.0);
    EXPECT_EQ(liveNotifications, 0);

    // Without a live-window registry the crossing is still answered.
    maths.SendNewSampleToLiveWindows = nullptr;
    Fill({100, 100}, {100, 150}, {105, 90}, {105, 110});
    // With no live-window callback set, the crossing is reported without notifying anyone.
    EXPECT_TRUE(maths.TestGateCrossing(GateKindSplit));
}

TEST_F(GateTest, IsGateSetPicksTheGateKindByIndex)
{
    model->SetNumberOfSplits(QStringLiteral("3"));
    ASSERT_EQ(model->Constants.NumberOfSplits, 3);
    // Three splits give a Splits vector of four entries. Index 2 is used below as split 2, with
    // index 0 not taken by a split.
    ASSERT_EQ(model->SplitInfo.Splits.size(), 4u);
    TSplitInfo &info = model->SplitInfo;
    const Point p1{100, 100}, p2{100, 150};
    SetGate(info.StartFinish, p1, p2);
    SetGate(info.Finish, p1, p2);
    SetGate(info.Splits[2], p1, p2);

    struct Case {
        int index;
        bool sectorMode;
        bool crossed;
        double TSplitInfo::*speedField; // null: nothing recorded
        bool tested;                    // the test ran (the time was converted)
    };
    // Index 0 is the start/finish gate, 1 to the number of splits are splits, and anything above
    // that is the finish (4 and 200 alike). A negative index or a gate whose points were never set
    // skips the test entirely, so GateTestTime keeps its raw 123456.78.
    const Case cases[] = {
        {0, false, true, &TSplitInfo::SpeedAtStartFinish, true},
        {2, false, true, &TSplitInfo::SpeedAtSplit, true},
        {1, false, false, nullptr, false}, // split 1 not set
        {3, false, false, nullptr, false}, // split 3 not set
        {4, false, true, &TSplitInfo::SpeedAtFinish, true},
        {200, false, true, &TSplitInfo::SpeedAtFinish, true},
        {-1, false, false, nullptr, false},
        {1, true, false, nullptr, false}, // no sector set
    };
    double TSplitInfo::*const speeds[] = {&TSplitInfo::SpeedAtStartFinish,
                                          &TSplitInfo::SpeedAtFinish, &TSplitInfo::SpeedAtSplit};
    for (const Case &c : cases) {
        for (auto field : speeds)
            info.*field = -1.0;
        Fill(p1, p2, {105, 90}, {105, 110}, 123456.78, 77.0);
        EXPECT_EQ(maths.IsGateSet(c.index, c.sectorMode), c.crossed) << c.index;
        for (auto field : speeds)
            EXPECT_EQ(info.*field, field == c.speedField ? 77.0 : -1.0) << c.index;
        EXPECT_NEAR(info.GateTestTime, c.tested ? 45296.78 : 123456.78, 1e-9) << c.index;
    }
}

TEST_F(GateTest, SectorsAreTestedOnlyWithBothLinesSet)
{
    const TSectorGate line{LongMinutes(100), LatMinutes(100), LongMinutes(100), LatMinutes(150)};
    model->SectorTable[0].StartGate = line; // sector 1: start line only
    model->SectorTable[5].StartGate = line; // sector 6: both
    model->SectorTable[5].EndGate = line;

    struct Case {
        int index;
        bool crossed;
    };
    // Sector n uses SectorTable[n - 1] and is tested only when both its start and end lines are
    // set. Sector 6 is the only one with both here. Indices 0 and 7 give no crossing either.
    const Case cases[] = {{1, false}, {6, true}, {2, false}, {0, false}, {7, false}};
    for (const Case &c : cases) {
        liveNotifications = 0;
        model->SplitInfo.SpeedAtSplit = -1.0;
        Fill({100, 100}, {100, 150}, {105, 90}, {105, 110});
        // Unlike the gate kinds, a sector crossing records no speed and does not notify the live
        // windows.
        EXPECT_EQ(maths.IsGateSet(c.index, true), c.crossed) << "sector " << c.index;
        EXPECT_EQ(liveNotifications, 0) << "sector " << c.index;
        EXPECT_EQ(model->SplitInfo.SpeedAtSplit, -1.0) << "sector " << c.index;
    }
}

// Helpers made on a model of their own (a test driver, a second run's tools) test that
// model's sectors, never those of the program's model beside it.
TEST_F(GateTest, SectorsAreThoseOfTheHelpersOwnModel)
{
    const TSectorGate line{LongMinutes(100), LatMinutes(100), LongMinutes(100), LatMinutes(150)};
    model->SectorTable[5].StartGate = line;
    model->SectorTable[5].EndGate = line;
    Fill({100, 100}, {100, 150}, {105, 90}, {105, 110});

    TGlobalVariablesSetup setup;
    setup.CPUMeasureMilliseconds = 0;
    TGlobalVariables other(setup);
    TMathsFunctions otherMaths(other);
    other.SplitInfo = model->SplitInfo;
    // The other model has the same positions but no sectors, so the crossing must come from its
    // own table, not from the program model's sector 6.
    EXPECT_FALSE(otherMaths.IsGateSet(6, true)) << "the program's model's sector was tested";

    other.SectorTable[5] = model->SectorTable[5];
    model->SectorTable[5] = TSector{};
    other.SplitInfo = model->SplitInfo;
    EXPECT_TRUE(otherMaths.IsGateSet(6, true)) << "its own sector was not tested";
    // After the sector moves to the other model, the program model's helper no longer finds sector
    // 6 set.
    EXPECT_FALSE(maths.IsGateSet(6, true));
}

TEST_F(GateTest, ACrossingExactlyOneGateWidthFromPointOneCounts)
{
    // The step ends on the gate line due west of point 1, exactly one gate width away (the
    // latitudes are equal, so the distance is the longitude offset in metres alone).
    TSplitInfo &info = model->SplitInfo;
    const double along = LongMinutes(25.0);
    // exact is the longitude offset turned back into metres by the same factor the crossing test
    // uses. A width equal to it counts, and one representable value less does not, so the distance
    // is compared inclusively.
    const double exact = along * (1853.3404 * info.LongitudeScale);
    const struct {
        double Width;
        bool Crossed;
    } cases[] = {{exact, true}, {std::nextafter(exact, 0.0), false}};
    for (const auto &c : cases) {
        info.GateLong1 = info.GateLong2 = 0.0;
        info.GateLat1 = LatMinutes(100.0);
        info.GateLat2 = LatMinutes(150.0);
        info.PrevLong = info.CurLong = along;
        info.PrevLat = LatMinutes(90.0);
        info.CurLat = info.GateLat1;
        info.GateTestTime = 123456.78;
        info.GateWidth = c.Width;
        EXPECT_EQ(maths.TestGateCrossing(GateKindSplit), c.Crossed) << c.Width;
    }
}
// ---- Centre-line deviation ----

class RecordingProgress : public TProgress
{
public:
    // The recorder keeps the label and maximum passed to Begin, each step's position and text, and
    // the number of End calls.
    QString label;
    qint64 maximum = -1;
    std::vector<std::pair<qint64, QString>> steps;
    int ends = 0;

protected:
    void DoBegin(QStringView l, qint64 m) override
    {
        label = l.toString();
        maximum = m;
    }
    void DoStep(qint64 position, QStringView detail) override
    {
        steps.emplace_back(position, detail.toString());
    }
    void DoEnd() override { ++ends; }
};

class DeviationTest : public MathsModelTest
{
protected:
    // A run in slot 1 at 10 Hz, every sample the same heading and speed.
    void MakeRun(int n, double heading, double speed, double logRate = 10.0)
    {
        // Speed is in km/h, so the 36 used by the tests is 10 m/s. At the default 10 Hz each
        // sample moves 1 m.
        TStandardChannel &ch = model->StandardChannel;
        model->FileData.SetSampleCount(1, n);
        model->FileData.SetLogRate(1, logRate);
        ch.Heading.Values[1].assign(size_t(n), heading);
        ch.Speed.Values[1].assign(size_t(n), speed);
        ch.TriggerFlag.Values[1].assign(size_t(n), 0);
        ch.CentreLineDeviation.Values[1].assign(size_t(n), 0.0);
    }
    // Returns a copy, so later runs that reassign the channel do not change a vector already
    // taken.
    std::vector<double> Deviation(int slot) const
    {
        return model->StandardChannel.CentreLineDeviation.Values[size_t(slot)];
    }
};

TEST_F(DeviationTest, DeviationGrowsWithTheSideStepOfEachSample)
{
    struct Case {
        const char *name;
        uint8_t speedUnit;
        uint8_t distanceUnit;
        double heading; // deviation heading is 90
        double speed;   // 10 m/s in the speed unit
        std::vector<double> expected;
    };
    const double ft = 1 / 0.3048;
    // The deviation grows by the sine of (deviation heading - heading) times each sample's travel.
    // Heading 0 gives 1 m per sample, heading 90 gives 0, and heading 120 gives sin(-30) = -0.5 m.
    // In feet each metre becomes 1/0.3048. The first sample is always 0.
    const Case cases[] = {
        {"square to the reference, km/h, metres", SpeedKmh, DistanceMetres, 0, 36, {0, 1, 2, 3}},
        {"along the reference", SpeedKmh, DistanceMetres, 90, 36, {0, 0, 0, 0}},
        {"30 degrees the other way", SpeedKmh, DistanceMetres, 120, 36, {0, -0.5, -1, -1.5}},
        {"mph and feet", SpeedMph, DistanceFeet, 0, 36 / 1.609344, {0, ft, 2 * ft, 3 * ft}},
        {"knots", SpeedKnots, DistanceMetres, 0, 36 / 1.852, {0, 1, 2, 3}},
    };
    for (const Case &c : cases) {
        model->DeviationHeading = 90.0;
        // The units are assigned directly, and the speeds below are 10 m/s written in each unit.
        model->UnitsOfMeasurement.SpeedUnit = c.speedUnit;
        model->UnitsOfMeasurement.DistanceUnit = c.distanceUnit;
        MakeRun(4, c.heading, c.speed);
        maths.CalcCentreLineDeviation(false, 1);
        const std::vector<double> got = Deviation(1);
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.expected[i], 1e-9) << c.name << " sample " << i;
    }
}

TEST_F(DeviationTest, RisingTriggerRestartsAndPreviousSampleDrivesTheStep)
{
    model->DeviationHeading = 90.0;
    MakeRun(7, 0.0, 36.0);
    TStandardChannel &ch = model->StandardChannel;
    ch.TriggerFlag.Values[1] = {1, 1, 0, 0,
                                1, 1, 1}; // rises at 4 only (sample 0 starts at 0 anyway)
    ch.Speed.Values[1][5] = 72.0;         // doubles the step of sample 6
    maths.CalcCentreLineDeviation(false, 1);
    // The trigger rises at sample 4, so the deviation restarts at 0 there. Sample 6 adds the step
    // of sample 5's speed, 72 km/h or 2 m, giving 1 + 2 = 3.
    const std::vector<double> expected{0, 1, 2, 3, 0, 1, 3};
    const std::vector<double> got = Deviation(1);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], expected[i], 1e-9) << "sample " << i;
}

TEST_F(DeviationTest, AlsoSlot0WritesTheWorkingCopy)
{
    model->DeviationHeading = 90.0;
    MakeRun(3, 0.0, 36.0);
    model->StandardChannel.CentreLineDeviation.Values[0] = {9, 9, 9};

    maths.CalcCentreLineDeviation(false, 1);
    // With the first argument false only the slot is written; slot 0 keeps its 9s.
    EXPECT_EQ(Deviation(0), (std::vector<double>{9, 9, 9}));

    model->StandardChannel.CentreLineDeviation.Values[0].clear(); // not sized yet
    model->StandardChannel.CentreLineDeviation.Values[1].clear();
    maths.CalcCentreLineDeviation(true, 1);
    // With true, slot 0 receives the same values and is sized to the run even though it was empty.
    EXPECT_EQ(Deviation(0), (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(Deviation(1), (std::vector<double>{0, 1, 2}));
}

TEST_F(DeviationTest, RefreshWithoutHeadingLeavesTheChannelAsItWas)
{
    // A run missing heading or speed has nothing to work the deviation from; what the channel
    // holds (nothing, or the column the logger wrote) must survive a change of the reference.
    const std::vector<double> logged{0.4, 0.5, 0.7, 0.6};
    struct Case {
        const char *name;
        size_t headingSamples;
        size_t speedSamples;
        std::vector<double> deviation;
    } const cases[] = {
        {"time and speed only", 0, 4, {}},
        {"a logged column, no heading", 0, 4, logged},
        {"a logged column, no speed", 4, 0, logged},
        {"a heading shorter than the run", 2, 4, logged},
    };
    TStandardChannel &ch = model->StandardChannel;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        model->DeviationHeading = 90.0;
        MakeRun(4, 0.0, 36.0);
        ch.Heading.Values[1].resize(c.headingSamples);
        ch.Speed.Values[1].resize(c.speedSamples);
        for (int slot : {0, 1})
            ch.CentreLineDeviation.Values[size_t(slot)] = c.deviation;
        // Heading or speed missing or shorter than the run leaves both slot 1 and slot 0 exactly
        // as they were, including a column the logger wrote.
        maths.CalcCentreLineDeviation(true, 1);
        EXPECT_EQ(Deviation(1), c.deviation);
        EXPECT_EQ(Deviation(0), c.deviation);
    }
}

TEST_F(DeviationTest, WithoutLogRateTheDeviationIsUnknown)
{
    model->DeviationHeading = 90.0;
    MakeRun(3, 0.0, 36.0, 0.0);
    maths.CalcCentreLineDeviation(false, 1);
    const std::vector<double> got = Deviation(1);
    // A log rate of 0 gives no time per sample: sample 0 is still 0 and every later sample is NaN.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], 0.0);
    EXPECT_TRUE(std::isnan(got[1]));
    EXPECT_TRUE(std::isnan(got[2]));
}

TEST_F(DeviationTest, ProgressMovesEvery512SamplesOfAShortRun)
{
    MakeRun(1100, 0.0, 36.0);
    RecordingProgress progress;
    maths.CalcCentreLineDeviation(false, 1, &progress);
    EXPECT_EQ(progress.maximum, 1100);
    EXPECT_EQ(progress.label, QStringLiteral("Calculating Centre Line Deviation"));
    // For 1100 samples, a step is reported every 512 samples, at 0, 512 and 1024, each with a
    // "done / total" text. End is called once.
    ASSERT_EQ(progress.steps.size(), 3u);
    const qint64 positions[] = {0, 512, 1024};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(progress.steps[i].first, positions[i]);
        EXPECT_EQ(progress.steps[i].second,
                  QStringLiteral("Number of data lines loaded %1 / 1100").arg(positions[i]));
    }
    EXPECT_EQ(progress.ends, 1);
}

TEST_F(DeviationTest, ProgressMovesEvery200thOfALongRun)
{
    MakeRun(200 * 600 + 7, 0.0, 36.0);
    RecordingProgress progress;
    maths.CalcCentreLineDeviation(false, 1, &progress);
    // 120007 samples give an interval of 120007 / 200 = 600 after integer division. Steps fall at
    // 0, 600, ... up to 200 * 600, which makes 201.
    ASSERT_EQ(progress.steps.size(), 201u);
    EXPECT_EQ(progress.steps[1].first, 600);
    EXPECT_EQ(progress.steps.back().first, 200 * 600);
}

} // namespace
