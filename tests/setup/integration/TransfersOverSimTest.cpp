// The setting transfers through the real command layer and serial port to the simulated
// logger: what lands in its memory, what the numbered commands change, and the frames traced.
#include "../../link/integration/SimFixture.h"

#include "link/FrameBuilders.h"
#include "setup/NumberedCommands.h"
#include "setup/SetupTransfers.h"

class TransfersOverSim : public SimFixture
{
protected:
    TransfersOverSim()
    {
        Sim.SetStreaming(false);
        Comms.SetLoggerType(&Type);
    }

    // The transfers' step lines go into the same set-up log as the command layer's frames.
    TSetupFeedback Feedback()
    {
        return {nullptr, nullptr, [this](const QString &line) { Log.append(line); }};
    }

    TDAXO_Info Info;
};

TEST_F(TransfersOverSim, LiteSettingsReadAndWriteBackThroughLoggerMemory)
{
    Sim.SetMemory(85, Hex("1900"));
    Sim.SetMemory(89, Hex("01030000 02030000 03030000 04030000"));
    Sim.SetMemory(105, Hex("8132"));
    Sim.SetMemory(131, Hex("09"));
    Sim.SetMemory(176, Hex("0A"));
    Sim.SetMemory(178, Hex("02"));
    Sim.SetMemory(240, Hex("83"));
    TCommsSetupLink link(Comms);
    const TLoggerKind lite{.Family = 3, .UnitType = 5};
    TSetupTransfers transfers(Info, link, lite);
    ASSERT_TRUE(transfers.TransferSettings(true));
    const TSetupTabInfo &tab = Info.FSetupTabInfo;
    EXPECT_EQ(tab.FLog.FLogRate, 3);
    EXPECT_EQ(tab.FLog.FStopDelay, 10);
    EXPECT_EQ(tab.FLog.FLogMode, 0);
    EXPECT_EQ(tab.FLog.FSerialRate, 3);
    EXPECT_EQ(tab.FCAN.FTxIdent[3], QStringLiteral("00000304"));
    EXPECT_EQ(tab.FCAN.FBaudRate, 1);
    EXPECT_EQ(tab.FGPS.FMessageFormat, 2);
    EXPECT_TRUE(Notes.Notices.isEmpty());

    Info.FSetupTabInfo.FLog.FLogRate = 4;
    Info.FSetupTabInfo.FLog.FLogMode = 1;
    Info.FSetupTabInfo.FCAN.FTxIdent[5] = QStringLiteral("7FF");
    Sim.ClearFrames();
    ASSERT_TRUE(transfers.TransferSettings(false));
    EXPECT_EQ(Sim.Memory(131, 1), Hex("13"));
    EXPECT_EQ(Sim.Memory(85, 2), Hex("0000"));
    EXPECT_EQ(Sim.Memory(195, 4), Hex("FF070000"));
    // Untouched settings went back as they were read.
    EXPECT_EQ(Sim.Memory(240, 1), Hex("83"));
    EXPECT_EQ(Sim.Memory(89, 4), Hex("01030000"));
    EXPECT_EQ(Sim.Memory(105, 2), Hex("8132"));
    EXPECT_EQ(Sim.CANReinitialisations(), 0);
    EXPECT_TRUE(Notes.Notices.isEmpty());
}

TEST_F(TransfersOverSim, DX3PeriodAndBusSwitchGoThroughTheirNumberedCommands)
{
    Sim.SetGPSPeriod("0.20");
    Sim.SetBusSwitch(1);
    TCommsSetupLink link(Comms);
    const TLoggerKind dx3{.Family = 1, .UnitType = 20};
    TSetupTransfers transfers(Info, link, dx3, Feedback());
    transfers.TransferLogRate(true);
    transfers.TransferBusSwitch(true, 0);
    EXPECT_EQ(Info.FSetupTabInfo.FLog.FLogRate, 6);
    EXPECT_EQ(Info.FSetupTabInfo.FCAN.FBusSwitchRead, 1);

    Log.clear();
    transfers.TransferBusSwitch(false, 0);
    EXPECT_EQ(Sim.BusSwitch(), 0);
    EXPECT_TRUE(Notes.Notices.isEmpty());
    const QByteArray frame =
        DaxoFrames::CommandFrame(NumberedCommands::BusSwitch, Hex("FF00"), Comms.CRCPolynomial());
    const QByteArray reply = NumberedCommands::BuildReply(
        *NumberedCommands::Find(NumberedCommands::BusSwitch), Hex("00"), Comms.CRCPolynomial());
    EXPECT_EQ(Log, (QStringList{QString(), QStringLiteral("Set Halvern Bus Setting"),
                                QStringLiteral("PC - ") + DaxoFrames::HexDump(frame),
                                QStringLiteral("DAXO - ") + DaxoFrames::HexDump(reply)}));
}

TEST_F(TransfersOverSim, BusSwitchTheLoggerRefusesIsReported)
{
    Sim.SetBusSwitch(1);
    Info.FSetupTabInfo.FCAN.FBusSwitchRead = 1;
    Sim.Faults().BadCRCReplies = 3;
    TCommsSetupLink link(Comms);
    TSetupTransfers transfers(Info, link, {.Family = 2});
    transfers.TransferBusSwitch(false, 0);
    // The command layer reported the bad replies; the transfer adds nothing of its own.
    EXPECT_EQ(Texts(TRecordingNotifier::TKind::Error).size(), 1);
    EXPECT_EQ(Info.FSetupTabInfo.FCAN.FBusSwitchRead, 1);

    // With good replies again the switch goes through without a further message.
    transfers.TransferBusSwitch(false, 0);
    EXPECT_EQ(Sim.BusSwitch(), 0);
    EXPECT_EQ(Texts(TRecordingNotifier::TKind::Error).size(), 1);
}

TEST_F(TransfersOverSim, DX3SettingsWriteStaysInsideItsBlocks)
{
    // Everything but the DX3's setting blocks is off limits; the analogue output block at
    // 3898 and the A/D calibration behind it in particular.
    const QList<std::pair<uint32_t, uint32_t>> allowed = {{66, 81},   {89, 104},   {158, 161},
                                                          {176, 177}, {195, 202},  {240, 240},
                                                          {448, 450}, {3850, 3897}};
    uint32_t next = 0;
    for (const auto &[first, last] : allowed) {
        Sim.ForbidWrites(next, first - 1);
        next = last + 1;
    }
    Sim.ForbidWrites(next, MaxMemoryAddress);

    // A DX3's engine, which confirms the smoothing level, so its copy at 450 is written too.
    Type.LoggerFamily = 1;
    Sim.GpsEngine().SetLanguage(TGpsEngineSim::TLanguage::Percent);
    TCommsSetupLink link(Comms);
    const TLoggerKind dx3{.Family = 1, .UnitType = 20};
    TSetupTransfers transfers(Info, link, dx3);
    Info.FLogOptions.FSettings[0] = {4, 2, 0.27f};
    Info.FSetupTabInfo.FGPS.FKalmanVelocityLevel = 2;
    Info.FSetupTabInfo.FGPS.SetOptimisation(6);
    ASSERT_TRUE(transfers.TransferSettings(false));
    ASSERT_TRUE(transfers.TransferLogChannels(false, true));

    EXPECT_EQ(Sim.WriteTrace().size(), 14);
    EXPECT_TRUE(Sim.ForbiddenWrites().isEmpty())
        << Sim.ForbiddenWrites().first().Address << "+" << Sim.ForbiddenWrites().first().Length;
    EXPECT_EQ(Sim.Memory(3850, 1), Hex("04"));
    EXPECT_EQ(Sim.Memory(3897, 1), Hex("FF")); // the last condition is empty
    EXPECT_EQ(Sim.Memory(448, 3), Hex("000206"));
    EXPECT_TRUE(Notes.Notices.isEmpty()) << Notes.Notices.first().Text.toStdString();
}
