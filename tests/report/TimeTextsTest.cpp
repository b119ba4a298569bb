#include "report/TimeTexts.h"

#include <gtest/gtest.h>

TEST(CrossingFraction, PlacesTheThresholdBackFromTheCurrentSample)
{
    EXPECT_DOUBLE_EQ(CrossingFraction(10, 6, 9), 0.25);
    EXPECT_DOUBLE_EQ(CrossingFraction(5, 5, 3), 0.0);
    EXPECT_DOUBLE_EQ(CrossingFraction(101, 98, 100), 1.0 / 3.0);
}
