#include "core/ui/FileRoutinesWindow.h"

#include "core/files/LoadReport.h"
#include "core/model/GlobalVariables.h"
#include "core/shell/CoreServices.h"
#include "core/shell/OperationBusy.h"
#include "core/ui/MainTexts.h"
#include "platform/Notifier.h"
#include "platform/NumberFormat.h"
#include "platform/Translations.h"
#include "platform/widgets/AccessKeys.h"
#include "platform/widgets/CommandRegistry.h"
#include "platform/widgets/ProgressToolbar.h"
#include "platform/widgets/Shell.h"
#include "seams/Services.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcFileWindow, "core.ui.files", QtInfoMsg)

TFileRoutinesWindow *KVO_File_Routines = nullptr;

namespace
{
// Captions of the window's own controls, by object name (IDS_ ids for items without one).
const TTranslationEntry FileRoutinesCaptions[] = {
    {"Sats_CheckBox", "Satellites", "Satellites", "Satelliten", "Satelliti"},
    {"Time_CheckBox", "GPS UTC Time", "Heure UTC GPS", "GPS-UTC-Zeit", "Ora UTC GPS"},
    {"Lat_CheckBox", "Latitude", "Latitude", "Breite", "Latitudine"},
    {"Long_CheckBox", "Longitude", "Longitude", "Länge", "Longitudine"},
    {"Vel_CheckBox", "Speed", "Vitesse", "Geschwindigkeit", "Velocità"},
    {"Head_CheckBox", "Heading", "Cap", "Kurs", "Direzione"},
    {"Height_CheckBox", "Height", "Altitude", "Höhe", "Altitudine"},
    {"ZVel_CheckBox", "Vertical Velocity", "Vitesse verticale", "Vertikalgeschwindigkeit",
     "Velocità verticale"},
    {"VelQuality_CheckBox", "Speed Quality", "Qualité de la vitesse", "Geschwindigkeitsqualität",
     "Qualità della velocità"},
    {"Event1_CheckBox", "Trigger Event Time", "Heure de déclenchement", "Triggerzeit",
     "Ora del trigger"},
    {"GPSLongacc_CheckBox", "GPS Longacc", "Acc. long. GPS", "GPS-Längsbeschl.", "Acc. long. GPS"},
    {"GPSLatacc_CheckBox", "GPS Latacc", "Acc. lat. GPS", "GPS-Querbeschl.", "Acc. lat. GPS"},
    {"GlonassSats_CheckBox", "Glonass Sats", "Satellites Glonass", "Glonass-Satelliten",
     "Satelliti Glonass"},
    {"GPSSats_CheckBox", "GPS Sats", "Satellites GPS", "GPS-Satelliten", "Satelliti GPS"},
    {"Yaw_CheckBox", "Yaw Rate", "Vitesse de lacet", "Giergeschwindigkeit",
     "Velocità di imbardata"},
    {"LataccYaw_CheckBox", "Latacc From Yaw", "Acc. lat. du capteur de lacet",
     "Querbeschl. aus Giersensor", "Acc. lat. da imbardata"},
    {"RMSErrPos_CheckBox", "RMS Error Position", "Erreur RMS de position", "RMS-Positionsfehler",
     "Errore RMS di posizione"},
    {"Yaw2_CheckBox", "Yaw Rate 2", "Vitesse de lacet 2", "Giergeschwindigkeit 2",
     "Velocità di imbardata 2"},
    {"LataccYaw2_CheckBox", "Latacc From Yaw 2", "Acc. lat. du capteur de lacet 2",
     "Querbeschl. aus Giersensor 2", "Acc. lat. da imbardata 2"},
    {"Dist_CheckBox", "Distance Travelled", "Distance parcourue", "Zurückgelegte Strecke",
     "Distanza percorsa"},
    {"GPSDist_CheckBox", "GPS Distance", "Distance GPS", "GPS-Distanz", "Distanza GPS"},
    {"IncTime_CheckBox", "Incremental Time", "Temps écoulé", "Laufende Zeit", "Tempo incrementale"},
    {"XY_CheckBox", "(x, y) in metres", "(x, y) en mètres", "(x, y) in Metern", "(x, y) in metri"},
    {"LongG_CheckBox", "Longitudinal g", "g longitudinal", "Längs-g", "g longitudinale"},
    {"LatG_CheckBox", "Lateral g", "g latéral", "Quer-g", "g laterale"},
    {"RelHeight_CheckBox", "Relative Height", "Hauteur relative", "Relative Höhe",
     "Altezza relativa"},
    {"AbsHead_CheckBox", "Absolute Heading", "Cap absolu", "Absoluter Kurs", "Direzione assoluta"},
    {"Slip_CheckBox", "Slip Angle", "Angle de dérive", "Schwimmwinkel", "Angolo di deriva"},
    {"TurnRadius_CheckBox", "Radius Of Turn", "Rayon de virage", "Kurvenradius",
     "Raggio di curvatura"},
    {"CentreLineDeviation_CheckBox", "Centre Line Deviation", "Écart à la ligne médiane",
     "Mittellinienabweichung", "Deviazione dalla linea centrale"},
    {"SolutionType_CheckBox", "Solution Type", "Type de solution", "Lösungstyp",
     "Tipo di soluzione"},
    {"TabSheet1", "Measured", "Mesurés", "Gemessen", "Misurati"},
    {"TabSheet2", "Calculated", "Calculés", "Berechnet", "Calcolati"},
    {"TabSheet3", "CAN", "CAN", "CAN", "CAN"},
    {"CommentsBox", "Comments", "Commentaires", "Kommentare", "Commenti"},
    {"IDS_SAVEOPTIONS", "Save Options", "Options d'enregistrement", "Speicheroptionen",
     "Opzioni di salvataggio"},
    {"Save_Item", "Save", "Enregistrer", "Speichern", "Salva"},
    {"CloseSave_Item", "Close", "Fermer", "Schließen", "Chiudi"},
    {"IDS_FILESUMMARY", "File Summary", "Résumé du fichier", "Dateiübersicht",
     "Riepilogo del file"},
    {"PrintLoad_Item", "Print", "Imprimer", "Drucken", "Stampa"},
    {"CloseLoad_Item", "Close", "Fermer", "Schließen", "Chiudi"},
    {"IDS_PROGRESS", "Progress", "Progression", "Fortschritt", "Avanzamento"},
    {"Cancel_Button", "Cancel", "Annuler", "Abbrechen", "Annulla"},
    {"IDS_OPEN", "Open", "Ouvrir", "Öffnen", "Apri"},
    {"IDS_SAVEFILE", "Save File", "Enregistrer le fichier", "Datei speichern", "Salva file"},
};
constexpr std::string_view ItemForm = "TKVO_File_Routines.Items";
const TTranslationRegistrar FileRoutinesRegistrar(ItemForm, FileRoutinesCaptions);

QString ItemText(const char *id)
{
    return Tr(ItemForm, id);
}

// Texts in the main window's progress label are kept short enough for its panel.
// The window's own texts, from the table the loader and the writers share.
QString WindowText(const char *id)
{
    return Tr(kvo::FileRoutinesForm, id);
}

QString Cut35(const QString &text)
{
    return text.size() > 35 ? text.left(35) : text;
}

// The dialogs speak "a|*.a|b|*.b"; Qt speaks "a;;b".
QString QtFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i];
    return out.isEmpty() ? filter : out.join(QStringLiteral(";;"));
}

// The writers take a file's format from its extension, so a saved name ends in the extension
// of the type chosen in the dialog unless the user typed one of the offered types' own: a dot
// in a name ("Race 12.05") is no type, and a type picked in the list ("Comma delimited") is
// what is written, not the dialog's first one.
QString WithChosenExtension(const QString &path, const QString &filter, const QString &chosenType,
                            const QString &defaultExtension)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList offered;
    QString chosen;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString extension = QFileInfo(parts[i + 1].trimmed()).suffix();
        if (extension.isEmpty() || extension.contains(QLatin1Char('*')))
            continue;
        offered << extension;
        if (chosen.isEmpty() && parts[i] == chosenType)
            chosen = extension;
    }
    if (offered.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive))
        return path;
    if (chosen.isEmpty())
        chosen = QString(defaultExtension).remove(QLatin1Char('.'));
    if (chosen.isEmpty())
        return path;
    QString named = path;
    while (named.endsWith(QLatin1Char('.')))
        named.chop(1);
    return named + QLatin1Char('.') + chosen;
}
} // namespace

// The progress display of loads and saves: the main window's progress toolbar, with Cancel
// linked into its navigator.
class TFileRoutinesWindow::TMainProgress : public TProgress
{
public:
    explicit TMainProgress(TFileRoutinesWindow &window) : FWindow(window)
    {
        ShowAtMostEvery(DisplayInterval);
    }

protected:
    void DoBegin(QStringView label, qint64 maximum) override
    {
        FStart.start();
        FLastUpdate = 0;
        FBarMaximum = int(std::clamp<qint64>(maximum, 0, INT_MAX));
        TShell *shell = FWindow.Shell();
        if (!shell)
            return;
        TProgressToolbarView &view = shell->Progress();
        if (!label.isEmpty())
            view.SetLabel(TProgressLabel::Title, Cut35(label.toString()));
        view.SetBar(0, FBarMaximum);
        // The count and the estimate of the step before would contradict the bar, which
        // starts again from 0.
        view.SetLabel(TProgressLabel::Detail1, QString());
        view.SetLabel(TProgressLabel::Detail2, QString());
    }

    void DoStep(qint64 position, QStringView detail) override
    {
        if (TShell *shell = FWindow.Shell()) {
            TProgressToolbarView &view = shell->Progress();
            view.SetBar(int(std::min<qint64>(position, INT_MAX)), FBarMaximum);
            const qint64 maximum = FBarMaximum;
            const QString what =
                WindowText(FWindow.Mode() == ModeSaving ? "IDS_LINES_SAVED" : "IDS_LINES_LOADED");
            view.SetLabel(TProgressLabel::Detail2,
                          detail.isEmpty()
                              ? QStringLiteral("%1 %2 / %3").arg(what).arg(position).arg(maximum)
                              : detail.toString());
            // The estimate moves at most every five seconds.
            const qint64 seconds = FStart.elapsed() / 1000;
            if (seconds - FLastUpdate > 5) {
                FLastUpdate = seconds;
                view.SetLabel(TProgressLabel::Detail1,
                              WindowText("IDS_TIMELEFT") + QStringLiteral(" : ") +
                                  QString::number(SecondsLeft(seconds, position, maximum)) +
                                  QLatin1Char(' ') + WindowText("IDS_SECONDS"));
            }
        }
        // Where a click on Cancel arrives.
        QCoreApplication::processEvents();
    }

private:
    TFileRoutinesWindow &FWindow;
    QElapsedTimer FStart;
    qint64 FLastUpdate = 0;
    int FBarMaximum = 0;
};

qint64 TFileRoutinesWindow::SecondsLeft(qint64 elapsed, qint64 line, qint64 maximum)
{
    double percent = maximum > 0 ? double(line) / double(maximum) * 100.0 : 0.0;
    if (percent == 0)
        percent = 1;
    const double total = double(elapsed) / percent * 100.0;
    return qint64(total - double(elapsed));
}

namespace
{
int RunningDepth = 0;
int ReadingDepth = 0; // of RunningDepth, the operations that only read the runs
} // namespace

bool TFileRoutinesWindow::OperationRunning()
{
    return RunningDepth > 0;
}

bool TFileRoutinesWindow::RunsChanging()
{
    return RunningDepth > ReadingDepth;
}

TFileRoutinesWindow::TRunning::TRunning(TFileRoutinesWindow &window)
    : FShell(window.Shell()), FShellWidget(FShell ? FShell->MainWidget() : nullptr)
{
    if (RunningDepth++ == 0 && FShellWidget) {
        FShell->SetFileCommandsEnabled(false);
        // The graph's windows would draw runs that are being replaced.
        FShell->BlockToolWindows(true, false);
        FBlockedToolWindows = true;
    }
}

TFileRoutinesWindow::TRunning::TRunning(TShell &shell, bool blockToolWindows, TRunsUse use)
    : FShell(&shell), FShellWidget(shell.MainWidget()), FReads(use == TRunsUse::Reads)
{
    if (FReads)
        ++ReadingDepth;
    if (RunningDepth++ == 0 && FShellWidget) {
        FShell->SetFileCommandsEnabled(false);
        if (blockToolWindows)
            FShell->BlockToolWindows(true, false);
        FBlockedToolWindows = blockToolWindows;
    }
}

TFileRoutinesWindow::TRunning::~TRunning()
{
    if (FReads)
        --ReadingDepth;
    if (--RunningDepth == 0 && FShellWidget) {
        FShell->SetFileCommandsEnabled(true);
        if (FBlockedToolWindows)
            FShell->BlockToolWindows(false, false);
    }
}

TFileRoutinesWindow *TFileRoutinesWindow::Ensure(TShell &shell, TGraphSeams &graph)
{
    if (!KVO_File_Routines)
        KVO_File_Routines = new TFileRoutinesWindow(shell, graph);
    return KVO_File_Routines;
}

TFileRoutinesWindow::TFileRoutinesWindow(TShell &shell, TGraphSeams &graph)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), FShell(shell),
      FShellWidget(shell.MainWidget())
{
    setObjectName(QStringLiteral("KVO_File_Routines"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("KVO_File_Routines"));
    OperationBusy = true;
    if (!GlobalVariables)
        CreateGlobalVariables();
    FRoutines = std::make_unique<TKVO_File_Routines>(*GlobalVariables, *this);
    FRoutines->Graph = &graph;
    FRoutines->OnRefreshSplitDisplays = [this] {
        if (TShell *shell = Shell())
            shell->RefreshSplitDisplays();
    };
    FRoutines->OnSavingStarts = [this] { ArrangeForMode(ModeSaving); };
    // "Run on file load": the main window's Create Channels item is clicked once the load has
    // ended, since the command waits for no file operation to run.
    FRoutines->OnBodyAngleChannels = [this] {
        QWidget *main = FShellWidget.data();
        if (QAction *item = main ? main->findChild<QAction *>(QStringLiteral("BodyChannel_Item"))
                                 : nullptr)
            QTimer::singleShot(0, item, [item] {
                if (item->isEnabled())
                    item->trigger();
            });
    };
    FProgress = std::make_unique<TMainProgress>(*this);
    BuildLayout();
}

TFileRoutinesWindow::~TFileRoutinesWindow()
{
    OperationBusy = false;
    if (TShell *shell = Shell()) {
        shell->Progress().ShowToolbar(false);
        if (FHaveSavedNavigator)
            shell->LinkNavigatorMenu(FSavedNavigator);
    }
    if (KVO_File_Routines == this)
        KVO_File_Routines = nullptr;
}

void TFileRoutinesWindow::BuildLayout()
{
    resize(458, 304);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    TBToolbar1 = new QToolBar(this);
    TBToolbar1->setObjectName(QStringLiteral("TBToolbar1"));
    TBToolbar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(TBToolbar1);

    LoadResults_Panel = new QWidget(this);
    LoadResults_Panel->setObjectName(QStringLiteral("LoadResults_Panel"));
    auto *results = new QVBoxLayout(LoadResults_Panel);
    results->setContentsMargins(0, 0, 0, 0);
    RichEdit1 = new QTextEdit(LoadResults_Panel);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A report only a little taller than the window gives a handle that fills nearly the whole
    // track; drawn the style's way, the small rest of the track is what looks like the handle,
    // and it moves against the text. A solid handle on a track of the text's own background
    // reads the right way round at any length.
    RichEdit1->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: palette(base); width: 14px; margin: 0; }"
        "QScrollBar::handle:vertical { background: palette(mid); min-height: 24px;"
        " margin: 1px 2px; border-radius: 4px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    // The report lines its columns up with spaces.
    // The report lines its columns up with spaces and draws full-width dashed rules, so its
    // lines are never wrapped; the window is made as wide as its widest line (ModeResults).
    RichEdit1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    RichEdit1->setLineWrapMode(QTextEdit::NoWrap);
    ErrorMemo = new QPlainTextEdit(LoadResults_Panel);
    ErrorMemo->setObjectName(QStringLiteral("ErrorMemo"));
    ErrorMemo->hide();
    results->addWidget(RichEdit1);
    results->addWidget(ErrorMemo);
    layout->addWidget(LoadResults_Panel);

    SavePanel = new QWidget(this);
    SavePanel->setObjectName(QStringLiteral("SavePanel"));
    auto *save = new QVBoxLayout(SavePanel);
    save->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(SavePanel);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    save->addWidget(PageControl1);
    layout->addWidget(SavePanel);
    SavePanel->hide();

    using namespace kvo;
    struct Box {
        TSaveBox Id;
        const char *Name; // also its caption's id
        int Column;
    };
    const Box measured[] = {
        {BoxSats, "Sats_CheckBox", 0},
        {BoxTime, "Time_CheckBox", 0},
        {BoxLat, "Lat_CheckBox", 0},
        {BoxLong, "Long_CheckBox", 0},
        {BoxVel, "Vel_CheckBox", 0},
        {BoxHead, "Head_CheckBox", 0},
        {BoxHeight, "Height_CheckBox", 0},
        {BoxZVel, "ZVel_CheckBox", 0},
        {BoxVelQuality, "VelQuality_CheckBox", 0},
        {BoxEvent1, "Event1_CheckBox", 0},
        {BoxGPSLongacc, "GPSLongacc_CheckBox", 1},
        {BoxGPSLatacc, "GPSLatacc_CheckBox", 1},
        {BoxGlonassSats, "GlonassSats_CheckBox", 1},
        {BoxGPSSats, "GPSSats_CheckBox", 1},
        {BoxYaw, "Yaw_CheckBox", 1},
        {BoxLataccYaw, "LataccYaw_CheckBox", 1},
        {BoxRMSErrPos, "RMSErrPos_CheckBox", 1},
        {BoxYaw2, "Yaw2_CheckBox", 1},
        {BoxLataccYaw2, "LataccYaw2_CheckBox", 1},
    };
    const Box calculated[] = {
        {BoxDist, "Dist_CheckBox", 0},
        {BoxGPSDist, "GPSDist_CheckBox", 0},
        {BoxIncTime, "IncTime_CheckBox", 0},
        {BoxXY, "XY_CheckBox", 0},
        {BoxLongG, "LongG_CheckBox", 0},
        {BoxLatG, "LatG_CheckBox", 0},
        {BoxRelHeight, "RelHeight_CheckBox", 0},
        {BoxAbsHead, "AbsHead_CheckBox", 1},
        {BoxSlip, "Slip_CheckBox", 1},
        {BoxTurnRadius, "TurnRadius_CheckBox", 1},
        {BoxCentreLineDeviation, "CentreLineDeviation_CheckBox", 1},
        {BoxSolutionType, "SolutionType_CheckBox", 1},
    };
    auto page = [&](const char *name, auto &boxes) {
        auto *w = new QWidget(PageControl1);
        w->setObjectName(QLatin1String(name));
        auto *grid = new QGridLayout(w);
        int rows[2] = {0, 0};
        for (const Box &b : boxes) {
            auto *c = new QCheckBox(ItemText(b.Name), w);
            c->setObjectName(QLatin1String(b.Name));
            grid->addWidget(c, rows[b.Column]++, b.Column);
            SaveBoxes[b.Id] = c;
        }
        grid->setRowStretch(std::max(rows[0], rows[1]), 1);
        PageControl1->addTab(w, ItemText(name));
    };
    page("TabSheet1", measured);
    page("TabSheet2", calculated);
    SaveBoxes[BoxYaw2]->hide();
    SaveBoxes[BoxLataccYaw2]->hide();

    auto *can = new QWidget(PageControl1);
    can->setObjectName(QStringLiteral("TabSheet3"));
    // Four columns of eight, placed by hand as the panel always had them.
    for (int i = 1; i <= ExtraChannels; ++i) {
        const int c = (i - 1) / 8, r = i - 8 * c;
        auto *box = new QCheckBox(QStringLiteral("checkbox_%1").arg(i), can);
        box->setObjectName(QStringLiteral("checkbox_%1").arg(i));
        box->setGeometry(92 * c + 8, 26 * r - 18, 90, 17);
        box->hide();
        ExtraBoxes[size_t(i)] = box;
    }
    PageControl1->addTab(can, ItemText("TabSheet3"));
    CommentsBox = new QTextEdit(PageControl1);
    CommentsBox->setObjectName(QStringLiteral("CommentsBox"));
    CommentsBox->setAcceptRichText(false);
    PageControl1->addTab(CommentsBox, ItemText("CommentsBox"));

    auto title = [this](QMenu *menu, const QString &caption) {
        QAction *a = menu->addAction(caption);
        a->setEnabled(false);
    };
    SaveSubMenu = new QMenu(this);
    title(SaveSubMenu, ItemText("IDS_SAVEOPTIONS"));
    QAction *saveItem = SaveSubMenu->addAction(ItemText("Save_Item"));
    saveItem->setObjectName(QStringLiteral("Save_Item"));
    connect(saveItem, &QAction::triggered, this, &TFileRoutinesWindow::Save_ItemClick);
    QAction *closeSave = SaveSubMenu->addAction(ItemText("CloseSave_Item"));
    closeSave->setObjectName(QStringLiteral("CloseSave_Item"));
    connect(closeSave, &QAction::triggered, this, &QWidget::close);

    LoadSubMenu = new QMenu(this);
    title(LoadSubMenu, ItemText("IDS_FILESUMMARY"));
    QAction *print = LoadSubMenu->addAction(ItemText("PrintLoad_Item"));
    print->setObjectName(QStringLiteral("PrintLoad_Item"));
    connect(print, &QAction::triggered, this, &TFileRoutinesWindow::PrintLoad_ItemClick);
    QAction *closeLoad = LoadSubMenu->addAction(ItemText("CloseLoad_Item"));
    closeLoad->setObjectName(QStringLiteral("CloseLoad_Item"));
    connect(closeLoad, &QAction::triggered, this, &QWidget::close);

    ProgressSubMenu = new QMenu(this);
    title(ProgressSubMenu, ItemText("IDS_PROGRESS"));
    Cancel_Button = ProgressSubMenu->addAction(ItemText("Cancel_Button"));
    Cancel_Button->setObjectName(QStringLiteral("Cancel_Button"));
    connect(Cancel_Button, &QAction::triggered, this, [this] {
        FProgress->Cancel();
        Cancel_Button->setEnabled(false);
    });
    // Escape cancels from the main window, where Cancel is while a load or save runs; in this
    // window it closes (keyPressEvent).
    Cancel_Button->setShortcut(QKeySequence::Cancel);
    saveItem->setShortcut(QKeySequence::Save);
    print->setShortcut(QKeySequence::Print);
    AccessKeys::ManageToolBars({TBToolbar1});
}

void TFileRoutinesWindow::ArrangeForMode(TMode mode)
{
    FMode = mode;
    FRoutines->Tag = mode;
    hide();
    TShell *shell = Shell();
    const QScreen *screen =
        shell ? shell->MainWidget()->screen() : QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    auto centre = [&](int w, int h) {
        resize(w, h);
        move(work.center() - QPoint(w / 2, h / 2));
    };
    switch (mode) {
    case ModeResults:
        if (shell)
            shell->Progress().ShowToolbar(false);
        TBToolbar1->clear();
        TBToolbar1->addActions(LoadSubMenu->actions());
        LoadResults_Panel->show();
        SavePanel->hide();
        centre(std::clamp(ReportWidth(), 458, std::max(458, work.width())), 380);
        if (!FRoutines->FileInfo.NamePreset)
            show();
        // The report is read from its first line.
        RichEdit1->moveCursor(QTextCursor::Start);
        RichEdit1->verticalScrollBar()->setValue(0);
        break;
    case ModeLoading:
    case ModeSaving:
        Cancel_Button->setEnabled(true);
        if (shell) {
            shell->Progress().ShowToolbar(true);
            if (!FHaveSavedNavigator) {
                FSavedNavigator = shell->LinkedNavigatorMenu();
                FHaveSavedNavigator = true;
            }
            shell->LinkNavigatorMenu(ProgressSubMenu);
            if (mode == ModeSaving)
                shell->Progress().SetLabel(TProgressLabel::Title, WindowText("IDS_SAVINGFILE"));
        }
        break;
    case ModeSavePanel:
        FHaveSavedNavigator = false;
        if (shell)
            shell->Progress().ShowToolbar(false);
        TBToolbar1->clear();
        TBToolbar1->addActions(SaveSubMenu->actions());
        setWindowTitle(WindowText("IDS_SAVEFILE"));
        SavePanel->show();
        LoadResults_Panel->hide();
        PageControl1->setCurrentIndex(0);
        // Back from a failed save the panel keeps what the user chose.
        if (!FKeepSavePanel)
            FillSavePanel();
        centre(458, 347);
        show();
        break;
    }
}

int TFileRoutinesWindow::ReportWidth() const
{
    const QSizeF text = RichEdit1->document()->size();
    return int(std::ceil(text.width())) + 2 * RichEdit1->frameWidth() +
           RichEdit1->verticalScrollBar()->sizeHint().width();
}

bool TFileRoutinesWindow::PresetFile(const QString &directory, const QString &name)
{
    if (OperationRunning())
        return false;
    FRoutines->FileInfo.PresetDirectory = directory;
    FRoutines->FileInfo.PresetName = name;
    FRoutines->FileInfo.NamePreset = true;
    return true;
}

bool TFileRoutinesWindow::LoadFile(int slot, bool alsoIntoSlot0, bool append, bool recalculate,
                                   bool resetReference)
{
    if (OperationRunning()) {
        qCWarning(lcFileWindow) << "load into slot" << slot << "refused: a file operation runs";
        return false;
    }
    const TRunning running(*this);
    ArrangeForMode(ModeLoading);
    const bool preset = FRoutines->FileInfo.NamePreset;
    const bool ok = FRoutines->LoadFile(slot, alsoIntoSlot0, append, recalculate, resetReference);
    if (!ok) {
        close();
        return false;
    }
    qCDebug(lcFileWindow).noquote()
        << "loaded" << FRoutines->FileInfo.FileName << "into slot" << slot;
    ShowReport();
    // The main window names the file now loaded at once, not only once the report is closed:
    // the previous file's name beside a report of the new one reads as the wrong file.
    if (!FRoutines->SkipSourceUpdate)
        UpdateMainSourceLabels();
    // A preset file (handed over, or the last PC log) loads without showing the report.
    FRoutines->FileInfo.NamePreset = preset;
    ArrangeForMode(ModeResults);
    if (preset)
        close();
    return true;
}

bool TFileRoutinesWindow::LoadRun(int slot, bool alsoIntoSlot0)
{
    return LoadFile(slot, alsoIntoSlot0, false, false, true);
}

void TFileRoutinesWindow::ShowReport()
{
    RichEdit1->setPlainText(FRoutines->Report.join(QLatin1Char('\n')));
    // Also the document title when the report is printed.
    setWindowTitle(WindowText("IDS_INFORMATION"));
}

bool TFileRoutinesWindow::SaveRun(int slot)
{
    return SaveRange(slot, -1, -1);
}

bool TFileRoutinesWindow::SaveRange(int slot, int firstSample, int lastSample)
{
    // A drift-logger run is written at once, out of the model meanwhile: nothing else may run,
    // not even what only reads the runs. The panel only reads the run, and its Save waits only
    // for what changes them (a report replay lets a section be saved).
    if (FRoutines->WritesAtOnce(slot) ? OperationRunning() : RunsChanging())
        return false;
    FRoutines->SaveSlot = slot;
    bool panel = false;
    {
        // A drift-logger run is written from here, without a panel: the run is out of the
        // model while its progress display lets events through, and a load let in there
        // would have the old run put back over the new one.
        const TRunning running(*this);
        panel = FRoutines->ShowSavePanel(slot, slot, firstSample, lastSample);
    }
    if (!panel) {
        close();
        return false;
    }
    ArrangeForMode(ModeSavePanel);
    return true;
}

void TFileRoutinesWindow::SamplesMoved(int slot)
{
    TFileRoutinesWindow *window = KVO_File_Routines;
    if (!window || window->FMode != ModeSavePanel || !window->isVisible())
        return;
    const TKVO_File_Routines &routines = *window->FRoutines;
    if (routines.SaveSlot == slot && routines.FirstSample >= 0 && routines.LastSample >= 0)
        window->close();
}

void TFileRoutinesWindow::FillSavePanel()
{
    for (int b = 0; b < kvo::SaveBoxCount; ++b)
        SaveBoxes[size_t(b)]->setChecked(FRoutines->Selection.Box[size_t(b)]);
    SaveBoxes[kvo::BoxRelHeight]->setVisible(FRoutines->RelHeightVisible);
    SaveBoxes[kvo::BoxXY]->setText(GlobalVariables->UnitsOfMeasurement.DistanceUnit == 1
                                       ? WindowText("IDS_XYFEET")
                                       : ItemText("XY_CheckBox"));
    for (int i = 1; i <= kvo::ExtraChannels; ++i) {
        QCheckBox *box = ExtraBoxes[size_t(i)];
        box->setVisible(FRoutines->ExtraVisible[size_t(i)]);
        box->setChecked(FRoutines->Selection.Extra[size_t(i)]);
        if (const QString &name = FRoutines->ExtraNames[size_t(i)]; !name.isEmpty())
            box->setText(AccessKeys::Plain(name));
    }
    CommentsBox->setPlainText(FRoutines->SaveComments.join(QLatin1Char('\n')));
}

void TFileRoutinesWindow::SaveTo(const QString &fileName)
{
    if (RunsChanging())
        return;
    // The panel stays open beside the graph, whose commands can empty the slot meanwhile (a
    // compare run removed): the run it was opened for is gone, and writing now would put an
    // empty file in place of the one chosen.
    if (GlobalVariables && GlobalVariables->FileData.GetSampleCount(FRoutines->SaveSlot) <= 0) {
        Notifier().ShowInfo(WindowText("IDS_NORUNDATA"));
        close();
        return;
    }
    const TRunning running(*this);
    for (int b = 0; b < kvo::SaveBoxCount; ++b)
        FRoutines->Selection.Box[size_t(b)] = SaveBoxes[size_t(b)]->isChecked();
    for (int i = 1; i <= kvo::ExtraChannels; ++i)
        FRoutines->Selection.Extra[size_t(i)] =
            // Offered, not on screen: a box on a page the user did not open still counts.
            !ExtraBoxes[size_t(i)]->isHidden() && ExtraBoxes[size_t(i)]->isChecked();
    // An emptied page is no comment line at all, so that the default lines are written.
    const QString comments = CommentsBox->toPlainText();
    FRoutines->SaveComments =
        comments.trimmed().isEmpty() ? QStringList() : comments.split(QLatin1Char('\n'));
    if (FRoutines->WriteRun(FRoutines->SaveSlot, fileName) || FRoutines->SaveCancelled) {
        close();
        return;
    }
    // A cancelled dialog, a No to the replace question or a failed save: the panel stays
    // open with the user's choices, to try again.
    FKeepSavePanel = true;
    ArrangeForMode(ModeSavePanel);
    FKeepSavePanel = false;
}

void TFileRoutinesWindow::ReturnToSavePanel()
{
    // The main window's navigator was lent to the progress display meanwhile.
    if (TShell *shell = Shell(); shell && FHaveSavedNavigator)
        shell->LinkNavigatorMenu(FSavedNavigator);
    FHaveSavedNavigator = false;
    FKeepSavePanel = true;
    ArrangeForMode(ModeSavePanel);
    FKeepSavePanel = false;
}

void TFileRoutinesWindow::PrintLoad_ItemClick()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QCoreApplication::processEvents();
    printer.setDocName(windowTitle());
    RichEdit1->print(&printer);
    QCoreApplication::processEvents();
}

QString TFileRoutinesWindow::ChooseOpenFile(const QString &filter, int &filterIndex)
{
    const QStringList filters = QtFilter(filter).split(QStringLiteral(";;"));
    QString selected = filters.value(filterIndex - 1);
    const QString name = QFileDialog::getOpenFileName(FShellWidget, ItemText("IDS_OPEN"),
                                                      LastFolder(), filters.join(";;"), &selected);
    if (!name.isEmpty()) {
        filterIndex = int(filters.indexOf(selected)) + 1;
        FLastFolder = QFileInfo(name).absolutePath();
    }
    return name;
}

QString TFileRoutinesWindow::ChooseSaveFile(const QString &filter, const QString &defaultExtension,
                                            const QString &currentPath)
{
    QFileDialog dialog(FShellWidget, ItemText("IDS_SAVEFILE"),
                       currentPath.isEmpty() ? LastFolder() : currentPath, QtFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The program asks about replacing a file itself, once, and gives the name its extension
    // itself: the dialog's own default would be the same whichever type the user chose.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString path = WithChosenExtension(dialog.selectedFiles().first(), filter,
                                             dialog.selectedNameFilter(), defaultExtension);
    FLastFolder = QFileInfo(path).absolutePath();
    return path;
}

std::optional<QString> TFileRoutinesWindow::InputText(const QString &caption, const QString &prompt,
                                                      const QString &defaultText)
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(FShellWidget, caption, prompt, QLineEdit::Normal, defaultText, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

QString TFileRoutinesWindow::FLastFolder;

QString TFileRoutinesWindow::LastFolder()
{
    if (!FLastFolder.isEmpty())
        return FLastFolder;
    // Before any dialog of this session: the folder of the last file loaded.
    if (GlobalVariables && !GlobalVariables->FileData.LastFileName.isEmpty())
        return QFileInfo(GlobalVariables->FileData.LastFileName).absolutePath();
    return QString();
}

TProgress &TFileRoutinesWindow::Progress()
{
    return *FProgress;
}

void TFileRoutinesWindow::UpdateMainSourceLabels()
{
    TShell *shell = Shell();
    if (!shell || !GlobalVariables)
        return;
    QString name;
    GlobalVariables->FileData.GetFileName(0, name);
    shell->ShowSourceFile(MainText("IDS_CURRENTFILE") + QLatin1Char(' ') + name);
    shell->ShowRunTimeLabel();
}

void TFileRoutinesWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Cancel) && (FMode == ModeResults || FMode == ModeSavePanel)) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFileRoutinesWindow::closeEvent(QCloseEvent *event)
{
    FRoutines->OpenFilterIndex = 1;
    if (!FRoutines->SkipSourceUpdate)
        UpdateMainSourceLabels();
    // The circuit-track window of lap timing would keep them blocked; it is not part of the
    // program yet.
    TShell *shell = Shell();
    if (shell)
        shell->BlockToolWindows(false, false);
    if (shell && FHaveSavedNavigator) {
        shell->LinkNavigatorMenu(FSavedNavigator);
        FHaveSavedNavigator = false;
    }
    QWidget::closeEvent(event);
}

void InstallFileRoutines(TServices &services, TShell &shell)
{
    // The dialogs' folder is the session's, and a session is its main window's.
    TFileRoutinesWindow::FLastFolder.clear();
    // The columns the video-analysis software reads, from the main run.
    TCommandSpec corvane;
    corvane.ObjectName = QStringLiteral("CorvaneExport");
    corvane.CaptionForm = kvo::FileRoutinesForm;
    corvane.CaptionId = "IDS_CORVANEEXPORT";
    corvane.Menu = QStringLiteral("ExportData_Menu");
    corvane.Source = TCommandSource::FileOnly;
    corvane.Handler = [&services, &shell] {
        TGlobalVariables *model = GlobalVariables;
        if (!model || model->RealTimeMode || TFileRoutinesWindow::OperationRunning())
            return;
        // The export writes the main run; the report generator's own load fills only the
        // working copy, and exporting then would write a file of headers as if it were done.
        if (model->FileData.GetSampleCount(0) <= 0 || model->FileData.GetSampleCount(1) <= 0) {
            Notifier().ShowInfo(MainText("IDS_NOFILELOADED"));
            return;
        }
        TFileRoutinesWindow *window = TFileRoutinesWindow::Ensure(shell, services.Graph);
        // A save panel left open (a report test's range, say) holds the user's ticks and
        // comments for a save of its own: it comes back after the export as it was left.
        const bool panelOpen =
            window->Mode() == TFileRoutinesWindow::ModeSavePanel && window->isVisible();
        kvo::TSaveSelection &selection = window->Routines().Selection;
        const kvo::TSaveSelection panelSelection = selection;
        selection = kvo::TSaveSelection();
        for (kvo::TSaveBox box :
             {kvo::BoxSats, kvo::BoxTime, kvo::BoxLat, kvo::BoxLong, kvo::BoxVel, kvo::BoxHead,
              kvo::BoxHeight, kvo::BoxYaw, kvo::BoxXY, kvo::BoxIncTime, kvo::BoxLongG, kvo::BoxLatG,
              kvo::BoxSlip, kvo::BoxEvent1})
            selection.Box[box] = true;
        {
            const TFileRoutinesWindow::TRunning running(*window);
            window->ArrangeForMode(TFileRoutinesWindow::ModeSaving);
            window->Routines().WriteRun(1, QStringLiteral("CORVANEEXPORT"));
        }
        if (panelOpen) {
            selection = panelSelection;
            window->ReturnToSavePanel();
            return;
        }
        window->close();
    };
    shell.Commands().Add(std::move(corvane));

    // Files give way to the live stream: the loaded runs are emptied (the graph empties its
    // compare runs as it closes).
    if (TDataSource *source = services.Source)
        source->Subscribe(TDataSource::OrderRuns, shell.MainWidget(),
                          [&services, &shell](const TSourceChange &change) {
                              if (!change.Live)
                                  return;
                              TGraphSeams &graph = services.Graph;
                              const bool graphWasOpen = graph.Menu != nullptr;
                              if (graph.Menu)
                                  graph.Menu->Close();
                              TFileRoutinesWindow *routines =
                                  TFileRoutinesWindow::Ensure(shell, graph);
                              if (!graphWasOpen) {
                                  for (int slot = 2; slot <= 4; ++slot)
                                      routines->Routines().AllocateRunChannels(slot, false, 0);
                              }
                              routines->Routines().AllocateRunChannels(1, true, 0);
                              routines->close();
                          });
}
