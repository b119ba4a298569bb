// The lap-timing session: live samples and the replay of a loaded file (timed at 1x, 2x and 5x,
// and the quick scan) give the same times; the replay's refusals and its end; the display
// throttle; the track and its governor.
#include "LapTimingFixture.h"

#include "core/model/ChannelCatalogue.h"
#include "link/LiveValues.h"
#include "live/LapTimesExport.h"
#include "live/LapTimingSession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLineF>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

namespace
{
struct TPlace {
    double x, y;
};

bool WaitFor(const std::function<bool()> &done, int ms = 30000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}
} // namespace

class LapTimingSession : public LapTimingFixture
{
protected:
    void SetUp() override
    {
        LapTimingFixture::SetUp();
        rate = 100;
        SetGate(model->SplitInfo.StartFinish, 0);
        SetGate(model->SplitInfo.Splits[1], 1000);
        session = std::make_unique<TLapTimingSession>(*model, *maths);
        session->Now = [this] { return lapEnd; };
    }
    void TearDown() override
    {
        session.reset();
        LapTimingFixture::TearDown();
    }

    // The route of the generated run: S/F at 0.5 s, split 1.0, S/F 2.0, split 2.6, S/F 3.9.
    std::vector<TPlace> Route() const
    {
        std::vector<TPlace> places(400, TPlace{500, -500});
        auto pass = [&](double seconds, double x) {
            const size_t i = size_t(std::llround(seconds * rate));
            places[i - 1] = {x, 95};
            places[i] = {x, 105};
        };
        pass(0.5, 0);
        pass(1.0, 1000);
        pass(2.0, 0);
        pass(2.6, 1000);
        pass(3.9, 0);
        return places;
    }

    // The car rolls up to the start/finish line from 10 m short of it, passes it at 0.5 s and
    // drives on until it is 200 m past it: one start, and a lap running for 3.49 s at the end.
    std::vector<TPlace> PastTheLine() const
    {
        std::vector<TPlace> places(400);
        for (size_t i = 0; i < places.size(); ++i)
            places[i] = {0, i < 50 ? 90 + 0.1 * double(i) : 105 + 195 * double(i - 50) / 349};
        return places;
    }

    // `lost` samples come as the logger sends a lost fix: no position, no satellites.
    void Drive(const std::vector<TPlace> &places, double from = Start,
               const std::vector<size_t> &lost = {})
    {
        model->DAXOType.SetLogRate(rate);
        Stream(places, from, lost);
    }
    // The same, at whatever rates the stream has set.
    void Stream(const std::vector<TPlace> &places, double from = Start,
                const std::vector<size_t> &lost = {})
    {
        TComms comms;
        for (size_t i = 0; i < places.size(); ++i) {
            const bool fix = std::find(lost.begin(), lost.end(), i) == lost.end();
            comms.Latitude = fix ? LatOf(places[i].y) : 0;
            comms.Longitude = fix ? LongOf(places[i].x) : 0;
            comms.Time = from + double(i) / rate;
            comms.Satellites = fix ? 9 : 0;
            comms.SpeedKnots = 50;
            session->LiveSample(comms);
        }
    }

    // The route as a loaded file: working copy and main run alike, speeds in km/h.
    void LoadRoute(double logRate = 100) { LoadPlaces(Route(), logRate); }
    void LoadPlaces(const std::vector<TPlace> &places, double logRate = 100)
    {
        const int n = int(places.size());
        for (int slot : {0, 1}) {
            for (int id : {ChSatellites, ChTime, ChLatitude, ChLongitude, ChSpeed, ChHeading})
                model->SetChannelSampleCount(id, slot, n);
            for (int i = 0; i < n; ++i) {
                model->SetChannelValue(ChSatellites, slot, i, 9);
                model->SetChannelValue(ChTime, slot, i, Hms(Start + i / rate));
                model->SetChannelValue(ChLatitude, slot, i, LatOf(places[size_t(i)].y));
                model->SetChannelValue(ChLongitude, slot, i, LongOf(places[size_t(i)].x));
                model->SetChannelValue(ChSpeed, slot, i, 92.6);
            }
            model->FileData.SetFileName(slot, QStringLiteral("generated.kvo"));
            model->FileData.SetSampleCount(slot, n);
            model->FileData.SetLogRate(slot, logRate);
        }
    }

    // Sample i of the loaded file becomes a lost fix: no position, `satellites` as logged.
    void LoseFix(int i, int satellites = 0)
    {
        for (int slot : {0, 1}) {
            model->SetChannelValue(ChLatitude, slot, i, 0);
            model->SetChannelValue(ChLongitude, slot, i, 0);
            model->SetChannelValue(ChSatellites, slot, i, satellites);
        }
    }

    // Every cell of the table, column by column.
    std::vector<std::string> Cells() const
    {
        std::vector<std::string> cells;
        for (int column = 0; column < session->Table.ColumnCount(); ++column)
            for (int row = 0; row < session->Table.RowCount(); ++row)
                cells.push_back(session->Table.Cell(column, row).toStdString());
        return cells;
    }

    void ExpectRouteTimes(const char *how)
    {
        SCOPED_TRACE(how);
        const TLapTimesTable &t = session->Table;
        ASSERT_EQ(t.ColumnCount(), 4);
        EXPECT_EQ(t.Cell(1, 1), QStringLiteral("00:01.50"));
        EXPECT_EQ(t.Cell(1, 2), QStringLiteral("00:00.50"));
        EXPECT_EQ(t.Cell(1, 3), QStringLiteral("00:01.00"));
        EXPECT_EQ(t.Cell(2, 1), QStringLiteral("00:01.90"));
        EXPECT_EQ(t.Cell(2, 2), QStringLiteral("00:00.60"));
        EXPECT_EQ(t.Cell(2, 3), QStringLiteral("00:01.30"));
        EXPECT_EQ(t.Cell(3, 1), QStringLiteral("00:00.09"));
    }

    std::unique_ptr<TLapTimingSession> session;
};

TEST_F(LapTimingSession, LiveSamplesTimeTheRoute)
{
    TComms comms;
    model->DAXOType.SetLogRate(rate);
    model->UnitsOfMeasurement.SpeedUnit = SpeedMph;
    const std::vector<TPlace> places = Route();
    for (size_t i = 0; i < places.size(); ++i) {
        comms.Latitude = LatOf(places[i].y);
        comms.Longitude = LongOf(places[i].x);
        comms.Time = Start + double(i) / rate;
        comms.Satellites = 9;
        comms.SpeedKnots = 50;
        session->LiveSample(comms);
    }
    ExpectRouteTimes("live");
    // The stream's knots reach the live windows' speed-at-gate channels as they are, whatever
    // speed unit the program shows.
    EXPECT_DOUBLE_EQ(model->SplitInfo.SpeedAtStartFinish, 50);

    // A sample without a fix and without a position is dropped: the lap time does not move.
    const QString running = session->Table.Cell(3, 1);
    comms.Latitude = comms.Longitude = 0;
    comms.Satellites = 3;
    comms.Time += 1;
    session->LiveSample(comms);
    EXPECT_EQ(session->Table.Cell(3, 1), running);
}

TEST_F(LapTimingSession, ReplayAtEachSpeedGivesTheLiveTimes)
{
    LoadRoute();
    for (int speed : {1, 2, 5, 0}) {
        SCOPED_TRACE(speed);
        session->ResetData();
        session->ReplaySpeed = speed;
        std::vector<int> indexAtTick;
        QObject probe;
        if (speed != 0) {
            // The index after the first tick tells how many samples a tick replays.
            const auto first = session->StartReplay();
            ASSERT_EQ(first, TLapTimingSession::TReplayStart::Started);
            EXPECT_TRUE(session->Replaying());
            ASSERT_TRUE(WaitFor([&] { return session->ReplayIndex > 0; }));
            EXPECT_EQ(session->ReplayIndex, speed);
            ASSERT_TRUE(WaitFor([&] { return !session->Replaying(); }));
        } else {
            EXPECT_EQ(session->StartReplay(), TLapTimingSession::TReplayStart::Finished);
        }
        ExpectRouteTimes(speed ? "timed replay" : "quick scan");
        // The map's track grew with the replay, as it does while the port keeps up.
        EXPECT_GT(session->Track.Governor.TrackPointCap, TTrackGovernor::MinimumCap);
        // The end: back to the start, no lap counted, the table as it was.
        EXPECT_FALSE(session->Replaying());
        EXPECT_EQ(session->ReplayIndex, 0);
        EXPECT_EQ(session->Timer.LapCount, 0);
        EXPECT_TRUE(session->Timer.WaitingForStart);
    }
}

TEST_F(LapTimingSession, ReplayCountsACrossingAcrossALostFixAsTheLiveStreamDoes)
{
    // The start / finish pass at 2.0 s driven through the line at 5 m a sample, so that the
    // samples on either side of a lost fix are still close enough to the line to cross it.
    std::vector<TPlace> places = Route();
    for (size_t i = 197; i <= 202; ++i)
        places[i] = {0, 100 + 5 * (double(i) - 199.5)};
    const struct {
        const char *name;
        std::vector<size_t> lost;
        const char *lap1;
    } cases[] = {
        {"on the sample just past the line", {200}, "00:01.51"},
        {"on the sample just before it", {199}, "00:01.50"},
        {"two in a row", {199, 200}, "00:01.51"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        session = std::make_unique<TLapTimingSession>(*model, *maths);
        Drive(places, Start, c.lost);
        ASSERT_EQ(session->Table.ColumnCount(), 4);
        ASSERT_EQ(session->Table.Cell(1, 1), QString::fromLatin1(c.lap1));
        const std::vector<std::string> live = Cells();

        session = std::make_unique<TLapTimingSession>(*model, *maths);
        LoadPlaces(places);
        for (size_t i : c.lost)
            LoseFix(int(i));
        session->ReplaySpeed = 0;
        ASSERT_EQ(session->StartReplay(), TLapTimingSession::TReplayStart::Finished);
        EXPECT_EQ(Cells(), live);
    }
}

TEST_F(LapTimingSession, ReplayedTrackBreaksAtALostFixAndNeedsNoSatellitesColumn)
{
    const struct {
        const char *name;
        bool satellitesColumn;
        int lostSatellites;
    } cases[] = {
        {"a lost fix that still counts satellites", true, 9},
        {"a lost fix without satellites", true, 0},
        {"a run without a satellites column", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        session = std::make_unique<TLapTimingSession>(*model, *maths);
        LoadRoute();
        LoseFix(300, c.lostSatellites);
        if (!c.satellitesColumn) {
            for (int slot : {0, 1})
                model->SetChannelSampleCount(ChSatellites, slot, 0);
        }
        session->ReplaySpeed = 0;
        ASSERT_EQ(session->StartReplay(), TLapTimingSession::TReplayStart::Finished);
        ExpectRouteTimes(c.name);
        // Every sample with a position is drawn, in two lines apart at the lost fix, and the view
        // holds the route's 1000 m, not the way to 0,0.
        const TTrackPlot &track = session->Track;
        EXPECT_EQ(track.PointCount(), 399);
        ASSERT_EQ(track.Points().size(), 400u);
        EXPECT_TRUE(std::isnan(track.Points()[300].x()));
        EXPECT_LT(track.SquaredExtent().width(), 1001);
    }
}

// The live map breaks the line at a lost fix as the replay of the same samples does, rather
// than drawing straight across the circuit from the last fix to the next.
TEST_F(LapTimingSession, LiveTrackBreaksAtALostFixAsTheReplayDoes)
{
    model->SplitInfo.ReferenceSet = 1;
    session->SampleBytes = [] { return 14; };
    Drive(Route(), Start, {300});
    const TTrackPlot &track = session->Track;
    EXPECT_EQ(track.PointCount(), 399);
    ASSERT_EQ(track.Points().size(), 400u);
    EXPECT_TRUE(std::isnan(track.Points()[300].x()));
}

// An accumulated split takes one logger period off. Live, the stream's rate follows each
// packet's step, so a repeated time just before the split would take off 0.05 s at 100 Hz:
// the logger's steady rate is the one to use once it is known.
TEST_F(LapTimingSession, ALiveAccumulatedSplitTakesOffTheLoggersOwnPeriod)
{
    auto splits = [this](double streamRate, double steadyRate) {
        session = std::make_unique<TLapTimingSession>(*model, *maths);
        session->Now = [this] { return lapEnd; };
        session->Timer.Accumulative = true;
        model->DAXOType.LogRate = streamRate;
        model->DAXOType.SteadyLogRate = steadyRate;
        Stream(Route());
        return std::vector<QString>{session->Table.Cell(1, 2), session->Table.Cell(2, 2)};
    };
    const std::vector<QString> steady = splits(rate, 0);
    ASSERT_FALSE(steady[0].isEmpty());
    EXPECT_EQ(splits(20, rate), steady) << "a repeated time's rate is not the logger's";
}

TEST_F(LapTimingSession, ReplayIsRefusedWithoutAFileOrARate)
{
    EXPECT_EQ(session->StartReplay(), TLapTimingSession::TReplayStart::NoFile);
    EXPECT_FALSE(session->Replaying());

    // A file without a usable rate cannot be paced, but it can still be scanned.
    LoadRoute(0);
    for (int speed : {1, 2, 5}) {
        session->ReplaySpeed = speed;
        EXPECT_EQ(session->StartReplay(), TLapTimingSession::TReplayStart::NoLogRate) << speed;
        EXPECT_FALSE(session->Replaying());
    }
    session->ReplaySpeed = 0;
    EXPECT_EQ(session->StartReplay(), TLapTimingSession::TReplayStart::Finished);
    EXPECT_EQ(session->Table.Cell(2, 1), QStringLiteral("00:01.90"));
}

TEST_F(LapTimingSession, EmptyRunEndsTheReplayAtOnce)
{
    LoadRoute();
    model->FileData.SetSampleCount(0, 0);
    session->ReplaySpeed = 0;
    EXPECT_EQ(session->StartReplay(), TLapTimingSession::TReplayStart::Finished);
    EXPECT_FALSE(session->Replaying());
    EXPECT_EQ(session->ReplayIndex, 0);
    EXPECT_TRUE(session->Table.Cell(1, 1).isEmpty());
}

TEST_F(LapTimingSession, QuickScanLetsEventsInAndMovesTheBarEvery512Samples)
{
    // A longer run: the route five times over.
    LoadRoute();
    const int n = 2000;
    for (int slot : {0, 1}) {
        for (int id : {ChSatellites, ChTime, ChLatitude, ChLongitude, ChSpeed})
            model->SetChannelSampleCount(id, slot, n);
        for (int i = 400; i < n; ++i) {
            for (int id : {ChSatellites, ChLatitude, ChLongitude, ChSpeed})
                model->SetChannelValue(id, slot, i, model->GetChannelValue(id, slot, i % 400));
            model->SetChannelValue(ChTime, slot, i, Hms(Start + i / rate));
        }
        model->FileData.SetSampleCount(slot, n);
    }
    std::vector<int> bar;
    std::vector<std::pair<bool, int>> shown;
    session->ShowProgress = [&](bool visible, int maximum) {
        shown.emplace_back(visible, maximum);
    };
    session->MoveProgress = [&](int position) { bar.push_back(position); };
    int eventsDuringScan = 0;
    QTimer poke;
    poke.setInterval(0);
    QObject::connect(&poke, &QTimer::timeout, [&] {
        if (session->Replaying())
            ++eventsDuringScan;
    });
    poke.start();
    int displays = 0;
    QObject::connect(session.get(), &TLapTimingSession::DisplaySample, [&] { ++displays; });
    session->ReplaySpeed = 0;
    session->StartReplay();
    EXPECT_EQ(bar, (std::vector<int>{512, 1024, 1536}));
    EXPECT_GE(eventsDuringScan, 3);
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown.front(), std::make_pair(true, n));
    EXPECT_FALSE(shown.back().first);
    // The track is drawn once, at the end, not while scanning.
    EXPECT_EQ(displays, 1);
    EXPECT_EQ(session->Table.ColumnCount(), 16);
}

TEST_F(LapTimingSession, StoppingAReplayKeepsItsPlace)
{
    LoadRoute();
    // The map is drawn once a second of the file, so the samples since the last drawing are
    // drawn when the replay stops, where the times already are.
    session->ReplaySpeed = 5;
    session->UpdateRate = 1;
    int drawnPoints = -1;
    QObject::connect(session.get(), &TLapTimingSession::DisplaySample,
                     [&] { drawnPoints = session->Track.PointCount(); });
    ASSERT_EQ(session->StartReplay(), TLapTimingSession::TReplayStart::Started);
    ASSERT_TRUE(WaitFor([&] { return session->ReplayIndex >= 50; }));
    session->StopReplay();
    const int at = session->ReplayIndex;
    EXPECT_EQ(drawnPoints, at);
    QCoreApplication::processEvents();
    WaitFor([] { return false; }, 100);
    EXPECT_EQ(session->ReplayIndex, at);
    EXPECT_FALSE(session->Replaying());
}

TEST_F(LapTimingSession, DisplaySamplesFollowTheScreenUpdateRate)
{
    const struct {
        double logRate;
        int updateRate;
        int displaysIn100;
    } cases[] = {
        {20, 5, 25}, {20, 20, 100}, {100, 10, 10},
        {20, 1, 5},  {0, 5, 100}, // a logger that has not told its rate: every sample
    };
    for (const auto &c : cases) {
        session = std::make_unique<TLapTimingSession>(*model, *maths);
        int displays = 0;
        QObject::connect(session.get(), &TLapTimingSession::DisplaySample, [&] { ++displays; });
        model->DAXOType.LogRate = c.logRate;
        session->UpdateRate = c.updateRate;
        session->UpdateCountdown = 0;
        TComms comms;
        comms.Satellites = 9;
        for (int i = 0; i < 100; ++i) {
            comms.Latitude = LatOf(i);
            comms.Longitude = LongOf(0);
            session->LiveSample(comms);
        }
        EXPECT_EQ(displays, c.displaysIn100) << c.logRate << " Hz at " << c.updateRate;
    }
}

TEST_F(LapTimingSession, LiveThrottleStepsAtLeastOneSamplePerTick)
{
    const struct {
        double logRate;
        int steps;
    } cases[] = {{100, 5}, {20, 1}, {5, 1}, {0, 1}};
    for (const auto &c : cases) {
        model->DAXOType.LogRate = c.logRate;
        session->SetLiveThrottle();
        EXPECT_EQ(session->ReplayStepsPerTick, c.steps) << c.logRate;
        EXPECT_EQ(session->ReplayStepsLeft, c.steps) << c.logRate;
    }
}

TEST_F(LapTimingSession, ResetDataClearsTrackAndTableButKeepsTheGates)
{
    LoadRoute();
    session->ReplaySpeed = 0;
    session->StartReplay();
    ASSERT_GT(session->Track.PointCount(), 0);
    session->ResetData();
    EXPECT_EQ(session->Track.PointCount(), 0);
    EXPECT_EQ(session->Table.ColumnCount(), 2);
    EXPECT_TRUE(session->Table.Cell(1, 1).isEmpty());
    EXPECT_EQ(session->Table.Cell(0, 1), TLapTimesTable::TimeHeader());
    EXPECT_TRUE(model->SplitInfo.StartFinish.IsSet());
}

TEST_F(LapTimingSession, ChangedGatesRebuildTheTableARestoredReferenceDoesNot)
{
    session->Table.SetColumnCount(3);
    session->Table.SetCell(2, 1, QStringLiteral("01:00.00"));
    // The live source takes the reference again when the stream comes back after a silence;
    // the saved reference comes back unchanged.
    model->SetRealTimeMode(1);
    maths->SetLatLongReference(RefLat, RefLong);
    EXPECT_FALSE(session->SplitsRefreshed());
    maths->SetLatLongReference(RefLat + 1, RefLong + 1);
    EXPECT_FALSE(session->SplitsRefreshed());
    EXPECT_EQ(session->Table.Cell(2, 1), QStringLiteral("01:00.00"));

    // Gates set or cleared by key while driving only move the line: the laps already timed
    // outlive the stream's next silence. The start / finish is set on the first of four passes
    // north, where the car crosses y = 100 m.
    const struct {
        const char *name;
        bool clearAfter;
    } keys[] = {{"start / finish set by key", false}, {"then all cleared by key", true}};
    for (const auto &k : keys) {
        SCOPED_TRACE(k.name);
        TLapTimer::ClearAllGates(*model);
        session = std::make_unique<TLapTimingSession>(*model, *maths);
        session->Now = [this] { return lapEnd; };
        std::vector<TPlace> north(101);
        for (size_t i = 0; i < north.size(); ++i)
            north[i] = {0, 2.0 * double(i)};
        const std::vector<TPlace> toTheKey(north.begin(), north.begin() + 51);
        const std::vector<TPlace> afterTheKey(north.begin() + 51, north.end());
        Drive(toTheKey);
        ASSERT_TRUE(session->SetGate(TLapTimer::GateStartFinish));
        Drive(afterTheKey, Start + 0.51);
        for (int pass = 1; pass < 4; ++pass)
            Drive(north, Start + 1.01 * pass);
        ASSERT_EQ(session->Timer.LapCount, 3);
        ASSERT_EQ(session->Table.Cell(1, 1), QStringLiteral("00:01.01"));
        if (k.clearAfter) {
            session->ClearAllGates();
            ASSERT_FALSE(model->SplitInfo.StartFinish.IsSet());
        }

        model->SplitInfo.ReferenceSet = 0;
        maths->SetLatLongReference(RefLat + 1, RefLong + 1);
        EXPECT_FALSE(session->SplitsRefreshed());
        EXPECT_EQ(session->Table.Cell(1, 1), QStringLiteral("00:01.01"));
        EXPECT_EQ(session->Table.Cell(2, 1), QStringLiteral("00:01.01"));
    }
    SetGate(model->SplitInfo.StartFinish, 0);
    SetGate(model->SplitInfo.Splits[1], 1000);
    session->ResetTable();

    // A moved gate or another number of splits starts the table afresh.
    const struct {
        const char *name;
        std::function<void()> change;
    } changes[] = {
        {"gate moved", [&] { SetGate(model->SplitInfo.Splits[1], 1200); }},
        {"splits", [&] { model->SetNumberOfSplits(QStringLiteral("3")); }},
        {"gates cleared", [&] { TLapTimer::ClearAllGates(*model); }},
    };
    for (const auto &c : changes) {
        session->Table.SetColumnCount(3);
        session->Table.SetCell(2, 1, QStringLiteral("01:00.00"));
        c.change();
        EXPECT_TRUE(session->SplitsRefreshed()) << c.name;
        EXPECT_EQ(session->Table.ColumnCount(), 2) << c.name;
        EXPECT_EQ(session->Table.RowCount(), model->Constants.NumberOfSplits + 3) << c.name;
    }
}

TEST_F(LapTimingSession, EveryPassStartsFromNoPositionOfAnEarlierOne)
{
    // Whatever ran before left the car 200 m past the line; this pass starts 10 m short of it.
    // Paired with the old position, its first sample would cross the line at once.
    const auto quickScan = [this] {
        session->ReplaySpeed = 0;
        ASSERT_EQ(session->StartReplay(), TLapTimingSession::TReplayStart::Finished);
    };
    const auto toSource = [this](bool live) {
        model->RealTimeMode = live ? 1 : 0;
        session->SourceChanged();
    };
    const struct {
        const char *name;
        std::function<void()> before;
        std::function<void()> pass;
    } cases[] = {
        {"the file replayed again", quickScan, quickScan},
        {"a replay after the live stream",
         [&] {
             toSource(true);
             Drive(PastTheLine());
             toSource(false);
         },
         quickScan},
        {"the live stream after a replay",
         [&] {
             quickScan();
             toSource(true);
         },
         [&] { Drive(PastTheLine()); }},
        {"Reset Data during a timed replay",
         [&] {
             session->ReplaySpeed = 5;
             ASSERT_EQ(session->StartReplay(), TLapTimingSession::TReplayStart::Started);
             ASSERT_TRUE(WaitFor([&] { return session->ReplayIndex >= 200; }));
         },
         [&] { ASSERT_TRUE(WaitFor([&] { return !session->Replaying(); })); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        session = std::make_unique<TLapTimingSession>(*model, *maths);
        model->RealTimeMode = 0;
        LoadPlaces(PastTheLine());
        c.before();
        session->ResetData();
        c.pass();
        EXPECT_EQ(session->Table.ColumnCount(), 2);
        EXPECT_EQ(session->Table.Cell(1, 1), QStringLiteral("00:03.49"));
    }

    // Nor does the map draw the car from where the earlier pass left it (200 m on) back to
    // where this one starts: the pass is a line of its own. The car moves at most 10 m between
    // two samples of either pass.
    const auto longestStep = [this] {
        double longest = 0;
        const std::deque<QPointF> &points = session->Track.Points();
        for (size_t i = 1; i < points.size(); ++i) {
            if (!std::isnan(points[i - 1].x()) && !std::isnan(points[i].x()))
                longest = std::max(longest, QLineF(points[i - 1], points[i]).length());
        }
        return longest;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        session = std::make_unique<TLapTimingSession>(*model, *maths);
        model->RealTimeMode = 0;
        LoadPlaces(PastTheLine());
        c.before();
        c.pass();
        EXPECT_LE(longestStep(), 10.5);
    }
    // A replay stopped and resumed is one pass, drawn as one line.
    session = std::make_unique<TLapTimingSession>(*model, *maths);
    session->ReplaySpeed = 1;
    ASSERT_EQ(session->StartReplay(), TLapTimingSession::TReplayStart::Started);
    while (session->ReplayIndex < 200)
        ASSERT_FALSE(session->ReplayStep());
    session->StopReplay();
    quickScan();
    EXPECT_EQ(session->Track.PointCount(), 400);
    EXPECT_EQ(session->Track.Points().size(), 400u);

    // The points are held in metres from the reference point: a new one leaves the old track in
    // another frame, and it goes. The live stream's own reference restored after a silence
    // does not.
    model->RealTimeMode = 1;
    maths->SetLatLongReference(RefLat, RefLong);
    session->SplitsRefreshed();
    model->SplitInfo.ReferenceSet = 0;
    maths->SetLatLongReference(RefLat + 1, RefLong + 1);
    session->SplitsRefreshed();
    EXPECT_EQ(session->Track.PointCount(), 400);
    model->RealTimeMode = 0;
    maths->SetLatLongReference(RefLat + 1, RefLong + 1);
    session->SplitsRefreshed();
    EXPECT_EQ(session->Track.PointCount(), 0);
    EXPECT_TRUE(session->Track.Points().empty());
}

TEST_F(LapTimingSession, AChangeOfSourceMidLapTimesNothingAcrossTheTwoSources)
{
    // A replay stopped in the file's second lap, which started at 2.0 s.
    LoadRoute();
    session->ReplaySpeed = 1;
    ASSERT_EQ(session->StartReplay(), TLapTimingSession::TReplayStart::Started);
    while (session->ReplayIndex < 250)
        ASSERT_FALSE(session->ReplayStep());
    session->StopReplay();
    ASSERT_EQ(session->Timer.LapCount, 2);
    ASSERT_FALSE(session->Timer.WaitingForStart);

    // The live source starts its own session at Lap 1, waiting for the line, over an empty
    // table: live laps written over the file's would leave its times in cells they miss.
    model->RealTimeMode = 1;
    session->SourceChanged();
    EXPECT_EQ(session->Timer.LapCount, 0);
    EXPECT_TRUE(session->Timer.WaitingForStart);
    EXPECT_EQ(session->Table.ColumnCount(), 2);
    EXPECT_TRUE(session->Table.Cell(1, 1).isEmpty());

    // Driven an hour later, the first line crossed starts Lap 1 rather than closing the
    // file's lap an hour long.
    Drive(Route(), Start + 3600);
    ExpectRouteTimes("live after the file");
    EXPECT_EQ(session->Timer.LapCount, 3);
    EXPECT_FALSE(LapTimesText(session->Table, session->Timer.LapEndTimes).contains("59:5"));

    // Back on the file, a replay starts from its first sample, not where the old one stopped.
    model->RealTimeMode = 0;
    session->SourceChanged();
    session->ReplaySpeed = 0;
    ASSERT_EQ(session->StartReplay(), TLapTimingSession::TReplayStart::Finished);
    ExpectRouteTimes("the file again");
}

TEST_F(LapTimingSession, AReplayFromTheStartTimesItsFileAloneAResumedOneGoesOn)
{
    // The route: three laps, the first two ended and split; then a file of one unfinished lap
    // that passes no split.
    LoadRoute();
    session->ReplaySpeed = 0;
    ASSERT_EQ(session->StartReplay(), TLapTimingSession::TReplayStart::Finished);
    ExpectRouteTimes("the route");
    LoadPlaces(PastTheLine());
    ASSERT_EQ(session->StartReplay(), TLapTimingSession::TReplayStart::Finished);
    const TLapTimesTable &t = session->Table;
    EXPECT_EQ(t.ColumnCount(), 2);
    EXPECT_EQ(t.Cell(1, 1), QStringLiteral("00:03.49"));
    for (int row = 2; row < t.RowCount(); ++row)
        EXPECT_TRUE(t.Cell(1, row).isEmpty()) << row;
    // The saved text holds that lap alone.
    EXPECT_EQ(LapTimesText(t, session->Timer.LapEndTimes),
              QByteArray("Last sector time = \nLap Time = 00:03.49\n"));

    // A replay stopped and started again goes on with its laps.
    LoadRoute();
    session->ReplaySpeed = 5;
    ASSERT_EQ(session->StartReplay(), TLapTimingSession::TReplayStart::Started);
    ASSERT_TRUE(WaitFor([&] { return session->ReplayIndex >= 250; }));
    session->StopReplay();
    ASSERT_EQ(session->StartReplay(), TLapTimingSession::TReplayStart::Started);
    ASSERT_TRUE(WaitFor([&] { return !session->Replaying(); }));
    ExpectRouteTimes("resumed");
}

// A file logged without a time of day still has its run time (the reader builds it from the
// rate): the laps are timed on that clock, not on a time of day standing at 0 throughout.
TEST_F(LapTimingSession, AFileWithoutATimeOfDayIsTimedOnItsRunTime)
{
    LoadRoute();
    for (int slot : {0, 1}) {
        model->SetChannelSampleCount(ChTime, slot, 0);
        model->SetChannelSampleCount(ChRunTime, slot, 400);
        for (int i = 0; i < 400; ++i)
            model->SetChannelValue(ChRunTime, slot, i, i / rate);
    }
    session->ReplaySpeed = 0;
    ASSERT_EQ(session->StartReplay(), TLapTimingSession::TReplayStart::Finished);
    ExpectRouteTimes("no time of day");
}

TEST_F(LapTimingSession, ReplayTakesEverySampleFromTheWorkingCopy)
{
    // The main run beside the replayed working copy need not be the same run.
    const int channels[] = {ChSatellites, ChTime, ChLatitude, ChLongitude, ChSpeed, ChHeading};
    const auto mainRun = [&](int count, const std::function<double(int id, int i)> &value) {
        for (int id : channels) {
            model->SetChannelSampleCount(id, 1, count);
            for (int i = 0; i < count; ++i)
                model->SetChannelValue(id, 1, i, value(id, i));
        }
        model->FileData.SetSampleCount(1, count);
    };
    const struct {
        const char *name;
        std::function<void()> change;
    } cases[] = {
        {"a section of the run from its sample 150",
         [&] {
             mainRun(250, [&](int id, int i) { return model->GetChannelValue(id, 0, i + 150); });
         }},
        {"another, shorter run",
         [&] {
             mainRun(100, [&](int id, int i) {
                 switch (id) {
                 case ChTime:
                     return Hms(Start + 7200 + i / rate);
                 case ChSpeed:
                     return 30.0;
                 case ChLatitude:
                     return LatOf(-500);
                 case ChLongitude:
                     return LongOf(500);
                 default:
                     return 9.0;
                 }
             });
         }},
        {"no main run", [&] { mainRun(0, [](int, int) { return 0.0; }); }},
    };
    for (const auto &c : cases) {
        session = std::make_unique<TLapTimingSession>(*model, *maths);
        LoadRoute();
        c.change();
        model->SplitInfo.SpeedAtStartFinish = 0;
        session->ReplaySpeed = 0;
        ASSERT_EQ(session->StartReplay(), TLapTimingSession::TReplayStart::Finished) << c.name;
        ExpectRouteTimes(c.name);
        // 92.6 km/h.
        EXPECT_NEAR(model->SplitInfo.SpeedAtStartFinish, 50, 1e-9) << c.name;
    }
}
