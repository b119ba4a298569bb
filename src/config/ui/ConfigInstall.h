#pragma once
// The configuration files in the program: the Load and Save commands of the main window's
// Config menu open the dialog through TConfigSeams::Files, and the logger's own settings
// join the saved sections (they are offered while a set-up window is connected).
#include <functional>

struct TServices;
class TConfigDialog;
class TShell;

// Called with every dialog the installed service opens before it runs (tests pick the files).
extern std::function<void(TConfigDialog &)> ConfigDialogHook;

void InstallConfigFiles(TServices &services, TShell &shell);
