// The program's one progress display, as every window drives it.
#include "platform/widgets/ProgressToolbar.h"

#include <gtest/gtest.h>

TEST(ProgressToolbar, ShowingOrHidingStartsFromAnEmptyBar)
{
    TProgressToolbarWidget view;
    auto fill = [&] {
        view.SetBar(40, 50);
        view.SetLabel(TProgressLabel::Title, QStringLiteral("Reading"));
        view.SetLabel(TProgressLabel::Detail1, QStringLiteral("block 3"));
        view.SetLabel(TProgressLabel::Detail2, QStringLiteral("of 9"));
    };
    auto expectEmpty = [&](const char *when) {
        EXPECT_EQ(view.BarPosition(), 0) << when;
        for (TProgressLabel l :
             {TProgressLabel::Title, TProgressLabel::Detail1, TProgressLabel::Detail2})
            EXPECT_TRUE(view.Label(l).isEmpty()) << when;
    };

    EXPECT_FALSE(view.ToolbarVisible());
    fill();
    view.ShowToolbar(true);
    EXPECT_TRUE(view.ToolbarVisible());
    expectEmpty("after showing");

    // Showing what is shown already keeps the figures of the work under way.
    fill();
    view.ShowToolbar(true);
    EXPECT_EQ(view.BarPosition(), 40);
    EXPECT_EQ(view.Label(TProgressLabel::Detail2), QStringLiteral("of 9"));

    view.ShowToolbar(false);
    EXPECT_FALSE(view.ToolbarVisible());
    expectEmpty("after hiding");
}
