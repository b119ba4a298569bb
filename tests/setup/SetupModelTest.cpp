/*
 * Checks the setup model's value rules: what a fresh TDAXO_Info holds, which setters refuse
 * values, and how the indexed and character accessors treat their indices. Each test builds its
 * object default-constructed, so every value the accessors return comes from the set calls it
 * makes or from those defaults.
 */
#include "setup/SetupModel.h"

#include <gtest/gtest.h>

#include <limits>

TEST(SetupModel, FreshModelHasSixteenEmptySlotsAndTheDefaultLimits)
{
    TDAXO_Info info;
    EXPECT_EQ(info.FMaxCANChannels, 32);
    EXPECT_EQ(info.FStandardChannelCount, 13);
    EXPECT_EQ(info.FLogChannels | info.FCANLogChannels | info.FSerialChannels |
                  info.FCANSerialChannels,
              0u);
    // Slots are numbered from 1, so slots 1 to 16 exist.
    for (int slot = 1; slot <= 16; ++slot) {
        ASSERT_NE(info.Module(slot), nullptr);
        EXPECT_EQ(info.Module(slot)->FModuleType, 0);
        EXPECT_TRUE(info.Module(slot)->FChannels.empty());
        EXPECT_EQ(info.Module(slot)->FPresent, 0);
    }
    EXPECT_EQ(info.Module(0), nullptr);
    EXPECT_EQ(info.Module(17), nullptr);
}

TEST(SetupModel, KalmanLevelsAboveFourKeepThePreviousLevel)
{
    TSetupGPS gps;
    // Levels 5 and 255 are refused and the earlier 3 and 4 stay.
    gps.SetKalmanVelocityLevel(3);
    gps.SetKalmanVelocityLevel(5);
    gps.SetKalmanPositionLevel(4);
    gps.SetKalmanPositionLevel(255);
    EXPECT_EQ(gps.FKalmanVelocityLevel, 3);
    EXPECT_EQ(gps.FKalmanPositionLevel, 4);
}

TEST(SetupModel, ChannelScaleAndOffsetNeverHoldNaN)
{
    TModuleChannel channel;
    channel.SetScale(std::numeric_limits<float>::quiet_NaN());
    channel.SetOffset(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(channel.GetScale(), 0.0f);
    EXPECT_EQ(channel.GetOffset(), 0.0f);
    // A NaN that reached the field some other way (a loaded block) still reads as 0.
    channel.FScale = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(channel.GetScale(), 0.0f);
}

TEST(SetupModel, IndexedAccessorsIgnoreIndicesOutsideTheirRange)
{
    TModuleChannel channel;
    // Parameters are numbered 1 to 5 and land in FParams[0] to FParams[4]; indices 0 and 6 are
    // ignored on set and read as 0.
    channel.SetParam(1, 11);
    channel.SetParam(5, 55);
    channel.SetParam(6, 66);
    channel.SetParam(0, 7);
    EXPECT_EQ(channel.GetParam(1), 11);
    EXPECT_EQ(channel.GetParam(5), 55);
    EXPECT_EQ(channel.GetParam(0), 0);
    EXPECT_EQ(channel.GetParam(6), 0);
    EXPECT_EQ(channel.FParams, (std::array<int16_t, 5>{11, 0, 0, 0, 55}));

    THalvernModule module;
    // The info byte index goes up to 7 and the config byte index up to 8; the index one past each
    // is ignored.
    module.SetInfoByte(7, 9);
    module.SetInfoByte(8, 1);
    module.SetConfigByte(8, 4);
    module.SetConfigByte(9, 1);
    EXPECT_EQ(module.GetInfoByte(7), 9);
    EXPECT_EQ(module.GetInfoByte(8), 0);
    EXPECT_EQ(module.GetConfigByte(8), 4);
    EXPECT_EQ(module.GetConfigByte(9), 0);

    TSetupCAN can;
    can.SetTxIdent(6, QStringLiteral("307"));
    can.SetTxIdent(7, QStringLiteral("999"));
    QString text = QStringLiteral("kept");
    // An index out of range leaves the output string as it was rather than clearing it.
    can.GetTxIdent(7, text);
    EXPECT_EQ(text, QStringLiteral("kept"));
    can.GetTxIdent(6, text);
    EXPECT_EQ(text, QStringLiteral("307"));
    can.SetTxExtended(7, 1);
    EXPECT_EQ(can.GetTxExtended(7), 0);
    can.SetBTR(2, 9);
    EXPECT_EQ(can.GetBTR(2), 0);
    EXPECT_EQ(can.FBTR, (std::array<uint8_t, 2>{0, 0}));
}

TEST(SetupModel, ChannelNameEndsAtTheFirstZeroAndFillsAllTenCharacters)
{
    TModuleChannel channel;
    const char *full = "Brake_Pres";
    // Name characters are numbered 1 to 10, so all ten letters of "Brake_Pres" fit and character
    // 11 is dropped.
    for (int i = 1; i <= 10; ++i)
        channel.SetNameChar(i, full[i - 1]);
    channel.SetNameChar(11, 'X');
    EXPECT_EQ(channel.Name(), QStringLiteral("Brake_Pres"));
    // A zero at character 6 ends the name there, although characters 7 to 10 are still stored.
    channel.SetNameChar(6, 0);
    EXPECT_EQ(channel.Name(), QStringLiteral("Brake"));
    EXPECT_EQ(channel.GetNameChar(11), 0);
    channel.SetUnitsChar(1, 'b');
    channel.SetUnitsChar(2, 'a');
    channel.SetUnitsChar(3, 'r');
    EXPECT_EQ(channel.Units(), QStringLiteral("bar"));
}
