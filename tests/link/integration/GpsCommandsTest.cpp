// GPS-engine commands against the simulated logger's engine in each command language.
#include "SimFixture.h"
#include "core/SetupServices.h"

using TKind = TRecordingNotifier::TKind;
using TLanguage = TGpsEngineSim::TLanguage;

class SimGps : public SimFixture
{
protected:
    // Every test in this suite starts with the logger quiet.
    SimGps() { Sim.SetStreaming(false); }
    // Sets the simulated engine's language and the link's type fields together. Family and engine
    // are narrowed to uint8_t, so values above 255 wrap.
    void Engine(TLanguage language, int family, int engine, int unitType)
    {
        Sim.GpsEngine().SetLanguage(language);
        Type.LoggerFamily = uint8_t(family);
        Type.GPSEngine = uint8_t(engine);
        Type.UnitType = unitType;
    }
};

TEST_F(SimGps, PositionOutputIdentifiesTheEngine)
{
    struct TCase {
        TLanguage Language;
        int UnitType;
        int Engine;
    };
    const TCase cases[] = {
        {TLanguage::Percent, 22, 1},
        {TLanguage::Ubx, 37, 3},
        {TLanguage::J, 41, 5},
    };
    for (const TCase &c : cases) {
        // GPSEngine is reset to 0 before each case, so the check below sees only what this call
        // set from the engine's reply.
        Engine(c.Language, 0, 0, c.UnitType);
        EXPECT_EQ(Comms.SetGPSPositionOutput(1), 1) << int(c.Language);
        EXPECT_EQ(Type.GPSEngine, c.Engine) << int(c.Language);
    }
    EXPECT_TRUE(Notes.Notices.isEmpty());
}

TEST_F(SimGps, PositionOutputUnconfirmedAfterTwoTries)
{
    Engine(TLanguage::Pash, 0, 0, 2);
    // With an empty scripted reply the engine stays silent on that command, so the link tries
    // twice, gives up and beeps once.
    Sim.GpsEngine().Script("$PASHS,NME,POS,A,OFF", QByteArray());
    int beeps = 0;
    // The connection has no context object, so it stays for the rest of the test.
    QObject::connect(&Comms, &TDAXO_Comms::Beep, [&] { ++beeps; });
    EXPECT_EQ(Comms.SetGPSPositionOutput(1), 0);
    EXPECT_EQ(Sim.GpsEngine().Received().size(), 2);
    EXPECT_EQ(beeps, 1);
}

TEST_F(SimGps, DollarPashSequencesJudgeEveryStep)
{
    Engine(TLanguage::Pash, 0, 0, 2);
    Comms.EnableWAAS();
    EXPECT_EQ(Texts(TKind::Info), QStringList{QStringLiteral("DGPS enabled sucessfully")});

    // One refused step fails the whole sequence, but every step is still sent.
    Notes.Notices.clear();
    Sim.GpsEngine().ClearReceived();
    // Only this one step is answered with NAK; the other steps of the sequence are still
    // acknowledged.
    Sim.GpsEngine().Script("$PASHS,SPD,B,9", "$PASHR,NAK*30\r\n");
    Comms.EnableBaseStation(0);
    // All four steps reach the engine despite the NAK.
    EXPECT_EQ(Sim.GpsEngine().Received().size(), 4);
    EXPECT_EQ(Texts(TKind::Error),
              QStringList{QStringLiteral(
                  "An error occurred whilst trying to enable Basestation corrections")});

    Notes.Notices.clear();
    // With argument 1 this logger reports RTK as unavailable.
    Comms.EnableBaseStation(1);
    EXPECT_EQ(Texts(TKind::Error),
              QStringList{QStringLiteral("RTK (20cm) DPGS not available on this DAXO")});

    Notes.Notices.clear();
    Comms.DisableKalmanFilter();
    Comms.EnableKalmanFilter();
    // Info texts follow the call order, so OFF comes first.
    EXPECT_EQ(Texts(TKind::Info),
              (QStringList{QStringLiteral("Kalman filter turned OFF sucessfully"),
                           QStringLiteral("Kalman filter turned ON sucessfully")}));
}

TEST_F(SimGps, PercentLanguage)
{
    Engine(TLanguage::Percent, 1, 1, 22);
    EXPECT_EQ(Comms.DisableWAAS(1), 1);
    // Port C is addressed while no setup service is installed.
    EXPECT_EQ(Sim.GpsEngine().Received().first(),
              QByteArray("%set port C to COMMAND%set,/par/dev/ser/c/imode,cmd"));
    EXPECT_EQ(Texts(TKind::Info), QStringList{QStringLiteral("DGPS disabled sucessfully")});

    // The board variant addresses port B instead of port C.
    Sim.GpsEngine().ClearReceived();
    struct TBoard : TDAXO3SetupService {
        QString BoardVersion() const override { return QStringLiteral("board JGG100_4 rev 2"); }
    } board;
    DAXO3Setup_Form = &board;
    Comms.DisableWAAS(0);
    // The board lives on the stack, so the global pointer is cleared before it goes out of scope.
    DAXO3Setup_Form = nullptr;
    EXPECT_EQ(Sim.GpsEngine().Received().first(),
              QByteArray("%set port B to COMMAND%set,/par/dev/ser/b/imode,cmd"));

    // Mode 0 sends the value and returns it; mode 1 reads it back, so 25 is returned even though 0
    // is passed.
    EXPECT_EQ(Comms.TransferSMISettings(0, 25), 25);
    EXPECT_EQ(Sim.GpsEngine().Smoothing(), 25);
    EXPECT_EQ(Comms.TransferSMISettings(1, 0), 25);
    // Both the send and the read-back are logged.
    EXPECT_EQ(LogLinesContaining(QStringLiteral("SMI Settings")).size(), 2);

    Notes.Notices.clear();
    Comms.EnableRTK(3);
    EXPECT_EQ(Texts(TKind::Info),
              QStringList{QStringLiteral("Basestation corrections enabled correctly")});
    // With no answer to the position-mode command, disabling DGPS fails with one error.
    Sim.GpsEngine().Script("%%set,/par/pos/mode/cur,cd", QByteArray());
    Notes.Notices.clear();
    EXPECT_EQ(Comms.DisableDGPS(1), 0);
    EXPECT_EQ(Texts(TKind::Error), QStringList{QStringLiteral("Error disabling DGPS")});
}

TEST_F(SimGps, JLanguageCorrectionSource)
{
    Engine(TLanguage::J, 0, 4, 39);
    // The wanted application runs already: only the source is set and checked.
    Sim.GpsEngine().SetJApplications({"WAAS", "LOCDIF"});
    EXPECT_EQ(Comms.SetJCorrectionMode(0), 1);
    EXPECT_EQ(Sim.GpsEngine().JDifferential(), QByteArray("NONE"));
    EXPECT_TRUE(Sim.GpsEngine().Received().contains("$JDIFF,NONE"));
    EXPECT_EQ(Sim.GpsEngine().Received().last(), QByteArray("$JAGE,30"));

    // Installed but not running: the engine switches application first.
    Sim.GpsEngine().ClearReceived();
    // WAAS is installed but second, so $JAPP,OTHER is sent to switch to it before the source is
    // set.
    Sim.GpsEngine().SetJApplications({"LOCDIF", "WAAS"});
    EXPECT_EQ(Comms.SetJCorrectionMode(2), 1);
    EXPECT_TRUE(Sim.GpsEngine().Received().contains("$JAPP,OTHER"));
    EXPECT_EQ(Sim.GpsEngine().JApplications().first(), QByteArray("WAAS"));
    EXPECT_EQ(Sim.GpsEngine().JDifferential(), QByteArray("OTHER"));

    // An application the engine does not have.
    Sim.GpsEngine().SetJApplications({"LOCDIF"});
    EXPECT_EQ(Comms.SetJCorrectionMode(1), 0);
}

TEST_F(SimGps, JEngineSaveWithItsLineEndReachesTheEngine)
{
    Engine(TLanguage::J, 0, 4, 39); // a logger of the J line end
    Comms.SaveGPSSettings(0);
    // Saving does not wait for an answer, so the pump lets the frame arrive first.
    Pump(50);
    EXPECT_EQ(Sim.GpsEngine().Received(), QList<QByteArray>{QByteArray("$JSAVE")});
    // The simulator rejected no frame, so the J line end was accepted.
    EXPECT_EQ(Sim.RejectedFrames(), 0);
    // The logger goes on answering: the frame left nothing behind in its input.
    EXPECT_EQ(Comms.ScanCAN(), 1);
}

TEST_F(SimGps, UbxCorrections)
{
    Engine(TLanguage::Ubx, 3, 3, 37);
    EXPECT_EQ(Comms.DisableWAAS(1), 1);
    Comms.EnableWAAS();
    EXPECT_EQ(Texts(TKind::Info), (QStringList{QStringLiteral("DGPS disabled sucessfully"),
                                               QStringLiteral("DGPS enabled sucessfully")}));
    Sim.GpsEngine().ClearReceived();
    Comms.SaveGPSSettings(1);
    ASSERT_EQ(Sim.GpsEngine().Received().size(), 1);
    // The frame begins with the UBX sync bytes B5 62, followed by class and id 06 09.
    EXPECT_EQ(Sim.GpsEngine().Received()[0].left(4), Hex("B5 62 06 09"));
    // The save expects no answer, and the link logs this once.
    EXPECT_EQ(LogLinesContaining(QStringLiteral("No Reply Required")).size(), 1);
}
