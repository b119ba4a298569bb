/*
 * Edits a display module's settings in a modal window with six tabs: two main screens, the target
 * graph, lap timing, display options and the acceleration and deceleration tests. Values are shown
 * from the module's working copy FInfo by ShowSettings and ShowOptionTexts. Each user action goes
 * through FEditor, which changes that copy, and then Changed, which refreshes the texts and
 * enables Apply. ApplyClicked writes through FModule, and FFilling stops widget signals from
 * pushing values back while the window fills itself. The constructor sets the hooks PickParameter,
 * AskNumber, ChooseSaveFile and ChooseOpenFile, and every prompt goes through them;
 * OpenDisplayEditor finds the module, reads it and runs the window, and TParameterPicker chooses
 * an indicator's parameter code.
 */
#include "modules/ui/DisplayEditorWindow.h"

#include "core/model/GlobalVariables.h"
#include "modules/DisplayGateLines.h"
#include "modules/DisplaySettingsFile.h"
#include "modules/ModuleTexts.h"
#include "platform/Notifier.h"
#include "platform/NumberFormat.h"
#include "platform/widgets/AccessKeys.h"
#include "setup/SetupModel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

// Called first in the constructor so that every T lookup below finds its text.
void RegisterDisplayEditorTexts();

namespace
{
QString T(const char *id)
{
    return ModuleText(id);
}

// Joins two texts into one message, as in the test error and the file-replace question.
const QString CRLF = QStringLiteral("\r\n");

// The validator allows up to digits decimal digits and nothing else, including an empty field;
// with digits 3 the pattern is "[0-9]{0,3}", so "120" can be typed but "1200" and "-5" cannot. The
// validator is parented to the edit, so it is deleted with it.
QLineEdit *DigitsEdit(QWidget *parent, int digits)
{
    auto *e = new QLineEdit(parent);
    e->setMaxLength(digits);
    e->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(digits)), e));
    return e;
}

// Dynamic property set on each test edit by MarkInvalid and read back by TestsInvalid, so the
// check does not have to parse style sheets.
const char *const InvalidMark = "invalid";

// The red colour is the record of a refused entry: Apply asks every test edit, so an edit
// typed in later cannot clear another edit's error.
void MarkInvalid(QLineEdit *edit, bool invalid)
{
    edit->setStyleSheet(invalid ? QStringLiteral("background-color: red;") : QString());
    edit->setProperty(InvalidMark, invalid);
}
} // namespace

TDisplayEditorWindow::TDisplayEditorWindow(TMFDInfo &info, TModuleMessenger &messenger,
                                           const TSavedSections &sections, bool configItems,
                                           TDisplayModule::TFeedback feedback, QWidget *parent)
    : TClosingDialog(parent), FInfo(info), FEditor(info),
      FModule(info, messenger, std::move(feedback)), FSections(sections)
{
    RegisterDisplayEditorTexts();
    setObjectName(QStringLiteral("MFDSetup"));
    setWindowTitle(T("IDS_MODULESETUP"));
    auto *layout = new QVBoxLayout(this);
    auto *toolbar = new QToolBar(this);
    layout->addWidget(toolbar);
    FApply = toolbar->addAction(T("IDS_APPLY"), this, &TDisplayEditorWindow::ApplyClicked);
    FApply->setObjectName(QStringLiteral("Apply_Btn"));
    // Apply starts disabled. Changed and a loaded file enable it; a read, and a successful write,
    // disable it again.
    FApply->setEnabled(false);
    // The settings file carries the logger's settings first, which only the DX3 set-up has.
    QAction *load =
        toolbar->addAction(T("IDS_LOADCONFIGITEM"), this, &TDisplayEditorWindow::LoadConfigClicked);
    load->setObjectName(QStringLiteral("Load_Item"));
    load->setVisible(configItems);
    QAction *save =
        toolbar->addAction(T("IDS_SAVECONFIGITEM"), this, &TDisplayEditorWindow::SaveConfigClicked);
    save->setObjectName(QStringLiteral("Save_Item"));
    save->setVisible(configItems);
    // Goes through QDialog::close, so closeEvent's question about unapplied changes also covers
    // this item.
    toolbar->addAction(T("IDS_CLOSE"), this, &QDialog::close)
        ->setObjectName(QStringLiteral("Close_Btn"));

    auto *pages = new QTabWidget(this);
    // Building the pages fills FIndicators: buttons 1..4 and 5..8 from the two screens, the
    // TargetIndicator slot from the target page and 10..13 from the lap page. ShowSettings sets
    // text on 1..13, so all pages must exist before it runs.
    pages->addTab(ScreenPage(1), T("IDS_MAINSCREEN1"));
    pages->addTab(ScreenPage(5), T("IDS_MAINSCREEN2"));
    pages->addTab(TargetPage(), T("IDS_TARGETGRAPH"));
    pages->addTab(LapPage(), T("IDS_LAPTIMING"));
    pages->addTab(ConfigPage(), T("IDS_CONFIGDISPLAY"));
    pages->addTab(TestsPage(), T("IDS_ACCELDECELPAGE"));
    layout->addWidget(pages);

    // Handlers reach dialogs only through these hooks and treat an empty hook as a cancel. The
    // picker's choice is returned only when it was accepted.
    PickParameter = [this](int indicator) {
        TParameterPicker picker(FEditor, indicator, this);
        return picker.exec() == QDialog::Accepted ? picker.Chosen() : std::nullopt;
    };
    // Returns the typed text unchecked, or nullopt on Cancel; SetTargetNumber decides whether the
    // text is taken.
    AskNumber = [this](const QString &current) -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(this, windowTitle(), T("IDS_ENTERNEWVALUE"),
                                                   QLineEdit::Normal, current, &ok);
        return ok ? std::optional<QString>(text) : std::nullopt;
    };
    const QString filter = QStringLiteral("Halvern Config File (*.hcf)");
    // The filter is captured by value, so both lambdas keep their own copy after the constructor
    // returns. An empty name means the user cancelled.
    ChooseSaveFile = [this, filter] {
        return QFileDialog::getSaveFileName(this, windowTitle(), QString(), filter);
    };
    ChooseOpenFile = [this, filter] {
        return QFileDialog::getOpenFileName(this, windowTitle(), QString(), filter);
    };
}

QWidget *TDisplayEditorWindow::ScreenPage(int first)
{
    auto *page = new QWidget(this);
    auto *grid = new QGridLayout(page);
    // Lays out a 2×2 grid with row i/2 and column i%2. For first 5, i 2 is indicator 7 at row 1,
    // column 0. n is captured by value, so each button reports its own indicator.
    for (int i = 0; i < 4; ++i) {
        auto *b = new QPushButton(page);
        b->setFlat(true);
        connect(b, &QPushButton::clicked, this, [this, n = first + i] { IndicatorClicked(n); });
        grid->addWidget(b, i / 2, i % 2);
        FIndicators[size_t(first + i)] = b;
    }
    grid->addWidget(new QLabel(T("IDS_CLICKPARAMNAME"), page), 2, 0, 1, 2);
    return page;
}

QWidget *TDisplayEditorWindow::TargetPage()
{
    auto *page = new QWidget(this);
    auto *form = new QFormLayout(page);
    auto *param = new QPushButton(page);
    param->setToolTip(T("IDS_TARGETPARAM"));
    connect(param, &QPushButton::clicked, this, [this] { IndicatorClicked(TargetIndicator); });
    FIndicators[TargetIndicator] = param;
    FTargetValue = new QPushButton(page);
    FTargetValue->setToolTip(T("IDS_TARGETVALUE"));
    // which 0 is the target value and 1 its minimum, the same numbering TargetNumberClicked uses
    // to pick the button and the field.
    connect(FTargetValue, &QPushButton::clicked, this, [this] { TargetNumberClicked(0); });
    FTargetMin = new QPushButton(page);
    FTargetMin->setToolTip(T("IDS_TARGETMIN"));
    connect(FTargetMin, &QPushButton::clicked, this, [this] { TargetNumberClicked(1); });
    FBuzzer = new QPushButton(page);
    connect(FBuzzer, &QPushButton::clicked, this, [this] {
        FEditor.ToggleBuzzer();
        // The buzzer's On/Off text is refreshed by ShowOptionTexts through Changed, not here.
        Changed();
    });
    form->addRow(T("IDS_TARGETPARAM"), param);
    form->addRow(T("IDS_TARGETVALUE"), FTargetValue);
    form->addRow(T("IDS_TARGETMIN"), FTargetMin);
    form->addRow(T("IDS_TARGETBUZZER"), FBuzzer);
    form->addRow(new QLabel(T("IDS_CLICKPARAM"), page));
    return page;
}

QWidget *TDisplayEditorWindow::LapPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *indicators = new QGridLayout;
    for (int i = 0; i < 4; ++i) {
        auto *b = new QPushButton(page);
        b->setFlat(true);
        // The lap page's indicators are 10..13, which TParameterPicker recognises through
        // IsLapIndicator.
        connect(b, &QPushButton::clicked, this, [this, n = 10 + i] { IndicatorClicked(n); });
        indicators->addWidget(b, i / 2, i % 2);
        FIndicators[size_t(10 + i)] = b;
    }
    layout->addLayout(indicators);
    auto *toolbar = new QToolBar(page);
    FClearLaps = toolbar->addAction(T("IDS_CLEARLAPTIMES"));
    FClearSplits = toolbar->addAction(T("IDS_CLEARSPLITS"));
    // Both actions are flags only: ApplyClicked reads them when writing. Toggling one counts as an
    // unapplied change.
    for (QAction *a : {FClearLaps, FClearSplits}) {
        a->setCheckable(true);
        connect(a, &QAction::toggled, this, [this](bool) { Changed(); });
    }
    // The main window's split-file items do the work; what they load is what "Upload" sends.
    for (auto [text, mainName] : {std::pair{"IDS_LOADSPLITFILE", "LoadSplits_Item"},
                                  std::pair{"IDS_SAVESPLITFILE", "SaveSplits_Item"}}) {
        QAction *item = toolbar->addAction(T(text));
        // The local name is derived from the main one: "LoadSplits_Item".chopped(5) is
        // "LoadSplits", giving "LoadSplitsFile_Item".
        item->setObjectName(QLatin1String(mainName).chopped(5) + QStringLiteral("File_Item"));
        connect(item, &QAction::triggered, this, [name = mainName] {
            // The first enabled action with that name in any top-level window is triggered. When
            // none is found or enabled, the click does nothing.
            for (QWidget *top : QApplication::topLevelWidgets())
                if (QAction *a = top->findChild<QAction *>(QLatin1String(name));
                    a && a->isEnabled()) {
                    a->trigger();
                    return;
                }
        });
    }
    layout->addWidget(toolbar);
    // One read-only row per lap, filled by ShowSettings.
    FLapGrid = new QTableWidget(TMFDInfo::LapCount, 2, page);
    FLapGrid->setHorizontalHeaderLabels({T("IDS_LAP_NUMBER"), T("IDS_LAP_TIME")});
    FLapGrid->verticalHeader()->hide();
    FLapGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(FLapGrid);
    auto *options = new QFormLayout;
    FSync = new QPushButton(page);
    connect(FSync, &QPushButton::clicked, this, [this] {
        // The sync mode is kept in FModule.SplitSync, not in FInfo. ShowOptionTexts maps it to one
        // of three texts.
        FEditor.CycleSplitSync(FModule.SplitSync);
        Changed();
    });
    FDigital = new QPushButton(page);
    connect(FDigital, &QPushButton::clicked, this, [this] {
        FEditor.ToggleDigitalOutput();
        Changed();
    });
    auto *split = new QWidget(page);
    auto *splitLayout = new QHBoxLayout(split);
    FSplitOn = new QRadioButton(T("IDS_ON"), split);
    FSplitOff = new QRadioButton(T("IDS_OFF"), split);
    splitLayout->addWidget(FSplitOn);
    splitLayout->addWidget(FSplitOff);
    // clicked fires only on a user click, not on setChecked, so ShowSettings can set the pair
    // without calling the editor.
    connect(FSplitOn, &QRadioButton::clicked, this, [this] {
        FEditor.SetSplitTime(true);
        Changed();
    });
    connect(FSplitOff, &QRadioButton::clicked, this, [this] {
        FEditor.SetSplitTime(false);
        Changed();
    });
    options->addRow(T("IDS_SYNCSPLITS"), FSync);
    options->addRow(T("IDS_DIGITALOUTPUT"), FDigital);
    options->addRow(T("IDS_SPLITSFROMSTART"), split);
    layout->addLayout(options);
    return page;
}

QWidget *TDisplayEditorWindow::ConfigPage()
{
    auto *page = new QWidget(this);
    auto *form = new QFormLayout(page);
    auto slider = [this, page](bool brightness) {
        auto *s = new QSlider(Qt::Horizontal, page);
        s->setObjectName(brightness ? QStringLiteral("Brightness_Slider")
                                    : QStringLiteral("Contrast_Slider"));
        // Positions 0..19. valueChanged also fires on setValue from ShowSettings, so the handler
        // returns while FFilling is set.
        s->setRange(0, 19);
        connect(s, &QSlider::valueChanged, this, [this, brightness](int v) {
            if (FFilling)
                return;
            brightness ? FEditor.SetBrightness(v) : FEditor.SetContrast(v);
            Changed();
        });
        return s;
    };
    FBrightness = slider(true);
    FContrast = slider(false);
    // Builds a button that runs one editor step per click through a member-function pointer.
    // Changed then shows the new choice as the button's text.
    auto button = [this, page](void (TDisplayEditor::*step)()) {
        auto *b = new QPushButton(page);
        connect(b, &QPushButton::clicked, this, [this, step] {
            (FEditor.*step)();
            Changed();
        });
        return b;
    };
    FLanguage = button(&TDisplayEditor::CycleLanguage);
    FParams = button(&TDisplayEditor::ToggleParamsPerScreen);
    FSpeedUnit = button(&TDisplayEditor::ToggleSpeedUnit);
    FDistanceUnit = button(&TDisplayEditor::ToggleDistanceUnit);
    FBeep = DigitsEdit(page, 3);
    // textChanged also fires on setText, hence the FFilling guard.
    connect(FBeep, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (FFilling)
            return;
        FEditor.SetBeepVelocity(t);
        Changed();
    });
    form->addRow(T("IDS_BRIGHTNESS"), FBrightness);
    form->addRow(T("IDS_CONTRAST"), FContrast);
    form->addRow(T("IDS_LANGUAGE"), FLanguage);
    form->addRow(T("IDS_NUMPARAMS"), FParams);
    form->addRow(T("IDS_VELOCITYUNITS"), FSpeedUnit);
    form->addRow(T("IDS_DISTANCEUNITS"), FDistanceUnit);
    form->addRow(T("IDS_BEEPVELOCITY"), FBeep);
    return page;
}

QWidget *TDisplayEditorWindow::TestsPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *accel = new QGroupBox(T("IDS_ACCELTEST"), page);
    auto *accelForm = new QFormLayout(accel);
    FAccelStart = DigitsEdit(accel, 3);
    FAccelEnd = DigitsEdit(accel, 3);
    FAccelDistance = DigitsEdit(accel, 5);
    accelForm->addRow(T("IDS_START"), FAccelStart);
    accelForm->addRow(T("IDS_END"), FAccelEnd);
    accelForm->addRow(T("IDS_DISTANCE"), FAccelDistance);
    auto *decel = new QGroupBox(T("IDS_DECELTEST"), page);
    auto *decelForm = new QFormLayout(decel);
    FDecelStart = DigitsEdit(decel, 3);
    FDecelEnd = DigitsEdit(decel, 3);
    decelForm->addRow(T("IDS_START"), FDecelStart);
    decelForm->addRow(T("IDS_END"), FDecelEnd);
    // textEdited fires only on typing, so ShowSettings setting these texts calls no handler. Start
    // and end share a handler because the editor takes or refuses the pair together.
    for (QLineEdit *e : {FAccelStart, FAccelEnd})
        connect(e, &QLineEdit::textEdited, this, [this] { SpeedsEdited(false); });
    for (QLineEdit *e : {FDecelStart, FDecelEnd})
        connect(e, &QLineEdit::textEdited, this, [this] { SpeedsEdited(true); });
    connect(FAccelDistance, &QLineEdit::textEdited, this, &TDisplayEditorWindow::DistanceEdited);

    auto *presets = new QGroupBox(T("IDS_PRESETTESTSGROUP"), page);
    FPresetGroup = presets;
    auto *presetForm = new QFormLayout(presets);
    FPresetTest = new QComboBox(presets);
    // Items are numbered from 1, while combo indexes start at 0. Everywhere the preset number is
    // index + 1.
    for (int t = 1; t <= TMFDInfo::PresetTestCount; ++t)
        FPresetTest->addItem(T("IDS_TESTN").arg(t));
    // activated fires only on a user choice, so setting the index from code does not store or
    // switch presets.
    connect(FPresetTest, &QComboBox::activated, this, &TDisplayEditorWindow::PresetSelected);
    FPresetName = new QLineEdit(presets);
    FPresetName->setMaxLength(10);
    FPresetStart = DigitsEdit(presets, 3);
    FPresetEnd = DigitsEdit(presets, 3);
    FPresetDistance = DigitsEdit(presets, 5);
    FPresetTrigger = new QCheckBox(T("IDS_USETRIGGER"), presets);
    // Preset edits only mark a change. The typed values are copied into the editor when the preset
    // is switched, on Apply and on Save.
    for (QLineEdit *e : {FPresetName, FPresetStart, FPresetEnd, FPresetDistance})
        connect(e, &QLineEdit::textEdited, this, &TDisplayEditorWindow::PresetEdited);
    connect(FPresetTrigger, &QCheckBox::clicked, this, &TDisplayEditorWindow::PresetEdited);
    presetForm->addRow(T("IDS_SELECTTEST"), FPresetTest);
    presetForm->addRow(T("IDS_NAME"), FPresetName);
    presetForm->addRow(T("IDS_STARTSPEED"), FPresetStart);
    presetForm->addRow(T("IDS_ENDSPEED"), FPresetEnd);
    presetForm->addRow(T("IDS_DISTANCEFIELD"), FPresetDistance);
    presetForm->addRow(FPresetTrigger);
    layout->addWidget(accel);
    layout->addWidget(decel);
    layout->addWidget(presets);
    return page;
}

// On a failed read the widgets are left as they were. On success the values read become the
// unchanged baseline.
bool TDisplayEditorWindow::ReadModule()
{
    if (!FModule.ReadModule())
        return false;
    ShowSettings(true);
    return true;
}

void TDisplayEditorWindow::ShowSettings(bool reset)
{
    // FFilling stays set for the whole fill, so the slider and beep handlers do not write the
    // shown values back into the editor.
    FFilling = true;
    for (int i = 1; i <= 13; ++i)
        FIndicators[size_t(i)]->setText(AccessKeys::Plain(FEditor.IndicatorText(i)));
    for (int r = 0; r < TMFDInfo::LapCount; ++r) {
        FLapGrid->setItem(r, 0, new QTableWidgetItem(QString::number(r + 1)));
        // Row r shows lap r + 1 with two decimals.
        FLapGrid->setItem(r, 1, new QTableWidgetItem(FormatFixed(FInfo.LapTimes[size_t(r)], 2)));
    }
    // Shows the number the module holds, not the text once typed.
    FTargetValue->setText(FormatGeneral(TargetNumberHeld(FInfo.Target.Value), 7));
    FTargetMin->setText(FormatGeneral(TargetNumberHeld(FInfo.Target.Min), 7));
    FBrightness->setValue(FInfo.Brightness.Value);
    FContrast->setValue(FInfo.Contrast.Value);
    (FInfo.SplitTime.Value == 255 ? FSplitOn : FSplitOff)->setChecked(true);
    // Only the first accelerate and decelerate test are edited here.
    FAccelStart->setText(QString::number(FInfo.Accel[0].Start));
    FAccelEnd->setText(QString::number(FInfo.Accel[0].End));
    FAccelDistance->setText(QString::number(FInfo.Accel[0].Distance));
    FDecelStart->setText(QString::number(FInfo.Decel[0].Start));
    FDecelEnd->setText(QString::number(FInfo.Decel[0].End));
    // The fresh values come from the module, so earlier refusals are cleared.
    for (QLineEdit *e : {FAccelStart, FAccelEnd, FAccelDistance, FDecelStart, FDecelEnd})
        MarkInvalid(e, false);
    // Exactly three bytes of BeepVelocity are shown as Latin-1 text.
    FBeep->setText(QString::fromLatin1(FInfo.BeepVelocity.data(), 3));
    // Older firmware has no presets and no beep speed: nothing typed there could reach it.
    FBeep->setEnabled(FInfo.HasPresets());
    FPresetGroup->setEnabled(FInfo.HasPresets());
    // The preset shown follows the combo's current choice.
    FPresetShown = FPresetTest->currentIndex() + 1;
    const TPresetFields preset = FEditor.PresetFields(FPresetShown);
    FPresetName->setText(preset.Name);
    FPresetStart->setText(preset.Start);
    FPresetEnd->setText(preset.End);
    FPresetDistance->setText(preset.Distance);
    FPresetTrigger->setChecked(preset.Trigger);
    FFilling = false;
    // Runs after FFilling is cleared; it only sets button texts.
    ShowOptionTexts();
    // Only a fresh read passes reset, making the shown values the baseline. Apply and Load pass
    // false and keep their own Apply state.
    if (reset) {
        FInfo.AcceptSettings();
        FEditor.SetChanged(false);
        FApply->setEnabled(false);
    }
}

void TDisplayEditorWindow::ShowOptionTexts()
{
    FBuzzer->setText(T(FInfo.Target.Buzzer ? "IDS_ON" : "IDS_OFF"));
    FDigital->setText(T(FInfo.DigitalOutput.Value ? "IDS_PULSE" : "IDS_TOGGLE"));
    const char *sync[] = {"IDS_NOSYNC", "IDS_UPLOADTODUV", "IDS_DOWNLOADFROMDUV"};
    // SplitSync is reduced mod 3 to pick one of the three texts.
    FSync->setText(T(sync[FModule.SplitSync % 3]));
    const char *languages[] = {"IDS_ENGLISH", "IDS_ITALIAN", "IDS_GERMAN", "IDS_FRENCH"};
    const char *second[] = {"IDS_ENGLISH", "IDS_FRENCH", "IDS_GERMAN", "IDS_ITALIAN"};
    const uint8_t language = FInfo.Language.Value;
    // The two tables list languages in different orders. From firmware 18, 0 is English and any
    // other value shows the second language: SecondLanguage 5 gives 5 % 4 = 1, French. Before 18,
    // values 0..3 index the first table and anything above 3 shows English.
    if (FInfo.Firmware >= 18)
        FLanguage->setText(T(language == 0 ? "IDS_ENGLISH" : second[FInfo.SecondLanguage % 4]));
    else
        FLanguage->setText(T(languages[language <= 3 ? language : 0]));
    // A stored 255 means four parameters, mph, and so on; any other value gives the other choice.
    // Distance is the exception: 0 means feet.
    FParams->setText(T(FInfo.ParamsPerScreen.Value == 255 ? "IDS_FOUR" : "IDS_TWO"));
    FSpeedUnit->setText(T(FInfo.SpeedUnit.Value == 255 ? "IDS_MPH" : "IDS_KMH"));
    FDistanceUnit->setText(T(FInfo.DistanceUnit.Value == 0 ? "IDS_FEET" : "IDS_METRES"));
}

// Every successful edit path ends here, so option texts and the Apply state stay in step with the
// editor.
void TDisplayEditorWindow::Changed()
{
    ShowOptionTexts();
    FApply->setEnabled(true);
}

void TDisplayEditorWindow::IndicatorClicked(int indicator)
{
    if (!PickParameter)
        return;
    // A cancelled pick or a missing hook leaves the indicator and the Apply state as they were.
    const std::optional<uint8_t> code = PickParameter(indicator);
    if (!code)
        return;
    FEditor.SetIndicator(indicator, *code);
    FIndicators[size_t(indicator)]->setText(AccessKeys::Plain(FEditor.IndicatorText(indicator)));
    Changed();
}

void TDisplayEditorWindow::TargetNumberClicked(int which)
{
    QPushButton *shown = which == 0 ? FTargetValue : FTargetMin;
    const std::optional<QString> text = AskNumber ? AskNumber(shown->text()) : std::nullopt;
    if (!text)
        return;
    // A refused number keeps the old value and the old Apply state.
    if (!FEditor.SetTargetNumber(which, *text)) {
        Notifier().ShowError(T("IDS_INPUTERROR"));
        return;
    }
    // The module keeps five characters of the number: show what it will compare against, not
    // the longer text typed.
    shown->setText(
        FormatGeneral(TargetNumberHeld(which == 0 ? FInfo.Target.Value : FInfo.Target.Min), 7));
    Changed();
}

void TDisplayEditorWindow::SpeedsEdited(bool decel)
{
    QLineEdit *start = decel ? FDecelStart : FAccelStart;
    QLineEdit *end = decel ? FDecelEnd : FAccelEnd;
    // The editor judges the two speeds together, so both fields are marked or cleared as one. A
    // refusal does not call Changed, but Apply may still be enabled from earlier edits.
    const bool taken = FEditor.SetTestSpeeds(decel, start->text(), end->text());
    MarkInvalid(start, !taken);
    MarkInvalid(end, !taken);
    if (taken)
        Changed();
}

void TDisplayEditorWindow::DistanceEdited()
{
    // Same rule as SpeedsEdited, for the single distance field.
    const bool taken = FEditor.SetAccelDistance(FAccelDistance->text());
    MarkInvalid(FAccelDistance, !taken);
    if (taken)
        Changed();
}

TPresetFields TDisplayEditorWindow::PresetFieldsShown() const
{
    // The braces fill TPresetFields by position, so this order must follow its declaration.
    return {FPresetName->text(), FPresetDistance->text(), FPresetStart->text(), FPresetEnd->text(),
            FPresetTrigger->isChecked()};
}

void TDisplayEditorWindow::PresetSelected(int index)
{
    // Stores the preset being left first, so typing in it is not lost. Only then is the new
    // preset's number taken from the 0-based index.
    FEditor.StorePresetFields(FPresetShown, PresetFieldsShown());
    FPresetShown = index + 1;
    // Set while the new preset's fields are filled, so PresetEdited does not count the switch as a
    // change.
    FFilling = true;
    const TPresetFields preset = FEditor.PresetFields(FPresetShown);
    FPresetName->setText(preset.Name);
    FPresetStart->setText(preset.Start);
    FPresetEnd->setText(preset.End);
    FPresetDistance->setText(preset.Distance);
    FPresetTrigger->setChecked(preset.Trigger);
    FFilling = false;
}

void TDisplayEditorWindow::PresetEdited()
{
    if (FFilling)
        return;
    FEditor.PresetEdited();
    Changed();
}

// Reads the mark, not the text, so a field refused earlier still counts after a valid edit
// elsewhere.
bool TDisplayEditorWindow::TestsInvalid() const
{
    for (const QLineEdit *e : {FAccelStart, FAccelEnd, FAccelDistance, FDecelStart, FDecelEnd})
        if (e->property(InvalidMark).toBool())
            return true;
    return false;
}

void TDisplayEditorWindow::ApplyClicked()
{
    // The message only warns: the write below goes ahead either way.
    if (TestsInvalid())
        Notifier().ShowError(T("IDS_ACCELDECELERR") + CRLF + T("IDS_ACCELDECELERR2"));
    // Copies any typing in the shown preset into the editor, so the write includes it.
    FEditor.StorePresetFields(FPresetShown, PresetFieldsShown());
    FModule.ClearLapTimes = FClearLaps->isChecked();
    FModule.ClearSplits = FClearSplits->isChecked();
    const bool ok = FModule.WriteChanges();
    // Read back after the write, so the check boxes show the flags as FModule left them.
    FClearLaps->setChecked(FModule.ClearLapTimes);
    FClearSplits->setChecked(FModule.ClearSplits);
    ShowSettings(false);
    // A failed write leaves Apply enabled, so the same changes can be sent again.
    FApply->setEnabled(!ok);
    if (ok)
        FEditor.SetChanged(false);
}

void TDisplayEditorWindow::SaveConfigClicked()
{
    // With unapplied changes the user must answer Yes; any other answer stops the save.
    if (FApply->isEnabled() && Notifier().Ask(T("IDS_DOWNLOADWITHOUTSAVING"),
                                              TQuestionButtons::YesNo, TAnswer::No) != TAnswer::Yes)
        return;
    QString name = ChooseSaveFile ? ChooseSaveFile() : QString();
    if (name.isEmpty())
        return;
    // Only an empty suffix gets the extension: "run" becomes "run.hcf", while "run.txt" is kept.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".hcf");
    if (QFileInfo::exists(name) &&
        Notifier().Ask(name + QLatin1Char(' ') + T("IDS_FILEEXISTS") + CRLF + T("IDS_REPLACEQUERY"),
                       TQuestionButtons::YesNo, TAnswer::No) != TAnswer::Yes)
        return;
    // The saved file includes typing not yet stored from the shown preset.
    FEditor.StorePresetFields(FPresetShown, PresetFieldsShown());
    QString message;
    if (!SaveDisplaySettingsFile(name, FSections, FInfo, message))
        Notifier().ShowError(message);
}

void TDisplayEditorWindow::LoadConfigClicked()
{
    const QString name = ChooseOpenFile ? ChooseOpenFile() : QString();
    if (name.isEmpty())
        return;
    // All errors and notices are shown, even when the display part did not load.
    const TDisplayLoadMessages result = LoadDisplaySettingsFile(name, FSections, FInfo);
    for (const QString &e : result.Errors)
        Notifier().ShowError(e);
    for (const QString &n : result.Notices)
        Notifier().ShowInfo(n);
    if (!result.DisplayLoaded)
        return;
    ShowSettings(false);
    // Loaded values are not in the module yet, so they count as unapplied and Apply is enabled.
    FEditor.SetChanged(true);
    FApply->setEnabled(true);
}

// With Apply disabled the window closes freely. Otherwise only OK discards the changes, and Cancel
// is the default.
bool TDisplayEditorWindow::CloseRequested()
{
    return !FApply->isEnabled() ||
           Notifier().Ask(T("IDS_WARNINGDATACHANGED"), TQuestionButtons::OkCancel,
                          TAnswer::Cancel) == TAnswer::Ok;
}

void TDisplayEditorWindow::closeEvent(QCloseEvent *event)
{
    if (CloseRequested())
        event->accept();
    else
        event->ignore();
}

TParameterPicker::TParameterPicker(const TDisplayEditor &editor, int indicator, QWidget *parent)
    : QDialog(parent), FEditor(editor), FIndicator(indicator)
{
    setObjectName(QStringLiteral("MFDOptions"));
    setWindowTitle(QStringLiteral("MFDOptions"));
    auto *form = new QFormLayout(this);
    // Starts with the indicator's current parameter text. NameChosen replaces it when a valid name
    // is chosen.
    FCurrent = new QLineEdit(editor.IndicatorText(indicator), this);
    FCurrent->setReadOnly(true);
    form->addRow(T("IDS_CURRENTSELECTION"), FCurrent);
    FCategory = new QComboBox(this);
    // FLists follows the combo's items one for one, so a combo index finds its list. Lap
    // indicators get only the lap list. Others get general, acceleration and brake; the target
    // adds lap; CAN always comes last.
    if (IsLapIndicator(indicator)) {
        FLists = {ListLap};
        FCategory->addItem(T("IDS_LAPPARAMS"));
    } else {
        FLists = {ListGeneral, ListAccel, ListBrake};
        QStringList names{T("IDS_GENERALPARAMS"), T("IDS_ACCELPARAMS"), T("IDS_BRAKEPARAMS")};
        if (indicator == TargetIndicator) {
            FLists << ListLap;
            names << T("IDS_LAPPARAMS");
        }
        FLists << ListCAN;
        names << T("IDS_CANPARAMS");
        FCategory->addItems(names);
    }
    form->addRow(T("IDS_SETPARAMETER"), FCategory);
    FNames = new QComboBox(this);
    form->addRow(FNames);
    auto *buttons = new QDialogButtonBox(this);
    FOk = buttons->addButton(T("IDS_OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(T("IDS_CANCEL"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    FOk->setEnabled(false);
    connect(FCategory, &QComboBox::activated, this, &TParameterPicker::ShowList);
    connect(FNames, &QComboBox::activated, this, &TParameterPicker::NameChosen);
    // Opens at the list holding the indicator's current code, or at the first list when that list
    // is not offered.
    const TParamList opened =
        FEditor.ListOfCode(FEditor.IndicatorCode(indicator), FEditor.IndicatorCANFlag(indicator));
    const qsizetype at = FLists.indexOf(opened);
    FCategory->setCurrentIndex(at < 0 ? 0 : int(at));
    ShowList(FCategory->currentIndex());
}

void TParameterPicker::ShowList(int category)
{
    // An out-of-range category falls back to ListGeneral.
    FList = FLists.value(category, ListGeneral);
    FNames->clear();
    FNames->addItems(FEditor.ListNames(FList));
    // No name looks chosen, so OK stays disabled until one is picked.
    FNames->setCurrentIndex(-1);
    FOk->setEnabled(false);
}

void TParameterPicker::NameChosen(int position)
{
    // FChosen is overwritten even on refusal, so a refused name also clears an earlier valid
    // choice.
    FChosen = FEditor.ChosenCode(FIndicator, FList, position);
    if (!FChosen) {
        Notifier().ShowInfo(T("IDS_OPTION_UNAVAILABLE"));
        FOk->setEnabled(false);
        return;
    }
    FCurrent->setText(FNames->itemText(position));
    FOk->setEnabled(true);
}

bool OpenDisplayEditor(TDAXO_Info &setup, TModuleMessenger &messenger,
                       const TSavedSections &sections, bool dx3Family, QWidget *parent,
                       std::function<void()> linesChanged,
                       std::function<void(const QString &)> stepText, std::function<void()> rescan)
{
    // Returns the first slot, from 1 up, holding a display module, or 0 when there is none.
    auto firstDisplay = [&setup] {
        for (int i = 1; i <= TDAXO_Info::ModuleSlots; ++i) {
            if (IsDisplayModuleType(setup.Module(i)->FModuleType))
                return i;
        }
        return 0;
    };
    // Checked before the parent is hidden, so a set-up with no display returns without any change
    // on screen.
    if (firstDisplay() == 0)
        return false;
    // The parent (the set-up window) steps aside while the editor runs.
    const bool parentShown = parent && parent->isVisible();
    if (parentShown)
        parent->hide();
    // The bus is scanned again first: the module may have gone, or moved to another slot.
    if (rescan)
        rescan();
    // Looked up again after the rescan, since the slot may differ or the module may be gone; in
    // that case the parent is shown again.
    const int slot = firstDisplay();
    if (slot == 0) {
        if (parentShown)
            parent->show();
        return false;
    }
    TMFDInfo info;
    info.Slot = uint8_t(slot);
    info.Serial = setup.Module(slot)->FSerial;
    TDisplayModule::TFeedback feedback;
    // Gate-line feedback is set only when the globals exist. StepText is set either way.
    if (GlobalVariables)
        feedback = GateLineFeedback(GlobalVariables->SplitInfo, std::move(linesChanged));
    feedback.StepText = std::move(stepText);
    // dx3Family is passed as configItems, so only that family shows the load and save items.
    TDisplayEditorWindow window(info, messenger, sections, dx3Family, feedback, parent);
    // The window is shown only when the module was read. The result says whether it was read, not
    // whether anything was written.
    const bool read = window.ReadModule();
    if (read)
        window.exec();
    if (parentShown)
        parent->show();
    return read;
}

void TParameterPicker::reject()
{
    // An enabled OK means a valid choice is pending, so cancelling asks first. Only OK discards
    // the choice.
    if (FOk->isEnabled() && Notifier().Ask(T("IDS_WARNINGDATACHANGED"), TQuestionButtons::OkCancel,
                                           TAnswer::Cancel) != TAnswer::Ok)
        return;
    // Clears the choice before rejecting.
    FChosen.reset();
    QDialog::reject();
}
