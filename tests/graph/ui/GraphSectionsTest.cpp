#include "test_support.h"
#include "GraphUnderTest.h"

#include "config/ConfigFiles.h"
#include "config/ConfigFormat.h"
#include "config/ConfigTexts.h"
#include "graph/model/ChannelSetup.h"
#include "graph/ui/ChartDecorations.h"
#include "graph/ui/GraphCircuit.h"
#include "graph/ui/GraphCommands.h"
#include "graph/ui/GraphSections.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QInputDialog>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <qcustomplot.h>

#include <functional>

namespace
{
const QString ChannelAxis = QStringLiteral("Graph Channels / Axis");
const QString Advanced = QStringLiteral("Advanced Graph Settings");
const QString Runs = QStringLiteral("Graph Runs");

QCPTextElement *Title(TGraphMenu &menu)
{
    return menu.Chart()->Plot()->findChild<QCPTextElement *>(QStringLiteral("daxo-chart-title"));
}
} // namespace

class GraphSectionsUi : public GraphUnderTest
{
protected:
    // The graph writes its settings file when it closes: each case starts without one.
    GraphSectionsUi() { QFile::remove(GraphSettingsFilePath()); }
    TGraphSettingsKeeper &Keeper() { return *TGraphSettingsKeeper::Of(*FMain); }
    TConfigFiles Files()
    {
        return TConfigFiles(FMain.Services().Sections, [] { return false; });
    }

    // Writes a configuration file and applies the listed sections of it as the dialog does.
    QStringList Apply(const QStringList &lines)
    {
        const QString path = FDir.filePath(QStringLiteral("settings.hcf"));
        EXPECT_TRUE(WriteConfigLines(path, lines));
        TConfigFiles files = Files();
        QStringList offered;
        QString message;
        EXPECT_TRUE(files.ReadHeader(path, offered, message));
        const QStringList messages = files.Apply(offered);
        Settle();
        return messages;
    }

    // Runs Chart Set-up (modal, as its colour dialog is: their event loops do the clicking).
    // `choose` sees the colour dialog the Background button opens and sets what it picks;
    // the colour dialog and the editor are then both accepted.
    void ChartSetup(const std::function<void(QColorDialog &)> &choose)
    {
        QTimer::singleShot(0, [&] {
            auto *editor = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            ASSERT_TRUE(editor);
            QTimer::singleShot(0, [&] {
                auto *colours = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
                ASSERT_TRUE(colours);
                choose(*colours);
                colours->accept();
            });
            editor->findChild<QPushButton *>(QStringLiteral("Background"))->click();
            editor->accept();
        });
        Menu().Commands()->findChild<QAction *>(QStringLiteral("ChartSetup_Item"))->trigger();
        Settle();
    }

    // The chart's own colour, inside its edge and beside the axes.
    QColor ChartColour()
    {
        QCustomPlot &plot = *Menu().Chart()->Plot();
        plot.replot();
        const QImage image = plot.toPixmap().toImage();
        return image.pixelColor(4, image.height() / 2);
    }

    QString PanelRecordSaved()
    {
        const QString path = FDir.filePath(QStringLiteral("look.hcf"));
        QString message;
        EXPECT_TRUE(Files().Save(path, {Advanced}, message)) << message.toStdString();
        for (const QString &line : ReadConfigLines(path).value_or(QStringList()))
            if (line.startsWith(QLatin1String("Panel - {")))
                return line;
        return QString();
    }

    QString RunIn(const char *folder, const char *name, int count, double kmh)
    {
        QDir(FDir.path()).mkpath(QLatin1String(folder));
        return WriteRun((QByteArray(folder) + '/' + name).constData(), count, 10.0, kmh);
    }
};

TEST_F(GraphSectionsUi, SectionsAreOfferedForSavingOnlyWhileTheGraphIsOpen)
{
    TConfigFiles files = Files();
    for (const QString &name : {ChannelAxis, Advanced, Runs})
        EXPECT_FALSE(files.CanSave(name)) << name.toStdString();
    OpenGraph();
    for (const QString &name : {ChannelAxis, Advanced, Runs})
        EXPECT_TRUE(files.CanSave(name)) << name.toStdString();
}

// Saved with a main run, a compare run and a circuit map in a folder whose name holds a ".",
// a channel on its own axis, margins and a title; the graph closed and its settings reset;
// loading the file brings all of it back.
TEST_F(GraphSectionsUi, GraphRunsChannelsAndChartComeBackFromASavedFile)
{
    const QString main = RunIn("v1.2 runs", "main.kvo", 200, 60.0);
    Load(main, 1);
    OpenGraph();
    Load(RunIn("v1.2 runs", "compare.kvo", 150, 50.0), 2);
    Load(RunIn("v1.2 runs", "circuit.kvo", 120, 80.0), 5);
    ASSERT_TRUE(Graph().HasRun(2));
    ASSERT_TRUE(Graph().CircuitOverlay.has_value());
    Menu().ShowChannel(2, true);
    GlobalVariables->GraphModuleData.ChartMarginLeft = 8;
    Keeper().Advanced.Texts[0].Visible = true;
    Keeper().Advanced.Texts[0].Lines = {QStringLiteral("Wet"), QStringLiteral("Lap 3")};
    const QString picture = FDir.filePath(QStringLiteral("track.png"));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(picture));
    ASSERT_TRUE(Menu().Commands()->LoadMapBackground(picture));

    const QString path = FDir.filePath(QStringLiteral("desk.hcf"));
    QString message;
    ASSERT_TRUE(Files().Save(path, {ChannelAxis, Advanced, Runs}, message));
    const std::optional<QStringList> saved = ReadConfigLines(path);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->contains(QStringLiteral("1 - {") + main + QLatin1Char('}')));

    Menu().Close();
    Settle();
    QFile::remove(GraphSettingsFilePath()); // what the file holds must come from the file
    GlobalVariables->StandardChannel.Heading.SetVisible(0);
    GlobalVariables->GraphModuleData.ChartMarginLeft = 3;
    Keeper().Advanced = TAdvancedGraph{};

    TConfigFiles files = Files();
    QStringList offered;
    ASSERT_TRUE(files.ReadHeader(path, offered, message));
    EXPECT_EQ(offered.size(), 3);
    EXPECT_TRUE(files.Apply(offered).isEmpty());
    Settle();
    ASSERT_NE(FMain.Services().Graph.Menu, nullptr);
    EXPECT_TRUE(Graph().HasRun(1));
    EXPECT_TRUE(Graph().HasRun(2));
    EXPECT_TRUE(Graph().CircuitOverlay.has_value());
    EXPECT_TRUE(Graph().ChannelInfos[2].Visible);
    EXPECT_EQ(GlobalVariables->GraphModuleData.ChartMarginLeft, 8);
    ASSERT_NE(Title(Menu()), nullptr);
    EXPECT_EQ(Title(Menu())->text(), QStringLiteral("Wet\nLap 3"));
    EXPECT_GT(Menu().Chart()->Plot()->plotLayout()->margins().left(), 0);
    // The map's picture came back with the chart's settings.
    EXPECT_EQ(Menu().Circuit()->property("backgroundFile").toString(), picture);
    EXPECT_FALSE(Menu().Circuit()->Plot()->axisRect()->background().isNull());
}

// A file naming a picture that cannot be shown leaves the map without one: the picture up
// before lay under the new track while the file's name was the one saved again.
TEST_F(GraphSectionsUi, AMapPictureThatCannotBeShownLeavesNoOldPictureUp)
{
    Load(RunIn("runs", "main.kvo", 200, 60.0), 1);
    OpenGraph();
    const auto writePicture = [](const QString &path) {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        return image.save(path);
    };
    const QString named = FDir.filePath(QStringLiteral("named.png"));
    struct TCase {
        const char *Name;
        std::function<void()> Spoil;
        bool Error;
    } const cases[] = {
        {"gone", [&] { QFile::remove(named); }, false},
        {"not a picture",
         [&] {
             QFile f(named);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write("not a picture");
         },
         true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(writePicture(named));
        ASSERT_TRUE(Menu().Commands()->LoadMapBackground(named));
        const QString path = FDir.filePath(QStringLiteral("picture.hcf"));
        QString message;
        ASSERT_TRUE(Files().Save(path, {Advanced}, message));
        const std::optional<QStringList> lines = ReadConfigLines(path);
        ASSERT_TRUE(lines);
        c.Spoil();
        const QString shown = FDir.filePath(QStringLiteral("shown.png"));
        ASSERT_TRUE(writePicture(shown));
        ASSERT_TRUE(Menu().Commands()->LoadMapBackground(shown));
        FNotices.Notices.clear();

        Apply(*lines);
        EXPECT_TRUE(Menu().Circuit()->Plot()->axisRect()->background().isNull());
        EXPECT_TRUE(Menu().Circuit()->property("backgroundFile").toString().isEmpty());
        EXPECT_EQ(Keeper().Advanced.BackgroundImage, named);
        EXPECT_EQ(FNotices.Texts(TRecordingNotifier::TKind::Error).size(), c.Error ? 1 : 0);
    }
}

// The graph writes its settings file as it closes. A configuration file loaded while it is
// closed opens it with what that file holds, not with what the graph showed when it closed.
TEST_F(GraphSectionsUi, AFileLoadedWhileTheGraphIsClosedOpensItWithWhatTheFileHolds)
{
    Load(RunIn("runs", "main.kvo", 200, 60.0), 1);
    TStandardChannelInfo_Double &velocity = GlobalVariables->StandardChannel.Speed;
    struct TCase {
        const char *Name;
        QStringList Sections;
        // Sets what the file keeps (true), or what the graph shows when it closes (false).
        std::function<void(bool saved)> Set;
        std::function<void()> Expect;
        TConfigVersions Versions = WrittenConfigVersions;
    } const cases[] = {
        {"channels and axes",
         {ChannelAxis},
         [this](bool saved) {
             Menu().ShowChannel(2, saved); // heading
             Menu().ShowChannel(3, true);  // height, on its own axis
             TGraphChannelInfo &height = Graph().ChannelInfos[3];
             height.AxisAutomatic = false;
             height.AxisMinimum = saved ? 100.0 : 0.0;
             height.AxisMaximum = saved ? 500.0 : 50.0;
             Graph().SpeedAxis =
                 saved ? TSpeedAxis{150.0, 20.0, false} : TSpeedAxis{90.0, 0.0, false};
             GlobalVariables->GraphModuleData.ChartMarginLeft = saved ? 8 : 3;
         },
         [this] {
             EXPECT_TRUE(Graph().ChannelInfos[2].Visible);
             const TGraphChannelInfo &height = Graph().ChannelInfos[3];
             EXPECT_FALSE(height.AxisAutomatic);
             EXPECT_EQ(height.AxisMinimum, 100.0);
             EXPECT_EQ(height.AxisMaximum, 500.0);
             EXPECT_EQ(Menu().Chart()->CustomAxis(3)->range(), QCPRange(100.0, 500.0));
             EXPECT_EQ(Graph().SpeedAxis.Minimum, 20.0);
             EXPECT_EQ(Graph().SpeedAxis.Maximum, 150.0);
             EXPECT_FALSE(Graph().SpeedAxis.Automatic);
             EXPECT_EQ(Menu().Chart()->Plot()->yAxis->range(), QCPRange(20.0, 150.0));
             // The chart record holds the margins too: the chart section of the settings file
             // does not overrule them.
             EXPECT_EQ(GlobalVariables->GraphModuleData.ChartMarginLeft, 8);
         }},
        {"chart look",
         {Advanced},
         [this](bool saved) {
             Keeper().Advanced.Texts[0].Visible = true;
             Keeper().Advanced.Texts[0].Lines = {saved ? QStringLiteral("Wet")
                                                       : QStringLiteral("Dry")};
             Graph().CursorStyles[1] = saved ? 7 : 2;
         },
         [this] {
             ASSERT_NE(Title(Menu()), nullptr);
             EXPECT_EQ(Title(Menu())->text(), QStringLiteral("Wet"));
             EXPECT_EQ(Graph().CursorStyles[1], 7);
         }},
        // An older chart section gives each map cursor its run's velocity colour: the one of
        // the file's channels, loaded with it.
        {"map cursors of an older file",
         {ChannelAxis, Advanced},
         [&velocity](bool saved) { velocity.SetRunColour(1, saved ? 0x00FF00 : 0x0000FF); },
         [this, &velocity] {
             EXPECT_EQ(velocity.GetRunColour(1), 0x00FF00u);
             EXPECT_EQ(Graph().CursorColours[1], 0x00FF00u);
         },
         {4, 2, 2, 14, 3, 1}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        OpenGraph();
        c.Set(true);
        const QString path = FDir.filePath(QStringLiteral("saved.hcf"));
        QString message;
        ASSERT_TRUE(Files().Save(path, c.Sections, message)) << message.toStdString();
        std::optional<QStringList> saved = ReadConfigLines(path);
        ASSERT_TRUE(saved.has_value());
        saved->first() = ConfigHeaderLine(c.Versions);
        c.Set(false);
        Menu().Close();
        Settle();
        ASSERT_TRUE(QFileInfo::exists(GraphSettingsFilePath()));

        EXPECT_TRUE(Apply(*saved).isEmpty());
        ASSERT_NE(FMain.Services().Graph.Menu, nullptr);
        c.Expect();
        Menu().Close();
        Settle();
    }
}

// Without a graph settings file the graph opens on its built-in settings and closing it writes
// them: the chart zooms at once, split information is off and every run's map cursor is a
// diagonal cross.
TEST_F(GraphSectionsUi, AFirstStartShowsAndSavesTheBuiltInSettings)
{
    OpenGraph();
    const TChartMouse *mouse = TChartMouse::Of(*Menu().Chart()->Plot());
    ASSERT_NE(mouse, nullptr);
    EXPECT_FALSE(mouse->Settings().Animated);
    EXPECT_EQ(mouse->Settings().AnimationSteps, 5);
    EXPECT_FALSE(Menu()
                     .Commands()
                     ->findChild<QAction *>(QStringLiteral("SplitInfoOnChart_Item"))
                     ->isChecked());
    for (int r = 1; r <= 4; ++r)
        EXPECT_EQ(Graph().CursorStyles[size_t(r)], 5) << "run " << r;

    Menu().Close();
    Settle();
    const std::optional<QStringList> saved = ReadConfigLines(GraphSettingsFilePath());
    ASSERT_TRUE(saved.has_value());
    for (const char *record :
         {"Chart - {3 3 3 3 0 0 0}", "Zoom - {-1 0 5 16 0 0 clBlue 0 -1 1 1 clWhite}",
          "Cursor Position Style - {5 5 5 5}"})
        EXPECT_TRUE(saved->contains(QLatin1String(record))) << record;
}

// Without a main run every channel info is hidden, as no channel has samples: writing that
// back would hide the user's channels for the next run, and the settings file would keep it.
TEST_F(GraphSectionsUi, ClosingOrSavingWithoutAMainRunKeepsTheShownChannels)
{
    const QString path = FDir.filePath(QStringLiteral("desk.hcf"));
    struct TCase {
        const char *Name;
        std::function<void()> Act;
    } const cases[] = {
        {"close", [this] { Menu().Close(); }},
        {"configuration save",
         [this, &path] {
             QString message;
             EXPECT_TRUE(Files().Save(path, {ChannelAxis}, message));
         }},
        {"channel set-up",
         [this] {
             ApplyChannelSetup(Graph(), ReadChannelSetup(Graph(), {0, 30}), '.');
         }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Shown after opening: a first open without a settings file hides all but velocity.
        OpenGraph();
        GlobalVariables->StandardChannel.Heading.SetVisible(1);
        ASSERT_FALSE(Graph().HasRun(1));
        c.Act();
        Settle();
        EXPECT_EQ(GlobalVariables->StandardChannel.Heading.Visible, 1);
        if (FMain.Services().Graph.Menu)
            Menu().Close();
        Settle();
    }

    Load(WriteRun("main.kvo", 200, 10.0, 60.0), 1);
    OpenGraph();
    ASSERT_TRUE(Graph().HasRun(1));
    EXPECT_TRUE(Graph().ChannelInfos[2].Visible);
}

TEST_F(GraphSectionsUi, ApplyingToAnOpenGraphChangesItsDisplayWithoutReadingTheRunAgain)
{
    Load(WriteRun("main.kvo", 200, 10.0, 60.0), 1);
    OpenGraph();
    const TRunData *run = Graph().Run(1);
    const TTraceValues time = run->TimeValues;
    const int graphs = Menu().Chart()->Plot()->graphCount();
    ASSERT_FALSE(Graph().ChannelInfos[2].Visible);
    const Qt::Orientations zoom = Menu().Chart()->Plot()->axisRect()->rangeZoom();

    const QStringList messages = Apply({
        ConfigHeaderLine(),
        QStringLiteral("[Sections Saved]"),
        ChannelAxis,
        Advanced,
        QString(),
        QStringLiteral("[Channel / Axis]"),
        QStringLiteral("Heading - {-1 2 0 clRed clRed clRed clRed}"),
        QString(),
        QStringLiteral("[Advanced Graph]"),
        // A zoom direction outside our table is ignored; the rest of the record applies.
        QStringLiteral("Zoom - {-1 0 5 16 9 0 clRed 0 -1 1 1 clWhite}"),
        QStringLiteral("Chart Title - {-1 0 2 0 0 0 clWhite 0 2 0 clBlue 8 clSilver 0 0 0 "
                       "clWhite clYellow clWhite (Brake test) (Arial)}"),
        QStringLiteral("Cursor Position Style - {7 7 7 7}"),
    });
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Graph().Run(1), run);
    EXPECT_EQ(Graph().Run(1)->TimeValues.Owner(), time.Owner());
    EXPECT_TRUE(Graph().ChannelInfos[2].Visible);
    EXPECT_GT(Menu().Chart()->Plot()->graphCount(), graphs);
    ASSERT_NE(Title(Menu()), nullptr);
    EXPECT_EQ(Title(Menu())->text(), QStringLiteral("Brake test"));
    EXPECT_EQ(Menu().Chart()->Plot()->axisRect()->rangeZoom(), zoom);
    EXPECT_EQ(Menu().Chart()->Plot()->selectionRect()->pen().color(), QColor(Qt::red));
    EXPECT_EQ(Graph().CursorStyles[1], 7);
}

// An open graph rebuilt from a file shows its runs as a fresh open would: the range an
// automatic axis was saved with belongs to whatever run was shown then.
TEST_F(GraphSectionsUi, ApplyingToAnOpenGraphFitsItsAutomaticAxesToTheRuns)
{
    std::vector<TLine> lines = SteadyLines(200, 10.0, 60.0);
    for (size_t i = 0; i < lines.size(); ++i)
        lines[i].Height = 300.0 + 50.0 * double(i) / double(lines.size() - 1);
    const QString main = FDir.filePath(QStringLiteral("hill.kvo"));
    {
        QFile file(main);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(KvoText(lines, 10.0));
    }
    Load(main, 1);
    OpenGraph();
    Menu().ShowChannel(3, true);
    ASSERT_EQ(Graph().ChannelInfos[3].AxisIndex, 3);
    ASSERT_TRUE(Graph().ChannelInfos[3].AxisAutomatic);

    // The height channel as it stands; only its axis's saved range differs.
    Apply({ConfigHeaderLine(), QStringLiteral("[Sections Saved]"), ChannelAxis, QString(),
           QStringLiteral("[Channel / Axis]"),
           QStringLiteral("Extra Axis 3 - {120 100 0 0 0 -1 -1 (Height (m))}"),
           QStringLiteral("Height - {-1 3 0 clRed clRed clRed clRed}"), QString()});
    const TGraphChannelInfo &axis = Graph().ChannelInfos[3];
    ASSERT_TRUE(axis.AxisAutomatic);
    EXPECT_LE(axis.AxisMinimum, 300.0);
    EXPECT_GE(axis.AxisMaximum, 350.0);
    const QCPRange shown = Menu().Chart()->CustomAxis(3)->range();
    EXPECT_LE(shown.lower, 300.0);
    EXPECT_GE(shown.upper, 350.0);
}

// A file that puts a custom axis on the other side moves it on an open graph, with the trace
// drawn on it.
TEST_F(GraphSectionsUi, ApplyingToAnOpenGraphPutsACustomAxisOnItsSide)
{
    Load(WriteRun("main.kvo", 200, 10.0, 60.0), 1);
    OpenGraph();
    Menu().ShowChannel(3, true); // height, on its own axis
    ASSERT_EQ(Graph().ChannelInfos[3].AxisIndex, 3);
    ASSERT_EQ(Menu().Chart()->CustomAxis(3)->axisType(), QCPAxis::atLeft);

    for (const bool otherSide : {true, false}) {
        SCOPED_TRACE(otherSide ? "to the right" : "back to the left");
        Apply({ConfigHeaderLine(), QStringLiteral("[Sections Saved]"), ChannelAxis, QString(),
               QStringLiteral("[Channel / Axis]"),
               QStringLiteral("Extra Axis 3 - {400 0 %1 0 0 -1 -1 (Height (m))}")
                   .arg(otherSide ? -1 : 0),
               QStringLiteral("Height - {-1 3 0 clRed clRed clRed clRed}"), QString()});
        ASSERT_EQ(Graph().ChannelInfos[3].AxisOtherSide, otherSide);
        QCPAxis *axis = Menu().Chart()->CustomAxis(3);
        EXPECT_EQ(axis->axisType(), otherSide ? QCPAxis::atRight : QCPAxis::atLeft);
        EXPECT_TRUE(axis->visible());
        QCustomPlot *plot = Menu().Chart()->Plot();
        int traces = 0;
        for (int i = 0; i < plot->graphCount(); ++i)
            traces +=
                plot->graph(i)->valueAxis() == axis && plot->graph(i)->dataCount() > 0 ? 1 : 0;
        EXPECT_EQ(traces, 1);
    }
}

// The chart's colour chosen in Chart Set-up is the one a saved file keeps, and so the one the
// graph shows when it opens again.
TEST_F(GraphSectionsUi, TheChartSetUpsBackgroundIsWrittenInThePanelRecord)
{
    Load(WriteRun("main.kvo", 200, 10.0, 60.0), 1);
    OpenGraph();
    ChartSetup([](QColorDialog &colours) { colours.setCurrentColor(Qt::red); });
    EXPECT_EQ(ChartColour(), QColor(Qt::red));
    EXPECT_TRUE(PanelRecordSaved().startsWith(QLatin1String("Panel - {clRed ")))
        << PanelRecordSaved().toStdString();

    Menu().Close();
    Settle();
    OpenGraph();
    EXPECT_EQ(ChartColour(), QColor(Qt::red));
}

// A chart coloured by a file shows that colour in Chart Set-up, and OK without a change keeps
// it, on the chart and in the next file saved.
TEST_F(GraphSectionsUi, TheChartSetUpsOkWithoutChangesKeepsAFileLoadedPanelColour)
{
    Load(WriteRun("main.kvo", 200, 10.0, 60.0), 1);
    OpenGraph();
    Apply({ConfigHeaderLine(), QStringLiteral("[Sections Saved]"), Advanced, QString(),
           QStringLiteral("[Advanced Graph]"),
           QStringLiteral("Panel - {$00C0FFFF 0 0 0 2 1 0 0 clWhite clYellow}"), QString()});
    const QColor lightYellow(255, 255, 192);
    ASSERT_EQ(ChartColour(), lightYellow);

    QColor offered;
    ChartSetup([&offered](QColorDialog &colours) { offered = colours.currentColor(); });
    EXPECT_EQ(offered, lightYellow);
    EXPECT_EQ(ChartColour(), lightYellow);
    EXPECT_TRUE(PanelRecordSaved().startsWith(QLatin1String("Panel - {$00C0FFFF ")))
        << PanelRecordSaved().toStdString();
}

TEST_F(GraphSectionsUi, ASpeedSmoothingFromAFileReachesEveryRun)
{
    // Each run was last smoothed with 0; the file asks for 1, which no run has had.
    Load(WriteZigzagRun("main.kvo", 200, 50.0), 1);
    OpenGraph();
    Load(WriteZigzagRun("compare.kvo", 200, 80.0), 2);
    ASSERT_TRUE(Graph().HasRun(2));
    ASSERT_EQ(Graph().SpeedSmoothing, 0);

    Apply({ConfigHeaderLine(), QStringLiteral("[Sections Saved]"), ChannelAxis, QString(),
           QStringLiteral("[Channel / Axis]"),
           QStringLiteral("Velocity - {-1 -1 1 clRed clRed clRed clRed}"), QString()});
    ASSERT_EQ(Graph().SpeedSmoothing, 1);
    // Sample 50 and its two neighbours: base, base + 10, base + 10 (the grid cuts to two
    // decimals).
    for (const auto &[run, base, cell] :
         {std::tuple{1, 50.0, "56.66"}, std::tuple{2, 80.0, "86.66"}}) {
        EXPECT_NEAR(Graph().Run(run)->Speed(50), base + 20.0 / 3, 1e-9) << "run " << run;
        Menu().Chart()->MoveCursor(Graph().TraceXAt(1, 50));
        EXPECT_EQ(Menu().Grid()->Cell(run + 1, Graph().SpeedGridRow), QLatin1String(cell))
            << "run " << run;
    }
}

// The speed record of a file hides or colours the map's tracks as it does the speed trace,
// at once: the map took it only at its next redraw.
TEST_F(GraphSectionsUi, AFilesSpeedRecordReachesTheMapsTracks)
{
    Load(WriteRun("main.kvo", 200, 10.0, 60.0), 1);
    OpenGraph();
    QCustomPlot *map = Menu().Circuit()->Plot();
    auto shown = [this] { return ShownTrackColours(); };
    const struct {
        const char *Record;
        std::string Shown;
    } files[] = {
        {"Velocity - {0 -1 0 clFuchsia clRed clRed clRed}", ""},
        {"Velocity - {-1 -1 0 clFuchsia clRed clRed clRed}", "#ff00ff"},
        {"Velocity - {-1 -1 0 clLime clRed clRed clRed}", "#00ff00"},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.Record);
        Apply({ConfigHeaderLine(), QStringLiteral("[Sections Saved]"), ChannelAxis, QString(),
               QStringLiteral("[Channel / Axis]"), QLatin1String(f.Record), QString()});
        EXPECT_EQ(shown(), f.Shown);
        Key(map, Qt::Key_F);
        EXPECT_EQ(shown(), f.Shown) << "the map's own redraw shows another picture";
    }
}

// A channel a file switches on while only selected channels are shown gets a grid row of its
// own, and every row keeps its label over its own values.
TEST_F(GraphSectionsUi, AChannelAFileShowsGetsItsGridRowWhileOnlySelectedAreShown)
{
    Load(WriteRun("main.kvo", 200, 10.0, 60.0), 1);
    OpenGraph();
    QAction *selected =
        Menu().Commands()->findChild<QAction *>(QStringLiteral("ShowSelected_Item"));
    ASSERT_TRUE(selected);
    selected->trigger();
    ASSERT_TRUE(GlobalVariables->GraphModuleData.ShowSelectedOnly);
    ASSERT_EQ(Graph().ChannelInfos[2].GridRow, -1);

    Apply({ConfigHeaderLine(), QStringLiteral("[Sections Saved]"), ChannelAxis, QString(),
           QStringLiteral("[Channel / Axis]"),
           QStringLiteral("Heading - {-1 2 0 clRed clRed clRed clRed}"), QString()});
    ASSERT_TRUE(Graph().ChannelInfos[2].Visible);
    ASSERT_EQ(Graph().ChannelInfos[2].GridRow, 4);
    EXPECT_FALSE(Menu().Grid()->Grid()->isRowHidden(4));
    EXPECT_EQ(Menu().Grid()->Cell(1, 4), QStringLiteral("Heading (Degrees)"));
    // No row below the shown channels holds a label.
    for (int row = 5; row < Menu().Grid()->Grid()->rowCount(); ++row)
        if (Menu().Grid()->Grid()->isRowHidden(row))
            continue;
        else
            EXPECT_TRUE(Graph().ChannelInfos.end() !=
                        std::find_if(Graph().ChannelInfos.begin(), Graph().ChannelInfos.end(),
                                     [row](const auto &ci) { return ci.GridRow == row; }))
                << "row " << row << " shown with no channel";
}

TEST_F(GraphSectionsUi, AMissingRunFileIsNamedAndTheOtherRunsAreRestored)
{
    const QString main = WriteRun("main.kvo", 200, 10.0, 60.0);
    const QString gone = FDir.filePath(QStringLiteral("gone.kvo"));
    const QString compare = WriteRun("compare.kvo", 150, 10.0, 50.0);
    const QStringList messages = Apply({
        ConfigHeaderLine(),
        QStringLiteral("[Sections Saved]"),
        Runs,
        QString(),
        QStringLiteral("[Graph Runs]"),
        QStringLiteral("1 - {") + main + QLatin1Char('}'),
        QStringLiteral("2 - {") + gone + QLatin1Char('}'),
        QStringLiteral("3 - {") + compare + QLatin1Char('}'),
    });
    EXPECT_TRUE(messages.isEmpty());
    ASSERT_NE(FMain.Services().Graph.Menu, nullptr);
    EXPECT_TRUE(Graph().HasRun(1));
    EXPECT_FALSE(Graph().HasRun(2));
    EXPECT_TRUE(Graph().HasRun(3));
    const QStringList warnings = FNotices.Texts(TRecordingNotifier::TKind::Warning);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().contains(gone));
    EXPECT_FALSE(warnings.first().contains(compare));
}

// A run in a folder whose path the file cannot hold would be saved as another name, reported
// as saved, and then "not found" at the next load: it is left out and named at the save, and
// the other runs are saved as ever.
TEST_F(GraphSectionsUi, ARunWhosePathTheFileCannotHoldIsLeftOutAndNamedAtTheSave)
{
    const QString folder = FDir.filePath(QStringLiteral("Měření"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString main = WriteRun("main.kvo", 200, 10.0, 60.0);
    const QString moved = folder + QStringLiteral("/brzdění.kvo");
    ASSERT_TRUE(QFile::rename(main, moved));
    const QString compare = WriteRun("compare.kvo", 150, 10.0, 50.0);
    Load(moved, 1);
    OpenGraph();
    Load(compare, 2);
    ASSERT_TRUE(Graph().HasRun(1));
    ASSERT_TRUE(Graph().HasRun(2));

    const QString path = FDir.filePath(QStringLiteral("runs.hcf"));
    QString message;
    ASSERT_TRUE(Files().Save(path, {Runs}, message)) << message.toStdString();
    const QStringList warnings = FNotices.Texts(TRecordingNotifier::TKind::Warning);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().startsWith(QStringLiteral("These run files were not saved")));
    EXPECT_TRUE(warnings.first().contains(moved));
    EXPECT_FALSE(warnings.first().contains(compare));
    const std::optional<QStringList> saved = ReadConfigLines(path);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->filter(QStringLiteral(" - {")),
              QStringList{QStringLiteral("2 - {") + compare + QLatin1Char('}')});
}

// A configuration file's main run abandoned once read (cancelled while its lines load) closes
// the graph that showed the previous main run; the runs listed after it go into the graph
// opened again, as when the main run's file is missing, and the emptied slot takes no name.
TEST_F(GraphSectionsUi, AnAbandonedMainRunFileClosesTheGraphAndTheOtherRunsAreRestored)
{
    Load(WriteRun("main.kvo", 200, 10.0, 60.0), 1);
    OpenGraph();
    ASSERT_TRUE(Graph().HasRun(1));
    const QPointer<TGraphChart> chart = Menu().Chart();
    const QString abandoned = WriteRun("abandoned.kvo", 3000, 10.0, 50.0, 200.0);
    const QString compare = WriteRun("compare.kvo", 150, 10.0, 50.0);
    QTimer cancel;
    CancelOnceTheOldRunIsFreed(cancel, 1);
    Apply({
        ConfigHeaderLine(),
        QStringLiteral("[Sections Saved]"),
        Runs,
        QString(),
        QStringLiteral("[Graph Runs]"),
        QStringLiteral("1 - {") + abandoned + QLatin1Char('}'),
        QStringLiteral("2 - {") + compare + QLatin1Char('}'),
    });
    cancel.stop();

    EXPECT_FALSE(chart) << "the graph that showed main.kvo is closed";
    ASSERT_NE(FMain.Services().Graph.Menu, nullptr);
    EXPECT_FALSE(Graph().HasRun(1));
    EXPECT_TRUE(Graph().HasRun(2));
    EXPECT_EQ(GlobalVariables->FileData.GetSampleCount(1), 0);
    QString name;
    GlobalVariables->FileData.GetFileName(1, name);
    EXPECT_TRUE(name.isEmpty()) << name.toStdString();
}

// Each graph section is refused by its own number of the header; the others still load.
TEST_F(GraphSectionsUi, ANewerFileIsRefusedSectionBySection)
{
    const QString main = WriteRun("main.kvo", 200, 10.0, 60.0);
    OpenGraph();
    GlobalVariables->GraphModuleData.ChartMarginLeft = 3;
    const QStringList body = {
        QStringLiteral("[Sections Saved]"),
        ChannelAxis,
        Advanced,
        Runs,
        QString(),
        QStringLiteral("[Channel / Axis]"),
        QStringLiteral("Chart - {9 3 3 3 0 0 -1}"),
        QString(),
        QStringLiteral("[Advanced Graph]"),
        QStringLiteral("Margin - {3 3 7 3}"),
        QString(),
        QStringLiteral("[Graph Runs]"),
        QStringLiteral("1 - {") + main + QLatin1Char('}'),
    };
    struct TCase {
        const char *Header;
        int Refused;
        int Margin; // the left margin after the load
    };
    for (const TCase &c : {TCase{"hcf 4.3.3.14.3.1", 1, 7}, TCase{"hcf 4.2.4.14.3.1", 1, 9},
                           TCase{"hcf 4.3.4.14.3.1", 2, 3}}) {
        SCOPED_TRACE(c.Header);
        GlobalVariables->GraphModuleData.ChartMarginLeft = 3;
        const QStringList messages = Apply(QStringList{QLatin1String(c.Header)} + body);
        EXPECT_EQ(messages.size(), c.Refused);
        for (const QString &m : messages)
            EXPECT_TRUE(m.contains(ConfigText("IDS_FORMAT_NOTRECOGNISED")));
        EXPECT_EQ(GlobalVariables->GraphModuleData.ChartMarginLeft, c.Margin);
        EXPECT_TRUE(Graph().HasRun(1)) << "the runs have no number of their own";
    }
}

// The decorated test file, applied through the configuration files as the dialog does, reaches
// the open chart's mouse and panel; the map keeps its own zoom, animated in five steps, both
// ways.
TEST_F(GraphSectionsUi, TheChartTakesTheFilesMouseAndTheMapKeepsItsOwnZoom)
{
    OpenGraph();
    const std::optional<QStringList> lines =
        ReadConfigLines(daxoTestData(QStringLiteral("graph/chart-decorations.hcf")));
    ASSERT_TRUE(lines.has_value());
    EXPECT_TRUE(Apply(*lines).isEmpty());
    const TChartMouse *chart = TChartMouse::Of(*Menu().Chart()->Plot());
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->Settings().ZoomButton, Qt::MiddleButton);
    EXPECT_EQ(chart->Settings().ScrollButton, Qt::LeftButton);
    EXPECT_EQ(chart->Settings().AnimationSteps, 4);
    EXPECT_EQ(chart->Settings().MinimumPixels, 40);
    EXPECT_NE(Menu().Chart()->Plot()->findChild<QCPLayerable *>(QStringLiteral("daxo-panel")),
              nullptr)
        << "the panel's frame is drawn";

    const TChartMouse *map = TChartMouse::Of(*Menu().Circuit()->Plot());
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->Settings().Animated);
    EXPECT_EQ(map->Settings().AnimationSteps, 5);
    EXPECT_EQ(map->Settings().ZoomDirections, Qt::Horizontal | Qt::Vertical);
    EXPECT_EQ(map->Settings().ZoomButton, Qt::LeftButton);
}

TEST_F(GraphSectionsUi, AFilesGraphTypeHoldsWhenTheGraphHasNoMainRunYet)
{
    OpenGraph();
    ASSERT_FALSE(Graph().HasRun(1));
    ASSERT_EQ(Graph().GraphType, 0);
    const QStringList messages = Apply({
        ConfigHeaderLine(),
        QStringLiteral("[Sections Saved]"),
        ChannelAxis,
        QString(),
        QStringLiteral("[Channel / Axis]"),
        QStringLiteral("Chart - {3 3 3 3 1 0 0}"),
    });
    EXPECT_TRUE(messages.isEmpty());
    Load(WriteRun("main.kvo", 200, 10.0, 60.0), 1);
    ASSERT_TRUE(Graph().HasRun(1));
    EXPECT_EQ(Graph().GraphType, 1) << "the file's speed against distance";
    Menu().Close();
    Settle();
    const std::optional<QStringList> saved = ReadConfigLines(GraphSettingsFilePath());
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->contains(QStringLiteral("Chart - {3 3 3 3 1 0 0}")))
        << saved->join('|').toStdString();
}

// A typed axis range is in the unit of the values it spans. Changed while the graph is open,
// the unit takes the range along; changed while it is closed, the settings file kept the old
// numbers, and 20-150 km/h came back as 20-150 mph (or 0-100 mph as 0-100 km/h, cutting the
// trace off). Automatic axes and ranges of channels no unit governs keep their numbers.
TEST_F(GraphSectionsUi, ATypedAxisRangeFollowsAUnitChangedWhileTheGraphIsClosed)
{
    const QString path = WriteRun("main.kvo", 200, 10.0, 60.0);
    constexpr int Distance = 16, Heading = 2;
    const struct {
        const char *Name;
        bool Speed; // else distance
        int Unit, Back;
        double Factor; // new number per old number
    } cases[] = {
        {"km/h to mph", true, SpeedMph, SpeedKmh, 1.0 / 1.609344},
        {"km/h to knots", true, SpeedKnots, SpeedKmh, 1.0 / 1.852},
        {"metres to feet", false, DistanceFeet, DistanceMetres, 1.0 / 0.3048},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        OpenGraph();
        Load(path, 1);
        Graph().SpeedAxis = TSpeedAxis{150.0, 20.0, false};
        TGraphChannelInfo &distance = Graph().ChannelInfos[Distance];
        distance.AxisAutomatic = false;
        distance.AxisMinimum = 100.0;
        distance.AxisMaximum = 500.0;
        TGraphChannelInfo &heading = Graph().ChannelInfos[Heading];
        heading.AxisAutomatic = false;
        heading.AxisMinimum = 0.0;
        heading.AxisMaximum = 360.0;
        Menu().Close();
        Settle();

        auto unit = [&](int u) {
            if (c.Speed)
                FMain->SetSpeedUnitFromMenu(u);
            else
                FMain->SetDistanceUnitFromMenu(u);
            Settle();
        };
        unit(c.Unit);
        OpenGraph();
        Load(path, 1);
        const TSpeedAxis speed = Graph().SpeedAxis;
        const TGraphChannelInfo shownDistance = Graph().ChannelInfos[Distance];
        const TGraphChannelInfo shownHeading = Graph().ChannelInfos[Heading];
        Menu().Close();
        Settle();
        unit(c.Back);

        const double speedFactor = c.Speed ? c.Factor : 1.0;
        const double distanceFactor = c.Speed ? 1.0 : c.Factor;
        EXPECT_FALSE(speed.Automatic);
        EXPECT_NEAR(speed.Minimum, 20.0 * speedFactor, 1e-9);
        EXPECT_NEAR(speed.Maximum, 150.0 * speedFactor, 1e-9);
        EXPECT_FALSE(shownDistance.AxisAutomatic);
        EXPECT_NEAR(shownDistance.AxisMinimum, 100.0 * distanceFactor, 1e-9);
        EXPECT_NEAR(shownDistance.AxisMaximum, 500.0 * distanceFactor, 1e-9);
        EXPECT_EQ(shownHeading.AxisMaximum, 360.0);

        // Changed back while closed: the numbers first typed.
        OpenGraph();
        Load(path, 1);
        EXPECT_NEAR(Graph().SpeedAxis.Maximum, 150.0, 1e-9);
        EXPECT_NEAR(Graph().ChannelInfos[Distance].AxisMaximum, 500.0, 1e-9);
        Menu().Close();
        Settle();
    }
}
