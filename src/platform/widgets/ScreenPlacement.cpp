#include "platform/widgets/ScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>

QRect PlaceOnCurrentScreens(const TStoredPlacement &stored, QSize minimum)
{
    QList<QRect> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    const QScreen *primary = QGuiApplication::primaryScreen();
    return PlaceOnScreens(stored, areas, primary ? primary->availableGeometry() : QRect(), minimum);
}
