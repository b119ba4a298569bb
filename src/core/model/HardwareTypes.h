#pragma once
// The hardware-type table: one row per type code that a logger reports for itself and for each
// module on its bus (0..62). Set-up windows, module grids and the USB detection look rows up by
// index; an index outside the table gives an empty row.
#include <QString>

#include <array>
#include <cstdint>

struct TModuleData {
    QString Name;
    // [0] kind (0 unused, 1 logger, 2 module), [1] 1 = logger connects by USB,
    // [2] number of CAN module slots it offers, [3] reserved
    std::array<uint8_t, 4> Attributes{};
    QString PartCode;
};

inline constexpr int HardwareTypeCount = 63;

const std::array<TModuleData, HardwareTypeCount> &HardwareTypes();
// The row of a type code; an empty row for a code outside 0..62.
const TModuleData &HardwareType(int unitType);
// True when the type's row says the logger connects by USB.
bool IsUSBLogger(int unitType);
