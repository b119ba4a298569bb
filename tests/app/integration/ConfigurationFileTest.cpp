// A whole working desktop through a configuration file, as the program assembles it: the graph
// with its runs, the report generator with a preset test, live windows; saved through the
// Config dialog, the program reset, the file loaded: the same desktop is back.
#include <gtest/gtest.h>

#include "ShownWindows.h"

#include "../../core/ui/MainUnderTest.h"
#include "../../graph/analysis/RunFixture.h"
#include "config/ConfigFormat.h"
#include "config/desktop/ui/DesktopInstall.h"
#include "config/ui/ConfigDialog.h"
#include "config/ui/ConfigInstall.h"
#include "core/model/GlobalVariables.h"
#include "graph/settings/GraphSections.h"
#include "graph/ui/GraphChart.h"
#include "graph/ui/GraphMenu.h"
#include "graph/ui/MathsChannelWindow.h"
#include "live/LiveWindowRecord.h"
#include "live/ui/DAXODataMenu.h"
#include "live/ui/LiveWindow.h"
#include "platform/Notifier.h"
#include "report/ui/RepGen.h"
#include "report/ui/ReportInstall.h"
#include "test_support.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <qcustomplot.h>

#include <algorithm>
#include <map>
#include <string>

namespace
{
class ConfigurationFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
        Main = TMainUnderTest(QStringLiteral("DAXO Tools"));
        TServices &s = Main.Services();
        InstallConfigFiles(s, *Main);
        InstallDesktop(s, *Main);
        InstallGraphModule(s, *Main);
        State = &InstallReportGenerator(s, *Main, *GlobalVariables);
        Live = InstallLiveWindows(s, *Main);
        ConfigDialogHook = [this](TConfigDialog &d) {
            d.ChooseSaveFile = [this] { return File; };
            d.ChooseOpenFile = [this] { return File; };
        };
        File = Dir.filePath(QStringLiteral("desktop.hcf"));
        Main->show();
        SettleShownWindows();
    }
    void TearDown() override
    {
        ConfigDialogHook = nullptr;
        if (TGraphMenuService *menu = Main.Services().Graph.Menu)
            menu->Close();
        if (TRepGenService *repGen = Main.Services().Report.RepGen)
            repGen->Close();
        if (KVO_File_Routines)
            KVO_File_Routines->close();
        SettleShownWindows();
        Main.reset();
    }

    QString WriteRun(const char *name, int count, double kmh)
    {
        const QString path = Dir.filePath(QLatin1String(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(KvoText(SteadyLines(count, 10.0, kmh, 45.0), 10.0));
        return path;
    }
    void Load(const QString &path, int tag)
    {
        const QFileInfo info(path);
        TFileRoutinesWindow::Ensure(*Main, Main.Services().Graph)
            ->PresetFile(info.absolutePath() + QLatin1Char('/'), info.fileName());
        Main->Load_ItemClick(tag);
        SettleShownWindows();
    }

    // Saves through the Config dialog with every box that can be ticked.
    void SaveEverything()
    {
        bool saved = false;
        ConfigDialogHook = [this, &saved](TConfigDialog &d) {
            d.ChooseSaveFile = [this] { return File; };
            // Clicked once the dialog runs modally, as the user would.
            QTimer::singleShot(0, &d, [this, &d, &saved] {
                for (const QString &name : ConfigListNames())
                    if (QCheckBox *box = d.Box(name); box && box->isEnabled())
                        box->setChecked(true);
                d.SaveClicked();
                saved = d.result() == QDialog::Accepted;
                if (d.isVisible())
                    d.reject();
            });
        };
        Main.Services().Config.Files->Run(ConfigSave);
        ASSERT_TRUE(saved);
    }
    // Loads through the Config dialog, applying every section the file holds.
    void LoadEverything()
    {
        ConfigDialogHook = [this](TConfigDialog &d) {
            d.ChooseOpenFile = [this] { return File; };
            QTimer::singleShot(0, &d, [&d] {
                d.LoadClicked();
                d.ApplyClicked();
                if (d.isVisible())
                    d.reject();
            });
        };
        Main.Services().Config.Files->Run(ConfigLoad);
        SettleShownWindows();
    }

    QTemporaryDir Dir;
    QString File;
    TMainUnderTest Main;
    TReportGeneratorState *State = nullptr;
    TDAXODataMenu *Live = nullptr;
    TRecordingNotifier Notes;
    TNotifierScope Scope{Notes};
};

TEST_F(ConfigurationFile, TheSameDesktopComesBack)
{
    TServices &s = Main.Services();
    Load(WriteRun("main.kvo", 300, 60.0), 1);
    Main->Graph_ItemClick();
    SettleShownWindows();
    ASSERT_NE(s.Graph.Menu, nullptr);
    Load(WriteRun("compare.kvo", 200, 50.0), 2);
    QWidget *chart = ShownTopLevel("GraphChart");
    ASSERT_NE(chart, nullptr);
    // Places apart from each other's edges, so no window docks to another meanwhile.
    chart->move(40, 420);
    chart->resize(600, 300);

    // A maths channel generated through its window and shown on an axis of its own.
    auto *graph = dynamic_cast<TGraphMenu *>(s.Graph.Menu);
    ASSERT_NE(graph, nullptr);
    const int extra = GlobalVariables->FileData.ExtraChannelCount + 1;
    graph->NavigatorMenu()->findChild<QAction *>(QStringLiteral("GenerateChannel_Item"))->trigger();
    TMathsChannelWindow *maths = TMathsChannelWindow::Instance();
    ASSERT_NE(maths, nullptr);
    QStringList answers{QStringLiteral("Twice"), QStringLiteral("kmh")};
    maths->AskText = [&answers](const QString &, const QString &) -> std::optional<QString> {
        return answers.takeFirst();
    };
    maths->Expression(1)->setText(QStringLiteral("c*2"));
    Notes.Answers = {TAnswer::Ok};
    ASSERT_TRUE(maths->GenerateChannel());
    SettleShownWindows();
    // Saved with the run, as a user keeps a generated channel: the graph's runs come back
    // from their files.
    Main->ppSave_Item2Click(1);
    ASSERT_NE(KVO_File_Routines, nullptr);
    KVO_File_Routines->ExtraBoxes[size_t(extra)]->setChecked(true);
    KVO_File_Routines->SaveTo(Dir.filePath(QStringLiteral("main with maths.kvo")));
    SettleShownWindows();
    const int mathsChannel = extra + 23;
    graph->ShowChannel(mathsChannel, true);
    SettleShownWindows();
    const TGraphChannelInfo mathsBefore = graph->Graph().ChannelInfos[size_t(mathsChannel)];
    ASSERT_TRUE(mathsBefore.Visible);
    ASSERT_GE(mathsBefore.AxisIndex, 0);
    ASSERT_NE(graph->Chart()->CustomAxis(mathsBefore.AxisIndex), graph->Chart()->Plot()->yAxis);

    Main->ppRepGen_ItemClick();
    SettleShownWindows();
    auto *repGen = dynamic_cast<TRepGen *>(s.Report.RepGen);
    ASSERT_NE(repGen, nullptr);
    repGen->findChild<QAction *>(QStringLiteral("Brake_Test"))->trigger();
    SettleShownWindows();
    const QString title = repGen->windowTitle();
    ASSERT_TRUE(title.endsWith(QLatin1String("Brake Test"))) << title.toStdString();
    const TTestConditions test = State->Conditions;
    repGen->move(260, 250);
    repGen->resize(500, 300);

    Live->NewSpeedWindow();
    Live->NewLiveWindow(200 + 1, QStringLiteral("Run (num)"));
    // And one window of each other kind, the line graph with an extra trace.
    int left = 40;
    for (uint8_t type :
         {DisplayLineGraph, DisplayLevelBar, DisplayMeter, DisplayCompass, DisplayText}) {
        TDAXOLiveData r = NewNumericalRecord();
        r.DisplayType = type;
        r.Channel = 5;
        r.Caption = QStringLiteral("Kind %1").arg(type);
        r.WindowRect = QRect(left += 130, 800, 120, 110);
        if (type == DisplayLineGraph)
            r.ExtraTraces = {{QStringLiteral("Lat acc"), 9}};
        QString error;
        ASSERT_TRUE(Live->OpenLayoutLine(WriteLayoutLine(r), LayoutLineVersion, &error))
            << error.toStdString();
    }
    ASSERT_EQ(Live->Count(), 7);
    Live->Window(1)->move(1320, 620);
    const QList<TDAXOLiveData> liveBefore = Live->LiveWindows;
    // As wide as the work area, the main window's frame would hang over the screen's edge.
    Main->resize(700, Main->height());
    Main->move(5, 6);
    SettleShownWindows();

    const TFileData &files = GlobalVariables->FileData;
    const QString compareRun = files.FileName[2];
    const int compareSamples = files.GetSampleCount(2);
    ASSERT_FALSE(compareRun.isEmpty());

    SaveEverything();
    const QStringList saved = *ReadConfigLines(File);
    for (const char *section : {"Desktop Layout", "Graph Runs", "Report Generator Settings"})
        ASSERT_TRUE(saved.contains(QLatin1String(section))) << section;

    // Reset: every window closed, another test, the main window elsewhere.
    s.Graph.Menu->Close();
    repGen->close();
    Live->CloseAllLiveWindows();
    SettleShownWindows();
    State->Conditions = TTestConditions{};
    Main->move(300, 200);
    ASSERT_EQ(s.Report.RepGen, nullptr);
    ASSERT_EQ(s.Graph.Menu, nullptr);
    ASSERT_EQ(files.GetSampleCount(2), 0) << "closing the graph lets its compare runs go";
    // Without the graph's own settings file, only the configuration file can bring the
    // channels back.
    ASSERT_TRUE(QFile::remove(GraphSettingsFilePath()));

    LoadEverything();
    EXPECT_TRUE(Notes.Texts(TRecordingNotifier::TKind::Error).isEmpty())
        << Notes.Texts(TRecordingNotifier::TKind::Error).join('\n').toStdString();
    EXPECT_EQ(Main->pos(), QPoint(5, 6));
    ASSERT_NE(s.Graph.Menu, nullptr);
    chart = ShownTopLevel("GraphChart");
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->geometry().size(), QSize(600, 300));
    EXPECT_EQ(chart->pos(), QPoint(40, 420));
    EXPECT_EQ(files.FileName[2], compareRun);
    EXPECT_EQ(files.GetSampleCount(2), compareSamples);
    graph = dynamic_cast<TGraphMenu *>(s.Graph.Menu);
    ASSERT_NE(graph, nullptr);
    const TGraphChannelInfo &mathsAfter = graph->Graph().ChannelInfos[size_t(mathsChannel)];
    EXPECT_EQ(mathsAfter.Name, QStringLiteral("Twice"));
    EXPECT_TRUE(mathsAfter.Visible);
    EXPECT_EQ(mathsAfter.AxisIndex, mathsBefore.AxisIndex);
    EXPECT_EQ(mathsAfter.AxisTitle, mathsBefore.AxisTitle);
    ASSERT_GE(mathsAfter.AxisIndex, 0);
    QCPAxis *mathsAxis = graph->Chart()->CustomAxis(mathsAfter.AxisIndex);
    EXPECT_NE(mathsAxis, graph->Chart()->Plot()->yAxis);
    EXPECT_TRUE(mathsAxis->visible());
    repGen = dynamic_cast<TRepGen *>(s.Report.RepGen);
    ASSERT_NE(repGen, nullptr);
    EXPECT_EQ(repGen->pos(), QPoint(260, 250));
    EXPECT_EQ(repGen->size(), QSize(500, 300));
    EXPECT_EQ(State->Conditions.StartSpeed, test.StartSpeed);
    EXPECT_EQ(State->Conditions.EndSpeed, test.EndSpeed);
    EXPECT_EQ(State->Conditions.StartTriggerOn, test.StartTriggerOn);
    ASSERT_EQ(Live->Count(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(Live->LiveWindows[i].SameSettings(liveBefore[i])) << i;
    EXPECT_EQ(Live->Window(1)->pos(), QPoint(1320, 620));
}

} // namespace

namespace
{
TEST_F(ConfigurationFile, ADesktopFromANewerProgramIsRefusedWhileTheTestStillLoads)
{
    Main->ppRepGen_ItemClick();
    SettleShownWindows();
    ASSERT_NE(Main.Services().Report.RepGen, nullptr);
    State->Conditions.EndSpeed = 77;
    Main->move(5, 6);
    SaveEverything();
    QStringList lines = *ReadConfigLines(File);
    ASSERT_EQ(lines[0], QStringLiteral("hcf 4.2.3.14.3.1"));
    lines[0] = QStringLiteral("hcf 5.2.3.14.3.1");
    ASSERT_TRUE(WriteConfigLines(File, lines));

    State->Conditions.EndSpeed = 10;
    Main->move(300, 200);
    LoadEverything();
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Error),
              QStringList{"Cannot load screen layout settings\r\nFormat of saved data is not "
                          "recognised\r\nPlease upgrade your version of DAXO Tools"});
    EXPECT_EQ(Main->pos(), QPoint(300, 200));
    EXPECT_EQ(State->Conditions.EndSpeed, 77.0);
}

} // namespace

namespace
{
// A report generator the file's desktop opens starts with the user's start-up test, as when the
// user opens it; a report section of the same file then has the last word. Its start-up test
// dropped, the window showed an empty test, and closing it saved that over the user's.
TEST_F(ConfigurationFile, AReportGeneratorTheDesktopOpensReadsTheStartUpTestFirst)
{
    struct TCase {
        const char *Name;
        bool ReportSection;
        double EndSpeed;
    };
    for (const TCase &c :
         {TCase{"screen layout only", false, 80.0}, TCase{"with the file's test", true, 50.0}}) {
        SCOPED_TRACE(c.Name);
        File = Dir.filePath(QLatin1String(c.Name) + QStringLiteral(".hcf"));
        TServices &s = Main.Services();
        Main->ppRepGen_ItemClick();
        SettleShownWindows();
        ASSERT_NE(s.Report.RepGen, nullptr);
        State->Conditions.EndSpeed = 50;
        SaveEverything();
        QStringList lines = *ReadConfigLines(File);
        ASSERT_FALSE(lines.filter(QStringLiteral("Report Generator - {")).isEmpty());
        if (!c.ReportSection) {
            ASSERT_TRUE(lines.removeOne(QStringLiteral("Report Generator Settings")));
            ASSERT_TRUE(WriteConfigLines(File, lines));
        }
        // The user's start-up test, then the program as at a fresh start.
        State->Conditions.EndSpeed = 80;
        s.Report.RepGen->Close();
        SettleShownWindows();
        ASSERT_EQ(s.Report.RepGen, nullptr);
        State->Conditions = TTestConditions{};

        LoadEverything();
        ASSERT_NE(s.Report.RepGen, nullptr);
        EXPECT_EQ(State->Conditions.EndSpeed, c.EndSpeed);
        EXPECT_FALSE(s.Config.RepGenReloadPending);
        EXPECT_TRUE(Notes.Texts(TRecordingNotifier::TKind::Error).isEmpty());

        // Closing saves the test on screen as the start-up test: the user's, or the file's.
        s.Report.RepGen->Close();
        SettleShownWindows();
        State->Conditions = TTestConditions{};
        Main->ppRepGen_ItemClick();
        SettleShownWindows();
        ASSERT_NE(s.Report.RepGen, nullptr);
        EXPECT_EQ(State->Conditions.EndSpeed, c.EndSpeed);
        s.Report.RepGen->Close();
        SettleShownWindows();
    }
}

} // namespace

namespace
{
// A test file loaded while the report generator is closed opens it as the user's command does:
// its start-up work (start-up test, units, time format) first, then the file's test over it.
// Created bare, the window did that work at the user's first click instead and silently put
// the start-up test back in place of the file's.
TEST_F(ConfigurationFile, ATestFileOpensTheReportGeneratorBeforeItsTestIsApplied)
{
    struct TCase {
        const char *Name;
        bool FileConditions;
        double EndSpeed;
        int AccelUnits;
        int TimeFormat;
    };
    // The file's test: 50, m/s² (1), mm:ss (1). The start-up test: 80, ft/s² (2), s.ss (0).
    for (const TCase &c : {TCase{"the file's whole test", true, 50.0, 1, 1},
                           TCase{"the file's columns only", false, 80.0, 2, 0}}) {
        SCOPED_TRACE(c.Name);
        File = Dir.filePath(QLatin1String(c.Name) + QStringLiteral(".hcf"));
        TServices &s = Main.Services();
        Main->ppRepGen_ItemClick();
        SettleShownWindows();
        ASSERT_NE(s.Report.RepGen, nullptr);
        State->Conditions.EndSpeed = 50;
        State->Conditions.AccelUnits = 1;
        State->Conditions.TimeFormat = 1;
        SaveEverything();
        // A test file: the report section alone, here and there without its conditions.
        QStringList lines = *ReadConfigLines(File);
        lines.removeAll(QStringLiteral("Desktop Layout"));
        lines.removeAll(QStringLiteral("Graph Runs"));
        ASSERT_EQ(lines.filter(QStringLiteral("Report Generator Settings")).size(), 1);
        if (!c.FileConditions) {
            ASSERT_EQ(lines.removeIf([](const QString &l) {
                return l.startsWith(QLatin1String("Test Conditions - {"));
            }),
                      1);
        }
        ASSERT_TRUE(WriteConfigLines(File, lines));
        // Closing saves the start-up test; then the program as at a fresh start.
        State->Conditions.EndSpeed = 80;
        State->Conditions.AccelUnits = 2;
        State->Conditions.TimeFormat = 0;
        s.Report.RepGen->Close();
        SettleShownWindows();
        ASSERT_EQ(s.Report.RepGen, nullptr);
        State->Conditions = TTestConditions{};

        LoadEverything();
        ASSERT_NE(s.Report.RepGen, nullptr);
        auto *window = dynamic_cast<TRepGen *>(s.Report.RepGen);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(s.Config.RepGenReloadPending);
        EXPECT_TRUE(Notes.Texts(TRecordingNotifier::TKind::Error).isEmpty());
        for (const char *step : {"as loaded", "after the user's click"}) {
            SCOPED_TRACE(step);
            EXPECT_EQ(State->Conditions.EndSpeed, c.EndSpeed);
            EXPECT_EQ(int(State->Conditions.AccelUnits), c.AccelUnits);
            EXPECT_EQ(int(State->Conditions.TimeFormat), c.TimeFormat);
            Main->ppRepGen_ItemClick();
            SettleShownWindows();
            ASSERT_EQ(s.Report.RepGen, window);
        }
        s.Report.RepGen->Close();
        SettleShownWindows();
    }
}

} // namespace

namespace
{
// Where each window stands as the user sees it: its frame.
struct TPlaced {
    QString Name;
    QPointer<QWidget> Window;
    QRect Frame;
};

QList<TPlaced> Frames(const QList<QPointer<QWidget>> &windows)
{
    QList<TPlaced> out;
    for (const QPointer<QWidget> &w : windows)
        if (w)
            out << TPlaced{w->objectName(), w, w->frameGeometry()};
    return out;
}

// A saved desktop, and the window-position settings of a window closed and opened again, give
// every window back exactly where it stood, however often: a frame corner given back as the
// client corner moved a window by its title bar at every start.
TEST_F(ConfigurationFile, EveryKindOfWindowComesBackWhereItStoodTimeAfterTime)
{
    TServices &s = Main.Services();
    Load(WriteRun("main.kvo", 300, 60.0), 1);
    Main->Graph_ItemClick();
    Main->ppRepGen_ItemClick();
    SettleShownWindows();
    Live->DefaultLayout();
    for (uint8_t type : {DisplayLineGraph, DisplayMeter, DisplayText}) {
        TDAXOLiveData r = NewNumericalRecord();
        r.DisplayType = type;
        r.Channel = 5;
        r.Caption = QStringLiteral("Kind %1").arg(type);
        r.WindowRect = QRect(700 + 130 * type, 800, 120, 110);
        QString error;
        ASSERT_TRUE(Live->OpenLayoutLine(WriteLayoutLine(r), LayoutLineVersion, &error));
    }
    SettleShownWindows();
    QList<QPointer<QWidget>> windows{Main.get()};
    for (const char *name : {"GraphChart", "GraphGrid", "GraphCircuit", "RepGen"}) {
        QWidget *w = ShownTopLevel(name);
        ASSERT_NE(w, nullptr) << name;
        windows << w;
    }
    for (int i = 0; i < Live->Count(); ++i)
        windows << Live->Window(i);
    // Apart from each other's edges, so no window docks to another meanwhile, and each whole on
    // the screen: a window hanging over its edge is brought back onto it.
    int step = 0;
    for (const QPointer<QWidget> &w : windows) {
        if (w != Main.get()) {
            w->resize(std::min(w->width(), 360), std::min(w->height(), 300));
            w->move(20 + 97 * step, 300 + 37 * step);
        }
        ++step;
    }
    Main->resize(600, Main->height());
    Main->move(11, 13);
    SettleShownWindows();
    const QList<TPlaced> before = Frames(windows);
    for (const TPlaced &p : before)
        ASSERT_NE(p.Frame, p.Window->geometry()) << p.Name.toStdString() << ": not framed";

    for (int round = 1; round <= 2; ++round) {
        s.Config.SaveDefaultDesktop();
        for (const QPointer<QWidget> &w : windows)
            if (w)
                w->move(w->x() + 200, w->y() + 100);
        s.Config.LoadDefaultDesktop();
        SettleShownWindows();
        QList<QPointer<QWidget>> now{Main.get()};
        for (const char *name : {"GraphChart", "GraphGrid", "GraphCircuit", "RepGen"})
            now << ShownTopLevel(name);
        for (int i = 0; i < Live->Count(); ++i)
            now << Live->Window(i);
        const QList<TPlaced> after = Frames(now);
        ASSERT_EQ(after.size(), before.size()) << "round " << round;
        for (qsizetype i = 0; i < before.size(); ++i)
            EXPECT_EQ(after[i].Frame, before[i].Frame)
                << before[i].Name.toStdString() << ", desktop round " << round;
        windows = now;
    }

    // The window-position settings: the report generator closed and opened again, twice.
    for (int round = 1; round <= 2; ++round) {
        const QRect frame = ShownTopLevel("RepGen")->frameGeometry();
        s.Report.RepGen->Close();
        SettleShownWindows();
        ASSERT_EQ(ShownTopLevel("RepGen"), nullptr);
        Main->ppRepGen_ItemClick();
        SettleShownWindows();
        ASSERT_NE(ShownTopLevel("RepGen"), nullptr);
        EXPECT_EQ(ShownTopLevel("RepGen")->frameGeometry(), frame) << "settings round " << round;
    }
    // And the graph's three windows with the module.
    for (int round = 1; round <= 2; ++round) {
        std::map<std::string, QRect> frames;
        for (const char *name : {"GraphChart", "GraphGrid", "GraphCircuit"})
            frames[name] = ShownTopLevel(name)->frameGeometry();
        s.Graph.Menu->Close();
        SettleShownWindows();
        Main->Graph_ItemClick();
        SettleShownWindows();
        for (const auto &[name, frame] : frames) {
            QWidget *w = ShownTopLevel(name.c_str());
            ASSERT_NE(w, nullptr) << name;
            EXPECT_EQ(w->frameGeometry(), frame) << name << ", settings round " << round;
        }
    }
}

} // namespace
