#pragma once
// The numbered commands of the set-up: how each is framed and what its reply looks like.
// This is the one table both sides read: the set-up code sends by it and the simulated logger
// answers by it, so a layout can only change in one place.
//
// Reply forms:
// - Acknowledgement: FF 01 CRC (4 bytes); the caller sees the status byte 01.
// - LengthByte: FF 01 <reply length> data CRC; the caller sees the data only (the command
//   layer's SendCommand checks the length byte). Used where the reply has room for it.
// - Status: FF <status> data CRC; the caller sees the status byte and the data
//   (SendCommandEx). The clock answers with status 06, the others with 01.
// - None: the logger does not answer.
#include <QByteArray>

#include <cstdint>
#include <optional>

enum class TReplyForm : uint8_t { Acknowledgement, LengthByte, Status, None };

struct TNumberedCommand {
    uint8_t Number;
    int PayloadLength; // bytes after the command number
    TReplyForm Form;
    int ReplyLength; // whole reply on the wire, CRC included; 0 for no reply
    int WaitLoops;
    // Frame on the wire: 07, length, number, payload, CRC.
    int FrameLength() const { return PayloadLength + 5; }
    // What the caller gets back on success.
    int ResultLength() const;
};

namespace NumberedCommands
{
inline constexpr uint8_t Clock = 4;
inline constexpr uint8_t ClearRAM = 7;
inline constexpr uint8_t ScanBus = 10;
inline constexpr uint8_t FirmwareRevision = 11;
inline constexpr uint8_t InternalBattery = 12;
inline constexpr uint8_t ExternalSupply = 13;
inline constexpr uint8_t GPSFirmware = 17;
inline constexpr uint8_t CardInformation = 20;
inline constexpr uint8_t ReloadSettings = 21;
inline constexpr uint8_t HardwareRevision = 23;
inline constexpr uint8_t DebugVelocity = 24;
inline constexpr uint8_t OutputConfigureMode = 25;
inline constexpr uint8_t ForceGPSVersion = 27;
inline constexpr uint8_t StartCalibration = 28;
inline constexpr uint8_t CalibrationReadings = 29;
inline constexpr uint8_t CalibrationSupported = 30;
inline constexpr uint8_t InternalAD = 31;
inline constexpr uint8_t RelayListen = 32;
inline constexpr uint8_t RelaySend = 33;
inline constexpr uint8_t GPSPeriod = 35;
inline constexpr uint8_t BusSwitch = 36;

// The clock's status byte.
inline constexpr uint8_t ClockStatus = 0x06;

// The layout of a command; nothing for a number the set-up does not send. The module relay's
// command 33 has a payload of varying length and answers in two sizes: its entry gives the
// module-message form (length byte, identifier, 8 data bytes; 29-byte answer), and the relay
// adjusts both for its short forms.
std::optional<TNumberedCommand> Find(uint8_t number);

// The reply the logger sends for `result` (what the caller should see) in the command's form,
// CRC included. Empty when the command has no reply or the result does not fit the form.
QByteArray BuildReply(const TNumberedCommand &command, const QByteArray &result,
                      uint16_t polynomial);
} // namespace NumberedCommands
