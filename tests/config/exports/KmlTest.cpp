/*
 * Tests KML export and import against a model built by TExportModel, where the model holds
 * latitude and longitude in minutes and KML holds degrees, with the longitude sign flipped.
 * ExportKml writes a file, and WriteKml writes to any QIODevice. The output is checked as raw text
 * or through a python3 ElementTree script that returns line strings, points, icon hrefs and names
 * as JSON. Import tests feed ReadKml buffers, or pass paths to ReadKmlFile and ImportKmlFile.
 * ApplyKmlTrack then writes a read track into the model's slots. TProgress subclasses that cancel
 * on their first step check that a stopped export or import leaves the file and the loaded runs as
 * they were.
 */
#include "ExportModel.h"
#include "config/exports/KmlExport.h"
#include "platform/Progress.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <sys/stat.h>

#include <algorithm>

namespace
{
// Positions that differ at every sample, so a wrong sample shows in the coordinates.
void Track(int i, double &lat, double &lon, double &h)
{
    // Latitude 3090 minutes is 51.5°, and longitude 30 minutes becomes -0.5° in KML. Heights
    // repeat every 50 samples, but latitude and longitude change at every sample.
    lat = 3090.0 + i * 1e-4;
    lon = 30.0 - i * 2e-4;
    h = 100.0 + (i % 50);
}

QString Scratch(const QString &name)
{
    return daxoTestHome() + QLatin1Char('/') + name;
}

// Parses the file with python's own XML parser: one entry per LineString and per Point.
QJsonObject ReadWithPython(const QString &path)
{
    // The script looks only for elements in the namespace the exporter declares. A document with
    // another namespace would come back with empty lists.
    const char *script = R"(
import sys, json, xml.etree.ElementTree as ET
ns = {'k': 'http://earth.google.com/kml/2.0'}
root = ET.parse(sys.argv[1]).getroot()
lines = []
for ls in root.iter('{http://earth.google.com/kml/2.0}LineString'):
    pts = ls.find('k:coordinates', ns).text.split()
    lines.append([p.split(',') for p in pts])
points = []
for pm in root.iter('{http://earth.google.com/kml/2.0}Placemark'):
    pt = pm.find('k:Point', ns)
    if pt is not None:
        points.append([pm.find('k:name', ns).text, pt.find('k:coordinates', ns).text])
hrefs = [h.text for h in root.iter('{http://earth.google.com/kml/2.0}href')]
names = [n.text for n in root.iter('{http://earth.google.com/kml/2.0}name')]
print(json.dumps({'lines': lines, 'points': points, 'hrefs': hrefs, 'names': names}))
)";
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(script), path});
    // The script needs python3 on PATH and gets up to 60 s to run.
    EXPECT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// Six decimals match the exporter's text, so coordinates can be compared as exact strings.
QString Fixed6(double v)
{
    return QString::number(v, 'f', 6);
}
} // namespace

// Thinning, escaping, colours, placemarks: the document an independent reader sees.
TEST(KmlExport, IndependentReaderSeesThinnedTracksEscapedNamesAndPlacemarks)
{
    TExportModel m;
    // Slot 1 exceeds KmlPointLimit and must be thinned. Slot 2 is exactly at the limit and must
    // not be, and slot 3 has no samples.
    m.AddRun(1, 110000, 100, QStringLiteral("a&b <main>.kvo"), Track);
    m.AddRun(2, KmlPointLimit, 100, QStringLiteral("compare.kvo"), Track);
    m.AddRun(3, 0, 100, QStringLiteral("empty.kvo"), Track);
    // Brake trigger: set at sample 0, held, and rising again at 500.
    for (int i : {0, 1, 2, 500, 501})
        m.Model.StandardChannel.TriggerFlag.SetValue(1, i, 1);
    m.Model.SplitInfo.StartFinish = {31.0, 3091.0, 32.0, 3092.0, QString()};
    m.Model.Constants.NumberOfSplits = 2;
    m.Model.SplitInfo.Splits.resize(3);
    // The expected placemarks are the start/finish line and Splits[2], whose quoted name must
    // survive XML escaping.
    m.Model.SplitInfo.Splits[2] = {33.0, 3093.0, 0, 0, QStringLiteral("Turn \"2\"")};

    TKmlExport request;
    request.FileName = Scratch(QStringLiteral("out & co.kml"));
    request.IconFolder = Scratch(QStringLiteral("icons dir"));
    // The first run's colour 0x00FF8040 is expected as FFFF8040, with the alpha byte set. The runs
    // without a colour are expected to produce FF0000FF.
    request.Runs = {{1, 0, 0, 0x00FF8040}, {2, 0, 0, std::nullopt}, {3, 0, 0, std::nullopt}};
    request.Splits = request.Brake = true;
    std::vector<int> thinned;
    request.Thinning = [&](int slot) { thinned.push_back(slot); };
    TNullProgress progress;
    const TKmlResult result = ExportKml(m.Model, request, progress);
    ASSERT_TRUE(result.Ok) << result.Error.toStdString();
    // The Thinning hook fires only for slot 1, the one run above the limit.
    EXPECT_EQ(thinned, std::vector<int>{1});

    const QJsonObject doc = ReadWithPython(request.FileName);
    const QJsonArray lines = doc[QStringLiteral("lines")].toArray();
    // Slot 3 has no samples and produces no LineString at all.
    ASSERT_EQ(lines.size(), 2) << "the run without samples is left out";
    const QJsonArray main = lines[0].toArray();
    ASSERT_EQ(main.size(), KmlPointLimit);
    EXPECT_EQ(lines[1].toArray().size(), KmlPointLimit);
    // Above the limit every second sample; at the limit every sample.
    for (int k : {0, 1, 2, 27499, KmlPointLimit - 1}) {
        double lat, lon, h;
        Track(2 * k, lat, lon, h);
        const QJsonArray p = main[k].toArray();
        // The sign flip and /60 turn minutes into degrees. For k = 0, longitude 30 becomes
        // -0.500000 and latitude 3090 becomes 51.500000.
        EXPECT_EQ(p[0].toString(), Fixed6(-lon / 60)) << k;
        EXPECT_EQ(p[1].toString(), Fixed6(lat / 60)) << k;
        EXPECT_EQ(p[2].toString(), Fixed6(h)) << k;
        Track(k, lat, lon, h);
        EXPECT_EQ(lines[1].toArray()[k].toArray()[1].toString(), Fixed6(lat / 60)) << k;
    }
    const QJsonArray names = doc[QStringLiteral("names")].toArray();
    EXPECT_TRUE(names.contains(QStringLiteral("a&b <main>.kvo")));
    // The document's first name is the output file name. The & in it is written escaped and read
    // back as written.
    EXPECT_EQ(names[0].toString(), QStringLiteral("out & co.kml"));

    const QJsonArray points = doc[QStringLiteral("points")].toArray();
    QStringList pointNames;
    for (const auto &p : points)
        pointNames << p.toArray()[0].toString();
    // The trigger is raised at samples 0 to 2 and again at 500 to 501. That is two rising edges,
    // so there are two brake placemarks, each named after the output file.
    EXPECT_EQ(pointNames,
              (QStringList{QStringLiteral("Start / Finish"), QStringLiteral("Turn \"2\""),
                           QStringLiteral("Brake Trigger (out & co.kml)"),
                           QStringLiteral("Brake Trigger (out & co.kml)")}));
    double lat, lon, h;
    Track(500, lat, lon, h);
    // The second brake point sits at sample 500. Its altitude is the literal 20, not the sample's
    // height.
    EXPECT_EQ(points[3].toArray()[1].toString(),
              Fixed6(-lon / 60) + QLatin1Char(',') + Fixed6(lat / 60) + QStringLiteral(",20"));

    // Icon references are file URLs of icons that exist.
    for (const auto &href : doc[QStringLiteral("hrefs")].toArray()) {
        // Every icon reference must be a local file URL, and the icon must exist in the icon
        // folder, whose name contains a space.
        const QUrl url(href.toString());
        EXPECT_TRUE(url.isLocalFile()) << href.toString().toStdString();
        EXPECT_TRUE(QFile::exists(url.toLocalFile())) << href.toString().toStdString();
    }
    QFile raw(request.FileName);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray text = raw.readAll();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE(text.contains("<color>FFFF8040</color>"));
    EXPECT_TRUE(text.contains("<color>FF0000FF</color>"));
}

// Point k of a thinned track is sample trunc(k x count / limit), and there are exactly as many
// points as the limit: the heights carry the sample numbers.
TEST(KmlExport, ThinsToExactlyThePointLimit)
{
    for (const int count : {KmlPointLimit - 1, KmlPointLimit, KmlPointLimit + 1, 77777, 110000,
                            123457, 199999, 200000}) {
        SCOPED_TRACE(count);
        TExportModel m;
        m.AddRun(1, count, 100, QStringLiteral("r.kvo"),
                 [](int i, double &lat, double &lon, double &h) {
                     lat = 3000.0;
                     lon = 60.0;
                     h = i;
                 });
        QByteArray text;
        QBuffer out(&text);
        out.open(QIODevice::WriteOnly);
        TKmlExport request;
        request.FileName = Scratch(QStringLiteral("thin.kml"));
        request.IconFolder = Scratch(QStringLiteral("icons"));
        request.Runs = {TKmlRun{}};
        TNullProgress progress;
        ASSERT_TRUE(WriteKml(m.Model, request, out, progress));
        // 13 is the length of "<coordinates>", so from is the first character of the track's
        // coordinate text.
        const qsizetype from = text.indexOf("<coordinates>") + 13;
        const QList<QByteArray> points =
            text.mid(from, text.indexOf("</coordinates>") - from).trimmed().split(' ');
        ASSERT_EQ(points.size(), std::min(count, KmlPointLimit));
        for (const qsizetype k : {qsizetype(0), qsizetype(1), points.size() / 2, points.size() - 1}) {
            // With count = limit + 1, k = 1 still maps to sample 1, and the last point maps to
            // (limit - 1)(limit + 1) / limit truncated, which is sample count - 2. Below the
            // limit, sample is simply k.
            const long long sample = static_cast<long long>(k) * count / points.size();
            // Each height equals its sample index, so the third field of each tuple shows which
            // sample was written.
            EXPECT_EQ(points[k].split(',').value(2), Fixed6(double(sample)).toLatin1()) << k;
        }
    }
}

// A sample whose latitude or longitude is exactly 0 is a dropout, no place on the globe: the
// track leaves it out, and the view and a brake event on it take the last fix before it (the
// first after, at the run's start), as the map draws it.
TEST(KmlExport, ADropoutIsNoPlaceOnTheTrack)
{
    struct TCase {
        const char *What;
        std::vector<int> Dropouts;
        bool ZeroLatitude, ZeroLongitude;
        int LookAtSample, BrakeSample;
    };
    // A single dropout at sample 2 moves the view to sample 0 and the brake to sample 1, the last
    // fix before it. Dropouts from the start move both to sample 3, the first fix after.
    const TCase cases[] = {
        {"both", {2}, true, true, 0, 1},
        {"latitude only", {2}, true, false, 0, 1},
        {"longitude only", {2}, false, true, 0, 1},
        {"from the start", {0, 1, 2}, true, true, 3, 3},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        auto good = [](int i, double &lat, double &lon, double &h) {
            lat = 3090.0 + i * 1e-3;
            lon = 30.0 + i * 1e-3;
            h = 100.0 + i;
        };
        TExportModel m;
        m.AddRun(1, 6, 10, QStringLiteral("main.kvo"),
                 [&](int i, double &lat, double &lon, double &h) {
                     good(i, lat, lon, h);
                     // std::count is used only as a membership test on the dropout list.
                     if (std::count(c.Dropouts.begin(), c.Dropouts.end(), i)) {
                         lat = c.ZeroLatitude ? 0.0 : lat;
                         lon = c.ZeroLongitude ? 0.0 : lon;
                     }
                 });
        // The trigger sits on sample 2, which is a dropout in every case.
        m.Model.StandardChannel.TriggerFlag.SetValue(1, 2, 1);
        TKmlExport request;
        request.FileName = Scratch(QStringLiteral("dropout.kml"));
        request.IconFolder = Scratch(QStringLiteral("icons"));
        request.Runs = {TKmlRun{}};
        request.Brake = true;
        TNullProgress progress;
        ASSERT_TRUE(ExportKml(m.Model, request, progress).Ok);
        // place turns minutes into KML degrees, so the expected text is built the same way as the
        // export.
        auto place = [&](int sample, double &lat, double &lon) {
            double h;
            good(sample, lat, lon, h);
            lat /= 60.0;
            lon = -lon / 60.0;
        };

        QFile raw(request.FileName);
        ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
        const QByteArray text = raw.readAll();
        // The track's coordinates come first, the brake event's last.
        const qsizetype from = text.indexOf("<coordinates>") + 13;
        QStringList heights;
        for (const QByteArray &p :
             text.mid(from, text.indexOf("</coordinates>") - from).trimmed().split(' ')) {
            const QList<QByteArray> v = p.split(',');
            ASSERT_EQ(v.size(), 3);
            // No field may be 0.000000. In the cases with only one zero coordinate, the other is
            // still non-zero, but the sample must be dropped anyway.
            EXPECT_NE(v[0], Fixed6(0.0).toLatin1());
            EXPECT_NE(v[1], Fixed6(0.0).toLatin1());
            heights << QString::fromLatin1(v[2]);
        }
        QStringList want;
        for (int i = 0; i < 6; ++i)
            if (!std::count(c.Dropouts.begin(), c.Dropouts.end(), i))
                want << Fixed6(100.0 + i);
        EXPECT_EQ(heights, want);

        double lat, lon;
        place(c.BrakeSample, lat, lon);
        const qsizetype brake = text.lastIndexOf("<coordinates>") + 13;
        EXPECT_EQ(QString::fromLatin1(text.mid(brake, text.lastIndexOf("</coordinates>") - brake)),
                  Fixed6(lon) + QLatin1Char(',') + Fixed6(lat) + QStringLiteral(",20"));
        EXPECT_EQ(text.count("<Point>"), 1);
        place(c.LookAtSample, lat, lon);
        // The view's longitude and latitude must come from the fix chosen in place of a dropout.
        EXPECT_TRUE(text.contains("<longitude>" + Fixed6(lon).toLatin1() + "</longitude>"));
        EXPECT_TRUE(text.contains("<latitude>" + Fixed6(lat).toLatin1() + "</latitude>"));
    }
}

TEST(KmlExport, OffsetsMoveTheTrackByMinutesOfArc)
{
    // The table implies that 1853 metres or 6079 feet make one minute of arc, that X is divided by
    // the scale and negated, and that Y is not scaled. A scale of 0 gives the same result as a
    // scale of 1.
    struct TCase {
        uint8_t Unit;
        double X, Y, Scale, WantX, WantY;
    } cases[] = {
        {DistanceMetres, 0, 0, 0.5, 0, 0},
        {DistanceMetres, 1853, 0, 0.5, -2.0, 0},
        {DistanceFeet, 0, 6079, 0.5, 0, 1.0},
        {DistanceMetres, 1853, 1853, 0.0, -1.0, 1.0}, // an unset scale must not divide by 0
    };
    for (const TCase &c : cases) {
        double x = c.X, y = c.Y;
        ConvertKmlOffsets(x, y, c.Unit, c.Scale);
        EXPECT_DOUBLE_EQ(x, c.WantX);
        EXPECT_DOUBLE_EQ(y, c.WantY);
    }
    // Without a lap-timing reference the scale comes from the run itself.
    TExportModel m;
    // 3600 minutes is 60°, and cos 60° gives the expected longitude scale of 0.5.
    m.AddRun(1, 10, 10, QStringLiteral("r.kvo"), [](int, double &lat, double &lon, double &h) {
        lat = 60.0 * 60.0;
        lon = 0;
        h = 0;
    });
    EXPECT_NEAR(KmlLongitudeScale(m.Model), 0.5, 1e-9);
    // A run that starts in a dropout takes its scale from its first fix, not from the equator.
    TExportModel late;
    // The first two samples are dropouts at 0,0. The scale must come from sample 2 at 60°, giving
    // 0.5, not from latitude 0, which would give 1.
    late.AddRun(1, 10, 10, QStringLiteral("r.kvo"), [](int i, double &lat, double &lon, double &h) {
        lat = i < 2 ? 0.0 : 60.0 * 60.0;
        lon = i < 2 ? 0.0 : 30.0;
        h = 0;
    });
    EXPECT_NEAR(KmlLongitudeScale(late.Model), 0.5, 1e-9);
    // Once a lap-timing reference is set, its stored LongitudeScale is used as it stands.
    m.Model.SplitInfo.ReferenceSet = 1;
    m.Model.SplitInfo.LongitudeScale = 0.7;
    EXPECT_DOUBLE_EQ(KmlLongitudeScale(m.Model), 0.7);
}

namespace
{
class TCancelAtStart : public TProgress
{
protected:
    // The cancel comes from the first progress step, before any output is complete.
    void DoStep(qint64, QStringView) override { Cancel(); }
};
} // namespace

// A write that stops half-way (here: the user's Cancel) leaves the old file whole.
TEST(KmlExport, StoppedWriteKeepsTheFileThatWasThere)
{
    TExportModel m;
    m.AddRun(1, 100, 10, QStringLiteral("r.kvo"), Track);
    const QString path = Scratch(QStringLiteral("old.kml"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The target holds known content beforehand. If it is unchanged after a cancelled export, the
    // export did not overwrite it before finishing.
    old.write("previous");
    old.close();
    TKmlExport request;
    request.FileName = path;
    request.IconFolder = Scratch(QStringLiteral("icons"));
    request.Runs = {TKmlRun{}};
    TCancelAtStart progress;
    EXPECT_FALSE(ExportKml(m.Model, request, progress).Ok);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "previous");

    // The folder does not exist, so the export must fail with a non-empty message rather than
    // silently.
    request.FileName = Scratch(QStringLiteral("no such folder/new.kml"));
    TNullProgress quiet;
    const TKmlResult result = ExportKml(m.Model, request, quiet);
    EXPECT_FALSE(result.Ok);
    EXPECT_FALSE(result.Error.isEmpty());
}

// Our own export, with a compare run after the main run and placemarks after both, imports as
// the main run's track: each run is a placemark of its own, never joined to the next.
TEST(KmlImport, OwnExportImportsAsItsTrack)
{
    TExportModel m;
    m.AddRun(1, 300, 10, QStringLiteral("r.kvo"), Track);
    // The compare run is moved 5 minutes north so that its points cannot be mistaken for the main
    // run's. Only the main run's 300 points may be read back.
    m.AddRun(2, 200, 10, QStringLiteral("c.kvo"), [](int i, double &lat, double &lon, double &h) {
        Track(i, lat, lon, h);
        lat += 5.0;
    });
    m.Model.StandardChannel.TriggerFlag.SetValue(1, 100, 1);
    m.Model.SplitInfo.StartFinish = {31.0, 3091.0, 32.0, 3092.0, QString()};
    TKmlExport request;
    request.FileName = Scratch(QStringLiteral("own.kml"));
    request.IconFolder = Scratch(QStringLiteral("icons"));
    request.Runs = {TKmlRun{}, {2, 0, 0, std::nullopt}};
    request.Splits = request.Brake = true;
    TNullProgress progress;
    ASSERT_TRUE(ExportKml(m.Model, request, progress).Ok);

    TKmlReadResult read = ReadKmlFile(request.FileName);
    ASSERT_TRUE(read.Ok) << read.Error.toStdString();
    ASSERT_EQ(read.Track.Size(), 300u);

    TExportModel target;
    target.AddRun(2, 50, 10, QStringLiteral("old compare.kvo"), Track);
    // The report had read a file of its own into the working copy, leaving the main run's
    // extra channel aside: the track replaces that run, and has none.
    target.Model.FileData.WorkingCopyHoldsMainRun = false;
    target.Model.FileData.MainRunExtrasApart = true;
    target.Model.FileData.CompareExtraNames[1] = {QStringLiteral("Oil Temp")};
    target.Model.FileData.CompareExtraUnits[1] = {QStringLiteral("degC")};
    // The track fills both slots 0 and 1 at log rate 1.0. RunTime is the sample index and
    // Satellites is 20. The file name loses its folder, a comment is appended, and extra channels
    // are dropped.
    ApplyKmlTrack(target.Model, std::move(read.Track), request.FileName);
    const TGlobalVariables &g = target.Model;
    EXPECT_EQ(g.FileData.ExtraChannelCount, 0);
    EXPECT_FALSE(g.FileData.MainRunExtrasApart);
    for (int slot : {0, 1}) {
        EXPECT_EQ(g.FileData.GetSampleCount(slot), 300);
        EXPECT_EQ(g.FileData.GetLogRate(slot), 1.0);
        QString name;
        g.FileData.GetFileName(slot, name);
        EXPECT_EQ(name, QStringLiteral("own.kml"));
        EXPECT_EQ(g.FileData.GetComments(slot).last(), QStringLiteral("Created from KML File"));
        for (int i : {0, 150, 299}) {
            double lat, lon, h;
            Track(i, lat, lon, h);
            // The 1e-4 tolerance covers the rounding to six decimal degrees, since 1e-6° × 60 =
            // 6e-5 minutes.
            EXPECT_NEAR(g.StandardChannel.Latitude.GetValue(slot, i), lat, 1e-4);
            EXPECT_NEAR(g.StandardChannel.Longitude.GetValue(slot, i), lon, 1e-4);
            EXPECT_NEAR(g.StandardChannel.Height.GetValue(slot, i), h, 1e-6);
            EXPECT_EQ(g.StandardChannel.RunTime.GetValue(slot, i), i);
            EXPECT_EQ(g.StandardChannel.Satellites.GetValue(slot, i), 20);
        }
    }
    EXPECT_EQ(g.FileData.GetSampleCount(2), 0) << "compare runs are cleared";
    EXPECT_EQ(g.StandardChannel.Latitude.GetSampleCount(2), 0);
    EXPECT_EQ(g.SplitInfo.ReferenceSet, 1);
}

TEST(KmlImport, ReadsEveryLineOfTheCoordinatesAndRefusesBadFiles)
{
    struct TCase {
        const char *Name;
        QByteArray Text;
        int Points;                          // -1: refused
        std::vector<double> Longitudes = {}; // when given: the track's, in order
    } cases[] = {
        {"several lines", R"(<?xml version="1.0"?><kml xmlns="http://www.opengis.net/kml/2.2">
<Document><Placemark><LineString><coordinates>
  -1.5,51.25,10 -1.6,51.26,11
  -1.7,51.27,12
-1.8,51.28,13</coordinates></LineString></Placemark></Document></kml>)",
         4},
        {"point only",
         R"(<kml><Placemark><Point><coordinates>1,2,3</coordinates></Point></Placemark></kml>)", 1},
        // A phone's recording: the track is points of its own kind between two placemarks.
        // Taking the start point alone would be a wrong track, not a short one.
        {"gx:Track between points", R"(<kml xmlns:gx="http://www.google.com/kml/ext/2.2"><Document>
<Placemark><name>Start</name><Point><coordinates>-1.0,51.0,10</coordinates></Point></Placemark>
<Placemark><gx:Track><when>2024-05-01T10:00:00Z</when><when>2024-05-01T10:00:01Z</when>
<when>2024-05-01T10:00:02Z</when><gx:coord>-1.0 51.0 10</gx:coord><gx:coord>-1.1 51.1 11</gx:coord>
<gx:coord>-1.2 51.2 12</gx:coord></gx:Track></Placemark>
<Placemark><name>End</name><Point><coordinates>-1.2,51.2,12</coordinates></Point></Placemark>
</Document></kml>)",
         -1},
        // One placemark's track in pieces: every piece, in order.
        {"multigeometry of line strings",
         R"(<kml><Placemark><MultiGeometry>
<LineString><coordinates>1,2,3 4,5,6</coordinates></LineString>
<Point><coordinates>50,50,0</coordinates></Point>
<LineString><coordinates>7,8,9 10,11,12 13,14,15</coordinates></LineString>
</MultiGeometry></Placemark>
<Placemark><LineString><coordinates>20,21,22</coordinates></LineString></Placemark></kml>)",
         5,
         {1, 4, 7, 10, 13}},
        // Separate placemarks are separate runs: the first is the track.
        {"line strings in separate placemarks",
         R"(<kml>
<Placemark><LineString><coordinates>1,2,3 4,5,6</coordinates></LineString></Placemark>
<Placemark><LineString><coordinates>7,8,9</coordinates></LineString></Placemark></kml>)",
         2,
         {1, 4}},
        {"truncated", R"(<kml><Placemark><LineString><coordinates>1,2,3 4,5,6</coordinates>)", -1},
        {"not a number", R"(<kml><LineString><coordinates>1,2,x</coordinates></LineString></kml>)",
         -1},
        {"no coordinates", R"(<kml><Document/></kml>)", -1},
        {"not xml", "Time,Lat,Long\n1,2,3\n", -1},
    };
    for (TCase &c : cases) {
        QBuffer buffer(&c.Text);
        buffer.open(QIODevice::ReadOnly);
        const TKmlReadResult r = ReadKml(buffer);
        if (c.Points < 0) {
            EXPECT_FALSE(r.Ok) << c.Name;
            EXPECT_TRUE(r.Error.startsWith(QStringLiteral("Incorrect file format"))) << c.Name;
        } else {
            ASSERT_TRUE(r.Ok) << c.Name << r.Error.toStdString();
            EXPECT_EQ(int(r.Track.Size()), c.Points) << c.Name;
            // Longitudes are compared only when the sizes match. A wrong size is already reported
            // above, and indexing past the end would be out of range.
            if (c.Longitudes.empty() || r.Track.Size() != c.Longitudes.size())
                continue;
            for (size_t k = 0; k < c.Longitudes.size(); ++k)
                EXPECT_DOUBLE_EQ(r.Track.Longitude(k), c.Longitudes[k]) << c.Name << " " << k;
        }
    }
    // The first case's text is read again to check that the tuple fields keep their order
    // (longitude, latitude, height) across line breaks.
    QByteArray multi = cases[0].Text;
    QBuffer buffer(&multi);
    buffer.open(QIODevice::ReadOnly);
    const TKmlReadResult r = ReadKml(buffer);
    EXPECT_DOUBLE_EQ(r.Track.Longitude(3), -1.8);
    EXPECT_DOUBLE_EQ(r.Track.Latitude(2), 51.27);
    EXPECT_DOUBLE_EQ(r.Track.Height(1), 11);
}

// KML altitudes are metres; the runs hold heights in the chosen distance unit.
TEST(KmlImport, HeightsFollowTheDistanceUnit)
{
    TExportModel m;
    m.Model.UnitsOfMeasurement.SetDistanceUnit(DistanceFeet);
    m.AddRun(1, 1, 1, QStringLiteral("r.kvo"), [](int, double &lat, double &lon, double &h) {
        lat = 3000;
        lon = 60;
        h = 100; // feet
    });
    QByteArray text;
    QBuffer out(&text);
    out.open(QIODevice::WriteOnly);
    TKmlExport request;
    request.FileName = Scratch(QStringLiteral("feet.kml"));
    request.IconFolder = Scratch(QStringLiteral("icons"));
    request.Runs = {TKmlRun{}};
    TNullProgress progress;
    ASSERT_TRUE(WriteKml(m.Model, request, out, progress));
    // 100 feet is written as 30.48 metres. 3000 and 60 minutes become 50° and -1°. Each tuple is
    // followed by a space.
    EXPECT_TRUE(text.contains("<coordinates>-1.000000,50.000000,30.480000 </coordinates>"));

    QByteArray document = "<kml><LineString><coordinates>1,50,30.48</coordinates></LineString></kml>";
    QBuffer in(&document);
    in.open(QIODevice::ReadOnly);
    // KmlReadOptionsFor carries the run's distance unit into the reader, so 30.48 m returns as 100
    // feet. Longitude 1° returns as -60 minutes.
    TKmlReadResult read = ReadKml(in, KmlReadOptionsFor(m.Model));
    ASSERT_TRUE(read.Ok) << read.Error.toStdString();
    ApplyKmlTrack(m.Model, std::move(read.Track), QStringLiteral("/x/y.kml"));
    EXPECT_NEAR(m.Model.StandardChannel.Height.GetValue(1, 0), 100.0, 1e-9);
    EXPECT_DOUBLE_EQ(m.Model.StandardChannel.Longitude.GetValue(1, 0), -60.0);
}

// KML's tuples are read by blanks, then split at commas: two numbers (altitude 0) or three.
// Anything else, a number that is not finite (in degrees, or as a height in the run's unit) or
// a position off the globe refuses the file, naming the tuple.
TEST(KmlImport, TuplesOfTwoOrThreeNumbersOnTheGlobe)
{
    struct TPoint {
        double Lon, Lat, Height;
    };
    struct TCase {
        const char *Coordinates;
        std::vector<TPoint> Points; // empty: refused
        const char *Named;          // the tuple the refusal names
        bool Feet = false;
    } const cases[] = {
        {"1,2 3,4 5,6", {{1, 2, 0}, {3, 4, 0}, {5, 6, 0}}, ""},
        {"1,2,3 4,5", {{1, 2, 3}, {4, 5, 0}}, ""},
        {"\n\t+1.5,+2.25,-7 \r\n", {{1.5, 2.25, -7}}, ""},
        {"180,90,0 -180,-90,0", {{180, 90, 0}, {-180, -90, 0}}, ""},
        {"1,2,3,4", {}, "1,2,3,4"},
        {"1,2 7", {}, "7"},
        {"1,,2", {}, "1,,2"},
        {"1,2,", {}, "1,2,"},
        {"1,2 x,3", {}, "x,3"},
        {"1e308,2", {}, "1e308,2"},
        {"-200,10", {}, "-200,10"},
        {"500,10,0", {}, "500,10,0"},
        {"10,90.5", {}, "10,90.5"},
        {"10,-91,0", {}, "10,-91,0"},
        {"nan,1", {}, "nan,1"},
        {"inf,1,0", {}, "inf,1,0"},
        {"1,2,1e309", {}, "1,2,1e309"},
        {"1,2,1.7e308", {}, "1,2,1.7e308", true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Coordinates);
        TExportModel m;
        if (c.Feet)
            m.Model.UnitsOfMeasurement.SetDistanceUnit(DistanceFeet);
        QByteArray text = QByteArray("<?xml version=\"1.0\"?>\n<kml><Placemark><LineString>"
                                     "<coordinates>") +
                          c.Coordinates + "</coordinates></LineString></Placemark></kml>\n";
        QBuffer buffer(&text);
        buffer.open(QIODevice::ReadOnly);
        const TKmlReadResult r = ReadKml(buffer, KmlReadOptionsFor(m.Model));
        if (c.Points.empty()) {
            EXPECT_FALSE(r.Ok);
            EXPECT_TRUE(r.Error.startsWith(QStringLiteral("Incorrect file format (line 2): \"") +
                                           QLatin1String(c.Named) + QLatin1Char('"')))
                << r.Error.toStdString();
            // A refused read returns an empty track, not the tuples read before the bad one.
            EXPECT_EQ(r.Track.Size(), 0u);
            continue;
        }
        ASSERT_TRUE(r.Ok) << r.Error.toStdString();
        ASSERT_EQ(r.Track.Size(), c.Points.size());
        for (size_t k = 0; k < c.Points.size(); ++k) {
            EXPECT_DOUBLE_EQ(r.Track.Longitude(k), c.Points[k].Lon) << k;
            EXPECT_DOUBLE_EQ(r.Track.Latitude(k), c.Points[k].Lat) << k;
            EXPECT_DOUBLE_EQ(r.Track.Height(k), c.Points[k].Height) << k;
        }
    }
}

namespace
{
class TCancelOnFirstStep : public TProgress
{
protected:
    // Cancelling on the first step stops the import before it can change the model.
    void DoStep(qint64, QStringView) override { Cancel(); }
};
} // namespace

// Whatever stops an import (a refused file, a device, the user's Cancel), the loaded runs and
// the lap-timing reference stay as they were.
TEST(KmlImport, AnImportThatStopsLeavesTheLoadedRunsAlone)
{
    auto write = [](const char *name, const QByteArray &bytes) {
        const QString path = Scratch(QLatin1String(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    };
    const QString fifo = Scratch(QStringLiteral("pipe.kml"));
    QFile::remove(fifo);
    // A FIFO cannot be read to its end without a writer. The import must refuse it by kind,
    // without reading.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QByteArray good =
        "<kml><Placemark><LineString><coordinates>1,2,3 4,5,6</coordinates></LineString>"
        "</Placemark></kml>";
    struct {
        const char *Name;
        QString Path;
        bool Cancel;
        const char *Error; // the start of the message; empty for a Cancel
    } const cases[] = {
        {"cut short",
         write("cut.kml", "<kml><Placemark><LineString><coordinates>1,2,3 4,5,6</coordinates>"
                          "</LineString>"),
         false, "Incorrect file format"},
        {"mismatched tags", write("tags.kml", "<kml><a><b></a></b></kml>"), false,
         "Incorrect file format (line 1): the markup is not well-formed"},
        {"a bad tuple", write("tuple.kml", "<kml><coordinates>1,2 3,4,5,6</coordinates></kml>"),
         false, "Incorrect file format (line 1): \"3,4,5,6\""},
        {"a pipe", fifo, false, "is not a regular file"},
        {"the user's Cancel", write("good.kml", good), true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TExportModel m;
        m.AddRun(1, 40, 10, QStringLiteral("kept.kvo"), Track);
        m.Model.SplitInfo.ReferenceSet = 1;
        m.Model.SplitInfo.LongitudeScale = 0.7;
        TCancelOnFirstStep cancelling;
        TNullProgress quiet;
        const TKmlReadResult r =
            ImportKmlFile(m.Model, c.Path, c.Cancel ? static_cast<TProgress *>(&cancelling) : &quiet);
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.Cancelled, c.Cancel);
        if (c.Cancel)
            EXPECT_TRUE(r.Error.isEmpty());
        else
            EXPECT_TRUE(r.Error.startsWith(QLatin1String(c.Error)) ||
                        r.Error.contains(QLatin1String(c.Error)))
                << r.Error.toStdString();
        QString name;
        m.Model.FileData.GetFileName(1, name);
        EXPECT_EQ(name, QStringLiteral("kept.kvo"));
        EXPECT_EQ(m.Model.FileData.GetSampleCount(1), 40);
        EXPECT_EQ(m.Model.StandardChannel.Latitude.GetSampleCount(1), 40);
        EXPECT_DOUBLE_EQ(m.Model.SplitInfo.LongitudeScale, 0.7);
    }
    // The same file without the Cancel imports.
    TExportModel m;
    TNullProgress quiet;
    EXPECT_TRUE(ImportKmlFile(m.Model, Scratch(QStringLiteral("good.kml")), &quiet).Ok);
    EXPECT_EQ(m.Model.FileData.GetSampleCount(1), 2);
}
