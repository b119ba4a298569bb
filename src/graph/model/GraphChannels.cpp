/*
 * Describes the 56 graph channels and holds the graph module's interface texts. The 24 standard
 * rows are written out by hand and the 32 user rows are generated; both go into one table, built
 * on the first GraphChannelDef call and reused after that. Every id a row names, whether in
 * LabelId or as UnitsText for Translated units, has an entry in GraphTexts. GraphTexts is handed
 * to a registrar under the same context name that GraphText reads.
 */
#include "graph/model/GraphChannels.h"

#include "platform/Translations.h"

#include <array>

namespace
{
using U = TGraphUnits;

// Each row gives, in TGraphChannelDef's order: label text id, fixed name, units kind, units text,
// decimals, interpolate flag and channel id. A row's position is its graph channel index, and
// other code relies on it: RunTimeGraphChannel is 17, the IDS_TIME row, and the measure table
// rounds the averages of indices 6 to 8, the three satellite rows, to whole numbers. The array's
// size is FirstUserGraphChannel, so a 25th row does not compile and a missing row would be left
// zeroed at the end.
const std::array<TGraphChannelDef, FirstUserGraphChannel> StandardGraphChannels = {{
    {"IDS_LATACC", nullptr, U::Fixed, "g", 3, true, 104},
    {"IDS_LONGACC", nullptr, U::Fixed, "g", 3, true, 103},
    {"IDS_HEADING", nullptr, U::Translated, "IDS_DEGREES", 3, true, 5},
    {"IDS_HEIGHT", nullptr, U::Distance, nullptr, 3, true, 6},
    {"IDS_RELHEIGHT", nullptr, U::Distance, nullptr, 3, true, 102},
    {"IDS_ZVEL", nullptr, U::Speed, nullptr, 3, true, 7},
    {"IDS_SATS", nullptr, U::Translated, "IDS_NUMBEROF", 0, false, 0},
    {"IDS_GLONASSSATS", nullptr, U::Translated, "IDS_NUMBEROF", 0, false, 16},
    {"IDS_GPSSATS", nullptr, U::Translated, "IDS_NUMBEROF", 0, false, 17},
    {"IDS_YAWRATE", nullptr, U::Translated, "IDS_DEGPERSEC", 3, true, 18},
    {"IDS_YAWLATACC", nullptr, U::Fixed, "g", 3, true, 19},
    {"IDS_LATITUDE", nullptr, U::Translated, "IDS_MINUTES", 3, true, 2},
    {"IDS_LONGITUDE", nullptr, U::Translated, "IDS_MINUTES", 3, true, 3},
    {"IDS_BRAKETRIGGER", nullptr, U::Translated, "IDS_ONOFF", 3, true, 100},
    {nullptr, "DGPS", U::Translated, "IDS_ONOFF", 3, true, 101},
    {"IDS_UTCTIME", nullptr, U::None, nullptr, 2, false, 1},
    {"IDS_DISTANCE", nullptr, U::Distance, nullptr, 2, true, 106},
    {"IDS_TIME", nullptr, U::Translated, "IDS_SECONDS", 2, true, 107},
    {"IDS_TURNRADIUS", nullptr, U::Distance, nullptr, 2, true, 111},
    {"IDS_SLIPANGLE", nullptr, U::Translated, "IDS_DEGREES", 2, true, 110},
    {"IDS_VELQUALITY", nullptr, U::Speed, nullptr, 3, true, 24},
    {"IDS_CENTRELINEDEVIATION", nullptr, U::Distance, nullptr, 2, true, 112},
    {"IDS_SOLUTIONTYPE", nullptr, U::None, nullptr, 0, false, 23},
    {"IDS_RMSERRPOSN", nullptr, U::Distance, nullptr, 3, true, 29},
}};

// Returns all 56 rows by value; GraphChannelDef keeps the result in a static, so this runs once.
std::array<TGraphChannelDef, GraphChannelCount> BuildTable()
{
    // table{} value-initializes every row to null pointers, None units and zero numbers before the
    // loops overwrite it.
    std::array<TGraphChannelDef, GraphChannelCount> table{};
    // The standard rows are copied as written, so their units text stays a literal for Fixed
    // ("g"), a text id for Translated, and null for the Distance, Speed and None rows.
    for (int i = 0; i < FirstUserGraphChannel; ++i)
        table[static_cast<size_t>(i)] = StandardGraphChannels[static_cast<size_t>(i)];
    // Index i holds extra channel i - 23, so its id is 300 plus that number: index 24 gives 301
    // and index 55 gives 332.
    for (int i = FirstUserGraphChannel; i < GraphChannelCount; ++i)
        table[static_cast<size_t>(i)] = {nullptr, nullptr, U::Extra, nullptr, 3, true,
                                         static_cast<int16_t>(300 + i - 23)};
    return table;
}

// Each entry is a text id followed by its text in English, French, German and Italian, in that
// order in every entry. Besides the channel and unit names, the table carries menu, window,
// alignment, compare-run and sound-note texts under the one context.
const TTranslationEntry GraphTexts[] = {
    {"IDS_LATACC", "Lateral Acceleration", "Accélération latérale", "Querbeschleunigung",
     "Accelerazione laterale"},
    {"IDS_LONGACC", "Longitudinal Acceleration", "Accélération longitudinale",
     "Längsbeschleunigung", "Accelerazione longitudinale"},
    {"IDS_HEADING", "Heading", "Cap", "Kurs", "Direzione"},
    {"IDS_HEIGHT", "Height", "Altitude", "Höhe", "Altitudine"},
    {"IDS_RELHEIGHT", "Relative Height", "Altitude relative", "Relative Höhe",
     "Altitudine relativa"},
    {"IDS_ZVEL", "Vertical Speed", "Vitesse verticale", "Vertikalgeschwindigkeit",
     "Velocità verticale"},
    {"IDS_SATS", "Satellites", "Satellites", "Satelliten", "Satelliti"},
    {"IDS_GLONASSSATS", "Glonass Satellites", "Satellites Glonass", "Glonass-Satelliten",
     "Satelliti Glonass"},
    {"IDS_GPSSATS", "GPS Satellites", "Satellites GPS", "GPS-Satelliten", "Satelliti GPS"},
    {"IDS_YAWRATE", "Yaw Rate", "Vitesse de lacet", "Gierrate", "Velocità di imbardata"},
    {"IDS_YAWLATACC", "Lat Acc From Yaw Rate", "Acc lat depuis le lacet", "Querbeschl. aus Gierrate",
     "Acc lat da imbardata"},
    {"IDS_LATITUDE", "Latitude", "Latitude", "Breitengrad", "Latitudine"},
    {"IDS_LONGITUDE", "Longitude", "Longitude", "Längengrad", "Longitudine"},
    {"IDS_BRAKETRIGGER", "Brake Trigger", "Déclencheur de freinage", "Bremsauslöser",
     "Trigger freno"},
    {"IDS_UTCTIME", "UTC Time", "Heure UTC", "UTC-Zeit", "Ora UTC"},
    {"IDS_DISTANCE", "Distance", "Distance", "Distanz", "Distanza"},
    {"IDS_TIME", "Time", "Temps", "Zeit", "Tempo"},
    {"IDS_TURNRADIUS", "Radius of Turn", "Rayon de virage", "Kurvenradius", "Raggio di curva"},
    {"IDS_SLIPANGLE", "Slip Angle", "Angle de dérive", "Schwimmwinkel", "Angolo di deriva"},
    {"IDS_DRIFTANGLE", "Drift", "Drift", "Drift", "Drift"},
    {"IDS_VELQUALITY", "Speed Quality", "Qualité de vitesse", "Geschwindigkeitsqualität",
     "Qualità velocità"},
    {"IDS_CENTRELINEDEVIATION", "Centre line deviation", "Écart à la ligne médiane",
     "Mittellinienabweichung", "Deviazione dalla linea centrale"},
    {"IDS_SOLUTIONTYPE", "Solution Type", "Type de solution", "Lösungstyp", "Tipo di soluzione"},
    {"IDS_RMSERRPOSN", "RMS Error Position", "Erreur RMS de position", "RMS-Positionsfehler",
     "Errore RMS posizione"},
    {"IDS_DEGREES", "Degrees", "Degrés", "Grad", "Gradi"},
    {"IDS_NUMBEROF", "Number of", "Nombre de", "Anzahl", "Numero di"},
    {"IDS_DEGPERSEC", "Degrees per Second", "Degrés par seconde", "Grad pro Sekunde",
     "Gradi al secondo"},
    {"IDS_MINUTES", "Minutes", "Minutes", "Minuten", "Minuti"},
    {"IDS_MINUTE", "Minute", "Minute", "Minute", "Minuto"},
    {"IDS_ONOFF", "ON/OFF", "MARCHE/ARRÊT", "EIN/AUS", "ON/OFF"},
    {"IDS_SECONDS", "Seconds", "Secondes", "Sekunden", "Secondi"},
    {"IDS_RUNTIME", "Run Time", "Durée du parcours", "Laufzeit", "Durata del giro"},
    {"IDS_CURSOR", "Cursor", "Curseur", "Cursor", "Cursore"},
    {"IDS_SPEED", "Speed", "Vitesse", "Geschwindigkeit", "Velocità"},
    {"IDS_RUN", "Run", "Parcours", "Lauf", "Giro"},
    {"IDS_CANNOTFINDFILE", "Cannot find file ", "Fichier introuvable ", "Datei nicht gefunden ",
     "Impossibile trovare il file "},
    {"IDS_NOAUDIODEVICE", "No audio output device is available to play the sound note.",
     "Aucun périphérique de sortie audio n'est disponible pour lire la note sonore.",
     "Kein Audioausgabegerät verfügbar, um die Sprachnotiz abzuspielen.",
     "Nessun dispositivo di uscita audio disponibile per riprodurre la nota vocale."},
    {"IDS_SOUNDNOTEFAILED", "The sound note could not be played: ",
     "La note sonore n'a pas pu être lue : ", "Die Sprachnotiz konnte nicht abgespielt werden: ",
     "Impossibile riprodurre la nota vocale: "},
    {"IDS_GRAPHCAPTION", "Graph", "Graphique", "Grafik", "Grafico"},
    {"IDS_GRIDCAPTION", "Graph : Data", "Graphique : Données", "Grafik : Daten",
     "Grafico : Dati"},
    {"IDS_CIRCUITCAPTION", "Graph : Map", "Graphique : Carte", "Grafik : Karte",
     "Grafico : Mappa"},
    {"IDS_GRAPHMENU", "Graph Menu", "Menu graphique", "Grafikmenü", "Menu grafico"},
    {"IDS_SPEEDVTIME", "Speed Against Time", "Vitesse en fonction du temps",
     "Geschwindigkeit über Zeit", "Velocità rispetto al tempo"},
    {"IDS_SPEEDVDIST", "Speed Against Distance", "Vitesse en fonction de la distance",
     "Geschwindigkeit über Distanz", "Velocità rispetto alla distanza"},
    {"IDS_DISTVTIME", "Distance Against Time", "Distance en fonction du temps",
     "Distanz über Zeit", "Distanza rispetto al tempo"},
    {"IDS_REMOVE", "Remove", "Retirer", "Entfernen", "Rimuovi"},
    {"IDS_REMOVECOMP1", "Remove Compare Run 1", "Retirer le parcours de comparaison 1",
     "Vergleichslauf 1 entfernen", "Rimuovi giro di confronto 1"},
    {"IDS_REMOVECOMP2", "Remove Compare Run 2", "Retirer le parcours de comparaison 2",
     "Vergleichslauf 2 entfernen", "Rimuovi giro di confronto 2"},
    {"IDS_REMOVECOMP3", "Remove Compare Run 3", "Retirer le parcours de comparaison 3",
     "Vergleichslauf 3 entfernen", "Rimuovi giro di confronto 3"},
    {"IDS_REMOVECIRCUIT", "Remove Circuit Map", "Retirer le plan du circuit",
     "Streckenkarte entfernen", "Rimuovi mappa del circuito"},
    {"IDS_VIEW", "View", "Affichage", "Ansicht", "Visualizza"},
    {"IDS_CHARTWINDOW", "Chart", "Graphique", "Diagramm", "Grafico"},
    {"IDS_GRIDWINDOW", "Data", "Données", "Daten", "Dati"},
    {"IDS_CIRCUITWINDOW", "Map", "Carte", "Karte", "Mappa"},
    {"IDS_GRAPHTYPE", "Graph Type", "Type de graphique", "Grafiktyp", "Tipo di grafico"},
    {"IDS_CLOSEGRAPH", "Close Graph", "Fermer le graphique", "Grafik schließen",
     "Chiudi grafico"},
    {"IDS_OR", "or", "ou", "oder", "o"},
    {"IDS_ENTER", "Enter - ", "Entrer - ", "Eingabe - ", "Inserire - "},
    {"IDS_SELECTRUNTOALIGN", "Select run to align", "Choisir le parcours à aligner",
     "Auszurichtenden Lauf wählen", "Selezionare il giro da allineare"},
    {"IDS_USEARROWKEYS", "Use the cursor keys to move the circuit",
     "Utilisez les touches fléchées pour déplacer le circuit",
     "Mit den Pfeiltasten die Strecke verschieben",
     "Usare i tasti cursore per spostare il circuito"},
    {"IDS_ENTERTOFINISH", "Press the Return key to finish", "Appuyez sur Entrée pour terminer",
     "Zum Beenden die Eingabetaste drücken", "Premere Invio per terminare"},
    {"IDS_ALIGNCIRCUITS", "Align Circuit Tracks", "Aligner les tracés du circuit",
     "Streckenverläufe ausrichten", "Allinea i tracciati del circuito"},
    {"IDS_OPENAS", "Open As", "Ouvrir comme", "Öffnen als", "Apri come"},
    {"IDS_MAINRUN", "Main Run", "Parcours principal", "Hauptlauf", "Giro principale"},
    {"IDS_COMP1", "Compare Run 1", "Parcours de comparaison 1", "Vergleichslauf 1",
     "Giro di confronto 1"},
    {"IDS_COMP2", "Compare Run 2", "Parcours de comparaison 2", "Vergleichslauf 2",
     "Giro di confronto 2"},
    {"IDS_COMP3", "Compare Run 3", "Parcours de comparaison 3", "Vergleichslauf 3",
     "Giro di confronto 3"},
    {"IDS_CANCEL", "Cancel", "Annuler", "Abbrechen", "Annulla"},
    {"IDS_CIRCUITOVERLAY", "Circuit Map", "Plan du circuit", "Streckenkarte",
     "Mappa del circuito"},
};
// The context name given here is the one GraphText passes to Tr, so the two strings must stay
// equal for its lookups to reach this table.
const TTranslationRegistrar GraphRegistrar("TGraphMenu", GraphTexts);
} // namespace

const TGraphChannelDef &GraphChannelDef(int index)
{
    // A function-local static is initialized exactly once, even when first calls race, and every
    // later call returns a reference into the same table.
    static const std::array<TGraphChannelDef, GraphChannelCount> table = BuildTable();
    // An index out of range falls back instead of reading past the array: GraphChannelDef(-1) and
    // GraphChannelDef(56) both return the IDS_LATACC row at index 0.
    if (index < 0 || index >= GraphChannelCount)
        index = 0;
    return table[static_cast<size_t>(index)];
}

QString GraphText(const char *id)
{
    return Tr("TGraphMenu", id);
}
