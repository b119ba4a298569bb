// The display and file-manager modules through the logger's relay: the real command layer and
// serial port to the simulated logger, whose module bus carries the simulated memory modules.
#include "../../link/integration/SimFixture.h"

#include "MemoryModuleSim.h"
#include "modules/DisplayModule.h"
#include "modules/FileManagerModule.h"
#include "modules/RelayModuleMessenger.h"
#include "setup/ModuleRelay.h"
#include "setup/SetupLink.h"
#include "setup/SetupModel.h"

#include <memory>

namespace
{

class ModulesOverRelay : public SimFixture
{
protected:
    ModulesOverRelay()
    {
        Sim.SetStreaming(false);
        Attach(3, 18, 4711, Display);
        Attach(5, FileManagerModuleType, 4712, FileManager);
    }

    void Attach(int slot, uint8_t type, uint32_t serial, std::shared_ptr<TMemoryModuleSim> memory)
    {
        TSimModule m = TSimModule::Make(type, serial);
        m.Memory = std::move(memory);
        Sim.Setup().Modules.append(m);
        Info.Module(slot)->FModuleType = type;
        Info.Module(slot)->FSerial = serial;
        Info.Module(slot)->FPresent = 1;
    }

    std::shared_ptr<TMemoryModuleSim> Display =
        std::make_shared<TMemoryModuleSim>(TMemoryModuleSim::Display(18));
    std::shared_ptr<TMemoryModuleSim> FileManager =
        std::make_shared<TMemoryModuleSim>(FileManagerModuleType);
    TDAXO_Info Info;
    TCommsSetupLink Link{Comms};
    TModuleRelay Relay{Info, Link, 0x12345678};
    TRelayModuleMessenger Messenger{Relay, Link};
};

TEST_F(ModulesOverRelay, TheDisplayModuleIsReadEditedAndCommittedThroughTheLogger)
{
    TMFDInfo info;
    info.Slot = 3;
    TDisplayModule display(info, Messenger);
    ASSERT_TRUE(display.ReadModule());
    EXPECT_TRUE(Display->AccessGranted());
    EXPECT_EQ(info.Firmware, 18);
    EXPECT_EQ(info.ParamNames[3], QByteArray("HEADING   "));
    EXPECT_EQ(QByteArray(info.BeepVelocity.data(), 3), QByteArray("080"));

    info.Contrast.Value = 4;
    info.PresetTests[0] = 'Z';
    info.PresetsChanged = true;
    ASSERT_TRUE(display.WriteChanges());
    EXPECT_EQ(Display->Commits(), 1);
    EXPECT_EQ(Display->Committed(225, 1), QByteArray(1, 4));
    EXPECT_EQ(Display->Committed(1752, 1), QByteArray("Z"));
    // The other module on the bus heard nothing.
    EXPECT_TRUE(FileManager->Messages().isEmpty());
    EXPECT_TRUE(Texts(TRecordingNotifier::TKind::Error).isEmpty());
}

TEST_F(ModulesOverRelay, TheFileManagerReadsAndWritesThroughTheLogger)
{
    FileManager->SetMemory(256, QByteArray::fromHex("0103020100"));
    TFileManagerModule fm(Messenger, 5);
    EXPECT_EQ(fm.ReadFromModule(), (TFileManagerSettings{1, 3, 2, 1, 0}));
    ASSERT_TRUE(fm.Write({0, 1, 1, 0, 1}));
    EXPECT_EQ(FileManager->Committed(256, 5), QByteArray::fromHex("0001010001"));
}

TEST_F(ModulesOverRelay, AModuleThatDoesNotAnswerFailsTheRead)
{
    Sim.Setup().ModuleBySerial(4711)->Answers = false;
    TMFDInfo info;
    info.Slot = 3;
    TDisplayModule display(info, Messenger);
    EXPECT_FALSE(display.ReadModule());
    EXPECT_TRUE(Display->Messages().isEmpty());
}

} // namespace
