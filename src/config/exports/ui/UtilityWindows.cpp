/*
 * Owns the About window and the single summary window, and opens the auto-route, KML export and
 * format dialogs modally over the main widget. It keeps the KML offsets for its own lifetime so
 * each export starts from the last values. InstallExports creates it parented to the main widget
 * and registers it in the services. It also installs the logger summary reader, fills the OS
 * description and adds the Format command to the Tools menu.
 */
#include "config/exports/ui/UtilityWindows.h"

#include "config/exports/CardFormatter.h"
#include "config/exports/SystemFacts.h"
#include "config/exports/ui/AboutForm.h"
#include "config/exports/ui/AutoRouteDialog.h"
#include "config/exports/ui/FormatDiskDialog.h"
#include "config/exports/ui/SummaryForm.h"
#include "core/model/GlobalVariables.h"
#include "link/LiveValues.h"
#include "platform/Translations.h"
#include "platform/widgets/CommandRegistry.h"
#include "platform/widgets/Shell.h"
#include "seams/Services.h"

#include <QAction>
#include <QFileDialog>

TUtilityWindows::TUtilityWindows(TServices &services, TShell &shell, QObject *parent)
    : QObject(parent), FServices(services), FShell(shell)
{
}

TUtilityWindows::~TUtilityWindows()
{
    // Clears the registration only if it still points here.
    if (FServices.Config.UtilityWindows == this)
        FServices.Config.UtilityWindows = nullptr;
    // Deleting a null pointer does nothing, so windows never opened are fine.
    delete FAbout.data();
    delete FSummary.data();
}

TSummaryForm *TUtilityWindows::NewSummary()
{
    // One summary at a time: a new command replaces the one that is open.
    delete FSummary.data();
    FSummary = new TSummaryForm(FShell);
    return FSummary;
}

void TUtilityWindows::ShowFileSummary()
{
    NewSummary()->ShowFileSummary();
}

void TUtilityWindows::ShowLoggerSummary()
{
    // Without an installed reader the command does nothing.
    if (!ReadLoggerSummary)
        return;
    const std::optional<TSummaryFacts> facts = ReadLoggerSummary();
    // A failed or aborted read has reported itself; no window then.
    if (facts)
        NewSummary()->FillSections(*facts);
}

bool TUtilityWindows::LoggerSummaryAvailable() const
{
    // The summary read is the set-up engine's, installed with the device link.
    return ReadLoggerSummary &&
           (FServices.Setup.CreateLoggerSetup || FServices.Setup.LoggerSetup != nullptr);
}

void TUtilityWindows::ShowAboutOnMainMonitor()
{
    // Created on first use and reused afterwards.
    if (!FAbout)
        FAbout = new TAboutForm(FShell);
    FAbout->ShowOnMainMonitor();
}

void TUtilityWindows::ShowAutoRoute()
{
    TAutoRouteDialog dialog(FShell, FShell.MainWidget());
    FShell.AttachSnapping(&dialog);
    dialog.exec();
}

void TUtilityWindows::ShowKMLExportDialog(bool includeCompareRuns)
{
    // FOffsets is passed by reference, so offsets typed in one export carry over to the next.
    // Export runs only after OK.
    TKmlExportDialog dialog(FShell, FOffsets, includeCompareRuns, FShell.MainWidget());
    FShell.AttachSnapping(&dialog);
    if (dialog.exec() == QDialog::Accepted)
        dialog.Export();
}

void TUtilityWindows::ImportKML()
{
    // A cancelled open dialog returns an empty name, and RunKmlImport then returns at once.
    const QString file = QFileDialog::getOpenFileName(FShell.MainWidget(), QString(), QString(),
                                                      Tr("TKML_Export.Dialog", "IDS_FILTER"));
    RunKmlImport(FServices, FShell, file);
}

void TUtilityWindows::ShowRemovableDrives()
{
    TFormatDiskDialog dialog(FShell.MainWidget());
    dialog.ShowRemovableDrives();
}

void TUtilityWindows::BuildOSDescription(TWinVer &winVer)
{
    winVer.OSText = ::BuildOSDescription(CurrentOsFacts());
    // Only the OS text is derived; both flags are always cleared.
    winVer.TabletPC = 0;
    winVer.MediaCenter = 0;
}

TUtilityWindows *InstallExports(TServices &services, TShell &shell)
{
    auto *windows = new TUtilityWindows(services, shell, shell.MainWidget());
    services.Config.UtilityWindows = windows;
    // Captures the services by reference, so they must outlive the windows object. It gives
    // nullopt while no globals exist.
    windows->ReadLoggerSummary = [&services]() -> std::optional<TSummaryFacts> {
        if (!GlobalVariables)
            return std::nullopt;
        return ReadLoggerSummaryFacts(services.Setup, *GlobalVariables, Comms);
    };
    if (GlobalVariables)
        windows->BuildOSDescription(GlobalVariables->VersionInfo.WinVer);

    TCommandSpec format;
    format.ObjectName = QStringLiteral("Format_Item");
    format.CaptionForm = "TMain.Items";
    format.CaptionId = "Format_Item";
    format.Menu = QStringLiteral("Tools_Item");
    format.Before = QStringLiteral("Import_Item");
    // Availability and the handler both check FormatterEnabled again at use. Visibility is set
    // once here, and only when Add returns an action.
    format.Available = [] { return FormatterEnabled(); };
    format.Handler = [windows] {
        if (FormatterEnabled())
            windows->ShowRemovableDrives();
    };
    if (QAction *action = shell.Commands().Add(std::move(format)))
        action->setVisible(FormatterEnabled());
    return windows;
}
