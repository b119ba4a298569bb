/*
 * Works out a logger's timing constant from its family, GPS engine, firmware revision, unit type
 * and status flag, and keeps TDAXOType's TimingConstant in step with them. The family, engine and
 * GPS-firmware setters recompute only when the value really changes. The firmware-revision and
 * status-flag setters recompute only for the unit types whose constant depends on them, and they
 * test UnitType when they run, so UnitType should be set before them. The other setters only store
 * their value.
 */
#include "core/model/LoggerType.h"

namespace
{

bool FirmwareDependentUnit(int32_t unitType)
{
    return unitType == 39 || unitType == 48 || unitType == 62;
}

bool StatusDependentUnit(int32_t unitType)
{
    return unitType == 41 || unitType == 58;
}

} // namespace

double TDAXOType::TimingConstantFor(uint8_t loggerFamily, uint8_t gpsEngine,
                                    int32_t firmwareRevision, int32_t unitType, uint8_t statusFlag)
{
    // Families 1 and 2 get one constant whatever their engine; only other families go on to the
    // engine.
    if (loggerFamily == 1 || loggerFamily == 2)
        return 0.0125;
    switch (gpsEngine) {
    case 2:
        return 0.054;
    case 4:
        // For engine 4, revisions below 33 (including the default -1) get the larger constant.
        return firmwareRevision < 33 ? 0.0475 : 0.0422;
    case 5:
        // For engine 5, only unit types 41 and 58 with a nonzero status flag get 1 ms more than
        // the others.
        return StatusDependentUnit(unitType) && statusFlag != 0 ? 0.031516 : 0.030516;
    case 6:
        return 0.041502;
    default:
        return 0.025;
    }
}

uint8_t TDAXOType::SEngineFor(int32_t unitType)
{
    switch (unitType) {
    case 39:
    case 50:
        return 4;
    case 41:
    case 58:
        return 5;
    case 48:
    case 62:
        return 6;
    default:
        return 2;
    }
}

void TDAXOType::UpdateTimingConstant()
{
    TimingConstant =
        TimingConstantFor(LoggerFamily, GPSEngine, FirmwareRevision, UnitType, StatusFlag);
}

void TDAXOType::SetLoggerFamily(uint8_t value)
{
    if (value == LoggerFamily)
        return;
    LoggerFamily = value;
    UpdateTimingConstant();
}

void TDAXOType::SetGPSEngine(uint8_t value)
{
    if (value == GPSEngine)
        return;
    GPSEngine = value;
    UpdateTimingConstant();
}

void TDAXOType::SetGPSFirmware(const QString &text)
{
    if (text == GPSFirmware)
        return;
    GPSFirmware = text;
    UpdateTimingConstant();
}

void TDAXOType::SetLogRate(double hz)
{
    LogRate = hz;
}

void TDAXOType::SetFirmwareRevision(int32_t value)
{
    FirmwareRevision = value;
    if (FirmwareDependentUnit(UnitType))
        UpdateTimingConstant();
}

void TDAXOType::SetSerialNumber(const QString &text)
{
    SerialNumber = text;
}

void TDAXOType::SetFirmwareVersion(const QString &text)
{
    FirmwareVersion = text;
}

void TDAXOType::SetHardwareRevision(uint8_t value)
{
    HardwareRevision = value;
}

void TDAXOType::SetUnitType(int32_t value)
{
    UnitType = value;
}

void TDAXOType::SetStatusFlag(uint8_t value)
{
    StatusFlag = value;
    if (StatusDependentUnit(UnitType))
        UpdateTimingConstant();
}
