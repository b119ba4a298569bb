#pragma once
// Clearing the logger's 32 CAN log slot records (26 bytes each from address 1536): ten
// blocks of 83 zero bytes, then the last 2, each through the link's memory write. `progress`
// is told the bytes cleared so far. False at the first write that fails (nothing after it
// is written).
#include "setup/SetupLink.h"
#include "setup/SetupModel.h"

#include <functional>

namespace CanLogSlots
{
inline constexpr uint32_t Address = 1536;
inline constexpr int Bytes = 832;
inline constexpr uint32_t CANLogMaskAddress = 70;
inline constexpr uint32_t CANSerialMaskAddress = 78;
} // namespace CanLogSlots

bool ClearCANLogSlots(TSetupLink &link, const std::function<void(int done)> &progress = {});
// Both CAN channel masks cleared in the model and written (4 bytes each, least significant
// first); their failure is not reported, as the slots themselves are already clear.
void ClearCANChannelMasks(TDAXO_Info &info, TSetupLink &link);
