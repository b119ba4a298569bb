/*
 * Tests conversion between Windows-1252 bytes and QString: FromWin1252 decodes, ToWin1252 and
 * ToWin1252Char encode, and Win1252Holds says whether a character has a byte in the page.
 */
#include <gtest/gtest.h>

#include "platform/Win1252.h"

TEST(Win1252, EveryByteSurvivesARoundTrip)
{
    QByteArray all;
    // All 256 byte values, including those the page leaves unassigned such as 0x81, must decode to
    // one character each and encode back unchanged.
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QString text = FromWin1252(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(ToWin1252(text), all);
}

TEST(Win1252, BytesDecodeToTheirCharacters)
{
    struct Case {
        unsigned char byte;
        char16_t character;
    };
    // The cases cover ASCII, the Latin-1 range, the 0x80 to 0x9F bytes where the page differs from
    // Latin-1, and unassigned 0x81 passed through as U+0081.
    const Case cases[] = {
        {0x41, u'A'}, {0xAC, u'¬'}, {0xB0, u'°'}, {0xE9, u'é'},
        {0xFF, u'ÿ'}, {0x80, u'€'}, {0x8A, u'Š'}, {0x92, u'\u2019'},
        {0x96, u'–'}, {0x99, u'™'}, {0x9F, u'Ÿ'}, {0x81, u'\u0081'},
    };
    for (const Case &c : cases) {
        const char byte = static_cast<char>(c.byte);
        EXPECT_EQ(FromWin1252(QByteArrayView(&byte, 1)), QString(QChar(c.character)))
            << "byte " << int(c.byte);
        EXPECT_EQ(ToWin1252Char(c.character), byte) << "byte " << int(c.byte);
        EXPECT_TRUE(Win1252Holds(c.character)) << "byte " << int(c.byte);
    }
}

TEST(Win1252, CharactersOutsideThePageBecomeQuestionMarks)
{
    // U+0080 and U+009F are C1 controls whose bytes the page gives to € and Ÿ.
    const QString text = QStringLiteral("a\u0080b\u009Fc\u4E2Dd") +
                         QString::fromUcs4(U"\U0001F600") + QStringLiteral("e");
    // The emoji is a surrogate pair of two UTF-16 units, yet it gives a single '?', between d and
    // e.
    EXPECT_EQ(ToWin1252(text), QByteArray("a?b?c?d?e"));
    for (const QChar c : text)
        EXPECT_EQ(Win1252Holds(c), c.unicode() < 0x80) << int(c.unicode());
    EXPECT_TRUE(Win1252Holds(u'?'));
}

TEST(Win1252, DecodesAWholeLine)
{
    const QByteArray line("Temp\xAC\xB0"
                          "C \x80"
                          "5");
    EXPECT_EQ(FromWin1252(line), QStringLiteral("Temp¬°C €5"));
    EXPECT_EQ(ToWin1252(FromWin1252(line)), line);
    EXPECT_TRUE(FromWin1252(QByteArrayView()).isEmpty());
}
