#pragma once
// The speed outputs' settings blocks: where each logger keeps them, and how they read into
// the set-up model. The output windows write the blocks back themselves.
//
// Block layouts (least significant byte first):
// - Older block, 12 bytes (analogue or pulse output of the older loggers, and the pulse
//   output of the DX3 family at 132): divisor u32, scale u32, minimum and maximum speed u16
//   in hundredths of a knot.
// - DX3 analogue block at 3898: two 13-byte records: gain f32, offset f32, forced test value
//   f32, source code u8 (4 speed in knots, 5 heading, 6 height in metres, 7 vertical velocity,
//   8 and 9 accelerations). Output 2 follows output 1 directly, and the internal A/D
//   calibration starts right after, at 3924.
// - Analogue records at 448 (ZOZ-UD and SX/SL loggers): two 16-byte records: gain f32,
//   offset f32, 4 bytes not read, source i32 (0 speed in km/h).
// - Pulse records at 480 (ZOZ-UD and SX/SL loggers): two 24-byte records: divisor u32,
//   scale u32, minimum and maximum speed f32, 4 bytes not read, source i32.
#include "setup/SetupLink.h"
#include "setup/SetupModel.h"
#include "setup/SetupTransfers.h"

#include "core/model/UnitsOfMeasurement.h"

#include <cstdint>

namespace OutputBlocks
{
inline constexpr int OlderBlockSize = 12;
inline constexpr int DX3AnalogueRecordSize = 13;
inline constexpr int AnalogueRecordSize = 16;
inline constexpr int FrequencyRecordSize = 24;

inline constexpr uint32_t FastOutputClock = 40000000;
inline constexpr uint32_t OlderOutputClock = 14745600;

// Places the output blocks and the output clock from the hardware-revision reply's byte;
// returns the hardware revision it stands for.
uint8_t LocateOutputBlocks(TDAXO_Info &info, const TLoggerKind &kind, uint8_t revisionByte);

// True where both analogue outputs are 13-byte records (the DX3 family).
bool HasDX3AnalogueBlock(const TLoggerKind &kind);
// True where the pulse outputs are two 24-byte records.
bool HasFrequencyRecords(const TLoggerKind &kind);
// True where the blocks and the output clock do not depend on the hardware revision, so the
// logger's kind alone places them.
bool HasFixedBlocks(const TLoggerKind &kind);
// True once the blocks the kind's output windows read and write, and the output clock, are
// known. Until then address 0 stands for "unknown": it holds the firmware text.
bool BlocksPlaced(const TDAXO_Info &info, const TLoggerKind &kind);

// Decoders, for the bytes of one block (exactly its size; anything else changes nothing).
// kind 0 the analogue output, 1 pulse output 1.
// A field of 0 or all ones takes the default of its output; a blank analogue maximum speed
// takes the speed the block's divisor stands for.
void DecodeOlderBlock(TOP_Config &output, int kind, const QByteArray &block);
// Minimum and maximum speed in km/h of an older block, with the raw speeds (hundredths of a
// knot) the output windows write it from.
void SetOlderSpeeds(TOP_Config &output, double minKmh, double maxKmh);
// Pulses per metre and the frequency at the maximum speed, from divisor, scale and clock.
void DerivePulseRate(TOP_ConfigFrequency &output, uint32_t outputClock);
void DecodeDX3Analogue(TOP_ConfigDX3Analogue &output, const QByteArray &record,
                       const TUnitsOfMeasurement &units);
void DecodeAnalogueRecord(TOP_ConfigDX3Analogue &output, const QByteArray &record,
                          const TUnitsOfMeasurement &units);
void DecodeFrequencyRecord(TOP_ConfigFrequency &output, const QByteArray &record);
// The same for a 24-byte record, whose scale counts clock periods without the older block's
// factor of 54.
void DeriveRecordPulseRate(TOP_ConfigFrequency &output, uint32_t outputClock);

// An older block's 12 bytes as the model holds it: divisor and scale (u32, truncated),
// minimum and maximum raw speed (u16, the largest the field holds when above it).
QByteArray OlderBlockBytes(const TOP_Config &output);
// One 24-byte pulse record: divisor and scale (u32, truncated), minimum and maximum (f32), no
// forced value, source (u32).
QByteArray FrequencyRecordBytes(double divisor, double scale, double minimum, double maximum,
                                int32_t source);
// True while the read of the block at the address failed in this exchange and the bytes the
// model gives are still those it held then: nobody read or typed those values, so they must
// not go over the logger's own.
bool BlockUnread(const TDAXO_Info &info, uint32_t address, const QByteArray &bytes);
bool OlderBlockUnread(const TDAXO_Info &info, const TOP_Config &output);
} // namespace OutputBlocks

// The reads the set-up and output windows run before they show output settings. Nothing in
// the model changes when a read fails, nor for a block not yet placed.
class TOutputBlockReader
{
public:
    TOutputBlockReader(TDAXO_Info &info, TSetupLink &link, const TLoggerKind &kind,
                       const TUnitsOfMeasurement &units, TSetupFeedback feedback = {});
    // Kind 0 the analogue output, 1 pulse output 1: the older 12-byte block. True when read.
    // A block that does not read is noted as unread (OutputBlocks::OlderBlockUnread).
    bool ReadOutputSettings(int kind);
    // Kind 0 both analogue outputs, 1 both pulse outputs. On the DX3 family the pulse output
    // is the older block, read as ReadOutputSettings(1). True when read. Pulse records that do
    // not read are noted as unread, as the older blocks are.
    bool ReadOutputConfig(int kind);

private:
    TDAXO_Info &FInfo;
    TSetupLink &FLink;
    TLoggerKind FKind;
    TUnitsOfMeasurement FUnits;
    TSetupFeedback FFeedback;
};
