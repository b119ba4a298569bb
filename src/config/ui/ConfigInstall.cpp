#include "config/ui/ConfigInstall.h"

#include "config/ConfigFiles.h"
#include "config/loggeroptions/LoggerOptionsSection.h"
#include "config/ui/ConfigDialog.h"
#include "core/model/GlobalVariables.h"
#include "link/LiveValues.h"
#include "platform/widgets/Shell.h"
#include "seams/Services.h"

#include <QWidget>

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
        if (mode == ConfigLoadReportGenerator) {
            dialog.LoadClicked();
            return;
        }
        dialog.exec();
    }
    // The desktop and report-generator sections are not in the program yet: their default
    // files have nothing to load or save.
    void LoadDefaultDesktop() override {}
    void SaveDefaultDesktop() override {}
    bool SaveReportGeneratorAs(QString &) override { return false; }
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
