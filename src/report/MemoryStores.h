#pragma once
// The ten memory stores M1..M10: named numbers that formulas read as M1..M10, report columns
// 1001..1010 show, and the engine captures from a bound result column at the start, end or a
// line of each test. Names and values survive the program under "\Memory Stores\<n>"; the
// capture binding lives only as long as the program runs (and in test files).
//
// The records are the data model's (TGlobalVariables::MemoryStores): the program hands the
// model's array in, so the engine's captures, the formulas, the live windows and the memory
// store windows all read and write one set. A set built without an array owns one of its own
// (tests, tools).
#include "core/model/GlobalVariables.h"

#include <QString>

#include <array>
#include <cstdint>

using TMemoryStore = TMemoryStores;

inline constexpr int MemoryStoreCount = TGlobalVariables::MemoryStoreCount;
using TMemoryStoreArray = std::array<TMemoryStores, MemoryStoreCount>;

class TMemoryStoreSet
{
public:
    TMemoryStoreSet();
    // Works on `stores`, which must outlive the set.
    explicit TMemoryStoreSet(TMemoryStoreArray &stores);
    TMemoryStoreSet(const TMemoryStoreSet &) = delete;
    TMemoryStoreSet &operator=(const TMemoryStoreSet &) = delete;

    // n = 1..10; anything else gives a store nobody reads.
    TMemoryStore &Store(int n);
    const TMemoryStore &Store(int n) const;

    // Reads names and values (defaults "M<n>" and 0, written back when missing); binding reset.
    void Load();
    // Writes names and values back.
    void Save() const;

    // Column bookkeeping as the grid's column commands change it.
    void ColumnInserted(int column);
    void ColumnDeleted(int column);
    void ColumnCleared(int column);
    void AllColumnsCleared();

private:
    TMemoryStoreArray FOwn{};
    TMemoryStoreArray *FStores;
    TMemoryStore FSpare;
};

// "\Memory Stores\<n>"
QString MemoryStoreSection(int n);
