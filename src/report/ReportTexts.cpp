/*
 * Holds the report generator's texts as one table whose entries each give an id and its English,
 * French, German and Italian text, handed to TTranslationRegistrar under the form "TRepGen".
 * ReportText returns an entry's text in the current interface language and builds each one only
 * once per entry, language and thread. ClassifyLabel and LabelContainsStart compare row labels
 * with the current language's texts only. SummaryKindOf checks the "Avg=" and "StDv=" prefixes of
 * each language, because summary rows keep the language that wrote them. ReportCaptionInLanguage
 * finds a caption written in any of the four languages and returns the same entry's text in the
 * current one.
 */
#include "report/ReportTexts.h"

#include "platform/Translations.h"

#include <array>
#include <unordered_map>

namespace
{

// Each entry holds the id, then the English, French, German and Italian text, the order
// ReportCaptionInLanguage reads them in. Rows are classified by exact comparison with these texts,
// so editing a start, line, end or reset text changes which labels already in a grid are still
// recognised in that language. The "%1" and "%2" markers stay in the text for the caller to fill.
// Some entries repeat one text in every language ("Dist", "MFDD"), so a caption written with them
// matches whatever language it came from.
const TTranslationEntry kReportTexts[] = {
    {"IDS_SPEED_START", "Speed Start", "Départ vitesse", "Geschw.-Start", "Partenza velocità"},
    {"IDS_TRIGGER_START", "Trigger Start", "Départ déclencheur", "Trigger-Start",
     "Partenza trigger"},
    {"IDS_MATHS_START", "Maths Start", "Départ calcul", "Rechen-Start", "Partenza calcolo"},
    {"IDS_START", "Start", "Départ", "Start", "Partenza"},
    {"IDS_LINE_START", "Line Start", "Départ ligne", "Linien-Start", "Partenza linea"},
    {"IDS_SPEED_LINE", "Speed Line", "Ligne vitesse", "Geschw.-Linie", "Linea velocità"},
    {"IDS_DISTANCE_LINE", "Distance Line", "Ligne distance", "Distanz-Linie", "Linea distanza"},
    {"IDS_TIME_LINE", "Time Line", "Ligne temps", "Zeit-Linie", "Linea tempo"},
    {"IDS_TRIGGER_LINE", "Trigger Line", "Ligne déclencheur", "Trigger-Linie", "Linea trigger"},
    {"IDS_MATHS_GREATER_LINE1", "Maths1> Line", "Ligne calcul1>", "Rechen1> Linie",
     "Linea calcolo1>"},
    {"IDS_MATHS_LESS_LINE1", "Maths1< Line", "Ligne calcul1<", "Rechen1< Linie", "Linea calcolo1<"},
    {"IDS_MATHS_GREATER_LINE2", "Maths2> Line", "Ligne calcul2>", "Rechen2> Linie",
     "Linea calcolo2>"},
    {"IDS_MATHS_LESS_LINE2", "Maths2< Line", "Ligne calcul2<", "Rechen2< Linie", "Linea calcolo2<"},
    {"IDS_START_LINE", "Start Line", "Ligne de départ", "Startlinie", "Linea di partenza"},
    {"IDS_FINISH_LINE", "Finish Line", "Ligne d'arrivée", "Ziellinie", "Linea d'arrivo"},
    {"IDS_SPLIT_LINE", "Split Line", "Ligne intermédiaire", "Zwischenzeit-Linie",
     "Linea intermedia"},
    {"IDS_SPEED_END", "Speed End", "Fin vitesse", "Geschw.-Ende", "Fine velocità"},
    {"IDS_TRIGGER_END", "Trigger End", "Fin déclencheur", "Trigger-Ende", "Fine trigger"},
    {"IDS_LINE_END", "Line End", "Fin ligne", "Linien-Ende", "Fine linea"},
    {"IDS_DISTANCE_END", "Distance End", "Fin distance", "Distanz-Ende", "Fine distanza"},
    {"IDS_TIME_END", "Time End", "Fin temps", "Zeit-Ende", "Fine tempo"},
    {"IDS_ACCEL_END", "End of Accel", "Fin d'accél.", "Ende Beschl.", "Fine accel."},
    {"IDS_TEST_RESET", "Test Reset", "Test réinitialisé", "Test zurückgesetzt", "Test reimpostato"},
    {"IDS_AVG", "Avg", "Moy", "Mittel", "Media"},
    {"IDS_STDDEV", "StDv", "EcTy", "StAbw", "DevSt"},
    {"IDS_GRIDFULL", "Data Grid is full.  Please reset (F7)",
     "La grille est pleine.  Veuillez réinitialiser (F7)",
     "Die Tabelle ist voll.  Bitte zurücksetzen (F7)", "La tabella è piena.  Reimpostare (F7)"},
    {"IDS_FORMULA_ERROR",
     "Maths channel %1 has a formula that cannot be read; it counts as 0 in this run.",
     "Le canal calculé %1 a une formule illisible ; il vaut 0 pendant ce passage.",
     "Rechenkanal %1 hat eine unlesbare Formel; sie zählt in diesem Lauf als 0.",
     "Il canale calcolato %1 ha una formula illeggibile; vale 0 in questa prova."},
    {"IDS_FORMULA_NOT_HELD",
     "Maths channel %1 reads %2, which these samples do not hold; it counts as 0 in this run.",
     "Le canal calculé %1 lit %2, absent de ces données ; il vaut 0 pendant ce passage.",
     "Rechenkanal %1 liest %2, das diese Daten nicht enthalten; er zählt in diesem Lauf als 0.",
     "Il canale calcolato %1 legge %2, assente da questi dati; vale 0 in questa prova."},
    {"IDS_AUTOSAVEDIR_ERR", "Auto save directory does not exist.",
     "Le dossier de sauvegarde automatique n'existe pas.",
     "Der Ordner für automatisches Speichern existiert nicht.",
     "La cartella di salvataggio automatico non esiste."},
    {"IDS_AUTOSAVEDIR_ERR2", "Please change auto save location in test set-up",
     "Veuillez changer l'emplacement dans la configuration du test",
     "Bitte den Speicherort in der Test-Einrichtung ändern",
     "Cambiare la posizione nella configurazione del test"},
    {"IDS_AUTOSAVENAME_BAD",
     "A test file cannot keep this auto save location. Please choose one without \"}\", "
     "brackets without their pair, tabs or characters outside Western European.",
     "Un fichier de test ne peut pas garder cet emplacement. Veuillez en choisir un sans \"}\", "
     "parenthèses sans leur paire, tabulations ni caractères hors de l'Europe de l'Ouest.",
     "Eine Testdatei kann diesen Speicherort nicht behalten. Bitte einen ohne \"}\", Klammern "
     "ohne Gegenstück, Tabulatoren oder Zeichen außerhalb Westeuropas wählen.",
     "Un file di test non può conservare questa posizione. Sceglierne una senza \"}\", "
     "parentesi senza la loro coppia, tabulazioni o caratteri fuori dall'Europa occidentale."},
    {"IDS_CANTCREATE", "Unable to create", "Impossible de créer", "Kann nicht erstellt werden",
     "Impossibile creare"},
    {"IDS_NOXLSMODULE", "the program's spreadsheet module could not be loaded: ",
     "le module tableur du programme n'a pas pu être chargé : ",
     "das Tabellenmodul des Programms konnte nicht geladen werden: ",
     "impossibile caricare il modulo foglio di calcolo del programma: "},
    {"IDS_USERTEXT", "User Text", "Texte libre", "Benutzertext", "Testo utente"},
    {"IDS_STARTENDNOTFOUND", "Start and end of test not found", "Début et fin du test introuvables",
     "Anfang und Ende des Tests nicht gefunden", "Inizio e fine del test non trovati"},
    {"IDS_STARTNOTFOUND", "Start of test not found", "Début du test introuvable",
     "Anfang des Tests nicht gefunden", "Inizio del test non trovato"},
    {"IDS_ENDNOTFOUND", "End of test not found", "Fin du test introuvable",
     "Ende des Tests nicht gefunden", "Fine del test non trovata"},
    {"IDS_CT_BLANK", "Blank", "Vide", "Leer", "Vuota"},
    {"IDS_CT_TIME", "Time(s)", "Temps(s)", "Zeit(s)", "Tempo(s)"},
    {"IDS_CT_DIST", "Dist", "Dist", "Dist", "Dist"},
    {"IDS_CT_RUN", "Run num", "N° passage", "Laufnr.", "N. prova"},
    {"IDS_CT_SPEED", "Speed", "Vitesse", "Geschw.", "Velocità"},
    {"IDS_CT_DESC", "Description", "Description", "Beschreibung", "Descrizione"},
    {"IDS_CT_HEADING", "Heading(°)", "Cap(°)", "Kurs(°)", "Rotta(°)"},
    {"IDS_CT_HEIGHT", "Height", "Altitude", "Höhe", "Altezza"},
    {"IDS_CT_VERTVEL", "Vert.vel", "Vit.vert", "Vert.Geschw.", "Vel.vert"},
    {"IDS_CT_UTC", "UTC time", "Heure UTC", "UTC-Zeit", "Ora UTC"},
    {"IDS_CT_SATS", "Sats", "Sats", "Sats", "Sat"},
    {"IDS_CT_LATACC", "Latacc", "Acclat", "Querbeschl", "Acclat"},
    {"IDS_CT_LONGACC", "Longacc", "Acclong", "Längsbeschl", "Acclong"},
    {"IDS_CT_MFDD", "MFDD", "MFDD", "MFDD", "MFDD"},
    {"IDS_CT_CORRDIST", "Corrtd dist", "Dist corr", "Korr. Dist", "Dist corr"},
    {"IDS_CT_FILETIME", "File time", "Heure du fichier", "Dateizeit", "Ora del file"},
    {"IDS_CT_TRIGEVENT", "Trigger Event Time", "Heure du déclencheur", "Trigger-Zeitpunkt",
     "Istante del trigger"},
    {"IDS_CT_MATHS", "maths channel", "canal calculé", "Rechenkanal", "canale calcolato"},
    {"IDS_CT_SAVE", "Save run", "Enregistrer le passage", "Lauf speichern", "Salva prova"},
    {"IDS_SAVECELL", "SAVE", "ENREG.", "SPEICHERN", "SALVA"},
    {"IDS_GRAPHCELL", "GRAPH", "GRAPHE", "GRAFIK", "GRAFICO"},
    {"IDS_CT_GRAPH", "Graph run", "Tracer le passage", "Lauf darstellen", "Grafico prova"},
    {"IDS_CT_USEBOX", "Use box", "Case d'utilisation", "Verwendungsfeld", "Casella uso"},
    {"IDS_CT_TRIGSPEED", "Trigger speed", "Vitesse au déclencheur", "Trigger-Geschw.",
     "Velocità al trigger"},
    {"IDS_CT_AVGLONGACC", "Avg longacc", "Acclong moy", "Mittl. Längsbeschl", "Acclong media"},
    {"IDS_CT_VMAX", "Vmax", "Vmax", "Vmax", "Vmax"},
    {"IDS_CT_CLDEV", "Centre Line Deviation", "Écart à l'axe", "Mittellinienabweichung",
     "Deviazione dalla mezzeria"},
    {"IDS_CT_SLIP", "Slip Angle", "Angle de dérive", "Schwimmwinkel", "Angolo di deriva"},
    {"IDS_CT_YAW", "Yaw Rate", "Vitesse de lacet", "Gierrate", "Velocità di imbardata"},
    {"IDS_CT_RELHEIGHT", "Relative Height", "Altitude relative", "Relative Höhe",
     "Altezza relativa"},
    {"IDS_CT_FILENAME", "File Name", "Nom du fichier", "Dateiname", "Nome del file"},
    {"IDS_CT_SERIAL", "Serial number", "Numéro de série", "Seriennummer", "Numero di serie"},
    {"IDS_CT_FILEDATE", "File Date", "Date du fichier", "Dateidatum", "Data del file"},
    {"IDS_CT_MIDNIGHT", "Time since midnight", "Temps depuis minuit", "Zeit seit Mitternacht",
     "Tempo dalla mezzanotte"},
    {"IDS_CT_TESTNAME", "Test Name", "Nom du test", "Testname", "Nome del test"},
    {"IDS_CT_RADIUS", "Radius of Turn", "Rayon de virage", "Kurvenradius", "Raggio di curva"},
    {"IDS_CT_ELAPSED", "Elapsed Distance", "Distance parcourue", "Zurückgelegte Distanz",
     "Distanza percorsa"},
    {"IDS_CT_SPEEDQUAL", "Speed Quality", "Qualité de vitesse", "Geschwindigkeitsgüte",
     "Qualità della velocità"},
    {"IDS_CT_LATITUDE", "Latitude", "Latitude", "Breite", "Latitudine"},
    {"IDS_CT_LONGITUDE", "Longitude", "Longitude", "Länge", "Longitudine"},
    {"IDS_USE", "use", "utiliser", "verwenden", "usa"},
    {"IDS_G", "g", "g", "g", "g"},
    {"IDS_MS2", "m/s²", "m/s²", "m/s²", "m/s²"},
    {"IDS_FS2", "ft/s²", "ft/s²", "ft/s²", "ft/s²"},
    {"IDS_SUFFIX_MAX", "(Max)", "(Max)", "(Max)", "(Max)"},
    {"IDS_SUFFIX_MIN", "(Min)", "(Min)", "(Min)", "(Min)"},
    {"IDS_SUFFIX_AVGS", "(Avg-s)", "(Moy-d)", "(Mit-s)", "(Med-i)"},
    {"IDS_SUFFIX_AVGB", "(Avg-b)", "(Moy-e)", "(Mit-z)", "(Med-t)"},
    {"IDS_SUFFIX_MAXB", "(Max-b)", "(Max-e)", "(Max-z)", "(Max-t)"},
    {"IDS_SUFFIX_MINB", "(Min-b)", "(Min-e)", "(Min-z)", "(Min-t)"},
    {"IDS_SUFFIX_DELTA", "(Delta)", "(Delta)", "(Delta)", "(Delta)"},
    {"IDS_BATCHTOOLARGE", "The batch test file is too large",
     "Le fichier de test par lot est trop grand", "Die Stapeltestdatei ist zu groß",
     "Il file di test in serie è troppo grande"},
    {"IDS_NOBATCHTEST", "Please load a valid Batch Test File",
     "Veuillez charger un fichier de test par lot valide",
     "Bitte eine gültige Stapeltestdatei laden", "Caricare un file di test in serie valido"},
    {"IDS_FILENOTFOUND", "File not found", "Fichier introuvable", "Datei nicht gefunden",
     "File non trovato"},
    {"IDS_CLEARSPLITS", "Clear all Start / Finish && Split information?",
     "Effacer toutes les informations de départ / arrivée && intermédiaires ?",
     "Alle Start-/Ziel- && Zwischenzeitinformationen löschen?",
     "Cancellare tutte le informazioni di partenza / arrivo && intermedi?"},
    {"IDS_SPLITSCLEARED", "Split information has been cleared",
     "Les informations d'intermédiaires ont été effacées",
     "Die Zwischenzeitinformationen wurden gelöscht",
     "Le informazioni sugli intermedi sono state cancellate"},
    {"IDS_TESTRUNNINGNOLOAD", "A test is running: stop it before loading report generator settings",
     "Un test est en cours : arrêtez-le avant de charger des réglages du générateur de rapports",
     "Ein Test läuft: Beenden Sie ihn, bevor Sie Berichtsgenerator-Einstellungen laden",
     "Un test è in corso: fermarlo prima di caricare le impostazioni del generatore di report"},
    {"IDS_NOREPGEN", "File does not contain report generator settings",
     "Le fichier ne contient pas de réglages du générateur de rapports",
     "Die Datei enthält keine Berichtsgenerator-Einstellungen",
     "Il file non contiene impostazioni del generatore di rapporti"},
    {"IDS_TESTFILE_BAD", "The test file is damaged and was not loaded; this record cannot be read",
     "Le fichier de test est endommagé et n'a pas été chargé ; cet enregistrement est illisible",
     "Die Testdatei ist beschädigt und wurde nicht geladen; dieser Eintrag ist nicht lesbar",
     "Il file di test è danneggiato e non è stato caricato; questo record non è leggibile"},
    {"IDS_CANTCREATEDIR", "cannot create directory", "impossible de créer le dossier",
     "Ordner kann nicht angelegt werden", "impossibile creare la cartella"},
    {"IDS_DEFAULTTESTERROR", "An error occurred whilst loading test settings",
     "Une erreur s'est produite lors du chargement des réglages du test",
     "Beim Laden der Testeinstellungen ist ein Fehler aufgetreten",
     "Si è verificato un errore durante il caricamento delle impostazioni del test"},
};
// A namespace-scope object, so it is constructed when this file's statics are initialised. The
// form name "TRepGen" is the key that ReportText, SummaryKindOf and ReportCaptionInLanguage use to
// find these entries again.
const TTranslationRegistrar kReportRegistrar("TRepGen", kReportTexts);

// The ids whose texts make a label a Start. ClassifyLabel tries this list first, then kLineIds,
// then kEndIds, so a text that appeared in two lists would get the class of the earlier one.
constexpr std::array<const char *, 5> kStartIds = {
    "IDS_SPEED_START", "IDS_TRIGGER_START", "IDS_MATHS_START", "IDS_START", "IDS_LINE_START"};
// "Start Line" is a Line here, although LabelContainsStart is true for it, because its text
// contains that of IDS_START.
constexpr std::array<const char *, 11> kLineIds = {
    "IDS_SPEED_LINE",          "IDS_DISTANCE_LINE",       "IDS_TIME_LINE",
    "IDS_TRIGGER_LINE",        "IDS_MATHS_GREATER_LINE1", "IDS_MATHS_LESS_LINE1",
    "IDS_MATHS_GREATER_LINE2", "IDS_MATHS_LESS_LINE2",    "IDS_START_LINE",
    "IDS_FINISH_LINE",         "IDS_SPLIT_LINE"};
// Labels that close a test; ClassifyLabel returns End for an exact match with any of these six
// texts.
constexpr std::array<const char *, 6> kEndIds = {"IDS_SPEED_END", "IDS_TRIGGER_END",
                                                 "IDS_LINE_END",  "IDS_DISTANCE_END",
                                                 "IDS_TIME_END",  "IDS_ACCEL_END"};

// Stops at the first id whose current-language text equals the label exactly, case included. Each
// comparison goes through ReportText, so a classification costs map lookups rather than building a
// new QString from UTF-8.
template <size_t N> bool AnyOf(const std::array<const char *, N> &ids, const QString &label)
{
    for (const char *id : ids)
        if (label == ReportText(id))
            return true;
    return false;
}

} // namespace

QString ReportText(std::string_view id)
{
    // The engine classifies every line it writes by comparing labels with these texts, dozens
    // of times per line of a scan: each text is made from its UTF-8 once per language and then
    // shared. Keyed by the entry, so a table registered again is looked up afresh.
    const TTranslationEntry *entry = FindTranslation("TRepGen", id);
    // The language value is used directly as a slot index minus one, so only 1..4 are cached. For
    // example, language 2 uses slot 1.
    const int language = Language();
    // An unknown id or a language outside 1..4 bypasses the cache and asks Tr on every call, which
    // gives the same text but more slowly.
    if (!entry || language < 1 || language > 4)
        return Tr("TRepGen", id, language);
    // Being thread_local, the map needs no lock, but each thread builds its own copies. The key is
    // the entry's address, so entries from a table registered again get fresh slots instead of
    // reusing stale text.
    thread_local std::unordered_map<const TTranslationEntry *, std::array<QString, 4>> made;
    // operator[] inserts four default, null strings the first time an entry is seen. The reference
    // stays valid for this call because nothing else touches the map before the return.
    QString &text = made[entry][static_cast<size_t>(language - 1)];
    // A default slot is null. Once Tr's result is stored, later calls return it unchanged; only a
    // null result from Tr leaves the slot to be made again on the next call.
    if (text.isNull())
        text = Tr("TRepGen", id, language);
    return text;
}

// An empty caption comes back as it is, without scanning the tables. A caption that matches no
// text in any language, such as one the user typed, is also returned unchanged.
QString ReportCaptionInLanguage(const QString &caption, std::string_view prefix)
{
    if (caption.isEmpty())
        return caption;
    // Every registered table of form "TRepGen" is searched, in registration order. Within a table
    // the first entry that matches wins, which matters only when the prefix is "" and two entries
    // share a text.
    for (const TTranslationTable &table : RegisteredTranslationTables()) {
        if (table.Form != "TRepGen")
            continue;
        for (const TTranslationEntry &entry : table.Entries) {
            // A null id is skipped, as is any id that does not start with the prefix. With
            // "IDS_CT_" only the column captions can match, so a caption like "Start" is not
            // turned into the text of IDS_START.
            if (!entry.Id || !std::string_view(entry.Id).starts_with(prefix))
                continue;
            // Each non-null language text is decoded from UTF-8 and compared exactly. For example,
            // the caption "Vitesse" with prefix "IDS_CT_" matches the French text of IDS_CT_SPEED
            // and returns "Speed" when the interface is English.
            for (const char *text : {entry.English, entry.French, entry.German, entry.Italian})
                if (text && caption == QString::fromUtf8(text))
                    return ReportText(entry.Id);
        }
    }
    return caption;
}

TSummaryKind SummaryKindOf(const QString &cellText)
{
    // Figures and labels hold no "=": the grid's cells are checked by the thousand.
    if (!cellText.contains(QLatin1Char('=')))
        return TSummaryKind::None;
    // Tr is called directly for each language from LanguageEnglish to LanguageItalian, since
    // ReportText only gives the current one. Within one language the average prefix is checked
    // before the deviation prefix.
    for (int language = LanguageEnglish; language <= LanguageItalian; ++language) {
        // The match is a case-sensitive prefix that needs the "=" right after the word. For
        // example, "Moy=12.3" is Average whatever the interface language, while "Moy 12.3" or
        // "moy=12.3" is None.
        if (cellText.startsWith(Tr("TRepGen", "IDS_AVG", language) + QLatin1Char('=')))
            return TSummaryKind::Average;
        if (cellText.startsWith(Tr("TRepGen", "IDS_STDDEV", language) + QLatin1Char('=')))
            return TSummaryKind::Deviation;
    }
    return TSummaryKind::None;
}

TLabelClass ClassifyLabel(const QString &label)
{
    // An empty label is None without any text lookups; blank cells are common in the grid.
    if (label.isEmpty())
        return TLabelClass::None;
    // Comparison is in the current language only. A label written before the interface language
    // changed therefore classifies as None until it is rewritten.
    if (AnyOf(kStartIds, label))
        return TLabelClass::Start;
    if (AnyOf(kLineIds, label))
        return TLabelClass::Line;
    if (AnyOf(kEndIds, label))
        return TLabelClass::End;
    // Reset is tried last, after the three lists, and also needs an exact match.
    if (label == ReportText("IDS_TEST_RESET"))
        return TLabelClass::Reset;
    return TLabelClass::None;
}

bool LabelContainsStart(const QString &label)
{
    // This is a case-insensitive substring search for the current language's "Start" text. In
    // French, "Départ" is found in "Ligne de départ" as well as in "Départ vitesse". In German,
    // "Start" is found in "Startlinie". Any other label that merely contains the word matches as
    // well.
    return label.contains(ReportText("IDS_START"), Qt::CaseInsensitive);
}
