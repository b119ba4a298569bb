#pragma once
// The SX/SL units' four outputs (pulse outputs 1 and 2, analogue outputs 1 and 2) and the
// 80-byte image their firmware keeps them in: two 16-byte analogue records at 448 and two
// 24-byte pulse records at 480. A unit set up over the serial link keeps the image in its own
// memory; a module of the same hardware on a logger's CAN bus keeps it, at the same
// addresses, in module memory reached through the relay. Numbers are least significant byte
// first, reals IEEE singles.
//
// Analogue record: gain f32, offset f32, forced test value f32, source u32.
// Pulse record: divisor u32, scale u32, minimum and maximum value f32, forced test value f32,
// source u32.
//
// The working copy (TOutputImage) holds every value in its source's own unit, km/h for speed,
// whatever speed unit the user chose; only what is shown and typed is converted (Shown and
// Stored). So a value loaded and written back unchanged is written as it was read.
#include "setup/SetupModel.h"

#include "core/model/UnitsOfMeasurement.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace SpeedSensorOutputs
{
inline constexpr uint32_t ImageAddress = 448;
inline constexpr int ImageSize = 80;
inline constexpr uint32_t AnalogueAddress = 448;
inline constexpr uint32_t FrequencyAddress = 480;
inline constexpr int AnalogueRecordSize = 16;
inline constexpr int FrequencyRecordSize = 24;
inline constexpr int AnalogueForcedOffset = 8;
inline constexpr int FrequencyForcedOffset = 16;
// The pulse output's counter is 24 bits wide: the slowest pulse rate it can make.
inline constexpr double MaxCounterValue = 16777215.0;
inline constexpr double MovingSpeedKmh = 0.27;

enum class TOutputKind { Frequency, Analogue };

// Where output n (1 or 2) of a kind keeps its record and its forced test value, in unit and
// module memory alike.
uint32_t RecordAddress(TOutputKind kind, int output);
uint32_t ForcedValueAddress(TOutputKind kind, int output);
// A forced test value as the field holds it (0.0 ends the test).
QByteArray ForcedValueBytes(float value);
// The one-byte writes that put a forced value into module memory, in address order.
std::vector<std::pair<uint32_t, uint8_t>> ForcedValueWrites(TOutputKind kind, int output,
                                                            float value);

// ---- Sources ----

enum class TSourceKind { Speed, Acceleration, Angle };
struct TSource {
    const char *TextId; // in the dialog's table
    TSourceKind Kind;
};

struct TFirmwareVersion {
    int Major = 0;
    int Minor = 0;
    int Build = 0;
};
// "... V01.02 ... 0001": the two numbers after the last "V" (either case) and the last four
// digits of the text. Nothing when there is no "V" or a part is not a number.
std::optional<TFirmwareVersion> ParseFirmwareVersion(const QString &text);
// A module's version text: its type name, " V", the revision "00.00", " Bld.", the build "0000".
QString ModuleVersionText(const QString &typeName, double revision, uint16_t build);
// Firmware 01.02.0001 and later adds the two accelerations to the sources.
bool HasAccelerationSources(const QString &versionText);
// Units of these types offer speed and the accelerations only, and every stored source shows
// as speed.
bool SpeedOnlyUnit(bool moduleMode, int type);
// The sources of all four outputs, index 0 always speed. type: the unit type (device mode) or
// the module type (module mode).
std::vector<TSource> Sources(const QString &versionText, bool moduleMode, int type);

// ---- Pulse outputs ----

struct TPulseEncoding {
    uint32_t Divisor = 0;
    uint32_t Scale = 0;
};
// Divisor and scale for a pulse rate per metre at the output clock; nothing when the rate is
// not positive or its encoding does not fit the unit's 32-bit fields.
std::optional<TPulseEncoding> EncodePulseRate(double pulsesPerMetre, uint32_t clock);
// The clock ticks between two output edges: Trunc(divisor / scale), 0 without a scale.
double ReloadCount(double divisor, double scale);
// The pulse rate per metre the unit makes from divisor and scale; 0 when the count is 0.
double PulsesPerMetre(double divisor, double scale, uint32_t clock);
// The lowest value the output still shows. For speed, never below the moving-speed threshold,
// in the form the unit's firmware expects it (times 1.852).
double MinimumValue(double pulsesPerMetre, uint32_t clock, bool speed);
// Hz at a value, and the pulse rate per metre that gives a frequency at a value.
double FrequencyAt(double pulsesPerMetre, double value);
double PulsesPerMetreFor(double frequency, double value);

// ---- Analogue outputs ----

// The unit maps the value at -5 V to 0 and the value at +5 V to 5: gain 5 / (H - N), offset
// -N x gain.
struct TAnalogueEncoding {
    float Gain = 0.0f;
    float Offset = 0.0f;
};
// Nothing unless atPlus5V is above atMinus5V.
std::optional<TAnalogueEncoding> EncodeAnalogue(double atPlus5V, double atMinus5V);
// {H, N}; a gain of 0 (or not a number) reads as H = 1, N = 0.
std::pair<double, double> DecodeAnalogue(float gain, float offset);
// Speed is set as the values at +5 V and at 0 V: the same straight line.
inline double ZeroVoltValue(double atPlus5V, double atMinus5V)
{
    return atMinus5V + (atPlus5V - atMinus5V) / 2.0;
}
inline double MinusFiveVoltValue(double atPlus5V, double atZero)
{
    return 2.0 * atZero - atPlus5V;
}

// ---- The working copy ----

struct TFrequencyWork {
    double PulsesPerMetre = 0.0;
    double MaxFrequency = 0.0; // Hz at MaxValue
    double Divisor = 0.0;
    double Scale = 0.0;
    double MaxValue = 0.0;
    double MinValue = 0.0;
    int Source = 0;
};
struct TAnalogueWork {
    double AtPlus5V = 1.0;
    double AtMinus5V = 0.0;
    int Source = 0;
};
struct TOutputImage {
    std::array<TFrequencyWork, 2> Frequency{};
    std::array<TAnalogueWork, 2> Analogue{};
};

// A value of a source as shown in the user's units, and back.
double Shown(double value, bool speed, const TUnitsOfMeasurement &units);
double Stored(double shown, bool speed, const TUnitsOfMeasurement &units);

// The records as written: forced test values 0.0. Nothing for an analogue output whose values
// do not encode.
std::optional<QByteArray> AnalogueRecord(const TAnalogueWork &output);
QByteArray FrequencyRecords(const std::array<TFrequencyWork, 2> &outputs);
std::optional<QByteArray> EncodeImage(const TOutputImage &image);
// The image as read; pulse rate and frequency follow from divisor, scale and clock. Anything
// but 80 bytes gives the defaults.
TOutputImage DecodeImage(const QByteArray &image, uint32_t clock);

// The set-up model keeps the speed values of the analogue outputs in the user's units and
// the values at 5 V and -5 V; the pulse outputs' values as read (km/h for speed).
TOutputImage FromSetup(const TSetupTabInfo &tab, const TUnitsOfMeasurement &units);
void ToSetup(const TOutputImage &image, TSetupTabInfo &tab, const TUnitsOfMeasurement &units);
} // namespace SpeedSensorOutputs
