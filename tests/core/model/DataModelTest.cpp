/*
 * Tests the data model's channel and file accessors, its split handling, its startup settings and
 * the way formula values reach the evaluator, and also the copy-on-write sample array. The fixture
 * deletes the settings file and builds a fresh global model before each test, then destroys it
 * afterwards, so every fixture test starts from default settings. Tests that need another
 * application title or preset settings destroy that model and create their own. The channel tests
 * go through the model's id-and-slot accessors and check that a bad id, slot or index reads 0 and
 * leaves the stored samples alone. The SampleArray tests use no model.
 */
#include "core/model/GlobalVariables.h"
#include "core/numeric/CalcExpress.h"
#include "core/settings/RegistryRoutines.h"
#include "core/settings/SettingsSections.h"

#include <gtest/gtest.h>

#include <QFile>

#include "platform/SettingsStore.h"

#include <cmath>
#include <functional>
#include <limits>

namespace
{

class DataModel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without this, settings written by an earlier test would be read back at construction,
        // and the default checks below would depend on the order the tests run in.
        QFile::remove(SettingsStore::FilePath());
        TGlobalVariablesSetup setup;
        setup.ApplicationTitle = QStringLiteral("DAXO Tools");
        setup.CPUMeasureMilliseconds = 0;
        CreateGlobalVariables(setup);
    }
    void TearDown() override { DestroyGlobalVariables(); }

    // Dereferences the global pointer, so it is only usable between SetUp and TearDown;
    // DestroyGlobalVariables leaves that pointer null.
    TGlobalVariables &Model() { return *GlobalVariables; }
};

// Every channel class follows the same rules at the edges of its arrays; walk them all.
TEST_F(DataModel, SampleAccessorsNeverFailOutsideTheArrays)
{
    // All standard ids plus both ends of the CAN range, so the byte, single, double and CAN
    // channel classes each go through the same edge checks.
    std::vector<int> ids(TStandardChannel::Ids().begin(), TStandardChannel::Ids().end());
    ids.push_back(FirstCANChannelId);
    ids.push_back(LastCANChannelId);
    for (int id : ids) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(Model().SetChannelSampleCount(id, 1, 3));
        Model().SetChannelValue(id, 1, 0, 7);
        Model().SetChannelValue(id, 1, 2, 9);

        // Indices -1 and 3 sit just outside the 3 samples of slot 1. Slots 5 and -1 lie outside
        // the slots. Slot 2 is a valid slot that was never sized. The largest long long index must
        // also read 0. Writing 5 at each of these places must not reach the samples checked below.
        const std::pair<int, long long> outside[] = {
            {1, -1}, {1, 3}, {5, 0}, {-1, 0}, {2, 0}, {1, std::numeric_limits<long long>::max()}};
        for (auto [slot, index] : outside) {
            EXPECT_EQ(Model().GetChannelValue(id, slot, index), 0.0) << slot << "," << index;
            Model().SetChannelValue(id, slot, index, 5);
        }
        EXPECT_EQ(Model().GetChannelValue(id, 1, 0), 7.0);
        // Index 1 was never written, so it holds the 0 fill that SetChannelSampleCount left.
        EXPECT_EQ(Model().GetChannelValue(id, 1, 1), 0.0);
        EXPECT_EQ(Model().GetChannelValue(id, 1, 2), 9.0);
        EXPECT_EQ(Model().GetChannelSampleCount(id, 1), 3);
        EXPECT_EQ(Model().GetChannelSampleCount(id, 5), 0);
        EXPECT_EQ(Model().GetChannelSampleCount(id, 0), 0);
        // Sizing an invalid slot or asking for a negative count is refused.
        EXPECT_FALSE(Model().SetChannelSampleCount(id, 5, 10));
        EXPECT_FALSE(Model().SetChannelSampleCount(id, 1, -1));
        // Counts a sample count cannot hold are refused, not attempted.
        for (long long huge : {(1LL << 31), std::numeric_limits<long long>::max()})
            EXPECT_FALSE(Model().SetChannelSampleCount(id, 1, huge)) << huge;
        // None of the refused calls above changed the count from 3.
        EXPECT_EQ(Model().GetChannelSampleCount(id, 1), 3);
    }
}

TEST_F(DataModel, UnknownChannelIdsReadZeroAndWriteNothing)
{
    // None of these ids has a standard or a CAN channel. Sizing is refused, the write is dropped,
    // reads give 0, and both lookups come back empty.
    for (int id : {-1, 10, 20, 25, 30, 99, 115, 300, 333, 1000}) {
        EXPECT_FALSE(Model().SetChannelSampleCount(id, 1, 4)) << id;
        Model().SetChannelValue(id, 1, 0, 3.0);
        EXPECT_EQ(Model().GetChannelValue(id, 1, 0), 0.0) << id;
        EXPECT_EQ(Model().GetChannelSampleCount(id, 1), 0) << id;
        EXPECT_TRUE(std::holds_alternative<std::monostate>(Model().StandardChannel.Find(id)));
        EXPECT_EQ(Model().CANChannel(id), nullptr) << id;
    }
}

// GetData hands out a reference, so a bad slot (5 or -3) gets slot 0's array rather than an error.
// Slot 4 is still a valid slot with its own array.
TEST_F(DataModel, BulkDataOfABadSlotIsSlotZero)
{
    auto &speed = Model().StandardChannel.Speed;
    speed.SetSampleCount(0, 2);
    EXPECT_EQ(&speed.GetData(5), &speed.GetData(0));
    EXPECT_EQ(&speed.GetData(-3), &speed.Values[0]);
    EXPECT_EQ(&speed.GetData(4), &speed.Values[4]);
}

// The three lists together must equal the whole id table, so every standard id appears in exactly
// one element type. Each typed accessor gives null for an id of another type: Speed (4) is double,
// so SingleChannel(4) is null. Find returns a variant that is monostate when no channel exists.
TEST_F(DataModel, ChannelsHaveTheirIdAndStorageType)
{
    TStandardChannel &channels = Model().StandardChannel;
    const int byteIds[] = {0, 16, 17, 23, 100, 101, 113, 114};
    const int singleIds[] = {7, 8, 9, 18, 19, 21, 22, 102, 105};
    const int doubleIds[] = {1,   2,   3,   4,   5,   6,   24,  28,  29,
                             103, 104, 106, 107, 108, 109, 110, 111, 112};
    for (int id : byteIds)
        ASSERT_NE(channels.ByteChannel(id), nullptr) << id;
    for (int id : singleIds)
        ASSERT_NE(channels.SingleChannel(id), nullptr) << id;
    for (int id : doubleIds)
        ASSERT_NE(channels.DoubleChannel(id), nullptr) << id;
    EXPECT_EQ(std::size(byteIds) + std::size(singleIds) + std::size(doubleIds),
              TStandardChannel::Ids().size());
    for (uint16_t id : TStandardChannel::Ids()) {
        std::visit(
            [id](auto channel) {
                if constexpr (std::is_same_v<decltype(channel), std::monostate>)
                    ADD_FAILURE() << "no channel for " << id;
                else
                    EXPECT_EQ(channel->Id, id);
            },
            channels.Find(id));
    }
    EXPECT_EQ(channels.Latitude.Id, 2);
    EXPECT_EQ(channels.Longitude.Id, 3);
    EXPECT_EQ(channels.DoubleChannel(4), &channels.Speed);
    EXPECT_EQ(channels.SingleChannel(4), nullptr);
    for (int id = FirstCANChannelId; id <= LastCANChannelId; ++id)
        EXPECT_EQ(Model().CANChannel(id)->Id, id);
}

// Each case writes to its own index of a 4-sample byte array. 300 clamps to 255, -4 clamps to 0,
// 12.6 rounds to 13 and NaN is stored as 0.
TEST_F(DataModel, ByteChannelsClampValuesGivenAsDoubles)
{
    Model().SetChannelSampleCount(0, 1, 4);
    const std::pair<double, double> cases[] = {
        {300.0, 255.0}, {-4.0, 0.0}, {12.6, 13.0}, {std::nan(""), 0.0}};
    long long index = 0;
    for (auto [given, stored] : cases) {
        Model().SetChannelValue(0, 1, index, given);
        EXPECT_EQ(Model().GetChannelValue(0, 1, index), stored) << given;
        ++index;
    }
}

// Runs 1 to 4 keep their colours. Writes to runs 0, 5 and -1 are dropped, and reading those runs
// gives WhiteColour. The final checks on runs 1 and 4 show that the bad writes did not land in a
// neighbouring run.
TEST_F(DataModel, RunColourOutsideRunsOneToFourIsWhite)
{
    auto &heading = Model().StandardChannel.Heading;
    for (int run = 1; run <= 4; ++run)
        heading.SetRunColour(run, 0x0000FF00u + static_cast<uint32_t>(run));
    for (int run : {0, 5, -1}) {
        heading.SetRunColour(run, 0x123456);
        EXPECT_EQ(heading.GetRunColour(run), WhiteColour) << run;
    }
    EXPECT_EQ(heading.GetRunColour(1), 0x0000FF01u);
    EXPECT_EQ(heading.GetRunColour(4), 0x0000FF04u);
}

// Names longer than 10 characters are cut to 10 and units longer than 9 are cut to 9. A shorter
// name is stored unchanged.
TEST_F(DataModel, CANNameAndUnitsAreCut)
{
    TCANChannelData *channel = Model().CANChannel(305);
    channel->SetName("ABCDEFGHIJKL");
    channel->SetUnits("0123456789A");
    EXPECT_EQ(channel->Name, "ABCDEFGHIJ");
    EXPECT_EQ(channel->Units, "012345678");
    channel->SetName("short");
    EXPECT_EQ(channel->Name, "short");
}

// The bad slots differ on the out parameter: GetFileName leaves it as it was, while GetFileDate
// clears it. GetComments on a bad slot returns a list that keeps no appended text. The valid slot
// 1 must still hold what was set before the bad writes.
TEST_F(DataModel, FileDataOfABadSlotReadsEmpty)
{
    TFileData &files = Model().FileData;
    files.SetFileName(1, "run.kvo");
    files.SetFileDate(1, "12/12/2026");
    files.SetSampleCount(1, 500);
    files.SetLogRate(1, 20.0);
    for (int slot : {5, -1, 200}) {
        files.SetFileName(slot, "x");
        files.SetSampleCount(slot, 9);
        QString name = "untouched";
        files.GetFileName(slot, name);
        EXPECT_EQ(name, "untouched");
        QString date = "stale";
        files.GetFileDate(slot, date);
        EXPECT_TRUE(date.isEmpty());
        EXPECT_EQ(files.GetSampleCount(slot), 0);
        EXPECT_EQ(files.GetLogRate(slot), 0.0);
        EXPECT_EQ(files.GetTrackOffsetX(slot), 0.0);
        files.GetComments(slot).append("dropped");
        EXPECT_TRUE(files.GetComments(slot).isEmpty());
    }
    QString name;
    files.GetFileName(1, name);
    EXPECT_EQ(name, "run.kvo");
    EXPECT_EQ(files.GetSampleCount(1), 500);
}

// Splits holds one more entry than the split count, so 6 splits give 7 entries. Non-numeric,
// empty, fractional, negative and 256 counts are ignored without a refresh. A change to 3 triggers
// two refreshes, keeps splits 1 to 3 and their names, and stores the new count in the settings.
TEST_F(DataModel, SplitCountChangesKeepNamesOfTheRemainingSplits)
{
    int refreshes = 0;
    Model().OnRefreshSplitDisplays = [&] { ++refreshes; };
    Model().SetNumberOfSplits("6");
    auto &splits = Model().SplitInfo.Splits;
    ASSERT_EQ(splits.size(), size_t(7));
    for (int i = 1; i <= 6; ++i)
        splits[size_t(i)] = {1.0 * i, 2.0, 3.0, 4.0, QStringLiteral("Split %1").arg(i)};
    refreshes = 0;

    for (const char *bad : {"three", "", "3.5", "256", "-1"}) {
        Model().SetNumberOfSplits(bad);
        EXPECT_EQ(splits.size(), size_t(7)) << bad;
    }
    EXPECT_EQ(refreshes, 0);

    Model().SetNumberOfSplits("3");
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(Model().Constants.NumberOfSplits, 3);
    ASSERT_EQ(splits.size(), size_t(4));
    EXPECT_EQ(splits[3].Long1, 3.0);
    EXPECT_EQ(splits[3].Name, "Split 3");

    Model().SetNumberOfSplits("6");
    ASSERT_EQ(splits.size(), size_t(7));
    // Splits added back on growing start unset and unnamed; the ones dropped at 3 are not
    // restored.
    EXPECT_FALSE(splits[4].IsSet());
    EXPECT_TRUE(splits[4].Name.isEmpty());
    EXPECT_EQ(TRegistryRoutines::ReadWriteInteger(Sections::LapTiming, u"Number of Splits", false,
                                                  RegRead, -1),
              6);
}

// SplitWord sets the default names as "<word> <n>". Entry 0 stays unnamed. This title's edition
// has 6 splits, hence 7 entries.
TEST_F(DataModel, SplitsAreNamedWithTheTranslatedWord)
{
    DestroyGlobalVariables();
    TGlobalVariablesSetup setup;
    setup.ApplicationTitle = "Tarvik Tools";
    setup.CPUMeasureMilliseconds = 0;
    setup.SplitWord = "Intertemps";
    CreateGlobalVariables(setup);
    ASSERT_EQ(Model().SplitInfo.Splits.size(), size_t(7));
    EXPECT_TRUE(Model().SplitInfo.Splits[0].Name.isEmpty());
    EXPECT_EQ(Model().SplitInfo.Splits[6].Name, "Intertemps 6");
}

// Besides the defaults, construction writes each of these settings with the kind listed, which
// SettingsStore::Read reports.
TEST_F(DataModel, StartupSettingsAreCreatedWithTheirDefaults)
{
    EXPECT_EQ(Model().DeviationHeading, 0.0);
    EXPECT_EQ(Model().MaxTurnRadius, 1000.0);
    EXPECT_EQ(Model().TurnRadiusSmoothBy, 1);
    EXPECT_EQ(Model().IMUDebug, 0);
    EXPECT_EQ(Model().SplitInfo.GateWidth, 25.0);
    EXPECT_EQ(Model().InternetDetails.Address, "0.0.0.0");
    EXPECT_EQ(Model().InternetDetails.ConnectionType, 0);
    EXPECT_EQ(Model().DAXOType.LogRate, 20.0);
    EXPECT_EQ(Model().UnitsOfMeasurement.SpeedUnit, SpeedKmh);

    const struct {
        QStringView section;
        QStringView name;
        TSettingKind kind;
    } created[] = {
        {u"\\Options", u"Deviation Heading", TSettingKind::Binary},
        {u"\\Options\\Radius of Turn", u"Max Turn Radius", TSettingKind::Binary},
        {u"\\Options\\Radius of Turn", u"Smooth By", TSettingKind::Integer},
        {u"\\Options", u"IMU Debug", TSettingKind::Integer},
        {u"\\Lap Timing", u"Gate Width", TSettingKind::Binary},
        {u"\\Lap Timing", u"Number of Splits", TSettingKind::Integer},
        {u"\\Options\\Internet", u"Type", TSettingKind::Integer},
        {u"\\Options\\Internet", u"Address", TSettingKind::Text},
        {u"\\Options\\Internet", u"Port", TSettingKind::Integer},
        {u"\\Options\\Internet", u"Skip Count", TSettingKind::Integer},
    };
    for (const auto &c : created)
        EXPECT_EQ(SettingsStore::Read(c.section, c.name).Kind, c.kind)
            << c.name.toString().toStdString();
    // The department settings are never created: they stay absent unless someone adds them.
    EXPECT_FALSE(SettingsStore::SectionExists(u"\\Options\\Departments"));
}

// The values are stored before the model exists, so construction has to read them. A stored Smooth
// By of 0 comes back as 1, and a stored split count of 1000 ends up as 20. The Internet type
// written under "\options" is still found, so section names match without regard to case.
TEST_F(DataModel, StoredStartupSettingsAreRead)
{
    DestroyGlobalVariables();
    TRegistryRoutines::ReadWriteInteger(u"\\Options\\Radius of Turn", u"Smooth By", true, RegWrite,
                                        0);
    TRegistryRoutines::ReadWriteFloat(u"\\Options\\Radius of Turn", u"Max Turn Radius", true,
                                      RegWrite, 250.5);
    // Written with the other spelling of the section; read through the one the model uses.
    TRegistryRoutines::ReadWriteInteger(u"\\options\\Internet", u"Type", true, RegWrite, 2);
    TRegistryRoutines::ReadWriteInteger(u"\\Lap Timing", u"Number of Splits", true, RegWrite, 1000);
    TGlobalVariablesSetup setup;
    setup.ApplicationTitle = "NESK Tools";
    setup.CPUMeasureMilliseconds = 0;
    CreateGlobalVariables(setup);
    EXPECT_EQ(Model().TurnRadiusSmoothBy, 1);
    EXPECT_EQ(Model().MaxTurnRadius, 250.5);
    EXPECT_EQ(Model().InternetDetails.ConnectionType, 2);
    EXPECT_EQ(Model().Constants.NumberOfSplits, 20);
}

// Each read passes the opposite of the expected value as its default, so a pass proves the value
// was actually written.
TEST_F(DataModel, RealTimeModeIsStoredOnlyWhenTheSectionExists)
{
    Model().SetRealTimeMode(1);
    EXPECT_EQ(Model().RealTimeMode, 1);
    // "\Options" exists after construction, so the change is written.
    EXPECT_TRUE(TRegistryRoutines::ReadWriteBool(Sections::Options, u"Real Time Mode", false,
                                                 RegRead, false));
    Model().SetRealTimeMode(0);
    EXPECT_FALSE(TRegistryRoutines::ReadWriteBool(Sections::Options, u"Real Time Mode", false,
                                                  RegRead, true));
}

// Formulas run in extended precision; the values the callers hand over must not lose it on the
// way, and each must sit at the position of its identifier.
TEST_F(DataModel, FormulaValuesReachTheEvaluatorInFullPrecision)
{
    // The formula names ya in lower case while the identifiers are upper case, so the calculator
    // matches names without regard to case. YA is 1 + 2^-60, so (ya - 1) * 2^60 gives exactly 1
    // and the result is 6. If YA passed through a double it would become 1 and the result would be
    // 5.
    TMathsData &maths = Model().MathsData;
    TCalcExpress calc;
    calc.SetVariables(maths.FormulaIdentifiers);
    ASSERT_TRUE(calc.SetFormula("(ya - 1) * 2^60 + m10"));
    maths.FormulaValues[static_cast<size_t>(maths.FormulaIdentifiers.indexOf("YA"))] =
        1.0L + std::ldexp(1.0L, -60); // the low bit is lost in a double
    maths.FormulaValues[static_cast<size_t>(maths.FormulaIdentifiers.indexOf("M10"))] = 5.0L;
    EXPECT_EQ(calc.Calc(maths.FormulaValues), 6.0L);
}

// A second CreateGlobalVariables returns the existing model instead of building another.
// DestroyGlobalVariables clears the pointer, and calling it again with no model must be harmless.
TEST(DataModelLifetime, CreateKeepsTheOneModel)
{
    TGlobalVariablesSetup setup;
    setup.CPUMeasureMilliseconds = 0;
    TGlobalVariables *first = CreateGlobalVariables(setup);
    EXPECT_EQ(CreateGlobalVariables(setup), first);
    DestroyGlobalVariables();
    EXPECT_EQ(GlobalVariables, nullptr);
    DestroyGlobalVariables();
}

} // namespace

TEST(SampleArray, CopiesShareUntilOneSideChanges)
{
    // Each change is made to the copy; the original keeps its samples and the copy holds
    // what the change says.
    struct Case {
        const char *name;
        std::function<void(TSampleArray<double> &)> change;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"one sample", [](TSampleArray<double> &a) { a[1] = 9.0; }, {1, 9, 3, 4}},
        {"longer", [](TSampleArray<double> &a) { a.resize(6); }, {1, 2, 3, 4, 0, 0}},
        {"shorter", [](TSampleArray<double> &a) { a.resize(2); }, {1, 2}},
        {"emptied", [](TSampleArray<double> &a) { a.clear(); }, {}},
        {"refilled", [](TSampleArray<double> &a) { a.assign(2, 7.0); }, {7, 7}},
        {"appended", [](TSampleArray<double> &a) { a.push_back(5.0); }, {1, 2, 3, 4, 5}},
        {"through the vector",
         [](TSampleArray<double> &a) { a.Mutable()[0] = -1.0; },
         {-1, 2, 3, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a fresh 4-sample original, so one case's change cannot affect the
        // next.
        const TSampleArray<double> original = std::vector<double>{1, 2, 3, 4};
        TSampleArray<double> copy = original;
        ASSERT_TRUE(copy.SharesWith(original));
        c.change(copy);
        EXPECT_EQ(original, (std::vector<double>{1, 2, 3, 4}));
        EXPECT_EQ(copy, c.expected);
        EXPECT_FALSE(copy.SharesWith(original));
    }

    // Reading, and writing the value a sample already has, keep the arrays shared.
    TStandardChannelInfo_Double channel(4);
    channel.Values[1] = std::vector<double>{1, 2, 3};
    channel.Values[0] = channel.Values[1];
    EXPECT_DOUBLE_EQ(channel.GetValue(0, 2), 3.0);
    // Writing the value a sample already holds keeps the arrays shared. Writing 8 detaches slot 0
    // only, and slot 1 keeps 3.
    channel.SetValue(0, 2, 3.0);
    EXPECT_TRUE(channel.Values[0].SharesWith(channel.Values[1]));
    channel.SetValue(0, 2, 8.0);
    EXPECT_DOUBLE_EQ(channel.GetValue(1, 2), 3.0);
    EXPECT_DOUBLE_EQ(channel.GetValue(0, 2), 8.0);

    // Taking the samples out of a shared array copies them; of an unshared one moves them.
    TSampleArray<double> a = std::vector<double>{1, 2};
    const TSampleArray<double> b = a;
    // a shares with b, so Take copies the samples out and b still holds both.
    EXPECT_EQ(a.Take(), (std::vector<double>{1, 2}));
    EXPECT_EQ(b, (std::vector<double>{1, 2}));
    TSampleArray<double> c = b;
    // This write detaches c from b, so the Take below can move c's own buffer; the data pointer
    // stays the same and c is left empty.
    c[0] = 5.0;
    const double *before = c.data();
    EXPECT_EQ(c.Take().data(), before);
    EXPECT_TRUE(c.empty());
}

TEST(SampleArray, LengthenedAtOnceOrStepByStepKeepsItsSamplesAndMovesRarely)
{
    // An hour-long array sized at once, as a load sizes it: the old samples stay and the new
    // room holds the fill, shared or not.
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared);
        TSampleArray<double> a = std::vector<double>{1, 2, 3};
        TSampleArray<double> other;
        if (shared)
            other = a;
        // Growing to 400000 keeps the first three samples and fills the rest with 7. In the shared
        // case the other copy still has only its three samples.
        a.resize(400000, 7.0);
        ASSERT_EQ(a.size(), 400000u);
        const std::vector<double> &v = a.Vector();
        EXPECT_EQ(v[2], 3.0);
        EXPECT_EQ(v[3], 7.0);
        EXPECT_EQ(v[399999], 7.0);
        if (shared)
            EXPECT_EQ(other, (std::vector<double>{1, 2, 3}));
    }
    // Lengthened a sample at a time, as a growing log is: the buffer moves a few dozen times
    // in all, not at every step.
    TSampleArray<float> b;
    int moves = 0;
    const float *at = nullptr;
    // Counts how often the buffer address changes over 300000 one-sample resizes. Fewer than 64
    // moves means the capacity grows in large steps, not one sample at a time.
    for (std::size_t n = 1; n <= 300000; ++n) {
        b.resize(n, static_cast<float>(n));
        if (b.data() != at) {
            ++moves;
            at = b.data();
        }
    }
    EXPECT_LT(moves, 64);
    EXPECT_EQ(b.Vector()[299999], 300000.0f);
}
