/*
 * Collects the available geometry of every screen Qt reports, and the primary screen's, for
 * PlaceOnScreens to fit a stored placement onto.
 */
#include "platform/widgets/ScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>

TScreenAreas CurrentScreenAreas()
{
    TScreenAreas screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.Areas << screen->availableGeometry();
    // With no primary screen, Primary keeps its default value.
    if (const QScreen *primary = QGuiApplication::primaryScreen())
        screens.Primary = primary->availableGeometry();
    return screens;
}

QRect PlaceOnCurrentScreens(const TStoredPlacement &stored, QSize minimum)
{
    return PlaceOnScreens(stored, CurrentScreenAreas(), minimum);
}
