#include "report/ui/ReportInstall.h"

#include "core/model/GlobalVariables.h"
#include "core/numeric/MathsFunctions.h"
#include "platform/widgets/Shell.h"
#include "report/ui/MemStoreWindows.h"
#include "report/ui/RepGen.h"
#include "seams/Services.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace
{
// Lives as long as the main window: the window is given it at each creation.
class TReportGenerator : public QObject
{
public:
    TReportGenerator(TServices &services, TShell &shell, TGlobalVariables &model,
                     TMathsFunctions *maths)
        : QObject(shell.MainWidget()),
          FOwnMaths(maths ? nullptr : std::make_unique<TMathsFunctions>(model)),
          State(services, shell, model, maths ? *maths : *FOwnMaths)
    {
    }
    ~TReportGenerator() override
    {
        State.ShellGone = true;
        if (TRepGenService *open = State.Services.Report.RepGen)
            delete dynamic_cast<TRepGen *>(open);
        State.Services.Report.CreateRepGen = nullptr;
    }

private:
    std::unique_ptr<TMathsFunctions> FOwnMaths;

public:
    TReportGeneratorState State;
};
} // namespace

TReportGeneratorState &InstallReportGenerator(TServices &services, TShell &shell,
                                              TGlobalVariables &model, TMathsFunctions *maths)
{
    auto *generator = new TReportGenerator(services, shell, model, maths);
    TReportGeneratorState &state = generator->State;
    state.Stores.Load();
    services.Report.CreateRepGen = [&state](QObject *) {
        if (!state.Services.Report.RepGen)
            new TRepGen(state);
    };
    services.Report.ShowMemStore = [&state](QObject *) {
        static QPointer<TMemStore> open;
        if (!open)
            open = new TMemStore(state.Stores);
        open->show();
        open->raise();
    };
    return state;
}
