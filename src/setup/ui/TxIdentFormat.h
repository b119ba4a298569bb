#pragma once
// The Tx-identifier edits can be typed in hexadecimal (as stored) or in decimal. In decimal
// the model still keeps 8 hexadecimal digits; switching the format converts every edit.
#include "setup/ui/SetupWindowLogic.h"

#include <QString>

#include <optional>

// A decimal edit: the text to store (8 hexadecimal digits) and, when the value was above the
// identifier's maximum, the maximum in decimal for the edit (Limited, shown in Shown).
struct TTxIdentDecimal {
    QString Stored;
    bool Limited = false;
    QString Shown;
};
std::optional<TTxIdentDecimal> ParseTxIdentDecimal(const QString &text, bool extended);

// An edit's text in the other format; nothing when it does not read in its own.
std::optional<QString> TxIdentToDecimal(const QString &hexText);
std::optional<QString> TxIdentToHex(const QString &decimalText);
