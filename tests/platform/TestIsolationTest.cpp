#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "platform/SettingsStore.h"
#include "test_support.h"

// Every test process must see its own settings folder, never the user's.
TEST(TestIsolation, SettingsLiveInTheTestHome)
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    EXPECT_TRUE(config.startsWith(daxoTestHome())) << config.toStdString();
}

// Run in one process (the whole binary, shuffled or not), the second of these two tests must
// not find the settings, title or files the first one left: each starts from a home of its own.
namespace
{
QString g_firstHome;

void LeaveStateOrFindNone()
{
    if (g_firstHome.isEmpty()) {
        g_firstHome = daxoTestHome();
        SettingsStore::SetApplicationTitle(QStringLiteral("Leftover Title"));
        ASSERT_TRUE(SettingsStore::Write(u"\\Options", u"Leftover", TSettingValue::FromInteger(7)));
        QFile scratch(daxoTestHome() + QStringLiteral("/scratch.txt"));
        ASSERT_TRUE(scratch.open(QIODevice::WriteOnly));
        return;
    }
    EXPECT_NE(daxoTestHome(), g_firstHome);
    EXPECT_NE(SettingsStore::ApplicationTitle(), QStringLiteral("Leftover Title"));
    EXPECT_EQ(SettingsStore::Read(u"\\Options", u"Leftover").Kind, TSettingKind::Missing);
    EXPECT_FALSE(QFile::exists(daxoTestHome() + QStringLiteral("/scratch.txt")));
}
} // namespace

TEST(TestIsolation, NothingCarriesIntoTheNextTest_A) { LeaveStateOrFindNone(); }
TEST(TestIsolation, NothingCarriesIntoTheNextTest_B) { LeaveStateOrFindNone(); }
