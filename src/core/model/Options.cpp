/*
 * Setters for the option flags and the saved-file type. Each one writes the settings store only
 * when the held value actually changes, so calling a setter again with the same value writes
 * nothing.
 */
#include "core/model/Options.h"

#include "core/settings/RegistryRoutines.h"
#include "core/settings/SettingsSections.h"

namespace
{

void StoreFlag(uint8_t &field, uint8_t value, QStringView name)
{
    // An unchanged value returns before the write; a flag is written as a bool, and any nonzero
    // value counts as true.
    if (field == value)
        return;
    field = value;
    TRegistryRoutines::ReadWriteBool(Sections::Options, name, true, RegWrite, value != 0);
}

} // namespace

void TOptions::SetDiskLogging(uint8_t value)
{
    StoreFlag(DiskLoggingOption, value, u"Disk Logging");
}

void TOptions::SetWideScreen(uint8_t value)
{
    StoreFlag(WideScreen, value, u"WideScreen");
}

void TOptions::SetAutoGenerateBodyAngle(uint8_t value)
{
    StoreFlag(AutoGenerateBodyAngle, value, u"Auto Generate BodyAngle Channels");
}

void TOptions::SetLargeButtons(uint8_t value)
{
    StoreFlag(LargeButtons, value, u"Large Buttons");
    if (OnLargeButtonsShown)
        OnLargeButtonsShown(value);
}

void TOptions::SetFileType(const QString &extension)
{
    QString upper = extension.toUpper();
    if (upper == FileType)
        return;
    // Upper-casing first makes ".kvo" and ".KVO" equal, so FileType holds the upper-case form; any
    // other extension leaves both the field and the store untouched.
    if (upper != QLatin1String(".TKN") && upper != QLatin1String(".KVO"))
        return;
    FileType = upper;
    TRegistryRoutines::ReadWriteString(Sections::Options, u"File Type", true, RegWrite, upper);
}
