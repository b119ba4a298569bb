#pragma once
// The simulated logger's speed outputs: the output test mode (command 25), the debug velocity
// that drives the outputs while in it (command 24), the forced-value fields of the output
// blocks, and what the outputs physically give, in volts and hertz, from the blocks as the
// program wrote them into the logger's memory. A bench meter (MultimeterSim.h) reads these.
//
// The physical model, per block layout (setup/OutputBlocks.h):
// - older 12-byte blocks (pulse and analogue output of the older loggers, and the DX3's pulse
//   output): the speed s in hundredths of a knot. Pulse: a half-period count of
//   divisor / (scale x s) output-clock ticks, none below the minimum speed or when the count
//   overflows the counter (16 bits at 14.7456 MHz, 24 bits at 40 MHz). Analogue: the DAC takes
//   s x divisor / scale counts of its full scale (65535 at 144, 4095 at 119) for 5 V.
// - DX3 analogue records (13 bytes at 3898): gain x source value + offset, 0 to 5 V.
// - SX/SL and ZOZ-UD records: analogue gain x value + offset spans 0..5 for -5..+5 V; pulse
//   counts divisor / (scale x value), value in km/h for speed, none below the record's minimum.
// A forced-value field other than 0.0 replaces its output's source value. Speed is the debug
// velocity while the test mode is on, else LiveSpeedKmh.
#include <QByteArray>
#include <QList>

#include <array>
#include <cstdint>
#include <functional>

struct TSimOutputLayout {
    enum class TKind { Older, DX3, Records };
    TKind Kind = TKind::Older;
    uint32_t Analogue = 144;  // the analogue block (both records where there are two)
    uint32_t Frequency = 132; // the pulse block (both records where there are two)
    uint32_t Clock = 40000000;
    uint32_t MaxCount = 16777215; // the longest half period the pulse counter holds
    double AnalogueFullScale = 65535.0;

    // Where a logger of that unit type and hardware revision keeps its outputs.
    static TSimOutputLayout For(uint8_t unitType, uint8_t hardwareRevision);
    int AnalogueOutputs() const { return Kind == TKind::Older ? 1 : 2; }
    int PulseOutputs() const { return Kind == TKind::Records ? 2 : 1; }
};

class TSimOutputs
{
public:
    // What the logger's memory holds, and where the outputs sit (set by the logger).
    std::function<QByteArray(uint32_t address, int count)> Memory;
    std::function<TSimOutputLayout()> Layout;

    bool TestMode = false;
    uint16_t DebugVelocity = 0; // hundredths of a knot
    // Every mode (command 25) and debug velocity (command 24) taken, in order.
    QList<uint8_t> ModeCommands;
    QList<uint16_t> VelocityCommands;

    // The quantities outside the test: the speed, and the other sources by their index in the
    // family's source list (DX3: code - 4; SX/SL: list index; index 0 is the speed).
    double LiveSpeedKmh = 0.0;
    std::array<double, 8> LiveSources{};

    // Commands 24 and 25: the result byte, false for a payload the logger does not take.
    bool TakeCommand(uint8_t number, const QByteArray &payload);

    // Output n (1, 2) as a meter would read it; 0 for an output the logger does not have.
    double Volts(int n) const;
    double Hertz(int n) const;

private:
    double SpeedKmh() const;
    double OlderVolts(const TSimOutputLayout &layout) const;
    double OlderHertz(const TSimOutputLayout &layout) const;
    double Frequency(double divisor, double scale, double value,
                     const TSimOutputLayout &layout) const;
};
