/*
 * Runs the PC disk-logging tool window and the commands behind it. TDiskLoggingCommands wraps a
 * TPcLogWriter together with the comms state: it refuses start, new file and rename while logging
 * or a scan runs, arms voice clips, and drives the graph and filter-and-rescan chains through the
 * host's callbacks. TDiskLogging builds the grid, buttons and check boxes, points the writer's
 * hooks at its labels, forwards the stream receiver's samples to the writer, and re-reads the file
 * size every five seconds. Its buttons and keys all go through FunctionKey. The first show starts
 * a new file unless a command session has the logger, and closing stops the writer and unregisters
 * the window from the services.
 */
#include "live/ui/DiskLogging.h"

#include "core/model/GlobalVariables.h"
#include "core/settings/RegistryRoutines.h"
#include "core/settings/SettingsSections.h"
#include "link/LiveValues.h"
#include "link/StreamReceiver.h"
#include "live/ui/VoiceRecorder.h"
#include "platform/MessageHub.h"
#include "platform/Notifier.h"
#include "platform/NumberFormat.h"
#include "platform/Translations.h"
#include "platform/widgets/Shell.h"
#include "platform/widgets/WindowFrame.h"
#include "seams/Services.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{

// Form name under which the texts below are registered and looked up; every DiskLoggingText call
// passes it to Tr.
const char *const DiskLoggingForm = "TDiskLogging";

// Each entry is an id followed by the English, French, German and Italian text. Retranslate looks
// up some ids by widget object name, so those ids must match the objectName set in the
// constructor.
const TTranslationEntry kDiskLoggingTexts[] = {
    {"Caption", "Disk Logging", "Enregistrement sur disque", "Datenaufzeichnung",
     "Registrazione su disco"},
    {"IDS_FILENAME", "Filename", "Nom de fichier", "Dateiname", "Nome file"},
    {"IDS_SIZE", "Size", "Taille", "Größe", "Dimensione"},
    {"IDS_LOCATION", "Location", "Emplacement", "Speicherort", "Posizione"},
    {"Start_Btn", "Start F2", "Démarrer F2", "Start F2", "Avvia F2"},
    {"Stop_Btn", "Stop F3", "Arrêter F3", "Stopp F3", "Ferma F3"},
    {"Graph_Btn", "Graph Last File F5", "Graphe du dernier fichier F5", "Letzte Datei grafisch F5",
     "Grafico ultimo file F5"},
    {"NewFile_Btn", "New File F7", "Nouveau fichier F7", "Neue Datei F7", "Nuovo file F7"},
    {"Filter_Btn1", "Filter &&", "Filtrer &&", "Filtern &&", "Filtra &&"},
    {"Filter_Btn2", "Rescan F8", "Réanalyser F8", "Neu auswerten F8", "Rianalizza F8"},
    {"AutoFilter_CheckBox", "Auto Filter and scan", "Filtrage et analyse automatiques",
     "Automatisch filtern und auswerten", "Filtro e analisi automatici"},
    {"LogContinuous_CheckBox", "Log Continuously", "Enregistrer en continu",
     "Ununterbrochen aufzeichnen", "Registra di continuo"},
    {"VoiceTagging_CheckBox", "Enable Voice Tagging", "Activer les annotations vocales",
     "Sprachnotizen einschalten", "Attiva le note vocali"},
    {"VoiceTagging_GroupBox", "Voice Tagging", "Annotations vocales", "Sprachnotizen",
     "Note vocali"},
    {"Record_VoiceTag", "Record F12", "Enregistrer F12", "Aufnehmen F12", "Registra F12"},
    {"Stop_VoiceTag", "Stop F12", "Arrêter F12", "Stopp F12", "Ferma F12"},
    {"IDS_WAITINGCOMMS", "Waiting for comms", "En attente de communication", "Warte auf Verbindung",
     "In attesa di comunicazione"},
    {"IDS_LOGGING", "Logging", "Enregistrement", "Aufzeichnung", "Registrazione"},
    {"IDS_STOPPED", "Stopped", "Arrêté", "Angehalten", "Fermato"},
    {"IDS_WAITINGMOVE", "Waiting for movement", "En attente de mouvement", "Warte auf Bewegung",
     "In attesa di movimento"},
    {"IDS_ENTERNAME", "Enter new file name", "Entrez le nouveau nom de fichier",
     "Neuen Dateinamen eingeben", "Inserire il nuovo nome del file"},
    {"IDS_FILEEXTAUTOMATIC", "File extension will be added automatically",
     "L'extension sera ajoutée automatiquement", "Die Dateierweiterung wird automatisch angefügt",
     "L'estensione verrà aggiunta automaticamente"},
    {"IDS_NAMESET", "Filename set", "Nom de fichier défini", "Dateiname gesetzt",
     "Nome file impostato"},
    {"IDS_INVALIDNAME", "is not a valid filename", "n'est pas un nom de fichier valide",
     "ist kein gültiger Dateiname", "non è un nome di file valido"},
    {"IDS_CURRENTFILE", "Current File:", "Fichier actuel :", "Aktuelle Datei:", "File attuale:"},
    {"IDS_CLOSEWARNING", "Closing PC file manager will disable the logging of serial comms",
     "Fermer le gestionnaire de fichiers PC arrêtera l'enregistrement des données série",
     "Das Schließen des PC-Dateimanagers beendet die Aufzeichnung der seriellen Daten",
     "La chiusura del gestore file PC disattiva la registrazione dei dati seriali"},
    {"IDS_CONFIRMATION", "Are you sure you want to close PC file manager?",
     "Voulez-vous vraiment fermer le gestionnaire de fichiers PC ?",
     "Möchten Sie den PC-Dateimanager wirklich schließen?", "Chiudere davvero il gestore file PC?"},
    {"IDS_BYTES", "bytes", "octets", "Bytes", "byte"},
    {"IDS_CANTCREATEDIR", "Unable to create directory", "Impossible de créer le dossier",
     "Ordner kann nicht angelegt werden", "Impossibile creare la cartella"},
    {"IDS_CANTCREATE", "Unable to create", "Impossible de créer", "Konnte nicht angelegt werden",
     "Impossibile creare"},
    {"IDS_CANTAPPEND", "Unable to append to file", "Impossible d'ajouter au fichier",
     "An die Datei kann nicht angehängt werden", "Impossibile aggiungere al file"},
    {"IDS_NEEDSGRAPH", "Needs the graph module, which this program does not have yet",
     "Nécessite le module graphique, que ce programme n'a pas encore",
     "Benötigt das Grafikmodul, das dieses Programm noch nicht hat",
     "Richiede il modulo grafico, che questo programma non ha ancora"},
    {"IDS_NEEDSFILTER",
     "Needs the graph module, the Kalman filter and the report generator, which this program "
     "does not all have yet",
     "Nécessite le module graphique, le filtre de Kalman et le générateur de rapports, que ce "
     "programme n'a pas encore tous",
     "Benötigt das Grafikmodul, den Kalman-Filter und den Berichtsgenerator, die dieses "
     "Programm noch nicht alle hat",
     "Richiede il modulo grafico, il filtro di Kalman e il generatore di report, che questo "
     "programma non ha ancora tutti"},
    {"IDS_NOAUDIOINPUT", "No audio input device: voice tags cannot be recorded",
     "Aucune entrée audio : les annotations vocales ne peuvent pas être enregistrées",
     "Kein Audioeingang: Sprachnotizen können nicht aufgenommen werden",
     "Nessun ingresso audio: le note vocali non possono essere registrate"},
    {"IDS_CANTWRITE", "Logging stopped: unable to write to",
     "Enregistrement arrêté : impossible d'écrire dans",
     "Aufzeichnung angehalten: Schreiben nicht möglich in",
     "Registrazione fermata: impossibile scrivere in"},
    {"IDS_VOICEFAILED",
     "The voice tag could not be recorded:", "L'annotation vocale n'a pas pu être enregistrée :",
     "Die Sprachnotiz konnte nicht aufgenommen werden:", "Impossibile registrare la nota vocale:"},
};
// Ties kDiskLoggingTexts to DiskLoggingForm when the program starts, so DiskLoggingText can find
// them.
const TTranslationRegistrar kDiskLoggingRegistrar(DiskLoggingForm, kDiskLoggingTexts);

// Escapes the text before wrapping it, so "A<B" becomes "<b>A&lt;B</b>" and is safe for the
// rich-text grid labels.
QString Bold(const QString &text)
{
    return QStringLiteral("<b>") + text.toHtmlEscaped() + QStringLiteral("</b>");
}

} // namespace

// Looks the id up in this form's table for the current language.
QString DiskLoggingText(const char *id)
{
    return Tr(DiskLoggingForm, id);
}

// ---- TDiskLoggingCommands ---------------------------------------------------------------------

TDiskLoggingCommands::TDiskLoggingCommands(TComms &comms, TServices &services,
                                           TDiskLoggingHost host, TVoiceRecorder &recorder,
                                           const TPcLogSettings &settings)
    : FComms(comms), FServices(services), FHost(std::move(host)), FRecorder(recorder),
      FWriter(comms, settings)
{
    // Only the voice-tagging flag is read here; auto-filter and the movement threshold come in
    // through the settings handed to the writer.
    FVoiceTagging =
        TRegistryRoutines::ReadWriteBool(Sections::LogFile, u"Voice Tagging", true, RegRead, false);
    // The writer asks this before it starts the automatic filter, which would take the program to
    // files; an open lap timing holds it back.
    FWriter.Hooks.AutoFilterHeld = [this] { return LapTimingRuns(); };
    // The writer calls this when a logged line needs a voice clip. VoiceChanged then lets the
    // window swap its Record and Stop buttons.
    FWriter.Hooks.StartVoiceTag = [this](const QString &clipBase) {
        StartVoiceTag(clipBase);
        if (VoiceChanged)
            VoiceChanged();
    };
}

// A missing report generator counts as no scan running.
bool TDiskLoggingCommands::ScanRunning() const
{
    const TRepGenService *repGen = FServices.Report.RepGen;
    return repGen && repGen->FileScanRunning();
}

// F2 appends to the current file. It is refused while the filter chain runs, a scan runs, or
// logging is already on.
void TDiskLoggingCommands::ResumeLogging()
{
    if (FilterRunning || ScanRunning() || FComms.LoggingOn)
        return;
    FWriter.Append();
}

// After stopping, an open voice clip is ended, and with auto-filter on the filter-and-rescan chain
// runs at once. That chain still checks FileCommandAllowed itself.
void TDiskLoggingCommands::StopLogging()
{
    if (!FComms.LoggingOn)
        return;
    FWriter.Stop();
    StopVoiceClip();
    if (AutoFilter())
        FilterAndRescan();
}

// F7 starts a fresh file. Unlike ResumeLogging it does not check FilterRunning.
void TDiskLoggingCommands::NewFile()
{
    if (ScanRunning() || FComms.LoggingOn)
        return;
    FWriter.Start();
}

// The order of checks matters. While logging, the result is Refused whatever the name is. A null
// name means the dialog was cancelled. A bad name fills `shown` as "<name> is not a valid
// filename". On success the prefix is set and the index is reset to 0 and saved, so numbering
// starts again.
TDiskLoggingCommands::TRename TDiskLoggingCommands::Rename(const std::optional<QString> &name,
                                                           QString *shown)
{
    if (FComms.LoggingOn)
        return TRename::Refused;
    if (!name)
        return TRename::Cancelled;
    if (!ValidLogFilePrefix(*name)) {
        if (shown)
            *shown = *name + QLatin1Char(' ') + DiskLoggingText("IDS_INVALIDNAME");
        return TRename::Invalid;
    }
    FComms.SetLogFilePrefix(*name);
    FComms.SetLogIndex(0);
    FComms.SaveLogIndex();
    if (shown)
        *shown = *name + QLatin1Char(' ') + DiskLoggingText("IDS_NAMESET");
    return TRename::Renamed;
}

// All three callbacks must be set. If any one is missing, the Graph button stays disabled and
// GraphHint explains why.
bool TDiskLoggingCommands::GraphAvailable() const
{
    return bool(FServices.Graph.CreateMenu) && bool(FHost.LoadFile) && bool(FHost.ShowGraph);
}

bool TDiskLoggingCommands::FilterAvailable() const
{
    return bool(FServices.Graph.CreateKalmanFilter) && bool(FServices.Report.CreateRepGen) &&
           bool(FHost.LoadFile);
}

QString TDiskLoggingCommands::GraphHint() const
{
    return GraphAvailable() ? QString() : DiskLoggingText("IDS_NEEDSGRAPH");
}

QString TDiskLoggingCommands::FilterHint() const
{
    return FilterAvailable() ? QString() : DiskLoggingText("IDS_NEEDSFILTER");
}

// Every file command needs all of these: no chain in progress, no scan, no logging, no live lap
// timing, and a log path that exists on disk.
bool TDiskLoggingCommands::FileCommandAllowed() const
{
    return !Busy && !ScanRunning() && !FComms.LoggingOn && !LapTimingRuns() &&
           !FComms.LogFilePath.isEmpty() && QFileInfo::exists(FComms.LogFilePath);
}

bool TDiskLoggingCommands::LapTimingRuns() const
{
    // The file commands take the program to files: live lap timing would lose its samples and
    // the laps it has timed.
    return FServices.LapTiming.Open();
}

// Shows only the file name part of the path, without its folder.
void TDiskLoggingCommands::ShowLoadedFile()
{
    if (FHost.ShowSourceFile)
        FHost.ShowSourceFile(QFileInfo(FComms.LogFilePath).fileName());
}

// Loads the last log, switches to files, shows the graph and closes this window. It returns false,
// and leaves the window open, when the command is unavailable or refused, or when loading fails.
bool TDiskLoggingCommands::GraphLastFile()
{
    if (!GraphAvailable() || !FileCommandAllowed())
        return false;
    const bool loaded = FHost.LoadFile(FComms.LogFilePath);
    if (!loaded) {
        // An empty file still leaves the program on files, where the user can see why.
        if (FHost.SwitchToFiles)
            FHost.SwitchToFiles();
        return false;
    }
    // Busy makes closeEvent ignore close requests and makes FileCommandAllowed refuse other file
    // commands until the chain is done.
    Busy = true;
    if (FHost.SwitchToFiles)
        FHost.SwitchToFiles();
    ShowLoadedFile();
    FHost.ShowGraph();
    if (FHost.FocusFileRoutines)
        FHost.FocusFileRoutines();
    // Busy must be cleared before CloseWindow, or closeEvent would ignore the close.
    Busy = false;
    if (CloseWindow)
        CloseWindow();
    return true;
}

// Loads the last log, runs the Kalman filter over it, then has the report generator rescan it, and
// closes this window. Like GraphLastFile it returns false without closing when refused or when
// loading fails.
bool TDiskLoggingCommands::FilterAndRescan()
{
    if (!FilterAvailable() || !FileCommandAllowed())
        return false;
    const bool loaded = FHost.LoadFile(FComms.LogFilePath);
    if (!loaded) {
        if (FHost.SwitchToFiles)
            FHost.SwitchToFiles();
        return false;
    }
    // FilterRunning keeps ResumeLogging from reopening the file while the chain uses it.
    FilterRunning = true;
    Busy = true;
    if (FHost.SwitchToFiles)
        FHost.SwitchToFiles();
    ShowLoadedFile();
    TGraphSeams &graph = FServices.Graph;
    // The filter is created only when first needed, with this window as Owner. If creation leaves
    // it null, the filter step is skipped and the rescan still runs.
    if (!graph.KalmanFilter)
        graph.CreateKalmanFilter(Owner);
    if (TKalmanFilterService *filter = graph.KalmanFilter) {
        // The filter is set to automatic mode, run, and closed again within this one call.
        filter->SetAutoMode(1);
        filter->RunFilter();
        filter->Close();
    }
    TReportSeams &report = FServices.Report;
    // The host's report generator window is preferred. Without that callback the generator is
    // created with no parent.
    if (!report.RepGen) {
        if (FHost.ShowReportGenerator)
            FHost.ShowReportGenerator();
        else
            report.CreateRepGen(nullptr);
    }
    // A generator that still does not exist is skipped, and the chain still ends normally.
    if (TRepGenService *repGen = report.RepGen) {
        repGen->Reset();
        repGen->ScanFile();
    }
    if (FHost.FocusFileRoutines)
        FHost.FocusFileRoutines();
    // Both flags are cleared before CloseWindow, for the same reason as in GraphLastFile.
    FilterRunning = false;
    Busy = false;
    if (CloseWindow)
        CloseWindow();
    return true;
}

// When Record is showing, pressing it only arms a request; the clip starts when the writer next
// logs a line, through StartVoiceTag. When Stop is showing, pressing it disarms and ends any clip.
// With no audio device, Record does nothing and the buttons stay as they are.
void TDiskLoggingCommands::ToggleVoiceTag()
{
    if (FRecordVisible) {
        if (!FRecorder.Available())
            return;
        FWriter.VoiceTagRequested = true;
    } else {
        FWriter.VoiceTagRequested = false;
        StopVoiceClip();
    }
    FRecordVisible = !FRecordVisible;
}

// The request is cleared first, so each Record press yields at most one clip. If the recorder
// fails, Record is offered again and the error is shown.
void TDiskLoggingCommands::StartVoiceTag(const QString &clipBase)
{
    FWriter.VoiceTagRequested = false;
    if (!FRecorder.Start(clipBase + QStringLiteral(".WAV"))) {
        // Logging goes on without the clip; the line keeps its mark.
        FRecordVisible = true;
        Notifier().ShowError(DiskLoggingText("IDS_VOICEFAILED") + QLatin1Char(' ') +
                             FRecorder.ErrorText());
        return;
    }
    FVoiceRecording = true;
}

// Stops the recorder only when this object started a clip, so calling it with no clip running does
// nothing.
void TDiskLoggingCommands::StopVoiceClip()
{
    if (FVoiceRecording) {
        FRecorder.Stop();
        FVoiceRecording = false;
    }
}

// Changes this one field in a copy of the writer's settings, gives the copy back to the writer,
// and stores the flag.
void TDiskLoggingCommands::SetAutoFilter(bool on)
{
    TPcLogSettings s = FWriter.Settings();
    s.AutoFilter = on;
    FWriter.SetSettings(s);
    TRegistryRoutines::ReadWriteBool(Sections::LogFile, u"AutoFilter", false, RegWrite, on);
}

// Continuous logging means a threshold of 0.0, so lines are logged at any speed. Otherwise the
// model's moving-speed threshold is used, or 0.27 when there is no model.
void TDiskLoggingCommands::SetLogContinuous(bool on)
{
    TPcLogSettings s = FWriter.Settings();
    s.MoveThreshold =
        on ? 0.0 : (GlobalVariables ? GlobalVariables->Constants.MovingSpeedThreshold : 0.27);
    FWriter.SetSettings(s);
    TRegistryRoutines::ReadWriteBool(Sections::LogFile, u"Log Continuous", false, RegWrite, on);
}

// Turning tagging off disarms any request, ends the clip and puts Record back, so turning it on
// again starts from Record.
void TDiskLoggingCommands::SetVoiceTagging(bool on)
{
    FVoiceTagging = on;
    TRegistryRoutines::ReadWriteBool(Sections::LogFile, u"Voice Tagging", false, RegWrite, on);
    if (!on) {
        FWriter.VoiceTagRequested = false;
        StopVoiceClip();
        FRecordVisible = true;
    }
}

// Loads the last PC log into run slot 1 only when all of these hold: there is a model and a
// loader, the file exists, no load is already requested, the report generator is not handling a
// grid click, and slot 1 is empty. It returns true only when the load succeeded.
bool ReloadLastLog(const TComms &comms, TServices &services, const TDiskLoggingHost &host)
{
    TGlobalVariables *model = GlobalVariables;
    if (!model || !host.LoadFile || comms.LogFilePath.isEmpty() ||
        !QFileInfo::exists(comms.LogFilePath))
        return false;
    if (host.LoadRequested && host.LoadRequested())
        return false;
    if (const TRepGenService *repGen = services.Report.RepGen;
        repGen && repGen->HandlingGridClick())
        return false;
    QString mainRun;
    // A run already in slot 1 is never replaced.
    model->FileData.GetFileName(1, mainRun);
    if (!mainRun.isEmpty())
        return false;
    if (!host.LoadFile(comms.LogFilePath))
        return false;
    // A missing graph menu does not change the result; the file is loaded either way.
    if (TGraphMenuService *graph = services.Graph.Menu)
        graph->LoadRunSlot(1, false, true);
    return true;
}

// Builds the writer's settings from the stored flags and the model. Without a model it keeps the
// defaults set here.
TPcLogSettings PcLogSettingsFromModel()
{
    TPcLogSettings s;
    s.LogFolder = DefaultLogFolder();
    s.DecimalSeparator = DecimalSeparator();
    s.AutoFilter =
        TRegistryRoutines::ReadWriteBool(Sections::LogFile, u"AutoFilter", true, RegRead, false);
    const bool continuous = TRegistryRoutines::ReadWriteBool(Sections::LogFile, u"Log Continuous",
                                                             true, RegRead, false);
    // The threshold is set in layers: 0.27 first, then the model's value, then 0.0 when continuous
    // logging is stored.
    s.MoveThreshold = 0.27;
    s.SoftwareVersion = QCoreApplication::applicationVersion();
    if (TGlobalVariables *model = GlobalVariables) {
        s.MoveThreshold = model->Constants.MovingSpeedThreshold;
        TakeModelFacts(s, *model);
        if (!model->VersionInfo.ProgramVersion.isEmpty())
            s.SoftwareVersion = model->VersionInfo.ProgramVersion;
        s.DiskLoggingVersion = model->VersionInfo.DiskLoggingVersion;
        // Only the low byte is kept, so 0x1234 becomes 0x34.
        s.StampIdentification = uint8_t(model->Constants.StampIdentification & 0xFF);
        s.StampPolynomial = uint16_t(model->Constants.CRCPolynomial);
    }
    if (continuous)
        s.MoveThreshold = 0.0;
    return s;
}

// ---- TDiskLogging ---------------------------------------------------------------------------

TDiskLogging::TDiskLogging(TServices &services, TShell *shell, TComms &comms,
                           TStreamReceiver *receiver, TDiskLoggingHost host,
                           std::unique_ptr<TVoiceRecorder> recorder, const TPcLogSettings &settings,
                           QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      FServices(services), FShell(shell), FComms(comms), FReceiver(receiver),
      FRecorder(std::move(recorder)),
      FCommands(comms, services, std::move(host), *FRecorder, settings)
{
    // With WA_DeleteOnClose, an accepted close destroys the window, so the destructor's clean-up
    // runs after closeEvent's.
    setObjectName(QStringLiteral("DiskLogging"));
    setAttribute(Qt::WA_DeleteOnClose);
    // AskName returns an empty optional on Cancel, which Rename turns into TRename::Cancelled.
    AskName = [this]() -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(this, DiskLoggingText("IDS_ENTERNAME"),
                                                   DiskLoggingText("IDS_FILEEXTAUTOMATIC"),
                                                   QLineEdit::Normal, QString(), &ok);
        return ok ? std::optional<QString>(text) : std::nullopt;
    };

    // Three rows: file name, size and location. Column 0 holds the bold labels, column 1 the
    // values, and column 2 of row 0 the rename button.
    Grid = new QTableWidget(3, 3, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->horizontalHeader()->hide();
    Grid->verticalHeader()->hide();
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Grid->setColumnWidth(0, 70);
    Grid->setColumnWidth(1, 260);
    Grid->setColumnWidth(2, 35);
    // Only columns 0 and 1 get items. ShowFile writes into the column 1 items, so they must exist
    // before it is first called.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 2; ++col)
            Grid->setItem(row, col, new QTableWidgetItem);
    // Fixed width of 370 (the column widths plus 5) and a height of three rows plus 4. With the
    // scroll bars off, all of the grid always shows.
    Grid->setFixedSize(70 + 260 + 35 + 5, Grid->rowHeight(0) * 3 + 4);
    Rename_Btn = new QPushButton(QStringLiteral("[...]"), this);
    Rename_Btn->setObjectName(QStringLiteral("Rename_Btn"));
    Grid->setCellWidget(0, 2, Rename_Btn);

    auto button = [this](const char *name) {
        auto *b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    Start_Btn = button("Start_Btn");
    Stop_Btn = button("Stop_Btn");
    Graph_Btn = button("Graph_Btn");
    NewFile_Btn = button("NewFile_Btn");
    Filter_Btn = button("Filter_Btn");
    // Reached by F8 and the automatic filter only.
    Filter_Btn->hide();
    auto check = [this](const char *name) {
        auto *c = new QCheckBox(this);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    AutoFilter_CheckBox = check("AutoFilter_CheckBox");
    LogContinuous_CheckBox = check("LogContinuous_CheckBox");
    VoiceTagging_CheckBox = check("VoiceTagging_CheckBox");
    VoiceTagging_GroupBox = new QGroupBox(this);
    VoiceTagging_GroupBox->setObjectName(QStringLiteral("VoiceTagging_GroupBox"));
    Record_VoiceTag = new QPushButton(VoiceTagging_GroupBox);
    Record_VoiceTag->setObjectName(QStringLiteral("Record_VoiceTag"));
    Stop_VoiceTag = new QPushButton(VoiceTagging_GroupBox);
    Stop_VoiceTag->setObjectName(QStringLiteral("Stop_VoiceTag"));
    auto *voiceLayout = new QHBoxLayout(VoiceTagging_GroupBox);
    voiceLayout->addWidget(Record_VoiceTag);
    voiceLayout->addWidget(Stop_VoiceTag);
    Status_Label = new QLabel(this);
    Status_Label->setObjectName(QStringLiteral("StatusBar1"));
    Status_Label->setFrameShape(QFrame::StyledPanel);

    auto *buttons = new QHBoxLayout;
    // Filter_Btn sits in the row even though it is hidden.
    for (QPushButton *b : {Start_Btn, Stop_Btn, Graph_Btn, NewFile_Btn, Filter_Btn})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Grid);
    layout->addLayout(buttons);
    layout->addWidget(AutoFilter_CheckBox);
    layout->addWidget(LogContinuous_CheckBox);
    layout->addWidget(VoiceTagging_CheckBox);
    layout->addWidget(VoiceTagging_GroupBox);
    layout->addWidget(Status_Label);
    // The window's size follows its size hint. That is why UpdateVoiceButtons calls adjustSize and
    // resizeEvent keeps the window on screen.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Retranslate needs every widget above to exist, because it reads their object names.
    Retranslate();

    connect(Rename_Btn, &QPushButton::clicked, this, &TDiskLogging::GridButtonClick);
    // Each button goes through FunctionKey, exactly like its function key, so the buttons are
    // refreshed the same way.
    connect(Start_Btn, &QPushButton::clicked, this, [this] { FunctionKey(2); });
    connect(Stop_Btn, &QPushButton::clicked, this, [this] { FunctionKey(3); });
    connect(Graph_Btn, &QPushButton::clicked, this, [this] { FunctionKey(5); });
    connect(NewFile_Btn, &QPushButton::clicked, this, [this] { FunctionKey(7); });
    connect(Filter_Btn, &QPushButton::clicked, this, [this] { FunctionKey(8); });
    connect(Record_VoiceTag, &QPushButton::clicked, this, [this] { FunctionKey(12); });
    connect(Stop_VoiceTag, &QPushButton::clicked, this, [this] { FunctionKey(12); });

    // The boxes are filled before the clicked signals are connected. clicked fires only on user
    // clicks, so setting them here writes nothing back to the settings.
    AutoFilter_CheckBox->setChecked(FCommands.AutoFilter());
    LogContinuous_CheckBox->setChecked(FCommands.LogContinuous());
    VoiceTagging_CheckBox->setChecked(FCommands.VoiceTagging());
    connect(AutoFilter_CheckBox, &QCheckBox::clicked, this,
            [this](bool on) { FCommands.SetAutoFilter(on); });
    connect(LogContinuous_CheckBox, &QCheckBox::clicked, this,
            [this](bool on) { FCommands.SetLogContinuous(on); });
    connect(VoiceTagging_CheckBox, &QCheckBox::clicked, this, [this](bool on) {
        FCommands.SetVoiceTagging(on);
        UpdateVoiceButtons();
    });

    TPcLogHooks &hooks = FCommands.Writer().Hooks;
    // Writer hooks: status and file changes update the labels and buttons directly.
    hooks.Status = [this](TPcLogHooks::TStatus status) { ShowStatus(status); };
    hooks.FileChanged = [this](const QString &path) {
        ShowFile(path);
        UpdateButtons();
    };
    FCommands.VoiceChanged = [this] { UpdateVoiceButtons(); };
    // The chain switches the source and closes this window: never from inside the stream's
    // handler that is still using the writer.
    hooks.FilterAndRescan = [this](const QString &) {
        // The single shot is queued on this window, so it is dropped if the window is destroyed
        // before it runs.
        QTimer::singleShot(0, this, [this] {
            FCommands.StopVoiceClip();
            FCommands.FilterAndRescan();
        });
    };
    // The failure is shown after the writer's current call has returned, so no dialog opens from
    // inside it.
    hooks.Failed = [this] { QTimer::singleShot(0, this, [this] { ReportError(); }); };
    // Both chains end by calling this.
    FCommands.CloseWindow = [this] { close(); };
    FCommands.Owner = this;

    // Each sample the receiver gets is logged through the writer. The destructor clears this
    // again.
    if (FReceiver)
        FReceiver->Receivers.LogSample = [this] { FCommands.Writer().LogSample(); };

    // Every 5000 ms the open file is flushed, and the size shown is updated only when the flush
    // succeeds.
    FSizeTimer.setInterval(5000);
    connect(&FSizeTimer, &QTimer::timeout, this, [this] {
        // The size shown is what is on the disk.
        if (FComms.LogFileOpen && FCommands.Writer().Flush())
            ShowFile(FComms.LogFilePath);
    });
    FSizeTimer.start();

    TMessageHub &hub = TMessageHub::Instance();
    connect(&hub, &TMessageHub::NoComms, this, [this] {
        Status_Label->setText(DiskLoggingText("IDS_WAITINGCOMMS"));
        FWaitingForComms = true;
    });
    // Samples arrive while logging is off (the set-up read kept it from starting, or the user
    // stopped it): the status says what logging does, never still "Waiting for comms".
    connect(&hub, &TMessageHub::NewSample, this, [this] {
        // Only the "Waiting for comms" text left by NoComms or the constructor is replaced.
        // ShowStatus clears FWaitingForComms, so later samples change nothing.
        if (FWaitingForComms && !FComms.LoggingOn)
            ShowStatus(TPcLogHooks::TStatus::Stopped);
    });
    // ShowFile is called again because its tooltip and size text are translated too.
    connect(&hub, &TMessageHub::LanguageChanged, this, [this] {
        Retranslate();
        ShowFile(FComms.LogFileOpen ? FComms.LogFilePath : QString());
    });

    // Marks disk logging as on. closeEvent sets it back to 0 only when the user confirms closing
    // while live.
    if (GlobalVariables)
        GlobalVariables->Options.SetDiskLogging(1);
    // At the right edge of the screen, below the main window, unless the user put it elsewhere.
    QRect place(0, 0, sizeHint().width(), sizeHint().height());
    // For example, with an available area whose right edge is at x 1919 and a width of 400, the
    // left edge goes to 1519 and the top to the bottom of the main window's frame. A stored
    // placement replaces this default.
    if (FShell && FShell->MainWidget()) {
        const QWidget *main = FShell->MainWidget();
        const QRect area = main->screen() ? main->screen()->availableGeometry() : QRect();
        place.moveTopLeft(QPoint(area.right() - place.width(), main->frameGeometry().bottom()));
        // The default is the frame's place; the settings keep the client area.
        place = FShell->ReadWindowPlacement(QStringLiteral("Disk Logging"),
                                            ClientForFrame(*this, place));
    }
    // Only the top-left corner of the placement is used; the size is fixed by the layout.
    setGeometry(QRect(place.topLeft(), size()));

    // When logging already runs, the file is shown at once. The status says "Waiting for comms"
    // until the writer reports or a sample arrives.
    if (FComms.LoggingOn)
        ShowFile(FComms.LogFilePath);
    Status_Label->setText(DiskLoggingText("IDS_WAITINGCOMMS"));
    UpdateButtons();
    UpdateVoiceButtons();
    // Registers this window as the services' disk logging window. closeEvent and the destructor
    // clear it again.
    FServices.PcLogging.DiskLogging = this;
}

TDiskLogging::~TDiskLogging()
{
    // The entry is cleared only if it still points here, so a newer window's entry is left alone.
    if (FServices.PcLogging.DiskLogging == this)
        FServices.PcLogging.DiskLogging = nullptr;
    if (FReceiver)
        FReceiver->Receivers.LogSample = nullptr;
    // Nothing is written while the window does not exist.
    FCommands.Writer().Hooks = {};
    // The writer stops after its hooks are cleared, so nothing it reports reaches this window
    // while it is being destroyed.
    if (FComms.LoggingOn)
        FCommands.Writer().Stop();
    FCommands.StopVoiceClip();
    // Lets the shell give the navigator to whichever window is active now.
    if (FShell)
        FShell->LinkActiveWindowNavigator();
}

// Each call puts new label widgets in column 0; the table deletes the ones they replace.
void TDiskLogging::Retranslate()
{
    setWindowTitle(DiskLoggingText("Caption"));
    const char *labels[] = {"IDS_FILENAME", "IDS_SIZE", "IDS_LOCATION"};
    for (int row = 0; row < 3; ++row) {
        auto *label = new QLabel(Bold(DiskLoggingText(labels[row])));
        label->setTextFormat(Qt::RichText);
        Grid->setCellWidget(row, 0, label);
    }
    // Object names serve as text ids, so "Start_Btn" picks up the text "Start F2".
    for (QWidget *w : std::initializer_list<QWidget *>{Start_Btn, Stop_Btn, Graph_Btn, NewFile_Btn,
                                                       Record_VoiceTag, Stop_VoiceTag})
        static_cast<QPushButton *>(w)->setText(DiskLoggingText(w->objectName().toLatin1()));
    // Two texts on two lines. The "&&" in them shows a single literal ampersand on the button.
    Filter_Btn->setText(DiskLoggingText("Filter_Btn1") + QLatin1Char('\n') +
                        DiskLoggingText("Filter_Btn2"));
    for (QCheckBox *c : {AutoFilter_CheckBox, LogContinuous_CheckBox, VoiceTagging_CheckBox})
        c->setText(DiskLoggingText(c->objectName().toLatin1()));
    VoiceTagging_GroupBox->setTitle(DiskLoggingText("VoiceTagging_GroupBox"));
}

// An empty path clears all three values and leaves the tooltip with only the label. For a missing
// file, a size of -1 is passed to FormatLogFileSize.
void TDiskLogging::ShowFile(const QString &path)
{
    if (path.isEmpty()) {
        for (int row = 0; row < 3; ++row)
            Grid->item(row, 1)->setText(QString());
        setToolTip(DiskLoggingText("IDS_FILENAME") + QStringLiteral(": "));
        return;
    }
    const QFileInfo info(path);
    Grid->item(0, 1)->setText(info.fileName());
    Grid->item(1, 1)->setText(FormatLogFileSize(info.exists() ? info.size() : -1,
                                                DecimalSeparator(), DiskLoggingText("IDS_BYTES")));
    Grid->item(2, 1)->setText(info.absolutePath());
    setToolTip(DiskLoggingText("IDS_FILENAME") + QStringLiteral(": ") + info.fileName());
}

// The tooltip is cleared because a CannotWrite error puts the failing path there. Any new status
// replaces that error text.
void TDiskLogging::ShowStatus(TPcLogHooks::TStatus status)
{
    FWriting = status == TPcLogHooks::TStatus::Logging;
    FWaitingForComms = false;
    Status_Label->setToolTip(QString());
    switch (status) {
    case TPcLogHooks::TStatus::Logging:
        Status_Label->setText(DiskLoggingText("IDS_LOGGING"));
        break;
    case TPcLogHooks::TStatus::WaitingForMovement:
        Status_Label->setText(DiskLoggingText("IDS_WAITINGMOVE"));
        break;
    case TPcLogHooks::TStatus::Stopped:
        Status_Label->setText(DiskLoggingText("IDS_STOPPED"));
        break;
    }
    UpdateButtons();
    UpdateVoiceButtons();
}

// The buttons follow only LoggingOn. Graph and Filter also need their modules, and their tooltips
// say what is missing.
void TDiskLogging::UpdateButtons()
{
    const bool logging = FComms.LoggingOn;
    Start_Btn->setEnabled(!logging);
    NewFile_Btn->setEnabled(!logging);
    Stop_Btn->setEnabled(logging);
    Graph_Btn->setEnabled(!logging && FCommands.GraphAvailable());
    Graph_Btn->setToolTip(FCommands.GraphHint());
    Filter_Btn->setEnabled(!logging && FCommands.FilterAvailable());
    Filter_Btn->setToolTip(FCommands.FilterHint());
    Rename_Btn->setEnabled(!logging);
}

// The group shows only while tagging is on, and Record and Stop swap according to RecordVisible.
void TDiskLogging::UpdateVoiceButtons()
{
    VoiceTagging_GroupBox->setVisible(FCommands.VoiceTagging());
    Record_VoiceTag->setVisible(FCommands.RecordVisible());
    Stop_VoiceTag->setVisible(!FCommands.RecordVisible());
    // A clip is only started by a logged line, so Record waits for the vehicle to move.
    const bool writing =
        FComms.LogFileOpen && Status_Label->text() == DiskLoggingText("IDS_LOGGING");
    const bool device = FRecorder->Available();
    Record_VoiceTag->setEnabled(device && writing);
    const QString unavailable = FRecorder->UnavailableText();
    Record_VoiceTag->setToolTip(device                  ? QString()
                                : unavailable.isEmpty() ? DiskLoggingText("IDS_NOAUDIOINPUT")
                                                        : unavailable);
    // Showing or hiding buttons changes the fixed size, so the window is resized to fit.
    adjustSize();
}

namespace
{
// The system's reason on a line of its own, when it gave one.
QString Reason(const QString &reason)
{
    // "Disk full" becomes a newline followed by "Disk full"; an empty reason adds nothing.
    return reason.isEmpty() ? QString() : QLatin1Char('\n') + reason;
}
} // namespace

// Shows the writer's last error. With no error it returns before refreshing the buttons.
void TDiskLogging::ReportError()
{
    TPcLogWriter &w = FCommands.Writer();
    switch (w.LastError()) {
    case TPcLogError::None:
        return;
    case TPcLogError::CannotCreateFolder:
        Notifier().ShowError(DiskLoggingText("IDS_CANTCREATEDIR") + QLatin1Char('\n') +
                             w.ErrorDetail());
        break;
    case TPcLogError::CannotCreateFile:
        ShowFile(QString());
        // The message reads "Unable to create <detail> - <step>" followed by the reason on its own
        // line.
        Notifier().ShowError(DiskLoggingText("IDS_CANTCREATE") + QLatin1Char(' ') +
                             w.ErrorDetail() + QStringLiteral(" - ") +
                             QString::number(w.ErrorStep()) + Reason(w.ErrorReason()));
        break;
    case TPcLogError::CannotAppend:
        ShowFile(QString());
        Notifier().ShowError(DiskLoggingText("IDS_CANTAPPEND") + QLatin1Char(' ') +
                             w.ErrorDetail() + Reason(w.ErrorReason()));
        break;
    case TPcLogError::CannotWrite: {
        // Logging has stopped; the status keeps saying why until logging starts again.
        const QString name = QFileInfo(w.ErrorDetail()).fileName();
        Status_Label->setText(DiskLoggingText("IDS_CANTWRITE") + QLatin1Char(' ') + name +
                              QStringLiteral(": ") + w.ErrorReason());
        Status_Label->setToolTip(w.ErrorDetail());
        Notifier().ShowError(DiskLoggingText("IDS_CANTWRITE") + QLatin1Char(' ') + w.ErrorDetail() +
                             Reason(w.ErrorReason()));
        break;
    }
    }
    UpdateButtons();
}

// Returns true when the key was handled. 5 and 8 return without refreshing the buttons, because
// their chains end by closing the window. 12 returns false while voice tagging is off.
bool TDiskLogging::FunctionKey(int number)
{
    switch (number) {
    case 2:
        FCommands.ResumeLogging();
        break;
    case 3:
        FCommands.StopLogging();
        break;
    case 5:
        FCommands.GraphLastFile();
        return true;
    case 7:
        FCommands.NewFile();
        break;
    case 8:
        FCommands.FilterAndRescan();
        return true;
    case 12:
        if (!FCommands.VoiceTagging())
            return false;
        FCommands.ToggleVoiceTag();
        UpdateVoiceButtons();
        return true;
    default:
        return false;
    }
    UpdateButtons();
    UpdateVoiceButtons();
    return true;
}

// While logging, no name dialog opens at all. Refused and Cancelled results show nothing.
void TDiskLogging::GridButtonClick()
{
    if (FComms.LoggingOn)
        return;
    QString shown;
    switch (FCommands.Rename(AskName(), &shown)) {
    case TDiskLoggingCommands::TRename::Renamed:
        Notifier().ShowInfo(shown);
        break;
    case TDiskLoggingCommands::TRename::Invalid:
        Notifier().ShowError(shown);
        break;
    default:
        break;
    }
}

// In hiding mode the window is hidden and its position remembered, and it is shown again only if
// this method was the one that hid it. Otherwise it is just disabled or enabled.
void TDiskLogging::SetBlocked(bool block, bool hiding)
{
    if (hiding) {
        if (block && isVisible()) {
            FBlockedPos = pos();
            FBlockedHidden = true;
            hide();
        } else if (!block && FBlockedHidden) {
            FBlockedHidden = false;
            show();
            move(FBlockedPos);
        }
    } else {
        setEnabled(!block);
    }
}

// Twenty steps of 50 ms swap the window colour ten times over about a second. Events are processed
// while it waits so each change is painted, and the normal palette is restored at the end.
void TDiskLogging::Flash()
{
    const QPalette normal = palette();
    QPalette lit = normal;
    lit.setColor(QPalette::Window, normal.color(QPalette::Highlight));
    raise();
    for (int blink = 0; blink < 20; ++blink) {
        setPalette(blink % 2 == 0 ? lit : normal);
        const QDeadlineTimer wait(50);
        while (!wait.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, int(wait.remainingTime()));
    }
    setPalette(normal);
}

// FQuiet skips the confirmation question in closeEvent for this one close.
void TDiskLogging::CloseQuietly()
{
    FQuiet = true;
    close();
    FQuiet = false;
}

void TDiskLogging::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The window sizes itself to its texts, which are longer in French and Italian and grow
    // with the status: placed at the screen's right edge it would run off it.
    if (isVisible())
        KeepOnScreen(*this);
}

// The window is kept on screen on every show. Snapping is attached only on the first show.
void TDiskLogging::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    KeepOnScreen(*this);
    if (FShownOnce)
        return;
    FShownOnce = true;
    if (FShell)
        FShell->AttachSnapping(this);
    // Showing the window starts a new file, unless a command session has the logger.
    if (!FComms.CommandSession)
        FunctionKey(7);
}

// A close is refused while a chain is busy. The question is asked only when the link is live, the
// close is not quiet, and the main window is not closing; any answer but Yes keeps the window
// open.
void TDiskLogging::closeEvent(QCloseEvent *event)
{
    if (FCommands.Busy) {
        event->ignore();
        return;
    }
    const TDiskLoggingHost &host = FCommands.Host();
    const bool live = host.Live ? host.Live() : false;
    const bool mainClosing = host.MainClosing && host.MainClosing();
    if (!FQuiet && live && !mainClosing) {
        const TAnswer answer =
            Notifier().Ask(DiskLoggingText("IDS_CLOSEWARNING") + QLatin1Char('\n') +
                               DiskLoggingText("IDS_CONFIRMATION"),
                           TQuestionButtons::YesNo, TAnswer::No);
        if (answer != TAnswer::Yes) {
            event->ignore();
            return;
        }
        if (GlobalVariables)
            GlobalVariables->Options.SetDiskLogging(0);
    }
    if (FComms.LoggingOn)
        FCommands.Writer().Stop();
    FCommands.StopVoiceClip();
    if (FShell)
        FShell->WriteWindowPlacement(QStringLiteral("Disk Logging"), geometry());
    FServices.PcLogging.DiskLogging = nullptr;
    event->accept();
}

// Ctrl+F4 closes through closeEvent, so the same checks apply. It needs Ctrl alone; other keys go
// to QWidget.
void TDiskLogging::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F4 && event->modifiers() == Qt::ControlModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
