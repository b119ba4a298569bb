#pragma once
// TMain: the main window, a short toolbar strip across the top of the screen from which every
// feature is opened. It owns the start-up settings, the source status texts, the shared
// progress display, the navigator toolbar into which the active tool window links its menu,
// the program-wide function keys and the orderly shutdown, and it is the shell (TShell) every
// subsystem's windows reach it through. One instance, created by the application's start-up
// sequence with the application's services.
//
// The data-source switch and the units and options changes are core services
// (core/shell/CoreServices.h); the main window starts them and follows them as a subscriber.
// Layout is here; the menus and their commands are in MainMenus.cpp and MainCommands.cpp.
// Commands whose feature lives in a subsystem that is not part of the program yet stay in their
// menus, disabled; subsystems add their own commands through Commands().
#include "core/shell/EditionLayout.h"
#include "core/shell/FunctionKeys.h"
#include "core/shell/MainSettings.h"
#include "platform/widgets/CommandRegistry.h"
#include "platform/widgets/Shell.h"

#include <QHash>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QProgressBar;
class QToolBar;
class TWindowSnapper;
class TLargeButtons;
class TWidgetProgressToolbar;
struct TServices;
struct TSourceChange;
enum class TOptionChange;

// The desktop's default application for text files on `path`; false when it has none.
bool OpenWithDesktopTextEditor(const QString &path);
// A new empty text file "Note NNN.txt" in `folder` (made when missing), never over a name that
// exists; empty, with the reason in `error`, when none can be made.
QString NewEmptyTextFile(const QString &folder, QString *error);

class TMain : public QWidget, public TShell
{
    Q_OBJECT
public:
    // `services` must outlive the window; its source switch and units (TCoreServices) must
    // exist before the window is created. `endProgram` is what closing the window does to the
    // process once the window has shut its subsystems down: the application ends its event
    // loop; a test, whose process goes on with the next test, only takes note.
    TMain(TServices &services, const QString &applicationTitle, const QStringList &arguments,
          std::function<void()> endProgram, QWidget *parent = nullptr);
    ~TMain() override;

    // While a command session has the logger, nothing else may be started: the two main
    // toolbars and the Options menu are disabled and the window loses its minimise box.
    void LockForCommandSession(bool active);

    bool LoadRequested = false;
    bool Closing = false;

    const TEditionLayout &Layout() const { return FLayout; }
    TMainStartupSettings &Settings() { return FSettings; }
    QString ApplicationTitle() const { return FApplicationTitle; }

    // The menu parents the device link puts its port, language and baud-rate menus into.
    QMenu *OptionsMenu() const { return Options_Menu; }
    bool TelemetryMode() const;

    // The data-source switch. With a sender the mode toggles; without one the program is set
    // up for the mode it is in.
    void Source_ItemClick(QObject *sender);

    // TShell
    QWidget *MainWidget() override { return this; }
    TProgressToolbarView &Progress() override;
    void LinkNavigatorMenu(QMenu *menu) override;
    QMenu *LinkedNavigatorMenu() const override { return FLinkedMenu; }
    void LinkActiveWindowNavigator() override;
    void LinkLargeButtons(QMenu *menu, int kind) override;
    void BlockToolWindows(bool block, bool hide) override;
    // Disables (or hides) every live window while another tool works; nothing when minimised.
    void SetLiveWindowsBlocked(bool block, bool hide);
    void SetMainCommandsEnabled(bool enabled) override;
    void AttachSnapping(QWidget *window) override;
    QRect ReadWindowPlacement(const QString &name, const QRect &defaults) override;
    void WriteWindowPlacement(const QString &name, const QRect &geometry) override;
    void ShowSourceFile(const QString &line1) override;
    // Only the run time of the working copy into the second source line, the graph left alone.
    void ShowRunTimeLabel() override;
    // Redraws whatever shows the start/finish and split lines after they changed.
    void RefreshSplitDisplays() override;
    TCommandRegistry &Commands() override { return FCommands; }
    void PostFunctionKey(int key, qintptr lParam) override;
    // While a load, save or export runs, the items that load, append, save or export are
    // disabled; they come back as they were when it ends.
    void SetFileCommandsEnabled(bool enabled) override;

    // The large-button layout; null unless the version record's LargeButtonMode was set.
    TLargeButtons *LargeButtons() const { return FLargeButtons.get(); }
    void LargeButtons_ItemClick();

    // Function keys taken by the program-wide hook; true when something acted on the key.
    bool HandleFunctionKey(TFunctionKey key, qintptr lParam = 0);
    // The PC-logging window hidden (hide) or disabled while block; nothing while minimised.
    void SetDiskLoggingBlocked(bool block, bool hide);

    // Copies the splash's beta label and appends the department suffixes.
    void SetBetaRelease(bool labelVisible, const QString &caption);

    // Service routines for other windows.
    void ShowRunTime();
    // The centre-line deviation of the loaded runs again, from the stored reference heading:
    // the working copy, then the graph's runs when it is open, else the main run.
    void RecalcCentreLineDeviation();
    void SetGateWidth(const QString &text);
    QString GateWidthCaption(QString *valueText = nullptr) const;
    QString MaxSplitsCaption() const;
    void AskMaxSplits();
    void LoadSaveSplitInfo(bool load);

    // Commands (MainCommands.cpp).
    // Tag 1 main run, 0 append to it, 2..4 compare runs, 5 circuit map, LoadIntoRepGenTag the
    // report generator's "Load into RepGen".
    static constexpr int LoadIntoRepGenTag = 100;
    void Load_ItemClick(int tag);
    void ppSave_Item2Click(int tag);
    void ppNotepad_ItemClick();
    // "Notepad": the desktop's text editor on a new empty text file in the user's data folder.
    void Notepad_ItemClick();
    void SetSpeedUnitFromMenu(int unit);
    void SetDistanceUnitFromMenu(int unit);
    void WideScreen_ItemClick();
    void AutoGenerateBodyAngleChannelsClick();
    void Manual_ItemClick();
    // Enables Manual only while the manual is where the command looks for it.
    void UpdateManualItem();
    // Commands of the other subsystems, through the seams they fill.
    void Graph_ItemClick();
    // Opens the graph module when needed (owned by this window) and graphs that section of the
    // working copy; the report generator's GRAPH cells.
    void ShowGraphRun(int startSample, int endSample, int runNumber);
    void ppRepGen_ItemClick();
    void ppKalman_ItemClick();
    void Summary_ItemClick();
    void DAXOSetup_ItemClick();
    void Terminal_ItemClick();
    void PCFileManager_ItemClick();
    // The relay's settings dialog; its tick says a connection type is chosen.
    void Internet_ItemClick();
    // Live data over TCP: the stream counts as ready from its first packet; stored at once.
    void TelemetryMode_ItemClick();
    void BodyChannel_ItemClick();
    void ExportCommand(int which); // 0 Google Earth, 1 mapping software, 2 import
    // Gives the items their captions in the interface language (and the edition's own).
    void RetranslateItems();
    // Enables the items whose subsystem is installed and whose data source is the current one;
    // those lap timing takes away stay off while it is open.
    void UpdateFeatureItems() override;
    void OpenTextFile(const QString &path);
    // Hands a text file to the desktop's default application for text files; false when the
    // desktop has none. Tests replace it.
    std::function<bool(const QString &path)> OpenInTextEditor = OpenWithDesktopTextEditor;

    // Asks where the manual is when it is not where it should be; empty: cancelled. A file
    // dialog unless replaced.
    std::function<QString(const QString &folder)> AskForManual;

    // Opens a file handed over by a second launch or named on the command line.
    void OpenHandedOverFile(const QString &joinedPath);

signals:
    // After the first show's work is done (the benchmark's "shown").
    void FirstShown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class TLargeButtons; // the tablet layout folds and unfolds these widgets

    void BuildLayout();
    void BuildMenus(); // MainMenus.cpp
    void ReserveSourceStripWidths();
    void ApplyEditionLayout(); // MainMenus.cpp
    void ApplyEditionCaptions(); // MainMenus.cpp: the edition's captions and load hint
    void ApplyWideScreenLimits();
    void FirstShow();
    // The graph module, made on first use with `owner` as the parent of its windows (none: top
    // level); nothing when it exists or cannot be made.
    void CreateGraphModule(QWidget *owner);
    void SetSourceStatus(const QString &line1, const QString &line2, const QColor &colour);
    // Widens the source panel into the room the command toolbars leave free, as far as the
    // source lines need, before they are shortened.
    void FitSourcePanel();
    void ResetProgress();
    QString DefaultManualPath() const;
    void PortStateChanged();
    void NoComms();
    bool HasLiveLink() const;
    void SubscribeToCoreServices();
    void FollowSourceChange(const TSourceChange &change, int order);
    void FollowOptionChange(TOptionChange change);

    // ---- Components ----
    QFrame *Tarvik_Panel = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *Veloran_Image = nullptr;
    QWidget *Panel2 = nullptr;
    QWidget *Panel4 = nullptr;
    QToolBar *TBToolbar1 = nullptr;
    QToolBar *TBToolbar2 = nullptr;
    QToolBar *TBToolbar3 = nullptr; // navigator
    QToolBar *TBToolbar4 = nullptr;
    QLabel *Label1 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QLabel *Source_Label = nullptr;
    QLabel *Source_Label2 = nullptr;
    QLabel *TE_SourceLabel = nullptr;
    QWidget *Progress_Toolbar = nullptr;
    QLabel *Progress_Label = nullptr;
    QLabel *Progress_Label1 = nullptr;
    QLabel *Progress_Label2 = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QMenu *Invisible_Menu = nullptr;

    // ---- Items (QAction object names are the item names) ----
    QAction *Source_Item = nullptr;
    QAction *BetaRelease_Item = nullptr;
    QAction *LargeButtons_Item = nullptr;
    QAction *Load_Item = nullptr;
    QAction *Save_Item = nullptr;
    QAction *ppKMH_Item = nullptr;
    QAction *ppMPH_Item = nullptr;
    QAction *ppKnots_Item = nullptr;
    QAction *ppMetres_Item = nullptr;
    QAction *ppFeet_Item = nullptr;
    QAction *WideScreen_Item = nullptr;
    QAction *TelemetryMode_Item = nullptr;
    QAction *AutoGenerateBodyAngleChannels = nullptr;
    QAction *Manual_Item = nullptr;
    QMenu *Options_Menu = nullptr;
    QMenu *Units_Menu = nullptr;
    QMenu *Tools_Menu = nullptr;

    TServices &FServices;
    QString FApplicationTitle;
    QHash<QAction *, bool> FFileCommandStates; // while disabled: the states to give back
    QStringList FArguments;
    std::function<void()> FEndProgram;
    TEditionLayout FLayout;
    TMainStartupSettings FSettings;
    TCommandRegistry FCommands;
    std::unique_ptr<TWidgetProgressToolbar> FProgress;
    QPointer<QMenu> FLinkedMenu;
    QMetaObject::Connection FMenuGone;
    bool FFirstShowDone = false;
    bool FLaterSettingsRead = false;
    TWindowSnapper *FSnapper = nullptr;
    std::unique_ptr<TLargeButtons> FLargeButtons;
};
