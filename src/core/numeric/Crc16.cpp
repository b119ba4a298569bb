/*
 * Folds each byte into the top of a 16-bit remainder, then shifts it out bit by bit, reducing by
 * the caller's polynomial.
 */
#include "core/numeric/Crc16.h"

uint16_t Crc16(const uint8_t *data, int length, uint16_t polynomial)
{
    uint16_t crc = 0;
    if (!data)
        return crc;
    for (int i = 0; i < length; ++i) {
        crc ^= static_cast<uint16_t>(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit) {
            // A set top bit falls off in the shift, so the polynomial is XORed in to reduce it.
            if (crc & 0x8000)
                crc = static_cast<uint16_t>((crc << 1) ^ polynomial);
            else
                crc = static_cast<uint16_t>(crc << 1);
        }
    }
    return crc;
}
