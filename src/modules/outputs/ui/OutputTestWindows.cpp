/*
 * Opens and runs the output test windows, keeping at most one per output family. The shared base
 * builds the toolbar (Continue, Close), a read-only warning and a hidden test panel. The first
 * Continue puts the logger into test mode and shows the panel, and each later press sends the
 * entered values. Closing takes the logger out of test mode and shows the configuration dialog
 * again. Exchange, HoldClose and WayOut share FWaiting and FCloseHeld, so a close asked for while
 * a logger exchange runs is held and carried out only when that exchange ends.
 */
#include "modules/outputs/ui/OutputTestWindows.h"

#include "core/model/GlobalVariables.h"
#include "platform/Notifier.h"
#include "platform/NumberFormat.h"
#include "platform/widgets/NumericalEdit.h"
#include "setup/LoggerSetup.h"
#include "setup/ui/DAXOSetupBase.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

// Warnings about test requests that cannot be served go to this category.
Q_LOGGING_CATEGORY(lcOutputTest, "outputs.test")

namespace
{
// The style sheet for an entry the test refuses; MarkRed clears it again with an empty style
// sheet.
constexpr const char *RedStyle = "background: #ff0000;";

// One window per family; each QPointer turns null when its window deletes itself after closing, so
// the next request builds a fresh window.
QPointer<TOPConfigTest_Form> g_older;
QPointer<TDX3OPConfigTest> g_dx3;
QPointer<TDXS_SLOPConfigTest> g_sensor;

// The program's units when the globals exist, otherwise a default-constructed set that lives for
// the whole run.
const TUnitsOfMeasurement &CurrentUnits()
{
    static const TUnitsOfMeasurement defaults;
    return GlobalVariables ? GlobalVariables->UnitsOfMeasurement : defaults;
}

// A number as the user types it, with the program's decimal separator.
QString NumberText(double value)
{
    return FormatGeneral(value);
}

// Builds a window only when none is alive. Otherwise the existing window is raised and activated
// as it stands, keeping the request and set-up it was built with.
template <class T>
QWidget *ShowOrCreate(QPointer<T> &current, const TOutputTestRequest &request, TLoggerSetup &setup)
{
    if (!current)
        current = new T(request, setup);
    current->show();
    current->raise();
    current->activateWindow();
    return current.data();
}
} // namespace

// A request without a set-up window opens nothing, since the window needs that window's logger
// set-up.
void InstallOutputTestWindows()
{
    SetOutputTestOpener([](const TOutputTestRequest &request) {
        if (request.SetupWindow)
            OpenOutputTestWindow(request, request.SetupWindow->Setup());
    });
}

// Returns the shown window, or nullptr when the request gets no test window.
QWidget *OpenOutputTestWindow(const TOutputTestRequest &request, TLoggerSetup &setup)
{
    switch (request.Family) {
    case TOutputFamily::Older:
        return ShowOrCreate(g_older, request, setup);
    case TOutputFamily::DX3:
        return ShowOrCreate(g_dx3, request, setup);
    case TOutputFamily::SpeedSensor:
        // A module's outputs are configured without a test: its dialog offers no Test item.
        if (request.ModuleSlot != 0) {
            qCWarning(lcOutputTest)
                << "no output test for the module in slot" << request.ModuleSlot;
            return nullptr;
        }
        return ShowOrCreate(g_sensor, request, setup);
    }
    // Reached only by a family value outside the three handled above.
    return nullptr;
}

// --- Shared ---------------------------------------------------------------------------------

TOutputTestWindow::TOutputTestWindow(const TOutputTestRequest &request, TLoggerSetup &setup,
                                     const char *warningId, const char *continueName,
                                     const char *closeName)
    : FSetup(setup), FLink(setup.Comms(), setup.Link()), FDialog(request.Dialog)
{
    // The window deletes itself once closed, which clears its family's global pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(OutputTestText("IDS_OUTPUTTEST"));
    auto *layout = new QVBoxLayout(this);
    FToolbar = new QToolBar(this);
    FToolbar->setObjectName(QStringLiteral("TBToolbar1"));
    FContinue = FToolbar->addAction(style()->standardIcon(QStyle::SP_ArrowForward),
                                    OutputTestText("IDS_CONTINUE"));
    FContinue->setObjectName(QLatin1String(continueName));
    FClose = FToolbar->addAction(style()->standardIcon(QStyle::SP_DialogCloseButton),
                                 OutputTestText("IDS_CLOSE"));
    FClose->setObjectName(QLatin1String(closeName));
    layout->addWidget(FToolbar);

    FWarning = new QGroupBox(OutputTestText("IDS_WARNING"), this);
    FWarning->setObjectName(QStringLiteral("Warning_Panel"));
    auto *warningLayout = new QVBoxLayout(FWarning);
    FMemo = new QPlainTextEdit(FWarning);
    FMemo->setObjectName(QStringLiteral("Memo1"));
    FMemo->setReadOnly(true);
    QString text = OutputTestText(warningId);
    // Only the text before the first line break is changed; everything from the break onwards is
    // appended unchanged.
    if (FLink.Edition() == 3) {
        // The QOR Box edition names its own logger in the first line.
        const qsizetype end = text.indexOf(QLatin1Char('\n'));
        text = text.left(end).replace(QStringLiteral("DAXO"), QStringLiteral("QOR Box")) +
               text.mid(end);
    }
    FMemo->setPlainText(text);
    warningLayout->addWidget(FMemo);
    layout->addWidget(FWarning);

    // Stays hidden until the logger is in test mode; each subclass fills it through TestPanel().
    FTestPanel = new QWidget(this);
    FTestPanel->setObjectName(QStringLiteral("Test_Panel"));
    FTestPanel->hide();
    layout->addWidget(FTestPanel);
}

TOutputTestWindow::~TOutputTestWindow() = default;

// After this call Testing() is true, so the next Continue sends values instead of entering test
// mode again; the item's text and icon change to Apply to match.
void TOutputTestWindow::ShowTestPanel()
{
    FTesting = true;
    FWarning->hide();
    FTestPanel->show();
    FContinue->setText(OutputTestText("IDS_APPLY"));
    FContinue->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
}

void TOutputTestWindow::SetContinueEnabled(bool enabled)
{
    FContinue->setEnabled(enabled);
}

void TOutputTestWindow::MarkRed(QLineEdit *edit, bool red)
{
    edit->setStyleSheet(red ? QLatin1String(RedStyle) : QString());
}

// Shows the configuration dialog hidden by showEvent, but only when FDialog is set.
void TOutputTestWindow::RestoreDialog()
{
    if (FDialog)
        FDialog->show();
}

// Returns true only when the work ran and no close waited on it. The result says nothing about
// whether the logger accepted the exchange. False means the call was refused as a repeat, or that
// a held close was carried out, and in either case the caller must stop.
bool TOutputTestWindow::Exchange(const std::function<void()> &work)
{
    // A second Continue or Apply inside the first one's wait would start an exchange the
    // command layer refuses, and report the refusal as the logger's failure.
    if (FWaiting)
        return false;
    FWaiting = true;
    work();
    FWaiting = false;
    if (!FCloseHeld)
        return true;
    FCloseHeld = false;
    CloseClicked();
    return false;
}

// Used on the way out: closes asked for during the work are held and then dropped, because the
// window is already closing.
void TOutputTestWindow::WayOut(const std::function<void()> &work)
{
    FWaiting = true;
    work();
    FWaiting = false;
    FCloseHeld = false;
}

// While an exchange runs, the close is remembered for Exchange to carry out afterwards, and true
// tells the caller to stop for now.
bool TOutputTestWindow::HoldClose()
{
    if (FWaiting)
        FCloseHeld = true;
    return FWaiting;
}

// The configuration dialog stays hidden for as long as this window is shown.
void TOutputTestWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (FDialog)
        FDialog->hide();
}

// --- Older loggers --------------------------------------------------------------------------

TOPConfigTest_Form::TOPConfigTest_Form(const TOutputTestRequest &request, TLoggerSetup &setup,
                                       QWidget *parent)
    : TOutputTestWindow(request, setup, "IDS_OLDERWARNING", "Apply_Button", "TBItem1"), FTest(FLink)
{
    // CustomizeWindowHint with no close-button hint leaves the frame without a close button, so
    // only the Close item can end the test.
    setParent(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    setObjectName(QStringLiteral("OPConfigTest_Form"));
    auto *grid = new QGridLayout(TestPanel());
    grid->addWidget(new QLabel(OutputTestText("IDS_VELOCITYREQUIRED"), TestPanel()), 0, 0);
    Edit1 = new TNumericalEdit(TestPanel());
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->SetAllowNegative(false);
    grid->addWidget(Edit1, 0, 1);
    Units_Label = new QLabel(TestPanel());
    Units_Label->setObjectName(QStringLiteral("Units_Label"));
    grid->addWidget(Units_Label, 0, 2);
    auto *units = new QGroupBox(OutputTestText("IDS_UNITS"), TestPanel());
    units->setObjectName(QStringLiteral("Units_RadioGroup"));
    auto *unitsLayout = new QVBoxLayout(units);
    auto *group = new QButtonGroup(units);
    // The button ids 0, 1 and 2 are the unit numbers that SelectUnit, UnitsClick and
    // OutputTest::ConvertSpeed use.
    const char *ids[] = {"IDS_KMH", "IDS_MPH", "IDS_KNOTS"};
    for (int i = 0; i < 3; ++i) {
        Units[size_t(i)] = new QRadioButton(OutputTestText(ids[i]), units);
        group->addButton(Units[size_t(i)], i);
        unitsLayout->addWidget(Units[size_t(i)]);
    }
    grid->addWidget(units, 1, 0, 1, 3);
    Units[0]->setChecked(true);
    Units_Label->setText(Units[0]->text());
    // Starts at zero written with the program's separator, for example "0.0" or "0,0".
    Edit1->setText(QStringLiteral("0") + QLatin1Char(DecimalSeparator()) + QLatin1Char('0'));

    connect(group, &QButtonGroup::idClicked, this, &TOPConfigTest_Form::UnitsClick);
    connect(Edit1, &QLineEdit::textChanged, this, &TOPConfigTest_Form::Edit1Change);
    connect(Edit1, &QLineEdit::returnPressed, FContinue, &QAction::trigger);
    connect(FContinue, &QAction::triggered, this, &TOPConfigTest_Form::ContinueClicked);
    connect(FClose, &QAction::triggered, this, &TOPConfigTest_Form::CloseClicked);
}

TOPConfigTest_Form::~TOPConfigTest_Form() = default;

TOPConfigTest_Form *TOPConfigTest_Form::Current()
{
    return g_older.data();
}

// Out-of-range units are ignored. setChecked does not emit idClicked, so UnitsClick is called
// directly to convert the value and update the label.
void TOPConfigTest_Form::SelectUnit(int unit)
{
    if (unit < 0 || unit > 2)
        return;
    Units[size_t(unit)]->setChecked(true);
    UnitsClick(unit);
}

// The first press enters test mode, then resets the unit to km/h and the speed to zero. Later
// presses send the speed. An Exchange returning false leaves everything untouched.
void TOPConfigTest_Form::ContinueClicked()
{
    if (!Testing()) {
        // The test panel comes up even when the logger did not take the mode: its own
        // message has told the user.
        if (!Exchange([this] { EnterTestMode(); }))
            return;
        ShowTestPanel();
        SelectUnit(OutputTest::Kmh);
        Edit1->setText(QStringLiteral("0") + QLatin1Char(DecimalSeparator()) + QLatin1Char('0'));
    } else if (!Exchange([this] { SendVelocity(); })) {
        return;
    }
    Edit1->setFocus();
}

// Validates the text in the checked unit, falling back to FUnit when no button is checked, and
// turns the edit red when the test refuses it.
void TOPConfigTest_Form::Edit1Change()
{
    int selected = FUnit;
    for (int i = 0; i < 3; ++i) {
        if (Units[size_t(i)]->isChecked())
            selected = i;
    }
    MarkRed(Edit1, !FTest.SetVelocityText(Edit1->text(), selected));
}

// Converts the typed value from the previous unit FUnit to the new one before FUnit is updated;
// swapping these steps would make the conversion a no-op. Text that does not parse is left as it
// is.
void TOPConfigTest_Form::UnitsClick(int unit)
{
    Units_Label->setText(Units[size_t(unit)]->text());
    if (const auto value = ParseDouble(QStringView(Edit1->text()).trimmed()))
        Edit1->setText(NumberText(OutputTest::ConvertSpeed(*value, FUnit, unit)));
    FUnit = unit;
}

// The caption shows the window is closing even while the close is held. FClosing is set only after
// the logger has left test mode, and closeEvent refuses every close without it.
void TOPConfigTest_Form::CloseClicked()
{
    setWindowTitle(OutputTestText("IDS_CLOSING"));
    if (HoldClose())
        return;
    WayOut([this] { LeaveTestMode(); });
    FClosing = true;
    close();
}

void TOPConfigTest_Form::closeEvent(QCloseEvent *event)
{
    // Only the Close item ends the test: it takes the logger out of the test mode first.
    if (!FClosing) {
        event->ignore();
        return;
    }
    // The configuration dialog comes back only on a close that is accepted.
    RestoreDialog();
    event->accept();
}

// --- DX3 loggers ----------------------------------------------------------------------------

TDX3OPConfigTest::TDX3OPConfigTest(const TOutputTestRequest &request, TLoggerSetup &setup,
                                   QWidget *parent)
    : TOutputTestWindow(request, setup, "IDS_DX3WARNING", "Apply_Item", "TBItem1"),
      FTest(FLink, setup.Info.FSetupTabInfo, CurrentUnits())
{
    setParent(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    setObjectName(QStringLiteral("DX3OPConfigTest"));
    auto *grid = new QGridLayout(TestPanel());
    grid->addWidget(new QLabel(OutputTestText("IDS_VALUEREQUIRED"), TestPanel()), 0, 0);
    Edit1 = new TNumericalEdit(TestPanel());
    Edit1->setObjectName(QStringLiteral("Edit1"));
    grid->addWidget(Edit1, 0, 1);
    connect(Edit1, &QLineEdit::returnPressed, FContinue, &QAction::trigger);
    connect(FContinue, &QAction::triggered, this, &TDX3OPConfigTest::ContinueClicked);
    connect(FClose, &QAction::triggered, this, &TDX3OPConfigTest::CloseClicked);
}

TDX3OPConfigTest::~TDX3OPConfigTest() = default;

TDX3OPConfigTest *TDX3OPConfigTest::Current()
{
    return g_dx3.data();
}

QString TDX3OPConfigTest::Edit1Text() const
{
    return Edit1->text();
}

// Unlike the older loggers' form, a failure to enter test mode shows an edition-specific error and
// keeps the warning shown; the panel appears only once the logger has answered.
void TDX3OPConfigTest::ContinueClicked()
{
    if (Testing()) {
        Exchange([this] { SendValue(); });
        return;
    }
    bool entered = false;
    if (!Exchange([this, &entered] { entered = EnterTestMode(); }))
        return;
    if (!entered) {
        Notifier().ShowError(
            OutputTestText(FLink.Edition() == 3 ? "IDS_QORNORESPONSE" : "IDS_NORESPONSE"));
        return;
    }
    ShowTestPanel();
    Edit1->setText(QStringLiteral("0") + QLatin1Char(DecimalSeparator()) + QLatin1Char('0'));
    Edit1->setFocus();
}

// Stops the messages and resets the forced value here; closeEvent then takes the logger out of
// test mode, so the three steps always run in this order.
void TDX3OPConfigTest::CloseClicked()
{
    if (HoldClose())
        return;
    WayOut([this] {
        StopMessages();
        FTest.ResetForcedValue();
    });
    FClosing = true;
    close();
}

// Accepts only closes started by CloseClicked, and leaves test mode before the dialog is restored.
void TDX3OPConfigTest::closeEvent(QCloseEvent *event)
{
    if (!FClosing) {
        event->ignore();
        return;
    }
    WayOut([this] { LeaveTestMode(); });
    RestoreDialog();
    event->accept();
}

// --- SX/SL units ----------------------------------------------------------------------------

TDXS_SLOPConfigTest::TDXS_SLOPConfigTest(const TOutputTestRequest &request, TLoggerSetup &setup,
                                         QWidget *parent)
    : TOutputTestWindow(request, setup, "IDS_SENSORWARNING", "Continue_Item", "Close_Item"),
      FTest(FLink, setup.Info.FSetupTabInfo, CurrentUnits())
{
    // A plain window keeps its system close button; every close, by either route, passes through
    // closeEvent.
    setParent(parent, Qt::Window);
    setObjectName(QStringLiteral("DXS_SLOPConfigTest"));
    auto *grid = new QGridLayout(TestPanel());
    const char *rows[] = {"IDS_FREQUENCY1", "IDS_FREQUENCY2", "IDS_ANALOGUE1", "IDS_ANALOGUE2"};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(OutputTestText(rows[i]), TestPanel()), i, 0);
        // The request's caption names the quantity each output shows, falling back to the row's
        // own text. ValChange couples rows whose captions are equal.
        Channel[size_t(i)] =
            new QLabel(i < request.Captions.size() ? request.Captions[i] : OutputTestText(rows[i]),
                       TestPanel());
        Channel[size_t(i)]->setObjectName(QStringLiteral("Channel%1").arg(i + 1));
        grid->addWidget(Channel[size_t(i)], i, 1);
        auto *edit = new TNumericalEdit(TestPanel());
        edit->setObjectName(QStringLiteral("Val%1").arg(i + 1));
        // Whole numbers only; the edit refuses a decimal separator.
        edit->SetAllowDecimalSeparator(false);
        edit->setText(QStringLiteral("0"));
        grid->addWidget(edit, i, 2);
        Val[size_t(i)] = edit;
        connect(edit, &QLineEdit::textChanged, this, [this, i] { ValChange(i); });
        connect(edit, &QLineEdit::returnPressed, FContinue, &QAction::trigger);
    }
    FStatus = new QStatusBar(this);
    StatusWait = new QLabel(FStatus);
    StatusWait->setFixedWidth(200);
    StatusText = new QLabel(FStatus);
    StatusText->setMinimumWidth(50);
    FStatus->addWidget(StatusWait);
    FStatus->addWidget(StatusText, 1);
    layout()->addWidget(FStatus);
    connect(FContinue, &QAction::triggered, this, &TDXS_SLOPConfigTest::ContinueClicked);
    // The Close item simply closes; holding the close and leaving test mode both happen in
    // closeEvent.
    connect(FClose, &QAction::triggered, this, &QWidget::close);
}

TDXS_SLOPConfigTest::~TDXS_SLOPConfigTest() = default;

TDXS_SLOPConfigTest *TDXS_SLOPConfigTest::Current()
{
    return g_sensor.data();
}

// An empty text clears both labels; any other text also shows the wait label beside it.
void TDXS_SLOPConfigTest::ShowStatus(const QString &text)
{
    StatusWait->setText(text.isEmpty() ? QString() : OutputTestText("IDS_WAIT"));
    StatusText->setText(text);
}

// The toolbar is disabled while the logger switches, and the status bar says what is happening.
bool TDXS_SLOPConfigTest::EnterTestMode()
{
    ShowStatus(OutputTestText("IDS_ENABLEGPS"));
    FToolbar->setEnabled(false);
    const bool entered = FTest.EnterTestMode();
    FToolbar->setEnabled(true);
    ShowStatus(QString());
    return entered;
}

void TDXS_SLOPConfigTest::LeaveTestMode()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ShowStatus(OutputTestText("IDS_DISABLEGPS"));
    FToolbar->setEnabled(false);
    FTest.LeaveTestMode();
    FToolbar->setEnabled(true);
    ShowStatus(QString());
    QApplication::restoreOverrideCursor();
}

// Each entry is read as an integer first, then as a decimal, else as 0: "12" gives 12 and "" gives
// 0. Continue stays disabled after sending until an entry changes.
bool TDXS_SLOPConfigTest::SendValues()
{
    std::array<double, 4> values{};
    // The user types whole numbers; the production test forces fractions (a frequency's speed).
    for (size_t i = 0; i < values.size(); ++i) {
        const QString text = Val[i]->text();
        if (const auto whole = TNumericalEdit::ParseInteger(text))
            values[i] = *whole;
        else
            values[i] = ParseDouble(QStringView(text).trimmed()).value_or(0.0);
    }
    const bool written = FTest.SendValues(values);
    SetContinueEnabled(false);
    return written;
}

// If test mode was not entered, the window stays on the warning with no message of its own here.
void TDXS_SLOPConfigTest::ContinueClicked()
{
    if (Testing()) {
        Exchange([this] { SendValues(); });
        return;
    }
    bool entered = false;
    if (!Exchange([this, &entered] { entered = EnterTestMode(); }) || !entered)
        return;
    ShowTestPanel();
    // Nothing is sent until a value has been typed.
    SetContinueEnabled(false);
}

// FCopying stops the copies from spreading further. For example, if rows 1 and 3 share a caption,
// typing 50 in row 1 sets row 3 to 50, and row 3's own change then only re-enables Continue.
void TDXS_SLOPConfigTest::ValChange(int index)
{
    SetContinueEnabled(true);
    if (FCopying)
        return;
    // Outputs that show the same quantity are forced together.
    FCopying = true;
    for (size_t i = 0; i < Val.size(); ++i) {
        if (int(i) != index && Channel[i]->text() == Channel[size_t(index)]->text())
            Val[i]->setText(Val[size_t(index)]->text());
    }
    FCopying = false;
}

// A close during an exchange is ignored now; Exchange carries out the held close once the exchange
// ends.
void TDXS_SLOPConfigTest::closeEvent(QCloseEvent *event)
{
    if (HoldClose()) {
        event->ignore();
        return;
    }
    WayOut([this] { LeaveTestMode(); });
    RestoreDialog();
    event->accept();
}
