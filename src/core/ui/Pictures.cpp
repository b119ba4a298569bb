#include "core/ui/Pictures.h"

#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPainter>

#include <algorithm>
#include <iterator>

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

namespace
{
// The common style's files for the standard pictures it draws at 16, 32 and 128 pixels, named
// as its resources name them; the others it has at one size only and cost little.
struct TStandardFile {
    QStyle::StandardPixmap Picture;
    const char *Name;
};
constexpr TStandardFile StandardFiles[] = {
    {QStyle::SP_DialogOpenButton, "standardbutton-open"},
    {QStyle::SP_DialogSaveButton, "standardbutton-save"},
    {QStyle::SP_FileDialogNewFolder, "newdirectory"},
    {QStyle::SP_FileDialogContentsView, "filecontents"},
    {QStyle::SP_FileDialogDetailedView, "viewdetailed"},
};

// The one file of the common style's icon that drawing it at `pixels` reads: the smallest at
// least that large, else the largest. Empty when the style's icon is not made of such files.
QString StandardFileFor(const QStyle &style, QStyle::StandardPixmap picture, qreal pixels)
{
    // A desktop icon theme or another style draws pictures of its own.
    if (!QIcon::themeName().isEmpty() ||
        style.name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        return {};
    const auto file =
        std::find_if(std::begin(StandardFiles), std::end(StandardFiles),
                     [picture](const TStandardFile &f) { return f.Picture == picture; });
    if (file == std::end(StandardFiles))
        return {};
    const int size = pixels <= 16 ? 16 : pixels <= 32 ? 32 : 128;
    const QString path = QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1-%2.png")
                             .arg(QLatin1String(file->Name))
                             .arg(size);
    return QFile::exists(path) ? path : QString();
}
} // namespace

QIcon StandardToolbarIcon(const QStyle &style, QStyle::StandardPixmap picture, int size)
{
    const QString file = StandardFileFor(style, picture, size * qApp->devicePixelRatio());
    if (file.isEmpty())
        return ToolbarIcon(style.standardIcon(picture), size);
    QIcon one;
    one.addFile(file);
    return ToolbarIcon(one, size);
}
