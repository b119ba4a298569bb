// The settings store under failure and hostile files: a write that fails, a file that is not a
// settings file, a file of millions of values, and files written by Qt's own INI writer.
#include "platform/SettingsStore.h"
#include "platform/Notifier.h"

#include "FileSizeLimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>

namespace
{

class SettingsStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir().mkpath(QFileInfo(SettingsStore::FilePath()).path());
        QFile::remove(SettingsStore::FilePath());
    }

    static void Put(const QByteArray &bytes, const QString &path = SettingsStore::FilePath())
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    static QByteArray OnDisk(const QString &path = SettingsStore::FilePath())
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static int Integer(QStringView section, QStringView name)
    {
        const TSettingValue v = SettingsStore::Read(section, name);
        return v.Kind == TSettingKind::Integer ? v.Integer : -1;
    }

    TRecordingNotifier Notices;
    TNotifierScope Scope{Notices};
};

} // namespace

TEST_F(SettingsStoreTest, AFailedWriteKeepsEveryValueReadableAndIsReportedOnce)
{
    ASSERT_TRUE(SettingsStore::Write(u"\\Options", u"Language", TSettingValue::FromInteger(3)));
    ASSERT_TRUE(
        SettingsStore::Write(u"\\Options\\Internet", u"Port", TSettingValue::FromInteger(8080)));
    const QByteArray before = OnDisk();
    {
        const TFileSizeLimit full(16);
        EXPECT_FALSE(
            SettingsStore::Write(u"\\Options", u"WideScreen", TSettingValue::FromInteger(1)));
        // Reads stay reads: the values of the file, and the change that could not be saved.
        EXPECT_EQ(Integer(u"\\Options", u"Language"), 3);
        EXPECT_EQ(Integer(u"\\Options\\Internet", u"Port"), 8080);
        EXPECT_EQ(Integer(u"\\Options", u"WideScreen"), 1);
        EXPECT_FALSE(SettingsStore::Read(u"\\Options", u"Language").StoreError);
        EXPECT_TRUE(SettingsStore::SectionExists(u"\\Options\\Internet"));
        EXPECT_FALSE(SettingsStore::Write(u"\\Options", u"Kmh", TSettingValue::FromInteger(0)));
        {
            const SettingsStore::TBatch batch;
            SettingsStore::Write(u"\\Lap Timing", u"Gate Width", TSettingValue::FromInteger(5));
        }
        EXPECT_EQ(Integer(u"\\Options", u"Kmh"), 0);
        EXPECT_EQ(OnDisk(), before); // the old file whole
    }
    EXPECT_EQ(Notices.Texts(TRecordingNotifier::TKind::Warning).size(), 1);
    // Where, and the system's reason.
    const QString notice = Notices.Texts(TRecordingNotifier::TKind::Warning).value(0);
    EXPECT_TRUE(notice.contains(SettingsStore::FilePath())) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
        << notice.toStdString();

    // Space again: the next change writes everything kept meanwhile.
    ASSERT_TRUE(SettingsStore::Write(u"\\Options", u"Language", TSettingValue::FromInteger(2)));
    const QByteArray after = OnDisk();
    for (const char *name :
         {"Language=dword:00000002", "WideScreen", "Kmh", "Gate%20Width", "Port"})
        EXPECT_TRUE(after.contains(name)) << name;
    // A later failure is a new one, told again.
    {
        const TFileSizeLimit full(16);
        EXPECT_FALSE(SettingsStore::Write(u"\\Options", u"Kmh", TSettingValue::FromInteger(1)));
    }
    EXPECT_EQ(Notices.Texts(TRecordingNotifier::TKind::Warning).size(), 2);
}

TEST_F(SettingsStoreTest, ADamagedFileIsReportedOnceAndSetAsideBeforeDefaultsAreWritten)
{
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"binary", QByteArray("\x7f"
                              "ELF\x02\x01\x01\0\0\0\xff\xfe[Options]\n",
                              20)},
        {"text that is not a settings file", "Dear diary,\nthe car was fast today.\n"},
        {"a section never closed", "[Options\nLanguage=dword:00000002\n"},
        {"not UTF-8", "[Options]\nName=\xff\xfe\xfd\n"},
        {"nested beyond reason", "[" + QByteArray("a\\").repeated(600) + "b]\nx=1\n"},
    };
    int expectedNotices = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(QFileInfo(SettingsStore::FilePath()).path()).removeRecursively();
        QDir().mkpath(QFileInfo(SettingsStore::FilePath()).path());
        Put(c.bytes);
        EXPECT_EQ(SettingsStore::Read(u"\\Options", u"Language").Kind, TSettingKind::Missing);
        EXPECT_FALSE(SettingsStore::Read(u"\\Options", u"Language").StoreError);
        EXPECT_EQ(Notices.Texts(TRecordingNotifier::TKind::Warning).size(), ++expectedNotices);
        // Kept as it was under another name, and a new file takes the defaults.
        const QString aside = SettingsStore::FilePath() + QStringLiteral(".damaged");
        EXPECT_EQ(OnDisk(aside), c.bytes);
        EXPECT_TRUE(Notices.Texts(TRecordingNotifier::TKind::Warning).constLast().contains(aside));
        ASSERT_TRUE(SettingsStore::Write(u"\\Options", u"Language", TSettingValue::FromInteger(1)));
        EXPECT_EQ(Integer(u"\\Options", u"Language"), 1);
        EXPECT_TRUE(OnDisk().contains("Language=dword:00000001"));
        EXPECT_EQ(Notices.Texts(TRecordingNotifier::TKind::Warning).size(), expectedNotices);
    }

    // A second damaged file does not replace the first one set aside.
    Put("garbage\n");
    SettingsStore::Read(u"\\Options", u"Language");
    EXPECT_EQ(OnDisk(SettingsStore::FilePath() + QStringLiteral(".damaged-2")), "garbage\n");
}

TEST_F(SettingsStoreTest, FindingAValueCostsTheSameInAHugeFile)
{
    // The cost of a lookup, counted in name comparisons, for a file of `sections` sections of
    // ten values each: what the program reads at start-up, a hundred times over.
    auto lookupCost = [this](int sections) {
        QByteArray file = "[Options]\nLanguage=dword:00000002\n";
        for (int s = 0; s < sections; ++s) {
            file += "[Maths%20Channel\\" + QByteArray::number(s) + "]\n";
            for (int v = 0; v < 10; ++v)
                file += "Value" + QByteArray::number(v) + "=dword:00000001\n";
        }
        Put(file);
        SettingsStore::Read(u"\\Options", u"Language"); // the file is read once, here
        const SettingsStore::TStatistics before = SettingsStore::Statistics();
        for (int i = 0; i < 100; ++i) {
            EXPECT_EQ(Integer(u"\\options", u"Language"), 2);
            EXPECT_EQ(Integer(u"\\Maths Channel\\0", u"Value9"), 1);
            EXPECT_EQ(SettingsStore::Read(u"\\Options", u"Missing").Kind, TSettingKind::Missing);
            EXPECT_FALSE(SettingsStore::SectionExists(u"\\No Such\\Section"));
        }
        const SettingsStore::TStatistics after = SettingsStore::Statistics();
        EXPECT_EQ(after.FileLoads, before.FileLoads);
        return after.KeyComparisons - before.KeyComparisons;
    };
    const qint64 small = lookupCost(10);
    const qint64 huge = lookupCost(20000); // 200,000 values, 5 MB
    EXPECT_LE(huge, small + small / 2) << "small " << small << ", huge " << huge;
}

// The file keeps the notation of Qt's INI writer, so files of earlier versions read the same and
// ours read the same in it.
TEST_F(SettingsStoreTest, FilesInQtsIniNotationReadTheSameBothWays)
{
    const QStringList names = {"Language", "km/h", "50%",     "a b",
                               "Ünits",    "x=y",  "Grüße;#", "General"};
    const QStringList texts = {"plain",
                               "with, comma",
                               " padded ",
                               "semi;colon",
                               "quote\"s and \\back\\",
                               "line\nbreak\ttab",
                               "@at",
                               "äöü €",
                               "\x01\x02"
                               "1f",
                               QString(),
                               "a=b",
                               "dword:00000001"};
    // Written by Qt, read by the store.
    {
        QSettings qt(SettingsStore::FilePath(), QSettings::IniFormat);
        for (int i = 0; i < names.size(); ++i) {
            const QString escaped = QString(names[i]).replace("%", "%25").replace("/", "%2F");
            qt.setValue(QStringLiteral("Live Data/Speed %1/").arg(i) + escaped,
                        texts[i % texts.size()]);
        }
        for (int i = 0; i < texts.size(); ++i)
            qt.setValue(QStringLiteral("Texts/T%1").arg(i), texts[i]);
        qt.setValue(QStringLiteral("General/Top"), QStringLiteral("dword:00000007"));
        qt.setValue(QStringLiteral("RootValue"), QStringLiteral("r"));
    }
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(
            SettingsStore::Read(QStringLiteral("\\Live Data\\Speed %1").arg(i), names[i]).Text,
            texts[i % texts.size()])
            << names[i].toStdString();
    for (int i = 0; i < texts.size(); ++i) {
        const TSettingValue v = SettingsStore::Read(u"\\Texts", QStringLiteral("T%1").arg(i));
        EXPECT_EQ(v.Encode(), texts[i]) << i;
    }
    EXPECT_EQ(Integer(u"\\General", u"Top"), 7);
    EXPECT_EQ(SettingsStore::Read(u"", u"RootValue").Text, "r");
    EXPECT_EQ(Notices.Notices.size(), 0);

    // Written by the store, read by Qt.
    QFile::remove(SettingsStore::FilePath());
    for (int i = 0; i < texts.size(); ++i)
        ASSERT_TRUE(SettingsStore::Write(QStringLiteral("\\Window Positions\\Live %1").arg(i),
                                         names[i % names.size()],
                                         TSettingValue::FromText(texts[i])));
    ASSERT_TRUE(SettingsStore::Write(u"\\General", u"Top", TSettingValue::FromInteger(7)));
    QSettings qt(SettingsStore::FilePath(), QSettings::IniFormat);
    EXPECT_EQ(qt.status(), QSettings::NoError);
    for (int i = 0; i < texts.size(); ++i) {
        const QString escaped =
            QString(names[i % names.size()]).replace("%", "%25").replace("/", "%2F");
        const QVariant v = qt.value(QStringLiteral("Window Positions/Live %1/").arg(i) + escaped);
        const QString read = v.typeId() == QMetaType::QStringList
                                 ? v.toStringList().join(QLatin1Char(','))
                                 : v.toString();
        EXPECT_EQ(read, TSettingValue::FromText(texts[i]).Encode()) << i;
    }
    EXPECT_EQ(qt.value(QStringLiteral("General/Top")).toString(), "dword:00000007");
}

// Blanks other than the ASCII space at either end of a text (a no-break space typed into a
// file-name prefix, say) come back after the file is read again, not only from memory.
TEST_F(SettingsStoreTest, TextsWithUnicodeBlanksAtTheirEndsComeBackFromTheFile)
{
    const QStringList texts = {QStringLiteral("Split\u00A0"), QStringLiteral("\u00A0Gate"),
                               QStringLiteral("Zone\u3000"), QStringLiteral("x\u0085"),
                               QStringLiteral("\u2003a, b\u2003")};
    for (int i = 0; i < texts.size(); ++i)
        ASSERT_TRUE(SettingsStore::Write(u"\\Options\\LogFile", QStringLiteral("N%1").arg(i),
                                         TSettingValue::FromText(texts[i])));
    const QByteArray bytes = OnDisk();
    QFile::remove(SettingsStore::FilePath());
    Put(bytes);
    const qint64 loads = SettingsStore::Statistics().FileLoads;
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(SettingsStore::Read(u"\\Options\\LogFile", QStringLiteral("N%1").arg(i)).Text,
                  texts[i])
            << i;
    EXPECT_GT(SettingsStore::Statistics().FileLoads, loads) << "read again from the file";
}

TEST_F(SettingsStoreTest, WritingWhatIsStoredAlreadyLeavesTheFileAlone)
{
    auto inode = [] {
        struct stat st {
        };
        ::stat(QFile::encodeName(SettingsStore::FilePath()).constData(), &st);
        return st.st_ino;
    };
    ASSERT_TRUE(SettingsStore::Write(u"\\Options", u"Language", TSettingValue::FromInteger(2)));
    const auto written = inode();
    // Each save replaces the file, so an unchanged inode means no save.
    ASSERT_TRUE(SettingsStore::Write(u"\\options", u"Language", TSettingValue::FromInteger(2)));
    EXPECT_EQ(inode(), written);
    ASSERT_TRUE(SettingsStore::Write(u"\\Options", u"Language", TSettingValue::FromInteger(3)));
    EXPECT_NE(inode(), written);
    EXPECT_EQ(Integer(u"\\Options", u"Language"), 3);
}
