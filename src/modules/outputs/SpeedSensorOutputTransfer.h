#pragma once
// Moving the SX/SL outputs' image to and from where it lives.
//
// A unit set up over the serial link: the set-up model's output records, read by the output
// block reader and written back as the analogue records (one write each) and then both pulse
// records in one write; nothing else is written.
//
// A module of the same hardware: its memory at 448 to 527, one byte per module message
// (block 1, kind 7 to read and kind 0x27 to write with the echo check). A message carries the
// module's first five configuration bytes as last received, the address high byte first, and
// the byte. Each failing message reports itself through the relay; a sequence stops at the
// first, so a silent module costs one message box, not eighty.
#include "modules/outputs/SpeedSensorOutputs.h"

#include "setup/ModuleRelay.h"
#include "setup/SetupLink.h"
#include "setup/SetupModel.h"
#include "setup/SetupTransfers.h"

#include <QByteArray>

#include <optional>

class TSpeedSensorDeviceOutputs
{
public:
    TSpeedSensorDeviceOutputs(TDAXO_Info &info, TSetupLink &link, const TLoggerKind &kind,
                              const TUnitsOfMeasurement &units)
        : FInfo(info), FLink(link), FKind(kind), FUnits(units)
    {
    }

    // Both output groups into the set-up model; true when both read.
    bool Read();
    // The working copy into the unit; false at the first write that fails (what was already
    // written stays), and without a write while the records' place is unknown. On success the
    // set-up model reads the outputs again.
    bool Write(const SpeedSensorOutputs::TOutputImage &image);
    // Where the records sit: the set-up model's addresses, which the reads use too; 0 while
    // unknown.
    uint32_t AnalogueAddress() const;
    uint32_t FrequencyAddress() const;

private:
    TDAXO_Info &FInfo;
    TSetupLink &FLink;
    TLoggerKind FKind;
    TUnitsOfMeasurement FUnits;
};

class TSpeedSensorModuleMemory
{
public:
    TSpeedSensorModuleMemory(TModuleRelay &relay, TDAXO_Info &info, int slot)
        : FRelay(relay), FInfo(info), FSlot(slot)
    {
    }

    std::optional<uint8_t> ReadByte(uint32_t address);
    bool WriteByte(uint32_t address, uint8_t value);
    // Nothing when a read fails.
    std::optional<QByteArray> Read(uint32_t address, int count);
    bool Write(uint32_t address, const QByteArray &bytes);

    // The whole image, decoded; nothing when a read failed.
    std::optional<SpeedSensorOutputs::TOutputImage> ReadImage(uint32_t clock);
    bool WriteImage(const SpeedSensorOutputs::TOutputImage &image);
    // A forced test value (0.0 ends the test) into its own field of output n's record; the
    // record's calibration stays untouched.
    bool WriteForcedValue(SpeedSensorOutputs::TOutputKind kind, int output, float value);

    // The message that reads (write false) or writes a byte, as sent.
    static TModuleData8 Message(const THalvernModule &module, uint32_t address, uint8_t value);

private:
    bool Send(uint32_t address, uint8_t value, bool write, uint8_t &answer);

    TModuleRelay &FRelay;
    TDAXO_Info &FInfo;
    int FSlot;
};
