#pragma once
// Installs the set-up engine into the program: the link's seam can then make the set-up model
// whenever an exchange needs it (the stream's automatic channel-name read among them). The
// model frees itself, from the event loop, when its exchange has ended.
#include "setup/LoggerSetup.h"

struct TServices;
class TGlobalVariables;

// Uses the command layer and live values the host's `CommandLayer` and `LiveValues` give when
// a set-up model is made (nothing is made while the command layer is missing), on the data
// model given, which outlives the install.
void InstallLoggerSetup(TServices &services, TGlobalVariables &model, TLoggerSetupHost host);
void RemoveLoggerSetup(TServices &services);
// An exchange stops PC logging of the stream when it starts, and when its model is gone the
// PC-logging window (when open) starts the next log in a new file: only then is the stream
// ready again, and a log the window armed before the exchange was refused. Uses the host's
// `LiveValues`, which must be set before.
void LinkPcLoggingToSetup(TLoggerSetupHost &host, TServices &services);
// The set-up model of the running exchange, null when none.
TLoggerSetup *CurrentLoggerSetup();
