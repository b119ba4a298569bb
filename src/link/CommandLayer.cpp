// The transport of the command layer: frames, waits, reply judging, retries, tracing.
#include "link/CommandLayer.h"

#include "core/SetupServices.h"
#include "core/model/GlobalVariables.h"
#include "link/ExchangeGuard.h"
#include "link/FrameBuilders.h"
#include "link/LiveValues.h"
#include "link/SerialPort.h"
#include "platform/Notifier.h"
#include "platform/Progress.h"
#include "platform/Translations.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>

Q_LOGGING_CATEGORY(lcCommand, "link.command")

TDAXO_Comms *DAXO_Comms = nullptr;

namespace
{

const TTranslationEntry kCommsTexts[] = {
    {"IDS_NORESPONSE", "No response from DAXO", nullptr, nullptr, nullptr},
    {"IDS_QORNORESPONSE", "No response from QOR Box", nullptr, nullptr, nullptr},
    {"IDS_ERROR", "Error", nullptr, nullptr, nullptr},
    {"IDS_CHECKSUM_ERROR", "Checksum Error", nullptr, nullptr, nullptr},
    {"IDS_RESPONSE_LENGTH_ERR", "Error - Incorrect response length", nullptr, nullptr, nullptr},
    {"IDS_INCORRECT_RESPONSE", "Incorrect response from DAXO", nullptr, nullptr, nullptr},
    {"IDS_QORINCORRECT_RESPONSE", "Incorrect response from QOR Box", nullptr, nullptr, nullptr},
    {"IDS_ABORTSETUP", "Aborting Set-up", nullptr, nullptr, nullptr},
    {"IDS_POWERCYCLE", "Please power cycle unit after leaving set-up", nullptr, nullptr, nullptr},
    {"IDS_LOCKED", "Error - Unit Locked!", nullptr, nullptr, nullptr},
    {"IDS_NOSERIAL", "Unable to read serial number", nullptr, nullptr, nullptr},
    {"IDS_UNLOCKFAIL", "Unlock failure", nullptr, nullptr, nullptr},
    {"IDS_QUIET_FAIL", "Quiet command failed", nullptr, nullptr, nullptr},
    {"IDS_REMOVE_CF", "If using Compact Flash please remove and try again", nullptr, nullptr,
     nullptr},
    {"IDS_NOISE_FAIL", "Noise command failed", nullptr, nullptr, nullptr},
    {"IDS_RAMTEST", "Performing RAM Test", nullptr, nullptr, nullptr},
    {"IDS_REMOVECF", "Please remove compact flash card", nullptr, nullptr, nullptr},
    {"IDS_INSERTCF", "Please insert compact flash card", nullptr, nullptr, nullptr},
    {"IDS_RTCSET", "DAXO time and date set", nullptr, nullptr, nullptr},
    {"IDS_QORBOX_RTCSET", "QOR Box time and date set", nullptr, nullptr, nullptr},
    {"IDS_SCANCAN_FAIL", "An error occurred whilst scanning for Halvern modules", nullptr, nullptr,
     nullptr},
    {"IDS_REINITCAN_ERR", "An error occurred whilst reinitialising CAN", nullptr, nullptr, nullptr},
    {"IDS_DGPSDISABLEOK", "DGPS disabled sucessfully", nullptr, nullptr, nullptr},
    {"IDS_DGPSDISABLEERR", "Error disabling DGPS", nullptr, nullptr, nullptr},
    {"IDS_DGPSENABLEOK", "DGPS enabled sucessfully", nullptr, nullptr, nullptr},
    {"IDS_DGPSENABLEERR", "Error enabling DGPS", nullptr, nullptr, nullptr},
    {"IDS_BASESTATIONENABLEOK", "Basestation corrections enabled correctly", nullptr, nullptr,
     nullptr},
    {"IDS_BASESTATIONENABLEERR",
     "An error occurred whilst trying to enable Basestation corrections", nullptr, nullptr,
     nullptr},
    {"IDS_BASESTATIONMODEERR", "RTK (20cm) DPGS not available on this DAXO", nullptr, nullptr,
     nullptr},
    {"IDS_QORBASESTATIONMODEERR", "RTK (20cm) DPGS not available on this QOR Box", nullptr, nullptr,
     nullptr},
    {"IDS_DISABLEKALMANOK", "Kalman filter turned OFF sucessfully", nullptr, nullptr, nullptr},
    {"IDS_DISABLEKALMANERR", "Error turning Kalman filter OFF", nullptr, nullptr, nullptr},
    {"IDS_ENABLEKALMANOK", "Kalman filter turned ON sucessfully", nullptr, nullptr, nullptr},
    {"IDS_ENABLEKALMANERR", "Error turning Kalman filter ON", nullptr, nullptr, nullptr},
    {"IDS_SMIWRITEERR", "An error occurred whilst writing the GPS Optimisation value", nullptr,
     nullptr, nullptr},
    {"IDS_SMIREADERR", "An error occurred whilst reading the GPS Optimisation value", nullptr,
     nullptr, nullptr},
};
const TTranslationRegistrar kCommsRegistrar("TDAXO_Comms", kCommsTexts);

// Line break inside message texts.
const QString kBreak = QStringLiteral("\n");

// Caps on the waits that have no time-out of their own, so a port that never drains (or a
// stream that never stops) cannot hold the program forever.
constexpr int MaxWriteWaitMs = 2000;
constexpr int MaxDrainMs = 2000;

TNullProgress g_nullProgress;

} // namespace

TDAXO_Comms::TDAXO_Comms(QObject *parent)
    : QObject(parent), SetupLog(WriteSetupLog), FProgress(&g_nullProgress)
{
    if (GlobalVariables) {
        FEdition = GlobalVariables->Constants.Edition;
        FPolynomial = uint16_t(GlobalVariables->Constants.CRCPolynomial);
    }
}

TDAXO_Comms::~TDAXO_Comms()
{
    if (DAXO_Comms == this)
        DAXO_Comms = nullptr;
}

void TDAXO_Comms::SetPort(TSerialPortInterface *port)
{
    if (FPort)
        disconnect(FPort, nullptr, this, nullptr);
    FPort = port;
    if (FPort)
        connect(FPort, &TSerialPortInterface::DataReady, this, &TDAXO_Comms::OnDataReady);
}

void TDAXO_Comms::OnDataReady()
{
    // Replies stay in the port for the waits of the command layer; only a port nobody is
    // commanding feeds the live stream.
    if (FExchangeDepth > 0 || (Comms && Comms->CommandSession))
        return;
    if (StreamReceiver)
        StreamReceiver();
}

void TDAXO_Comms::SetProgress(TProgress *progress)
{
    FProgress = progress ? progress : &g_nullProgress;
}

TDAXOType *TDAXO_Comms::LoggerType() const
{
    if (FLoggerType)
        return FLoggerType;
    return GlobalVariables ? &GlobalVariables->DAXOType : nullptr;
}

// --- Small helpers -------------------------------------------------------------------------

QString TDAXO_Comms::Text(const char *id) const
{
    return Tr("TDAXO_Comms", id);
}

QString TDAXO_Comms::LoggerPrefix() const
{
    return FEdition == 3 ? QStringLiteral("QOR Box - ") : QStringLiteral("DAXO - ");
}

QString TDAXO_Comms::NoResponseText() const
{
    return Text(FEdition == 3 ? "IDS_QORNORESPONSE" : "IDS_NORESPONSE");
}

QString TDAXO_Comms::IncorrectResponseText() const
{
    return Text(FEdition == 3 ? "IDS_QORINCORRECT_RESPONSE" : "IDS_INCORRECT_RESPONSE");
}

void TDAXO_Comms::Trace(const QString &line)
{
    if (SetupLog)
        SetupLog(line);
}

void TDAXO_Comms::TraceFrame(const QByteArray &frame)
{
    Trace(QStringLiteral("PC - ") + DaxoFrames::HexDump(frame));
}

void TDAXO_Comms::TraceReply(const QString &what, const QByteArray &reply)
{
    Trace(LoggerPrefix() + what + DaxoFrames::HexDump(reply));
}

void TDAXO_Comms::ReportNoResponse(const QString &logText, bool showBox)
{
    if (Aborted())
        return;
    if (showBox)
        Notifier().ShowInfo(NoResponseText());
    Trace(LoggerPrefix() + logText);
}

void TDAXO_Comms::ShowReplyError(const QString &head, const QString &context,
                                 const QByteArray &reply)
{
    Notifier().ShowError(head + context + kBreak + DaxoFrames::HexDump(reply));
}

QByteArray TDAXO_Comms::ExchangeFrame(uint8_t command, int frameLength, bool withTypeByte,
                                      const QByteArray &payload) const
{
    QByteArray frame = withTypeByte ? DaxoFrames::CommandFrame(command, payload, FPolynomial)
                                    : DaxoFrames::BareFrame(command, payload, FPolynomial);
    if (!frame.isEmpty() && frameLength != frame.size())
        qCWarning(lcCommand) << "command" << command << "length byte" << frame.size()
                             << "where the caller expected" << frameLength;
    return frame;
}

QString TDAXO_Comms::HexDump(const QByteArray &data, int count)
{
    return DaxoFrames::HexDump(QByteArrayView(data).first(qBound(0, count, int(data.size()))));
}

bool TDAXO_Comms::Aborted()
{
    if (FProgress->Cancelled())
        Abort = 1;
    return Abort != 0;
}

void TDAXO_Comms::SetTimedOut(bool timedOut)
{
    ReplyTimedOut = timedOut ? 1 : 0;
    if (Comms)
        Comms->ReplyTimedOut = ReplyTimedOut;
}

void TDAXO_Comms::StepProgress()
{
    ++FProgressPosition;
    FProgress->Step(FProgressPosition);
}

void TDAXO_Comms::SetProgressPosition(int position)
{
    FProgressPosition = position;
    FProgress->Step(position);
}

int TDAXO_Comms::Scaled(int milliseconds) const
{
    return qMax(1, int(milliseconds * FDelayScale));
}

void TDAXO_Comms::Sleep(int milliseconds)
{
    // The pauses of the protocol run the event loop as every other wait does: the window
    // stays painted, and the stream receiver is kept off the port by the exchange in progress.
    const uint8_t flag = ReplyTimedOut;
    WaitMs(milliseconds);
    SetTimedOut(flag);
}

bool TDAXO_Comms::IsNegativeReply(const QByteArray &bytes) const
{
    return bytes.size() == 4 && uint8_t(bytes[0]) == ReplyStart && uint8_t(bytes[1]) == ReplyNak &&
           DaxoFrames::CheckCRC(bytes, FPolynomial);
}

// --- Progress and abort --------------------------------------------------------------------

void TDAXO_Comms::ShowProgress()
{
    Abort = 0;
    FProgressPosition = 0;
    FProgress->Begin(QString(), 100);
}

void TDAXO_Comms::HideProgress()
{
    FProgress->End();
}

void TDAXO_Comms::AbortClicked()
{
    Abort = 1;
    emit ProgressLabel(Text("IDS_ABORTSETUP"));
    Notifier().ShowInfo(Text("IDS_ABORTSETUP") + kBreak + Text("IDS_POWERCYCLE"));
}

// --- Waits ---------------------------------------------------------------------------------

void TDAXO_Comms::WaitMs(int milliseconds)
{
    SetTimedOut(false);
    QEventLoop loop;
    QTimer::singleShot(Scaled(milliseconds), &loop, &QEventLoop::quit);
    loop.exec();
    SetTimedOut(true);
}

QByteArray TDAXO_Comms::ReadBytes(int count)
{
    SetTimedOut(false);
    auto open = [this] { return FPort && FPort->IsOpen(); };
    // A negative reply is shorter than most replies awaited; waiting on for the length of a
    // data reply would turn "locked" into "no response".
    auto negative = [&] {
        return count > 4 && FPort->BytesAvailable() >= 4 && IsNegativeReply(FPort->Peek(4));
    };
    auto done = [&] { return !open() || FPort->BytesAvailable() >= count || negative(); };
    if (!done()) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(FPort, &TSerialPortInterface::DataReady, &loop, [&] {
            if (done())
                loop.quit();
        });
        connect(FPort, &TSerialPortInterface::StateChanged, &loop, [&](bool open) {
            if (!open)
                loop.quit();
        });
        timer.start(ReplyTimeout);
        loop.exec();
    }
    if (open()) {
        if (FPort->BytesAvailable() >= count)
            return FPort->Read(count);
        if (negative())
            return FPort->Read(4);
    }
    SetTimedOut(true);
    return {};
}

void TDAXO_Comms::DrainInput()
{
    if (!FPort)
        return;
    QElapsedTimer t;
    t.start();
    while (FPort && FPort->IsOpen() && FPort->BytesToWrite() > 0 && t.elapsed() < MaxDrainMs) {
        FPort->Read(FPort->BytesAvailable());
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    while (FPort && FPort->IsOpen() && FPort->BytesAvailable() > 0 && t.elapsed() < MaxDrainMs) {
        FPort->Purge();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

bool TDAXO_Comms::SendString(const QByteArray &data)
{
    if (!FPort || !FPort->IsOpen())
        return false;
    FPort->Purge();
    if (FPort->Write(data) != data.size())
        return false;
    QElapsedTimer t;
    t.start();
    while (FPort && FPort->IsOpen() && FPort->BytesToWrite() > 0 && !Aborted() &&
           t.elapsed() < MaxWriteWaitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (FPort && FPort->BytesToWrite() > 0)
            QThread::msleep(1);
    }
    return FPort && FPort->IsOpen();
}

TDAXO_Comms::TReply TDAXO_Comms::WaitReply(int count, int &budget, bool stepEmpty)
{
    TReply reply;
    while (reply.Data.isEmpty() && budget > 0 && !Aborted()) {
        reply.Data = ReadBytes(count);
        --budget;
        if (reply.Data.isEmpty() || stepEmpty)
            StepProgress();
        if (!FPort || !FPort->IsOpen())
            break;
    }
    if (!reply.Data.isEmpty()) {
        reply.Outcome = reply.Data.size() == count ? TWait::Complete : TWait::Negative;
        if (reply.Outcome == TWait::Negative && !IsNegativeReply(reply.Data))
            reply.Outcome = TWait::Partial;
        return reply;
    }
    // Bytes that never made up a whole reply are a bad reply, not silence.
    if (FPort && FPort->IsOpen() && FPort->BytesAvailable() > 0) {
        reply.Data = FPort->ReadAll();
        reply.Outcome = TWait::Partial;
    }
    return reply;
}

// --- Exchanges -----------------------------------------------------------------------------

QByteArray TDAXO_Comms::SendCommand(uint8_t command, int frameLength, int replyLength,
                                    int waitLoops, const QByteArray &payload)
{
    TExchangeGuard guard(this);
    const QByteArray frame = ExchangeFrame(command, frameLength, true, payload);
    if (frame.isEmpty())
        return {};
    int budget = waitLoops;
    TFault fault = TFault::None;
    QByteArray faultReply;
    for (int attempt = 1; attempt <= 3 && !Aborted(); ++attempt) {
        // A retry without any wait left could only send and give up; the failure is known.
        if (attempt > 1 && budget <= 0)
            break;
        TraceFrame(frame);
        SendString(frame);
        QCoreApplication::processEvents();
        const TReply reply = WaitReply(replyLength, budget, false);
        if (reply.Outcome == TWait::Nothing) {
            if (fault != TFault::None)
                break; // silence after a bad reply: report the bad reply
            ReportNoResponse(QStringLiteral("No response"));
            return {};
        }
        faultReply = reply.Data;
        if (reply.Outcome == TWait::Partial) {
            TraceReply(QStringLiteral("Invalid Response "), reply.Data);
            fault = TFault::Incorrect;
            continue;
        }
        if (reply.Outcome == TWait::Negative) {
            TraceReply(QStringLiteral("Incorrect Response "), reply.Data);
            fault = TFault::Incorrect;
            continue;
        }
        if (!DaxoFrames::CheckCRC(reply.Data, FPolynomial)) {
            TraceReply(QStringLiteral("Checksum Error "), reply.Data);
            fault = TFault::Checksum;
            continue;
        }
        const bool ack = uint8_t(reply.Data[0]) == ReplyStart && uint8_t(reply.Data[1]) == ReplyAck;
        if (ack && replyLength <= 4) {
            TraceReply(QString(), reply.Data);
            return QByteArray(1, char(ReplyAck));
        }
        if (ack && uint8_t(reply.Data[2]) == replyLength) {
            TraceReply(QString(), reply.Data);
            return reply.Data.mid(3, replyLength - 5);
        }
        TraceReply(QStringLiteral("Incorrect Response "), reply.Data);
        fault = TFault::Incorrect;
    }
    if (!Aborted() && fault != TFault::None)
        ShowReplyError(fault == TFault::Checksum ? Text("IDS_CHECKSUM_ERROR") : Text("IDS_ERROR"),
                       QStringLiteral(" cmd = ") + QString::number(command), faultReply);
    return {};
}

QByteArray TDAXO_Comms::SendCommandEx(uint8_t command, int frameLength, int replyLength,
                                      int waitLoops, bool withTypeByte, bool showMessages,
                                      const QByteArray &payload)
{
    TExchangeGuard guard(this);
    const QByteArray frame = ExchangeFrame(command, frameLength, withTypeByte, payload);
    if (frame.isEmpty())
        return {};
    int budget = waitLoops;
    TFault fault = TFault::None;
    QByteArray faultReply;
    for (int attempt = 1; attempt <= 3 && !Aborted(); ++attempt) {
        if (attempt > 1 && budget <= 0)
            break;
        TraceFrame(frame);
        SendString(frame);
        if (replyLength == 0)
            return {};
        const TReply reply = WaitReply(replyLength, budget, false);
        if (reply.Outcome == TWait::Nothing) {
            if (fault != TFault::None)
                break;
            ReportNoResponse(QStringLiteral("No Response"), showMessages);
            return {};
        }
        faultReply = reply.Data;
        if (reply.Outcome == TWait::Negative) {
            // A well-formed refusal: the caller reads its status byte.
            TraceReply(QString(), reply.Data);
            return QByteArray(1, char(ReplyNak));
        }
        if (reply.Data.size() != replyLength) {
            TraceReply(QStringLiteral("Incorrect Response"), reply.Data);
            fault = TFault::Length;
        } else if (!DaxoFrames::CheckCRC(reply.Data, FPolynomial)) {
            TraceReply(QStringLiteral("Checksum Error"), reply.Data);
            fault = TFault::Checksum;
        } else if (uint8_t(reply.Data[0]) != ReplyStart) {
            TraceReply(QStringLiteral("Incorrect response"), reply.Data);
            fault = TFault::Incorrect;
        } else {
            TraceReply(QString(), reply.Data);
            return reply.Data.mid(1, replyLength - 3);
        }
    }
    if (!Aborted() && showMessages && fault != TFault::None) {
        const char *id = fault == TFault::Length     ? "IDS_RESPONSE_LENGTH_ERR"
                         : fault == TFault::Checksum ? "IDS_CHECKSUM_ERROR"
                                                     : nullptr;
        ShowReplyError(id ? Text(id) : IncorrectResponseText(),
                       QStringLiteral(" cmd = ") + QString::number(command), faultReply);
    }
    return {};
}
