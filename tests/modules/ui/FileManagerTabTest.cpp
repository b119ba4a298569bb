// The file-manager tab against the simulated module: what a read shows, and Apply.
#include <gtest/gtest.h>

#include "MemoryModuleSim.h"
#include "modules/ui/FileManagerTab.h"

#include <QComboBox>
#include <QPushButton>

namespace
{

TEST(FileManagerTab, ShowsTheModuleSettingsAndAppliesChanges)
{
    TMemoryModuleSim module(FileManagerModuleType);
    module.SetMemory(256, QByteArray::fromHex("0103020100"));
    TSimModuleMessenger messenger(module);
    TFileManagerTab tab;
    tab.ReadFromModule(messenger, 4);
    EXPECT_EQ(tab.Direction(), 1);
    EXPECT_EQ(tab.TimeBase()->currentText(), QStringLiteral("120"));
    EXPECT_EQ(tab.VelocityRange()->currentText(), QStringLiteral("0 - 100"));
    EXPECT_EQ(tab.Mode()->currentText(), QStringLiteral("Graph Enabled"));
    EXPECT_EQ(tab.Units()->currentText(), QStringLiteral("KM/H"));
    EXPECT_FALSE(tab.ApplyButton()->isEnabled());

    tab.Units()->setCurrentIndex(1);
    emit tab.Units()->activated(1);
    ASSERT_TRUE(tab.ApplyButton()->isEnabled());
    tab.ApplyButton()->click();
    EXPECT_FALSE(tab.ApplyButton()->isEnabled());
    EXPECT_EQ(module.Committed(256, 5), QByteArray::fromHex("0103020101"));

    // A failed write leaves Apply on.
    tab.SetDirection(0);
    emit tab.Mode()->activated(0);
    module.FailMessage(1);
    tab.ApplyButton()->click();
    EXPECT_TRUE(tab.ApplyButton()->isEnabled());
}

TEST(FileManagerTab, AModuleThatRefusesAccessLeavesTheControlsAsTheyWere)
{
    TMemoryModuleSim module(FileManagerModuleType);
    module.SetMemory(256, QByteArray::fromHex("0103020100"));
    module.SetRefuseAccess(true);
    TSimModuleMessenger messenger(module);
    TFileManagerTab tab;
    tab.TimeBase()->setCurrentIndex(2);
    tab.ReadFromModule(messenger, 4);
    EXPECT_EQ(tab.TimeBase()->currentIndex(), 2);
    EXPECT_EQ(tab.Direction(), 0);
}

// A tab that could not read the module has nothing of the module's to write back: Apply after
// one changed box would send the other four as they happened to stand. Another file manager's
// settings, left on the shared tab, would go to this one the same way.
TEST(FileManagerTab, NothingIsWrittenAfterAReadThatFailed)
{
    struct TCase {
        const char *Name;
        bool RefuseAccess;
        int LostMessage;
    };
    for (const TCase &c : {TCase{"refused access", true, 0}, TCase{"lost read", false, 3}}) {
        SCOPED_TRACE(c.Name);
        TMemoryModuleSim module(FileManagerModuleType);
        module.SetMemory(256, QByteArray::fromHex("0103020100"));
        module.SetRefuseAccess(c.RefuseAccess);
        module.FailMessage(c.LostMessage);
        TSimModuleMessenger messenger(module);
        TFileManagerTab tab;
        tab.ReadFromModule(messenger, 4);
        EXPECT_FALSE(tab.Units()->isEnabled());
        tab.Units()->setCurrentIndex(1);
        emit tab.Units()->activated(1);
        tab.ApplyButton()->click();
        EXPECT_EQ(module.Commits(), 0);
        EXPECT_TRUE(module.Writes().isEmpty());

        // Read again once the module answers: its own settings, and Apply writes them.
        module.SetRefuseAccess(false);
        tab.ReadFromModule(messenger, 4);
        EXPECT_EQ(tab.TimeBase()->currentText(), QStringLiteral("120"));
        tab.Units()->setCurrentIndex(1);
        emit tab.Units()->activated(1);
        ASSERT_TRUE(tab.ApplyButton()->isEnabled());
        tab.ApplyButton()->click();
        EXPECT_EQ(module.Committed(256, 5), QByteArray::fromHex("0103020101"));
    }
}

} // namespace
