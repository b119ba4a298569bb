/*
 * Builds full link addresses from a scheme type and a bare link, and implements a label that opens
 * that address through the shell on a left click.
 */
#include "config/exports/ui/LinkLabel.h"

#include "platform/widgets/Shell.h"

#include <QMouseEvent>
#include <QUrl>

QString LinkAddress(tLinkType type, const QString &link)
{
    static const char *const schemes[] = {"file://", "ftp://", "gopher://", "http://", "https://",
                                          "mailto:", "news:",  "telnet:",   "wais:"};
    const int i = static_cast<int>(type);
    return (i >= 0 && i <= ltwais ? QLatin1String(schemes[i]) : QLatin1String("http://")) + link;
}

TLinkLabel::TLinkLabel(TShell &shell, QWidget *parent) : QLabel(parent), FShell(shell)
{
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::blue);
    setPalette(p);
    setCursor(Qt::PointingHandCursor);
}

void TLinkLabel::SetHyperLink(const QString &value)
{
    FHyperLink = value;
    // Only an empty caption is replaced, so a later call leaves the caption set by an earlier one.
    if (text().isEmpty())
        setText(value);
}

void TLinkLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    event->accept();
    FShell.OpenUrl(QUrl(LinkAddress(FLinkType, FHyperLink)));
}
