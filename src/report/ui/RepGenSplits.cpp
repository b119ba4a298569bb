// The report window's "Start / Finish && Splits" submenu and its "Maths Channel" item: the gate
// lines its line conditions test against, loaded through the main window's split-file item,
// cleared, named, and the number of splits and the gate width through the main window's services.
#include "core/model/GlobalVariables.h"
#include "live/ui/SplitNamesDialog.h"
#include "platform/Notifier.h"
#include "platform/widgets/Shell.h"
#include "report/ReportTexts.h"
#include "report/ui/RepGen.h"
#include "seams/Services.h"

#include <QAction>
#include <QInputDialog>
#include <QMenu>

namespace
{
bool AnyGateSet(const TSplitInfo &gates)
{
    if (gates.StartFinish.IsSet() || gates.Finish.IsSet())
        return true;
    for (const TSplitRecord &s : gates.Splits)
        if (s.IsSet())
            return true;
    return false;
}
} // namespace

void TRepGen::ClearAllSplits()
{
    TSplitInfo &gates = FState.Model.SplitInfo;
    if (!AnyGateSet(gates))
        return;
    if (Notifier().Ask(ReportText("IDS_CLEARSPLITS"), TQuestionButtons::YesNo, TAnswer::No) !=
        TAnswer::Yes)
        return;
    // The names belong to the track and stay for the next lines set.
    auto clear = [](TSplitRecord &r) { r.Long1 = r.Lat1 = r.Long2 = r.Lat2 = 0.0; };
    clear(gates.StartFinish);
    clear(gates.Finish);
    for (TSplitRecord &s : gates.Splits)
        clear(s);
    if (TGraphMenuService *graph = FState.Services.Graph.Menu)
        graph->RedrawGates();
    FState.Shell.RefreshSplitDisplays();
    Notifier().ShowInfo(ReportText("IDS_SPLITSCLEARED"));
}

void TRepGen::BuildSplitsMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("Splits_Menu"));
    auto add = [this, menu](const char *name) {
        auto *a = new QAction(this);
        a->setObjectName(QLatin1String(name));
        menu->addAction(a);
        return a;
    };
    QAction *load = add("LoadSplits_Item");
    connect(load, &QAction::triggered, this, [this] {
        if (QAction *a =
                FState.Shell.MainWidget()->findChild<QAction *>(QStringLiteral("LoadSplits_Item"));
            a && a->isEnabled())
            a->trigger();
    });
    connect(add("ClearSplits_Item"), &QAction::triggered, this, &TRepGen::ClearAllSplits);
    QAction *maxSplits = add("SetMaxSplits_Item");
    connect(maxSplits, &QAction::triggered, this, [this] {
        if (FState.Gates.AskMaxSplits)
            FState.Gates.AskMaxSplits();
    });
    QAction *gateWidth = add("GateWidth_Item");
    connect(gateWidth, &QAction::triggered, this, [this] {
        const TReportGateServices &gates = FState.Gates;
        if (!gates.GateWidthCaption || !gates.SetGateWidth)
            return;
        QString value;
        const QString caption = gates.GateWidthCaption(&value);
        bool ok = false;
        const QString text =
            QInputDialog::getText(this, caption, caption, QLineEdit::Normal, value, &ok);
        if (ok)
            gates.SetGateWidth(text);
    });
    connect(add("SplitNames_Item"), &QAction::triggered, this,
            [this] { TSetSplitNames::Execute(FState.Model, this); });
    // The captions carry the current values, so they are written each time the menu opens.
    connect(menu, &QMenu::aboutToShow, this, [this, load, maxSplits, gateWidth] {
        const QAction *mainLoad =
            FState.Shell.MainWidget()->findChild<QAction *>(QStringLiteral("LoadSplits_Item"));
        load->setEnabled(mainLoad && mainLoad->isEnabled());
        const TReportGateServices &gates = FState.Gates;
        maxSplits->setVisible(bool(gates.AskMaxSplits));
        gateWidth->setVisible(bool(gates.SetGateWidth));
        if (gates.MaxSplitsCaption)
            maxSplits->setText(gates.MaxSplitsCaption());
        if (gates.GateWidthCaption) {
            QString value;
            const QString caption = gates.GateWidthCaption(&value);
            gateWidth->setText(caption + QStringLiteral(": ") + value);
        }
    });
    QAction *item = FNavigator->addMenu(menu);
    item->setObjectName(QStringLiteral("Splits_Item"));

    // The report's five formulas, edited in the graph module's maths-channel window.
    auto *maths = new QAction(this);
    maths->setObjectName(QStringLiteral("MathsChannel_Item"));
    maths->setEnabled(bool(FState.Services.Graph.ShowMathsChannel));
    connect(maths, &QAction::triggered, this, [this] {
        if (FState.Services.Graph.ShowMathsChannel)
            FState.Services.Graph.ShowMathsChannel(this, true);
    });
    FNavigator->addAction(maths);
}
