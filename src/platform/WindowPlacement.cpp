#include "platform/WindowPlacement.h"

#include <algorithm>

namespace
{
struct TArea {
    qint64 Left, Top, Right, Bottom; // right and bottom one past the last pixel
};

TArea AreaOf(const QRect &r)
{
    return {r.x(), r.y(), qint64(r.x()) + r.width(), qint64(r.y()) + r.height()};
}

qint64 Overlap(const TArea &a, const TArea &b)
{
    const qint64 w = std::min(a.Right, b.Right) - std::max(a.Left, b.Left);
    const qint64 h = std::min(a.Bottom, b.Bottom) - std::max(a.Top, b.Top);
    return w > 0 && h > 0 ? w * h : 0;
}

int ToInt(qint64 v)
{
    return int(std::clamp<qint64>(v, INT_MIN / 2, INT_MAX / 2));
}
} // namespace

QRect PlaceOnScreens(const TStoredPlacement &stored, const QList<QRect> &screens,
                     const QRect &primary, QSize minimum)
{
    const qint64 minWidth = std::max(1, minimum.width());
    const qint64 minHeight = std::max(1, minimum.height());
    qint64 width = std::max(stored.Width, minWidth);
    qint64 height = std::max(stored.Height, minHeight);
    if (screens.isEmpty() || !primary.isValid())
        return QRect(ToInt(stored.Left), ToInt(stored.Top), ToInt(std::min<qint64>(width, 1 << 16)),
                     ToInt(std::min<qint64>(height, 1 << 16)));

    // The screen showing most of the window keeps it; none at all sends it to the primary.
    const TArea wanted{stored.Left, stored.Top, stored.Left + width, stored.Top + height};
    const QRect *target = nullptr;
    qint64 best = 0;
    for (const QRect &screen : screens) {
        const qint64 shown = Overlap(wanted, AreaOf(screen));
        if (shown > best) {
            best = shown;
            target = &screen;
        }
    }
    const bool offScreen = target == nullptr;
    const TArea area = AreaOf(offScreen ? primary : *target);

    width = std::min(width, area.Right - area.Left);
    height = std::min(height, area.Bottom - area.Top);
    qint64 left = offScreen ? area.Left : stored.Left;
    qint64 top = offScreen ? area.Top : stored.Top;

    // A window left partly over no screen (off an edge, or over a gap between screens of
    // different sizes) is pulled onto its screen whole, so its title bar can be reached.
    const auto inside = [&screens](qint64 x, qint64 y) {
        return std::any_of(screens.begin(), screens.end(), [x, y](const QRect &s) {
            const TArea a = AreaOf(s);
            return x >= a.Left && x < a.Right && y >= a.Top && y < a.Bottom;
        });
    };
    const bool whole = inside(left, top) && inside(left + width - 1, top) &&
                       inside(left, top + height - 1) && inside(left + width - 1, top + height - 1);
    if (!whole) {
        left = std::clamp(left, area.Left, area.Right - width);
        top = std::clamp(top, area.Top, area.Bottom - height);
    }
    return QRect(ToInt(left), ToInt(top), ToInt(width), ToInt(height));
}
