#pragma once
// The SX/SL units' output dialog ("Output Configure"): both pulse outputs and both analogue
// outputs, of a unit set up over the serial link (opened from its set-up window) or of a
// module that carries the same hardware (opened from the module's grid). One dialog at a
// time; it hides the set-up window while it is shown and shows it again when it closes.
//
// The dialog is a view of TSpeedSensorOutputEditor, which holds the working copy and does
// the arithmetic and the checks; TSpeedSensorDeviceOutputs and TSpeedSensorModuleMemory move
// the outputs. Showing the dialog (again, after its test window) reads the outputs afresh.
#include <QDialog>

#include <array>
#include <memory>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class TDAXOSetupBase;
class TNumericalEdit;
class TSpeedSensorOutputEditor;

// Registers the dialog's openers: the set-up window's "Output Configure" for the SX/SL units
// and the output row of the grids of modules with outputs.
void InstallSpeedSensorOutputDialog();

class TDXS_SLOPConfig : public QDialog
{
    Q_OBJECT
public:
    // moduleSlot 0: the unit the set-up window belongs to; 1..16 the module in that slot.
    TDXS_SLOPConfig(TDAXOSetupBase &window, int moduleSlot);
    ~TDXS_SLOPConfig() override;

    // Caption, version and the source lists, from the unit or module.
    void Initialise();
    // Fills the fields from the outputs; readDevice reads a unit's outputs again first (a
    // module's are always read). True when the outputs need writing.
    bool LoadSettings(bool readDevice);

    bool ModuleMode() const { return FSlot > 0; }
    int ModuleSlot() const { return FSlot; }
    const TSpeedSensorOutputEditor &Editor() const { return *FEditor; }
    TDAXOSetupBase &SetupWindow() const { return FWindow; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct TFrequencyControls {
        QComboBox *Source = nullptr;
        TNumericalEdit *PulsesPerMetre = nullptr;
        QLabel *PulsesPerMetreLabel = nullptr;
        QLabel *MaxLabel = nullptr;
        TNumericalEdit *MaxValue = nullptr;
        TNumericalEdit *MaxFrequency = nullptr;
        TNumericalEdit *MinValue = nullptr;
        QLabel *MinUnits = nullptr;
        QLabel *FrequencyUnits = nullptr;
    };
    struct TAnalogueControls {
        QComboBox *Source = nullptr;
        TNumericalEdit *AtPlus5V = nullptr;
        QLabel *AtPlus5VUnits = nullptr;
        TNumericalEdit *Second = nullptr;
        QLabel *SecondLabel = nullptr;
        QLabel *SecondUnits = nullptr;
    };

    QGroupBox *BuildFrequencyGroup(int n);
    QGroupBox *BuildAnalogueGroup(int n);
    QString UnitText(int source) const;
    void ShowFrequencySource(int n);
    // all: also the field that has the focus (the user is not typing into it).
    void ShowFrequencyTexts(int n, bool all = false);
    void ShowFrequencyColours();
    void ShowAnalogueSource(int n);
    void OnFrequencySource(int n, int index);
    void OnAnalogueSource(int n, int index);
    void OnFrequencyEdited(int n, int field, const QString &text);
    void Apply();
    void Test();
    bool Write();

    TDAXOSetupBase &FWindow;
    int FSlot;
    std::unique_ptr<TSpeedSensorOutputEditor> FEditor;
    std::array<TFrequencyControls, 2> FFrequency;
    std::array<TAnalogueControls, 2> FAnalogue;
    std::array<QGroupBox *, 4> FGroups{};
    QAction *FTestItem = nullptr;
    QAction *FApplyItem = nullptr;
    QAction *FCloseItem = nullptr;
};

// The open dialog, null when none.
TDXS_SLOPConfig *SpeedSensorOutputDialog();
// Opens the dialog for the unit (slot 0) or a module, or raises it when it is open for the
// same; one open for anything else closes first.
TDXS_SLOPConfig *OpenSpeedSensorOutputDialog(TDAXOSetupBase &window, int moduleSlot);
