// The terminal's formatters: how received bytes are shown and what a transmit text sends.
#include <gtest/gtest.h>

#include <QtEndian>

#include <bit>
#include <cstring>

#include "link/FrameBuilders.h"
#include "live/TerminalFormat.h"

namespace
{

TEST(TerminalReceive, ScreenColumnsAndCounters)
{
    const QByteArray bytes("A\0\r", 3);
    // In text mode 'A' passes through, the NUL shows as its decimal code in angle brackets and the
    // CR becomes CR LF.
    EXPECT_EQ(TerminalScreenText(bytes, false), QStringLiteral("A<0>\r\n"));
    // In hex mode each byte is two upper-case digits and a space, so even the last byte leaves a
    // trailing space.
    EXPECT_EQ(TerminalScreenText(bytes, true), QStringLiteral("41 00 0D "));
    // Bytes above 127 show as the Latin-1 characters of the same code, not as escapes.
    EXPECT_EQ(TerminalScreenText(QByteArray("\xE9\xFF"), false), QStringLiteral("\u00E9\u00FF"));

    struct Case {
        TByteColumn kind;
        QByteArray bytes;
        const char *text;
    };
    // Each byte goes on its own newline-ended line: decimal has no leading zeros, binary is always
    // eight digits, and None gives an empty string.
    const Case cases[] = {
        {TByteColumn::None, "\x05", ""},
        {TByteColumn::Hex, QByteArray("\x05\xAB\0", 3), "05\nAB\n00\n"},
        {TByteColumn::Dec, QByteArray("\x05\xFF\0", 3), "5\n255\n0\n"},
        {TByteColumn::Binary, "\x05\x80", "00000101\n10000000\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TerminalByteColumn(c.bytes, c.kind), QString::fromLatin1(c.text)) << int(c.kind);

    // Count adds nothing while Enabled is false. Enabled, "a\rb\r" adds 4 to Total and 2 to
    // Special (the two CRs). With 'b' as the special byte, "bb" adds 2 to each, for 6 and 4.
    TTerminalCounters counters;
    counters.Count("a\rb\r");
    EXPECT_EQ(counters.Total, 0) << "counting only while enabled";
    counters.Enabled = true;
    counters.Count("a\rb\r");
    // Changing SpecialByte keeps the counts already taken; only later bytes are judged by the new
    // byte.
    counters.SpecialByte = 'b';
    counters.Count("bb");
    EXPECT_EQ(counters.Total, 6);
    EXPECT_EQ(counters.Special, 4);
    counters.Reset();
    EXPECT_EQ(counters.Total + counters.Special, 0);
}

// Builds one packet: the "$" and 0x80 start, 6 filler bytes, 14 big-endian floats and 2 trailing
// bytes, 2 + 6 + 56 + 2 = 66 bytes. Its size must equal TMiniDebugView::PacketSize.
QByteArray DebugPacket(float first)
{
    QByteArray p("$\x80", 2);
    p += QByteArray(6, '\x11');
    for (int i = 0; i < 14; ++i) {
        // The first value is the argument; the rest are (i + 1) * 1.5, so i = 1 gives 3.00 and i =
        // 13 gives 21.00, as the expected line shows.
        const float v = i == 0 ? first : float(i + 1) * 1.5f;
        const uint32_t bits = std::bit_cast<uint32_t>(v);
        char be[4];
        // qToBigEndian stores the float's bit pattern most significant byte first.
        qToBigEndian(bits, be);
        p.append(be, 4);
    }
    p += QByteArray(2, '\x22');
    return p;
}

TEST(TerminalReceive, DiagnosticViewWaitsForWholePackets)
{
    const QByteArray packet = DebugPacket(-3.25f);
    ASSERT_EQ(packet.size(), TMiniDebugView::PacketSize);
    // Each value is numbered from 1 and printed with two decimals and two spaces after it. The
    // line ends in CR LF.
    const QString line = QStringLiteral(
        "1 - -3.25  2 - 3.00  3 - 4.50  4 - 6.00  5 - 7.50  6 - 9.00  7 - 10.50  8 - 12.00  "
        "9 - 13.50  10 - 15.00  11 - 16.50  12 - 18.00  13 - 19.50  14 - 21.00  \r\n");

    TMiniDebugView view;
    // Garbage, a packet cut in three, then a packet and a half.
    EXPECT_EQ(view.Feed("xyz$" + packet.left(10)), QString());
    EXPECT_EQ(view.Feed(packet.mid(10, 40)), QString());
    // 50 = 10 + 40: none of "xyz$" is held, because its "$" is followed by the packet's own "$"
    // rather than 0x80.
    EXPECT_EQ(view.Pending(), 50);
    // The first 16 bytes finish the held packet and the next 66 make a whole one, so two lines
    // come out. The last 30 bytes wait.
    EXPECT_EQ(view.Feed(packet.mid(50) + packet + packet.left(30)), line + line);
    EXPECT_EQ(view.Pending(), 30);
    // A start split between two chunks is found; garbage alone is not kept.
    TMiniDebugView split;
    // Of the 501 bytes only the closing "$" is held, since it may begin a packet. The 500 'q'
    // bytes are dropped.
    EXPECT_EQ(split.Feed(QByteArray(500, 'q') + "$"), QString());
    EXPECT_EQ(split.Pending(), 1);
    // The 65 bytes after the "$" complete the packet, leaving nothing pending.
    EXPECT_EQ(split.Feed(packet.mid(1)), line);
    EXPECT_EQ(split.Pending(), 0);
}

TEST(TerminalSend, EscapesAndLineEndings)
{
    struct Case {
        const char *text;
        std::optional<QByteArray> bytes;
    };
    // <n> takes a decimal 0-255 and <$hh> takes hex in either case, and "<<" gives one "<". A "<"
    // with no closing ">" stays literal. Anything else between the brackets makes the whole text
    // fail.
    const Case cases[] = {
        {"AB<13><10>", QByteArray("AB\r\n")},
        {"<<5", QByteArray("<5")},
        {"<$1B>[2J", QByteArray("\x1B[2J")},
        {"<0>x", QByteArray("\0x", 2)},
        {"<255><$ff>", QByteArray("\xFF\xFF")},
        {"a<b", QByteArray("a<b")}, // no closing ">": left as it is
        {"1 < 2", QByteArray("1 < 2")},
        {"<300>", std::nullopt},
        {"<256>", std::nullopt},
        {"<$100>", std::nullopt},
        {"<abc>", std::nullopt},
        {"<>", std::nullopt},
        {"<-1>", std::nullopt},
        {"<$>", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExpandTransmitEscapes(QString::fromLatin1(c.text)), c.bytes) << c.text;
    // U+20AC is above 255, so no single byte carries it.
    EXPECT_EQ(ExpandTransmitEscapes(QStringLiteral("\u20AC")), std::nullopt)
        << "a character no byte can carry";

    using K = TTransmitPlan::TKind;
    const uint16_t poly = 0x1021;
    // Item -1 means typed text. The escape gives one CR and the CRLF ending follows it.
    TTransmitPlan p = PlanTransmit(QStringLiteral("AB<13>"), -1, TLineEnding::CRLF, poly);
    EXPECT_EQ(p.Kind, K::ToPort);
    EXPECT_EQ(p.Bytes, QByteArray("AB\r\r\n"));
    // An escape error plans nothing to send, so the port gets no part of the text.
    p = PlanTransmit(QStringLiteral("x<300>"), -1, TLineEnding::CR, poly);
    EXPECT_EQ(p.Kind, K::EscapeError);
    EXPECT_TRUE(p.Bytes.isEmpty());
    // The "<gps>" prefix is removed and the ending is added to Text, not to Bytes.
    p = PlanTransmit(QStringLiteral("<gps>$PASHQ,PRT"), -1, TLineEnding::CR, poly);
    EXPECT_EQ(p.Kind, K::ToGPS);
    EXPECT_EQ(p.Text, QStringLiteral("$PASHQ,PRT\r"));
    // The mini-debug commands match in any letter case; a similar phrase that is not a command
    // plans Nothing.
    EXPECT_EQ(PlanTransmit(QStringLiteral("daxo mini debug"), -1, {}, poly).Kind, K::MiniDebugOn);
    EXPECT_EQ(PlanTransmit(QStringLiteral("DAXO MINI DEBUG OFF"), -1, {}, poly).Kind,
              K::MiniDebugOff);
    EXPECT_EQ(PlanTransmit(QStringLiteral("DAXO debug screen"), -1, {}, poly).Kind, K::Nothing);
}

TEST(TerminalSend, BuiltInItemsKeepTheirFrameBytes)
{
    const uint16_t poly = 0x1021;
    using K = TTransmitPlan::TKind;
    struct Case {
        int item;
        TLineEnding ending;
        QByteArray body; // before the CRC
    };
    const Case cases[] = {
        {ItemColdStart, TLineEnding::None, QByteArray("\x07\x05\x01")},
        // The ending sits before the CRC and the length byte does not count it.
        {ItemColdStart, TLineEnding::CRLF, QByteArray("\x07\x05\x01\r\n")},
        {ItemSerialOff, TLineEnding::CR, QByteArray("\x07\x06\x02\xFF\r")},
        {ItemSerialOn, TLineEnding::None, QByteArray("\x07\x06\x02\x00", 4)},
    };
    for (const Case &c : cases) {
        // The item index, not the text, picks the frame; the ending goes before the CRC, and
        // WithCRC appends it over the body and ending.
        const TTransmitPlan p =
            PlanTransmit(BuiltInTransmitItems().at(c.item), c.item, c.ending, poly);
        EXPECT_EQ(p.Kind, K::ToPort);
        EXPECT_EQ(p.Bytes, DaxoFrames::WithCRC(c.body, poly)) << c.item;
        EXPECT_TRUE(DaxoFrames::CheckCRC(p.Bytes, poly));
    }
    // For the GPS items a fixed command replaces the given text, and only the chosen ending is
    // appended to it.
    TTransmitPlan gps =
        PlanTransmit(QStringLiteral("GPS data OFF"), ItemGPSOff, TLineEnding::CR, poly);
    EXPECT_EQ(gps.Kind, K::ToGPS);
    EXPECT_EQ(gps.Text, QStringLiteral("$PASHS,NME,POS,A,OFF\r"));
    gps = PlanTransmit(QStringLiteral("GPS data ON"), ItemGPSOn, TLineEnding::None, poly);
    EXPECT_EQ(gps.Text, QStringLiteral("$PASHS,NME,POS,A,ON"));
}

TEST(TerminalSend, PeriodsAndRepeats)
{
    // Periods rise with the index and stop at 10000 ms, so 12 and 40 give the same.
    EXPECT_EQ(TransmitPeriodMs(0), 1);
    EXPECT_EQ(TransmitPeriodMs(6), 100);
    EXPECT_EQ(TransmitPeriodMs(12), 10000);
    EXPECT_EQ(TransmitPeriodMs(40), 10000);

    TTransmitSchedule s;
    EXPECT_FALSE(s.SetRepeat(0)) << "a count of 0 unticks the box";
    ASSERT_TRUE(s.SetRepeat(3));
    int sent = 0;
    // The cap of 10 ticks stops the loop even if the schedule never finishes. A count of 3 sends
    // on three ticks and then stops running.
    for (int tick = 0; tick < 10 && s.Running(); ++tick)
        sent += s.Tick();
    EXPECT_EQ(sent, 3);
    EXPECT_FALSE(s.Running());
    // The two boxes exclude each other.
    s.SetPeriodic(true);
    EXPECT_TRUE(s.Tick());
    // Setting a repeat count clears Periodic, and setting Periodic clears RepeatsLeft.
    ASSERT_TRUE(s.SetRepeat(2));
    EXPECT_FALSE(s.Periodic);
    s.SetPeriodic(true);
    EXPECT_EQ(s.RepeatsLeft, 0);
}

TEST(TerminalLog, StartAndEndLines)
{
    // The day (4) and month (3) differ, so the lines show the date is written day first:
    // 04/03/2026.
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
    EXPECT_EQ(TerminalLogStart(QStringLiteral("Start Log"), when),
              "Start Log 04/03/2026 - 05:06:07\r\n--------------------------------------\r\n");
    // The end block starts with CR LF, so the dashes begin on a fresh line after the last logged
    // text.
    EXPECT_EQ(TerminalLogEnd(QStringLiteral("End Log"), when),
              "\r\n--------------------------------------\r\nEnd Log 04/03/2026 - 05:06:07\r\n");
}

TEST(TerminalAsciiChart, CellsByKind)
{
    struct Case {
        int code;
        const char *text;
        uint32_t colour;
    };
    // The cases sit on each side of every range boundary: codes 0-32 are named controls and SP,
    // 48-57 digits, 65-90 and 97-122 letters, and other printable codes and DEL share one colour.
    const Case cases[] = {
        {0, "NUL", 0xEEFFEE}, {13, "CR", 0xEEFFEE}, {31, "US", 0xEEFFEE},   {32, "SP", 0xEEFFEE},
        {33, "!", 0xFFFFDD},  {47, "/", 0xFFFFDD},  {48, "0", 0xFFEEDD},    {57, "9", 0xFFEEDD},
        {58, ":", 0xFFFFDD},  {64, "@", 0xFFFFDD},  {65, "A", 0xEEDDFF},    {90, "Z", 0xEEDDFF},
        {91, "[", 0xFFFFDD},  {96, "`", 0xFFFFDD},  {97, "a", 0xEEDDFF},    {122, "z", 0xEEDDFF},
        {123, "{", 0xFFFFDD}, {126, "~", 0xFFFFDD}, {127, "DEL", 0xFFFFDD},
    };
    for (const Case &c : cases) {
        const TAsciiCell cell = AsciiChartCell(c.code);
        EXPECT_EQ(cell.Text, QString::fromLatin1(c.text)) << c.code;
        EXPECT_EQ(cell.Colour, c.colour) << c.code;
    }
    const QStringList names = AsciiControlNames();
    // 34 names: codes 0 to 32, then DEL.
    ASSERT_EQ(names.size(), 34);
    EXPECT_EQ(names.front(), QStringLiteral("NUL - Null char"));
    EXPECT_EQ(names.at(1), QStringLiteral("SOH - Start of header"));
    EXPECT_EQ(names.at(32), QStringLiteral("SP - Space"));
    EXPECT_EQ(names.back(), QStringLiteral("DEL - delete"));
}

} // namespace
