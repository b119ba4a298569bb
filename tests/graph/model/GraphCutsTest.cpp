/*
 * Checks cutting samples out of loaded runs. CutBefore keeps the samples from the cursor on,
 * CutAfter keeps only those before the cursor, and CutBetween removes those after the start up to
 * and including the end. Each cut acts on the listed slots and on slot 0, the working copy. When a
 * cut does not fit every listed run, it returns OutsideRun and changes no slot. After a cut, run
 * time, distance and relative height run on from the kept samples, and every channel ends at the
 * slot's new count.
 */
#include "GraphModelFixture.h"

#include "core/model/ChannelCatalogue.h"
#include "graph/model/GraphCuts.h"

namespace
{
class GraphCutsTest : public GraphModelFixture
{
protected:
    // A run of n samples at 10 Hz: speed 36 km/h (10 m/s), distance and time counting up,
    // heading = the sample number, extra channel 1 one sample short of the run.
    THandRun Run(int n)
    {
        // Relative height starts at 100 so that re-basing to 0 shows. Longitudinal acceleration
        // alternates ±0.5 to show whether a cut keeps or replaces it.
        THandRun run;
        run.Time = Times(n, 10.0);
        run.Speed.assign(static_cast<size_t>(n), 36.0);
        for (int k = 0; k < n; ++k) {
            run.Distance.push_back(k * 1.0);
            run.Channels[ChHeading].push_back(k);
            run.Channels[ChRelativeHeight].push_back(100.0 + k);
            run.Channels[ChLongAccFromSpeed].push_back(k % 2 ? 0.5 : -0.5);
        }
        // Being one sample short lets ExpectEvenLengths show that a cut brings the channel to the
        // slot's count.
        run.Channels[FirstCANChannelId] = std::vector<double>(static_cast<size_t>(n - 1), 7.0);
        return run;
    }
    void Load(int mainCount, int compareCount)
    {
        // Slots 0 and 1 hold the same main run; a compare run goes into slot 2 only when
        // compareCount is positive.
        PutRun(0, Run(mainCount));
        PutRun(1, Run(mainCount));
        // Records the extra channel's shorter length in slot 1 so that it matches its data.
        Model->SetChannelSampleCount(FirstCANChannelId, 1, mainCount - 1);
        if (compareCount > 0)
            PutRun(2, Run(compareCount));
    }
    // A report section graphed as the main run: slot 1 holds samples start .. start + count - 1
    // of the working copy; the heading numbers the working copy's samples in both.
    void LoadSection(int total, int start, int count)
    {
        PutRun(0, Run(total));
        THandRun section = Run(count);
        for (int k = 0; k < count; ++k)
            section.Channels[ChHeading][static_cast<size_t>(k)] = start + k;
        PutRun(1, section);
    }
    int Count(int slot) const { return Model->FileData.GetSampleCount(slot); }
    double Value(int id, int slot, int k) const { return Model->GetChannelValue(id, slot, k); }
    // Every channel that holds samples in the slot holds exactly the slot's count.
    void ExpectEvenLengths(int slot) const
    {
        for (int id : {int(ChRunTime), int(ChSpeed), int(ChDistance), int(ChHeading),
                       int(ChRelativeHeight), FirstCANChannelId})
            EXPECT_EQ(Model->GetChannelSampleCount(id, slot), Count(slot))
                << "channel " << id << " slot " << slot;
    }
};

TEST_F(GraphCutsTest, CutBeforeMakesTheCursorSampleTheFirstOfEveryRun)
{
    Load(1000, 600);
    // At cursor 100, slots 1 and 2 lose samples 0..99, and slot 0 follows slot 1 even though it is
    // not listed.
    ASSERT_EQ(CutBefore(*Model, {1, 2}, 100), TCutOutcome::Done);
    for (const auto &[slot, count] : {std::pair{0, 900}, {1, 900}, {2, 500}}) {
        EXPECT_EQ(Count(slot), count) << slot;
        EXPECT_DOUBLE_EQ(Value(ChRunTime, slot, 0), 0.0);
        EXPECT_DOUBLE_EQ(Value(ChDistance, slot, 0), 0.0);
        // Relative height is re-based to 0 at the new first sample, while heading keeps its loaded
        // 100.
        EXPECT_DOUBLE_EQ(Value(ChRelativeHeight, slot, 0), 0.0);
        EXPECT_DOUBLE_EQ(Value(ChHeading, slot, 0), 100.0);
        // Acceleration is a rate: it keeps its values rather than starting from 0.
        EXPECT_DOUBLE_EQ(Value(ChLongAccFromSpeed, slot, 0), -0.5);
        EXPECT_DOUBLE_EQ(Value(ChLongAccFromSpeed, slot, 1), 0.5);
        // Run time restarts at 0 and still steps 0.1 s at 10 Hz.
        EXPECT_NEAR(Value(ChRunTime, slot, 1), 0.1, 1e-9);
        ExpectEvenLengths(slot);
    }
}

TEST_F(GraphCutsTest, ACutThatDoesNotFitEveryRunChangesNothing)
{
    // Each case either reaches past the compare run's last sample or would leave nothing to keep
    // or nothing to remove.
    const struct {
        const char *Name;
        int Compare;
        std::function<TCutOutcome(TGlobalVariables &)> Cut;
    } cases[] = {
        {"before, beyond a short compare run", 90,
         [](TGlobalVariables &m) {
             return CutBefore(m, {1, 2}, 100);
         }},
        {"after, at the compare run's count", 250,
         [](TGlobalVariables &m) {
             return CutAfter(m, {1, 2}, 250);
         }},
        {"after, at the first sample", 600,
         [](TGlobalVariables &m) {
             return CutAfter(m, {1, 2}, 0);
         }},
        {"between, end before start", 600,
         [](TGlobalVariables &m) {
             return CutBetween(m, {1, 2}, 300, 200);
         }},
        {"between, both on one sample", 600,
         [](TGlobalVariables &m) {
             return CutBetween(m, {1, 2}, 200, 200);
         }},
        {"between, end beyond the compare run", 250,
         [](TGlobalVariables &m) {
             return CutBetween(m, {1, 2}, 200, 300);
         }},
    };
    for (const auto &c : cases) {
        Load(1000, c.Compare);
        // OutsideRun leaves every slot as loaded, the working copy included, as the count and
        // heading checks show.
        EXPECT_EQ(c.Cut(*Model), TCutOutcome::OutsideRun) << c.Name;
        EXPECT_EQ(Count(1), 1000) << c.Name;
        EXPECT_EQ(Count(0), 1000) << c.Name;
        EXPECT_EQ(Count(2), c.Compare) << c.Name;
        EXPECT_DOUBLE_EQ(Value(ChHeading, 1, 500), 500.0) << c.Name;
    }
}

TEST_F(GraphCutsTest, CutsWithTheCursorAtTheEnds)
{
    const struct {
        const char *Name;
        std::function<TCutOutcome(TGlobalVariables &)> Cut;
        int Left;
        double FirstHeading, LastHeading;
    } cases[] = {
        {"before the first sample", [](TGlobalVariables &m) { return CutBefore(m, {1}, 0); }, 1000,
         0, 999},
        {"before the last sample", [](TGlobalVariables &m) { return CutBefore(m, {1}, 999); }, 1,
         999, 999},
        {"after the last sample", [](TGlobalVariables &m) { return CutAfter(m, {1}, 999); }, 999, 0,
         998},
        {"after the second sample", [](TGlobalVariables &m) { return CutAfter(m, {1}, 1); }, 1, 0,
         0},
        {"between first and last", [](TGlobalVariables &m) { return CutBetween(m, {1}, 0, 999); },
         1, 0, 0},
    };
    for (const auto &c : cases) {
        Load(1000, 0);
        // These are the limits that still succeed. For example, CutAfter(999) keeps 0..998, and
        // CutBetween(0, 999) keeps sample 0 alone.
        ASSERT_EQ(c.Cut(*Model), TCutOutcome::Done) << c.Name;
        EXPECT_EQ(Count(1), c.Left) << c.Name;
        EXPECT_EQ(Count(0), c.Left) << c.Name;
        EXPECT_DOUBLE_EQ(Value(ChHeading, 1, 0), c.FirstHeading) << c.Name;
        EXPECT_DOUBLE_EQ(Value(ChHeading, 1, c.Left - 1), c.LastHeading) << c.Name;
        ExpectEvenLengths(1);
        ExpectEvenLengths(0);
    }
}

TEST_F(GraphCutsTest, CutBetweenRunsOnWithoutAJumpAtTheSeam)
{
    Load(1000, 600);
    // Removes samples 201..300 from runs of 1000 and 600, leaving 900 and 500, with heading 200
    // followed by 301.
    ASSERT_EQ(CutBetween(*Model, {1, 2}, 200, 300), TCutOutcome::Done);
    for (const auto &[slot, count] : {std::pair{1, 900}, {2, 500}}) {
        EXPECT_EQ(Count(slot), count);
        EXPECT_DOUBLE_EQ(Value(ChHeading, slot, 200), 200.0);
        EXPECT_DOUBLE_EQ(Value(ChHeading, slot, 201), 301.0);
        // Run time and relative height continue with their normal steps across the seam, with no
        // jump for the 100 samples removed.
        EXPECT_NEAR(Value(ChRunTime, slot, 201) - Value(ChRunTime, slot, 200), 0.1, 1e-9);
        EXPECT_NEAR(Value(ChRelativeHeight, slot, 201) - Value(ChRelativeHeight, slot, 200), 1.0,
                    1e-9);
        // Distance from speed: 10 m/s for 0.1 s per sample.
        EXPECT_NEAR(Value(ChDistance, slot, 201), 201.0, 1e-6);
        EXPECT_NEAR(Value(ChDistance, slot, count - 1), count - 1.0, 1e-6);
        // Expected 0, not the loaded -0.5 that CutBefore keeps; speed here is a constant 36.
        EXPECT_DOUBLE_EQ(Value(ChLongAccFromSpeed, slot, 0), 0.0);
        ExpectEvenLengths(slot);
    }
}

TEST_F(GraphCutsTest, CutBetweenRecomputesDistanceInTheChosenUnits)
{
    const struct {
        uint8_t Speed, Distance;
        double PerSample; // distance added per 0.1 s at a speed of 36 in the speed unit
    } cases[] = {
        {SpeedKmh, DistanceMetres, 1.0},
        {SpeedKmh, DistanceFeet, 1.0 / 0.3048},
        {SpeedMph, DistanceFeet, 36 * 1.466666667 * 0.1},
        {SpeedMph, DistanceMetres, 36 * 1.466666667 * 0.1 * 0.3048},
    };
    for (const auto &c : cases) {
        // The model's units decide how CutBetween turns 36 in the speed unit into distance.
        Model->UnitsOfMeasurement.SpeedUnit = c.Speed;
        Model->UnitsOfMeasurement.DistanceUnit = c.Distance;
        Load(100, 0);
        ASSERT_EQ(CutBetween(*Model, {1}, 10, 20), TCutOutcome::Done);
        // Once samples 11..20 are removed, sample 89 lies 89 sample steps from the start, with
        // distance rebuilt from speed.
        EXPECT_NEAR(Value(ChDistance, 1, 89), 89 * c.PerSample, 1e-6)
            << int(c.Speed) << "/" << int(c.Distance);
    }
}

// The working copy is the whole file the report generator scans; a cut of a section graphed from
// it takes out only what the main run lost.
TEST_F(GraphCutsTest, ACutOfASectionMainRunTakesTheSameSamplesOutOfTheWorkingCopy)
{
    // Slot 1 holds samples Start onward of slot 0. The cut's cursor is given in section samples,
    // and its last argument is the section's start in working-copy samples.
    const struct {
        const char *Name;
        int Start, Count; // the section, in working-copy samples
        std::function<TCutOutcome(TGlobalVariables &, int)> Cut;
        int First, Last; // the working-copy samples that go
    } cases[] = {
        {"before", 300, 200, [](TGlobalVariables &m, int at) { return CutBefore(m, {1}, 50, at); },
         300, 349},
        {"before, the section opening the file", 0, 200,
         [](TGlobalVariables &m, int at) { return CutBefore(m, {1}, 50, at); }, 0, 49},
        {"after", 300, 200, [](TGlobalVariables &m, int at) { return CutAfter(m, {1}, 150, at); },
         450, 499},
        {"after, the section closing the file", 800, 200,
         [](TGlobalVariables &m, int at) { return CutAfter(m, {1}, 150, at); }, 950, 999},
        {"between", 300, 200,
         [](TGlobalVariables &m, int at) { return CutBetween(m, {1}, 20, 60, at); }, 321, 360},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        LoadSection(1000, c.Start, c.Count);
        ASSERT_EQ(c.Cut(*Model, c.Start), TCutOutcome::Done);
        // For "before" at 300, section samples 0..49 are working-copy samples 300..349, so 50 go
        // and 950 remain.
        const int removed = c.Last - c.First + 1;
        ASSERT_EQ(Count(0), 1000 - removed);
        for (int k = 0; k < Count(0); ++k)
            if (Value(ChHeading, 0, k) != (k < c.First ? k : k + removed)) {
                ADD_FAILURE() << "working copy sample " << k << " is " << Value(ChHeading, 0, k);
                break;
            }
        // The cut section must still match the working copy sample for sample from its start.
        for (int k = 0; k < Count(1); ++k)
            if (Value(ChHeading, 1, k) != Value(ChHeading, 0, c.Start + k)) {
                ADD_FAILURE() << "main run sample " << k << " is not working copy sample "
                              << c.Start + k;
                break;
            }
        // Run time goes on across the seam as after any cut between.
        if (c.First > 0 && c.First < Count(0)) {
            // Skipped when the removed block opened or closed the file, since there is then no
            // seam.
            EXPECT_NEAR(Value(ChRunTime, 0, c.First) - Value(ChRunTime, 0, c.First - 1), 0.1, 1e-9);
        }
        ExpectEvenLengths(0);
    }
}
} // namespace
