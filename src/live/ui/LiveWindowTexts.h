#pragma once
// Texts of the live windows and their registry, and of the set-up dialog, in the interface
// language.
#include <QString>

QString LiveText(const char *id);
QString LiveSetupText(const char *id);
