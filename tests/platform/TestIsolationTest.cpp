#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>

#include "test_support.h"

// Every test process must see its own settings folder, never the user's.
TEST(TestIsolation, SettingsLiveInTheTestHome)
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    EXPECT_TRUE(config.startsWith(daxoTestHome())) << config.toStdString();
}
