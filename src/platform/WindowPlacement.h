#pragma once
// Where a window goes whose placement was stored in the settings: the stored rectangle is only
// a wish. Screens come and go between runs and the settings file can hold anything, so before a
// window is placed its size is cut to the screen it lands on and a window that would show on no
// screen at all goes back to the top-left corner of the primary screen's work area.
//
// Pure arithmetic on the screens' work areas (the caller asks the window system for them), so
// the rule is the same for every window that stores its placement and can be checked without
// a display. Values are taken as stored, in 64 bits: a stored left of 2^31 - 1 must not wrap.
#include <QList>
#include <QRect>

struct TStoredPlacement {
    qint64 Left = 0, Top = 0, Width = 0, Height = 0;
    bool operator==(const TStoredPlacement &) const = default;
};

// The work areas of every screen a session has, and the primary screen's; both empty when the
// window system tells none.
struct TScreenAreas {
    QList<QRect> Areas;
    QRect Primary;
};

// `screens` are the work areas of every screen, `primary` the primary screen's; `minimum` the
// smallest size the window accepts (a stored size below it grows to it, as far as the screen
// allows). With no screen known the stored placement is returned with its size bounded by the
// minimum only.
QRect PlaceOnScreens(const TStoredPlacement &stored, const QList<QRect> &screens,
                     const QRect &primary, QSize minimum = QSize(1, 1));
inline QRect PlaceOnScreens(const TStoredPlacement &stored, const TScreenAreas &screens,
                            QSize minimum = QSize(1, 1))
{
    return PlaceOnScreens(stored, screens.Areas, screens.Primary, minimum);
}
