#pragma once
// What the two memory-store windows do with what the user typed, as plain functions: the
// Memory Stores window edits all ten stores at once, the assign dialog binds one store to a grid
// value or a grid column. The windows only fill these forms.
#include "report/MemoryStores.h"

#include <QString>

#include <array>

class TResultTable;

struct TMemoryStoreForm {
    QString Name;
    QString Value;
    // The value text the window showed. The text is rounded to three decimals, so a value left
    // as shown keeps the store's own value; only a retyped one is read.
    QString ShownValue;
    int Column = -1;
    bool Start = false;
    bool End = false;
    bool Line = false;
    bool ColumnAverage = false;
};
using TMemoryStoreForms = std::array<TMemoryStoreForm, MemoryStoreCount>;

TMemoryStoreForm MemoryStoreFormOf(const TMemoryStore &store);
// Applies the forms to stores 1..10 in order. 0 when all were applied; otherwise the number of
// the store whose value is not a number: the stores before it are applied, that one only by its
// name, the later ones not at all. A value text equal to the one shown leaves the value alone.
int ApplyMemoryStoreForms(TMemoryStoreSet &stores, const TMemoryStoreForms &forms);

// The assign dialog ("Assign value to memory store" / "Assign column to memory store").
struct TAssignStoreForm {
    int Store = 1; // 1..10
    QString Name;
    bool ValueMode = true;
    double Value = 0.0; // value mode: the grid cell's number
    int Column = -1;    // column mode: the grid column
    bool Start = false;
    bool End = false;
    bool Line = false;
    bool AllLines = true;
    QString LineNumber;
    bool ColumnAverage = false;
};
void ApplyAssignStore(TMemoryStoreSet &stores, TResultTable &table, const TAssignStoreForm &form);

// Name edits: square brackets become round ones (the configuration files use them).
QString MemoryStoreNameText(QString text);
