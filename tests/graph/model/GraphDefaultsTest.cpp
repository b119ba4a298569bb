// The graph settings a first start shows (and saves on close) when there is no graph settings
// file: velocity alone in the four run colours, every other channel hidden in grey on the axis
// the channel/axis section has always given it, the extra axes' fixed ranges, the chart's
// margins and options, and the chart's own look.
#include "GraphModelFixture.h"

#include "core/model/ChannelCatalogue.h"
#include "graph/model/ChannelObject.h"
#include "graph/settings/GraphSections.h"

#include <array>

class GraphDefaults : public GraphModelFixture
{
};

TEST_F(GraphDefaults, BuiltInSettingsFollowTheResetTable)
{
    struct TChannelRow {
        int Id;
        int Axis;
    };
    const TChannelRow channels[] = {
        {ChSpeed, -1},
        {ChLatAcc, 0},
        {ChLongAcc, 1},
        {ChHeading, 2},
        {ChHeight, 3},
        {ChRelativeHeight, 4},
        {ChVerticalVelocity, 5},
        {ChSatellites, 6},
        {ChGlonassSats, 7},
        {ChGPSSats, 8},
        {ChYawRate, 9},
        {ChLatAccYaw, 10},
        {ChLatitude, 11},
        {ChLongitude, 12},
        {ChTriggerFlag, 13},
        {ChBit7Flag, 14}, // DGPS status
        {ChTime, 15},
        {ChDistance, 16},
        {ChRunTime, 17},
        {ChRadiusOfTurn, 18},
        {ChSlipAngle, 19},
        {ChSpeedQuality, 20},
        {ChCentreLineDeviation, 21},
        {ChSolutionType, 22},
        {ChRMSError, 23},
        {FirstCANChannelId, 24},
        {FirstCANChannelId + 9, 33},
        {LastCANChannelId, 55},
        // Standard channels the graph does not draw: on the left axis, out of every extra
        // axis's range.
        {ChGPSLongAcc, -1},
        {ChEventTime, -1},
        {ChLongAccFromSpeed, -1},
        {ChSlipAngleRead, -1},
        {ChSoundNote, -1},
    };
    // Red, blue, lime and aqua (blue-green-red values).
    const std::array<uint32_t, 4> speedColours = {0x0000FF, 0xFF0000, 0x00FF00, 0xFFFF00};
    for (const TChannelRow &k : channels) {
        bool found = false;
        WithChannelObject(*Model, k.Id, [&](auto &c) {
            found = true;
            const bool speed = k.Id == ChSpeed;
            EXPECT_EQ(c.Visible != 0, speed) << "channel " << k.Id;
            EXPECT_EQ(c.AxisIndex, k.Axis) << "channel " << k.Id;
            EXPECT_EQ(c.Smoothing, 0) << "channel " << k.Id;
            for (int r = 1; r <= 4; ++r)
                EXPECT_EQ(c.GetRunColour(r), speed ? speedColours[size_t(r - 1)] : 0x646464u)
                    << "channel " << k.Id << " run " << r;
        });
        EXPECT_TRUE(found) << "channel " << k.Id;
    }

    struct TAxisRow {
        int Axis;
        double Maximum, Minimum;
        bool Automatic;
    };
    const TAxisRow axes[] = {
        {0, 2, -2, false},      {1, 2, -2, false},      {10, 2, -2, false}, {2, 360, 0, false},
        {6, 15, 0, false},      {7, 15, 0, false},      {8, 15, 0, false},  {13, 1.5, -0.5, false},
        {14, 1.5, -0.5, false}, {22, 5.5, -0.5, false}, {3, 0, 0, true},    {5, 0, 0, true},
        {23, 0, 0, true},       {56, 0, 0, true},
    };
    const auto &extra = Model->GraphModuleData.ExtraAxes;
    for (const TAxisRow &k : axes) {
        const TExtraAxis &a = extra[size_t(k.Axis)];
        EXPECT_EQ(a.Maximum, k.Maximum) << "axis " << k.Axis;
        EXPECT_EQ(a.Minimum, k.Minimum) << "axis " << k.Axis;
        EXPECT_EQ(a.Automatic, k.Automatic) << "axis " << k.Axis;
    }
    for (size_t n = 0; n < extra.size(); ++n) {
        const TExtraAxis &a = extra[n];
        EXPECT_TRUE(a.Title.isEmpty()) << "axis " << n;
        EXPECT_FALSE(a.OtherSide || a.Symmetric || a.Visible) << "axis " << n;
        EXPECT_EQ(a.PositionPercent, 0.0) << "axis " << n;
    }

    // The chart and look records as the settings file gets them: margins 3, speed against time,
    // neither option on; the zoom not animated; the texts hidden, the title alone fitting its
    // frame; a white panel with a raised outer bevel; every run's map cursor a diagonal cross.
    QStringList written;
    WriteChannelAxisRecords(*Model, TSpeedAxis{}, written);
    WriteAdvancedGraphRecords(TAdvancedGraph{}, written);
    const auto text = [](const char *key, bool adjustFrame) {
        return QLatin1String(key) +
               QStringLiteral(" - {0 %1 2 0 0 0 clWhite 0 2 0 clBlue 8 clSilver "
                              "0 0 0 clWhite clYellow clNone () (Arial)}")
                   .arg(adjustFrame ? -1 : 0);
    };
    const QString records[] = {
        QStringLiteral("Chart - {3 3 3 3 0 0 0}"),
        QStringLiteral("Zoom - {-1 0 5 16 0 0 clBlue 0 -1 1 1 clWhite}"),
        QStringLiteral("Scroll - {1 1}"),
        text("Chart Title", true),
        text("Subtitle", false),
        text("SubFoot", false),
        text("Footnote", false),
        QStringLiteral("Panel - {clWhite 0 0 0 2 1 0 0 clWhite clYellow}"),
        QStringLiteral("Cursor Position Style - {5 5 5 5}"),
    };
    for (const QString &record : records)
        EXPECT_TRUE(written.contains(record))
            << record.toStdString() << "\nwritten:\n"
            << written.filter(record.left(record.indexOf(QLatin1String(" - {")) + 4))
                   .join(QLatin1Char('\n'))
                   .toStdString();
}
