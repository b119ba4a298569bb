// The internal A/D inputs' boxes: the CAN-channel limit, the counts that follow the Log boxes,
// and a Serial box that only exists beside a ticked Log box.
#include <gtest/gtest.h>

#include "setup/ui/IntADGrid.h"

#include <QTableWidget>

#include <limits>

namespace
{
using namespace IntADGrid;

TDAXO_Info Logger(uint32_t log, uint32_t serial, uint8_t canCount, uint8_t max)
{
    TDAXO_Info info;
    info.SetLogChannels(log);
    info.SetSerialChannels(serial);
    info.SetCANLogCount(canCount);
    info.SetLogCount(canCount);
    info.SetMaxCANChannels(max);
    return info;
}

TEST(IntADGrid, LogBoxesCountAgainstTheLimitAndTakeTheSerialBitWithThem)
{
    const uint32_t in1 = 1u << 12, in3 = 1u << 14;
    const struct {
        const char *Name;
        TDAXO_Info Before;
        int Row;
        bool Serial, Tick;
        TResult Result;
        uint32_t Log, SerialMask;
        uint8_t CANCount;
    } cases[] = {
        {"tick below the limit", Logger(0, 0, 3, 16), 3, false, true, TResult::Changed, in3, 0, 4},
        {"tick at the limit", Logger(0, 0, 16, 16), 3, false, true, TResult::TooManyCAN, 0, 0, 16},
        {"untick clears its serial bit", Logger(in1, in1, 5, 16), 1, false, false,
         TResult::Changed, 0, 0, 4},
        {"a serial bit left from before is cleared by the tick", Logger(0, in3, 0, 16), 3, false,
         true, TResult::Changed, in3, 0, 1},
        {"serial beside a clear log box", Logger(0, 0, 0, 16), 3, true, true,
         TResult::NotEditable, 0, 0, 0},
        {"serial beside a ticked log box", Logger(in3, 0, 1, 16), 3, true, true, TResult::Changed,
         in3, in3, 1},
        {"ticking what is ticked counts nothing", Logger(in1, 0, 16, 16), 1, false, true,
         TResult::Changed, in1, 0, 16},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TDAXO_Info info = c.Before;
        EXPECT_EQ(SetChannel(info, c.Row, c.Serial, c.Tick), c.Result);
        EXPECT_EQ(info.FLogChannels, c.Log);
        EXPECT_EQ(info.FSerialChannels, c.SerialMask);
        EXPECT_EQ(info.FCANLogCount, c.CANCount);
        EXPECT_EQ(info.FLogCount, c.CANCount) << "the logged-channel count moves with it";
    }
}

TEST(IntADGrid, InputsLoggedWhenReadCountAsCANChannels)
{
    TDAXO_Info info = Logger((1u << 12) | (1u << 15) | (1u << 4), 0, 2, 16);
    CountLogged(info);
    EXPECT_EQ(info.FCANLogCount, 4);
}

// The results window shows each reading truncated to a whole number; a reading the logger
// handed back as no number, or too large for any integer, must not show as another number.
TEST(IntADGrid, CalibrationResultsShowReadingsTruncated)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double Reading;
        const char *Shown;
    } cases[] = {
        {800000.9, "800000"}, {345.9, "345"}, {-12.7, "-12"}, {-0.4, "0"},
        {nan, "----"},        {inf, "----"},  {-inf, "----"},
    };
    for (const auto &c : cases) {
        const TIntADCalResults results({c.Reading, 800000, 800000, 800000},
                                       {1700000, 1700000, 1700000, c.Reading}, nullptr);
        EXPECT_EQ(results.Grid->item(1, 1)->text(), QLatin1String(c.Shown)) << c.Reading;
        EXPECT_EQ(results.Grid->item(4, 2)->text(), QLatin1String(c.Shown)) << c.Reading;
    }
    // Beyond 64 bits: all of its digits, not the one number a cast gives for everything there.
    const TIntADCalResults huge({1e300, 800000, -1e300, 800000},
                                {1700000, 1700000, 1700000, 1700000}, nullptr);
    const QString big = huge.Grid->item(1, 1)->text();
    EXPECT_EQ(big.size(), 301);
    EXPECT_TRUE(big.startsWith(QLatin1String("1000000000000000"))) << big.toStdString();
    EXPECT_EQ(huge.Grid->item(3, 1)->text(), QLatin1Char('-') + big);
    EXPECT_FALSE(huge.Passed());
}
} // namespace
