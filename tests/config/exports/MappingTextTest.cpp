/*
 * Checks the mapping text export: the rate entries on offer and their sample steps, which samples
 * each rate writes, how each field is formatted, and the trigger mode. Each export goes through
 * Export, which writes into an in-memory buffer, checks the header and the CRLF ending, and hands
 * back only the data lines. Samples then turns each line's time back into the sample index it came
 * from, so expectations can be written as sample lists.
 */
#include "config/exports/MappingText.h"
#include "ExportModel.h"
#include "platform/Progress.h"

#include <gtest/gtest.h>

#include <QBuffer>

namespace
{
QStringList Export(TExportModel &m, int rate, char separator = '.')
{
    // The export ends every line with CRLF, so splitting leaves an empty last element that is
    // removed below; value(0) gives an empty string when nothing was written, so the header check
    // fails rather than indexing past the end.
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    TNullProgress progress;
    EXPECT_TRUE(WriteMappingText(m.Model, rate, buffer, progress, separator));
    EXPECT_TRUE(out.endsWith("\r\n"));
    QStringList lines = QString::fromLatin1(out).split(QStringLiteral("\r\n"));
    lines.removeLast();
    EXPECT_EQ(lines.value(0), QStringLiteral("time;latitude;longitude;velocity(knots);heading"));
    lines.removeFirst();
    return lines;
}

// Position callback for AddRun: every index that leaves 3 mod 7, such as 3, 10 or 17, gets
// latitude 0.0, and all other samples share one position.
void Indexed(int i, double &lat, double &lon, double &h)
{
    lat = i % 7 == 3 ? 0.0 : 3090.0; // some samples have no position
    lon = 30.0;
    h = 0;
}

// The runs start at 10:00:00 and log at 20 Hz, so a line's time names its sample.
QList<int> Samples(const QStringList &lines)
{
    QList<int> samples;
    for (const QString &l : lines)
        samples << qRound((l.section(QLatin1Char(';'), 0, 0).toDouble() - 100000.0) * 20);
    return samples;
}
} // namespace

// Steps are counts of samples, so a step divided by the log rate is the interval: 1200 at 20 Hz is
// 60 s and 4 at 20 Hz is 5 Hz. Entry 0 is not checked, which is why Steps starts at entry 1.
TEST(MappingText, OfferedRatesAndStepsFollowTheLogRate)
{
    struct TCase {
        double Rate;
        int Count;
        std::vector<int> Steps; // of the entries offered, from entry 1
    } cases[] = {
        {1, 4, {60, 10, 5}},
        {10, 4, {600, 100, 50}},
        {5, 6, {300, 50, 25, 5, 1}},
        {20, 7, {1200, 200, 100, 20, 4, 1}},
        {100, 8, {6000, 1000, 500, 100, 20, 5, 1}},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(MappingRateCount(c.Rate), c.Count) << c.Rate;
        for (int e = 1; e < c.Count; ++e)
            EXPECT_EQ(MappingStep(e, c.Rate), c.Steps[size_t(e - 1)]) << c.Rate << " entry " << e;
    }
}

TEST(MappingText, RateModesTakeEveryStepThatHasAPosition)
{
    TExportModel m;
    m.AddRun(0, 200, 20, QStringLiteral("r.kvo"), Indexed);
    // Time of day 10:00:00 + i/20 s gives the field 100000.00 + i/20.
    struct TCase {
        int Rate;
        QList<int> Want;
    } cases[] = {
        {MappingEvery1Sec, {0, 20, 40, 60, 80, 100, 120, 140, 160, 180}},
        {MappingEvery5Secs, {0, 100}},
        {MappingEvery5Hz, {}},
    };
    // The 5 Hz case takes every fourth sample of the 20 Hz run, leaving out those with no
    // position.
    for (int i = 0; i < 200; i += 4)
        if (i % 7 != 3)
            cases[2].Want << i;
    for (const TCase &c : cases) {
        QList<int> want = c.Want;
        // Samples with no position write no line, so they drop from every expectation; e.g. sample
        // 80 (80 mod 7 is 3) leaves the 1 s list.
        want.removeIf([](int i) { return i % 7 == 3; });
        EXPECT_EQ(Samples(Export(m, c.Rate)), want) << c.Rate;
    }
}

TEST(MappingText, FieldsAreFormattedAsMappingSoftwareReadsThem)
{
    TExportModel m;
    m.AddRun(0, 2, 1, QStringLiteral("r.kvo"), [](int i, double &lat, double &lon, double &h) {
        lat = i ? -61.2 : 3090.0;
        lon = i ? -611.4 : 30.0;
        h = 0;
    });
    TStandardChannel &c = m.Model.StandardChannel;
    // The clock as loaded: hhmmss.ss.
    c.Time.SetValue(0, 0, 123456.5);
    c.Time.SetValue(0, 1, 5.0);
    c.Speed.SetValue(0, 0, 18.52);
    c.Heading.SetValue(0, 0, 7.5);
    c.Speed.SetValue(0, 1, 10.0);
    c.Heading.SetValue(0, 1, 359.999);
    m.Model.UnitsOfMeasurement.SetSpeedUnit(SpeedKmh);
    const QStringList lines = Export(m, MappingEvery1Min);
    ASSERT_EQ(lines.size(), 1); // 60 x 1 Hz: sample 0 only
    // The expected line shows the raw position values divided by 60 with the longitude sign
    // flipped (3090 gives +51.50000, 30 gives -00.50000), and 18.52 km/h written as 10.00 knots.
    EXPECT_EQ(lines[0], QStringLiteral("123456.50;+51.50000;-00.50000;010.00;007.50"));

    m.Model.UnitsOfMeasurement.SetSpeedUnit(SpeedMph);
    m.Model.FileData.SetLogRate(0, 5);
    // At 5 Hz both samples are written; the comma replaces the decimal point in every field, the
    // time 5.0 is padded to six digits, 10 mph becomes 8.69 knots and 359.999 rounds to 360.00.
    const QStringList all = Export(m, MappingEvery5Hz, ',');
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[1], QStringLiteral("000005,00;-01,02000;+10,19000;008,69;360,00"));
}

TEST(MappingText, TriggerModeWritesRisingEdgesOfTheBrakeTrigger)
{
    TExportModel m;
    m.AddRun(0, 12, 20, QStringLiteral("r.kvo"), [](int i, double &lat, double &lon, double &h) {
        lat = i == 6 ? 0.0 : 3090.0; // the edge at 6 has no position and still counts
        lon = 30;
        h = 0;
    });
    // Set at the first sample (no line there), held over 6..8 (one line, at 6), again at 10.
    for (int i : {0, 1, 6, 7, 8, 10})
        m.Model.StandardChannel.TriggerFlag.SetValue(0, i, 1);
    // Only a change from clear to set writes a line: 7 and 8 stay set after 6, and sample 0 is set
    // from the start, so only 6 and 10 appear.
    EXPECT_EQ(Samples(Export(m, MappingEveryTrigger)), (QList<int>{6, 10}));
}
