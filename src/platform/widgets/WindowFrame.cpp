#include "platform/widgets/WindowFrame.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace
{
QMargins OwnMargins(const QWidget &w)
{
    const QRect frame = w.frameGeometry();
    const QRect client = w.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

bool Framed(const QWidget &w)
{
    return w.isWindow() && w.isVisible() && w.frameGeometry() != w.geometry();
}
} // namespace

QMargins FrameMargins(const QWidget &window)
{
    if (Framed(window))
        return OwnMargins(window);
    // A frameless window gets none, whatever the others have.
    if (window.windowFlags() & Qt::FramelessWindowHint)
        return {};
    // Ordinary windows first: a tool window's title bar can be thinner.
    const bool tool = (window.windowFlags() & Qt::WindowType_Mask) == Qt::Tool;
    const QWidget *other = nullptr;
    for (const QWidget *w : QApplication::topLevelWidgets()) {
        if (w == &window || !Framed(*w))
            continue;
        const bool otherTool = (w->windowFlags() & Qt::WindowType_Mask) == Qt::Tool;
        if (otherTool == tool)
            return OwnMargins(*w);
        if (!other)
            other = w;
    }
    return other ? OwnMargins(*other) : QMargins();
}

QRect ClientForFrame(const QWidget &window, const QRect &frame)
{
    return frame.marginsRemoved(FrameMargins(window));
}

QRect FrameOf(const QWidget &window)
{
    return window.geometry().marginsAdded(FrameMargins(window));
}

void KeepOnScreen(QWidget &window)
{
    const QScreen *screen = window.screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect frame = FrameOf(window);
    int dx = 0, dy = 0;
    if (frame.right() > area.right())
        dx = area.right() - frame.right();
    if (frame.left() + dx < area.left())
        dx = area.left() - frame.left();
    if (frame.bottom() > area.bottom())
        dy = area.bottom() - frame.bottom();
    if (frame.top() + dy < area.top())
        dy = area.top() - frame.top();
    // By the client area: a window shown a moment ago does not know its frame's corner yet.
    if (dx || dy)
        window.setGeometry(window.geometry().translated(dx, dy));
}

int TitleBarWidth(const QWidget &window)
{
    QFont bold = window.font();
    bold.setBold(true);
    const int text = QFontMetrics(bold).horizontalAdvance(window.windowTitle());
    // The icon on the left and minimise, maximise and close on the right, each about a title
    // bar's height wide, and the same again as the margins round the text.
    const int button = std::max(window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr,
                                                            &window),
                                QFontMetrics(bold).height() + 8);
    return text + 5 * button;
}
