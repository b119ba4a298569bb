// The setting transfers against a fake logger memory: which addresses each logger kind reads
// and writes, with what widths and encodings, and what the model makes of the replies.
#include "FakeSetupLink.h"

#include "setup/NumberedCommands.h"
#include "setup/SetupTexts.h"
#include "setup/SetupTransfers.h"

#include "platform/Notifier.h"

#include <QStringList>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace
{
QByteArray Single(float value)
{
    uint32_t raw;
    std::memcpy(&raw, &value, sizeof raw);
    QByteArray bytes;
    for (int i = 0; i < 4; ++i)
        bytes.append(char(raw >> (8 * i)));
    return bytes;
}

const QList<TTracedAccess> kTxWrites = {{89, 4},  {93, 4},  {97, 4}, {101, 4},
                                        {158, 4}, {195, 4}, {199, 4}};

class SetupTransfersTest : public ::testing::Test
{
protected:
    SetupTransfersTest() : FScope(Notes) {}

    TSetupTransfers Transfers(const TLoggerKind &kind)
    {
        return TSetupTransfers(Info, Link, kind,
                               {nullptr, nullptr, [this](const QString &l) { Log.append(l); }});
    }
    QStringList Errors() const { return Notes.Texts(TRecordingNotifier::TKind::Error); }

    // A setting the read did not bring in: the logger holds Logger at Address and the read
    // either fails or gives the model a value it cannot hold. Closed untouched the logger keeps
    // its own and the set-up log says so; Change then makes the write carry Written.
    struct TUnreadCase {
        const char *Name;
        TLoggerKind Kind;
        uint32_t Address;
        QByteArray Logger;
        std::function<void(TDAXO_Info &)> Change;
        QByteArray Written;
    };
    void ExpectWrittenOnlyOnceChanged(const TUnreadCase &c, bool readFails)
    {
        Link = TFakeSetupLink();
        Info = TDAXO_Info();
        Log.clear();
        Link.Poke(c.Address, c.Logger);
        if (readFails)
            Link.FailingAddresses.insert(c.Address);
        EXPECT_TRUE(Transfers(c.Kind).TransferSettings(true));
        Link.FailingAddresses.clear();
        auto wrote = [&] {
            for (const TTracedAccess &write : Link.Writes)
                if (write.Address == c.Address)
                    return true;
            return false;
        };

        Link.Writes.clear();
        EXPECT_TRUE(Transfers(c.Kind).TransferSettings(false));
        EXPECT_FALSE(wrote());
        EXPECT_EQ(Link.Peek(c.Address, int(c.Logger.size())), c.Logger);
        EXPECT_EQ(Log.filter(QStringLiteral("Not written to %1:").arg(c.Address)).size(), 1);

        c.Change(Info);
        Link.Writes.clear();
        EXPECT_TRUE(Transfers(c.Kind).TransferSettings(false));
        EXPECT_TRUE(wrote());
        EXPECT_EQ(Link.Peek(c.Address, int(c.Written.size())), c.Written);
        EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
    }

    TRecordingNotifier Notes;
    TFakeSetupLink Link;
    TDAXO_Info Info;
    QStringList Log;

private:
    TNotifierScope FScope;
};

struct TFamilyCase {
    const char *Name;
    TLoggerKind Kind;
    QList<TTracedAccess> Writes; // a whole settings write, then the channel masks
    QList<TTracedAccess> Reads;  // a whole settings read, then the channel masks
    QList<uint8_t> ReadCommands;
};

// The same transmit addresses read back, the first four as one block; ZOZ-UD units read back
// 199 as well.
const QList<TTracedAccess> kTxReads = {{89, 16}, {158, 4}, {195, 4}, {105, 2}};
const QList<TTracedAccess> kTxReadsWith199 = {{89, 16}, {158, 4}, {195, 4}, {199, 4}, {105, 2}};

using TAccesses = QList<TTracedAccess>;

const TFamilyCase kFamilies[] = {
    {"DX II",
     {.Family = 0, .UnitType = 1},
     TAccesses{{131, 1}, {176, 1}, {177, 1}} + kTxWrites + TAccesses{{85, 2}, {240, 1}, {66, 16}},
     TAccesses{{131, 1}, {176, 1}, {177, 1}} + kTxReads + TAccesses{{85, 2}, {240, 1}, {66, 16}},
     {}},
    {"DX3",
     {.Family = 1, .UnitType = 20},
     TAccesses{{176, 1}, {177, 1}} + kTxWrites +
         TAccesses{{3850, 48}, {240, 1}, {448, 2}, {450, 1}, {66, 16}},
     TAccesses{{176, 1}, {177, 1}} + kTxReads + TAccesses{{3850, 48}, {240, 1}, {448, 2}, {66, 16}},
     {NumberedCommands::GPSPeriod, NumberedCommands::BusSwitch}},
    {"DX3SS",
     {.Family = 2, .UnitType = 21},
     TAccesses{{177, 1}} + kTxWrites + TAccesses{{240, 1}, {448, 2}, {450, 1}},
     TAccesses{{177, 1}} + kTxReads + TAccesses{{240, 1}, {448, 2}},
     {NumberedCommands::BusSwitch}},
    {"Lite",
     {.Family = 3, .UnitType = 5},
     TAccesses{{131, 1}, {176, 1}, {177, 1}} + kTxWrites +
         TAccesses{{85, 2}, {240, 1}, {178, 1}, {66, 16}},
     TAccesses{{131, 1}, {176, 1}, {177, 1}} + kTxReads +
         TAccesses{{85, 2}, {240, 1}, {178, 1}, {66, 16}},
     {}},
    {"speed sensor",
     {.Family = 5, .UnitType = 1},
     TAccesses{{177, 1}} + kTxWrites + TAccesses{{240, 1}},
     TAccesses{{177, 1}} + kTxReads + TAccesses{{240, 1}},
     {}},
    {"ZOZ-UD",
     {.Family = 9, .UnitType = 30},
     TAccesses{{177, 1}} + kTxWrites + TAccesses{{240, 1}},
     TAccesses{{177, 1}} + kTxReadsWith199 + TAccesses{{240, 1}},
     {}},
    {"SX on DX II",
     {.Family = 0, .UnitType = 39},
     TAccesses{{246, 1}, {176, 1}, {177, 1}} + kTxWrites +
         TAccesses{{85, 2}, {240, 1}, {1359, 2}, {66, 16}},
     TAccesses{{246, 1}, {176, 1}, {177, 1}} + kTxReads +
         TAccesses{{85, 2}, {240, 1}, {1359, 2}, {66, 16}},
     {}},
    {"SL type 50",
     {.Family = 0, .UnitType = 50},
     TAccesses{{177, 1}} + kTxWrites + TAccesses{{240, 1}, {1359, 2}},
     TAccesses{{177, 1}} + kTxReads + TAccesses{{240, 1}, {1359, 2}},
     {}},
    {"SX on ZOZ-UD",
     {.Family = 9, .UnitType = 41},
     TAccesses{{177, 1}} + kTxWrites + TAccesses{{240, 1}, {1359, 2}},
     TAccesses{{177, 1}} + kTxReadsWith199 + TAccesses{{240, 1}, {1359, 2}},
     {}},
    {"mini logger", {.Family = 8, .UnitType = 37}, {}, {{88, 4}}, {}},
};
} // namespace

TEST_F(SetupTransfersTest, EachLoggerKindTouchesOnlyItsOwnAddresses)
{
    for (const TFamilyCase &c : kFamilies) {
        SCOPED_TRACE(c.Name);
        Link = TFakeSetupLink();
        Info = TDAXO_Info();
        auto transfers = Transfers(c.Kind);
        EXPECT_TRUE(transfers.TransferSettings(true));
        if (c.Kind.Family != 8)
            transfers.TransferLogChannels(true, false);
        EXPECT_EQ(Link.Reads, c.Reads);
        QList<uint8_t> commands;
        for (const auto &[number, payload] : Link.Commands)
            commands.append(number);
        EXPECT_EQ(commands, c.ReadCommands);

        Link.Writes.clear();
        Link.Commands.clear();
        EXPECT_TRUE(transfers.TransferSettings(false));
        if (c.Kind.Family != 8) {
            EXPECT_TRUE(transfers.TransferLogChannels(false, false));
        }
        EXPECT_EQ(Link.Writes, c.Writes);
        // Nothing changed, so neither the bus switch nor the CAN controller is touched.
        EXPECT_TRUE(Link.Commands.isEmpty());
        EXPECT_EQ(Link.Reinitialised, 0);
        EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
    }
}

TEST_F(SetupTransfersTest, LogRateIsStoredAsDecimationCodeOrAsIndex)
{
    TLoggerKind dx2{.Family = 0, .UnitType = 1};
    Info.FSetupTabInfo.FLog.FLogRate = 2; // 5 Hz
    Transfers(dx2).TransferLogRate(false);
    EXPECT_EQ(Link.Peek(131, 1), Bytes("03"));
    Info.FSetupTabInfo.FLog.FLogRate = 0;
    Transfers(dx2).TransferLogRate(true);
    EXPECT_EQ(Info.FSetupTabInfo.FLog.FLogRate, 2);
    EXPECT_EQ(Info.FSetupTabInfo.FLog.FLogRateRead, 2);
    Link.Poke(131, Bytes("04"));
    Transfers(dx2).TransferLogRate(true);
    EXPECT_EQ(Info.FSetupTabInfo.FLog.FLogRate, 0);

    TLoggerKind sx{.Family = 0, .UnitType = 36};
    Info.FSetupTabInfo.FLog.FLogRate = 4;
    Transfers(sx).TransferLogRate(false);
    EXPECT_EQ(Link.Peek(246, 1), Bytes("04"));

    Link.FailingAddresses.insert(131);
    Transfers(dx2).TransferLogRate(false);
    EXPECT_EQ(Errors().size(), 1);
}

TEST_F(SetupTransfersTest, DX3AsksTheGPSEngineForItsPeriod)
{
    Link.Replies[NumberedCommands::GPSPeriod] = "0.20";
    Transfers({.Family = 1}).TransferLogRate(true);
    ASSERT_EQ(Link.Commands.size(), 1);
    EXPECT_EQ(Link.Commands[0].second, Bytes("00") + "0.00");
    EXPECT_EQ(Info.FSetupTabInfo.FLog.FLogRate, 6);
    Link.Replies.clear();
    Transfers({.Family = 1}).TransferLogRate(true);
    EXPECT_EQ(Info.FSetupTabInfo.FLog.FLogRate, 0);
}

// The rate index a read leaves is the list's first whenever the logger named no rate of the
// list; what the samples in its RAM are labelled with must tell that from a rate it named.
TEST_F(SetupTransfersTest, ARateReadIsKnownOnlyWhenTheLoggerNamedARateOfTheList)
{
    const TLoggerKind dx2{.Family = 0, .UnitType = 1};
    const TLoggerKind dx3{.Family = 1};
    const struct {
        const char *What;
        TLoggerKind Kind;
        QByteArray Reply; // the rate byte, or the engine's period; empty: no reply
        bool Known;
    } cases[] = {
        {"a code of the list", dx2, Bytes("03"), true},
        {"the first code of the list", dx2, Bytes("00"), true},
        {"a code outside the list", dx2, Bytes("04"), false},
        {"no reply to the rate byte", dx2, QByteArray(), false},
        {"a period of the list", dx3, "0.05", true},
        {"the first period of the list", dx3, "0.01", true},
        {"a period outside the list", dx3, "0.25", false},
        {"no reply to the period", dx3, QByteArray(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Link = TFakeSetupLink();
        Info = TDAXO_Info();
        Info.FSetupTabInfo.FLog.FLogRateKnown = !c.Known; // a stale flag must not survive
        if (c.Kind.Family == 1 && !c.Reply.isEmpty())
            Link.Replies[NumberedCommands::GPSPeriod] = c.Reply;
        else if (c.Reply.isEmpty())
            Link.FailingAddresses.insert(131);
        else
            Link.Poke(131, c.Reply);
        Transfers(c.Kind).TransferLogRate(true);
        EXPECT_EQ(Info.FSetupTabInfo.FLog.FLogRateKnown, c.Known);
    }
}

TEST_F(SetupTransfersTest, TxIdentifierTopBitIsTheExtendedFlagOnlyWhereTheLoggerUsesIt)
{
    Link.Poke(89, Bytes("01030080 02030000 03030000 04030000"));
    Link.Poke(158, Bytes("05030080"));
    Transfers({.Family = 1}).TransferCANTxIdents(true);
    const TSetupCAN &can = Info.FSetupTabInfo.FCAN;
    EXPECT_EQ(can.FTxIdent[0], QStringLiteral("00000301"));
    EXPECT_EQ(can.FTxExtended[0], 1);
    EXPECT_EQ(can.FTxExtended[1], 0);
    EXPECT_EQ(can.FTxIdent[4], QStringLiteral("00000305"));
    EXPECT_EQ(can.FTxExtended[4], 1);
    // Identifier 6 is read only by some loggers.
    EXPECT_EQ(can.FTxIdent[6], QStringLiteral("307"));

    Transfers({.Family = 0, .UnitType = 1}).TransferCANTxIdents(true);
    EXPECT_EQ(can.FTxIdent[0], QStringLiteral("80000301"));

    // The write puts the flag back in bit 7 of the last byte.
    Link.Image.fill('\0', 300);
    Transfers({.Family = 1}).TransferCANTxIdents(false);
    EXPECT_EQ(Link.Peek(89, 4), Bytes("01030080"));
    EXPECT_EQ(Link.Peek(93, 4), Bytes("02030000"));
    EXPECT_EQ(Link.Peek(199, 4), Bytes("07030000"));
}

TEST_F(SetupTransfersTest, FailedTxIdentifierReadFallsBackToDefaultsAndKeepsFlags)
{
    Info.FSetupTabInfo.FCAN.FTxExtended[2] = 1;
    Link.FailingAddresses.insert(89);
    Transfers({.Family = 1}).TransferCANTxIdents(true);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Info.FSetupTabInfo.FCAN.FTxIdent[i], QString::number(301 + i));
    EXPECT_EQ(Info.FSetupTabInfo.FCAN.FTxExtended[2], 1);
    EXPECT_EQ(Link.Reads.size(), 1);
}

// A setting whose read failed holds the defaults the read left, not the logger's value: the
// write leaves the logger's own until the user sets another, and the set-up log says so.
TEST_F(SetupTransfersTest, ASettingWhoseReadFailedIsWrittenOnlyOnceChanged)
{
    const TLoggerKind dx2{.Family = 0, .UnitType = 1};
    const TLoggerKind sx{.Family = 0, .UnitType = 39};
    const TLoggerKind dx3{.Family = 1};
    const QByteArray noCondition = Bytes("00") + Single(0.0f) + Bytes("FF");
    QByteArray conditions = Bytes("05") + Single(1.0f) + Bytes("00");
    QByteArray moving = Bytes("04") + Single(0.27f) + Bytes("01");
    for (int i = 1; i < 8; ++i) {
        conditions += noCondition;
        moving += noCondition;
    }
    const TUnreadCase cases[] = {
        {"log rate code", dx2, 131, Bytes("09"),
         [](TDAXO_Info &i) { i.FSetupTabInfo.FLog.SetLogRate(2); }, Bytes("03")},
        {"log rate index", sx, 246, Bytes("03"),
         [](TDAXO_Info &i) { i.FSetupTabInfo.FLog.SetLogRate(4); }, Bytes("04")},
        {"stop delay", dx2, 176, Bytes("0A"),
         [](TDAXO_Info &i) { i.FSetupTabInfo.FLog.SetStopDelay(4); }, Bytes("04")},
        {"log when moving", dx2, 85, Bytes("3200"),
         [](TDAXO_Info &i) { i.FSetupTabInfo.FLog.SetLogMode(0); }, Bytes("1900")},
        {"log conditions", dx3, 3850, conditions,
         [](TDAXO_Info &i) {
             i.FLogOptions.FSettings[0] = {4, 2, 0.27f};
         },
         moving},
        {"serial rate", dx2, 240, Bytes("85"),
         [](TDAXO_Info &i) { i.FSetupTabInfo.FLog.SetSerialRate(3); }, Bytes("83")},
        {"SX/SL serial rate", sx, 240, Bytes("03"),
         [](TDAXO_Info &i) { i.FSetupTabInfo.FLog.SetSerialRate(2); }, Bytes("02")},
        {"Kalman levels", dx3, 448, Bytes("0304"),
         [](TDAXO_Info &i) { i.FSetupTabInfo.FGPS.SetKalmanPositionLevel(1); }, Bytes("0100")},
        {"Kalman levels of the SX/SL units", sx, 1359, Bytes("0304"),
         [](TDAXO_Info &i) { i.FSetupTabInfo.FGPS.SetKalmanVelocityLevel(2); }, Bytes("0002")},
        {"GPS message format",
         {.Family = 3},
         178,
         Bytes("FF"),
         [](TDAXO_Info &i) { i.FSetupTabInfo.FGPS.SetMessageFormat(255); },
         Bytes("FF")},
    };
    for (const TUnreadCase &c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectWrittenOnlyOnceChanged(c, true);
    }
}

// A value read whole but outside what the model holds shows as the window's default, which is
// no more the logger's than a failed read's.
TEST_F(SetupTransfersTest, AValueTheModelCannotHoldIsWrittenOnlyOnceChanged)
{
    const TLoggerKind dx2{.Family = 0, .UnitType = 1};
    const TLoggerKind dx3{.Family = 1};
    const QByteArray noCondition = Bytes("00") + Single(0.0f) + Bytes("FF");
    QByteArray unnamedChannel = Bytes("1E") + Single(5.0f) + Bytes("01");
    QByteArray moving = Bytes("04") + Single(0.27f) + Bytes("01");
    for (int i = 1; i < 8; ++i) {
        unnamedChannel += noCondition;
        moving += noCondition;
    }
    const TUnreadCase cases[] = {
        {"log rate code outside the list", dx2, 131, Bytes("04"),
         [](TDAXO_Info &i) { i.FSetupTabInfo.FLog.SetLogRate(2); }, Bytes("03")},
        // Any threshold but 25 reads as "only when moving", which writes 25.
        {"log-when-moving threshold of 50", dx2, 85, Bytes("3200"),
         [](TDAXO_Info &i) { i.FSetupTabInfo.FLog.SetLogMode(1); }, Bytes("0000")},
        // A logger channel the model has no number for reads as channel 0 without condition.
        {"log condition on logger channel 30", dx3, 3850, unnamedChannel,
         [](TDAXO_Info &i) {
             i.FLogOptions.FSettings[0] = {4, 2, 0.27f};
         },
         moving},
        {"Kalman levels above 4", dx3, 448, Bytes("0505"),
         [](TDAXO_Info &i) { i.FSetupTabInfo.FGPS.SetKalmanPositionLevel(1); }, Bytes("0100")},
        // The level the model does hold goes out with the one the user sets.
        {"one Kalman level above 4", dx3, 448, Bytes("0207"),
         [](TDAXO_Info &i) { i.FSetupTabInfo.FGPS.SetKalmanVelocityLevel(1); }, Bytes("0201")},
        // Unit 48 runs no 20 Hz, unit 62 neither 20 nor 10 Hz; none runs slower than 1 Hz (4).
        {"SX/SL serial rate above the unit's fastest",
         {.Family = 0, .UnitType = 62},
         240,
         Bytes("01"),
         [](TDAXO_Info &i) { i.FSetupTabInfo.FLog.SetSerialRate(3); },
         Bytes("03")},
        {"SX/SL serial rate of 20 Hz",
         {.Family = 0, .UnitType = 48},
         240,
         Bytes("00"),
         [](TDAXO_Info &i) { i.FSetupTabInfo.FLog.SetSerialRate(2); },
         Bytes("02")},
        {"SX/SL serial rate below 1 Hz",
         {.Family = 0, .UnitType = 39},
         240,
         Bytes("07"),
         [](TDAXO_Info &i) { i.FSetupTabInfo.FLog.SetSerialRate(4); },
         Bytes("04")},
    };
    for (const TUnreadCase &c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectWrittenOnlyOnceChanged(c, false);
    }
}

// The CAN log mask follows the module grids, not the user's ticks of the block: a failed read
// keeps the block until a mask the user ticks changes; module ticks that rewrite the slots
// send only the CAN masks that name them.
TEST_F(SetupTransfersTest, ChannelMasksWhoseReadFailedWaitForTheUsersTicks)
{
    const TLoggerKind dx2{.Family = 0, .UnitType = 1};
    const QByteArray logger = Bytes("3F000000 01000000 FF000018 01000000");
    Link.Poke(66, logger);
    Link.FailingAddresses.insert(66);
    EXPECT_FALSE(Transfers(dx2).TransferLogChannels(true, false));
    Link.FailingAddresses.clear();
    auto transfers = Transfers(dx2);
    transfers.WriteCANLogChannels = [&](bool) {
        Info.FCANLogChannels = 0x1;
        return true;
    };

    EXPECT_TRUE(transfers.TransferLogChannels(false, true));
    EXPECT_FALSE(Link.Writes.contains(TTracedAccess{66, 16}));
    EXPECT_EQ(Link.Peek(66, 16), logger);

    // The slots rewritten in grid order are logged only through the mask that names them; the
    // standard channels the logger logs (never read, shown unticked) stay logged and sent.
    Info.FChannelsChanged = 1;
    Link.Writes.clear();
    EXPECT_TRUE(transfers.TransferLogChannels(false, false));
    EXPECT_EQ(Link.Writes, (QList<TTracedAccess>{{70, 4}, {78, 4}}));
    EXPECT_EQ(Link.Peek(66, 16), Bytes("3F000000 01000000 FF000018 00000000"));

    // The next close keeps them too, until the user ticks a standard channel: then the block
    // goes out as the window shows it.
    Info.FChannelsChanged = 0;
    Link.Writes.clear();
    EXPECT_TRUE(transfers.TransferLogChannels(false, false));
    EXPECT_FALSE(Link.Writes.contains(TTracedAccess{66, 16}));
    Info.FLogChannels |= 0x10;
    EXPECT_TRUE(transfers.TransferLogChannels(false, false));
    EXPECT_EQ(Link.Peek(66, 16), Bytes("10000000 01000000 7F000018 00000000"));

    // Once written the logger holds what the model holds: later writes go as usual.
    Link.Writes.clear();
    EXPECT_TRUE(transfers.TransferLogChannels(false, false));
    EXPECT_TRUE(Link.Writes.contains(TTracedAccess{66, 16}));
}

// A module channel's Serial box is a module grid tick as well: after a failed read it sends the
// CAN serial mask alone, and the standard channels the logger logs stay logged.
TEST_F(SetupTransfersTest, AModuleSerialTickAfterAFailedMaskReadSendsOnlyTheCANSerialMask)
{
    const TLoggerKind dx2{.Family = 0, .UnitType = 1};
    Link.Poke(66, Bytes("3F000000 01000000 FF000018 00000000"));
    Link.FailingAddresses.insert(66);
    EXPECT_FALSE(Transfers(dx2).TransferLogChannels(true, false));
    Link.FailingAddresses.clear();
    auto transfers = Transfers(dx2);
    uint32_t serialTicks = 0x1;
    // The slots stay where they are: the grids give the masks.
    transfers.WriteCANLogChannels = [&](bool) {
        Info.FCANLogChannels = 0x1;
        Info.FCANSerialChannels = serialTicks;
        return true;
    };
    EXPECT_TRUE(transfers.TransferLogChannels(false, true));
    EXPECT_EQ(Link.Writes, (QList<TTracedAccess>{{78, 4}}));
    EXPECT_EQ(Link.Peek(66, 16), Bytes("3F000000 01000000 FF000018 01000000"));

    // Unticked again it goes out again; a close after that writes nothing.
    serialTicks = 0;
    Link.Writes.clear();
    EXPECT_TRUE(transfers.TransferLogChannels(false, true));
    EXPECT_EQ(Link.Writes, (QList<TTracedAccess>{{78, 4}}));
    EXPECT_EQ(Link.Peek(66, 16), Bytes("3F000000 01000000 FF000018 00000000"));
    Link.Writes.clear();
    EXPECT_TRUE(transfers.TransferLogChannels(false, true));
    EXPECT_TRUE(Link.Writes.isEmpty());
}

TEST_F(SetupTransfersTest, TxIdentifierWriteStopsAtTheFirstFailure)
{
    for (int i = 0; i < 7; ++i)
        Info.FSetupTabInfo.FCAN.FTxIdent[i] = QString::number(301 + i);
    Link.FailingAddresses.insert(97);
    Transfers({.Family = 0, .UnitType = 1}).TransferCANTxIdents(false);
    EXPECT_EQ(Link.Writes, (QList<TTracedAccess>{{89, 4}, {93, 4}, {97, 4}}));
    EXPECT_EQ(Errors().size(), 1);

    // Once aborted the failure is not reported.
    Link.Writes.clear();
    Link.AbortFlag = true;
    Transfers({.Family = 0, .UnitType = 1}).TransferCANTxIdents(false);
    EXPECT_EQ(Errors().size(), 1);
}

TEST_F(SetupTransfersTest, DX3LogConditionsTranslateChannelsAndConditionBytes)
{
    auto &conditions = Info.FLogOptions.FSettings;
    conditions[0] = {4, 2, 0.27f};
    conditions[1] = {10, 3, 1.5f};
    conditions[2] = {20, 1, -2.0f};
    conditions[3] = {50, 4, 9.0f};
    Transfers({.Family = 1}).TransferLogOptions(false);
    const QByteArray block = Link.Peek(3850, 48);
    EXPECT_EQ(block.mid(0, 6), Bytes("04") + Single(0.27f) + Bytes("01"));
    EXPECT_EQ(block.mid(6, 6), Bytes("10") + Single(1.5f) + Bytes("02"));
    EXPECT_EQ(block.mid(12, 6), Bytes("23") + Single(-2.0f) + Bytes("00"));
    EXPECT_EQ(block.mid(18, 6), Bytes("00") + Single(9.0f) + Bytes("00"));
    // An unused condition goes out as "no condition".
    EXPECT_EQ(block.mid(24, 6), Bytes("00") + Single(0.0f) + Bytes("FF"));

    Info = TDAXO_Info();
    Transfers({.Family = 1}).TransferLogOptions(true);
    EXPECT_EQ(conditions[1].FChannel, 10);
    EXPECT_EQ(conditions[1].FCondition, 3);
    EXPECT_EQ(conditions[2].FChannel, 20);
    // Channel 50 had no logger channel: it read back as an empty channel 0 with condition 0+1.
    EXPECT_EQ(conditions[3].FChannel, 0);
    EXPECT_EQ(conditions[4].FCondition, 0);
    EXPECT_EQ(Info.FSetupTabInfo.FLog.FLogMode, 2);
}

TEST_F(SetupTransfersTest, DX3LogModeFollowsTheConditionsRead)
{
    const QByteArray empty = Bytes("00") + Single(0.0f) + Bytes("FF");
    struct Case {
        const char *Name;
        QByteArray First;
        QByteArray Second;
        uint8_t Mode;
    };
    const Case cases[] = {
        {"only when moving", Bytes("04") + Single(0.27f) + Bytes("01"), empty, 0},
        {"another threshold", Bytes("04") + Single(0.30f) + Bytes("01"), empty, 2},
        {"continuously", empty, empty, 1},
        {"a second condition", Bytes("04") + Single(0.27f) + Bytes("01"),
         Bytes("05") + Single(1.0f) + Bytes("00"), 2},
        {"logger channel 30", Bytes("1E") + Single(0.0f) + Bytes("01"), empty, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        QByteArray block = c.First + c.Second;
        for (int i = 2; i < 8; ++i)
            block += empty;
        Link.Poke(3850, block);
        Info.FSetupTabInfo.FLog.FLogMode = 9;
        Transfers({.Family = 1}).TransferLogOptions(true);
        EXPECT_EQ(Info.FSetupTabInfo.FLog.FLogMode, c.Mode);
    }
    // A failed read leaves the model alone.
    Link.FailingAddresses.insert(3850);
    Transfers({.Family = 1}).TransferLogOptions(true);
    EXPECT_EQ(Info.FSetupTabInfo.FLog.FLogMode, 1);
}

TEST_F(SetupTransfersTest, OtherLoggersKeepLogWhenMovingAsAWord)
{
    const TLoggerKind lite{.Family = 3};
    Info.FSetupTabInfo.FLog.FLogMode = 0;
    Transfers(lite).TransferLogOptions(false);
    EXPECT_EQ(Link.Peek(85, 2), Bytes("1900"));
    Info.FSetupTabInfo.FLog.FLogMode = 1;
    Transfers(lite).TransferLogOptions(false);
    EXPECT_EQ(Link.Peek(85, 2), Bytes("0000"));
    Transfers(lite).TransferLogOptions(true);
    EXPECT_EQ(Info.FSetupTabInfo.FLog.FLogMode, 1);
    Link.Poke(85, Bytes("0001"));
    Transfers(lite).TransferLogOptions(true);
    EXPECT_EQ(Info.FSetupTabInfo.FLog.FLogMode, 0);
    Link.FailingAddresses.insert(85);
    Transfers(lite).TransferLogOptions(true);
    EXPECT_EQ(Info.FSetupTabInfo.FLog.FLogMode, 1);
}

TEST_F(SetupTransfersTest, MiniLoggerReadsItsModeFromTheStatusWord)
{
    const TLoggerKind mini{.Family = 8};
    Link.Poke(88, Bytes("00080000"));
    Transfers(mini).TransferSettings(true);
    EXPECT_EQ(Info.FSetupTabInfo.FLog.FLogMode, 1);
    Link.Poke(88, Bytes("FFF7FFFF"));
    Transfers(mini).TransferSettings(true);
    EXPECT_EQ(Info.FSetupTabInfo.FLog.FLogMode, 0);
    Link.FailingAddresses.insert(88);
    Transfers(mini).TransferSettings(true);
    EXPECT_EQ(Info.FSetupTabInfo.FLog.FLogMode, 1);
}

TEST_F(SetupTransfersTest, BusTimingIsWrittenOnlyWhenChangedAndThenRestartsTheController)
{
    const TLoggerKind dx2{.Family = 0, .UnitType = 1};
    Link.Poke(105, Bytes("8132"));
    Transfers(dx2).TransferCANBaudRate(true);
    EXPECT_EQ(Info.FSetupTabInfo.FCAN.FBaudRate, 1);
    Link.Writes.clear();
    Transfers(dx2).TransferCANBaudRate(false);
    EXPECT_TRUE(Link.Writes.isEmpty());
    EXPECT_EQ(Link.Reinitialised, 0);

    Info.FSetupTabInfo.FCAN.SetBTR(0, 0x83);
    Transfers(dx2).TransferCANBaudRate(false);
    EXPECT_EQ(Link.Peek(105, 2), Bytes("8332"));
    EXPECT_EQ(Link.Reinitialised, 1);
}

TEST_F(SetupTransfersTest, BusSwitchIsSentOnlyWhenChangedAndChecksTheSettingInForce)
{
    const TLoggerKind dx3{.Family = 1};
    Link.Replies[NumberedCommands::BusSwitch] = Bytes("01");
    Transfers(dx3).TransferBusSwitch(true, 0);
    EXPECT_EQ(Link.Commands.last().second, Bytes("0000"));
    EXPECT_EQ(Info.FSetupTabInfo.FCAN.FBusSwitch, 1);
    EXPECT_EQ(Info.FSetupTabInfo.FCAN.FBusSwitchRead, 1);

    Link.Commands.clear();
    Transfers(dx3).TransferBusSwitch(false, 1);
    EXPECT_TRUE(Link.Commands.isEmpty());

    Transfers(dx3).TransferBusSwitch(false, 0);
    EXPECT_EQ(Link.Commands.last().second, Bytes("FF00"));
    EXPECT_EQ(Errors().size(), 1); // the logger kept 1
    Link.Replies[NumberedCommands::BusSwitch] = Bytes("00");
    Transfers(dx3).TransferBusSwitch(false, 0);
    EXPECT_EQ(Errors().size(), 1);
}

TEST_F(SetupTransfersTest, BusModeWriteRestartsTheControllerAfterABusSwitch)
{
    const TLoggerKind dx3{.Family = 1};
    Info.FSetupTabInfo.FCAN.FBusMode = 3;
    Transfers(dx3).TransferCANBusMode(false);
    EXPECT_EQ(Link.Peek(177, 1), Bytes("03"));
    EXPECT_EQ(Link.Reinitialised, 0);
    Info.FSetupTabInfo.FCAN.FBusSwitch = 1;
    Transfers(dx3).TransferCANBusMode(false);
    EXPECT_EQ(Link.Reinitialised, 1);
    Link.FailingAddresses.insert(177);
    Transfers(dx3).TransferCANBusMode(false);
    EXPECT_EQ(Link.Reinitialised, 1);
    ASSERT_EQ(Errors().size(), 1);
    EXPECT_TRUE(Errors()[0].contains(QStringLiteral("CAN messages")));
}

TEST_F(SetupTransfersTest, SerialRateAndKalmanLevels)
{
    const TLoggerKind dx3{.Family = 1};
    Info.FSetupTabInfo.FLog.FSerialRate = 3;
    Transfers(dx3).TransferSerialRate(false);
    EXPECT_EQ(Link.Peek(240, 1), Bytes("83"));
    Link.Poke(240, Bytes("85"));
    Transfers(dx3).TransferSerialRate(true);
    EXPECT_EQ(Info.FSetupTabInfo.FLog.FSerialRate, 2);

    TSetupGPS &gps = Info.FSetupTabInfo.FGPS;
    gps.FKalmanPositionLevel = 2;
    gps.FKalmanVelocityLevel = 3;
    Transfers(dx3).TransferKalmanLevels(false);
    EXPECT_EQ(Link.Peek(448, 2), Bytes("0203"));
    Link.Poke(448, Bytes("0105"));
    Transfers(dx3).TransferKalmanLevels(true);
    EXPECT_EQ(gps.FKalmanPositionLevel, 1);
    EXPECT_EQ(gps.FKalmanVelocityLevel, 3); // 5 is out of range
    Link.FailingAddresses.insert(448);
    Transfers(dx3).TransferKalmanLevels(true);
    EXPECT_EQ(gps.FKalmanPositionLevel, 0);
    EXPECT_EQ(gps.FKalmanVelocityLevel, 0);
}

TEST_F(SetupTransfersTest, SMILevelGoesToTheEngineAndIntoMemory)
{
    const TLoggerKind dx3{.Family = 1};
    Info.FSetupTabInfo.FGPS.FOptimisation = 10;
    Transfers(dx3).TransferSMI(false);
    EXPECT_EQ(Link.SMICalls.last(), std::make_pair(false, 10));
    EXPECT_EQ(Link.Peek(450, 1), Bytes("0A"));
    Link.SMILevel = 4;
    Transfers(dx3).TransferSMI(true);
    EXPECT_EQ(Info.FSetupTabInfo.FGPS.FOptimisation, 4);
    Link.FailingAddresses.insert(450);
    Transfers(dx3).TransferSMI(false);
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Warning).size(), 1);
}

// Unread, the model holds no level the window offers: a close sending it would set the engine
// and the logger's copy to a smoothing nobody chose.
TEST_F(SetupTransfersTest, ASmoothingLevelTheEngineNeverGaveIsSentOnlyOnceChosen)
{
    const TLoggerKind dx3{.Family = 1};
    Link.Poke(450, Bytes("0A"));
    Link.SMILevel = std::nullopt;
    Transfers(dx3).TransferSMI(true);
    Link.SMILevel = 10;

    Transfers(dx3).TransferSMI(false);
    EXPECT_FALSE(Link.SMICalls.contains(std::make_pair(false, 0)));
    EXPECT_EQ(Link.SMICalls.size(), 1);
    EXPECT_FALSE(Link.Writes.contains(TTracedAccess{450, 1}));
    EXPECT_EQ(Link.Peek(450, 1), Bytes("0A"));
    EXPECT_EQ(*Link.SMILevel, 10);
    EXPECT_EQ(Log.filter(QStringLiteral("Not written to 450:")).size(), 1);

    Info.FSetupTabInfo.FGPS.SetOptimisation(4);
    Transfers(dx3).TransferSMI(false);
    EXPECT_EQ(Link.SMICalls.last(), std::make_pair(false, 4));
    EXPECT_EQ(Link.Peek(450, 1), Bytes("04"));
    EXPECT_TRUE(Notes.Notices.isEmpty());
}

TEST_F(SetupTransfersTest, GPSOptimisationQuestionDependsOnTheEngine)
{
    struct Case {
        uint8_t Engine;
        int32_t UnitType;
        const char *Reply;
        const char *Sent;
        uint8_t Optimisation;
    };
    const Case cases[] = {
        {2, 1, "$JTAU,SPEED,0.07", "$JTAU,SPEED", 2},
        {4, 39, "$JTAU,SPEED,0.06", "$JTAU,SPEED\\r", 0},
        {5, 1, "", "$JTAU,SPEED", 1},
        {1, 1, "$PASHR,DAP,0.5", "$PASHQ,DAP", 2},
        {3, 1, "$PASHR,DAP,0.3", "$PASHQ,DAP", 1},
        {0, 1, "", "$PASHQ,DAP", 0},
    };
    for (const Case &c : cases) {
        Link.EngineReply = QString::fromLatin1(c.Reply);
        Transfers({.Family = 0, .UnitType = c.UnitType, .GPSEngine = c.Engine})
            .ReadGPSOptimisation();
        EXPECT_EQ(Link.EngineTexts.last(), QString::fromLatin1(c.Sent));
        EXPECT_EQ(Info.FSetupTabInfo.FGPS.FOptimisation, c.Optimisation) << c.Reply;
    }
}

// A question that never went out has no answer to map: the level read before stays, where
// the engine's silence still maps to its default level.
TEST_F(SetupTransfersTest, GPSOptimisationQuestionThatNeverWentOutKeepsTheLevel)
{
    struct Case {
        const char *What;
        uint8_t Engine;
        std::optional<QString> Reply;
        uint8_t Before;
        uint8_t After;
    };
    const Case cases[] = {
        {"J engine, nothing went out", 2, std::nullopt, 0, 0},
        {"other engine, nothing went out", 1, std::nullopt, 2, 2},
        {"J engine, reply without a level", 2, QStringLiteral("$JTAU,SPEED"), 0, 1},
        {"other engine, reply without a level", 1, QStringLiteral("$PASHR,DAP"), 2, 0},
        {"J engine, low dynamics", 2, QStringLiteral("$JTAU,SPEED,0.07"), 0, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        Link.EngineReply = c.Reply;
        Info.FSetupTabInfo.FGPS.FOptimisation = c.Before;
        Transfers({.Family = 0, .UnitType = 1, .GPSEngine = c.Engine}).ReadGPSOptimisation();
        EXPECT_EQ(Info.FSetupTabInfo.FGPS.FOptimisation, c.After);
        EXPECT_TRUE(Notes.Notices.isEmpty());
    }
}

TEST_F(SetupTransfersTest, ChannelMasksReadForceTheStreamChannelsAndWriteWithinTheLimits)
{
    Link.Poke(66, Bytes("FFFFFFFF 01000000 00000000 02000000"));
    const TLoggerKind dx2{.Family = 0, .UnitType = 1};
    EXPECT_TRUE(Transfers(dx2).TransferLogChannels(true, false));
    EXPECT_EQ(Info.FLogChannels, 0xFFFFFFFFu);
    EXPECT_EQ(Info.FLogChannelsRead, 0xFFFFFFFFu);
    EXPECT_EQ(Info.FCANLogChannelsRead, 1u);
    EXPECT_EQ(Info.FSerialChannels, 0x1800007Fu);
    EXPECT_EQ(Info.FCANSerialChannels, 2u);

    bool rescan = false;
    auto transfers = Transfers(dx2);
    transfers.WriteCANLogChannels = [&](bool flag) {
        rescan = flag;
        Info.FCANLogChannels = 0x5;
        return true;
    };
    Info.FSerialChannels = 0xFFFFFFFF;
    EXPECT_TRUE(transfers.TransferLogChannels(false, true));
    EXPECT_TRUE(rescan);
    EXPECT_EQ(Link.Peek(66, 16), Bytes("FF030F11 05000000 FF030F19 02000000"));

    Link.FailingAddresses.insert(66);
    EXPECT_FALSE(Transfers(dx2).TransferLogChannels(true, false));
    EXPECT_EQ(Info.FLogChannels, 0u);
    EXPECT_EQ(Info.FSerialChannels, 0x1800007Fu);
}

// Ticked channels reach the logger only through the masks: a mask write the logger does not
// take must keep the set-up open, with or without the memory check, and the next close must
// write the masks (and look at the memory) again.
TEST_F(SetupTransfersTest, AMaskWriteThatFailsKeepsTheChannelsUnsettled)
{
    const struct {
        const char *Name;
        TLoggerKind Kind;
        bool SlotsWritten;
        uint32_t Ticked; // the log channel the user ticks, beside the one logged
    } cases[] = {
        {"DX3 internal A/D input 2, no memory check", {.Family = 1, .UnitType = 20}, true, 0x2000},
        {"DX II, memory checked", {.Family = 0, .UnitType = 1}, true, 0x100},
        {"DX II, a slot failed too", {.Family = 0, .UnitType = 1}, false, 0x100},
    };
    const uint32_t pointer = 0x110801;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Notes.Notices.clear();
        Link.Poke(66, QByteArray(16, '\0'));
        Link.Poke(pointer, Bytes("000000"));
        Info.FLogChannels = Info.FLogChannelsRead = 0x1;
        Info.FLogChannels |= c.Ticked;
        Info.FChannelsChanged = 1;
        auto transfers = Transfers(c.Kind);
        bool slotsTaken = c.SlotsWritten;
        transfers.WriteCANLogChannels = [&](bool) {
            if (!slotsTaken)
                Notifier().ShowError(QStringLiteral("slot not written"));
            Info.FCANLogChannels = 0x1;
            return slotsTaken;
        };
        Link.FailingAddresses = {66};
        EXPECT_FALSE(transfers.TransferLogChannels(false, true));
        EXPECT_EQ(Link.Peek(66, 16), QByteArray(16, '\0'));
        EXPECT_EQ(Info.FChannelsChanged, 1) << "the next close writes and looks again";
        // One message, the slot's when a slot failed first.
        const std::string told = c.SlotsWritten
                                     ? SetupText("IDS_UPDATELOGCHANNELSERROR").toStdString()
                                     : "slot not written";
        EXPECT_EQ(Errors().join('\n').toStdString(), told);

        Link.FailingAddresses.clear();
        slotsTaken = true;
        EXPECT_TRUE(transfers.TransferLogChannels(false, true));
        EXPECT_EQ(qFromLittleEndian<uint32_t>(Link.Peek(66, 4).constData()), 0x1 | c.Ticked);
        EXPECT_EQ(qFromLittleEndian<uint32_t>(Link.Peek(70, 4).constData()), 0x1u);
        EXPECT_EQ(Errors().join('\n').toStdString(), told);
    }
}

TEST_F(SetupTransfersTest, ChangedChannelsNeedAnEmptyLoggerMemory)
{
    const TLoggerKind dx2{.Family = 0, .UnitType = 1};
    const uint32_t pointer = 0x110801;
    int clears = 0;
    auto run = [&](bool clearsMemory, uint8_t channelsChanged = 1) {
        auto transfers = Transfers(dx2);
        transfers.ClearLoggedMemory = [&, clearsMemory] {
            ++clears;
            if (clearsMemory)
                Link.Poke(pointer, Bytes("000000"));
        };
        Info.FChannelsChanged = channelsChanged;
        return transfers.TransferLogChannels(false, true);
    };

    EXPECT_TRUE(run(true)); // nothing logged
    EXPECT_EQ(clears, 0);
    EXPECT_EQ(Info.FChannelsChanged, 0);

    Link.Poke(pointer, Bytes("000100"));
    EXPECT_TRUE(run(true));
    EXPECT_EQ(clears, 1);

    Link.Poke(pointer, Bytes("000100"));
    EXPECT_FALSE(run(false)); // the user kept the data
    EXPECT_EQ(Info.FChannelsChanged, 1) << "the next close looks again";

    // CAN log slots rewritten, the flag cleared since (a rescan builds the module tabs again):
    // the memory is still looked at, close after close, until it is found empty.
    Info.FCANSlotsRewritten = true;
    EXPECT_FALSE(run(false, 0));
    EXPECT_TRUE(Info.FCANSlotsRewritten) << "the next close looks again";
    EXPECT_EQ(clears, 3);
    EXPECT_TRUE(run(true, 0));
    EXPECT_EQ(clears, 4);
    EXPECT_FALSE(Info.FCANSlotsRewritten);

    // Channels as read: no look at the memory at all.
    Link.Reads.clear();
    Info.FChannelsChanged = 0;
    Info.FLogChannels = Info.FLogChannelsRead = 0x3;
    EXPECT_TRUE(Transfers(dx2).TransferLogChannels(false, true));
    EXPECT_FALSE(Link.Reads.contains(TTracedAccess{pointer, 3}));

    // The DX3 family never looks.
    Link.Reads.clear();
    Info.FChannelsChanged = 1;
    EXPECT_TRUE(Transfers({.Family = 1}).TransferLogChannels(false, true));
    EXPECT_TRUE(Link.Reads.isEmpty());
}

TEST_F(SetupTransfersTest, UnreadableMemoryPointerIsReportedAndCountsAsEmpty)
{
    Link.FailingAddresses.insert(0x110801);
    Info.FChannelsChanged = 1;
    EXPECT_TRUE(Transfers({.Family = 3}).TransferLogChannels(false, true));
    EXPECT_EQ(Errors().size(), 1);

    // A memory cleared during the exchange needs no look.
    auto transfers = Transfers({.Family = 3});
    transfers.RAMCleared = true;
    Info.FChannelsChanged = 1;
    EXPECT_TRUE(transfers.TransferLogChannels(false, true));
    EXPECT_EQ(Errors().size(), 1);
}

TEST_F(SetupTransfersTest, LiteLoggerKeepsItsDataWhileTheFileWindowIsOpen)
{
    Link.Poke(0x110801, Bytes("000001"));
    auto transfers = Transfers({.Family = 3});
    transfers.ClearLoggedMemory = [&] { Link.Poke(0x110801, Bytes("000000")); };
    transfers.LoggedDataWindowOpen = [] { return true; };
    Info.FChannelsChanged = 1;
    EXPECT_FALSE(transfers.TransferLogChannels(false, true));
}

TEST_F(SetupTransfersTest, AbortStopsTheSequenceBeforeTheNextStep)
{
    struct TAbortingLink : TFakeSetupLink {
        QByteArray ReadMemory(uint32_t address, int count) override
        {
            AbortFlag = true; // the user pressed Abort during the first step
            return TFakeSetupLink::ReadMemory(address, count);
        }
    } link;
    TSetupTransfers transfers(Info, link, {.Family = 0, .UnitType = 1});
    EXPECT_FALSE(transfers.TransferSettings(true));
    EXPECT_EQ(link.Reads, (QList<TTracedAccess>{{131, 1}}));
}

TEST_F(SetupTransfersTest, EveryStepLogsABlankLineAndItsText)
{
    Transfers({.Family = 3}).TransferStopDelay(true);
    EXPECT_EQ(Log, (QStringList{QString(), QStringLiteral("Request Stop Log Delay")}));
    Log.clear();
    Transfers({.Family = 1, .Edition = 3}).TransferBusSwitch(true, 0);
    EXPECT_EQ(Log, (QStringList{QString(), QStringLiteral("Get NESK Bus Setting")}));
}
