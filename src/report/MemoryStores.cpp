/*
 * Manages the ten store records through FStores, which points either at the set's own FOwn array
 * or at an array passed in. Store gives range-checked access, and Load and Save move names and
 * values through the registry routines, one section per store. The column methods keep each
 * CapturedColumn in step with the grid's column edits, with -1 meaning unbound.
 */
#include "report/MemoryStores.h"

#include "core/settings/RegistryRoutines.h"
#include "report/ResultTable.h"

QString MemoryStoreSection(int n)
{
    return QStringLiteral("\\Memory Stores\\%1").arg(n);
}

// FStores points into this object's own FOwn. A copy would point back at the source's array, which
// is why copying is deleted.
TMemoryStoreSet::TMemoryStoreSet() : FStores(&FOwn)
{
    for (int n = 1; n <= MemoryStoreCount; ++n)
        FOwn[n - 1].Name = QStringLiteral("M%1").arg(n);
}

TMemoryStoreSet::TMemoryStoreSet(TMemoryStoreArray &stores) : FStores(&stores) {}

TMemoryStore &TMemoryStoreSet::Store(int n)
{
    if (n < 1 || n > MemoryStoreCount) {
        // The spare is reset on every out-of-range call, so a bad number always starts from a
        // default record.
        FSpare = TMemoryStore{};
        return FSpare;
    }
    return (*FStores)[n - 1];
}

const TMemoryStore &TMemoryStoreSet::Store(int n) const
{
    return n < 1 || n > MemoryStoreCount ? FSpare : (*FStores)[n - 1];
}

void TMemoryStoreSet::Load()
{
    for (int n = 1; n <= MemoryStoreCount; ++n) {
        TMemoryStore &store = (*FStores)[n - 1];
        const QString section = MemoryStoreSection(n);
        // The whole record is reset before reading, which drops CapturedColumn and the capture
        // flags.
        store = TMemoryStore{};
        store.Name = QStringLiteral("M%1").arg(n);
        TRegistryRoutines::ReadWriteString(section, u"Name", true, RegRead, store.Name);
        store.Value = TRegistryRoutines::ReadWriteFloat(section, u"Value", true, RegRead, 0.0);
    }
}

void TMemoryStoreSet::Save() const
{
    for (int n = 1; n <= MemoryStoreCount; ++n) {
        const TMemoryStore &store = (*FStores)[n - 1];
        const QString section = MemoryStoreSection(n);
        TRegistryRoutines::ReadWriteFloat(section, u"Value", true, RegWrite, store.Value);
        // The read-write call gets a local copy, never the const record's name.
        QString name = store.Name;
        TRegistryRoutines::ReadWriteString(section, u"Name", true, RegWrite, name);
    }
}

void TMemoryStoreSet::ColumnInserted(int column)
{
    // The grid's last column falls off on an insert; a store bound to it loses its column as on
    // a delete, rather than pointing past the grid (a test file holding that could not be read).
    for (TMemoryStore &s : *FStores) {
        // Insert at 3: a store on 2 stays, one on 5 moves to 6, and one on the last column
        // (ResultColumnCount - 1) becomes -1. Unbound stores (-1) are skipped when the column is 0
        // or more.
        if (s.CapturedColumn < column)
            continue;
        if (s.CapturedColumn + 1 >= ResultColumnCount)
            s.CapturedColumn = -1;
        else
            ++s.CapturedColumn;
    }
}

void TMemoryStoreSet::ColumnDeleted(int column)
{
    for (TMemoryStore &s : *FStores) {
        // Delete at 3: a store on 3 becomes -1, one on 5 becomes 4, and one on 2 or -1 is
        // unchanged.
        if (s.CapturedColumn == column)
            s.CapturedColumn = -1;
        else if (s.CapturedColumn > column)
            --s.CapturedColumn;
    }
}

void TMemoryStoreSet::ColumnCleared(int column)
{
    // Unlike a delete, a clear shifts no other column.
    for (TMemoryStore &s : *FStores)
        if (s.CapturedColumn == column)
            s.CapturedColumn = -1;
}

void TMemoryStoreSet::AllColumnsCleared()
{
    for (TMemoryStore &s : *FStores)
        s.CapturedColumn = -1;
}
