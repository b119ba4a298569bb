// Saving the times table: the names the save dialog's two filters give, the text report (laps
// without splits, missed splits, a lap still running, hundreds of laps) and the comma-separated
// table; a write that fails says why.
#include <gtest/gtest.h>

#include "live/LapTimes.h"
#include "live/LapTimesExport.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace
{
QByteArray ReadLapTimes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

const QDateTime End(QDate(2026, 5, 1), QTime(14, 3, 7));
} // namespace

TEST(LapTimesExport, FileNameTakesTheFiltersExtension)
{
    const struct {
        const char *chosen;
        int filter;
        const char *name;
    } cases[] = {
        {"/d/laps", 1, "/d/laps.csv"},      {"/d/laps", 2, "/d/laps.txt"},
        {"/d/laps.txt", 2, "/d/laps.txt"},  {"/d/laps.csv", 2, "/d/laps.txt"},
        {"/d/laps.db", 2, "/d/laps.txt"}, // the stem stays whole
        {"/d/laps.data", 1, "/d/laps.csv"}, {"/d/day.1/laps", 1, "/d/day.1/laps.csv"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LapTimesFileName(QString::fromLatin1(c.chosen), c.filter),
                  QString::fromLatin1(c.name))
            << c.chosen;
}

TEST(LapTimesExport, TextReportPerLap)
{
    TLapTimesTable table;
    table.Reset(3);
    table.SetColumnCount(4);
    // Lap 1 complete; lap 2 missed split 2; lap 3 still running (no end time yet).
    const char *const cells[][5] = {
        {"01:20.00", "00:20.00", "00:25.00", "00:15.00", "00:20.00"},
        {"01:21.00", "00:21.00", "", "00:40.00", "00:20.00"},
        {"00:05.00", "", "", "", ""},
    };
    for (int lap = 1; lap <= 3; ++lap) {
        for (int row = 1; row <= 5; ++row)
            table.SetCell(lap, row, QString::fromLatin1(cells[lap - 1][row - 1]));
    }
    const std::vector<QDateTime> ends = {QDateTime(), End, End.addSecs(81)};
    EXPECT_EQ(LapTimesText(table, ends),
              QByteArray("Split1 time = 00:20.00\n"
                         "Split2 time = 00:25.00\n"
                         "Split3 time = 00:15.00\n"
                         "Last sector time = 00:20.00\n"
                         "Lap Time = 01:20.00 at 14:03:07 on 2026-05-01\n"
                         "Split1 time = 00:21.00\n"
                         "Last sector time = 00:20.00\n"
                         "Split3 time = 00:40.00\n"
                         "Lap Time = 01:21.00 at 14:04:28 on 2026-05-01\n"
                         "Last sector time = \n"
                         "Lap Time = 00:05.00\n"));
}

TEST(LapTimesExport, TextReportWithoutSplitsAndBeyond255Laps)
{
    TLapTimesTable table;
    table.Reset(0);
    const int laps = 300;
    table.SetColumnCount(laps + 1);
    std::vector<QDateTime> ends(laps + 1);
    for (int lap = 1; lap <= laps; ++lap) {
        table.SetCell(lap, 1, FormatLapTime(60 + lap / 100.0));
        table.SetCell(lap, 2, FormatLapTime(60 + lap / 100.0));
        ends[size_t(lap)] = End.addSecs(lap);
    }
    const QList<QByteArray> lines = LapTimesText(table, ends).split('\n');
    ASSERT_EQ(lines.size(), 2 * laps + 1); // two lines per lap and the final line break
    EXPECT_EQ(lines[0], "Last sector time = 01:00.01");
    EXPECT_EQ(lines[1], "Lap Time = 01:00.01 at 14:03:08 on 2026-05-01");
    // Lap 256 follows lap 255 instead of starting over at lap 0 or 1.
    EXPECT_EQ(lines[2 * 255], "Last sector time = 01:02.56");
    EXPECT_EQ(lines[2 * 299 + 1], "Lap Time = 01:03.00 at 14:08:07 on 2026-05-01");
}

TEST(LapTimesExport, CommaSeparatedTableWithPlainHeaders)
{
    TLapTimesTable table;
    table.Reset(1);
    table.SetColumnCount(3);
    table.SetCell(1, 1, QStringLiteral("01:23,25")); // a decimal comma is quoted
    table.SetCell(1, 2, QStringLiteral("00:30.50"));
    table.SetCell(1, 3, QStringLiteral("00:52.75"));
    EXPECT_EQ(LapTimesCsv(table), QByteArray(",Lap 1,Lap 2\r\n"
                                             "Time,\"01:23,25\",\r\n"
                                             "Split 1,00:30.50,\r\n"
                                             "Last Sector,00:52.75,\r\n"));
}

TEST(LapTimesExport, WritesTheFileOrSaysWhyNot)
{
    TLapTimesTable table;
    table.Reset(1);
    table.SetCell(1, 1, QStringLiteral("01:00.00"));
    const QString dir = daxoTestHome() + QStringLiteral("/laps");
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/laps.csv");
    EXPECT_TRUE(SaveLapTimesCsv(path, table).isEmpty());
    EXPECT_EQ(ReadLapTimes(path), LapTimesCsv(table));
    EXPECT_TRUE(SaveLapTimesText(dir + QStringLiteral("/laps.txt"), table, {}).isEmpty());
    EXPECT_EQ(ReadLapTimes(dir + QStringLiteral("/laps.txt")), LapTimesText(table, {}));

    // A name that cannot be written gives the reason and leaves what is there.
    EXPECT_FALSE(SaveLapTimesCsv(dir + QStringLiteral("/missing/laps.csv"), table).isEmpty());
    QDir().mkpath(dir + QStringLiteral("/taken.csv"));
    EXPECT_FALSE(SaveLapTimesCsv(dir + QStringLiteral("/taken.csv"), table).isEmpty());
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/taken.csv")).isDir());
}
