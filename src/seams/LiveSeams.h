#pragma once
// What the main window, the report generator and the configuration files ask of the live-window
// registry. The registry puts itself in TLiveSeams::Windows while it exists; null means there
// are no live windows.
#include <QString>
#include <QStringList>

class TLiveWindowsService
{
public:
    virtual ~TLiveWindowsService() = default;
    // A numerical window on the speed channel at the next cascade position ("New Window").
    virtual void NewSpeedWindow() = 0;
    // A numerical window on `channel` (200 + column for a report-generator result column).
    virtual void NewLiveWindow(int channel, const QString &caption) = 0;
    // showMode 1: hide (off) or show every live window; showMode 0: disable (off) or enable
    // them. The window the navigator toolbar belongs to stays the same.
    virtual void ShowOrEnableAll(bool off, int showMode) = 0;
    // The navigator linking's live-window step: the window activated last, or else the one
    // registered last, links its menu. False when there is no live window.
    virtual bool LinkToolbar() = 0;
    virtual int Count() const = 0;
    // Every live window reads the live values again (the report generator's replay has just
    // written a file sample into them), as on a sample of the stream.
    virtual void SendNewSample() = 0;
    virtual void CloseAllLiveWindows() = 0;
    // The four windows of a data-logger desktop without a saved one.
    virtual void DefaultLayout() = 0;
    // A desktop's "Live Data - {...}" lines, one per open window in creation order.
    virtual QStringList LayoutLines() const = 0;
    // Opens the window of one such line of a desktop of format `version`; false with `error`
    // set when the line cannot be read (a line of an unknown display type opens nothing and is
    // not an error).
    virtual bool OpenLayoutLine(const QString &line, int version, QString *error) = 0;
};

struct TLiveSeams {
    TLiveWindowsService *Windows = nullptr;
};
