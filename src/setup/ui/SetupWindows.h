#pragma once
// Gives the set-up engine its windows: after a read, the window of the connected logger's
// family opens on the model; families whose window is not built yet get a message and the
// exchange ends at once instead.
#include <functional>

class TDAXOSetupBase;
class TDAXOType;
class TLoggerSetup;
class TShell;
struct TLoggerSetupHost;
struct TServices;

// Where the set-up windows reach the rest of the program: the shell (mail links, the file
// routines window that takes a RAM download) and the services. Either may be null, and what
// needs it is then not offered.
struct TSetupWindowPlace {
    TShell *Shell = nullptr;
    TServices *Services = nullptr;
};
const TSetupWindowPlace &SetupWindowPlace();

// Families with a set-up window in this program.
bool HasSetupWindow(unsigned family);

// Fills the host's window hooks. current gives the exchange's engine when the window is made.
void AttachSetupWindows(TLoggerSetupHost &host, std::function<TLoggerSetup *()> current,
                        std::function<TDAXOType *()> type, TSetupWindowPlace place = {});
// What "Output Configure" opens for a set-up window; the item stays disabled while nothing
// is set.
void SetOutputConfigurationOpener(std::function<void(TDAXOSetupBase &window)> opener);
const std::function<void(TDAXOSetupBase &window)> &OutputConfigurationOpener();
// Whether a window offers "Output Configure" (asked when the window is made): the logger's
// family may have no dialog yet. Unset: whenever an opener is set.
void SetOutputConfigurationOffered(std::function<bool(const TDAXOSetupBase &window)> offered);
bool OutputConfigurationOffered(const TDAXOSetupBase &window);
// Whether the output dialog of a set-up window is open. A configuration file's logger settings
// reach an open dialog at once; otherwise the user is asked to open "Output Configure" and load
// the file again. Unset: never open.
void SetOutputConfigurationOpen(std::function<bool(const TDAXOSetupBase &window)> open);
bool OutputConfigurationOpen(const TDAXOSetupBase &window);
// What the output-configuration row of a module grid opens, for the modules that carry outputs
// of their own (slot 1..16); the row has no button while nothing is set.
void SetModuleOutputOpener(std::function<void(TDAXOSetupBase &window, int slot)> opener);
const std::function<void(TDAXOSetupBase &window, int slot)> &ModuleOutputOpener();

// The open set-up window, null when none.
TDAXOSetupBase *OpenSetupWindow();
