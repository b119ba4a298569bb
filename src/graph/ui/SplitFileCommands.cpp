/*
 * Loads, saves and clears the program's split-gate lines, driven by the main window's three
 * actions and by the loader installed in the services. Loading adds the edition's extension to a
 * bare name and reads at most one byte over MaxSplitFileBytes. It parses with ReadSplitFile and
 * applies the contents only when the parse succeeds; a refusal is logged and shown, and the split
 * displays are refreshed after any file that was read or refused. Saving asks for a path through
 * the replaceable SplitFileDialogs and takes the format from the extension or the chosen filter.
 * It confirms before replacing an existing file, then writes through TSaveFile and commits.
 * Editions 1 and 2 are treated as drift editions, which changes the default extension and the
 * filter lists.
 */
#include "graph/ui/SplitFileCommands.h"

#include "core/model/GlobalVariables.h"
#include "graph/analysis/SplitFiles.h"
#include "graph/model/GraphChannels.h"
#include "platform/FileRead.h"
#include "platform/Notifier.h"
#include "platform/NumberFormat.h"
#include "platform/SaveFile.h"
#include "platform/Translations.h"
#include "platform/widgets/Shell.h"
#include "seams/Services.h"

#include <QAction>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QWidget>

Q_LOGGING_CATEGORY(lcSplitFiles, "graph.splitfiles")

namespace
{
// Each entry holds an id and its text in four languages. The table is registered below under
// "TSplitFiles", the context SplitText passes to Tr.
const TTranslationEntry kSplitFileTexts[] = {
    {"IDS_SPLITFILEINVALID",
     "An error occurred whilst loading split information, the file is invalid",
     "Une erreur s'est produite au chargement des intermédiaires, le fichier n'est pas valide",
     "Beim Laden der Zwischenzeiten ist ein Fehler aufgetreten, die Datei ist ungültig",
     "Si è verificato un errore nel caricamento degli intermedi, il file non è valido"},
    {"IDS_LINE", "Line", "Ligne", "Zeile", "Riga"},
    {"IDS_TOOLARGE", "The file is too large to be a split file",
     "Le fichier est trop grand pour un fichier d'intermédiaires",
     "Die Datei ist zu groß für eine Zwischenzeitdatei",
     "Il file è troppo grande per un file di intermedi"},
    {"IDS_NOSTARTFINISH", "The file has no [Start finish] section",
     "Le fichier n'a pas de section [Start finish]",
     "Die Datei hat keinen Abschnitt [Start finish]", "Il file non ha una sezione [Start finish]"},
    {"IDS_NOFINISH", "The file has no [finish] section", "Le fichier n'a pas de section [finish]",
     "Die Datei hat keinen Abschnitt [finish]", "Il file non ha una sezione [finish]"},
    {"IDS_FEWVALUES", "fewer than four values", "moins de quatre valeurs", "weniger als vier Werte",
     "meno di quattro valori"},
    {"IDS_NOTANUMBER", "a value is not a number", "une valeur n'est pas un nombre",
     "ein Wert ist keine Zahl", "un valore non è un numero"},
    {"IDS_UNREADABLE", "The file could not be read:", "Le fichier n'a pas pu être lu :",
     "Die Datei konnte nicht gelesen werden:", "Impossibile leggere il file:"},
    {"IDS_SPLITFILES", "Split Files (*.spl)", "Fichiers d'intermédiaires (*.spl)",
     "Zwischenzeitdateien (*.spl)", "File intermedi (*.spl)"},
    {"IDS_DAXOSPLITFILES", "DAXO Split Files (*.spl)", "Fichiers d'intermédiaires DAXO (*.spl)",
     "DAXO-Zwischenzeitdateien (*.spl)", "File intermedi DAXO (*.spl)"},
    {"IDS_TARVIKSPLITFILES", "Tarvik Split Files (*.ksf)",
     "Fichiers d'intermédiaires Tarvik (*.ksf)", "Tarvik-Zwischenzeitdateien (*.ksf)",
     "File intermedi Tarvik (*.ksf)"},
    {"IDS_DATAFILES", "DAXO Data Files (*.kvo)", "Fichiers de données DAXO (*.kvo)",
     "DAXO-Datendateien (*.kvo)", "File dati DAXO (*.kvo)"},
    {"IDS_SPLFILES", "Start/finish and splits files (*.spl)",
     "Fichiers départ/arrivée et intermédiaires (*.spl)",
     "Start-/Ziel- und Zwischenzeitdateien (*.spl)", "File partenza/arrivo e intermedi (*.spl)"},
    {"IDS_KSFFILES", "Start/finish and splits files (*.ksf)",
     "Fichiers départ/arrivée et intermédiaires (*.ksf)",
     "Start-/Ziel- und Zwischenzeitdateien (*.ksf)", "File partenza/arrivo e intermedi (*.ksf)"},
    {"IDS_ALREADYEXISTS", "already exists", "existe déjà", "ist bereits vorhanden", "esiste già"},
    {"IDS_REPLACEIT", "Do you want to replace it?", "Voulez-vous le remplacer ?",
     "Möchten Sie sie ersetzen?", "Sostituirlo?"},
    {"IDS_UNABLETOCREATE", "Unable to create", "Impossible de créer",
     "Erstellen nicht möglich", "Impossibile creare"},
};
const TTranslationRegistrar kSplitFileRegistrar("TSplitFiles", kSplitFileTexts);

QString SplitText(const char *id)
{
    return Tr("TSplitFiles", id);
}

// Editions 1 and 2 count as drift editions. Their bare names get ".ksf", the open dialog
// preselects the Tarvik entry, and the save dialog offers only the two split formats.
bool DriftEdition()
{
    return GlobalVariables &&
           (GlobalVariables->Constants.Edition == 1 || GlobalVariables->Constants.Edition == 2);
}

QString ErrorText(const TSplitFileError &e)
{
    QString text = SplitText("IDS_SPLITFILEINVALID");
    switch (e.Kind) {
    case TSplitFileError::TooLarge:
        return text + QLatin1Char('\n') + SplitText("IDS_TOOLARGE");
    case TSplitFileError::NoStartFinish:
        return text + QLatin1Char('\n') + SplitText("IDS_NOSTARTFINISH");
    case TSplitFileError::NoFinish:
        return text + QLatin1Char('\n') + SplitText("IDS_NOFINISH");
    case TSplitFileError::FewValues:
    case TSplitFileError::NotANumber:
        return text + QLatin1Char('\n') + SplitText("IDS_LINE") + QLatin1Char(' ') +
               QString::number(e.Line) + QStringLiteral(": ") +
               SplitText(e.Kind == TSplitFileError::FewValues ? "IDS_FEWVALUES" : "IDS_NOTANUMBER");
    }
    return text;
}

// The filters are joined with ";;" and the selected entry is preset. The answer's filter index is
// found again by looking up the chosen filter's text, and -1 (not found) becomes 0.
TSplitFileChoice AskFile(bool save, QWidget *owner, const QStringList &filters, int selected)
{
    QString chosen = filters.value(selected);
    const QString joined = filters.join(QStringLiteral(";;"));
    const QString path =
        save ? QFileDialog::getSaveFileName(owner, QString(), QString(), joined, &chosen,
                                            QFileDialog::DontConfirmOverwrite)
             : QFileDialog::getOpenFileName(owner, QString(), QString(), joined, &chosen);
    return {path, int(std::max<qsizetype>(0, filters.indexOf(chosen)))};
}

// Looks up the main window's action by object name. The result is null when there is no main
// widget or no such action.
QAction *SplitMainItem(TShell &shell, const char *name)
{
    QWidget *main = shell.MainWidget();
    return main ? main->findChild<QAction *>(QLatin1String(name)) : nullptr;
}
} // namespace

// The default dialogs are built on the first call. The reference is mutable, so Open and Save can
// be replaced.
TSplitFileDialogs &SplitFileDialogs()
{
    static TSplitFileDialogs dialogs{[](QWidget *owner, const QStringList &filters, int selected) {
                                         return AskFile(false, owner, filters, selected);
                                     },
                                     [](QWidget *owner, const QStringList &filters, int selected) {
                                         return AskFile(true, owner, filters, selected);
                                     }};
    return dialogs;
}

void LoadSplitFile(TShell &shell, const QString &fileName)
{
    TGlobalVariables *model = GlobalVariables;
    // With no model there is nowhere to put the lines, and nothing is read or refreshed.
    if (!model)
        return;
    QString path = fileName;
    // A name with no suffix gets the edition's extension: "laps" becomes "laps.ksf" in edition 1
    // and "laps.spl" in edition 3.
    if (QFileInfo(path).suffix().isEmpty())
        path += DriftEdition() ? QStringLiteral(".ksf") : QStringLiteral(".spl");
    // One byte past the limit lets the reader say the file is too large in its own words.
    const TFileBytes bytes = ReadFileBounded(path, MaxSplitFileBytes + 1);
    // A missing file ends the load silently, without refreshing the displays.
    if (bytes.Missing())
        return;
    // A path whose extension names no known format is parsed as .spl.
    const TSplitFileFormat format = SplitFileFormatOf(path).value_or(TSplitFileFormat::Spl);
    std::optional<QString> problem;
    // Too-large is tested before general failure, so it is reported in split-file wording rather
    // than as a read error.
    if (bytes.Error == TFileReadError::TooLarge) {
        problem = ErrorText({TSplitFileError::TooLarge, 0});
    } else if (!bytes.Ok()) {
        problem = SplitText("IDS_UNREADABLE") + QLatin1Char('\n') + bytes.Message(path);
    } else {
        // The parser gets the split table's size minus one and the locale's decimal separator.
        // Only a successful parse reaches ApplySplitFile, so a damaged file leaves SplitInfo
        // untouched.
        const TSplitFileRead read = ReadSplitFile(bytes.Bytes, format,
                                                  int(model->SplitInfo.Splits.size()) - 1,
                                                  DecimalSeparator());
        if (read.Contents)
            ApplySplitFile(model->SplitInfo, *read.Contents, GraphText("IDS_SPLIT"));
        else
            problem = ErrorText(read.Error.value_or(TSplitFileError{}));
    }
    // A refusal goes both to the log category and to an info box.
    if (problem) {
        qCInfo(lcSplitFiles).noquote() << "split file refused:" << path << *problem;
        Notifier().ShowInfo(*problem);
    }
    // Runs after the file was either applied or refused.
    shell.RefreshSplitDisplays();
}

// Edition 3 titles the first filter plainly and other editions give it the DAXO title; drift
// editions preselect the Tarvik entry. The filter chosen here does not matter: LoadSplitFile takes
// the format from the path.
void LoadSplitFileClick(TShell &shell)
{
    const bool drift = DriftEdition();
    const bool plainTitle = GlobalVariables && GlobalVariables->Constants.Edition == 3;
    const QStringList filters{SplitText(plainTitle ? "IDS_SPLITFILES" : "IDS_DAXOSPLITFILES"),
                              SplitText("IDS_TARVIKSPLITFILES")};
    const TSplitFileChoice choice =
        SplitFileDialogs().Open(shell.MainWidget(), filters, drift ? 1 : 0);
    if (!choice.Path.isEmpty())
        LoadSplitFile(shell, choice.Path);
}

void SaveSplitFileClick(TShell &shell)
{
    TGlobalVariables *model = GlobalVariables;
    if (!model)
        return;
    const bool drift = DriftEdition();
    // Entries and the format each stands for; nullopt: the logged-data entry.
    QStringList filters;
    // Parallel to filters by index.
    std::vector<std::optional<TSplitFileFormat>> formats;
    if (drift) {
        filters = {SplitText("IDS_DAXOSPLITFILES"), SplitText("IDS_TARVIKSPLITFILES")};
        formats = {TSplitFileFormat::Spl, TSplitFileFormat::Ksf};
    } else {
        filters = {SplitText("IDS_DATAFILES"), SplitText("IDS_SPLFILES"),
                   SplitText("IDS_KSFFILES")};
        formats = {std::nullopt, TSplitFileFormat::Spl, TSplitFileFormat::Ksf};
    }
    // Entry 1 is preselected: the Tarvik entry in drift editions, the .spl entry otherwise.
    const TSplitFileChoice choice = SplitFileDialogs().Save(shell.MainWidget(), filters, 1);
    if (choice.Path.isEmpty())
        return;
    QString path = choice.Path;
    // A name typed with a dot of its own ("Brands 2.4km") has no split file's extension: it
    // takes the chosen entry's, as a name without a dot does, rather than ending the save
    // without a word while the user takes the lines for saved.
    std::optional<TSplitFileFormat> format = SplitFileFormatOf(path);
    // Only a path whose extension names no split format lets the chosen filter decide. For
    // example, "Brands 2.4km" saved with non-drift entry 2 becomes "Brands 2.4km.ksf".
    if (!format) {
        // The filter index is clamped into the list, so an out-of-range answer takes the first or
        // last entry.
        format = formats[size_t(std::clamp(choice.Filter, 0, int(formats.size()) - 1))];
        // The logged-data entry has no split format, so the save ends there without writing.
        if (!format)
            return;
        path += *format == TSplitFileFormat::Ksf ? QStringLiteral(".ksf") : QStringLiteral(".spl");
    }
    // The question comes after any extension has been added, so it names the file actually
    // written. No is the default answer.
    if (QFileInfo::exists(path) &&
        Notifier().Ask(QFileInfo(path).fileName() + QLatin1Char(' ') +
                           SplitText("IDS_ALREADYEXISTS") + QLatin1Char('\n') +
                           SplitText("IDS_REPLACEIT"),
                       TQuestionButtons::YesNo, TAnswer::No) != TAnswer::Yes)
        return;
    const TSplitInfo &info = model->SplitInfo;
    // The file is stamped with the current date and time, and given the split table's size minus
    // one and the locale's decimal separator.
    const QByteArray bytes = WriteSplitFile(info, *format, int(info.Splits.size()) - 1,
                                            DecimalSeparator(), QDateTime::currentDateTime());
    TSaveFile file(path);
    // A failed open, a short write or a failed commit is each logged and shown with the file's
    // error string.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qCWarning(lcSplitFiles).noquote()
            << "split file not written:" << path << file.errorString();
        Notifier().ShowError(SplitText("IDS_UNABLETOCREATE") + QLatin1Char(' ') + path +
                             QStringLiteral(": ") + file.errorString());
    }
}

// Does nothing without a model. Otherwise it clears the lines and refreshes the split displays.
void ClearSplitFileClick(TShell &shell)
{
    if (!GlobalVariables)
        return;
    ClearSplitLines(GlobalVariables->SplitInfo);
    shell.RefreshSplitDisplays();
}

void InstallSplitFileCommands(TServices &services, TShell &shell)
{
    // The lambda keeps a reference to shell, so the shell must outlive any later call through
    // SplitFileLoader.
    services.Graph.SplitFileLoader = [&shell](const QString &fileName) {
        LoadSplitFile(shell, fileName);
    };
    const struct {
        const char *Name;
        void (*Click)(TShell &);
    } items[] = {{"LoadSplits_Item", &LoadSplitFileClick},
                 {"SaveSplits_Item", &SaveSplitFileClick},
                 {"ClearSplits_Item", &ClearSplitFileClick}};
    for (const auto &item : items) {
        // An action absent from the main window is skipped and stays as it was.
        QAction *a = SplitMainItem(shell, item.Name);
        if (!a)
            continue;
        // The action is the context object, so the connection ends when the action is destroyed.
        // The click function is copied into the lambda, since item is a loop local.
        QObject::connect(a, &QAction::triggered, a, [&shell, click = item.Click] { click(shell); });
        a->setEnabled(true);
    }
}
