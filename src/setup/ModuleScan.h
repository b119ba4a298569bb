#pragma once
// The modules on the logger's CAN bus and the logger's CAN log slots.
//
// - The module table (256, 208 bytes): 16 records of 12 bytes: serial u32, type, info bytes
//   1..7 (firmware major, minor, build high, build low, identity characters).
// - A CAN log slot (1536 + 26 i, i = 0..31; bit i of the CAN masks): name 10, units 9, module
//   serial u32, channel index, 0, 4. A free slot is zeros. The mini logger keeps name and
//   units of slot i at 1956 + 34 i.
// - Internal A/D channel j (DX3): name and units at 3948 + 43 j.
//
// The scan fills the 16 module slots of the set-up model, reads each present module's
// channels through the module relay, and ticks the channels the logger logs in the module
// grids; the write goes the other way. The grids' ticks live here as plain data: the set-up
// windows show and change them.
#include "core/model/LoggerType.h"
#include "setup/ModuleRelay.h"
#include "setup/SetupLink.h"
#include "setup/SetupModel.h"
#include "setup/SetupTransfers.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class TComms;

namespace ModuleTable
{
inline constexpr uint32_t Address = 256;
inline constexpr int Size = 208;
inline constexpr int RecordSize = 12;
inline constexpr uint32_t LogSlotAddress = 1536;
inline constexpr int LogSlotSize = 26;
inline constexpr int LogSlotCount = 32;
inline constexpr uint32_t MiniNameAddress = 1956;
inline constexpr int MiniNameStride = 34;
inline constexpr uint32_t InternalADNames = 3948;
inline constexpr int InternalADStride = 43;
inline constexpr uint8_t YawSensorType = 129;

// Channels of a module type; -1 when the type is unsupported. unitType is the logger's (type
// 43 depends on it), revision the module's (type 32 depends on it).
int ChannelCount(uint8_t type, double revision, int32_t loggerUnitType);
// The lowest module firmware the program supports, 0 for none.
double MinimumRevision(uint8_t type);
// A CAN log slot record for a module channel.
QByteArray LogSlotRecord(const TModuleChannel &channel, uint32_t serial, uint8_t index);
} // namespace ModuleTable

// One row of a module grid: the channel's Log and Serial boxes; Shown is false for rows that
// have no boxes (the inertial unit's debug rows). LogSlot is the logger's CAN log slot that
// holds the channel (read from there or last written there), -1 for none: until the slots
// are rewritten the logger numbers its CAN channels by slot, not by grid row.
struct TModuleGridRow {
    bool Log = false;
    bool Serial = false;
    bool Shown = true;
    int LogSlot = -1;
};

using TModuleListRow = TLoggerModuleRow;
using TModuleList = std::array<TModuleListRow, TDAXO_Info::ModuleSlots>;

class TModuleScan
{
public:
    TModuleScan(TDAXO_Info &info, TSetupLink &link, TModuleRelay &relay, const TLoggerKind &kind,
                TSetupFeedback feedback = {});
    TModuleScan(const TModuleScan &) = delete;
    TModuleScan &operator=(const TModuleScan &) = delete;

    // The grid of each slot (index 0 = slot 1); empty until the slot's page is built.
    std::array<std::vector<TModuleGridRow>, TDAXO_Info::ModuleSlots> Grids;
    std::array<QString, TDAXO_Info::ModuleSlots> DisplayNames;
    // The module list of the bus table (the summary's module rows). Written into the logger
    // facts when given, so it outlives this scan; otherwise into a list of its own.
    void SetModuleList(TModuleList &rows) { FModuleList = &rows; }
    const TModuleList &ModuleList() const { return *FModuleList; }
    // The logger's serial text (to know the DX3's own CAN interface), and whether the inertial
    // unit's debug rows are shown.
    QString LoggerSerial;
    bool IMUDebug = false;

    // The live-values object whose channel list is filled (null: none).
    TComms *Live = nullptr;
    // Told after the channel names were read (to send WM_CHANNELSCHANGED); given whether a
    // set-up session still runs.
    std::function<void()> ChannelsChanged;
    std::function<void()> ShowChannelLoading;

    // The logger's facts change as its identity is read.
    void SetKind(const TLoggerKind &kind) { FKind = kind; }
    const TLoggerKind &Kind() const { return FKind; }

    // Without readNames the scan reads the bus's module list only and leaves the stream's
    // channel list and its names-known flag alone.
    bool ScanCANBus(bool readModules, bool readNames = true);
    void ReadModulesFound();
    void BuildModuleTab(int slot);
    void ReadCANLogChannels();
    void BuildLoggedModuleGrid(int slot, bool serialOn, const QByteArray &slotRecord,
                               int logSlot = -1);
    // False when a slot write failed (after its message). The slots are rewritten in grid
    // order when the ticks changed; otherwise they stay, and so does each channel's bit.
    bool WriteCANLogChannels(bool rescan);
    // The logged module channels' names in the order of the DX3 log conditions' channel
    // numbers (from 17): slot order while the slots stay, grid order once they are rewritten.
    QStringList LoggedChannelNames() const;
    // The ticks are about to change, so the slots will be rewritten in grid order: the DX3
    // log conditions follow their channels there. Returns how many lost their channel (a slot
    // no row holds, which the rewrite drops).
    int MoveConditionsToGridOrder();
    void ReadModuleList();
    void ReadCANChannelNames();

private:
    void Step(const QString &text);
    void Line(const QString &text);
    void Progress(int position);
    bool Aborted() { return FLink.Aborted(); }
    bool SkipsModules() const;
    void BuildGrid(int slot);
    QByteArray SlotRecordOf(const THalvernModule &module, size_t row, int logSlot) const;
    bool SlotsKeepTheirOrder() const;
    // The CAN masks with each ticked row's bits at its own slot, and the slots no row holds
    // as the logger has them.
    std::pair<uint32_t, uint32_t> MasksBySlot() const;

    // Reads the log slots the log list's read never reached; false when one does not answer.
    bool ReadUnreachedLogSlots();

    // The CAN log slots as the logger holds them (read, or as last written; empty when free).
    std::array<QByteArray, ModuleTable::LogSlotCount> FSlotRecords;
    // Where the read of the log list stopped without an answer (LogSlotCount once every slot
    // was read), the serial mask it read them with, and the records read later from there on:
    // no grid row holds those channels, so a rewrite keeps them after the ticked ones.
    int FLogSlotsRead = ModuleTable::LogSlotCount;
    uint32_t FLogListSerialMask = 0;
    std::vector<std::pair<QByteArray, bool>> FUnreachedLogSlots;
    TModuleList FOwnModuleList;
    TModuleList *FModuleList = &FOwnModuleList;

    TDAXO_Info &FInfo;
    TSetupLink &FLink;
    TModuleRelay &FRelay;
    TLoggerKind FKind;
    TSetupFeedback FFeedback;
};
