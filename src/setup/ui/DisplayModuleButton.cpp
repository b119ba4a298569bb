#include "setup/ui/DisplayModuleButton.h"

#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace
{
// The button's picture at design size, and the least room the frame gives the button.
constexpr int PictureWidth = 48;
constexpr QSize DesignMinimum(220, 110);
constexpr double WideScreenFactor = 1.2;
} // namespace

QPixmap TMFD_SetupBtn_Frame::DisplayPicture(int side)
{
    // A dark bezel round a green two-line screen, with the module's four keys below it.
    const int w = std::max(16, side);
    const int h = w * 3 / 4;
    QPixmap picture(w, h);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const double u = w / 48.0;
    p.setPen(QPen(QColor(20, 20, 20), u));
    p.setBrush(QColor(60, 64, 70));
    p.drawRoundedRect(QRectF(0.5 * u, 0.5 * u, w - u, h - u), 4 * u, 4 * u);
    const QRectF screen(5 * u, 4 * u, w - 10 * u, h * 0.55);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 200, 90));
    p.drawRect(screen);
    // Two lines of segments on the screen.
    p.setBrush(QColor(30, 60, 20));
    const double cell = screen.width() / 8.0;
    for (int line = 0; line < 2; ++line)
        for (int c = 0; c < 8; ++c) {
            if ((line == 1 && c >= 6) || (line == 0 && c == 3))
                continue;
            p.drawRect(QRectF(screen.left() + c * cell + cell * 0.2,
                              screen.top() + screen.height() * (0.15 + 0.45 * line), cell * 0.6,
                              screen.height() * 0.3));
        }
    p.setBrush(QColor(200, 200, 200));
    const double key = 4 * u;
    const double keysTop = screen.bottom() + (h - screen.bottom() - key) / 2.0;
    for (int k = 0; k < 4; ++k)
        p.drawEllipse(QRectF(w * (0.2 + 0.2 * k) - key / 2, keysTop, key, key));
    return picture;
}

TMFD_SetupBtn_Frame::TMFD_SetupBtn_Frame(const QString &caption, bool wideScreen, QWidget *parent)
    : QFrame(parent), FButton(new QToolButton(this))
{
    setObjectName(QStringLiteral("MFD_SetupBtn_Frame1"));
    FButton->setObjectName(QStringLiteral("SetupMFD_Btn"));
    FButton->setText(caption);
    FButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    FButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FButton);

    const double factor = wideScreen ? WideScreenFactor : 1.0;
    const int picture = int(PictureWidth * factor);
    const QPixmap face = DisplayPicture(picture);
    FButton->setIcon(QIcon(face));
    FButton->setIconSize(face.size());
    // Wide enough for the caption in every language at design size; the option then grows
    // the whole frame, truncated to whole pixels.
    FDesignSize = DesignMinimum.expandedTo(
        QSize(FButton->fontMetrics().horizontalAdvance(caption) + 40,
              PictureWidth * 3 / 4 + FButton->fontMetrics().height() + 40));
    setFixedSize(int(FDesignSize.width() * factor), int(FDesignSize.height() * factor));
}
