// The enlarged live value of the channel dialogs.
#include "setup/ui/LiveData.h"

#include "platform/widgets/LiveGauges.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace
{

// A new window shows the placeholder "  000.0" on a twelve-character display lit pure red, and
// ShowValue puts the given text on it unchanged; it hides on a Ctrl+F4 key press or its close
// action, never on F4 alone.
TEST(LiveData, ShowsTheValueInRedAndClosesOnCtrlF4Only)
{
    TLiveData window;
    EXPECT_EQ(window.Display1->Characters(), 12);
    EXPECT_EQ(window.Display1->Text(), QStringLiteral("  000.0"));
    EXPECT_EQ(window.Display1->LitColour(), QColor(255, 0, 0));
    window.ShowValue(QStringLiteral("123.4"));
    EXPECT_EQ(window.Display1->Text(), QStringLiteral("123.4"));

    window.show();
    QKeyEvent f4(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &f4);
    EXPECT_TRUE(window.isVisible()) << "F4 alone does nothing";
    QKeyEvent ctrlF4(QEvent::KeyPress, Qt::Key_F4, Qt::ControlModifier);
    QCoreApplication::sendEvent(&window, &ctrlF4);
    EXPECT_FALSE(window.isVisible());

    // Shown again because the Ctrl+F4 press above left it hidden, so the close action's effect can
    // be seen.
    window.show();
    window.Close_Btn->trigger();
    EXPECT_FALSE(window.isVisible());
}

} // namespace
