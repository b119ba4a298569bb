/*
 * Implements the splash's timing gate, the splash picture and beta caption choices, and the order
 * of start-up. TSplashGate is a small state machine: the timer's Tick and MarkMainReady may come
 * in either order, and whichever comes second decides when the fade begins. TStartupSequence::Run
 * calls the host's steps in a fixed order and returns before creating anything when another
 * instance runs.
 */
#include "core/shell/Startup.h"

#include <cmath>

TSplashGate::TAction TSplashGate::Tick()
{
    if (!FTimerEnabled)
        return TAction::None;
    FTimerFired = true;
    if (!FMainReady)
        return TAction::None;
    FTimerEnabled = false;
    return TAction::StartFade;
}

int TSplashGate::MarkMainReady()
{
    FMainReady = true;
    // The caller restarts the timer at 5 ms only when the tick has already come and the timer
    // still runs, so the next Tick finds the main window ready and asks for the fade.
    return FTimerFired && FTimerEnabled ? RestartInterval : 0;
}

TSplashPicture SplashPictureFor(const QString &applicationTitle)
{
    const QString title = applicationTitle.toLower();
    if (title.contains(QLatin1String("nesk")))
        return TSplashPicture::NESK;
    if (title.contains(QLatin1String("tarvik")))
        return TSplashPicture::Tarvik;
    if (title.contains(QLatin1String("veloran")))
        return TSplashPicture::Veloran;
    return TSplashPicture::Standard;
}

int SplashPictureLeft(int left, int screenWidth, int screenHeight)
{
    if (screenHeight <= 0)
        return left;
    const double ratio = double(screenWidth) / screenHeight;
    if (ratio < 1.5)
        return left;
    // For example, 1920×1080 gives 1.78, which rounds to 2, so a left of 100 becomes 200.
    return left * static_cast<int>(std::nearbyint(ratio)); // default rounding: halves to even
}

TBetaItem BetaItemFor(bool labelVisible, const QString &labelCaption, bool productionFlag,
                      bool designFlag)
{
    TBetaItem item{labelVisible, labelCaption};
    if (productionFlag) {
        item.Visible = true;
        item.Caption += QStringLiteral(" - Production Dept.");
    }
    if (designFlag) {
        item.Visible = true;
        item.Caption += QStringLiteral(" - Design Dept.");
    }
    return item;
}

bool TStartupSequence::Run(TStartupHost &host)
{
    if (!host.CheckPreviousInstance())
        return false;
    host.SetApplicationTitle();
    host.CreateSplash();
    host.CreateMainWindow();
    host.CreateCOMBufferWarning();
    host.SetProgramTitle();
    // The instance window names its messages from the main window's caption, so it comes
    // after the caption is set.
    host.CreateInstanceWindow();
    host.CreateCOMPortWindow();
    host.CreateCommsWindow();
    host.ShowMainWindow();
    host.MainReady();
    return true;
}
