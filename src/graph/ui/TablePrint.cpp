/*
 * Prints a table widget as ruled cells, one line per visible row. A first pass sizes each column
 * to its widest single-column cell plus 8 units, with 8 as the minimum. The second pass draws the
 * rows top-down, starts a new page when the next row would pass the page bottom, and centres the
 * table when it is narrower than the page. Text starting with '<' is printed as the plain text of
 * its mark-up. The two-argument overload opens a painter itself, while the four-argument one draws
 * with the caller's painter inside the given rectangle.
 */
#include "graph/ui/TablePrint.h"

#include <QPainter>
#include <QPrinter>
#include <QTableWidget>
#include <QTextDocument>

#include <algorithm>
#include <vector>

namespace
{
// Cells may hold the grid's heading mark-up; the printed text is the plain one.
QString PlainText(const QString &text)
{
    // Only text that starts with '<' is parsed as mark-up; anything else is returned unchanged.
    if (!text.startsWith(QLatin1Char('<')))
        return text;
    QTextDocument doc;
    doc.setHtml(text);
    return doc.toPlainText();
}
} // namespace

void PrintTable(const QTableWidget &table, QPrinter &printer)
{
    QPainter painter(&printer);
    // An inactive painter means the printer could not begin, and nothing is printed.
    if (!painter.isActive())
        return;
    PrintTable(table, printer, painter, painter.viewport());
}

void PrintTable(const QTableWidget &table, QPrinter &printer, QPainter &painter, const QRect &page)
{
    const QFontMetrics metrics(painter.font());
    std::vector<int> widths(static_cast<size_t>(table.columnCount()), 0);
    // Cells spanning several columns are left out of the measuring, so a merged heading does not
    // widen the column it starts in. Hidden rows are measured too.
    for (int row = 0; row < table.rowCount(); ++row)
        for (int col = 0; col < table.columnCount(); ++col)
            if (const QTableWidgetItem *item = table.item(row, col);
                item && table.columnSpan(row, col) == 1)
                widths[static_cast<size_t>(col)] =
                    std::max(widths[static_cast<size_t>(col)],
                             metrics.horizontalAdvance(PlainText(item->text())) + 8);
    int total = 0;
    for (int &w : widths)
        total += w = std::max(w, 8);
    const int lineHeight = metrics.height() + 4;
    // A table wider than the page starts at the page's left edge.
    const int left = page.left() + std::max(0, (page.width() - total) / 2);
    int y = page.top();
    for (int row = 0; row < table.rowCount(); ++row) {
        if (table.isRowHidden(row))
            continue;
        // The test comes before the row is drawn, so a row that would cross the bottom moves whole
        // to the next page.
        if (y + lineHeight > page.bottom()) {
            printer.newPage();
            y = page.top();
        }
        int x = left;
        for (int col = 0; col < table.columnCount();) {
            // A span of 3 at column 1 gives a cell as wide as columns 1, 2 and 3, and the loop
            // continues at column 4.
            const int span = std::max(table.columnSpan(row, col), 1);
            int width = 0;
            for (int k = col; k < col + span && k < table.columnCount(); ++k)
                width += widths[static_cast<size_t>(k)];
            const QRect cell(x, y, width, lineHeight);
            painter.drawRect(cell);
            // A merged row shows the text of whichever of its cells holds one.
            QString text;
            for (int k = col; k < col + span && text.isEmpty(); ++k)
                if (const QTableWidgetItem *item = table.item(row, k))
                    text = PlainText(item->text());
            // The text is inset 4 units from each side. Merged cells are centred and single cells
            // are left-aligned.
            painter.drawText(cell.adjusted(4, 0, -4, 0),
                             Qt::AlignVCenter | (span > 1 ? Qt::AlignHCenter : Qt::AlignLeft),
                             text);
            x += width;
            col += span;
        }
        y += lineHeight;
    }
}
