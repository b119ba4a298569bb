#pragma once
// The main window's progress toolbar as the progress of an analysis tool: the title, the bar,
// "<what> position / maximum" and the time left, with the event loop run at each report so
// that a close request reaches the tool; `Stop` says when it asks the work to end.
#include <QElapsedTimer>

#include <functional>

#include "platform/Progress.h"

class TShell;

class TShellProgress final : public TProgress
{
public:
    explicit TShellProgress(TShell &shell) : FShell(shell) { ShowAtMostEvery(DisplayInterval); }

    std::function<bool()> Stop;

protected:
    void DoBegin(QStringView label, qint64 maximum) override;
    void DoStep(qint64 position, QStringView detail) override;
    void DoEnd() override;

private:
    TShell &FShell;
    QElapsedTimer FStart;
    qint64 FLastEstimate = 0;
    int FBarMaximum = 0;
};
