#pragma once
// The report's ring of recent samples: 58 rows of 256 samples addressed by an 8-bit index that
// wraps, plus 8 run-statistics entries per row and one row of statistics alone. Feeds write samples
// at the write index (and, for the file feeds, speeds ahead of it); the engine reads the processed
// sample, the ones before it and a few after it.
#include <array>
#include <cstdint>
#include <limits>

enum TRingRow : int {
    rrChannel1 = 0, // .. rrChannel1 + 31: extra channels 1..32
    rrVelocity = 32,
    rrHeading = 33,
    rrHeight = 34,
    rrLongAcc = 35,
    rrLatAcc = 36,
    rrStatus = 37,
    rrTrigger = 38,
    rrDGPS = 39,
    rrTime = 40,
    rrLatitude = 41,
    rrLongitude = 42,
    rrEventTime = 43,
    rrVertVelocity = 44,
    rrDeviation = 45,
    rrIntegratedDistance = 46,
    rrYawRate = 47,
    rrAuxValue = 48, // the slip angle in a file feed
    rrSeconds = 49,
    rrTurnRadius = 50,
    rrDistance = 51,
    rrSpeedQuality = 52,
    rrAnalog1 = 53, // .. 56
    RingRowCount = 58,
    // Statistics only, no samples: the satellite count of rrStatus without its flag bits. The
    // status row keeps the trigger (64) and the top bit (128) for the conditions and the raw
    // channel columns, so its own statistics cannot serve a satellites column.
    rrSatelliteCount = RingRowCount,
    RingStoredRowCount,
};

// Statistics entries after the samples of every row. Maxima and minima restart at -inf/+inf,
// so "nothing seen yet" is one value everywhere and can never be mistaken for a sample.
enum TRingStat : int {
    RunMax = 256,
    RunMin = 257,
    RunAverage = 258,
    RunSum = 259,
    BetweenAverage = 260,
    BetweenSum = 261,
    BetweenMax = 262,
    BetweenMin = 263,
    RingEntryCount = 264,
};

inline constexpr double StatMaxRestart = -std::numeric_limits<double>::infinity();
inline constexpr double StatMinRestart = std::numeric_limits<double>::infinity();

inline bool StatisticSeen(double value)
{
    return value != StatMaxRestart && value != StatMinRestart;
}

class TSampleRing
{
public:
    double &At(int row, uint8_t index) { return FRows[row][index]; }
    double At(int row, uint8_t index) const { return FRows[row][index]; }
    double &Stat(int row, TRingStat entry) { return FRows[row][entry]; }
    double Stat(int row, TRingStat entry) const { return FRows[row][entry]; }

    void Clear()
    {
        for (auto &row : FRows) {
            row.fill(0.0);
            RestartStatistics(row);
        }
    }
    void RestartStatistics()
    {
        for (auto &row : FRows)
            RestartStatistics(row);
    }

private:
    static void RestartStatistics(std::array<double, RingEntryCount> &row)
    {
        row[RunMax] = StatMaxRestart;
        row[RunMin] = StatMinRestart;
        row[RunAverage] = row[RunSum] = row[BetweenAverage] = row[BetweenSum] = 0.0;
        row[BetweenMax] = StatMaxRestart;
        row[BetweenMin] = StatMinRestart;
    }

    std::array<std::array<double, RingEntryCount>, RingStoredRowCount> FRows{};
};
