// A configuration file of the logger's settings saved from and loaded into a DX3 logger
// through the real command layer and serial port to the simulated logger: the internal
// inputs read while saving, and the only memory a load writes.
#include "../../../link/integration/SimFixture.h"

#include "config/ConfigFiles.h"
#include "config/ConfigFormat.h"
#include "config/loggeroptions/LoggerOptionsSection.h"
#include "setup/ModuleRelay.h"
#include "setup/SetupLink.h"
#include "setup/SetupModel.h"

#include <algorithm>
#include <cstring>

namespace
{

QByteArray Block(float scale, float offset, const char *name, const char *units)
{
    QByteArray b(InternalInputBytes, 0);
    std::memcpy(b.data(), &scale, 4);
    std::memcpy(b.data() + 4, &offset, 4);
    std::memcpy(b.data() + 8, name, std::strlen(name));
    std::memcpy(b.data() + 18, units, std::strlen(units));
    return b;
}

class LoggerOptionsOverSim : public SimFixture
{
protected:
    LoggerOptionsOverSim()
    {
        Sim.SetStreaming(false);
        Type.LoggerFamily = 1;
        Type.UnitType = 20;
        Type.SerialNumber = QStringLiteral("004711");
        Sections.Add(LoggerOptionsSection([this] {
            TSetupAccess a;
            a.Info = &Info;
            a.Type = &Type;
            a.Link = &Link;
            return a;
        }));
    }

    TDAXO_Info Info;
    TCommsSetupLink Link{Comms};
    TSavedSections Sections;
    TConfigFiles Files{Sections, [] { return true; }};
};

TEST_F(LoggerOptionsOverSim, SavedInputsComeBackIntoTheirBlocksAndNowhereElse)
{
    for (int j = 0; j < 4; ++j)
        Sim.SetMemory(InternalInputAddress + InternalInputStride * j,
                      Block(1.5f + j, 0.25f * j, j == 2 ? "Oil P" : "AIN", "V"));
    Info.FLogChannels = 1u << 13;
    Info.FSetupTabInfo.FGPS.FKalmanVelocityLevel = 2;

    const QString path = daxoTestHome() + QStringLiteral("/dx3.hcf");
    QString message;
    ASSERT_TRUE(Files.Save(path, {QStringLiteral("DAXO Settings")}, message));
    const QStringList lines = *ReadConfigLines(path);
    const QString ad = lines.filter(QStringLiteral("Internal AD")).value(0);
    EXPECT_TRUE(ad.contains(QStringLiteral("(Oil P     ) (V        ) 3.5 0.5 0 0")))
        << ad.toStdString();
    EXPECT_TRUE(Sim.WriteTrace().isEmpty());

    // The logger's inputs are renamed meanwhile; the load puts the saved ones back.
    for (int j = 0; j < 4; ++j)
        Sim.SetMemory(InternalInputAddress + InternalInputStride * j, QByteArray(27, 'x'));
    Sim.ForbidWrites(0, InternalInputAddress - 1);
    Sim.ForbidWrites(InternalInputAddress + 4 * InternalInputStride, 0xFFFFFF);
    Info = TDAXO_Info();
    QStringList offered;
    ASSERT_TRUE(Files.ReadHeader(path, offered, message));
    ASSERT_EQ(offered, QStringList{"DAXO Settings"});
    EXPECT_TRUE(Files.Apply(offered).isEmpty());

    EXPECT_EQ(Sim.WriteTrace(), (QList<TSimWrite>{{3940, 27}, {3983, 27}, {4026, 27}, {4069, 27}}));
    EXPECT_TRUE(Sim.ForbiddenWrites().isEmpty());
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(Sim.Memory(InternalInputAddress + InternalInputStride * j, 27),
                  Block(1.5f + j, 0.25f * j, j == 2 ? "Oil P" : "AIN", "V"));
    EXPECT_EQ(Info.FLogChannels, 1u << 13);
    EXPECT_EQ(Info.FLogCount, 1);
    EXPECT_EQ(Info.FSetupTabInfo.FGPS.FKalmanVelocityLevel, 2);
    EXPECT_TRUE(Texts(TRecordingNotifier::TKind::Error).isEmpty());
}

TEST_F(LoggerOptionsOverSim, AnInputTheLoggerDoesNotAnswerIsSavedAsDefaults)
{
    Sim.Faults().MissingReplies = 1; // the first input's read gets no reply
    QStringList lines{QStringLiteral("[DAXO Options]")};
    TSetupAccess a;
    a.Info = &Info;
    a.Type = &Type;
    a.Link = &Link;
    WriteLoggerOptions(a, lines);
    const QString ad = lines.filter(QStringLiteral("Internal AD")).value(0);
    EXPECT_TRUE(ad.startsWith(QStringLiteral("Internal AD - {() () 1 0 0 0 (")))
        << ad.toStdString();
}

} // namespace

// The logger's own vehicle-CAN module runs on the configuration bytes it holds (its vehicle
// bus timing among them): a file's bytes go to the module, and the model holds what the module
// took, so the set-up window never shows a bus rate the module does not run at.
TEST_F(LoggerOptionsOverSim, TheInternalModuleTakesTheFilesConfiguration)
{
    const TModuleData8 running{0x0A, 0x14, 0, 0, 0, 0, 0, 0}, saved{0x81, 0x32, 0, 0, 0, 0, 0, 0};
    const struct {
        const char *Name;
        TModuleData8 InFile;
        bool Refused;
        TModuleData8 Module; // what the module and the model hold afterwards
        int ConfigWrites;
    } cases[] = {
        {"another bus rate", saved, false, saved, 1},
        {"the rate it runs at", running, false, running, 0},
        {"a write the module refuses", saved, true, running, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TSimModule vci = TSimModule::Make(11, 4711, 9, 0, 2);
        vci.Blocks[{1, 7}] = running;
        if (c.Refused)
            vci.RefusedWrites.push_back({1, 7});
        Sim.Setup().Modules = {vci};
        auto place = [](TDAXO_Info &info, const TModuleData8 &config) {
            THalvernModule &m = *info.Module(2);
            m.FModuleType = 11;
            m.FSerial = 4711;
            m.FPresent = 1;
            m.FChannels.resize(2);
            m.FConfigBytes = config;
        };
        TDAXO_Info from;
        place(from, c.InFile);
        std::memcpy(from.Module(2)->FChannels[0].FName.data(), "RPM", 3);
        QStringList lines{ConfigHeaderLine(), QString(), QStringLiteral("[DAXO Options]")};
        TSetupAccess save;
        save.Info = &from;
        save.Type = &Type;
        WriteLoggerOptions(save, lines);

        Info = TDAXO_Info();
        place(Info, running);
        TModuleRelay relay{Info, Link, 0x12345678};
        TSetupAccess load;
        load.Info = &Info;
        load.Type = &Type;
        load.WriteModuleChannel = [&relay](const QString &n, const QString &u, float s, float o) {
            return relay.WriteModuleChannel(n, u, s, o);
        };
        load.WriteModuleConfig = [&relay](int slot, TModuleData8 bytes) {
            return relay.SendModuleMessage(slot, 1, ModuleKinds::Config | ModuleKinds::Write, 8,
                                           bytes, 2);
        };
        EXPECT_EQ(ReadLoggerOptions(load, lines, WrittenConfigVersions), QString());

        const TSimModule &module = *Sim.Setup().ModuleBySerial(4711);
        EXPECT_EQ(module.Blocks.at({1, 7}), c.Module);
        EXPECT_EQ(Info.Module(2)->FConfigBytes, c.Module);
        EXPECT_EQ(std::count_if(module.Writes.begin(), module.Writes.end(),
                                [](const auto &w) {
                                    return w.first == std::pair{1, 7};
                                }),
                  c.ConfigWrites);
        // The channels go to the module whatever its configuration did.
        EXPECT_EQ(module.Blocks.at({1, 3})[0], 'R');
    }
}
