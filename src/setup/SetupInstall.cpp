/*
 * Keeps at most one set-up model alive in a file-scope owner, made on demand by the
 * CreateLoggerSetup seam and published through the seams' LoggerSetup pointer. The model is not
 * freed where it reports being closed: its Closed callback posts FreeClosed to the event loop with
 * a zero-delay timer, and FreeClosed clears the published pointer before destroying it.
 * CurrentSetup gives configuration files a view of the open model, built fresh on each call, with
 * lambdas that capture the raw model pointer. RemoveLoggerSetup undoes the install and frees any
 * model at once.
 */
#include "setup/SetupInstall.h"

#include "core/model/GlobalVariables.h"
#include "link/CommandLayer.h"
#include "link/LiveValues.h"
#include "link/SerialPort.h"
#include "seams/Services.h"

#include <QCoreApplication>
#include <QTimer>

#include <memory>

namespace
{
// The only set-up model. CreateLoggerSetup makes none while one exists, even one that is closed
// but not yet freed.
std::unique_ptr<TLoggerSetup> g_setup;
TSetupSeams *g_seams = nullptr;

// Frees the model only once it reports Closed. The seam's pointer is cleared only while it still
// points at this model, so a pointer set elsewhere is left as it is.
void FreeClosed()
{
    if (g_setup && g_setup->Closed()) {
        if (g_seams && g_seams->LoggerSetup == g_setup.get())
            g_seams->LoggerSetup = nullptr;
        g_setup.reset();
    }
}
} // namespace

void InstallLoggerSetup(TServices &services, TGlobalVariables &model, TLoggerSetupHost host)
{
    g_seams = &services.Setup;
    services.Setup.CreateLoggerSetup = [host, &model, seams = &services.Setup]() {
        TDAXO_Comms *commands = host.CommandLayer ? host.CommandLayer() : nullptr;
        if (g_setup || !commands)
            return;
        TComms *live = host.LiveValues ? host.LiveValues() : nullptr;
        TLoggerSetupHost own = host;
        // The host is copied for each model, so a model gets the write guard, IMU-debug and design
        // flags as they stand when it is made, not as they stood at install.
        own.WriteGuard = uint32_t(model.Constants.WriteGuard);
        own.IMUDebug = model.IMUDebug != 0;
        own.Engineering = model.VersionInfo.DesignFlag != 0;
        own.Closed = [] {
            // The exchange may still be on the stack: the model goes from the event loop.
            QTimer::singleShot(0, qApp, FreeClosed);
        };
        g_setup =
            std::make_unique<TLoggerSetup>(*commands, live, model.DAXOType, own);
        seams->LoggerSetup = g_setup.get();
    };
    // What a configuration file's logger settings reach while an exchange is open.
    services.Setup.CurrentSetup = [refresh = host.RefreshSetupWindow,
                                   named = host.InternalInputNamed, lives = host.LiveValues,
                                   &model] {
        TSetupAccess access;
        const TComms *live = lives ? lives() : nullptr;
        // Returns a default access, with every member empty, when there is no open model or the
        // live values have no command session.
        if (!g_setup || g_setup->Closed() || !live || !live->CommandSession)
            return access;
        TLoggerSetup *setup = g_setup.get();
        access.Info = &setup->Info;
        access.Type = &model.DAXOType;
        access.Link = &setup->Link();
        access.Units = &model.UnitsOfMeasurement;
        access.RefreshSetupWindow = refresh;
        access.InternalInputNamed = named;
        access.WriteModuleChannel = [setup](const QString &name, const QString &units, float scale,
                                            float offset) {
            return setup->Relay().WriteModuleChannel(name, units, scale, offset);
        };
        // As the vehicle baud-rate window writes them.
        access.WriteModuleConfig = [setup](int slot, std::array<uint8_t, 8> bytes) {
            return setup->Relay().SendModuleMessage(
                slot, 1, ModuleKinds::Config | ModuleKinds::Write, 8, bytes, 2);
        };
        access.ChannelLogTicked = [setup](int slot, int channel) {
            // Because slot - 1 is taken modulo the slot count, any slot number stays inside the
            // grid array: slot 17 maps to grid 0, and slot 0 wraps through size_t to grid 15.
            const auto &grid = setup->Modules().Grids[size_t(slot - 1) % TDAXO_Info::ModuleSlots];
            // A channel outside the grid reads as not ticked.
            return channel >= 0 && size_t(channel) < grid.size() && grid[size_t(channel)].Log;
        };
        access.ChannelSerialTicked = [setup](int slot, int channel) {
            const auto &grid = setup->Modules().Grids[size_t(slot - 1) % TDAXO_Info::ModuleSlots];
            return channel >= 0 && size_t(channel) < grid.size() && grid[size_t(channel)].Serial;
        };
        access.SetChannelTicks = [setup](int slot, int channel, bool log, bool serial) {
            auto &grid = setup->Modules().Grids[size_t(slot - 1) % TDAXO_Info::ModuleSlots];
            // A channel outside the grid leaves the grid unchanged.
            if (channel >= 0 && size_t(channel) < grid.size()) {
                grid[size_t(channel)].Log = log;
                grid[size_t(channel)].Serial = serial;
            }
        };
        return access;
    };
}

void LinkPcLoggingToSetup(TLoggerSetupHost &host, TServices &services)
{
    host.PCLoggingActive = [lives = host.LiveValues] {
        const TComms *live = lives ? lives() : nullptr;
        return live && live->LoggingOn;
    };
    host.StopPCLogging = [&services] {
        if (services.PcLogging.StopLogging)
            services.PcLogging.StopLogging();
    };
    // From the event loop, after the read that freed the model has set the stream ready again.
    // The window's New File does nothing while logging is on or a scan runs.
    host.ModelFreed = [&services] {
        // Does nothing when the PC-logging window is not open.
        if (TDiskLoggingService *window = services.PcLogging.DiskLogging)
            window->FunctionKey(7);
    };
}

// Clears the published pointer only when it is this file's model, and drops both seams so that no
// new model is made. The model is then freed directly, not from the event loop.
void RemoveLoggerSetup(TServices &services)
{
    if (services.Setup.LoggerSetup == g_setup.get())
        services.Setup.LoggerSetup = nullptr;
    services.Setup.CreateLoggerSetup = nullptr;
    services.Setup.CurrentSetup = nullptr;
    g_setup.reset();
    g_seams = nullptr;
}

TLoggerSetup *CurrentLoggerSetup()
{
    // Can return a model that reports Closed but whose deferred free has not run yet.
    return g_setup.get();
}
