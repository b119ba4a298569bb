#pragma once
// TDAXOType: what logger is connected or produced the loaded file. The timing constant follows
// from family, GPS engine, firmware, unit type and status flag automatically whenever one of the
// setters that can change it runs; callers never set it directly.
#include <QString>

#include <cstdint>

class TDAXOType
{
public:
    uint8_t GPSEngine = 0;
    QString GPSFirmware;
    double LogRate = 20.0;
    int32_t FirmwareRevision = -1;
    uint8_t HardwareRevision = 0;
    QString SerialNumber;
    uint8_t LoggerFamily = 0;
    int32_t UnitType = 0;
    uint8_t StatusFlag = 0;
    double TimingConstant = 0.025;
    QString FirmwareVersion;

    void SetLoggerFamily(uint8_t value);
    void SetGPSEngine(uint8_t value);
    void SetGPSFirmware(const QString &text);
    void SetLogRate(double hz);
    void SetFirmwareRevision(int32_t value);
    void SetSerialNumber(const QString &text);
    void SetFirmwareVersion(const QString &text);
    void SetHardwareRevision(uint8_t value);
    void SetUnitType(int32_t value);
    void SetStatusFlag(uint8_t value);
    void UpdateTimingConstant();

    // The timing constant for a set of logger facts, seconds.
    static double TimingConstantFor(uint8_t loggerFamily, uint8_t gpsEngine,
                                    int32_t firmwareRevision, int32_t unitType, uint8_t statusFlag);
};
