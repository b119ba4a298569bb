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
        if (mode == ConfigLoadReportGenerator) {
            dialog.LoadClicked();
            return;
        }
        dialog.exec();
    }
    // The desktop section is not in the program yet: its default files have nothing to load
    // or save.
    void LoadDefaultDesktop() override {}
    void SaveDefaultDesktop() override {}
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
    void SaveDefaultReportGenerator() override {}
    void LoadDefaultReportGenerator(int) override {}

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
