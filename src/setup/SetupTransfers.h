#pragma once
// The setting transfers: each setting of the set-up model to and from its place in logger
// memory (or its numbered command), with the logger kinds each one applies to, its encoding,
// its progress text and its failure message. The read and write sequences call them; the
// set-up windows call single ones.
//
// Logger memory layout (decimal addresses; multi-byte values least significant byte first
// unless noted):
//   66   16  log, CAN log, serial, CAN serial masks     85   2  log-when-moving word
//   88    4  mini logger status word                    89  16  CAN Tx identifiers 0..3
//   105   2  BTR0, BTR1                                  131  1  log-rate code
//   158   4  CAN Tx identifier 4                         176  1  stop delay (50 ms)
//   177   1  CAN bus mode                                178  1  GPS message format
//   195   4  CAN Tx identifier 5                         199  4  CAN Tx identifier 6
//   240   1  serial-output rate                          246  1  log-rate index (SX/SL)
//   448   2  Kalman levels [position][velocity]          450  1  GPS smoothing level
//   1359  2  Kalman levels (SX/SL)                       3850 48 eight log conditions
//   0x110801 3 logged-memory pointer, most significant byte first
#include "setup/SetupLink.h"
#include "setup/SetupModel.h"

#include "core/model/LoggerGroups.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

// The facts of the connected logger that choose how each transfer runs.
struct TLoggerKind {
    uint8_t Family = 0; // 0 DX II, 1 DX3, 2 DX3SS, 3 Lite, 4 DadOrud, 5/6 speed sensors,
                        // 8 mini logger, 9 ZOZ-UD
    int32_t UnitType = 0;
    uint8_t GPSEngine = 0;
    uint8_t Edition = 0;
    bool Engineering = false;     // widens the channel masks written
    bool DGPSMenuVisible = false; // the DX3 window's GPS frame offers DGPS

    // The SX/SL unit types, treated as one group.
    bool IsSXSL() const;
    // Loggers whose channel masks, log rate, stop delay and log options are not transferred.
    bool SkipsLogSettings() const;
    // Loggers whose Tx identifiers carry the 29-bit flag in bit 31.
    bool HasExtendedFlag() const;
};

// Whether the model's channel masks stand for what the logger streams: not after their read
// failed in this exchange (they stand at none then), until the module channels are rewritten.
bool ChannelMasksKnown(const TDAXO_Info &info);

namespace SetupCodes
{
// Log rate of the loggers that store a decimation code: index 0..5 as code 0, 1, 3, 9, 19,
// 39; a code not listed reads as index 0, an index not listed writes code 0.
uint8_t LogRateCode(uint8_t index);
uint8_t LogRateIndex(uint8_t code);
// The GPS period texts of the DX3 family, index 0..8 (100 Hz .. 1 Hz). Text for an unknown
// index is "0.01"; an unknown text reads as index 0.
QByteArray GPSPeriodText(uint8_t index);
uint8_t GPSPeriodIndex(const QByteArray &text);
// Serial-output rate: index 0..3 (5, 20, 50, 100 Hz) as a bit code.
uint8_t SerialRateCode(uint8_t index);
uint8_t SerialRateIndex(uint8_t code);
// The baud-rate preset (0..3, 4 other) of a bus-timing pair.
uint8_t BaudRatePreset(const TLoggerKind &kind, uint8_t btr0, uint8_t btr1);
// The bus-timing registers (BTR0, BTR1) of the preset bit rates, index 0..3 for 1 MBit, 500,
// 250 and 125 KBit; nothing for any other index ("Other" asks the calculator).
std::optional<std::array<uint8_t, 2>> PresetBusTiming(const TLoggerKind &kind, int index);
// Log-condition channel numbers between the model and the logger. A model channel without a
// logger channel gives nothing (written as channel 0 without condition), a logger channel
// without a model channel likewise (read as channel 0 without condition).
std::optional<uint8_t> LoggerChannel(uint8_t modelChannel);
std::optional<uint8_t> ModelChannel(uint8_t loggerChannel);
// The masks' AND for a write: {log mask, serial mask}.
std::pair<uint32_t, uint32_t> ChannelMaskLimits(const TLoggerKind &kind, bool newFirmware);
} // namespace SetupCodes

class TSetupTransfers
{
public:
    TSetupTransfers(TDAXO_Info &info, TSetupLink &link, const TLoggerKind &kind,
                    TSetupFeedback feedback = {});

    // Set by the exchange when it cleared the logger memory, so the logged-memory check
    // need not look again.
    bool RAMCleared = false;
    // Writes the CAN log slots and rebuilds the CAN masks from the module grids (the module
    // scan's); called first by a channel-mask write with its rescan flag. False when a slot
    // was not written (the masks then hold the slots written before it).
    std::function<bool(bool rescan)> WriteCANLogChannels;
    // The set-up window's clear-memory command (offers a download first); run when the
    // logger holds data logged with the old channel set.
    std::function<void()> ClearLoggedMemory;
    // True while the logged-data file window is open (the Lite loggers then keep their data).
    std::function<bool()> LoggedDataWindowOpen;

    // All settings, in the logger's order; stops at an abort. False only when aborted.
    bool TransferSettings(bool read);
    // The four masks; a write also writes the CAN log slots and, with checkMemory, makes sure
    // the logger holds no data of the old channel set. False on a failed read or check, and
    // on a CAN log slot or masks the logger did not take (unless aborted).
    bool TransferLogChannels(bool read, bool checkMemory);
    // Takes the names and units of the CAN log slots as read into FCANLogLabelsRead, unless
    // they were taken already, on the loggers whose RAM outlives the set-up; run before
    // anything rewrites or clears the slots.
    void KeepCANSlotLabels();
    void TransferLogRate(bool read);
    void TransferStopDelay(bool read);
    void TransferCANBusMode(bool read);
    void TransferCANTxIdents(bool read);
    void TransferCANBaudRate(bool read);
    void TransferBusSwitch(bool read, uint8_t value);
    void TransferLogOptions(bool read);
    void TransferSerialRate(bool read);
    void TransferKalmanLevels(bool read);
    void TransferSMI(bool read);
    void ReadGPSOptimisation();
    void TransferGPSFormat(bool read);
    void ReadMiniLogMode();

private:
    void Step(const char *textId);
    void StepLine(const QString &text);
    void Progress(int position);
    void Fail(const char *textId);
    void Warn(const char *textId);
    std::optional<uint8_t> ReadByte(uint32_t address);
    // The bytes the model holds for the setting block at address, as its write sends them;
    // for the channel masks only the three the user ticks (the CAN log mask follows the
    // module grids, whose changes FChannelsChanged counts).
    QByteArray SettingBytes(uint32_t address) const;
    QByteArray TxIdentBytes(int index) const;
    // After the block's read: a failed one leaves it unread with what the model then holds.
    void NoteRead(uint32_t address, bool ok);
    // True, noted in the set-up log, while the block is unread and the model still holds
    // what its failed read left.
    bool KeptUnread(uint32_t address);
    // Writes the block's bytes unless it is kept unread; false only for a failed write.
    bool WriteSetting(uint32_t address);
    bool WriteBlock(uint32_t address, const QByteArray &bytes);
    bool CheckLoggedMemory();
    bool OldRecordsGone();
    std::optional<uint32_t> LoggedMemoryPointer();
    void ReadLogConditions();
    void WriteLogConditions();

    TDAXO_Info &FInfo;
    TSetupLink &FLink;
    TLoggerKind FKind;
    TSetupFeedback FFeedback;
};
