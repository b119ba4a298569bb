#pragma once
// TComms: the live state of the connected logger. One instance, the global `Comms`, created by
// the comms window at start-up and freed at exit.
//
// Writers: the stream receiver (StreamReceiver.h), the TCP relay's decoder, PC logging for its
// own fields, the report generator's file replay through the setters, the logger set-up and the
// terminal for the command-session flag, the command layer for its reply-wait flag, and the
// set-up read for the channel-name list. Readers: the live windows, lap timing, the report
// generator, PC logging and the logger set-up. Everything runs on the user-interface thread, so
// nothing is locked; the receiver only writes whole packets, never a half-decoded one.
//
// Arrays the logger numbers from 1 keep that numbering: element 0 of `AnalogInputs`,
// `RawAnalogInputs`, `YawSensor` and the previous-sample copies is never written.
#include <QByteArray>
#include <QString>
#include <QVector>

#include <array>
#include <cstdint>
#include <functional>

// One logged channel of the connected logger, as the set-up read found it.
struct TAvailableCAN {
    QString Name;
    QString Units;
    QString Identifier; // filled and used only by the logger set-up
    uint8_t Bit = 0;    // live channel code: 32 + k for the k-th CAN channel, or the main-mask bit
};

class TGlobalVariables;

class TComms
{
public:
    TComms();
    TComms(const TComms &) = delete;
    TComms &operator=(const TComms &) = delete;

    // The data model these values belong to: its edition names the PC logs, its logger-type
    // object takes the status flag. None until given (values alone, as in most tests).
    void SetModel(TGlobalVariables *model) { FModel = model; }
    TGlobalVariables *Model() const { return FModel; }

    // Start values when the comms window is created: logging state, packet lengths, the
    // command flag, and the PC-log name, log index and port kind from the settings store.
    // `telemetryMode` is the main window's Telemetry Mode tick (the set-up read never runs then).
    void ReadStartValues(bool telemetryMode);
    // When the comms window goes: the log index back to the settings store.
    void SaveLogIndex() const;

    // Bytes waiting at or above which live windows are not updated, by kind of port.
    static int32_t BufferFullThresholdFor(uint8_t portKind);
    void SetPortKind(uint8_t kind);

    // --- Setters: store the argument; the few with more to do say so. ---

    // Also calls CommandSessionChanged, through which the main window locks its toolbars and
    // Options menu and removes its minimise box while a session runs.
    void SetCommandSession(uint8_t active);
    // Also written to the settings store.
    void SetLogFilePrefix(const QString &prefix);
    void SetLogIndex(int32_t index) { LogIndex = index; }
    void SetExpectedMainLength(int32_t length);
    void SetExpectedCANLength(int32_t length);
    void SetTime(double value) { Time = value; }
    void SetGlonassSats(uint8_t value) { GlonassSats = value; }
    void SetGPSSats(uint8_t value) { GPSSats = value; }
    void SetSatellites(uint8_t value) { Satellites = value; }
    void SetBrakeTrigger(uint8_t value) { BrakeTrigger = value; }
    void SetDGPS(uint8_t value) { DGPS = value; }
    // Also hands the flag to the logger-type object of the data model, when one was given.
    void SetSatsStatusBit5(uint8_t value);
    void SetLatitude(double value) { Latitude = value; }
    void SetLongitude(double value) { Longitude = value; }
    void SetVelocity(double value) { Velocity = value; }
    void SetSpeed(double knots) { SpeedKnots = knots; }
    void SetSpeedQuality(float value) { SpeedQuality = value; }
    void SetPositionQuality(float value) { PositionQuality = value; }
    void SetHeading(double value) { Heading = value; }
    void SetHeight(double value) { Height = value; }
    void SetVerticalVelocity(double value) { VerticalVelocity = value; }
    // Index 1 or 2 (sensor); anything else is dropped, as for every per-index write.
    void SetYawRate(uint8_t index, double value);
    void SetYawLatAcc(uint8_t index, double value);
    void SetEventTime(float value) { ChannelValues[0] = value; }
    void SetChannelValue(uint8_t index, float value);
    void SetDistance(double value) { Distance = value; }
    void SetLongAcc(double value) { LongAcc = value; }
    void SetLatAcc(double value) { LatAcc = value; }
    void RequestDistanceReset(uint8_t value) { DistanceResetRequest = value; }
    void SetSolutionType(int16_t value) { SolutionType = value; }
    void SetSpare1Value(double value) { Spare1Value = value; }
    void SetCentreLineDeviation(double value) { CentreLineDeviation = value; }
    void SetRadiusOfTurn(double value) { RadiusOfTurn = value; }

    // --- Bounded getters for the live windows and the report generator. ---

    double GetAnalogInput(uint8_t index) const;  // 0 above 4
    double GetYawRate(uint8_t index) const;      // 0 above 2
    double GetYawLatAcc(uint8_t index) const;    // 0 above 2
    double GetChannelValue(uint8_t index) const; // 0 for 0 and above 32

    // Fills the previous-sample copy from the current values; the stream decoder calls it at
    // the start of every main packet and the TCP decoder at the start of every relay packet.
    void SavePreviousSample();
    // The radius of turn's heading smoothing starts again (a new live stream, a new smoothing
    // level): the turned heading, its smoothed value and the smoothing sum from 0 together.
    void RestartHeadingSmoothing();

    // --- Hook of the main window, empty until it sets it. ---
    std::function<void(bool active)> CommandSessionChanged;

    // --- Fields, in the order of the design. ---
    uint32_t CANMask = 0;
    int32_t CANValueCount = 0;
    uint8_t CANPacketsSeen = 0;
    uint8_t CommandSession = 0;
    uint8_t LoggingOn = 0;
    uint8_t LogFileOpen = 0;
    uint8_t LogFileKept = 0;
    int32_t LinesToKeep = 0;
    QString LogFilePrefix;
    QString LogFilePath;
    // What PC logging made the file at `Path` with. Appending writes no header, so a later
    // window appending to it writes on in these: the header names the speed unit, the logger
    // sets the latitude's decimals and what the spare fields hold, and the file loads with the
    // one decimal separator its first lines show.
    struct TLogFileFormat {
        QString Path;
        uint8_t SpeedUnit = 1;
        uint8_t LoggerFamily = 0;
        int32_t UnitType = 0;
        char DecimalSeparator = '.';
        // Which columns its lines hold and what names them: the masks, and the channel-list
        // entries that head columns in the header's order. The logger's set-up decides them,
        // and another logger or a set-up changed since makes lines the header does not describe.
        uint32_t ChannelMask = 0;
        uint32_t CANMask = 0;
        QVector<TAvailableCAN> NamedColumns;
    };
    TLogFileFormat LogFileFormat;
    int32_t LogIndex = 0;
    uint32_t MainCRCErrors = 0;
    uint32_t CANCRCErrors = 0;
    int32_t ExpectedMainLength = 0;
    int32_t ExpectedCANLength = 0;
    uint8_t ReplyTimedOut = 0;
    QByteArray RawPacket;
    uint8_t Satellites = 0;
    uint8_t GlonassSats = 0;
    uint8_t GPSSats = 0;
    uint8_t BrakeTrigger = 0;
    uint8_t PreviousBrakeTrigger = 0;
    uint8_t StatusBit5 = 0;
    uint8_t DGPS = 0;
    double Time = 0;
    int32_t PreviousRawTime = 0;
    double Latitude = 0;
    double Longitude = 0;
    double SpeedKnots = 0;
    double Velocity = 0;
    float SpeedQuality = 0;
    float PositionQuality = 0;
    double Heading = 0;
    double PreviousHeading = 0;
    double Height = 0;
    double VerticalVelocity = 0;
    double StreamLongAcc = 0;
    double StreamLatAcc = 0;
    double Acceleration = 0;
    double PreviousAcceleration = 0;
    double Distance = 0;
    double DistanceMetres = 0;
    double LongAcc = 0;
    double LatAcc = 0;
    double CentreLineDeviation = 0;
    double PreviousDistanceMetres = 0;
    double PreviousSpeedKnots = 0;
    std::array<float, 5> AnalogInputs{};
    std::array<uint32_t, 5> RawAnalogInputs{};
    // 1 yaw rate of sensor 1, 2 of sensor 2, 3 lateral acceleration of sensor 1, 4 of sensor 2.
    std::array<double, 5> YawSensor{};
    int16_t SolutionType = 0;
    double MemoryPosition = 0;
    int32_t CFBufferSize = 0;
    // 0 the trigger event time, 1..32 the CAN or serial channels.
    std::array<float, 33> ChannelValues{};
    // Set while the values above may mix two samples (a packet of the sample failed its CRC, or
    // a CAN packet came without its main packet): such a sample is never announced, and its
    // previous-sample copy is not logged either. Also set when the port was taken from the
    // stream (a command session, the terminal) or changed: the sample held belongs to a stream
    // whose channels may differ from those of the samples after it.
    uint8_t SampleIncomplete = 0;
    uint8_t WaitingForMove = 0;
    uint8_t Moving = 0;

    // Previous-sample copy.
    uint8_t PrevSatellites = 0;
    uint8_t PrevGlonassSats = 0;
    uint8_t PrevGPSSats = 0;
    uint8_t PrevBrakeTrigger = 0;
    uint8_t PrevStatusBit5 = 0;
    uint8_t PrevDGPS = 0;
    double PrevTime = 0;
    double PrevLatitude = 0;
    double PrevLongitude = 0;
    double PrevVelocity = 0;
    double PrevHeading = 0;
    double PrevHeight = 0;
    double PrevVerticalVelocity = 0;
    double PrevStreamLongAcc = 0;
    double PrevStreamLatAcc = 0;
    double PrevDistance = 0;
    double PrevSpare1Value = 0;
    float PrevSpeedQuality = 0;
    float PrevPositionQuality = 0;
    int16_t PrevSolutionType = 0;
    double PrevMemoryPosition = 0;
    int32_t PrevCFBufferSize = 0;
    double PrevHeadingSum = 0;
    double PrevSmoothedHeading = 0;
    std::array<uint32_t, 5> PrevRawAnalogInputs{};
    double PrevYawRate = 0;
    double PrevYawLatAcc = 0;
    double PrevYawRate2 = 0;   // YawSensor index 2
    double PrevYawLatAcc2 = 0; // YawSensor index 4
    double PrevEventTime = 0;
    std::array<float, 33> PrevChannelValues{}; // 1..32
    uint8_t PrevSampleIncomplete = 0;

    // The units `Velocity`, `Height` and `Distance` were decoded in (TSpeedUnit, TDistanceUnit),
    // and those of the previous-sample copy. Nothing converts these values when the user
    // changes a unit, so after a change between two packets the copy still holds the old ones.
    struct TSampleUnits {
        uint8_t Speed = 1;    // km/h
        uint8_t Distance = 0; // metres
    };
    TSampleUnits SampleUnits;
    TSampleUnits PrevSampleUnits;

    double LastLoggedTime = 0;
    uint8_t DistanceResetRequest = 0;
    double Spare1Value = 0;
    double RadiusOfTurn = 0;
    double HeadingSum = 0;
    double SmoothedHeading = 0;
    double PreviousDeviationStep = 0;
    uint32_t ChannelMask = 0;
    uint32_t SerialChannelMask = 0;
    QVector<TAvailableCAN> AvailableCAN;
    uint8_t StreamReady = 0;
    int32_t PacketsSinceSilence = 0;
    int32_t BytesWaiting = 0;
    double HeadingSmoothingSum = 0;
    uint8_t PortKind = 0;
    int32_t BufferFullThreshold = 0;

private:
    TGlobalVariables *FModel = nullptr;
};

// Created by the comms window at start-up; null before that and after exit.
extern TComms *Comms;

// The comms window's creation and destruction of `Comms`: the start values (telemetry mode is
// the main window's tick), and the log index saved when it goes. Creating keeps an existing one.
TComms *CreateComms(TGlobalVariables *model, bool telemetryMode);
void DestroyComms();
