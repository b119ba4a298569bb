// The column set-up: the type list, labels and exclusive statistics, what each type allows, and
// applying a choice to a column of a run's grid.
#include "ReportFixture.h"

#include "report/ColumnSetup.h"
#include "report/ResultGrid.h"

#include <gtest/gtest.h>

namespace
{
// Shared set-up: a source with speed and distance units and one extra channel, speed columns in
// slots 2 and 6, and a named store 4. List builds the type list from all three each time it is
// called.
struct TSetupRig {
    TTestConditions Conditions;
    TMemoryStoreSet Stores;
    TColumnTypeSource Source;
    TSetupRig()
    {
        Source.SpeedUnit = QStringLiteral("km/h");
        Source.DistanceUnit = QStringLiteral("metres");
        Source.Channels = {{2, QStringLiteral("Oil"), QStringLiteral("degC")}};
        // Slot 6 is listed as speed column 7, code 207, and lies after slot 2 in the list.
        Conditions.SpeedColumns[2] = {0, 0, 60, -1, 0, QStringLiteral("0-60"), true, false};
        Conditions.SpeedColumns[6] = {0, 0, 100, -1, 0, QStringLiteral("0-100"), true, false};
        // Store 4 appears as "MS:04 - Peak" with code 1004.
        Stores.Store(4).Name = QStringLiteral("Peak");
    }
    std::vector<TColumnTypeEntry> List() const
    {
        return ColumnTypeList(Source, Conditions, Stores);
    }
    // Finds the position of a code in a newly built list, or returns -1 when the list does not
    // offer it.
    int IndexOf(int code) const
    {
        const auto list = List();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].Code == code)
                return static_cast<int>(i);
        return -1;
    }
};
} // namespace

// The size is 43 fixed entries, one extra channel, two speed columns in use and ten stores. Units
// come from the source, with metres shown as m. Stores start at index 46, so store 4 sits at 49.
TEST(ColumnSetup, TheTypeListNamesUnitsChannelsSpeedColumnsAndStores)
{
    TSetupRig rig;
    const auto list = rig.List();
    ASSERT_EQ(list.size(), 43u + 1 + 2 + 10);
    EXPECT_EQ(list[2].Text, QStringLiteral("Dist(m)"));
    EXPECT_EQ(list[4].Text, QStringLiteral("Speed(km/h)"));
    EXPECT_EQ(list[19].Text, QStringLiteral("maths channel3"));
    EXPECT_EQ(list[43].Text, QStringLiteral("YB - Oil (degC)"));
    EXPECT_EQ(list[43].Code, 44);
    // Speed column 7 is the second one in use, yet keeps its own number.
    EXPECT_EQ(list[45].Text, QStringLiteral("0-100"));
    EXPECT_EQ(list[45].Code, 207);
    EXPECT_EQ(list[49].Text, QStringLiteral("MS:04 - Peak"));
    EXPECT_EQ(list[49].Code, 1004);
}

// In live mode the extra channels come from LiveChannels, and each entry's code follows its third
// field: 32 gives 43, 34 gives 45, 12 gives 112 and 18 gives 118. An empty unit still prints empty
// brackets.
TEST(ColumnSetup, LiveChannelsComeFromTheLoggersList)
{
    TSetupRig rig;
    rig.Source.Live = true;
    // The second CAN slot is logged but not streamed: Oil keeps the third stream slot.
    rig.Source.LiveChannels = {{QStringLiteral("Water"), QStringLiteral("degC"), 32},
                               {QStringLiteral("Oil"), QStringLiteral("degC"), 34},
                               {QStringLiteral("Analog 1"), QStringLiteral("V"), 12},
                               {QStringLiteral("Yaw Rate"), QString(), 18}};
    const auto list = rig.List();
    // The four live channels replace the file channel Oil from the rig.
    ASSERT_EQ(list.size(), 43u + 4 + 2 + 10) << "the file's channels are not offered live";
    EXPECT_EQ(list[43].Text, QStringLiteral("Water (degC)"));
    EXPECT_EQ(list[43].Code, 43);
    EXPECT_EQ(list[44].Code, 45) << "a CAN channel reads its own stream slot";
    EXPECT_EQ(list[45].Code, 112) << "an input of the logger keeps its slot";
    EXPECT_EQ(list[46].Text, QStringLiteral("Yaw Rate ()"));
    EXPECT_EQ(list[46].Code, 118) << "never a CAN channel's slot";
}

// Choosing an entry replaces the label with that entry's text, and entry 0 leaves it empty; after
// these choices Modified is set.
TEST(ColumnSetup, ChoosingATypeSetsTheLabel)
{
    TSetupRig rig;
    TColumnData column;
    TColumnSetup setup(rig.List(), column, QStringLiteral("old"));
    setup.ChooseEntry(4);
    EXPECT_EQ(setup.Label, QStringLiteral("Speed(km/h)"));
    setup.ChooseEntry(0);
    EXPECT_TRUE(setup.Label.isEmpty());
    EXPECT_TRUE(setup.Modified);
}

// Max, Min and Delta exclude one another: choosing one clears the other and moves the label
// suffix. ColAvg combines with the others and adds no suffix.
TEST(ColumnSetup, ExclusiveStatisticsMoveTheirSuffix)
{
    TSetupRig rig;
    TColumnData column;
    TColumnSetup setup(rig.List(), column, QString());
    setup.ChooseEntry(4);
    setup.SetStat(TColumnSetup::Max, true);
    EXPECT_EQ(setup.Label, QStringLiteral("Speed(km/h)(Max)"));
    EXPECT_FALSE(setup.Availability().Stat[TColumnSetup::Min]) << "one at a time";
    setup.SetStat(TColumnSetup::Max, false);
    setup.SetStat(TColumnSetup::Min, true);
    EXPECT_EQ(setup.Label, QStringLiteral("Speed(km/h)(Min)"));
    EXPECT_FALSE(setup.Stat(TColumnSetup::Max));
    // With ColAvg set, the label below still carries only the Delta suffix.
    setup.SetStat(TColumnSetup::ColAvg, true);
    EXPECT_TRUE(setup.Availability().Stat[TColumnSetup::StdDev]) << "averages combine freely";
    setup.SetStat(TColumnSetup::Delta, true); // another exclusive one replaces the minimum
    EXPECT_EQ(setup.Label, QStringLiteral("Speed(km/h)(Delta)"));
    EXPECT_FALSE(setup.Stat(TColumnSetup::Min));
}

// For each code, exactly the listed statistics are offered, and Scaling says whether a multiplier
// and offset are offered.
TEST(ColumnSetup, WhatEachKindOfTypeAllows)
{
    TSetupRig rig;
    struct Case {
        int Code;
        std::vector<TColumnSetup::TStat> Allowed;
        bool Scaling;
    };
    using S = TColumnSetup;
    const Case cases[] = {
        {4,
         {S::Max, S::Min, S::AvgStart, S::AvgBetween, S::MaxBetween, S::MinBetween, S::Delta,
          S::ColAvg, S::StdDev},
         true},
        {1, {S::Delta, S::ColAvg, S::StdDev}, false},
        {2, {S::Delta, S::ColAvg, S::StdDev}, true},
        {3, {}, false},
        {31, {}, false},
        {207, {S::ColAvg, S::StdDev}, true},
        // The values of a whole test have no samples to take a maximum or average over; the
        // trigger event time is written unscaled.
        {13, {S::Delta, S::ColAvg, S::StdDev}, true},
        {14, {S::Delta, S::ColAvg, S::StdDev}, true},
        {16, {S::Delta, S::ColAvg, S::StdDev}, false},
        {25, {S::Delta, S::ColAvg, S::StdDev}, true},
        {26, {S::Delta, S::ColAvg, S::StdDev}, true},
        {27, {S::Delta, S::ColAvg, S::StdDev}, true},
        {1004, {S::ColAvg, S::StdDev}, false},
        {44,
         {S::Max, S::Min, S::AvgStart, S::AvgBetween, S::MaxBetween, S::MinBetween, S::Delta,
          S::ColAvg, S::StdDev},
         true},
    };
    // A column of this code must open with the matching entry selected, which is checked first so
    // that the availability below belongs to the right type.
    for (const Case &k : cases) {
        TColumnData column;
        column.ColType = k.Code;
        TColumnSetup setup(rig.List(), column, QString());
        ASSERT_EQ(setup.Entries()[static_cast<size_t>(setup.Entry())].Code, k.Code);
        const TColumnSetup::TAvailability a = setup.Availability();
        // Every statistic index up to StatCount is checked, so a statistic offered outside the
        // list fails as well.
        for (int s = 0; s < TColumnSetup::StatCount; ++s) {
            const bool allowed =
                std::find(k.Allowed.begin(), k.Allowed.end(), s) != k.Allowed.end();
            EXPECT_EQ(a.Stat[static_cast<size_t>(s)], allowed) << k.Code << " stat " << s;
        }
        EXPECT_EQ(a.Scaling, k.Scaling) << k.Code;
    }
}

// A column stored with a statistic its type cannot show loses it on the next OK, and keeps the
// ones it can.
TEST(ColumnSetup, OkDropsAStoredStatisticTheTypeCannotShow)
{
    TSetupRig rig;
    // For these codes Max is not offered: Apply clears it, while ColAvg, which is offered, stays
    // set.
    for (int code : {13, 16, 27}) {
        SCOPED_TRACE(code);
        TColumnData column;
        column.ColType = code;
        column.Max = true;
        column.ColAvg = true;
        TColumnSetup setup(rig.List(), column, QStringLiteral("Vmax(Max)"));
        ASSERT_TRUE(setup.Apply(column, rig.Conditions));
        EXPECT_FALSE(column.Max);
        EXPECT_TRUE(column.ColAvg);
    }
}

// Apply writes the type, caption and statistics, and then parses Multiplier and Offset. An empty
// multiplier makes it return false after the type has been written, and the old multiplier of 2 is
// left in place.
TEST(ColumnSetup, ApplyingSetsTheColumnAndStopsAtABadMultiplier)
{
    TSetupRig rig;
    TColumnData column;
    TColumnSetup setup(rig.List(), column, QString());
    setup.ChooseEntry(rig.IndexOf(207));
    setup.SetStat(TColumnSetup::ColAvg, true);
    setup.Multiplier = QStringLiteral("2");
    setup.Offset = QStringLiteral("-0.5");
    ASSERT_TRUE(setup.Apply(column, rig.Conditions));
    EXPECT_EQ(column.ColType, 207);
    EXPECT_EQ(column.Caption, QStringLiteral("0-100"));
    EXPECT_TRUE(column.ColAvg);
    EXPECT_EQ(column.Multiplier, 2.0);
    EXPECT_EQ(column.Offset, -0.5);
    // Reopened, the same entry is selected.
    TColumnSetup again(rig.List(), column, column.Caption);
    EXPECT_EQ(again.Entry(), rig.IndexOf(207));

    setup.ChooseEntry(4);
    setup.Multiplier.clear();
    EXPECT_FALSE(setup.Apply(column, rig.Conditions));
    EXPECT_EQ(column.ColType, 4) << "the type is taken before the numbers";
    EXPECT_EQ(column.Multiplier, 2.0);
}

TEST(ColumnSetup, OkWithoutEditingKeepsMultiplierAndOffsetExact)
{
    // The dialog shows six decimals; a scale or offset finer than that must survive an OK.
    struct Case {
        double Multiplier;
        double Offset;
    };
    // Each value needs more digits than six decimals show: 1/3.6 is 0.2777..., and 4e-7 would show
    // as 0.000000.
    const Case cases[] = {{1.0 / 3.6, 4e-7}, {-0.1234567, 1.0 / 3.6}, {2.5e-9, -0.1234567}};
    TSetupRig rig;
    for (const Case &k : cases) {
        TColumnData column;
        column.ColType = 12;
        column.Multiplier = k.Multiplier;
        column.Offset = k.Offset;
        // Only a statistic changes, so the untouched multiplier and offset must keep their exact
        // doubles rather than their six-decimal text.
        TColumnSetup untouched(rig.List(), column, QStringLiteral("Long acc"));
        untouched.SetStat(TColumnSetup::ColAvg, true);
        ASSERT_TRUE(untouched.Apply(column, rig.Conditions));
        EXPECT_EQ(column.Multiplier, k.Multiplier) << k.Multiplier;
        EXPECT_EQ(column.Offset, k.Offset) << k.Offset;

        // What is typed is stored, and the other value stays as it was.
        TColumnSetup typed(rig.List(), column, QStringLiteral("Long acc"));
        typed.Multiplier = QStringLiteral("2.5");
        ASSERT_TRUE(typed.Apply(column, rig.Conditions));
        EXPECT_EQ(column.Multiplier, 2.5);
        EXPECT_EQ(column.Offset, k.Offset) << k.Offset;
    }

    // Choosing another type starts from 1 and 0, even when the old text is typed back.
    TColumnData column;
    column.ColType = 12;
    column.Multiplier = 1.0 / 3.6;
    column.Offset = 4e-7;
    TColumnSetup setup(rig.List(), column, QString());
    // The six-decimal text shown for 1/3.6, which is typed back below.
    const QString shownMultiplier = setup.Multiplier;
    setup.ChooseEntry(4);
    ASSERT_TRUE(setup.Apply(column, rig.Conditions));
    EXPECT_EQ(column.Multiplier, 1.0);
    EXPECT_EQ(column.Offset, 0.0);
    // Once the type has changed, the shown text is parsed like any typed text, so 1/3.6 comes back
    // rounded to 0.277778.
    setup.Multiplier = shownMultiplier;
    ASSERT_TRUE(setup.Apply(column, rig.Conditions));
    EXPECT_EQ(column.Multiplier, 0.277778);
}

// A column's type may be missing from the list: an extra channel the loaded file has no
// samples for, a speed column not in use, a live channel while a file is loaded. OK without a
// choice leaves such a column as it was, instead of blanking it under its old label.
TEST(ColumnSetup, OkKeepsATypeTheListDoesNotOffer)
{
    struct Case {
        const char *Name;
        int Code;
        bool Max, Delta, ColAvg, StdDev;
    };
    const Case cases[] = {
        {"extra channel without samples", 45, true, false, true, false},
        {"speed column not in use", 202, false, false, true, true},
        {"live channel in file mode", 112, false, true, false, true},
    };
    TSetupRig rig;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Name);
        TColumnData column;
        column.ColType = k.Code;
        column.Max = k.Max;
        column.Delta = k.Delta;
        column.ColAvg = k.ColAvg;
        column.StdDev = k.StdDev;
        column.Multiplier = 2.0;
        column.Offset = -1.0;
        column.Caption = QStringLiteral("YC - Pressure (bar)(Max)");
        // The caption is passed as the current label and no entry is chosen, so Apply must keep
        // every field, including statistics that a listed type might drop.
        TColumnSetup untouched(rig.List(), column, column.Caption);
        ASSERT_TRUE(untouched.Apply(column, rig.Conditions));
        EXPECT_EQ(column.ColType, k.Code);
        EXPECT_EQ(column.Max, k.Max);
        EXPECT_EQ(column.Delta, k.Delta);
        EXPECT_EQ(column.ColAvg, k.ColAvg);
        EXPECT_EQ(column.StdDev, k.StdDev);
        EXPECT_EQ(column.Multiplier, 2.0);
        EXPECT_EQ(column.Offset, -1.0);
        EXPECT_EQ(column.Caption, QStringLiteral("YC - Pressure (bar)(Max)"));
    }
}

// A user text column (entry 31) with AutoSaveName set. Apply replaces the last part of the
// autosave base name with the label, keeps the directory, and ORs 8 into the chosen flags.
TEST(ColumnSetup, AUserTextColumnCanNameTheAutosaveFile)
{
    TSetupRig rig;
    rig.Conditions.AutoSave.BaseName = QStringLiteral("/data/results/old");
    TColumnData column;
    TColumnSetup setup(rig.List(), column, QString());
    setup.ChooseEntry(31);
    setup.Label = QStringLiteral("Track day");
    setup.AutoSaveName = true;
    setup.UserTextFlags = 2;
    ASSERT_TRUE(setup.Apply(column, rig.Conditions));
    EXPECT_EQ(rig.Conditions.AutoSave.BaseName, QStringLiteral("/data/results/Track day"));
    EXPECT_EQ(column.UserTextFlags, 2 | 8);
}

// Uses the full report fixture: a speed-to-speed 0 to 100 test scanned over a ramp, then column 5
// is set to entry 24 through the grid.
TEST(ColumnSetup, AUseBoxColumnIsNarrowAndBoxesTheTestsWrittenSoFar)
{
    TReportRig rig;
    rig.SetColumns({ColLabel, ColRun, ColTime});
    TTestConditions &c = rig.Conditions;
    SpeedToSpeed(c, 0, 100);
    rig.ScanSpeeds(Ramp(0, 110, 4, 5, 5), 10);
    TResultGrid grid(rig.Engine);
    TColumnData &col = rig.Engine.Table.Columns[5];
    // Entry 24 comes before any source channel, so an empty source still offers it.
    TColumnSetup setup(ColumnTypeList({}, c, rig.Stores), col, QString());
    setup.ChooseEntry(24);
    ASSERT_TRUE(grid.ApplyColumnSetup(5, setup, c, 40));
    EXPECT_EQ(grid.Widths[5], 24);
    EXPECT_EQ(rig.Engine.Table.Text(5, 0), QStringLiteral("use"));
    // Row 0 is the heading. From row 1 on, each use box must sit on a test end row and be checked,
    // and exactly one is expected.
    int boxes = 0;
    for (int r = 1; r < rig.Engine.Table.RowCount(); ++r) {
        if (rig.Engine.Table.Cell(5, r).Kind != TCellKind::UseBox)
            continue;
        ++boxes;
        EXPECT_TRUE(rig.Engine.Table.Rows[static_cast<size_t>(r)].TestEndRow);
        EXPECT_TRUE(grid.UseBoxChecked(r));
    }
    EXPECT_EQ(boxes, 1);
}
