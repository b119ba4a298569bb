// The default desktop as the program restores it when its main window first shows. During the
// start the main window is drawn first, already in its desktop place, and the desktop's other
// windows open once the start lets its held work go (after the first paint, or after the
// fallback when the window is never drawn); outside a start all of it comes at once.
#include <gtest/gtest.h>

#include "ShownWindows.h"

#include "../../core/ui/MainUnderTest.h"
#include "config/ConfigFormat.h"
#include "config/desktop/Desktop.h"
#include "config/desktop/ui/DesktopInstall.h"
#include "config/ui/ConfigInstall.h"
#include "core/model/GlobalVariables.h"
#include "core/shell/MainSettings.h"
#include "platform/StartupWork.h"
#include "report/ui/ReportInstall.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QStandardPaths>

namespace
{
class DesktopAtStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QDir(data).removeRecursively();
        const QString folder = data + QStringLiteral("/Default Settings");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(WriteConfigLines(
            folder + QStringLiteral("/File Source.hcf"),
            DefaultDesktopFileLines({QStringLiteral("File Source"),
                                     QStringLiteral("Main - {60 70 700}"),
                                     QStringLiteral("Report Generator - {320 90 420 660}")})));
        Main = TMainUnderTest(QStringLiteral("DAXO Tools"));
        TServices &s = Main.Services();
        InstallConfigFiles(s, *Main);
        InstallDesktop(s, *Main);
        InstallReportGenerator(s, *Main, *GlobalVariables);
    }
    void TearDown() override
    {
        if (StartupWork::Held())
            StartupWork::Release();
        if (TRepGenService *repGen = Main.Services().Report.RepGen)
            repGen->Close();
        SettleShownWindows();
        Main.reset();
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    }

    void ExpectMainInItsPlace(const char *when)
    {
        EXPECT_EQ(Main->geometry().topLeft(), QPoint(70, 60)) << when;
        EXPECT_EQ(Main->width(), 700) << when;
    }
    void ExpectReportGeneratorInItsPlace(const char *when)
    {
        QWidget *repGen = ShownTopLevel("RepGen");
        ASSERT_NE(repGen, nullptr) << when;
        EXPECT_EQ(repGen->geometry(), QRect(90, 320, 660, 420)) << when;
    }

    TMainUnderTest Main;
};

TEST_F(DesktopAtStart, TheMainWindowComesFirstInItsPlaceAndTheRestWhenTheStartLetsGo)
{
    StartupWork::Hold();
    Main->show();
    // Turns of the event loop before the main window is drawn: nothing else opens yet.
    SettleShownWindows();
    ExpectMainInItsPlace("before the first paint");
    EXPECT_EQ(ShownTopLevel("RepGen"), nullptr);

    StartupWork::Release();
    SettleShownWindows();
    ExpectReportGeneratorInItsPlace("after the start let go");
    ExpectMainInItsPlace("after the start let go");
}

TEST_F(DesktopAtStart, OutsideAStartTheWholeDesktopComesWithTheMainWindow)
{
    Main->show();
    ExpectMainInItsPlace("at once");
    ExpectReportGeneratorInItsPlace("at once");
}

// Closed on a monitor right of this one that is gone since: the main window's place in the
// settings and in the default desktop both lie on no screen, and the report generator's too.
TEST_F(DesktopAtStart, AWindowLeftOnAMonitorThatIsGoneStartsOnTheScreen)
{
    WriteMainWindowPlacement(QRect(2000, 60, 700, Main->height()));
    ASSERT_TRUE(
        WriteConfigLines(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                             QStringLiteral("/Default Settings/File Source.hcf"),
                         DefaultDesktopFileLines(
                             {QStringLiteral("File Source"), QStringLiteral("Main - {60 2000 700}"),
                              QStringLiteral("Report Generator - {320 2500 420 660}")})));
    Main->show();
    SettleShownWindows();
    const QRect work = Main->screen()->availableGeometry();
    QWidget *repGen = ShownTopLevel("RepGen");
    ASSERT_NE(repGen, nullptr);
    for (const QWidget *w : {static_cast<QWidget *>(Main.get()), repGen})
        EXPECT_TRUE(work.contains(w->frameGeometry()))
            << w->objectName().toStdString() << " at " << w->frameGeometry().x() << ","
            << w->frameGeometry().y();
    EXPECT_EQ(Main->width(), 700);
    EXPECT_EQ(repGen->size(), QSize(660, 420));
}

// A program closed, or switched to the other source, before its desktop is back leaves the
// default desktop file as it was, rather than saving the screen without the desktop's windows.
TEST_F(DesktopAtStart, SavingBeforeTheDesktopIsBackKeepsTheDefaultDesktop)
{
    const QString file = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                         QStringLiteral("/Default Settings/File Source.hcf");
    const std::optional<QStringList> before = ReadConfigLines(file);
    ASSERT_TRUE(before);
    StartupWork::Hold();
    Main->show();
    SettleShownWindows();
    Main.Services().Config.SaveDefaultDesktop();
    EXPECT_EQ(ReadConfigLines(file), before);

    StartupWork::Release();
    SettleShownWindows();
    ExpectReportGeneratorInItsPlace("after the start let go");
    Main.Services().Config.SaveDefaultDesktop();
    const std::optional<QStringList> after = ReadConfigLines(file);
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->contains(QStringLiteral("Report Generator - {320 90 420 660}")));
}

// The desktop's load and a file named on the command line both wait for the start; the file
// comes after the desktop, whose load would otherwise close the graph the file opened.
TEST_F(DesktopAtStart, HeldWorkRunsInTheOrderItWasHeld)
{
    QStringList order;
    StartupWork::Hold();
    Main->show();
    StartupWork::Defer(Main.get(), [&order] {
        order << (ShownTopLevel("RepGen") ? QStringLiteral("file after desktop")
                                          : QStringLiteral("file before desktop"));
    });
    SettleShownWindows();
    EXPECT_TRUE(order.isEmpty());
    StartupWork::Release();
    SettleShownWindows();
    EXPECT_EQ(order, QStringList{QStringLiteral("file after desktop")});
}
} // namespace
