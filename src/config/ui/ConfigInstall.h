#pragma once
// The configuration files in the program: the Load and Save commands of the main window's
// Config menu open the dialog through TConfigSeams::Files, and the logger's own settings
// join the saved sections (they are offered while a set-up window is connected).
struct TServices;
class TShell;

void InstallConfigFiles(TServices &services, TShell &shell);
