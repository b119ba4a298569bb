#include "core/model/UnitsOfMeasurement.h"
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

} // namespace
