#pragma once
// The exports and utility windows as the main window reaches them (TUtilityWindowsService),
// and their install call: KML export and import, the text export for mapping software, the
// summary, the About window, the operating-system description and the card formatter (a
// command of its own, offered only while its option is set).
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

#include "config/exports/LoggerSummary.h"
#include "config/exports/ui/AboutForm.h"
#include "config/exports/ui/KmlExportDialog.h"
#include "config/exports/ui/SummaryForm.h"
#include "seams/ConfigSeams.h"

class TShell;
struct TServices;

class TUtilityWindows final : public QObject, public TUtilityWindowsService
{
    Q_OBJECT
public:
    TUtilityWindows(TServices &services, TShell &shell, QObject *parent);
    ~TUtilityWindows() override;

    void ShowFileSummary() override;
    void ShowLoggerSummary() override;
    bool LoggerSummaryAvailable() const override;
    void ShowAboutOnMainMonitor() override;
    void ShowAutoRoute() override;
    void ShowKMLExportDialog(bool includeCompareRuns) override;
    void ImportKML() override;
    void ShowRemovableDrives() override;
    // The telemetry settings belong to the configuration subsystem's windows.
    void ShowInternetSettings() override {}
    void BuildOSDescription(TWinVer &winVer) override;

    // The facts of a summary read of the connected logger; empty: none could be read.
    std::function<std::optional<TSummaryFacts>()> ReadLoggerSummary;

    TAboutForm *About() const { return FAbout; }
    TSummaryForm *Summary() const { return FSummary; }
    TKmlOffsets &KmlOffsets() { return FOffsets; }

private:
    TSummaryForm *NewSummary();

    TServices &FServices;
    TShell &FShell;
    QPointer<TAboutForm> FAbout;
    QPointer<TSummaryForm> FSummary;
    TKmlOffsets FOffsets{};
};

// Creates the utility windows' service (owned by the main window) and adds the formatter's
// command. The operating-system description is composed here, once.
TUtilityWindows *InstallExports(TServices &services, TShell &shell);
