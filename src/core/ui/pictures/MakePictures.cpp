// Draws the program's own pictures (splash and main-window edition panels) once; the JPEG files
// it writes are what the program ships. Not part of the build: run by hand after a change,
//   g++ -std=c++20 -fPIC MakePictures.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/mp &&
//   QT_QPA_PLATFORM=offscreen /tmp/mp .
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
// A lap of a made-up circuit as a closed curve, scaled into `area`.
QPainterPath Track(const QRectF &area)
{
    QPainterPath path;
    // i runs up to n inclusive, so the last point, at t = 2π, lands on the first and the curve
    // closes.
    const int n = 240;
    for (int i = 0; i <= n; ++i) {
        const double t = 2 * M_PI * i / n;
        // sin(3t) gives three lobes and cos(5t) a finer ripple, so r stays between 0.63 and 1.37;
        // at t = 0, r = 1 + 0 + 0.12 = 1.12.
        const double r = 1 + 0.25 * std::sin(3 * t) + 0.12 * std::cos(5 * t);
        const double x = area.center().x() + area.width() / 2.6 * r * std::cos(t);
        const double y = area.center().y() + area.height() / 2.6 * r * std::sin(t);
        if (i == 0)
            path.moveTo(x, y);
        else
            path.lineTo(x, y);
    }
    return path;
}

void Draw(const QString &file, QSize size, QColor from, QColor to, const QString &title,
          const QString &subtitle)
{
    // RGB32 has no alpha, which JPEG cannot store anyway; the gradient below covers every pixel.
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(image.rect(), g);

    // The track takes the right 36% of the width, starting at 62%, which leaves the left side for
    // the text; for 360×152 it starts at x = 223.2 and is 129.6 wide.
    const QRectF trackArea(size.width() * 0.62, size.height() * 0.08, size.width() * 0.36,
                           size.height() * 0.84);
    // A wide translucent white stroke goes down first and the narrow amber one on top of the same
    // path, so the track shows as amber with a pale border.
    p.setPen(QPen(QColor(255, 255, 255, 90), 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(Track(trackArea));
    p.setPen(QPen(QColor(255, 200, 40), 2.5));
    p.drawPath(Track(trackArea));
    // start/finish line
    const QPointF start = Track(trackArea).pointAtPercent(0);
    p.setPen(QPen(Qt::white, 3));
    p.drawLine(start + QPointF(-10, 0), start + QPointF(10, 0));

    QFont big(QStringLiteral("DejaVu Sans"));
    big.setBold(true);
    // The title is a fifth of the height with a floor of 14 px: 152 gives 30 px and 110 gives 22
    // px.
    big.setPixelSize(std::max(14, size.height() / 5));
    p.setFont(big);
    p.setPen(Qt::white);
    // The title sits at the bottom of the upper 62% of the image, and the subtitle starts just
    // below it at 64%.
    p.drawText(QRectF(12, 0, size.width() * 0.62, size.height() * 0.62),
               Qt::AlignLeft | Qt::AlignBottom, title);
    QFont small(QStringLiteral("DejaVu Sans"));
    // The subtitle is a twelfth of the height with a floor of 9 px: 152 gives 12 px and 110 gives
    // 9 px.
    small.setPixelSize(std::max(9, size.height() / 12));
    p.setFont(small);
    p.setPen(QColor(230, 235, 245));
    p.drawText(QRectF(12, size.height() * 0.64, size.width() * 0.62, size.height() * 0.3),
               Qt::AlignLeft | Qt::AlignTop, subtitle);
    p.end();
    image.save(file, "JPG", 88);
}
} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // The first argument is the output folder; with none, the files go to the current directory.
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    auto at = [&](const char *name) { return dir + QLatin1Char('/') + QLatin1String(name); };
    const QString sub = QStringLiteral("GPS data logging");
    Draw(at("splash_standard.jpg"), {360, 152}, QColor(10, 40, 90), QColor(30, 110, 170),
         QStringLiteral("DAXO Tools"), sub);
    Draw(at("splash_tarvik.jpg"), {360, 152}, QColor(90, 20, 10), QColor(200, 80, 20),
         QStringLiteral("Tarvik Tools"), QStringLiteral("Drift analysis"));
    Draw(at("splash_veloran.jpg"), {390, 128}, QColor(15, 60, 30), QColor(40, 150, 80),
         QStringLiteral("Veloran"), QStringLiteral("Performance meter"));
    Draw(at("splash_nesk.jpg"), {390, 201}, QColor(40, 40, 40), QColor(110, 110, 120),
         QStringLiteral("QOR Box"), sub);
    Draw(at("panel_tarvik.jpg"), {189, 110}, QColor(90, 20, 10), QColor(200, 80, 20),
         QStringLiteral("Tarvik"), QStringLiteral("Drift analysis"));
    Draw(at("panel_veloran.jpg"), {189, 110}, QColor(15, 60, 30), QColor(40, 150, 80),
         QStringLiteral("Veloran"), QStringLiteral("Performance"));
    return 0;
}
