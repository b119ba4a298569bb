#pragma once
// THvDigitGroup: a number on a row of seven-segment digits with decimal points, in the style of
// an LED panel. The text and the segment geometry are plain functions (DigitCells,
// DigitSegments) so the layout is checked without a window; the control only paints them.
//
// Segment bits: 0 top, 1 middle, 2 bottom, 3 upper left, 4 upper right, 5 lower left,
// 6 lower right, 7 decimal point.
#include <QColor>
#include <QHash>
#include <QImage>
#include <QPolygon>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <vector>

// Segment code of '0'..'9' and of the minus sign.
uint8_t DigitSegmentCode(char digit);
inline constexpr uint8_t MinusSegmentCode = 0x02;
inline constexpr uint8_t PointSegmentBit = 0x80;

// The code of each cell from the left, cells beyond the control's width included; -1 for a
// blank cell. `stored` is the value as the control holds it (ten times the value when
// `decimals` is 0).
std::vector<int> DigitCells(double stored, int decimals, int digits, bool leadingZero);

struct TDigitSegments {
    QPolygon Segment[7]; // in bit order
    QRect Point;         // the decimal point
};
// The segments of one digit in a cell with left edge `left`, width `cellWidth` and height
// `height`.
TDigitSegments DigitSegments(int left, int cellWidth, int height);

class THvDigitGroup : public QWidget
{
    Q_OBJECT
public:
    explicit THvDigitGroup(QWidget *parent = nullptr);

    double Value() const { return FDecimals != 0 ? FValue : FValue / 10; }
    double StoredValue() const { return FValue; }
    void SetValue(double value);
    int Decimals() const { return FDecimals; }
    // Value() stays: the held value is rescaled when the count goes to or from 0.
    void SetDecimals(int decimals);
    int Digits() const { return FDigits; }
    void SetDigits(int digits);
    void SetActiveOnly(bool on);
    void SetLeadingZero(bool on);
    void SetOutlineColor(const QColor &colour);
    // Unlit and lit segment colours.
    void SetPalette(const QColor &low, const QColor &high);
    void SetBackground(const QColor &colour);
    QColor LowColour() const { return FLow; }
    QColor HighColour() const { return FHigh; }
    QColor Background() const { return FBackground; }

    // Paints the control's face into `painter` over `area`.
    void Render(QPainter &painter, const QRect &area) const;

signals:
    void Changed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // One cell of `code` drawn at the control's current cell size and colours.
    const QImage &Glyph(int code, int cellWidth, int height) const;
    void DropGlyphs() { FGlyphs.clear(); }

    double FValue = 0;
    int FDecimals = 3;
    int FDigits = 4;
    bool FActiveOnly = false;
    bool FLeadingZero = true;
    QColor FOutline = Qt::black;
    QColor FLow = QColor(0, 64, 0);
    QColor FHigh = Qt::green;
    QColor FBackground = Qt::black;
    // Cells drawn once per code, size and colours: a live value repaints by copying them.
    mutable QHash<int, QImage> FGlyphs;
    mutable QSize FGlyphSize;
};
