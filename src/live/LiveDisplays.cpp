#include "live/LiveDisplays.h"

#include "core/model/LoggerGroups.h"
#include "live/LiveChannels.h"
#include "platform/NumberFormat.h"

#include <algorithm>
#include <cmath>

QString PictureText(double value, int integerDigits, int decimals, QChar decimal)
{
    QString text = FormatFixed(std::fabs(value), decimals, '.');
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const qsizetype whole = point < 0 ? text.size() : point;
    if (whole < integerDigits)
        text.prepend(QString(integerDigits - whole, QLatin1Char('0')));
    if (point >= 0)
        text.replace(QLatin1Char('.'), decimal);
    // A value that rounds to zero carries no sign.
    const bool zero = text.count(QLatin1Char('0')) + (point >= 0 ? 1 : 0) == text.size();
    if (value < 0 && !zero)
        text.prepend(QLatin1Char('-'));
    return text;
}

QString SolutionTypeText(int type)
{
    switch (type) {
    case -1:
        return QStringLiteral("NO DATA");
    case 0:
        return QStringLiteral("NO SOLUTION");
    case 1:
        return QStringLiteral("STAND ALONE");
    case 2:
        return QStringLiteral("CODE DIFF");
    case 3:
        return QStringLiteral("RTK FLOAT");
    case 4:
        return QStringLiteral("RTK FIXED");
    case 5:
        return QStringLiteral("FIXED POS");
    default:
        return QStringLiteral("UNKNOWN");
    }
}

namespace
{
QString Position(double minutes, QChar decimal, const QString &hemisphere)
{
    const double a = std::fabs(minutes);
    int degrees = int(std::trunc(a / 60));
    QString rest = PictureText(a - 60.0 * degrees, 2, 6, decimal);
    // Minutes a hair under a whole degree round up to 60 in six decimals: they are the next
    // degree's 0, or the text would read 51 degrees 60 minutes.
    if (rest.startsWith(QLatin1String("60"))) {
        ++degrees;
        rest = PictureText(std::max(0.0, a - 60.0 * degrees), 2, 6, decimal);
    }
    return QString::number(degrees) + QChar(DegreeMark) + rest + hemisphere;
}

// The picture text of a number, with fewer decimals when it is longer than `cells`: the value
// is written again at each step, so what is shown is rounded, where a cut text would be off by
// up to a unit of its last figure. A whole part too long for the cells is left to the matrix.
QString FittedPicture(double value, int integerDigits, int decimals, QChar decimal, int cells)
{
    QString text = PictureText(value, integerDigits, decimals, decimal);
    while (text.size() > cells && decimals > 0)
        text = PictureText(value, integerDigits, --decimals, decimal);
    return text;
}
} // namespace

TMatrixShow MatrixText(int code, double raw, double y, int family, int unitType, QChar decimal)
{
    // The smoothed value in its picture, on the cells the window gives the code (less those of
    // a mark written after it).
    const int cells = MatrixCharacters(code);
    const auto picture = [&](int integerDigits, int decimals, int mark = 0) {
        return FittedPicture(y, integerDigits, decimals, decimal, cells - mark);
    };
    switch (code) {
    case 0:
    case 16:
    case 17:
        return {picture(3, 0), y};
    case 1:
        return {TimeText(raw, decimal), raw};
    case 2:
        return {Position(raw, decimal, raw >= 0 ? QStringLiteral(" N") : QStringLiteral(" S")),
                raw};
    case 3:
        return {Position(raw, decimal, raw > 0 ? QStringLiteral(" W") : QStringLiteral(" E")), raw};
    case 4:
    case 7:
    case 70:
    case 71:
    case 72:
        return {picture(3, 1), y};
    case 5:
        return {picture(3, 1, 1) + QChar(DegreeMark), raw};
    case 6:
        return {picture(5, 2), y};
    case 8:
    case 9:
        return {picture(1, 1), raw};
    case 23:
        return {SolutionTypeText(int(raw)), raw};
    case 28:
        return {EventTimeInSeconds(family, unitType) ? picture(1, 3) : picture(5, 0), y};
    case 30:
    case 31:
        return {raw != 0 ? QStringLiteral("ON") : QStringLiteral("OFF"), raw != 0 ? 1.0 : 0.0};
    case 100:
    case 101:
    case 107:
        return {picture(1, 0), y};
    default:
        break;
    }
    if ((code >= 12 && code <= 15) || code == 18 || code == 19 || code == 21 || IsCANCode(code) ||
        code == 103 || code == 104)
        return {picture(1, 4), y};
    if (code == 22 || code == 24 || code == 26 || code == 27 || code == 102 || code == 105 ||
        code == 106 || (code >= 121 && code <= 125))
        return {picture(1, 2), y};
    if (code >= 1001 && code <= 1010)
        return {picture(1, 3), y};
    if (IsResultColumnCode(code))
        return {picture(1, 5), y};
    return {picture(1, 2), y};
}

int MatrixCharacters(int code)
{
    if (code == 2 || code == 3)
        return 15;
    if ((code >= 12 && code <= 15) || IsCANCode(code))
        return 14;
    return 11;
}

uint32_t HalfColour(uint32_t c)
{
    const uint32_t r = (c & 0xFF) / 2, g = ((c >> 8) & 0xFF) / 2, b = ((c >> 16) & 0xFF) / 2;
    return r | (g << 8) | (b << 16);
}

namespace
{
// Shares stay inside the scale whatever the levels: a high level under the low one gives zone 2
// no room rather than a negative share. They are worked out in double and narrowed only once
// inside 0..100, so a level far outside the range fills or empties its zone instead of wrapping
// round an int; a share that is not a number is none. Zone 2 ends at the high level, so it is
// measured from where zone 1 really ends: a low level under the range must not push the high
// colour up the scale.
double ClampedShare(double share)
{
    return std::isnan(share) ? 0 : std::clamp(share, 0.0, 100.0);
}

// The whole percent of the scale a level lies at. A level on a whole percent is that percent,
// although the division lands a few last places below it (29 of 100 is 28.999999999999996):
// its colour must start where the level is.
double WholePercent(double level, double minimum, double span)
{
    const double share = (level - minimum) / span * 100;
    return std::trunc(share + std::copysign(std::fabs(share) * 1e-12, share));
}

void ClampShares(TZones &z, double share1, double share2)
{
    z.Share1 = int(ClampedShare(share1));
    z.Share2 = std::isnan(share2) ? 0 : int(std::clamp(share2, 0.0, 100.0 - z.Share1));
}
} // namespace

TZones MeterZones(const TDAXOLiveData &r, const TZones &current)
{
    TZones z = current;
    if (r.RangeMin != r.RangeMax) {
        z.Maximum = r.RangeMax;
        z.Minimum = r.RangeMin;
    }
    const double span = z.Maximum - z.Minimum;
    double share1 = z.Share1, share2 = z.Share2;
    z.Zone[1].Lit = r.DisplayColour;
    if (r.LowAlertOn) {
        z.Zone[0].Lit = r.LowColour;
        share2 = 0;
        if (span != 0)
            share1 = WholePercent(r.LowValue, r.RangeMin, span);
    } else
        z.Zone[0].Lit = z.Zone[1].Lit;
    if (r.HighAlertOn) {
        z.Zone[2].Lit = r.HighColour;
        if (span != 0)
            share2 = WholePercent(r.HighValue, r.RangeMin, span) - ClampedShare(share1);
    } else
        z.Zone[2].Lit = z.Zone[1].Lit;
    ClampShares(z, share1, share2);
    return z;
}

TZones LevelBarZones(TDAXOLiveData &r, const TZones &current, int *elements)
{
    if (r.ElementCount > MaxLevelBarElements || r.ElementCount == 0)
        r.ElementCount = 15;
    if (elements)
        *elements = r.ElementCount;
    TZones z = current;
    if (r.RangeMin != r.RangeMax) {
        z.Maximum = std::trunc(r.RangeMax * 10);
        z.Minimum = std::trunc(r.RangeMin * 10);
    }
    const double span = z.Maximum - z.Minimum;
    double share1 = z.Share1, share2 = z.Share2;
    z.Zone[1] = {r.DisplayColour, HalfColour(r.DisplayColour)};
    if (r.LowAlertOn) {
        z.Zone[0] = {r.LowColour, HalfColour(r.LowColour)};
        if (span != 0)
            share1 = std::round((r.LowValue - r.RangeMin) * 10 / span * 100);
    } else
        z.Zone[0] = z.Zone[1];
    if (r.HighAlertOn) {
        z.Zone[2] = {r.HighColour, HalfColour(r.HighColour)};
        if (span != 0)
            share2 =
                std::round((r.HighValue - r.RangeMin) * 10 / span * 100) - ClampedShare(share1);
    } else
        z.Zone[2] = z.Zone[1];
    ClampShares(z, share1, share2);
    return z;
}

double LevelBarPosition(double value, double halfStep)
{
    if (value == 0)
        return 0;
    return std::round(value * 10) + halfStep;
}

double LevelBarHalfStep(double minimum, double maximum, int leds)
{
    const double halfLed = (maximum - minimum) / (2.0 * std::max(1, leds));
    return halfLed > 0 && halfLed < 5 ? halfLed : 5;
}

uint32_t WithDigits(uint32_t f, int digits)
{
    return (f & ~0xFF00u) | ((uint32_t(digits) & 0xFF) << 8);
}

uint32_t WithDecimals(uint32_t f, int decimals)
{
    return (f & ~0xFFu) | (uint32_t(decimals) & 0xFF);
}

QRect MaximisedRect(bool fixedSize, const QRect &window, const QRect &main, const QRect &work)
{
    const int mainBottom = main.y() + main.height();
    if (fixedSize)
        return QRect(window.x(), mainBottom, window.width(), window.height());
    return QRect(work.x(), mainBottom, work.width(), work.height() - mainBottom);
}
