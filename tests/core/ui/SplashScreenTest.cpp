#include <gtest/gtest.h>

#include "core/ui/Pictures.h"
#include "core/ui/SplashScreen.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QStyle>

TEST(Pictures, AreOurJpegsDecodedThroughQtsImageReader)
{
    const struct {
        const char *name;
        QSize size;
    } pictures[] = {
        {"splash_standard", {360, 152}}, {"splash_tarvik", {360, 152}},
        {"splash_veloran", {390, 128}},  {"splash_nesk", {390, 201}},
        {"panel_tarvik", {189, 110}},    {"panel_veloran", {189, 110}},
    };
    for (const auto &p : pictures) {
        const QPixmap pixmap = LoadPicture(QLatin1String(p.name));
        ASSERT_FALSE(pixmap.isNull()) << p.name;
        EXPECT_EQ(pixmap.size(), p.size) << p.name;
    }
    EXPECT_TRUE(LoadPicture(QStringLiteral("no_such_picture")).isNull());
}

// The toolbar's standard pictures read from the one file of the size drawn look exactly as the
// style's whole icon drawn at that size, in both states, at every size a toolbar uses.
TEST(Pictures, StandardToolbarIconsDrawAsTheStylesOwnIcons)
{
    QStyle *style = QApplication::style();
    // The conditions under which only one file is read; without them the test compares the
    // style's icon with itself.
    ASSERT_EQ(style->name().toLower(), QStringLiteral("fusion"));
    ASSERT_TRUE(QIcon::themeName().isEmpty());
    ASSERT_TRUE(QFile::exists(
        QStringLiteral(":/qt-project.org/styles/commonstyle/images/standardbutton-open-32.png")));
    for (QStyle::StandardPixmap picture :
         {QStyle::SP_DialogOpenButton, QStyle::SP_DialogSaveButton, QStyle::SP_FileDialogNewFolder,
          QStyle::SP_FileDialogContentsView, QStyle::SP_FileDialogDetailedView,
          QStyle::SP_DirOpenIcon, QStyle::SP_ComputerIcon}) {
        for (int size : {12, 16, 24, 34, 64}) {
            SCOPED_TRACE(testing::Message() << "picture " << int(picture) << " at " << size);
            const QIcon expected = ToolbarIcon(style->standardIcon(picture), size);
            const QIcon made = StandardToolbarIcon(*style, picture, size);
            for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
                const QImage want = expected.pixmap(size, mode).toImage();
                ASSERT_FALSE(want.isNull());
                EXPECT_EQ(made.pixmap(size, mode).toImage(), want) << "mode " << int(mode);
            }
        }
    }
}

TEST(SplashScreen, ShowsTheEditionsPictureOnly)
{
    TSplashScreen tarvik(QStringLiteral("Tarvik Tools"));
    EXPECT_TRUE(tarvik.Tarvik_Image->isVisibleTo(&tarvik));
    EXPECT_FALSE(tarvik.Image1->isVisibleTo(&tarvik));
    EXPECT_FALSE(tarvik.Veloran_Image->isVisibleTo(&tarvik));
    EXPECT_FALSE(tarvik.BetaRelease_Label->isVisibleTo(&tarvik));
    EXPECT_TRUE(tarvik.BetaRelease_Label->text().isEmpty());
    EXPECT_EQ(tarvik.size(), QSize(400, 214));
    TSplashScreen standard(QStringLiteral("DAXO Tools"));
    EXPECT_TRUE(standard.Image1->isVisibleTo(&standard));
    EXPECT_FALSE(standard.Tarvik_Image->isVisibleTo(&standard));

    // The shown picture is the edition's own, decoded.
    const struct {
        const char *title;
        QLabel *TSplashScreen::*label;
        QSize size;
    } editions[] = {
        {"DAXO Tools", &TSplashScreen::Image1, {360, 152}},
        {"Tarvik Tools", &TSplashScreen::Tarvik_Image, {360, 152}},
        {"Veloran Tools", &TSplashScreen::Veloran_Image, {390, 128}},
        {"NESK Tools", &TSplashScreen::NESK_Image, {390, 201}},
    };
    for (const auto &e : editions) {
        TSplashScreen splash{QLatin1String(e.title)};
        const QLabel *shown = splash.*e.label;
        EXPECT_TRUE(shown->isVisibleTo(&splash)) << e.title;
        EXPECT_EQ(shown->pixmap().size(), e.size) << e.title;
    }
}

TEST(SplashScreen, StaysUntilTheMainWindowIsReadyThenFadesAndFinishes)
{
    TSplashScreen splash(QStringLiteral("DAXO Tools"));
    splash.show();
    bool finished = false;
    QObject::connect(&splash, &TSplashScreen::Finished, [&] { finished = true; });

    // Past the first tick, without the main window: it does not go and cannot be closed. The
    // tick is waited for rather than timed, as a loaded machine may run it late.
    QDeadlineTimer wait(30000);
    while (!splash.Gate().TimerFired() && !wait.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(splash.Gate().TimerFired());
    EXPECT_FALSE(splash.CanClose());
    EXPECT_TRUE(splash.isVisible());

    splash.SetMainReady();
    QDeadlineTimer fade(30000);
    while (!finished && !fade.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(splash.CanClose());
    EXPECT_FALSE(splash.isVisible());
}
