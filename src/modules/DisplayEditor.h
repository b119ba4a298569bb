#pragma once
// What the display-module editor's controls do to TMFDInfo, without the window: choosing an
// indicator's parameter, the target numbers, the toggles and cycles of the option pictures,
// the acceleration and deceleration entries with their checks, and the preset test fields.
// Every change that the module should see marks the editor changed (the window's Apply).
#include "modules/DisplayModule.h"

#include <QString>
#include <QStringList>

#include <optional>

// The parameter lists of the picker: their first code comes from the list bounds.
enum TParamList : int { ListGeneral = 0, ListAccel = 1, ListBrake = 2, ListLap = 3, ListCAN = 4 };

// Indicators: 1-4 main screen 1 (top left, top right, bottom left, bottom right), 5-8 main
// screen 2, 9 the target parameter, 10-13 the lap screen.
inline constexpr int TargetIndicator = 9;
bool IsLapIndicator(int indicator);

struct TPresetFields {
    QString Name;     // up to 10 characters
    QString Distance; // digits, up to 5
    QString Start;    // digits, up to 3
    QString End;
    bool Trigger = false;
    bool operator==(const TPresetFields &) const = default;
};

class TDisplayEditor
{
public:
    explicit TDisplayEditor(TMFDInfo &info) : FInfo(info) {}

    // The names of a pick list (CAN: the module's CAN entries).
    QStringList ListNames(TParamList list) const;
    // The code a choice stores: position in the list plus the list's first code (the lap
    // screen always counts from the lap list's first); a CAN entry has bit 7 set. Nothing when
    // the position lies beyond the list (the firmware does not offer it).
    std::optional<uint8_t> ChosenCode(int indicator, TParamList list, int position) const;
    // The list the picker opens first for an indicator's current code.
    TParamList ListOfCode(uint8_t code, uint8_t canFlag) const;
    void SetIndicator(int indicator, uint8_t code);
    uint8_t IndicatorCode(int indicator) const;
    uint8_t IndicatorCANFlag(int indicator) const;
    QString IndicatorText(int indicator) const;

    // Target value (which 0) or minimum (1) from the user's text; false when not a number or
    // when its whole part does not fit the module's five characters.
    bool SetTargetNumber(int which, const QString &text);
    void ToggleBuzzer();
    void ToggleDigitalOutput();
    void CycleSplitSync(TSplitSync &sync);
    void SetSplitTime(bool on);
    void SetBrightness(int value);
    void SetContrast(int value);
    void ToggleParamsPerScreen();
    // The language pictures' cycle: older firmware steps through four languages, 18 or later
    // between English and the module's second language.
    void CycleLanguage();
    void ToggleSpeedUnit();
    void ToggleDistanceUnit();

    // Acceleration (decel false: start below end) and deceleration (end below start) test 0;
    // false leaves the test as it was (the window marks the edit red).
    bool SetTestSpeeds(bool decel, const QString &start, const QString &end);
    bool SetAccelDistance(const QString &text);
    void SetBeepVelocity(const QString &text);

    // Preset test t (1..8) in the working copy.
    TPresetFields PresetFields(int test) const;
    // Switching tests stores the fields shown without changing the editor's changed state.
    void StorePresetFields(int test, const TPresetFields &fields);
    // A preset field was edited: the preset block goes to the module at the next write.
    void PresetEdited();

    bool Changed() const { return FChanged; }
    void SetChanged(bool changed) { FChanged = changed; }

private:
    TMFDInfo &FInfo;
    bool FChanged = false;
};
