#pragma once
// CAN bit timing of the loggers' and modules' CAN controllers: the two register bytes
// (BTR0, BTR1) that set a bit rate, turned into a rate and searched for a wanted rate.
//
// Two controllers exist. The 16 MHz one counts its quantum as 2 x (prescaler) clock periods
// and keeps the jump width in BTR0; the 48 MHz one counts plain clock periods and keeps the
// segments in BTR0. The device code (the logger's unit type or the module's type) says which.
//
// Everything here is exact integer arithmetic: the wanted rate and tolerance are decimal texts
// read as fractions and every comparison is a cross-multiplication, so a setting that lands
// exactly on a tolerance boundary or on the wanted rate is never lost to rounding.
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

enum class TCanController { Clock16MHz, Clock48MHz };

TCanController CanControllerForDevice(uint8_t deviceCode);
// The controller's clock in MHz, as the calculator's clock field shows it.
int CanControllerClockMHz(TCanController controller);

// A decimal text read exactly: value = Mantissa / 10^Scale.
struct TExactDecimal {
    int64_t Mantissa = 0;
    int Scale = 0;
};
// Accepts an optional sign, digits and one decimal point ("." or ","); at most 15 significant
// digits and 6 after the point, so every product below stays far inside 128 bits.
std::optional<TExactDecimal> ParseExactDecimal(QStringView text);

// One register setting that gives the wanted rate.
struct TBitTiming {
    uint8_t BTR0 = 0;
    uint8_t BTR1 = 0;
    uint8_t SJW = 0; // the jump-width column: the register field (16 MHz) or J (48 MHz)
    // The rate in bit/s as the fraction RateNum / RateDen.
    int64_t RateNum = 0;
    int64_t RateDen = 1;
    // The sample point as the fraction SampleNum / SampleDen (of one).
    int SampleNum = 0;
    int SampleDen = 1;

    QString BTR0Text() const;
    QString BTR1Text() const;
    QString RateText() const;        // kbit/s, "0.000"
    QString SamplePointText() const; // percent, "0.00%"
};

struct TBitTimingQuery {
    TCanController Controller = TCanController::Clock16MHz;
    int64_t ClockHz = 16000000;
    TExactDecimal RateKbit;         // wanted rate, kbit/s
    TExactDecimal TolerancePercent; // allowed difference, percent of the wanted rate
    bool ThreeSamples = false;      // 16 MHz only
};

// Every setting within the tolerance, in the order of the search (prescaler outermost).
std::vector<TBitTiming> SearchBitTimings(const TBitTimingQuery &query);

// The rate of a stored register pair in kbit/s, "0.000". Every pair names a rate: the fields
// are stored less one, so no divisor is ever zero.
QString DecodeBTRText(TCanController controller, int64_t clockHz, uint8_t btr0, uint8_t btr1);
// The 16 MHz controller's three-samples bit.
inline bool BTRThreeSamples(uint8_t btr1)
{
    return (btr1 & 0x80) != 0;
}
