// The shared configuration-file syntax: header versions, record values and their joins,
// records spanning lines, whole-file reading and writing.
#include <gtest/gtest.h>

#include "config/ConfigFormat.h"
#include "test_support.h"

#include <QDir>
#include <QFile>

namespace
{

// A header is "hcf " followed by dot-separated integers. ParseConfigHeader is given the previous
// versions, so a five-number header can take its sixth from them.
TEST(ConfigHeader, AcceptsFiveOrSixIntegersAndRefusesAnythingElse)
{
    // Only the 7 can reach a valid result: every valid header overwrites the first five numbers.
    const TConfigVersions previous = {9, 9, 9, 9, 9, 7};
    struct TCase {
        const char *Line;
        bool Valid;
        TConfigVersions Expected;
    } cases[] = {
        {"hcf 4.2.3.14.3.1", true, {4, 2, 3, 14, 3, 1}},
        {"hcf 5.2.3.14.3", true, {5, 2, 3, 14, 3, 7}}, // five numbers: the sixth stays
        {"hcf 4.2.3.14", false, {}},
        {"hcf 4.2.x.14.3", false, {}},
        {"hcf 4.2.3.14.3.x", false, {}},
        {"hcf ", false, {}},
        {"hfc 4.2.3.14.3.1", false, {}},
        {"", false, {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Line);
        const std::optional<TConfigVersions> v =
            ParseConfigHeader(QString::fromLatin1(c.Line), previous);
        ASSERT_EQ(v.has_value(), c.Valid);
        if (c.Valid)
            EXPECT_EQ(*v, c.Expected);
    }
    // The header this program writes must parse back to exactly WrittenConfigVersions.
    EXPECT_EQ(ParseConfigHeader(ConfigHeaderLine(), previous), WrittenConfigVersions);
}

TEST(ConfigRecords, EveryValueFormSurvivesARoundTrip)
{
    // Small, negative, fractional and large-exponent values. The exact comparison below demands
    // the same double back, so Real must write enough digits for a round trip.
    const double reals[] = {0.0, 12.5, -3.0, 0.1, 123456.789012345, 1.5e-7, 2.5e20, -0.000123};
    TRecordLine record(QStringLiteral("Chart"));
    // true is written as -1 and false as 0, as the prefix checked below shows.
    record.Int(-42).Int(0).Bool(true).Bool(false);
    for (double r : reals)
        record.Real(r);
    // The first text holds a double space and its own parentheses, and the empty text is written
    // as "()".
    record.Text(QStringLiteral("two  words (nested) x")).Text(QString());
    const QString line = record.Line();
    EXPECT_TRUE(line.startsWith(QStringLiteral("Chart - {-42 0 -1 0 0 12.5 -3 0.1 ")));
    EXPECT_TRUE(line.endsWith(QStringLiteral("()}")));

    QStringList values;
    // The key is given in lower case yet matches "Chart - {", because keys are compared without
    // regard to case.
    ASSERT_TRUE(SplitRecord(QStringLiteral("chart - {"), line, values));
    EXPECT_EQ(RecordInt(values[0]), -42);
    EXPECT_EQ(RecordInt(values[1]), 0);
    EXPECT_EQ(RecordBool(values[2]), true);
    EXPECT_EQ(RecordBool(values[3]), false);
    for (size_t i = 0; i < std::size(reals); ++i)
        EXPECT_EQ(RecordReal(values[int(4 + i)]), reals[i]) << values[int(4 + i)].toStdString();
    // The texts start after the four integers and booleans and the reals, and each BalancedJoin
    // moves index past the tokens it used.
    int index = 4 + int(std::size(reals));
    // A run of blanks inside a text comes back as one blank.
    EXPECT_EQ(BalancedJoin(values, index), QStringLiteral("two words (nested) x"));
    EXPECT_EQ(BalancedJoin(values, index), QString());
    EXPECT_EQ(index, values.size());
    // With index at the end there is nothing left to join, so no value comes back.
    EXPECT_FALSE(BalancedJoin(values, index).has_value());
}

TEST(ConfigRecords, SplitFindsKeysInAnyCaseAndKeepsQuotedTokensWhole)
{
    QStringList values;
    // A line with a different key gives false.
    EXPECT_FALSE(SplitRecord(QStringLiteral("main - {"), QStringLiteral("Other - {1 2}"), values));
    ASSERT_TRUE(SplitRecord(QStringLiteral("main - {"),
                            QStringLiteral("  MAIN - {1 \t\x01 \"a b\"  True}"), values));
    EXPECT_EQ(values, (QStringList{"1", "a b", "True"}));
    EXPECT_EQ(RecordBool(values[2]), true);
    // Only true/false words count, so "yes" gives no value.
    EXPECT_FALSE(RecordBool(QStringLiteral("yes")).has_value());
    EXPECT_FALSE(RecordReal(QStringLiteral("1,5")).has_value());
    // The decimal separator is a parameter, and with ',' the same token reads as 1.5.
    EXPECT_EQ(RecordReal(QStringLiteral("1,5"), ','), 1.5);

    int index = 0;
    const QStringList closing = {"(a", "b)", "(c)", "(d"};
    // ClosingJoin strips the outer parentheses from a run of tokens that ends in ")" and moves
    // past it. "(d" never closes, so the third call fails.
    EXPECT_EQ(ClosingJoin(closing, index), QStringLiteral("a b"));
    EXPECT_EQ(ClosingJoin(closing, index), QStringLiteral("c"));
    EXPECT_FALSE(ClosingJoin(closing, index).has_value());
}

// A text whose quotes carry meaning is read from the line itself; the values after it stay in
// step with the splitter's, which still drops the quotes for every other reader.
TEST(ConfigRecords, AJoinKeepingQuotesReadsThemFromTheLine)
{
    // Each Text becomes one parenthesised value, whose quoted parts the splitter returns without
    // their quotes.
    const QString line = TRecordLine(QStringLiteral("Key"))
                             .Text(QStringLiteral("C  * \"M1\""))
                             .Text(QStringLiteral("(x) + \"a b\""))
                             .Int(7)
                             .Line();
    QStringList values;
    QList<TValueSpan> spans;
    ASSERT_TRUE(SplitRecord(QStringLiteral("key - {"), line, values, &spans));
    // The double space vanishes, the quoted "M1" becomes a bare token so the closing parenthesis
    // stands alone, and "a b" stays one value.
    EXPECT_EQ(values, (QStringList{"(C", "*", "M1", ")", "((x)", "+", "a b", ")", "7"}));
    int index = 0;
    // Spans give each value's place in the line, so the join can copy quoted parts with their
    // quotes while still collapsing the double space.
    EXPECT_EQ(BalancedJoinKeepingQuotes(line, values, spans, index), QStringLiteral("C * \"M1\""));
    EXPECT_EQ(BalancedJoinKeepingQuotes(line, values, spans, index),
              QStringLiteral("(x) + \"a b\""));
    // Two texts of four tokens each leave the index at 8, where a plain join would also leave it,
    // so the integer after them still reads.
    ASSERT_EQ(index, 8);
    EXPECT_EQ(RecordInt(values[index]), 7);

    // A record spread over lines; one that never closes its text leaves the index alone.
    const QString spread = QStringLiteral("Key - {(C *\r\n\"M1\") (\"M3\" 1}");
    ASSERT_TRUE(SplitRecord(QStringLiteral("key - {"), spread, values, &spans));
    index = 0;
    EXPECT_EQ(BalancedJoinKeepingQuotes(spread, values, spans, index),
              QStringLiteral("C * \"M1\""));
    const int open = index;
    EXPECT_FALSE(BalancedJoinKeepingQuotes(spread, values, spans, index).has_value());
    // A failed join leaves index where it was.
    EXPECT_EQ(index, open);
}

TEST(ConfigRecords, ReaderTakesRecordsAcrossLinesAndStopsAtAnOpenOne)
{
    // A record continues across line breaks until its "}", and the last record never closes.
    const QString text = QStringLiteral("A - {1\r\n2}\r\nB - {3}\r\nC - {4");
    TRecordReader reader(text);
    // The record comes back with its embedded CRLF.
    EXPECT_EQ(reader.Next(), QStringLiteral("A - {1\r\n2}"));
    EXPECT_EQ(reader.Next(), QStringLiteral("B - {3}"));
    // An unclosed record is not returned, yet the reader still reaches the end of the text.
    EXPECT_FALSE(reader.Next().has_value());
    EXPECT_TRUE(reader.AtEnd());

    const QStringList lines = {"hcf 4.2.3.14.3.1", "", "[DESKTOP]", "Main - {1}"};
    // Headings match in any case, and the result is the index of the first line after the heading.
    EXPECT_EQ(FindSectionStart(lines, QStringLiteral("[Desktop]")), 3);
    EXPECT_EQ(FindSectionStart(lines, QStringLiteral("[Graph Runs]")), -1);
}

TEST(ConfigFileText, WritesCodePageLinesAndReadsThemBack)
{
    const QString path = daxoTestHome() + QStringLiteral("/text.hcf");
    const QStringList lines = {QStringLiteral("hcf 4.2.3.14.3.1"), QString(),
                               QStringLiteral("Units - {(°C)}")};
    ASSERT_TRUE(WriteConfigLines(path, lines));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Every line ends in CRLF, the empty one included, and the degree sign is written as the
    // single byte 0xB0, so the text is in a one-byte code page, not UTF-8.
    EXPECT_EQ(file.readAll(), QByteArray("hcf 4.2.3.14.3.1\r\n\r\nUnits - {(\xB0"
                                         "C)}\r\n"));
    file.close();
    // Reading decodes the same code page and splits on CRLF, which gives back the list that was
    // written.
    EXPECT_EQ(ReadConfigLines(path), lines);

    QString error;
    EXPECT_FALSE(
        WriteConfigLines(daxoTestHome() + QStringLiteral("/no/such/dir/x.hcf"), lines, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(ReadConfigLines(daxoTestHome() + QStringLiteral("/missing.hcf")).has_value());

    // A file far larger than any configuration is not read at all.
    const QString big = daxoTestHome() + QStringLiteral("/big.hcf");
    QFile bigFile(big);
    ASSERT_TRUE(bigFile.open(QIODevice::WriteOnly));
    // Only the size just past MaxConfigFileBytes matters; the file's contents are never read.
    ASSERT_TRUE(bigFile.resize(MaxConfigFileBytes + 1));
    bigFile.close();
    EXPECT_FALSE(ReadConfigLines(big).has_value());
}

} // namespace
