#pragma once
// Installs PC logging, the telemetry relay and the terminal: the PC File Manager, Internet
// Connection and Terminal commands (through TPcLoggingSeams, which the main window's items
// call), the windows' part in the source switch, and the relay's sockets. Needs the device
// link (InstallDeviceLink) and the live values; without them it installs nothing.
#include <QColor>
#include <QString>

#include <functional>
#include <memory>

#include "live/ui/DiskLogging.h"
#include "live/ui/TelemetryLink.h"

class TShell;
class TVoiceRecorder;
struct TServices;

struct TPcLoggingHost {
    TDiskLoggingHost DiskLogging;
    TTelemetryHost Telemetry;
    // The recorder of voice-tag clips; empty: the system's default audio input.
    std::function<std::unique_ptr<TVoiceRecorder>()> CreateRecorder;
    // The main window's source status line.
    std::function<void(const QString &text, const QColor &colour)> ShowStatus;
};

void InstallPcLogging(TServices &services, TShell &shell, TPcLoggingHost host);
// Closes the windows and drops the relay; the seams are empty afterwards.
void RemovePcLogging(TServices &services);
