#include "core/model/HardwareTypes.h"

// Type codes are what the loggers report; the codes named in the file reader, the timing
// constant and the GPS-engine commands (22, 34, 36, 37, 39, 41, 48, 50, 58, 60, 62) keep those
// meanings here. Unused codes are reserved rows so that any reported code finds a row.
const std::array<TModuleData, HardwareTypeCount> &HardwareTypes()
{
    static const std::array<TModuleData, HardwareTypeCount> table{{
        {QStringLiteral("Unknown"), {0, 0, 0, 0}, QStringLiteral("")},                      // 0
        {QStringLiteral("DAXO 1 Logger"), {1, 0, 0, 0}, QStringLiteral("DX01")},            // 1
        {QStringLiteral("DAXO 2 Logger"), {1, 0, 16, 0}, QStringLiteral("DX02")},           // 2
        {QStringLiteral("Analogue Input Module"), {2, 0, 0, 0}, QStringLiteral("MD-AN8")},  // 3
        {QStringLiteral("Thermocouple Module"), {2, 0, 0, 0}, QStringLiteral("MD-TC8")},    // 4
        {QStringLiteral("Frequency Input Module"), {2, 0, 0, 0}, QStringLiteral("MD-FQ4")}, // 5
        {QStringLiteral("Display Module"), {2, 0, 0, 0}, QStringLiteral("MD-DSP")},         // 6
        {QStringLiteral("CAN Interface Module"), {2, 0, 0, 0}, QStringLiteral("MD-CAN")},   // 7
        {QStringLiteral("Yaw Rate Sensor"), {2, 0, 0, 0}, QStringLiteral("MD-YAW")},        // 8
        {QStringLiteral("Output Module"), {2, 0, 0, 0}, QStringLiteral("MD-OUT")},          // 9
        {QStringLiteral("Reserved Type 10"), {0, 0, 0, 0}, QStringLiteral("")},             // 10
        {QStringLiteral("Reserved Type 11"), {0, 0, 0, 0}, QStringLiteral("")},             // 11
        {QStringLiteral("Reserved Type 12"), {0, 0, 0, 0}, QStringLiteral("")},             // 12
        {QStringLiteral("Reserved Type 13"), {0, 0, 0, 0}, QStringLiteral("")},             // 13
        {QStringLiteral("Reserved Type 14"), {0, 0, 0, 0}, QStringLiteral("")},             // 14
        {QStringLiteral("Reserved Type 15"), {0, 0, 0, 0}, QStringLiteral("")},             // 15
        {QStringLiteral("Reserved Type 16"), {0, 0, 0, 0}, QStringLiteral("")},             // 16
        {QStringLiteral("Reserved Type 17"), {0, 0, 0, 0}, QStringLiteral("")},             // 17
        {QStringLiteral("Reserved Type 18"), {0, 0, 0, 0}, QStringLiteral("")},             // 18
        {QStringLiteral("Reserved Type 19"), {0, 0, 0, 0}, QStringLiteral("")},             // 19
        {QStringLiteral("Reserved Type 20"), {0, 0, 0, 0}, QStringLiteral("")},             // 20
        {QStringLiteral("Reserved Type 21"), {0, 0, 0, 0}, QStringLiteral("")},             // 21
        {QStringLiteral("DAXO 3 Logger"), {1, 0, 16, 0}, QStringLiteral("DX03")},           // 22
        {QStringLiteral("Reserved Type 23"), {0, 0, 0, 0}, QStringLiteral("")},             // 23
        {QStringLiteral("Reserved Type 24"), {0, 0, 0, 0}, QStringLiteral("")},             // 24
        {QStringLiteral("Reserved Type 25"), {0, 0, 0, 0}, QStringLiteral("")},             // 25
        {QStringLiteral("Reserved Type 26"), {0, 0, 0, 0}, QStringLiteral("")},             // 26
        {QStringLiteral("Reserved Type 27"), {0, 0, 0, 0}, QStringLiteral("")},             // 27
        {QStringLiteral("Reserved Type 28"), {0, 0, 0, 0}, QStringLiteral("")},             // 28
        {QStringLiteral("Reserved Type 29"), {0, 0, 0, 0}, QStringLiteral("")},             // 29
        {QStringLiteral("Reserved Type 30"), {0, 0, 0, 0}, QStringLiteral("")},             // 30
        {QStringLiteral("Reserved Type 31"), {0, 0, 0, 0}, QStringLiteral("")},             // 31
        {QStringLiteral("Reserved Type 32"), {0, 0, 0, 0}, QStringLiteral("")},             // 32
        {QStringLiteral("Reserved Type 33"), {0, 0, 0, 0}, QStringLiteral("")},             // 33
        {QStringLiteral("DAXO Mini / Tarvik"), {1, 1, 0, 0}, QStringLiteral("TK-MINI")},    // 34
        {QStringLiteral("Reserved Type 35"), {0, 0, 0, 0}, QStringLiteral("")},             // 35
        {QStringLiteral("DX2 SX Dual Logger"), {1, 0, 16, 0}, QStringLiteral("DX2SXD")},    // 36
        {QStringLiteral("Tarvik Mini"), {1, 1, 0, 0}, QStringLiteral("TK-MN2")},            // 37
        {QStringLiteral("Reserved Type 38"), {0, 0, 0, 0}, QStringLiteral("")},             // 38
        {QStringLiteral("DX2 SX Logger"), {1, 0, 16, 0}, QStringLiteral("DX2SX")},          // 39
        {QStringLiteral("Reserved Type 40"), {0, 0, 0, 0}, QStringLiteral("")},             // 40
        {QStringLiteral("DX2 SL Logger"), {1, 0, 16, 0}, QStringLiteral("DX2SL")},          // 41
        {QStringLiteral("Reserved Type 42"), {0, 0, 0, 0}, QStringLiteral("")},             // 42
        {QStringLiteral("Reserved Type 43"), {0, 0, 0, 0}, QStringLiteral("")},             // 43
        {QStringLiteral("Reserved Type 44"), {0, 0, 0, 0}, QStringLiteral("")},             // 44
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
    return table;
}

const TModuleData &HardwareType(int unitType)
{
    static const TModuleData none;
    if (unitType < 0 || unitType >= HardwareTypeCount)
        return none;
    return HardwareTypes()[static_cast<size_t>(unitType)];
}

bool IsUSBLogger(int unitType)
{
    return HardwareType(unitType).Attributes[1] == 1;
}
