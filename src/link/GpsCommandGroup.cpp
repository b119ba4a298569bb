// GPS-engine commands of the command layer. The logger passes the text of a pass-through
// frame to its engine and the engine's answer back unframed; after a fixed wait everything
// waiting is read and searched for the success marker of the engine's language:
//   dollar-PASH ",ACK", percent "RE", J the echo "$>" + word, UBX an ACK-ACK message.
#include "core/model/LoggerGroups.h"
#include "core/model/LoggerType.h"
#include "link/CommandLayer.h"
#include "link/ExchangeGuard.h"
#include "link/FrameBuilders.h"
#include "link/SerialPort.h"
#include "platform/Notifier.h"
#include "platform/Win1252.h"
#include "seams/SetupSeams.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <cmath>

// Only declares the category, so qCInfo below can write to lcCommand.
Q_DECLARE_LOGGING_CATEGORY(lcCommand)

namespace
{

// UBX CFG-SBAS with corrections off and on, and CFG-CFG saving the configuration.
const QByteArray kSbasOff("\xB5\x62\x06\x16\x08\x00\x00\x00\x01\x00\x00\x00\x00\x00\x25\x90", 16);
const QByteArray kSbasOn("\xB5\x62\x06\x16\x08\x00\x03\x02\x01\x00\x00\x00\x00\x00\x2A\xB6", 16);
// Sent as pass-through text by SaveGPSSettings when kind is 1.
const QByteArray kSaveConfig("\xB5\x62\x06\x09\x0C\x00\x00\x00\x00\x00\xFF\xFF\x00\x00\x00\x00"
                             "\x00\x00\x19\x80",
                             20);

// The percent language's success marker.
const QByteArray kPercentOK("RE");

// The marker MarkedStep looks for after an SBAS frame: the shared ACK prefix followed by three
// more bytes.
QByteArray SbasAck()
{
    return TDAXOCommands.AckPrefixBytes() + QByteArray("\x16\x24\x4D", 3);
}

} // namespace

// --- Helpers -------------------------------------------------------------------------------

bool TDAXO_Comms::UbxFamily() const
{
    // Only families 3 and 4 speak UBX; with no logger type the answer is false.
    const TDAXOType *type = LoggerType();
    return type && (type->LoggerFamily == 3 || type->LoggerFamily == 4);
}

bool TDAXO_Comms::JEngine() const
{
    // With no logger type the engine counts as 0, which is not a J engine.
    const TDAXOType *type = LoggerType();
    const int engine = type ? type->GPSEngine : 0;
    return engine == 2 || engine == 4 || engine == 5 || engine == 6;
}

bool TDAXO_Comms::BoardVariant() const
{
    // False when any link of the set-up chain is missing, so callers need no null checks.
    return Setup && Setup->DAXO3Setup &&
           Setup->DAXO3Setup->BoardVersion().contains(QStringLiteral("JGG100_4"));
}

// On that board, the commands written for port C are sent to port B instead. For example, "%set
// port C to NONE%set,/par/dev/ser/c/imode,none" becomes "%set port B to
// NONE%set,/par/dev/ser/b/imode,none".
QByteArray TDAXO_Comms::PortC(const QByteArray &text) const
{
    if (!BoardVariant())
        return text;
    QByteArray out = text;
    out.replace("port C", "port B");
    out.replace("/ser/c/", "/ser/b/");
    return out;
}

// For example, "$JAPP" becomes "$JAPP\r" on an SX/SL unit. Non-J text and other units are
// unchanged.
QByteArray TDAXO_Comms::JText(const QByteArray &command) const
{
    const TDAXOType *type = LoggerType();
    // The engine of the SX/SL loggers takes a J command only with its line ending.
    if (command.startsWith("$J") && type && IsSXSLUnitType(type->UnitType))
        return command + '\r';
    return command;
}

QByteArray TDAXO_Comms::ReadAllWaiting()
{
    // Drains everything waiting, so the next read starts fresh. Without an open port the result is
    // empty, and marker searches then fail.
    return FPort && FPort->IsOpen() ? FPort->ReadAll() : QByteArray();
}

void TDAXO_Comms::SendPassThrough(const QByteArray &text)
{
    // The result of SendString is not used; the step is judged only by what comes back.
    SendString(DaxoFrames::TextFrame(TDAXOCommands.GPSPassThrough, text, FPolynomial));
}

void TDAXO_Comms::ReportOutcome(bool success, const char *okId, const char *failId)
{
    if (success)
        Notifier().ShowInfo(Text(okId));
    else
        Notifier().ShowError(Text(failId));
}

// One PASH step: move the progress bar to before, send, wait 250 ms, move it to after, pump
// events, then look for ",ACK" in all bytes that have arrived since the last read.
bool TDAXO_Comms::PashStep(const QByteArray &text, int before, int after)
{
    SetProgressPosition(before);
    SendPassThrough(text);
    WaitMs(250);
    SetProgressPosition(after);
    PumpEvents();
    return ReadAllWaiting().contains(",ACK");
}

// An empty marker makes the step succeed regardless of the answer, for steps whose reply is not
// judged. The answer is still drained so it cannot satisfy a later step's search.
bool TDAXO_Comms::MarkedStep(const QByteArray &text, int waitMs, const QByteArray &marker)
{
    SetProgressPosition(25);
    SendPassThrough(text);
    SetProgressPosition(50);
    WaitMs(waitMs);
    SetProgressPosition(75);
    PumpEvents();
    const QByteArray answer = ReadAllWaiting();
    return marker.isEmpty() || answer.contains(marker);
}

QByteArray TDAXO_Comms::ResolveEscapes(const QString &text)
{
    // Converted to Windows-1252 first, so escapes are resolved on the bytes that are actually
    // sent.
    const QByteArray raw = ToWin1252(text);
    QByteArray out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        // The last character is never the start of an escape.
        if (c != '\\' || i + 1 >= raw.size()) {
            out.append(c);
            continue;
        }
        const char next = raw[i + 1];
        char resolved = 0;
        switch (next) {
        case '"':
        case '\'':
        case '?':
        case '\\':
            resolved = next;
            break;
        case 'a':
        case 'A':
            resolved = 7;
            break;
        case 'b':
        case 'B':
            resolved = 8;
            break;
        case 'f':
        case 'F':
            resolved = 12;
            break;
        case 'n':
        case 'N':
            resolved = 10;
            break;
        case 'r':
        case 'R':
            resolved = 13;
            break;
        case 't':
        case 'T':
            resolved = 9;
            break;
        case 'v':
        case 'V':
            resolved = 11;
            break;
        default:
            break;
        }
        // Each known escape maps to a nonzero byte, so 0 means unknown. The backslash is then
        // copied as is, and the following character is handled on the next pass as ordinary text:
        // "\x" stays "\x".
        if (resolved == 0) {
            out.append(c);
            continue;
        }
        out.append(resolved);
        // Skips the escape letter just consumed. For example, the text a\nb becomes the bytes a,
        // 10, b.
        ++i;
    }
    return out;
}

// --- Free text and position output --------------------------------------------------------

std::optional<QString> TDAXO_Comms::TrySendEscapedText(const QString &text, uint8_t toDevice)
{
    // A refusal returns nothing; the caller cannot tell it apart from a frame that was too long or
    // a failed send.
    TExchangeGuard guard(this);
    if (guard.Refused())
        return std::nullopt;
    // A nonzero toDevice sends a device-string frame; zero sends the text to the GPS engine.
    const uint8_t type = toDevice ? TDAXOCommands.DeviceString : TDAXOCommands.GPSPassThrough;
    const QByteArray frame = DaxoFrames::TextFrame(type, ResolveEscapes(text), FPolynomial);
    // Empty when the resolved text is longer than 251 bytes; nothing is sent then.
    if (frame.isEmpty())
        return std::nullopt;
    // Traced like every other frame, so the set-up log shows the whole exchange.
    TraceFrame(frame);
    if (!SendString(frame))
        return std::nullopt;
    WaitMs(250);
    // J engines get 1.5 s in all before the answer is read.
    if (JEngine())
        WaitMs(1250);
    PumpEvents();
    QByteArray answer = ReadAllWaiting();
    Trace(LoggerPrefix() + DaxoFrames::HexDump(answer));
    // Drops the last two bytes of the answer. An answer shorter than that becomes empty.
    answer.chop(2);
    return FromWin1252(answer);
}

QString TDAXO_Comms::SendEscapedText(const QString &text, uint8_t toDevice)
{
    // Refusal, an oversized text and a failed send all come back as an empty string, the same as
    // an empty answer.
    return TrySendEscapedText(text, toDevice).value_or(QString());
}

// The caller passes an upper-cased answer. ",ACK" confirms without touching the engine. The
// STOP/GO markers set engine 1, the "$>" and NMEA markers set the engine tied to the unit type,
// and a UBX acknowledgement sets engine 3. Returns 1 on confirmation, 0 otherwise.
uint8_t TDAXO_Comms::CheckGPSOutputReply(const QByteArray &answer, uint8_t off)
{
    TDAXOType *type = LoggerType();
    auto setEngine = [type](uint8_t engine) {
        if (type)
            type->SetGPSEngine(engine);
    };
    // Engines that answer with NMEA or J text are told apart by the unit type.
    const uint8_t byUnit = TDAXOType::SEngineFor(type ? type->UnitType : 0);
    // Upper-cased like the answer, so both sides of the search are in the same case.
    const QByteArray ubxAck = (TDAXOCommands.AckPrefixBytes() + "\x01\x0F\x38").toUpper();
    if (answer.contains(",ACK"))
        return 1;
    if (off) {
        if (answer.contains("STOP")) {
            setEngine(1);
            return 1;
        }
        if (answer.contains("$>")) {
            setEngine(byUnit);
            return 1;
        }
    } else {
        if (answer.contains("GO")) {
            setEngine(1);
            return 1;
        }
        if (answer.contains("$GPGGA") || answer.contains("$PSAT") || answer.contains("$>") ||
            answer.contains("$BIN")) {
            setEngine(byUnit);
            return 1;
        }
    }
    if (answer.contains(ubxAck)) {
        setEngine(3);
        return 1;
    }
    return 0;
}

uint8_t TDAXO_Comms::SetGPSPositionOutput(uint8_t off)
{
    TExchangeGuard guard(this);
    // On refusal, {} gives 0, the same as an unconfirmed reply.
    if (guard.Refused())
        return {};
    QByteArray answer;
    Sleep(100);
    PumpEvents();
    const QByteArray text = off ? QByteArray("$PASHS,NME,POS,A,OFF") : "$PASHS,NME,POS,A,ON";
    const QByteArray frame = DaxoFrames::TextFrame(TDAXOCommands.GPSPassThrough, text, FPolynomial);
    uint8_t confirmed = 0;
    // At most two sends. The loop ends early once confirmed or when the user aborts.
    for (int attempt = 1; attempt <= 2 && !confirmed && !Aborted(); ++attempt) {
        TraceFrame(frame);
        SendString(frame);
        // Polls up to 51 times at 50 ms, about 2.5 s, and stops as soon as the first reply byte
        // arrives.
        for (int step = 0; step < 51; ++step) {
            if (FPort && FPort->IsOpen() && FPort->BytesAvailable() > 0)
                break;
            WaitMs(50);
        }
        WaitMs(100);
        // The second attempt waits a further 1.5 s for slow engines.
        if (attempt == 2)
            WaitMs(1500);
        // The answer accumulates across attempts, so a late reply to the first send still confirms
        // on the second.
        answer += ReadAllWaiting();
        confirmed = CheckGPSOutputReply(answer.toUpper(), off);
        // One more 750 ms read before the attempt counts as failed.
        if (!confirmed) {
            WaitMs(750);
            answer += ReadAllWaiting();
            confirmed = CheckGPSOutputReply(answer.toUpper(), off);
        }
        StepProgress();
    }
    if (!confirmed) {
        qCInfo(lcCommand) << "GPS engine did not confirm position output" << (off ? "off" : "on");
        emit Beep();
    }
    Trace(LoggerPrefix() + DaxoFrames::HexDump(answer) + QStringLiteral(" - (") +
          FromWin1252(answer) + QStringLiteral(")"));
    return confirmed;
}

void TDAXO_Comms::SetGPSDynamics()
{
    TExchangeGuard guard(this);
    if (guard.Refused())
        return;
    const QByteArray frame =
        DaxoFrames::TextFrame(TDAXOCommands.GPSPassThrough, "$PASHS,DYN,6", FPolynomial);
    // Two tries of 250 ms each, stopping at the first ",ACK". The outcome is only traced, never
    // reported.
    for (int attempt = 1; attempt <= 2 && !Aborted(); ++attempt) {
        TraceFrame(frame);
        SendString(frame);
        WaitMs(250);
        const QByteArray answer = ReadAllWaiting();
        Trace(LoggerPrefix() + FromWin1252(answer));
        if (answer.contains(",ACK"))
            break;
    }
}

void TDAXO_Comms::SaveGPSSettings(uint8_t kind)
{
    TExchangeGuard guard(this);
    if (guard.Refused())
        return;
    // Kind 1 sends the UBX save frame, J engines get the $JSAVE frame, and engine 0 gets
    // "$PASHS,SAV,Y".
    const TDAXOType *type = LoggerType();
    const int engine = type ? type->GPSEngine : 0;
    QByteArray text;
    if (kind == 1)
        text = kSaveConfig;
    else if (engine == 0)
        text = "$PASHS,SAV,Y";
    const QByteArray frame =
        kind != 1 && JEngine()
            ? DaxoFrames::JSaveFrame(JText("$JSAVE").endsWith('\r'), FPolynomial)
            : DaxoFrames::TextFrame(TDAXOCommands.GPSPassThrough, text, FPolynomial);
    TraceFrame(frame);
    SendString(frame);
    // No answer is read after this wait, so any reply stays in the port for the next reader.
    Sleep(250);
    Trace(LoggerPrefix() + QStringLiteral("No Reply Required"));
    PumpEvents();
}

uint8_t TDAXO_Comms::SendPercentCommand(const QByteArray &text)
{
    TExchangeGuard guard(this);
    if (guard.Refused())
        return {};
    // Both progress moves are relative, adding 15 each, so the bar keeps climbing across the
    // chained calls in DisableDGPS and EnableRTK.
    SetProgressPosition(FProgressPosition + 15);
    SendPassThrough(text);
    WaitMs(250);
    SetProgressPosition(FProgressPosition + 15);
    PumpEvents();
    // Returns 1 when "RE" appears anywhere in the bytes that have arrived, 0 otherwise.
    return ReadAllWaiting().contains("RE") ? 1 : 0;
}

// --- Corrections ---------------------------------------------------------------------------

uint8_t TDAXO_Comms::DisableWAAS(uint8_t showMessage)
{
    TExchangeGuard guard(this);
    if (guard.Refused())
        return {};
    const TDAXOType *type = LoggerType();
    const int family = type ? type->LoggerFamily : 0;
    const int engine = type ? type->GPSEngine : 0;
    bool success = false;
    // Tried in order: a UBX family first, then the percent language (engine 1), then J engines,
    // and PASH for the rest.
    if (UbxFamily()) {
        success = MarkedStep(kSbasOff, 250, SbasAck());
    } else if (engine == 1) {
        if (family == 1 || family == 2)
            MarkedStep(PortC("%set port C to COMMAND%set,/par/dev/ser/c/imode,cmd"), 250, {});
        // The lock command gets a 2.5 s wait before its "RE" is looked for.
        success = MarkedStep("%set,lock/waas/sat,off%set,lock/waas/sat,off", 2500, kPercentOK);
    } else if (JEngine()) {
        // Correction mode 0 sets the J differential source to NONE.
        success = SetJCorrectionMode(0) == 1;
    } else {
        SetProgressPosition(10);
        SendPassThrough("$PASHS,RTC,REM,OFF");
        SetProgressPosition(20);
        // Ten waits of 250 ms, 2.5 s in all, move the bar from 20 to 70 before the single read.
        for (int i = 0; i < 10; ++i) {
            WaitMs(250);
            SetProgressPosition(FProgressPosition + 5);
        }
        success = ReadAllWaiting().contains(",ACK");
    }
    SetProgressPosition(100);
    // Called with 0 from EnableWAAS, so only the outer command shows a message.
    if (showMessage)
        ReportOutcome(success, "IDS_DGPSDISABLEOK", "IDS_DGPSDISABLEERR");
    return success ? 1 : 0;
}

void TDAXO_Comms::EnableWAAS()
{
    TExchangeGuard guard(this);
    if (guard.Refused())
        return;
    const TDAXOType *type = LoggerType();
    const int engine = type ? type->GPSEngine : 0;
    bool success = false;
    if (UbxFamily()) {
        success = MarkedStep(kSbasOn, 250, SbasAck());
    } else if (engine == 1) {
        // The percent path first runs the whole disable sequence, including its port switch. The
        // short-circuit skips the enable step when that fails.
        success = DisableWAAS(0) == 1 &&
                  MarkedStep("%set,lock/waas/sat,on%set,lock/waas/sat,on", 250, kPercentOK);
    } else if (JEngine()) {
        // Correction mode 1 sets the J differential source to WAAS.
        success = SetJCorrectionMode(1) == 1;
    } else {
        // Every step is judged and the sequence runs to its end.
        bool ok = PashStep("$PASHS,RTC,SLC,SBA", 10, 25);
        SetProgressPosition(30);
        // The step comes before "&& ok", so it is still sent after an earlier failure; the other
        // order would let && skip it.
        ok = PashStep("$PASHS,RTC,REM,ON", 35, 45) && ok;
        ok = PashStep("$PASHS,RTC,AUT,Y", 60, 75) && ok;
        SetProgressPosition(80);
        ok = PashStep("$PASHS,SBA,SAM", 80, 90) && ok;
        success = ok;
    }
    SetProgressPosition(100);
    ReportOutcome(success, "IDS_DGPSENABLEOK", "IDS_DGPSENABLEERR");
}

void TDAXO_Comms::EnableBaseStation(int mode)
{
    TExchangeGuard guard(this);
    if (guard.Refused())
        return;
    const TDAXOType *type = LoggerType();
    const int family = type ? type->LoggerFamily : 0;
    bool success = false;
    if (family == 1 || family == 2 || family == 6) {
        const QByteArray steps[] = {
            "%set port B to NONE%set,/par/dev/ser/b/imode,none",
            PortC("%set port C to NONE%set,/par/dev/ser/c/imode,none"),
            PortC("%set port C to RTCM%set,/par/dev/ser/c/imode,rtcm"),
            "%set DGPS on%set,/par/pos/mode/cur,cd",
            "%set baud to 115200%set,/par/dev/ser/b/rate,115200",
        };
        success = true;
        for (const QByteArray &step : steps) {
            // The percent steps stop at the first one lacking "RE"; later steps are not sent.
            if (!MarkedStep(step, 250, kPercentOK)) {
                success = false;
                break;
            }
        }
    } else if (JEngine()) {
        // Mode 0 maps to J correction mode 2 (source OTHER); any other mode maps to 3 (RTK).
        success = SetJCorrectionMode(mode == 0 ? 2 : 3) == 1;
    } else {
        bool ok = PashStep("$PASHS,RTC,REM,B", 10, 25);
        SetProgressPosition(30);
        ok = PashStep("$PASHS,RTC,AUT,Y", 35, 45) && ok;
        ok = PashStep("$PASHS,SPD,B,9", 60, 75) && ok;
        SetProgressPosition(80);
        ok = PashStep("$PASHS,SAV,Y", 80, 90) && ok;
        success = ok;
    }
    SetProgressPosition(100);
    // Only a mode other than 0 picks an edition-specific message; edition 3 has its own text.
    const char *failId = mode == 0       ? "IDS_BASESTATIONENABLEERR"
                         : FEdition == 3 ? "IDS_QORBASESTATIONMODEERR"
                                         : "IDS_BASESTATIONMODEERR";
    ReportOutcome(success, "IDS_BASESTATIONENABLEOK", failId);
}

uint8_t TDAXO_Comms::DisableDGPS(uint8_t showMessage)
{
    TExchangeGuard guard(this);
    if (guard.Refused())
        return {};
    // Each nested SendPercentCommand opens its own guard, which is allowed because it does not run
    // inside one of this exchange's waits. The && chain stops at the first command without "RE".
    const bool success =
        SendPercentCommand("%set port B to COMMAND%set,/par/dev/ser/b/imode,cmd") &&
        SendPercentCommand("%set,lock/waas/sat,off%set,lock/waas/sat,off") &&
        SendPercentCommand("%%set,/par/pos/mode/cur,cd");
    SetProgressPosition(100);
    if (showMessage)
        ReportOutcome(success, "IDS_DGPSDISABLEOK", "IDS_DGPSDISABLEERR");
    return success ? 1 : 0;
}

void TDAXO_Comms::EnableDGPS()
{
    TExchangeGuard guard(this);
    if (guard.Refused())
        return;
    // The disable sequence runs silently first. The enable commands are sent only if all of it
    // succeeded.
    const bool success = DisableDGPS(0) &&
                         SendPercentCommand("%set,lock/waas/sat,on%set,lock/waas/sat,on") &&
                         SendPercentCommand("%%set,/par/pos/mode/cur,cd");
    SetProgressPosition(100);
    ReportOutcome(success, "IDS_DGPSENABLEOK", "IDS_DGPSENABLEERR");
}

void TDAXO_Comms::EnableRTK(uint8_t mode)
{
    TExchangeGuard guard(this);
    if (guard.Refused())
        return;
    // Sent for every mode, including the ones that return without a message below.
    bool success = SendPercentCommand("%Set to extrapolate data%set,/par/pos/pd/mode,extrap");
    if (mode == 2) {
        success = success &&
                  SendPercentCommand("%Set Port B to RTCM%set,/par/dev/ser/b/imode,rtcm") &&
                  SendPercentCommand("%Set GPS to RTK Fixed%set,/par/pos/mode/cur,cd");
    } else if (mode == 3) {
        success = success &&
                  SendPercentCommand("%Set Port B to RTK%set,/par/dev/ser/b/imode,jps") &&
                  SendPercentCommand("%Set GPS to RTK Fixed%set,/par/pos/mode/cur,pd");
    } else {
        // Any mode other than 2 or 3 ends here with no final progress step and no message, after
        // the extrapolation command has already gone out.
        return;
    }
    SetProgressPosition(100);
    ReportOutcome(success, "IDS_BASESTATIONENABLEOK", "IDS_BASESTATIONENABLEERR");
}

void TDAXO_Comms::DisableKalmanFilter()
{
    TExchangeGuard guard(this);
    if (guard.Refused())
        return;
    const bool success = PashStep("$PASHS,KFP,OFF", 25, 75);
    SetProgressPosition(100);
    // Both outcomes use ShowInfo; only the text differs.
    Notifier().ShowInfo(Text(success ? "IDS_DISABLEKALMANOK" : "IDS_DISABLEKALMANERR"));
}

void TDAXO_Comms::EnableKalmanFilter()
{
    TExchangeGuard guard(this);
    if (guard.Refused())
        return;
    // The FDE step is sent only after the first step is acknowledged.
    bool success = PashStep("$PASHS,KFP,ON", 20, 40);
    if (success) {
        // Four 250 ms waits move the bar from 40 to 80, and the next step starts from wherever the
        // bar is.
        for (int i = 0; i < 4; ++i) {
            WaitMs(250);
            SetProgressPosition(FProgressPosition + 10);
        }
        success = PashStep("$PASHS,KFP,FDE,95", FProgressPosition, 90);
    }
    Notifier().ShowInfo(Text(success ? "IDS_ENABLEKALMANOK" : "IDS_ENABLEKALMANERR"));
}

std::optional<int> TDAXO_Comms::TransferSMISettings(uint8_t read, int value)
{
    TExchangeGuard guard(this);
    if (guard.Refused())
        return std::nullopt;
    const TDAXOType *type = LoggerType();
    const int family = type ? type->LoggerFamily : 0;
    QByteArray text;
    // Families 1 and 2 use the percent language and family 0 uses PASH. Any other family leaves
    // the text empty.
    if (family == 1 || family == 2)
        text = read ? QByteArray("%%print,raw/dopp/smi")
                    : QByteArray("%%set,raw/dopp/smi,") + QByteArray::number(value);
    else if (family == 0)
        text = read ? QByteArray("$PASHQ,DAP")
                    : QByteArray("$PASHS,DAP,0.") + QByteArray::number(value);
    Trace(QString());
    Trace(read ? QStringLiteral("Get SMI Settings From GPS Engine")
               : QStringLiteral("Set SMI Settings In GPS Engine"));
    const QByteArray frame = DaxoFrames::TextFrame(TDAXOCommands.GPSPassThrough, text, FPolynomial);
    TraceFrame(frame);
    SendString(frame);
    WaitMs(250);
    PumpEvents();
    const QByteArray answer = ReadAllWaiting();
    Trace(LoggerPrefix() + FromWin1252(answer));
    // "RE" is the success test for both languages.
    if (!answer.contains("RE")) {
        Notifier().ShowError(Text(read ? "IDS_SMIREADERR" : "IDS_SMIWRITEERR"));
        return std::nullopt;
    }
    if (!read)
        return value;
    // The value stands between the ninth character and the last twelve.
    const qsizetype length = answer.size() - 12 - 8;
    if (length <= 0)
        return 0;
    bool ok = false;
    const double number = QString::fromLatin1(answer.mid(8, length)).trimmed().toDouble(&ok);
    // Only finite values within ±2e9 are converted, keeping int() in range. int() then truncates
    // toward zero.
    if (!ok || !std::isfinite(number) || std::fabs(number) > 2e9)
        return 0;
    return int(number);
}

// --- J-language corrections ----------------------------------------------------------------

QStringList TDAXO_Comms::QueryJApplications()
{
    // No guard of its own: SendEscapedText opens one, and a refusal yields an empty list.
    SetProgressPosition(FProgressPosition + 10);
    const QString answer = SendEscapedText(QString::fromLatin1(JText("$JAPP")), 0);
    // 7 is the length of "$>JAPP,", so the list starts right after the prefix.
    const qsizetype at = answer.indexOf(QStringLiteral("$>JAPP,"));
    if (at < 0)
        return {};
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    // The list's order matters: SetJCorrectionMode acts only on the first or second entry.
    return answer.mid(at + 7).split(separators, Qt::SkipEmptyParts);
}

bool TDAXO_Comms::SetJDifferential(const QString &source)
{
    SetProgressPosition(FProgressPosition + 10);
    // An empty source skips the set and only queries. Because every string starts with an empty
    // one, the result is then true whenever "$>JDIFF," is seen.
    if (!source.isEmpty()) {
        SendEscapedText(FromWin1252(JText("$JDIFF," + ToWin1252(source))), 0);
        Sleep(50);
        PumpEvents();
    }
    const QString answer = SendEscapedText(QString::fromLatin1(JText("$JDIFF")), 0);
    SetProgressPosition(FProgressPosition + 10);
    const qsizetype at = answer.indexOf(QStringLiteral("$>JDIFF,"));
    // 8 is the length of "$>JDIFF,". The reported source must begin with the one requested.
    return at >= 0 && answer.mid(at + 8).startsWith(source);
}

uint8_t TDAXO_Comms::SetJCorrectionMode(uint8_t mode)
{
    TExchangeGuard guard(this);
    if (guard.Refused())
        return {};
    // Modes above 3 fail without sending anything.
    if (mode > 3)
        return 0;
    SetProgressPosition(FProgressPosition + 10);
    const QStringList apps = QueryJApplications();
    // No applications means no answer or a refused exchange, so nothing further is sent.
    if (apps.isEmpty())
        return 0;
    const TDAXOType *type = LoggerType();
    const int unitType = type ? type->UnitType : 0;
    QString wanted;
    QString source;
    if (mode == 3) {
        wanted = apps.contains(QStringLiteral("LOCROV")) ? QStringLiteral("LOCROV")
                                                         : QStringLiteral("LOCDIF");
        source = QStringLiteral("RTK");
    } else {
        wanted = QStringLiteral("WAAS");
        source = mode == 0   ? QStringLiteral("NONE")
                 : mode == 1 ? QStringLiteral("WAAS")
                             : QStringLiteral("OTHER");
        // Some unit types without WAAS fall back to ATTITUD1, or ATTITUD2 when ATTITUD1 is absent.
        if (!apps.contains(wanted) && (unitType == 36 || unitType == 58 || unitType == 41))
            wanted = apps.contains(QStringLiteral("ATTITUD1")) ? QStringLiteral("ATTITUD1")
                                                               : QStringLiteral("ATTITUD2");
    }
    SetProgressPosition(20);
    // A wanted application missing from the list gives -1, and the mode fails with nothing sent.
    const qsizetype position = apps.indexOf(wanted);
    bool success = false;
    // Already first in the list: only the differential source is set.
    if (position == 0) {
        success = SetJDifferential(source);
    } else if (position == 1) {
        // Second in the list: send $JAPP,OTHER, turn position output off, then poll until the
        // wanted application is listed first before setting the source.
        SendEscapedText(QString::fromLatin1(JText("$JAPP,OTHER")), 0);
        Sleep(1000);
        PumpEvents();
        SetProgressPosition(FProgressPosition + 10);
        SetGPSPositionOutput(1);
        SetJDifferential(QString());
        bool first = false;
        // Up to 40 polls about 100 ms apart, each advancing the bar by 1.
        for (int i = 0; i < 40 && !first; ++i) {
            const QStringList now = QueryJApplications();
            first = !now.isEmpty() && now.first() == wanted;
            if (first)
                break;
            Sleep(100);
            SetProgressPosition(FProgressPosition + 1);
        }
        success = first && SetJDifferential(source);
    }
    // The age setting is sent only after success, and its answer is not checked.
    if (success)
        SendEscapedText(QString::fromLatin1(JText("$JAGE,30")), 0);
    return success ? 1 : 0;
}
