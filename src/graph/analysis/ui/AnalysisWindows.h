#pragma once
// InstallAnalysisWindows: puts the analysis tools' windows into the graph seams, where the
// main window's Tools items find them: the Kalman filter window, the centre-line deviation
// and radius-of-turn set-up, and the body-angle "Create Channels" command.
#include <functional>

class TShell;
struct TServices;

// What the main window lends the analysis windows.
struct TAnalysisHost {
    // The graph and the main window's run time after the working run changed.
    std::function<void()> ShowRunTime;
    // The centre-line deviation of the loaded runs again, after a new reference heading.
    std::function<void()> RecalcCentreLineDeviation;
};

void InstallAnalysisWindows(TServices &services, TShell &shell, const TAnalysisHost &host);
