/*
 * Tests the seam services held in a TServices value, each test building its own so nothing carries
 * over between tests. Set-up log lines pass through whatever TLoggerSetupService sits in
 * Setup.LoggerSetup. Setup.CreateLoggerSetup fills that pointer on demand. Hooks left unset on
 * Graph, Config and Setup give no effect, 0 or false. The last test checks TSavedSections, a list
 * looked up by exact section name.
 */
#include "seams/Services.h"

#include <gtest/gtest.h>

namespace
{

// Records every log line it is given, and lets a test decide what SetupLogOpen answers.
class FakeSetup : public TLoggerSetupService
{
public:
    // Turned false part-way through a test to show that the open state is checked again for each
    // line.
    bool logOpen = true;
    QStringList lines;
    void ReadSetup(uint8_t) override {}
    void ReadCANChannelNames() override {}
    bool SetupLogOpen() const override { return logOpen; }
    void WriteSetupLogLine(const QString &line) override { lines.append(line); }
};

// Commands sent outside a set-up run must not write through a missing set-up model.
TEST(Services, SetupLogWritesOnlyWhileAModelWithAnOpenLogExists)
{
    TServices services;
    ASSERT_EQ(services.Setup.LoggerSetup, nullptr);
    // Trace: $01 has no model, $02 is written, and $03 meets a closed log, so only $02 is
    // recorded.
    services.Setup.WriteSetupLog("PC - $01"); // nothing to write to: no crash, no effect

    FakeSetup setup;
    services.Setup.LoggerSetup = &setup;
    services.Setup.WriteSetupLog("PC - $02");
    setup.logOpen = false;
    services.Setup.WriteSetupLog("PC - $03");
    EXPECT_EQ(setup.lines, QStringList{"PC - $02"});
}

TEST(Services, EnsureLoggerSetupUsesTheInstalledFactoryOnce)
{
    TServices services;
    // With no factory installed, no model can be made and the result stays null.
    EXPECT_EQ(services.Setup.EnsureLoggerSetup(), nullptr);
    FakeSetup setup;
    int made = 0;
    // The model registers itself, as every window behind a seam does.
    services.Setup.CreateLoggerSetup = [&] {
        ++made;
        services.Setup.LoggerSetup = &setup;
    };
    EXPECT_EQ(services.Setup.EnsureLoggerSetup(), &setup);
    // LoggerSetup is already set, so the factory is not called again and made stays at 1.
    EXPECT_EQ(services.Setup.EnsureLoggerSetup(), &setup);
    EXPECT_EQ(made, 1);
}

TEST(Services, UninstalledNeighboursDoNothing)
{
    TServices services;
    services.Graph.RefreshSectorMarkers();
    services.Config.LoadDefaultDesktop();
    services.Config.SaveDefaultDesktop();
    EXPECT_EQ(services.Setup.AskGPSEngine(), 0);
    EXPECT_FALSE(services.Graph.LoadSplitFile("track.spl"));
    QStringList loaded;
    services.Graph.SplitFileLoader = [&](const QString &name) { loaded.append(name); };
    // The loader returns nothing, so true only reports that a loader was installed and was handed
    // the name.
    EXPECT_TRUE(services.Graph.LoadSplitFile("track.ksf"));
    EXPECT_EQ(loaded, QStringList{"track.ksf"});
    services.Setup.SelectGPSEngine = [] { return 1; };
    EXPECT_EQ(services.Setup.AskGPSEngine(), 1);
}

TEST(Services, ASavedSectionOfTheSameNameReplacesTheFirstInItsPlace)
{
    TSavedSections sections;
    QStringList saved;
    auto section = [&](const char *name, const char *record) {
        // The save callback appends its record to the lines it is given, so each section's output
        // shows which Add supplied it.
        return TSavedSection{QLatin1String(name),
                             QStringLiteral("[%1]").arg(QLatin1String(name)),
                             [&saved, record](QStringList &lines) { lines << record; },
                             {}};
    };
    sections.Add(section("Desktop Layout", "main - {1}"));
    sections.Add(section("Report Generator Settings", "test - {2}"));
    // Same ListName as the first: it takes that entry's place at index 0, so there are 2 entries
    // and a save writes "main - {3}".
    sections.Add(section("Desktop Layout", "main - {3}"));
    ASSERT_EQ(sections.All().size(), 2u);
    EXPECT_EQ(sections.All()[0].ListName, QStringLiteral("Desktop Layout"));
    ASSERT_NE(sections.Find(QStringLiteral("Desktop Layout")), nullptr);
    sections.Find(QStringLiteral("Desktop Layout"))->Save(saved);
    EXPECT_EQ(saved, QStringList{"main - {3}"});
    // Lookup is case-sensitive, so a lower-case name finds nothing.
    EXPECT_EQ(sections.Find(QStringLiteral("desktop layout")), nullptr) << "names match exactly";
}

} // namespace
