#pragma once
// The CRC-16 of the logger's frames, stream packets, drift-logger records and file stamps.
// Pure, so the codecs and the simulated logger use it without the data model.
#include <cstdint>

// Most significant bit first, initial value 0, no reflection, no final XOR (0x1021 gives
// CRC-16/XMODEM). A plain bitwise loop: it runs on every frame and packet, and the polynomial
// differs between logger families, so a table per polynomial buys little. A null or
// non-positive length gives 0.
uint16_t Crc16(const uint8_t *data, int length, uint16_t polynomial);
