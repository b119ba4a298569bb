#pragma once
// Texts of the drift editions' graph tools (quick tests, sectors, drift windows), in the
// interface language.
#include <QString>

QString DriftText(const char *id);
