// The desktop section over a stand-in for the program's windows: what a saved desktop holds,
// what loading it opens and places, the two sources' default files, and the files it must
// refuse or stop at.
#include <gtest/gtest.h>

#include "config/ConfigFiles.h"
#include "config/ConfigFormat.h"
#include "config/desktop/Desktop.h"
#include "live/LiveWindowRecord.h"
#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <sys/stat.h>

#include <map>

namespace
{

// The windows as plain state; opening a window places it at a spot of its own choosing, as
// real windows do.
class TFakeWindows : public TDesktopWindows
{
public:
    // The current source. A save writes, and a load applies, the "DAXO Source" block when this is
    // true and the "File Source" block when it is false.
    bool LiveSource() const override { return Live; }
    // Edition 0 skips drift-window records, edition 1 keeps them, and edition 2 with no default
    // desktop opens only the graph chart.
    int Edition() const override { return EditionCode; }
    // With no screens known, stored places are used unchanged.
    TScreenAreas Screens() const override { return ScreenAreas; }
    QRect MainGeometry() const override { return Main; }
    // The arguments arrive as top, left, width, the order of a Main record, and the height is
    // never changed. For example, "Main - {30 40 900}" gives QRect(40, 30, 900, old height).
    void PlaceMain(int top, int left, int width) override
    {
        Main = QRect(left, top, width, Main.height());
    }
    std::optional<QRect> Geometry(TDesktopWindow w) const override
    {
        const auto it = Open_.find(w);
        if (it == Open_.end())
            return std::nullopt;
        return it->second;
    }
    bool IsOpen(TDesktopWindow w) const override { return Open_.count(w) != 0; }
    // Opening a window that is already open records nothing and keeps its frame.
    bool Open(TDesktopWindow w) override
    {
        // Lets a test hand the desktop a window it cannot open.
        if (w == TDesktopWindow::DriftResults && !DriftToolsBuilt)
            return false;
        if (!IsOpen(w)) {
            Opened << int(w);
            // Each newly opened window lands at (1,1) with size 50x50, which is how tests tell a
            // window that was moved but not resized.
            Open_[w] = QRect(1, 1, 50, 50);
            if (w == TDesktopWindow::GraphChart) {
                // The module comes with its grid and map.
                Open_[TDesktopWindow::GraphGrid] = QRect(2, 2, 50, 50);
                Open_[TDesktopWindow::GraphMap] = QRect(3, 3, 50, 50);
            }
        }
        return true;
    }
    void Place(TDesktopWindow w, const QRect &frame, bool resize) override
    {
        // operator[] adds an entry for a window not yet open. The size is kept unless resize is
        // set.
        QRect &r = Open_[w];
        r.moveTopLeft(frame.topLeft());
        if (resize)
            r.setSize(frame.size());
    }
    void CloseReportGenerator() override { Open_.erase(TDesktopWindow::RepGen); }
    bool LiveRegistry() const override { return true; }
    // Gives each live window as one layout line in this program's format.
    QStringList LiveLines() const override
    {
        QStringList lines;
        for (const TDAXOLiveData &r : LiveWindows)
            lines << WriteLayoutLine(r);
        return lines;
    }
    bool OpenLiveLine(const QString &line, int version, QString *error) override
    {
        // The line is parsed as the given file version. An error is passed back and stops the
        // load, while a result with neither an error nor a record is accepted and adds nothing.
        const TLayoutLineResult read = ReadLayoutLine(line, version);
        if (!read.Error.isEmpty()) {
            *error = read.Error;
            return false;
        }
        if (read.Record)
            LiveWindows << *read.Record;
        return true;
    }
    // Drops only the live windows and the three graph windows, leaving the rest open for the load
    // to place or close, and counts the call.
    void ClearForLoad() override
    {
        LiveWindows.clear();
        for (TDesktopWindow w :
             {TDesktopWindow::GraphChart, TDesktopWindow::GraphGrid, TDesktopWindow::GraphMap})
            Open_.erase(w);
        ++Clears;
    }
    // The markers 100 and 101 go into Opened among the window numbers, so tests see these calls in
    // order with the openings.
    void LiveDefaultLayout() override { Opened << 100; }
    void RunAccelTestPreset() override { Opened << 101; }
    // Records each call, so a load can be checked to report true before it starts and false after
    // it ends.
    void ReadingFile(bool reading) override { Reading << reading; }
    void DefaultDesktopRead() override { ++DefaultsRead; }

    bool Live = false;
    int EditionCode = 0;
    TScreenAreas ScreenAreas; // none known: every place is taken as stored
    bool DriftToolsBuilt = true;
    // x 10, y 20, width 800, height 120. A Main record writes this as top, left, width: "Main -
    // {20 10 800}".
    QRect Main{10, 20, 800, 120};
    // Open windows with their frames; a missing key means the window is closed.
    std::map<TDesktopWindow, QRect> Open_;
    QList<TDAXOLiveData> LiveWindows;
    QList<int> Opened;
    QList<bool> Reading;
    int Clears = 0;
    int DefaultsRead = 0;
};

// Starts from NewNumericalRecord and sets the fields a layout line must carry, offsetting the
// rectangle by channel so that no two records match.
TDAXOLiveData LiveRecord(uint8_t type, const QString &caption, int channel)
{
    TDAXOLiveData r = NewNumericalRecord();
    r.DisplayType = type;
    r.Caption = caption;
    r.Channel = channel;
    r.WindowRect = QRect(100 + channel, 200 + channel, 150, 90);
    r.BackgroundColour = 0x123456;
    r.BeepFlags = BeepAbove | BeepBetween;
    r.HighAlertOn = 1;
    r.HighValue = 88.5;
    return r;
}

// A live window of every type, one with a caption holding its own parentheses and a line
// graph with extra traces.
QList<TDAXOLiveData> EveryLiveType()
{
    QList<TDAXOLiveData> all;
    all << LiveRecord(DisplayNumerical, QStringLiteral("Speed (km/h)"), 4);
    // The line graph has two extra traces, one whose name holds parentheses, and an element count
    // other than the default.
    TDAXOLiveData graph = LiveRecord(DisplayLineGraph, QStringLiteral("Accel"), 8);
    graph.ExtraTraces = {{QStringLiteral("Lat acc"), 9}, {QStringLiteral("Height (m)"), 6}};
    graph.ElementCount = 500;
    all << graph << LiveRecord(DisplayLevelBar, QStringLiteral("Bar"), 5)
        << LiveRecord(DisplayMeter, QStringLiteral("Meter"), 7)
        << LiveRecord(DisplayCompass, QStringLiteral("Heading"), 5)
        << LiveRecord(DisplayText, QStringLiteral("Sats"), 0);
    return all;
}

// Compares the records pairwise in order with SameSettings. A size mismatch stops the check before
// any indexing.
void ExpectSameLiveWindows(const QList<TDAXOLiveData> &got, const QList<TDAXOLiveData> &want)
{
    ASSERT_EQ(got.size(), want.size());
    for (qsizetype i = 0; i < got.size(); ++i)
        EXPECT_TRUE(got[i].SameSettings(want[i]))
            << "live window " << i << " " << got[i].Caption.toStdString();
}

class DesktopTest : public ::testing::Test
{
protected:
    // The folder where TDesktop keeps its two default desktop files.
    QString Folder() const { return daxoTestHome() + QStringLiteral("/Default Settings"); }

    // A configuration file holding the section as the dialog writes it.
    QStringList SavedFile()
    {
        // The header, section list and heading are built by hand, so WriteSection's lines start at
        // index 5, where the tests look for them.
        QStringList lines{ConfigHeaderLine(), QStringLiteral("[Sections Saved]"),
                          QStringLiteral("Desktop Layout"), QString(), QStringLiteral("[Desktop]")};
        Desktop.WriteSection(lines);
        return lines;
    }

    // Each test starts with no default desktops.
    void SetUp() override { QDir(Folder()).removeRecursively(); }

    TFakeWindows Windows;
    // Declared after Windows, which it is given and uses.
    TDesktop Desktop{Windows, Folder()};
};

TEST_F(DesktopTest, AFileSourceDesktopComesBackWindowForWindow)
{
    Windows.EditionCode = 1; // the drift editions keep their windows too
    // None of these frames equals the (1,1,50,50) that a fresh open gives, so every restored frame
    // shows up.
    Windows.Open_ = {{TDesktopWindow::RepGen, QRect(5, 300, 640, 400)},
                     {TDesktopWindow::GraphChart, QRect(0, 150, 1000, 500)},
                     {TDesktopWindow::GraphGrid, QRect(0, 650, 400, 300)},
                     {TDesktopWindow::GraphMap, QRect(400, 650, 300, 300)},
                     {TDesktopWindow::DiskLogging, QRect(700, 40, 200, 100)},
                     {TDesktopWindow::DriftResults, QRect(20, 30, 100, 100)},
                     {TDesktopWindow::DriftMeter, QRect(40, 50, 120, 130)},
                     {TDesktopWindow::DriftG, QRect(60, 70, 140, 150)}};
    Windows.LiveWindows = EveryLiveType();
    const std::map<TDesktopWindow, QRect> before = Windows.Open_;
    const QStringList file = SavedFile();

    // RepGen's QRect(5, 300, 640, 400) is written as top, left, height, width: {300 5 400 640}.
    EXPECT_EQ(file.mid(5, 3), (QStringList{"File Source", "Main - {20 10 800}",
                                           "Report Generator - {300 5 400 640}"}));

    TFakeWindows fresh;
    fresh.EditionCode = 1;
    TDesktop loader(fresh, Folder());
    EXPECT_EQ(loader.ReadSection(file, 4, true, false), QString());
    // The record {20 10 800} restores the top-left (10,20) and the width.
    EXPECT_EQ(fresh.Main.topLeft(), QPoint(10, 20));
    EXPECT_EQ(fresh.Main.width(), 800);
    // The drift results window keeps its own size.
    std::map<TDesktopWindow, QRect> want = before;
    // The drift results and disk-logging windows are placed without resizing, so they keep the
    // 50x50 that opening gave them.
    want[TDesktopWindow::DriftResults] = QRect(20, 30, 50, 50);
    want[TDesktopWindow::DiskLogging] = QRect(700, 40, 50, 50); // moved, not sized
    // The grid and map end at their saved frames, not where opening the chart put them.
    for (const auto &[w, r] : want)
        EXPECT_EQ(fresh.Open_[w], r) << "window " << int(w);
    // The live windows are rebuilt through OpenLiveLine from the lines LiveLines wrote.
    ExpectSameLiveWindows(fresh.LiveWindows, EveryLiveType());
    // The load reports true before it starts and false after it ends.
    EXPECT_EQ(fresh.Reading, (QList<bool>{true, false}));
}

TEST_F(DesktopTest, EachSourceKeepsItsOwnDefaultDesktop)
{
    Windows.Live = true;
    Windows.LiveWindows = EveryLiveType();
    // The logger's default gets a disk-logging window at (300,400).
    Windows.Open_[TDesktopWindow::DiskLogging] = QRect(300, 400, 10, 10);
    QString error;
    ASSERT_TRUE(Desktop.SaveDefault(error)) << error.toStdString();

    Windows.Live = false;
    Windows.LiveWindows.clear();
    // The file source's default holds only the report generator.
    Windows.Open_ = {{TDesktopWindow::RepGen, QRect(7, 8, 300, 200)}};
    ASSERT_TRUE(Desktop.SaveDefault(error));

    // DefaultFile(true) is the logger's file. It is a full configuration file holding only the
    // desktop section, with its block tagged "DAXO Source".
    const QStringList logger = *ReadConfigLines(Desktop.DefaultFile(true));
    EXPECT_EQ(logger.mid(0, 6), (QStringList{ConfigHeaderLine(), "[Sections Saved]",
                                             "Desktop Layout", "", "[Desktop]", "DAXO Source"}));

    TFakeWindows back;
    back.Live = true;
    TDesktop loader(back, Folder());
    loader.LoadDefault();
    ExpectSameLiveWindows(back.LiveWindows, EveryLiveType());
    EXPECT_EQ(back.Open_[TDesktopWindow::DiskLogging].topLeft(), QPoint(300, 400));
    // The logger block has no report generator record, so the load leaves that window closed.
    EXPECT_FALSE(back.IsOpen(TDesktopWindow::RepGen)); // closed when the block has none
    EXPECT_EQ(back.DefaultsRead, 1);

    back.Live = false;
    // Switching source and loading again clears the live windows and brings back the file source's
    // report generator at its saved frame.
    loader.LoadDefault();
    EXPECT_TRUE(back.LiveWindows.isEmpty());
    EXPECT_EQ(back.Open_[TDesktopWindow::RepGen], QRect(7, 8, 300, 200));
}

TEST_F(DesktopTest, ASavedFileCarriesTheOtherSourceAndLoadingPutsItBack)
{
    // The logger's desktop sits in its default file; the user saves while on files.
    Windows.Live = true;
    Windows.LiveWindows = EveryLiveType();
    QString error;
    ASSERT_TRUE(Desktop.SaveDefault(error));
    const QStringList loggerDefault = *ReadConfigLines(Desktop.DefaultFile(true));
    Windows.Live = false;
    Windows.LiveWindows.clear();
    const QStringList file = SavedFile();
    // The other source's block follows the current source's block in the saved file.
    const qsizetype other = file.indexOf(QStringLiteral("DAXO Source"));
    ASSERT_GT(other, file.indexOf(QStringLiteral("File Source")));
    // That block is the logger's default file from its "DAXO Source" line on, line for line.
    EXPECT_EQ(file.mid(other), loggerDefault.mid(5));

    // Loading on another machine: the logger block becomes that source's default desktop.
    QFile::remove(Desktop.DefaultFile(true));
    // Reading the file rewrites the other source's default file from its block unchanged, while
    // applying only the current source's block.
    EXPECT_EQ(Desktop.ReadSection(file, 4, true, false), QString());
    EXPECT_EQ(*ReadConfigLines(Desktop.DefaultFile(true)), loggerDefault);
    EXPECT_TRUE(Windows.LiveWindows.isEmpty()); // only the current block is applied
}

// An older file's other block keeps its lines as they are, fewer values than this program
// writes; its source's default desktop must still read them as that older format, and a file
// saved from there must hold them in the format its header gives.
TEST_F(DesktopTest, AnOlderFilesOtherSourceStillLoadsFromItsDefaultDesktop)
{
    struct TCase {
        int Version;
        const char *Line;
    };
    // Each line is a live record as an older file version wrote it, with fewer values than
    // WriteLayoutLine writes now.
    const TCase cases[] = {
        // no background colour
        {2, "Live Data - {100 200 90 150 (Speed) 4 0 250 0 100 0 -1 1025 clLime 0 clGreen 100 0 "
            "clRed 0 0}"},
        // no beep flags
        {3, "Live Data - {100 200 90 150 (Speed) 4 0 250 0 100 0 -1 1025 clLime clBlack 0 "
            "clGreen 100 0 clRed 0 0}"},
        // the extra traces follow the smoothing
        {3, "Live Data - {100 200 90 150 (Accel) 8 1 250 0 100 0 -1 1025 clLime clBlack 0 "
            "clGreen 100 0 clRed 0 0 (Lat acc) 9}"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Line);
        // Reading the line at its own version gives the record the default desktop must reproduce.
        const std::optional<TDAXOLiveData> want = ReadLayoutLine(c.Line, c.Version).Record;
        ASSERT_TRUE(want);
        const QStringList file = {QStringLiteral("hcf %1.2.3.14.3.1").arg(c.Version),
                                  "[Sections Saved]",
                                  "Desktop Layout",
                                  "",
                                  "[Desktop]",
                                  "File Source",
                                  "Main - {1 2 300}",
                                  "DAXO Source",
                                  "Main - {3 4 500}",
                                  c.Line};
        TFakeWindows windows;
        TDesktop desktop(windows, Folder());
        // Read as version c.Version, the "DAXO Source" block becomes the logger's default, which
        // must still be read in that older format.
        EXPECT_EQ(desktop.ReadSection(file, c.Version, true, false), QString());

        windows.Live = true;
        desktop.LoadDefault();
        ASSERT_EQ(windows.LiveWindows.size(), 1);
        EXPECT_TRUE(windows.LiveWindows[0].SameSettings(*want));
        // The logger block's Main record {3 4 500} puts the main window at left 4, top 3.
        EXPECT_EQ(windows.Main.topLeft(), QPoint(4, 3));

        // Back on files the user saves a desktop of his own, which carries that block under
        // this program's format; loaded later, the logger's windows still come back.
        windows.Live = false;
        QStringList saved{ConfigHeaderLine(), QStringLiteral("[Sections Saved]"),
                          QStringLiteral("Desktop Layout"), QString(), QStringLiteral("[Desktop]")};
        // The header states this program's version, so the logger block must be written out in the
        // current format, not copied in the old one.
        desktop.WriteSection(saved);
        QFile::remove(desktop.DefaultFile(true));
        // Removing the default first shows that reading the new file recreates it from the
        // rewritten block.
        EXPECT_EQ(desktop.ReadSection(saved, DesktopWrittenVersion, true, false), QString());
        windows.Live = true;
        windows.LiveWindows.clear();
        desktop.LoadDefault();
        ASSERT_EQ(windows.LiveWindows.size(), 1);
        EXPECT_TRUE(windows.LiveWindows[0].SameSettings(*want));
    }
}

// A window's range and alert levels are typed in the unit its values are shown in. Both default
// desktops (the logger's while the user is on files, and the other way round) must still mean
// the same speeds and heights after the unit changes, also when a file is of an older format.
TEST_F(DesktopTest, LiveWindowsInTheDefaultDesktopsKeepTheirMeaningAcrossAUnitChange)
{
    // Values start in km/h and metres. mphFeet changes both speed and distance, and knotsMetres
    // changes only speed.
    TUnitsOfMeasurement kmhMetres, mphFeet, knotsMetres;
    mphFeet.SetSpeedUnit(SpeedMph);
    mphFeet.SetDistanceUnit(DistanceFeet);
    knotsMetres.SetSpeedUnit(SpeedKnots);
    // Each window sets its range and both alert levels, with BeepFlags zeroed.
    auto window = [](uint8_t type, int channel, double min, double max, double low, double high) {
        TDAXOLiveData r = LiveRecord(type, QStringLiteral("w%1").arg(channel), channel);
        r.RangeMin = min;
        r.RangeMax = max;
        r.LowAlertOn = 1;
        r.LowValue = low;
        r.HighValue = high;
        r.BeepFlags = 0;
        return r;
    };
    struct TCase {
        const char *Name;
        TUnitsOfMeasurement To;
        TDAXOLiveData Window;
        // Worked values: 200 km/h / 1.609344 = 124.274238 mph, 37.04 km/h / 1.852 = 20 knots,
        // 304.8 m / 0.3048 = 1000 ft, and 16.09344 km/h = 10 mph.
        double Min, Max, Low, High; // by hand, in the new units
    } const cases[] = {
        {"speed in mph", mphFeet, window(DisplayMeter, 4, 0, 200, 30, 120), 0, 124.274238,
         18.641136, 74.564543},
        {"speed in knots", knotsMetres, window(DisplayLevelBar, 4, 0, 185.2, 37.04, 92.6), 0, 100,
         20, 50},
        {"vertical velocity in mph", mphFeet,
         window(DisplayNumerical, 7, -16.09344, 16.09344, 0, 8.04672), -10, 10, 0, 5},
        {"height in feet", mphFeet, window(DisplayLineGraph, 6, 0, 304.8, 30.48, 152.4), 0, 1000,
         100, 500},
        {"distance in feet", mphFeet, window(DisplayNumerical, 102, 0, 3048, 0, 1524), 0, 10000, 0,
         5000},
        {"heading, no unit", mphFeet, window(DisplayCompass, 5, 0, 360, 90, 270), 0, 360, 90, 270},
        {"height with knots and metres", knotsMetres, window(DisplayMeter, 6, 0, 500, 10, 400), 0,
         500, 10, 400},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case runs once with both defaults in the current format, and once with the logger's
        // default replaced by a version-3 file.
        for (int version : {DesktopWrittenVersion, 3}) {
            SCOPED_TRACE(version);
            // A fresh folder and fresh windows for each run, so no default is converted twice.
            QDir(Folder()).removeRecursively();
            TFakeWindows windows;
            TDesktop desktop(windows, Folder());
            QString error;
            // The same window is saved into both defaults, the logger's first and then the file
            // source's.
            for (bool live : {true, false}) {
                windows.Live = live;
                windows.LiveWindows = {c.Window};
                ASSERT_TRUE(desktop.SaveDefault(error));
            }
            if (version == 3) {
                // The logger's desktop as an older file left it: no beep flags.
                QString line = WriteLayoutLine(c.Window);
                // The written line must end in three zeros. Chopping the seven characters " 0 0
                // 0}" and closing the brace again drops those three values.
                ASSERT_TRUE(line.endsWith(QLatin1String(" 0 0 0}")));
                line.chop(7);
                line += QLatin1Char('}');
                // Passing 3 gives the default file a version-3 header, so the shortened line is
                // read in that format.
                ASSERT_TRUE(WriteConfigLines(
                    desktop.DefaultFile(true),
                    DefaultDesktopFileLines(
                        {QStringLiteral("DAXO Source"), QStringLiteral("Main - {1 2 300}"), line},
                        3)));
            }
            // Rewrites the values in both default files from the first unit set to the second, and
            // the loads below show the result.
            desktop.ConvertDefaultUnits(kmhMetres, c.To);
            for (bool live : {true, false}) {
                SCOPED_TRACE(live ? "logger" : "files");
                windows.Live = live;
                windows.LiveWindows.clear();
                desktop.LoadDefault();
                ASSERT_EQ(windows.LiveWindows.size(), 1);
                const TDAXOLiveData &got = windows.LiveWindows[0];
                // A tolerance of 1e-5 covers the rounding of the worked values.
                EXPECT_NEAR(got.RangeMin, c.Min, 1e-5);
                EXPECT_NEAR(got.RangeMax, c.Max, 1e-5);
                EXPECT_NEAR(got.LowValue, c.Low, 1e-5);
                EXPECT_NEAR(got.HighValue, c.High, 1e-5);
                // The original four values are put back so that SameSettings shows nothing else
                // changed.
                TDAXOLiveData rest = got;
                rest.RangeMin = c.Window.RangeMin;
                rest.RangeMax = c.Window.RangeMax;
                rest.LowValue = c.Window.LowValue;
                rest.HighValue = c.Window.HighValue;
                EXPECT_TRUE(rest.SameSettings(c.Window));
            }
        }
    }
}

TEST_F(DesktopTest, AFileWithoutTheOtherSourceLeavesItsDefaultDesktopAlone)
{
    Windows.Live = true;
    Windows.LiveWindows = EveryLiveType();
    QString error;
    ASSERT_TRUE(Desktop.SaveDefault(error));
    QFile f(Desktop.DefaultFile(true));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The logger default's bytes are kept for comparison after the read.
    const QByteArray kept = f.readAll();
    f.close();

    Windows.Live = false;
    const QStringList fileOnly = {ConfigHeaderLine(), "[Sections Saved]", "Desktop Layout",  "",
                                  "[Desktop]",        "File Source",      "Main - {1 2 300}"};
    EXPECT_EQ(Desktop.ReadSection(fileOnly, 4, true, false), QString());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file has no "DAXO Source" block, so the logger default keeps every byte.
    EXPECT_EQ(f.readAll(), kept);
    // The record {1 2 300} means top 1, left 2.
    EXPECT_EQ(Windows.Main.topLeft(), QPoint(2, 1));
}

TEST_F(DesktopTest, TheGraphBelongsToTheFileSourceOnly)
{
    Windows.Live = true;
    Windows.Open_ = {{TDesktopWindow::GraphChart, QRect(0, 0, 10, 10)},
                     {TDesktopWindow::GraphGrid, QRect(0, 0, 10, 10)}};
    // DesktopBlock builds the current source's block. With the logger on, no graph record is
    // written even though graph windows are open.
    const QStringList block = DesktopBlock(Windows);
    EXPECT_FALSE(block.join(QLatin1Char('\n')).contains(QLatin1String("Graph")));

    // The same records in a file block open the graph; only the chart opens it.
    TFakeWindows files;
    TDesktop loader(files, Folder());
    const QStringList grid = {"hcf 4.2.3.14.3.1", "", "[Desktop]", "File Source",
                              "Graph Grid - {5 6 70 80}"};
    // A grid record alone only places a window that is already open, and nothing here opens the
    // grid.
    loader.ReadSection(grid, 4, false, false);
    EXPECT_FALSE(files.IsOpen(TDesktopWindow::GraphGrid));
    const QStringList chart = {
        "hcf 4.2.3.14.3.1",        "", "[Desktop]", "File Source", "Graph Chart - {1 2 30 40}",
        "Graph Grid - {5 6 70 80}"};
    // The chart record opens the chart, which brings the grid with it, so the grid record then
    // places the grid.
    loader.ReadSection(chart, 4, false, false);
    // {1 2 30 40} is read as top, left, height, width.
    EXPECT_EQ(files.Open_[TDesktopWindow::GraphChart], QRect(2, 1, 40, 30));
    EXPECT_EQ(files.Open_[TDesktopWindow::GraphGrid], QRect(6, 5, 80, 70));
}

TEST_F(DesktopTest, TheReportGeneratorStaysOpenOnlyWhenAskedTo)
{
    const QStringList noRepGen = {"hcf 4.2.3.14.3.1", "", "[Desktop]", "File Source",
                                  "Main - {1 2 300}"};
    struct TCase {
        bool KeepRepGen;
        bool StaysOpen;
    };
    // KeepRepGen decides whether a report generator open before the load survives a block that has
    // no record for it.
    for (const TCase c : {TCase{false, false}, TCase{true, true}}) {
        TFakeWindows w;
        w.Open_[TDesktopWindow::RepGen] = QRect(1, 1, 5, 5);
        TDesktop(w, Folder()).ReadSection(noRepGen, 4, false, c.KeepRepGen);
        EXPECT_EQ(w.IsOpen(TDesktopWindow::RepGen), c.StaysOpen) << c.KeepRepGen;
    }
}

TEST_F(DesktopTest, PlacesOfZeroAndOtherEditionsRecordsMoveNothing)
{
    const QStringList file = {
        "hcf 4.2.3.14.3.1",         "", "[Desktop]", "File Source", "Disk Logging - {0 0}",
        "Drift Meter - {5 6 70 80}"};
    // Disk logging opens, but the zero place leaves it where opening put it. Edition 0 skips the
    // drift record.
    Desktop.ReadSection(file, 4, false, false);
    EXPECT_EQ(Windows.Open_[TDesktopWindow::DiskLogging], QRect(1, 1, 50, 50)); // opened only
    EXPECT_FALSE(Windows.IsOpen(TDesktopWindow::DriftMeter)); // not a drift edition
}

TEST_F(DesktopTest, ARecordThatDoesNotReadStopsTheLoadThere)
{
    struct TCase {
        const char *Line;
        const char *Message;
    };
    // A letter where a number belongs, a Main record one value short so that "}" is read as a
    // value, and a caption whose parenthesis never closes.
    const TCase cases[] = {
        {"Report Generator - {300 5 x 640}", "Invalid value 'x' in the Report Generator record"},
        {"Main - {1 2}", "Invalid value '}' in the Main record"},
        {"Live Data - {10 20 30 40 (unclosed 4 0 250 0 100 0 -1 1025 clLime clBlack 0 clGreen 100 "
         "0 clRed 0 0 0 0 0}",
         nullptr},
    };
    for (const TCase &c : cases) {
        TFakeWindows w;
        const QStringList file = {
            "hcf 4.2.3.14.3.1",      "", "[Desktop]", "File Source", "Main - {1 2 300}", c.Line,
            "Disk Logging - {40 50}"};
        const QString message = TDesktop(w, Folder()).ReadSection(file, 4, false, false);
        if (c.Message)
            EXPECT_EQ(message, QString::fromUtf8(c.Message));
        else
            EXPECT_FALSE(message.isEmpty()) << c.Line;
        // Records before the bad one were applied, and those after it were not.
        EXPECT_EQ(w.Main.topLeft(), QPoint(2, 1)) << c.Line;           // applied before
        EXPECT_FALSE(w.IsOpen(TDesktopWindow::DiskLogging)) << c.Line; // never reached
    }
}

// The main window is drawn in its desktop place before the desktop's other windows open: only
// the current source's Main record is applied, nothing is opened, closed or read for them.
TEST_F(DesktopTest, TheMainWindowAloneTakesItsPlaceFromTheDefaultDesktop)
{
    struct TCase {
        const char *Name;
        bool LiveDefaultOnly;
        QStringList Block;
        int Version;
        bool Placed;
    };
    // Besides Main, these records must not be applied by placing the main window.
    const QStringList good{"File Source", "Main - {30 40 900}",
                           "Report Generator - {300 5 400 640}", "Disk Logging - {40 50}"};
    const TCase cases[] = {
        {"the file source's desktop", false, good, 4, true},
        {"only the logger's desktop", true, {"DAXO Source", "Main - {30 40 900}"}, 4, false},
        {"no default desktop", false, {}, 4, false},
        {"a Main record that does not read", false, {"File Source", "Main - {30 40}"}, 4, false},
        {"a desktop from a newer program", false, good, DesktopRefusedFrom, false},
    };
    for (const TCase &c : cases) {
        QDir(Folder()).removeRecursively();
        TFakeWindows w;
        TDesktop desktop(w, Folder());
        // An empty Block means no default file is written at all.
        if (!c.Block.isEmpty()) {
            QStringList lines = DefaultDesktopFileLines(c.Block);
            // Replaces the leading "4." of the header with the case's version, which changes only
            // the last case, to DesktopRefusedFrom.
            lines[0] = ConfigHeaderLine().replace(QStringLiteral("hcf 4."),
                                                  QStringLiteral("hcf %1.").arg(c.Version));
            QDir().mkpath(Folder());
            // With LiveDefaultOnly the logger's file is written while the source is files, so
            // nothing applies.
            ASSERT_TRUE(WriteConfigLines(desktop.DefaultFile(c.LiveDefaultOnly), lines));
        }
        const QRect before = w.Main;
        EXPECT_EQ(desktop.PlaceMainFromDefault(), c.Placed) << c.Name;
        // Only the main window moves: top 30, left 40, width 900, with the height kept.
        EXPECT_EQ(w.Main, c.Placed ? QRect(40, 30, 900, before.height()) : before) << c.Name;
        // Placing the main window must not open, close, clear or read anything else, or count as
        // reading the default.
        EXPECT_TRUE(w.Opened.isEmpty()) << c.Name;
        EXPECT_TRUE(w.Open_.empty()) << c.Name;
        EXPECT_EQ(w.Clears, 0) << c.Name;
        EXPECT_TRUE(w.Reading.isEmpty()) << c.Name;
        EXPECT_EQ(w.DefaultsRead, 0) << c.Name;
    }
}

// A desktop saved with a second monitor that is gone since: what lay there comes back on the
// screen there is, and what lies on it stays exactly where it was left.
TEST_F(DesktopTest, AWindowLeftOnAMonitorThatIsGoneComesBackOnTheScreen)
{
    const QRect screen(0, 0, 1920, 1040);
    struct TCase {
        const char *Name;
        QString Record;
        std::optional<TDesktopWindow> Window; // none: the main window
        QRect Placed;
    };
    // Traces: left 5000 and left 2500 lie wholly off the screen, so those windows go to (0,0).
    // Left 1500 with width 900 reaches 2400, so it shifts to 1920 - 900 = 1020, and top -30
    // becomes 0. The chart, 2500 wide, narrows to 1920 at left 0. Disk logging at top 1000 with
    // its own height 50 reaches 1050, so its top becomes 1040 - 50 = 990.
    const TCase cases[] = {
        {"the main window on the screen", "Main - {30 40 900}", std::nullopt,
         QRect(40, 30, 900, 120)},
        {"the main window right of it", "Main - {0 5000 900}", std::nullopt, QRect(0, 0, 900, 120)},
        {"the main window hanging off its edge", "Main - {-30 1500 900}", std::nullopt,
         QRect(1020, 0, 900, 120)},
        {"the report generator on the screen", "Report Generator - {300 5 400 640}",
         TDesktopWindow::RepGen, QRect(5, 300, 640, 400)},
        {"the report generator right of it", "Report Generator - {100 2500 400 640}",
         TDesktopWindow::RepGen, QRect(0, 0, 640, 400)},
        {"a chart wider than the screen", "Graph Chart - {100 -2000 400 2500}",
         TDesktopWindow::GraphChart, QRect(0, 100, 1920, 400)},
        // Moved only: the window keeps its own size, and that is what must fit.
        {"the disk-logging window over its bottom edge", "Disk Logging - {1000 40}",
         TDesktopWindow::DiskLogging, QRect(40, 990, 50, 50)},
        {"the drift results above it", "Drift Results - {-900 20 100 100}",
         TDesktopWindow::DriftResults, QRect(0, 0, 50, 50)},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QDir(Folder()).removeRecursively();
        TFakeWindows w;
        w.EditionCode = 1; // with the drift windows
        // A single screen is known, so stored places are fitted to it.
        w.ScreenAreas = {{screen}, screen};
        TDesktop desktop(w, Folder());
        const QStringList file = DefaultDesktopFileLines({"File Source", c.Record});
        EXPECT_EQ(desktop.ReadSection(file, 4, false, false), QString());
        // The main window's expected height of 120 is the fake's own, since the record holds no
        // height.
        EXPECT_EQ(c.Window ? w.Open_[*c.Window] : w.Main, c.Placed);

        // At start the main window takes its place from the default desktop alone.
        if (!c.Window) {
            TFakeWindows started;
            started.ScreenAreas = w.ScreenAreas;
            TDesktop atStart(started, Folder());
            QDir().mkpath(Folder());
            // DefaultFile(false) is the file source's default, which the new fake, with Live
            // false, reads.
            ASSERT_TRUE(WriteConfigLines(atStart.DefaultFile(false), file));
            EXPECT_TRUE(atStart.PlaceMainFromDefault());
            EXPECT_EQ(started.Main, c.Placed);
        }
    }
}

// The load after the main window was placed applies the file that placement read, not a
// second read of it, unless a default desktop was written in between: then the one written.
TEST_F(DesktopTest, TheLoadAfterPlacingTheMainWindowAppliesTheNewestDefault)
{
    struct TCase {
        const char *Name;
        bool RemoveFile;
        bool SaveBetween;
        QRect Loaded;
    };
    const TCase cases[] = {
        {"the file gone after placing", true, false, QRect(40, 30, 900, 120)},
        {"a default saved after placing", false, true, QRect(6, 5, 700, 120)},
    };
    for (const TCase &c : cases) {
        QDir(Folder()).removeRecursively();
        QDir().mkpath(Folder());
        TFakeWindows w;
        TDesktop desktop(w, Folder());
        ASSERT_TRUE(
            WriteConfigLines(desktop.DefaultFile(false),
                             DefaultDesktopFileLines({"File Source", "Main - {30 40 900}"})));
        // Placing reads the default file and keeps its lines for the load that follows.
        ASSERT_TRUE(desktop.PlaceMainFromDefault()) << c.Name;
        if (c.RemoveFile)
            ASSERT_TRUE(QFile::remove(desktop.DefaultFile(false)));
        if (c.SaveBetween) {
            w.Main = QRect(6, 5, 700, 120);
            QString error;
            // Saving a new default replaces the kept lines, so the load applies Main at (6,5) with
            // width 700.
            ASSERT_TRUE(desktop.SaveDefault(error)) << error.toStdString();
        }
        // The main window is moved away first, so the result shows which lines were applied.
        w.Main = QRect(0, 0, 1, 120);
        desktop.LoadDefault();
        EXPECT_EQ(w.Main, c.Loaded) << c.Name;
        // Either way the default counts as read once, by the load and not by the placing.
        EXPECT_EQ(w.DefaultsRead, 1) << c.Name;
    }
}

// A default desktop file that is a FIFO (or a device) is not waited on: the source gets its
// first windows, as without a file, at once.
TEST_F(DesktopTest, ADefaultDesktopThatIsNoFileIsNotWaitedOn)
{
    TFakeWindows w;
    TDesktop desktop(w, Folder());
    QDir().mkpath(Folder());
    // A named pipe stands in for the file source's default, and opening it for reading would block
    // with no writer.
    ASSERT_EQ(::mkfifo(QFile::encodeName(desktop.DefaultFile(false)).constData(), 0600), 0);
    QElapsedTimer clock;
    clock.start();
    desktop.LoadDefault();
    // The 2-second bound shows the load did not block.
    EXPECT_LT(clock.elapsed(), 2000);
    // The same as with no file: the report generator, then marker 101 for RunAccelTestPreset.
    EXPECT_EQ(w.Opened, (QList<int>{int(TDesktopWindow::RepGen), 101}));
    EXPECT_EQ(w.DefaultsRead, 0);
}

TEST_F(DesktopTest, ASourceWithoutADefaultDesktopGetsItsFirstWindows)
{
    struct TCase {
        bool Live;
        int Edition;
        bool RepGenOpen;
        QList<int> Opened;
    };
    // The logger gets the report generator and then LiveDefaultLayout (100); files get it and then
    // RunAccelTestPreset (101); edition 2 opens only the graph chart.
    const TCase cases[] = {
        {true, 0, false, {int(TDesktopWindow::RepGen), 100}},
        {false, 0, false, {int(TDesktopWindow::RepGen), 101}},
        // An open report generator keeps its test and results.
        {false, 0, true, {}},
        {false, 2, false, {int(TDesktopWindow::GraphChart)}},
    };
    for (const TCase &c : cases) {
        TFakeWindows w;
        w.Live = c.Live;
        w.EditionCode = c.Edition;
        if (c.RepGenOpen)
            w.Open_[TDesktopWindow::RepGen] = QRect();
        TDesktop(w, Folder()).LoadDefault();
        EXPECT_EQ(w.Opened, c.Opened) << c.Live << " " << c.Edition;
        EXPECT_EQ(w.DefaultsRead, 0);
    }
}

// As registered: a file from a newer program is refused section by section.
TEST_F(DesktopTest, ANewerDesktopIsRefusedWhileTheOtherSectionsLoad)
{
    TSavedSections sections;
    TSavedSection desktop;
    desktop.ListName = QStringLiteral("Desktop Layout");
    desktop.HeadLine = QStringLiteral("[Desktop]");
    desktop.Load = [this](const QStringList &lines, const TConfigVersions &v, const QString &) {
        // The loader reads the fixture's Desktop, and positions are 1-based, hence the minus one.
        return Desktop.ReadSection(lines, v[DesktopVersionPosition - 1], true, false);
    };
    desktop.VersionPosition = DesktopVersionPosition;
    desktop.RefusedFrom = DesktopRefusedFrom;
    desktop.RefusalText = [] { return QStringLiteral("Cannot load screen layout settings"); };
    sections.Add(desktop);
    bool repGenRead = false;
    TSavedSection repGen;
    repGen.ListName = QStringLiteral("Report Generator Settings");
    repGen.HeadLine = QStringLiteral("[Report Generator]");
    repGen.Load = [&](const QStringList &, const TConfigVersions &, const QString &) {
        repGenRead = true;
        return QString();
    };
    sections.Add(repGen);

    const QString path = daxoTestHome() + QStringLiteral("/newer.hcf");
    // The refusal expected below shows that this header's number at DesktopVersionPosition reaches
    // DesktopRefusedFrom.
    ASSERT_TRUE(WriteConfigLines(path, {"hcf 5.2.3.14.3.1", "[Sections Saved]", "Desktop Layout",
                                        "Report Generator Settings", "", "[Desktop]", "File Source",
                                        "Main - {1 2 300}", "", "[Report Generator]"}));
    // Never in set-up mode.
    TConfigFiles files(sections, [] { return false; });
    QStringList offered;
    QString message;
    ASSERT_TRUE(files.ReadHeader(path, offered, message));
    const QStringList messages = files.Apply(offered);
    EXPECT_EQ(messages, QStringList{"Cannot load screen layout settings\r\nFormat of saved data "
                                    "is not recognised\r\nPlease upgrade your version of DAXO "
                                    "Tools"});
    // The fixture's windows keep their starting frame and were never cleared, so the desktop
    // loader did not run.
    EXPECT_EQ(Windows.Main.topLeft(), QPoint(10, 20)); // untouched
    EXPECT_EQ(Windows.Clears, 0);
    // The refusal of one section does not stop the section after it.
    EXPECT_TRUE(repGenRead);
}

} // namespace
