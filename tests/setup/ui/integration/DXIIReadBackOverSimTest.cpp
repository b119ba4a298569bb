// What the DX II window takes from the logger or from a configuration file is what it shows
// and, when the user changes nothing, what the close writes back: the SX/SL units' serial
// rate beside their log rate, both Kalman levels and the acceleration smoothing bytes.
#include "SetupWindowFixture.h"

#include "setup/ui/DAXOIISetup.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include <array>
#include <initializer_list>

namespace
{

QByteArray ReadBackBytes(std::initializer_list<uint8_t> bytes)
{
    QByteArray out;
    for (uint8_t b : bytes)
        out.append(char(b));
    return out;
}

class DXIIReadBackTest : public SetupWindowTest
{
protected:
    // An SX/SL unit whose engine answers the identity query.
    void UseSXSLUnit(uint8_t unitType = 39)
    {
        Sim.ApplyPersonality(TSimPersonality::ForUnitType(unitType));
        Sim.GpsEngine().Script("$JI", "$>JI,311,1,7,04,01/01/2010\r\n");
    }
    void CloseUntouched(TDAXOIISetup_Form *window)
    {
        Notes.Notices.clear();
        QCoreApplication::processEvents();
        CloseWith(window);
        for (const auto &notice : Notes.Notices)
            ADD_FAILURE() << notice.Text.toStdString();
        ASSERT_TRUE(Setup->Closed());
    }
};

struct TSerialRateCase {
    uint8_t UnitType;
    uint8_t LogRate;    // 0 = 20 Hz ... 4 = 1 Hz
    uint8_t SerialRate; // the same numbering
    const char *Shown;
    // Whether the box lists the code: a code it cannot show is not the one the window shows,
    // so the logger keeps its own.
    bool Listed;
};

// Memory 246 holds the log rate, 240 the serial rate. Unit 48 runs no 20 Hz, unit 62 neither
// 20 nor 10 Hz.
TEST_F(DXIIReadBackTest, SXSLSerialRateReadIsShownAndWrittenBackUnchanged)
{
    for (const TSerialRateCase c : {
             TSerialRateCase{39, 0, 2, "5", true},
             TSerialRateCase{39, 3, 4, "1", true},
             TSerialRateCase{39, 1, 2, "5", true},
             TSerialRateCase{62, 2, 0, "5", false},
             TSerialRateCase{62, 2, 1, "5", false},
             TSerialRateCase{48, 1, 0, "10", false},
             TSerialRateCase{39, 0, 7, "1", false},
         }) {
        SCOPED_TRACE(testing::Message() << "unit " << int(c.UnitType) << ", log " << int(c.LogRate)
                                        << ", serial " << int(c.SerialRate));
        UseSXSLUnit(c.UnitType);
        Sim.SetMemory(246, QByteArray(1, char(c.LogRate)));
        Sim.SetMemory(240, QByteArray(1, char(c.SerialRate)));
        MakeSetup();
        TDAXOIISetup_Form *window = Open();
        ASSERT_NE(window, nullptr);
        const TSetupLog &log = Setup->Info.FSetupTabInfo.FLog;
        EXPECT_EQ(log.FLogRate, c.LogRate);
        EXPECT_EQ(log.FSerialRate, c.SerialRate);
        EXPECT_EQ(Find<QComboBox>(window, "DXSXSLSerialRate_ComboBox")->currentText(),
                  QLatin1String(c.Shown));
        EXPECT_TRUE(Find<QLabel>(window, "DXSXSLSerialRateWarning_Label")->isHidden());
        Sim.ClearWriteTrace();
        ASSERT_NO_FATAL_FAILURE(CloseUntouched(window));
        EXPECT_EQ(Sim.Memory(240, 1), QByteArray(1, char(c.SerialRate)));
        EXPECT_EQ(Trace().contains(QStringLiteral("240/1")), c.Listed);
        delete OpenSetupWindow();
    }
}

struct TLogRateCase {
    uint8_t UnitType;
    uint8_t LogRate; // as stored at 246: 0 = 20 Hz ... 4 = 1 Hz, anything else unlisted
    const char *Shown;
    bool Listed;
};

// A log rate the unit's list lacks (a code from elsewhere, an erased byte, a faster rate than
// the unit runs) shows on the list's nearer end; the logger keeps its own until the user
// picks a rate, and then what was picked goes out.
TEST_F(DXIIReadBackTest, SXSLLogRateTheListLacksIsKeptUntilTheUserPicksOne)
{
    for (const TLogRateCase c : {
             TLogRateCase{41, 3, "2", true},
             TLogRateCase{62, 2, "5", true},
             TLogRateCase{41, 7, "1", false},
             TLogRateCase{41, 0xFF, "1", false},
             TLogRateCase{62, 1, "5", false},
             TLogRateCase{62, 0, "5", false},
             TLogRateCase{48, 0, "10", false},
         }) {
        SCOPED_TRACE(testing::Message()
                     << "unit " << int(c.UnitType) << ", log " << int(c.LogRate));
        const QByteArray stored(1, char(c.LogRate));
        UseSXSLUnit(c.UnitType);
        Sim.SetMemory(246, stored);
        Sim.SetMemory(240, QByteArray(1, char(4))); // 1 Hz serial, never above the log rate
        MakeSetup();
        TDAXOIISetup_Form *window = Open();
        ASSERT_NE(window, nullptr);
        auto *logRate = Find<QComboBox>(window, "LogRate_ComboBox");
        EXPECT_EQ(logRate->currentText(), QLatin1String(c.Shown));
        EXPECT_EQ(Setup->Info.FSetupTabInfo.FLog.FLogRate, c.LogRate);
        const int last = logRate->count() - 1;
        Sim.ClearWriteTrace();
        ASSERT_NO_FATAL_FAILURE(CloseUntouched(window));
        EXPECT_EQ(Sim.Memory(246, 1), stored);
        EXPECT_EQ(Trace().contains(QStringLiteral("246/1")), c.Listed);
        delete OpenSetupWindow();

        // Picking a rate, even the one shown, makes it the logger's.
        for (const int picked : {last, 0}) {
            SCOPED_TRACE(testing::Message() << "picked item " << picked);
            Sim.SetMemory(246, stored);
            MakeSetup();
            window = Open();
            ASSERT_NE(window, nullptr);
            logRate = Find<QComboBox>(window, "LogRate_ComboBox");
            const int number = logRate->itemData(picked).toInt();
            logRate->setCurrentIndex(picked);
            emit logRate->activated(picked);
            ASSERT_NO_FATAL_FAILURE(CloseUntouched(window));
            EXPECT_EQ(Sim.Memory(246, 1), QByteArray(1, char(number)));
            delete OpenSetupWindow();
        }
    }
}

struct TFileSerialRateCase {
    uint8_t UnitType;
    uint8_t FileLogRate;
    uint8_t FileSerialRate;
    const char *ShownLog;
    const char *ShownSerial;
    bool Warned;
};

// A configuration file saved on a unit with faster rates than this one's lists: the close
// writes what the boxes show, or refuses while the serial rate shown is above the log rate.
TEST_F(DXIIReadBackTest, AConfigurationFileRateTheListsLackIsWrittenAsShown)
{
    for (const TFileSerialRateCase c : {
             TFileSerialRateCase{62, 0, 0, "5", "5", false},
             TFileSerialRateCase{62, 1, 1, "5", "5", false},
             TFileSerialRateCase{48, 0, 0, "10", "10", false},
             TFileSerialRateCase{62, 4, 0, "1", "5", true},
         }) {
        SCOPED_TRACE(testing::Message()
                     << "unit " << int(c.UnitType) << ", file log " << int(c.FileLogRate)
                     << ", serial " << int(c.FileSerialRate));
        UseSXSLUnit(c.UnitType);
        Sim.SetMemory(246, QByteArray(1, char(4))); // 1 Hz log
        Sim.SetMemory(240, QByteArray(1, char(4))); // 1 Hz serial
        MakeSetup();
        TDAXOIISetup_Form *window = Open();
        ASSERT_NE(window, nullptr);
        TSetupLog &log = Setup->Info.FSetupTabInfo.FLog;
        log.SetLogRate(c.FileLogRate);
        log.SetSerialRate(c.FileSerialRate);
        ASSERT_TRUE(Host.RefreshSetupWindow);
        Host.RefreshSetupWindow();
        auto *logRate = Find<QComboBox>(window, "LogRate_ComboBox");
        auto *serialRate = Find<QComboBox>(window, "DXSXSLSerialRate_ComboBox");
        EXPECT_EQ(logRate->currentText(), QLatin1String(c.ShownLog));
        EXPECT_EQ(serialRate->currentText(), QLatin1String(c.ShownSerial));
        const QByteArray shownLog(1, char(logRate->currentData().toInt()));
        const QByteArray shownSerial(1, char(serialRate->currentData().toInt()));
        EXPECT_EQ(QByteArray(1, char(log.FSerialRate)), shownSerial);
        EXPECT_EQ(Find<QLabel>(window, "DXSXSLSerialRateWarning_Label")->isHidden(), !c.Warned);
        if (c.Warned) {
            Notes.Notices.clear();
            CloseWith(window);
            EXPECT_FALSE(Setup->Closed());
            EXPECT_EQ(Sim.Memory(240, 1), QByteArray(1, char(4)));
        } else {
            ASSERT_NO_FATAL_FAILURE(CloseUntouched(window));
            EXPECT_EQ(Sim.Memory(246, 1), shownLog);
            EXPECT_EQ(Sim.Memory(240, 1), shownSerial);
        }
        delete OpenSetupWindow();
    }
}

TEST_F(DXIIReadBackTest, ALogRateBelowTheShownSerialRateRaisesTheWarning)
{
    UseSXSLUnit();
    Sim.SetMemory(246, QByteArray(1, char(0))); // 20 Hz log
    Sim.SetMemory(240, QByteArray(1, char(2))); // 5 Hz serial
    MakeSetup();
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    auto *logRate = Find<QComboBox>(window, "LogRate_ComboBox");
    QLabel *warning = Find<QLabel>(window, "DXSXSLSerialRateWarning_Label");
    logRate->setCurrentIndex(logRate->findText(QStringLiteral("1")));
    EXPECT_FALSE(warning->isHidden());
    logRate->setCurrentIndex(logRate->findText(QStringLiteral("10")));
    EXPECT_TRUE(warning->isHidden());
    EXPECT_EQ(Setup->Info.FSetupTabInfo.FLog.FSerialRate, 2);
    ASSERT_NO_FATAL_FAILURE(CloseUntouched(window));
    EXPECT_EQ(Sim.Memory(240, 1), QByteArray(1, char(2)));
}

// A serial rate that did not read is no rate of the logger's: shown above the log rate it
// would hold the window open until the user replaced the logger's own rate, which the window
// never showed.
TEST_F(DXIIReadBackTest, SXSLSerialRateThatDidNotReadNeitherHoldsTheWindowNorIsWritten)
{
    // Units 48 and 62 do not list 20 Hz.
    for (const uint8_t unit : {uint8_t(39), uint8_t(48), uint8_t(62)}) {
        SCOPED_TRACE(testing::Message() << "unit " << int(unit));
        UseSXSLUnit(unit);
        const QByteArray stored(1, char(3));        // 2 Hz serial
        Sim.SetMemory(246, QByteArray(1, char(3))); // 2 Hz log
        Sim.SetMemory(240, stored);
        const auto silence = QObject::connect(
            &Sim, &TLoggerSim::FrameReceived, &Sim, [this](const QByteArray &frame) {
                if (uint8_t(frame[0]) == TDAXOCommands.BlockRead &&
                    frame.mid(2, 4) == QByteArray("\x00\x00\xF0\x01", 4))
                    Sim.Faults().MissingReplies = 1;
            });
        MakeSetup();
        TDAXOIISetup_Form *window = Open();
        QObject::disconnect(silence);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(Find<QLabel>(window, "DXSXSLSerialRateWarning_Label")->isHidden());
        Sim.ClearWriteTrace();
        ASSERT_NO_FATAL_FAILURE(CloseUntouched(window));
        EXPECT_EQ(Sim.Memory(240, 1), stored);
        EXPECT_FALSE(Trace().contains(QStringLiteral("240/1")));
        delete OpenSetupWindow();
    }
}

struct TKalmanCase {
    uint8_t Velocity;
    uint8_t Position;
};

// Memory 1359 holds the position level, 1360 the velocity level.
TEST_F(DXIIReadBackTest, KalmanLevelsReadAreShownAndWrittenBackUnchanged)
{
    for (const TKalmanCase c : {TKalmanCase{2, 3}, TKalmanCase{4, 1}, TKalmanCase{0, 3}}) {
        SCOPED_TRACE(testing::Message()
                     << "velocity " << int(c.Velocity) << ", position " << int(c.Position));
        UseSXSLUnit();
        const QByteArray levels = ReadBackBytes({c.Position, c.Velocity});
        Sim.SetMemory(1359, levels);
        MakeSetup();
        TDAXOIISetup_Form *window = Open();
        ASSERT_NE(window, nullptr);
        const TSetupGPS &gps = Setup->Info.FSetupTabInfo.FGPS;
        EXPECT_EQ(gps.FKalmanVelocityLevel, c.Velocity);
        EXPECT_EQ(gps.FKalmanPositionLevel, c.Position);
        EXPECT_EQ(Find<QSlider>(window, "Velocity_TrackBar")->value(), c.Velocity);
        EXPECT_EQ(Find<QSlider>(window, "Position_TrackBar")->value(), c.Position);
        ASSERT_NO_FATAL_FAILURE(CloseUntouched(window));
        EXPECT_EQ(Sim.Memory(1359, 2), levels);
        delete OpenSetupWindow();
    }
}

// A configuration file's logger options replace the model under the open window.
TEST_F(DXIIReadBackTest, AConfigurationFileReloadKeepsItsSettings)
{
    UseSXSLUnit();
    Sim.SetMemory(246, QByteArray(1, char(4))); // 1 Hz log
    Sim.SetMemory(240, QByteArray(1, char(4))); // 1 Hz serial
    MakeSetup();
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    TSetupTabInfo &tab = Setup->Info.FSetupTabInfo;
    tab.FLog.SetLogRate(1);    // 10 Hz
    tab.FLog.SetSerialRate(3); // 2 Hz
    tab.FGPS.SetKalmanVelocityLevel(2);
    tab.FGPS.SetKalmanPositionLevel(3);
    window->Reload();
    EXPECT_EQ(tab.FLog.FLogRate, 1);
    EXPECT_EQ(tab.FLog.FSerialRate, 3);
    EXPECT_EQ(Find<QComboBox>(window, "LogRate_ComboBox")->currentText(), QStringLiteral("10"));
    EXPECT_EQ(Find<QComboBox>(window, "DXSXSLSerialRate_ComboBox")->currentText(),
              QStringLiteral("2"));
    EXPECT_TRUE(Find<QLabel>(window, "DXSXSLSerialRateWarning_Label")->isHidden());
    EXPECT_EQ(tab.FGPS.FKalmanVelocityLevel, 2);
    EXPECT_EQ(tab.FGPS.FKalmanPositionLevel, 3);
    EXPECT_EQ(Find<QSlider>(window, "Velocity_TrackBar")->value(), 2);
    EXPECT_EQ(Find<QSlider>(window, "Position_TrackBar")->value(), 3);
    ASSERT_NO_FATAL_FAILURE(CloseUntouched(window));
    EXPECT_EQ(Sim.Memory(240, 1), QByteArray(1, char(3)));
    EXPECT_EQ(Sim.Memory(246, 1), QByteArray(1, char(1)));
    EXPECT_EQ(Sim.Memory(1359, 2), QByteArray("\x03\x02", 2));
}

struct TXtdIDCase {
    uint32_t Stored; // identifier 1 as the logger holds it, bit 31 the 29-bit flag
    const char *FileIdent;
    bool FileExtended;
};

// The boxes are what a user goes by before touching an identifier: after a configuration
// file they show the file's flags, the ones the close writes.
TEST_F(DXIIReadBackTest, AConfigurationFileReloadShowsItsXtdIDs)
{
    for (const TXtdIDCase c :
         {TXtdIDCase{0x123, "18FF0000", true}, TXtdIDCase{0x98FF0000, "00000123", false}}) {
        SCOPED_TRACE(testing::Message() << "file " << c.FileIdent << ", 29-bit " << c.FileExtended);
        UseSXSLUnit();
        Sim.SetMemory(89, Le32(c.Stored));
        MakeSetup();
        TDAXOIISetup_Form *window = Open();
        ASSERT_NE(window, nullptr);
        auto *box = Find<QCheckBox>(window, "CANTxIdent1_CheckBox");
        ASSERT_EQ(box->isChecked(), !c.FileExtended);
        TSetupCAN &can = Setup->Info.FSetupTabInfo.FCAN;
        can.SetTxIdent(0, QLatin1String(c.FileIdent));
        can.SetTxExtended(0, c.FileExtended ? 1 : 0);
        window->Reload();
        EXPECT_EQ(box->isChecked(), c.FileExtended);
        EXPECT_EQ(can.FTxIdent[0], QLatin1String(c.FileIdent));
        ASSERT_NO_FATAL_FAILURE(CloseUntouched(window));
        const uint32_t ident = QByteArray(c.FileIdent).toUInt(nullptr, 16);
        EXPECT_EQ(Sim.Memory(89, 4), Le32(c.FileExtended ? ident | 0x80000000u : ident));
        delete OpenSetupWindow();
    }
}

struct TOptimisationCase {
    const char *Name;
    bool SXSL; // the J engine of the SX/SL units, else the DX II's own engine
    uint8_t FromFile;
    QList<QByteArray> Sent;
};

// The window's optimisation is the engine's: the close reads it back from the engine, so a
// file's optimisation the engine never got would be lost there without a word.
TEST_F(DXIIReadBackTest, AConfigurationFileReloadSendsItsGPSOptimisationToTheEngine)
{
    const QList<TOptimisationCase> cases{
        {"DX II engine, high dynamics", false, 1, {"$PASHS,DAP,0.3"}},
        {"DX II engine, low dynamics", false, 2, {"$PASHS,DAP,0.5"}},
        {"DX II engine, as shown", false, 0, {}},
        {"SX/SL engine, high dynamics", true, 1, {"$JTAU,SPEED,0.0"}},
        {"SX/SL engine, as shown", true, 0, {}},
    };
    for (const TOptimisationCase &c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.SXSL) {
            UseSXSLUnit();
            Sim.GpsEngine().Script("$JTAU,SPEED", "$>JTAU,SPEED,0.06\r\n");
        } else {
            Sim.ApplyPersonality(TSimPersonality::ForFamily(0));
            Sim.GpsEngine().Answer("$PASHS,DAP,0.4");
        }
        MakeSetup();
        TDAXOIISetup_Form *window = Open();
        ASSERT_NE(window, nullptr);
        auto *normal = Find<QRadioButton>(window, "GPSNormal_Radio");
        ASSERT_TRUE(normal->isChecked());
        TSetupGPS &gps = Setup->Info.FSetupTabInfo.FGPS;
        gps.SetOptimisation(c.FromFile);
        Sim.GpsEngine().ClearReceived();
        window->Reload();
        EXPECT_EQ(Sim.GpsEngine().Received(), c.Sent);
        EXPECT_EQ(normal->group()->checkedId(), c.FromFile);
        ASSERT_NO_FATAL_FAILURE(CloseUntouched(window));
        // The J engine here answers from its script, not from what it was sent.
        if (!c.SXSL) {
            EXPECT_EQ(gps.FOptimisation, c.FromFile);
        }
        delete OpenSetupWindow();
    }
}

// A family 0 logger whose engine takes the smoothing bytes at 178 (lateral and longitudinal
// acceleration are the last two of the four).
class DXIISmoothingTest : public DXIIReadBackTest
{
protected:
    DXIISmoothingTest()
    {
        TSimPersonality logger = TSimPersonality::ForFamily(0);
        logger.GPSFirmware = "SX20";
        Sim.ApplyPersonality(logger);
    }
};

struct TSmoothingCase {
    uint8_t Lateral;
    uint8_t Longitudinal;
    uint8_t ShownLateral;
    uint8_t ShownLongitudinal;
};

TEST_F(DXIISmoothingTest, SmoothingShownIsTheSmoothingWrittenBack)
{
    for (const TSmoothingCase c : {TSmoothingCase{0, 7, 1, 7}, TSmoothingCase{1, 0, 1, 1},
                                   TSmoothingCase{255, 255, 255, 255}}) {
        SCOPED_TRACE(testing::Message()
                     << "read " << int(c.Lateral) << ", " << int(c.Longitudinal));
        Sim.SetMemory(178, ReadBackBytes({9, 8, c.Lateral, c.Longitudinal}));
        MakeSetup();
        TDAXOIISetup_Form *window = Open();
        ASSERT_NE(window, nullptr);
        ASSERT_FALSE(Find<QWidget>(window, "AccelSmoothGroupBox")->isHidden());
        const std::array<uint8_t, 4> &levels = Setup->Info.FSetupTabInfo.FGPS.FSmoothLevels;
        EXPECT_EQ(Find<QSpinBox>(window, "LatAccSmooth")->value(), c.ShownLateral);
        EXPECT_EQ(Find<QSpinBox>(window, "LongAccSmooth")->value(), c.ShownLongitudinal);
        EXPECT_EQ(levels[2], c.ShownLateral);
        EXPECT_EQ(levels[3], c.ShownLongitudinal);
        ASSERT_NO_FATAL_FAILURE(CloseUntouched(window));
        EXPECT_EQ(Sim.Memory(178, 4), ReadBackBytes({9, 8, c.ShownLateral, c.ShownLongitudinal}));
        delete OpenSetupWindow();
    }
}

// The first two bytes are the engine's own and the window never shows them: without a reply
// there is nothing known to write back.
TEST_F(DXIISmoothingTest, SmoothingThatDidNotReadIsNotWritten)
{
    const QByteArray stored("\x09\x08\x05\x07", 4);
    Sim.SetMemory(178, stored);
    QObject::connect(&Sim, &TLoggerSim::FrameReceived, &Sim, [this](const QByteArray &frame) {
        const bool smoothingRead = uint8_t(frame[0]) == TDAXOCommands.BlockRead &&
                                   frame.mid(2, 4) == QByteArray("\x00\x00\xB2\x04", 4);
        if (smoothingRead)
            Sim.Faults().MissingReplies = 1;
    });
    MakeSetup();
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(Find<QWidget>(window, "AccelSmoothGroupBox")->isEnabled());
    Sim.ClearWriteTrace();
    ASSERT_NO_FATAL_FAILURE(CloseUntouched(window));
    EXPECT_EQ(Sim.Memory(178, 4), stored);
    EXPECT_FALSE(Trace().contains(QStringLiteral("178/4")));
}

} // namespace
