#include "report/SpeedColumnGenerator.h"

#include "platform/NumberFormat.h"

#include <algorithm>
#include <cmath>

namespace
{
// In the user's decimal separator: the rows are read back through it when the dialog is applied.
QString Two(double v)
{
    return QString::number(v, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(DecimalSeparator()));
}

// Whole numbers as the set-up shows them, halves away from zero.
QString Whole(double v)
{
    return QString::number(std::round(v), 'f', 0);
}
} // namespace

std::optional<TGeneratedSpeedColumns> GenerateSpeedColumns(int type, double start, double end,
                                                           double increment)
{
    if (!(increment >= SmallestSpeedColumnIncrement) || !std::isfinite(start) ||
        !std::isfinite(end) || !std::isfinite(increment))
        return std::nullopt;
    // The rows needed: the next whole number at or above the range over the step, at most 20.
    // Capped before it becomes an int, since a wide range over a small step overflows one.
    const double steps = std::nearbyint(std::abs(start - end) / increment + 0.5);
    const int n = static_cast<int>(std::min(steps, static_cast<double>(SpeedColumnCount)));
    TGeneratedSpeedColumns rows{};
    const bool rising = start < end;
    // Each bound is taken from its row number rather than by adding the step again and again:
    // 0.1 added fifteen times passes 1.5, and the row that should end there was left without
    // an end. What still falls within rounding of the end value is the end value.
    const double tolerance = 1e-12 * std::max(std::abs(start), std::abs(end));
    const auto bound = [&](int k) {
        const double at = rising ? start + k * increment : start - k * increment;
        return std::abs(at - end) <= tolerance ? end : at;
    };
    double c = start;
    for (int k = 0; k < n - 1; ++k) {
        TGeneratedSpeedColumn &row = rows[static_cast<size_t>(k)];
        if (rising ? c < end : c > end) {
            row.Type = type;
            row.Start = Two(c);
            const QString prefix = Whole(c) + QLatin1Char('-');
            c = bound(k + 1);
            if (rising ? c <= end : c >= end) {
                row.End = Two(c);
                row.Name = prefix + Whole(c);
            } else {
                row.Name = prefix;
            }
        }
        row.Use = true;
    }
    if (n > 0 && std::abs(c - end) > tolerance) {
        TGeneratedSpeedColumn &row = rows[static_cast<size_t>(n - 1)];
        const double from = n == 1 ? start : c;
        row.Type = type;
        row.Start = n == 1 ? Two(start) : rows[static_cast<size_t>(n - 2)].End.value_or(Two(c));
        row.End = Two(end);
        row.Name = Whole(from) + QLatin1Char('-') + Whole(end);
        row.Use = true;
    }
    return rows;
}
