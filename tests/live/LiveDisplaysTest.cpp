// What the numerical window writes per channel code, the meter's and level bar's colour
// zones, and the text window's digit format.
#include <gtest/gtest.h>

#include "live/LiveDisplays.h"

#include <cmath>
#include <limits>

namespace
{

QString Text(int code, double raw, double smoothed = std::numeric_limits<double>::quiet_NaN(),
             int family = 0, int unitType = 0)
{
    if (std::isnan(smoothed))
        smoothed = raw;
    return MatrixText(code, raw, smoothed, family, unitType, QLatin1Char('.')).Text;
}

TEST(MatrixText, FormatsByCode)
{
    const QString deg = QString(QChar(DegreeMark));
    struct TCase {
        int Code;
        double Value;
        QString Text;
    } cases[] = {
        {0, 7, QStringLiteral("007")},
        {1, 14 * 3600 + 5 * 60 + 3.456, QStringLiteral("14:05:03.46")},
        {2, -3090.5, QStringLiteral("51") + deg + QStringLiteral("30.500000 S")},
        {2, 0, QStringLiteral("0") + deg + QStringLiteral("00.000000 N")},
        {3, 0, QStringLiteral("0") + deg + QStringLiteral("00.000000 E")},
        {3, 61.25, QStringLiteral("1") + deg + QStringLiteral("01.250000 W")},
        // Minutes a hair under a whole degree round up into the next degree, not to 60.
        {2, 3119.99999996, QStringLiteral("52") + deg + QStringLiteral("00.000000 N")},
        {3, -10799.9999999996, QStringLiteral("180") + deg + QStringLiteral("00.000000 E")},
        {2, 3119.9999994, QStringLiteral("51") + deg + QStringLiteral("59.999999 N")},
        {4, 5.25, QStringLiteral("005.3")},
        {4, -5.25, QStringLiteral("-005.3")},
        {5, 12.34, QStringLiteral("012.3") + deg},
        {6, 123.456, QStringLiteral("00123.46")},
        {8, 0.456, QStringLiteral("0.5")},
        {40, 1.23456, QStringLiteral("1.2346")},
        {27, 55.555, QStringLiteral("55.56")},
        {23, 4, QStringLiteral("RTK FIXED")},
        {23, 9, QStringLiteral("UNKNOWN")},
        {31, 1, QStringLiteral("ON")},
        {30, 0, QStringLiteral("OFF")},
        {107, 12, QStringLiteral("12")},
        {1003, 2.5, QStringLiteral("2.500")},
        {205, 1.5, QStringLiteral("1.50000")},
        {4, -0.01, QStringLiteral("000.0")},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(Text(c.Code, c.Value), c.Text) << c.Code << " " << c.Value;
}

TEST(MatrixText, TriggerTimeDependsOnTheLogger)
{
    EXPECT_EQ(Text(28, 1.5, 1.5, 1, 0), QStringLiteral("1.500"));
    EXPECT_EQ(Text(28, 1.5, 1.5, 0, 48), QStringLiteral("1.500"));
    EXPECT_EQ(Text(28, 1234, 1234, 0, 0), QStringLiteral("01234"));
}

TEST(MatrixText, SomeCodesAlertOnTheUnsmoothedValue)
{
    // Heading and the GPS accelerations show the smoothed value but test the raw one.
    EXPECT_EQ(MatrixText(5, 90, 45, 0, 0, QLatin1Char('.')).AlertValue, 90);
    EXPECT_EQ(MatrixText(8, 1, 0.5, 0, 0, QLatin1Char('.')).Text, QStringLiteral("0.5"));
    EXPECT_EQ(MatrixText(8, 1, 0.5, 0, 0, QLatin1Char('.')).AlertValue, 1);
    EXPECT_EQ(MatrixText(4, 10, 5, 0, 0, QLatin1Char('.')).AlertValue, 5);
}

TEST(MatrixText, WidthByCode)
{
    EXPECT_EQ(MatrixCharacters(4), 11);
    EXPECT_EQ(MatrixCharacters(2), 15);
    EXPECT_EQ(MatrixCharacters(40), 14);
    EXPECT_EQ(MatrixCharacters(13), 14);
}

TEST(LiveZones, MeterSharesFromRangeAndLevels)
{
    TZones design;
    design.Minimum = 0;
    design.Maximum = 10;
    design.Share1 = 30;
    design.Share2 = 10;
    TDAXOLiveData r;
    r.RangeMin = 0;
    r.RangeMax = 200;
    r.LowAlertOn = r.HighAlertOn = 1;
    r.LowValue = 50;
    r.HighValue = 150;
    TZones z = MeterZones(r, design);
    EXPECT_EQ(z.Maximum, 200);
    EXPECT_EQ(z.Share1, 25);
    EXPECT_EQ(z.Share2, 50);
    EXPECT_EQ(z.Zone[0].Lit, r.LowColour);
    EXPECT_EQ(z.Zone[2].Lit, r.HighColour);

    // A range of 0 to 0 keeps the gauge's range; shares are computed against it.
    r.RangeMax = 0;
    r.LowValue = 2;
    r.HighValue = 8;
    z = MeterZones(r, design);
    EXPECT_EQ(z.Maximum, 10);
    EXPECT_EQ(z.Share1, 20);
    EXPECT_EQ(z.Share2, 60);

    // Low off, high on at 80 of 0..100: zones 1 and 2 in the default colour, zone 3 high.
    TDAXOLiveData h;
    h.HighAlertOn = 1;
    h.HighValue = 80;
    z = MeterZones(h, design);
    EXPECT_EQ(z.Share1, 30);
    EXPECT_EQ(z.Share2, 50);
    EXPECT_EQ(z.Zone[0].Lit, h.DisplayColour);
    EXPECT_EQ(z.Zone[1].Lit, h.DisplayColour);
    EXPECT_EQ(z.Zone[2].Lit, h.HighColour);

    // A high level under the low one leaves zone 2 no room instead of a negative share.
    h.LowAlertOn = 1;
    h.LowValue = 90;
    z = MeterZones(h, design);
    EXPECT_EQ(z.Share1, 90);
    EXPECT_EQ(z.Share2, 0);
}

// A level on a whole percent of the meter's scale starts its colour there, although the
// doubles give 29 of 100 as 28.999999999999996 percent; a level between percents is still cut.
TEST(LiveZones, MeterLevelOnAWholePercentStartsItsZoneThere)
{
    TDAXOLiveData r;
    r.LowAlertOn = r.HighAlertOn = 1;
    const struct {
        double Min, Max, Low, High;
        int Share1, Share2;
    } cases[] = {
        {0, 100, 29, 57, 29, 28}, {0, 100, 58, 70, 58, 12},  {0, 1, 0.29, 0.57, 29, 28},
        {0, 15, 3, 4, 20, 6},     {-50, 50, -21, 7, 29, 28},
    };
    for (const auto &c : cases) {
        r.RangeMin = c.Min;
        r.RangeMax = c.Max;
        r.LowValue = c.Low;
        r.HighValue = c.High;
        const TZones z = MeterZones(r, TZones{});
        EXPECT_EQ(z.Share1, c.Share1) << c.Low << " on " << c.Min << ".." << c.Max;
        EXPECT_EQ(z.Share2, c.Share2) << c.High << " on " << c.Min << ".." << c.Max;
    }
}

TEST(LiveZones, SatellitesBar)
{
    TZones design;
    design.Minimum = 0;
    design.Maximum = 150;
    design.Share1 = 26;
    design.Share2 = 20;
    TDAXOLiveData r;
    r.RangeMax = 15;
    r.ElementCount = 15;
    r.DisplayColour = ColourYellow;
    r.HighAlertOn = r.LowAlertOn = 1;
    r.HighValue = 4;
    r.HighColour = ColourLime;
    r.LowValue = 3;
    int leds = 0;
    const TZones z = LevelBarZones(r, design, &leds);
    EXPECT_EQ(leds, 15);
    EXPECT_EQ(z.Maximum, 150);
    EXPECT_EQ(z.Share1, 20);
    EXPECT_EQ(z.Share2, 7);
    EXPECT_EQ(z.Zone[2].Unlit, 0x007F00u) << "lime's half colour";
    EXPECT_EQ(LevelBarPosition(8), 85);
    EXPECT_EQ(LevelBarPosition(0), 0);
    EXPECT_EQ(LevelBarPosition(0.04), 5);
}

// The indicator counts tenths plus half a unit; values far beyond what an int holds (a CAN
// float, a counter) keep their place and sign instead of wrapping round.
TEST(LiveZones, LevelBarPositionInTenths)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double Value, Position;
    } cases[] = {
        {-2.5, -20}, {3e8, 3e9 + 5}, {-3e8, -3e9 + 5}, {1e300, 1e301 + 5}, {inf, inf}, {-inf, -inf},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LevelBarPosition(c.Value), c.Position) << c.Value;
    EXPECT_TRUE(std::isnan(LevelBarPosition(nan))) << "no value is no position, not a number";
}

// Levels and ranges far outside what an int holds fill or empty a zone as they would at any
// other distance from the range; the level bar's range keeps its exact tenths.
TEST(LiveZones, FarLevelsAndWideRangesStayInTheirZones)
{
    TDAXOLiveData r;
    r.LowAlertOn = r.HighAlertOn = 1;
    // The high colour starts at the high level wherever the low level lies: a low level under
    // the range empties zone 1 without widening zone 2.
    const struct {
        double Min, Max, Low, High;
        int BarShare1, BarShare2, MeterShare1, MeterShare2;
    } cases[] = {
        {0, 15, 1e12, 2e12, 100, 0, 100, 0}, {0, 15, -1e12, 1e12, 0, 100, 0, 100},
        {0, 15, 3, 1e12, 20, 80, 20, 80},    {0, 15, 1e300, 1e300, 100, 0, 100, 0},
        {0, 15, -1, 4, 0, 27, 0, 26},        {0, 100, -10, 50, 0, 50, 0, 50},
        {0, 15, -1e12, 4, 0, 27, 0, 26},
    };
    for (const auto &c : cases) {
        r.RangeMin = c.Min;
        r.RangeMax = c.Max;
        r.LowValue = c.Low;
        r.HighValue = c.High;
        const TZones bar = LevelBarZones(r, TZones{}, nullptr);
        EXPECT_EQ(bar.Share1, c.BarShare1) << "level bar " << c.Low << " " << c.High;
        EXPECT_EQ(bar.Share2, c.BarShare2) << "level bar " << c.Low << " " << c.High;
        const TZones meter = MeterZones(r, TZones{});
        EXPECT_EQ(meter.Share1, c.MeterShare1) << "meter " << c.Low << " " << c.High;
        EXPECT_EQ(meter.Share2, c.MeterShare2) << "meter " << c.Low << " " << c.High;
    }

    r.RangeMin = -3e8;
    r.RangeMax = 3e8;
    r.LowValue = -1.5e8;
    r.HighValue = 1.5e8;
    const TZones wide = LevelBarZones(r, TZones{}, nullptr);
    EXPECT_EQ(wide.Minimum, -3e9);
    EXPECT_EQ(wide.Maximum, 3e9);
    EXPECT_EQ(wide.Share1, 25);
    EXPECT_EQ(wide.Share2, 50);
}

TEST(LiveZones, LevelBarElementCountIsCorrected)
{
    for (auto [stored, shown] : {std::pair{250, 15}, {0, 15}, {100, 100}, {7, 7}}) {
        TDAXOLiveData r;
        r.ElementCount = stored;
        int leds = 0;
        LevelBarZones(r, TZones{}, &leds);
        EXPECT_EQ(leds, shown) << stored;
        EXPECT_EQ(r.ElementCount, shown) << "written back";
    }
}

TEST(LiveZones, HalfColour)
{
    EXPECT_EQ(HalfColour(0x00FF00), 0x007F00u);
    EXPECT_EQ(HalfColour(0xFFFFFF), 0x7F7F7Fu);
    EXPECT_EQ(HalfColour(0x010305), 0x000102u);
}

TEST(LiveDigitFormat, DigitsAndDecimalsKeepEachOther)
{
    uint32_t f = 0x0401;
    f = WithDigits(f, 5);
    f = WithDecimals(f, 2);
    EXPECT_EQ(f, 0x0502u);
    EXPECT_EQ(WithDigits(f, 4), 0x0402u);
}

} // namespace

namespace
{

TEST(LiveMaximise, UnderTheMainWindow)
{
    const QRect main(0, 0, 1000, 80);
    const QRect work(0, 0, 1920, 1040);
    EXPECT_EQ(MaximisedRect(false, QRect(500, 500, 200, 100), main, work), QRect(0, 80, 1920, 960));
    EXPECT_EQ(MaximisedRect(true, QRect(500, 500, 273, 48), main, work), QRect(500, 80, 273, 48));
}

} // namespace
