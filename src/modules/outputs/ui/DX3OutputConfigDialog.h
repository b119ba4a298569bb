#pragma once
// "DAXO 3 -  Output Configure": the DX3 family's pulse output (as the older loggers') and its
// two analogue outputs, each a source quantity mapped onto 0 to 5 V. A thin view over
// TDX3OutputEditor; Apply refuses an output whose 5 V value is not above its 0 V value, then
// writes the pulse block, the older analogue block and both analogue records, verified.
//
// One dialog at a time; it hides the DX3 set-up window while it is shown.
#include "modules/outputs/DX3Outputs.h"

#include <QDialog>
#include <QPointer>

#include <array>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class TDAXOSetupBase;

class TDX3OPConfig : public QDialog
{
    Q_OBJECT
public:
    static TDX3OPConfig *Open(TDAXOSetupBase &setupWindow);
    static TDX3OPConfig *Current();
    ~TDX3OPConfig() override;

    // Shows the model again (at creation and after a configuration file replaced it).
    void UpdateFromSetup();
    // Apply: true when every block was written and verified.
    bool WriteSettings();

    QLineEdit *F_PPM_Edit = nullptr;
    QLineEdit *F_MaxVel_Edit = nullptr;
    QLineEdit *F_KHZ_Edit = nullptr;
    QLineEdit *F_MinSpeed_Edit = nullptr;
    std::array<QComboBox *, 2> Source_ComboBox{}; // An1_ComboBox, An2_ComboBox
    std::array<QLineEdit *, 2> At5V_Edit{};       // An15volt_Edit, An25volt_Edit
    std::array<QLineEdit *, 2> At0V_Edit{};       // An10volt_Edit, An20volt_Edit
    std::array<QLabel *, 2> At5V_Label{};         // unit labels beside the values
    std::array<QLabel *, 2> At0V_Label{};
    QAction *Test_Item = nullptr;
    QAction *Apply_Item = nullptr;
    QAction *Close_Item = nullptr;

    // Escape closes through the same question as the Close item.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    explicit TDX3OPConfig(TDAXOSetupBase &setupWindow);
    void PulsesPerMetreChanged(const QString &text);
    void MaxSpeedChanged(const QString &text);
    void PulseShown(bool accepted);
    void SourceChanged(int n, int source);
    void ValueChanged(int n, bool at5V, const QString &text);
    // Both outputs' sources and values as the editor holds them.
    void ShowAnalogue();
    void Test();

    QPointer<TDAXOSetupBase> FSetupWindow;
    TDX3OutputEditor FEditor;
    // While the analogue outputs are being shown, their edits' handlers stay quiet.
    bool FShowing = false;
};
