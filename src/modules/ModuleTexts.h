#pragma once
// The display and file-manager modules' texts, in the current language.
#include <QString>

inline constexpr const char *ModuleTextTable = "TMFDSetup";

QString ModuleText(const char *id);
