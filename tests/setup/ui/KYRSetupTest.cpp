// The KYR module's arithmetic: fuel factors by units, pulses per cc from a stored scale, and
// the wheel diameter from a tyre wall.
#include "setup/ui/KYRSetup.h"

#include <gtest/gtest.h>

TEST(KYRSetup, FuelFactorsFollowTheStoredUnits)
{
    EXPECT_EQ(KYRFuelUnitsOf(QStringLiteral("Gal(UK)")), 1);
    EXPECT_EQ(KYRFuelUnitsOf(QStringLiteral("Gal(US)/h")), 2);
    EXPECT_EQ(KYRFuelUnitsOf(QStringLiteral("Litres/hr")), 0);
    EXPECT_EQ(KYRFuelUnitsOf(QStringLiteral("")), 0);
    EXPECT_DOUBLE_EQ(KYRFuelFactor(1, 0), 1.0);
    EXPECT_DOUBLE_EQ(KYRFuelFactor(1, 1), 0.2199687986);
    EXPECT_DOUBLE_EQ(KYRFuelFactor(2, 0), 3600.0);
    EXPECT_DOUBLE_EQ(KYRFuelFactor(2, 2), 951.01938864);
    // The stored scale carries the pulses per cc back, to the nearest whole pulse.
    for (int ppcc : {1, 7, 1500, 9999}) {
        const double stored = float(KYRFuelFactor(2, 1) / (1000.0 * ppcc));
        EXPECT_EQ(KYRPulsesPerCC(KYRFuelFactor(2, 1), stored), ppcc) << ppcc;
    }
    EXPECT_EQ(KYRPulsesPerCC(1.0, 0.0), 0);
    EXPECT_EQ(KYRPulsesPerCC(1.0, 1.0 / 2500.0), 3) << "2.5 pulses: halves go up";
}

TEST(KYRSetup, WheelDiameterFromTheTyreWall)
{
    EXPECT_EQ(KYRWheelDiameter(205, 55, 16), 632);
    EXPECT_EQ(KYRWheelDiameter(145, 30, 12), 392);  // 87 + 304.8
    EXPECT_EQ(KYRWheelDiameter(335, 85, 23), 1154); // 569.5 + 584.2 = 1153.7
    EXPECT_EQ(KYRWheelDiameter(215, 50, 0), 215);   // exactly whole
}
