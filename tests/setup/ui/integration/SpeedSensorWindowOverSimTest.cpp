// The speed sensors' set-up window on the simulated logger: it opens on its information page
// with the sensor's facts, offers only the GPS and information pages (output configuration
// stays disabled until its dialogs exist), warns about old firmware of the 100 Hz sensor, and
// closing it writes the set-up back and ends the exchange.
#include "PlacedSetupWindowFixture.h"

#include "setup/ui/GPSFrame.h"
#include "setup/ui/SpeedSensorSetup.h"

#include <QLabel>
#include <QMenu>

namespace
{

TEST_F(PlacedSetupWindowTest, SpeedSensorWindowShowsItsPagesAndWarnsOfOldFirmware)
{
    const struct {
        const char *What;
        int Family;
        QByteArray Firmware;
        bool Warning;
    } cases[] = {
        {"100 Hz sensor with 2.0d", 6, "SPEED SENSOR 2.0d", true},
        {"100 Hz sensor with 2.0e", 6, "SPEED SENSOR 2.0e", false},
        {"5 Hz sensor", 5, "SPEED SENSOR 1.0a", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Sim.ApplyPersonality(TSimPersonality::ForFamily(c.Family));
        SetFirmwareText(c.Firmware);
        MakeSetup();
        Notes.Notices.clear();
        Setup->ReadSetup(ReadSetupForWindow);
        QCoreApplication::processEvents();
        auto *window = qobject_cast<TSpeedSensorSetup_Form *>(OpenSetupWindow());
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        const QStringList infos = Notes.Texts(TRecordingNotifier::TKind::Info);
        if (c.Warning)
            EXPECT_EQ(infos, QStringList{QStringLiteral(
                                 "The firmware in module DAXO II SS - 012345 is out of "
                                 "date.\r\nPlease check Halvern website for updates")});
        else
            EXPECT_TRUE(infos.isEmpty()) << infos.join(QLatin1Char('|')).toStdString();

        // The information page first, with the sensor's facts.
        EXPECT_TRUE(Find<QAction>(window, "Info_Item")->isChecked());
        EXPECT_TRUE(Find<QLabel>(window, "DAXOVersion_Label")->isVisible());
        EXPECT_EQ(Find<QLabel>(window, "DAXOVersion_Label")->text(),
                  QString::fromLatin1(c.Firmware));
        EXPECT_EQ(Find<QLabel>(window, "DAXOSerial_Label")->text(),
                  QStringLiteral("Serial number : 012345"));
        EXPECT_EQ(Find<QLabel>(window, "HundredHertz_Image")->isVisible(), c.Family == 6);
        for (const char *hidden : {"channels_Item", "Logging_Item", "CAN_Item"})
            EXPECT_FALSE(Find<QAction>(window, hidden)->isVisible()) << hidden;
        EXPECT_TRUE(Find<QAction>(window, "GPS_Item")->isVisible());
        QAction *output = Find<QAction>(window, "OPConfig_Item");
        EXPECT_TRUE(output->isVisible());
        EXPECT_FALSE(output->isEnabled()) << "until the output dialogs exist";
        Find<QAction>(window, "GPS_Item")->trigger();
        EXPECT_TRUE(Find<QWidget>(window, "GPS_Frame1")->isVisible());
        EXPECT_FALSE(Find<QMenu>(window, "Kalman_Menu")->menuAction()->isVisible());

        // Closing writes the set-up back and lets the sensor out of set-up mode.
        Sim.ClearWriteTrace();
        Sim.ClearFrames();
        const QByteArray before = Sim.Memory(0, 2048);
        CloseWith(window);
        EXPECT_TRUE(Setup->Closed());
        EXPECT_FALSE(Live.CommandSession);
        EXPECT_TRUE(Sim.ForbiddenWrites().isEmpty());
        const std::string tokens = Tokens(Sim.Frames());
        EXPECT_EQ(tokens.substr(tokens.size() - 2), " N");
        // The write guard, then the settings blocks as read: nothing the sensor holds changes.
        EXPECT_EQ(Trace().join(QLatin1Char(' ')).toStdString(),
                  "241/1 242/1 243/1 244/1 177/1 89/4 93/4 97/4 101/4 158/4 195/4 199/4 240/1");
        QByteArray after = Sim.Memory(0, 2048);
        EXPECT_EQ(after.left(240), before.left(240));
        EXPECT_EQ(after.mid(245), before.mid(245));
    }
}

// The old-firmware notice comes with each of the program's shows (a refused close shows the
// window again) but not when the user restores the minimised window.
TEST_F(PlacedSetupWindowTest, RestoringTheSpeedSensorWindowDoesNotRepeatTheFirmwareNotice)
{
    Sim.ApplyPersonality(TSimPersonality::ForFamily(6));
    SetFirmwareText("SPEED SENSOR 2.0d");
    MakeSetup();
    Notes.Notices.clear();
    Setup->ReadSetup(ReadSetupForWindow);
    QCoreApplication::processEvents();
    auto *window = qobject_cast<TSpeedSensorSetup_Form *>(OpenSetupWindow());
    ASSERT_NE(window, nullptr);
    const auto notices = [this] { return Notes.Texts(TRecordingNotifier::TKind::Info).size(); };
    ASSERT_EQ(notices(), 1);

    window->setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    window->setWindowState(Qt::WindowNoState);
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(notices(), 1) << "a restore from minimised";
    EXPECT_TRUE(Find<QAction>(window, "Close_Btn")->isEnabled());

    window->hide();
    window->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(notices(), 2) << "the program's own show";
}

TEST_F(PlacedSetupWindowTest, OutputConfigureOpensWhatTheOutputDialogsInstall)
{
    QList<TDAXOSetupBase *> opened;
    SetOutputConfigurationOpener([&opened](TDAXOSetupBase &window) { opened.append(&window); });
    Sim.ApplyPersonality(TSimPersonality::ForFamily(5));
    MakeSetup();
    Setup->ReadSetup(ReadSetupForWindow);
    QCoreApplication::processEvents();
    TDAXOSetupBase *window = OpenSetupWindow();
    ASSERT_NE(window, nullptr);
    QAction *output = Find<QAction>(window, "OPConfig_Item");
    EXPECT_TRUE(output->isEnabled());
    output->trigger();
    EXPECT_EQ(opened, QList<TDAXOSetupBase *>{window});
    SetOutputConfigurationOpener({});
}

} // namespace
