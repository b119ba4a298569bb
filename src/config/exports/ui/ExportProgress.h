#pragma once
// The main window's progress display as the TProgress of an export: title and "Please
// wait...", the bar, events run at each step so the window keeps drawing.
#include "platform/Progress.h"

class TProgressToolbarView;

class TExportProgress final : public TProgress
{
public:
    explicit TExportProgress(TProgressToolbarView &view) : FView(view) {}

protected:
    void DoBegin(QStringView label, qint64 maximum) override;
    void DoStep(qint64 position, QStringView detail) override;
    void DoEnd() override;

private:
    TProgressToolbarView &FView;
    qint64 FMaximum = 0;
};
