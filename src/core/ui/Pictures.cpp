#include "core/ui/Pictures.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPainter>

Q_LOGGING_CATEGORY(lcPictures, "core.ui.pictures")

// Resources of a static library are registered by hand; outside any namespace by necessity.
static void InitPictureResources()
{
    Q_INIT_RESOURCE(Pictures);
}

QPixmap LoadPicture(const QString &name)
{
    static const bool registered = (InitPictureResources(), true);
    Q_UNUSED(registered);
    QImageReader reader(QStringLiteral(":/pictures/") + name + QStringLiteral(".jpg"), "jpeg");
    const QImage image = reader.read();
    if (image.isNull()) {
        qCWarning(lcPictures) << "cannot decode picture" << name << reader.errorString();
        return QPixmap();
    }
    return QPixmap::fromImage(image);
}

QIcon ToolbarIcon(const QIcon &source, int size)
{
    const QSize square(size, size);
    const qreal ratio = qApp->devicePixelRatio();
    const QPixmap picture = source.pixmap(square, ratio);
    QImage normal(square * ratio, QImage::Format_ARGB32_Premultiplied);
    normal.setDevicePixelRatio(ratio);
    normal.fill(Qt::transparent);
    {
        QPainter painter(&normal);
        const QSizeF shown = picture.deviceIndependentSize();
        painter.drawPixmap(QPointF((size - shown.width()) / 2, (size - shown.height()) / 2),
                           picture);
    }
    // Light grey at a third of the opacity.
    QImage disabled = normal.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < disabled.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(disabled.scanLine(y));
        for (int x = 0; x < disabled.width(); ++x) {
            const int grey = 128 + qGray(line[x]) / 2;
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) / 3);
        }
    }
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(normal), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(disabled), QIcon::Disabled);
    return icon;
}
