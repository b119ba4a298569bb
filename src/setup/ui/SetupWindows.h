#pragma once
// Gives the set-up engine its windows: after a read, the window of the connected logger's
// family opens on the model; families whose window is not built yet get a message and the
// exchange ends at once instead.
#include <functional>

class TDAXOSetupBase;
class TDAXOType;
class TLoggerSetup;
struct TLoggerSetupHost;

// Families with a set-up window in this program.
bool HasSetupWindow(unsigned family);

// Fills the host's window hooks. current gives the exchange's engine when the window is made.
void AttachSetupWindows(TLoggerSetupHost &host, std::function<TLoggerSetup *()> current,
                        std::function<TDAXOType *()> type);
// The open set-up window, null when none.
TDAXOSetupBase *OpenSetupWindow();
