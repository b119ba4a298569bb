/*
 * Adds the drift, sector, lap timing, quick test and replay items to a graph menu's navigator and
 * carries out their commands. InstallDriftTools keeps one TDriftToolsState for the program and
 * sets a service hook that gives each graph menu one TDriftTools, which builds its items in the
 * constructor, registers itself as the menu's extension and retitles them on each language change.
 * Drift Mode and replay open the results, car and G windows and feed them sector events from
 * ScoreSample or ScoreRun through the shared scoring state, while the menu's cursor and replay
 * calls move the scoring pass along. Quick tests and lap timing preset the report generator
 * through its service and start its scan.
 */
#include "graph/drift/ui/DriftTools.h"

#include "core/model/GlobalVariables.h"
#include "core/model/UnitsOfMeasurement.h"
#include "core/numeric/MathsFunctions.h"
#include "graph/drift/DriftTexts.h"
#include "graph/drift/SectorFile.h"
#include "graph/drift/ui/CustomTestSetup.h"
#include "graph/drift/ui/DriftWindows.h"
#include "graph/model/GraphChannels.h"
#include "graph/ui/CustomGraph.h"
#include "graph/ui/GraphChart.h"
#include "graph/ui/GraphCircuit.h"
#include "graph/ui/GraphCommands.h"
#include "platform/MessageHub.h"
#include "platform/Notifier.h"
#include "platform/Translations.h"
#include "platform/widgets/Shell.h"
#include "report/ReportTexts.h"
#include "report/ui/RepGen.h"
#include "report/ui/ResultGridModel.h"
#include "seams/Services.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLoggingCategory>
#include <QMenu>
#include <QTableView>
#include <QToolButton>

#include <cmath>

Q_LOGGING_CATEGORY(lcDrift, "graph.drift")

namespace
{
// Start and end marker colours of the six sectors (0x00BBGGRR): maroon and red, navy and
// blue, green and lime, purple and fuchsia, olive and yellow, teal and aqua.
constexpr uint32_t SectorColours[SectorCount][2] = {
    {0x000080, 0x0000FF}, {0x800000, 0xFF0000}, {0x008000, 0x00FF00},
    {0x800080, 0xFF00FF}, {0x008080, 0x00FFFF}, {0x808000, 0xFFFF00},
};

// Captions carry their text id ("driftText" in the drift tools' table, "graphText" in the
// graph module's) so that a change of language can give them their new wording.
QAction *Item(QObject *owner, QMenu *menu, const char *name, const char *driftText,
              const char *graphText = nullptr)
{
    // The action gets no text here; Retranslate sets it from the stored id, and items built with
    // no id get theirs elsewhere.
    auto *a = new QAction(owner);
    a->setObjectName(QLatin1String(name));
    if (driftText)
        a->setProperty("driftText", QByteArray(driftText));
    if (graphText)
        a->setProperty("graphText", QByteArray(graphText));
    menu->addAction(a);
    return a;
}

// Unlike Item, the submenu is not added to its parent; the caller decides whether and where it
// goes.
QMenu *SubMenu(QMenu *parent, const char *name, const char *driftText,
               const char *graphText = nullptr)
{
    auto *m = new QMenu(parent);
    m->setObjectName(QLatin1String(name));
    if (driftText)
        m->setProperty("driftText", QByteArray(driftText));
    if (graphText)
        m->setProperty("graphText", QByteArray(graphText));
    return m;
}

QString TextOf(const QObject *o)
{
    // The drift id wins when both are set; with neither the result is empty, which Retranslate
    // takes as "leave the caption alone" for actions.
    if (const QByteArray id = o->property("driftText").toByteArray(); !id.isEmpty())
        return DriftText(id.constData());
    if (const QByteArray id = o->property("graphText").toByteArray(); !id.isEmpty())
        return GraphText(id.constData());
    return QString();
}

QString SpeedUnit()
{
    return GlobalVariables ? GlobalVariables->SpeedUnitName() : QString();
}

QString DistanceUnit()
{
    return GlobalVariables ? GlobalVariables->DistanceUnitName() : QString();
}

bool FileLoaded(const TGlobalVariables &model)
{
    QString name;
    // File slot 0 with a non-empty name counts as loaded.
    model.FileData.GetFileName(0, name);
    return !name.isEmpty();
}

// A graph channel of the main run at a sample, as the graph shows it; NaN when the run or the
// channel is not there.
double MainRunGraphChannel(TGraphMenu &menu, int graphChannel, int sample)
{
    // Run 1 is read as the main run; a channel index is not checked against the run's channel
    // count.
    const TRunData *run = menu.Graph().Run(1);
    return run ? run->Channels[static_cast<size_t>(graphChannel)].Value(sample) : qQNaN();
}

class TDriftInstall : public QObject
{
public:
    TDriftInstall(TServices &services, QObject *owner) : QObject(owner), FServices(services) {}
    // The hook set by InstallDriftTools captures State, which dies with this object, so the hook
    // is cleared here to leave no way to reach it afterwards.
    ~TDriftInstall() override { FServices.Graph.AddDriftTools = nullptr; }
    TDriftToolsState State;

private:
    TServices &FServices;
};
} // namespace

TDriftTools::TDriftTools(TGraphMenu &menu, TDriftToolsState &state)
    : QObject(&menu), FMenu(menu), FState(state)
{
    setObjectName(QStringLiteral("DriftTools"));
    // Replay pacing reads this clock on each tick; a precise timer keeps the ticks close to the
    // interval SetReplayRate asks for.
    Timer1.setTimerType(Qt::PreciseTimer);
    FElapsed.start();
    // Clock is a replaceable function so replay pacing can be driven by another time source; by
    // default it gives milliseconds since construction.
    Clock = [this] { return int64_t(FElapsed.elapsed()); };
    connect(&Timer1, &QTimer::timeout, this, &TDriftTools::ReplayTick);
    // The items must exist before the menu sees the extension and before any language change calls
    // Retranslate.
    BuildTarvikGraphMenu();
    FMenu.SetExtension(this);
    connect(&TMessageHub::Instance(), &TMessageHub::LanguageChanged, this,
            &TDriftTools::Retranslate);
}

TDriftTools::~TDriftTools()
{
    Timer1.stop();
    // Another TDriftTools may have become the extension since; only this one's own registration is
    // withdrawn.
    if (FMenu.Extension() == this)
        FMenu.SetExtension(nullptr);
    // The windows go with the module; closing them first keeps their places.
    CloseDriftWindows();
}

TDriftResults *TDriftTools::Results() const
{
    return FResults;
}

TDriftCar *TDriftTools::Meter() const
{
    return FCar;
}

TDriftG *TDriftTools::Plot() const
{
    return FPlot;
}

int TDriftTools::Edition() const
{
    // 0 without a model, which no edition check below treats as edition 1.
    return GlobalVariables ? GlobalVariables->Constants.Edition : 0;
}

void TDriftTools::BuildTarvikGraphMenu()
{
    TGlobalVariables *model = GlobalVariables;
    QMenu *navigator = FMenu.NavigatorMenu();
    // Without a model or a navigator no item is built at all and the sector colours are not set.
    if (!model || !navigator)
        return;
    const int edition = Edition();
    for (const char *hidden : {"GenerateChannel_Item", "StraightLineMeasure_Item"})
        if (QAction *a = FMenu.Item(hidden))
            a->setVisible(false);
    // The custom graph item opens the G-circle in these editions.
    if (QAction *custom = FMenu.Item("CustomGraph_Item")) {
        if (TGraphCommands *commands = FMenu.Commands())
            QObject::disconnect(custom, &QAction::triggered, commands, nullptr);
        custom->setText(DriftText("IDS_GCIRCLE"));
        // Without its text id the item's caption comes from Retranslate here rather than from the
        // graph module's wording.
        custom->setProperty("textId", QVariant());
        connect(custom, &QAction::triggered, this, &TDriftTools::GCircleClick);
    }

    // The module closes with its windows in these editions: no close item on the navigator,
    // and its separator moves down below the quick tests.
    if (QAction *close = FMenu.Item("Close_Item")) {
        const QList<QAction *> actions = navigator->actions();
        const qsizetype at = actions.indexOf(close);
        // A separator directly above the close item goes with it, e.g. [..., separator, Close]
        // loses both; one not directly above stays.
        if (at > 0 && actions[at - 1]->isSeparator())
            navigator->removeAction(actions[at - 1]);
        navigator->removeAction(close);
    }

    // The item works as a press of the space bar on the chart.
    QAction *start = Item(this, navigator, "SetStartShort_Item", "IDS_SETSTARTFINISH");
    connect(start, &QAction::triggered, this, [this] {
        if (TGraphChart *chart = FMenu.Chart())
            chart->HandleKey(Qt::Key_Space, Qt::NoModifier);
    });

    FSectorsMenu = SubMenu(navigator, "Sectors_SubMenu", nullptr, "IDS_SECTORS");

    connect(Item(this, FSectorsMenu, "LoadSectors_Item", "IDS_LOAD"), &QAction::triggered, this,
            &TDriftTools::LoadSectorsClick);
    connect(Item(this, FSectorsMenu, "SaveSectors_Item", "IDS_SAVE"), &QAction::triggered, this,
            &TDriftTools::SaveSectorsClick);
    connect(Item(this, FSectorsMenu, "SetSectorStart_Item", nullptr, "IDS_SETSECTORSTART"),
            &QAction::triggered, this,
            [] { Notifier().ShowInfo(GraphText("IDS_SETSECTORSTARTINFO")); });
    connect(Item(this, FSectorsMenu, "SetSectorEnd_Item", nullptr, "IDS_SETSECTOREND"),
            &QAction::triggered, this,
            [] { Notifier().ShowInfo(GraphText("IDS_SETSECTORENDINFO")); });
    connect(Item(this, FSectorsMenu, "ClearSectors_Item", nullptr, "IDS_CLEARSECTORSITEM"),
            &QAction::triggered, this, &TDriftTools::ClearSectors);
    // The sectors submenu is always built, so its items exist and are retranslated, but only
    // edition 1 shows it.
    if (edition == 1)
        navigator->addMenu(FSectorsMenu);
    // The picture item moves from the navigator's end to here.
    if (QAction *picture = FMenu.Item("TBItem1")) {
        navigator->removeAction(picture);
        navigator->addAction(picture);
    }

    QAction *driftMode = new QAction(this);
    driftMode->setObjectName(QStringLiteral("DriftMode_Item"));
    driftMode->setProperty("driftText", QByteArray("IDS_DRIFTMODE"));
    connect(driftMode, &QAction::triggered, this, &TDriftTools::DriftModeClick);
    if (edition == 1)
        navigator->addAction(driftMode);

    FLapMenu = SubMenu(navigator, "LapTiming_SubMenu", "IDS_LAPTIMING");
    // Clicking the submenu's own entry runs plain lap timing, the same as its first item.
    connect(FLapMenu->menuAction(), &QAction::triggered, this, [this] { LapTimingClick(0); });
    FLapMenu->menuAction()->setProperty(NavigatorCommandButton, true);
    connect(Item(this, FLapMenu, "LapTiming_Item", "IDS_LAPTIMING"), &QAction::triggered, this,
            [this] { LapTimingClick(0); });
    connect(Item(this, FLapMenu, "LapTimingSplits_Item", nullptr), &QAction::triggered, this,
            [this] { LapTimingClick(1); });
    navigator->addMenu(FLapMenu);

    FAccelMenu = SubMenu(navigator, "Accel_SubMenu", "IDS_ACCEL");
    // Eight fixed acceleration items, tags 0 to 7, plus the custom item last; AccelMenuClick
    // relies on that order, captioning by index and the last item as custom.
    for (int tag = 0; tag <= 7; ++tag)
        connect(
            Item(this, FAccelMenu, QByteArray("AccelTest_Item" + QByteArray::number(tag)), nullptr),
            &QAction::triggered, this, [this, tag] { AccelTestClick(tag); });
    connect(Item(this, FAccelMenu, "CustomAccel_Item", nullptr), &QAction::triggered, this,
            [this] { CustomTestClick(0); });
    connect(FAccelMenu, &QMenu::aboutToShow, this, &TDriftTools::AccelMenuClick);
    navigator->addMenu(FAccelMenu);

    FDecelMenu = SubMenu(navigator, "Decel_SubMenu", "IDS_DECEL");
    for (int tag = 0; tag <= 1; ++tag)
        connect(
            Item(this, FDecelMenu, QByteArray("DecelTest_Item" + QByteArray::number(tag)), nullptr),
            &QAction::triggered, this, [this, tag] { DecelTestClick(tag); });
    connect(Item(this, FDecelMenu, "CustomDecel_Item", nullptr), &QAction::triggered, this,
            [this] { CustomTestClick(1); });
    connect(FDecelMenu, &QMenu::aboutToShow, this, &TDriftTools::DecelMenuClick);
    navigator->addMenu(FDecelMenu);

    navigator->addSeparator();

    FReplayMenu = SubMenu(navigator, "Replay_SubMenu", nullptr);
    FReplayMenu->menuAction()->setCheckable(true);
    connect(FReplayMenu->menuAction(), &QAction::triggered, this, [this] { ReplayClick(); });
    FReplayMenu->menuAction()->setProperty(NavigatorCommandButton, true);
    connect(Item(this, FReplayMenu, "Replay_Item", nullptr), &QAction::triggered, this,
            &TDriftTools::ReplayClick);
    // The group makes the three speed items exclusive; 1x is checked to match the starting replay
    // factor.
    auto *speeds = new QActionGroup(this);
    for (const int factor : {1, 2, 5}) {
        QAction *a = Item(this, FReplayMenu,
                          QByteArray("Replay" + QByteArray::number(factor) + "x"), nullptr);
        a->setText(QString::number(factor) + QLatin1Char('x'));
        a->setCheckable(true);
        a->setChecked(factor == 1);
        speeds->addAction(a);
        connect(a, &QAction::triggered, this, [this, factor] { ReplaySpeedClick(factor); });
    }
    if (edition == 1)
        navigator->addMenu(FReplayMenu);

    connect(Item(this, navigator, "ClearResults_Item", "IDS_CLEARRESULTS"), &QAction::triggered,
            this, &TDriftTools::ClearResultsClick);
    connect(Item(this, navigator, "ExportResults_Item", "IDS_EXPORTRESULTS"), &QAction::triggered,
            this, &TDriftTools::ExportResultsClick);

    // Each sector's start and end marker colours are reset from the table whenever a TDriftTools
    // builds its menu.
    for (int k = 0; k < SectorCount; ++k) {
        model->SectorTable[static_cast<size_t>(k)].StartColour = SectorColours[k][0];
        model->SectorTable[static_cast<size_t>(k)].EndColour = SectorColours[k][1];
    }
    // Gives every item built above its first caption.
    Retranslate();
}

void TDriftTools::Retranslate()
{
    for (QAction *a : findChildren<QAction *>())
        if (const QString text = TextOf(a); !text.isEmpty())
            a->setText(text);
    // The replay submenu is left out because its title depends on whether a replay runs; it is set
    // just below.
    for (QMenu *m : {FSectorsMenu, FLapMenu, FAccelMenu, FDecelMenu})
        m->setTitle(TextOf(m));
    if (QAction *custom = FMenu.Item("CustomGraph_Item"))
        custom->setText(DriftText("IDS_GCIRCLE"));
    // German joins the split item's caption with a blank, not a dash.
    const QString joint =
        Language() == LanguageGerman ? QStringLiteral(" ") : QStringLiteral(" - ");
    if (QAction *splits = findChild<QAction *>(QStringLiteral("LapTimingSplits_Item")))
        splits->setText(DriftText("IDS_LAPTIMING") + joint + DriftText("IDS_ACCUMULATIVESPLIT"));
    const QString replay = DriftText(FReplayRunning ? "IDS_STOPREPLAY" : "IDS_REPLAY");
    FReplayMenu->setTitle(replay);
    // The first action of the replay submenu is the start/stop item, so it shares the submenu's
    // title.
    FReplayMenu->actions().first()->setText(replay);
    if (FResults)
        FResults->Retranslate();
    if (FCar)
        FCar->Retranslate();
    // The captions follow the units each time a submenu opens; these are the first ones.
    AccelMenuClick();
    DecelMenuClick();
}

void TDriftTools::GCircleClick()
{
    TGraphCommands *commands = FMenu.Commands();
    TGraphChart *chart = FMenu.Chart();
    // Without the graph commands nothing opens; without a chart the G-circle keeps its own size
    // and place.
    if (!commands)
        return;
    TCustomGraph *graph = commands->OpenCustomGraph();
    if (!graph)
        return;
    if (QAction *custom = FMenu.Item("CustomGraph_Item"))
        graph->setWindowTitle(custom->text());
    if (QAction *close = graph->Item("Close_Item"))
        close->setText(DriftText("IDS_CLOSEGCIRCLE"));
    graph->showNormal();
    // The window is shown before the preset and the resize, so the chart's height sets a square
    // window placed over the chart.
    graph->PresetGCircle();
    if (chart) {
        const int side = chart->height();
        graph->resize(side, side);
        graph->move(chart->pos());
    }
}

// ---- Sectors ----

void TDriftTools::ClearSectors()
{
    TGlobalVariables *model = GlobalVariables;
    // Nothing is asked or cleared until a reference is set.
    if (!model || !model->SplitInfo.ReferenceSet)
        return;
    // The question defaults to No, so only an explicit Yes clears the gates.
    if (Notifier().Ask(GraphText("IDS_CLEARSECTORS"), TQuestionButtons::YesNo, TAnswer::No) !=
        TAnswer::Yes)
        return;
    for (TSector &sector : model->SectorTable)
        sector.StartGate = sector.EndGate = {};
    if (TGraphCircuit *map = FMenu.Circuit())
        map->DrawSectors();
    Notifier().ShowInfo(GraphText("IDS_SECTORSCLEARED"));
}

void TDriftTools::LoadSectorsClick()
{
    // A ChooseSectorFile hook in the state replaces the file dialog when set, with false asking
    // for a file to open.
    const QString name =
        FState.ChooseSectorFile
            ? FState.ChooseSectorFile(false)
            : QFileDialog::getOpenFileName(FMenu.Shell().MainWidget(), QString(), QString(),
                                           DriftText("IDS_SECTORFILES"));
    if (name.isEmpty() || !GlobalVariables)
        return;
    QString message;
    // A missing file returns false with an empty message, so it stays silent; any other failure
    // leaves the table unchanged and shows why.
    if (LoadSectorFile(name, GlobalVariables->SectorTable, message))
        FMenu.Services().Graph.RefreshSectorMarkers();
    else if (!message.isEmpty())
        Notifier().ShowInfo(message);
}

void TDriftTools::SaveSectorsClick()
{
    // The dialog's own overwrite question would look at the name before SectorFileName adds
    // ".sct"; the question below checks the name that is actually written.
    QString name =
        FState.ChooseSectorFile
            ? FState.ChooseSectorFile(true)
            : QFileDialog::getSaveFileName(FMenu.Shell().MainWidget(), QString(),
                                           QStringLiteral("*.sct"), DriftText("IDS_SECTORFILES"),
                                           nullptr, QFileDialog::DontConfirmOverwrite);
    if (name.isEmpty() || !GlobalVariables)
        return;
    name = SectorFileName(name);
    // The default answer is No, so replacing an existing file needs an explicit Yes.
    if (QFileInfo::exists(name) &&
        Notifier().Ask(name + QLatin1Char(' ') + DriftText("IDS_FILEEXISTS") +
                           QStringLiteral("\r\n") + DriftText("IDS_REPLACEQUERY"),
                       TQuestionButtons::YesNo, TAnswer::No) != TAnswer::Yes)
        return;
    QString message;
    if (!SaveSectorFile(name, GlobalVariables->SectorTable, message))
        Notifier().ShowError(message);
}

// ---- Drift windows and scoring ----

void TDriftTools::OpenDriftWindows()
{
    TShell &shell = FMenu.Shell();
    QWidget *main = shell.MainWidget();
    auto bring = [](QWidget *w) {
        w->show();
        w->raise();
        w->activateWindow();
    };
    // Created in dependency order: the car window takes the results window and the G window takes
    // the car window; an existing one is only brought forward.
    if (!FResults)
        FResults = new TDriftResults(shell, main);
    bring(FResults);
    if (!FCar)
        FCar = new TDriftCar(shell, FResults, main);
    bring(FCar);
    if (!FPlot)
        FPlot = new TDriftG(shell, FCar, main);
    bring(FPlot);
    for (QWidget *w : {static_cast<QWidget *>(FResults), static_cast<QWidget *>(FCar),
                       static_cast<QWidget *>(FPlot)})
        shell.AttachSnapping(w);
    // Lets the windows show and settle before the scoring that usually follows.
    QCoreApplication::processEvents();
}

void TDriftTools::CloseDriftWindows()
{
    // Closed in the reverse order of OpenDriftWindows, so a window goes before the one it was
    // given.
    for (QWidget *w : {static_cast<QWidget *>(FPlot), static_cast<QWidget *>(FCar),
                       static_cast<QWidget *>(FResults)})
        if (w) {
            w->close();
            delete w;
        }
}

void TDriftTools::UpdateDriftSectors(int sample)
{
    TGlobalVariables *model = GlobalVariables;
    if (!model || !MathsFunctions)
        return;
    // ScoreSample advances the shared scoring state by one sample; its events are shown at once.
    ShowEvents(ScoreSample(FState.Scoring, *model, *MathsFunctions, sample));
}

void TDriftTools::ShowEvents(const TSectorEvents &events)
{
    if (!FResults)
        return;
    const QString unit = SpeedUnit();
    // Events are indexed from 0, the results window's sectors from 1.
    for (int n = 1; n <= SectorCount; ++n) {
        const TSectorEvent &e = events[static_cast<size_t>(n - 1)];
        if (e.Armed)
            FResults->SetArmed(n, true);
        // A sector armed and ended by the same sample ends unarmed, with its result shown.
        if (e.Ended) {
            FResults->SetArmed(n, false);
            FResults->ShowSector(n, FState.Scoring.Results[static_cast<size_t>(n - 1)], unit);
        }
    }
}

void TDriftTools::DriftModeClick()
{
    // A running replay timer would move the cursor and score samples while the whole run is scored
    // below.
    Timer1.stop();
    TGlobalVariables *model = GlobalVariables;
    if (!model)
        return;
    // The report generator is closed before the run is scored.
    if (TRepGenService *report = FMenu.Services().Report.RepGen)
        report->Close();
    if (!FileLoaded(*model)) {
        Notifier().ShowInfo(DriftText("ISD_NOFILELOADED"));
        return;
    }
    // Only sector 1 is looked at: the user sets the sectors in order.
    const TSector &first = model->SectorTable[0];
    if (first.StartGate.Long1 == 0.0 && first.StartGate.Lat1 == 0.0 && first.EndGate.Long1 == 0.0 &&
        first.EndGate.Lat1 == 0.0) {
        Notifier().ShowInfo(DriftText("IDS_SETSECTORS"));
        return;
    }
    if (!MainRunHoldsDriftAngle(*model)) {
        Notifier().ShowInfo(DriftText("IDS_NODRIFTANGLE"));
        return;
    }
    FState.Scoring.ClearResults();
    OpenDriftWindows();
    // The grid starts the pass as empty as the results: a column this pass does not score
    // would otherwise show another pass's numbers as this one's.
    if (FResults)
        FResults->ClearResults();
    // The windows stay open with cleared results when no maths functions are available.
    if (!MathsFunctions)
        return;
    // Collects which sectors ended at least once over the whole run, since each event set covers
    // only one sample.
    std::array<bool, SectorCount> scored{};
    ScoreRun(FState.Scoring, *model, *MathsFunctions,
             [this, &scored](const TSectorEvents &events) {
                 for (int n = 0; n < SectorCount; ++n)
                     scored[size_t(n)] = scored[size_t(n)] || events[size_t(n)].Ended;
                 ShowEvents(events);
             });
    // A set sector whose gates the run never crossed in turn would otherwise stay a blank
    // column, as if Drift Mode had not looked at it.
    QStringList missed;
    // Example: sectors 2 and 5 have both gates set but were never scored, so both columns show the
    // no-crossing text and the message ends in "2, 5".
    for (int n = 1; n <= SectorCount; ++n) {
        if (scored[size_t(n - 1)])
            continue;
        // The run is over: a sector it entered and never left will not be scored by it.
        if (FResults)
            FResults->SetArmed(n, false);
        const TSector &sector = model->SectorTable[size_t(n - 1)];
        if (!sector.StartGate.IsSet() || !sector.EndGate.IsSet())
            continue;
        missed << QString::number(n);
        if (FResults)
            FResults->ShowNoCrossing(n, DriftText("IDS_NOCROSSING"));
    }
    if (!missed.isEmpty())
        Notifier().ShowInfo(DriftText("IDS_NOCROSSINGFOUND") + QLatin1Char(' ') +
                            missed.join(QStringLiteral(", ")));
}

void TDriftTools::CursorMovedToSample(int sample)
{
    // Sample 0 restarts the scoring pass in every edition, before the edition check below returns.
    if (sample == 0)
        FState.Scoring.StartPass();
    // Only edition 1 updates the drift windows from the cursor.
    if (Edition() != 1 || !GlobalVariables)
        return;
    if (FResults)
        UpdateDriftSectors(sample);
    if (FPlot)
        FPlot->ShowPoint(MainRunGraphChannel(FMenu, 0, sample),
                         MainRunGraphChannel(FMenu, 1, sample));
    if (FCar)
        FCar->ShowAngle(MainRunGraphChannel(FMenu, 19, sample));
    // Lets the windows repaint while the cursor is being moved sample by sample.
    QCoreApplication::processEvents();
}

// ---- Replay ----

namespace
{
// About a screen frame: a replay drawn more often shows nothing more.
constexpr int MinimumReplayTickMs = 16;
} // namespace

void TDriftTools::SetReplayRate()
{
    // Sample rate of file slot 0; zero, negative or NaN falls back to 10.
    double rate = GlobalVariables ? GlobalVariables->FileData.GetLogRate(0) : 0.0;
    if (!(rate > 0.0))
        rate = 10.0;
    // A tick for each sample, but not more often than a screen shows frames: each tick goes
    // to the sample the time passed asks for (FPace), however many that skips.
    Timer1.setInterval(std::max(MinimumReplayTickMs,
                                static_cast<int>(std::lround(1000.0 / (rate * FReplayFactor)))));
}

void TDriftTools::ReplayClick()
{
    // Each call toggles between starting and stopping; the timer stops in both cases and restarts
    // only when starting.
    FReplayRunning = !FReplayRunning;
    Timer1.stop();
    const QString caption = DriftText(FReplayRunning ? "IDS_STOPREPLAY" : "IDS_REPLAY");
    FReplayMenu->setTitle(caption);
    FReplayMenu->menuAction()->setChecked(FReplayRunning);
    if (QAction *first = FReplayMenu->actions().value(0))
        first->setText(caption);
    if (!FReplayRunning) {
        // Stopping only resets the result headers; scores already shown remain.
        if (FResults)
            FResults->ResetHeaders();
        return;
    }
    SetReplayRate();
    // A replay always starts from the first sample.
    FReplaySample = 0;
    OpenDriftWindows();
    // The pace is started at the moment the timer starts, so sample 0 is due at once.
    FPace.Start(GlobalVariables ? GlobalVariables->FileData.GetLogRate(0) : 0.0, FReplayFactor,
                Clock());
    Timer1.start();
}

void TDriftTools::ReplaySpeedClick(int factor)
{
    FReplayFactor = factor;
    const QByteArray name = "Replay" + QByteArray::number(factor) + "x";
    // The item is looked up by name in the replay submenu first and then among this object's
    // children.
    if (QAction *a = FReplayMenu->findChild<QAction *>(QLatin1String(name)))
        a->setChecked(true);
    else if (QAction *own = findChild<QAction *>(QLatin1String(name)))
        own->setChecked(true);
    if (Timer1.isActive()) {
        Timer1.stop();
        SetReplayRate();
        // On from the sample shown last, at the new pace.
        FPace.Start(FPace.Rate(), FReplayFactor, Clock(), std::max(0, FReplaySample - 1));
        Timer1.start();
    }
}

void TDriftTools::ReplayTick()
{
    const int count = GlobalVariables ? GlobalVariables->FileData.GetSampleCount(0) : 0;
    // Past the last sample the replay ends through ReplayClick, so the captions and the checked
    // state go back to the stopped state.
    if (FReplaySample >= count) {
        Timer1.stop();
        if (FReplayRunning)
            ReplayClick();
        return;
    }
    // The samples the time passed leaves behind are scored without being drawn; the cursor
    // goes to the last one due. Both walk the working copy, and both find their main-run
    // sample through the controller, which knows where a section graphed as the main run
    // starts.
    const int due = std::min(FPace.SampleDue(Clock()), count - 1);
    if (due < FReplaySample)
        return; // a tick early for the next sample
    for (int skipped = FReplaySample; skipped < due; ++skipped)
        FMenu.PassReplayedSample(skipped);
    FReplaySample = due + 1;
    FMenu.MoveCursorToSample(due);
}

void TDriftTools::SamplePassedByCursor(int sample)
{
    // Like CursorMovedToSample, but without drawing the car and G windows.
    if (sample == 0)
        FState.Scoring.StartPass();
    if (Edition() == 1 && FResults && GlobalVariables)
        UpdateDriftSectors(sample);
}

void TDriftTools::MainRunChanged()
{
    // Results from another main run would otherwise stay in the grid.
    if (FResults)
        FResults->ClearResults();
}

void TDriftTools::StopReplay()
{
    if (FReplayRunning)
        ReplayClick();
}

// ---- Quick tests and lap timing ----

bool TDriftTools::PrepareQuickTest()
{
    // A scan under way reads the report's test definition at every sample, and its start key
    // resumes a paused scan where it stopped: a test preset now would score the rest of the file
    // under a mix of two tests, or only the part after the pause.
    if (const auto *report = dynamic_cast<const TRepGen *>(FMenu.Services().Report.RepGen);
        report && (report->Running() || report->Paused())) {
        Notifier().ShowInfo(ReportText("IDS_TESTRUNNINGNOLOAD"));
        return false;
    }
    // Stops a replay's ticks and closes the drift windows before any test or lap timing starts.
    Timer1.stop();
    CloseDriftWindows();
    // GlobalVariables is checked here, so the test handlers that call this may use it afterwards.
    if (!GlobalVariables || !FileLoaded(*GlobalVariables)) {
        Notifier().ShowInfo(DriftText("ISD_NOFILELOADED"));
        return false;
    }
    return true;
}

TRepGen *TDriftTools::OpenReport()
{
    TServices &services = FMenu.Services();
    if (!services.Report.RepGen) {
        QAction *item = nullptr;
        if (QWidget *main = FMenu.Shell().MainWidget())
            item = main->findChild<QAction *>(QStringLiteral("ppRepGen_Item"));
        // An enabled menu item opens the report generator the same way the user would; otherwise
        // it is created through the service and shown restored.
        if (item && item->isEnabled()) {
            item->trigger();
        } else if (services.Report.CreateRepGen) {
            services.Report.CreateRepGen(nullptr);
            if (services.Report.RepGen)
                services.Report.RepGen->ShowRestored();
        }
        QCoreApplication::processEvents();
    }
    // Null when no report generator could be opened or the service holds another kind.
    return dynamic_cast<TRepGen *>(services.Report.RepGen);
}

void TDriftTools::StartScan(TRepGen &report)
{
    // An active report window receives the scan command as it would from its own key.
    if (report.isVisible())
        report.activateWindow();
    report.Start_ItemClick(0); // "Scan File F2"
    QCoreApplication::processEvents();
}

void TDriftTools::RunQuickTest(const TQuickTestRun &run, bool accel)
{
    TRepGen *report = OpenReport();
    if (!report)
        return;
    // A preset that did not load has said why; a scan now would write the rows of whatever
    // test the report still holds as this test's results.
    if (!report->PresetClick(static_cast<int>(accel ? TReportPreset::Accel : TReportPreset::Brake)))
        return;
    // A zero-to-zero run loads its own preset over the acceleration or braking one; if that fails,
    // no scan starts.
    if (run.Preset == TReportPreset::ZeroZero &&
        !report->PresetClick(static_cast<int>(TReportPreset::ZeroZero)))
        return;
    if (run.SetQuickTest) {
        report->SetQuickTest(run.ByDistance, run.StartSpeed, run.EndValue);
        // A preset that starts in either direction would start an acceleration from a rolling
        // speed on the way down through it too, and never withdraw one the car falls back
        // from: braking, waiting and lifts would be timed into the result. Only the run's
        // definition changes; the preset's file keeps its own.
        if (accel && run.Preset == TReportPreset::Accel && run.StartSpeed > 0) {
            TTestConditions &conditions = report->Conditions();
            conditions.StartIncreasing = true;
            conditions.StartDecreasing = false;
        }
    }
    if (run.SetStartAndSpeed)
        report->Conditions().StartAndSpeed = run.StartAndSpeed;
    // The rows of a test picked earlier stay above this one's: its column averages must not
    // take in their cells.
    report->SeparateFromEarlierResults(
        QFileInfo(report->Engine().Env.TestFileName).completeBaseName());
    StartScan(*report);
}

void TDriftTools::AccelMenuClick()
{
    // Without a model the captions stay as they were and the custom record is not reloaded.
    if (!GlobalVariables)
        return;
    const TUnitsOfMeasurement &units = GlobalVariables->UnitsOfMeasurement;
    const std::optional<QStringList> captions =
        AccelCaptions(units.SpeedUnit, units.DistanceUnit, SpeedUnit(), DistanceUnit());
    const QList<QAction *> items = FAccelMenu->actions();
    if (!captions)
        Notifier().ShowInfo(UnknownAccelUnitsMessage());
    else
        for (int tag = 0; tag < captions->size(); ++tag)
            items[tag]->setText(captions->at(tag));
    QString message;
    // The custom record is reread from storage each time the menu opens; on failure the message is
    // shown and the caption uses whatever the record holds.
    if (!LoadCustomTest(true, FState.CustomAccelTest, message))
        Notifier().ShowError(message);
    items.last()->setText(CustomCaption(FState.CustomAccelTest, SpeedUnit(), DistanceUnit()));
}

void TDriftTools::DecelMenuClick()
{
    if (!GlobalVariables)
        return;
    const std::optional<QStringList> captions =
        DecelCaptions(GlobalVariables->UnitsOfMeasurement.SpeedUnit, SpeedUnit());
    const QList<QAction *> items = FDecelMenu->actions();
    if (!captions)
        Notifier().ShowInfo(UnknownDecelUnitsMessage());
    else
        for (int tag = 0; tag < captions->size(); ++tag)
            items[tag]->setText(captions->at(tag));
    QString message;
    // The same as for acceleration, with the deceleration's custom record.
    if (!LoadCustomTest(false, FState.CustomDecelTest, message))
        Notifier().ShowError(message);
    items.last()->setText(CustomCaption(FState.CustomDecelTest, SpeedUnit(), DistanceUnit()));
}

void TDriftTools::AccelTestClick(int tag)
{
    if (!PrepareQuickTest())
        return;
    const TUnitsOfMeasurement &units = GlobalVariables->UnitsOfMeasurement;
    // The test values depend on both the speed and the distance unit.
    const std::optional<TQuickTestRun> run = AccelTestRun(tag, units.SpeedUnit, units.DistanceUnit);
    if (!run) {
        // Without values for the unit no test would be the one asked for.
        Notifier().ShowInfo(UnknownAccelTestUnitsMessage());
        return;
    }
    RunQuickTest(*run, true);
}

void TDriftTools::DecelTestClick(int tag)
{
    if (!PrepareQuickTest())
        return;
    const std::optional<TQuickTestRun> run =
        DecelTestRun(tag, GlobalVariables->UnitsOfMeasurement.SpeedUnit);
    if (!run) {
        Notifier().ShowInfo(UnknownDecelUnitsMessage());
        return;
    }
    RunQuickTest(*run, false);
}

void TDriftTools::CustomTestClick(int tag)
{
    if (!PrepareQuickTest())
        return;
    const bool accel = tag == 0;
    TTKCustomTestSetup dialog(FMenu.Shell().MainWidget());
    dialog.Setup(tag, accel ? FState.CustomAccelTest : FState.CustomDecelTest, SpeedUnit(),
                 DistanceUnit());
    const int result =
        FState.RunCustomTestDialog ? FState.RunCustomTestDialog(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return;
    TCustomQuickTest &record = accel ? FState.CustomAccelTest : FState.CustomDecelTest;
    // The record is kept and the test runs even when saving it fails; only the error is shown.
    record = dialog.Record();
    QString message;
    if (!SaveCustomTest(accel, record, message))
        Notifier().ShowError(message);
    TQuickTestRun run;
    run.SetQuickTest = true;
    // A deceleration always ends on speed, whatever UseEndDistance says; e.g. a deceleration
    // record with UseEndDistance set still uses EndSpeed as its end value.
    run.ByDistance = accel && record.UseEndDistance;
    run.StartSpeed = record.StartSpeed;
    run.EndValue = run.ByDistance ? record.EndDistance : record.EndSpeed;
    RunQuickTest(run, accel);
}

void TDriftTools::LapTimingClick(int tag)
{
    if (!PrepareQuickTest())
        return;
    const TSplitRecord &start = GlobalVariables->SplitInfo.StartFinish;
    // A start-finish gate with zero longitude and latitude counts as not set.
    if (start.Long1 == 0.0 && start.Lat1 == 0.0) {
        Notifier().ShowInfo(DriftText("IDS_NOSTARTSET") + QStringLiteral("\r\n") +
                            DriftText("IDS_SETSTARTORLOADFILE"));
        return;
    }
    TRepGen *report = OpenReport();
    if (!report)
        return;
    if (!report->PresetClick(static_cast<int>(TReportPreset::Circuit)))
        return;
    const QString caption = DriftText("IDS_SPLITNAMES");
    // Tag 1 sets up the accumulative split variant; the split names caption goes into the table.
    ConfigureLapTiming(report->Conditions(), report->Engine().Table, tag == 1, caption);
    const int width =
        tag == 1 ? std::max(72, QFontMetrics(report->font()).horizontalAdvance(caption) + 12) : 72;
    report->Grid().Widths[SplitNamesColumn] = width;
    // The model is rebuilt so the grid takes the new column width before the scan starts.
    report->Model().Rebuild();
    StartScan(*report);
    // Runs after the scan call has returned.
    report->HighlightBestTime();
}

void TDriftTools::ClearResultsClick()
{
    if (FResults)
        FResults->ClearResults();
    if (TRepGen *report = dynamic_cast<TRepGen *>(FMenu.Services().Report.RepGen))
        if (QAction *reset = report->findChild<QAction *>(QStringLiteral("Reset_Item")))
            reset->trigger();
    // The band of the report generator's last run goes with the results it marked.
    if (TGraphChart *chart = FMenu.Chart())
        chart->SetRunBand(qQNaN(), qQNaN());
}

void TDriftTools::ExportResultsClick()
{
    // Nothing happens when no report generator is open.
    if (TRepGen *report = dynamic_cast<TRepGen *>(FMenu.Services().Report.RepGen))
        report->SaveResults_ItemClick();
}

TDriftToolsState &InstallDriftTools(TServices &services, TShell &shell)
{
    // Owned by the main widget, so the state and the hook live as long as the main window.
    auto *install = new TDriftInstall(services, shell.MainWidget());
    TDriftToolsState &state = install->State;
    services.Graph.AddDriftTools = [&state](QObject &graphMenu) {
        auto *menu = qobject_cast<TGraphMenu *>(&graphMenu);
        // Only direct children count, so each graph menu gets at most one TDriftTools however
        // often the hook is called.
        if (menu && !menu->findChild<TDriftTools *>(QString(), Qt::FindDirectChildrenOnly))
            new TDriftTools(*menu, state);
    };
    // The reference stays valid only while the install object, and so the main widget, exists.
    return state;
}
