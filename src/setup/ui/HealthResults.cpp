/*
 * Shows the result of a logger health check and runs that check. The report dialog keeps its lines
 * in a read-only text box and offers email (hidden for edition 3), Print and Close. It records
 * itself in a guarded pointer, so Current finds it until it is deleted on close. HealthCheck may
 * run the RAM test after a warning, then gathers host, logger and card facts. It then fills the
 * open report or a new one and hides the set-up window until that report finishes.
 */
#include "setup/ui/HealthResults.h"

#include "setup/ui/DAXOSetupBase.h"
#include "setup/ui/SetupWindowTexts.h"
#include "setup/ui/SetupWindows.h"

#include "config/exports/LoggerSummary.h"
#include "core/model/GlobalVariables.h"
#include "core/model/LoggerType.h"
#include "link/CommandLayer.h"
#include "link/SerialPort.h"
#include "setup/HealthCheck.h"
#include "setup/LoggerSetup.h"

#include "platform/Notifier.h"
#include "platform/Translations.h"
#include "platform/widgets/Shell.h"

#include <QAction>
#include <QDesktopServices>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace
{
const TTranslationEntry kHealthTexts[] = {
    {"IDS_RAMTEST_WARNING",
     "About to perform RAM test.  This will destroy any data saved in the internal RAM, ",
     "Test de la RAM.  Toutes les données de la RAM interne seront effacées, ",
     "RAM-Test wird durchgeführt.  Alle Daten im internen RAM gehen dabei verloren, ",
     "Test della RAM.  Tutti i dati salvati nella RAM interna andranno persi, "},
    {"IDS_45SECONDS", "and will take approximately 45 seconds to complete.",
     "et le test dure environ 45 secondes.", "und der Test dauert etwa 45 Sekunden.",
     "e il test durerà circa 45 secondi."},
    {"IDS_CONTINUE", "Continue?", "Continuer ?", "Fortfahren?", "Continuare?"},
    {"IDS_INCORRECT_CFFORMAT_NEW",
     "This compact flash card has been formatted by Microsoft Windows.  This can result in "
     "slower operation and possible loss of data when logging from 12 or more channels.  To "
     "improve performance please re-format the card using the 'Format Compact Flash' utility "
     "found in the Tools menu",
     "Cette carte compact flash a été formatée par Microsoft Windows.  L'enregistrement de 12 "
     "canaux ou plus peut être plus lent et perdre des données.  Pour de meilleures "
     "performances, reformatez la carte avec l'utilitaire 'Formater la carte Compact Flash' "
     "du menu Outils",
     "Diese CF-Karte wurde von Microsoft Windows formatiert.  Bei 12 oder mehr Kanälen kann "
     "die Aufzeichnung langsamer werden und Daten verlieren.  Bitte die Karte mit dem "
     "Werkzeug 'CF-Karte formatieren' im Menü Werkzeuge neu formatieren",
     "Questa scheda compact flash è stata formattata da Microsoft Windows.  Registrando 12 o "
     "più canali il funzionamento può rallentare e si possono perdere dati.  Riformattare la "
     "scheda con l'utilità 'Formatta Compact Flash' del menu Strumenti"},
    {"IDS_REPORT_TITLE", "DAXO Test Report", "Rapport de test DAXO", "DAXO-Prüfbericht",
     "Rapporto di test DAXO"},
    {"IDS_EMAIL_ITEM", "email", "e-mail", "E-Mail", "e-mail"},
    {"IDS_PRINT_ITEM", "Print", "Imprimer", "Drucken", "Stampa"},
    {"IDS_CLOSE_ITEM", "Close", "Fermer", "Schließen", "Chiudi"},
};
const TTranslationRegistrar kHealthRegistrar(SetupWindowTextTable, kHealthTexts);

// A QPointer becomes null once the form it points at is deleted. Each new form overwrites it, so
// Current returns the latest one.
QPointer<TResults_Form> g_results;
} // namespace

TResults_Form::TResults_Form(QWidget *parent, bool qorBox) : QDialog(parent)
{
    setObjectName(QStringLiteral("Results_Form"));
    // Closing deletes the form, which clears g_results; the next health check then builds a new
    // report.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(SetupWindowText("IDS_REPORT_TITLE"));
    resize(282, 559);
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("TBToolbar1"));
    TBItem3 = bar->addAction(SetupWindowText("IDS_EMAIL_ITEM"), this, &TResults_Form::Mail);
    TBItem3->setObjectName(QStringLiteral("TBItem3"));
    TBItem3->setVisible(!qorBox);
    TBItem2 = bar->addAction(SetupWindowText("IDS_PRINT_ITEM"), this, &TResults_Form::Print);
    TBItem2->setObjectName(QStringLiteral("TBItem2"));
    TBItem1 = bar->addAction(SetupWindowText("IDS_CLOSE_ITEM"), this, &QDialog::close);
    TBItem1->setObjectName(QStringLiteral("TBItem1"));
    layout->addWidget(bar);
    Memo1 = new QTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(Memo1);
    // The desktop's handler is the default; HealthCheck swaps in the shell's handler when the
    // set-up place has a shell.
    OpenUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    g_results = this;
}

TResults_Form::~TResults_Form() = default;

TResults_Form *TResults_Form::Current()
{
    return g_results.data();
}

void TResults_Form::SetLines(const QStringList &lines)
{
    // Lines splits on the same '\n', so a list round-trips unless a line holds a newline of its
    // own. An empty box gives a list of one empty string.
    Memo1->setPlainText(lines.join(QLatin1Char('\n')));
}

QStringList TResults_Form::Lines() const
{
    return Memo1->toPlainText().split(QLatin1Char('\n'));
}

void TResults_Form::PrintTo(QPrinter &printer) const
{
    // Only the plain text is copied into a fresh document for printing, so the print does not
    // depend on the edit's own formatting.
    printer.setDocName(QStringLiteral("DAXO Test Report"));
    QTextDocument document;
    document.setPlainText(Memo1->toPlainText());
    document.print(&printer);
}

QString TResults_Form::MailUrl() const
{
    return HealthMailUrl(SupportMailAddress(), Lines());
}

void TResults_Form::Print()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    // Cancelling the print dialog prints nothing.
    if (dialog.exec() != QDialog::Accepted)
        return;
    PrintTo(printer);
}

void TResults_Form::Mail()
{
    // Strict parsing leaves a malformed URL invalid rather than corrected. With no hook set,
    // nothing opens.
    if (OpenUrl)
        OpenUrl(QUrl(MailUrl(), QUrl::StrictMode));
}

void TDAXOSetupBase::HealthCheck()
{
    // The edition can only be read when GlobalVariables exists; otherwise qorBox is false and the
    // email item shows.
    const bool qorBox = GlobalVariables && GlobalVariables->Constants.Edition == 3;
    TDAXO_Comms &comms = FSetup.Comms();
    QString ram = QStringLiteral("RAM Not Tested");
    // The RAM test runs only on Yes, and No is the default; otherwise the report says "RAM Not
    // Tested".
    if (Notifier().Ask(SetupWindowText("IDS_RAMTEST_WARNING") + QStringLiteral("\r\n") +
                           SetupWindowText("IDS_45SECONDS") + QStringLiteral("\r\n\r\n") +
                           SetupWindowText("IDS_CONTINUE"),
                       TQuestionButtons::YesNo, TAnswer::No) == TAnswer::Yes)
        ram = RAMTestResultText(comms.RunRAMTest());

    THealthFacts facts;
    // Without GlobalVariables, the OS, CPU and program fields keep their defaults.
    if (GlobalVariables) {
        facts.OSText = GlobalVariables->VersionInfo.WinVer.OSText;
        facts.CPUSpeed = GlobalVariables->VersionInfo.CPUSpeed;
        facts.ProgramVersion = GlobalVariables->VersionInfo.ProgramVersion;
    }
    facts.FirmwareVersion = FType.FirmwareVersion;
    facts.FirmwareRevision = FType.FirmwareRevision;
    facts.SerialNumber = FType.SerialNumber;
    facts.Supply = FSetup.Info.FInfoTabInfo.FExternalSupply;
    facts.RAMResult = ram;
    facts.GPSFirmware = FType.GPSFirmware;
    facts.InternalBattery = FSetup.Info.FInfoTabInfo.FInternalBattery;
    facts.QORBox = qorBox;
    // Family 4 skips card detection altogether and reports "N/A".
    if (FType.LoggerFamily == 4) {
        facts.CardText = QStringLiteral("N/A");
    } else {
        QString text;
        // DetectCFCard fills the card text whatever it returns, and that text is stored either
        // way. Only a return of 1 leads to command 20 with an empty payload. A reply that cannot
        // be read gives placeholder fields instead of none.
        if (comms.DetectCFCard(text) == 1) {
            const QByteArray reply = FSetup.Link().Command(20, QByteArray());
            facts.Card = ReadCardFields(reply, FType.FirmwareRevision);
            if (!facts.Card)
                facts.Card = UnansweredCardFields();
        }
        facts.CardText = text;
    }

    // An open report is reused; otherwise a new one is made with no parent.
    TResults_Form *report = TResults_Form::Current();
    if (!report)
        report = new TResults_Form(nullptr, qorBox);
    if (TShell *shell = SetupWindowPlace().Shell)
        report->OpenUrl = [shell](const QUrl &url) { return shell->OpenUrl(url); };
    // The set-up window hides before the report shows, and the guarded lambda below shows it
    // again.
    hide();
    report->SetLines(HealthReportLines(facts));
    if (facts.Card && facts.Card->IncorrectFormat)
        Notifier().ShowWarning(SetupWindowText("IDS_INCORRECT_CFFORMAT_NEW"));
    // The set-up window comes back when the report is closed.
    QPointer<TDAXOSetupBase> self(this);
    // The QPointer keeps the lambda from touching a set-up window that was deleted before the
    // report finished.
    connect(report, &QDialog::finished, this, [self] {
        if (self)
            self->show();
    });
    // Application-modal, so the rest of the program waits while the report is open.
    report->setWindowModality(Qt::ApplicationModal);
    report->show();
}
