/*
 * Tests the logger summary: which lines BuildLoggerSummary makes from a TSummaryFacts, how modules
 * and the logger family change its sections, how the summary, file and about texts are packed into
 * mailto URLs, and the operating system and memory facts read from this PC. Value looks a line up
 * by label across all sections, and Dx3 supplies a baseline set of facts that each test edits. The
 * last test fills the facts from a global model and set-up info through GatherSummaryFacts, so
 * each shown value traces back to what was set there.
 */
#include "config/exports/AboutFacts.h"
#include "config/exports/LoggerSummary.h"
#include "config/exports/SystemFacts.h"
#include "core/model/GlobalVariables.h"
#include "setup/SetupModel.h"

#include <gtest/gtest.h>

#include <QUrl>
#include <QUrlQuery>

namespace
{
// Returns the value of the first line with this label in any section, or the sentinel "<absent>"
// that the tests compare against when a line must be missing.
QString Value(const std::vector<TSummarySection> &sections, const QString &label)
{
    for (const auto &s : sections)
        for (const auto &l : s.Lines)
            if (l.Label == label)
                return l.Value;
    return QStringLiteral("<absent>");
}

TSummaryFacts Dx3()
{
    TSummaryFacts f;
    f.LoggerFamily = 1;
    f.UnitType = 20;
    f.FirmwareVersion = QStringLiteral("DX3 v2.1");
    f.FirmwareRevision = 42;
    f.SerialNumber = QStringLiteral("012345");
    // The ampersand and question mark check that mail bodies keep URL characters intact.
    f.GPSFirmware = QStringLiteral("GPS & more?");
    return f;
}
} // namespace

TEST(LoggerSummary, SettingsLinesFollowFamilyUnitAndCodes)
{
    struct TCase {
        uint8_t Family;
        int32_t Unit;
        uint8_t LogCode, SerialCode;
        const char *LogRate; // nullptr: no Log Rate line
        const char *Serial;
    } cases[] = {
        {1, 20, 2, 3, "33.3 Hz", "100 Hz"},
        {0, 20, 5, 1, "0.5 Hz", "20 Hz"},
        {8, 20, 0, 0, "10.0 Hz", "10 Hz"},
        {0, 58, 0, 0, nullptr, "20 Hz"},
        {5, 20, 0, 9, nullptr, "20 Hz"},
        {0, 48, 3, 0, "2.0 Hz", "10 Hz"},
        {0, 62, 1, 1, "10.0 Hz", "5 Hz"},
        {1, 20, 12, 7, "100.0 Hz", "20 Hz"},
        {2, 20, 4, 1, nullptr, "20 Hz"}, // the set-up read leaves its log settings unread
        // Its serial rate is read and set as a DX3's, and its window shows it so.
        {2, 20, 4, 2, nullptr, "50 Hz"},
        {2, 20, 4, 3, nullptr, "100 Hz"},
    };
    // Each case starts from the baseline and changes only the family, unit type and the two rate
    // codes, so any difference in the checked lines comes from them.
    for (const TCase &c : cases) {
        TSummaryFacts f = Dx3();
        f.LoggerFamily = c.Family;
        f.UnitType = c.Unit;
        f.LogRateCode = c.LogCode;
        f.SerialRateCode = c.SerialCode;
        const auto s = BuildLoggerSummary(f);
        EXPECT_EQ(Value(s, QStringLiteral("Log Rate")),
                  c.LogRate ? QLatin1String(c.LogRate) : QStringLiteral("<absent>"))
            << int(c.Family) << "/" << c.Unit;
        // The Log Conditions line must appear exactly when the Log Rate line does.
        EXPECT_EQ(Value(s, QStringLiteral("Log Conditions")) == QStringLiteral("<absent>"),
                  c.LogRate == nullptr);
        EXPECT_EQ(Value(s, QStringLiteral("Serial Output")), QLatin1String(c.Serial));
    }
}

TEST(LoggerSummary, MemoryModulesAndTheMiniLogger)
{
    TSummaryFacts f = Dx3();
    // Using half of 980991 leaves 50.00 % free.
    f.MemoryUsed = 980991.0 / 2;
    f.KalmanPositionLevel = 2;
    f.KalmanVelocityLevel = 3;
    f.Optimisation = 10;
    auto s = BuildLoggerSummary(f);
    // Four sections here, with the modules section at index 1; with no module slot filled it holds
    // a single "None Found" line.
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(Value(s, QStringLiteral("Memory Free")), QStringLiteral("50.00 %"));
    EXPECT_EQ(Value(s, QStringLiteral("Kalman Filter")), QStringLiteral("Pf - 2 Vf - 3"));
    EXPECT_EQ(Value(s, QStringLiteral("GPS Optimisation")), QStringLiteral("High Dynamics"));
    ASSERT_EQ(s[1].Lines.size(), 1u);
    EXPECT_EQ(s[1].Lines[0].Label, QStringLiteral("None Found"));

    // A filled module slot replaces None Found with one descriptive line, and family 0 also drops
    // the Kalman Filter line.
    f.Modules[3] = {QStringLiteral("QIN02"), QStringLiteral("7788"), QStringLiteral("1.20")};
    f.LoggerFamily = 0;
    s = BuildLoggerSummary(f);
    ASSERT_EQ(s[1].Lines.size(), 1u);
    EXPECT_EQ(s[1].Lines[0].Label,
              QStringLiteral("QIN02 Serial number - 7788 Firmware Revision - 1.20"));
    EXPECT_EQ(Value(s, QStringLiteral("Kalman Filter")), QStringLiteral("<absent>"));

    f.LoggerFamily = 8;
    s = BuildLoggerSummary(f);
    // Family 8 has one section fewer: the modules section is gone, so index 1 is the software
    // version and the mail body has no modules heading.
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[1].Caption, QStringLiteral("Software Version"));
    const QUrl url(SummaryMailUrl(QStringLiteral("help@example.com"), s));
    const QString body = QUrlQuery(url).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
    EXPECT_FALSE(body.contains(QStringLiteral("HALVERN MODULES")));
    EXPECT_TRUE(body.contains(QStringLiteral("COMPUTER DETAILS :-\r\n")));
}

// "&" or "?" in a logger's text must not end the mail body.
TEST(LoggerSummary, MailBodiesSurviveTextsWithUrlCharacters)
{
    TSummaryFacts f = Dx3();
    const QUrl url(SummaryMailUrl(QStringLiteral("help@example.com"), BuildLoggerSummary(f)));
    ASSERT_TRUE(url.isValid());
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    const QUrlQuery query(url);
    // The subject is fixed, and the body, once fully decoded, must still hold the raw firmware
    // text with its & and ?.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              QStringLiteral("DAXO Test Results"));
    const QString body = query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
    EXPECT_TRUE(body.contains(QStringLiteral("GPS & more?\r\n"))) << body.toStdString();
    // The body's last line ends in " KB" followed by CRLF.
    EXPECT_TRUE(body.endsWith(QStringLiteral(" KB\r\n")));

    const QUrl file(FileSummaryMailUrl(QStringLiteral("a@b.c"),
                                       {QStringLiteral("Comment: 1 & 2"), QStringLiteral("x=y?")}));
    // The file summary body is each given line followed by CRLF, with & and ? kept as written.
    EXPECT_EQ(QUrlQuery(file).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
              QStringLiteral("Comment: 1 & 2\r\nx=y?\r\n"));

    TAboutFacts about;
    about.LoggerFamily = 1;
    about.SerialNumber = QStringLiteral("S&N");
    about.Modules[0] = {QStringLiteral("PX8"), QStringLiteral("55"), QStringLiteral("2.00")};
    const QUrl a(AboutMailUrl(QStringLiteral("a@b.c"), about));
    const QString aboutBody =
        QUrlQuery(a).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
    // The about body opens with a blank line and an empty User Name, and lists the filled module
    // under "Modules -" followed by a blank line.
    EXPECT_TRUE(aboutBody.startsWith(
        QStringLiteral("\r\nUser Name - \r\nVUREDED Serial Number - S&N\r\n")));
    EXPECT_TRUE(aboutBody.contains(QStringLiteral(
        "\r\nModules -\r\nPX8 Serial Number - 55 Firmware Revision - 2.00\r\n\r\n")));
}

TEST(SystemFacts, DescribesTheSystemAndReadsItsMemory)
{
    EXPECT_EQ(BuildOSDescription({QStringLiteral("Debian GNU/Linux 12 (bookworm)"),
                                  QStringLiteral("linux"), QStringLiteral("6.1.0-18-amd64"),
                                  QStringLiteral("x86_64")}),
              QStringLiteral("Debian GNU/Linux 12 (bookworm) (Linux 6.1.0-18-amd64, x86_64)"));
    // With no parts the description falls back to Unknown Operating System; a kernel type alone is
    // added after it, capitalised, in brackets.
    EXPECT_EQ(BuildOSDescription({}), QStringLiteral("Unknown Operating System"));
    EXPECT_EQ(BuildOSDescription({QString(), QStringLiteral("linux"), QString(), QString()}),
              QStringLiteral("Unknown Operating System (Linux)"));
    // CurrentOsFacts and ReadMemoryStatus read the running machine, so only non-empty text and a
    // positive total are checked.
    EXPECT_FALSE(BuildOSDescription(CurrentOsFacts()).isEmpty());

    struct TCase {
        const char *Text;
        bool Known;
        qint64 Total, Available;
    } cases[] = {
        {"MemTotal:       16303852 kB\nMemFree:         1021304 kB\nMemAvailable:   9876543 kB\n",
         true, 16303852, 9876543},
        {"MemTotal: 2048 kB\nMemFree: 1024 kB\n", true, 2048, 1024},
        {"Garbage\n", false, 0, 0},
    };
    for (const TCase &c : cases) {
        // Available comes from MemAvailable when present and from MemFree otherwise, as the second
        // case shows; unrecognised text gives Known false and zero sizes.
        const TMemoryStatus m = ParseMemInfo(QLatin1String(c.Text));
        EXPECT_EQ(m.Known, c.Known);
        EXPECT_EQ(m.TotalKiB, c.Total);
        EXPECT_EQ(m.AvailableKiB, c.Available);
    }
    EXPECT_GT(ReadMemoryStatus().TotalKiB, 0);
}

// What a summary read leaves in the model is what the summary shows.
TEST(LoggerSummary, FactsComeFromTheLoggerTheSetUpAndThisPc)
{
    TGlobalVariablesSetup setup;
    setup.CPUMeasureMilliseconds = 0;
    TGlobalVariables model(setup);
    model.DAXOType.SetLoggerFamily(1);
    model.DAXOType.SetSerialNumber(QStringLiteral("DX3-0042"));
    model.DAXOType.SetFirmwareRevision(57);
    model.VersionInfo.ProgramVersion = QStringLiteral("4.5.6");
    model.VersionInfo.WinVer.OSText = QStringLiteral("Some Linux");
    TDAXO_Info info;
    // Log rate code 3 shows as 25.0 Hz and log mode 1 as Log continuously in the summary below.
    info.FSetupTabInfo.FLog.SetLogRate(3);
    info.FSetupTabInfo.FLog.SetLogMode(1);
    info.FSetupTabInfo.FGPS.SetKalmanPositionLevel(4);
    model.DAXOType.Modules[4] = {QStringLiteral("QIN02"), QStringLiteral("001234"),
                                 QStringLiteral("1.50")};

    // A quarter of 980991 used gives 75.00 % free; the velocity level is never set and shows as 0.
    const TSummaryFacts facts = GatherSummaryFacts(model, info, 980991.0 / 4);
    const auto s = BuildLoggerSummary(facts);
    EXPECT_EQ(Value(s, QStringLiteral("Serial number")), QStringLiteral("DX3-0042"));
    EXPECT_EQ(Value(s, QStringLiteral("Revision")), QStringLiteral("57"));
    EXPECT_EQ(Value(s, QStringLiteral("Log Rate")), QStringLiteral("25.0 Hz"));
    EXPECT_EQ(Value(s, QStringLiteral("Log Conditions")), QStringLiteral("Log continuously"));
    EXPECT_EQ(Value(s, QStringLiteral("Memory Free")), QStringLiteral("75.00 %"));
    EXPECT_EQ(Value(s, QStringLiteral("Kalman Filter")), QStringLiteral("Pf - 4 Vf - 0"));
    EXPECT_EQ(Value(s, QStringLiteral("Software Version")), QStringLiteral("4.5.6"));
    EXPECT_EQ(Value(s, QStringLiteral("Operating System")), QStringLiteral("Some Linux"));
    ASSERT_EQ(s[1].Lines.size(), 1u);
    // The check fixes only the end of the module line, not what comes before the module text.
    EXPECT_TRUE(s[1].Lines[0].Label.endsWith(
        QStringLiteral("QIN02 Serial number - 001234 Firmware Revision - 1.50")));
    // TotalKiB comes from this PC rather than from the model, so only a positive value is checked.
    EXPECT_GT(facts.TotalKiB, 0);
}
