// The main window's commands (menu and toolbar handlers) and the small service routines other
// windows call. Loading and saving run through the file routines window.
#include "core/ConfigServices.h"
#include "core/GraphServices.h"
#include "core/ReportServices.h"
#include "core/SetupServices.h"
#include "core/model/GlobalVariables.h"
#include "core/settings/RegistryRoutines.h"
#include "core/settings/SettingsSections.h"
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

#include <QProgressBar>
#include <QWidget>

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLoggingCategory>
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
    LoadRequested = true;
    if (model->RealTimeMode)
        Source_ItemClick(Source_Item);
    LoadRequested = false;
    if (model->RealTimeMode)
        return; // the switch to files did not happen

    if (tag == LoadIntoRepGenTag) {
        // The report generator's own load: the working copy only, nothing appended.
        TFileRoutinesWindow::Ensure()->LoadFile(0, true, false, false, false);
        return;
    }
    QString slot0;
    model->FileData.GetFileName(0, slot0);
    if (tag == 0 && slot0.isEmpty())
        return; // nothing to append to
    if (GraphMenu) {
        GraphMenu->LoadRunSlot(tag, true, true);
        return;
    }
    TFileRoutinesWindow *routines = TFileRoutinesWindow::Ensure();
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
    if (KalmanFilter) {
        KalmanFilter->SaveFilteredFile();
        return;
    }
    TFileRoutinesWindow::Ensure();
    if (GraphMenu) {
        // The graph's channel settings go into the data model without the configuration
        // reloading them meanwhile.
        SuppressGraphSettingsLoad = true;
        GraphMenu->StoreChannelSettings();
        SuppressGraphSettingsLoad = false;
        GraphMenu->StoreTrackOffsets(tag);
    }
    KVO_File_Routines->SaveRun(tag);
}

void TMain::ppNotepad_ItemClick()
{
    // The main run's file in its own folder, not its bare name in the working folder.
    QString current = GlobalVariables ? CurrentFilePath(GlobalVariables->FileData, 1) : QString();
    if (current.isEmpty())
        current = TFileRoutinesWindow::LastFolder();
    const QString picked =
        QFileDialog::getOpenFileName(this, tr("Open In Notepad"), current, FLayout.NotepadFilter);
    if (!picked.isEmpty())
        OpenTextFile(picked);
}

void TMain::OpenTextFile(const QString &path)
{
    // The desktop's own text editor stands where the system editor was started.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        Notifier().ShowWarning(MainText("IDS_CANNOTOPEN") + QLatin1Char('\n') + path);
}

void TMain::SetSpeedUnitFromMenu(int unit)
{
    TGlobalVariables *model = GlobalVariables;
    // A run being loaded is converted in the units it started with.
    if (!model || model->UnitsOfMeasurement.SpeedUnit == unit ||
        TFileRoutinesWindow::OperationRunning())
        return; // already chosen: nothing is written, nobody is told
    model->UnitsOfMeasurement.SetSpeedUnit(uint8_t(unit));
    TRegistryRoutines::ReadWriteInteger(Sections::VelocityUnit, u"Kmh", true, RegWrite, unit);
    QString slot0;
    model->FileData.GetFileName(0, slot0);
    if (!slot0.isEmpty())
        Notifier().ShowInfo(MainText("IDS_RELOAD_FILE"));
    if (RepGen)
        RepGen->UnitsChanged();
    TMessageHub::Instance().Send(WM_UNITSCHANGED);
}

void TMain::SetDistanceUnitFromMenu(int unit)
{
    TGlobalVariables *model = GlobalVariables;
    if (!model || model->UnitsOfMeasurement.DistanceUnit == unit ||
        TFileRoutinesWindow::OperationRunning())
        return;
    model->UnitsOfMeasurement.SetDistanceUnit(uint8_t(unit));
    TRegistryRoutines::ReadWriteBool(Sections::DistanceUnit, u"Metres", true, RegWrite,
                                     unit == DistanceMetres);
    QString slot0;
    model->FileData.GetFileName(0, slot0);
    if (!slot0.isEmpty())
        Notifier().ShowInfo(MainText("IDS_RELOAD_FILE"));
    if (RepGen)
        RepGen->UnitsChanged();
    TMessageHub::Instance().Send(WM_UNITSCHANGED);
}

void TMain::WideScreen_ItemClick()
{
    TGlobalVariables *model = GlobalVariables;
    if (!model)
        return;
    model->Options.SetWideScreen(model->Options.WideScreen ? 0 : 1);
    WideScreen_Item->setChecked(model->Options.WideScreen != 0);
    Notifier().ShowInfo(MainText("IDS_RESTART"));
}

void TMain::AutoGenerateBodyAngleChannelsClick()
{
    if (GlobalVariables)
        GlobalVariables->Options.SetAutoGenerateBodyAngle(
            AutoGenerateBodyAngleChannels->isChecked() ? 1 : 0);
}

QString TMain::DefaultManualPath() const
{
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(ManualRelativePath(FLayout.Edition, FSettings.Language));
}

void TMain::UpdateManualItem()
{
    // No manual ships with the program: the item comes alive once one is where it is looked
    // for. Only read here; the command itself writes the default place when it is missing.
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
        const QString picked =
            AskForManual ? AskForManual(programFolder)
                         : QFileDialog::getOpenFileName(this, tr("Manual"), programFolder,
                                                        QStringLiteral("Adobe PDF Files (*.pdf)"));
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
        // display; the handed-over file waits until it has ended.
        if (OperationBusy || TFileRoutinesWindow::OperationRunning()) {
            QTimer::singleShot(250, this, [this, joinedPath] { OpenHandedOverFile(joinedPath); });
            return;
        }
        TFileRoutinesWindow::Ensure()->PresetFile(file.Path, file.Name);
        qCDebug(lcMain).noquote() << "loading handed-over file:" << joinedPath;
        Load_ItemClick(1);
        break;
    }
    case THandOverKind::SplitLines:
        if (!LoadSplitFile(joinedPath))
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
    if (GraphMenu)
        GraphMenu->LoadRunSlot(1, false, true);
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

void TMain::SetGateWidth(const QString &text)
{
    TGlobalVariables *model = GlobalVariables;
    const auto value = ParseDouble(QStringView(text).trimmed());
    if (!model || !value)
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

void TMain::CorvaneExportClick()
{
    TGlobalVariables *model = GlobalVariables;
    if (!model || model->RealTimeMode || TFileRoutinesWindow::OperationRunning())
        return;
    if (model->FileData.GetSampleCount(0) <= 0) {
        Notifier().ShowInfo(MainText("IDS_NOFILELOADED"));
        return;
    }
    // The columns the video-analysis software reads.
    TFileRoutinesWindow *window = TFileRoutinesWindow::Ensure();
    kvo::TSaveSelection &selection = window->Routines().Selection;
    selection = kvo::TSaveSelection();
    for (kvo::TSaveBox box :
         {kvo::BoxSats, kvo::BoxTime, kvo::BoxLat, kvo::BoxLong, kvo::BoxVel, kvo::BoxHead,
          kvo::BoxHeight, kvo::BoxYaw, kvo::BoxXY, kvo::BoxIncTime, kvo::BoxLongG, kvo::BoxLatG,
          kvo::BoxSlip, kvo::BoxEvent1})
        selection.Box[box] = true;
    {
        const TFileRoutinesWindow::TRunning running;
        window->ArrangeForMode(TFileRoutinesWindow::ModeSaving);
        window->Routines().WriteRun(1, QStringLiteral("CORVANEEXPORT"));
    }
    window->close();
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
    enable("Graph_Item", bool(CreateGraphMenu));
    enable("ppRepGen_Item", bool(CreateRepGen));
    enable("ppKalman_Item", files && bool(CreateKalmanFilter));
    enable("DeviationSetup_Item", bool(CreateDeviationSetup));
    enable("BodyChannel_Item", files && bool(RunBodyAngleChannels));
    enable("RadiusOfTurn_Item", bool(ShowRadiusOfTurn));
    enable("MemStore_Item", bool(ShowMemStore));
    enable("LoadConfig_Item", Config != nullptr);
    enable("SaveConfig_Item", Config != nullptr);
    enable("Summary_Item", UtilityWindows != nullptr);
    enable("About_Item", UtilityWindows != nullptr);
    enable("KML_Export_Item", files && UtilityWindows != nullptr);
    enable("ppExportAutoRoute_Item", files && UtilityWindows != nullptr);
    enable("CorvaneExport", files);
    enable("Import_Item", files && UtilityWindows != nullptr);
    enable("rtColdStart_Item", !files && ColdStartAvailable());
    enable("DAXOSetup_Item", logger && bool(CreateLoggerSetup) && HasLiveLink());
}

void TMain::Graph_ItemClick()
{
    TGlobalVariables *model = GlobalVariables;
    if (!model || !CreateGraphMenu || TFileRoutinesWindow::OperationRunning())
        return;
    if (model->RealTimeMode)
        Source_ItemClick(Source_Item);
    if (!GraphMenu) {
        Progress_Toolbar->show();
        Progress_Label->setText(MainText("IDS_LOADINGGRAPHMODULE"));
        Progress_Label2->setText(MainText("IDS_PLEASEWAIT"));
        ProgressBar->setValue(50);
        QCoreApplication::processEvents();
        GraphMenu = CreateGraphMenu(nullptr);
        Progress_Toolbar->hide();
    }
    if (GraphMenu)
        GraphMenu->ShowGraph();
}

void TMain::ppRepGen_ItemClick()
{
    if (!CreateRepGen)
        return;
    if (!RepGen) {
        Progress_Toolbar->show();
        Progress_Label->setText(MainText("IDS_LOADINGREPGEN"));
        Progress_Label2->setText(MainText("IDS_PLEASEWAIT"));
        QCoreApplication::processEvents();
        RepGen = CreateRepGen(nullptr);
        ProgressBar->setValue(50);
        Progress_Toolbar->hide();
    }
    if (RepGen)
        RepGen->ShowRestored();
}

void TMain::ppKalman_ItemClick()
{
    if (!GlobalVariables || GlobalVariables->RealTimeMode || !CreateKalmanFilter ||
        TFileRoutinesWindow::OperationRunning())
        return;
    if (!KalmanFilter)
        KalmanFilter = CreateKalmanFilter(nullptr);
}

void TMain::Summary_ItemClick()
{
    if (!UtilityWindows || (Comms && Comms->CommandSession) || !GlobalVariables)
        return;
    if (!GlobalVariables->RealTimeMode) {
        UtilityWindows->ShowFileSummary();
    } else if (!PortChosen()) {
        Notifier().ShowInfo(MainText("IDS_SELECTCOMPORT"));
    } else {
        UtilityWindows->ShowLoggerSummary();
    }
}

void TMain::DAXOSetup_ItemClick()
{
    if (!FLayout.HasLoggerCommands || (Comms && Comms->CommandSession) || !GlobalVariables)
        return;
    if (!GlobalVariables->RealTimeMode)
        Source_ItemClick(Source_Item);
    if (!PortChosen()) {
        Notifier().ShowInfo(MainText("IDS_SELECTCOMPORT"));
        return;
    }
    if (TLoggerSetupService *setup = EnsureLoggerSetup())
        setup->ReadSetup(ReadSetupForWindow);
}

void TMain::BodyChannel_ItemClick()
{
    if (!RunBodyAngleChannels || TFileRoutinesWindow::OperationRunning())
        return;
    if (!HasFile(0)) {
        Notifier().ShowInfo(MainText("IDS_NOFILELOADED"));
        return;
    }
    RunBodyAngleChannels(this, sender());
}

void TMain::ExportCommand(int which)
{
    if (!UtilityWindows || !GlobalVariables || GlobalVariables->RealTimeMode ||
        TFileRoutinesWindow::OperationRunning())
        return;
    if (which == 2) {
        UtilityWindows->ImportKML();
        return;
    }
    if (!HasFile(0)) {
        Notifier().ShowInfo(MainText("IDS_NOFILELOADED"));
        return;
    }
    if (which == 0)
        UtilityWindows->ShowKMLExportDialog(GraphMenu != nullptr);
    else
        UtilityWindows->ShowAutoRoute();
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
