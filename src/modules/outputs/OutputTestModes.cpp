/*
 * Drives the loggers' output test modes, in which the speed or source outputs are forced to a
 * typed value so the analogue and pulse outputs can be checked. A translation table is registered
 * at start-up for its dialogs and messages. OutputTest holds the pure arithmetic: unit conversion,
 * the 16-bit debug velocity in hundredths of a knot, frame and reply checks, float byte order and
 * forced-field addresses. TCommsOutputTestLink passes these to the command layer and serial port.
 * Three classes, for the older loggers, the DX3 loggers and the SX/SL units, each use the link in
 * the same order: EnterTestMode, then values are sent, then LeaveTestMode, which tries to undo
 * each forcing even when a step fails.
 */
#include "modules/outputs/OutputTestModes.h"

#include "core/model/UnitsOfMeasurement.h"
#include "link/CommandLayer.h"
#include "link/FrameBuilders.h"
#include "link/SerialPort.h"
#include "platform/Notifier.h"
#include "platform/NumberFormat.h"
#include "platform/Translations.h"
#include "setup/NumberedCommands.h"
#include "setup/SetupLink.h"
#include "setup/SetupModel.h"

#include <QCoreApplication>

#include <cfenv>
#include <cmath>
#include <cstring>

namespace
{
// Each entry is an id, then its English, French, German and Italian texts.
const TTranslationEntry kOutputTestTexts[] = {
    {"IDS_OUTPUTTEST", "Output Test", "Test des sorties", "Ausgangstest", "Test uscite"},
    {"IDS_WARNING", "Warning", "Avertissement", "Warnung", "Avvertenza"},
    {"IDS_OLDERWARNING",
     "Your DAXO is about to enter a special mode.\n"
     "In this mode you can force the VELOCITY output to \n"
     "a required value.\n"
     "\n"
     "This allows you to check the ANALOGUE and DIGITAL \n"
     "outputs are performing as expected.\n"
     "\n"
     "Do you wish to continue?",
     "Votre DAXO va passer dans un mode spécial.\n"
     "Dans ce mode vous pouvez forcer la sortie VITESSE \n"
     "à une valeur voulue.\n"
     "\n"
     "Cela permet de vérifier que les sorties ANALOGIQUE et NUMÉRIQUE \n"
     "fonctionnent comme prévu.\n"
     "\n"
     "Voulez-vous continuer ?",
     "Ihr DAXO wechselt gleich in einen besonderen Modus.\n"
     "In diesem Modus können Sie den GESCHWINDIGKEITS-Ausgang \n"
     "auf einen gewünschten Wert setzen.\n"
     "\n"
     "So können Sie prüfen, ob die ANALOGEN und DIGITALEN \n"
     "Ausgänge wie erwartet arbeiten.\n"
     "\n"
     "Möchten Sie fortfahren?",
     "Il DAXO sta per entrare in una modalità speciale.\n"
     "In questa modalità è possibile forzare l'uscita VELOCITÀ \n"
     "al valore desiderato.\n"
     "\n"
     "Ciò consente di verificare che le uscite ANALOGICA e DIGITALE \n"
     "funzionino come previsto.\n"
     "\n"
     "Continuare?"},
    {"IDS_DX3WARNING",
     "Your DAXO is about to enter a special mode.\n"
     "In this mode you can force the SOURCE output to \n"
     "a required value.\n"
     "\n"
     "This allows you to check the ANALOGUE and DIGITAL \n"
     "outputs are performing as expected.\n"
     "\n"
     "Do you wish to continue?",
     "Votre DAXO va passer dans un mode spécial.\n"
     "Dans ce mode vous pouvez forcer la sortie SOURCE \n"
     "à une valeur voulue.\n"
     "\n"
     "Cela permet de vérifier que les sorties ANALOGIQUE et NUMÉRIQUE \n"
     "fonctionnent comme prévu.\n"
     "\n"
     "Voulez-vous continuer ?",
     "Ihr DAXO wechselt gleich in einen besonderen Modus.\n"
     "In diesem Modus können Sie den QUELLEN-Ausgang \n"
     "auf einen gewünschten Wert setzen.\n"
     "\n"
     "So können Sie prüfen, ob die ANALOGEN und DIGITALEN \n"
     "Ausgänge wie erwartet arbeiten.\n"
     "\n"
     "Möchten Sie fortfahren?",
     "Il DAXO sta per entrare in una modalità speciale.\n"
     "In questa modalità è possibile forzare l'uscita SORGENTE \n"
     "al valore desiderato.\n"
     "\n"
     "Ciò consente di verificare che le uscite ANALOGICA e DIGITALE \n"
     "funzionino come previsto.\n"
     "\n"
     "Continuare?"},
    {"IDS_SENSORWARNING",
     "Your unit is about to enter a special mode.  In this mode you can force the SOURCE \n"
     "output to a required value.\n"
     "\n"
     "This allows you to check the ANALOGUE and DIGITAL  outputs are performing as \n"
     "expected.\n"
     "\n"
     "Do you wish to continue?",
     "Votre appareil va passer dans un mode spécial.  Dans ce mode vous pouvez forcer la \n"
     "sortie SOURCE à une valeur voulue.\n"
     "\n"
     "Cela permet de vérifier que les sorties ANALOGIQUES et NUMÉRIQUES fonctionnent \n"
     "comme prévu.\n"
     "\n"
     "Voulez-vous continuer ?",
     "Ihr Gerät wechselt gleich in einen besonderen Modus.  In diesem Modus können Sie den \n"
     "QUELLEN-Ausgang auf einen gewünschten Wert setzen.\n"
     "\n"
     "So können Sie prüfen, ob die ANALOGEN und DIGITALEN Ausgänge wie erwartet \n"
     "arbeiten.\n"
     "\n"
     "Möchten Sie fortfahren?",
     "L'unità sta per entrare in una modalità speciale.  In questa modalità è possibile \n"
     "forzare l'uscita SORGENTE al valore desiderato.\n"
     "\n"
     "Ciò consente di verificare che le uscite ANALOGICHE e DIGITALI funzionino come \n"
     "previsto.\n"
     "\n"
     "Continuare?"},
    {"IDS_VELOCITYREQUIRED", "Velocity Required", "Vitesse voulue", "Gewünschte Geschwindigkeit",
     "Velocità richiesta"},
    {"IDS_VALUEREQUIRED", "Value Required", "Valeur voulue", "Gewünschter Wert",
     "Valore richiesto"},
    {"IDS_UNITS", "Units", "Unités", "Einheiten", "Unità"},
    {"IDS_KMH", "kmh", "km/h", "km/h", "km/h"},
    {"IDS_MPH", "mph", "mph", "mph", "mph"},
    {"IDS_KNOTS", "knots", "nœuds", "Knoten", "nodi"},
    {"IDS_FREQUENCY1", "Frequency 1", "Fréquence 1", "Frequenz 1", "Frequenza 1"},
    {"IDS_FREQUENCY2", "Frequency 2", "Fréquence 2", "Frequenz 2", "Frequenza 2"},
    {"IDS_ANALOGUE1", "Analogue 1", "Analogique 1", "Analog 1", "Analogica 1"},
    {"IDS_ANALOGUE2", "Analogue 2", "Analogique 2", "Analog 2", "Analogica 2"},
    {"IDS_CONTINUE", "Continue", "Continuer", "Weiter", "Continua"},
    {"IDS_APPLY", "Apply", "Appliquer", "Übernehmen", "Applica"},
    {"IDS_CLOSE", "Close", "Fermer", "Schließen", "Chiudi"},
    {"IDS_CLOSING", "Closing", "Fermeture", "Wird geschlossen", "Chiusura"},
    {"IDS_FAILEDOPCONFIGENTER", "An error occurred whilst trying to enter test mode",
     "Une erreur s'est produite lors du passage en mode test",
     "Beim Wechsel in den Testmodus ist ein Fehler aufgetreten",
     "Si è verificato un errore durante l'ingresso nella modalità di test"},
    {"IDS_FAILEDOPCONFIGLEAVE", "An error occurred whilst trying to leave test mode",
     "Une erreur s'est produite lors de la sortie du mode test",
     "Beim Verlassen des Testmodus ist ein Fehler aufgetreten",
     "Si è verificato un errore durante l'uscita dalla modalità di test"},
    {"IDS_FAILEDDEBUGVELOCITY", "Failed to set debug velocity",
     "Impossible de régler la vitesse de test", "Testgeschwindigkeit konnte nicht gesetzt werden",
     "Impossibile impostare la velocità di test"},
    {"IDS_FAILOPCONFIG", "Failed to set new value", "Impossible de régler la nouvelle valeur",
     "Neuer Wert konnte nicht gesetzt werden", "Impossibile impostare il nuovo valore"},
    {"IDS_INVALIDDATA", "Value Entered is not Valid, please enter a valid number",
     "La valeur saisie n'est pas valide, veuillez saisir un nombre valide",
     "Der eingegebene Wert ist ungültig, bitte eine gültige Zahl eingeben",
     "Il valore inserito non è valido, inserire un numero valido"},
    {"IDS_VELOCITYRANGE",
     "The outputs cannot be forced above 655.35 knots (1213.7 km/h, 754.2 mph)",
     "Les sorties ne peuvent pas être forcées au-delà de 655,35 nœuds (1213,7 km/h, 754,2 mph)",
     "Die Ausgänge können nicht über 655,35 Knoten (1213,7 km/h, 754,2 mph) gesetzt werden",
     "Le uscite non possono essere forzate oltre 655,35 nodi (1213,7 km/h, 754,2 mph)"},
    {"IDS_NORESPONSE", "No response from DAXO", "Pas de réponse du DAXO", "Keine Antwort vom DAXO",
     "Nessuna risposta dal DAXO"},
    {"IDS_QORNORESPONSE", "No response from QOR Box", "Pas de réponse de la QOR Box",
     "Keine Antwort von der QOR Box", "Nessuna risposta dalla QOR Box"},
    {"IDS_WAIT", "Please wait...", "Veuillez patienter...", "Bitte warten...", "Attendere..."},
    {"IDS_ENABLEGPS", "Enabling GPS", "Activation du GPS", "GPS wird eingeschaltet",
     "Attivazione GPS"},
    {"IDS_DISABLEGPS", "Disabling GPS", "Désactivation du GPS", "GPS wird ausgeschaltet",
     "Disattivazione GPS"},
};
// Built at static initialisation, so the table is registered before any OutputTestText lookup.
const TTranslationRegistrar kOutputTestRegistrar(OutputTestTextTable, kOutputTestTexts);

// The one-byte payloads of the output-configure-mode command; SetOutputConfigMode also uses them
// to pick its error message.
constexpr uint8_t EnterMode = 255;
constexpr uint8_t LeaveMode = 0;
// The largest value of the 16-bit debug velocity: 65,535 hundredths, the 655.35 knots quoted in
// IDS_VELOCITYRANGE.
constexpr int DebugVelocityLimit = 65535;

// Nearest integer, halves to the even neighbour, whatever rounding mode is in force.
double NearestEven(double value)
{
    // The caller's rounding mode is saved and put back, so only this rounding sees
    // round-to-nearest. Example: 2.5 gives 2 and 3.5 gives 4.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double result = std::nearbyint(value);
    std::fesetround(saved);
    return result;
}

double ToKmh(double value, int unit)
{
    // Any unit other than miles per hour or knots is taken as km/h, both here and in FromKmh.
    switch (unit) {
    case OutputTest::Mph:
        return value * OutputTest::KmhPerMile;
    case OutputTest::Knots:
        return value * OutputTest::KmhPerKnot;
    default:
        return value;
    }
}

double FromKmh(double kmh, int unit)
{
    switch (unit) {
    case OutputTest::Mph:
        return kmh / OutputTest::KmhPerMile;
    case OutputTest::Knots:
        return kmh / OutputTest::KmhPerKnot;
    default:
        return kmh;
    }
}

void Error(const char *id)
{
    // The id is looked up in this file's table, then shown as an error.
    Notifier().ShowError(OutputTestText(id));
}
} // namespace

QString OutputTestText(const char *id)
{
    return Tr(OutputTestTextTable, id);
}

// --- Arithmetic ----------------------------------------------------------------------------

double OutputTest::ToKnots(double value, int unit)
{
    if (unit == Knots)
        return value;
    // Knots come back unchanged, without the round trip through km/h.
    return ToKmh(value, unit) / KmhPerKnot;
}

double OutputTest::ConvertSpeed(double value, int fromUnit, int toUnit)
{
    // The same unit skips conversion but is still rounded. Example: 1 km/h to knots is 0.539957;
    // 53.9957 rounds to 54, giving 0.54.
    const double converted = fromUnit == toUnit ? value : FromKmh(ToKmh(value, fromUnit), toUnit);
    return NearestEven(converted * 100.0) / 100.0;
}

std::optional<uint16_t> OutputTest::DebugVelocity(double knots)
{
    if (!std::isfinite(knots))
        return std::nullopt;
    // Example: 100 knots gives 10,000; 655.355 knots gives 65,535.5, rounded to the even 65,536
    // and refused.
    const double hundredths = NearestEven(knots * 100.0);
    if (hundredths < 0.0 || hundredths > DebugVelocityLimit)
        return std::nullopt;
    return uint16_t(hundredths);
}

QByteArray OutputTest::DebugVelocityPayload(uint16_t value)
{
    QByteArray payload;
    // High byte first: 10,000 (0x2710) goes out as 0x27, 0x10.
    payload.append(char(value >> 8));
    payload.append(char(value & 0xFF));
    return payload;
}

QByteArray OutputTest::EngineFrame(const QByteArray &text, uint16_t polynomial)
{
    // The text goes inside a pass-through command frame, checked with the link's CRC polynomial.
    return DaxoFrames::TextFrame(TDAXOCommands.GPSPassThrough, text, polynomial);
}

bool OutputTest::StartAcknowledged(const QByteArray &reply)
{
    // Any of the three markers anywhere in the reply counts, so extra bytes around it do not
    // matter.
    return reply.contains(",ACK") || reply.contains("GO") ||
           reply.contains(QByteArray("b\x05\x01"));
}

bool OutputTest::StopAcknowledged(const QByteArray &reply)
{
    // The stop reply has no byte marker; only the comma acknowledgement or the stop word count.
    return reply.contains(",ACK") || reply.contains("STOP");
}

std::optional<OutputTest::TDX3Forcing> OutputTest::DX3Forcing(double value, uint32_t source1,
                                                              uint32_t source2,
                                                              const TUnitsOfMeasurement &units)
{
    // Source codes of the analogue outputs as this function reads them.
    constexpr uint32_t Velocity = 0;
    constexpr uint32_t Height = 2;
    const double knots = units.SpeedToKmh(value) / KmhPerKnot;
    // Only a velocity source makes an out-of-range velocity a refusal.
    const bool showsVelocity = source1 == Velocity || source2 == Velocity;
    auto velocity = DebugVelocity(knots);
    // A height or an angle may be negative or large; the debug velocity that comes along with
    // it then only drives the pulse output, so it stops at its bound rather than refusing a
    // value the analogue output can show.
    if (!velocity && !showsVelocity && std::isfinite(knots))
        velocity = uint16_t(knots < 0.0 ? 0 : DebugVelocityLimit);
    // Reached only when a velocity output is shown and the value is out of range, or the value is
    // not finite.
    if (!velocity)
        return std::nullopt;
    TDX3Forcing forcing;
    forcing.DebugVelocity = *velocity;
    // The value is written to output 1's forced field only, so it is read as output 1's
    // quantity: converted by output 2's source, a heading of 90 beside a velocity output would
    // go out as 48.6.
    if (source1 == Velocity)
        forcing.SourceValue = float(knots);
    else if (source1 == Height)
        forcing.SourceValue = float(units.DistanceToMetres(value));
    else
        forcing.SourceValue = float(value);
    return forcing;
}

QByteArray OutputTest::SingleBytes(float value)
{
    uint32_t raw;
    // memcpy copies the float's bits into an integer without breaking the aliasing rules.
    std::memcpy(&raw, &value, sizeof raw);
    QByteArray bytes;
    for (int i = 0; i < 4; ++i)
        bytes.append(char((raw >> (8 * i)) & 0xFF));
    return bytes;
}

uint32_t OutputTest::AnalogueForcedAddress(uint32_t analogueBlock, int n)
{
    // n counts from 1. Example: block 200 gives 208 for output 1 and 224 for output 2.
    return analogueBlock + 16u * uint32_t(n - 1) + 8u;
}

uint32_t OutputTest::FrequencyForcedAddress(uint32_t frequencyBlock, int n)
{
    // n counts from 1. Example: block 300 gives 316 for output 1 and 340 for output 2.
    return frequencyBlock + 24u * uint32_t(n - 1) + 16u;
}

// --- The link over the command layer -------------------------------------------------------

QByteArray TCommsOutputTestLink::Command(uint8_t number, const QByteArray &payload)
{
    return FLink.Command(number, payload);
}

bool TCommsOutputTestLink::WriteMemory(uint32_t address, const QByteArray &data)
{
    return FLink.WriteMemory(address, data);
}

bool TCommsOutputTestLink::SetGPSPositionOutput(bool off)
{
    // true only when the comms layer returns exactly 1; the flag goes out as 1 or 0.
    return FComms.SetGPSPositionOutput(off ? 1 : 0) == 1;
}

bool TCommsOutputTestLink::SendRaw(const QByteArray &frame)
{
    return FComms.SendString(frame);
}

QByteArray TCommsOutputTestLink::TakeWaiting()
{
    TSerialPortInterface *port = FComms.Port();
    // With no port or a closed one nothing is read and an empty array comes back; otherwise every
    // waiting byte is taken, which also clears the input.
    return port && port->IsOpen() ? port->ReadAll() : QByteArray();
}

void TCommsOutputTestLink::WaitMs(int milliseconds)
{
    FComms.WaitMs(milliseconds);
}

uint16_t TCommsOutputTestLink::Polynomial() const
{
    return FComms.CRCPolynomial();
}

uint8_t TCommsOutputTestLink::Edition() const
{
    return FComms.Edition();
}

// --- Shared commands -----------------------------------------------------------------------

bool SetOutputConfigMode(TOutputTestLink &link, uint8_t mode)
{
    // Any non-empty reply counts as success; its content is not checked.
    if (!link.Command(NumberedCommands::OutputConfigureMode, QByteArray(1, char(mode))).isEmpty())
        return true;
    // Only the two known modes have a message; any other mode fails silently.
    if (mode == LeaveMode)
        Error("IDS_FAILEDOPCONFIGLEAVE");
    else if (mode == EnterMode)
        Error("IDS_FAILEDOPCONFIGENTER");
    return false;
}

bool SetDebugVelocity(TOutputTestLink &link, uint16_t value)
{
    // As with the mode, any non-empty reply is taken as acceptance.
    if (!link.Command(NumberedCommands::DebugVelocity, OutputTest::DebugVelocityPayload(value))
             .isEmpty())
        return true;
    Error("IDS_FAILEDDEBUGVELOCITY");
    return false;
}

// --- Older loggers -------------------------------------------------------------------------

bool TOlderOutputTest::EnterTestMode()
{
    // Each step runs only if the one before succeeded, and the outputs start at a debug velocity
    // of 0.
    return SetOutputConfigMode(FLink, EnterMode) && SetDebugVelocity(FLink, 0) &&
           FLink.SetGPSPositionOutput(false);
}

void TOlderOutputTest::LeaveTestMode()
{
    // Failures are ignored here so that every step still runs; the GPS output comes first, with 10
    // ms before the mode command.
    FLink.SetGPSPositionOutput(true);
    FLink.WaitMs(10);
    SetOutputConfigMode(FLink, LeaveMode);
}

bool TOlderOutputTest::SendVelocity()
{
    // Sends the last velocity SetVelocityText accepted.
    return SetDebugVelocity(FLink, FForcedVelocity);
}

bool TOlderOutputTest::SetVelocityText(const QString &text, int unit)
{
    // Surrounding spaces are trimmed before parsing.
    const auto value = ParseDouble(QStringView(text).trimmed());
    if (!value)
        return false;
    const auto velocity = OutputTest::DebugVelocity(OutputTest::ToKnots(*value, unit));
    // A value out of the 0 to 655.35 knot range leaves the previous velocity in place.
    if (!velocity)
        return false;
    FForcedVelocity = *velocity;
    return true;
}

// --- DX3 loggers ---------------------------------------------------------------------------

TDX3OutputTest::TDX3OutputTest(TOutputTestLink &link, const TSetupTabInfo &outputs,
                               const TUnitsOfMeasurement &units)
    : FLink(link), FOutputs(outputs), FUnits(units)
{
}

bool TDX3OutputTest::EngineCommand(const char *text, int waitMs, bool start)
{
    // The frame is built once and sent unchanged on both attempts.
    const QByteArray frame = OutputTest::EngineFrame(QByteArray(text), FLink.Polynomial());
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Before a start, stale bytes are dropped so an old reply cannot be taken as the
        // acknowledgement; a stop relies on StopMessages draining once.
        if (start)
            FLink.TakeWaiting();
        FLink.SendRaw(frame);
        FLink.WaitMs(waitMs);
        // Lets the application handle its pending events while the reply is awaited.
        QCoreApplication::processEvents();
        const QByteArray reply = FLink.TakeWaiting();
        // A missing or unrecognised reply leads to one more send; after two it returns false.
        if (start ? OutputTest::StartAcknowledged(reply) : OutputTest::StopAcknowledged(reply))
            return true;
    }
    return false;
}

bool TDX3OutputTest::EnterTestMode()
{
    if (!SetOutputConfigMode(FLink, EnterMode) || !SetDebugVelocity(FLink, 0))
        return false;
    // The engine start gets 500 ms per attempt; it runs only after the mode and zero velocity were
    // accepted.
    return EngineCommand(OutputTest::EngineStartText, 500, true);
}

void TDX3OutputTest::StopMessages()
{
    FLink.TakeWaiting();
    // The result is ignored; the 5 ms pause and event processing follow either way.
    EngineCommand(OutputTest::EngineStopText, 250, false);
    FLink.WaitMs(5);
    QCoreApplication::processEvents();
}

bool TDX3OutputTest::SendValue(const QString &text)
{
    const auto value = ParseDouble(QStringView(text).trimmed());
    // Unreadable text is reported here; DX3Forcing never sees it.
    if (!value) {
        Error("IDS_INVALIDDATA");
        return false;
    }
    // Both analogue sources are passed: output 1's decides how the value is converted, and either
    // one's velocity decides whether an out-of-range value is refused.
    const auto forcing = OutputTest::DX3Forcing(*value, FOutputs.FAnalogueOutput1.FSource,
                                                FOutputs.FAnalogueOutput2.FSource, FUnits);
    if (!forcing) {
        Error("IDS_VELOCITYRANGE");
        return false;
    }
    // A failed debug velocity shows its own message; the source value still goes, as it drives
    // another output.
    SetDebugVelocity(FLink, forcing->DebugVelocity);
    // The forced value is sent as a little-endian float to the one forced-source field.
    if (!FLink.WriteMemory(OutputTest::DX3ForcedSourceAddress,
                           OutputTest::SingleBytes(forcing->SourceValue))) {
        Error("IDS_FAILOPCONFIG");
        return false;
    }
    return true;
}

bool TDX3OutputTest::ResetForcedValue()
{
    // Writing 0.0f clears the forced source value; a failure is reported.
    if (FLink.WriteMemory(OutputTest::DX3ForcedSourceAddress, OutputTest::SingleBytes(0.0f)))
        return true;
    Error("IDS_FAILOPCONFIG");
    return false;
}

void TDX3OutputTest::LeaveTestMode()
{
    // Each step undoes its own forcing, and a lost reply does not mean the logger refused the
    // command: stopping at the first failure would leave the logger in its test mode, its
    // outputs showing the forced value instead of the vehicle's until it is restarted.
    SetDebugVelocity(FLink, 0);
    // The write result is ignored, as the comment above explains.
    FLink.WriteMemory(OutputTest::DX3ForcedSourceAddress, OutputTest::SingleBytes(0.0f));
    SetOutputConfigMode(FLink, LeaveMode);
}

// --- SX/SL units ---------------------------------------------------------------------------

TSpeedSensorOutputTest::TSpeedSensorOutputTest(TOutputTestLink &link, const TSetupTabInfo &outputs,
                                               const TUnitsOfMeasurement &units)
    : FLink(link), FOutputs(outputs), FUnits(units)
{
}

bool TSpeedSensorOutputTest::IsSpeed(int output) const
{
    // Indices 0 and 1 are the pulse outputs and 2 and 3 the analogue outputs; any other index
    // reads analogue output 2. Source 0 is the code DX3Forcing calls Velocity.
    switch (output) {
    case 0:
        return FOutputs.FFrequencyOutput1.FSource == 0;
    case 1:
        return FOutputs.FFrequencyOutput2.FSource == 0;
    case 2:
        return FOutputs.FAnalogueOutput1.FSource == 0;
    default:
        return FOutputs.FAnalogueOutput2.FSource == 0;
    }
}

bool TSpeedSensorOutputTest::EnterTestMode()
{
    // These units need no output-configure-mode command; only the GPS position output is set.
    return FLink.SetGPSPositionOutput(false);
}

bool TSpeedSensorOutputTest::RecordsPlaced() const
{
    // Both addresses must be above zero, since each forced field is an offset from one of them.
    return FOutputs.FAnalogueOutput1.FAddress > 0 && FOutputs.FFrequencyOutput1.FAddress > 0;
}

bool TSpeedSensorOutputTest::SendValues(const std::array<double, 4> &values)
{
    // Forced values at unknown records would land in other settings near address 0.
    if (!RecordsPlaced())
        return false;
    const auto analogue = uint32_t(FOutputs.FAnalogueOutput1.FAddress);
    const auto frequency = uint32_t(FOutputs.FFrequencyOutput1.FAddress);
    bool ok = true;
    // Analogue outputs first: values[2] and values[3] go to forced fields 1 and 2.
    for (int n = 1; n <= 2; ++n) {
        const int output = 1 + n; // analogue outputs follow the two pulse outputs
        // Speeds are converted to km/h; other sources go out as typed.
        const double v =
            IsSpeed(output) ? FUnits.SpeedToKmh(values[size_t(output)]) : values[size_t(output)];
        // The write comes before ok in the test, so every field is still written after a failure
        // and the result reports whether all succeeded.
        ok = FLink.WriteMemory(OutputTest::AnalogueForcedAddress(analogue, n),
                               OutputTest::SingleBytes(float(v))) &&
             ok;
    }
    // Then the pulse outputs: values[0] and values[1]. Example: a frequency block at 300 receives
    // them at 316 and 340.
    for (int n = 1; n <= 2; ++n) {
        const int output = n - 1;
        const double v =
            IsSpeed(output) ? FUnits.SpeedToKmh(values[size_t(output)]) : values[size_t(output)];
        ok = FLink.WriteMemory(OutputTest::FrequencyForcedAddress(frequency, n),
                               OutputTest::SingleBytes(float(v))) &&
             ok;
    }
    return ok;
}

void TSpeedSensorOutputTest::LeaveTestMode()
{
    // The GPS output is set back even when no records are placed and nothing else can be undone.
    FLink.SetGPSPositionOutput(true);
    if (!RecordsPlaced())
        return;
    const auto analogue = uint32_t(FOutputs.FAnalogueOutput1.FAddress);
    const auto frequency = uint32_t(FOutputs.FFrequencyOutput1.FAddress);
    // All four forced fields are zeroed; failed writes are ignored so the rest still run.
    for (int n = 1; n <= 2; ++n) {
        FLink.WriteMemory(OutputTest::AnalogueForcedAddress(analogue, n),
                          OutputTest::SingleBytes(0.0f));
        FLink.WriteMemory(OutputTest::FrequencyForcedAddress(frequency, n),
                          OutputTest::SingleBytes(0.0f));
    }
}
