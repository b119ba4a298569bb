// The factory test's logic: reading "Production Test.ini" for one unit, the values forced for
// the ideal readings, judging a reading, the bench meter's reply line, and the calibration
// sheet with a file name that stays in its folder.
#include "modules/outputs/ProductionTest.h"

#include "platform/NumberFormat.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace
{
using namespace ProductionTest;

// The unit's part code is matched against each row's PART key: "dx-abc-01" finds ABC in the
// analogue table and AB in the digital one, so matching ignores case and looks for the key inside
// the code. The digital row also holds a non-number "x" that parsing has to skip.
const QByteArray kIni = "; factory test points\r\n"
                        "[Analogue meters]\r\n"
                        "TTi 1906\r\n"
                        "TTi 1908\r\n"
                        "\r\n"
                        "[Digital meters]\r\n"
                        "Racal 1991\r\n"
                        "\r\n"
                        "[Analogue Test Requirements]\r\n"
                        "PART;UNIT;VALUES;TOLERANCE\r\n"
                        "XYZ;V;{1,2};0.1\r\n"
                        "ABC;V;{0.5,1.0,2.5,4.5};0.05\r\n"
                        "\r\n"
                        "[Digital Test Requirements]\r\n"
                        "PART;UNIT;VALUES;TOLERANCE\r\n"
                        "AB;Hz;{100,1000,x,5000};10\r\n";
} // namespace

TEST(ProductionTestIni, TheUnitsRowGivesItsIdealValuesAndTolerance)
{
    // ParseIni returns either an Ini or an Error text, and the assertion prints the error so a
    // failing parse shows why.
    const TProductionTestIniResult result = ParseIni(kIni, QStringLiteral("dx-abc-01"));
    ASSERT_TRUE(result.Ini) << result.Error.toStdString();
    const TProductionTestIni &ini = *result.Ini;
    EXPECT_EQ(ini.AnalogueMeters, (QStringList{"TTi 1906", "TTi 1908"}));
    EXPECT_EQ(ini.DigitalMeters, QStringList{"Racal 1991"});
    // The analogue row ABC is chosen, even though AB would also match the part code, because ABC
    // is the row this test expects for this unit.
    EXPECT_EQ(ini.Analogue.Key, QStringLiteral("ABC"));
    EXPECT_EQ(ini.Analogue.Values, (QList<double>{0.5, 1.0, 2.5, 4.5}));
    EXPECT_DOUBLE_EQ(ini.Analogue.Tolerance, 0.05);
    EXPECT_EQ(ini.Digital.Values, (QList<double>{100, 1000, 5000})) << "items not numbers skipped";
    EXPECT_DOUBLE_EQ(ini.Digital.Tolerance, 10.0);
    // UnitType comes from the digital row's key ("AB"), not from the analogue one ("ABC").
    EXPECT_EQ(ini.UnitType, QStringLiteral("AB")) << "the digital match is the one shown";
}

// Every problem found is collected before failing, so one bad file reports all its faults
// together.
TEST(ProductionTestIni, EveryProblemIsOneLineOfTheMessage)
{
    const struct {
        const char *What;
        QByteArray Text;
        QString PartCode;
        QStringList Lines;
    } cases[] = {
        {"empty file",
         "",
         "ABC",
         {"Unable to locate [Analogue meters] section", "Unable to locate [Digital meters] section",
          "Unable to locate [Analogue Test Requirements] section",
          "Unable to locate [Digital Test Requirements] section"}},
        {"sections without entries",
         "[Analogue meters]\n\n[Digital meters]\nM\n\n[Analogue Test Requirements]\n"
         "PART;UNIT;VALUES;TOLERANCE\nABC;V;1;1\n\n[Digital Test Requirements]\n",
         "ABC",
         {"[Analogue meters] section contains no data",
          "[Digital Test Requirements] section contains no data"}},
        {"no row for the unit",
         kIni,
         "QQQ",
         {"[Analogue Test Requirements] section contains no data for QQQ",
          "[Digital Test Requirements] section contains no data for QQQ"}},
        // The header is never the unit's row, even for a part code that contains its key.
        {"part code naming the header",
         kIni,
         "PART-9",
         {"[Analogue Test Requirements] section contains no data for PART-9",
          "[Digital Test Requirements] section contains no data for PART-9"}},
        {"two missing columns",
         "[Analogue meters]\nM\n\n[Digital meters]\nM\n\n[Analogue Test Requirements]\n"
         "PART;VALUE;TOLERANCE\nABC;1;1\n\n[Digital Test Requirements]\n"
         "part;unit;values;tolerance\nABC;Hz;1;1\n",
         "ABC",
         {"[Analogue Test Requirements] contains no index for UNIT",
          "[Analogue Test Requirements] contains no index for VALUES"}},
        {"tolerance not a number",
         "[Analogue meters]\nM\n\n[Digital meters]\nM\n\n[Analogue Test Requirements]\n"
         "PART;UNIT;VALUES;TOLERANCE\nABC;V;1;wide\n\n[Digital Test Requirements]\n"
         "PART;UNIT;VALUES;TOLERANCE\nABC;Hz;1;1\n",
         "ABC",
         {"[Analogue Test Requirements] has no number as TOLERANCE for ABC"}},
        // Nothing to measure would make a test that passes untouched.
        {"no number as values in either row",
         "[Analogue meters]\nM\n\n[Digital meters]\nM\n\n[Analogue Test Requirements]\n"
         "PART;UNIT;VALUES;TOLERANCE\nABC;V;{0.5V,1.0V};0.05\n\n[Digital Test Requirements]\n"
         "PART;UNIT;VALUES;TOLERANCE\nABC;Hz;;10\n",
         "ABC",
         {"[Analogue Test Requirements] section contains no data for ABC",
          "[Digital Test Requirements] section contains no data for ABC"}},
    };
    // The Error text is a fixed heading line followed by each problem, with CR LF between lines
    // and no trailing separator; Ini stays empty whenever any problem is found.
    for (const auto &c : cases) {
        const TProductionTestIniResult result = ParseIni(c.Text, c.PartCode);
        EXPECT_FALSE(result.Ini) << c.What;
        EXPECT_EQ(result.Error, QStringLiteral("Invalid Production Test.ini file\r\n") +
                                    c.Lines.join(QStringLiteral("\r\n")))
            << c.What;
    }
}

// One row without values is accepted as long as the other row has some; only both empty is
// refused, as in the "no number as values" case above.
TEST(ProductionTestIni, AUnitWithOneKindOfOutputOnlyLeavesTheOtherRowEmpty)
{
    // Replacing the digital values with an empty field keeps the row, its unit and its tolerance,
    // so only VALUES is empty.
    const QByteArray text = QByteArray(kIni).replace("AB;Hz;{100,1000,x,5000};10", "AB;Hz;;10");
    const TProductionTestIniResult result = ParseIni(text, QStringLiteral("dx-abc-01"));
    ASSERT_TRUE(result.Ini) << result.Error.toStdString();
    EXPECT_EQ(result.Ini->Analogue.Values, (QList<double>{0.5, 1.0, 2.5, 4.5}));
    EXPECT_TRUE(result.Ini->Digital.Values.isEmpty());
}

// Blanks split fields just as semicolons do, so "{0.5, 1.0}" becomes two fields. Quotes keep
// blanks, a doubled quote inside quotes gives one quote, outer blanks are trimmed, and a trailing
// semicolon yields a last empty field.
TEST(ProductionTestIni, FieldsSplitAtSemicolonsAndBlanksUnlessQuoted)
{
    const struct {
        QString Entry;
        QStringList Fields;
    } cases[] = {
        {"ABC;V;{0.5,1.0};0.05", {"ABC", "V", "{0.5,1.0}", "0.05"}},
        {"ABC;V;{0.5, 1.0};0.05", {"ABC", "V", "{0.5,", "1.0}", "0.05"}},
        {"\"AB C\";V", {"AB C", "V"}},
        {"  AB ;  V", {"AB", "V"}},
        {"AB;;V", {"AB", "", "V"}},
        {"AB;", {"AB", ""}},
        {"\"say \"\"hi\"\"\";x", {"say \"hi\"", "x"}},
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SplitEntry(c.Entry), c.Fields) << c.Entry.toStdString();
}

// LoadIni checks the file before parsing it: whether it exists, whether it is a regular file, and
// its size. Each refusal names the path except the missing-file message.
TEST(ProductionTestIni, AMissingOversizedOrIrregularFileIsReported)
{
    const QString folder = daxoTestHome();
    EXPECT_EQ(LoadIni(folder + QStringLiteral("/none.ini"), QStringLiteral("ABC")).Error,
              QStringLiteral("Unable to locate Production Test.ini file"));
    QFile big(folder + QStringLiteral("/big.ini"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // MaxIniBytes + 1 is the smallest size that must be refused; the message calls the limit 1 MB.
    big.write(QByteArray(MaxIniBytes + 1, 'x'));
    big.close();
    EXPECT_EQ(LoadIni(big.fileName(), QStringLiteral("ABC")).Error,
              big.fileName() + QStringLiteral(" is larger than 1 MB"));
    // A FIFO in its place is refused at once rather than waited on.
    const QString fifo = folder + QStringLiteral("/pipe.ini");
    // The FIFO has no writer, so a loader that opened it for reading could block; the expected
    // message shows the file type is checked first.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(LoadIni(fifo, QStringLiteral("ABC")).Error,
              fifo + QStringLiteral(" is not a regular file"));
    QFile good(folder + QStringLiteral("/Production Test.ini"));
    ASSERT_TRUE(good.open(QIODevice::WriteOnly));
    good.write(kIni);
    good.close();
    // The same loader accepts the real file, which confirms the refusals above come from the
    // checks rather than from the folder.
    EXPECT_TRUE(LoadIni(good.fileName(), QStringLiteral("ABC")).Ini);
}

// Analogue ideals scale by 80 for Older and DX3 (0.5 gives 40, 4.5 gives 360, 2.5 gives 200) and
// by 36 for SpeedSensor (2.5 gives 90). Digital ideals on DX3 and SpeedSensor give the same forced
// value.
TEST(ProductionTestJudgement, IdealReadingsBecomeForcedValues)
{
    const struct {
        TWindow Window;
        bool Analogue;
        double Ideal;
        double Forced;
    } cases[] = {
        {TWindow::Older, true, 0.5, 40.0},
        {TWindow::Older, true, 4.5, 360.0},
        {TWindow::DX3, true, 2.5, 200.0},
        {TWindow::SpeedSensor, true, 2.5, 90.0},
        {TWindow::DX3, false, 1000, 9.00009},
        {TWindow::SpeedSensor, false, 1000, 9.00009},
        // The older loggers' forced speed never drops below 0.5 km/h.
        {TWindow::Older, false, 10, 0.5},
        {TWindow::Older, true, 0.0, 0.5},
        {TWindow::DX3, true, 0.0, 0.0},
    };
    // Comparing with a tolerance of 1e-9 allows for rounding in the scaling while still catching a
    // wrong factor.
    for (const auto &c : cases)
        EXPECT_NEAR(ForcedValue(c.Window, c.Analogue, c.Ideal), c.Forced, 1e-9)
            << int(c.Window) << ' ' << c.Analogue << ' ' << c.Ideal;
}

// The tolerance bound is inclusive: with 1000 ± 10, 1010 passes but 1010.01 fails. With 0.5 ±
// 0.05, both 0.55 and 0.45 pass although these decimals are not exact in binary.
TEST(ProductionTestJudgement, ReadingsAreJudgedOnTheirNumbers)
{
    const struct {
        double Ideal, Tolerance, Reading;
        // Passes is judged on the raw reading, not on the four-decimal text shown in the grid.
        bool Passes;
    } cases[] = {
        {1000, 10, 1000, true},
        {1000, 10, 1010, true},
        {1000, 10, 990, true},
        {1000, 10, 1011, false},
        {1000, 10, 1010.01, false},
        {0.5, 0.05, 0.55, true},
        {0.5, 0.05, 0.45, true},
        {2.5, 0.05, 2.55, true},
        {4.5, 0.05, 4.45, true},
        // Shown as "0.5500" in the grid, yet outside the tolerance.
        {0.5, 0.05, 0.55004, false},
        {0.5, 0.05, 0.44996, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Passes(c.Ideal, c.Tolerance, c.Reading), c.Passes)
            << c.Ideal << " +- " << c.Tolerance << ": " << c.Reading;
}

TEST(ProductionTestJudgement, MeterLinesAreEighteenCharactersWithTheirNumberFirst)
{
    // The comma separator stays in force for the whole test, which shows that meter parsing
    // ignores the user's locale.
    const TDecimalSeparatorScope comma(',');
    const struct {
        QByteArray Line;
        // A line is accepted only if it is exactly 18 bytes ending in CR LF, has a blank as the
        // 12th character, and has a number in the first eleven. Exponent form is read too:
        // "+1.2E+001" gives 12.
        std::optional<double> Value;
    } cases[] = {
        {"    1.25003 VDC \r\n", 1.25003},
        {"   -4.50000 VDC \r\n", -4.5},
        {"  +1.2E+001 VDC \r\n", 12.0},
        {"    1.25003 VDC\r\n", std::nullopt},  // 17 characters
        {"    1.250031VDC \r\n", std::nullopt}, // no blank as the 12th
        {"    1,25003 VDC \r\n", std::nullopt}, // the meter's "." whatever the user's separator
        {"    1.25003 VDC \r\r", std::nullopt}, // no line feed
        {"  OVERLOAD  VDC \r\n", std::nullopt},
    };
    // Any malformed or overloaded line yields nullopt rather than a number, so the caller can tell
    // a bad reply from a zero reading.
    for (const auto &c : cases)
        EXPECT_EQ(ParseMeterLine(c.Line), c.Value) << c.Line.toStdString();
}

TEST(ProductionTestSheet, SheetListsTheUnitTheMetersAndEveryReading)
{
    TSheet sheet;
    sheet.UnitType = QStringLiteral("ABC");
    sheet.SerialNumber = QStringLiteral("012345");
    sheet.Firmware = QStringLiteral("DAXO II V02.20");
    sheet.GPSRevision = QStringLiteral("DA12");
    sheet.Tested = QDateTime(QDate(2026, 12, 12), QTime(23, 5));
    sheet.VoltMeter = QStringLiteral("TTi 1906");
    sheet.FreqMeter = QStringLiteral("Racal 1991");
    // Each block holds an output number, its ideal texts and its actual texts in matching order;
    // the sheet writes these texts unchanged.
    sheet.Analogue = {{1, {"0.5", "4.5"}, {"0.5001", "4.4990"}}};
    sheet.Digital = {{1, {"1000"}, {"1003"}}, {2, {"1000"}, {"999"}}};
    // The date line uses the default locale's short time, then its short date, so the expected
    // text is built with the same locale.
    const QLocale locale;
    // The Ideal column is padded to 14 characters ("0.5" plus 11 blanks). Each block ends with an
    // empty line, including the last one.
    const QStringList expected{
        "[INFO]",
        "Unit Type:       ABC",
        "Serial Number:   012345",
        "Firmware:        DAXO II V02.20",
        "GPS Revision:   DA12",
        "Date Tested:     " + locale.toString(QTime(23, 5), QLocale::ShortFormat) + ' ' +
            locale.toString(QDate(2026, 12, 12), QLocale::ShortFormat),
        "Volt Meter:      TTi 1906",
        "Freq Meter:      Racal 1991",
        "",
        "[CALIBRATED VOLTAGES 1]",
        "Ideal         Actual",
        "0.5           0.5001",
        "4.5           4.4990",
        "",
        "[CALIBRATED FREQUENCIES 1]",
        "Ideal         Actual",
        "1000          1003",
        "",
        "[CALIBRATED FREQUENCIES 2]",
        "Ideal         Actual",
        "1000          999",
        "",
    };
    EXPECT_EQ(SheetLines(sheet), expected);

    QTemporaryDir dir(daxoTestHome() + QStringLiteral("/sheets-XXXXXX"));
    // SheetFileName joins the unit type and serial with "_" and adds ".txt".
    const QString path = dir.filePath(SheetFileName(sheet.UnitType, sheet.SerialNumber));
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("ABC_012345.txt"));
    // An empty string from WriteSheet means success; a failure returns a message instead.
    EXPECT_EQ(WriteSheet(path, sheet), QString());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds the sheet lines joined by CR LF plus a final CR LF. Because the last line is
    // empty, the file ends with two CR LFs.
    EXPECT_EQ(file.readAll(), expected.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    // The subfolder "missing" is never created, so the save fails and the message keeps its fixed
    // prefix.
    EXPECT_TRUE(WriteSheet(dir.filePath(QStringLiteral("missing/x.txt")), sheet)
                    .startsWith(QStringLiteral("Cannot save calibration data: ")));
}

// Decimals is a minimum: 0.25 with one decimal becomes "0.25" and 1000.4 with none becomes
// "1000.4", so no digit of the ideal is lost. Tiny values such as 1e-40 switch to exponent form.
TEST(ProductionTestSheet, IdealsKeepTheGridsDecimalsAndAddWhatTheNumberNeeds)
{
    const struct {
        double Ideal;
        int Decimals;
        const char *Text;
    } cases[] = {
        {0.5, 1, "0.5"},     {1.0, 1, "1.0"},       {0.25, 1, "0.25"},
        {2.25, 1, "2.25"},   {4.75, 1, "4.75"},     {-0.05, 1, "-0.05"},
        {1000, 0, "1000"},   {1000.4, 0, "1000.4"}, {0.123456789, 1, "0.123456789"},
        {1e-40, 1, "1E-40"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IdealText(c.Ideal, c.Decimals), QLatin1String(c.Text)) << c.Text;
    // Written with the user's separator, as the grid is.
    const TDecimalSeparatorScope comma(',');
    // Unlike meter lines, ideals follow the user's separator, so this grid and sheet text shows
    // "0,25".
    EXPECT_EQ(IdealText(0.25, 1), QStringLiteral("0,25"));
}

TEST(ProductionTestSheet, SerialTextCannotMoveTheSheetOutOfItsFolder)
{
    const QDir folder(daxoTestHome());
    // These serials cover forward and back slashes, "..", a run of dots, and control characters.
    for (const QString &serial : {QStringLiteral("../../etc/x"), QStringLiteral("a\\..\\b"),
                                  QStringLiteral("..."), QStringLiteral("12\n34\x01")}) {
        const QString name = SheetFileName(QStringLiteral("ABC"), serial);
        EXPECT_FALSE(name.contains(QLatin1Char('/'))) << name.toStdString();
        EXPECT_FALSE(name.contains(QLatin1Char('\\'))) << name.toStdString();
        EXPECT_FALSE(name.contains(QStringLiteral(".."))) << name.toStdString();
        EXPECT_TRUE(name.startsWith(QStringLiteral("ABC_"))) << name.toStdString();
        EXPECT_TRUE(name.endsWith(QStringLiteral(".txt"))) << name.toStdString();
        // Every character at or above 0x20 means no control character, such as the newline or 0x01
        // in the last serial, survives into the name.
        for (QChar c : name)
            EXPECT_GE(c.unicode(), 0x20) << name.toStdString();
        // A name whose absolute directory equals the folder is a single entry of that folder, so
        // it cannot reach a parent or subfolder.
        EXPECT_EQ(QFileInfo(folder.filePath(name)).absoluteDir(), folder);
    }
}

TEST(ProductionTestSheet, UnitTypeAndTypedNamesStayOneNameInTheFolder)
{
    // The unit type names the sheet's folder and the operator may type another file name: both
    // are kept to one entry of the folder they go in.
    const QDir folder(daxoTestHome());
    for (const QString &text : {QStringLiteral(".."), QStringLiteral("../up"),
                                QStringLiteral("a/b\\c"), QStringLiteral("name."), QString()}) {
        // An empty input, "..", separators and a trailing dot are all turned into a name that is
        // not empty, not ".", has no "..", and does not end with a dot.
        const QString name = SafeFileName(text);
        EXPECT_FALSE(name.isEmpty());
        EXPECT_NE(name, QStringLiteral("."));
        EXPECT_FALSE(name.contains(QStringLiteral(".."))) << name.toStdString();
        EXPECT_FALSE(name.endsWith(QLatin1Char('.'))) << name.toStdString();
        EXPECT_EQ(QFileInfo(folder.filePath(name)).absoluteDir(), folder) << name.toStdString();
    }
}
