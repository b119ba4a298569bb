/*
 * Snaps a top-level window into place once the user has stopped dragging it, moving it a single
 * time to the docked position. The event filter restarts a single-shot 150 ms timer on every
 * spontaneous move, so only the last move of a drag reaches Snap. Snap takes its target from
 * SnappedPosition, which tries the partner frames, then the dock-below frame, then the screen's
 * work area. One TSnapState is shared across these stages, so each later stage is skipped once it
 * reports Done. FMoving is set around the window's own move, so that move never restarts the
 * timer.
 */
#include "core/ui/WindowSnapper.h"

#include "core/shell/WindowSnapping.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace
{
// A move that has been still this long is finished.
constexpr int SettleMs = 150;
} // namespace

TWindowSnapper::TWindowSnapper(QWidget *window, std::function<QList<QRect>()> partners,
                               std::function<QRect()> dockBelow)
    : QObject(window), FWindow(window), FPartners(std::move(partners)),
      FDockBelow(std::move(dockBelow))
{
    FSettle.setSingleShot(true);
    FSettle.setInterval(SettleMs);
    connect(&FSettle, &QTimer::timeout, this, &TWindowSnapper::Snap);
    // Without the filter the timer is never started, so under Wayland Snap never runs.
    if (PlacementAllowed())
        window->installEventFilter(this);
}

bool TWindowSnapper::PlacementAllowed()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool TWindowSnapper::eventFilter(QObject *watched, QEvent *event)
{
    // Only moves made by the user (spontaneous) start a snap; our own move() does not.
    if (watched == FWindow && event->type() == QEvent::Move && event->spontaneous() &&
        FWindow->isVisible() && !FMoving)
        FSettle.start();
    return QObject::eventFilter(watched, event);
}

QPoint TWindowSnapper::SnappedPosition() const
{
    const QRect frame = FWindow->frameGeometry();
    int left = frame.x(), top = frame.y();
    TSnapState state;
    if (FPartners) {
        // Partners are tried in the order the callback returns them, and the loop stops as soon as
        // one has finished the state.
        for (const QRect &partner : FPartners()) {
            if (state.Done())
                break;
            SnapToWindowEdges(frame.size(), partner, left, top, state, false);
        }
    }
    if (FDockBelow) {
        const QRect below = FDockBelow();
        if (!below.isEmpty() && !state.Done())
            SnapToWindowEdges(frame.size(), below, left, top, state, true);
    }
    if (!state.Done()) {
        const QScreen *screen = FWindow->screen();
        if (screen)
            SnapToMonitorEdges(screen->availableGeometry(), frame.size(), left, top, state);
    }
    return QPoint(left, top);
}

void TWindowSnapper::Snap()
{
    const QPoint target = SnappedPosition();
    // Skipping an unchanged position saves a move and the Move event it would raise.
    if (target == FWindow->frameGeometry().topLeft())
        return;
    FMoving = true;
    FWindow->move(target);
    FMoving = false;
}
