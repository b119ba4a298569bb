// Tx identifiers typed in decimal: what is stored, what is limited, and the conversions the
// format switch makes.
#include "setup/ui/TxIdentFormat.h"

#include <gtest/gtest.h>

// Decimal text is stored as eight uppercase hex digits; a value above the maximum (2047 for an
// 11-bit identifier, 536870911 for a 29-bit one) is stored at that maximum and reported as
// Limited.
TEST(TxIdentFormat, DecimalEditsStoreHexadecimalWithinTheIdentifiersMaximum)
{
    struct Case {
        const char *Text;
        bool Extended;
        bool Reads;
        const char *Stored;
        bool Limited;
        const char *Shown;
    };
    // Empty text, hex digits and a minus sign give no result, so the edit stores nothing.
    const Case cases[] = {
        {"769", false, true, "00000301", false, ""},
        {"2047", false, true, "000007FF", false, ""},
        {"2048", false, true, "000007FF", true, "2047"},
        {"536870911", true, true, "1FFFFFFF", false, ""},
        {"99999999999999999999999", true, true, "1FFFFFFF", true, "536870911"},
        {"", false, false, "", false, ""},
        {"7FF", false, false, "", false, ""},
        {"-1", true, false, "", false, ""},
    };
    for (const Case &c : cases) {
        const auto r = ParseTxIdentDecimal(QLatin1String(c.Text), c.Extended);
        // ASSERT ends the test on a mismatch, so r is never dereferenced when it holds no value.
        ASSERT_EQ(r.has_value(), c.Reads) << c.Text;
        if (!r)
            continue;
        EXPECT_EQ(r->Stored, QLatin1String(c.Stored)) << c.Text;
        EXPECT_EQ(r->Limited, c.Limited) << c.Text;
        if (c.Limited)
            EXPECT_EQ(r->Shown, QLatin1String(c.Shown)) << c.Text;
    }
}

// These conversions check only that the value fits 32 bits, not the identifier's maximum:
// 0xFFFFFFFF converts, while 4294967296 and 0x123456789 do not.
TEST(TxIdentFormat, SwitchingConvertsWhatReadsAndNothingElse)
{
    EXPECT_EQ(TxIdentToDecimal(QStringLiteral("301")), QStringLiteral("769"));
    EXPECT_EQ(TxIdentToDecimal(QStringLiteral("1fffffff")), QStringLiteral("536870911"));
    EXPECT_EQ(TxIdentToHex(QStringLiteral("769")), QStringLiteral("00000301"));
    EXPECT_EQ(TxIdentToHex(QStringLiteral("4294967295")), QStringLiteral("FFFFFFFF"));
    EXPECT_FALSE(TxIdentToHex(QStringLiteral("4294967296")));
    EXPECT_FALSE(TxIdentToDecimal(QString()));
    EXPECT_FALSE(TxIdentToDecimal(QStringLiteral("123456789")));
    EXPECT_FALSE(TxIdentToHex(QStringLiteral("12A")));
}
