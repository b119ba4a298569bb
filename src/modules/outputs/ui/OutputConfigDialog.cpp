/*
 * Holds the parts shared by the output configure windows, plus the older loggers' dialog
 * TOPConfig. TOutputConfigDialog builds the Test, Apply and Close toolbar and the frequency group.
 * It routes typing to the virtual setters that each family's dialog forwards to its editor, and
 * enables Apply only when the text was accepted and CanApply holds. While it is shown, the set-up
 * window is hidden; on closing, the window is put back where it was, and the user is asked first
 * if Apply is still enabled. TOPConfig adds an analogue maximum speed, writes through its editor,
 * then has the logger reload its settings. The text table registered here serves both families
 * through OutputConfigText.
 */
#include "modules/outputs/ui/OutputConfigDialog.h"

#include "modules/outputs/ui/OutputWindows.h"

#include "core/model/Constants.h"
#include "link/CommandLayer.h"
#include "link/SerialPort.h"
#include "platform/Notifier.h"
#include "platform/NumberFormat.h"
#include "platform/Translations.h"
#include "setup/LoggerSetup.h"
#include "setup/ui/DAXOSetupBase.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolBar>
#include <QVBoxLayout>

namespace
{
// The table name under which these texts are registered and under which Tr looks them up.
constexpr std::string_view kTable = "TOPConfig";

// Each entry is an id followed by its text in four languages.
const TTranslationEntry kOutputConfigTexts[] = {
    {"IDS_OPCONFIG_CAPTION", "Output Configure", "Configuration des sorties",
     "Ausgänge konfigurieren", "Configura uscite"},
    {"IDS_FREQSETTINGS", "Frequency Settings", "Réglages de fréquence", "Frequenzeinstellungen",
     "Impostazioni frequenza"},
    {"IDS_PPM", "Pulses Per Meter", "Impulsions par mètre", "Impulse pro Meter",
     "Impulsi per metro"},
    {"IDS_MAXVEL", "Max Velocity", "Vitesse max", "Max. Geschwindigkeit", "Velocità max"},
    {"IDS_KMHAT", "Kmh@", "Kmh@", "Kmh@", "Kmh@"},
    {"IDS_KHZ", "Khz", "Khz", "Khz", "Khz"},
    {"IDS_MINSPEED", "Min Speed Before Output", "Vitesse min. avant sortie",
     "Min. Geschwindigkeit vor Ausgabe", "Velocità min. prima dell'uscita"},
    {"IDS_KMH", "Kmh", "Kmh", "Kmh", "Kmh"},
    {"IDS_ANSETTINGS", "Analogue Settings", "Réglages analogiques", "Analogeinstellungen",
     "Impostazioni analogiche"},
    {"IDS_VOLTS", "Volts", "Volts", "Volt", "Volt"},
    {"IDS_TEST", "Test", "Test", "Test", "Test"},
    {"IDS_APPLY", "Apply", "Appliquer", "Übernehmen", "Applica"},
    {"IDS_CLOSEOPCONFIG", "Close Output Configure", "Fermer la configuration des sorties",
     "Ausgangskonfiguration schließen", "Chiudi configurazione uscite"},
    {"IDS_OPCONFIGFAIL", "An erroror occurred whilst downloading output configure settings",
     "Une erreur s'est produite lors du transfert des réglages de configuration des sorties",
     "Beim Übertragen der Ausgangskonfiguration ist ein Fehler aufgetreten",
     "Si è verificato un errore durante il trasferimento della configurazione delle uscite"},
    {"IDS_OUTPUTSNOTFOUND",
     "The output settings cannot be found because the hardware revision could not be read. "
     "Please close Set-Up and try again.",
     "Les réglages des sorties sont introuvables car la révision matérielle n'a pas pu être "
     "lue. Veuillez fermer la configuration et réessayer.",
     "Die Ausgangseinstellungen können nicht gefunden werden, da die Hardware-Revision nicht "
     "gelesen werden konnte. Bitte schließen Sie die Einrichtung und versuchen Sie es erneut.",
     "Impossibile trovare le impostazioni delle uscite perché non è stato possibile leggere la "
     "revisione hardware. Chiudere la configurazione e riprovare."},
    {"IDS_SETTINGS_CHANGED", "Settings have changed", "Les réglages ont changé",
     "Die Einstellungen wurden geändert", "Le impostazioni sono cambiate"},
    {"IDS_DONT_SAVE", "Do you wish to close without saving?",
     "Voulez-vous fermer sans enregistrer ?", "Möchten Sie ohne Speichern schließen?",
     "Chiudere senza salvare?"},
    // The DX3 family's dialog.
    {"IDS_DX3OPCONFIG_CAPTION", "DAXO 3 -  Output Configure", "DAXO 3 -  Configuration des sorties",
     "DAXO 3 -  Ausgänge konfigurieren", "DAXO 3 -  Configura uscite"},
    {"IDS_ANALOGUE1", "Analogue 1", "Analogique 1", "Analog 1", "Analogico 1"},
    {"IDS_ANALOGUE2", "Analogue 2", "Analogique 2", "Analog 2", "Analogico 2"},
    {"IDS_SOURCE", "Source", "Source", "Quelle", "Sorgente"},
    {"IDS_5VOLTS", "5 volts = ", "5 volts = ", "5 Volt = ", "5 volt = "},
    {"IDS_0VOLTS", "0 volts = ", "0 volt = ", "0 Volt = ", "0 volt = "},
    {"IDS_VELOCITY", "Velocity", "Vitesse", "Geschwindigkeit", "Velocità"},
    {"IDS_HEADING", "Heading", "Cap", "Kurs", "Direzione"},
    {"IDS_HEIGHT", "Height", "Altitude", "Höhe", "Altitudine"},
    {"IDS_VERTVEL", "Vertical Velocity", "Vitesse verticale", "Vertikalgeschwindigkeit",
     "Velocità verticale"},
    {"IDS_LONGACC", "GPS Longacc", "Accél. long. GPS", "GPS-Längsbeschl.", "Acc. long. GPS"},
    {"IDS_LATACC", "GPS Latacc", "Accél. lat. GPS", "GPS-Querbeschl.", "Acc. lat. GPS"},
    {"IDS_DEGREES", "degrees", "degrés", "Grad", "gradi"},
    {"IDS_AN1_ERROR", "Analogue 1 settings are invalid.",
     "Les réglages de la sortie analogique 1 ne sont pas valides.",
     "Die Einstellungen von Analog 1 sind ungültig.",
     "Le impostazioni dell'uscita analogica 1 non sono valide."},
    {"IDS_AN2_ERROR", "Analogue 2 settings are invalid.",
     "Les réglages de la sortie analogique 2 ne sont pas valides.",
     "Die Einstellungen von Analog 2 sind ungültig.",
     "Le impostazioni dell'uscita analogica 2 non sono valide."},
    {"IDS_AN_RANGE_ERROR", "5 volts value must be greater than 0 volts value",
     "La valeur à 5 volts doit être supérieure à la valeur à 0 volt",
     "Der Wert bei 5 Volt muss größer sein als der Wert bei 0 Volt",
     "Il valore a 5 volt deve essere maggiore del valore a 0 volt"},
};
// A namespace-scope object, so the table is registered during static initialisation.
const TTranslationRegistrar kOutputConfigRegistrar(kTable, kOutputConfigTexts);

// The red text and border of a refused edit. MarkedRefused treats any style sheet as refused, so
// this is the only sheet these edits should carry.
const char *const kOutputRed = "color: #ff0000; border: 1px solid #ff0000;";

// The one older-logger dialog, kept the same way as the DX3 one.
QPointer<TOPConfig> g_currentOutputConfig;

QLineEdit *OutputEdit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

QLabel *Label(QWidget *parent, const char *id)
{
    return new QLabel(OutputConfigText(id), parent);
}

// A speed as typed: digits with at most one decimal separator.
QRegularExpression SpeedPattern()
{
    // Unlike the DX3 value pattern there is no minus, so "120.5" passes while "-5" is stopped by
    // the validator.
    const QString separator = QRegularExpression::escape(QString(QLatin1Char(DecimalSeparator())));
    return QRegularExpression(QStringLiteral("[0-9]*(%1[0-9]*)?").arg(separator));
}
} // namespace

QString OutputConfigText(const char *id)
{
    return Tr(kTable, id);
}

QString OutputMessageBreak()
{
    // Built once, on the first call.
    static const TConstants constants;
    return constants.LineBreak;
}

void MarkRefused(QLineEdit *edit, bool refused)
{
    edit->setStyleSheet(refused ? QLatin1String(kOutputRed) : QString());
}

bool MarkedRefused(const QLineEdit *edit)
{
    // True for any style sheet at all, which holds only while MarkRefused is the one place that
    // sets them.
    return !edit->styleSheet().isEmpty();
}

TOPConfig *TOPConfig::Open(TDAXOSetupBase &setupWindow)
{
    // Reuses the open dialog if there is one; showing and raising bring it forward either way.
    if (!g_currentOutputConfig)
        g_currentOutputConfig = new TOPConfig(setupWindow);
    g_currentOutputConfig->show();
    g_currentOutputConfig->raise();
    return g_currentOutputConfig;
}

TOPConfig *TOPConfig::Current()
{
    return g_currentOutputConfig.data();
}

TOutputConfigDialog::TOutputConfigDialog(TDAXOSetupBase &setupWindow, TOutputFamily family,
                                         const char *name, const char *menuName,
                                         const char *captionId)
    : QDialog(&setupWindow), FSetupWindow(&setupWindow), FFamily(family)
{
    setObjectName(QLatin1String(name));
    // Closing deletes the dialog, which clears the family's QPointer so that the next Open builds
    // a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(OutputConfigText(captionId));
    FLayout = new QVBoxLayout(this);

    auto *menu = new QToolBar(this);
    menu->setObjectName(QLatin1String(menuName));
    // The action is taken by reference so that the member pointer passed in is filled.
    auto item = [menu](QAction *&action, const char *itemName, const char *text) {
        action = menu->addAction(OutputConfigText(text));
        action->setObjectName(QLatin1String(itemName));
    };
    item(Test_Item, "Test_Item", "IDS_TEST");
    item(Apply_Item, "Apply_Item", "IDS_APPLY");
    item(Close_Item, "Close_Item", "IDS_CLOSEOPCONFIG");
    FLayout->addWidget(menu);

    auto *frequency = new QGroupBox(OutputConfigText("IDS_FREQSETTINGS"), this);
    auto *f = new QGridLayout(frequency);
    F_PPM_Edit = OutputEdit(frequency, "F_PPM_Edit");
    F_MaxVel_Edit = OutputEdit(frequency, "F_MaxVel_Edit");
    F_KHZ_Edit = OutputEdit(frequency, "F_KHZ_Edit");
    F_MinSpeed_Edit = OutputEdit(frequency, "F_MinSpeed_Edit");
    f->addWidget(Label(frequency, "IDS_PPM"), 0, 0);
    f->addWidget(F_PPM_Edit, 0, 1);
    f->addWidget(Label(frequency, "IDS_MAXVEL"), 1, 0);
    f->addWidget(F_MaxVel_Edit, 1, 1);
    f->addWidget(Label(frequency, "IDS_KMHAT"), 1, 2);
    f->addWidget(F_KHZ_Edit, 1, 3);
    f->addWidget(Label(frequency, "IDS_KHZ"), 1, 4);
    f->addWidget(Label(frequency, "IDS_MINSPEED"), 2, 0);
    f->addWidget(F_MinSpeed_Edit, 2, 1);
    f->addWidget(Label(frequency, "IDS_KMH"), 2, 2);
    FLayout->addWidget(frequency);
    // The kHz value and the minimum speed follow from the other two values, so they are shown but
    // cannot be typed.
    for (QLineEdit *shown : {F_KHZ_Edit, F_MinSpeed_Edit}) {
        shown->setReadOnly(true);
        shown->setEnabled(false);
    }
    // Pulses per metre are whole digits only, with no separator.
    F_PPM_Edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    F_MaxVel_Edit->setValidator(new QRegularExpressionValidator(SpeedPattern(), this));

    // Filling an edit runs its handler as typing would, so showing the settings encodes
    // what is shown.
    connect(F_PPM_Edit, &QLineEdit::textChanged, this, &TOutputConfigDialog::PulsesPerMetreChanged);
    connect(F_MaxVel_Edit, &QLineEdit::textChanged, this, &TOutputConfigDialog::MaxSpeedChanged);
    connect(Apply_Item, &QAction::triggered, this, [this] { WriteSettings(); });
    connect(Close_Item, &QAction::triggered, this, &QWidget::close);
    connect(Test_Item, &QAction::triggered, this, &TOutputConfigDialog::Test);
    // Test can be used only when a test opener has been set.
    Test_Item->setEnabled(bool(OutputTestOpener()));
    // A set-up reload refreshes the dialog through the family's own UpdateFromSetup.
    connect(&setupWindow, &TDAXOSetupBase::ModelReloaded, this, [this] { UpdateFromSetup(); });
    // Made for the dialog's family and freed again in the destructor.
    CreateProductionTest(family, *this, *menu, &setupWindow);
}

TOutputConfigDialog::~TOutputConfigDialog()
{
    FreeProductionTest();
}

void TOutputConfigDialog::ShowPulse()
{
    // Each setText runs that edit's handler. The kHz edit is set last, so the text it ends with is
    // KHzText(true) rather than what PulseShown put there.
    const TPulseOutputEditor &pulse = Pulse();
    F_PPM_Edit->setText(pulse.PulsesPerMetreText());
    F_MaxVel_Edit->setText(pulse.MaxSpeedText());
    F_KHZ_Edit->setText(pulse.KHzText(true));
    F_MinSpeed_Edit->setText(pulse.MinSpeedText());
}

void TOutputConfigDialog::PulsesPerMetreChanged(const QString &text)
{
    const bool accepted = SetPulsesPerMetre(text);
    MarkRefused(F_PPM_Edit, !accepted);
    // Only the minimum speed is refreshed here, because it follows from the pulse rate and the
    // clock, not from the maximum speed.
    if (accepted)
        F_MinSpeed_Edit->setText(Pulse().MinSpeedText());
    PulseShown(accepted);
}

void TOutputConfigDialog::MaxSpeedChanged(const QString &text)
{
    const bool accepted = SetMaxSpeed(text);
    MarkRefused(F_MaxVel_Edit, !accepted);
    PulseShown(accepted);
}

void TOutputConfigDialog::PulseShown(bool accepted)
{
    // A refused text leaves the kHz edit showing the last accepted value. It turns red whenever
    // the editor does not allow the frequency, even after accepted text.
    if (accepted)
        F_KHZ_Edit->setText(Pulse().KHzText(false));
    MarkRefused(F_KHZ_Edit, !Pulse().FrequencyAllowed());
    Apply_Item->setEnabled(accepted && CanApply());
}

void TOutputConfigDialog::Test()
{
    const TOutputTestOpener &open = OutputTestOpener();
    if (!open)
        return;
    // Pending changes are written first so that the test runs on them; the test opens whether or
    // not the write succeeded.
    if (Apply_Item->isEnabled())
        WriteSettings();
    TOutputTestRequest request;
    request.Family = FFamily;
    request.Dialog = this;
    request.SetupWindow = FSetupWindow.data();
    open(request);
}

void TOutputConfigDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The geometry is taken before hiding, and only for a window that was visible, so that
    // closeEvent can put it back where it was.
    if (FSetupWindow && FSetupWindow->isVisible()) {
        FSetupPlace = FSetupWindow->geometry();
        FSetupWindow->hide();
    }
}

void TOutputConfigDialog::closeEvent(QCloseEvent *event)
{
    // The question comes only while Apply is enabled, with No as the default; any answer but Yes
    // keeps the dialog open.
    if (Apply_Item->isEnabled() &&
        Notifier().Ask(OutputConfigText("IDS_SETTINGS_CHANGED") + OutputMessageBreak() +
                           OutputConfigText("IDS_DONT_SAVE"),
                       TQuestionButtons::YesNo, TAnswer::No) != TAnswer::Yes) {
        event->ignore();
        return;
    }
    if (FSetupWindow) {
        // Back where it was: a window shown again is otherwise placed anew by the window
        // system, which put it in the screen's corner, partly off the screen.
        if (FSetupPlace.isValid())
            FSetupWindow->setGeometry(FSetupPlace);
        FSetupWindow->show();
    }
    // Not QDialog's, which would reject (and so close) a second time.
    QWidget::closeEvent(event);
}

void TOutputConfigDialog::reject()
{
    // Escape and the like go through close(), so the same question and set-up window restore
    // happen.
    close();
}

// The editor works on the set-up's tab info and output clock.
TOPConfig::TOPConfig(TDAXOSetupBase &setupWindow)
    : TOutputConfigDialog(setupWindow, TOutputFamily::Older, "OPConfig", "FreqConfig_Menu",
                          "IDS_OPCONFIG_CAPTION"),
      FEditor(setupWindow.Setup().Info.FSetupTabInfo, setupWindow.Setup().Info.FOutputClock)
{
    auto *analogue = new QGroupBox(OutputConfigText("IDS_ANSETTINGS"), this);
    auto *a = new QGridLayout(analogue);
    A_MaxVel_Edit = OutputEdit(analogue, "A_MaxVel_Edit");
    A_Volts_Edit = OutputEdit(analogue, "A_Volts_Edit");
    A_MinSpeed_Edit = OutputEdit(analogue, "A_MinSpeed_Edit");
    a->addWidget(Label(analogue, "IDS_MAXVEL"), 0, 0);
    a->addWidget(A_MaxVel_Edit, 0, 1);
    a->addWidget(Label(analogue, "IDS_KMHAT"), 0, 2);
    a->addWidget(A_Volts_Edit, 0, 3);
    a->addWidget(Label(analogue, "IDS_VOLTS"), 0, 4);
    a->addWidget(Label(analogue, "IDS_MINSPEED"), 1, 0);
    a->addWidget(A_MinSpeed_Edit, 1, 1);
    a->addWidget(Label(analogue, "IDS_KMH"), 1, 2);
    Layout()->addWidget(analogue);

    // The volts value is fixed at 5 and shown disabled.
    A_Volts_Edit->setText(QStringLiteral("5"));
    A_Volts_Edit->setEnabled(false);
    // Read-only but left enabled, unlike the frequency group's computed edits.
    A_MinSpeed_Edit->setReadOnly(true);
    A_MaxVel_Edit->setValidator(new QRegularExpressionValidator(SpeedPattern(), A_MaxVel_Edit));
    connect(A_MaxVel_Edit, &QLineEdit::textChanged, this, &TOPConfig::AnalogueMaxSpeedChanged);

    // Filling the edits runs their handlers; Apply is then turned off, so opening is not a change.
    ShowSettings();
    Apply_Item->setEnabled(false);
}

TOPConfig::~TOPConfig() = default;

void TOPConfig::ShowSettings()
{
    ShowPulse();
    // The pulse values are shown first, then the analogue ones; setting this text runs
    // AnalogueMaxSpeedChanged.
    A_MaxVel_Edit->setText(FEditor.AnalogueMaxSpeedText());
    A_MinSpeed_Edit->setText(FEditor.AnalogueMinSpeedText());
}

void TOPConfig::UpdateFromSetup()
{
    FEditor.UpdateFromSetup();
    ShowSettings();
}

void TOPConfig::AnalogueMaxSpeedChanged(const QString &text)
{
    const bool accepted = FEditor.SetAnalogueMaxSpeed(text);
    MarkRefused(A_MaxVel_Edit, !accepted);
    // As with the pulse edits, refused text turns Apply off whatever the editor holds.
    Apply_Item->setEnabled(accepted && FEditor.CanApply());
}

bool TOPConfig::WriteSettings()
{
    if (!FSetupWindow)
        return false;
    TLoggerSetup &setup = FSetupWindow->Setup();
    // A failed write leaves Apply enabled, so the user can try again.
    if (!FEditor.Write(setup.Link())) {
        Notifier().ShowError(OutputConfigText("IDS_OPCONFIGFAIL"));
        return false;
    }
    // The logger takes the new blocks only once it reloads its settings.
    setup.Comms().ShowProgress();
    // The progress display is shown around the reload and hidden once it returns.
    setup.ReloadEEPROM();
    setup.Comms().HideProgress();
    Apply_Item->setEnabled(false);
    return true;
}
