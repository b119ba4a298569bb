#pragma once
// Calibration of the DX3 family's four internal A/D inputs: the logger measures each input at
// 5 volts and at 12 volts (commands 28 and 29), the readings are checked against the inputs'
// limits, and a gain and offset per input are written into the logger's memory one byte per
// write, as its firmware takes them.
//
// Two things differ from a plain transcription of the procedure: the writing stops at the
// first write that fails (the logger would otherwise be left half calibrated while the user is
// told it is complete), and an input whose two readings are equal has no finite gain and is
// left as it was rather than given an infinite one.
#include "setup/SetupLink.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace IntAD
{
inline constexpr int Channels = 4;
inline constexpr uint32_t GainAddress(int channel)
{
    return 3924 + 43 * uint32_t(channel);
}
inline constexpr uint32_t OffsetAddress(int channel)
{
    return 3932 + 43 * uint32_t(channel);
}
inline constexpr uint32_t NameAddress(int channel)
{
    return 3948 + 43 * uint32_t(channel);
}
inline constexpr double Min5V = 702992, Max5V = 841525;
inline constexpr double Min12V = 1681088, Max12V = 1859998;
} // namespace IntAD

using TIntADReadings = std::array<double, IntAD::Channels>;

// True for each input whose reading lies within the limits of that voltage (inclusive).
std::array<bool, IntAD::Channels> IntADPasses(const TIntADReadings &readings, bool twelveVolts);

class TIntADCalibration
{
public:
    explicit TIntADCalibration(TSetupLink &link) : FLink(link) {}

    // Whether the logger offers calibration (command 30).
    bool Supported();
    // Starts a measurement and reads the four inputs (each reported as 500 x the reading).
    // Nothing, with Error set, when the logger refuses or does not answer.
    std::optional<TIntADReadings> Measure();

    struct TWriteResult {
        bool Complete = false;                       // every write was taken
        std::array<bool, IntAD::Channels> Refused{}; // no finite gain: left as it was
    };
    // gain = (v12 - v5) / (r12 - r5), offset = v5 - r5 x gain, each as 8 bytes (double, least
    // significant first), one byte per write. `progress` is told each write.
    TWriteResult Write(double v5, double v12, const TIntADReadings &r5, const TIntADReadings &r12,
                       const std::function<void()> &progress = {});

    QString Error;

private:
    TSetupLink &FLink;
};
