#include "platform/widgets/PrintPages.h"

#include <QPainter>
#include <QPrinter>

std::optional<QRect> NextPrintPage(QPainter &painter, QPrinter &printer,
                                   QPageLayout::Orientation orientation)
{
    printer.setPageOrientation(orientation);
    if (!painter.isActive()) {
        if (!painter.begin(&printer))
            return std::nullopt;
    } else if (!printer.newPage()) {
        return std::nullopt;
    }
    // The painter keeps the first page's transform; every page is drawn in its own printable
    // area from the origin.
    const QRect page(QPoint(0, 0),
                     printer.pageLayout().paintRectPixels(printer.resolution()).size());
    painter.setViewport(page);
    painter.setWindow(page);
    return page;
}
