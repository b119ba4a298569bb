// Judging of replies, time-outs, retries and abort in the command layer, on a fake port whose
// replies arrive from the event loop after scripted delays.
#include "CommsFixture.h"
#include "link/FrameBuilders.h"
#include "seams/SetupSeams.h"

#include <QElapsedTimer>

namespace
{
using TKind = TRecordingNotifier::TKind;

// Builds a reply as the logger would send it: the hex bytes followed by the check value from
// DaxoFrames::WithCRC with 0x1021 as its second argument. Every scripted reply below is built
// through here or BadCRC, so any good-reply case passes only if the command layer checks replies
// with the same value.
QByteArray FramedReply(const char *hex)
{
    return DaxoFrames::WithCRC(Hex(hex), 0x1021);
}
QByteArray BadCRC(const char *hex)
{
    // Flipping bit 0 of the final byte always changes it (0x5A becomes 0x5B), so the check fails
    // while every byte before it stays as built.
    QByteArray reply = FramedReply(hex);
    reply[reply.size() - 1] = char(reply[reply.size() - 1] ^ 0x01);
    return reply;
}
} // namespace

// Adds nothing to CommsFixture. Each test uses the fixture's Comms, Port, Notes and Log, and
// scripts replies with ReplyInTurn.
class ReplyJudging : public CommsFixture
{
};

TEST_F(ReplyJudging, SendCommandResultsAndMessages)
{
    // One row per SendCommand outcome: the replies to script, the bytes returned, how many frames
    // go out and the single notice, if any.
    struct TCase {
        const char *Name;
        int ReplyLength;
        // There is one entry per attempt the case expects, so the list length must match Frames
        // for the replies to line up with the attempts.
        QList<QByteArray> Replies; // one per attempt
        QByteArray Result;
        // This is the number of frames written, which is the number of attempts. Each failing case
        // expects 3, so three attempts is the limit checked here.
        int Frames;
        TKind Box;
        // Only the start of the notice text is compared. The "cmd = 10" in these prefixes is the
        // command 0x0A written in decimal.
        const char *BoxStart; // nullptr: no box
    };
    const TCase cases[] = {
        {"acknowledgement", 4, {FramedReply("FF 01")}, Hex("01"), 1, TKind::Info, nullptr},
        {"data", 7, {FramedReply("FF 01 07 AA BB")}, Hex("AA BB"), 1, TKind::Info, nullptr},
        {"bad, bad, good",
         4,
         {BadCRC("FF 01"), BadCRC("FF 01"), FramedReply("FF 01")},
         Hex("01"),
         3,
         TKind::Info,
         nullptr},
        {"bad CRC three times",
         4,
         {BadCRC("FF 01"), BadCRC("FF 01"), BadCRC("FF 01")},
         QByteArray(),
         3,
         TKind::Error,
         "Checksum Error cmd = 10"},
        {"wrong length byte",
         7,
         {FramedReply("FF 01 06 AA BB"), FramedReply("FF 01 06 AA BB"),
          FramedReply("FF 01 06 AA BB")},
         QByteArray(),
         3,
         TKind::Error,
         "Error cmd = 10"},
        {"refusal",
         4,
         {FramedReply("FF 00"), FramedReply("FF 00"), FramedReply("FF 00")},
         QByteArray(),
         3,
         TKind::Error,
         "Error cmd = 10"},
        {"refusal shorter than the data awaited",
         9,
         {FramedReply("FF 00"), FramedReply("FF 00"), FramedReply("FF 00")},
         QByteArray(),
         3,
         TKind::Error,
         "Error cmd = 10"},
    };
    for (const TCase &c : cases) {
        // Each attempt's frame gets its own delivery list, a single reply 5 ms after that frame is
        // written.
        QList<QList<TDelivery>> script;
        for (const QByteArray &r : c.Replies)
            script.append({{5, r}});
        ReplyInTurn(script);
        // The fixture lives through the whole loop, so frames and notices from the previous case
        // must be cleared or the counts would add up.
        Port.Written.clear();
        Notes.Notices.clear();
        // The fourth argument is the budget of waits, as LateRepliesUseFurtherWaitsOfTheBudget
        // shows by varying it. With 9, all three attempts can wait. ReplyLength counts the whole
        // frame: "FF 01" plus two check bytes is 4, and "FF 01 07 AA BB" plus two is 7, of which
        // AA BB is returned.
        const QByteArray result = Comms.SendCommand(0x0A, 5, c.ReplyLength, 9, QByteArray());
        // Comparing hex strings makes a failure print readable bytes rather than raw ones.
        EXPECT_EQ(result.toHex(), c.Result.toHex()) << c.Name;
        EXPECT_EQ(Port.Written.size(), c.Frames) << c.Name;
        if (c.BoxStart) {
            ASSERT_EQ(Notes.Notices.size(), 1) << c.Name;
            EXPECT_EQ(Notes.Notices[0].Kind, c.Box) << c.Name;
            EXPECT_TRUE(Notes.Notices[0].Text.startsWith(QLatin1String(c.BoxStart)))
                << c.Name << " " << Notes.Notices[0].Text.toStdString();
        } else {
            EXPECT_TRUE(Notes.Notices.isEmpty()) << c.Name;
        }
    }
}

// Each of the three damaged replies leaves its own pair of trace lines, the frame sent and the
// checksum error, yet only the last failure raises an error notice.
TEST_F(ReplyJudging, EveryJudgedReplyIsTracedAndOnlyTheLastFailureShowsABox)
{
    ReplyInTurn({{{5, BadCRC("FF 01")}}, {{5, BadCRC("FF 01")}}, {{5, BadCRC("FF 01")}}});
    Comms.SendCommand(0x0A, 5, 4, 9, QByteArray());
    // One "PC" line per attempt shows that the whole frame is written again on each retry.
    EXPECT_EQ(LogLinesContaining(QStringLiteral("PC - $07 $05 $0A ")).size(), 3);
    EXPECT_EQ(LogLinesContaining(QStringLiteral("DAXO - Checksum Error $FF $01 ")).size(), 3);
    EXPECT_EQ(Notes.Texts(TKind::Error).size(), 1);
}

TEST_F(ReplyJudging, LateRepliesUseFurtherWaitsOfTheBudget)
{
    // A reply within one time-out is taken by the first wait; one that needs longer only by a
    // second wait, and without one the exchange ends as "no response" without a retry.
    // Generous margins: a loaded machine delays timers.
    constexpr int wait = 200;
    // The 200 ms time-out sets the unit for the delays below: half a wait arrives inside the first
    // one, one and a half needs a second.
    Comms.SetReplyTimeout(wait);
    struct TCase {
        int DelayMs;
        // The number of waits SendCommand may use in all, passed as its fourth argument.
        int WaitLoops;
        bool Accepted;
    };
    const TCase cases[] = {
        {wait / 2, 1, true},
        {wait * 3 / 2, 2, true},
        {wait * 3 / 2, 1, false},
    };
    for (const TCase &c : cases) {
        ReplyInTurn({{{c.DelayMs, FramedReply("FF 01")}}});
        Port.Written.clear();
        Notes.Notices.clear();
        Log.clear();
        const QByteArray result = Comms.SendCommand(0x0A, 5, 4, c.WaitLoops, QByteArray());
        EXPECT_EQ(!result.isEmpty(), c.Accepted) << c.DelayMs << " " << c.WaitLoops;
        if (!c.Accepted) {
            // Silence is not retried: the single frame stays single when the budget has no second
            // wait.
            EXPECT_EQ(Port.Written.size(), 1);
            EXPECT_EQ(Notes.Texts(TKind::Info),
                      QStringList{QStringLiteral("No response from DAXO")});
            EXPECT_EQ(LogLinesContaining(QStringLiteral("DAXO - No response")).size(), 1);
        }
        Pump(wait); // let a late reply land before the next case
    }
}

TEST_F(ReplyJudging, FailureIsReportedEvenWhenTheBudgetRunsOutBeforeTheRetries)
{
    // One wait in all: a damaged reply uses it, no retry can wait, and the failure must still
    // be reported rather than ending silently.
    ReplyInTurn({{{5, BadCRC("FF 01")}}});
    // The budget is one wait, so the damaged reply leaves nothing for the retries to wait on.
    EXPECT_TRUE(Comms.SendCommand(0x0A, 5, 4, 1, QByteArray()).isEmpty());
    EXPECT_EQ(Port.Written.size(), 1);
    ASSERT_EQ(Notes.Texts(TKind::Error).size(), 1);
    EXPECT_TRUE(Notes.Texts(TKind::Error)[0].startsWith(QStringLiteral("Checksum Error")));
}

TEST_F(ReplyJudging, DamagedReplyFollowedBySilenceIsAChecksumErrorNotNoResponse)
{
    ReplyInTurn({{{5, BadCRC("FF 01")}}});
    // With 9 waits the retries do wait and hear nothing. The failure reported is still the
    // checksum error from the one reply that came, with no "no response" notice.
    EXPECT_TRUE(Comms.SendCommand(0x0A, 5, 4, 9, QByteArray()).isEmpty());
    EXPECT_TRUE(Notes.Texts(TKind::Info).isEmpty());
    EXPECT_EQ(Notes.Texts(TKind::Error).size(), 1);
    EXPECT_TRUE(Notes.Texts(TKind::Error)[0].startsWith(QStringLiteral("Checksum Error")));
}

TEST_F(ReplyJudging, ShortReplyAtTheEndOfTheWaitsIsAnIncorrectReplyNotSilence)
{
    // "FF 01 07" framed is 5 bytes and left(4) keeps only 4, while 7 are awaited. The reply
    // therefore never completes within the two waits.
    ReplyInTurn({{{5, FramedReply("FF 01 07").left(4)}}});
    EXPECT_TRUE(Comms.SendCommand(0x0A, 5, 7, 2, QByteArray()).isEmpty());
    EXPECT_TRUE(Notes.Texts(TKind::Info).isEmpty());
    EXPECT_EQ(Notes.Texts(TKind::Error).size(), 1);
    EXPECT_EQ(LogLinesContaining(QStringLiteral("DAXO - Invalid Response")).size(), 1);
}

TEST_F(ReplyJudging, AbortDuringAWait)
{
    // The wait runs to its end: a reply that completes it is still judged and succeeds.
    // The abort must land inside the wait, not before it (an abort seen before the wait
    // starts rightly sends nothing more), and the reply long before the wait runs out, so
    // that a loaded machine's stalls cannot reorder the three.
    Comms.SetReplyTimeout(3000);
    // The timing is laid out so the abort at 200 ms falls before the reply at 600 ms, and both
    // fall well inside the 3000 ms wait.
    ReplyInTurn({{{600, FramedReply("FF 01")}}});
    QTimer::singleShot(200, &Comms, [this] { Comms.Abort = 1; });
    // The reply arrives after Abort is set, yet it is judged normally and its status byte is
    // returned.
    EXPECT_EQ(Comms.SendCommand(0x0A, 5, 4, 3, QByteArray()), Hex("01"));

    // A wait that runs out after the abort ends the exchange with no box.
    Comms.ClearAbort();
    Comms.SetReplyTimeout(100);
    // No responder means no frame gets a reply, so the only way the wait ends is by running out.
    Port.Responder = nullptr;
    // This abort lands inside the first 100 ms wait. The test expects an empty result and no
    // notice of any kind.
    QTimer::singleShot(1, &Comms, [this] { Comms.Abort = 1; });
    EXPECT_TRUE(Comms.SendCommand(0x0A, 5, 4, 3, QByteArray()).isEmpty());
    EXPECT_TRUE(Notes.Notices.isEmpty());
}

TEST_F(ReplyJudging, SendCommandExReplies)
{
    struct TCase {
        const char *Name;
        // This chooses whether the frame leads with the 0x07 type byte or with the command itself,
        // as the first-byte check in the loop shows.
        bool WithType;
        int ReplyLength;
        QByteArray Reply;
        QByteArray Result;
        const char *BoxStart;
    };
    // "FF 01 12 34" plus two check bytes is 6, matching ReplyLength. The returned bytes are status
    // and data without the leading FF. A refusal returns its 00 status with no notice, unlike
    // SendCommand, which returns nothing and raises an error.
    const TCase cases[] = {
        {"status and data", true, 6, FramedReply("FF 01 12 34"), Hex("01 12 34"), nullptr},
        {"without type byte", false, 6, FramedReply("FF 01 12 34"), Hex("01 12 34"), nullptr},
        {"wrong length", true, 6, FramedReply("FF 01 12"), QByteArray(),
         "Error - Incorrect response length cmd = 18"},
        {"bad CRC", true, 6, BadCRC("FF 01 12 34"), QByteArray(), "Checksum Error cmd = 18"},
        {"wrong start", true, 6, FramedReply("FE 01 12 34"), QByteArray(),
         "Incorrect response from DAXO cmd = 18"},
        {"refusal", true, 6, FramedReply("FF 00"), Hex("00"), nullptr},
    };
    for (const TCase &c : cases) {
        // Three identical replies are scripted so that a case which retries still finds an answer
        // to each attempt.
        ReplyInTurn({{{5, c.Reply}}, {{5, c.Reply}}, {{5, c.Reply}}});
        Port.Written.clear();
        Notes.Notices.clear();
        const QByteArray result =
            Comms.SendCommandEx(0x12, 0, c.ReplyLength, 9, c.WithType, true, QByteArray());
        EXPECT_EQ(result.toHex(), c.Result.toHex()) << c.Name;
        // value(0) gives an empty frame if nothing was written, so at(0) on it is not a valid
        // read; the test relies on SendCommandEx always writing a frame.
        EXPECT_EQ(uint8_t(Port.Written.value(0).at(0)), c.WithType ? 0x07 : 0x12) << c.Name;
        if (c.BoxStart) {
            ASSERT_EQ(Notes.Notices.size(), 1) << c.Name;
            EXPECT_TRUE(Notes.Notices[0].Text.startsWith(QLatin1String(c.BoxStart)))
                << c.Name << " " << Notes.Notices[0].Text.toStdString();
        } else {
            EXPECT_TRUE(Notes.Notices.isEmpty()) << c.Name;
        }
    }
}

// A command the far end acts on each time it arrives is not sent again when only its reply
// came back bad; the bad reply is reported all the same.
TEST_F(ReplyJudging, SendCommandExWithoutResendSendsTheFrameOnce)
{
    struct TCase {
        const char *Name;
        QByteArray Reply;
        QByteArray Result;
        const char *BoxStart;
        int FramesWithResend; // a short reply is waited for until the wait is spent
    };
    const TCase cases[] = {
        {"good", FramedReply("FF 01 12 34"), Hex("01 12 34"), nullptr, 1},
        {"wrong length", FramedReply("FF 01 12"), QByteArray(),
         "Error - Incorrect response length cmd = 33", 1},
        {"bad CRC", BadCRC("FF 01 12 34"), QByteArray(), "Checksum Error cmd = 33", 3},
        {"wrong start", FramedReply("FE 01 12 34"), QByteArray(),
         "Incorrect response from DAXO cmd = 33", 3},
    };
    for (const TCase &c : cases) {
        // Every case runs with resend on and off. Switching it off must change only the frame
        // count, never the result or the notice.
        for (const bool resend : {true, false}) {
            ReplyInTurn({{{5, c.Reply}}, {{5, c.Reply}}, {{5, c.Reply}}});
            Port.Written.clear();
            Notes.Notices.clear();
            const QByteArray result =
                Comms.SendCommandEx(33, 0, 6, 9, true, true, QByteArray(), resend);
            EXPECT_EQ(result.toHex(), c.Result.toHex()) << c.Name;
            EXPECT_EQ(Port.Written.size(), resend ? c.FramesWithResend : 1)
                << c.Name << " resend " << resend;
            if (c.BoxStart) {
                ASSERT_EQ(Notes.Notices.size(), 1) << c.Name;
                EXPECT_TRUE(Notes.Notices[0].Text.startsWith(QLatin1String(c.BoxStart)))
                    << c.Name << " " << Notes.Notices[0].Text.toStdString();
            } else {
                EXPECT_TRUE(Notes.Notices.isEmpty()) << c.Name;
            }
        }
    }
}

TEST_F(ReplyJudging, SendCommandExWithoutReplySendsOnceAndReturnsAtOnce)
{
    Comms.SetReplyTimeout(5000); // a wait would show
    QElapsedTimer t;
    t.start();
    // A ReplyLength of 0 means no reply is awaited. With a 5000 ms time-out, any wait would break
    // the 2000 ms bound below.
    EXPECT_TRUE(Comms.SendCommandEx(0x07, 5, 0, 3, true, true, QByteArray()).isEmpty());
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_EQ(Port.Written.size(), 1);
    EXPECT_TRUE(Notes.Notices.isEmpty());
}

TEST_F(ReplyJudging, QorEditionNamesItsLogger)
{
    // Edition 3 changes only the name used for the logger. It appears in both the notice and the
    // log line checked below.
    Comms.SetEdition(3);
    Comms.SendCommand(0x0A, 5, 4, 1, QByteArray());
    EXPECT_EQ(Notes.Texts(TKind::Info), QStringList{QStringLiteral("No response from QOR Box")});
    EXPECT_EQ(LogLinesContaining(QStringLiteral("QOR Box - No response")).size(), 1);
}

TEST_F(ReplyJudging, TraceGoesToTheSetUpLogOnlyWhileItIsOpen)
{
    struct TSetupLog final : TLoggerSetupService {
        void ReadSetup(uint8_t) override {}
        void ReadCANChannelNames() override {}
        bool SetupLogOpen() const override { return Open; }
        void WriteSetupLogLine(const QString &line) override { Lines.append(line); }
        bool Open = true;
        QStringList Lines;
    } setup;
    TSetupSeams seams;
    seams.LoggerSetup = &setup;
    // This is a separate command layer whose Setup points at the seams, so its trace goes to
    // setup.Lines rather than to the fixture's Log.
    TDAXO_Comms comms; // traces to the set-up model, as in the program
    comms.Setup = &seams;
    comms.SetPort(&Port);
    comms.SetReplyTimeout(Timeout);
    // One reply is scripted per SendCommand call below, so the second call is answered too and any
    // missing trace is down to the closed log alone.
    ReplyInTurn({{{5, FramedReply("FF 01")}}, {{5, FramedReply("FF 01")}}});
    comms.SendCommand(0x0A, 5, 4, 1, QByteArray());
    EXPECT_EQ(setup.Lines, (QStringList{QStringLiteral("PC - $07 $05 $0A $DB $2F "),
                                        QStringLiteral("DAXO - $FF $01 $13 $DE ")}));
    setup.Open = false;
    // The exchange still runs with the log closed. Only its trace is dropped, so the count stays
    // at the first call's two lines.
    comms.SendCommand(0x0A, 5, 4, 1, QByteArray());
    EXPECT_EQ(setup.Lines.size(), 2);
}

TEST_F(ReplyJudging, BlockReadersReadFurtherRepliesWithoutSendingTheFrameAgain)
{
    struct TCase {
        const char *Name;
        bool Write;
        // All the replies answer the one frame, so a retry here means reading the next reply, not
        // writing again.
        QList<QByteArray> Replies; // all to the one frame, in order
        QByteArray Result;         // the data read, or "01" for a write that succeeded
        const char *Box;           // the one error box, nullptr for none
        // The number of "Checksum Error" log lines expected, one per damaged reply read. A wrong
        // start is logged differently and counts 0.
        int ChecksumLines;
    };
    const QByteArray data = FramedReply("FF 01 02 AA BB");
    const QByteArray badData = BadCRC("FF 01 02 AA BB");
    const TCase cases[] = {
        {"read: damaged, then good", false, {badData, data}, Hex("AA BB"), nullptr, 1},
        {"read: damaged three times",
         false,
         {badData, badData, badData},
         QByteArray(),
         "Checksum Error Upload",
         3},
        {"read: damaged, then nothing", false, {badData}, QByteArray(), "Checksum Error Upload", 1},
        {"write: damaged, then good",
         true,
         {BadCRC("FF 01"), FramedReply("FF 01")},
         Hex("01"),
         nullptr,
         1},
        {"write: wrong start three times",
         true,
         {FramedReply("FE 01"), FramedReply("FE 01"), FramedReply("FE 01")},
         QByteArray(),
         "Incorrect response from DAXO Download",
         0},
    };
    for (const TCase &c : cases) {
        QList<TDelivery> deliveries;
        for (int i = 0; i < c.Replies.size(); ++i)
            deliveries.append({5 + 5 * i, c.Replies[i]});
        // The script has a single element, so only the first frame written gets any reply at all.
        ReplyInTurn({deliveries});
        Port.Written.clear();
        Notes.Notices.clear();
        Log.clear();
        const QByteArray result =
            c.Write
                ? (Comms.WriteMemory(Hex("00 00 10"), Hex("01 02"), 2) ? Hex("01") : QByteArray())
                : Comms.ReadMemory(Hex("00 00 10"), 2);
        EXPECT_EQ(result.toHex(), c.Result.toHex()) << c.Name;
        // Every case, including those failing three times, must leave exactly one frame written.
        EXPECT_EQ(Port.Written.size(), 1) << c.Name;
        EXPECT_EQ(LogLinesContaining(QStringLiteral("DAXO - Checksum Error")).size(),
                  c.ChecksumLines)
            << c.Name;
        EXPECT_TRUE(Notes.Texts(TKind::Info).isEmpty()) << c.Name;
        const QStringList errors = Notes.Texts(TKind::Error);
        if (c.Box) {
            ASSERT_EQ(errors.size(), 1) << c.Name;
            EXPECT_TRUE(errors[0].startsWith(QLatin1String(c.Box)))
                << c.Name << " " << errors[0].toStdString();
        } else {
            EXPECT_TRUE(errors.isEmpty()) << c.Name;
        }
    }
}

TEST_F(ReplyJudging, RefusedSeedEndsTheWriteWithoutSendingAKey)
{
    // Each frame is answered according to its first byte, whatever its position in the exchange.
    Port.Responder = [](const QByteArray &frame) -> QList<TDelivery> {
        switch (uint8_t(frame[0])) {
        case 0x03:
            return {{2, FramedReply("FF 00")}}; // locked
        case 0x12:
            return {{2, FramedReply("FF 00 12 34")}}; // seed refused
        default:
            return {}; // the quiet command needs no answer
        }
    };
    EXPECT_EQ(Comms.WriteMemory(Hex("00 00 10"), Hex("01 02"), 2), 0);
    QList<uint8_t> types;
    for (const QByteArray &f : Port.Written)
        types.append(uint8_t(f[0]));
    // After the refused reply to 0x12 nothing more is written, and only the one "Unlock failure"
    // notice is raised.
    EXPECT_EQ(types, (QList<uint8_t>{0x03, 0x07, 0x12}));
    EXPECT_EQ(Notes.Texts(TKind::Error), QStringList{QStringLiteral("Unlock failure")});
}
