#pragma once
// Text the logger or the operating system hands us is not trusted: a serial number or a device
// name may hold control characters, path separators or quotes. These helpers reduce such text
// to characters that are safe in a file name, a log line or a settings value, and check the
// logger's identity against the hardware-type table before anything is looked up by it.
#include <QString>
#include <QStringView>

#include <optional>

// Letters, digits, '-', '_' and '.' are kept, everything else is dropped; at most 64
// characters. Safe in a file name, a log line and a settings value.
QString SafeText(QStringView text);
// A device name or path as it may be stored: letters, digits, '-', '_', '.', '/' and ':',
// no ".." component; false for anything else (including an empty name).
bool IsSafeDeviceName(QStringView name);
// The unit type code of an identity text (its first character), only when it names a logger
// row of the hardware-type table.
std::optional<int> IdentityUnitType(QStringView identity);
