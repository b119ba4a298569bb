/*
 * Exercises the startup reads and writes of the main settings against the settings store.
 * ReadMainStartupSettings runs first and ReadLaterStartupSettings takes its result. Together they
 * fill the model, the global language and the decimal separator, and write a default back for each
 * value not yet stored. The tests cover applied values, fallbacks for a bad language, separator or
 * speed unit, what the trimmed editions skip, and the split-line sections. They also cover main
 * and named window placement, including bringing a window stored off every current screen back
 * onto one.
 */
#include <gtest/gtest.h>

#include "core/model/GlobalVariables.h"
#include "core/settings/RegistryRoutines.h"
#include "core/settings/SettingsSections.h"
#include "core/shell/EditionLayout.h"
#include "core/shell/MainSettings.h"
#include "platform/NumberFormat.h"
#include "platform/SettingsStore.h"
#include "platform/Translations.h"

namespace
{
// The fixture points the settings store at the full edition's title and keeps the global decimal
// separator at '.'.
class MainSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SettingsStore::SetApplicationTitle(QStringLiteral("DAXO Tools"));
        // The separator is process-wide state that some tests change, so it is reset both before
        // and after each test.
        SetDecimalSeparator('.');
    }
    void TearDown() override { SetDecimalSeparator('.'); }

    // Each call builds a separate model, so a test can compare what a save and a later load
    // produce. CPUMeasureMilliseconds is set to 0 for every model here.
    static std::unique_ptr<TGlobalVariables> Model(const char *title = "DAXO Tools")
    {
        TGlobalVariablesSetup setup;
        setup.ApplicationTitle = QString::fromLatin1(title);
        setup.CPUMeasureMilliseconds = 0;
        return std::make_unique<TGlobalVariables>(setup);
    }
};
} // namespace

TEST_F(MainSettings, FirstStartAppliesAndWritesTheDefaults)
{
    auto model = Model();
    // An empty QChar as the separator argument leaves '.' in effect, as checked below.
    TMainStartupSettings s = ReadMainStartupSettings(*model, EditionLayoutFor(0), QChar());
    ReadLaterStartupSettings(*model, EditionLayoutFor(0), s);

    // Language 1 is the default both in the returned settings and in the global Language().
    EXPECT_EQ(s.Language, 1);
    EXPECT_EQ(Language(), 1);
    EXPECT_EQ(s.DecimalSeparator, '.');
    EXPECT_EQ(model->UnitsOfMeasurement.SpeedUnit, SpeedKmh);
    EXPECT_EQ(model->UnitsOfMeasurement.DistanceUnit, DistanceMetres);
    EXPECT_EQ(model->Options.FileType, QStringLiteral(".KVO"));
    EXPECT_EQ(model->Options.DiskLoggingOption, 1);
    EXPECT_EQ(model->Options.WideScreen, 0);
    EXPECT_FALSE(s.TelemetryMode);
    // Memory store names default to M1 through M10 for indexes 0 to 9, and CapturedColumn starts
    // at -1.
    EXPECT_EQ(model->MemoryStores[0].Name, QStringLiteral("M1"));
    EXPECT_EQ(model->MemoryStores[9].Name, QStringLiteral("M10"));
    EXPECT_EQ(model->MemoryStores[9].CapturedColumn, -1);

    // Every value asked for is now in the store with its default.
    const struct {
        QString section;
        const char *name;
        TSettingKind kind;
    } written[] = {
        {Sections::Options.toString(), "Language", TSettingKind::Integer},
        {Sections::Options.toString(), "Version", TSettingKind::Integer},
        {Sections::VelocityUnit.toString(), "Kmh", TSettingKind::Integer},
        {Sections::DistanceUnit.toString(), "Metres", TSettingKind::Integer},
        {Sections::Options.toString(), "File Type", TSettingKind::Text},
        {Sections::Options.toString(), "Disk Logging", TSettingKind::Integer},
        {Sections::Options.toString(), "Telemetry Mode", TSettingKind::Integer},
        {QStringLiteral("\\Maths Channel\\5"), "Smooth", TSettingKind::Integer},
        {QStringLiteral("\\Memory Stores\\10"), "Value", TSettingKind::Binary},
        {QStringLiteral("\\Lap Timing\\SplitInfo\\Finish"), "y - 10", TSettingKind::Binary},
    };
    // Checking Kind also proves that each value was written, and with which type. The memory value
    // and the split coordinate are binary, the file type is text and the rest are integers.
    for (const auto &w : written)
        EXPECT_EQ(SettingsStore::Read(w.section, QString::fromLatin1(w.name)).Kind, w.kind)
            << w.section.toStdString() << " " << w.name;
    EXPECT_EQ(SettingsStore::Read(Sections::VelocityUnit, u"Kmh").Integer, 1);
    EXPECT_EQ(SettingsStore::Read(Sections::Options, u"Disk Logging").Integer, 1);
}

TEST_F(MainSettings, StoredValuesAreApplied)
{
    // The values are written straight into the store before the model is built, as an earlier run
    // would have left them.
    TRegistryRoutines::ReadWriteInteger(Sections::Options, u"Language", true, RegWrite, 3);
    TRegistryRoutines::ReadWriteInteger(Sections::VelocityUnit, u"Kmh", true, RegWrite, 2);
    TRegistryRoutines::ReadWriteBool(Sections::DistanceUnit, u"Metres", true, RegWrite, false);
    QString type = QStringLiteral(".tkn");
    TRegistryRoutines::ReadWriteString(Sections::Options, u"File Type", true, RegWrite, type);
    TRegistryRoutines::ReadWriteBool(Sections::Options, u"WideScreen", true, RegWrite, true);
    TRegistryRoutines::ReadWriteBool(Sections::Options, u"Telemetry Mode", true, RegWrite, true);
    QString formula = QStringLiteral("ROC(Speed)");
    TRegistryRoutines::ReadWriteString(u"\\Maths Channel\\2", u"Formula", true, RegWrite, formula);
    QString name = QStringLiteral("Peak");
    TRegistryRoutines::ReadWriteString(u"\\Memory Stores\\3", u"Name", true, RegWrite, name);
    TRegistryRoutines::ReadWriteFloat(u"\\Memory Stores\\3", u"Value", true, RegWrite, 12.5);

    auto model = Model();
    // Passing ',' makes it the separator, both in s and in the global DecimalSeparator().
    TMainStartupSettings s = ReadMainStartupSettings(*model, EditionLayoutFor(0), QLatin1Char(','));
    ReadLaterStartupSettings(*model, EditionLayoutFor(0), s);
    EXPECT_EQ(s.Language, 3);
    // The model keeps the language one lower than the stored number, so stored 3 gives 2. In the
    // next test, an unknown 7 ends as 1 globally and 0 in the model.
    EXPECT_EQ(model->Options.Language, 2);
    EXPECT_EQ(s.DecimalSeparator, ',');
    EXPECT_EQ(DecimalSeparator(), ',');
    // A stored Kmh value of 2 reads as knots and Metres false reads as feet. The file type comes
    // back upper-cased, so .tkn becomes .TKN.
    EXPECT_EQ(model->UnitsOfMeasurement.SpeedUnit, SpeedKnots);
    EXPECT_EQ(model->UnitsOfMeasurement.DistanceUnit, DistanceFeet);
    EXPECT_EQ(model->Options.FileType, QStringLiteral(".TKN"));
    EXPECT_EQ(model->Options.WideScreen, 1);
    EXPECT_TRUE(s.TelemetryMode);
    // Section \Maths Channel\2 fills index 1. With the ROC formula stored there, that channel's
    // RateOfChange reads 1 while index 0 keeps 0.
    EXPECT_EQ(model->MathsData.Formula[1], QStringLiteral("ROC(Speed)"));
    EXPECT_EQ(model->MathsData.RateOfChange[1], 1);
    EXPECT_EQ(model->MathsData.RateOfChange[0], 0);
    // Memory store section 3 likewise fills index 2.
    EXPECT_EQ(model->MemoryStores[2].Name, QStringLiteral("Peak"));
    EXPECT_DOUBLE_EQ(model->MemoryStores[2].Value, 12.5);
}

TEST_F(MainSettings, UnknownLanguageAndUnusableSeparatorFallBack)
{
    TRegistryRoutines::ReadWriteInteger(Sections::Options, u"Language", true, RegWrite, 7);
    auto model = Model();
    // A digit cannot act as the separator, so '5' is refused and '.' stays.
    const TMainStartupSettings s =
        ReadMainStartupSettings(*model, EditionLayoutFor(0), QLatin1Char('5'));
    EXPECT_EQ(Language(), 1);
    EXPECT_EQ(model->Options.Language, 0);
    EXPECT_EQ(s.DecimalSeparator, '.');
}

// A damaged speed unit must not leave the menu ticking one unit while the conversions and the
// unit labels act as another: anything but mph, km/h or knots starts in km/h.
TEST_F(MainSettings, UnknownSpeedUnitFallsBackToKmh)
{
    // Stored 0 gives mph and 2 gives knots. Stored 3, -1 and 256 all give km/h, the unit that the
    // default value 1 stands for in the first test.
    const struct {
        int stored;
        int expected;
    } cases[] = {
        {0, SpeedMph}, {2, SpeedKnots}, {3, SpeedKmh}, {-1, SpeedKmh}, {256, SpeedKmh},
    };
    for (const auto &c : cases) {
        // Each case overwrites the one value and builds its own model, so no case depends on the
        // one before it.
        TRegistryRoutines::ReadWriteInteger(Sections::VelocityUnit, u"Kmh", true, RegWrite,
                                            c.stored);
        auto model = Model();
        ReadMainStartupSettings(*model, EditionLayoutFor(0), QChar());
        EXPECT_EQ(int(model->UnitsOfMeasurement.SpeedUnit), c.expected) << "stored " << c.stored;
    }
}

TEST_F(MainSettings, TrimmedEditionsLeaveMathsChannelsAndDiskLoggingAlone)
{
    // The store and the model both switch to the edition-1 title before the reads.
    SettingsStore::SetApplicationTitle(QStringLiteral("Tarvik Tools"));
    auto model = Model("Tarvik Tools");
    TMainStartupSettings s = ReadMainStartupSettings(*model, EditionLayoutFor(1), QChar());
    ReadLaterStartupSettings(*model, EditionLayoutFor(1), s);
    // Disk logging stays 0 and no maths-channel section is created, whereas the full edition
    // writes these defaults.
    EXPECT_EQ(model->Options.DiskLoggingOption, 0);
    EXPECT_FALSE(SettingsStore::SectionExists(u"\\Maths Channel\\1"));
    // Edition 1 neither starts in live mode nor writes the Real Time Mode value.
    EXPECT_FALSE(ReadStartInLiveMode(EditionLayoutFor(1), false));
    EXPECT_FALSE(SettingsStore::Read(Sections::Options, u"Real Time Mode").Kind ==
                 TSettingKind::Integer);
}

TEST_F(MainSettings, StartModeFollowsArgumentsThenTheStoredMode)
{
    const TEditionLayout full = EditionLayoutFor(0);
    // The first call writes the default, so the true stored on the next line overwrites it.
    EXPECT_FALSE(ReadStartInLiveMode(full, false)); // default, now written
    TRegistryRoutines::ReadWriteBool(Sections::Options, u"Real Time Mode", true, RegWrite, true);
    EXPECT_TRUE(ReadStartInLiveMode(full, false));
    // The second argument says that a file was given on the command line, and live mode is then
    // off whatever is stored.
    EXPECT_FALSE(ReadStartInLiveMode(full, true)); // a file on the command line wins
}

TEST_F(MainSettings, SplitLinesRoundTripForEveryLine)
{
    auto model = Model();
    // The test relies on 20 splits, used as Splits[1] to Splits[20], each saved as its own Split
    // section.
    ASSERT_EQ(model->Constants.NumberOfSplits, 20);
    model->SplitInfo.Splits[20].Long1 = 61.25;
    model->SplitInfo.Splits[1].Lat2 = -3.5;
    model->SplitInfo.StartFinish.Lat1 = 3000.125;
    model->SplitInfo.Finish.Long2 = 7.0;
    // Passing false saves; the later call with true on a separate model loads.
    LoadSaveSplitInfo(*model, false);

    int lines = 0;
    for (int i = 1; i <= 20; ++i)
        lines +=
            SettingsStore::SectionExists(QStringLiteral("\\Lap Timing\\SplitInfo\\Split%1").arg(i));
    EXPECT_EQ(lines, 20);
    // No Split21 section exists, so no line beyond NumberOfSplits is saved.
    EXPECT_FALSE(SettingsStore::SectionExists(u"\\Lap Timing\\SplitInfo\\Split21"));
    EXPECT_TRUE(SettingsStore::SectionExists(u"\\Lap Timing\\SplitInfo\\Start"));
    // The finish line has exactly four values: x and y for one point, and x - 10 and y - 10 for
    // the other.
    EXPECT_EQ(SettingsStore::ValueNames(u"\\Lap Timing\\SplitInfo\\Finish").size(), 4);
    // Each coordinate under its own value name (a round trip alone would not see two swapped).
    const struct {
        const char *Line, *Value;
        double Stored;
    } values[] = {{"Split20", "x", 61.25},
                  {"Split1", "y - 10", -3.5},
                  {"Start", "y", 3000.125},
                  {"Finish", "x - 10", 7.0},
                  {"Finish", "x", 0.0}};
    // Long1 is stored as x, Long2 as x - 10, Lat1 as y and Lat2 as y - 10. The -1.0 read default
    // tells a missing value apart from the 0.0 that an untouched Finish x holds.
    for (const auto &v : values)
        EXPECT_DOUBLE_EQ(TRegistryRoutines::ReadWriteFloat(
                             QStringLiteral("\\Lap Timing\\SplitInfo\\") + QLatin1String(v.Line),
                             QString::fromLatin1(v.Value), true, RegRead, -1.0),
                         v.Stored)
            << v.Line << " " << v.Value;

    // A separate model shows that the values come back from the store and not from the model that
    // saved them.
    auto fresh = Model();
    LoadSaveSplitInfo(*fresh, true);
    EXPECT_DOUBLE_EQ(fresh->SplitInfo.Splits[20].Long1, 61.25);
    EXPECT_DOUBLE_EQ(fresh->SplitInfo.Splits[1].Lat2, -3.5);
    EXPECT_DOUBLE_EQ(fresh->SplitInfo.StartFinish.Lat1, 3000.125);
    EXPECT_DOUBLE_EQ(fresh->SplitInfo.Finish.Long2, 7.0);
}

TEST_F(MainSettings, MainWindowPlacementDefaultsToTheWorkArea)
{
    const QRect work(0, 24, 1920, 1016);
    // With nothing stored, the work area's left, top and width are used, together with the passed
    // height of 165.
    EXPECT_EQ(ReadMainWindowPlacement(work, 165), (TStoredPlacement{0, 24, 1920, 165}));
    // Once written, the stored rectangle replaces those defaults.
    WriteMainWindowPlacement(QRect(100, 200, 800, 165));
    EXPECT_EQ(ReadMainWindowPlacement(work, 165), (TStoredPlacement{100, 200, 800, 165}));
}

TEST_F(MainSettings, EachWindowKeepsItsPlaceUnderItsOwnName)
{
    const QRect defaults(10, 20, 300, 200);
    const TScreenAreas none;
    // With an empty TScreenAreas the stored rectangle comes back exactly as written, negative left
    // included.
    EXPECT_EQ(ReadWindowPlacement(QStringLiteral("Graph"), defaults, none), defaults);
    // A first read stores the defaults, each as a whole number.
    for (const char16_t *key : {u"Top", u"Left", u"Width", u"Height"})
        EXPECT_EQ(SettingsStore::Read(u"\\Window Positions\\Graph", key).Kind,
                  TSettingKind::Integer);

    WriteWindowPlacement(QStringLiteral("Graph"), QRect(-50, 30, 640, 480));
    EXPECT_EQ(ReadWindowPlacement(QStringLiteral("Graph"), defaults, none),
              QRect(-50, 30, 640, 480));
    // Another name has nothing stored yet and gets the passed defaults.
    EXPECT_EQ(ReadWindowPlacement(QStringLiteral("Report Generator"), defaults, none), defaults);
    EXPECT_FALSE(SettingsStore::SectionExists(u"\\Window Positions\\Main"))
        << "the main window's place is its own";
}

// A window last closed on a monitor that is gone since opens on a screen there is; one that
// lies on a screen opens exactly where it was left.
TEST_F(MainSettings, AWindowPlaceOnNoScreenComesBackOnOne)
{
    const QRect primary(0, 24, 1920, 1056);
    const QRect second(1920, 0, 1280, 1024);
    const QRect defaults(0, 200, 800, 600);
    // A window lying on no listed screen moves to the primary's top-left with its size kept, so
    // 2500,100 becomes 0,24. One partly off is shifted in: 1500 + 640 passes 1920, giving left
    // 1920 - 640 = 1280. A height over the screen's is cut to 1056.
    const struct {
        const char *what;
        std::optional<QRect> stored;
        QList<QRect> screens;
        QRect expected;
    } cases[] = {
        {"on the second monitor",
         QRect(2500, 100, 640, 480),
         {primary, second},
         QRect(2500, 100, 640, 480)},
        {"on the second monitor, now gone",
         QRect(2500, 100, 640, 480),
         {primary},
         QRect(0, 24, 640, 480)},
        {"across both, the second gone",
         QRect(1500, 100, 640, 480),
         {primary},
         QRect(1280, 100, 640, 480)},
        {"above the top", QRect(100, -3000, 640, 480), {primary, second}, QRect(0, 24, 640, 480)},
        {"taller than the screen", QRect(100, 24, 640, 4000), {primary}, QRect(100, 24, 640, 1056)},
        {"nothing stored", std::nullopt, {primary}, defaults},
    };
    // The section is deleted on each round, so only the current case's rectangle is in the store.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SettingsStore::DeleteSection(u"\\Window Positions\\RepGen");
        if (c.stored)
            WriteWindowPlacement(QStringLiteral("RepGen"), *c.stored);
        // The second argument builds TScreenAreas from the case's screen list and the primary
        // screen.
        EXPECT_EQ(ReadWindowPlacement(QStringLiteral("RepGen"), defaults, {c.screens, primary}),
                  c.expected);
    }
}
