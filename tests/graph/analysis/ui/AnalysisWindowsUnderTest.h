#pragma once
// The main window with the file routines and the analysis windows installed as the
// application installs them, and generated logged-data files loaded through the main window's
// own Load command.
#include "../../../core/ui/MainUnderTest.h"
#include "../RunFixture.h"
#include "core/ui/FileRoutinesWindow.h"
#include "graph/analysis/ui/AnalysisWindows.h"
#include "platform/Notifier.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "test_support.h"

class AnalysisWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FMain = TMainUnderTest(QStringLiteral("DAXO Tools"));
        TAnalysisHost host;
        host.ShowRunTime = [this] { ++RunTimeShown; };
        host.RecalcCentreLineDeviation = [this] {
            ++Recalculated;
            FMain->RecalcCentreLineDeviation();
        };
        InstallAnalysisWindows(FMain.Services(), *FMain, host);
        FMain->show();
        Settle();
    }
    void TearDown() override
    {
        if (FMain.get()) {
            if (TKalmanFilterService *k = FMain.Services().Graph.KalmanFilter)
                k->Close();
            if (TGraphMenuService *graph = FMain.Services().Graph.Menu)
                graph->Close(); // for the tests that install the graph module too
        }
        if (KVO_File_Routines)
            KVO_File_Routines->close();
        Settle();
        FMain.reset();
        Settle();
    }
    static void Settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Writes the lines as a file and loads it as the main run (and slot 0).
    QString LoadLines(const std::vector<TLine> &lines, double rate, const QString &name,
                      bool extras = false)
    {
        const QString path = daxoTestHome() + QLatin1Char('/') + name;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(KvoText(lines, rate, extras));
        file.close();
        LoadFile(path);
        return path;
    }
    void LoadFile(const QString &path)
    {
        const QFileInfo info(path);
        TFileRoutinesWindow::Ensure(*FMain, FMain.Services().Graph)
            ->PresetFile(info.absolutePath() + QLatin1Char('/'), info.fileName());
        FMain->Load_ItemClick(1);
        if (KVO_File_Routines)
            KVO_File_Routines->close();
        Settle();
    }
    QAction *Item(const char *name) const
    {
        return FMain->findChild<QAction *>(QLatin1String(name));
    }
    kvo::TRunData Snapshot(int slot) const
    {
        kvo::TRunData run = TakeRun(*GlobalVariables, slot);
        kvo::TRunData copy = run;
        PutRun(*GlobalVariables, slot, std::move(run));
        return copy;
    }
    static bool SameRun(const kvo::TRunData &a, const kvo::TRunData &b)
    {
        return a.D == b.D && a.F == b.F && a.B == b.B && a.Extra == b.Extra;
    }
    static double Value(int id, int index, int slot = 1)
    {
        return GlobalVariables->GetChannelValue(id, slot, index);
    }

    TRecordingNotifier Notices;
    TNotifierScope NotifierScope{Notices};
    TMainUnderTest FMain;
    int RunTimeShown = 0;
    int Recalculated = 0;
};

// Lines at 10 Hz with a zero speed at sample 70 and one second missing after sample 80.
inline std::vector<TLine> LinesWithDropouts()
{
    std::vector<TLine> lines = SteadyLines(160, 10.0, 50.0, 45.0);
    lines[70].Kmh = 0.0;
    lines.erase(lines.begin() + 81, lines.begin() + 90);
    return lines;
}
