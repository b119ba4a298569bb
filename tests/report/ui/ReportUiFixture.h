#pragma once
// The report window as the program assembles it: the main window with its file routines, the
// report generator installed, a graph module that records the sections it is asked to graph,
// and a generated logged-data file with two standing-start accelerations, each ended by a
// brake stop.
#include "../../core/ui/MainUnderTest.h"
#include "../../core/ui/NullGraphMenu.h"

#include "core/model/GlobalVariables.h"
#include "core/ui/FileRoutinesWindow.h"
#include "platform/Notifier.h"
#include "report/ui/RepGen.h"
#include "report/ui/ReportInstall.h"
#include "report/ui/ResultGridModel.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

struct TRecordingGraph : TNullGraphMenu {
    struct TSection {
        int Start, End, Run;
    };
    std::vector<TSection> Sections;
    void GraphReportSection(int start, int end, int run) override
    {
        Sections.push_back({start, end, run});
    }
    std::vector<std::pair<int, int>> Bands;
    void SetRepGenRunBand(int start, int end) override { Bands.emplace_back(start, end); }
    std::vector<int> Cursor;
    // Every sample the graph heard of, with the cursor or without.
    std::vector<int> Replayed;
    void MoveCursorToSample(int sample) override
    {
        Cursor.push_back(sample);
        Replayed.push_back(sample);
    }
    void PassReplayedSample(int sample) override { Replayed.push_back(sample); }
};

// Speeds at 10 Hz: rest, 0-110 km/h at 2 km/h a sample, brake stop, rest, 0-110 at 4 km/h a
// sample, brake stop, rest.
inline std::vector<double> TwoAccelerationsAndBrakeStops()
{
    std::vector<double> v(20, 0.0);
    for (int perSample : {2, 4}) {
        for (double s = perSample; s <= 110; s += perSample)
            v.push_back(s);
        v.insert(v.end(), 10, 110.0);
        for (double s = 105; s > 0; s -= 5)
            v.push_back(s);
        v.insert(v.end(), 20, 0.0);
    }
    return v;
}

inline QString WriteKvoFile(const QString &path, const std::vector<double> &speeds)
{
    QString s = QStringLiteral("File created on 12/12/2026 at 10:20:30\r\n\r\n[header]\r\n"
                               "satellites\r\ntime\r\nlatitude\r\nlongitude\r\nvelocity kmh\r\n"
                               "heading\r\n\r\n[comments]\r\nLog Rate (Hz) : 10\r\n\r\n[data]\r\n");
    for (size_t i = 0; i < speeds.size(); ++i) {
        // From 10:20:30, in the file's hhmmss.ss form.
        const double elapsed = 30 + static_cast<double>(i) / 10.0;
        const int minutes = 20 + static_cast<int>(elapsed / 60);
        const double hhmmss = 100000 + minutes * 100 + std::fmod(elapsed, 60.0);
        s += QStringLiteral("009 %1 +03000.12345 +00060.54321 %2 090.00\r\n")
                 .arg(hhmmss, 9, 'f', 2, QLatin1Char('0'))
                 .arg(speeds[i], 7, 'f', 3, QLatin1Char('0'));
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(s.toLatin1());
    return path;
}

inline void Press(QWidget &target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&target, &press);
}

// Runs the event loop until `done` holds or `ms` milliseconds pass.
template <typename F> bool WaitFor(F done, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

class ReportWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test starts from the program's own start-up test, not the one the last left.
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                      QStringLiteral("/Default Settings/RepGen.hcf"));
        Main = TMainUnderTest(QStringLiteral("DAXO Tools"));
        Services().Graph.Menu = &Graph;
        State = &InstallReportGenerator(Services(), *Main, *GlobalVariables);
        ASSERT_TRUE(Dir.isValid());
        DataFile =
            WriteKvoFile(Dir.filePath(QStringLiteral("runs.kvo")), TwoAccelerationsAndBrakeStops());
        ASSERT_FALSE(DataFile.isEmpty());
    }
    static void CloseFileRoutines()
    {
        if (KVO_File_Routines)
            KVO_File_Routines->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        CloseFileRoutines();
        if (TRepGen *window = Window()) {
            window->Feed().Pause();
            window->close();
        }
        QCoreApplication::processEvents();
        Services().Graph.Menu = nullptr;
    }

    TServices &Services() { return Main.Services(); }

    void LoadIntoReport()
    {
        TFileRoutinesWindow *routines = TFileRoutinesWindow::Ensure(*Main, Services().Graph);
        const QFileInfo info(DataFile);
        ASSERT_TRUE(routines->PresetFile(info.absolutePath() + QLatin1Char('/'), info.fileName()));
        ASSERT_TRUE(routines->LoadFile(0, true, false, false, false));
        // The load results are read and closed: while the file routines are open the function
        // keys wait.
        CloseFileRoutines();
    }

    // The acceleration test: from standstill to 100 km/h, with the time, a use box and a
    // GRAPH cell on each row.
    void AccelerationTest()
    {
        TTestConditions &c = State->Conditions;
        c.StartSpeedOn = true;
        c.StartSpeed = 0;
        c.StartIncreasing = true;
        c.EndSpeedOn = true;
        c.EndSpeed = 100;
        c.NoBlankLine = true;
        c.HideStartLine = true;
        TResultTable &t = Window()->Engine().Table;
        const int types[] = {5, 3, 1, 24, 23};
        const char *headers[] = {"Description", "Run", "Time", "Use", "Graph"};
        for (int col = 0; col < 5; ++col) {
            t.Columns[static_cast<size_t>(col)].ColType = types[col];
            t.Columns[static_cast<size_t>(col)].Caption = QString::fromLatin1(headers[col]);
            t.SetText(col, 0, QString::fromLatin1(headers[col]));
        }
    }

    TRepGen *OpenReport()
    {
        Main->ppRepGen_ItemClick();
        QCoreApplication::processEvents();
        return Window();
    }
    TRepGen *Window() { return dynamic_cast<TRepGen *>(Services().Report.RepGen); }

    // The report window with the acceleration test scanned over the loaded file: two result
    // rows. Null when the scan did not give them.
    TRepGen *ScannedAccelerationTest()
    {
        LoadIntoReport();
        TRepGen *window = OpenReport();
        if (!window)
            return nullptr;
        AccelerationTest();
        window->StartTest(0);
        return WaitFor([&] { return Rows().size() == 2; }) ? window : nullptr;
    }

    // Result rows whose first cell is not empty, as "cell|cell|...".
    QStringList Rows()
    {
        return Window()->Engine().ResultRowTexts().filter(QRegularExpression(QStringLiteral("^.")));
    }

    TMainUnderTest Main;
    TRecordingGraph Graph;
    TReportGeneratorState *State = nullptr;
    QTemporaryDir Dir;
    QString DataFile;
};
