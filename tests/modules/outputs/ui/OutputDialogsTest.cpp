// Which output dialog each logger gets.
#include "modules/outputs/ui/OutputDialogs.h"

#include "core/model/LoggerType.h"

#include <gtest/gtest.h>

namespace
{
// Each case pairs a family and unit type with the dialog family expected. Family 8 expects none,
// so OutputFamilyOf can return an empty optional.
TEST(OutputDialogs, EachLoggerGetsItsFamilysDialog)
{
    const struct {
        uint8_t Family;
        int32_t UnitType;
        std::optional<TOutputFamily> Expected;
    } cases[] = {
        {0, 1, TOutputFamily::Older},  {3, 16, TOutputFamily::Older},
        {4, 16, TOutputFamily::Older}, {5, 30, TOutputFamily::Older},
        {6, 31, TOutputFamily::Older}, {1, 22, TOutputFamily::DX3},
        {2, 23, TOutputFamily::DX3},   {9, 60, TOutputFamily::SpeedSensor},
        {8, 40, std::nullopt},
    };
    for (const auto &c : cases) {
        TDAXOType type;
        type.LoggerFamily = c.Family;
        type.UnitType = c.UnitType;
        // Streaming the family number into the failure message tells the cases apart, as
        // SCOPED_TRACE does elsewhere.
        EXPECT_EQ(OutputFamilyOf(type), c.Expected) << int(c.Family);
    }
    // The SX/SL units are family 0 but have four outputs of their own.
    for (int32_t unit : {36, 39, 41, 48, 50, 58, 62}) {
        TDAXOType type;
        type.LoggerFamily = 0;
        type.UnitType = unit;
        EXPECT_EQ(OutputFamilyOf(type), TOutputFamily::SpeedSensor) << unit;
    }
}
} // namespace
