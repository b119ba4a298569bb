// The progress toolbar and the command layer's progress presenter with its Abort command.
#include "link/CommandLayer.h"
#include "link/SerialPort.h"
#include "link/ui/CommsProgress.h"
#include "link/ui/ProgressToolbar.h"
#include "platform/Notifier.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

// Checks the progress toolbar widget and the presenter that ties it to the command layer. Showing
// or hiding the toolbar clears its bar and labels, except a show while already shown. The
// presenter answers the command layer's ShowProgress and HideProgress. It shows the toolbar, links
// its own menu through a callback (nullptr when unlinked) and enables an Abort action. That action
// sets the command layer's Abort flag once per piece of work.
TEST(ProgressToolbar, ShowingOrHidingStartsFromAnEmptyBar)
{
    TProgressToolbarWidget view;
    auto fill = [&] {
        // Bar position 40 is what BarPosition reports afterwards.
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

class CommsProgressTest : public ::testing::Test
{
protected:
    // Members are destroyed in reverse order, so Progress goes before View and Commands and can
    // still hide the toolbar and detach while both exist.
    CommsProgressTest() : FScope(Notes)
    {
        // Each linked menu is appended, so the list records the order of linking and unlinking.
        Progress = std::make_unique<TCommsProgress>(Commands, View,
                                                    [this](QMenu *menu) { Linked.append(menu); });
    }

    // Step is called through the TProgress base reference.
    TProgress &AsProgress() { return *Progress; }

    TRecordingNotifier Notes;
    TDAXO_Comms Commands;
    TProgressToolbarWidget View;
    QList<QMenu *> Linked;
    std::unique_ptr<TCommsProgress> Progress;

private:
    TNotifierScope FScope;
};

TEST_F(CommsProgressTest, WorkShowsTheToolbarAndLinksTheAbortMenuUntilItEnds)
{
    Commands.Abort = 1; // left over from an earlier abort
    Commands.ShowProgress();
    // ShowProgress clears an Abort flag left from earlier work.
    EXPECT_EQ(Commands.Abort, 0);
    EXPECT_TRUE(View.ToolbarVisible());
    EXPECT_EQ(View.BarPosition(), 0);
    ASSERT_EQ(Linked, (QList<QMenu *>{Progress->Comms_Menu()}));
    EXPECT_TRUE(Progress->Comms_Menu()->actions().contains(Progress->Abort_Btn()));
    EXPECT_TRUE(Progress->Abort_Btn()->isEnabled());
    EXPECT_FALSE(View.AbortButton()->isHidden());
    EXPECT_EQ(View.AbortButton()->defaultAction(), Progress->Abort_Btn());

    // One step per reply wait; longer work than the bar has steps starts it again.
    AsProgress().Step(7);
    EXPECT_EQ(View.BarPosition(), 7);
    AsProgress().Step(100);
    EXPECT_EQ(View.BarPosition(), 100);
    AsProgress().Step(103);
    // Step 103 gives position 2, while steps up to 100 are shown as they are.
    EXPECT_EQ(View.BarPosition(), 2);

    Commands.HideProgress();
    EXPECT_FALSE(View.ToolbarVisible());
    EXPECT_TRUE(View.AbortButton()->isHidden());
    // Hiding links nullptr, so the list ends with the menu and then nullptr.
    EXPECT_EQ(Linked, (QList<QMenu *>{Progress->Comms_Menu(), nullptr}));
}

TEST_F(CommsProgressTest, AbortStopsTheCommandLayerOnceUntilTheNextWork)
{
    Commands.ShowProgress();
    // The first trigger sets Abort, retitles the toolbar, sends one info notice and disables the
    // action.
    Progress->Abort_Btn()->trigger();
    EXPECT_EQ(Commands.Abort, 1);
    EXPECT_EQ(View.Label(TProgressLabel::Title), QStringLiteral("Aborting Set-up"));
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Info),
              QStringList{
                  QStringLiteral("Aborting Set-up\nPlease power cycle unit after leaving set-up")});
    EXPECT_FALSE(Progress->Abort_Btn()->isEnabled());

    // A second click while the first is being handled asks nothing more.
    View.AbortButton()->click();
    EXPECT_EQ(Notes.Notices.size(), 1);

    Commands.HideProgress();
    // The next piece of work clears Abort and enables the action again.
    Commands.ShowProgress();
    EXPECT_EQ(Commands.Abort, 0);
    EXPECT_TRUE(Progress->Abort_Btn()->isEnabled());
}

TEST_F(CommsProgressTest, GoingAwayMidWorkHidesTheToolbarAndDetachesFromTheCommandLayer)
{
    Commands.ShowProgress();
    // Destroying the presenter mid-work hides the toolbar and unlinks its menu.
    Progress.reset();
    EXPECT_FALSE(View.ToolbarVisible());
    EXPECT_EQ(Linked.last(), nullptr);
    // The command layer reports to nobody now.
    Commands.ShowProgress();
    Commands.HideProgress();
    // The toolbar stays hidden because no presenter answers ShowProgress any more.
    EXPECT_FALSE(View.ToolbarVisible());
}
