#pragma once
// What the SX/SL output dialog does with what the user types, without the dialog: the working
// copy of the four outputs (values in their sources' own units, km/h for speed), the pulse
// outputs' recalculation as each field changes, the texts the fields show, which fields are
// refused, and the checks before a write.
//
// A pulse output on speed is set by its pulse rate per metre and maximum speed, and shows the
// frequency that gives; on any other source by its maximum value and the frequency there,
// from which the pulse rate follows. The analogue outputs are kept as the texts of their two
// fields until a write reads them; on speed the second field is the value at 0 V, otherwise
// the value at -5 V.
#include "modules/outputs/SpeedSensorOutputs.h"

#include <QString>

#include <array>
#include <vector>

class TSpeedSensorOutputEditor
{
public:
    enum class TField { PulsesPerMetre, MaxValue, MaxFrequency };
    enum class TApplyCheck {
        Ok,
        Analogue1Range,
        Analogue2Range,
        FrequencyInvalid,
        AnalogueInvalid
    };

    struct TFrequencyTexts {
        QString PulsesPerMetre; // "0.00"
        QString MaxValue;       // "0.0000", the user's speed unit on speed
        QString MaxFrequency;   // kHz, "0.0000"
        QString MinValue;       // "0.00"
    };
    struct TAnalogueTexts {
        QString AtPlus5V;
        QString Second;
    };

    // `sources`: what this unit and firmware offer; a source is its index in that list, stored
    // or chosen, and one outside it is speed.
    TSpeedSensorOutputEditor(uint32_t clock, const TUnitsOfMeasurement &units,
                             std::vector<SpeedSensorOutputs::TSource> sources);

    const std::vector<SpeedSensorOutputs::TSource> &Sources() const { return FSources; }
    bool IsSpeed(int source) const { return source == 0; }
    const TUnitsOfMeasurement &Units() const { return FUnits; }

    // Takes an image as read; every field valid again. True when a pulse output's stored
    // frequency is not the one its divisor and scale give (the outputs then need writing).
    bool Load(const SpeedSensorOutputs::TOutputImage &image);
    // The working copy; the analogue values as the last successful check read them.
    const SpeedSensorOutputs::TOutputImage &Image() const { return FImage; }

    // ---- Pulse outputs, n = 1 or 2 ----
    TFrequencyTexts FrequencyTexts(int n) const;
    int FrequencySource(int n) const { return Frequency(n).Source; }
    void SetFrequencySource(int n, int index);
    // Each takes the field's text in what it shows and false when the field is refused (the
    // field turns red; the working copy keeps the last accepted value). Off speed a maximum or
    // frequency that reads is kept even when the pair gives no pulse rate; the pulse rate is
    // then refused until they give one.
    bool SetPulsesPerMetre(int n, const QString &text);
    bool SetMaxValue(int n, const QString &text);
    bool SetMaxFrequency(int n, const QString &kHzText);
    bool FieldValid(int n, TField field) const;
    // No pulse field refused.
    bool FrequencyValid() const;

    // ---- Analogue outputs, n = 1 or 2 ----
    int AnalogueSource(int n) const { return FLastAnalogueSource[size_t(n == 2)]; }
    TAnalogueTexts AnalogueTexts(int n) const;
    // The second field's text after output n changes to source index: the value at 0 V and the
    // value at -5 V turn into each other when speed is chosen or left; texts that do not read
    // stay as they are.
    QString ChangeAnalogueSource(int n, int index, const TAnalogueTexts &texts);
    // True when the field's text reads as a number.
    static bool AnalogueFieldValid(const QString &text);

    // Apply's checks, in order: each analogue output's range, the pulse fields, the analogue
    // fields. Ok reads the analogue texts into the working copy.
    TApplyCheck CheckApply(const std::array<TAnalogueTexts, 2> &analogue);

private:
    SpeedSensorOutputs::TFrequencyWork &Frequency(int n)
    {
        return FImage.Frequency[size_t(n == 2)];
    }
    const SpeedSensorOutputs::TFrequencyWork &Frequency(int n) const
    {
        return FImage.Frequency[size_t(n == 2)];
    }
    std::array<bool, 3> &Invalid(int n) { return FInvalid[size_t(n == 2)]; }
    // A stored or chosen list index as a source: one outside the list is speed.
    int Offered(int index) const;
    // The pulse rate changed: divisor, scale and minimum follow; false when it cannot be made.
    bool EncodeRate(int n, double pulsesPerMetre);
    // Off speed: the pulse rate the maximum frequency at the maximum value gives.
    void RateFromMaximum(int n);
    void Recalculate(int n);
    std::optional<double> ShownNumber(const QString &text) const;
    std::optional<SpeedSensorOutputs::TAnalogueWork>
    ReadAnalogue(int n, const TAnalogueTexts &texts) const;

    uint32_t FClock;
    TUnitsOfMeasurement FUnits;
    std::vector<SpeedSensorOutputs::TSource> FSources;
    SpeedSensorOutputs::TOutputImage FImage;
    std::array<std::array<bool, 3>, 2> FInvalid{};
    std::array<int, 2> FLastAnalogueSource{};
};
