#pragma once
// The translation table of the set-up: its messages in the current interface language.
#include <QString>

inline constexpr const char *SetupTextTable = "TLoggerSetup";

QString SetupText(const char *id);
