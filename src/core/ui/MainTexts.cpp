#include "core/ui/MainTexts.h"

#include "platform/Translations.h"

namespace
{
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
    {"IDS_GATEWIDTH", "Gate Width", "Largeur de porte", "Torbreite", "Larghezza porta"},
    {"IDS_SETMAXSPLITS", "Set maximum number of splits", "Nombre maximal d'intermédiaires",
     "Höchstzahl der Zwischenzeiten", "Numero massimo di intermedi"},
    {"IDS_BUTTONTEXTON", "Button Text ON", nullptr, nullptr, nullptr},
    {"IDS_BUTTONTEXTOFF", "Button Text OFF", nullptr, nullptr, nullptr},
    {"IDS_FORMATMMC", "Format MMC", "Formater MMC", "MMC formatieren", "Formatta MMC"},
    {"IDS_FILEREPAIR", "File Repair", "Réparer le fichier", "Datei reparieren", "Ripara file"},
    {"IDS_TKLOAD_HINT", "Load 'tkn' file into all modules",
     "Charger un fichier 'tkn' dans tous les modules", "'tkn'-Datei in alle Module laden",
     "Carica il file 'tkn' in tutti i moduli"},
    {"IDS_NESKSETUP", "QOR Box Set-up", nullptr, nullptr, nullptr},
    {"IDS_LOADINGARRANGEWINDOWS", "Calculating window positions",
     "Calcul des positions des fenêtres", "Fensterpositionen werden berechnet",
     "Calcolo delle posizioni delle finestre"},
    {"IDS_MANUALMISSING", "The manual was not found:", "Le manuel est introuvable :",
     "Das Handbuch wurde nicht gefunden:", "Manuale non trovato:"},
    {"IDS_CANNOTOPEN", "No program is set up to open this file:",
     "Aucun programme n'est configuré pour ouvrir ce fichier :",
     "Kein Programm ist zum Öffnen dieser Datei eingerichtet:",
     "Nessun programma configurato per aprire questo file:"},
};
const TTranslationRegistrar Registrar("TMain", MainTexts);
} // namespace

QString MainText(const char *id)
{
    return Tr("TMain", id);
}
