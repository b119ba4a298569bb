/*
 * Holds the main window's texts in English, French, German and Italian in two tables, one keyed by
 * text id and one keyed by the object name of a menu or toolbar item, and registers each under its
 * own domain. MainText reads the first domain. MainItemCaption reads the second and reports when a
 * name has no row, so callers can leave such items as they are. The menu code builds each item's
 * caption from the second table when it creates the item and again whenever the interface language
 * changes. Both registrar objects are built during static initialisation, before any lookup runs.
 */
#include "core/ui/MainTexts.h"

#include "platform/Translations.h"

namespace
{
// Each row is an id followed by its English, French, German and Italian text, in that column
// order. IDS_FILE and IDS_SOURCELABEL are also measured in all four columns to reserve the source
// strip's width, so lengthening any translation of them widens that strip.
const TTranslationEntry MainTexts[] = {
    {"IDS_SOURCELABEL", "Source :", "Source :", "Quelle :", "Sorgente :"},
    {"IDS_SOURCE", "Source", "Source", "Quelle", "Sorgente"},
    {"IDS_FILE", "File", "Fichier", "Datei", "File"},
    {"IDS_CURRENTFILE", "Current File:", "Fichier actuel :", "Aktuelle Datei:", "File corrente:"},
    {"IDS_RUNTIME", "Run Time (secs):", "Durée (s) :", "Laufzeit (s):", "Durata (s):"},
    {"IDS_CONNECTED", "Connected", "Connecté", "Verbunden", "Connesso"},
    {"IDS_NOCOMMS", "No serial data", "Pas de données série", "Keine seriellen Daten",
     "Nessun dato seriale"},
    {"IDS_NOTCONNECTED", "Not connected", "Non connecté", "Nicht verbunden", "Non connesso"},
    {"IDS_NOTAVAILABLE", "not available", "non disponible", "nicht verfügbar", "non disponibile"},
    {"IDS_SELECTCOMPORT", "Please select a COM Port", "Veuillez choisir un port COM",
     "Bitte einen COM-Port wählen", "Selezionare una porta COM"},
    {"IDS_RELOAD_FILE", "Please reload file in order for changes to take effect",
     "Veuillez recharger le fichier pour appliquer les modifications",
     "Bitte die Datei neu laden, damit die Änderungen wirksam werden",
     "Ricaricare il file per applicare le modifiche"},
    {"IDS_RESTART", "You must now restart for your changes to take affect",
     "Vous devez redémarrer pour appliquer les modifications",
     "Bitte neu starten, damit die Änderungen wirksam werden",
     "Riavviare per applicare le modifiche"},
    {"IDS_NOFILELOADED", "No file loaded", "Aucun fichier chargé", "Keine Datei geladen",
     "Nessun file caricato"},
    {"IDS_PLEASEWAIT", "Please wait...", "Veuillez patienter...", "Bitte warten...",
     "Attendere..."},
    {"IDS_SPLIT", "Split", "Intermédiaire", "Zwischenzeit", "Intermedio"},
    {"IDS_GATEWIDTH", "Gate Width", "Largeur de porte", "Torbreite", "Larghezza porta"},
    {"IDS_SETMAXSPLITS", "Set maximum number of splits", "Nombre maximal d'intermédiaires",
     "Höchstzahl der Zwischenzeiten", "Numero massimo di intermedi"},
    {"IDS_BUTTONTEXTON", "Button Text ON", "Afficher le texte des boutons",
     "Schaltflächentext einblenden", "Mostra testo dei pulsanti"},
    {"IDS_BUTTONTEXTOFF", "Button Text OFF", "Masquer le texte des boutons",
     "Schaltflächentext ausblenden", "Nascondi testo dei pulsanti"},
    {"IDS_FORMATMMC", "Format MMC", "Formater MMC", "MMC formatieren", "Formatta MMC"},
    {"IDS_FILEREPAIR", "File Repair", "Réparer le fichier", "Datei reparieren", "Ripara file"},
    {"IDS_TKLOAD_HINT", "Load 'tkn' file into all modules",
     "Charger un fichier 'tkn' dans tous les modules", "'tkn'-Datei in alle Module laden",
     "Carica il file 'tkn' in tutti i moduli"},
    {"IDS_NESKSETUP", "QOR Box Set-up", "Configuration QOR Box", "Einrichtung der QOR Box",
     "Configurazione QOR Box"},
    {"IDS_LOADINGARRANGEWINDOWS", "Calculating window positions",
     "Calcul des positions des fenêtres", "Fensterpositionen werden berechnet",
     "Calcolo delle posizioni delle finestre"},
    {"IDS_LOADINGGRAPHMODULE", "Loading graph module", "Chargement du module graphique",
     "Grafikmodul wird geladen", "Caricamento del modulo grafico"},
    {"IDS_LOADINGREPGEN", "Loading report generator", "Chargement du générateur de rapports",
     "Berichtsgenerator wird geladen", "Caricamento del generatore di report"},
    {"IDS_BUSYNOCLOSE",
     "Please wait until the current operation has finished, or cancel it, before closing.",
     "Veuillez attendre la fin de l'opération en cours, ou l'annuler, avant de fermer.",
     "Bitte warten, bis der laufende Vorgang beendet ist, oder ihn abbrechen, bevor Sie "
     "schließen.",
     "Attendere il termine dell'operazione in corso, o annullarla, prima di chiudere."},
    {"IDS_MANUALMISSING", "The manual was not found:", "Le manuel est introuvable :",
     "Das Handbuch wurde nicht gefunden:", "Manuale non trovato:"},
    {"IDS_CANNOTOPEN", "No program is set up to open this file:",
     "Aucun programme n'est configuré pour ouvrir ce fichier :",
     "Kein Programm ist zum Öffnen dieser Datei eingerichtet:",
     "Nessun programma configurato per aprire questo file:"},
    {"IDS_INSTANCENOTANSWERING",
     "The copy of the program that is already running does not answer. Close it (or end it if it "
     "has stopped), then try again.",
     "La copie du programme déjà ouverte ne répond pas. Fermez-la (ou arrêtez-la si elle est "
     "bloquée), puis réessayez.",
     "Das bereits laufende Programm antwortet nicht. Schließen Sie es (oder beenden Sie es, "
     "falls es hängt) und versuchen Sie es erneut.",
     "La copia del programma già aperta non risponde. Chiuderla (o terminarla se è bloccata) e "
     "riprovare."},
    {"IDS_FILENOTOPENED",
     "File not opened:", "Fichier non ouvert :", "Datei nicht geöffnet:", "File non aperto:"},
};
// Declared after its table in the same file, so the table is already set up when this object is
// built.
const TTranslationRegistrar Registrar("TMain", MainTexts);

// Item captions, by the item's object name.
const TTranslationEntry ItemCaptions[] = {
    {"Summary_Item", "Summary", "Résumé", "Übersicht", "Riepilogo"},
    {"Options_Menu", "Options", "Options", "Optionen", "Opzioni"},
    {"BaudRate_Menu", "Baud Rate", "Débit en bauds", "Baudrate", "Velocità di trasmissione"},
    {"Units_Menu", "Units of measurement", "Unités de mesure", "Maßeinheiten", "Unità di misura"},
    {"Velocity_Item", "Speed", "Vitesse", "Geschwindigkeit", "Velocità"},
    {"ppKnots_Item", "knots", "nœuds", "Knoten", "nodi"},
    {"Distance_Item", "Distance", "Distance", "Distanz", "Distanza"},
    {"ppMetres_Item", "Metres", "Mètres", "Meter", "Metri"},
    {"ppFeet_Item", "Feet", "Pieds", "Fuß", "Piedi"},
    {"WideScreen_Item", "WideScreen", "Écran large", "Breitbild", "Schermo panoramico"},
    {"TelemetryMode_Item", "Telemetry Mode", "Mode télémétrie", "Telemetriemodus",
     "Modalità telemetria"},
    {"Config_Item", "Config", "Config", "Konfig", "Config"},
    {"LoadConfig_Item", "Load", "Charger", "Laden", "Carica"},
    {"SaveConfig_Item", "Save", "Enregistrer", "Speichern", "Salva"},
    {"Help_Item", "Help", "Aide", "Hilfe", "Aiuto"},
    {"Manual_Item", "Manual", "Manuel", "Handbuch", "Manuale"},
    {"About_Item", "About...", "À propos...", "Info...", "Informazioni..."},
    {"Load_Item", " Load All ", " Tout charger ", " Alles laden ", " Carica tutto "},
    {"TBItem1", "Load All", "Tout charger", "Alles laden", "Carica tutto"},
    {"ppNotepad_Item2", "Open In Notepad", "Ouvrir dans l'éditeur", "Im Editor öffnen",
     "Apri nell'editor"},
    {"ppAppend_Item", "Append file to Main", "Ajouter le fichier au principal",
     "Datei an Hauptlauf anhängen", "Aggiungi file al principale"},
    {"Save_Item", "    Save    ", " Enregistrer ", "  Speichern  ", "    Salva    "},
    {"ppSave_Item2", "Save", "Enregistrer", "Speichern", "Salva"},
    {"NewWindow_Item", "New Window", "Nouvelle fenêtre", "Neues Fenster", "Nuova finestra"},
    {"Graph_Item", "Graph", "Graphique", "Grafik", "Grafico"},
    {"ppRepGen_Item", "Report Generator", "Générateur de rapports", "Berichtsgenerator",
     "Generatore di report"},
    {"Tools_Item", "Tools", "Outils", "Werkzeuge", "Strumenti"},
    {"Terminal_Item", "Terminal", "Terminal", "Terminal", "Terminale"},
    {"ArrangeWindows_Item", "Arrange Windows", "Organiser les fenêtres", "Fenster anordnen",
     "Disponi finestre"},
    {"TBSubmenuItem3", "Body Angle Channel Creator", "Canaux d'angle de caisse",
     "Karosseriewinkel-Kanäle", "Canali angolo scocca"},
    {"BodyChannel_Item", "Create Channels", "Créer les canaux", "Kanäle erstellen", "Crea canali"},
    {"AutoGenerateBodyAngleChannels", "Run on file load", "Au chargement du fichier",
     "Beim Laden der Datei", "Al caricamento del file"},
    {"DeviationSetup_Item", "Centre line deviation set-up", "Écart à la ligne médiane",
     "Mittellinienabweichung einrichten", "Deviazione dalla linea centrale"},
    {"ExportData_Menu", "Export Data", "Exporter les données", "Daten exportieren", "Esporta dati"},
    {"KML_Export_Item", "To Google Earth ", "Vers Google Earth ", "Nach Google Earth ",
     "Verso Google Earth "},
    {"ppExportAutoRoute_Item", "To Mapping Software", "Vers un logiciel de cartographie",
     "An Kartensoftware", "Verso software cartografico"},
    {"Format_Item", "Format Compact Flash", "Formater la Compact Flash",
     "Compact Flash formatieren", "Formatta Compact Flash"},
    {"Import_Item", "Import Data", "Importer des données", "Daten importieren", "Importa dati"},
    {"Internet_Item", "Internet Connection", "Connexion Internet", "Internetverbindung",
     "Connessione Internet"},
    {"ppKalman_Item", "Kalman Filter", "Filtre de Kalman", "Kalman-Filter", "Filtro di Kalman"},
    {"MemStore_Item", "Memory Stores", "Mémoires", "Speicher", "Memorie"},
    {"Notepad_Item", "Notepad", "Bloc-notes", "Editor", "Blocco note"},
    {"PCFileManager_Item", "PC File Manager", "Gestionnaire de fichiers PC", "PC-Dateimanager",
     "Gestione file PC"},
    {"RadiusOfTurn_Item", "Radius of Turn set-up", "Rayon de virage", "Kurvenradius einrichten",
     "Raggio di curvatura"},
    {"RealTimePlot", "Real Time Plot", "Tracé en temps réel", "Echtzeit-Plot",
     "Grafico in tempo reale"},
    {"GroupBox1", "Source Detail", "Détail de la source", "Quellendetails", "Dettagli sorgente"},
};
// A row's key must match the item's object name exactly, case included. An item whose name has no
// row here keeps its caption when the language changes, because RetranslateItems skips it. The
// padding spaces in the Load_Item and Save_Item rows are part of the caption and show on the
// toolbar buttons.
const TTranslationRegistrar ItemRegistrar("TMain.Items", ItemCaptions);
} // namespace

// Looks up a general text by its IDS_ id, for example "IDS_FILE" gives "File" in English and
// "Fichier" in French.
QString MainText(const char *id)
{
    // No language is named here, unlike the language-numbered Tr calls in
    // ReserveSourceStripWidths, so Tr alone decides which column is returned.
    return Tr("TMain", id);
}

// Gives an item's caption by its object name, or nothing when the table has no row for it.
// TableCaption turns nothing into an empty caption, while RetranslateItems uses it to leave the
// item alone.
std::optional<QString> MainItemCaption(const QString &objectName)
{
    // Object names here are plain ASCII identifiers, so the Latin-1 bytes match the table keys
    // exactly.
    const QByteArray id = objectName.toLatin1();
    // The view points into id and copies nothing. It stays valid for both lookups below because id
    // outlives them.
    const std::string_view key(id.constData(), size_t(id.size()));
    // The row is checked before asking for its text, so a name with no row gives nullopt and never
    // whatever Tr returns for an unknown id. For example, "GroupBox1" has a row and yields "Source
    // Detail" in English, while "BaudRate_Item" has none and yields nullopt.
    if (!FindTranslation("TMain.Items", key))
        return std::nullopt;
    // The text comes from the same domain that was just checked, in the current language's column.
    return Tr("TMain.Items", key);
}
