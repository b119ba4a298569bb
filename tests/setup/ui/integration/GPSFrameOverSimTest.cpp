// The GPS page's frame against the simulated logger's engines: each correction item sends its
// engine's commands and the command layer's one report, a base station on an engine without
// J commands disables the corrections silently first, and free text reaches the engine the
// unit has (the second engine of a two-engine unit when the user picks it).
#include "SetupWindowFixture.h"

#include "setup/ui/DAXOLiteSetup.h"
#include "setup/ui/GPSFrame.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

namespace
{

class GPSFrameTest : public SetupWindowTest
{
protected:
    TDAXOIISetup_Form *OpenUnit(std::optional<uint8_t> unitType)
    {
        Sim.ApplyPersonality(unitType ? TSimPersonality::ForUnitType(*unitType)
                                      : TSimPersonality::ForFamily(0));
        MakeSetup();
        TDAXOIISetup_Form *window = Open();
        Sim.GpsEngine().ClearReceived();
        Sim.SecondGpsEngine().ClearReceived();
        Sim.ClearWriteTrace();
        Notes.Notices.clear();
        return window;
    }
    void Type(QWidget *window, const QString &text)
    {
        auto *edit = Find<QLineEdit>(window, "Message_Edit");
        edit->setText(text);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(edit, &enter);
    }
};

// Each item is triggered in the same window, with the engine's record and the notices cleared
// before it, so each case sees only its own commands. QStringList{c.Report} means exactly one Info
// notice, not one per command.
TEST_F(GPSFrameTest, CorrectionItemsSendTheEnginesCommandsAndReportOnce)
{
    const struct {
        const char *Item;
        QList<QByteArray> Commands;
        QString Report;
    } cases[] = {
        {"DisableDGPS_Item", {"$PASHS,RTC,REM,OFF"}, QStringLiteral("DGPS disabled sucessfully")},
        {"EnableWAAS_Item",
         {"$PASHS,RTC,SLC,SBA", "$PASHS,RTC,REM,ON", "$PASHS,RTC,AUT,Y", "$PASHS,SBA,SAM"},
         QStringLiteral("DGPS enabled sucessfully")},
        // The corrections go off without a word before the base station is set.
        {"EnableBaseStation_Item",
         {"$PASHS,RTC,REM,OFF", "$PASHS,RTC,REM,B", "$PASHS,RTC,AUT,Y", "$PASHS,SPD,B,9",
          "$PASHS,SAV,Y"},
         QStringLiteral("Basestation corrections enabled correctly")},
    };
    // With no unit type the window opens on the family-0 engine. There the base station is a
    // single item and the SX2 base-station submenu stays hidden, the reverse of the J-engine units
    // tested further down.
    TDAXOIISetup_Form *window = OpenUnit(std::nullopt);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(Find<QAction>(window, "EnableBaseStation_Item")->isVisible());
    EXPECT_FALSE(Find<QMenu>(window, "SX2_BaseStation")->menuAction()->isVisible());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Item);
        Sim.GpsEngine().ClearReceived();
        Notes.Notices.clear();
        // trigger() runs the item's action directly, as a menu click would, with no menu having to
        // be shown first.
        Find<QAction>(window, c.Item)->trigger();
        EXPECT_EQ(Sim.GpsEngine().Received(), c.Commands);
        EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Info), QStringList{c.Report});
        EXPECT_TRUE(Notes.Texts(TRecordingNotifier::TKind::Error).isEmpty());
        // Whatever the outcome, the window is usable again.
        EXPECT_TRUE(window->isEnabled());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    // Checked once over all three items: any logger memory write from any of them would show here.
    EXPECT_TRUE(Sim.WriteTrace().isEmpty()) << "engine commands write no logger memory";
}

// Sent is what the engine itself receives; FrameEnd is the frame's payload after its two leading
// and two trailing bytes are cut. For "$JI" on unit 41 the engine gets "$JI" while the frame
// carries "$JI\r". SecondEngine picks which simulated engine must have received it.
TEST_F(GPSFrameTest, FreeTextGoesToTheUnitsEngineAndItsReplyIsShown)
{
    const struct {
        const char *What;
        std::optional<uint8_t> UnitType;
        int ChosenEngine;
        QByteArray Typed;
        QByteArray Sent;
        QByteArray FrameEnd;
        bool SecondEngine;
        QString Reply;
    } cases[] = {
        {"DX II engine, text as typed", std::nullopt, 0, "$PASHQ,DAP", "$PASHQ,DAP", "$PASHQ,DAP",
         false, QStringLiteral("$PASHR,DAP,0.0")},
        {"SX/SL unit: a carriage return is added", 41, 0, "$JI", "$JI", "$JI\r", false,
         QStringLiteral("FIRST")},
        // The command layer expands the typed escape: it is the one carriage return.
        {"SX/SL unit: a typed \\r is the carriage return", 41, 0, "$JI\\r", "$JI", "$JI\r", false,
         QStringLiteral("FIRST")},
        {"SX/SL unit: an escaped backslash before r is no carriage return", 41, 0, "$JI\\\\r",
         "$JI\\r", "$JI\\r\r", false, QStringLiteral("FIRST")},
        {"two-engine unit, first engine chosen", 58, 0, "$JI", "$JI", "$JI\r", false,
         QStringLiteral("FIRST")},
        {"two-engine unit, second engine chosen", 58, 1, "$JI", "$JI", "$JI\r", true,
         QStringLiteral("SECOND")},
    };
    // Each case opens its own window, since the unit type is a personality applied before the
    // set-up is read.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TDAXOIISetup_Form *window = OpenUnit(c.UnitType);
        ASSERT_NE(window, nullptr);
        // Both engines are scripted before typing, with different replies, so the reply shown
        // proves which engine answered. The "$JI\\r" script covers the case where the escaped
        // backslash reaches the engine unexpanded.
        Sim.GpsEngine().Script("$JI", "FIRST\r\n");
        Sim.GpsEngine().Script("$JI\\r", "FIRST\r\n");
        Sim.SecondGpsEngine().Script("$JI", "SECOND\r\n");
        int asked = 0;
        // The engine chooser is replaced by a lambda that counts its calls and returns the case's
        // engine index, so no dialog blocks the test.
        window->GPSFrame()->ChooseEngine = [&asked, &c] {
            ++asked;
            return c.ChosenEngine;
        };
        Sim.ClearFrames();
        Type(window, QString::fromLatin1(c.Typed));
        // Only unit type 58 has two engines; every other case must send without asking.
        EXPECT_EQ(asked, c.UnitType == 58 ? 1 : 0) << "only a two-engine unit asks";
        // Here 'to' must hold exactly the sent line and 'other' nothing, which catches a line sent
        // to both engines.
        TGpsEngineSim &to = c.SecondEngine ? Sim.SecondGpsEngine() : Sim.GpsEngine();
        TGpsEngineSim &other = c.SecondEngine ? Sim.GpsEngine() : Sim.SecondGpsEngine();
        EXPECT_EQ(to.Received(), QList<QByteArray>{c.Sent});
        EXPECT_TRUE(other.Received().isEmpty());
        // Frames were cleared just before typing, so exactly one frame means the line went out
        // once, with no retry or split.
        ASSERT_EQ(Sim.Frames().size(), 1);
        const QByteArray frame = Sim.Frames().first();
        EXPECT_EQ(frame.mid(2, frame.size() - 4), c.FrameEnd);
        EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Info), QStringList{c.Reply});

        // An empty line sends nothing.
        Sim.ClearFrames();
        Type(window, QString());
        EXPECT_TRUE(Sim.Frames().isEmpty());
        // The window is deleted and the set-up closed, so the next case's OpenUnit starts from a
        // fresh read.
        delete window;
        Setup->Close();
    }
}

// An empty box would read as "the engine had nothing to say" to a message it never got.
TEST_F(GPSFrameTest, AMessageThatNeverWentOutIsAFailureNotAnEmptyReply)
{
    // Both cases must yield the one Error notice and no Info. An empty Info would read as an
    // engine that answered nothing.
    const struct {
        const char *What;
        bool PortOpen;
        QString Text;
    } cases[] = {
        {"longer than a frame holds", true, QStringLiteral("$PASHS,") + QString(300, u'A')},
        {"port closed", false, QStringLiteral("$PASHQ,DAP")},
    };
    // One window serves both cases, so the closed-port case must come last: nothing reopens the
    // port inside the loop.
    TDAXOIISetup_Form *window = OpenUnit(std::nullopt);
    ASSERT_NE(window, nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        if (!c.PortOpen)
            Port->Close();
        Notes.Notices.clear();
        Sim.ClearFrames();
        Type(window, c.Text);
        EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Error),
                  QStringList{QStringLiteral("The message could not be sent to the GPS engine")});
        EXPECT_TRUE(Notes.Texts(TRecordingNotifier::TKind::Info).isEmpty());
        // No frame at all: the over-long text is refused before anything is framed, not sent cut
        // short.
        EXPECT_TRUE(Sim.Frames().isEmpty());
    }
    // The port is opened again on the fixture's link so the rest of the fixture finds it open.
    ASSERT_TRUE(Port->Open(LinkPath));
}

TEST_F(GPSFrameTest, JEngineUnitsChooseTheirBaseStationAccuracyAndHaveNoKalmanItems)
{
    // Unit 41 has an engine with J commands. Its window swaps the single base-station item for the
    // SX2 accuracy submenu and hides the Kalman menu.
    TDAXOIISetup_Form *window = OpenUnit(41);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(Find<QAction>(window, "EnableBaseStation_Item")->isVisible());
    EXPECT_TRUE(Find<QMenu>(window, "SX2_BaseStation")->menuAction()->isVisible());
    EXPECT_FALSE(Find<QMenu>(window, "Kalman_Menu")->menuAction()->isVisible());
    Find<QAction>(window, "SX2_20cm")->trigger();
    // One command switches the correction source: nothing is disabled first.
    ASSERT_FALSE(Sim.GpsEngine().Received().isEmpty());
    // Only the absence of the disable command is checked; the exact switch command is left to the
    // engine's own list.
    EXPECT_FALSE(Sim.GpsEngine().Received().contains("$PASHS,RTC,REM,OFF"));
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Info),
              QStringList{QStringLiteral("Basestation corrections enabled correctly")});
}

// Only a "DA00" engine asks before enabling the Kalman filter. The queued answer decides whether
// the two KFP commands go out, and "No" sends none. Disabling sends "$PASHS,KFP,OFF" in every
// case, with no question.
TEST_F(GPSFrameTest, KalmanEnableOnAnOldEngineAsksFirst)
{
    const struct {
        const char *What;
        QByteArray GPSFirmware;
        QList<TAnswer> Answers;
        int Questions;
        QList<QByteArray> Commands;
    } cases[] = {
        {"engine without the DGPS fault", "DA12", {}, 0, {"$PASHS,KFP,ON", "$PASHS,KFP,FDE,95"}},
        {"DA00 engine, user goes on",
         "DA00",
         {TAnswer::Yes},
         1,
         {"$PASHS,KFP,ON", "$PASHS,KFP,FDE,95"}},
        {"DA00 engine, user stops", "DA00", {TAnswer::No}, 1, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // The personality and firmware are set before MakeSetup on each pass, so the set-up reads
        // the case's firmware; a window opened earlier would keep the previous one.
        Sim.ApplyPersonality(TSimPersonality::ForFamily(0));
        Sim.Setup().GPSFirmware = c.GPSFirmware;
        MakeSetup();
        TDAXOIISetup_Form *window = Open();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Find<QMenu>(window, "Kalman_Menu")->menuAction()->isVisible());
        Sim.GpsEngine().ClearReceived();
        Notes.Notices.clear();
        // Answers are queued before the trigger, since the question is asked synchronously inside
        // the action.
        Notes.Answers = c.Answers;
        Find<QAction>(window, "EnableKalman_Item")->trigger();
        EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Question).size(), c.Questions);
        EXPECT_EQ(Sim.GpsEngine().Received(), c.Commands);
        Sim.GpsEngine().ClearReceived();
        Find<QAction>(window, "DisableKalman_Item")->trigger();
        EXPECT_EQ(Sim.GpsEngine().Received(), QList<QByteArray>{"$PASHS,KFP,OFF"});
        delete window;
        Setup->Close();
    }
}

// Family 3 opens the Lite window. Its set-up is read and posted events drained before
// OpenSetupWindow, so the window is built from a completed read.
TEST_F(GPSFrameTest, LiteEngineTakesItsBinaryCorrectionCommands)
{
    Sim.ApplyPersonality(TSimPersonality::ForFamily(3));
    MakeSetup();
    Setup->ReadSetup(ReadSetupForWindow);
    QCoreApplication::processEvents();
    auto *window = qobject_cast<TDAXOLiteSetup_Form *>(OpenSetupWindow());
    ASSERT_NE(window, nullptr);
    const struct {
        const char *Item;
        QString Report;
    } cases[] = {{"DisableDGPS_Item", QStringLiteral("DGPS disabled sucessfully")},
                 {"EnableWAAS_Item", QStringLiteral("DGPS enabled sucessfully")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Item);
        Sim.GpsEngine().ClearReceived();
        Notes.Notices.clear();
        Find<QAction>(window, c.Item)->trigger();
        // One configuration message of the corrections (class 06, id 16).
        ASSERT_EQ(Sim.GpsEngine().Received().size(), 1);
        EXPECT_TRUE(
            Sim.GpsEngine().Received().first().startsWith(QByteArray("\xB5\x62\x06\x16", 4)));
        EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Info), QStringList{c.Report});
    }
}

} // namespace
