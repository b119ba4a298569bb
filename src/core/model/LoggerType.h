#pragma once
// TDAXOType: what logger is connected or produced the loaded file. The timing constant follows
// from family, GPS engine, firmware, unit type and status flag automatically whenever one of the
// setters that can change it runs; callers never set it directly.
#include <QString>

#include <array>
#include <cstdint>

// One row of the module table on the logger's bus, as the last read of that table left it.
struct TLoggerModuleRow {
    QString Name;
    QString Serial; // empty: no module in this row
    QString Revision;
};

class TDAXOType
{
public:
    uint8_t GPSEngine = 0;
    QString GPSFirmware;
    double LogRate = 20.0;
    // LogRate follows each packet's time step, so a lost packet, a repeated time or midnight
    // gives a rate the logger is not running at. This one changes only when several equal
    // steps in a row show another rate; 0 until they have, and again once the stream is left.
    double SteadyLogRate = 0.0;
    int32_t FirmwareRevision = -1;
    uint8_t HardwareRevision = 0;
    QString SerialNumber;
    uint8_t LoggerFamily = 0;
    int32_t UnitType = 0;
    uint8_t StatusFlag = 0;
    double TimingConstant = 0.025;
    QString FirmwareVersion;
    // Kept here rather than in the set-up model, which is let go after every read, so the
    // summary and the support mail name the modules of the last read.
    std::array<TLoggerModuleRow, 16> Modules;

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

    // The GPS engine of a logger whose engine is only known to be of the "S" kind (a file's
    // "GPS : S-" line, an "sx2" GPS firmware text, an answer in NMEA or J text to the position
    // output command), by its unit type. It must agree with the engine the logger gives when it
    // identifies itself, or the timing constant changes.
    static uint8_t SEngineFor(int32_t unitType);

    // The timing constant for a set of logger facts, seconds.
    static double TimingConstantFor(uint8_t loggerFamily, uint8_t gpsEngine,
                                    int32_t firmwareRevision, int32_t unitType, uint8_t statusFlag);
};
