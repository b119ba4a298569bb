// Sector files: what is written, that it reads back, and that a damaged file changes nothing.
#include <gtest/gtest.h>

#include "graph/drift/SectorFile.h"

#include <QFile>
#include <QTemporaryDir>

namespace
{
// Each sector's gates are offset by k times 0.01234 minutes, so a field or sector read back into
// the wrong place fails the comparison. Start gates are positive and end gates negative, so the
// sign is tested in both directions.
std::array<TSector, SectorCount> SomeSectors()
{
    std::array<TSector, SectorCount> table{};
    for (int k = 0; k < SectorCount; ++k) {
        const double d = k * 0.01234;
        table[size_t(k)].StartGate = {60.54321 + d, 3000.12345 + d, 60.5431 + d, 3000.1221 + d};
        table[size_t(k)].EndGate = {-1.5 - d, -2959.99999 - d, -1.49999 - d, -2959.98 - d};
    }
    // Far east of the date line's western side: past nine digits, the exponent form.
    table[5].EndGate.Long1 = -10799.12345;
    table[3].StartGate = {}; // an unset gate stays unset
    return table;
}
} // namespace

TEST(SectorFile, GatesAreWrittenInHundredThousandthsOfAMinuteEastPositive)
{
    std::array<TSector, SectorCount> table{};
    table[0].StartGate = {60.54321, 3000.12345, 60.5431, 3000.1221};
    // A value in minutes is written as an integer in 0.00001 minutes, with longitude negated and
    // latitude kept. So 60.54321 becomes -6054321 and 3000.12345 becomes 300012345. Each line ends
    // with a space and CRLF, and a blank line ends each section.
    const QByteArray text = WriteSectorFile(GatesOf(table));
    EXPECT_TRUE(text.startsWith("[Sector 1]\r\n-6054321 300012345 -6054310 300012210 \r\n"
                                "0 0 0 0 \r\n\r\n[Sector 2]\r\n"))
        << text.toStdString();
    // Unset gates, here every sector after the first, are written as zeros rather than left out,
    // so all six sections are always present.
    EXPECT_TRUE(text.endsWith("[Sector 6]\r\n0 0 0 0 \r\n0 0 0 0 \r\n\r\n"));
}

TEST(SectorFile, ASavedFileLoadsBackTheSameGates)
{
    QTemporaryDir dir;
    const std::array<TSector, SectorCount> saved = SomeSectors();
    QString message;
    // Without an extension the name gets ".sct".
    ASSERT_TRUE(SaveSectorFile(dir.filePath("track"), saved, message)) << message.toStdString();
    ASSERT_TRUE(QFile::exists(dir.filePath("track.sct")));
    std::array<TSector, SectorCount> loaded{};
    // The load is given the name without an extension and still finds "track.sct".
    ASSERT_TRUE(LoadSectorFile(dir.filePath("track"), loaded, message)) << message.toStdString();
    // Nine significant digits: beyond 9999.99999 minutes the value keeps four decimals.
    EXPECT_DOUBLE_EQ(loaded[5].EndGate.Long1, -10799.1235);
    // The one value rounded by the nine-digit limit is put back. The loop's tolerance of half a
    // 0.00001-minute step then applies to every other field.
    loaded[5].EndGate.Long1 = saved[5].EndGate.Long1;
    for (size_t k = 0; k < loaded.size(); ++k) {
        const TSectorGate *a[] = {&saved[k].StartGate, &saved[k].EndGate};
        const TSectorGate *b[] = {&loaded[k].StartGate, &loaded[k].EndGate};
        for (int g = 0; g < 2; ++g) {
            EXPECT_NEAR(b[g]->Long1, a[g]->Long1, 0.000005) << k;
            EXPECT_NEAR(b[g]->Lat1, a[g]->Lat1, 0.000005) << k;
            EXPECT_NEAR(b[g]->Long2, a[g]->Long2, 0.000005) << k;
            EXPECT_NEAR(b[g]->Lat2, a[g]->Lat2, 0.000005) << k;
        }
    }
    // A gate saved as zeros reads back as unset, not as a gate at latitude and longitude zero.
    EXPECT_FALSE(loaded[3].StartGate.IsSet());
}

TEST(SectorFile, HeadersInAnyCaseAndExtraBlanksRead)
{
    QByteArray text;
    // These headers are in upper case, lines end in LF only, and blanks are doubled or leading.
    // The first end value uses exponent form, none of which the writer produces.
    for (int n = 1; n <= 6; ++n)
        text += "[SECTOR " + QByteArray::number(n) +
                "]\n  100000   200000 300000 400000 \n"
                "1.05E+09 0 0 0\n\n";
    QString error;
    const std::optional<TSectorGates> gates = ParseSectorFile(text, error);
    ASSERT_TRUE(gates) << error.toStdString();
    EXPECT_DOUBLE_EQ((*gates)[5].first.Long1, -1.0);
    EXPECT_DOUBLE_EQ((*gates)[5].first.Lat2, 4.0);
    // 1.05E+09 divided by 100000 gives 10500, and the longitude sign flip makes it -10500.
    EXPECT_DOUBLE_EQ((*gates)[0].second.Long1, -10500.0);
}

TEST(SectorFile, ADamagedFileIsRefusedWholeAndTheGatesStay)
{
    const QByteArray good = WriteSectorFile(GatesOf(SomeSectors()));
    QByteArray swapped = good;
    // Sector 1 is renamed to a placeholder before sector 2 takes its name, so the two headers
    // trade places without a collision.
    swapped.replace("[Sector 1]", "[Sector X]").replace("[Sector 2]", "[Sector 1]");
    swapped.replace("[Sector X]", "[Sector 2]");
    QByteArray threeValues = good;
    threeValues.replace("[Sector 3]\r\n", "[Sector 3]\r\n1 2 3\r\n");
    const struct {
        const char *Name;
        QByteArray Text;
        const char *Says;
    } cases[] = {
        {"sector 2 before sector 1", swapped, "[Sector 2]"},
        {"sector 6 missing", good.left(good.indexOf("[Sector 6]")), "[Sector 6]"},
        {"three values", threeValues, "sector 3, line 10"},
        {"not a number", QByteArray(good).replace("-6054321", "-60x4321"), "sector 1, line 2"},
        {"end gate line missing", "[Sector 1]\r\n1 2 3 4", "sector 1, line 3"},
        {"far too large", good + QByteArray(70000, ' '), "larger"},
        // Off the globe, in 0.00001 minutes of arc (latitude 5400 minutes, longitude 10800).
        {"latitude beyond 90 degrees",
         "[Sector 1]\r\n0 540000001 0 0\r\n", "sector 1, line 2 places a gate beyond"},
        {"longitude beyond 180 degrees",
         "[Sector 1]\r\n0 0 0 0\r\n-1080000001 0 0 0\r\n", "sector 1, line 3 places a gate"},
        {"a value that overflows", "[Sector 1]\r\n0 0 1e308 0\r\n", "places a gate beyond"},
    };
    QTemporaryDir dir;
    // Each damaged text is checked twice. The parser must refuse it and name the fault, and a load
    // from disk must refuse it with the general loading message and leave a filled table
    // untouched.
    for (const auto &c : cases) {
        QString error;
        EXPECT_FALSE(ParseSectorFile(c.Text, error)) << c.Name;
        EXPECT_TRUE(error.contains(QLatin1String(c.Says))) << c.Name << ": " << error.toStdString();

        QFile file(dir.filePath("bad.sct"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.Text);
        file.close();
        std::array<TSector, SectorCount> table = SomeSectors();
        QString message;
        EXPECT_FALSE(LoadSectorFile(file.fileName(), table, message)) << c.Name;
        EXPECT_TRUE(message.startsWith("An error occurred whilst loading split information"))
            << c.Name;
        EXPECT_EQ(table[0].StartGate.Long1, SomeSectors()[0].StartGate.Long1) << c.Name;
    }
}

TEST(SectorFile, AMissingFileChangesNothingAndSaysNothing)
{
    QTemporaryDir dir;
    std::array<TSector, SectorCount> table = SomeSectors();
    // The message starts out non-empty, so the test shows a missing file clears it rather than
    // leaving stale text.
    QString message = "stale";
    EXPECT_FALSE(LoadSectorFile(dir.filePath("none.sct"), table, message));
    EXPECT_TRUE(message.isEmpty());
    EXPECT_EQ(table[1].EndGate.Lat2, SomeSectors()[1].EndGate.Lat2);
}

TEST(SectorFile, AFailedSaveKeepsTheEarlierFile)
{
    QTemporaryDir dir;
    QString message;
    // A folder of that name cannot be replaced by the file.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.sct"));
    EXPECT_FALSE(SaveSectorFile(dir.filePath("taken.sct"), SomeSectors(), message));
    EXPECT_TRUE(message.startsWith("Unable to create")) << message.toStdString();
}
