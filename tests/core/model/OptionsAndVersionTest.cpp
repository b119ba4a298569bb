/*
 * Checks the options object and the version-info object. The options object upper-cases and
 * persists the data-file type, and it persists its flags only when they change. The version-info
 * object formats file versions, fills module versions, probes the clock speed and derives
 * department flags from a folder and lists of user names. Each options test starts with the
 * settings file removed, so any value read back was written by that test; the version tests that
 * read settings remove the file themselves. The clock-probe test is built only for x86 targets.
 */
#include "core/model/Options.h"
#include "core/model/VersionInfo.h"
#include "core/settings/RegistryRoutines.h"
#include "core/settings/SettingsSections.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QThread>

#include "platform/SettingsStore.h"
#include "test_support.h"

namespace
{

class OptionsTest : public ::testing::Test
{
protected:
    // Removing the settings file before each test is what lets a Missing read prove that a setter
    // wrote nothing.
    void SetUp() override { QFile::remove(SettingsStore::FilePath()); }
};

// Only the two data extensions are accepted; they are stored upper-cased and written to the
// Options section as "File Type".
TEST_F(OptionsTest, FileTypeTakesOnlyTheTwoDataExtensions)
{
    TOptions options;
    options.SetFileType(".tkn");
    EXPECT_EQ(options.FileType, ".TKN");
    EXPECT_EQ(SettingsStore::Read(Sections::Options, u"File Type").Text, ".TKN");
    // ".csv" is refused, so the type keeps the ".TKN" set by the previous call and nothing new is
    // stored.
    options.SetFileType(".csv");
    EXPECT_EQ(options.FileType, ".TKN");
    options.SetFileType(".kvo");
    EXPECT_EQ(options.FileType, ".KVO");
    EXPECT_EQ(SettingsStore::Read(Sections::Options, u"File Type").Text, ".KVO");
}

TEST_F(OptionsTest, FlagsAreWrittenOnlyWhenTheyChange)
{
    struct Case {
        // A pointer to a member setter lets one loop body drive all four flags with their setting
        // keys.
        void (TOptions::*set)(uint8_t);
        QStringView name;
    };
    const Case cases[] = {
        {&TOptions::SetDiskLogging, u"Disk Logging"},
        {&TOptions::SetWideScreen, u"WideScreen"},
        {&TOptions::SetAutoGenerateBodyAngle, u"Auto Generate BodyAngle Channels"},
        {&TOptions::SetLargeButtons, u"Large Buttons"},
    };
    for (const Case &c : cases) {
        // Each case starts from a fresh object, whose flag is 0, so passing 0 is no change.
        TOptions options;
        (options.*c.set)(0); // unchanged: nothing written
        EXPECT_EQ(SettingsStore::Read(Sections::Options, c.name).Kind, TSettingKind::Missing);
        (options.*c.set)(1);
        // Setting 1 is a change, so the key must now hold the integer 1 rather than being missing.
        const TSettingValue stored = SettingsStore::Read(Sections::Options, c.name);
        EXPECT_EQ(stored.Kind, TSettingKind::Integer) << c.name.toString().toStdString();
        EXPECT_EQ(stored.Integer, 1);
    }
}

// The menu callback runs on every call, including the repeated 1 that writes nothing, so the shown
// list records three calls.
TEST_F(OptionsTest, LargeButtonsRefreshTheMenuItemEvenWhenUnchanged)
{
    TOptions options;
    std::vector<int> shown;
    options.OnLargeButtonsShown = [&](uint8_t v) { shown.push_back(v); };
    options.SetLargeButtons(0);
    options.SetLargeButtons(1);
    options.SetLargeButtons(1);
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 1}));
}

TEST(VersionInfo, FileVersionFromTheApplicationVersion)
{
    // A version needs exactly three or four numeric dot-separated parts. The fourth becomes the
    // build, padded to three digits ("4" gives "004") but never cut ("1234" stays). A missing
    // fourth reads as build 000. Two parts, a non-numeric part or five parts give an empty text.
    const std::pair<const char *, const char *> cases[] = {
        {"1.2.3.4", "1.2.3 (Build 004)"},
        {"2.0.1", "2.0.1 (Build 000)"},
        {"10.20.30.1234", "10.20.30 (Build 1234)"},
        {"", ""},
        {"1.2", ""},
        {"1.2.x.4", ""},
        {"1.2.3.4.5", ""},
    };
    for (auto [version, text] : cases)
        EXPECT_EQ(TVersionInfo::FormatFileVersion(version), text) << version;
}

TEST(VersionInfo, FillSetsModuleVersionsAndLeavesDepartmentFlagsOffByDefault)
{
    // With no settings file there are no department settings, so Fill must leave both flags at 0.
    QFile::remove(SettingsStore::FilePath());
    TVersionInfo info;
    info.Fill(0);
    EXPECT_EQ(info.ReportGeneratorVersion, "2.0.1 (Build 001)");
    EXPECT_EQ(info.RealTimePlotVersion, "1.1.0 (Build 001)");
    EXPECT_EQ(info.ProductionFlag, 0);
    EXPECT_EQ(info.DesignFlag, 0);
}

#if defined(__x86_64__) || defined(__i386__)
// The clock is counted between the probe's making and its reading, so the window that starts
// it waits for nothing; a reading soon after is a plausible clock all the same.
TEST(VersionInfo, ClockProbeCountsTheTimeSinceItWasMade)
{
    const TCPUClockProbe probe;
    QThread::msleep(30);
    const QString text = probe.Result();
    ASSERT_TRUE(text.endsWith(QStringLiteral(" MHz"))) << text.toStdString();
    // chopped(4) strips the " MHz" suffix checked just above, leaving the number to parse.
    const double mhz = text.chopped(4).toDouble();
    EXPECT_GT(mhz, 100.0) << text.toStdString();
    EXPECT_LT(mhz, 100000.0) << text.toStdString();
    // A zero measuring time yields an empty speed text rather than a number.
    EXPECT_TRUE(TVersionInfo::MeasureCPUSpeed(0).isEmpty());
}
#endif

TEST(VersionInfo, DepartmentFlagsNeedTheFolderAndANamedUser)
{
    const QString folder = daxoTestHome() + "/dept";
    QDir().mkpath(folder);
    struct Case {
        QString folder;
        QStringList production;
        QStringList design;
        QString user;
        int productionFlag;
        int designFlag;
    };
    // Each user name is matched against the list entries ignoring case, and an entry found inside
    // the name is enough: "J.Smith" matches "smith" and "jones2" matches "jones". An empty list, a
    // folder that does not exist, an empty folder or an empty user name turn both flags off.
    const Case cases[] = {
        {folder, {"smith"}, {"jones"}, "J.Smith", 1, 0},
        {folder, {"smith"}, {"jones"}, "jones2", 0, 1},
        {folder, {"smith"}, {"smith"}, "SMITH", 1, 1},
        {folder, {}, {}, "smith", 0, 0},
        {folder + "/missing", {"smith"}, {"smith"}, "smith", 0, 0},
        {QString(), {"smith"}, {"smith"}, "smith", 0, 0},
        {folder, {"smith"}, {"smith"}, QString(), 0, 0},
    };
    for (const Case &c : cases) {
        TVersionInfo info;
        // Presetting both flags to 1 shows that SetDepartmentFlags clears a flag, not just that
        // the default is 0.
        info.ProductionFlag = info.DesignFlag = 1;
        info.SetDepartmentFlags(c.folder, c.production, c.design, c.user);
        EXPECT_EQ(info.ProductionFlag, c.productionFlag) << c.user.toStdString();
        EXPECT_EQ(info.DesignFlag, c.designFlag) << c.user.toStdString();
    }
}

TEST(VersionInfo, DepartmentFlagsComeFromTheSettings)
{
    QFile::remove(SettingsStore::FilePath());
    const QString folder = daxoTestHome() + "/network";
    QDir().mkpath(folder);
    // Fill takes the user name from the USER environment variable here. "d.tester" contains
    // "tester", so it matches "TESTER" in the design list.
    qputenv("USER", "d.tester");
    const QString user = "Tester";
    QString text = folder;
    TRegistryRoutines::ReadWriteString(Sections::Departments, u"Network Folder", true, RegWrite,
                                       text);
    // The stored list mixes ';' and ',' separators and holds blank entries. The match still
    // succeeds, so the separators and blank entries are skipped. "Production Users" is never
    // written, so ProductionFlag stays 0.
    text = "nobody-else; ," + user.toUpper();
    TRegistryRoutines::ReadWriteString(Sections::Departments, u"Design Users", true, RegWrite,
                                       text);
    TVersionInfo info;
    info.Fill(0);
    EXPECT_EQ(info.ProductionFlag, 0);
    EXPECT_EQ(info.DesignFlag, 1);
}

} // namespace
