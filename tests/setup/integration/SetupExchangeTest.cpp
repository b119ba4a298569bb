// Whole set-up exchanges against the simulated logger: the read into the model, the write
// back and the end of the exchange, for every logger family, with the exact frame sequence
// their set-up log shows.
#include "ExchangeFixture.h"

#include "core/model/HardwareTypes.h"
#include "core/model/LoggerType.h"
#include "setup/NumberedCommands.h"
#include "setup/SetupTexts.h"

#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/MessageHub.h"

namespace
{
// The opening every read shares: quiet, close the card, stop the GPS engine, identity,
// unlock.
#define OPENING "Q C8+ G$PASHS,NME,POS,A,OFF C6 S K "
#define FIRMWARE "R0/25 C11 C17 "
#define SUPPLIES "C23 C12 C13 C4 "
#define TXIDS "R177/1 R89/16 R158/4 R195/4 "
#define SLOTS "R1536/26*32"
#define TXWRITES "W177/1 W89/4 W93/4 W97/4 W101/4 W158/4 W195/4 W199/4 "
#define GUARD "W241/1 W242/1 W243/1 W244/1 "

struct TExchangeCase {
    const char *Name;
    TSimPersonality Personality;
    uint8_t Family;
    bool Modules; // the set-up window reads the CAN log slots into its module grids
    const char *Read;
    const char *Write;
};

const TExchangeCase kExchangeFamilies[] = {
    {"DX II", TSimPersonality::ForFamily(0), 0, true,
     OPENING "W82/1 W83/1 W84/1 " FIRMWARE SUPPLIES "R66/16 R131/1 R176/1 " TXIDS
             "R105/2 R85/2 R240/1 G$PASHQ,DAP R256/208 R1536/23 C10 R256/208 M*26 " SLOTS,
     "R256/208 R1536/23 C10 R256/208 R1536/23 W66/16 M " GUARD "W131/1 W176/1 " TXWRITES
     "W85/2 W240/1 G$PASHQ,DAP C21 G$PASHS,DYN,6 G$PASHS,NME,POS,A,ON G$PASHS,SAV,Y C8- N"},
    {"DX3", TSimPersonality::ForFamily(1), 1, true,
     OPENING "W82/1 W83/1 W84/1 R0/25 C11 C17 G%Firmware%print,/par/rcv/ver/main " SUPPLIES
             "R66/16 C35- R176/1 " TXIDS "R105/2 C36- R3850/48 R240/1 R448/2 "
             "G%%print,raw/dopp/smi R256/208 R1536/23 R3948/21 R3991/21 C10 R256/208 M*26 " SLOTS,
     "R256/208 R1536/23 R3948/21 R3991/21 C10 R256/208 R1536/23 R3948/21 R3991/21 W66/16 M " GUARD
     "W176/1 " TXWRITES "W3850/48 W240/1 W448/2 G%%set,raw/dopp/smi,6 W450/1 C35+ C21 C8- N"},
    {"Lite", TSimPersonality::ForFamily(3), 3, true,
     OPENING "W82/1 W83/1 W84/1 " FIRMWARE SUPPLIES "R66/16 R131/1 R176/1 " TXIDS
             "R105/2 R85/2 R240/1 R178/1 R256/208 R1536/23 C10 R256/208 M*26 " SLOTS,
     "R256/208 R1536/23 C10 R256/208 R1536/23 W66/16 M " GUARD "W131/1 W176/1 " TXWRITES
     "W85/2 W240/1 W178/1 C21 G$PASHS,NME,POS,A,ON GUBX-06-09 C8- N"},
    {"DadOrud", TSimPersonality::ForFamily(4), 4, true,
     OPENING "W82/1 W83/1 W84/1 " FIRMWARE SUPPLIES "R66/16 R131/1 R176/1 " TXIDS
             "R105/2 R85/2 R240/1 R178/1 R256/208 R1536/23 C10 R256/208 M*26 " SLOTS,
     "R256/208 R1536/23 C10 R256/208 R1536/23 W66/16 M " GUARD "W131/1 W176/1 " TXWRITES
     "W85/2 W240/1 W178/1 C21 G$PASHS,NME,POS,A,ON GUBX-06-09 C8- N"},
    {"Speed sensor", TSimPersonality::ForFamily(5), 5, false,
     OPENING "W82/1 W83/1 W84/1 " FIRMWARE SUPPLIES TXIDS "R105/2 R240/1",
     GUARD TXWRITES "W240/1 C21 G$PASHS,NME,POS,A,ON G$PASHS,SAV,Y N"},
    {"Speed sensor 100 Hz", TSimPersonality::ForFamily(6), 6, false,
     OPENING "W82/1 W83/1 W84/1 " FIRMWARE SUPPLIES TXIDS "R105/2 R240/1",
     GUARD TXWRITES "W240/1 C21 G$PASHS,NME,POS,A,ON G$PASHS,SAV,Y N"},
    {"ZOZ-UD", TSimPersonality::ForFamily(9), 9, false,
     OPENING "R1344/4 W82/1 W83/1 W84/1 " FIRMWARE "C23 " TXIDS "R199/4 R105/2 R240/1 R1359/2",
     GUARD TXWRITES "W240/1 W1359/2 C21 G$PASHS,NME,POS,A,ON G$JSAVE N"},
    {"DX2 SX (unit type 39)", TSimPersonality::ForUnitType(39), 0, true,
     OPENING "W82/1 W83/1 W84/1 " FIRMWARE "C23 R66/16 R246/1 R176/1 " TXIDS
             "R105/2 R85/2 R240/1 G$JTAU,SPEED R1359/2 R256/208 R1536/23 C10 R256/208 M*26 " SLOTS,
     "R256/208 R1536/23 C10 R256/208 R1536/23 W66/16 M " GUARD "W246/1 W176/1 " TXWRITES
     "W85/2 W240/1 G$JTAU,SPEED W1359/2 C21 G$PASHS,NME,POS,A,ON G$JSAVE C8- N"},
};
} // namespace

TEST_F(ExchangeFixture, EveryFamilyReadsAndWritesItsSetUpInTheLoggersOrder)
{
    for (const TExchangeCase &c : kExchangeFamilies) {
        SCOPED_TRACE(c.Name);
        Sim.ApplyPersonality(c.Personality);
        Sim.Setup().Modules = {TSimModule::Make(17, 1002)};
        SetLogSlot(0, "FQ 1", 1002, 0);
        SetCANMasks(1, 1);
        Sim.SetStreaming(true);
        Type = TDAXOType();
        Forms.clear();
        MakeSetup();
        Sim.ClearFrames();

        Setup->ReadSetup(ReadSetupForWindow);
        ASSERT_FALSE(Setup->Closed());
        EXPECT_TRUE(Live.CommandSession);
        EXPECT_TRUE(Blocked);
        if (c.Modules)
            Setup->Modules().ReadCANLogChannels();
        EXPECT_EQ(Tokens(Sim.Frames()), std::string(c.Read));
        EXPECT_EQ(Type.LoggerFamily, c.Family);
        EXPECT_EQ(Type.SerialNumber, QStringLiteral("012345"));
        EXPECT_EQ(Forms, QList<uint8_t>{c.Family});
        if (c.Modules) {
            const THalvernModule &module = *Setup->Info.Module(1);
            EXPECT_EQ(module.FSerial, 1002u);
            EXPECT_EQ(module.FChannels.at(2).Name(), QStringLiteral("FQ 3"));
            EXPECT_TRUE(Setup->Modules().Grids[0].at(0).Log);
            EXPECT_TRUE(Setup->Modules().Grids[0].at(0).Serial);
        }

        const qsizetype readFrames = Sim.Frames().size();
        // The log is on disk while the window is open: it is there to explain an exchange that
        // hung or a program that died during it.
        EXPECT_EQ(FramesOf(LogFile()), Sim.Frames());
        Setup->Transfers().TransferLogChannels(false, true);
        EXPECT_TRUE(Setup->WriteSetup());
        EXPECT_FALSE(Live.CommandSession);
        Setup->Close();
        EXPECT_FALSE(Blocked);
        EXPECT_EQ(Tokens(Sim.Frames().mid(readFrames)), std::string(c.Write));
        EXPECT_TRUE(Notes.Notices.isEmpty()) << Notes.Notices.first().Text.toStdString();

        // The set-up log holds every frame that went out, in order, after its date and time.
        const QStringList log = LogFile();
        ASSERT_GE(log.size(), 3);
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d\\d$")).match(log[0]).hasMatch());
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(log[1]).hasMatch());
        EXPECT_EQ(FramesOf(log), Sim.Frames());
        Notes.Notices.clear();
    }
}

TEST_F(ExchangeFixture, TheReadFillsTheModelFromTheLoggersAnswers)
{
    Sim.ApplyPersonality(TSimPersonality::ForFamily(1));
    Sim.Setup().ExternalSupply = 0x0300; // 768 counts
    Sim.SetGPSPeriod("0.20");
    Setup->ReadSetup(ReadSetupForWindow);
    const TDAXO_Info &info = Setup->Info;
    EXPECT_DOUBLE_EQ(info.FInfoTabInfo.FExternalSupply, 16.125);
    EXPECT_EQ(info.FInfoTabInfo.FLoggerClock, QStringLiteral("15/06/26   12:34"));
    EXPECT_EQ(info.FInfoTabInfo.FGPSFirmwareUnread, 0);
    EXPECT_EQ(info.FSetupTabInfo.FLog.FLogRate, 6);
    EXPECT_EQ(info.FSetupTabInfo.FLog.FLogMode, 0); // the moving-threshold condition
    EXPECT_EQ(info.FSetupTabInfo.FCAN.FTxIdent[0], QStringLiteral("00000301"));
    EXPECT_EQ(info.FSetupTabInfo.FCAN.FBaudRate, 0);
    EXPECT_EQ(info.FSetupTabInfo.FAnalogueOutput1.FAddress, 3898);
    EXPECT_EQ(info.FOutputClock, 40000000u);
    EXPECT_EQ(Type.FirmwareVersion, QStringLiteral("DAXO3 V02.40 B0412"));
    EXPECT_EQ(Type.FirmwareRevision, 40);
    EXPECT_EQ(Type.GPSEngine, 1);
    Setup->Close();
}

TEST_F(ExchangeFixture, MiniLoggerReadsItsSummaryAndNamesFromItsOwnPlaces)
{
    Sim.ApplyPersonality(TSimPersonality::ForFamily(8));
    Setup->ReadSetup(ReadSetupForSummary);
    EXPECT_EQ(Tokens(Sim.Frames()),
              std::string(OPENING FIRMWARE "C23 R88/4 G$PASHS,NME,POS,A,ON C8- N"));
    EXPECT_FALSE(Live.CommandSession);
    EXPECT_EQ(Setup->Info.FSetupTabInfo.FLog.FLogMode, 1);
    EXPECT_FALSE(LogFile(ReadSetupForSummary).isEmpty());

    // The names read takes the masks, then names and units from the mini logger's own table.
    MakeSetup();
    Sim.SetStreaming(true);
    Sim.ClearFrames();
    Setup->ReadSetup(ReadSetupCANNames);
    EXPECT_EQ(Tokens(Sim.Frames()),
              std::string(OPENING FIRMWARE "C23 R66/16 R88/4 R1956/19 G$PASHS,NME,POS,A,ON C8- N"));
    ASSERT_EQ(Live.AvailableCAN.size(), 1);
    EXPECT_EQ(Live.AvailableCAN[0].Name, QStringLiteral("Mini CH1"));
    EXPECT_EQ(Live.AvailableCAN[0].Identifier, QStringLiteral("N/A"));
    EXPECT_EQ(Live.AvailableCAN[0].Bit, 32);
    EXPECT_TRUE(Setup->Closed());

    // Asked for its set-up window, the mini logger shows its summary instead.
    int summaries = 0;
    Host.RunSummary = [&] { ++summaries; };
    MakeSetup();
    Type = TDAXOType();
    Sim.SetStreaming(true);
    Sim.ClearFrames();
    Setup->ReadSetup(ReadSetupForWindow);
    EXPECT_EQ(summaries, 1);
    EXPECT_TRUE(Forms.isEmpty());
    // Identified as a mini logger, the exchange stops before the unlock.
    EXPECT_EQ(Tokens(Sim.Frames()), std::string("Q C8+ G$PASHS,NME,POS,A,OFF C6"));
}

// The summary reads no channel masks. The channels the stream carries, and whether their names
// are known, must come out of it as they went in: otherwise the live windows and new PC logs
// lose every CAN, internal A/D and yaw channel until the stream restarts from silence.
TEST_F(ExchangeFixture, TheSummaryLeavesTheStreamsChannelListAsItWas)
{
    struct TCase {
        const char *Name;
        uint8_t Family;
        bool NamesRead;  // the stream's names were read before the summary
        size_t Channels; // in the stream before the summary
    } cases[] = {
        {"DX II", 0, true, 1},
        {"DX3", 1, true, 4}, // with its internal A/D inputs and the yaw rate
        {"mini logger", 8, true, 1},
        {"DX3, names not read yet", 1, false, 0},
    };
    auto channels = [this] {
        std::vector<std::string> out;
        for (const TAvailableCAN &e : Live.AvailableCAN)
            out.push_back(
                QStringLiteral("%1 [%2] %3").arg(e.Name, e.Units).arg(e.Bit).toStdString());
        return out;
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Sim.ApplyPersonality(TSimPersonality::ForFamily(c.Family));
        Sim.Setup().Modules = {TSimModule::Make(17, 1002)};
        SetLogSlot(0, "FQ 1", 1002, 0);
        SetCANMasks(1, 1);
        Type = TDAXOType();
        Live.AvailableCAN.clear();
        Live.StreamReady = 0;
        if (c.NamesRead) {
            MakeSetup();
            Sim.SetStreaming(true);
            Setup->ReadSetup(ReadSetupCANNames);
            ASSERT_TRUE(Setup->Closed());
        }
        const std::vector<std::string> before = channels();
        ASSERT_EQ(before.size(), c.Channels);

        MakeSetup();
        Sim.SetStreaming(true);
        Setup->ReadSetup(ReadSetupForSummary);
        ASSERT_FALSE(Setup->Closed());
        EXPECT_FALSE(Live.CommandSession);
        EXPECT_EQ(channels(), before);
        EXPECT_EQ(bool(Live.StreamReady), c.NamesRead);
        // What the summary shows of the bus is still read.
        if (c.Family != 8) {
            EXPECT_EQ(Type.Modules[0].Serial, QStringLiteral("001002"));
        }
        Setup->Close();
    }
}

// PC logs pair the stream's CAN values with the channel list by position, and live windows
// find an internal A/D input by its entry: a name read that goes unanswered must still leave
// an entry for its channel, or a CAN column is written under the next channel's name.
TEST_F(ExchangeFixture, AnUnansweredNameReadStillListsItsChannel)
{
    struct TCase {
        const char *Name;
        uint8_t Family;
        uint32_t Lost; // the address of the name read that goes unanswered
        std::vector<std::string> Channels;
    } cases[] = {
        {"CAN slot, DX II", 0, 1536, {"CAN 1 32", "FQ 2 33"}},
        {"CAN slot, DX3", 1, 1562, {"FQ 1 32", "CAN 2 33", "Brake 12", " 13", "Yaw Rate 18"}},
        {"internal A/D, DX3", 1, 3948, {"FQ 1 32", "FQ 2 33", "A/D 1 12", " 13", "Yaw Rate 18"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Sim.ApplyPersonality(TSimPersonality::ForFamily(c.Family));
        Sim.Setup().Modules = {TSimModule::Make(17, 1002)};
        SetLogSlot(0, "FQ 1", 1002, 0);
        SetLogSlot(1, "FQ 2", 1002, 1);
        SetCANMasks(3, 3);
        Type = TDAXOType();
        Live.AvailableCAN.clear();
        Live.StreamReady = 0;
        MakeSetup();
        Sim.SetStreaming(true);
        // The bus scan reads the names once before the read that makes the list.
        int reads = 0;
        const auto silence =
            QObject::connect(&Sim, &TLoggerSim::FrameReceived, &Sim, [&](const QByteArray &f) {
                if (uint8_t(f[0]) == TDAXOCommands.BlockRead &&
                    DaxoFrames::AddressFromBytes(f.mid(2, 3)) == c.Lost && ++reads == 2)
                    Sim.Faults().MissingReplies = 1;
            });
        Setup->ReadSetup(ReadSetupCANNames);
        QObject::disconnect(silence);
        ASSERT_EQ(reads, 2);
        ASSERT_TRUE(Setup->Closed());
        std::vector<std::string> channels;
        for (const TAvailableCAN &e : Live.AvailableCAN)
            channels.push_back(QStringLiteral("%1 %2").arg(e.Name).arg(e.Bit).toStdString());
        EXPECT_EQ(channels, c.Channels);
        EXPECT_TRUE(Live.StreamReady);
        const QStringList log = LogFile(ReadSetupCANNames);
        EXPECT_TRUE(std::any_of(log.cbegin(), log.cend(), [](const QString &line) {
            return line.startsWith(QStringLiteral("No reply for the name of"));
        })) << log.join(QLatin1Char('\n')).toStdString();
        Notes.Notices.clear();
    }
}

// Masks whose read went unanswered stand at none in the model. A channel list built from them
// would be empty and, marked known, would never be read again: the stream's CAN channels gone
// from live windows and PC logs for the session. The list stays as it was and the names stay
// unknown, so the stream reads them again; a read that gets the masks fills the list.
TEST_F(ExchangeFixture, AnUnansweredMaskReadLeavesTheChannelListToTheNextRead)
{
    auto channels = [this] {
        std::vector<std::string> out;
        for (const TAvailableCAN &e : Live.AvailableCAN)
            out.push_back(QStringLiteral("%1 %2").arg(e.Name).arg(e.Bit).toStdString());
        return out;
    };
    const std::vector<std::string> before{"FQ 1 32"};
    for (const uint8_t mode : {ReadSetupCANNames, ReadSetupForWindow}) {
        SCOPED_TRACE(mode == ReadSetupForWindow ? "set-up window" : "the stream's names read");
        Sim.ApplyPersonality(TSimPersonality::ForFamily(0));
        Sim.Setup().Modules = {TSimModule::Make(17, 1002)};
        SetLogSlot(0, "FQ 1", 1002, 0);
        SetLogSlot(1, "FQ 2", 1002, 1);
        SetCANMasks(3, 3);
        Type = TDAXOType();
        Live.AvailableCAN = {{QStringLiteral("FQ 1"), QStringLiteral("V"), QString(), 32}};
        Live.StreamReady = 1;
        MakeSetup();
        Sim.SetStreaming(true);
        const auto silence =
            QObject::connect(&Sim, &TLoggerSim::FrameReceived, &Sim, [&](const QByteArray &f) {
                if (uint8_t(f[0]) == TDAXOCommands.BlockRead &&
                    DaxoFrames::AddressFromBytes(f.mid(2, 3)) == 66)
                    Sim.Faults().MissingReplies = 1;
            });
        Setup->ReadSetup(mode);
        QObject::disconnect(silence);
        if (mode == ReadSetupForWindow) {
            ASSERT_FALSE(Setup->Closed());
            EXPECT_EQ(channels(), before);
            EXPECT_FALSE(Live.StreamReady);
            Setup->Transfers().TransferLogChannels(false, true);
            Setup->WriteSetup();
            Setup->Close();
            // The logger goes on logging and streaming both channels.
            EXPECT_EQ(Sim.Memory(70, 4), QByteArray::fromHex("03000000"));
            EXPECT_EQ(Sim.Memory(78, 4), QByteArray::fromHex("03000000"));
        }
        ASSERT_TRUE(Setup->Closed());
        EXPECT_EQ(channels(), before);
        EXPECT_FALSE(Live.StreamReady);
        Notes.Notices.clear();

        // The stream's next read.
        MakeSetup();
        Sim.SetStreaming(true);
        Setup->ReadSetup(ReadSetupCANNames);
        ASSERT_TRUE(Setup->Closed());
        EXPECT_EQ(channels(), (std::vector<std::string>{"FQ 1 32", "FQ 2 33"}));
        EXPECT_TRUE(Live.StreamReady);
        EXPECT_TRUE(Notes.Notices.isEmpty());
    }
}

TEST_F(ExchangeFixture, AReadWhileAnotherExchangeRunsSendsNothing)
{
    QFile::remove(TSetupLogFile::FolderFor(Program) + QStringLiteral("/Summary.log"));
    Live.SetCommandSession(1);
    Setup->ReadSetup(ReadSetupForSummary);
    EXPECT_TRUE(Sim.Frames().isEmpty());
    EXPECT_TRUE(LogFile(ReadSetupForSummary).isEmpty());
}

TEST_F(ExchangeFixture, ReadsThatMustNotGoOnEndTheExchangeAndResumeTheStream)
{
    struct TCase {
        const char *Name;
        TSimPersonality Personality;
        uint8_t FirmwareRevision;
        QByteArray Role;
        QString Message; // empty: the read goes on to the set-up window
        const char *Tokens;
    };
    const QString upgrade = SetupText("IDS_UPGRADEFIRMWARE");
    const TCase cases[] = {
        {"old DX II firmware",
         TSimPersonality::ForFamily(0),
         19,
         {},
         upgrade,
         OPENING "W82/1 W83/1 W84/1 R0/25 C11 C21 G$PASHS,DYN,6 G$PASHS,NME,POS,A,ON "
                 "G$PASHS,SAV,Y C8- N"},
        {"unreadable firmware",
         TSimPersonality::ForFamily(3),
         0,
         {},
         SetupText("IDS_UNABLETOREADFIRMWARE"),
         OPENING "W82/1 W83/1 W84/1 R0/25 C11 C21 G$PASHS,NME,POS,A,ON GUBX-06-09 C8- N"},
        {"ZOZ-UD set up as a module", TSimPersonality::ForFamily(9), 40,
         QByteArray("\x02\0\0\0", 4),
         SetupText("IDS_DXS_SLCONFIGERR") + QLatin1Char('\n') + SetupText("IDS_DXS_SLCONFIGERR2"),
         OPENING "R1344/4 C21 G$PASHS,NME,POS,A,ON G$JSAVE N"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Sim.ApplyPersonality(c.Personality);
        Sim.Setup().FirmwareRevision = c.FirmwareRevision;
        if (!c.Role.isEmpty())
            Sim.SetMemory(1344, c.Role);
        Sim.SetStreaming(true);
        Type = TDAXOType();
        Forms.clear();
        MakeSetup();
        Sim.ClearFrames();
        Notes.Notices.clear();
        Setup->ReadSetup(ReadSetupForWindow);
        EXPECT_TRUE(Setup->Closed());
        EXPECT_FALSE(Live.CommandSession);
        EXPECT_FALSE(Blocked);
        EXPECT_TRUE(Forms.isEmpty());
        EXPECT_EQ(Tokens(Sim.Frames()), std::string(c.Tokens));
        ASSERT_EQ(Notes.Notices.size(), 1);
        EXPECT_EQ(Notes.Notices[0].Text, c.Message);
        EXPECT_TRUE(Sim.Streaming());
    }
}

TEST_F(ExchangeFixture, RefusedUnitTypesEndTheReadWithTheirName)
{
    for (uint8_t unitType : {uint8_t(60), uint8_t(34), uint8_t(70)}) {
        SCOPED_TRACE(unitType);
        TSimPersonality p = TSimPersonality::ForFamily(0);
        p.UnitType = unitType;
        Sim.ApplyPersonality(p);
        Sim.SetStreaming(true);
        Sim.SetCloseCardStatus(0); // the card does not close: the identity is asked at once
        MakeSetup();
        Sim.ClearFrames();
        Notes.Notices.clear();
        Setup->ReadSetup(ReadSetupForWindow);
        EXPECT_TRUE(Setup->Closed());
        EXPECT_TRUE(Forms.isEmpty());
        const QString name = unitType > 62 ? SetupText("IDS_UNKNOWN") : HardwareType(unitType).Name;
        EXPECT_TRUE(Texts(TRecordingNotifier::TKind::Error)
                        .contains(SetupText("IDS_INCORRECT_UNIT") + QStringLiteral(" - ") + name));
        // Nothing after the identity: the read was aborted.
        EXPECT_EQ(Tokens(Sim.Frames()), std::string("Q C8+ C6"));
        Comms.ClearAbort();
    }
}

TEST_F(ExchangeFixture, GPSEngineThatDoesNotAnswerIsAskedAgainAndReadsNoneFound)
{
    Sim.ApplyPersonality(TSimPersonality::ForFamily(0));
    Sim.Setup().GPSFirmware.clear();
    Setup->ReadSetup(ReadSetupForWindow);
    EXPECT_EQ(Type.GPSFirmware, SetupText("IDS_NONEFOUND"));
    EXPECT_EQ(Setup->Info.FInfoTabInfo.FGPSFirmwareUnread, 1);
    EXPECT_EQ(Sim.Setup().ForcedVersionRequests, 1);
    EXPECT_NE(Tokens(Sim.Frames()).find("C11 C17 C27 C17 C23"), std::string::npos);
    Setup->Close();

    // An engine that only answers once forced still gives its version.
    Sim.Setup().GPSFirmware = "DA12";
    Sim.Setup().GPSFirmwareAfterForce = true;
    Sim.Setup().ForcedVersionRequests = 0;
    Sim.SetStreaming(true);
    MakeSetup();
    Setup->ReadSetup(ReadSetupForWindow);
    EXPECT_EQ(Type.GPSFirmware, QStringLiteral("DA12"));
    EXPECT_EQ(Setup->Info.FInfoTabInfo.FGPSFirmwareUnread, 0);
    Setup->Close();
}

// The logger restarts by itself only for a bus change it took; one it never took leaves it
// quiet until the resume, which must then go out as after any other set-up.
TEST_F(ExchangeFixture, ABusChangeLeavesTheLoggerToRestartByItself)
{
    enum class TFault { None, TimingUnanswered, SwitchUnanswered, SwitchRefused };
    struct TCase {
        const char *Name;
        bool Switch; // else the bus timing
        TFault Fault;
        const char *Sent;
        const char *Message; // the restart notice; none when the logger did not take the change
    };
    for (const TCase &c :
         {TCase{"bus switch", true, TFault::None, "C36+", "IDS_HALVERNBUSCHANGED"},
          TCase{"bus timing", false, TFault::None, "W105/2 C22", "IDS_CANBAUDCHANGED"},
          TCase{"bus timing unanswered", false, TFault::TimingUnanswered, "W105/2", nullptr},
          TCase{"bus switch unanswered", true, TFault::SwitchUnanswered, "C36+", nullptr},
          TCase{"bus switch refused", true, TFault::SwitchRefused, "C36+", nullptr}}) {
        SCOPED_TRACE(c.Name);
        Sim.ApplyPersonality(TSimPersonality::ForFamily(1));
        Sim.SetBusSwitch(0);
        Sim.Setup().RebootMs = 300;
        Sim.SetStreaming(true);
        MakeSetup();
        Notes.Notices.clear();
        Setup->ReadSetup(ReadSetupForWindow);
        if (c.Switch)
            Setup->Info.FSetupTabInfo.FCAN.FBusSwitch = 1;
        else
            Setup->Info.FSetupTabInfo.FCAN.FBTR = {0x81, 0x32};
        // The logger never sees the bus-timing write, so it keeps its timing.
        const auto deaf =
            QObject::connect(&Sim, &TLoggerSim::FrameReceived, &Sim, [&](const QByteArray &f) {
                if (c.Fault == TFault::TimingUnanswered && uint8_t(f[0]) == 0x03 &&
                    DaxoFrames::AddressFromBytes(f.mid(2, 3)) == 105) {
                    Sim.Faults().Silent = true;
                    QTimer::singleShot(0, &Sim, [this] { Sim.Faults().Silent = false; });
                }
            });
        if (c.Fault == TFault::SwitchUnanswered)
            Sim.Setup().SetCommandFault(NumberedCommands::BusSwitch, TSimCommandFault::Silence, 1);
        Sim.Setup().KeepsBusSwitch = c.Fault == TFault::SwitchRefused;
        Sim.ClearFrames();
        const int reboots = Sim.Setup().Reboots;
        EXPECT_TRUE(Setup->WriteSetup());
        Setup->Close();
        QObject::disconnect(deaf);
        Sim.Setup().KeepsBusSwitch = false;
        const std::string tokens = Tokens(Sim.Frames());
        EXPECT_NE(tokens.find(c.Sent), std::string::npos) << tokens;
        const QStringList infos = Texts(TRecordingNotifier::TKind::Info);
        if (c.Message) {
            // The change is sent and the card reopened, but no resume: the logger restarts.
            EXPECT_TRUE(tokens.ends_with("C8-")) << tokens;
            EXPECT_EQ(infos, QStringList{SetupText(c.Message)});
            EXPECT_EQ(Sim.Setup().Reboots, reboots + 1);
            EXPECT_FALSE(Sim.Streaming());
            EXPECT_TRUE(WaitUntil([&] { return Sim.Streaming(); }));
        } else {
            EXPECT_EQ(tokens.find("W105/2 C22"), std::string::npos) << tokens;
            EXPECT_TRUE(tokens.ends_with("C8- N")) << tokens;
            for (const char *restart : {"IDS_HALVERNBUSCHANGED", "IDS_CANBAUDCHANGED"})
                EXPECT_FALSE(infos.contains(SetupText(restart))) << restart;
            EXPECT_EQ(Sim.Setup().Reboots, reboots);
            EXPECT_TRUE(Sim.Streaming());
        }
        if (c.Fault == TFault::SwitchRefused) {
            EXPECT_TRUE(
                Texts(TRecordingNotifier::TKind::Error).contains(SetupText("IDS_BUSSWITCHFAIL")));
        }
    }
}

TEST_F(ExchangeFixture, AnAbortEndsTheExchangeWithoutAnotherCommand)
{
    Sim.ApplyPersonality(TSimPersonality::ForFamily(1));
    for (uint32_t serial = 1; serial <= 4; ++serial)
        AddModule(TSimModule::Make(5, serial));
    qsizetype framesAtAbort = -1;
    // The module scan is under way when the user aborts.
    QObject::connect(&Sim, &TLoggerSim::FrameReceived, &Sim, [&](const QByteArray &frame) {
        if (framesAtAbort < 0 && uint8_t(frame[2]) == 33 && Sim.Frames().size() > 80) {
            framesAtAbort = Sim.Frames().size();
            QTimer::singleShot(0, [&] { Comms.AbortClicked(); });
        }
    });
    Setup->ReadSetup(ReadSetupForWindow);
    ASSERT_GT(framesAtAbort, 0);
    // At most the exchange that was waiting finishes; nothing follows it, not even a resume.
    EXPECT_LE(Sim.Frames().size(), framesAtAbort + 1);
    EXPECT_TRUE(Setup->Closed());
    EXPECT_FALSE(Live.CommandSession);
    EXPECT_FALSE(Blocked);
    EXPECT_FALSE(Sim.Streaming());
    Comms.ClearAbort();
}

// A guard byte the logger does not take leaves every setting unwritten: the exchange still
// ends and the stream resumes, but the user is told, whichever of the four bytes failed.
TEST_F(ExchangeFixture, AGuardByteTheLoggerDoesNotTakeIsReportedAndNoSettingIsWritten)
{
    for (const uint32_t refused : {241u, 244u}) {
        SCOPED_TRACE(refused);
        Sim.ApplyPersonality(TSimPersonality::ForFamily(0));
        MakeSetup();
        Setup->ReadSetup(ReadSetupForWindow);
        ASSERT_FALSE(Setup->Closed());
        Setup->Info.FSetupTabInfo.FLog.SetLogRate(3);
        Sim.ClearFrames();
        const auto refuse =
            QObject::connect(&Sim, &TLoggerSim::FrameReceived, &Sim, [&](const QByteArray &f) {
                if (uint8_t(f[0]) == TDAXOCommands.BlockWrite &&
                    DaxoFrames::AddressFromBytes(f.mid(2, 3)) == refused)
                    Sim.Faults().MissingReplies = 1;
            });
        EXPECT_FALSE(Setup->WriteSetup());
        QObject::disconnect(refuse);
        EXPECT_EQ(Tokens(Sim.Frames()), GUARD "C21 G$PASHS,DYN,6 G$PASHS,NME,POS,A,ON "
                                              "G$PASHS,SAV,Y C8- N");
        EXPECT_TRUE(Setup->Closed());
        EXPECT_FALSE(Live.CommandSession);
        EXPECT_EQ(Texts(TRecordingNotifier::TKind::Error).join('\n').toStdString(),
                  SetupText("IDS_SETUPNOTWRITTEN").toStdString());
        Notes.Notices.clear();
    }
}

TEST_F(ExchangeFixture, AModuleThatMissesItsGuardEndsTheModuleLoopButNotTheWrite)
{
    Sim.ApplyPersonality(TSimPersonality::ForFamily(1));
    AddModule(TSimModule::Make(17, 801));
    AddModule(TSimModule::Make(17, 802));
    Setup->ReadSetup(ReadSetupForWindow);
    Sim.Setup().Modules[0].Answers = false;
    Sim.Setup().Modules[1].Writes.clear();
    Sim.ClearWriteTrace();
    EXPECT_TRUE(Setup->WriteSetup());
    Setup->Close();
    EXPECT_TRUE(Sim.Setup().Modules[1].Writes.isEmpty());
    EXPECT_EQ(Sim.WriteTrace().first(), (TSimWrite{241, 1}));
    EXPECT_EQ(Texts(TRecordingNotifier::TKind::Error),
              QStringList(2, SetupText("IDS_NOMODULERESPONSE") + QStringLiteral(" :- 801")));
}

TEST_F(ExchangeFixture, DX3WriteTouchesOnlyItsSettingBlocksAndTheModulesGuard)
{
    Sim.ApplyPersonality(TSimPersonality::ForFamily(1));
    AddModule(TSimModule::Make(5, 601));
    AddModule(TSimModule::Make(7, 602)); // a display module takes no guard
    AddModule(TSimModule::Make(40, 603));
    SetLogSlot(0, "TC 1", 601, 0);
    SetCANMasks(1, 1);
    Setup->ReadSetup(ReadSetupForWindow);
    Setup->Modules().ReadCANLogChannels();
    for (TSimModule &m : Sim.Setup().Modules)
        m.Writes.clear();

    // Everything but the DX3's blocks is off limits, the analogue outputs and the A/D
    // calibration behind the log conditions in particular.
    const QList<std::pair<uint32_t, uint32_t>> allowed = {{66, 81},   {89, 104},    {158, 161},
                                                          {176, 177}, {195, 202},   {240, 244},
                                                          {448, 450}, {1536, 2367}, {3850, 3897}};
    uint32_t next = 0;
    for (const auto &[first, last] : allowed) {
        Sim.ForbidWrites(next, first - 1);
        next = last + 1;
    }
    Sim.ForbidWrites(next, MaxMemoryAddress);
    Sim.ClearWriteTrace();

    TDAXO_Info &info = Setup->Info;
    Setup->Modules().Grids[2][3].Log = true; // a channel of the input module
    info.FChannelsChanged = 1;
    info.FLogOptions.FSettings[1] = {17, 3, 12.5f};
    info.FSetupTabInfo.FGPS.SetKalmanVelocityLevel(4);
    Setup->Transfers().TransferLogChannels(false, true);
    ASSERT_TRUE(Setup->WriteSetup());
    Setup->Close();

    EXPECT_TRUE(Sim.ForbiddenWrites().isEmpty())
        << Sim.ForbiddenWrites().first().Address << "+" << Sim.ForbiddenWrites().first().Length;
    EXPECT_EQ(Sim.Memory(70, 4), Hex("03000000"));
    EXPECT_EQ(Sim.Memory(1562 + 19, 5), Hex("5B020000 03"));
    EXPECT_EQ(Sim.Memory(3856, 1), Hex("20")); // model channel 17 is logger channel 32
    EXPECT_EQ(Sim.Memory(448, 2), Hex("0204"));
    EXPECT_EQ(Sim.Memory(241, 4), Hex("4E4C5648"));
    // The modules took their guard (the input module its settings save first) and nothing
    // else; the display module took nothing.
    const TSimBlock guard{0x4E, 0x4C, 0x56, 0x48, 0, 0, 0, 0};
    const TSimBlock save{0x4E, 0x4C, 0x56, 0x48, 0, 0xFF, 0, 0};
    const auto &modules = Sim.Setup().Modules;
    ASSERT_EQ(modules[0].Writes.size(), 1);
    EXPECT_EQ(modules[0].Writes[0], std::make_pair(std::make_pair(1, 6), guard));
    EXPECT_TRUE(modules[1].Writes.isEmpty());
    ASSERT_EQ(modules[2].Writes.size(), 2);
    EXPECT_EQ(modules[2].Writes[0], std::make_pair(std::make_pair(1, 6), save));
    EXPECT_EQ(modules[2].Writes[1], std::make_pair(std::make_pair(1, 6), guard));
    EXPECT_TRUE(Notes.Notices.isEmpty()) << Notes.Notices.first().Text.toStdString();
}

// A smoothing level the engine does not confirm is no level: the model keeps the one it had and
// the logger's copy stays as it was, so nothing saved later carries a 0.
TEST_F(ExchangeFixture, ASmoothingLevelTheEngineDoesNotConfirmChangesNeitherModelNorLogger)
{
    Sim.ApplyPersonality(TSimPersonality::ForFamily(1));
    Setup->ReadSetup(ReadSetupForWindow);
    ASSERT_FALSE(Setup->Closed());
    struct TCase {
        const char *Name;
        bool Read;
        QByteArray Command;
        QString Error;
    } cases[] = {
        {"write", false, "%%set,raw/dopp/smi,10",
         QStringLiteral("An error occurred whilst writing the GPS Optimisation value")},
        {"read", true, "%%print,raw/dopp/smi",
         QStringLiteral("An error occurred whilst reading the GPS Optimisation value")},
    };
    TSetupGPS &gps = Setup->Info.FSetupTabInfo.FGPS;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Sim.GpsEngine().Script(c.Command, "NAK\r\n");
        Sim.SetMemory(450, Hex("06"));
        gps.SetOptimisation(10); // High dynamics
        Notes.Notices.clear();
        Setup->Transfers().TransferSMI(c.Read);
        EXPECT_EQ(gps.FOptimisation, 10);
        EXPECT_EQ(Sim.Memory(450, 1), Hex("06"));
        EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Error), QStringList{c.Error});
        EXPECT_TRUE(Notes.Texts(TRecordingNotifier::TKind::Warning).isEmpty());
    }
    Setup->Close();
}

// A setting whose read went unanswered holds the window's default, not the logger's value: closed
// untouched, the logger keeps its own; what the user sets after all is written, and only that.
TEST_F(ExchangeFixture, ASettingWhoseReadFailedIsWrittenOnlyOnceTheUserSetsIt)
{
    const QByteArray masks = Hex("3F000000 00000000 7F000018 00000000");
    const QByteArray idents = Hex("23010000 24010000 25010000 26010000");
    const QByteArray fifth = Hex("27010000");
    const QByteArray sixth = Hex("28010000");
    struct TCase {
        const char *Name;
        std::function<void(TDAXO_Info &)> Change;
        QByteArray Masks;
        QByteArray Idents;
        QList<int> NotWritten; // addresses the set-up log names
    } cases[] = {
        {"closed untouched",
         [](TDAXO_Info &) {},
         masks,
         idents,
         {66, 177, 89, 93, 97, 101, 158, 195}},
        {"a channel ticked and an identifier typed",
         [](TDAXO_Info &info) {
             info.SetLogChannels(info.FLogChannels | 0x80u);
             info.FSetupTabInfo.FCAN.SetTxIdent(1, QStringLiteral("2AB"));
         },
         // The rest of the masks block goes as the window showed it.
         Hex("80000000 00000000 7F000018 00000000"),
         Hex("23010000 AB020000 25010000 26010000"),
         {177, 89, 97, 101, 158, 195}},
    };
    // The DX II's bus mode, its channel masks and its first Tx identifiers go unanswered.
    const QList<QByteArray> silenced = {Hex("0000B101"), Hex("00004210"), Hex("00005910")};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Sim.ApplyPersonality(TSimPersonality::ForFamily(0));
        Sim.SetMemory(66, masks);
        Sim.SetMemory(177, Hex("FF")); // Internal
        Sim.SetMemory(89, idents);
        Sim.SetMemory(158, fifth);
        Sim.SetMemory(195, sixth);
        MakeSetup();
        const auto silence =
            QObject::connect(&Sim, &TLoggerSim::FrameReceived, &Sim, [&](const QByteArray &f) {
                if (uint8_t(f[0]) == TDAXOCommands.BlockRead && silenced.contains(f.mid(2, 4)))
                    Sim.Faults().MissingReplies = 1;
            });
        Setup->ReadSetup(ReadSetupForWindow);
        QObject::disconnect(silence);
        ASSERT_FALSE(Setup->Closed());
        TDAXO_Info &info = Setup->Info;
        ASSERT_EQ(info.FSetupTabInfo.FCAN.FBusMode, 0); // what the window shows: External
        ASSERT_EQ(info.FSetupTabInfo.FCAN.FTxIdent[0], QStringLiteral("301"));

        c.Change(info);
        Setup->Transfers().TransferLogChannels(false, true);
        ASSERT_TRUE(Setup->WriteSetup());
        Setup->Close();
        EXPECT_EQ(Sim.Memory(66, 16), c.Masks);
        EXPECT_EQ(Sim.Memory(177, 1), Hex("FF"));
        EXPECT_EQ(Sim.Memory(89, 16), c.Idents);
        EXPECT_EQ(Sim.Memory(158, 4), fifth);
        EXPECT_EQ(Sim.Memory(195, 4), sixth);
        QList<int> notWritten;
        static const QRegularExpression line(QStringLiteral("^Not written to (\\d+):"));
        for (const QString &text : LogFile())
            if (const QRegularExpressionMatch m = line.match(text); m.hasMatch())
                notWritten.append(m.captured(1).toInt());
        EXPECT_EQ(notWritten, c.NotWritten);
        Notes.Notices.clear();
    }
}

// The DX3's GPS engine takes its period with every restart. A period the read did not bring in
// (no answer, or a text the model has no rate for) left the window's default in the model:
// the engine restarts at its own until the user picks a rate, which then goes out as chosen.
TEST_F(ExchangeFixture, TheDX3EngineRestartsAtItsOwnPeriodUnlessItWasReadOrChosen)
{
    struct TCase {
        const char *Name;
        QByteArray Period; // what the engine holds
        bool Unanswered;   // the period read gets no reply
        uint8_t Mode;
        int Chosen;      // the rate the user picks in the window; -1 none
        const char *End; // the exchange's last frames, from the engine's restart on
        QByteArray PeriodAfter;
    } cases[] = {
        {"read, summary", "0.10", false, ReadSetupForSummary, -1, "C35+ C8- N", "0.10"},
        {"unanswered, summary", "0.10", true, ReadSetupForSummary, -1, "G$PASHS,NME,POS,A,ON C8- N",
         "0.10"},
        {"outside the list, summary", "0.25", false, ReadSetupForSummary, -1,
         "G$PASHS,NME,POS,A,ON C8- N", "0.25"},
        {"outside the list, window closed", "0.25", false, ReadSetupForWindow, -1,
         "G$PASHS,NME,POS,A,ON C21 C8- N", "0.25"},
        {"unanswered, a rate chosen", "0.10", true, ReadSetupForWindow, 6, "C35+ C21 C8- N",
         "0.20"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Sim.ApplyPersonality(TSimPersonality::ForFamily(1));
        Sim.SetGPSPeriod(c.Period);
        Sim.SetStreaming(true);
        MakeSetup();
        if (c.Unanswered)
            Sim.Setup().SetCommandFault(NumberedCommands::GPSPeriod, TSimCommandFault::Silence, 1);
        Sim.ClearFrames();
        Setup->ReadSetup(c.Mode);
        if (c.Mode == ReadSetupForWindow) {
            ASSERT_FALSE(Setup->Closed());
            EXPECT_EQ(Setup->Info.FSetupTabInfo.FLog.FLogRate, 0); // what the window shows
            if (c.Chosen >= 0)
                Setup->Info.FSetupTabInfo.FLog.SetLogRate(uint8_t(c.Chosen));
            Setup->Transfers().TransferLogChannels(false, true);
            EXPECT_TRUE(Setup->WriteSetup());
            Setup->Close();
        }
        const std::string tokens = Tokens(Sim.Frames());
        const std::string end = c.End;
        EXPECT_TRUE(tokens.ends_with(" " + end)) << tokens;
        // Only the restart may set a period.
        const bool setsPeriod = end.starts_with("C35+");
        EXPECT_EQ(QString::fromStdString(tokens).count(QStringLiteral("C35+")), setsPeriod ? 1 : 0)
            << tokens;
        EXPECT_EQ(Sim.GPSPeriod(), c.PeriodAfter);
        EXPECT_EQ(LogFile(c.Mode).filter(QStringLiteral("GPS period not sent")).size(),
                  setsPeriod ? 0 : 1);
        // The unanswered read says so; the restart has nothing to say.
        QStringList notices;
        for (const auto &notice : Notes.Notices)
            notices.append(notice.Text);
        EXPECT_EQ(notices, c.Unanswered ? QStringList{QStringLiteral("No response from DAXO")}
                                        : QStringList{});
        Notes.Notices.clear();
    }
}

TEST_F(ExchangeFixture, TheLoggersSerialNumberKeepsOnlySafeCharacters)
{
    TSimPersonality p = TSimPersonality::ForFamily(0);
    p.Serial = QByteArray("../\x07"
                          "42",
                          6);
    Sim.ApplyPersonality(p);
    Setup->ReadSetup(ReadSetupForWindow);
    EXPECT_EQ(Type.SerialNumber, QStringLiteral("..42"));
    Setup->Close();
}

// The timing constant of an engine-4 logger depends on its firmware revision, which the read
// learns only after the logger has named its type and engine. A DX2 Micro read after an SX
// with the same GPS firmware changes nothing else on the way: the constant must still follow
// the revision just read.
TEST_F(ExchangeFixture, TheTimingConstantFollowsTheRevisionOfTheLoggerJustRead)
{
    struct TCase {
        const char *Name;
        uint8_t Before, Revision;
        double Constant;
    };
    const TCase cases[] = {
        {"after older firmware", 25, 40, 0.0422},
        {"after newer firmware", 40, 25, 0.0475},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Type = TDAXOType();
        Sim.ApplyPersonality(TSimPersonality::ForUnitType(39));
        Sim.Setup().FirmwareRevision = c.Before;
        Sim.SetStreaming(true);
        MakeSetup();
        Setup->ReadSetup(ReadSetupForWindow);
        Setup->Close();
        ASSERT_EQ(Type.FirmwareRevision, c.Before);
        ASSERT_EQ(Type.GPSEngine, 4);

        Sim.ApplyPersonality(TSimPersonality::ForUnitType(50));
        Sim.Setup().FirmwareRevision = c.Revision;
        Sim.SetStreaming(true);
        MakeSetup();
        Setup->ReadSetup(ReadSetupForWindow);
        EXPECT_EQ(Type.UnitType, 50);
        EXPECT_EQ(Type.FirmwareRevision, c.Revision);
        EXPECT_EQ(Type.GPSEngine, 4);
        EXPECT_DOUBLE_EQ(Type.TimingConstant, c.Constant);
        Setup->Close();
    }
}

TEST_F(ExchangeFixture, AFaultyRevisionReplyIsRetriedOrEndsTheRead)
{
    struct TCase {
        const char *Name;
        TSimCommandFault Fault;
        bool Continues;
    };
    for (const TCase &c : {TCase{"bad CRC once", TSimCommandFault::BadCRC, true},
                           TCase{"refused", TSimCommandFault::Negative, false}}) {
        SCOPED_TRACE(c.Name);
        Sim.ApplyPersonality(TSimPersonality::ForFamily(0));
        Sim.Setup().SetCommandFault(NumberedCommands::FirmwareRevision, c.Fault, 1);
        Sim.SetStreaming(true);
        Forms.clear();
        Notes.Notices.clear();
        MakeSetup();
        Setup->ReadSetup(ReadSetupForWindow);
        EXPECT_EQ(!Forms.isEmpty(), c.Continues);
        EXPECT_EQ(Type.FirmwareRevision, c.Continues ? 40 : 0);
        if (c.Continues)
            EXPECT_TRUE(Notes.Notices.isEmpty());
        else
            EXPECT_EQ(Texts(TRecordingNotifier::TKind::Info),
                      QStringList{SetupText("IDS_UNABLETOREADFIRMWARE")});
        Setup->Close();
    }
}

// Loggers whose output blocks sit at the same place whatever their hardware revision still
// have them placed when the revision read gets no answer; the others' stay unknown, never at
// address 0's firmware text.
TEST_F(ExchangeFixture, AnUnansweredHardwareRevisionLeavesOnlyTheFixedOutputBlocksPlaced)
{
    struct TCase {
        const char *Name;
        TSimPersonality Personality;
        int32_t Analogue, Frequency1, Frequency2, Analogue1;
        uint32_t Clock;
    };
    const TCase cases[] = {
        {"SX/SL", TSimPersonality::ForUnitType(41), 144, 480, 504, 448, 40000000},
        {"ZOZ-UD", TSimPersonality::ForFamily(9), 144, 480, 504, 448, 40000000},
        {"DX3", TSimPersonality::ForFamily(1), 144, 132, 0, 3898, 40000000},
        {"DX II", TSimPersonality::ForFamily(0), 0, 0, 0, 0, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Sim.ApplyPersonality(c.Personality);
        Sim.Setup().SetCommandFault(NumberedCommands::HardwareRevision, TSimCommandFault::Negative);
        Sim.SetStreaming(true);
        Forms.clear();
        MakeSetup();
        Setup->ReadSetup(ReadSetupForWindow);
        EXPECT_FALSE(Forms.isEmpty()) << "the read goes on";
        EXPECT_EQ(Type.HardwareRevision, 0);
        const TSetupTabInfo &tab = Setup->Info.FSetupTabInfo;
        EXPECT_EQ(tab.FAnalogueOutput.FAddress, c.Analogue);
        EXPECT_EQ(tab.FFrequencyOutput1.FAddress, c.Frequency1);
        EXPECT_EQ(tab.FFrequencyOutput2.FAddress, c.Frequency2);
        EXPECT_EQ(tab.FAnalogueOutput1.FAddress, c.Analogue1);
        EXPECT_EQ(Setup->Info.FOutputClock, c.Clock);
        Setup->Close();
    }
}

TEST_F(ExchangeFixture, LoggersWithoutSettingsOrCardKeepToTheirPartOfTheExchange)
{
    // A DX II whose identity's second character is "x" is a speed sensor: no channel masks,
    // and no card to reopen at the end.
    TSimPersonality speedSensor = TSimPersonality::ForFamily(0);
    speedSensor.Variant = 'x';
    Sim.ApplyPersonality(speedSensor);
    Setup->ReadSetup(ReadSetupForWindow);
    EXPECT_EQ(Type.LoggerFamily, 5);
    Sim.ClearFrames();
    ASSERT_TRUE(Setup->WriteSetup());
    Setup->Close();
    const std::string write = Tokens(Sim.Frames());
    EXPECT_EQ(write.find("W66/16"), std::string::npos) << write;
    EXPECT_EQ(write.find("C8-"), std::string::npos) << write;

    // A mini logger's write sends no guard, no setting and no reload: the GPS engine is
    // started (and told to keep its settings), the card reopened and the stream resumed.
    // The write follows a set-up window's read, which leaves the logger quiet: after a
    // summary read the stream runs again and a packet could answer the card command.
    Sim.ApplyPersonality(TSimPersonality::ForFamily(8));
    Sim.SetStreaming(true);
    Type = TDAXOType();
    MakeSetup();
    Setup->ReadSetup(ReadSetupForWindow);
    Sim.ClearFrames();
    ASSERT_TRUE(Setup->WriteSetup());
    EXPECT_EQ(Tokens(Sim.Frames()), "G$PASHS,NME,POS,A,ON G$JSAVE C8- N");
    EXPECT_TRUE(Notes.Notices.isEmpty()) << Notes.Notices.first().Text.toStdString();
}

TEST_F(ExchangeFixture, AClockReplyWithoutItsStatusReadsAsZeros)
{
    Sim.ApplyPersonality(TSimPersonality::ForFamily(0));
    Sim.Setup().SetCommandFault(NumberedCommands::Clock, TSimCommandFault::Negative, 1);
    Setup->ReadSetup(ReadSetupForWindow);
    EXPECT_EQ(Setup->Info.FInfoTabInfo.FLoggerClock, QStringLiteral("00/00/00   00:00"));
    Setup->Close();
}

TEST_F(ExchangeFixture, ASuccessfulWriteTellsTheLiveWindowsOnce)
{
    Sim.ApplyPersonality(TSimPersonality::ForFamily(1));
    AddModule(TSimModule::Make(17, 901));
    Setup->ReadSetup(ReadSetupForWindow);
    Setup->Modules().ReadCANLogChannels();
    int changed = 0;
    QObject context;
    QObject::connect(&TMessageHub::Instance(), &TMessageHub::ChannelsChanged, &context,
                     [&] { ++changed; });
    Setup->Modules().Grids[0][0].Log = true;
    Setup->Info.FChannelsChanged = 1;
    Setup->Transfers().TransferLogChannels(false, true);
    ASSERT_TRUE(Setup->WriteSetup());
    Setup->Close();
    EXPECT_EQ(changed, 1);
}

// The exchange scripts above are this file's own: a unity batch goes on with the next file.
#undef OPENING
#undef FIRMWARE
#undef SUPPLIES
#undef TXIDS
#undef SLOTS
#undef TXWRITES
#undef GUARD
