// The same test over the same samples gives the same rows whichever feed brings them.
#include "../core/files/QuietFileHost.h"
#include "ReportFixture.h"

#include "core/files/FileRoutines.h"
#include "core/model/UnitsOfMeasurement.h"
#include "core/numeric/MathsFunctions.h"
#include "core/shell/CoreServices.h"
#include "link/LiveValues.h"
#include "live/LiveChannels.h"
#include "platform/Progress.h"
#include "platform/Translations.h"
#include "report/ReplayMirror.h"
#include "report/ReportEnvironment.h"
#include "report/ReportTexts.h"
#include "seams/Services.h"
#include "test_support.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include <bit>
#include <cmath>
#include <functional>
#include <numbers>
#include <numeric>

#include <gtest/gtest.h>

namespace
{
// Two standing-start accelerations with speed lines and a brake stop, at 100 Hz, with a
// standstill before (the live feed's warm-up) and after (its lag).
std::vector<TReportSample> TwoAccelerations()
{
    std::vector<double> speeds(300, 0.0);
    for (int run = 0; run < 2; ++run) {
        for (auto part : {Ramp(0, 110, 0.3 + 0.1 * run, 0, 50), Ramp(110, 0, 0.4, 0, 200)})
            speeds.insert(speeds.end(), part.begin(), part.end());
    }
    auto samples = SpeedRun(speeds, 100);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i].Heading = 90.0 + 0.01 * static_cast<double>(i % 700);
        samples[i].Channels[0] = std::sin(static_cast<double>(i) / 50.0);
    }
    return samples;
}

void AccelerationTest(TReportRig &rig)
{
    rig.SetColumns({ColLabel, ColRun, ColTime, ColSpeed, ColDistance, 12, 43, 27});
    rig.Engine.Table.Columns[6].MaxBetween = true;
    TTestConditions &c = rig.Conditions;
    SpeedToSpeed(c, 0, 100);
    c.LineSpeedOn = true;
    c.LineSpeedStep = 10;
    c.LineDistances = {50, 0, 0, 0};
}
} // namespace

TEST(Feeds, FileReplayAndLiveGiveIdenticalRows)
{
    const auto samples = TwoAccelerations();

    TReportRig file;
    AccelerationTest(file);
    file.Scan(samples, 100);
    const QStringList rows = file.Rows();
    ASSERT_EQ(file.RowsLabelled(ReportText("IDS_SPEED_END")).size(), 2)
        << rows.join('\n').toStdString();
    ASSERT_EQ(file.RowsLabelled(ReportText("IDS_SPEED_LINE")).size(), 18);

    TReportRig replay;
    AccelerationTest(replay);
    TVectorSource source(samples, 100);
    replay.Feed.Reset();
    replay.Feed.Start();
    replay.Feed.StartReplay(source, 1.0);
    int replayed = 0;
    replay.Feed.OnReplaySample = [&](int) { ++replayed; };
    while (replay.Feed.Running())
        replay.Feed.ReplayTick();
    EXPECT_EQ(replayed, static_cast<int>(samples.size()));
    EXPECT_EQ(replay.Rows(), rows);

    TReportRig live;
    AccelerationTest(live);
    live.Feed.Reset();
    live.Feed.Start();
    for (const TReportSample &s : samples)
        live.Feed.LiveSample(s, 100);
    EXPECT_EQ(live.Rows(), rows);
}

// A live run paused and resumed before the next packet goes on where it was: its ring holds the
// run's samples, and the first one not yet processed is processed next, wherever the ring's
// write position stands. Resumed as a new run's warm-up, one sample (or every one up to the
// warm-up's position after a wrap) was never taken in: the distances after it came out short.
TEST(Feeds, ALiveRunResumedAtOnceWritesTheRowsOfTheRunWithoutAPause)
{
    const auto samples = TwoAccelerations();
    TReportRig straight;
    AccelerationTest(straight);
    straight.Feed.Reset();
    straight.Feed.Start();
    for (const TReportSample &s : samples)
        straight.Feed.LiveSample(s, 100);
    const QStringList rows = straight.Rows();
    ASSERT_EQ(straight.RowsLabelled(ReportText("IDS_SPEED_END")).size(), 2)
        << rows.join('\n').toStdString();
    for (const size_t pauseAt : {size_t{400}, size_t{520}}) {
        SCOPED_TRACE(testing::Message()
                     << "paused at packet " << pauseAt << ", ring position " << pauseAt % 256);
        TReportRig paused;
        AccelerationTest(paused);
        paused.Feed.Reset();
        paused.Feed.Start();
        for (size_t i = 0; i < samples.size(); ++i) {
            if (i == pauseAt) {
                paused.Feed.Pause();
                paused.Feed.Start();
            }
            paused.Feed.LiveSample(samples[i], 100);
        }
        EXPECT_EQ(paused.Rows().join('\n').toStdString(), rows.join('\n').toStdString());
    }
}

// A window following the replay may let events through (the drift tools do, to draw the car),
// and the replay's own timer then fires inside the step. That tick must wait for the step to
// end: taken at once it fed the sample being shown a second time and skipped the next one,
// and the rows of a replay on a busy machine differed from the scan's.
TEST(Feeds, AReplayStepEnteredAgainFeedsEverySampleOnceInOrder)
{
    const auto samples = TwoAccelerations();
    TReportRig file;
    AccelerationTest(file);
    file.Scan(samples, 100);

    TReportRig replay;
    AccelerationTest(replay);
    TVectorSource source(samples, 100);
    replay.Feed.Reset();
    replay.Feed.Start();
    replay.Feed.StartReplay(source, 1.0);
    std::vector<int> shown;
    bool inside = false;
    replay.Feed.OnReplaySample = [&](int sample) {
        shown.push_back(sample);
        // The timer's tick, delivered inside the step (once: the events let through within it
        // are those of one step).
        if (!inside) {
            inside = true;
            replay.Feed.ReplayTick();
            inside = false;
        }
    };
    while (replay.Feed.Running())
        replay.Feed.ReplayTick();
    std::vector<int> expected(samples.size());
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(replay.Rows(), file.Rows());
}

// A live run paused mid-test and resumed counts its clock at the rate it started with, even when
// the logger's rate the window hands over has changed meanwhile (the report takes it again at
// every start). The rows match those of the same pause with the rate held.
TEST(Feeds, ALiveRunKeepsTheRateItStartedWithAcrossAPause)
{
    const auto samples = TwoAccelerations();
    constexpr size_t PauseAt = 400; // 30 km/h into the first acceleration
    constexpr size_t ResumeAt = 420;
    auto pausedRun = [&](TReportRig &rig, double startRate, double resumeRate) {
        AccelerationTest(rig);
        rig.Feed.Reset();
        rig.Feed.Start();
        for (size_t i = 0; i < samples.size(); ++i) {
            if (i == PauseAt)
                rig.Feed.Pause();
            if (i == ResumeAt)
                rig.Feed.Start();
            rig.Feed.LiveSample(samples[i], i < PauseAt ? startRate : resumeRate);
        }
    };
    struct Case {
        const char *name;
        double startRate;
        double resumeRate;
        double heldRate; // the rate the rows must show
    };
    const Case cases[] = {
        {"resumed after a lost packet", 100, 50, 100},
        {"resumed on the midnight packet", 100, 0, 100},
        {"started before any rate was known", 0, 100, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TReportRig held;
        pausedRun(held, c.heldRate, c.heldRate);
        const QStringList rows = held.Rows();
        ASSERT_EQ(held.RowsLabelled(ReportText("IDS_SPEED_END")).size(), 2)
            << rows.join('\n').toStdString();
        TReportRig changed;
        pausedRun(changed, c.startRate, c.resumeRate);
        EXPECT_EQ(changed.Rows().join('\n').toStdString(), rows.join('\n').toStdString());
    }
}

// A run started before the stream has settled on its rate (the model still holding an earlier
// file's) follows the rates it is handed only while the ring warms up, so the samples it times
// are counted at the rate settled on; a rate still unsettled once timing has begun is held as
// a settled one is. The rows match those of a run handed the logger's rate throughout.
TEST(Feeds, ALiveRunFollowsAnUnsettledRateOnlyWhileItWarmsUp)
{
    const auto samples = TwoAccelerations(); // 100 Hz
    struct TRate {
        double Hz;
        bool Settled;
    };
    struct Case {
        const char *name;
        std::function<TRate(size_t)> rateAt;
    };
    const Case cases[] = {
        {"an earlier file's 20 Hz until the stream settles",
         [](size_t i) {
             return i < 6 ? TRate{20, false} : TRate{100, true};
         }},
        {"no rate at all until the stream settles",
         [](size_t i) {
             return i < 6 ? TRate{0, false} : TRate{100, true};
         }},
        {"an unsettled rate that changes once timing has begun",
         [](size_t i) {
             return i < 100 ? TRate{100, false} : TRate{50, false};
         }},
    };
    auto run = [&](TReportRig &rig, const std::function<TRate(size_t)> &rateAt) {
        AccelerationTest(rig);
        rig.Feed.Reset();
        rig.Feed.Start();
        for (size_t i = 0; i < samples.size(); ++i) {
            const TRate r = rateAt(i);
            rig.Feed.LiveSample(samples[i], r.Hz, r.Settled);
        }
    };
    TReportRig steady;
    run(steady, [](size_t) { return TRate{100, true}; });
    const QStringList rows = steady.Rows();
    ASSERT_EQ(steady.RowsLabelled(ReportText("IDS_SPEED_END")).size(), 2)
        << rows.join('\n').toStdString();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TReportRig rig;
        run(rig, c.rateAt);
        EXPECT_EQ(rig.Rows().join('\n').toStdString(), rows.join('\n').toStdString());
    }
}

TEST(Feeds, EachScanWritesAndClassifiesItsLabelsInTheLanguageOfTheMoment)
{
    // Rows are told apart by their labels in the current language; a label text kept from the
    // language of an earlier scan would write rows the engine no longer recognises.
    struct TEnglishAtTheEnd {
        ~TEnglishAtTheEnd() { SetLanguage(LanguageEnglish); }
    } restore;
    const auto samples = TwoAccelerations();
    for (int language : {LanguageEnglish, LanguageFrench, LanguageGerman, LanguageEnglish}) {
        SCOPED_TRACE(language);
        SetLanguage(language);
        TReportRig rig;
        AccelerationTest(rig);
        rig.Scan(samples, 100);
        const QString end = Tr("TRepGen", "IDS_SPEED_END", language);
        EXPECT_EQ(rig.RowsLabelled(end).size(), 2) << rig.Rows().join('\n').toStdString();
        EXPECT_EQ(rig.RowsLabelled(Tr("TRepGen", "IDS_SPEED_LINE", language)).size(), 18);
        EXPECT_EQ(ClassifyLabel(end), TLabelClass::End);
        const QString frenchEnd = Tr("TRepGen", "IDS_SPEED_END", LanguageFrench);
        EXPECT_EQ(ClassifyLabel(frenchEnd),
                  language == LanguageFrench ? TLabelClass::End : TLabelClass::None);
    }
}

TEST(Feeds, ScanYieldsEvery512SamplesAndStopsBetweenSamplesWhenPaused)
{
    TReportRig rig;
    AccelerationTest(rig);
    const auto samples = TwoAccelerations();
    TVectorSource source(samples, 100);
    std::vector<int> progress;
    rig.Feed.Yield = [&](int done, int total) {
        progress.push_back(done);
        EXPECT_EQ(total, static_cast<int>(samples.size()));
        if (progress.size() == 2)
            rig.Feed.Pause();
    };
    bool stopped = false;
    rig.Feed.OnStopped = [&] { stopped = true; };
    rig.Feed.Reset();
    rig.Feed.Start();
    rig.Feed.ScanFile(source);
    EXPECT_EQ(progress, (std::vector<int>{512, 1024, 1024}));
    EXPECT_FALSE(stopped) << "a pause is the user's, not the end of the data";
    EXPECT_EQ(rig.Feed.FilePosition(), 1024);

    // Resuming continues where it stopped and gives the rows of an uninterrupted scan.
    rig.Feed.Yield = nullptr;
    rig.Feed.Start();
    rig.Feed.ScanFile(source);
    EXPECT_TRUE(stopped);
    TReportRig whole;
    AccelerationTest(whole);
    whole.Scan(samples, 100);
    EXPECT_EQ(rig.Rows(), whole.Rows());
}

// The scan pauses at a yield, where the ring index is back at 0; the sample before the pause
// is still the predecessor of the first one after it, so a crossing between the two gives the
// same row as in an uninterrupted scan.
TEST(Feeds, ResumedScanKeepsTheCrossingBetweenThePauseAndTheSampleBefore)
{
    struct TCase {
        const char *Name;
        std::vector<double> Speeds;
        std::function<void(TTestConditions &)> Configure;
        const char *Label; // the row the crossing writes
        QString Speed;     // its speed cell, where it has one
        bool Trigger;      // trigger on from the first sample after the pause
        double Rate = 100;
    };
    // A standstill of `hold` samples, then 1, 3, 5 ... km/h.
    auto ramp = [](int hold) {
        std::vector<double> speeds(static_cast<size_t>(hold), 0.0);
        for (double v = 1.0; v < 119.0; v += 2.0)
            speeds.push_back(v);
        speeds.resize(speeds.size() + 100, 119.0);
        return speeds;
    };
    // Steps count from the start speed, so on an even ramp the start and the step fall at the
    // same fraction of a sample and a lost interpolation would cancel out: the start here does not.
    auto unevenStart = ramp(999);
    unevenStart[1003] = 5;
    const TCase cases[] = {
        // Samples 1023 and 1024 at 47 and 49 km/h.
        {"listed speed", ramp(1000), [](TTestConditions &c) { c.LineSpeeds = {48}; },
         "IDS_SPEED_LINE", "48.00", false},
        // 49 and 51 km/h: the 50 km/h step half a sample before the pause, the 10 km/h start a
        // sixth; at 10 Hz, where the difference shows in the time (the step's time is taken
        // again from the ring when its row is written).
        {"speed step", unevenStart,
         [](TTestConditions &c) {
             c.LineSpeedOn = true;
             c.LineSpeedStep = 10;
         },
         "IDS_SPEED_LINE", "50.00", false, 10},
        {"trigger", ramp(1000), [](TTestConditions &c) { c.LineTriggerOn = true; },
         "IDS_TRIGGER_LINE", QString(), true},
    };
    constexpr int pauseAt = 1024; // the second yield
    for (const TCase &tc : cases) {
        SCOPED_TRACE(tc.Name);
        auto samples = SpeedRun(tc.Speeds, tc.Rate);
        for (size_t i = pauseAt; tc.Trigger && i < pauseAt + 20; ++i)
            samples[i].Trigger = true;
        auto configure = [&](TReportRig &rig) {
            SpeedToSpeed(rig.Conditions, 10, 100);
            tc.Configure(rig.Conditions);
        };

        TReportRig whole;
        configure(whole);
        whole.Scan(samples, tc.Rate);
        const QStringList crossing =
            whole.RowsLabelled(T(tc.Label))
                .filter(QRegularExpression(QStringLiteral("^([^|]*\\|){3}") +
                                           QRegularExpression::escape(tc.Speed)));
        ASSERT_EQ(crossing.size(), 1) << whole.Rows().join('\n').toStdString();

        TReportRig resumed;
        configure(resumed);
        TVectorSource source(samples, tc.Rate);
        resumed.Engine.Env.LoggerLogRate = tc.Rate;
        int yields = 0;
        resumed.Feed.Yield = [&](int, int) {
            if (++yields == 2)
                resumed.Feed.Pause();
        };
        resumed.Feed.Reset();
        resumed.Feed.Start();
        resumed.Feed.ScanFile(source);
        ASSERT_EQ(resumed.Feed.FilePosition(), pauseAt);
        ASSERT_EQ(resumed.Feed.RingIndex(), 0);
        resumed.Feed.Yield = nullptr;
        resumed.Feed.Start();
        resumed.Feed.ScanFile(source);
        EXPECT_EQ(resumed.Rows().join('\n').toStdString(), whole.Rows().join('\n').toStdString());
    }
}

TEST(Feeds, RepeatStopsAfterTheGivenNumberOfTests)
{
    TReportRig rig;
    AccelerationTest(rig);
    rig.Conditions.ContinuousTesting = false;
    rig.Conditions.RepeatCount = 1;
    bool stopped = false;
    rig.Feed.OnStopped = [&] { stopped = true; };
    rig.Scan(TwoAccelerations(), 100);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(rig.RowsLabelled(ReportText("IDS_SPEED_END")).size(), 1);
    EXPECT_LT(rig.Feed.FilePosition(), static_cast<int>(TwoAccelerations().size()));
}

TEST(Feeds, LiveWarmUpProcessesFromTheTwelfthPositionAtTenHertz)
{
    TReportRig rig;
    rig.Conditions.StartImmediately = true;
    rig.Feed.Reset();
    rig.Feed.Start();
    auto samples = SpeedRun(std::vector<double>(14, 30.0), 10);
    for (int i = 0; i < 13; ++i)
        rig.Feed.LiveSample(samples[static_cast<size_t>(i)], 10);
    EXPECT_FALSE(rig.Engine.Data.TestInProgress) << "positions 0 to 12 are only written";
    rig.Feed.LiveSample(samples[13], 0); // the run keeps the 10 Hz it started with: lag 2
    EXPECT_TRUE(rig.Engine.Data.TestInProgress);
    EXPECT_EQ(rig.Engine.RunTimeOf(0, 1).StartTime, SecondsToHhmmss(samples[11].Time));
}

// A start speed below 5 km/h crossed upwards is told rising by the speed a little further on.
// Live at 10 or 20 Hz the ring holds only two samples past the one processed; the run must
// still take the tests the scan of the same samples takes, on the ring's first pass and after
// it wrapped (where further on lies the standstill of the pass before).
TEST(Feeds, LiveRunTakesTheLowIncreasingStartSpeedTheScanTakes)
{
    auto join = [](const std::vector<std::vector<double>> &parts) {
        std::vector<double> v;
        for (const auto &part : parts)
            v.insert(v.end(), part.begin(), part.end());
        return v;
    };
    const std::vector<double> firstPass = Ramp(0, 60, 0.5, 40, 40);
    const std::vector<double> afterWrap =
        join({Ramp(0, 60, 0.5, 40, 20), Ramp(60, 0, 1.0, 0, 30), Ramp(0, 60, 0.5, 0, 40)});
    const struct {
        const char *name;
        const std::vector<double> &speeds;
        double rate;
        int tests;
    } cases[] = {
        {"first pass, 10 Hz", firstPass, 10, 1},
        {"first pass, 20 Hz", firstPass, 20, 1},
        {"after a wrap, 10 Hz", afterWrap, 10, 2},
        {"after a wrap, 20 Hz", afterWrap, 20, 2},
    };
    for (const auto &tc : cases) {
        SCOPED_TRACE(tc.name);
        const auto samples = SpeedRun(tc.speeds, tc.rate);
        auto setUp = [](TReportRig &rig) {
            rig.SetColumns({ColLabel, ColRun, ColTime, ColSpeed, ColDistance});
            SpeedToSpeed(rig.Conditions, 3, 50);
        };
        TReportRig file;
        setUp(file);
        file.Scan(samples, tc.rate);
        const QStringList rows = file.Rows();
        ASSERT_EQ(file.RowsLabelled(ReportText("IDS_SPEED_END")).size(), tc.tests)
            << rows.join('\n').toStdString();

        TReportRig live;
        setUp(live);
        live.Feed.Reset();
        live.Feed.Start();
        for (const TReportSample &s : samples)
            live.Feed.LiveSample(s, tc.rate);
        EXPECT_EQ(live.Rows().join('\n').toStdString(), rows.join('\n').toStdString());
    }
}

namespace
{
// A speed start at 20 km/h, lines every second, 3 s long, with the centre-line deviation shown.
void DeviationTest(TReportRig &rig)
{
    rig.SetColumns({ColLabel, ColRun, ColTime, ColSpeed, 28});
    TTestConditions &c = rig.Conditions;
    c.StartSpeedOn = true;
    c.StartSpeed = 20;
    c.StartIncreasing = true;
    c.LineTimeOn = true;
    c.LineTimeStep = 1;
    c.EndTimeOn = true;
    c.EndTime = 3;
}
} // namespace

// A test started on a speed (the stream only restarts the deviation at a trigger edge) measures
// the centre-line deviation from its own start: the engine takes the start sample's value off
// the live value. Here
// the car stands 12 m off the line until the test starts (sample 26 at 21 km/h) and then drifts
// 0.05 m per sample from sample 29 on, at 30 km/h.
TEST(Feeds, ALiveTestStartZeroesTheLiveCentreLineDeviation)
{
    const auto samples = SpeedRun(Ramp(0, 30, 3, 20, 60), 10);
    TComms comms;
    comms.CentreLineDeviation = 12.0;
    TReportRig rig;
    DeviationTest(rig);
    rig.Engine.Env.LiveValues = [&comms] { return &comms; };
    rig.Feed.Reset();
    rig.Feed.Start();
    for (const TReportSample &s : samples) {
        comms.Satellites = s.Satellites;
        comms.Time = s.Time;
        comms.Velocity = s.Velocity;
        if (s.Velocity >= 30.0)
            comms.CentreLineDeviation += 0.05; // the stream decoder's step
        rig.Feed.LiveSample(TReportFeed::FromLiveValues(comms, rig.Engine.Env.Units), 10);
    }
    const QString rows = rig.Rows().join('\n');
    const auto starts = RowsWith(rig, T("IDS_SPEED_START"));
    const auto lines = RowsWith(rig, T("IDS_TIME_LINE"));
    const auto ends = RowsWith(rig, T("IDS_TIME_END"));
    ASSERT_EQ(starts.size(), 1u) << rows.toStdString();
    ASSERT_EQ(lines.size(), 2u) << rows.toStdString();
    ASSERT_EQ(ends.size(), 1u) << rows.toStdString();
    EXPECT_EQ(rig.Cell(starts[0], 4), QStringLiteral("0.00"));
    EXPECT_EQ(rig.Cell(lines[0], 4), QStringLiteral("0.40")) << "8 steps by 1 s";
    EXPECT_EQ(rig.Cell(lines[1], 4), QStringLiteral("0.90"));
    EXPECT_EQ(rig.Cell(ends[0], 4), QStringLiteral("1.40"));
}

// The live feed processes a sample a few packets after it came, and the stream's deviation has
// gone on over those packets: a test started on that sample still measures from it, as the scan
// of the same samples does. Here the car drives 5 degrees off the reference heading all along,
// 12 m off the line when the run starts; a trigger start is the stream's own restart. A test
// that ends on the trigger shows the deviation it reached there, though the stream restarts it.
TEST(Feeds, ALiveTestMeasuresTheDeviationFromItsStartSampleAsTheScanDoes)
{
    struct Case {
        const char *Name;
        double Rate;
        int Hold; // samples at standstill before the ramp
        bool TriggerStart;
        bool TriggerEnd;
        bool (*Trigger)(int sample);
    };
    const Case cases[] = {
        {"speed start, 10 Hz", 10, 20, false, false, [](int) { return false; }},
        {"trigger start, 10 Hz", 10, 20, true, false, [](int i) { return i >= 26; }},
        {"speed start, 50 Hz", 50, 80, false, false, [](int) { return false; }},
        {"speed start, trigger end, 10 Hz", 10, 20, false, true, [](int i) { return i >= 50; }},
        {"trigger start, trigger end, 10 Hz", 10, 20, true, true,
         [](int i) { return (i >= 26 && i < 40) || i >= 50; }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Name);
        auto samples = SpeedRun(Ramp(0, 30, 30.0 / k.Rate, k.Hold, 4 * int(k.Rate)), k.Rate);
        for (size_t i = 0; i < samples.size(); ++i) {
            samples[i].Heading = 85.0;
            samples[i].Trigger = k.Trigger(static_cast<int>(i));
        }
        auto setUp = [&](TReportRig &rig) {
            DeviationTest(rig);
            rig.Engine.Env.DeviationHeading = [] { return 90.0; };
            rig.Conditions.StartSpeedOn = !k.TriggerStart;
            rig.Conditions.StartTriggerOn = k.TriggerStart;
            rig.Conditions.EndTriggerOn = k.TriggerEnd;
        };
        TReportRig file;
        setUp(file);
        file.Scan(samples, k.Rate);
        const auto ends = RowsWith(file, T(k.TriggerEnd ? "IDS_TRIGGER_END" : "IDS_TIME_END"));
        ASSERT_FALSE(ends.empty()) << file.Rows().join('\n').toStdString();
        ASSERT_NE(file.Cell(ends[0], 4), QStringLiteral("0.00"));

        TReportRig live;
        setUp(live);
        TComms comms;
        comms.CentreLineDeviation = 12.0;
        live.Engine.Env.LiveValues = [&comms] { return &comms; };
        live.Feed.Reset();
        live.Feed.Start();
        // The stream decoder's recurrence: restarted on a trigger edge, otherwise the step of
        // the packet before added.
        double step = 0.0;
        bool before = false;
        for (const TReportSample &s : samples) {
            if (s.Trigger && !before)
                comms.CentreLineDeviation = 0.0;
            else
                comms.CentreLineDeviation += step;
            step = s.Velocity / 3.6 / k.Rate * std::sin(5.0 * std::numbers::pi / 180.0);
            before = s.Trigger;
            TReportSample packet = s;
            packet.Deviation = comms.CentreLineDeviation;
            live.Feed.LiveSample(packet, k.Rate);
        }
        EXPECT_EQ(live.Rows().join('\n').toStdString(), file.Rows().join('\n').toStdString());
    }
}

// A scanned file accumulates its own deviation; the live value belongs to the stream and stays.
TEST(Feeds, AScannedTestStartLeavesTheLiveCentreLineDeviationAlone)
{
    TComms comms;
    comms.CentreLineDeviation = 12.0;
    TReportRig rig;
    DeviationTest(rig);
    rig.Engine.Env.LiveValues = [&comms] { return &comms; };
    rig.ScanSpeeds(Ramp(0, 30, 3, 20, 60), 10);
    ASSERT_EQ(RowsWith(rig, T("IDS_SPEED_START")).size(), 1u);
    EXPECT_EQ(comms.CentreLineDeviation, 12.0);
}

// The environment hands the engine the live values only in real-time mode.
TEST(ReportEnvironment, LiveValuesOnlyInRealTimeMode)
{
    TGlobalVariablesSetup setup;
    setup.CPUMeasureMilliseconds = 0;
    TGlobalVariables model(setup);
    TMathsFunctions maths(model);
    TComms comms;
    TComms *connected = &comms;
    const TReportEnvironment env = ReportEnvironmentFor(model, maths, [&] { return connected; });
    ASSERT_TRUE(env.LiveValues);
    model.RealTimeMode = 0;
    EXPECT_EQ(env.LiveValues(), nullptr);
    model.RealTimeMode = 1;
    EXPECT_EQ(env.LiveValues(), &comms);
    connected = nullptr;
    EXPECT_EQ(env.LiveValues(), nullptr) << "the comms window has gone";
    EXPECT_FALSE(ReportEnvironmentFor(model, maths).LiveValues) << "nothing to offer";
}

// No sample stands behind the name row (the ring holds the reset's zeros): it shows no value
// in any column, and a column's average counts only the test's rows.
TEST(Feeds, APickedTestPutsItsNameAboveAScanOrAReplayWithoutAnyValue)
{
    auto samples = TwoAccelerations();
    for (TReportSample &s : samples)
        s.Heading = 90.0;
    for (const bool replay : {false, true}) {
        SCOPED_TRACE(replay ? "replay" : "scan");
        TReportRig rig;
        AccelerationTest(rig);
        TColumnData &heading = rig.Engine.Table.Columns[8];
        heading.ColType = 6;
        heading.ColAvg = true;
        rig.Engine.Env.TestFileName = QStringLiteral("/tests/Brake 100-0.cfg");
        rig.Feed.TestNameLinePending = true;
        if (replay) {
            TVectorSource source(samples, 100);
            rig.Feed.Reset();
            rig.Feed.Start();
            rig.Feed.StartReplay(source, 1.0);
            while (rig.Feed.Running())
                rig.Feed.ReplayTick();
        } else {
            rig.Scan(samples, 100);
        }
        const int first = rig.FirstResultRow();
        EXPECT_EQ(rig.Cell(first, 0), QStringLiteral("Brake 100-0"));
        for (int column = 1; column <= 8; ++column)
            EXPECT_EQ(rig.Cell(first, column).toStdString(), "") << "column " << column;
        EXPECT_EQ(rig.Cell(first + 1, 0), ReportText("IDS_SPEED_START"));
        QStringList averages;
        for (int r = first; r < rig.Engine.Table.RowCount(); ++r)
            if (rig.Cell(r, 8).startsWith(QStringLiteral("Avg")))
                averages << rig.Cell(r, 8);
        EXPECT_EQ(averages.join(' ').toStdString(), "Avg=90.00 Avg=90.00");
    }
}

TEST(Feeds, AFormulaErrorIsToldOncePerRunNotAtEveryResume)
{
    TReportRig rig;
    rig.SetColumns({ColLabel, 17});
    rig.Engine.Env.Maths[0].Formula = QStringLiteral("c +* 2");
    rig.Feed.Reset();
    rig.Feed.Start();
    rig.Feed.Pause();
    rig.Feed.Start();
    EXPECT_EQ(rig.Messages.size(), 1);
    rig.Feed.Reset();
    rig.Feed.Start();
    EXPECT_EQ(rig.Messages.size(), 2);
}

TEST(Feeds, ReplayRunsOnItsTimerUntilTheEndOfTheData)
{
    TReportRig rig;
    TimedTests(rig.Conditions, 1);
    TVectorSource source(SpeedRun(std::vector<double>(60, 30.0), 100), 100);
    QEventLoop loop;
    rig.Feed.OnStopped = [&] { loop.quit(); };
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    rig.Feed.Reset();
    rig.Feed.Start();
    rig.Feed.StartReplay(source, 250.0);
    loop.exec();
    EXPECT_FALSE(rig.Feed.Running());
    EXPECT_EQ(rig.Feed.FilePosition(), 61) << "the position advances once more at the end";
    TReportRig scan;
    TimedTests(scan.Conditions, 1);
    scan.Scan(source.Samples, 100);
    EXPECT_EQ(rig.Rows(), scan.Rows());
}

// The two unit types whose timing depends on the status flag take it from every sample a file
// feed brings (standard channel 113), and the engine corrects times with the constant that
// follows; other unit types leave the logger's facts alone.
TEST(Feeds, StatusFlagOfEachFileSampleSetsTheTimingOfUnitTypes41And58)
{
    struct TCase {
        int UnitType;
        double FileFlag;
        uint8_t Flag;
        double Timing;
    } cases[] = {{41, 1.0, 1, 0.031516},
                 {58, 1.0, 1, 0.031516},
                 {41, 0.0, 0, 0.030516},
                 {40, 1.0, 0, 0.030516}};
    for (const TCase &c : cases) {
        TGlobalVariablesSetup setup;
        setup.CPUMeasureMilliseconds = 0;
        TGlobalVariables model(setup);
        TMathsFunctions maths(model);
        model.DAXOType.SetGPSEngine(5);
        model.DAXOType.SetUnitType(c.UnitType);
        const int n = 20;
        TStandardChannel &ch = model.StandardChannel;
        for (int id : {int(ChSpeed), int(ChTime), int(ChSatellites), int(ChBit5Flag)})
            ch.SetSampleCount(id, 0, n);
        model.FileData.SetLogRate(0, 10);
        for (int i = 0; i < n; ++i) {
            ch.SetValue(ChSpeed, 0, i, 40.0);
            ch.SetValue(ChTime, 0, i, 100000.0 + i / 10.0);
            ch.SetValue(ChSatellites, 0, i, 8);
            ch.SetValue(ChBit5Flag, 0, i, c.FileFlag);
        }
        TReportRig rig;
        rig.Engine.Env = ReportEnvironmentFor(model, maths);
        rig.Engine.Env.FormulaIdentifiers = TReportRig::Identifiers();
        TModelSampleSource source(model);
        rig.Feed.Reset();
        rig.Feed.Start();
        rig.Feed.ScanFile(source);
        EXPECT_EQ(model.DAXOType.StatusFlag, c.Flag) << "unit type " << c.UnitType;
        EXPECT_EQ(rig.Engine.Env.TimingConstant, c.Timing) << "unit type " << c.UnitType;
    }
}

// A replayed sample reaches the live values as the stream decoder would have put it: time in
// seconds of the day, height in the chosen distance unit, vertical velocity in metres per
// second, speed also in knots, flags from their channels, and the deviation the replay
// accumulated.
TEST(ReplayMirror, AFileSampleBecomesTheLiveValues)
{
    TGlobalVariablesSetup setup;
    setup.CPUMeasureMilliseconds = 0;
    TGlobalVariables model(setup);
    model.UnitsOfMeasurement.SetDistanceUnit(DistanceFeet);
    TStandardChannel &ch = model.StandardChannel;
    const std::vector<std::pair<int, double>> values = {{ChTime, 101530.25},
                                                        {ChSatellites, 9},
                                                        {ChGlonassSats, 4},
                                                        {ChGPSSats, 5},
                                                        {ChTriggerFlag, 1},
                                                        {ChBit7Flag, 1},
                                                        {ChBit5Flag, 1},
                                                        {ChSpeed, 100.0},
                                                        {ChLatitude, 3000.5},
                                                        {ChLongitude, 60.25},
                                                        {ChHeading, 270.0},
                                                        {ChHeight, 100.0},
                                                        {ChVerticalVelocity, -1.5},
                                                        {ChYawRate, 12.5},
                                                        {ChLatAccYaw, 0.25},
                                                        {ChEventTime, 3.5},
                                                        {ChDistance, 812.0},
                                                        {ChLatAcc, 0.5},
                                                        {ChLongAcc, -0.75},
                                                        {ChSolutionType, 4},
                                                        {ChSpeedQuality, 0.125},
                                                        {ChRMSError, 1.5},
                                                        {ChRadiusOfTurn, 55.0}};
    for (const auto &[id, v] : values) {
        ch.SetSampleCount(id, 0, 3);
        ch.SetValue(id, 0, 2, v);
    }
    TComms comms;
    MirrorSampleIntoLiveValues(model, 0, 2, 1.75, comms);
    EXPECT_DOUBLE_EQ(comms.Time, 10 * 3600 + 15 * 60 + 30.25);
    EXPECT_EQ(comms.Satellites, 9);
    EXPECT_EQ(comms.GlonassSats, 4);
    EXPECT_EQ(comms.GPSSats, 5);
    EXPECT_EQ(comms.BrakeTrigger, 1);
    EXPECT_EQ(comms.DGPS, 1);
    EXPECT_EQ(comms.StatusBit5, 1);
    EXPECT_DOUBLE_EQ(comms.Velocity, 100.0);
    EXPECT_NEAR(comms.SpeedKnots, model.UnitsOfMeasurement.SpeedToKmh(100.0) / 1.852, 1e-9);
    EXPECT_DOUBLE_EQ(comms.Latitude, 3000.5);
    EXPECT_DOUBLE_EQ(comms.Longitude, 60.25);
    EXPECT_DOUBLE_EQ(comms.Heading, 270.0);
    EXPECT_DOUBLE_EQ(comms.Height, 100.0) << "feet, as the stream holds them";
    EXPECT_NEAR(comms.VerticalVelocity, -1.5 / 3.6, 1e-12) << "-1.5 km/h";
    EXPECT_DOUBLE_EQ(comms.GetYawRate(1), 12.5);
    EXPECT_DOUBLE_EQ(comms.GetYawLatAcc(1), 0.25);
    EXPECT_FLOAT_EQ(comms.ChannelValues[0], 3.5f);
    EXPECT_DOUBLE_EQ(comms.Distance, 812.0);
    EXPECT_DOUBLE_EQ(comms.LatAcc, 0.5);
    EXPECT_DOUBLE_EQ(comms.LongAcc, -0.75);
    EXPECT_EQ(comms.SolutionType, 4);
    EXPECT_FLOAT_EQ(comms.SpeedQuality, 0.125f);
    EXPECT_FLOAT_EQ(comms.PositionQuality, 1.5f);
    EXPECT_DOUBLE_EQ(comms.CentreLineDeviation, 1.75);
    EXPECT_DOUBLE_EQ(comms.RadiusOfTurn, 55.0);

    // A sample the file does not have reads 0, as the model answers.
    MirrorSampleIntoLiveValues(model, 0, 7, 0.0, comms);
    EXPECT_EQ(comms.Satellites, 0);
    EXPECT_EQ(comms.StatusBit5, 0);
}

// The live windows show a replayed height and vertical velocity as the file holds them, in the
// chosen units, as they show the stream's.
TEST(ReplayMirror, ReplayedSampleReadsInLiveUnits)
{
    struct TCase {
        uint8_t Distance, Speed;
        double Height, VerticalVelocity;
    };
    // 3.6 km/h and 2.2369... mph are both 1 m/s.
    const TCase cases[] = {{DistanceFeet, SpeedKmh, 100.0, 3.6},
                           {DistanceMetres, SpeedMph, 250.0, 3.6 / 1.609344},
                           {DistanceMetres, SpeedKnots, -12.5, -3.6 / 1.852}};
    for (const TCase &c : cases) {
        TGlobalVariablesSetup setup;
        setup.CPUMeasureMilliseconds = 0;
        TGlobalVariables model(setup);
        model.UnitsOfMeasurement.SetDistanceUnit(c.Distance);
        model.UnitsOfMeasurement.SetSpeedUnit(c.Speed);
        TStandardChannel &ch = model.StandardChannel;
        for (const auto &[id, v] :
             {std::pair{ChHeight, c.Height}, std::pair{ChVerticalVelocity, c.VerticalVelocity}}) {
            ch.SetSampleCount(id, 0, 1);
            ch.SetValue(id, 0, 0, v);
        }
        TComms comms;
        MirrorSampleIntoLiveValues(model, 0, 0, 0.0, comms);
        const std::string units = "distance unit " + std::to_string(c.Distance) + ", speed unit " +
                                  std::to_string(c.Speed);
        EXPECT_NEAR(LiveChannelValue(6, comms, model).value_or(NAN), c.Height, 1e-9) << units;
        EXPECT_NEAR(LiveChannelValue(7, comms, model).value_or(NAN), c.VerticalVelocity, 1e-6)
            << units;
    }
}

// The file feed's centre-line deviation restarts with a test that does not start on a trigger,
// when a deviation column shows it: the line a second after the start shows the second's drift,
// not the drift since the file began.
TEST(FileFeed, TheDeviationRestartsWithATestStartedAtASpeed)
{
    // Level at 36 km/h, then +2 km/h a sample; heading 90 against a deviation heading of 0,
    // so the deviation drifts by the distance driven.
    auto samples = SpeedRun(Ramp(36, 120, 2, 30, 5), 10);
    for (TReportSample &s : samples)
        s.Heading = 90.0;
    TReportRig rig;
    rig.SetColumns({ColLabel, 28, ColDistance, 0, 0});
    TTestConditions &c = rig.Conditions;
    SpeedToSpeed(c, 50, 100);
    c.LineTimeOn = true;
    c.LineTimeStep = 1;
    rig.Scan(samples, 10);
    const auto starts = RowsWith(rig, T("IDS_SPEED_START"));
    const auto lines = RowsWith(rig, T("IDS_TIME_LINE"));
    ASSERT_EQ(starts.size(), 1u) << rig.Rows().join('\n').toStdString();
    ASSERT_FALSE(lines.empty()) << rig.Rows().join('\n').toStdString();
    EXPECT_EQ(rig.Cell(starts[0], 1), QStringLiteral("0.00"));
    const double drift = -rig.Cell(lines[0], 1).toDouble();
    const double driven = rig.Cell(lines[0], 2).toDouble();
    // The deviation steps by the previous sample's speed and the line is placed between
    // samples: near the distance, far from the metres before the start.
    EXPECT_NEAR(drift, driven, driven * 0.2) << "deviation " << -drift << ", distance " << driven;
}

// Loaded runs hold the time of day as the logger writes it, hhmmss.ss. A file scan shows
// the time of day and the seconds of the day from it, across a minute and an hour boundary.
TEST(FileFeed, TimesOfDayComeFromTheLoggedClock)
{
    TGlobalVariablesSetup setup;
    setup.CPUMeasureMilliseconds = 0;
    TGlobalVariables model(setup);
    TMathsFunctions maths(model);
    const int n = 40;
    TStandardChannel &ch = model.StandardChannel;
    for (int id : {int(ChSpeed), int(ChTime), int(ChSatellites)})
        ch.SetSampleCount(id, 0, n);
    model.FileData.SetLogRate(0, 10);
    for (int i = 0; i < n; ++i) {
        // 11:59:58.50 onwards
        const double hhmmss = i < 15 ? 115958.5 + i / 10.0 : 120000.0 + (i - 15) / 10.0;
        ch.SetValue(ChSpeed, 0, i, 40.0);
        ch.SetValue(ChTime, 0, i, hhmmss);
        ch.SetValue(ChSatellites, 0, i, 8);
    }
    TReportRig rig;
    rig.Engine.Env = ReportEnvironmentFor(model, maths);
    rig.Engine.Env.FormulaIdentifiers = TReportRig::Identifiers();
    rig.SetColumns({ColLabel, ColRun, 9, 36});
    TimedTests(rig.Conditions, 1);
    rig.Conditions.ContinuousTesting = false;
    TModelSampleSource source(model);
    rig.Feed.Reset();
    rig.Feed.Start();
    rig.Feed.ScanFile(source);

    const auto starts = RowsWith(rig, T("IDS_START"));
    ASSERT_FALSE(starts.empty()) << rig.Rows().join('\n').toStdString();
    for (int row : starts) {
        const double seconds = rig.Cell(row, 3).toDouble();
        EXPECT_GE(seconds, 12 * 3600 - 1.5) << rig.Cell(row, 3).toStdString();
        EXPECT_LE(seconds, 12 * 3600 + 2.5) << rig.Cell(row, 3).toStdString();
        const double hhmmss = seconds < 12 * 3600 ? 115900.0 + (seconds - 11 * 3600 - 59 * 60)
                                                  : 120000.0 + (seconds - 12 * 3600);
        EXPECT_NEAR(rig.Cell(row, 2).toDouble(), hhmmss, 0.006)
            << rig.Cell(row, 2).toStdString() << " at " << seconds;
    }
}

// A test that lasts while the trigger is held ends where it is let go; a trigger still held at
// the last sample is let go there, as nothing follows.
TEST(FileFeed, ATriggerHeldToTheLastSampleEndsTheTest)
{
    struct TCase {
        int LastOn;
        const char *Time;
    } cases[] = {{14, "0.90"}, {19, "1.40"}};
    for (const TCase &k : cases) {
        SCOPED_TRACE(k.LastOn);
        TReportRig rig;
        TTestConditions &c = rig.Conditions;
        c.StartImmediately = true;
        c.EndTriggerOn = true;
        c.LinesOnlyDuringTrigger = true;
        auto samples = SpeedRun(std::vector<double>(20, 30.0), 10);
        for (int i = 5; i <= k.LastOn; ++i)
            samples[static_cast<size_t>(i)].Trigger = true;
        rig.Scan(samples, 10);
        const QStringList ends = rig.RowsLabelled(ReportText("IDS_TRIGGER_END"));
        ASSERT_EQ(ends.size(), 1) << rig.Rows().join('\n').toStdString();
        EXPECT_EQ(ends[0].section(QLatin1Char('|'), 1, 2), QStringLiteral("1|") + k.Time);
    }
}

namespace
{
enum class TFeedKind { File, Live };

// The end row's cell of a one-column channel test (column type `type`) over 3 s at 10 Hz, the
// samples coming from a scanned file or, through the live values, from the stream.
QString ChannelColumnAtTestEnd(int type, TFeedKind feed, const TUnitsOfMeasurement &units,
                               const std::function<void(TReportSample &)> &fileSample,
                               const std::function<void(TComms &, int)> &liveSample)
{
    TReportRig rig;
    rig.Engine.Env.Units = &units;
    rig.SetColumns({ColLabel, ColRun, ColTime, type});
    TimedTests(rig.Conditions, 1);
    rig.Conditions.ContinuousTesting = false;
    auto samples = SpeedRun(std::vector<double>(30, units.KmhToSpeed(36.0)), 10);
    if (feed == TFeedKind::File) {
        for (TReportSample &s : samples)
            fileSample(s);
        rig.Scan(samples, 10);
    } else {
        TComms comms;
        rig.Feed.Reset();
        rig.Feed.Start();
        for (size_t i = 0; i < samples.size(); ++i) {
            comms.Satellites = samples[i].Satellites;
            comms.Time = samples[i].Time;
            comms.Velocity = samples[i].Velocity;
            liveSample(comms, static_cast<int>(i));
            rig.Feed.LiveSample(TReportFeed::FromLiveValues(comms, rig.Engine.Env.Units), 10);
        }
    }
    const auto ends = RowsWith(rig, T("IDS_TIME_END"));
    if (ends.size() != 1u)
        return QStringLiteral("no single end row: ") + rig.Rows().join('\n');
    return rig.Cell(ends[0], 3);
}
} // namespace

// A climb of 1 m/s is 3.6 km/h in the column headed km/h, whatever unit the file holds its
// vertical velocity in and whether it comes from a file or the stream (which gives m/s).
TEST(VerticalVelocityColumn, ShowsKmhFromEveryFeed)
{
    struct TCase {
        const char *Name;
        TFeedKind Feed;
        uint8_t SpeedUnit;
        double Value; // the file's channel in the chosen speed unit, the stream's m/s
    } cases[] = {
        {"file in km/h", TFeedKind::File, SpeedKmh, 3.6},
        {"file in mph", TFeedKind::File, SpeedMph, 3.6 / 1.609344},
        {"file in knots", TFeedKind::File, SpeedKnots, 3.6 / 1.852},
        {"live, km/h chosen", TFeedKind::Live, SpeedKmh, 1.0},
        {"live, mph chosen", TFeedKind::Live, SpeedMph, 1.0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TUnitsOfMeasurement units;
        units.SetSpeedUnit(c.SpeedUnit);
        const QString cell = ChannelColumnAtTestEnd(
            8, c.Feed, units, [&](TReportSample &s) { s.VerticalVelocity = c.Value; },
            [&](TComms &comms, int) { comms.VerticalVelocity = c.Value; });
        EXPECT_EQ(cell, QStringLiteral("3.6")) << cell.toStdString();
    }
}

// The relative height column shows the file's relative height in the chosen distance unit; the
// stream carries no relative height, so live it stays at zero however far the car has gone.
TEST(RelativeHeightColumn, LiveFlatRunStaysNearZero)
{
    struct TCase {
        const char *Name;
        TFeedKind Feed;
        uint8_t DistanceUnit;
        const char *Cell;
    } cases[] = {
        {"file in metres", TFeedKind::File, DistanceMetres, "2.50"},
        {"file in feet", TFeedKind::File, DistanceFeet, "2.50"},
        {"live, 1 m a sample on the flat", TFeedKind::Live, DistanceMetres, "0.00"},
        {"live in feet", TFeedKind::Live, DistanceFeet, "0.00"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TUnitsOfMeasurement units;
        units.SetSpeedUnit(SpeedKmh);
        units.SetDistanceUnit(c.DistanceUnit);
        const QString cell = ChannelColumnAtTestEnd(
            32, c.Feed, units, [](TReportSample &s) { s.RelativeHeight = 2.5; },
            [&](TComms &comms, int i) {
                // The stream decoder's distance at 36 km/h and 10 Hz.
                comms.DistanceMetres = i;
                comms.Distance = c.DistanceUnit == DistanceFeet ? i / 0.3048 : i;
            });
        EXPECT_EQ(cell, QLatin1String(c.Cell)) << cell.toStdString();
    }
}

// The centre-line deviation column shows the drift in the chosen distance unit, as the graph and
// the live windows do, whether the file feed worked it out or the stream gave it (both in
// metres). At 36 km/h on heading 90 against a reference of 0, a second drifts 10 m.
TEST(CentreLineDeviationColumn, ShowsTheChosenDistanceUnitFromEveryFeed)
{
    struct TCase {
        const char *Name;
        TFeedKind Feed;
        uint8_t DistanceUnit;
        const char *Cell;
    } cases[] = {
        {"file in metres", TFeedKind::File, DistanceMetres, "-10.00"},
        {"file in feet", TFeedKind::File, DistanceFeet, "-32.81"},
        {"live in metres", TFeedKind::Live, DistanceMetres, "-10.00"},
        {"live in feet", TFeedKind::Live, DistanceFeet, "-32.81"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TUnitsOfMeasurement units;
        units.SetSpeedUnit(SpeedKmh);
        units.SetDistanceUnit(c.DistanceUnit);
        const QString cell = ChannelColumnAtTestEnd(
            28, c.Feed, units, [](TReportSample &s) { s.Heading = 90.0; },
            [](TComms &comms, int) { comms.CentreLineDeviation = -10.0; });
        EXPECT_EQ(cell, QLatin1String(c.Cell)) << cell.toStdString();
    }
}

namespace
{
// A file logged in km/h and metres, read into the working copy under the given units, which
// are then changed to `after` (the same units: no change).
struct TLoadedRun {
    TGlobalVariables Model{[] {
        TGlobalVariablesSetup setup;
        setup.CPUMeasureMilliseconds = 0;
        return setup;
    }()};
    TMathsFunctions Maths{Model};
    TQuietFileHost Host;
    TKVO_File_Routines Routines{Model, Host};
    TServices Services;
    TCoreServices Core{Services};

    TLoadedRun(const QString &path, std::pair<int, int> loadedIn, std::pair<int, int> after)
    {
        Core.Units.SetModel(&Model);
        Core.Units.SetSpeedUnit(loadedIn.first);
        Core.Units.SetDistanceUnit(loadedIn.second);
        const QFileInfo info(path);
        Routines.FileInfo.NamePreset = true;
        Routines.FileInfo.PresetDirectory = info.absolutePath() + QLatin1Char('/');
        Routines.FileInfo.PresetName = info.fileName();
        EXPECT_TRUE(Routines.LoadFile(1, true, false, false, true));
        Core.Units.SetSpeedUnit(after.first);
        Core.Units.SetDistanceUnit(after.second);
    }
};
} // namespace

// A scan of the working copy after a change of unit finds what a scan of the file read again
// under the new unit finds: the speeds it compares with its conditions, the accelerations and
// distances it works out, the heights it shows.
TEST(FileFeed, AScanAfterAUnitChangeMatchesAScanOfTheFileReadAgain)
{
    std::vector<double> speeds(30, 0.0);
    for (auto part : {Ramp(0, 110, 0.8, 0, 20), Ramp(110, 0, 1.5, 0, 30)})
        speeds.insert(speeds.end(), part.begin(), part.end());
    QByteArray text = "File created on 12/12/2026 at 10:20:30\r\n\r\n[header]\r\n"
                      "satellites\r\ntime\r\nlatitude\r\nlongitude\r\nvelocity kmh\r\n"
                      "heading\r\nheight\r\nvertical velocity kmh\r\n\r\n"
                      "[comments]\r\nLog Rate (Hz) : 10\r\n\r\n[data]\r\n";
    for (size_t i = 0; i < speeds.size(); ++i)
        text += QStringLiteral("008 %1 +03000.%2 +00060.54321 %3 %4 +%5 +000.720\r\n")
                    .arg(100000.0 + double(i) / 10.0, 9, 'f', 2) // under a minute
                    .arg(12345 + i, 5, 10, QLatin1Char('0'))
                    .arg(speeds[i], 7, 'f', 3, QLatin1Char('0'))
                    .arg(90.0 + double(i % 90), 6, 'f', 2, QLatin1Char('0'))
                    .arg(120.0 + double(i) / 10.0, 8, 'f', 2, QLatin1Char('0'))
                    .toLatin1();
    const QString path = daxoTestHome() + QStringLiteral("/units.kvo");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();

    auto scan = [](TLoadedRun &run) {
        TReportRig rig;
        AccelerationTest(rig);
        rig.SetColumns({ColLabel, ColRun, ColTime, ColSpeed, ColDistance, 12, 43, 27, 9});
        rig.Engine.Env = ReportEnvironmentFor(run.Model, run.Maths);
        rig.Engine.Env.FormulaIdentifiers = TReportRig::Identifiers();
        TModelSampleSource source(run.Model);
        rig.Feed.Reset();
        rig.Feed.Start();
        rig.Feed.ScanFile(source);
        return rig.Rows();
    };
    const std::pair<int, int> metric{SpeedKmh, DistanceMetres};
    for (const std::pair<int, int> &after : {std::pair<int, int>{SpeedMph, DistanceFeet},
                                             std::pair<int, int>{SpeedKnots, DistanceMetres}}) {
        SCOPED_TRACE(testing::Message() << after.first << " " << after.second);
        TLoadedRun changed(path, metric, after);
        TLoadedRun reloaded(path, after, after);
        const QStringList rows = scan(reloaded);
        ASSERT_GE(rows.size(), 3) << rows.join('\n').toStdString();
        EXPECT_EQ(scan(changed).join('\n').toStdString(), rows.join('\n').toStdString());
    }
}

// A file logged with position, speed, heading and heights only. A formula reading what the file
// does not hold (yaw rate, slip angle, speed quality, an extra channel) would read 0 at every
// sample: "C+V" wrote the speed as the maths column, "C/V" zeros, with nothing said. Such a
// formula is told once and counts as 0, as one that cannot be read; one reading what the file
// holds, the relative height worked out at the load among them, is worked out.
TEST(FileFeed, AFormulaReadingAQuantityTheFileDoesNotHoldIsToldNotWorkedOut)
{
    QByteArray text = "File created on 12/12/2026 at 10:20:30\r\n\r\n[header]\r\n"
                      "satellites\r\ntime\r\nlatitude\r\nlongitude\r\nvelocity kmh\r\n"
                      "heading\r\nheight\r\nvertical velocity kmh\r\n\r\n"
                      "[comments]\r\nLog Rate (Hz) : 10\r\n\r\n[data]\r\n";
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("008 %1 +03000.%2 +00060.54321 %3 090.00 +00120.00 +000.000\r\n")
                    .arg(100000.0 + double(i) / 10.0, 9, 'f', 2)
                    .arg(12345 + i, 5, 10, QLatin1Char('0'))
                    .arg(double(i), 7, 'f', 3, QLatin1Char('0'))
                    .toLatin1();
    const QString path = daxoTestHome() + QStringLiteral("/no-yaw.kvo");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    TLoadedRun run(path, {SpeedKmh, DistanceMetres}, {SpeedKmh, DistanceMetres});

    const struct {
        const char *Formula;
        const char *Missing; // the variable told, or null when the formula is worked out
        const char *Cell;    // the maths column at the first test's end (speed 10.00 km/h)
    } cases[] = {
        {"c+v", "V", "0.00"},      {"c/v", "V", "0.00"},      {"c+s", "S", "0.00"},
        {"c+y", "Y", "0.00"},      {"c*ya", "YA", "0.00"},    {"ROC V", "V", "0.00"},
        {"c*2", nullptr, "20.00"}, {"c+i", nullptr, "10.00"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Formula);
        TReportRig rig;
        TimedTests(rig.Conditions, 1);
        rig.SetColumns({ColLabel, ColSpeed, 17});
        rig.Engine.Env = ReportEnvironmentFor(run.Model, run.Maths);
        rig.Engine.Env.FormulaIdentifiers = TReportRig::Identifiers();
        const QString formula = QString::fromLatin1(k.Formula);
        rig.Engine.Env.Maths[0] = {formula, formula.startsWith(QLatin1String("ROC")), false, 0};
        TModelSampleSource source(run.Model);
        rig.Feed.Reset();
        rig.Feed.Start();
        rig.Feed.ScanFile(source);
        const QString told =
            k.Missing ? ReportText("IDS_FORMULA_NOT_HELD").arg(1).arg(k.Missing) : QString();
        EXPECT_EQ(rig.Messages.join('\n').toStdString(), told.toStdString());
        const auto ends = RowsWith(rig, ReportText("IDS_TIME_END"));
        ASSERT_FALSE(ends.empty()) << rig.Rows().join('\n').toStdString();
        EXPECT_EQ(rig.Cell(ends[0], 1).toStdString(), "10.00");
        EXPECT_EQ(rig.Cell(ends[0], 2).toStdString(), k.Cell);
    }
}

// What a live run's formulas may read is what the stream carries: never a relative height, a yaw
// rate or speed quality only when the logger sends one, a drift angle only from the family-8
// logger, a CAN channel only when its bit is in the stream's mask. The decoder fills the others
// with 0, so a DX II without a yaw sensor wrote "C+V" as the speed and "C/V" as zeros, with
// nothing said. Without a stream behind the run only the relative height is known to be missing.
TEST(ReportEnvironment, ALiveRunTellsAFormulaReadingWhatTheStreamDoesNotCarry)
{
    TGlobalVariablesSetup setup;
    setup.CPUMeasureMilliseconds = 0;
    TGlobalVariables model(setup);
    TMathsFunctions maths(model);
    model.RealTimeMode = 1;
    auto told = [](const char *variable) {
        return ReportText("IDS_FORMULA_NOT_HELD").arg(1).arg(QLatin1String(variable));
    };
    constexpr uint32_t Plain = 0x000000FFu; // status to vertical velocity
    constexpr uint32_t Yaw = 1u << 18, Drift = 1u << 21, Bit22 = 1u << 22, Quality = 1u << 24;
    const struct {
        const char *Formula;
        bool Stream;
        uint8_t Family;
        uint32_t Mask, SerialMask;
        bool CANPackets;
        uint32_t CANMask;
        QString Told;
        const char *Maths; // the maths column at the test's end, 10.00 km/h and 2 deg/s of yaw
    } cases[] = {
        {"c+i", false, 0, 0, 0, false, 0, told("I"), nullptr},
        {"c+zz", false, 0, 0, 0, false, 0, ReportText("IDS_FORMULA_ERROR").arg(1), nullptr},
        {"c+v+ya", false, 0, 0, 0, false, 0, QString(), nullptr},
        {"c+v", true, 0, Plain, 0, false, 0, told("V"), "0.00"},
        {"c/v", true, 0, Plain, 0, false, 0, told("V"), "0.00"},
        {"c+v", true, 0, Plain | Yaw, 0, false, 0, QString(), "12.00"},
        {"c+v", true, 8, Plain | Bit22, 0, false, 0, QString(), "12.00"},
        {"c+v", true, 1, Plain | Bit22, 0, false, 0, told("V"), "0.00"},
        {"c+s", true, 0, Plain | Drift, 0, false, 0, told("S"), "0.00"},
        {"c+s", true, 8, Plain | Drift, 0, false, 0, QString(), "10.00"},
        {"c+y", true, 0, Plain, 0, false, 0, told("Y"), "0.00"},
        {"c+y", true, 0, Plain | Quality, 0, false, 0, QString(), "10.00"},
        {"c+ya", true, 0, Plain, 0, true, 1u, QString(), "10.00"},
        {"c+ya", true, 0, Plain, 0, true, 2u, told("YA"), "0.00"},
        {"c+ya", true, 0, Plain, 1u, false, 0, QString(), "10.00"},
        {"c+ya", true, 0, Plain, 0, false, 0, told("YA"), "0.00"},
        // A family-1 logger's analogue inputs follow its extra channels (one here: YB is input 1).
        {"c+yb", true, 1, Plain, 0, true, 1u, QString(), "10.50"},
        {"c+yc", true, 0, Plain, 0, true, 1u, told("YC"), "0.00"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.Formula) + " family " + std::to_string(k.Family) + " mask " +
                     std::to_string(k.Mask) + " CAN " + std::to_string(k.CANMask));
        TComms comms;
        comms.ChannelMask = k.Mask;
        comms.SerialChannelMask = k.SerialMask;
        comms.CANPacketsSeen = k.CANPackets ? 1 : 0;
        comms.CANMask = k.CANMask;
        comms.CANValueCount = std::popcount(k.CANMask);
        comms.AnalogInputs[1] = 0.5;
        model.DAXOType.LoggerFamily = k.Family;
        TReportRig rig;
        TimedTests(rig.Conditions, 1);
        rig.SetColumns({ColLabel, ColSpeed, 17});
        if (k.Stream)
            rig.Engine.Env = ReportEnvironmentFor(model, maths, [&comms] { return &comms; });
        else
            rig.Engine.Env = ReportEnvironmentFor(model, maths);
        rig.Engine.Env.FormulaIdentifiers = TReportRig::Identifiers();
        rig.Engine.Env.Maths[0].Formula = QString::fromLatin1(k.Formula);
        rig.Feed.Reset();
        rig.Feed.Start();
        if (!k.Maths) {
            EXPECT_EQ(rig.Messages.join('\n').toStdString(), k.Told.toStdString());
            continue;
        }
        for (int i = 0; i < 40; ++i) {
            comms.Satellites = 8;
            comms.Time = 100000.0 + i / 10.0;
            comms.Velocity = 10.0;
            comms.YawSensor[1] = 2.0;
            rig.Feed.LiveSample(TReportFeed::FromLiveValues(comms, rig.Engine.Env.Units), 10);
        }
        EXPECT_EQ(rig.Messages.join('\n').toStdString(), k.Told.toStdString());
        const auto ends = RowsWith(rig, ReportText("IDS_TIME_END"));
        ASSERT_FALSE(ends.empty()) << rig.Rows().join('\n').toStdString();
        EXPECT_EQ(rig.Cell(ends[0], 1).toStdString(), "10.00");
        EXPECT_EQ(rig.Cell(ends[0], 2).toStdString(), k.Maths);
    }
}
