#pragma once
// The ten memory stores M1..M10: named numbers that formulas read as M1..M10, report columns
// 1001..1010 show, and the engine captures from a bound result column at the start, end or a
// line of each test. Names and values survive the program under "\Memory Stores\<n>"; the
// capture binding lives only as long as the program runs (and in test files).
//
// The set is owned by whoever assembles the program and handed to the report engine by
// reference.
#include <QString>

#include <array>
#include <cstdint>

struct TMemoryStore {
    enum CaptureBits : uint8_t { AtStart = 1, AtEnd = 2, AtLine = 4, ColumnAverage = 8 };
    QString Name;
    double Value = 0.0;
    int32_t Column = -1; // grid column captured, -1: a typed or assigned value
    uint8_t Capture = 0;
    int32_t LineNumber = 0; // with AtLine: the test line captured, 0 every line
};

inline constexpr int MemoryStoreCount = 10;

class TMemoryStoreSet
{
public:
    TMemoryStoreSet();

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
    std::array<TMemoryStore, MemoryStoreCount> FStores;
    TMemoryStore FSpare;
};

// "\Memory Stores\<n>"
QString MemoryStoreSection(int n);
