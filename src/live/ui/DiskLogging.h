#pragma once
// The PC-logging window ("Disk Logging", the "PC file manager"): runs logging of the live
// stream into numbered files on the PC, renames them, opens the last one in the graph module or
// filters and rescans it, and records voice-tag clips while logging.
//
// TDiskLoggingCommands is the window's logic without a widget: the writer, the stored ticks,
// the rename rules, the voice-tag toggle and the graph and filter chains over the seams. The
// chains need the graph module, the smoother window and the report generator; while their
// seams are empty the two commands are unavailable and say why (GraphHint, FilterHint).
// TDiskLogging is the thin window over it; it puts itself into TPcLoggingSeams while it exists.
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "live/PcLogWriter.h"
#include "seams/PcLoggingSeams.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;
class TComms;
class TShell;
class TStreamReceiver;
class TVoiceRecorder;
struct TServices;

// What the chains ask of the main window and the file routines.
struct TDiskLoggingHost {
    // Loads the file into the main run and slot 0; true when slot 0 then holds samples.
    std::function<bool(const QString &path)> LoadFile;
    // Saves the live desktop and switches the program to files.
    std::function<void()> SwitchToFiles;
    // "Current File: name" and the run time on the main window's source labels.
    std::function<void(const QString &fileName)> ShowSourceFile;
    // The main window's Graph and Report Generator commands.
    std::function<void()> ShowGraph;
    std::function<void()> ShowReportGenerator;
    // Brings the file routines window forward.
    std::function<void()> FocusFileRoutines;
    // The data source is the live logger.
    std::function<bool()> Live;
    // The main window is closing (closing then asks nothing).
    std::function<bool()> MainClosing;
    // The user's Load command started the switch to files: that load, not the log, comes next.
    std::function<bool()> LoadRequested;
};

// After the switch to files that closed the PC-logging window: the last log becomes the main
// run, unless the user asked for a load of their own, a run is loaded already, the report
// generator's result grid started the switch, or the log is gone. True when it was loaded.
bool ReloadLastLog(const TComms &comms, TServices &services, const TDiskLoggingHost &host);

class TDiskLoggingCommands
{
public:
    TDiskLoggingCommands(TComms &comms, TServices &services, TDiskLoggingHost host,
                         TVoiceRecorder &recorder, const TPcLogSettings &settings);

    TPcLogWriter &Writer() { return FWriter; }
    const TDiskLoggingHost &Host() const { return FHost; }

    // F2, F3, F7: the writer's Append, Stop and Start, refused while a report-generator scan
    // or a filter run has the file.
    void ResumeLogging();
    void StopLogging();
    void NewFile();

    enum class TRename { Refused, Renamed, Invalid, Cancelled };
    // Only while logging is off. A valid name becomes the prefix and numbering starts again
    // (never over a file that exists); `shown` gets the message for the user.
    TRename Rename(const std::optional<QString> &name, QString *shown = nullptr);

    // "Graph Last File" and "Filter & Rescan": false when nothing was run.
    bool GraphAvailable() const;
    bool FilterAvailable() const;
    QString GraphHint() const;
    QString FilterHint() const;
    bool GraphLastFile();
    bool FilterAndRescan();

    // Voice tags.
    bool RecordVisible() const { return FRecordVisible; }
    bool VoiceRecording() const { return FVoiceRecording; }
    void ToggleVoiceTag();
    void StartVoiceTag(const QString &clipBase);
    void StopVoiceClip();

    // The stored ticks.
    bool AutoFilter() const { return FWriter.Settings().AutoFilter; }
    bool LogContinuous() const { return FWriter.Settings().MoveThreshold == 0.0; }
    bool VoiceTagging() const { return FVoiceTagging; }
    void SetAutoFilter(bool on);
    void SetLogContinuous(bool on);
    void SetVoiceTagging(bool on);

    bool Busy = false;
    bool FilterRunning = false;
    // A voice-tag clip started or could not start.
    std::function<void()> VoiceChanged;
    // After a chain: the window closes.
    std::function<void()> CloseWindow;
    // The owner of the smoother window the filter chain creates.
    QObject *Owner = nullptr;

private:
    bool ScanRunning() const;
    bool FileCommandAllowed() const;
    // While lap timing runs the file commands and the filter after a stop wait.
    bool LapTimingRuns() const;
    void ShowLoadedFile();

    TComms &FComms;
    TServices &FServices;
    TDiskLoggingHost FHost;
    TVoiceRecorder &FRecorder;
    TPcLogWriter FWriter;
    bool FRecordVisible = true;
    bool FVoiceRecording = false;
    bool FVoiceTagging = false;
};

// The writer's settings from the data model and the settings store: log folder, unit system,
// logger facts and the stored "Log Continuous" and "AutoFilter" ticks.
TPcLogSettings PcLogSettingsFromModel();

class TDiskLogging final : public QWidget, public TDiskLoggingService
{
    Q_OBJECT
public:
    // `receiver` (may be null) hands it every sample while it exists.
    TDiskLogging(TServices &services, TShell *shell, TComms &comms, TStreamReceiver *receiver,
                 TDiskLoggingHost host, std::unique_ptr<TVoiceRecorder> recorder,
                 const TPcLogSettings &settings, QWidget *parent = nullptr);
    ~TDiskLogging() override;

    TDiskLoggingCommands &Commands() { return FCommands; }
    // The rename prompt; tests answer it themselves.
    std::function<std::optional<QString>()> AskName;

    // TDiskLoggingService
    bool FunctionKey(int number) override;
    void SetBlocked(bool block, bool hide) override;
    bool Busy() const override { return FCommands.Busy; }
    bool FilterRunning() const override { return FCommands.FilterRunning; }
    bool AutoFilterTicked() const override { return FCommands.AutoFilter(); }
    void CloseQuietly() override;
    void Flash() override;

    // Components.
    QTableWidget *Grid = nullptr;
    QPushButton *Rename_Btn = nullptr;
    QPushButton *Start_Btn = nullptr;
    QPushButton *Stop_Btn = nullptr;
    QPushButton *Graph_Btn = nullptr;
    QPushButton *NewFile_Btn = nullptr;
    QPushButton *Filter_Btn = nullptr;
    QCheckBox *AutoFilter_CheckBox = nullptr;
    QCheckBox *LogContinuous_CheckBox = nullptr;
    QCheckBox *VoiceTagging_CheckBox = nullptr;
    QGroupBox *VoiceTagging_GroupBox = nullptr;
    QPushButton *Record_VoiceTag = nullptr;
    QPushButton *Stop_VoiceTag = nullptr;
    QLabel *Status_Label = nullptr;

    void GridButtonClick();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void ShowFile(const QString &path);
    void ShowStatus(TPcLogHooks::TStatus status);
    void UpdateButtons();
    void UpdateVoiceButtons();
    void ReportError();
    void Retranslate();

    TServices &FServices;
    TShell *FShell;
    TComms &FComms;
    QPointer<TStreamReceiver> FReceiver;
    std::unique_ptr<TVoiceRecorder> FRecorder;
    TDiskLoggingCommands FCommands;
    QTimer FSizeTimer;
    bool FShownOnce = false;
    bool FQuiet = false;
    bool FBlockedHidden = false;
    // The last line went to the file (a voice tag can start with the next one).
    bool FWriting = false;
    // The status reads "Waiting for comms" (the stream has been silent since it was shown).
    bool FWaitingForComms = true;
    QPoint FBlockedPos;
    TPcLogError FShownError = TPcLogError::None;
};

// The PC-logging text table.
QString DiskLoggingText(const char *id);
