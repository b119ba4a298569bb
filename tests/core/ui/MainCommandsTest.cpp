#include <gtest/gtest.h>

#include "NullGraphMenu.h"
#include "core/ConfigServices.h"
#include "core/GraphServices.h"
#include "core/ReportServices.h"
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
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> Opened;
public slots:
    void Open(const QUrl &url) { Opened << url; }
};

class MainCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SettingsStore::SetApplicationTitle(QStringLiteral("DAXO Tools"));
        FMain = std::make_unique<TMain>(QStringLiteral("DAXO Tools"), QStringList());
        QCoreApplication::processEvents();
    }
    std::unique_ptr<TMain> FMain;
    UrlCatcher FUrls;
    TRecordingNotifier FNotices;
    TNotifierScope FScope{FNotices};
};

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
    FMain->AskForManual = [](const QString &) -> QString {
        ADD_FAILURE() << "the manual exists; nobody should be asked";
        return QString();
    };
    const QString manual = MakeFile(daxoTestHome() + QStringLiteral("/docs/manual.pdf"));
    QString location = manual;
    TRegistryRoutines::ReadWriteString(Sections::Manual, u"Location", true, RegWrite, location);
    FMain->Manual_ItemClick();
    ASSERT_EQ(FUrls.Opened.size(), 1);
    EXPECT_EQ(FUrls.Opened[0].toLocalFile(), manual);
    EXPECT_TRUE(FNotices.Notices.isEmpty());
}

TEST_F(MainCommands, ManualItemIsAliveOnlyWhileAManualIsWhereItIsLookedFor)
{
    QMenu *help = FMain->findChild<QMenu *>(QStringLiteral("Help_Item"));
    ASSERT_NE(help, nullptr);
    EXPECT_FALSE(FMain->Manual_Item->isEnabled());
    emit help->aboutToShow();
    EXPECT_FALSE(FMain->Manual_Item->isEnabled());
    // Opening the menu does not write the place it looked in.
    EXPECT_EQ(SettingsStore::Read(Sections::Manual, u"Location").Kind, TSettingKind::Missing);

    // A manual put in place while the program runs is found the next time the menu opens.
    QString location = daxoTestHome() + QStringLiteral("/docs/manual.pdf");
    TRegistryRoutines::ReadWriteString(Sections::Manual, u"Location", true, RegWrite, location);
    emit help->aboutToShow();
    EXPECT_FALSE(FMain->Manual_Item->isEnabled());
    MakeFile(location);
    emit help->aboutToShow();
    EXPECT_TRUE(FMain->Manual_Item->isEnabled());
    FMain->Manual_Item->trigger();
    ASSERT_EQ(FUrls.Opened.size(), 1);
    EXPECT_EQ(FUrls.Opened[0].toLocalFile(), location);

    QFile::remove(location);
    emit help->aboutToShow();
    EXPECT_FALSE(FMain->Manual_Item->isEnabled());
}

TEST_F(MainCommands, MissingManualIsExplainedThenAskedFor)
{
    const QString picked = MakeFile(daxoTestHome() + QStringLiteral("/elsewhere/guide.pdf"));
    QString askedIn;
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
    ASSERT_EQ(FNotices.Texts(TRecordingNotifier::TKind::Info).size(), 1);
    EXPECT_TRUE(FNotices.Texts(TRecordingNotifier::TKind::Info)[0].contains(expected));
    EXPECT_EQ(askedIn, QCoreApplication::applicationDirPath());
    ASSERT_EQ(FUrls.Opened.size(), 1);
    EXPECT_EQ(FUrls.Opened[0].toLocalFile(), picked);
    // The pick is remembered.
    EXPECT_EQ(SettingsStore::Read(Sections::Manual, u"Location").Text, picked);

    // Cancelling the question opens nothing.
    QFile::remove(picked);
    FMain->AskForManual = [](const QString &) { return QString(); };
    FMain->Manual_ItemClick();
    EXPECT_EQ(FUrls.Opened.size(), 1);
}

TEST_F(MainCommands, HandedOverTextFilesOpenInTheDesktopsEditorOthersAreIgnored)
{
    FMain->OpenHandedOverFile(QStringLiteral("/notes/session 1.txt"));
    ASSERT_EQ(FUrls.Opened.size(), 1);
    EXPECT_EQ(FUrls.Opened[0].toLocalFile(), QStringLiteral("/notes/session 1.txt"));
    FMain->OpenHandedOverFile(QStringLiteral("/notes/run.sh"));
    FMain->OpenHandedOverFile(QString());
    EXPECT_EQ(FUrls.Opened.size(), 1);
}

TEST_F(MainCommands, HandedOverSplitLineFilesGoToTheirReader)
{
    QStringList read;
    SplitFileLoader = [&](const QString &file) { read << file; };
    FMain->OpenHandedOverFile(QStringLiteral("/circuits/home.KSF"));
    FMain->OpenHandedOverFile(QStringLiteral("/circuits/home.spl"));
    SplitFileLoader = nullptr;
    FMain->OpenHandedOverFile(QStringLiteral("/circuits/away.spl")); // no reader: nothing
    EXPECT_EQ(read, (QStringList{"/circuits/home.KSF", "/circuits/home.spl"}));
}

TEST_F(MainCommands, DesktopsAreLoadedAtFirstShowAndSavedAtClose)
{
    struct CountingConfig : TConfigService {
        int Loads = 0, Saves = 0;
        void Run(int) override {}
        void LoadDefaultDesktop() override { ++Loads; }
        void SaveDefaultDesktop() override { ++Saves; }
        bool SaveReportGeneratorAs(QString &) override { return false; }
        void SaveDefaultReportGenerator() override {}
        void LoadDefaultReportGenerator(int) override {}
    } config;
    Config = &config;
    FMain->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(config.Loads, 1);
    EXPECT_EQ(config.Saves, 0);
    EXPECT_TRUE(FMain->close());
    EXPECT_EQ(config.Saves, 1);
    Config = nullptr;
}

TEST_F(MainCommands, FunctionKeysDriveTheReportGeneratorWhenItExists)
{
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
        void RewindFile() override {}
        void SourceChanged() override {}
        void UnitsChanged() override {}
        void NewSample() override {}
        void ChannelsChanged() override {}
        double ResultColumnValue(int) const override { return 0; }
    } repGen;
    // Keys do nothing (and pass on) while the report generator does not exist.
    EXPECT_FALSE(FMain->HandleFunctionKey(TFunctionKey::F4));
    RepGen = &repGen;
    // It posts its own F2 and F3 with a value.
    EXPECT_TRUE(FMain->HandleFunctionKey(TFunctionKey::F2, 5));
    EXPECT_TRUE(FMain->HandleFunctionKey(TFunctionKey::F3, 0x1201));
    QKeyEvent f4(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
    QApplication::sendEvent(FMain.get(), &f4);
    QKeyEvent f6(QEvent::KeyPress, Qt::Key_F6, Qt::NoModifier);
    QApplication::sendEvent(FMain.get(), &f6);
    QKeyEvent f7(QEvent::KeyPress, Qt::Key_F7, Qt::NoModifier);
    QApplication::sendEvent(FMain.get(), &f7);
    RepGen = nullptr;
    EXPECT_EQ(repGen.Calls, (QStringList{"start 5", "pause 1", "pick", "batch", "reset"}));
}

TEST_F(MainCommands, FeatureItemsComeAliveWhenTheirSubsystemRegisters)
{
    QAction *graphItem = FMain->findChild<QAction *>(QStringLiteral("Graph_Item"));
    ASSERT_FALSE(graphItem->isEnabled());
    struct FakeGraph : TNullGraphMenu {
        int Shown = 0;
        void ShowGraph() override { ++Shown; }
    } graph;
    CreateGraphMenu = [&](QObject *) -> TGraphMenuService * { return &graph; };
    FMain->UpdateFeatureItems();
    EXPECT_TRUE(graphItem->isEnabled());
    graphItem->trigger();
    graphItem->trigger(); // created once, shown each time
    EXPECT_EQ(graph.Shown, 2);
    EXPECT_EQ(GraphMenu, &graph);
    GraphMenu = nullptr;
    CreateGraphMenu = nullptr;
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
        void RewindFile() override {}
        void SourceChanged() override {}
        void UnitsChanged() override {}
        void NewSample() override {}
        void ChannelsChanged() override {}
        double ResultColumnValue(int) const override { return 0; }
    } repGen;
    TNullGraphMenu graph;
    QString graphCaption, repGenCaption;
    CreateGraphMenu = [&](QObject *) -> TGraphMenuService * {
        graphCaption = FMain->Progress_Label->text();
        return &graph;
    };
    CreateRepGen = [&](QObject *) -> TRepGenService * {
        repGenCaption = FMain->Progress_Label->text();
        return &repGen;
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
    for (const auto &c : cases) {
        SetLanguage(c.language);
        FMain->Graph_ItemClick();
        FMain->ppRepGen_ItemClick();
        EXPECT_EQ(graphCaption, QString::fromUtf8(c.graph)) << c.language;
        EXPECT_EQ(repGenCaption, QString::fromUtf8(c.repGen)) << c.language;
        GraphMenu = nullptr;
        RepGen = nullptr;
    }
    SetLanguage(LanguageEnglish);
    CreateGraphMenu = nullptr;
    CreateRepGen = nullptr;
}

TEST_F(MainCommands, GateWidthIsKeptInMetres)
{
    FMain->SetGateWidth(QStringLiteral("12.5"));
    EXPECT_DOUBLE_EQ(GlobalVariables->SplitInfo.GateWidth, 12.5);
    QString value;
    EXPECT_EQ(FMain->GateWidthCaption(&value), QStringLiteral("Gate Width (m)"));
    EXPECT_EQ(value, QStringLiteral("12.50"));

    GlobalVariables->UnitsOfMeasurement.SetDistanceUnit(DistanceFeet);
    FMain->SetGateWidth(QStringLiteral("10"));
    EXPECT_DOUBLE_EQ(GlobalVariables->SplitInfo.GateWidth, 3.048);
    EXPECT_EQ(FMain->GateWidthCaption(&value), QStringLiteral("Gate Width (f)"));
    EXPECT_EQ(value, QStringLiteral("10.00"));
    EXPECT_EQ(SettingsStore::Read(Sections::LapTiming, u"Gate Width").Kind, TSettingKind::Binary);

    FMain->SetGateWidth(QStringLiteral("wide"));
    EXPECT_DOUBLE_EQ(GlobalVariables->SplitInfo.GateWidth, 3.048);
    EXPECT_EQ(FMain->MaxSplitsCaption(), QStringLiteral("Set maximum number of splits - 20"));
}

TEST_F(MainCommands, ADraggedWindowSnapsToTheWorkAreaEdgeFrom19PixelsNot20)
{
    FMain->show();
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
