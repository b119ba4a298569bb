/*
 * Four painted instruments: an angular meter, an LED bar, a compass and a character LED matrix.
 * Each paints through a public Render over any area, and paintEvent calls it on the whole widget,
 * so a face can also be drawn into another painter. The meter face, the compass dial and the
 * matrix cells are cached in an image, rebuilt when the area size differs or a setter has cleared
 * it. Only the needle, the lit LEDs or the text are drawn over that image each time. Setters store
 * their value and schedule a repaint.
 */
#include "platform/widgets/LiveGauges.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double Pi = 3.14159265358979323846;
}

// ---- Angular meter ----------------------------------------------------------------------

TAngularMeter::TAngularMeter(QWidget *parent) : QWidget(parent)
{
    // Render covers the whole area (the cached face is the area's size), so Qt need not clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TAngularMeter::SetRange(double minimum, double maximum)
{
    FMin = minimum;
    FMax = maximum;
    // The tick labels show the range, so the cached face is dropped and rebuilt on the next
    // Render.
    FFace = QImage();
    update();
}

void TAngularMeter::SetPosition(double value)
{
    // An unchanged position skips the repaint. A NaN never equals itself, so it repaints each
    // time.
    if (value == FPosition)
        return;
    FPosition = value;
    update();
}

void TAngularMeter::SetZones(const std::array<QColor, 3> &colours, int share1, int share2)
{
    FZone = colours;
    FShare1 = share1;
    FShare2 = share2;
    FFace = QImage();
    update();
}

namespace
{
QPointF MeterCentre(const QRect &area)
{
    // Example: a 200x100 area at the origin gives centre (99.5, 55) and radius 42. The centre sits
    // below the middle, where the scale's gap is.
    return {area.center().x() + 0.5, area.top() + area.height() * 0.55};
}
double MeterRadius(const QRect &area)
{
    return std::min(area.width(), area.height()) * 0.42;
}
} // namespace

void TAngularMeter::Render(QPainter &p, const QRect &area) const
{
    // The face is built on the first Render, after a setter cleared it, and whenever the area size
    // changes.
    if (FFace.size() != area.size()) {
        FFace = QImage(area.size(), QImage::Format_RGB32);
        QPainter face(&FFace);
        DrawFace(face, FFace.rect());
    }
    p.drawImage(area.topLeft(), FFace);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    constexpr double start = 225, sweep = -270;
    const QPointF c = MeterCentre(area);
    const double r = MeterRadius(area);
    const double span = FMax - FMin;
    // The position becomes a fraction of the range clamped to 0..1, so values outside it pin the
    // needle at an end, and a zero span puts it at the start. Example: range 0..200 and position
    // 50 give 0.25, an angle of 225 - 67.5 = 157.5 degrees.
    const double fraction = span != 0 ? std::clamp((FPosition - FMin) / span, 0.0, 1.0) : 0.0;
    const double a = (start + sweep * fraction) * Pi / 180;
    p.setPen(QPen(Qt::white, 2));
    // Screen y grows downward, so the sine is negated to turn the angle into widget coordinates.
    // The needle reaches 95% of the radius.
    p.drawLine(c, c + QPointF(std::cos(a), -std::sin(a)) * (r * 0.95));
    p.setBrush(Qt::white);
    p.drawEllipse(c, 4, 4);
    p.restore();
}

void TAngularMeter::DrawFace(QPainter &p, const QRect &area) const
{
    p.fillRect(area, Qt::black);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = MeterCentre(area);
    const double r = MeterRadius(area);
    const QRectF arc(c.x() - r, c.y() - r, 2 * r, 2 * r);
    // The scale sweeps 270 degrees clockwise from the lower left.
    constexpr double start = 225, sweep = -270;
    // The third zone takes what the first two leave of 100 percent. Example: shares 60 and 25 give
    // 15, and arcs of -162, -67.5 and -40.5 degrees. A negative share is drawn as no arc.
    const int shares[3] = {FShare1, FShare2, 100 - FShare1 - FShare2};
    double at = start;
    for (int z = 0; z < 3; ++z) {
        const double span = sweep * std::max(0, shares[z]) / 100.0;
        p.setPen(QPen(FZone[size_t(z)], std::max(3.0, r * 0.08), Qt::SolidLine, Qt::FlatCap));
        // QPainter arcs take sixteenths of a degree, and the negative span runs clockwise. Each
        // zone starts where the previous one ended.
        p.drawArc(arc, int(at * 16), int(span * 16));
        at += span;
    }
    p.setPen(QPen(Qt::white, 1));
    QFont font = p.font();
    font.setPixelSize(std::max(8, int(r * 0.14)));
    p.setFont(font);
    // Eleven ticks divide the sweep into tenths. Every second one (0, 20 ... 100 percent of the
    // range) gets its value to four significant digits.
    for (int k = 0; k <= 10; ++k) {
        const double a = (start + sweep * k / 10.0) * Pi / 180;
        const QPointF dir(std::cos(a), -std::sin(a));
        p.drawLine(c + dir * (r * 0.88), c + dir * r);
        if (k % 2 == 0) {
            const double v = FMin + (FMax - FMin) * k / 10.0;
            const QPointF t = c + dir * (r * 0.72);
            p.drawText(QRectF(t.x() - 30, t.y() - 10, 60, 20), Qt::AlignCenter,
                       QString::number(v, 'g', 4));
        }
    }
}

void TAngularMeter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    Render(p, rect());
}

// ---- LED bar ----------------------------------------------------------------------------

TLedIndicator::TLedIndicator(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(FixedSize());
}

void TLedIndicator::SetLedCount(int count)
{
    // At least one LED is kept, so Render's width and ZoneOf never divide by zero.
    FLeds = std::max(1, count);
    update();
}

void TLedIndicator::SetRange(double minimum, double maximum)
{
    FMin = minimum;
    FMax = maximum;
    update();
}

void TLedIndicator::SetPosition(double position)
{
    // NaN never compares equal, so two NaNs in a row are caught separately to skip the repaint.
    if (position == FPosition || (std::isnan(position) && std::isnan(FPosition)))
        return;
    FPosition = position;
    update();
}

void TLedIndicator::SetZones(const std::array<TZoneStyle, 3> &zones, int share1, int share2)
{
    FZones = zones;
    FShare1 = share1;
    FShare2 = share2;
    update();
}

int TLedIndicator::LitCount() const
{
    const double span = FMax - FMin;
    // A zero, negative or NaN span lights nothing; the negated test also rejects NaN.
    if (!(span > 0))
        return 0;
    // Narrowed only once inside 0..FLeds: the share of a far position or a vast range
    // overflows no int, and a position that is not a number lights nothing.
    const double lit = std::floor((FPosition - FMin) * FLeds / span);
    if (std::isnan(lit))
        return 0;
    // Example: range 0..100, 10 LEDs and position 47 give floor(4.7) = 4 lit. Position 150 gives
    // 15, clamped to 10.
    return int(std::clamp(lit, 0.0, double(FLeds)));
}

int TLedIndicator::ZoneOf(int led) const
{
    // An LED takes the colour of the value that lights it, its upper edge: below the low level,
    // from it up to the high level, above it. The shares are whole percents rounded from the
    // levels, so the edge is rounded alike, or a level between two percents would colour the
    // LED it lights as the zone beside.
    const double percent = std::round(100.0 * (led + 1) / FLeds);
    if (percent < FShare1)
        return 0;
    // Example: 20 LEDs with shares 60 and 30. LED 10 (edge 55) is zone 0, LED 11 (edge 60) is zone
    // 1, LED 17 (edge 90) is still zone 1, and LED 18 (edge 95) is zone 2.
    if (percent <= FShare1 + FShare2)
        return 1;
    return 2;
}

void TLedIndicator::Render(QPainter &p, const QRect &area) const
{
    p.fillRect(area, Qt::black);
    const int lit = LitCount();
    const double gap = 2;
    // The LEDs share the width left after a 2-pixel margin at each side and a 2-pixel gap between
    // neighbours. Example: width 104 with 10 LEDs gives (104 - 4 - 18) / 10 = 8.2.
    const double w = (area.width() - 4 - gap * (FLeds - 1)) / double(FLeds);
    for (int k = 0; k < FLeds; ++k) {
        const TZoneStyle &z = FZones[size_t(ZoneOf(k))];
        const QRectF led(area.left() + 2 + k * (w + gap), area.top() + 4, w, area.height() - 8);
        // LEDs fill from the left: the first lit ones take the zone's lit colour, and the rest
        // take its unlit colour.
        p.fillRect(led, k < lit ? z.Lit : z.Unlit);
    }
}

void TLedIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    Render(p, rect());
}

// ---- Compass ----------------------------------------------------------------------------

namespace
{
constexpr int DialMargin = 45;
constexpr int TickCount = 64;
constexpr int RingWidth = 18;
constexpr int LabelOffset = 30;
constexpr int NeedleBaseWidth = 1;
constexpr int CenterDotWidth = 2;
} // namespace

THvCompass::THvCompass(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The dial scales with the widget size: resize sets only a starting size.
    resize(310, 250);
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
}

void THvCompass::SetPosition(double bearing)
{
    // NaN would pass the clamp, and the needle's geometry cannot take it.
    if (!std::isfinite(bearing))
        return;
    // Bearings outside 0..360 are clamped, not wrapped: 370 shows as 360 and -10 as 0.
    const double clamped = std::clamp(bearing, 0.0, 360.0);
    if (clamped == FPosition)
        return;
    FPosition = clamped;
    update();
    // Changed is emitted only when the held bearing actually changes.
    emit Changed();
}

void THvCompass::SetCaption(const QString &text)
{
    FCaption = text;
    FDial = QImage();
    update();
}

void THvCompass::SetRingColour(const QColor &colour)
{
    FRing = colour;
    FDial = QImage();
    update();
}

QPoint THvCompass::Centre(QSize size)
{
    return {size.width() / 2, size.height() / 2};
}

int THvCompass::DialRadius(QSize size)
{
    const QPoint c = Centre(size);
    // The ring, the tick marks and the labels are drawn in the DialMargin pixels on the shorter
    // side. Example: 310x250 gives centre (155, 125) and radius 80.
    return std::min(c.x(), c.y()) - DialMargin;
}

QPoint THvCompass::PointAt(QPoint c, double bearing, double d)
{
    const double a = bearing * Pi / 180;
    // Bearings run clockwise from north. The sine gives x, and the cosine is subtracted from y
    // because screen y grows downward. Both are truncated toward zero.
    return {c.x() + int(std::trunc(d * std::sin(a))), c.y() - int(std::trunc(d * std::cos(a)))};
}

int THvCompass::TickLength(int k)
{
    // Of the 64 ticks, every eighth (each 45 degrees) is the full ring width, the ones halfway
    // between are half, and the rest are 3 pixels.
    if (k % 8 == 0)
        return RingWidth;
    if (k % 8 == 4)
        return RingWidth / 2;
    return 3;
}

void THvCompass::BuildDial(QSize size)
{
    FDial = QImage(size, QImage::Format_RGB32);
    FDial.fill(FBack);
    QPainter p(&FDial);
    const QPoint c = Centre(size);
    const int R = DialRadius(size);
    p.setPen(FRing);
    p.setBrush(FRing);
    // The ring is a full disc in the ring colour, cut out by a background disc 2 pixels inside R.
    // This leaves a band from R - 2 to R + RingWidth.
    p.drawEllipse(c, R + RingWidth, R + RingWidth);
    p.setPen(FBack);
    p.setBrush(FBack);
    p.drawEllipse(c, R - 2, R - 2);
    p.setPen(QPen(Qt::white, 1));
    // k runs to TickCount inclusive, so the tick at 360 degrees is drawn over the one at 0.
    for (int k = 0; k <= TickCount; ++k) {
        const double bearing = 360.0 * k / TickCount;
        p.drawLine(PointAt(c, bearing, R), PointAt(c, bearing, R + TickLength(k)));
    }
    static const char *kPoints[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
    p.setFont(font());
    for (int k = 0; k < 8; ++k) {
        const QPoint at = PointAt(c, 45.0 * k, R + LabelOffset);
        p.drawText(QRect(at.x() - 20, at.y() - 10, 40, 20), Qt::AlignCenter,
                   QLatin1String(kPoints[k]));
    }
    const QFontMetrics fm(font());
    int y = size.height() / 2 + NeedleBaseWidth;
    for (const QString &line : FCaption.split(QLatin1Char('|'))) {
        // The caption's '|'-separated lines are stacked from just below the centre. An empty
        // caption draws nothing, although split still yields one empty line.
        if (FCaption.isEmpty())
            break;
        const int h = fm.height();
        p.drawText(QRect(0, y, size.width(), h), Qt::AlignHCenter | Qt::AlignTop, line);
        y += h;
    }
}

void THvCompass::Render(QPainter &p, const QRect &area)
{
    if (FDial.size() != area.size())
        BuildDial(area.size());
    p.drawImage(area.topLeft(), FDial);
    const QPoint c = Centre(area.size()) + area.topLeft();
    const int R = DialRadius(area.size());
    const double bearing = 360 + FPosition;
    const QPoint tip = PointAt(c, bearing, R);
    const QPoint b1 = PointAt(c, bearing - 90, NeedleBaseWidth / 2);
    const QPoint b2 = PointAt(c, bearing + 90, NeedleBaseWidth / 2);
    p.setPen(Qt::white);
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygon({tip, b1, b2}));
    p.drawEllipse(c, NeedleBaseWidth, NeedleBaseWidth);
    p.drawEllipse(c, CenterDotWidth, CenterDotWidth);
}

void THvCompass::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    Render(p, rect());
}

void THvCompass::resizeEvent(QResizeEvent *event)
{
    // Dropping the dial makes the next Render rebuild it at the new size.
    FDial = QImage();
    QWidget::resizeEvent(event);
}

// ---- LED matrix -------------------------------------------------------------------------

namespace
{
constexpr int CharWidth = 19;
constexpr int CharHeight = 27;
constexpr int Spacing = 3;
} // namespace

TLedMatrix::TLedMatrix(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    FFont = QFont(QStringLiteral("Monospace"));
    FFont.setStyleHint(QFont::TypeWriter);
    FFont.setBold(true);
    FFont.setPixelSize(CharHeight - 4);
    // The widget's fixed size follows the cell count, so the matrix never stretches.
    setFixedSize(SizeFor(FChars));
}

QSize TLedMatrix::SizeFor(int characters) const
{
    // Example: 5 characters give a width of 3 + 5 * 22 + 4 = 117 and a height of 27 + 6 + 4 = 37.
    return {Spacing + characters * (CharWidth + Spacing) + 4, CharHeight + 2 * Spacing + 4};
}

void TLedMatrix::SetCharacters(int count)
{
    if (count == FChars)
        return;
    // At least one cell is kept. The cached face is left alone here, because the new fixed size no
    // longer matches it and Render rebuilds it.
    FChars = std::max(1, count);
    setFixedSize(SizeFor(FChars));
    update();
}

void TLedMatrix::SetColours(const QColor &lit, const QColor &unlit, const QColor &cell)
{
    FLit = lit;
    FUnlit = unlit;
    FCell = cell;
    FFace = QImage();
    update();
}

void TLedMatrix::SetText(const QString &text)
{
    if (text == FText)
        return;
    FText = text;
    update();
}

QString TLedMatrix::ShownText() const
{
    if (FText.size() <= FChars)
        return FText;
    // A number too long for the cells gives up its last decimals (and then its point); the
    // sign and the figures before the point are what the value is, so they always stay.
    QString shown = FText;
    qsizetype point = -1;
    // The point is the first '.' or ',' with a digit on both sides, so a leading sign or a
    // trailing stop is not taken for it.
    for (qsizetype i = 1; i + 1 < shown.size(); ++i) {
        if ((shown[i] == QLatin1Char('.') || shown[i] == QLatin1Char(',')) &&
            shown[i - 1].isDigit() && shown[i + 1].isDigit()) {
            point = i;
            break;
        }
    }
    if (point >= 0) {
        qsizetype end = point + 1;
        while (end < shown.size() && shown[end].isDigit())
            ++end;
        // Only as many decimals are dropped as the text overflows, never more than there are.
        // Example: "-123.456" in 6 cells gives "-123.4"; in 4 cells all three decimals go, then
        // the point, giving "-123".
        const qsizetype drop = std::min(shown.size() - FChars, end - point - 1);
        shown.remove(end - drop, drop);
        if (end - drop == point + 1)
            shown.remove(point, 1);
    }
    if (shown.size() <= FChars)
        return shown;
    // Figures that cannot all be shown would read as another number: the cells say so instead.
    // A text that is no number shows its beginning.
    if (std::any_of(shown.cbegin(), shown.cend(), [](QChar c) { return c.isDigit(); }))
        return QString(FChars, QLatin1Char('#'));
    return shown.left(FChars);
}

void TLedMatrix::Render(QPainter &p, const QRect &area) const
{
    // Cells are in face coordinates: a 2-pixel border plus Spacing, then one cell every CharWidth
    // + Spacing pixels.
    auto cell = [](int k) {
        return QRect(2 + Spacing + k * (CharWidth + Spacing), 2 + Spacing, CharWidth, CharHeight);
    };
    // The face is every cell with an unlit "8", the background of each character position. It is
    // rebuilt when the area size changes or SetColours clears it.
    if (FFace.size() != area.size()) {
        FFace = QImage(area.size(), QImage::Format_RGB32);
        FFace.fill(Qt::black);
        QPainter face(&FFace);
        face.setFont(FFont);
        face.setPen(FUnlit);
        for (int k = 0; k < FChars; ++k) {
            face.fillRect(cell(k), FCell);
            face.drawText(cell(k), Qt::AlignCenter, QStringLiteral("8"));
        }
    }
    p.drawImage(area.topLeft(), FFace);
    p.setFont(FFont);
    p.setPen(FLit);
    // Right-justified: the text's last character in the last cell.
    const QString shown = ShownText();
    // ShownText never returns more than FChars characters, so first is never negative. Cells
    // before it keep the unlit face.
    const int first = FChars - int(shown.size());
    for (int k = first; k < FChars; ++k) {
        const QRect r = cell(k).translated(area.topLeft());
        // The cell is refilled before its character is drawn, covering the unlit 8 beneath it.
        p.fillRect(r, FCell);
        p.drawText(r, Qt::AlignCenter, QString(shown[k - first]));
    }
}

void TLedMatrix::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    Render(p, rect());
}
