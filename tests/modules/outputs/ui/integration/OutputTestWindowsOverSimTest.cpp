// The output test windows on a set-up exchange with the simulated logger: each family's window
// warns, enters the test mode on Continue, forces what is typed on Apply and leaves the test
// mode when it closes, with the output dialog hidden meanwhile; what the logger's outputs then
// give is read from the simulator's physical model, as a meter on the bench would.
#include "../../../../setup/integration/ExchangeFixture.h"
#include "../../SingleBytes.h"

#include "OutputWireBytes.h"
#include "modules/outputs/ui/OutputTestWindows.h"
#include "platform/widgets/NumericalEdit.h"

#include <QAction>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>

#include <cstring>
#include <functional>
#include <memory>

namespace
{
class OutputTestWindowsTest : public ExchangeFixture
{
protected:
    ~OutputTestWindowsTest() override
    {
        for (QWidget *window : {static_cast<QWidget *>(TOPConfigTest_Form::Current()),
                                static_cast<QWidget *>(TDX3OPConfigTest::Current()),
                                static_cast<QWidget *>(TDXS_SLOPConfigTest::Current())})
            delete window;
    }

    void Read(const TSimPersonality &personality)
    {
        Sim.ApplyPersonality(personality);
        MakeSetup();
        Setup->ReadSetup(ReadSetupForWindow);
        QCoreApplication::processEvents();
        Dialog.show();
    }
    TOutputTestRequest Request(TOutputFamily family)
    {
        TOutputTestRequest request;
        request.Family = family;
        request.Dialog = &Dialog;
        return request;
    }
    template <class T> T *Find(QWidget *window, const char *name)
    {
        T *found = window->findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static void Type(QLineEdit *edit, const QString &text)
    {
        edit->setText(text);
        emit edit->textEdited(text);
    }
    static bool Red(QLineEdit *edit)
    {
        return edit->styleSheet().contains(QStringLiteral("ff0000"));
    }
    static void Settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // Runs `action` once the next frame of that kind reaches the logger, inside the wait for
    // its reply (replies are held back meanwhile).
    void OnNextFrame(char kind, QObject *context, std::function<void()> action)
    {
        Sim.Faults().ReplyDelayMs = 100;
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection =
            QObject::connect(&Sim, &TLoggerSim::FrameReceived, context,
                             [this, kind, context, connection, action](const QByteArray &frame) {
                                 if (frame.isEmpty() || frame[0] != kind)
                                     return;
                                 QObject::disconnect(*connection);
                                 QTimer::singleShot(0, context, [this, action] {
                                     Sim.Faults().ReplyDelayMs = 0;
                                     action();
                                 });
                             });
    }
    QStringList Writes() const
    {
        QStringList out;
        for (const TSimWrite &write : Sim.WriteTrace())
            out << QStringLiteral("%1/%2").arg(write.Address).arg(write.Length);
        return out;
    }

    QWidget Dialog;
};
} // namespace

TEST_F(OutputTestWindowsTest, OlderLoggerForcesTheSpeedOfBothOutputs)
{
    Read(TSimPersonality::ForFamily(0));
    // The outputs as the configuration dialog writes them: 400 pulses per metre, 5 V at 400 km/h.
    Sim.SetMemory(132, Le32(4286520000u) + Le32(441) + Le16(15) + Le16(21598));
    Sim.SetMemory(144, Le32(198859) + Le32(65536) + Le16(1) + Le16(21598));
    Sim.GpsEngine().ClearReceived();
    Sim.ClearWriteTrace();

    auto *window = qobject_cast<TOPConfigTest_Form *>(
        OpenOutputTestWindow(Request(TOutputFamily::Older), *Setup));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(Dialog.isVisible()) << "the dialog waits behind its test window";
    EXPECT_TRUE(Find<QPlainTextEdit>(window, "Memo1")
                    ->toPlainText()
                    .startsWith(QStringLiteral("Your DAXO is about to enter a special mode.\n")));
    EXPECT_FALSE(Find<QWidget>(window, "Test_Panel")->isVisible());

    QAction *apply = Find<QAction>(window, "Apply_Button");
    apply->trigger();
    EXPECT_TRUE(Sim.Outputs().TestMode);
    EXPECT_EQ(Sim.Outputs().VelocityCommands, QList<uint16_t>{0});
    EXPECT_TRUE(Sim.GpsEngine().Received().contains("$PASHS,NME,POS,A,ON"));
    EXPECT_TRUE(Find<QWidget>(window, "Test_Panel")->isVisible());
    EXPECT_EQ(apply->text(), QStringLiteral("Apply"));
    EXPECT_EQ(window->Edit1->text(), QStringLiteral("0.0"));

    Type(window->Edit1, QStringLiteral("100"));
    apply->trigger();
    EXPECT_EQ(Sim.Outputs().DebugVelocity, 5400);
    EXPECT_NEAR(Sim.Outputs().Volts(1), 1.25, 0.001);
    EXPECT_NEAR(Sim.Outputs().Hertz(1), 400 * 100 / 3.6, 1.0);

    // Units: the number follows, the forced speed stays.
    window->Units[1]->click();
    EXPECT_EQ(window->Edit1->text(), QStringLiteral("62.14"));
    EXPECT_EQ(window->Units_Label->text(), QStringLiteral("mph"));
    window->Units[2]->click();
    EXPECT_EQ(window->Edit1->text(), QStringLiteral("54"));
    EXPECT_EQ(window->ForcedVelocity(), 5400);
    // 700 knots do not fit the debug velocity: refused, not wrapped round to 46.64 knots.
    Type(window->Edit1, QStringLiteral("700"));
    EXPECT_TRUE(Red(window->Edit1));
    apply->trigger();
    EXPECT_EQ(Sim.Outputs().DebugVelocity, 5400);
    Type(window->Edit1, QStringLiteral("20"));
    EXPECT_FALSE(Red(window->Edit1));
    apply->trigger();
    EXPECT_EQ(Sim.Outputs().DebugVelocity, 2000);
    EXPECT_NEAR(Sim.Outputs().Volts(1), 5.0 * 20 * 1.852 / 400, 0.001);

    // Only the Close item ends the test.
    window->close();
    EXPECT_TRUE(window->isVisible());
    Find<QAction>(window, "TBItem1")->trigger();
    Settle();
    EXPECT_EQ(TOPConfigTest_Form::Current(), nullptr);
    EXPECT_FALSE(Sim.Outputs().TestMode);
    EXPECT_TRUE(Sim.GpsEngine().Received().contains("$PASHS,NME,POS,A,OFF"));
    EXPECT_TRUE(Dialog.isVisible());
    EXPECT_TRUE(Sim.WriteTrace().isEmpty()) << "the test forces through commands only";
}

TEST_F(OutputTestWindowsTest, DX3ForcesTheSourceValueAndLeavesStepByStep)
{
    Read(TSimPersonality::ForFamily(1));
    // Analogue 1: velocity, 5 V at 100 km/h; analogue 2: height, 5 V at 1000 m.
    const float gain = float(5.0 / (100.0 / 1.852));
    Sim.SetMemory(3898, Single(gain) + Single(0.0f) + Single(0.0f) + char(4) + Single(0.005f) +
                            Single(0.0f) + Single(0.0f) + char(6));
    Sim.SetMemory(132, Le32(4286520000u) + Le32(441) + Le16(15) + Le16(21598));
    Setup->Info.FSetupTabInfo.FAnalogueOutput1.FSource = 0;
    Setup->Info.FSetupTabInfo.FAnalogueOutput2.FSource = 2;
    Sim.ClearWriteTrace();

    auto *window =
        qobject_cast<TDX3OPConfigTest *>(OpenOutputTestWindow(Request(TOutputFamily::DX3), *Setup));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(Find<QPlainTextEdit>(window, "Memo1")
                    ->toPlainText()
                    .contains(QStringLiteral("force the SOURCE output to \n")));
    QAction *apply = Find<QAction>(window, "Apply_Item");
    Sim.GpsEngine().ClearReceived();
    apply->trigger();
    EXPECT_TRUE(window->Testing());
    EXPECT_EQ(Sim.GpsEngine().Received(), QList<QByteArray>{"  %GO%em,,jps{/NP}:0.05"});

    Type(window->Edit1, QStringLiteral("50"));
    apply->trigger();
    EXPECT_EQ(Sim.Outputs().DebugVelocity, 2700);
    EXPECT_NEAR(SingleOfBytes(Sim.Memory(3906, 4)), 50 / 1.852, 1e-4);
    EXPECT_NEAR(Sim.Outputs().Volts(1), 2.5, 1e-4);
    EXPECT_NEAR(Sim.Outputs().Volts(2), 0.0, 1e-6) << "analogue 2 keeps its source";
    EXPECT_NEAR(Sim.Outputs().Hertz(1), 400 * 50 / 3.6, 1.0);

    // Not a number: the logger is left as it was.
    Type(window->Edit1, QStringLiteral("-"));
    apply->trigger();
    EXPECT_EQ(Texts(TRecordingNotifier::TKind::Error),
              QStringList{"Value Entered is not Valid, please enter a valid number"});
    EXPECT_EQ(Sim.Outputs().DebugVelocity, 2700);

    Sim.GpsEngine().ClearReceived();
    Find<QAction>(window, "TBItem1")->trigger();
    Settle();
    EXPECT_EQ(TDX3OPConfigTest::Current(), nullptr);
    // The engine's stop is not acknowledged by this engine: tried twice, not reported.
    EXPECT_EQ(Sim.GpsEngine().Received(), (QList<QByteArray>{"  %Stop!%dm", "  %Stop!%dm"}));
    EXPECT_FALSE(Sim.Outputs().TestMode);
    EXPECT_EQ(Sim.Outputs().DebugVelocity, 0);
    EXPECT_EQ(SingleOfBytes(Sim.Memory(3906, 4)), 0.0f);
    EXPECT_EQ(Writes(), (QStringList{"3906/4", "3906/4", "3906/4"}));
    EXPECT_TRUE(Dialog.isVisible());
    EXPECT_EQ(Texts(TRecordingNotifier::TKind::Error).size(), 1);
}

// The reply to the first leaving step is lost on the line, the command itself taken: the
// logger must still come out of its test mode, its outputs following the vehicle again.
TEST_F(OutputTestWindowsTest, DX3LeavesItsTestModeWhenAReplyOnTheWayOutIsLost)
{
    const struct {
        const char *How;
        bool CloseItem; // else the production test's end: engine stop and leave, nothing else
    } cases[] = {{"Close item", true}, {"production test end", false}};
    Read(TSimPersonality::ForFamily(1));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.How);
        // Analogue 1 on velocity, 5 V at 100 km/h.
        const float gain = float(5.0 / (100.0 / 1.852));
        Sim.SetMemory(3898, Single(gain) + Single(0.0f) + Single(0.0f) + char(4) + Single(0.005f) +
                                Single(0.0f) + Single(0.0f) + char(6));
        Setup->Info.FSetupTabInfo.FAnalogueOutput1.FSource = 0;
        Sim.Outputs().LiveSpeedKmh = 0.0;
        auto *window = qobject_cast<TDX3OPConfigTest *>(
            OpenOutputTestWindow(Request(TOutputFamily::DX3), *Setup));
        ASSERT_NE(window, nullptr);
        QAction *apply = Find<QAction>(window, "Apply_Item");
        apply->trigger();
        ASSERT_TRUE(window->Testing());
        Type(window->Edit1, QStringLiteral("80"));
        apply->trigger();
        ASSERT_NEAR(Sim.Outputs().Volts(1), 4.0, 1e-4);

        // The first numbered command on the way out is the debug velocity 0.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(&Sim, &TLoggerSim::FrameReceived, window,
                                       [this, connection](const QByteArray &frame) {
                                           if (frame.isEmpty() || frame[0] != 0x07)
                                               return;
                                           QObject::disconnect(*connection);
                                           Sim.Faults().MissingReplies = 1;
                                       });
        Sim.Outputs().ModeCommands.clear();
        Sim.Outputs().LiveSpeedKmh = 50.0;
        if (c.CloseItem) {
            Find<QAction>(window, "TBItem1")->trigger();
        } else {
            window->StopMessages();
            window->LeaveTestMode();
            delete window;
        }
        Settle();
        QObject::disconnect(*connection);
        Sim.Faults().MissingReplies = 0;
        EXPECT_EQ(TDX3OPConfigTest::Current(), nullptr);
        EXPECT_FALSE(Sim.Outputs().TestMode);
        EXPECT_EQ(Sim.Outputs().ModeCommands, QList<uint8_t>{0});
        EXPECT_EQ(SingleOfBytes(Sim.Memory(3906, 4)), 0.0f);
        EXPECT_NEAR(Sim.Outputs().Volts(1), 2.5, 1e-4) << "50 km/h, no longer the forced 80";
        EXPECT_TRUE(Texts(TRecordingNotifier::TKind::Error)
                        .contains(QStringLiteral("Failed to set debug velocity")));
        Notes.Notices.clear();
    }
}

TEST_F(OutputTestWindowsTest, DX3StaysOnTheWarningWhenTheEngineDoesNotAnswer)
{
    Read(TSimPersonality::ForFamily(1));
    Comms.SetEdition(3); // the QOR Box edition names its own logger
    Sim.GpsEngine().Script("  %GO%em,,jps{/NP}:0.05", QByteArray());
    auto *window =
        qobject_cast<TDX3OPConfigTest *>(OpenOutputTestWindow(Request(TOutputFamily::DX3), *Setup));
    ASSERT_NE(window, nullptr);
    Sim.GpsEngine().ClearReceived();
    Find<QAction>(window, "Apply_Item")->trigger();
    EXPECT_FALSE(window->Testing());
    EXPECT_EQ(Sim.GpsEngine().Received().size(), 2) << "two tries";
    EXPECT_EQ(Texts(TRecordingNotifier::TKind::Error), QStringList{"No response from QOR Box"});
    EXPECT_TRUE(Find<QPlainTextEdit>(window, "Memo1")
                    ->toPlainText()
                    .startsWith(QStringLiteral("Your QOR Box is about to enter a special mode.\n"
                                               "In this mode you can force the SOURCE output")));
    EXPECT_EQ(Find<QAction>(window, "Apply_Item")->text(), QStringLiteral("Continue"));
}

TEST_F(OutputTestWindowsTest, SpeedSensorForcesOutputsShowingTheSameQuantityTogether)
{
    Read(TSimPersonality::ForUnitType(41));
    // Both analogue outputs on slip angle, -180..180 degrees; both pulse outputs on speed at 400
    // pulses per metre.
    for (uint32_t at : {448u, 464u})
        Sim.SetMemory(at, Single(5.0f / 360.0f) + Single(2.5f) + Single(0.0f) + Le32(3));
    for (uint32_t at : {480u, 504u})
        Sim.SetMemory(at, Le32(4294800000u) + Le32(23860) + Single(0.50004f) + Single(400.0f) +
                              Single(0.0f) + Le32(0));
    TSetupTabInfo &tab = Setup->Info.FSetupTabInfo;
    ASSERT_EQ(tab.FAnalogueOutput1.FAddress, 448);
    ASSERT_EQ(tab.FFrequencyOutput1.FAddress, 480);
    tab.FFrequencyOutput1.FSource = tab.FFrequencyOutput2.FSource = 0;
    tab.FAnalogueOutput1.FSource = tab.FAnalogueOutput2.FSource = 3;
    Sim.ClearWriteTrace();

    TOutputTestRequest request = Request(TOutputFamily::SpeedSensor);
    request.Captions = {"Speed (km/h)", "Speed (km/h)", "Slip Angle (degrees)",
                        "Slip Angle (degrees)"};
    auto *window = qobject_cast<TDXS_SLOPConfigTest *>(OpenOutputTestWindow(request, *Setup));
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(Dialog.isVisible());
    EXPECT_EQ(window->Channel[2]->text(), QStringLiteral("Slip Angle (degrees)"));
    QAction *item = Find<QAction>(window, "Continue_Item");
    item->trigger();
    ASSERT_TRUE(window->Testing());
    EXPECT_FALSE(item->isEnabled()) << "nothing typed yet";
    EXPECT_EQ(item->text(), QStringLiteral("Apply"));

    Type(window->Val[2], QStringLiteral("-90"));
    EXPECT_EQ(window->Val[3]->text(), QStringLiteral("-90"));
    Type(window->Val[0], QStringLiteral("100"));
    EXPECT_EQ(window->Val[1]->text(), QStringLiteral("100"));
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_FALSE(item->isEnabled());
    EXPECT_NEAR(Sim.Outputs().Volts(1), -2.5, 1e-5);
    EXPECT_NEAR(Sim.Outputs().Volts(2), -2.5, 1e-5);
    EXPECT_NEAR(Sim.Outputs().Hertz(1), 400 * 100 / 3.6, 1.0);
    EXPECT_NEAR(Sim.Outputs().Hertz(2), 400 * 100 / 3.6, 1.0);
    // The forced-value fields only, never the calibration around them.
    EXPECT_EQ(Writes(), (QStringList{"456/4", "472/4", "496/4", "520/4"}));

    window->close();
    Settle();
    EXPECT_EQ(TDXS_SLOPConfigTest::Current(), nullptr);
    EXPECT_TRUE(Dialog.isVisible());
    for (uint32_t at : {456u, 472u, 496u, 520u})
        EXPECT_EQ(SingleOfBytes(Sim.Memory(at, 4)), 0.0f) << at;
    EXPECT_NEAR(Sim.Outputs().Volts(1), 0.0, 1e-5) << "back on its source";
    EXPECT_EQ(Sim.Outputs().Hertz(1), 0.0);
    EXPECT_EQ(Writes().size(), 8);
}

TEST_F(OutputTestWindowsTest, ModuleOutputsHaveNoTestWindow)
{
    Read(TSimPersonality::ForUnitType(41));
    TOutputTestRequest request = Request(TOutputFamily::SpeedSensor);
    request.ModuleSlot = 2;
    EXPECT_EQ(OpenOutputTestWindow(request, *Setup), nullptr);
    EXPECT_TRUE(Dialog.isVisible());
}

namespace
{
// A close asked for while Continue or Apply waits on the logger: by the Close item, or by the
// title bar where the window has one.
struct TCloseCase {
    const char *Name;
    TOutputFamily Family;
    bool DuringApply;
    const char *ContinueItem;
    const char *CloseItem; // null: the title bar's close
    char CloseOnFrame;     // the close comes once a frame of this kind is out: 0x07 a command,
                           // 0x06 text for the GPS engine, 0x03 a memory write
};
void PrintTo(const TCloseCase &c, std::ostream *os)
{
    *os << c.Name;
}

class CloseWhileWaiting : public OutputTestWindowsTest,
                          public ::testing::WithParamInterface<TCloseCase>
{
protected:
    static QWidget *Current(TOutputFamily family)
    {
        switch (family) {
        case TOutputFamily::Older:
            return TOPConfigTest_Form::Current();
        case TOutputFamily::DX3:
            return TDX3OPConfigTest::Current();
        case TOutputFamily::SpeedSensor:
            return TDXS_SLOPConfigTest::Current();
        }
        return nullptr;
    }
};
} // namespace

// Freed inside the wait, the window was used after it was gone when the exchange came back,
// and its leave commands were refused while the exchange still waited: the logger stayed in
// the test mode, its outputs forced.
TEST_P(CloseWhileWaiting, IsCarriedOutOnceTheExchangeIsBackAndLeavesTheTestMode)
{
    const TCloseCase &c = GetParam();
    switch (c.Family) {
    case TOutputFamily::Older:
        Read(TSimPersonality::ForFamily(0));
        break;
    case TOutputFamily::DX3:
        Read(TSimPersonality::ForFamily(1));
        Setup->Info.FSetupTabInfo.FAnalogueOutput1.FSource = 0;
        // An engine that never acknowledges: two long waits for it.
        if (!c.DuringApply)
            Sim.GpsEngine().Script("  %GO%em,,jps{/NP}:0.05", QByteArray());
        break;
    case TOutputFamily::SpeedSensor:
        Read(TSimPersonality::ForUnitType(41));
        break;
    }
    TOutputTestRequest request = Request(c.Family);
    request.Captions = {"Speed (km/h)", "Speed (km/h)", "Slip Angle (degrees)",
                        "Slip Angle (degrees)"};
    auto *window = qobject_cast<TOutputTestWindow *>(OpenOutputTestWindow(request, *Setup));
    ASSERT_NE(window, nullptr);
    QAction *proceed = Find<QAction>(window, c.ContinueItem);
    ASSERT_NE(proceed, nullptr);
    if (c.DuringApply) {
        proceed->trigger();
        ASSERT_TRUE(window->Testing());
        for (QLineEdit *edit : window->findChildren<TNumericalEdit *>())
            Type(edit, QStringLiteral("20"));
    }

    bool clicking = false;
    bool closedWhileWaiting = false;
    OnNextFrame(c.CloseOnFrame, window, [&] {
        closedWhileWaiting = clicking;
        if (c.CloseItem)
            Find<QAction>(window, c.CloseItem)->trigger();
        else
            window->close();
    });
    clicking = true;
    proceed->trigger();
    clicking = false;
    Settle();
    QCoreApplication::processEvents();

    EXPECT_TRUE(closedWhileWaiting);
    EXPECT_EQ(Current(c.Family), nullptr);
    EXPECT_TRUE(Dialog.isVisible());
    EXPECT_EQ(Comms.RefusedExchanges(), 0);
    EXPECT_FALSE(Sim.Outputs().TestMode);
    const QStringList errors = Texts(TRecordingNotifier::TKind::Error);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    if (c.Family == TOutputFamily::DX3) {
        EXPECT_EQ(Sim.Outputs().DebugVelocity, 0);
        EXPECT_EQ(SingleOfBytes(Sim.Memory(3906, 4)), 0.0f);
    }
    if (c.Family == TOutputFamily::SpeedSensor) {
        for (uint32_t at : {456u, 472u, 496u, 520u})
            EXPECT_EQ(SingleOfBytes(Sim.Memory(at, 4)), 0.0f) << at;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Families, CloseWhileWaiting,
    ::testing::Values(
        TCloseCase{"OlderContinue", TOutputFamily::Older, false, "Apply_Button", "TBItem1", 0x07},
        TCloseCase{"OlderApply", TOutputFamily::Older, true, "Apply_Button", "TBItem1", 0x07},
        TCloseCase{"DX3Continue", TOutputFamily::DX3, false, "Apply_Item", "TBItem1", 0x06},
        TCloseCase{"DX3Apply", TOutputFamily::DX3, true, "Apply_Item", "TBItem1", 0x03},
        TCloseCase{"SensorContinue", TOutputFamily::SpeedSensor, false, "Continue_Item", nullptr,
                   0x06},
        TCloseCase{"SensorApply", TOutputFamily::SpeedSensor, true, "Continue_Item", "Close_Item",
                   0x03}),
    [](const auto &info) { return std::string(info.param.Name); });

namespace
{
// A second Continue or Apply while the first still waits on the logger.
struct TTwiceCase {
    const char *Name;
    TOutputFamily Family;
    int Personality; // a family, or an SX/SL unit type
    bool DuringApply;
    const char *ContinueItem;
};
void PrintTo(const TTwiceCase &c, std::ostream *os)
{
    *os << c.Name;
}

class ProceedTwice : public OutputTestWindowsTest, public ::testing::WithParamInterface<TTwiceCase>
{
};
} // namespace

// The second one started its own exchange inside the first's wait: refused, it reported a
// failure ("No response" on the DX3) while the first went on.
TEST_P(ProceedTwice, IsIgnoredWhileTheFirstWaits)
{
    const TTwiceCase &c = GetParam();
    Read(c.Personality < 36 ? TSimPersonality::ForFamily(c.Personality)
                            : TSimPersonality::ForUnitType(c.Personality));
    auto *window =
        qobject_cast<TOutputTestWindow *>(OpenOutputTestWindow(Request(c.Family), *Setup));
    ASSERT_NE(window, nullptr);
    QAction *proceed = Find<QAction>(window, c.ContinueItem);
    ASSERT_NE(proceed, nullptr);
    if (c.DuringApply) {
        proceed->trigger();
        ASSERT_TRUE(window->Testing());
        for (QLineEdit *edit : window->findChildren<TNumericalEdit *>())
            Type(edit, QStringLiteral("20"));
    }
    Sim.Outputs().ModeCommands.clear();
    Sim.ClearWriteTrace();

    bool again = false;
    OnNextFrame(c.DuringApply ? 0x03 : 0x07, window, [&] {
        again = true;
        proceed->trigger();
    });
    proceed->trigger();

    EXPECT_TRUE(again);
    EXPECT_TRUE(window->Testing());
    EXPECT_EQ(Comms.RefusedExchanges(), 0);
    const QStringList errors = Texts(TRecordingNotifier::TKind::Error);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    if (c.DuringApply)
        EXPECT_EQ(Writes().size(), 4) << "the four forced values once";
    else
        EXPECT_EQ(Sim.Outputs().ModeCommands, QList<uint8_t>{255});
}

INSTANTIATE_TEST_SUITE_P(
    Families, ProceedTwice,
    ::testing::Values(TTwiceCase{"OlderContinue", TOutputFamily::Older, 0, false, "Apply_Button"},
                      TTwiceCase{"DX3Continue", TOutputFamily::DX3, 1, false, "Apply_Item"},
                      TTwiceCase{"SensorApply", TOutputFamily::SpeedSensor, 41, true,
                                 "Continue_Item"}),
    [](const auto &info) { return std::string(info.param.Name); });
