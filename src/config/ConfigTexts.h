#pragma once
// The configuration files' messages and the dialog's captions, in the current language.
#include <QString>

inline constexpr const char *ConfigTextTable = "TConfig";

QString ConfigText(const char *id);
