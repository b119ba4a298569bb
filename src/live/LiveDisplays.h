#pragma once
// What the live windows compute before they draw: the numerical window's text per channel
// code, the level bar's and the meter's colour zones from the window's range and levels, the
// level bar's position and the text window's digit format. Plain functions, so every rule is
// tested without a window; colours are 0x00BBGGRR.
#include "live/LiveWindowRecord.h"

#include <QRect>
#include <QString>

#include <cstdint>

// ---- Numerical window ----
struct TMatrixShow {
    QString Text;
    double AlertValue = 0; // some codes test the unsmoothed value
};
// `raw` before smoothing and `smoothed` after it. `decimal` is the decimal separator. A number
// longer than the code's matrix is written with fewer decimals, rounded.
TMatrixShow MatrixText(int code, double raw, double smoothed, int loggerFamily, int unitType,
                       QChar decimal);
// Characters of the matrix for a code: wider for positions and CAN values.
int MatrixCharacters(int code);
// A picture format of `integerDigits` zeros, the separator and `decimals` zeros.
QString PictureText(double value, int integerDigits, int decimals, QChar decimal);
QString SolutionTypeText(int type);
// The degree mark of positions and headings.
inline constexpr char16_t DegreeMark = u'\u00B0';

// ---- Colour zones of the meter and the level bar ----
uint32_t HalfColour(uint32_t colour);

struct TZoneColours {
    uint32_t Lit = 0;
    uint32_t Unlit = 0;
};
struct TZones {
    double Minimum = 0; // scale range after the settings
    double Maximum = 0;
    int Share1 = 0; // percent of the scale, zone 1 from its start
    int Share2 = 0;
    TZoneColours Zone[3];
};

// The angular meter: range (when RangeMin differs from RangeMax), zone colours and shares.
// `current` is the gauge as it stands (its range and shares are kept where the record says
// nothing).
TZones MeterZones(const TDAXOLiveData &record, const TZones &current);
// The most LEDs a level bar keeps; the "Number of elements" edit refuses more.
inline constexpr int MaxLevelBarElements = 100;
// The level bar works in tenths of the channel's unit. Also corrects `record.ElementCount`
// (0 or above MaxLevelBarElements becomes 15) and answers the number of LEDs.
TZones LevelBarZones(TDAXOLiveData &record, const TZones &current, int *elements);
// Indicator position for a shown value: its tenths plus `halfStep` (LevelBarHalfStep), or 0 for
// a value of 0; a whole number of tenths plus the step, in a double so that no value wraps
// round. NaN for a value that is not a number.
double LevelBarPosition(double value, double halfStep = 5);
// What a bar of `leds` LEDs over `minimum`..`maximum` tenths adds to a value: half a unit of the
// channel, so an LED a unit wide lights at the value's nearest unit; where an LED is finer than
// a unit (a bar of a few g or bar), half an LED, as half a unit would lift the bar by several
// LEDs (a 0..1 g bar would be full at 0.5 g).
double LevelBarHalfStep(double minimum, double maximum, int leds);

// ---- Maximised windows ----
// Where a maximised live window goes, on the monitor holding the main window: under the main
// window across the work area, or, for a window whose size its display fixes, at its own size
// with its top edge under the main window.
QRect MaximisedRect(bool fixedSize, const QRect &window, const QRect &mainWindow,
                    const QRect &workArea);

// ---- Text window ----
uint32_t WithDigits(uint32_t digitFormat, int digits);
uint32_t WithDecimals(uint32_t digitFormat, int decimals);
