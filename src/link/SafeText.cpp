/*
 * Reduces outside text to letters, digits, '-', '_' and '.', checks device names against that set
 * plus '/' and ':', and maps an identity's first character to a row of the hardware-type table.
 */
#include "link/SafeText.h"

#include "core/model/HardwareTypes.h"

#include <QList>

namespace
{
constexpr qsizetype MaxSafeLength = 64;

bool IsPlainChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
           u == u'-' || u == u'_' || u == u'.';
}
} // namespace

QString SafeText(QStringView text)
{
    QString out;
    for (QChar c : text) {
        // The cap counts only kept characters, so dropped ones do not use it up: 70 plain
        // characters give 64.
        if (out.size() >= MaxSafeLength)
            break;
        if (IsPlainChar(c))
            out.append(c);
    }
    return out;
}

bool IsSafeDeviceName(QStringView name)
{
    if (name.isEmpty() || name.size() > 255)
        return false;
    for (QChar c : name) {
        if (!IsPlainChar(c) && c != u'/' && c != u':')
            return false;
    }
    // The name is split on '/', so "/dev/../x" fails on its middle part while "a..b" passes.
    for (QStringView part : name.split(u'/')) {
        if (part == u"..")
            return false;
    }
    return true;
}

std::optional<int> IdentityUnitType(QStringView identity)
{
    if (identity.isEmpty())
        return std::nullopt;
    const int code = identity.front().unicode();
    if (code >= HardwareTypeCount || HardwareType(code).Attributes[0] != 1)
        return std::nullopt;
    return code;
}
