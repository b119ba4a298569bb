#include "report/TimeTexts.h"

#include <gtest/gtest.h>

TEST(CrossingFraction, PlacesTheThresholdBackFromTheCurrentSample)
{
    EXPECT_DOUBLE_EQ(CrossingFraction(10, 6, 9), 0.25);
    EXPECT_DOUBLE_EQ(CrossingFraction(5, 5, 3), 0.0);
    EXPECT_DOUBLE_EQ(CrossingFraction(101, 98, 100), 1.0 / 3.0);
}

TEST(MinSecTexts, FormatRoundsFirstAndParseNeedsEightCharacters)
{
    struct Case {
        double Seconds;
        const char *Text;
    };
    const Case formats[] = {{75.5, "01:15.50"},
                            {-5, "-00:05.00"},
                            {59.996, "01:00.00"},
                            {0, "00:00.00"},
                            {3599.994, "59:59.99"}};
    for (const Case &k : formats)
        EXPECT_EQ(FormatMinSec(k.Seconds), QString::fromLatin1(k.Text)) << k.Seconds;

    EXPECT_EQ(ParseMinSec(QStringLiteral("01:15.50")), 75.5);
    EXPECT_EQ(ParseMinSec(QStringLiteral("1:15.50")), std::nullopt);
    EXPECT_EQ(ParseMinSec(QStringLiteral("ab:15.50")), std::nullopt);
    EXPECT_EQ(ParseMinSec(QStringLiteral("01-15.50")), 75.5) << "the separator is not checked";
}

TEST(AutoSaveFileName, JoinsBaseIndexAndExtension)
{
    EXPECT_EQ(AutoSaveFileName(QStringLiteral("/results/Brake"), 3, QStringLiteral(".csv")),
              QStringLiteral("/results/Brake-3.csv"));
}
