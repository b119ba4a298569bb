/*
 * Puts the main window's progress toolbar behind the TProgress reports. DoBegin restarts the
 * timer, shows the toolbar and clears both detail lines. DoStep moves the bar and renews the time
 * estimate at most every five seconds. It then runs the event loop and calls Cancel once Stop
 * returns true. DoEnd hides the toolbar again.
 */
#include "graph/analysis/ui/ShellProgress.h"

#include <QCoreApplication>

#include <algorithm>
#include <climits>

#include "platform/Translations.h"
#include "platform/widgets/ProgressToolbar.h"
#include "platform/widgets/Shell.h"

namespace
{
constexpr const char *ProgressForm = "TShellProgress";
const TTranslationEntry ProgressTexts[] = {
    {"IDS_TIMELEFT", "Time Remaining", "Temps restant", "Verbleibende Zeit", "Tempo rimanente"},
    {"IDS_SECONDS", "seconds", "secondes", "Sekunden", "secondi"},
};
const TTranslationRegistrar ProgressRegistrar(ProgressForm, ProgressTexts);
} // namespace

void TShellProgress::DoBegin(QStringView label, qint64 maximum)
{
    FStart.start();
    FLastEstimate = 0;
    // The bar takes an int, so a negative maximum becomes 0 and a very large one becomes INT_MAX.
    // Each step reuses this clamped value.
    FBarMaximum = int(std::clamp<qint64>(maximum, 0, INT_MAX));
    TProgressToolbarView &view = FShell.Progress();
    view.ShowToolbar(true);
    view.SetLabel(TProgressLabel::Title, label.toString());
    view.SetLabel(TProgressLabel::Detail1, QString());
    view.SetLabel(TProgressLabel::Detail2, QString());
    view.SetBar(0, FBarMaximum);
}

void TShellProgress::DoStep(qint64 position, QStringView detail)
{
    TProgressToolbarView &view = FShell.Progress();
    view.SetBar(int(std::min<qint64>(position, INT_MAX)), FBarMaximum);
    if (!detail.isEmpty())
        view.SetLabel(TProgressLabel::Detail2, detail.toString());
    // The estimate moves at most every five seconds, so it does not flicker.
    const qint64 elapsed = FStart.elapsed() / 1000;
    // Position and maximum must both be above zero, because both are divisors below. As
    // FLastEstimate starts at 0, the first estimate appears after five seconds.
    if (position > 0 && FBarMaximum > 0 && elapsed - FLastEstimate >= 5) {
        FLastEstimate = elapsed;
        const double done = double(position) / FBarMaximum * 100.0;
        // The total time is projected from the share done. For example, 10 s elapsed at position
        // 250 of 1000 gives done = 25, so 10 / 25 * 100 - 10 = 30 seconds left.
        const auto left = qint64(elapsed / done * 100.0 - double(elapsed));
        view.SetLabel(TProgressLabel::Detail1,
                      Tr(ProgressForm, "IDS_TIMELEFT") + QStringLiteral(" : ") +
                          QString::number(std::max<qint64>(left, 0)) + QLatin1Char(' ') +
                          Tr(ProgressForm, "IDS_SECONDS"));
    }
    // A close request is handled here, so Stop can see it straight away.
    QCoreApplication::processEvents();
    if (Stop && Stop())
        Cancel();
}

void TShellProgress::DoEnd()
{
    FShell.Progress().ShowToolbar(false);
}
