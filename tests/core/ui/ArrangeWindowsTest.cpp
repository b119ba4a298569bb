/*
 * Drives the arrange-windows tool against a real main window. The tool draws the monitor as a
 * frame and each window as a thumbnail, lets the thumbnails be dragged with the mouse, and on
 * Apply moves the windows whose thumbnails were dragged. The fixture places the main window at the
 * work area's corner, so its thumbnail starts at the monitor frame's corner, 50,50 into the tool.
 * While the tool is open the main window's TBToolbar2 is disabled. Apply enables it again, and
 * afterwards the global ArrangeWindows pointer is null.
 */
#include <gtest/gtest.h>

#include "MainUnderTest.h"
#include "core/ui/ArrangeWindows.h"
#include "platform/SettingsStore.h"

#include <QApplication>
#include <QFrame>
#include <QMouseEvent>
#include <QScreen>
#include <QToolBar>

namespace
{
class ArrangeWindowsTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SettingsStore::SetApplicationTitle(QStringLiteral("DAXO Tools"));
        // Each test gets its own main window. Showing it and processing events gives it a screen
        // to read the work area from.
        FMain = TMainUnderTest(QStringLiteral("DAXO Tools"));
        FMain->show();
        QCoreApplication::processEvents();
        FWork = FMain->screen()->availableGeometry();
        FMain->resize(FWork.width() / 2, 165);
        // Every thumbnail position below is relative to this corner, so the assertion confirms the
        // frame really landed there.
        FMain->move(FWork.topLeft()); // the frame's corner on the work area's
        QCoreApplication::processEvents();
        ASSERT_EQ(FMain->frameGeometry().topLeft(), FWork.topLeft());
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // A test may already have applied or closed the tool, which clears ArrangeWindows, so the
        // tool is closed here only if it is still open.
        if (ArrangeWindows)
            ArrangeWindows->close();
        Settle();
        FMain.reset();
    }
    static void Settle()
    {
        QCoreApplication::processEvents();
        // Deferred deletions run here, so widgets scheduled for deletion are gone before the next
        // check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void Mouse(QWidget &w, QEvent::Type type, QPoint at)
    {
        // Press and move report the left button as held, and the release reports no button held,
        // as a real release does.
        QMouseEvent e(type, at, w.mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(&w, &e);
    }
    TNewImage *MainThumbnail(TArrangeWindows &tool) const
    {
        // Looks for the thumbnail whose Tag is the main window; the monitor's own entry has a null
        // Tag.
        for (TNewImage *t : tool.Thumbnails())
            if (t->Tag == FMain.get())
                return t;
        return nullptr;
    }

    TMainUnderTest FMain;
    QRect FWork;
};
} // namespace

TEST_F(ArrangeWindowsTool, MapsTheMonitorAndTheMainWindowAtItsCorner)
{
    TArrangeWindows *tool = TArrangeWindows::Open(*FMain);
    ASSERT_EQ(tool->MonitorFrames().size(), 1u);
    EXPECT_EQ(tool->MonitorFrames()[0]->geometry().topLeft(), QPoint(50, 50));
    TNewImage *main = MainThumbnail(*tool);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->pos(), QPoint(50, 50));
    EXPECT_FALSE(main->pixmap().isNull());
    // One invisible entry for the monitor, then the main window.
    EXPECT_EQ(tool->Thumbnails().size(), 2u);
    EXPECT_EQ(tool->Thumbnails()[0]->Tag, nullptr);
    // The map keeps the work area's shape.
    const QRect monitor = tool->MonitorFrames()[0]->geometry();
    EXPECT_NEAR(double(monitor.width()) / monitor.height(), double(FWork.width()) / FWork.height(),
                0.02);
    EXPECT_FALSE(Named<QToolBar>(FMain, "TBToolbar2")->isEnabled());
    EXPECT_EQ(FMain->LinkedNavigatorMenu(), tool->ArrangeWindows_Menu);
}

TEST_F(ArrangeWindowsTool, DraggedThumbnailMovesTheWindowOnApply)
{
    TArrangeWindows *tool = TArrangeWindows::Open(*FMain);
    TNewImage *main = MainThumbnail(*tool);
    ASSERT_NE(main, nullptr);
    const QPoint grab = main->geometry().center();
    Mouse(*tool, QEvent::MouseButtonPress, grab);
    ASSERT_NE(tool->SelectionFrame(), nullptr);
    Mouse(*tool, QEvent::MouseMove, grab + QPoint(60, 40));
    Mouse(*tool, QEvent::MouseButtonRelease, grab + QPoint(60, 40));
    // The thumbnail moves by the drag distance: 50,50 plus 60,40.
    EXPECT_EQ(main->pos(), QPoint(110, 90));

    // The target is computed before Apply, while the tool and its size still exist.
    const QPoint expected = MapToScreen(tool->Bounds(), tool->size(), main->pos());
    tool->Apply();
    Settle();
    EXPECT_EQ(ArrangeWindows, nullptr);
    EXPECT_EQ(FMain->frameGeometry().topLeft(), expected);
    // The drag moved the window to the right of the work area's left edge.
    EXPECT_GT(expected.x(), FWork.x());
    EXPECT_TRUE(Named<QToolBar>(FMain, "TBToolbar2")->isEnabled());
}

// Mapping a window onto the tool and back truncates twice, so Apply must not send an untouched
// window through the map: it would creep up and left by a pixel or two on every Apply.
TEST_F(ArrangeWindowsTool, ApplyLeavesUndraggedWindowsWhereTheyWere)
{
    QWidget other;
    other.setWindowTitle(QStringLiteral("Other"));
    other.resize(200, 100);
    other.show();
    other.move(700, 500);
    Settle();
    ASSERT_EQ(other.frameGeometry().topLeft(), QPoint(700, 500));

    // Each round drags only the main window, so the window named Other, never dragged, must stay
    // at 700,500 every time.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        TArrangeWindows *tool = TArrangeWindows::Open(*FMain);
        TNewImage *main = MainThumbnail(*tool);
        ASSERT_NE(main, nullptr);
        const QPoint grab = main->geometry().center();
        Mouse(*tool, QEvent::MouseButtonPress, grab);
        Mouse(*tool, QEvent::MouseMove, grab + QPoint(30, 20));
        Mouse(*tool, QEvent::MouseButtonRelease, grab + QPoint(30, 20));
        const QPoint expected = MapToScreen(tool->Bounds(), tool->size(), main->pos());
        tool->Apply();
        Settle();
        EXPECT_EQ(other.frameGeometry().topLeft(), QPoint(700, 500));
        EXPECT_EQ(FMain->frameGeometry().topLeft(), expected);
    }
}

TEST_F(ArrangeWindowsTool, AClickMovesNothingAndCancelLeavesTheWindows)
{
    const QPoint before = FMain->frameGeometry().topLeft();
    TArrangeWindows *tool = TArrangeWindows::Open(*FMain);
    TNewImage *main = MainThumbnail(*tool);
    const QPoint grab = main->geometry().center();
    Mouse(*tool, QEvent::MouseButtonPress, grab);
    // A one-pixel move counts as a click and leaves the thumbnail at 50,50.
    Mouse(*tool, QEvent::MouseMove, grab + QPoint(1, 1));
    Mouse(*tool, QEvent::MouseButtonRelease, grab + QPoint(1, 1));
    EXPECT_EQ(main->pos(), QPoint(50, 50));

    Mouse(*tool, QEvent::MouseButtonPress, grab);
    Mouse(*tool, QEvent::MouseMove, grab + QPoint(80, 80));
    Mouse(*tool, QEvent::MouseButtonRelease, grab + QPoint(80, 80));
    // Closing without Apply leaves the main window where it started, even after a real drag.
    tool->close();
    Settle();
    EXPECT_EQ(FMain->frameGeometry().topLeft(), before);
}
