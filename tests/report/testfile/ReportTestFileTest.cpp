// The report generator's test definition in a configuration file: written and read back whole,
// older files taking the defaults of what they lack, the built-in templates, and files that are
// damaged, which are refused without changing the definition.
#include <gtest/gtest.h>

#include "config/ConfigFormat.h"
#include "platform/NumberFormat.h"
#include "report/MemoryStores.h"
#include "report/testfile/ReportTestFile.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

namespace
{
TConfigVersions Versions(int reportVersion)
{
    TConfigVersions v = WrittenConfigVersions;
    v[ReportSectionVersionPosition - 1] = reportVersion;
    return v;
}

QStringList FileOf(const QStringList &records)
{
    return QStringList{ConfigHeaderLine(), QStringLiteral("[Sections Saved]"),
                       QStringLiteral("Report Generator Settings"), QString(),
                       QStringLiteral("[Report Generator]")} +
           records;
}

// Every record holds something other than the defaults, including texts that need the joins.
TReportTestDefinition Busy()
{
    TReportTestDefinition d;
    TTestConditions &c = d.Conditions;
    c.Beep = TTestConditions::BeepAtStart | TTestConditions::BeepAtLine;
    c.StartSpeedOn = true;
    c.StartSpeed = 12.5;
    c.StartCrossFinish = true;
    c.LineDistanceStep = 25;
    c.LineSpeeds = {10, 20, 30, 40};
    c.LineTimes = {1.5, 2.5, 3.5, 4.5};
    c.EndOfAcceleration = true;
    c.AccelUnits = 2;
    c.TimeFormat = 1;
    c.AutoSave.Enabled = true;
    c.AutoSave.Format = 3;
    c.AutoSave.BaseName = QStringLiteral("/data/brake runs (wet)/Results");
    c.CommentRows = 3;
    c.StartTriggerSpeedBelow = 80;
    c.EndTriggerSpeedFrom = 5;
    c.HideEndLineSpeed = 42;
    c.RepeatCount = 4;
    c.HideLineLines = true;
    c.MFDDEndSpeed = 8;
    d.Formula = {QStringLiteral("(speed * 2) + 1"), QString(), QString(), QString(),
                 QStringLiteral("ROC(height)")};
    d.DisplayFormula = {QStringLiteral("(Speed * 2) + 1"), QString(), QString(), QString(),
                        QStringLiteral("ROC(Height)")};
    d.Accumulative = {0, 1, 0, 0, 1};
    d.Smoothing = {0, 3, 0, 0, 7};
    c.SpeedColumns[0] = {TSpeedColumn::SpeedToDist, 0, 100, -1, 0, QStringLiteral("0 - 100"), true};
    c.SpeedColumns[19] = {TSpeedColumn::DistToDist, 10, 20, -1, 0, QStringLiteral("last"), true};
    d.Stores[0] = {QStringLiteral("Best time"), 0, 3, TMemoryStores::AtEnd, 0};
    d.Stores[9] = {QStringLiteral("M10"), 0, 2, TMemoryStores::AtLine, 4};
    TColumnData &time = d.Columns[1];
    time.ColType = 1;
    time.Caption = QStringLiteral("Time\r\n(s)  to  stop");
    time.ColAvg = time.StdDev = time.MaxBetween = true;
    time.Multiplier = 0.5;
    time.Offset = -2;
    time.UserTextFlags = 8 | 1;
    d.Columns[36].ColType = 1005;
    d.Columns[36].Caption = QStringLiteral("M5)");
    d.RowCount = 1500;
    d.StartFinish = {100.25, 3000.5, 100.5, 3000.75, QString()};
    d.Finish = {101, 3001, 102, 3002, QString()};
    d.Splits.resize(3);
    d.Splits[1] = {1, 2, 3, 4, QStringLiteral("Turn  one")};
    d.Splits[2] = {5, 6, 7, 8, QString()};
    return d;
}

QStringList Written(const TReportTestDefinition &d, bool withGates = true)
{
    QStringList lines;
    WriteReportGeneratorRecords(d, lines, withGates);
    return lines;
}

TReportReadResult Read(const QStringList &records, TReportTestDefinition &d, int version = 14,
                       bool onlyGridAndGates = false)
{
    QString message;
    return ReadReportGeneratorRecords(FileOf(records), Versions(version), onlyGridAndGates, d,
                                      message);
}

int ValueCount(const QString &key, const QString &line)
{
    QStringList values;
    return SplitRecord(key, line, values) ? int(values.size()) : -1;
}
} // namespace

TEST(ReportSectionTest, ADefinitionComesBackAsItWasWritten)
{
    const TReportTestDefinition busy = Busy();
    const QStringList lines = Written(busy);
    ASSERT_EQ(lines.size(), 6);
    // With every text empty each value is one token: the record holds the 108 values.
    EXPECT_EQ(ValueCount("test conditions - {", Written(TReportTestDefinition{})[0]), 108);

    TReportTestDefinition back;
    ASSERT_EQ(Read(lines, back), TReportReadResult::Read);
    EXPECT_EQ(Written(back), lines);
    const TTestConditions &c = back.Conditions;
    EXPECT_EQ(c.Beep, busy.Conditions.Beep);
    EXPECT_TRUE(c.StartCrossFinish);
    EXPECT_TRUE(c.HideLineLines);
    EXPECT_EQ(c.RepeatCount, 4);
    EXPECT_EQ(c.AutoSave.BaseName, busy.Conditions.AutoSave.BaseName);
    EXPECT_EQ(c.AutoSave.Extension, QStringLiteral(".html"));
    EXPECT_EQ(back.Formula[0], busy.Formula[0]);
    EXPECT_EQ(back.DisplayFormula[4], QStringLiteral("ROC(Height)"));
    EXPECT_EQ(back.Smoothing[4], 7);
    EXPECT_EQ(c.SpeedColumns[0].Name, QStringLiteral("0 - 100"));
    EXPECT_EQ(back.Stores[0].Name, QStringLiteral("Best time"));
    EXPECT_EQ(back.Stores[9].LineNumber, 4);
    // The line break travels as "¬"; runs of blanks become one.
    EXPECT_TRUE(lines[3].contains(QStringLiteral("(Time\u00AC(s) to stop)")));
    EXPECT_EQ(back.Columns[1].Caption, QStringLiteral("Time\n(s) to stop"));
    EXPECT_TRUE(back.Columns[1].ColAvg && back.Columns[1].StdDev && back.Columns[1].MaxBetween);
    EXPECT_EQ(back.Columns[1].UserTextFlags, 9);
    // The length keeps a header whole even where ")" and a blank would end a closing join.
    EXPECT_EQ(back.Columns[36].Caption, QStringLiteral("M5)"));
    EXPECT_EQ(back.Columns[36].ColType, 1005);
    EXPECT_EQ(back.RowCount, 1500);
    ASSERT_EQ(back.Splits.size(), 3u);
    EXPECT_EQ(back.Splits[1].Name, QStringLiteral("Turn one"));
    EXPECT_EQ(back.Splits[2].Lat2, 8.0);
    EXPECT_EQ(back.StartFinish.Lat1, 3000.5);

    // The default file leaves the gate lines out.
    EXPECT_EQ(Written(busy, false), lines.mid(0, 5));
}

// A split name is written bare after its length and counted back word by word, so a name with
// a double quote opening a word, or a "}", took the gate lines after it, and the whole file was
// refused. Each comes back as typed (a "}", which no record can hold, left out), with the gates
// around it in place; a name that needs no help is written as it always was.
TEST(ReportSectionTest, ASplitNameComesBackFromTheFileItWasWrittenTo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("splits.hcf"));
    const struct {
        const char *Name;
        const char *Read;
        const char *Written; // as the record holds it, between the length and the coordinates
    } cases[] = {
        {"Bridge \"A\"", "Bridge \"A\"", "10 Bridge\u00A0\"A\""},
        {"\"Pit\" in", "\"Pit\" in", "9 \u00A0\"Pit\" in"},
        {"T1}", "T1", "2 T1"},
        {"Tyre \"soft", "Tyre \"soft", "10 Tyre\u00A0\"soft"},
        {"\"", "\"", "2 \u00A0\""},
        {"a } \"b\"  c", "a \"b\" c", "7 a\u00A0\"b\" c"},
        {"Esses (fast) 2", "Esses (fast) 2", "14 Esses (fast) 2"},
    };
    for (const auto &k : cases) {
        TReportTestDefinition d = Busy();
        d.Splits[1].Name = QString::fromUtf8(k.Name);
        d.Splits[2].Name = QStringLiteral("Two");
        const QStringList written = Written(d);
        EXPECT_TRUE(written[5].endsWith(
            QStringLiteral(" 2 %1 1 2 3 4 3 Two 5 6 7 8}").arg(QString::fromUtf8(k.Written))))
            << k.Name << " | " << written[5].toStdString();
        ASSERT_TRUE(WriteConfigLines(path, FileOf(written)));
        const std::optional<QStringList> lines = ReadConfigLines(path);
        ASSERT_TRUE(lines);
        TReportTestDefinition back;
        QString message;
        if (ReadReportGeneratorRecords(*lines, Versions(14), false, back, message) !=
            TReportReadResult::Read) {
            ADD_FAILURE() << k.Name << ": " << message.toStdString();
            continue;
        }
        ASSERT_EQ(back.Splits.size(), 3u) << k.Name;
        EXPECT_EQ(back.Splits[1].Name, QString::fromUtf8(k.Read))
            << k.Name << " | " << back.Splits[1].Name.toStdString();
        EXPECT_EQ(back.Splits[2].Name, QStringLiteral("Two")) << k.Name;
        const TSplitRecord &one = back.Splits[1];
        const TSplitRecord &two = back.Splits[2];
        EXPECT_TRUE(one.Long1 == 1 && one.Lat1 == 2 && one.Long2 == 3 && one.Lat2 == 4) << k.Name;
        EXPECT_TRUE(two.Long1 == 5 && two.Lat1 == 6 && two.Long2 == 7 && two.Lat2 == 8) << k.Name;
        EXPECT_EQ(back.StartFinish.Lat1, 3000.5) << k.Name;
        EXPECT_EQ(back.RowCount, 1500) << k.Name;
        EXPECT_EQ(back.Stores[0].Name, QStringLiteral("Best time")) << k.Name;
        EXPECT_EQ(Written(back), Written(d)) << k.Name;
    }
}

// Files written before the quote was looked after hold the name bare: where its quotes pair up
// within it, it loads.
TEST(ReportSectionTest, AnEarlierSplitNameWithQuotesLoads)
{
    const struct {
        const char *Record;
        const char *Name;
    } cases[] = {
        {"10 Bridge \"A\" 1 2 3 4", "Bridge \"A\""},
        {"8 \"Pit\" in 1 2 3 4", "\"Pit\" in"},
        {"9 a \"b c\" d 1 2 3 4", "a \"b c\" d"},
    };
    for (const auto &k : cases) {
        const QString record = QStringLiteral("Start Finish Lines - {0 0 0 0 0 0 0 0 2 %1 3 Two "
                                              "5 6 7 8}")
                                   .arg(QString::fromUtf8(k.Record));
        TReportTestDefinition d;
        ASSERT_EQ(Read({record}, d), TReportReadResult::Read) << k.Record;
        ASSERT_EQ(d.Splits.size(), 3u) << k.Record;
        EXPECT_EQ(d.Splits[1].Name, QString::fromUtf8(k.Name)) << k.Record;
        EXPECT_EQ(d.Splits[1].Lat2, 4.0) << k.Record;
        EXPECT_EQ(d.Splits[2].Name, QStringLiteral("Two")) << k.Record;
        EXPECT_EQ(d.Splits[2].Lat2, 8.0) << k.Record;
    }
}

// The column set-up's editor makes a break a lone line feed; other programs' files hold "¬" for
// a carriage return and line feed. Either way the caption comes back with the break the editor
// shows, and the file keeps the one "¬" others read.
TEST(ReportSectionTest, AHeaderLineBreakComesBackAsTheEditorShowsIt)
{
    const struct {
        const char *Caption;
        const char *Written;
        const char *Read;
    } cases[] = {
        {"Time\n(s)", "(Time\u00AC(s))", "Time\n(s)"},
        {"Time\r\n(s)", "(Time\u00AC(s))", "Time\n(s)"},
        {"Time\r(s)", "(Time\u00AC(s))", "Time\n(s)"},
        {"Max\n\nspeed", "(Max\u00AC\u00ACspeed)", "Max\n\nspeed"},
        {"a \n b\n", "(a \u00AC b\u00AC)", "a \n b\n"},
    };
    for (const auto &k : cases) {
        TReportTestDefinition d;
        d.Columns[2].ColType = 1;
        d.Columns[2].Caption = QString::fromUtf8(k.Caption);
        const QStringList lines = Written(d, false);
        const QString written = QString::fromUtf8(k.Written);
        EXPECT_TRUE(lines[3].contains(QStringLiteral(" %1 %2 ").arg(written.size()).arg(written)))
            << k.Caption << " | " << lines[3].left(60).toStdString();
        TReportTestDefinition back;
        ASSERT_EQ(Read(lines, back), TReportReadResult::Read) << k.Caption;
        EXPECT_EQ(back.Columns[2].Caption, QString::fromUtf8(k.Read)) << k.Caption;
        EXPECT_EQ(Written(back, false), lines) << k.Caption;
    }
}

// Speed-column and memory-store names are read up to the first word that ends in ")". A name
// with ")" inside, a brace or a quote opening a word must still leave a file that loads, with
// every name and every value after it where it was.
TEST(ReportSectionTest, ANameComesBackFromTheFileItWasWrittenTo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("names.hcf"));
    const struct {
        const char *Name;
        const char *Read;
    } cases[] = {
        {"Time (s) 0-100", "Time (s) 0-100"},
        {"(1) 0-100", "(1) 0-100"},
        {"Brake (dry) 1", "Brake (dry) 1"},
        {"Brake (dry)", "Brake (dry)"},
        {"a) (b) c)", "a) (b) c)"},
        {"Tyre \"soft", "Tyre \"soft"},
        {"Tyre \"soft\" 2", "Tyre \"soft\" 2"},
        {"wet}dry", "wetdry"},
        // A line break, which no record may hold, stands as a blank.
        {"Time\n(s)", "Time (s)"},
        {"Time\r\n(s)", "Time (s)"},
        {"Time\r(s)", "Time (s)"},
        {"Brake (dry)\n1", "Brake (dry) 1"},
        {"Tyre\n\"soft\"", "Tyre \"soft\""},
        {"0-100\n", "0-100 "},
    };
    for (const auto &k : cases) {
        const QString name = QString::fromUtf8(k.Name);
        TReportTestDefinition d = Busy();
        d.Conditions.SpeedColumns[4] = {TSpeedColumn::TrigToDist, 5, 60, -1, 0, name, true};
        d.Stores[3] = {name, 0, 7, TMemoryStores::AtLine, 2};
        ASSERT_TRUE(WriteConfigLines(path, FileOf(Written(d))));
        const std::optional<QStringList> lines = ReadConfigLines(path);
        ASSERT_TRUE(lines);
        TReportTestDefinition back;
        QString message;
        if (ReadReportGeneratorRecords(*lines, Versions(14), false, back, message) !=
            TReportReadResult::Read) {
            ADD_FAILURE() << k.Name << ": " << message.toStdString();
            continue;
        }
        const QString read = QString::fromUtf8(k.Read);
        const TSpeedColumn &s = back.Conditions.SpeedColumns[4];
        EXPECT_EQ(s.Name, read) << k.Name << " | " << s.Name.toStdString();
        EXPECT_EQ(s.ColumnType, TSpeedColumn::TrigToDist) << k.Name;
        EXPECT_EQ(s.StartValue, 5.0) << k.Name;
        EXPECT_EQ(s.EndValue, 60.0) << k.Name;
        EXPECT_TRUE(s.Use) << k.Name;
        EXPECT_EQ(back.Conditions.SpeedColumns[19].Name, QStringLiteral("last")) << k.Name;
        const TMemoryStores &m = back.Stores[3];
        EXPECT_EQ(m.Name, read) << k.Name << " | " << m.Name.toStdString();
        EXPECT_EQ(m.CapturedColumn, 7) << k.Name;
        EXPECT_EQ(m.CaptureFlags, TMemoryStores::AtLine) << k.Name;
        EXPECT_EQ(m.LineNumber, 2) << k.Name;
        EXPECT_EQ(back.Stores[9].LineNumber, 4) << k.Name;
        EXPECT_EQ(back.Columns[1].UserTextFlags, 9) << k.Name;
    }
    // Other programs read the blank after ")" as a no-break space, which shows as the blank.
    TReportTestDefinition d;
    d.Conditions.SpeedColumns[0].Name = QStringLiteral("Time (s) 0-100");
    EXPECT_TRUE(
        Written(d)[1].startsWith(QStringLiteral("Speed Columns - {(Time (s)\u00A00-100) 0 ")));
    // Nor does a name break its record over two lines of the file.
    d.Stores[3].Name = QStringLiteral("Time\r\n(s)");
    for (const QString &line : Written(d))
        EXPECT_FALSE(line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r')))
            << line.toStdString();
}

// The autosave base name is a folder the user picked, which may hold runs of blanks, a double
// quote opening a word, parentheses or braces. What the file holds comes back exactly, with the
// values after it in place; what it cannot hold is known before it is written, so that the
// set-up can refuse it. A "}" that gets in anyway leaves a file that still loads.
TEST(ReportSectionTest, AnAutoSaveFolderComesBackFromTheFileItWasWrittenTo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("autosave.hcf"));
    const struct {
        const char *Name;
        bool Holds;
        const char *Read; // nullptr: not written
    } cases[] = {
        {"/data/Brake  tests/run", true, "/data/Brake  tests/run"},
        {"/data/Brake   tests /run  ", true, "/data/Brake   tests /run  "},
        {"  /data/run", true, "  /data/run"},
        {"/data/Tyre \"soft/run", true, "/data/Tyre \"soft/run"},
        {"/data/Tyre \"soft\" 2/run", true, "/data/Tyre \"soft\" 2/run"},
        {"/data/brake runs (wet) 2/Results", true, "/data/brake runs (wet) 2/Results"},
        {"/data/a)b/run", true, "/data/a)b/run"},
        {"/home/eng/Results {wet}/brake", false, "/home/eng/Results {wet/brake"},
        {"/data/run (1/brake", false, nullptr},
        {"/data/run 1)/brake x", false, nullptr},
        {"/data/\u03A4\u03B5\u03C3\u03C4/run", false, nullptr},
        {"/data/a\tb", false, nullptr},
    };
    for (const auto &k : cases) {
        const QString name = QString::fromUtf8(k.Name);
        EXPECT_EQ(TestFileAutoSaveNameHolds(name), k.Holds) << k.Name;
        if (!k.Read)
            continue;
        TReportTestDefinition d = Busy();
        d.Conditions.AutoSave.BaseName = name;
        ASSERT_TRUE(WriteConfigLines(path, FileOf(Written(d))));
        const std::optional<QStringList> lines = ReadConfigLines(path);
        ASSERT_TRUE(lines);
        TReportTestDefinition back;
        QString message;
        if (ReadReportGeneratorRecords(*lines, Versions(14), false, back, message) !=
            TReportReadResult::Read) {
            ADD_FAILURE() << k.Name << ": " << message.toStdString();
            continue;
        }
        const TAutoSave &a = back.Conditions.AutoSave;
        EXPECT_EQ(a.BaseName, QString::fromUtf8(k.Read))
            << k.Name << " | " << a.BaseName.toStdString();
        EXPECT_EQ(a.Format, 3) << k.Name;
        EXPECT_EQ(a.Extension, QStringLiteral(".html")) << k.Name;
        EXPECT_EQ(back.DisplayFormula[4], QStringLiteral("ROC(Height)")) << k.Name;
        EXPECT_EQ(back.Smoothing[4], 7) << k.Name;
        EXPECT_TRUE(back.Conditions.HideLineLines) << k.Name;
    }
    // Older copies of the program read a folder whose blanks need no help as it is written.
    TReportTestDefinition d;
    d.Conditions.AutoSave.BaseName = QStringLiteral("/data/brake runs (wet) 2/Results");
    EXPECT_TRUE(Written(d)[0].contains(QStringLiteral(" (/data/brake runs (wet) 2/Results) ")));
}

TEST(ReportSectionTest, AnOlderFileTakesTheDefaultsOfWhatItLacks)
{
    // A version-2 record: the values of later versions taken out of a written one.
    TReportTestDefinition source = Busy();
    for (QString &t : source.Formula)
        t.clear();
    for (QString &t : source.DisplayFormula)
        t.clear();
    source.Conditions.AutoSave.BaseName.clear();
    QStringList values;
    ASSERT_TRUE(SplitRecord("test conditions - {", Written(source)[0], values));
    ASSERT_EQ(values.size(), 108);
    QStringList v3;
    for (int i = 1; i <= 108; ++i) {
        const bool later = i == 7 || i == 25 || i == 37 || i == 49 || i >= 86;
        if (!later)
            v3 << values[i - 1];
    }
    // Column headers of version 2: closing join, no length, no user-text flags, no
    // maximum/minimum between.
    QStringList columns;
    const int types[] = {20, 26, 32, 201};
    for (int type : types)
        columns << QStringLiteral("%1 (Head %1) 0 0 0 0 0 -1 0 1 0").arg(type);
    for (int i = 4; i < ResultColumnCount; ++i)
        columns << QStringLiteral("0 () 0 0 0 0 0 0 0 1 0");

    TReportTestDefinition d = Busy();
    d.Formula[3] = QStringLiteral("kept");
    ASSERT_EQ(Read({QStringLiteral("Test Conditions - {") + v3.join(' ') + '}',
                    QStringLiteral("Column Headers - {") + columns.join(' ') + '}'},
                   d, 2),
              TReportReadResult::Read);
    const TTestConditions &c = d.Conditions;
    EXPECT_FALSE(c.StartCrossFinish);
    EXPECT_FALSE(c.LineMathsAllowReset);
    EXPECT_FALSE(c.EndOfAcceleration);
    EXPECT_EQ(c.TimeFormat, 0);
    EXPECT_EQ(c.StartTriggerSpeedBelow, 0.0);
    EXPECT_EQ(c.EndTriggerSpeedFrom, 0.0);
    EXPECT_EQ(c.Beep, 0);
    EXPECT_EQ(c.HideEndLineSpeed, 0.0);
    EXPECT_EQ(c.RepeatCount, 1);
    EXPECT_FALSE(c.HideLineLines);
    EXPECT_EQ(d.Formula[3], QStringLiteral("kept")) << "maths channels 3 to 5 stay as they were";
    EXPECT_EQ(c.CommentRows, 3);
    EXPECT_EQ(c.MFDDEndSpeed, 8.0);
    // Column types move to the numbers they have now.
    const int moved[] = {23, 41, 49, 207};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(d.Columns[size_t(i)].ColType, moved[i]) << "column " << i;
        EXPECT_FALSE(d.Columns[size_t(i)].MaxBetween);
        EXPECT_TRUE(d.Columns[size_t(i)].ColAvg);
    }
    EXPECT_EQ(d.Columns[0].Caption, QStringLiteral("Head 20"));
    EXPECT_EQ(d.Columns[1].UserTextFlags, 9) << "a file without the user-text flags keeps them";
}

// The record splitter runs a word that opens with a double quote to the next quote, wherever
// that is. A header with such a word must come back as it was typed, with every column after
// it in place.
TEST(ReportSectionTest, AHeaderWithAQuoteComesBackFromTheFileItWasWrittenTo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("headers.hcf"));
    const char *const cases[] = {
        "Tyre \"soft", "Tyre \"soft\" 2", "Lap \"best\"", "\"Best\" lap", "Time\n\"s\" a \"b",
    };
    for (const char *caption : cases) {
        TReportTestDefinition d = Busy();
        d.Columns[2].ColType = 31;
        d.Columns[2].Caption = QString::fromUtf8(caption);
        ASSERT_TRUE(WriteConfigLines(path, FileOf(Written(d))));
        const std::optional<QStringList> lines = ReadConfigLines(path);
        ASSERT_TRUE(lines);
        TReportTestDefinition back;
        QString message;
        if (ReadReportGeneratorRecords(*lines, Versions(14), false, back, message) !=
            TReportReadResult::Read) {
            ADD_FAILURE() << caption << ": " << message.toStdString();
            continue;
        }
        EXPECT_EQ(back.Columns[2].Caption, QString::fromUtf8(caption))
            << caption << " | " << back.Columns[2].Caption.toStdString();
        EXPECT_EQ(back.Columns[2].ColType, 31) << caption;
        EXPECT_EQ(back.Columns[1].UserTextFlags, 9) << caption;
        EXPECT_EQ(back.Columns[36].Caption, QStringLiteral("M5)")) << caption;
        EXPECT_EQ(back.Columns[36].ColType, 1005) << caption;
        EXPECT_EQ(Written(back), Written(d)) << caption;
    }
}

// Files before version 9 hold a header without its length, read up to the first word ending
// in ")". A header ending in ")" or opening with "(" inside one word comes back whole, with its
// line break.
TEST(ReportSectionTest, AnOlderHeaderComesBackWhole)
{
    const struct {
        const char *Written; // as the file holds it
        const char *Read;
    } cases[] = {
        {"(Speed (km/h))", "Speed (km/h)"}, {"((1)x)", "(1)x"},       {"(a))", "a)"},
        {"(Time\u00AC(s))", "Time\n(s)"},   {"(Head 20)", "Head 20"}, {"()", ""},
    };
    for (int version : {2, 8}) {
        for (const auto &k : cases) {
            // Version 8 adds the user-text flags and maximum and minimum between.
            const QString later = version >= 8 ? QStringLiteral(" 0 0 0 0 0 0") : QString();
            QStringList columns{
                QStringLiteral("4 %1 0 0 0 0 0 -1 0 1.5 0").arg(QString::fromUtf8(k.Written)) +
                later};
            for (int i = 1; i < ResultColumnCount; ++i)
                columns << QStringLiteral("0 () 0 0 0 0 0 0 0 1 0") + later;
            TReportTestDefinition d;
            ASSERT_EQ(
                Read({QStringLiteral("Column Headers - {") + columns.join(' ') + '}'}, d, version),
                TReportReadResult::Read)
                << k.Written << " v" << version;
            EXPECT_EQ(d.Columns[0].Caption, QString::fromUtf8(k.Read))
                << k.Written << " v" << version;
            EXPECT_EQ(d.Columns[0].Multiplier, 1.5) << k.Written << " v" << version;
            EXPECT_EQ(d.Columns[1].Multiplier, 1.0) << k.Written << " v" << version;
        }
    }
}

// The formula parser reads numbers with the program's separator, which is the locale's only
// where that is a plain character. A formula turned to the locale's separator instead (the
// Arabic decimal point, say) stops parsing at the number and cannot be written back in the
// file's code page.
TEST(ReportSectionTest, MathsFormulaFollowsTheProgramsSeparator)
{
    TReportTestDefinition written = Busy();
    written.Formula[0] = QStringLiteral("(speed*1.5)");
    written.DisplayFormula[0] = QStringLiteral("(Speed*1.5)");
    written.Formula[4] = QStringLiteral("roc(height)*0,25");
    written.DisplayFormula[4] = QStringLiteral("ROC(Height)*0,25");
    const QStringList lines = Written(written);

    struct TCase {
        char Separator;
        const char *Locale;
    };
    const TCase cases[] = {{'.', "ar_EG"}, {'.', "en_US"}, {',', "de_DE"}};
    const QLocale savedLocale;
    for (const TCase &k : cases) {
        const TDecimalSeparatorScope separator(k.Separator);
        QLocale::setDefault(QLocale(QLatin1String(k.Locale)));
        TReportTestDefinition d;
        const TReportReadResult result = Read(lines, d);
        QLocale::setDefault(savedLocale);
        ASSERT_EQ(result, TReportReadResult::Read) << k.Locale;
        const auto with = [&k](const char *text) {
            return QString::fromLatin1(text).replace(QLatin1Char('.'), QLatin1Char(k.Separator));
        };
        EXPECT_EQ(d.Formula[0], with("(speed*1.5)")) << k.Locale;
        EXPECT_EQ(d.DisplayFormula[0], with("(Speed*1.5)")) << k.Locale;
        EXPECT_EQ(d.Formula[4], with("roc(height)*0.25")) << k.Locale;
        EXPECT_EQ(d.DisplayFormula[4], with("ROC(Height)*0.25")) << k.Locale;
    }
}

// A memory store is shown in double quotes; without them "M1" is the distance M followed by a
// name nothing declares, and a generated channel is 0 throughout. The record splitter takes a
// value opening with a quote as a quoted text, so the quotes of a store that follows a blank
// were lost on every read, and a save after such a read kept the loss. Both kinds of file must
// come back meaning the store; the file itself is written as before, for older readers.
TEST(ReportSectionTest, ShownFormulaKeepsItsMemoryStoreQuotes)
{
    struct TCase {
        const char *Written;
        const char *Read;
    } const cases[] = {
        {R"(C * "M1")", R"(C * "M1")"},
        {R"(ROC "M1")", R"(ROC "M1")"},
        {R"(("M1"*2))", R"(("M1"*2))"},
        {R"("M2" + "M10" / C)", R"("M2" + "M10" / C)"},
        {"(C * 2) + 1", "(C * 2) + 1"},
        // Saved after a read that lost the quotes.
        {"C * M1 ", R"(C * "M1" )"},
        {"ROC M1 ", R"(ROC "M1" )"},
        {R"(M2/M10+"M3")", R"("M2"/"M10"+"M3")"},
        // The distance, an extra channel and a name that only ends in a number stay.
        {"M*2+YM-SIN(YM1)", "M*2+YM-SIN(YM1)"},
    };
    for (const TCase &k : cases) {
        SCOPED_TRACE(k.Written);
        TReportTestDefinition written = Busy();
        for (QString &t : written.DisplayFormula)
            t = QLatin1String(k.Written);
        const QStringList lines = Written(written);
        EXPECT_TRUE(lines[0].contains(QLatin1Char('(') + QLatin1String(k.Written) + ')'))
            << "written as it always was";
        TReportTestDefinition back;
        ASSERT_EQ(Read(lines, back), TReportReadResult::Read);
        for (size_t m = 0; m < back.DisplayFormula.size(); ++m)
            EXPECT_EQ(back.DisplayFormula[m], QLatin1String(k.Read)) << "formula " << m + 1;
        EXPECT_EQ(back.Conditions.SpeedColumns[0].Name, QStringLiteral("0 - 100"));
        EXPECT_EQ(back.Smoothing[4], 7) << "the values after the formulas stay in step";
    }
}

// The brake-trigger speed windows stand where other programs' test files have them, each
// lower bound first. A swapped pair reads a window no speed is ever inside, and no trigger
// starts a test.
TEST(ReportSectionTest, TriggerWindowBoundsStandAtTheirPositions)
{
    TReportTestDefinition d; // no texts, so that every value is one token
    TTestConditions &c = d.Conditions;
    c.StartTriggerSpeedFrom = 30;
    c.StartTriggerSpeedBelow = 80;
    c.EndTriggerSpeedFrom = 5;
    c.EndTriggerSpeedBelow = 60;
    QStringList values;
    ASSERT_TRUE(SplitRecord("test conditions - {", Written(d)[0], values));
    ASSERT_EQ(values.size(), 108);
    const double at86 = values[85].toDouble(), at87 = values[86].toDouble();
    const double at88 = values[87].toDouble(), at89 = values[88].toDouble();
    EXPECT_EQ(at86, 30.0) << "start: lower bound";
    EXPECT_EQ(at87, 80.0) << "start: upper bound";
    EXPECT_EQ(at88, 5.0) << "end: lower bound";
    EXPECT_EQ(at89, 60.0) << "end: upper bound";

    values[85] = QStringLiteral("20");
    values[86] = QStringLiteral("70");
    TReportTestDefinition read;
    ASSERT_EQ(Read({QStringLiteral("Test Conditions - {") + values.join(' ') + '}'}, read),
              TReportReadResult::Read);
    EXPECT_EQ(read.Conditions.StartTriggerSpeedFrom, 20.0);
    EXPECT_EQ(read.Conditions.StartTriggerSpeedBelow, 70.0);
}

TEST(ReportSectionTest, RecordsThatEndEarlyOrHoldUnknownColumns)
{
    // A conditions record cut after the comment rows keeps what it had read.
    QStringList values;
    ASSERT_TRUE(SplitRecord("test conditions - {", Written(TReportTestDefinition{})[0], values));
    values[0] = QStringLiteral("-1");
    values[78] = QStringLiteral("2");
    TReportTestDefinition d = Busy();
    ASSERT_EQ(Read({QStringLiteral("Test Conditions - {") + values.mid(0, 80).join(' ') + '}'}, d),
              TReportReadResult::Read);
    EXPECT_TRUE(d.Conditions.StartSpeedOn);
    EXPECT_EQ(d.Conditions.CommentRows, 2);
    EXPECT_EQ(d.Conditions.RepeatCount, 4) << "values after the end keep theirs";

    // Six memory stores: the other four become typed values of their own name.
    TReportTestDefinition stores = Busy();
    QStringList six;
    for (int n = 1; n <= 6; ++n)
        six << QStringLiteral("(S%1) 2 -1 0 0 0 0").arg(n);
    ASSERT_EQ(Read({QStringLiteral("Memory Stores - {") + six.join(' ') + '}'}, stores),
              TReportReadResult::Read);
    EXPECT_EQ(stores.Stores[5].Name, QStringLiteral("S6"));
    EXPECT_EQ(stores.Stores[5].CapturedColumn, 2);
    EXPECT_EQ(stores.Stores[9].Name, QStringLiteral("M10"));
    EXPECT_EQ(stores.Stores[9].CapturedColumn, -1);
    EXPECT_EQ(stores.Stores[9].LineNumber, 0);

    // A column type no program knows clears that column.
    TReportTestDefinition unknown = Busy();
    unknown.Columns[1].ColType = 90;
    TReportTestDefinition back;
    ASSERT_EQ(Read(Written(unknown), back), TReportReadResult::Read);
    EXPECT_EQ(back.Columns[1].ColType, 0);
    EXPECT_TRUE(back.Columns[1].Caption.isEmpty());
    EXPECT_EQ(back.Columns[1].Multiplier, 1.0);

    // A row count the grid cannot have leaves the grid's own.
    for (const char *rows : {"0", "99", "15001"}) {
        TReportTestDefinition grid;
        grid.RowCount = 777;
        ASSERT_EQ(Read({QStringLiteral("Extra Info - {%1}").arg(QLatin1String(rows))}, grid),
                  TReportReadResult::Read);
        EXPECT_EQ(grid.RowCount, 777) << rows;
        EXPECT_FALSE(grid.HasRowCount) << rows;
    }
}

// Earlier builds moved a store bound to the last grid column past the grid on a column insert and
// saved it so. Such a file loads: that store alone loses its column.
TEST(ReportSectionTest, AStoreColumnPastTheGridLoadsUnbound)
{
    TReportTestDefinition pastTheGrid = Busy();
    pastTheGrid.Stores[2] = {QStringLiteral("End of Test"), 0, ResultColumnCount,
                             TMemoryStores::AtEnd, 0};
    TReportTestDefinition back;
    ASSERT_EQ(Read(Written(pastTheGrid), back), TReportReadResult::Read);
    EXPECT_TRUE(back.HasConditions && back.HasSpeedColumns && back.HasStores && back.HasColumns);
    EXPECT_EQ(back.Stores[2].Name, QStringLiteral("End of Test"));
    EXPECT_EQ(back.Stores[2].CapturedColumn, -1);
    EXPECT_EQ(back.Stores[0].CapturedColumn, 3) << "the other stores keep their columns";
    EXPECT_EQ(back.Stores[9].CapturedColumn, 2);
    EXPECT_EQ(back.Conditions.RepeatCount, 4);
    EXPECT_EQ(back.Columns[1].ColType, 1);
    EXPECT_EQ(back.Columns[1].Multiplier, 0.5);
    EXPECT_EQ(back.RowCount, 1500);
    EXPECT_EQ(back.Splits.size(), 3u);

    // A test saved after a column insert pushed the last column off the grid comes back as saved.
    TReportTestDefinition inserted = Busy();
    inserted.Stores[2] = {QStringLiteral("End of Test"), 0, ResultColumnCount - 1,
                          TMemoryStores::AtEnd, 0};
    TMemoryStoreSet(inserted.Stores).ColumnInserted(5);
    TReportTestDefinition again;
    ASSERT_EQ(Read(Written(inserted), again), TReportReadResult::Read);
    EXPECT_EQ(again.Stores[2].CapturedColumn, -1);
    EXPECT_EQ(Written(again), Written(inserted));
}

// The grid keeps at most ten comment rows above the results; a file holding another count is held
// to them, so the writer, the summaries and the grid all see the one count.
TEST(ReportSectionTest, CommentRowsAreHeldToTheTen)
{
    QStringList values;
    ASSERT_TRUE(SplitRecord("test conditions - {", Written(TReportTestDefinition{})[0], values));
    const struct {
        const char *InFile;
        int Read;
    } cases[] = {{"-3", 0}, {"25", 10}, {"10", 10}, {"0", 0}};
    for (const auto &k : cases) {
        values[78] = QLatin1String(k.InFile);
        TReportTestDefinition d;
        ASSERT_EQ(Read({QStringLiteral("Test Conditions - {") + values.join(' ') + '}'}, d),
                  TReportReadResult::Read)
            << k.InFile;
        EXPECT_EQ(d.Conditions.CommentRows, k.Read) << k.InFile;
    }
}

TEST(ReportSectionTest, OnlyGridAndGatesLeavesTheTestAlone)
{
    TReportTestDefinition d;
    ASSERT_EQ(Read(Written(Busy()), d, 14, true), TReportReadResult::Read);
    EXPECT_EQ(d.RowCount, 1500);
    EXPECT_EQ(d.Splits.size(), 3u);
    EXPECT_FALSE(d.Conditions.StartSpeedOn);
    EXPECT_TRUE(d.Columns[1].Caption.isEmpty());
    EXPECT_FALSE(d.HasConditions || d.HasColumns || d.HasStores || d.HasSpeedColumns);
}

TEST(ReportSectionTest, ADamagedFileChangesNothing)
{
    const QStringList good = Written(Busy());
    struct TCase {
        const char *What;
        int Line;
        QString (*Spoil)(const QString &);
    };
    const TCase cases[] = {
        {"Test Conditions", 0,
         [](const QString &l) { return QString(l).replace("{-1 12.5", "{-1 fast"); }},
        {"Speed Columns", 1,
         [](const QString &l) { return QString(l).replace("(0 - 100) 1", "(0 - 100) 9"); }},
        {"Memory Stores", 2,
         [](const QString &l) { return QString(l).replace("(Best time) 3", "(Best time) x"); }},
        {"Memory Stores", 2,
         [](const QString &l) { return QString(l).replace("(Best time) 3", "(Best time) -2"); }},
        {"Column Headers", 3, [](const QString &l) { return l.left(l.size() / 2) + '}'; }},
        {"Extra Info", 4, [](const QString &) { return QStringLiteral("Extra Info - {many}"); }},
        {"Start Finish Lines", 5,
         [](const QString &l) { return QString(l).replace(" 2 8 Turn one", " 3 8 Turn one"); }},
    };
    for (const TCase &k : cases) {
        QStringList spoilt = good;
        spoilt[k.Line] = k.Spoil(spoilt[k.Line]);
        ASSERT_NE(spoilt[k.Line], good[k.Line]) << k.What;
        TReportTestDefinition d;
        d.RowCount = 777;
        QString message;
        EXPECT_EQ(ReadReportGeneratorRecords(FileOf(spoilt), Versions(14), false, d, message),
                  TReportReadResult::Malformed)
            << k.What;
        EXPECT_TRUE(message.contains(QLatin1String(k.What))) << message.toStdString();
        EXPECT_EQ(d.RowCount, 777) << k.What;
        EXPECT_FALSE(d.Conditions.StartSpeedOn) << k.What;
        EXPECT_TRUE(d.Columns[1].Caption.isEmpty()) << k.What;
    }
    TReportTestDefinition d;
    QString message;
    EXPECT_EQ(ReadReportGeneratorRecords({ConfigHeaderLine(), QStringLiteral("[Desktop]")},
                                         Versions(14), false, d, message),
              TReportReadResult::NoSection);
}

TEST(TestTemplateTest, EachTemplateIsWrittenAndReadBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString results = dir.filePath(QStringLiteral("RepGen AutoSave/Results"));
    struct TCase {
        const char *Name;
        std::vector<int> Types;
        int AveragedColumn; // -1 none
        bool StartSpeedOn, StartTriggerOn, StartCrossStartFinish;
    };
    const TCase cases[] = {
        {"Brake Trigger Test.hcf", {24, 3, 25, 1, 2, 13, 14, 23}, 4, false, true, false},
        {"Circuit Test.hcf", {3, 1, 27, 23}, -1, false, false, true},
        {"Zero To Zero Test.hcf", {24, 3, 27, 1, 2, 23}, -1, true, false, false},
        {"Accel Test.hcf", {3, 4, 1, 2, 23, 5}, -1, true, false, false},
        {"Brake Test.hcf", {24, 3, 1, 2, 23}, 3, true, false, false},
    };
    for (const TCase &k : cases) {
        const QString name = QLatin1String(k.Name);
        QString message;
        ASSERT_TRUE(WriteDefaultTestFile(dir.path(), name, results, message)) << k.Name;
        const std::optional<QStringList> lines = ReadConfigLines(dir.filePath(name));
        ASSERT_TRUE(lines && lines->size() == 7) << k.Name;
        EXPECT_EQ(ValueCount("test conditions - {", QString((*lines)[5]).replace(results, "x")),
                  108)
            << k.Name;
        TReportTestDefinition d;
        ASSERT_EQ(ReadReportGeneratorRecords(*ReadConfigLines(dir.filePath(name)), Versions(14),
                                             false, d, message),
                  TReportReadResult::Read)
            << k.Name << message.toStdString();
        EXPECT_EQ(d.Conditions.StartSpeedOn, k.StartSpeedOn) << k.Name;
        EXPECT_EQ(d.Conditions.StartTriggerOn, k.StartTriggerOn) << k.Name;
        EXPECT_EQ(d.Conditions.StartCrossStartFinish, k.StartCrossStartFinish) << k.Name;
        EXPECT_EQ(d.Conditions.AutoSave.BaseName, results) << k.Name;
        EXPECT_EQ(d.Conditions.RepeatCount, 1) << k.Name;
        for (size_t i = 0; i < size_t(ResultColumnCount); ++i) {
            const int type = i < k.Types.size() ? k.Types[i] : 0;
            EXPECT_EQ(d.Columns[i].ColType, type) << k.Name << " column " << i;
            EXPECT_EQ(d.Columns[i].ColAvg, int(i) == k.AveragedColumn) << k.Name << i;
            EXPECT_EQ(d.Columns[i].Caption.isEmpty(), i >= k.Types.size()) << k.Name << i;
        }
    }
    TReportTestDefinition brake;
    QString message;
    ReadReportGeneratorRecords(*ReadConfigLines(dir.filePath("Brake Trigger Test.hcf")),
                               Versions(14), false, brake, message);
    EXPECT_EQ(brake.Columns[0].Caption, QStringLiteral("use"));
    EXPECT_EQ(brake.Columns[5].Caption, QStringLiteral("MFDD(m/s\u00B2)"));
    EXPECT_EQ(brake.Columns[6].Caption, QStringLiteral("Corrtd dist(m)"));
}

// The results folder lies under the user's home, whose name may hold what the conditions record
// cannot take as it stands. A template keeps the folder the way a saved test does; one no test
// file can give back is left out, and the template still loads.
TEST(TestTemplateTest, AResultsFolderComesBackOrIsLeftOut)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char *Folder;
        const char *Read;
    } cases[] = {
        {"/home/eng/runs (wet)/Results", "/home/eng/runs (wet)/Results"},
        {"/home/Brake  tests/Results", "/home/Brake  tests/Results"},
        {"/home/Tyre \"soft/Results", "/home/Tyre \"soft/Results"},
        {"/home/eng {wet}/Results", ""},
        {"/home/eng (1/Results", ""},
        {"/home/eng 1) wet/Results", ""},
    };
    for (const auto &k : cases) {
        for (int t = 0; t < TestTemplateCount; ++t) {
            const QString path = dir.filePath(QStringLiteral("template.hcf"));
            ASSERT_TRUE(WriteConfigLines(path, TestTemplateLines(t, QString::fromUtf8(k.Folder))));
            TReportTestDefinition d;
            QString message;
            ASSERT_EQ(
                ReadReportGeneratorRecords(*ReadConfigLines(path), Versions(14), false, d, message),
                TReportReadResult::Read)
                << k.Folder << " template " << t << ": " << message.toStdString();
            EXPECT_EQ(d.Conditions.AutoSave.BaseName, QString::fromUtf8(k.Read))
                << k.Folder << " template " << t;
            EXPECT_EQ(d.Conditions.AutoSave.Extension, QStringLiteral(".txt")) << k.Folder;
            EXPECT_EQ(d.Conditions.RepeatCount, 1) << k.Folder << " template " << t;
            EXPECT_EQ(d.Columns[0].ColType, t == 1 || t == 3 ? 3 : 24)
                << k.Folder << " template " << t;
        }
    }
}

TEST(TestTemplateTest, AnOlderTemplateIsRewrittenOnFirstUseAndACurrentOneKept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = QStringLiteral("Accel Test.hcf");
    const QString path = dir.filePath(name);
    for (int version : {13, 14}) {
        TConfigVersions v = WrittenConfigVersions;
        v[ReportSectionVersionPosition - 1] = version;
        const QString header = QStringLiteral("hcf %1.%2.%3.%4.%5.%6")
                                   .arg(v[0])
                                   .arg(v[1])
                                   .arg(v[2])
                                   .arg(v[3])
                                   .arg(v[4])
                                   .arg(v[5]);
        ASSERT_TRUE(WriteConfigLines(path, {header, QStringLiteral("mine")}));
        QString message;
        EXPECT_EQ(EnsureTestTemplate(dir.path(), name, dir.path(), message), path);
        const QStringList lines = *ReadConfigLines(path);
        EXPECT_EQ(lines.contains(QStringLiteral("mine")), version == 14) << version;
    }
    QFile::remove(path);
    QString message;
    EXPECT_EQ(EnsureTestTemplate(dir.path(), name, dir.path(), message), path);
    EXPECT_TRUE(QFile::exists(path));

    // A folder that cannot be made: no file, and the message says so.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_TRUE(EnsureTestTemplate(blocker.fileName() + QStringLiteral("/Saved Tests"), name,
                                   dir.path(), message)
                    .isEmpty());
    EXPECT_FALSE(message.isEmpty());
}
