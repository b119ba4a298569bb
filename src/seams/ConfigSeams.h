#pragma once
// What the core and the link layer ask of the configuration-file subsystem and the utility
// windows it holds. Its install call fills TConfigSeams; the helpers do nothing while nothing
// is installed.
#include <QString>

struct TWinVer;

enum TConfigMode : int {
    ConfigLoad = 0,
    ConfigSave = 1,
    ConfigLoadReportGenerator = 2, // load and apply only the report-generator section
};

class TConfigService
{
public:
    virtual ~TConfigService() = default;
    // The configuration-file window in the given mode (modal for load and save).
    virtual void Run(int mode) = 0;
    // Desktop of the default configuration file of the current data source.
    virtual void LoadDefaultDesktop() = 0;
    virtual void SaveDefaultDesktop() = 0;
    // Saves only the report-generator section to a file the user picks; false when cancelled.
    virtual bool SaveReportGeneratorAs(QString &fileName) = 0;
    virtual void SaveDefaultReportGenerator() = 0;
    virtual void LoadDefaultReportGenerator(int arg) = 0;
};

// The desktop of the data sources: their default desktop files and the desktop of a test file.
class TDesktopService
{
public:
    virtual ~TDesktopService() = default;
    virtual void LoadDefaultDesktop() = 0;
    virtual void SaveDefaultDesktop() = 0;
    // Places the windows as the file's desktop has them, keeping the report generator open.
    virtual void LoadDesktopFromFile(const QString &fileName) = 0;
};

// The utility windows the main window opens.
class TUtilityWindowsService
{
public:
    virtual ~TUtilityWindowsService() = default;
    virtual void ShowFileSummary() = 0;
    virtual void ShowLoggerSummary() = 0;
    // Whether a summary of the connected logger can be read (it needs the set-up read).
    virtual bool LoggerSummaryAvailable() const { return true; }
    virtual void ShowAboutOnMainMonitor() = 0;
    virtual void ShowAutoRoute() = 0;
    virtual void ShowKMLExportDialog(bool includeCompareRuns) = 0;
    virtual void ImportKML() = 0;
    virtual void ShowRemovableDrives() = 0;
    virtual void ShowInternetSettings() = 0;
    // Operating-system name, edition and build into the record.
    virtual void BuildOSDescription(TWinVer &winVer) = 0;
};

struct TConfigSeams {
    TConfigService *Files = nullptr;
    // While set, loading graph settings does nothing (set around StoreChannelSettings on save).
    bool SuppressGraphSettingsLoad = false;
    TUtilityWindowsService *UtilityWindows = nullptr;
    // Set by the desktop subsystem while it exists.
    TDesktopService *Desktop = nullptr;
    // While a configuration file is being applied, a window it opens that would read a file
    // of its own (the report generator's start-up test) only marks that load pending; the
    // default desktop's load runs it once its file is read.
    bool FileOpen = false;
    bool RepGenReloadPending = false;
    // The main window's "AutoSave": the default desktop is saved at exit and before a source
    // switch.
    bool AutoSaveDesktop = true;

    void LoadDefaultDesktop() const
    {
        if (Files)
            Files->LoadDefaultDesktop();
    }
    void SaveDefaultDesktop() const
    {
        if (Files)
            Files->SaveDefaultDesktop();
    }
};
