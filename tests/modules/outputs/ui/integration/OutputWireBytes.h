// The production-test requirements file the output-test windows are driven with, and the
// little-endian fields of the logger's output-module replies.
#pragma once

#include "../../../../setup/integration/WireBytes.h"

#include <QByteArray>

inline const QByteArray kProductionIni =
    "[Analogue meters]\nTTi 1906\n\n[Digital meters]\nRacal 1991\n\n"
    "[Analogue Test Requirements]\nPART;UNIT;VALUES;TOLERANCE\n"
    "DX;V;{0.5,1.0,2.5,4.5};0.05\n\n"
    "[Digital Test Requirements]\nPART;UNIT;VALUES;TOLERANCE\nDX;Hz;{1000};10\n";
