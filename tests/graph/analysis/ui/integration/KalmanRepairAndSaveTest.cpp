// A patchy file loaded through the main window, repaired and filtered in the Kalman filter
// window, saved through the main window's Save, and loaded back: the made-up samples are
// still marked, the filtered channels are what was saved, and the file that was loaded has
// not been touched.
#include "../AnalysisWindowsUnderTest.h"
#include "core/model/GlobalVariables.h"
#include "graph/analysis/ui/KalmanFilterWindow.h"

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
