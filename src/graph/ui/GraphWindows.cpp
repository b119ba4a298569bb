#include "graph/ui/GraphWindows.h"

#include "platform/widgets/WindowFrame.h"

#include "graph/ui/GraphChart.h"
#include "graph/ui/GraphCircuit.h"
#include "graph/ui/GraphMenu.h"
#include "platform/widgets/Shell.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace
{
QRect WorkArea(TGraphMenu &menu)
{
    QWidget *main = menu.Shell().MainWidget();
    const QScreen *screen =
        main && main->screen() ? main->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1600, 900);
}

// Just below the chart's frame, or 100 pixels above the work area's bottom without one.
int ChartBottom(TGraphMenu &menu, const QRect &work)
{
    if (const TGraphChart *chart = menu.Chart())
        return FrameOf(*chart).bottom() + 1;
    return work.height() - 100;
}
} // namespace

QRect ChartDefaultGeometry(TGraphMenu &menu)
{
    const QRect work = WorkArea(menu);
    QWidget *main = menu.Shell().MainWidget();
    const int mainTop = main ? main->frameGeometry().y() : work.y();
    const int mainHeight = main ? main->frameGeometry().height() : 0;
    const int height =
        static_cast<int>(std::trunc((work.height() - mainTop - mainHeight) * 66.0 / 100.0));
    return {work.x(), mainTop + mainHeight, work.width(), std::max(height, 100)};
}

QRect CircuitDefaultGeometry(TGraphMenu &menu)
{
    const QRect work = WorkArea(menu);
    const int b = ChartBottom(menu, work);
    const int s = std::max(work.height() - b, 100);
    return {std::max(work.width() - s, work.x()), std::max(b, work.y()), std::min(s, work.width()),
            std::min(s, work.height())};
}

QRect GridDefaultGeometry(TGraphMenu &menu)
{
    const QRect work = WorkArea(menu);
    const int b = ChartBottom(menu, work);
    // Beside the map, whether the map is open yet or is to open in its default place.
    const int mapWidth = menu.Circuit() ? FrameOf(*menu.Circuit()).width()
                                        : CircuitDefaultGeometry(menu).width();
    const int width = work.width() - mapWidth;
    return {work.x(), std::max(b, work.y()), std::min(width, work.width()),
            std::min(std::max(work.height() - b, 100), work.height())};
}

void PlaceGraphWindow(QWidget &window, TGraphMenu &menu, const char *name,
                      QRect (*defaults)(TGraphMenu &))
{
    // The defaults place frames (each title bar below the window above it); the settings keep
    // the client area the window had.
    const QRect r = menu.Shell().ReadWindowPlacement(QLatin1String(name),
                                                     ClientForFrame(window, defaults(menu)));
    window.setGeometry(r);
    menu.Shell().AttachSnapping(&window);
}

TGraphCircuit *GraphCircuitOf(TGraphMenu &menu)
{
    return menu.Circuit();
}
