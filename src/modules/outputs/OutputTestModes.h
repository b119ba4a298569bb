#pragma once
// The output test modes without their windows: the logger forced to drive its speed outputs
// from typed values, so the user (or the production test) can check them with a meter.
//
// Three families, three ways in:
// - older loggers (one pulse and one analogue output): output test mode (command 25), then a
//   debug velocity (command 24) that drives both outputs;
// - DX3 loggers: the same, the GPS engine told to start and stop its messages through raw
//   engine frames, and analogue output 1's source value forced at 3906;
// - SX/SL units: no mode command; each of the four outputs has a forced-value field in its
//   block, and 0.0 there gives the output back to its source.
//
// Each test keeps its enter, force and leave routines callable without a window: the test
// windows are thin views over them, and the production test drives them directly.
//
// Mend: the debug velocity is 16 bits of hundredths of a knot. A velocity that does not fit is
// refused (the velocity edit turns red, the DX3 value is not sent) instead of wrapping round
// to a slow speed on the outputs. A DX3 value of another source (a negative acceleration, a
// great height) is still forced, its debug velocity held at the nearest bound.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

class TDAXO_Comms;
class TSetupLink;
class TSetupTabInfo;
class TUnitsOfMeasurement;

// The translation table of the test windows.
inline constexpr const char *OutputTestTextTable = "TOutputTests";
QString OutputTestText(const char *id);

namespace OutputTest
{
enum TUnit : int { Kmh = 0, Mph = 1, Knots = 2 };

inline constexpr double KmhPerKnot = 1.852;
inline constexpr double KmhPerMile = 1.609344;
inline constexpr uint32_t DX3ForcedSourceAddress = 3906;

// A speed in km/h, mph or knots as knots.
double ToKnots(double value, int unit);
// A speed converted between two of those units for display: two decimals, halves to even.
double ConvertSpeed(double value, int fromUnit, int toUnit);
// Knots as the debug velocity (hundredths of a knot, nearest, halves to even); nothing for a
// negative value or one above 655.35 knots.
std::optional<uint16_t> DebugVelocity(double knots);
// The two payload bytes of command 24, most significant first.
QByteArray DebugVelocityPayload(uint16_t value);

// The DX3 GPS engine's start and stop commands, and whether a reply acknowledges them.
inline constexpr const char *EngineStartText = "  %GO%em,,jps{/NP}:0.05";
inline constexpr const char *EngineStopText = "  %Stop!%dm";
QByteArray EngineFrame(const QByteArray &text, uint16_t polynomial);
bool StartAcknowledged(const QByteArray &reply);
bool StopAcknowledged(const QByteArray &reply);

// What the DX3 test sends for a typed value v (in the user's speed unit, or the source's unit):
// the debug velocity, and analogue output 1's forced source value in output 1's own quantity:
// knots when it shows velocity (source 0), metres when it shows height (2), else v itself.
// Nothing when an output shows velocity and the debug velocity cannot hold it; for the other
// sources the debug velocity is held within 0..655.35 knots.
struct TDX3Forcing {
    uint16_t DebugVelocity = 0;
    float SourceValue = 0.0f;
};
std::optional<TDX3Forcing> DX3Forcing(double value, uint32_t source1, uint32_t source2,
                                      const TUnitsOfMeasurement &units);

// A single as the logger keeps it: 4 bytes, least significant first.
QByteArray SingleBytes(float value);

// The SX/SL units' forced-value fields: analogue output n (1, 2) and pulse output n.
uint32_t AnalogueForcedAddress(uint32_t analogueBlock, int n);
uint32_t FrequencyForcedAddress(uint32_t frequencyBlock, int n);
} // namespace OutputTest

// What the tests need of the logger. The real one runs over the command layer; unit tests give
// their own.
class TOutputTestLink
{
public:
    virtual ~TOutputTestLink() = default;
    // A numbered command; the caller's view of the reply, empty on failure.
    virtual QByteArray Command(uint8_t number, const QByteArray &payload) = 0;
    virtual bool WriteMemory(uint32_t address, const QByteArray &data) = 0;
    // The GPS engine's position messages on (off false) or off; true when confirmed.
    virtual bool SetGPSPositionOutput(bool off) = 0;
    // A raw frame to the port, and every byte waiting at it (taken).
    virtual bool SendRaw(const QByteArray &frame) = 0;
    virtual QByteArray TakeWaiting() = 0;
    // A pause that keeps the event loop running.
    virtual void WaitMs(int milliseconds) = 0;
    virtual uint16_t Polynomial() const = 0;
    // 3 for the QOR Box edition.
    virtual uint8_t Edition() const { return 0; }
};

class TCommsOutputTestLink final : public TOutputTestLink
{
public:
    TCommsOutputTestLink(TDAXO_Comms &comms, TSetupLink &link) : FComms(comms), FLink(link) {}
    QByteArray Command(uint8_t number, const QByteArray &payload) override;
    bool WriteMemory(uint32_t address, const QByteArray &data) override;
    bool SetGPSPositionOutput(bool off) override;
    bool SendRaw(const QByteArray &frame) override;
    QByteArray TakeWaiting() override;
    void WaitMs(int milliseconds) override;
    uint16_t Polynomial() const override;
    uint8_t Edition() const override;

private:
    TDAXO_Comms &FComms;
    TSetupLink &FLink;
};

// The two commands every test mode shares; each reports its own failure and returns success.
// Mode 255 enters the output test mode, 0 leaves it.
bool SetOutputConfigMode(TOutputTestLink &link, uint8_t mode);
bool SetDebugVelocity(TOutputTestLink &link, uint16_t value);

// Older loggers: the speed that drives both outputs.
class TOlderOutputTest
{
public:
    explicit TOlderOutputTest(TOutputTestLink &link) : FLink(link) {}
    // Mode on, debug velocity 0, GPS position messages on; each step only after the previous.
    bool EnterTestMode();
    // Position messages off, a short pause, mode off.
    void LeaveTestMode();
    // The forced velocity as the debug velocity.
    bool SendVelocity();

    // A typed speed in the unit given: true when taken as the forced velocity. Text that is not
    // a number, or a speed the debug velocity cannot hold, is refused and leaves it unchanged.
    bool SetVelocityText(const QString &text, int unit);
    uint16_t ForcedVelocity() const { return FForcedVelocity; }

private:
    TOutputTestLink &FLink;
    uint16_t FForcedVelocity = 0;
};

// DX3 loggers: the debug velocity and analogue output 1's source value.
class TDX3OutputTest
{
public:
    // Sources of the two analogue outputs and the user's units decide what the value means.
    TDX3OutputTest(TOutputTestLink &link, const TSetupTabInfo &outputs,
                   const TUnitsOfMeasurement &units);
    // Mode on, debug velocity 0, then up to two tries of the engine's start command: true when
    // one was acknowledged.
    bool EnterTestMode();
    // The engine's stop command, up to two tries; the outcome is not reported.
    void StopMessages();
    // The typed value forced: false (with its message) for text that is not a number, a value
    // the debug velocity cannot hold, or a failed write.
    bool SendValue(const QString &text);
    // What closing the window undoes: debug velocity 0, forced value 0.0, mode off, each only
    // after the previous succeeded.
    void LeaveTestMode();
    // The forced value back to 0.0; false (with its message) when the write failed.
    bool ResetForcedValue();
    // The units a typed value is read in.
    const TUnitsOfMeasurement &Units() const { return FUnits; }

private:
    bool EngineCommand(const char *text, int waitMs, bool start);

    TOutputTestLink &FLink;
    const TSetupTabInfo &FOutputs;
    const TUnitsOfMeasurement &FUnits;
};

// SX/SL units: each output forced on its own.
class TSpeedSensorOutputTest
{
public:
    TSpeedSensorOutputTest(TOutputTestLink &link, const TSetupTabInfo &outputs,
                           const TUnitsOfMeasurement &units);
    // GPS position messages on; true when confirmed.
    bool EnterTestMode();
    // Position messages off and every forced value back to 0.0.
    void LeaveTestMode();
    // Values in the order pulse 1, pulse 2, analogue 1, analogue 2, in the user's units (a speed
    // source converts to km/h); each written to its forced-value field. True when all four
    // writes succeeded; nothing is written while the records' place is unknown.
    bool SendValues(const std::array<double, 4> &values);
    // The units a speed is read in.
    const TUnitsOfMeasurement &Units() const { return FUnits; }

private:
    bool IsSpeed(int output) const;
    // The set-up model's record addresses, the same the output dialog reads and writes.
    bool RecordsPlaced() const;

    TOutputTestLink &FLink;
    const TSetupTabInfo &FOutputs;
    const TUnitsOfMeasurement &FUnits;
};
