#pragma once
// What the core and the link layer ask of the report generator. The report generator window
// puts itself in TReportSeams::RepGen while it exists and is the one writer of it; null means
// closed. It hears of source,
// units, sample, channel and rewind news through the message hub, like every other window.
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class TRepGenService
{
public:
    virtual ~TRepGenService() = default;
    virtual void ShowRestored() = 0;
    virtual void SetBlocked(bool block, bool hide) = 0;
    // F2: start a test run; value is the replay factor it posts with its own F2.
    virtual void StartTest(int value) = 0;
    // F3: toggle the pause; pauseRequest is the low byte of the key message's LParam.
    virtual void TogglePause(uint8_t pauseRequest) = 0;
    virtual void PickTest() = 0;     // "Pick Test F4"
    virtual void RunBatchTest() = 0; // "Run Batch Test F6"
    virtual void Reset() = 0;        // "Reset F7": clears the results
    virtual void ScanFile() = 0;     // "Scan File F2"
    // True while a file scan runs ("Scan File" checked): the main window then refuses to close
    // and PC logging commands do nothing.
    virtual bool FileScanRunning() const = 0;
    // True while it handles a click in its result grid.
    virtual bool HandlingGridClick() const = 0;

    // Current value of result column `column` (live-window channel codes 200..1000).
    virtual double ResultColumnValue(int column) const = 0;
    // Memory store n (1..10, live-window codes 1001..1010): its name and value as the report
    // generator holds them. False when it keeps none of its own; the data model's copy, read
    // at start-up, is used then.
    virtual bool MemoryStore(int n, QString &name, double &value) const
    {
        (void)n;
        (void)name;
        (void)value;
        return false;
    }

    // Closes the window (the main window at exit and before the real-time plot); it then
    // clears RepGen.
    virtual void Close() {}

    // The graph module's quick tests preset the start speed and the end (a distance or a speed)
    // before they start a test; lap timing marks the fastest lap.
    virtual void SetQuickTest(bool byDistance, double startSpeed, double endValue)
    {
        (void)byDistance;
        (void)startSpeed;
        (void)endValue;
    }
    virtual void HighlightBestTime() {}
    // The graph's main run now shows a section of the working copy: the rows' samples no
    // longer match it, so a click on a row shows no band there.
    virtual void ForgetTestBands() {}
};

struct TReportSeams {
    TRepGenService *RepGen = nullptr;
    // Creates the report generator with the given owner (the application, from the main
    // window's Report Generator command); the window sets RepGen.
    std::function<void(QObject *owner)> CreateRepGen;
    // Shows the memory-store window with the given owner.
    std::function<void(QObject *owner)> ShowMemStore;
    // Loads a test file (a configuration file holding the report-generator section) into the
    // current test definition, its desktop section too; `builtIn` for the preset templates.
    // False when it could not (the loader has said why). Set by whoever reads those files;
    // while empty the report generator's commands that load test files are disabled.
    std::function<bool(const QString &fileName, bool builtIn)> LoadTestFile;
    // The start-up test ("RepGen.hcf"): read (with onlyGridAndGates just the row count and the
    // gate lines) and written. Set by the report generator's install.
    std::function<void(bool onlyGridAndGates)> LoadDefaultTest;
    std::function<void()> SaveDefaultTest;
};
