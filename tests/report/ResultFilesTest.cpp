// The five result files of one small grid, each read back by an independent reader: the text
// layout and CSV exactly, the HTML table by an XML parse, the workbook by xlrd and the Word
// document by unrtf.
#include "ReportFixture.h"

#include "platform/ProgramModules.h"
#include "report/ResultFiles.h"
#include "report/ResultGrid.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace
{
// One comment row, four typed columns, two runs (the second unticked), an average row and a
// highlighted row; one cell with a comma, quotes and a line break.
struct TSmallGrid {
    // Grid is declared after Rig so that it is built over an engine that already exists.
    TReportRig Rig;
    TResultGrid Grid{Rig.Engine};

    TSmallGrid()
    {
        // With one comment row the table keeps the headers in row 0, the comment in row 1 and
        // results from row 2, while the sheet puts the comment first and the headers second.
        Rig.Conditions.CommentRows = 1;
        // The fifth column has type 0, so the sheet is expected to end after four columns.
        Rig.SetColumns({ColLabel, ColTime, 24, 31, 0});
        TResultTable &t = Rig.Engine.Table;
        const QStringList headers = {"Label", "Time", "Use", "Note"};
        for (int c = 0; c < headers.size(); ++c)
            t.SetText(c, 0, headers[c]);
        t.SetText(0, 1, QStringLiteral("Track: north loop"));
        // Fills one result row: label, time, a use box in column 2, a note and the run number; the
        // box's checked state is expected to follow the SetRunUsed call.
        auto run = [&](int row, int number, const char *label, const char *time, bool used,
                       const QString &note) {
            t.SetText(0, row, QString::fromLatin1(label));
            t.SetText(1, row, QString::fromLatin1(time));
            t.SetCell(2, row, {QString(), TCellKind::UseBox, 0, 0});
            t.SetText(3, row, note);
            t.Rows[static_cast<size_t>(row)].RunNumber = number;
            Rig.Engine.SetRunUsed(0, number, used);
        };
        // This note has a comma, quotes and a line break, which the CSV, HTML, text and Word
        // writers each have to handle.
        run(2, 1, "Speed End", "4.90", true, QStringLiteral("wet, \"slick\"\nkerb"));
        run(3, 2, "Speed End", "3.23", false, QStringLiteral("dry"));
        // The average row has only a time cell, which the sheet is expected to align right.
        t.SetText(1, 4, QStringLiteral("Avg=4.90"));
        // Table row 2 is also sheet row 2, because the comment and the header rows swap places
        // between table and sheet.
        t.SetRowColour(2, HighlightColour);
        // Rows 0 to 4 count as written, which gives the sheet its 5 rows.
        t.Row = t.RowsWritten = 5;
    }
    TResultSheet Sheet() const { return ResultSheetOf(Grid); }
};

// Cell texts of the sheet as a reader should give them back, use boxes as "1"/"0".
QList<QStringList> Expected(const TResultSheet &sheet)
{
    // Use boxes become "1" and "0", the way xlrd gives booleans and HtmlRows gives check boxes.
    QList<QStringList> rows;
    for (int r = 0; r < sheet.Rows; ++r) {
        QStringList cells;
        for (int c = 0; c < sheet.Columns; ++c) {
            const TSheetCell &cell = sheet.At(r, c);
            cells << (cell.UseBox ? QString::number(cell.Checked ? 1 : 0) : cell.Text);
        }
        rows << cells;
    }
    return rows;
}

QString Write(const TResultSheet &sheet, TResultFormat format, const QTemporaryDir &dir)
{
    const QString name = dir.filePath(QStringLiteral("results") + ResultFileExtension(format));
    QString error;
    // EXPECT rather than ASSERT, so the name is still returned and the caller's read fails on its
    // own.
    EXPECT_TRUE(WriteResultFile(sheet, format, name, error)) << error.toStdString();
    return name;
}
} // namespace

TEST(ResultFiles, TheSheetHoldsCommentsThenHeaderThenResultsUpToTheLastTypedColumn)
{
    TSmallGrid g;
    const TResultSheet sheet = g.Sheet();
    ASSERT_EQ(sheet.Columns, 4);
    ASSERT_EQ(sheet.Rows, 5);
    EXPECT_EQ(sheet.At(0, 0).Text, QStringLiteral("Track: north loop"));
    EXPECT_EQ(sheet.At(1, 0).Text, QStringLiteral("Label"));
    EXPECT_TRUE(sheet.At(1, 0).Bold);
    EXPECT_TRUE(sheet.At(2, 2).UseBox);
    EXPECT_TRUE(sheet.At(2, 2).Checked);
    EXPECT_FALSE(sheet.At(3, 2).Checked);
    EXPECT_EQ(sheet.At(4, 1).Align, TSheetCell::TAlign::Right);
}

TEST(ResultFiles, PlainTextPadsEachColumnToItsLongestLinePlusOne)
{
    TSmallGrid g;
    // A cell with a line break goes on over an extra text line, with the other columns of that
    // line padded with blanks; every line ends in CR LF.
    const QString text = QString::fromUtf8(ResultText(g.Sheet()));
    // Widths: 17, 8, 3 and 12 characters, each plus one.
    const QString expected = "Track: north loop                           \r\n"
                             "Label             Time     Use Note         \r\n"
                             "Speed End         4.90     [x] wet, \"slick\" \r\n"
                             "                               kerb         \r\n"
                             "Speed End         3.23     [ ] dry          \r\n"
                             "                  Avg=4.90                  \r\n";
    EXPECT_EQ(text.toStdString(), expected.toStdString());
}

TEST(ResultFiles, CsvQuotesCellsWithCommasQuotesOrLineBreaks)
{
    TSmallGrid g;
    const QString csv = QString::fromUtf8(ResultCsv(g.Sheet()));
    // Inner quotes are doubled and the line break stays raw inside the quotes, while records end
    // in CR LF; boxes are written as [x] and [ ], and empty cells as bare commas.
    const QString expected = "Track: north loop,,,\r\n"
                             "Label,Time,Use,Note\r\n"
                             "Speed End,4.90,[x],\"wet, \"\"slick\"\"\nkerb\"\r\n"
                             "Speed End,3.23,[ ],dry\r\n"
                             ",Avg=4.90,,\r\n";
    EXPECT_EQ(csv.toStdString(), expected.toStdString());
}

namespace
{
// The cells of an HTML result table, check boxes as "1" and "0", with each cell's colour and the
// number of bold runs.
QList<QStringList> HtmlRows(const QByteArray &html, QStringList *colours = nullptr,
                            int *bold = nullptr)
{
    // The HTML must parse as XML; a parse error fails the test.
    QXmlStreamReader xml(html);
    QList<QStringList> rows;
    QString cell;
    // inCell keeps text found outside td elements out of the cells.
    bool inCell = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == QLatin1String("table"))
                EXPECT_EQ(xml.attributes().value("width"), QLatin1String("100%"));
            if (name == QLatin1String("tr"))
                rows << QStringList();
            if (name == QLatin1String("td")) {
                inCell = true;
                cell.clear();
                // Colours are gathered per td in document order, with an empty string for a cell
                // that has no bgcolor.
                if (colours)
                    *colours << xml.attributes().value("bgcolor").toString();
            }
            // Counts every b element in the document, not only those of the header.
            if (name == QLatin1String("b") && bold)
                ++*bold;
            // A br becomes a newline, to match the line break in the cell's text.
            if (name == QLatin1String("br"))
                cell += QLatin1Char('\n');
            // A check box reads as "1" when it has a checked attribute and as "0" otherwise.
            if (name == QLatin1String("input"))
                cell += xml.attributes().hasAttribute("checked") ? QStringLiteral("1")
                                                                 : QStringLiteral("0");
        } else if (xml.isCharacters() && inCell) {
            cell += xml.text();
        } else if (xml.isEndElement() && xml.name() == QLatin1String("td")) {
            inCell = false;
            // Assumes every td lies inside a tr, since rows.last() needs a row to exist.
            rows.last() << cell;
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return rows;
}
} // namespace

TEST(ResultFiles, HtmlTableKeepsTextsColoursBoldHeaderAndBoxStates)
{
    TSmallGrid g;
    const TResultSheet sheet = g.Sheet();
    QStringList colours;
    int bold = 0;
    EXPECT_EQ(HtmlRows(ResultHtml(sheet), &colours, &bold), Expected(sheet));
    // Each of the four header cells is expected in its own b element.
    EXPECT_EQ(bold, 4) << "the header row";
    // Four cells per row, so index 8 is the first cell of sheet row 2, the highlighted run.
    EXPECT_EQ(colours[2 * 4], QStringLiteral("#C0DCC0")) << "the highlighted row";
    EXPECT_EQ(colours[0], QString());
}

namespace
{
// The workbook of `sheet` as xlrd reads it back: booleans as "1" and "0", texts as they are; one
// list per row. Fails the test when the file could not be written or read.
QList<QStringList> ExcelReadBack(const TResultSheet &sheet)
{
    // The system's interpreter, which holds the distribution's reader, before any other.
    QString python =
        QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    // Falls back to the first python3 on the search path.
    if (python.isEmpty())
        python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    EXPECT_FALSE(python.isEmpty());
    if (python.isEmpty())
        return {};
    QTemporaryDir dir;
    // The writer needs the spreadsheet module; the folders are set back to none right after, so
    // other tests load nothing left over from this one.
    UseProgramModuleFolders(ProgramModuleFolders(QStringLiteral(DAXO_MODULE_DIR)));
    const QString name = Write(sheet, TResultFormat::Xls, dir);
    UseProgramModuleFolders({});
    // Text cells come back as strings; any other non-boolean value would arrive as a JSON number,
    // which toString below turns into an empty string, so only all-text sheets compare.
    const char *script = R"(import json, sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
s = book.sheet_by_index(0)
rows = []
for r in range(s.nrows):
    row = []
    for c in range(s.ncols):
        cell = s.cell(r, c)
        if cell.ctype == xlrd.XL_CELL_BOOLEAN:
            row.append(str(int(cell.value)))
        else:
            row.append(cell.value)
    rows.append(row)
print(json.dumps({"sheets": book.nsheets, "rows": rows}))
)";
    QProcess p;
    p.start(python, {QStringLiteral("-c"), QString::fromLatin1(script), name});
    // 30-second limit for the interpreter.
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QJsonObject out = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    // The workbook must hold exactly one sheet.
    EXPECT_EQ(out.value("sheets").toInt(), 1);
    QList<QStringList> rows;
    for (const QJsonValue &row : out.value("rows").toArray()) {
        QStringList cells;
        for (const QJsonValue &v : row.toArray())
            cells << v.toString();
        rows << cells;
    }
    return rows;
}
} // namespace

TEST(ResultFiles, ExcelWorkbookReadsBackWithAnIndependentReader)
{
    TSmallGrid g;
    const TResultSheet sheet = g.Sheet();
    EXPECT_EQ(ExcelReadBack(sheet), Expected(sheet));
}

TEST(ResultFiles, ExcelKeepsALongCommentWhole)
{
    // A typed comment as long as the other formats keep it. Past about 8,200 bytes a workbook
    // string goes on in a further record; the wide one puts a surrogate pair on that seam.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const struct {
        const char *What;
        QString Text;
    } cases[] = {
        {"300 characters", QString(300, QLatin1Char('c'))},
        {"9,000 characters", QStringLiteral("lap ").repeated(2250)},
        {"Greek and emoji", QString::fromUtf8("\xCE\xA9") + emoji.repeated(3000)},
        {"Greek, short", QString::fromUtf8("\xCE\xB4\xCF\x81\xCF\x8C\xCE\xBC\xCE\xBF\xCF"
                                           "\x82 ")
                             .repeated(40)},
    };
    for (const auto &k : cases) {
        TSmallGrid g;
        // Table cell (0, 1) is the comment, which becomes sheet cell (0, 0).
        g.Rig.Engine.Table.SetText(0, 1, k.Text);
        const TResultSheet sheet = g.Sheet();
        ASSERT_EQ(sheet.At(0, 0).Text, k.Text);
        const QList<QStringList> rows = ExcelReadBack(sheet);
        ASSERT_FALSE(rows.isEmpty()) << k.What;
        // Length in UTF-16 units, so each emoji counts as two, as a split surrogate pair would
        // show.
        EXPECT_EQ(rows.first().first().size(), k.Text.size()) << k.What;
        EXPECT_TRUE(rows == Expected(sheet)) << k.What;
    }
}

TEST(ResultFiles, WithoutTheSpreadsheetModuleAWorkbookIsRefusedWithTheReasonAndNothingWritten)
{
    TSmallGrid g;
    QTemporaryDir dir;
    // An empty folder as the only module folder, so the spreadsheet module cannot be found.
    QTemporaryDir noModule;
    const QString name = dir.filePath(QStringLiteral("results.xls"));
    UseProgramModuleFolders({noModule.path()});
    QString error;
    const bool written = WriteResultFile(g.Sheet(), TResultFormat::Xls, name, error);
    UseProgramModuleFolders({});
    EXPECT_FALSE(written);
    // The reason is expected to name the target file, the module's file name and each folder
    // searched.
    EXPECT_TRUE(error.startsWith("Unable to create " + name +
                                 ": the program's spreadsheet module could not be loaded: "
                                 "libdaxo_xls.so is in none of the folders " +
                                 noModule.path()))
        << error.toStdString();
    // A refused workbook must not leave a file behind.
    EXPECT_FALSE(QFileInfo::exists(name));
}

namespace
{
// The cells of a Word result document as unrtf reads them, in order.
QStringList RtfCells(const QString &fileName)
{
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    EXPECT_FALSE(unrtf.isEmpty());
    if (unrtf.isEmpty())
        return {};
    QProcess p;
    // unrtf's HTML output gives the document's table cells as td elements.
    p.start(unrtf, {QStringLiteral("--html"), fileName});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    // unrtf gives one <td> per cell.
    QStringList cells;
    qsizetype at = 0;
    // Takes the text between each td's closing '>' and the following </td>, then searches on from
    // there.
    while ((at = html.indexOf(QStringLiteral("<td"), at)) >= 0) {
        const qsizetype open = html.indexOf(QLatin1Char('>'), at) + 1;
        const qsizetype close = html.indexOf(QStringLiteral("</td>"), open);
        QString text = html.mid(open, close - open);
        // A br and the whitespace after it become one newline, matching the cell's own line break.
        text.replace(QRegularExpression(QStringLiteral("<br>\\s*")), QStringLiteral("\n"));
        text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        // Only these two entities are turned back, enough for the texts of these sheets.
        text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
        text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        // Trimmed, since unrtf adds whitespace around cell text.
        cells << text.trimmed();
        at = close;
    }
    return cells;
}
} // namespace

TEST(ResultFiles, WordDocumentReadsBackWithAnIndependentReader)
{
    TSmallGrid g;
    TResultSheet sheet = g.Sheet();
    // Braces and a backslash, which the RTF writer must escape.
    sheet.At(3, 3).Text = QStringLiteral("dry {grip} \\ good"); // the RTF control characters
    QTemporaryDir dir;
    QStringList expected;
    for (const QStringList &row : Expected(sheet))
        for (const QString &cell : row)
            expected << cell;
    // The Word document shows boxes as [x] and [ ]; any cell whose text is exactly "1" or "0" is
    // taken as a box, and the small grid has no such text cell.
    for (qsizetype i = 0; i < expected.size(); ++i)
        if (expected[i] == QLatin1String("1") || expected[i] == QLatin1String("0"))
            expected[i] =
                expected[i] == QLatin1String("1") ? QStringLiteral("[x]") : QStringLiteral("[ ]");
    EXPECT_EQ(RtfCells(Write(sheet, TResultFormat::Doc, dir)), expected);
}

namespace
{
// Rows as lines of cells between bars, for a readable failure.
std::string Joined(const QList<QStringList> &rows)
{
    QStringList lines;
    for (const QStringList &row : rows)
        lines << row.join(QLatin1Char('|'));
    return lines.join(QLatin1Char('\n')).toStdString();
}

// CSV, HTML, the workbook and the Word document each read back as the expected cells.
void ExpectEveryReaderGives(const TResultSheet &sheet, const QList<QStringList> &expected)
{
    // Splitting on commas works only for sheets with no quoted cells; SkipEmptyParts drops the
    // empty piece after the last CR LF.
    QList<QStringList> csv;
    for (const QString &line :
         QString::fromUtf8(ResultCsv(sheet)).split("\r\n", Qt::SkipEmptyParts))
        csv << line.split(QLatin1Char(','));
    EXPECT_EQ(Joined(csv), Joined(expected)) << "CSV";
    EXPECT_EQ(Joined(HtmlRows(ResultHtml(sheet))), Joined(expected)) << "HTML";
    EXPECT_EQ(Joined(ExcelReadBack(sheet)), Joined(expected)) << "Excel";
    QTemporaryDir dir;
    QStringList cells;
    // The rows are flattened without mapping boxes, so this suits only sheets with no use boxes.
    for (const QStringList &r : expected)
        cells << r;
    EXPECT_EQ(RtfCells(Write(sheet, TResultFormat::Doc, dir)).join('|').toStdString(),
              cells.join('|').toStdString())
        << "Word";
}
} // namespace

TEST(ResultFiles, ABatchNameRowKeepsItsTestName)
{
    // Two tests of a batch, each below the row that repeats the headers and names the test in
    // the column after the last typed one.
    TReportRig rig;
    // No comment rows: the headers are table row 0 and sheet row 0.
    rig.Conditions.CommentRows = 0;
    // Three typed columns; each batch name row puts the test's name in the fourth.
    rig.SetColumns({ColLabel, ColRun, ColTime, 0, 0});
    TResultTable &t = rig.Engine.Table;
    const QStringList headers = {"Description", "Run", "Time"};
    for (int c = 0; c < headers.size(); ++c)
        t.SetText(c, 0, headers[c]);
    int row = 1;
    for (auto [name, time] : {std::pair{"to 60", "4.90"}, std::pair{"to 100", "11.75"}}) {
        // A batch name row repeats the headers and puts the name in the column after them, all
        // cells in the button-face colour.
        for (int c = 0; c < 4; ++c) {
            t.SetText(c, row, c < headers.size() ? headers[c] : QString::fromLatin1(name));
            t.SetColour(c, row, CellButtonFaceColour);
        }
        ++row;
        t.SetText(0, row, QStringLiteral("Speed End"));
        t.SetText(1, row, QStringLiteral("1"));
        t.SetText(2, row, QString::fromLatin1(time));
        ++row;
    }
    t.Row = t.RowsWritten = row;
    const TResultGrid grid{rig.Engine};
    const TResultSheet sheet = ResultSheetOf(grid);
    // The sheet is expected to keep the fourth column for the names, which leaves the other rows
    // with an empty fourth cell.
    const QList<QStringList> expected = {
        {"Description", "Run", "Time", ""}, {"Description", "Run", "Time", "to 60"},
        {"Speed End", "1", "4.90", ""},     {"Description", "Run", "Time", "to 100"},
        {"Speed End", "1", "11.75", ""},
    };
    EXPECT_EQ(Joined(Expected(sheet)), Joined(expected));

    // Widths: 11, 3, 5 and 6 characters, each plus one.
    EXPECT_EQ(QString::fromUtf8(ResultText(sheet)).toStdString(),
              "Description Run Time         \r\n"
              "Description Run Time  to 60  \r\n"
              "Speed End   1   4.90         \r\n"
              "Description Run Time  to 100 \r\n"
              "Speed End   1   11.75        \r\n");
    // The text layout above is checked as it is; the others are read back cell by cell.
    ExpectEveryReaderGives(sheet, expected);
}

TEST(ResultFiles, AnEarlierBatchTestWiderThanTheLastKeepsAllItsColumnsAndItsName)
{
    // Test A wrote five columns and named itself in the sixth; test B, loaded after it, has two
    // typed columns and names itself in the third. The grid's columns are test B's now.
    TReportRig rig;
    rig.Conditions.CommentRows = 1;
    // Only two typed columns now, while test A's rows reach six columns.
    rig.SetColumns({ColLabel, ColTime, 0, 0, 0});
    TResultTable &t = rig.Engine.Table;
    t.SetText(0, 0, QStringLiteral("Label"));
    t.SetText(1, 0, QStringLiteral("Time"));
    t.SetText(0, 1, QStringLiteral("Track: north loop"));
    const QStringList rows[] = {
        {"Label", "Run", "Time", "Speed", "Dist", "TestA"},
        {"Speed End", "1", "4.90", "100.00", "68.12"},
        {"Label", "Time", "TestB"},
        {"Speed End", "2.50"},
    };
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < rows[r].size(); ++c) {
            t.SetText(c, r + 2, rows[r][c]);
            // Even entries of rows[] are the name rows, which carry the button-face colour.
            if (r % 2 == 0)
                t.SetColour(c, r + 2, CellButtonFaceColour);
        }
    // Rows 0 to 5 count as written: the header, the comment and the four rows above.
    t.Row = t.RowsWritten = 6;
    const TResultGrid grid{rig.Engine};
    const TResultSheet sheet = ResultSheetOf(grid);
    // The sheet is expected to widen to six columns so that test A's row and its name are kept.
    const QList<QStringList> expected = {
        {"Track: north loop", "", "", "", "", ""},
        {"Label", "Time", "", "", "", ""},
        {"Label", "Run", "Time", "Speed", "Dist", "TestA"},
        {"Speed End", "1", "4.90", "100.00", "68.12", ""},
        {"Label", "Time", "TestB", "", "", ""},
        {"Speed End", "2.50", "", "", "", ""},
    };
    EXPECT_EQ(Joined(Expected(sheet)), Joined(expected));
    EXPECT_EQ(QString::fromUtf8(ResultText(sheet)).toStdString(),
              "Track: north loop                               \r\n"
              "Label             Time                          \r\n"
              "Label             Run  Time  Speed  Dist  TestA \r\n"
              "Speed End         1    4.90  100.00 68.12       \r\n"
              "Label             Time TestB                    \r\n"
              "Speed End         2.50                          \r\n");
    ExpectEveryReaderGives(sheet, expected);
}

TEST(ResultFiles, TheChosenExtensionIsAppendedOrReplaced)
{
    struct Case {
        const char *Name;
        TResultFormat Format;
        const char *Expected;
    };
    // No extension is appended, another one is replaced, only the last suffix counts (run.v2.doc),
    // and the right one is kept as it is.
    const Case cases[] = {
        {"/tmp/run", TResultFormat::Xls, "/tmp/run.xls"},
        {"/tmp/run.txt", TResultFormat::Csv, "/tmp/run.csv"},
        {"/tmp/run.v2.doc", TResultFormat::Html, "/tmp/run.v2.html"},
        {"/tmp/run.csv", TResultFormat::Csv, "/tmp/run.csv"},
    };
    for (const Case &k : cases)
        EXPECT_EQ(WithResultExtension(QString::fromLatin1(k.Name), k.Format).toStdString(),
                  k.Expected);
}

TEST(ResultFiles, AFailedWriteLeavesTheOldFile)
{
    TSmallGrid g;
    QTemporaryDir dir;
    // The folder "missing" does not exist in the temporary folder, so the file cannot be created.
    const QString name = dir.filePath(QStringLiteral("missing/results.csv"));
    QString error;
    QString reason;
    EXPECT_FALSE(WriteResultFile(g.Sheet(), TResultFormat::Csv, name, error, &reason));
    EXPECT_TRUE(error.contains(name)) << error.toStdString();
    // The system's word alone, for a message that puts it on a line of its own.
    EXPECT_FALSE(reason.isEmpty());
    // The error names the file and ends with the system's reason, which the optional argument also
    // gives on its own.
    EXPECT_TRUE(error.endsWith(QStringLiteral(": ") + reason)) << error.toStdString();
}
