// The encodings of the settings that are not stored as themselves.
#include "setup/SetupTransfers.h"

#include <gtest/gtest.h>

TEST(SetupCodes, LogRateIndexAndDecimationCodeMapBothWays)
{
    // Index i of the log rate list is stored as codes[i], and codes[i] must read back as i, for
    // all six indices.
    const uint8_t codes[] = {0, 1, 3, 9, 19, 39};
    for (uint8_t index = 0; index < 6; ++index) {
        EXPECT_EQ(SetupCodes::LogRateCode(index), codes[index]) << int(index);
        EXPECT_EQ(SetupCodes::LogRateIndex(codes[index]), index) << int(index);
    }
    // 5 Hz stores code 3; a stored code 4 is no rate and reads as 20 Hz.
    EXPECT_EQ(SetupCodes::LogRateCode(2), 3);
    // Code 4 is in no slot of the table, so the read falls back to index 0.
    EXPECT_EQ(SetupCodes::LogRateIndex(4), 0);
    // Index 6 is one past the list and goes out as code 0, the same code as index 0.
    EXPECT_EQ(SetupCodes::LogRateCode(6), 0);
}

TEST(SetupCodes, GPSPeriodTextsStandForRateIndices)
{
    // Index i maps to texts[i] and back; the text is compared byte for byte, so "0.2" would not
    // match "0.20".
    const char *texts[] = {"0.01", "0.02", "0.03", "0.04", "0.05", "0.10", "0.20", "0.50", "1.00"};
    for (uint8_t index = 0; index < 9; ++index) {
        EXPECT_EQ(SetupCodes::GPSPeriodText(index), QByteArray(texts[index]));
        EXPECT_EQ(SetupCodes::GPSPeriodIndex(texts[index]), index);
    }
    EXPECT_EQ(SetupCodes::GPSPeriodIndex("0.20"), 6);
    // A period that is not in the list reads as index 0, like an unknown log rate code.
    EXPECT_EQ(SetupCodes::GPSPeriodIndex("0.25"), 0);
    // Index 9 is past the nine texts and comes out as the first text.
    EXPECT_EQ(SetupCodes::GPSPeriodText(9), QByteArray("0.01"));
}

TEST(SetupCodes, SerialRateBitsChooseTheRate)
{
    struct Case {
        uint8_t Index, Code;
    };
    // Each code has bits 7 and 0 set plus at most one rate bit: 0x89 has bit 3 (index 0), 0x85 bit
    // 2 (index 2), 0x83 bit 1 (index 3), and 0x81 none (index 1).
    for (const Case c : {Case{0, 0x89}, Case{1, 0x81}, Case{2, 0x85}, Case{3, 0x83}}) {
        EXPECT_EQ(SetupCodes::SerialRateCode(c.Index), c.Code);
        EXPECT_EQ(SetupCodes::SerialRateIndex(c.Code), c.Index);
    }
    // Bit 3 wins over bit 2, bit 2 over bit 1; nothing read counts as 20 Hz.
    EXPECT_EQ(SetupCodes::SerialRateIndex(0x0E), 0);
    EXPECT_EQ(SetupCodes::SerialRateIndex(0x06), 2);
    EXPECT_EQ(SetupCodes::SerialRateIndex(0x00), 1);
}

TEST(SetupCodes, BaudRatePresetDependsOnTheControllerClock)
{
    TLoggerKind dx2{.Family = 0, .UnitType = 1};
    TLoggerKind dx3{.Family = 1, .UnitType = 20};
    TLoggerKind zoz{.Family = 9, .UnitType = 30};
    TLoggerKind sx{.Family = 0, .UnitType = 39};
    struct Case {
        const TLoggerKind *Kind;
        uint8_t BTR0, BTR1, Preset;
    };
    // The pair 0x40,0x14 is preset 4 on dx2 but preset 0 on dx3, and 0x3A,0xC5 is preset 1 on zoz
    // but 4 on dx3, so the table a pair is looked up in depends on the kind.
    const Case cases[] = {
        {&zoz, 0x3A, 0xC2, 0}, {&zoz, 0x3A, 0xC5, 1}, {&sx, 0x3A, 0xCB, 2},  {&sx, 0x3A, 0xD7, 3},
        {&zoz, 0x3A, 0x32, 4}, {&zoz, 0x81, 0x32, 4}, {&dx2, 0x40, 0x32, 0}, {&dx2, 0x80, 0x32, 0},
        {&dx3, 0x81, 0x32, 1}, {&dx2, 0x83, 0x32, 2}, {&dx2, 0x87, 0x32, 3}, {&dx2, 0x88, 0x32, 4},
        {&dx2, 0x40, 0x14, 4}, {&dx3, 0x40, 0x14, 0}, {&dx3, 0x3A, 0xC5, 4},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SetupCodes::BaudRatePreset(*c.Kind, c.BTR0, c.BTR1), c.Preset)
            << int(c.Kind->Family) << " " << int(c.BTR0) << " " << int(c.BTR1);
}

TEST(SetupCodes, LogConditionChannelsMapBetweenModelAndLogger)
{
    struct Case {
        uint8_t Model, Logger;
    };
    // Model channels 0 to 9 and 12 to 15 keep their numbers; 10 and 11 move to 16 and 17, and from
    // 17 up the logger number is the model number plus 15.
    const Case both[] = {{0, 0},   {9, 9},   {12, 12}, {15, 15}, {10, 16},
                         {11, 17}, {16, 28}, {17, 32}, {48, 63}};
    for (const Case &c : both) {
        EXPECT_EQ(SetupCodes::LoggerChannel(c.Model), c.Logger) << int(c.Model);
        EXPECT_EQ(SetupCodes::ModelChannel(c.Logger), c.Model) << int(c.Logger);
    }
    // Model 49 goes out as 64, which does not read back: the logger's range ends at 63.
    EXPECT_EQ(SetupCodes::LoggerChannel(49), 64);
    EXPECT_EQ(SetupCodes::ModelChannel(64), std::nullopt);
    // Model 50 would become 65 and is refused outright.
    EXPECT_EQ(SetupCodes::LoggerChannel(50), std::nullopt);
    // These logger channels have no model number, so a read of them yields no channel.
    for (uint8_t logger : {18, 27, 29, 30, 31})
        EXPECT_EQ(SetupCodes::ModelChannel(logger), std::nullopt) << int(logger);
}

TEST(SetupCodes, ChannelMaskLimitsFollowFamilyEngineeringAndGPSFrame)
{
    struct Case {
        uint8_t Family;
        bool DGPS, Engineering, NewFirmware;
        uint32_t Log, Serial;
    };
    // In every row Serial is Log with 0x08000000 added. Engineering adds 0x04000000; family 1 adds
    // 0xF000; DGPS on family 1 adds 0x00800000; engineering with new firmware on family 1 adds
    // 0x00400000.
    const Case cases[] = {
        {1, true, false, false, 0x118FF3FF, 0x198FF3FF},
        {1, true, true, false, 0x158FF3FF, 0x1D8FF3FF},
        {1, false, false, true, 0x110FF3FF, 0x190FF3FF},
        {1, false, true, true, 0x154FF3FF, 0x1D4FF3FF},
        {1, false, true, false, 0x150FF3FF, 0x1D0FF3FF},
        {0, true, false, true, 0x110F03FF, 0x190F03FF},
        {3, false, true, false, 0x150F03FF, 0x1D0F03FF},
    };
    for (const Case &c : cases) {
        const TLoggerKind kind{
            .Family = c.Family, .Engineering = c.Engineering, .DGPSMenuVisible = c.DGPS};
        const auto [log, serial] = SetupCodes::ChannelMaskLimits(kind, c.NewFirmware);
        EXPECT_EQ(log, c.Log) << int(c.Family) << c.DGPS << c.Engineering << c.NewFirmware;
        EXPECT_EQ(serial, c.Serial);
    }
}
