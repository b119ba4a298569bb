// The speed sensors' firmware-age test.
#include "setup/ui/SpeedSensorSetup.h"

#include <gtest/gtest.h>

namespace
{

TEST(SpeedSensorFirmware, HundredHertzSensorNeedsTwoPointZeroE)
{
    const struct {
        const char *Version;
        uint8_t Family;
        bool Old;
    } cases[] = {
        {"SPEED SENSOR 2.0d", 6, true},
        {"SPEED SENSOR 2.0e", 6, false},
        {"SPEED SENSOR 2.0E  ", 6, false}, // trailing blanks and capitals
        {"SPEED SENSOR 2.1a", 6, false},
        {"SPEED SENSOR 1.9z", 6, true},
        {"SPEEDSENSOR", 6, true},                // one word: version 0
        {"SPEED SENSOR V01.10 B0101", 6, false}, // no number to read: no age
        {"SPEED SENSOR 0.1a", 5, false},         // the 5 Hz sensor is never old
    };
    for (const auto &c : cases)
        EXPECT_EQ(SpeedSensorFirmwareOld(QString::fromLatin1(c.Version), c.Family), c.Old)
            << c.Version;
}

} // namespace
