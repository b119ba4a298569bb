// The module scan, the CAN log slots and the channel-name list against the simulated logger
// and its module bus.
#include "ExchangeFixture.h"

#include "core/model/HardwareTypes.h"
#include "core/model/LoggerType.h"
#include "platform/MessageHub.h"
#include "setup/SetupTexts.h"

class ModuleScanOverSim : public ExchangeFixture
{
protected:
    ModuleScanOverSim()
    {
        Sim.ApplyPersonality(TSimPersonality::ForFamily(1));
        Sim.SetStreaming(false);
        Type.SetLoggerFamily(1);
        Type.SetUnitType(22);
        Type.SetSerialNumber(QStringLiteral("012345"));
        Setup->Modules().SetKind(Setup->Kind());
        Setup->Modules().LoggerSerial = Type.SerialNumber;
    }

    TModuleScan &Scan() { return Setup->Modules(); }
    const THalvernModule &Module(int slot) { return *Setup->Info.Module(slot); }

    // A model with module slot 1 of `channels` channels, the first `ticked` of them logged.
    void TickChannels(int channels, int ticked)
    {
        THalvernModule &module = *Setup->Info.Module(1);
        module.FSerial = 4242;
        module.FModuleType = 35;
        module.FPresent = 1;
        module.FChannels.assign(size_t(channels), TModuleChannel{});
        module.FChannelCount = uint8_t(channels);
        module.FChannels[0].SetNameChar(1, 'A');
        Scan().Grids[0].assign(size_t(channels), TModuleGridRow{});
        // As the logger's slots hold them.
        for (int j = 0; j < ticked; ++j)
            Scan().Grids[0][size_t(j)] = {true, j % 2 == 0, true, j < 32 ? j : -1};
    }
};

TEST_F(ModuleScanOverSim, ScanFillsTheSlotsByTypeAndTheLogListAddsAModuleTheBusDoesNotShow)
{
    // Fifteen modules on the bus: channel counts by type, the revision rule of type 32, the
    // types without channels, an unsupported type, and the DX3's own CAN interface.
    const QList<TSimModule> modules = {TSimModule::Make(4, 101),
                                       TSimModule::Make(5, 102),
                                       TSimModule::Make(11, 12345, 1, 5),
                                       TSimModule::Make(11, 777, 1, 5),
                                       TSimModule::Make(32, 103, 1, 5),
                                       TSimModule::Make(32, 104, 1, 10),
                                       TSimModule::Make(7, 105),
                                       TSimModule::Make(30, 106),
                                       TSimModule::Make(129, 107, 1, 0, 0),
                                       TSimModule::Make(43, 108, 9, 0, 0),
                                       TSimModule::Make(3, 109, 9, 0, 0),
                                       TSimModule::Make(23, 110),
                                       TSimModule::Make(40, 111),
                                       TSimModule::Make(17, 112),
                                       TSimModule::Make(27, 113)};
    for (const TSimModule &m : modules)
        AddModule(m);
    Sim.Setup().ModuleBySerial(112)->SetChannelName(2, "Wheel FL", "rpm");
    // Log slots: channel 2 of module 112, then two channels of module 5000, which is on no bus.
    SetLogSlot(0, "Wheel FL", 112, 1);
    SetLogSlot(1, "LOG A", 5000, 0);
    SetLogSlot(2, "LOG B", 5000, 1);
    Setup->Info.FCANSerialChannels = 0b100;

    ASSERT_TRUE(Scan().ScanCANBus(true));
    Scan().ReadCANLogChannels();

    const struct {
        int Slot;
        int Channels;
        bool Present;
        bool Unsupported;
    } expected[] = {{1, 10, true, false},  {2, 8, true, false},  {3, 8, true, false},
                    {4, 8, true, false},   {5, 4, true, false},  {6, 6, true, false},
                    {7, 0, true, false},   {8, 0, true, false},  {9, 0, true, false},
                    {10, 0, true, false},  {11, 0, false, true}, {12, 9, true, false},
                    {13, 13, true, false}, {14, 4, true, false}, {15, 8, true, false}};
    for (const auto &e : expected) {
        SCOPED_TRACE(e.Slot);
        EXPECT_EQ(Module(e.Slot).FChannelCount, e.Channels);
        EXPECT_EQ(Module(e.Slot).FChannels.size(), size_t(e.Channels));
        EXPECT_EQ(Module(e.Slot).FPresent, e.Present);
        EXPECT_EQ(Module(e.Slot).FUnsupported, e.Unsupported);
    }
    EXPECT_EQ(Scan().DisplayNames[8], QStringLiteral("Yaw 01 - 107 "));
    EXPECT_EQ(Scan().DisplayNames[9], HardwareType(43).Name); // on a DX3 it keeps its plain name
    EXPECT_DOUBLE_EQ(Module(5).FRevision, 1.05);
    EXPECT_EQ(Module(5).FBuild, 0x0102);
    // The channels were read through the relay, and the module's settings behind them.
    EXPECT_EQ(Module(14).FChannels[1].Name(), QStringLiteral("Wheel FL"));
    EXPECT_EQ(Module(14).FChannels[1].Units(), QStringLiteral("rpm"));
    EXPECT_FLOAT_EQ(Module(14).FChannels[1].GetScale(), 1.0f);
    EXPECT_EQ(Module(14).FChannels[1].GetParam(2), 2);
    EXPECT_EQ(Module(14).GetConfigByte(1), 0x0A);
    // The inertial unit's debug rows have no boxes.
    EXPECT_FALSE(Scan().Grids[11][7].Shown);
    EXPECT_FALSE(Scan().Grids[11][8].Shown);
    EXPECT_TRUE(Scan().Grids[11][6].Shown);

    // Only the type-11 module that is not the logger's own interface is out of date.
    const QStringList infos = Texts(TRecordingNotifier::TKind::Info);
    ASSERT_EQ(infos.size(), 1);
    EXPECT_TRUE(infos[0].contains(QStringLiteral(" - 777 ")));

    // The logged channel is ticked in its grid; the unknown module fills the free slot 16.
    EXPECT_TRUE(Scan().Grids[13][1].Log);
    EXPECT_FALSE(Scan().Grids[13][1].Serial);
    const THalvernModule &fromList = Module(16);
    EXPECT_EQ(fromList.FFromLogList, 1);
    EXPECT_EQ(fromList.FSerial, 5000u);
    ASSERT_EQ(fromList.FChannels.size(), 2u);
    EXPECT_EQ(fromList.FChannels[0].Name(), QStringLiteral("LOG A"));
    EXPECT_EQ(fromList.FChannels[1].Name(), QStringLiteral("LOG B"));
    ASSERT_EQ(Scan().Grids[15].size(), 2u);
    EXPECT_TRUE(Scan().Grids[15][0].Log && Scan().Grids[15][1].Log);
    EXPECT_FALSE(Scan().Grids[15][0].Serial);
    EXPECT_TRUE(Scan().Grids[15][1].Serial);
    EXPECT_EQ(Setup->Info.FCANLogCount, 3);
}

TEST_F(ModuleScanOverSim, ASeventeenthModuleFromTheLogListFindsNoSlot)
{
    for (uint32_t serial = 201; serial <= 216; ++serial)
        AddModule(TSimModule::Make(17, serial));
    SetLogSlot(0, "Far", 9999, 0);
    SetLogSlot(1, "FQ 1", 216, 0);
    ASSERT_TRUE(Scan().ScanCANBus(true));
    Scan().ReadCANLogChannels();
    for (int slot = 1; slot <= 16; ++slot) {
        EXPECT_EQ(Module(slot).FSerial, uint32_t(200 + slot));
        EXPECT_EQ(Module(slot).FFromLogList, 0);
        EXPECT_EQ(Module(slot).FChannels.size(), 4u);
    }
    EXPECT_TRUE(Scan().Grids[15][0].Log);
    EXPECT_EQ(Setup->Info.FCANLogCount, 1);
    EXPECT_TRUE(Notes.Notices.isEmpty());
}

TEST_F(ModuleScanOverSim, WritingTheLogSlotsClearsTheRestOfTheAreaAndStopsAtThirtyTwo)
{
    struct TCase {
        const char *Name;
        int Channels;
        int Ticked;
        bool Changed;
        QList<TSimWrite> Writes;
        uint32_t LogMask;
        uint32_t SerialMask;
    };
    const TCase cases[] = {
        {"three channels",
         16,
         3,
         true,
         {{1536, 26}, {1562, 26}, {1588, 26}, {1614, 255}, {1869, 255}, {2124, 244}},
         0x7,
         0x5},
        {"nothing changed: only the masks", 16, 3, false, {}, 0x7, 0x5},
        {"more channels than log slots", 40, 40, true, {}, 0xFFFFFFFF, 0x55555555},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The slot area holds old records; nothing outside it may be written.
        Sim.SetMemory(1536, QByteArray(832, '\x5A'));
        Sim.ForbidWrites(0, 1535);
        Sim.ForbidWrites(2368, MaxMemoryAddress);
        Sim.ClearWriteTrace();
        TickChannels(c.Channels, c.Ticked);
        Setup->Info.FChannelsChanged = c.Changed ? 1 : 0;
        ASSERT_TRUE(Scan().WriteCANLogChannels(false));
        EXPECT_EQ(Setup->Info.FCANLogChannels, c.LogMask);
        EXPECT_EQ(Setup->Info.FCANSerialChannels, c.SerialMask);
        EXPECT_TRUE(Sim.ForbiddenWrites().isEmpty());
        if (c.Channels == 40) {
            EXPECT_EQ(Sim.WriteTrace().size(), 32);
            EXPECT_EQ(Sim.WriteTrace().last(), (TSimWrite{1536 + 26 * 31, 26}));
            EXPECT_EQ(Sim.Memory(1536 + 26 * 31 + 19, 5), Hex("92100000 1F"));
        } else {
            EXPECT_EQ(Sim.WriteTrace(), c.Writes);
        }
        if (c.Changed && c.Ticked == 3) {
            EXPECT_EQ(Sim.Memory(1536, 26), Hex("41000000000000000000 000000000000000000 "
                                                "92100000 00 00 04"));
            EXPECT_EQ(Sim.Memory(1614, 754), QByteArray(754, '\0'));
        }
        Sim.ClearWriteTrace();
    }
    EXPECT_TRUE(Notes.Notices.isEmpty());
}

TEST_F(ModuleScanOverSim, AFailedSlotWriteIsReportedAndEndsTheWrite)
{
    TickChannels(4, 4);
    Setup->Info.FChannelsChanged = 1;
    Sim.SetLocked(true);
    Sim.SetNextSeed(0); // the unlock cannot succeed
    EXPECT_FALSE(Scan().WriteCANLogChannels(false));
    EXPECT_TRUE(
        Texts(TRecordingNotifier::TKind::Error).contains(SetupText("IDS_UPDATELOGCHANNELSERROR")));
    EXPECT_EQ(Setup->Info.FCANLogChannels, 0u); // no slot was written
}

TEST_F(ModuleScanOverSim, ChannelNamesKeepTheirNumbersWhenASlotIsNotInTheStream)
{
    SetLogSlot(0, "Speed A", 301, 0);
    SetLogSlot(1, "Hidden", 301, 1);
    SetLogSlot(2, "Temp C", 302, 0);
    Setup->Info.FCANLogChannels = 0b111;
    Setup->Info.FCANSerialChannels = 0b101;
    Setup->Info.FLogChannels = (1u << 12) | (1u << 18) | (1u << 19);
    int changed = 0;
    QObject context;
    QObject::connect(&TMessageHub::Instance(), &TMessageHub::ChannelsChanged, &context,
                     [&] { ++changed; });
    Scan().ReadCANChannelNames();
    ASSERT_EQ(Live.AvailableCAN.size(), 5);
    const struct {
        const char *Name;
        const char *Serial;
        int Bit;
    } expected[] = {{"Speed A", "000301", 32},
                    {"Temp C", "000302", 34},
                    {"Brake", "", 12},
                    {"Yaw Rate", "", 18},
                    {"LatAcc from Yaw Sensor", "", 19}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Live.AvailableCAN[i].Name, QString::fromLatin1(expected[i].Name));
        EXPECT_EQ(Live.AvailableCAN[i].Identifier, QString::fromLatin1(expected[i].Serial));
        EXPECT_EQ(Live.AvailableCAN[i].Bit, expected[i].Bit);
    }
    EXPECT_EQ(Live.AvailableCAN[2].Units, QStringLiteral("bar"));
    EXPECT_TRUE(Live.StreamReady);
    EXPECT_EQ(changed, 1);
}

TEST_F(ModuleScanOverSim, LogListChannelsKeepTheirSlotRecordsWhenOtherChannelsChange)
{
    // Module 5000 is on no bus: the program knows its channels only from the two slots, whose
    // units and channel numbers it has no other source for.
    AddModule(TSimModule::Make(17, 301));
    SetLogSlot(0, "Temp3", 5000, 2);
    SetLogSlot(1, "Temp5", 5000, 4);
    Setup->Info.FCANLogChannels = 0b11;
    ASSERT_TRUE(Scan().ScanCANBus(true));
    Scan().ReadCANLogChannels();
    const QByteArray before = Sim.Memory(1536, 2 * 26);
    Setup->Info.FChannelsChanged = 1; // the user ticked a channel elsewhere
    ASSERT_TRUE(Scan().WriteCANLogChannels(false));
    EXPECT_EQ(Sim.Memory(1536, 2 * 26).toHex(' ').toStdString(), before.toHex(' ').toStdString());
    EXPECT_EQ(Setup->Info.FCANLogChannels, 0b11u);
    EXPECT_EQ(Module(2).FChannels[1].Units(), QStringLiteral("V"));
}

TEST_F(ModuleScanOverSim, ASlotWriteThatFailsLeavesTheNextTryTheRecordsItHad)
{
    // Module 5000 is known only from slots 0 and 1. A newly ticked channel of module 301 takes
    // slot 0, so both of 5000's records move up; the write of slot 1 is not taken, and the set-up
    // window stays open for another try, which must still have 5000's records to move.
    AddModule(TSimModule::Make(17, 301));
    SetLogSlot(0, "Temp3", 5000, 2);
    SetLogSlot(1, "Temp5", 5000, 4);
    Setup->Info.FCANLogChannels = 0b11;
    ASSERT_TRUE(Scan().ScanCANBus(true));
    Scan().ReadCANLogChannels();
    const QByteArray logList = Sim.Memory(1536, 2 * 26);
    Scan().Grids[0][0].Log = true;
    Setup->Info.FChannelsChanged = 1;
    const auto refuse =
        QObject::connect(&Sim, &TLoggerSim::FrameReceived, &Sim, [this](const QByteArray &f) {
            if (uint8_t(f[0]) == 0x03 && DaxoFrames::AddressFromBytes(f.mid(2, 3)) == 1562)
                Sim.Faults().MissingReplies = 1;
        });
    EXPECT_FALSE(Scan().WriteCANLogChannels(false));
    QObject::disconnect(refuse);
    EXPECT_EQ(Setup->Info.FCANLogChannels, 0b1u);

    Sim.ClearWriteTrace();
    ASSERT_TRUE(Scan().WriteCANLogChannels(false));
    EXPECT_EQ(Sim.Memory(1536, 10), QByteArray("FQ 1\0\0\0\0\0\0", 10));
    EXPECT_EQ(Sim.Memory(1562, 2 * 26).toHex(' ').toStdString(), logList.toHex(' ').toStdString());
    EXPECT_EQ(Setup->Info.FCANLogChannels, 0b111u);
}

TEST_F(ModuleScanOverSim, SlotsTheReadNeverReachedStayLoggedWhenTheTicksChange)
{
    // The logger logs two channels of each module; the read of the log list gets no answer at
    // slot 2, so module 302's channels show unticked. A channel ticked afterwards has the slots
    // rewritten: the two the read never reached must stay logged (the user never unticked
    // them), once each, and when the logger still does not answer, its list is left as it is.
    const struct {
        const char *What;
        bool AnswersLater;
        int TickModule, TickRow;
        QStringList Names;
        QList<std::pair<int, int>> Kept; // (new slot, old slot) of the records the read missed
        uint32_t Log, Serial;
    } cases[] = {
        {"a channel of the module read",
         true,
         0,
         2,
         {"FQ 1", "FQ 2", "FQ 3", "B0", "B1"},
         {{3, 2}, {4, 3}},
         0b11111,
         0b10000},
        {"a channel the logger already logs",
         true,
         1,
         0,
         {"FQ 1", "FQ 2", "FQ 1", "B1"},
         {{3, 3}},
         0b1111,
         0b1000},
        {"the slots stay silent", false, 0, 2, {}, {}, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Sim.Setup().Modules.clear();
        Scan().Grids = {};
        for (int slot = 1; slot <= TDAXO_Info::ModuleSlots; ++slot)
            *Setup->Info.Module(slot) = THalvernModule{};
        AddModule(TSimModule::Make(17, 301));
        AddModule(TSimModule::Make(17, 302));
        SetLogSlot(0, "A0", 301, 0);
        SetLogSlot(1, "A1", 301, 1);
        SetLogSlot(2, "B0", 302, 0);
        SetLogSlot(3, "B1", 302, 1);
        Sim.SetMemory(1536 + 4 * 26, QByteArray(26, '\0'));
        Setup->Info.FCANLogChannels = 0b1111;
        Setup->Info.FCANSerialChannels = 0b1000;
        Setup->Info.FChannelsChanged = 0;
        ASSERT_TRUE(Scan().ScanCANBus(true));
        const QByteArray before = Sim.Memory(1536, 5 * 26);
        bool silent = true;
        const auto silence =
            QObject::connect(&Sim, &TLoggerSim::FrameReceived, &Sim, [&](const QByteArray &f) {
                if (silent && uint8_t(f[0]) == TDAXOCommands.BlockRead &&
                    DaxoFrames::AddressFromBytes(f.mid(2, 3)) == 1536 + 2 * 26)
                    Sim.Faults().MissingReplies = 1;
            });
        Scan().ReadCANLogChannels();
        ASSERT_FALSE(Scan().Grids[1][0].Log || Scan().Grids[1][1].Log);
        silent = !c.AnswersLater;
        Scan().Grids[size_t(c.TickModule)][size_t(c.TickRow)].Log = true; // the user's tick
        Setup->Info.FChannelsChanged = 1;
        const bool written = Scan().WriteCANLogChannels(false);
        QObject::disconnect(silence);
        Sim.Faults().MissingReplies = 0;
        if (!c.AnswersLater) {
            EXPECT_FALSE(written);
            EXPECT_EQ(Texts(TRecordingNotifier::TKind::Error).last(),
                      SetupText("IDS_UPDATELOGCHANNELSERROR"));
            EXPECT_EQ(Sim.Memory(1536, 5 * 26).toHex(' ').toStdString(),
                      before.toHex(' ').toStdString());
            continue;
        }
        ASSERT_TRUE(written);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Sim.Memory(1536 + 26 * uint32_t(i), 10),
                      c.Names.value(i).toLatin1().leftJustified(10, '\0'))
                << "slot " << i;
        for (const auto &[slot, old] : c.Kept)
            EXPECT_EQ(Sim.Memory(1536 + 26 * uint32_t(slot), 26), before.mid(26 * old, 26));
        EXPECT_EQ(Setup->Info.FCANLogChannels, c.Log);
        EXPECT_EQ(Setup->Info.FCANSerialChannels, c.Serial);
    }
}

TEST_F(ModuleScanOverSim, UnchangedTicksKeepTheMasksTheLoggerHas)
{
    // The grid lists module slot by module slot, the logger slot by slot: with nothing
    // changed the slots stay, so each tick must keep the bit of the slot it came from.
    struct TCase {
        const char *Name;
        QList<uint32_t> Bus;
        uint32_t FirstSerial; // slot 0; slot 1 is channel 1 of the last module on the bus
        uint32_t Log;
        uint32_t Serial;
    };
    const TCase cases[] = {
        {"a module from the log list before one on the bus", {301}, 5000, 0b11, 0b10},
        {"a slot naming a seventeenth module",
         {201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213, 214, 215, 216},
         9999,
         0b11,
         0b10},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Sim.Setup().Modules.clear();
        Scan().Grids = {};
        for (int slot = 1; slot <= TDAXO_Info::ModuleSlots; ++slot)
            *Setup->Info.Module(slot) = THalvernModule{};
        for (uint32_t serial : c.Bus)
            AddModule(TSimModule::Make(17, serial));
        SetLogSlot(0, "Far", c.FirstSerial, 0);
        SetLogSlot(1, "FQ 1", c.Bus.last(), 0);
        Setup->Info.FCANLogChannels = c.Log;
        Setup->Info.FCANSerialChannels = c.Serial;
        ASSERT_TRUE(Scan().ScanCANBus(true));
        Scan().ReadCANLogChannels();
        Setup->Info.FChannelsChanged = 0;
        ASSERT_TRUE(Scan().WriteCANLogChannels(false));
        EXPECT_EQ(Setup->Info.FCANLogChannels, c.Log);
        EXPECT_EQ(Setup->Info.FCANSerialChannels, c.Serial);
        ASSERT_EQ(Live.AvailableCAN.size(), 1);
        EXPECT_EQ(Live.AvailableCAN[0].Name, QStringLiteral("FQ 1"));
        EXPECT_EQ(Live.AvailableCAN[0].Bit, 33);
    }
}

TEST_F(ModuleScanOverSim, ARenamedLoggedChannelReachesItsSlot)
{
    // Channel 2 of module 301 is logged in slot 1; the user renames it in its dialog and
    // changes nothing else, or also ticks another channel.
    for (bool otherTick : {false, true}) {
        SCOPED_TRACE(otherTick ? "with another tick" : "nothing else changed");
        Sim.Setup().Modules.clear();
        Scan().Grids = {};
        for (int slot = 1; slot <= TDAXO_Info::ModuleSlots; ++slot)
            *Setup->Info.Module(slot) = THalvernModule{};
        AddModule(TSimModule::Make(17, 301));
        SetLogSlot(0, "FQ 1", 301, 0);
        SetLogSlot(1, "FQ 2", 301, 1);
        Setup->Info.FCANLogChannels = 0b11;
        Setup->Info.FCANSerialChannels = 0b11;
        ASSERT_TRUE(Scan().ScanCANBus(true));
        Scan().ReadCANLogChannels();
        Setup->Info.FChannelsChanged = otherTick ? 1 : 0;
        Setup->Info.FSelectedChannel.SetModuleSlot(1);
        Setup->Info.FSelectedChannel.SetChannelIndex(1);
        ASSERT_TRUE(Setup->Relay().WriteModuleChannel(QStringLiteral("Wheel RR"),
                                                      QStringLiteral("rpm"), 1.0f, 0.0f));
        Sim.ClearWriteTrace();
        ASSERT_TRUE(Scan().WriteCANLogChannels(false));
        EXPECT_EQ(Sim.Memory(1536 + 26, 19), QByteArray("Wheel RR\0\0rpm\0\0\0\0\0\0", 19));
        if (!otherTick) {
            EXPECT_EQ(Sim.WriteTrace(), (QList<TSimWrite>{{1562, 26}})) << "that slot alone";
        }
        ASSERT_EQ(Live.AvailableCAN.size(), 2);
        EXPECT_EQ(Live.AvailableCAN[1].Name, QStringLiteral("Wheel RR"));
        EXPECT_EQ(Live.AvailableCAN[1].Units, QStringLiteral("rpm"));
    }
}

TEST_F(ModuleScanOverSim, AChannelTheModuleNeverAnsweredForKeepsItsSlot)
{
    // Module 301 is in the bus table but does not answer its channel reads: its channels stay
    // blank while the logger's slot 0 still ticks channel 1. Whether or not the ticks changed,
    // the slot keeps the name and units only it holds, until the module, answering again,
    // takes a name the user gives it.
    const struct {
        const char *Name;
        uint8_t Changed;
        bool Renamed;
        QByteArray Slot; // name and units
    } cases[] = {
        {"nothing changed", 0, false, QByteArray("FQ 1\0\0\0\0\0\0V\0\0\0\0\0\0\0\0", 19)},
        {"ticks changed", 1, false, QByteArray("FQ 1\0\0\0\0\0\0V\0\0\0\0\0\0\0\0", 19)},
        {"renamed once it answers", 0, true, QByteArray("Wheel RR\0\0rpm\0\0\0\0\0\0", 19)},
        {"renamed, ticks changed", 1, true, QByteArray("Wheel RR\0\0rpm\0\0\0\0\0\0", 19)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Sim.Setup().Modules.clear();
        Scan().Grids = {};
        for (int slot = 1; slot <= TDAXO_Info::ModuleSlots; ++slot)
            *Setup->Info.Module(slot) = THalvernModule{};
        TSimModule deaf = TSimModule::Make(17, 301);
        deaf.Answers = false;
        AddModule(deaf);
        Sim.SetMemory(1536, QByteArray(832, '\0'));
        SetLogSlot(0, "FQ 1", 301, 0);
        Setup->Info.FCANLogChannels = 0b1;
        Setup->Info.FCANSerialChannels = 0;
        ASSERT_TRUE(Scan().ScanCANBus(true));
        Scan().ReadCANLogChannels();
        ASSERT_EQ(Module(1).FPresent, 1);
        ASSERT_TRUE(Scan().Grids[0][0].Log);
        if (c.Renamed) {
            Sim.Setup().ModuleBySerial(301)->Answers = true;
            Setup->Info.FSelectedChannel.SetModuleSlot(1);
            Setup->Info.FSelectedChannel.SetChannelIndex(0);
            ASSERT_TRUE(Setup->Relay().WriteModuleChannel(QStringLiteral("Wheel RR"),
                                                          QStringLiteral("rpm"), 1.0f, 0.0f));
        }
        const QByteArray before = Sim.Memory(1536, 26);
        Setup->Info.FChannelsChanged = c.Changed;
        Sim.ClearWriteTrace();
        ASSERT_TRUE(Scan().WriteCANLogChannels(false));
        EXPECT_EQ(Sim.Memory(1536, 19).toHex(' ').toStdString(), c.Slot.toHex(' ').toStdString());
        EXPECT_EQ(Sim.Memory(1555, 7), before.mid(19)) << "module 301, channel 1";
        EXPECT_EQ(Setup->Info.FCANLogChannels, 0b1u);
        if (!c.Changed && !c.Renamed) {
            EXPECT_TRUE(Sim.WriteTrace().isEmpty());
        }
    }
}
