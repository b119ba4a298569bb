#include "config/ui/ConfigInstall.h"

#include "config/ConfigFiles.h"
#include "config/loggeroptions/LoggerOptionsSection.h"
#include "config/ui/ConfigDialog.h"
#include "core/model/GlobalVariables.h"
#include "link/LiveValues.h"
#include "platform/widgets/Shell.h"
#include "seams/Services.h"

#include <QCheckBox>
#include <QWidget>

std::function<void(TConfigDialog &)> ConfigDialogHook;

namespace
{
// Owned by the main window, whose commands reach it; it leaves the seam when it goes.
class TConfigFilesService : public QObject, public TConfigService
{
public:
    TConfigFilesService(TServices &services, TShell &shell)
        : QObject(shell.MainWidget()), FServices(services), FShell(shell),
          FFiles(services.Sections, [] { return Comms && Comms->CommandSession; })
    {
    }
    ~TConfigFilesService() override
    {
        if (FServices.Config.Files == this)
            FServices.Config.Files = nullptr;
    }

    void Run(int mode) override
    {
        TConfigDialog dialog(FFiles, mode, FShell.MainWidget(),
                             GlobalVariables ? GlobalVariables->Constants.Edition : 0);
        if (ConfigDialogHook)
            ConfigDialogHook(dialog);
        // A window the loaded file opens reads no file of its own meanwhile; what it would
        // have read is dropped with the dialog, as the file gave it what it holds. The report
        // generator the file's desktop or test opens is the exception: it reads its start-up
        // test at once.
        TConfigSeams &config = FServices.Config;
        const bool wasOpen = config.FileOpen;
        config.FileOpen = mode != ConfigSave;
        if (mode == ConfigLoadReportGenerator)
            dialog.LoadClicked();
        else
            dialog.exec();
        config.FileOpen = wasOpen;
        if (!wasOpen)
            config.RepGenReloadPending = false;
    }
    void LoadDefaultDesktop() override
    {
        if (FServices.Config.Desktop)
            FServices.Config.Desktop->LoadDefaultDesktop();
    }
    void SaveDefaultDesktop() override
    {
        if (FServices.Config.Desktop)
            FServices.Config.Desktop->SaveDefaultDesktop();
    }
    // The save dialog with only the report generator's box ticked; its file name, or false
    // when the user cancelled or the file could not be written.
    bool SaveReportGeneratorAs(QString &fileName) override
    {
        TConfigDialog dialog(FFiles, ConfigSave, FShell.MainWidget(),
                             GlobalVariables ? GlobalVariables->Constants.Edition : 0);
        if (ConfigDialogHook)
            ConfigDialogHook(dialog);
        QCheckBox *repGen = dialog.Box(QStringLiteral("Report Generator Settings"));
        for (const QString &name : ConfigListNames())
            if (QCheckBox *box = dialog.Box(name); box && box != repGen)
                box->setChecked(false);
        if (!repGen || !repGen->isEnabled())
            return false;
        repGen->setChecked(true);
        dialog.SaveClicked();
        if (dialog.result() != QDialog::Accepted)
            return false;
        fileName = FFiles.FileName();
        return true;
    }
    void SaveDefaultReportGenerator() override
    {
        if (FServices.Report.SaveDefaultTest)
            FServices.Report.SaveDefaultTest();
    }
    void LoadDefaultReportGenerator(int onlyGridAndGates) override
    {
        if (FServices.Report.LoadDefaultTest)
            FServices.Report.LoadDefaultTest(onlyGridAndGates != 0);
    }

private:
    TServices &FServices;
    TShell &FShell;
    TConfigFiles FFiles;
};
} // namespace

void InstallConfigFiles(TServices &services, TShell &shell)
{
    services.Sections.Add(LoggerOptionsSection([&services] {
        return services.Setup.CurrentSetup ? services.Setup.CurrentSetup() : TSetupAccess();
    }));
    services.Config.Files = new TConfigFilesService(services, shell);
}
