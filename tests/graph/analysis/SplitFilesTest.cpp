// Start/finish and split-line files: what is written reads back as the same gate lines in
// both formats, files from machines with another decimal separator load, and a damaged file
// is refused with the line at fault.
#include <gtest/gtest.h>

#include "graph/analysis/SplitFiles.h"

namespace
{

// Entry 0 is left unnamed and entries 1 to splits are named "split n". For example, Lines(3) gives
// four entries named at 1, 2 and 3.
TSplitInfo Lines(int splits)
{
    TSplitInfo info;
    info.Splits.resize(size_t(splits + 1));
    for (int n = 1; n <= splits; ++n)
        info.Splits[size_t(n)].Name = QStringLiteral("split %1").arg(n);
    return info;
}

// Coordinates only; names are checked separately.
void ExpectSame(const TSplitRecord &a, const TSplitRecord &b, double tolerance)
{
    EXPECT_NEAR(a.Long1, b.Long1, tolerance);
    EXPECT_NEAR(a.Lat1, b.Lat1, tolerance);
    EXPECT_NEAR(a.Long2, b.Long2, tolerance);
    EXPECT_NEAR(a.Lat2, b.Lat2, tolerance);
}

// A fixed time keeps the written "File created on" line the same in every run.
const QDateTime Now(QDate(2026, 5, 4), QTime(10, 11, 12));

} // namespace

TEST(SplitFiles, WrittenLinesReadBackTheSame)
{
    struct TCase {
        const char *Name;
        TSplitFileFormat Format;
        TSplitRecord Line;
        char Separator;
    } const cases[] = {
        {"spl west", TSplitFileFormat::Spl, {123.45678, 3012.5, 123.4, 3012.49}, '.'},
        {"spl east, south", TSplitFileFormat::Spl, {-7.25, -2040.12345, -7.5, -2040.2}, '.'},
        {"spl comma", TSplitFileFormat::Spl, {1234.56789, 3100.1, 1234.5, 3100.0}, ','},
        {"spl far east", TSplitFileFormat::Spl, {-10799.5, 5399.9, -10799.4, 5399.8}, '.'},
        {"ksf west", TSplitFileFormat::Ksf, {123.45678, 3012.5, 123.4, 3012.49}, '.'},
        {"ksf east, south", TSplitFileFormat::Ksf, {-7.25, -2040.12345, -7.5, -2040.2}, '.'},
        // Beyond 166 degrees the scaled longitude needs ten digits.
        {"ksf far west", TSplitFileFormat::Ksf, {10799.12345, 10.0, 10000.00001, 10.5}, '.'},
        {"ksf far east", TSplitFileFormat::Ksf, {-10799.12345, -10.0, -10000.00001, 10.5}, '.'},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TSplitInfo info = Lines(3);
        info.StartFinish = c.Line;
        // The finish gets the same end points swapped, so a read that mixed up start/finish and
        // finish would fail.
        info.Finish = {c.Line.Long2, c.Line.Lat2, c.Line.Long1, c.Line.Lat1, {}};
        info.Splits[2] = c.Line;
        info.Splits[2].Name = QStringLiteral("Split 2");
        // Written with the case's separator but read below with the other one, so the separator
        // has to come from the file text.
        const QByteArray text = WriteSplitFile(info, c.Format, 3, c.Separator, Now);
        // The reader starts from the other separator: the file itself must tell.
        const TSplitFileRead read =
            ReadSplitFile(text, c.Format, 3, c.Separator == ',' ? '.' : ',');
        ASSERT_TRUE(read.Contents) << text.toStdString();
        ASSERT_FALSE(read.Error);
        // Both formats keep five decimals of minutes: spl writes them directly and ksf stores
        // integers scaled by 100000.
        const double tolerance = c.Format == TSplitFileFormat::Spl ? 1e-5 : 1e-5;
        ExpectSame(read.Contents->StartFinish, info.StartFinish, tolerance);
        ExpectSame(read.Contents->Finish, info.Finish, tolerance);
        // A ksf file always holds KsfSplitCount split sections, however many the info has; spl
        // reads back the 3 asked for.
        const size_t expected = c.Format == TSplitFileFormat::Ksf ? KsfSplitCount : 3;
        ASSERT_EQ(read.Contents->Splits.size(), expected);
        // Split 2 of the info comes back at index 1, because read splits are numbered from 0. Its
        // name comes back in lower case.
        ExpectSame(read.Contents->Splits[1], c.Line, tolerance);
        EXPECT_EQ(read.Contents->Splits[1].Name, QStringLiteral("split 2"));
        // The far-west ksf value 10799.12345 scales to 1079912345, the ten digits that must still
        // print as plain digits.
        EXPECT_FALSE(text.contains('E')) << "no exponent form: " << text.toStdString();
    }
}

TEST(SplitFiles, FileLayoutAsOtherProgramsReadIt)
{
    TSplitInfo info = Lines(1);
    info.StartFinish = {1234.56789, 3000.123456789, 12345.678912, -0.5, {}};
    info.Splits[1].Name = QStringLiteral("Hairpin");
    const QByteArray spl = WriteSplitFile(info, TSplitFileFormat::Spl, 1, '.', Now);
    // Splitting on '\n' leaves each line ending in '\r', which the expected strings include.
    const QList<QByteArray> lines = spl.split('\n');
    ASSERT_GE(lines.size(), 12);
    EXPECT_EQ(lines[0], "Start finish line and splits datafile\r");
    EXPECT_TRUE(lines[1].startsWith("File created on "));
    EXPECT_EQ(lines[3], "[Start finish]\r");
    // Nine significant digits, the remaining decimals zero.
    EXPECT_EQ(lines[4], "1234.56789 3000.12346 12345.67890 -0.50000\r");
    EXPECT_EQ(lines[6], "[finish]\r");
    // The byte \xAC separates the split number from its name in the section header.
    EXPECT_EQ(lines[9], "[Split 1 \xAC Hairpin]\r");
    EXPECT_TRUE(spl.endsWith("\r\n"));

    const QByteArray ksf = WriteSplitFile(info, TSplitFileFormat::Ksf, 1, '.', Now);
    // ksf has no title lines and scales by 100000 with longitude negated. So 1234.56789 becomes
    // -123456789, and 12345.678912 rounds to -1234567891.
    EXPECT_TRUE(ksf.startsWith("[Start Finish]\r\n-123456789 300012346 -1234567891 -50000\r\n"))
        << ksf.toStdString();
    // Only one split is set, yet every one of the KsfSplitCount sections is written.
    EXPECT_EQ(ksf.count("[Split "), KsfSplitCount);
}

TEST(SplitFiles, ReadingFollowsTheFileNotThePerfectForm)
{
    // Comma decimals are read although '.' is passed, and section names match regardless of case.
    const QByteArray comma = "[Start finish]\r\n1234,56789 3000,5 1234,5 3000,25\r\n\r\n"
                             "[Finish]\r\n1,5 2,5 3,5 4,5\r\n";
    TSplitFileRead r = ReadSplitFile(comma, TSplitFileFormat::Spl, 4, '.');
    ASSERT_TRUE(r.Contents);
    EXPECT_DOUBLE_EQ(r.Contents->StartFinish.Long1, 1234.56789);
    EXPECT_DOUBLE_EQ(r.Contents->Finish.Lat2, 4.5);
    EXPECT_TRUE(r.Contents->Splits.empty()) << "no split sections: the others stay";

    // A longitude off the globe is cleared on its own; the rest of the line stays.
    const QByteArray far = "[start finish]\n20000 3000 10 11\n[finish]\n0 0 0 0\n"
                           "[split 7]\n1 2 3 4\n[SPLIT 2 \xAC Hairpin]\n5 6 7 8\n";
    r = ReadSplitFile(far, TSplitFileFormat::Spl, 4, '.');
    ASSERT_TRUE(r.Contents);
    // 20000 exceeds 10800, so only Long1 becomes 0.
    ExpectSame(r.Contents->StartFinish, {0, 3000, 10, 11, {}}, 0);
    ASSERT_EQ(r.Contents->Splits.size(), 2u);
    // Split 1 has no section of its own, so it is marked as not given.
    EXPECT_FALSE(r.Contents->NameGiven[0]);
    EXPECT_EQ(r.Contents->Splits[1].Name, QStringLiteral("hairpin"));
    EXPECT_DOUBLE_EQ(r.Contents->Splits[1].Lat2, 8.0);

    // The drift logger's scaled values.
    const QByteArray ksf = "[Start Finish]\n-123456789 123456789 0 0\n[Finish]\n0 0 0 0\n";
    r = ReadSplitFile(ksf, TSplitFileFormat::Ksf, 0, '.');
    ASSERT_TRUE(r.Contents);
    // Negating -123456789 and dividing by 100000 gives 1234.56789; the latitude is only divided.
    EXPECT_DOUBLE_EQ(r.Contents->StartFinish.Long1, 1234.56789);
    EXPECT_DOUBLE_EQ(r.Contents->StartFinish.Lat1, 1234.56789);
}

TEST(SplitFiles, CoordinatesOnTheEdgeOfTheGlobeAreKept)
{
    // 10800 minutes of longitude and 5400 of latitude are the last values kept; beyond them
    // the value alone is cleared.
    struct TCase {
        const char *Name;
        TSplitFileFormat Format;
        const char *Values;
        TSplitRecord Read;
    } const cases[] = {
        {"spl edges", TSplitFileFormat::Spl, "10800 5400 -10800 -5400", {10800, 5400, -10800, -5400, {}}},
        {"spl beyond", TSplitFileFormat::Spl, "10800.00001 5400.00001 -10800.00001 -5400.00001",
         {0, 0, 0, 0, {}}},
        {"spl mixed", TSplitFileFormat::Spl, "10800 5400.00001 -10800.00001 5400",
         {10800, 0, 0, 5400, {}}},
        // The drift logger's values are scaled by 100000, its longitudes negated.
        {"ksf edges", TSplitFileFormat::Ksf, "-1080000000 540000000 1080000000 -540000000",
         {10800, 5400, -10800, -5400, {}}},
        {"ksf beyond", TSplitFileFormat::Ksf, "-1080000001 540000001 1080000001 -540000001",
         {0, 0, 0, 0, {}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray text = QByteArray("[Start finish]\n") + c.Values + "\n[finish]\n" +
                                c.Values + "\n";
        const TSplitFileRead r = ReadSplitFile(text, c.Format, 0, '.');
        ASSERT_TRUE(r.Contents);
        ExpectSame(r.Contents->StartFinish, c.Read, 0);
        ExpectSame(r.Contents->Finish, c.Read, 0);
    }
}

// Line is the 1-based line at fault, counting blank lines; 0 means a whole section is missing.
TEST(SplitFiles, DamagedFilesAreRefusedWithTheLine)
{
    struct TCase {
        const char *Text;
        TSplitFileError::TKind Kind;
        int Line;
    } const cases[] = {
        {"", TSplitFileError::NoStartFinish, 0},
        {"[Splits]\n1 2 3 4\n", TSplitFileError::NoStartFinish, 0},
        {"[Start finish]\n1 2 3 4\n", TSplitFileError::NoFinish, 0},
        {"[Start finish]\n1 2 x 4\n[finish]\n1 2 3 4\n", TSplitFileError::NotANumber, 2},
        {"[Start finish]\n1 2 3\n[finish]\n1 2 3 4\n", TSplitFileError::FewValues, 2},
        {"[Start finish]\n1 2 3 4\n\n[finish]\n1 2 3 4\n[Split 1]\n1 2 3 4O\n",
         TSplitFileError::NotANumber, 7},
        {"[Start finish]\n1 2 3 4\n[finish]\n1 2 3 4\n[Split 1]\n", TSplitFileError::FewValues, 6},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text);
        const TSplitFileRead r = ReadSplitFile(QByteArray(c.Text), TSplitFileFormat::Spl, 3, '.');
        EXPECT_FALSE(r.Contents);
        ASSERT_TRUE(r.Error);
        EXPECT_EQ(r.Error->Kind, c.Kind);
        EXPECT_EQ(r.Error->Line, c.Line);
    }
    // One byte past MaxSplitFileBytes is refused as TooLarge even though its content is only
    // spaces.
    const QByteArray huge(MaxSplitFileBytes + 1, ' ');
    EXPECT_EQ(ReadSplitFile(huge, TSplitFileFormat::Spl, 3, '.').Error->Kind,
              TSplitFileError::TooLarge);
}

TEST(SplitFiles, ApplyAndClearKeepNames)
{
    TSplitInfo info = Lines(3);
    info.Splits[3] = {9, 9, 9, 9, QStringLiteral("kept")};
    TSplitFileContents c;
    c.StartFinish = {1, 2, 3, 4, {}};
    // Two read splits apply to info splits 1 and 2; split 3 lies beyond them and keeps its
    // coordinates and name.
    c.Splits = {{5, 6, 7, 8, QStringLiteral("hairpin")}, {1, 1, 1, 1, {}}};
    c.NameGiven = {true, false};
    // A split whose name was not given takes this prefix followed by its number, here
    // "Zwischenzeit 2".
    ApplySplitFile(info, c, QStringLiteral("Zwischenzeit"));
    EXPECT_EQ(info.Splits[1].Name, QStringLiteral("hairpin"));
    EXPECT_EQ(info.Splits[2].Name, QStringLiteral("Zwischenzeit 2"));
    ExpectSame(info.Splits[3], {9, 9, 9, 9, {}}, 0);
    EXPECT_EQ(info.Splits[3].Name, QStringLiteral("kept"));

    // Clears coordinates of start/finish and every split but leaves names, so "hairpin" survives.
    ClearSplitLines(info);
    EXPECT_FALSE(info.StartFinish.IsSet());
    for (size_t n = 1; n < info.Splits.size(); ++n)
        EXPECT_FALSE(info.Splits[n].IsSet());
    EXPECT_EQ(info.Splits[1].Name, QStringLiteral("hairpin"));
}
