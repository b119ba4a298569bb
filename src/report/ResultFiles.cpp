/*
 * Turns the result grid into a TResultSheet of plain cells, then writes that sheet as text, CSV,
 * HTML, RTF (the Doc format) or spreadsheet bytes. ResultSheetOf picks the rows (the comment rows,
 * then header row 0, then the visible data rows up to a chosen last row) and the columns. It
 * records each cell's text, colour, alignment, boldness and use-box state. Each writer formats
 * only what the sheet holds. WriteResultFile picks the writer for a format and writes its bytes
 * through TSaveFile, giving "Unable to create" plus the file name and reason when something fails.
 */
#include "report/ResultFiles.h"

#include "platform/SaveFile.h"
#include "report/ReportEngine.h"
#include "report/ReportTexts.h"
#include "report/ResultGrid.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>

// Text, and any value the switch does not list, falls through to ".txt".
QString ResultFileExtension(TResultFormat format)
{
    switch (format) {
    case TResultFormat::Csv:
        return QStringLiteral(".csv");
    case TResultFormat::Xls:
        return QStringLiteral(".xls");
    case TResultFormat::Html:
        return QStringLiteral(".html");
    case TResultFormat::Doc:
        return QStringLiteral(".doc");
    case TResultFormat::Text:
        break;
    }
    return QStringLiteral(".txt");
}

// Auto-save settings number their formats 0..4, and the cast adds one, so setting 0 becomes the
// enum value 1. Any number outside 0..4 gives Text, so an unknown setting still produces a file.
TResultFormat ResultFormatFromAutoSave(int format)
{
    return format >= 0 && format <= 4 ? static_cast<TResultFormat>(format + 1)
                                      : TResultFormat::Text;
}

// Only the last suffix is replaced: "run.txt" becomes "run.csv", "a.b.txt" becomes "a.b.csv", and
// "run" becomes "run.csv". A file name starting with a dot, such as ".results", is treated as
// having no suffix and becomes ".results.csv". A dot in a folder name is ignored, because the
// suffix comes from the file name alone.
QString WithResultExtension(const QString &name, TResultFormat format)
{
    const QFileInfo info(name);
    const QString suffix = info.suffix();
    QString base = name;
    if (!suffix.isEmpty() && !info.fileName().startsWith(QLatin1Char('.')))
        base.chop(suffix.size() + 1);
    return base + ResultFileExtension(format);
}

TResultSheet ResultSheetOf(const TResultGrid &grid, TSheetRows rows,
                           const std::vector<int> &hiddenRows)
{
    const TResultTable &t = grid.Table;
    const int typed = grid.TypedColumnCount();
    // Rows 1..comments are the comment rows above the first data row. Row 0 is the header.
    const int comments = grid.FirstDataRow() - 1;
    // The last row with text in the file's columns (and the one after, as the grid does).
    int lastText = 0;
    for (int r = 0; r < t.RowCount(); ++r)
        for (int c = 0; c <= typed && c < ResultColumnCount; ++c)
            if (!t.Text(c, r).isEmpty() || t.Cell(c, r).Kind == TCellKind::UseBox)
                lastText = r;
    // WithText keeps every row up to the last one holding text. The other choice stops at the row
    // before t.Row, but never above the comment rows and never past lastText. For example, with
    // lastText 40, t.Row 25 and 3 comment rows, lastRow is 24.
    int lastRow =
        rows == TSheetRows::WithText ? lastText : std::min(lastText, std::max(t.Row - 1, comments));
    // Speed-column tests without blank rows keep their summary rows below the next test's row;
    // the file holds them as the grid shows them.
    const auto summaryRow = [&](int r) {
        for (int c = 0; c < typed && c < ResultColumnCount; ++c)
            if (IsSummaryText(t.Text(c, r)))
                return true;
        return false;
    };
    // The cut then grows over summary rows that directly follow it. For example, if lastRow is 24
    // and rows 25 and 26 hold "Avg=" and "StDv=" texts, lastRow becomes 26. Growth stops at the
    // first row without a summary text.
    while (lastRow < lastText && lastRow >= t.Row - 1 && summaryRow(lastRow + 1))
        ++lastRow;

    // The header goes after the comment rows. With 2 comment rows the order starts 1, 2, 0, 3, 4.
    // Hidden rows are dropped only among the data rows, never among the comment rows or the
    // header.
    std::vector<int> order;
    for (int r = 1; r <= comments; ++r)
        order.push_back(r);
    order.push_back(0);
    for (int r = comments + 1; r <= lastRow; ++r)
        if (std::find(hiddenRows.begin(), hiddenRows.end(), r) == hiddenRows.end())
            order.push_back(r);

    // A batch test's separator rows name their test in the first column without a header, the
    // one after the typed columns. The typed columns are those of the test loaded last: an
    // earlier test of the batch may have written its results and its name further right. Text
    // of any result row is kept, so the file holds what the grid shows.
    int columns = typed;
    // Only data rows can widen the sheet, because r > comments excludes the header and the comment
    // rows.
    for (const int r : order)
        if (r > comments)
            for (int c = columns; c < ResultColumnCount; ++c)
                if (!t.Text(c, r).isEmpty() || t.Cell(c, r).Kind == TCellKind::UseBox)
                    columns = c + 1;

    TResultSheet sheet;
    sheet.Columns = columns;
    // With no columns the sheet also gets no rows, so an empty grid yields a sheet with no cells,
    // and each writer produces only its fixed framing.
    sheet.Rows = columns > 0 ? static_cast<int>(order.size()) : 0;
    sheet.Cells.resize(static_cast<size_t>(sheet.Rows) * static_cast<size_t>(columns));
    for (int i = 0; i < sheet.Rows; ++i) {
        const int r = order[static_cast<size_t>(i)];
        for (int c = 0; c < columns; ++c) {
            const TGridCell &cell = t.Cell(c, r);
            TSheetCell &out = sheet.At(i, c);
            out.Colour = t.Colour(c, r);
            // A use box keeps no text; its ticked state is read from the grid by row, and it is
            // centred in every format.
            if (cell.Kind == TCellKind::UseBox) {
                out.UseBox = true;
                out.Checked = grid.UseBoxChecked(r);
                out.Align = TSheetCell::TAlign::Centre;
                continue;
            }
            out.Text = cell.Text;
            // Alignment is decided in order: the header is bold and centred, summary texts are
            // right-aligned, and button-face cells are centred. Any other cell keeps the default
            // alignment of TSheetCell.
            if (r == 0) {
                out.Bold = true;
                out.Align = TSheetCell::TAlign::Centre;
            } else if (IsSummaryText(out.Text)) {
                out.Align = TSheetCell::TAlign::Right;
            } else if (out.Colour == CellButtonFaceColour) {
                out.Align = TSheetCell::TAlign::Centre;
            }
        }
    }
    return sheet;
}

namespace
{
// Each line of the text and CSV output ends with CR LF, whatever the platform.
const QString kCrLf = QStringLiteral("\r\n");

QString BoxText(const TSheetCell &cell)
{
    // Text and CSV output show a use box as "[x]" or "[ ]".
    return cell.Checked ? QStringLiteral("[x]") : QStringLiteral("[ ]");
}

QString PlainText(const TSheetCell &cell)
{
    return cell.UseBox ? BoxText(cell) : cell.Text;
}

// Both CR LF and a lone CR become LF before splitting. For example, "a\r\nb\rc" gives "a", "b" and
// "c", and an empty cell gives one empty line.
QStringList CellLines(const TSheetCell &cell)
{
    QString text = PlainText(cell);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.split(QLatin1Char('\n'));
}

QString HtmlEscaped(const QString &text)
{
    // Escaping happens first so that the inserted "<br/>" tags survive. CR LF is replaced before
    // lone LF so that it gives one break, not two; a lone CR stays in the text.
    QString out = text.toHtmlEscaped();
    out.replace(QStringLiteral("\r\n"), QStringLiteral("<br/>"));
    out.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
    return out;
}

// Button face and window as the grid shows them on a light desktop.
QString HtmlColour(TCellColour colour)
{
    // Window returns an empty string, so those cells get no bgcolor and show the page's default.
    switch (colour.Role) {
    case TCellColour::TRole::ButtonFace:
        return QStringLiteral("#F0F0F0");
    case TCellColour::TRole::Rgb:
        // The value is written as six hex digits, zero-padded and uppercase. For example, 0xFF00
        // becomes "#00FF00".
        return QStringLiteral("#%1").arg(colour.Rgb, 6, 16, QLatin1Char('0')).toUpper();
    case TCellColour::TRole::Window:
        break;
    }
    return {};
}

QString RtfEscaped(const QString &text)
{
    QString out;
    for (const QChar ch : text) {
        const ushort u = ch.unicode();
        // Backslash and braces are RTF control characters and get a leading backslash. LF becomes
        // a line break and CR is dropped, so CR LF gives a single break.
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('{') || ch == QLatin1Char('}')) {
            out += QLatin1Char('\\');
            out += ch;
        } else if (ch == QLatin1Char('\n')) {
            out += QStringLiteral("\\line ");
        } else if (ch == QLatin1Char('\r')) {
            continue;
        } else if (u < 0x80) {
            out += ch;
        } else {
            out += QStringLiteral("\\u%1?").arg(static_cast<short>(u));
        }
    }
    return out;
}
} // namespace

QByteArray ResultText(const TResultSheet &sheet)
{
    // The first pass finds each column's widest line across all rows, measured in UTF-16 units, so
    // that the columns line up.
    std::vector<int> widths(static_cast<size_t>(sheet.Columns), 0);
    for (int r = 0; r < sheet.Rows; ++r)
        for (int c = 0; c < sheet.Columns; ++c)
            for (const QString &line : CellLines(sheet.At(r, c)))
                widths[static_cast<size_t>(c)] =
                    std::max(widths[static_cast<size_t>(c)], static_cast<int>(line.size()));
    QString out;
    for (int r = 0; r < sheet.Rows; ++r) {
        std::vector<QStringList> lines;
        int height = 1;
        for (int c = 0; c < sheet.Columns; ++c) {
            lines.push_back(CellLines(sheet.At(r, c)));
            height = std::max(height, static_cast<int>(lines.back().size()));
        }
        // A row takes as many output lines as its tallest cell has; shorter cells are padded with
        // blank lines.
        for (int k = 0; k < height; ++k) {
            QString line;
            for (int c = 0; c < sheet.Columns; ++c) {
                const QStringList &cell = lines[static_cast<size_t>(c)];
                const QString part = k < cell.size() ? cell[k] : QString();
                // Each part is padded to its column's width plus one, so at least one space
                // separates columns. For example, with width 5, "ab" becomes "ab" followed by four
                // spaces. Trailing spaces are kept.
                line += part.leftJustified(widths[static_cast<size_t>(c)] + 1, QLatin1Char(' '));
            }
            out += line + kCrLf;
        }
    }
    return out.toUtf8();
}

QByteArray ResultCsv(const TResultSheet &sheet)
{
    QString out;
    for (int r = 0; r < sheet.Rows; ++r) {
        QStringList cells;
        for (int c = 0; c < sheet.Columns; ++c) {
            QString text = PlainText(sheet.At(r, c));
            // A cell is quoted only when it holds a comma, a quote, CR or LF, and inner quotes are
            // doubled. For example, He said "hi" becomes "He said ""hi""". Leading and trailing
            // spaces are left unquoted.
            if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
                text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
                text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
                text = QLatin1Char('"') + text + QLatin1Char('"');
            }
            cells << text;
        }
        out += cells.join(QLatin1Char(',')) + kCrLf;
    }
    return out.toUtf8();
}

QByteArray ResultHtml(const TResultSheet &sheet)
{
    // The page declares UTF-8, which matches the toUtf8 call at the end.
    QString out = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\"/>\n"
                                 "</head>\n<body>\n<table width=\"100%\" border=\"1\" "
                                 "cellspacing=\"0\" cellpadding=\"2\">\n");
    for (int r = 0; r < sheet.Rows; ++r) {
        out += QStringLiteral("<tr>");
        for (int c = 0; c < sheet.Columns; ++c) {
            const TSheetCell &cell = sheet.At(r, c);
            out += QStringLiteral("<td");
            const QString colour = HtmlColour(cell.Colour);
            if (!colour.isEmpty())
                out += QStringLiteral(" bgcolor=\"%1\"").arg(colour);
            if (cell.Align == TSheetCell::TAlign::Right)
                out += QStringLiteral(" align=\"right\"");
            else if (cell.Align == TSheetCell::TAlign::Centre)
                out += QStringLiteral(" align=\"center\"");
            out += QLatin1Char('>');
            // A use box is written as a disabled checkbox, so the file shows its state but cannot
            // change it. Bold is applied around either kind of body.
            QString body =
                cell.UseBox
                    ? (cell.Checked ? QStringLiteral("<input type=\"checkbox\" checked=\"checked\" "
                                                     "disabled=\"disabled\"/>")
                                    : QStringLiteral("<input type=\"checkbox\" "
                                                     "disabled=\"disabled\"/>"))
                    : HtmlEscaped(cell.Text);
            if (cell.Bold)
                body = QStringLiteral("<b>") + body + QStringLiteral("</b>");
            out += body + QStringLiteral("</td>");
        }
        out += QStringLiteral("</tr>\n");
    }
    out += QStringLiteral("</table>\n</body>\n</html>\n");
    return out.toUtf8();
}

QByteArray ResultRtf(const TResultSheet &sheet)
{
    QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss "
                                 "Arial;}}\n\\fs18\n");
    constexpr int kTwipsPerColumn = 1200;
    for (int r = 0; r < sheet.Rows; ++r) {
        out += QStringLiteral("\\trowd\\trgaph60");
        for (int c = 0; c < sheet.Columns; ++c)
            out += QStringLiteral("\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs"
                                  "\\cellx%1")
                       .arg((c + 1) * kTwipsPerColumn);
        out += QLatin1Char('\n');
        for (int c = 0; c < sheet.Columns; ++c) {
            const TSheetCell &cell = sheet.At(r, c);
            out += QStringLiteral("\\pard\\intbl");
            if (cell.Align == TSheetCell::TAlign::Right)
                out += QStringLiteral("\\qr");
            else if (cell.Align == TSheetCell::TAlign::Centre)
                out += QStringLiteral("\\qc");
            out += QLatin1Char(' ');
            const QString text = RtfEscaped(PlainText(cell));
            out += cell.Bold ? QStringLiteral("{\\b ") + text + QLatin1Char('}') : text;
            out += QStringLiteral("\\cell\n");
        }
        out += QStringLiteral("\\row\n");
    }
    out += QStringLiteral("\\pard\n}\n");
    // Latin-1 encoding loses nothing here, because the escaping leaves only ASCII.
    return out.toLatin1();
}

bool WriteResultFile(const TResultSheet &sheet, TResultFormat format, const QString &fileName,
                     QString &error, QString *reason)
{
    QByteArray bytes;
    switch (format) {
    case TResultFormat::Text:
        bytes = ResultText(sheet);
        break;
    case TResultFormat::Csv:
        bytes = ResultCsv(sheet);
        break;
    case TResultFormat::Xls: {
        QString why;
        // An empty result from ResultXls counts as failure. The function then returns before any
        // file is opened, so no file is created or replaced, and the error carries ResultXls's
        // reason when it gives one.
        bytes = ResultXls(sheet, &why);
        if (bytes.isEmpty()) {
            error = ReportText("IDS_CANTCREATE") + QLatin1Char(' ') + fileName;
            if (!why.isEmpty())
                error += QStringLiteral(": ") + why;
            if (reason)
                *reason = why;
            return false;
        }
        break;
    }
    case TResultFormat::Html:
        bytes = ResultHtml(sheet);
        break;
    case TResultFormat::Doc:
        bytes = ResultRtf(sheet);
        break;
    }
    TSaveFile file(fileName);
    // The write fails if opening fails, if fewer bytes are written than were produced, or if
    // commit fails. The error then reads "Unable to create" in the current language, plus the file
    // name and TSaveFile's message. `reason`, when given, is set only on failure, and `error` is
    // left untouched on success.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        error = ReportText("IDS_CANTCREATE") + QLatin1Char(' ') + fileName + QStringLiteral(": ") +
                file.errorString();
        if (reason)
            *reason = file.errorString();
        return false;
    }
    return true;
}
