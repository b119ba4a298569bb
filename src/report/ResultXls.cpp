// The Excel result file: a BIFF8 workbook stream with one worksheet, in an OLE2 compound
// document built by libgsf in the spreadsheet module (report/CompoundDocument.h). Only the records
// a reader needs are written: the globals (code page, window, fonts, the sixteen style formats and
// one cell format, the sheet's directory entry, the shared strings) and the sheet (dimensions, one
// LABELSST per text cell, BOOLERR for the use boxes, its window). Cell texts go through the
// shared-string table because a LABEL record holds only 255 characters; a shared string holds
// what an Excel cell can, as the other result formats keep the whole text.
#include "report/ResultFiles.h"

#include <QLoggingCategory>

#include "platform/ProgramModules.h"
#include "report/CompoundDocument.h"
#include "report/ReportTexts.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cstdint>

Q_LOGGING_CATEGORY(lcResultXls, "report.xls")

namespace
{
class TRecords
{
public:
    QByteArray Bytes;

    void U8(int v) { Bytes.append(static_cast<char>(v & 0xFF)); }
    void U16(int v)
    {
        U8(v);
        U8(v >> 8);
    }
    void U32(uint32_t v)
    {
        U16(static_cast<int>(v & 0xFFFF));
        U16(static_cast<int>(v >> 16));
    }
    // Starts a record; End fills in its length.
    void Begin(int type)
    {
        U16(type);
        FLengthAt = Bytes.size();
        U16(0);
    }
    void End()
    {
        const auto length = Bytes.size() - FLengthAt - 2;
        Bytes[FLengthAt] = static_cast<char>(length & 0xFF);
        Bytes[FLengthAt + 1] = static_cast<char>((length >> 8) & 0xFF);
    }
    // Bytes of the open record after its header.
    qsizetype RecordSize() const { return Bytes.size() - FLengthAt - 2; }
    void Raw(std::initializer_list<int> bytes)
    {
        for (int b : bytes)
            U8(b);
    }
    // The characters of a BIFF8 string after its length: compressed when every one fits a byte.
    void Chars(const QString &text)
    {
        const bool wide = Wide(text);
        U8(wide ? 1 : 0);
        Units(text, 0, text.size(), wide);
    }
    void Units(const QString &text, qsizetype from, qsizetype count, bool wide)
    {
        for (qsizetype i = from; i < from + count; ++i) {
            if (wide)
                U16(text[i].unicode());
            else
                U8(text[i].unicode());
        }
    }
    static bool Wide(const QString &text)
    {
        return std::any_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() > 0xFF; });
    }

private:
    qsizetype FLengthAt = 0;
};

constexpr int kBof = 0x0809;
constexpr int kEof = 0x000A;
constexpr int kCellXf = 15;
constexpr int kSst = 0x00FC;
constexpr int kContinue = 0x003C;
constexpr int kExtSst = 0x00FF;
constexpr int kLabelSst = 0x00FD;
constexpr qsizetype kMaxRecordData = 8224;
constexpr qsizetype kMaxCellText = 32767; // what an Excel cell holds

// A text longer than a cell holds is cut, never between the halves of a surrogate pair.
QString CellText(const QString &text)
{
    if (text.size() <= kMaxCellText)
        return text;
    qsizetype keep = kMaxCellText;
    if (text[keep - 1].isHighSurrogate())
        --keep;
    return text.left(keep);
}

// The sheet's texts, each once, in the order the cells use them.
struct TSharedStrings {
    QStringList Strings;
    QHash<QString, uint32_t> Index;
    uint32_t References = 0;

    uint32_t Add(const QString &text)
    {
        ++References;
        const auto at = Index.constFind(text);
        if (at != Index.constEnd())
            return *at;
        const auto index = static_cast<uint32_t>(Strings.size());
        Index.insert(text, index);
        Strings << text;
        return index;
    }
};

// The SST record, with CONTINUE records where it outgrows one record, and the EXTSST that points
// into it every few strings. A string's length and flags stay in one record, and so do both
// halves of a surrogate pair; a string carried on into a CONTINUE starts it with its flags again.
void SharedStringTable(TRecords &w, const TSharedStrings &table)
{
    const auto count = static_cast<qsizetype>(table.Strings.size());
    const qsizetype perBucket = std::max<qsizetype>(8, (count + 127) / 128);
    std::vector<std::pair<uint32_t, int>> buckets; // stream position, offset in its record
    qsizetype recordAt = w.Bytes.size();
    const auto next = [&] {
        w.End();
        recordAt = w.Bytes.size();
        w.Begin(kContinue);
    };
    const auto room = [&] { return kMaxRecordData - w.RecordSize(); };
    w.Begin(kSst);
    w.U32(table.References);
    w.U32(static_cast<uint32_t>(count));
    for (qsizetype s = 0; s < count; ++s) {
        const QString &text = table.Strings[s];
        const bool wide = TRecords::Wide(text);
        const qsizetype unit = wide ? 2 : 1;
        if (room() < 3 + 2 * unit)
            next();
        if (s % perBucket == 0)
            buckets.emplace_back(static_cast<uint32_t>(w.Bytes.size()),
                                 static_cast<int>(w.Bytes.size() - recordAt));
        w.U16(static_cast<int>(text.size()));
        w.U8(wide ? 1 : 0);
        qsizetype done = 0;
        for (;;) {
            qsizetype n = std::min(text.size() - done, room() / unit);
            if (done + n < text.size() && n > 0 && text[done + n - 1].isHighSurrogate())
                --n;
            w.Units(text, done, n, wide);
            done += n;
            if (done == text.size())
                break;
            next();
            w.U8(wide ? 1 : 0);
        }
    }
    w.End();
    w.Begin(kExtSst);
    w.U16(static_cast<int>(perBucket));
    for (const auto &[position, offset] : buckets) {
        w.U32(position);
        w.U16(offset);
        w.U16(0);
    }
    w.End();
}

void Bof(TRecords &w, int kind)
{
    w.Begin(kBof);
    w.U16(0x0600);
    w.U16(kind);
    w.U16(0x0DBB);
    w.U16(0x07CC);
    w.U32(0);
    w.U32(6);
    w.End();
}

void Font(TRecords &w, bool bold)
{
    w.Begin(0x0031);
    w.U16(200); // 10 pt
    w.U16(0);
    w.U16(0x7FFF);
    w.U16(bold ? 700 : 400);
    w.U16(0);
    w.Raw({0, 0, 0, 0});
    const QString name = QStringLiteral("Arial");
    w.U8(static_cast<int>(name.size()));
    w.Chars(name);
    w.End();
}

void Xf(TRecords &w, bool style)
{
    w.Begin(0x00E0);
    w.U16(0);                       // font
    w.U16(0);                       // number format
    w.U16(style ? 0xFFF5 : 0x0001); // style XF / cell XF with parent 0, locked
    w.Raw({0x20, 0x00, 0x00, style ? 0xF4 : 0x00});
    w.U32(0);
    w.U32(0);
    w.U16(0x20C0);
    w.End();
}

QByteArray WorkbookStream(const TResultSheet &sheet)
{
    const int rows = std::min(sheet.Rows, 65536);
    TSharedStrings strings;
    std::vector<uint32_t> cellString(sheet.Cells.size(), 0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < sheet.Columns; ++c) {
            const TSheetCell &cell = sheet.At(r, c);
            if (!cell.UseBox && !cell.Text.isEmpty())
                cellString[static_cast<size_t>(r) * static_cast<size_t>(sheet.Columns) +
                           static_cast<size_t>(c)] = strings.Add(CellText(cell.Text));
        }

    TRecords w;
    Bof(w, 0x0005);
    w.Begin(0x0042); // code page: UTF-16
    w.U16(1200);
    w.End();
    w.Begin(0x003D); // window
    w.Raw({0, 0, 0, 0});
    w.U16(0x3000);
    w.U16(0x1E00);
    w.U16(0x0038);
    w.U16(0);
    w.U16(0);
    w.U16(1);
    w.U16(0x0258);
    w.End();
    w.Begin(0x0022); // 1900 date system
    w.U16(0);
    w.End();
    for (int i = 0; i < 4; ++i)
        Font(w, false);
    Font(w, true);
    for (int i = 0; i < 15; ++i)
        Xf(w, true);
    Xf(w, false);
    w.Begin(0x0293); // the built-in "Normal" style
    w.U16(0x8000);
    w.U8(0);
    w.U8(0xFF);
    w.End();
    w.Begin(0x0085); // the sheet's directory entry
    const qsizetype sheetOffsetAt = w.Bytes.size();
    w.U32(0);
    w.U16(0);
    const QString name = QStringLiteral("Results");
    w.U8(static_cast<int>(name.size()));
    w.Chars(name);
    w.End();
    SharedStringTable(w, strings);
    w.Begin(kEof);
    w.End();

    const auto sheetOffset = static_cast<uint32_t>(w.Bytes.size());
    for (int i = 0; i < 4; ++i)
        w.Bytes[sheetOffsetAt + i] = static_cast<char>((sheetOffset >> (8 * i)) & 0xFF);
    Bof(w, 0x0010);
    w.Begin(0x0200); // dimensions
    w.U32(0);
    w.U32(static_cast<uint32_t>(sheet.Rows));
    w.U16(0);
    w.U16(sheet.Columns);
    w.U16(0);
    w.End();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < sheet.Columns; ++c) {
            const TSheetCell &cell = sheet.At(r, c);
            if (cell.UseBox) {
                w.Begin(0x0205);
                w.U16(r);
                w.U16(c);
                w.U16(kCellXf);
                w.U8(cell.Checked ? 1 : 0);
                w.U8(0);
                w.End();
                continue;
            }
            if (cell.Text.isEmpty())
                continue;
            w.Begin(kLabelSst);
            w.U16(r);
            w.U16(c);
            w.U16(kCellXf);
            w.U32(cellString[static_cast<size_t>(r) * static_cast<size_t>(sheet.Columns) +
                             static_cast<size_t>(c)]);
            w.End();
        }
    }
    w.Begin(0x023E); // sheet window
    w.U16(0x06B6);
    w.U16(0);
    w.U16(0);
    w.U16(64);
    w.U16(0);
    w.U16(0);
    w.U16(0);
    w.U32(0);
    w.End();
    w.Begin(kEof);
    w.End();
    // A workbook below the container's small-stream size lands in the mini stream, which
    // some spreadsheet programs refuse.
    if (w.Bytes.size() < 4096)
        w.Bytes.append(QByteArray(4096 - w.Bytes.size(), '\0'));
    return w.Bytes;
}
} // namespace

QByteArray ResultXls(const TResultSheet &sheet, QString *why)
{
    QString reason;
    const auto build = reinterpret_cast<TCompoundDocumentFunction>(ResolveModuleEntry(
        ProgramModuleFolders(), XlsModuleFileName, CompoundDocumentEntryName, reason));
    if (!build) {
        if (why)
            *why = ReportText("IDS_NOXLSMODULE") + reason;
        return {};
    }
    const QByteArray stream = WorkbookStream(sheet);
    QByteArray out;
    const auto sink = [](void *context, const unsigned char *bytes, std::size_t size) {
        *static_cast<QByteArray *>(context) =
            QByteArray(reinterpret_cast<const char *>(bytes), static_cast<qsizetype>(size));
    };
    if (!build("Workbook", reinterpret_cast<const unsigned char *>(stream.constData()),
               static_cast<std::size_t>(stream.size()), &out, sink)) {
        qCWarning(lcResultXls) << "no compound document";
        return {};
    }
    return out;
}
