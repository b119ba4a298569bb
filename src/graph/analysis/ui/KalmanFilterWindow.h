#pragma once
// TKalmanFilterWindow: the tool window that checks, repairs, smooths and saves the working run
// (slot 0) and copies every result into the main run (slot 1), or into the report section of
// the working copy that the graph shows as the main run. While it is open the graph
// windows and the report generator are blocked and the main window's tool commands are off;
// the main window's "Save" comes here (SaveFilteredFile), and so does the PC-logging window's
// unattended filter run (SetAutoMode, RunFilter, Close).
//
// The work is done by the plain classes of graph/analysis; this window reads the choices,
// asks the questions and shows the statistics. Closing it during a run stops the run at its
// next progress report, leaving both slots as they were, and the window then closes itself.
#include <QList>
#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

#include "core/files/KvoFormat.h"
#include "graph/analysis/KalmanSmoother.h"
#include "graph/analysis/ui/ShellProgress.h"
#include "seams/GraphSeams.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QSlider;
class QToolBar;
class TShell;
struct TServices;

class TKalmanFilterWindow final : public QWidget, public TKalmanFilterService
{
    Q_OBJECT
public:
    // `showRunTime` refreshes the graph and the main window's run time after a change.
    TKalmanFilterWindow(TServices &services, TShell &shell, QWidget *parent,
                        std::function<void()> showRunTime);
    ~TKalmanFilterWindow() override;

    // TKalmanFilterService
    void SaveFilteredFile() override;
    void ShowFileStatistics() override;
    void SetAutoMode(int mode) override { FUnattended = mode != 0; }
    void RunFilter() override;
    void Close() override { close(); }
    void Show() override;

    void Repair();
    bool Running() const { return FRunning; }
    bool Filtered() const { return FFiltered; }
    TKalmanOptions Options() const;
    // The "Dropouts :" figure as shown.
    QString DropoutsText() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void BuildWindow();
    void ReadSettings();
    void WriteSettings() const;
    void SaveMainRun();
    void OfferResampling();
    bool FileRepairOnly() const;
    void BlockMainCommands(bool block);
    // The column map of the run in slot 0 (the working copy) or 1 (the main run).
    kvo::TVar_To_Load Columns(int slot);
    // Where the main run lies in the working copy while the graph shows a report section of
    // it as the main run; nullopt while the main run is the working copy.
    std::optional<TMainRunSection> MainRunSection() const;

    TServices &FServices;
    TShell &FShell;
    std::function<void()> FShowRunTime;
    TShellProgress FProgress;
    TKalmanSmoother FSmoother;

    QToolBar *FToolBar = nullptr;
    QAction *FRepair = nullptr, *FRunFilter = nullptr, *FClose = nullptr;
    QGroupBox *FOptions = nullptr;
    QLabel *FFileName = nullptr, *FFileSize = nullptr, *FDropouts = nullptr, *FSampleRate = nullptr;
    // What the last "Run Filter" did, so the window says it finished.
    QLabel *FStatus = nullptr;
    QSlider *FVelocity = nullptr, *FPosition = nullptr;
    QCheckBox *FForwards = nullptr, *FBackwards = nullptr;

    QList<QPointer<QAction>> FDisabledCommands;
    std::array<kvo::TVar_To_Load, 2> FColumns;
    bool FUnattended = false;
    bool FRunning = false;
    bool FStop = false;
    bool FFiltered = false;
    bool FBlocked = false;
};

// The window's texts, for tests.
QString KalmanText(const char *id);
