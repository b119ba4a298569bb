// The Kalman filter window as the main window opens it: statistics, refusals, the dropout
// question, a close during a run, and the resampling offered by Save.
#include "graph/analysis/ui/KalmanFilterWindow.h"
#include "AnalysisWindowsUnderTest.h"
#include "core/model/GlobalVariables.h"
#include "core/settings/RegistryRoutines.h"
#include "core/settings/SettingsSections.h"
#include "graph/analysis/DropoutRepair.h"
#include "platform/Progress.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QTimer>

// Named: the directive would otherwise reach the other files of a unity batch.
namespace KalmanFilterWindowTests
{
using namespace kvo;

namespace
{
class KalmanFilterWindow : public AnalysisWindowsTest
{
protected:
    TKalmanFilterWindow *Open()
    {
        QAction *item = Item("ppKalman_Item");
        EXPECT_TRUE(item && item->isEnabled());
        if (item)
            item->trigger();
        Settle();
        return dynamic_cast<TKalmanFilterWindow *>(FMain.Services().Graph.KalmanFilter);
    }
    QString LabelText(TKalmanFilterWindow *w, const char *name) const
    {
        auto *label = w->findChild<QLabel *>(QLatin1String(name));
        return label ? label->text() : QString();
    }
    using Kind = TRecordingNotifier::TKind;
};
} // namespace

TEST_F(KalmanFilterWindow, ShowsTheStatisticsOfTheMainRunAndKeepsItsChoices)
{
    LoadLines(LinesWithDropouts(), 10.0, QStringLiteral("dropouts.kvo"));
    QAction *tools = FMain->findChild<QMenu *>(QStringLiteral("Tools_Item"))->menuAction();
    ASSERT_TRUE(tools->isEnabled());
    TKalmanFilterWindow *w = Open();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(tools->isEnabled()); // nothing else reworks or shows the runs meanwhile
    EXPECT_EQ(LabelText(w, "FileName_Label"), QStringLiteral("dropouts.kvo"));
    // Nine missing samples in the gap and one zero speed.
    EXPECT_EQ(LabelText(w, "Dropouts_Label"), QStringLiteral("10"));
    EXPECT_EQ(LabelText(w, "SampleRate_Label"), QStringLiteral("10.00"));
    EXPECT_EQ(LabelText(w, "FileSize_Label"),
              QStringLiteral("151 Lines    Run Time (Seconds) : 15.00"));
    EXPECT_TRUE(w->findChild<QAction *>(QStringLiteral("Repair_Item2"))->isEnabled());

    w->findChild<QSlider *>(QStringLiteral("Velocity_TrackBar"))->setValue(7);
    w->findChild<QCheckBox *>(QStringLiteral("Backwards_CheckBox"))->setChecked(false);
    w->close();
    Settle();
    EXPECT_EQ(FMain.Services().Graph.KalmanFilter, nullptr);
    EXPECT_GE(RunTimeShown, 1);
    EXPECT_TRUE(tools->isEnabled());

    w = Open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Options().VelocityLevel, 7);
    EXPECT_FALSE(w->Options().Backwards);
    EXPECT_TRUE(w->Options().Forwards);
}

TEST_F(KalmanFilterWindow, RefusalsAndANoToTheDropoutQuestionChangeNothing)
{
    // Standing at the start with a heading of its own, so the end headings would change.
    std::vector<TLine> lines = LinesWithDropouts();
    for (size_t i = 0; i < 4; ++i) {
        lines[i].Kmh = 0.0;
        lines[i].Heading = 300.0;
    }
    LoadLines(lines, 10.0, QStringLiteral("dropouts.kvo"));
    const TRunData slot0 = Snapshot(0), slot1 = Snapshot(1);
    TKalmanFilterWindow *w = Open();
    ASSERT_TRUE(w);
    Notices.Notices.clear();

    w->findChild<QCheckBox *>(QStringLiteral("Forwards_CheckBox"))->setChecked(false);
    w->findChild<QCheckBox *>(QStringLiteral("Backwards_CheckBox"))->setChecked(false);
    w->RunFilter();
    EXPECT_EQ(Notices.Texts(Kind::Info).size(), 1);
    EXPECT_TRUE(SameRun(Snapshot(0), slot0));

    w->findChild<QCheckBox *>(QStringLiteral("Forwards_CheckBox"))->setChecked(true);
    Notices.Answers = {TAnswer::No};
    w->RunFilter();
    ASSERT_EQ(Notices.Texts(Kind::Question).size(), 1);
    EXPECT_TRUE(Notices.Texts(Kind::Question)[0].startsWith(
        QStringLiteral("This file contains dropouts, it is best to run Repair first\n")));
    EXPECT_FALSE(w->Filtered());
    EXPECT_TRUE(SameRun(Snapshot(0), slot0));
    EXPECT_TRUE(SameRun(Snapshot(1), slot1));
}

TEST_F(KalmanFilterWindow, ClosingDuringARunStopsItAndLeavesBothRunsAsTheyWere)
{
    std::vector<TLine> lines = SteadyLines(3000, 10.0, 60.0, 30.0);
    for (int i = 0; i < 3000; ++i)
        lines[static_cast<size_t>(i)].Heading = 30.0 + (i % 3); // the end headings would move
    LoadLines(lines, 10.0, QStringLiteral("long.kvo"));
    const TRunData slot0 = Snapshot(0), slot1 = Snapshot(1);
    QPointer<TKalmanFilterWindow> w = Open();
    ASSERT_TRUE(w);
    // The first close request arrives while the filter runs: it is refused and stops the run.
    bool closedWhileRunning = false;
    QTimer::singleShot(0, w, [&] {
        closedWhileRunning = w->Running();
        w->close();
    });
    w->RunFilter();
    Settle();
    EXPECT_TRUE(closedWhileRunning);
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(FMain.Services().Graph.KalmanFilter, nullptr);
    EXPECT_TRUE(SameRun(Snapshot(0), slot0));
    EXPECT_TRUE(SameRun(Snapshot(1), slot1));
    EXPECT_EQ(Notices.Texts(Kind::Warning),
              QStringList{QStringLiteral("The Kalman filter was stopped; the file has not been "
                                         "changed.")});
}

// The filter, the repair and the dropout count let events through their progress display;
// what arrives meanwhile to replace the runs or end the program (a load or an append from the
// main window, F11 to go live, closing the main window) is refused until the command has
// ended, which leaves its result on the file it started on. Each command is run once
// undisturbed on the same file for the result to expect.
TEST_F(KalmanFilterWindow, WhatWouldReplaceTheRunsWaitsForACommandToEnd)
{
    FMain.Services().Source->SetLink({[] { return QStringLiteral("ttyS0"); }, [] { return true; },
                                      [] { return true; }, [] {}, [] {}, [] {}});
    std::vector<TLine> lines = SteadyLines(3000, 10.0, 60.0, 30.0);
    lines[1500].Kmh = 0.0; // one dropout: the repair has something to do
    const QString first = LoadLines(lines, 10.0, QStringLiteral("first.kvo"));
    const QString second =
        LoadLines(SteadyLines(2000, 10.0, 100.0, 200.0), 10.0, QStringLiteral("second.kvo"));
    auto load = [&](int tag) {
        return [this, &second, tag] {
            const QFileInfo info(second);
            TFileRoutinesWindow::Ensure(*FMain, FMain.Services().Graph)
                ->PresetFile(info.absolutePath() + QLatin1Char('/'), info.fileName());
            FMain->Load_ItemClick(tag);
        };
    };
    const std::function<void()> goLive = [this] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier);
        QApplication::sendEvent(FMain.get(), &press);
    };
    const std::function<void()> closeMain = [this] { FMain->close(); };
    struct {
        const char *Name;
        void (TKalmanFilterWindow::*Command)();
        std::function<void()> Arriving;
    } const cases[] = {
        {"Run Filter, load", &TKalmanFilterWindow::RunFilter, load(1)},
        {"Repair, load", &TKalmanFilterWindow::Repair, load(1)},
        {"dropout count, load", &TKalmanFilterWindow::ShowFileStatistics, load(1)},
        {"Run Filter, append", &TKalmanFilterWindow::RunFilter, load(0)},
        {"Repair, F11", &TKalmanFilterWindow::Repair, goLive},
        {"Run Filter, main window closed", &TKalmanFilterWindow::RunFilter, closeMain},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        LoadFile(first);
        TKalmanFilterWindow *w = Open();
        ASSERT_TRUE(w);
        const QList<TAnswer> answers = c.Command == &TKalmanFilterWindow::RunFilter
                                           ? QList<TAnswer>{TAnswer::Yes} // to the dropouts
                                           : QList<TAnswer>{};
        Notices.Answers = answers;
        (w->*c.Command)();
        const TRunData expected = Snapshot(1);
        const QString dropouts = LabelText(w, "Dropouts_Label");
        w->close();
        Settle();

        LoadFile(first);
        w = Open();
        ASSERT_TRUE(w);
        Notices.Answers = answers;
        bool inCommand = true, arrivedInside = false;
        QTimer::singleShot(0, w, [&] {
            arrivedInside = inCommand;
            c.Arriving();
        });
        (w->*c.Command)();
        inCommand = false;
        Settle();
        EXPECT_TRUE(arrivedInside);
        EXPECT_TRUE(FMain->isVisible());
        EXPECT_EQ(GlobalVariables->RealTimeMode, 0);
        QString name;
        GlobalVariables->FileData.GetFileName(1, name);
        EXPECT_EQ(QFileInfo(name).fileName(), QStringLiteral("first.kvo"));
        EXPECT_TRUE(SameRun(Snapshot(1), expected));
        EXPECT_EQ(LabelText(w, "FileName_Label"), QStringLiteral("first.kvo"));
        EXPECT_EQ(LabelText(w, "Dropouts_Label"), dropouts);
        // Nothing of a refused load is left to be opened by the next one.
        if (KVO_File_Routines) {
            EXPECT_FALSE(KVO_File_Routines->Routines().FileInfo.NamePreset);
        }
        w->close();
        if (KVO_File_Routines)
            KVO_File_Routines->close();
        Settle();
    }
}

TEST_F(KalmanFilterWindow, SavingAnUnfilteredRunOffersItsRateChanges)
{
    struct {
        double Rate;
        QList<TAnswer> Answers;
        double SavedRate;
        int SavedCount;
    } const cases[] = {
        {20.0, {TAnswer::Yes}, 100.0, 5 * 99 + 1},
        {20.0, {TAnswer::No, TAnswer::Yes}, 5.0, 25},
        {20.0, {TAnswer::No, TAnswer::No}, 20.0, 100},
        {100.0, {TAnswer::Yes}, 20.0, 20},
        {10.0, {}, 10.0, 100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Rate << " Hz, " << c.Answers.size() << " answers");
        LoadLines(SteadyLines(100, c.Rate, 50.0, 45.0), c.Rate, QStringLiteral("plain.kvo"));
        TKalmanFilterWindow *w = Open();
        ASSERT_TRUE(w);
        Notices.Notices.clear();
        Notices.Answers = c.Answers;
        FMain->ppSave_Item2Click(1); // the main window's Save goes to the window
        EXPECT_EQ(Notices.Texts(Kind::Question).size(), c.Answers.size());
        EXPECT_DOUBLE_EQ(GlobalVariables->FileData.GetLogRate(1), c.SavedRate);
        EXPECT_EQ(GlobalVariables->FileData.GetSampleCount(1), c.SavedCount);
        // The working copy follows the main run.
        EXPECT_EQ(GlobalVariables->FileData.GetSampleCount(0), c.SavedCount);
        ASSERT_TRUE(KVO_File_Routines);
        EXPECT_EQ(KVO_File_Routines->Mode(), TFileRoutinesWindow::ModeSavePanel);
        KVO_File_Routines->close();
        w->close();
        Settle();
    }
}

// The resampled run is copied into the working copy before the loader recalculates it, so the
// statistics shown after the save's rate change are those of the run being saved: a one-second
// gap at 20 Hz is 19 missing samples, at 100 Hz more.
TEST_F(KalmanFilterWindow, AfterARateChangeTheStatisticsCountTheResampledRun)
{
    std::vector<TLine> lines = SteadyLines(200, 20.0, 50.0, 45.0);
    lines.erase(lines.begin() + 101, lines.begin() + 120);
    LoadLines(lines, 20.0, QStringLiteral("gap.kvo"));
    TKalmanFilterWindow *w = Open();
    ASSERT_TRUE(w);
    ASSERT_EQ(LabelText(w, "Dropouts_Label"), QStringLiteral("19"));
    Notices.Answers = {TAnswer::Yes}; // up to 100 Hz
    FMain->ppSave_Item2Click(1);
    ASSERT_DOUBLE_EQ(GlobalVariables->FileData.GetLogRate(0), 100.0);
    TNullProgress none;
    const std::optional<int> resampled = TDropoutRepair(*GlobalVariables).Count(none);
    ASSERT_TRUE(resampled.has_value());
    EXPECT_GT(*resampled, 19);
    EXPECT_EQ(LabelText(w, "Dropouts_Label"), QString::number(*resampled));
    EXPECT_EQ(LabelText(w, "SampleRate_Label"), QStringLiteral("100.00"));
    // The working copy holds the recalculated run too, derived channels and all.
    EXPECT_TRUE(SameRun(Snapshot(0), Snapshot(1)));
}

TEST_F(KalmanFilterWindow, AnUnattendedRunAsksNothingAndFiltersThePaddedRun)
{
    std::vector<TLine> lines = SteadyLines(200, 20.0, 50.0, 45.0);
    lines[100].Kmh = 0.0; // a dropout the attended run would ask about
    LoadLines(lines, 20.0, QStringLiteral("pclog.kvo"));
    Notices.Notices.clear();
    // As PC logging's filter-and-scan does it: create, set unattended, run, close.
    TGraphSeams &graph = FMain.Services().Graph;
    graph.CreateKalmanFilter(nullptr);
    ASSERT_TRUE(graph.KalmanFilter);
    graph.KalmanFilter->SetAutoMode(1);
    graph.KalmanFilter->RunFilter();
    graph.KalmanFilter->Close();
    Settle();
    EXPECT_EQ(graph.KalmanFilter, nullptr);
    EXPECT_TRUE(Notices.Notices.isEmpty());
    // A quarter of a second before and after, in the working copy and the main run.
    EXPECT_EQ(GlobalVariables->FileData.GetSampleCount(0), 210);
    EXPECT_EQ(GlobalVariables->FileData.GetSampleCount(1), 210);
    EXPECT_GT(Value(ChSpeed, 105), 40.0); // the dropout smoothed over
    EXPECT_EQ(RunTimeShown, 0);
}

// After "Run Filter" the window says it finished and what it did: the statistics of the
// filtered run, a finished line with the number of lines filtered, "Run Filter" done with;
// showing another file's statistics clears that line.
TEST_F(KalmanFilterWindow, AFinishedRunShowsItsEndState)
{
    LoadLines(SteadyLines(400, 10.0, 60.0, 30.0), 10.0, QStringLiteral("steady.kvo"));
    TKalmanFilterWindow *w = Open();
    ASSERT_TRUE(w);
    auto *status = w->findChild<QLabel *>(QStringLiteral("Status_Label"));
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->text().isEmpty());
    w->RunFilter();
    ASSERT_TRUE(w->Filtered());
    EXPECT_EQ(status->text(), QStringLiteral("Filter finished: %1 lines filtered")
                                  .arg(GlobalVariables->FileData.GetSampleCount(1)));
    EXPECT_TRUE(status->isVisible());
    EXPECT_FALSE(w->findChild<QAction *>(QStringLiteral("RunFilter_Item2"))->isEnabled());
    EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("Dropouts_Label"))->text(), "0");
    EXPECT_TRUE(w->findChild<QLabel *>(QStringLiteral("FileSize_Label"))
                    ->text()
                    .startsWith(QString::number(GlobalVariables->FileData.GetSampleCount(1))));
    w->ShowFileStatistics();
    EXPECT_TRUE(status->text().isEmpty());
}
// The channels the loader works out from speed, heading and vertical velocity follow the
// smoothed values after "Run Filter", as a recalculation of the filtered run has them: Long G
// from the smoothed speed, not from the noise the filter took out, and the distance integrated
// from the speed the file now carries.
TEST_F(KalmanFilterWindow, AFilterRunRecomputesWhatIsDerivedFromTheSmoothedChannels)
{
    std::vector<TLine> lines = SteadyLines(400, 10.0, 60.0, 30.0);
    for (size_t i = 0; i < lines.size(); ++i) {
        lines[i].Kmh += (i % 2 == 0) ? 3.0 : -3.0;
        lines[i].Heading += (i % 3 == 0) ? 2.0 : -1.0;
        lines[i].VerticalKmh = (i % 2 == 0) ? 1.0 : -1.0;
    }
    LoadLines(lines, 10.0, QStringLiteral("noisy.kvo"));
    const double rawLongG = Value(ChLongAcc, 200);
    TKalmanFilterWindow *w = Open();
    ASSERT_TRUE(w);
    w->RunFilter();
    ASSERT_TRUE(w->Filtered());

    const QByteArray bytes = KvoText(lines, 10.0);
    kvo::TReadCallbacks callbacks;
    callbacks.AskLogRate = [] { return 10.0; };
    const TVar_To_Load columns =
        ReadLoggedData(std::string_view(bytes.constData(), bytes.size()), {}, callbacks)
            .Scan.Header.Map;
    kvo::TDerivedSettings settings;
    settings.Units.SpeedUnit = GlobalVariables->UnitsOfMeasurement.SpeedUnit;
    settings.Units.DistanceUnit = GlobalVariables->UnitsOfMeasurement.DistanceUnit;
    settings.MaxTurnRadius = GlobalVariables->MaxTurnRadius;
    settings.TurnRadiusSmoothBy = GlobalVariables->TurnRadiusSmoothBy;
    settings.DeviationHeading = GlobalVariables->DeviationHeading;
    const TRunData filtered = Snapshot(1);
    const size_t count = static_cast<size_t>(GlobalVariables->FileData.GetSampleCount(1));
    TRunData expected = filtered;
    RecalculateRun(expected, columns, settings);
    TSpeedState state; // Lat G as the loader stores it with each heading
    for (size_t i = 0; i < count; ++i)
        StoreHeadingSample(expected, i, expected.D[ChHeading][i],
                           settings.Units.SpeedToKmh(expected.D[ChSpeed][i]), 0.1, state);
    auto largestDifference = [count](const auto &a, const auto &b) {
        double most = 0.0;
        for (size_t i = 0; i < count; ++i)
            most = std::max(most, std::abs(double(a[i]) - double(b[i])));
        return most;
    };
    for (int id : {ChLongAcc, ChLatAcc, ChDistance, ChRadiusOfTurn, ChCentreLineDeviation}) {
        SCOPED_TRACE(id);
        ASSERT_GE(filtered.D[size_t(id)].size(), count);
        EXPECT_LT(largestDifference(filtered.D[size_t(id)], expected.D[size_t(id)]), 1e-9);
    }
    for (int id : {ChLongAccFromSpeed, ChRelativeHeight}) {
        SCOPED_TRACE(id);
        ASSERT_GE(filtered.F[size_t(id)].size(), count);
        EXPECT_LT(largestDifference(filtered.F[size_t(id)], expected.F[size_t(id)]), 1e-6);
    }
    EXPECT_LT(std::abs(Value(ChLongAcc, 200)), std::abs(rawLongG) / 10);
    // The working copy holds the same.
    EXPECT_TRUE(SameRun(Snapshot(0), filtered));
}

// Repair recomputes the derived channels of the run it repairs as that run's own file asks: a
// main run without a radius column has its radius worked out again from the repaired heading,
// whatever file was read after it. The compare run's file holds a radius column; its load's
// report is left open (a file chosen in the open dialog), in a window of its own or in the one
// that read the main run.
TEST_F(KalmanFilterWindow, RepairRecomputesTheMainRunByItsOwnColumns)
{
    std::vector<TLine> lines = SteadyLines(160, 10.0, 50.0, 45.0);
    lines[70].Heading = 0.0; // a dropout heading: the loader's radius has a spike there
    const QString mainPath = daxoTestHome() + QStringLiteral("/glitch.kvo");
    const QString comparePath = daxoTestHome() + QStringLiteral("/with_radius.kvo");
    {
        QByteArray compare = KvoText(SteadyLines(100, 10.0, 40.0, 90.0), 10.0);
        const qsizetype data = compare.indexOf("[data]\r\n") + 8;
        compare = compare.left(data).replace("vertical velocity kmh\r\n\r\n",
                                             "vertical velocity kmh\r\nradius of turn\r\n\r\n") +
                  compare.mid(data).replace("\r\n", " 25.00\r\n");
        for (const auto &[path, bytes] :
             {std::pair{mainPath, KvoText(lines, 10.0)}, std::pair{comparePath, compare}}) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
    }
    // The file routines' own load: their window stays open with the load's facts.
    auto load = [this](const QString &path, int slot) {
        TKVO_File_Routines &routines =
            TFileRoutinesWindow::Ensure(*FMain, FMain.Services().Graph)->Routines();
        routines.FileInfo.NamePreset = true;
        routines.FileInfo.PresetDirectory = QFileInfo(path).absolutePath() + QLatin1Char('/');
        routines.FileInfo.PresetName = QFileInfo(path).fileName();
        return routines.LoadFile(slot, slot == 1, false, false, true);
    };
    enum TCompare { NoCompare, OwnWindow, SameWindow };
    for (const TCompare c : {NoCompare, OwnWindow, SameWindow}) {
        SCOPED_TRACE(c);
        ASSERT_TRUE(load(mainPath, 1));
        if (c != SameWindow) {
            KVO_File_Routines->close();
            Settle();
        }
        if (c != NoCompare) {
            ASSERT_TRUE(load(comparePath, 2));
            ASSERT_DOUBLE_EQ(Value(ChRadiusOfTurn, 50, 2), 25.0);
        }
        const double straight = Value(ChRadiusOfTurn, 20);
        double tightest = straight;
        for (int i = 60; i <= 80; ++i)
            tightest = std::min(tightest, Value(ChRadiusOfTurn, i));
        ASSERT_LT(tightest, straight / 10) << "the spike before the repair";
        TKalmanFilterWindow *w = Open();
        ASSERT_TRUE(w);
        w->findChild<QAction *>(QStringLiteral("Repair_Item2"))->trigger();
        EXPECT_DOUBLE_EQ(Value(ChHeading, 70), 45.0);
        for (int i = 60; i <= 80; ++i)
            ASSERT_DOUBLE_EQ(Value(ChRadiusOfTurn, i), straight) << "@" << i;
        w->close();
        if (KVO_File_Routines)
            KVO_File_Routines->close();
        Settle();
    }
}
TEST_F(KalmanFilterWindow, BodyAnglesMadeBeforeTheFilterAreMadeAgainFromTheFilteredRun)
{
    // A heading that jitters from sample to sample: the filter smooths it, and with it Lat G,
    // which the roll angle is read against.
    std::vector<TLine> lines = SteadyLines(200, 10.0, 60.0, 45.0);
    for (size_t i = 0; i < lines.size(); ++i) {
        lines[i].Heading = 45.0 + (i % 2 ? 4.0 : 0.0);
        lines[i].Extra = 0.2; // g
    }
    LoadLines(lines, 10.0, QStringLiteral("jitter.kvo"), true);
    // Its one extra channel stands in for a logged lateral accelerometer.
    GlobalVariables->CANChannel(FirstCANChannelId)->SetName(QStringLiteral("Y_Accel"));
    Item("BodyChannel_Item")->trigger();
    Settle();
    const int roll = FirstCANChannelId + 1;
    ASSERT_EQ(GlobalVariables->CANChannel(roll)->Name, QStringLiteral("RollAngle"));
    auto latG = [] {
        std::vector<double> v;
        for (int i = 0; i < GlobalVariables->FileData.GetSampleCount(0); ++i)
            v.push_back(Value(ChLatAcc, i, 0));
        return v;
    };
    const std::vector<double> latBefore = latG();

    TKalmanFilterWindow *w = Open();
    ASSERT_TRUE(w);
    w->findChild<QAction *>(QStringLiteral("RunFilter_Item2"))->trigger();
    ASSERT_TRUE(w->Filtered());
    w->close();
    Settle();
    // The filter did change what the angle is read against.
    ASSERT_NE(latG(), latBefore);
    const TSampleArray<float> filtered = GlobalVariables->CANChannel(roll)->Values[0];

    // Made afresh from the filtered run, the angle is what the filter left.
    Item("BodyChannel_Item")->trigger();
    Settle();
    ASSERT_EQ(GlobalVariables->FileData.ExtraChannelCount, 2); // refreshed, not added
    for (int slot : {0, 1})
        EXPECT_TRUE(GlobalVariables->CANChannel(roll)->Values[slot] == filtered) << slot;
}

// A dropout puts a spike into Long G, and the pitch angle read against it. Repair mends the
// speed and Long G with it; the angle made before must follow, or the file is saved with a
// 5.8 degree pitch where the car was flat.
TEST_F(KalmanFilterWindow, BodyAnglesMadeBeforeARepairAreMadeAgainFromTheRepairedRun)
{
    std::vector<TLine> lines = SteadyLines(200, 10.0, 60.0, 45.0);
    for (size_t i = 0; i < lines.size(); ++i) {
        lines[i].Kmh = 30.0 + 1.06 * static_cast<double>(i); // 0.3 g
        lines[i].Extra = 0.3;                                // g: a level road
    }
    lines[100].Kmh = 0.0;
    LoadLines(lines, 10.0, QStringLiteral("dropout.kvo"), true);
    GlobalVariables->CANChannel(FirstCANChannelId)->SetName(QStringLiteral("X_Accel"));
    Item("BodyChannel_Item")->trigger();
    Settle();
    const int pitch = FirstCANChannelId + 1;
    ASSERT_EQ(GlobalVariables->CANChannel(pitch)->Name, QStringLiteral("PitchAngle"));
    ASSERT_GT(Value(pitch, 100), 5.0) << "the spike the dropout made";

    TKalmanFilterWindow *w = Open();
    ASSERT_TRUE(w);
    w->findChild<QAction *>(QStringLiteral("Repair_Item2"))->trigger();
    ASSERT_NEAR(Value(ChLongAcc, 100), 0.3, 0.01);
    w->close();
    Settle();
    const TSampleArray<float> repaired = GlobalVariables->CANChannel(pitch)->Values[1];
    EXPECT_NEAR(Value(pitch, 100), 0.0, 0.1);

    // Made afresh from the repaired run, the angle is what the repair left.
    Item("BodyChannel_Item")->trigger();
    Settle();
    ASSERT_EQ(GlobalVariables->FileData.ExtraChannelCount, 2); // refreshed, not added
    for (int slot : {0, 1})
        EXPECT_TRUE(GlobalVariables->CANChannel(pitch)->Values[slot] == repaired) << slot;
}

} // namespace KalmanFilterWindowTests
