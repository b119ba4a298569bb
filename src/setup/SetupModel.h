#pragma once
// The set-up model: the in-memory image of one connected logger's configuration (channel
// masks, log, CAN, GPS and output settings, information-page facts, the 16 module slots).
//
// It does no communication and checks nothing beyond the range rules of its setters; the
// transfers (SetupTransfers.h, OutputBlocks.h) move it to and from the logger, the set-up
// windows and the configuration files change it. Pages, grids and buttons of a module slot
// belong to the windows that show the slot, not to the model.
//
// Settings read from the logger keep an as-read copy (the *Read fields) so that a write sends
// only what changed; a setting whose read failed is remembered as unread, so that the write
// leaves the logger's own value alone until the model holds another.
#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// One advanced log condition.
class TDAXO3LogSettings
{
public:
    uint8_t FChannel = 0;   // channel number in the model's numbering
    uint8_t FCondition = 0; // condition code plus one; 0 = no condition
    float FValue = 0.0f;    // threshold

    void SetChannel(uint8_t value) { FChannel = value; }
    void SetCondition(uint8_t value) { FCondition = value; }
    void SetValue(float value) { FValue = value; }
};

class TDAXO3LogOptions
{
public:
    std::array<TDAXO3LogSettings, 8> FSettings{};
    // 1 when the DX3 firmware build is recent enough to keep bit 22 of the channel masks.
    uint8_t FNewFirmware = 0;

    // The log mode these conditions give the logger, in TSetupLog::FLogMode's codes: the DX3
    // family keeps no mode of its own, so this is the mode a read of the logger finds. 0 when
    // the first condition alone is speed >= the moving threshold, 1 when none is set, else 2.
    uint8_t LogMode() const;
};

// One speed output of the older loggers (12-byte block).
class TOP_Config
{
public:
    int32_t FAddress = 0; // logger memory address of the output's settings block
    double FDivisor = 0.0;
    double FScale = 0.0;
    double FMaxSpeed = 0.0;    // km/h
    double FMinSpeed = 0.0;    // km/h
    uint32_t FMaxSpeedRaw = 0; // hundredths of a knot
    uint32_t FMinSpeedRaw = 0; // hundredths of a knot

    void SetDivisor(double value) { FDivisor = value; }
    void SetScale(double value) { FScale = value; }
    void SetMaxSpeed(double value) { FMaxSpeed = value; }
    void SetMinSpeed(double value) { FMinSpeed = value; }
    void SetMaxSpeedRaw(uint32_t value) { FMaxSpeedRaw = value; }
    void SetMinSpeedRaw(uint32_t value) { FMinSpeedRaw = value; }
};

// A frequency (pulse) output.
class TOP_ConfigFrequency : public TOP_Config
{
public:
    double FPulsesPerMetre = 0.0;
    double FMaxFrequency = 0.0; // Hz at the maximum speed
    int32_t FSource = 0;        // source channel

    void SetPulsesPerMetre(double value) { FPulsesPerMetre = value; }
    void SetMaxFrequency(double value) { FMaxFrequency = value; }
    void SetSource(int32_t value) { FSource = value; }
};

// An analogue output of the DX3-style loggers.
class TOP_ConfigDX3Analogue
{
public:
    // Source values output as 5 V and 0 V, in the user's units.
    float FValueAt5V = 0.0f;
    float FValueAt0V = 0.0f;
    uint32_t FSource = 0; // 0 speed, 1 heading, 2 height, 3 vertical velocity, 4/5 accelerations
    int32_t FAddress = 0; // address of the block holding both analogue outputs

    void SetValueAt5V(float value) { FValueAt5V = value; }
    void SetValueAt0V(float value) { FValueAt0V = value; }
    void SetSource(uint32_t value) { FSource = value; }
};

class TSetupLog
{
public:
    uint8_t FLogRate = 0;     // rate index
    uint8_t FSerialRate = 0;  // serial-output rate index
    uint8_t FLogRateRead = 0; // rate index as read
    uint8_t FStopDelay = 0;   // 50 ms units
    uint8_t FLogMode = 0;     // 0 only when moving, 1 continuously, 2 advanced conditions
    // Where the rate is the GPS engine's period: the engine named a period of the list. Until
    // then FLogRate is the window's default, not the engine's rate.
    bool FGPSPeriodRead = false;
    // FLogRateRead is the rate the logger logs at: its read was answered with a rate of the
    // list. Without it FLogRateRead is only the list's first rate.
    bool FLogRateKnown = false;

    void SetLogRate(uint8_t value) { FLogRate = value; }
    void SetSerialRate(uint8_t value) { FSerialRate = value; }
    void SetStopDelay(uint8_t value) { FStopDelay = value; }
    void SetLogMode(uint8_t value) { FLogMode = value; }
};

class TSetupCAN
{
public:
    static constexpr int TxIdentCount = 7;

    uint8_t FBusMode = 0;
    uint8_t FBusModeRead = 0;
    std::array<QString, TxIdentCount> FTxIdent{};    // hexadecimal identifiers
    std::array<uint8_t, TxIdentCount> FTxExtended{}; // 1 = 29-bit identifier
    uint8_t FBaudRate = 0;                           // 0 1 Mbit/s, 1 500k, 2 250k, 3 125k, 4 other
    std::array<uint8_t, 2> FBTR{};                   // BTR0, BTR1
    std::array<uint8_t, 2> FBTRRead{};               // as read
    uint8_t FBusSwitch = 0;                          // module / vehicle bus switch
    uint8_t FBusSwitchRead = 0;
    // The logger confirmed a new bus timing or bus switch in this exchange. Only such a change
    // makes it restart by itself when the exchange ends; one it never took leaves it waiting
    // for the resume like any other set-up.
    bool FBTRTaken = false;
    bool FBusSwitchTaken = false;

    void SetBusMode(uint8_t value) { FBusMode = value; }
    void SetBaudRate(uint8_t value) { FBaudRate = value; }
    void SetBusSwitch(uint8_t value) { FBusSwitch = value; }
    // Another index leaves text as it was.
    void GetTxIdent(int index, QString &text) const;
    void SetTxIdent(int index, const QString &text);
    uint8_t GetTxExtended(int index) const;
    void SetTxExtended(int index, uint8_t value);
    void SetBTR(int index, uint8_t value);
    uint8_t GetBTR(int index) const;
};

class TSetupGPS
{
public:
    uint8_t FKalmanVelocityLevel = 0; // 0..4
    uint8_t FKalmanPositionLevel = 0; // 0..4
    // Family 0: 0 Normal, 1 High dynamics, 2 Low dynamics; families 1 and 2: the engine's
    // smoothing code 6, 10 or 4.
    uint8_t FOptimisation = 0;
    uint8_t FMessageFormat = 0; // families 3 and 4
    std::array<uint8_t, 4> FSmoothLevels{};

    // Levels above 4 are ignored: the field keeps its value.
    void SetKalmanVelocityLevel(uint8_t value);
    void SetKalmanPositionLevel(uint8_t value);
    void SetOptimisation(uint8_t value) { FOptimisation = value; }
    void SetMessageFormat(uint8_t value) { FMessageFormat = value; }
};

class TSetupTabInfo
{
public:
    TOP_Config FAnalogueOutput;
    TOP_ConfigFrequency FFrequencyOutput1;
    TOP_ConfigFrequency FFrequencyOutput2;
    TOP_ConfigDX3Analogue FAnalogueOutput1;
    TOP_ConfigDX3Analogue FAnalogueOutput2;
    TSetupLog FLog;
    TSetupCAN FCAN;
    TSetupGPS FGPS;
};

class TInfoTabInfo
{
public:
    double FInternalBattery = 0.0; // volts
    double FExternalSupply = 0.0;  // volts
    QString FLoggerClock;          // "dd/mm/yy   hh:mm"; empty when not read
    QString FPCClock;
    uint8_t FGPSFirmwareUnread = 0; // 1: the window suggests a GPS cold start
};

// The channel a CAN log slot names: its name (10 bytes) and units (9 bytes) at the start of
// the slot's record, each up to its first NUL.
struct TCANSlotLabel {
    QString Name;
    QString Units;
};

class TModuleChannel
{
public:
    static constexpr int NameLength = 10;
    static constexpr int UnitsLength = 9;

    std::array<char, NameLength> FName{};   // zero-terminated when shorter
    std::array<char, UnitsLength> FUnits{}; // zero-terminated when shorter
    float FScale = 0.0f;
    float FOffset = 0.0f;
    uint8_t FOption = 0;
    std::array<int16_t, 5> FParams{};
    int32_t FParamLong = 0;
    uint16_t FFlags = 0; // bit 7: the channel is logged
    // 1 once name and units came from the module (read back, or written and echoed): until
    // then they are blanks, not the channel's.
    uint8_t FNamesKnown = 0;

    // Index 1..10 / 1..9; another index reads 0 and writes nothing.
    char GetNameChar(int index) const;
    void SetNameChar(int index, char c);
    char GetUnitsChar(int index) const;
    void SetUnitsChar(int index, char c);
    QString Name() const;
    QString Units() const;
    // A NaN is stored as 0, and a stored NaN reads as 0.
    float GetScale() const;
    void SetScale(float value);
    float GetOffset() const;
    void SetOffset(float value);
    void SetOption(uint8_t value) { FOption = value; }
    uint8_t GetOption() const { return FOption; }
    void SetParamLong(int32_t value) { FParamLong = value; }
    int32_t GetParamLong() const { return FParamLong; }
    void SetFlags(uint16_t value) { FFlags = value; }
    uint16_t GetFlags() const { return FFlags; }
    // Index 1..5; another index: the set is ignored, the get gives 0.
    void SetParam(int index, int16_t value);
    int16_t GetParam(int index) const;
};

// One add-on module slot.
class THalvernModule
{
public:
    uint8_t FFromLogList = 0; // 1: filled from the CAN log list, not from the bus scan
    uint8_t FUnsupported = 0;
    uint8_t FModuleType = 0; // index of the hardware-type table
    uint8_t FChannelCount = 0;
    uint32_t FSerial = 0; // also the module's CAN base identifier
    std::array<uint8_t, 7> FInfoBytes{};
    std::array<uint8_t, 8> FConfigBytes{};
    // 1 once the configuration bytes came from the module (read, or written and echoed): until
    // then they are zeros, not the module's.
    uint8_t FConfigKnown = 0;
    double FRevision = 0.0;
    uint16_t FBuild = 0;
    uint8_t FPresent = 0; // answered in the last bus scan
    std::vector<TModuleChannel> FChannels;

    // Index 1..7 / 1..8; another index reads 0 and writes nothing.
    uint8_t GetInfoByte(int index) const;
    void SetInfoByte(int index, uint8_t value);
    uint8_t GetConfigByte(int index) const;
    void SetConfigByte(int index, uint8_t value);
    void SetPresent(uint8_t value) { FPresent = value; }
};

class TSelectedChannel
{
public:
    uint8_t FChannelIndex = 0;
    uint8_t FModuleSlot = 0; // 1..16
    uint32_t FIdentifier = 0;

    uint8_t GetChannelIndex() const { return FChannelIndex; }
    uint8_t GetModuleSlot() const { return FModuleSlot; }
    uint32_t GetIdentifier() const { return FIdentifier; }
    void SetChannelIndex(uint8_t value) { FChannelIndex = value; }
    void SetModuleSlot(uint8_t value) { FModuleSlot = value; }
    void SetIdentifier(uint32_t value) { FIdentifier = value; }
};

// The root of the model.
class TDAXO_Info
{
public:
    static constexpr int ModuleSlots = 16;
    static constexpr uint8_t DefaultMaxCANChannels = 32;
    static constexpr uint8_t DefaultStandardChannelCount = 13;

    uint32_t FLogChannels = 0;    // bits 12-15 internal A/D, 18-19 internal yaw sensor
    uint32_t FCANLogChannels = 0; // bit i: CAN log slot i is logged
    uint32_t FSerialChannels = 0;
    uint32_t FCANSerialChannels = 0;
    uint32_t FLogChannelsRead = 0;
    uint32_t FCANLogChannelsRead = 0;
    // The names and units of the CAN log slots in FCANLogChannelsRead (entry i for bit i) as
    // they stood before this exchange first rewrote the slots; none while the slots are as
    // read. What the logger's RAM holds was logged under these labels.
    std::optional<std::array<TCANSlotLabel, 32>> FCANLogLabelsRead;
    // The logger memory blocks whose read failed in this exchange, by address, each with the
    // bytes the model held for it once the read had left its defaults (the transfers encode
    // them; the smoothing level kept at 450 is read from the GPS engine). Until the model
    // holds other bytes, or the block is read or written, the write skips the block: the
    // logger keeps a value nobody read nor typed from being written over its own.
    std::map<uint32_t, QByteArray> FUnreadBlocks;
    uint32_t FOutputClock = 0; // Hz, 40000000 or 14745600
    uint8_t FCANLogCount = 0;
    uint8_t FLogCount = 0;
    uint8_t FMaxCANChannels = DefaultMaxCANChannels;
    uint8_t FStandardChannelCount = DefaultStandardChannelCount;
    uint8_t FChannelsChanged = 0;
    // Set once this exchange wrote or cleared the CAN log slots. The RAM's records were logged
    // with the slots as read, and the channels-changed flag does not keep that (the module tabs
    // rebuilt by a rescan clear it, and the CAN mask may read as before with other channels in
    // its slots): only the logged-memory check, once it finds the RAM empty, clears it.
    bool FCANSlotsRewritten = false;
    TSelectedChannel FSelectedChannel;
    TDAXO3LogOptions FLogOptions;
    TSetupTabInfo FSetupTabInfo;
    TInfoTabInfo FInfoTabInfo;
    std::array<THalvernModule, ModuleSlots> FModules{};

    void SetLogChannels(uint32_t value) { FLogChannels = value; }
    void SetCANLogChannels(uint32_t value) { FCANLogChannels = value; }
    void SetSerialChannels(uint32_t value) { FSerialChannels = value; }
    void SetCANSerialChannels(uint32_t value) { FCANSerialChannels = value; }
    // Not checked against FMaxCANChannels: the grids do that.
    void SetCANLogCount(uint8_t value) { FCANLogCount = value; }
    void SetLogCount(uint8_t value) { FLogCount = value; }
    void SetMaxCANChannels(uint8_t value) { FMaxCANChannels = value; }
    void SetStandardChannelCount(uint8_t value) { FStandardChannelCount = value; }
    void SetChannelsChanged(uint8_t value) { FChannelsChanged = value; }

    // Slot 1..16; null for any other number.
    THalvernModule *Module(int slot);
    const THalvernModule *Module(int slot) const;
};
