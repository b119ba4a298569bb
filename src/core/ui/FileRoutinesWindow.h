#pragma once
// The file routines window, through which every logged-data load and save runs. The logic
// (TKVO_File_Routines, core/FileRoutines.h) reads, writes and reports; this window is its
// host: the open and save dialogs, the log-rate box, the progress display in the main window
// with its Cancel item, the file-information report after a load and the save panel where the
// user ticks the channels to write.
//
// Created on demand into the global `KVO_File_Routines`, one at a time; it frees itself when
// it closes. While it exists `OperationBusy` is set, so the main window stays open and only
// F11 reaches it. It reaches the main window through the shell only (platform/widgets/Shell.h).
//
// InstallFileRoutines, called by the application, adds the file routines' own commands to the
// main window and their part of the source switch (going live empties the loaded runs).
#include "core/files/FileRoutines.h"
#include "platform/Progress.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>

class QCheckBox;
class QLabel;
class QMenu;
class QAction;
class QPlainTextEdit;
class QTabWidget;
class QTextEdit;
class QToolBar;
class TShell;
struct TGraphSeams;
struct TServices;

class TFileRoutinesWindow : public QWidget, public TFileRoutinesHost
{
    Q_OBJECT
public:
    enum TMode { ModeResults = 0, ModeLoading = 1, ModeSaving = 2, ModeSavePanel = 3 };

    // The window, created when it does not exist yet (the shell and the graph seams of the
    // first call stay its own).
    static TFileRoutinesWindow *Ensure(TShell &shell, TGraphSeams &graph);

    // A load, save or export runs. Its progress display lets events through (for Cancel), so
    // commands can arrive meanwhile: whatever would load, save or change a run is refused
    // until it has ended, and the main window's load, save and export items are disabled.
    static bool OperationRunning();
    // Whether one of the operations running changes the loaded runs. The report generator's
    // file run only reads the working copy: while it alone runs, what only reads the runs or
    // shows them (opening the graph, a section on the graph, a section saved) goes ahead.
    static bool RunsChanging();
    // What an operation does to the loaded runs.
    enum class TRunsUse { Changes, Reads };
    // A command moved samples of the slot in place (a cut). A save panel open for a range of
    // it was filled with sample numbers that now name other samples: it closes, rather than
    // write another stretch under the name the range was saved for.
    static void SamplesMoved(int slot);
    // Marks a file operation as running for its scope (nests). Another window's command that
    // rewrites the loaded runs under a progress display of its own (the Kalman filter window's
    // filter, repair and dropout count) holds it too, through the shell; such a window has the
    // tool windows blocked already, its own way, so it leaves them as they are.
    class TRunning
    {
    public:
        explicit TRunning(TFileRoutinesWindow &window);
        TRunning(TShell &shell, bool blockToolWindows, TRunsUse use = TRunsUse::Changes);
        ~TRunning();
        TRunning(const TRunning &) = delete;
        TRunning &operator=(const TRunning &) = delete;
        // For a mark held by a window that outlives the shell's own teardown: it then ends
        // without calling back into the shell.
        void ForgetShell() { FShellWidget = nullptr; }

    private:
        TShell *FShell;
        QPointer<QWidget> FShellWidget;
        bool FBlockedToolWindows = false;
        bool FReads = false;
    };

    TKVO_File_Routines &Routines() { return *FRoutines; }

    // The next load opens this file without its open dialog; refused (false) while a file
    // operation runs, which would otherwise leave it for whatever load comes next.
    bool PresetFile(const QString &directory, const QString &name);

    bool LoadFile(int slot, bool alsoIntoSlot0, bool append, bool recalculate, bool resetReference);
    bool LoadRun(int slot, bool alsoIntoSlot0);
    // Shows the save panel for the slot; the panel's Save writes it. A drift-logger run is
    // written at once instead (false then). Refused while a file operation runs.
    bool SaveRun(int slot);
    // The same for samples `firstSample` to `lastSample` (-1: the whole run).
    bool SaveRange(int slot, int firstSample, int lastSample);
    // Writes the slot from the panel's ticks (the panel's Save item: asks for the file).
    void Save_ItemClick() { SaveTo(QString()); }
    // The same into `fileName` without asking; empty asks through the save dialog.
    void SaveTo(const QString &fileName);
    // Shows the save panel again with the ticks and comments it had, after another command
    // (the video export) wrote through this window meanwhile.
    void ReturnToSavePanel();

    int Mode() const { return FMode; }
    // Where the open and save dialogs start when there is no file to propose: the folder
    // last used in one of them this session, else that of the last file loaded.
    static QString LastFolder();
    void ArrangeForMode(TMode mode);

    // "Time Remaining" estimate: whole seconds left when `line` of `maximum` took `elapsed`
    // seconds; 0 % counts as 1 %.
    static qint64 SecondsLeft(qint64 elapsed, qint64 line, qint64 maximum);

    // TFileRoutinesHost
    QString ChooseOpenFile(const QString &filter, int &filterIndex) override;
    QString ChooseSaveFile(const QString &filter, const QString &defaultExtension,
                           const QString &currentPath) override;
    std::optional<QString> InputText(const QString &caption, const QString &prompt,
                                     const QString &defaultText) override;
    TProgress &Progress() override;

    // Components.
    QToolBar *TBToolbar1 = nullptr;
    QWidget *LoadResults_Panel = nullptr;
    QTextEdit *RichEdit1 = nullptr;
    QPlainTextEdit *ErrorMemo = nullptr;
    QWidget *SavePanel = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QTextEdit *CommentsBox = nullptr;
    std::array<QCheckBox *, kvo::SaveBoxCount> SaveBoxes{};
    std::array<QCheckBox *, kvo::ExtraChannels + 1> ExtraBoxes{}; // 1..32
    QMenu *SaveSubMenu = nullptr;
    QMenu *LoadSubMenu = nullptr;
    QMenu *ProgressSubMenu = nullptr;
    QAction *Cancel_Button = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TFileRoutinesWindow(TShell &shell, TGraphSeams &graph);
    ~TFileRoutinesWindow() override;
    // The shell while its main window exists; null afterwards.
    TShell *Shell() const { return FShellWidget ? &FShell : nullptr; }

    class TMainProgress;

    void BuildLayout();
    void FillSavePanel();
    void ShowReport();
    // Width of the results window that shows every report line whole.
    int ReportWidth() const;
    void PrintLoad_ItemClick();
    void UpdateMainSourceLabels();

    TShell &FShell;
    QPointer<QWidget> FShellWidget;
    std::unique_ptr<TKVO_File_Routines> FRoutines;
    std::unique_ptr<TMainProgress> FProgress;
    TMode FMode = ModeResults;
    QMenu *FSavedNavigator = nullptr;
    bool FHaveSavedNavigator = false;
    bool FKeepSavePanel = false;
    static QString FLastFolder;
    friend void InstallFileRoutines(TServices &services, TShell &shell);
};

extern TFileRoutinesWindow *KVO_File_Routines;

void InstallFileRoutines(TServices &services, TShell &shell);
