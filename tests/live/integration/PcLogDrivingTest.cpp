// A minute of driving streamed at 100 Hz with two stops and one short hop, logged on the PC:
// exactly the expected files exist, a file found in the day folder is left alone, and each file
// holds its stretches with the stationary sample before and after.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <vector>

#include "../../link/LiveModel.h"
#include "StreamGenerator.h"
#include "core/files/KvoReader.h"
#include "link/LiveValues.h"
#include "link/StreamReceiver.h"
#include "live/PcLogWriter.h"

namespace
{

constexpr int Rate = 100;
constexpr double StartTime = 36000.0;

// Moving stretches as [first, last] sample indexes of the 6000 streamed.
struct TStretch {
    int First, Last;
};
const std::vector<TStretch> kStretches = {{500, 1999}, {3000, 3009}, {4000, 5999}};

bool MovingAt(int i)
{
    for (const TStretch &s : kStretches)
        if (i >= s.First && i <= s.Last)
            return true;
    return false;
}

// Logged seconds of day (in hundredths) of one stretch: the stationary sample before it, its
// samples and the stationary sample ending it (when the stream goes on).
std::vector<long long> StretchTimes(const TStretch &s, int count)
{
    std::vector<long long> t;
    for (int i = s.First - 1; i <= std::min(s.Last + 1, count - 1); ++i)
        t.push_back(std::llround((StartTime + double(i) / Rate) * 100));
    return t;
}

std::vector<long long> LoadedTimes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    kvo::TReadSettings rs;
    rs.DistanceUnitName = QStringLiteral("metres");
    rs.VersionText = QStringLiteral("1.0");
    kvo::TReadCallbacks callbacks;
    callbacks.AskLogRate = [] { return double(Rate); };
    const kvo::TReadResult r = kvo::ReadLoggedData(
        std::string_view(bytes.constData(), size_t(bytes.size())), rs, callbacks);
    EXPECT_EQ(r.Status, kvo::TReadStatus::Ok) << path.toStdString();
    EXPECT_EQ(r.BadLines, 0);
    std::vector<long long> t;
    for (int i = 0; i < r.Run.SampleCount; ++i)
        t.push_back(std::llround(kvo::HHMMSSToSecondsOfDay(r.Run.Get(ChTime, size_t(i))) * 100));
    return t;
}

TEST(PcLogDriving, MinuteWithTwoStopsGivesTheExpectedFiles)
{
    struct Case {
        const char *name;
        bool autoFilter;
        // The filter is held off (lap timing runs, and the filter would take the program to
        // files under it).
        bool held;
        // Expected files after the one found in the folder, each as the stretches it holds.
        std::vector<std::vector<int>> files;
    };
    const Case cases[] = {
        // One file for the whole session: every stretch with its stationary neighbours.
        {"one file", false, false, {{0, 1, 2}}},
        // A file per stretch; the short hop's file is dropped and its number taken again.
        {"auto filter", true, false, {{0}, {2}}},
        // Held off, the stops only end the stretches, as without the filter.
        {"auto filter held", true, true, {{0, 1, 2}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        TComms comms;
        CreateLiveModel(&comms);
        TStreamReceiver receiver(comms, *GlobalVariables);
        TStreamFormat format;
        format.HeaderCode = StreamDAXO3;
        format.ChannelMask = 0x3FF;
        format.CANMask = 0;
        format.RateHz = Rate;
        const TStreamGenerator gen(format);

        TPcLogSettings settings;
        settings.LogFolder = dir.path();
        settings.AutoFilter = c.autoFilter;
        comms.LogFilePrefix = QStringLiteral("dizad_");
        TPcLogWriter writer(comms, settings);
        writer.Clock = [] { return QDateTime(QDate(2026, 6, 1), QTime(10, 0)); };
        const QString day = writer.DayFolder(QDate(2026, 6, 1));
        ASSERT_TRUE(QDir().mkpath(day));
        QFile found(day + QStringLiteral("/dizad_001.kvo"));
        ASSERT_TRUE(found.open(QIODevice::WriteOnly));
        found.write("left by a crash");
        found.close();

        std::vector<QString> filtered;
        writer.Hooks.FilterAndRescan = [&](const QString &path) {
            filtered.push_back(QFileInfo(path).fileName());
            writer.Start(); // as the window does once filtering is over
        };
        writer.Hooks.AutoFilterHeld = [&] { return c.held; };
        receiver.Receivers.LogSample = [&] { writer.LogSample(); };
        writer.Start();
        const int count = 60 * Rate;
        for (int i = 0; i < count; ++i) {
            TStreamSample s = gen.SyntheticSample(i);
            s.Time = StartTime + double(i) / Rate;
            s.SpeedKnots = MovingAt(i) ? 20.0 : 0.0;
            receiver.ReceiveData(gen.EncodeMain(s));
            receiver.ReceiveData(gen.EncodeCAN(s));
        }
        writer.Stop();
        DestroyGlobalVariables();

        QStringList want{QStringLiteral("dizad_001.kvo")};
        for (size_t k = 0; k < c.files.size(); ++k)
            want << QStringLiteral("dizad_%1.kvo").arg(k + 2, 3, 10, QLatin1Char('0'));
        EXPECT_EQ(QDir(day).entryList(QDir::Files, QDir::Name), want);
        QFile check(found.fileName());
        ASSERT_TRUE(check.open(QIODevice::ReadOnly));
        EXPECT_EQ(check.readAll(), "left by a crash");
        for (size_t k = 0; k < c.files.size(); ++k) {
            std::vector<long long> expected;
            for (int stretch : c.files[k]) {
                const std::vector<long long> t = StretchTimes(kStretches[size_t(stretch)], count);
                expected.insert(expected.end(), t.begin(), t.end());
            }
            EXPECT_EQ(LoadedTimes(day + QLatin1Char('/') + want[qsizetype(k) + 1]), expected);
        }
        if (c.autoFilter && !c.held)
            EXPECT_EQ(filtered, std::vector<QString>{QStringLiteral("dizad_002.kvo")});
        else
            EXPECT_TRUE(filtered.empty());
    }
}

} // namespace
