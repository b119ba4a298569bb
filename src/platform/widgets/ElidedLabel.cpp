/*
 * Draws the label's text with each line shortened in the middle to fit the contents width, and
 * asks its layout for only a few characters of width. The full text becomes the tooltip only when
 * something was shortened and code has set no tooltip of its own.
 */
#include "platform/widgets/ElidedLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

TElidedLabel::TElidedLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

QString TElidedLabel::ShownText() const
{
    const int width = contentsRect().width();
    const QFontMetrics metrics = fontMetrics();
    // Each line is elided on its own, so a two-line text keeps both lines, each shortened
    // separately.
    QStringList lines = text().split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = metrics.elidedText(line, Qt::ElideMiddle, width);
    return lines.join(QLatin1Char('\n'));
}

QSize TElidedLabel::minimumSizeHint() const
{
    // Room for a few characters around the ellipsis; the rest of the width is negotiable.
    const QSize full = QLabel::minimumSizeHint();
    // Margins are added only when QLabel asks for any width, so an empty label stays at zero. The
    // result never exceeds QLabel's own minimum.
    const int margins = full.width() > 0 ? contentsMargins().left() + contentsMargins().right() : 0;
    return QSize(
        std::min(full.width(), fontMetrics().horizontalAdvance(QStringLiteral("Wi…iW")) + margins),
        full.height());
}

void TElidedLabel::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(),
                          ShownText(), foregroundRole());
}

bool TElidedLabel::event(QEvent *event)
{
    // A tooltip set by code takes precedence and goes through QLabel; only without one does the
    // label supply its full text.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const auto *help = static_cast<QHelpEvent *>(event);
        if (Elided())
            QToolTip::showText(help->globalPos(), text(), this);
        else
            QToolTip::hideText();
        // The event is consumed in both cases. When the text fits, any tooltip showing is hidden
        // instead of QLabel handling the event.
        return true;
    }
    return QLabel::event(event);
}
