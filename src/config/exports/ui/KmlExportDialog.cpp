/*
 * Builds the export dialog's check boxes from the loaded runs and the split reference. On OK,
 * Export asks for the file name, the replace question and an X and Y offset for each ticked run,
 * then fills a TKmlExport request and runs ExportKml with the shell's progress bar. The main
 * window is disabled from the file choice to the end of the export. RunKmlImport reads a chosen
 * .kml file whole under a cancellable progress bar. Only after a good read does it close the graph
 * menu, replace the track, refresh the displays and reopen the graph.
 */
#include "config/exports/ui/KmlExportDialog.h"

#include "config/exports/KmlExport.h"
#include "config/exports/ui/ExportProgress.h"
#include "core/model/GlobalVariables.h"
#include "core/model/UnitsOfMeasurement.h"
#include "core/ui/FileRoutinesWindow.h"
#include "platform/Notifier.h"
#include "platform/NumberFormat.h"
#include "platform/Translations.h"
#include "platform/widgets/AccessKeys.h"
#include "platform/widgets/Shell.h"
#include "platform/widgets/ThemeColours.h"
#include "seams/Services.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace
{
// Each row holds an id, then the text in four interface languages. In a check box caption "&&"
// shows a single ampersand rather than marking an access key.
const TTranslationEntry kDialogTexts[] = {
    {"IDS_CAPTION", "Select items to export", "Choisir les éléments à exporter",
     "Zu exportierende Elemente wählen", "Selezionare gli elementi da esportare"},
    {"IDS_SPLITSBOX", "Start / Finish && Splits", "Départ / Arrivée && intermédiaires",
     "Start / Ziel && Zwischenzeiten", "Partenza / Arrivo && intermedi"},
    {"IDS_BRAKEBOX", "Brake Trigger", "Déclenchement frein", "Bremsauslöser", "Trigger freno"},
    {"IDS_FILTER", "Google Earth KML (*.kml)", "Google Earth KML (*.kml)",
     "Google Earth KML (*.kml)", "Google Earth KML (*.kml)"},
    {"IDS_FILEEXISTS", "already exists", "existe déjà", "ist bereits vorhanden", "esiste già"},
    {"IDS_REPLACEQUERY", "Do you want to replace it?", "Voulez-vous le remplacer ?",
     "Möchten Sie sie ersetzen?", "Sostituirlo?"},
    {"IDS_XOFFSET", "X offset (east - west)", "Décalage X (est - ouest)", "X-Versatz (Ost - West)",
     "Spostamento X (est - ovest)"},
    {"IDS_YOFFSET", "Y offset (north - south)", "Décalage Y (nord - sud)", "Y-Versatz (Nord - Süd)",
     "Spostamento Y (nord - sud)"},
    {"IDS_OFFSET", "Enter offset in", "Saisir le décalage en", "Versatz eingeben in",
     "Inserire lo spostamento in"},
    {"IDS_FEET", "Feet", "Pieds", "Fuß", "Piedi"},
    {"IDS_CANCELIMPORT", "Cancel", "Annuler", "Abbrechen", "Annulla"},
    {"IDS_METRES", "Metres", "Mètres", "Meter", "Metri"},
    {"IDS_MAINRUNEXCEEDSKMLSIZE", "Main run file size exceeds maximum KML file size",
     "La taille du fichier principal dépasse la taille KML maximale",
     "Die Hauptlaufdatei überschreitet die maximale KML-Größe",
     "Il file principale supera la dimensione KML massima"},
    {"IDS_AUTOSUBSAMPLE", "Automatically subsampling file", "Sous-échantillonnage automatique",
     "Datei wird automatisch ausgedünnt", "Sottocampionamento automatico del file"},
    {"IDS_COMPARERUNEXCEEDSKMLSIZE", "Compare run ", "Passage de comparaison ", "Vergleichslauf ",
     "Giro di confronto "},
    {"IDS_EXCEEDSKMLSIZE", "file size exceeds maximum KML file size",
     "la taille du fichier dépasse la taille KML maximale",
     "Dateigröße überschreitet die maximale KML-Größe",
     "la dimensione del file supera la dimensione KML massima"},
    {"IDS_EXPORTFAILED",
     "The KML file could not be written:", "Le fichier KML n'a pas pu être écrit :",
     "Die KML-Datei konnte nicht geschrieben werden:", "Impossibile scrivere il file KML:"},
    {"IDS_IMPORTCAPTION", "Import Data", "Importer des données", "Daten importieren",
     "Importa dati"},
};
// Registers the table under the context name that KmlText and the import's Cancel text look up.
const TTranslationRegistrar kDialogRegistrar("TKML_Export.Dialog", kDialogTexts);

// Shorthand for the dialog texts registered above.
QString KmlText(const char *id)
{
    return Tr("TKML_Export.Dialog", id);
}

// The main window stays disabled while the export runs, and comes back on every way out.
class TMainDisabled
{
public:
    // Disables the shell's main widget, if there is one. The destructor enables it again, so every
    // early return in Export restores the window. It is set back to enabled whatever its state was
    // before.
    explicit TMainDisabled(TShell &shell) : FWidget(shell.MainWidget())
    {
        if (FWidget)
            FWidget->setEnabled(false);
    }
    ~TMainDisabled()
    {
        if (FWidget)
            FWidget->setEnabled(true);
    }

private:
    // May be null; both the constructor and the destructor check it before use.
    QWidget *FWidget;
};
} // namespace

TKmlExportDialog::TKmlExportDialog(TShell &shell, TKmlOffsets &offsets, bool includeCompareRuns,
                                   QWidget *parent)
    : QDialog(parent), FShell(shell), FOffsets(offsets), FIncludeCompareRuns(includeCompareRuns)
{
    setObjectName(QStringLiteral("KML_Export"));
    setWindowTitle(KmlText("IDS_CAPTION"));
    auto *layout = new QVBoxLayout(this);
    // Without globals only the brake box and the buttons are built. RunBoxes then stay null and
    // Export skips every run.
    const TGlobalVariables *g = GlobalVariables;
    // Adds each box below the previous one, so the dialog shows the runs, then splits, then brake.
    auto place = [&](const QString &caption, bool ticked) {
        auto *box = new QCheckBox(caption, this);
        box->setChecked(ticked);
        layout->addWidget(box);
        return box;
    };
    // Reads the file name held for a run slot. It is called only inside the g check, so g is never
    // null here.
    auto name = [g](int slot) {
        QString n;
        g->FileData.GetFileName(slot, n);
        return n;
    };
    if (g) {
        // The main run, slot 1, is always offered and ticked. RunBoxes is indexed by slot - 1.
        RunBoxes[0] = place(AccessKeys::Plain(name(1)), true);
        bool anyCompare = false;
        // Compare boxes appear only for slots that hold samples. With samples in slot 3 alone,
        // RunBoxes[2] is set and RunBoxes[1] and RunBoxes[3] stay null.
        for (int slot = 2; slot <= 4; ++slot)
            anyCompare = anyCompare || g->FileData.GetSampleCount(slot) > 0;
        if (includeCompareRuns && anyCompare)
            for (int slot = 2; slot <= 4; ++slot)
                if (g->FileData.GetSampleCount(slot) > 0)
                    RunBoxes[size_t(slot - 1)] = place(AccessKeys::Plain(name(slot)), true);
        const TSplitRecord &sf = g->SplitInfo.StartFinish;
        // Splits are offered only when a reference is set and the start/finish point is not at
        // 0,0. Otherwise SplitsBox stays null, which Export allows for.
        if (g->SplitInfo.ReferenceSet && (sf.Long1 != 0.0 || sf.Lat1 != 0.0))
            SplitsBox = place(KmlText("IDS_SPLITSBOX"), false);
    }
    // The brake box always exists, so Export reads it without a null check.
    BrakeBox = place(KmlText("IDS_BRAKEBOX"), false);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The default icon folder lies under the application data location. The field is public so it
    // can be pointed elsewhere before Export.
    IconFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                 QStringLiteral("/Default Settings/KML Icons");
    ChooseFile = [this] { return DefaultChooseFile(); };
    // The default offset prompt is prefilled with "0.0". A cancelled input dialog gives nullopt,
    // which Export treats as an offset of 0.
    AskOffset = [this](const QString &title, const QString &prompt) -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(this, title, prompt, QLineEdit::Normal,
                                                   QStringLiteral("0.0"), &ok);
        return ok ? std::optional<QString>(text) : std::nullopt;
    };
}

// Proposes the main run's base name with .kml, so "Lap.dat" gives "Lap.kml". The dialog's own
// overwrite question is off because Export asks it after forcing the extension.
QString TKmlExportDialog::DefaultChooseFile()
{
    QString name;
    if (GlobalVariables)
        GlobalVariables->FileData.GetFileName(1, name);
    return QFileDialog::getSaveFileName(
        FShell.MainWidget(), QString(), QFileInfo(name).completeBaseName() + QStringLiteral(".kml"),
        KmlText("IDS_FILTER"), nullptr, QFileDialog::DontConfirmOverwrite);
}

bool TKmlExportDialog::Export()
{
    TGlobalVariables *g = GlobalVariables;
    if (!g)
        return false;
    // Created before the file chooser, so the main window is disabled for the whole sequence,
    // prompts included.
    TMainDisabled disabled(FShell);
    QString file = ChooseFile ? ChooseFile() : QString();
    if (file.isEmpty())
        return false;
    const QFileInfo info(file);
    // Forces the .kml extension in the chosen folder: "track.txt" becomes "track.kml", and
    // "run.kml" stays as it is. The existence check below therefore tests the name that will
    // actually be written.
    file = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".kml");
    // The question defaults to No, and any answer other than Yes ends the export with nothing
    // written.
    if (QFileInfo::exists(file) &&
        Notifier().Ask(QFileInfo(file).fileName() + QLatin1Char(' ') + KmlText("IDS_FILEEXISTS") +
                           g->Constants.LineBreak + KmlText("IDS_REPLACEQUERY"),
                       TQuestionButtons::YesNo, TAnswer::No) != TAnswer::Yes)
        return false;

    TKmlExport request;
    request.FileName = file;
    request.IconFolder = IconFolder;
    const TUnitsOfMeasurement &units = g->UnitsOfMeasurement;
    const QString unit = KmlText(units.DistanceUnit == DistanceFeet ? "IDS_FEET" : "IDS_METRES");
    const QString prompt = KmlText("IDS_OFFSET") + QLatin1Char(' ') + unit;
    // Tries '.' as the decimal separator first and then ParseDouble's default, so "2.5" parses
    // either way.
    auto offset = [&](const char *title) {
        const std::optional<QString> text =
            AskOffset ? AskOffset(KmlText(title), prompt) : std::nullopt;
        // Cancel, or a text that is not a number, is no offset.
        return text ? ParseDouble(*text, '.').value_or(ParseDouble(*text).value_or(0.0)) : 0.0;
    };
    // Ticked runs are handled in slot order with two prompts each, X then Y. The run takes the
    // offsets in the current unit, and FOffsets keeps them in metres.
    for (int slot = 1; slot <= 4; ++slot) {
        QCheckBox *box = RunBoxes[size_t(slot - 1)];
        if (!box || !box->isChecked())
            continue;
        const double x = offset("IDS_XOFFSET");
        const double y = offset("IDS_YOFFSET");
        // FOffsets refers to the caller's array, so these values outlast this dialog.
        FOffsets[size_t(slot - 1)] = {units.DistanceToMetres(x), units.DistanceToMetres(y)};
        TKmlRun run{slot, x, y, std::nullopt};
        if (FIncludeCompareRuns) {
            // The trace as the chart draws it: a theme colour becomes the palette's.
            const QColor c = DrawnColour(g->StandardChannel.Speed.GetRunColour(slot));
            // Packs the colour with red in the low byte: pure red gives 0x0000FF and pure blue
            // gives 0xFF0000.
            run.TraceColour =
                uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
        }
        request.Runs.push_back(run);
    }
    // Kept in metres: the gates keep the distance typed for the main run, whatever unit has
    // been chosen since.
    TUnitsOfMeasurement metres = units;
    metres.DistanceUnit = DistanceMetres;
    // Converts the offsets stored in metres into the current unit. If run 1 is not ticked, the
    // values held in FOffsets[0] from an earlier export are used.
    request.MainOffsetX = ConvertHeldValue(TUnitKind::Distance, FOffsets[0].first, metres, units);
    request.MainOffsetY = ConvertHeldValue(TUnitKind::Distance, FOffsets[0].second, metres, units);
    // SplitsBox is null when splits were not offered, and that counts as unticked.
    request.Splits = SplitsBox && SplitsBox->isChecked();
    request.Brake = BrakeBox->isChecked();
    // Called by the writer for a run it thins. Slot 1 gets the main-run message. Other slots are
    // numbered from 1, so slot 3 reports "Compare run 2".
    request.Thinning = [g](int slot) {
        Notifier().ShowInfo(slot == 1 ? KmlText("IDS_MAINRUNEXCEEDSKMLSIZE") +
                                            g->Constants.LineBreak + KmlText("IDS_AUTOSUBSAMPLE")
                                      : KmlText("IDS_COMPARERUNEXCEEDSKMLSIZE") + QLatin1Char(' ') +
                                            QString::number(slot - 1) + QLatin1Char(' ') +
                                            KmlText("IDS_EXCEEDSKMLSIZE") + g->Constants.LineBreak);
    };
    TExportProgress progress(FShell.Progress());
    TKmlResult result;
    {
        // The writer reads the runs while its progress lets events through: a file handed
        // over meanwhile would have it write the rest of the track from another file. The
        // file commands wait with the loads.
        const TFileRoutinesWindow::TRunning running(FShell, false,
                                                    TFileRoutinesWindow::TRunsUse::Reads);
        result = ExportKml(*g, request, progress);
    }
    // The error names the file and the writer's reason. The running guard has already ended when
    // it is shown.
    if (!result.Ok)
        Notifier().ShowError(KmlText("IDS_EXPORTFAILED") + g->Constants.LineBreak + file +
                             g->Constants.LineBreak + result.Error);
    return result.Ok;
}

void RunKmlImport(TServices &services, TShell &shell, const QString &chosen)
{
    TGlobalVariables *g = GlobalVariables;
    // An empty name means the file dialog was cancelled, and then nothing happens.
    if (!g || chosen.isEmpty())
        return;
    // The suffix check ignores case, so "Track.KML" is accepted. This message comes from the
    // "TKML_Export" context, not the dialog's table.
    if (QFileInfo(chosen).suffix().toLower() != QLatin1String("kml")) {
        Notifier().ShowInfo(Tr("TKML_Export", "IDS_UNKNOWNFILETYPE"));
        return;
    }
    // Read and checked whole before anything loaded is touched, with the bar and Cancel on
    // the progress toolbar; the file commands and tool windows wait meanwhile.
    TKmlReadResult result;
    {
        // The action acts as the progress bar's Cancel. It must outlive the read, which its scope
        // ensures.
        QAction abort(KmlText("IDS_CANCELIMPORT"));
        abort.setObjectName(QStringLiteral("KmlImportCancel"));
        TExportProgress progress(shell.Progress(), &abort);
        // Disabled in one order and enabled in the reverse order once the read returns, whether it
        // succeeded, failed or was cancelled.
        shell.SetFileCommandsEnabled(false);
        shell.BlockToolWindows(true, false);
        result = ReadKmlFile(chosen, KmlReadOptionsFor(*g, &progress));
        shell.BlockToolWindows(false, false);
        shell.SetFileCommandsEnabled(true);
    }
    // A cancel is silent and a failure is only reported; in both cases the loaded runs are left
    // untouched.
    if (result.Cancelled)
        return;
    if (!result.Ok) {
        Notifier().ShowInfo(result.Error);
        return;
    }
    TGraphSeams &graph = services.Graph;
    // Remembers whether the graph menu was open and closes it while the track is replaced.
    const bool graphWasOpen = graph.Menu != nullptr;
    if (graph.Menu)
        graph.Menu->Close();
    shell.BlockToolWindows(true, false);
    // The track is moved into the globals with the tool windows blocked.
    ApplyKmlTrack(*g, std::move(result.Track), chosen);
    shell.BlockToolWindows(false, false);
    shell.ShowSourceFile(Tr("TMain", "IDS_CURRENTFILE") + QLatin1Char(' ') +
                         QFileInfo(chosen).fileName());
    shell.ShowRunTimeLabel();
    shell.RefreshSplitDisplays();
    // Recreates the graph menu only if it had been open and is now gone, then shows the graph
    // again.
    if (graphWasOpen && graph.CreateMenu && !graph.Menu)
        graph.CreateMenu(nullptr);
    if (graphWasOpen && graph.Menu)
        graph.Menu->ShowGraph();
}
