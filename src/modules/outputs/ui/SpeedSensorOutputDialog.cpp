/*
 * Edits the two frequency outputs and two analogue outputs of a speed sensor, either the unit's
 * own (slot 0) or those of a module in a slot. OpenSpeedSensorOutputDialog keeps at most one
 * dialog, builds it and calls Initialise, which creates the TSpeedSensorOutputEditor with the
 * sources this firmware or module offers. From then on, every value, derived text and validity
 * check comes from the editor, and the widgets only show it. showEvent hides the set-up window and
 * loads the settings; Apply checks them and Write sends them to the logger or to the module's
 * memory; closeEvent copies the unit's settings back into the set-up and shows the set-up window
 * again. The Apply item's enabled state also serves as the flag for unsaved changes that
 * closeEvent asks about.
 */
#include "modules/outputs/ui/SpeedSensorOutputDialog.h"

#include "modules/outputs/SpeedSensorOutputEditor.h"
#include "modules/outputs/SpeedSensorOutputTransfer.h"
#include "modules/outputs/ui/OutputWindows.h"

#include "core/model/GlobalVariables.h"
#include "core/model/HardwareTypes.h"
#include "core/model/LoggerType.h"
#include "link/CommandLayer.h"
#include "link/SerialPort.h"
#include "setup/LoggerSetup.h"
#include "setup/OutputBlocks.h"
#include "setup/ui/DAXOSetupBase.h"
#include "setup/ui/SetupWindows.h"

#include "platform/Notifier.h"
#include "platform/Translations.h"
#include "platform/widgets/NumericalEdit.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QToolBar>
#include <QVBoxLayout>

using namespace SpeedSensorOutputs;

namespace
{
// The table name under which kTexts is registered and under which T looks each id up.
constexpr const char *TextTable = "TDXS_SLOPConfig";

// Each entry is an id followed by its English, French, German and Italian text; T picks the column
// for the current language.
const TTranslationEntry kTexts[] = {
    {"IDS_CAPTION", "Output Configure", "Configuration des sorties", "Ausgänge konfigurieren",
     "Configura uscite"},
    {"IDS_TEST", "Test", "Test", "Test", "Test"},
    {"IDS_APPLY", "Apply", "Appliquer", "Übernehmen", "Applica"},
    {"IDS_CLOSE", "Close Output Configure", "Fermer la configuration des sorties",
     "Ausgangskonfiguration schließen", "Chiudi configurazione uscite"},
    {"IDS_FREQ1", "Frequency 1", "Fréquence 1", "Frequenz 1", "Frequenza 1"},
    {"IDS_FREQ2", "Frequency 2", "Fréquence 2", "Frequenz 2", "Frequenza 2"},
    {"IDS_ANALOGUE1", "Analogue 1", "Analogique 1", "Analog 1", "Analogica 1"},
    {"IDS_ANALOGUE2", "Analogue 2", "Analogique 2", "Analog 2", "Analogica 2"},
    {"IDS_SOURCE", "Source", "Source", "Quelle", "Sorgente"},
    {"IDS_PPM", "Pulses Per Meter", "Impulsions par mètre", "Impulse pro Meter",
     "Impulsi per metro"},
    {"IDS_MAX", "Max", "Max", "Max", "Max"},
    {"IDS_KHZ", "Khz", "kHz", "kHz", "kHz"},
    {"IDS_MINVALUE", "Min Value Before Output", "Valeur min. avant sortie",
     "Mindestwert vor Ausgabe", "Valore min. prima dell'uscita"},
    {"IDS_5VOLTS", "5 volts =", "5 volts =", "5 Volt =", "5 volt ="},
    {"IDS_0VOLTS", "0 volts", "0 volt", "0 Volt", "0 volt"},
    {"IDS_VOLTS", "volts", "volts", "Volt", "volt"},
    {"IDS_DEGREES", "degrees", "degrés", "Grad", "gradi"},
    {"IDS_G", "G", "G", "G", "G"},
    {"IDS_SPEED", "Speed", "Vitesse", "Geschwindigkeit", "Velocità"},
    {"IDS_LATACC", "Lateral Acceleration", "Accélération latérale", "Querbeschleunigung",
     "Accelerazione laterale"},
    {"IDS_LONGACC", "Longitudinal Acceleration", "Accélération longitudinale",
     "Längsbeschleunigung", "Accelerazione longitudinale"},
    {"IDS_SLIPANGLE", "Slip Angle", "Angle de dérive", "Schwimmwinkel", "Angolo di deriva"},
    {"IDS_PITCHANGLE", "Pitch Angle", "Angle de tangage", "Nickwinkel", "Angolo di beccheggio"},
    {"IDS_ROLL", "Roll Angle", "Angle de roulis", "Rollwinkel", "Angolo di rollio"},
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
    {"IDS_ANALOGUEDATAINCORRECT", "Frequency settings are invalid, please correct",
     "Les réglages de fréquence ne sont pas valides, veuillez les corriger",
     "Die Frequenzeinstellungen sind ungültig, bitte korrigieren",
     "Le impostazioni di frequenza non sono valide, correggerle"},
    {"IDS_FREQDATAINCORRECT", "Analogue settings are invalid, please correct",
     "Les réglages analogiques ne sont pas valides, veuillez les corriger",
     "Die Analogeinstellungen sind ungültig, bitte korrigieren",
     "Le impostazioni analogiche non sono valide, correggerle"},
    {"IDS_OPCONFIGFAIL", "An erroror occurred whilst downloading output configure settings",
     "Une erreur s'est produite lors du transfert de la configuration des sorties",
     "Beim Übertragen der Ausgangskonfiguration ist ein Fehler aufgetreten",
     "Si è verificato un errore durante il trasferimento della configurazione delle uscite"},
    {"IDS_SETTINGS_CHANGED", "Settings have changed", "Les réglages ont changé",
     "Die Einstellungen wurden geändert", "Le impostazioni sono cambiate"},
    {"IDS_DONT_SAVE", "Do you wish to close without saving?",
     "Voulez-vous fermer sans enregistrer ?", "Möchten Sie ohne Speichern schließen?",
     "Chiudere senza salvare?"},
};
// Registered during static initialisation, so T finds the texts before any dialog is built.
const TTranslationRegistrar kRegistrar(TextTable, kTexts);

QString T(const char *id)
{
    return Tr(TextTable, id);
}

// The style for a frequency field the editor judges invalid; an empty style sheet clears it again.
const char *const kSensorRed = "color: #ff0000; border: 1px solid #ff0000;";
// Joins two messages into one message box.
const QString kLineBreak = QStringLiteral("\r\n");

// The single open dialog. QPointer becomes null once the dialog is deleted (it deletes itself on
// close), so SpeedSensorOutputDialog returns null after that.
QPointer<TDXS_SLOPConfig> g_dialog;

// Falls back to default-constructed units when no global variables exist, so the dialog still has
// units to show.
const TUnitsOfMeasurement &SensorUnits()
{
    static const TUnitsOfMeasurement defaults;
    return GlobalVariables ? GlobalVariables->UnitsOfMeasurement : defaults;
}

// Can be null; callers then fall back to the set-up's kind or leave the version empty.
TDAXOType *LoggerType(TDAXOSetupBase &window)
{
    return window.Setup().Comms().LoggerType();
}

// Which of the three linked frequency fields the user typed in; OnFrequencyEdited chooses the
// editor setter by it.
enum TFrequencyField { RateField, MaxField, FrequencyField };
} // namespace

// The dialog has no parent, because the set-up window is hidden while it shows. Initialise must
// run before it is shown, since LoadSettings and UnitText use FEditor, which Initialise creates.
TDXS_SLOPConfig::TDXS_SLOPConfig(TDAXOSetupBase &window, int moduleSlot)
    : QDialog(nullptr), FWindow(window), FSlot(moduleSlot)
{
    setObjectName(QStringLiteral("DXS_SLOPConfig"));
    // Closing deletes the dialog, which also nulls g_dialog.
    setAttribute(Qt::WA_DeleteOnClose);
    // A window of its own, since the set-up window is hidden while it shows; it goes with
    // the set-up window it belongs to.
    connect(&window, &QObject::destroyed, this, &QObject::deleteLater);
    // A configuration file's settings replace the unit's outputs in the set-up model; a
    // module's outputs are not among them.
    connect(&window, &TDAXOSetupBase::ModelReloaded, this, [this] {
        if (!ModuleMode() && FEditor)
            LoadSettings(false);
    });
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("OPConfig_Menu"));
    FTestItem = bar->addAction(T("IDS_TEST"), this, &TDXS_SLOPConfig::Test);
    FTestItem->setObjectName(QStringLiteral("Test_Item"));
    FApplyItem = bar->addAction(T("IDS_APPLY"), this, &TDXS_SLOPConfig::Apply);
    FApplyItem->setObjectName(QStringLiteral("Apply_Item"));
    FCloseItem = bar->addAction(T("IDS_CLOSE"), this, &QWidget::close);
    FCloseItem->setObjectName(QStringLiteral("Close_Item"));
    layout->addWidget(bar);
    auto *grid = new QGridLayout;
    // Frequency groups go into FGroups[0] and [1] on row 0, analogue groups into FGroups[2] and
    // [3] on row 1. For example, n = 2 puts its frequency group at index 1 and its analogue group
    // at index 3, both in column 1.
    for (int n = 1; n <= 2; ++n) {
        FGroups[size_t(n - 1)] = BuildFrequencyGroup(n);
        grid->addWidget(FGroups[size_t(n - 1)], 0, n - 1);
        FGroups[size_t(n + 1)] = BuildAnalogueGroup(n);
        grid->addWidget(FGroups[size_t(n + 1)], 1, n - 1);
    }
    layout->addLayout(grid);
    // Nothing has changed yet, so there is nothing to apply; this is also what closeEvent reads as
    // "no unsaved changes".
    FApplyItem->setEnabled(false);
    // Like the Test item, the factory test is the unit's own: a module's outputs have no test
    // mode the program can drive.
    if (!ModuleMode())
        CreateProductionTest(TOutputFamily::SpeedSensor, *this, *bar, &FWindow);
}

// Only a dialog whose constructor called CreateProductionTest frees one here.
TDXS_SLOPConfig::~TDXS_SLOPConfig()
{
    // A module's dialog made no production test, so it has none of another dialog's to free.
    if (!ModuleMode())
        FreeProductionTest();
}

// Object names get n in place of %1, for example "PPM2" for the second output. Units and captions
// that depend on the source are filled in later by ShowFrequencySource.
QGroupBox *TDXS_SLOPConfig::BuildFrequencyGroup(int n)
{
    auto *group = new QGroupBox(T(n == 1 ? "IDS_FREQ1" : "IDS_FREQ2"), this);
    auto *grid = new QGridLayout(group);
    TFrequencyControls &c = FFrequency[size_t(n - 1)];
    // A name is set only when one is given; plain captions stay unnamed.
    auto label = [&](const QString &text, const QString &name = QString()) {
        auto *l = new QLabel(text, group);
        if (!name.isEmpty())
            l->setObjectName(name.arg(n));
        return l;
    };
    // Frequency values are never negative, so every edit in this group refuses a minus sign.
    auto edit = [&](const QString &name) {
        auto *e = new TNumericalEdit(group);
        e->setObjectName(name.arg(n));
        e->SetAllowNegative(false);
        // Room for the four decimals the values are shown with.
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00000.0000")) + 12);
        return e;
    };
    c.Source = new QComboBox(group);
    c.Source->setObjectName(QStringLiteral("SourceFreq%1").arg(n));
    c.PulsesPerMetreLabel = label(T("IDS_PPM"), QStringLiteral("PPM_Label%1"));
    c.PulsesPerMetre = edit(QStringLiteral("PPM%1"));
    c.MaxLabel = label(QString(), QStringLiteral("MaxVel_Label%1"));
    c.MaxValue = edit(QStringLiteral("MaxVel%1"));
    c.FrequencyUnits = label(QString(), QStringLiteral("FreqUnits%1"));
    c.MaxFrequency = edit(QStringLiteral("MaxFreq%1"));
    // Stays disabled while the source is speed; ShowFrequencySource enables it for other sources.
    c.MaxFrequency->setEnabled(false);
    c.MinValue = edit(QStringLiteral("MinVel%1"));
    // The minimum value only ever shows what the editor derives, so it cannot be typed.
    c.MinValue->setReadOnly(true);
    c.MinUnits = label(QString(), QStringLiteral("MinUnits%1"));
    grid->addWidget(label(T("IDS_SOURCE")), 0, 0);
    grid->addWidget(c.Source, 0, 1, 1, 4);
    grid->addWidget(c.PulsesPerMetreLabel, 1, 0);
    grid->addWidget(c.PulsesPerMetre, 1, 1);
    grid->addWidget(c.MaxLabel, 2, 0);
    grid->addWidget(c.MaxValue, 2, 1);
    grid->addWidget(c.FrequencyUnits, 2, 2);
    grid->addWidget(label(QStringLiteral("@")), 2, 3);
    grid->addWidget(c.MaxFrequency, 2, 4);
    grid->addWidget(label(T("IDS_KHZ")), 2, 5);
    grid->addWidget(label(T("IDS_MINVALUE")), 3, 0);
    grid->addWidget(c.MinValue, 3, 1);
    grid->addWidget(c.MinUnits, 3, 2);

    // activated and textEdited fire only on user actions, not on setCurrentIndex or setText. That
    // way the values LoadSettings and ShowFrequencyTexts write do not loop back into the editor.
    connect(c.Source, &QComboBox::activated, this,
            [this, n](int index) { OnFrequencySource(n, index); });
    connect(c.PulsesPerMetre, &QLineEdit::textEdited, this,
            [this, n](const QString &text) { OnFrequencyEdited(n, RateField, text); });
    connect(c.MaxValue, &QLineEdit::textEdited, this,
            [this, n](const QString &text) { OnFrequencyEdited(n, MaxField, text); });
    connect(c.MaxFrequency, &QLineEdit::textEdited, this,
            [this, n](const QString &text) { OnFrequencyEdited(n, FrequencyField, text); });
    return group;
}

// Second holds the value at 0 V or at -5 V; ShowAnalogueSource sets the label and whether it may
// be negative.
QGroupBox *TDXS_SLOPConfig::BuildAnalogueGroup(int n)
{
    auto *group = new QGroupBox(T(n == 1 ? "IDS_ANALOGUE1" : "IDS_ANALOGUE2"), this);
    auto *grid = new QGridLayout(group);
    TAnalogueControls &c = FAnalogue[size_t(n - 1)];
    auto named = [n](QWidget *w, const QString &name) {
        w->setObjectName(name.arg(n));
        return w;
    };
    c.Source = new QComboBox(group);
    named(c.Source, QStringLiteral("SourceAnalogue%1"));
    c.AtPlus5V = new TNumericalEdit(group);
    named(c.AtPlus5V, QStringLiteral("_5VA%1"));
    c.AtPlus5VUnits = new QLabel(group);
    named(c.AtPlus5VUnits, QStringLiteral("_5VUnits%1"));
    c.Second = new TNumericalEdit(group);
    named(c.Second, QStringLiteral("_0VA%1"));
    c.SecondLabel = new QLabel(group);
    named(c.SecondLabel, QStringLiteral("NegLabel%1"));
    c.SecondUnits = new QLabel(group);
    named(c.SecondUnits, QStringLiteral("_0VUnits%1"));
    grid->addWidget(new QLabel(T("IDS_SOURCE"), group), 0, 0);
    grid->addWidget(c.Source, 0, 1, 1, 2);
    grid->addWidget(new QLabel(T("IDS_5VOLTS"), group), 1, 0);
    grid->addWidget(c.AtPlus5V, 1, 1);
    grid->addWidget(c.AtPlus5VUnits, 1, 2);
    grid->addWidget(c.SecondLabel, 2, 0);
    grid->addWidget(c.Second, 2, 1);
    grid->addWidget(c.SecondUnits, 2, 2);

    connect(c.Source, &QComboBox::activated, this,
            [this, n](int index) { OnAnalogueSource(n, index); });
    // Only the field just typed is checked here; Apply's CheckApply checks both analogue pairs
    // before anything is written.
    for (TNumericalEdit *e : {c.AtPlus5V, c.Second}) {
        connect(e, &QLineEdit::textEdited, this, [this](const QString &text) {
            FApplyItem->setEnabled(TSpeedSensorOutputEditor::AnalogueFieldValid(text));
        });
    }
    return group;
}

void TDXS_SLOPConfig::Initialise()
{
    // A module shows its hardware name and version and runs on the fast output clock. The unit
    // uses the logger's type, or the set-up's kind when no logger type is known.
    TDAXO_Info &info = FWindow.Setup().Info;
    QString version;
    int type = 0;
    uint32_t clock = info.FOutputClock;
    if (ModuleMode()) {
        const THalvernModule *module = info.Module(FSlot);
        type = module ? module->FModuleType : 0;
        const QString name = HardwareType(type).Name;
        setWindowTitle(name + QStringLiteral(" - ") + T("IDS_CAPTION"));
        if (module)
            version = ModuleVersionText(name, module->FRevision, module->FBuild);
        // The module's outputs run on its own clock, whatever logger relays to it.
        clock = OutputBlocks::FastOutputClock;
    } else {
        const TDAXOType *logger = LoggerType(FWindow);
        type = logger ? logger->UnitType : FWindow.Setup().Kind().UnitType;
        setWindowTitle(HardwareType(type).Name);
        version = logger ? logger->FirmwareVersion : QString();
    }
    // The combo items are built in the same order as sources, so a combo index is also a source
    // index for the editor and UnitText.
    const std::vector<TSource> sources = Sources(version, ModuleMode(), type);
    FEditor = std::make_unique<TSpeedSensorOutputEditor>(clock, SensorUnits(), sources);
    QStringList items;
    for (const TSource &source : sources)
        items << T(source.TextId);
    for (TFrequencyControls &c : FFrequency) {
        c.Source->clear();
        c.Source->addItems(items);
    }
    for (TAnalogueControls &c : FAnalogue) {
        c.Source->clear();
        c.Source->addItems(items);
    }
}

// Index 0 and any index outside the source list get the speed unit name. Other sources get "G" for
// acceleration and "degrees" for everything else.
QString TDXS_SLOPConfig::UnitText(int source) const
{
    if (source <= 0 || source >= int(FEditor->Sources().size()))
        return SensorUnits().SpeedUnitName(Language() - 1);
    return FEditor->Sources()[size_t(source)].Kind == TSourceKind::Acceleration ? T("IDS_G")
                                                                                : T("IDS_DEGREES");
}

// With readDevice true, the unit's outputs are first read from the logger into setup.Info; with
// false (on ModelReloaded) only setup.Info is reloaded. A module's memory is always read. When
// Load reports true, Apply is turned on.
bool TDXS_SLOPConfig::LoadSettings(bool readDevice)
{
    TLoggerSetup &setup = FWindow.Setup();
    bool differs = false;
    if (ModuleMode()) {
        TSpeedSensorModuleMemory memory(setup.Relay(), setup.Info, FSlot);
        const auto image = memory.ReadImage(OutputBlocks::FastOutputClock);
        // Without the module's outputs there is nothing to edit: fields of defaults would
        // write over its calibration.
        for (QGroupBox *group : FGroups)
            group->setEnabled(image.has_value());
        if (!image)
            return false;
        differs = FEditor->Load(*image);
    } else {
        if (readDevice) {
            TSpeedSensorDeviceOutputs(setup.Info, setup.Link(), setup.Kind(), SensorUnits()).Read();
        }
        differs = FEditor->Load(FromSetup(setup.Info.FSetupTabInfo, SensorUnits()));
    }
    // all is true here, so even a field with focus is overwritten with the loaded text.
    for (int n = 1; n <= 2; ++n) {
        TFrequencyControls &f = FFrequency[size_t(n - 1)];
        f.Source->setCurrentIndex(FEditor->FrequencySource(n));
        ShowFrequencySource(n);
        ShowFrequencyTexts(n, true);
        TAnalogueControls &a = FAnalogue[size_t(n - 1)];
        a.Source->setCurrentIndex(FEditor->AnalogueSource(n));
        const auto texts = FEditor->AnalogueTexts(n);
        a.AtPlus5V->setText(texts.AtPlus5V);
        a.Second->setText(texts.Second);
        ShowAnalogueSource(n);
    }
    ShowFrequencyColours();
    if (differs)
        FApplyItem->setEnabled(true);
    return differs;
}

// For a speed source, pulses per metre are shown and the maximum frequency is derived, so it is
// disabled. For other sources, the frequency is typed and the pulses-per-metre row is hidden.
void TDXS_SLOPConfig::ShowFrequencySource(int n)
{
    TFrequencyControls &c = FFrequency[size_t(n - 1)];
    const int source = FEditor->FrequencySource(n);
    const bool speed = FEditor->IsSpeed(source);
    // The caption reads "Max" plus the source's combo text, for example "Max Speed".
    c.MaxLabel->setText(T("IDS_MAX") + QLatin1Char(' ') + c.Source->itemText(source));
    c.FrequencyUnits->setText(UnitText(source));
    c.MinUnits->setText(c.FrequencyUnits->text());
    c.MaxFrequency->setEnabled(!speed);
    c.PulsesPerMetre->setVisible(speed);
    c.PulsesPerMetreLabel->setVisible(speed);
}

// A field is set only when its text differs, so an unchanged field keeps its cursor and selection.
void TDXS_SLOPConfig::ShowFrequencyTexts(int n, bool all)
{
    TFrequencyControls &c = FFrequency[size_t(n - 1)];
    const auto texts = FEditor->FrequencyTexts(n);
    // The field being typed keeps its text; the others show what follows from it.
    for (auto [edit, text] :
         {std::pair{c.PulsesPerMetre, texts.PulsesPerMetre}, std::pair{c.MaxValue, texts.MaxValue},
          std::pair{c.MaxFrequency, texts.MaxFrequency}, std::pair{c.MinValue, texts.MinValue}}) {
        if ((all || !edit->hasFocus()) && edit->text() != text)
            edit->setText(text);
    }
}

// Both outputs are recoloured each time, since only the editor knows which fields are now valid.
void TDXS_SLOPConfig::ShowFrequencyColours()
{
    using TField = TSpeedSensorOutputEditor::TField;
    for (int n = 1; n <= 2; ++n) {
        TFrequencyControls &c = FFrequency[size_t(n - 1)];
        const std::pair<TNumericalEdit *, TField> fields[] = {
            {c.PulsesPerMetre, TField::PulsesPerMetre},
            {c.MaxValue, TField::MaxValue},
            {c.MaxFrequency, TField::MaxFrequency}};
        for (const auto &[edit, field] : fields)
            edit->setStyleSheet(FEditor->FieldValid(n, field) ? QString()
                                                              : QLatin1String(kSensorRed));
    }
}

// Speed cannot be negative, and its second value is at 0 V; other sources take their second value
// at -5 V and may be negative.
void TDXS_SLOPConfig::ShowAnalogueSource(int n)
{
    TAnalogueControls &c = FAnalogue[size_t(n - 1)];
    const int source = FEditor->AnalogueSource(n);
    const bool speed = FEditor->IsSpeed(source);
    c.AtPlus5VUnits->setText(UnitText(source));
    c.SecondUnits->setText(c.AtPlus5VUnits->text());
    c.SecondLabel->setText(speed ? T("IDS_0VOLTS") : QStringLiteral("-5 ") + T("IDS_VOLTS"));
    c.AtPlus5V->SetAllowNegative(!speed);
    c.Second->SetAllowNegative(!speed);
}

// The combo is set back to the editor's source, so it shows what the editor actually accepted for
// the chosen index.
void TDXS_SLOPConfig::OnFrequencySource(int n, int index)
{
    FApplyItem->setEnabled(true);
    FEditor->SetFrequencySource(n, index);
    FFrequency[size_t(n - 1)].Source->setCurrentIndex(FEditor->FrequencySource(n));
    ShowFrequencySource(n);
    ShowFrequencyTexts(n);
    ShowFrequencyColours();
}

// The editor receives the current texts and returns the new text for the second field, which suits
// the new source.
void TDXS_SLOPConfig::OnAnalogueSource(int n, int index)
{
    TAnalogueControls &c = FAnalogue[size_t(n - 1)];
    c.Second->setText(
        FEditor->ChangeAnalogueSource(n, index, {c.AtPlus5V->text(), c.Second->text()}));
    c.Source->setCurrentIndex(FEditor->AnalogueSource(n));
    ShowAnalogueSource(n);
    FApplyItem->setEnabled(true);
}

// On each keystroke the editor recalculates the linked fields, the other fields refresh, and Apply
// stays on only while every frequency field is valid.
void TDXS_SLOPConfig::OnFrequencyEdited(int n, int field, const QString &text)
{
    if (field == RateField)
        FEditor->SetPulsesPerMetre(n, text);
    else if (field == MaxField)
        FEditor->SetMaxValue(n, text);
    else
        FEditor->SetMaxFrequency(n, text);
    ShowFrequencyTexts(n);
    ShowFrequencyColours();
    FApplyItem->setEnabled(FEditor->FrequencyValid());
}

// A range error keeps Apply on, so the corrected values can be sent. Invalid data turns Apply off
// until the next edit turns it on again.
void TDXS_SLOPConfig::Apply()
{
    using TCheck = TSpeedSensorOutputEditor::TApplyCheck;
    std::array<TSpeedSensorOutputEditor::TAnalogueTexts, 2> texts;
    for (size_t k = 0; k < 2; ++k)
        texts[k] = {FAnalogue[k].AtPlus5V->text(), FAnalogue[k].Second->text()};
    const TCheck check = FEditor->CheckApply(texts);
    switch (check) {
    case TCheck::Analogue1Range:
    case TCheck::Analogue2Range:
        Notifier().ShowInfo(T(check == TCheck::Analogue1Range ? "IDS_AN1_ERROR" : "IDS_AN2_ERROR") +
                            kLineBreak + T("IDS_AN_RANGE_ERROR"));
        return; // the user corrects the range and applies again
    case TCheck::FrequencyInvalid:
        Notifier().ShowInfo(T("IDS_ANALOGUEDATAINCORRECT"));
        FApplyItem->setEnabled(false);
        return;
    case TCheck::AnalogueInvalid:
        Notifier().ShowInfo(T("IDS_FREQDATAINCORRECT"));
        FApplyItem->setEnabled(false);
        return;
    case TCheck::Ok:
        break;
    }
    // A write that failed leaves Apply on, so the same settings can be sent again.
    FApplyItem->setEnabled(!Write());
}

// Returns whether the settings were written. For the unit, an error is shown unless the link
// reports an abort.
bool TDXS_SLOPConfig::Write()
{
    TLoggerSetup &setup = FWindow.Setup();
    if (ModuleMode()) {
        // Each failing module message has told the user already.
        return TSpeedSensorModuleMemory(setup.Relay(), setup.Info, FSlot)
            .WriteImage(FEditor->Image());
    }
    const bool written =
        TSpeedSensorDeviceOutputs(setup.Info, setup.Link(), setup.Kind(), SensorUnits())
            .Write(FEditor->Image());
    if (!written && !setup.Link().Aborted())
        Notifier().ShowError(T("IDS_OPCONFIGFAIL"));
    return written;
}

// Without a test opener nothing happens. Pending changes are applied first, so the test starts
// from what the dialog shows. The captions go in the order frequency 1, frequency 2, analogue 1,
// analogue 2.
void TDXS_SLOPConfig::Test()
{
    const TOutputTestOpener &open = OutputTestOpener();
    if (!open)
        return;
    if (FApplyItem->isEnabled())
        Apply();
    TOutputTestRequest request;
    request.Family = TOutputFamily::SpeedSensor;
    request.Dialog = this;
    request.SetupWindow = &FWindow;
    request.ModuleSlot = FSlot;
    for (const TFrequencyControls &c : FFrequency)
        request.Captions << TestCaption(c.Source->currentText(), c.FrequencyUnits->text());
    for (const TAnalogueControls &c : FAnalogue)
        request.Captions << TestCaption(c.Source->currentText(), c.AtPlus5VUnits->text());
    open(request);
}

void TDXS_SLOPConfig::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show, such as a window restored by the system, returns here, so settings are
    // reloaded only when the program shows the dialog.
    if (event->spontaneous())
        return;
    // A module's outputs have no test mode of their own: the item is offered for the unit only.
    FTestItem->setVisible(FSlot == 0);
    FTestItem->setEnabled(bool(OutputTestOpener()));
    FWindow.hide();
    LoadSettings(true);
    // After a fresh read nothing is unsaved, even when LoadSettings turned Apply on.
    FApplyItem->setEnabled(false);
    // The sources' captions and units came with the settings: make room for them.
    adjustSize();
}

void TDXS_SLOPConfig::closeEvent(QCloseEvent *event)
{
    // Apply being on means unsaved changes. Answering No keeps the dialog open, and the set-up
    // window stays hidden.
    if (FApplyItem->isEnabled() &&
        Notifier().Ask(T("IDS_SETTINGS_CHANGED") + kLineBreak + T("IDS_DONT_SAVE"),
                       TQuestionButtons::YesNo, TAnswer::No) == TAnswer::No) {
        event->ignore();
        return;
    }
    // The unit's set-up keeps what the dialog shows (a configuration file saves it).
    if (!ModuleMode())
        ToSetup(FEditor->Image(), FWindow.Setup().Info.FSetupTabInfo, SensorUnits());
    FWindow.show();
    event->accept();
}

// Return applies the pending settings instead of pressing a default button. Escape goes through
// close(), so closeEvent still asks about unsaved changes.
void TDXS_SLOPConfig::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (FApplyItem->isEnabled())
            Apply();
        event->accept();
        return;
    case Qt::Key_Escape:
        close();
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// Null when no dialog is open.
TDXS_SLOPConfig *SpeedSensorOutputDialog()
{
    return g_dialog.data();
}

// A dialog for the same set-up window and slot is reused. A dialog for a different one is closed
// first; if the user refuses to close it, that dialog is returned and no new one opens.
TDXS_SLOPConfig *OpenSpeedSensorOutputDialog(TDAXOSetupBase &window, int moduleSlot)
{
    if (g_dialog && (&g_dialog->SetupWindow() != &window || g_dialog->ModuleSlot() != moduleSlot)) {
        if (!g_dialog->close())
            return g_dialog.data();
        // Deletion is deferred, so the QPointer would still point to the old dialog until the
        // event loop runs; clearing it lets a new dialog be made now.
        g_dialog = nullptr; // deleted once the event loop runs
    }
    if (!g_dialog) {
        g_dialog = new TDXS_SLOPConfig(window, moduleSlot);
        g_dialog->Initialise();
    }
    g_dialog->show();
    g_dialog->raise();
    return g_dialog.data();
}

// The family opener always opens the unit's outputs (slot 0), while the module opener passes the
// module's slot on.
void InstallSpeedSensorOutputDialog()
{
    SetOutputDialogOpener(TOutputFamily::SpeedSensor,
                          [](TDAXOSetupBase &window) { OpenSpeedSensorOutputDialog(window, 0); });
    SetModuleOutputOpener(
        [](TDAXOSetupBase &window, int slot) { OpenSpeedSensorOutputDialog(window, slot); });
}
