#pragma once
// TDAXODataMenu: the registry of the floating live windows. It keeps one TDAXOLiveData record
// per open window in creation order, creates windows of every display type (new, switched to
// another type, or from a stored record), fills the channel submenus when they open, forwards
// the live values' news (the message hub's signals) to every window synchronously, and shows,
// hides, enables, disables and closes all of them at once. It is the live-window service of
// TServices while it exists.
//
// Windows find their record by their own pointer (the record's Handle); a window's destruction
// removes its record.
#include "core/model/UnitsOfMeasurement.h"
#include "live/LiveRegistryLogic.h"
#include "live/LiveWindowRecord.h"
#include "seams/LiveSeams.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QMenu;
class TAlertOutput;
class TLiveSetup;
class TLiveWindow;
class TShell;
struct TServices;

class TDAXODataMenu : public QObject, public TLiveWindowsService
{
    Q_OBJECT
public:
    // `shell` may be null (no main window: windows without owner, no navigator linking).
    TDAXODataMenu(TServices &services, TShell *shell, QObject *parent = nullptr);
    ~TDAXODataMenu() override;

    // ---- TLiveWindowsService ----
    void NewSpeedWindow() override;
    void NewLiveWindow(int channel, const QString &caption) override;
    void ShowOrEnableAll(bool off, int showMode) override;
    bool LinkToolbar() override;
    int Count() const override { return int(LiveWindows.size()); }
    void CloseAllLiveWindows() override;
    void DefaultLayout() override;
    QStringList LayoutLines() const override;
    bool OpenLayoutLine(const QString &line, int version, QString *error) override;

    // ---- Records ----
    QList<TDAXOLiveData> LiveWindows;
    int IndexOf(const QObject *window) const;
    TDAXOLiveData *RecordOf(const QObject *window);
    TLiveWindow *Window(int index) const;

    // ---- Window factory ----
    TLiveWindow *CreateNumericalWindowAt(const QString &caption, int left, int channel, int top);
    // The window of record `index` opened again as `displayType` (the caller closes the old).
    TLiveWindow *SwitchDisplayType(int index, uint8_t displayType);
    // A window from a stored record; null for an unknown display type.
    // `frame`: the record's rectangle is where the frame goes (a computed layout), not the
    // client area a saved record holds.
    TLiveWindow *CreateFromRecord(const TDAXOLiveData &record, bool frame = false);
    void AppendRecordCopy(int index);
    void CopyRangeAndAlerts(int index);

    // ---- Channel menus ----
    // Items after the first `fixedCount` are rebuilt.
    void FillStandardChannelMenu(QMenu *menu, int fixedCount, TLiveWindow *window);
    void FillCANChannelMenu(QMenu *menu, TLiveWindow *window);
    void FillMathsChannelMenu(QMenu *menu, int fixedCount, TLiveWindow *window);
    void FillMemoryStoreMenu(QMenu *menu, TLiveWindow *window);
    // The channel items' own command: the window and its record take the channel.
    void SelectChannel(TLiveWindow *window, int code, const QString &caption);
    void ResolveCANChannel(TLiveWindow *window);
    // The binding a channel shown as `shown` takes in the logger's channel list as it now
    // stands: the same for any channel but a CAN or internal one, code 100 with no caption for
    // one that went away.
    TChannelBinding ResolveCANBinding(const TChannelBinding &shown) const;

    // ---- Other operations ----
    // The set-up dialog for `window`'s record; true when the user confirmed.
    bool OpenLevelAlerts(TLiveWindow *window, bool compact);
    void RequestDistanceReset();
    // The window's destroy handler.
    void WindowGone(QObject *window);
    // A window was activated: it becomes the one the navigator belongs to.
    void WindowActivated(TLiveWindow *window);

    TShell *Shell() const { return FShell; }
    // True while every window is being closed at once: a closing window then leaves the
    // navigator toolbar alone.
    bool ClosingAll() const { return FClosingAll; }
    TServices &Services() const { return FServices; }
    // Where a new window cascades from.
    QRect WorkArea() const;
    QRect MainRect() const;

    TCascade Cascade;
    // Tests: beeps and flashes of every window go here instead.
    TAlertOutput *AlertOverride = nullptr;
    // Runs the set-up dialog; exec() unless a test answers for the user.
    std::function<int(TLiveSetup &)> ExecSetup;

    void SendNewSample() override;
    // Delivered to every window, in creation order (what the hub's signals call).
    void SendRepGenValues();
    void SendNoComms();
    void SendChannelsChanged();
    void SendRepColumnMoved(qintptr wParam, qintptr lParam);
    // The ranges and alert levels typed in the old speed or distance unit, in the new one.
    void UnitsChanged();

private:
    TLiveWindow *NewWindowOfType(uint8_t type);
    void Register(TLiveWindow *window, TDAXOLiveData record);
    template <typename F> void ForEachWindow(F &&f);

    TServices &FServices;
    TShell *FShell;
    bool FClosingAll = false;
    TUnitsOfMeasurement FUnits;
};

// Creates the registry and puts it in services.Live; the shell's main window owns it.
TDAXODataMenu *InstallLiveWindows(TServices &services, TShell &shell);
