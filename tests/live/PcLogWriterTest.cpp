// PC logging of the live stream: which samples reach the file, how files are numbered, and that
// what is written loads back through the program's own reader to the values that were streamed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "../link/LiveModel.h"
#include "StreamGenerator.h"
#include "core/files/KvoReader.h"
#include "core/model/GlobalVariables.h"
#include "core/model/UnitsOfMeasurement.h"
#include "link/LiveValues.h"
#include "link/StreamReceiver.h"
#include "live/PcLogWriter.h"

namespace
{

const QDateTime kMorning(QDate(2026, 5, 14), QTime(9, 30, 0));

QByteArray ReadPcLog(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

kvo::TReadResult Load(const QString &path)
{
    const QByteArray bytes = ReadPcLog(path);
    kvo::TReadSettings settings;
    settings.DistanceUnitName = QStringLiteral("metres");
    settings.VersionText = QStringLiteral("1.0");
    kvo::TReadCallbacks callbacks;
    callbacks.AskLogRate = [] { return 20.0; };
    return kvo::ReadLoggedData(std::string_view(bytes.constData(), size_t(bytes.size())), settings,
                               callbacks);
}

// Data lines of a file: the lines after "[data]".
QList<QByteArray> DataLines(const QString &path)
{
    const QByteArray bytes = ReadPcLog(path);
    const qsizetype at = bytes.indexOf("[data]\r\n");
    if (at < 0)
        return {};
    QList<QByteArray> lines = bytes.mid(at + 8).split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.pop_back();
    return lines;
}

class PcLogWriterTest : public ::testing::Test
{
protected:
    PcLogWriterTest()
    {
        comms.LogFilePrefix = QStringLiteral("dizad_");
        comms.StreamReady = 1;
        comms.ChannelMask = 0x3; // satellites and time
        settings.LogFolder = dir.path() + QStringLiteral("/Log Files");
        writer = std::make_unique<TPcLogWriter>(comms, settings);
        writer->Clock = [this] { return now; };
    }

    QString Day(const QDateTime &when = kMorning) const { return writer->DayFolder(when.date()); }

    // One decoded sample as the receiver leaves it: previous copy first, then the new values.
    void Feed(double time, double knots)
    {
        comms.SavePreviousSample();
        comms.Time = time;
        comms.SpeedKnots = knots;
        comms.Satellites = 9;
        writer->LogSample();
    }

    // The time fields of every data line of a file, in hundredths.
    std::vector<int> LoggedTimes(const QString &path)
    {
        std::vector<int> times;
        for (const QByteArray &line : DataLines(path)) {
            const QList<QByteArray> fields = line.trimmed().split(' ');
            const QByteArray t = fields.value(1);
            const int h = t.left(2).toInt(), m = t.mid(2, 2).toInt();
            const double s = t.mid(4).toDouble();
            times.push_back(int(std::lround((h * 3600 + m * 60 + s) * 100)));
        }
        return times;
    }

    // Continuous logging of time, speed and height, with the program's data model behind the
    // live values: what a file takes of the units and the logger comes from it.
    TGlobalVariables &LogWithModel()
    {
        TGlobalVariablesSetup setup;
        setup.CPUMeasureMilliseconds = 0;
        loggerModel = std::make_unique<TGlobalVariables>(setup);
        comms.SetModel(loggerModel.get());
        comms.ChannelMask = (1u << 1) | (1u << 4) | (1u << 6);
        settings.MoveThreshold = 0;
        writer->SetSettings(settings);
        return *loggerModel;
    }

    QTemporaryDir dir;
    std::unique_ptr<TGlobalVariables>
        loggerModel; // outlives the writer, which may still close a file
    TComms comms;
    TPcLogSettings settings;
    std::unique_ptr<TPcLogWriter> writer;
    QDateTime now = kMorning;
};

TEST_F(PcLogWriterTest, StretchesKeepTheStationarySampleBeforeAndAfter)
{
    struct Case {
        const char *name;
        double threshold;
        std::vector<double> knots; // one sample per second from t = 1
        std::vector<int> expected; // logged seconds
    };
    const Case cases[] = {
        {"two stretches", 0.27, {0, 0, 5, 5, 5, 0, 0, 0, 5, 5}, {2, 3, 4, 5, 6, 8, 9, 10}},
        // The stationary sample ending a stretch is not written again when moving resumes.
        {"stop of one sample", 0.27, {0, 5, 0, 5, 5}, {1, 2, 3, 4, 5}},
        {"never moving", 0.27, {0, 0.2, 0.26, 0}, {}},
        {"threshold reached exactly", 0.27, {0, 0.27, 0}, {1, 2, 3}},
        // Continuous logging: every sample, the first preceded once by the one before it.
        {"continuous", 0.0, {0, 0, 0, 4, 0}, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        settings.MoveThreshold = c.threshold;
        writer->SetSettings(settings);
        comms.Time = 0;
        comms.LastLoggedTime = -1;
        writer->Start();
        for (size_t i = 0; i < c.knots.size(); ++i)
            Feed(double(i + 1), c.knots[i]);
        const QString path = comms.LogFileOpen ? comms.LogFilePath : QString();
        writer->Stop();
        std::vector<int> want;
        for (int s : c.expected)
            want.push_back(s * 100);
        if (want.empty()) {
            EXPECT_TRUE(path.isEmpty()) << "no file is created before the vehicle moves";
            continue;
        }
        EXPECT_EQ(LoggedTimes(path), want);
        QFile::remove(path);
    }
}

TEST_F(PcLogWriterTest, NumbersNeverReplaceAFileTheyDidNotCreate)
{
    settings.MoveThreshold = 0;
    writer->SetSettings(settings);
    auto logLines = [&](int count) {
        writer->Start();
        for (int i = 0; i < count; ++i)
            Feed(100 + i, 5);
        const QString path = comms.LogFilePath;
        writer->Stop();
        return QFileInfo(path).fileName();
    };

    // The first file of a day is 001 whatever the previous day reached.
    comms.LogIndex = 17;
    EXPECT_EQ(logLines(25), "dizad_001.kvo");
    EXPECT_EQ(logLines(25), "dizad_002.kvo");

    // A file already in the day folder (a crash before the index was saved, or another
    // program) raises the number, whatever the stored index says.
    QFile stranger(Day() + QStringLiteral("/dizad_007.kvo"));
    ASSERT_TRUE(stranger.open(QIODevice::WriteOnly));
    stranger.write("not ours");
    stranger.close();
    comms.LogIndex = 1;
    EXPECT_EQ(logLines(25), "dizad_008.kvo");
    EXPECT_EQ(ReadPcLog(stranger.fileName()), "not ours");

    // Fewer than 20 lines: the next file takes the short one's number and replaces it.
    EXPECT_EQ(logLines(5), "dizad_009.kvo");
    EXPECT_EQ(logLines(30), "dizad_009.kvo");
    EXPECT_EQ(DataLines(Day() + QStringLiteral("/dizad_009.kvo")).size(), 30);

    // A link to nowhere holds its name as firmly as a file: the next number goes past it.
    const QString dangling = Day() + QStringLiteral("/dizad_010.kvo");
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/gone.kvo"), dangling));
    EXPECT_EQ(logLines(25), "dizad_011.kvo");
    ASSERT_TRUE(QFile::remove(dangling));
    ASSERT_TRUE(QFile::remove(Day() + QStringLiteral("/dizad_011.kvo")));

    // A restart: a new writer with a lost index goes on after the files on disk.
    comms.LogIndex = 0;
    writer = std::make_unique<TPcLogWriter>(comms, settings);
    writer->Clock = [this] { return now; };
    EXPECT_EQ(logLines(3), "dizad_010.kvo");
    // A short file this writer did not create (appended to, after a restart) stays.
    writer = std::make_unique<TPcLogWriter>(comms, settings);
    writer->Clock = [this] { return now; };
    writer->Append();
    Feed(500, 5);
    writer->Stop();
    EXPECT_EQ(logLines(25), "dizad_011.kvo");
    EXPECT_TRUE(QFile::exists(Day() + QStringLiteral("/dizad_010.kvo")));

    // The next day starts again at 001 in its own folder.
    now = kMorning.addDays(1);
    EXPECT_EQ(logLines(25), "dizad_001.kvo");
    EXPECT_TRUE(QFile::exists(Day(now) + QStringLiteral("/dizad_001.kvo")));
    EXPECT_EQ(QDir(Day()).entryList(QDir::Files).size(), 7); // 001 002 007 to 011
}

// Start after a stop goes on in the same file, under its one header. A file removed or emptied
// meanwhile is made again with its header: its lines alone would not load as a file at all.
TEST_F(PcLogWriterTest, ResumingALogThatIsGoneOrEmptyStartsItAgainWithItsHeader)
{
    settings.MoveThreshold = 0;
    writer->SetSettings(settings);
    const struct {
        const char *name;
        std::function<bool(const QString &)> meanwhile;
        std::vector<int> times; // hundredths
    } cases[] = {
        {"kept", [](const QString &) { return true; }, {100, 200, 300, 400}},
        {"removed", [](const QString &path) { return QFile::remove(path); }, {300, 400}},
        {"emptied", [](const QString &path) { return QFile::resize(path, 0); }, {300, 400}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writer->Start();
        Feed(1, 5);
        Feed(2, 5);
        const QString path = comms.LogFilePath;
        writer->Stop();
        ASSERT_TRUE(c.meanwhile(path));
        writer->Append();
        EXPECT_TRUE(comms.LoggingOn);
        Feed(3, 5);
        Feed(4, 5);
        writer->Stop();
        EXPECT_EQ(comms.LogFilePath, path);
        EXPECT_EQ(ReadPcLog(path).count("[data]"), 1);
        const kvo::TReadResult r = Load(path);
        EXPECT_EQ(r.Status, kvo::TReadStatus::Ok);
        EXPECT_EQ(r.Run.SampleCount, int(c.times.size()));
        EXPECT_EQ(LoggedTimes(path), c.times);
    }
}

TEST_F(PcLogWriterTest, VoiceTagMarksOneLineAndNamesItsClipAfterIt)
{
    settings.MoveThreshold = 0;
    writer->SetSettings(settings);
    QStringList clips;
    writer->Hooks.StartVoiceTag = [&](const QString &base) { clips << base; };
    writer->Start();
    Feed(3600.5, 5);
    writer->VoiceTagRequested = true;
    Feed(3600.6, 5);
    Feed(3600.7, 5);
    writer->Stop();
    ASSERT_EQ(clips.size(), 1);
    EXPECT_EQ(clips[0], Day() + QStringLiteral("/dizad_001_010000.60"));
    const QList<QByteArray> lines = DataLines(Day() + QStringLiteral("/dizad_001.kvo"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].startsWith("169 ")) << "9 satellites and the mark";
    EXPECT_TRUE(lines[2].startsWith("009 "));
}

TEST_F(PcLogWriterTest, WriterGoneMeansLoggingStopped)
{
    settings.MoveThreshold = 0;
    writer->SetSettings(settings);
    int hookCalls = 0;
    writer->Hooks.Status = [&](TPcLogHooks::TStatus) { ++hookCalls; };
    writer->Start();
    Feed(1, 5);
    Feed(2, 5);
    const QString path = comms.LogFilePath;
    hookCalls = 0;
    writer.reset();
    EXPECT_FALSE(comms.LoggingOn);
    EXPECT_FALSE(comms.LogFileOpen);
    EXPECT_EQ(hookCalls, 0);
    EXPECT_EQ(DataLines(path).size(), 2);
}

TEST_F(PcLogWriterTest, UncreatableFolderStopsLogging)
{
    QFile blocker(dir.path() + QStringLiteral("/blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    settings.LogFolder = blocker.fileName() + QStringLiteral("/Log Files");
    settings.MoveThreshold = 0;
    writer->SetSettings(settings);
    writer->Start();
    Feed(1, 5);
    EXPECT_EQ(writer->LastError(), TPcLogError::CannotCreateFolder);
    EXPECT_FALSE(comms.LoggingOn);
    EXPECT_FALSE(comms.LogFileOpen);
}

// A log removed while it is written (a clean-up of old logs, a synced folder emptied) takes
// every write and keeps nothing: logging stops at the next lines and says why, and a new file
// goes where the folder was.
TEST_F(PcLogWriterTest, ALogRemovedWhileLoggingStopsAndSaysSo)
{
    const struct {
        const char *name;
        std::function<bool(const QString &path)> remove;
    } cases[] = {
        {"the file", [](const QString &path) { return QFile::remove(path); }},
        {"its day folder",
         [](const QString &path) { return QDir(QFileInfo(path).path()).removeRecursively(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        settings.MoveThreshold = 0;
        writer = std::make_unique<TPcLogWriter>(comms, settings);
        writer->Clock = [this] { return now; };
        int failures = 0;
        writer->Hooks.Failed = [&] { ++failures; };
        writer->Start();
        Feed(1, 5);
        Feed(2, 5);
        ASSERT_TRUE(writer->Flush());
        const QString path = comms.LogFilePath;
        ASSERT_TRUE(c.remove(path));

        Feed(3, 5);
        EXPECT_FALSE(writer->Flush());
        EXPECT_EQ(writer->LastError(), TPcLogError::CannotWrite);
        EXPECT_EQ(writer->ErrorDetail(), path);
        EXPECT_EQ(writer->ErrorReason(), QString::fromLocal8Bit(std::strerror(ENOENT)));
        EXPECT_FALSE(comms.LoggingOn);
        EXPECT_FALSE(comms.LogFileOpen);
        EXPECT_EQ(failures, 1);
        writer->Stop();
        EXPECT_EQ(failures, 1) << "said once";

        writer->Start();
        Feed(4, 5);
        writer->Stop();
        EXPECT_TRUE(QFileInfo::exists(comms.LogFilePath));
        EXPECT_EQ(LoggedTimes(comms.LogFilePath), std::vector<int>{400});
    }
}

TEST_F(PcLogWriterTest, SparseCANMaskKeepsEveryColumnUnderItsName)
{
    comms.ChannelMask = 0x2;
    comms.CANMask = 0x5; // channels 1 and 3
    comms.AvailableCAN = {{QStringLiteral("oil temp"), QStringLiteral("C"), {}, 32},
                          {QStringLiteral("boost"), QStringLiteral("bar"), {}, 33}};
    comms.ChannelValues[1] = 91.5f;
    comms.ChannelValues[2] = 7.0f; // not in the mask
    comms.ChannelValues[3] = 1.25f;
    settings.MoveThreshold = 0;
    writer->SetSettings(settings);
    writer->Start();
    Feed(10, 5);
    Feed(11, 5);
    writer->Stop();
    const QByteArray text = ReadPcLog(comms.LogFilePath);
    EXPECT_TRUE(
        text.contains("[header]\r\ntime\r\noil temp\r\nboost\r\n\r\n[channel units]\r\nC\r\n"
                      "bar\r\n"));
    EXPECT_TRUE(text.contains("[column names]\r\ntime oil temp boost \r\n[data]\r\n"));
    EXPECT_TRUE(text.endsWith("000011.00 +9.15000E+01 +1.25000E+00 \r\n")) << text.toStdString();

    const kvo::TReadResult r = Load(comms.LogFilePath);
    ASSERT_EQ(r.Status, kvo::TReadStatus::Ok);
    EXPECT_EQ(r.Scan.Header.ExtraNames[1], QStringLiteral("oil temp"));
    EXPECT_EQ(r.Scan.Header.ExtraNames[2], QStringLiteral("boost"));
    ASSERT_EQ(r.Run.SampleCount, 2);
    ASSERT_GE(r.Run.Extra[1].size(), 2u);
    ASSERT_GE(r.Run.Extra[2].size(), 2u);
    EXPECT_FLOAT_EQ(r.Run.Extra[1][1], 91.5f);
    EXPECT_FLOAT_EQ(r.Run.Extra[2][1], 1.25f);
}

// A channel whose name the set-up read did not get still heads its own column: the values of
// the first streamed CAN channel stay under the first column, the second's under its name.
TEST_F(PcLogWriterTest, AChannelWithoutItsNameKeepsItsOwnColumn)
{
    for (const char *first : {"", "CAN 1"}) {
        SCOPED_TRACE(first);
        comms.ChannelMask = 0x2;
        comms.CANMask = 0x3;
        comms.AvailableCAN = {{QString::fromLatin1(first), {}, QStringLiteral("N/A"), 32},
                              {QStringLiteral("FQ 2"), QStringLiteral("Hz"), {}, 33}};
        comms.ChannelValues[1] = 11.5f;
        comms.ChannelValues[2] = 22.25f;
        settings.MoveThreshold = 0;
        writer->SetSettings(settings);
        writer->Start();
        Feed(10, 5);
        Feed(11, 5);
        writer->Stop();
        const QByteArray text = ReadPcLog(comms.LogFilePath);
        EXPECT_TRUE(text.endsWith("000011.00 +1.15000E+01 +2.22500E+01 \r\n"))
            << text.toStdString();

        const kvo::TReadResult r = Load(comms.LogFilePath);
        ASSERT_EQ(r.Status, kvo::TReadStatus::Ok) << text.toStdString();
        ASSERT_EQ(r.Run.SampleCount, 2);
        EXPECT_EQ(r.Scan.Header.ExtraCount, 2);
        EXPECT_EQ(r.Scan.Header.ExtraNames[1], QString::fromLatin1(first));
        EXPECT_EQ(r.Scan.Header.ExtraNames[2], QStringLiteral("FQ 2"));
        EXPECT_EQ(r.Scan.Header.ExtraUnits[2], QStringLiteral("Hz"));
        ASSERT_GE(r.Run.Extra[2].size(), 2u);
        EXPECT_FLOAT_EQ(r.Run.Extra[1][1], 11.5f);
        EXPECT_FLOAT_EQ(r.Run.Extra[2][1], 22.25f);
    }
}

// Channel names and units come from the logger's set-up, which the user types, and the logger
// line from the logger. A "[" in any of them starts a section when the log is loaded, so an
// analog or CAN channel "Oil [bar]" made the whole log unreadable, a unit "[C]" took the units
// of the later channels with it and a logger name "20Hz [v2]" lost the serial number after it.
TEST_F(PcLogWriterTest, BracketsInNamesUnitsAndLoggerLineLoadBack)
{
    const struct {
        const char *Label;
        uint32_t Mask, CANMask;
        uint8_t FirstBit; // the first entry's live channel code
        const char *Name, *Unit, *UnitName;
    } cases[] = {
        {"CAN name", 0x2, 0x3, 32, "Oil [bar]", "bar", "20Hz"},
        {"analog name", 0x2 | (1u << 12), 0x2, 12, "Pot [mm]", "mm", "20Hz"},
        {"unit", 0x2, 0x3, 32, "oil", "[C]", "20Hz"},
        {"logger line", 0x2, 0x3, 32, "oil", "C", "20Hz [v2]"},
    };
    auto braced = [](const char *text) {
        return QString::fromLatin1(text).replace(u'[', u'{').replace(u']', u'}');
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Label);
        comms.ChannelMask = c.Mask;
        comms.CANMask = c.CANMask;
        comms.AvailableCAN = {
            {QString::fromLatin1(c.Name), QString::fromLatin1(c.Unit), {}, c.FirstBit},
            {QStringLiteral("boost"), QStringLiteral("kPa"), {}, 33}};
        comms.ChannelValues[1] = 91.5f;
        comms.ChannelValues[2] = 1.25f;
        settings.MoveThreshold = 0;
        settings.UnitNameText = QString::fromLatin1(c.UnitName);
        settings.SerialNumber = QStringLiteral("012345");
        writer->SetSettings(settings);
        writer->Start();
        Feed(10, 5);
        Feed(11, 5);
        writer->Stop();

        const kvo::TReadResult r = Load(comms.LogFilePath);
        EXPECT_EQ(r.Status, kvo::TReadStatus::Ok) << ReadPcLog(comms.LogFilePath).toStdString();
        EXPECT_EQ(r.Run.SampleCount, 2);
        const auto &header = r.Scan.Header;
        EXPECT_EQ(header.ExtraNames[1], braced(c.Name));
        EXPECT_EQ(header.ExtraUnits[1], braced(c.Unit));
        EXPECT_EQ(header.ExtraNames[2], QStringLiteral("boost"));
        EXPECT_EQ(header.ExtraUnits[2], QStringLiteral("kPa"));
        EXPECT_TRUE(r.Scan.Comments.contains(QStringLiteral("DAxoII ") + braced(c.UnitName)))
            << r.Scan.Comments.join(u'|').toStdString();
        EXPECT_EQ(r.Scan.Logger.SerialNumber.value_or(QString()), QStringLiteral("012345"));
    }
}

TEST_F(PcLogWriterTest, HeaderAndFieldFormats)
{
    comms.ChannelMask = (1u << 0) | (1u << 1) | (1u << 4) | (1u << 7) | (1u << 10);
    settings.SpeedUnit = 2; // knots
    settings.FirmwareRevision = 7;
    settings.GPSEngine = 1;
    settings.GPSFirmware = QStringLiteral("4.1");
    settings.SerialNumber = QStringLiteral("012345");
    settings.SoftwareVersion = QStringLiteral("2.5");
    settings.DiskLoggingVersion = QStringLiteral("1.3");
    settings.UnitNameText = QStringLiteral("20Hz");
    writer->SetSettings(settings);
    const std::string header = writer->HeaderText(kMorning);
    const std::string expectedStart = "File created on 14/05/2026 at 09:30:00\r\n\r\n[header]\r\n"
                                      "satellites\r\ntime\r\nvelocity knots\r\n"
                                      "Vertical velocity knots\r\nBrake Distance m\r\n\r\n"
                                      "[channel units]\r\n\r\n[comments]\r\nDAxoII 20Hz\r\n"
                                      "Firmware Revision : 007\r\nGPS : J-4.1\r\n"
                                      "Serial Number : 012345\r\nSoftware Version : 2.5\r\n"
                                      "Disk Logging Version : 1.3\r\nSecurity Code : ";
    EXPECT_EQ(header.substr(0, expectedStart.size()), expectedStart);
    EXPECT_TRUE(header.ends_with("\r\n\r\n[column names]\r\nsats time velocity vert-vel "
                                 "Brake_Distance \r\n[data]\r\n"));

    struct Case {
        const char *name;
        double time, velocity, verticalMs;
        uint8_t sats, dgps, brake, bit5;
        bool voice;
        const char *line;
    };
    const Case cases[] = {
        {"flags", 3600.0, 12.5, 1.0, 7, 1, 1, 1, false,
         "231 010000.00 012.500 +001.944 000000000000.00 \r\n"},
        // The voice-tag mark replaces the DGPS and bit-5 flags rather than adding to them.
        {"voice mark", 3600.0, 12.5, 1.0, 7, 1, 1, 1, true,
         "231 010000.00 012.500 +001.944 000000000000.00 \r\n"},
        {"voice mark, no flags", 3600.0, 0, 0, 7, 0, 0, 0, true,
         "167 010000.00 000.000 +000.000 000000000000.00 \r\n"},
        // Hundredths are rounded with their carry into the seconds, minutes and hours.
        {"rounding carries", 35999.996, 0, -2.0, 0, 0, 0, 0, false,
         "000 100000.00 000.000 -003.888 000000000000.00 \r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        comms.Time = c.time;
        comms.Velocity = c.velocity;
        comms.VerticalVelocity = c.verticalMs;
        comms.Satellites = c.sats;
        comms.DGPS = c.dgps;
        comms.BrakeTrigger = c.brake;
        comms.StatusBit5 = c.bit5;
        std::string line;
        writer->AppendDataLine(line, false, c.voice);
        EXPECT_EQ(line, c.line);
    }
}

// Each file takes the units and the logger as the program has them when the file is made: the
// window that logs may have opened before the logger was read, and the units may change
// between two logs. The header is single-byte text, as the reader takes it.
TEST_F(PcLogWriterTest, EachFileTakesTheUnitsAndTheLoggerOfItsTime)
{
    TGlobalVariables &model = LogWithModel();
    comms.CANMask = 0x1;
    comms.AvailableCAN = {{QStringLiteral("oil"), QStringLiteral("\u00B0C"), {}, 32}};

    struct Case {
        uint8_t Speed, Distance, Family;
        QByteArray SpeedHeader, Height; // the header's speed line; 100 m as logged
    };
    const Case cases[] = {
        {SpeedKmh, DistanceMetres, 0, "velocity kmh", "+00100.00"},
        {SpeedMph, DistanceFeet, 1, "velocity mph", "+00100.00"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.SpeedHeader.toStdString());
        model.UnitsOfMeasurement.SetSpeedUnit(k.Speed);
        model.UnitsOfMeasurement.SetDistanceUnit(k.Distance);
        model.DAXOType.LoggerFamily = k.Family;
        // The live height is in the unit chosen, as the receiver decodes it.
        comms.Height = k.Distance == DistanceFeet ? 100 / 0.3048 : 100.0;
        writer->Start();
        Feed(10, 5);
        Feed(11, 5);
        writer->Stop();
        const QByteArray text = ReadPcLog(comms.LogFilePath);
        EXPECT_TRUE(text.contains("\r\n" + k.SpeedHeader + "\r\n")) << text.toStdString();
        const QByteArray degrees = QByteArray("[channel units]\r\n") + char(0xB0) + "C\r\n";
        EXPECT_TRUE(text.contains(degrees)) << "one byte";
        EXPECT_EQ(writer->Settings().LoggerFamily, k.Family);
        const QList<QByteArray> lines = DataLines(comms.LogFilePath);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.back().contains(k.Height)) << lines.back().toStdString();
    }
}

// A change of units while a file is written leaves the file in the units it began with: its
// header names the speed unit and heights are metres, whatever the live values come in.
TEST_F(PcLogWriterTest, AChangeOfUnitsDuringAFileKeepsItsUnits)
{
    TGlobalVariables &model = LogWithModel();
    model.UnitsOfMeasurement.SetSpeedUnit(SpeedKmh);
    model.UnitsOfMeasurement.SetDistanceUnit(DistanceMetres);
    writer->Start();
    comms.Velocity = 100.0;
    comms.Height = 30.0;
    Feed(10, 54);
    // The same 100 km/h and 30 m, now shown in mph and feet.
    model.UnitsOfMeasurement.SetSpeedUnit(SpeedMph);
    model.UnitsOfMeasurement.SetDistanceUnit(DistanceFeet);
    comms.Velocity = model.UnitsOfMeasurement.KmhToSpeed(100.0);
    comms.Height = 30.0 / 0.3048;
    Feed(11, 54);
    writer->Stop();
    EXPECT_TRUE(ReadPcLog(comms.LogFilePath).contains("\r\nvelocity kmh\r\n"));
    const QList<QByteArray> lines = DataLines(comms.LogFilePath);
    ASSERT_EQ(lines.size(), 2);
    for (const QByteArray &line : lines)
        EXPECT_TRUE(line.trimmed().endsWith(" 100.000 +00030.00")) << line.toStdString();
}

// Append writes no header, so its lines follow the header the file already has, though the
// window that appends (a new writer) took other units and another logger: a Disk Logging window
// reopened after the speed unit changed, or after another logger was connected.
TEST_F(PcLogWriterTest, AppendFromANewWriterKeepsTheFileSpeedUnit)
{
    TGlobalVariables &model = LogWithModel();
    model.UnitsOfMeasurement.SetSpeedUnit(SpeedKmh);
    model.DAXOType.LoggerFamily = 0;
    model.DAXOType.UnitType = 0;
    // time, latitude, velocity, vertical velocity, and bit 22 (the second yaw sensor's lateral
    // acceleration here, the position quality on a family-1 logger).
    comms.ChannelMask = (1u << 1) | (1u << 2) | (1u << 4) | (1u << 7) | (1u << 22);
    comms.Latitude = 51.5;
    comms.VerticalVelocity = 2.0;
    comms.YawSensor = {0, 0, 0, 0, 0.4};
    comms.PositionQuality = 1.25f;
    comms.Velocity = 100.0;
    writer->Start();
    Feed(10, 54);
    writer->Stop();
    const QString path = comms.LogFilePath;

    model.UnitsOfMeasurement.SetSpeedUnit(SpeedMph);
    model.DAXOType.LoggerFamily = 1;
    TPcLogSettings reopened = settings;
    TakeModelFacts(reopened, model);
    writer = std::make_unique<TPcLogWriter>(comms, reopened);
    writer->Clock = [this] { return now; };
    comms.Velocity = model.UnitsOfMeasurement.KmhToSpeed(100.0);
    writer->Append();
    Feed(11, 54);
    writer->Stop();

    ASSERT_EQ(comms.LogFilePath, path);
    EXPECT_TRUE(ReadPcLog(path).contains("\r\nvelocity kmh\r\nVertical velocity kmh\r\n"));
    const QList<QByteArray> lines = DataLines(path);
    ASSERT_EQ(lines.size(), 2);
    for (const QByteArray &line : lines)
        EXPECT_TRUE(line.endsWith(" +00051.50000 100.000 +007.200 +4.00000E-01 \r"))
            << line.toStdString();
}

// The decimal separator is the program's setting, which may change between the window that
// made a file and the one that appends to it. The loader reads a whole file with one separator,
// so lines in the other one would not load back.
TEST_F(PcLogWriterTest, AppendFromANewWriterKeepsTheFileDecimalSeparator)
{
    struct Case {
        char Made, Appending;
        // 100.25 km/h in the first file's lines, and in a new file the appending window makes
        const char *Velocity, *NextFileVelocity;
    };
    const Case cases[] = {{',', '.', " 100,250 \r", " 100.250 \r"},
                          {'.', ',', " 100.250 \r", " 100,250 \r"}};
    comms.ChannelMask = (1u << 1) | (1u << 4);
    comms.Velocity = 100.25;
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string("made with ") + k.Made);
        TPcLogSettings made = settings;
        made.MoveThreshold = 0;
        made.DecimalSeparator = k.Made;
        writer = std::make_unique<TPcLogWriter>(comms, made);
        writer->Clock = [this] { return now; };
        writer->Start();
        Feed(10.0, 54);
        Feed(10.05, 54);
        writer->Stop();
        const QString path = comms.LogFilePath;

        TPcLogSettings reopened = made;
        reopened.DecimalSeparator = k.Appending;
        writer = std::make_unique<TPcLogWriter>(comms, reopened);
        writer->Clock = [this] { return now; };
        writer->Append();
        Feed(10.1, 54);
        Feed(10.15, 54);
        writer->Stop();

        ASSERT_EQ(comms.LogFilePath, path);
        const QList<QByteArray> lines = DataLines(path);
        ASSERT_EQ(lines.size(), 4);
        for (const QByteArray &line : lines)
            EXPECT_TRUE(line.endsWith(k.Velocity)) << line.toStdString();

        const kvo::TReadResult r = Load(path);
        ASSERT_EQ(r.Status, kvo::TReadStatus::Ok);
        EXPECT_EQ(r.BadLines, 0);
        ASSERT_EQ(r.Run.SampleCount, 4);
        for (size_t row = 0; row < 4; ++row) {
            SCOPED_TRACE(row);
            EXPECT_NEAR(kvo::HHMMSSToSecondsOfDay(r.Run.Get(ChTime, row)), 10.0 + 0.05 * row,
                        0.001);
            EXPECT_NEAR(r.Run.Get(ChSpeed, row), 100.25, 0.0006);
        }

        writer->Start();
        Feed(10.2, 54);
        writer->Stop();
        ASSERT_NE(comms.LogFilePath, path);
        const QList<QByteArray> next = DataLines(comms.LogFilePath);
        ASSERT_FALSE(next.isEmpty());
        EXPECT_TRUE(next.back().endsWith(k.NextFileVelocity)) << next.back().toStdString();
    }
}

// A file's lines must have the columns of its header. Which columns a line holds comes from the
// logger's channel set as it streams now: another logger connected, or its set-up changed,
// since the file was made (or while it is being written) would write lines the header does not
// describe. The file is left as it is and the logging goes on in a new one.
TEST_F(PcLogWriterTest, AnotherChannelSetStartsANewFile)
{
    struct TSet {
        uint32_t Mask, CANMask;
        QVector<TAvailableCAN> List;
        std::array<float, 3> CAN; // live CAN channels 1 to 3
        // The extra channels the file loads with, in order, and the value each holds.
        std::vector<std::pair<QString, float>> Extras;
    };
    const uint32_t timeSpeed = (1u << 1) | (1u << 4);
    const TAvailableCAN oil{QStringLiteral("oil temp"), QStringLiteral("C"), {}, 32};
    const TAvailableCAN boost{QStringLiteral("boost"), QStringLiteral("bar"), {}, 33};
    const TSet plain{timeSpeed, 0, {}, {}, {}};
    const TSet twoCAN{
        timeSpeed, 0x3, {oil, boost}, {91.5f, 1.25f, 0}, {{"oil temp", 91.5f}, {"boost", 1.25f}}};
    const struct {
        const char *Label;
        bool Reopened; // the window that made the file was closed; else it appends itself
        TSet Made, Appending;
    } cases[] = {
        // A short file too stays the user's once they asked to go on with it.
        {"a main channel more", false, plain, {timeSpeed | (1u << 5), 0, {}, {}, {}}},
        {"another logger's CAN channels",
         true,
         twoCAN,
         {timeSpeed,
          0x3,
          {{QStringLiteral("wheel speed"), QStringLiteral("kmh"), {}, 32},
           {QStringLiteral("brake"), QStringLiteral("bar"), {}, 33}},
          {33.0f, 12.0f, 0},
          {{"wheel speed", 33.0f}, {"brake", 12.0f}}}},
        {"a CAN channel fewer",
         true,
         twoCAN,
         {timeSpeed, 0x1, {oil}, {91.5f, 0, 0}, {{"oil temp", 91.5f}}}},
        {"an analog input renamed",
         true,
         {timeSpeed | (1u << 12),
          0,
          {{QStringLiteral("Pot"), QStringLiteral("mm"), {}, 12}},
          {},
          {{"Pot", 2.5f}}},
         {timeSpeed | (1u << 12),
          0,
          {{QStringLiteral("Throttle"), QStringLiteral("%"), {}, 12}},
          {},
          {{"Throttle", 2.5f}}}},
    };
    auto take = [this](const TSet &s) {
        comms.ChannelMask = s.Mask;
        comms.CANMask = s.CANMask;
        comms.AvailableCAN = s.List;
        for (size_t i = 0; i < s.CAN.size(); ++i)
            comms.ChannelValues[i + 1] = s.CAN[i];
    };
    // The file holds two samples of `s` at 100.25 km/h and heading 45.5, and nothing else.
    auto expectLoads = [](const QString &path, const TSet &s) {
        const kvo::TReadResult r = Load(path);
        ASSERT_EQ(r.Status, kvo::TReadStatus::Ok);
        EXPECT_EQ(r.BadLines, 0);
        ASSERT_EQ(r.Run.SampleCount, 2);
        for (size_t row = 0; row < 2; ++row) {
            SCOPED_TRACE(row);
            EXPECT_NEAR(r.Run.Get(ChSpeed, row), 100.25, 0.0006);
            if (s.Mask & (1u << 5)) {
                EXPECT_NEAR(r.Run.Get(ChHeading, row), 45.5, 0.006);
            }
            for (size_t e = 0; e < s.Extras.size(); ++e) {
                EXPECT_EQ(r.Scan.Header.ExtraNames[e + 1], s.Extras[e].first);
                ASSERT_GT(r.Run.Extra[e + 1].size(), row);
                EXPECT_FLOAT_EQ(r.Run.Extra[e + 1][row], s.Extras[e].second);
            }
        }
    };
    comms.Velocity = 100.25;
    comms.Heading = 45.5;
    comms.RawAnalogInputs[1] = std::bit_cast<uint32_t>(2.5f);
    settings.MoveThreshold = 0;
    for (const auto &k : cases)
        for (const bool whileLogging : {false, true}) {
            SCOPED_TRACE(k.Label);
            SCOPED_TRACE(whileLogging ? "changed while logging" : "changed before Append");
            take(k.Made);
            writer = std::make_unique<TPcLogWriter>(comms, settings);
            writer->Clock = [this] { return now; };
            writer->Start();
            Feed(10.0, 54);
            Feed(10.05, 54);
            std::optional<QByteArray> made;
            const QString path = comms.LogFilePath;
            if (!whileLogging) {
                writer->Stop();
                made = ReadPcLog(path);
            }

            take(k.Appending);
            if (whileLogging) {
                // The stream's next samples carry the new set; the file stays open.
            } else if (k.Reopened) {
                writer = std::make_unique<TPcLogWriter>(comms, settings);
                writer->Clock = [this] { return now; };
            }
            if (!whileLogging)
                writer->Append();
            Feed(10.1, 54);
            Feed(10.15, 54);
            writer->Stop();

            if (made) {
                EXPECT_TRUE(ReadPcLog(path) == *made) << "the file made first is left as it was";
            }
            expectLoads(path, k.Made);
            if (comms.LogFilePath == path) {
                ADD_FAILURE() << "appended to " << path.toStdString();
                continue;
            }
            expectLoads(comms.LogFilePath, k.Appending);
        }
}

// Bits 21 and 22 carry the second yaw sensor on every logger but the family-8 one, which puts
// its spare value and sensor 1's yaw count there; the family-1 logger has its position quality
// in bit 22. The header names the sensor's columns so that they load back as its channels.
TEST_F(PcLogWriterTest, SecondYawSensorReachesTheLog)
{
    comms.ChannelMask = (1u << 0) | (1u << 1) | (1u << 18) | (1u << 21) | (1u << 22);
    comms.AvailableCAN = {{QStringLiteral("Yaw Rate"), QStringLiteral("deg/s"), {}, 18}};
    comms.Time = 3600;
    comms.Satellites = 7;
    comms.YawSensor = {0, 50, 25, -0.2, 0.4}; // sensor 1 at 50 deg/s, sensor 2 at 25 and 0.4 g
    comms.Spare1Value = -1;                   // left from an earlier family-8 logger
    comms.PositionQuality = 1.25f;
    struct Case {
        uint8_t family;
        const char *header; // the lines of bits 18, 21 and 22
        const char *line;
    };
    const Case cases[] = {
        {0, "yaw rate deg/s\r\nyaw rate2 deg/s\r\nlateral accel (yaw sensor 2)\r\n",
         "007 010000.00 +050.0 +2.50000E+01 +4.00000E-01 \r\n"},
        {1, "yaw rate deg/s\r\nyaw rate2 deg/s\r\nSpare 2\r\n",
         "007 010000.00 +050.0 +2.50000E+01 001.250 \r\n"},
        {8, "yaw rate deg/s\r\nSpare 1\r\nSpare 2\r\n",
         "007 010000.00 +050.0 -1.00000E+00 +5.00000E+01 \r\n"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(int(k.family));
        settings.LoggerFamily = k.family;
        writer->SetSettings(settings);
        const std::string header = writer->HeaderText(kMorning);
        EXPECT_NE(header.find(std::string("time\r\n") + k.header + "\r\n[channel units]"),
                  std::string::npos)
            << header;
        // Column names are the logger's, whatever the header says.
        EXPECT_NE(header.find("sats time Yaw Rate Spare_1 Spare_2 \r\n"), std::string::npos);
        std::string line;
        writer->AppendDataLine(line, false, false);
        EXPECT_EQ(line, k.line);
    }
}

// The card buffer's column holds the card buffer, never the RAM address streamed beside it.
TEST_F(PcLogWriterTest, BufferSizeColumnHoldsTheCardBuffer)
{
    struct Case {
        const char *name;
        uint32_t mask;
    };
    const Case cases[] = {{"buffer only", 1u << 26}, {"with the RAM address", 3u << 26}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        comms.ChannelMask = k.mask;
        comms.CFBufferSize = 512;
        comms.MemoryPosition = 0x012345;
        comms.SavePreviousSample();
        comms.CFBufferSize = 600;
        comms.MemoryPosition = 0x012400;
        std::string previous, current;
        writer->AppendDataLine(previous, true, false);
        writer->AppendDataLine(current, false, false);
        EXPECT_EQ(previous, "512.00 \r\n");
        EXPECT_EQ(current, "600.00 \r\n");
    }
}

// The column holds the solution type the stream carried, on the previous-sample line too; the
// reader takes it back as the solution-type channel, so a 0 here reads as "no solution".
TEST_F(PcLogWriterTest, SolutionTypeColumnHoldsTheStreamedValue)
{
    struct Case {
        const char *name;
        int16_t previous, current;
        const char *previousLine, *currentLine;
    };
    const Case cases[] = {
        {"RTK fixed after RTK float", 3, 4, "003 \r\n", "004 \r\n"},
        {"no solution after fixed position", 5, 0, "005 \r\n", "000 \r\n"},
        {"stand alone after code differential", 2, 1, "002 \r\n", "001 \r\n"},
        // The column is unsigned and the reader takes no negative: "no data" keeps the width.
        {"no data", -1, -1, "000 \r\n", "000 \r\n"},
    };
    comms.ChannelMask = 1u << 23;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        comms.SetSolutionType(k.previous);
        comms.SavePreviousSample();
        comms.SetSolutionType(k.current);
        std::string previous, current;
        writer->AppendDataLine(previous, true, false);
        writer->AppendDataLine(current, false, false);
        EXPECT_EQ(previous, k.previousLine);
        EXPECT_EQ(current, k.currentLine);
    }
}

// "Distance m" holds metres, as the height column does, whatever unit the live values show.
TEST_F(PcLogWriterTest, DistanceIsLoggedInMetres)
{
    TGlobalVariables &model = LogWithModel();
    comms.ChannelMask = (1u << 1) | (1u << 11);
    for (const uint8_t unit : {DistanceMetres, DistanceFeet}) {
        SCOPED_TRACE(int(unit));
        model.UnitsOfMeasurement.SetDistanceUnit(unit);
        // 100 m travelled, as the receiver decodes it in the unit chosen, and as the copy the
        // next packet makes of it.
        comms.SavePreviousSample();
        comms.Distance = unit == DistanceFeet ? 100 / 0.3048 : 100.0;
        comms.SavePreviousSample();
        std::string previous, current;
        writer->AppendDataLine(previous, true, false);
        writer->AppendDataLine(current, false, false);
        EXPECT_EQ(previous, "000000.00 000000000100.00 \r\n");
        EXPECT_EQ(current, "000000.00 000000000100.00 \r\n");
    }
}

// The stretch's first line is the sample before the move, decoded before a unit change that
// came in the last sample period: it goes into the file with what was streamed, as the lines
// after it do, not its old-unit figures read in the new unit.
TEST_F(PcLogWriterTest, AUnitChangeJustBeforeAStretchLeavesItsFirstLineAsStreamed)
{
    TGlobalVariables &model = LogWithModel();
    model.SetRealTimeMode(1);
    comms.SetPortKind(0);
    TStreamFormat format;
    format.ChannelMask = (1u << 0) | (1u << 1) | (1u << 4) | (1u << 6);
    format.CANMask = 0;
    format.RateHz = 10;
    const TStreamGenerator gen(format);
    struct Case {
        const char *name;
        uint8_t fromSpeed, fromDistance, toSpeed, toDistance;
        double moveThreshold;
        int startAt; // the packet before which logging starts
    };
    constexpr int changeAt = 3; // the first moving packet; the file starts with the one before
    const Case cases[] = {
        {"metres to feet, waiting for movement", SpeedKmh, DistanceMetres, SpeedMph, DistanceFeet,
         0.27, 0},
        {"feet to metres, waiting for movement", SpeedMph, DistanceFeet, SpeedKnots, DistanceMetres,
         0.27, 0},
        {"km/h to mph, logging continuously from that packet", SpeedKmh, DistanceMetres, SpeedMph,
         DistanceMetres, 0, changeAt},
    };
    int base = 36000;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        base += 100;
        model.UnitsOfMeasurement.SetSpeedUnit(k.fromSpeed);
        model.UnitsOfMeasurement.SetDistanceUnit(k.fromDistance);
        settings.MoveThreshold = k.moveThreshold;
        writer->SetSettings(settings);
        TStreamReceiver receiver{comms, model};
        receiver.Receivers.LogSample = [this] { writer->LogSample(); };
        // Standing before the change unless logging continuously; 100 m high throughout.
        std::vector<double> knots;
        for (int i = 0; i < 6; ++i) {
            if (i == k.startAt)
                writer->Start();
            if (i == changeAt) {
                model.UnitsOfMeasurement.SetSpeedUnit(k.toSpeed);
                model.UnitsOfMeasurement.SetDistanceUnit(k.toDistance);
            }
            TStreamSample s = gen.SyntheticSample(i);
            s.Time = base + i / 10.0;
            s.SpeedKnots = i < changeAt && k.moveThreshold > 0 ? 0 : 54;
            s.Height = 100;
            knots.push_back(s.SpeedKnots);
            receiver.ReceiveData(gen.EncodeMain(s));
            receiver.ReceiveData(gen.EncodeCAN(s));
        }
        writer->Stop();
        const kvo::TReadResult r = Load(comms.LogFilePath);
        ASSERT_EQ(r.Status, kvo::TReadStatus::Ok);
        ASSERT_EQ(r.Run.SampleCount, 4);
        for (int row = 0; row < 4; ++row) {
            SCOPED_TRACE(row);
            EXPECT_NEAR(r.Run.Get(ChHeight, size_t(row)), 100.0, 0.006);
            EXPECT_NEAR(r.Run.Get(ChSpeed, size_t(row)), knots[size_t(changeAt - 1 + row)] * 1.852,
                        0.002);
        }
    }
}

TEST(PcLogFormats, PrefixThatWouldLeaveTheFolderIsRefused)
{
    struct Case {
        QString prefix;
        bool valid;
    };
    const Case cases[] = {
        {QStringLiteral("track_"), true},
        {QString(), true},
        {QStringLiteral("Runde \u00FC"), true},
        {QStringLiteral("run.1"), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("../x"), false},
        {QStringLiteral("/tmp/x"), false},
        {QStringLiteral("a\\b"), false},
        {QStringLiteral("c:x"), false},
        {QStringLiteral("a*b"), false},
        {QStringLiteral("a?b"), false},
        {QStringLiteral("a|b"), false},
        {QStringLiteral("a<b>"), false},
        {QStringLiteral("a\"b"), false},
        {QStringLiteral("a\nb"), false},
        {QStringLiteral("a\tb"), false},
        {QString(QChar(0x7F)), false},
        {QString(QChar(0x202E)) + QStringLiteral("x"), false}, // right-to-left override
    };
    for (const Case &c : cases)
        EXPECT_EQ(ValidLogFilePrefix(c.prefix), c.valid) << c.prefix.toStdString();
}

TEST(PcLogFormats, FileSizeAndLoggerLine)
{
    const QString bytes = QStringLiteral("bytes");
    EXPECT_EQ(FormatLogFileSize(-1, '.', bytes), "-1 bytes");
    EXPECT_EQ(FormatLogFileSize(1023, '.', bytes), "1023 bytes");
    EXPECT_EQ(FormatLogFileSize(1536, '.', bytes), "1.50 Kbytes");
    EXPECT_EQ(FormatLogFileSize(1536, ',', bytes), "1,50 Kbytes");
    EXPECT_EQ(FormatLogFileSize(3 * 1048576, '.', bytes), "3.00 Mbytes");

    const QString unit = QStringLiteral("10Hz");
    EXPECT_EQ(LoggerCommentLine(0, 2, unit), "DAxoII 10Hz");
    EXPECT_EQ(LoggerCommentLine(0, 41, unit), "10Hz");
    EXPECT_EQ(LoggerCommentLine(1, 2, unit), "10Hz");
    EXPECT_EQ(LoggerCommentLine(3, 2, unit), "DXLite 10Hz");
    EXPECT_EQ(LoggerCommentLine(4, 2, unit), "DXDadOrud 10Hz");
    EXPECT_EQ(LoggerCommentLine(8, 2, unit), "DAxo Mini 10Hz");
    EXPECT_EQ(LoggerCommentLine(6, 2, unit), "");
}

} // namespace
