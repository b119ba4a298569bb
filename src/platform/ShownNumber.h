#pragma once

#include "platform/NumberFormat.h"

#include <QString>

#include <optional>

// What a number field stands for. A dialog fills the field with a stored value as rounded text
// ("62.14" for 62.137); handed back with that text, the field was not touched and stands for
// the stored value itself, or an OK would store the rounding. Any other text is read as typed.
// Without a stored value (nothing was shown) the text alone is read.
inline std::optional<double> FieldNumber(const QString &text, const QString &shown,
                                         std::optional<double> stored,
                                         char separator = DecimalSeparator())
{
    const QStringView typed = QStringView(text).trimmed();
    if (stored && typed == QStringView(shown).trimmed())
        return stored;
    return ParseDouble(typed, separator);
}
