/*
 * Maps a reported unit-type code to a fixed descriptive row: a display name, four attribute values
 * and a short code. HardwareTypes builds the whole table once and hands it out by reference.
 * HardwareType indexes it behind a range check, and IsUSBLogger tests one attribute of the row
 * that HardwareType returns. Callers receive references into static storage, never copies, so a
 * row they hold stays valid for the rest of the program and costs nothing to look up again.
 */
#include "core/model/HardwareTypes.h"

// Type codes are what the loggers report; the codes named in the file reader, the timing
// constant and the GPS-engine commands (22, 34, 36, 37, 39, 41, 48, 50, 58, 60, 62) keep those
// meanings here, and so do the module types a logger's module table reports (4 analogue, 5
// thermocouple, 7/18/20/44 display, 11/35 CAN interface, 17/19/32 frequency, 30 file manager,
// 40 input, ...). Unused codes are reserved rows so that any reported code finds a row.
const std::array<TModuleData, HardwareTypeCount> &HardwareTypes()
{
    // A row's position is its type code, and the trailing number on each row records that
    // position. Inserting or removing a row therefore shifts every later code, so a new type
    // should fill its own reserved row instead. The table is built on the first call only, and C++
    // guarantees a single initialisation even when first calls run concurrently. More rows than
    // HardwareTypeCount would not compile; fewer would leave the remaining elements default-built.
    static const std::array<TModuleData, HardwareTypeCount> table{{
        {QStringLiteral("Unknown"), {0, 0, 0, 0}, QStringLiteral("")},                      // 0
        {QStringLiteral("DAXO 1 Logger"), {1, 0, 0, 0}, QStringLiteral("DX01")},            // 1
        {QStringLiteral("DAXO 2 Logger"), {1, 0, 16, 0}, QStringLiteral("DX02")},           // 2
        {QStringLiteral("Reserved Type 3"), {0, 0, 0, 0}, QStringLiteral("")},              // 3
        {QStringLiteral("Analogue Input Module"), {2, 0, 0, 0}, QStringLiteral("MD-AN10")}, // 4
        {QStringLiteral("Thermocouple Module"), {2, 0, 0, 0}, QStringLiteral("MD-TC8")},    // 5
        {QStringLiteral("Reserved Type 6"), {0, 0, 0, 0}, QStringLiteral("")},              // 6
        {QStringLiteral("Display Module"), {2, 0, 0, 0}, QStringLiteral("MD-DSP")},         // 7
        {QStringLiteral("Reserved Type 8"), {0, 0, 0, 0}, QStringLiteral("")},              // 8
        {QStringLiteral("DAXO Speed Sensor"), {1, 0, 0, 0}, QStringLiteral("SS20")},        // 9
        {QStringLiteral("Reserved Type 10"), {0, 0, 0, 0}, QStringLiteral("")},             // 10
        {QStringLiteral("CAN Interface Module"), {2, 0, 0, 0}, QStringLiteral("MD-CAN")},   // 11
        {QStringLiteral("Reserved Type 12"), {0, 0, 0, 0}, QStringLiteral("")},             // 12
        {QStringLiteral("Reserved Type 13"), {0, 0, 0, 0}, QStringLiteral("")},             // 13
        {QStringLiteral("DAXO Speed Sensor 100"), {1, 0, 0, 0}, QStringLiteral("SS100")},   // 14
        {QStringLiteral("Bridge Input Module"), {2, 0, 0, 0}, QStringLiteral("MD-BR8")},    // 15
        {QStringLiteral("DAXO Lite Logger"), {1, 0, 0, 0}, QStringLiteral("DXL")},          // 16
        {QStringLiteral("Frequency Input Module"), {2, 0, 0, 0}, QStringLiteral("MD-FQ4")}, // 17
        {QStringLiteral("Display Module II"), {2, 0, 0, 0}, QStringLiteral("MD-DSP2")},     // 18
        {QStringLiteral("Frequency Input Module II"),
         {2, 0, 0, 0},
         QStringLiteral("MD-FQ4B")},                                                           // 19
        {QStringLiteral("Large Display Module"), {2, 0, 0, 0}, QStringLiteral("MD-DSPL")},     // 20
        {QStringLiteral("Digital Input Module"), {2, 0, 0, 0}, QStringLiteral("MD-DI7")},      // 21
        {QStringLiteral("DAXO 3 Logger"), {1, 0, 16, 0}, QStringLiteral("DX03")},              // 22
        {QStringLiteral("Inertial Measurement Unit"), {2, 0, 0, 0}, QStringLiteral("MD-IMU")}, // 23
        {QStringLiteral("Reserved Type 24"), {0, 0, 0, 0}, QStringLiteral("")},                // 24
        {QStringLiteral("Analogue Input Module 4"), {2, 0, 0, 0}, QStringLiteral("MD-AN4")},   // 25
        {QStringLiteral("Reserved Type 26"), {0, 0, 0, 0}, QStringLiteral("")},                // 26
        {QStringLiteral("Slip Angle Sensor"), {2, 0, 0, 0}, QStringLiteral("MD-SLA")},         // 27
        {QStringLiteral("Slip Angle Sensor II"), {2, 0, 0, 0}, QStringLiteral("MD-SLA2")},     // 28
        {QStringLiteral("Reserved Type 29"), {0, 0, 0, 0}, QStringLiteral("")},                // 29
        {QStringLiteral("File Manager Module"), {2, 0, 0, 0}, QStringLiteral("MD-FM")},        // 30
        {QStringLiteral("Reserved Type 31"), {0, 0, 0, 0}, QStringLiteral("")},                // 31
        {QStringLiteral("Frequency Input Module 6"), {2, 0, 0, 0}, QStringLiteral("MD-FQ6")},  // 32
        {QStringLiteral("Reserved Type 33"), {0, 0, 0, 0}, QStringLiteral("")},                // 33
        {QStringLiteral("DAXO Mini / Tarvik"), {1, 1, 0, 0}, QStringLiteral("TK-MINI")},       // 34
        {QStringLiteral("Dual CAN Interface Module"),
         {2, 0, 0, 0},
         QStringLiteral("MD-CAN2")},                                                        // 35
        {QStringLiteral("DX2 SX Dual Logger"), {1, 0, 16, 0}, QStringLiteral("DX2SXD")},    // 36
        {QStringLiteral("Tarvik Mini"), {1, 1, 0, 0}, QStringLiteral("TK-MN2")},            // 37
        {QStringLiteral("Reserved Type 38"), {0, 0, 0, 0}, QStringLiteral("")},             // 38
        {QStringLiteral("DX2 SX Logger"), {1, 0, 16, 0}, QStringLiteral("DX2SX")},          // 39
        {QStringLiteral("Input Module"), {2, 0, 0, 0}, QStringLiteral("MD-IN13")},          // 40
        {QStringLiteral("DX2 SL Logger"), {1, 0, 16, 0}, QStringLiteral("DX2SL")},          // 41
        {QStringLiteral("Reserved Type 42"), {0, 0, 0, 0}, QStringLiteral("")},             // 42
        {QStringLiteral("GPS Input Module"), {2, 0, 0, 0}, QStringLiteral("MD-GPS")},       // 43
        {QStringLiteral("Colour Display Module"), {2, 0, 0, 0}, QStringLiteral("MD-DSPC")}, // 44
        {QStringLiteral("Reserved Type 45"), {0, 0, 0, 0}, QStringLiteral("")},             // 45
        {QStringLiteral("Reserved Type 46"), {0, 0, 0, 0}, QStringLiteral("")},             // 46
        {QStringLiteral("Reserved Type 47"), {0, 0, 0, 0}, QStringLiteral("")},             // 47
        {QStringLiteral("DX2 SX10 Logger"), {1, 1, 16, 0}, QStringLiteral("DX2SX10")},      // 48
        {QStringLiteral("Reserved Type 49"), {0, 0, 0, 0}, QStringLiteral("")},             // 49
        {QStringLiteral("DX2 Micro Logger"), {1, 1, 0, 0}, QStringLiteral("DX2MIC")},       // 50
        {QStringLiteral("Reserved Type 51"), {0, 0, 0, 0}, QStringLiteral("")},             // 51
        {QStringLiteral("Reserved Type 52"), {0, 0, 0, 0}, QStringLiteral("")},             // 52
        {QStringLiteral("Reserved Type 53"), {0, 0, 0, 0}, QStringLiteral("")},             // 53
        {QStringLiteral("Reserved Type 54"), {0, 0, 0, 0}, QStringLiteral("")},             // 54
        {QStringLiteral("Reserved Type 55"), {0, 0, 0, 0}, QStringLiteral("")},             // 55
        {QStringLiteral("Reserved Type 56"), {0, 0, 0, 0}, QStringLiteral("")},             // 56
        {QStringLiteral("Reserved Type 57"), {0, 0, 0, 0}, QStringLiteral("")},             // 57
        {QStringLiteral("DX20SL3 Logger"), {1, 1, 16, 0}, QStringLiteral("DX20SL3")},       // 58
        {QStringLiteral("Reserved Type 59"), {0, 0, 0, 0}, QStringLiteral("")},             // 59
        {QStringLiteral("DAXO 3i Logger"), {1, 1, 16, 0}, QStringLiteral("DX03I")},         // 60
        {QStringLiteral("Reserved Type 61"), {0, 0, 0, 0}, QStringLiteral("")},             // 61
        {QStringLiteral("DX2 SX5 Logger"), {1, 1, 16, 0}, QStringLiteral("DX2SX5")},        // 62
    }};
    // The returned reference stays valid after the call because the table is a function-local
    // static.
    return table;
}

// Bounds-checked lookup of one row: unlike indexing HardwareTypes() directly, it accepts any int.
const TModuleData &HardwareType(int unitType)
{
    // This shared fallback row is returned for bad codes; because it is static, it can be returned
    // by reference without dangling.
    static const TModuleData none;
    // A negative code, or one at or past HardwareTypeCount, gets the fallback instead of a read
    // outside the array.
    if (unitType < 0 || unitType >= HardwareTypeCount)
        return none;
    // Code 22, for example, returns the row marked 22 in the table.
    return HardwareTypes()[static_cast<size_t>(unitType)];
}

bool IsUSBLogger(int unitType)
{
    // The second attribute is 1 on exactly rows 34, 37, 48, 50, 58, 60 and 62, so those codes give
    // true and every other code inside the table gives false. For a code outside the table, the
    // answer depends on the fallback row's default attributes.
    return HardwareType(unitType).Attributes[1] == 1;
}
