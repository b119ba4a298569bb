/*
 * Converts between the stored memory-store records and the form records the two windows edit.
 * MemoryStoreFormOf fills a form and keeps a copy of every field as shown. ApplyMemoryStoreForms
 * later compares each field with that copy, so only the user's edits reach the stores.
 * ApplyAssignStore writes one store outright and can mark a result column as averaged.
 * MemoryStoreCaptureOf is the one encoding of the check boxes into capture bits, used both when a
 * form is filled and when it is applied.
 */
#include "report/MemoryStoreEdits.h"

#include "platform/NumberFormat.h"
#include "report/ResultTable.h"

TMemoryStoreForm MemoryStoreFormOf(const TMemoryStore &store)
{
    TMemoryStoreForm f;
    f.Name = f.ShownName = store.Name;
    // Three decimals with the point swapped for DecimalSeparator(): 2.5 becomes "2.500", or
    // "2,500" where the separator is a comma.
    f.Value = QString::number(store.Value, 'f', 3)
                  .replace(QLatin1Char('.'), QLatin1Char(DecimalSeparator()));
    f.ShownValue = f.Value;
    f.Column = f.ShownColumn = store.CapturedColumn;
    f.Start = store.CaptureFlags & TMemoryStore::AtStart;
    f.End = store.CaptureFlags & TMemoryStore::AtEnd;
    f.Line = store.CaptureFlags & TMemoryStore::AtLine;
    f.ColumnAverage = store.CaptureFlags & TMemoryStore::ColumnAverage;
    // The shown capture is worked out by the same function the apply step uses. Unchanged boxes
    // therefore compare equal even when the stored flags combine ColumnAverage with other bits,
    // and the store keeps its own flags.
    f.ShownCapture = MemoryStoreCaptureOf(f);
    return f;
}

std::uint8_t MemoryStoreCaptureOf(const TMemoryStoreForm &f)
{
    if (f.ColumnAverage)
        return TMemoryStore::ColumnAverage;
    return static_cast<std::uint8_t>((f.Start ? TMemoryStore::AtStart : 0) |
                                     (f.End ? TMemoryStore::AtEnd : 0) |
                                     (f.Line ? TMemoryStore::AtLine : 0));
}

int ApplyMemoryStoreForms(TMemoryStoreSet &stores, const TMemoryStoreForms &forms)
{
    for (int n = 1; n <= MemoryStoreCount; ++n) {
        const TMemoryStoreForm &f = forms[static_cast<size_t>(n - 1)];
        TMemoryStore &store = stores.Store(n);
        if (f.Name != f.ShownName)
            store.Name = f.Name;
        if (store.Name.isEmpty())
            store.Name = QStringLiteral("M%1").arg(n);
        // An empty ShownValue means the form was not filled by MemoryStoreFormOf, so its Value is
        // parsed whatever it holds.
        if (f.ShownValue.isEmpty() || f.Value != f.ShownValue) {
            const std::optional<double> value = ParseDouble(QStringView(f.Value).trimmed());
            if (!value)
                return n;
            store.Value = *value;
        }
        if (f.Column != f.ShownColumn)
            store.CapturedColumn = f.Column;
        // The capture bits are compared, not the four boxes, so ticking Start under a ticked
        // column average changes nothing.
        if (const std::uint8_t capture = MemoryStoreCaptureOf(f); capture != f.ShownCapture)
            store.CaptureFlags = capture;
    }
    return 0;
}

void ApplyAssignStore(TMemoryStoreSet &stores, TResultTable &table, const TAssignStoreForm &f)
{
    TMemoryStore &store = stores.Store(f.Store);
    store.Name = f.Name;
    if (f.ValueMode) {
        // Value mode unbinds the store, so no column capture later overwrites the assigned number.
        store.CapturedColumn = -1;
        store.CaptureFlags = 0;
        store.Value = f.Value;
        return;
    }
    store.CapturedColumn = f.Column;
    store.Value = 0.0;
    store.CaptureFlags = (f.Start ? TMemoryStore::AtStart : 0) | (f.End ? TMemoryStore::AtEnd : 0) |
                         (f.Line ? TMemoryStore::AtLine : 0);
    if (f.Line)
        store.LineNumber = f.AllLines ? 0 : ParseInt(QStringView(f.LineNumber)).value_or(0);
    if (f.ColumnAverage) {
        // This replaces the bits just set, as in MemoryStoreCaptureOf. A column of -1 or beyond
        // the table sets no ColAvg, and no ColAvg is cleared here.
        store.CaptureFlags = TMemoryStore::ColumnAverage;
        if (f.Column >= 0 && f.Column < ResultColumnCount)
            table.Columns[static_cast<size_t>(f.Column)].ColAvg = true;
    }
}

QString MemoryStoreNameText(QString text)
{
    text.replace(QLatin1Char('['), QLatin1Char('('));
    text.replace(QLatin1Char(']'), QLatin1Char(')'));
    return text;
}
