#pragma once
// The memory protocol the display and file-manager modules share: the access step with its
// challenge, byte-wise reads and writes at an address and from where the last one ended, and
// the commit that makes the module take over what was written.
//
// The access answer is a CRC-16 of the challenge with a polynomial of the modules' firmware.
// It is defined here once; the simulated modules answer with the same definition.
#include "modules/ModuleMessenger.h"

#include <QByteArray>

#include <cstdint>

inline constexpr uint16_t ModuleAccessPolynomial = 0x8005;

// The answer a module expects to its 16-bit challenge.
uint16_t ModuleAccessAnswer(uint16_t challenge);

// The first bytes of the module commands.
enum TModuleMemoryCommand : uint8_t {
    ModuleWriteAt = 3,
    ModuleReadAt = 4,
    ModuleData = 5,
    ModuleAccessRequest = 18,
    ModuleAccessAnswerCmd = 19,
    ModuleCommit = 21,
    ModuleParameterNames = 22,
};

class TModuleMemory
{
public:
    static constexpr int MaxReadBytes = 7;
    static constexpr int MaxWriteBytes = 6;

    TModuleMemory(TModuleMessenger &messenger, uint8_t slot) : FMessenger(messenger), FSlot(slot) {}

    // One message; the answer in `data`.
    bool Message(TModuleData8 &data, uint8_t length);
    // The access step; the challenge received is kept.
    bool Access();
    uint16_t Challenge() const { return FChallenge; }
    // `count` bytes (at most 7) read at / after the last transfer; empty on failure. The data
    // start at the answer's second byte; the first is the module's data marker.
    QByteArray ReadAt(uint32_t address, int count, uint8_t *marker = nullptr);
    QByteArray ReadNext(int count, uint8_t *marker = nullptr);
    // Reads any number of bytes in reads of 7.
    QByteArray ReadBlock(uint32_t address, int count);
    // At most 6 bytes each.
    bool WriteAt(uint32_t address, const QByteArray &bytes);
    bool WriteNext(const QByteArray &bytes);
    // Any number of bytes in writes of `chunk` (at most 6) bytes.
    bool WriteBlock(uint32_t address, const QByteArray &bytes, int chunk = MaxWriteBytes);
    bool Commit();
    bool Aborted() const { return FMessenger.Aborted(); }
    uint8_t Slot() const { return FSlot; }

private:
    bool Address(uint8_t direction, uint32_t address);
    // A data message of `count` bytes, sent again from the expected address when it fails.
    bool DataMessage(TModuleData8 &data, uint8_t length, int count);
    QByteArray Read(int count, uint8_t *marker);
    bool Write(const QByteArray &bytes);

    TModuleMessenger &FMessenger;
    uint8_t FSlot;
    uint16_t FChallenge = 0;
    // Where the module's address should stand after the last transfer, while that is known.
    bool FPlaced = false;
    uint8_t FDirection = ModuleReadAt;
    uint32_t FAddress = 0;
};
