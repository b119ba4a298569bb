#pragma once
// The gauges of the live windows, drawn with QPainter: an angular meter with three colour
// zones, a bar of LEDs lit up to a value in three zones, a compass dial, and an LED matrix that
// shows a line of text. Each paints through Render(painter, area) so a window, an offscreen
// image and a test draw the same face.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QWidget>

#include <array>

// ---------------------------------------------------------------------------------------
class TAngularMeter : public QWidget
{
    Q_OBJECT
public:
    explicit TAngularMeter(QWidget *parent = nullptr);

    void SetRange(double minimum, double maximum);
    double Minimum() const { return FMin; }
    double Maximum() const { return FMax; }
    void SetPosition(double value);
    double Position() const { return FPosition; }
    // Zone 1 from the start of the scale, zone 3 to its end; shares in percent.
    void SetZones(const std::array<QColor, 3> &colours, int share1, int share2);
    const std::array<QColor, 3> &ZoneColours() const { return FZone; }
    int Share1() const { return FShare1; }
    int Share2() const { return FShare2; }

    void Render(QPainter &painter, const QRect &area) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void DrawFace(QPainter &painter, const QRect &area) const;
    double FMin = 0, FMax = 10, FPosition = 0;
    // The scale, its zones and labels at the last size drawn; only the needle moves.
    mutable QImage FFace;
    std::array<QColor, 3> FZone{QColor(Qt::red), QColor(Qt::yellow), QColor(Qt::green)};
    int FShare1 = 30, FShare2 = 10;
};

// ---------------------------------------------------------------------------------------
class TLedIndicator : public QWidget
{
    Q_OBJECT
public:
    struct TZoneStyle {
        QColor Lit, Unlit;
    };
    explicit TLedIndicator(QWidget *parent = nullptr);

    void SetLedCount(int count);
    int LedCount() const { return FLeds; }
    // Range and position as the bar counts them: whole numbers in practice, kept in a double
    // because a channel's range and values may lie far beyond what an int holds. A position
    // that is not a number lights nothing.
    void SetRange(double minimum, double maximum);
    double Minimum() const { return FMin; }
    double Maximum() const { return FMax; }
    void SetPosition(double position);
    double Position() const { return FPosition; }
    void SetZones(const std::array<TZoneStyle, 3> &zones, int share1, int share2);
    const std::array<TZoneStyle, 3> &Zones() const { return FZones; }
    int Share1() const { return FShare1; }
    int Share2() const { return FShare2; }
    // LEDs lit for the current position, and the zone (0..2) of LED k, taken where LED k lights.
    int LitCount() const;
    int ZoneOf(int led) const;

    void Render(QPainter &painter, const QRect &area) const;
    static QSize FixedSize() { return {265, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int FLeds = 15;
    double FMin = 0, FMax = 150, FPosition = 0;
    std::array<TZoneStyle, 3> FZones{TZoneStyle{Qt::red, QColor(128, 0, 0)},
                                     TZoneStyle{Qt::yellow, QColor(128, 128, 0)},
                                     TZoneStyle{Qt::green, QColor(0, 128, 0)}};
    int FShare1 = 26, FShare2 = 20;
};

// ---------------------------------------------------------------------------------------
// Compass dial: 64 ticks, the eight compass points and a needle at the bearing `Position`.
class THvCompass : public QWidget
{
    Q_OBJECT
public:
    explicit THvCompass(QWidget *parent = nullptr);

    // Clamped to 0..360, not wrapped; a bearing that is not a number or is infinite is ignored.
    void SetPosition(double bearing);
    double Position() const { return FPosition; }
    // Lines separated by "|", drawn below the centre.
    void SetCaption(const QString &text);
    void SetRingColour(const QColor &colour);

    // Geometry for a control of `size`: centre and dial radius.
    static QPoint Centre(QSize size);
    static int DialRadius(QSize size);
    // The point at `bearing` degrees (clockwise from up) and distance d from the centre.
    static QPoint PointAt(QPoint centre, double bearing, double d);
    // Length of tick k of 65 (every 45 degrees long, half-way ticks middle, others short).
    static int TickLength(int k);

    void Render(QPainter &painter, const QRect &area);

signals:
    void Changed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void BuildDial(QSize size);

    double FPosition = 0;
    QString FCaption;
    QColor FRing = Qt::black;
    QColor FBack = Qt::black;
    QImage FDial; // the pre-drawn dial at the control's size
};

// ---------------------------------------------------------------------------------------
// A line of text on a matrix of LED characters, right-justified. A number longer than the
// cells loses its last decimals; one whose whole part does not fit shows a row of '#'.
class TLedMatrix : public QWidget
{
    Q_OBJECT
public:
    explicit TLedMatrix(QWidget *parent = nullptr);

    void SetCharacters(int count);
    int Characters() const { return FChars; }
    void SetText(const QString &text);
    QString Text() const { return FText; }
    // What the cells show of the text.
    QString ShownText() const;
    // Lit segments, unlit segments and the cells behind them (green on black by default).
    void SetColours(const QColor &lit, const QColor &unlit, const QColor &cell);
    QColor LitColour() const { return FLit; }
    QSize SizeFor(int characters) const;

    void Render(QPainter &painter, const QRect &area) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int FChars = 11;
    QString FText;
    QColor FLit = Qt::green;
    QColor FUnlit = QColor(0, 64, 0);
    QColor FCell = QColor(0, 24, 0);
    QFont FFont;
    mutable QImage FFace; // the unlit cells at the last size drawn
};
