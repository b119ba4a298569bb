#include "core/files/LoadReport.h"

#include <QDir>

#include <algorithm>

#include "platform/Translations.h"

namespace kvo
{

namespace
{

// English texts of the file routines; the other languages fall back to them until their
// tables are filled in.
const TTranslationEntry kFileRoutinesTexts[] = {
    {"IDS_LOADING_INTO_MEMORY", "Loading file into memory", nullptr, nullptr, nullptr},
    {"IDS_PLEASEWAIT", "Please wait...", nullptr, nullptr, nullptr},
    {"IDS_CANT_OPEN", "Can't open", nullptr, nullptr, nullptr},
    {"IDS_PREPARING", "Preparing", nullptr, nullptr, nullptr},
    {"IDS_INVALID_FILE", "Invalid file type", nullptr, nullptr, nullptr},
    {"IDS_NODATAINFILE", "File contains no data", nullptr, nullptr, nullptr},
    {"IDS_APPENDLOGRATEERROR", "Log Rate differs to loaded file, Do you wish to continue?", nullptr,
     nullptr, nullptr},
    {"IDS_LOADING", "Loading", nullptr, nullptr, nullptr},
    {"IDS_BUFFEROVERFLOW", "DAXO Buffer Overflow - Data is not complete and may contain gaps",
     nullptr, nullptr, nullptr},
    {"IDS_LINE_ERROR", "Error in File Data Line", nullptr, nullptr, nullptr},
    {"IDS_ENTER_LOGRATE", "Please enter lograte (Hz) for file", nullptr, nullptr, nullptr},
    {"IDS_LOGRATE_ERROR2", "Lograte Error", nullptr, nullptr, nullptr},
    {"IDS_FILELOADABORT", "File load aborted", nullptr, nullptr, nullptr},
    {"IDS_FILEINFO", "File Information", nullptr, nullptr, nullptr},
    {"IDS_FILENAME", "File name", nullptr, nullptr, nullptr},
    {"IDS_FILEDIRECTORY", "File directory", nullptr, nullptr, nullptr},
    {"IDS_FILESIZE", "File size", nullptr, nullptr, nullptr},
    {"IDS_KB", "KB", nullptr, nullptr, nullptr},
    {"IDS_SAMPLERATE", "Sample Rate", nullptr, nullptr, nullptr},
    {"IDS_RUNTIME", "Run Time", nullptr, nullptr, nullptr},
    {"IDS_SECONDS", "seconds", nullptr, nullptr, nullptr},
    {"IDS_TOTALCHANNELSLOADED", "Total number of channels loaded", nullptr, nullptr, nullptr},
    {"IDS_CANCHANNELSLOADED", "Number of CAN Channels loaded", nullptr, nullptr, nullptr},
    {"IDS_LINESLOADED", "Number of data lines loaded", nullptr, nullptr, nullptr},
    {"IDS_DROPOUT", "Number of dropouts", nullptr, nullptr, nullptr},
    {"IDS_TIMEERROR", "Number of lines not logged at sample rate", nullptr, nullptr, nullptr},
    {"IDS_BADLINES", "Number of lines not loaded due to errors", nullptr, nullptr, nullptr},
    {"IDS_BUFFER_OVERFLOW", "Number of buffer overflow occurrences", nullptr, nullptr, nullptr},
    {"IDS_RUNCOUNT", "Number of separate runs", nullptr, nullptr, nullptr},
    {"IDS_FILEERROR", "File Errors", nullptr, nullptr, nullptr},
    {"IDS_TOOMANYERRORS", "There are over 100 errors in this file - only listing first 100",
     nullptr, nullptr, nullptr},
    {"IDS_INFORMATION", "Information", nullptr, nullptr, nullptr},
    {"IDS_SATSDROPOUTWARNING", "This file contains dropouts", nullptr, nullptr, nullptr},
    {"IDS_USEFILEREPAIR", "Please use File Repair in the Tools menu", nullptr, nullptr, nullptr},
    {"IDS_REPAIRWITHKALMAN", "Please use Kalman Filter to repair", nullptr, nullptr, nullptr},
    {"IDS_NORUNDATA", "Selected run contains no data - aborting file save", nullptr, nullptr,
     nullptr},
    {"IDS_FILEEXISTS", "already exists", nullptr, nullptr, nullptr},
    {"IDS_REPLACEQUERY", "Do you want to replace it?", nullptr, nullptr, nullptr},
    {"IDS_CANTCREATE", "Can't create ", nullptr, nullptr, nullptr},
    {"IDS_SAVINGFILE", "Saving File", nullptr, nullptr, nullptr},
    {"IDS_QUITLOAD", "Cancel file save?", nullptr, nullptr, nullptr},
    {"IDS_DEGREES", "Degrees", nullptr, nullptr, nullptr},
    {"IDS_XYFEET", "(x, y) in feet", nullptr, nullptr, nullptr},
    {"IDS_SAVEFILE", "Save File", nullptr, nullptr, nullptr},
    {"IDS_LINES_LOADED", "Lines Loaded :", nullptr, nullptr, nullptr},
    {"IDS_LINES_SAVED", "Lines Saved :", nullptr, nullptr, nullptr},
    {"IDS_TIMELEFT", "Time Remaining", nullptr, nullptr, nullptr},
    {"IDS_CALC_TURNRADIUS", "Calculating Radius of Turn", nullptr, nullptr, nullptr},
    {"IDS_CALC_RELHEIGHT", "Calculating Relative Height", nullptr, nullptr, nullptr},
    // Refusal of a file type the program writes but does not read; the file name follows.
    {"IDS_SAVEONLYTYPE", "This file type can be saved but not loaded:",
     "Ce type de fichier peut être enregistré mais pas chargé :",
     "Dieser Dateityp kann gespeichert, aber nicht geladen werden:",
     "Questo tipo di file può essere salvato ma non caricato:"},
    // Error-list entry of a drift-logger file cut inside a record.
    {"IDS_TRUNCATEDRECORD", "Error Incomplete Record", "Erreur Enregistrement incomplet",
     "Fehler Unvollständiger Datensatz", "Errore Record incompleto"},
};

const TTranslationRegistrar kRegistrar(FileRoutinesForm, kFileRoutinesTexts);

QString Fixed2(double v, char separator)
{
    QString s = QString::number(v, 'f', 2);
    if (separator != '.')
        s.replace(QLatin1Char('.'), QLatin1Char(separator));
    return s;
}

QString Tx(const char *id, int language)
{
    return Tr(FileRoutinesForm, id, language);
}

// Whole kilobytes, truncated, but a file with anything in it never reads as 0 KB.
long long KiloBytes(long long bytes)
{
    return bytes > 0 ? std::max(1LL, bytes / 1024) : 0;
}

// A long folder goes on two lines, split after a separator, the second indented by 25.
QStringList FolderLines(const QString &label, const QString &folder)
{
    constexpr int Limit = 50;
    if (folder.size() <= Limit)
        return {label + folder};
    const QChar sep = QLatin1Char('/');
    const QStringList parts = folder.split(sep);
    QString taken;
    int used = 0;
    for (int k = 0; k + 1 < parts.size(); ++k) {
        if (taken.size() + parts[k].size() > Limit)
            break;
        taken += parts[k] + sep;
        used = k + 1;
    }
    if (used == 0 || taken.isEmpty() || taken == QString(sep))
        return {label + folder};
    return {label + taken, QString(25, QLatin1Char(' ')) + parts.mid(used).join(sep)};
}

} // namespace

QString FileText(const char *id)
{
    return Tr(FileRoutinesForm, id);
}

QStringList BuildLoadReport(const TLoadReportInput &in)
{
    const int lang = in.Language;
    const QString stars(62, QLatin1Char('*'));
    const QString dashes = QString(10, QLatin1Char(' ')) + QString(76, QLatin1Char('-')) +
                           QString(10, QLatin1Char(' '));
    QStringList r;
    if (in.Slot != 1)
        r << stars << QString();
    r << Tx("IDS_FILEINFO", lang) << QString();
    r << Tx("IDS_FILENAME", lang) + QStringLiteral(" :        ") + in.FileName;
    r << FolderLines(Tx("IDS_FILEDIRECTORY", lang) + QStringLiteral(" :   "), in.Folder);
    r << Tx("IDS_FILESIZE", lang) + QStringLiteral(" :          ") +
             QString::number(KiloBytes(in.FileSize)) + QLatin1Char(' ') + Tx("IDS_KB", lang);
    r << QString() << dashes << QString();
    r << Tx("IDS_SAMPLERATE", lang) + QStringLiteral(" (Hz) :                             ") +
             Fixed2(in.LogRate, in.DecimalSeparator);
    if (in.HasTimeColumn)
        r << Tx("IDS_RUNTIME", lang) + QStringLiteral(" (") + Tx("IDS_SECONDS", lang) +
                 QStringLiteral(") :                         ") +
                 Fixed2(in.RunTime, in.DecimalSeparator);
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
    if (in.RunBreaks != 0)
        r << Tx("IDS_RUNCOUNT", lang) + QStringLiteral(" :       ") +
                 QString::number(in.RunBreaks + 1);
    if (!in.ErrorList.isEmpty()) {
        r << QString() << dashes << QString();
        r << Tx("IDS_FILEERROR", lang) << QString();
        if (std::max<long long>(in.ErrorCount, in.ErrorList.size()) > 100)
            r << Tx("IDS_TOOMANYERRORS", lang) << QString();
        const qsizetype n = std::min<qsizetype>(in.ErrorList.size(), 100);
        for (qsizetype k = 0; k < n; ++k)
            r << QString::number(k + 1) + QStringLiteral(" : ") + in.ErrorList[k];
    }
    r << QString() << stars << QString();
    return r;
}

} // namespace kvo
