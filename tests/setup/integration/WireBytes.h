// Little-endian fields as the logger's memory and its module replies hold them.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <cstring>

inline QByteArray Le32(uint32_t value)
{
    QByteArray bytes;
    for (int i = 0; i < 4; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
    return bytes;
}

inline QByteArray Le16(uint16_t value)
{
    return Le32(value).left(2);
}

inline QByteArray Single(float value)
{
    uint32_t raw;
    std::memcpy(&raw, &value, sizeof raw);
    return Le32(raw);
}
