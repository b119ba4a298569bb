#include "graph/ui/GraphMenu.h"
#include "graph/ui/GraphSections.h"

#include "core/files/FileRoutines.h"
#include "core/model/GlobalVariables.h"
#include "core/numeric/MathsFunctions.h"
#include "core/ui/FileRoutinesWindow.h"
#include "core/ui/MainTexts.h"
#include "core/ui/Pictures.h"
#include "graph/model/GraphChannels.h"
#include "graph/ui/ChannelSetupWindow.h"
#include "graph/ui/GraphChart.h"
#include "graph/ui/GraphCircuit.h"
#include "graph/ui/GraphCommands.h"
#include "graph/ui/GraphGrid.h"
#include "graph/ui/MathsChannelWindow.h"
#include "graph/ui/PositionCursorStyle.h"
#include "graph/ui/SplitFileCommands.h"
#include "platform/MessageHub.h"
#include "platform/widgets/ProgressToolbar.h"
#include "platform/widgets/Shell.h"
#include "seams/Services.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QScreen>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcGraph, "graph.menu")

const char *const TGraphMenu::ChartPlacement = "Graph\\Chart";
const char *const TGraphMenu::CircuitPlacement = "Graph\\Circuit";
const char *const TGraphMenu::GridPlacement = "Graph\\Grid";

namespace
{
QAction *NewItem(QObject *owner, QMenu *menu, const char *name, const char *textId)
{
    auto *a = new QAction(GraphText(textId), owner);
    a->setObjectName(QLatin1String(name));
    a->setProperty("textId", QByteArray(textId));
    menu->addAction(a);
    return a;
}

// The main window's item of that name; `number` picks one of the numbered compare items.
QAction *GraphMainItem(TShell &shell, const char *name, int number = 0)
{
    QWidget *main = shell.MainWidget();
    if (!main)
        return nullptr;
    for (QAction *a : main->findChildren<QAction *>(QLatin1String(name)))
        if (number == 0 || a->property("captionNumber").toInt() == number)
            return a;
    return nullptr;
}
} // namespace

QIcon GraphPictureIcon(int edition)
{
    const char *name = edition == 1   ? "panel_tarvik"
                       : edition == 2 ? "panel_veloran"
                       : edition == 3 ? "splash_nesk"
                                      : "splash_standard";
    const QPixmap picture = LoadPicture(QLatin1String(name));
    if (picture.isNull())
        return {};
    const QPixmap small =
        picture.scaled(QSize(48, 24), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QIcon icon;
    // Shown as it is although the item is disabled: it is a picture, not a command.
    icon.addPixmap(small, QIcon::Normal);
    icon.addPixmap(small, QIcon::Disabled);
    return icon;
}

TGraphMenu::TGraphMenu(TServices &services, TShell &shell, QObject *owner)
    : QObject(owner), FServices(services), FShell(shell)
{
    setObjectName(QStringLiteral("GraphMenu"));
    FServices.Graph.Menu = this;
    BuildMenus();
    TMessageHub &hub = TMessageHub::Instance();
    connect(&hub, &TMessageHub::LanguageChanged, this, [this] { LanguageChanged(); });
    connect(&hub, &TMessageHub::MathsChannelAdded, this, [this] { MathsChannelAdded(); });
    connect(&hub, &TMessageHub::UnitsChanged, this, [this] { UnitsChanged(); });
}

void TGraphMenu::LanguageChanged()
{
    for (QAction *a : findChildren<QAction *>())
        if (const QByteArray id = a->property("textId").toByteArray(); !id.isEmpty())
            a->setText(GraphText(id.constData()));
    for (QMenu *m : {Navigator_Menu, TBPopupMenu1})
        for (QMenu *sub : m->findChildren<QMenu *>())
            if (const QByteArray id = sub->property("textId").toByteArray(); !id.isEmpty())
                sub->setTitle(GraphText(id.constData()));
    for (QAction *a : Navigator_Menu->actions())
        if (QMenu *sub = a->menu())
            if (const QByteArray id = sub->property("textId").toByteArray(); !id.isEmpty())
                sub->setTitle(GraphText(id.constData()));
    if (!FGraph)
        return;
    // Names and units of the channels in the new language; their display state stays.
    for (int i = 0; i < GraphChannelCount; ++i) {
        TGraphChannelInfo &ci = FGraph->ChannelInfos[static_cast<size_t>(i)];
        const TGraphChannelDef &def = GraphChannelDef(i);
        if (i < FirstUserGraphChannel)
            ci.Name = i == 19 && (FGraph->Edition == 1 || FGraph->Edition == 2)
                          ? GraphText("IDS_DRIFTANGLE")
                      : def.LabelId ? GraphText(def.LabelId)
                                    : QString::fromLatin1(def.FixedName);
        FGraph->SetUnits(i, 1);
    }
    FGraph->RefreshAxisTitles();
    if (FChart) {
        FChart->setWindowTitle(GraphText("IDS_GRAPHCAPTION"));
        FChart->SetAxisTitles();
        FChart->ApplyAxes();
        FChart->Plot()->replot();
    }
    if (FGrid) {
        FGrid->setWindowTitle(GraphText("IDS_GRIDCAPTION"));
        FGrid->BuildLabels();
        for (int r = 1; r <= GraphRunCount; ++r)
            if (FGraph->HasRun(r))
                FGrid->ShowRunTime(r);
    }
    if (FCircuit)
        FCircuit->setWindowTitle(GraphText("IDS_CIRCUITCAPTION"));
}

TGraphMenu::~TGraphMenu()
{
    FClosing = true;
    // The drift tools go while the controller they talk to is still whole.
    delete dynamic_cast<QObject *>(FExtension);
    delete FChart.data();
    delete FCircuit.data();
    delete FGrid.data();
    if (FServices.Graph.Menu == this)
        FServices.Graph.Menu = nullptr;
    delete Navigator_Menu;
    delete TBPopupMenu1;
}

void TGraphMenu::BuildMenus()
{
    Navigator_Menu = new QMenu();
    Navigator_Menu->setObjectName(QStringLiteral("Navigator_Menu"));
    Navigator_Menu->setTitle(GraphText("IDS_GRAPHMENU"));
    TBPopupMenu1 = new QMenu();
    TBPopupMenu1->setObjectName(QStringLiteral("TBPopupMenu1"));

    QMenu *type = Navigator_Menu->addMenu(GraphText("IDS_GRAPHTYPE"));
    type->setProperty("textId", QByteArray("IDS_GRAPHTYPE"));
    type->setObjectName(QStringLiteral("GraphType_SubMenu"));
    auto *group = new QActionGroup(this);
    const struct {
        const char *Name, *Text;
    } types[] = {{"SpeedVTime_Item", "IDS_SPEEDVTIME"},
                 {"SpeedVDist_Item", "IDS_SPEEDVDIST"},
                 {"DistVTime_Item", "IDS_DISTVTIME"}};
    for (int t = 0; t < 3; ++t) {
        QAction *a = NewItem(this, type, types[t].Name, types[t].Text);
        a->setCheckable(true);
        a->setData(t);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, t] { SetGraphType(t); });
    }
    // Distance against time is chosen through the stored settings only.
    Item("DistVTime_Item")->setVisible(false);

    // A disabled heading naming the module tops its menu.
    QAction *header = NewItem(this, Navigator_Menu, "TBItem2", "IDS_GRAPHCAPTION");
    header->setEnabled(false);
    Navigator_Menu->insertAction(Navigator_Menu->actions().constFirst(), header);

    QMenu *remove = Navigator_Menu->addMenu(GraphText("IDS_REMOVERUN"));
    remove->setProperty("textId", QByteArray("IDS_REMOVERUN"));
    remove->setObjectName(QStringLiteral("Remove_SubMenu"));
    const char *removeNames[] = {"RemoveComp1", "RemoveComp2", "RemoveComp3"};
    const char *removeTexts[] = {"IDS_REMOVECOMP1", "IDS_REMOVECOMP2", "IDS_REMOVECOMP3"};
    for (int k = 0; k < 3; ++k) {
        QAction *a = NewItem(this, remove, removeNames[k], removeTexts[k]);
        a->setEnabled(false);
        connect(a, &QAction::triggered, this, [this, k] { RemoveComp(k + 2); });
    }
    QAction *circuit = NewItem(this, remove, "RemoveCircuit1", "IDS_REMOVECIRCUIT");
    circuit->setEnabled(false);
    connect(circuit, &QAction::triggered, this, &TGraphMenu::RemoveCircuit);

    QAction *align = NewItem(this, Navigator_Menu, "AlignCircuits_Item", "IDS_ALIGNCIRCUITS");
    align->setCheckable(true);
    align->setVisible(false);
    connect(align, &QAction::triggered, this, [this] {
        if (FCircuit)
            FCircuit->ToggleAlignTracks();
    });

    QAction *straight =
        NewItem(this, Navigator_Menu, "StraightLineMeasure_Item", "IDS_STRAIGHTLINEMEASURE");
    straight->setCheckable(true);
    connect(straight, &QAction::triggered, this, [this] {
        if (FChart)
            FChart->ToggleStraightLineMeasure();
    });
    QAction *cursorType = NewItem(this, Navigator_Menu, "SetPosCursorType", "IDS_SETPOSCURSORTYPE");
    connect(cursorType, &QAction::triggered, this, [this] {
        if (!FGraph)
            return;
        TPositionCursorStyleForm dialog(*this, FShell.MainWidget());
        dialog.exec();
    });

    QMenu *view = Navigator_Menu->addMenu(GraphText("IDS_VIEW"));
    view->setProperty("textId", QByteArray("IDS_VIEW"));
    view->setObjectName(QStringLiteral("View_SubMenu"));
    connect(NewItem(this, view, "ChartWindow", "IDS_CHARTWINDOW"), &QAction::triggered, this,
            [this] { ShowWindow(0); });
    connect(NewItem(this, view, "GridWindow", "IDS_GRIDWINDOW"), &QAction::triggered, this,
            [this] { ShowWindow(1); });
    connect(NewItem(this, view, "CircuitWindow", "IDS_CIRCUITWINDOW"), &QAction::triggered, this,
            [this] { ShowWindow(2); });
    AddGenerateChannelItem(*Navigator_Menu, FShell, FServices.Graph);
    AddChannelSetupItem(*Navigator_Menu, *this);
    Navigator_Menu->addSeparator();
    connect(NewItem(this, Navigator_Menu, "Close_Item", "IDS_CLOSEGRAPH"), &QAction::triggered,
            this, [this] {
                QMetaObject::invokeMethod(
                    this, [this] { Close(); }, Qt::QueuedConnection);
            });
    // The navigator ends with the edition's picture: an item without text that does nothing.
    auto *picture = new QAction(this);
    picture->setObjectName(QStringLiteral("TBItem1"));
    picture->setIcon(GraphPictureIcon(GlobalVariables ? GlobalVariables->Constants.Edition : 0));
    picture->setEnabled(false);
    Navigator_Menu->addAction(picture);

    // The pop-up menu of the three windows carries the graph set-up items (TGraphCommands
    // gathers them there); until then the controller's own.
    TBPopupMenu1->addMenu(type);
    TBPopupMenu1->addAction(align);
    TBPopupMenu1->addAction(cursorType);
    TBPopupMenu1->addAction(straight);
}

TGraphChart *TGraphMenu::Chart() const
{
    return FChart;
}

TGraphGrid *TGraphMenu::Grid() const
{
    return FGrid;
}

TGraphCircuit *TGraphMenu::Circuit() const
{
    return FCircuit;
}

QAction *TGraphMenu::Item(const char *name) const
{
    if (QAction *a = findChild<QAction *>(QLatin1String(name)))
        return a;
    // Items the maths-channel and channel set-up windows add belong to the navigator.
    return Navigator_Menu ? Navigator_Menu->findChild<QAction *>(QLatin1String(name)) : nullptr;
}

void TGraphMenu::CreateWindows()
{
    if (!FChart)
        FChart = new TGraphChart(*this);
    if (!FGrid) {
        FGrid = new TGraphGrid(*this);
        FServices.Graph.Grid = FGrid;
    }
    if (!FCircuit)
        FCircuit = new TGraphCircuit(*this);
}

void TGraphMenu::ShowGraph()
{
    if (RunsShown) {
        for (QWidget *w : {static_cast<QWidget *>(FChart), static_cast<QWidget *>(FCircuit),
                           static_cast<QWidget *>(FGrid)})
            if (w)
                w->show();
        return;
    }
    TGlobalVariables *model = GlobalVariables;
    if (!model)
        return;
    FOpening = true;
    TProgressToolbarView &progress = FShell.Progress();
    progress.ShowToolbar(true);
    progress.SetLabel(TProgressLabel::Title, MainText("IDS_LOADINGGRAPHMODULE"));
    progress.SetLabel(TProgressLabel::Detail2, MainText("IDS_PLEASEWAIT"));
    TGraphSettingsKeeper *settings = TGraphSettingsKeeper::Of(FShell);
    if (!FGraph) {
        if (!settings || !settings->LoadSettingsFile(true))
            ApplyBuiltInGraphDefaults(*model);
        FGraph = std::make_unique<TGraphModel>(*model);
        const TExtraAxis &speedAxis = model->GraphModuleData.ChartAxis;
        FGraph->SpeedAxis = {speedAxis.Maximum, speedAxis.Minimum, speedAxis.Automatic};
        TGraphData &keys = FGraph->Data;
        keys.ScrollLeftKey = keys.CursorLeftKey = Qt::Key_Left;
        keys.ScrollRightKey = keys.CursorRightKey = Qt::Key_Right;
        keys.ScrollUpKey = keys.ZoomInKey = Qt::Key_Up;
        keys.ScrollDownKey = keys.ZoomOutKey = Qt::Key_Down;
        keys.ZoomResetKey = Qt::Key_F;
        keys.CursorStartKey = Qt::Key_Home;
        keys.CursorEndKey = Qt::Key_End;
    }
    if (!FCommands)
        FCommands = new TGraphCommands(*this);
    FGraph->SpeedGridRow = 3;
    CreateWindows();
    if ((model->Constants.Edition == 1 || model->Constants.Edition == 2) &&
        FServices.Graph.AddDriftTools)
        FServices.Graph.AddDriftTools(*this);
    FGraph->BuildChannelInfos(1);
    if (Item("SpeedVTime_Item"))
        Item(FGraph->GraphType == 1   ? "SpeedVDist_Item"
             : FGraph->GraphType == 2 ? "DistVTime_Item"
                                      : "SpeedVTime_Item")
            ->setChecked(true);
    FChart->show();
    FCircuit->show();
    FGrid->show();
    if (settings)
        settings->ApplyAdvanced(*this);
    QString name;
    model->FileData.GetFileName(1, name);
    if (!name.isEmpty() && model->FileData.GetSampleCount(1) > 0) {
        AddRunToWindows(1);
        for (int slot = 2; slot <= 4; ++slot) {
            model->FileData.GetFileName(slot, name);
            if (!name.isEmpty() && model->FileData.GetSampleCount(slot) > 0)
                AddRunToWindows(slot);
        }
    } else {
        model->GraphModuleData.ChartAxis.Maximum =
            std::max(model->GraphModuleData.ChartAxis.Maximum, 30.0);
        FChart->Replot();
    }
    FShell.LinkNavigatorMenu(Navigator_Menu);
    QCoreApplication::processEvents();
    RunsShown = FGraph->HasRun(1);
    progress.ShowToolbar(false);
    FOpening = false;
    FGrid->LayOut();
}

void TGraphMenu::LoadRunSlot(int slot, bool readFile, bool clearCompareRuns)
{
    LoadRun(slot, readFile, 0, clearCompareRuns);
}

void TGraphMenu::LoadRunFile(const QString &fileName, int slot)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        return;
    TFileRoutinesWindow *routines = TFileRoutinesWindow::Ensure(FShell, FServices.Graph);
    if (!routines->PresetFile(info.absolutePath() + QLatin1Char('/'), info.fileName()))
        return;
    // Nothing of the controller past the load: an abandoned main run closes the module.
    LoadRun(slot, true, 0, true);
    // A load abandoned once the file was read left the slot empty: the file's name on it
    // would pass it for loaded (the PC log is then not loaded into it).
    if (GlobalVariables && GlobalVariables->FileData.GetSampleCount(slot) > 0)
        GlobalVariables->FileData.SetFileName(slot, info.fileName());
    QCoreApplication::processEvents();
}

void TGraphMenu::LoadRun(int slot, bool readFile, int runNumber, bool clearCompareRuns)
{
    TGlobalVariables *model = GlobalVariables;
    // Reading a file waits for every operation; showing what a slot holds, only for those that
    // change the runs.
    if (!model || !FGraph ||
        (readFile ? TFileRoutinesWindow::OperationRunning() : TFileRoutinesWindow::RunsChanging()))
        return;
    if (FExtension)
        FExtension->StopReplay();
    // The file routines' window takes the focus while loading; the navigator goes back to the
    // window that had it.
    const QPointer<QObject> lastActive = model->LastLiveWindow;
    bool append = false;
    if (slot == 0) {
        slot = 1;
        append = true;
    }
    FGraph->AppliedSpeedSmoothing.fill(NoSpeedSmoothingApplied);
    const bool mainSlot = slot == 1;
    bool mainRunGone = false;

    if (slot >= CircuitOverlaySlot) {
        TFileRoutinesWindow *routines = TFileRoutinesWindow::Ensure(FShell, FServices.Graph);
        routines->Routines().OpenFilterIndex = 2;
        const bool loaded = routines->LoadRun(4, false);
        QString name;
        model->FileData.GetFileName(4, name);
        // The slot now holds the new map, or the shown one still when the load was cancelled:
        // that one stays as it is, where the user may have aligned it, and the slot must stay
        // filled.
        const bool held = !name.isEmpty() && model->FileData.GetSampleCount(4) > 0;
        if (held && (loaded || !FGraph->CircuitOverlay)) {
            if (FGraph->CircuitOverlay)
                RemoveCircuitOverlay();
            FGraph->BuildMapTrack(CircuitOverlaySlot);
            if (FCircuit)
                FCircuit->DrawTrack(CircuitOverlaySlot);
            Item("RemoveCircuit1")->setEnabled(true);
            Item("AlignCircuits_Item")->setVisible(true);
            SetMainItemVisible("LoadCompare_Item", 3, true, false);
        } else if (!held && FGraph->CircuitOverlay) {
            // A load abandoned once the file was read emptied the slot the shown map came
            // from: the map goes with it.
            RemoveCircuitOverlay();
        }
    } else {
        // The measure's start point lies on the run being replaced, in the reference frame the
        // load moves: a distance from it would be to a point no longer shown.
        if (FChart && FChart->StraightLineMode())
            FChart->ToggleStraightLineMeasure();
        if (FGraph->HasRun(1))
            FGraph->StoreAllChannelStates();
        bool loaded = true;
        if (readFile) {
            TFileRoutinesWindow *routines = TFileRoutinesWindow::Ensure(FShell, FServices.Graph);
            loaded = routines->LoadFile(slot, mainSlot, append, false, true);
            // A file read as the main run is read into the working copy too.
            if (loaded && mainSlot)
                model->FileData.MainRunSectionStart.reset();
            // A load abandoned once the file was read (no log rate, Cancel) empties the slot
            // it was filling: a compare run shown from it would still be drawn and measured
            // from samples the program no longer holds, and could not be saved.
            if (!loaded && slot >= 2 && FGraph->HasRun(slot) &&
                model->FileData.GetSampleCount(slot) <= 0) {
                RemoveCompareRun(slot);
                ShowCursorValues();
            }
            // The same for the main run, which took the working copy with it. Without it
            // nothing on the graph can stand: the compare runs are drawn against it, the
            // cursor, the measure and the tools read it. The module closes, as Close Graph
            // would; the Graph command opens it again empty.
            mainRunGone =
                !loaded && mainSlot && FGraph->HasRun(1) && model->FileData.GetSampleCount(1) <= 0;
        }
        if (loaded) {
            if (append) {
                LoadRun(1, false, 0, true);
                return;
            }
            QString name;
            model->FileData.GetFileName(slot, name);
            if (!name.isEmpty() && model->FileData.GetSampleCount(slot) > 0) {
                if (runNumber != 0)
                    model->FileData.SetFileName(
                        slot, name + QStringLiteral(" (") + GraphText("IDS_RUN") +
                                  QLatin1Char(' ') + QString::number(runNumber) + QLatin1Char(')'));
                if (slot == 1) {
                    if (FCommands)
                        FCommands->MainRunReplaced();
                    if (FExtension)
                        FExtension->MainRunChanged();
                    if (FChart)
                        FChart->UndoZoom();
                    if (clearCompareRuns) {
                        for (int s = 2; s <= 4; ++s) {
                            if (FGraph->HasRun(s))
                                RemoveCompareRun(s);
                            if (s == 4 && FGraph->CircuitOverlay)
                                RemoveCircuitOverlay();
                            EmptyFileSlot(s);
                        }
                    }
                    FGraph->RemoveRun(1);
                    if (FChart)
                        FChart->RemoveRun(1);
                } else if (FGraph->HasRun(slot)) {
                    RemoveCompareRun(slot);
                }
                FGraph->BuildChannelInfos(slot);
                AddRunToWindows(slot);
                RunsShown = FGraph->HasRun(1);
                if (slot == 4)
                    SetMainItemVisible("LoadCircuitMap_Item", 0, true, false);
                ShowCursorValues();
                // Open measure results hold the values of the run this one took the place of
                // (the same file's, before a repair or a filter, when it was rebuilt over itself).
                if (FCommands)
                    FCommands->RunValuesChanged();
            }
        }
    }
    if (FGrid)
        FGrid->LayOut();
    if (GlobalVariables)
        GlobalVariables->LastLiveWindow = lastActive;
    FShell.LinkActiveWindowNavigator();
    if (mainRunGone)
        Close(); // the controller is gone after it: nothing may follow
}

void TGraphMenu::AddRunToWindows(int slot)
{
    TGlobalVariables *model = GlobalVariables;
    if (!model || !FGraph || slot < 1 || slot > GraphRunCount)
        return;
    FAddingRuns = true;
    if (slot == 1)
        SetRepGenRunBand(0, 0);
    QAction *close = Item("Close_Item");
    close->setEnabled(false);
    if (FChart)
        FChart->RemoveRun(slot);
    FGraph->AddRun(slot);
    if (slot >= 2) {
        Item("AlignCircuits_Item")->setVisible(true);
        Item(slot == 2   ? "RemoveComp1"
             : slot == 3 ? "RemoveComp2"
                         : "RemoveComp3")
            ->setEnabled(true);
        SetMainItemVisible("SaveCompare_Item", slot - 1, true);
    } else {
        model->GraphModuleData.ChartAxis.Maximum =
            std::max(model->GraphModuleData.ChartAxis.Maximum, 30.0);
        for (int k = 1; k <= 3; ++k)
            SetMainItemVisible("LoadCompare_Item", k, true, !(k == 3 && FGraph->CircuitOverlay));
        SetMainItemVisible("LoadCircuitMap_Item", 0, true, !FGraph->HasRun(4));
        if (FChart)
            FChart->SetAxisTitles();
    }
    if (FGrid)
        FGrid->FillRun(slot);
    // With a main run the zoom reset below draws the chart and every track of the map once;
    // drawing them here as well only cost the user a second redraw of each.
    const bool resetFollows = FChart && FGraph->HasRun(1);
    if (FCircuit && !resetFollows)
        FCircuit->DrawTrack(slot);
    if (FChart) {
        FChart->RebuildRun(slot);
        if (resetFollows)
            FChart->FitAxes();
        else
            FChart->Replot();
    }
    if (resetFollows)
        FChart->UndoZoom(std::trunc(FGraph->Run(1)->MaxTraceX() / 2));
    if (slot == 1 && FCircuit) {
        FCircuit->DrawGates();
        const bool tarvik = model->Constants.Edition == 1 || model->Constants.Edition == 2;
        const bool anySector =
            std::any_of(model->SectorTable.begin(), model->SectorTable.end(),
                        [](const TSector &s) { return s.StartGate.IsSet() || s.EndGate.IsSet(); });
        if (tarvik && anySector)
            FCircuit->DrawSectors();
    }
    close->setEnabled(true);
    FAddingRuns = false;
    if (FCommands)
        FCommands->RunAdded(slot);
}

void TGraphMenu::RemoveCompareRun(int slot)
{
    if (!FGraph || slot < 2 || slot > 4)
        return;
    const bool had = FGraph->HasRun(slot);
    FGraph->RemoveRun(slot);
    if (had) {
        if (FChart)
            FChart->RemoveRun(slot);
        if (FCircuit)
            FCircuit->RemoveTrack(slot);
        if (FGrid)
            FGrid->ClearRun(slot);
    }
    Item(slot == 2 ? "RemoveComp1" : slot == 3 ? "RemoveComp2" : "RemoveComp3")->setEnabled(false);
    SetMainItemVisible("SaveCompare_Item", slot - 1, false, false);
    UpdateRemoveItems();
    if (slot == 4)
        SetMainItemVisible("LoadCircuitMap_Item", 0, FGraph->HasRun(1), true);
    if (FChart)
        FChart->Replot();
    if (FCircuit)
        FCircuit->FitAxes(true);
    if (FGrid)
        FGrid->LayOut();
}

void TGraphMenu::UpdateRemoveItems()
{
    // Nothing left to align: the item goes and align mode ends.
    const bool any = FGraph && (FGraph->HasRun(2) || FGraph->HasRun(3) || FGraph->HasRun(4) ||
                                FGraph->CircuitOverlay);
    if (!any) {
        Item("AlignCircuits_Item")->setVisible(false);
        if (FCircuit)
            FCircuit->EndAlignMode();
    }
}

void TGraphMenu::EmptyFileSlot(int slot)
{
    // While the file window exists the program counts as busy (it will not close nor go live):
    // one made only to empty the slot goes again.
    const bool made = !KVO_File_Routines;
    TFileRoutinesWindow *routines = TFileRoutinesWindow::Ensure(FShell, FServices.Graph);
    routines->Routines().AllocateRunChannels(slot, false, 0);
    if (made)
        routines->close();
}

void TGraphMenu::RemoveComp(int slot)
{
    RemoveCompareRun(slot);
    EmptyFileSlot(slot);
    ShowCursorValues();
}

void TGraphMenu::RemoveCircuit()
{
    if (!FGraph)
        return;
    RemoveCircuitOverlay();
    // Compare run 3 and the overlay share file slot 4.
    if (!FGraph->HasRun(4) && GlobalVariables)
        EmptyFileSlot(4);
}

void TGraphMenu::RemoveCircuitOverlay()
{
    FGraph->CircuitOverlay.reset();
    FGraph->OverlayOffsetX = FGraph->OverlayOffsetY = 0.0;
    if (FCircuit)
        FCircuit->RemoveTrack(CircuitOverlaySlot);
    Item("RemoveCircuit1")->setEnabled(false);
    UpdateRemoveItems();
    SetMainItemVisible("LoadCompare_Item", 3, FGraph->HasRun(1), true);
    if (FChart)
        FChart->Replot();
}

void TGraphMenu::SetMainItemVisible(const char *name, int index, bool visible, bool enabled)
{
    if (QAction *a = GraphMainItem(FShell, name, index)) {
        a->setVisible(visible);
        a->setEnabled(enabled);
    }
}

void TGraphMenu::SetGraphType(int type)
{
    if (!FGraph || type < 0 || type > 2)
        return;
    const char *name = type == 1   ? "SpeedVDist_Item"
                       : type == 2 ? "DistVTime_Item"
                                   : "SpeedVTime_Item";
    Item(name)->setChecked(true);
    if (FGraph->GraphType == type)
        return;
    // The cursor stays on the main run's sample it was on, at that sample's new x.
    const int cursorSample =
        FChart && FGraph->HasRun(1) ? FGraph->SampleIndexAt(1, FChart->CursorX()) : -1;
    if (FChart)
        FChart->UndoZoom();
    // Only speed against distance has distance on the bottom axis; the others have seconds.
    if (FCommands && (type == 1) != (FGraph->GraphType == 1))
        FCommands->XAxisChanged();
    FGraph->GraphType = type;
    FGraph->Settings.GraphTypeSetting = type;
    for (int r = 1; r <= GraphRunCount; ++r)
        if (FGraph->HasRun(r)) {
            FGraph->AppliedSpeedSmoothing[static_cast<size_t>(r)] = NoSpeedSmoothingApplied;
            AddRunToWindows(r);
        }
    if (FGrid)
        FGrid->BuildLabels();
    if (FChart && cursorSample >= 0 && FGraph->HasRun(1))
        FChart->MoveCursor(FGraph->TraceXAt(
            1, std::min(cursorSample, std::max(FGraph->Run(1)->SampleCount - 1, 0))));
    ShowCursorValues();
}

void TGraphMenu::ShowChannel(int channel, bool visible)
{
    if (!FGraph)
        return;
    FGraph->ShowChannel(channel, visible);
    if (FChart) {
        FChart->RefreshChannel(channel);
        if (FGraph->ChannelInfos[static_cast<size_t>(channel)].AxisIndex < 0)
            FChart->FitLeftAxis();
        FChart->ApplyAxes();
    }
    if (FGrid)
        FGrid->BuildLabels();
}

void TGraphMenu::ShowSpeed(bool visible)
{
    if (!FGraph)
        return;
    FGraph->ShowSpeed(visible);
    if (FChart)
        FChart->RefreshSpeed();
    // The map draws its tracks only while the speed trace is shown, from the tick on: not only
    // once it is next fitted.
    if (FCircuit)
        FCircuit->RestyleTracks();
    if (FGrid)
        FGrid->BuildLabels();
}

double TGraphMenu::CursorX() const
{
    return FChart ? FChart->CursorX() : qQNaN();
}

void TGraphMenu::ShowCursorValues()
{
    if (!FGraph || !FChart || !FGraph->HasRun(1))
        return;
    const double x = FChart->CursorX();
    if (!(x >= 0))
        return;
    if (FGrid)
        FGrid->ShowCursorValues(x);
    if (FCircuit) {
        for (int r = 1; r <= GraphRunCount; ++r) {
            const TRunData *run = FGraph->Run(r);
            if (!run)
                continue;
            const int b = FGraph->SampleIndexAt(r, x);
            // Later runs keep their old cursor once one run has no sample here.
            if (b >= run->SampleCount)
                break;
            FCircuit->SetRunCursor(r, b);
        }
        FCircuit->ReplotCursors();
    }
    if (FCommands)
        FCommands->CursorMoved(x);
    FChart->UpdateStraightLineDistance();
}

void TGraphMenu::MoveCursorToSample(int sample)
{
    if (!FGraph || !FChart)
        return;
    const std::optional<int> own = FGraph->MainRunSampleOf(sample);
    if (!own)
        return;
    FChart->MoveCursor(FGraph->TraceXAt(1, *own));
    if (FExtension)
        FExtension->CursorMovedToSample(*own);
}

void TGraphMenu::PassReplayedSample(int sample)
{
    if (!FGraph || !FExtension)
        return;
    if (const std::optional<int> own = FGraph->MainRunSampleOf(sample))
        FExtension->SamplePassedByCursor(*own);
}

std::optional<int> TGraphMenu::MainRunSectionStart() const
{
    return GlobalVariables ? GlobalVariables->FileData.MainRunSectionStart : std::nullopt;
}

void TGraphMenu::MoveMainRunSection(int start)
{
    if (GlobalVariables && GlobalVariables->FileData.MainRunSectionStart)
        GlobalVariables->FileData.MainRunSectionStart = std::max(start, 0);
}

int TGraphMenu::AskOpenAs()
{
    if (OpenAs)
        return OpenAs();
    QDialog dialog(FShell.MainWidget());
    dialog.setWindowTitle(GraphText("IDS_OPENAS"));
    dialog.setFixedSize(170, 200);
    int choice = 0;
    const struct {
        const char *Text;
        int Tag;
    } buttons[] = {{"IDS_MAINRUN", 1},
                   {"IDS_COMP1", 2},
                   {"IDS_COMP2", 3},
                   {"IDS_COMP3", 4},
                   {"IDS_CANCEL", 0}};
    int top = 5;
    for (const auto &b : buttons) {
        auto *button = new QPushButton(GraphText(b.Text), &dialog);
        button->setGeometry((170 - 100) / 2, top, 100, 25);
        // Compare run 3 shares its file slot with the circuit map: a section opened there
        // would replace the run the shown map is redrawn from (the main window's "Load
        // Compare 3" is greyed for the same reason).
        if (b.Tag == 4 && FGraph && FGraph->CircuitOverlay)
            button->setEnabled(false);
        top += 30;
        const int tag = b.Tag;
        connect(button, &QPushButton::clicked, &dialog, [&dialog, &choice, tag] {
            choice = tag;
            dialog.accept();
        });
    }
    dialog.exec();
    return choice;
}

void TGraphMenu::GraphReportSection(int startSample, int endSample, int runNumber)
{
    TGlobalVariables *model = GlobalVariables;
    // The section is copied out of the working copy, which a report run reading it allows.
    if (!model || TFileRoutinesWindow::RunsChanging())
        return;
    TFileRoutinesWindow *routines = TFileRoutinesWindow::Ensure(FShell, FServices.Graph);
    // The working copy's path names the section, the main run's when it has none.
    QString path;
    model->FileData.GetFilePath(0, path);
    if (path.isEmpty())
        model->FileData.GetFilePath(1, path);
    const QString runText = QStringLiteral(" (") + GraphText("IDS_RUN") + QLatin1Char(' ') +
                            QString::number(runNumber) + QLatin1Char(')');
    int choice = 0;
    if (FGraph && FGraph->HasRun(1)) {
        choice = AskOpenAs();
        if (choice >= 1 && choice <= 4 &&
            routines->Routines().CopyRangeToSlot(startSample, endSample, choice)) {
            QCoreApplication::processEvents();
            LoadRun(choice, false, runNumber, true);
            model->FileData.SetFilePath(choice, path + runText);
        }
    } else if (routines->Routines().CopyRangeToSlot(startSample, endSample, 1)) {
        choice = 1;
        QString name;
        model->FileData.GetFileName(1, name);
        model->FileData.SetFileName(1, name + runText);
        model->FileData.SetFilePath(1, path + runText);
        QCoreApplication::processEvents();
        ShowGraph();
    }
    // The report's rows count samples of the whole working copy, which the main run no
    // longer is.
    if (choice == 1 && FServices.Report.RepGen)
        FServices.Report.RepGen->ForgetTestBands();
    FShell.BlockToolWindows(false, false);
    if (KVO_File_Routines)
        KVO_File_Routines->close();
    if (FGrid)
        FGrid->LayOut();
}

void TGraphMenu::SetWindowsDisabled(bool disable, bool byHiding)
{
    for (QWidget *w : {static_cast<QWidget *>(FCircuit), static_cast<QWidget *>(FGrid),
                       static_cast<QWidget *>(FChart)}) {
        if (!w)
            continue;
        if (byHiding) {
            const QPoint at = w->pos();
            w->setVisible(!disable);
            if (!disable)
                w->move(at);
        } else {
            w->setEnabled(!disable);
            if (!disable && w->isVisible())
                w->setFocus();
        }
    }
}

void TGraphMenu::SetRepGenRunBand(int startSample, int endSample)
{
    if (!FChart || !FGraph)
        return;
    if (startSample == 0 && endSample == 0) {
        FChart->SetRunBand(qQNaN(), qQNaN());
        return;
    }
    // The report's samples count the working copy, of which the main run may be a section; a
    // test reaching outside the main run shows no band rather than a piece of one.
    const std::optional<int> from = FGraph->MainRunSampleHolding(startSample);
    const std::optional<int> to = FGraph->MainRunSampleHolding(endSample);
    if (!from || !to) {
        FChart->SetRunBand(qQNaN(), qQNaN());
        return;
    }
    FChart->SetRunBand(FGraph->TraceXAt(1, *from), FGraph->TraceXAt(1, *to));
}

void TGraphMenu::RedrawGates()
{
    if (FCircuit)
        FCircuit->DrawGates();
}

bool TGraphMenu::IsGraphWindow(const QObject *window) const
{
    return window && (window == FChart || window == FGrid || window == FCircuit);
}

bool TGraphMenu::LinkNavigatorIfActive()
{
    TGlobalVariables *model = GlobalVariables;
    const QObject *last = model ? model->LastLiveWindow.data() : nullptr;
    const int edition = model ? model->Constants.Edition : 0;
    if (IsGraphWindow(last) || !last || edition == 1 || edition == 2) {
        FShell.LinkNavigatorMenu(Navigator_Menu);
        if (FChart && FChart->isVisible())
            FChart->setFocus();
        return true;
    }
    return false;
}

void TGraphMenu::WindowActivated(QWidget *window)
{
    if (GlobalVariables)
        GlobalVariables->LastLiveWindow = window;
    FShell.LinkNavigatorMenu(Navigator_Menu);
}

void TGraphMenu::RecalcCentrelineDeviation()
{
    if (!FGraph || !GlobalVariables)
        return;
    TMathsFunctions maths(*GlobalVariables);
    for (int r = 1; r <= GraphRunCount; ++r)
        if (FGraph->HasRun(r))
            maths.CalcCentreLineDeviation(false, r);
    // The runs still hold the files loaded, with one channel worked out again: each is rebuilt
    // over itself, as for a new graph type. Removed and shown again, a compare run would jump
    // back to its file's place on the map, and a save would write that place, not the user's.
    if (TFileRoutinesWindow::RunsChanging())
        return;
    if (FExtension)
        FExtension->StopReplay();
    FGraph->StoreAllChannelStates();
    for (int r = 1; r <= GraphRunCount; ++r)
        if (FGraph->HasRun(r)) {
            FGraph->BuildChannelInfos(r);
            AddRunToWindows(r);
        }
    if (FGrid)
        FGrid->LayOut();
    ShowCursorValues();
    if (FCommands)
        FCommands->RunValuesChanged();
}

void TGraphMenu::MathsChannelAdded()
{
    TGlobalVariables *model = GlobalVariables;
    if (!FGraph || !model)
        return;
    // The new channel is the last extra channel of the working copy.
    const int c = model->FileData.ExtraChannelCount + 23;
    if (c < FirstUserGraphChannel || c >= GraphChannelCount)
        return;
    TGraphChannelInfo &ci = FGraph->ChannelInfos[static_cast<size_t>(c)];
    for (int r = 1; r <= GraphRunCount; ++r) {
        if (!FGraph->HasRun(r))
            continue;
        FGraph->SetUnits(c, r);
        if (r == 1)
            ci.AxisTitle = ci.Label();
        FGraph->SmoothChannel(c, r);
    }
    if (FChart) {
        FChart->RefreshChannel(c);
        FChart->ApplyAxes();
    }
    if (FGrid) {
        FGrid->BuildLabels();
        ShowCursorValues();
    }
    // A shown channel has a row in the results.
    if (FCommands)
        FCommands->RunValuesChanged();
}

void TGraphMenu::UnitsChanged()
{
    if (!FGraph)
        return;
    auto mainOffset = [this] {
        const TRunData *run = FGraph->Run(1);
        return run ? QPointF(run->AlignOffsetX, run->AlignOffsetY) : QPointF();
    };
    const QPointF offsetBefore = mainOffset();
    const std::optional<TUnitsOfMeasurement> before = FGraph->TakeModelUnits();
    if (!before)
        return;
    const bool main = FChart && FGraph->HasRun(1);
    const double cursorX = FChart ? FChart->CursorX() : 0.0;
    // A cursor on a main-run sample stays on it, whatever the rounding of the converted x.
    const int cursorSample = main ? FGraph->SampleOnX(1, cursorX) : -1;
    const bool onSample = cursorSample >= 0;
    const QCPRange shown = FChart ? FChart->Plot()->xAxis->range() : QCPRange();
    double widest = 0.0;
    for (int r = 1; r <= GraphRunCount; ++r)
        if (const TRunData *run = FGraph->Run(r))
            widest = std::max(widest, run->MaxTraceX());
    const bool zoomed = shown.lower > 0.0 || shown.upper < widest;
    // Adding the main run again takes the report generator's band off: it goes back on the
    // same stretch.
    const std::optional<std::pair<double, double>> band =
        FChart && FChart->RunBandVisible() ? std::optional(FChart->RunBandSpan()) : std::nullopt;
    // Unit names in the channel labels and axis titles, as a load builds them.
    if (FGraph->HasRun(1))
        FGraph->StoreAllChannelStates();
    FGraph->BuildChannelInfos(1);
    for (int r = 1; r <= GraphRunCount; ++r)
        if (FGraph->HasRun(r))
            AddRunToWindows(r);
    if (FGraph->CircuitOverlay) {
        FGraph->BuildMapTrack(CircuitOverlaySlot);
        if (FCircuit)
            FCircuit->DrawTrack(CircuitOverlaySlot);
    }
    if (FGrid)
        FGrid->BuildLabels();
    if (FChart) {
        FChart->StraightLineStartProjected(
            TGraphModel::MapUnitsPerMinute(FGraph->Model.UnitsOfMeasurement) /
                TGraphModel::MapUnitsPerMinute(*before),
            offsetBefore, mainOffset());
        FChart->SetAxisTitles();
        const double k = FGraph->TraceXScale(*before);
        if (zoomed)
            FChart->Plot()->xAxis->setRange(shown.lower * k, shown.upper * k);
        if (band)
            FChart->SetRunBand(band->first * k, band->second * k);
        if (FCommands)
            FCommands->UnitsChanged(k);
        FChart->Plot()->replot();
        // The cursor keeps its place: beyond the main run or between two of its samples, the
        // compare runs' columns go on reading the same moment.
        if (main) {
            const TRunData *run = FGraph->Run(1);
            FChart->MoveCursor(onSample && run && cursorSample < run->SampleCount
                                   ? FGraph->TraceXAt(1, cursorSample)
                                   : cursorX * k);
        }
    }
    ShowCursorValues();
}

void TGraphMenu::StoreChannelSettings()
{
    if (FGraph)
        FGraph->StoreAllChannelStates();
}

void TGraphMenu::StoreTrackOffsets(int slot)
{
    if (!FGraph || !GlobalVariables)
        return;
    if (const TRunData *run = FGraph->Run(slot)) {
        GlobalVariables->FileData.SetTrackOffsetX(slot, run->AlignOffsetX);
        GlobalVariables->FileData.SetTrackOffsetY(slot, run->AlignOffsetY);
    }
}

void TGraphMenu::RedrawSectorMarkers()
{
    if (FCircuit)
        FCircuit->DrawSectors();
}

void TGraphMenu::ShowWindow(int which)
{
    QWidget *w = which == 0   ? static_cast<QWidget *>(FChart)
                 : which == 1 ? static_cast<QWidget *>(FGrid)
                              : static_cast<QWidget *>(FCircuit);
    if (!w) {
        CreateWindows();
        for (int r = 1; r <= GraphRunCount; ++r)
            if (FGraph && FGraph->HasRun(r)) {
                if (which == 0)
                    FChart->RebuildRun(r);
                else if (which == 1)
                    FGrid->FillRun(r);
                else
                    FCircuit->DrawTrack(r);
            }
        if (which == 0)
            FChart->Replot();
        if (which == 2 && FGraph && FGraph->CircuitOverlay)
            FCircuit->DrawTrack(CircuitOverlaySlot);
        w = which == 0   ? static_cast<QWidget *>(FChart)
            : which == 1 ? static_cast<QWidget *>(FGrid)
                         : static_cast<QWidget *>(FCircuit);
        w->show();
        ShowCursorValues();
        return;
    }
    if (w->isMinimized())
        w->showNormal();
    w->show();
    w->raise();
    w->activateWindow();
}

void TGraphMenu::SaveWindowPositions()
{
    if (FChart)
        FShell.WriteWindowPlacement(QLatin1String(ChartPlacement), FChart->geometry());
    if (FCircuit)
        FShell.WriteWindowPlacement(QLatin1String(CircuitPlacement), FCircuit->geometry());
    if (FGrid)
        FShell.WriteWindowPlacement(QLatin1String(GridPlacement), FGrid->geometry());
}

void TGraphMenu::Close()
{
    if (FClosing)
        return;
    FClosing = true;
    if (GlobalVariables && IsGraphWindow(GlobalVariables->LastLiveWindow.data()))
        GlobalVariables->LastLiveWindow = nullptr;
    SaveWindowPositions();
    if (FGraph)
        FGraph->StoreAllChannelStates();
    if (TGraphSettingsKeeper *settings = TGraphSettingsKeeper::Of(FShell); settings && FGraph)
        settings->SaveSettingsFile();
    FShell.LinkNavigatorMenu(nullptr);
    if (GlobalVariables) {
        // The main run stays in its slot for the next opening; compare runs go.
        for (int slot = 2; slot <= 4; ++slot)
            EmptyFileSlot(slot);
        if (KVO_File_Routines)
            KVO_File_Routines->close();
    }
    for (int k = 1; k <= 3; ++k) {
        SetMainItemVisible("LoadCompare_Item", k, false, false);
        SetMainItemVisible("SaveCompare_Item", k, false, false);
    }
    SetMainItemVisible("LoadCircuitMap_Item", 0, false, false);
    if (FServices.Graph.Menu == this)
        FServices.Graph.Menu = nullptr;
    if (FServices.Graph.Grid == FGrid.data())
        FServices.Graph.Grid = nullptr;
    delete this;
}

void InstallGraphModule(TServices &services, TShell &shell)
{
    InstallGraphSections(services, shell);
    services.Graph.CreateMenu = [&services, &shell](QObject *owner) {
        if (!services.Graph.Menu)
            new TGraphMenu(services, shell, owner);
    };
    InstallSplitFileCommands(services, shell);
    InstallMathsChannelWindow(services, shell);
}
