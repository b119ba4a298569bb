#pragma once
// The texts of the set-up windows and their channel grids in the interface language.
#include <QString>

inline constexpr const char *SetupWindowTextTable = "TDAXOSetupBase_Form";

QString SetupWindowText(const char *id);
