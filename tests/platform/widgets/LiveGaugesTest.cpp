// The seven-segment digit group's cells and geometry, checked on a rendered image at the
// segment centres, and the LED bar's and compass dial's arithmetic.
#include <gtest/gtest.h>

#include "platform/NumberFormat.h"
#include "platform/widgets/DigitGroup.h"
#include "platform/widgets/LiveGauges.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace
{

struct TDigitCase {
    double Value;
    int Decimals;
    bool LeadingZero;
    std::vector<int> Cells; // the cells inside the control, then those beyond its edge
};

const TDigitCase kDigitCases[] = {
    // 12.345 is not padded: 1, 2 with its point, 3, 4 inside; 5 beyond the right edge.
    {12.345, 3, true, {0x50, 0x37 | 0x80, 0x57, 0x5A, 0x4F}},
    {7.5, 1, true, {0x7D, 0x7D, 0x51 | 0x80, 0x4F}},
    {-3.2, 1, true, {0x02, 0x7D, 0x57 | 0x80, 0x37}},
    // Held as 556, written 00556: the cells show 0 0 5 5 and the surplus 6 falls beyond.
    {55.6, 0, true, {0x7D, 0x7D, 0x4F, 0x4F, 0x6F}},
    // At 0 decimals the whole part is cut, not rounded: 55.96 shows 55, -9.97 shows -9.
    {55.96, 0, true, {0x7D, 0x7D, 0x4F, 0x4F, 0x5F}},
    {-9.97, 0, true, {0x02, 0x7D, 0x7D, 0x5F, 0x5F}},
    // 70 mph as the conversion from km/h leaves it, a hair below 70: still 70.
    {112.65408 / 1.609344, 0, true, {0x7D, 0x7D, 0x51, 0x7D, 0x7D}},
    {-3.2, 1, false, {-1, 0x02, 0x57 | 0x80, 0x37}},
    // Between -1 and 1 the whole part is 0 and is shown, without a minus: "-0" is no number
    // (at 1 decimal -0.3 keeps its minus, as the 3 is shown).
    {0, 0, false, {-1, -1, -1, 0x7D, 0x7D}},
    {0.7, 0, false, {-1, -1, -1, 0x7D, 0x51}},
    {-0.3, 0, false, {-1, -1, -1, 0x7D, 0x57}},
    {-0.3, 0, true, {0x7D, 0x7D, 0x7D, 0x7D, 0x57}},
    {-0.3, 1, false, {-1, 0x02, 0x7D | 0x80, 0x57}},
    // A whole part wider than the four cells shows dashes, never its first four digits.
    {12345, 0, true, {0x02, 0x02, 0x02, 0x02}},
    {10000, 3, true, {0x02, 0x02, 0x02, 0x02}},
    {9999.96, 1, false, {0x02, 0x02, 0x02, 0x02}},
    {-1234, 0, false, {0x02, 0x02, 0x02, 0x02}},
    // What just fits is still shown.
    {9999, 0, false, {0x5F, 0x5F, 0x5F, 0x5F, 0x7D}},
    {-999.5, 1, false, {0x02, 0x5F, 0x5F, 0x5F | 0x80, 0x4F}},
};

TEST(DigitGroup, CellsForTheListedValues)
{
    for (const TDigitCase &c : kDigitCases) {
        THvDigitGroup g;
        g.SetDecimals(c.Decimals);
        g.SetLeadingZero(c.LeadingZero);
        g.SetValue(c.Value);
        EXPECT_EQ(DigitCells(g.StoredValue(), c.Decimals, 4, c.LeadingZero), c.Cells) << c.Value;
    }
}

TEST(DigitGroup, RenderedSegmentsAtTheirCentres)
{
    const QColor lit(255, 0, 0), unlit(0, 0, 255), back(0, 0, 0);
    for (const TDigitCase &c : kDigitCases) {
        SCOPED_TRACE(c.Value);
        THvDigitGroup g;
        g.resize(240, 70);
        g.SetPalette(unlit, lit);
        g.SetBackground(back);
        g.SetOutlineColor(Qt::white);
        g.SetDecimals(c.Decimals);
        g.SetLeadingZero(c.LeadingZero);
        g.SetValue(c.Value);
        QImage image(240, 70, QImage::Format_RGB32);
        QPainter p(&image);
        g.Render(p, image.rect());
        p.end();
        // Cell 60 wide: digit width 50, half thickness 4, height 69.
        const QPoint centres[7] = {{25, 4},  {25, 34}, {25, 65}, {4, 19},
                                   {46, 19}, {4, 49},  {46, 49}};
        for (int cell = 0; cell < 4; ++cell) {
            const int code = c.Cells[size_t(cell)];
            for (int b = 0; b < 7; ++b) {
                const QColor want = code < 0 ? back : ((code >> b) & 1) ? lit : unlit;
                EXPECT_EQ(image.pixelColor(centres[b] + QPoint(60 * cell, 0)), want)
                    << "cell " << cell << " segment " << b;
            }
            const QColor point = image.pixelColor(QPoint(60 * cell + 54, 65));
            EXPECT_EQ(point, (code >= 0 && (code & 0x80)) ? lit : back) << "point of " << cell;
        }
    }
}

TEST(DigitGroup, SegmentGeometry)
{
    const TDigitSegments s = DigitSegments(0, 30, 35); // the 120 x 35 control's first cell
    // W 25, H 34, e 2, f 4.
    EXPECT_EQ(s.Segment[0], QPolygon({{4, 2}, {6, 0}, {19, 0}, {21, 2}, {19, 4}, {6, 4}}));
    EXPECT_EQ(s.Segment[1].first(), QPoint(4, 17));
    EXPECT_EQ(s.Segment[6], QPolygon({{21, 21}, {23, 19}, {25, 21}, {25, 28}, {23, 30}, {21, 28}}));
    EXPECT_EQ(s.Point.topLeft(), QPoint(25, 30));
}

TEST(DigitGroup, NoDigitsDrawsOnlyTheBackground)
{
    for (int digits : {0, -3}) {
        THvDigitGroup g;
        g.SetDigits(digits);
        g.SetValue(12.5);
        QImage image(120, 35, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        g.Render(p, image.rect());
        p.end();
        EXPECT_EQ(image.pixelColor(60, 17), QColor(Qt::black)) << digits;
        EXPECT_TRUE(DigitCells(12.5, 3, digits, true).empty());
    }
}

TEST(DigitGroup, TheSameValueTwiceChangesOnce)
{
    THvDigitGroup g;
    int changed = 0;
    QObject::connect(&g, &THvDigitGroup::Changed, [&] { ++changed; });
    g.SetValue(3.5);
    g.SetValue(3.5);
    EXPECT_EQ(changed, 1);
    g.SetDecimals(0);
    EXPECT_EQ(g.StoredValue(), 35); // held ten times larger now
    g.SetValue(3.5);
    EXPECT_EQ(changed, 1);
    g.SetValue(4.5);
    EXPECT_EQ(g.StoredValue(), 45);
    EXPECT_EQ(changed, 2);
}

// The live text window's Decimals menu changes the count under a shown value: the value stays,
// only its decimals change, also while no new value arrives.
TEST(DigitGroup, ChangingDecimalsKeepsTheShownValue)
{
    struct Case {
        double Value;
        int From, To;
        std::vector<int> Cells;
    } cases[] = {
        // 556 written 00556: 0 0 5 5 and the 6 beyond the edge.
        {55.6, 3, 0, {0x7D, 0x7D, 0x4F, 0x4F, 0x6F}},
        // 055.6: 0 5 5 with its point, 6.
        {55.6, 0, 1, {0x7D, 0x4F, 0x4F | 0x80, 0x6F}},
        {-3.2, 1, 0, {0x02, 0x7D, 0x7D, 0x57, 0x37}},
        {7.5, 1, 2, {0x7D, 0x51 | 0x80, 0x4F, 0x7D}},
    };
    for (const Case &c : cases) {
        THvDigitGroup g;
        g.SetDecimals(c.From);
        g.SetValue(c.Value);
        g.SetDecimals(c.To);
        EXPECT_DOUBLE_EQ(g.Value(), c.Value) << c.Value << " " << c.From << "->" << c.To;
        EXPECT_EQ(DigitCells(g.StoredValue(), c.To, 4, true), c.Cells)
            << c.Value << " " << c.From << "->" << c.To;
    }
}

TEST(DigitGroup, CellsFollowTheDecimalSeparator)
{
    const TDecimalSeparatorScope comma(',');
    EXPECT_EQ(DigitCells(7.5, 1, 4, true), (std::vector<int>{0x7D, 0x7D, 0x51 | 0x80, 0x4F}));
}

// The last LED a value lights shows that value's colour: the low colour below the low level,
// the default one from the low level up to the high level, the high colour above it. The bar
// counts in tenths and the window adds half a unit, so a value of n units lights n LEDs of one
// unit each.
TEST(LedIndicator, TopLitLedShowsTheColourOfTheValue)
{
    const QColor low = Qt::red, between = Qt::yellow, high = QColor(0, 255, 0);
    const struct {
        const char *Bar;
        int Leds;
        double Maximum; // tenths
        int Share1, Share2;
        std::vector<std::pair<double, QColor>> Colours; // value in units, colour of the top LED
    } bars[] = {
        // The satellites bar: 0 to 15 with levels 3 and 4 (20 % and 26.67 % rounded to 27 %).
        {"satellites 3/4",
         15,
         150,
         20,
         7,
         {{1, low},
          {2, low},
          {3, between},
          {4, between},
          {5, high},
          {6, high},
          {7, high},
          {8, high}}},
        // A level that falls between two whole percents is met by the LED its value lights: 4
        // at 26.67 % shares as 27 %.
        {"0..15 4/7", 15, 150, 27, 20, {{3, low}, {4, between}, {7, between}, {8, high}}},
        // Ten units a LED: 0 to 100 with levels 30 and 60.
        {"0..100 30/60",
         10,
         1000,
         30,
         30,
         {{20, low}, {29, low}, {30, between}, {31, between}, {60, between}, {70, high}}},
    };
    for (const auto &b : bars) {
        TLedIndicator bar;
        bar.SetLedCount(b.Leds);
        bar.SetRange(0, b.Maximum);
        bar.SetZones({TLedIndicator::TZoneStyle{low, low.darker()},
                      {between, between.darker()},
                      {high, high.darker()}},
                     b.Share1, b.Share2);
        for (const auto &[value, colour] : b.Colours) {
            bar.SetPosition(value * 10 + 5);
            const int lit = bar.LitCount();
            ASSERT_GT(lit, 0) << b.Bar << " at " << value;
            EXPECT_EQ(bar.Zones()[size_t(bar.ZoneOf(lit - 1))].Lit.name().toStdString(),
                      colour.name().toStdString())
                << b.Bar << " at " << value << " lights " << lit;
        }
    }
}

TEST(LedIndicator, LitLeds)
{
    TLedIndicator bar;
    bar.SetRange(0, 150);
    bar.SetPosition(85); // 8 satellites
    EXPECT_EQ(bar.LitCount(), 8);
    bar.SetPosition(1000);
    EXPECT_EQ(bar.LitCount(), 15);
    bar.SetRange(10, 10);
    EXPECT_EQ(bar.LitCount(), 0) << "an empty range lights nothing and divides by nothing";
}

// Ranges and positions beyond what an int holds light the share of the bar they stand for; a
// position that is not a number lights nothing.
TEST(LedIndicator, WideRangesAndPositionsLightTheirShare)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double Minimum, Maximum, Position;
        int Lit;
    } cases[] = {
        {-3e9, 3e9, 1.5e9, 11}, {-3e9, 3e9, -3e9, 0}, {0, 150, 3e9, 15}, {0, 150, -3e9, 0},
        {0, 150, inf, 15},      {0, 150, -inf, 0},    {0, 150, nan, 0},  {nan, 150, 85, 0},
        {0, 3e12, 1.5e12, 7},   {2e9, -2e9, 0, 0},
    };
    for (const auto &c : cases) {
        TLedIndicator bar;
        bar.SetRange(c.Minimum, c.Maximum);
        bar.SetPosition(c.Position);
        EXPECT_EQ(bar.LitCount(), c.Lit) << c.Minimum << ".." << c.Maximum << " at " << c.Position;
    }
}

// Clamped, not wrapped; a bearing that is no number leaves the needle where it was, as the
// needle's geometry cannot be worked out from it.
TEST(Compass, PositionIsClampedNotWrapped)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        double Set, Position;
    } cases[] = {{-10, 0}, {370, 360}, {90, 90}, {nan, 90}, {inf, 90}, {-inf, 90}};
    THvCompass c;
    for (const auto &k : cases) {
        c.SetPosition(k.Set);
        EXPECT_EQ(c.Position(), k.Position) << k.Set;
    }
}

TEST(Compass, TicksAndGeometry)
{
    std::vector<int> longTicks, halfTicks;
    for (int k = 0; k <= 64; ++k) {
        if (THvCompass::TickLength(k) == 18)
            longTicks.push_back(k);
        else if (THvCompass::TickLength(k) == 9)
            halfTicks.push_back(k);
    }
    EXPECT_EQ(longTicks, (std::vector<int>{0, 8, 16, 24, 32, 40, 48, 56, 64}));
    EXPECT_EQ(halfTicks, (std::vector<int>{4, 12, 20, 28, 36, 44, 52, 60}));
    EXPECT_EQ(THvCompass::DialRadius(QSize(310, 250)), 125 - 45);
    EXPECT_EQ(THvCompass::PointAt(QPoint(100, 100), 90, 50), QPoint(150, 100));
    EXPECT_EQ(THvCompass::PointAt(QPoint(100, 100), 0, 50), QPoint(100, 50));
}

TEST(Compass, NeedleAndCaptionLinesAreDrawn)
{
    THvCompass c;
    c.resize(310, 250);
    c.SetPosition(90);
    c.SetCaption(QStringLiteral("Heading|deg"));
    QImage image(310, 250, QImage::Format_RGB32);
    QPainter p(&image);
    c.Render(p, image.rect());
    p.end();
    EXPECT_EQ(image.pixelColor(155 + 40, 125), QColor(Qt::white)) << "needle points east";
    EXPECT_EQ(image.pixelColor(155, 125 - 40), QColor(Qt::black)) << "not north";
    // Two caption lines below the centre, none above the needle.
    auto rowHasInk = [&](int y) {
        for (int x = 100; x < 210; ++x)
            if (image.pixelColor(x, y) != QColor(Qt::black))
                return true;
        return false;
    };
    int inkRows = 0;
    for (int y = 128; y < 170; ++y)
        inkRows += rowHasInk(y) ? 1 : 0;
    EXPECT_GT(inkRows, 10);
}

} // namespace

// The channel dialogs' enlarged value has 12 cells for a 13-figure picture and its sign: what
// does not fit are the last decimals, never the sign or the leading digits.
TEST(LedMatrix, TooLongANumberLosesItsLastDecimalsOnly)
{
    // As the module channel frame writes a value (its sign, then 13 zero-padded figures) and as
    // the internal A/D dialog writes one (13 figures with the sign among them).
    const auto module = [](double v) {
        return (v < 0 ? QStringLiteral("-") : QString()) +
               QStringLiteral("%1").arg(std::fabs(v), 13, 'f', 5, QLatin1Char('0'));
    };
    const auto intAD = [](double v) {
        return QStringLiteral("%1").arg(v, 13, 'f', 5, QLatin1Char('0'));
    };
    const struct {
        QString Text;
        const char *Shown;
    } cases[] = {
        {module(-1.5), "-0000001.500"},
        {module(1.5), "0000001.5000"},
        {module(1234567.25), "1234567.2500"},
        {module(-1234567.25), "-1234567.250"},
        {intAD(-1.5), "-000001.5000"},
        {intAD(1234567.25), "1234567.2500"},
        {QStringLiteral("123.4"), "123.4"},
        // Live windows: a comma as the separator, and a unit after the figures.
        {QStringLiteral("-12345678,25"), "-12345678,25"},
        {QStringLiteral("-12345678,255\u00B0"), "-12345678,2\u00B0"},
        // Figures before the point that cannot all be shown are no number at all.
        {QStringLiteral("-123456789012.5"), "############"},
        {QStringLiteral("1234567890123"), "############"},
    };
    TLedMatrix matrix;
    matrix.SetCharacters(12);
    for (const auto &c : cases) {
        matrix.SetText(c.Text);
        EXPECT_EQ(matrix.Text(), c.Text) << "the text itself is kept";
        EXPECT_EQ(matrix.ShownText().toStdString(), c.Shown) << c.Text.toStdString();
    }
}
