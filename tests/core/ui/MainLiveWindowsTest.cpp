// The main window's side of the live windows: the New Window item in live mode, blocking and
// hiding them while another tool works, and the navigator linking's live-window step.
#include <gtest/gtest.h>

#include "MainUnderTest.h"
#include "core/model/GlobalVariables.h"
#include "live/ui/DAXODataMenu.h"
#include "live/ui/LiveWindow.h"

#include <QAction>
#include <QMenu>

namespace
{

TEST(MainLiveWindows, NewWindowOnlyInLiveMode)
{
    TMainUnderTest main(QStringLiteral("DAXO Tools"));
    // Wires the live windows into the services and the main window, and returns the registry that
    // tests count and index.
    TDAXODataMenu *registry = InstallLiveWindows(main.Services(), *main);
    QAction *item = Named<QAction>(main, "NewWindow_Item");
    ASSERT_TRUE(item);
    // The item does not follow the mode by itself, so UpdateFeatureItems is called after each mode
    // change.
    GlobalVariables->SetRealTimeMode(0);
    main->UpdateFeatureItems();
    EXPECT_FALSE(item->isEnabled());
    GlobalVariables->SetRealTimeMode(1);
    main->UpdateFeatureItems();
    ASSERT_TRUE(item->isEnabled());
    // Triggering the item creates one window on channel 4, whose parent is the main window.
    item->trigger();
    ASSERT_EQ(registry->Count(), 1);
    EXPECT_EQ(registry->LiveWindows[0].Channel, 4);
    EXPECT_EQ(registry->Window(0)->parentWidget(), main.get()) << "owned by the main window";
}

TEST(MainLiveWindows, BlockingHidesAndTheNavigatorLinksTheLastWindow)
{
    TMainUnderTest main(QStringLiteral("DAXO Tools"));
    TDAXODataMenu *registry = InstallLiveWindows(main.Services(), *main);
    registry->NewSpeedWindow();
    registry->NewSpeedWindow();
    TLiveWindow *first = registry->Window(0);
    // LastLiveWindow decides which window the navigator links later in the test.
    GlobalVariables->LastLiveWindow = first;

    // With hide set, blocking makes the window invisible. SetLiveWindowsBlocked with hide cleared
    // only disables it. Neither call changes LastLiveWindow.
    main->BlockToolWindows(true, true);
    EXPECT_FALSE(first->isVisible());
    main->BlockToolWindows(false, true);
    EXPECT_TRUE(first->isVisible());
    main->SetLiveWindowsBlocked(true, false);
    EXPECT_FALSE(first->isEnabled());
    main->SetLiveWindowsBlocked(false, false);
    EXPECT_TRUE(first->isEnabled());
    EXPECT_EQ(GlobalVariables->LastLiveWindow, first);

    main->LinkActiveWindowNavigator();
    EXPECT_EQ(main->LinkedNavigatorMenu(), first->NavigatorMenu());
    GlobalVariables->LastLiveWindow = nullptr;
    // With no last window, the navigator falls back to the window registered last.
    main->LinkActiveWindowNavigator();
    EXPECT_EQ(main->LinkedNavigatorMenu(), registry->Window(1)->NavigatorMenu())
        << "without a last window the one registered last";

    // Closing the linked window gives the navigator to the one left.
    registry->Window(1)->close();
    // close only schedules the deletion. Running DeferredDelete removes the window from the
    // registry, and the navigator passes to the remaining window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(registry->Count(), 1);
    EXPECT_EQ(main->LinkedNavigatorMenu(), first->NavigatorMenu());
}

// The navigator toolbar shows the active live window's items with their images, and the main
// window's own (none) once that window has closed.
TEST(MainLiveWindows, TheNavigatorTakesTheWindowsImagesAndGivesThemBackOnClose)
{
    TMainUnderTest main(QStringLiteral("DAXO Tools"));
    TDAXODataMenu *registry = InstallLiveWindows(main.Services(), *main);
    registry->NewSpeedWindow();
    TLiveWindow *window = registry->Window(0);
    GlobalVariables->LastLiveWindow = window;
    main->LinkActiveWindowNavigator();
    ASSERT_EQ(main->LinkedNavigatorMenu(), window->NavigatorMenu());
    QStringList withImages;
    for (QAction *a : main->LinkedNavigatorMenu()->actions())
        if (!a->icon().isNull())
            withImages << a->text();
    // A speed window's navigator has five items with an image, counted by their non-null icons.
    EXPECT_EQ(withImages.size(), 5)
        << "every item but the caption: " << withImages.join(", ").toStdString();

    window->close();
    // Once the window is deleted, the navigator falls back to Invisible_Menu, and none of its
    // actions carries an image.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(main->LinkedNavigatorMenu(), nullptr);
    EXPECT_EQ(main->LinkedNavigatorMenu()->objectName(), QStringLiteral("Invisible_Menu"));
    for (QAction *a : main->LinkedNavigatorMenu()->actions())
        EXPECT_TRUE(a->icon().isNull());
}

} // namespace

#include "core/ui/ArrangeWindows.h"

namespace
{

TEST(MainLiveWindows, ArrangingHidesLiveWindowsAndStillMapsThem)
{
    TMainUnderTest main(QStringLiteral("DAXO Tools"));
    main->show();
    TDAXODataMenu *registry = InstallLiveWindows(main.Services(), *main);
    registry->NewSpeedWindow();
    TLiveWindow *w = registry->Window(0);
    // Opening the tool hides the live windows. Each window is mapped to a TNewImage child whose
    // Tag points back to it.
    TArrangeWindows *tool = TArrangeWindows::Open(*main);
    EXPECT_FALSE(w->isVisible()) << "hidden while the tool is open";
    bool mapped = false;
    for (const TNewImage *t : tool->findChildren<TNewImage *>())
        mapped = mapped || t->Tag == w;
    EXPECT_TRUE(mapped);
    tool->close();
    // Deleting the tool shows the live windows again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w->isVisible());
}

} // namespace

#include "live/LiveDisplays.h"

#include <QScreen>

namespace
{

TEST(MainLiveWindows, MaximisedWindowsGoUnderTheMainWindow)
{
    TMainUnderTest main(QStringLiteral("DAXO Tools"));
    main->show();
    TDAXODataMenu *registry = InstallLiveWindows(main.Services(), *main);
    TDAXOLiveData text;
    text.DisplayType = DisplayText;
    text.Channel = 4;
    text.WindowRect = QRect(300, 300, 191, 92);
    // The window is built from a stored record, here a text display on channel 4.
    TLiveWindow *w = registry->CreateFromRecord(text);
    // After the maximise has been handled, the window is not left maximised. It fills the work
    // area's width, from the bottom of the main window's frame, with height work.height() -
    // mainBottom.
    w->showMaximized();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const QRect work = main->screen()->availableGeometry();
    const int mainBottom = main->frameGeometry().y() + main->frameGeometry().height();
    EXPECT_FALSE(w->isMaximized());
    EXPECT_EQ(w->geometry(), QRect(work.x(), mainBottom, work.width(), work.height() - mainBottom));
}

} // namespace

#include "live/ui/LapTimingWindow.h"

namespace
{

TEST(MainLiveWindows, LapTimingHidesTheLiveWindowsWhileItRuns)
{
    TMainUnderTest main(QStringLiteral("DAXO Tools"));
    TDAXODataMenu *registry = InstallLiveWindows(main.Services(), *main);
    // Lap timing is installed with empty options so its item exists on the main window.
    InstallLapTiming(main.Services(), *main, {});
    registry->NewSpeedWindow();
    TLiveWindow *w = registry->Window(0);
    ASSERT_TRUE(w->isVisible());
    // Opening lap timing hides the live windows. Closing it, and then processing events, removes
    // the window and shows them again.
    Named<QAction>(main, "LapTiming_Item")->trigger();
    ASSERT_TRUE(LapTimingWindow());
    EXPECT_FALSE(w->isVisible());
    LapTimingWindow()->Close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(LapTimingWindow());
    EXPECT_TRUE(w->isVisible());
}

} // namespace
