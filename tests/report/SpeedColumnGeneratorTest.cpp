// The speed-column generator: rows from a start to an end value in steps.
#include "report/SpeedColumnGenerator.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <limits>

namespace
{
// "start-end name" of each ticked row, in order.
QStringList Ticked(const TGeneratedSpeedColumns &rows)
{
    // A missing value shows as "?", so a row lacking it fails the comparison visibly.
    QStringList out;
    for (const TGeneratedSpeedColumn &r : rows)
        if (r.Use)
            out << r.Start.value_or("?") + "-" + r.End.value_or("?") + " " + r.Name.value_or("?");
    return out;
}
} // namespace

TEST(SpeedColumnGenerator, RowsFromStartToEndInSteps)
{
    struct Case {
        double Start, End, Increment;
        QStringList Expected;
    };
    // Rows run from Start to End in Increment steps, with a shorter last row when the range is not
    // a whole number of steps. For 0 to 95 by 10 that is nine full rows and then 90-95. Names use
    // whole numbers, so 0.40-0.50 is named "0-1". Equal start and end give no ticked rows but
    // still a result.
    const Case cases[] = {
        {0,
         95,
         10,
         {"0.00-10.00 0-10", "10.00-20.00 10-20", "20.00-30.00 20-30", "30.00-40.00 30-40",
          "40.00-50.00 40-50", "50.00-60.00 50-60", "60.00-70.00 60-70", "70.00-80.00 70-80",
          "80.00-90.00 80-90", "90.00-95.00 90-95"}},
        {100,
         0,
         20,
         {"100.00-80.00 100-80", "80.00-60.00 80-60", "60.00-40.00 60-40", "40.00-20.00 40-20",
          "20.00-0.00 20-0"}},
        {0, 5, 10, {"0.00-5.00 0-5"}},
        {50, 50, 10, {}},
        {0,
         100,
         10,
         {"0.00-10.00 0-10", "10.00-20.00 10-20", "20.00-30.00 20-30", "30.00-40.00 30-40",
          "40.00-50.00 40-50", "50.00-60.00 50-60", "60.00-70.00 60-70", "70.00-80.00 70-80",
          "80.00-90.00 80-90", "90.00-100.00 90-100"}},
        {100,
         0,
         10,
         {"100.00-90.00 100-90", "90.00-80.00 90-80", "80.00-70.00 80-70", "70.00-60.00 70-60",
          "60.00-50.00 60-50", "50.00-40.00 50-40", "40.00-30.00 40-30", "30.00-20.00 30-20",
          "20.00-10.00 20-10", "10.00-0.00 10-0"}},
        // Steps that binary fractions cannot hold exactly: the last full step must still land on
        // the end value, neither short of it nor past it.
        {0,
         1.5,
         0.1,
         {"0.00-0.10 0-0", "0.10-0.20 0-0", "0.20-0.30 0-0", "0.30-0.40 0-0", "0.40-0.50 0-1",
          "0.50-0.60 1-1", "0.60-0.70 1-1", "0.70-0.80 1-1", "0.80-0.90 1-1", "0.90-1.00 1-1",
          "1.00-1.10 1-1", "1.10-1.20 1-1", "1.20-1.30 1-1", "1.30-1.40 1-1", "1.40-1.50 1-2"}},
        {0.9, 0, 0.3, {"0.90-0.60 1-1", "0.60-0.30 1-0", "0.30-0.00 0-0"}},
        {0, 0.25, 0.1, {"0.00-0.10 0-0", "0.10-0.20 0-0", "0.20-0.25 0-0"}},
    };
    for (const Case &k : cases) {
        const auto rows =
            GenerateSpeedColumns(TSpeedColumn::SpeedToDist, k.Start, k.End, k.Increment);
        ASSERT_TRUE(rows.has_value());
        EXPECT_EQ(Ticked(*rows), k.Expected) << k.Start << " " << k.End << " " << k.Increment;
        // A row may leave Type unset, but any row that sets it must carry the requested type.
        for (const TGeneratedSpeedColumn &r : *rows) {
            if (r.Type)
                EXPECT_EQ(*r.Type, TSpeedColumn::SpeedToDist);
        }
    }
}

TEST(SpeedColumnGenerator, MoreThanTwentyStepsEndInALongLastRow)
{
    // 0 to 250 by 10 is 25 steps, but only 20 rows are ticked. The first 19 are full steps and the
    // last runs from 190 to 250.
    const auto rows = GenerateSpeedColumns(0, 0, 250, 10);
    ASSERT_TRUE(rows.has_value());
    const QStringList ticked = Ticked(*rows);
    ASSERT_EQ(ticked.size(), 20);
    EXPECT_EQ(ticked[18], QStringLiteral("180.00-190.00 180-190"));
    EXPECT_EQ(ticked[19], QStringLiteral("190.00-250.00 190-250"));
}

TEST(SpeedColumnGenerator, AnIncrementThatCannotMakeRowsChangesNothing)
{
    struct Case {
        double Start, End, Increment;
        const char *Why;
    };
    // Each case must give no result at all, not an empty set of rows.
    const Case cases[] = {
        {0, 100, 0, "no step"},
        {0, 100, 1e-9, "rows from 0.00 to 0.00"},
        {0, 100, 0.001, "far more rows than there are, each narrower than the shown decimals"},
        {0, 0, 1e-9, "no step either where there is no range"},
        {100, 0, -10, "a falling run steps down by a positive increment"},
        {0, 100, -10, "a negative count of rows"},
        {0, 100, std::numeric_limits<double>::quiet_NaN(), "no number"},
    };
    for (const Case &k : cases)
        EXPECT_FALSE(GenerateSpeedColumns(0, k.Start, k.End, k.Increment).has_value()) << k.Why;
}

TEST(SpeedColumnGenerator, AWideRangeOverASmallStepStillEndsInALongLastRow)
{
    // 1e12 over 0.01 is 1e14 steps. The rows stop at 20 all the same, and the last one spans 0.19
    // to the end.
    const auto rows = GenerateSpeedColumns(0, 0, 1e12, 0.01);
    ASSERT_TRUE(rows.has_value());
    const QStringList ticked = Ticked(*rows);
    ASSERT_EQ(ticked.size(), 20);
    EXPECT_EQ(ticked[0], QStringLiteral("0.00-0.01 0-0"));
    EXPECT_EQ(ticked[19], QStringLiteral("0.19-1000000000000.00 0-1000000000000"));
}
