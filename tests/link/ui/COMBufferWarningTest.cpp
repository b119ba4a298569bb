// The COM-buffer warning appears when asked, once while it shows, and never again once the
// user has ticked its box.
#include "link/ui/COMBufferWarning.h"

#include <QCheckBox>
#include <QLabel>
#include <gtest/gtest.h>

TEST(COMBufferWarning, ShowsWhenAskedUnlessShowingOrTicked)
{
    TCOMBufferWarning warning;
    EXPECT_TRUE(warning.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(warning.isModal()); // the stream goes on behind it
    EXPECT_EQ(warning.Caption_Label->text(), QStringLiteral("Warning COM Buffer full"));
    EXPECT_TRUE(
        warning.Text_Label->text().startsWith(QStringLiteral("The COM port buffer is full.")));

    EXPECT_TRUE(warning.ShowWarning());
    EXPECT_TRUE(warning.isVisible());
    EXPECT_FALSE(warning.ShowWarning()); // already showing

    warning.close();
    EXPECT_FALSE(warning.isVisible());
    EXPECT_TRUE(warning.ShowWarning()); // the backlog is full again

    warning.DontShow_Check->setChecked(true);
    warning.close();
    EXPECT_FALSE(warning.ShowWarning());
    EXPECT_FALSE(warning.isVisible());
}
