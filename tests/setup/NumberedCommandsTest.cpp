// The numbered commands' layouts: the replies the simulated logger builds from the table are
// the ones the command layer accepts, and each command's frame and reply have the shape the
// logger uses.
#include "../link/CommandLayerTest.h"
#include "../link/FakePort.h"

#include "setup/NumberedCommands.h"
#include "setup/SetupLink.h"

#include "link/FrameBuilders.h"

#include <QElapsedTimer>

namespace C = NumberedCommands;

namespace
{
// One polynomial is shared by the reply builder, the expected frames and the comms object, so the
// CRCs each side computes agree.
constexpr uint16_t Polynomial = 0x1021;

// Dereferences the lookup unchecked, so it may only be called with a number the table holds; the
// result is given as hex text and turned into the framed reply the simulated logger would send.
QByteArray Reply(uint8_t number, const char *resultHex)
{
    return C::BuildReply(*C::Find(number), Hex(resultHex), Polynomial);
}

// Builds the expected on-wire bytes by appending the CRC over the given hex, for comparison with
// what BuildReply produced.
QByteArray WithCRC(const char *hex)
{
    return DaxoFrames::WithCRC(Hex(hex), Polynomial);
}
} // namespace

// Each case states the result the caller gets and the bytes on the wire. Most layouts only prefix
// 0xFF, but some carry fixed bytes before the result: GPSPeriod's result 30 2E 32 30 goes out as
// FF 01 09 30 2E 32 30, then the CRC.
TEST(NumberedCommands, RepliesHaveTheLoggersLayouts)
{
    struct Case {
        uint8_t Number;
        const char *Result; // what the caller sees
        const char *OnWire; // without the CRC
    };
    const Case cases[] = {
        {C::Clock, "06 0C 1E 00 0F 06 19", "FF 06 0C 1E 00 0F 06 19"},
        {C::FirmwareRevision, "01 20", "FF 01 20"},
        {C::HardwareRevision, "01 03", "FF 01 03"},
        {C::InternalBattery, "01 03 00", "FF 01 03 00"},
        {C::ExternalSupply, "01 03 00", "FF 01 03 00"},
        {C::GPSFirmware, "01 44 41 31 32", "FF 01 44 41 31 32"},
        {C::ClearRAM, "01", "FF 01"},
        {C::ReloadSettings, "01", "FF 01"},
        {C::DebugVelocity, "01", "FF 01"},
        {C::OutputConfigureMode, "01", "FF 01"},
        {C::GPSPeriod, "30 2E 32 30", "FF 01 09 30 2E 32 30"},
        {C::BusSwitch, "01", "FF 01 06 01"},
        {C::RelayListen, "01", "FF 01"},
    };
    for (const Case &c : cases) {
        // The cast makes the trace print the command number as an integer rather than as a
        // character.
        SCOPED_TRACE(int(c.Number));
        const auto command = C::Find(c.Number);
        // An ASSERT inside the loop ends the whole test, which is needed here because the optional
        // is dereferenced below.
        ASSERT_TRUE(command.has_value());
        const QByteArray reply = Reply(c.Number, c.Result);
        EXPECT_EQ(reply, WithCRC(c.OnWire));
        // ReplyLength counts the whole frame, the CRC included, so this ties the table's length to
        // the built bytes.
        EXPECT_EQ(reply.size(), command->ReplyLength);
    }
    // A result that does not fit the layout gives no reply rather than a malformed one.
    EXPECT_TRUE(Reply(C::BusSwitch, "01 02").isEmpty());
    // A command with no reply has nothing to build, so even an empty result gives an empty reply.
    EXPECT_TRUE(C::BuildReply(*C::Find(C::ForceGPSVersion), {}, Polynomial).isEmpty());
    EXPECT_FALSE(C::Find(99).has_value());
}

// Runs each layout through the real comms object over a fake port: the table's reply must come
// back as the bare result, and the frame written must match both the frame builder and the table's
// frame length.
TEST(NumberedCommands, EveryLayoutSurvivesTheCommandLayer)
{
    struct Case {
        uint8_t Number;
        QByteArray Payload;
        QByteArray Result;
    };
    // The relay payload is 13 bytes: five header bytes followed by eight zero data bytes.
    QByteArray relay = Hex("80 01 0B 18 00") + QByteArray(8, '\0');
    // The relay answer is 4 + 12 + 2 + 8 = 26 bytes, the 12 being the text between the two hex
    // parts.
    QByteArray relayAnswer =
        Hex("01 00 00 00") + "$DAXOII,CAN," + Hex("88 00") + QByteArray(8, '\x11');
    const QList<Case> cases = {
        {C::Clock, {}, Hex("06 0C 1E 00 0F 06 19")},
        {C::FirmwareRevision, {}, Hex("01 20")},
        {C::ExternalSupply, {}, Hex("01 03 00")},
        {C::GPSFirmware, {}, Hex("01 44 41 31 32")},
        {C::CardInformation, {}, Hex("01") + QByteArray(72, 'c')},
        {C::ClearRAM, {}, Hex("01")},
        {C::ScanBus, {}, Hex("01")},
        {C::DebugVelocity, Hex("01 F4"), Hex("01")},
        {C::OutputConfigureMode, Hex("FF"), Hex("01")},
        {C::CalibrationReadings, {}, Hex("01") + QByteArray(32, 'd')},
        {C::InternalAD, {}, Hex("01") + QByteArray(16, 'a')},
        {C::RelayListen, Hex("01 0B 18 00"), Hex("01")},
        {C::RelaySend, relay, relayAnswer},
        {C::GPSPeriod, Hex("FF") + "0.20", "0.20"},
        {C::BusSwitch, Hex("FF 01"), Hex("01")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.Number));
        const auto command = C::Find(c.Number);
        ASSERT_TRUE(command.has_value());
        // Checked first so that a mistyped case fails here and not as an empty reply from
        // BuildReply further down.
        ASSERT_EQ(c.Result.size(), command->ResultLength());

        // A fresh port and comms object for each case keep Written down to this command's single
        // frame.
        TFakePort port;
        port.Open(QStringLiteral("fake"));
        TRecordingNotifier notes;
        TNotifierScope scope(notes);
        TDAXO_Comms comms;
        comms.SetPort(&port);
        // A short reply timeout and scaled-down delays keep each round trip quick.
        comms.SetReplyTimeout(40);
        comms.SetDelayScale(0.02);
        comms.SetCRCPolynomial(Polynomial);
        comms.SetupLog = [](const QString &) {};
        const QByteArray reply = C::BuildReply(*command, c.Result, Polynomial);
        // The responder ignores what was written and delivers the prebuilt reply once.
        port.Responder = [&](const QByteArray &) { return QList<TDelivery>{{1, reply}}; };

        TCommsSetupLink link(comms);
        EXPECT_EQ(link.Command(c.Number, c.Payload), c.Result);
        ASSERT_EQ(port.Written.size(), 1);
        EXPECT_EQ(port.Written[0], DaxoFrames::CommandFrame(c.Number, c.Payload, Polynomial));
        EXPECT_EQ(port.Written[0].size(), command->FrameLength());
        // The notifier scope collects any notices the link raises, so an empty list means the
        // exchange reported no error.
        EXPECT_TRUE(notes.Notices.isEmpty());
    }
}

// With a 5000 reply timeout, finishing in under 1000 shows that the link did not wait for a reply.
TEST(NumberedCommands, CommandWithoutReplyIsSentOnceWithoutWaiting)
{
    TFakePort port;
    port.Open(QStringLiteral("fake"));
    TDAXO_Comms comms;
    comms.SetPort(&port);
    comms.SetReplyTimeout(5000);
    comms.SetupLog = [](const QString &) {};
    TCommsSetupLink link(comms);
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(link.Command(C::ForceGPSVersion, {}).isEmpty());
    EXPECT_LT(clock.elapsed(), 1000);
    ASSERT_EQ(port.Written.size(), 1);
    // The frame for a command without a payload is five bytes long.
    EXPECT_EQ(port.Written[0].size(), 5);
    // A payload the layout does not have is refused before anything is sent.
    EXPECT_TRUE(link.Command(C::BusSwitch, Hex("FF")).isEmpty());
    EXPECT_EQ(port.Written.size(), 1);
}
