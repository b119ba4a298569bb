// The main window's commands (menu and toolbar handlers) and the small service routines other
// windows call. Loading and saving run through the file routines window.
#include "core/files/FileFormats.h"
#include "core/model/GlobalVariables.h"
#include "core/numeric/MathsFunctions.h"
#include "core/settings/RegistryRoutines.h"
#include "core/settings/SettingsSections.h"
#include "core/shell/CoreServices.h"
#include "core/shell/EditionLayout.h"
#include "core/shell/InstanceMessages.h"
#include "core/shell/OperationBusy.h"
#include "core/ui/FileRoutinesWindow.h"
#include "core/ui/MainTexts.h"
#include "core/ui/MainWindow.h"
#include "link/LiveValues.h"
#include "platform/MessageHub.h"
#include "platform/Notifier.h"
#include "platform/NumberFormat.h"
#include "platform/SettingsStore.h"
#include "platform/widgets/ProgressToolbar.h"
#include "seams/Services.h"

#include <QProgressBar>
#include <QWidget>

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

Q_DECLARE_LOGGING_CATEGORY(lcMain)

void TMain::Load_ItemClick(int tag)
{
    TGlobalVariables *model = GlobalVariables;
    // A load or save under way lets events through its progress display; a second one
    // started from there would run inside it.
    if (!model || TFileRoutinesWindow::OperationRunning())
        return;
    // With lap timing open the circuit map is its overlay, whatever the source.
    if (tag == 5 && FServices.LapTiming.LoadOverlayTrack) {
        FServices.LapTiming.LoadOverlayTrack();
        return;
    }
    LoadRequested = true;
    if (model->RealTimeMode)
        Source_ItemClick(Source_Item);
    LoadRequested = false;
    if (model->RealTimeMode)
        return; // the switch to files did not happen

    if (tag == LoadIntoRepGenTag) {
        // The report generator's own load: the working copy only, nothing appended.
        TFileRoutinesWindow::Ensure(*this, FServices.Graph)->LoadFile(0, true, false, false, false);
        return;
    }
    QString slot0;
    model->FileData.GetFileName(0, slot0);
    if (tag == 0 && slot0.isEmpty())
        return; // nothing to append to
    if (TGraphMenuService *graph = FServices.Graph.Menu) {
        graph->LoadRunSlot(tag, true, true);
        return;
    }
    TFileRoutinesWindow *routines = TFileRoutinesWindow::Ensure(*this, FServices.Graph);
    if (tag == 0)
        routines->LoadFile(1, true, true, false, true);
    else
        routines->LoadRun(1, true);
}

void TMain::ppSave_Item2Click(int tag)
{
    TGlobalVariables *model = GlobalVariables;
    if (!model || TFileRoutinesWindow::OperationRunning())
        return;
    if (model->RealTimeMode)
        Source_ItemClick(Source_Item);
    if (model->RealTimeMode)
        return;
    // The smoother works on the main run alone; a compare run's save saves that compare run.
    TKalmanFilterService *smoother = FServices.Graph.KalmanFilter;
    if (smoother && tag == 1) {
        smoother->SaveFilteredFile();
        return;
    }
    TFileRoutinesWindow::Ensure(*this, FServices.Graph);
    if (TGraphMenuService *graph = FServices.Graph.Menu) {
        // The graph's channel settings go into the data model without the configuration
        // reloading them meanwhile.
        FServices.Config.SuppressGraphSettingsLoad = true;
        graph->StoreChannelSettings();
        FServices.Config.SuppressGraphSettingsLoad = false;
        graph->StoreTrackOffsets(tag);
    }
    KVO_File_Routines->SaveRun(tag);
}

void TMain::ppNotepad_ItemClick()
{
    // The main run's file in its own folder, not its bare name in the working folder.
    QString current = GlobalVariables ? CurrentFilePath(GlobalVariables->FileData, 1) : QString();
    if (current.isEmpty())
        current = TFileRoutinesWindow::LastFolder();
    const QString picked = QFileDialog::getOpenFileName(
        this, *MainItemCaption(QStringLiteral("ppNotepad_Item2")), current,
        FileFilter(FLayout.NotepadFormats, FLayout.Edition, true));
    if (!picked.isEmpty())
        OpenTextFile(picked);
}

void TMain::OpenTextFile(const QString &path)
{
    // The desktop's own text editor stands where the system editor was started.
    if (!OpenInTextEditor || !OpenInTextEditor(path))
        Notifier().ShowWarning(MainText("IDS_CANNOTOPEN") + QLatin1Char('\n') + path);
}

void TMain::Notepad_ItemClick()
{
    QString error;
    const QString path =
        NewEmptyTextFile(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                             QStringLiteral("/Notes"),
                         &error);
    if (path.isEmpty()) {
        Notifier().ShowError(MainText("IDS_CANTCREATENOTE") + QLatin1Char('\n') + error);
        return;
    }
    OpenTextFile(path);
}

bool OpenWithDesktopTextEditor(const QString &path)
{
    // xdg-open starts and returns even when nothing opens text files, so ask the desktop's
    // own list first; where that tool is missing, the opener's answer is all there is.
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/plain")});
    if (query.waitForStarted(2000)) {
        if (!query.waitForFinished(3000)) {
            query.kill();
            query.waitForFinished(1000);
        } else if (query.exitCode() == 0 && query.readAllStandardOutput().trimmed().isEmpty()) {
            return false;
        }
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString NewEmptyTextFile(const QString &folder, QString *error)
{
    if (!QDir().mkpath(folder)) {
        *error = folder;
        return {};
    }
    // A fresh name every time: an earlier note is never handed over as the new empty one.
    for (int n = 1; n < 10000; ++n) {
        const QString path =
            folder + QStringLiteral("/Note %1.txt").arg(n, 3, 10, QLatin1Char('0'));
        if (QFileInfo(path).exists() || QFileInfo(path).isSymLink())
            continue;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        if (QFileInfo(path).exists() || QFileInfo(path).isSymLink())
            continue; // made meanwhile by someone else
        *error = path + QLatin1Char('\n') + file.errorString();
        return {};
    }
    *error = folder;
    return {};
}

void TMain::SetSpeedUnitFromMenu(int unit)
{
    // A run being loaded is converted in the units it started with.
    if (FServices.Units && !TFileRoutinesWindow::OperationRunning())
        FServices.Units->SetSpeedUnit(unit);
}

void TMain::SetDistanceUnitFromMenu(int unit)
{
    if (FServices.Units && !TFileRoutinesWindow::OperationRunning())
        FServices.Units->SetDistanceUnit(unit);
}

void TMain::WideScreen_ItemClick()
{
    if (GlobalVariables && FServices.Units)
        FServices.Units->SetWideScreen(!GlobalVariables->Options.WideScreen);
}

void TMain::AutoGenerateBodyAngleChannelsClick()
{
    if (FServices.Units)
        FServices.Units->SetAutoGenerateBodyAngle(AutoGenerateBodyAngleChannels->isChecked());
}

QString TMain::DefaultManualPath() const
{
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(ManualRelativePath(FLayout.Edition, FSettings.Language));
}

void TMain::UpdateManualItem()
{
    // The build renders the manual into the Documents folder beside the program; a copy of the
    // program without it keeps the item greyed out rather than offering a missing file. Only
    // read here; the command itself writes the default place when it is missing.
    const TSettingValue stored = SettingsStore::Read(Sections::Manual, u"Location");
    const QString path = stored.Kind == TSettingKind::Text && !stored.Text.isEmpty()
                             ? stored.Text
                             : DefaultManualPath();
    Manual_Item->setEnabled(QFileInfo::exists(path));
}

void TMain::Manual_ItemClick()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    QString path = DefaultManualPath();
    TRegistryRoutines::ReadWriteString(Sections::Manual, u"Location", true, RegRead, path);
    if (!QFileInfo::exists(path)) {
        Notifier().ShowInfo(MainText("IDS_MANUALMISSING") + QLatin1Char('\n') + path);
        const QString picked = AskForManual
                                   ? AskForManual(programFolder)
                                   : QFileDialog::getOpenFileName(
                                         this, *MainItemCaption(QStringLiteral("Manual_Item")),
                                         programFolder, QStringLiteral("Adobe PDF Files (*.pdf)"));
        if (picked.isEmpty())
            return;
        path = picked;
        TRegistryRoutines::ReadWriteString(Sections::Manual, u"Location", true, RegWrite, path);
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        Notifier().ShowWarning(MainText("IDS_CANNOTOPEN") + QLatin1Char('\n') + path);
}

void TMain::OpenHandedOverFile(const QString &joinedPath)
{
    if (joinedPath.isEmpty())
        return;
    TGlobalVariables *model = GlobalVariables;
    if (model && model->RealTimeMode)
        Source_ItemClick(Source_Item);
    const THandOverFile file = SplitHandOver(joinedPath);
    switch (HandOverKindOf(file.Name)) {
    case THandOverKind::LoggedData: {
        // A load or save under way would be entered a second time from its own progress
        // display, and a logger exchange keeps the source live; the handed-over file waits
        // until they have ended. Named to the load only once that load can run: a name left
        // waiting would be opened, without asking, by whatever load the user starts next.
        if (OperationBusy || TFileRoutinesWindow::OperationRunning() ||
            (model && model->RealTimeMode)) {
            QTimer::singleShot(250, this, [this, joinedPath] { OpenHandedOverFile(joinedPath); });
            return;
        }
        TFileRoutinesWindow::Ensure(*this, FServices.Graph)->PresetFile(file.Path, file.Name);
        qCDebug(lcMain).noquote() << "loading handed-over file:" << joinedPath;
        Load_ItemClick(1);
        // Nor is it left behind by a load that stopped short of reading it.
        if (KVO_File_Routines)
            KVO_File_Routines->Routines().FileInfo.NamePreset = false;
        break;
    }
    case THandOverKind::SplitLines:
        if (!FServices.Graph.LoadSplitFile(joinedPath))
            qCDebug(lcMain).noquote() << "no reader for split-line files:" << joinedPath;
        break;
    case THandOverKind::Text:
        OpenTextFile(joinedPath);
        break;
    case THandOverKind::Ignored:
        qCDebug(lcMain).noquote() << "handed-over file ignored:" << joinedPath;
        break;
    }
}

void TMain::ShowRunTime()
{
    // The Kalman filter and the body-angle creator changed the run under the graph's feet.
    if (FServices.Graph.Menu)
        FServices.Graph.Menu->LoadRunSlot(1, false, true);
    ShowRunTimeLabel();
}

void TMain::ShowRunTimeLabel()
{
    TGlobalVariables *model = GlobalVariables;
    if (!model)
        return;
    QString name;
    model->FileData.GetFileName(0, name);
    QString text = MainText("IDS_RUNTIME") + QLatin1Char(' ');
    if (!name.isEmpty()) {
        const int count = model->FileData.GetSampleCount(0);
        std::string value;
        AppendFixed(value, model->GetChannelValue(107, 0, count - 1), 2);
        text += QString::fromStdString(value);
    }
    Source_Label2->setText(text);
}

void TMain::RecalcCentreLineDeviation()
{
    TGlobalVariables *model = GlobalVariables;
    if (!model)
        return;
    TMathsFunctions maths(*model);
    auto hasFile = [model](int slot) {
        QString name;
        model->FileData.GetFileName(slot, name);
        return !name.isEmpty() && model->FileData.GetSampleCount(slot) > 0;
    };
    if (hasFile(0))
        maths.CalcCentreLineDeviation(false, 0);
    if (TGraphMenuService *graph = FServices.Graph.Menu)
        graph->RecalcCentrelineDeviation();
    else if (hasFile(1))
        maths.CalcCentreLineDeviation(false, 1);
}

void TMain::SetGateWidth(const QString &text)
{
    TGlobalVariables *model = GlobalVariables;
    const QStringView typed = QStringView(text).trimmed();
    const auto value = ParseDouble(typed);
    if (!model || !value)
        return;
    // The editors are filled with the width rounded to two decimals and hand that text back when
    // the user accepts it untouched. Storing it would move the width nobody changed: 25 m shows
    // as "82.02" ft, which is 24.9997 m; 10 ft typed earlier is 3.048 m and shows as "3.05".
    QString shown;
    GateWidthCaption(&shown);
    if (typed == shown)
        return;
    double metres = *value;
    if (model->UnitsOfMeasurement.DistanceUnit == DistanceFeet)
        metres *= model->Constants.MetresPerFoot;
    model->SplitInfo.GateWidth = metres;
    TRegistryRoutines::ReadWriteFloat(Sections::LapTiming, u"Gate Width", true, RegWrite, metres);
}

QString TMain::GateWidthCaption(QString *valueText) const
{
    TGlobalVariables *model = GlobalVariables;
    const bool feet = model && model->UnitsOfMeasurement.DistanceUnit == DistanceFeet;
    if (valueText && model) {
        std::string value;
        AppendFixed(value,
                    feet ? model->SplitInfo.GateWidth / model->Constants.MetresPerFoot
                         : model->SplitInfo.GateWidth,
                    2);
        *valueText = QString::fromStdString(value);
    }
    return MainText("IDS_GATEWIDTH") + (feet ? QStringLiteral(" (f)") : QStringLiteral(" (m)"));
}

QString TMain::MaxSplitsCaption() const
{
    const int n = GlobalVariables ? GlobalVariables->Constants.NumberOfSplits : 0;
    return MainText("IDS_SETMAXSPLITS") + QStringLiteral(" - ") + QString::number(n);
}

void TMain::AskMaxSplits()
{
    if (!GlobalVariables)
        return;
    bool ok = false;
    const QString text =
        QInputDialog::getText(this, MainText("IDS_SETMAXSPLITS"), QString(), QLineEdit::Normal,
                              QString::number(GlobalVariables->Constants.NumberOfSplits), &ok);
    if (ok)
        GlobalVariables->SetNumberOfSplits(text);
}

namespace
{
bool HasFile(int slot)
{
    return GlobalVariables && GlobalVariables->FileData.GetSampleCount(slot) > 0;
}
} // namespace

void TMain::UpdateFeatureItems()
{
    auto enable = [this](const char *name, bool on) {
        for (QAction *a : findChildren<QAction *>(QLatin1String(name)))
            a->setEnabled(on);
    };
    const bool logger = FLayout.HasLoggerCommands;
    // Some commands belong to one data source only.
    const bool files = !(GlobalVariables && GlobalVariables->RealTimeMode);
    const TGraphSeams &graph = FServices.Graph;
    const bool utilities = FServices.Config.UtilityWindows != nullptr;
    // Lap timing has the samples and the port to itself while it is open, through a source
    // switch too: a report generator opened then would get no sample, and the terminal or a
    // set-up read would take the port from the running lap.
    const bool free = !FServices.LapTiming.Open();
    enable("Graph_Item", free && bool(graph.CreateMenu));
    enable("ppRepGen_Item", free && bool(FServices.Report.CreateRepGen));
    enable("ppKalman_Item", free && files && bool(graph.CreateKalmanFilter));
    enable("DeviationSetup_Item", bool(graph.CreateDeviationSetup));
    enable("BodyChannel_Item", files && bool(graph.RunBodyAngleChannels));
    enable("RadiusOfTurn_Item", bool(graph.ShowRadiusOfTurn));
    enable("MemStore_Item", bool(FServices.Report.ShowMemStore));
    enable("NewWindow_Item", free && !files && FServices.Live.Windows != nullptr);
    enable("LoadConfig_Item", FServices.Config.Files != nullptr);
    enable("SaveConfig_Item", FServices.Config.Files != nullptr);
    // The logger summary needs a summary read of the logger's set-up.
    enable("Summary_Item",
           utilities && (files || FServices.Config.UtilityWindows->LoggerSummaryAvailable()));
    enable("About_Item", utilities);
    enable("KML_Export_Item", files && utilities);
    enable("ppExportAutoRoute_Item", files && utilities);
    enable("Import_Item", files && utilities);
    enable("DAXOSetup_Item",
           free && logger && bool(FServices.Setup.CreateLoggerSetup) && HasLiveLink());
    const TPcLoggingSeams &pcLogging = FServices.PcLogging;
    enable("Terminal_Item", free && logger && bool(pcLogging.ShowTerminal) && HasLiveLink());
    enable("PCFileManager_Item", !files && bool(pcLogging.ShowDiskLogging));
    enable("Internet_Item", !files && FLayout.Edition != 4 && bool(pcLogging.ShowInternetSettings));
    enable("TelemetryMode_Item", HasLiveLink());
    FCommands.UpdateEnabled(files);
}

void TMain::Terminal_ItemClick()
{
    TGlobalVariables *model = GlobalVariables;
    if (!model || FLayout.Edition == 4 || !FServices.PcLogging.ShowTerminal)
        return;
    if (!model->RealTimeMode)
        Source_ItemClick(Source_Item);
    if (model->RealTimeMode)
        FServices.PcLogging.ShowTerminal();
}

void TMain::PCFileManager_ItemClick()
{
    if (FServices.PcLogging.ShowDiskLogging)
        FServices.PcLogging.ShowDiskLogging();
}

void TMain::Internet_ItemClick()
{
    if (FLayout.Edition != 4 && FServices.PcLogging.ShowInternetSettings)
        FServices.PcLogging.ShowInternetSettings();
    // The tick follows the connection type, whatever the click did to it.
    auto *item = findChild<QAction *>(QStringLiteral("Internet_Item"));
    if (item && GlobalVariables)
        item->setChecked(GlobalVariables->InternetDetails.ConnectionType != 0);
}

void TMain::TelemetryMode_ItemClick()
{
    // The action has toggled its tick already.
    const bool on = TelemetryMode_Item->isChecked();
    if (Comms)
        Comms->StreamReady = on ? 1 : 0;
    TRegistryRoutines::ReadWriteBool(Sections::Options, u"Telemetry Mode", false, RegWrite, on);
}

void TMain::Graph_ItemClick()
{
    TGlobalVariables *model = GlobalVariables;
    TGraphSeams &graph = FServices.Graph;
    // Opening the graph only reads the runs: a report run reading them too lets it.
    if (!model || !graph.CreateMenu || TFileRoutinesWindow::RunsChanging())
        return;
    if (model->RealTimeMode)
        Source_ItemClick(Source_Item);
    CreateGraphModule(nullptr);
    if (graph.Menu)
        graph.Menu->ShowGraph();
}

void TMain::CreateGraphModule(QWidget *owner)
{
    TGraphSeams &graph = FServices.Graph;
    if (graph.Menu)
        return;
    // Making the module takes a moment; the progress bar says what the wait is.
    FProgress->ShowToolbar(true);
    FProgress->SetLabel(TProgressLabel::Title, MainText("IDS_LOADINGGRAPHMODULE"));
    FProgress->SetLabel(TProgressLabel::Detail2, MainText("IDS_PLEASEWAIT"));
    FProgress->SetBar(50, 100);
    QCoreApplication::processEvents();
    graph.CreateMenu(owner);
    FProgress->ShowToolbar(false);
}

void TMain::ShowGraphRun(int startSample, int endSample, int runNumber)
{
    TGraphSeams &graph = FServices.Graph;
    if (!graph.CreateMenu)
        return;
    CreateGraphModule(this);
    if (graph.Menu)
        graph.Menu->GraphReportSection(startSample, endSample, runNumber);
}

void TMain::ppRepGen_ItemClick()
{
    TReportSeams &report = FServices.Report;
    if (!report.CreateRepGen)
        return;
    if (!report.RepGen) {
        FProgress->ShowToolbar(true);
        FProgress->SetLabel(TProgressLabel::Title, MainText("IDS_LOADINGREPGEN"));
        FProgress->SetLabel(TProgressLabel::Detail2, MainText("IDS_PLEASEWAIT"));
        QCoreApplication::processEvents();
        report.CreateRepGen(nullptr);
        FProgress->SetBar(50, 100);
        FProgress->ShowToolbar(false);
    }
    if (report.RepGen)
        report.RepGen->ShowRestored();
}

void TMain::ppKalman_ItemClick()
{
    TGraphSeams &graph = FServices.Graph;
    if (!GlobalVariables || GlobalVariables->RealTimeMode || !graph.CreateKalmanFilter ||
        TFileRoutinesWindow::OperationRunning())
        return;
    if (!graph.KalmanFilter)
        graph.CreateKalmanFilter(nullptr);
    if (graph.KalmanFilter)
        graph.KalmanFilter->Show();
}

void TMain::Summary_ItemClick()
{
    TUtilityWindowsService *utilities = FServices.Config.UtilityWindows;
    if (!utilities || (Comms && Comms->CommandSession) || !GlobalVariables)
        return;
    if (!GlobalVariables->RealTimeMode) {
        utilities->ShowFileSummary();
    } else if (!FServices.Source || !FServices.Source->PortChosen()) {
        Notifier().ShowInfo(MainText("IDS_SELECTCOMPORT"));
    } else {
        utilities->ShowLoggerSummary();
    }
}

void TMain::DAXOSetup_ItemClick()
{
    if (!FLayout.HasLoggerCommands || (Comms && Comms->CommandSession) || !GlobalVariables)
        return;
    if (!GlobalVariables->RealTimeMode)
        Source_ItemClick(Source_Item);
    if (!FServices.Source || !FServices.Source->PortChosen()) {
        Notifier().ShowInfo(MainText("IDS_SELECTCOMPORT"));
        return;
    }
    if (TLoggerSetupService *setup = FServices.Setup.EnsureLoggerSetup())
        setup->ReadSetup(ReadSetupForWindow);
}

void TMain::BodyChannel_ItemClick()
{
    if (!FServices.Graph.RunBodyAngleChannels || TFileRoutinesWindow::OperationRunning())
        return;
    if (!HasFile(0)) {
        Notifier().ShowInfo(MainText("IDS_NOFILELOADED"));
        return;
    }
    FServices.Graph.RunBodyAngleChannels(this, sender());
}

void TMain::ExportCommand(int which)
{
    TUtilityWindowsService *utilities = FServices.Config.UtilityWindows;
    if (!utilities || !GlobalVariables || GlobalVariables->RealTimeMode ||
        TFileRoutinesWindow::OperationRunning())
        return;
    if (which == 2) {
        utilities->ImportKML();
        return;
    }
    if (!HasFile(0)) {
        Notifier().ShowInfo(MainText("IDS_NOFILELOADED"));
        return;
    }
    if (which == 0)
        utilities->ShowKMLExportDialog(FServices.Graph.Menu != nullptr);
    else
        utilities->ShowAutoRoute();
}

void TMain::SetFileCommandsEnabled(bool enabled)
{
    // The menus' own items: disabling them disables their drop-downs and toolbar buttons. The
    // units go too: the run being loaded is converted in the units it started with.
    QList<QAction *> items = {Load_Item, Save_Item};
    for (const char *menu : {"ExportData_Menu", "Velocity_Item", "Distance_Item"}) {
        if (const QMenu *m = findChild<QMenu *>(QLatin1String(menu)))
            items.append(m->menuAction());
    }
    if (!enabled) {
        if (!FFileCommandStates.isEmpty())
            return;
        for (QAction *item : items) {
            if (!item)
                continue;
            FFileCommandStates.insert(item, item->isEnabled());
            item->setEnabled(false);
        }
        return;
    }
    for (auto it = FFileCommandStates.cbegin(); it != FFileCommandStates.cend(); ++it)
        it.key()->setEnabled(it.value());
    FFileCommandStates.clear();
}
