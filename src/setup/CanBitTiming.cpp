/*
 * Turns CAN register pairs into bit rates and searches every register setting of either controller
 * for a wanted rate. SearchBitTimings builds one TMatcher from the query and runs the chosen
 * controller's loops, which test each candidate divisor of the clock against it and append each
 * match. ParseExactDecimal yields the mantissa and scale pairs the matcher reads, and FixedText
 * prints the resulting fractions without floating point.
 */
#include "setup/CanBitTiming.h"

#include "core/model/LoggerGroups.h"

namespace
{
using i128 = __int128;

// Callers pass at most 6 here (2 or 3 decimals, a parsed scale), so the product stays far from
// overflow.
int64_t Pow10(int n)
{
    int64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// "0.000"-style text of Num / Den scaled by 10^decimals, rounded half away from zero as the
// displayed figures always were.
QString FixedText(i128 num, i128 den, int decimals)
{
    const bool negative = (num < 0) != (den < 0);
    if (num < 0)
        num = -num;
    if (den < 0)
        den = -den;
    // Rounds num / den x 10^decimals half away from zero; e.g. 1 / 8 at 2 decimals gives (200 + 8)
    // / 16 = 13, so "0.13".
    const i128 scaled = (2 * num * Pow10(decimals) + den) / (2 * den);
    const i128 unit = Pow10(decimals);
    QString text = QString::number(qint64(scaled / unit));
    if (decimals > 0)
        text += QLatin1Char('.') +
                QStringLiteral("%1").arg(qint64(scaled % unit), decimals, 10, QLatin1Char('0'));
    // A value that rounds to zero gets no sign, so "-0.000" is never shown.
    return negative && scaled != 0 ? QLatin1Char('-') + text : text;
}

QString HexByte(uint8_t b)
{
    return QStringLiteral("$%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
}

// The wanted rate in bit/s as WantNum / WantDen and the tolerance margin test, shared by both
// searches. A rate R = RNum / RDen matches when it equals the wanted rate or lies strictly
// within the margin: |R - W| < W x tol / 100.
struct TMatcher {
    i128 WantNum, WantDen; // bit/s
    i128 TolNum, TolDen;   // percent
    bool Positive;

    // The kbit/s mantissa times 1000 gives bit/s; "500" becomes 500000 / 1.
    explicit TMatcher(const TBitTimingQuery &q)
        : WantNum(i128(q.RateKbit.Mantissa) * 1000), WantDen(Pow10(q.RateKbit.Scale)),
          TolNum(q.TolerancePercent.Mantissa), TolDen(Pow10(q.TolerancePercent.Scale)),
          Positive(q.RateKbit.Mantissa > 0)
    {
    }

    bool Matches(i128 rNum, i128 rDen) const
    {
        // R - W = (rNum x WantDen - WantNum x rDen) / (rDen x WantDen)
        i128 diff = rNum * WantDen - WantNum * rDen;
        if (diff == 0)
            return true;
        // A zero or negative tolerance leaves only the exact rate.
        if (TolNum <= 0)
            return false;
        if (diff < 0)
            diff = -diff;
        // |diff| / (rDen WantDen) < WantNum / WantDen x TolNum / (TolDen x 100)
        return diff * TolDen * 100 < WantNum * rDen * TolNum;
    }
};

void Search16MHz(const TBitTimingQuery &q, const TMatcher &m, std::vector<TBitTiming> &out)
{
    const int three = q.ThreeSamples ? 1 : 0;
    for (int brp = 0; brp <= 63; ++brp)
        for (int tseg1 = 2; tseg1 <= 15; ++tseg1)
            for (int tseg2 = 1; tseg2 <= 7; ++tseg2) {
                if (tseg1 + tseg2 < 5)
                    continue;
                // E.g. 16 MHz with brp 0, tseg1 12, tseg2 1: divisor 1 x 2 x 16 = 32, so 500000
                // bit/s.
                const int64_t divisor = int64_t(brp + 1) * 2 * (tseg1 + tseg2 + 3);
                if (!m.Matches(q.ClockHz, divisor))
                    continue;
                // Segment times in quanta.
                const int t1 = tseg1 + 1 + 2 * three;
                const int t2 = tseg2 + 1;
                for (int sjw = 0; sjw <= 3; ++sjw) {
                    const int s = sjw + 1;
                    if (t2 < s || t1 < s)
                        continue;
                    if (three && 2 + s > t1)
                        continue;
                    const int total = t1 + t2 + s;
                    if (total < 8 || total > 25)
                        continue;
                    TBitTiming t;
                    // BTR0 packs the jump width into bits 6-7 and the prescaler into bits 0-5;
                    // BTR1 packs tseg2 into bits 4-6, tseg1 into bits 0-3 and the three-samples
                    // flag into bit 7.
                    t.BTR0 = uint8_t((sjw << 6) | brp);
                    t.BTR1 = uint8_t((tseg2 << 4) | tseg1 | (three ? 0x80 : 0));
                    t.SJW = uint8_t(sjw);
                    t.RateNum = q.ClockHz;
                    t.RateDen = divisor;
                    // With tseg1 12, tseg2 1 and one sample: t1 13, t2 2, so 14 / 16, shown as
                    // "87.50%".
                    t.SampleNum = 1 + t1 - 2 * three;
                    t.SampleDen = t.SampleNum + t2;
                    out.push_back(t);
                }
            }
}

void Search48MHz(const TBitTimingQuery &q, const TMatcher &m, std::vector<TBitTiming> &out)
{
    for (int brp = 1; brp <= 32; ++brp)
        for (int j = 1; j <= 4; ++j)
            for (int k = 1; k <= 8; ++k) {
                if (k < j)
                    continue;
                // One bit lasts n quanta: a fixed 8 plus j and k.
                const int n = 1 + 7 + j + k;
                if (!m.Matches(q.ClockHz, int64_t(n) * brp))
                    continue;
                // The whole quanta in one wanted bit: floor(clock / (wanted x brp)).
                const i128 whole = (i128(q.ClockHz) * m.WantDen) / (m.WantNum * brp);
                if (whole != n)
                    continue;
                TBitTiming t;
                // DecodeBTRText reads these back as (j + 6) + (k - 1) + 3 = n quanta and brp from
                // BTR1's low six bits.
                t.BTR0 = uint8_t(((k - 1) << 4) | (j + 6));
                t.BTR1 = uint8_t(((j - 1) << 6) | (brp - 1));
                t.SJW = uint8_t(j);
                t.RateNum = q.ClockHz;
                t.RateDen = int64_t(n) * brp;
                t.SampleNum = 8 + j;
                t.SampleDen = 8 + j + k;
                out.push_back(t);
            }
}
} // namespace

TCanController CanControllerForDevice(uint8_t deviceCode)
{
    // The SX/SL units carry the 48 MHz controller.
    return IsSXSLUnitType(deviceCode) ? TCanController::Clock48MHz : TCanController::Clock16MHz;
}

int CanControllerClockMHz(TCanController controller)
{
    return controller == TCanController::Clock48MHz ? 48 : 16;
}

std::optional<TExactDecimal> ParseExactDecimal(QStringView text)
{
    // A lone sign or point has no digit and is refused; e.g. "0.050" reads as mantissa 50, scale
    // 3, since zeros after the point count toward the scale.
    text = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    int64_t mantissa = 0;
    int digits = 0, scale = 0;
    bool point = false, any = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'.' || c == u',') {
            if (point)
                return std::nullopt;
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return std::nullopt;
        any = true;
        // Zeros before the first nonzero digit and before the point are not counted toward the
        // 15-digit limit.
        if (mantissa == 0 && c == u'0' && !point)
            continue; // leading zeros cost no precision
        if (++digits > 15 || (point && scale >= 6))
            return std::nullopt;
        mantissa = mantissa * 10 + (c.unicode() - u'0');
        if (point)
            ++scale;
    }
    if (!any)
        return std::nullopt;
    return TExactDecimal{negative ? -mantissa : mantissa, scale};
}

QString TBitTiming::BTR0Text() const
{
    return HexByte(BTR0);
}
QString TBitTiming::BTR1Text() const
{
    return HexByte(BTR1);
}
QString TBitTiming::RateText() const
{
    // The extra factor 1000 turns bit/s into kbit/s.
    return FixedText(RateNum, i128(RateDen) * 1000, 3);
}
QString TBitTiming::SamplePointText() const
{
    return FixedText(i128(SampleNum) * 100, SampleDen, 2) + QLatin1Char('%');
}

std::vector<TBitTiming> SearchBitTimings(const TBitTimingQuery &query)
{
    std::vector<TBitTiming> out;
    const TMatcher matcher(query);
    // A wanted rate or clock of zero or less gives an empty list.
    if (!matcher.Positive || query.ClockHz <= 0)
        return out;
    if (query.Controller == TCanController::Clock48MHz)
        Search48MHz(query, matcher, out);
    else
        Search16MHz(query, matcher, out);
    return out;
}

QString DecodeBTRText(TCanController controller, int64_t clockHz, uint8_t btr0, uint8_t btr1)
{
    int64_t divisor;
    // Each branch rebuilds the divisor its search used, so a found setting decodes to the same
    // rate the search printed.
    if (controller == TCanController::Clock48MHz)
        divisor = int64_t((btr1 & 0x3F) + 1) * ((btr0 & 0x0F) + (btr0 >> 4) + 3);
    else
        divisor = int64_t((btr0 & 0x3F) + 1) * 2 * (((btr1 >> 4) & 7) + (btr1 & 0x0F) + 3);
    return FixedText(clockHz, i128(divisor) * 1000, 3);
}
