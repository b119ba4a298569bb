#pragma once
// TLoggerSim: a logger that speaks the command protocol and streams over a pseudo-terminal,
// so every device test drives the real serial path. It answers every command from an
// in-memory logger memory (zeros until written), keeps an identity, a clock, a memory card,
// a write lock with seed and key, quiet and noise, a GPS engine (GpsEngineSim.h), and
// injects faults on request.
//
// Lives on the event loop of the thread that creates it (test process or its own program).
#include "GpsEngineSim.h"
#include "OutputSim.h"
#include "RamCardSim.h"
#include "SetupSim.h"
#include "StreamSource.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>

#include <memory>

class TPty;
class QTimer;

// One block write the logger took: where and how many bytes.
struct TSimWrite {
    uint32_t Address = 0;
    int Length = 0;
    bool operator==(const TSimWrite &) const = default;
};

// Faults for the next replies. Counters count down as replies go out.
struct TSimFaults {
    int BadCRCReplies = 0;         // replies sent with a wrong CRC
    int MissingReplies = 0;        // commands that get no reply at all
    int DroppedReplyBytes = 0;     // the next reply loses this many bytes from its end
    QByteArray GarbageBeforeReply; // sent once, just before the next reply
    int ReplyDelayMs = 0;          // every reply waits this long
    bool Silent = false;           // nothing is answered and nothing is streamed
    bool IgnoreQuiet = false;      // the stream keeps flowing after the quiet command
};

class TLoggerSim : public QObject
{
    Q_OBJECT
public:
    explicit TLoggerSim(uint16_t polynomial = 0x1021, QObject *parent = nullptr);
    ~TLoggerSim() override;

    // Opens the pseudo-terminal; with a link path the port name stays the same across an
    // unplug and replug.
    bool Start(const QString &linkPath = QString());
    QString PortName() const;
    void Unplug();
    bool Replug();
    bool Plugged() const;

    // Logger memory (24-bit addresses); unwritten bytes read as 0.
    QByteArray Memory(uint32_t address, int count) const;
    void SetMemory(uint32_t address, const QByteArray &bytes);
    // Every block write taken, in order. Writes that touch a forbidden range are taken too
    // (the logger cannot tell), and are also kept apart so a test sees a stray write.
    const QList<TSimWrite> &WriteTrace() const { return FWriteTrace; }
    const QList<TSimWrite> &ForbiddenWrites() const { return FForbiddenWrites; }
    void ClearWriteTrace();
    // Addresses first..last (inclusive) no write should touch.
    void ForbidWrites(uint32_t first, uint32_t last);
    void SetLocked(bool locked) { FLocked = locked; }
    bool Locked() const { return FLocked; }

    // The 8 identity bytes: unit type code, then the serial number (zero bytes allowed).
    void SetIdentity(const QByteArray &eightBytes);
    void SetIdentityStatus(uint8_t status) { FIdentityStatus = status; }
    void SetCardPresent(bool present) { FCardPresent = present; }
    bool CardPresent() const { return FCardPresent; }
    void SetCloseCardStatus(uint8_t status) { FCloseCardStatus = status; }
    bool CardFileOpen() const { return FCardFileOpen; }
    void SetRAMTest(uint8_t result, int durationMs);
    void SetNextSeed(uint16_t seed) { FNextSeed = seed; }
    // Clock as last set: day, month, year of century, hour, minute.
    QByteArray Clock() const { return FClock; }
    int ColdStarts() const { return FColdStarts; }
    int BusScans() const { return FBusScans; }
    int CANReinitialisations() const { return FCANReinits; }
    QList<QByteArray> DeviceStrings() const { return FDeviceStrings; }
    void SetDeviceStringAnswer(const QByteArray &answer) { FDeviceAnswer = answer; }

    // The GPS engine's period text ("0.05" = 20 Hz) and the module/vehicle bus switch, as the
    // numbered commands set and report them.
    QByteArray GPSPeriod() const { return FGPSPeriod; }
    void SetGPSPeriod(const QByteArray &text) { FGPSPeriod = text; }
    uint8_t BusSwitch() const { return FBusSwitch; }
    void SetBusSwitch(uint8_t value) { FBusSwitch = value; }
    TSimFaults &Faults() { return FFaults; }
    TGpsEngineSim &GpsEngine() { return FEngine; }
    // The second engine of a two-engine unit (type 58), reached by device strings.
    TGpsEngineSim &SecondGpsEngine() { return FEngine2; }
    // The internal RAM: its records from the start of the RAM and the logged length the
    // logger reports; the clear command empties both.
    void LoadRAM(const QByteArray &image, uint32_t loggedLength);
    uint32_t RAMLength() const;
    int RAMClears() const { return FRAMClears; }
    // What command 20 reports of the memory card.
    TSimCardInfo &CardInfo() { return FCardInfo; }
    // The set-up side: numbered-command answers, the module bus, per-command faults, the
    // reboot after a bus change and the wire speed (SetupSim.h).
    TSimSetupSide &Setup() { return FSetup; }
    // The speed outputs: test mode, debug velocity and what they give (OutputSim.h).
    TSimOutputs &Outputs() { return FOutputs; }
    const TSimOutputs &Outputs() const { return FOutputs; }
    // Takes on a logger family's identity, firmware, memory defaults and GPS engine.
    void ApplyPersonality(const TSimPersonality &personality);
    // Replies go out as fast as a line of that many bytes per second carries the frame and
    // its reply (0: at once).
    void SetWireSpeed(int bytesPerSecond) { FWireBytesPerSecond = bytesPerSecond; }
    // Bytes that crossed the line both ways (frames received and everything sent).
    qint64 WireBytes() const { return FWireBytes; }
    // The logger's line rate in baud; a program port set to another rate reads garbage and
    // sends it (0, the default: any rate carries the bytes).
    void SetLineRate(int baud);
    // The rate the program set on its end of the line (0 when unknown).
    int ProgramLineRate() const;

    // Stream: a tick every intervalMs asks the source for the bytes due, advancing logger
    // time by simulatedStepMs (equal to the interval unless a test runs time faster).
    void SetStreamSource(std::unique_ptr<TStreamSource> source);
    void SetStreamTiming(int intervalMs, int simulatedStepMs);
    bool Streaming() const { return FStreaming; }
    void SetStreaming(bool on);
    // Bytes sent straight away, outside any reply (a test's own garbage or packets).
    void SendRaw(const QByteArray &bytes);

    // How long a frame may stay incomplete before the parser gives it up and looks for the
    // next frame start after its first byte (a stray byte must not swallow the next command).
    void SetPartialFrameTimeout(int milliseconds);

    // Every well-formed frame received, in order (garbage and bad-CRC frames are left out).
    const QList<QByteArray> &Frames() const { return FFrames; }
    void ClearFrames() { FFrames.clear(); }
    int RejectedFrames() const { return FRejected; }

signals:
    void FrameReceived(const QByteArray &frame);

private:
    void OnReceived(const QByteArray &bytes);
    void Parse();
    // Length of the frame starting at the front of the input, 0 when the first byte starts
    // no frame, -1 when more bytes are needed.
    qsizetype FrameLengthAtFront() const;
    void Handle(const QByteArray &frame);
    void HandleCommand(uint8_t sub, const QByteArray &payload);
    // The numbered commands of the set-up, answered in the layouts of their shared table;
    // false for a number it does not know.
    bool HandleNumbered(uint8_t number, const QByteArray &payload);
    void Reply(QByteArray body, int extraDelayMs = 0);
    void Send(const QByteArray &bytes, int delayMs);
    void Tick();
    void PartialFrameTimedOut();
    // The set-up side's part of a block write (bus timing changes) and of the memory card
    // reopen (a pending reboot); in SetupSim.cpp.
    void NoteSetupWrite(uint32_t address, const QByteArray &data);
    void AfterCardReopen();
    bool HandleRelay(uint8_t number, const QByteArray &payload);
    // The delay a reply waits for the line at wire speed, the incoming frame included.
    int WireDelayMs(qsizetype frameBytes, qsizetype replyBytes);

    uint16_t FPolynomial;
    TPty *FPty;
    QString FLinkPath;
    QByteArray FInput;
    QHash<uint32_t, QByteArray> FPages; // 256-byte pages
    QList<TSimWrite> FWriteTrace;
    QList<TSimWrite> FForbiddenWrites;
    QList<std::pair<uint32_t, uint32_t>> FForbidden;
    bool FLocked = false;
    QByteArray FIdentity;
    uint8_t FIdentityStatus = 0x01;
    bool FCardPresent = true;
    bool FCardFileOpen = true;
    uint8_t FCloseCardStatus = 2;
    uint8_t FRAMResult = 1;
    int FRAMDurationMs = 0;
    uint16_t FNextSeed = 0x2F1B;
    uint16_t FLastSeed = 0;
    bool FSeedIssued = false;
    QByteArray FClock;
    int FColdStarts = 0;
    int FBusScans = 0;
    int FCANReinits = 0;
    QByteArray FGPSPeriod = "0.05";
    uint8_t FBusSwitch = 0;
    QList<QByteArray> FDeviceStrings;
    QByteArray FDeviceAnswer = "OK\r\n";
    TSimFaults FFaults;
    TGpsEngineSim FEngine;
    TGpsEngineSim FEngine2;
    bool FTwoEngines = false;
    int FRAMClears = 0;
    TSimCardInfo FCardInfo;

    std::unique_ptr<TStreamSource> FSource;
    QTimer *FStreamTimer;
    int FSimulatedStepMs = 10;
    qint64 FSimulatedMs = 0;
    bool FStreaming = true;

    QTimer *FPartialTimer;

    QList<QByteArray> FFrames;
    int FRejected = 0;

    TSimSetupSide FSetup;
    TSimOutputs FOutputs;
    int FWireBytesPerSecond = 0;
    QElapsedTimer FWireClock;
    double FWireFreeAtMs = 0;
    qint64 FWireBytes = 0;
    qsizetype FFrameBytes = 0; // the frame being answered, for the wire delay
};
