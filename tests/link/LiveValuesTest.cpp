// The live-values object: bounded reads, the index mapping of the yaw sensor, the previous-
// sample copy, the start values and what it hands to the settings store and the data model.
#include <gtest/gtest.h>

#include "core/model/GlobalVariables.h"
#include "core/settings/RegistryRoutines.h"
#include "core/settings/SettingsSections.h"
#include "link/LiveValues.h"

TEST(Comms, BoundedGettersNeverReadPastTheirArrays)
{
    TComms c;
    for (uint8_t i = 0; i <= 4; ++i)
        c.AnalogInputs[i] = 10.0f + i;
    c.YawSensor = {0.5, 1, 2, 3, 4};
    for (uint8_t i = 0; i <= 32; ++i)
        c.ChannelValues[i] = 100.0f + i;

    // Element 0 is read as it stands (nothing writes it); past the end gives 0.
    EXPECT_EQ(c.GetAnalogInput(0), 10.0);
    EXPECT_EQ(c.GetAnalogInput(4), 14.0);
    EXPECT_EQ(c.GetAnalogInput(5), 0.0);
    EXPECT_EQ(c.GetAnalogInput(255), 0.0);

    EXPECT_EQ(c.GetYawRate(1), 1.0);
    EXPECT_EQ(c.GetYawRate(2), 2.0);
    EXPECT_EQ(c.GetYawRate(3), 0.0);
    EXPECT_EQ(c.GetYawLatAcc(1), 3.0);
    EXPECT_EQ(c.GetYawLatAcc(2), 4.0);
    EXPECT_EQ(c.GetYawLatAcc(3), 0.0);

    // Channel 0 is the event time, which this getter does not give.
    EXPECT_EQ(c.GetChannelValue(0), 0.0);
    EXPECT_EQ(c.GetChannelValue(1), 101.0);
    EXPECT_EQ(c.GetChannelValue(32), 132.0);
    EXPECT_EQ(c.GetChannelValue(33), 0.0);
}

TEST(Comms, IndexedSettersMapSensorsAndDropBadIndexes)
{
    TComms c;
    c.SetYawRate(2, 7.5);
    c.SetYawLatAcc(1, -0.25);
    c.SetYawRate(3, 99);      // would land on sensor 1's lateral value
    c.SetYawLatAcc(3, 99);    // past the array
    c.SetChannelValue(33, 1); // past the array
    c.SetChannelValue(32, 4.5f);
    c.SetEventTime(1.25f);
    EXPECT_EQ(c.YawSensor[2], 7.5);
    EXPECT_EQ(c.YawSensor[3], -0.25);
    EXPECT_EQ(c.YawSensor[1], 0.0);
    EXPECT_EQ(c.YawSensor[4], 0.0);
    EXPECT_EQ(c.ChannelValues[32], 4.5f);
    EXPECT_EQ(c.ChannelValues[0], 1.25f);
}

TEST(Comms, PreviousSampleCopiesEveryFieldOfTheSample)
{
    TComms c;
    c.Satellites = 9;
    c.BrakeTrigger = 1;
    c.Time = 3600.5;
    c.Latitude = 3090.1;
    c.Longitude = -12.5;
    c.Velocity = 88;
    c.Heading = 270;
    c.SpeedQuality = 0.5f;
    c.SolutionType = 4;
    c.HeadingSum = 400;
    c.SmoothedHeading = 390;
    c.RawAnalogInputs = {0, 1, 2, 3, 4};
    c.YawSensor = {0, 11, 12, 13, 14};
    c.ChannelValues[0] = 2.5f;
    c.ChannelValues[1] = 1;
    c.ChannelValues[32] = 32;

    c.SavePreviousSample();

    EXPECT_EQ(c.PrevSatellites, 9);
    EXPECT_EQ(c.PrevBrakeTrigger, 1);
    EXPECT_EQ(c.PrevTime, 3600.5);
    EXPECT_EQ(c.PrevLatitude, 3090.1);
    EXPECT_EQ(c.PrevLongitude, -12.5);
    EXPECT_EQ(c.PrevVelocity, 88);
    EXPECT_EQ(c.PrevHeading, 270);
    EXPECT_EQ(c.PrevSpeedQuality, 0.5f);
    EXPECT_EQ(c.PrevSolutionType, 4);
    EXPECT_EQ(c.PrevHeadingSum, 400);
    EXPECT_EQ(c.PrevSmoothedHeading, 390);
    EXPECT_EQ(c.PrevRawAnalogInputs[4], 4u);
    EXPECT_EQ(c.PrevYawRate, 11);   // sensor 1's yaw rate
    EXPECT_EQ(c.PrevYawLatAcc, 13); // sensor 1's lateral acceleration
    EXPECT_EQ(c.PrevEventTime, 2.5);
    EXPECT_EQ(c.PrevChannelValues[1], 1);
    EXPECT_EQ(c.PrevChannelValues[32], 32);
}

TEST(Comms, StartValuesComeFromTheSettingsStore)
{
    struct Case {
        uint8_t kind;
        int32_t threshold;
    };
    for (const Case &k :
         {Case{0, 65536}, Case{1, 65536}, Case{2, 4096}, Case{3, 6144}, Case{4, 6144}}) {
        TRegistryRoutines::ReadWriteInteger(Sections::Options, u"USBPort", true, RegWrite, k.kind);
        TComms c;
        int sessionCalls = 0;
        c.CommandSessionChanged = [&](bool active) {
            ++sessionCalls;
            EXPECT_FALSE(active);
        };
        c.ReadStartValues(k.kind == 2);
        EXPECT_EQ(c.BufferFullThreshold, k.threshold) << int(k.kind);
        EXPECT_EQ(c.PortKind, k.kind);
        EXPECT_EQ(c.StreamReady, k.kind == 2 ? 1 : 0);
        EXPECT_EQ(c.LinesToKeep, 20);
        EXPECT_EQ(c.WaitingForMove, 1);
        EXPECT_EQ(c.ExpectedMainLength, 43);
        EXPECT_EQ(c.ExpectedCANLength, 0);
        EXPECT_EQ(c.LogFilePrefix, QStringLiteral("dizad_")); // nothing stored yet
        EXPECT_EQ(c.LogIndex, 0);
        EXPECT_EQ(sessionCalls, 1);
    }
}

TEST(Comms, PrefixIndexAndStatusFlagReachTheirOwners)
{
    TGlobalVariablesSetup setup;
    setup.CPUMeasureMilliseconds = 0;
    TGlobalVariables *model = CreateGlobalVariables(setup);
    {
        TComms c;
        c.SetModel(model);
        c.SetLogFilePrefix(QStringLiteral("track_"));
        c.SetLogIndex(12);
        c.SaveLogIndex();
        c.SetSatsStatusBit5(1);
        EXPECT_EQ(GlobalVariables->DAXOType.StatusFlag, 1);
        EXPECT_EQ(c.StatusBit5, 1);
    }
    // The global object keeps its index across a restart of the program.
    TComms *created = CreateComms(model, false);
    EXPECT_EQ(created, Comms);
    EXPECT_EQ(created->Model(), model);
    EXPECT_EQ(CreateComms(model, true), created); // an existing object is kept
    EXPECT_EQ(Comms->LogFilePrefix, QStringLiteral("track_"));
    EXPECT_EQ(Comms->LogIndex, 12);
    EXPECT_EQ(Comms->StreamReady, 0);
    Comms->SetLogIndex(13);
    DestroyComms();
    EXPECT_EQ(Comms, nullptr);
    EXPECT_EQ(CreateComms(model, true)->LogIndex, 13);
    EXPECT_EQ(Comms->StreamReady, 1);
    DestroyComms();
    DestroyGlobalVariables();
}
