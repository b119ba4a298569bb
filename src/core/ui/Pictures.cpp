#include "core/ui/Pictures.h"

#include <QImageReader>
#include <QLoggingCategory>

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
