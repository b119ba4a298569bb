#pragma once
// The program's entry sequence, kept apart from the windows it creates so that its order and
// its waits can be checked without a display. `TStartupSequence` calls the steps of a
// `TStartupHost` (the real one creates the windows; a test records the calls); the splash's
// timing rule is `TSplashGate`; the splash picture and the beta caption are small functions.
#include <QString>

// ---- The splash's timing ----
// The splash shows for at least its first tick (250 ms) and until the long-lived windows exist,
// whichever comes later; then it fades. It may close once its timer has stopped.
class TSplashGate
{
public:
    enum class TAction { None, StartFade };

    static constexpr int TickInterval = 250;  // ms, the first tick
    static constexpr int RestartInterval = 5; // ms, when the tick came before the windows
    static constexpr int FadeDuration = 2500; // ms

    // The timer ticked. Stops the timer and asks for the fade once the main window is ready.
    TAction Tick();
    // The long-lived windows exist. Answers the interval to restart the timer with when the
    // first tick has already passed (so the fade starts at once), 0 to leave the timer alone.
    int MarkMainReady();

    bool TimerFired() const { return FTimerFired; }
    bool MainReady() const { return FMainReady; }
    bool TimerEnabled() const { return FTimerEnabled; }
    // The splash may close exactly when its timer is stopped.
    bool CanClose() const { return !FTimerEnabled; }

private:
    bool FTimerFired = false;
    bool FMainReady = false;
    bool FTimerEnabled = true;
};

// ---- The splash's picture, chosen from the lower-cased application title ----
enum class TSplashPicture { Standard, Tarvik, Veloran, NESK };
TSplashPicture SplashPictureFor(const QString &applicationTitle);

// On a wide screen (width / height >= 1.5) the picture's left position is multiplied by that
// ratio rounded to the nearest whole number, halves to the even neighbour.
int SplashPictureLeft(int left, int screenWidth, int screenHeight);

// ---- The beta-release item of the main window ----
struct TBetaItem {
    bool Visible = false;
    QString Caption;
};
// The splash's beta label (hidden and empty in a release build) with the department suffixes
// of engineering users appended.
TBetaItem BetaItemFor(bool labelVisible, const QString &labelCaption, bool productionFlag,
                      bool designFlag);

// ---- The order of start-up ----
class TStartupHost
{
public:
    virtual ~TStartupHost() = default;
    // Hands the command line to a running instance; false when this process must end (exit
    // code 0) because another instance of this edition already runs.
    virtual bool CheckPreviousInstance() = 0;
    virtual void SetApplicationTitle() = 0;
    virtual void CreateSplash() = 0;
    virtual void CreateMainWindow() = 0; // creates the data model, reads the settings
    virtual void CreateCOMBufferWarning() = 0;
    virtual void SetProgramTitle() = 0;      // caption, program title, large buttons off
    virtual void CreateInstanceWindow() = 0; // takes the hand-over messages from here on
    virtual void CreateCOMPortWindow() = 0;
    virtual void CreateCommsWindow() = 0;
    virtual void ShowMainWindow() = 0;
    virtual void MainReady() = 0; // tells the splash; it fades when it may
};

class TStartupSequence
{
public:
    // Runs the sequence up to the point where the splash is left to fade. Returns false when
    // the process must end at once with exit code 0.
    static bool Run(TStartupHost &host);
};
