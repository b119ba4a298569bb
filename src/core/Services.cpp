// Registration points of the neighbouring subsystems; all empty until those register.
#include "core/ConfigServices.h"
#include "core/GraphServices.h"
#include "core/ReportServices.h"
#include "core/SetupServices.h"

// Each window pointer starts null and each factory starts empty. The helpers below check them
// first, so their calls do nothing until a library registers.
TGraphMenuService *GraphMenu = nullptr;
std::function<TGraphMenuService *(QObject *owner)> CreateGraphMenu;
TGraphGridService *GraphGrid = nullptr;
TKalmanFilterService *KalmanFilter = nullptr;
std::function<TKalmanFilterService *(QObject *owner)> CreateKalmanFilter;
TDeviationSetupService *DeviationSetup = nullptr;
std::function<TDeviationSetupService *(QObject *owner)> CreateDeviationSetup;
std::function<void(QObject *owner, QObject *menuItem)> RunBodyAngleChannels;
std::function<void(QObject *owner)> ShowRadiusOfTurn;
std::function<void(const QString &fileName)> SplitFileLoader;
// Value-initialised, so every gate is all zero (IsSet false) and every colour is 0.
std::array<TSector, SectorCount> SectorTable{};

TRepGenService *RepGen = nullptr;
std::function<TRepGenService *(QObject *owner)> CreateRepGen;
// Each store starts with an empty name, value 0 and CapturedColumn -1, which marks a typed value.
std::array<TMemoryStores, MemoryStoreCount> MemoryStores{};
std::function<void(QObject *owner)> ShowMemStore;

TLoggerSetupService *LoggerSetup = nullptr;
std::function<TLoggerSetupService *()> CreateLoggerSetup;
TDAXO3SetupService *DAXO3Setup_Form = nullptr;
std::function<int()> SelectGPSEngine;

TConfigService *Config = nullptr;
bool SuppressGraphSettingsLoad = false;
TUtilityWindowsService *UtilityWindows = nullptr;

void RefreshSectorMarkers()
{
    if (GraphMenu)
        GraphMenu->RedrawSectorMarkers();
}

bool LoadSplitFile(const QString &fileName)
{
    if (!SplitFileLoader)
        return false;
    // The function returns true as soon as the file is handed over. The loader returns nothing and
    // reports its own errors, so true does not mean the read succeeded.
    SplitFileLoader(fileName);
    return true;
}

TLoggerSetupService *EnsureLoggerSetup()
{
    // The window is created lazily on the first call and reused afterwards. The result stays null
    // while no factory is registered.
    if (!LoggerSetup && CreateLoggerSetup)
        LoggerSetup = CreateLoggerSetup();
    return LoggerSetup;
}

void WriteSetupLog(const QString &line)
{
    // A line is dropped when the window is absent or its setup log is not open.
    if (LoggerSetup && LoggerSetup->SetupLogOpen())
        LoggerSetup->WriteSetupLogLine(line);
}

int AskGPSEngine()
{
    // When no selector is registered, the result is 0.
    return SelectGPSEngine ? SelectGPSEngine() : 0;
}

void LoadDefaultDesktop()
{
    // Does nothing while no configuration service is registered, as does SaveDefaultDesktop.
    if (Config)
        Config->LoadDefaultDesktop();
}

void SaveDefaultDesktop()
{
    if (Config)
        Config->SaveDefaultDesktop();
}
