#pragma once
// Private to the command layer's sources: marks a command exchange, during which the port's
// receive events belong to the command layer and not to the live-stream receiver.
#include "link/CommandLayer.h"

class TExchangeGuard
{
public:
    explicit TExchangeGuard(TDAXO_Comms *comms) : FComms(comms) { ++FComms->FExchangeDepth; }
    ~TExchangeGuard() { --FComms->FExchangeDepth; }
    TExchangeGuard(const TExchangeGuard &) = delete;
    TExchangeGuard &operator=(const TExchangeGuard &) = delete;

private:
    TDAXO_Comms *FComms;
};
