#pragma once
// "DAXO 3 -  Output Configure": the DX3 family's pulse output (as the older loggers') and its
// two analogue outputs, each a source quantity mapped onto 0 to 5 V. A thin view over
// TDX3OutputEditor; Apply refuses an output whose 5 V value is not above its 0 V value, then
// writes the pulse block, the older analogue block and both analogue records, verified.
//
// One dialog at a time; it hides the DX3 set-up window while it is shown.
#include "modules/outputs/DX3Outputs.h"
#include "modules/outputs/ui/OutputConfigDialog.h"

#include <QDialog>
#include <QPointer>

#include <array>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class TDAXOSetupBase;

class TDX3OPConfig : public TOutputConfigDialog
{
    Q_OBJECT
public:
    static TDX3OPConfig *Open(TDAXOSetupBase &setupWindow);
    static TDX3OPConfig *Current();
    ~TDX3OPConfig() override;

    void UpdateFromSetup() override;
    // Apply: true when every block was written and verified.
    bool WriteSettings() override;

    std::array<QComboBox *, 2> Source_ComboBox{}; // An1_ComboBox, An2_ComboBox
    std::array<QLineEdit *, 2> At5V_Edit{};       // An15volt_Edit, An25volt_Edit
    std::array<QLineEdit *, 2> At0V_Edit{};       // An10volt_Edit, An20volt_Edit
    std::array<QLabel *, 2> At5V_Label{};         // unit labels beside the values
    std::array<QLabel *, 2> At0V_Label{};

protected:
    bool SetPulsesPerMetre(QStringView text) override { return FEditor.SetPulsesPerMetre(text); }
    bool SetMaxSpeed(QStringView text) override { return FEditor.SetMaxSpeed(text); }
    const TPulseOutputEditor &Pulse() const override { return FEditor.Pulse(); }
    bool CanApply() const override { return FEditor.CanApply(); }

private:
    explicit TDX3OPConfig(TDAXOSetupBase &setupWindow);
    void SourceChanged(int n, int source);
    void ValueChanged(int n, bool at5V, const QString &text);
    // Both outputs' sources and values as the editor holds them.
    void ShowAnalogue();

    TDX3OutputEditor FEditor;
    // While the analogue outputs are being shown, their edits' handlers stay quiet.
    bool FShowing = false;
};
