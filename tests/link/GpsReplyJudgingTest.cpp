// How the command layer reads GPS-engine answers and free text, without a port.
#include "CommsFixture.h"
#include "link/FrameBuilders.h"

class GpsJudging : public CommsFixture
{
};

TEST_F(GpsJudging, PositionOutputAnswerConfirmsAndNamesTheEngine)
{
    // The acknowledgement bytes are upper-cased because every answer in the table is judged
    // upper-cased. The "XX" case then checks that the acknowledgement is still found behind
    // leading bytes.
    const QByteArray ubxAck = (TDAXOCommands.AckPrefixBytes() + Hex("01 0F 38")).toUpper();
    struct TCase {
        QByteArray Answer; // upper-cased already, as the caller passes it
        uint8_t Off;
        int UnitType;
        uint8_t Result;
        int Engine; // -1: unchanged
    };
    // The loop sets the engine to 0 before each case, so an Engine of -1 means the call must leave
    // it at 0. With "$>", the unit type picks the engine: 41 gives 5, 39 gives 4, 48 and 62 give
    // 6, and 2 gives 2.
    const TCase cases[] = {
        {"$PASHR,ACK*3D", 1, 2, 1, -1},
        {"STOP", 1, 2, 1, 1},
        {"GO", 0, 2, 1, 1},
        {"STOP", 0, 2, 0, -1},
        {"$>", 1, 41, 1, 5},
        {"$>", 1, 39, 1, 4},
        {"$>", 1, 48, 1, 6},
        {"$>", 1, 62, 1, 6},
        {"$>", 1, 2, 1, 2},
        {"$GPGGA,123", 0, 58, 1, 5},
        {"$PSAT", 0, 50, 1, 4},
        {"$BIN", 0, 2, 1, 2},
        {"$GPGGA,123", 1, 2, 0, -1}, // NMEA output is no confirmation of "off"
        {QByteArray("XX") + ubxAck, 1, 2, 1, 3},
        {ubxAck, 0, 2, 1, 3},
        {"", 0, 2, 0, -1},
    };
    for (const TCase &c : cases) {
        Type.UnitType = c.UnitType;
        // The engine is reset before each call, so an engine found in one case cannot pass as the
        // result of the next.
        Type.GPSEngine = 0;
        EXPECT_EQ(Comms.CheckGPSOutputReply(c.Answer, c.Off), c.Result)
            << c.Answer.toStdString() << " off " << int(c.Off);
        EXPECT_EQ(Type.GPSEngine, c.Engine < 0 ? 0 : c.Engine) << c.Answer.toStdString();
    }
}

TEST(EscapedText, EscapesResolveUpToTheLastCharacter)
{
    struct TCase {
        const char *Text;
        QByteArray Sent;
    };
    const TCase cases[] = {
        {"a\\r\\n", QByteArray("a\r\n")},
        {"\\\"q\\'\\?\\\\", QByteArray("\"q'?\\")},
        {"\\A\\B\\F\\T\\V", QByteArray("\x07\x08\x0C\x09\x0B")},
        {"end\\", QByteArray("end\\")}, // a backslash as the last character stays
        {"\\x41", QByteArray("\\x41")}, // not an escape of ours
        {"", QByteArray()},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(TDAXO_Comms::ResolveEscapes(QString::fromLatin1(c.Text)), c.Sent) << c.Text;
}

TEST_F(GpsJudging, EscapedTextReplyLosesItsLineEnd)
{
    // Whatever is written, the fake port answers with the same single delivery, which ends in CR
    // LF.
    Port.Responder = [](const QByteArray &) { return QList<TDelivery>{{2, "$>JAPP,WAAS\r\n"}}; };
    EXPECT_EQ(Comms.SendEscapedText(QStringLiteral("$JAPP\\r"), 0), QStringLiteral("$>JAPP,WAAS"));
    // The resolved text "$JAPP\r" sits from offset 2 of the written frame. Byte 1 holds its
    // length, 6.
    EXPECT_EQ(Port.Written.value(0).mid(2, 6), QByteArray("$JAPP\r"));
    EXPECT_EQ(uint8_t(Port.Written.value(0).at(1)), 6);
}

TEST_F(GpsJudging, OptimisationValueThatIsNotANumberReadsAsZeroWithoutABox)
{
    Type.LoggerFamily = 1;
    Port.Responder = [](const QByteArray &) {
        // The value after the colon is "abc", which reads as 0. The second line completes the
        // exchange.
        return QList<TDelivery>{{2, "RE005%%:abc\r\nRE0002%%\r\n"}};
    };
    EXPECT_EQ(Comms.TransferSMISettings(1, 0), 0);
    // The unreadable value raises no notice.
    EXPECT_TRUE(Notes.Notices.isEmpty());

    Port.Responder = [](const QByteArray &) {
        return QList<TDelivery>{{2, "RE005%%:37.9\r\nRE0002%%\r\n"}};
    };
    // The number is cut, not rounded: 37.9 gives 37.
    EXPECT_EQ(Comms.TransferSMISettings(1, 0), 37);
}
