// The output dialogs of the older loggers and the DX3 family on a whole set-up exchange with
// the simulated logger: "Output Configure" opens the family's dialog on the blocks the logger
// holds, what is typed is encoded and checked as it is typed, and Apply writes the output
// blocks and nothing else.
#include "../../../../setup/ui/integration/PlacedSetupWindowFixture.h"

#include "modules/outputs/ui/DX3OutputConfigDialog.h"
#include "modules/outputs/ui/OutputConfigDialog.h"
#include "modules/outputs/ui/OutputDialogs.h"

#include "core/model/GlobalVariables.h"
#include "link/FrameBuilders.h"
#include "setup/OutputBlocks.h"
#include "setup/ui/DAXO3Setup.h"

#include <QComboBox>
#include <QLabel>

#include <cstring>

namespace
{
QByteArray Le(uint32_t value, int width)
{
    QByteArray bytes;
    for (int i = 0; i < width; ++i)
        bytes.append(char(value >> (8 * i)));
    return bytes;
}

QByteArray OlderBlock(uint32_t divisor, uint32_t scale, uint16_t minRaw, uint16_t maxRaw)
{
    return Le(divisor, 4) + Le(scale, 4) + Le(minRaw, 2) + Le(maxRaw, 2);
}

float FloatAt(const QByteArray &bytes, int at)
{
    uint32_t raw = 0;
    for (int i = 3; i >= 0; --i)
        raw = (raw << 8) | uint8_t(bytes[at + i]);
    float value;
    std::memcpy(&value, &raw, sizeof value);
    return value;
}

QByteArray DX3Record(float gain, float offset, uint8_t code)
{
    QByteArray bytes;
    for (float v : {gain, offset, 0.0f}) {
        uint32_t raw;
        std::memcpy(&raw, &v, sizeof raw);
        bytes += Le(raw, 4);
    }
    return bytes + QByteArray(1, char(code));
}

class OutputDialogsTest : public PlacedSetupWindowTest
{
protected:
    OutputDialogsTest()
    {
        InstallOutputDialogs();
        // 400 pulses per metre at 40 MHz up to 200 km/h, and 5 V at 400 km/h.
        Sim.SetMemory(132, OlderBlock(4286520000u, 441, 15, 10799));
        Sim.SetMemory(144, OlderBlock(198859, 65536, 15, 21598));
    }
    ~OutputDialogsTest() override
    {
        SetOutputConfigurationOpener({});
        SetOutputConfigurationOffered({});
        SetOutputDialogOpener(TOutputFamily::Older, {});
        SetOutputDialogOpener(TOutputFamily::DX3, {});
        SetOutputTestOpener({});
    }

    TDAXOSetupBase *OpenWindow()
    {
        MakeSetup();
        Setup->ReadSetup(ReadSetupForWindow);
        QCoreApplication::processEvents();
        return OpenSetupWindow();
    }
    static void Type(QLineEdit *edit, const QString &text) { edit->setText(text); }

    // The set-up window hides while its Output Configure dialog shows and comes back where
    // the user had put it, twice in a row: shown again without its place, the window system
    // put it in the screen's corner, partly off the screen.
    template <typename Dialog>
    void ExpectTheSetupWindowComesBackWhereItStood(TDAXOSetupBase *window, const char *item)
    {
        ASSERT_NE(window, nullptr);
        const QRect place(130, 90, window->width(), window->height());
        window->setGeometry(place);
        QCoreApplication::processEvents();
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            Find<QAction>(window, item)->trigger();
            Dialog *dialog = Dialog::Current();
            ASSERT_NE(dialog, nullptr);
            ASSERT_FALSE(window->isVisible());
            // Moved meanwhile, as a window system places a window it shows again.
            window->move(700, 600);
            dialog->Close_Item->trigger();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            EXPECT_EQ(Dialog::Current(), nullptr);
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(window->geometry(), place);
        }
    }
    static bool Red(const QLineEdit *edit) { return MarkedRefused(edit); }
};

TEST_F(OutputDialogsTest, OlderLoggerConfiguresAndWritesItsTwoBlocks)
{
    TDAXOSetupBase *window = OpenWindow();
    ASSERT_NE(window, nullptr);
    QAction *item = Find<QAction>(window, "OPConfig_Item");
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    TOPConfig *dialog = TOPConfig::Current();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(window->isVisible()) << "the set-up window hides behind its dialog";
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Output Configure"));

    // What the logger holds.
    EXPECT_EQ(dialog->F_PPM_Edit->text(), QStringLiteral("400"));
    EXPECT_EQ(dialog->F_MaxVel_Edit->text(), QStringLiteral("200"));
    EXPECT_EQ(dialog->F_KHZ_Edit->text(), QStringLiteral("22.22222"));
    EXPECT_EQ(dialog->F_MinSpeed_Edit->text(), QStringLiteral("0.27"));
    // 21598 hundredths of a knot are 399.99 km/h to two decimals.
    EXPECT_EQ(dialog->A_MaxVel_Edit->text(), QStringLiteral("399.99"));
    EXPECT_FALSE(dialog->Apply_Item->isEnabled());
    EXPECT_FALSE(dialog->Test_Item->isEnabled()) << "no test window registered";

    Type(dialog->F_PPM_Edit, QStringLiteral("500"));
    EXPECT_EQ(dialog->F_KHZ_Edit->text(), QStringLiteral("27.777777"));
    EXPECT_TRUE(dialog->Apply_Item->isEnabled());
    // A speed too small for a raw value would divide by zero: refused, and Apply with it.
    Type(dialog->A_MaxVel_Edit, QStringLiteral("0.005"));
    EXPECT_TRUE(Red(dialog->A_MaxVel_Edit));
    EXPECT_FALSE(dialog->Apply_Item->isEnabled());
    Type(dialog->A_MaxVel_Edit, QStringLiteral("300"));
    EXPECT_FALSE(Red(dialog->A_MaxVel_Edit));
    ASSERT_TRUE(dialog->Apply_Item->isEnabled());

    Sim.ClearWriteTrace();
    const int reloads = Sim.Setup().ReloadCount;
    dialog->Apply_Item->trigger();
    EXPECT_EQ(Trace().join(QLatin1Char(' ')).toStdString(),
              "132/4 136/4 140/2 142/2 144/4 148/4 152/2 154/2");
    EXPECT_EQ(Sim.Setup().ReloadCount, reloads + 1) << "the logger reloads its settings";
    // 500 pulses per metre: K = 7776000, scale 552, divisor 4292352000.
    EXPECT_EQ(Sim.Memory(132, 12), OlderBlock(4292352000u, 552, 15, 10799));
    // 300 km/h: raw 16199, divisor 2^32 / 16199, scale 65536.
    EXPECT_EQ(Sim.Memory(144, 8), Le(265137, 4) + Le(65536, 4));
    EXPECT_EQ(Sim.Memory(154, 2), Le(16199, 2));
    EXPECT_FALSE(dialog->Apply_Item->isEnabled());
    EXPECT_TRUE(Notes.Notices.isEmpty());

    // Nothing pending: closing asks nothing and brings the set-up window back.
    dialog->Close_Item->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TOPConfig::Current(), nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(Notes.Notices.isEmpty());
}

// Without an answer to the hardware-revision question an older logger's blocks could be at
// either of two places, and address 0 holds the firmware text: Output Configure says so and
// neither reads nor writes.
TEST_F(OutputDialogsTest, AnOlderLoggerWithoutItsHardwareRevisionRefusesOutputConfigure)
{
    Sim.Setup().SetCommandFault(23, TSimCommandFault::Negative);
    TDAXOSetupBase *window = OpenWindow();
    ASSERT_NE(window, nullptr);
    const std::string read = Tokens(Sim.Frames());
    EXPECT_EQ(read.find("R0/12"), std::string::npos) << read;
    Sim.ClearFrames();
    Sim.ClearWriteTrace();
    Find<QAction>(window, "OPConfig_Item")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(TOPConfig::Current(), nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Error),
              QStringList{QStringLiteral(
                  "The output settings cannot be found because the hardware revision could not "
                  "be read. Please close Set-Up and try again.")});
    EXPECT_EQ(Tokens(Sim.Frames()), "");
    EXPECT_TRUE(Sim.WriteTrace().isEmpty());
}

TEST_F(OutputDialogsTest, TheSimulatedLoggerOpensOnAFactoryUnitsOutputs)
{
    // Its own blocks, not the test's: what a user trying the program sees.
    Sim.ApplyPersonality(TSimPersonality::ForFamily(0));
    TDAXOSetupBase *window = OpenWindow();
    ASSERT_NE(window, nullptr);
    Find<QAction>(window, "OPConfig_Item")->trigger();
    TOPConfig *dialog = TOPConfig::Current();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->F_PPM_Edit->text(), QStringLiteral("100"));
    EXPECT_EQ(dialog->F_MaxVel_Edit->text(), QStringLiteral("200"));
    EXPECT_EQ(dialog->F_MinSpeed_Edit->text(), QStringLiteral("0.27"));
    EXPECT_EQ(dialog->A_MaxVel_Edit->text(), QStringLiteral("200"));
    EXPECT_FALSE(dialog->Apply_Item->isEnabled()) << "nothing to correct";
    dialog->Close_Item->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(OutputDialogsTest, TheSetupWindowComesBackWhereItStood)
{
    ExpectTheSetupWindowComesBackWhereItStood<TOPConfig>(OpenWindow(), "OPConfig_Item");
}

TEST_F(OutputDialogsTest, OlderHardwareKeepsBelowTwentyFiveKilohertz)
{
    Sim.Setup().HardwareRevision = 0; // blocks at 107 and 119, 14.7456 MHz
    Sim.SetMemory(107, OlderBlock(4292650598u, 1198, 54, 10799));
    Sim.SetMemory(119, OlderBlock(198859, 1048829, 15, 21598));
    TDAXOSetupBase *window = OpenWindow();
    ASSERT_NE(window, nullptr);
    Find<QAction>(window, "OPConfig_Item")->trigger();
    TOPConfig *dialog = TOPConfig::Current();
    ASSERT_NE(dialog, nullptr);
    // 400.0012 pulses per metre read back show as 400.
    EXPECT_EQ(dialog->F_PPM_Edit->text(), QStringLiteral("400"));
    EXPECT_EQ(dialog->F_MinSpeed_Edit->text(), QStringLiteral("1.01"));

    Type(dialog->F_MaxVel_Edit, QStringLiteral("400"));
    EXPECT_EQ(dialog->F_KHZ_Edit->text(), QStringLiteral("44.444444"));
    EXPECT_TRUE(Red(dialog->F_KHZ_Edit));
    EXPECT_FALSE(dialog->Apply_Item->isEnabled());
    Type(dialog->F_MaxVel_Edit, QStringLiteral("0"));
    EXPECT_TRUE(Red(dialog->F_MaxVel_Edit));
    Type(dialog->F_MaxVel_Edit, QStringLiteral("220"));
    EXPECT_FALSE(Red(dialog->F_KHZ_Edit));
    ASSERT_TRUE(dialog->Apply_Item->isEnabled());

    Sim.ClearWriteTrace();
    dialog->Apply_Item->trigger();
    EXPECT_EQ(Trace().join(QLatin1Char(' ')).toStdString(),
              "107/4 111/4 115/2 117/2 119/4 123/4 127/2 129/2");
    EXPECT_EQ(Sim.Memory(107, 12), OlderBlock(4292650598u, 1198, 54, 11879));
    // The analogue block went back as it was read, with its 12-bit scale.
    EXPECT_EQ(Sim.Memory(119, 8), Le(198859, 4) + Le(1048829, 4));
}

TEST_F(OutputDialogsTest, FailedWriteKeepsApplyAndClosingAsks)
{
    TDAXOSetupBase *window = OpenWindow();
    ASSERT_NE(window, nullptr);
    Find<QAction>(window, "OPConfig_Item")->trigger();
    TOPConfig *dialog = TOPConfig::Current();
    ASSERT_NE(dialog, nullptr);
    Type(dialog->F_PPM_Edit, QStringLiteral("401"));
    ASSERT_TRUE(dialog->Apply_Item->isEnabled());

    Sim.Faults().Silent = true;
    dialog->Apply_Item->trigger();
    Sim.Faults().Silent = false;
    EXPECT_TRUE(Notes.Texts(TRecordingNotifier::TKind::Error)
                    .contains(QStringLiteral(
                        "An erroror occurred whilst downloading output configure settings")));
    EXPECT_TRUE(dialog->Apply_Item->isEnabled()) << "the user can try again";

    // Settings not written: closing asks, and No keeps the dialog.
    Notes.Notices.clear();
    Notes.Answers = {TAnswer::No};
    dialog->Close_Item->trigger();
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Question),
              QStringList{
                  QStringLiteral("Settings have changed\r\nDo you wish to close without saving?")});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(window->isVisible());
    Notes.Answers = {TAnswer::Yes};
    dialog->Close_Item->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TOPConfig::Current(), nullptr);
    EXPECT_TRUE(window->isVisible());
    // The typed rate stays in the set-up model.
    EXPECT_EQ(Setup->Info.FSetupTabInfo.FFrequencyOutput1.FPulsesPerMetre, 401);
}

TEST_F(OutputDialogsTest, SettingsLoadedFromAFileShowInTheOpenDialog)
{
    TDAXOSetupBase *window = OpenWindow();
    ASSERT_NE(window, nullptr);
    Find<QAction>(window, "OPConfig_Item")->trigger();
    TOPConfig *dialog = TOPConfig::Current();
    ASSERT_NE(dialog, nullptr);
    // A configuration file's logger settings: the encoding of 300 pulses per metre, with a
    // rate text that does not match it.
    TOP_ConfigFrequency &pulse = Setup->Info.FSetupTabInfo.FFrequencyOutput1;
    pulse.FScale = 331;
    pulse.FDivisor = 4289760000.0;
    pulse.FPulsesPerMetre = 12;
    window->Reload();
    EXPECT_EQ(dialog->F_PPM_Edit->text(), QStringLiteral("300"));
    EXPECT_EQ(pulse.FPulsesPerMetre, 300);

    // Escape goes through the same question as the Close item.
    Notes.Answers = {TAnswer::No};
    Type(dialog->F_PPM_Edit, QStringLiteral("301"));
    dialog->reject();
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Question).size(), 1);
    EXPECT_TRUE(dialog->isVisible());
}

// A speed field left blank (0, or all ones where memory was erased) stands for the speed the
// rest of the block gives. Changing only the pulse rate and pressing Apply must not write a
// blank analogue maximum back as 0.28 km/h with a divisor to match (the output would sit at
// 5 V whenever the vehicle moves), nor a blank pulse maximum as 0.28 km/h.
TEST_F(OutputDialogsTest, ABlankMaximumSpeedIsWrittenBackAsTheSpeedTheBlockStandsFor)
{
    const QByteArray erased(12, char(0xFF));
    const QByteArray pulse400 = OlderBlock(4286520000u, 441, 15, 10799);
    struct TCase {
        const char *What;
        int HardwareRevision; // 1: blocks at 132 and 144; 0: at 107 and 119, 12-bit output
        QByteArray Pulse, Analogue;
        const char *PulseMaxShown, *AnalogueMaxShown;
        uint16_t PulseMaxAfter;
        QByteArray AnalogueAfter;
    } const cases[] = {
        {"5 V at 400 km/h", 1, pulse400, OlderBlock(198859, 65536, 15, 21598), "200", "399.99",
         10799, OlderBlock(198859, 65536, 15, 21598)},
        {"5 V at 200 km/h", 1, pulse400, OlderBlock(397718, 65536, 15, 10799), "200", "200", 10799,
         OlderBlock(397718, 65536, 15, 10799)},
        {"maximum 0", 1, pulse400, OlderBlock(198859, 65536, 15, 0), "200", "399.99", 10799,
         OlderBlock(198859, 65536, 15, 21598)},
        {"maximum all ones, 200 km/h divisor", 1, pulse400, OlderBlock(397718, 65536, 15, 0xFFFF),
         "200", "200", 10799, OlderBlock(397718, 65536, 15, 10799)},
        {"12-bit output, maximum 0", 0, OlderBlock(4292650598u, 1198, 54, 10799),
         OlderBlock(198859, 1048829, 15, 0), "200", "399.99", 10799,
         OlderBlock(198859, 1048829, 15, 21598)},
        // Every field takes its default, 5 V at 400.01 km/h; the dialog encodes no speed
        // above 400 km/h, so the divisor is that of 400 km/h.
        {"erased analogue block", 1, pulse400, erased, "200", "400.01", 10799,
         OlderBlock(198859, 65536, 1, 21598)},
        {"pulse maximum 0", 1, OlderBlock(4286520000u, 441, 15, 0),
         OlderBlock(198859, 65536, 15, 21598), "400.01", "399.99", 21599,
         OlderBlock(198859, 65536, 15, 21598)},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        Sim.Setup().HardwareRevision = c.HardwareRevision;
        const uint32_t pulseAt = c.HardwareRevision ? 132 : 107;
        const uint32_t analogueAt = c.HardwareRevision ? 144 : 119;
        Sim.SetMemory(pulseAt, c.Pulse);
        Sim.SetMemory(analogueAt, c.Analogue);
        TDAXOSetupBase *window = OpenWindow();
        ASSERT_NE(window, nullptr);
        Find<QAction>(window, "OPConfig_Item")->trigger();
        TOPConfig *dialog = TOPConfig::Current();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->F_MaxVel_Edit->text().toStdString(), c.PulseMaxShown);
        EXPECT_EQ(dialog->A_MaxVel_Edit->text().toStdString(), c.AnalogueMaxShown);

        Type(dialog->F_PPM_Edit, QStringLiteral("401"));
        ASSERT_TRUE(dialog->Apply_Item->isEnabled());
        dialog->Apply_Item->trigger();
        EXPECT_TRUE(Notes.Notices.isEmpty());
        EXPECT_EQ(Sim.Memory(pulseAt + 10, 2).toHex().toStdString(),
                  Le(c.PulseMaxAfter, 2).toHex().toStdString());
        EXPECT_EQ(Sim.Memory(analogueAt, 12).toHex().toStdString(),
                  c.AnalogueAfter.toHex().toStdString());
        dialog->Close_Item->trigger();
        CloseWith(window);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class DX3OutputDialogTest : public OutputDialogsTest
{
protected:
    DX3OutputDialogTest()
    {
        Sim.ApplyPersonality(TSimPersonality::ForFamily(1));
        Sim.SetMemory(132, OlderBlock(4286520000u, 441, 15, 10799));
        Sim.SetMemory(144, OlderBlock(198859, 65536, 15, 21598));
        // Output 1: speed, 0 to 100 km/h (53.9957 knots); output 2: height 0 to 1000 m.
        Sim.SetMemory(3898,
                      DX3Record(float(5 / (100 / 1.852)), 0.0f, 4) + DX3Record(0.005f, 0.0f, 6));
        GlobalVariables->UnitsOfMeasurement.SetSpeedUnit(SpeedMph);
    }
};

TEST_F(DX3OutputDialogTest, DX3ConfiguresItsAnalogueOutputsAndWritesOnlyTheOutputBlocks)
{
    TDAXOSetupBase *window = OpenWindow();
    ASSERT_NE(qobject_cast<TDAXO3Setup_Form *>(window), nullptr);
    // The logger changed since the set-up was read: the item reads the blocks again.
    Sim.SetMemory(3911, DX3Record(0.005f, 0.5f, 6)); // height -100 to 900 m
    QAction *item = Find<QAction>(window, "DX3OPConfig_Item");
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    TDX3OPConfig *dialog = TDX3OPConfig::Current();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("DAXO 3 -  Output Configure"));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(dialog->F_PPM_Edit->text(), QStringLiteral("400"));
    EXPECT_EQ(dialog->Source_ComboBox[0]->currentIndex(), 0);
    EXPECT_EQ(dialog->At5V_Label[0]->text(), QStringLiteral("mph"));
    EXPECT_EQ(dialog->At5V_Edit[0]->text(), QStringLiteral("62.1371"));
    EXPECT_EQ(dialog->At0V_Edit[0]->text(), QStringLiteral("0.0000"));
    EXPECT_EQ(dialog->Source_ComboBox[1]->currentIndex(), 2);
    EXPECT_EQ(dialog->At5V_Edit[1]->text(), QStringLiteral("900.0000"));
    EXPECT_EQ(dialog->At0V_Edit[1]->text(), QStringLiteral("-100.0000"));
    EXPECT_FALSE(dialog->Apply_Item->isEnabled());

    // Output 1 up to 60 mph; output 2 becomes heading, -180 to 180 degrees.
    Type(dialog->At5V_Edit[0], QStringLiteral("60"));
    EXPECT_TRUE(dialog->Apply_Item->isEnabled());
    dialog->Source_ComboBox[1]->setCurrentIndex(1);
    EXPECT_EQ(dialog->At5V_Label[1]->text(), QStringLiteral("degrees"));
    Type(dialog->At5V_Edit[1], QStringLiteral("180"));
    Type(dialog->At0V_Edit[1], QStringLiteral("-180"));

    Sim.ClearWriteTrace();
    ASSERT_TRUE(dialog->WriteSettings());
    EXPECT_EQ(Trace().join(QLatin1Char(' ')).toStdString(),
              "132/4 136/4 140/2 142/2 144/4 148/4 152/2 154/2 3898/13 3911/13");
    const QByteArray records = Sim.Memory(3898, 26);
    EXPECT_NEAR(5.0 / FloatAt(records, 0), 60 * 1.609344 / 1.852, 1e-4);
    EXPECT_EQ(uint8_t(records[12]), 4);
    EXPECT_FLOAT_EQ(FloatAt(records, 13), 5.0f / 360.0f);
    EXPECT_FLOAT_EQ(FloatAt(records, 17), 2.5f);
    EXPECT_EQ(uint8_t(records[25]), 5);
    // The A/D calibration right behind the records is untouched.
    EXPECT_EQ(Sim.Memory(3924, 1), QByteArray(1, '\0'));
    EXPECT_EQ(dialog->At5V_Edit[0]->text(), QStringLiteral("60.0000"));
    EXPECT_EQ(dialog->At0V_Edit[1]->text(), QStringLiteral("-180.0000"));
    EXPECT_FALSE(dialog->Apply_Item->isEnabled());
    EXPECT_NEAR(Setup->Info.FSetupTabInfo.FAnalogueOutput1.FValueAt5V, 60.0, 1e-4);
    EXPECT_TRUE(Notes.Notices.isEmpty());

    // A 5 V value not above the 0 V value is refused before anything is written.
    Type(dialog->At5V_Edit[1], QStringLiteral("-200"));
    Sim.ClearWriteTrace();
    EXPECT_FALSE(dialog->WriteSettings());
    EXPECT_TRUE(Sim.WriteTrace().isEmpty());
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Info),
              QStringList{QStringLiteral("Analogue 2 settings are invalid.\r\n5 volts value "
                                         "must be greater than 0 volts value")});
}

// The DX3 family keeps its blocks at fixed places, so they are configured as usual when the
// hardware-revision question goes unanswered.
TEST_F(DX3OutputDialogTest, AnUnansweredHardwareRevisionStillConfiguresTheOutputs)
{
    Sim.Setup().SetCommandFault(23, TSimCommandFault::Negative);
    TDAXOSetupBase *window = OpenWindow();
    ASSERT_NE(window, nullptr);
    Find<QAction>(window, "DX3OPConfig_Item")->trigger();
    TDX3OPConfig *dialog = TDX3OPConfig::Current();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->F_PPM_Edit->text(), QStringLiteral("400"));
    EXPECT_EQ(dialog->At5V_Edit[0]->text(), QStringLiteral("62.1371"));
    EXPECT_EQ(dialog->At5V_Edit[1]->text(), QStringLiteral("1000.0000"));
    Type(dialog->At5V_Edit[0], QStringLiteral("60"));
    Sim.ClearWriteTrace();
    ASSERT_TRUE(dialog->WriteSettings());
    EXPECT_EQ(Trace().join(QLatin1Char(' ')).toStdString(),
              "132/4 136/4 140/2 142/2 144/4 148/4 152/2 154/2 3898/13 3911/13");
    EXPECT_EQ(Sim.Memory(3911, 13).toHex(), DX3Record(0.005f, 0.0f, 6).toHex());
    EXPECT_NEAR(5.0 / FloatAt(Sim.Memory(3898, 4), 0), 60 * 1.609344 / 1.852, 1e-4);
}

// The DX3 dialog does not show the older analogue block but writes it back as read: a blank
// maximum speed went back as 0.28 km/h against a divisor for 400 km/h.
TEST_F(DX3OutputDialogTest, ABlankAnalogueMaximumIsWrittenBackAsTheSpeedItsDivisorGives)
{
    struct TCase {
        const char *What;
        QByteArray Analogue, After;
    } const cases[] = {
        {"5 V at 400 km/h", OlderBlock(198859, 65536, 15, 21598),
         OlderBlock(198859, 65536, 15, 21598)},
        {"maximum 0", OlderBlock(198859, 65536, 15, 0), OlderBlock(198859, 65536, 15, 21598)},
        {"maximum all ones, 200 km/h divisor", OlderBlock(397718, 65536, 15, 0xFFFF),
         OlderBlock(397718, 65536, 15, 10799)},
        {"erased", QByteArray(12, char(0xFF)), OlderBlock(198850, 65536, 1, 21599)},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        Sim.SetMemory(144, c.Analogue);
        TDAXOSetupBase *window = OpenWindow();
        ASSERT_NE(window, nullptr);
        Find<QAction>(window, "DX3OPConfig_Item")->trigger();
        TDX3OPConfig *dialog = TDX3OPConfig::Current();
        ASSERT_NE(dialog, nullptr);
        Type(dialog->F_PPM_Edit, QStringLiteral("401"));
        ASSERT_TRUE(dialog->WriteSettings());
        EXPECT_EQ(Sim.Memory(144, 12).toHex().toStdString(), c.After.toHex().toStdString());
        dialog->Close_Item->trigger();
        CloseWith(window);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The older analogue block is not shown by the DX3 dialog. When the logger never answered its
// read, the model still held an empty block, and Apply wrote twelve zero bytes over the
// logger's calibration. A configuration file's block is the user's and goes out.
TEST_F(DX3OutputDialogTest, AnOlderAnalogueBlockThatDidNotReadIsLeftAsTheLoggerHoldsIt)
{
    const QByteArray held = OlderBlock(198859, 65536, 15, 21598);
    Sim.SetMemory(144, held);
    // Every read of the block goes unanswered; its writes are taken.
    const auto unanswered =
        QObject::connect(&Sim, &TLoggerSim::FrameReceived, &Sim, [this](const QByteArray &f) {
            if (f.size() > 5 && uint8_t(f[0]) != 0x03 &&
                DaxoFrames::AddressFromBytes(f.mid(2, 3)) == 144)
                Sim.Faults().MissingReplies = 1;
        });
    TDAXOSetupBase *window = OpenWindow();
    ASSERT_NE(window, nullptr);
    Find<QAction>(window, "DX3OPConfig_Item")->trigger();
    QObject::disconnect(unanswered);
    TDX3OPConfig *dialog = TDX3OPConfig::Current();
    ASSERT_NE(dialog, nullptr);

    Type(dialog->F_PPM_Edit, QStringLiteral("401"));
    Notes.Notices.clear();
    ASSERT_TRUE(dialog->WriteSettings());
    EXPECT_TRUE(Notes.Notices.isEmpty());
    EXPECT_EQ(Sim.Memory(132, 8), Le(4285526184u, 4) + Le(442, 4)) << "401 pulses per metre";
    EXPECT_EQ(Sim.Memory(144, 12).toHex().toStdString(), held.toHex().toStdString());

    // 5 V at 200 km/h from a configuration file.
    TOP_Config &analogue = Setup->Info.FSetupTabInfo.FAnalogueOutput;
    analogue.SetDivisor(397718);
    analogue.SetScale(65536);
    OutputBlocks::SetOlderSpeeds(analogue, 0.28, 200.0);
    window->Reload();
    ASSERT_TRUE(dialog->WriteSettings());
    EXPECT_EQ(Sim.Memory(144, 12).toHex().toStdString(),
              OlderBlock(397718, 65536, 15, 10799).toHex().toStdString());
}

TEST_F(DX3OutputDialogTest, TheSetupWindowComesBackWhereItStood)
{
    ExpectTheSetupWindowComesBackWhereItStood<TDX3OPConfig>(OpenWindow(), "DX3OPConfig_Item");
}

TEST_F(DX3OutputDialogTest, SettingsLoadedFromAFileShowAndWantWriting)
{
    TDAXOSetupBase *window = OpenWindow();
    ASSERT_NE(window, nullptr);
    Find<QAction>(window, "DX3OPConfig_Item")->trigger();
    TDX3OPConfig *dialog = TDX3OPConfig::Current();
    ASSERT_NE(dialog, nullptr);
    ASSERT_FALSE(dialog->Apply_Item->isEnabled());
    TSetupTabInfo &tab = Setup->Info.FSetupTabInfo;
    tab.FAnalogueOutput2.FSource = DX3Outputs::SourceVerticalVelocity;
    tab.FAnalogueOutput2.FValueAt5V = 4;
    tab.FAnalogueOutput2.FValueAt0V = -4;
    window->Reload();
    EXPECT_EQ(dialog->Source_ComboBox[1]->currentIndex(), 3);
    EXPECT_EQ(dialog->At5V_Label[1]->text(), QStringLiteral("m/s"));
    EXPECT_EQ(dialog->At0V_Edit[1]->text(), QStringLiteral("-4.0000"));
    EXPECT_TRUE(dialog->Apply_Item->isEnabled()) << "the logger does not hold them yet";
}

TEST_F(DX3OutputDialogTest, TestAppliesWhatIsPendingThenOpensTheTestWindow)
{
    std::optional<TOutputTestRequest> asked;
    SetOutputTestOpener([&asked](const TOutputTestRequest &request) { asked = request; });
    TDAXOSetupBase *window = OpenWindow();
    ASSERT_NE(window, nullptr);
    Find<QAction>(window, "DX3OPConfig_Item")->trigger();
    TDX3OPConfig *dialog = TDX3OPConfig::Current();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->Test_Item->isEnabled());
    Type(dialog->F_MaxVel_Edit, QStringLiteral("250"));
    Sim.ClearWriteTrace();
    dialog->Test_Item->trigger();
    EXPECT_EQ(Sim.WriteTrace().size(), 10);
    EXPECT_EQ(Sim.Memory(142, 2), Le(13499, 2));
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->Family, TOutputFamily::DX3);
    EXPECT_EQ(asked->Dialog, dialog);
    EXPECT_EQ(asked->SetupWindow, window);
}
} // namespace
