// Batch list files: the bounded reader, the name line, and writing them back.
#include "report/BatchList.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

// Each case parses raw bytes with ParseBatchList; when no list comes back, only the error text is
// checked.
TEST(BatchList, ReadingRules)
{
    struct Case {
        const char *Name;
        QByteArray Bytes;
        bool Valid;
        QString ListName;
        QStringList Files;
    };
    // The header line that a list must contain; the cases join it with CRLF lines, and one case
    // ends its last line with LF alone.
    const QByteArray h = "[Report Generator Batch Test Settings]\r\n";
    const Case cases[] = {
        {"no header", "a.hcf\r\nb.hcf\r\n", false, {}, {}},
        {"lines before the header are ignored", "junk\r\n" + h + "a.hcf\r\n", true, {}, {"a.hcf"}},
        {"the last name line wins",
         h + "[First]\r\na.hcf\r\n[Second]\r\nb.hcf\r\n",
         true,
         "Second",
         {"a.hcf", "b.hcf"}},
        {"empty lines are skipped, blank ones are paths",
         h + "\r\n  \r\nc.hcf\n",
         true,
         {},
         {"  ", "c.hcf"}},
        // Only a line opening with a bracket names the list: a bracket further on is part of
        // a path.
        {"a bracket inside a line is a path",
         h + "x[y]z\r\n/t/[1].hcf\r\n",
         true,
         {},
         {"x[y]z", "/t/[1].hcf"}},
        {"an indented name line", h + "  [Brakes]\r\na.hcf\r\n", true, "Brakes", {"a.hcf"}},
    };
    for (const Case &k : cases) {
        QString error;
        const auto list = ParseBatchList(k.Bytes, &error);
        ASSERT_EQ(list.has_value(), k.Valid) << k.Name;
        if (!list) {
            // Every invalid case here lacks the header, so one message covers them all.
            EXPECT_EQ(error, QStringLiteral("File does not contain report generator settings"));
            continue;
        }
        EXPECT_EQ(list->Name, k.ListName) << k.Name;
        EXPECT_EQ(list->Files, k.Files) << k.Name;
    }
}

// The header plus exactly BatchListMaxLines path lines is already refused, as is the header plus
// BatchListMaxBytes bytes; both give the same error.
TEST(BatchList, OversizedFilesAreRefused)
{
    QByteArray many = "[Report Generator Batch Test Settings]\n";
    for (int i = 0; i < BatchListMaxLines; ++i)
        many += "t.hcf\n";
    QByteArray big =
        "[Report Generator Batch Test Settings]\n" + QByteArray(BatchListMaxBytes, 'x');
    for (const QByteArray &bytes : {many, big}) {
        QString error;
        EXPECT_FALSE(ParseBatchList(bytes, &error).has_value());
        EXPECT_EQ(error, QStringLiteral("The batch test file is too large"));
    }
}

// A round trip through a real file. The name reads back, so passing true to WriteBatchList writes
// the name line.
TEST(BatchList, WrittenListsReadBack)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("list.btf");
    const TBatchList list{QStringLiteral("Brakes"),
                          {QStringLiteral("/t/a.hcf"), QStringLiteral("/t/b c.hcf")}};
    QString error;
    ASSERT_TRUE(WriteBatchList(file, list, true, error)) << error.toStdString();
    const auto back = ReadBatchList(file);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->Name, list.Name);
    EXPECT_EQ(back->Files, list.Files);
    // Without the name, the text is the header and one CRLF-ended path per line.
    EXPECT_EQ(BatchListText(list, false),
              QByteArray("[Report Generator Batch Test Settings]\r\n/t/a.hcf\r\n/t/b c.hcf\r\n"));

    // A list that cannot be written says why, not only which file.
    const QString nowhere = dir.filePath("missing/list.btf");
    // Writing into a directory that does not exist fails. The error names the path and ends with
    // ": " and the system text for ENOENT.
    EXPECT_FALSE(WriteBatchList(nowhere, list, true, error));
    EXPECT_TRUE(error.contains(nowhere)) << error.toStdString();
    EXPECT_TRUE(error.endsWith(QStringLiteral(": ") + qt_error_string(ENOENT)))
        << error.toStdString();
}

// Names and paths holding brackets, even unbalanced ones, must come back from BatchListText and
// ParseBatchList unchanged, with and without the name line; without it the name reads back empty.
TEST(BatchList, EveryWrittenListReadsBack)
{
    const TBatchList lists[] = {
        {QStringLiteral("Brakes"),
         {QStringLiteral("/data/tests [2026]/brake.hcf"), QStringLiteral("/data/tests/accel.hcf")}},
        {QStringLiteral("Brakes [2026]"),
         {QStringLiteral("/data/tests/accel.hcf"), QStringLiteral("/data/]odd[/x.hcf")}},
        {QString(), {QStringLiteral("/data/[a]/b].hcf")}},
    };
    for (const TBatchList &list : lists) {
        for (const bool withName : {false, true}) {
            SCOPED_TRACE(testing::Message() << list.Name.toStdString() << " " << withName);
            const auto back = ParseBatchList(BatchListText(list, withName));
            ASSERT_TRUE(back.has_value());
            EXPECT_EQ(back->Files, list.Files);
            EXPECT_EQ(back->Name, withName ? list.Name : QString());
        }
    }
}

// IsTestFile accepts a file whose [Sections Saved] line is followed by Report Generator Settings.
// It refuses one followed by another section, and a path with no file.
TEST(BatchList, TestFilesNameTheirReportSection)
{
    QTemporaryDir dir;
    // Writes the bytes and returns the path. The QFile closes when the lambda returns, so the
    // bytes are on disk before IsTestFile reads them.
    auto write = [&](const char *name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    EXPECT_TRUE(
        IsTestFile(write("t.hcf", "header\r\n[Sections Saved]\r\nReport Generator Settings\r\n")));
    EXPECT_FALSE(IsTestFile(write("d.hcf", "header\r\n[Sections Saved]\r\nDesktop Layout\r\n")));
    EXPECT_FALSE(IsTestFile(dir.filePath("missing.hcf")));
}
