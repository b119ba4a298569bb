#include "platform/widgets/DigitGroup.h"

#include "platform/NumberFormat.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

uint8_t DigitSegmentCode(char digit)
{
    static constexpr std::array<uint8_t, 10> kCodes{0x7D, 0x50, 0x37, 0x57, 0x5A,
                                                    0x4F, 0x6F, 0x51, 0x7F, 0x5F};
    if (digit < '0' || digit > '9')
        return 0;
    return kCodes[size_t(digit - '0')];
}

std::vector<int> DigitCells(double stored, int decimals, int digits, bool leadingZero)
{
    std::vector<int> cells;
    if (digits <= 0)
        return cells;
    const char sep = DecimalSeparator();
    decimals = std::clamp(decimals, 0, 30);
    // At 0 decimals the whole part is shown cut, not rounded up: 55.96 is still 55 (and -9.97
    // is -9). The last bits of arithmetic noise go first, or 70 mph reached from km/h
    // (69.99999999999999) would show 69.
    if (decimals == 0) {
        stored = std::trunc(std::round(stored * 1e6) / 1e6);
        // Between -1 and 1 the whole part is 0, shown without a minus (-0.3 shows 0, never
        // "-0"), as at other decimals a minus comes only with a digit that is not 0.
        if (std::fabs(stored) < 10)
            stored = std::fabs(stored);
    }
    std::string text;
    AppendFixed(text, stored, decimals, sep);
    // Held ten times larger, a value below 1 writes only its tenths digit ("7" for 0.7): its
    // whole part 0 goes in front, or the padding would push the tenths digit alone into the
    // cells' place and leave them blank.
    if (decimals == 0 && text.size() == 1)
        text.insert(0, 1, '0');
    // A whole part wider than the cells would show its leading digits as if they were the
    // number (12345 as 1234): it shows as a row of dashes instead. Decimals that do not fit
    // just fall off the right edge. At 0 decimals the last character is the tenths digit of
    // the value held ten times larger.
    const size_t whole = decimals == 0 ? text.size() - 1 : text.find(sep);
    if (whole > size_t(digits))
        return std::vector<int>(size_t(digits), MinusSegmentCode);
    const size_t width = size_t(digits) + 1;
    if (text.size() < width) {
        if (leadingZero) {
            const bool minus = !text.empty() && text[0] == '-';
            text.insert(minus ? 1 : 0, width - text.size(), '0');
        } else
            text.insert(0, width - text.size(), ' ');
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == sep)
            continue;
        int code = -1;
        if (c == '-')
            code = MinusSegmentCode;
        else if (c >= '0' && c <= '9')
            code = DigitSegmentCode(c);
        if (code >= 0 && i + 1 < text.size() - 1 && text[i + 1] == sep)
            code |= PointSegmentBit;
        cells.push_back(code);
    }
    return cells;
}

TDigitSegments DigitSegments(int L, int C, int D)
{
    const int W = C - C / 6;
    const int H = D - 1;
    const int e = std::min(H / 12, W / 12);
    const int f = 2 * e;
    TDigitSegments s;
    auto horizontal = [&](int y) {
        return QPolygon({QPoint(L + e + 2, y + e), QPoint(L + f + 2, y), QPoint(L + W - f - 2, y),
                         QPoint(L + W - e - 2, y + e), QPoint(L + W - f - 2, y + f),
                         QPoint(L + f + 2, y + f)});
    };
    auto vertical = [&](int x, int y) {
        return QPolygon({QPoint(L + x, y + f + 2), QPoint(L + x + e, y + e + 2),
                         QPoint(L + x + f, y + f + 2), QPoint(L + x + f, y + H / 2 - e - 2),
                         QPoint(L + x + e, y + H / 2 - 2), QPoint(L + x, y + H / 2 - e - 2)});
    };
    s.Segment[0] = horizontal(0);
    s.Segment[1] = horizontal(H / 2 - e);
    s.Segment[2] = horizontal(H - f);
    s.Segment[3] = vertical(0, 0);
    s.Segment[4] = vertical(W - f, 0);
    s.Segment[5] = vertical(0, H / 2 - e);
    s.Segment[6] = vertical(W - f, H / 2 - e);
    s.Point = QRect(QPoint(L + W, H - f), QPoint(L + W + f, H));
    return s;
}

THvDigitGroup::THvDigitGroup(QWidget *parent) : QWidget(parent)
{
    resize(120, 35);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void THvDigitGroup::SetValue(double value)
{
    const double stored = FDecimals != 0 ? value : value * 10;
    if (stored == FValue)
        return;
    FValue = stored;
    update();
    emit Changed();
}

void THvDigitGroup::SetDecimals(int decimals)
{
    if (decimals != FDecimals) {
        // The value is held ten times larger at 0 decimals; without rescaling, 55.6 would
        // show as 5 at 0 decimals and a held 556 as 556.0 on leaving 0, until the next value.
        if ((FDecimals == 0) != (decimals == 0))
            FValue = decimals == 0 ? FValue * 10 : FValue / 10;
        FDecimals = decimals;
        update();
    }
}

void THvDigitGroup::SetDigits(int digits)
{
    if (digits != FDigits) {
        FDigits = digits;
        update();
    }
}

void THvDigitGroup::SetActiveOnly(bool on)
{
    if (on != FActiveOnly) {
        FActiveOnly = on;
        DropGlyphs();
        update();
    }
}

void THvDigitGroup::SetLeadingZero(bool on)
{
    if (on != FLeadingZero) {
        FLeadingZero = on;
        update();
    }
}

void THvDigitGroup::SetOutlineColor(const QColor &colour)
{
    if (colour != FOutline) {
        FOutline = colour;
        DropGlyphs();
        update();
    }
}

void THvDigitGroup::SetPalette(const QColor &low, const QColor &high)
{
    FLow = low;
    FHigh = high;
    DropGlyphs();
    update();
}

void THvDigitGroup::SetBackground(const QColor &colour)
{
    FBackground = colour;
    DropGlyphs();
    update();
}

const QImage &THvDigitGroup::Glyph(int code, int cellWidth, int height) const
{
    const QSize size(cellWidth + 1, height);
    if (size != FGlyphSize) {
        FGlyphs.clear();
        FGlyphSize = size;
    }
    auto it = FGlyphs.find(code);
    if (it != FGlyphs.end())
        return *it;
    QImage glyph(size, QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::transparent);
    QPainter p(&glyph);
    // Unlit segments drawn and outlined in the background colour cannot be seen.
    const bool unlitVisible = !FActiveOnly && !(FLow == FBackground && FOutline == FBackground);
    p.setPen(FOutline);
    const TDigitSegments s = DigitSegments(0, cellWidth, height);
    for (int b = 0; b < 7; ++b) {
        const bool lit = (code >> b) & 1;
        if (!lit && !unlitVisible)
            continue;
        p.setBrush(lit ? FHigh : FLow);
        p.drawPolygon(s.Segment[b]);
    }
    if (code & PointSegmentBit) {
        p.setBrush(FHigh);
        p.drawRect(s.Point);
    }
    p.end();
    return *FGlyphs.insert(code, glyph);
}

void THvDigitGroup::Render(QPainter &p, const QRect &area) const
{
    p.fillRect(area, FBackground);
    // No cells, no cell width: nothing to draw.
    if (FDigits <= 0)
        return;
    const int cellWidth = area.width() / FDigits;
    if (cellWidth <= 0)
        return;
    const std::vector<int> cells = DigitCells(FValue, FDecimals, FDigits, FLeadingZero);
    p.save();
    p.setClipRect(area);
    for (size_t k = 0; k < cells.size(); ++k) {
        if (cells[k] < 0)
            continue;
        const int left = area.left() + int(k) * cellWidth;
        if (left >= area.right())
            break;
        p.drawImage(left, area.top(), Glyph(cells[k], cellWidth, area.height()));
    }
    p.restore();
}

void THvDigitGroup::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    Render(p, rect());
}
