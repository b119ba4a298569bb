#pragma once
// The settings of one open live window (TDAXOLiveData), which outlive the window: the registry
// keeps one per window, the set-up dialog edits it, a display-type switch copies it into the
// new window, and a saved desktop stores it as one "Live Data - {...}" line.
//
// The line reader and writer live here as plain functions so the configuration files can
// save and restore desktops without any window. Colours are 0x00BBGGRR values, as the
// desktop files hold them.
#include "platform/ColourNames.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>

// Display types; 4 and 5 are not used and a line naming them opens nothing.
enum TLiveDisplayType : uint8_t {
    DisplayNumerical = 0,
    DisplayLineGraph = 1,
    DisplayLevelBar = 2,
    DisplayMeter = 3,
    DisplayCompass = 6,
    DisplayText = 7,
};
bool IsKnownDisplayType(int type);

// Colours of the record defaults.
inline constexpr uint32_t ColourBlack = 0x000000;
inline constexpr uint32_t ColourRed = 0x0000FF;
inline constexpr uint32_t ColourGreen = 0x008000;
inline constexpr uint32_t ColourLime = 0x00FF00;
inline constexpr uint32_t ColourYellow = 0x00FFFF;

enum TBeepFlags : uint8_t { BeepBelow = 1, BeepAbove = 2, BeepBetween = 4 };

struct TExtraData {
    QString Name;
    int32_t Channel = 0;
    bool operator==(const TExtraData &) const = default;
};

struct TDAXOLiveData {
    QObject *Handle = nullptr; // the window; the key windows find their record by
    int32_t Channel = 0;
    uint8_t DisplayType = DisplayNumerical;
    uint8_t LowAlertOn = 0;
    uint32_t LowColour = ColourRed;
    double LowValue = 0;
    double RangeMin = 0;
    double RangeMax = 100;
    uint8_t HighAlertOn = 0;
    uint32_t HighColour = ColourGreen;
    double HighValue = 100;
    QRect WindowRect; // screen rectangle; Right and Bottom as the stored file has them
    QString Caption;
    uint8_t OnlyWhenMoving = 0;
    uint32_t DisplayColour = ColourLime;
    uint32_t BackgroundColour = ColourBlack;
    int32_t ElementCount = 250;
    uint32_t DigitFormat = 0x0401; // digits in bits 8..15, decimals in bits 0..7
    uint8_t AutoRange = 1;
    int32_t SmoothLevel = 0;
    uint8_t BeepFlags = 0;
    QList<TExtraData> ExtraTraces;

    int Digits() const { return int((DigitFormat >> 8) & 0xFF); }
    int Decimals() const { return int(DigitFormat & 0xFF); }
    // Everything but the handle, for tests and round trips.
    bool SameSettings(const TDAXOLiveData &other) const;
};

// A new numerical window's record (channel and caption left to the caller).
TDAXOLiveData NewNumericalRecord();

// Range, levels, their colours and beep flags of `from` into `to`; null `from` writes the
// defaults, the default display colour included.
void CopyRangeAndAlerts(const TDAXOLiveData *from, TDAXOLiveData &to);

// ---- Desktop line ----
inline constexpr int LayoutLineVersion = 4;

// The line as the current version writes it.
QString WriteLayoutLine(const TDAXOLiveData &record);

struct TLayoutLineResult {
    std::optional<TDAXOLiveData> Record; // empty: nothing to open (see Error)
    QString Error;                       // empty when the line was read or merely skipped
};
// Reads a line written by a desktop of format `version` (1..4). Versions of 5 and above are
// refused; a line of an unknown display type is skipped without error. A caption or trace name
// whose parentheses do not pair ("Best :-)") ends at the first ")" after which the line reads.
TLayoutLineResult ReadLayoutLine(const QString &line, int version);
