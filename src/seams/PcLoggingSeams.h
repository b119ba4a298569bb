#pragma once
// What the main window and the other windows ask of the PC-logging window (the "PC file
// manager"). The window puts itself in TPcLoggingSeams::DiskLogging while it exists and is the
// one writer of it; null means closed.
#include <functional>

class TDiskLoggingService
{
public:
    virtual ~TDiskLoggingService() = default;
    // The program-wide function keys that act on the window: 2 resume, 3 stop, 5 graph the last
    // file, 7 new file, 8 filter and rescan, 12 voice tag. True when the window took the key.
    virtual bool FunctionKey(int number) = 0;
    // With hide: the window is hidden while blocked and comes back where it was; without: it is
    // disabled while blocked.
    virtual void SetBlocked(bool block, bool hide) = 0;
    // A graph or filter command runs from the window: it closes itself when done.
    virtual bool Busy() const = 0;
    // Filter & Rescan runs: the source switch it starts must go ahead.
    virtual bool FilterRunning() const = 0;
    // "Auto Filter and scan" is ticked: each log is filtered and scanned by the report generator
    // when it ends, so the report generator leaves the live stream alone meanwhile.
    virtual bool AutoFilterTicked() const = 0;
    // Closes the window without asking (the switch to files); refused while Busy.
    virtual void CloseQuietly() = 0;
    // Draws the eye to the window: twenty blinks, 50 ms apart, the event loop running.
    virtual void Flash() {}
};

struct TPcLoggingSeams {
    TDiskLoggingService *DiskLogging = nullptr;
    // Creates and shows the window (the PC File Manager command, going live with the Disk
    // Logging option); the window sets DiskLogging.
    std::function<void()> ShowDiskLogging;
    // The terminal window (the main window has switched to the live source first).
    std::function<void()> ShowTerminal;
    // The telemetry connection settings, modal.
    std::function<void()> ShowInternetSettings;
    // True while the terminal window is open: it owns the port's input then.
    std::function<bool()> TerminalOpen;
    // Ends PC logging without the automatic filter and scan: an exchange with the logger takes
    // the port from the stream.
    std::function<void()> StopLogging;
};
