#pragma once
// The module message: every exchange with an add-on module on the logger's CAN bus. The
// program never talks to a module directly; the logger relays: command 32 names the CAN
// identifier it should listen on for the answer, command 33 makes it transmit up to 8 data
// bytes and hands back what it received.
//
// A message is an 8-byte parameter block addressed by module serial number, block (the
// channel, 1-based) and kind; a write (kind | 0x20) must come back as its echo. A successful
// answer is stored into the module's channel in the set-up model, except for the display and
// file-manager modules, whose answers go back to the caller untouched.
//
// Identifier = (serial << 11) | (block - 1) | (kind << 4); the transmit identifier adds 0x400.
#include "setup/SetupLink.h"
#include "setup/SetupModel.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace ModuleKinds
{
inline constexpr uint8_t ScaleOffset = 1;
inline constexpr uint8_t Params = 2;
inline constexpr uint8_t NameChars = 3;
inline constexpr uint8_t UnitsChars = 4;
inline constexpr uint8_t NameTail = 5;
inline constexpr uint8_t ParamLong = 6;
inline constexpr uint8_t Config = 7;
inline constexpr uint8_t Memory = 8;
inline constexpr uint8_t Write = 0x20;
} // namespace ModuleKinds

using TModuleData8 = std::array<uint8_t, 8>;

// How a module message's transmit step goes out. A message the module acts on each time it
// arrives (a memory module's data message moves its address on) must not reach it twice:
// Once sends it a single time and reports a failure; QuietOnce leaves the failure to the
// caller, who sends it again from a known state.
enum class TModuleTransmit { Retried, Once, QuietOnce };

class TModuleRelay
{
public:
    static constexpr uint32_t TransmitBit = 0x400;
    static constexpr uint32_t LivePollIdentifier = 0x180B01;

    TModuleRelay(TDAXO_Info &info, TSetupLink &link, uint32_t writeGuard);

    static uint32_t Identifier(uint32_t serial, int block, uint8_t kind);
    // Display and file-manager modules: their answers are handed back, nothing is stored.
    static bool IsRawType(uint8_t moduleType);
    // The 8 bytes of a module command word: the write guard, then the command's 4 bytes.
    TModuleData8 CommandWord(uint8_t b5, uint8_t b6 = 0) const;

    // One module message to the module in slot (1..16). Data[0..length-1] are sent; the answer
    // is stored (or copied back into data for raw types and kind 7). False when either logger
    // command failed, the echo of a write differed, or the slot holds no module.
    bool SendModuleMessage(int slot, int block, uint8_t kind, int length, TModuleData8 &data,
                           int waitPolls, TModuleTransmit transmit = TModuleTransmit::Retried);
    // One logger relay command. For a 29-byte answer, reply becomes the module's data bytes;
    // otherwise the status byte must be 1. tryReport lets the command layer report failures,
    // resend send the command again on a garbled reply.
    bool RelayModuleCommand(uint32_t identifier, uint8_t command, int replyLength,
                            uint8_t lengthByte, int waitPolls, int slot, const QByteArray &data,
                            QByteArray &reply, bool tryReport, bool resend = true);

    // Writes name, units, scale and offset (and parameters, flags) of the model's selected
    // channel; stops at the first failed message. Module type 40 then saves its settings.
    // Parameter words given are sent in place of the model's, which take them only as the
    // module takes each message: a refused write leaves the model holding the module's words.
    bool WriteModuleChannel(const QString &name, const QString &units, float scale, float offset,
                            const std::optional<std::array<int16_t, 5>> &params = std::nullopt);
    // Cold start of a module's GPS engine, with its outcome shown.
    bool ColdStartModule(int slot);
    // Makes one module store its settings in its non-volatile memory; false after the message.
    bool SaveModuleEEPROM(int slot);
    // Reads parameter kinds 1 to 6 of a channel block, stopping at the first failure; the
    // channel's names count as known only when every kind answered.
    bool ReadModuleChannel(int slot, int block);

    // The live value of the selected channel: arming points the relay at its channel pair
    // (and stores the identifier in the selected channel); a poll reads it (0 on any failure).
    bool ArmChannelPoll();
    void DisarmChannelPoll();
    double PollChannelValue();

    // Progress of the longer module commands (cold start, settings save): the label, the bar's
    // maximum, and the end; each may stay empty.
    std::function<void(const QString &label, int maximum)> ProgressBegin;
    std::function<void()> ProgressEnd;

private:
    void StoreAnswer(THalvernModule &module, int block, uint8_t kind, const QByteArray &answer);
    bool Aborted() { return FLink.Aborted(); }

    TDAXO_Info &FInfo;
    TSetupLink &FLink;
    uint32_t FWriteGuard;
};
