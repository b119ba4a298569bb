#pragma once
// The Tarvik edition's main window with the graph module, the report generator and the drift
// tools installed as the program installs them, and generated runs to load: a drift round a
// circle, and two standing starts.
#include <gtest/gtest.h>

#include "../../../core/ui/MainUnderTest.h"
#include "core/model/GlobalVariables.h"
#include "core/ui/FileRoutinesWindow.h"
#include "graph/drift/ui/DriftTools.h"
#include "graph/drift/ui/DriftWindows.h"
#include "graph/ui/GraphChart.h"
#include "graph/ui/GraphMenu.h"
#include "platform/Notifier.h"
#include "report/ui/RepGen.h"
#include "report/ui/ReportInstall.h"

#include <qcustomplot.h>

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <numbers>
#include <vector>

// One line of a generated run.
struct TDriftLine {
    double Kmh = 60.0;
    double Heading = 0.0;
    double Latitude = 3000.0; // minutes, north
    double Longitude = 60.0;  // minutes, west
    double SlipAngle = 0.0;
};

// `count` samples at 10 Hz and 60 km/h round a circle, heading falling 2.7 degrees a sample
// (27 degrees a second: 0.80 g to the side, a lap every 133 samples). The slip angle is 30.4
// degrees up to sample `wideFrom` and 45 from there.
inline std::vector<TDriftLine> DriftCircle(int count, int wideFrom)
{
    std::vector<TDriftLine> lines(static_cast<size_t>(count));
    double north = 0.0, east = 0.0;
    const double step = 60.0 / 3.6 / 10.0;
    for (int i = 0; i < count; ++i) {
        TDriftLine &l = lines[static_cast<size_t>(i)];
        l.Heading = std::fmod(359.0 - 2.7 * i + 3600.0, 360.0);
        l.Latitude = 3000.0 + north / 1853.3404;
        l.Longitude = 60.0 - east / 1853.3404 / 0.6427876;
        l.SlipAngle = i < wideFrom ? 30.4 : 45.0;
        const double h = (l.Heading - 1.35) * std::numbers::pi / 180.0;
        north += step * std::cos(h);
        east += step * std::sin(h);
    }
    return lines;
}

// Laps of the same circle at 10 Hz, lap n at lapKmh[n]: the heading turns 2.7 degrees a
// sample at 60 km/h, in proportion faster, so every lap keeps the same track.
inline std::vector<TDriftLine> CircuitLaps(const std::vector<double> &lapKmh)
{
    std::vector<TDriftLine> lines;
    double north = 0.0, east = 0.0, turned = 0.0;
    for (size_t lap = 0; lap < lapKmh.size();) {
        const double kmh = lapKmh[lap];
        const double turn = 2.7 * kmh / 60.0;
        TDriftLine l;
        l.Kmh = kmh;
        l.Heading = std::fmod(359.0 - turned + 3600.0, 360.0);
        l.Heading = std::round(l.Heading * 100) / 100;
        l.Latitude = 3000.0 + north / 1853.3404;
        l.Longitude = 60.0 - east / 1853.3404 / 0.6427876;
        lines.push_back(l);
        const double h = (l.Heading - turn / 2) * std::numbers::pi / 180.0;
        north += kmh / 36.0 * std::cos(h);
        east += kmh / 36.0 * std::sin(h);
        turned += turn;
        if (turned >= 360.0 * double(lap + 1))
            ++lap;
    }
    return lines;
}

// Standing starts at 10 Hz on the spot: 0-110 km/h at 2 km/h a sample, brake to rest, then
// 0-110 at 4 km/h a sample.
inline std::vector<TDriftLine> TwoStandingStarts()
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
    std::vector<TDriftLine> lines(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        lines[i].Kmh = v[i];
        lines[i].Heading = 90.0;
    }
    return lines;
}

inline QByteArray DriftKvoText(const std::vector<TDriftLine> &lines)
{
    QByteArray t =
        "File created on 12/12/2026 at 10:20:30\r\n\r\n[header]\r\nsatellites\r\ntime\r\n"
        "latitude\r\nlongitude\r\nvelocity kmh\r\nheading\r\nslip angle\r\n\r\n"
        "[comments]\r\nLog Rate (Hz) : 10\r\n\r\n[data]\r\n";
    for (size_t i = 0; i < lines.size(); ++i) {
        const TDriftLine &l = lines[i];
        const double seconds = 37230.0 + double(i) / 10.0;
        const int h = int(seconds / 3600), m = int(seconds / 60) % 60;
        const double time =
            std::round((h * 10000 + m * 100 + (seconds - h * 3600 - m * 60)) * 100) / 100;
        t += QString::asprintf("009 %09.2f %+.7f %+.7f %.3f %.2f %.2f\r\n", time, l.Latitude,
                               l.Longitude, l.Kmh, l.Heading, l.SlipAngle)
                 .toLatin1();
    }
    return t;
}

template <typename F> bool WaitUntil(F done, int milliseconds = 20000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

class DriftUnderTest : public ::testing::Test
{
protected:
    void SetUp() override { Start(QStringLiteral("Tarvik Tools")); }
    void Start(const QString &edition)
    {
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                      QStringLiteral("/Default Settings/RepGen.hcf"));
        FMain = TMainUnderTest(edition);
        InstallGraphModule(FMain.Services(), *FMain);
        FReport = &InstallReportGenerator(FMain.Services(), *FMain, *GlobalVariables);
        FDrift = &InstallDriftTools(FMain.Services(), *FMain);
        FMain->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        if (TRepGen *report = Report()) {
            report->Feed().Pause();
            report->close();
        }
        if (TGraphMenuService *menu = FMain.Services().Graph.Menu)
            menu->Close();
        CloseFileRoutines();
        FMain.reset();
    }
    static void CloseFileRoutines()
    {
        if (KVO_File_Routines)
            KVO_File_Routines->close();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QString Write(const char *name, const std::vector<TDriftLine> &lines)
    {
        const QString path = FDir.filePath(QLatin1String(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(DriftKvoText(lines));
        return path;
    }
    // Loads a file as the main run, as the main window's load item does.
    void LoadMainRun(const QString &path)
    {
        const QFileInfo info(path);
        TFileRoutinesWindow::Ensure(*FMain, FMain.Services().Graph)
            ->PresetFile(info.absolutePath() + QLatin1Char('/'), info.fileName());
        FMain->Load_ItemClick(1);
        // While the file routines window is open the function keys wait.
        CloseFileRoutines();
    }
    void OpenGraph()
    {
        FMain->Graph_ItemClick();
        CloseFileRoutines();
    }

    TGraphMenu &Menu() const { return *static_cast<TGraphMenu *>(FMain.Services().Graph.Menu); }
    TDriftTools &Tools() const
    {
        return *Menu().findChild<TDriftTools *>(QString(), Qt::FindDirectChildrenOnly);
    }
    TRepGen *Report() const { return dynamic_cast<TRepGen *>(FMain.Services().Report.RepGen); }
    QAction *Item(const char *name) const
    {
        return Menu().findChild<QAction *>(QLatin1String(name));
    }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QCoreApplication::sendEvent(Menu().Chart()->Plot(), &press);
    }
    void CursorTo(int sample) { Menu().MoveCursorToSample(sample); }
    // Sector 1's gates keyed as the user does: its start at one main-run sample, its end at
    // another.
    void KeySectorOne(int start, int end)
    {
        CursorTo(start);
        Key(Qt::Key_1);
        CursorTo(end);
        Key(Qt::Key_1, Qt::ShiftModifier);
    }

    // Report rows that have a first cell, as "cell|cell|...".
    QStringList Rows() const
    {
        return Report()->Engine().ResultRowTexts().filter(QRegularExpression(QStringLiteral("^.")));
    }

    QTemporaryDir FDir;
    TMainUnderTest FMain;
    TReportGeneratorState *FReport = nullptr;
    TDriftToolsState *FDrift = nullptr;
    TRecordingNotifier FNotices;
    TNotifierScope FScope{FNotices};
};
