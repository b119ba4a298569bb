#include "report/ReportEnvironment.h"

#include "core/model/GlobalVariables.h"
#include "core/numeric/MathsFunctions.h"
#include "link/LiveValues.h"
#include "report/ReportFeeds.h"

#include <algorithm>

double StreamLogRate(const TDAXOType &type)
{
    return type.SteadyLogRate > 0.0 ? type.SteadyLogRate : type.LogRate;
}

namespace
{
// Whether the live stream carries a channel a formula may read. The decoder fills the yaw rate,
// the drift angle, the speed quality and the CAN channels whatever the masks say (0 for one not
// sent), and a formula reading that 0 would pass it for a measured value. Without a stream to
// ask, only the relative height is known to be missing: the stream never carries one.
bool StreamCarries(const TComms *comms, uint8_t family, int channel)
{
    if (channel == ChRelativeHeight)
        return false;
    if (!comms)
        return true;
    auto bit = [](uint32_t mask, int b) { return ((mask >> b) & 1u) != 0; };
    switch (channel) {
    case ChYawRate:
        // The family-8 logger sends its yaw count in the field other loggers use otherwise.
        return bit(comms->ChannelMask, 18) || (family == 8 && bit(comms->ChannelMask, 22));
    case ChSlipAngle:
        return family == 8 && bit(comms->ChannelMask, 21);
    case ChSpeedQuality:
        return bit(comms->ChannelMask, 24);
    default:
        break;
    }
    const int can = channel - FirstCANChannelId;
    if (can < 0 || can >= 32)
        return true;
    // A family-1 logger's four analogue inputs take the variables after its extra channels.
    const int extras = std::clamp<int32_t>(comms->CANValueCount, 0, 32);
    if (family == 1 && can >= extras && can < extras + 4)
        return true;
    return bit(comms->CANPacketsSeen ? comms->CANMask : comms->SerialChannelMask, can);
}
} // namespace

TReportEnvironment ReportEnvironmentFor(TGlobalVariables &model, TMathsFunctions &maths,
                                        std::function<TComms *()> liveValues)
{
    TReportEnvironment env;
    env.Units = &model.UnitsOfMeasurement;
    env.DeviationHeading = [&model] { return model.DeviationHeading; };
    env.LoggerLogRate = StreamLogRate(model.DAXOType);
    env.LoggerFamily = model.DAXOType.LoggerFamily;
    env.UnitType = model.DAXOType.UnitType;
    env.TimingConstant = model.DAXOType.TimingConstant;
    env.SetStatusFlag = [&model](uint8_t flag) {
        model.DAXOType.SetStatusFlag(flag);
        return model.DAXOType.TimingConstant;
    };
    env.SerialNumber = model.DAXOType.SerialNumber;
    env.NumberOfSplits = model.Constants.NumberOfSplits;
    env.SplitName = [&model](int split) {
        const auto &splits = model.SplitInfo.Splits;
        return split >= 0 && static_cast<size_t>(split) < splits.size()
                   ? splits[static_cast<size_t>(split)].Name
                   : QString();
    };
    // The gate test works on the model's crossing fields: gate and positions relative to the
    // reference point, the time of day and the speed of the sample.
    env.GateCrossed = [&model, &maths](int gate, const TGateSegment &segment) {
        TSplitInfo &info = model.SplitInfo;
        const TSplitRecord *record = nullptr;
        if (gate == 0)
            record = &info.StartFinish;
        else if (gate > model.Constants.NumberOfSplits)
            record = &info.Finish;
        else if (gate > 0 && static_cast<size_t>(gate) < info.Splits.size())
            record = &info.Splits[static_cast<size_t>(gate)];
        if (!record || !record->IsSet())
            return false;
        info.GateLat1 = record->Lat1 - info.RefLatitude;
        info.GateLong1 = record->Long1 - info.RefLongitude;
        info.GateLat2 = record->Lat2 - info.RefLatitude;
        info.GateLong2 = record->Long2 - info.RefLongitude;
        info.PrevLat = segment.PrevLatitude - info.RefLatitude;
        info.PrevLong = segment.PrevLongitude - info.RefLongitude;
        info.CurLat = segment.Latitude - info.RefLatitude;
        info.CurLong = segment.Longitude - info.RefLongitude;
        info.GateTestTime = segment.Time;
        info.GateTestSpeed = segment.Speed;
        return maths.IsGateSet(gate, false);
    };
    // Asked when a run starts, for the samples it is about to take: a live stream carries what
    // its masks name, and a file holds the channels it was logged or worked out with.
    env.VariableHeld = [&model, liveValues](int variable) {
        const int channel = ReportVariableChannel(variable);
        if (model.RealTimeMode)
            return StreamCarries(liveValues ? liveValues() : nullptr, model.DAXOType.LoggerFamily,
                                 channel);
        return channel < 0 || model.GetChannelSampleCount(channel, 0) > 0;
    };
    // Asked at every use: real-time mode may be switched and the comms window may go while
    // the environment is held.
    if (liveValues)
        env.LiveValues = [&model, liveValues = std::move(liveValues)]() -> TComms * {
            return model.RealTimeMode ? liveValues() : nullptr;
        };
    const TMathsData &formulas = model.MathsData;
    for (int m = 0; m < ReportMathsCount; ++m) {
        TReportMathsFormula &f = env.Maths[static_cast<size_t>(m)];
        f.Formula = formulas.Formula[static_cast<size_t>(m)];
        f.RateOfChange = formulas.RateOfChange[static_cast<size_t>(m)] != 0;
        f.Accumulative = formulas.Accumulative[static_cast<size_t>(m)] != 0;
        f.Smoothing = formulas.Smoothing[static_cast<size_t>(m)];
    }
    env.MathsValue = [&model](int m, double value) {
        if (m >= 0 && m < MathsChannelCount)
            model.MathsData.CurrentValue[static_cast<size_t>(m)] = value;
    };
    env.MathsUseDegrees = formulas.UseDegrees;
    env.FormulaIdentifiers = formulas.FormulaIdentifiers;
    env.DataFileName = model.FileData.LastFileName;
    model.FileData.GetFileTime(0, env.FileTimeText);
    model.FileData.GetFileDate(0, env.FileDateText);
    return env;
}
