#pragma once
// Fills a run of speed-column rows in one go: from a start value to an end value in steps of an
// increment, up to the 20 rows there are ("0-10", "10-20", ... and a last, shorter row to the end
// value). The set-up dialog shows the result in its controls; the test definition changes when
// the dialog is applied.
#include "report/TestConditions.h"

#include <QString>

#include <array>
#include <optional>

struct TGeneratedSpeedColumn {
    bool Use = false;
    // Set only where the generator fills the row; otherwise the row keeps what it shows.
    std::optional<int> Type;
    std::optional<QString> Start;
    std::optional<QString> End;
    std::optional<QString> Name;
};

using TGeneratedSpeedColumns = std::array<TGeneratedSpeedColumn, SpeedColumnCount>;

// The smallest increment the rows can take: their bounds are shown, and read back, with two
// decimals, so a finer step makes rows that start and end on the same value.
inline constexpr double SmallestSpeedColumnIncrement = 0.01;

// Empty when the increment is not a positive number, or below the smallest one (nothing changes
// then). A falling run steps down by a positive increment.
std::optional<TGeneratedSpeedColumns> GenerateSpeedColumns(int type, double start, double end,
                                                           double increment);
