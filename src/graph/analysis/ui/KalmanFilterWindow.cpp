#include "graph/analysis/ui/KalmanFilterWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QSlider>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/files/FileRoutines.h"
#include "core/model/ChannelCatalogue.h"
#include "core/model/GlobalVariables.h"
#include "core/settings/RegistryRoutines.h"
#include "core/settings/SettingsSections.h"
#include "core/ui/FileRoutinesWindow.h"
#include "graph/analysis/BodyAngle.h"
#include "graph/analysis/DropoutRepair.h"
#include "graph/analysis/KalmanFileSteps.h"
#include "graph/analysis/RecomputeDerived.h"
#include "graph/analysis/SlotCopy.h"
#include "platform/Notifier.h"
#include "platform/NumberFormat.h"
#include "platform/Translations.h"
#include "platform/widgets/Shell.h"
#include "seams/Services.h"

Q_LOGGING_CATEGORY(lcKalmanWindow, "graph.kalman.window", QtInfoMsg)

namespace
{

constexpr const char *KalmanWindowForm = "TKalmanFilter";

const TTranslationEntry KalmanWindowTexts[] = {
    {"Caption", "Kalman Filter", "Filtre de Kalman", "Kalman-Filter", "Filtro di Kalman"},
    {"Repair_Item2", "Repair", "Réparer", "Reparieren", "Ripara"},
    {"RunFilter_Item2", "Run Filter", "Lancer le filtre", "Filter starten", "Avvia filtro"},
    {"Close_Item2", "Close Kalman Filter", "Fermer le filtre de Kalman", "Kalman-Filter schließen",
     "Chiudi filtro di Kalman"},
    {"GroupBox1", "File Statistics", "Statistiques du fichier", "Dateistatistik",
     "Statistiche del file"},
    {"FileNameCaption", "Filename :", "Nom du fichier :", "Dateiname :", "Nome file :"},
    {"FileSizeCaption", "Size :", "Taille :", "Größe :", "Dimensione :"},
    {"DropoutsCaption", "Dropouts :", "Pertes :", "Aussetzer :", "Perdite :"},
    {"SampleRateCaption",
     "Sample Rate (Hz) :", "Fréquence (Hz) :", "Abtastrate (Hz) :", "Frequenza (Hz) :"},
    {"GroupBox2", "Options", "Options", "Optionen", "Opzioni"},
    {"IDS_FILTERFINISHED",
     "Filter finished:", "Filtrage terminé :", "Filterung beendet:", "Filtraggio terminato:"},
    {"IDS_FILTEREDLINES", "lines filtered", "lignes filtrées", "Zeilen gefiltert",
     "righe filtrate"},
    {"VelocityCaption", "Speed Filter", "Filtre de vitesse", "Geschwindigkeitsfilter",
     "Filtro velocità"},
    {"PositionCaption", "Position Filter", "Filtre de position", "Positionsfilter",
     "Filtro posizione"},
    {"MinCaption", "min", "min", "min", "min"},
    {"MaxCaption", "max", "max", "max", "max"},
    {"Forwards_CheckBox", "Forwards", "Avant", "Vorwärts", "Avanti"},
    {"Backwards_CheckBox", "Backwards", "Arrière", "Rückwärts", "Indietro"},
    {"IDS_STANDARD_CHANNEL_MISSING", "The following required channels are missing from this file",
     "Les canaux requis suivants manquent dans ce fichier",
     "Folgende benötigte Kanäle fehlen in dieser Datei",
     "In questo file mancano i seguenti canali richiesti"},
    {"IDS_SATS", "Satellites", "Satellites", "Satelliten", "Satelliti"},
    {"IDS_VELOCITY", "Velocity", "Vitesse", "Geschwindigkeit", "Velocità"},
    {"IDS_HEADING", "Heading", "Cap", "Kurs", "Direzione"},
    {"IDS_LINES", "Lines", "Lignes", "Zeilen", "Righe"},
    {"IDS_RUNTIME", "Run Time (Seconds) : ", "Durée (secondes) : ", "Laufzeit (Sekunden) : ",
     "Durata (secondi) : "},
    {"IDS_DROPOUTS_WARNING", "This file contains dropouts, it is best to run Repair first",
     "Ce fichier contient des pertes, il vaut mieux lancer Réparer d'abord",
     "Diese Datei enthält Aussetzer, am besten zuerst Reparieren ausführen",
     "Questo file contiene perdite, è meglio eseguire prima Ripara"},
    {"IDS_REPAIRFIRST", "Do you wish to continue without repairing the file ?",
     "Voulez-vous continuer sans réparer le fichier ?",
     "Möchten Sie ohne Reparatur der Datei fortfahren ?", "Continuare senza riparare il file ?"},
    {"IDS_KALMANSTOPPED", "The Kalman filter was stopped; the file has not been changed.",
     "Le filtre de Kalman a été arrêté ; le fichier n'a pas été modifié.",
     "Der Kalman-Filter wurde angehalten; die Datei wurde nicht geändert.",
     "Il filtro di Kalman è stato interrotto; il file non è stato modificato."},
    {"IDS_DOWNSAMPLE100", "Do you want to down sample to 20Hz ?",
     "Voulez-vous sous-échantillonner à 20 Hz ?", "Möchten Sie auf 20 Hz herunterrechnen ?",
     "Sottocampionare a 20 Hz ?"},
    {"IDS_INTERPOLATE", "Do you want to interpolate to 100Hz ?",
     "Voulez-vous interpoler à 100 Hz ?", "Möchten Sie auf 100 Hz interpolieren ?",
     "Interpolare a 100 Hz ?"},
    {"IDS_DOWNSAMPLE5", "Do you want to down sample to 5Hz ?",
     "Voulez-vous sous-échantillonner à 5 Hz ?", "Möchten Sie auf 5 Hz herunterrechnen ?",
     "Sottocampionare a 5 Hz ?"},
    {"IDS_OTHERFILE",
     "The report generator has loaded another file than the main run. Load the main run again "
     "to repair, filter or resample it.",
     "Le générateur de rapports a chargé un autre fichier que le parcours principal. Rechargez "
     "le parcours principal pour le réparer, le filtrer ou le rééchantillonner.",
     "Der Berichtsgenerator hat eine andere Datei als den Hauptlauf geladen. Laden Sie den "
     "Hauptlauf erneut, um ihn zu reparieren, zu filtern oder neu abzutasten.",
     "Il generatore di report ha caricato un file diverso dal percorso principale. Ricaricare il "
     "percorso principale per ripararlo, filtrarlo o ricampionarlo."},
    {"IDS_CLOSE", "Close", "Fermer", "Schließen", "Chiudi"},
    {"IDS_REPAIRFILE", "File Repair", "Réparation de fichier", "Dateireparatur",
     "Riparazione file"},
};
const TTranslationRegistrar KalmanWindowRegistrar(KalmanWindowForm, KalmanWindowTexts);

QString Text(const char *id)
{
    return Tr(KalmanWindowForm, id);
}

QString Fixed(double value, int decimals)
{
    std::string s;
    AppendFixed(s, value, decimals);
    return QString::fromStdString(s);
}

bool HasSamples(const TGlobalVariables &model, int id, int slot)
{
    return model.GetChannelSampleCount(id, slot) > 0;
}

// The window works on the working copy and copies it over the main run, which is sound only
// while the two are one run: the report generator reads its files into the working copy alone.
bool WorkingCopyIsAnotherFile(const TGlobalVariables &model)
{
    return !model.FileData.WorkingCopyHoldsMainRun;
}

} // namespace

QString KalmanText(const char *id)
{
    return Text(id);
}

TKalmanFilterWindow::TKalmanFilterWindow(TServices &services, TShell &shell, QWidget *parent,
                                         std::function<void()> showRunTime)
    : QWidget(parent, Qt::Tool), FServices(services), FShell(shell),
      FShowRunTime(std::move(showRunTime)), FProgress(shell), FSmoother(*GlobalVariables)
{
    setObjectName(QStringLiteral("KalmanFilter"));
    setAttribute(Qt::WA_DeleteOnClose);
    FProgress.Stop = [this] { return FStop; };
    BuildWindow();
    ReadSettings();
    FServices.Graph.KalmanFilter = this;
    FShell.AttachSnapping(this);
}

TKalmanFilterWindow::~TKalmanFilterWindow()
{
    // Not the shell: a window still open when the main window goes is deleted as its child,
    // after the main window's own part is gone.
    if (FServices.Graph.KalmanFilter == this)
        FServices.Graph.KalmanFilter = nullptr;
}

bool TKalmanFilterWindow::FileRepairOnly() const
{
    const int edition = GlobalVariables ? GlobalVariables->Constants.Edition : 0;
    return edition == 1 || edition == 2;
}

void TKalmanFilterWindow::BuildWindow()
{
    auto *layout = new QVBoxLayout(this);
    FToolBar = new QToolBar(this);
    FToolBar->setObjectName(QStringLiteral("KalmanFilter_Menu"));
    FToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    auto action = [this](const char *name) {
        QAction *a = FToolBar->addAction(Text(name));
        a->setObjectName(QLatin1String(name));
        return a;
    };
    FRepair = action("Repair_Item2");
    FRunFilter = action("RunFilter_Item2");
    FClose = action("Close_Item2");
    FRepair->setEnabled(false);
    FRunFilter->setEnabled(false);
    connect(FRepair, &QAction::triggered, this, &TKalmanFilterWindow::Repair);
    connect(FRunFilter, &QAction::triggered, this, &TKalmanFilterWindow::RunFilter);
    connect(FClose, &QAction::triggered, this, &QWidget::close);
    layout->addWidget(FToolBar);

    auto *stats = new QGroupBox(Text("GroupBox1"), this);
    stats->setObjectName(QStringLiteral("GroupBox1"));
    auto *grid = new QGridLayout(stats);
    auto row = [&](int r, const char *caption, const char *name) {
        grid->addWidget(new QLabel(Text(caption), stats), r, 0);
        auto *value = new QLabel(stats);
        value->setObjectName(QLatin1String(name));
        grid->addWidget(value, r, 1);
        return value;
    };
    FFileName = row(0, "FileNameCaption", "FileName_Label");
    FFileSize = row(1, "FileSizeCaption", "FileSize_Label");
    FDropouts = row(2, "DropoutsCaption", "Dropouts_Label");
    FSampleRate = row(3, "SampleRateCaption", "SampleRate_Label");
    FStatus = new QLabel(stats);
    FStatus->setObjectName(QStringLiteral("Status_Label"));
    FStatus->setWordWrap(true);
    grid->addWidget(FStatus, 4, 0, 1, 2);
    layout->addWidget(stats);

    FOptions = new QGroupBox(Text("GroupBox2"), this);
    FOptions->setObjectName(QStringLiteral("GroupBox2"));
    auto *options = new QGridLayout(FOptions);
    auto slider = [&](int r, const char *caption, const char *name) {
        options->addWidget(new QLabel(Text(caption), FOptions), r, 0);
        options->addWidget(new QLabel(Text("MinCaption"), FOptions), r, 1);
        auto *s = new QSlider(Qt::Horizontal, FOptions);
        s->setObjectName(QLatin1String(name));
        s->setRange(0, 10);
        s->setPageStep(1);
        s->setTickPosition(QSlider::TicksBelow);
        options->addWidget(s, r, 2);
        options->addWidget(new QLabel(Text("MaxCaption"), FOptions), r, 3);
        return s;
    };
    FVelocity = slider(0, "VelocityCaption", "Velocity_TrackBar");
    FPosition = slider(1, "PositionCaption", "Position_TrackBar");
    FForwards = new QCheckBox(Text("Forwards_CheckBox"), FOptions);
    FForwards->setObjectName(QStringLiteral("Forwards_CheckBox"));
    FBackwards = new QCheckBox(Text("Backwards_CheckBox"), FOptions);
    FBackwards->setObjectName(QStringLiteral("Backwards_CheckBox"));
    auto *boxes = new QHBoxLayout;
    boxes->addWidget(FForwards);
    boxes->addWidget(FBackwards);
    boxes->addStretch();
    options->addLayout(boxes, 2, 0, 1, 4);
    layout->addWidget(FOptions);

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    if (GlobalVariables)
        status->showMessage(GlobalVariables->VersionInfo.KalmanFilterVersion);
    layout->addWidget(status);

    if (FileRepairOnly()) {
        FOptions->hide();
        FRunFilter->setVisible(false);
        FClose->setText(Text("IDS_CLOSE"));
        setWindowTitle(Text("IDS_REPAIRFILE"));
    } else {
        setWindowTitle(Text("Caption"));
    }
}

void TKalmanFilterWindow::ReadSettings()
{
    using R = TRegistryRoutines;
    const auto s = Sections::KalmanFilter;
    FVelocity->setValue(std::clamp(R::ReadWriteInteger(s, u"Velocity", false, RegRead, 5), 0, 10));
    FPosition->setValue(std::clamp(R::ReadWriteInteger(s, u"Position", false, RegRead, 5), 0, 10));
    FForwards->setChecked(R::ReadWriteBool(s, u"Forwards", false, RegRead, true));
    FBackwards->setChecked(R::ReadWriteBool(s, u"Backwards", false, RegRead, true));
}

void TKalmanFilterWindow::WriteSettings() const
{
    using R = TRegistryRoutines;
    const auto s = Sections::KalmanFilter;
    R::ReadWriteInteger(s, u"Velocity", true, RegWrite, FVelocity->value());
    R::ReadWriteInteger(s, u"Position", true, RegWrite, FPosition->value());
    R::ReadWriteBool(s, u"Forwards", true, RegWrite, FForwards->isChecked());
    R::ReadWriteBool(s, u"Backwards", true, RegWrite, FBackwards->isChecked());
}

TKalmanOptions TKalmanFilterWindow::Options() const
{
    TKalmanOptions o;
    o.VelocityLevel = FVelocity->value();
    o.PositionLevel = FPosition->value();
    o.Forwards = FForwards->isChecked();
    o.Backwards = FBackwards->isChecked();
    return o;
}

QString TKalmanFilterWindow::DropoutsText() const
{
    return FDropouts->text();
}

void TKalmanFilterWindow::Show()
{
    show();
    raise();
    activateWindow();
}

void TKalmanFilterWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!FBlocked) {
        FBlocked = true;
        FShell.BlockToolWindows(true, true);
        FShell.SetMainCommandsEnabled(false);
        BlockMainCommands(true);
        if (QWidget *main = FShell.MainWidget())
            move(main->geometry().bottomLeft() + QPoint(0, 8));
        if (GlobalVariables && GlobalVariables->FileData.GetSampleCount(1) > 0)
            ShowFileStatistics();
    }
}

void TKalmanFilterWindow::BlockMainCommands(bool block)
{
    // The commands that would open another view of the runs being reworked, or reach the
    // logger, wait until the window closes; each gets back the state it had.
    static const char *const Names[] = {"Graph_Item", "ppRepGen_Item",  "NewWindow_Item",
                                        "Tools_Item", "DAXOSetup_Item", "Terminal_Item"};
    QWidget *main = FShell.MainWidget();
    if (!main)
        return;
    if (!block) {
        for (const QPointer<QAction> &a : std::as_const(FDisabledCommands))
            if (a)
                a->setEnabled(true);
        FDisabledCommands.clear();
        return;
    }
    for (const char *name : Names) {
        const QList<QAction *> actions = main->findChildren<QAction *>(QLatin1String(name));
        QList<QAction *> all = actions;
        for (QMenu *menu : main->findChildren<QMenu *>(QLatin1String(name)))
            all.append(menu->menuAction());
        for (QAction *a : all)
            if (a->isEnabled()) {
                a->setEnabled(false);
                FDisabledCommands.append(a);
            }
    }
}

void TKalmanFilterWindow::closeEvent(QCloseEvent *event)
{
    // A run in progress is only asked to stop; it closes the window itself when it has.
    FStop = true;
    if (FRunning) {
        event->ignore();
        return;
    }
    if (!FileRepairOnly())
        WriteSettings();
    FServices.Graph.KalmanFilter = nullptr;
    if (FBlocked) {
        FBlocked = false;
        BlockMainCommands(false);
        FShell.BlockToolWindows(false, true);
        FShell.SetMainCommandsEnabled(true);
    }
    if (!FUnattended && FShowRunTime)
        FShowRunTime();
    event->accept();
}

void TKalmanFilterWindow::ShowFileStatistics()
{
    TGlobalVariables *model = GlobalVariables;
    if (!model || FRunning)
        return;
    QStringList missing;
    if (!HasSamples(*model, ChSatellites, 0))
        missing << Text("IDS_SATS");
    if (!HasSamples(*model, ChSpeed, 0))
        missing << Text("IDS_VELOCITY");
    if (!HasSamples(*model, ChHeading, 0))
        missing << Text("IDS_HEADING");
    if (!missing.isEmpty()) {
        Notifier().ShowInfo(Text("IDS_STANDARD_CHANNEL_MISSING") + QLatin1Char('\n') +
                            missing.join(QLatin1Char('\n')));
        return;
    }
    if (WorkingCopyIsAnotherFile(*model)) {
        // Its count and repairs would be the other file's, shown and saved as the main run.
        FRepair->setEnabled(false);
        FRunFilter->setEnabled(false);
        FDropouts->clear();
        Notifier().ShowInfo(Text("IDS_OTHERFILE"));
        return;
    }
    FColumns = {};
    Columns(0);
    Columns(1);
    FStop = false;
    std::optional<int> dropouts;
    {
        // A load let in by the count's progress would have the count of one file shown under
        // the name of the next.
        const TFileRoutinesWindow::TRunning running(FShell, false);
        dropouts = TDropoutRepair(*model).Count(FProgress);
    }
    if (!dropouts) {
        // A close request during the count: the window goes, nothing changed.
        if (FStop)
            close();
        return;
    }
    const TFileData &fd = model->FileData;
    QString name;
    fd.GetFileName(1, name);
    const int count = fd.GetSampleCount(1);
    FFileName->setText(name);
    FFileSize->setText(QString::number(count) + QLatin1Char(' ') + Text("IDS_LINES") +
                       QStringLiteral("    ") + Text("IDS_RUNTIME") +
                       Fixed(model->GetChannelValue(ChRunTime, 1, count - 1), 2));
    FDropouts->setText(QString::number(*dropouts));
    FSampleRate->setText(Fixed(fd.GetLogRate(1), 2));
    FRepair->setEnabled(true);
    FRunFilter->setEnabled(true);
    FFiltered = false;
    FStatus->clear();
}

kvo::TVar_To_Load TKalmanFilterWindow::Columns(int slot)
{
    // The derived channels are recomputed as the loader computed them for the run's own file,
    // which its column map says; the maps live with the file routines window, one a slot, so
    // each is kept from the last load of its slot this window heard of. The last file read may
    // be a compare run or the circuit map: its map says nothing of these runs. A run loaded
    // before the window opened, with the file routines closed since, counts its measured
    // channels as read and the others as computed.
    kvo::TVar_To_Load &kept = FColumns[static_cast<size_t>(slot)];
    if (KVO_File_Routines) {
        const kvo::TVar_To_Load &map =
            KVO_File_Routines->Routines().SlotColumnMap[static_cast<size_t>(slot)];
        if (map.HasColumn(ChSpeed) || map.HasColumn(ChTime))
            kept = map;
    }
    if (!kept.HasColumn(ChSpeed) && !kept.HasColumn(ChTime) && GlobalVariables) {
        kept = kvo::TVar_To_Load{};
        for (int id : {ChSatellites, ChTime, ChLatitude, ChLongitude, ChSpeed, ChHeading, ChHeight,
                       ChVerticalVelocity})
            if (HasSamples(*GlobalVariables, id, slot))
                kept.Column[static_cast<size_t>(id)] = id;
    }
    return kept;
}

std::optional<TMainRunSection> TKalmanFilterWindow::MainRunSection() const
{
    const TGraphMenuService *graph = FServices.Graph.Menu;
    const std::optional<int> start = graph ? graph->MainRunSectionStart() : std::nullopt;
    if (!start || !GlobalVariables)
        return std::nullopt;
    return TMainRunSection{*start, GlobalVariables->FileData.GetSampleCount(1)};
}

void TKalmanFilterWindow::Repair()
{
    TGlobalVariables *model = GlobalVariables;
    if (!model || FRunning || TFileRoutinesWindow::OperationRunning() ||
        WorkingCopyIsAnotherFile(*model))
        return;
    const kvo::TVar_To_Load columns = Columns(0); // the repair works on the working copy
    const TFileRoutinesWindow::TRunning running(FShell, false);
    FRunning = true;
    FStop = false;
    // A section of the working copy graphed as the main run stays that section, wherever the
    // samples repaired into the working copy before it move it.
    std::optional<TMainRunSection> section = MainRunSection();
    const int countBefore = model->FileData.GetSampleCount(0);
    const std::optional<int> repaired =
        TDropoutRepair(*model).Repair(columns, FProgress, section ? &*section : nullptr);
    FRunning = false;
    if (repaired && section)
        if (TGraphMenuService *graph = FServices.Graph.Menu)
            graph->MoveMainRunSection(section->First);
    // The samples put in move every one after them: a save panel left open for a range of them
    // would save another stretch under its name.
    if (repaired && (*repaired > 0 || model->FileData.GetSampleCount(0) != countBefore)) {
        TFileRoutinesWindow::SamplesMoved(0);
        TFileRoutinesWindow::SamplesMoved(1);
    }
    // The angles read Long G, Lat G and the heading the repair has just mended; those of the
    // run before it would keep the dropouts' spikes. Not to be stopped half way, as after a
    // filter run.
    if (repaired && TBodyAngle::HasChannels(*model)) {
        TNullProgress quiet;
        TBodyAngle(*model).CreateChannels(quiet,
                                          section ? std::optional(section->First) : std::nullopt);
    }
    if (FStop) {
        close();
        return;
    }
    qCInfo(lcKalmanWindow) << "repair filled" << repaired.value_or(0) << "missing samples";
    if (FShowRunTime)
        FShowRunTime();
    ShowFileStatistics();
}

void TKalmanFilterWindow::RunFilter()
{
    TGlobalVariables *model = GlobalVariables;
    if (!model || FRunning || TFileRoutinesWindow::OperationRunning() ||
        WorkingCopyIsAnotherFile(*model))
        return;
    TKalmanOptions options = Options();
    if (!options.Forwards && !options.Backwards) {
        // Refused before anything is touched (the smoother says why).
        TNullProgress none;
        FSmoother.Run(options, none);
        return;
    }
    // The progress display and the dropout question let events through: a load or a save
    // meanwhile would have this run's result (or the run put back) land on another file. The
    // tool windows are blocked already, while this window is open.
    const TFileRoutinesWindow::TRunning running(FShell, false);
    const kvo::TVar_To_Load columns = Columns(0); // which derived channels to work out again
    // The preparation is part of the run: a run that does not complete puts the run back.
    const int beforeCount = model->FileData.GetSampleCount(0);
    kvo::TRunData before = TakeRun(*model, 0);
    {
        kvo::TRunData working = before;
        PutRun(*model, 0, std::move(working));
    }
    // The smoother reads the standing ends' headings filled: writing them into the run would
    // copy its whole heading array only for the smoothed heading to replace it.
    if (FUnattended)
        PrepareLoggedFile(*model);
    else
        options.FillEndHeadings = true;
    if (!FUnattended && DropoutsText() != QLatin1String("0") &&
        Notifier().Ask(Text("IDS_DROPOUTS_WARNING") + QLatin1Char('\n') + Text("IDS_REPAIRFIRST"),
                       TQuestionButtons::YesNo, TAnswer::No) != TAnswer::Yes) {
        PutRun(*model, 0, std::move(before));
        model->FileData.SetSampleCount(0, beforeCount);
        return;
    }
    // The whole working copy is smoothed, so a section graphed as the main run gets the same
    // numbers as one cut from the filtered file: the filter comes into the section with what
    // the samples around it said, not from a standing start at its edges.
    const std::optional<TMainRunSection> section = MainRunSection();
    FRunning = true;
    FStop = false;
    const TKalmanOutcome outcome = FSmoother.Run(options, FProgress, section);
    FRunning = false;
    if (outcome != TKalmanOutcome::Done) {
        PutRun(*model, 0, std::move(before));
        model->FileData.SetSampleCount(0, beforeCount);
        if (FStop) {
            if (!FUnattended)
                Notifier().ShowWarning(Text("IDS_KALMANSTOPPED"));
            close();
        }
        return;
    }
    // What the loader worked out from the channels the filter replaced (Long and Lat G,
    // distance, radius of turn and the like) follows them, as after a load of the filtered run.
    {
        kvo::TRunData run = TakeRun(*model, 0);
        RecomputeDerivedChannels(*model, run, static_cast<size_t>(std::max(run.SampleCount, 0)),
                                 columns);
        PutRun(*model, 0, std::move(run));
        CopyToMainRun(*model, section);
    }
    // Body angles made from the run before it was smoothed are made again from its smoothed
    // heading and G, as a load of the filtered run makes them. Not to be stopped half way: the
    // run has changed already, and a stop would leave the angles of the run before.
    if (TBodyAngle::HasChannels(*model)) {
        TNullProgress quiet;
        TBodyAngle(*model).CreateChannels(quiet,
                                          section ? std::optional(section->First) : std::nullopt);
    }
    // The end state: the statistics of the filtered run, and a word that the run finished
    // and how much it filtered; only saving is left to do.
    ShowFileStatistics();
    FRunFilter->setEnabled(false);
    FFiltered = true;
    FStatus->setText(Text("IDS_FILTERFINISHED") + QLatin1Char(' ') +
                     QString::number(model->FileData.GetSampleCount(1)) + QLatin1Char(' ') +
                     Text("IDS_FILTEREDLINES"));
    if (FStop)
        close();
}

void TKalmanFilterWindow::SaveFilteredFile()
{
    if (FRunning)
        return;
    if (FFiltered)
        SaveMainRun();
    else
        OfferResampling();
}

void TKalmanFilterWindow::SaveMainRun()
{
    if (TFileRoutinesWindow *routines = TFileRoutinesWindow::Ensure(FShell, FServices.Graph))
        routines->SaveRun(1);
}

void TKalmanFilterWindow::OfferResampling()
{
    TGlobalVariables *model = GlobalVariables;
    if (!model)
        return;
    // The rate changes are made from the working copy: with another file there, the main run
    // is saved as it is.
    if (WorkingCopyIsAnotherFile(*model)) {
        SaveMainRun();
        return;
    }
    const double rate = model->FileData.GetLogRate(1);
    auto yes = [](const char *id) {
        return Notifier().Ask(Text(id), TQuestionButtons::YesNo, TAnswer::No) == TAnswer::Yes;
    };
    int target = 0;
    if (CanResample(rate, 20) && yes("IDS_DOWNSAMPLE100"))
        target = 20;
    else if (CanResample(rate, 100)) {
        if (yes("IDS_INTERPOLATE"))
            target = 100;
        else if (yes("IDS_DOWNSAMPLE5"))
            target = 5;
    }
    // Any other rate, or No to every question, saves the main run as it is. A report section
    // graphed as the main run is what is saved: it is resampled itself, not the whole file the
    // working copy holds.
    const std::optional<TMainRunSection> section = MainRunSection();
    if (target != 0 && ResampleMainRun(*model, target, section ? 1 : 0)) {
        const kvo::TVar_To_Load columns = Columns(1);
        TFileRoutinesWindow *routines = TFileRoutinesWindow::Ensure(FShell, FServices.Graph);
        // The working copy takes the new samples first: the loader's recalculation ends with
        // the statistics and the body angles, both read from it. The derived channels are then
        // recalculated on the main run and copied into the working copy with it.
        routines->Routines().SlotColumnMap[0] = routines->Routines().SlotColumnMap[1] = columns;
        CopySlot(*model, false);
        routines->LoadFile(1, true, false, true, false);
        if (FShowRunTime)
            FShowRunTime();
    }
    SaveMainRun();
}
