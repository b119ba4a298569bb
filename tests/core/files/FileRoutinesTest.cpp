// The file routines against the data model: loads into slots, the report, save and load
// again, the safety of saves, appends and range copies.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <deque>

#include <functional>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

#include "core/files/FileRoutines.h"
#include "core/files/LoadReport.h"
#include "core/files/TknFile.h"
#include "core/model/GlobalVariables.h"
#include "core/numeric/MathsFunctions.h"
#include "platform/FileRead.h"
#include "platform/Notifier.h"
#include "platform/Progress.h"
#include "seams/GraphSeams.h"
#include "test_support.h"

using namespace kvo;

namespace
{

class TTestHost : public TFileRoutinesHost
{
public:
    QString ChooseOpenFile(const QString &, int &) override { return Take(OpenNames); }
    QString ChooseSaveFile(const QString &filter, const QString &, const QString &current) override
    {
        LastSaveFilter = filter;
        ProposedPaths << current;
        return Take(SaveNames);
    }
    std::optional<QString> InputText(const QString &, const QString &, const QString &) override
    {
        if (Inputs.empty())
            return std::nullopt;
        return Take(Inputs);
    }
    TProgress &Progress() override { return *ProgressImpl; }

    std::deque<QString> OpenNames, SaveNames, Inputs;
    QString LastSaveFilter;
    QStringList ProposedPaths;
    TNullProgress Null;
    TProgress *ProgressImpl = &Null;

private:
    static QString Take(std::deque<QString> &q)
    {
        if (q.empty())
            return {};
        QString s = q.front();
        q.pop_front();
        return s;
    }
};

// Cancels as soon as the work reports its first position.
class TCancellingProgress : public TProgress
{
protected:
    void DoStep(qint64, QStringView) override { Cancel(); }
};

class FileRoutines : public ::testing::Test
{
protected:
    FileRoutines()
    {
        TGlobalVariablesSetup setup;
        setup.CPUMeasureMilliseconds = 0;
        Model = std::make_unique<TGlobalVariables>(setup);
        Routines = std::make_unique<TKVO_File_Routines>(*Model, Host);
        Routines->Now = [] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)); };
    }

    bool Load(const QString &path, int slot = 1, bool alsoSlot0 = false, bool append = false)
    {
        const QFileInfo info(path);
        Routines->FileInfo.NamePreset = true;
        Routines->FileInfo.PresetDirectory = info.absolutePath() + QLatin1Char('/');
        Routines->FileInfo.PresetName = info.fileName();
        return Routines->LoadFile(slot, alsoSlot0, append, false, true);
    }
    bool LoadData(const char *name, int slot = 1, bool alsoSlot0 = false, bool append = false)
    {
        return Load(daxoTestData(QStringLiteral("kvo/") + QLatin1String(name)), slot, alsoSlot0,
                    append);
    }
    QString Temp(const QString &name) const { return Dir.filePath(name); }
    static QByteArray Contents(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    double Value(int id, int slot, int index) const
    {
        return Model->GetChannelValue(id, slot, index);
    }

    QTemporaryDir Dir;
    TTestHost Host;
    TRecordingNotifier Notices;
    TNotifierScope NotifierScope{Notices};
    std::unique_ptr<TGlobalVariables> Model;
    std::unique_ptr<TKVO_File_Routines> Routines;
};

// Every value of a slot, standard and extra channels, as plain copies.
std::vector<std::vector<double>> SlotValues(const TGlobalVariables &model, int slot)
{
    std::vector<std::vector<double>> values;
    std::vector<int> ids = StandardIds();
    for (int id = FirstCANChannelId; id <= LastCANChannelId; ++id)
        ids.push_back(id);
    for (int id : ids) {
        std::vector<double> &v = values.emplace_back();
        for (int i = 0; i < model.GetChannelSampleCount(id, slot); ++i)
            v.push_back(model.GetChannelValue(id, slot, i));
    }
    return values;
}

} // namespace

TEST_F(FileRoutines, LoadFillsTheSlotAndItsFacts)
{
    ASSERT_TRUE(LoadData("plain_10hz.kvo", 1, true));
    const TFileData &fd = Model->FileData;
    EXPECT_EQ(fd.FileName[1], QStringLiteral("plain_10hz.kvo"));
    EXPECT_EQ(fd.FileName[0], QStringLiteral("plain_10hz.kvo"));
    EXPECT_EQ(fd.SampleCount[1], 30);
    EXPECT_EQ(fd.SampleCount[0], 30);
    // Both runs are sized once for every line plus 5.
    EXPECT_EQ(Model->GetChannelSampleCount(ChSpeed, 1), 35);
    EXPECT_EQ(Model->GetChannelSampleCount(ChSpeed, 0), 35);
    EXPECT_DOUBLE_EQ(fd.LogRate[1], 10.0);
    EXPECT_EQ(fd.FileDate[1], QStringLiteral("12/12/2026"));
    EXPECT_EQ(fd.ExtraChannelCount, 2);
    EXPECT_EQ(Model->CANChannel(301)->Name, QStringLiteral("Oil Temp"));
    EXPECT_EQ(Model->CANChannel(302)->Units, QStringLiteral("bar"));
    EXPECT_DOUBLE_EQ(Value(ChSpeed, 0, 2), 51.0);
    EXPECT_EQ(Model->DAXOType.LoggerFamily, 1);
    EXPECT_EQ(Model->SplitInfo.ReferenceSet, 1);
    EXPECT_NEAR(Model->SplitInfo.RefLatitude, 3000.12345, 1e-9);
    EXPECT_EQ(fd.LastFileName,
              QFileInfo(daxoTestData(QStringLiteral("kvo/plain_10hz.kvo"))).absoluteFilePath());
    EXPECT_EQ(fd.LoadReport, Routines->Report);
}

// A main-run load fills slot 0 too, and everything slot 0 tells of its file must then be that
// file's: the file summary shows slot 0's comment lines, and a dropout repair or a Kalman run
// copies them onto the main run, which the next save writes.
TEST_F(FileRoutines, AMainRunLoadGivesSlot0ItsFilesComments)
{
    ASSERT_TRUE(LoadData("rate_20hz_says_10.kvo", 0, true));
    const QStringList first = Model->FileData.GetComments(0);
    ASSERT_TRUE(LoadData("plain_10hz.kvo", 1, true));
    const QStringList comments = Model->FileData.GetComments(1);
    ASSERT_TRUE(comments.join('|').contains(QStringLiteral("Serial Number : 012345")))
        << comments.join('|').toStdString();
    ASSERT_NE(comments, first);
    EXPECT_EQ(Model->FileData.GetComments(0).join('|').toStdString(),
              comments.join('|').toStdString());
}

// The progress display lets events through; one of them may point the shared file information
// at another file (a hand-over presetting the next load). The run loaded is stored, reported
// and remembered under its own file's name all the same.
TEST_F(FileRoutines, ALoadKeepsItsOwnFileNameWhateverHappensToTheSharedOne)
{
    class TMeddling : public TProgress
    {
    public:
        explicit TMeddling(TKVO_File_Info &info) : FInfo(info) {}

    protected:
        void DoStep(qint64, QStringView) override
        {
            FInfo.FileName = QStringLiteral("/elsewhere/other.kvo");
            FInfo.Directory = QStringLiteral("/elsewhere/");
        }

    private:
        TKVO_File_Info &FInfo;
    } meddling(Routines->FileInfo);
    Host.ProgressImpl = &meddling;

    ASSERT_TRUE(LoadData("plain_10hz.kvo", 1, true));
    const QString path =
        QFileInfo(daxoTestData(QStringLiteral("kvo/plain_10hz.kvo"))).absoluteFilePath();
    const TFileData &fd = Model->FileData;
    EXPECT_EQ(fd.FileName[1], QStringLiteral("plain_10hz.kvo"));
    EXPECT_EQ(fd.FileName[0], QStringLiteral("plain_10hz.kvo"));
    EXPECT_EQ(fd.FilePath[1], path);
    EXPECT_EQ(fd.LastFileName, path);
    EXPECT_TRUE(Routines->Report.join(QLatin1Char('\n')).contains(QLatin1String("plain_10hz.kvo")));
    EXPECT_FALSE(Routines->Report.join(QLatin1Char('\n')).contains(QLatin1String("other.kvo")));
    EXPECT_EQ(Routines->FileInfo.FileName, path);
}

TEST_F(FileRoutines, ReportOfARunWithBreaksAndErrors)
{
    ASSERT_TRUE(LoadData("run_break.kvo"));
    const QStringList r = Routines->Report;
    EXPECT_EQ(r.value(0), QStringLiteral("File Information"));
    EXPECT_TRUE(r.contains(QStringLiteral("File name :        run_break.kvo")));
    EXPECT_TRUE(r.contains(QStringLiteral("Sample Rate (Hz) :                             20.00")));
    EXPECT_TRUE(r.contains(QStringLiteral("Run Time (seconds) :                         1.95")));
    EXPECT_TRUE(r.contains(QStringLiteral("Total number of channels loaded :     10")));
    EXPECT_TRUE(
        r.contains(QStringLiteral("Number of data lines loaded :                       40")));
    EXPECT_TRUE(r.contains(QStringLiteral("Number of separate runs :       2")));
    EXPECT_FALSE(r.contains(QStringLiteral("File Errors")));
    EXPECT_EQ(r.last(), QString());
    EXPECT_EQ(r[r.size() - 2], QString(62, QLatin1Char('*')));

    // A compare run's report starts with the line of stars; errors are listed and numbered.
    ASSERT_TRUE(LoadData("bad_lines.kvo", 2));
    const QStringList c = Routines->Report;
    EXPECT_EQ(c.value(0), QString(62, QLatin1Char('*')));
    EXPECT_TRUE(c.contains(QStringLiteral("File Errors")));
    EXPECT_TRUE(
        c.contains(QStringLiteral("1 : Error Channel Count  - Last good time = 102030.40")));
    EXPECT_TRUE(c.contains(QStringLiteral("Number of lines not loaded due to errors :     4")));
}

TEST(LoadReport, FileSizeInWholeKilobytesNeverZeroForAFileWithData)
{
    const struct {
        long long bytes;
        const char *shown;
    } cases[] = {{0, "0"},    {1, "1"},    {500, "1"},
                 {999, "1"},  {1023, "1"}, {1024, "1"},
                 {2047, "1"}, {2048, "2"}, {5 * 1024 * 1024 + 1, "5120"}};
    for (const auto &c : cases) {
        TLoadReportInput in;
        in.FileSize = c.bytes;
        const QString expected = QStringLiteral("File size :          ") + QLatin1String(c.shown) +
                                 QStringLiteral(" KB");
        EXPECT_TRUE(BuildLoadReport(in).contains(expected)) << c.bytes;
    }
}

TEST(LoadReport, LongFolderAndMoreThan100Errors)
{
    TLoadReportInput in;
    in.Folder = QStringLiteral("/") + QString(40, QLatin1Char('a')) + QStringLiteral("/") +
                QString(30, QLatin1Char('b')) + QStringLiteral("/") + QString(47, QLatin1Char('c'));
    for (int k = 0; k < 150; ++k)
        in.ErrorList << QStringLiteral("e%1").arg(k);
    const QStringList r = BuildLoadReport(in);
    const qsizetype at = r.indexOf(QStringLiteral("File directory :   /") +
                                   QString(40, QLatin1Char('a')) + QLatin1Char('/'));
    ASSERT_GE(at, 0) << r.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(r[at + 1], QString(25, QLatin1Char(' ')) + QString(30, QLatin1Char('b')) +
                             QLatin1Char('/') + QString(47, QLatin1Char('c')));
    EXPECT_TRUE(r.contains(
        QStringLiteral("There are over 100 errors in this file - only listing first 100")));
    EXPECT_TRUE(r.contains(QStringLiteral("100 : e99")));
    EXPECT_FALSE(r.contains(QStringLiteral("101 : e100")));
}

TEST_F(FileRoutines, EveryGoldenFileSavesAndLoadsBackWithTheSameValues)
{
    const char *files[] = {"plain_10hz.kvo",      "rate_20hz_says_10.kvo",
                           "comma_separator.kvo", "sat_flags.kvo",
                           "dropouts.kvo",        "buffer_overflow.kvo",
                           "bad_lines.kvo",       "time_gap.kvo",
                           "run_break.kvo",       "midnight.kvo",
                           "raw_yaw.kvo",         "many_extras.kvo",
                           "slip_angle.kvo",      "drift.tkn"};
    // Channels written at least to these decimals.
    const std::pair<int, double> compared[] = {
        {ChSatellites, 0},    {ChTriggerFlag, 0},  {ChBit7Flag, 0},    {ChBit5Flag, 0},
        {ChSoundNote, 0},     {ChTime, 0.005},     {ChLatitude, 5e-6}, {ChLongitude, 5e-6},
        {ChSpeed, 5e-4},      {ChHeading, 5e-3},   {ChHeight, 5e-3},   {ChVerticalVelocity, 5e-4},
        {ChGPSLongAcc, 5e-3}, {ChGPSLatAcc, 5e-3}, {ChYawRate, 0.05},  {ChLatAccYaw, 5e-4},
        {ChSlipAngle, 1e-5}};
    for (const char *name : files) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(LoadData(name, 1));
        const int count = Model->FileData.SampleCount[1];
        const int extras = Model->FileData.ExtraChannelCount;
        const QString saved = Temp(QString::fromLatin1(name) + QStringLiteral(".kvo"));
        ASSERT_TRUE(Routines->SaveAllChannels(1, saved));
        // The drift-logger file states no rate and its gaps keep the steps from settling.
        Host.Inputs = {QString::number(Model->FileData.LogRate[1])};
        ASSERT_TRUE(Load(saved, 2)) << Contents(saved).left(900).toStdString();
        const int reloaded = Model->FileData.SampleCount[2];
        EXPECT_EQ(reloaded, count);
        EXPECT_EQ(Routines->FileInfo.BadLines, 0);
        // One column per header name written.
        const QByteArray text = Contents(saved);
        const qsizetype header = text.indexOf("[header]\r\n") + 10;
        EXPECT_EQ(Model->FileData.ColumnCount,
                  text.mid(header, text.indexOf("\r\n\r\n", header) - header).count("\r\n") + 1);
        for (const auto &[id, tolerance] : compared) {
            if (Model->GetChannelSampleCount(id, 1) == 0)
                continue;
            for (int i = 0; i < count; ++i)
                ASSERT_NEAR(Value(id, 2, i), Value(id, 1, i), tolerance + 1e-9) << id << " @" << i;
        }
        for (int e = 1; e <= extras && e <= 32; ++e) {
            for (int i = 0; i < count; ++i)
                ASSERT_NEAR(Value(300 + e, 2, i), Value(300 + e, 1, i),
                            std::fabs(Value(300 + e, 1, i)) * 1e-5 + 1e-9)
                    << "extra " << e;
        }
    }
}

TEST_F(FileRoutines, DriftLoggerRunSavesBackAsDriftLoggerFile)
{
    ASSERT_TRUE(LoadData("drift.tkn"));
    const int count = Model->FileData.SampleCount[1];
    const QString saved = Temp(QStringLiteral("again.tkn"));
    Host.SaveNames.push_back(saved);
    EXPECT_FALSE(Routines->SaveRun(1)); // handed to the drift-logger writer, no panel
    ASSERT_TRUE(QFileInfo::exists(saved));
    EXPECT_EQ(Model->FileData.FileName[1], QStringLiteral("again.tkn"));
    ASSERT_TRUE(Load(saved, 2));
    EXPECT_EQ(Model->FileData.SampleCount[2], count);
    EXPECT_EQ(Routines->FileInfo.BadLines, 0);
    for (int id : {int(ChTime), int(ChLatitude), int(ChLongitude), int(ChSpeed), int(ChHeading),
                   int(ChHeight), int(ChYawRate), int(ChSlipAngle), 301}) {
        for (int i = 0; i < count; ++i)
            ASSERT_NEAR(Value(id, 2, i), Value(id, 1, i), 1e-6) << id << " @" << i;
    }
}

TEST_F(FileRoutines, DriftLoggerSaveWritesVerticalSpeedExactlyWhenTheSavedRunHasIt)
{
    // A compare run saved beside a main run that differs: slot 0 holds the main run.
    auto driftFile = [this](const QString &name, bool vertical) {
        TRunData run;
        run.SampleCount = 2;
        run.B[ChSatellites] = {9, 9};
        run.D[ChTime] = {100000.0, 100000.1};
        run.F[ChVerticalVelocity] = {-3.6f, -3.6f}; // -1.00 m/s
        tkn::TTarvikLayout layout;
        tkn::TTarvikWriteInput in;
        in.Run = &run;
        in.Layout = &layout;
        in.WriteVertSpeed = vertical;
        in.Comments = {name};
        QFile f(Temp(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(tkn::BuildTarvikFile(in));
        return f.fileName();
    };
    const struct {
        bool Main, Compare;
    } cases[] = {{false, true}, {true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "main " << c.Main << ", compare " << c.Compare);
        const QString tag = QStringLiteral("%1%2").arg(c.Main).arg(c.Compare);
        ASSERT_TRUE(Load(driftFile(QStringLiteral("main%1.tkn").arg(tag), c.Main), 1, true));
        ASSERT_TRUE(Load(driftFile(QStringLiteral("compare%1.tkn").arg(tag), c.Compare), 2));
        ASSERT_EQ(Model->GetChannelSampleCount(ChVerticalVelocity, 0) > 0, c.Main);
        const QString saved = Temp(QStringLiteral("saved%1.tkn").arg(tag));
        Host.SaveNames.push_back(saved);
        Routines->SaveRun(2);
        EXPECT_EQ(Contents(saved).contains("\r\nVERT_SPEED("), c.Compare);
        ASSERT_TRUE(Load(saved, 3));
        EXPECT_EQ(Model->GetChannelSampleCount(ChVerticalVelocity, 3) > 0, c.Compare);
        if (c.Compare) {
            EXPECT_NEAR(Value(ChVerticalVelocity, 3, 1), -3.6, 1e-5);
        }
    }
}

// Each file's extra fields keep the widths of the run they were read with: a compare run read
// later, or an appended file laid out otherwise, does not lend the saved run its widths.
TEST_F(FileRoutines, DriftLoggerSaveWritesEachExtraChannelInItsOwnRunsWidth)
{
    struct TExtra {
        const char *Name;
        int Width;
        float Value;
    };
    // Two samples from `start` (hhmmss.ss), ten a second.
    auto driftFile = [this](const QString &name, const std::vector<TExtra> &extras, double start) {
        TRunData run;
        run.SampleCount = 2;
        run.B[ChSatellites] = {9, 9};
        run.D[ChTime] = {start, start + 0.1};
        tkn::TTarvikLayout layout;
        tkn::TTarvikWriteInput in;
        for (size_t e = 1; e <= extras.size(); ++e) {
            const TExtra &x = extras[e - 1];
            run.Extra[e].assign(2, x.Value);
            in.ExtraNames[e] = QLatin1String(x.Name);
            tkn::TExtraField field;
            field.Width = x.Width;
            field.Extra = int(e);
            layout.Extras.push_back(field);
        }
        in.Run = &run;
        in.Layout = &layout;
        in.Comments = {name};
        QFile f(Temp(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(tkn::BuildTarvikFile(in));
        return f.fileName();
    };
    // 650.125 in two bytes of hundredths would come back as -5.24.
    const std::vector<TExtra> wide = {{"Temp", 4, 650.125f}, {"Oil", 2, 1.5f}};
    const std::vector<TExtra> swapped = {{"Oil", 2, 2.25f}, {"Temp", 4, -400.5f}};
    const std::vector<TExtra> narrow = {{"Oil", 2, 2.25f}};
    // Both names are cut to "Wheel_Spee" on loading: 1000.5 in the first one's two bytes came
    // back as -310.22.
    const std::vector<TExtra> wheels = {{"Wheel_Speed_F", 2, 12.34f},
                                        {"Wheel_Speed_R", 4, 1000.5f}};
    const std::vector<TExtra> wheelsLater = {{"Wheel_Speed_F", 2, -3.5f},
                                             {"Wheel_Speed_R", 4, 2000.25f}};
    const struct {
        const char *What;
        const std::vector<TExtra> &Main;
        const std::vector<TExtra> &Second;
        int SecondSlot;
        bool Append;
        const char *SavedFields;
        std::vector<std::pair<const char *, std::vector<float>>> Saved; // name: values
    } cases[] = {
        {"a compare run read after the main run",
         wide,
         narrow,
         2,
         false,
         "\r\nTemp(4)\r\nOil(2)\r\n",
         {{"Temp", {650.125f, 650.125f}}, {"Oil", {1.5f, 1.5f}}}},
        {"a file appended with its extras in another order",
         wide,
         swapped,
         1,
         true,
         "\r\nTemp(4)\r\nOil(2)\r\n",
         {{"Temp", {650.125f, 650.125f, -400.5f, -400.5f}}, {"Oil", {1.5f, 1.5f, 2.25f, 2.25f}}}},
        {"extras whose names begin alike",
         wheels,
         narrow,
         2,
         false,
         "\r\nWheel_Spee(2)\r\nWheel_Spee(4)\r\n",
         {{"Wheel_Spee", {12.34f, 12.34f}}, {"Wheel_Spee", {1000.5f, 1000.5f}}}},
        {"a file laid out alike appended to extras whose names begin alike",
         wheels,
         wheelsLater,
         1,
         true,
         "\r\nWheel_Spee(2)\r\nWheel_Spee(4)\r\n",
         {{"Wheel_Spee", {12.34f, 12.34f, -3.5f, -3.5f}},
          {"Wheel_Spee", {1000.5f, 1000.5f, 2000.25f, 2000.25f}}}},
    };
    int row = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        ++row;
        ASSERT_TRUE(Load(driftFile(QStringLiteral("main.tkn"), c.Main, 100000.0), 1, true));
        ASSERT_TRUE(Load(driftFile(QStringLiteral("second.tkn"), c.Second, 100000.2), c.SecondSlot,
                         false, c.Append));
        const QString saved = Temp(QStringLiteral("saved%1.tkn").arg(row));
        Host.SaveNames.push_back(saved);
        Routines->SaveRun(1);
        const QByteArray header = Contents(saved);
        EXPECT_TRUE(header.contains(c.SavedFields)) << header.left(200).toStdString();
        ASSERT_TRUE(Load(saved, 3));
        ASSERT_EQ(Model->FileData.CompareExtraNames[3].size(), qsizetype(c.Saved.size()));
        for (size_t e = 1; e <= c.Saved.size(); ++e) {
            const auto &[name, values] = c.Saved[e - 1];
            EXPECT_EQ(Model->FileData.CompareExtraNames[3][qsizetype(e) - 1], QLatin1String(name));
            ASSERT_EQ(Model->FileData.GetSampleCount(3), int(values.size()));
            for (size_t i = 0; i < values.size(); ++i)
                EXPECT_EQ(Value(FirstCANChannelId + int(e) - 1, 3, int(i)), values[i])
                    << name << " @" << i;
        }
    }
}

TEST_F(FileRoutines, DriftLoggerRunKeepsItsLoggerThroughSavesAndReloads)
{
    // A file without comments gets the program's default lines on loading. Saved into the file
    // as the logger's own, their unit-type line made the reload a mini logger's run (family 8,
    // unit type 37), and the save after that gave extra channel 1 the unit "Deg/s".
    const QByteArray fixture = Contents(daxoTestData(QStringLiteral("kvo/drift.tkn")));
    const QByteArray ownComments = "[COMMENTS]\r\nDrift logger test run\r\n";
    ASSERT_TRUE(fixture.contains(ownComments));
    const struct {
        const char *What;
        const char *Comments;
        int Family;
    } cases[] = {
        {"no comments", "", 10},
        {"the drift logger's comments", "Drift logger test run\r\n", 10},
        {"a mini logger's comments", "DAXO Mini test\r\n", 8},
        // Saved with the loader's lines by an earlier version: read as a mini logger's, and
        // kept so.
        {"the loader's lines saved before",
         "Log Rate (Hz) : 10\r\nSoftware Version : 1.0\r\nUnitType: DAXO Mini / Tarvik\r\n"
         "Track Offset (m):0.00;0.00\r\n",
         8},
    };
    int row = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        ++row;
        const QString path = Temp(QStringLiteral("logged%1.tkn").arg(row));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(fixture).replace(ownComments,
                                                "[COMMENTS]\r\n" + QByteArray(c.Comments)));
        }
        ASSERT_TRUE(Load(path, 1, true));
        ASSERT_EQ(Model->DAXOType.LoggerFamily, c.Family);
        const int32_t unitType = Model->DAXOType.UnitType;
        const QStringList comments = Model->FileData.GetComments(1);
        QString units; // extra channel 1's after the save before
        for (int save = 1; save <= 2; ++save) {
            SCOPED_TRACE(testing::Message() << "save " << save);
            const QString saved = Temp(QStringLiteral("saved%1_%2.tkn").arg(row).arg(save));
            Host.SaveNames.push_back(saved);
            Routines->SaveRun(1);
            EXPECT_EQ(Contents(saved).contains("[CHANNEL UNITS]"), c.Family == 8);
            ASSERT_TRUE(Load(saved, 1, true));
            EXPECT_EQ(Model->DAXOType.LoggerFamily, c.Family);
            EXPECT_EQ(Model->DAXOType.UnitType, unitType);
            EXPECT_EQ(Model->FileData.GetComments(1), comments);
            const QString now = Model->CANChannel(FirstCANChannelId)->Units;
            if (save > 1) {
                EXPECT_EQ(now, units);
            }
            units = now;
        }
    }
}

TEST_F(FileRoutines, DriftLoggerRunSavedAsTextTicksEveryPresentChannelAndKeepsItsComments)
{
    ASSERT_TRUE(LoadData("drift.tkn"));
    ASSERT_TRUE(LoadData("plain_10hz.kvo", 2)); // another run's comments were read last
    // A position error channel the run holds (none of the readers fills it) is written too.
    Model->StandardChannel.DoubleChannel(ChRMSError)->Values[1].assign(30, 1.25);
    const QString saved = Temp(QStringLiteral("drift.kvo"));
    Host.SaveNames.push_back(saved);
    EXPECT_FALSE(Routines->SaveRun(1));
    const QByteArray text = Contents(saved);
    const qsizetype header = text.indexOf("[header]\r\n") + 10;
    EXPECT_EQ(text.mid(header, text.indexOf("\r\n\r\n", header) - header).toStdString(),
              "satellites\r\ntime\r\nlatitude\r\nlongitude\r\nvelocity kmh\r\nheading\r\n"
              "height\r\nrms error position\r\nyaw rate deg/s\r\nSlip Angle\r\nRadius of "
              "Turn\r\nCentre Line "
              "Deviation\r\ndistance m\r\nincremental time in seconds\r\nLong acc calc\r\n"
              "Lat acc calc\r\nTemp");
    EXPECT_TRUE(text.contains("[comments]\r\nDrift logger test run\r\n"));
    EXPECT_FALSE(text.contains("Serial Number"));
    EXPECT_EQ(Model->FileData.FileName[1], QStringLiteral("drift.kvo"));
}

TEST_F(FileRoutines, WriterColumnsAgreeWithTheHeader)
{
    // Samples at latitude/longitude 0 and the RMS box: every data line still has one field
    // per header name, so the file loads back without bad lines.
    ASSERT_TRUE(LoadData("plain_10hz.kvo"));
    Model->StandardChannel.Latitude.Values[1][0] = 0.0;
    Model->StandardChannel.Longitude.Values[1][5] = 0.0;
    ASSERT_TRUE(Routines->ShowSavePanel(1, 1, -1, -1));
    for (TSaveBox b :
         {BoxRMSErrPos, BoxGPSDist, BoxXY, BoxAbsHead, BoxDist, BoxIncTime, BoxLongG, BoxLatG,
          BoxTurnRadius, BoxCentreLineDeviation, BoxSolutionType, BoxSlip, BoxYaw2, BoxLataccYaw2})
        Routines->Selection.Box[b] = true;
    const QString saved = Temp(QStringLiteral("wide.kvo"));
    ASSERT_TRUE(Routines->WriteRun(1, saved));
    ASSERT_TRUE(Load(saved, 2));
    EXPECT_EQ(Routines->FileInfo.BadLines, 0);
    EXPECT_EQ(Model->FileData.SampleCount[2], 30);
    // The writer's own names of the second sensor come back into channels 21 and 22.
    EXPECT_TRUE(Routines->FileInfo.ColumnMap.HasColumn(ChYawRate2));
    EXPECT_TRUE(Routines->FileInfo.ColumnMap.HasColumn(ChLatAccYaw2));
    const QByteArray text = Contents(saved);
    EXPECT_TRUE(text.contains("\r\nrms error position\r\n"));
    EXPECT_TRUE(text.contains("Security Code : ") == false);
    EXPECT_EQ(text.count("Track Offset ("), 1);
}

// A file's track offsets align it when it is loaded as a compare run; loaded as the main run
// it is not moved by them. Whichever slot it is saved from, the saved file must still hold them,
// in the distance unit the program uses, or it is no longer aligned the next time it is compared.
TEST_F(FileRoutines, SavedFileKeepsItsTrackOffsetsFromEverySlot)
{
    auto write = [&](const QString &name, const QByteArray &offsetLine) {
        QByteArray t = "File created on 01/02/2026 at 09:08:07\r\n\r\n[header]\r\nsatellites\r\n"
                       "time\r\nlatitude\r\nlongitude\r\nvelocity kmh\r\n\r\n[comments]\r\n"
                       "Log Rate (Hz) : 10\r\n" +
                       offsetLine + "Driver : x\r\n\r\n[data]\r\n";
        for (int i = 0; i < 30; ++i)
            t += QStringLiteral("9 1000%1 +03000.12345 +00060.54321 050.000\r\n")
                     .arg(10.0 + i / 10.0, 5, 'f', 2, QLatin1Char('0'))
                     .toLatin1();
        QFile f(Temp(name));
        return f.open(QIODevice::WriteOnly) && f.write(t) == t.size();
    };
    ASSERT_TRUE(write(QStringLiteral("offsets.kvo"), "Track Offset (metres):10.00;20.00\r\n"));
    ASSERT_TRUE(write(QStringLiteral("offsetsfeet.kvo"), "Track Offset (feet):32.81;-65.62\r\n"));
    ASSERT_TRUE(write(QStringLiteral("none.kvo"), ""));
    const struct {
        const char *Name;
        const char *File;
        uint8_t Unit;
        int LoadSlot; // 1: the main run, with its working copy
        int SaveSlot;
        const char *Line;
        double X, Y; // read back by a compare run
    } cases[] = {
        {"main run", "offsets.kvo", DistanceMetres, 1, 1, "Track Offset (metres):10.00;20.00", 10.0,
         20.0},
        {"its working copy", "offsets.kvo", DistanceMetres, 1, 0,
         "Track Offset (metres):10.00;20.00", 10.0, 20.0},
        {"compare run", "offsets.kvo", DistanceMetres, 2, 2, "Track Offset (metres):10.00;20.00",
         10.0, 20.0},
        {"main run under feet", "offsets.kvo", DistanceFeet, 1, 1,
         "Track Offset (feet):32.81;65.62", 32.81, 65.62},
        {"main run saved in feet, under metres", "offsetsfeet.kvo", DistanceMetres, 1, 1,
         "Track Offset (metres):10.00;-20.00", 10.0, -20.0},
        {"main run without offsets", "none.kvo", DistanceMetres, 1, 1,
         "Track Offset (metres):0.00;0.00", 0.0, 0.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Model->UnitsOfMeasurement.SetDistanceUnit(c.Unit);
        ASSERT_TRUE(Load(Temp(QLatin1String(c.File)), c.LoadSlot, c.LoadSlot == 1));
        // The main run is drawn where its samples are, whatever its file says.
        EXPECT_EQ(Model->FileData.GetTrackOffsetX(1), 0.0);
        EXPECT_EQ(Model->FileData.GetTrackOffsetY(1), 0.0);
        const QString saved = Temp(QStringLiteral("saved.kvo"));
        ASSERT_TRUE(Routines->SaveRun(c.SaveSlot));
        ASSERT_TRUE(Routines->WriteRun(c.SaveSlot, saved));
        const QByteArray text = Contents(saved);
        EXPECT_EQ(text.count("Track Offset ("), 1);
        EXPECT_TRUE(text.contains("\r\n" + QByteArray(c.Line) + "\r\n"))
            << text.left(text.indexOf("[data]")).toStdString();
        ASSERT_TRUE(Load(saved, 3));
        EXPECT_NEAR(Model->FileData.GetTrackOffsetX(3), c.X, 1e-9);
        EXPECT_NEAR(Model->FileData.GetTrackOffsetY(3), c.Y, 1e-9);
    }
}

TEST_F(FileRoutines, CsvAndCirSavesKeepTheSlotName)
{
    ASSERT_TRUE(LoadData("plain_10hz.kvo"));
    ASSERT_TRUE(Routines->ShowSavePanel(1, 1, -1, -1));
    const QString csv = Temp(QStringLiteral("out.csv"));
    ASSERT_TRUE(Routines->WriteRun(1, csv));
    const QByteArray text = Contents(csv);
    EXPECT_TRUE(text.contains("\r\nsats,time,lat,long,velocity,heading,height,vert-vel,GPS-Longacc,"
                              "GPS-Latacc,\r\n[data]\r\n"));
    EXPECT_TRUE(text.contains("\r\n\"009\",\"102030.00\","));
    EXPECT_TRUE(text.contains("\",\r\n"));
    EXPECT_EQ(Model->FileData.FileName[1], QStringLiteral("plain_10hz.kvo"));
    ASSERT_TRUE(Routines->WriteRun(1, Temp(QStringLiteral("out.cir"))));
    EXPECT_EQ(Model->FileData.FileName[1], QStringLiteral("plain_10hz.kvo"));
    ASSERT_TRUE(Routines->WriteRun(1, Temp(QStringLiteral("out.kvo"))));
    EXPECT_EQ(Model->FileData.FileName[1], QStringLiteral("out.kvo"));
    EXPECT_EQ(Model->FileData.FileName[0], QStringLiteral("out.kvo"));
}

TEST_F(FileRoutines, FailedOrCancelledSaveKeepsTheOldFileAndTheSlotName)
{
    // A run long enough for the writer to look at Cancel after its first 1024 lines.
    TRunData run;
    run.SampleCount = 3000;
    run.LogRate = 10;
    run.D[ChTime].assign(3005, 0.0);
    for (int i = 0; i < 3000; ++i)
        run.D[ChTime][static_cast<size_t>(i)] = 100000.0 + i * 0.1;
    PutRun(*Model, 1, std::move(run));
    Model->FileData.SetSampleCount(1, 3000);
    Model->FileData.SetFileName(1, QStringLiteral("before.kvo"));
    const QString target = Temp(QStringLiteral("existing.kvo"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("precious");
    }
    ASSERT_TRUE(Routines->ShowSavePanel(1, 1, -1, -1));

    // Cancelled, Yes to "Cancel file save?".
    TCancellingProgress cancelling;
    Host.ProgressImpl = &cancelling;
    Notices.Answers = {TAnswer::Yes};
    EXPECT_FALSE(Routines->WriteRun(1, target));
    EXPECT_EQ(Contents(target), QByteArray("precious"));
    EXPECT_EQ(Model->FileData.FileName[1], QStringLiteral("before.kvo"));
    EXPECT_TRUE(Notices.Texts(TRecordingNotifier::TKind::Question)
                    .contains(QStringLiteral("Cancel file save?")));

    // No to the question: the save goes on to the end.
    Notices.Answers = {TAnswer::No, TAnswer::No, TAnswer::No};
    EXPECT_TRUE(Routines->WriteRun(1, target));
    EXPECT_NE(Contents(target), QByteArray("precious"));
    Host.ProgressImpl = &Host.Null;

    // A folder that does not exist: "Can't create" and the system's reason, nothing changes.
    const QString missing = Temp(QStringLiteral("missing/x.kvo"));
    EXPECT_FALSE(Routines->WriteRun(1, missing));
    EXPECT_EQ(Model->FileData.FileName[1], QStringLiteral("existing.kvo"));
    const QString error = Notices.Texts(TRecordingNotifier::TKind::Error).last();
    EXPECT_TRUE(error.startsWith(QStringLiteral("Can't create ") + missing + QLatin1Char('\n')))
        << error.toStdString();
    EXPECT_GT(error.size(), (QStringLiteral("Can't create ") + missing).size() + 1);

    // A cancelled save dialog and No to the replace question write nothing.
    EXPECT_FALSE(Routines->WriteRun(1, QString()));
    Host.SaveNames.push_back(target);
    Notices.Answers = {TAnswer::No};
    const QByteArray before = Contents(target);
    EXPECT_FALSE(Routines->WriteRun(1, QString()));
    EXPECT_EQ(Contents(target), before);
}

TEST_F(FileRoutines, DefaultCommentsReachTheRunOnlyWithTheSavedFile)
{
    // A run long enough for the writer to look at Cancel after its first 1024 lines, with an
    // empty Comments page: the save writes the default lines.
    TRunData run;
    run.SampleCount = 3000;
    run.LogRate = 10;
    run.D[ChTime].assign(3005, 0.0);
    for (int i = 0; i < 3000; ++i)
        run.D[ChTime][static_cast<size_t>(i)] = 100000.0 + i * 0.1;
    PutRun(*Model, 1, std::move(run));
    Model->FileData.SetSampleCount(1, 3000);
    Model->FileData.SetLogRate(1, 10.0);
    TCancellingProgress cancelling;
    const struct {
        const char *Name;
        QString Path;
        TProgress *Progress;
        bool Saved;
    } cases[] = {
        {"cancelled", Temp(QStringLiteral("cancelled.kvo")), &cancelling, false},
        {"not created", Temp(QStringLiteral("missing/x.kvo")), &Host.Null, false},
        {"saved", Temp(QStringLiteral("saved.kvo")), &Host.Null, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(Model->FileData.GetComments(1).isEmpty());
        ASSERT_TRUE(Routines->ShowSavePanel(1, 1, -1, -1));
        Host.ProgressImpl = c.Progress;
        Notices.Answers = {TAnswer::Yes}; // "Cancel file save?"
        EXPECT_EQ(Routines->WriteRun(1, c.Path), c.Saved);
        Host.ProgressImpl = &Host.Null;
        const QStringList comments = Model->FileData.GetComments(1);
        if (!c.Saved) {
            EXPECT_TRUE(comments.isEmpty()) << comments.join(u'|').toStdString();
            continue;
        }
        ASSERT_FALSE(comments.filter(QStringLiteral("Log Rate")).isEmpty())
            << comments.join(u'|').toStdString();
        EXPECT_TRUE(Contents(c.Path).contains(comments.filter(QStringLiteral("Log Rate"))
                                                  .first()
                                                  .toLatin1()));
    }
}

// A saved file too short for its time steps to settle its rate (or without a time column) is
// read back at the rate its comments state. A stale line there reloaded a 20 Hz section at
// 10 Hz, its run time and distance doubled without a word; a rate the user typed was never
// written, so the saved file asked for it again.
TEST_F(FileRoutines, SavedFileStatesTheRateTheRunWasLoadedAt)
{
    QByteArray noTime = "[header]\r\nsatellites\r\nvelocity kmh\r\n\r\n[comments]\r\nDriver x\r\n"
                        "\r\n[data]\r\n";
    QByteArray alreadyRight = "[header]\r\nsatellites\r\ntime\r\nvelocity kmh\r\n\r\n[comments]\r\n"
                              "Log Rate (Hz) : 10.00\r\n\r\n[data]\r\n";
    for (int i = 0; i < 30; ++i) {
        noTime += "9 50.0\r\n";
        alreadyRight += "9 " + QByteArray::number(100010.0 + i / 10.0, 'f', 2) + " 50.0\r\n";
    }
    const struct {
        const char *What;
        const char *Golden; // or the text below
        QByteArray Text;
        QString Typed; // the answer to the rate question on loading the source
        int First, Last;
        double Rate;
        const char *Line; // the saved file's only rate line
    } cases[] = {
        {"stale line, short section",
         "rate_20hz_says_10.kvo",
         {},
         {},
         5,
         19,
         20.0,
         "Log Rate (Hz) : 20"},
        {"no line, rate typed", nullptr, noTime, QStringLiteral("12.5"), -1, -1, 12.5,
         "Log Rate (Hz) : 12.5"},
        {"line already right", nullptr, alreadyRight, {}, -1, -1, 10.0, "Log Rate (Hz) : 10.00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Host.Inputs.clear();
        if (!c.Typed.isEmpty())
            Host.Inputs.push_back(c.Typed);
        if (c.Golden) {
            ASSERT_TRUE(LoadData(c.Golden, 1, true));
        } else {
            const QString source = Temp(QStringLiteral("source.kvo"));
            QFile f(source);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.Text);
            f.close();
            ASSERT_TRUE(Load(source, 1, true));
        }
        ASSERT_EQ(Model->FileData.GetLogRate(1), c.Rate);
        const QString saved = Temp(QStringLiteral("saved.kvo"));
        QFile::remove(saved);
        ASSERT_TRUE(Routines->ShowSavePanel(1, 1, c.First, c.Last));
        ASSERT_TRUE(Routines->WriteRun(1, saved));
        QByteArrayList rateLines;
        for (const QByteArray &line : Contents(saved).split('\n'))
            if (line.toLower().contains("log rate (hz)"))
                rateLines << line.trimmed();
        EXPECT_EQ(rateLines.join('|').toStdString(), c.Line);

        Host.Inputs.clear(); // no answer: the file must say its rate
        ASSERT_TRUE(Load(saved, 2));
        EXPECT_EQ(Model->FileData.GetLogRate(2), c.Rate);
        const int n = Model->FileData.GetSampleCount(2);
        ASSERT_EQ(n, c.First < 0 ? 30 : c.Last - c.First + 1);
        EXPECT_NEAR(Value(ChRunTime, 2, n - 1), (n - 1) / c.Rate, 1e-9);
        if (c.First >= 0) {
            EXPECT_NEAR(Value(ChDistance, 2, n - 1),
                        Value(ChDistance, 1, c.Last) - Value(ChDistance, 1, c.First), 0.01);
        }
    }
}

TEST_F(FileRoutines, VideoExportWritesAndKeepsTheRunsOwnComments)
{
    // The export never shows the save panel: whatever its Comments page holds (nothing in the
    // routines the command starts with, or another run's lines) is not the run's.
    ASSERT_TRUE(LoadData("plain_10hz.kvo", 1, true));
    ASSERT_TRUE(LoadData("time_gap.kvo", 2));
    const QStringList own = Model->FileData.GetComments(1);
    ASSERT_TRUE(own.contains(QStringLiteral("Serial Number : 012345")));
    TKVO_File_Routines fresh(*Model, Host), another(*Model, Host);
    ASSERT_TRUE(Routines->ShowSavePanel(2, 2, -1, -1));
    const struct {
        const char *Name;
        TKVO_File_Routines &Exporter;
        QStringList Comments; // the run's before the export
        const char *Written;
    } cases[] = {
        {"fresh routines", fresh, own, "Serial Number : 012345"},
        {"page of another run", *Routines, own, "Serial Number : 012345"},
        {"run without comments", another, {}, "Log Rate (Hz) : 10"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Model->FileData.GetComments(1) = c.Comments;
        TSaveSelection selection;
        selection.Box[BoxSats] = selection.Box[BoxTime] = true;
        c.Exporter.Selection = selection;
        const QString path = Temp(QLatin1String(c.Name) + QStringLiteral(".csv"));
        Host.SaveNames.push_back(path);
        ASSERT_TRUE(c.Exporter.WriteRun(1, QStringLiteral("CORVANEEXPORT")));
        EXPECT_EQ(Model->FileData.GetComments(1).join(u'|').toStdString(),
                  c.Comments.join(u'|').toStdString());
        const QByteArray text = Contents(path);
        EXPECT_TRUE(text.contains(QByteArray("\r\n") + c.Written + "\r\n"))
            << text.left(400).toStdString();
        EXPECT_FALSE(text.contains("Log Rate (Hz) : 20"));
        if (!c.Comments.isEmpty()) {
            EXPECT_FALSE(text.contains("UnitType"));
        }
    }
}

TEST_F(FileRoutines, GarbageOrTruncatedFileLeavesTheSlotUntouched)
{
    ASSERT_TRUE(LoadData("plain_10hz.kvo"));
    const QString garbage = Temp(QStringLiteral("garbage.kvo"));
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\x00\x01\x02 not a file [", 17));
    }
    const QString truncated = Temp(QStringLiteral("truncated.kvo"));
    {
        QFile f(truncated);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Contents(daxoTestData(QStringLiteral("kvo/plain_10hz.kvo"))).left(400));
    }
    for (const QString &path : {garbage, truncated, Temp(QStringLiteral("absent.kvo"))}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(Load(path));
        EXPECT_EQ(Model->FileData.FileName[1], QStringLiteral("plain_10hz.kvo"));
        EXPECT_EQ(Model->FileData.SampleCount[1], 30);
        EXPECT_DOUBLE_EQ(Value(ChSpeed, 1, 2), 51.0);
        EXPECT_EQ(Model->FileData.FileDate[1], QStringLiteral("12/12/2026"));
    }
    const QStringList errors = Notices.Texts(TRecordingNotifier::TKind::Error);
    ASSERT_EQ(errors.size(), 3);
    EXPECT_EQ(errors[0], QStringLiteral("Invalid file type"));
    EXPECT_EQ(errors[1], QStringLiteral("Invalid file type"));
    EXPECT_EQ(errors[2], QStringLiteral("Can't open ") + Temp(QStringLiteral("absent.kvo")) +
                             QStringLiteral("\nNo such file or directory"));
}

// A main-run load clears the logger type before the read, for the new file's comments to set
// it. A file refused before any sample is stored keeps the old run, and with it the logger
// that recorded it: the writer's decimals and the report's formulas follow the logger type,
// so a save of the kept run must still match one made before the refused load.
TEST_F(FileRoutines, ARefusedMainRunLoadKeepsTheLoggerOfTheRunItLeaves)
{
    ASSERT_TRUE(LoadData("plain_10hz.kvo", 1, true));
    const TDAXOType before = Model->DAXOType;
    ASSERT_EQ(before.LoggerFamily, 1);
    const QString first = Temp(QStringLiteral("first.kvo"));
    ASSERT_TRUE(Routines->SaveAllChannels(1, first));
    ASSERT_TRUE(Contents(first).contains("+03000.123450 +00060.543210"));
    const struct {
        const char *Name;
        QByteArray Bytes;
    } cases[] = {
        {"not a logged-data file", "not a logged-data file\r\n"},
        {"data without a header", "[data]\r\n009 102030.00\r\n009 102030.10\r\n"},
        {"a header without data", "[header]\r\nsatellites\r\ntime\r\n\r\n[comments]\r\n"
                                  "Log Rate (Hz) : 10\r\nDAXO3 logger\r\n"},
        {"no line holds a sample", "[header]\r\nsatellites\r\ntime\r\n\r\n[data]\r\n\r\n\r\n\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString refused = Temp(QStringLiteral("refused.kvo"));
        {
            QFile f(refused);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.Bytes);
        }
        Notices.Notices.clear();
        EXPECT_FALSE(Load(refused, 1, true));
        ASSERT_EQ(Notices.Texts(TRecordingNotifier::TKind::Error).size(), 1);
        EXPECT_TRUE(Notices.Texts(TRecordingNotifier::TKind::Error)[0].startsWith(
            QStringLiteral("Invalid file type")));
        ASSERT_EQ(Model->FileData.SampleCount[1], 30);
        EXPECT_EQ(Model->DAXOType.LoggerFamily, before.LoggerFamily);
        EXPECT_EQ(Model->DAXOType.GPSEngine, before.GPSEngine);
        EXPECT_EQ(Model->DAXOType.UnitType, before.UnitType);
        EXPECT_DOUBLE_EQ(Model->DAXOType.TimingConstant, before.TimingConstant);
        EXPECT_EQ(Model->DAXOType.SerialNumber, before.SerialNumber);
        const QString again = Temp(QStringLiteral("again.kvo"));
        ASSERT_TRUE(Routines->SaveAllChannels(1, again));
        EXPECT_EQ(Contents(again), Contents(first));
    }
}

// The report prints the logger's serial number on every row: a new main run from a file that
// names none must not go on showing the serial of the file or logger before it. A compare run
// leaves the main run's logger alone, and an appended file continues the run it joins.
TEST_F(FileRoutines, OnlyTheMainRunsOwnFileNamesTheLoggersSerialNumber)
{
    const struct {
        const char *Name;
        const char *Second;
        int Slot;
        bool AlsoSlot0, Append;
        QString Serial;
    } cases[] = {
        {"a new main run without serial", "time_gap.kvo", 1, true, false, QString()},
        {"a compare run", "time_gap.kvo", 2, false, false, QStringLiteral("012345")},
        {"an appended file", "comma_separator.kvo", 1, false, true, QStringLiteral("012345")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(LoadData("plain_10hz.kvo", 1, true));
        ASSERT_EQ(Model->DAXOType.SerialNumber, QStringLiteral("012345"));
        ASSERT_TRUE(LoadData(c.Second, c.Slot, c.AlsoSlot0, c.Append));
        EXPECT_EQ(Model->DAXOType.SerialNumber, c.Serial);
    }
}

TEST_F(FileRoutines, AFailedWriteNamesTheSystemsReasonAndKeepsTheOldFile)
{
    // The file size limit makes the system refuse the writes part-way, as a full disk does.
    TRunData run;
    run.SampleCount = 20000;
    run.D[ChTime].assign(20005, 102030.5);
    PutRun(*Model, 1, std::move(run));
    Model->FileData.SetSampleCount(1, 20000);
    const QString target = Temp(QStringLiteral("kept.kvo"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("precious");
    }
    ASSERT_TRUE(Routines->ShowSavePanel(1, 1, -1, -1));
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit limited = before;
    limited.rlim_cur = 64 * 1024;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool saved = Routines->WriteRun(1, target);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_EQ(Contents(target), QByteArray("precious"));
    EXPECT_EQ(Notices.Texts(TRecordingNotifier::TKind::Error).value(0),
              QStringLiteral("Can't create ") + target + QStringLiteral("\nFile too large"));
}

namespace
{
// A card that fails after the first 200 bytes of a file.
ssize_t FailAfter200(int fd, void *buffer, size_t count)
{
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at >= 200) {
        errno = EIO;
        return -1;
    }
    return ::read(fd, buffer, std::min<size_t>(count, static_cast<size_t>(200 - at)));
}
} // namespace

TEST_F(FileRoutines, FailedLoadIntoAnOccupiedSlotLeavesItUntouched)
{
    ASSERT_TRUE(LoadData("plain_10hz.kvo", 1, true));
    const auto main = SlotValues(*Model, 1);
    const auto working = SlotValues(*Model, 0);
    auto write = [&](const char *name, const QByteArray &bytes) {
        QFile f(Temp(QLatin1String(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    const QString fifo = Temp(QStringLiteral("pipe.kvo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = Temp(QStringLiteral("zero.kvo"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    QByteArray blanks = "[header]\r\nsatellites\r\ntime\r\n\r\n[data]\r\n";
    blanks += QByteArray(200000, '\n');
    // A file larger than the memory that is free: sparse, so it costs no disk.
    const QString huge = Temp(QStringLiteral("huge.kvo"));
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(6) << 30));
    }
    const QString good = daxoTestData(QStringLiteral("kvo/time_gap.kvo"));
    struct {
        const char *Name;
        QString Path;
        QString Message;
        TReadCall Read = nullptr; // a disk that fails
        qint64 FreeMemory = -2;   // what the system says is free (-2: ask it)
    } const cases[] = {
        {"no line holds a sample", write("blank.kvo", blanks),
         QStringLiteral("Invalid file type\nFile contains no data")},
        {"only lines that do not convert",
         write("words.kvo", "[header]\r\nsatellites\r\ntime\r\n\r\n[comments]\r\nLog Rate (Hz) : "
                            "10\r\n\r\n[data]\r\na b\r\nc d\r\n"),
         QStringLiteral("Invalid file type\nFile contains no data")},
        {"a type the program only saves", write("saved.csv", "[header]\r\ntime\r\n"),
         QStringLiteral("This file type can be saved but not loaded: saved.csv")},
        {"a device", zero,
         QStringLiteral("Invalid file type\n") + zero + QStringLiteral(" is not a regular file")},
        {"a pipe without a writer", fifo,
         QStringLiteral("Invalid file type\n") + fifo + QStringLiteral(" is not a regular file")},
        {"a folder", Dir.path(),
         QStringLiteral("Invalid file type\n") + Dir.path() +
             QStringLiteral(" is not a regular file")},
        {"a card that fails part-way", good,
         good + QStringLiteral(" cannot be read: Input/output error"), &FailAfter200},
        {"larger than the memory that is free", huge,
         huge + QStringLiteral(" is 6144 MB, more than the 1024 MB of memory that is free"),
         nullptr, qint64(1) << 30},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Notices.Notices.clear();
        std::optional<TReadCallScope> failing;
        if (c.Read)
            failing.emplace(c.Read);
        TAvailableMemoryScope free(c.FreeMemory);
        EXPECT_FALSE(Load(c.Path, 1, true));
        EXPECT_EQ(Notices.Texts(TRecordingNotifier::TKind::Error), QStringList{c.Message});
        EXPECT_EQ(Model->FileData.FileName[1], QStringLiteral("plain_10hz.kvo"));
        EXPECT_EQ(Model->FileData.FileName[0], QStringLiteral("plain_10hz.kvo"));
        EXPECT_EQ(Model->FileData.SampleCount[1], 30);
        EXPECT_EQ(Model->FileData.SampleCount[0], 30);
        EXPECT_EQ(SlotValues(*Model, 1), main);
        EXPECT_EQ(SlotValues(*Model, 0), working);
    }
}

// Memory that runs out part-way (here thrown from the progress display, at the point the load
// has reached) is reported; what the load had not yet given up stays as it was.
TEST_F(FileRoutines, RunningOutOfMemoryIsReportedAndKeepsWhatWasNotGivenUp)
{
    class TFailingAt : public TProgress
    {
    public:
        QString At; // the start of the caption or detail at which memory runs out

    protected:
        void DoBegin(QStringView label, qint64) override { Check(label); }
        void DoStep(qint64, QStringView detail) override { Check(detail); }

    private:
        void Check(QStringView text)
        {
            if (!At.isEmpty() && text.startsWith(At))
                throw std::bad_alloc();
        }
    } failing;
    // Of the main run's log rate, so that it may be appended.
    const QString file = daxoTestData(QStringLiteral("kvo/comma_separator.kvo"));
    const QString noMemory = QStringLiteral("There is not enough free memory to load ") + file +
                             QLatin1Char('.');
    struct {
        const char *Name;
        const char *At;
        bool Append;
        bool MainKept;
        QString Message;
    } const cases[] = {
        {"before any sample is stored", "Preparing", false, true, noMemory},
        {"once samples are stored", "Lines Loaded", false, false,
         noMemory + QStringLiteral("\nThe run it was to replace had already been freed to make "
                                   "room for it.")},
        {"while appending", "Lines Loaded", true, true, noMemory},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(LoadData("plain_10hz.kvo", 1, true));
        ASSERT_TRUE(LoadData("time_gap.kvo", 2));
        const auto main = SlotValues(*Model, 1);
        const auto compare = SlotValues(*Model, 2);
        Notices.Notices.clear();
        failing.At = QLatin1String(c.At);
        Host.ProgressImpl = &failing;
        EXPECT_FALSE(Load(file, 1, !c.Append, c.Append));
        Host.ProgressImpl = &Host.Null;
        EXPECT_EQ(Notices.Texts(TRecordingNotifier::TKind::Error), QStringList{c.Message});
        EXPECT_EQ(SlotValues(*Model, 2), compare) << "another run is never touched";
        EXPECT_EQ(Model->FileData.SampleCount[2], 40);
        if (c.MainKept) {
            EXPECT_EQ(Model->FileData.SampleCount[1], 30);
            EXPECT_EQ(Model->FileData.FileName[1], QStringLiteral("plain_10hz.kvo"));
            EXPECT_EQ(Model->DAXOType.LoggerFamily, 1) << "the kept run's logger";
            // An append hands its run back as a Cancel does: its 30 samples, in arrays that
            // may have grown.
            auto kept = SlotValues(*Model, 1), before = main;
            for (auto *run : {&kept, &before})
                for (auto &values : *run)
                    values.resize(std::min<size_t>(values.size(), 30));
            EXPECT_EQ(kept, before);
        } else {
            // Given up to make room: emptied whole, never half a run under the old facts.
            EXPECT_EQ(Model->FileData.SampleCount[1], 0);
            EXPECT_EQ(Model->FileData.SampleCount[0], 0);
            EXPECT_EQ(Model->GetChannelSampleCount(ChSpeed, 1), 0);
            EXPECT_EQ(Model->GetChannelSampleCount(ChSpeed, 0), 0);
        }
    }
}

TEST_F(FileRoutines, SecondLoadFreesTheOldRunBeforeFillingTheNewOne)
{
    ASSERT_TRUE(LoadData("plain_10hz.kvo", 1, true));
    // The graph's compare run keeps its own reference to the arrays it shows.
    const TSampleArray<double> shown = Model->StandardChannel.Speed.Values[1];
    ASSERT_TRUE(shown.SharesWith(Model->StandardChannel.Speed.Values[0]));
    // While the new file is read, neither slot holds the old arrays any more.
    class TWatching : public TProgress
    {
    public:
        std::function<void()> Check;

    protected:
        void DoStep(qint64, QStringView detail) override
        {
            if (detail.startsWith(u"Lines Loaded"))
                Check();
        }
    } watching;
    int checks = 0;
    watching.Check = [&] {
        ++checks;
        EXPECT_FALSE(shown.SharesWith(Model->StandardChannel.Speed.Values[1]));
        EXPECT_FALSE(shown.SharesWith(Model->StandardChannel.Speed.Values[0]));
        EXPECT_EQ(Model->FileData.SampleCount[1], 0);
    };
    Host.ProgressImpl = &watching;
    ASSERT_TRUE(LoadData("time_gap.kvo", 1, true));
    Host.ProgressImpl = &Host.Null;
    EXPECT_GE(checks, 1);
    EXPECT_FALSE(shown.IsShared()); // only the graph's reference is left
    EXPECT_EQ(Model->FileData.SampleCount[1], 40);
}

TEST_F(FileRoutines, CutDriftLoggerFileListsItsIncompleteRecord)
{
    const QString cut = Temp(QStringLiteral("cut.tkn"));
    {
        QFile f(cut);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Contents(daxoTestData(QStringLiteral("kvo/drift.tkn"))).chopped(7));
    }
    ASSERT_TRUE(Load(cut));
    bool listed = false;
    for (const QString &line : Routines->Report)
        listed = listed || (line.contains(QLatin1String(" : Error Incomplete Record  - ")));
    EXPECT_TRUE(listed) << Routines->Report.join(QLatin1Char('\n')).toStdString();
}

TEST_F(FileRoutines, DropoutsMessageFollowsTheReportsTimeErrors)
{
    // "This file contains dropouts" speaks of samples missing at the sample rate, which the
    // report counts as lines not logged at sample rate; satellite dropouts alone do not show it.
    struct {
        const char *File;
        bool Message;
        const char *ReportLine;
    } const cases[] = {
        {"time_gap.kvo", true, "Number of lines not logged at sample rate :   1"},
        {"dropouts.kvo", false, "Number of lines not logged at sample rate :   0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.File);
        Notices.Notices.clear();
        ASSERT_TRUE(LoadData(c.File));
        EXPECT_EQ(Notices.Texts(TRecordingNotifier::TKind::Info)
                      .contains(QStringLiteral(
                          "This file contains dropouts\nPlease use Kalman Filter to repair")),
                  c.Message);
        EXPECT_TRUE(Routines->Report.contains(QLatin1String(c.ReportLine)))
            << Routines->Report.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(FileRoutines, LoadingLeavesTheFileOnDiskAlone)
{
    const QString copy = Temp(QStringLiteral("readonly.kvo"));
    ASSERT_TRUE(QFile::copy(daxoTestData(QStringLiteral("kvo/plain_10hz.kvo")), copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::ReadGroup);
    const QByteArray before = Contents(copy);
    ASSERT_TRUE(Load(copy));
    EXPECT_EQ(QFileInfo(copy).permissions() & QFile::WriteOwner, 0);
    EXPECT_EQ(Contents(copy), before);
}

TEST_F(FileRoutines, RefusedAppendKeepsTheRunAndItsFacts)
{
    ASSERT_TRUE(LoadData("rate_20hz_says_10.kvo"));
    Model->FileData.GetComments(1) = QStringList{QStringLiteral("own comment")};
    Model->CANChannel(301)->SetName(QStringLiteral("Mine"));
    Model->FileData.SetFileDate(1, QStringLiteral("01/01/2000"));
    Model->FileData.SetFileTime(1, QStringLiteral("01:02:03"));
    Notices.Answers = {TAnswer::No};
    EXPECT_FALSE(LoadData("plain_10hz.kvo", 1, false, true));
    EXPECT_EQ(Notices.Texts(TRecordingNotifier::TKind::Question).value(0),
              QStringLiteral("Log Rate differs to loaded file, Do you wish to continue?"));
    EXPECT_EQ(Model->FileData.SampleCount[1], 30);
    EXPECT_DOUBLE_EQ(Model->FileData.LogRate[1], 20.0);
    EXPECT_EQ(Model->FileData.GetComments(1), QStringList{QStringLiteral("own comment")});
    EXPECT_EQ(Model->CANChannel(301)->Name, QStringLiteral("Mine"));
    EXPECT_EQ(Model->FileData.FileDate[1], QStringLiteral("01/01/2000"));
    EXPECT_EQ(Model->FileData.FileTime[1], QStringLiteral("01:02:03"));
    EXPECT_EQ(Model->FileData.FileName[1], QStringLiteral("rate_20hz_says_10.kvo"));
    EXPECT_EQ(Model->GetChannelSampleCount(ChSpeed, 1), 35); // its 30 lines plus 5
}

// With no main run (the report generator read its file into the working copy alone), an
// append has nothing to join: the file is loaded as the main run, with its own rate and name.
TEST_F(FileRoutines, AppendingToAnEmptyMainRunLoadsTheFile)
{
    ASSERT_TRUE(LoadData("rate_20hz_says_10.kvo", 0, true));
    ASSERT_EQ(Model->FileData.SampleCount[1], 0);
    ASSERT_TRUE(LoadData("plain_10hz.kvo", 1, true, true));
    EXPECT_TRUE(Notices.Texts(TRecordingNotifier::TKind::Question).isEmpty());
    const TFileData &fd = Model->FileData;
    for (int slot : {0, 1}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(fd.SampleCount[slot], 30);
        EXPECT_DOUBLE_EQ(fd.GetLogRate(slot), 10.0);
        EXPECT_EQ(fd.FileName[slot].toStdString(), "plain_10hz.kvo");
        EXPECT_NEAR(Value(ChRunTime, slot, 29), 2.9, 1e-9);
    }
    EXPECT_DOUBLE_EQ(Model->DAXOType.LogRate, 10.0);
    EXPECT_EQ(QFileInfo(fd.LastFileName).fileName().toStdString(), "plain_10hz.kvo");
}

TEST_F(FileRoutines, AppendAddsSamplesAndContinuesDistance)
{
    ASSERT_TRUE(LoadData("plain_10hz.kvo"));
    const double distance = Value(ChDistance, 1, 29);
    ASSERT_TRUE(LoadData("comma_separator.kvo", 1, false, true));
    EXPECT_EQ(Model->FileData.SampleCount[1], 60);
    EXPECT_DOUBLE_EQ(Value(ChSpeed, 1, 32), 51.0);
    EXPECT_GT(Value(ChDistance, 1, 30), distance);
    EXPECT_NEAR(Value(ChRunTime, 1, 30), 3.0, 1e-9);

    // A file without a heading column keeps the run's headings, in an array for all samples.
    const QString noHeading = Temp(QStringLiteral("noheading.kvo"));
    {
        QFile f(noHeading);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[header]\r\ntime\r\nvelocity kmh\r\n\r\n[comments]\r\nLog Rate (Hz) : "
                "10\r\n\r\n[data]\r\n102040.00 50\r\n102040.10 50\r\n");
    }
    const double heading = Value(ChHeading, 1, 29);
    ASSERT_TRUE(Load(noHeading, 1, false, true));
    EXPECT_EQ(Model->FileData.SampleCount[1], 62);
    EXPECT_EQ(Model->GetChannelSampleCount(ChHeading, 1), 67);
    EXPECT_DOUBLE_EQ(Value(ChHeading, 1, 29), heading);
}

// Appending a file whose extra columns are not the run's, in the run's order: every column
// joins the run's channel of its name and units, whatever its position, and the run keeps
// every channel of its own. A channel one side lacks holds zeros on that side of the join; a
// column of a name the run has in other units is another quantity and gets its own channel.
// Converted on one thread (a small file) and ahead on others (a large one) alike.
TEST_F(FileRoutines, AppendPutsExtraColumnsIntoTheChannelsOfTheirNames)
{
    // "name:units" per extra column; a column's value at its file's sample i is its base + i,
    // the base being 100 times its position in the file, plus 5000 in the appended file.
    struct Case {
        const char *What;
        QStringList Run, Made, Appended, Expected;
        int AppendedSamples = 3;
    };
    const QStringList three = {QStringLiteral("RPM:rpm"), QStringLiteral("Throttle:%"),
                               QStringLiteral("Brake:bar")};
    const Case cases[] = {
        {"same columns in the same order", three, {}, three, three},
        {"swapped, one missing",
         three,
         {},
         {QStringLiteral("Throttle:%"), QStringLiteral("RPM:rpm")},
         three},
        {"swapped, on worker threads",
         three,
         {},
         {QStringLiteral("Throttle:%"), QStringLiteral("RPM:rpm")},
         three,
         80000},
        {"missing and new",
         {QStringLiteral("RPM:rpm"), QStringLiteral("Brake:bar")},
         {},
         {QStringLiteral("Gear:"), QStringLiteral("RPM:rpm")},
         {QStringLiteral("RPM:rpm"), QStringLiteral("Brake:bar"), QStringLiteral("Gear:")}},
        {"the run had none", {}, {}, three, three},
        {"same name in other units",
         {QStringLiteral("Temp:degC")},
         {},
         {QStringLiteral("Temp:degF"), QStringLiteral("Temp:degC")},
         {QStringLiteral("Temp:degC"), QStringLiteral("Temp:degF")}},
        {"a channel made from the run",
         {QStringLiteral("X_Accel:g")},
         {QStringLiteral("PitchAngle:deg")},
         {QStringLiteral("X_Accel:g")},
         {QStringLiteral("X_Accel:g"), QStringLiteral("PitchAngle:deg")}},
    };
    constexpr int RunSamples = 3;
    auto write = [this](const QString &name, const QStringList &columns, int samples, int offset) {
        QByteArray text = "[header]\r\nvelocity kmh\r\n";
        QByteArray units;
        for (const QString &c : columns) {
            text += c.section(QLatin1Char(':'), 0, 0).toLatin1() + "\r\n";
            units += c.section(QLatin1Char(':'), 1).toLatin1() + "\r\n";
        }
        text += "\r\n[channel units]\r\n" + units +
                "\r\n[comments]\r\nLog Rate (Hz) : 10\r\n\r\n[data]\r\n";
        for (int i = 0; i < samples; ++i) {
            text += "50";
            for (int k = 0; k < columns.size(); ++k)
                text += ' ' + QByteArray::number(offset + 100 * (k + 1) + i);
            text += "\r\n";
        }
        const QString path = Temp(name);
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size() ? path : QString();
    };
    // The value a channel of that label holds from a file, or 0 where the file has none.
    auto fromFile = [](const QStringList &columns, const QString &label, int occurrence, int offset,
                       int i) {
        for (int k = 0, seen = 0; k < columns.size(); ++k) {
            if (columns[k] == label && seen++ == occurrence)
                return double(offset + 100 * (k + 1) + i);
        }
        return 0.0;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        const QString run = write(QStringLiteral("run.kvo"), c.Run, RunSamples, 0);
        const QString appended =
            write(QStringLiteral("appended.kvo"), c.Appended, c.AppendedSamples, 5000);
        ASSERT_FALSE(appended.isEmpty());
        if (c.AppendedSamples > RunSamples) {
            ASSERT_GT(QFileInfo(appended).size(), 1 << 20);
        }
        ASSERT_TRUE(Load(run, 1, true));
        // As the body-angle and maths channels are added: after the file's, into both runs.
        QStringList runColumns = c.Run;
        for (const QString &made : c.Made) {
            const int number = Model->FileData.ExtraChannelCount + 1;
            Model->FileData.SetExtraChannelCount(uint8_t(number));
            TCANChannelData *channel = Model->CANChannel(FirstCANChannelId + number - 1);
            channel->SetName(made.section(QLatin1Char(':'), 0, 0));
            channel->SetUnits(made.section(QLatin1Char(':'), 1));
            std::vector<float> values;
            for (int i = 0; i < RunSamples; ++i)
                values.push_back(float(100 * (runColumns.size() + 1) + i));
            channel->Values[0].assign(values.begin(), values.end());
            channel->Values[1].assign(values.begin(), values.end());
            runColumns << made;
        }
        ASSERT_TRUE(Load(appended, 1, true, true));

        const int total = RunSamples + c.AppendedSamples;
        ASSERT_EQ(Model->FileData.SampleCount[1], total);
        ASSERT_EQ(Model->FileData.ExtraChannelCount, c.Expected.size());
        for (int e = 1; e <= c.Expected.size(); ++e) {
            const QString &label = c.Expected[e - 1];
            SCOPED_TRACE(label.toStdString());
            const int id = FirstCANChannelId + e - 1;
            const TCANChannelData *channel = Model->CANChannel(id);
            EXPECT_EQ(channel->Name, label.section(QLatin1Char(':'), 0, 0));
            EXPECT_EQ(channel->Units, label.section(QLatin1Char(':'), 1));
            const int occurrence = int(c.Expected.mid(0, e - 1).count(label));
            for (int slot : {1, 0}) {
                ASSERT_EQ(Model->GetChannelSampleCount(id, slot), total + 5) << "slot " << slot;
                for (int i = 0; i < total; ++i) {
                    const double expected =
                        i < RunSamples
                            ? fromFile(runColumns, label, occurrence, 0, i)
                            : fromFile(c.Appended, label, occurrence, 5000, i - RunSamples);
                    ASSERT_EQ(Value(id, slot, i), expected) << "slot " << slot << " @" << i;
                }
            }
        }

        // A save of every channel writes each of them, under its name and units, and they
        // come back as they were.
        const QString saved = Temp(QStringLiteral("saved.kvo"));
        ASSERT_TRUE(Routines->SaveAllChannels(1, saved));
        ASSERT_TRUE(Load(saved, 2));
        ASSERT_EQ(Model->FileData.CompareExtraNames[2].size(), c.Expected.size());
        for (int e = 1; e <= c.Expected.size(); ++e) {
            const QString &label = c.Expected[e - 1];
            SCOPED_TRACE(label.toStdString());
            EXPECT_EQ(Model->FileData.CompareExtraNames[2][e - 1],
                      label.section(QLatin1Char(':'), 0, 0));
            EXPECT_EQ(Model->FileData.CompareExtraUnits[2][e - 1],
                      label.section(QLatin1Char(':'), 1));
            const int id = FirstCANChannelId + e - 1;
            for (int i = 0; i < total; ++i)
                ASSERT_EQ(Value(id, 2, i), Value(id, 1, i)) << "@" << i;
        }
    }
}

// A run with room for one more extra channel takes the first column it has none of; the
// columns after it are left out rather than written over channels the run holds.
TEST_F(FileRoutines, AppendAddsNewExtraColumnsWhileThereIsRoom)
{
    ASSERT_TRUE(LoadData("many_extras.kvo", 1, true));
    ASSERT_EQ(Model->FileData.ExtraChannelCount, ExtraChannels);
    // Free the last channel, as a removed maths channel does.
    Model->FileData.SetExtraChannelCount(ExtraChannels - 1);
    const float before = float(Value(LastCANChannelId - 1, 1, 2));
    const QString file = Temp(QStringLiteral("new.kvo"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[header]\r\ntime\r\nvelocity kmh\r\nNew A\r\nch31\r\nNew B\r\n\r\n"
                "[channel units]\r\nuA\r\nu31\r\nuB\r\n\r\n[comments]\r\nLog Rate (Hz) : "
                "10\r\n\r\n[data]\r\n102040.00 50 7 31 8\r\n102040.10 50 7 31 8\r\n");
    }
    const int count = Model->FileData.SampleCount[1];
    ASSERT_TRUE(Load(file, 1, true, true));
    ASSERT_EQ(Model->FileData.SampleCount[1], count + 2);
    EXPECT_EQ(Model->FileData.ExtraChannelCount, ExtraChannels);
    EXPECT_EQ(Model->CANChannel(LastCANChannelId)->Name, QStringLiteral("New A"));
    EXPECT_EQ(Model->CANChannel(LastCANChannelId)->Units, QStringLiteral("uA"));
    EXPECT_EQ(Value(LastCANChannelId, 1, count - 1), 0.0);
    EXPECT_EQ(Value(LastCANChannelId, 1, count), 7.0);
    EXPECT_EQ(Model->CANChannel(LastCANChannelId - 1)->Name, QStringLiteral("ch31"));
    EXPECT_EQ(Value(LastCANChannelId - 1, 1, 2), before);
    EXPECT_EQ(Value(LastCANChannelId - 1, 1, count + 1), 31.0);
    for (int id = FirstCANChannelId; id < LastCANChannelId - 1; ++id)
        EXPECT_EQ(Value(id, 1, count), 0.0) << id;
    // The report counts the columns that were loaded, not those left out.
    EXPECT_TRUE(Routines->Report.contains(QStringLiteral("Number of CAN Channels loaded :     2")))
        << Routines->Report.join(QLatin1Char('\n')).toStdString();
}

TEST_F(FileRoutines, CancelledLoadAndNoLogRate)
{
    ASSERT_TRUE(LoadData("plain_10hz.kvo", 2));
    // No rate in the comments and steps that never settle: asked; Cancel abandons.
    const QString file = Temp(QStringLiteral("norate.kvo"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[header]\r\nvelocity "
                "kmh\r\n\r\n[comments]\r\nnothing\r\n\r\n[data]\r\n1\r\n2\r\n3\r\n");
    }
    EXPECT_FALSE(Load(file, 1));
    EXPECT_TRUE(Notices.Texts(TRecordingNotifier::TKind::Info)
                    .contains(QStringLiteral("File load aborted")));
    EXPECT_EQ(Model->FileData.SampleCount[1], 0);
    EXPECT_EQ(Model->FileData.SampleCount[2], 30); // other runs stay
    // Cancel answers for the new file alone: a main run and working copy loaded before, and
    // the logger they came from, are still there.
    ASSERT_TRUE(LoadData("plain_10hz.kvo", 1, true));
    const QString serial = Model->DAXOType.SerialNumber;
    const int32_t unitType = Model->DAXOType.UnitType;
    EXPECT_FALSE(Load(file, 1, true));
    for (int slot : {0, 1}) {
        EXPECT_EQ(Model->FileData.SampleCount[slot], 30) << slot;
        EXPECT_EQ(Model->FileData.FileName[slot], QStringLiteral("plain_10hz.kvo")) << slot;
    }
    EXPECT_EQ(Model->DAXOType.SerialNumber, serial);
    EXPECT_EQ(Model->DAXOType.UnitType, unitType);
    EXPECT_DOUBLE_EQ(Value(ChSpeed, 1, 5), Value(ChSpeed, 2, 5));
    // A text that is not a number asks again; a number loads.
    Host.Inputs = {QStringLiteral("abc"), QStringLiteral("25")};
    EXPECT_TRUE(Load(file, 1));
    EXPECT_DOUBLE_EQ(Model->FileData.LogRate[1], 25.0);
}

TEST_F(FileRoutines, RangeCopyStartsDistanceAndRunTimeAtZero)
{
    ASSERT_TRUE(LoadData("time_gap.kvo", 1, true));
    ASSERT_TRUE(Routines->CopyRangeToSlot(10, 19, 3));
    EXPECT_EQ(Model->FileData.SampleCount[3], 10);
    EXPECT_DOUBLE_EQ(Value(ChRunTime, 3, 0), 0.0);
    EXPECT_DOUBLE_EQ(Value(ChDistance, 3, 0), 0.0);
    EXPECT_NEAR(Value(ChRunTime, 3, 9), Value(ChRunTime, 0, 19) - Value(ChRunTime, 0, 10), 1e-9);
    EXPECT_DOUBLE_EQ(Value(ChTime, 3, 0), Value(ChTime, 0, 10));
    EXPECT_EQ(Model->FileData.FileName[3], QStringLiteral("time_gap.kvo"));
    EXPECT_DOUBLE_EQ(Model->FileData.LogRate[3], 20.0);
    EXPECT_FALSE(Routines->CopyRangeToSlot(30, 20, 3));
}

// A section copied into a slot that held another file is a run of the working copy's file:
// its comment lines, date, time and track offsets are that file's, never those left in the
// slot. The map draws a compare run where its offsets say, and a save writes its comments.
TEST_F(FileRoutines, RangeCopyIntoAnOccupiedSlotTakesTheFactsOfTheRunItCopies)
{
    const QString other = Temp(QStringLiteral("other.kvo"));
    {
        QByteArray bytes = Contents(daxoTestData(QStringLiteral("kvo/time_gap.kvo")));
        bytes.replace("12/12/2026 at 10:20:30", "01/02/2025 at 08:09:10");
        bytes.replace("Log Rate (Hz) : 20\r\n",
                      "Log Rate (Hz) : 20\r\nTrack Offset (metres):25.00;-4.00\r\n");
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const QString plain = daxoTestData(QStringLiteral("kvo/plain_10hz.kvo"));
    const struct {
        const char *Name;
        int Slot; // the copy's
        std::function<void()> Fill;
    } cases[] = {
        {"a compare slot", 3,
         [&] {
             ASSERT_TRUE(Load(plain, 1, true));
             ASSERT_TRUE(Load(other, 3));
             ASSERT_DOUBLE_EQ(Model->FileData.TrackOffsetX[3], 25.0);
         }},
        // The report generator reads its file into the working copy alone.
        {"the main run, beside the report's file", 1,
         [&] {
             ASSERT_TRUE(Load(other, 1, true));
             ASSERT_TRUE(Load(plain, 0, true));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        c.Fill();
        if (HasFatalFailure())
            return;
        const TFileData &fd = Model->FileData;
        ASSERT_EQ(fd.FileName[0], QStringLiteral("plain_10hz.kvo"));
        ASSERT_NE(fd.FileDate[c.Slot], fd.FileDate[0]);

        ASSERT_TRUE(Routines->CopyRangeToSlot(0, 9, c.Slot));
        EXPECT_DOUBLE_EQ(fd.TrackOffsetX[c.Slot], fd.TrackOffsetX[0]);
        EXPECT_DOUBLE_EQ(fd.TrackOffsetY[c.Slot], fd.TrackOffsetY[0]);
        EXPECT_EQ(fd.FileDate[c.Slot], QStringLiteral("12/12/2026"));
        EXPECT_EQ(fd.FileTime[c.Slot], fd.FileTime[0]);
        EXPECT_EQ(fd.GetComments(c.Slot).join('|').toStdString(),
                  fd.GetComments(0).join('|').toStdString());

        // Saved with no page filled since the copy: the lines of the run the slot holds now.
        const QString saved = Temp(QStringLiteral("section.kvo"));
        ASSERT_TRUE(Routines->WriteRun(c.Slot, saved));
        const QByteArray text = Contents(saved);
        EXPECT_TRUE(text.contains("\r\nLog Rate (Hz) : 10\r\n"));
        EXPECT_FALSE(text.contains("Log Rate (Hz) : 20"));
        EXPECT_TRUE(text.contains("\r\nSerial Number : 012345\r\n"));
        EXPECT_TRUE(text.contains("\r\nDAXO3 logger\r\n"));
        EXPECT_TRUE(text.contains("):0.00;0.00\r\n"));
    }
}

// The report generator reads its runs into the working copy alone, leaving the main run as it
// was: from then on nothing worked out from the working copy may be given to the main run,
// until the two are one run again.
TEST_F(FileRoutines, TheWorkingCopyStopsHoldingTheMainRunWhenAFileIsReadIntoItAlone)
{
    const QString garbage = Temp(QStringLiteral("garbage.kvo"));
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\x00\x01\x02 not a file [", 17));
    }
    TCancellingProgress cancelling;
    const struct {
        const char *Name;
        std::function<bool()> Step;
        bool Loaded;
        bool Holds;
    } steps[] = {
        {"a main-run load", [&] { return LoadData("plain_10hz.kvo", 1, true); }, true, true},
        {"the report's load", [&] { return LoadData("time_gap.kvo", 0, true); }, true, false},
        {"a compare load beside it", [&] { return LoadData("plain_10hz.kvo", 3); }, true, false},
        {"the main run read again", [&] { return LoadData("plain_10hz.kvo", 1, true); }, true,
         true},
        {"a report load refused before any sample", [&] { return Load(garbage, 0, true); }, false,
         true},
        {"a report load cancelled",
         [&] {
             Host.ProgressImpl = &cancelling;
             const bool loaded = LoadData("time_gap.kvo", 0, true);
             Host.ProgressImpl = &Host.Null;
             return loaded;
         },
         false, false},
        {"a section of the working copy as the main run",
         [&] { return LoadData("time_gap.kvo", 0, true) && Routines->CopyRangeToSlot(0, 9, 1); },
         true, true},
        {"the report's load again", [&] { return LoadData("plain_10hz.kvo", 0, true); }, true,
         false},
        {"a file appended to the main run", [&] { return LoadData("time_gap.kvo", 1, true, true); },
         true, true},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.Name);
        EXPECT_EQ(step.Step(), step.Loaded);
        EXPECT_EQ(Model->FileData.WorkingCopyHoldsMainRun, step.Holds);
    }
}

// While the report generator's file is in the working copy, the extra channels carry that
// file's names: the main run is still saved, and appended to, under its own, none of them
// left out, and the report still reads the working copy's. The two share names again once
// they are one run.
TEST_F(FileRoutines, TheMainRunKeepsItsExtraNamesWhileTheWorkingCopyHoldsAnotherFile)
{
    struct TLabels {
        QStringList Names, Units;
    };
    const TLabels plain{{QStringLiteral("Oil Temp"), QStringLiteral("Brake")},
                        {QStringLiteral("degC"), QStringLiteral("bar")}};
    TLabels many;
    for (int e = 1; e <= ExtraChannels; ++e) {
        many.Names << QStringLiteral("ch%1").arg(e, 2, 10, QLatin1Char('0'));
        many.Units << QStringLiteral("u%1").arg(e, 2, 10, QLatin1Char('0'));
    }
    const TLabels none;
    const struct {
        const char *Name;
        std::function<bool()> Step;
        const TLabels &MainRun, &WorkingCopy;
    } steps[] = {
        {"the main run", [&] { return LoadData("plain_10hz.kvo", 1, true); }, plain, plain},
        {"the report reads a file of more extras",
         [&] { return LoadData("many_extras.kvo", 0, true); }, plain, many},
        {"the report reads a file of none", [&] { return LoadData("time_gap.kvo", 0, true); },
         plain, none},
        {"the main run recalculated into the working copy",
         [&] { return Routines->LoadFile(1, true, false, true, false); }, plain, plain},
        {"the report reads again", [&] { return LoadData("many_extras.kvo", 0, true); }, plain,
         many},
        {"a file appended to the main run",
         [&] { return LoadData("plain_10hz.kvo", 1, true, true); }, plain, plain},
        {"the report reads once more", [&] { return LoadData("many_extras.kvo", 0, true); }, plain,
         many},
        {"a section of the working copy as the main run",
         [&] { return Routines->CopyRangeToSlot(0, 9, 1); }, many, many},
        {"the report reads beside the section", [&] { return LoadData("time_gap.kvo", 0, true); },
         many, none},
        {"the main run read again", [&] { return LoadData("plain_10hz.kvo", 1, true); }, plain,
         plain},
    };
    const QString saved = Temp(QStringLiteral("main.kvo"));
    for (const auto &step : steps) {
        SCOPED_TRACE(step.Name);
        ASSERT_TRUE(step.Step());

        // What the report reads.
        const TLabels &copy = step.WorkingCopy;
        EXPECT_EQ(Model->FileData.ExtraChannelCount, copy.Names.size());
        for (int e = 1; e <= copy.Names.size(); ++e) {
            EXPECT_EQ(Model->CANChannel(300 + e)->Name.toStdString(),
                      copy.Names[e - 1].toStdString());
            EXPECT_EQ(Model->CANChannel(300 + e)->Units.toStdString(),
                      copy.Units[e - 1].toStdString());
        }

        // The main run saved and read back.
        const TLabels &main = step.MainRun;
        ASSERT_TRUE(Routines->SaveAllChannels(1, saved));
        const QByteArray header = "\r\n" + main.Names.join(QStringLiteral("\r\n")).toLatin1() +
                                  "\r\n\r\n[channel units]\r\n" +
                                  main.Units.join(QStringLiteral("\r\n")).toLatin1() + "\r\n";
        EXPECT_TRUE(Contents(saved).contains(header)) << Contents(saved).left(600).toStdString();
        ASSERT_TRUE(Load(saved, 3));
        const auto listed = [](const QStringList &l) { return l.join(u'|').toStdString(); };
        EXPECT_EQ(listed(Model->FileData.CompareExtraNames[3]), listed(main.Names));
        EXPECT_EQ(listed(Model->FileData.CompareExtraUnits[3]), listed(main.Units));
        ASSERT_EQ(Model->FileData.SampleCount[3], Model->FileData.SampleCount[1]);
        for (int e = 1; e <= main.Names.size(); ++e)
            for (int i = 0; i < Model->FileData.SampleCount[1]; ++i)
                ASSERT_NEAR(Value(300 + e, 3, i), Value(300 + e, 1, i), 1e-6)
                    << "extra " << e << " @" << i;
    }
}

// The report takes the working copy's file from its name and the last file name, and reads
// that file again for a section it graphs or saves. A saved main run names the working copy
// only while the working copy is that run.
TEST_F(FileRoutines, SavingTheMainRunRenamesTheWorkingCopyOnlyWhileItHoldsIt)
{
    const auto absolute = [](const QString &path) { return QFileInfo(path).absoluteFilePath(); };
    const QString timeGap = absolute(daxoTestData(QStringLiteral("kvo/time_gap.kvo")));
    const QString plain = absolute(daxoTestData(QStringLiteral("kvo/plain_10hz.kvo")));
    const struct {
        const char *Name;
        bool ReportFileRead, ReportTestGraphed;
        QString Slot0Name;
        QString LastFileName;
    } cases[] = {
        {"the working copy is the main run", false, false, QStringLiteral("A2.kvo"),
         absolute(Temp(QStringLiteral("A2.kvo")))},
        {"the report read its file into the working copy", true, false,
         QStringLiteral("time_gap.kvo"), timeGap},
        // The saved file holds the test only; the working copy still holds the whole file.
        {"a report test of the working copy is the main run", false, true,
         QStringLiteral("plain_10hz.kvo"), plain},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(LoadData("plain_10hz.kvo", 1, true));
        if (c.ReportFileRead) {
            ASSERT_TRUE(LoadData("time_gap.kvo", 0, true));
        }
        if (c.ReportTestGraphed) {
            ASSERT_TRUE(Routines->CopyRangeToSlot(5, 15, 1));
        }
        const int slot0Samples = Model->FileData.SampleCount[0];
        ASSERT_TRUE(Routines->SaveAllChannels(1, Temp(QStringLiteral("A2.kvo"))));
        const TFileData &fd = Model->FileData;
        EXPECT_EQ(fd.FileName[1].toStdString(), "A2.kvo");
        EXPECT_EQ(fd.FilePath[1], absolute(Temp(QStringLiteral("A2.kvo"))));
        EXPECT_EQ(fd.FileName[0].toStdString(), c.Slot0Name.toStdString());
        EXPECT_EQ(fd.LastFileName.toStdString(), c.LastFileName.toStdString());
        EXPECT_EQ(fd.SampleCount[0], slot0Samples);
    }
}

// A save of part of a run (the report's SAVE cell saves a test of the working copy) leaves the
// run its name: it still holds the whole file, and the report's tests graphed from it later are
// named after that file. A range that spans the whole run is a save of the run.
TEST_F(FileRoutines, SavingPartOfARunLeavesTheRunItsName)
{
    const struct {
        const char *Name;
        int Slot, First, Last;
        bool Renamed;
    } cases[] = {
        {"a test of the working copy", 0, 5, 15, false},
        {"a stretch of the main run", 1, 0, 10, false},
        {"the main run's every sample", 1, 0, 29, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(LoadData("plain_10hz.kvo", c.Slot, true));
        ASSERT_EQ(Model->FileData.SampleCount[c.Slot], 30);
        const TFileData &fd = Model->FileData;
        const QString name = fd.FileName[c.Slot], path = fd.FilePath[c.Slot];
        const QString saved = Temp(QStringLiteral("section.kvo"));
        QFile::remove(saved);
        ASSERT_TRUE(Routines->ShowSavePanel(c.Slot, c.Slot, c.First, c.Last));
        ASSERT_TRUE(Routines->WriteRun(c.Slot, saved));
        const QList<QByteArray> lines = Contents(saved).split('\n');
        EXPECT_EQ(lines.size() - lines.indexOf("[data]\r") - 2, c.Last - c.First + 1);
        const QString renamed = QStringLiteral("section.kvo");
        EXPECT_EQ(fd.FileName[c.Slot].toStdString(), (c.Renamed ? renamed : name).toStdString());
        EXPECT_EQ(fd.FilePath[c.Slot].toStdString(),
                  (c.Renamed ? QFileInfo(saved).absoluteFilePath() : path).toStdString());
        ASSERT_TRUE(Routines->CopyRangeToSlot(20, 25, 2));
        EXPECT_EQ(fd.FileName[2].toStdString(), (c.Renamed ? renamed : name).toStdString());
    }
}

// After the report has read its own file into the working copy, a main-run load or append
// fills the working copy with the main run again: everything that names and times that run
// there must be the main run's, for the file summary, the report's next run and a section
// graphed from it.
TEST_F(FileRoutines, TheWorkingCopyRefilledFromTheMainRunIsNamedAfterIt)
{
    const auto path = [](const char *name) {
        return QFileInfo(daxoTestData(QStringLiteral("kvo/") + QLatin1String(name)))
            .absoluteFilePath()
            .toStdString();
    };
    const struct {
        const char *Name;
        const char *File;
        bool Append;
        const char *MainRun;
        int Samples;
    } cases[] = {
        {"a file appended to the main run", "plain_10hz.kvo", true, "plain_10hz.kvo", 60},
        {"the main run read again", "plain_10hz.kvo", false, "plain_10hz.kvo", 30},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(LoadData("plain_10hz.kvo", 1, true));
        // 40 samples at 20 Hz.
        ASSERT_TRUE(LoadData("time_gap.kvo", 0, true));
        ASSERT_DOUBLE_EQ(Model->FileData.LogRate[0], 20.0);
        ASSERT_TRUE(LoadData(c.File, 1, true, c.Append));
        const TFileData &fd = Model->FileData;
        ASSERT_EQ(fd.SampleCount[0], c.Samples);
        EXPECT_EQ(fd.FileName[0].toStdString(), c.MainRun);
        EXPECT_EQ(fd.FilePath[0].toStdString(), path(c.MainRun));
        EXPECT_DOUBLE_EQ(fd.LogRate[0], 10.0);
        EXPECT_EQ(fd.FileName[1].toStdString(), c.MainRun);
        EXPECT_EQ(fd.FilePath[1].toStdString(), path(c.MainRun));
    }
}

TEST_F(FileRoutines, RecalculateKeepsSpeedsAndRedoesDerivedChannels)
{
    ASSERT_TRUE(LoadData("plain_10hz.kvo"));
    const double distance = Value(ChDistance, 1, 29);
    for (int i = 0; i < 30; ++i)
        Model->StandardChannel.Speed.Values[1][static_cast<size_t>(i)] *= 2.0;
    int bodyAngleRuns = 0;
    Routines->OnBodyAngleChannels = [&] { ++bodyAngleRuns; };
    Model->Options.AutoGenerateBodyAngle = true;
    ASSERT_TRUE(Routines->LoadFile(1, false, false, true, false));
    EXPECT_NEAR(Value(ChDistance, 1, 29), 2.0 * distance, 1e-6);
    // Like every load, a recalculation ends with the automatic body-angle channels.
    EXPECT_EQ(bodyAngleRuns, 1);
}

TEST_F(FileRoutines, WorkingCopyAndMainRunNeverChangeEachOther)
{
    // The working copy shares the main run's arrays after a load; whichever side a tool
    // changes, the other keeps what was loaded.
    struct Case {
        const char *name;
        std::function<void(TGlobalVariables &, TKVO_File_Routines &, int slot)> change;
    };
    const Case cases[] = {
        {"a sample of a standard channel",
         [](TGlobalVariables &m, TKVO_File_Routines &, int slot) {
             m.SetChannelValue(ChSpeed, slot, 3, 999.0);
         }},
        {"a sample of an extra channel", [](TGlobalVariables &m, TKVO_File_Routines &,
                                            int slot) { m.SetChannelValue(301, slot, 3, 999.0); }},
        {"the array itself", [](TGlobalVariables &m, TKVO_File_Routines &,
                                int slot) { m.StandardChannel.Latitude.Values[slot][0] = 1.0; }},
        {"a cut to fewer samples",
         [](TGlobalVariables &m, TKVO_File_Routines &, int slot) {
             m.SetChannelSampleCount(ChHeading, slot, 10);
             m.FileData.SetSampleCount(slot, 10);
         }},
        {"smoothed speeds with the derived channels recalculated",
         [](TGlobalVariables &m, TKVO_File_Routines &r, int slot) {
             for (int i = 0; i < 30; ++i)
                 m.SetChannelValue(ChSpeed, slot, i, m.GetChannelValue(ChSpeed, slot, i) * 2.0);
             ASSERT_TRUE(r.LoadFile(slot, false, false, true, false));
         }},
    };
    for (const Case &c : cases) {
        for (const int changed : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) +
                         (changed == 0 ? " of the working copy" : " of the main run"));
            ASSERT_TRUE(LoadData("plain_10hz.kvo", 1, true));
            EXPECT_TRUE(Model->StandardChannel.Speed.Values[0].SharesWith(
                Model->StandardChannel.Speed.Values[1]));
            const int other = 1 - changed;
            const auto loaded = SlotValues(*Model, other);
            const auto before = SlotValues(*Model, changed);
            c.change(*Model, *Routines, changed);
            EXPECT_NE(SlotValues(*Model, changed), before);
            EXPECT_EQ(SlotValues(*Model, other), loaded);
        }
    }
}

TEST(FileRoutinesReference, ProgramModelTakesTheReferenceThroughItsOwnRoutine)
{
    // In the program the reference goes through the numeric helpers: a reference saved during
    // a live session stays, and the split displays are refreshed.
    TGlobalVariablesSetup setup;
    setup.CPUMeasureMilliseconds = 0;
    TGlobalVariables *model = CreateGlobalVariables(setup);
    TMathsFunctions maths(*model);
    MathsFunctions = &maths;
    int refreshes = 0;
    model->OnRefreshSplitDisplays = [&] { ++refreshes; };
    model->RealTimeMode = 1;
    model->SplitInfo.SavedReference = {1234.5, 67.8, 0.9, 1};
    TTestHost host;
    TRecordingNotifier notices;
    TNotifierScope scope(notices);
    TKVO_File_Routines routines(*model, host);
    const QFileInfo info(daxoTestData(QStringLiteral("kvo/plain_10hz.kvo")));
    routines.FileInfo.NamePreset = true;
    routines.FileInfo.PresetDirectory = info.absolutePath() + QLatin1Char('/');
    routines.FileInfo.PresetName = info.fileName();
    EXPECT_TRUE(routines.LoadFile(1, true, false, false, true));
    EXPECT_EQ(model->SplitInfo.ReferenceSet, 1);
    EXPECT_DOUBLE_EQ(model->SplitInfo.RefLatitude, 1234.5);
    // Once by the reference routine; the loader's own refresh goes to the window's hook,
    // which this test does not connect.
    EXPECT_EQ(refreshes, 1);
    MathsFunctions = nullptr;
    DestroyGlobalVariables();
}

TEST_F(FileRoutines, OpenSmootherAndDataGridHearOfLoadsAndSaves)
{
    struct TSmoother : TKalmanFilterService {
        int Statistics = 0;
        void SaveFilteredFile() override {}
        void ShowFileStatistics() override { ++Statistics; }
        void SetAutoMode(int) override {}
        void RunFilter() override {}
        void Close() override {}
    } smoother;
    struct TGrid : TGraphGridService {
        std::vector<std::pair<int, QString>> Cells;
        void SetHeaderCell(int column, const QString &text) override
        {
            Cells.push_back({column, text});
        }
    } grid;
    TGraphSeams graph;
    graph.KalmanFilter = &smoother;
    graph.Grid = &grid;
    Routines->Graph = &graph;
    EXPECT_TRUE(LoadData("plain_10hz.kvo", 2));
    EXPECT_FALSE(LoadData("missing.kvo", 2));
    EXPECT_EQ(smoother.Statistics, 1); // after the good load only
    ASSERT_TRUE(Routines->ShowSavePanel(2, 2, -1, -1));
    ASSERT_TRUE(Routines->WriteRun(2, Temp(QStringLiteral("compare.kvo"))));
    ASSERT_EQ(grid.Cells.size(), 1u);
    EXPECT_EQ(grid.Cells[0], std::make_pair(3, QStringLiteral("compare.kvo")));
}

TEST_F(FileRoutines, RunsAreSizedFromTheColumnMapAndEmptied)
{
    ASSERT_TRUE(LoadData("plain_10hz.kvo", 1, true));
    ASSERT_TRUE(LoadData("time_gap.kvo", 3));
    // Sized for 10 samples from the last load's columns; a channel it has no column for
    // gets no array, and those it has hold a new run's zeros, not the loaded samples.
    Model->StandardChannel.DoubleChannel(ChRMSError)->Values[1].assign(35, 1.0);
    ASSERT_NE(Value(ChSpeed, 1, 3), 0.0);
    Routines->AllocateRunChannels(1, true, 10);
    for (int slot : {0, 1}) {
        EXPECT_EQ(Model->GetChannelSampleCount(ChSpeed, slot), 15) << slot;
        EXPECT_EQ(Model->GetChannelSampleCount(ChRunTime, slot), 15) << slot;
        EXPECT_EQ(Model->GetChannelSampleCount(ChRMSError, slot), 0) << slot;
        for (int id : {ChSpeed, ChRunTime, ChLongAcc})
            EXPECT_EQ(Value(id, slot, 3), 0.0) << slot << " " << id;
    }
    // Keeping what is there: a channel with samples stays and takes the new size.
    Model->StandardChannel.DoubleChannel(ChRMSError)->Values[1].assign(15, 1.0);
    Routines->SizeRunChannels(1, false, 20, true);
    EXPECT_EQ(Model->GetChannelSampleCount(ChRMSError, 1), 25);
    EXPECT_DOUBLE_EQ(Value(ChRMSError, 1, 3), 1.0);

    Routines->ClearRunSlots();
    for (int slot = 0; slot <= 4; ++slot) {
        EXPECT_EQ(Model->FileData.SampleCount[static_cast<size_t>(slot)], 0) << slot;
        EXPECT_TRUE(Model->FileData.FileName[static_cast<size_t>(slot)].isEmpty()) << slot;
        EXPECT_EQ(Model->GetChannelSampleCount(ChSpeed, slot), 0) << slot;
        EXPECT_EQ(Model->GetChannelSampleCount(ChRMSError, slot), 0) << slot;
    }
}

TEST_F(FileRoutines, LoadAndSaveShowEvery1024thLine)
{
    // Records the captions and the second caption of each progress report.
    class TRecording : public TProgress
    {
    public:
        QStringList Captions, Details;

    protected:
        void DoBegin(QStringView label, qint64) override { Captions << label.toString(); }
        void DoStep(qint64, QStringView detail) override
        {
            if (!detail.isEmpty())
                Details << detail.toString();
        }
    } recording;
    TRunData run;
    run.SampleCount = 3000;
    run.LogRate = 10;
    run.D[ChTime].assign(3005, 0.0);
    for (int i = 0; i < 3000; ++i)
        run.D[ChTime][static_cast<size_t>(i)] = 100000.0 + i * 0.1;
    PutRun(*Model, 1, std::move(run));
    Model->FileData.SetSampleCount(1, 3000);
    ASSERT_TRUE(Routines->ShowSavePanel(1, 1, -1, -1));
    Host.ProgressImpl = &recording;
    const QString saved = Temp(QStringLiteral("long.kvo"));
    ASSERT_TRUE(Routines->WriteRun(1, saved));
    EXPECT_EQ(recording.Details, (QStringList{QStringLiteral("Lines Saved : 0 / 3000"),
                                              QStringLiteral("Lines Saved : 1024 / 3000"),
                                              QStringLiteral("Lines Saved : 2048 / 3000")}));
    recording.Details.clear();
    recording.Captions.clear();
    ASSERT_TRUE(Load(saved, 2));
    Host.ProgressImpl = &Host.Null;
    // Reading the file, then its text part, then its lines; captions are cut to 35 characters.
    EXPECT_EQ(recording.Captions,
              (QStringList{QStringLiteral("Loading file into memory :- long.kv"),
                           QStringLiteral("Preparing :- long.kvo"),
                           QStringLiteral("Loading :- long.kvo")}));
    EXPECT_EQ(recording.Details, (QStringList{QStringLiteral("Please wait..."),
                                              QStringLiteral("Lines Loaded : 0 / 3000"),
                                              QStringLiteral("Lines Loaded : 1024 / 3000"),
                                              QStringLiteral("Lines Loaded : 2048 / 3000")}));

    // The range copy to a slot shows its own preparation and progress.
    recording.Details.clear();
    recording.Captions.clear();
    ASSERT_TRUE(Load(saved, 1, true));
    Host.ProgressImpl = &recording;
    ASSERT_TRUE(Routines->CopyRangeToSlot(100, 2999, 3));
    Host.ProgressImpl = &Host.Null;
    EXPECT_EQ(recording.Captions, (QStringList{QStringLiteral("Preparing :- long.kvo"),
                                               QStringLiteral("Loading :- long.kvo")}));
    EXPECT_EQ(recording.Details.value(0), QStringLiteral("Please wait..."));
    EXPECT_EQ(recording.Details.value(1), QStringLiteral("Lines Loaded : 0 / 2900"));
    EXPECT_EQ(recording.Details.value(2), QStringLiteral("Lines Loaded : 1024 / 2900"));
}

TEST_F(FileRoutines, SaveAllChannelsTicksOnlyExtraChannelsThatHoldSamples)
{
    ASSERT_TRUE(LoadData("plain_10hz.kvo"));
    ASSERT_EQ(Model->FileData.ExtraChannelCount, 2);
    Model->CANChannel(301)->Values[1].clear();
    const QString saved = Temp(QStringLiteral("extras.kvo"));
    ASSERT_TRUE(Routines->SaveAllChannels(1, saved));
    EXPECT_FALSE(Routines->Selection.Extra[1]);
    EXPECT_TRUE(Routines->Selection.Extra[2]);
    const QByteArray text = Contents(saved);
    EXPECT_FALSE(text.contains("Oil Temp"));
    EXPECT_TRUE(text.contains(Model->CANChannel(302)->Name.toLatin1() + "\r\n\r\n[channel units]"));
}

// A compare run with fewer extra channels than the main run (none) or more: the main run keeps
// all of its own on the save panel and in a save of every channel, values and names.
TEST_F(FileRoutines, ACompareLoadLeavesTheMainRunsExtraChannelsToSave)
{
    for (const char *compare : {"midnight.kvo", "many_extras.kvo"}) {
        SCOPED_TRACE(compare);
        ASSERT_TRUE(LoadData("plain_10hz.kvo", 1, true));
        ASSERT_TRUE(LoadData(compare, 2));
        ASSERT_TRUE(Routines->ShowSavePanel(1, 1, -1, -1));
        EXPECT_TRUE(Routines->ExtraVisible[1]);
        EXPECT_TRUE(Routines->ExtraVisible[2]);
        EXPECT_FALSE(Routines->ExtraVisible[3]) << "the main run has two";
        Routines->Selection.Extra[1] = Routines->Selection.Extra[2] = true;
        const QString panel = Temp(QStringLiteral("panel.kvo"));
        ASSERT_TRUE(Routines->WriteRun(1, panel));
        const QString all = Temp(QStringLiteral("all.kvo"));
        ASSERT_TRUE(Routines->SaveAllChannels(1, all));
        for (const QString &saved : {panel, all}) {
            SCOPED_TRACE(saved.toStdString());
            EXPECT_TRUE(Contents(saved).contains(
                "\r\nOil Temp\r\nBrake\r\n\r\n[channel units]\r\ndegC\r\nbar\r\n"));
            ASSERT_TRUE(Load(saved, 3));
            for (int id : {301, 302}) {
                ASSERT_EQ(Model->GetChannelSampleCount(id, 3), 35) << id;
                for (int i = 0; i < 30; ++i)
                    ASSERT_NEAR(Value(id, 3, i), Value(id, 1, i), 1e-6) << id << " @" << i;
            }
        }
    }
}

// A compare run saved beside a main run that holds other channels: the panel offers what the
// saved run holds, so the file comes back with the run's channels, no zeros for the ones it
// never had and none of its own left out.
TEST_F(FileRoutines, ACompareRunIsSavedWithTheChannelsItHolds)
{
    const struct {
        const char *Main, *Compare;
    } cases[] = {{"plain_10hz.kvo", "slip_angle.kvo"},
                 {"slip_angle.kvo", "plain_10hz.kvo"},
                 {"plain_10hz.kvo", "midnight.kvo"},
                 {"plain_10hz.kvo", "many_extras.kvo"}};
    const int measured[] = {ChSatellites, ChTime,      ChLatitude,    ChLongitude,
                            ChSpeed,      ChHeading,   ChHeight,      ChVerticalVelocity,
                            ChGPSLongAcc, ChGPSLatAcc, ChGlonassSats, ChGPSSats,
                            ChYawRate,    ChLatAccYaw, ChEventTime};
    auto holds = [this](int id, int slot) { return Model->GetChannelSampleCount(id, slot) > 0; };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Main << " beside " << c.Compare);
        ASSERT_TRUE(LoadData(c.Main, 1, true));
        ASSERT_TRUE(LoadData(c.Compare, 2));
        ASSERT_TRUE(Routines->SaveRun(2));
        for (int e = 1; e <= ExtraChannels; ++e)
            EXPECT_EQ(Routines->ExtraVisible[size_t(e)], holds(FirstCANChannelId + e - 1, 2))
                << "extra " << e;
        const QString saved = Temp(QStringLiteral("compare.kvo"));
        ASSERT_TRUE(Routines->WriteRun(2, saved));
        ASSERT_TRUE(Load(saved, 3));
        for (int id : measured) {
            EXPECT_EQ(holds(id, 3), holds(id, 2)) << "channel " << id;
            for (int i = 0; holds(id, 3) && i < Model->FileData.SampleCount[2]; ++i)
                ASSERT_NEAR(Value(id, 3, i), Value(id, 2, i), 0.01) << id << " @" << i;
        }
        // Saving every channel offers every extra channel the compare run holds.
        ASSERT_TRUE(Routines->SaveAllChannels(2, Temp(QStringLiteral("all.kvo"))));
        for (int e = 1; e <= ExtraChannels; ++e)
            EXPECT_EQ(Routines->Selection.Extra[size_t(e)], holds(FirstCANChannelId + e - 1, 2))
                << "extra " << e;
    }
}

// A compare run's extra channels are saved under the names and units its own file gave them
// (or, for a range copied from the working copy, the working copy's), never under the main
// run's; the main run's own save is the same as before the compare run came.
TEST_F(FileRoutines, ACompareRunsExtraChannelsKeepTheirOwnNames)
{
    ASSERT_TRUE(LoadData("plain_10hz.kvo", 1, true));
    const QString mainBefore = Temp(QStringLiteral("main_before.kvo"));
    ASSERT_TRUE(Routines->SaveAllChannels(1, mainBefore));

    // From the panel, with the run's two extra channels ticked.
    ASSERT_TRUE(LoadData("slip_angle.kvo", 2));
    ASSERT_TRUE(Routines->SaveRun(2));
    EXPECT_EQ(Routines->ExtraNames[1], QStringLiteral("Ch A"));
    EXPECT_EQ(Routines->ExtraNames[2], QStringLiteral("Ch B"));
    Routines->Selection.Extra[1] = Routines->Selection.Extra[2] = true;
    const QString slip = Temp(QStringLiteral("slip.kvo"));
    ASSERT_TRUE(Routines->WriteRun(2, slip));
    const QByteArray text = Contents(slip);
    EXPECT_TRUE(text.contains("\r\nCh A\r\nCh B\r\n\r\n[channel units]\r\nunitA\r\nunitB\r\n"))
        << text.left(400).toStdString();
    EXPECT_FALSE(text.contains("Oil Temp"));
    ASSERT_TRUE(Load(slip, 3));
    EXPECT_DOUBLE_EQ(Value(301, 3, 0), 1.0);
    EXPECT_DOUBLE_EQ(Value(302, 3, 0), 2.0);

    // Every channel of a run with more extra channels than the main run, names and values.
    ASSERT_TRUE(LoadData("many_extras.kvo", 2));
    const QString many = Temp(QStringLiteral("many.kvo"));
    ASSERT_TRUE(Routines->SaveAllChannels(2, many));
    QByteArray names, units;
    for (int e = 1; e <= ExtraChannels; ++e) {
        names += QStringLiteral("\r\nch%1").arg(e, 2, 10, QLatin1Char('0')).toLatin1();
        units += QStringLiteral("u%1\r\n").arg(e, 2, 10, QLatin1Char('0')).toLatin1();
    }
    EXPECT_TRUE(Contents(many).contains(names + "\r\n\r\n[channel units]\r\n" + units));
    ASSERT_TRUE(Load(many, 3));
    for (int e = 1; e <= ExtraChannels; ++e)
        EXPECT_DOUBLE_EQ(Value(300 + e, 3, 3), Value(300 + e, 2, 3)) << "extra " << e;

    // A drift-logger compare run saved as one.
    ASSERT_TRUE(LoadData("drift.tkn", 2));
    const QString drift = Temp(QStringLiteral("drift_again.tkn"));
    Host.SaveNames.push_back(drift);
    EXPECT_FALSE(Routines->SaveRun(2));
    EXPECT_TRUE(Contents(drift).contains("\r\nTemp("));
    EXPECT_FALSE(Contents(drift).contains("Oil Temp"));

    // A range of the working copy.
    ASSERT_TRUE(Routines->CopyRangeToSlot(0, 9, 3));
    const QString range = Temp(QStringLiteral("range.kvo"));
    ASSERT_TRUE(Routines->SaveAllChannels(3, range));
    EXPECT_TRUE(Contents(range).contains(
        "\r\nOil Temp\r\nBrake\r\n\r\n[channel units]\r\ndegC\r\nbar\r\n"));

    const QString mainAfter = Temp(QStringLiteral("main_after.kvo"));
    ASSERT_TRUE(Routines->SaveAllChannels(1, mainAfter));
    EXPECT_EQ(Contents(mainAfter), Contents(mainBefore));
}

TEST_F(FileRoutines, SaveDialogsProposeTheRunsOwnFile)
{
    ASSERT_TRUE(LoadData("plain_10hz.kvo", 1, true));
    ASSERT_TRUE(LoadData("time_gap.kvo", 2));
    const QString folder =
        QFileInfo(daxoTestData(QStringLiteral("kvo/plain_10hz.kvo"))).absolutePath();
    ASSERT_TRUE(Routines->ShowSavePanel(1, 1, -1, -1));
    EXPECT_FALSE(Routines->WriteRun(1, QString())); // the dialog is cancelled
    ASSERT_TRUE(Routines->ShowSavePanel(2, 2, -1, -1));
    EXPECT_FALSE(Routines->WriteRun(2, QString()));
    EXPECT_EQ(Host.ProposedPaths, (QStringList{folder + QStringLiteral("/plain_10hz.kvo"),
                                               folder + QStringLiteral("/time_gap.kvo")}));
    // A run known by name only (a range copied from the working copy) is proposed in the
    // folder of the last file loaded.
    ASSERT_TRUE(Routines->CopyRangeToSlot(0, 9, 3));
    EXPECT_EQ(CurrentFilePath(Model->FileData, 3), folder + QStringLiteral("/plain_10hz.kvo"));
    EXPECT_EQ(CurrentFilePath(Model->FileData, 4), QString());

    // A report test graphed as a run carries the run after the file's extension; the dialog
    // is offered a name with the extension last, which the Load dialog lists.
    const struct {
        const char *Stored, *Proposed;
    } sections[] = {
        {"/data/test.kvo (Run 3)", "/data/test (Run 3).kvo"},
        {"/data/drive 2.tkn (Run 12)", "/data/drive 2 (Run 12).tkn"},
        {"/data/plain.kvo", "/data/plain.kvo"},
        {"/data/run (2).kvo", "/data/run (2).kvo"},
    };
    for (const auto &c : sections) {
        SCOPED_TRACE(c.Stored);
        Model->FileData.SetFilePath(3, QLatin1String(c.Stored));
        Model->FileData.SetFileName(3, QFileInfo(QLatin1String(c.Stored)).fileName());
        Host.ProposedPaths.clear();
        EXPECT_FALSE(Routines->WriteRun(3, QString()));
        EXPECT_EQ(Host.ProposedPaths, QStringList{QLatin1String(c.Proposed)});
    }
}

TEST_F(FileRoutines, DriftLoggerSaveShowsProgressAndItsCancelKeepsTheOldFile)
{
    class TRecording : public TProgress
    {
    public:
        QStringList Details;
        bool CancelAtFirst = false;

    protected:
        void DoStep(qint64, QStringView detail) override
        {
            Details << detail.toString();
            if (CancelAtFirst)
                Cancel();
        }
    } recording;
    TRunData run;
    run.SampleCount = 3000;
    run.D[ChTime].assign(3005, 0.0);
    for (int i = 0; i < 3000; ++i)
        run.D[ChTime][static_cast<size_t>(i)] = 100000.0 + i * 0.1;
    PutRun(*Model, 1, std::move(run));
    Model->FileData.SetSampleCount(1, 3000);
    Model->FileData.SetFileName(1, QStringLiteral("run.tkn"));
    const QString target = Temp(QStringLiteral("run.tkn"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("precious");
    }
    Host.ProgressImpl = &recording;
    // Cancelled after the first record, Yes to "Cancel file save?": the old file stays.
    recording.CancelAtFirst = true;
    Host.SaveNames = {target};
    Notices.Answers = {TAnswer::Yes, TAnswer::Yes};
    EXPECT_FALSE(Routines->SaveRun(1));
    EXPECT_TRUE(Routines->SaveCancelled);
    EXPECT_EQ(Contents(target), QByteArray("precious"));
    EXPECT_EQ(Model->FileData.FileName[1], QStringLiteral("run.tkn"));
    EXPECT_EQ(Notices.Texts(TRecordingNotifier::TKind::Question).last(),
              QStringLiteral("Cancel file save?"));

    recording.CancelAtFirst = false;
    recording.Details.clear();
    Host.SaveNames = {target};
    Notices.Answers = {TAnswer::Yes};
    EXPECT_FALSE(Routines->SaveRun(1)); // the drift-logger writer needs no panel
    Host.ProgressImpl = &Host.Null;
    EXPECT_FALSE(Routines->SaveCancelled);
    EXPECT_EQ(recording.Details, (QStringList{QStringLiteral("Lines Saved : 0 / 3000"),
                                              QStringLiteral("Lines Saved : 1024 / 3000"),
                                              QStringLiteral("Lines Saved : 2048 / 3000")}));
    ASSERT_TRUE(Load(target, 2));
    EXPECT_EQ(Model->FileData.SampleCount[2], 3000);
}
