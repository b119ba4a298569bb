#pragma once
// The display-module editor: the module's screens, target graph, lap timing, display options,
// tests and presets on six pages, read from the module before it opens, written back with
// Apply, and saved to or loaded from a settings file after the logger's own settings.
//
// A thin view over TDisplayEditor (what each control changes) and TDisplayModule (the
// module's memory); choosers and pickers are replaceable so tests drive it without dialogs.
#include "modules/DisplayEditor.h"
#include "modules/DisplayModule.h"
#include "platform/widgets/ClosingDialog.h"
#include "seams/SavedSections.h"

#include <array>
#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QTableWidget;
class QRadioButton;

class TDisplayEditorWindow : public TClosingDialog
{
    Q_OBJECT
public:
    TDisplayEditorWindow(TMFDInfo &info, TModuleMessenger &messenger,
                         const TSavedSections &sections, bool configItems,
                         TDisplayModule::TFeedback feedback = {}, QWidget *parent = nullptr);

    // Reads the module; false when a step failed (the window is then not to be shown).
    bool ReadModule();
    // Shows the settings; with reset every as-read copy takes the current value and Apply
    // goes off.
    void ShowSettings(bool reset);

    void ApplyClicked();
    void SaveConfigClicked();
    void LoadConfigClicked();
    // False when the user keeps the window for unapplied changes.
    bool CloseRequested();

    // The parameter chosen for an indicator (its code, bit 7 for a CAN entry); nothing when
    // cancelled. The default opens the picker.
    std::function<std::optional<uint8_t>(int indicator)> PickParameter;
    std::function<std::optional<QString>(const QString &current)> AskNumber;
    std::function<QString()> ChooseSaveFile;
    std::function<QString()> ChooseOpenFile;

    QAction *ApplyItem() const { return FApply; }
    QPushButton *Indicator(int indicator) const { return FIndicators[size_t(indicator)]; }
    QPushButton *TargetValue() const { return FTargetValue; }
    QPushButton *TargetMin() const { return FTargetMin; }
    QLineEdit *AccelStart() const { return FAccelStart; }
    QLineEdit *AccelEnd() const { return FAccelEnd; }
    QLineEdit *AccelDistance() const { return FAccelDistance; }
    QLineEdit *DecelStart() const { return FDecelStart; }
    QLineEdit *DecelEnd() const { return FDecelEnd; }
    QComboBox *PresetTest() const { return FPresetTest; }
    QLineEdit *PresetName() const { return FPresetName; }
    QLineEdit *BeepVelocity() const { return FBeep; }
    QTableWidget *LapGrid() const { return FLapGrid; }
    TDisplayModule &Module() { return FModule; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *ScreenPage(int firstIndicator);
    QWidget *TargetPage();
    QWidget *LapPage();
    QWidget *ConfigPage();
    QWidget *TestsPage();
    void IndicatorClicked(int indicator);
    void TargetNumberClicked(int which);
    void SpeedsEdited(bool decel);
    void DistanceEdited();
    // Any of the five test edits holds a refused entry.
    bool TestsInvalid() const;
    void PresetSelected(int index);
    void PresetEdited();
    void Changed();
    void ShowOptionTexts();
    TPresetFields PresetFieldsShown() const;

    TMFDInfo &FInfo;
    TDisplayEditor FEditor;
    TDisplayModule FModule;
    const TSavedSections &FSections;
    bool FFilling = false;
    int FPresetShown = 1;

    QAction *FApply = nullptr;
    QAction *FClearLaps = nullptr;
    QAction *FClearSplits = nullptr;
    std::array<QPushButton *, 14> FIndicators{};
    QPushButton *FTargetValue = nullptr;
    QPushButton *FTargetMin = nullptr;
    QPushButton *FBuzzer = nullptr;
    QPushButton *FSync = nullptr;
    QPushButton *FDigital = nullptr;
    QRadioButton *FSplitOn = nullptr;
    QRadioButton *FSplitOff = nullptr;
    QTableWidget *FLapGrid = nullptr;
    QSlider *FBrightness = nullptr;
    QSlider *FContrast = nullptr;
    QPushButton *FLanguage = nullptr;
    QPushButton *FParams = nullptr;
    QPushButton *FSpeedUnit = nullptr;
    QPushButton *FDistanceUnit = nullptr;
    QLineEdit *FBeep = nullptr;
    QLineEdit *FAccelStart = nullptr;
    QLineEdit *FAccelEnd = nullptr;
    QLineEdit *FAccelDistance = nullptr;
    QLineEdit *FDecelStart = nullptr;
    QLineEdit *FDecelEnd = nullptr;
    QGroupBox *FPresetGroup = nullptr;
    QComboBox *FPresetTest = nullptr;
    QLineEdit *FPresetName = nullptr;
    QLineEdit *FPresetStart = nullptr;
    QLineEdit *FPresetEnd = nullptr;
    QLineEdit *FPresetDistance = nullptr;
    QCheckBox *FPresetTrigger = nullptr;
};

class TDAXO_Info;

// The display module's button on its tab: the first display module of the set-up's slots is
// read and, when that worked, edited in the window (modal); false when there is none or the
// read failed. The Load/Save items need the DX3 set-up's logger options. The program's gate
// lines are what the split synchronisation sends and sets; `linesChanged` runs after a
// download (the shell's RefreshSplitDisplays); `stepText` shows each step of the read and
// write (the shell's progress label); `rescan` scans the module bus again once the parent is
// hidden, and the first display module is then looked for again.
bool OpenDisplayEditor(TDAXO_Info &setup, TModuleMessenger &messenger,
                       const TSavedSections &sections, bool dx3Family, QWidget *parent,
                       std::function<void()> linesChanged = {},
                       std::function<void(const QString &)> stepText = {},
                       std::function<void()> rescan = {});

// The picker of the indicators' parameters: a category, then a name of its list.
class TParameterPicker : public QDialog
{
    Q_OBJECT
public:
    TParameterPicker(const TDisplayEditor &editor, int indicator, QWidget *parent = nullptr);
    std::optional<uint8_t> Chosen() const { return FChosen; }
    // Cancel with a choice pending asks before the choice is lost.
    void reject() override;

private:
    void ShowList(int category);
    void NameChosen(int position);

    const TDisplayEditor &FEditor;
    int FIndicator;
    QList<TParamList> FLists;
    TParamList FList = ListGeneral;
    std::optional<uint8_t> FChosen;
    QLineEdit *FCurrent = nullptr;
    QComboBox *FCategory = nullptr;
    QComboBox *FNames = nullptr;
    QPushButton *FOk = nullptr;
};
