/*
 * Builds and runs the About window. A panel of centred labels shows program version, OS line,
 * processor, memory and contact links. Every label and the panel send their mouse presses to the
 * form's event filter: a left click closes the window, except on the mail label, which opens a
 * mail message, and Shift with a right click on the name label starts the credits. The credits
 * hide the panel while a 5 ms timer advances FStep and paintEvent draws the scrolling lines.
 * Retranslate refills every text, and it runs at construction and on each language change.
 */
#include "config/exports/ui/AboutForm.h"

#include "config/exports/AboutFacts.h"
#include "config/exports/SystemFacts.h"
#include "config/exports/ui/LinkLabel.h"
#include "core/model/GlobalVariables.h"
#include "platform/MessageHub.h"
#include "platform/Translations.h"
#include "platform/widgets/Shell.h"

#include <QApplication>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace
{
// Texts under the "TAboutForm" context, in English, French, German and Italian. The memory entries
// are suffixes placed after the number, while the others are prefixes.
const TTranslationEntry kAboutTexts[] = {
    {"IDS_ABOUT", "About", "À propos de", "Info über", "Informazioni su"},
    {"IDS_CPUSPEED", "Processor Speed (Approx): ", "Vitesse du processeur (approx.) : ",
     "Prozessortakt (ca.): ", "Velocità del processore (circa): "},
    {"IDS_CPUTYPE", "Processor : ", "Processeur : ", "Prozessor: ", "Processore: "},
    {"IDS_TOTALMEM", " total physical memory in kilobytes",
     " kilo-octets de mémoire physique au total", " Kilobyte physischer Speicher insgesamt",
     " kilobyte di memoria fisica totale"},
    {"IDS_FREEMEM", " available physical memory in kilobytes",
     " kilo-octets de mémoire physique disponibles", " Kilobyte physischer Speicher verfügbar",
     " kilobyte di memoria fisica disponibile"},
    {"IDS_SOFTWAREVERSION", "Software Version :- ", "Version du logiciel :- ",
     "Softwareversion :- ", "Versione software :- "},
    {"IDS_EMAIL", "email : ", "e-mail : ", "E-Mail: ", "e-mail: "},
    {"IDS_WEBSITE", "website : ", "site web : ", "Website: ", "sito web: "},
    {"IDS_CREDITS", "CREDITS", "REMERCIEMENTS", "MITWIRKENDE", "RICONOSCIMENTI"},
};
const TTranslationRegistrar kAboutRegistrar("TAboutForm", kAboutTexts);

QString AboutText(const char *id)
{
    return Tr("TAboutForm", id);
}

// Mail address and web address of one edition, chosen by the constants' edition value in
// Retranslate.
struct TContact {
    const char *Mail;
    const char *Web;
};
// The standard edition and the two customer editions that name their own contacts.
constexpr TContact StandardContact{"support@daxo-tools.example", "www.daxo-tools.example"};
constexpr TContact TarvikContact{"support@tarvik.example", "www.tarvik.example"};
constexpr TContact VeloranContact{"support@veloran.example", "www.veloran.example"};
} // namespace

// A top-level window that deletes itself when closed, so callers must not keep the pointer after
// close.
TAboutForm::TAboutForm(TShell &shell, QWidget *parent) : QWidget(parent, Qt::Window), FShell(shell)
{
    setObjectName(QStringLiteral("AboutForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    FPanel = new QWidget(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(FPanel);
    auto *layout = new QVBoxLayout(FPanel);
    // Creates a centred label in the panel and routes its mouse presses to this form's
    // eventFilter. That is how any left click on a label closes the window.
    auto label = [this, layout] {
        auto *l = new QLabel(FPanel);
        l->setAlignment(Qt::AlignHCenter);
        l->installEventFilter(this);
        layout->addWidget(l);
        return l;
    };
    Image1 = label();
    QFont big = Image1->font();
    // The name label gets double the point size in bold, with a minimum height of 80 pixels.
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    Image1->setFont(big);
    Image1->setMinimumHeight(80);
    Label5 = label();
    QFont bold = Label5->font();
    bold.setBold(true);
    Label5->setFont(bold);
    QPalette blue = Label5->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    Label5->setPalette(blue);
    WinVer_Label = label();
    CPUSpeed_Label = label();
    CPUType_Label = label();
    TotalMem_Label = label();
    FreeMem_Label = label();

    MailLink = label();
    QFont underline = MailLink->font();
    underline.setUnderline(true);
    MailLink->setFont(underline);
    MailLink->setCursor(Qt::PointingHandCursor);
    // The web link is a TLinkLabel added without this form's event filter, so its clicks are
    // handled by the label itself rather than closing the window.
    WebLink = new TLinkLabel(shell, FPanel);
    WebLink->setAlignment(Qt::AlignHCenter);
    layout->addWidget(WebLink);
    // Edition 3 shows no contact details: both links are hidden, though Retranslate still fills
    // their texts.
    const uint8_t edition = GlobalVariables ? GlobalVariables->Constants.Edition : 0;
    if (edition == 3) {
        MailLink->hide();
        WebLink->hide();
    }
    // Clicks on the panel's empty area reach the filter too, so they also close the window.
    FPanel->installEventFilter(this);
    FCredits = new QTimer(this);
    // Each tick advances the credits by one pixel. They stop after 10 line heights plus 225 steps:
    // with a 16-pixel font that is 385 ticks, about two seconds at the nominal interval. The panel
    // is then shown again.
    FCredits->setInterval(5);
    connect(FCredits, &QTimer::timeout, this, [this] {
        const int h = fontMetrics().height();
        if (++FStep > 10 * h + 225) {
            FCredits->stop();
            FPanel->show();
        }
        update();
    });
    connect(&TMessageHub::Instance(), &TMessageHub::LanguageChanged, this,
            [this](int) { Retranslate(); });
    Retranslate();
}

void TAboutForm::Retranslate()
{
    const TGlobalVariables *g = GlobalVariables;
    // The title uses the executable's base name, falling back to the application name when that is
    // empty.
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    setWindowTitle(AboutText("IDS_ABOUT") + QLatin1Char(' ') +
                   (program.isEmpty() ? QCoreApplication::applicationName() : program));
    Image1->setText(QCoreApplication::applicationName());
    // Memory is read again on each retranslation. When it is unknown, both labels show 0.
    const TMemoryStatus memory = ReadMemoryStatus();
    const TVersionInfo *v = g ? &g->VersionInfo : nullptr;
    Label5->setText(AboutText("IDS_SOFTWAREVERSION") + (v ? v->ProgramVersion : QString()));
    // The OS text from the version info wins when it is set. Otherwise a description of the
    // current system is built.
    WinVer_Label->setText(v && !v->WinVer.OSText.isEmpty() ? v->WinVer.OSText
                                                           : BuildOSDescription(CurrentOsFacts()));
    CPUSpeed_Label->setText(AboutText("IDS_CPUSPEED") + (v ? v->CPUSpeed : QString()));
    CPUType_Label->setText(AboutText("IDS_CPUTYPE") + TVersionInfo::GetCPUType());
    TotalMem_Label->setText(QString::number(memory.TotalKiB) + AboutText("IDS_TOTALMEM"));
    FreeMem_Label->setText(QString::number(memory.AvailableKiB) + AboutText("IDS_FREEMEM"));
    const uint8_t edition = g ? g->Constants.Edition : 0;
    // Editions 1 and 2 have their own contacts, and every other value, including no globals at
    // all, uses the standard one.
    const TContact contact = edition == 1   ? TarvikContact
                             : edition == 2 ? VeloranContact
                                            : StandardContact;
    // The address is kept for MailLinkClick, so the mail it opens always matches the label shown.
    FMailAddress = QLatin1String(contact.Mail);
    MailLink->setText(AboutText("IDS_EMAIL") + FMailAddress);
    WebLink->setText(AboutText("IDS_WEBSITE") + QLatin1String(contact.Web));
    WebLink->SetHyperLink(QLatin1String(contact.Web));
}

bool TAboutForm::CreditsRunning() const
{
    return FCredits->isActive();
}

bool TAboutForm::eventFilter(QObject *watched, QEvent *event)
{
    // Only mouse presses are handled, and a handled press is consumed. The order matters: the mail
    // label's left click and the credits gesture are tested before the catch-all left click that
    // closes.
    if (event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (watched == MailLink && mouse->button() == Qt::LeftButton) {
            MailLinkClick();
            return true;
        }
        if (watched == Image1 && mouse->button() == Qt::RightButton &&
            (mouse->modifiers() & Qt::ShiftModifier)) {
            StartCredits();
            return true;
        }
        if (mouse->button() == Qt::LeftButton) {
            close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TAboutForm::StartCredits()
{
    // Restarting while the credits roll begins again from the first step.
    FStep = 0;
    FPanel->hide();
    FCredits->start();
}

void TAboutForm::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // Outside the credits the window paints only its normal widgets.
    if (!FCredits->isActive())
        return;
    QPainter p(this);
    const int h = p.fontMetrics().height();
    const int s = FStep;
    // The three lines start at y 300 and are spaced two line heights apart. Each tick moves them
    // up by one pixel.
    p.drawText(40, 300 - s, AboutText("IDS_CREDITS"));
    p.drawText(40, 300 + 2 * h - s,
               QStringLiteral("Halvern ") + QCoreApplication::applicationName());
    p.drawText(40, 300 + 4 * h - s, QStringLiteral("The DAXO Tools team"));
}

void TAboutForm::ShowOnMainMonitor()
{
    QWidget *main = FShell.MainWidget();
    // The window is placed on the main window's screen, or the primary screen when there is no
    // main window. With no screen at all it is shown without being moved.
    QScreen *screen = main ? main->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // The size is fixed first so the centring uses the final width and height.
    adjustSize();
    if (screen) {
        const QRect r = screen->geometry();
        move(r.left() + (r.width() - width()) / 2, (r.top() + r.bottom() - height()) / 2);
    }
    show();
    raise();
}

void TAboutForm::MailLinkClick()
{
    const TGlobalVariables *g = GlobalVariables;
    const uint8_t edition = g ? g->Constants.Edition : 0;
    // Editions 1 and 2 open a plain mail with an empty body line (an encoded CR LF) and no device
    // or system details.
    if (edition == 1 || edition == 2) {
        FShell.OpenUrl(
            QUrl(QStringLiteral("mailto:") + FMailAddress + QStringLiteral("?body=%0D%0A")));
        return;
    }
    TAboutFacts facts;
    // Without globals only the processor type is filled in, and the other facts stay at their
    // defaults.
    if (g) {
        const TDAXOType &t = g->DAXOType;
        facts.LoggerFamily = t.LoggerFamily;
        facts.SerialNumber = t.SerialNumber;
        facts.FirmwareVersion = t.FirmwareVersion;
        facts.FirmwareRevision = t.FirmwareRevision;
        facts.HardwareRevision = t.HardwareRevision;
        facts.GPSFirmware = t.GPSFirmware;
        facts.Modules = t.Modules;
        facts.ProgramVersion = g->VersionInfo.ProgramVersion;
        facts.OSText = g->VersionInfo.WinVer.OSText;
        facts.CPUSpeed = g->VersionInfo.CPUSpeed;
    }
    facts.CPUType = TVersionInfo::GetCPUType();
    // The mail address has already been set by Retranslate. The URL is parsed strictly, so an
    // invalid address does not silently change into another one.
    FShell.OpenUrl(QUrl(AboutMailUrl(FMailAddress, facts), QUrl::StrictMode));
}
