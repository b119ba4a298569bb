/*
 * Checks three report helpers: where a threshold falls between two samples, the
 * minutes-and-seconds texts and how they read back, and how an autosave file name is put together.
 */
#include "report/TimeTexts.h"

#include <gtest/gtest.h>

TEST(CrossingFraction, PlacesTheThresholdBackFromTheCurrentSample)
{
    // (10 - 9) / (10 - 6) = 0.25: threshold 9 lies a quarter of the step back from the current
    // sample 10. Equal samples give 0, and (101 - 100) / (101 - 98) gives a third.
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
    // Rounding to hundredths comes before the split into minutes: 59.996 becomes 60.00 and so
    // "01:00.00".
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

    // Every text the formatter writes reads back: negative times and times past 99 minutes too.
    for (const double seconds : {-5.0, -75.5, 6000.5, 6060.25, -6000.0, 123456.78}) {
        const std::optional<double> read = ParseMinSec(FormatMinSec(seconds));
        ASSERT_TRUE(read) << seconds;
        EXPECT_DOUBLE_EQ(*read, seconds);
    }
    // Texts the formatter never writes are refused, even "100:15.5" with its eight characters.
    for (const char *bad : {"100:15.5", "100-15.50", "--00:05.00", "1000:1.500"})
        EXPECT_EQ(ParseMinSec(QString::fromLatin1(bad)), std::nullopt) << bad;
}

TEST(AutoSaveFileName, JoinsBaseIndexAndExtension)
{
    EXPECT_EQ(AutoSaveFileName(QStringLiteral("/results/Brake"), 3, QStringLiteral(".csv")),
              QStringLiteral("/results/Brake-3.csv"));
}
