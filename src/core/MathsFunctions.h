#pragma once
// TMathsFunctions: the numeric and text helpers shared by the link layer, the file readers and
// writers, lap timing and the graph module. The main window creates the one instance
// `MathsFunctions` right after the global data model; it lives until exit.
//
// Routines that need no data model are static, so the link layer and the simulated logger can
// call them without an instance.
#include <QString>
#include <QStringList>
#include <QStringView>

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

    // A time of day written as the number hhmmss.ss, as seconds since midnight. The digits are
    // taken from the text of the number with two decimals, so 10203.4 reads as 1 h 02 min 03.4 s.
    // NaN and infinities give NaN.
    static double HHMMSSToSeconds(double time);

    // Copies count bytes; the logger protocol keeps counts in one byte, so count is taken
    // modulo 256 (its low byte).
    static void CopyBytes(uint8_t *dest, const uint8_t *source, int count);

    // The value of a hexadecimal text (digits only, no prefix) as count bytes, least significant
    // first; count is 1 to 4. False, leaving bytes untouched, for a count outside 1..4, an empty
    // text, a character that is not a hexadecimal digit or a value beyond 32 bits.
    static bool HexToBytes(QStringView hexText, int count, uint8_t *bytes);

    // Splits text at each occurrence of delimiter, skipping empty parts, into parts (cleared
    // first). Returns the number of parts, or 0 as soon as a part beyond maxParts is found; that
    // part is not stored, the first maxParts are. maxParts 0 means no limit. An empty delimiter
    // gives the whole text as one part.
    static int SplitString(QStringView text, QStringView delimiter, int maxParts,
                           QStringList &parts);
};

// Created by the main window after the global data model; null before that.
extern TMathsFunctions *MathsFunctions;
