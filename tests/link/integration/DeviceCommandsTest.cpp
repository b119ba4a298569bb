// Logger memory and device commands against the simulated logger over a real port.
#include "SimFixture.h"
#include "link/FrameBuilders.h"
#include "link/SafeText.h"

using TKind = TRecordingNotifier::TKind;

// Adds nothing to SimFixture; it only groups these tests so each one starts from the fixture's
// simulator, port and link.
class SimCommands : public SimFixture
{
};

TEST_F(SimCommands, SetUpRunQuietIdentityUnlockTransferAndNoise)
{
    // The explicit length of 8 keeps the embedded zero byte, which would otherwise end the literal
    // after "AB". The link should drop that zero, so 8 bytes sent become the 7 characters expected
    // below.
    Sim.SetIdentity(QByteArray("\x30"
                               "AB\0"
                               "12/3",
                               8)); // type 48, a zero and a slash
    Sim.SetLocked(true);
    Sim.SetMemory(0x001000, Hex("11 22 33"));

    // ASSERT rather than EXPECT: every later step needs the logger quiet, so a failed switch ends
    // the test here.
    ASSERT_EQ(Comms.SetCommandMode(1), 1);
    EXPECT_FALSE(Sim.Streaming());
    // An argument of 1 closes the card file; the call with 0 near the end reopens it.
    EXPECT_EQ(Comms.CloseCFCard(1), 1);
    EXPECT_FALSE(Sim.CardFileOpen());

    const QString identity = Comms.GetSerialNumber();
    EXPECT_EQ(identity, QString::fromLatin1("\x30"
                                            "AB12/3"));
    // The first character, 0x30, gives unit type 48.
    EXPECT_EQ(IdentityUnitType(identity), 48);
    // SafeText drops the slash, so "\x30AB12/3" becomes "0AB123", with 0x30 read as the Latin-1
    // digit zero.
    EXPECT_EQ(SafeText(identity), QStringLiteral("0AB123"));

    // A zero seed would make the key step meaningless, so the test stops there.
    const uint16_t seed = Comms.GetUnlockSeed();
    ASSERT_NE(seed, 0);
    EXPECT_EQ(Comms.SendUnlockKey(seed), 1);
    EXPECT_FALSE(Sim.Locked());

    // Addresses are three bytes, high byte first, so "00 10 02" is 0x001002. The four bytes land
    // two past the preset "11 22 33" at 0x001000, overwriting the 33.
    EXPECT_EQ(Comms.WriteMemory(Hex("00 10 02"), Hex("44 55 66 77"), 4), 1);
    // Reading 256 bytes from 0x001000 gives 11 22, the written 44 55 66 77, and then zeros.
    const QByteArray block = Comms.ReadMemory(Hex("00 10 00"), 256);
    ASSERT_EQ(block.size(), 256);
    EXPECT_EQ(block.left(7), Hex("11 22 44 55 66 77 00"));
    // 256 read less the 7 checked bytes leaves 249.
    EXPECT_EQ(block.mid(7), QByteArray(249, '\0')); // memory not yet written reads as zeros

    // Reopening the card file and leaving command mode returns the logger to streaming, as it was
    // at the start.
    EXPECT_EQ(Comms.CloseCFCard(0), 1);
    EXPECT_TRUE(Sim.CardFileOpen());
    EXPECT_EQ(Comms.SetCommandMode(0), 1);
    EXPECT_TRUE(Sim.Streaming());
    EXPECT_TRUE(Notes.Notices.isEmpty());
    // Each successful SetCommandMode logs one OK line (see
    // QuietSucceedsOnTheTryAfterWhichTheStreamStops), so two calls give two.
    EXPECT_EQ(LogLinesContaining(QStringLiteral("DAXO - OK")).size(), 2);
}

TEST_F(SimCommands, LockedMemoryIsRecognisedAtOnceAndUnlocked)
{
    Sim.SetStreaming(false);
    Sim.SetLocked(true);
    Sim.SetMemory(0x000200, Hex("AB CD"));
    const QByteArray data = Comms.ReadMemory(Hex("00 02 00"), 2);
    EXPECT_EQ(data, Hex("AB CD"));
    // The refusal was taken as such at once, not waited out as a short reply.
    EXPECT_EQ(LogLinesContaining(QStringLiteral("DAXO - Locked")).size(), 1);
    // The locked reply must not also be logged as a malformed answer.
    EXPECT_TRUE(LogLinesContaining(QStringLiteral("Invalid Response")).isEmpty());
    // The first byte of each frame the simulator received is its frame type.
    QList<uint8_t> types;
    for (const QByteArray &f : Sim.Frames())
        types.append(uint8_t(f[0]));
    // The refused read is followed by a command frame, a seed request and a key answer, and then
    // the same read is sent once more.
    const QList<uint8_t> handshake{TDAXOCommands.BlockRead, TDAXOCommands.CommandFrame,
                                   TDAXOCommands.SeedRequest, TDAXOCommands.KeyAnswer,
                                   TDAXOCommands.BlockRead};
    EXPECT_EQ(types, handshake);
    EXPECT_TRUE(Notes.Notices.isEmpty());

    // Locking again shows that writes unlock and retry too: "00 03 00" is 0x300, where the byte
    // then reads back.
    Sim.SetLocked(true);
    EXPECT_EQ(Comms.WriteMemory(Hex("00 03 00"), Hex("01"), 1), 1);
    EXPECT_EQ(Sim.Memory(0x300, 1), Hex("01"));
}

TEST_F(SimCommands, WrongKeyIsRefused)
{
    Sim.SetStreaming(false);
    const uint16_t seed = Comms.GetUnlockSeed();
    ASSERT_NE(seed, 0);
    Sim.SetLocked(true);
    // seed + 1 is always a wrong key; the uint16_t cast wraps 0xFFFF to 0, so the value stays 16
    // bits.
    EXPECT_EQ(Comms.SendUnlockKey(uint16_t(seed + 1)), 0);
    EXPECT_TRUE(Sim.Locked());
    EXPECT_EQ(Texts(TKind::Error), QStringList{QStringLiteral("Unlock failure")});
    // One failed unlock raises a single error notice but writes three failure lines to the log.
    EXPECT_EQ(LogLinesContaining(QStringLiteral("DAXO - Unlock Fail")).size(), 3);
}

TEST_F(SimCommands, FaultsEndAsTheRightFailure)
{
    // Each case resets the faults, injects its own, runs one command, and compares info texts
    // exactly and error texts by prefix, in order.
    struct TCase {
        const char *Name;
        std::function<void(TSimFaults &)> Inject;
        std::function<bool(TDAXO_Comms &)> Run; // true when the command succeeded
        bool Succeeds;
        QStringList Infos;
        QStringList ErrorStarts;
    };
    // The read counts as successful only if all 8 requested bytes come back.
    auto readBlock = [](TDAXO_Comms &c) { return c.ReadMemory(Hex("00 00 00"), 8).size() == 8; };
    auto writeBlock = [](TDAXO_Comms &c) { return c.WriteMemory(Hex("00 00 00"), Hex("01"), 1); };
    auto scan = [](TDAXO_Comms &c) { return c.ScanCAN() == 1; };
    auto identity = [](TDAXO_Comms &c) { return !c.GetSerialNumber().isEmpty(); };
    // Damaged writes are reported as "Download" and damaged reads as "Upload". Garbage before a
    // reply is skipped and the scan still succeeds. Dropped and missing bytes both end in the
    // scan's general error, but only a missing reply adds the no-response info.
    const TCase cases[] = {
        // The logger answers a block frame once and the frame is not sent again, so one
        // damaged reply is the end of that read.
        {"one damaged block reply",
         [](TSimFaults &f) { f.BadCRCReplies = 1; },
         readBlock,
         false,
         {},
         {QStringLiteral("Checksum Error Upload")}},
        {"three damaged block replies",
         [](TSimFaults &f) { f.BadCRCReplies = 3; },
         readBlock,
         false,
         {},
         {QStringLiteral("Checksum Error Upload")}},
        {"damaged write status",
         [](TSimFaults &f) { f.BadCRCReplies = 3; },
         writeBlock,
         false,
         {},
         {QStringLiteral("Checksum Error Download")}},
        {"silent logger, block write",
         [](TSimFaults &f) { f.Silent = true; },
         writeBlock,
         false,
         {QStringLiteral("No response from DAXO")},
         {}},
        {"garbage before the reply",
         [](TSimFaults &f) { f.GarbageBeforeReply = "\x55\xAA"; },
         scan,
         true,
         {},
         {}},
        {"bytes dropped from the reply",
         [](TSimFaults &f) { f.DroppedReplyBytes = 1; },
         scan,
         false,
         {},
         {QStringLiteral("Error cmd = 10"), QStringLiteral("An error occurred whilst scanning")}},
        {"missing reply",
         [](TSimFaults &f) { f.MissingReplies = 1; },
         scan,
         false,
         {QStringLiteral("No response from DAXO")},
         {QStringLiteral("An error occurred whilst scanning")}},
        {"damaged identity",
         [](TSimFaults &f) { f.BadCRCReplies = 9; },
         identity,
         false,
         {},
         {QStringLiteral("Checksum Error Get Serial"),
          QStringLiteral("Unable to read serial number")}},
        {"silent identity",
         [](TSimFaults &f) { f.Silent = true; },
         identity,
         false,
         {QStringLiteral("No response from DAXO")},
         {QStringLiteral("Unable to read serial number")}},
    };
    Sim.SetStreaming(false);
    for (const TCase &c : cases) {
        // Clearing first keeps the previous case's faults from adding to this one's.
        Sim.Faults() = TSimFaults();
        c.Inject(Sim.Faults());
        // Only the notices of this case are then compared.
        Notes.Notices.clear();
        EXPECT_EQ(c.Run(Comms), c.Succeeds) << c.Name;
        EXPECT_EQ(Texts(TKind::Info), c.Infos) << c.Name;
        const QStringList errors = Texts(TKind::Error);
        // ASSERT returns from the whole test on a count mismatch; without it, the loop below would
        // index ErrorStarts out of range.
        ASSERT_EQ(errors.size(), c.ErrorStarts.size())
            << c.Name << " " << errors.join('|').toStdString();
        for (int i = 0; i < errors.size(); ++i)
            EXPECT_TRUE(errors[i].startsWith(c.ErrorStarts[i]))
                << c.Name << " " << errors[i].toStdString();
        // Faults are cleared before pumping, so late replies of this case arrive undamaged and are
        // then discarded by the purge.
        Sim.Faults() = TSimFaults();
        Pump(Timeout / 2); // stray bytes of this case land before the next
        Port->Purge();
    }
}

TEST_F(SimCommands, QuietFailsWhileTheStreamKeepsFlowing)
{
    // With quiet ignored, the simulator keeps streaming whatever the link sends.
    Sim.Faults().IgnoreQuiet = true;
    EXPECT_EQ(Comms.SetCommandMode(1), 0);
    EXPECT_EQ(Sim.Frames().size(), 5); // five tries
    ASSERT_EQ(Texts(TKind::Error).size(), 1);
    EXPECT_TRUE(Texts(TKind::Error)[0].startsWith(QStringLiteral("Quiet command failed")));
    // All five tries together give a single FAIL line and a single error.
    EXPECT_EQ(LogLinesContaining(QStringLiteral("DAXO - FAIL")).size(), 1);
}

TEST_F(SimCommands, QuietSucceedsOnTheTryAfterWhichTheStreamStops)
{
    Sim.Faults().IgnoreQuiet = true;
    // Once the second quiet frame arrives, the simulator obeys and stops streaming, so the second
    // try is the one that succeeds.
    QObject::connect(&Sim, &TLoggerSim::FrameReceived, [this] {
        if (Sim.Frames().size() == 2) {
            Sim.Faults().IgnoreQuiet = false;
            Sim.SetStreaming(false);
        }
    });
    EXPECT_EQ(Comms.SetCommandMode(1), 1);
    // No third try is sent after success.
    EXPECT_EQ(Sim.Frames().size(), 2);
    EXPECT_EQ(LogLinesContaining(QStringLiteral("DAXO - OK")).size(), 1);
    EXPECT_TRUE(Notes.Notices.isEmpty());
}

TEST_F(SimCommands, NoiseOnASilentLine)
{
    Sim.Faults().Silent = true;
    Type.LoggerFamily = 9; // these loggers do not stream after set-up
    EXPECT_EQ(Comms.SetCommandMode(0), 1);
    EXPECT_TRUE(Notes.Notices.isEmpty());

    // Family 0 with unit type 2 expects the stream after set-up, so the same silent line now makes
    // the noise command fail.
    Type.LoggerFamily = 0;
    Type.UnitType = 2;
    EXPECT_EQ(Comms.SetCommandMode(0), 0);
    ASSERT_EQ(Texts(TKind::Error).size(), 1);
    EXPECT_TRUE(Texts(TKind::Error)[0].startsWith(QStringLiteral("Noise command failed")));
}

TEST_F(SimCommands, ClockIsSentWithoutAwaitingAnAnswer)
{
    Sim.SetStreaming(false);
    Comms.SetRealTimeClock(Hex("0C 0C 1A 0E 1E"));
    // The simulator holds exactly the five bytes sent.
    EXPECT_EQ(Sim.Clock(), Hex("0C 0C 1A 0E 1E"));
    EXPECT_EQ(Texts(TKind::Info), QStringList{QStringLiteral("DAXO time and date set")});
    EXPECT_TRUE(Log.isEmpty()); // the clock frame is not traced
    // The pause gives any late answer time to arrive before the port is checked.
    Pump(50);
    EXPECT_EQ(Port->BytesAvailable(), 0) << "the logger does not answer the clock";
    // The next exchange is not disturbed by a late answer.
    EXPECT_EQ(Comms.ScanCAN(), 1);
    // No "Incorrect" line shows that the scan's reply was not confused with anything left over
    // from the clock.
    EXPECT_EQ(LogLinesContaining(QStringLiteral("Incorrect")).size(), 0);
}

TEST_F(SimCommands, AClockThatCannotGoOutIsNotReportedAsSet)
{
    // The logger was unplugged while its set-up window stayed open.
    Sim.SetStreaming(false);
    // With our port closed, the clock frame cannot be written at all.
    Port->Close();
    Comms.SetRealTimeClock(Hex("0C 0C 1A 0E 1E"));
    EXPECT_TRUE(Sim.Clock().isEmpty());
    // The failure is reported as no response, not as "time and date set".
    EXPECT_EQ(Texts(TKind::Info), QStringList{QStringLiteral("No response from DAXO")});
}

TEST_F(SimCommands, StrayBytesCostTheLoggerNoCommand)
{
    Sim.SetStreaming(false);
    const struct {
        const char *Name;
        const char *Stray;
    } cases[] = {
        {"a stray command-frame byte", "07"},
        {"what looks like the start of a long block write", "03 F0"},
        {"a frame cut short", "07 06 02"},
    };
    for (const auto &c : cases) {
        // The stray bytes reach the simulator outside any command, ahead of the scan.
        Port->Write(Hex(c.Stray));
        // On the line before the command: sending purges what our port still holds.
        ASSERT_TRUE(WaitUntil([this] { return Port->BytesToWrite() == 0; }));
        // The short pump lets the simulator take the stray bytes in before the command follows.
        Pump(10);
        EXPECT_EQ(Comms.ScanCAN(), 1) << c.Name;
    }
    // One bus scan per case: none of the stray prefixes swallowed or corrupted the real command.
    EXPECT_EQ(Sim.BusScans(), 3);
    EXPECT_TRUE(Notes.Notices.isEmpty());
}

TEST_F(SimCommands, RAMTestScanColdStartAndCAN)
{
    Sim.SetStreaming(false);
    // The result is delayed by three reply time-outs, so RunRAMTest must wait longer than an
    // ordinary exchange.
    Sim.SetRAMTest(1, 3 * Timeout); // takes several reply time-outs
    // The returned value is the test's result byte as set in the simulator.
    EXPECT_EQ(Comms.RunRAMTest(), Hex("01"));
    Sim.SetRAMTest(0, 0);
    EXPECT_EQ(Comms.RunRAMTest(), Hex("00"));
    EXPECT_EQ(Comms.ScanCAN(), 1);
    EXPECT_EQ(Sim.BusScans(), 1);
    EXPECT_TRUE(Comms.ReinitialiseCAN());
    EXPECT_EQ(Sim.CANReinitialisations(), 1);
    // SendColdStart returns nothing, so the pump lets the frame reach the simulator before its
    // count is checked.
    Comms.SendColdStart();
    Pump(50);
    EXPECT_EQ(Sim.ColdStarts(), 1);
    EXPECT_TRUE(Notes.Notices.isEmpty());
}

namespace
{
// Plays the user who takes the card out and puts it back when asked.
class TCardUser : public TRecordingNotifier
{
public:
    explicit TCardUser(TLoggerSim &sim) : FSim(sim) {}
    // The text is recorded first, so the test sees every prompt even when it changes the card
    // state.
    void ShowInfo(const QString &text) override
    {
        TRecordingNotifier::ShowInfo(text);
        if (text.contains(QStringLiteral("remove")))
            FSim.SetCardPresent(false);
        if (text.contains(QStringLiteral("insert")))
            FSim.SetCardPresent(FInsert);
    }
    // Decides whether the card comes back when the user is asked to insert it; false leaves the
    // slot empty.
    bool FInsert = true;

private:
    // A reference, so the simulator must outlive this user.
    TLoggerSim &FSim;
};
} // namespace

TEST_F(SimCommands, CardDetection)
{
    Sim.SetStreaming(false);
    TCardUser user(Sim);
    // While the scope lives, the notices of the calls below reach user, whose prompts move the
    // card.
    TNotifierScope scope(user);
    QString text;
    // Detection prompts for removal and then insertion, and succeeds because the card returns.
    EXPECT_EQ(Comms.DetectCFCard(text), 1);
    EXPECT_EQ(text, QStringLiteral("Card fitted"));
    EXPECT_EQ(user.Texts(TKind::Info),
              (QStringList{QStringLiteral("Please remove compact flash card"),
                           QStringLiteral("Please insert compact flash card")}));

    // The card now stays out after the insert prompt, so detection fails.
    user.FInsert = false;
    EXPECT_EQ(Comms.DetectCFCard(text), 0);
    EXPECT_EQ(text, QStringLiteral("Error, unable to detect card"));
}
