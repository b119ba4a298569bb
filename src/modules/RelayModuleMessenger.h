#pragma once
// The module engines' messages through the logger's relay (commands 32 and 33): the
// messenger the program hands the display editor and the file-manager tab.
#include "modules/ModuleMessenger.h"

class TModuleRelay;
class TSetupLink;

class TRelayModuleMessenger : public TModuleMessenger
{
public:
    TRelayModuleMessenger(TModuleRelay &relay, TSetupLink &link) : FRelay(relay), FLink(link) {}
    bool Send(uint8_t slot, uint8_t block, uint8_t kind, uint8_t length, TModuleData8 &data,
              uint8_t waitPolls) override;
    bool SendOnce(uint8_t slot, uint8_t block, uint8_t kind, uint8_t length, TModuleData8 &data,
                  uint8_t waitPolls, bool report) override;
    bool Aborted() const override;

private:
    TModuleRelay &FRelay;
    TSetupLink &FLink;
};
