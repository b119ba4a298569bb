/*
 * Holds the range-checked accessors of the set-up model. Indexed getters and setters go through
 * the 1-based Slot helper, so an index outside the array reads as 0 or null and writes nothing.
 * Scales and offsets pass through NoNaN on both the read and the write. LogMode works out the
 * logger's log mode from the advanced conditions, and character arrays become strings up to their
 * first NUL.
 */
#include "setup/SetupModel.h"

#include <cmath>

namespace
{
// Index 1 is element 0, and any index below 1 or above the size gives null. For the 10-character
// name, index 10 gives element 9 and index 11 gives null.
template <typename Array> auto *Slot(Array &array, int index)
{
    return index >= 1 && index <= int(array.size()) ? &array[index - 1] : nullptr;
}

// Stops at the first NUL, so a full array without one yields all N characters. Each byte becomes
// the character with the same code, and the uint8_t cast keeps bytes above 127 from turning
// negative.
template <size_t N> QString ZeroEndedChars(const std::array<char, N> &chars)
{
    QString text;
    for (char c : chars) {
        if (c == 0)
            break;
        text.append(QChar(uint8_t(c)));
    }
    return text;
}

float NoNaN(float value)
{
    return std::isnan(value) ? 0.0f : value;
}
} // namespace

uint8_t TDAXO3LogOptions::LogMode() const
{
    auto empty = [](const TDAXO3LogSettings &c) {
        return c.FChannel == 0 && c.FCondition == 0 && c.FValue == 0.0f;
    };
    // Any non-empty condition in entries 1 to 7 gives mode 2, whatever the first entry holds.
    for (size_t i = 1; i < FSettings.size(); ++i)
        if (!empty(FSettings[i]))
            return 2;
    const TDAXO3LogSettings &first = FSettings[0];
    // The threshold is compared as printed, so a single's rounding does not matter.
    if (first.FChannel == 4 && first.FCondition == 2 &&
        QString::number(double(first.FValue), 'f', 2) == QStringLiteral("0.27"))
        return 0;
    // Mode 1 needs every entry empty. Any other first entry gives 2.
    return empty(first) ? 1 : 2;
}

void TSetupCAN::GetTxIdent(int index, QString &text) const
{
    if (index >= 0 && index < TxIdentCount)
        text = FTxIdent[index];
}

void TSetupCAN::SetTxIdent(int index, const QString &text)
{
    if (index >= 0 && index < TxIdentCount)
        FTxIdent[index] = text;
}

uint8_t TSetupCAN::GetTxExtended(int index) const
{
    // An index outside the table reads as 0.
    return index >= 0 && index < TxIdentCount ? FTxExtended[index] : 0;
}

void TSetupCAN::SetTxExtended(int index, uint8_t value)
{
    if (index >= 0 && index < TxIdentCount)
        FTxExtended[index] = value;
}

void TSetupCAN::SetBTR(int index, uint8_t value)
{
    // Only BTR0 and BTR1 exist, and any other index writes nothing.
    if (index == 0 || index == 1)
        FBTR[index] = value;
}

uint8_t TSetupCAN::GetBTR(int index) const
{
    return index == 0 || index == 1 ? FBTR[index] : 0;
}

void TSetupGPS::SetKalmanVelocityLevel(uint8_t value)
{
    if (value <= 4)
        FKalmanVelocityLevel = value;
}

void TSetupGPS::SetKalmanPositionLevel(uint8_t value)
{
    if (value <= 4)
        FKalmanPositionLevel = value;
}

char TModuleChannel::GetNameChar(int index) const
{
    const char *c = Slot(FName, index);
    return c ? *c : 0;
}

void TModuleChannel::SetNameChar(int index, char c)
{
    if (char *slot = Slot(FName, index))
        *slot = c;
}

char TModuleChannel::GetUnitsChar(int index) const
{
    const char *c = Slot(FUnits, index);
    return c ? *c : 0;
}

void TModuleChannel::SetUnitsChar(int index, char c)
{
    if (char *slot = Slot(FUnits, index))
        *slot = c;
}

QString TModuleChannel::Name() const
{
    return ZeroEndedChars(FName);
}

QString TModuleChannel::Units() const
{
    return ZeroEndedChars(FUnits);
}

float TModuleChannel::GetScale() const
{
    // FScale is public and can be assigned without the setter, so a NaN may still be stored; the
    // check is therefore made on the read as well.
    return NoNaN(FScale);
}

void TModuleChannel::SetScale(float value)
{
    FScale = NoNaN(value);
}

float TModuleChannel::GetOffset() const
{
    return NoNaN(FOffset);
}

void TModuleChannel::SetOffset(float value)
{
    FOffset = NoNaN(value);
}

void TModuleChannel::SetParam(int index, int16_t value)
{
    if (int16_t *slot = Slot(FParams, index))
        *slot = value;
}

int16_t TModuleChannel::GetParam(int index) const
{
    const int16_t *slot = Slot(FParams, index);
    return slot ? *slot : 0;
}

uint8_t THalvernModule::GetInfoByte(int index) const
{
    const uint8_t *slot = Slot(FInfoBytes, index);
    return slot ? *slot : 0;
}

void THalvernModule::SetInfoByte(int index, uint8_t value)
{
    if (uint8_t *slot = Slot(FInfoBytes, index))
        *slot = value;
}

uint8_t THalvernModule::GetConfigByte(int index) const
{
    const uint8_t *slot = Slot(FConfigBytes, index);
    return slot ? *slot : 0;
}

void THalvernModule::SetConfigByte(int index, uint8_t value)
{
    if (uint8_t *slot = Slot(FConfigBytes, index))
        *slot = value;
}

THalvernModule *TDAXO_Info::Module(int slot)
{
    return Slot(FModules, slot);
}

const THalvernModule *TDAXO_Info::Module(int slot) const
{
    return Slot(FModules, slot);
}
