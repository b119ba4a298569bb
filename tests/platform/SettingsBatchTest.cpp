#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace
{

class SettingsBatch : public ::testing::Test
{
protected:
    void SetUp() override { QFile::remove(SettingsStore::FilePath()); }
    void TearDown() override { SettingsStore::SetApplicationTitle(QString()); }

    // The file as it is on disk, not as this process's settings cache sees it.
    static QByteArray OnDisk(const QString &path = SettingsStore::FilePath())
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(SettingsBatch, ChangesReachTheFileWhenTheOutermostBatchEnds)
{
    {
        const SettingsStore::TBatch outer;
        ASSERT_TRUE(SettingsStore::Write(u"\\Options", u"Language", TSettingValue::FromInteger(2)));
        {
            const SettingsStore::TBatch inner;
            ASSERT_TRUE(SettingsStore::Write(u"\\options\\Internet", u"Port",
                                             TSettingValue::FromInteger(8080)));
        }
        // Read back from memory, and the case-blind section match sees the pending section.
        EXPECT_EQ(SettingsStore::Read(u"\\Options", u"Language").Integer, 2);
        EXPECT_EQ(SettingsStore::Read(u"\\OPTIONS\\internet", u"Port").Integer, 8080);
        EXPECT_TRUE(SettingsStore::DeleteValue(u"\\Options", u"language"));
        EXPECT_EQ(SettingsStore::Read(u"\\Options", u"Language").Kind, TSettingKind::Missing);
        ASSERT_TRUE(
            SettingsStore::Write(u"\\Options", u"WideScreen", TSettingValue::FromInteger(1)));
        EXPECT_FALSE(OnDisk().contains("WideScreen"));
    }
    const QByteArray written = OnDisk();
    EXPECT_TRUE(written.contains("WideScreen"));
    EXPECT_TRUE(written.contains("Port"));
    EXPECT_FALSE(written.contains("Language"));

    // After the batch every operation sees the file again, edits from outside included.
    QFile file(SettingsStore::FilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[Options]\nFile%20Type=.TKN\n");
    file.close();
    EXPECT_EQ(SettingsStore::Read(u"\\Options", u"File Type").Text, ".TKN");
    EXPECT_EQ(SettingsStore::Read(u"\\Options", u"WideScreen").Kind, TSettingKind::Missing);
}

TEST_F(SettingsBatch, FlushAndAChangeOfFileWriteWhatIsHeld)
{
    const SettingsStore::TBatch batch;
    ASSERT_TRUE(SettingsStore::Write(u"\\Options", u"Version", TSettingValue::FromInteger(1)));
    EXPECT_TRUE(SettingsStore::Flush());
    EXPECT_TRUE(OnDisk().contains("Version"));

    // Another title is another file; the first keeps what was written to it.
    const QString first = SettingsStore::FilePath();
    ASSERT_TRUE(SettingsStore::Write(u"\\Options", u"Kmh", TSettingValue::FromInteger(0)));
    SettingsStore::SetApplicationTitle(QStringLiteral("Tarvik Tools"));
    QFile::remove(SettingsStore::FilePath());
    EXPECT_EQ(SettingsStore::Read(u"\\Options", u"Kmh").Kind, TSettingKind::Missing);
    EXPECT_TRUE(OnDisk(first).contains("Kmh"));
}

TEST_F(SettingsBatch, AFileThatCannotBeWrittenIsReportedAtFlush)
{
    // A folder where the file should be: nothing can be written there.
    QDir().mkpath(SettingsStore::FilePath());
    {
        const SettingsStore::TBatch batch;
        SettingsStore::Write(u"\\Options", u"Language", TSettingValue::FromInteger(3));
        EXPECT_FALSE(SettingsStore::Flush());
    }
    QDir().rmdir(SettingsStore::FilePath());
    EXPECT_EQ(SettingsStore::Read(u"\\Options", u"Language").Kind, TSettingKind::Missing);
}

} // namespace
