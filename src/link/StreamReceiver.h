#pragma once
// TStreamReceiver: turns the logger's live stream into samples of the live-values object.
//
// The comms window owns one and hands it every byte the port delivers while no command runs
// (ReceiveData). The receiver frames the bytes (StreamPackets.h), decodes whole packets into
// `TComms`, computes the derived values, and announces each complete sample (a main packet
// followed by its CAN packet) in a fixed order: the lap-timing window alone when it exists,
// else the centre-line-deviation set-up alone, else the report generator and then the live
// windows (WM_NEWSAMPLE on the message hub) unless the input backlog has reached the buffer-full
// threshold. Two seconds without data send WM_NOCOMMS, again every two seconds. The eleventh
// main packet after the stream starts or resumes is not decoded but starts the automatic read
// of the logger's channel names through the set-up subsystem's seam (`Setup`; never in
// telemetry mode), then WM_CHANNELSCHANGED. A read that leaves the names unknown runs once more
// after the next ten packets.
//
// A packet that fails its CRC is counted and changes nothing else: the values of the last good
// packet stay, and the sample it belonged to is not announced, logged or relayed, so no
// receiver ever sees a blanked sample.
//
// The windows that receive samples do not live in this library; they register through the
// hooks below, which are empty until they do.
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

#include "link/LogRateSteps.h"
#include "link/StreamPackets.h"

class TComms;
class TGlobalVariables;
class TDAXO_Comms;
struct TSetupSeams;

// Who gets told what; every hook may stay empty.
struct TStreamReceivers {
    // Exclusive receivers of a new sample, set while their window exists.
    std::function<void()> LapTiming;
    std::function<void()> DeviationSetup;
    // Gets each sample before the live windows, while it is open.
    std::function<void()> ReportGenerator;
    // The backlog reached the buffer-full threshold: live windows were skipped; the main window
    // shows "COMM Buffer full" and the warning window appears.
    std::function<void()> BufferFull;
    // Stream state for the main window's source labels. "OK" means packets that pass their
    // CRC arrive; main packets that all fail it (a logger of another edition's polynomial, a
    // damaged line) for the no-data interval say so instead.
    enum class TStatus { SerialDataOK, SpeedSensorDetected, NoValidData };
    std::function<void(TStatus)> Status;
    // A complete sample, for PC logging; only called while `LoggingOn` is set.
    std::function<void()> LogSample;
    // Each decoded main packet, for the TCP relay.
    std::function<void()> RelayMainPacket;
};

class TStreamReceiver : public QObject
{
    Q_OBJECT
public:
    // `model` is the data model the packets describe: its mode, logger facts and constants.
    TStreamReceiver(TComms &comms, TGlobalVariables &model, QObject *parent = nullptr);
    // Detaches from the command layer it was attached to.
    ~TStreamReceiver() override;

    // The entry point: bytes read from the port while the logger streams. Does nothing but
    // drop them while the data source is not the live logger or a command session runs (the
    // command layer owns the port then). Safe to call again from inside a receiver's handler:
    // the bytes are queued and taken up by the call already running.
    void ReceiveData(const char *data, qsizetype count);
    void ReceiveData(const QByteArray &bytes) { ReceiveData(bytes.constData(), bytes.size()); }
    // Takes the receive events the command layer routes to the stream (those that arrive
    // while no command runs) and reads the port for them. The backlog that decides whether
    // live windows are updated then also counts what waits unread in that port.
    void AttachTo(TDAXO_Comms &commandLayer);

    // The port was opened or closed (WM_PORTSTATECHANGED on the message hub calls this too):
    // the CRC counters start again, and bytes of the old connection are forgotten.
    void PortStateChanged();
    // The source switched away from the live logger: no further WM_NOCOMMS, and nothing of
    // the old stream (queued bytes, a half-assembled sample) survives into the next one.
    // Safe to call from inside a receiver's handler; the stream starts again with the next
    // bytes delivered in live mode.
    void Stop();

    // The relay's receiving side reads what a peer sent (true before, false after): the no-data
    // timer is held off meanwhile and counts again from the end of the read, so relayed
    // samples keep the silence away as a logger's do, and the relay's end is silence too.
    void HoldSilence(bool reading);

    // Interval of the no-data timer; 2000 ms unless a test runs faster.
    void SetSilenceInterval(int milliseconds);
    int SilenceInterval() const { return FSilenceMs; }

    TStreamReceivers Receivers;
    // The logger set-up subsystem that reads the channel names (not owned); null: no read.
    TSetupSeams *Setup = nullptr;

    // Minutes of arc for a ddmm.mmmmm value; NaN and 0 give 0.
    static double DegMinToMinutes(double value);

private:
    void HandlePacket(const TStreamPacket &packet);
    void HandleMainPacket(const TStreamPacket &packet);
    void DecodeChannelPacket(const TStreamPacket &packet);
    void DecodeCANPacket(const TStreamPacket &packet);
    void DecodePositionPacket(const TStreamPacket &packet);
    // r: packets per second over the step to this packet, 0 when the step says nothing.
    void ComputeDerivedValues(double r);
    void AnnounceSample();
    void ReadLoggerChannels();
    void SilenceTimeout();
    void KeepRawPacket(const TStreamPacket &packet);
    void ForgetSteadyRate();

    // Bytes waiting: the framer's plus, once attached, what the port holds unread.
    int32_t Backlog() const;

    TComms &FComms;
    TGlobalVariables &FModel;
    QPointer<TDAXO_Comms> FCommandLayer;
    TStreamFramer FFramer;
    // Single-shot; rearmed for the rest of the interval when data came meanwhile, so a
    // receive event costs a coarse clock read rather than a timer restart.
    QTimer FSilenceTimer;
    qint64 FLastDataMs = -1;
    // When the last main packet passing its CRC came; -1: none since the port opened.
    qint64 FLastValidMs = -1;
    int FSilenceMs;
    bool FInside = false;
    bool FDropBuffered = false;
    bool FStopped = false;
    // The channel-name read of this stream start left the names unknown and was run again.
    bool FNamesReadRetried = false;
    // The sample being assembled: its main packet was decoded, and no packet of it failed.
    bool FMainDecoded = false;
    bool FSampleBroken = false;
    // Speed in km/h of the packet being decoded, 0 below the moving threshold.
    double FMovingKmh = 0;
    TLogRateSteps FRateSteps;
};
