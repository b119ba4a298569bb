/*
 * Holds the file routines' message texts, with an English, French, German and Italian version of
 * each, and builds the plain-text load report shown after a file is read. The table is tied to
 * FileRoutinesForm by a registrar object at namespace scope, and every lookup here goes through Tr
 * with that form. FileText serves callers in the program's current language. BuildLoadReport takes
 * a filled TLoadReportInput and returns the report line by line in the language the input names.
 * It puts dash rows between sections and star rows around the whole report. Small local helpers
 * handle number format, kilobytes and the wrapping of long folder names.
 */
#include "core/files/LoadReport.h"

#include <QDir>

#include <algorithm>

#include "platform/Translations.h"

namespace kvo
{

namespace
{

// Each row is an id followed by the English, French, German and Italian text, in that order. Ids
// are looked up by string, so a new message needs a row here with all four languages and its id
// spelled exactly as the callers use it.
const TTranslationEntry kFileRoutinesTexts[] = {
    {"IDS_LOADING_INTO_MEMORY", "Loading file into memory", "Chargement du fichier en mémoire",
     "Datei wird in den Speicher geladen", "Caricamento del file in memoria"},
    {"IDS_PLEASEWAIT", "Please wait...", "Veuillez patienter...", "Bitte warten...",
     "Attendere..."},
    {"IDS_CANT_OPEN", "Can't open", "Impossible d'ouvrir", "Fehler beim Öffnen von",
     "Impossibile aprire"},
    {"IDS_NOMEMORYTOLOAD", "There is not enough free memory to load %1.",
     "La mémoire libre ne suffit pas pour charger %1.",
     "Der freie Speicher reicht nicht, um %1 zu laden.",
     "La memoria libera non basta per caricare %1."},
    {"IDS_OLDRUNFREED", "The run it was to replace had already been freed to make room for it.",
     "L'essai qu'il devait remplacer avait déjà été libéré pour lui faire de la place.",
     "Der Lauf, den sie ersetzen sollte, war bereits freigegeben, um Platz zu schaffen.",
     "Il giro che doveva sostituire era già stato liberato per fargli posto."},
    {"IDS_PREPARING", "Preparing", "Préparation", "Vorbereitung", "Preparazione"},
    {"IDS_INVALID_FILE", "Invalid file type", "Type de fichier non valide", "Ungültiger Dateityp",
     "Tipo di file non valido"},
    {"IDS_NODATAINFILE", "File contains no data", "Le fichier ne contient aucune donnée",
     "Die Datei enthält keine Daten", "Il file non contiene dati"},
    {"IDS_APPENDLOGRATEERROR", "Log Rate differs to loaded file, Do you wish to continue?",
     "La fréquence d'enregistrement diffère de celle du fichier chargé. Voulez-vous continuer ?",
     "Die Aufzeichnungsrate weicht von der der geladenen Datei ab. Möchten Sie fortfahren?",
     "La frequenza di registrazione è diversa da quella del file caricato. Continuare?"},
    {"IDS_LOADING", "Loading", "Chargement", "Laden", "Caricamento"},
    {"IDS_BUFFEROVERFLOW", "DAXO Buffer Overflow - Data is not complete and may contain gaps",
     "Débordement du tampon du DAXO - Les données sont incomplètes et peuvent présenter des "
     "lacunes",
     "DAXO-Pufferüberlauf - Die Daten sind unvollständig und können Lücken enthalten",
     "Overflow del buffer del DAXO - I dati sono incompleti e possono contenere lacune"},
    {"IDS_LINE_ERROR", "Error in File Data Line", "Erreur dans une ligne de données du fichier",
     "Fehler in einer Datenzeile der Datei", "Errore in una riga di dati del file"},
    {"IDS_ENTER_LOGRATE", "Please enter lograte (Hz) for file",
     "Veuillez saisir la fréquence d'enregistrement (Hz) du fichier",
     "Bitte die Aufzeichnungsrate (Hz) der Datei eingeben",
     "Inserire la frequenza di registrazione (Hz) del file"},
    {"IDS_LOGRATE_ERROR2", "Lograte Error", "Erreur de fréquence d'enregistrement",
     "Fehler bei der Aufzeichnungsrate", "Errore della frequenza di registrazione"},
    {"IDS_FILELOADABORT", "File load aborted", "Chargement du fichier interrompu",
     "Laden der Datei abgebrochen", "Caricamento del file interrotto"},
    {"IDS_FILEINFO", "File Information", "Informations sur le fichier", "Dateiinformationen",
     "Informazioni sul file"},
    {"IDS_FILENAME", "File name", "Nom du fichier", "Dateiname", "Nome del file"},
    {"IDS_FILEDIRECTORY", "File directory", "Dossier du fichier", "Dateiverzeichnis",
     "Cartella del file"},
    {"IDS_FILESIZE", "File size", "Taille du fichier", "Dateigröße", "Dimensione del file"},
    {"IDS_KB", "KB", "Ko", "KB", "KB"},
    {"IDS_SAMPLERATE", "Sample Rate", "Fréquence d'échantillonnage", "Abtastrate",
     "Frequenza di campionamento"},
    {"IDS_RUNTIME", "Run Time", "Durée", "Laufzeit", "Durata"},
    {"IDS_SECONDS", "seconds", "secondes", "Sekunden", "secondi"},
    {"IDS_TOTALCHANNELSLOADED", "Total number of channels loaded", "Nombre total de canaux chargés",
     "Gesamtzahl der geladenen Kanäle", "Numero totale di canali caricati"},
    {"IDS_CANCHANNELSLOADED", "Number of CAN Channels loaded", "Nombre de canaux CAN chargés",
     "Anzahl der geladenen CAN-Kanäle", "Numero di canali CAN caricati"},
    {"IDS_LINESLOADED", "Number of data lines loaded", "Nombre de lignes de données chargées",
     "Anzahl der geladenen Datenzeilen", "Numero di righe di dati caricate"},
    {"IDS_DROPOUT", "Number of dropouts", "Nombre de coupures", "Anzahl der Aussetzer",
     "Numero di interruzioni"},
    {"IDS_TIMEERROR", "Number of lines not logged at sample rate",
     "Nombre de lignes non enregistrées à la fréquence d'échantillonnage",
     "Anzahl der nicht mit der Abtastrate aufgezeichneten Zeilen",
     "Numero di righe non registrate alla frequenza di campionamento"},
    {"IDS_BADLINES", "Number of lines not loaded due to errors",
     "Nombre de lignes non chargées à cause d'erreurs",
     "Anzahl der wegen Fehlern nicht geladenen Zeilen",
     "Numero di righe non caricate a causa di errori"},
    {"IDS_BUFFER_OVERFLOW", "Number of buffer overflow occurrences",
     "Nombre de débordements du tampon", "Anzahl der Pufferüberläufe",
     "Numero di overflow del buffer"},
    {"IDS_RUNCOUNT", "Number of separate runs", "Nombre de passages distincts",
     "Anzahl der einzelnen Läufe", "Numero di prove distinte"},
    {"IDS_FILEERROR", "File Errors", "Erreurs du fichier", "Dateifehler", "Errori del file"},
    {"IDS_TOOMANYERRORS", "There are over 100 errors in this file - only listing first 100",
     "Ce fichier contient plus de 100 erreurs - seules les 100 premières sont listées",
     "Diese Datei enthält über 100 Fehler - nur die ersten 100 werden aufgeführt",
     "Il file contiene più di 100 errori - sono elencati solo i primi 100"},
    {"IDS_INFORMATION", "Information", "Informations", "Information", "Informazioni"},
    {"IDS_SATSDROPOUTWARNING", "This file contains dropouts", "Ce fichier contient des coupures",
     "Diese Datei enthält Aussetzer", "Il file contiene interruzioni"},
    {"IDS_USEFILEREPAIR", "Please use File Repair in the Tools menu",
     "Veuillez utiliser « Réparer le fichier » du menu Outils",
     "Bitte „Datei reparieren“ im Menü Werkzeuge verwenden",
     "Usare «Ripara file» nel menu Strumenti"},
    {"IDS_REPAIRWITHKALMAN", "Please use Kalman Filter to repair",
     "Veuillez réparer avec le filtre de Kalman", "Bitte mit dem Kalman-Filter reparieren",
     "Usare il filtro di Kalman per la riparazione"},
    {"IDS_NORUNDATA", "Selected run contains no data - aborting file save",
     "Le passage choisi ne contient aucune donnée - enregistrement du fichier abandonné",
     "Der gewählte Lauf enthält keine Daten - Speichern der Datei abgebrochen",
     "La prova selezionata non contiene dati - salvataggio del file annullato"},
    {"IDS_FILEEXISTS", "already exists", "existe déjà", "ist bereits vorhanden", "esiste già"},
    {"IDS_REPLACEQUERY", "Do you want to replace it?", "Voulez-vous le remplacer ?",
     "Möchten Sie die Datei ersetzen?", "Sostituire il file?"},
    {"IDS_CANTCREATE", "Can't create ", "Impossible de créer ", "Fehler beim Erstellen von ",
     "Impossibile creare "},
    {"IDS_SAVINGFILE", "Saving File", "Enregistrement du fichier", "Datei wird gespeichert",
     "Salvataggio del file"},
    {"IDS_QUITLOAD", "Cancel file save?", "Annuler l'enregistrement du fichier ?",
     "Speichern der Datei abbrechen?", "Annullare il salvataggio del file?"},
    {"IDS_DEGREES", "Degrees", "Degrés", "Grad", "Gradi"},
    {"IDS_XYFEET", "(x, y) in feet", "(x, y) en pieds", "(x, y) in Fuß", "(x, y) in piedi"},
    {"IDS_SAVEFILE", "Save File", "Enregistrer le fichier", "Datei speichern", "Salva file"},
    {"IDS_LINES_LOADED",
     "Lines Loaded :", "Lignes chargées :", "Geladene Zeilen :", "Righe caricate :"},
    {"IDS_LINES_SAVED",
     "Lines Saved :", "Lignes enregistrées :", "Gespeicherte Zeilen :", "Righe salvate :"},
    {"IDS_TIMELEFT", "Time Remaining", "Temps restant", "Verbleibende Zeit", "Tempo rimanente"},
    {"IDS_CALC_TURNRADIUS", "Calculating Radius of Turn", "Calcul du rayon de virage",
     "Kurvenradius wird berechnet", "Calcolo del raggio di curvatura"},
    {"IDS_CALC_RELHEIGHT", "Calculating Relative Height", "Calcul de la hauteur relative",
     "Relative Höhe wird berechnet", "Calcolo dell'altezza relativa"},
    // Refusal of a file type the program writes but does not read; the file name follows.
    {"IDS_SAVEONLYTYPE", "This file type can be saved but not loaded:",
     "Ce type de fichier peut être enregistré mais pas chargé :",
     "Dieser Dateityp kann gespeichert, aber nicht geladen werden:",
     "Questo tipo di file può essere salvato ma non caricato:"},
    // Error-list entry of a drift-logger file cut inside a record.
    {"IDS_TRUNCATEDRECORD", "Error Incomplete Record", "Erreur Enregistrement incomplet",
     "Fehler Unvollständiger Datensatz", "Errore Record incompleto"},
    // The video-analysis export's command in the main window's Export Data menu.
    {"IDS_CORVANEEXPORT", "To Corvane", "Vers Corvane", "Nach Corvane", "Verso Corvane"},
};

// Constructed during static initialization of this file; it passes the table above to the
// translation code under FileRoutinesForm, which Tx and FileText then query.
const TTranslationRegistrar kRegistrar(FileRoutinesForm, kFileRoutinesTexts);

// QString::number with 'f' always writes '.', so the program's separator is swapped in afterwards;
// for example 50 with ',' gives "50,00" and 12.345 gives "12,35" (or "12,34", depending on how the
// double rounds).
QString ReportFixed2(double v, char separator)
{
    QString s = QString::number(v, 'f', 2);
    if (separator != '.')
        s.replace(QLatin1Char('.'), QLatin1Char(separator));
    return s;
}

// Takes the language explicitly, so the whole report comes out in in.Language rather than whatever
// language is current when the report is built.
QString Tx(const char *id, int language)
{
    return Tr(FileRoutinesForm, id, language);
}

// Whole kilobytes, truncated, but a file with anything in it never reads as 0 KB.
long long KiloBytes(long long bytes)
{
    // Integer division truncates, so 500 bytes would read 0 and 2047 bytes would read 1; the max
    // lifts any non-empty file to at least 1 KB, while 0 or a negative size stays 0.
    return bytes > 0 ? std::max(1LL, bytes / 1024) : 0;
}

// A long folder goes on two lines, split after a separator, the second indented by 25.
QStringList FolderLines(const QString &label, const QString &folder)
{
    // Counts characters of the folder text only; the label in front of it is not included.
    constexpr int Limit = 50;
    if (folder.size() <= Limit)
        return {label + folder};
    const QChar sep = QLatin1Char('/');
    // Splits only on '/'; a folder without any '/' gives a single part, the loop below never runs,
    // and the folder stays on one line however long it is.
    const QStringList parts = folder.split(sep);
    QString taken;
    int used = 0;
    // Stops before the last part, so the second line always keeps at least one component. Each
    // taken part carries its trailing '/', and that slash is counted by the size check of the next
    // part.
    for (int k = 0; k + 1 < parts.size(); ++k) {
        if (taken.size() + parts[k].size() > Limit)
            break;
        taken += parts[k] + sep;
        used = k + 1;
    }
    // One line is kept when the first component alone is too long, or when only the empty part
    // before a leading '/' fitted. In that second case the first line would hold nothing but the
    // label and "/".
    if (used == 0 || taken.isEmpty() || taken == QString(sep))
        return {label + folder};
    // Example: with parts "", 30 a's, 30 b's and "c" (64 characters), taken becomes "/aaa…a/" (32
    // characters) and used becomes 2; the 30 b's would exceed 50, so the second line is 25 spaces
    // then "bbb…b/c".
    return {label + taken, QString(25, QLatin1Char(' ')) + parts.mid(used).join(sep)};
}

} // namespace

// Public lookup for the other file routines. Unlike Tx it passes no language, so Tr picks the
// language on its own.
QString FileText(const char *id)
{
    return Tr(FileRoutinesForm, id);
}

// Line order is fixed: file identity, then rates and channel counts, then line and error counts,
// then the optional error list, with a blank, a dash row and a blank between sections. The spacing
// inside each literal is fixed per line, not worked out from the translated label's length.
QStringList BuildLoadReport(const TLoadReportInput &in)
{
    const int lang = in.Language;
    // 62 stars frame the report. The dash row below is 96 characters: 76 dashes with 10 spaces on
    // each side.
    const QString stars(62, QLatin1Char('*'));
    const QString dashes = QString(10, QLatin1Char(' ')) + QString(76, QLatin1Char('-')) +
                           QString(10, QLatin1Char(' '));
    QStringList r;
    // The opening star row and its blank line are written only when Slot is not 1. The closing
    // star row is always written.
    if (in.Slot != 1)
        r << stars << QString();
    r << Tx("IDS_FILEINFO", lang) << QString();
    r << Tx("IDS_FILENAME", lang) + QStringLiteral(" :        ") + in.FileName;
    r << FolderLines(Tx("IDS_FILEDIRECTORY", lang) + QStringLiteral(" :   "), in.Folder);
    // The size is printed through KiloBytes, so it reads as whole kilobytes with no decimals and
    // no decimal separator.
    r << Tx("IDS_FILESIZE", lang) + QStringLiteral(" :          ") +
             QString::number(KiloBytes(in.FileSize)) + QLatin1Char(' ') + Tx("IDS_KB", lang);
    r << QString() << dashes << QString();
    r << Tx("IDS_SAMPLERATE", lang) + QStringLiteral(" (Hz) :                             ") +
             ReportFixed2(in.LogRate, in.DecimalSeparator);
    // Run time is printed only when the file had a time column, so files without one skip this
    // line.
    if (in.HasTimeColumn)
        r << Tx("IDS_RUNTIME", lang) + QStringLiteral(" (") + Tx("IDS_SECONDS", lang) +
                 QStringLiteral(") :                         ") +
                 ReportFixed2(in.RunTime, in.DecimalSeparator);
    r << Tx("IDS_TOTALCHANNELSLOADED", lang) + QStringLiteral(" :     ") +
             QString::number(in.Columns);
    r << Tx("IDS_CANCHANNELSLOADED", lang) + QStringLiteral(" :     ") +
             QString::number(in.ExtraChannels);
    r << QString() << dashes << QString();
    r << Tx("IDS_LINESLOADED", lang) + QStringLiteral(" :                       ") +
             QString::number(in.Samples);
    r << Tx("IDS_DROPOUT", lang) + QStringLiteral(" :   ") + QString::number(in.Dropouts);
    r << Tx("IDS_TIMEERROR", lang) + QStringLiteral(" :   ") + QString::number(in.TimeErrors);
    r << Tx("IDS_BADLINES", lang) + QStringLiteral(" :     ") + QString::number(in.BadLines);
    r << Tx("IDS_BUFFER_OVERFLOW", lang) + QStringLiteral(" :      ") +
             QString::number(in.BufferOverflows);
    // RunBreaks counts the breaks between runs, so the number of runs is one more; two breaks
    // print 3. With no breaks the line is left out entirely.
    if (in.RunBreaks != 0)
        r << Tx("IDS_RUNCOUNT", lang) + QStringLiteral(" :       ") +
                 QString::number(in.RunBreaks + 1);
    // The whole error section, with its separator rows, appears only when at least one error text
    // was collected.
    if (!in.ErrorList.isEmpty()) {
        r << QString() << dashes << QString();
        r << Tx("IDS_FILEERROR", lang) << QString();
        // The warning compares both the separate ErrorCount and the list's own size with 100. A
        // count above 100 shows the warning even when fewer texts were kept.
        if (std::max<long long>(in.ErrorCount, in.ErrorList.size()) > 100)
            r << Tx("IDS_TOOMANYERRORS", lang) << QString();
        // At most the first 100 texts are printed, numbered from 1, which matches the limit the
        // warning above names.
        const qsizetype n = std::min<qsizetype>(in.ErrorList.size(), 100);
        for (qsizetype k = 0; k < n; ++k)
            r << QString::number(k + 1) + QStringLiteral(" : ") + in.ErrorList[k];
    }
    r << QString() << stars << QString();
    return r;
}

} // namespace kvo
