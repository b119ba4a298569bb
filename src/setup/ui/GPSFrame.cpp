/*
 * Builds the GPS frame: a tool bar holding two DGPS menus and a Kalman menu, and below it a
 * message line with its send button. Each menu item calls a public member that wraps its
 * command-layer calls in RunCommand, which shows a wait cursor, disables the window and shows the
 * progress. Inside it, Step posts each progress text before the command it names. SendMessage
 * sends free text through the link, first asking which engine when the unit has two. Three
 * function hooks let the window replace the engine choice, the revision text and the RTK
 * permission.
 */
#include "setup/ui/GPSFrame.h"

#include "setup/ui/SetupWindowTexts.h"

#include "core/model/LoggerType.h"
#include "link/CommandLayer.h"
#include "link/SerialPort.h"
#include "setup/LoggerSetup.h"
#include "setup/SetupModel.h"

#include "platform/Notifier.h"
#include "platform/Translations.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace
{
// Each entry is a text id followed by its text in four languages; the registrar below adds them to
// the set-up window's table, which is where the SetupWindowText calls in this file look these ids
// up.
const TTranslationEntry kGPSFrameTexts[] = {
    {"IDS_DGPS_MENU", "DGPS", "DGPS", "DGPS", "DGPS"},
    {"IDS_DISABLE_ITEM", "Disable", "Désactiver", "Ausschalten", "Disattiva"},
    {"IDS_ENABLE_ITEM", "Enable", "Activer", "Einschalten", "Attiva"},
    {"IDS_ENABLEWAAS_ITEM", "Enable WAAS", "Activer WAAS", "WAAS einschalten", "Attiva WAAS"},
    {"IDS_ENABLELOCAL_ITEM", "Enable Local (BaseStation)", "Activer la station de base locale",
     "Lokale Basisstation einschalten", "Attiva stazione base locale"},
    {"IDS_40CM_ITEM", "40cm DGPS", "DGPS 40 cm", "DGPS 40 cm", "DGPS 40 cm"},
    {"IDS_20CM_ITEM", "20cm DGPS", "DGPS 20 cm", "DGPS 20 cm", "DGPS 20 cm"},
    {"IDS_RTK_ITEM", "RTK", "RTK", "RTK", "RTK"},
    {"IDS_KALMAN_MENU", "Kalman Filter", "Filtre de Kalman", "Kalman-Filter", "Filtro di Kalman"},
    {"IDS_SENDGPSMESSAGE", "Send message to GPS board", "Envoyer le message au module GPS",
     "Nachricht an die GPS-Platine senden", "Invia messaggio alla scheda GPS"},
    {"IDS_GPSMESSAGE_NOTSENT", "The message could not be sent to the GPS engine",
     "Le message n'a pas pu être envoyé au moteur GPS",
     "Die Nachricht konnte nicht an die GPS-Einheit gesendet werden",
     "Impossibile inviare il messaggio al motore GPS"},
    {"IDS_DISABLEDGPS", "Disabling DGPS", "Désactivation du DGPS", "DGPS wird ausgeschaltet",
     "Disattivazione DGPS"},
    {"IDS_ENABLEDGPS", "Enabling DGPS", "Activation du DGPS", "DGPS wird eingeschaltet",
     "Attivazione DGPS"},
    {"IDS_ENABLEBASESTATION", "Enabling corrections from Basestation",
     "Activation des corrections de la station de base",
     "Korrekturen der Basisstation werden eingeschaltet",
     "Attivazione correzioni dalla stazione base"},
    {"IDS_DISABLEKALMAN", "Disabling Kalman Filter", "Désactivation du filtre de Kalman",
     "Kalman-Filter wird ausgeschaltet", "Disattivazione filtro di Kalman"},
    {"IDS_ENABLEKALMAN", "Enabling Kalman Filter", "Activation du filtre de Kalman",
     "Kalman-Filter wird eingeschaltet", "Attivazione filtro di Kalman"},
    {"IDS_KALMANDGPS_WARNING",
     "Warning:- Enabling Kalman filter whilst DGPS is enabled can cause erroneous data.  To "
     "overcome this DGPS will be temporarily disabled.  Do you wish to proceed ",
     "Attention :- activer le filtre de Kalman avec le DGPS actif peut fausser les données.  "
     "Pour l'éviter, le DGPS sera désactivé temporairement.  Voulez-vous continuer ",
     "Warnung:- Der Kalman-Filter bei eingeschaltetem DGPS kann falsche Daten liefern.  Deshalb "
     "wird DGPS vorübergehend ausgeschaltet.  Möchten Sie fortfahren ",
     "Attenzione:- attivare il filtro di Kalman con il DGPS attivo può dare dati errati.  Per "
     "evitarlo il DGPS sarà disattivato temporaneamente.  Procedere "},
    {"IDS_GPS_UPGRADE",
     "Please note there is a firmware upgrade available for the gps engine which will overcome "
     "this problem, please contact Halvern for support.",
     "Une mise à jour du micrologiciel du moteur GPS corrige ce problème, veuillez contacter "
     "Halvern.",
     "Ein Firmware-Update der GPS-Einheit behebt dieses Problem, bitte wenden Sie sich an "
     "Halvern.",
     "È disponibile un aggiornamento firmware del motore GPS che risolve il problema, contattare "
     "Halvern."},
    {"IDS_SELECTGPSENGINE", "Select GPS Engine", "Choisir le moteur GPS", "GPS-Einheit wählen",
     "Seleziona motore GPS"},
    {"IDS_GPSENGINE", "GPS Engine", "Moteur GPS", "GPS-Einheit", "Motore GPS"},
    {"IDS_GPS1", "GPS 1", "GPS 1", "GPS 1", "GPS 1"},
    {"IDS_GPS2", "GPS 2", "GPS 2", "GPS 2", "GPS 2"},
};
const TTranslationRegistrar kGPSFrameRegistrar(SetupWindowTextTable, kGPSFrameTexts);

// True only for engines 2, 4, 5 and 6. EnableBaseStation uses it to skip its disable step: engine
// 3 gives false, so DGPS is disabled before the base station is enabled, while engine 4 goes
// straight to the enable.
bool TakesJCommands(uint8_t engine)
{
    return engine == 2 || engine == 4 || engine == 5 || engine == 6;
}
} // namespace

TGPS_Frame::TGPS_Frame(TLoggerSetup &setup, TDAXOType &type, QWidget *window)
    : QWidget(window), FSetup(setup), FType(type), FWindow(window)
{
    setObjectName(QStringLiteral("GPS_Frame1"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("GPS_ToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(bar);

    // Adds one translated, named item to a menu. The run function is captured by value in the
    // slot, so it outlives this constructor. The action is returned so a caller can keep it.
    auto item = [this](QMenu *menu, const char *name, const char *textId,
                       std::function<void()> run) {
        QAction *action = menu->addAction(SetupWindowText(textId));
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, [run] { run(); });
        return action;
    };
    // Creates a menu owned by the frame and puts its action on the tool bar. The action's name is
    // the menu's name plus "_Button", e.g. "DGPS_Menu_Button".
    auto menu = [this, bar](const char *name, const char *textId) {
        auto *m = new QMenu(SetupWindowText(textId), this);
        m->setObjectName(QLatin1String(name));
        m->menuAction()->setObjectName(QLatin1String(name) + QStringLiteral("_Button"));
        bar->addAction(m->menuAction());
        return m;
    };

    FDGPS = menu("DGPS_Menu", "IDS_DGPS_MENU");
    item(FDGPS, "DisableDGPS_Item", "IDS_DISABLE_ITEM", [this] { DisableDGPS(); });
    item(FDGPS, "EnableWAAS_Item", "IDS_ENABLEWAAS_ITEM", [this] { EnableWAAS(); });
    // The single item and the submenu below it carry the same caption and both reach
    // EnableBaseStation; the submenu also offers mode 1. The submenu starts hidden, and both are
    // exposed through the accessors.
    FEnableBaseStation = item(FDGPS, "EnableBaseStation_Item", "IDS_ENABLELOCAL_ITEM",
                              [this] { EnableBaseStation(0); });
    FSX2BaseStation = FDGPS->addMenu(SetupWindowText("IDS_ENABLELOCAL_ITEM"));
    FSX2BaseStation->setObjectName(QStringLiteral("SX2_BaseStation"));
    item(FSX2BaseStation, "SX2_40cm", "IDS_40CM_ITEM", [this] { EnableBaseStation(0); });
    item(FSX2BaseStation, "SX2_20cm", "IDS_20CM_ITEM", [this] { EnableBaseStation(1); });
    FSX2BaseStation->menuAction()->setVisible(false);

    // A second DGPS menu with the same caption, whose items call DisableDGPS, EnableDGPS and
    // EnableRTK instead. It starts hidden.
    FDX3DGPS = menu("DX3DGPS_Menu", "IDS_DGPS_MENU");
    item(FDX3DGPS, "DX3DisableDGPS", "IDS_DISABLE_ITEM", [this] { DX3DisableDGPS(); });
    item(FDX3DGPS, "DX3EnableWAAS", "IDS_ENABLEWAAS_ITEM", [this] { DX3EnableWAAS(); });
    QMenu *dx3Base = FDX3DGPS->addMenu(SetupWindowText("IDS_ENABLELOCAL_ITEM"));
    dx3Base->setObjectName(QStringLiteral("DX3_BaseStation"));
    item(dx3Base, "DX3_40cm", "IDS_40CM_ITEM", [this] { DX3BaseStation(0); });
    item(dx3Base, "DX3_RTK", "IDS_RTK_ITEM", [this] { DX3BaseStation(1); });
    SetMenuVisible(FDX3DGPS, false);

    FKalman = menu("Kalman_Menu", "IDS_KALMAN_MENU");
    item(FKalman, "EnableKalman_Item", "IDS_ENABLE_ITEM", [this] { EnableKalman(); });
    item(FKalman, "DisableKalman_Item", "IDS_DISABLE_ITEM", [this] { DisableKalman(); });

    auto *line = new QHBoxLayout;
    FMessage = new QLineEdit(this);
    FMessage->setObjectName(QStringLiteral("Message_Edit"));
    // Lets eventFilter see the edit's key presses, so Return sends the message.
    FMessage->installEventFilter(this);
    FSend = new QPushButton(SetupWindowText("IDS_SENDGPSMESSAGE"), this);
    FSend->setObjectName(QStringLiteral("BitBtn1"));
    connect(FSend, &QPushButton::clicked, this, &TGPS_Frame::SendMessage);
    line->addWidget(FMessage, 1);
    line->addWidget(FSend);
    layout->addLayout(line);

    // By default the frame asks with the modal dialog, parented to the window; a caller may
    // replace the hook.
    ChooseEngine = [this] { return AskGPSEngine(FWindow); };
}

void TGPS_Frame::SetMenuVisible(QMenu *menu, bool visible)
{
    // A null menu is ignored.
    if (menu)
        menu->menuAction()->setVisible(visible);
}

bool TGPS_Frame::eventFilter(QObject *watched, QEvent *event)
{
    // Return or keypad Enter in the message edit clicks Send and is consumed; every other key or
    // object goes on to the base class.
    if (watched == FMessage && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            FSend->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The step text is shown only when the feedback has a StepText handler. processEvents lets that
// text paint before the command that follows it blocks the thread.
void TGPS_Frame::Step(const char *textId)
{
    const TSetupFeedback feedback = FSetup.Feedback();
    if (feedback.StepText)
        feedback.StepText(SetupWindowText(textId));
    QCoreApplication::processEvents();
}

// The order matters: cursor, disable, show progress, run, and then the reverse. The window pointer
// may be null, in which case only the cursor and progress change.
void TGPS_Frame::RunCommand(const std::function<void()> &command)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (FWindow)
        FWindow->setEnabled(false);
    TDAXO_Comms &comms = FSetup.Comms();
    comms.ShowProgress();
    command();
    // The progress goes whatever the outcome: the command layer has reported it.
    comms.HideProgress();
    if (FWindow)
        FWindow->setEnabled(true);
    QApplication::restoreOverrideCursor();
}

void TGPS_Frame::DisableDGPS()
{
    RunCommand([this] {
        Step("IDS_DISABLEDGPS");
        // The menu's Disable passes 1 to DisableWAAS, whereas the disable step inside
        // EnableBaseStation passes 0.
        FSetup.Comms().DisableWAAS(1);
    });
}

void TGPS_Frame::EnableWAAS()
{
    RunCommand([this] {
        Step("IDS_ENABLEDGPS");
        FSetup.Comms().EnableWAAS();
    });
}

void TGPS_Frame::EnableBaseStation(int mode)
{
    // The mode is copied into the lambda. Mode 0 comes from the single item and the 40cm entry,
    // mode 1 from the 20cm entry.
    RunCommand([this, mode] {
        // Engines that switch their correction source in one command need no disabling first.
        if (!TakesJCommands(FType.GPSEngine)) {
            Step("IDS_DISABLEDGPS");
            FSetup.Comms().DisableWAAS(0);
        }
        Step("IDS_ENABLEBASESTATION");
        FSetup.Comms().EnableBaseStation(mode);
    });
}

void TGPS_Frame::DX3DisableDGPS()
{
    RunCommand([this] {
        Step("IDS_DISABLEDGPS");
        FSetup.Comms().DisableDGPS(1);
    });
}

void TGPS_Frame::DX3EnableWAAS()
{
    RunCommand([this] {
        Step("IDS_ENABLEDGPS");
        FSetup.Comms().EnableDGPS();
    });
}

// Tag 0 (40cm) sends EnableRTK(2) and tag 1 (RTK) sends EnableRTK(3), always after disabling DGPS.
// The RTK check runs before RunCommand, so a refusal neither disables the window nor sends
// anything. An unset hook allows RTK.
void TGPS_Frame::DX3BaseStation(int tag)
{
    if (tag == 1 && RTKAllowed && !RTKAllowed())
        return;
    RunCommand([this, tag] {
        Step("IDS_DISABLEDGPS");
        FSetup.Comms().DisableDGPS(0);
        Step("IDS_ENABLEBASESTATION");
        FSetup.Comms().EnableRTK(tag == 0 ? 2 : 3);
    });
}

void TGPS_Frame::DisableKalman()
{
    RunCommand([this] {
        Step("IDS_DISABLEKALMAN");
        FSetup.Comms().DisableKalmanFilter();
    });
}

void TGPS_Frame::EnableKalman()
{
    // The revision comes from the hook if one is set, otherwise from the type's GPS firmware. Only
    // a revision containing "DA00" triggers the Yes/No warning, which defaults to No; any answer
    // but Yes cancels. Other revisions enable the filter at once.
    const QString revision = GPSRevisionText ? GPSRevisionText() : FType.GPSFirmware;
    if (revision.contains(QStringLiteral("DA00")) &&
        Notifier().Ask(SetupWindowText("IDS_KALMANDGPS_WARNING") + QStringLiteral("\r\n\r\n") +
                           SetupWindowText("IDS_GPS_UPGRADE"),
                       TQuestionButtons::YesNo, TAnswer::No) != TAnswer::Yes)
        return;
    RunCommand([this] {
        Step("IDS_ENABLEKALMAN");
        FSetup.Comms().EnableKalmanFilter();
    });
}

void TGPS_Frame::SendMessage()
{
    // An empty edit sends nothing and shows nothing.
    QString text = FMessage->text();
    if (text.isEmpty())
        return;
    // A one-line edit holds no carriage return of its own: the user types the escape, which
    // the command layer expands, so that ending counts as one as well.
    if (IsSXSLUnitType(FType.UnitType) && !TDAXO_Comms::ResolveEscapes(text).endsWith('\r'))
        text += QLatin1Char('\r');
    // Only unit type 58 asks for an engine. Any answer other than 1 means engine 0, as does an
    // unset hook.
    int engine = 0;
    if (FType.UnitType == 58 && ChooseEngine)
        engine = ChooseEngine() == 1 ? 1 : 0;
    const std::optional<QString> reply = FSetup.Link().TrySendEscapedText(text, uint8_t(engine));
    // An empty box says the engine had nothing to say: it cannot stand for a message it never
    // got.
    if (!reply)
        Notifier().ShowError(SetupWindowText("IDS_GPSMESSAGE_NOTSENT"));
    else
        Notifier().ShowInfo(*reply);
}

// Builds the dialog on the stack with GPS 1 checked. The only button is OK, and the result of exec
// is ignored, so closing the dialog another way still returns whichever choice is checked.
int AskGPSEngine(QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("TGPSEngineSelect"));
    dialog.setWindowTitle(SetupWindowText("IDS_SELECTGPSENGINE"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *group = new QGroupBox(SetupWindowText("IDS_GPSENGINE"), &dialog);
    group->setObjectName(QStringLiteral("RadioGroup1"));
    auto *groupLayout = new QVBoxLayout(group);
    auto *first = new QRadioButton(SetupWindowText("IDS_GPS1"), group);
    auto *second = new QRadioButton(SetupWindowText("IDS_GPS2"), group);
    first->setChecked(true);
    groupLayout->addWidget(first);
    groupLayout->addWidget(second);
    layout->addWidget(group);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog.exec();
    return second->isChecked() ? 1 : 0;
}
