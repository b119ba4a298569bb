/*
 * Takes one sample of one file slot from the model's series views and pushes each channel into the
 * live values through the TComms setters. The quantities the stream stores in other units are
 * converted: speed is also sent in knots, and vertical velocity is sent in metres per second.
 * Time, flags, counts and the CAN channels are read through the same value lambda at one index.
 */
#include "report/ReplayMirror.h"

#include "core/model/GlobalVariables.h"
#include "core/model/SeriesView.h"
#include "core/numeric/MathsFunctions.h"
#include "link/LiveValues.h"

void MirrorSampleIntoLiveValues(const TGlobalVariables &model, int slot, int index,
                                double deviation, TComms &comms)
{
    const size_t at = static_cast<size_t>(index);
    const auto value = [&](int channel) { return TSeriesView::Of(model, channel, slot)[at]; };
    // Satellite counts are truncated by the cast, for example 7.9 becomes 7.
    const auto byte = [&](int channel) { return static_cast<uint8_t>(value(channel)); };
    const TUnitsOfMeasurement &units = model.UnitsOfMeasurement;

    // The series time passes through HHMMSSToSeconds before SetTime.
    comms.SetTime(TMathsFunctions::HHMMSSToSeconds(value(ChTime)));
    comms.SetSatellites(byte(ChSatellites));
    comms.SetGlonassSats(byte(ChGlonassSats));
    comms.SetGPSSats(byte(ChGPSSats));
    // Each flag counts only when it is exactly 1.0; any other value sends 0.
    comms.SetBrakeTrigger(value(ChTriggerFlag) == 1.0 ? 1 : 0);
    comms.SetDGPS(value(ChBit7Flag) == 1.0 ? 1 : 0);
    comms.SetSatsStatusBit5(value(ChBit5Flag) == 1.0 ? 1 : 0);
    const double velocity = value(ChSpeed);
    comms.SetVelocity(velocity);
    // Chosen unit to km/h, then divided by 1.852 for knots: 100 km/h gives about 54.0.
    comms.SetSpeed(units.SpeedToKmh(velocity) / 1.852);
    comms.SetLatitude(value(ChLatitude));
    comms.SetLongitude(value(ChLongitude));
    comms.SetHeading(value(ChHeading));
    // The file holds both in the chosen units; the stream decoder keeps the height in the
    // chosen distance unit but the vertical velocity in metres per second.
    comms.SetHeight(value(ChHeight));
    // Chosen unit to km/h, then divided by KmhPerMps. With KmhPerMps at 3.6, a speed of 36 km/h
    // gives 10.
    comms.SetVerticalVelocity(units.SpeedToKmh(value(ChVerticalVelocity)) /
                              model.Constants.KmhPerMps);
    comms.SetYawRate(1, value(ChYawRate));
    comms.SetYawLatAcc(1, value(ChLatAccYaw));
    comms.SetEventTime(static_cast<float>(value(ChEventTime)));
    comms.SetDistance(value(ChDistance));
    comms.SetLatAcc(value(ChLatAcc));
    comms.SetLongAcc(value(ChLongAcc));
    comms.SetSolutionType(static_cast<int16_t>(value(ChSolutionType)));
    comms.SetSpeedQuality(static_cast<float>(value(ChSpeedQuality)));
    comms.SetPositionQuality(static_cast<float>(value(ChRMSError)));
    comms.SetCentreLineDeviation(deviation);
    comms.SetRadiusOfTurn(value(ChRadiusOfTurn));
    // The CAN channel numbers start at 1: k = 0 sends FirstCANChannelId as channel 1.
    for (int k = 0; k < CANChannelCount; ++k)
        comms.SetChannelValue(static_cast<uint8_t>(k + 1),
                              static_cast<float>(value(FirstCANChannelId + k)));
}
