// The SX/SL output dialog on a whole set-up exchange with the simulated logger: opened from the
// set-up window of an SX/SL unit it shows the unit's outputs, writes only the output records,
// keeps Apply after a failed write; opened from the grid of a module with outputs it reads and
// writes the module's memory through the relay and offers no test of it, nor
// the factory's production test.
#include "../../../../setup/ui/integration/SetupWindowFixture.h"
#include "../../SingleBytes.h"

#include "modules/outputs/ProductionTest.h"
#include "modules/outputs/SpeedSensorOutputEditor.h"
#include "modules/outputs/SpeedSensorOutputs.h"
#include "modules/outputs/ui/MultimeterDriver.h"
#include "modules/outputs/ui/OutputTestWindows.h"
#include "modules/outputs/ui/OutputWindows.h"
#include "modules/outputs/ui/ProductionTestWindow.h"
#include "modules/outputs/ui/SpeedSensorOutputDialog.h"

#include "core/model/GlobalVariables.h"
#include "core/model/HardwareTypes.h"
#include "link/FrameBuilders.h"
#include "setup/ui/DAXO3Setup.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolBar>

#include <cstring>
#include <optional>
#include <utility>

using namespace SpeedSensorOutputs;

namespace
{
// Speed at 400 pulses per metre up to 200 km/h and slip angle; analogue speed 0..100 km/h
// and slip angle +-180 degrees.
QByteArray StoredImage()
{
    TOutputImage image;
    image.Frequency[0] = {400, 0, 4294800000.0, 23860, 200, 0.50004, 0};
    image.Frequency[1] = {1000, 0, 4294944000.0, 59652, 90, 0.01, 3};
    image.Analogue[0] = {100, -100, 0};
    image.Analogue[1] = {180, -180, 3};
    return *EncodeImage(image);
}

class SpeedSensorDialogTest : public SetupWindowTest
{
protected:
    SpeedSensorDialogTest()
    {
        InstallSpeedSensorOutputDialog();
        // The set-up window's item goes to the dialog of the logger's family.
        SetOutputConfigurationOpener([](TDAXOSetupBase &window) {
            if (const auto &open = OutputDialogOpener(TOutputFamily::SpeedSensor))
                open(window);
        });
    }
    ~SpeedSensorDialogTest() override
    {
        delete SpeedSensorOutputDialog();
        SetOutputConfigurationOpener({});
        SetModuleOutputOpener({});
        SetOutputDialogOpener(TOutputFamily::SpeedSensor, {});
        SetOutputTestOpener({});
    }
    TDXS_SLOPConfig *Dialog()
    {
        QCoreApplication::processEvents();
        return SpeedSensorOutputDialog();
    }
    QString Text(QWidget *dialog, const char *name)
    {
        if (auto *edit = dialog->findChild<QLineEdit *>(QLatin1String(name)))
            return edit->text();
        if (auto *label = dialog->findChild<QLabel *>(QLatin1String(name)))
            return label->text();
        if (auto *box = dialog->findChild<QComboBox *>(QLatin1String(name)))
            return box->currentText();
        ADD_FAILURE() << name;
        return {};
    }
    void Trigger(QWidget *dialog, const char *item)
    {
        Find<QAction>(dialog, item)->trigger();
        QCoreApplication::processEvents();
    }
};
} // namespace

TEST_F(SpeedSensorDialogTest, UnitOutputsAreShownEditedAndWrittenAlone)
{
    Sim.ApplyPersonality(TSimPersonality::ForUnitType(41));
    Sim.SetMemory(448, StoredImage());
    MakeSetup();
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    QAction *item = Find<QAction>(window, "OPConfig_Item");
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    TDXS_SLOPConfig *dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->ModuleMode());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(window->isVisible()) << "the set-up window waits hidden";
    EXPECT_EQ(dialog->windowTitle(), HardwareType(41).Name);
    // Firmware 04.10 offers the accelerations.
    EXPECT_EQ(Find<QComboBox>(dialog, "SourceFreq1")->count(), 5);
    EXPECT_EQ(Text(dialog, "PPM1"), QStringLiteral("400.00"));
    EXPECT_EQ(Text(dialog, "MaxVel1"), QStringLiteral("200.0000"));
    EXPECT_EQ(Text(dialog, "MaxFreq1"), QStringLiteral("22.2222"));
    EXPECT_EQ(Text(dialog, "MinVel1"), QStringLiteral("0.50"));
    EXPECT_EQ(Text(dialog, "MaxVel_Label1"), QStringLiteral("Max Speed"));
    EXPECT_EQ(Text(dialog, "SourceFreq2"), QStringLiteral("Slip Angle"));
    EXPECT_EQ(Text(dialog, "FreqUnits2"), QStringLiteral("degrees"));
    EXPECT_TRUE(Find<QLineEdit>(dialog, "MaxFreq2")->isEnabled());
    EXPECT_TRUE(Find<QLineEdit>(dialog, "PPM2")->isHidden());
    EXPECT_EQ(Text(dialog, "_5VA1"), QStringLiteral("100.0000"));
    EXPECT_EQ(Text(dialog, "_0VA1"), QStringLiteral("0.0000"));
    EXPECT_EQ(Text(dialog, "NegLabel1"), QStringLiteral("0 volts"));
    EXPECT_EQ(Text(dialog, "_0VA2"), QStringLiteral("-180.0000"));
    EXPECT_EQ(Text(dialog, "NegLabel2"), QStringLiteral("-5 volts"));
    QAction *apply = Find<QAction>(dialog, "Apply_Item");
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_FALSE(Find<QAction>(dialog, "Test_Item")->isEnabled()) << "no test window installed";

    Sim.ClearWriteTrace();
    TypeInto(Find<QLineEdit>(dialog, "PPM1"), QStringLiteral("1000"));
    EXPECT_EQ(Text(dialog, "MaxFreq1"), QStringLiteral("55.5556"));
    EXPECT_TRUE(apply->isEnabled());
    TypeInto(Find<QLineEdit>(dialog, "_5VA1"), QStringLiteral("120"));
    // A range the analogue output cannot make stops Apply, which stays on for the correction.
    TypeInto(Find<QLineEdit>(dialog, "_0VA1"), QStringLiteral("130"));
    Trigger(dialog, "Apply_Item");
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Info),
              QStringList{QStringLiteral("Analogue 1 settings are invalid.\r\n5 volts value must "
                                         "be greater than 0 volts value")});
    EXPECT_TRUE(apply->isEnabled());
    EXPECT_TRUE(Sim.WriteTrace().isEmpty());

    TypeInto(Find<QLineEdit>(dialog, "_0VA1"), QStringLiteral("0"));
    Trigger(dialog, "Apply_Item");
    EXPECT_EQ(Trace(), (QStringList{"448/16", "464/16", "480/48"}));
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_EQ(Sim.Memory(480, 8), Le32(4294944000u) + Le32(59652));
    EXPECT_FLOAT_EQ(SingleOfBytes(Sim.Memory(448, 4)), 5.0f / 240.0f);
    EXPECT_FLOAT_EQ(SingleOfBytes(Sim.Memory(452, 4)), 2.5f);
    // The second pulse output and analogue output went back as they were read.
    EXPECT_EQ(Sim.Memory(464, 16), StoredImage().mid(16, 16));
    EXPECT_EQ(Sim.Memory(504, 24), StoredImage().mid(56, 24));

    // A write the logger does not take is reported, and Apply stays on to send it again.
    TypeInto(Find<QLineEdit>(dialog, "MaxVel1"), QStringLiteral("150"));
    Sim.Faults().Silent = true;
    Trigger(dialog, "Apply_Item");
    Sim.Faults().Silent = false;
    EXPECT_TRUE(Notes.Texts(TRecordingNotifier::TKind::Error)
                    .contains(QStringLiteral(
                        "An erroror occurred whilst downloading output configure settings")));
    EXPECT_TRUE(apply->isEnabled());
    Trigger(dialog, "Apply_Item");
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_FLOAT_EQ(SingleOfBytes(Sim.Memory(492, 4)), 150.0f);

    // Closing hands the set-up window back with the outputs as the dialog left them.
    Trigger(dialog, "Close_Item");
    EXPECT_EQ(SpeedSensorOutputDialog(), nullptr);
    EXPECT_TRUE(window->isVisible());
    const TSetupTabInfo &tab = Setup->Info.FSetupTabInfo;
    EXPECT_EQ(tab.FFrequencyOutput1.FMaxSpeed, 150.0);
    EXPECT_EQ(tab.FFrequencyOutput1.FScale, 59652.0);
    EXPECT_FLOAT_EQ(tab.FAnalogueOutput1.FValueAt5V, 120.0f);
    EXPECT_FLOAT_EQ(tab.FAnalogueOutput1.FValueAt0V, -120.0f);
}

// Pulse records the logger never answered for show as zeros. An Apply of the analogue outputs
// alone wrote those zeros over both pulse outputs; they stay the logger's until typed.
TEST_F(SpeedSensorDialogTest, PulseRecordsThatDidNotReadAreWrittenOnlyOnceTyped)
{
    Sim.ApplyPersonality(TSimPersonality::ForUnitType(41));
    Sim.SetMemory(448, StoredImage());
    const auto unanswered =
        QObject::connect(&Sim, &TLoggerSim::FrameReceived, &Sim, [this](const QByteArray &f) {
            if (f.size() > 5 && uint8_t(f[0]) != 0x03 &&
                DaxoFrames::AddressFromBytes(f.mid(2, 3)) == 480)
                Sim.Faults().MissingReplies = 1;
        });
    MakeSetup();
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    Find<QAction>(window, "OPConfig_Item")->trigger();
    TDXS_SLOPConfig *dialog = Dialog();
    QObject::disconnect(unanswered);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Text(dialog, "PPM1"), QStringLiteral("0.00"));

    Sim.ClearWriteTrace();
    TypeInto(Find<QLineEdit>(dialog, "_5VA1"), QStringLiteral("150"));
    Trigger(dialog, "Apply_Item");
    EXPECT_EQ(Trace(), (QStringList{"448/16", "464/16"}));
    EXPECT_EQ(Sim.Memory(480, 48), StoredImage().mid(32, 48));
    EXPECT_FALSE(Find<QAction>(dialog, "Apply_Item")->isEnabled());

    Sim.ClearWriteTrace();
    TypeInto(Find<QLineEdit>(dialog, "PPM1"), QStringLiteral("400"));
    Trigger(dialog, "Apply_Item");
    EXPECT_EQ(Trace(), (QStringList{"448/16", "464/16", "480/48"}));
    EXPECT_EQ(Sim.Memory(480, 8), Le32(4294800000u) + Le32(23860));
}

TEST_F(SpeedSensorDialogTest, ClosingWithUnwrittenChangesAsksFirst)
{
    Sim.ApplyPersonality(TSimPersonality::ForUnitType(48));
    Sim.SetMemory(448, StoredImage());
    MakeSetup();
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    Sim.ClearWriteTrace();
    Find<QAction>(window, "OPConfig_Item")->trigger();
    TDXS_SLOPConfig *dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    // Unit type 48 with firmware 04.10: speed and the accelerations; the stored slip angle
    // shows as speed.
    EXPECT_EQ(Find<QComboBox>(dialog, "SourceFreq2")->count(), 3);
    EXPECT_EQ(Text(dialog, "SourceFreq2"), QStringLiteral("Speed"));

    // The unit's own outputs go to the test window with their sources' captions.
    std::optional<TOutputTestRequest> request;
    SetOutputTestOpener([&](const TOutputTestRequest &r) { request = r; });
    QAction *test = Find<QAction>(dialog, "Test_Item");
    dialog->hide();
    dialog->show();
    ASSERT_TRUE(test->isVisible());
    ASSERT_TRUE(test->isEnabled());
    test->trigger();
    SetOutputTestOpener({});
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->Family, TOutputFamily::SpeedSensor);
    EXPECT_EQ(request->Dialog.data(), dialog);
    EXPECT_EQ(request->SetupWindow, window);
    EXPECT_EQ(request->ModuleSlot, 0);
    EXPECT_EQ(request->Captions,
              (QStringList{"Speed (km/h)", "Speed (km/h)", "Speed (km/h)", "Speed (km/h)"}));

    TypeInto(Find<QLineEdit>(dialog, "MaxVel2"), QStringLiteral("180"));
    Notes.Answers = {TAnswer::No};
    Trigger(dialog, "Close_Item");
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Question),
              QStringList{
                  QStringLiteral("Settings have changed\r\nDo you wish to close without saving?")});
    ASSERT_EQ(SpeedSensorOutputDialog(), dialog);
    EXPECT_TRUE(dialog->isVisible());
    Notes.Answers = {TAnswer::Yes};
    Trigger(dialog, "Close_Item");
    EXPECT_EQ(SpeedSensorOutputDialog(), nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(Trace().isEmpty());
}

// A speed output captioned without its unit lets the user type km/h where the unit forces mph.
TEST_F(SpeedSensorDialogTest, TheTestWindowNamesEachOutputWithItsUnit)
{
    const bool ownGlobals = GlobalVariables == nullptr;
    CreateGlobalVariables();
    const auto restore =
        qScopeGuard([ownGlobals, before = GlobalVariables->UnitsOfMeasurement.SpeedUnit] {
            GlobalVariables->UnitsOfMeasurement.SetSpeedUnit(before);
            if (ownGlobals)
                DestroyGlobalVariables();
        });
    const struct {
        uint8_t Unit;
        QStringList Captions;
    } cases[] = {
        {SpeedKmh,
         {"Speed (km/h)", "Slip Angle (degrees)", "Speed (km/h)", "Slip Angle (degrees)"}},
        {SpeedMph, {"Speed (mph)", "Slip Angle (degrees)", "Speed (mph)", "Slip Angle (degrees)"}},
    };
    Sim.ApplyPersonality(TSimPersonality::ForUnitType(41));
    Sim.SetMemory(448, StoredImage());
    MakeSetup();
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    std::optional<TOutputTestRequest> request;
    SetOutputTestOpener([&](const TOutputTestRequest &r) { request = r; });
    for (const auto &c : cases) {
        GlobalVariables->UnitsOfMeasurement.SetSpeedUnit(c.Unit);
        request.reset();
        Find<QAction>(window, "OPConfig_Item")->trigger();
        TDXS_SLOPConfig *dialog = Dialog();
        ASSERT_NE(dialog, nullptr);
        Trigger(dialog, "Test_Item");
        ASSERT_TRUE(request.has_value()) << c.Captions.first().toStdString();
        EXPECT_EQ(request->Captions, c.Captions);
        Trigger(dialog, "Close_Item");
        ASSERT_EQ(SpeedSensorOutputDialog(), nullptr);
    }
    SetOutputTestOpener({});
}

TEST_F(SpeedSensorDialogTest, ModuleOutputsGoThroughTheRelayWithoutATestItem)
{
    Sim.ApplyPersonality(TSimPersonality::ForFamily(0));
    TSimModule module = TSimModule::Make(58, 5801);
    module.OutputMemory.replace(448, ImageSize, StoredImage());
    Sim.Setup().Modules = {module};
    MakeSetup();
    std::optional<TOutputTestRequest> request;
    SetOutputTestOpener([&](const TOutputTestRequest &r) { request = r; });
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    auto *button = window->findChild<QPushButton *>(QStringLiteral("OutputConfigure_Btn"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Output Configure"));
    Sim.ClearWriteTrace();
    button->click();
    TDXS_SLOPConfig *dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->ModuleMode());
    EXPECT_EQ(dialog->windowTitle(), HardwareType(58).Name + QStringLiteral(" - Output Configure"));
    QComboBox *sources = Find<QComboBox>(dialog, "SourceAnalogue1");
    EXPECT_EQ(sources->itemText(sources->count() - 1), QStringLiteral("Roll Angle"));
    EXPECT_EQ(Text(dialog, "PPM1"), QStringLiteral("400.00"));
    EXPECT_EQ(Text(dialog, "_0VA2"), QStringLiteral("-180.0000"));

    // Analogue 2 from slip angle to speed: its second field becomes the value at 0 V.
    sources = Find<QComboBox>(dialog, "SourceAnalogue2");
    sources->setCurrentIndex(0);
    emit sources->activated(0);
    EXPECT_EQ(Text(dialog, "_0VA2"), QStringLiteral("0.0000"));
    EXPECT_EQ(Text(dialog, "NegLabel2"), QStringLiteral("0 volts"));
    TypeInto(Find<QLineEdit>(dialog, "PPM1"), QStringLiteral("1000"));
    Trigger(dialog, "Apply_Item");
    const TSimModule &sim = Sim.Setup().Modules[0];
    ASSERT_EQ(sim.OutputWrites.size(), ImageSize);
    EXPECT_EQ(sim.OutputWrites.first().first, 448u);
    EXPECT_EQ(sim.OutputWrites.last().first, 527u);
    const QByteArray written = sim.OutputMemory.mid(448, ImageSize);
    EXPECT_EQ(written.mid(32, 8), Le32(4294944000u) + Le32(59652));
    EXPECT_EQ(written.mid(28, 4), Le32(0)) << "analogue 2 now on speed";
    EXPECT_TRUE(Trace().isEmpty()) << "the logger's own memory is not written";
    EXPECT_FALSE(Find<QAction>(dialog, "Apply_Item")->isEnabled());

    // A module's outputs have no test mode: the item is not offered, even with a test window.
    EXPECT_FALSE(Find<QAction>(dialog, "Test_Item")->isVisible());
    EXPECT_FALSE(request.has_value());
    EXPECT_TRUE(Notes.Texts(TRecordingNotifier::TKind::Error).isEmpty());
}

TEST_F(SpeedSensorDialogTest, ConfigurationFileSettingsReachTheOpenDialog)
{
    Sim.ApplyPersonality(TSimPersonality::ForUnitType(41));
    Sim.SetMemory(448, StoredImage());
    MakeSetup();
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    Find<QAction>(window, "OPConfig_Item")->trigger();
    TDXS_SLOPConfig *dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_FALSE(Find<QAction>(dialog, "Apply_Item")->isEnabled());

    // A configuration file's logger settings: pulse output 1 at 1000 pulses per metre up to
    // 100 km/h, saved with a frequency that does not match them.
    TOP_ConfigFrequency &pulse = Setup->Info.FSetupTabInfo.FFrequencyOutput1;
    pulse.SetDivisor(4294944000.0);
    pulse.SetScale(59652);
    pulse.SetMaxSpeed(100);
    pulse.SetMaxFrequency(1234);
    Setup->Info.FSetupTabInfo.FAnalogueOutput2.SetValueAt5V(90.0f);
    Host.RefreshSetupWindow();
    EXPECT_EQ(Text(dialog, "PPM1"), QStringLiteral("1000.00"));
    EXPECT_EQ(Text(dialog, "MaxVel1"), QStringLiteral("100.0000"));
    EXPECT_EQ(Text(dialog, "MaxFreq1"), QStringLiteral("27.7778"));
    EXPECT_EQ(Text(dialog, "_5VA2"), QStringLiteral("90.0000"));
    EXPECT_TRUE(Find<QAction>(dialog, "Apply_Item")->isEnabled()) << "the outputs need writing";
}

TEST_F(SpeedSensorDialogTest, ZozUdOpensTheDialogFromItsDX3Window)
{
    Sim.ApplyPersonality(TSimPersonality::ForFamily(9));
    Sim.SetMemory(448, StoredImage());
    MakeSetup();
    Setup->ReadSetup(ReadSetupForWindow);
    QCoreApplication::processEvents();
    auto *window = qobject_cast<TDAXO3Setup_Form *>(OpenSetupWindow());
    ASSERT_NE(window, nullptr);
    Sim.ClearWriteTrace();
    Find<QAction>(window, "DX3OPConfig_Item")->trigger();
    TDXS_SLOPConfig *dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(Text(dialog, "PPM2"), QStringLiteral("1000.00"));
    EXPECT_EQ(Text(dialog, "SourceFreq2"), QStringLiteral("Slip Angle"));
    EXPECT_EQ(Text(dialog, "_5VA2"), QStringLiteral("180.0000"));
    TypeInto(Find<QLineEdit>(dialog, "MaxFreq2"), QStringLiteral("5"));
    Trigger(dialog, "Apply_Item");
    EXPECT_EQ(Trace(), (QStringList{"448/16", "464/16", "480/48"}));
    EXPECT_EQ(Sim.Memory(504, 8), Le32(4294800000u) + Le32(11930))
        << Sim.Memory(504, 8).toHex().toStdString();
    Trigger(dialog, "Close_Item");
    EXPECT_TRUE(window->isVisible());
}

// A unit that gives no answer to the hardware-revision question still keeps its records where
// they always are: the dialog shows them, and a change to one output writes the others back as
// they were, not as the firmware text at address 0 decodes.
struct TUnansweredRevisionCase {
    const char *Name;
    TSimPersonality Personality;
    const char *Item; // the set-up window's item that opens the dialog
};

void PrintTo(const TUnansweredRevisionCase &c, std::ostream *os)
{
    *os << c.Name;
}

class UnansweredRevisionTest : public SpeedSensorDialogTest,
                               public ::testing::WithParamInterface<TUnansweredRevisionCase>
{
};

TEST_P(UnansweredRevisionTest, TheDialogStillShowsAndKeepsTheUnitsRecords)
{
    Sim.ApplyPersonality(GetParam().Personality);
    Sim.SetMemory(448, StoredImage());
    Sim.Setup().SetCommandFault(23, TSimCommandFault::Negative);
    MakeSetup();
    Setup->ReadSetup(ReadSetupForWindow);
    QCoreApplication::processEvents();
    TDAXOSetupBase *window = OpenSetupWindow();
    ASSERT_NE(window, nullptr);
    Find<QAction>(window, GetParam().Item)->trigger();
    TDXS_SLOPConfig *dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Text(dialog, "_5VA2"), QStringLiteral("180.0000"));
    EXPECT_EQ(Text(dialog, "_0VA2"), QStringLiteral("-180.0000"));
    EXPECT_EQ(Text(dialog, "PPM1"), QStringLiteral("400.00"));
    EXPECT_EQ(Text(dialog, "MaxVel1"), QStringLiteral("200.0000"));

    Sim.ClearWriteTrace();
    TypeInto(Find<QLineEdit>(dialog, "_0VA1"), QStringLiteral("-1"));
    TypeInto(Find<QLineEdit>(dialog, "_5VA1"), QStringLiteral("120"));
    Trigger(dialog, "Apply_Item");
    EXPECT_EQ(Trace(), (QStringList{"448/16", "464/16", "480/48"}));
    EXPECT_TRUE(Notes.Texts(TRecordingNotifier::TKind::Error).isEmpty());
    EXPECT_EQ(Sim.Memory(464, 16).toHex(), StoredImage().mid(16, 16).toHex());
    EXPECT_EQ(Sim.Memory(480, 48).toHex(), StoredImage().mid(32, 48).toHex());
    EXPECT_FLOAT_EQ(SingleOfBytes(Sim.Memory(448, 4)), 5.0f / 242.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Units, UnansweredRevisionTest,
    ::testing::Values(
        TUnansweredRevisionCase{"SXSL", TSimPersonality::ForUnitType(41), "OPConfig_Item"},
        TUnansweredRevisionCase{"ZozUd", TSimPersonality::ForFamily(9), "DX3OPConfig_Item"}),
    [](const ::testing::TestParamInfo<TUnansweredRevisionCase> &info) {
        return std::string(info.param.Name);
    });

// The production test drives the real dialog by its controls' names, as an operator would:
// the calibration settings reach the unit through the dialog's own Apply.
TEST_F(SpeedSensorDialogTest, ProductionTestSetsTheCalibrationSettingsThroughTheDialog)
{
    Sim.ApplyPersonality(TSimPersonality::ForUnitType(41));
    Sim.SetMemory(448, StoredImage());
    MakeSetup();
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    Find<QAction>(window, "OPConfig_Item")->trigger();
    TDXS_SLOPConfig *dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    Sim.ClearWriteTrace();

    const auto ini = ProductionTest::ParseIni(
        "[Analogue meters]\nTTi 1906\n\n[Digital meters]\nRacal 1991\n\n"
        "[Analogue Test Requirements]\nPART;UNIT;VALUES;TOLERANCE\nSX;V;{1.0};0.05\n\n"
        "[Digital Test Requirements]\nPART;UNIT;VALUES;TOLERANCE\nSX;Hz;{1000};10\n",
        QStringLiteral("SX"));
    ASSERT_TRUE(ini.Ini) << ini.Error.toStdString();
    TProductionTestContext context{TOutputFamily::SpeedSensor, dialog, &window->Setup(),
                                   &window->Type()};
    TProductionTest test(context, *ini.Ini);
    ASSERT_TRUE(test.PrepareOutputs());

    EXPECT_EQ(Trace(), (QStringList{"448/16", "464/16", "480/48"}));
    const TOutputImage written = DecodeImage(Sim.Memory(448, ImageSize), 40000000);
    for (int n = 0; n < 2; ++n) {
        EXPECT_EQ(written.Frequency[size_t(n)].Source, 0) << "speed on pulse output " << n + 1;
        EXPECT_NEAR(written.Frequency[size_t(n)].PulsesPerMetre, 400.0, 0.01) << n;
        EXPECT_NEAR(written.Frequency[size_t(n)].MaxValue, 400.0, 1e-3) << n;
        EXPECT_EQ(written.Analogue[size_t(n)].Source, 3) << "slip angle on analogue " << n + 1;
        EXPECT_NEAR(written.Analogue[size_t(n)].AtPlus5V, 180.0, 1e-3) << n;
        EXPECT_NEAR(written.Analogue[size_t(n)].AtMinus5V, -180.0, 1e-3) << n;
    }
    EXPECT_FALSE(Find<QAction>(dialog, "Apply_Item")->isEnabled());
    EXPECT_NE(test.findChild<TDXS_SLOPConfigTest *>(), nullptr);
}

// A module's outputs sit behind the relay, and the module's memory has no forced-value fields
// the program knows to drive: the factory test is not offered for them, and reached anyway it
// refuses before anything goes to the logger or the module.
TEST_F(SpeedSensorDialogTest, ModuleOutputsGetNoProductionTestAndTheLoggerIsNeverForced)
{
    Sim.ApplyPersonality(TSimPersonality::ForFamily(0));
    TSimModule module = TSimModule::Make(58, 5801);
    module.OutputMemory.replace(448, ImageSize, StoredImage());
    Sim.Setup().Modules = {module};
    MakeSetup();
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    // A factory machine with an ini that has the logger's row.
    const bool ownGlobals = GlobalVariables == nullptr;
    CreateGlobalVariables();
    GlobalVariables->VersionInfo.ProductionFlag = 1;
    const QString iniPath = ProductionTest::IniCandidates().first();
    QDir().mkpath(QFileInfo(iniPath).path());
    const QByteArray part = HardwareType(window->Type().UnitType).PartCode.toUpper().toUtf8();
    const QByteArray iniText =
        "[Analogue meters]\nTTi 1906\n\n[Digital meters]\nRacal 1991\n\n"
        "[Analogue Test Requirements]\nPART;UNIT;VALUES;TOLERANCE\n" +
        part + ";V;{1.0};0.05\n\n[Digital Test Requirements]\nPART;UNIT;VALUES;TOLERANCE\n" + part +
        ";Hz;{1000};10\n";
    {
        QFile file(iniPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(iniText);
    }
    // The same machine offers the item to any other output dialog.
    QWidget other;
    QToolBar otherMenu;
    EXPECT_NE(
        CreateProductionTest(
            {TOutputFamily::SpeedSensor, &other, &window->Setup(), &window->Type()}, otherMenu),
        nullptr);
    FreeProductionTest();

    Sim.ClearWriteTrace();
    window->findChild<QPushButton *>(QStringLiteral("OutputConfigure_Btn"))->click();
    TDXS_SLOPConfig *dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->ModuleMode());
    EXPECT_EQ(dialog->findChild<QAction *>(QStringLiteral("ProductionTest_Item")), nullptr);
    EXPECT_EQ(CurrentProductionTest(), nullptr);

    const auto ini = ProductionTest::ParseIni(iniText, QString::fromUtf8(part));
    ASSERT_TRUE(ini.Ini) << ini.Error.toStdString();
    TProductionTest test({TOutputFamily::SpeedSensor, dialog, &window->Setup(), &window->Type()},
                         *ini.Ini);
    EXPECT_FALSE(test.PrepareOutputs());
    test.EnterTestMode();
    EXPECT_FALSE(test.ForceOutput(true, 36.0));
    EXPECT_FALSE(test.ForceOutput(false, 9.00009));
    test.EndTest(QString());
    EXPECT_TRUE(Trace().isEmpty()) << Trace().join(' ').toStdString();
    EXPECT_TRUE(Sim.Setup().Modules[0].OutputWrites.isEmpty());
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Error),
              QStringList{"The production test calibrates a unit's own outputs: a module's "
                          "outputs cannot be forced from here"});

    QFile::remove(iniPath);
    if (ownGlobals)
        DestroyGlobalVariables();
    else
        GlobalVariables->VersionInfo.ProductionFlag = 0;
}

// The production test drives the logger through the set-up window's exchange, and its pauses
// run the event loop. Closed in a pause, the dialog and then the set-up window went, and the
// test's next command ran on the set-up that the close had freed.
TEST_F(SpeedSensorDialogTest, SetupWindowAndDialogStayOpenWhileAProductionTestRuns)
{
    Sim.ApplyPersonality(TSimPersonality::ForUnitType(41));
    Sim.SetMemory(448, StoredImage());
    MakeSetup();
    QPointer<TDAXOIISetup_Form> window = Open();
    ASSERT_NE(window, nullptr);
    Find<QAction>(window, "OPConfig_Item")->trigger();
    QPointer<TDXS_SLOPConfig> dialog = Dialog();
    ASSERT_NE(dialog, nullptr);

    const auto ini = ProductionTest::ParseIni(
        "[Analogue meters]\nTTi 1906\n\n[Digital meters]\nRacal 1991\n\n"
        "[Analogue Test Requirements]\nPART;UNIT;VALUES;TOLERANCE\nSX;V;{1.0};0.05\n\n"
        "[Digital Test Requirements]\nPART;UNIT;VALUES;TOLERANCE\nSX;Hz;{1000};10\n",
        QStringLiteral("SX"));
    ASSERT_TRUE(ini.Ini) << ini.Error.toStdString();
    TProductionTestContext context{TOutputFamily::SpeedSensor, dialog.data(), &window->Setup(),
                                   &window->Type(), window.data()};
    TProductionTest test(context, *ini.Ini);
    test.Analogue->setCurrentIndex(0);
    test.Digital->setCurrentIndex(0);
    // In the first pause the operator closes the dialog, then the set-up window.
    bool paused = false;
    bool dialogStayed = false;
    bool setupStayed = false;
    test.Pause = [&](int) {
        if (std::exchange(paused, true))
            return;
        Trigger(dialog, "Close_Item");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dialogStayed = dialog && dialog->isVisible();
        Find<QAction>(window, "Close_Btn")->trigger();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setupStayed = window && !Setup->Closed();
    };
    test.TestClick();
    ASSERT_TRUE(paused);
    EXPECT_FALSE(test.Running());
    EXPECT_TRUE(dialogStayed);
    EXPECT_TRUE(setupStayed);

    // The test over, both close as before.
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(window, nullptr);
    Trigger(dialog, "Close_Item");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dialog, nullptr);
    CloseWith(window);
    EXPECT_TRUE(Setup->Closed());
}
