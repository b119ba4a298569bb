/*
 * Tests how the logger type picks its timing constant, both through the static TimingConstantFor
 * and through TDAXOType's setters, which refresh the stored constant on some calls only. The
 * edition tests check how an application title maps to an edition, then build a model for each
 * title after deleting the settings file and check the CRC polynomial, split count and formula
 * identifiers that edition gives. The remaining tests cover the hardware type table that USB
 * detection keys on and the monitor lookup in TConstants.
 */
#include "core/model/LoggerType.h"
#include "core/model/Constants.h"
#include "core/model/GlobalVariables.h"
#include "core/model/HardwareTypes.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>

#include "platform/SettingsStore.h"

namespace
{

// Fields follow the argument order of TimingConstantFor, with the expected constant last.
struct TimingCase {
    uint8_t family;
    uint8_t engine;
    int32_t firmware;
    int32_t unitType;
    uint8_t status;
    double expected;
};

TEST(TimingConstant, ByFamilyEngineFirmwareAndUnitType)
{
    // Families 1 and 2 give 0.0125 whatever the engine. Engine 4 on type 39 gives 0.0475 up to
    // firmware 32, or when the firmware is unknown, and 0.0422 from 33. Engine 5 adds 0.001 to
    // 0.030516 when the status flag is set on types 41 and 58. Family 10 and other engines fall
    // back to 0.025.
    const TimingCase cases[] = {
        {2, 4, 10, 39, 0, 0.0125}, // families 1 and 2 win over the engine
        {1, 5, 40, 41, 1, 0.0125},  {0, 2, -1, 0, 0, 0.054},
        {0, 4, 32, 39, 0, 0.0475},  {0, 4, 33, 39, 0, 0.0422},
        {0, 4, -1, 39, 0, 0.0475}, // unknown firmware counts as old
        {0, 5, 0, 41, 1, 0.031516}, {0, 5, 0, 58, 1, 0.031516},
        {0, 5, 0, 40, 1, 0.030516}, // status flag only counts on types 41 and 58
        {0, 5, 0, 41, 0, 0.030516}, {0, 6, 0, 48, 0, 0.041502},
        {0, 0, 0, 0, 0, 0.025},     {0, 1, 0, 0, 0, 0.025},
        {0, 3, 0, 34, 0, 0.025},    {10, 3, 0, 34, 0, 0.025},
    };
    for (const TimingCase &c : cases) {
        EXPECT_DOUBLE_EQ(
            TDAXOType::TimingConstantFor(c.family, c.engine, c.firmware, c.unitType, c.status),
            c.expected)
            << "family " << int(c.family) << " engine " << int(c.engine) << " firmware "
            << c.firmware << " unit " << c.unitType << " status " << int(c.status);
    }
}

// The constant follows the setters: which setter refreshes it depends on the unit type.
TEST(TimingConstant, FollowsTheSettersThatCanChangeIt)
{
    TDAXOType type;
    // A new TDAXOType holds the fallback constant before any setter runs.
    EXPECT_DOUBLE_EQ(type.TimingConstant, 0.025);

    type.SetUnitType(39);
    type.SetGPSEngine(4);
    EXPECT_DOUBLE_EQ(type.TimingConstant, 0.0475);
    type.SetFirmwareRevision(33);
    EXPECT_DOUBLE_EQ(type.TimingConstant, 0.0422);

    // On a unit type without firmware dependence the revision is stored but not applied yet.
    type.SetUnitType(2);
    type.SetFirmwareRevision(10);
    EXPECT_DOUBLE_EQ(type.TimingConstant, 0.0422);
    type.UpdateTimingConstant();
    EXPECT_DOUBLE_EQ(type.TimingConstant, 0.0475);

    type.SetUnitType(41);
    type.SetGPSEngine(5);
    EXPECT_DOUBLE_EQ(type.TimingConstant, 0.030516);
    type.SetStatusFlag(1);
    EXPECT_DOUBLE_EQ(type.TimingConstant, 0.031516);

    // Changing the family refreshes the constant, and family 2 overrides engine 5.
    type.SetLoggerFamily(2);
    EXPECT_DOUBLE_EQ(type.TimingConstant, 0.0125);
}

TEST(Edition, FromApplicationTitle)
{
    // "Tarvik Veloran NESK" giving 1 and "Veloran Pro" giving 2 show that Tarvik is checked before
    // Veloran, and Veloran before Pro.
    const std::pair<const char *, int> cases[] = {
        {"DAXO Tools", 0},
        {"Tarvik Tools", 1},
        {"Veloran Tools", 2},
        {"NESK QOR Tools", 3},
        {"DAXO Pro Tools", 4},
        {"Veloran Pro", 2}, // first match wins
        {"Tarvik Veloran NESK", 1},
        {"tarvik tools", 0},  // case-sensitive
        {"DAXO Products", 4}, // a word containing "Pro" counts
        {"", 0},
    };
    for (auto [title, edition] : cases)
        EXPECT_EQ(TConstants::EditionFromTitle(QString::fromLatin1(title)), edition) << title;
}

TEST(Edition, DecidesPolynomialSplitsAndFormulaNames)
{
    struct Case {
        const char *title;
        int edition;
        int32_t polynomial;
        int splits;
        qsizetype identifiers;
        const char *last;
    };
    // Editions 1 and 4 take the alternate CRC polynomial, 6 splits and 61 identifiers ending in
    // ZF. Editions 0 and 3 take 20 splits and 71 identifiers ending in M10. RecordPolynomial is
    // the same for every edition.
    const Case cases[] = {
        {"DAXO Tools", 0, 0x1021, 20, 71, "M10"},
        {"Tarvik Tools", 1, AlternateCRCPolynomial, 6, 61, "ZF"},
        {"Veloran Tools", 2, 0x1021, 6, 61, "ZF"},
        {"NESK Tools", 3, 0x1021, 20, 71, "M10"},
        {"DAXO Pro", 4, AlternateCRCPolynomial, 6, 61, "ZF"},
    };
    for (const Case &c : cases) {
        // The split count is saved in the settings, so without this removal one case's count would
        // be read back by the next.
        QFile::remove(SettingsStore::FilePath());
        TGlobalVariablesSetup setup;
        setup.ApplicationTitle = QString::fromLatin1(c.title);
        setup.CPUMeasureMilliseconds = 0;
        TGlobalVariables model(setup);
        EXPECT_EQ(model.Constants.Edition, c.edition) << c.title;
        EXPECT_EQ(model.Constants.CRCPolynomial, c.polynomial) << c.title;
        EXPECT_EQ(model.Constants.RecordPolynomial, AlternateCRCPolynomial) << c.title;
        EXPECT_EQ(model.Constants.NumberOfSplits, c.splits) << c.title;
        EXPECT_EQ(model.SplitInfo.Splits.size(), size_t(c.splits + 1)) << c.title;
        EXPECT_EQ(model.MathsData.FormulaIdentifiers.size(), c.identifiers) << c.title;
        EXPECT_EQ(model.MathsData.FormulaIdentifiers.last(), c.last) << c.title;
    }
}

// With 71 names and M1 at 61, the entries M1 to M10 fill positions 61 to 70. The list has no H or
// P, and S appears only once.
TEST(Edition, FormulaIdentifiersInOrder)
{
    const QStringList names = TGlobalVariables::BuildFormulaIdentifiers(0);
    ASSERT_EQ(names.size(), FormulaIdentifierCount);
    EXPECT_EQ(names.mid(0, 8).join(','), "A,B,C,D,E,F,G,I");
    EXPECT_EQ(names.mid(15, 14).join(','), "R,RA,RB,RC,RD,RE,T,PI,U,S,V,W,X,Y");
    EXPECT_EQ(names.indexOf("YA"), 29);
    EXPECT_EQ(names.indexOf("ZA"), 55);
    EXPECT_EQ(names.indexOf("M1"), 61);
    EXPECT_FALSE(names.contains("H"));
    EXPECT_FALSE(names.contains("P"));
    EXPECT_EQ(names.count("S"), 1);
}

// USB detection knows a logger by the first eight characters of its row's name (blanks as
// "_"), so every USB logger row needs a key of its own.
TEST(HardwareTypes, EveryCodeHasARowAndUSBLoggersHaveDistinctKeys)
{
    // Codes outside 0..HardwareTypeCount-1 give a row with an empty name rather than failing.
    EXPECT_TRUE(HardwareType(HardwareTypeCount).Name.isEmpty());
    EXPECT_TRUE(HardwareType(-1).Name.isEmpty());
    EXPECT_FALSE(IsUSBLogger(-1));
    QSet<QString> keys;
    int usbRows = 0;
    for (int code = 0; code < HardwareTypeCount; ++code) {
        const TModuleData &row = HardwareType(code);
        EXPECT_FALSE(row.Name.isEmpty()) << code;
        if (!IsUSBLogger(code))
            continue;
        ++usbRows;
        // A key must have exactly 8 characters, so every USB logger name needs at least 8.
        const QString key = row.Name.left(8).replace(' ', '_');
        EXPECT_EQ(key.size(), 8) << code;
        EXPECT_FALSE(keys.contains(key)) << code << " " << key.toStdString();
        keys.insert(key);
    }
    EXPECT_GT(usbRows, 0);
}

// With no monitors captured, GetMonitorInfo returns false and clears the record. Once monitors
// exist, index 2 (past the last) and -1 both return the first monitor.
TEST(Constants, MonitorIndexBeyondTheCapturedOnesGivesMonitorZero)
{
    TConstants constants;
    TMonitorRecord info;
    info.DeviceName = "stale";
    EXPECT_FALSE(constants.GetMonitorInfo(0, info));
    EXPECT_TRUE(info.DeviceName.isEmpty());

    TMonitorRecord first;
    first.DeviceName = "first";
    TMonitorRecord second;
    second.DeviceName = "second";
    constants.Monitors = {first, second};
    for (auto [index, name] : {std::pair{0, "first"}, {1, "second"}, {2, "first"}, {-1, "first"}}) {
        ASSERT_TRUE(constants.GetMonitorInfo(index, info));
        EXPECT_EQ(info.DeviceName, name) << index;
    }
}

} // namespace
