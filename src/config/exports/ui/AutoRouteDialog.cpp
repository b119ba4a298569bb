/*
 * Runs the text export for mapping software from a single combo box. The entries offered depend on
 * the current run's log rate, and each item keeps its TMappingRate index as its data. Choosing one
 * runs ExportRateChosen, which asks for a file name, confirms an overwrite, writes the file with
 * the main window's progress display, reports a failure and closes the dialog. The file dialog
 * sits behind the replaceable ChooseFile function.
 */
#include "config/exports/ui/AutoRouteDialog.h"

#include "config/exports/MappingText.h"
#include "config/exports/ui/ExportProgress.h"
#include "core/model/GlobalVariables.h"
#include "core/ui/FileRoutinesWindow.h"
#include "platform/Notifier.h"
#include "platform/Translations.h"
#include "platform/widgets/Shell.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QVBoxLayout>

namespace
{
// Only the failure text is registered here, under "TAutoRoute.Dialog". The rate and file texts
// come from the "TAutoRoute" table.
const TTranslationEntry kAutoRouteDialogTexts[] = {
    {"IDS_EXPORTFAILED",
     "The text file could not be written:", "Le fichier texte n'a pas pu être écrit :",
     "Die Textdatei konnte nicht geschrieben werden:", "Impossibile scrivere il file di testo:"},
};
const TTranslationRegistrar kRouteRegistrar("TAutoRoute.Dialog", kAutoRouteDialogTexts);

QString RouteText(const char *id)
{
    return Tr("TAutoRoute", id);
}
} // namespace

TAutoRouteDialog::TAutoRouteDialog(TShell &shell, QWidget *parent) : QDialog(parent), FShell(shell)
{
    setObjectName(QStringLiteral("AutoRoute"));
    setWindowTitle(QString());
    auto *layout = new QVBoxLayout(this);
    ExportRate_ComboBox = new QComboBox(this);
    ExportRate_ComboBox->setObjectName(QStringLiteral("ExportRate_ComboBox"));
    ExportRate_ComboBox->setPlaceholderText(RouteText("IDS_SELECTEXPORTRATE"));
    const double rate = GlobalVariables ? GlobalVariables->FileData.GetLogRate(0) : 0.0;
    // With no globals the log rate is 0, so only the first four entries are offered.
    for (int i = 0; i < MappingRateCount(rate); ++i)
        ExportRate_ComboBox->addItem(RouteText(MappingRateTextId(i)), i);
    // No item is selected, so the placeholder shows and choosing even the first entry emits
    // activated.
    ExportRate_ComboBox->setCurrentIndex(-1);
    if (Language() == LanguageFrench)
        ExportRate_ComboBox->setMinimumWidth(ExportRate_ComboBox->sizeHint().width() + 20);
    layout->addWidget(ExportRate_ComboBox);
    connect(ExportRate_ComboBox, &QComboBox::activated, this, &TAutoRouteDialog::ExportRateChosen);
    ChooseFile = [this] {
        return QFileDialog::getSaveFileName(this, QString(), QString(), RouteText("IDS_TEXTFILTER"),
                                            nullptr, QFileDialog::DontConfirmOverwrite);
    };
}

void TAutoRouteDialog::ExportRateChosen(int index)
{
    TGlobalVariables *g = GlobalVariables;
    if (!g || index < 0)
        return;
    // An entry that yields no samples leaves the dialog open and does nothing.
    if (MappingStep(index, g->FileData.GetLogRate(0)) <= 0)
        return;
    QString file = ChooseFile ? ChooseFile() : QString();
    // Cancelling the file choice closes the dialog as rejected.
    if (file.isEmpty()) {
        reject();
        return;
    }
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".txt");
    // An existing file needs an explicit Yes, and No is the default. Declining closes the dialog
    // without writing anything.
    if (QFileInfo::exists(file) &&
        Notifier().Ask(QFileInfo(file).fileName() + QLatin1Char(' ') + RouteText("IDS_FILEEXISTS") +
                           g->Constants.LineBreak + RouteText("IDS_REPLACEQUERY"),
                       TQuestionButtons::YesNo, TAnswer::No) != TAnswer::Yes) {
        reject();
        return;
    }
    // The progress runs on the main window's toolbar without an abort command, so user input is
    // held back while the file is written.
    TExportProgress progress(FShell.Progress());
    TMappingResult result;
    {
        // The rows are read from the run while the progress lets events through: a file
        // handed over meanwhile would put another file's rows after the first ones.
        const TFileRoutinesWindow::TRunning running(FShell, false,
                                                    TFileRoutinesWindow::TRunsUse::Reads);
        result = ExportMappingText(*g, index, file, progress);
    }
    // Whether the export succeeds or fails, the dialog is then accepted. A failure shows the file
    // name and the file's error text first.
    if (!result.Ok)
        Notifier().ShowError(Tr("TAutoRoute.Dialog", "IDS_EXPORTFAILED") + g->Constants.LineBreak +
                             file + g->Constants.LineBreak + result.Error);
    accept();
}
