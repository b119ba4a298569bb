#pragma once
// TMathsFunctions: the numeric and text helpers shared by the link layer, the file readers and
// writers, lap timing and the graph module. The main window creates the one instance
// `MathsFunctions` right after the global data model; it lives until exit.
//
// Routines that need no data model (CRC16 above all) are static, so the link layer and the
// simulated logger can call them without an instance.
#include <cstdint>

class TMathsFunctions
{
public:
    TMathsFunctions();
    ~TMathsFunctions();
    TMathsFunctions(const TMathsFunctions &) = delete;
    TMathsFunctions &operator=(const TMathsFunctions &) = delete;

    // CRC-16, most significant bit first, initial value 0, no reflection, no final XOR
    // (0x1021 gives CRC-16/XMODEM). A plain bitwise loop: it runs on every frame and packet,
    // and the polynomial differs between logger families, so a table per polynomial buys little.
    // A null or non-positive length gives 0.
    static uint16_t CRC16(const uint8_t *data, int length, uint16_t polynomial);
};

// Created by the main window after the global data model; null before that.
extern TMathsFunctions *MathsFunctions;
