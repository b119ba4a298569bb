// Body pitch, roll and slip channels on runs set up directly in slot 0.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/model/GlobalVariables.h"
#include "graph/analysis/BodyAngle.h"
#include "platform/Notifier.h"
#include "platform/Progress.h"

namespace
{

class BodyAngle : public ::testing::Test
{
protected:
    BodyAngle()
    {
        TGlobalVariablesSetup setup;
        setup.CPUMeasureMilliseconds = 0;
        Model = std::make_unique<TGlobalVariables>(setup);
    }

    // A run of n samples at `rate` Hz, 50 km/h, heading 90, with the extra channels named.
    void MakeRun(int n, double rate, std::initializer_list<const char *> extras)
    {
        N = n;
        for (int slot : {0, 1}) {
            Model->FileData.SetSampleCount(slot, n);
            Model->FileData.SetLogRate(slot, rate);
        }
        for (int id : {int(ChSpeed), int(ChHeading), int(ChLatAcc), int(ChLongAcc)})
            for (int slot : {0, 1})
                Model->SetChannelSampleCount(id, slot, n);
        for (int i = 0; i < n; ++i) {
            Model->SetChannelValue(ChSpeed, 0, i, 50);
            Model->SetChannelValue(ChHeading, 0, i, 90);
        }
        int e = 0;
        for (const char *name : extras) {
            TCANChannelData *c = Model->CANChannel(FirstCANChannelId + e);
            c->SetName(QLatin1String(name));
            for (int slot : {0, 1})
                c->SetSampleCount(slot, n);
            ++e;
        }
        Model->FileData.SetExtraChannelCount(static_cast<uint8_t>(e));
    }
    void Fill(int id, double value)
    {
        for (int i = 0; i < N; ++i)
            Model->SetChannelValue(id, 0, i, value);
    }
    int ExtraId(const char *name) const
    {
        for (int e = 0; e < Model->FileData.ExtraChannelCount; ++e)
            if (Model->CANChannel(FirstCANChannelId + e)->Name == QLatin1String(name))
                return FirstCANChannelId + e;
        return -1;
    }
    TBodyAngleResult Create(std::optional<int> mainRunStart = std::nullopt)
    {
        TNullProgress progress;
        return TBodyAngle(*Model).CreateChannels(progress, mainRunStart);
    }

    int N = 0;
    std::unique_ptr<TGlobalVariables> Model;
    TRecordingNotifier Notices;
    TNotifierScope Scope{Notices};
};

} // namespace

TEST(BodyAngleMaths, TheAngleOfATiltedAccelerometer)
{
    // An accelerometer rolled by phi reads g cos(phi) + sin(phi) under a GPS acceleration g;
    // the stored angle is the negated body angle.
    for (double phi : {2.0, 5.0, -3.0, 0.0}) {
        const double r = phi * std::numbers::pi / 180;
        EXPECT_NEAR(-TBodyAngle::BodyAngle(0.5, 0.5 * std::cos(r) + std::sin(r)), phi, 1e-9);
    }
    EXPECT_NEAR(TBodyAngle::BodyAngle(0.5, 0.6), -5.891257284780959, 1e-12);
    EXPECT_NEAR(TBodyAngle::BodyAngle(0.5, 0.4), 5.601690307904641, 1e-12);
    EXPECT_EQ(TBodyAngle::BodyAngle(0.3, 0.3), 0.0);
    EXPECT_NEAR(TBodyAngle::BodyAngle(0.0, 3.0), -90.0, 1e-12); // no tilt explains it
}

TEST(BodyAngleMaths, SmoothingWindowFollowsTheLogRate)
{
    struct TCase {
        double Rate;
        int HalfWidth;
    } const cases[] = {{5, 0}, {10, 1}, {20, 2}, {100, 10}};
    for (const TCase &c : cases)
        EXPECT_EQ(TBodyAngle::HalfWidth(0.2, 1 / c.Rate), c.HalfWidth) << c.Rate;

    const std::vector<double> steps{0, 0, 0, 10, 10, 10, 0, 0};
    EXPECT_EQ(TBodyAngle::Smooth(steps, 0.2, 1.0 / 5), steps); // no smoothing at 5 Hz
    const std::vector<double> at10 = TBodyAngle::Smooth(steps, 0.2, 1.0 / 10);
    EXPECT_GT(at10[2], 0.0);
    EXPECT_LT(at10[5], 10.0);
    // Shorter than the window at 100 Hz: averaged over the samples there are, not zeroed.
    const std::vector<double> shortRun = TBodyAngle::Smooth({2, 4, 6}, 0.2, 1.0 / 100);
    for (double v : shortRun)
        EXPECT_NEAR(v, 4.0, 1e-12);
}

TEST_F(BodyAngle, ALateralHalfGWithARolledBodyGivesTheRoll)
{
    MakeRun(400, 20, {"X_Accel", "Y_Accel"});
    const double phi = 3.0, r = phi * std::numbers::pi / 180;
    Fill(ChLatAcc, 0.5);
    Fill(FirstCANChannelId + 1, 0.5 * std::cos(r) + std::sin(r));
    for (int i = 150; i < 250; ++i)
        Model->SetChannelValue(ChSpeed, 0, i, 0); // standing: no angles
    const TBodyAngleResult result = Create();
    ASSERT_TRUE(result.Pitch && result.Roll);
    const int roll = ExtraId("RollAngle"), pitch = ExtraId("PitchAngle");
    ASSERT_EQ(roll, FirstCANChannelId + 3);
    ASSERT_EQ(pitch, FirstCANChannelId + 2);
    EXPECT_NEAR(Model->GetChannelValue(roll, 0, 100), phi, 1e-5);
    EXPECT_NEAR(Model->GetChannelValue(roll, 1, 100), phi, 1e-5);
    EXPECT_NEAR(Model->GetChannelValue(roll, 0, 200), 0.0, 1e-9);
    EXPECT_NEAR(Model->GetChannelValue(pitch, 0, 100), 0.0, 1e-9);
    EXPECT_EQ(Model->CANChannel(roll)->Units, QString(QChar(0x00B0)));
}

TEST_F(BodyAngle, WhatCannotBeMadeIsToldAndNotCreated)
{
    struct TCase {
        const char *Name;
        std::vector<const char *> Extras;
        int FillerChannels; // unrelated extra channels before them
        bool Pitch, Roll;
        int Notices;
    } const cases[] = {
        {"no inertial channel", {"Oil"}, 0, false, false, 1},
        {"only Y_Accel", {"Y_Accel"}, 0, false, true, 1},
        {"only X_Accel", {"X_Accel"}, 0, true, false, 1},
        {"both, 30 channels in use", {"X_Accel", "Y_Accel"}, 28, true, true, 0},
        {"both, 31 channels in use", {"X_Accel", "Y_Accel"}, 29, false, false, 1},
        {"yaw rate alone cannot give the slip", {"YawRate"}, 0, false, false, 1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Model = std::make_unique<TGlobalVariables>(TGlobalVariablesSetup{{}, 0, {}, {}});
        Notices.Notices.clear();
        std::initializer_list<const char *> none{};
        MakeRun(50, 10, none);
        int e = 0;
        for (int k = 0; k < c.FillerChannels; ++k, ++e)
            Model->CANChannel(FirstCANChannelId + e)->SetName(QStringLiteral("Other"));
        for (const char *name : c.Extras) {
            Model->CANChannel(FirstCANChannelId + e)->SetName(QLatin1String(name));
            Model->CANChannel(FirstCANChannelId + e)->SetSampleCount(0, 50);
            ++e;
        }
        Model->FileData.SetExtraChannelCount(static_cast<uint8_t>(e));
        const TBodyAngleResult result = Create();
        EXPECT_EQ(result.Pitch, c.Pitch);
        EXPECT_EQ(result.Roll, c.Roll);
        EXPECT_FALSE(result.Slip);
        EXPECT_EQ(Notices.Notices.size(), c.Notices);
        EXPECT_EQ(ExtraId("PitchAngle") >= 0, c.Pitch);
        EXPECT_EQ(ExtraId("RollAngle") >= 0, c.Roll);
        if (c.Pitch && c.Roll) {
            EXPECT_EQ(Model->FileData.ExtraChannelCount, 32);
        }
    }
}

// Create Channels run again (by hand after a repair, or by "run on file load" on a file saved
// with its angles) refreshes the pair it made rather than adding another.
TEST_F(BodyAngle, RunningAgainRefreshesTheAnglesInPlace)
{
    MakeRun(100, 20, {"X_Accel", "Y_Accel", "YawRate"});
    ASSERT_TRUE(Create().Roll);
    ASSERT_EQ(Model->FileData.ExtraChannelCount, 5);
    const int roll = ExtraId("RollAngle"), pitch = ExtraId("PitchAngle");
    EXPECT_NEAR(Model->GetChannelValue(roll, 0, 50), 0.0, 1e-9);

    const double phi = 3.0, r = phi * std::numbers::pi / 180;
    Fill(ChLatAcc, 0.5);
    Fill(FirstCANChannelId + 1, 0.5 * std::cos(r) + std::sin(r));
    const TBodyAngleResult again = Create();
    EXPECT_TRUE(again.Pitch && again.Roll && again.Slip);
    EXPECT_EQ(Model->FileData.ExtraChannelCount, 5);
    EXPECT_EQ(ExtraId("RollAngle"), roll);
    EXPECT_EQ(ExtraId("PitchAngle"), pitch);
    for (int slot : {0, 1})
        EXPECT_NEAR(Model->GetChannelValue(roll, slot, 50), phi, 1e-5) << slot;
    EXPECT_TRUE(Notices.Notices.empty());
}

TEST_F(BodyAngle, OnlyTheAngleChannelsMissingAreAdded)
{
    const QString degrees(QChar(0x00B0));
    constexpr double Stale = 99.0;
    struct TExtra {
        const char *Name;
        QString Units;
    };
    struct TCase {
        const char *Name;
        int FillerChannels;
        std::vector<TExtra> Extras; // after the filler, X_Accel and Y_Accel
        int Count;                  // extra channels afterwards
        int Pitch, Roll;            // extra-channel numbers holding the new angles
    } const cases[] = {
        {"a pair made before", 0, {{"PitchAngle", degrees}, {"RollAngle", degrees}}, 4, 3, 4},
        {"a pair made before fills the run",
         28,
         {{"PitchAngle", degrees}, {"RollAngle", degrees}},
         32,
         31,
         32},
        {"only the roll made before", 0, {{"RollAngle", degrees}}, 4, 4, 3},
        {"the pitch made before, one channel spare", 28, {{"PitchAngle", degrees}}, 32, 31, 32},
        // Not one this program made: a logged or maths channel of that name is left alone.
        {"a pitch angle in other units", 0, {{"PitchAngle", QStringLiteral("rad")}}, 5, 4, 5},
    };
    const double phi = 3.0, r = phi * std::numbers::pi / 180;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Model = std::make_unique<TGlobalVariables>(TGlobalVariablesSetup{{}, 0, {}, {}});
        Notices.Notices.clear();
        std::initializer_list<const char *> none{};
        MakeRun(50, 10, none);
        int e = 0;
        auto add = [&](const char *name, const QString &units) {
            TCANChannelData *ch = Model->CANChannel(FirstCANChannelId + e++);
            ch->SetName(QLatin1String(name));
            ch->SetUnits(units);
            for (int slot : {0, 1})
                ch->Values[slot].assign(50, static_cast<float>(Stale));
        };
        for (int k = 0; k < c.FillerChannels; ++k)
            add("Other", {});
        add("X_Accel", {});
        add("Y_Accel", {});
        for (const TExtra &x : c.Extras)
            add(x.Name, x.Units);
        Model->FileData.SetExtraChannelCount(static_cast<uint8_t>(e));
        const int x = FirstCANChannelId + c.FillerChannels, y = x + 1;
        Fill(ChLatAcc, 0.5);
        Fill(y, 0.5 * std::cos(r) + std::sin(r));
        Fill(x, 0.0);

        const TBodyAngleResult result = Create();
        EXPECT_TRUE(result.Pitch && result.Roll);
        EXPECT_TRUE(Notices.Notices.empty());
        EXPECT_EQ(Model->FileData.ExtraChannelCount, c.Count);
        const int pitchId = FirstCANChannelId + c.Pitch - 1,
                  rollId = FirstCANChannelId + c.Roll - 1;
        const TCANChannelData *pitch = Model->CANChannel(pitchId);
        const TCANChannelData *roll = Model->CANChannel(rollId);
        EXPECT_EQ(pitch->Name, QStringLiteral("PitchAngle"));
        EXPECT_EQ(roll->Name, QStringLiteral("RollAngle"));
        EXPECT_EQ(pitch->Units, degrees);
        EXPECT_EQ(roll->Units, degrees);
        for (int slot : {0, 1}) {
            EXPECT_NEAR(Model->GetChannelValue(rollId, slot, 25), phi, 1e-5) << slot;
            EXPECT_NEAR(Model->GetChannelValue(pitchId, slot, 25), 0.0, 1e-9) << slot;
        }
        for (const TExtra &x : c.Extras)
            if (x.Units != degrees) {
                const int id = FirstCANChannelId + c.FillerChannels + 2;
                EXPECT_EQ(Model->GetChannelValue(id, 0, 25), Stale);
                EXPECT_EQ(Model->CANChannel(id)->Units, x.Units);
            }
    }
}

TEST_F(BodyAngle, SlipStaysZeroUntilTheFirstAlignmentThenFollowsTheYawRate)
{
    // 30 Hz: re-alignment after 10 straight samples. Straight for 2 s, then the gyro turns at
    // 10 deg/s while the GPS heading stays: the body slips at 10 deg/s.
    MakeRun(120, 30, {"X_Accel", "Y_Accel", "YawRate"});
    const int yaw = FirstCANChannelId + 2;
    for (int i = 60; i < 120; ++i)
        Model->SetChannelValue(yaw, 0, i, 10.0);
    const TBodyAngleResult result = Create();
    ASSERT_TRUE(result.Slip);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Model->GetChannelValue(ChSlipAngle, 0, i), 0.0) << i;
    EXPECT_NEAR(Model->GetChannelValue(ChSlipAngle, 0, 59), 0.0, 1e-9);
    EXPECT_NEAR(Model->GetChannelValue(ChSlipAngle, 0, 89), 30 * 10.0 / 30, 1e-6);
    EXPECT_EQ(Model->GetChannelValue(ChSlipAngle, 1, 89),
              Model->GetChannelValue(ChSlipAngle, 0, 89));
}

// A report section graphed as the main run: pitch, roll and slip in the main run are the
// working copy's samples from the section's start, as many as the section holds.
TEST_F(BodyAngle, AMainRunThatIsASectionGetsTheSectionsAngles)
{
    MakeRun(120, 30, {"X_Accel", "Y_Accel", "YawRate"});
    const int yaw = FirstCANChannelId + 2;
    for (int i = 0; i < 120; ++i)
        Model->SetChannelValue(ChLongAcc, 0, i, 0.002 * i);
    for (int i = 60; i < 120; ++i)
        Model->SetChannelValue(yaw, 0, i, 10.0);
    constexpr int Start = 50, Count = 40;
    Model->FileData.SetSampleCount(1, Count);
    const TBodyAngleResult result = Create(Start);
    ASSERT_TRUE(result.Pitch && result.Roll && result.Slip);
    for (int id : {ExtraId("PitchAngle"), ExtraId("RollAngle"), int(ChSlipAngle)}) {
        SCOPED_TRACE(id);
        ASSERT_EQ(Model->GetChannelSampleCount(id, 1), Count);
        for (int k = 0; k < Count; ++k)
            ASSERT_EQ(Model->GetChannelValue(id, 1, k), Model->GetChannelValue(id, 0, Start + k))
                << k;
    }
    // Not all zeros: the samples compared differ along the run.
    EXPECT_NE(Model->GetChannelValue(ChSlipAngle, 1, Count - 1), 0.0);
    EXPECT_NE(Model->GetChannelValue(ExtraId("PitchAngle"), 1, 0),
              Model->GetChannelValue(ExtraId("PitchAngle"), 1, Count - 1));
}

// The report generator reads its file into the working copy alone, and the angles are made for
// it there (the loader makes them after every such load): the main run is another file, whose
// channels must keep what they hold.
TEST_F(BodyAngle, AWorkingCopyReadAloneGetsItsAnglesWithoutTheMainRun)
{
    MakeRun(120, 30, {"X_Accel", "Y_Accel", "YawRate"});
    for (int i = 0; i < 120; ++i)
        Model->SetChannelValue(ChLongAcc, 0, i, 0.002 * i);
    for (int i = 60; i < 120; ++i)
        Model->SetChannelValue(FirstCANChannelId + 2, 0, i, 10.0);
    Model->StandardChannel.SlipAngle.Values[1] = std::vector<double>(120, 7.0);
    Model->FileData.WorkingCopyHoldsMainRun = false;

    const TBodyAngleResult result = Create();
    ASSERT_TRUE(result.Pitch && result.Roll && result.Slip);
    for (const char *name : {"PitchAngle", "RollAngle"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Model->GetChannelSampleCount(ExtraId(name), 0), 120);
        EXPECT_EQ(Model->GetChannelSampleCount(ExtraId(name), 1), 0);
    }
    EXPECT_NE(Model->GetChannelValue(ChSlipAngle, 0, 119), 0.0);
    EXPECT_EQ(Model->StandardChannel.SlipAngle.Values[1].Vector(), std::vector<double>(120, 7.0));
}

TEST_F(BodyAngle, SlipOfACurveDrivenWithoutSlipStaysZeroWhateverTheHeading)
{
    // 10 Hz at 40 km/h: a straight of 10 s (re-aligned at every sample once three straight
    // samples have passed), then a curve at 10 deg/s that the GPS heading follows exactly, so
    // the true slip is 0 throughout. Neither the first heading nor a heading that crosses
    // north on the straight may leave an offset that makes the slip drift in the curve. The
    // crossing is a step of 0.01 degrees: a heading change the gyro never saw counts as its bias,
    // so a larger step would rightly tilt the offset, while the long way round would be 360.
    constexpr double Rate = 10.0;
    constexpr int Straight = 100, Curve = 40;
    const struct {
        const char *Name;
        double First, Second; // heading of each half of the straight
    } cases[] = {
        {"straight at 350 degrees", 350.0, 350.0},
        {"straight at 90 degrees", 90.0, 90.0},
        {"straight crossing north", 0.005, 359.995},
        {"straight crossing north the other way", 359.995, 0.005},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        MakeRun(Straight + Curve, Rate, {"X_Accel", "Y_Accel", "YawRate"});
        const int yaw = FirstCANChannelId + 2;
        for (int i = 0; i < N; ++i) {
            const double heading =
                i < Straight / 2 ? c.First
                : i < Straight   ? c.Second
                                 : std::fmod(c.Second + (i - Straight + 1) * 10.0 / Rate, 360.0);
            Model->SetChannelValue(ChSpeed, 0, i, 40);
            Model->SetChannelValue(ChHeading, 0, i, heading);
            Model->SetChannelValue(yaw, 0, i, i < Straight ? 0.0 : 10.0);
        }
        ASSERT_TRUE(Create().Slip);
        for (int i = 0; i < N; ++i)
            ASSERT_NEAR(Model->GetChannelValue(ChSlipAngle, 0, i), 0.0, 0.01) << "sample " << i;
    }
}

TEST_F(BodyAngle, AGyroBiasOnTheStraightIsRemovedFromTheCurvesSlip)
{
    // 20 s straight at 40 km/h where the gyro reads only its bias, then a 5 s curve that the GPS
    // heading follows at exactly 10 deg/s while the gyro reads 10 deg/s plus the same bias: the
    // true slip is 0, so whatever shows in the curve is bias the straight failed to learn.
    constexpr int StraightSeconds = 20, CurveSeconds = 5;
    for (double rate : {10.0, 20.0}) {
        for (double bias : {0.4, -0.3, 0.0}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, bias " << bias);
            const int straight = static_cast<int>(StraightSeconds * rate);
            MakeRun(static_cast<int>((StraightSeconds + CurveSeconds) * rate), rate,
                    {"X_Accel", "Y_Accel", "YawRate"});
            const int yaw = FirstCANChannelId + 2;
            for (int i = 0; i < N; ++i) {
                const bool curve = i >= straight;
                Model->SetChannelValue(ChSpeed, 0, i, 40);
                Model->SetChannelValue(ChHeading, 0, i,
                                       curve ? 90.0 + (i - straight + 1) * 10.0 / rate : 90.0);
                Model->SetChannelValue(yaw, 0, i, (curve ? 10.0 : 0.0) + bias);
            }
            ASSERT_TRUE(Create().Slip);
            for (int i = straight; i < N; ++i)
                ASSERT_NEAR(Model->GetChannelValue(ChSlipAngle, 0, i), 0.0, 0.05) << "sample " << i;
        }
    }
}

TEST_F(BodyAngle, ACancelledRunAddsNothing)
{
    class TCancelAtOnce : public TProgress
    {
    protected:
        void DoStep(qint64, QStringView) override { Cancel(); }
    } cancel;
    MakeRun(2000, 20, {"X_Accel", "Y_Accel", "YawRate"});
    Fill(ChLatAcc, 0.3);
    const TBodyAngleResult result = TBodyAngle(*Model).CreateChannels(cancel);
    EXPECT_TRUE(result.Cancelled);
    EXPECT_FALSE(result.Pitch || result.Roll || result.Slip);
    EXPECT_EQ(Model->FileData.ExtraChannelCount, 3);
    EXPECT_EQ(Model->StandardChannel.SlipAngle.GetSampleCount(0), 0);
}
