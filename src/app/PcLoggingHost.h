#pragma once
// What PC logging, its graph and filter commands and the relay ask of the main window and the
// file routines, as the application wires them.
#include <QColor>
#include <QString>

#include <functional>

#include "live/ui/PcLoggingInstall.h"

class TMain;
struct TServices;

TPcLoggingHost PcLoggingHostFor(TMain &main, TServices &services,
                                std::function<void(const QString &, const QColor &)> status);
