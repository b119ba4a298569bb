/*
 * Converts Tx-identifier text between decimal and the 8-digit upper-case hexadecimal that the
 * model stores. A decimal entry above the 11-bit or 29-bit maximum is lowered to that maximum.
 */
#include "setup/ui/TxIdentFormat.h"

namespace
{
// An empty text is false. In base 16, letters a to f count in either case.
bool AllDigits(const QString &text, int base)
{
    for (QChar c : text) {
        const bool digit = c >= u'0' && c <= u'9';
        const bool hex = (c.toLower() >= u'a' && c.toLower() <= u'f');
        if (!digit && !(base == 16 && hex))
            return false;
    }
    return !text.isEmpty();
}

QString Hex8(qulonglong value)
{
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}
} // namespace

std::optional<TTxIdentDecimal> ParseTxIdentDecimal(const QString &text, bool extended)
{
    // Ten digits hold every 29-bit value; more can only be above the maximum.
    if (!AllDigits(text, 10))
        return std::nullopt;
    const qulonglong maximum = extended ? 0x1FFFFFFFull : 0x7FFull;
    bool ok = false;
    // More than 18 digits would risk overflowing toULongLong, but any such value is above every
    // maximum anyway. For example, "4096" as a standard identifier is above 0x7FF, so it gives
    // "000007FF" with the shown text "2047".
    const qulonglong value = text.size() > 18 ? maximum + 1 : text.toULongLong(&ok, 10);
    if (text.size() <= 18 && !ok)
        return std::nullopt;
    if (value > maximum)
        return TTxIdentDecimal{Hex8(maximum), true, QString::number(maximum)};
    return TTxIdentDecimal{Hex8(value), false, QString()};
}

std::optional<QString> TxIdentToDecimal(const QString &hexText)
{
    // Eight hexadecimal digits always fit, so the conversion cannot fail once this check passes.
    if (!AllDigits(hexText, 16) || hexText.size() > 8)
        return std::nullopt;
    return QString::number(hexText.toULongLong(nullptr, 16));
}

std::optional<QString> TxIdentToHex(const QString &decimalText)
{
    if (!AllDigits(decimalText, 10) || decimalText.size() > 10)
        return std::nullopt;
    const qulonglong value = decimalText.toULongLong(nullptr, 10);
    // The limit keeps Hex8 at exactly 8 digits.
    if (value > 0xFFFFFFFFull)
        return std::nullopt;
    return Hex8(value);
}
