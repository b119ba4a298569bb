// The set-up windows' decisions without a window: firmware age, rate lists of the unit types,
// the close checks, Tx-identifier fields, the Kalman limits and the ticking rules of the
// channel grids with their counts and CAN-channel limit.
#include <gtest/gtest.h>

#include "setup/ui/ChannelGrid.h"
#include "setup/ui/SetupWindowLogic.h"
#include "setup/ui/SetupWindowTexts.h"

#include "../FakeSetupLink.h"
#include "platform/Notifier.h"
#include "platform/Translations.h"

namespace
{

// For family 0 the version after "V" is read as a number and a letter, and a firmware is old below
// V4.2n: V4.2m and V4.1z are old, V4.2n and V4.3a are not. Family 8 is never old, even with no
// version, and family 3 is not called old but raises the unknown flag.
TEST(SetupWindowLogic, FirmwareAgeComparesNumberThenLetter)
{
    const struct {
        const char *Text;
        uint8_t Family;
        bool Old;
        bool Unknown;
    } cases[] = {
        {"DAXO II V4.2m", 0, true, false},
        {"DAXO II V4.2n", 0, false, false},
        {"DAXO II V4.3a", 0, false, false},
        {"DAXO II V4.1z", 0, true, false},
        {"DAXO", 0, true, false},        // one word: version 0
        {"DAXO II Vxx", 0, true, false}, // no number: version 0, letter code 0
        {"DAXO II V0.1a  ", 8, false, false},
        {"DAXO", 8, false, false},
        {"DAXO II V9.9z", 3, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        // Starts false so each case shows whether the call raised it; of these cases only family 3
        // does.
        bool unknown = false;
        EXPECT_EQ(DXIIFirmwareOld(QString::fromLatin1(c.Text), c.Family, unknown), c.Old);
        EXPECT_EQ(unknown, c.Unknown);
    }
}

TEST(SetupWindowLogic, RateListsFollowTheUnitType)
{
    // Flattens each item into "text=number" so a whole list compares as one string and a wrong
    // pairing shows in the failure text.
    auto texts = [](const std::vector<TRateItem> &items) {
        QStringList out;
        for (const TRateItem &item : items)
            out << item.Text + QLatin1Char('=') + QString::number(item.Number);
        return out.join(QLatin1Char(' ')).toStdString();
    };
    // Each item keeps its Number whatever list it is in, so a shorter list starts above 0: unit 39
    // only loses the last item, while 48 starts at Number 1 and 62 at Number 2.
    EXPECT_EQ(texts(LogRateItems(1)), "20=0 10=1 5=2 2=3 1=4 0.5=5");
    EXPECT_EQ(texts(LogRateItems(39)), "20=0 10=1 5=2 2=3 1=4");
    EXPECT_EQ(texts(LogRateItems(48)), "10=1 5=2 2=3 1=4");
    EXPECT_EQ(texts(LogRateItems(62)), "5=2 2=3 1=4");
    EXPECT_EQ(texts(SerialRateItems(62)), "5=2 2=3 1=4");
    EXPECT_EQ(texts(SerialRateItems(48)), "10=1 5=2 2=3 1=4");

    // The stored number picks the item that carries it; 0 stays on the first item.
    EXPECT_EQ(RateItemIndex(3, 48), 2);
    // Number 0 is carried by no item of type 48's list, which starts at 1, so the index falls back
    // to the first item.
    EXPECT_EQ(RateItemIndex(0, 48), 0);
    // Number 4 is the third item of type 62's list "5=2 2=3 1=4", hence index 2; likewise Number 3
    // is index 2 in type 48's list because that list starts at Number 1.
    EXPECT_EQ(RateItemIndex(4, 62), 2);
    EXPECT_EQ(RateItemIndex(5, 1), 5);
}

TEST(SetupWindowLogic, StopDelayListKnowsItsFiveValues)
{
    // Each of the five indices maps to a delay and back to the same index.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(StopDelayIndex(StopDelayOfIndex(i)), i);
    EXPECT_EQ(StopDelayOfIndex(3), 100);
    // A delay that is none of the five falls back to index 0.
    EXPECT_EQ(StopDelayIndex(7), 0);
}

TEST(SetupWindowLogic, CloseChecksCountCANChannelsAndLoading)
{
    TDAXO_Info info;
    info.SetMaxCANChannels(16);
    TLoggerKind kind;
    // Exactly 100.000 % is not over the limit, so this text adds no loading error in the cases
    // that use it.
    const QString fine = QStringLiteral("100.000%     Log Channel Usage");

    // A CAN count equal to the maximum of 16 is still accepted.
    info.SetCANLogCount(16);
    TCloseCheck check = CheckClose(info, kind, fine);
    EXPECT_FALSE(check.Refuse);
    EXPECT_TRUE(check.Error.isEmpty());

    // One over the maximum refuses the close, with a warning naming the limit.
    info.SetCANLogCount(17);
    check = CheckClose(info, kind, fine);
    EXPECT_TRUE(check.Refuse);
    EXPECT_TRUE(
        check.Warning.startsWith(QStringLiteral("Number of CAN channels to log cannot exceed 16")));
    // The Kalman hint is only added once a Kalman velocity level is set.
    EXPECT_FALSE(check.Warning.contains(QStringLiteral("Kalman")));
    info.FSetupTabInfo.FGPS.SetKalmanVelocityLevel(2);
    EXPECT_TRUE(CheckClose(info, kind, fine).Warning.contains(QStringLiteral("disable Kalman")));

    // Above 100 % only warns, and a text without "%" counts as nothing.
    info.SetCANLogCount(0);
    // 0.001 over 100 % already gives an error, but loading only warns and never refuses on its
    // own.
    check = CheckClose(info, kind, QStringLiteral("100.001%     Log Channel Usage"));
    EXPECT_FALSE(check.Refuse);
    EXPECT_TRUE(check.Error.startsWith(QStringLiteral("Processor loading exceeds 100%")));
    EXPECT_FALSE(check.Error.contains(QStringLiteral("Kalman")));
    // For unit type 39 the loading error also points the user at the GPS set-up page.
    kind.UnitType = 39;
    check = CheckClose(info, kind, QStringLiteral("150.000%"));
    EXPECT_TRUE(check.Error.contains(QStringLiteral("Setup -> GPS")));
    // With no "%" in the text the loading reads as nothing, so even "150.000" gives no error.
    EXPECT_TRUE(CheckClose(info, kind, QStringLiteral("150.000 Log")).Error.isEmpty());
}

TEST(SetupWindowLogic, LoadingTextHasThreeDecimals)
{
    // 15 of 45 is 33.333 %; a capacity of 0 gives 0.000 % instead of a division by zero.
    EXPECT_EQ(ChannelLoadingText(15, 45), QStringLiteral("33.333%     Log Channel Usage"));
    EXPECT_EQ(ChannelLoadingText(3, 0), QStringLiteral("0.000%     Log Channel Usage"));
    // 46 of 45 is 102.2222…, which the text rounds to three decimals, and LoadingPercent reads
    // back 102.222 from it.
    EXPECT_DOUBLE_EQ(LoadingPercent(ChannelLoadingText(46, 45)), 102.222);
}

TEST(SetupWindowLogic, TxIdentifierFieldsReadOrAreRefused)
{
    // Standard identifiers reach 7FF and extended ones 1FFFFFFF; a larger value is clamped and
    // stored as eight upper-case hex digits with Limited set, while an in-range value keeps the
    // text as typed, so "7ff" stays lower case.
    const struct {
        const char *Text;
        bool Extended;
        const char *Stored; // null: the field does not read
        bool Limited;
    } cases[] = {
        {"301", false, "301", false},          {"7ff", false, "7ff", false},
        {"800", false, "000007FF", true},      {"800", true, "800", false},
        {"1FFFFFFF", true, "1FFFFFFF", false}, {"FFFFFFFF", true, "1FFFFFFF", true},
        {"", false, nullptr, false},           {"12G", false, nullptr, false},
        {"123456789", true, nullptr, false},   {"-1", false, nullptr, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        // Empty text, a non-hex digit, more than eight digits or a sign make the field unreadable
        // rather than clamped.
        const auto field = ParseTxIdent(QString::fromLatin1(c.Text), c.Extended);
        // Asserted so the value is only read below when parsing succeeded.
        ASSERT_EQ(field.has_value(), c.Stored != nullptr);
        if (field) {
            EXPECT_EQ(field->Stored, QString::fromLatin1(c.Stored));
            EXPECT_EQ(field->Limited, c.Limited);
        }
    }
}

TEST(SetupWindowLogic, PresetBitRatesSetTheRegistersOfTheLoggersOwnController)
{
    // The register pair follows the unit's controller, not just the family: family 0 with unit 20
    // differs from family 0 with units 39 or 58, whose 1 MBit pair equals family 9's, and family
    // 2's 1 MBit pair equals family 0's unit-20 one. Index 4 and an index outside the list give no
    // preset at all.
    const struct {
        const char *Name;
        uint8_t Family;
        int32_t Unit;
        int Index;
        std::optional<std::array<uint8_t, 2>> Registers;
    } cases[] = {
        {"DX II 1 MBit", 0, 20, 0, std::array<uint8_t, 2>{128, 50}},
        {"DX II 125 KBit", 0, 20, 3, std::array<uint8_t, 2>{135, 50}},
        {"DX3 1 MBit", 1, 22, 0, std::array<uint8_t, 2>{64, 20}},
        {"DX3 500 KBit", 1, 22, 1, std::array<uint8_t, 2>{129, 50}},
        {"DX3SS 1 MBit", 2, 25, 0, std::array<uint8_t, 2>{128, 50}},
        {"SX/SL 1 MBit", 0, 39, 0, std::array<uint8_t, 2>{58, 194}},
        {"SX/SL 250 KBit", 0, 58, 2, std::array<uint8_t, 2>{58, 203}},
        {"ZOZ-UD 1 MBit", 9, 40, 0, std::array<uint8_t, 2>{58, 194}},
        {"ZOZ-UD 125 KBit", 9, 40, 3, std::array<uint8_t, 2>{58, 215}},
        {"Other", 1, 22, 4, std::nullopt},
        {"no such item", 0, 20, -1, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TLoggerKind kind;
        kind.Family = c.Family;
        kind.UnitType = c.Unit;
        EXPECT_EQ(SetupCodes::PresetBusTiming(kind, c.Index), c.Registers);
    }
}

TEST(SetupWindowLogic, KalmanLevelsNarrowTheCANChannels)
{
    // For unit 48 a velocity level of 1, or velocity and position both 4, cuts the CAN maximum
    // from 24 to 16 and the standard count from 13 to 9; in the other cases shown the standard
    // count stays 13 and only the CAN maximum changes with unit and levels.
    const struct {
        int32_t Unit;
        uint8_t Velocity;
        uint8_t Position;
        uint8_t Max;
        uint8_t Standard;
    } cases[] = {
        {48, 1, 0, 16, 9},  {48, 4, 4, 16, 9},  {48, 0, 0, 24, 13},
        {41, 0, 2, 10, 13}, {58, 0, 0, 20, 13}, {36, 3, 0, 10, 13},
    };
    for (const auto &c : cases) {
        const TKalmanLimits limits = KalmanLimits(c.Unit, c.Velocity, c.Position);
        EXPECT_EQ(limits.MaxCANChannels, c.Max) << c.Unit;
        EXPECT_EQ(limits.StandardChannelCount, c.Standard) << c.Unit;
    }
}

// The ticks over a model with one module of four channels; the relay's messages are counted.
class TicksTest : public ::testing::Test
{
protected:
    // Module slot 1 gets serial 1002 and four channels, only the first three named A, B and C, so
    // the fourth is the nameless one; grid 0 gets a matching empty row per channel, and a CAN
    // limit of 2 makes the third tick hit it.
    TicksTest() : Scope(Notes)
    {
        THalvernModule &module = *Info.Module(1);
        module.FModuleType = 5;
        module.FSerial = 1002;
        module.FPresent = 1;
        module.FChannels.resize(4);
        for (int i = 0; i < 3; ++i)
            module.FChannels[size_t(i)].SetNameChar(1, char('A' + i));
        Modules.Grids[0].assign(4, TModuleGridRow{});
        Info.SetMaxCANChannels(2);
    }

    TRecordingNotifier Notes;
    // Built from Notes in the initialiser, which works only because Notes is declared first; the
    // notices the tests check arrive in Notes while the fixture lives.
    TNotifierScope Scope;
    TDAXO_Info Info;
    TFakeSetupLink Link;
    // Relay, Modules and Ticks each hold Info, Link or each other, so they are declared after
    // those members and built in that order.
    TModuleRelay Relay{Info, Link, 0x48564C4E};
    TModuleScan Modules{Info, Link, Relay, TLoggerKind{}};
    TChannelTicks Ticks{Info, Modules, nullptr};
};

TEST(SetupWindowLogic, GPSEngineSerialLineTakesTheThirdAndFifthFields)
{
    // The serial text joins the third and fifth comma fields, "1" and "04" here; a missing fifth
    // field leaves only the third, and a missing third shows "---".
    EXPECT_EQ(GPSEngineSerialText(QStringLiteral("$>JI,311,1,7,04,01/01/2010\r\n")),
              QStringLiteral("Serial number : 1,04"));
    EXPECT_EQ(GPSEngineSerialText(QStringLiteral("$>JI,311,1,7")),
              QStringLiteral("Serial number : 1"));
    EXPECT_EQ(GPSEngineSerialText(QStringLiteral("$>JI,311")),
              QStringLiteral("Serial number : ---"));
}

TEST(SetupWindowLogic, DualAntennaVersionsReadAndCompareByNumber)
{
    // "V01.02 B0188" becomes "01.02.0188"; the match ignores case and stops at the build digits,
    // so a trailing "x" is dropped.
    EXPECT_EQ(DualAntennaVersion(QStringLiteral("DX20SL V01.02 B0188 ")),
              QStringLiteral("01.02.0188"));
    EXPECT_EQ(DualAntennaVersion(QStringLiteral("dx20sl v01.01 b0187x")),
              QStringLiteral("01.01.0187"));
    // Without the "V" before the numbers no version is read.
    EXPECT_FALSE(DualAntennaVersion(QStringLiteral("DX20SL 01.02 B0188")).has_value());

    const struct {
        const char *Version;
        const char *Reference;
        bool NewEnough;
    } cases[] = {
        {"01.01.0187", "01.01.0188", false}, {"01.01.0188", "01.01.0188", true},
        {"01.02.0000", "01.01.0188", true},  {"02.00.0000", "01.02.0000", true},
        {"01.01.9999", "01.02.0000", false}, {"01.0x.0188", "01.01.0188", false},
        {"01.02", "01.01.0188", false},
    };
    // Parts compare as numbers from the left, so 01.01.9999 is below 01.02.0000 because the second
    // part decides first; a part that is not a number, or a version with fewer than three parts,
    // is never new enough.
    for (const auto &c : cases)
        EXPECT_EQ(VersionAtLeast(QLatin1String(c.Version), QLatin1String(c.Reference)), c.NewEnough)
            << c.Version;

    // Fields split at commas and spaces, a quoted field keeps its inner space, and the trailing CR
    // LF is dropped.
    EXPECT_EQ(EngineReplyFields(QStringLiteral("$>JI,311,\"a b\",7 x\r\n")),
              (QStringList{"$>JI", "311", "a b", "7", "x"}));
}

TEST_F(TicksTest, ModuleLogBoxKeepsCountsFlagsAndSerialBoxTogether)
{
    using R = TChannelTicks::TResult;
    // The Serial cell of a channel stays read-only until its Log box is ticked.
    EXPECT_FALSE(Ticks.ModuleCellEditable(1, 0, true)); // Serial waits for Log
    EXPECT_EQ(Ticks.SetModuleSerial(1, 0, true), R::NotEditable);

    // A Log tick sets the channel's 0x80 flag, raises both the CAN and the logged-channel counts,
    // and marks the channels changed.
    EXPECT_EQ(Ticks.SetModuleLog(1, 0, true), R::Changed);
    EXPECT_EQ(Info.Module(1)->FChannels[0].GetFlags() & 0x80, 0x80);
    EXPECT_EQ(Info.FCANLogCount, 1);
    EXPECT_EQ(Info.FLogCount, 1);
    EXPECT_EQ(Info.FChannelsChanged, 1);
    EXPECT_EQ(Ticks.SetModuleSerial(1, 0, true), R::Changed);
    EXPECT_TRUE(Modules.Grids[0][0].Serial);

    // A nameless channel and the limit refuse and leave everything as it was.
    EXPECT_EQ(Ticks.SetModuleLog(1, 3, true), R::NoName);
    EXPECT_EQ(Ticks.SetModuleLog(1, 1, true), R::Changed);
    // With the limit of 2 reached by A and B, C is refused and neither its grid row nor the count
    // moves.
    EXPECT_EQ(Ticks.SetModuleLog(1, 2, true), R::TooManyCAN);
    EXPECT_FALSE(Modules.Grids[0][2].Log);
    EXPECT_EQ(Info.FCANLogCount, 2);

    // Clearing the Log box takes the Serial box with it.
    EXPECT_EQ(Ticks.SetModuleLog(1, 0, false), R::Changed);
    EXPECT_FALSE(Modules.Grids[0][0].Serial);
    EXPECT_EQ(Info.Module(1)->FChannels[0].GetFlags() & 0x80, 0);
    EXPECT_EQ(Info.FCANLogCount, 1);
    EXPECT_EQ(Info.FLogCount, 1);
}

TEST_F(TicksTest, LogConditionsKeepNamingTheirChannelWhenTheDX3sLoggedChannelsChange)
{
    // Channels A, B, C of slot 1 logged: the DX3 numbers them 17, 18, 19 in its conditions.
    // Condition rows: on A, on B, on C, on B again, on speed (4), on the trigger time (16).
    const std::array<uint8_t, 6> before{17, 18, 19, 18, 4, 16};
    // Logged module channels are numbered from 17 in slot order, so unticking one clears the
    // conditions on it and moves every later one down by one: unticking B clears both conditions
    // on 18 and turns 19 into 18. Numbers below 17, such as speed (4) and the trigger time (16),
    // never move, and family 0 leaves all conditions alone.
    const struct {
        const char *Name;
        uint8_t Family;
        int Row;     // the channel whose Log box changes
        bool Ticked; // its new state
        std::array<uint8_t, 6> After;
        int Cleared;
    } cases[] = {
        {"DX3, third channel unticked", 1, 2, false, {17, 18, 0, 18, 4, 16}, 1},
        {"DX3, second channel unticked", 1, 1, false, {17, 0, 18, 0, 4, 16}, 2},
        {"DX3, first channel unticked", 1, 0, false, {0, 17, 18, 17, 4, 16}, 1},
        {"DX3, channel D ticked after them", 1, 3, true, {17, 18, 19, 18, 4, 16}, 0},
        {"DX II: no conditions", 0, 1, false, {17, 18, 19, 18, 4, 16}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TLoggerKind kind;
        kind.Family = c.Family;
        Modules.SetKind(kind);
        // D is named and the limit raised to 4 so that ticking D in the fourth case is allowed.
        Info.Module(1)->FChannels[3].SetNameChar(1, 'D');
        Info.SetMaxCANChannels(4);
        // Each pass starts again from A, B and C logged, since the previous case changed the
        // ticks, flags and count.
        for (int row = 0; row < 4; ++row) {
            Modules.Grids[0][size_t(row)].Log = row < 3;
            Info.Module(1)->FChannels[size_t(row)].SetFlags(row < 3 ? 0x80 : 0);
        }
        Info.SetCANLogCount(3);
        for (size_t k = 0; k < before.size(); ++k)
            Info.FLogOptions.FSettings[k] = {before[k], 3, 1.5f};
        // Cleared so the notice count below belongs to this case only.
        Notes.Notices.clear();

        // Goes through the grid model like a click; the model's row 1 shows channel A, so channel
        // rows sit one below their grid rows.
        TChannelGridModel grid(Ticks, Info, Modules, 1, false, false);
        const Qt::CheckState state = c.Ticked ? Qt::Checked : Qt::Unchecked;
        ASSERT_TRUE(grid.setData(grid.index(c.Row + 1, TChannelGridModel::LogColumn), state,
                                 Qt::CheckStateRole));
        for (size_t k = 0; k < before.size(); ++k) {
            const TDAXO3LogSettings &condition = Info.FLogOptions.FSettings[k];
            EXPECT_EQ(condition.FChannel, c.After[k]) << "condition " << k + 1;
            const bool cleared = c.After[k] == 0;
            EXPECT_EQ(condition.FCondition, cleared ? 0 : 3) << "condition " << k + 1;
            EXPECT_EQ(condition.FValue, cleared ? 0.0f : 1.5f) << "condition " << k + 1;
        }
        // One notice per cleared condition rather than per channel: unticking B clears two
        // conditions and gives two notices.
        EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Info),
                  QStringList(c.Cleared, QStringLiteral("This channel was being used as a log "
                                                        "condition.  It has now been cleared")));
    }

    // Ticking a channel before a logged one moves that one's conditions along with it.
    TLoggerKind dx3;
    dx3.Family = 1;
    Modules.SetKind(dx3);
    for (int row = 0; row < 4; ++row) {
        Modules.Grids[0][size_t(row)].Log = row >= 2;
        Info.Module(1)->FChannels[size_t(row)].SetFlags(row >= 2 ? 0x80 : 0);
    }
    Info.SetCANLogCount(2);
    Info.FLogOptions.FSettings[0] = {17, 3, 1.5f}; // C
    Info.FLogOptions.FSettings[1] = {18, 3, 1.5f}; // D
    // Ticking A ahead of C and D makes A number 17, so the conditions on C and D move from 17 and
    // 18 to 18 and 19, and none is cleared.
    EXPECT_EQ(Ticks.SetModuleLog(1, 0, true), TChannelTicks::TResult::Changed);
    EXPECT_EQ(Info.FLogOptions.FSettings[0].FChannel, 18);
    EXPECT_EQ(Info.FLogOptions.FSettings[1].FChannel, 19);
    EXPECT_EQ(Ticks.ClearedConditions(), 0);
}

TEST_F(TicksTest, LogConditionsFollowTheirChannelsWhenTheSlotsTakeTheGridOrder)
{
    // The logger's slots: "Far" of module 5000 (on no bus), A, a channel module 1002 does not
    // have, B. The DX3 numbers them 17 to 20 in its conditions, which the grid lists as
    // A, B (module slot 1), Far (module slot 2).
    auto slotRecord = [](const char *name, uint32_t serial, uint8_t channel) {
        // Each slot record is 26 bytes: the name padded with zeros to 10 bytes, 9 zero bytes, the
        // module serial low byte first, the channel number, a zero and a final 4.
        QByteArray r = QByteArray(name).leftJustified(10, '\0') + QByteArray(9, '\0');
        for (int b = 0; b < 4; ++b)
            r.append(char((serial >> (8 * b)) & 0xFF));
        return r + char(channel) + '\0' + char(4);
    };
    const QByteArray records[] = {slotRecord("Far", 5000, 0), slotRecord("A", 1002, 0),
                                  slotRecord("Gone", 1002, 7), slotRecord("B", 1002, 1)};
    // Records go into the fake link's image at 1536 plus 26 bytes per slot, where reading the
    // logged CAN channels below finds them.
    for (int i = 0; i < 4; ++i)
        Link.Image.replace(1536 + 26 * i, 26, records[i]);
    TLoggerKind dx3;
    dx3.Family = 1;
    Modules.SetKind(dx3);
    Info.SetMaxCANChannels(8);
    // Module 1 gets four channels and all four slots are marked logged before the slots are read
    // back.
    Info.Module(1)->FChannelCount = 4;
    Info.FCANLogChannels = 0b1111;
    Modules.ReadCANLogChannels();
    Info.SetChannelsChanged(0);
    // These numbers follow the slot order just read: Far is 17, A 18, Gone 19 and B 20.
    const std::array<uint8_t, 5> before{18, 17, 19, 20, 4}; // A, Far, Gone, B, speed
    for (size_t k = 0; k < before.size(); ++k)
        Info.FLogOptions.FSettings[k] = {before[k], 3, 1.5f};
    // Until the ticks change, the conditions' window lists the channels as the logger has them.
    EXPECT_EQ(Modules.LoggedChannelNames(), (QStringList{"Far", "A", "Gone", "B"}));

    // Ticking C rewrites the slots in grid order; a condition on the channel no row holds goes.
    EXPECT_EQ(Ticks.SetModuleLog(1, 2, true), TChannelTicks::TResult::Changed);
    EXPECT_EQ(Ticks.ClearedConditions(), 1);
    const QStringList names = Modules.LoggedChannelNames();
    EXPECT_EQ(names, (QStringList{"A", "B", "C", "Far"}));
    // Writing the slots back lets the check below find each surviving condition's channel name in
    // the image at its new place.
    ASSERT_TRUE(Modules.WriteCANLogChannels(false));
    // A name means the condition must now point at that channel wherever it landed, an empty name
    // means it was cleared, and a non-zero Channel is a number that must stay as it was.
    const struct {
        const char *Name; // empty: cleared
        uint8_t Channel;
    } after[] = {{"A", 0}, {"Far", 0}, {"", 0}, {"B", 0}, {"", 4}};
    for (size_t k = 0; k < std::size(after); ++k) {
        SCOPED_TRACE(k);
        const TDAXO3LogSettings &condition = Info.FLogOptions.FSettings[k];
        if (after[k].Channel != 0) {
            EXPECT_EQ(condition.FChannel, after[k].Channel);
            continue;
        }
        if (*after[k].Name == '\0') {
            EXPECT_EQ(condition.FChannel, 0);
            EXPECT_EQ(condition.FCondition, 0);
            continue;
        }
        ASSERT_GE(condition.FChannel, 17);
        // The slot index is the condition number less 17; A is now first, so its condition reads
        // 17 and its record sits at offset 1536.
        const int place = condition.FChannel - 17;
        EXPECT_EQ(names.value(place), QLatin1String(after[k].Name));
        EXPECT_EQ(Link.Image.mid(1536 + 26 * place, 10),
                  QByteArray(after[k].Name).leftJustified(10, '\0'));
    }
}

TEST_F(TicksTest, ModuleKnownOnlyFromTheLogListLosesChannelsButGainsNone)
{
    // A module that is not present but has a logged row is known only from the log list.
    Info.Module(1)->SetPresent(0);
    Modules.Grids[0][1].Log = true;
    Info.SetCANLogCount(1);
    Info.SetLogCount(1);
    // Such a module refuses new ticks in either column.
    EXPECT_EQ(Ticks.SetModuleLog(1, 0, true), TChannelTicks::TResult::NotEditable);
    EXPECT_EQ(Ticks.SetModuleSerial(1, 1, true), TChannelTicks::TResult::NotEditable);
    EXPECT_FALSE(Modules.Grids[0][1].Serial);

    TChannelGridModel grid(Ticks, Info, Modules, 1, false, false);
    // Clearing the column still unticks its logged row and takes the CAN count down to 0.
    grid.SetColumn(TChannelGridModel::LogColumn, false);
    EXPECT_FALSE(Modules.Grids[0][1].Log);
    EXPECT_EQ(Info.FCANLogCount, 0);
}

TEST_F(TicksTest, CheckAllTicksInRowOrderUntilTheLimitAndWarnsForEachFurtherChannel)
{
    Info.Module(1)->FChannels[3].SetNameChar(1, 'D');
    TChannelGridModel grid(Ticks, Info, Modules, 1, false, false);
    int changes = 0;
    QObject::connect(&grid, &TChannelGridModel::LoggedChannelsChanged, [&] { ++changes; });
    // Check-all ticks A and B, then refuses C and D at the limit of 2 with one warning each, and
    // signals a change only for the two ticks.
    grid.SetColumn(TChannelGridModel::LogColumn, true);
    EXPECT_TRUE(Modules.Grids[0][0].Log);
    EXPECT_TRUE(Modules.Grids[0][1].Log);
    EXPECT_FALSE(Modules.Grids[0][2].Log);
    EXPECT_FALSE(Modules.Grids[0][3].Log);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Warning).size(), 2);
    // Grid row 3 is channel C, left unticked by the limit.
    EXPECT_EQ(grid.data(grid.index(3, TChannelGridModel::LogColumn), Qt::CheckStateRole),
              QVariant(Qt::Unchecked));
    EXPECT_EQ(grid.data(grid.index(1, 0), Qt::DisplayRole).toString(), QStringLiteral("A"));
}

TEST(StandardGridModel, RowsMapToTheirMaskBitsAndSerialBoxesOfGPSRowsAreFixed)
{
    TDAXO_Info info;
    info.SetLogChannels((1u << 28) | (1u << 16));
    info.SetLogCount(2);
    TFakeSetupLink link;
    TModuleRelay relay(info, link, 0);
    TModuleScan scan(info, link, relay, TLoggerKind{});
    TChannelTicks ticks(info, scan, nullptr);
    TChannelGridModel grid(ticks, info, scan, 0, false, false);

    const int log = TChannelGridModel::LogColumn;
    const int serial = TChannelGridModel::SerialColumn;
    // The standard grid has 19 rows, and rows map to mask bits that are not in row order: row 8 is
    // bit 28, row 12 bit 16 and row 9 bit 7.
    EXPECT_EQ(grid.rowCount(), 19);
    EXPECT_EQ(grid.data(grid.index(8, log), Qt::CheckStateRole), QVariant(Qt::Checked));  // bit 28
    EXPECT_EQ(grid.data(grid.index(12, log), Qt::CheckStateRole), QVariant(Qt::Checked)); // bit 16
    EXPECT_EQ(grid.data(grid.index(9, log), Qt::CheckStateRole), QVariant(Qt::Unchecked));
    // Rows 14 and 15 stay empty, and the engineering row only shows with its flag.
    EXPECT_FALSE(grid.data(grid.index(14, log), Qt::CheckStateRole).isValid());
    EXPECT_FALSE(grid.data(grid.index(16, log), Qt::CheckStateRole).isValid());
    // Row 4's Serial box stays disabled and refuses a tick, while row 9's is enabled.
    EXPECT_FALSE(grid.flags(grid.index(4, serial)) & Qt::ItemIsEnabled);
    EXPECT_TRUE(grid.flags(grid.index(9, serial)) & Qt::ItemIsEnabled);
    EXPECT_FALSE(grid.setData(grid.index(4, serial), Qt::Checked, Qt::CheckStateRole));

    // Ticking row 9 sets bit 7 and raises the logged count from 2 to 3.
    ASSERT_TRUE(grid.setData(grid.index(9, log), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(info.FLogChannels & (1u << 7), 1u << 7);
    EXPECT_EQ(info.FLogCount, 3);
    ASSERT_TRUE(grid.setData(grid.index(9, serial), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(info.FSerialChannels, 1u << 7);

    // Clearing the column empties the mask and zeroes the count; ticking it all then logs 13
    // channels but leaves the engineering bit clear, since that row is hidden without its flag.
    grid.SetColumn(log, false);
    EXPECT_EQ(info.FLogChannels, 0u);
    EXPECT_EQ(info.FLogCount, 0);
    grid.SetColumn(log, true);
    EXPECT_EQ(info.FLogCount, 13);
    EXPECT_EQ(info.FLogChannels & (1u << StandardGrid::EngineeringBit), 0u);

    // The yaw-rate rows: a Serial box only beside a ticked Log box, cleared with it.
    TChannelGridModel yaw(ticks, info, scan, TChannelGridModel::YawGrid, false, false);
    // The yaw grid has five rows, with row 1 captioned "Yaw Rate" and row 2 standing for bit 19.
    EXPECT_EQ(yaw.rowCount(), 5);
    EXPECT_EQ(yaw.data(yaw.index(1, 0), Qt::DisplayRole).toString(), QStringLiteral("Yaw Rate"));
    EXPECT_FALSE(yaw.setData(yaw.index(2, serial), Qt::Checked, Qt::CheckStateRole));
    ASSERT_TRUE(yaw.setData(yaw.index(2, log), Qt::Checked, Qt::CheckStateRole));
    ASSERT_TRUE(yaw.setData(yaw.index(2, serial), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(info.FSerialChannels & (1u << 19), 1u << 19);
    EXPECT_EQ(info.FLogCount, 14);
    // Unticking Log on row 2 clears its serial bit too, and the count returns from 14 to 13.
    ASSERT_TRUE(yaw.setData(yaw.index(2, log), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(info.FSerialChannels & (1u << 19), 0u);
    EXPECT_EQ(info.FLogChannels & (1u << 19), 0u);
    EXPECT_EQ(info.FLogCount, 13);

    // With the engineering flag set, row 16 gets a box.
    TChannelGridModel engineering(ticks, info, scan, 0, true, false);
    EXPECT_TRUE(engineering.data(engineering.index(16, log), Qt::CheckStateRole).isValid());
}

TEST(DX3Firmware, VersionGatesTheGroupsAndBoxesTheWindowOffers)
{
    // For family 1 the version unlocks features in steps: serial output from 1.05, GPS
    // optimisation and extended identifiers from 1.08, the Kalman filter from 1.09, speed quality
    // from 2.03, and Old stays set below 1.10. An unreadable version turns all of them off, and
    // "DX3SS" in the label moves family 1 to 2.
    const struct {
        const char *Label;
        uint8_t Family;
        uint8_t FamilyAfter;
        bool Old, Serial, Optimisation, Kalman, SpeedQuality, Extended, Ident7;
    } cases[] = {
        {"DAXO3 V01.01 Build0001", 1, 1, true, false, false, false, false, false, false},
        {"DAXO3 V01.05 Build0001", 1, 1, true, true, false, false, false, false, false},
        {"DAXO3 V01.08 Build0001", 1, 1, true, true, true, false, false, true, false},
        {"DAXO3 V01.09 Build0001", 1, 1, true, true, true, true, false, true, false},
        {"DAXO3 V01.10 Build0001", 1, 1, false, true, true, true, false, true, false},
        {"DAXO3 V02.02 Build0001", 1, 1, false, true, true, true, false, true, false},
        {"DAXO3 V02.03 Build0001", 1, 1, false, true, true, true, true, true, false},
        {"DAXO3 Vxx.yy", 1, 1, true, false, false, false, false, false, false},
        {"DAXO3 V02.10 DX3SS", 1, 2, false, true, true, true, true, true, false},
        // The ZOZ-UD's version stands two characters later; its groups stay hidden and its
        // identifiers all take 29 bits whatever the version.
        {"ZOZ-UD V00.90 B0090", 9, 9, true, false, false, false, false, true, true},
        {"ZOZ-UD V03.10 B0310", 9, 9, false, false, false, false, false, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Label);
        const TDX3Firmware f = DX3Firmware(QLatin1String(c.Label), c.Family);
        EXPECT_EQ(f.Family, c.FamilyAfter);
        EXPECT_EQ(f.Old, c.Old);
        EXPECT_EQ(f.SerialOutput, c.Serial);
        EXPECT_EQ(f.GPSOptimisation, c.Optimisation);
        EXPECT_EQ(f.KalmanFilter, c.Kalman);
        EXPECT_EQ(f.SpeedQuality, c.SpeedQuality);
        EXPECT_EQ(f.ExtendedIds, c.Extended);
        EXPECT_EQ(f.Identifier7, c.Ident7);
    }
    // The version reads as a decimal number, so "V02.40" gives 2.40.
    EXPECT_DOUBLE_EQ(DX3Firmware(QStringLiteral("DAXO3 V02.40 B0412"), 1).Version, 2.40);
    EXPECT_DOUBLE_EQ(DX3Firmware(QStringLiteral("ZOZ-UD V03.10 B0310"), 9).Version, 3.10);
}

TEST(DX3Firmware, BuildTestComparesTheThreeNumbersWithTheReference)
{
    // A build is new when it reaches V02.09 Build0007, compared version first: V02.10 Build0001
    // passes and V02.08 Build9999 fails. The text may be any case, families 1 and 2 take part
    // while 0 and 9 never pass, and a text without a Build number or an empty one fails.
    const struct {
        const char *Text;
        uint8_t Family;
        bool New;
    } cases[] = {
        {"DAXO3 V02.09 Build0007", 1, true},
        {"DAXO3 V02.09 Build0006", 1, false},
        {"DAXO3 V02.10 Build0001", 1, true},
        {"DAXO3 V03.00 Build0000", 2, true},
        {"DAXO3 V02.08 Build9999", 1, false},
        {"daxo3 v02.09 build0012", 1, true},
        {"DAXO3 V02.09 Build0007", 0, false},
        {"DAXO3 V02.09 Build0007", 9, false},
        {"DAXO3 V02.40 B0412", 1, false}, // no build: two numbers only
        {"", 1, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CheckDAXO3Build(QLatin1String(c.Text), c.Family), c.New)
            << c.Text << " family " << int(c.Family);
}

TEST(DX3Firmware, BusOperationHelpSpeaksTheLanguageAndTheEditionsName)
{
    // The help joins the title, each caption with its description and blank lines between, all
    // with CR LF; edition 0 names the logger "DAXO".
    EXPECT_EQ(CANBusOperationHelp(QStringLiteral("CAN Bus Operation"), QStringLiteral("Internal"),
                                  QStringLiteral("External"), LanguageEnglish, 0),
              QStringLiteral("CAN Bus Operation\r\n\r\nInternal\r\nDAXO receives and transmits "
                             "CAN, for use with external DAXO modules\r\n\r\nExternal\r\nDAXO "
                             "transmits CAN only"));
    // Edition 3 in Italian names it "QOR Box" in both descriptions and leaves "DAXO" out
    // altogether.
    const QString italian =
        CANBusOperationHelp(QStringLiteral("Funzionamento bus CAN"), QStringLiteral("Interno"),
                            QStringLiteral("Esterno"), LanguageItalian, 3);
    EXPECT_TRUE(italian.contains(
        QStringLiteral("QOR Box riceve e trasmette CAN per uso con moduli QOR Box esterni")))
        << italian.toStdString();
    EXPECT_TRUE(italian.endsWith(QStringLiteral("Esterno\r\nQOR Box trasmette solo CAN")));
    EXPECT_FALSE(italian.contains(QStringLiteral("DAXO")));
    // The German description is chosen by the language alone, whatever the captions passed in.
    EXPECT_TRUE(CANBusOperationHelp(QStringLiteral("x"), QStringLiteral("a"), QStringLiteral("b"),
                                    LanguageGerman, 0)
                    .contains(QStringLiteral("DAXO empfängt und überträgt CAN zur Verwendung "
                                             "mit externen DAXO-Modulen")));
}

// Row 10 (bit 8) is worded by the window: the DX3 and Lite windows have their own caption.
TEST(StandardGridModel, TheGPSLongitudinalRowIsWordedByItsWindow)
{
    TDAXO_Info info;
    info.SetLogChannels(1u << 8);
    TFakeSetupLink link;
    TModuleRelay relay(info, link, 0);
    TModuleScan scan(info, link, relay, TLoggerKind{});
    TChannelTicks ticks(info, scan, nullptr);
    const struct {
        const char *Window;
        bool DX3, Lite;
        int Language;
        const char *Caption;
    } cases[] = {
        {"DX II", false, false, LanguageEnglish, "GPS Longacc"},
        {"DX3", true, false, LanguageEnglish, "GPS Longac"},
        {"Lite", false, true, LanguageEnglish, "GPS Longac"},
        {"Lite", false, true, LanguageItalian, "Acc. long. GPS"},
        {"DX3", true, false, LanguageGerman, "GPS-Längsbeschl."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Window);
        SCOPED_TRACE(c.Language);
        // The language is global, so it is set for each case and put back to English after the
        // loop so later tests see English texts.
        SetLanguage(c.Language);
        TStandardRows rows;
        rows.DX3 = c.DX3;
        rows.Lite = c.Lite;
        ticks.SetStandardRows(rows);
        TChannelGridModel grid(ticks, info, scan, 0, false, false);
        // In English the DX II grid says "GPS Longacc" while the DX3 and Lite grids say "GPS
        // Longac"; other languages take their own wording.
        EXPECT_EQ(grid.data(grid.index(10, 0), Qt::DisplayRole).toString(),
                  QString::fromUtf8(c.Caption));
        // Only the caption changes: the box still follows bit 8.
        EXPECT_EQ(grid.data(grid.index(10, TChannelGridModel::LogColumn), Qt::CheckStateRole),
                  QVariant(Qt::Checked));
        // Its neighbours keep the common wording.
        EXPECT_EQ(grid.data(grid.index(11, 0), Qt::DisplayRole).toString(),
                  SetupWindowText("IDS_GPSLATACC"));
    }
    SetLanguage(LanguageEnglish);
}

TEST(StandardGridModel, TheDX3GridShowsItsReceiverRowsWhereTheyAreAvailable)
{
    TDAXO_Info info;
    info.SetLogChannels((1u << 24) | (1u << 22));
    TFakeSetupLink link;
    TModuleRelay relay(info, link, 0);
    TModuleScan scan(info, link, relay, TLoggerKind{});
    TChannelTicks ticks(info, scan, nullptr);
    TStandardRows rows;
    rows.DX3 = true;
    ticks.SetStandardRows(rows);
    TChannelGridModel grid(ticks, info, scan, 0, false, false);
    const int log = TChannelGridModel::LogColumn;
    auto box = [&grid, log](int row) {
        return grid.data(grid.index(row, log), Qt::CheckStateRole);
    };
    // With the DX3 rows the grid grows to 20 rows and its check-all row is 18.
    EXPECT_EQ(grid.rowCount(), 20);
    EXPECT_EQ(grid.CheckAllRow(), 18);
    // Without speed quality, DGPS and the newer build the three rows stay empty.
    for (int row : {14, 15, 16, 17})
        EXPECT_FALSE(box(row).isValid()) << row;

    rows.SpeedQuality = rows.SolutionType = rows.RMSError = true;
    ticks.SetStandardRows(rows);
    // The grid is reloaded after its row set changes, before the new rows are read.
    grid.Reload();
    EXPECT_EQ(grid.data(grid.index(14, 0), Qt::DisplayRole).toString(),
              QStringLiteral("Speed Quality"));
    EXPECT_EQ(grid.data(grid.index(15, 0), Qt::DisplayRole).toString(),
              QStringLiteral("Solution Type"));
    EXPECT_EQ(grid.data(grid.index(16, 0), Qt::DisplayRole).toString(),
              QStringLiteral("RMS Error Position"));
    // Rows 14, 15 and 16 stand for bits 24, 23 and 22, in that order.
    EXPECT_EQ(box(14), QVariant(Qt::Checked)); // bit 24
    EXPECT_EQ(box(15), QVariant(Qt::Unchecked));
    EXPECT_EQ(box(16), QVariant(Qt::Checked)); // bit 22
    // Ticking and unticking these rows writes straight to their mask bits.
    ASSERT_TRUE(grid.setData(grid.index(15, log), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(info.FLogChannels & (1u << 23), 1u << 23);
    ASSERT_TRUE(grid.setData(grid.index(14, log), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(info.FLogChannels & (1u << 24), 0u);

    // The engineering row moves down to 17 in this grid.
    TChannelGridModel engineering(ticks, info, scan, 0, true, false);
    // With the engineering flag, "CF Buffer" shows at row 17 in the DX3 grid, and ticking it sets
    // the engineering bit.
    EXPECT_EQ(engineering.data(engineering.index(17, 0), Qt::DisplayRole).toString(),
              QStringLiteral("CF Buffer"));
    ASSERT_TRUE(engineering.setData(engineering.index(17, log), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(info.FLogChannels & (1u << StandardGrid::EngineeringBit),
              1u << StandardGrid::EngineeringBit);
}

} // namespace
