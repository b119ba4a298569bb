#pragma once
// TShell: what every window of every subsystem may ask of the program's main window, without
// including it. The main window implements it; a subsystem's install call receives it, and
// its windows keep the reference. Tests hand in the real main window or a fake of their own.
//
//   shell.Progress()                the one progress display (title, two details, bar, Abort)
//   shell.LinkNavigatorMenu(menu)   the active tool window's menu in the navigator toolbar
//   shell.AttachSnapping(window)    the window snaps to the work area and docks to its partners
//   shell.ReadWindowPlacement(...)  the window's place under "\Window Positions\<name>"
//   shell.LinkLargeButtons(...)     the tablet layout's caption switching for a navigator menu
//   shell.Commands()                the command registry (menu items of the subsystems)
//   shell.OpenUrl(url)              web and "mailto:" links, by the desktop's own handler
//   Notifier()                      message boxes (platform/Notifier.h), as everywhere
#include <QRect>
#include <QString>
#include <QtGlobal>

class QMenu;
class QUrl;
class QWidget;
class TCommandRegistry;
class TProgressToolbarView;

// On the navigator toolbar a submenu's button opens its menu when clicked. A submenu whose
// own item is a command (a click runs it, the arrow opens the list) carries this property set
// to true on its menu action.
inline constexpr char NavigatorCommandButton[] = "navigatorCommandButton";

class TShell
{
public:
    virtual ~TShell() = default;

    // The main window: the owner of dialogs and the frame tool windows dock under.
    virtual QWidget *MainWidget() = 0;

    // ---- Progress ----
    virtual TProgressToolbarView &Progress() = 0;

    // ---- Navigator toolbar ----
    // Puts `menu`'s items into the navigator toolbar; null puts the main window's own back.
    virtual void LinkNavigatorMenu(QMenu *menu) = 0;
    virtual QMenu *LinkedNavigatorMenu() const = 0;
    // The active tool window links its menu again (after a tool that borrowed it).
    virtual void LinkActiveWindowNavigator() = 0;
    // The tablet layout: a tool window of `kind` (0 report generator .. 12 terminal) links its
    // navigator menu through here, so its captions follow the button-text option.
    virtual void LinkLargeButtons(QMenu *menu, int kind) = 0;

    // ---- Tool windows ----
    // While one tool works on the runs the graph and the report generator are disabled (or
    // hidden); nothing while the main window is minimised.
    virtual void BlockToolWindows(bool block, bool hide) = 0;
    // The main toolbar's commands, off while a tool has the screen to itself.
    virtual void SetMainCommandsEnabled(bool enabled) = 0;
    // The commands that load, append, save or export, off while a load, save or export runs;
    // back as they were when it ends.
    virtual void SetFileCommandsEnabled(bool enabled) = 0;

    // ---- Snapping, docking and placement ----
    // Once the user stops moving it, `window` docks to the program's other windows and under
    // the main window, and snaps to its work area's edges (not under Wayland).
    virtual void AttachSnapping(QWidget *window) = 0;
    // The rectangle stored under "\Window Positions\<name>" ("Top", "Left", "Width" and
    // "Height"), each value missing there written as `defaults` has it, put on the screens
    // there are now (PlaceOnScreens): a place on a screen comes back as stored.
    virtual QRect ReadWindowPlacement(const QString &name, const QRect &defaults) = 0;
    virtual void WriteWindowPlacement(const QString &name, const QRect &geometry) = 0;

    // ---- Source status ----
    // The first source line ("Current File: run.kvo") and the run time of the working copy.
    virtual void ShowSourceFile(const QString &line1) = 0;
    virtual void ShowRunTimeLabel() = 0;
    // Whatever shows the start/finish and split lines redraws them.
    virtual void RefreshSplitDisplays() = 0;

    // ---- Main window's items ----
    // The main window sets its items again for what is installed, the data source and the
    // tool windows open (after a tool that took some away has closed).
    virtual void UpdateFeatureItems() {}

    // ---- Commands ----
    virtual TCommandRegistry &Commands() = 0;

    // ---- Function keys ----
    // Posts a key-down of `key` (Qt::Key_F2 .. Qt::Key_F7) to the main window's key hook with
    // `lParam` as its message parameter (F2: the replay factor, F3: whether the user paused);
    // it is handled from the event loop, after the caller has returned.
    virtual void PostFunctionKey(int key, qintptr lParam)
    {
        (void)key;
        (void)lParam;
    }

    // ---- Links ----
    // Opens a web or mail address with the desktop's handler; false when none took it. Tests
    // override it to see the address instead.
    virtual bool OpenUrl(const QUrl &url);
};
