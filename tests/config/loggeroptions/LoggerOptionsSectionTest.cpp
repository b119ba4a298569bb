// The logger-options section: every record's round trip through a file's lines, the family
// check, the two output layouts, the internal inputs in logger memory and the logger's own
// vehicle-CAN module, and what a bad or short record leaves behind.
#include <gtest/gtest.h>

#include "../../setup/FakeSetupLink.h"
#include "config/ConfigFiles.h"
#include "config/ConfigFormat.h"
#include "config/loggeroptions/LoggerOptionsSection.h"
#include "core/model/LoggerType.h"
#include "core/model/UnitsOfMeasurement.h"
#include "setup/CanBitTiming.h"
#include "setup/SetupModel.h"

#include <cstring>
#include <limits>
#include <set>
#include <utility>
#include <vector>

namespace
{

QByteArray InputBlock(float scale, float offset, const char *name, const char *units)
{
    QByteArray b(InternalInputBytes, 0);
    std::memcpy(b.data(), &scale, 4);
    std::memcpy(b.data() + 4, &offset, 4);
    std::memcpy(b.data() + 8, name, std::strlen(name));
    std::memcpy(b.data() + 18, units, std::strlen(units));
    return b;
}

class LoggerOptionsTest : public ::testing::Test
{
protected:
    LoggerOptionsTest()
    {
        Type.LoggerFamily = 1;
        Type.UnitType = 20;
        Type.FirmwareRevision = 412;
        Type.HardwareRevision = 3;
        Type.FirmwareVersion = QStringLiteral("DX3 v4.12");
        Type.GPSFirmware = QStringLiteral("3.2 (b)");
        Type.SerialNumber = QStringLiteral("001234");
        Fill(Info);
        Link.Image.replace(InternalInputAddress, InternalInputBytes,
                           InputBlock(2.5f, -1.0f, "OILT", "degC"));
        Link.Image.replace(InternalInputAddress + 3 * InternalInputStride, InternalInputBytes,
                           InputBlock(1.0f, 0.0f, "Brake (F)", "bar"));
    }

    static void Fill(TDAXO_Info &info)
    {
        info.FLogChannels = 0x000130FF; // two internal inputs (12, 13) among them
        info.FSerialChannels = 0x00004003;
        info.FLogCount = 10;
        TSetupTabInfo &t = info.FSetupTabInfo;
        t.FCAN.FBaudRate = 4;
        t.FCAN.FBusMode = 1;
        t.FCAN.FBusSwitch = 1;
        for (int i = 0; i < 6; ++i) {
            t.FCAN.FTxIdent[size_t(i)] =
                QStringLiteral("%1").arg(0x700 + i, 8, 16, QLatin1Char('0'));
            t.FCAN.FTxExtended[size_t(i)] = uint8_t(i % 2);
        }
        t.FCAN.FTxIdent[6] = QStringLiteral("18FF0007");
        t.FCAN.FTxExtended[6] = 1;
        t.FCAN.FBTR = {0x43, 0x2F};
        t.FLog.FLogRate = 5;
        t.FLog.FSerialRate = 2;
        t.FLog.FStopDelay = 40;
        t.FLog.FLogMode = 2;
        for (int i = 0; i < 8; ++i)
            info.FLogOptions.FSettings[size_t(i)] = {uint8_t(i + 1), uint8_t(i % 4), 0.25f * i};
        t.FGPS.FKalmanVelocityLevel = 3;
        t.FGPS.FKalmanPositionLevel = 1;
        t.FGPS.FOptimisation = 10;
        t.FAnalogueOutput.FDivisor = 1200;
        t.FAnalogueOutput.FScale = 0.5;
        t.FAnalogueOutput.FMinSpeed = 18.52;
        t.FAnalogueOutput.FMaxSpeed = 185.2;
        t.FFrequencyOutput1.FDivisor = 400;
        t.FFrequencyOutput1.FScale = 2;
        t.FFrequencyOutput1.FMinSpeed = 0;
        t.FFrequencyOutput1.FMaxSpeed = 250;
        t.FAnalogueOutput1 = {100.0f, 0.0f, 0, 0};
        t.FAnalogueOutput2 = {500.0f, -20.0f, 2, 0};
        THalvernModule &vci = *info.Module(2);
        vci.FModuleType = 11;
        vci.FSerial = 1234;
        vci.FInfoBytes = {1, 2, 3, 4, 5, 6, 7};
        vci.FConfigBytes = {8, 9, 10, 11, 12, 13, 14, 15};
        vci.FChannels.resize(2);
        std::memcpy(vci.FChannels[0].FName.data(), "RPM", 3);
        std::memcpy(vci.FChannels[0].FUnits.data(), "1/min", 5);
        vci.FChannels[0].FScale = 0.125f;
        vci.FChannels[0].FOffset = -3.0f;
        vci.FChannels[0].FOption = 2;
        vci.FChannels[0].FParams = {0x100, -2, 3, 4, 5};
        vci.FChannels[0].FParamLong = 0x18FEF100;
        vci.FChannels[0].FFlags = 0x81;
        vci.FChannels[1].FFlags = 0x80; // logged, but its name is empty
    }

    TSetupAccess Access(TDAXO_Info &info)
    {
        TSetupAccess a;
        a.Info = &info;
        a.Type = &Type;
        a.Link = &Link;
        a.Units = &Units;
        a.WriteModuleChannel = [this, &info](const QString &name, const QString &units, float,
                                             float) {
            ChannelWrites << QStringLiteral("%1:%2:%3|%4")
                                 .arg(info.FSelectedChannel.FModuleSlot)
                                 .arg(info.FSelectedChannel.FChannelIndex)
                                 .arg(name, units);
            return true;
        };
        // As the relay stores a write the module echoed.
        a.WriteModuleConfig = [&info](int slot, std::array<uint8_t, 8> bytes) {
            info.Module(slot)->FConfigBytes = bytes;
            return true;
        };
        a.InternalInputNamed = [this](int input, const QString &name) {
            Named << QStringLiteral("%1:%2").arg(input + 1).arg(name);
        };
        a.RefreshSetupWindow = [this] { ++Refreshes; };
        a.ChannelSerialTicked = [](int slot, int channel) { return slot == 2 && channel == 0; };
        a.ChannelLogTicked = [this](int slot, int channel) {
            return GridLogged.contains({slot, channel});
        };
        a.SetChannelTicks = [this](int slot, int channel, bool log, bool serial) {
            Ticks << QStringLiteral("%1:%2:%3%4").arg(slot).arg(channel).arg(log).arg(serial);
            if (log)
                GridLogged.insert({slot, channel});
            else
                GridLogged.erase({slot, channel});
        };
        return a;
    }

    QStringList Saved()
    {
        QStringList lines{QStringLiteral("hcf 4.2.3.14.3.1"), QString(),
                          QStringLiteral("[DAXO Options]")};
        WriteLoggerOptions(Access(Info), lines);
        return lines;
    }

    QString Load(TDAXO_Info &into, const QStringList &lines,
                 const TConfigVersions &versions = WrittenConfigVersions)
    {
        return ReadLoggerOptions(Access(into), lines, versions);
    }

    TDAXOType Type;
    TDAXO_Info Info;
    TFakeSetupLink Link;
    TUnitsOfMeasurement Units;
    QStringList ChannelWrites;
    QStringList Ticks;
    QStringList Named;                        // the inputs the open window was told a new name of
    std::set<std::pair<int, int>> GridLogged; // the module grid's ticked Log boxes
    int Refreshes = 0;
};

TEST_F(LoggerOptionsTest, EveryRecordComesBackIntoAFreshModel)
{
    const QStringList lines = Saved();
    ASSERT_EQ(lines.size(), 3 + 8);
    EXPECT_EQ(lines[3], QStringLiteral("DAXO - {DX3 412 3 (DX3 v4.12) (3.2 (b)) (001234)}"));
    // Six identifiers and the BTR values, as readers that take the BTR values only when two
    // values remain expect; the seventh identifier in a record of its own.
    EXPECT_EQ(lines[4], QStringLiteral("CAN - {4 1 1 (00000700) 0 (00000701) -1 (00000702) 0 "
                                       "(00000703) -1 (00000704) 0 (00000705) -1 67 47}"));
    EXPECT_EQ(lines[5], QStringLiteral("CAN Tx 7 - {(18FF0007) -1}"));
    // The internal inputs' bits are left to their own record.
    EXPECT_TRUE(lines[6].startsWith(QStringLiteral("Logging - {65791 3 5 2 40 2 1 -1 0 ")));
    EXPECT_EQ(lines[9].toStdString(),
              QStringLiteral("Internal AD - {(OILT      ) (degC     ) 2.5 -1 -1 0 "
                             "(          ) (         ) 0 0 -1 0 "
                             "(          ) (         ) 0 0 0 -1 "
                             "(Brake (F) ) (bar      ) 1 0 0 0}")
                  .toStdString());

    TDAXO_Info loaded;
    loaded.Module(2)->FModuleType = 11;
    loaded.Module(2)->FSerial = 1234;
    loaded.Module(2)->FChannels.resize(2);
    loaded.FLogCount = 8;
    Link.Writes.clear();
    EXPECT_EQ(Load(loaded, lines), QString());
    EXPECT_EQ(Refreshes, 1);

    const TSetupTabInfo &a = Info.FSetupTabInfo, &b = loaded.FSetupTabInfo;
    EXPECT_EQ(b.FCAN.FBaudRate, 4);
    EXPECT_EQ(b.FCAN.FBusMode, 1);
    EXPECT_EQ(b.FCAN.FBusSwitch, 1);
    for (int i = 0; i < TSetupCAN::TxIdentCount; ++i) {
        EXPECT_EQ(b.FCAN.FTxIdent[size_t(i)], a.FCAN.FTxIdent[size_t(i)]);
        EXPECT_EQ(b.FCAN.FTxExtended[size_t(i)], a.FCAN.FTxExtended[size_t(i)]);
    }
    EXPECT_EQ(b.FCAN.FBTR, a.FCAN.FBTR);
    EXPECT_EQ(loaded.FLogChannels, Info.FLogChannels);
    EXPECT_EQ(loaded.FSerialChannels, Info.FSerialChannels);
    // Two internal inputs and the named channel of the internal module more are logged.
    EXPECT_EQ(loaded.FLogCount, 11);
    EXPECT_EQ(b.FLog.FLogRate, 5);
    EXPECT_EQ(b.FLog.FSerialRate, 2);
    EXPECT_EQ(b.FLog.FStopDelay, 40);
    EXPECT_EQ(b.FLog.FLogMode, 2);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(loaded.FLogOptions.FSettings[size_t(i)].FChannel, i + 1);
        EXPECT_EQ(loaded.FLogOptions.FSettings[size_t(i)].FCondition, i % 4);
        EXPECT_FLOAT_EQ(loaded.FLogOptions.FSettings[size_t(i)].FValue, 0.25f * i);
    }
    EXPECT_EQ(b.FGPS.FKalmanVelocityLevel, 3);
    EXPECT_EQ(b.FGPS.FKalmanPositionLevel, 1);
    EXPECT_EQ(b.FGPS.FOptimisation, 10);
    EXPECT_DOUBLE_EQ(b.FAnalogueOutput.FDivisor, 1200);
    EXPECT_DOUBLE_EQ(b.FAnalogueOutput.FMinSpeed, 18.52);
    EXPECT_DOUBLE_EQ(b.FAnalogueOutput.FMaxSpeed, 185.2);
    EXPECT_NEAR(b.FFrequencyOutput1.FMaxSpeed, 250, 1e-9);
    EXPECT_EQ(b.FAnalogueOutput2.FSource, 2u);
    EXPECT_FLOAT_EQ(b.FAnalogueOutput2.FValueAt0V, -20.0f);
    EXPECT_FLOAT_EQ(b.FAnalogueOutput1.FValueAt5V, 100.0f);

    // The internal inputs went to logger memory as saved: a 4-character name stays 4.
    EXPECT_EQ(Link.Writes, (QList<TTracedAccess>{{3940, 27}, {3983, 27}, {4026, 27}, {4069, 27}}));
    EXPECT_EQ(Link.Image.mid(InternalInputAddress, InternalInputBytes),
              InputBlock(2.5f, -1.0f, "OILT", "degC"));
    EXPECT_EQ(Link.Image.mid(InternalInputAddress + 3 * InternalInputStride, InternalInputBytes),
              InputBlock(1.0f, 0.0f, "Brake (F)", "bar"));
    // The open window is told each name as the logger now holds it.
    EXPECT_EQ(Named, (QStringList{"1:OILT", "2:", "3:", "4:Brake (F)"}));

    const THalvernModule &vci = *loaded.Module(2);
    EXPECT_EQ(vci.FInfoBytes, Info.Module(2)->FInfoBytes);
    EXPECT_EQ(vci.FConfigBytes, Info.Module(2)->FConfigBytes);
    EXPECT_EQ(vci.FChannels[0].Name(), QStringLiteral("RPM"));
    EXPECT_EQ(vci.FChannels[0].Units(), QStringLiteral("1/min"));
    EXPECT_FLOAT_EQ(vci.FChannels[0].FScale, 0.125f);
    EXPECT_EQ(vci.FChannels[0].FParams, Info.Module(2)->FChannels[0].FParams);
    EXPECT_EQ(vci.FChannels[0].FParamLong, 0x18FEF100);
    EXPECT_EQ(vci.FChannels[0].FFlags, 0x81);
    EXPECT_EQ(vci.FChannels[1].FFlags, 0); // a channel without a name is not logged
    EXPECT_EQ(ChannelWrites, (QStringList{"2:0:RPM|1/min", "2:1:|"}));
    // The grid's boxes: logged with its serial tick; the unnamed channel unticked.
    EXPECT_EQ(Ticks, (QStringList{"2:0:11", "2:1:00"}));
    EXPECT_EQ(loaded.FChannelsChanged, 1);
}

// An input whose block the logger did not take keeps the name the window shows.
TEST_F(LoggerOptionsTest, AnInputTheLoggerDidNotTakeKeepsItsNameInTheWindow)
{
    const QStringList lines = Saved();
    Link.FailingAddresses.insert(InternalInputAddress);
    TDAXO_Info loaded;
    EXPECT_EQ(Load(loaded, lines), QString());
    EXPECT_EQ(Named, (QStringList{"2:", "3:", "4:Brake (F)"}));
}

// On the DX3 family the conditions are what the logger is told, and they carry the log mode: a
// file whose mode says otherwise (saved before the mode followed the page's choice) loads
// showing the mode of its conditions. Other families keep their mode as saved.
TEST_F(LoggerOptionsTest, ALoadedDX3ShowsTheLogModeItsConditionsGive)
{
    const TDAXO3LogSettings moving{4, 2, 0.27f}, height{6, 3, 100.0f}, none{};
    const struct {
        const char *Name;
        uint8_t Family;
        uint8_t Saved;
        TDAXO3LogSettings First, Second;
        int Loaded;
    } cases[] = {
        {"continuously with the moving condition", 1, 1, moving, none, 0},
        {"only when moving without conditions", 1, 0, none, none, 1},
        {"advanced with only the moving condition", 1, 2, moving, none, 0},
        {"only when moving with a second condition", 1, 0, moving, height, 2},
        {"only when moving on a DX3SS without conditions", 2, 0, none, none, 1},
        {"advanced", 1, 2, height, none, 2},
        {"a DX II logging only when moving", 0, 0, none, none, 0},
        {"a DX II logging continuously", 0, 1, none, none, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Type.LoggerFamily = c.Family;
        Info.FSetupTabInfo.FLog.FLogMode = c.Saved;
        Info.FLogOptions.FSettings = {};
        Info.FLogOptions.FSettings[0] = c.First;
        Info.FLogOptions.FSettings[1] = c.Second;
        const QStringList lines = Saved();
        EXPECT_TRUE(lines.filter(QStringLiteral("Logging - {"))
                        .value(0)
                        .contains(QStringLiteral(" 40 %1 ").arg(c.Saved)))
            << "the file holds the mode as the model had it";

        TDAXO_Info loaded;
        loaded.FSetupTabInfo.FLog.FLogMode = 9;
        EXPECT_EQ(Load(loaded, lines), QString());
        EXPECT_EQ(loaded.FSetupTabInfo.FLog.FLogMode, c.Loaded);
        EXPECT_EQ(loaded.FLogOptions.FSettings[0].FChannel, c.First.FChannel);
    }

    // A record that stops among its conditions leaves those before it, and the mode they give.
    Type.LoggerFamily = 1;
    TDAXO_Info stopped;
    const QStringList lines = {QStringLiteral("[DAXO Options]"),
                               QStringLiteral("Logging - {1 2 3 4 5 2 4 1 0.27 x}")};
    EXPECT_EQ(Load(stopped, lines).toStdString(), "Invalid value 'x' in the Logging record");
    EXPECT_EQ(stopped.FLogOptions.FSettings[0].FChannel, 4);
    EXPECT_EQ(stopped.FSetupTabInfo.FLog.FLogMode, 0);
}

TEST_F(LoggerOptionsTest, AFileLoadsOnlyIntoItsOwnFamily)
{
    struct TCase {
        const char *Word;
        uint8_t ConnectedFamily;
        const char *Message;
    } cases[] = {
        {"DX3", 0, "DAXO data is not for the type of DAXO you are currently connected to"},
        {"DX3SS", 1, ""},
        {"dx3", 2, ""},
        {"100HzSpeedSensor", 6, ""},
        {"100HzSpeedSensor", 5,
         "DAXO data is not for the type of DAXO you are currently connected to"},
        {"ZOZ-UD", 9, ""},
        {"Mini", 8, "Invalid DAXO data"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Word);
        Type.LoggerFamily = c.ConnectedFamily;
        TDAXO_Info loaded;
        const QStringList lines = {
            QStringLiteral("[DAXO Options]"),
            QStringLiteral("DAXO - {%1 1 1 () () ()}").arg(QLatin1String(c.Word)),
            QStringLiteral("GPS - {2 2 6}")};
        Refreshes = 0;
        EXPECT_EQ(Load(loaded, lines), QString::fromUtf8(c.Message));
        EXPECT_EQ(loaded.FSetupTabInfo.FGPS.FOptimisation, *c.Message ? 0 : 6);
        EXPECT_EQ(Refreshes, *c.Message ? 0 : 1);
    }
}

// A DX3SS or ZOZ-UD always works on its serial bus (255), and its window has no CAN page to
// change it: a file's bus switch (a DX3's on its CAN bus, say) would move it off that bus at
// the set-up close. The rest of the CAN record still loads.
TEST_F(LoggerOptionsTest, ALoggerOnItsSerialBusStaysThereWhateverTheFileSays)
{
    const struct {
        const char *Word;
        uint8_t ConnectedFamily;
        int Saved, Before, After;
    } cases[] = {
        {"DX3", 2, 0, 255, 255},   {"DX3SS", 2, 1, 255, 255}, {"ZOZ-UD", 9, 0, 255, 255},
        {"DX3SS", 1, 255, 0, 255}, {"DX3", 1, 0, 255, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Word << " into family " << int(c.ConnectedFamily));
        Type.LoggerFamily = c.ConnectedFamily;
        TDAXO_Info loaded;
        loaded.FSetupTabInfo.FCAN.FBusSwitch = uint8_t(c.Before);
        loaded.FSetupTabInfo.FCAN.FBusSwitchRead = uint8_t(c.Before);
        const QStringList lines = {
            QStringLiteral("[DAXO Options]"),
            QStringLiteral("DAXO - {%1 1 1 () () ()}").arg(QLatin1String(c.Word)),
            QStringLiteral("CAN - {2 1 %1 (100) -1}").arg(c.Saved)};
        EXPECT_EQ(Load(loaded, lines), QString());
        EXPECT_EQ(loaded.FSetupTabInfo.FCAN.FBusSwitch, c.After);
        EXPECT_EQ(loaded.FSetupTabInfo.FCAN.FBaudRate, 2);
        EXPECT_EQ(loaded.FSetupTabInfo.FCAN.FBusMode, 1);
        EXPECT_EQ(loaded.FSetupTabInfo.FCAN.FTxIdent[0], QStringLiteral("100"));
        EXPECT_EQ(loaded.FSetupTabInfo.FCAN.FTxExtended[0], 1);
    }
}

// A DX3SS never reads its logged channels, log rate, stop delay or conditions, so its file
// holds the model's defaults for them. Loaded into a DX3 they would untick every channel the
// DX3 logs and clear its conditions. They stay the DX3's own; the serial rate, which the DX3SS
// does read, and its internal inputs' names and scales still load.
TEST_F(LoggerOptionsTest, ADX3SSFileLeavesTheLoggingOfADX3Alone)
{
    Type.LoggerFamily = 2;
    Info = TDAXO_Info(); // what the DX3SS's set-up read leaves
    Info.FSetupTabInfo.FCAN.FBusSwitch = 255;
    Info.FSetupTabInfo.FLog.FSerialRate = 3;
    const QStringList lines = Saved();

    Type.LoggerFamily = 1;
    TDAXO_Info loaded;
    Fill(loaded);
    const TDAXO_Info before = loaded;
    Link.Image.fill('\0');
    EXPECT_EQ(Load(loaded, lines), QString());
    EXPECT_EQ(loaded.FLogChannels, before.FLogChannels);
    EXPECT_EQ(loaded.FSerialChannels, before.FSerialChannels);
    EXPECT_EQ(loaded.FLogCount, before.FLogCount);
    const TSetupLog &log = loaded.FSetupTabInfo.FLog;
    EXPECT_EQ(log.FLogRate, 5);
    EXPECT_EQ(log.FStopDelay, 40);
    EXPECT_EQ(log.FLogMode, 2);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(loaded.FLogOptions.FSettings[size_t(i)].FChannel, i + 1);
        EXPECT_EQ(loaded.FLogOptions.FSettings[size_t(i)].FCondition, i % 4);
    }
    EXPECT_EQ(log.FSerialRate, 3);
    EXPECT_EQ(Link.Image.mid(InternalInputAddress, InternalInputBytes),
              InputBlock(2.5f, -1.0f, "OILT", "degC"));
}

TEST_F(LoggerOptionsTest, TheOutputLayoutFollowsUnitTypeAndVersion)
{
    Type.UnitType = 36; // SX/SL
    Info.FSetupTabInfo.FFrequencyOutput2.FPulsesPerMetre = 12.5;
    Info.FSetupTabInfo.FFrequencyOutput2.FSource = 3;
    const QStringList lines = Saved();
    QStringList op;
    ASSERT_TRUE(SplitRecord(QStringLiteral("op config - {"),
                            lines.filter(QStringLiteral("OP Config")).value(0), op));
    EXPECT_EQ(op.size(), 2 * 7 + 2 * 3);

    TDAXO_Info loaded;
    EXPECT_EQ(Load(loaded, lines), QString());
    EXPECT_DOUBLE_EQ(loaded.FSetupTabInfo.FFrequencyOutput2.FPulsesPerMetre, 12.5);
    EXPECT_EQ(loaded.FSetupTabInfo.FFrequencyOutput2.FSource, 3);
    EXPECT_DOUBLE_EQ(loaded.FSetupTabInfo.FFrequencyOutput1.FMaxSpeed, 250);

    // A version-1 section of an SX/SL logger was written in the other layout.
    TDAXO_Info older;
    const QStringList v1 = {QStringLiteral("[DAXO Options]"),
                            QStringLiteral("OP Config - {100 1 10 100 200 2 0 50 0 1 2 3 4 5}")};
    TConfigVersions versions = WrittenConfigVersions;
    versions[4] = 1;
    EXPECT_EQ(Load(older, v1, versions), QString());
    EXPECT_DOUBLE_EQ(older.FSetupTabInfo.FAnalogueOutput.FDivisor, 100);
    EXPECT_DOUBLE_EQ(older.FSetupTabInfo.FAnalogueOutput.FMaxSpeed, 100 * 1.852);
    EXPECT_EQ(older.FSetupTabInfo.FAnalogueOutput1.FSource, 0u);
    EXPECT_FLOAT_EQ(older.FSetupTabInfo.FAnalogueOutput2.FValueAt0V, 5.0f);
}

// Every output field of the model, to tell that a refused record left the outputs alone.
std::vector<double> OutputFields(const TSetupTabInfo &t)
{
    std::vector<double> v;
    for (const TOP_Config *o :
         {&t.FAnalogueOutput, static_cast<const TOP_Config *>(&t.FFrequencyOutput1),
          static_cast<const TOP_Config *>(&t.FFrequencyOutput2)})
        v.insert(v.end(), {o->FDivisor, o->FScale, o->FMinSpeed, o->FMaxSpeed,
                           double(o->FMinSpeedRaw), double(o->FMaxSpeedRaw)});
    for (const TOP_ConfigFrequency *f : {&t.FFrequencyOutput1, &t.FFrequencyOutput2})
        v.insert(v.end(), {f->FPulsesPerMetre, f->FMaxFrequency, double(f->FSource)});
    for (const TOP_ConfigDX3Analogue *a : {&t.FAnalogueOutput1, &t.FAnalogueOutput2})
        v.insert(v.end(), {a->FValueAt5V, a->FValueAt0V, double(a->FSource)});
    return v;
}

// The SX/SL loggers and the plain DX II are one family, so the family word lets a file of
// one into the other: its output record, read in the connected logger's layout, would put
// pulses per metre where a divisor goes and reach the logger through the output windows.
// Their serial rate numbers differ too (a DX II's 0 is 5 Hz, an SX's 20 Hz), and a DX II file
// holds Kalman levels its logger never read: those stay the connected logger's.
TEST_F(LoggerOptionsTest, OutputsLoadOnlyIntoALoggerOfTheLayoutTheyWereSavedIn)
{
    const std::string refused = "Output settings are not for the type of DAXO you are "
                                "currently connected to: they were not loaded";
    const struct {
        const char *Name;
        int32_t SavedUnit, LoadedUnit;
        int Version;
        bool Refused;
        // What the loaded model then holds.
        double AnalogueDivisor, PulsesPerMetre, PulseDivisor, PulseMaxSpeed;
    } cases[] = {
        {"an SX file into a DX II", 39, 2, 3, true, 7, 3, 5, 9},
        {"a DX II file into an SL", 2, 41, 3, true, 7, 3, 5, 9},
        {"an SX file into an SX", 39, 39, 3, false, 7, 12.5, 400, 250},
        {"an SX file into an SL", 39, 58, 2, false, 7, 12.5, 400, 250},
        {"a DX II file into a DX II", 2, 2, 3, false, 1200, 3, 400, 250},
        // Version 1 knew one layout only, whatever the logger.
        {"a version-1 file into an SX", 2, 39, 1, false, 1200, 3, 400, 250},
    };
    Type.LoggerFamily = 0;
    TOP_ConfigFrequency &pulse = Info.FSetupTabInfo.FFrequencyOutput1;
    pulse.FPulsesPerMetre = 12.5;
    pulse.FMaxFrequency = 868;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Type.UnitType = c.SavedUnit;
        const QStringList lines = Saved();

        Type.UnitType = c.LoadedUnit;
        TDAXO_Info loaded;
        TSetupTabInfo &tab = loaded.FSetupTabInfo;
        tab.FAnalogueOutput.FDivisor = 7;
        tab.FFrequencyOutput1.FPulsesPerMetre = 3;
        tab.FFrequencyOutput1.FDivisor = 5;
        tab.FFrequencyOutput1.FMaxSpeed = 9;
        tab.FAnalogueOutput1 = {60.0f, 1.0f, 1, 0};
        tab.FLog.FSerialRate = 4;
        tab.FGPS.FKalmanVelocityLevel = 5;
        tab.FGPS.FKalmanPositionLevel = 6;
        const std::vector<double> before = OutputFields(tab);
        TConfigVersions versions = WrittenConfigVersions;
        versions[4] = c.Version;
        Refreshes = 0;
        EXPECT_EQ(Load(loaded, lines, versions).toStdString(), c.Refused ? refused : "");
        if (c.Refused) {
            EXPECT_EQ(OutputFields(tab), before);
        }
        EXPECT_DOUBLE_EQ(tab.FAnalogueOutput.FDivisor, c.AnalogueDivisor);
        EXPECT_DOUBLE_EQ(tab.FFrequencyOutput1.FPulsesPerMetre, c.PulsesPerMetre);
        EXPECT_DOUBLE_EQ(tab.FFrequencyOutput1.FDivisor, c.PulseDivisor);
        EXPECT_NEAR(tab.FFrequencyOutput1.FMaxSpeed, c.PulseMaxSpeed, 1e-9);
        EXPECT_EQ(tab.FLog.FSerialRate, c.Refused ? 4 : 2);
        EXPECT_EQ(tab.FGPS.FKalmanVelocityLevel, c.Refused ? 5 : 3);
        EXPECT_EQ(tab.FGPS.FKalmanPositionLevel, c.Refused ? 6 : 1);
        // The rest of the records before it stay loaded, shown by the window.
        EXPECT_EQ(tab.FLog.FLogRate, 5);
        EXPECT_EQ(tab.FGPS.FOptimisation, 10);
        EXPECT_EQ(Refreshes, 1);
    }
}

// The SX/SL DX II units run their CAN controller from 48 MHz, the plain DX II from 16 MHz: one
// register pair is two bit rates (0x3A 0xC5 is 500 kbit/s on one, 11.299 on the other). A file
// of the other kind gives the logger the bit rate it was saved with, never the bare pair.
TEST_F(LoggerOptionsTest, TheCANBitRateLoadsAsTheRateSavedWhateverTheControllerClock)
{
    using TPair = std::array<uint8_t, 2>;
    const struct {
        const char *Name;
        int32_t SavedUnit, LoadedUnit;
        uint8_t SavedBaud;
        TPair Saved, Logger; // the saving logger's pair; the connected one's before the load
        uint8_t Baud;        // what the loaded model then holds
        TPair Pair;
        const char *Rate; // kbit/s the connected logger then runs at
    } cases[] = {
        {"500 KBit, SX to DX II", 39, 2, 1, {0x3A, 0xC5}, {0x83, 0x32}, 1, {0x81, 0x32}, "500.000"},
        {"1 MBit, DX II to SL", 2, 58, 0, {0x80, 0x32}, {0x3A, 0xD7}, 0, {0x3A, 0xC2}, "1000.000"},
        {"125 KBit, SL to DX II", 41, 1, 3, {0x3A, 0xD7}, {0x80, 0x32}, 3, {0x87, 0x32}, "125.000"},
        // Another clock's own rate: the logger keeps its rate rather than take it.
        {"Other, SX to DX II", 39, 2, 4, {0x39, 0xC3}, {0x87, 0x32}, 3, {0x87, 0x32}, "125.000"},
        {"Other, DX II to SX", 2, 39, 4, {0x43, 0x2F}, {0x3A, 0xC5}, 1, {0x3A, 0xC5}, "500.000"},
        // The same clock takes the pair as saved, "Other" too.
        {"Other, SX to SL", 39, 58, 4, {0x39, 0xC3}, {0x3A, 0xC2}, 4, {0x39, 0xC3}, "800.000"},
        {"500 KBit, DX II to II", 2, 1, 1, {0x81, 0x32}, {0x80, 0x32}, 1, {0x81, 0x32}, "500.000"},
    };
    Type.LoggerFamily = 0;
    TSetupCAN &saved = Info.FSetupTabInfo.FCAN;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Type.UnitType = c.SavedUnit;
        saved.FBaudRate = c.SavedBaud;
        saved.FBTR = c.Saved;
        const QStringList lines = Saved();

        Type.UnitType = c.LoadedUnit;
        TDAXO_Info loaded;
        TSetupCAN &can = loaded.FSetupTabInfo.FCAN;
        can.FBTR = can.FBTRRead = c.Logger;
        Load(loaded, lines);
        EXPECT_EQ(can.FBaudRate, c.Baud);
        EXPECT_EQ(can.FBTR, c.Pair);
        const TCanController controller = CanControllerForDevice(uint8_t(c.LoadedUnit));
        EXPECT_EQ(DecodeBTRText(controller, CanControllerClockMHz(controller) * 1000000LL,
                                can.FBTR[0], can.FBTR[1])
                      .toStdString(),
                  c.Rate);
    }
}

TEST_F(LoggerOptionsTest, LoadedSpeedOutputBlocksCarryTheLoadedSpeedsInTheirRawFields)
{
    // The output windows write the older blocks from their raw speeds (hundredths of a knot).
    // The logger was read at 200 km/h analogue and 250 km/h pulse; the file holds 400 and 300
    // with their own divisors and scales, so the raw speeds must be the file's too, or Apply
    // writes a 400 km/h scaling with a 200 km/h maximum.
    TOP_Config &analogue = Info.FSetupTabInfo.FAnalogueOutput;
    TOP_ConfigFrequency &pulse = Info.FSetupTabInfo.FFrequencyOutput1;
    analogue = {144, 198859, 65536, 400, 0.02, 21598, 1};
    pulse.FDivisor = 4294800000.0;
    pulse.FScale = 441;
    pulse.FMinSpeed = 0.5;
    pulse.FMaxSpeed = 300;
    const QStringList lines = Saved();

    TDAXO_Info loaded;
    TSetupTabInfo &tab = loaded.FSetupTabInfo;
    tab.FAnalogueOutput = {144, 397718, 65536, 200, 1.02, 10799, 55};
    tab.FFrequencyOutput1.FMinSpeed = 0.27;
    tab.FFrequencyOutput1.FMaxSpeed = 250;
    tab.FFrequencyOutput1.FMinSpeedRaw = 15;
    tab.FFrequencyOutput1.FMaxSpeedRaw = 13499;
    ASSERT_EQ(Load(loaded, lines), QString());

    struct TCase {
        const char *Block;
        const TOP_Config &Output;
        double MinSpeed, MaxSpeed, Divisor;
        uint32_t MinRaw, MaxRaw;
    } const cases[] = {
        {"analogue", tab.FAnalogueOutput, 0.02, 400, 198859, 1, 21598},
        {"pulse", tab.FFrequencyOutput1, 0.5, 300, 4294800000.0, 27, 16199},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Block);
        EXPECT_DOUBLE_EQ(c.Output.FDivisor, c.Divisor);
        EXPECT_NEAR(c.Output.FMinSpeed, c.MinSpeed, 1e-9);
        EXPECT_NEAR(c.Output.FMaxSpeed, c.MaxSpeed, 1e-9);
        EXPECT_EQ(c.Output.FMinSpeedRaw, c.MinRaw);
        EXPECT_EQ(c.Output.FMaxSpeedRaw, c.MaxRaw);
    }
}

TEST_F(LoggerOptionsTest, AnalogueOutputValuesTravelInKnotsAndMetres)
{
    Units.SetSpeedUnit(SpeedMph);
    Units.SetDistanceUnit(DistanceFeet);
    Info.FSetupTabInfo.FAnalogueOutput1 = {100.0f, 0.0f, 0, 0};    // 100 mph
    Info.FSetupTabInfo.FAnalogueOutput2 = {1000.0f, 3.048f, 2, 0}; // feet
    const QStringList lines = Saved();
    QStringList values;
    ASSERT_TRUE(SplitRecord(QStringLiteral("op config - {"),
                            lines.filter(QStringLiteral("OP Config")).value(0), values));
    EXPECT_NEAR(RecordReal(values[9]).value(), 100 * 1.609344 / 1.852, 1e-9);
    EXPECT_NEAR(RecordReal(values[12]).value(), 304.8, 1e-4);
    TDAXO_Info loaded;
    EXPECT_EQ(Load(loaded, lines), QString());
    EXPECT_NEAR(loaded.FSetupTabInfo.FAnalogueOutput1.FValueAt5V, 100.0f, 1e-4);
    EXPECT_NEAR(loaded.FSetupTabInfo.FAnalogueOutput2.FValueAt5V, 1000.0f, 1e-3);
    EXPECT_NEAR(loaded.FSetupTabInfo.FAnalogueOutput2.FValueAt0V, 3.048f, 1e-5);
}

// The SX/SL outputs record keeps a speed-source analogue output's ends in the unit the user
// had: read under another unit they would set another gain. The file names that unit, and a
// file without it (older, or from another program) loads its numbers as they stand.
TEST_F(LoggerOptionsTest, SXSLAnalogueOutputSpeedsKeepTheirSpeedAcrossAUnitChange)
{
    Type.UnitType = 36;
    struct TCase {
        const char *Name;
        uint8_t SavedIn, LoadedIn;
        bool DropUnitRecord;
        float At5V, At0V; // output 1, speed
        float Accel5V;    // output 2, source 3: never a speed
    } const cases[] = {
        {"mph to km/h", SpeedMph, SpeedKmh, false, 160.9344f, 32.18688f, 1.5f},
        {"km/h to knots", SpeedKmh, SpeedKnots, false, 53.99568f, 10.79914f, 1.5f},
        {"same unit", SpeedMph, SpeedMph, false, 100.0f, 20.0f, 1.5f},
        {"file without the unit", SpeedMph, SpeedKmh, true, 100.0f, 20.0f, 1.5f},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Units.SetSpeedUnit(c.SavedIn);
        Info.FSetupTabInfo.FAnalogueOutput1 = {100.0f, 20.0f, 0, 0};
        Info.FSetupTabInfo.FAnalogueOutput2 = {1.5f, -1.5f, 3, 0};
        QStringList lines = Saved();
        if (c.DropUnitRecord)
            ASSERT_EQ(lines.removeIf([](const QString &l) { return l.startsWith("OP Speed"); }), 1);
        Units.SetSpeedUnit(c.LoadedIn);
        TDAXO_Info loaded;
        EXPECT_EQ(Load(loaded, lines), QString());
        const TSetupTabInfo &b = loaded.FSetupTabInfo;
        EXPECT_NEAR(b.FAnalogueOutput1.FValueAt5V, c.At5V, 1e-3);
        EXPECT_NEAR(b.FAnalogueOutput1.FValueAt0V, c.At0V, 1e-4);
        EXPECT_FLOAT_EQ(b.FAnalogueOutput2.FValueAt5V, c.Accel5V);
        EXPECT_FLOAT_EQ(b.FAnalogueOutput2.FValueAt0V, -c.Accel5V);
    }
    // The outputs record itself keeps its layout: twenty values, the ends as the model holds them.
    Units.SetSpeedUnit(SpeedMph);
    QStringList op;
    ASSERT_TRUE(SplitRecord(QStringLiteral("op config - {"),
                            Saved().filter(QStringLiteral("OP Config")).value(0), op));
    ASSERT_EQ(op.size(), 20);
    EXPECT_EQ(op[14], QStringLiteral("100"));
}

TEST_F(LoggerOptionsTest, ShortAndBadRecordsStopWhereTheyAre)
{
    TDAXO_Info loaded;
    loaded.FSetupTabInfo.FCAN.FTxIdent[4] = QStringLiteral("kept4");
    loaded.FSetupTabInfo.FCAN.FBTR = {1, 2};
    const QStringList lines = {
        QStringLiteral("[DAXO Options]"),
        QStringLiteral("CAN - {1 0 0 (100) 0 (101) -1 (102) 0 (103) -1}"),
        QStringLiteral("GPS - {2 x 6}"),
        QStringLiteral("Logging - {1 2 3 4 5 6 1 0 0.5 1 0 0.5 1 0 0.5 1 0 0.5 1 0 0.5 1 0 0.5 "
                       "1 0 0.5 1 0 0.5}"),
    };
    EXPECT_EQ(Load(loaded, lines).toStdString(), "Invalid value 'x' in the GPS record");
    EXPECT_EQ(loaded.FSetupTabInfo.FCAN.FTxIdent[3], QStringLiteral("103"));
    EXPECT_EQ(loaded.FSetupTabInfo.FCAN.FTxExtended[3], 1);
    EXPECT_EQ(loaded.FSetupTabInfo.FCAN.FTxIdent[4], QStringLiteral("kept4"));
    EXPECT_EQ(loaded.FSetupTabInfo.FCAN.FBTR, (std::array<uint8_t, 2>{1, 2}));
    EXPECT_EQ(loaded.FSetupTabInfo.FLog.FLogRate, 0); // after the bad record: not applied

    const QStringList cut = {QStringLiteral("[DAXO Options]"), QStringLiteral("GPS - {2 2}")};
    EXPECT_EQ(Load(loaded, cut), QStringLiteral("Invalid value '}' in the GPS record"));
}

// A file from before the seventh identifier was saved sets the other six and leaves the
// seventh as the logger has it.
TEST_F(LoggerOptionsTest, AFileWithoutTheSeventhIdentifierLeavesItAsItWas)
{
    QStringList lines = Saved();
    ASSERT_EQ(lines.removeAll(QStringLiteral("CAN Tx 7 - {(18FF0007) -1}")), 1);
    TDAXO_Info loaded;
    TSetupCAN &can = loaded.FSetupTabInfo.FCAN;
    can.FTxIdent[6] = QStringLiteral("307");
    can.FTxExtended[6] = 0;
    EXPECT_EQ(Load(loaded, lines), QString());
    EXPECT_EQ(can.FTxIdent[5], Info.FSetupTabInfo.FCAN.FTxIdent[5]);
    EXPECT_EQ(can.FTxExtended[5], 1);
    EXPECT_EQ(can.FBTR, Info.FSetupTabInfo.FCAN.FBTR);
    EXPECT_EQ(can.FTxIdent[6], QStringLiteral("307"));
    EXPECT_EQ(can.FTxExtended[6], 0);
}

TEST_F(LoggerOptionsTest, UnloggingAnInputNeverWrapsTheLoggedCount)
{
    TDAXO_Info loaded;
    loaded.FLogChannels = 0xF000; // all four inputs logged, yet no count recorded
    loaded.FLogCount = 1;
    const QStringList lines = {QStringLiteral("[DAXO Options]"),
                               QStringLiteral("Internal AD - {() () 1 0 0 0 () () 1 0 0 0 "
                                              "() () 1 0 0 0 () () 1 0 -1 0}")};
    EXPECT_EQ(Load(loaded, lines), QString());
    EXPECT_EQ(loaded.FLogChannels, 0x8000u);
    EXPECT_EQ(loaded.FLogCount, 0);
}

// A file's internal-input ticks obey the grid's rule: each logged input is a CAN channel, a
// tick at the limit is refused (its Serial flag with it), an untick makes room again.
TEST_F(LoggerOptionsTest, InternalInputsFromAFileCountAgainstTheCANLimit)
{
    const struct {
        const char *Name;
        uint8_t CANCount, Limit;
        uint32_t Before;
        bool Logged; // the file's Log and Serial flags of all four inputs
        uint32_t After;
        uint8_t CANAfter, LogCountAfter;
    } cases[] = {
        {"at the limit", 16, 16, 0, true, 0, 16, 10},
        {"two below it", 14, 16, 0, true, 0x3000, 16, 12},
        {"room for all", 10, 32, 0, true, 0xF000, 14, 14},
        {"cleared by the file", 14, 16, 0xF000, false, 0, 10, 6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TDAXO_Info loaded;
        loaded.SetLogChannels(c.Before);
        loaded.SetSerialChannels(c.Before);
        loaded.SetCANLogCount(c.CANCount);
        loaded.SetMaxCANChannels(c.Limit);
        loaded.SetLogCount(10);
        const QString flags = c.Logged ? QStringLiteral("-1 -1 ") : QStringLiteral("0 0 ");
        const QStringList lines = {QStringLiteral("[DAXO Options]"),
                                   QStringLiteral("Internal AD - {") +
                                       QStringLiteral("() () 1 0 ").append(flags).repeated(4) +
                                       QStringLiteral("}")};
        EXPECT_EQ(Load(loaded, lines), QString());
        EXPECT_EQ(loaded.FLogChannels, c.After);
        EXPECT_EQ(loaded.FSerialChannels, c.After);
        EXPECT_EQ(loaded.FCANLogCount, c.CANAfter);
        EXPECT_EQ(loaded.FLogCount, c.LogCountAfter);
    }
}

// The internal module's channels from a file are ticked as the grid ticks them: a newly
// logged channel is one CAN channel more, none past the limit (its Serial box stays clear with
// its Log box), a channel the file unlogs makes room again, and one already ticked is not
// counted twice.
TEST_F(LoggerOptionsTest, InternalModuleChannelsFromAFileCountAgainstTheCANLimit)
{
    const struct {
        const char *Name;
        uint8_t CANCount, Limit;
        bool WasLogged; // both channels' Log boxes before the load
        bool Logged;    // the file's flags of both channels
        QStringList Ticks;
        uint8_t CANAfter, LogCountAfter;
        uint16_t FlagsAfter;
    } cases[] = {
        {"at the limit", 32, 32, false, true, {"2:0:00", "2:1:00"}, 32, 40, 0x01},
        {"room for one", 31, 32, false, true, {"2:0:11", "2:1:00"}, 32, 41, 0x01},
        {"room for all", 28, 32, false, true, {"2:0:11", "2:1:11"}, 30, 42, 0x81},
        {"already ticked", 32, 32, true, true, {"2:0:11", "2:1:11"}, 32, 40, 0x81},
        {"cleared by the file", 32, 32, true, false, {"2:0:00", "2:1:00"}, 30, 38, 0x01},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TDAXO_Info loaded;
        THalvernModule &vci = *loaded.Module(2);
        vci.FModuleType = 11;
        vci.FSerial = 1234;
        vci.FChannels.resize(2);
        loaded.SetCANLogCount(c.CANCount);
        loaded.SetMaxCANChannels(c.Limit);
        loaded.SetLogCount(40);
        Ticks.clear();
        GridLogged.clear();
        if (c.WasLogged)
            GridLogged = {{2, 0}, {2, 1}};
        const QString flags = c.Logged ? QStringLiteral("129 -1") : QStringLiteral("1 -1");
        const QStringList lines = {QStringLiteral("[DAXO Options]"),
                                   QStringLiteral("Internal VCI - {0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 "
                                                  "(Speed) (km/h) 1 0 0 0 0 0 0 0 0 %1 "
                                                  "(Gear) () 1 0 0 0 0 0 0 0 0 %1}")
                                       .arg(flags)};
        EXPECT_EQ(Load(loaded, lines), QString());
        EXPECT_EQ(Ticks, c.Ticks);
        EXPECT_EQ(loaded.FCANLogCount, c.CANAfter);
        EXPECT_EQ(loaded.FLogCount, c.LogCountAfter);
        EXPECT_EQ(vci.FChannels[1].FFlags, c.FlagsAfter);
    }
}

// The file's code page has characters the logger's name and unit bytes cannot hold ("€" and
// "‰"): they are left out, as the input's dialog refuses them, never written as "?". Its
// Latin-1 ones, the degree sign among them, are written as they are.
TEST_F(LoggerOptionsTest, InternalInputTextsKeepOnlyWhatTheLoggerCanStore)
{
    const QStringList lines =
        ConfigLinesFromBytes(QByteArrayLiteral("[DAXO Options]\r\n"
                                               "Internal AD - {(Cost_\x80) (\x89) 1 0 0 0 (Oil_\xB0"
                                               "C) (\xB0"
                                               "C) 1 0 0 0 () () 1 0 0 0 () () 1 0 0 0}\r\n"));
    TDAXO_Info loaded;
    EXPECT_EQ(Load(loaded, lines), QString());
    EXPECT_EQ(Link.Image.mid(InternalInputAddress, InternalInputBytes),
              InputBlock(1.0f, 0.0f, "Cost_", ""));
    EXPECT_EQ(Link.Image.mid(InternalInputAddress + InternalInputStride, InternalInputBytes),
              InputBlock(1.0f, 0.0f,
                         "Oil_\xB0"
                         "C",
                         "\xB0"
                         "C"));
}

// Names and units already in the logger (set before its dialog refused such characters, or by
// another program) are saved so the file loads back: one whose parentheses would not balance,
// or that holds a brace or a word opening with a double quote, is saved with square brackets
// and single quotes in their place; one that comes back as it is keeps its parentheses. The
// records after it still load.
TEST_F(LoggerOptionsTest, InputAndChannelNamesTheRecordCannotCarrySaveSoTheFileStillLoads)
{
    const struct {
        const char *Name, *Units;   // in the logger
        const char *Saved, *Loaded; // the record's name and units; what reaches the logger
    } inputs[] = {
        {"Oil P (bar", "bar", "(Oil P [bar) (bar      )", "Oil P [bar|bar"},
        {"Brk}", "(mm", "(Brk]      ) ([mm      )", "Brk]|[mm"},
        {"T \"in", "degC)", "(T 'in     ) (degC]    )", "T 'in|degC]"},
        {"Brake (F)", "bar", "(Brake (F) ) (bar      )", "Brake (F)|bar"},
    };
    for (int j = 0; j < 4; ++j)
        Link.Image.replace(InternalInputAddress + j * InternalInputStride, InternalInputBytes,
                           InputBlock(1.0f, 0.0f, inputs[j].Name, inputs[j].Units));
    std::memcpy(Info.Module(2)->FChannels[0].FName.data(), "RPM (x", 6);
    std::memcpy(Info.Module(2)->FChannels[1].FName.data(), "Gear}", 5);

    const QStringList lines = Saved();
    for (const auto &c : inputs)
        EXPECT_TRUE(lines[9].contains(QLatin1String(c.Saved))) << c.Saved << "\n"
                                                               << lines[9].toStdString();
    TDAXO_Info loaded;
    loaded.Module(2)->FModuleType = 11;
    loaded.Module(2)->FSerial = 1234;
    loaded.Module(2)->FChannels.resize(2);
    Link.Image.fill('\0');
    EXPECT_EQ(Load(loaded, lines).toStdString(), "");
    for (int j = 0; j < 4; ++j) {
        const QStringList loadedText = QString::fromLatin1(inputs[j].Loaded).split(u'|');
        EXPECT_EQ(
            Link.Image.mid(InternalInputAddress + j * InternalInputStride, InternalInputBytes),
            InputBlock(1.0f, 0.0f, loadedText[0].toLatin1().constData(),
                       loadedText[1].toLatin1().constData()))
            << inputs[j].Name;
    }
    // The vehicle-CAN module's record comes after the inputs' and is read whole.
    EXPECT_EQ(ChannelWrites, (QStringList{"2:0:RPM [x|1/min", "2:1:Gear]|"}));
    EXPECT_EQ(loaded.Module(2)->FChannels[0].Name(), QStringLiteral("RPM [x"));
    EXPECT_EQ(loaded.Module(2)->FChannels[0].FParamLong, 0x18FEF100);
}

// Erased logger memory reads as NaN, and the reader takes no "NAN" or "INF": such a number is
// saved as the model holds one that does not read (an internal input as 1 and 0, the form of
// one whose memory read fails; an analogue output's ends as 0 and 1; the rest as 0), so the
// file loads whole and the records after it still reach the logger.
TEST_F(LoggerOptionsTest, NumbersThatDoNotReadAreSavedSoTheFileStillLoads)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Link.Image.replace(InternalInputAddress + InternalInputStride, InternalInputBytes,
                       InputBlock(nan, nan, "", ""));
    Link.Image.replace(InternalInputAddress + 2 * InternalInputStride, InternalInputBytes,
                       InputBlock(inf, -inf, "WHEEL", "rpm"));
    Info.FLogOptions.FSettings[2].FValue = nan;
    Info.FSetupTabInfo.FAnalogueOutput1 = {inf, 3.0f, 1, 0};
    Info.Module(2)->FChannels[0].FScale = inf;
    Info.Module(2)->FChannels[0].FOffset = -inf;

    const auto loadsWhole = [this](const QStringList &lines, TDAXO_Info &loaded) {
        const QString text = lines.join(u' ');
        EXPECT_FALSE(text.contains(QLatin1String("NAN")) || text.contains(QLatin1String("INF")))
            << text.toStdString();
        EXPECT_EQ(Load(loaded, lines).toStdString(), "");
    };
    {
        SCOPED_TRACE("a DX3");
        const QStringList lines = Saved();
        TDAXO_Info loaded;
        loaded.Module(2)->FModuleType = 11;
        loaded.Module(2)->FSerial = 1234;
        loaded.Module(2)->FChannels.resize(2);
        Link.Image.fill('\0');
        loadsWhole(lines, loaded);
        EXPECT_EQ(loaded.FLogOptions.FSettings[2].FValue, 0.0f);
        EXPECT_EQ(loaded.FLogOptions.FSettings[3].FValue, 0.75f); // the conditions after it
        EXPECT_EQ(loaded.FSetupTabInfo.FAnalogueOutput1.FValueAt0V, 0.0f);
        EXPECT_EQ(loaded.FSetupTabInfo.FAnalogueOutput1.FValueAt5V, 1.0f);
        const QByteArray written[] = {
            InputBlock(2.5f, -1.0f, "OILT", "degC"), InputBlock(1.0f, 0.0f, "", ""),
            InputBlock(1.0f, 0.0f, "WHEEL", "rpm"), InputBlock(1.0f, 0.0f, "Brake (F)", "bar")};
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(
                Link.Image.mid(InternalInputAddress + j * InternalInputStride, InternalInputBytes),
                written[j])
                << "input " << j + 1;
        // The record after the inputs' still reaches the logger's own module.
        EXPECT_EQ(ChannelWrites, (QStringList{"2:0:RPM|1/min", "2:1:|"}));
        EXPECT_EQ(loaded.Module(2)->FChannels[0].FScale, 0.0f);
        EXPECT_EQ(loaded.Module(2)->FChannels[0].FOffset, 0.0f);
    }
    {
        SCOPED_TRACE("an SX");
        Type.LoggerFamily = 0;
        Type.UnitType = 39;
        TOP_ConfigFrequency &pulse = Info.FSetupTabInfo.FFrequencyOutput2;
        pulse.FPulsesPerMetre = nan;
        pulse.FMaxFrequency = inf;
        pulse.FMinSpeed = -inf;
        pulse.FMaxSpeed = 180;
        Info.FSetupTabInfo.FAnalogueOutput2 = {500.0f, nan, 2, 0};
        TDAXO_Info loaded;
        loadsWhole(Saved(), loaded);
        const TSetupTabInfo &tab = loaded.FSetupTabInfo;
        EXPECT_EQ(tab.FFrequencyOutput2.FPulsesPerMetre, 0.0);
        EXPECT_EQ(tab.FFrequencyOutput2.FMaxFrequency, 0.0);
        EXPECT_EQ(tab.FFrequencyOutput2.FMinSpeed, 0.0);
        EXPECT_EQ(tab.FFrequencyOutput2.FMaxSpeed, 180.0);
        EXPECT_EQ(tab.FAnalogueOutput2.FValueAt0V, 0.0f);
        EXPECT_EQ(tab.FAnalogueOutput2.FValueAt5V, 1.0f);
        EXPECT_EQ(tab.FAnalogueOutput2.FSource, 2u);
    }
}

TEST_F(LoggerOptionsTest, AnotherInternalModuleAndANewerSectionChangeNothing)
{
    const QStringList lines = Saved();
    TDAXO_Info loaded;
    loaded.Module(2)->FModuleType = 11;
    loaded.Module(2)->FSerial = 999; // not the logger's own module
    loaded.Module(2)->FChannels.resize(2);
    EXPECT_EQ(Load(loaded, lines), QString());
    EXPECT_EQ(loaded.Module(2)->FInfoBytes, (std::array<uint8_t, 7>{}));
    EXPECT_EQ(loaded.Module(2)->FChannels[0].Name(), QString());
    EXPECT_TRUE(ChannelWrites.isEmpty());

    TDAXO_Info untouched;
    const TSavedSection section = LoggerOptionsSection([&] { return Access(untouched); });
    TConfigVersions newer = WrittenConfigVersions;
    newer[4] = 4;
    EXPECT_EQ(LoadSection(section, lines, newer, QString()),
              QStringLiteral("Cannot load DAXO settings\r\nFormat of saved data is not "
                             "recognised\r\nPlease upgrade your version of DAXO Tools"));
    EXPECT_EQ(untouched.FSetupTabInfo.FGPS.FKalmanVelocityLevel, 0);
    EXPECT_TRUE(section.Available());
    EXPECT_FALSE(LoggerOptionsSection([] { return TSetupAccess(); }).Available());
}

} // namespace
