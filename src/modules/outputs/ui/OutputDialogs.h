#pragma once
// Which output dialog "Output Configure" opens for the connected logger, and the install that
// registers the older loggers' and the DX3 family's dialogs.
#include "modules/outputs/ui/OutputWindows.h"

#include <optional>

class TDAXOType;

// The family of output dialog a logger has; none for loggers without outputs to configure.
std::optional<TOutputFamily> OutputFamilyOf(const TDAXOType &type);

// Registers this library's dialogs and sets the set-up windows' "Output Configure" to open the
// dialog of the logger's family (offered only where that family's dialog is registered).
void InstallOutputDialogs();
