#pragma once
// What the two memory-store windows do with what the user typed, as plain functions: the
// Memory Stores window edits all ten stores at once, the assign dialog binds one store to a grid
// value or a grid column. The windows only fill these forms.
#include "report/MemoryStores.h"

#include <QString>

#include <array>
#include <cstdint>

class TResultTable;

struct TMemoryStoreForm {
    QString Name;
    QString Value;
    int Column = -1;
    bool Start = false;
    bool End = false;
    bool Line = false;
    bool ColumnAverage = false;

    // What the window showed. The window stays open while the assign dialog, the grid's column
    // commands and a loaded test change the stores, so a field left as shown keeps the store's
    // current one and only what the user changed is written. The value text is also rounded to
    // three decimals: an untouched one keeps the store's exact value.
    QString ShownName;
    QString ShownValue;
    int ShownColumn = -1;
    std::uint8_t ShownCapture = 0;
};
using TMemoryStoreForms = std::array<TMemoryStoreForm, MemoryStoreCount>;

TMemoryStoreForm MemoryStoreFormOf(const TMemoryStore &store);
// The capture bits the form's boxes stand for; the column average excludes the others.
std::uint8_t MemoryStoreCaptureOf(const TMemoryStoreForm &form);
// Applies the forms to stores 1..10 in order. 0 when all were applied; otherwise the number of
// the store whose value is not a number: the stores before it are applied, that one only by its
// name, the later ones not at all. A field equal to the one shown leaves the store's alone; a
// name that ends up empty becomes "M<n>".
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
