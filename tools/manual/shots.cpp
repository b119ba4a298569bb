// manual-shots: the pictures of the user manual, taken by the program itself at build time on
// the offscreen platform. The program starts as a user starts it, in the language asked for,
// with settings, data and runtime folders of its own (nothing of the user's is read or
// written), opens the windows a user meets one after the other and grabs each to a PNG.
//
//   manual-shots OUTPUT_FOLDER LANGUAGE(1-4) SAMPLE.kvo [EDITION]
//
// EDITION is the program's title, "DAXO Tools" unless given.
// Every picture the manual names must come out: a window that does not open ends the tool
// with a failure, so the build says so instead of rendering a manual with holes in it. A tour
// that hangs (a message box nobody answers) is ended by a watchdog with a failure too.
#include "app/ApplicationStartup.h"

#include "core/model/GlobalVariables.h"
#include "core/settings/RegistryRoutines.h"
#include "core/settings/SettingsSections.h"
#include "core/ui/FileRoutinesWindow.h"
#include "core/ui/MainWindow.h"
#include "link/PortSelection.h"
#include "link/SerialPort.h"
#include "link/ui/COMPortForm.h"
#include "link/ui/DeviceLinkSetup.h"
#include "platform/SettingsStore.h"
#include "report/ui/RepGen.h"
#include "seams/Services.h"
#include "setup/ui/DAXOSetupBase.h"
#include "setup/ui/SetupWindows.h"

#include "LoggerSim.h"
#include "StreamGenerator.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace
{
QString OutputFolder;
QStringList Failures;

void Note(const QString &text)
{
    std::fprintf(stderr, "manual-shots: %s\n", qPrintable(text));
}

void Settle(int milliseconds = 150)
{
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

template <typename F> bool WaitUntil(F done, int milliseconds = 30000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

bool IsShown(const QWidget *w)
{
    return w->isVisible() && !w->inherits("TSplashScreen") && !w->inherits("QMenu") &&
           w->windowType() != Qt::ToolTip && w->windowType() != Qt::Popup;
}

QWidget *TopLevel(const QString &objectName)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (IsShown(w) && w->objectName() == objectName)
            return w;
    return nullptr;
}

// The window, or its top `height` pixels.
void Save(QWidget *window, const QString &name, int height = 0)
{
    if (!window) {
        Failures << name;
        Note(name + QStringLiteral(": the window did not open"));
        return;
    }
    const QString path = OutputFolder + QLatin1Char('/') + name + QStringLiteral(".png");
    const QRect part(0, 0, window->width(), height > 0 ? std::min(height, window->height())
                                                        : window->height());
    if (!window->grab(part).save(path, "PNG")) {
        Failures << name;
        Note(path + QStringLiteral(": not written"));
    }
}

// Windows that belong together, each drawn where it stands, on the desktop's grey.
void SaveTogether(const QList<QWidget *> &windows, const QString &name)
{
    if (windows.isEmpty()) {
        Save(nullptr, name);
        return;
    }
    QRect bounds;
    for (const QWidget *w : windows)
        bounds |= w->geometry();
    const int margin = 6;
    QImage picture(bounds.size() + QSize(2 * margin, 2 * margin), QImage::Format_RGB32);
    picture.fill(QColor(0x8c, 0x8c, 0x8c));
    {
        QPainter painter(&picture);
        for (const QWidget *w : windows) {
            const QPoint at = w->geometry().topLeft() - bounds.topLeft() + QPoint(margin, margin);
            painter.drawPixmap(at, const_cast<QWidget *>(w)->grab());
        }
    }
    const QString path = OutputFolder + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!picture.save(path, "PNG")) {
        Failures << name;
        Note(path + QStringLiteral(": not written"));
    }
}

void Grab(const QString &objectName, const QString &name)
{
    Save(TopLevel(objectName), name);
}

// The windows open now, for a tour that was told to name them.
void ListWindows(const char *when)
{
    if (qEnvironmentVariableIsEmpty("MANUAL_SHOTS_LIST"))
        return;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (IsShown(w))
            Note(QStringLiteral("%1: %2 (%3) %4x%5")
                     .arg(QLatin1String(when), w->objectName(),
                          QLatin1String(w->metaObject()->className()))
                     .arg(w->width())
                     .arg(w->height()));
}

// A modal dialog runs its own event loop: it is grabbed from inside it and then closed.
void GrabModal(const std::function<void()> &open, const QString &name)
{
    QTimer::singleShot(300, qApp, [name] {
        QWidget *modal = QApplication::activeModalWidget();
        Settle();
        ListWindows(qPrintable(name));
        Save(modal, name);
        if (modal)
            modal->close();
    });
    open();
    Settle();
}

// Messages the tour did not expect would wait for an answer nobody gives: each is told on the
// terminal and closed, and counts as a failure.
void AnswerMessages()
{
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, qApp, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                Failures << QStringLiteral("message");
                Note(QStringLiteral("unexpected message: ") + box->text());
                box->close();
            }
    });
    timer->start(200);
}

// The logger's set-up window, read from the simulated logger the way a user with a logger on
// the port meets it: the port chosen in the port list, then the menu item.
void SetUpWindow(TMain &main)
{
    const QString picture = QStringLiteral("setup");
    const QString folder = AnnouncedPortsFolder();
    QAction *item = main.findChild<QAction *>(QStringLiteral("DAXOSetup_Item"));
    if (folder.isEmpty() || !QDir().mkpath(folder) || !DeviceLink || !GlobalVariables || !item) {
        Note(QStringLiteral("no port folder, device link or set-up item for the logger"));
        Save(nullptr, picture);
        return;
    }
    const auto polynomial = uint16_t(GlobalVariables->Constants.CRCPolynomial);
    TLoggerSim sim(polynomial);
    sim.ApplyPersonality(TSimPersonality::ForFamily(0));
    // Two thermocouple modules, as the simulated logger has unless told otherwise.
    for (uint32_t serial : {7000u, 7001u})
        sim.Setup().Modules.append(TSimModule::Make(5, serial));
    TStreamFormat format;
    format.Polynomial = polynomial;
    sim.SetStreamSource(std::make_unique<TStreamGenerator>(format));
    const QString port = folder + QStringLiteral("/logger-sim");
    if (!sim.Start(port)) {
        Note(QStringLiteral("the simulated logger has no pseudo-terminal"));
        Save(nullptr, picture);
        return;
    }
    DeviceLink->PortForm().Ports().SelectPort(port);
    Settle();
    // The item reads the logger before it returns.
    item->trigger();
    TDAXOSetupBase *window = OpenSetupWindow();
    if (window)
        WaitUntil([window] { return window->isVisible(); }, 10000);
    Settle(500);
    ListWindows("setup");
    Save(window, picture);
    if (window) {
        if (QAction *close = window->findChild<QAction *>(QStringLiteral("Close_Btn")))
            close->trigger();
        Settle();
    }
}

void Tour(TMain &main, TServices &services, const QString &sample)
{
    AnswerMessages();
    Settle(500);
    ListWindows("start");
    Save(&main, QStringLiteral("main-window"));

    // A run loaded as the user loads one, then the graph of it.
    const QFileInfo info(sample);
    TFileRoutinesWindow::Ensure(main, services.Graph)
        ->PresetFile(info.absolutePath() + QLatin1Char('/'), info.fileName());
    main.Load_ItemClick(1);
    Settle();
    if (KVO_File_Routines)
        KVO_File_Routines->close();
    Settle();
    Save(&main, QStringLiteral("main-window-file"));
    main.Graph_ItemClick();
    Settle(600);
    ListWindows("graph");
    // Its three windows as they open, sharing one cursor.
    QList<QWidget *> graph;
    for (const char *window : {"GraphChart", "GraphGrid", "GraphCircuit"})
        if (QWidget *w = TopLevel(QLatin1String(window)))
            graph << w;
    if (graph.size() == 3)
        SaveTogether(graph, QStringLiteral("graph"));
    else
        Save(nullptr, QStringLiteral("graph"));

    // The maths channel window over the loaded run.
    if (services.Graph.ShowMathsChannel)
        services.Graph.ShowMathsChannel(nullptr, false);
    Settle();
    ListWindows("maths");
    Grab(QStringLiteral("MathsChannel"), QStringLiteral("maths-channel"));
    if (QWidget *w = TopLevel(QStringLiteral("MathsChannel")))
        w->close();
    if (services.Graph.Menu)
        services.Graph.Menu->Close();
    Settle();

    // The report generator's Accel Test over the run.
    main.ppRepGen_ItemClick();
    Settle();
    if (auto *repGen = dynamic_cast<TRepGen *>(services.Report.RepGen)) {
        if (QAction *test = repGen->findChild<QAction *>(QStringLiteral("Accel_Test")))
            test->trigger();
        Settle();
        if (QAction *start = repGen->findChild<QAction *>(QStringLiteral("Start_Item")))
            start->trigger();
        WaitUntil([repGen] { return !repGen->FileScanRunning(); });
        Settle(300);
        ListWindows("report");
        // The rows of results without the empty grid below them.
        Save(repGen, QStringLiteral("report-generator"), 400);
        repGen->Close();
    } else {
        Save(nullptr, QStringLiteral("report-generator"));
    }
    Settle();

    // The configuration file dialog, as Save Configuration opens it.
    if (services.Config.Files)
        GrabModal([&services] { services.Config.Files->Run(ConfigSave); },
                  QStringLiteral("configuration"));
    else
        Save(nullptr, QStringLiteral("configuration"));

    // The default live windows, drawn together as they stand on the screen.
    if (services.Live.Windows) {
        services.Live.Windows->DefaultLayout();
        Settle(500);
        ListWindows("live");
        QList<QWidget *> live;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (IsShown(w) && w->inherits("TLiveWindow"))
                live << w;
        SaveTogether(live, QStringLiteral("live-windows"));
        services.Live.Windows->CloseAllLiveWindows();
    } else {
        Save(nullptr, QStringLiteral("live-windows"));
    }
    Settle();

    SetUpWindow(main);
    Settle();

    QCoreApplication::exit(Failures.isEmpty() ? 0 : 1);
}
} // namespace

int main(int argc, char **argv)
{
    if (argc != 4 && argc != 5) {
        Note(QStringLiteral("usage: manual-shots OUTPUT_FOLDER LANGUAGE SAMPLE.kvo [EDITION]"));
        return 2;
    }
    OutputFolder = QDir::cleanPath(QString::fromLocal8Bit(argv[1]));
    const int language = std::atoi(argv[2]);
    const QString sample = QFileInfo(QString::fromLocal8Bit(argv[3])).absoluteFilePath();
    if (language < 1 || language > 4 || !QFileInfo(sample).isFile()) {
        Note(QStringLiteral("a language from 1 to 4 and an existing sample file are needed"));
        return 2;
    }
    if (!QDir().mkpath(OutputFolder)) {
        Note(OutputFolder + QStringLiteral(": cannot be made"));
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // A home of its own: the user's settings, desktop, logs and the running program's instance
    // lock stay untouched, and two languages can be taken at once.
    QTemporaryDir home;
    if (!home.isValid()) {
        Note(QStringLiteral("no temporary folder"));
        return 1;
    }
    for (const char *folder : {"config", "data", "cache", "runtime"})
        QDir(home.path()).mkpath(QLatin1String(folder));
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.filePath(QStringLiteral("runtime"))));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ExeOwner);

    const QString title =
        argc == 5 ? QString::fromLocal8Bit(argv[4]) : QStringLiteral("DAXO Tools");
    SettingsStore::SetApplicationTitle(title);
    TRegistryRoutines::ReadWriteInteger(Sections::Options, u"Language", true, RegWrite, language);

    // The program is started without the tool's arguments, which it would take for files.
    int programArgc = 1;
    return RunApplication(programArgc, argv, title, [sample](TMain &main, TServices &s) {
        // Nothing the tour waits for takes a minute; a hang must not hold the build.
        QTimer::singleShot(120000, qApp, [] {
            Note(QStringLiteral("the tour did not end within two minutes"));
            std::_Exit(1);
        });
        Tour(main, s, sample);
    });
}
