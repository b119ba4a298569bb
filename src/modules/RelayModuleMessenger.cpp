/*
 * Carries module messages over the logger's relay. Each send works on a copy, so the caller's
 * buffer is replaced with the answer only when the relay reports success. Abort state is taken
 * from the set-up link.
 */
#include "modules/RelayModuleMessenger.h"

#include "setup/ModuleRelay.h"

bool TRelayModuleMessenger::Send(uint8_t slot, uint8_t block, uint8_t kind, uint8_t length,
                                 TModuleData8 &data, uint8_t waitPolls)
{
    TModuleData8 d = data;
    if (!FRelay.SendModuleMessage(slot, block, kind, length, d, waitPolls))
        return false;
    data = d;
    return true;
}

bool TRelayModuleMessenger::SendOnce(uint8_t slot, uint8_t block, uint8_t kind, uint8_t length,
                                     TModuleData8 &data, uint8_t waitPolls, bool report)
{
    TModuleData8 d = data;
    // With report true the relay sends once and reports a failure itself. With report false it
    // sends once quietly, leaving the failure to the caller.
    if (!FRelay.SendModuleMessage(slot, block, kind, length, d, waitPolls,
                                  report ? TModuleTransmit::Once : TModuleTransmit::QuietOnce))
        return false;
    data = d;
    return true;
}

bool TRelayModuleMessenger::Aborted() const
{
    return FLink.Aborted();
}
