// A file-manager module on the logger's bus gets its tab on the channels page, filled with
// the settings the module holds, read through the logger's relay.
#include "SetupWindowFixture.h"

#include "MemoryModuleSim.h"
#include "modules/FileManagerModule.h"
#include "modules/ui/FileManagerTab.h"

#include <QLabel>

namespace
{

TEST_F(SetupWindowTest, FileManagerModuleGetsItsTabWithTheSettingsItHolds)
{
    auto memory = std::make_shared<TMemoryModuleSim>(FileManagerModuleType);
    memory->SetMemory(256, QByteArray::fromHex("0103020100"));
    TSimModule module = TSimModule::Make(FileManagerModuleType, 4712);
    module.Memory = memory;
    Sim.Setup().Modules.append(module);
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    auto *tab = window->findChild<TFileManagerTab *>(QStringLiteral("FileManager1"));
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->Settings(), (TFileManagerSettings{1, 3, 2, 1, 0}));
    EXPECT_TRUE(Find<QLabel>(window, "FileManageRevision_Label")
                    ->text()
                    .startsWith(QStringLiteral("Revision : ")));
}

} // namespace
