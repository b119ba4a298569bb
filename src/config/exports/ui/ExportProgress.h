#pragma once
// The main window's progress display as the TProgress of an export: title and "Please
// wait...", the bar, events run at each step so the window keeps drawing.
#include "platform/Progress.h"

class QAction;

class TProgressToolbarView;

class TExportProgress final : public TProgress
{
public:
    explicit TExportProgress(TProgressToolbarView &view) : FView(view)
    {
        ShowAtMostEvery(DisplayInterval);
    }
    // With an Abort command on the toolbar: triggering it cancels the work. The event loop
    // then takes the user's input as well, so the command can be clicked; the caller blocks
    // what must not run meanwhile.
    TExportProgress(TProgressToolbarView &view, QAction *abort);

protected:
    void DoBegin(QStringView label, qint64 maximum) override;
    void DoStep(qint64 position, QStringView detail) override;
    void DoEnd() override;

private:
    TProgressToolbarView &FView;
    QAction *FAbort = nullptr;
    qint64 FMaximum = 0;
};
