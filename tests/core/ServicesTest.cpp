/*
 * Tests the set-up, graph and config seams as free functions over shared globals such as
 * LoggerSetup, CreateLoggerSetup, SplitFileLoader and SelectGPSEngine. These globals outlive each
 * test, so every test starts by expecting nothing installed. Each one puts back to nullptr
 * whatever it set before it ends.
 */
#include "core/ConfigServices.h"
#include "core/GraphServices.h"
#include "core/SetupServices.h"

#include <gtest/gtest.h>

namespace
{

class FakeSetup : public TLoggerSetupService
{
public:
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
    // Holds only if no earlier test left a model installed.
    ASSERT_EQ(LoggerSetup, nullptr);
    WriteSetupLog("PC - $01"); // nothing to write to: no crash, no effect

    FakeSetup setup;
    LoggerSetup = &setup;
    WriteSetupLog("PC - $02");
    setup.logOpen = false;
    WriteSetupLog("PC - $03");
    // Cleared before the expectation, so the global is null for later tests whatever this one
    // finds.
    LoggerSetup = nullptr;
    EXPECT_EQ(setup.lines, QStringList{"PC - $02"});
}

TEST(Services, EnsureLoggerSetupUsesTheRegisteredFactoryOnce)
{
    EXPECT_EQ(EnsureLoggerSetup(), nullptr);
    FakeSetup setup;
    int made = 0;
    // This factory returns the model, and EnsureLoggerSetup stores it in LoggerSetup itself.
    CreateLoggerSetup = [&]() -> TLoggerSetupService * {
        ++made;
        return &setup;
    };
    EXPECT_EQ(EnsureLoggerSetup(), &setup);
    EXPECT_EQ(EnsureLoggerSetup(), &setup);
    EXPECT_EQ(made, 1);
    // EnsureLoggerSetup stored the model globally, so both it and the factory are cleared here.
    LoggerSetup = nullptr;
    CreateLoggerSetup = nullptr;
}

TEST(Services, UnregisteredNeighboursDoNothing)
{
    RefreshSectorMarkers();
    LoadDefaultDesktop();
    SaveDefaultDesktop();
    EXPECT_EQ(AskGPSEngine(), 0);
    EXPECT_FALSE(LoadSplitFile("track.spl"));
    QStringList loaded;
    SplitFileLoader = [&](const QString &name) { loaded.append(name); };
    EXPECT_TRUE(LoadSplitFile("track.ksf"));
    EXPECT_EQ(loaded, QStringList{"track.ksf"});
    // Cleared so later tests again see a split-file load report false.
    SplitFileLoader = nullptr;
    SelectGPSEngine = [] { return 1; };
    EXPECT_EQ(AskGPSEngine(), 1);
    SelectGPSEngine = nullptr;
}

} // namespace
