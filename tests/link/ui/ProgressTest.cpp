// The command layer's progress presenter with its Abort command.
#include "link/CommandLayer.h"
#include "link/SerialPort.h"
#include "link/ui/CommsProgress.h"
#include "platform/Notifier.h"
#include "platform/widgets/ProgressToolbar.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

class CommsProgressTest : public ::testing::Test
{
protected:
    CommsProgressTest() : FScope(Notes)
    {
        Progress = std::make_unique<TCommsProgress>(Commands, View,
                                                    [this](QMenu *menu) { Linked.append(menu); });
    }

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
    EXPECT_EQ(View.BarPosition(), 2);

    Commands.HideProgress();
    EXPECT_FALSE(View.ToolbarVisible());
    EXPECT_TRUE(View.AbortButton()->isHidden());
    EXPECT_EQ(Linked, (QList<QMenu *>{Progress->Comms_Menu(), nullptr}));
}

TEST_F(CommsProgressTest, AbortStopsTheCommandLayerOnceUntilTheNextWork)
{
    Commands.ShowProgress();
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
    Commands.ShowProgress();
    EXPECT_EQ(Commands.Abort, 0);
    EXPECT_TRUE(Progress->Abort_Btn()->isEnabled());
}

TEST_F(CommsProgressTest, GoingAwayMidWorkHidesTheToolbarAndDetachesFromTheCommandLayer)
{
    Commands.ShowProgress();
    Progress.reset();
    EXPECT_FALSE(View.ToolbarVisible());
    EXPECT_EQ(Linked.last(), nullptr);
    // The command layer reports to nobody now.
    Commands.ShowProgress();
    Commands.HideProgress();
    EXPECT_FALSE(View.ToolbarVisible());
}
