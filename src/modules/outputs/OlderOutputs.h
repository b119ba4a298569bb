#pragma once
// The speed outputs of the older loggers (and the pulse output of the DX3 family): what the
// logger's 12-byte blocks hold for the pulses per metre and speeds the user types, and the
// editors the output dialogs drive.
//
// All speeds are km/h; the blocks hold them as hundredths of a knot. The pulse encoding turns
// pulses per metre into a divisor and scale of the output clock: one output period lasts
// 2 x count clock ticks, with count = divisor / (54 x scale). The factor 54 (rather than
// 100 / 1.852) is the loggers' own and must not be "corrected".
#include "setup/SetupLink.h"
#include "setup/SetupModel.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace OlderOutputs
{
inline constexpr double KmhPerKnot = 1.852;
// Below the loggers' moving threshold no pulses are asked for.
inline constexpr double MovingThresholdKmh = 0.27;
inline constexpr uint32_t LowestMinSpeedRaw = 15;
// The pulse block at 132 marks the newer hardware with its 24-bit output counter; the older
// counter has 16 bits and cannot go above 25 kHz.
inline constexpr int32_t WideCounterAddress = 132;
inline constexpr double NarrowCounterLimitHz = 25000.0;
// The analogue block at 144 has a 16-bit converter, the older one (119) 12 bits.
inline constexpr int32_t FullScaleAnalogueAddress = 144;
// The analogue output reaches 5 V at most at this speed.
inline constexpr double AnalogueTopSpeedKmh = 400.0;

// km/h as hundredths of a knot, to the nearest (halves up).
uint32_t RawKnots(double kmh);
bool HasWideCounter(int32_t frequencyAddress);
// The output's frequency at the counter's largest count.
double LowestFrequency(uint32_t clock, bool wideCounter);

struct TPulseEncoding {
    double Scale = 0.0;
    double Divisor = 0.0;
    double MinSpeed = 0.0; // km/h, the lowest speed that still gives pulses
    uint32_t MinSpeedRaw = 0;
};
// Nothing for a rate the block cannot hold: not above zero, or so high that the scale would
// not fit its 32 bits.
std::optional<TPulseEncoding> EncodePulses(double pulsesPerMetre, uint32_t clock, bool wideCounter);
// Hz at the speed, to a thousandth (dropping the rest).
double MaxFrequency(double pulsesPerMetre, double speedKmh);
bool FrequencyAllowed(double hz, bool wideCounter);

struct TAnalogueEncoding {
    double MaxSpeed = 0.0; // km/h, at most AnalogueTopSpeedKmh
    uint32_t MaxSpeedRaw = 0;
    double Divisor = 0.0;
    double Scale = 0.0;
};
// Nothing for a speed whose raw value would be 0: the divisor divides by it.
std::optional<TAnalogueEncoding> EncodeAnalogue(double maxSpeedKmh, int32_t analogueAddress);

// Pulses per metre and the frequency at the block's maximum speed, back from its encoding.
struct TPulseRate {
    double PulsesPerMetre = 0.0;
    double MaxFrequency = 0.0;
};
TPulseRate PulseRateFromEncoding(const TOP_Config &output, uint32_t clock);

// The 12 bytes: divisor and scale (u32, truncated), minimum and maximum raw speed (u16),
// least significant byte first.
QByteArray Block(const TOP_Config &output);
// Writes the block's four fields in order, stopping at the first write that fails.
bool WriteBlock(TSetupLink &link, const TOP_Config &output);
} // namespace OlderOutputs

// The pulse output as its dialog edits it: a working copy that takes only what reads, so the
// set-up model never holds an encoding of a refused entry.
class TPulseOutputEditor
{
public:
    // limitNarrowCounter: the older hardware's 25 kHz limit applies (the DX3 family has none).
    TPulseOutputEditor(uint32_t clock, bool wideCounter, bool limitNarrowCounter);

    void Load(const TOP_ConfigFrequency &output);
    const TOP_ConfigFrequency &Output() const { return FOutput; }

    // Each false when the text is refused; the working copy then keeps its last good value.
    bool SetPulsesPerMetre(QStringView text);
    bool SetMaxSpeed(QStringView text);
    // Pulses per metre and maximum frequency from the stored divisor and scale (after a
    // configuration file replaced them).
    void RecoverFromEncoding();

    bool PulsesPerMetreValid() const { return FPulsesValid; }
    bool MaxSpeedValid() const { return FMaxSpeedValid; }
    bool FrequencyAllowed() const;
    bool Valid() const { return FPulsesValid && FMaxSpeedValid && FrequencyAllowed(); }

    // The edits' texts.
    QString PulsesPerMetreText() const;
    QString MaxSpeedText() const;
    // kHz; fixed shows five decimals (as when the dialog fills), otherwise the general form.
    QString KHzText(bool fixed) const;
    QString MinSpeedText() const;

private:
    uint32_t FClock;
    bool FWideCounter;
    bool FLimit;
    TOP_ConfigFrequency FOutput;
    bool FPulsesValid = true;
    bool FMaxSpeedValid = true;
};

// Both outputs of the older loggers. Every accepted entry goes into the set-up model at once
// (the typed values stay there when the dialog closes without Apply); only Write sends them.
class TOlderOutputEditor
{
public:
    TOlderOutputEditor(TSetupTabInfo &tab, uint32_t clock);

    TPulseOutputEditor &Pulse() { return FPulse; }
    const TPulseOutputEditor &Pulse() const { return FPulse; }
    bool SetPulsesPerMetre(QStringView text);
    bool SetMaxSpeed(QStringView text);
    // A speed above the top speed is taken as the top speed (the text stays as typed).
    bool SetAnalogueMaxSpeed(QStringView text);
    bool AnalogueValid() const { return FAnalogueValid; }
    const TOP_Config &Analogue() const { return FAnalogue; }
    QString AnalogueMaxSpeedText() const;
    QString AnalogueMinSpeedText() const;
    // Takes the model again and rebuilds the pulse rate from its encoding.
    void UpdateFromSetup();

    // Every entry reads and the frequency is within the hardware's limit.
    bool CanApply() const { return FPulse.Valid() && FAnalogueValid; }
    // The pulse block, then the analogue block; false at the first that fails.
    bool Write(TSetupLink &link) const;

private:
    TSetupTabInfo &FTab;
    TPulseOutputEditor FPulse;
    TOP_Config FAnalogue;
    bool FAnalogueValid = true;
};
