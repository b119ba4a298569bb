/*
 * Builds a window with a menu of E-mail, Print and Close, a tool box of summary sections and a
 * hidden read-only text for file comments. FillSections keeps the facts, so Retranslate can
 * rebuild the pages when the language changes. ShowFileSummary switches to the text instead. Lines
 * gives whichever content is shown as plain lines, for printing and for the mail link.
 */
#include "config/exports/ui/SummaryForm.h"

#include "core/model/GlobalVariables.h"
#include "platform/MessageHub.h"
#include "platform/Translations.h"
#include "platform/widgets/Shell.h"

#include <QFormLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QShortcut>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBox>
#include <QUrl>
#include <QVBoxLayout>

namespace
{
QString SummaryText(const char *id)
{
    return Tr("TDAXOSummaryForm", id);
}
} // namespace

TSummaryForm::TSummaryForm(TShell &shell, QWidget *parent)
    : QWidget(parent, Qt::Window), FShell(shell)
{
    setObjectName(QStringLiteral("DAXOSummaryForm"));
    // A closed form deletes itself, including the early close in ShowFileSummary.
    setAttribute(Qt::WA_DeleteOnClose);
    // Edition 3 hides the e-mail item; Retranslate also picks a different window caption for it.
    const bool nesk = GlobalVariables && GlobalVariables->Constants.Edition == 3;
    auto *layout = new QVBoxLayout(this);
    auto *menuBar = new QMenuBar(this);
    FMenu = menuBar->addMenu(QString());
    FMenu->setObjectName(QStringLiteral("Summary_Menu"));
    // The menu and items start without text, and Retranslate fills them in at the end of the
    // constructor.
    FEmail = FMenu->addAction(QString(), this, &TSummaryForm::Email_ItemClick);
    FEmail->setObjectName(QStringLiteral("Email_Item"));
    FEmail->setVisible(!nesk);
    FPrint = FMenu->addAction(QString(), this, &TSummaryForm::Print_ItemClick);
    FPrint->setObjectName(QStringLiteral("Print_Item"));
    FClose = FMenu->addAction(QString(), this, &QWidget::close);
    FClose->setObjectName(QStringLiteral("Close_Item"));
    layout->setMenuBar(menuBar);
    SectionListBox2 = new QToolBox(this);
    layout->addWidget(SectionListBox2);
    RichEdit1 = new QTextEdit(this);
    RichEdit1->setReadOnly(true);
    RichEdit1->hide();
    layout->addWidget(RichEdit1);
    auto *close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    // Follows later language changes as well as the initial texts.
    connect(&TMessageHub::Instance(), &TMessageHub::LanguageChanged, this,
            [this](int) { Retranslate(); });
    Retranslate();
}

void TSummaryForm::Retranslate()
{
    const bool nesk = GlobalVariables && GlobalVariables->Constants.Edition == 3;
    setWindowTitle(SummaryText(nesk ? "IDS_QORBOX_SUMMARAY" : "IDS_CAPTION"));
    FMenu->setTitle(SummaryText("IDS_SUMMARY"));
    FEmail->setText(SummaryText("IDS_EMAIL"));
    FPrint->setText(SummaryText("IDS_PRINT"));
    FClose->setText(SummaryText("IDS_CLOSE"));
    SectionListBox2->setToolTip(SummaryText("IDS_HINT"));
    // FFacts is set only by FillSections, so file mode has no pages to rebuild.
    if (FFacts)
        FillPages();
}

void TSummaryForm::ShowFileSummary()
{
    QString name;
    if (GlobalVariables)
        GlobalVariables->FileData.GetFileName(0, name);
    // Slot 0 holds the working file. Without a name the form closes, and so deletes itself, before
    // it is ever shown.
    if (name.isEmpty()) {
        close();
        return;
    }
    FFileMode = true;
    SectionListBox2->hide();
    RichEdit1->show();
    // The comments are joined with newlines, and Lines splits them back on the same character.
    RichEdit1->setPlainText(GlobalVariables->FileData.GetComments(0).join(QLatin1Char('\n')));
    resize(287, 673);
    show();
}

void TSummaryForm::FillSections(const TSummaryFacts &facts)
{
    FFileMode = false;
    FFacts = facts;
    FillPages();
    show();
}

void TSummaryForm::FillPages()
{
    // Keeps the open page index, at least 0. It deletes every page and rebuilds them, then clamps
    // the index: with page 4 open and only 3 pages now, page 2 opens.
    FSections = BuildLoggerSummary(*FFacts);
    const int current = std::max(0, SectionListBox2->currentIndex());
    // Deleting a page removes it from the tool box, so the count falls each time and the loop
    // ends.
    while (SectionListBox2->count())
        delete SectionListBox2->widget(0);
    for (const TSummarySection &s : FSections) {
        auto *page = new QWidget(SectionListBox2);
        auto *form = new QFormLayout(page);
        for (const TSummaryLine &l : s.Lines) {
            // A line with no value becomes a label spanning the whole row.
            if (l.Value.isEmpty())
                form->addRow(new QLabel(l.Label, page));
            else
                form->addRow(l.Label, new QLabel(l.Value, page));
        }
        SectionListBox2->addItem(page, s.Caption);
    }
    SectionListBox2->setCurrentIndex(std::min(current, SectionListBox2->count() - 1));
}

QStringList TSummaryForm::Lines() const
{
    // In logger mode this calls the SummaryText overload that takes the sections, not the local
    // text lookup.
    return FFileMode ? RichEdit1->toPlainText().split(QLatin1Char('\n')) : SummaryText(FSections);
}

void TSummaryForm::Email_ItemClick()
{
    const QString url = FFileMode ? FileSummaryMailUrl(SupportMailAddress(), Lines())
                                  : SummaryMailUrl(SupportMailAddress(), FSections);
    FShell.OpenUrl(QUrl(url, QUrl::StrictMode));
}

void TSummaryForm::PrintTo(QPrinter &printer) const
{
    printer.setDocName(windowTitle());
    QTextDocument document;
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    document.setDefaultFont(mono);
    document.setPlainText(windowTitle() + QLatin1Char('\n') + Lines().join(QLatin1Char('\n')));
    document.print(&printer);
}

void TSummaryForm::Print_ItemClick()
{
    QPrinter printer;
    // File mode prints straight to the default printer. Logger mode asks through the print dialog
    // first, and a cancel prints nothing.
    if (!FFileMode) {
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    PrintTo(printer);
}
