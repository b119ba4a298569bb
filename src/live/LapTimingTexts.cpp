/*
 * Holds the lap-timing window's interface texts in each language it offers and hands them out by
 * id. Each table entry pairs an id with its texts in English, French, German and Italian, in that
 * column order. A registrar files the table under the context "TLapTiming", and LapTimingText
 * looks an id up under that same context through Tr. The texts cover the times table headers, the
 * replay messages, the navigator and circuit track menus, the save dialog and the split names
 * dialog.
 */
#include "live/LapTimingTexts.h"

#include "platform/Translations.h"

namespace
{
// Each entry holds its four texts in the column order of the others. Ids are only keys: the same
// English text (Load, Clear) is filed under separate ids per menu, so each can be translated on
// its own. In menu texts "&&" shows one ampersand in Qt, where a single "&" would mark a shortcut
// letter. In the filters ";;" separates the choices of a Qt file dialog, and in IDS_SAVEFILTER the
// order matters: LapTimesFileName takes filter 2 for ".txt", so the comma-separated choice has to
// stay first in every language.
const TTranslationEntry LapTimingTexts[] = {
    // Times table
    {"IDS_LAP", "Lap", "Tour", "Runde", "Giro"},
    {"IDS_TIMES", "Time", "Temps", "Zeit", "Tempo"},
    {"IDS_SPLIT", "Split", "Intermédiaire", "Zwischenzeit", "Intermedio"},
    {"IDS_LAST_SECTOR", "Last Sector", "Dernier secteur", "Letzter Sektor", "Ultimo settore"},
    {"IDS_SPLITTIMES_CAPTION", "Split Times", "Temps intermédiaires", "Zwischenzeiten",
     "Tempi intermedi"},
    {"IDS_CIRCUIT_CAPTION", "Circuit Track", "Tracé du circuit", "Streckenverlauf",
     "Traccia del circuito"},
    // Replay
    {"IDS_LOADFILE", "No file loaded", "Aucun fichier chargé", "Keine Datei geladen",
     "Nessun file caricato"},
    {"IDS_STOPREPLAY", "Stop Replay", "Arrêter la relecture", "Wiedergabe anhalten",
     "Ferma riproduzione"},
    {"IDS_REPLAYFILE", "Replay File", "Rejouer le fichier", "Datei wiedergeben", "Riproduci file"},
    {"IDS_REPLYINGFILE", "Replaying file", "Relecture du fichier", "Datei wird wiedergegeben",
     "Riproduzione del file"},
    {"IDS_NOLOGRATE",
     "The loaded file has no usable log rate, so it cannot be replayed at its own pace. Choose "
     "Quick Scan to time it.",
     "Le fichier chargé n'a pas de fréquence d'enregistrement utilisable et ne peut pas être "
     "rejoué à son rythme. Choisissez Analyse rapide pour le chronométrer.",
     "Die geladene Datei hat keine brauchbare Aufzeichnungsrate und kann nicht in ihrem Tempo "
     "wiedergegeben werden. Wählen Sie Schnelldurchlauf, um sie zu messen.",
     "Il file caricato non ha una frequenza di registrazione utilizzabile e non può essere "
     "riprodotto al suo ritmo. Scegliere Scansione rapida per cronometrarlo."},
    // Navigator menu
    {"RealTimePlot_Caption", "Real Time Plot", "Tracé en temps réel", "Echtzeit-Plot",
     "Grafico in tempo reale"},
    {"Reset_Item", "Reset Data", "Réinitialiser les données", "Daten zurücksetzen", "Azzera dati"},
    {"Clear_Item", "Clear", "Effacer", "Löschen", "Cancella"},
    {"Splits_Menu", "Start / Finish && Splits", "Départ / Arrivée && intermédiaires",
     "Start / Ziel && Zwischenzeiten", "Partenza / Arrivo && intermedi"},
    {"LoadSplits_Item", "Load", "Charger", "Laden", "Carica"},
    {"SaveSplits_Item", "Save", "Enregistrer", "Speichern", "Salva"},
    {"SetStart_Item", "Set Start / Finish (Spacebar)", "Placer départ / arrivée (Espace)",
     "Start / Ziel setzen (Leertaste)", "Imposta partenza / arrivo (Spazio)"},
    {"SetFinish_Item", "Set Finish (Shift + Spacebar)", "Placer l'arrivée (Maj + Espace)",
     "Ziel setzen (Umschalt + Leertaste)", "Imposta arrivo (Maiusc + Spazio)"},
    {"SetSplit_Item", "Set Split (S)", "Placer un intermédiaire (S)", "Zwischenzeit setzen (S)",
     "Imposta intermedio (S)"},
    {"ClearAll_Item", "Clear All (C)", "Tout effacer (C)", "Alle löschen (C)",
     "Cancella tutto (C)"},
    {"SplitNames_Item", "Set Split Names", "Noms des intermédiaires",
     "Namen der Zwischenzeiten festlegen", "Imposta nomi intermedi"},
    {"Options_Menu", "Options", "Options", "Optionen", "Opzioni"},
    {"ReplaySpeed_Menu", "Replay Speed", "Vitesse de relecture", "Wiedergabegeschwindigkeit",
     "Velocità di riproduzione"},
    {"QuickScan_Item", "Quick Scan", "Analyse rapide", "Schnelldurchlauf", "Scansione rapida"},
    {"UpdateDelay_Menu", "Screen Update Delay", "Délai de rafraîchissement",
     "Bildschirmaktualisierung", "Ritardo aggiornamento schermo"},
    {"Accumulative_Item", "Split Time from Start / Finish", "Temps intermédiaire depuis le départ",
     "Zwischenzeit ab Start / Ziel", "Tempo intermedio dalla partenza"},
    {"SaveLapTimes_Item", "Save Lap Times", "Enregistrer les temps au tour",
     "Rundenzeiten speichern", "Salva tempi sul giro"},
    {"Close_Item", "Close Real Time Plot", "Fermer le tracé en temps réel",
     "Echtzeit-Plot schließen", "Chiudi grafico in tempo reale"},
    // Circuit track popup
    {"UpdateWhenMoving_Item", "Update Only When Moving", "Mettre à jour seulement en mouvement",
     "Nur bei Bewegung aktualisieren", "Aggiorna solo in movimento"},
    {"Background_Menu", "Background Image", "Image de fond", "Hintergrundbild",
     "Immagine di sfondo"},
    {"BackgroundLoad_Item", "Load", "Charger", "Laden", "Carica"},
    {"BackgroundClear_Item", "Clear", "Effacer", "Löschen", "Cancella"},
    {"IDS_PICTUREFILTER", "Pictures (*.png *.jpg *.jpeg *.bmp)",
     "Images (*.png *.jpg *.jpeg *.bmp)", "Bilder (*.png *.jpg *.jpeg *.bmp)",
     "Immagini (*.png *.jpg *.jpeg *.bmp)"},
    {"IDS_EXPORTFILTER", "PNG picture (*.png);;JPEG picture (*.jpg);;Bitmap (*.bmp)",
     "Image PNG (*.png);;Image JPEG (*.jpg);;Bitmap (*.bmp)",
     "PNG-Bild (*.png);;JPEG-Bild (*.jpg);;Bitmap (*.bmp)",
     "Immagine PNG (*.png);;Immagine JPEG (*.jpg);;Bitmap (*.bmp)"},
    {"IDS_NOPICTURE", "The picture could not be read or written",
     "L'image n'a pas pu être lue ou écrite",
     "Das Bild konnte nicht gelesen oder geschrieben werden",
     "Impossibile leggere o scrivere l'immagine"},
    {"Overlay_Menu", "Overlay", "Superposition", "Überlagerung", "Sovrapposizione"},
    {"LineThickness_Item", "Line Thickness", "Épaisseur du trait", "Linienstärke",
     "Spessore linea"},
    {"OverlayColour_Item", "Colour", "Couleur", "Farbe", "Colore"},
    {"OverlayClear_Item", "Clear", "Effacer", "Löschen", "Cancella"},
    {"IDS_NOBASE", "Base point has not been calculated", "Le point de base n'a pas été calculé",
     "Der Basispunkt wurde noch nicht berechnet", "Il punto base non è stato calcolato"},
    {"IDS_WAIT4COMMS", "'Please wait for comms to establish'",
     "'Veuillez attendre l'établissement des communications'",
     "'Bitte warten, bis die Verbindung steht'", "'Attendere che la comunicazione si stabilisca'"},
    {"ManualScale_Item", "Manual Scale", "Échelle manuelle", "Manueller Maßstab", "Scala manuale"},
    {"AutoCentre_Item", "Auto Centre", "Centrage automatique", "Automatisch zentrieren",
     "Centratura automatica"},
    {"ShowDirection_Item", "Show Direction", "Afficher la direction", "Richtung anzeigen",
     "Mostra direzione"},
    {"ExportTrack_Item", "Export Circuit Track", "Exporter le tracé du circuit",
     "Streckenverlauf exportieren", "Esporta traccia del circuito"},
    {"Print_Menu", "Print", "Imprimer", "Drucken", "Stampa"},
    {"Print_Item", "Print", "Imprimer", "Drucken", "Stampa"},
    {"PrintMap_Item", "Map", "Plan", "Karte", "Mappa"},
    {"PrintTimes_Item", "Lap Times", "Temps au tour", "Rundenzeiten", "Tempi sul giro"},
    // Saving the times
    {"IDS_SAVEFILTER", "commas separated values (*.csv);;Text File (*.txt)",
     "valeurs séparées par des virgules (*.csv);;Fichier texte (*.txt)",
     "kommagetrennte Werte (*.csv);;Textdatei (*.txt)",
     "valori separati da virgole (*.csv);;File di testo (*.txt)"},
    {"IDS_FILEEXISTS", "already exists", "existe déjà", "ist bereits vorhanden", "esiste già"},
    {"IDS_REPLACEQUERY", "Do you want to replace it?", "Voulez-vous le remplacer ?",
     "Möchten Sie sie ersetzen?", "Sostituirlo?"},
    {"IDS_CANTCREATE", "Unable to create", "Impossible de créer", "Konnte nicht erstellt werden",
     "Impossibile creare"},
    // Split names dialog
    {"IDS_SPLITNAMES", "Split Names", "Noms des intermédiaires", "Namen der Zwischenzeiten",
     "Nomi degli intermedi"},
    {"IDS_SPLITNAME_BAD",
     "A split name cannot hold the character \"}\": a test file saved with it would not load. "
     "Please take it out of this name.",
     "Un nom d'intermédiaire ne peut pas contenir le caractère « } » : un fichier de test "
     "enregistré avec lui ne se chargerait pas. Veuillez le retirer de ce nom.",
     "Ein Zwischenzeitname kann das Zeichen „}“ nicht enthalten: Eine damit gespeicherte "
     "Testdatei ließe sich nicht laden. Bitte entfernen Sie es aus diesem Namen.",
     "Il nome di un intermedio non può contenere il carattere \"}\": un file di test salvato con "
     "esso non si caricherebbe. Toglierlo da questo nome."},
    {"IDS_OK", "OK", "OK", "OK", "OK"},
    {"IDS_CANCEL", "Cancel", "Annuler", "Abbrechen", "Annulla"},
};
// The table is registered when this namespace-scope object is constructed, as the program starts.
// Its context string must match the one LapTimingText passes to Tr, as a lookup names both the
// context and the id. A new text needs only a new entry in the table above; the registrar takes
// the whole array.
const TTranslationRegistrar Registrar("TLapTiming", LapTimingTexts);
} // namespace

// Takes the ids of the table above, such as "IDS_LAP" or "Splits_Menu", and returns the text in
// the interface language Tr gives. An id is a plain C string, so a misspelt one is not caught when
// the program is built.
QString LapTimingText(const char *id)
{
    // Only this fixed context ties the lookup to the table registered above.
    return Tr("TLapTiming", id);
}
