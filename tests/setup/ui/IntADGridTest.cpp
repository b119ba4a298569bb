// The internal A/D inputs' boxes: the CAN-channel limit, the counts that follow the Log boxes,
// and a Serial box that only exists beside a ticked Log box.
#include <gtest/gtest.h>

#include "setup/ui/IntADGrid.h"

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
} // namespace
