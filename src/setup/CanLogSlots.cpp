/*
 * Zeroes the logger's CAN log slot area block by block, and clears both CAN channel masks in the
 * model and in logger memory.
 */
#include "setup/CanLogSlots.h"

#include <algorithm>

bool ClearCANLogSlots(TSetupLink &link, const std::function<void(int done)> &progress)
{
    constexpr int Block = 83;
    int done = 0;
    while (done < CanLogSlots::Bytes) {
        const int length = std::min(Block, CanLogSlots::Bytes - done);
        if (!link.WriteMemory(CanLogSlots::Address + uint32_t(done), QByteArray(length, '\0')))
            return false;
        done += length;
        if (progress)
            progress(done);
    }
    return true;
}

void ClearCANChannelMasks(TDAXO_Info &info, TSetupLink &link)
{
    // The model is cleared before the writes, so it reads zero even when a write is not taken.
    info.FCANLogChannels = 0;
    info.FCANSerialChannels = 0;
    link.WriteMemory(CanLogSlots::CANLogMaskAddress, QByteArray(4, '\0'));
    link.WriteMemory(CanLogSlots::CANSerialMaskAddress, QByteArray(4, '\0'));
}
