/*
 * Builds the record of callbacks that the PC-logging, disk-logging and telemetry code call into,
 * filling each callback with a lambda that reaches the main window, the file routines window, the
 * services or the global model. The main window is captured through a QPointer, so every lambda
 * that uses it checks it first and does nothing, or answers false, once the window is gone. The
 * services are captured as a raw pointer, and the global model is read again at each call rather
 * than captured. The status callback is moved in as given and is not wrapped.
 */
#include "app/PcLoggingHost.h"

#include "core/model/GlobalVariables.h"
#include "core/ui/FileRoutinesWindow.h"
#include "core/ui/MainWindow.h"
#include "seams/Services.h"

#include <QAction>
#include <QFileInfo>
#include <QPointer>

TPcLoggingHost PcLoggingHostFor(TMain &mainWindow, TServices &servicesRef,
                                std::function<void(const QString &, const QColor &)> status)
{
    // QPointer becomes null when the window is destroyed, so a callback that outlives the window
    // sees null instead of a dangling pointer.
    const QPointer<TMain> main = &mainWindow;
    TServices *services = &servicesRef;
    TPcLoggingHost host;
    host.ShowStatus = std::move(status);
    TDiskLoggingHost &d = host.DiskLogging;
    // Creates the file routines window if needed, presets the folder and name, then runs the load.
    // Success means file 0 ends up with a name and at least one sample; a refused preset answers
    // false without loading anything.
    d.LoadFile = [main, services](const QString &path) {
        TGlobalVariables *model = GlobalVariables;
        if (!main || !model)
            return false;
        TFileRoutinesWindow *routines = TFileRoutinesWindow::Ensure(*main, services->Graph);
        const QFileInfo info(path);
        // The preset folder is joined to the name as it stands, so it carries its separator.
        if (!routines->PresetFile(info.absolutePath() + QLatin1Char('/'), info.fileName()))
            return false;
        routines->LoadRun(1, true);
        QString name;
        model->FileData.GetFileName(0, name);
        return !name.isEmpty() && model->FileData.GetSampleCount(0) > 0;
    };
    // Does nothing outside real-time mode. The default desktop is saved before the mode is
    // cleared, and then the main window handles the change as if its source item had been clicked.
    d.SwitchToFiles = [main, services] {
        TGlobalVariables *model = GlobalVariables;
        if (!main || !model || !model->RealTimeMode)
            return;
        services->Config.SaveDefaultDesktop();
        model->SetRealTimeMode(0);
        main->Source_ItemClick(nullptr);
    };
    d.ShowSourceFile = [main](const QString &fileName) {
        if (!main)
            return;
        main->ShowSourceFile(DiskLoggingText("IDS_CURRENTFILE") + QLatin1Char(' ') + fileName);
        main->ShowRunTimeLabel();
    };
    d.ShowGraph = [main] {
        if (main)
            main->Graph_ItemClick();
    };
    d.ShowReportGenerator = [main] {
        if (main)
            main->ppRepGen_ItemClick();
    };
    d.FocusFileRoutines = [main, services] {
        if (!main)
            return;
        TFileRoutinesWindow *routines = TFileRoutinesWindow::Ensure(*main, services->Graph);
        routines->raise();
        routines->activateWindow();
    };
    // Without a model or window, Live and LoadRequested answer false, while MainClosing answers
    // true, so a destroyed window counts as closing.
    d.Live = [] { return GlobalVariables && GlobalVariables->RealTimeMode; };
    d.MainClosing = [main] { return !main || main->Closing; };
    d.LoadRequested = [main] { return main && main->LoadRequested; };
    // When connected, the title is the program title, a blank and the translated word; otherwise
    // it is the plain program title.
    host.Telemetry.ShowConnected = [main](bool connected) {
        if (!main || !GlobalVariables)
            return;
        const QString title = GlobalVariables->Constants.ProgramTitle;
        const QString word = TelemetryText("IDS_CONNECTED");
        main->setWindowTitle(connected ? title + QLatin1Char(' ') + word : title);
    };
    host.Telemetry.SetInternetTick = [main](bool ticked) {
        if (!main)
            return;
        // The action is found by its object name; if no such action exists, nothing changes.
        if (auto *item = main->findChild<QAction *>(QStringLiteral("Internet_Item")))
            item->setChecked(ticked);
    };
    return host;
}
