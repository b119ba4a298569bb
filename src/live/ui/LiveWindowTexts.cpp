// Texts of the live windows, their registry and their set-up dialog.
#include "live/ui/LiveWindowTexts.h"

#include "platform/Translations.h"

namespace
{
// Each entry holds an identifier, then its text in English, French, German and Italian, in that
// column order. Callers pass the identifier, not the text: the channel tables' TextId and the ids
// stored on menu actions by SetTextId, which Retranslate uses to find them again. Renaming an id
// here means changing every caller that passes it. Texts that carry a shortcut or a unit, such as
// "(F7)" and "(g)", repeat it in every language column.
const TTranslationEntry kLiveTexts[] = {
    {"IDS_VELOCITY", "Speed", "Vitesse", "Geschwindigkeit", "Velocità"},
    {"IDS_NUMERICAL", "Numerical", "Numérique", "Numerisch", "Numerico"},
    {"IDS_GRAPH", "Line Graph", "Graphique linéaire", "Liniendiagramm", "Grafico a linee"},
    {"IDS_LEVELBAR", "Level Bar", "Barre de niveau", "Pegelbalken", "Barra di livello"},
    {"IDS_METER", "Angular Meter", "Cadran", "Rundinstrument", "Strumento a lancetta"},
    {"IDS_COMPASS", "Compass", "Boussole", "Kompass", "Bussola"},
    {"IDS_TEXT", "Text", "Texte", "Text", "Testo"},
    {"IDS_BRAKETRIGGER", "Brake Trigger", "Déclencheur de freinage", "Bremsauslöser",
     "Trigger freno"},
    {"IDS_SOLUTIONTYPE", "Solution Type", "Type de solution", "Lösungstyp", "Tipo di soluzione"},
    {"IDS_DRIFT", "Drift", "Dérive", "Drift", "Deriva"},
    {"IDS_YAW", "Yaw", "Lacet", "Gieren", "Imbardata"},
    {"IDS_GPSLONGACC", "GPS LongAcc", "Acc. long. GPS", "GPS-Längsbeschl.", "Acc. long. GPS"},
    {"IDS_GPSLATACC", "GPS LatAcc", "Acc. lat. GPS", "GPS-Querbeschl.", "Acc. lat. GPS"},
    {"IDS_GLONASSSATS", "Glonass Satellites", "Satellites Glonass", "Glonass-Satelliten",
     "Satelliti Glonass"},
    {"IDS_GPSSATS", "GPS Satellites", "Satellites GPS", "GPS-Satelliten", "Satelliti GPS"},
    {"IDS_RADIUSOFTURN", "Radius of Turn", "Rayon de virage", "Kurvenradius", "Raggio di curva"},
    {"IDS_MATHSCHANNEL", "maths channel", "canal de calcul", "Rechenkanal", "canale di calcolo"},
    {"IDS_SATELLITES", "Satellites", "Satellites", "Satelliten", "Satelliti"},
    {"IDS_TIME", "Time", "Heure", "Zeit", "Ora"},
    {"IDS_LATITUDE", "Latitude", "Latitude", "Breitengrad", "Latitudine"},
    {"IDS_LONGITUDE", "Longitude", "Longitude", "Längengrad", "Longitudine"},
    {"IDS_HEADING", "Heading", "Cap", "Kurs", "Direzione"},
    {"IDS_HEIGHT", "Height", "Altitude", "Höhe", "Altitudine"},
    {"IDS_VERTVEL", "Vertical Velocity", "Vitesse verticale", "Vertikalgeschwindigkeit",
     "Velocità verticale"},
    {"IDS_RMSPOSITION", "RMS Error Position", "Erreur RMS de position", "RMS-Positionsfehler",
     "Errore RMS posizione"},
    {"IDS_SPEEDQUALITY", "Speed Quality", "Qualité de vitesse", "Geschwindigkeitsqualität",
     "Qualità velocità"},
    {"IDS_MEMORYUSED", "Memory Used", "Mémoire utilisée", "Belegter Speicher", "Memoria usata"},
    {"IDS_TRIGGERTIME", "Trigger Event Time", "Heure de déclenchement", "Auslösezeitpunkt",
     "Ora evento trigger"},
    {"IDS_DGPS", "DGPS", "DGPS", "DGPS", "DGPS"},
    {"IDS_DISTANCE", "Distance", "Distance", "Strecke", "Distanza"},
    {"IDS_LONGACC", "Longacc (g)", "Acc. long. (g)", "Längsbeschl. (g)", "Acc. long. (g)"},
    {"IDS_LATACC", "Latacc (g)", "Acc. lat. (g)", "Querbeschl. (g)", "Acc. lat. (g)"},
    {"IDS_CENTRELINE", "Center Line Deviation", "Écart à la ligne médiane",
     "Mittellinienabweichung", "Deviazione dalla linea centrale"},
    {"IDS_SPEEDSF", "Speed at start / finish", "Vitesse au départ / arrivée",
     "Geschwindigkeit an Start / Ziel", "Velocità a partenza / arrivo"},
    {"IDS_SPEEDFINISH", "Speed at finish", "Vitesse à l'arrivée", "Geschwindigkeit im Ziel",
     "Velocità all'arrivo"},
    {"IDS_SPEEDSPLIT", "Speed at split", "Vitesse au temps intermédiaire",
     "Geschwindigkeit an Zwischenzeit", "Velocità all'intermedio"},
    {"IDS_CRCERRORS", "CRC Errors", "Erreurs CRC", "CRC-Fehler", "Errori CRC"},
    {"IDS_CANCRCERRORS", "CAN CRC Errors", "Erreurs CRC CAN", "CAN-CRC-Fehler", "Errori CRC CAN"},
    {"IDS_RXCOUNT", "Rx Count", "Octets reçus", "Empfangszähler", "Conteggio Rx"},
    // Menus
    {"IDS_DATA", "Data", "Données", "Daten", "Dati"},
    {"IDS_STANDARDCHANNELS", "Standard Channels", "Canaux standard", "Standardkanäle",
     "Canali standard"},
    {"IDS_CANCHANNELS", "CAN Channels", "Canaux CAN", "CAN-Kanäle", "Canali CAN"},
    {"IDS_CALCCHANNELS", "Calculated Channels", "Canaux calculés", "Berechnete Kanäle",
     "Canali calcolati"},
    {"IDS_LAPTIMING", "Lap Timing", "Chronométrage", "Rundenzeitnahme", "Cronometraggio"},
    {"IDS_MEMORYSTORES", "Memory Stores", "Mémoires", "Speicher", "Memorie"},
    {"IDS_SERIALSTATUS", "Serial Status", "État de la liaison série", "Serieller Status",
     "Stato seriale"},
    {"IDS_DISPLAYTYPE", "Display Type", "Type d'affichage", "Anzeigeart", "Tipo di display"},
    {"IDS_SETUP", "Set-Up", "Configuration", "Einstellungen", "Impostazioni"},
    {"IDS_ONLYMOVING", "Update Only When Moving", "Mettre à jour seulement en mouvement",
     "Nur bei Bewegung aktualisieren", "Aggiorna solo in movimento"},
    {"IDS_SMOOTHLEVEL", "Smooth Level", "Niveau de lissage", "Glättungsstufe",
     "Livello di livellamento"},
    {"IDS_LEVELALERTS", "Level Alerts", "Alertes de niveau", "Pegelalarme", "Allarmi di livello"},
    {"IDS_DISPLAYALERTS", "Display / Level Alerts", "Affichage / alertes de niveau",
     "Anzeige / Pegelalarme", "Display / allarmi di livello"},
    {"IDS_RESETDISTANCE", "Reset Distance (F7)", "Remettre la distance à zéro (F7)",
     "Strecke zurücksetzen (F7)", "Azzera distanza (F7)"},
    {"IDS_CLOSE", "Close", "Fermer", "Schließen", "Chiudi"},
    {"IDS_ADDCHANNEL", "Add Channel", "Ajouter un canal", "Kanal hinzufügen", "Aggiungi canale"},
    {"IDS_CHART", "Chart", "Graphique", "Diagramm", "Grafico"},
    {"IDS_AUTOSCALE", "Automatic axis scaling", "Mise à l'échelle automatique",
     "Automatische Achsskalierung", "Scala automatica degli assi"},
    {"IDS_MAXSAMPLES", "Max Samples", "Échantillons max.", "Max. Messwerte", "Campioni max"},
    {"IDS_SHOWLEGEND", "Show Legend", "Afficher la légende", "Legende anzeigen", "Mostra legenda"},
    {"IDS_AXISMAXIMUM", "Axis Maximum", "Maximum de l'axe", "Achsenmaximum", "Massimo asse"},
    {"IDS_AXISMINIMUM", "Axis Minimum", "Minimum de l'axe", "Achsenminimum", "Minimo asse"},
    {"IDS_CHARTTITLE", "Title", "Titre", "Titel", "Titolo"},
    {"IDS_RESETAXIS", "Reset Axis", "Réinitialiser l'axe", "Achse zurücksetzen", "Reimposta asse"},
    {"IDS_DIGITS", "Digits", "Chiffres", "Stellen", "Cifre"},
    {"IDS_DECIMALS", "Decimals", "Décimales", "Dezimalstellen", "Decimali"},
    {"IDS_FONTCOLOUR", "Font Colour", "Couleur des chiffres", "Schriftfarbe", "Colore cifre"},
    {"IDS_BACKCOLOUR", "Background Colour", "Couleur de fond", "Hintergrundfarbe",
     "Colore di sfondo"},
    {"IDS_ELEMENTS", "Number of elements", "Nombre d'éléments", "Anzahl der Elemente",
     "Numero di elementi"},
};
// Registers the table under the context name "TDAXODataMenu". It is a namespace-scope object, so
// registration happens when statics are initialised and needs no call. LiveText passes the same
// name to Tr, so the two strings must change together.
const TTranslationRegistrar kLiveRegistrar("TDAXODataMenu", kLiveTexts);

// The set-up dialog's texts sit under their own context. An id may appear in both tables
// (IDS_LEVELALERTS does), because each lookup function names its own context, so only uniqueness
// within one table matters.
const TTranslationEntry kSetupTexts[] = {
    {"IDS_CAPTION", "Level Alerts", "Alertes de niveau", "Pegelalarme", "Allarmi di livello"},
    {"IDS_RANGE", "Range", "Plage", "Bereich", "Intervallo"},
    {"IDS_MAXIMUM", "Maximum", "Maximum", "Maximum", "Massimo"},
    {"IDS_MINIMUM", "Minimum", "Minimum", "Minimum", "Minimo"},
    {"IDS_LEVELALERTS", "Level Alerts", "Alertes de niveau", "Pegelalarme", "Allarmi di livello"},
    {"IDS_HIGHLEVEL", "High Level", "Niveau haut", "Oberer Pegel", "Livello alto"},
    {"IDS_LOWLEVEL", "Low Level", "Niveau bas", "Unterer Pegel", "Livello basso"},
    {"IDS_ENABLED", "Enabled", "Activé", "Aktiviert", "Attivato"},
    {"IDS_BEEPABOVE", "Beep Above", "Bip au-dessus", "Piepton darüber", "Bip sopra"},
    {"IDS_BEEPBELOW", "Beep Below", "Bip en dessous", "Piepton darunter", "Bip sotto"},
    {"IDS_BEEPBETWEEN", "Beep Between", "Bip entre les deux", "Piepton dazwischen",
     "Bip tra i due"},
    {"IDS_VALUE", "Value", "Valeur", "Wert", "Valore"},
    {"IDS_COLOUR", "Colour", "Couleur", "Farbe", "Colore"},
    {"IDS_DEFAULTCOLOUR", "Default Colour", "Couleur par défaut", "Standardfarbe",
     "Colore predefinito"},
    {"IDS_OK", "OK", "OK", "OK", "OK"},
    {"IDS_CANCEL", "Cancel", "Annuler", "Abbrechen", "Annulla"},
    {"IDS_NOTANUMBER", "Please enter a number", "Veuillez saisir un nombre",
     "Bitte geben Sie eine Zahl ein", "Inserire un numero"},
};
// Registers under "TLiveSetup"; LiveSetupText must use the same string.
const TTranslationRegistrar kSetupRegistrar("TLiveSetup", kSetupTexts);
} // namespace

// Looks up `id` in the live windows' context only. An id that exists only in kSetupTexts, such as
// IDS_RANGE, must go through LiveSetupText instead.
QString LiveText(const char *id)
{
    return Tr("TDAXODataMenu", id);
}

// The set-up dialog's counterpart of LiveText; looks up in the "TLiveSetup" context only.
QString LiveSetupText(const char *id)
{
    return Tr("TLiveSetup", id);
}
