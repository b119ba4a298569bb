#pragma once
// TProductionTest: the factory's calibration of a logger's outputs, opened from the output
// dialog's "Production Test" item (CreateProductionTest in OutputWindows.h). Test sets the open
// dialog to the fixed calibration settings and applies them, enters the output test mode through
// a test window of the dialog's family (never shown), forces each ideal reading of
// "Production Test.ini", reads the analogue outputs with the bench meter (TTTi1906) and asks the
// operator for each frequency, marks every reading, and writes the calibration sheet when all
// pass. The ini, the judgement and the sheet are modules/outputs/ProductionTest.h's.
//
// Pauses and the operator's typed readings go through replaceable functions so tests run fast
// and answer without a person.
#include "modules/outputs/ProductionTest.h"
#include "modules/outputs/ui/OutputWindows.h"
#include "platform/widgets/ClosingDialog.h"

#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolBar;
class TDAXOSetupBase;
class TDAXOType;
class TDX3OPConfigTest;
class TDXS_SLOPConfigTest;
class THVCOMPort;
class THVCOMPortMenus;
class TLoggerSetup;
class TOPConfigTest_Form;
class TTTi1906;

// The output dialog the test works on, and the logger behind it.
struct TProductionTestContext {
    TOutputFamily Family = TOutputFamily::Older;
    QPointer<QWidget> Dialog;
    TLoggerSetup *Setup = nullptr;
    const TDAXOType *Type = nullptr;
    // The set-up window whose exchange Setup is; it and Dialog stay open while a test runs.
    QPointer<TDAXOSetupBase> SetupWindow = nullptr;
};

namespace ProductionTest
{
// Where "Production Test.ini" is looked for: the per-user data folder, then beside the program.
QStringList IniCandidates();
// The first candidate that exists; empty when none does.
QString FindIni();
// The folder the calibration sheets go under (a setting; by default "Calibration" in the
// per-user data folder).
QString CalibrationFolder();
// Whether this is a factory machine (the production department's flag).
bool FactoryMachine();
} // namespace ProductionTest

class TProductionTest : public TClosingDialog
{
    Q_OBJECT
public:
    // Grids in the order of the tabs.
    enum TGrid { Analogue1, Analogue2, Digital1, Digital2 };
    enum TColumn { IdealColumn, ToleranceColumn, ActualColumn };

    // `meter` is the bench meter's driver (a port of the program's own kind when null).
    TProductionTest(const TProductionTestContext &context, const TProductionTestIni &ini,
                    std::unique_ptr<TTTi1906> meter = {}, QWidget *parent = nullptr);
    ~TProductionTest() override;

    const TProductionTestContext &Context() const { return FContext; }
    TTTi1906 &Meter() { return *FMeter; }

    // The menu item's click: the dialog goes below the main window, this window beside it.
    void ShowBesideDialog();
    // The dialog's fixed calibration settings, applied; creates the family's test window.
    bool PrepareOutputs();
    // Enters the test mode of the test window PrepareOutputs created.
    void EnterTestMode();
    // Forces one output's value through the test window.
    bool ForceOutput(bool analogue, double value);
    // Leaves the test mode, frees the test window, shows the message (when any).
    void EndTest(const QString &message);
    void TestClick();
    void SaveClick();

    // Waits that keep the window alive (the event loop runs); by default for that long.
    std::function<void(int milliseconds)> Pause;
    // The operator's typed answer (caption, prompt, default); nothing when cancelled.
    std::function<std::optional<QString>(const QString &caption, const QString &prompt,
                                         const QString &defaultText)>
        InputBox;
    // The time written on the sheet.
    std::function<QDateTime()> Now;
    // A test is running (its waits run the event loop).
    bool Running() const { return FRunning; }
    // Frees the window once the running test has ended at its next wait.
    void FreeWhenDone() { FFreeWhenDone = true; }
    // Whether the last run passed every reading.
    bool Passed() const { return FPass; }
    // Which result the test window in use is (set by EnterTestMode).
    ProductionTest::TWindow Window() const { return FWindow; }

    QLineEdit *UnitType = nullptr;
    QLineEdit *SerialNumber = nullptr;
    QPushButton *Test = nullptr;
    QPushButton *Save = nullptr;
    QComboBox *Analogue = nullptr;
    QComboBox *Digital = nullptr;
    QTabWidget *PageControl1 = nullptr;
    std::array<QWidget *, 4> Tabs{};
    std::array<QTableWidget *, 4> Grids{};
    QToolBar *Toolbar = nullptr;
    QMenu *COMPortMenu = nullptr;
    QAction *CloseItem = nullptr;
    THVCOMPortMenus *PortMenus() const { return FPortMenus.get(); }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FillGrid(TGrid grid, const TProductionRequirements &requirements, int decimals,
                  int toleranceDecimals);
    bool TabVisible(TGrid grid) const;
    void ShowTab(TGrid grid);
    QString Text(const char *id) const;
    bool ConfirmMeter(QComboBox *box, const char *missingId, const char *isId);
    // One tab's rows; false when the test ended on a failure (already reported).
    bool MeasureAnalogue(int n);
    bool MeasureDigital(int n);
    void Mark(TGrid grid, int row, std::optional<double> reading, const QString &shown);
    QString ConnectPrompt(bool analogue, int n) const;
    ProductionTest::TSheet Sheet() const;

    TProductionTestContext FContext;
    std::unique_ptr<TTTi1906> FMeter;
    std::unique_ptr<THVCOMPort> FPortComponent;
    std::unique_ptr<THVCOMPortMenus> FPortMenus;
    std::array<QList<double>, 4> FIdeal;
    std::array<double, 4> FTolerance{};
    QPoint FDialogPosition;
    bool FDialogMoved = false;
    bool FComMenuBuilt = false;
    bool FPass = false;
    bool FRunning = false;
    bool FFreeWhenDone = false;
    ProductionTest::TWindow FWindow = ProductionTest::TWindow::Older;
    QPointer<TOPConfigTest_Form> FOlderTest;
    QPointer<TDX3OPConfigTest> FDX3Test;
    QPointer<TDXS_SLOPConfigTest> FSensorTest;
};

// The window of the dialogs open now; null when there is none.
TProductionTest *CurrentProductionTest();
// CreateProductionTest's work for a given logger: on a factory machine, reads the ini found by
// ProductionTest::FindIni, creates the window for the dialog and adds the item to the menu.
// Returns the window, or null when no item was added.
TProductionTest *CreateProductionTest(const TProductionTestContext &context, QWidget &menu,
                                      std::unique_ptr<TTTi1906> meter = {});
