#pragma once
// What the core and the link layer ask of the report generator, and the memory stores it shares
// with the main window and the live windows. The report generator window registers itself in
// RepGen while it exists; null means closed.
#include <QString>

#include <QObject>

#include <array>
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

    // The window messages it takes from the core and the link layer.
    virtual void RewindFile() = 0;
    virtual void SourceChanged() = 0;
    virtual void UnitsChanged() = 0;
    virtual void NewSample() = 0;
    virtual void ChannelsChanged() = 0;

    // Current value of result column `column` (live-window channel codes 200..1000).
    virtual double ResultColumnValue(int column) const = 0;

    // Closes the window (the main window at exit and before the real-time plot); it then clears
    // RepGen.
    virtual void Close() {}
};
extern TRepGenService *RepGen;
// Creates the report generator with the given owner (the application, from the main window's
// Report Generator command); it then registers in RepGen. Registered at start-up by the
// library that holds it, empty until then.
extern std::function<TRepGenService *(QObject *owner)> CreateRepGen;

// One of the memory stores M1..M10.
struct TMemoryStores {
    QString Name;
    double Value = 0.0;
    int32_t CapturedColumn = -1; // -1: typed value
    uint8_t CaptureFlags = 0;
    int32_t LineNumber = 0;
};

inline constexpr int MemoryStoreCount = 10;
// Index 0 is M1. Filled by the main window at start, read by the live windows (codes 1001..1010).
extern std::array<TMemoryStores, MemoryStoreCount> MemoryStores;
// Shows the memory-store window with the given owner; registered by the library that holds it.
extern std::function<void(QObject *owner)> ShowMemStore;
