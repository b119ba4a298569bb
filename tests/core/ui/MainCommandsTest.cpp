#include <gtest/gtest.h>

#include "core/ConfigServices.h"
#include "core/GlobalVariables.h"
#include "core/GraphServices.h"
#include "core/RegistryRoutines.h"
#include "core/SettingsSections.h"
#include "core/ui/MainWindow.h"
#include "core/ui/WindowSnapper.h"
#include "platform/Notifier.h"
#include "platform/SettingsStore.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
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
