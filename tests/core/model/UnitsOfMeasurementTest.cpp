#include "core/model/UnitsOfMeasurement.h"
#include "core/model/Channels.h"
#include "core/model/FileData.h"
#include "core/model/GlobalVariables.h"

#include <gtest/gtest.h>

namespace
{

struct SpeedCase {
    uint8_t unit;
    double chosen; // a speed in the chosen unit
    double kmh;    // the same speed in km/h
};

TEST(UnitsOfMeasurement, SpeedConvertsBothWaysInEveryUnit)
{
    const SpeedCase cases[] = {
        {SpeedMph, 100.0, 160.9344}, {SpeedKmh, 123.4, 123.4},
        {SpeedKnots, 10.0, 18.52},   {SpeedMph, -5.0, -8.04672},
        {SpeedKnots, 0.0, 0.0},      {7, 55.0, 55.0}, // an unknown unit is taken as km/h
    };
    for (const SpeedCase &c : cases) {
        TUnitsOfMeasurement units;
        units.SetSpeedUnit(c.unit);
        EXPECT_NEAR(units.SpeedToKmh(c.chosen), c.kmh, 1e-9) << int(c.unit);
        EXPECT_NEAR(units.KmhToSpeed(c.kmh), c.chosen, 1e-9) << int(c.unit);
    }
}

TEST(UnitsOfMeasurement, DistanceToMetresOnlyConvertsFeet)
{
    TUnitsOfMeasurement units;
    EXPECT_DOUBLE_EQ(units.DistanceToMetres(10.0), 10.0);
    units.SetDistanceUnit(DistanceFeet);
    EXPECT_DOUBLE_EQ(units.DistanceToMetres(10.0), 3.048);
}

TEST(UnitsOfMeasurement, UnitNamesInAllFourLanguages)
{
    struct Case {
        bool speed;
        int unit;
        QString names[4];
    };
    const Case cases[] = {
        {true, SpeedMph, {"mph", "mil/h", "Meilen/h", "MHP"}},
        {true, SpeedKmh, {"km/h", "km/h", "km/h", "Kmh"}},
        {true, SpeedKnots, {"knots", QString::fromUtf8("n\xC5\x93uds"), "Knoten", "knot"}},
        {false, DistanceMetres, {"metres", QString::fromUtf8("m\xC3\xA8tres"), "meter", "metri"}},
        {false, DistanceFeet, {"feet", "pieds", QString::fromUtf8("fu\xC3\x9F"), "piedi"}},
    };
    for (const Case &c : cases) {
        for (int language = 0; language < 4; ++language) {
            const QString name =
                c.speed ? SpeedUnitText(c.unit, language) : DistanceUnitText(c.unit, language);
            EXPECT_EQ(name, c.names[language]) << c.unit << " language " << language;
        }
    }
    EXPECT_TRUE(SpeedUnitText(3, 0).isEmpty());
    EXPECT_TRUE(SpeedUnitText(SpeedKmh, 4).isEmpty());
    EXPECT_TRUE(DistanceUnitText(2, 0).isEmpty());
    EXPECT_TRUE(DistanceUnitText(DistanceFeet, -1).isEmpty());
}

TEST(UnitsOfMeasurement, FactorsRefuseZeroButTakeNegatives)
{
    TUnitsOfMeasurement units;
    units.SetVelocityFactor(1.852);
    units.SetVelocityFactor(0.0);
    EXPECT_DOUBLE_EQ(units.VelocityFactor, 1.852);
    units.SetVerticalVelocityFactor(0.0);
    EXPECT_DOUBLE_EQ(units.VerticalVelocityFactor, 1.0);
    units.SetHeightFactor(-0.3048);
    EXPECT_DOUBLE_EQ(units.HeightFactor, -0.3048);
}

TEST(UnitsOfMeasurement, PreviousSpeedUnitFollowsEveryChange)
{
    TUnitsOfMeasurement units;
    units.SetSpeedUnit(SpeedMph);
    EXPECT_EQ(units.PreviousSpeedUnit, SpeedKmh);
    units.SetSpeedUnit(SpeedMph);
    EXPECT_EQ(units.PreviousSpeedUnit, SpeedMph);
    units.SetSpeedUnit(SpeedKnots);
    EXPECT_EQ(units.PreviousSpeedUnit, SpeedMph);
}

TEST(UnitsOfMeasurement, TranslationLanguageIndex)
{
    const std::pair<int, int> cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 1}, {7, 1}, {-1, 1}};
    for (auto [language, index] : cases)
        EXPECT_EQ(TranslationLanguageIndex(language), index) << language;
}

// Each model names its own units in its own language: two models side by side do not see
// each other's choice.
TEST(UnitsOfMeasurement, AModelNamesItsOwnUnits)
{
    TGlobalVariablesSetup setup;
    setup.CPUMeasureMilliseconds = 0;
    TGlobalVariables german(setup);
    TGlobalVariables english(setup);
    german.UnitsOfMeasurement.SetSpeedUnit(SpeedKnots);
    german.UnitsOfMeasurement.SetDistanceUnit(DistanceFeet);
    german.Options.SetLanguage(2);
    EXPECT_EQ(german.SpeedUnitName(), "Knoten");
    EXPECT_EQ(german.DistanceUnitName(), QString::fromUtf8("fu\xC3\x9F"));
    EXPECT_EQ(english.SpeedUnitName(), "km/h");
    EXPECT_DOUBLE_EQ(german.UnitsOfMeasurement.SpeedToKmh(10.0), 18.52);
    EXPECT_DOUBLE_EQ(english.UnitsOfMeasurement.SpeedToKmh(10.0), 10.0);

    // An unknown language names nothing rather than a wrong language.
    german.Options.SetLanguage(9);
    EXPECT_TRUE(german.SpeedUnitName().isEmpty());
    EXPECT_TRUE(german.DistanceUnitName().isEmpty());
}

// The single-precision channels of a loaded run, converted by a change of unit, hold what the
// same file loaded under the new unit holds, and a change there and back gives them back. A
// drift-logger save keeps a hundredth only from its own float: converted the plain way, 0.24 m/s
// read under km/h came back from mph one float lower and was saved as 0.23.
TEST(UnitsOfMeasurement, ConvertedSinglesHoldWhatALoadUnderTheNewUnitHolds)
{
    struct Case {
        // Vertical velocity under the speed unit, else relative height under the distance unit.
        bool speed;
        uint8_t from, to;
    };
    const Case cases[] = {
        {true, SpeedKmh, SpeedMph},
        {true, SpeedKmh, SpeedKnots},
        {true, SpeedMph, SpeedKmh},
        {true, SpeedMph, SpeedKnots},
        {true, SpeedKnots, SpeedKmh},
        {true, SpeedKnots, SpeedMph},
        {false, DistanceMetres, DistanceFeet},
        {false, DistanceFeet, DistanceMetres},
    };
    constexpr int Hundredths = 20000; // +-200 m/s, +-200 m
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.speed ? "speed " : "distance ") << int(c.from) << " to " << int(c.to));
        TUnitsOfMeasurement from, to;
        if (c.speed) {
            from.SetSpeedUnit(c.from);
            to.SetSpeedUnit(c.to);
        } else {
            from.SetDistanceUnit(c.from);
            to.SetDistanceUnit(c.to);
        }
        // What the loader stores for a file value of i hundredths of m/s or of metres.
        auto loaded = [&](const TUnitsOfMeasurement &units, int i) {
            const double metric = c.speed ? i / 100.0 * 3.6 : i / 100.0;
            if (c.speed)
                return static_cast<float>(units.KmhToSpeed(metric));
            return static_cast<float>(units.DistanceUnit == DistanceFeet ? metric / 0.3048
                                                                         : metric);
        };
        TStandardChannel channels;
        TFileData files;
        TStandardChannelInfo_Single &channel =
            c.speed ? channels.VerticalVelocity : channels.RelativeHeight;
        TSampleArray<float> &samples = channel.Values[1];
        samples.Mutable().resize(2 * Hundredths + 1);
        for (int i = -Hundredths; i <= Hundredths; ++i)
            samples.Mutable()[size_t(i + Hundredths)] = loaded(from, i);

        // How many samples differ from a load under `units`, and the first of them.
        auto differing = [&](const TUnitsOfMeasurement &units) {
            std::pair<int, int> d{0, 0};
            for (int i = -Hundredths; i <= Hundredths; ++i)
                if (std::as_const(samples)[size_t(i + Hundredths)] != loaded(units, i) &&
                    !d.first++)
                    d.second = i;
            return d;
        };
        ConvertLoadedRuns(channels, files, from, to);
        const std::pair<int, int> converted = differing(to);
        EXPECT_EQ(converted.first, 0) << "converted, the first at " << converted.second;
        ConvertLoadedRuns(channels, files, to, from);
        const std::pair<int, int> back = differing(from);
        EXPECT_EQ(back.first, 0) << "and back, the first at " << back.second;
    }
}

} // namespace
