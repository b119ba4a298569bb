/*
 * Runs the internal A/D calibration exchange over the set-up link. Supported asks whether the
 * logger offers it. Measure starts a measurement, takes the status-checked reply through
 * StatusData and scales the raw doubles. The caller judges two such measurements with IntADPasses
 * and hands them to Write. Write fits a straight line per channel through the 5 V and 12 V points
 * and writes each gain and offset one byte at a time, stopping at the first write that fails.
 */
#include "setup/IntADCalibration.h"

#include "setup/NumberedCommands.h"
#include "setup/SetupTexts.h"

#include <cmath>
#include <cstring>

namespace
{
// A status reply's data: the caller sees the status byte first.
QByteArray StatusData(const QByteArray &reply, int dataLength)
{
    // The reply must be exactly the status byte plus the data, with a status of 1: for four
    // channels that is 33 bytes. Any other length or status gives an empty result, which callers
    // treat as no answer.
    if (reply.size() == dataLength + 1 && uint8_t(reply[0]) == 1)
        return reply.mid(1);
    return {};
}
} // namespace

std::array<bool, IntAD::Channels> IntADPasses(const TIntADReadings &readings, bool twelveVolts)
{
    std::array<bool, IntAD::Channels> pass{};
    // Both limits come from the one voltage, and the comparison is inclusive at each end.
    const double lo = twelveVolts ? IntAD::Min12V : IntAD::Min5V;
    const double hi = twelveVolts ? IntAD::Max12V : IntAD::Max5V;
    for (size_t i = 0; i < pass.size(); ++i)
        pass[i] = readings[i] >= lo && readings[i] <= hi;
    return pass;
}

bool TIntADCalibration::Supported()
{
    const QByteArray reply = FLink.Command(NumberedCommands::CalibrationSupported, {});
    return !reply.isEmpty() && uint8_t(reply[0]) == 1;
}

std::optional<TIntADReadings> TIntADCalibration::Measure()
{
    const QByteArray start = FLink.Command(NumberedCommands::StartCalibration, {});
    if (start.isEmpty() || uint8_t(start[0]) != 1) {
        Error = SetupText("IDS_CALFAILED");
        return std::nullopt;
    }
    const QByteArray data =
        StatusData(FLink.Command(NumberedCommands::CalibrationReadings, {}), 8 * IntAD::Channels);
    if (data.isEmpty()) {
        Error = SetupText("IDS_CALNORESPONSE");
        return std::nullopt;
    }
    TIntADReadings readings{};
    for (int ch = 0; ch < IntAD::Channels; ++ch) {
        double raw;
        // Copied byte-wise because the reply buffer need not be aligned for a double; the bytes
        // are read in host byte order.
        std::memcpy(&raw, data.constData() + 8 * ch, 8);
        // For example, a raw value of 375000000 gives 750000, which lies within the 5 V limits.
        readings[size_t(ch)] = raw / 500.0;
    }
    return readings;
}

TIntADCalibration::TWriteResult TIntADCalibration::Write(double v5, double v12,
                                                         const TIntADReadings &r5,
                                                         const TIntADReadings &r12,
                                                         const std::function<void()> &progress)
{
    TWriteResult result;
    for (int ch = 0; ch < IntAD::Channels; ++ch) {
        // Example: with v5 = 5, v12 = 12, r5 = 750000 and r12 = 1750000, the gain is 7/1000000 =
        // 0.000007 and the offset is 5 - 5.25 = -0.25. Equal readings divide by zero, and the
        // check below catches the infinite or undefined result.
        const double gain = (v12 - v5) / (r12[size_t(ch)] - r5[size_t(ch)]);
        const double offset = v5 - r5[size_t(ch)] * gain;
        if (!std::isfinite(gain) || !std::isfinite(offset)) {
            result.Refused[size_t(ch)] = true;
            // A refused channel writes nothing and the loop goes on to the next channel.
            continue;
        }
        for (const auto &[address, value] : {std::pair{IntAD::GainAddress(ch), gain},
                                             std::pair{IntAD::OffsetAddress(ch), offset}}) {
            char bytes[8];
            std::memcpy(bytes, &value, 8);
            for (int i = 0; i < 8; ++i) {
                // Each byte goes to its own consecutive address. On a failure the function returns
                // with Complete still false, and the channels and bytes already written stay in
                // the logger.
                if (!FLink.WriteMemory(address + uint32_t(i), QByteArray(1, bytes[i]))) {
                    Error = SetupText("IDS_CALWRITEFAILED");
                    return result;
                }
                if (progress)
                    progress();
            }
        }
    }
    // Reached only when every attempted write was taken; Complete is true even when some channels
    // were refused.
    result.Complete = true;
    return result;
}
