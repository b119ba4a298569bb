#pragma once
// The output test windows: each output dialog's Test item opens the one of its family, which
// warns first, enters the logger's output test mode on Continue, forces the typed values on each
// Apply and leaves the test mode when it closes. The dialog that opened it stays hidden
// meanwhile. The windows are views over the test modes of modules/outputs/OutputTestModes.h;
// the production test calls those routines without showing a window.
//
// One window of each kind at a time (Current()); a window frees itself when closed. Its own
// exchanges with the logger (Continue, Apply, the way out) let window messages run while they
// wait; a close asked for meanwhile is held and carried out once the exchange is back.
#include "modules/outputs/OutputTestModes.h"
#include "modules/outputs/ui/OutputWindows.h"

#include <QDialog>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QStatusBar;
class QToolBar;
class TLoggerSetup;
class TNumericalEdit;

// Registers the test windows' opener with the output dialogs (at start-up).
void InstallOutputTestWindows();

// Opens the request's test window on a set-up exchange (by default the request's set-up
// window's); null when the request cannot be served (a module's outputs are configured
// without a test window).
QWidget *OpenOutputTestWindow(const TOutputTestRequest &request, TLoggerSetup &setup);

// What the three windows share: the warning first, the Continue item that becomes Apply, the
// dialog hidden while open.
class TOutputTestWindow : public QDialog
{
    Q_OBJECT
public:
    ~TOutputTestWindow() override;
    // True once Continue has switched to the test panel.
    bool Testing() const { return FTesting; }

protected:
    TOutputTestWindow(const TOutputTestRequest &request, TLoggerSetup &setup, const char *warningId,
                      const char *continueName, const char *closeName);
    // The test panel's controls go into this layout.
    QWidget *TestPanel() const { return FTestPanel; }
    void ShowTestPanel();
    void SetContinueEnabled(bool enabled);
    static void MarkRed(QLineEdit *edit, bool red);
    void RestoreDialog();

    // Runs one of the window's exchanges with the logger. A close asked for while it waits is
    // held until it is back, then carried out (CloseClicked): freed inside the wait, the window
    // would be used after it is gone, and its leave commands would be refused while the other
    // exchange still waits for its reply. Nothing runs while another exchange waits (a second
    // Continue or Apply is ignored). False when the caller stops there: nothing ran, or the
    // window closed.
    bool Exchange(const std::function<void()> &work);
    // The way out of the test mode, run as an exchange; a close asked for meanwhile is this one.
    void WayOut(const std::function<void()> &work);
    // True (and the close held) while an exchange waits.
    bool HoldClose();
    // What the Close item does: leaves the test mode and closes the window.
    virtual void CloseClicked() = 0;

    void showEvent(QShowEvent *event) override;
    // Escape closes like the close box, so the test mode is always left on the way out.
    void reject() override { close(); }

    TLoggerSetup &FSetup;
    TCommsOutputTestLink FLink;
    QPointer<QWidget> FDialog;
    QToolBar *FToolbar = nullptr;
    QAction *FContinue = nullptr;
    QAction *FClose = nullptr;
    QGroupBox *FWarning = nullptr;
    QPlainTextEdit *FMemo = nullptr;
    QStatusBar *FStatus = nullptr;

private:
    QWidget *FTestPanel = nullptr;
    bool FTesting = false;
    bool FWaiting = false;
    bool FCloseHeld = false;
};

// Older loggers: the speed that drives both outputs.
class TOPConfigTest_Form : public TOutputTestWindow
{
    Q_OBJECT
public:
    TOPConfigTest_Form(const TOutputTestRequest &request, TLoggerSetup &setup,
                       QWidget *parent = nullptr);
    ~TOPConfigTest_Form() override;
    static TOPConfigTest_Form *Current();

    // The routines the production test calls.
    bool EnterTestMode() { return FTest.EnterTestMode(); }
    void LeaveTestMode() { FTest.LeaveTestMode(); }
    bool SendVelocity() { return FTest.SendVelocity(); }
    // Selects a unit (0 km/h, 1 mph, 2 knots) as a click on it would.
    void SelectUnit(int unit);
    uint16_t ForcedVelocity() const { return FTest.ForcedVelocity(); }

    TNumericalEdit *Edit1 = nullptr;
    QLabel *Units_Label = nullptr;
    std::array<QRadioButton *, 3> Units{};

protected:
    void CloseClicked() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void ContinueClicked();
    void Edit1Change();
    void UnitsClick(int unit);

    TOlderOutputTest FTest;
    int FUnit = OutputTest::Kmh;
    bool FClosing = false;
};

// DX3 loggers: the debug velocity and analogue output 1's source value.
class TDX3OPConfigTest : public TOutputTestWindow
{
    Q_OBJECT
public:
    TDX3OPConfigTest(const TOutputTestRequest &request, TLoggerSetup &setup,
                     QWidget *parent = nullptr);
    ~TDX3OPConfigTest() override;
    static TDX3OPConfigTest *Current();

    // The routines the production test calls.
    bool EnterTestMode() { return FTest.EnterTestMode(); }
    void StopMessages() { FTest.StopMessages(); }
    bool SendValue() { return FTest.SendValue(Edit1Text()); }
    void LeaveTestMode() { FTest.LeaveTestMode(); }
    // The units Edit1 is read in.
    const TUnitsOfMeasurement &Units() const { return FTest.Units(); }

    TNumericalEdit *Edit1 = nullptr;

protected:
    void CloseClicked() override;
    void closeEvent(QCloseEvent *event) override;

private:
    QString Edit1Text() const;
    void ContinueClicked();

    TDX3OutputTest FTest;
    bool FClosing = false;
};

// SX/SL units: the two pulse and two analogue outputs, each forced on its own.
class TDXS_SLOPConfigTest : public TOutputTestWindow
{
    Q_OBJECT
public:
    TDXS_SLOPConfigTest(const TOutputTestRequest &request, TLoggerSetup &setup,
                        QWidget *parent = nullptr);
    ~TDXS_SLOPConfigTest() override;
    static TDXS_SLOPConfigTest *Current();

    // The routines the production test calls.
    bool EnterTestMode();
    void LeaveTestMode();
    bool SendValues();
    // A non-empty text shows "Please wait..." and the text; empty clears both panels.
    void ShowStatus(const QString &text);
    // The units a speed in the value edits is read in.
    const TUnitsOfMeasurement &Units() const { return FTest.Units(); }

    // Pulse 1, pulse 2, analogue 1, analogue 2.
    std::array<QLabel *, 4> Channel{};
    std::array<TNumericalEdit *, 4> Val{};
    QLabel *StatusWait = nullptr;
    QLabel *StatusText = nullptr;

protected:
    // The Close item and the title bar's close are one.
    void CloseClicked() override { close(); }
    void closeEvent(QCloseEvent *event) override;

private:
    void ContinueClicked();
    void ValChange(int index);

    TSpeedSensorOutputTest FTest;
    bool FCopying = false;
};
