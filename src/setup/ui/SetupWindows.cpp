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
#include "platform/Translations.h"

#include "core/model/LoggerType.h"
#include "setup/SetupTransfers.h"

#include <QPointer>

namespace
{
// One set-up window at a time: the engine runs one exchange.
QPointer<TDAXOSetupBase> g_window;
TSetupWindowPlace g_place;
std::function<void(TDAXOSetupBase &)> g_outputOpener;
std::function<bool(const TDAXOSetupBase &)> g_outputOffered;
std::function<void(TDAXOSetupBase &, int)> g_moduleOutputOpener;
std::function<bool(const TDAXOSetupBase &)> g_outputOpen;

const TTranslationEntry kReloadTexts[] = {
    {"IDS_NEED_OPCONFIG", "In order to correctly load output configure settings",
     "Pour charger correctement les réglages de configuration des sorties",
     "Um die Einstellungen der Ausgangskonfiguration korrekt zu laden",
     "Per caricare correttamente le impostazioni di configurazione delle uscite"},
    {"IDS_NEED_OPCONFIG2", "please open output configure and reload file",
     "veuillez ouvrir la configuration des sorties et recharger le fichier",
     "bitte die Ausgangskonfiguration öffnen und die Datei erneut laden",
     "aprire la configurazione delle uscite e ricaricare il file"},
};
const TTranslationRegistrar kReloadRegistrar(SetupWindowTextTable, kReloadTexts);

// After a configuration file's logger settings: the output dialog that shows them is open, or
// the user is asked to open it. The Lite loggers' outputs are not among the settings.
void AskForOutputConfiguration(const TDAXOSetupBase &window)
{
    const TDAXOType &type = window.Type();
    if (type.LoggerFamily == 3 && !IsSXSLUnitType(type.UnitType))
        return;
    if (!OutputConfigurationOffered(window) || OutputConfigurationOpen(window))
        return;
    // The two texts run on as one sentence.
    Notifier().ShowInfo(SetupWindowText("IDS_NEED_OPCONFIG") + QLatin1Char(' ') +
                        SetupWindowText("IDS_NEED_OPCONFIG2"));
}
} // namespace

void SetOutputConfigurationOpen(std::function<bool(const TDAXOSetupBase &window)> open)
{
    g_outputOpen = std::move(open);
}

bool OutputConfigurationOpen(const TDAXOSetupBase &window)
{
    return g_outputOpen && g_outputOpen(window);
}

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
    // The DX3 receivers that take their own DGPS commands also log the solution type.
    host.DGPSMenuVisible = [] {
        const auto *dx3 = qobject_cast<TDAXO3Setup_Form *>(g_window.data());
        return dx3 && dx3->DX3DGPSMenuVisible();
    };
    // A downloaded run still waiting in the save panel keeps the window open.
    host.LoggedDataWindowOpen = [] { return KVO_File_Routines && KVO_File_Routines->isVisible(); };
    host.RefreshSetupWindow = [] {
        if (g_window) {
            g_window->Reload();
            emit g_window->ModelReloaded();
            AskForOutputConfiguration(*g_window);
        }
    };
    host.InternalInputNamed = [](int input, const QString &name) {
        if (auto *dx3 = qobject_cast<TDAXO3Setup_Form *>(g_window.data()))
            dx3->ShowInternalInputName(input, name);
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
