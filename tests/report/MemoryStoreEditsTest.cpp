// The memory-store windows' edits, and that they reach the formulas of a test run.
#include "ReportFixture.h"

#include "core/model/GlobalVariables.h"
#include "report/MemoryStoreEdits.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// ApplyMemoryStoreForms is expected to write the stores in number order and, on a value that does
// not parse, to return that store's one-based number and write no store after it.
TEST(MemoryStoreEdits, TheWindowAppliesStoresInOrderAndStopsAtABadValue)
{
    TMemoryStoreSet stores;
    TMemoryStoreForms forms;
    // The forms start as copies of the stores, so only the fields changed below differ from what
    // the window would show; forms are indexed from zero and stores from one, hence n - 1.
    for (int n = 1; n <= MemoryStoreCount; ++n)
        forms[static_cast<size_t>(n - 1)] = MemoryStoreFormOf(stores.Store(n));
    // A cleared name is expected to leave the store's own name, here "M3".
    forms[2].Name.clear();
    forms[1].Value = QStringLiteral("-1.5");
    // Start, Line and ColumnAverage are all ticked; the expected CaptureFlags is ColumnAverage
    // alone.
    forms[1].Start = forms[1].Line = true;
    forms[1].ColumnAverage = true; // wins over the others
    forms[1].Column = 4;
    forms[4].Name = QStringLiteral("Bad");
    forms[4].Value = QStringLiteral("1.2.3");
    forms[5].Name = QStringLiteral("Later");

    // 5 is the number of the store holding "1.2.3" (forms[4]); the later tests expect 0 when every
    // store was applied.
    EXPECT_EQ(ApplyMemoryStoreForms(stores, forms), 5);
    EXPECT_EQ(stores.Store(2).Value, -1.5);
    EXPECT_EQ(stores.Store(2).CaptureFlags, TMemoryStore::ColumnAverage);
    EXPECT_EQ(stores.Store(2).CapturedColumn, 4);
    EXPECT_EQ(stores.Store(3).Name, QStringLiteral("M3")) << "an empty name";
    EXPECT_EQ(stores.Store(5).Name, QStringLiteral("Bad")) << "the failing store takes its name";
    EXPECT_EQ(stores.Store(6).Name, QStringLiteral("M6")) << "later stores wait";
}

TEST(MemoryStoreEdits, ApplyKeepsTheValuesOfUntouchedStoresExact)
{
    // The window shows three decimals; a store the user did not retype keeps all of its own.
    TMemoryStoreSet stores;
    // At three decimals 0.00012 is shown as "0.000", so writing the shown text back would turn it
    // into zero.
    stores.Store(1).Value = 0.00012;
    stores.Store(3).Value = 3000.12345;
    stores.Store(4).Value = 7.25;
    TMemoryStoreForms forms;
    for (int n = 1; n <= MemoryStoreCount; ++n)
        forms[static_cast<size_t>(n - 1)] = MemoryStoreFormOf(stores.Store(n));
    ASSERT_EQ(forms[0].Value, QStringLiteral("0.000"));
    forms[1].Name = QStringLiteral("Renamed");
    // Only store 4's value is retyped; stores 1 and 3 must come back with their exact values.
    forms[3].Value = QStringLiteral("1.5");
    ASSERT_EQ(ApplyMemoryStoreForms(stores, forms), 0);
    EXPECT_EQ(stores.Store(1).Value, 0.00012);
    EXPECT_EQ(stores.Store(2).Name, QStringLiteral("Renamed"));
    EXPECT_EQ(stores.Store(3).Value, 3000.12345);
    EXPECT_EQ(stores.Store(4).Value, 1.5) << "a retyped value is taken as typed";
}

// The Memory Stores window stays open while the assign dialog, the grid's column commands and a
// loaded test change the bindings and names; Apply must not put back what the window showed
// before. Each case changes the set after the forms were made, renames another store in the
// window, and expects the changed store as the change left it.
TEST(MemoryStoreEdits, ApplyKeepsWhatChangedWhileTheWindowWasOpen)
{
    // One outside change per case: a trace label, the store to check, the change, and the name,
    // column and capture flags that store must have after Apply.
    struct TCase {
        const char *Change;
        int Store;
        std::function<void(TMemoryStoreSet &, TResultTable &)> Do;
        QString Name;
        int Column;
        int Capture;
    };
    const std::vector<TCase> cases = {
        {"assign column 4 to store 2", 2,
         [](TMemoryStoreSet &stores, TResultTable &table) {
             TAssignStoreForm f;
             f.Store = 2;
             f.Name = QStringLiteral("Brake");
             f.ValueMode = false;
             f.Column = 4;
             f.Line = true;
             f.AllLines = false;
             f.LineNumber = QStringLiteral("3");
             ApplyAssignStore(stores, table, f);
         },
         QStringLiteral("Brake"), 4, TMemoryStore::AtLine},
        {"insert a column before store 1's", 1,
         [](TMemoryStoreSet &stores, TResultTable &) { stores.ColumnInserted(2); },
         QStringLiteral("M1"), 6, TMemoryStore::AtEnd},
        {"delete store 1's column", 1,
         [](TMemoryStoreSet &stores, TResultTable &) { stores.ColumnDeleted(5); },
         QStringLiteral("M1"), -1, TMemoryStore::AtEnd},
        {"load a test whose store 1 is bound elsewhere", 1,
         [](TMemoryStoreSet &stores, TResultTable &) {
             // Writes the fields directly, as loading a test with its own bindings would.
             TMemoryStore &s = stores.Store(1);
             s.Name = QStringLiteral("Decel");
             s.CapturedColumn = 9;
             s.CaptureFlags = TMemoryStore::ColumnAverage;
         },
         QStringLiteral("Decel"), 9, TMemoryStore::ColumnAverage},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Change);
        TMemoryStoreSet stores;
        // Store 1 starts on column 5 at its end; inserting column 2 moves it to 6, and deleting
        // column 5 leaves it unbound (-1).
        stores.Store(1).CapturedColumn = 5;
        stores.Store(1).CaptureFlags = TMemoryStore::AtEnd;
        TResultTable table(10);
        TMemoryStoreForms forms;
        for (int n = 1; n <= MemoryStoreCount; ++n)
            forms[static_cast<size_t>(n - 1)] = MemoryStoreFormOf(stores.Store(n));
        // The change comes after the forms were copied, so the forms still hold the old fields of
        // the changed store.
        c.Do(stores, table);
        // forms[4] is store 5, which no case changes, so the user's own edit must still be written
        // alongside the outside change.
        forms[4].Name = QStringLiteral("Speed");
        ASSERT_EQ(ApplyMemoryStoreForms(stores, forms), 0);
        const TMemoryStore &s = stores.Store(c.Store);
        EXPECT_EQ(s.Name, c.Name);
        EXPECT_EQ(s.CapturedColumn, c.Column);
        EXPECT_EQ(s.CaptureFlags, c.Capture);
        EXPECT_EQ(stores.Store(5).Name, QStringLiteral("Speed")) << "the user's own edit";
    }
}

// What the user did change on a page is written, even over a change made meanwhile.
TEST(MemoryStoreEdits, ApplyWritesTheFieldsTheUserChangedOverAnOutsideChange)
{
    TMemoryStoreSet stores;
    stores.Store(1).CapturedColumn = 5;
    stores.Store(1).CaptureFlags = TMemoryStore::AtEnd;
    TMemoryStoreForms forms;
    for (int n = 1; n <= MemoryStoreCount; ++n)
        forms[static_cast<size_t>(n - 1)] = MemoryStoreFormOf(stores.Store(n));
    // After this the set holds column 6 and the name "Loaded", while the form still shows column 5
    // and the old name.
    stores.ColumnInserted(2); // column 5 moves to 6
    stores.Store(1).Name = QStringLiteral("Loaded");
    // Column and name differ from what the form showed, so they count as the user's edits and
    // overwrite the outside change.
    forms[0].Column = 8;
    forms[0].Name = QStringLiteral("Mine");
    ASSERT_EQ(ApplyMemoryStoreForms(stores, forms), 0);
    EXPECT_EQ(stores.Store(1).CapturedColumn, 8);
    EXPECT_EQ(stores.Store(1).Name, QStringLiteral("Mine"));
    EXPECT_EQ(stores.Store(1).CaptureFlags, TMemoryStore::AtEnd) << "the boxes were not touched";

    // Now the boxes differ from the first copy, so AtStart is written over the ColumnAverage set
    // outside.
    forms[0].Start = true;
    forms[0].End = false;
    stores.Store(1).CaptureFlags = TMemoryStore::ColumnAverage;
    ASSERT_EQ(ApplyMemoryStoreForms(stores, forms), 0);
    EXPECT_EQ(stores.Store(1).CaptureFlags, TMemoryStore::AtStart);
}

TEST(MemoryStoreEdits, AssigningAColumnOrAValue)
{
    TMemoryStoreSet stores;
    TResultTable table(10);
    TAssignStoreForm column;
    column.Store = 2;
    column.Name = QStringLiteral("Brake");
    column.ValueMode = false;
    column.Column = 4;
    column.Line = true;
    column.AllLines = false;
    column.LineNumber = QStringLiteral("3");
    // In column mode a single line (AllLines false, LineNumber "3") gives AtLine with LineNumber
    // 3, and the value stays 0.0.
    ApplyAssignStore(stores, table, column);
    const TMemoryStore &s = stores.Store(2);
    EXPECT_EQ(s.CapturedColumn, 4);
    EXPECT_EQ(s.CaptureFlags, TMemoryStore::AtLine);
    EXPECT_EQ(s.LineNumber, 3);
    EXPECT_EQ(s.Value, 0.0);

    // The same form with ColumnAverage ticked switches the store to ColumnAverage and also turns
    // on ColAvg for table column 4.
    column.ColumnAverage = true;
    ApplyAssignStore(stores, table, column);
    EXPECT_EQ(s.CaptureFlags, TMemoryStore::ColumnAverage);
    EXPECT_TRUE(table.Columns[4].ColAvg) << "the column shows its average from now on";

    // A value form with every other field left at its default unbinds the store (column -1, no
    // flags) and takes the value.
    TAssignStoreForm value;
    value.Store = 2;
    value.Value = 12.25;
    ApplyAssignStore(stores, table, value);
    EXPECT_EQ(s.CapturedColumn, -1);
    EXPECT_EQ(s.CaptureFlags, 0);
    EXPECT_EQ(s.Value, 12.25);
    EXPECT_TRUE(s.Name.isEmpty()) << "the assign dialog keeps an empty name";
    // Square brackets in a store name become parentheses.
    EXPECT_EQ(MemoryStoreNameText(QStringLiteral("a[1]")), QStringLiteral("a(1)"));
}

TEST(MemoryStoreEdits, EditsOfTheModelsStoresReachTheFormulasOfATestRun)
{
    // The program's stores are the data model's records; the engine reads them as M1..M10.
    TGlobalVariablesSetup setup;
    setup.CPUMeasureMilliseconds = 0;
    TGlobalVariables model(setup);
    // The set is built over the model's own records, so Apply writes into model.MemoryStores.
    TMemoryStoreSet stores(model.MemoryStores);
    TMemoryStoreForms forms;
    for (int n = 1; n <= MemoryStoreCount; ++n)
        forms[static_cast<size_t>(n - 1)] = MemoryStoreFormOf(stores.Store(n));
    forms[0].Value = QStringLiteral("2.5");
    ASSERT_EQ(ApplyMemoryStoreForms(stores, forms), 0);
    EXPECT_EQ(model.MemoryStores[0].Value, 2.5);

    TTestConditions conditions;
    TReportEngine engine(conditions, stores, 100);
    // The model's formula identifiers let the maths formula name M1.
    engine.Env.FormulaIdentifiers = TGlobalVariables::BuildFormulaIdentifiers(0);
    engine.Env.Maths[0].Formula = QStringLiteral("M1*2");
    // One timed test of 0.5 s from the first sample; the 20 samples at 10 per second give 2 s of
    // data.
    conditions.StartImmediately = true;
    conditions.EndTimeOn = true;
    conditions.EndTime = 0.5;
    // Column 0 shows maths channel 1, whose formula is M1*2.
    engine.Table.Columns[0].ColType = 17; // maths channel 1
    TReportFeed feed(engine);
    TVectorSource source(SpeedRun(std::vector<double>(20, 10.0), 10), 10);
    feed.Start();
    feed.ScanFile(source);
    EXPECT_EQ(static_cast<double>(engine.MathsVariables[61]), 2.5);
    const QStringList rows = engine.ResultRowTexts();
    ASSERT_FALSE(rows.isEmpty());
    // The last result row is expected to hold 2.5 * 2 written with two decimals.
    EXPECT_EQ(rows.last(), QStringLiteral("5.00")) << rows.join('\n').toStdString();
}
