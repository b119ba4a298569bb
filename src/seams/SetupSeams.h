#pragma once
// What the core and the link layer ask of the logger set-up subsystem. The set-up model puts
// itself in TSetupSeams::LoggerSetup while it exists and is the one writer of it; null means no
// set-up model.
//
// The command layer writes every traced frame to the set-up log. Those writes go through
// WriteSetupLog, which does nothing while no set-up model (or no open log) exists, so a command
// sent outside a set-up run cannot write through a dangling model.
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class TDAXO_Info;
class TDAXOType;
class TSetupLink;
class TUnitsOfMeasurement;

enum TReadSetupMode : uint8_t {
    ReadSetupForWindow = 0,  // then open the set-up window of the logger's family
    ReadSetupForSummary = 1, // the logger summary
    ReadSetupCANNames = 2,   // the stream receiver's automatic channel-name read
};

class TLoggerSetupService
{
public:
    virtual ~TLoggerSetupService() = default;
    // One command session reading the connected logger's set-up; reports its own failures.
    virtual void ReadSetup(uint8_t mode) = 0;
    // Rebuilds the live-values object's channel-name list and announces the change.
    virtual void ReadCANChannelNames() = 0;
    // True while the set-up log file is open for writing.
    virtual bool SetupLogOpen() const = 0;
    // Writes one whole line to the set-up log and flushes it.
    virtual void WriteSetupLogLine(const QString &line) = 0;
};

// The set-up window of loggers of families 1 and 2, while it exists.
class TDAXO3SetupService
{
public:
    virtual ~TDAXO3SetupService() = default;
    // The GPS engine's answer to "print,/par/rcv/ver/board", kept as its board version text.
    virtual QString BoardVersion() const = 0;
};

// The connected set-up as the logger-options section of a configuration file needs it; every
// pointer null outside a set-up.
struct TSetupAccess {
    TDAXO_Info *Info = nullptr;
    const TDAXOType *Type = nullptr;
    TSetupLink *Link = nullptr;
    const TUnitsOfMeasurement *Units = nullptr; // km/h and metres when null
    // Writes the model's selected module channel (name, units, scale, offset) to its module.
    std::function<bool(const QString &name, const QString &units, float scale, float offset)>
        WriteModuleChannel;
    // Writes a module's eight configuration bytes (slot 1..16) with the module's echo; the
    // model takes them only when the module did.
    std::function<bool(int slot, std::array<uint8_t, 8> bytes)> WriteModuleConfig;
    // The open set-up window shows the model again.
    std::function<void()> RefreshSetupWindow;
    // The open set-up window shows an internal input (0..3) by the name the logger now holds.
    std::function<void(int input, const QString &name)> InternalInputNamed;
    // The Log and Serial boxes of a module channel's grid row (slot 1..16, channel 0-based);
    // a row the grid does not have reads unticked and is not set.
    std::function<bool(int slot, int channel)> ChannelLogTicked;
    std::function<bool(int slot, int channel)> ChannelSerialTicked;
    std::function<void(int slot, int channel, bool log, bool serial)> SetChannelTicks;
};

struct TSetupSeams {
    TLoggerSetupService *LoggerSetup = nullptr;
    // Creates the set-up model, which sets LoggerSetup.
    std::function<void()> CreateLoggerSetup;
    TDAXO3SetupService *DAXO3Setup = nullptr;
    // The modal "Select GPS Engine" dialog: 0 for "GPS 1", 1 for "GPS 2". While it is not
    // installed, AskGPSEngine answers 0, the dialog's own first choice.
    std::function<int()> SelectGPSEngine;
    // The set-up while a set-up window is connected (filled by the set-up subsystem).
    std::function<TSetupAccess()> CurrentSetup;

    // The existing set-up model, else one made by CreateLoggerSetup; null when neither exists.
    TLoggerSetupService *EnsureLoggerSetup()
    {
        if (!LoggerSetup && CreateLoggerSetup)
            CreateLoggerSetup();
        return LoggerSetup;
    }
    // One line to the set-up log; nothing when no set-up model or log exists.
    void WriteSetupLog(const QString &line) const
    {
        if (LoggerSetup && LoggerSetup->SetupLogOpen())
            LoggerSetup->WriteSetupLogLine(line);
    }
    int AskGPSEngine() const { return SelectGPSEngine ? SelectGPSEngine() : 0; }
};
