/*
 * Formats a removable card chosen from a list, using a stacked widget with a list page and a
 * progress page. Cards come from the ListCards function. A click on a row asks for confirmation,
 * lists the cards again to check that the node still holds the same model and size, and then runs
 * FormatCard with the Tools callbacks. Those callbacks pulse the bar and show the current cluster
 * attempt. The outcome is reported with a message: success closes the dialog, and any other
 * outcome refreshes the list and stays open.
 */
#include "config/exports/ui/FormatDiskDialog.h"

#include "platform/Notifier.h"
#include "platform/Translations.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace
{
// Texts under the "TFormatDisk" context, in English, French, German and Italian. The %1 and %2
// placeholders are filled with the device node and its description.
const TTranslationEntry kFormatTexts[] = {
    {"IDS_TK_CAPTION", "Format Disk", "Formater le disque", "Datenträger formatieren",
     "Formatta disco"},
    {"IDS_TK_LABEL1", "Select Compact Flash drive from list",
     "Choisir le lecteur Compact Flash dans la liste",
     "Compact-Flash-Laufwerk aus der Liste wählen",
     "Selezionare l'unità Compact Flash dall'elenco"},
    {"IDS_FORMATTING", "Formatting please wait...", "Formatage, veuillez patienter...",
     "Formatierung läuft, bitte warten...", "Formattazione in corso, attendere..."},
    {"IDS_BPS", "bytes per sector", "octets par secteur", "Bytes pro Sektor", "byte per settore"},
    {"IDS_FORMATQUERY", "Format %1 (%2): Are you sure?", "Formater %1 (%2) : êtes-vous sûr ?",
     "%1 (%2) formatieren: Sind Sie sicher?", "Formattare %1 (%2): confermare?"},
    {"IDS_ERASEWARNING", "Everything on it will be erased.", "Tout son contenu sera effacé.",
     "Alle Daten darauf werden gelöscht.", "Tutto il contenuto verrà cancellato."},
    {"IDS_FORMATCOMPLETE", "Format Complete", "Formatage terminé", "Formatierung abgeschlossen",
     "Formattazione completata"},
    {"IDS_FORMATFAILED", "Format Failed", "Échec du formatage", "Formatierung fehlgeschlagen",
     "Formattazione non riuscita"},
    {"IDS_NODISK", "No Disk", "Aucun disque", "Kein Datenträger", "Nessun disco"},
    {"IDS_NOSIZE", "Unable to read disk size.  Format failed",
     "Impossible de lire la taille du disque.  Échec du formatage",
     "Datenträgergröße nicht lesbar.  Formatierung fehlgeschlagen",
     "Impossibile leggere la dimensione del disco.  Formattazione non riuscita"},
    {"IDS_NOPERMISSION",
     "You have no permission to write to %1. Ask your administrator for write access to removable "
     "disks (for example membership of the group \"disk\").",
     "Vous n'avez pas le droit d'écrire sur %1. Demandez à votre administrateur l'accès en "
     "écriture "
     "aux disques amovibles (par exemple l'appartenance au groupe \"disk\").",
     "Sie dürfen nicht auf %1 schreiben. Bitten Sie Ihren Administrator um Schreibzugriff auf "
     "Wechseldatenträger (zum Beispiel Mitgliedschaft in der Gruppe \"disk\").",
     "Non si dispone dell'autorizzazione a scrivere su %1. Chiedere all'amministratore l'accesso "
     "in "
     "scrittura ai dischi rimovibili (ad esempio l'appartenenza al gruppo \"disk\")."},
    {"IDS_INUSE", "The card is in use and was not formatted:",
     "La carte est en cours d'utilisation et n'a pas été formatée :",
     "Die Karte wird verwendet und wurde nicht formatiert:",
     "La scheda è in uso e non è stata formattata:"},
    {"IDS_UNMOUNTFAILED", "The card could not be unmounted:", "La carte n'a pas pu être démontée :",
     "Die Karte konnte nicht ausgehängt werden:", "Impossibile smontare la scheda:"},
    {"IDS_CARDCHANGED",
     "The card has changed since the list was made and was not formatted. Choose it again from "
     "the list.",
     "La carte a changé depuis l'établissement de la liste et n'a pas été formatée. Choisissez-la "
     "à nouveau dans la liste.",
     "Die Karte hat sich seit dem Erstellen der Liste geändert und wurde nicht formatiert. Wählen "
     "Sie sie erneut aus der Liste.",
     "La scheda è cambiata dalla creazione dell'elenco e non è stata formattata. Selezionarla di "
     "nuovo dall'elenco."},
    {"IDS_NOCARDS", "No removable card found", "Aucune carte amovible trouvée",
     "Keine Wechselkarte gefunden", "Nessuna scheda rimovibile trovata"},
};
const TTranslationRegistrar kFormatRegistrar("TFormatDisk", kFormatTexts);

QString FormatText(const char *id)
{
    return Tr("TFormatDisk", id);
}
} // namespace

TFormatDiskDialog::TFormatDiskDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormatDisk"));
    setWindowTitle(FormatText("IDS_TK_CAPTION"));
    auto *layout = new QVBoxLayout(this);
    FPages = new QStackedWidget(this);
    layout->addWidget(FPages);

    auto *panel1 = new QWidget(FPages);
    auto *l1 = new QVBoxLayout(panel1);
    l1->addWidget(new QLabel(FormatText("IDS_TK_LABEL1"), panel1));
    ListBox1 = new QListWidget(panel1);
    // The list width depends on the language so the longer translated entries fit.
    ListBox1->setMinimumWidth(Language() == LanguageEnglish   ? 320
                              : Language() == LanguageItalian ? 390
                                                              : 370);
    l1->addWidget(ListBox1);
    FPages->addWidget(panel1);

    auto *panel2 = new QWidget(FPages);
    auto *l2 = new QVBoxLayout(panel2);
    l2->addWidget(new QLabel(FormatText("IDS_FORMATTING"), panel2));
    Label3 = new QLabel(panel2);
    l2->addWidget(Label3);
    ProgressBar1 = new QProgressBar(panel2);
    // The progress bar is not tied to real progress: Waiting moves it one step per call through 0
    // to 500 and then wraps back to 0.
    ProgressBar1->setRange(0, 500);
    ProgressBar1->setTextVisible(false);
    l2->addWidget(ProgressBar1);
    FPages->addWidget(panel2);

    connect(ListBox1, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { FormatRow(ListBox1->row(item)); });
    // Ctrl+F4 closes the dialog as rejected.
    auto *close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4), this);
    connect(close, &QShortcut::activated, this, &QDialog::reject);
    // Called while the format is running. It advances the bar and processes all pending events,
    // user input included, so the dialog keeps drawing.
    Tools.Waiting = [this] {
        ProgressBar1->setValue(ProgressBar1->value() >= 500 ? 0 : ProgressBar1->value() + 1);
        QCoreApplication::processEvents();
    };
}

QString TFormatDiskDialog::Describe(const TCardDevice &card)
{
    // The size is shown in SI units with one decimal in the system locale. The model is prepended
    // only when it is known.
    const QString size =
        QLocale::system().formattedDataSize(card.SizeBytes, 1, QLocale::DataSizeSIFormat);
    return card.Model.isEmpty() ? size : card.Model + QStringLiteral(", ") + size;
}

void TFormatDiskDialog::ListDrives()
{
    // Without a ListCards function the list is empty, and the placeholder row is shown.
    FCards = ListCards ? ListCards() : std::vector<TCardDevice>{};
    ListBox1->clear();
    for (const TCardDevice &card : FCards)
        ListBox1->addItem(card.Node + QStringLiteral(" - ") + Describe(card));
    if (FCards.empty()) {
        // The placeholder has no item flags, so it cannot be selected. Its row also lies outside
        // FCards, so FormatRow ignores it.
        auto *none = new QListWidgetItem(FormatText("IDS_NOCARDS"), ListBox1);
        none->setFlags(Qt::NoItemFlags);
    }
}

void TFormatDiskDialog::ShowRemovableDrives()
{
    // The list is filled before the dialog is run modally, so it reflects the cards present at
    // that moment.
    ListDrives();
    exec();
}

void TFormatDiskDialog::FormatRow(int row)
{
    // Rows outside FCards, such as the placeholder, are ignored.
    if (row < 0 || row >= static_cast<int>(FCards.size()))
        return;
    // A copy is taken because ListDrives replaces FCards during the checks that follow.
    const TCardDevice chosen = FCards[size_t(row)];
    // A node that has disappeared only shows a message, and the dialog stays open.
    if (!QFileInfo::exists(chosen.Node)) {
        Notifier().ShowInfo(FormatText("IDS_NODISK"));
        return;
    }
    if (Notifier().Ask(FormatText("IDS_FORMATQUERY").arg(chosen.Node, Describe(chosen)) +
                           QLatin1Char('\n') + FormatText("IDS_ERASEWARNING"),
                       TQuestionButtons::YesNo, TAnswer::No) != TAnswer::Yes)
        return;
    // The card may have been changed since the list was made: take its size again now.
    const std::vector<TCardDevice> now = ListCards ? ListCards() : std::vector<TCardDevice>{};
    // The card is matched by node name in a fresh listing.
    const auto again = std::find_if(now.begin(), now.end(),
                                    [&](const TCardDevice &c) { return c.Node == chosen.Node; });
    // A card that is gone, or whose size cannot be read, ends the dialog as rejected.
    if (again == now.end() || again->SizeBytes <= 0) {
        Notifier().ShowError(FormatText("IDS_NOSIZE"));
        reject();
        return;
    }
    // The node names whatever is plugged in now: another reader or stick, or another card in
    // the same reader, may have taken it since the question named the listed one.
    if (again->Model != chosen.Model || again->SizeBytes != chosen.SizeBytes) {
        // On a mismatch the list is rebuilt before the error, so the user can choose from current
        // entries. Nothing is formatted.
        ListDrives();
        Notifier().ShowError(FormatText("IDS_CARDCHANGED"));
        return;
    }
    // The progress page is shown for the whole format.
    FPages->setCurrentIndex(1);
    // A copy of Tools is passed with its own Attempt wrapper. The wrapper labels each cluster
    // attempt, resets the bar and then forwards to the caller's own Attempt, if one is set.
    TFormatTools tools = Tools;
    tools.Attempt = [this](int index) {
        Label3->setText(ClusterText(index) + QLatin1Char(' ') + FormatText("IDS_BPS"));
        ProgressBar1->setValue(0);
        if (Tools.Attempt)
            Tools.Attempt(index);
    };
    // The freshly listed card is formatted, not the entry from the old list.
    const TFormatOutcome outcome = FormatCard(*again, tools);
    // Whatever the outcome, the bar is reset and the list page shown again before any message
    // appears.
    ProgressBar1->setValue(0);
    FPages->setCurrentIndex(0);
    switch (outcome.Status) {
    case TFormatStatus::Done:
        Notifier().ShowInfo(FormatText("IDS_FORMATCOMPLETE"));
        // Only a successful format closes the dialog as accepted.
        accept();
        return;
    case TFormatStatus::NoPermission:
        // The permission text names the node of the chosen entry.
        Notifier().ShowError(FormatText("IDS_NOPERMISSION").arg(chosen.Node));
        break;
    case TFormatStatus::UnmountFailed:
        Notifier().ShowError(FormatText("IDS_UNMOUNTFAILED") + QLatin1Char('\n') + outcome.Detail);
        break;
    case TFormatStatus::InUse:
        Notifier().ShowError(FormatText("IDS_INUSE") + QLatin1Char('\n') + outcome.Detail);
        break;
    case TFormatStatus::Failed:
        Notifier().ShowError(
            FormatText("IDS_FORMATFAILED") +
            (outcome.Detail.isEmpty() ? QString() : QLatin1Char('\n') + outcome.Detail));
        break;
    }
    // After every failure the list is rebuilt, because the cards may have changed during the
    // attempt.
    ListDrives();
}
