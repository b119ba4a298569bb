/*
 * Holds the single global TComms and its start-up and shutdown. CreateComms builds it once: it
 * sets the model and then loads the start values from the settings store. DestroyComms saves the
 * log index before freeing the object. Setters store decoded values, and the per-index setters
 * drop any index outside the array. Those arrays keep the logger's numbering from 1.
 * SavePreviousSample copies the current values into the Prev fields before a decoder overwrites
 * them. RestartHeadingSmoothing zeroes the heading state used for the radius of turn.
 */
#include "link/LiveValues.h"

#include "core/model/GlobalVariables.h"
#include "core/settings/RegistryRoutines.h"
#include "core/settings/SettingsSections.h"

TComms *Comms = nullptr;

TComms::TComms() = default;

// A second call returns the existing object and ignores its model and telemetryMode.
TComms *CreateComms(TGlobalVariables *model, bool telemetryMode)
{
    if (!Comms) {
        Comms = new TComms;
        Comms->SetModel(model);
        Comms->ReadStartValues(telemetryMode);
    }
    return Comms;
}

void DestroyComms()
{
    if (!Comms)
        return;
    // The index is saved before the delete because it lives only in the object.
    Comms->SaveLogIndex();
    delete Comms;
    Comms = nullptr;
}

void TComms::ReadStartValues(bool telemetryMode)
{
    const bool edition3 = FModel && FModel->Constants.Edition == 3;
    // Edition 3 starts the read with "qblog_" and every other edition, or no model, with "dizad_".
    // The read is given this as its starting value.
    QString prefix = edition3 ? QStringLiteral("qblog_") : QStringLiteral("dizad_");
    TRegistryRoutines::ReadWriteString(Sections::LogFile, u"Name", true, RegRead, prefix);
    const int32_t portKind =
        TRegistryRoutines::ReadWriteInteger(Sections::Options, u"USBPort", true, RegRead, 0);

    LoggingOn = 0;
    LogFileOpen = 0;
    LogFileKept = 0;
    LinesToKeep = 20;
    WaitingForMove = 1;
    Moving = 0;
    PreviousBrakeTrigger = 0;
    LogFilePrefix = prefix;
    LogIndex = TRegistryRoutines::ReadWriteInteger(Sections::LogFile, u"Index", true, RegRead, 0);
    ExpectedMainLength = 43;
    ExpectedCANLength = 0;
    // The hook is still empty on a new object, so this call only clears the flag.
    SetCommandSession(0);
    // The 32-bit stored value is narrowed to 8 bits. For example, 258 becomes kind 2, which gives
    // a threshold of 4096.
    SetPortKind(static_cast<uint8_t>(portKind));
    // In telemetry mode the set-up read never runs, so the stream counts as ready from the start.
    StreamReady = telemetryMode ? 1 : 0;
}

void TComms::SaveLogIndex() const
{
    TRegistryRoutines::ReadWriteInteger(Sections::LogFile, u"Index", true, RegWrite, LogIndex);
}

int32_t TComms::BufferFullThresholdFor(uint8_t portKind)
{
    // Kinds 0 and 1 give 65536 bytes and kind 2 gives 4096. Every other kind gives 6144.
    switch (portKind) {
    case 0:
    case 1:
        return 65536;
    case 2:
        return 4096;
    default:
        return 6144;
    }
}

void TComms::SetPortKind(uint8_t kind)
{
    PortKind = kind;
    BufferFullThreshold = BufferFullThresholdFor(kind);
}

void TComms::SetCommandSession(uint8_t active)
{
    CommandSession = active;
    // Starting a session marks the held sample incomplete. Ending one leaves SampleIncomplete as
    // it was.
    if (active)
        SampleIncomplete = 1;
    if (CommandSessionChanged)
        CommandSessionChanged(active != 0);
}

void TComms::SetLogFilePrefix(const QString &prefix)
{
    LogFilePrefix = prefix;
    QString value = prefix;
    TRegistryRoutines::ReadWriteString(Sections::LogFile, u"Name", true, RegWrite, value);
}

void TComms::SetExpectedMainLength(int32_t length)
{
    if (ExpectedMainLength != length)
        ExpectedMainLength = length;
}

void TComms::SetExpectedCANLength(int32_t length)
{
    if (ExpectedCANLength != length)
        ExpectedCANLength = length;
}

void TComms::SetSatsStatusBit5(uint8_t value)
{
    StatusBit5 = value;
    if (FModel)
        FModel->DAXOType.SetStatusFlag(value);
}

void TComms::SetYawRate(uint8_t index, double value)
{
    // Sensor 1 goes to YawSensor[1] and sensor 2 to YawSensor[2]. Element 0 is never written.
    if (index >= 1 && index <= 2)
        YawSensor[index] = value;
}

void TComms::SetYawLatAcc(uint8_t index, double value)
{
    // Lateral acceleration is shifted by 2: sensor 1 goes to element 3 and sensor 2 to element 4.
    if (index >= 1 && index <= 2)
        YawSensor[index + 2] = value;
}

void TComms::SetChannelValue(uint8_t index, float value)
{
    // Indices 0..32 are accepted, so index 0 writes the event time just as SetEventTime does.
    if (index < ChannelValues.size())
        ChannelValues[index] = value;
}

double TComms::GetAnalogInput(uint8_t index) const
{
    // Index 0 returns the never-written element 0, which stays 0.
    return index <= 4 ? AnalogInputs[index] : 0.0;
}

double TComms::GetYawRate(uint8_t index) const
{
    return index <= 2 ? YawSensor[index] : 0.0;
}

double TComms::GetYawLatAcc(uint8_t index) const
{
    return index <= 2 ? YawSensor[index + 2] : 0.0;
}

double TComms::GetChannelValue(uint8_t index) const
{
    // Index 0 is excluded, so the event time is never returned here.
    return (index >= 1 && index <= 32) ? ChannelValues[index] : 0.0;
}

void TComms::RestartHeadingSmoothing()
{
    // The radius comes from the step of the smoothed turned heading, so all of it starts from 0
    // together: an empty smoothing sum against a turned heading an earlier stream left at
    // hundreds of degrees makes the next step a turn of hundreds of degrees in one sample, and
    // a straight reads as a radius of centimetres for seconds.
    HeadingSmoothingSum = 0;
    HeadingSum = PrevHeadingSum = 0;
    SmoothedHeading = PrevSmoothedHeading = 0;
}

void TComms::SavePreviousSample()
{
    PrevSatellites = Satellites;
    PrevGlonassSats = GlonassSats;
    PrevGPSSats = GPSSats;
    PrevBrakeTrigger = BrakeTrigger;
    PrevStatusBit5 = StatusBit5;
    PrevDGPS = DGPS;
    PrevTime = Time;
    PrevLatitude = Latitude;
    PrevLongitude = Longitude;
    PrevVelocity = Velocity;
    PrevHeading = Heading;
    PrevHeight = Height;
    PrevVerticalVelocity = VerticalVelocity;
    PrevStreamLongAcc = StreamLongAcc;
    PrevStreamLatAcc = StreamLatAcc;
    PrevDistance = Distance;
    PrevSpare1Value = Spare1Value;
    PrevSpeedQuality = SpeedQuality;
    PrevPositionQuality = PositionQuality;
    PrevSolutionType = SolutionType;
    PrevMemoryPosition = MemoryPosition;
    PrevCFBufferSize = CFBufferSize;
    PrevHeadingSum = HeadingSum;
    PrevSmoothedHeading = SmoothedHeading;
    PrevRawAnalogInputs = RawAnalogInputs;
    PrevYawRate = YawSensor[1];
    PrevYawLatAcc = YawSensor[3];
    PrevYawRate2 = YawSensor[2];
    PrevYawLatAcc2 = YawSensor[4];
    PrevEventTime = ChannelValues[0];
    // The loop starts at 1 because element 0 already went to PrevEventTime (widened to double).
    // PrevChannelValues[0] is never written.
    for (size_t i = 1; i < ChannelValues.size(); ++i)
        PrevChannelValues[i] = ChannelValues[i];
    PrevSampleIncomplete = SampleIncomplete;
    // The copy takes the units of the values it just copied. SampleUnits is refreshed only
    // afterwards.
    PrevSampleUnits = SampleUnits;
    // Both decoders call this just before they decode a packet in the units chosen now.
    if (FModel)
        SampleUnits = {FModel->UnitsOfMeasurement.SpeedUnit,
                       FModel->UnitsOfMeasurement.DistanceUnit};
}
