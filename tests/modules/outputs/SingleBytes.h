#pragma once
// The output blocks hold their values as IEEE singles, least significant byte first.
#include <QByteArray>

#include <cstdint>
#include <cstring>

inline float SingleOfBytes(const QByteArray &bytes)
{
    uint32_t raw = 0;
    for (int i = 3; i >= 0; --i)
        raw = (raw << 8) | uint8_t(bytes[i]);
    float value;
    std::memcpy(&value, &raw, sizeof value);
    return value;
}
