#pragma once
// The result files: the report grid as plain text, CSV, an Excel 97-2003 workbook, an HTML table
// or a Word-readable RTF document. A file holds the comment rows first, then the header row, then
// the result rows, over the columns up to the last one with a type and the column after it when a
// batch test named its tests there; use boxes keep their state.
//
// Every writer goes through TSaveFile: a failed write leaves what was there. The caller decides
// about replacing an existing file (ask, or take the next free autosave index).
#include "report/ResultTable.h"

#include <QByteArray>
#include <QString>

#include <vector>

class TResultGrid;

enum class TResultFormat { Text = 1, Csv = 2, Xls = 3, Html = 4, Doc = 5 };

// ".txt", ".csv", ".xls", ".html", ".doc".
QString ResultFileExtension(TResultFormat format);
// The autosave format number (0 .txt .. 4 .doc) as a result format; others give text.
TResultFormat ResultFormatFromAutoSave(int format);
// `name` with the format's extension: appended when it has none, replaced otherwise.
QString WithResultExtension(const QString &name, TResultFormat format);

struct TSheetCell {
    enum class TAlign : uint8_t { Left, Right, Centre };
    QString Text;
    bool UseBox = false;
    bool Checked = false;
    bool Bold = false;
    TAlign Align = TAlign::Left;
    TCellColour Colour;
};

struct TResultSheet {
    int Rows = 0;
    int Columns = 0;
    std::vector<TSheetCell> Cells; // row-major
    TSheetCell &At(int row, int column)
    {
        return Cells[static_cast<size_t>(row) * static_cast<size_t>(Columns) +
                     static_cast<size_t>(column)];
    }
    const TSheetCell &At(int row, int column) const
    {
        return Cells[static_cast<size_t>(row) * static_cast<size_t>(Columns) +
                     static_cast<size_t>(column)];
    }
};

// Which rows a result file takes: a save by hand the rows written so far, an autosave every
// row holding text. An autosave runs while the test's own row is still the current one (a
// test with speed columns writes into it, and its average rows below it).
enum class TSheetRows { Written, WithText };

// What a result file of the grid holds, in file order. Rows the view hides (`hiddenRows`, table
// rows: the un-ticked runs the user took out of sight) stay out of the file, as out of print.
TResultSheet ResultSheetOf(const TResultGrid &grid, TSheetRows rows = TSheetRows::Written,
                           const std::vector<int> &hiddenRows = {});

QByteArray ResultText(const TResultSheet &sheet);
QByteArray ResultCsv(const TResultSheet &sheet);
QByteArray ResultHtml(const TResultSheet &sheet);
QByteArray ResultRtf(const TResultSheet &sheet);
// A BIFF8 workbook with one sheet in an OLE2 compound document; empty when the container could
// not be built, with the user's message in `why` when the spreadsheet module is missing.
QByteArray ResultXls(const TResultSheet &sheet, QString *why = nullptr);

// Writes `sheet` to `fileName` in `format`; false with `error` set when it could not, and
// `reason` (when given) set to the system's word alone, empty when there is none.
bool WriteResultFile(const TResultSheet &sheet, TResultFormat format, const QString &fileName,
                     QString &error, QString *reason = nullptr);
