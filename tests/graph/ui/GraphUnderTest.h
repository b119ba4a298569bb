#pragma once
// The main window with the file routines and the graph module installed, and generated runs
// on disk to load into it.
#include <gtest/gtest.h>

#include "../../core/ui/MainUnderTest.h"
#include "../analysis/RunFixture.h"
#include "core/ui/FileRoutinesWindow.h"
#include "graph/drift/ui/DriftTools.h"
#include "graph/settings/GraphSections.h"
#include "graph/ui/GraphChart.h"
#include "graph/ui/GraphCircuit.h"
#include "graph/ui/GraphGrid.h"
#include "graph/ui/GraphMenu.h"
#include "platform/Notifier.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <qcustomplot.h>

#include <string>

class GraphUnderTest : public ::testing::Test
{
protected:
    void SetUp() override { Start(QStringLiteral("DAXO Tools")); }
    void Start(const QString &edition)
    {
        // The graph keeps its channels and axes in its own settings file when it closes: each
        // test starts without what the one before left there.
        QFile::remove(GraphSettingsFilePath());
        FMain = TMainUnderTest(edition);
        InstallGraphModule(FMain.Services(), *FMain);
        InstallDriftTools(FMain.Services(), *FMain);
        FMain->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        if (TGraphMenuService *menu = FMain.Services().Graph.Menu)
            menu->Close();
        if (KVO_File_Routines)
            KVO_File_Routines->close();
        Settle();
        FMain.reset();
    }
    static void Settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A run file of `count` samples at `rate` Hz, steady speed and heading.
    QString WriteRun(const char *name, int count, double rate, double kmh, double heading = 45.0)
    {
        const QString path = FDir.filePath(QLatin1String(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(KvoText(SteadyLines(count, rate, kmh, heading), rate));
        return path;
    }

    // A run file holding `text` as it stands.
    QString WriteText(const char *name, const QByteArray &text)
    {
        const QString path = FDir.filePath(QLatin1String(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }

    // A run whose speed alternates base, base + 10 from sample 0: any smoothing shows on
    // every sample.
    QString WriteZigzagRun(const char *name, int count, double base)
    {
        std::vector<TLine> lines = SteadyLines(count, 10.0, base, 30.0);
        for (size_t i = 0; i < lines.size(); ++i)
            lines[i].Kmh = base + (i % 2 ? 10.0 : 0.0);
        const QString path = FDir.filePath(QLatin1String(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(KvoText(lines, 10.0));
        return path;
    }

    // Loads a file as the main window's load item of that tag would.
    void Load(const QString &path, int tag)
    {
        const QFileInfo info(path);
        TFileRoutinesWindow::Ensure(*FMain, FMain.Services().Graph)
            ->PresetFile(info.absolutePath() + QLatin1Char('/'), info.fileName());
        FMain->Load_ItemClick(tag);
        Settle();
    }

    // Presses the load's Cancel once the run in `slot` has been freed for the one being read:
    // the load is then abandoned and empties the slot it was filling. Starts the timer; stop it
    // after the load.
    void CancelOnceTheOldRunIsFreed(QTimer &timer, int slot)
    {
        QObject::connect(&timer, &QTimer::timeout, [this, &timer, slot] {
            if (!KVO_File_Routines || GlobalVariables->FileData.GetSampleCount(slot) > 0)
                return;
            auto *cancel = KVO_File_Routines->findChild<QAction *>(QStringLiteral("Cancel_Button"));
            if (cancel && cancel->isEnabled()) {
                cancel->trigger();
                timer.stop();
            }
        });
        timer.start(0);
    }

    void OpenGraph()
    {
        FMain->Graph_ItemClick();
        Settle();
    }

    TGraphMenu &Menu() const { return *static_cast<TGraphMenu *>(FMain.Services().Graph.Menu); }
    TGraphModel &Graph() const { return Menu().Graph(); }

    QAction *MainItem(const char *name, int number = 0) const
    {
        for (QAction *a : FMain->findChildren<QAction *>(QLatin1String(name)))
            if (number == 0 || a->property("captionNumber").toInt() == number)
                return a;
        return nullptr;
    }

    void Key(QWidget *target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QCoreApplication::sendEvent(target, &press);
    }

    // The colours of the map's tracks shown, sorted: a track hidden or empty is not shown.
    std::string ShownTrackColours()
    {
        QCustomPlot *map = Menu().Circuit()->Plot();
        QStringList colours;
        for (int i = 0; i < map->plottableCount(); ++i)
            if (auto *curve = qobject_cast<QCPCurve *>(map->plottable(i)))
                if (curve->visible() && curve->dataCount() > 0)
                    colours << curve->pen().color().name();
        colours.sort();
        return colours.join(QLatin1Char(' ')).toStdString();
    }

    QTemporaryDir FDir;
    TMainUnderTest FMain;
    TRecordingNotifier FNotices;
    TNotifierScope FScope{FNotices};
};
