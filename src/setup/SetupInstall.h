#pragma once
// Installs the set-up engine into the program: the link's seam can then make the set-up model
// whenever an exchange needs it (the stream's automatic channel-name read among them). The
// model frees itself, from the event loop, when its exchange has ended.
#include "setup/LoggerSetup.h"

struct TServices;

// Uses the program's command layer, live values and device-type record as they exist when a
// model is made (nothing is made while one of them is missing).
void InstallLoggerSetup(TServices &services, TLoggerSetupHost host);
void RemoveLoggerSetup(TServices &services);
// The set-up model of the running exchange, null when none.
TLoggerSetup *CurrentLoggerSetup();
