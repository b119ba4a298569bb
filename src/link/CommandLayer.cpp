// The transport of the command layer: frames, waits, reply judging, retries, tracing.
#include "link/CommandLayer.h"

#include "core/model/GlobalVariables.h"
#include "link/ExchangeGuard.h"
#include "link/FrameBuilders.h"
#include "link/LiveValues.h"
#include "link/SerialPort.h"
#include "platform/Notifier.h"
#include "platform/Progress.h"
#include "platform/Translations.h"
#include "seams/SetupSeams.h"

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

// Messages of the device link in four languages. They are registered under "TDAXO_Comms", the
// context Text passes to Tr.
const TTranslationEntry kCommsTexts[] = {
    {"IDS_NORESPONSE", "No response from DAXO", "Pas de réponse du DAXO", "Keine Antwort vom DAXO",
     "Nessuna risposta dal DAXO"},
    {"IDS_QORNORESPONSE", "No response from QOR Box", "Pas de réponse de la QOR Box",
     "Keine Antwort von der QOR Box", "Nessuna risposta dalla QOR Box"},
    {"IDS_ERROR", "Error", "Erreur", "Fehler", "Errore"},
    {"IDS_CHECKSUM_ERROR", "Checksum Error", "Erreur de somme de contrôle", "Prüfsummenfehler",
     "Errore di checksum"},
    {"IDS_RESPONSE_LENGTH_ERR", "Error - Incorrect response length",
     "Erreur - Longueur de réponse incorrecte", "Fehler - Falsche Antwortlänge",
     "Errore - Lunghezza della risposta errata"},
    {"IDS_INCORRECT_RESPONSE", "Incorrect response from DAXO", "Réponse incorrecte du DAXO",
     "Falsche Antwort vom DAXO", "Risposta errata dal DAXO"},
    {"IDS_QORINCORRECT_RESPONSE", "Incorrect response from QOR Box",
     "Réponse incorrecte de la QOR Box", "Falsche Antwort von der QOR Box",
     "Risposta errata dalla QOR Box"},
    {"IDS_ABORT", "Abort", "Abandonner", "Abbrechen", "Interrompi"},
    {"IDS_ABORTSETUP", "Aborting Set-up", "Abandon de la configuration",
     "Einrichtung wird abgebrochen", "Interruzione della configurazione"},
    {"IDS_POWERCYCLE", "Please power cycle unit after leaving set-up",
     "Veuillez éteindre puis rallumer l'appareil après avoir quitté la configuration",
     "Bitte das Gerät nach Verlassen der Einrichtung aus- und wieder einschalten",
     "Spegnere e riaccendere il dispositivo dopo aver lasciato la configurazione"},
    {"IDS_LOCKED", "Error - Unit Locked!", "Erreur - Appareil verrouillé !",
     "Fehler - Gerät gesperrt!", "Errore - Dispositivo bloccato!"},
    {"IDS_NOSERIAL", "Unable to read serial number", "Impossible de lire le numéro de série",
     "Seriennummer kann nicht gelesen werden", "Impossibile leggere il numero di serie"},
    {"IDS_UNLOCKFAIL", "Unlock failure", "Échec du déverrouillage", "Entsperren fehlgeschlagen",
     "Sblocco non riuscito"},
    {"IDS_QUIET_FAIL", "Quiet command failed", "Échec de la commande Quiet",
     "Quiet-Befehl fehlgeschlagen", "Comando Quiet non riuscito"},
    {"IDS_REMOVE_CF", "If using Compact Flash please remove and try again",
     "Si une carte Compact Flash est utilisée, veuillez la retirer et réessayer",
     "Falls eine Compact-Flash-Karte verwendet wird, bitte entfernen und erneut versuchen",
     "Se si usa una scheda Compact Flash, rimuoverla e riprovare"},
    {"IDS_NOISE_FAIL", "Noise command failed", "Échec de la commande Noise",
     "Noise-Befehl fehlgeschlagen", "Comando Noise non riuscito"},
    {"IDS_RAMTEST", "Performing RAM Test", "Test de la RAM en cours", "RAM-Test wird durchgeführt",
     "Test della RAM in corso"},
    {"IDS_REMOVECF", "Please remove compact flash card", "Veuillez retirer la carte Compact Flash",
     "Bitte die Compact-Flash-Karte entfernen", "Rimuovere la scheda Compact Flash"},
    {"IDS_INSERTCF", "Please insert compact flash card", "Veuillez insérer la carte Compact Flash",
     "Bitte die Compact-Flash-Karte einsetzen", "Inserire la scheda Compact Flash"},
    {"IDS_RTCSET", "DAXO time and date set", "Date et heure du DAXO réglées",
     "Uhrzeit und Datum des DAXO eingestellt", "Data e ora del DAXO impostate"},
    {"IDS_QORBOX_RTCSET", "QOR Box time and date set", "Date et heure de la QOR Box réglées",
     "Uhrzeit und Datum der QOR Box eingestellt", "Data e ora della QOR Box impostate"},
    {"IDS_SCANCAN_FAIL", "An error occurred whilst scanning for Halvern modules",
     "Une erreur s'est produite lors de la recherche des modules Halvern",
     "Bei der Suche nach Halvern-Modulen ist ein Fehler aufgetreten",
     "Si è verificato un errore durante la ricerca dei moduli Halvern"},
    {"IDS_REINITCAN_ERR", "An error occurred whilst reinitialising CAN",
     "Une erreur s'est produite lors de la réinitialisation du CAN",
     "Bei der Neuinitialisierung des CAN ist ein Fehler aufgetreten",
     "Si è verificato un errore durante la reinizializzazione del CAN"},
    {"IDS_DGPSDISABLEOK", "DGPS disabled sucessfully", "DGPS désactivé avec succès",
     "DGPS erfolgreich deaktiviert", "DGPS disattivato correttamente"},
    {"IDS_DGPSDISABLEERR", "Error disabling DGPS", "Erreur lors de la désactivation du DGPS",
     "Fehler beim Deaktivieren des DGPS", "Errore durante la disattivazione del DGPS"},
    {"IDS_DGPSENABLEOK", "DGPS enabled sucessfully", "DGPS activé avec succès",
     "DGPS erfolgreich aktiviert", "DGPS attivato correttamente"},
    {"IDS_DGPSENABLEERR", "Error enabling DGPS", "Erreur lors de l'activation du DGPS",
     "Fehler beim Aktivieren des DGPS", "Errore durante l'attivazione del DGPS"},
    {"IDS_BASESTATIONENABLEOK", "Basestation corrections enabled correctly",
     "Corrections de la station de base activées avec succès",
     "Korrekturen der Basisstation erfolgreich aktiviert",
     "Correzioni della stazione base attivate correttamente"},
    {"IDS_BASESTATIONENABLEERR",
     "An error occurred whilst trying to enable Basestation corrections",
     "Une erreur s'est produite lors de l'activation des corrections de la station de base",
     "Beim Aktivieren der Korrekturen der Basisstation ist ein Fehler aufgetreten",
     "Si è verificato un errore durante l'attivazione delle correzioni della stazione base"},
    {"IDS_BASESTATIONMODEERR", "RTK (20cm) DPGS not available on this DAXO",
     "DGPS RTK (20 cm) non disponible sur ce DAXO",
     "RTK-DGPS (20 cm) auf diesem DAXO nicht verfügbar",
     "DGPS RTK (20 cm) non disponibile su questo DAXO"},
    {"IDS_QORBASESTATIONMODEERR", "RTK (20cm) DPGS not available on this QOR Box",
     "DGPS RTK (20 cm) non disponible sur cette QOR Box",
     "RTK-DGPS (20 cm) auf dieser QOR Box nicht verfügbar",
     "DGPS RTK (20 cm) non disponibile su questa QOR Box"},
    {"IDS_DISABLEKALMANOK", "Kalman filter turned OFF sucessfully",
     "Filtre de Kalman désactivé avec succès", "Kalman-Filter erfolgreich ausgeschaltet",
     "Filtro di Kalman disattivato correttamente"},
    {"IDS_DISABLEKALMANERR", "Error turning Kalman filter OFF",
     "Erreur lors de la désactivation du filtre de Kalman",
     "Fehler beim Ausschalten des Kalman-Filters",
     "Errore durante la disattivazione del filtro di Kalman"},
    {"IDS_ENABLEKALMANOK", "Kalman filter turned ON sucessfully",
     "Filtre de Kalman activé avec succès", "Kalman-Filter erfolgreich eingeschaltet",
     "Filtro di Kalman attivato correttamente"},
    {"IDS_ENABLEKALMANERR", "Error turning Kalman filter ON",
     "Erreur lors de l'activation du filtre de Kalman",
     "Fehler beim Einschalten des Kalman-Filters",
     "Errore durante l'attivazione del filtro di Kalman"},
    {"IDS_SMIWRITEERR", "An error occurred whilst writing the GPS Optimisation value",
     "Une erreur s'est produite lors de l'écriture de la valeur d'optimisation GPS",
     "Beim Schreiben des GPS-Optimierungswerts ist ein Fehler aufgetreten",
     "Si è verificato un errore durante la scrittura del valore di ottimizzazione GPS"},
    {"IDS_SMIREADERR", "An error occurred whilst reading the GPS Optimisation value",
     "Une erreur s'est produite lors de la lecture de la valeur d'optimisation GPS",
     "Beim Lesen des GPS-Optimierungswerts ist ein Fehler aufgetreten",
     "Si è verificato un errore durante la lettura del valore di ottimizzazione GPS"},
};
const TTranslationRegistrar kCommsRegistrar("TDAXO_Comms", kCommsTexts);

// Line break inside message texts.
const QString kCommandBreak = QStringLiteral("\n");

// Caps on the waits that have no time-out of their own, so a port that never drains (or a
// stream that never stops) cannot hold the program forever.
constexpr int MaxWriteWaitMs = 2000;
// MaxDrainMs caps both phases of DrainInput together, and ReplyPollMs is how often ReadBytes looks
// at the port buffer.
constexpr int MaxDrainMs = 2000;
constexpr int ReplyPollMs = 5;

// FProgress points here whenever no progress is set, so it is never null and calls on it need no
// check.
TNullProgress g_nullProgress;

} // namespace

// By default each trace line goes to Setup's log, but only while Setup is set.
TDAXO_Comms::TDAXO_Comms(QObject *parent)
    : QObject(parent), SetupLog([this](const QString &line) {
          if (Setup)
              Setup->WriteSetupLog(line);
      }),
      FProgress(&g_nullProgress)
{
}

// FLoggerType points into the model, so the model must outlive this object. The CRC polynomial is
// narrowed to 16 bits.
void TDAXO_Comms::SetModel(TGlobalVariables &model)
{
    FEdition = model.Constants.Edition;
    FPolynomial = uint16_t(model.Constants.CRCPolynomial);
    FLoggerType = &model.DAXOType;
}

TDAXO_Comms::~TDAXO_Comms()
{
    // The global pointer is cleared only when it refers to this object.
    if (DAXO_Comms == this)
        DAXO_Comms = nullptr;
}

void TDAXO_Comms::SetPort(TSerialPortInterface *port)
{
    // The old port's connections to this object are cut first, so its signals no longer reach it.
    if (FPort)
        disconnect(FPort, nullptr, this, nullptr);
    FPort = port;
    if (FPort) {
        connect(FPort, &TSerialPortInterface::DataReady, this, &TDAXO_Comms::OnDataReady);
        connect(FPort, &TSerialPortInterface::StateChanged, this, [this](bool open) {
            // Only a closing seen while watching counts. It marks the port lost and sets Abort,
            // which every wait checks through Aborted().
            if (open || !FWatchPortLoss)
                return;
            FPortLost = true;
            Abort = 1;
        });
    }
}

// Each change of watching also forgets an earlier loss.
void TDAXO_Comms::WatchPortLoss(bool watch)
{
    FWatchPortLoss = watch;
    FPortLost = false;
}

void TDAXO_Comms::OnDataReady()
{
    // Replies stay in the port for the waits of the command layer; only a port nobody is
    // commanding feeds the live stream.
    if (FExchangeDepth > 0 || (FLive && FLive->CommandSession))
        return;
    // With no receiver installed, the data is left in the port.
    if (StreamReceiver)
        StreamReceiver();
}

void TDAXO_Comms::SetProgress(TProgress *progress)
{
    // Passing null goes back to the null progress.
    FProgress = progress ? progress : &g_nullProgress;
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
    Notifier().ShowError(head + context + kCommandBreak + DaxoFrames::HexDump(reply));
}

// The caller's frameLength is only checked: a mismatch is logged and the built frame is still
// used. An empty frame is returned as it is, and both senders stop on it.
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
    // count is clamped to the data's size, so HexDump(data, 100) on 10 bytes dumps 10 bytes and a
    // negative count dumps nothing.
    return DaxoFrames::HexDump(QByteArrayView(data).first(qBound(0, count, int(data.size()))));
}

void TDAXO_Comms::PumpEvents(int maxMs)
{
    // FWaitDepth counts the waits under way while events run. A positive maxMs caps the time spent
    // processing.
    ++FWaitDepth;
    if (maxMs > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, maxMs);
    else
        QCoreApplication::processEvents();
    --FWaitDepth;
}

void TDAXO_Comms::RunLoop(QEventLoop &loop)
{
    ++FWaitDepth;
    loop.exec();
    --FWaitDepth;
}

void TDAXO_Comms::RefuseExchange()
{
    ++FRefusedExchanges;
    qCWarning(lcCommand) << "an exchange was started while another waited for its reply: refused";
    Trace(QStringLiteral("Refused: another exchange is waiting"));
}

// A cancelled progress turns into Abort, which stays set until ShowProgress clears it again.
bool TDAXO_Comms::Aborted()
{
    if (FProgress->Cancelled())
        Abort = 1;
    return Abort != 0;
}

// The flag is mirrored into the live values, when present, so both read the same.
void TDAXO_Comms::SetTimedOut(bool timedOut)
{
    ReplyTimedOut = timedOut ? 1 : 0;
    if (FLive)
        FLive->ReplyTimedOut = ReplyTimedOut;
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
    // For example, a scale of 0.1 turns 5 ms into 0 and then into 1: no wait is ever shorter than
    // 1 ms.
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
    // A negative reply is exactly four bytes: ReplyStart, ReplyNak, then a checksum that passes.
    return bytes.size() == 4 && uint8_t(bytes[0]) == ReplyStart && uint8_t(bytes[1]) == ReplyNak &&
           DaxoFrames::CheckCRC(bytes, FPolynomial);
}

// --- Progress and abort --------------------------------------------------------------------

void TDAXO_Comms::ShowProgress()
{
    // Abort is cleared for each new session, except that a lost port keeps it set.
    Abort = FPortLost ? 1 : 0;
    FProgressPosition = 0;
    FProgress->Begin(QString(), 100);
}

void TDAXO_Comms::HideProgress()
{
    FProgress->End();
}

// Sets Abort, emits the new progress label and tells the user to power-cycle the unit.
void TDAXO_Comms::AbortClicked()
{
    Abort = 1;
    emit ProgressLabel(Text("IDS_ABORTSETUP"));
    Notifier().ShowInfo(Text("IDS_ABORTSETUP") + kCommandBreak + Text("IDS_POWERCYCLE"));
}

// --- Waits ---------------------------------------------------------------------------------

void TDAXO_Comms::WaitMs(int milliseconds)
{
    // The flag is clear during the wait and set afterwards, so ReadBytes and WaitReply reset it
    // themselves.
    SetTimedOut(false);
    QEventLoop loop;
    QTimer::singleShot(Scaled(milliseconds), &loop, &QEventLoop::quit);
    RunLoop(loop);
    SetTimedOut(true);
}

// Waits until count bytes are buffered, a negative reply is, or the port closes. ReplyTimeout caps
// the wait.
QByteArray TDAXO_Comms::ReadBytes(int count)
{
    SetTimedOut(false);
    auto open = [this] { return FPort && FPort->IsOpen(); };
    // A negative reply is shorter than most replies awaited; waiting on for the length of a
    // data reply would turn "locked" into "no response".
    auto negative = [&] {
        // Only waits for more than four bytes need this test, since a four-byte wait ends on the
        // length alone.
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
        // A port announces new bytes only once per emission: an exchange started from inside
        // its data signal (the stream's automatic set-up read) hears of no reply and would
        // wait out every timeout, although the bytes arrive in the port's buffer. So the
        // buffer is also looked at every few milliseconds.
        QTimer poll;
        connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done())
                loop.quit();
        });
        poll.start(ReplyPollMs);
        timer.start(ReplyTimeout);
        RunLoop(loop);
    }
    // Returns either the count bytes awaited or the four bytes of a negative reply. Anything else
    // leaves the buffer as it is and returns empty with the time-out flag set.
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
    // The first phase lasts while output is pending and discards whatever arrives meanwhile. The
    // second purges until no input is left. Both share the one time cap.
    while (FPort && FPort->IsOpen() && FPort->BytesToWrite() > 0 && t.elapsed() < MaxDrainMs) {
        FPort->Read(FPort->BytesAvailable());
        PumpEvents(5);
    }
    while (FPort && FPort->IsOpen() && FPort->BytesAvailable() > 0 && t.elapsed() < MaxDrainMs) {
        FPort->Purge();
        PumpEvents(5);
    }
}

bool TDAXO_Comms::SendString(const QByteArray &data)
{
    // Some commands (the GPS engine's) go out without asking whether the session was aborted.
    if (!FPort || !FPort->IsOpen() || FPortLost)
        return false;
    // The purge comes before the write, so it cannot touch this frame's reply.
    FPort->Purge();
    if (FPort->Write(data) != data.size())
        return false;
    QElapsedTimer t;
    t.start();
    // Waits for the output buffer to empty, stopping on abort or after MaxWriteWaitMs, and sleeps
    // 1 ms between checks while bytes remain.
    while (FPort && FPort->IsOpen() && FPort->BytesToWrite() > 0 && !Aborted() &&
           t.elapsed() < MaxWriteWaitMs) {
        PumpEvents(5);
        if (FPort && FPort->BytesToWrite() > 0)
            QThread::msleep(1);
    }
    // The result says only that the port is still open. A write still pending when the cap ran out
    // reads as sent.
    return FPort && FPort->IsOpen();
}

// budget is shared by reference across the sender's attempts, and each ReadBytes call uses one
// unit. With waitLoops 5, five timed-out reads end the whole exchange whatever the attempt. Empty
// reads step the progress, and so does every read when stepEmpty is set.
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
        // ReadBytes returns either count bytes or four, so a size other than count can only be the
        // four bytes of a negative reply.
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
    // The guard refuses an exchange started while another waits for its reply, and the refusal
    // returns empty.
    TExchangeGuard guard(this);
    if (guard.Refused())
        return {};
    const QByteArray frame = ExchangeFrame(command, frameLength, true, payload);
    if (frame.isEmpty())
        return {};
    int budget = waitLoops;
    TFault fault = TFault::None;
    QByteArray faultReply;
    // Up to three sends, all drawing on the one budget.
    for (int attempt = 1; attempt <= 3 && !Aborted(); ++attempt) {
        // A retry without any wait left could only send and give up; the failure is known.
        if (attempt > 1 && budget <= 0)
            break;
        TraceFrame(frame);
        SendString(frame);
        PumpEvents();
        const TReply reply = WaitReply(replyLength, budget, false);
        // Silence on the first attempt is reported as no response. Silence after a bad reply ends
        // the retries, and the bad reply is what gets reported.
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
        // An ack starts with ReplyStart followed by ReplyAck.
        const bool ack = uint8_t(reply.Data[0]) == ReplyStart && uint8_t(reply.Data[1]) == ReplyAck;
        // When replyLength is 4 or less, an ack returns the single byte ReplyAck.
        if (ack && replyLength <= 4) {
            TraceReply(QString(), reply.Data);
            return QByteArray(1, char(ReplyAck));
        }
        // Byte 2 must repeat the expected length. The payload drops three leading and two final
        // bytes, so replyLength 10 returns the five bytes at indices 3 to 7.
        if (ack && uint8_t(reply.Data[2]) == replyLength) {
            TraceReply(QString(), reply.Data);
            return reply.Data.mid(3, replyLength - 5);
        }
        TraceReply(QStringLiteral("Incorrect Response "), reply.Data);
        fault = TFault::Incorrect;
    }
    // The error is shown once, after all attempts, and not at all after an abort.
    if (!Aborted() && fault != TFault::None)
        ShowReplyError(fault == TFault::Checksum ? Text("IDS_CHECKSUM_ERROR") : Text("IDS_ERROR"),
                       QStringLiteral(" cmd = ") + QString::number(command), faultReply);
    return {};
}

QByteArray TDAXO_Comms::SendCommandEx(uint8_t command, int frameLength, int replyLength,
                                      int waitLoops, bool withTypeByte, bool showMessages,
                                      const QByteArray &payload, bool resend)
{
    TExchangeGuard guard(this);
    if (guard.Refused())
        return {};
    const QByteArray frame = ExchangeFrame(command, frameLength, withTypeByte, payload);
    if (frame.isEmpty())
        return {};
    int budget = waitLoops;
    TFault fault = TFault::None;
    QByteArray faultReply;
    // Without resend there is a single attempt.
    const int attempts = resend ? 3 : 1;
    for (int attempt = 1; attempt <= attempts && !Aborted(); ++attempt) {
        if (attempt > 1 && budget <= 0)
            break;
        TraceFrame(frame);
        SendString(frame);
        // A replyLength of 0 sends once and returns empty without waiting.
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
        // A refusal returns at once, without any retry.
        if (reply.Outcome == TWait::Negative) {
            // A well-formed refusal: the caller reads its status byte.
            TraceReply(QString(), reply.Data);
            return QByteArray(1, char(ReplyNak));
        }
        // Length is checked before the checksum, so a reply of the wrong length reports a length
        // fault whatever its CRC.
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
            // Drops one leading and two final bytes, so replyLength 8 returns the five bytes at
            // indices 1 to 5.
            return reply.Data.mid(1, replyLength - 3);
        }
    }
    // Shown only when messages are wanted and the session was not aborted. A plain Incorrect fault
    // uses the edition's incorrect-response text.
    if (!Aborted() && showMessages && fault != TFault::None) {
        const char *id = fault == TFault::Length     ? "IDS_RESPONSE_LENGTH_ERR"
                         : fault == TFault::Checksum ? "IDS_CHECKSUM_ERROR"
                                                     : nullptr;
        ShowReplyError(id ? Text(id) : IncorrectResponseText(),
                       QStringLiteral(" cmd = ") + QString::number(command), faultReply);
    }
    return {};
}
