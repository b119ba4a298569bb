// Channels added to the main run after a compare run was loaded through the file routines: they
// take the next free extra channel, never one of the main run's own.
#include "../../core/files/QuietFileHost.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/files/FileRoutines.h"
#include "core/model/GlobalVariables.h"
#include "core/numeric/CalcExpress.h"
#include "graph/analysis/BodyAngle.h"
#include "graph/analysis/MathsChannel.h"
#include "platform/Notifier.h"
#include "platform/Progress.h"
#include "test_support.h"

namespace
{

// Each test gets a fresh fixture: a model, file routines bound to it, and a temporary directory
// for the main run's file, with notices sent to a recorder rather than shown.
class CompareLoad : public ::testing::Test
{
protected:
    CompareLoad()
    {
        TGlobalVariablesSetup setup;
        setup.CPUMeasureMilliseconds = 0;
        // Routines keeps the model and host it is given, so the model is built first; declared
        // after Model, Routines is also destroyed before it.
        Model = std::make_unique<TGlobalVariables>(setup);
        Routines = std::make_unique<TKVO_File_Routines>(*Model, Host);
    }

    // A 10 Hz main run at 50 km/h with two accelerometer channels, then a compare run without
    // extra channels.
    void LoadMainAndCompare()
    {
        // A main run whose header lists X_Accel and Y_Accel after heading, with unit g for each
        // and a log rate of 10 Hz.
        QByteArray text =
            "File created on 12/12/2026 at 10:20:30\r\n\r\n[header]\r\nsatellites\r\n"
            "time\r\nvelocity kmh\r\nheading\r\nX_Accel\r\nY_Accel\r\n\r\n"
            "[channel units]\r\ng\r\ng\r\n\r\n[comments]\r\nLog Rate (Hz) : 10\r\n\r\n"
            "[data]\r\n";
        for (int i = 0; i < 60; ++i)
            text += QString::asprintf("009 %09.2f 050.000 090.00 %+.5f %+.5f\r\n",
                                      102030.0 + i / 10.0, 0.01 * (i % 5), 0.02 * (i % 3))
                        .toLatin1();
        const QString main = Dir.filePath(QStringLiteral("main.kvo"));
        QFile f(main);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        // The main run goes into slot 1 and slot 0; the compare run then goes into slot 2 and
        // leaves slot 0 alone.
        ASSERT_TRUE(Load(main, 1, true));
        ASSERT_TRUE(Load(daxoTestData(QStringLiteral("kvo/midnight.kvo")), 2, false));
        // Channel 301 (X_Accel) is copied per slot so later checks can prove no new channel wrote
        // over it.
        for (int slot : {0, 1})
            Accelerometers[slot] = Model->CANChannel(301)->Values[size_t(slot)].Vector();
        // An empty capture would make the later comparison pass trivially.
        ASSERT_FALSE(Accelerometers[0].empty());
    }
    bool Load(const QString &path, int slot, bool alsoSlot0)
    {
        const QFileInfo info(path);
        // The preset fields make LoadFile take this path; its other arguments are the same for
        // every load in these tests.
        Routines->FileInfo.NamePreset = true;
        Routines->FileInfo.PresetDirectory = info.absolutePath() + QLatin1Char('/');
        Routines->FileInfo.PresetName = info.fileName();
        return Routines->LoadFile(slot, alsoSlot0, false, false, true);
    }
    // The main run's own extra channels are 301 and 302; new channels must start at 303.
    void ExpectAccelerometersKept() const
    {
        EXPECT_EQ(Model->CANChannel(301)->Name, QStringLiteral("X_Accel"));
        EXPECT_EQ(Model->CANChannel(302)->Name, QStringLiteral("Y_Accel"));
        for (int slot : {0, 1})
            EXPECT_EQ(Model->CANChannel(301)->Values[size_t(slot)].Vector(), Accelerometers[slot])
                << "slot " << slot;
    }

    QTemporaryDir Dir;
    TQuietFileHost Host;
    TRecordingNotifier Notices;
    // Declared after Notices so the scope is built on a recorder that already exists.
    TNotifierScope NotifierScope{Notices};
    std::unique_ptr<TGlobalVariables> Model;
    std::unique_ptr<TKVO_File_Routines> Routines;
    std::vector<float> Accelerometers[2];
};

} // namespace

TEST_F(CompareLoad, AMathsChannelTakesTheNextFreeExtraChannel)
{
    LoadMainAndCompare();
    TCalcExpress evaluator;
    TMathsChannelGenerator generator(
        *Model, ParseMathsFormula(QStringLiteral("c*2"), evaluator, '.'), false, evaluator);
    ASSERT_EQ(generator.Begin(), TMathsGenerationError::None);
    // Step returns true once the whole run is generated.
    while (!generator.Step(100)) {
    }
    generator.Finish(QStringLiteral("Double"), QStringLiteral("km/h"));
    // Channel 3 means extra channel 303, the first after the two accelerometers; the value read at
    // (1, 5) is 100, twice the file's constant 50 km/h.
    EXPECT_EQ(generator.Channel(), 3);
    EXPECT_EQ(Model->FileData.ExtraChannelCount, 3);
    EXPECT_FLOAT_EQ(Model->CANChannel(303)->GetValue(1, 5), 100.0f);
    ExpectAccelerometersKept();
}

TEST_F(CompareLoad, BodyAnglesFindTheAccelerometersAndTakeTheNextFreeExtraChannels)
{
    LoadMainAndCompare();
    TNullProgress progress;
    // Pitch and roll land on 303 and 304, raising the extra channel count from 2 to 4.
    const TBodyAngleResult result = TBodyAngle(*Model).CreateChannels(progress);
    EXPECT_TRUE(result.Pitch);
    EXPECT_TRUE(result.Roll);
    EXPECT_EQ(Model->CANChannel(303)->Name, QStringLiteral("PitchAngle"));
    EXPECT_EQ(Model->CANChannel(304)->Name, QStringLiteral("RollAngle"));
    EXPECT_EQ(Model->FileData.ExtraChannelCount, 4);
    ExpectAccelerometersKept();
}

// "Run on file load": the angles are the main run's, made once when it is loaded. A compare run
// loaded after it (a logged run, the circuit map) neither adds another pair nor touches its own.
TEST_F(CompareLoad, BodyAnglesRunOnLoadOnlyForTheMainRun)
{
    Model->Options.AutoGenerateBodyAngle = 1;
    int runs = 0;
    // The hook counts its calls and builds the angles as the option would.
    Routines->OnBodyAngleChannels = [this, &runs] {
        ++runs;
        TNullProgress progress;
        TBodyAngle(*Model).CreateChannels(progress);
    };
    LoadMainAndCompare();
    // A second compare run, now into slot 3; with the slot 2 load, that is two compare loads, and
    // the count of 1 shows the hook fired for the main run alone.
    ASSERT_TRUE(Load(daxoTestData(QStringLiteral("kvo/midnight.kvo")), 3, false));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Model->FileData.ExtraChannelCount, 4);
    EXPECT_EQ(Model->CANChannel(303)->Name, QStringLiteral("PitchAngle"));
    EXPECT_EQ(Model->CANChannel(304)->Name, QStringLiteral("RollAngle"));
    // An empty 305 shows no second pitch and roll pair was added.
    EXPECT_TRUE(Model->CANChannel(305)->Name.isEmpty());
}
