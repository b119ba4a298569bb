#pragma once
// How the display and file-manager modules are reached: one module message (up to 8 bytes to
// the module in a slot, its 8 answer bytes back in the same buffer), relayed by the logger.
// The module engines talk only through this, so they run against the simulator's modules in
// tests and against the logger's relay in the program.
#include <array>
#include <cstdint>

// One module message, the buffer the relay sends (setup/ModuleRelay.h names it the same way).
using TModuleData8 = std::array<uint8_t, 8>;

// Every message of these modules goes to block 1 with kind 8, and waits two polls.
inline constexpr uint8_t ModuleMemoryKind = 8;

class TModuleMessenger
{
public:
    virtual ~TModuleMessenger() = default;
    // Sends data[0..length) to the module in `slot`; true when the exchange succeeded, with the
    // module's 8 answer bytes in `data`. Failures of the relay are reported by the relay.
    virtual bool Send(uint8_t slot, uint8_t block, uint8_t kind, uint8_t length, TModuleData8 &data,
                      uint8_t waitPolls) = 0;
    // The same for a message the module acts on each time it arrives (a data message moves its
    // address on): it is sent once, never repeated after a lost or garbled answer, since the
    // module may have taken it. With report false a failure is left to the caller.
    virtual bool SendOnce(uint8_t slot, uint8_t block, uint8_t kind, uint8_t length,
                          TModuleData8 &data, uint8_t waitPolls, bool /*report*/)
    {
        return Send(slot, block, kind, length, data, waitPolls);
    }
    // True once the user aborted the exchange; a sequence stops at its next step.
    virtual bool Aborted() const { return false; }
};
