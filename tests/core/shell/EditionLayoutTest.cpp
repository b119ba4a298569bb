/*
 * Checks the per-edition switches that EditionLayoutFor returns and the manual paths that
 * ManualRelativePath builds. Edition 0 is the full layout: nothing is hidden or recaptioned, and
 * its notepad filter starts with the KVO files. Editions 1 and 2 share one trimmed layout and
 * differ only in the panel picture. The manual table fixes how edition and language pick a file,
 * including the fallback for a language number that has no manual of its own.
 */
#include <gtest/gtest.h>

#include "core/files/FileFormats.h"
#include "core/shell/EditionLayout.h"

TEST(EditionLayout, FullEditionHidesNothing)
{
    const TEditionLayout full = EditionLayoutFor(0);
    EXPECT_TRUE(full.SourceSwitch);
    EXPECT_TRUE(full.StartModeFromSettings);
    EXPECT_TRUE(full.ReadsMathsChannels);
    EXPECT_TRUE(full.PortMenus);
    EXPECT_FALSE(full.PicturePanel);
    EXPECT_TRUE(full.HiddenItems.isEmpty());
    EXPECT_TRUE(full.Captions.isEmpty());
    EXPECT_FALSE(full.HasSectorColours);
    EXPECT_TRUE(FileFilter(full.NotepadFormats, 0, true).startsWith("DAXO Data Files (*.kvo)"));
}

TEST(EditionLayout, DriftAndPerformanceEditionsAreTrimmedAlike)
{
    // Both trimmed editions go through the same assertions, and SCOPED_TRACE tags any failure with
    // the edition number.
    for (int edition : {1, 2}) {
        const TEditionLayout e = EditionLayoutFor(edition);
        SCOPED_TRACE(edition);
        EXPECT_FALSE(e.SourceSwitch);
        EXPECT_FALSE(e.StartModeFromSettings);
        EXPECT_FALSE(e.ReadsMathsChannels);
        EXPECT_FALSE(e.PortMenus);
        EXPECT_FALSE(e.BodyAngleOnLoadItem);
        EXPECT_TRUE(e.PicturePanel);
        for (const char *hidden :
             {"ppRepGen_Item", "DAXOSetup_Item", "Terminal_Item", "Source_Item", "Config_Item",
              "MemStore_Item", "TelemetryMode_Item", "RealTimePlot"})
            EXPECT_TRUE(e.HiddenItems.contains(QLatin1String(hidden))) << hidden;
        // Loading, saving, graphs and the file repair stay.
        for (const char *kept : {"Load_Item", "Save_Item", "Graph_Item", "ppKalman_Item"})
            EXPECT_FALSE(e.HiddenItems.contains(QLatin1String(kept))) << kept;
        EXPECT_TRUE(
            e.Captions.contains({QStringLiteral("ppKalman_Item"), QStringLiteral("File Repair")}));
        // This is ASSERT rather than EXPECT because the next lines index element 1 and would read
        // past a shorter list.
        ASSERT_EQ(e.TextCaptions.size(), 2);
        EXPECT_EQ(e.TextCaptions[1].first, QStringLiteral("Format_Item"));
        EXPECT_STREQ(e.TextCaptions[1].second, "IDS_FORMATMMC");
        EXPECT_STREQ(e.LoadHint, "IDS_TKLOAD_HINT");
        EXPECT_TRUE(
            FileFilter(e.NotepadFormats, edition, true).startsWith("Tarvik Binary Files (*.tkn)"));
        // It is asserted first because the colour pairs only mean something when the flag is set;
        // the lines below read pairs 0 and 5.
        ASSERT_TRUE(e.HasSectorColours);
        EXPECT_EQ(e.SectorColours[0].first, 0x800000u);  // maroon
        EXPECT_EQ(e.SectorColours[5].second, 0x00FFFFu); // aqua
    }
    EXPECT_EQ(EditionLayoutFor(1).PanelPicture, QStringLiteral("tarvik"));
    EXPECT_EQ(EditionLayoutFor(2).PanelPicture, QStringLiteral("veloran"));
}

TEST(EditionLayout, ManualPathByEditionAndLanguage)
{
    // Editions 1 and 2 have their own manuals with their own language numbering, where language 2
    // is English. Every other edition, 3 and 4 included, uses the shared manual, and language 9
    // falls back to English there.
    const struct {
        int edition, language;
        const char *path;
    } cases[] = {
        {1, 3, "Documents/Tarvik Manual - German.pdf"},
        {1, 2, "Documents/Tarvik_Manual-English.pdf"},
        {2, 3, "Documents/ZAZU_Manual-German.pdf"},
        {2, 4, "Documents/ZAZU_Manual.pdf"},
        {0, 1, "Documents/DAXOTools Manual/DAXOTools Software Manual - English.pdf"},
        {0, 2, "Documents/DAXOTools Manual/DAXOTools Software Manual - French.pdf"},
        {3, 3, "Documents/DAXOTools Manual/DAXOTools Software Manual - German.pdf"},
        {4, 4, "Documents/DAXOTools Manual/DAXOTools Software Manual - Italian.pdf"},
        {0, 9, "Documents/DAXOTools Manual/DAXOTools Software Manual - English.pdf"},
    };
    // Each failure prints edition/language so that the failing row can be found.
    for (const auto &c : cases)
        EXPECT_EQ(ManualRelativePath(c.edition, c.language), QString::fromLatin1(c.path))
            << c.edition << "/" << c.language;
}
