/*
 * Tests the startup order through a recording host. Also tests the splash gate that decides when
 * the splash may fade, and the helpers for the splash picture, its left offset and the beta
 * caption. TStartupSequence::Run calls the host's steps in a fixed order and stops after the
 * instance check when another instance is already running. TSplashGate waits for two events, the
 * first timer tick and the main window being ready, in either order. It starts the fade only once
 * both have happened.
 */
#include <gtest/gtest.h>

#include "core/shell/Startup.h"

#include <QStringList>

namespace
{
// Records each host call by name and returns FirstInstance from the instance check, so a test can
// drive both outcomes and then inspect the order.
class RecordingHost : public TStartupHost
{
public:
    bool FirstInstance = true;
    QStringList Calls;

    bool CheckPreviousInstance() override
    {
        Calls << "CheckPreviousInstance";
        return FirstInstance;
    }
    void SetApplicationTitle() override { Calls << "SetApplicationTitle"; }
    void CreateSplash() override { Calls << "CreateSplash"; }
    void CreateMainWindow() override { Calls << "CreateMainWindow"; }
    void CreateCOMBufferWarning() override { Calls << "CreateCOMBufferWarning"; }
    void SetProgramTitle() override { Calls << "SetProgramTitle"; }
    void CreateInstanceWindow() override { Calls << "CreateInstanceWindow"; }
    void CreateCOMPortWindow() override { Calls << "CreateCOMPortWindow"; }
    void CreateCommsWindow() override { Calls << "CreateCommsWindow"; }
    void ShowMainWindow() override { Calls << "ShowMainWindow"; }
    void MainReady() override { Calls << "MainReady"; }
};
} // namespace

TEST(StartupSequence, FirstInstanceCreatesTheLongLivedWindowsInOrder)
{
    RecordingHost host;
    ASSERT_TRUE(TStartupSequence::Run(host));
    const QStringList order = host.Calls;
    // Compares first positions in the recorded list; a missing call has index -1 and would count
    // as coming before everything.
    auto before = [&](const char *a, const char *b) {
        return order.indexOf(QLatin1String(a)) < order.indexOf(QLatin1String(b));
    };
    EXPECT_EQ(order.first(), QStringLiteral("CheckPreviousInstance"));
    EXPECT_TRUE(before("SetApplicationTitle", "CreateSplash"));
    EXPECT_TRUE(before("CreateSplash", "CreateMainWindow"));
    EXPECT_TRUE(before("CreateMainWindow", "CreateCOMBufferWarning"));
    // The instance window names its messages from the caption set here.
    EXPECT_TRUE(before("SetProgramTitle", "CreateInstanceWindow"));
    EXPECT_TRUE(before("CreateInstanceWindow", "CreateCOMPortWindow"));
    EXPECT_TRUE(before("CreateCOMPortWindow", "CreateCommsWindow"));
    EXPECT_EQ(order.last(), QStringLiteral("MainReady"));
    // The count matches the eleven host methods.
    EXPECT_EQ(order.size(), 11);
}

TEST(StartupSequence, SecondInstanceCreatesNothing)
{
    RecordingHost host;
    host.FirstInstance = false;
    // Run reports false, and the host sees nothing after the instance check.
    EXPECT_FALSE(TStartupSequence::Run(host));
    EXPECT_EQ(host.Calls, QStringList{QStringLiteral("CheckPreviousInstance")});
}

TEST(SplashGate, FadesOnlyAfterBothTheFirstTickAndTheMainWindow)
{
    // Windows ready before the first tick: the tick itself starts the fade.
    TSplashGate early;
    // When the main window is ready before any tick, MarkMainReady returns 0, meaning no timer
    // restart is needed.
    EXPECT_EQ(early.MarkMainReady(), 0);
    EXPECT_FALSE(early.CanClose());
    EXPECT_EQ(early.Tick(), TSplashGate::TAction::StartFade);
    EXPECT_TRUE(early.CanClose());

    // Windows slower than the first tick: the timer restarts at 5 ms and the next tick fades.
    TSplashGate late;
    EXPECT_EQ(late.Tick(), TSplashGate::TAction::None);
    // TimerFired reports that the first tick has passed, which is why MarkMainReady then asks for
    // a restart.
    EXPECT_TRUE(late.TimerFired());
    EXPECT_FALSE(late.CanClose());
    EXPECT_EQ(late.MarkMainReady(), TSplashGate::RestartInterval);
    EXPECT_EQ(late.Tick(), TSplashGate::TAction::StartFade);
    EXPECT_TRUE(late.CanClose());
    // A stray tick after the fade started changes nothing.
    EXPECT_EQ(late.Tick(), TSplashGate::TAction::None);
}

TEST(Splash, PictureFollowsTheTitle)
{
    // The picture is chosen from the title text. A title containing NESK gives the NESK picture
    // even though it also contains Tarvik.
    EXPECT_EQ(SplashPictureFor("DAXO Tools"), TSplashPicture::Standard);
    EXPECT_EQ(SplashPictureFor("Tarvik Tools"), TSplashPicture::Tarvik);
    EXPECT_EQ(SplashPictureFor("VELORAN Pro"), TSplashPicture::Veloran);
    EXPECT_EQ(SplashPictureFor("NESK Tarvik"), TSplashPicture::NESK);
}

TEST(Splash, PictureMovesRightOnWideScreensOnly)
{
    const struct {
        int w, h, want;
    } cases[] = {
        {1920, 1080, 34}, // 1.78 -> 2
        {1280, 1024, 17}, // 1.25: unchanged
        {1440, 960, 34},  // exactly 1.5 -> 2 (half to even)
        {2560, 1080, 34}, // 2.37 -> 2
        {3840, 1080, 68}, // 3.56 -> 4
        {1000, 0, 17},    // no screen height: unchanged
    };
    // SplashPictureLeft multiplies the base 17 by the screen's width-to-height ratio rounded half
    // to even, so 3840x1080 gives 4 x 17 = 68.
    for (const auto &c : cases)
        EXPECT_EQ(SplashPictureLeft(17, c.w, c.h), c.want) << c.w << "x" << c.h;
}

TEST(Splash, BetaItemCopiesTheLabelAndAddsDepartments)
{
    // With every flag off, the item is hidden and its caption empty. The third and fourth
    // arguments append the Production and Design departments after the label, and the label is
    // copied only when the first argument is true.
    const TBetaItem release = BetaItemFor(false, QString(), false, false);
    EXPECT_FALSE(release.Visible);
    EXPECT_TRUE(release.Caption.isEmpty());
    const TBetaItem both = BetaItemFor(false, QString(), true, true);
    EXPECT_TRUE(both.Visible);
    EXPECT_EQ(both.Caption, QStringLiteral(" - Production Dept. - Design Dept."));
    const TBetaItem beta = BetaItemFor(true, QStringLiteral("BETA RELEASE"), false, true);
    EXPECT_EQ(beta.Caption, QStringLiteral("BETA RELEASE - Design Dept."));
}
