#pragma once
// The two analogue outputs of the DX3 family, each mapping a source quantity linearly onto
// 0 to 5 V, and the editor of the DX3's output dialog (its pulse output is the older loggers'
// one, OlderOutputs.h).
//
// The working values are held in km/h for speed and metres for height whatever the user's
// units, converted only where an edit shows or takes them; the logger holds speed in knots.
// Each output is a 13-byte record (gain f32, offset f32, forced test value f32, source code
// u8), output 2 straight after output 1.
#include "modules/outputs/OlderOutputs.h"

#include "core/model/UnitsOfMeasurement.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <optional>

namespace DX3Outputs
{
enum TSource : int {
    SourceVelocity = 0,
    SourceHeading = 1,
    SourceHeight = 2,
    SourceVerticalVelocity = 3,
    SourceLongAcc = 4,
    SourceLatAcc = 5,
};
inline constexpr int SourceCount = 6;
inline constexpr int RecordSize = 13;
inline constexpr int OutputCount = 2;

struct TAnalogueOutput {
    int Source = SourceVelocity;
    double At5V = 1.0; // km/h for speed, metres for height
    double At0V = 0.0;
    bool operator==(const TAnalogueOutput &) const = default;
};

// The code the logger knows the source by; anything unknown goes out as speed.
uint8_t SourceCode(int source);

// Between the working units and what the user sees and types.
double ToDisplay(int source, double value, const TUnitsOfMeasurement &units);
double FromDisplay(int source, double value, const TUnitsOfMeasurement &units);
// Between the working units and what the logger holds (knots for speed).
double ToLogger(int source, double value);
double FromLogger(int source, double value);

// 5 V must stand for more than 0 V.
bool InRange(const TAnalogueOutput &output);
QByteArray Record(const TAnalogueOutput &output);
// A record of another size gives nothing. A gain of 0 (or NaN) reads as 0 to 1.
std::optional<TAnalogueOutput> DecodeRecord(const QByteArray &record);

// The set-up model holds the values in the user's units.
TAnalogueOutput FromModel(const TOP_ConfigDX3Analogue &output, const TUnitsOfMeasurement &units);
void ToModel(const TAnalogueOutput &output, TOP_ConfigDX3Analogue &model,
             const TUnitsOfMeasurement &units);

// Writes each output's record, reads it back and takes what the logger holds, output 1 then
// output 2, stopping at the first that fails (no reply, or not the bytes written). The count
// of outputs written and verified.
int WriteOutputs(TSetupLink &link, uint32_t address,
                 std::array<TAnalogueOutput, OutputCount> &outputs);
} // namespace DX3Outputs

class TDX3OutputEditor
{
public:
    TDX3OutputEditor(TSetupTabInfo &tab, uint32_t clock, const TUnitsOfMeasurement &units);
    // On a set-up's model: an older block whose read failed is left as the logger holds it.
    TDX3OutputEditor(TDAXO_Info &info, const TUnitsOfMeasurement &units);

    TPulseOutputEditor &Pulse() { return FPulse; }
    const TPulseOutputEditor &Pulse() const { return FPulse; }
    bool SetPulsesPerMetre(QStringView text);
    bool SetMaxSpeed(QStringView text);

    // n is 0 or 1. A new source keeps the numbers shown and reads them in its own units.
    void SetSource(int n, int source);
    // False when the text is not a number (0 is one here).
    bool SetAt5V(int n, QStringView text);
    bool SetAt0V(int n, QStringView text);
    const DX3Outputs::TAnalogueOutput &Analogue(int n) const { return FAnalogue[size_t(n)]; }
    bool AnalogueValid(int n) const;
    // The edits' texts: four decimals in the user's units.
    QString At5VText(int n) const;
    QString At0VText(int n) const;

    // Takes the model again, the pulse rate rebuilt from its encoding; true when that rate
    // is not the one the model held (the model then wants writing).
    bool UpdateFromSetup();
    bool PulseValid() const { return FPulse.Valid(); }
    bool CanApply() const { return FPulse.Valid() && AnalogueValid(0) && AnalogueValid(1); }
    // The first output whose 5 V value is not above its 0 V value, or -1.
    int FirstOutOfRange() const;

    // The pulse block, the older analogue block as read, then both analogue records; the
    // records read back go into the working copy and the model.
    bool Write(TSetupLink &link);

private:
    bool WriteOlderBlock(TSetupLink &link, const TOP_Config &output);

    TSetupTabInfo &FTab;
    TDAXO_Info *FInfo = nullptr;
    TUnitsOfMeasurement FUnits;
    TPulseOutputEditor FPulse;
    std::array<DX3Outputs::TAnalogueOutput, DX3Outputs::OutputCount> FAnalogue;
    std::array<std::array<bool, 2>, DX3Outputs::OutputCount> FValid{};
};
