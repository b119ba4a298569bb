#pragma once
// TDAXO_Comms: the command layer of the logger protocol. Every set-up window reaches the
// logger through it: framed commands with their CRC, a wait for the reply that keeps the
// event loop running, judging of the reply, retries, translated failure messages, a trace of
// every frame in the set-up log, progress steps and the Abort button.
//
// One instance (the global `DAXO_Comms`) owns the routing of the port's receive events: while
// a command exchange or a command session runs the bytes are the command layer's replies,
// otherwise they go to the live-stream receiver.
//
// The transport is in CommandLayer.cpp, the logger memory and device commands in
// DeviceCommandGroup.cpp, the GPS-engine commands in GpsCommandGroup.cpp.
//
// Mends over the plain protocol description, each guarded by a test:
// - a negative reply FF 00 with a good CRC ends a wait at once (it is shorter than the data
//   reply awaited) and reads as "locked", which starts the unlock handshake;
// - a reply with a wrong CRC is a checksum error (a command exchange sends its frame again, a
//   block reader reads a further reply); a later silence does not turn it into "no response";
// - an exchange that ends without a valid reply always shows its failure message (unless
//   aborted), whatever the budget of waits; a clock frame that could not be sent is reported
//   as no response, not as set;
// - every length byte counts the bytes actually sent.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class TSerialPortInterface;
class TProgress;
class TDAXOType;
class QTimer;
class QEventLoop;
struct TSetupSeams;

class TGlobalVariables;
class TComms;
class TDAXO_Comms : public QObject
{
    Q_OBJECT
public:
    explicit TDAXO_Comms(QObject *parent = nullptr);
    ~TDAXO_Comms() override;

    // --- Wiring (by the owner at start-up; tests set their own) ---

    // The one serial port (borrowed). Its receive events are routed from here.
    void SetPort(TSerialPortInterface *port);
    TSerialPortInterface *Port() const { return FPort; }
    // The live-stream receiver: called on every receive event while no command runs.
    std::function<void()> StreamReceiver;
    // The logger set-up subsystem (not owned; null: none): its log takes the traced lines while
    // it is open, and its set-up window knows the GPS engine's board.
    TSetupSeams *Setup = nullptr;
    // Where traced lines go: by default the set-up log above; tests collect them here instead.
    std::function<void(const QString &line)> SetupLog;
    // The progress display stepped during exchanges (not owned); a null progress by default.
    void SetProgress(TProgress *progress);
    // The logger facts, edition and frame polynomial of the data model this layer serves.
    void SetModel(TGlobalVariables &model);
    // The logger facts the GPS commands choose their language by (null until given).
    void SetLoggerType(TDAXOType *type) { FLoggerType = type; }
    // The live values whose command-session flag keeps the stream off the port during a
    // session, and which hear of reply time-outs (none until given).
    void SetLiveValues(TComms *live) { FLive = live; }
    TDAXOType *LoggerType() const { return FLoggerType; }
    // Edition and frame polynomial (edition 0 and the standard polynomial until given).
    void SetEdition(uint8_t edition) { FEdition = edition; }
    uint8_t Edition() const { return FEdition; }
    void SetCRCPolynomial(uint16_t polynomial) { FPolynomial = polynomial; }
    uint16_t CRCPolynomial() const { return FPolynomial; }
    // The fixed pauses of the protocol scaled (1.0 normally; tests run them faster).
    void SetDelayScale(double scale) { FDelayScale = scale; }

    // --- Transport ---

    int ReplyTimeout = 1500; // milliseconds of one reply wait
    uint8_t Abort = 0;
    // Set when the last wait ran out (mirrored into the live-values object's flag).
    uint8_t ReplyTimedOut = 0;

    void ShowProgress();
    void HideProgress();
    void ClearAbort() { Abort = 0; }
    // A set-up session watches its port: once the port closes under it, whatever logger comes
    // back on that port (a USB port reopens by itself for any logger plugged in) may not be the
    // one the session read, so the session stays aborted, whatever shows the progress next,
    // until the watch ends.
    void WatchPortLoss(bool watch);
    bool PortLost() const { return FPortLost; }
    void SetReplyTimeout(int milliseconds) { ReplyTimeout = milliseconds; }
    // The Abort button.
    void AbortClicked();
    // Waits that long, running the event loop; afterwards the reply-wait flag is set.
    void WaitMs(int milliseconds);
    // Waits up to ReplyTimeout until count bytes wait (or a complete negative reply), then
    // reads them: a reply is complete or absent.
    QByteArray ReadBytes(int count);
    void DrainInput();
    // The write primitive: purges the port, writes, waits until the bytes are out.
    bool SendString(const QByteArray &data);

    // One command exchange. The frame's length byte is computed from the payload; frameLength
    // is what the caller believes it to be and only checked. Empty on failure; a plain
    // acknowledgement (replyLength 4 or less) gives the one byte 0x01.
    QByteArray SendCommand(uint8_t command, int frameLength, int replyLength, int waitLoops,
                           const QByteArray &payload);
    // The configurable exchange: with or without the 0x07 type byte, messages on or off. The
    // result holds the status byte and the data (no CRC). replyLength 0 sends once and waits
    // for nothing. Without resend a garbled reply is not answered by sending the frame again:
    // for a command the far end acts on each time it arrives, whose reply alone was lost.
    QByteArray SendCommandEx(uint8_t command, int frameLength, int replyLength, int waitLoops,
                             bool withTypeByte, bool showMessages, const QByteArray &payload,
                             bool resend = true);
    static QString HexDump(const QByteArray &data, int count);
    // True while an exchange runs; a further exchange started from its waits is refused.
    bool ExchangeRunning() const { return FExchangeDepth > 0; }
    // How many exchanges were refused because another one was waiting.
    int RefusedExchanges() const { return FRefusedExchanges; }

    // --- Logger memory and device commands ---

    // Address: 3 bytes, most significant first. 1 written, 0 failed.
    uint8_t WriteMemory(const QByteArray &address, const QByteArray &data, int count);
    // Count 1..256; the bytes read, empty on failure.
    QByteArray ReadMemory(const QByteArray &address, int count);
    // Reply judges of the block frame just sent: up to three replies are read, the frame is
    // not sent again. Codes as the protocol names them: 0 nothing, 1 written/received,
    // 2 locked, 3 incorrect, 4 checksum, 5 no response.
    int ReadBlockStatus(int replyLength, bool showLocked);
    QByteArray ReadBlockReply(int count, bool showLocked, int &status);
    uint8_t SetCommandMode(uint8_t quiet);
    uint8_t CloseCFCard(uint8_t close);
    // The identity text (zero bytes removed), empty on failure.
    QString GetSerialNumber();
    uint16_t GetUnlockSeed();
    uint8_t SendUnlockKey(uint16_t seed);
    // The one result byte, empty on failure.
    QByteArray RunRAMTest();
    // 1 when a card is present at the end; text tells the outcome.
    uint8_t DetectCFCard(QString &text);
    // Day, month, year of century, hour, minute; the logger does not answer.
    void SetRealTimeClock(const QByteArray &data);
    uint8_t ScanCAN();
    void SendColdStart();
    // The CAN re-initialise command of the set-up code; false (with a message) on failure.
    bool ReinitialiseCAN();

    // --- GPS-engine commands ---

    // The engine's answer without its line end; nothing when nothing went out: another
    // exchange was waiting, the text is longer than a frame holds, or the port is closed or did
    // not take the frame.
    std::optional<QString> TrySendEscapedText(const QString &text, uint8_t toDevice);
    // The same for the queries that read "nothing went out" as "no answer".
    QString SendEscapedText(const QString &text, uint8_t toDevice);
    uint8_t CheckGPSOutputReply(const QByteArray &answer, uint8_t off);
    uint8_t SetGPSPositionOutput(uint8_t off);
    void SetGPSDynamics();
    void SaveGPSSettings(uint8_t kind);
    uint8_t SendPercentCommand(const QByteArray &text);
    uint8_t DisableWAAS(uint8_t showMessage);
    void EnableWAAS();
    void EnableBaseStation(int mode);
    uint8_t DisableDGPS(uint8_t showMessage);
    void EnableDGPS();
    void EnableRTK(uint8_t mode);
    void DisableKalmanFilter();
    void EnableKalmanFilter();
    // The level written or read; nothing when the engine did not confirm it (after the error
    // box) or another exchange was waiting. A confirmed read whose value is not a number is 0.
    std::optional<int> TransferSMISettings(uint8_t read, int value);
    uint8_t SetJCorrectionMode(uint8_t mode);

    // Escapes of free text: \" \' \? \\ and \a \b \f \n \r \t \v, up to the last character.
    static QByteArray ResolveEscapes(const QString &text);

signals:
    // The progress label text (IDS_RAMTEST, IDS_ABORTSETUP); the comms window shows it.
    void ProgressLabel(const QString &text);
    // The engine did not confirm a position-output change; the window beeps.
    void Beep();

private:
    enum class TWait { Complete, Negative, Partial, Nothing };
    struct TReply {
        QByteArray Data;
        TWait Outcome = TWait::Nothing;
    };
    enum class TFault { None, NoResponse, Checksum, Incorrect, Length };

    // Waits through up to `budget` reply waits (counting it down) for a reply of `count`
    // bytes; stepping the progress bar after each wait that runs out when stepEmpty.
    TReply WaitReply(int count, int &budget, bool stepEmpty);
    void Trace(const QString &line);
    void TraceFrame(const QByteArray &frame);
    // The logger's prefix, what was judged, and the dump of the reply.
    void TraceReply(const QString &what, const QByteArray &reply);
    // The failure of an exchange that got no reply (nothing once aborted).
    void ReportNoResponse(const QString &logText, bool showBox = true);
    // head + context, a line break and the dump of the reply, as an error box.
    void ShowReplyError(const QString &head, const QString &context, const QByteArray &reply);
    // The frame of SendCommand / SendCommandEx; its length byte is its own size.
    QByteArray ExchangeFrame(uint8_t command, int frameLength, bool withTypeByte,
                             const QByteArray &payload) const;
    // Reads up to three replies to the block frame just sent; the result code of
    // ReadBlockReply, with the data for a block read (countByte set).
    int ReadBlockReplies(int replyLength, std::optional<uint8_t> countByte, bool showLocked,
                         QByteArray &data);
    QString LoggerPrefix() const;
    QString Text(const char *id) const;
    QString NoResponseText() const;
    QString IncorrectResponseText() const;
    void StepProgress();
    void SetProgressPosition(int position);
    void Sleep(int milliseconds);
    int Scaled(int milliseconds) const;
    bool IsNegativeReply(const QByteArray &bytes) const;
    bool Unlock();
    void OnDataReady();
    // The event loop run inside an exchange's waits; an exchange started from it is refused.
    void PumpEvents(int maxMs = 0);
    void RunLoop(QEventLoop &loop);
    void RefuseExchange();
    bool Aborted();
    void SetTimedOut(bool timedOut);
    friend class TExchangeGuard;

    // GPS helpers
    QByteArray ReadAllWaiting();
    void SendPassThrough(const QByteArray &text);
    // Progress 25, send, 50, wait, 75, read: true when the answer holds the marker (always
    // true for an empty marker, a step whose answer is not judged).
    bool MarkedStep(const QByteArray &text, int waitMs, const QByteArray &marker);
    // The information box of a success or the error box of a failure.
    void ReportOutcome(bool success, const char *okId, const char *failId);
    bool PashStep(const QByteArray &text, int before, int after);
    QByteArray JText(const QByteArray &command) const;
    QStringList QueryJApplications();
    bool SetJDifferential(const QString &source);
    bool BoardVariant() const;
    QByteArray PortC(const QByteArray &text) const;
    bool UbxFamily() const;
    bool JEngine() const;

    QPointer<TSerialPortInterface> FPort;
    TProgress *FProgress;
    int FProgressPosition = 0;
    TDAXOType *FLoggerType = nullptr;
    TComms *FLive = nullptr;
    uint8_t FEdition = 0;
    uint16_t FPolynomial = 0x1021;
    double FDelayScale = 1.0;
    int FExchangeDepth = 0;
    bool FWatchPortLoss = false;
    bool FPortLost = false;
    int FWaitDepth = 0;
    int FRefusedExchanges = 0;
};

// The one command layer of the program; null until the comms window exists.
extern TDAXO_Comms *DAXO_Comms;
