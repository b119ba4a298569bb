#include <gtest/gtest.h>

#include "MainUnderTest.h"
#include "NullGraphMenu.h"
#include "core/model/GlobalVariables.h"
#include "core/settings/RegistryRoutines.h"
#include "core/settings/SettingsSections.h"
#include "core/ui/MainWindow.h"
#include "core/ui/WindowSnapper.h"
#include "platform/Notifier.h"
#include "platform/SettingsStore.h"
#include "platform/Translations.h"
#include "test_support.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QUrl>

namespace
{
// Takes the URLs the program hands to the desktop instead of starting other programs.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Registering a handler for the "file" scheme sends every local file that QDesktopServices
    // would open to Open. The destructor removes the handler so it does not outlive this object.
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    // URLs are kept in the order they arrive, so tests check the first one by index.
    QList<QUrl> Opened;
public slots:
    void Open(const QUrl &url) { Opened << url; }
};

// FScope is declared after FNotices, so the recorder exists before the scope installs it and is
// destroyed only after the scope has gone.
class MainCommands : public ::testing::Test
{
protected:
    // TMainUnderTest is default-constructed as a member and given a real window here, once for
    // each test.
    void SetUp() override { FMain = TMainUnderTest(QStringLiteral("DAXO Tools")); }
    TServices &Services() { return FMain.Services(); }
    TMainUnderTest FMain;
    UrlCatcher FUrls;
    TRecordingNotifier FNotices;
    TNotifierScope FScope{FNotices};
};

// Creates any missing folders, writes one byte so the file exists, and returns the path so calls
// can be chained. Whether the open and the write succeed is not checked.
QString MakeFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("x");
    return path;
}
} // namespace

TEST_F(MainCommands, ManualOpensFromItsStoredPlace)
{
    // If the program asks for the manual, this hook fails the test. That proves the stored
    // location is opened without asking.
    FMain->AskForManual = [](const QString &) -> QString {
        ADD_FAILURE() << "the manual exists; nobody should be asked";
        return QString();
    };
    const QString manual = MakeFile(daxoTestHome() + QStringLiteral("/docs/manual.pdf"));
    QString location = manual;
    // Writing with RegWrite stores the location that the click then reads.
    TRegistryRoutines::ReadWriteString(Sections::Manual, u"Location", true, RegWrite, location);
    FMain->Manual_ItemClick();
    ASSERT_EQ(FUrls.Opened.size(), 1);
    EXPECT_EQ(FUrls.Opened[0].toLocalFile(), manual);
    EXPECT_TRUE(FNotices.Notices.isEmpty());
}

TEST_F(MainCommands, ManualItemIsAliveOnlyWhileAManualIsWhereItIsLookedFor)
{
    // The Help menu checks whether the manual exists again each time its aboutToShow is emitted.
    QMenu *help = FMain->findChild<QMenu *>(QStringLiteral("Help_Item"));
    ASSERT_NE(help, nullptr);
    // Nothing is stored and no file exists at the default place, so the item stays disabled both
    // before and after the menu opens.
    EXPECT_FALSE(Named<QAction>(FMain, "Manual_Item")->isEnabled());
    emit help->aboutToShow();
    EXPECT_FALSE(Named<QAction>(FMain, "Manual_Item")->isEnabled());
    // Opening the menu does not write the place it looked in.
    EXPECT_EQ(SettingsStore::Read(Sections::Manual, u"Location").Kind, TSettingKind::Missing);

    // A manual put in place while the program runs is found the next time the menu opens.
    QString location = daxoTestHome() + QStringLiteral("/docs/manual.pdf");
    // The stored location names a file that has not been created yet, so the item stays disabled.
    TRegistryRoutines::ReadWriteString(Sections::Manual, u"Location", true, RegWrite, location);
    emit help->aboutToShow();
    EXPECT_FALSE(Named<QAction>(FMain, "Manual_Item")->isEnabled());
    // Only once the file exists does the next opening of the menu enable the item.
    MakeFile(location);
    emit help->aboutToShow();
    EXPECT_TRUE(Named<QAction>(FMain, "Manual_Item")->isEnabled());
    Named<QAction>(FMain, "Manual_Item")->trigger();
    ASSERT_EQ(FUrls.Opened.size(), 1);
    EXPECT_EQ(FUrls.Opened[0].toLocalFile(), location);

    // Removing the file disables the item the next time the menu opens.
    QFile::remove(location);
    emit help->aboutToShow();
    EXPECT_FALSE(Named<QAction>(FMain, "Manual_Item")->isEnabled());
}

TEST_F(MainCommands, MissingManualIsExplainedThenAskedFor)
{
    const QString picked = MakeFile(daxoTestHome() + QStringLiteral("/elsewhere/guide.pdf"));
    QString askedIn;
    // The folder the question starts in is captured so it can be compared below.
    FMain->AskForManual = [&](const QString &folder) {
        askedIn = folder;
        return picked;
    };
    FMain->Manual_ItemClick();
    // The path the program looked in, built from the edition and the language.
    const QString expected =
        QDir(QCoreApplication::applicationDirPath())
            .filePath(QStringLiteral("Documents/DAXOTools Manual/"
                                     "DAXOTools Software Manual - English.pdf"));
    // Exactly one info notice appears, and it names the full default path that was searched.
    ASSERT_EQ(FNotices.Texts(TRecordingNotifier::TKind::Info).size(), 1);
    EXPECT_TRUE(FNotices.Texts(TRecordingNotifier::TKind::Info)[0].contains(expected));
    // The question opens in the application's folder, not in the folder of the expected path.
    EXPECT_EQ(askedIn, QCoreApplication::applicationDirPath());
    ASSERT_EQ(FUrls.Opened.size(), 1);
    EXPECT_EQ(FUrls.Opened[0].toLocalFile(), picked);
    // The pick is remembered.
    EXPECT_EQ(SettingsStore::Read(Sections::Manual, u"Location").Text, picked);

    // Cancelling the question opens nothing.
    QFile::remove(picked);
    // An empty string from AskForManual counts as a cancel. The picked file was removed, so the
    // stored location fails and the user is asked again. Nothing new is opened, and the count
    // stays at 1.
    FMain->AskForManual = [](const QString &) { return QString(); };
    FMain->Manual_ItemClick();
    EXPECT_EQ(FUrls.Opened.size(), 1);
}

TEST_F(MainCommands, HandedOverTextFilesOpenInTheDesktopsEditorOthersAreIgnored)
{
    // A path containing a space reaches the handler unchanged after the round trip through a file
    // URL.
    FMain->OpenHandedOverFile(QStringLiteral("/notes/session 1.txt"));
    ASSERT_EQ(FUrls.Opened.size(), 1);
    EXPECT_EQ(FUrls.Opened[0].toLocalFile(), QStringLiteral("/notes/session 1.txt"));
    // Neither a shell script nor an empty name opens anything.
    FMain->OpenHandedOverFile(QStringLiteral("/notes/run.sh"));
    FMain->OpenHandedOverFile(QString());
    EXPECT_EQ(FUrls.Opened.size(), 1);
}

TEST_F(MainCommands, HandedOverSplitLineFilesGoToTheirReader)
{
    QStringList read;
    // The reader records each path it is given. Both the upper-case KSF and the lower-case spl
    // extension reach it.
    Services().Graph.SplitFileLoader = [&](const QString &file) { read << file; };
    FMain->OpenHandedOverFile(QStringLiteral("/circuits/home.KSF"));
    FMain->OpenHandedOverFile(QStringLiteral("/circuits/home.spl"));
    Services().Graph.SplitFileLoader = nullptr;
    // With no reader installed, the spl file is dropped without opening anything.
    FMain->OpenHandedOverFile(QStringLiteral("/circuits/away.spl")); // no reader: nothing
    EXPECT_EQ(read, (QStringList{"/circuits/home.KSF", "/circuits/home.spl"}));
}

TEST_F(MainCommands, AHandedOverFileTheLoadDidNotTakeIsNotLeftForTheNextLoad)
{
    // The graph turns the load down (as it does while it cannot take a run): the file name
    // must not wait for the next load, which would open it in place of asking.
    TNullGraphMenu graph;
    // The null graph menu stands in for a graph that turns the load down.
    Services().Graph.Menu = &graph;
    FMain->OpenHandedOverFile(daxoTestData(QStringLiteral("kvo/plain_10hz.kvo")));
    Services().Graph.Menu = nullptr;
    // The file routines window exists after the handover. NamePreset being false shows that the
    // file name was not kept for a later load.
    ASSERT_NE(KVO_File_Routines, nullptr);
    EXPECT_FALSE(KVO_File_Routines->Routines().FileInfo.NamePreset);
}

TEST_F(MainCommands, DesktopsAreLoadedAtFirstShowAndSavedAtClose)
{
    // Overrides each TConfigService member, and counts only desktop loads and saves.
    struct CountingConfig : TConfigService {
        int Loads = 0, Saves = 0;
        void Run(int) override {}
        void LoadDefaultDesktop() override { ++Loads; }
        void SaveDefaultDesktop() override { ++Saves; }
        bool SaveReportGeneratorAs(QString &) override { return false; }
        void SaveDefaultReportGenerator() override {}
        void LoadDefaultReportGenerator(int) override {}
    } config;
    Services().Config.Files = &config;
    // The first show loads the default desktop once and saves nothing.
    FMain->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(config.Loads, 1);
    EXPECT_EQ(config.Saves, 0);
    // The close is accepted and saves the desktop exactly once.
    EXPECT_TRUE(FMain->close());
    EXPECT_EQ(config.Saves, 1);
    // Cleared so the window never reaches the local config after the test returns.
    Services().Config.Files = nullptr;
}

TEST_F(MainCommands, FunctionKeysDriveTheReportGeneratorWhenItExists)
{
    // Records each call as a string, so the order and the arguments can be compared in one list.
    struct FakeRepGen : TRepGenService {
        QStringList Calls;
        void ShowRestored() override { Calls << "show"; }
        void SetBlocked(bool, bool) override {}
        void StartTest(int value) override { Calls << QStringLiteral("start %1").arg(value); }
        void TogglePause(uint8_t p) override { Calls << QStringLiteral("pause %1").arg(p); }
        void PickTest() override { Calls << "pick"; }
        void RunBatchTest() override { Calls << "batch"; }
        void Reset() override { Calls << "reset"; }
        void ScanFile() override {}
        bool FileScanRunning() const override { return false; }
        bool HandlingGridClick() const override { return false; }
        double ResultColumnValue(int) const override { return 0; }
    } repGen;
    // Keys do nothing (and pass on) while the report generator does not exist.
    EXPECT_FALSE(FMain->HandleFunctionKey(TFunctionKey::F4));
    Services().Report.RepGen = &repGen;
    // It posts its own F2 and F3 with a value.
    EXPECT_TRUE(FMain->HandleFunctionKey(TFunctionKey::F2, 5));
    EXPECT_TRUE(FMain->HandleFunctionKey(TFunctionKey::F3, 0x1201));
    QKeyEvent f4(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
    QApplication::sendEvent(FMain.get(), &f4);
    QKeyEvent f6(QEvent::KeyPress, Qt::Key_F6, Qt::NoModifier);
    QApplication::sendEvent(FMain.get(), &f6);
    QKeyEvent f7(QEvent::KeyPress, Qt::Key_F7, Qt::NoModifier);
    QApplication::sendEvent(FMain.get(), &f7);
    // Cleared before repGen goes out of scope.
    Services().Report.RepGen = nullptr;
    EXPECT_EQ(repGen.Calls, (QStringList{"start 5", "pause 1", "pick", "batch", "reset"}));
}

TEST_F(MainCommands, FeatureItemsComeAliveWhenTheirSubsystemRegisters)
{
    QAction *graphItem = FMain->findChild<QAction *>(QStringLiteral("Graph_Item"));
    // The Graph item starts disabled because no factory is installed yet.
    ASSERT_FALSE(graphItem->isEnabled());
    struct FakeGraph : TNullGraphMenu {
        int Shown = 0;
        void ShowGraph() override { ++Shown; }
    } graph;
    // The factory installs the graph menu when it is called. UpdateFeatureItems enables the item
    // once it sees the factory.
    Services().Graph.CreateMenu = [&](QObject *) { Services().Graph.Menu = &graph; };
    FMain->UpdateFeatureItems();
    EXPECT_TRUE(graphItem->isEnabled());
    graphItem->trigger();
    graphItem->trigger(); // created once, shown each time
    // Two triggers give two ShowGraph calls on the same menu, and the menu pointer is still the
    // one the factory installed.
    EXPECT_EQ(graph.Shown, 2);
    EXPECT_EQ(Services().Graph.Menu, &graph);
    Services().Graph.Menu = nullptr;
    Services().Graph.CreateMenu = nullptr;
}

TEST_F(MainCommands, ModulesBeingCreatedSayItInTheInterfaceLanguage)
{
    struct QuietRepGen : TRepGenService {
        void ShowRestored() override {}
        void SetBlocked(bool, bool) override {}
        void StartTest(int) override {}
        void TogglePause(uint8_t) override {}
        void PickTest() override {}
        void RunBatchTest() override {}
        void Reset() override {}
        void ScanFile() override {}
        bool FileScanRunning() const override { return false; }
        bool HandlingGridClick() const override { return false; }
        double ResultColumnValue(int) const override { return 0; }
    } repGen;
    TNullGraphMenu graph;
    QString graphCaption, repGenCaption;
    // Each factory reads the progress label at the moment it is called, which captures the caption
    // shown while that module is being created.
    Services().Graph.CreateMenu = [&](QObject *) {
        graphCaption = Named<QLabel>(FMain, "Progress_Label")->text();
        Services().Graph.Menu = &graph;
    };
    Services().Report.CreateRepGen = [&](QObject *) {
        repGenCaption = Named<QLabel>(FMain, "Progress_Label")->text();
        Services().Report.RepGen = &repGen;
    };
    const struct {
        int language;
        const char *graph, *repGen;
    } cases[] = {
        {LanguageEnglish, "Loading graph module", "Loading report generator"},
        {LanguageFrench, "Chargement du module graphique", "Chargement du générateur de rapports"},
        {LanguageGerman, "Grafikmodul wird geladen", "Berichtsgenerator wird geladen"},
        {LanguageItalian, "Caricamento del modulo grafico", "Caricamento del generatore di report"},
    };
    // Both menus are cleared after each language, so the next pass calls the factories again and
    // reads the caption in the new language.
    for (const auto &c : cases) {
        SetLanguage(c.language);
        FMain->Graph_ItemClick();
        FMain->ppRepGen_ItemClick();
        EXPECT_EQ(graphCaption, QString::fromUtf8(c.graph)) << c.language;
        EXPECT_EQ(repGenCaption, QString::fromUtf8(c.repGen)) << c.language;
        Services().Graph.Menu = nullptr;
        Services().Report.RepGen = nullptr;
    }
    // The language and the factories are restored so that later tests start from English with no
    // subsystems.
    SetLanguage(LanguageEnglish);
    Services().Graph.CreateMenu = nullptr;
    Services().Report.CreateRepGen = nullptr;
}

TEST_F(MainCommands, GateWidthIsKeptInMetres)
{
    // In metres the value is kept as typed, and the caption shows it back with two decimals: 12.5
    // gives "12.50".
    FMain->SetGateWidth(QStringLiteral("12.5"));
    EXPECT_DOUBLE_EQ(GlobalVariables->SplitInfo.GateWidth, 12.5);
    QString value;
    EXPECT_EQ(FMain->GateWidthCaption(&value), QStringLiteral("Gate Width (m)"));
    EXPECT_EQ(value, QStringLiteral("12.50"));

    // In feet, 10 ft × 0.3048 = 3.048 m is stored. The caption shows the unit "(f)" and the value
    // converted back, "10.00". The setting is written in the Binary form.
    GlobalVariables->UnitsOfMeasurement.SetDistanceUnit(DistanceFeet);
    FMain->SetGateWidth(QStringLiteral("10"));
    EXPECT_DOUBLE_EQ(GlobalVariables->SplitInfo.GateWidth, 3.048);
    EXPECT_EQ(FMain->GateWidthCaption(&value), QStringLiteral("Gate Width (f)"));
    EXPECT_EQ(value, QStringLiteral("10.00"));
    EXPECT_EQ(SettingsStore::Read(Sections::LapTiming, u"Gate Width").Kind, TSettingKind::Binary);

    // Text that does not parse leaves the width at 3.048 m.
    FMain->SetGateWidth(QStringLiteral("wide"));
    EXPECT_DOUBLE_EQ(GlobalVariables->SplitInfo.GateWidth, 3.048);
    EXPECT_EQ(FMain->MaxSplitsCaption(), QStringLiteral("Set maximum number of splits - 20"));
}

// The editors hand back the text they were filled with; accepting it must not round the width to
// what two decimals can say.
TEST_F(MainCommands, GateWidthAcceptedUnchangedKeepsItsMetres)
{
    // 25 m is shown as 82.02 ft. Converting that text back would give 82.02 × 0.3048 = 24.999696
    // m. Likewise 3.048 m is shown as "3.05", which would become 3.05 m. Accepting the shown text
    // must keep the original metres instead.
    const struct {
        TDistanceUnit unit;
        double metres;
        const char *shown;
        const char *typed;
        double typedMetres;
    } cases[] = {
        {DistanceFeet, 25.0, "82.02", "82.03", 82.03 * 0.3048},
        {DistanceMetres, 3.048, "3.05", "3.06", 3.06},
    };
    for (const auto &c : cases) {
        GlobalVariables->UnitsOfMeasurement.SetDistanceUnit(c.unit);
        GlobalVariables->SplitInfo.GateWidth = c.metres;
        // Writes the same metres to the settings, so the stored encoding can be compared before
        // and after.
        TRegistryRoutines::ReadWriteFloat(Sections::LapTiming, u"Gate Width", true, RegWrite,
                                          c.metres);
        // The encoded stored value is compared as text, so any rewrite of the setting shows up.
        const auto storedForm = [] {
            return SettingsStore::Read(Sections::LapTiming, u"Gate Width").Encode().toStdString();
        };
        const std::string stored = storedForm();
        QString shown;
        FMain->GateWidthCaption(&shown);
        ASSERT_EQ(shown, QLatin1String(c.shown)) << c.metres;

        FMain->SetGateWidth(shown);
        // Compared exactly, not with DOUBLE_EQ, because the width must not move at all.
        EXPECT_EQ(GlobalVariables->SplitInfo.GateWidth, c.metres) << c.shown;
        EXPECT_EQ(storedForm(), stored) << c.shown;

        // A different text is converted: 82.03 × 0.3048 = 25.002744 m in the feet case, and 3.06 m
        // as typed in the metres case.
        FMain->SetGateWidth(QLatin1String(c.typed));
        EXPECT_DOUBLE_EQ(GlobalVariables->SplitInfo.GateWidth, c.typedMetres) << c.typed;
        // The setting read back holds the same converted metres as the global value.
        EXPECT_DOUBLE_EQ(TRegistryRoutines::ReadWriteFloat(Sections::LapTiming, u"Gate Width",
                                                           false, RegRead, 0),
                         c.typedMetres)
            << c.typed;
    }
}

// The window is moved to 19 pixels from the left edge of the work area, then to 20. Only 19 snaps
// x to the edge, and y stays at 300 below the top in both cases.
TEST_F(MainCommands, ADraggedWindowSnapsToTheWorkAreaEdgeFrom19PixelsNot20)
{
    FMain->show();
    // Processing events after show lets the window be placed before the work area is read.
    QCoreApplication::processEvents();
    const QRect work = FMain->screen()->availableGeometry();
    TWindowSnapper snapper(FMain.get());
    FMain->move(work.x() + 19, work.y() + 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(snapper.SnappedPosition(), QPoint(work.x(), work.y() + 300));
    FMain->move(work.x() + 20, work.y() + 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(snapper.SnappedPosition(), QPoint(work.x() + 20, work.y() + 300));
}

#include "MainCommandsTest.moc"
