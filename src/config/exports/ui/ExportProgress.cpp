/*
 * Adapts the main window's progress toolbar to the TProgress interface for exports. Begin shows
 * the toolbar with the title and a please-wait line, each step sets a per-mille bar, and end hides
 * it again. Events are processed at every stage so the window keeps repainting. With an abort
 * action present, user input is let through as well, so the action can cancel the work.
 */
#include "config/exports/ui/ExportProgress.h"

#include "platform/Translations.h"
#include "platform/widgets/ProgressToolbar.h"

#include <QAction>
#include <QCoreApplication>

#include <algorithm>

TExportProgress::TExportProgress(TProgressToolbarView &view, QAction *abort)
    : FView(view), FAbort(abort)
{
    ShowAtMostEvery(DisplayInterval);
    if (FAbort)
        QObject::connect(FAbort, &QAction::triggered, FAbort, [this] { Cancel(); });
}

namespace
{
void LetEventsRun(bool withInput)
{
    // Without abort, user input is excluded so clicks cannot start other work during the export.
    QCoreApplication::processEvents(withInput ? QEventLoop::AllEvents
                                              : QEventLoop::ExcludeUserInputEvents);
}
} // namespace

void TExportProgress::DoBegin(QStringView label, qint64 maximum)
{
    // The maximum is clamped to at least 1, so a zero or negative count cannot divide by zero in
    // DoStep.
    FMaximum = std::max<qint64>(maximum, 1);
    FView.ShowToolbar(true);
    FView.SetLabel(TProgressLabel::Title, label.toString());
    FView.SetLabel(TProgressLabel::Detail2, Tr("TMain", "IDS_PLEASEWAIT"));
    FView.SetBar(0, 1000);
    if (FAbort) {
        FAbort->setEnabled(true);
        FView.SetAbortAction(FAbort);
    }
    // The pointer converts to a bool, so user input is processed only when an abort action exists.
    LetEventsRun(FAbort);
}

void TExportProgress::DoStep(qint64 position, QStringView detail)
{
    if (!detail.isEmpty())
        FView.SetLabel(TProgressLabel::Detail1, detail.toString());
    // Scaled to a fixed 1000-step bar. For example, position 500 of 2000 sets 250.
    FView.SetBar(static_cast<int>(position * 1000 / FMaximum), 1000);
    LetEventsRun(FAbort);
}

void TExportProgress::DoEnd()
{
    // The abort action is detached before the toolbar hides, so it is not left on the view for the
    // next task.
    if (FAbort)
        FView.SetAbortAction(nullptr);
    FView.ShowToolbar(false);
    // Non-input events are processed here so the hidden toolbar is drawn before control returns to
    // the caller.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
