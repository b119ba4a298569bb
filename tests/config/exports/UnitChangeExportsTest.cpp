// The exports of runs loaded before a change of speed or distance unit: knots and metres are
// worked out from the run as the model then holds it.
#include "ExportModel.h"
#include "config/exports/KmlExport.h"
#include "config/exports/MappingText.h"
#include "core/shell/CoreServices.h"
#include "platform/Progress.h"
#include "seams/Services.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QBuffer>

namespace
{

QByteArray Written(const std::function<bool(QIODevice &)> &write)
{
    QByteArray text;
    QBuffer out(&text);
    out.open(QIODevice::WriteOnly);
    EXPECT_TRUE(write(out));
    return text;
}

} // namespace

TEST(UnitChangeExports, MappingTextAndKmlAfterTheChangeGiveTheLoadedSpeedAndHeight)
{
    struct TCase {
        int Speed, Distance;
    } cases[] = {{SpeedMph, DistanceMetres},
                 {SpeedKnots, DistanceMetres},
                 {SpeedKmh, DistanceFeet},
                 {SpeedMph, DistanceFeet}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Speed << " " << c.Distance);
        // Loaded in km/h and metres, into the working copy and the main run alike.
        TExportModel m;
        for (int slot : {0, 1}) {
            m.AddRun(slot, 10, 10, QStringLiteral("r.kvo"),
                     [](int, double &lat, double &lon, double &h) {
                         lat = 3000.0;
                         lon = 60.0;
                         h = 120.0;
                     });
            for (int i = 0; i < 10; ++i)
                m.Model.StandardChannel.Speed.SetValue(slot, i, 100.0);
        }
        TServices services;
        TCoreServices core(services);
        core.Units.SetModel(&m.Model);
        core.Units.SetSpeedUnit(c.Speed);
        core.Units.SetDistanceUnit(c.Distance);

        TNullProgress progress;
        const QByteArray text = Written([&](QIODevice &out) {
            return WriteMappingText(m.Model, MappingEvery1Sec, out, progress, '.');
        });
        // 100 km/h is 53.9957 knots.
        EXPECT_EQ(text.split('\n').value(1).split(';').value(3), "054.00");

        TKmlExport request;
        request.FileName = daxoTestHome() + QStringLiteral("/units.kml");
        request.IconFolder = daxoTestHome() + QStringLiteral("/icons");
        request.Runs = {TKmlRun{}};
        const QByteArray kml =
            Written([&](QIODevice &out) { return WriteKml(m.Model, request, out, progress); });
        const qsizetype from = kml.indexOf("<coordinates>") + 13;
        EXPECT_EQ(kml.mid(from, kml.indexOf(' ', from) - from).split(',').value(2), "120.000000");
    }
}
