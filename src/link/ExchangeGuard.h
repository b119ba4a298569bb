#pragma once
// Private to the command layer's sources: marks a command exchange, during which the port's
// receive events belong to the command layer and not to the live-stream receiver.
//
// An exchange may not start while another one waits: the waits run the event loop, so a timer
// or a click could otherwise send a frame between another exchange's frame and its reply, and
// each would read the other's bytes. Such a start is refused (logged, nothing sent); the
// exchange's own nested calls (a write's status read, the unlock handshake) run outside its
// waits and are allowed.
#include "link/CommandLayer.h"

class TExchangeGuard
{
public:
    explicit TExchangeGuard(TDAXO_Comms *comms) : FComms(comms)
    {
        FRefused = FComms->FWaitDepth > 0;
        if (FRefused)
            FComms->RefuseExchange();
        else
            ++FComms->FExchangeDepth;
    }
    ~TExchangeGuard()
    {
        if (!FRefused)
            --FComms->FExchangeDepth;
    }
    TExchangeGuard(const TExchangeGuard &) = delete;
    TExchangeGuard &operator=(const TExchangeGuard &) = delete;
    bool Refused() const { return FRefused; }

private:
    TDAXO_Comms *FComms;
    bool FRefused = false;
};
