#pragma once
// The desktop in the program: the [Desktop] section joins the saved sections, and the default
// desktops of the two data sources are loaded and saved through TConfigSeams::Desktop. The
// windows are found by the names they carry and opened through their subsystems' seams.
struct TServices;
class TShell;

void InstallDesktop(TServices &services, TShell &shell);
