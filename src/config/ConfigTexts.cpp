// The configuration dialog's table: its captions and every message of the configuration
// files, the sections' refusal texts among them.
#include "config/ConfigTexts.h"

#include "platform/Translations.h"

namespace
{
// Each entry holds an id, then the English, French, German and Italian texts. The ids must match
// exactly the ones passed to ConfigText: ReadHeader uses IDS_INVALID_FILE, Save uses
// IDS_CANTCREATE followed by a blank and the file name, and LoadSection puts
// IDS_FORMAT_NOTRECOGNISED and IDS_PLEASEUPGTRADE after a section's refusal text. IDS_BADRECORD
// holds two numbered markers, %1 for the record and %2 for the value. Every language here places
// the value first, so whoever fills the markers must go by their numbers, not by their order in
// the text. Several texts end in a blank, and that blank is part of the text.
const TTranslationEntry kConfigTexts[] = {
    {"IDS_SAVECONFIG", "Save Configuration", "Enregistrer la configuration",
     "Konfiguration speichern", "Salva configurazione"},
    {"IDS_LOADCONFIG", "Load Configuration", "Charger une configuration", "Konfiguration laden",
     "Carica configurazione"},
    {"IDS_INVALID_FILE", "Invalid file type", "Type de fichier non valide", "Ungültiger Dateityp",
     "Tipo di file non valido"},
    {"IDS_FORMAT_NOTRECOGNISED", "Format of saved data is not recognised",
     "Le format des données enregistrées n'est pas reconnu",
     "Das Format der gespeicherten Daten wird nicht erkannt",
     "Il formato dei dati salvati non è riconosciuto"},
    {"IDS_PLEASEUPGTRADE", "Please upgrade your version of DAXO Tools",
     "Veuillez mettre à jour votre version de DAXO Tools",
     "Bitte aktualisieren Sie Ihre Version von DAXO Tools", "Aggiornare la versione di DAXO Tools"},
    {"IDS_CANTCREATE", "Can't create ", "Impossible de créer ", "Kann nicht erstellen ",
     "Impossibile creare "},
    {"IDS_FILEEXISTS", "already exists", "existe déjà", "ist bereits vorhanden", "esiste già"},
    {"IDS_REPLACEQUERY", "Do you want to replace it?", "Voulez-vous le remplacer ?",
     "Möchten Sie sie ersetzen?", "Sostituirlo?"},
    {"IDS_CANTLOADLAYOUT", "Cannot load screen layout settings",
     "Impossible de charger la disposition de l'écran",
     "Die Bildschirmanordnung kann nicht geladen werden",
     "Impossibile caricare la disposizione dello schermo"},
    {"IDS_CANTLOADCHANNEL", "Cannot load channel / axis settings",
     "Impossible de charger les réglages des voies / axes",
     "Die Kanal-/Achseneinstellungen können nicht geladen werden",
     "Impossibile caricare le impostazioni canali / assi"},
    {"IDS_CANTLOADADVANCEDGRAPH", "Cannot load advanced graph settings",
     "Impossible de charger les réglages avancés du graphique",
     "Die erweiterten Diagrammeinstellungen können nicht geladen werden",
     "Impossibile caricare le impostazioni avanzate del grafico"},
    {"IDS_CANTLOADREPGEN", "Cannot load report generator settings",
     "Impossible de charger les réglages du générateur de rapports",
     "Die Einstellungen des Berichtsgenerators können nicht geladen werden",
     "Impossibile caricare le impostazioni del generatore di report"},
    {"IDS_CANTLOADDAXO", "Cannot load DAXO settings", "Impossible de charger les réglages DAXO",
     "Die DAXO-Einstellungen können nicht geladen werden",
     "Impossibile caricare le impostazioni DAXO"},
    {"IDS_DAXOTYPE_UNKNOWN", "Invalid DAXO data", "Données DAXO non valides",
     "Ungültige DAXO-Daten", "Dati DAXO non validi"},
    {"IDS_DAXOTYPE_ERR", "DAXO data is not for the type of DAXO you are currently connected to",
     "Les données DAXO ne correspondent pas au type de DAXO actuellement connecté",
     "Die DAXO-Daten gehören nicht zu dem DAXO-Typ, mit dem Sie gerade verbunden sind",
     "I dati DAXO non sono per il tipo di DAXO attualmente collegato"},
    {"IDS_OUTPUTTYPE_ERR",
     "Output settings are not for the type of DAXO you are currently connected to: they were "
     "not loaded",
     "Les réglages des sorties ne correspondent pas au type de DAXO actuellement connecté et "
     "n'ont pas été chargés",
     "Die Ausgangseinstellungen gehören nicht zu dem DAXO-Typ, mit dem Sie gerade verbunden "
     "sind, und wurden nicht geladen",
     "Le impostazioni delle uscite non sono per il tipo di DAXO attualmente collegato e non "
     "sono state caricate"},
    {"IDS_BADRECORD", "Invalid value '%2' in the %1 record",
     "Valeur '%2' non valide dans l'enregistrement %1", "Ungültiger Wert '%2' im Datensatz %1",
     "Valore '%2' non valido nel record %1"},
    {"IDS_CANTCREATEDIR", "cannot create directory", "impossible de créer le dossier",
     "Verzeichnis kann nicht erstellt werden", "impossibile creare la cartella"},
    {"IDS_ERRORASSIGNING", "error assigning file", "erreur d'affectation du fichier",
     "Fehler beim Zuweisen der Datei", "errore di assegnazione del file"},
    {"IDS_SAVE", "Save", "Enregistrer", "Speichern", "Salva"},
    {"IDS_EXIT", "Exit", "Quitter", "Beenden", "Esci"},
    {"IDS_LOADFILE", "Load File", "Charger un fichier", "Datei laden", "Carica file"},
    {"IDS_APPLY", "Apply", "Appliquer", "Übernehmen", "Applica"},
    {"IDS_SCREENLAYOUT", "Screen Layout", "Disposition de l'écran", "Bildschirmanordnung",
     "Disposizione schermo"},
    {"IDS_CHANNELAXIS", "Channel / Axis Set-up", "Réglage des voies / axes",
     "Kanal-/Achseneinstellung", "Impostazione canali / assi"},
    {"IDS_ADVANCEDGRAPH", "Advanced Graph Settings", "Réglages avancés du graphique",
     "Erweiterte Diagrammeinstellungen", "Impostazioni avanzate del grafico"},
    {"IDS_GRAPHRUNS", "Graph Runs", "Essais du graphique", "Diagrammläufe", "Prove del grafico"},
    {"IDS_REPGEN", "Report Generator", "Générateur de rapports", "Berichtsgenerator",
     "Generatore di report"},
    {"IDS_DAXOSETTINGS", "DAXO Settings", "Réglages DAXO", "DAXO-Einstellungen",
     "Impostazioni DAXO"},
    {"IDS_QORBOX", "QOR Box Settings", "Réglages QOR Box", "QOR-Box-Einstellungen",
     "Impostazioni QOR Box"},
    {"IDS_FILTER", "Halvern Config File (*.hcf)", "Fichier de configuration Halvern (*.hcf)",
     "Halvern-Konfigurationsdatei (*.hcf)", "File di configurazione Halvern (*.hcf)"},
};
// A namespace-scope object, so it is built during static initialization, before main runs. It
// passes kConfigTexts to ConfigTextTable, which the lookup below reads.
const TTranslationRegistrar kConfigRegistrar(ConfigTextTable, kConfigTexts);
} // namespace

// Looks up `id` in ConfigTextTable through Tr. The id is matched against the entries above.
QString ConfigText(const char *id)
{
    return Tr(ConfigTextTable, id);
}
