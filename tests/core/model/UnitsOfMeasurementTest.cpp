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

// The free functions read the global model's units and language, and work without a model.
TEST(UnitsOfMeasurement, FreeFunctionsFollowTheDataModel)
{
    ASSERT_EQ(GlobalVariables, nullptr);
    EXPECT_DOUBLE_EQ(SpeedToKmh(50.0), 50.0);
    QString text = "unchanged";
    SpeedUnitName(text);
    EXPECT_EQ(text, "km/h");

    TGlobalVariablesSetup setup;
    setup.CPUMeasureMilliseconds = 0;
    CreateGlobalVariables(setup);
    GlobalVariables->UnitsOfMeasurement.SetSpeedUnit(SpeedKnots);
    GlobalVariables->UnitsOfMeasurement.SetDistanceUnit(DistanceFeet);
    GlobalVariables->Options.SetLanguage(2);
    EXPECT_DOUBLE_EQ(SpeedToKmh(10.0), 18.52);
    EXPECT_DOUBLE_EQ(KmhToSpeed(18.52), 10.0);
    EXPECT_DOUBLE_EQ(DistanceToMetres(1.0), 0.3048);
    SpeedUnitName(text);
    EXPECT_EQ(text, "Knoten");
    DistanceUnitName(text);
    EXPECT_EQ(text, QString::fromUtf8("fu\xC3\x9F"));

    // Unknown language: the speed name empties, the distance name is left as it was.
    GlobalVariables->Options.SetLanguage(9);
    text = "kept";
    DistanceUnitName(text);
    EXPECT_EQ(text, "kept");
    SpeedUnitName(text);
    EXPECT_TRUE(text.isEmpty());
    DestroyGlobalVariables();
}

} // namespace
