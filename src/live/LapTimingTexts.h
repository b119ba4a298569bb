#pragma once
// The texts of real-time lap timing (its menu, the times table, the circuit track and the split
// names dialog), one table "TLapTiming" in the program's four languages.
#include <QString>

QString LapTimingText(const char *id);
