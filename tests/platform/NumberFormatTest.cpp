/*
 * Tests parsing and formatting of numbers with a chosen decimal separator. ParseDouble and
 * ParseInt accept only a whole field, allowing surrounding white space, and refuse partial,
 * special or out-of-range text. AppendFixed, AppendExponent and AppendGeneral write onto a
 * std::string or QByteArray. A program-wide separator serves when none is given, and
 * TDecimalSeparatorScope sets it for a block and restores it on exit, even by exception.
 */
#include <gtest/gtest.h>

#include "platform/NumberFormat.h"

#include <cmath>
#include <limits>
#include <stdexcept>

TEST(NumberFormat, ParsesNumbersWithTheGivenSeparator)
{
    struct Case {
        const char *text;
        char separator;
        double expected;
    };
    // White space, including tab and CRLF, is trimmed. A sign, an exponent in either case, a
    // missing side of the separator and leading zeros are all accepted.
    const Case cases[] = {
        {"1.5", '.', 1.5},      {"1,5", ',', 1.5},          {"  -12.25\t", '.', -12.25},
        {"+3", '.', 3.0},       {"+0,125\r\n", ',', 0.125}, {"1.5e3", '.', 1500.0},
        {"1,5E-2", ',', 0.015}, {"-4e+1", '.', -40.0},      {".5", '.', 0.5},
        {"5.", '.', 5.0},       {"007", ',', 7.0},          {"5130.12345", '.', 5130.12345},
    };
    for (const Case &c : cases) {
        const auto value = ParseDouble(std::string_view(c.text), c.separator);
        ASSERT_TRUE(value.has_value()) << c.text;
        EXPECT_DOUBLE_EQ(*value, c.expected) << c.text;
    }
}

TEST(NumberFormat, RefusesGarbageAndPartialNumbers)
{
    struct Case {
        const char *text;
        char separator;
    };
    // Refused: the other separator, trailing letters, an exponent without digits, doubled or
    // spaced signs, inner spaces, inf, nan, hex, a lone separator or sign, overflow such as 1e999,
    // and a second separator.
    const Case cases[] = {
        {"", '.'},    {"   ", '.'}, {"1,5", '.'},   {"1.5", ','},   {"1.5x", '.'},
        {"1e", '.'},  {"e5", '.'},  {"+-1", '.'},   {"--1", '.'},   {"+ 1", '.'},
        {"1 2", '.'}, {"inf", '.'}, {"nan", '.'},   {"0x10", '.'},  {"1.2.3", '.'},
        {".", '.'},   {"-", '.'},   {"1e999", '.'}, {"1,2,3", ','}, {"12a", ','},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(ParseDouble(std::string_view(c.text), c.separator).has_value())
            << '"' << c.text << "\" with " << c.separator;
}

TEST(NumberFormat, ParsesWithinALargerBuffer)
{
    // A reader converts fields in place: the view ends before the next field.
    const std::string_view line = "12.5 13.75";
    // substr(0, 4) is "12.5" and ends before the space, so the parser must stop at the view's end
    // instead of reading on into the next field.
    EXPECT_EQ(ParseDouble(line.substr(0, 4), '.'), 12.5);
    EXPECT_EQ(ParseDouble(line.substr(5), '.'), 13.75);
    // A long number with "," goes through a copy larger than the stack buffer.
    const std::string longText = "1," + std::string(100, '0') + "1";
    // The text is "1," plus 100 zeros plus "1". Its value, 1 + 10^-101, rounds to exactly 1.0 as a
    // double.
    EXPECT_EQ(ParseDouble(std::string_view(longText), ','), 1.0);
}

TEST(NumberFormat, ParsesIntegers)
{
    EXPECT_EQ(ParseInt(std::string_view(" 42 ")), 42);
    EXPECT_EQ(ParseInt(std::string_view("+7")), 7);
    // INT_MIN is accepted and 2147483648 refused, so ParseInt covers exactly the int range;
    // 9000000000 needs ParseInt64.
    EXPECT_EQ(ParseInt(std::string_view("-2147483648")), std::numeric_limits<int>::min());
    EXPECT_EQ(ParseInt64(std::string_view("9000000000")), 9000000000LL);
    for (const char *bad : {"", "2147483648", "1.0", "+-1", "12b", "0x1f", "- 1"})
        EXPECT_FALSE(ParseInt(std::string_view(bad)).has_value()) << bad;
    EXPECT_EQ(ParseInt(QStringView(u" 15")), 15);
    // A non-ASCII character between the digits makes the QStringView form refuse the text.
    EXPECT_FALSE(ParseInt(QStringView(u"1\u4E005")).has_value());
    EXPECT_EQ(ParseDouble(QStringView(u"2,5"), ','), 2.5);
}

TEST(NumberFormat, FormatsFixedExponentAndGeneralForms)
{
    struct Case {
        std::string actual;
        const char *expected;
    };
    auto fixed = [](double v, int d, char s) {
        std::string out;
        AppendFixed(out, v, d, s);
        return out;
    };
    auto exponent = [](double v, int d, int e, char s) {
        std::string out;
        AppendExponent(out, v, d, e, s);
        return out;
    };
    auto general = [](double v, int p, char s) {
        std::string out;
        AppendGeneral(out, v, p, s);
        return out;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Halves round away from zero even where the stored double lies just below the half, as with
    // 0.15 and 9.995. A negative value that rounds to zero, and -0.0, print without a sign. The
    // exponent width is a minimum: 1e123 at width 2 prints three digits. General form drops the
    // plus sign and padding.
    const Case cases[] = {
        {fixed(12.3456, 2, '.'), "12.35"},
        {fixed(12.3456, 2, ','), "12,35"},
        {fixed(-1.5, 0, '.'), "-2"},
        {fixed(2.25, 1, '.'), "2.3"},
        {fixed(0.15, 1, '.'), "0.2"},
        {fixed(9.995, 2, '.'), "10.00"},
        {fixed(0.5, 0, '.'), "1"},
        {fixed(0.004, 2, '.'), "0.00"},
        {fixed(0.0625, 3, '.'), "0.063"},
        {fixed(7, 0, '.'), "7"},
        {fixed(-0.001, 2, '.'), "0.00"},
        {fixed(-0.0, 1, '.'), "0.0"},
        {fixed(1e20, 1, '.'), "100000000000000000000.0"},
        {fixed(nan, 2, '.'), "NAN"},
        {fixed(-inf, 2, '.'), "-INF"},
        {exponent(12.5, 5, 2, '.'), "1.25000E+01"},
        {exponent(-0.000125, 5, 2, ','), "-1,25000E-04"},
        {exponent(0, 5, 2, '.'), "0.00000E+00"},
        {exponent(1e123, 2, 2, '.'), "1.00E+123"},
        {exponent(3, 1, 4, '.'), "3.0E+0000"},
        {exponent(9.999995, 5, 2, '.'), "1.00000E+01"},
        // Rounding never carries past the largest double: what is written reads back.
        {exponent(1.7777e308, 0, 2, '.'), "1E+308"},
        {exponent(-1.7976931348623157e308, 5, 2, '.'), "-1.79769E+308"},
        {exponent(1.7976931348623157e308, 16, 2, '.'), "1.7976931348623157E+308"},
        {general(1500, 15, '.'), "1500"},
        {general(0.1, 15, '.'), "0.1"},
        {general(0.0001, 15, '.'), "0.0001"},
        {general(0.000015, 15, ','), "1,5E-5"},
        {general(1e20, 15, '.'), "1E20"},
        {general(-123456789012345678.0, 15, '.'), "-1.23456789012346E17"},
        {general(2.0 / 3.0, 4, '.'), "0.6667"},
        {general(inf, 15, '.'), "INF"},
        {general(1.7976931348623157e308, 15, '.'), "1.79769313486231E308"},
        {general(1.8e307, 1, '.'), "2E307"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

TEST(NumberFormat, AppendsToExistingTextOfBothKinds)
{
    QByteArray line("v=");
    // Each Append adds to the end of what is already there and takes its own separator. Here 2.25
    // to one place becomes 2,3, and the later calls still write '.'.
    AppendFixed(line, 2.25, 1, ',');
    line.append(' ');
    AppendExponent(line, 12.5, 5, 2, '.');
    line.append(' ');
    AppendGeneral(line, 0.5, 15, '.');
    line.append(' ');
    AppendInt(line, -42);
    EXPECT_EQ(line, QByteArray("v=2,3 1.25000E+01 0.5 -42"));

    std::string text = "n=";
    AppendInt(text, 9000000000LL);
    EXPECT_EQ(text, "n=9000000000");
    EXPECT_EQ(FormatFixed(3.14159, 3, ','), QStringLiteral("3,142"));
}

TEST(NumberFormat, FormattedNumbersReadBackExactly)
{
    // Seventeen significant digits are enough for any double to read back exactly, so each value
    // round-trips with either separator.
    for (double v : {0.1, -123.456, 1e-300, 6.02214076e23, 5130.12345}) {
        for (char sep : {'.', ','}) {
            std::string text;
            AppendGeneral(text, v, 17, sep);
            EXPECT_EQ(ParseDouble(std::string_view(text), sep), v) << text;
        }
    }
}

TEST(NumberFormat, TheProgramSeparatorIsUsedByDefaultAndRestoredByTheScope)
{
    // The program default is '.'. A digit or '-' is refused as a separator: SetDecimalSeparator
    // returns false and leaves the separator unchanged.
    ASSERT_EQ(DecimalSeparator(), '.');
    EXPECT_FALSE(SetDecimalSeparator('5'));
    EXPECT_FALSE(SetDecimalSeparator('-'));
    EXPECT_EQ(DecimalSeparator(), '.');
    {
        TDecimalSeparatorScope scope(',');
        EXPECT_EQ(ParseDouble(std::string_view("2,5")), 2.5);
        EXPECT_FALSE(ParseDouble(std::string_view("2.5")).has_value());
        EXPECT_EQ(FormatFixed(2.5, 1), QStringLiteral("2,5"));
    }
    EXPECT_EQ(DecimalSeparator(), '.');
    // The scope is destroyed during stack unwinding, so the separator is restored even when a load
    // throws.
    try {
        TDecimalSeparatorScope scope(',');
        throw std::runtime_error("load abandoned");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(DecimalSeparator(), '.');
    EXPECT_EQ(FormatFixed(2.5, 1), QStringLiteral("2.5"));
}
