// The production-test window over the simulated logger and the simulated bench meter: the open
// output dialog (a stand-in carrying the real dialogs' control names) is set to the calibration
// settings and applied, the test mode is entered, every ideal reading is forced and read (the
// analogue ones by the meter over its own pseudo-terminal, chosen in the window's COM Port menu;
// the frequencies typed by the operator, here answered from the simulator), and a passing unit
// gets its calibration sheet while a failing one gets "Calibration FAILED" and no sheet.
#include "../../../../setup/integration/ExchangeFixture.h"
#include "../../SingleBytes.h"

#include "MultimeterSim.h"
#include "OutputWireBytes.h"
#include "core/model/GlobalVariables.h"
#include "core/model/HardwareTypes.h"
#include "core/settings/RegistryRoutines.h"
#include "core/settings/SettingsSections.h"
#include "link/ui/HVCOMPortMenus.h"
#include "modules/outputs/ui/MultimeterDriver.h"
#include "modules/outputs/ui/OutputTestWindows.h"
#include "modules/outputs/ui/ProductionTestWindow.h"
#include "platform/Notifier.h"
#include "platform/widgets/NumericalEdit.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>

#include <cmath>
#include <cstring>

namespace
{
// The dialogs' controls the window sets, as the output dialogs name them.
struct TControl {
    // Object name of the dialog control that the production-test window looks up.
    const char *Name;
    // The text that control must hold once the window has prepared the outputs, such as "400" or a
    // combo box entry like "Speed".
    const char *Expected;
};
// The older family's three edits. Each constructor below fills its edits with "1", so every entry
// here differs from the start and has to be changed.
const QList<TControl> kOlderEdits = {
    {"F_PPM_Edit", "400"}, {"F_MaxVel_Edit", "400"}, {"A_MaxVel_Edit", "400"}};
// The DX3 family's edits, including the pairs that set an analogue output's span, written as text
// exactly as the window is expected to leave them.
const QList<TControl> kDX3Edits = {{"F_PPM_Edit", "400"},    {"F_MaxVel_Edit", "400"},
                                   {"An15volt_Edit", "400"}, {"An10volt_Edit", "0"},
                                   {"An25volt_Edit", "400"}, {"An20volt_Edit", "0"}};
// The speed sensor's pulse and analogue settings for both outputs. The negative span end is
// expected as the text "-180".
const QList<TControl> kSensorEdits = {{"PPM1", "400"},    {"PPM2", "400"},  {"MaxVel1", "400"},
                                      {"MaxVel2", "400"}, {"_5VA1", "180"}, {"_5VA2", "180"},
                                      {"_0VA1", "-180"},  {"_0VA2", "-180"}};
// Combo boxes only the speed sensor dialog has. Each expected text must be one of the items added
// in TFakeDialog's constructor.
const QList<TControl> kSensorSources = {{"SourceFreq1", "Speed"},
                                        {"SourceFreq2", "Speed"},
                                        {"SourceAnalogue1", "Slip Angle"},
                                        {"SourceAnalogue2", "Slip Angle"}};
// The unit labels of those sources, as the dialog shows them once they are chosen.
const QList<TControl> kSensorUnits = {{"FreqUnits1", "km/h"},
                                      {"FreqUnits2", "km/h"},
                                      {"_5VUnits1", "degrees"},
                                      {"_5VUnits2", "degrees"}};

// Picks the edit list for a family. Any family other than Older or DX3 falls through to the sensor
// list.
const QList<TControl> &EditsOf(TOutputFamily family)
{
    return family == TOutputFamily::Older ? kOlderEdits
           : family == TOutputFamily::DX3 ? kDX3Edits
                                          : kSensorEdits;
}

// An output dialog reduced to what the production test touches: each change enables Apply, and
// Apply runs OnApply and disables itself when that succeeds, as the dialogs do.
class TFakeDialog : public QWidget
{
public:
    // Builds only the controls of the given family, each named as the window looks it up, so a
    // missing name makes findChild return null in the window's code.
    explicit TFakeDialog(TOutputFamily family)
    {
        for (const TControl &c : EditsOf(family)) {
            // Every edit starts at "1", which no expected value equals, so the window must write
            // each one unless a test pre-sets it.
            auto *edit = new QLineEdit(QStringLiteral("1"), this);
            edit->setObjectName(QLatin1String(c.Name));
            // The change counter is connected after the initial text is set, so construction
            // itself records no change. The capture copies the struct, whose name pointer refers
            // to a string literal.
            connect(edit, &QLineEdit::textChanged, this, [this, c] { Changed(c.Name); });
        }
        // Only the speed sensor dialog gets source boxes and unit labels.
        if (family == TOutputFamily::SpeedSensor) {
            for (const TControl &c : kSensorSources) {
                auto *box = new QComboBox(this);
                box->setObjectName(QLatin1String(c.Name));
                // The item order fixes the indices: "Speed" is 0 and "Slip Angle" is 3, the source
                // number the sensor test writes into the setup.
                box->addItems({"Speed", "Lateral Acceleration", "Longitudinal Acceleration",
                               "Slip Angle", "Pitch Angle"});
                // Starts on "Lateral Acceleration", which no expected source is, before the
                // handler is connected, so choosing the right source counts as exactly one change.
                box->setCurrentIndex(1);
                connect(box, &QComboBox::currentIndexChanged, this, [this, c] { Changed(c.Name); });
            }
            // The unit labels already hold their expected text and are never changed; they only
            // give the window something to read by name.
            for (const TControl &c : kSensorUnits)
                (new QLabel(QLatin1String(c.Expected), this))->setObjectName(QLatin1String(c.Name));
        }
        // Apply starts disabled and is enabled only by a recorded change, mirroring the real
        // dialogs.
        Apply = new QAction(QStringLiteral("Apply"), this);
        Apply->setObjectName(QStringLiteral("Apply_Item"));
        Apply->setEnabled(false);
        // Every trigger is counted, even one whose OnApply fails, so tests can tell "not run" from
        // "run and failed".
        connect(Apply, &QAction::triggered, this, [this] {
            ++Applies;
            // With no OnApply installed the apply counts as a success and disables itself. A false
            // return leaves Apply enabled, which the window must treat as a failed write.
            if (!OnApply || OnApply())
                Apply->setEnabled(false);
        });
    }
    // Both lookups return null for a name the dialog lacks or for a control that has been deleted.
    QLineEdit *Edit(const char *name) { return findChild<QLineEdit *>(QLatin1String(name)); }
    QComboBox *Box(const char *name) { return findChild<QComboBox *>(QLatin1String(name)); }

    // Owned by the dialog as its Qt parent.
    QAction *Apply;
    // The menu CreateProductionTest adds its item to; tests compare its action count before and
    // after.
    QMenu Menu;
    // Change count per control name. A name that never changed reads as 0 through value().
    QMap<QString, int> Changes;
    int Applies = 0;
    // Stands in for the dialog writing its settings to the logger; tests install memory writes
    // into the simulator here.
    std::function<bool()> OnApply;

private:
    // Shared by the edit and combo handlers, so a combo change and a text change are counted the
    // same way.
    void Changed(const char *name)
    {
        ++Changes[QLatin1String(name)];
        Apply->setEnabled(true);
    }
};

// Records what would have been shown and lets a test act on a prompt (moving the meter's probe).
class TPromptNotifier : public TRecordingNotifier
{
public:
    // Records the text first, so a test's reaction sees it already in the recorded notices.
    void ShowInfo(const QString &text) override
    {
        TRecordingNotifier::ShowInfo(text);
        // The hook runs while the window is still waiting on the prompt, which is how a test moves
        // the meter's probe before the next reading.
        if (OnInfo)
            OnInfo(text);
    }
    std::function<void(const QString &)> OnInfo;
};

// Fixture for the whole window: the simulated logger comes from ExchangeFixture, the bench meter
// from Meter, and the window's prompts and saved sheets go to fields declared here.
class ProductionTestWindowTest : public ExchangeFixture
{
protected:
    // Notes is declared before Scope, so it is already constructed when Scope is given it. Every
    // notice the window shows during the test is routed to Notes for as long as Scope lives.
    ProductionTestWindowTest() : Scope(Notes)
    {
        // The meter's pseudo-terminal lives under the test home, so each run gets its own port
        // name.
        EXPECT_TRUE(Meter.Start(daxoTestHome() + QStringLiteral("/ttyMeter")));
        // By default the probe reads the simulated logger's analogue output 1. Tests that move the
        // probe replace this lambda.
        Meter.Probe = [this] { return Sim.Outputs().Volts(1); };
        // Sheets are written under Folder/<unit type>/Data, as SheetPath assumes.
        Folder = daxoTestHome() + QStringLiteral("/calibration");
        // Removed first, so a test can prove that no sheet was written by checking that the folder
        // does not exist.
        QDir(Folder).removeRecursively();
        // The window reads its calibration folder from this setting, so the sheets land in the
        // test's own folder.
        TRegistryRoutines::ReadWriteString(Sections::ProductionTest, u"Calibration Folder", true,
                                           RegWrite, Folder);
        // The meter is chosen in the window's own port menu, which remembers it.
        QString port = Meter.PortName();
        // The port is stored under the port menu's key, so showing the window opens the simulated
        // meter without choosing it in the menu.
        TRegistryRoutines::ReadWriteString(u"\\Options", u"TTiCommPort", true, RegWrite, port);
    }

    // A family number, or an SX/SL unit type (above the families).
    void Read(int familyOrUnit)
    {
        // Values below 36 select a family personality and larger ones a unit type: Read(1) gives
        // family 1, while Read(41) gives unit type 41.
        Sim.ApplyPersonality(familyOrUnit < 36 ? TSimPersonality::ForFamily(familyOrUnit)
                                               : TSimPersonality::ForUnitType(familyOrUnit));
        // The setup is rebuilt after the personality, so it reads the logger as the new
        // personality presents it.
        MakeSetup();
        // processEvents lets the queued replies of the setup read arrive before the test goes on.
        Setup->ReadSetup(ReadSetupForWindow);
        QCoreApplication::processEvents();
        // Fixed identity values. The sheet's info lines and the default name DX_12345.txt are
        // built from these.
        Type.SetSerialNumber(QStringLiteral("12345"));
        Type.SetFirmwareVersion(QStringLiteral("2.1.7"));
        Type.SetGPSFirmware(QStringLiteral("GPS 3.3"));
    }

    // Builds the window the way the application would, with the waits, prompts and clock replaced
    // so each run is fast and repeatable.
    std::unique_ptr<TProductionTest> Window(TOutputFamily family, TFakeDialog &dialog,
                                            const QByteArray &iniText = kProductionIni)
    {
        // A text that fails to parse is reported here, and the window is still built with an empty
        // requirements set.
        const auto ini = ProductionTest::ParseIni(iniText, QStringLiteral("DX-2"));
        EXPECT_TRUE(ini.Ini) << ini.Error.toStdString();
        // The window works on this fixture's dialog, setup and unit type. None of them is owned by
        // the window.
        TProductionTestContext context{family, &dialog, Setup.get(), &Type};
        // The simulated meter answers on this thread's event loop: on a loaded test machine a
        // whole reading can take longer than a real meter's second.
        auto meter = std::make_unique<TTTi1906>();
        // 30000 ms, far above the driver's own timeout, because the meter simulator needs this
        // thread's event loop to answer.
        meter->SetReadTimeout(30000);
        // The meter driver is handed over to the window, which then opens it through its port
        // menu.
        auto window = std::make_unique<TProductionTest>(
            context, ini.Ini.value_or(TProductionTestIni{}), std::move(meter));
        // The waits shortened fifty times, still with the event loop running.
        window->Pause = [](int milliseconds) {
            QEventLoop loop;
            // The timer is parented to the loop, so it fires into this loop only.
            QTimer::singleShot(milliseconds / 50, &loop, &QEventLoop::quit);
            loop.exec();
        };
        // Stands in for the operator's input box. The prompt is recorded and the answer comes from
        // Typed.
        window->InputBox = [this](const QString &, const QString &prompt,
                                  const QString &) -> std::optional<QString> {
            Prompts << prompt;
            // With no Typed installed, every input box behaves as if it were cancelled.
            return Typed ? Typed() : std::nullopt;
        };
        // A fixed clock, so the date the window writes on the sheet does not depend on when the
        // test runs.
        window->Now = [] { return QDateTime(QDate(2026, 3, 4), QTime(9, 30)); };
        // Selects the first meter in each list, TTi 1906 and Racal 1991 from the requirements
        // text. The test that blanks the digital choice resets it afterwards.
        window->Analogue->setCurrentIndex(0);
        window->Digital->setCurrentIndex(0);
        return window;
    }

    // The pulse block for 400 pulses per metre at the logger's output clock, and 400 km/h.
    QByteArray PulseBlock() const
    {
        // The clock comes from the simulator's output layout, so the block follows whichever
        // personality Read applied.
        const double clock = Sim.Outputs().Layout().Clock;
        // k is the divisor needed per unit of scale. It is the product of the speed conversion,
        // half the output clock and the factor 54.
        const double k = (3.6 / 400.0) * (clock / 2.0) * 54.0;
        // The largest scale whose product with k still fits in 32 bits, which keeps the most
        // precision in divisor/scale ≈ k.
        const auto scale = uint32_t(4294967295.0 / k);
        // Truncated to 32 bits: divisor/scale approximates k with an error below 1/scale.
        const auto divisor = uint32_t(k * scale);
        return Le32(divisor) + Le32(scale) + Le16(15) + Le16(21598);
    }

    // The older logger's analogue block, 5 V at 400 km/h, as the dialog's fixed calibration
    // settings write it.
    static QByteArray AnalogueBlock() { return Le32(198859) + Le32(65536) + Le16(1) + Le16(21598); }

    // Collects one column's texts from top to bottom, for comparing a whole column against an
    // expected list.
    static QStringList Column(const QTableWidget *grid, int column)
    {
        QStringList texts;
        for (int row = 0; row < grid->rowCount(); ++row)
            texts << grid->item(row, column)->text();
        return texts;
    }
    // A row counts as passed only when its Actual cell is dark green. Red, or no colour set, reads
    // as false.
    static QList<bool> Green(const QTableWidget *grid)
    {
        QList<bool> green;
        for (int row = 0; row < grid->rowCount(); ++row)
            green << (grid->item(row, TProductionTest::ActualColumn)->background().color() ==
                      QColor(Qt::darkGreen));
        return green;
    }
    // The default name is the unit type and serial number that Read sets, under the unit's Data
    // folder.
    QString SheetPath(const QString &name = QStringLiteral("DX_12345.txt")) const
    {
        return Folder + QStringLiteral("/DX/Data/") + name;
    }
    // A missing file gives an empty list, so the expectations then fail on the content instead of
    // stopping the test. The file is split on CRLF, so a final line break leaves an empty last
    // entry.
    QStringList SheetLines(const QString &path) const
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // The sheet uses CRLF line ends; splitting on them checks those ends as well.
        return QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    }

    // Must stay declared before Scope, which is given it in the initializer list.
    TPromptNotifier Notes;
    TNotifierScope Scope;
    TMultimeterSim Meter;
    QString Folder;
    // Every input-box prompt, in order, including prompts that were answered by cancelling.
    QStringList Prompts;
    // Answers each input box in turn, for example the frequency the operator reads off the digital
    // meter.
    std::function<std::optional<QString>()> Typed;
};

// Name becomes the suffix of each instantiated test's name.
struct TPrepareCase {
    TOutputFamily Family;
    const char *Name;
};

// Parameterised over the three families by the instantiation below.
class PrepareOutputs : public ProductionTestWindowTest,
                       public ::testing::WithParamInterface<TPrepareCase>
{
};

// Only the families whose pulse outputs are tested in km/h are instantiated for this fixture.
class FrequencyPoints : public ProductionTestWindowTest,
                        public ::testing::WithParamInterface<TPrepareCase>
{
};

} // namespace

TEST_P(PrepareOutputs, SetsOnlyWhatDiffersAppliesAndMakesTheFamilysTestWindow)
{
    // The same body checks each family's dialog. Only the test window type and the sensor's combo
    // boxes differ.
    const TOutputFamily family = GetParam().Family;
    TFakeDialog dialog(family);
    const QList<TControl> &edits = EditsOf(family);
    // One edit already holds its value: its change handler must not run again.
    dialog.Edit(edits[0].Name)->setText(QLatin1String(edits[0].Expected));
    // Cleared after the pre-set, so the counts below come only from PrepareOutputs.
    dialog.Changes.clear();
    auto window = Window(family, dialog);
    ASSERT_TRUE(window->PrepareOutputs());
    for (const TControl &c : edits)
        EXPECT_EQ(dialog.Edit(c.Name)->text(), QLatin1String(c.Expected)) << c.Name;
    // 0 changes proves the window skips an edit that already holds its value; 1 change on edits[1]
    // proves it writes each other edit once.
    EXPECT_EQ(dialog.Changes.value(QLatin1String(edits[0].Name)), 0);
    EXPECT_EQ(dialog.Changes.value(QLatin1String(edits[1].Name)), 1);
    // One apply, which then disabled Apply, since no OnApply is installed here.
    EXPECT_EQ(dialog.Applies, 1);
    EXPECT_FALSE(dialog.Apply->isEnabled());
    switch (family) {
    case TOutputFamily::Older:
        EXPECT_NE(window->findChild<TOPConfigTest_Form *>(), nullptr);
        break;
    case TOutputFamily::DX3:
        EXPECT_NE(window->findChild<TDX3OPConfigTest *>(), nullptr);
        break;
    // The braces give the sensor case its own scope for the local variables.
    case TOutputFamily::SpeedSensor: {
        for (const TControl &c : kSensorSources)
            EXPECT_EQ(dialog.Box(c.Name)->currentText(), QLatin1String(c.Expected)) << c.Name;
        auto *test = window->findChild<TDXS_SLOPConfigTest *>();
        ASSERT_NE(test, nullptr);
        // Both analogue outputs show the slip angle: the test window forces them together.
        QStringList captions;
        // Channel is iterated in its own order, so the expected captions list the two frequency
        // outputs first and then the two analogue outputs.
        for (const QLabel *channel : test->Channel)
            captions << channel->text();
        EXPECT_EQ(captions, (QStringList{"Speed (km/h)", "Speed (km/h)", "Slip Angle (degrees)",
                                         "Slip Angle (degrees)"}));
        break;
    }
    }
    // findChildren also returns test windows of derived types. Each one must stay hidden.
    for (const QWidget *test : window->findChildren<TOutputTestWindow *>())
        EXPECT_FALSE(test->isVisible()) << "the test window works unseen";
}

// Names each instance by its case's Name, for example PrepareOutputs/Families/DX3.
INSTANTIATE_TEST_SUITE_P(Families, PrepareOutputs,
                         ::testing::Values(TPrepareCase{TOutputFamily::Older, "Older"},
                                           TPrepareCase{TOutputFamily::DX3, "DX3"},
                                           TPrepareCase{TOutputFamily::SpeedSensor, "Sensor"}),
                         [](const auto &info) { return std::string(info.param.Name); });

// The digital factor makes a frequency point a speed in km/h at 400 pulses per metre: a user
// who reads speeds in mph still gets the frequency the meter is asked to see.
TEST_P(FrequencyPoints, AreForcedInKmhWhateverTheSpeedUnit)
{
    // Temporarily switches the global speed unit to mph, then puts it back at the end.
    const TOutputFamily family = GetParam().Family;
    // Remembered so the globals are destroyed only when this test created them.
    const bool ownGlobals = GlobalVariables == nullptr;
    CreateGlobalVariables();
    // The previous unit is restored before returning, so later tests see the setting they expect.
    const uint8_t unit = GlobalVariables->UnitsOfMeasurement.SpeedUnit;
    GlobalVariables->UnitsOfMeasurement.SetSpeedUnit(SpeedMph);
    // Family 1 for DX3 and unit type 41 for the sensor, through Read's threshold of 36.
    Read(family == TOutputFamily::DX3 ? 1 : 41);
    TSetupTabInfo &tab = Setup->Info.FSetupTabInfo;
    // Source 0 on every output, the velocity source this test forces.
    tab.FFrequencyOutput1.FSource = tab.FFrequencyOutput2.FSource = 0;
    tab.FAnalogueOutput1.FSource = tab.FAnalogueOutput2.FSource = 0;
    TFakeDialog dialog(family);
    // 400 pulses per metre of speed on the pulse outputs.
    dialog.OnApply = [this, family] {
        if (family == TOutputFamily::DX3) {
            // The DX3 pulse settings sit at the layout's frequency address, in the shape
            // PulseBlock builds.
            Sim.SetMemory(Sim.Outputs().Layout().Frequency, PulseBlock());
            return true;
        }
        // The sensor has one 24-byte block per pulse output, at 480 and 504: two 32-bit words,
        // three singles and a final 32-bit word. Its fifth field, at 496 and 520, is where the
        // forced speed is later read back.
        for (uint32_t at : {480u, 504u})
            Sim.SetMemory(at, Le32(4294800000u) + Le32(23860) + Single(0.50004f) + Single(400.0f) +
                                  Single(0.0f) + Le32(0));
        return true;
    };
    auto window = Window(family, dialog);
    ASSERT_TRUE(window->PrepareOutputs());
    window->EnterTestMode();
    // Cleared so the recorded commands hold only what the single forced point sends.
    Sim.Outputs().VelocityCommands.clear();
    // 1000 × 0.00900009 = 9.00009 km/h, the speed that should produce 1000 Hz at 400 pulses per
    // metre.
    const double kmh = 1000 * 0.00900009;
    // false selects the frequency side of the window.
    EXPECT_TRUE(window->ForceOutput(false, kmh));
    if (family == TOutputFamily::DX3) {
        // Exactly one velocity command, whatever the display unit. The value stored at 3906 is the
        // km/h figure divided by 1.852.
        EXPECT_EQ(Sim.Outputs().VelocityCommands, QList<uint16_t>{486});
        EXPECT_NEAR(SingleOfBytes(Sim.Memory(3906, 4)), kmh / 1.852, 1e-5);
    } else {
        // Both sensor outputs hold the km/h value itself at the fifth field of each block: 480 +
        // 16 = 496 and 504 + 16 = 520.
        EXPECT_NEAR(SingleOfBytes(Sim.Memory(496, 4)), kmh, 1e-5);
        EXPECT_NEAR(SingleOfBytes(Sim.Memory(520, 4)), kmh, 1e-5);
    }
    // The simulated output frequency within 1 Hz of 1000 confirms the speed reached the output.
    EXPECT_NEAR(Sim.Outputs().Hertz(1), 1000.0, 1.0);
    // An empty text is passed to EndTest.
    window->EndTest(QString());

    // Restores the unit saved above, then frees the globals only if this test created them.
    GlobalVariables->UnitsOfMeasurement.SetSpeedUnit(unit);
    if (ownGlobals)
        DestroyGlobalVariables();
}

// The older family is left out; its frequency path is covered by the end-to-end test.
INSTANTIATE_TEST_SUITE_P(Families, FrequencyPoints,
                         ::testing::Values(TPrepareCase{TOutputFamily::DX3, "DX3"},
                                           TPrepareCase{TOutputFamily::SpeedSensor, "Sensor"}),
                         [](const auto &info) { return std::string(info.param.Name); });

// Three separate dialogs in their own scopes, each checking one way PrepareOutputs can decide.
TEST_F(ProductionTestWindowTest, PrepareOutputsRunsApplyOnlyWhenEnabledAndFailsWhenItStaysOn)
{
    {
        // Nothing differs: Apply stays off, is not run, and the settings count as applied.
        TFakeDialog dialog(TOutputFamily::Older);
        // Writing the expected values fires the change handlers, which enable Apply.
        for (const TControl &c : kOlderEdits)
            dialog.Edit(c.Name)->setText(QLatin1String(c.Expected));
        // Disabled again, so the dialog looks as if nothing were pending. PrepareOutputs must then
        // skip Apply and still succeed.
        dialog.Apply->setEnabled(false);
        auto window = Window(TOutputFamily::Older, dialog);
        EXPECT_TRUE(window->PrepareOutputs());
        EXPECT_EQ(dialog.Applies, 0);
    }
    {
        // The dialog could not write: Apply stays enabled, and no test window is made.
        TFakeDialog dialog(TOutputFamily::DX3);
        // A failed write keeps Apply enabled. PrepareOutputs sees that and reports failure after
        // exactly one apply.
        dialog.OnApply = [] { return false; };
        auto window = Window(TOutputFamily::DX3, dialog);
        EXPECT_FALSE(window->PrepareOutputs());
        EXPECT_EQ(dialog.Applies, 1);
        // No DX3 test window exists after a failed apply.
        EXPECT_EQ(window->findChild<TDX3OPConfigTest *>(), nullptr);
    }
    {
        // A control the window relies on is missing: nothing is applied.
        TFakeDialog dialog(TOutputFamily::SpeedSensor);
        // The combo box is deleted outright, so Box("SourceAnalogue2") and the window's lookup
        // both return null.
        delete dialog.Box("SourceAnalogue2");
        auto window = Window(TOutputFamily::SpeedSensor, dialog);
        EXPECT_FALSE(window->PrepareOutputs());
        // The window checks all controls before applying, so a missing one leaves Apply
        // untriggered.
        EXPECT_EQ(dialog.Applies, 0);
    }
}

// A full run: prepare, test mode, four voltages read by the meter, one frequency typed, then the
// sheet written. A second run exercises the overwrite question.
TEST_F(ProductionTestWindowTest, OlderLoggerPassesEndToEndAndGetsItsSheet)
{
    // Family 0, the older logger.
    Read(0);
    TFakeDialog dialog(TOutputFamily::Older);
    // The dialog's Apply writes 400 pulses per metre up to 400 km/h and 5 V at 400 km/h.
    dialog.OnApply = [this] {
        // Apply writes both the pulse settings and the analogue block, so both meters read correct
        // values.
        Sim.SetMemory(Sim.Outputs().Layout().Frequency, PulseBlock());
        Sim.SetMemory(144, AnalogueBlock());
        return true;
    };
    auto window = Window(TOutputFamily::Older, dialog);
    // Showing the window makes its port menu open the port stored in the fixture's constructor.
    window->show();
    ASSERT_TRUE(window->Meter().IsOpen()) << "the port menu opens the remembered meter port";
    ASSERT_NE(window->PortMenus()->PortSubmenu(), nullptr);
    // The older family has one output of each kind, so the second tabs stay hidden.
    EXPECT_FALSE(window->PageControl1->isTabVisible(TProductionTest::Analogue2));
    EXPECT_FALSE(window->PageControl1->isTabVisible(TProductionTest::Digital2));
    // The operator's typed frequency is the simulator's frequency rounded to whole hertz.
    Typed = [this] { return QString::number(std::round(Sim.Outputs().Hertz(1))); };
    // One Yes for each meter confirmation question.
    Notes.Answers = {TAnswer::Yes, TAnswer::Yes};

    // The whole test runs inside this click, because the shortened pauses spin their own event
    // loops.
    window->Test->click();

    const QTableWidget *analogue = window->Grids[TProductionTest::Analogue1];
    const QTableWidget *digital = window->Grids[TProductionTest::Digital1];
    EXPECT_EQ(Column(analogue, TProductionTest::IdealColumn),
              (QStringList{"0.5", "1.0", "2.5", "4.5"}));
    // The tolerance 0.05 is shown with four decimals.
    EXPECT_EQ(Column(analogue, TProductionTest::ToleranceColumn).first(), "0.0500");
    EXPECT_EQ(Green(analogue), (QList<bool>{true, true, true, true}));
    EXPECT_EQ(Green(digital), (QList<bool>{true})) << Column(digital, 2).join(' ').toStdString();
    EXPECT_TRUE(window->Passed());
    // 40, 80, 200 and 360 km/h for the voltages; 9.00009 km/h for 1000 Hz.
    EXPECT_EQ(Sim.Outputs().VelocityCommands.mid(1, 5),
              (QList<uint16_t>{2160, 4320, 10799, 19438, 486}));
    EXPECT_FALSE(Sim.Outputs().TestMode) << "the test mode is left at the end";
    EXPECT_EQ(Meter.Commands().mid(0, 3), (QList<QByteArray>{"VDC", "RANGE 2", "READ?"}));
    // Only the frequency is asked for; the voltages come from the meter.
    EXPECT_EQ(Prompts, QStringList{"Hz"});
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Question),
              (QStringList{"Analogue meter is TTi 1906\nis this correct?",
                           "Digital meter is Racal 1991\nis this correct?"}));
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Info),
              (QStringList{"Connect ANALOGUE meter to ANALOGUE output then press OK",
                           "Connect DIGITAL meter to DIGITAL output then press OK",
                           "Calibration Results saved"}));
    // The Test button is enabled again once the run has finished.
    EXPECT_TRUE(window->Test->isEnabled());

    const QStringList lines = SheetLines(SheetPath());
    // The full sheet, counting the empty entry after the final CRLF.
    ASSERT_EQ(lines.size(), 21) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.mid(0, 5),
              (QStringList{"[INFO]", "Unit Type:       DX", "Serial Number:   12345",
                           "Firmware:        2.1.7", "GPS Revision:   GPS 3.3"}));
    // Only the prefix is checked, since the date follows the installed clock's format.
    EXPECT_TRUE(lines[5].startsWith("Date Tested:     ")) << lines[5].toStdString();
    EXPECT_EQ(lines.mid(6, 3),
              (QStringList{"Volt Meter:      TTi 1906", "Freq Meter:      Racal 1991", ""}));
    // The ideals are printed with one decimal and padded to a column; each actual value repeats
    // the grid's text.
    EXPECT_EQ(lines.mid(9, 6), (QStringList{"[CALIBRATED VOLTAGES 1]", "Ideal         Actual",
                                            "0.5           " + Column(analogue, 2)[0],
                                            "1.0           " + Column(analogue, 2)[1],
                                            "2.5           " + Column(analogue, 2)[2],
                                            "4.5           " + Column(analogue, 2)[3]}));
    // Ties the sheet to the meter: 4.5 V is read back as at least 4.50.
    EXPECT_TRUE(lines[14].startsWith("4.5           4.50")) << lines[14].toStdString();
    EXPECT_EQ(lines.mid(15, 4),
              (QStringList{"", "[CALIBRATED FREQUENCIES 1]", "Ideal         Actual",
                           "1000          " + Column(digital, 2)[0]}));

    // A second run finds the sheet: declining to overwrite asks for another name, which stays
    // inside the unit's folder whatever is typed.
    Notes.Notices.clear();
    // The third answer declines overwriting the existing sheet, which asks for another name.
    Notes.Answers = {TAnswer::Yes, TAnswer::Yes, TAnswer::No};
    int typed = 0;
    // The first input box is the frequency and the second is the new file name.
    Typed = [this, &typed]() -> std::optional<QString> {
        if (++typed == 1)
            return QString::number(std::round(Sim.Outputs().Hertz(1)));
        // A name that tries to climb out of the unit's folder.
        return QStringLiteral("../../elsewhere.txt");
    };
    window->Test->click();
    EXPECT_EQ(Prompts.last(), "Enter filename");
    // Each of the six characters of "../../" becomes "_", giving "______elsewhere.txt" inside the
    // unit's Data folder.
    EXPECT_TRUE(QFile::exists(SheetPath("______elsewhere.txt")));
    // Nothing was written at the location the dots pointed to.
    EXPECT_FALSE(QFile::exists(Folder + "/elsewhere.txt"));
}

// SaveClick is called directly, without a test run, to exercise only the name and overwrite
// questions.
TEST_F(ProductionTestWindowTest, ATakenNameIsAskedAboutAgainBeforeASheetIsReplaced)
{
    Read(0);
    TFakeDialog dialog(TOutputFamily::Older);
    auto window = Window(TOutputFamily::Older, dialog);
    // Pre-creates an earlier sheet under the default name.
    ASSERT_TRUE(QDir().mkpath(Folder + QStringLiteral("/DX/Data")));
    {
        QFile earlier(SheetPath());
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier sheet\r\n");
    }
    // Declined, then the name the box offers back is taken as it is: still the earlier
    // unit's sheet, so the question comes again; declined again and the box cancelled.
    QList<std::optional<QString>> typed = {QStringLiteral("DX_12345.txt"), std::nullopt};
    // Each input box consumes one answer from the list.
    Typed = [&typed] { return typed.takeFirst(); };
    // Both overwrite questions are declined, so the earlier sheet must survive.
    Notes.Answers = {TAnswer::No, TAnswer::No};
    window->SaveClick();
    // The first line is still the earlier content.
    EXPECT_EQ(SheetLines(SheetPath()).value(0), QStringLiteral("earlier sheet"));
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Question).size(), 2);
    EXPECT_TRUE(Notes.Texts(TRecordingNotifier::TKind::Info).isEmpty()) << "nothing saved";

    // A Yes for the same name replaces it.
    Notes.Notices.clear();
    // Once more the box returns the taken name, and the second question is answered Yes.
    typed = {QStringLiteral("DX_12345.txt")};
    Notes.Answers = {TAnswer::No, TAnswer::Yes};
    window->SaveClick();
    // A replaced sheet starts with its [INFO] section.
    EXPECT_EQ(SheetLines(SheetPath()).value(0), QStringLiteral("[INFO]"));
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Info),
              QStringList{QStringLiteral("Calibration Results saved")});
}

// Output 1's gain is 3 % high. Output 2 is correct. The frequency reading cannot be parsed.
TEST_F(ProductionTestWindowTest, DX3OutputOutsideToleranceFailsAndWritesNoSheet)
{
    Read(1);
    // Both analogue outputs take source 0, velocity, so forcing a speed drives both.
    Setup->Info.FSetupTabInfo.FAnalogueOutput1.FSource = 0;
    Setup->Info.FSetupTabInfo.FAnalogueOutput2.FSource = 0;
    TFakeDialog dialog(TOutputFamily::DX3);
    // Output 1 is 3 % too steep: its top points leave the tolerance; output 2 is right.
    dialog.OnApply = [this] {
        // Volts per unit of the forced value, so the top of the range gives 5 V on a correct
        // output.
        const float gain = float(5.0 / (400.0 / 1.852));
        Sim.SetMemory(Sim.Outputs().Layout().Frequency, PulseBlock());
        // Two 13-byte blocks, three singles and a byte each, at 3898 and 3911. The first block's
        // gain is 1.03 × gain.
        Sim.SetMemory(3898, Single(1.03f * gain) + Single(0.0f) + Single(0.0f) + char(4) +
                                Single(gain) + Single(0.0f) + Single(0.0f) + char(4));
        return true;
    };
    auto window = Window(TOutputFamily::DX3, dialog);
    // Showing the window opens the meter on the stored port.
    window->show();
    ASSERT_TRUE(window->Meter().IsOpen());
    // DX3 shows a second analogue tab but not a second digital one.
    EXPECT_TRUE(window->PageControl1->isTabVisible(TProductionTest::Analogue2));
    EXPECT_FALSE(window->PageControl1->isTabVisible(TProductionTest::Digital2));
    // The operator moves the meter's probes when asked.
    Notes.OnInfo = [this](const QString &text) {
        if (text.contains("ANALOGUE meter to OUT 2"))
            Meter.Probe = [this] { return Sim.Outputs().Volts(2); };
    };
    // Text that is not a number is recorded as "NaN" and coloured red.
    Typed = [] { return QStringLiteral("no reading"); };
    Notes.Answers = {TAnswer::Yes, TAnswer::Yes};

    window->Test->click();

    // At 3 % too steep: 0.5 → 0.515 and 1.0 → 1.03 stay within 0.05; 2.5 → 2.575 and 4.5 → 4.635
    // do not.
    EXPECT_EQ(Green(window->Grids[TProductionTest::Analogue1]),
              (QList<bool>{true, true, false, false}));
    // 4.5 × 1.03 = 4.635, shown with four decimals.
    EXPECT_EQ(Column(window->Grids[TProductionTest::Analogue1], 2).last(), "4.6350");
    EXPECT_EQ(Green(window->Grids[TProductionTest::Analogue2]),
              (QList<bool>{true, true, true, true}));
    EXPECT_EQ(Column(window->Grids[TProductionTest::Digital1], 2), QStringList{"NaN"});
    EXPECT_EQ(window->Grids[TProductionTest::Digital1]->item(0, 2)->background().color(),
              QColor(Qt::red));
    // A single failed point fails the unit.
    EXPECT_FALSE(window->Passed());
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Info),
              (QStringList{"Connect ANALOGUE meter to OUT 1 then press OK",
                           "Connect ANALOGUE meter to OUT 2 then press OK",
                           "Connect DIGITAL meter to OUT 1 then press OK", "Calibration FAILED"}));
    EXPECT_FALSE(Sim.Outputs().TestMode);
    // The fixture removed the folder, and a failing unit creates none.
    EXPECT_FALSE(QDir(Folder).exists()) << "no sheet for a failing unit";
}

// Unit type 41 passes on two analogue outputs and two frequency outputs, and its forced values are
// reset afterwards.
TEST_F(ProductionTestWindowTest, SpeedSensorUnitPassesOnAllFourOutputs)
{
    Read(41);
    TSetupTabInfo &tab = Setup->Info.FSetupTabInfo;
    tab.FFrequencyOutput1.FSource = tab.FFrequencyOutput2.FSource = 0;
    // Source 3 is "Slip Angle" in the dialog's source list, on both analogue outputs.
    tab.FAnalogueOutput1.FSource = tab.FAnalogueOutput2.FSource = 3;
    TFakeDialog dialog(TOutputFamily::SpeedSensor);
    // Both analogue outputs -5..+5 V over -180..180 degrees of slip angle, both pulse outputs
    // 400 pulses per metre of speed.
    dialog.OnApply = [this] {
        // One 16-byte block per analogue output, at 448 and 464: three singles and a 32-bit word.
        // The third field, at 456 and 472, is where the forced value is later found reset.
        for (uint32_t at : {448u, 464u})
            Sim.SetMemory(at, Single(5.0f / 360.0f) + Single(2.5f) + Single(0.0f) + Le32(3));
        for (uint32_t at : {480u, 504u})
            Sim.SetMemory(at, Le32(4294800000u) + Le32(23860) + Single(0.50004f) + Single(400.0f) +
                                  Single(0.0f) + Le32(0));
        return true;
    };
    auto window = Window(TOutputFamily::SpeedSensor, dialog);
    window->show();
    ASSERT_TRUE(window->Meter().IsOpen());
    // Shared between the prompt hook and Typed, so the typed frequency comes from the output named
    // in the last prompt.
    int output = 1;
    Notes.OnInfo = [this, &output](const QString &text) {
        // Any prompt without "OUT 2" points back at output 1.
        output = text.contains("OUT 2") ? 2 : 1;
        // Captures output by value, so each new probe keeps the output of its own prompt.
        Meter.Probe = [this, output] { return Sim.Outputs().Volts(output); };
    };
    Typed = [this, &output] { return QString::number(std::round(Sim.Outputs().Hertz(output))); };
    Notes.Answers = {TAnswer::Yes, TAnswer::Yes};

    window->Test->click();

    // Every row of all four grids must be green, whatever their row counts.
    for (int grid = 0; grid < 4; ++grid)
        EXPECT_EQ(Green(window->Grids[size_t(grid)]),
                  QList<bool>(window->Grids[size_t(grid)]->rowCount(), true))
            << grid << " " << Column(window->Grids[size_t(grid)], 2).join(' ').toStdString();
    // "1000" on the second digital grid shows the fractional 9.00009 km/h reached output 2.
    EXPECT_EQ(Column(window->Grids[TProductionTest::Digital2], 2), QStringList{"1000"})
        << "a fractional speed reaches the output";
    EXPECT_EQ(
        Notes.Texts(TRecordingNotifier::TKind::Info),
        (QStringList{"Connect ANALOGUE meter to OUT 1 then press OK",
                     "Connect ANALOGUE meter to OUT 2 then press OK",
                     "Connect DIGITAL meter to OUT 1 then press OK",
                     "Connect DIGITAL meter to OUT 2 then press OK", "Calibration Results saved"}));
    const QStringList lines = SheetLines(SheetPath());
    EXPECT_TRUE(lines.contains("[CALIBRATED VOLTAGES 2]"));
    EXPECT_TRUE(lines.contains("[CALIBRATED FREQUENCIES 2]"));
    // After the run every forced field holds four zero bytes: the third field of each analogue
    // block and the fifth of each pulse block.
    for (uint32_t at : {456u, 472u, 496u, 520u})
        EXPECT_EQ(Sim.Memory(at, 4), QByteArray(4, '\0')) << "forced values reset at " << at;
}

// Pass or fail is decided on the numbers parsed from the requirements, not on the texts the grid
// shows.
TEST_F(ProductionTestWindowTest, ReadingIsJudgedOnTheNumbersNotTheRoundedTexts)
{
    Read(0);
    TFakeDialog dialog(TOutputFamily::Older);
    dialog.OnApply = [this] {
        Sim.SetMemory(144, AnalogueBlock());
        return true;
    };
    // The grid shows the frequency 1000.4 as "1000" and its tolerance 0.6 as "1": 999.5 lies
    // within the texts' 999..1001 but below 1000.4 - 0.6, and 1001 is exactly at the limit.
    const QByteArray ini = QByteArray(kProductionIni).replace("{1000};10", "{1000.4,1000.4};0.6");
    auto window = Window(TOutputFamily::Older, dialog, ini);
    window->show();
    QStringList readings = {"999.5", "1001"};
    // Each typed reading is used once, in the order the points are asked.
    Typed = [&readings] { return readings.takeFirst(); };
    Notes.Answers = {TAnswer::Yes, TAnswer::Yes};
    window->Test->click();
    const QTableWidget *digital = window->Grids[TProductionTest::Digital1];
    EXPECT_EQ(Column(digital, TProductionTest::IdealColumn), (QStringList{"1000", "1000"}));
    EXPECT_EQ(Column(digital, TProductionTest::ToleranceColumn), (QStringList{"1", "1"}));
    // 999.5 lies below 1000.4 - 0.6 = 999.8 and fails; 1001 sits exactly at 1000.4 + 0.6 and
    // passes.
    EXPECT_EQ(Green(digital), (QList<bool>{false, true}));
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Info).last(), "Calibration FAILED");
}

// Points whose ideals need more than one decimal, checked in the grid, in the forced commands and
// on the sheet.
TEST_F(ProductionTestWindowTest, SheetGivesTheIdealThatWasForcedAndJudged)
{
    Read(0);
    TFakeDialog dialog(TOutputFamily::Older);
    dialog.OnApply = [this] {
        Sim.SetMemory(Sim.Outputs().Layout().Frequency, PulseBlock());
        Sim.SetMemory(144, AnalogueBlock());
        return true;
    };
    // The grid shows these as 0.3, 2.3, 4.8 and 1000; 0.3 is 0.05 V from what was checked.
    const QByteArray ini = QByteArray(kProductionIni)
                               .replace("{0.5,1.0,2.5,4.5};0.05", "{0.25,2.25,4.75};0.02")
                               .replace("{1000};10", "{1000.4};10");
    auto window = Window(TOutputFamily::Older, dialog, ini);
    window->show();
    Typed = [this] { return QString::number(std::round(Sim.Outputs().Hertz(1))); };
    Notes.Answers = {TAnswer::Yes, TAnswer::Yes};

    window->Test->click();

    const QTableWidget *analogue = window->Grids[TProductionTest::Analogue1];
    const QTableWidget *digital = window->Grids[TProductionTest::Digital1];
    // On failure the actual values are printed to help find the point that failed.
    ASSERT_TRUE(window->Passed()) << Column(analogue, 2).join(' ').toStdString();
    EXPECT_EQ(Column(analogue, TProductionTest::IdealColumn), (QStringList{"0.3", "2.3", "4.8"}));
    // 20, 180 and 380 km/h: the unrounded ideals were forced.
    EXPECT_EQ(Sim.Outputs().VelocityCommands.mid(1, 3), (QList<uint16_t>{1080, 9719, 20518}));
    const QStringList lines = SheetLines(SheetPath());
    // The sheet keeps the full ideals, such as 0.25, and pads each one to the same column.
    EXPECT_EQ(lines.mid(9, 9), (QStringList{"[CALIBRATED VOLTAGES 1]", "Ideal         Actual",
                                            "0.25          " + Column(analogue, 2)[0],
                                            "2.25          " + Column(analogue, 2)[1],
                                            "4.75          " + Column(analogue, 2)[2], "",
                                            "[CALIBRATED FREQUENCIES 1]", "Ideal         Actual",
                                            "1000.4        " + Column(digital, 2)[0]}));
}

// Only a window given no ideal readings at all gets here: the requirements file with none is
// refused before a window is made.
TEST_F(ProductionTestWindowTest, NothingToMeasureIsNoPassAndWritesNoSheet)
{
    // Both value lists are emptied after parsing, since parsing would refuse them.
    Read(0);
    TFakeDialog dialog(TOutputFamily::Older);
    auto ini = ProductionTest::ParseIni(kProductionIni, QStringLiteral("DX-2")).Ini;
    ASSERT_TRUE(ini);
    ini->Analogue.Values.clear();
    ini->Digital.Values.clear();
    // Built directly without Window(), with no meter driver passed, since nothing will be
    // measured.
    TProductionTest window({TOutputFamily::Older, &dialog, Setup.get(), &Type}, *ini);
    // The first meter of each kind is selected, so the run passes the meter check and reaches the
    // empty point lists.
    window.Analogue->setCurrentIndex(0);
    window.Digital->setCurrentIndex(0);
    Notes.Answers = {TAnswer::Yes, TAnswer::Yes};

    window.Test->click();

    // No points counts as no pass.
    EXPECT_FALSE(window.Passed());
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Info), QStringList{"Calibration FAILED"});
    EXPECT_EQ(dialog.Applies, 0) << "nothing is forced";
    EXPECT_FALSE(QDir(Folder).exists()) << "no sheet";
}

// A reply cut short in the middle of the run ends it. The first reading stays in the grid and the
// test mode is left.
TEST_F(ProductionTestWindowTest, SilentMeterEndsTheTestKeepingTheReadingsTaken)
{
    Read(0);
    TFakeDialog dialog(TOutputFamily::Older);
    dialog.OnApply = [this] {
        Sim.SetMemory(144, AnalogueBlock());
        return true;
    };
    auto window = Window(TOutputFamily::Older, dialog);
    window->show();
    int reads = 0;
    // The first reading is whole. The second sets ShortReplies, so that reading's reply arrives
    // cut short.
    Meter.Probe = [this, &reads] {
        // The second reading's reply is cut short: no communication.
        if (++reads == 2)
            Meter.ShortReplies = 1;
        return Sim.Outputs().Volts(1);
    };
    Notes.Answers = {TAnswer::Yes, TAnswer::Yes};
    window->Test->click();
    const QTableWidget *grid = window->Grids[TProductionTest::Analogue1];
    // Row 0 keeps its reading, and row 1 stays empty.
    EXPECT_FALSE(grid->item(0, 2)->text().isEmpty());
    EXPECT_TRUE(grid->item(1, 2)->text().isEmpty());
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Info).last(),
              "No comms with TTi1906. Please check comm port and connections\naborting test");
    EXPECT_FALSE(Sim.Outputs().TestMode);
    // After the abort, the Test button and the toolbar are usable again.
    EXPECT_TRUE(window->Test->isEnabled());
    EXPECT_TRUE(window->Toolbar->isEnabled());
    // The run ends before the digital part, so no frequency is asked for.
    EXPECT_TRUE(Prompts.isEmpty()) << "no frequency asked after the end";
    EXPECT_FALSE(QDir(Folder).exists());
}

// Escape is the close box: a running test keeps its window until the test has ended.
TEST_F(ProductionTestWindowTest, EscapeClosesTheWindowOnlyWhenNoTestRuns)
{
    // Escape is sent from inside the first pause, while the run is still going.
    Read(0);
    TFakeDialog dialog(TOutputFamily::Older);
    dialog.OnApply = [this] {
        Sim.SetMemory(144, AnalogueBlock());
        return true;
    };
    auto window = Window(TOutputFamily::Older, dialog);
    window->show();
    // Sent synchronously to the window, like a key press on it.
    auto escape = [&window] {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &key);
    };
    // The shortened pause is copied before being replaced, so the wrapper below calls it without
    // calling itself.
    const auto pause = window->Pause;
    int pauses = 0;
    bool shownAfterEscape = false;
    window->Pause = [&](int milliseconds) {
        // Only the first pause sends Escape and records whether the window is still visible.
        if (++pauses == 1) {
            escape();
            shownAfterEscape = window->isVisible();
        }
        pause(milliseconds);
    };
    // The meter falls silent on its second reading, which ends the test early.
    int reads = 0;
    // The second reading is cut short, so the run ends early and the test can check what happens
    // after it.
    Meter.Probe = [this, &reads] {
        if (++reads == 2)
            Meter.ShortReplies = 1;
        return Sim.Outputs().Volts(1);
    };
    Notes.Answers = {TAnswer::Yes, TAnswer::Yes};
    window->Test->click();
    ASSERT_GE(pauses, 1);
    // The window was still visible just after Escape during the run.
    EXPECT_TRUE(shownAfterEscape);
    EXPECT_TRUE(window->isVisible());
    // The test mode has been left by the time the click returns.
    EXPECT_FALSE(Sim.Outputs().TestMode);

    // With no run going, Escape closes the window.
    escape();
    EXPECT_FALSE(window->isVisible());
}

// Two stops before any output is touched: no digital meter selected, then the analogue meter
// declined.
TEST_F(ProductionTestWindowTest, NoMeterChosenOrDeclinedStopsBeforeAnythingIsSet)
{
    Read(0);
    TFakeDialog dialog(TOutputFamily::Older);
    auto window = Window(TOutputFamily::Older, dialog);
    // Index -1 leaves no digital meter selected.
    window->Digital->setCurrentIndex(-1);
    // Only the analogue meter's question is asked before the missing digital meter is reported.
    Notes.Answers = {TAnswer::Yes};
    window->Test->click();
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Info),
              QStringList{"Please select Digital Meter"});
    window->Digital->setCurrentIndex(0);
    // Declining the first meter question ends the run.
    Notes.Answers = {TAnswer::No};
    window->Test->click();
    EXPECT_EQ(dialog.Applies, 0);
    // The edit still holds its initial "1", so nothing was written to the dialog.
    EXPECT_EQ(dialog.Edit("F_PPM_Edit")->text(), "1");
    EXPECT_TRUE(Sim.Outputs().ModeCommands.isEmpty());
}

// CreateProductionTest adds its menu item only on a machine with the production flag set and a
// readable requirements file with a row for this unit.
TEST_F(ProductionTestWindowTest, ItemOnlyOnAFactoryMachineWithAReadableIni)
{
    Read(1);
    const bool ownGlobals = GlobalVariables == nullptr;
    CreateGlobalVariables();
    // The first candidate location, emptied here so the result depends on this test's file.
    const QString ini = ProductionTest::IniCandidates().first();
    QFile::remove(ini);
    TFakeDialog dialog(TOutputFamily::DX3);
    const TProductionTestContext context{TOutputFamily::DX3, &dialog, Setup.get(), &Type};
    // The menu's action count before any creation, for checking that failed attempts add nothing.
    const int actions = int(dialog.Menu.actions().size());

    // With the flag at 0, creation returns null and shows nothing.
    GlobalVariables->VersionInfo.ProductionFlag = 0;
    EXPECT_EQ(CreateProductionTest(context, dialog.Menu), nullptr);
    EXPECT_TRUE(Notes.Notices.isEmpty()) << "an ordinary machine is told nothing";

    GlobalVariables->VersionInfo.ProductionFlag = 1;
    EXPECT_EQ(CreateProductionTest(context, dialog.Menu), nullptr);
    // The missing-file message is checked only when no other candidate holds a file.
    if (ProductionTest::FindIni().isEmpty()) {
        EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Info),
                  QStringList{"Unable to locate Production Test.ini file"});
    }

    QDir().mkpath(QFileInfo(ini).path());
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A file with no test requirements sections, so the parse fails.
    file.write("[Analogue meters]\nTTi 1906\n\n[Digital meters]\n\n");
    file.close();
    Notes.Notices.clear();
    EXPECT_EQ(CreateProductionTest(context, dialog.Menu), nullptr);
    ASSERT_EQ(Notes.Notices.size(), 1);
    // The notice starts with the fixed text and a CRLF.
    EXPECT_TRUE(Notes.Notices[0].Text.startsWith("Invalid Production Test.ini file\r\n"));
    // A failed parse adds no menu item.
    EXPECT_EQ(dialog.Menu.actions().size(), actions);

    // The row whose key the logger's part code holds.
    const QByteArray part = HardwareType(Type.UnitType).PartCode.toUpper().toUtf8();
    ASSERT_FALSE(part.isEmpty());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // QByteArray::replace changes every occurrence, so both the analogue and the digital rows get
    // the part code.
    file.write(QByteArray(kProductionIni).replace("\nDX;", "\n" + part + ";"));
    file.close();
    TProductionTest *window = CreateProductionTest(context, dialog.Menu);
    ASSERT_NE(window, nullptr);
    // The created window is the one CurrentProductionTest returns.
    EXPECT_EQ(CurrentProductionTest(), window);
    ASSERT_EQ(dialog.Menu.actions().size(), actions + 1);
    QAction *item = dialog.Menu.actions().last();
    EXPECT_EQ(item->text(), "Production Test");
    // The window's captions show the part code and the serial number set in Read.
    EXPECT_EQ(window->UnitType->text(), QString::fromUtf8(part));
    EXPECT_EQ(window->SerialNumber->text(), Type.SerialNumber);
    dialog.show();
    // The dialog's position before the window is shown, for checking that closing puts it back.
    const QPoint home = dialog.pos();
    item->trigger();
    EXPECT_TRUE(window->isVisible());
    window->CloseItem->trigger();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(dialog.pos(), home) << "closing puts the dialog back";

    // A QPointer becomes null when the window is deleted, so it can show that FreeProductionTest
    // destroyed it.
    QPointer<TProductionTest> gone = window;
    FreeProductionTest();
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(CurrentProductionTest(), nullptr);
    // The test's requirements file is removed so later tests find no file at that location.
    QFile::remove(ini);
    if (ownGlobals)
        DestroyGlobalVariables();
}
