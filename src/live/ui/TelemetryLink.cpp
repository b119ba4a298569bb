/*
 * Runs the telemetry relay between two PCs from the connection settings in the data model. Apply
 * reads ConnectionType, loads the network module and either listens as the receiving server (1) or
 * connects as the sending client (2). The sender's signals keep InternetDetails.Active and the
 * caption in step, and each failure goes through Fail, which takes both ends down, sets the type
 * back to none and tells the user. Relayed samples reach the stream's own receivers, and the
 * stream's main packets go to the sender.
 */
#include "live/ui/TelemetryLink.h"

#include "core/model/GlobalVariables.h"
#include "link/LiveValues.h"
#include "link/StreamReceiver.h"
#include "live/RelayNetwork.h"
#include "platform/MessageHub.h"
#include "platform/Notifier.h"
#include "platform/Translations.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTelemetry, "live.telemetry")

namespace
{

const char *const TelemetryForm = "TInternetForm";

// The settings dialog's texts and the relay's messages, one row per id with a column per language,
// registered under the dialog's form name that TelemetryText looks up.
const TTranslationEntry kTelemetryTexts[] = {
    {"Caption", "Telemetry Settings", "Paramètres de télémétrie", "Telemetrie-Einstellungen",
     "Impostazioni telemetria"},
    {"RadioGroup1", "Connection Type", "Type de connexion", "Verbindungsart",
     "Tipo di connessione"},
    {"IDS_NONE", "None", "Aucune", "Keine", "Nessuna"},
    {"IDS_SERVER", "Server", "Serveur", "Server", "Server"},
    {"IDS_CLIENT", "Client", "Client", "Client", "Client"},
    {"IDS_PORT", "Port", "Port", "Port", "Porta"},
    {"IDS_ADDRESS", "Server IP address", "Adresse IP du serveur", "IP-Adresse des Servers",
     "Indirizzo IP del server"},
    {"IDS_SKIPCOUNT", "Skip count", "Paquets sautés", "Übersprungene Pakete", "Pacchetti saltati"},
    {"BitBtn1", "OK", "OK", "OK", "OK"},
    {"Advanced_Btn", "Advanced", "Avancé", "Erweitert", "Avanzate"},
    {"IDS_CONNECTED", "Connected", "Connecté", "Verbunden", "Connesso"},
    {"IDS_CLIENTERROR", "An error has occurred.  Ensure the DAXO server software is running",
     "Une erreur s'est produite.  Vérifiez que le logiciel serveur DAXO fonctionne",
     "Ein Fehler ist aufgetreten.  Prüfen Sie, ob die DAXO-Serversoftware läuft",
     "Si è verificato un errore.  Verificare che il software server DAXO sia in esecuzione"},
    {"IDS_SERVERERROR", "An error has occurred.  Ensure the DAXO client software is active",
     "Une erreur s'est produite.  Vérifiez que le logiciel client DAXO est actif",
     "Ein Fehler ist aufgetreten.  Prüfen Sie, ob die DAXO-Clientsoftware aktiv ist",
     "Si è verificato un errore.  Verificare che il software client DAXO sia attivo"},
    {"IDS_NOTANUMBER", "is not a valid whole number", "n'est pas un nombre entier valide",
     "ist keine gültige ganze Zahl", "non è un numero intero valido"},
    {"IDS_BADADDRESS", "is not a valid IP address", "n'est pas une adresse IP valide",
     "ist keine gültige IP-Adresse", "non è un indirizzo IP valido"},
    {"IDS_BADPORT", "is not a port number from 1 to 65535",
     "n'est pas un numéro de port de 1 à 65535", "ist keine Portnummer von 1 bis 65535",
     "non è un numero di porta da 1 a 65535"},
    {"IDS_BADSKIPCOUNT", "is not a skip count from 0 to 100",
     "n'est pas un nombre de paquets sautés de 0 à 100",
     "ist keine Anzahl übersprungener Pakete von 0 bis 100",
     "non è un numero di pacchetti saltati da 0 a 100"},
};
// A namespace-scope object, so the table is registered during the program's static initialisation.
const TTranslationRegistrar kTelemetryRegistrar(TelemetryForm, kTelemetryTexts);

} // namespace

QString TelemetryText(const char *id)
{
    return Tr(TelemetryForm, id);
}

TTelemetryLink::TTelemetryLink(TComms &comms, TStreamReceiver *stream, TTelemetryHost host,
                               QObject *parent)
    : QObject(parent), FComms(comms), FStream(stream), FHost(std::move(host)), FSender(comms),
      FReceiver(comms)
{
    // Active follows the client's actual connection, not Apply, which only starts the attempt.
    connect(&FSender, &TRelaySender::Connected, this, [this] {
        if (GlobalVariables)
            GlobalVariables->InternetDetails.Active = 1;
        if (FHost.ShowConnected)
            FHost.ShowConnected(true);
    });
    connect(&FSender, &TRelaySender::Disconnected, this, [this] {
        if (GlobalVariables)
            GlobalVariables->InternetDetails.Active = 0;
        if (FHost.ShowConnected)
            FHost.ShowConnected(false);
    });
    // A client failing after it started reports with the client's message, which points the user
    // at the server side.
    connect(&FSender, &TRelaySender::Failed, this,
            [this](const QString &detail) { Fail(true, detail); });
    // On the server side a dropped peer is only logged; the relay is not turned off.
    connect(&FReceiver, &TRelayReceiver::PeerDropped, this, [](const QString &detail) {
        qCWarning(lcTelemetry) << "relay connection dropped:" << detail;
    });
    FReceiver.SampleDecoded = [this] { Announce(); };
    // The stream's HoldSilence is set while the receiver reports that it is reading relayed data,
    // and cleared when it stops.
    FReceiver.Reading = [this](bool reading) {
        if (FStream)
            FStream->HoldSilence(reading);
    };
    // The stream's main packets are handed to the sender; the destructor unhooks this, as the
    // stream may outlive the link.
    if (FStream)
        FStream->Receivers.RelayMainPacket = [this] { FSender.RelayMainPacket(); };
}

TTelemetryLink::~TTelemetryLink()
{
    // FStream is a QPointer, so a stream already destroyed is skipped rather than written through.
    if (FStream)
        FStream->Receivers.RelayMainPacket = nullptr;
}

void TTelemetryLink::Deactivate()
{
    // Both ends are stopped whatever the connection type.
    FSender.Disconnect();
    FReceiver.Close();
    if (GlobalVariables)
        GlobalVariables->InternetDetails.Active = 0;
    if (FHost.ShowConnected)
        FHost.ShowConnected(false);
}

bool TTelemetryLink::Apply()
{
    TGlobalVariables *model = GlobalVariables;
    if (!model)
        return false;
    TInternetDetails &d = model->InternetDetails;
    // The countdown of skipped packets starts over, and the sender gets the configured count.
    d.SkipCountdown = 0;
    FSender.SetSkipCount(d.SkipCount);
    // Checked once for both sides; the port is narrowed to quint16 only after it passed.
    const bool portOk = d.Port > 0 && d.Port <= 65535;
    if (d.ConnectionType == 1 || d.ConnectionType == 2) {
        // Without the network module neither side can start: said as it is, rather than as a
        // peer that did not answer.
        TRelayNetwork &network = ProgramRelayNetwork();
        if (!network.Load()) {
            // A failure to load is reported as the side that was asked for: type 2 as the client,
            // type 1 as the server.
            Fail(d.ConnectionType == 2, QStringLiteral("no network module"), network.ErrorText());
            return false;
        }
    }
    switch (d.ConnectionType) {
    case 1:
        // An out-of-range port is reported the same way as a Listen that failed, with the server's
        // message.
        if (!portOk || !FReceiver.Listen(QString(), quint16(d.Port))) {
            Fail(false, QStringLiteral("cannot listen on port %1").arg(d.Port));
            return false;
        }
        return true;
    case 2: {
        // Blanks around the typed address are dropped before it is checked and used.
        const QString address = d.Address.trimmed();
        if (!ProgramRelayNetwork().AddressValid(address)) {
            // Said as it is: no server was ever asked.
            Fail(true, QStringLiteral("bad address"),
                 d.Address + QLatin1Char(' ') + TelemetryText("IDS_BADADDRESS"));
            return false;
        }
        if (!portOk) {
            Fail(true, QStringLiteral("bad port %1").arg(d.Port));
            return false;
        }
        // With the address and port already checked, a false ConnectTo is reported with the
        // network module's error text.
        if (!FSender.ConnectTo(address, quint16(d.Port))) {
            Fail(true, QStringLiteral("no network module"), ProgramRelayNetwork().ErrorText());
            return false;
        }
        return true;
    }
    // Type 0, none, and any other value start nothing and count as success.
    default:
        return true;
    }
}

// Everything is turned off before the message, so the user is told only once the relay, the model
// and the menu tick are back to none.
void TTelemetryLink::Fail(bool fromClient, const QString &detail, const QString &shown)
{
    qCWarning(lcTelemetry) << "relay failed:" << detail;
    FSender.Disconnect();
    FReceiver.Close();
    if (GlobalVariables) {
        // The type goes back to none, so the settings no longer ask for the choice that just
        // failed.
        GlobalVariables->InternetDetails.ConnectionType = 0;
        GlobalVariables->InternetDetails.Active = 0;
    }
    if (FHost.SetInternetTick)
        FHost.SetInternetTick(false);
    if (FHost.ShowConnected)
        FHost.ShowConnected(false);
    // `shown`, when given, replaces the usual text, e.g. the bad-address message; otherwise
    // fromClient picks the client or server message.
    Notifier().ShowError(!shown.isEmpty()
                             ? shown
                             : TelemetryText(fromClient ? "IDS_CLIENTERROR" : "IDS_SERVERERROR"));
}

void TTelemetryLink::Announce()
{
    // The same order as a logger's samples: lap timing alone, else the deviation set-up alone,
    // else the report generator and the live windows.
    const TStreamReceivers *r = FStream ? &FStream->Receivers : nullptr;
    if (r && r->LapTiming)
        r->LapTiming();
    else if (r && r->DeviationSetup)
        r->DeviationSetup();
    else {
        if (r && r->ReportGenerator)
            r->ReportGenerator();
        TMessageHub::Instance().Send(WM_NEWSAMPLE);
    }
    // Reported after each relayed sample, whichever receiver took it.
    if (r && r->Status)
        r->Status(TStreamReceivers::TStatus::SerialDataOK);
}
