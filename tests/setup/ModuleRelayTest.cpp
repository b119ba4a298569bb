// The module message on top of the logger's relay commands: identifiers, the answer's checks,
// what each kind stores in the model, and the commands built on it.
#include "FakeSetupLink.h"

#include "platform/Notifier.h"
#include "setup/ModuleRelay.h"
#include "setup/NumberedCommands.h"
#include "setup/SetupTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
constexpr uint32_t Guard = 0x48564C4E;

// What the command layer hands back for a 29-byte module answer (status and data, without the
// 0xFF and the CRC): 4 bytes, the marker, the count byte, one byte, the 8 data bytes.
QByteArray Answer(const QByteArray &data, const QByteArray &marker = "$DAXOII,CAN,",
                  uint8_t count = 0x88)
{
    return QByteArray::fromHex("01000000") + marker + char(count) + '\0' +
           data.leftJustified(8, '\0');
}

const QByteArray kAccepted(1, '\x01');

class ModuleRelayTest : public ::testing::Test
{
protected:
    ModuleRelayTest() : FScope(Notes), Relay(Info, Link, Guard)
    {
        THalvernModule &module = *Info.Module(2);
        module.FSerial = 1000;
        module.FModuleType = 5;
        module.FChannels.assign(8, TModuleChannel{});
        module.FChannelCount = 8;
    }

    // One exchange: the listen command is accepted, the send answers with data.
    void Script(const QByteArray &data, const QByteArray &marker = "$DAXOII,CAN,")
    {
        Link.RelayReplies.append(kAccepted);
        Link.RelayReplies.append(Answer(data, marker));
    }
    TModuleChannel &Channel(int index) { return Info.Module(2)->FChannels[size_t(index)]; }

    TRecordingNotifier Notes;
    TNotifierScope FScope;
    TDAXO_Info Info;
    TFakeSetupLink Link;
    TModuleRelay Relay;
};
} // namespace

TEST_F(ModuleRelayTest, IdentifiersAndFramesOfOneMessage)
{
    EXPECT_EQ(TModuleRelay::Identifier(1000, 3, 0x25), (1000u << 11) | 2u | 0x250u);
    Script(QByteArray::fromHex("0102030405060708"));
    TModuleData8 data{};
    ASSERT_TRUE(Relay.SendModuleMessage(2, 3, 0x02, 0, data, 2));
    ASSERT_EQ(Link.RelayCalls.size(), 2);
    const uint32_t id = (1000u << 11) | 2u | 0x20u;
    auto le = [](uint32_t v) {
        QByteArray b;
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
        return b;
    };
    EXPECT_EQ(Link.RelayCalls[0].Command, NumberedCommands::RelayListen);
    EXPECT_EQ(Link.RelayCalls[0].Payload, le(id));
    EXPECT_EQ(Link.RelayCalls[0].ReplyLength, 4);
    EXPECT_FALSE(Link.RelayCalls[0].ShowMessages);
    EXPECT_EQ(Link.RelayCalls[1].Command, NumberedCommands::RelaySend);
    EXPECT_EQ(Link.RelayCalls[1].Payload, QByteArray(1, char(0x80)) + le(id | 0x400));
    EXPECT_EQ(Link.RelayCalls[1].ReplyLength, 29);
    EXPECT_EQ(Channel(2).GetParam(1), 0x0201);
    EXPECT_EQ(Channel(2).GetParam(4), 0x0807);
}

TEST_F(ModuleRelayTest, EachFailedCommandIsTriedOnceMoreWithMessagesOn)
{
    Link.RelayReplies = {QByteArray(), kAccepted, QByteArray(),
                         Answer(QByteArray::fromHex("0000803F00000040"))};
    TModuleData8 data{};
    ASSERT_TRUE(Relay.SendModuleMessage(2, 1, 0x01, 0, data, 2));
    ASSERT_EQ(Link.RelayCalls.size(), 4);
    EXPECT_EQ(Link.RelayCalls[1].WaitPolls, 2);
    EXPECT_TRUE(Link.RelayCalls[1].ShowMessages);
    EXPECT_TRUE(Link.RelayCalls[3].ShowMessages);
    EXPECT_FLOAT_EQ(Channel(0).GetScale(), 1.0f);
    EXPECT_FLOAT_EQ(Channel(0).GetOffset(), 2.0f);

    // Refused twice: the message fails without a word of its own.
    Link.RelayReplies = {QByteArray(1, '\0'), QByteArray(1, '\0')};
    EXPECT_FALSE(Relay.SendModuleMessage(2, 1, 0x01, 0, data, 2));
    EXPECT_TRUE(Notes.Notices.isEmpty());
}

// A message the module acts on each time it arrives must not reach it twice: its transmit step
// goes out once, and the command layer is told not to send it again on a garbled reply. The
// listen step before it keeps its second try.
TEST_F(ModuleRelayTest, AMessageSentOnceIsNeverRepeated)
{
    struct TCase {
        const char *Name;
        TModuleTransmit Transmit;
        QList<bool> SendsShowing; // per transmit try: the command layer may report it
        bool Resend;
    };
    const TCase cases[] = {
        {"retried", TModuleTransmit::Retried, {false, true}, true},
        {"once", TModuleTransmit::Once, {true}, false},
        {"quiet once", TModuleTransmit::QuietOnce, {false}, false},
    };
    for (const TCase &c : cases) {
        Link.RelayCalls.clear();
        // The first listen goes unanswered; every transmit fails.
        Link.RelayReplies = {QByteArray(), kAccepted};
        TModuleData8 data{ModuleKinds::Memory, 5};
        EXPECT_FALSE(Relay.SendModuleMessage(2, 1, ModuleKinds::Memory, 2, data, 2, c.Transmit))
            << c.Name;
        QList<uint8_t> commands;
        QList<bool> showing;
        for (const auto &call : Link.RelayCalls) {
            commands << call.Command;
            if (call.Command == NumberedCommands::RelaySend) {
                showing << call.ShowMessages;
                EXPECT_EQ(call.Resend, c.Resend) << c.Name;
            } else {
                EXPECT_TRUE(call.Resend) << c.Name;
            }
        }
        QList<uint8_t> expected(2, NumberedCommands::RelayListen);
        expected += QList<uint8_t>(c.SendsShowing.size(), NumberedCommands::RelaySend);
        EXPECT_EQ(commands, expected) << c.Name;
        EXPECT_EQ(showing, c.SendsShowing) << c.Name;
    }
}

TEST_F(ModuleRelayTest, AnswerTextIsCheckedWithoutRegardToCase)
{
    TModuleData8 data{};
    Script(QByteArray("Oil\0\0\0\0\0", 8), "$daxoii,can,");
    EXPECT_TRUE(Relay.SendModuleMessage(2, 1, 0x03, 0, data, 2));
    EXPECT_EQ(Channel(0).Name(), QStringLiteral("Oil"));

    // Another text is no module answer, reported on each try.
    Link.RelayReplies = {kAccepted, Answer({}, "$DAXOII,NAK,"), Answer({}, "$DAXOII,NAK,")};
    EXPECT_FALSE(Relay.SendModuleMessage(2, 1, 0x03, 0, data, 2));
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Error),
              QStringList(2, SetupText("IDS_NOMODULERESPONSE") + QStringLiteral(" :- 1000")));
}

TEST_F(ModuleRelayTest, AWriteWhoseEchoDiffersChangesNothing)
{
    Channel(0).SetScale(3.0f);
    TModuleData8 data{0, 0, 0x80, 0x3F, 0, 0, 0, 0};
    Script(QByteArray::fromHex("0000803F00000001"));
    EXPECT_FALSE(Relay.SendModuleMessage(2, 1, 0x21, 8, data, 2));
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Error),
              QStringList{SetupText("IDS_MODULEWRITEFAIL")});
    EXPECT_FLOAT_EQ(Channel(0).GetScale(), 3.0f);
    EXPECT_EQ(Link.RelayCalls[1].Payload.mid(5), QByteArray::fromHex("0000803F00000000"));
}

TEST_F(ModuleRelayTest, NameTailClearsEverythingAfterTheFirstZero)
{
    struct TCase {
        const char *Name;
        QByteArray First8;
        QByteArray Tail;
        QString ExpectedName;
        int16_t Param5;
        uint16_t Flags;
    };
    const TCase cases[] = {
        {"eight characters keep them and take 9 and 10", "ABCDEFGH",
         QByteArray::fromHex("494A56") + QByteArray::fromHex("3412") + QByteArray::fromHex("8000"),
         QStringLiteral("ABCDEFGHIJ"), 0x1234, 0x0080},
        {"a zero among the first eight clears 9 and 10", QByteArray("ABC\0EFGH", 8),
         QByteArray::fromHex("494A56") + QByteArray::fromHex("FFFF") + QByteArray::fromHex("0000"),
         QStringLiteral("ABC"), -1, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TModuleData8 data{};
        Script(c.First8);
        ASSERT_TRUE(Relay.SendModuleMessage(2, 4, 0x03, 0, data, 2));
        Script(c.Tail);
        ASSERT_TRUE(Relay.SendModuleMessage(2, 4, 0x05, 0, data, 2));
        EXPECT_EQ(Channel(3).Name(), c.ExpectedName);
        for (int i = c.ExpectedName.size() + 1; i <= 10; ++i)
            EXPECT_EQ(Channel(3).GetNameChar(i), 0) << i;
        EXPECT_EQ(Channel(3).GetParam(5), c.Param5);
        EXPECT_EQ(Channel(3).GetFlags(), c.Flags);
    }
}

TEST_F(ModuleRelayTest, CountByteTopBitIsIgnoredAndShortAnswersReadAsZeros)
{
    Link.RelayReplies = {kAccepted, QByteArray::fromHex("01000000") + "$DAXOII,CAN," + char(0x84) +
                                        '\0' + QByteArray::fromHex("0A0B0C0D")};
    TModuleData8 data{};
    ASSERT_TRUE(Relay.SendModuleMessage(2, 1, 0x07, 0, data, 2));
    EXPECT_EQ(data, (TModuleData8{0x0A, 0x0B, 0x0C, 0x0D, 0, 0, 0, 0}));
    EXPECT_EQ(Info.Module(2)->GetConfigByte(4), 0x0D);
    EXPECT_EQ(Info.Module(2)->GetConfigByte(5), 0);
}

TEST_F(ModuleRelayTest, DisplayAndFileManagerModulesGetTheirBytesBackAndStoreNothing)
{
    for (uint8_t type : {7, 18, 20, 30, 44}) {
        SCOPED_TRACE(type);
        Info.Module(2)->FModuleType = type;
        Channel(0) = TModuleChannel{};
        Script(QByteArray::fromHex("0000803F11223344"));
        TModuleData8 data{};
        ASSERT_TRUE(Relay.SendModuleMessage(2, 1, 0x01, 0, data, 2));
        EXPECT_EQ(data, (TModuleData8{0, 0, 0x80, 0x3F, 0x11, 0x22, 0x33, 0x44}));
        EXPECT_FLOAT_EQ(Channel(0).GetScale(), 0.0f);
    }
}

TEST_F(ModuleRelayTest, ChannelWriteSendsFiveMessagesAndUpdatesTheModel)
{
    Info.FSelectedChannel.SetModuleSlot(2);
    Info.FSelectedChannel.SetChannelIndex(5);
    Channel(5).SetParam(5, 0x0102);
    Channel(5).SetFlags(0x0080);
    for (int i = 0; i < 10; ++i)
        Channel(5).SetNameChar(i + 1, 'x');
    // Every write is echoed as sent.
    const QList<QByteArray> echoes = {QByteArray("Pressure", 8), QByteArray("bar\0\0\0\0\0", 8),
                                      QByteArray::fromHex("3100000201800000"),
                                      QByteArray::fromHex("000020410000C0BF"),
                                      QByteArray::fromHex("0000000000000000")};
    for (const QByteArray &echo : echoes)
        Script(echo);
    ASSERT_TRUE(
        Relay.WriteModuleChannel(QStringLiteral("Pressure1"), QStringLiteral("bar"), 10.0f, -1.5f));
    ASSERT_EQ(Link.RelayCalls.size(), 10);
    for (int m = 0; m < 5; ++m)
        EXPECT_EQ(Link.RelayCalls[2 * m + 1].Payload.mid(5), echoes[m]) << m;
    // Block 6, kinds 3, 4, 5, 1, 2 with the write flag.
    EXPECT_EQ(uint8_t(Link.RelayCalls[1].Payload[1]), uint8_t(((0x23 << 4) | 5) & 0xFF));
    EXPECT_EQ(Channel(5).Name(), QStringLiteral("Pressure1"));
    EXPECT_EQ(Channel(5).GetNameChar(10), 0);
    EXPECT_EQ(Channel(5).Units(), QStringLiteral("bar"));
    EXPECT_FLOAT_EQ(Channel(5).GetScale(), 10.0f);
    EXPECT_FLOAT_EQ(Channel(5).GetOffset(), -1.5f);
}

// The module keeps names and units as single bytes of the Windows code page. A character the
// page has goes as its byte; any other as "?", never as a zero that would end the text there
// (and, for a name of such characters only, leave the channel nameless and unlogged).
TEST_F(ModuleRelayTest, ChannelTextsGoAsSingleBytesOfTheCodePage)
{
    struct TCase {
        QString Name, Units;
        QByteArray NameBytes, UnitsBytes; // as sent, 8 bytes each
    };
    const TCase cases[] = {
        {QStringLiteral("Curr\u03bcA"), QStringLiteral("\u03bcA"), QByteArray("Curr?A\0\0", 8),
         QByteArray("?A\0\0\0\0\0\0", 8)},
        {QStringLiteral("\u8f66\u901f"), QStringLiteral("km/h"), QByteArray("??\0\0\0\0\0\0", 8),
         QByteArray("km/h\0\0\0\0", 8)},
        // Characters the page has beyond Latin-1, and the bytes 0x80-0x9F a module's own text
        // reads back as, go as those bytes.
        {QStringLiteral("Fuel\u2030"), QStringLiteral("\u20ac/l"), QByteArray("Fuel\x89\0\0\0", 8),
         QByteArray("\x80/l\0\0\0\0\0", 8)},
        {QStringLiteral("Oil") + QChar(0x89), QStringLiteral("\u00b0C"),
         QByteArray("Oil\x89\0\0\0\0", 8), QByteArray::fromHex("b043000000000000")},
    };
    Info.FSelectedChannel.SetModuleSlot(2);
    Info.FSelectedChannel.SetChannelIndex(1);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        Link.RelayCalls.clear();
        for (const QByteArray &echo :
             {c.NameBytes, c.UnitsBytes, QByteArray(8, '\0'),
              QByteArray::fromHex("0000803f00000000"), QByteArray(8, '\0')})
            Script(echo);
        ASSERT_TRUE(Relay.WriteModuleChannel(c.Name, c.Units, 1.0f, 0.0f));
        EXPECT_EQ(Link.RelayCalls[1].Payload.mid(5).toHex(), c.NameBytes.toHex());
        EXPECT_EQ(Link.RelayCalls[3].Payload.mid(5).toHex(), c.UnitsBytes.toHex());
        EXPECT_FALSE(Channel(1).Name().isEmpty());
    }
}

TEST_F(ModuleRelayTest, ColdStartLeavesTheGuardInChannelOnesParameter)
{
    struct TCase {
        uint8_t Type;
        int Polls;
        const char *Ok;
    };
    for (const TCase &c :
         {TCase{41, 10, "IDS_COLDSTARTOK"}, TCase{27, 2, "IDS_SLIPANGLECOLDSTARTOK"}}) {
        SCOPED_TRACE(c.Type);
        Info.Module(2)->FModuleType = c.Type;
        Link.RelayCalls.clear();
        Notes.Notices.clear();
        Script(QByteArray::fromHex("4E4C5648FF000000"));
        EXPECT_TRUE(Relay.ColdStartModule(2));
        EXPECT_EQ(Link.RelayCalls[1].WaitPolls, c.Polls);
        EXPECT_EQ(Channel(0).GetParamLong(), int32_t(Guard));
        EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Info), QStringList{SetupText(c.Ok)});
    }
}

TEST_F(ModuleRelayTest, LiveValueOfAChannelPairMostSignificantByteFirst)
{
    Info.FSelectedChannel.SetModuleSlot(2);
    Info.FSelectedChannel.SetChannelIndex(3);
    Link.RelayReplies = {kAccepted};
    ASSERT_TRUE(Relay.ArmChannelPoll());
    EXPECT_EQ(Info.FSelectedChannel.GetIdentifier(), ((1000u << 11) | 2u) | 0x400u);

    const float value = 12.5f;
    uint32_t raw;
    std::memcpy(&raw, &value, sizeof raw);
    QByteArray pair = QByteArray(4, '\0');
    for (int i = 3; i >= 0; --i)
        pair.append(char((raw >> (8 * i)) & 0xFF));
    Link.RelayReplies = {QByteArray::fromHex("0100"), Answer(pair)};
    EXPECT_DOUBLE_EQ(Relay.PollChannelValue(), 12.5);

    // Packed decimal when the module says so: mantissa -1234, exponent -2, read as -1.234E-2.
    Info.Module(2)->SetConfigByte(3, 4);
    Link.RelayReplies = {QByteArray::fromHex("0100"),
                         Answer(QByteArray(4, '\0') + QByteArray::fromHex("FEFFFB2E"))};
    EXPECT_DOUBLE_EQ(Relay.PollChannelValue(), -0.01234);

    // No trigger: 0.
    Link.RelayReplies = {};
    EXPECT_DOUBLE_EQ(Relay.PollChannelValue(), 0.0);
}
