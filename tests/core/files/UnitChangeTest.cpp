// A change of speed or distance unit while runs are loaded: the runs are brought to the new
// unit at once, so a save that follows writes the values the file was loaded with.
#include "QuietFileHost.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>
#include <map>
#include <optional>

#include "core/files/FileRoutines.h"
#include "core/files/KvoFormat.h"
#include "core/model/GlobalVariables.h"
#include "core/model/SeriesView.h"
#include "core/shell/CoreServices.h"
#include "platform/Notifier.h"
#include "platform/Progress.h"
#include "seams/Services.h"
#include "test_support.h"

namespace
{

// 40 samples at 10 Hz: 100 km/h rising by 0.5 a sample, turning 2 degrees a sample, 120 m
// high and climbing, so that every channel held in a unit, logged or derived, has values.
QByteArray RunText()
{
    QByteArray text = "File created on 12/12/2026 at 10:20:30\r\n\r\n[header]\r\n"
                      "satellites\r\ntime\r\nlatitude\r\nlongitude\r\nvelocity kmh\r\nheading\r\n"
                      "height\r\nvertical velocity kmh\r\nvelocity quality kmh\r\n\r\n"
                      "[comments]\r\nLog Rate (Hz) : 10\r\n\r\n[data]\r\n";
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("009 1020%1 +03000.%2 +00060.54321 %3 %4 +%5 +000.720 000.500\r\n")
                    .arg(30.0 + i / 10.0, 5, 'f', 2, QLatin1Char('0'))
                    .arg(12345 + 15 * i, 5, 10, QLatin1Char('0'))
                    .arg(100.0 + i / 2.0, 7, 'f', 3, QLatin1Char('0'))
                    .arg(90.0 + 2 * i, 6, 'f', 2, QLatin1Char('0'))
                    .arg(120.0 + i / 10.0, 8, 'f', 2, QLatin1Char('0'))
                    .toLatin1();
    return text;
}

class UnitChange : public ::testing::Test
{
protected:
    UnitChange()
    {
        TGlobalVariablesSetup setup;
        setup.CPUMeasureMilliseconds = 0;
        Model = std::make_unique<TGlobalVariables>(setup);
        Routines = std::make_unique<TKVO_File_Routines>(*Model, Host);
        Core.Units.SetModel(Model.get());
        QFile file(Temp(QStringLiteral("run.kvo")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(RunText());
    }

    QString Temp(const QString &name) const { return Dir.filePath(name); }
    bool Load(const QString &path, int slot, bool alsoSlot0 = false)
    {
        const QFileInfo info(path);
        Routines->FileInfo.NamePreset = true;
        Routines->FileInfo.PresetDirectory = info.absolutePath() + QLatin1Char('/');
        Routines->FileInfo.PresetName = info.fileName();
        return Routines->LoadFile(slot, alsoSlot0, false, false, true);
    }
    void SetUnits(int speed, int distance)
    {
        Core.Units.SetSpeedUnit(speed);
        Core.Units.SetDistanceUnit(distance);
    }
    std::vector<double> Values(int id, int slot) const
    {
        std::vector<double> v;
        for (int i = 0; i < Model->FileData.GetSampleCount(slot); ++i)
            v.push_back(Model->GetChannelValue(id, slot, i));
        return v;
    }

    QTemporaryDir Dir;
    TQuietFileHost Host;
    TRecordingNotifier Notices;
    TNotifierScope NotifierScope{Notices};
    std::unique_ptr<TGlobalVariables> Model;
    std::unique_ptr<TKVO_File_Routines> Routines;
    TServices Services;
    TCoreServices Core{Services};
};

constexpr double Mph = 1.609344, Knot = 1.852, Foot = 0.3048;

struct TUnitsCase {
    int Speed, Distance;     // the units switched to after loading in km/h and metres
    double PerKmh, PerMetre; // what one km/h and one metre are in them
    double PerMps2;          // what one m/s² of the acceleration from speed is in them
};
const TUnitsCase UnitCases[] = {
    {SpeedMph, DistanceMetres, 1 / Mph, 1, 1 / Foot},
    {SpeedKnots, DistanceMetres, 1 / Knot, 1, 1},
    {SpeedKmh, DistanceFeet, 1, 1 / Foot, 1},
    {SpeedMph, DistanceFeet, 1 / Mph, 1 / Foot, 1 / Foot},
};

} // namespace

// Every channel held in a unit follows the change, in every slot that holds a run; the rest
// stay as loaded.
TEST_F(UnitChange, EveryRunIsHeldInTheNewUnitsAtOnce)
{
    const std::pair<int, int> perKmh[] = {
        {ChSpeed, 0}, {ChVerticalVelocity, 0}, {ChSpeedQuality, 0}};
    const int perMetre[] = {ChHeight, ChRelativeHeight, ChDistance, ChRadiusOfTurn,
                            ChCentreLineDeviation};
    const int unchanged[] = {ChLatitude, ChHeading, ChLongAcc, ChLatAcc, ChAbsoluteHeading};
    for (const TUnitsCase &c : UnitCases) {
        SCOPED_TRACE(testing::Message() << c.Speed << " " << c.Distance);
        SetUnits(SpeedKmh, DistanceMetres);
        ASSERT_TRUE(Load(Temp(QStringLiteral("run.kvo")), 1, true));
        ASSERT_TRUE(Load(Temp(QStringLiteral("run.kvo")), 3));
        Model->FileData.SetTrackOffsetX(3, 10.0);
        std::map<int, std::vector<double>> loaded;
        for (int id : kvo::StandardIds())
            loaded[id] = Values(id, 1);
        ASSERT_GT(loaded[ChRadiusOfTurn][20], 0.0);
        ASSERT_NE(loaded[ChCentreLineDeviation][20], 0.0);
        ASSERT_NE(loaded[ChRelativeHeight][20], 0.0);

        SetUnits(c.Speed, c.Distance);
        auto expect = [&](int id, double factor) {
            for (int slot : {0, 1, 3})
                for (size_t i = 0; i < loaded[id].size(); ++i)
                    ASSERT_NEAR(Model->GetChannelValue(id, slot, long(i)), loaded[id][i] * factor,
                                1e-4 * (1 + std::fabs(loaded[id][i])))
                        << id << " slot " << slot << " @" << i;
        };
        for (const auto &[id, _] : perKmh)
            expect(id, c.PerKmh);
        for (int id : perMetre)
            expect(id, c.PerMetre);
        expect(ChLongAccFromSpeed, c.PerMps2);
        for (int id : unchanged)
            expect(id, 1.0);
        EXPECT_NEAR(Model->FileData.GetTrackOffsetX(3), 10.0 * c.PerMetre, 1e-9);
        EXPECT_EQ(Model->GetChannelSampleCount(ChSpeed, 2), 0); // empty slots stay empty
    }
}

// The example of the fault: 100 km/h loaded, mph chosen, saved: the file must say 100 km/h
// in whatever unit it names, and a height of 120 m must come back as 120 m.
TEST_F(UnitChange, ASaveAfterTheChangeLoadsBackAsTheValuesFirstLoaded)
{
    const int compared[] = {ChSpeed,        ChVerticalVelocity,   ChSpeedQuality,
                            ChHeight,       ChRelativeHeight,     ChDistance,
                            ChRadiusOfTurn, ChCentreLineDeviation};
    for (const TUnitsCase &c : UnitCases) {
        SCOPED_TRACE(testing::Message() << c.Speed << " " << c.Distance);
        SetUnits(SpeedKmh, DistanceMetres);
        ASSERT_TRUE(Load(Temp(QStringLiteral("run.kvo")), 1, true));
        ASSERT_NEAR(Model->GetChannelValue(ChSpeed, 1, 0), 100.0, 1e-9);
        ASSERT_NEAR(Model->GetChannelValue(ChHeight, 1, 0), 120.0, 1e-9);
        std::map<int, std::vector<double>> loaded;
        for (int id : compared)
            loaded[id] = Values(id, 1);

        SetUnits(c.Speed, c.Distance);
        const QString saved = Temp(QStringLiteral("saved.kvo"));
        ASSERT_TRUE(Routines->SaveAllChannels(1, saved));
        SetUnits(SpeedKmh, DistanceMetres);
        ASSERT_TRUE(Load(saved, 2));
        EXPECT_NEAR(Model->GetChannelValue(ChSpeed, 2, 0), 100.0, 1e-3);
        EXPECT_NEAR(Model->GetChannelValue(ChHeight, 2, 0), 120.0, 5e-3);
        for (int id : compared)
            for (size_t i = 0; i < loaded[id].size(); ++i)
                ASSERT_NEAR(Model->GetChannelValue(id, 2, long(i)), loaded[id][i],
                            5e-3 * (1 + std::fabs(loaded[id][i])))
                    << id << " @" << i;
    }
}

// The working copy shares the main run's arrays after a load: both end converted once, and
// still share them. A report replay borrows them and must go on reading valid samples; the
// graph keeps them as they were and must keep those.
TEST_F(UnitChange, SharedArraysAreConvertedOnceAndStayShared)
{
    ASSERT_TRUE(Load(Temp(QStringLiteral("run.kvo")), 1, true));
    const TStandardChannelInfo_Double &speed = Model->StandardChannel.Speed;
    ASSERT_TRUE(speed.GetData(0).SharesWith(speed.GetData(1)));
    const TSeriesView borrowed = TSeriesView::Of(*Model, ChSpeed, 0);

    Core.Units.SetSpeedUnit(SpeedMph);
    EXPECT_TRUE(speed.GetData(0).SharesWith(speed.GetData(1)));
    for (int slot : {0, 1})
        EXPECT_NEAR(speed.GetValue(slot, 0), 100.0 / Mph, 1e-9) << slot;
    EXPECT_NEAR(borrowed[0], 100.0 / Mph, 1e-9);

    const TSeriesView kept = TSeriesView::Kept(*Model, ChSpeed, 1);
    Core.Units.SetSpeedUnit(SpeedKnots);
    EXPECT_TRUE(speed.GetData(0).SharesWith(speed.GetData(1)));
    for (int slot : {0, 1})
        EXPECT_NEAR(speed.GetValue(slot, 0), 100.0 / Knot, 1e-9) << slot;
    EXPECT_NEAR(kept[0], 100.0 / Mph, 1e-9);

    // A working copy that a tool changed has arrays of its own: each is converted once.
    Model->StandardChannel.Speed.SetValue(0, 0, 10.0);
    ASSERT_FALSE(speed.GetData(0).SharesWith(speed.GetData(1)));
    Core.Units.SetSpeedUnit(SpeedKmh);
    EXPECT_NEAR(speed.GetValue(0, 0), 10.0 * Knot, 1e-9);
    EXPECT_NEAR(speed.GetValue(1, 0), 100.0, 1e-9);
}
