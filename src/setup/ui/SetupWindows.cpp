#include "setup/ui/SetupWindows.h"

#include "setup/ui/DAXO3Setup.h"
#include "setup/ui/DAXOIISetup.h"
#include "setup/ui/DAXOLiteSetup.h"
#include "setup/ui/GPSFrame.h"
#include "setup/ui/SetupWindowTexts.h"
#include "setup/ui/SpeedSensorSetup.h"

#include "setup/LoggerSetup.h"

#include "core/ui/FileRoutinesWindow.h"
#include "seams/Services.h"

#include "platform/Notifier.h"

#include <QPointer>

namespace
{
// One set-up window at a time: the engine runs one exchange.
QPointer<TDAXOSetupBase> g_window;
TSetupWindowPlace g_place;
std::function<void(TDAXOSetupBase &)> g_outputOpener;
std::function<bool(const TDAXOSetupBase &)> g_outputOffered;
std::function<void(TDAXOSetupBase &, int)> g_moduleOutputOpener;
} // namespace

void SetModuleOutputOpener(std::function<void(TDAXOSetupBase &window, int slot)> opener)
{
    g_moduleOutputOpener = std::move(opener);
}

const std::function<void(TDAXOSetupBase &window, int slot)> &ModuleOutputOpener()
{
    return g_moduleOutputOpener;
}

void SetOutputConfigurationOpener(std::function<void(TDAXOSetupBase &window)> opener)
{
    g_outputOpener = std::move(opener);
}

const std::function<void(TDAXOSetupBase &window)> &OutputConfigurationOpener()
{
    return g_outputOpener;
}

void SetOutputConfigurationOffered(std::function<bool(const TDAXOSetupBase &window)> offered)
{
    g_outputOffered = std::move(offered);
}

bool OutputConfigurationOffered(const TDAXOSetupBase &window)
{
    return g_outputOpener && (!g_outputOffered || g_outputOffered(window));
}

const TSetupWindowPlace &SetupWindowPlace()
{
    return g_place;
}

bool HasSetupWindow(unsigned family)
{
    return family <= 6 || family == 8 || family == 9;
}

void AttachSetupWindows(TLoggerSetupHost &host, std::function<TLoggerSetup *()> current,
                        std::function<TDAXOType *()> type, TSetupWindowPlace place)
{
    g_place = place;
    // The engine question of two-engine units, for whatever else sends them free text.
    if (place.Services)
        place.Services->Setup.SelectGPSEngine = [] { return AskGPSEngine(OpenSetupWindow()); };
    host.CreateSetupForm = [current, type](uint8_t family) {
        TLoggerSetup *setup = current ? current() : nullptr;
        TDAXOType *logger = type ? type() : nullptr;
        if (!setup || !logger)
            return false;
        if (!HasSetupWindow(family)) {
            Notifier().ShowInfo(SetupWindowText("IDS_NOSETUPWINDOW"));
            return false;
        }
        if (g_window)
            g_window->deleteLater();
        // A top-level window of its own: the main window stays where it is while set-up runs.
        if (family == 3 || family == 4)
            g_window = new TDAXOLiteSetup_Form(*setup, *logger);
        else if (family == 1 || family == 2 || family == 9)
            g_window = new TDAXO3Setup_Form(*setup, *logger);
        else if (family == 5 || family == 6)
            g_window = new TSpeedSensorSetup_Form(*setup, *logger);
        else
            g_window = new TDAXOIISetup_Form(*setup, *logger);
        return true;
    };
    // New channel masks while the RAM holds samples of the old ones: offered for download,
    // then cleared, before the masks are written.
    host.ClearLoggedMemory = [] {
        if (g_window)
            g_window->ClearRam(1);
    };
    // A downloaded run still waiting in the save panel keeps the window open.
    host.LoggedDataWindowOpen = [] { return KVO_File_Routines && KVO_File_Routines->isVisible(); };
    host.RefreshSetupWindow = [] {
        if (g_window) {
            g_window->Reload();
            emit g_window->ModelReloaded();
        }
    };
    host.ShowSetupForm = [] {
        if (g_window) {
            g_window->show();
            g_window->raise();
        }
    };
}

TDAXOSetupBase *OpenSetupWindow()
{
    return g_window.data();
}
