#pragma once
// TLoggerSetup: one set-up exchange with the connected logger, from the read of its identity,
// firmware facts, settings and modules into the set-up model to the write back and the end
// of the exchange, with the set-up log of every step and frame.
//
// Only one exchange runs at a time: the live values' command-session flag marks it, and a read
// started while it is set does nothing. Mode 0 (set-up window) leaves the exchange open, the
// stream quiet and the log open until WriteSetup and Close; modes 1 (summary) and 2 (the
// stream's automatic channel-name read) end it themselves.
//
// The engine has no window: what it asks of windows (blocking the tool windows, the set-up
// window of the family, the source labels) goes through TLoggerSetupHost, whose hooks may
// stay empty.
#include "setup/ModuleRelay.h"
#include "setup/ModuleScan.h"
#include "setup/SetupLink.h"
#include "setup/SetupModel.h"
#include "setup/SetupTransfers.h"

#include "seams/SetupSeams.h"

#include <QFile>
#include <QString>

#include <functional>
#include <memory>

class TComms;
class TDAXO_Comms;
class TDAXOType;

// The set-up log: one file per mode in the "Setup Log Files" folder of the user's data folder
// (the data folder itself when that folder cannot be made), rewritten at every read.
// Written through a save file: what the last exchange left stays until this one's log is
// complete, and each line is flushed to the file being written as it comes.
class TSetupLogFile
{
public:
    ~TSetupLogFile();
    static QString FileName(uint8_t mode);
    static QString FolderFor(const QString &dataFolder);
    bool Open(const QString &dataFolder, uint8_t mode);
    bool IsOpen() const { return FFile != nullptr; }
    void WriteLine(const QString &line);
    // Closes the file; a failed write is logged and otherwise ignored.
    void Close();
    QString FilePath() const { return FPath; }

private:
    std::unique_ptr<QFile> FFile;
    QString FPath;
};

struct TLoggerSetupHost {
    // The user's data folder (beside the PC logs): an installed program's own folder is not
    // the user's to write.
    QString DataFolder;
    // Facts of the data model the engine serves: the guard word of protected memory writes,
    // the IMU debug option and the engineering build (the design flag).
    uint32_t WriteGuard = 0x48564C4Eu;
    bool IMUDebug = false;
    bool Engineering = false;
    // Where the install finds the device link's command layer and live values, which come and
    // go with the link.
    std::function<TDAXO_Comms *()> CommandLayer;
    std::function<TComms *()> LiveValues;
    // Blocks (and hides) or unblocks the report generator, the live windows and the disk
    // logging window.
    std::function<void(bool block)> BlockWindows;
    // The main window's second source label: the exchange's title, or "no data" in red.
    std::function<void(const QString &text)> SourceLabel;
    std::function<void()> ShowNoData;
    // The comms port: true when open (opening it when needed).
    std::function<bool()> OpenPort;
    std::function<QString()> PortName;
    // PC logging of the stream runs / stop it.
    std::function<bool()> PCLoggingActive;
    std::function<void()> StopPCLogging;
    // The set-up window of a logger family; false when the family has none, and the
    // exchange then ends at once.
    std::function<bool(uint8_t family)> CreateSetupForm;
    std::function<void()> ShowSetupForm;
    // The open set-up window shows the model again (a configuration file changed it).
    std::function<void()> RefreshSetupWindow;
    // A configuration file renamed an internal input (0..3) in the logger's memory.
    std::function<void(int input, const QString &name)> InternalInputNamed;
    // The mini logger has no set-up window: its summary runs instead.
    std::function<void()> RunSummary;
    std::function<void()> FreeLoggedDataWindow;
    std::function<void()> FreeVehicleCANWindow;
    // Windows' facts the transfers need.
    std::function<bool()> DGPSMenuVisible;
    std::function<void()> ClearLoggedMemory;
    std::function<bool()> LoggedDataWindowOpen;
    // Progress label and bar of the exchange.
    std::function<void(const QString &text)> StepText;
    std::function<void(int position)> Progress;
    // The exchange ended (the set-up model may be freed from the event loop).
    std::function<void()> Closed;
    // The model is gone: the next PC log starts a new file.
    std::function<void()> ModelFreed;
};

class TLoggerSetup : public TLoggerSetupService
{
public:
    TLoggerSetup(TDAXO_Comms &comms, TComms *live, TDAXOType &type, TLoggerSetupHost host);
    ~TLoggerSetup() override;
    TLoggerSetup(const TLoggerSetup &) = delete;
    TLoggerSetup &operator=(const TLoggerSetup &) = delete;

    TDAXO_Info Info;

    // --- The seam of the link and core ---
    void ReadSetup(uint8_t mode) override;
    void ReadCANChannelNames() override;
    bool SetupLogOpen() const override { return FLog.IsOpen(); }
    void WriteSetupLogLine(const QString &line) override;

    // --- Write and end ---
    // Writes the model back (modules' guard, write guard, settings) and ends the exchange;
    // true when it was written. The channel masks are written before, by the window's close
    // check (TransferLogChannels(false, true)).
    bool WriteSetup();
    void EndSetupSession(uint8_t mode);
    void ShowNoComms();
    // Ends the exchange: unblocks the windows, closes the log, ends the command session.
    void Close();
    bool Closed() const { return FClosed; }

    // --- Steps, also used by the set-up windows ---
    bool SetQuietMode(bool quiet);
    bool CloseOpenCFCard(bool close);
    void StopStartGPS(bool stop);
    bool GetSerialAndUnitType(bool &unknown);
    bool DecodeUnitType(int unitType);
    uint16_t GetSeed();
    bool Unlock(uint16_t seed);
    void SetDebugMode(uint8_t first, uint8_t second);
    void SetCompatibilityMode(uint8_t value);
    bool ReadFirmwareInfo();
    bool ReloadEEPROM();
    void SetDyn6();
    void SaveGPSSettings();
    // Sets the logger's clock (day, month, year of the century, hour, minute) and reads it
    // back into the information record where the logger has a clock to read.
    void SetLoggerClock(const QByteArray &dayMonthYearHourMinute);
    // True for GPS firmware whose version must be asked of the engine itself.
    bool ClassifyGPSFirmware(const QString &text);

    // The logger as the transfers see it, from the device-type record.
    TLoggerKind Kind() const;
    TSetupTransfers Transfers();
    TModuleScan &Modules() { return FModules; }
    TModuleRelay &Relay() { return FRelay; }
    TSetupLink &Link() { return FLink; }
    TSetupLogFile &LogFile() { return FLog; }
    // The command layer itself, for the windows' GPS-engine, RAM-test and card commands.
    TDAXO_Comms &Comms() { return FComms; }
    // The progress label, bar and set-up log of the exchange.
    TSetupFeedback Feedback();
    bool RAMCleared = false;

private:
    bool ReadFirmwareVersion();
    bool ReadFirmwareRevision();
    void ReadGPSFirmware();
    void ReadHardwareRevision();
    double ReadSupplyVoltage(bool internal);
    void ReadLoggerClock();
    void ReadPCClock();
    bool ScanCANBus(bool readModules, bool readNames = true);
    void Step(const QString &text);
    void Step(const char *id) { Step(Text(id)); }
    void Progress(int position);
    void Error(const QString &text);
    void Inform(const QString &text);
    QString Text(const char *id) const;
    bool Aborted();
    void EndCommandSession();

    TDAXO_Comms &FComms;
    TComms *FLive;
    TDAXOType &FType;
    TLoggerSetupHost FHost;
    TCommsSetupLink FLink;
    TModuleRelay FRelay;
    TModuleScan FModules;
    TSetupLogFile FLog;
    bool FClosed = false;
};
