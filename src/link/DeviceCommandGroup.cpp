// Logger memory and device commands of the command layer: block read and write with the
// write-lock handshake, quiet and noise, identity, memory card, RAM test, clock, module-bus
// scan, GPS cold start and CAN re-initialisation.
#include "core/model/HardwareTypes.h"
#include "core/model/LoggerType.h"
#include "link/CommandLayer.h"
#include "link/ExchangeGuard.h"
#include "link/FrameBuilders.h"
#include "link/SerialPort.h"
#include "platform/Notifier.h"
#include "platform/Progress.h"

#include <QCoreApplication>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCommand)

namespace
{
// Puts the two message texts of one error box on separate lines.
const QString kGroupBreak = QStringLiteral("\n");

// True only when the reply holds at least two bytes matching first and second in that order, so a
// one-byte or empty reply never matches.
bool StartsWith(const QByteArray &reply, uint8_t first, uint8_t second)
{
    return reply.size() >= 2 && uint8_t(reply[0]) == first && uint8_t(reply[1]) == second;
}
} // namespace

// --- Block transfers -----------------------------------------------------------------------

int TDAXO_Comms::ReadBlockReplies(int replyLength, std::optional<uint8_t> countByte,
                                  bool showLocked, QByteArray &data)
{
    // The guard refuses the call while another exchange is waiting. The refusal returns 0,
    // "nothing", so the caller sees neither success nor a failure message.
    TExchangeGuard guard(this);
    if (guard.Refused())
        return 0;
    // Only ReadBlockReply passes a count byte, so upload is true for a block read whose reply
    // carries data. ReadBlockStatus passes none when it judges a write's plain status reply.
    const bool upload = countByte.has_value();
    const QString where = upload ? QStringLiteral(" Upload") : QStringLiteral(" Download");
    // code keeps the judgement of the latest bad reply: 0 while none was read, 3 for an incorrect
    // or partial reply, 4 for a checksum error. last keeps that reply for the error box.
    int code = 0;
    QByteArray last;
    for (int pass = 1; pass <= 3; ++pass) {
        // The frame is not sent again: each pass reads a further reply from the line, and a
        // pass that finds none after a bad reply reports that bad reply.
        int budget = 3;
        // Each pass gets a fresh budget of three waits and steps no progress on empty waits.
        const TReply reply = WaitReply(replyLength, budget, false);
        // On silence, an abort returns the code so far. A bad reply already read ends the loop and
        // is reported below. Silence on the first pass is reported as no response (5).
        if (reply.Outcome == TWait::Nothing) {
            if (Aborted())
                return code;
            if (code != 0)
                break;
            ReportNoResponse(QStringLiteral("No response"));
            return 5;
        }
        last = reply.Data;
        // The negative reply is judged before partial and CRC, because WaitReply ends early on it.
        // Returning 2 at once lets WriteMemory and ReadMemory run the unlock handshake.
        if (IsNegativeReply(reply.Data)) {
            TraceReply(QStringLiteral("Locked"), reply.Data);
            if (showLocked && !Aborted())
                Notifier().ShowError(Text("IDS_LOCKED") + where);
            return 2;
        }
        // A partial reply is not judged by CRC; the next pass reads a further reply instead of
        // sending the frame again.
        if (reply.Outcome == TWait::Partial) {
            TraceReply(QStringLiteral("Invalid Response"), reply.Data);
            code = 3;
            continue;
        }
        if (!DaxoFrames::CheckCRC(reply.Data, FPolynomial)) {
            TraceReply(QStringLiteral("Checksum Error"), reply.Data);
            code = 4;
            continue;
        }
        // A data reply repeats the count byte as it was sent (0 for 256 bytes).
        if (StartsWith(reply.Data, ReplyStart, ReplyAck) &&
            (!upload || uint8_t(reply.Data[2]) == *countByte)) {
            TraceReply(QString(), reply.Data);
            if (upload)
                data = reply.Data.mid(3, replyLength - 5);
            return 1;
        }
        // For a write's status reply, an unexpected but well-formed reply seen after an abort ends
        // quietly with 0.
        if (!upload && Aborted())
            return 0;
        TraceReply(QStringLiteral("Invalid Response"), reply.Data);
        code = 3;
    }
    // After three bad passes the box uses the checksum head only if the last bad judgement was 4.
    // Example: checksum on pass 1, then partial on pass 2, shows the incorrect-response text.
    if (!Aborted() && code != 0)
        ShowReplyError(code == 4 ? Text("IDS_CHECKSUM_ERROR") : IncorrectResponseText(),
                       where + QLatin1Char(' '), last);
    return code;
}

// Keeps 1 and 2, turns no response (5) and any abort into 0, and passes 3 and 4 on.
int TDAXO_Comms::ReadBlockStatus(int replyLength, bool showLocked)
{
    QByteArray unused;
    const int code = ReadBlockReplies(replyLength, std::nullopt, showLocked, unused);
    if (code == 1 || code == 2)
        return code;
    // Silence and an abort both end as "no complete reply".
    return code == 5 || Aborted() ? 0 : code;
}

QByteArray TDAXO_Comms::ReadBlockReply(int count, bool showLocked, int &status)
{
    QByteArray data;
    // The reply is count + 5 bytes long; the count byte wraps, so 256 is sent as 0 and matched as
    // 0.
    status = ReadBlockReplies(count + 5, uint8_t(count & 0xFF), showLocked, data);
    return status == 1 ? data : QByteArray();
}

// Quiet mode, seed, then key; any failing step ends the handshake. A seed of 0 is GetUnlockSeed's
// failure value.
bool TDAXO_Comms::Unlock()
{
    if (!SetCommandMode(1))
        return false;
    const uint16_t seed = GetUnlockSeed();
    if (seed == 0)
        return false;
    return SendUnlockKey(seed) == 1;
}

// Sends one block and judges its status. Only a locked reply leads to the unlock handshake and one
// more send of the same frame, now with showLocked set so a second lock is reported.
uint8_t TDAXO_Comms::WriteMemory(const QByteArray &address, const QByteArray &data, int count)
{
    TExchangeGuard guard(this);
    if (guard.Refused())
        return {};
    const auto start = DaxoFrames::AddressFromBytes(address);
    // Invalid arguments return 0 with only a log warning, no box. Only the first count bytes of
    // data are sent.
    if (!start || count < 1 || count > MaxBlockSize || data.size() < count) {
        qCWarning(lcCommand) << "block write refused: address" << address.toHex() << "count"
                             << count << "of" << data.size();
        return 0;
    }
    const QByteArray frame = DaxoFrames::BlockWriteFrame(*start, data.left(count), FPolynomial);
    TraceFrame(frame);
    SendString(frame);
    const int status = ReadBlockStatus(4, false);
    if (status == 1)
        return 1;
    // Checksum, incorrect, silence or abort end here as 0 without unlocking.
    if (status != 2 || Aborted())
        return 0;
    if (!Unlock())
        return 0;
    TraceFrame(frame);
    SendString(frame);
    return ReadBlockStatus(4, true) == 1 ? 1 : 0;
}

// Same shape as WriteMemory. On any result but locked, the data of the first read is returned,
// which is empty on failure.
QByteArray TDAXO_Comms::ReadMemory(const QByteArray &address, int count)
{
    TExchangeGuard guard(this);
    if (guard.Refused())
        return {};
    const auto start = DaxoFrames::AddressFromBytes(address);
    if (!start || count < 1 || count > MaxBlockSize) {
        qCWarning(lcCommand) << "block read refused: address" << address.toHex() << "count"
                             << count;
        return {};
    }
    const QByteArray frame = DaxoFrames::BlockReadFrame(*start, count, FPolynomial);
    TraceFrame(frame);
    SendString(frame);
    int status = 0;
    QByteArray data = ReadBlockReply(count, false, status);
    if (status != 2 || Aborted())
        return data;
    if (!Unlock())
        return {};
    TraceFrame(frame);
    SendString(frame);
    return ReadBlockReply(count, true, status);
}

// --- Quiet and noise -----------------------------------------------------------------------

uint8_t TDAXO_Comms::SetCommandMode(uint8_t quiet)
{
    // Quiet sends 0xFF, noise 0x00. Success is judged by the line, not by a reply: up to five
    // attempts, each stepping the progress bar.
    TExchangeGuard guard(this);
    if (guard.Refused())
        return {};
    const QByteArray frame = DaxoFrames::CommandFrame(
        TDAXOCommands.QuietNoise, QByteArray(1, char(quiet ? 0xFF : 0x00)), FPolynomial);
    bool success = false;
    for (int attempt = 1; attempt <= 5 && !success && !Aborted(); ++attempt) {
        TraceFrame(frame);
        SendString(frame);
        // Waits 50 ms, then drains what is already in flight. The 300 ms that follow show whether
        // the logger still streams.
        WaitMs(50);
        PumpEvents();
        DrainInput();
        PumpEvents();
        WaitMs(300);
        PumpEvents();
        const qint64 waiting = FPort && FPort->IsOpen() ? FPort->BytesAvailable() : 0;
        // Quiet succeeds when the open port has nothing waiting after the 300 ms. The explicit
        // open check stops a closed port, which also reads 0 bytes, from passing as quiet. Noise
        // succeeds when any byte arrived.
        success = quiet ? (FPort && FPort->IsOpen() && waiting == 0) : waiting > 0;
        StepProgress();
    }
    if (success) {
        Trace(LoggerPrefix() + QStringLiteral("OK"));
        return 1;
    }
    if (Aborted())
        return 0;
    if (quiet) {
        Notifier().ShowError(Text("IDS_QUIET_FAIL") + kGroupBreak + Text("IDS_REMOVE_CF"));
        Trace(LoggerPrefix() + QStringLiteral("FAIL"));
        return 0;
    }
    const TDAXOType *type = LoggerType();
    const int family = type ? type->LoggerFamily : 0;
    const int unitType = type ? type->UnitType : 0;
    // These loggers do not stream on their own after set-up.
    if (family == 2 || family == 5 || family == 6 || family == 9 || unitType == 50) {
        Trace(LoggerPrefix() + QStringLiteral("OK"));
        return 1;
    }
    // A USB logger is polled up to 25 times, 300 ms apiece. The first byte seen returns 1 without
    // tracing "OK".
    if (IsUSBLogger(unitType)) {
        // A USB logger may take a while to come back after set-up.
        for (int i = 0; i < 25 && !Aborted(); ++i) {
            WaitMs(300);
            if (FPort && FPort->IsOpen() && FPort->BytesAvailable() > 0)
                return 1;
        }
    }
    if (!Aborted()) {
        Notifier().ShowError(Text("IDS_NOISE_FAIL") + kGroupBreak + Text("IDS_POWERCYCLE"));
        Trace(LoggerPrefix() + QStringLiteral("FAIL"));
    }
    return 0;
}

// --- Memory card ---------------------------------------------------------------------------

uint8_t TDAXO_Comms::CloseCFCard(uint8_t close)
{
    TExchangeGuard guard(this);
    if (guard.Refused())
        return {};
    // Close sends 0xFF, open 0x00. The reply is either a good acknowledgement followed by a
    // separate 4-byte status, or the status itself.
    const QByteArray frame = DaxoFrames::CommandFrame(
        TDAXOCommands.CloseCard, QByteArray(1, char(close ? 0xFF : 0x00)), FPolynomial);
    TraceFrame(frame);
    SendString(frame);
    const QByteArray first = ReadBytes(4);
    StepProgress();
    // A missing reply is shown as an information box, not an error box.
    if (first.isEmpty()) {
        Trace(LoggerPrefix() + QStringLiteral("No reply to close CF"));
        if (!Aborted())
            Notifier().ShowInfo(NoResponseText());
        return 0;
    }
    QByteArray judged = first;
    QString dumps = DaxoFrames::HexDump(first);
    if (StartsWith(first, ReplyStart, ReplyAck) && DaxoFrames::CheckCRC(first, FPolynomial)) {
        // The status after the acknowledgement gets two reads of 4 bytes before it counts as
        // missing.
        QByteArray status = ReadBytes(4);
        if (status.isEmpty())
            status = ReadBytes(4);
        if (status.isEmpty()) {
            Trace(LoggerPrefix() + QStringLiteral("No reply") + dumps);
            if (!Aborted())
                Notifier().ShowInfo(NoResponseText());
            return 0;
        }
        judged = status;
        dumps += DaxoFrames::HexDump(status);
    }
    Trace(LoggerPrefix() + dumps);
    if (!DaxoFrames::CheckCRC(judged, FPolynomial)) {
        if (!Aborted())
            Notifier().ShowError(Text("IDS_CHECKSUM_ERROR") + kGroupBreak + dumps);
        return 0;
    }
    // Status byte 1 gives 1 only when opening; 2 always gives 1; 3 and 4 give 1 only when closing.
    // Example: close = 1 with status 1 returns 0.
    switch (uint8_t(judged[1])) {
    case 1:
        return uint8_t(1 - (close ? 1 : 0));
    case 2:
        return 1;
    case 3:
    case 4:
        return close ? 1 : 0;
    default:
        return 0;
    }
}

uint8_t TDAXO_Comms::DetectCFCard(QString &text)
{
    TExchangeGuard guard(this);
    if (guard.Refused())
        return {};
    // Card presence is bit 0 of the status byte that SendCommandEx returns.
    auto query = [this] {
        const QByteArray reply =
            SendCommandEx(TDAXOCommands.CardDetect, 5, 5, 2, true, true, QByteArray());
        return reply.size() >= 2 && (uint8_t(reply[1]) & 0x01) != 0;
    };
    auto insertAndCheck = [&] {
        Notifier().ShowInfo(Text("IDS_INSERTCF"));
        Sleep(1500);
        if (query()) {
            text = QStringLiteral("Card fitted");
            return uint8_t(1);
        }
        text = QStringLiteral("Error, unable to detect card");
        return uint8_t(0);
    };
    // With no card, the user is asked to insert one. With a card, the user is asked to remove it,
    // and then to insert it again. The result is 1 whenever a card is seen at the end, even when
    // removal failed.
    if (!query())
        return insertAndCheck();
    Notifier().ShowInfo(Text("IDS_REMOVECF"));
    Sleep(1500);
    if (query()) {
        text = QStringLiteral("Error, unable to detect card removal");
        return 1;
    }
    return insertAndCheck();
}

// --- Identity and write lock ---------------------------------------------------------------

QString TDAXO_Comms::GetSerialNumber()
{
    TExchangeGuard guard(this);
    if (guard.Refused())
        return {};
    const QByteArray frame =
        DaxoFrames::CommandFrame(TDAXOCommands.Identity, QByteArray(), FPolynomial);
    QString text;
    enum class TIdFault { None, Checksum, Error } fault = TIdFault::None;
    QByteArray last;
    bool silent = false;
    // Up to three attempts, each sending the frame up to three times until 12 bytes arrive, so up
    // to nine sends. Each send steps the progress bar.
    for (int attempt = 1; attempt <= 3 && text.isEmpty() && !Aborted(); ++attempt) {
        TraceFrame(frame);
        QByteArray reply;
        for (int i = 0; i < 3 && reply.isEmpty() && !Aborted(); ++i) {
            SendString(frame);
            Sleep(10);
            reply = ReadBytes(12);
            StepProgress();
        }
        if (reply.isEmpty() && FPort && FPort->IsOpen() && FPort->BytesAvailable() > 0)
            reply = FPort->ReadAll(); // a short reply is a wrong reply, not silence
        if (reply.isEmpty()) {
            // Silence after a bad reply reports that reply below. Silence first reports no
            // response and suppresses the detail box.
            if (fault == TIdFault::None) {
                ReportNoResponse(QStringLiteral("No response"));
                silent = true;
            }
            break;
        }
        last = reply;
        // A valid identity reply is exactly 12 bytes with ReplyStart and second byte 0x01 or 0x08.
        // Its bytes 2 to 9, with zero bytes dropped, form the text.
        const bool goodStart = reply.size() == 12 && uint8_t(reply[0]) == ReplyStart &&
                               (uint8_t(reply[1]) == 0x01 || uint8_t(reply[1]) == 0x08);
        if (goodStart && DaxoFrames::CheckCRC(reply, FPolynomial)) {
            TraceReply(QString(), reply);
            const QByteArray identity = reply.mid(2, 8);
            for (char c : identity) {
                if (c != 0)
                    text.append(QChar(uint8_t(c)));
            }
            break;
        }
        if (goodStart) {
            TraceReply(QStringLiteral("Checksum Error "), reply);
            fault = TIdFault::Checksum;
        } else {
            TraceReply(QStringLiteral("Error "), reply);
            fault = TIdFault::Error;
        }
    }
    // Unless aborted, a failed read always ends with IDS_NOSERIAL, preceded by the detail box when
    // a bad reply was the last fault.
    if (text.isEmpty() && !Aborted()) {
        if (!silent && fault != TIdFault::None) {
            const QString head =
                fault == TIdFault::Checksum ? Text("IDS_CHECKSUM_ERROR") : Text("IDS_ERROR");
            ShowReplyError(head, QStringLiteral(" Get Serial = "), last);
        }
        Notifier().ShowError(Text("IDS_NOSERIAL"));
    }
    return text;
}

uint16_t TDAXO_Comms::GetUnlockSeed()
{
    // Sent without the type byte. The result is the status byte followed by the seed, most
    // significant byte first. Example: 01 12 34 gives 0x1234.
    const QByteArray reply =
        SendCommandEx(TDAXOCommands.SeedRequest, 4, 6, 3, false, true, QByteArray());
    if (reply.size() >= 3 && uint8_t(reply[0]) == 1)
        return uint16_t((uint8_t(reply[1]) << 8) | uint8_t(reply[2]));
    // An empty reply has had its message; a refusal has not.
    if (!reply.isEmpty() && !Aborted())
        Notifier().ShowError(Text("IDS_UNLOCKFAIL"));
    return 0;
}

uint8_t TDAXO_Comms::SendUnlockKey(uint16_t seed)
{
    TExchangeGuard guard(this);
    if (guard.Refused())
        return {};
    // The key, derived from the seed by WriteLockKey, goes out most significant byte first.
    const uint16_t key = WriteLockKey(seed);
    QByteArray payload;
    payload.append(char(key >> 8));
    payload.append(char(key & 0xFF));
    const QByteArray frame = DaxoFrames::BareFrame(TDAXOCommands.KeyAnswer, payload, FPolynomial);
    enum class TKeyFault { None, Checksum, Refused } fault = TKeyFault::None;
    QByteArray last;
    for (int attempt = 1; attempt <= 3 && !Aborted(); ++attempt) {
        TraceFrame(frame);
        SendString(frame);
        int budget = 3;
        // Progress steps on each empty wait here.
        const TReply reply = WaitReply(4, budget, true);
        if (reply.Outcome == TWait::Nothing) {
            if (fault != TKeyFault::None)
                break;
            ReportNoResponse(QStringLiteral("No Response"));
            return 0;
        }
        last = reply.Data;
        // A wrong size or CRC counts as a checksum fault. A good reply whose byte 1 is not 1 is a
        // refusal. Both send the frame again, up to three attempts, and a later silence reports
        // the fault rather than no response.
        if (reply.Data.size() != 4 || !DaxoFrames::CheckCRC(reply.Data, FPolynomial)) {
            TraceReply(QStringLiteral("Checksum Error "), reply.Data);
            fault = TKeyFault::Checksum;
            continue;
        }
        if (uint8_t(reply.Data[1]) != 1) {
            TraceReply(QStringLiteral("Unlock Fail "), reply.Data);
            fault = TKeyFault::Refused;
            continue;
        }
        TraceReply(QString(), reply.Data);
        return 1;
    }
    if (!Aborted()) {
        if (fault == TKeyFault::Checksum)
            ShowReplyError(Text("IDS_CHECKSUM_ERROR"), QStringLiteral(" Unlock"), last);
        else if (fault == TKeyFault::Refused)
            Notifier().ShowError(Text("IDS_UNLOCKFAIL"));
    }
    return 0;
}

// --- Tests and small commands --------------------------------------------------------------

QByteArray TDAXO_Comms::RunRAMTest()
{
    TExchangeGuard guard(this);
    if (guard.Refused())
        return {};
    ShowProgress();
    emit ProgressLabel(Text("IDS_RAMTEST"));
    // The bar gets 22 steps, matching the 22 waits the exchange may step.
    FProgress->Begin(Text("IDS_RAMTEST"), 22);
    const QByteArray reply =
        SendCommandEx(TDAXOCommands.RAMTest, 5, 4, 22, true, true, QByteArray());
    // The follow-up frame is sent whatever the test returned, and its reply is not read.
    SendString(DaxoFrames::CommandFrame(TDAXOCommands.AfterRAMTest, QByteArray(), FPolynomial));
    Sleep(100);
    PumpEvents();
    HideProgress();
    // The first byte of the result, the status byte, or empty when the exchange failed.
    return reply.left(1);
}

void TDAXO_Comms::SetRealTimeClock(const QByteArray &data)
{
    TExchangeGuard guard(this);
    if (guard.Refused())
        return;
    // Any other size is dropped silently, with no frame sent.
    if (data.size() != 5)
        return;
    // The logger takes its clock without a word: there is no reply to wait for, and waiting
    // for one would report every clock set as failed. A frame that never went out (the logger
    // unplugged) set nothing, and is not reported as set.
    if (!SendString(DaxoFrames::ClockFrame(data, FPolynomial))) {
        ReportNoResponse(QStringLiteral("No response"));
        return;
    }
    Sleep(500);
    PumpEvents();
    // Edition 3 shows its own confirmation text.
    Notifier().ShowInfo(Text(FEdition == 3 ? "IDS_QORBOX_RTCSET" : "IDS_RTCSET"));
}

uint8_t TDAXO_Comms::ScanCAN()
{
    // SendCommand reduces a plain acknowledgement to one byte, which is compared with ReplyAck.
    const QByteArray reply = SendCommand(TDAXOCommands.ScanBus, 5, 4, 5, QByteArray());
    if (reply == QByteArray(1, char(ReplyAck)))
        return 1;
    if (!Aborted())
        Notifier().ShowError(Text("IDS_SCANCAN_FAIL"));
    return 0;
}

void TDAXO_Comms::SendColdStart()
{
    TExchangeGuard guard(this);
    if (guard.Refused())
        return;
    if (!FPort)
        return;
    // A closed port is opened just for this frame, given 500 ms, and closed again, so the port
    // ends in the state it started in. The port is checked again before closing, since the
    // QPointer may have been cleared during the waits.
    const bool wasClosed = !FPort->IsOpen();
    if (wasClosed) {
        if (!FPort->Open(FPort->PortName()))
            return;
        Sleep(500);
    }
    // No reply is read and the send result is not checked.
    SendString(DaxoFrames::CommandFrame(TDAXOCommands.ColdStart, QByteArray(), FPolynomial));
    if (wasClosed && FPort) {
        FPort->Close();
        Sleep(500);
    }
}

bool TDAXO_Comms::ReinitialiseCAN()
{
    // Messages are off in the exchange, so a failure shows only the one IDS_REINITCAN_ERR box;
    // success needs status byte 1.
    const QByteArray reply =
        SendCommandEx(TDAXOCommands.ReinitialiseCAN, 5, 4, 3, true, false, QByteArray());
    if (!reply.isEmpty() && uint8_t(reply[0]) == 1)
        return true;
    Notifier().ShowError(Text("IDS_REINITCAN_ERR"));
    return false;
}
