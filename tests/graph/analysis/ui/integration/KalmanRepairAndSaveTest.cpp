// A patchy file loaded through the main window, repaired and filtered in the Kalman filter
// window, saved through the main window's Save, and loaded back: the made-up samples are
// still marked, the filtered channels are what was saved, and the file that was loaded has
// not been touched.
#include "../AnalysisWindowsUnderTest.h"
#include "core/model/GlobalVariables.h"
#include "graph/analysis/ui/KalmanFilterWindow.h"
#include "graph/ui/GraphMenu.h"

#include <QLabel>

#include <cmath>

TEST_F(AnalysisWindowsTest, ARepairedAndFilteredRunSavesAndLoadsBackWithItsMarks)
{
    const QString original = LoadLines(LinesWithDropouts(), 10.0, QStringLiteral("patchy.kvo"));
    ASSERT_FALSE(original.isEmpty());
    QFile in(original);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray originalBytes = in.readAll();
    in.close();
    ASSERT_EQ(GlobalVariables->FileData.GetSampleCount(1), 151);

    Item("ppKalman_Item")->trigger();
    Settle();
    auto *w = dynamic_cast<TKalmanFilterWindow *>(FMain.Services().Graph.KalmanFilter);
    ASSERT_TRUE(w);
    auto dropouts = [w] {
        return w->findChild<QLabel *>(QStringLiteral("Dropouts_Label"))->text();
    };
    EXPECT_EQ(dropouts(), QStringLiteral("10"));

    w->findChild<QAction *>(QStringLiteral("Repair_Item2"))->trigger();
    EXPECT_EQ(dropouts(), QStringLiteral("0"));
    ASSERT_EQ(GlobalVariables->FileData.GetSampleCount(1), 160);
    EXPECT_NEAR(Value(ChSpeed, 70), 50.0, 1e-6);
    // The derived channels of the run as a whole run on over the made-up samples: the
    // centre-line deviation of a straight line at 45 degrees keeps growing through the gap.
    for (int i = 80; i <= 90; ++i)
        EXPECT_GT(std::fabs(Value(ChCentreLineDeviation, i + 1)),
                  std::fabs(Value(ChCentreLineDeviation, i)))
            << i;

    Notices.Notices.clear();
    w->findChild<QAction *>(QStringLiteral("RunFilter_Item2"))->trigger();
    ASSERT_TRUE(w->Filtered());
    EXPECT_TRUE(Notices.Texts(TRecordingNotifier::TKind::Question).isEmpty());
    std::vector<double> latitude, speed;
    for (int i = 0; i < 160; ++i) {
        latitude.push_back(Value(ChLatitude, i));
        speed.push_back(Value(ChSpeed, i));
    }

    FMain->ppSave_Item2Click(1);
    ASSERT_TRUE(KVO_File_Routines);
    const QString saved = daxoTestHome() + QStringLiteral("/patchy_filtered.kvo");
    KVO_File_Routines->SaveTo(saved);
    Settle();
    ASSERT_TRUE(QFileInfo::exists(saved));
    w->close();
    Settle();

    LoadFile(saved);
    ASSERT_EQ(GlobalVariables->FileData.GetSampleCount(1), 160);
    for (int i = 0; i < 160; ++i) {
        SCOPED_TRACE(i);
        const bool inserted = i >= 81 && i <= 89;
        // The saved mark tells the reader the made-up samples are no dropouts; it is not kept.
        ASSERT_EQ(Value(ChBit5Flag, i), 0.0);
        ASSERT_EQ(Value(ChSatellites, i), inserted ? 0.0 : 9.0);
        ASSERT_NEAR(Value(ChLatitude, i), latitude[static_cast<size_t>(i)], 5e-6);
        ASSERT_NEAR(Value(ChSpeed, i), speed[static_cast<size_t>(i)], 5e-4);
    }

    QFile again(original);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), originalBytes);
}

// The report's SAVE cell leaves the save panel open for a test's samples of the working copy.
// A repair inserts samples before or inside that range, so a Save after it would write another
// stretch of the file under the test's name: the range panel goes with the repair, as with a
// cut. A panel for the whole run saves the repaired run.
TEST_F(AnalysisWindowsTest, ARepairClosesASavePanelOpenForARangeOfTheWorkingCopy)
{
    const struct {
        const char *Name;
        int First, Last; // -1: the whole run
        bool StaysOpen;
    } cases[] = {
        {"range after the gap", 100, 140, false},
        {"range across the gap", 60, 100, false},
        {"whole run", -1, -1, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_FALSE(LoadLines(LinesWithDropouts(), 10.0, QStringLiteral("patchy.kvo")).isEmpty());
        TFileRoutinesWindow *panel = TFileRoutinesWindow::Ensure(*FMain, FMain.Services().Graph);
        ASSERT_TRUE(panel->SaveRange(0, c.First, c.Last));
        Item("ppKalman_Item")->trigger();
        Settle();
        auto *w = dynamic_cast<TKalmanFilterWindow *>(FMain.Services().Graph.KalmanFilter);
        ASSERT_TRUE(w);
        w->findChild<QAction *>(QStringLiteral("Repair_Item2"))->trigger();
        Settle();
        ASSERT_EQ(GlobalVariables->FileData.GetSampleCount(0), 160) << "the repair was made";
        const bool open = KVO_File_Routines && KVO_File_Routines->isVisible() &&
                          KVO_File_Routines->Mode() == TFileRoutinesWindow::ModeSavePanel;
        EXPECT_EQ(open, c.StaysOpen);
        w->close();
        if (KVO_File_Routines)
            KVO_File_Routines->close();
        Settle();
    }
}

// A report section graphed as the main run stays that section through Repair and Run Filter:
// the main run holds the working copy's samples from where the section now starts, the graph
// finds them there, and body angles made afterwards give each sample its own.
TEST_F(AnalysisWindowsTest, ARepairedAndFilteredReportSectionStaysTheMainRun)
{
    InstallGraphModule(FMain.Services(), *FMain);
    struct TCase {
        const char *Name;
        bool Repair;
        int First, Last;          // the section as graphed, in the file's samples
        int WantFirst, WantCount; // where it lies in the working copy afterwards
    } const cases[] = {
        {"filtered", false, 100, 149, 100, 50},
        // The gap after file sample 80 gets 9 samples.
        {"repaired with the gap before it", true, 100, 149, 109, 50},
        {"repaired with the gap within it", true, 60, 109, 60, 59},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_FALSE(
            LoadLines(LinesWithDropouts(), 10.0, QStringLiteral("patchy.kvo"), true).isEmpty());
        // Its one extra channel stands in for a logged accelerometer.
        GlobalVariables->CANChannel(FirstCANChannelId)->SetName(QStringLiteral("X_Accel"));
        FMain->Graph_ItemClick();
        Settle();
        auto *menu = static_cast<TGraphMenu *>(FMain.Services().Graph.Menu);
        ASSERT_TRUE(menu);
        menu->OpenAs = [] { return 1; };
        menu->GraphReportSection(c.First, c.Last, 3);
        Settle();
        ASSERT_EQ(GlobalVariables->FileData.GetSampleCount(1), c.Last - c.First + 1);
        QString path;
        GlobalVariables->FileData.GetFilePath(1, path);
        ASSERT_TRUE(path.endsWith(QStringLiteral(" (Run 3)"))) << path.toStdString();

        Item("ppKalman_Item")->trigger();
        Settle();
        auto *w = dynamic_cast<TKalmanFilterWindow *>(FMain.Services().Graph.KalmanFilter);
        ASSERT_TRUE(w);
        if (c.Repair)
            w->findChild<QAction *>(QStringLiteral("Repair_Item2"))->trigger();
        else
            Notices.Answers.append(TAnswer::Yes); // filter without repairing first
        w->findChild<QAction *>(QStringLiteral("RunFilter_Item2"))->trigger();
        ASSERT_TRUE(w->Filtered());
        w->close();
        Settle();
        FMain->ShowRunTime(); // as the application's host does when the window closes

        EXPECT_EQ(menu->MainRunSectionStart(), std::optional<int>(c.WantFirst));
        ASSERT_EQ(GlobalVariables->FileData.GetSampleCount(1), c.WantCount);
        ASSERT_EQ(menu->Graph().Run(1)->SampleCount, c.WantCount);
        QString pathAfter;
        GlobalVariables->FileData.GetFilePath(1, pathAfter);
        EXPECT_EQ(pathAfter, path);
        for (int k = 0; k < c.WantCount; ++k) {
            SCOPED_TRACE(k);
            const int j = c.WantFirst + k;
            for (int id : {ChTime, ChLatitude, ChSpeed, ChHeading, ChBit5Flag})
                ASSERT_EQ(Value(id, k), Value(id, j, 0)) << id;
            ASSERT_NEAR(Value(ChDistance, k),
                        Value(ChDistance, j, 0) - Value(ChDistance, c.WantFirst, 0), 1e-9);
        }
        EXPECT_EQ(menu->Graph().MainRunSampleOf(c.WantFirst + 7), std::optional<int>(7));

        Item("BodyChannel_Item")->trigger();
        Settle();
        const int pitch = FirstCANChannelId + 1;
        ASSERT_EQ(GlobalVariables->CANChannel(pitch)->Name, QStringLiteral("PitchAngle"));
        ASSERT_EQ(GlobalVariables->GetChannelSampleCount(pitch, 1), c.WantCount);
        for (int k = 0; k < c.WantCount; ++k)
            ASSERT_EQ(Value(pitch, k), Value(pitch, c.WantFirst + k, 0)) << k;

        menu->Close();
        Settle();
    }
}

// The report generator reads its files into the working copy alone. The window names the main
// run, so it must not count, repair, filter or resample the other file into it: the main run
// would hold the other file's samples under its own name, and Save would write them.
TEST_F(AnalysisWindowsTest, WithTheReportsFileInTheWorkingCopyTheMainRunIsLeftAlone)
{
    // A 20 Hz main run, whose save would offer rate changes.
    const QString main =
        LoadLines(SteadyLines(160, 20.0, 50.0, 45.0), 20.0, QStringLiteral("main.kvo"));
    ASSERT_FALSE(main.isEmpty());
    std::vector<TLine> other = LinesWithDropouts();
    for (TLine &l : other)
        if (l.Kmh != 0.0)
            l.Kmh = 80.0;
    const QString otherPath = daxoTestHome() + QStringLiteral("/other.kvo");
    {
        QFile f(otherPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(KvoText(other, 10.0));
    }
    TFileRoutinesWindow *routines = TFileRoutinesWindow::Ensure(*FMain, FMain.Services().Graph);
    routines->PresetFile(daxoTestHome() + QLatin1Char('/'), QStringLiteral("other.kvo"));
    routines->LoadFile(0, true, false, false, false); // as the report generator's Load Run
    routines->close();
    Settle();
    ASSERT_FALSE(GlobalVariables->FileData.WorkingCopyHoldsMainRun);
    const kvo::TRunData mainRun = Snapshot(1);
    const kvo::TRunData workingCopy = Snapshot(0);

    Notices.Notices.clear();
    Item("ppKalman_Item")->trigger();
    Settle();
    auto *w = dynamic_cast<TKalmanFilterWindow *>(FMain.Services().Graph.KalmanFilter);
    ASSERT_TRUE(w);
    auto *repair = w->findChild<QAction *>(QStringLiteral("Repair_Item2"));
    auto *filter = w->findChild<QAction *>(QStringLiteral("RunFilter_Item2"));
    EXPECT_EQ(Notices.Texts(TRecordingNotifier::TKind::Info),
              QStringList{KalmanText("IDS_OTHERFILE")});
    EXPECT_FALSE(repair->isEnabled());
    EXPECT_FALSE(filter->isEnabled());
    EXPECT_TRUE(w->findChild<QLabel *>(QStringLiteral("Dropouts_Label"))->text().isEmpty());
    // Called however they are reached, they leave both runs as they were.
    w->Repair();
    w->RunFilter();
    EXPECT_TRUE(SameRun(Snapshot(1), mainRun));
    EXPECT_TRUE(SameRun(Snapshot(0), workingCopy));

    // Save asks nothing and writes the main run as it is.
    Notices.Notices.clear();
    FMain->ppSave_Item2Click(1);
    EXPECT_TRUE(Notices.Texts(TRecordingNotifier::TKind::Question).isEmpty());
    ASSERT_TRUE(KVO_File_Routines);
    const QString saved = daxoTestHome() + QStringLiteral("/main_saved.kvo");
    KVO_File_Routines->SaveTo(saved);
    Settle();
    EXPECT_TRUE(SameRun(Snapshot(1), mainRun));

    // Once the main run is loaded again, the window works on it.
    LoadFile(saved);
    EXPECT_TRUE(repair->isEnabled());
    EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("Dropouts_Label"))->text(),
              QStringLiteral("0"));
    ASSERT_EQ(GlobalVariables->FileData.GetSampleCount(1), 160);
    for (int i = 0; i < 160; i += 20)
        EXPECT_NEAR(Value(ChSpeed, i), 50.0, 1e-3) << i;
}

// A report section graphed as the main run is what Save writes, also at a new rate: the rate
// change was made from the working copy, the whole file, so the file's first samples on were
// saved in its place and the graph still took the main run for a section further on.
TEST_F(AnalysisWindowsTest, ASectionSavedAtANewRateIsTheSectionAtThatRate)
{
    InstallGraphModule(FMain.Services(), *FMain);
    struct TCase {
        const char *Name;
        QList<TAnswer> Answers;
        int Rate, WantCount; // the section's 50 samples at 20 Hz from 10:20:35.00
        double LastTime;
    } const cases[] = {
        {"interpolated to 100 Hz", {TAnswer::Yes}, 100, 246, 102037.45},
        {"down sampled to 5 Hz", {TAnswer::No, TAnswer::Yes}, 5, 13, 102037.40},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_FALSE(
            LoadLines(SteadyLines(400, 20.0, 50.0, 45.0), 20.0, QStringLiteral("fast.kvo"), true)
                .isEmpty());
        FMain->Graph_ItemClick();
        Settle();
        auto *menu = static_cast<TGraphMenu *>(FMain.Services().Graph.Menu);
        ASSERT_TRUE(menu);
        menu->OpenAs = [] { return 1; };
        menu->GraphReportSection(100, 149, 3);
        Settle();
        ASSERT_EQ(GlobalVariables->FileData.GetSampleCount(1), 50);
        const double firstTime = Value(ChTime, 0, 1);
        ASSERT_NEAR(firstTime, 102035.0, 1e-6);

        Item("ppKalman_Item")->trigger();
        Settle();
        auto *w = dynamic_cast<TKalmanFilterWindow *>(FMain.Services().Graph.KalmanFilter);
        ASSERT_TRUE(w);
        Notices.Answers = c.Answers;
        FMain->ppSave_Item2Click(1);
        ASSERT_TRUE(KVO_File_Routines);
        const QString saved = daxoTestHome() + QStringLiteral("/section.kvo");
        KVO_File_Routines->SaveTo(saved);
        Settle();
        EXPECT_EQ(GlobalVariables->FileData.GetSampleCount(1), c.WantCount);
        EXPECT_EQ(GlobalVariables->FileData.GetLogRate(1), c.Rate);
        EXPECT_NEAR(Value(ChTime, 0, 1), firstTime, 1e-6);
        // The working copy took the new run: the main run is it, no section of it.
        EXPECT_EQ(GlobalVariables->FileData.GetSampleCount(0), c.WantCount);
        EXPECT_EQ(menu->MainRunSectionStart(), std::nullopt);
        w->close();
        Settle();
        menu->Close();
        Settle();

        LoadFile(saved);
        ASSERT_EQ(GlobalVariables->FileData.GetSampleCount(1), c.WantCount);
        EXPECT_NEAR(Value(ChTime, 0, 1), firstTime, 1e-6);
        EXPECT_NEAR(Value(ChTime, c.WantCount - 1, 1), c.LastTime, 1e-6);
    }
}
