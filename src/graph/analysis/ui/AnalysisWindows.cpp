#include "graph/analysis/ui/AnalysisWindows.h"

#include <QAction>
#include <QWidget>

#include "core/model/GlobalVariables.h"
#include "core/ui/FileRoutinesWindow.h"
#include "graph/analysis/BodyAngle.h"
#include "graph/analysis/ui/KalmanFilterWindow.h"
#include "graph/analysis/ui/ShellProgress.h"
#include "graph/analysis/ui/TurnSetupWindows.h"
#include "platform/widgets/Shell.h"
#include "seams/Services.h"

namespace
{

// Tool windows stay above the window that opened them.
QWidget *OwnerWidget(QObject *owner, TShell &shell)
{
    if (auto *w = qobject_cast<QWidget *>(owner))
        return w;
    return shell.MainWidget();
}

} // namespace

void InstallAnalysisWindows(TServices &services, TShell &shell, const TAnalysisHost &host)
{
    TServices *s = &services;
    TShell *sh = &shell;
    TGraphSeams &graph = services.Graph;

    graph.CreateKalmanFilter = [s, sh, host](QObject *owner) {
        if (!s->Graph.KalmanFilter)
            new TKalmanFilterWindow(*s, *sh, OwnerWidget(owner, *sh), host.ShowRunTime);
    };

    graph.CreateDeviationSetup = [s, sh, host](QObject *owner) {
        if (s->Graph.DeviationSetup)
            return;
        auto *w = new TDeviationSetupWindow(*s, *sh, OwnerWidget(owner, *sh),
                                            host.RecalcCentreLineDeviation);
        w->show();
    };

    graph.ShowRadiusOfTurn = [sh](QObject *owner) {
        TRadiusOfTurnDialog *dialog = TRadiusOfTurnDialog::Current();
        if (!dialog)
            dialog = new TRadiusOfTurnDialog(OwnerWidget(owner, *sh));
        dialog->show();
        dialog->raise();
    };

    graph.RunBodyAngleChannels = [s, sh, host](QObject *, QObject *menuItem) {
        if (!GlobalVariables)
            return;
        auto *item = qobject_cast<QAction *>(menuItem);
        // The item is given back on every way out, a failure included.
        struct TItemScope {
            QAction *Item;
            explicit TItemScope(QAction *a) : Item(a)
            {
                if (Item)
                    Item->setEnabled(false);
            }
            ~TItemScope()
            {
                if (Item)
                    Item->setEnabled(true);
            }
        } scope(item);
        TShellProgress progress(*sh);
        const TGraphMenuService *menu = s->Graph.Menu;
        TBodyAngleResult result;
        {
            // The angles are worked out from copies while the progress lets events through,
            // then added to whatever run is loaded: a load meanwhile would get the old run's
            // angles. Released before the graph reloads the run, which waits for it.
            const TFileRoutinesWindow::TRunning running(*sh, false);
            result =
                TBodyAngle(*GlobalVariables)
                    .CreateChannels(progress, menu ? menu->MainRunSectionStart() : std::nullopt);
        }
        if ((result.Pitch || result.Roll || result.Slip) && host.ShowRunTime)
            host.ShowRunTime();
    };
}
