#include "config/desktop/ui/DesktopInstall.h"

#include "config/ConfigTexts.h"
#include "config/desktop/Desktop.h"
#include "core/model/GlobalVariables.h"
#include "platform/MessageHub.h"
#include "platform/Notifier.h"
#include "platform/StartupWork.h"
#include "platform/widgets/ScreenPlacement.h"
#include "platform/widgets/Shell.h"
#include "seams/Services.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QScopedValueRollback>
#include <QStandardPaths>
#include <QWidget>

namespace
{
const char *ObjectNameOf(TDesktopWindow window)
{
    switch (window) {
    case TDesktopWindow::RepGen:
        return "RepGen";
    case TDesktopWindow::GraphChart:
        return "GraphChart";
    case TDesktopWindow::GraphGrid:
        return "GraphGrid";
    case TDesktopWindow::GraphMap:
        return "GraphCircuit";
    case TDesktopWindow::DiskLogging:
        return "DiskLogging";
    case TDesktopWindow::DriftResults:
        return "DriftResults";
    case TDesktopWindow::DriftMeter:
        return "DriftCar";
    case TDesktopWindow::DriftG:
        return "DriftG";
    }
    return "";
}

QWidget *TopLevel(const char *name)
{
    const QLatin1String wanted(name);
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == wanted)
            return w;
    return nullptr;
}

// The program's windows as a desktop sees them.
class TProgramWindows : public TDesktopWindows
{
public:
    TProgramWindows(TServices &services, TShell &shell) : FServices(services), FShell(shell) {}

    bool LiveSource() const override { return GlobalVariables && GlobalVariables->RealTimeMode; }
    int Edition() const override
    {
        return GlobalVariables ? GlobalVariables->Constants.Edition : 0;
    }

    TScreenAreas Screens() const override { return CurrentScreenAreas(); }
    QRect MainGeometry() const override
    {
        return FShell.MainWidget()->geometry();
    }
    void PlaceMain(int top, int left, int width) override
    {
        QWidget *main = FShell.MainWidget();
        main->setGeometry(left, top, width, main->height());
    }

    QWidget *Window(TDesktopWindow window) const
    {
        switch (window) {
        case TDesktopWindow::RepGen:
            if (!FServices.Report.RepGen)
                return nullptr;
            break;
        case TDesktopWindow::GraphChart:
        case TDesktopWindow::GraphGrid:
        case TDesktopWindow::GraphMap:
            if (!FServices.Graph.Menu)
                return nullptr;
            break;
        case TDesktopWindow::DiskLogging:
            if (!FServices.PcLogging.DiskLogging)
                return nullptr;
            break;
        default:
            break;
        }
        QWidget *w = TopLevel(ObjectNameOf(window));
        // The grid and the map stay built while the user has closed them.
        if (w && (window == TDesktopWindow::GraphGrid || window == TDesktopWindow::GraphMap) &&
            !w->isVisible())
            return nullptr;
        return w;
    }

    std::optional<QRect> Geometry(TDesktopWindow window) const override
    {
        if (const QWidget *w = Window(window))
            return w->geometry();
        return std::nullopt;
    }
    bool IsOpen(TDesktopWindow window) const override { return Window(window) != nullptr; }

    bool Open(TDesktopWindow window) override
    {
        switch (window) {
        case TDesktopWindow::RepGen: {
            TReportSeams &report = FServices.Report;
            if (report.RepGen) {
                report.RepGen->ShowRestored();
                break;
            }
            // The window reads its start-up test as it opens, as if no file were being read:
            // deferred, the load was dropped with a configuration dialog, the window showed
            // an empty test, and closing it saved that as the start-up test. A report
            // section in the same file is applied after the desktop and still has the last
            // word.
            const QScopedValueRollback<bool> fileClosed(FServices.Config.FileOpen, false);
            if (report.CreateRepGen)
                report.CreateRepGen(nullptr);
            if (report.RepGen)
                report.RepGen->ShowRestored();
            break;
        }
        case TDesktopWindow::GraphChart: {
            TGraphSeams &graph = FServices.Graph;
            if (!graph.Menu && graph.CreateMenu)
                graph.CreateMenu(nullptr);
            if (graph.Menu)
                graph.Menu->ShowGraph();
            break;
        }
        case TDesktopWindow::DiskLogging:
            if (!FServices.PcLogging.DiskLogging && FServices.PcLogging.ShowDiskLogging)
                FServices.PcLogging.ShowDiskLogging();
            QCoreApplication::processEvents();
            break;
        default:
            // The drift windows come with their tools; until then they are placed only when
            // open.
            break;
        }
        return IsOpen(window);
    }

    void Place(TDesktopWindow window, const QRect &area, bool resize) override
    {
        QWidget *w = Window(window);
        if (!w)
            return;
        const bool sized = resize && area.width() > 0 && area.height() > 0;
        // setGeometry places the client area whether or not the window is framed yet; move()
        // places the frame, which a window shown a moment ago does not have yet.
        w->setGeometry(QRect(area.topLeft(), sized ? area.size() : w->size()));
    }

    void CloseReportGenerator() override
    {
        if (FServices.Report.RepGen)
            FServices.Report.RepGen->Close();
        QCoreApplication::processEvents();
    }

    bool LiveRegistry() const override { return FServices.Live.Windows != nullptr; }
    QStringList LiveLines() const override
    {
        return FServices.Live.Windows ? FServices.Live.Windows->LayoutLines() : QStringList();
    }
    bool OpenLiveLine(const QString &line, int version, QString *error) override
    {
        return !FServices.Live.Windows ||
               FServices.Live.Windows->OpenLayoutLine(line, version, error);
    }

    void ClearForLoad() override
    {
        if (FServices.Live.Windows)
            FServices.Live.Windows->CloseAllLiveWindows();
        if (FServices.Graph.Menu)
            FServices.Graph.Menu->Close();
        QCoreApplication::processEvents();
    }

    void LiveDefaultLayout() override
    {
        if (FServices.Live.Windows)
            FServices.Live.Windows->DefaultLayout();
    }
    void RunAccelTestPreset() override
    {
        if (QWidget *repGen = Window(TDesktopWindow::RepGen))
            if (QAction *accel = repGen->findChild<QAction *>(QStringLiteral("Accel_Test")))
                accel->trigger();
    }

    // A desktop read inside a configuration file's load leaves the flag as that load has it.
    void ReadingFile(bool reading) override
    {
        if (reading)
            FOpenBefore = FServices.Config.FileOpen;
        FServices.Config.FileOpen = reading || FOpenBefore;
    }
    void DefaultDesktopRead() override
    {
        TConfigSeams &config = FServices.Config;
        if (!config.RepGenReloadPending)
            return;
        config.RepGenReloadPending = false;
        if (FServices.Report.LoadDefaultTest)
            FServices.Report.LoadDefaultTest(false);
    }

private:
    TServices &FServices;
    TShell &FShell;
    bool FOpenBefore = false;
};

QString DefaultSettingsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/Default Settings");
}

// Owned by the main window; it leaves the seams and the sections when it goes.
class TDesktopSubsystem : public QObject, public TDesktopService
{
public:
    TDesktopSubsystem(TServices &services, TShell &shell)
        : QObject(shell.MainWidget()), FServices(services), FWindows(services, shell),
          FDesktop(FWindows, DefaultSettingsFolder())
    {
        if (GlobalVariables)
            FUnits = GlobalVariables->UnitsOfMeasurement;
        connect(&TMessageHub::Instance(), &TMessageHub::UnitsChanged, this,
                [this] { UnitsChanged(); });
    }
    ~TDesktopSubsystem() override
    {
        if (FServices.Config.Desktop == this)
            FServices.Config.Desktop = nullptr;
        TSavedSection gone;
        gone.ListName = QStringLiteral("Desktop Layout");
        gone.HeadLine = QStringLiteral("[Desktop]");
        gone.Available = [] { return false; };
        FServices.Sections.Add(std::move(gone));
    }

    TSavedSection Section()
    {
        TSavedSection s;
        s.ListName = QStringLiteral("Desktop Layout");
        s.HeadLine = QStringLiteral("[Desktop]");
        s.Save = [this](QStringList &lines) { FDesktop.WriteSection(lines); };
        s.Load = [this](const QStringList &lines, const TConfigVersions &versions,
                        const QString &) {
            return FDesktop.ReadSection(lines, versions[DesktopVersionPosition - 1], true, false);
        };
        s.VersionPosition = DesktopVersionPosition;
        s.RefusedFrom = DesktopRefusedFrom;
        s.RefusalText = [] { return ConfigText("IDS_CANTLOADLAYOUT"); };
        return s;
    }

    void LoadDefaultDesktop() override
    {
        if (!StartupWork::Held()) {
            FDesktop.LoadDefault();
            return;
        }
        // At start the main window is drawn first, in the place its desktop gives it, and the
        // desktop's other windows open right after: the user sees the program a frame earlier
        // and the whole desktop no later.
        FDesktop.PlaceMainFromDefault();
        if (FLoadHeld)
            return;
        FLoadHeld = true;
        StartupWork::Defer(this, [this] {
            FLoadHeld = false;
            FDesktop.LoadDefault();
        });
    }
    void SaveDefaultDesktop() override
    {
        // Until the held load has run the screen is not yet the desktop the file holds: a
        // close or a source switch in the start's first moments would save it without its
        // windows.
        if (FLoadHeld)
            return;
        QString error;
        if (!FDesktop.SaveDefault(error))
            Notifier().ShowError(error);
    }
    void LoadDesktopFromFile(const QString &fileName) override { FDesktop.LoadFromFile(fileName); }

private:
    // The open live windows take the new units themselves; the default files hold those of the
    // other source, and this source's as last saved.
    void UnitsChanged()
    {
        if (!GlobalVariables)
            return;
        const TUnitsOfMeasurement before = FUnits;
        FUnits = GlobalVariables->UnitsOfMeasurement;
        if (before.SpeedUnit != FUnits.SpeedUnit || before.DistanceUnit != FUnits.DistanceUnit)
            FDesktop.ConvertDefaultUnits(before, FUnits);
    }

    TServices &FServices;
    TProgramWindows FWindows;
    TDesktop FDesktop;
    TUnitsOfMeasurement FUnits;
    bool FLoadHeld = false;
};
} // namespace

void InstallDesktop(TServices &services, TShell &shell)
{
    auto *desktop = new TDesktopSubsystem(services, shell);
    services.Sections.Add(desktop->Section());
    services.Config.Desktop = desktop;
}
