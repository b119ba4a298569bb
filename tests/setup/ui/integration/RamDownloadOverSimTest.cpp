// The logging page's RAM tool bar against the simulated logger: a download reads the logged
// length and the RAM in blocks, decodes every complete record into the main run (and only
// those), opens the save panel, and the run saves and loads back like any logged file; a
// clear empties the logger's RAM, and new channel masks clear it before they are written.
#include "PlacedSetupWindowFixture.h"

#include "RamCardSim.h"
#include "core/files/FileRoutines.h"
#include "platform/FileRead.h"
#include "platform/Progress.h"
#include "setup/RamDownload.h"
#include "setup/ui/DAXOLiteSetup.h"
#include "test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>

namespace
{

// The logger logs satellites, speed and the trigger event time, and CAN slots 1 and 3.
constexpr uint32_t kLogMask = (1u << 0) | (1u << 4) | (1u << 28);
constexpr uint32_t kCANMask = (1u << 0) | (1u << 2);
constexpr int kRecordBytes = 1 + 2 + 2 + 4 + 4;

// Turns down every file dialog that shows while it lives, and counts them: a save that has
// to show its panel first must not ask for a file, and an unanswered dialog would hang the test.
class TFileDialogRefusal
{
public:
    TFileDialogRefusal()
    {
        QObject::connect(&FTimer, &QTimer::timeout, &FTimer, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *dialog = qobject_cast<QFileDialog *>(w); dialog && dialog->isVisible()) {
                    ++Shown;
                    dialog->reject();
                }
            }
        });
        FTimer.start(10);
    }
    int Shown = 0;

private:
    QTimer FTimer;
};

QByteArray Contents(const QString &path)
{
    return ReadFileBounded(path, 1 << 20).Bytes;
}

class RamToolbarTest : public PlacedSetupWindowTest
{
protected:
    // A logger of the family whose masks log the channels above, with n records in its RAM
    // and the logged length given.
    void Logger(int family, int records, uint32_t length, uint32_t logMask = kLogMask,
                uint32_t canMask = kCANMask)
    {
        Sim.ApplyPersonality(TSimPersonality::ForFamily(family));
        Sim.SetMemory(66, Le32(logMask));
        SetLogSlot(0, "FQ 1", 1002, 0);
        if (canMask & (1u << 2))
            SetLogSlot(2, "FQ 3", 1002, 2);
        SetCANMasks(canMask, canMask);
        Sim.LoadRAM(SimRamImage(logMask, canMask, records), length);
        MakeSetup();
    }
    // Ends an exchange without its write, so the next case starts a new one.
    void Discard(QWidget *window)
    {
        delete window;
        Setup->Close();
    }
};

TEST_F(RamToolbarTest, DownloadDecodesEveryCompleteRecordIntoTheMainRun)
{
    const struct {
        const char *What;
        uint32_t Length;
        int Samples;
    } cases[] = {
        {"last record cut by the logged length", 40 * kRecordBytes - 4, 39},
        {"last record ending exactly on the logged length", 40 * kRecordBytes, 40},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // The RAM holds more than the logger finished: the bytes after the length are no record.
        Logger(3, 45, c.Length);
        Setup->ReadSetup(ReadSetupForWindow);
        QCoreApplication::processEvents();
        auto *window = qobject_cast<TDAXOLiteSetup_Form *>(OpenSetupWindow());
        ASSERT_NE(window, nullptr);
        Notes.Notices.clear();
        Sim.ClearFrames();

        Find<QAction>(window, "Download_Item")->trigger();
        EXPECT_TRUE(Notes.Notices.isEmpty()) << Notes.Notices.first().Text.toStdString();
        // The length, length div 256 + 1 blocks, and the logged CAN slot's name.
        EXPECT_EQ(Tokens(Sim.Frames()),
                  "R1116161/3 R135168/256 R135424/256 R135680/256 R1536/19 R1588/19");

        const TGlobalVariables &model = *GlobalVariables;
        EXPECT_EQ(model.FileData.SampleCount[1], c.Samples);
        EXPECT_EQ(model.FileData.SampleCount[0], c.Samples);
        for (int r : {0, c.Samples - 1}) {
            const TSimRamSample s = SimRamSampleAt(r);
            for (int slot : {0, 1}) {
                EXPECT_EQ(model.GetChannelValue(ChSatellites, slot, r), s.Satellites);
                EXPECT_NEAR(model.GetChannelValue(ChSpeed, slot, r),
                            s.SpeedHundredthKnots / 100.0 * 1.852, 1e-9);
                EXPECT_EQ(model.GetChannelValue(ChEventTime, slot, r), s.EventTime);
            }
            const double can = s.CANMantissa[0] * std::pow(10.0, s.CANExponent[0] - 4);
            EXPECT_FLOAT_EQ(model.CANChannel(301)->Values[1][size_t(r)], float(can));
        }
        EXPECT_EQ(model.CANChannel(301)->Name, QStringLiteral("FQ 1"));
        EXPECT_EQ(model.CANChannel(303)->Name, QStringLiteral("FQ 3"));
        EXPECT_TRUE(model.CANChannel(302)->Values[1].empty()) << "slot 2 is not logged";
        // Counted up to the last logged slot, so the save panel offers slot 3 as well.
        EXPECT_EQ(model.FileData.ExtraChannelCount, 3);
        const QStringList comments = model.FileData.Comments[1];
        ASSERT_EQ(comments.size(), 6);
        EXPECT_EQ(comments[0], QStringLiteral("DAXO Lite 2.3b"));
        EXPECT_EQ(comments[1], QStringLiteral("GPS Revision : GM21"));
        EXPECT_EQ(comments[2], QStringLiteral("Serial number : 012345"));
        EXPECT_TRUE(comments[3].startsWith(QStringLiteral("Log Rate (Hz) : ")));
        EXPECT_EQ(comments[5], QStringLiteral("Firmware Revision : 040"));

        // The save panel is open on the run.
        ASSERT_NE(KVO_File_Routines, nullptr);
        EXPECT_TRUE(KVO_File_Routines->isVisible());
        EXPECT_EQ(KVO_File_Routines->Mode(), TFileRoutinesWindow::ModeSavePanel);
        CloseFileRoutines();
        Discard(window);
    }
}

TEST_F(RamToolbarTest, DownloadedRunSavesAndLoadsBackLikeALoggedFile)
{
    Logger(0, 30, 30 * kRecordBytes);
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    Find<QAction>(window, "Download_Item")->trigger();
    ASSERT_NE(KVO_File_Routines, nullptr);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ram.kvo"));
    // The save panel offers both CAN channels ticked; its Save writes them.
    EXPECT_TRUE(KVO_File_Routines->ExtraBoxes[1]->isChecked());
    EXPECT_TRUE(KVO_File_Routines->ExtraBoxes[3]->isChecked());
    EXPECT_FALSE(KVO_File_Routines->ExtraBoxes[2]->isChecked());
    KVO_File_Routines->SaveTo(path);
    CloseFileRoutines();
    ASSERT_EQ(KVO_File_Routines, nullptr) << "a saved run closes the save panel";

    TKVO_File_Routines &routines = TFileRoutinesWindow::Ensure(Shell, Services.Graph)->Routines();
    routines.FileInfo.NamePreset = true;
    routines.FileInfo.PresetDirectory = dir.path() + QLatin1Char('/');
    routines.FileInfo.PresetName = QStringLiteral("ram.kvo");
    ASSERT_TRUE(routines.LoadFile(2, false, false, false, true));
    const TGlobalVariables &model = *GlobalVariables;
    EXPECT_EQ(model.FileData.SampleCount[2], 30);
    EXPECT_EQ(routines.FileInfo.BadLines, 0);
    ASSERT_GE(model.CANChannel(301)->Values[2].size(), 30u);
    // The file holds the two CAN columns side by side: they load as extra channels 1 and 2.
    ASSERT_GE(model.CANChannel(302)->Values[2].size(), 30u);
    for (int r : {0, 13, 29}) {
        EXPECT_EQ(model.GetChannelValue(ChSatellites, 2, r),
                  model.GetChannelValue(ChSatellites, 1, r));
        EXPECT_NEAR(model.GetChannelValue(ChSpeed, 2, r), model.GetChannelValue(ChSpeed, 1, r),
                    0.001);
        for (auto [loaded, downloaded] : {std::pair{301, 301}, std::pair{302, 303}})
            EXPECT_NEAR(model.CANChannel(loaded)->Values[2][size_t(r)],
                        model.CANChannel(downloaded)->Values[1][size_t(r)], 1e-4);
    }
}

// A yaw sensor logs signed counts: the downloaded run, its file and the file loaded back hold
// the rate in degrees per second and the lateral acceleration in g that the counts stand for.
TEST_F(RamToolbarTest, ADownloadedYawSensorSavesAndLoadsBackInDegreesAndG)
{
    const uint32_t log = (1u << 0) | (1u << 4) | (1u << 18) | (1u << 19);
    const struct {
        int16_t YawCount, LatCount;
        double Degrees, G;
    } counts[] = {
        {50, -125, 10.0, 0.5}, {-50, 125, -10.0, -0.5}, {400, 0, 80.0, 0.0}, {0, 250, 0.0, -1.0}};
    constexpr int kCounts = int(std::size(counts));
    QByteArray image;
    for (int r = 0; r < 30; ++r) {
        TSimRamSample s = SimRamSampleAt(r);
        s.YawRaw = uint16_t(counts[r % kCounts].YawCount);
        s.LatAccYawRaw = uint16_t(counts[r % kCounts].LatCount);
        image.append(SimRamRecord(log, 0, s));
    }
    Sim.ApplyPersonality(TSimPersonality::ForFamily(0));
    Sim.SetMemory(66, Le32(log));
    SetCANMasks(0, 0);
    Sim.LoadRAM(image, uint32_t(image.size()));
    MakeSetup();
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    Find<QAction>(window, "Download_Item")->trigger();
    ASSERT_NE(KVO_File_Routines, nullptr);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ram.kvo"));
    KVO_File_Routines->SaveTo(path);
    CloseFileRoutines();
    const QByteArray text = Contents(path);
    const qsizetype data = text.indexOf("[data]");
    ASSERT_GE(data, 0);
    EXPECT_TRUE(text.left(data).contains("yaw rate deg/s"));
    EXPECT_TRUE(text.left(data).contains("lateral accel (yaw sensor)"));

    TKVO_File_Routines &routines = TFileRoutinesWindow::Ensure(Shell, Services.Graph)->Routines();
    routines.FileInfo.NamePreset = true;
    routines.FileInfo.PresetDirectory = dir.path() + QLatin1Char('/');
    routines.FileInfo.PresetName = QStringLiteral("ram.kvo");
    ASSERT_TRUE(routines.LoadFile(2, false, false, false, true));
    const TGlobalVariables &model = *GlobalVariables;
    ASSERT_EQ(model.FileData.SampleCount[2], 30);
    for (int r = 0; r < 30; ++r) {
        SCOPED_TRACE(r);
        for (int slot : {1, 2}) {
            EXPECT_NEAR(model.GetChannelValue(ChYawRate, slot, r), counts[r % kCounts].Degrees,
                        1e-4)
                << "slot " << slot;
            EXPECT_NEAR(model.GetChannelValue(ChLatAccYaw, slot, r), counts[r % kCounts].G, 1e-4)
                << "slot " << slot;
        }
    }
}

// The timing constant of an SX depends on its firmware revision: a downloaded run saved and
// loaded back must give the constant the logger gave, or every trigger distance moves.
TEST_F(RamToolbarTest, ADownloadedRunLoadsBackWithTheLoggersTimingConstant)
{
    const struct {
        uint8_t Revision;
        double Constant;
    } cases[] = {{40, 0.0422}, {25, 0.0475}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.Revision));
        Logger(0, 30, 30 * kRecordBytes);
        TSimPersonality sx = TSimPersonality::ForUnitType(39);
        sx.Firmware = "DXII SX V04.10 B0410";
        sx.FirmwareRevision = c.Revision;
        Sim.ApplyPersonality(sx);
        Sim.SetMemory(66, Le32(kLogMask));
        TDAXOIISetup_Form *window = Open();
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(Type.UnitType, 39);
        ASSERT_DOUBLE_EQ(Type.TimingConstant, c.Constant);
        Find<QAction>(window, "Download_Item")->trigger();
        ASSERT_NE(KVO_File_Routines, nullptr);
        QTemporaryDir dir;
        KVO_File_Routines->SaveTo(dir.filePath(QStringLiteral("ram.kvo")));
        CloseFileRoutines();

        TFileRoutinesWindow *loader = TFileRoutinesWindow::Ensure(Shell, Services.Graph);
        ASSERT_TRUE(loader->PresetFile(dir.path() + QLatin1Char('/'), QStringLiteral("ram.kvo")));
        ASSERT_TRUE(loader->LoadRun(1, true));
        const TDAXOType &loaded = GlobalVariables->DAXOType;
        EXPECT_EQ(loaded.UnitType, 39);
        EXPECT_EQ(loaded.FirmwareRevision, int(c.Revision));
        EXPECT_DOUBLE_EQ(loaded.TimingConstant, c.Constant);
        CloseFileRoutines();
        Discard(window);
    }
}

// The run loaded before the download is another run: its drift-logger file must not take the
// download through its own writer without the panel, its logged-data file must not be offered
// to be written over, and its date, time and track alignment must not be saved with the new run.
TEST_F(RamToolbarTest, ADownloadedRunIsANewRunWhicheverFileWasLoadedBefore)
{
    for (const char *previous : {"drift.tkn", "plain_10hz.kvo"}) {
        SCOPED_TRACE(previous);
        Logger(0, 30, 30 * kRecordBytes);
        TDAXOIISetup_Form *window = Open();
        ASSERT_NE(window, nullptr);
        TFileRoutinesWindow *loader = TFileRoutinesWindow::Ensure(Shell, Services.Graph);
        ASSERT_TRUE(
            loader->PresetFile(daxoTestData(QStringLiteral("kvo/")), QLatin1String(previous)));
        ASSERT_TRUE(loader->LoadRun(1, true));
        CloseFileRoutines();
        TFileData &fd = GlobalVariables->FileData;
        ASSERT_EQ(fd.FileName[1], QLatin1String(previous));
        // As the graph keeps the main run's alignment when it saves the run.
        fd.SetTrackOffsetX(1, 12.3);
        fd.SetTrackOffsetY(1, 4.5);

        {
            const TFileDialogRefusal dialogs;
            Find<QAction>(window, "Download_Item")->trigger();
            EXPECT_EQ(dialogs.Shown, 0) << "the run was written without the save panel";
        }
        ASSERT_NE(KVO_File_Routines, nullptr);
        EXPECT_EQ(KVO_File_Routines->Mode(), TFileRoutinesWindow::ModeSavePanel);
        for (int slot : {0, 1}) {
            SCOPED_TRACE(slot);
            const size_t s = size_t(slot);
            EXPECT_EQ(fd.FileName[s], QString());
            EXPECT_EQ(fd.FilePath[s], QString());
            EXPECT_EQ(fd.FileDate[s], QString());
            EXPECT_EQ(fd.FileTime[s], QString());
            EXPECT_EQ(fd.TrackOffsetX[s], 0.0);
            EXPECT_EQ(fd.TrackOffsetY[s], 0.0);
            EXPECT_TRUE(SlotTarvikLayout(slot).Extras.empty());
        }
        EXPECT_EQ(CurrentFilePath(fd, 1), QString()) << "the save dialog proposes the old file";

        QTemporaryDir dir;
        const QString saved = dir.filePath(QStringLiteral("ram.kvo"));
        KVO_File_Routines->SaveTo(saved);
        EXPECT_EQ(fd.FileName[1], QStringLiteral("ram.kvo"));
        const QByteArray text = Contents(saved);
        EXPECT_TRUE(text.contains("[column names]")) << "not written as a logged-data file";
        EXPECT_TRUE(text.contains("Track Offset (metres):0.00;0.00"));
        CloseFileRoutines();
        Discard(window);
    }
}

// The main run loaded before the download is another run's samples: none of its trigger
// marks, flags, values computed from its speeds or extra-channel labels may stay in the
// downloaded run or be written with it (a brake test reads the trigger mark), while the compare
// runs keep theirs. What the download computes is what its own file gives when loaded.
TEST_F(RamToolbarTest, ADownloadedRunKeepsNothingOfTheMainRunLoadedBefore)
{
    // sat_flags.kvo marks triggers, sound notes and bit 5 in its satellites column; the speed of
    // plain_10hz.kvo rises steadily, so its computed acceleration is not zero, and its two
    // extra channels are "Oil Temp" in degC and "Brake" in bar.
    for (const char *previous : {"sat_flags.kvo", "plain_10hz.kvo"}) {
        SCOPED_TRACE(previous);
        Logger(0, 30, 30 * kRecordBytes);
        // CAN slot 1 logs in "V" (the fixture's), slot 3 in its own units.
        Sim.SetMemory(1536 + 26 * 2 + 10, QByteArray("kPa").leftJustified(9, '\0'));
        TDAXOIISetup_Form *window = Open();
        ASSERT_NE(window, nullptr);
        TFileRoutinesWindow *loader = TFileRoutinesWindow::Ensure(Shell, Services.Graph);
        for (int slot : {1, 2}) {
            ASSERT_TRUE(
                loader->PresetFile(daxoTestData(QStringLiteral("kvo/")), QLatin1String(previous)));
            ASSERT_TRUE(loader->LoadRun(slot, slot == 1));
        }
        CloseFileRoutines();
        const TGlobalVariables &model = *GlobalVariables;
        const int compareSamples = model.FileData.SampleCount[2];
        const int compared[] = {ChSatellites, ChTriggerFlag, ChSpeed,   ChDistance,
                                ChRunTime,    ChLongAcc,     ChHeading, ChLatitude};
        auto compareRun = [&] {
            std::vector<double> values;
            for (int id : compared)
                for (int r = 0; r < compareSamples; ++r)
                    values.push_back(model.GetChannelValue(id, 2, r));
            return values;
        };
        const std::vector<double> before = compareRun();

        Find<QAction>(window, "Download_Item")->trigger();
        ASSERT_NE(KVO_File_Routines, nullptr);
        EXPECT_EQ(compareRun(), before) << "a compare run changed";
        QTemporaryDir dir;
        KVO_File_Routines->SaveTo(dir.filePath(QStringLiteral("ram.kvo")));
        CloseFileRoutines();
        loader = TFileRoutinesWindow::Ensure(Shell, Services.Graph);
        ASSERT_TRUE(loader->PresetFile(dir.path() + QLatin1Char('/'), QStringLiteral("ram.kvo")));
        ASSERT_TRUE(loader->LoadRun(3, false));
        CloseFileRoutines();

        const double period = 1.0 / model.FileData.LogRate[1];
        // The saved speeds are hundredths of a km/h: the reloaded run's computed values may
        // differ by what such a step in m/s gives from one sample to the next.
        const double step = 0.01 / 3.6;
        ASSERT_EQ(model.FileData.SampleCount[3], 30);
        for (int slot : {0, 1, 3}) {
            SCOPED_TRACE(slot);
            for (int r = 0; r < 30; ++r) {
                SCOPED_TRACE(r);
                const TSimRamSample s = SimRamSampleAt(r);
                EXPECT_EQ(model.GetChannelValue(ChSatellites, slot, r), s.Satellites);
                EXPECT_EQ(model.GetChannelValue(ChBit7Flag, slot, r), s.DGPS ? 1 : 0);
                for (int flag : {ChTriggerFlag, ChBit5Flag, ChSoundNote})
                    EXPECT_EQ(model.GetChannelValue(flag, slot, r), 0) << flag;
                EXPECT_NEAR(model.GetChannelValue(ChRunTime, slot, r), r * period, 1e-9);
                if (slot == 3)
                    continue;
                // As the saved file gives them when it is loaded.
                EXPECT_NEAR(model.GetChannelValue(ChDistance, slot, r),
                            model.GetChannelValue(ChDistance, 3, r), step * period * r);
                EXPECT_NEAR(model.GetChannelValue(ChLongAcc, slot, r),
                            model.GetChannelValue(ChLongAcc, 3, r), step / period / 9.8065);
                EXPECT_NEAR(model.GetChannelValue(ChLongAccFromSpeed, slot, r),
                            model.GetChannelValue(ChLongAccFromSpeed, 3, r), step / period);
            }
            // The records carry no heading or position: nothing of the old run's stands in.
            for (int id : {ChLatitude, ChHeading, ChLatAcc, ChRadiusOfTurn, ChCentreLineDeviation})
                EXPECT_EQ(model.GetChannelSampleCount(id, slot), 0) << id;
        }
        // 29 steps of at least 27 knots: the distance is that of the new speeds.
        EXPECT_GT(model.GetChannelValue(ChDistance, 1, 29), 29 * period * 27 * 1.852 / 3.6);

        // Each logged slot's own name and units; the slot between them logs nothing.
        const char *labels[] = {"FQ 1|V", "|", "FQ 3|kPa"};
        for (int e = 1; e <= 3; ++e) {
            const TCANChannelData *extra = model.CANChannel(FirstCANChannelId + e - 1);
            EXPECT_EQ((extra->Name + QLatin1Char('|') + extra->Units).toStdString(), labels[e - 1])
                << e;
        }
        EXPECT_EQ(model.FileData.CompareExtraNames[3].join(QLatin1Char('|')).toStdString(),
                  "FQ 1|FQ 3");
        EXPECT_EQ(model.FileData.CompareExtraUnits[3].join(QLatin1Char('|')).toStdString(), "V|kPa")
            << "saved with other units";
        Discard(window);
    }
}

// A download that brings no run leaves the main run loaded before as it was. Without the
// channel masks as logged, the records have no layout to be decoded by; a RAM whose first
// record the logger never finished holds nothing to decode, and is left for a later download.
TEST_F(RamToolbarTest, DownloadFailuresSayWhatWentWrongAndDecodeNothing)
{
    const struct {
        const char *What;
        uint32_t Length;
        bool SilentBlocks;
        bool SilentMasks; // the set-up read of the channel masks gets no reply
        QString Error;
    } cases[] = {
        {"empty RAM: nothing to do", 0, false, false, QString()},
        {"a block without reply", 300, true, false, QStringLiteral("Timeout on DAXO download")},
        {"channel masks unread", 40 * kRecordBytes, false, true,
         QStringLiteral("The channels logged in the RAM are not known, so its data cannot be "
                        "decoded. Read the set-up from the logger again, then download.")},
        {"channel masks unread, empty RAM: nothing to do", 0, false, true, QString()},
        {"RAM shorter than one record: nothing to do", kRecordBytes - 1, false, false, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Logger(0, 40, c.Length);
        // The length is answered; the channel masks (address 66) or the first RAM block
        // (address 0x02....) are not.
        const auto silence = QObject::connect(
            &Sim, &TLoggerSim::FrameReceived, &Sim, [this, &c](const QByteArray &frame) {
                if (uint8_t(frame[0]) != 0x04)
                    return;
                const bool masks =
                    uint8_t(frame[2]) == 0 && uint8_t(frame[3]) == 0 && uint8_t(frame[4]) == 66;
                if ((c.SilentMasks && masks) || (c.SilentBlocks && uint8_t(frame[2]) == 0x02))
                    Sim.Faults().MissingReplies = 1;
            });
        TDAXOIISetup_Form *window = Open();
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(Setup->Info.FLogChannelsRead == 0, c.SilentMasks);
        TFileRoutinesWindow *loader = TFileRoutinesWindow::Ensure(Shell, Services.Graph);
        ASSERT_TRUE(loader->PresetFile(daxoTestData(QStringLiteral("kvo/")),
                                       QStringLiteral("plain_10hz.kvo")));
        ASSERT_TRUE(loader->LoadRun(1, true));
        CloseFileRoutines();
        const TFileData &fd = GlobalVariables->FileData;
        const int loaded = fd.SampleCount[1];
        Notes.Notices.clear();

        Find<QAction>(window, "Download_Item")->trigger();
        QObject::disconnect(silence);
        EXPECT_EQ(
            Notes.Texts(TRecordingNotifier::TKind::Error).join(QLatin1Char('|')).toStdString(),
            c.Error.toStdString());
        EXPECT_EQ(KVO_File_Routines, nullptr) << "no save panel without a run";
        for (int slot : {0, 1}) {
            SCOPED_TRACE(slot);
            EXPECT_EQ(fd.FileName[size_t(slot)].toStdString(), "plain_10hz.kvo");
            EXPECT_EQ(fd.SampleCount[size_t(slot)], loaded);
            EXPECT_EQ(GlobalVariables->GetChannelValue(ChSpeed, slot, 3), 51.5);
        }
        EXPECT_EQ(Sim.RAMLength(), c.Length);
        Discard(window);
    }
}

TEST_F(RamToolbarTest, ClearRAMAsksFirstAndReportsTheLoggersAnswer)
{
    const struct {
        const char *What;
        TAnswer Answer;
        bool Silent;
        int Clears;
        QString Error;
    } cases[] = {
        {"the user agrees", TAnswer::Yes, false, 1, QString()},
        {"the user declines", TAnswer::No, false, 0, QString()},
        {"the logger does not answer", TAnswer::Yes, true, 0, QStringLiteral("Ram clear failure")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Logger(0, 10, 10 * kRecordBytes);
        if (c.Silent)
            Sim.Setup().SetCommandFault(7, TSimCommandFault::Silence);
        TDAXOIISetup_Form *window = Open();
        ASSERT_NE(window, nullptr);
        const int before = Sim.RAMClears();
        Notes.Notices.clear();
        Notes.Answers = {c.Answer};
        // The clear's reply gets 25 waits: short ones keep the silent case quick.
        Comms.SetReplyTimeout(c.Silent ? 40 : 600);
        Find<QAction>(window, "ClearRam_Item")->trigger();
        Comms.SetReplyTimeout(600);
        EXPECT_EQ(Sim.RAMClears() - before, c.Clears);
        EXPECT_EQ(Sim.RAMLength(), c.Clears ? 0u : uint32_t(10 * kRecordBytes));
        EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Question),
                  QStringList{QStringLiteral("Are you sure you want to clear the RAM ?")});
        EXPECT_EQ(
            Notes.Texts(TRecordingNotifier::TKind::Info).contains(QStringLiteral("Ram Clear OK")),
            c.Clears == 1);
        const QStringList errors = Notes.Texts(TRecordingNotifier::TKind::Error);
        EXPECT_EQ(errors.isEmpty() ? QString() : errors.last(), c.Error);
        EXPECT_EQ(Setup->RAMCleared, c.Clears == 1);
        Discard(window);
        Sim.Setup().SetCommandFault(7, TSimCommandFault::Silence, 0);
    }
}

TEST_F(RamToolbarTest, NewChannelMasksClearTheRAMBeforeTheyAreWritten)
{
    Logger(0, 10, 10 * kRecordBytes);
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    Sim.ClearWriteTrace();
    Notes.Notices.clear();
    Notes.Answers = {TAnswer::No}; // no download first
    TChannelGridModel *standard = window->StandardModel();
    ASSERT_TRUE(standard->setData(standard->index(1, 3), Qt::Unchecked, Qt::CheckStateRole));
    CloseWith(window);
    EXPECT_TRUE(Setup->Closed());
    EXPECT_EQ(Sim.RAMClears(), 1);
    EXPECT_EQ(Sim.RAMLength(), 0u);
    ASSERT_FALSE(Notes.Texts(TRecordingNotifier::TKind::Question).isEmpty());
    EXPECT_TRUE(
        Notes.Texts(TRecordingNotifier::TKind::Question)
            .first()
            .startsWith(QStringLiteral("Log settings have changed\r\nRAM needs to be cleared")));
    // The new mask reached the logger after the clear.
    EXPECT_EQ(Sim.Memory(66, 4), Le32((1u << 4) | (1u << 28)));
}

TEST_F(RamToolbarTest, ADownloadOfferedByTheChannelWriteIsSavedBeforeTheExchangeEnds)
{
    Logger(0, 10, 10 * kRecordBytes);
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    Notes.Answers = {TAnswer::Yes}; // download first
    TChannelGridModel *standard = window->StandardModel();
    ASSERT_TRUE(standard->setData(standard->index(1, 3), Qt::Unchecked, Qt::CheckStateRole));
    CloseWith(window);
    // The samples are in the save panel, the RAM is empty and the new masks are written, but
    // the exchange stays open until the run is saved.
    ASSERT_NE(KVO_File_Routines, nullptr);
    EXPECT_EQ(GlobalVariables->FileData.SampleCount[1], 10);
    EXPECT_EQ(Sim.RAMLength(), 0u);
    EXPECT_EQ(Sim.Memory(66, 4), Le32((1u << 4) | (1u << 28)));
    EXPECT_FALSE(Setup->Closed());
    EXPECT_TRUE(window->isVisible());

    CloseFileRoutines();
    CloseWith(window);
    EXPECT_TRUE(Setup->Closed());
    EXPECT_EQ(Sim.RAMClears(), 1) << "cleared once";
}

// Delete Settings, and a ReScan after the Log ticks changed, write the CAN log slots before
// the close, and the modules found again leave the ticks as the logger now has them. The RAM's
// records were still logged with the slots as read, even where the CAN mask reads as before
// (another channel in the same slot): the close clears them, or the logger logs the new
// layout behind them and a later download decodes them with it.
TEST_F(RamToolbarTest, CANLogSlotsRewrittenInTheWindowClearTheRAMAtTheClose)
{
    const struct {
        const char *What;
        uint32_t CANMask; // as read
        std::function<void(TDAXOIISetup_Form *)> Change;
        uint32_t CANMaskWritten;
        QByteArray FirstSlot;
    } cases[] = {
        {"Delete Settings", kCANMask,
         [this](TDAXOIISetup_Form *w) { Find<QPushButton>(w, "DeleteCAN_Item")->click(); }, 0,
         QByteArray(4, '\0')},
        {"FQ 1 unticked, then ReScan", kCANMask,
         [this](TDAXOIISetup_Form *w) {
             TChannelGridModel *module = w->ModuleModel(1);
             ASSERT_NE(module, nullptr);
             ASSERT_TRUE(module->setData(module->index(1, TChannelGridModel::LogColumn),
                                         Qt::Unchecked, Qt::CheckStateRole));
             Find<QPushButton>(w, "Rescan_Item")->click();
         },
         0b1, "FQ 3"},
        {"FQ 1 swapped for FQ 2, then ReScan: the mask as read", 0b1,
         [this](TDAXOIISetup_Form *w) {
             TChannelGridModel *module = w->ModuleModel(1);
             ASSERT_NE(module, nullptr);
             ASSERT_TRUE(module->setData(module->index(1, TChannelGridModel::LogColumn),
                                         Qt::Unchecked, Qt::CheckStateRole));
             ASSERT_TRUE(module->setData(module->index(2, TChannelGridModel::LogColumn),
                                         Qt::Checked, Qt::CheckStateRole));
             Find<QPushButton>(w, "Rescan_Item")->click();
         },
         0b1, "FQ 2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Sim.Setup().Modules = {TSimModule::Make(17, 1002)};
        Sim.SetMemory(1536, QByteArray(832, '\0'));
        Logger(0, 10, 10 * kRecordBytes, kLogMask, c.CANMask);
        TDAXOIISetup_Form *window = Open();
        ASSERT_NE(window, nullptr);
        Notes.Notices.clear();
        const int clears = Sim.RAMClears();
        c.Change(window);
        ASSERT_EQ(Sim.Memory(1536, 4), c.FirstSlot) << "the slots were rewritten";
        ASSERT_EQ(Sim.RAMLength(), uint32_t(10 * kRecordBytes));

        Notes.Answers = {TAnswer::No}; // no download first
        Sim.ClearFrames();
        CloseWith(window);
        EXPECT_NE(Tokens(Sim.Frames()).find("R1116161/3"), std::string::npos)
            << "the logged length was never looked at";
        const QStringList questions = Notes.Texts(TRecordingNotifier::TKind::Question);
        EXPECT_EQ(questions.size(), 1);
        EXPECT_TRUE(questions.value(0).startsWith(
            QStringLiteral("Log settings have changed\r\nRAM needs to be cleared")));
        EXPECT_EQ(Sim.RAMClears(), clears + 1);
        EXPECT_EQ(Sim.RAMLength(), 0u);
        EXPECT_TRUE(Setup->Closed());
        EXPECT_EQ(Sim.Memory(70, 4), Le32(c.CANMaskWritten));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The RAM is the only copy of what was logged: a download the user asked for that brings
// nothing back leaves it as it is and keeps the window open, and the next close asks again,
// whether a standard or a module channel was changed.
TEST_F(RamToolbarTest, AFailedDownloadOfferedByTheChannelWriteLeavesTheRAMAlone)
{
    const struct {
        const char *What;
        bool ModuleChannel;   // else a standard channel is unticked
        int SilentLengthRead; // which read of the logged length gets no reply (0: none)
        bool SilentBlocks;
        QString Error;
        uint32_t NewLogMask, NewCANMask;
    } cases[] = {
        {"the length read fails", false, 2, false,
         QStringLiteral("Bad response to read length of logging memory"), (1u << 4) | (1u << 28),
         kCANMask},
        {"a block read fails", true, 0, true, QStringLiteral("Timeout on DAXO download"), kLogMask,
         1u},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Logger(0, 10, 10 * kRecordBytes);
        TDAXOIISetup_Form *window = Open();
        ASSERT_NE(window, nullptr);
        const QPointer<QWidget> alive(window);
        const int before = Sim.RAMClears();
        Notes.Notices.clear();
        Notes.Answers = {TAnswer::Yes}; // download first
        // The channel write's own length read comes first; the download's is the second.
        int lengthReads = 0;
        const auto silence = QObject::connect(
            &Sim, &TLoggerSim::FrameReceived, &Sim, [this, &c, &lengthReads](const QByteArray &f) {
                if (uint8_t(f[0]) != 0x04)
                    return;
                const bool length =
                    uint8_t(f[2]) == 0x11 && uint8_t(f[3]) == 0x08 && uint8_t(f[4]) == 0x01;
                if ((length && ++lengthReads == c.SilentLengthRead) ||
                    (c.SilentBlocks && uint8_t(f[2]) == 0x02))
                    Sim.Faults().MissingReplies = 1;
            });
        TChannelGridModel *grid =
            c.ModuleChannel ? window->ModuleModel(1) : window->StandardModel();
        ASSERT_NE(grid, nullptr);
        ASSERT_TRUE(grid->setData(grid->index(1, 3), Qt::Unchecked, Qt::CheckStateRole));
        CloseWith(window);
        QObject::disconnect(silence);

        EXPECT_EQ(Sim.RAMClears(), before);
        EXPECT_EQ(Sim.RAMLength(), uint32_t(10 * kRecordBytes));
        EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Error), QStringList{c.Error});
        EXPECT_FALSE(
            Notes.Texts(TRecordingNotifier::TKind::Info).contains(QStringLiteral("Ram Clear OK")));
        EXPECT_FALSE(Setup->RAMCleared);
        EXPECT_EQ(GlobalVariables->FileData.SampleCount[1], 0);
        EXPECT_FALSE(Setup->Closed());
        ASSERT_TRUE(alive) << "the window closed";
        EXPECT_TRUE(window->isVisible());

        // The user gives up on the samples: this close asks again and clears.
        Notes.Notices.clear();
        Notes.Answers = {TAnswer::No};
        CloseWith(window);
        EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Question).size(), 1);
        EXPECT_EQ(Sim.RAMClears(), before + 1);
        EXPECT_EQ(Sim.RAMLength(), 0u);
        EXPECT_TRUE(Setup->Closed());
        EXPECT_EQ(Sim.Memory(66, 8), Le32(c.NewLogMask) + Le32(c.NewCANMask));
    }
}

// A RAM whose logged bytes hold no complete record has no sample to download: the download the
// user asks for ends as for an empty RAM, and the clear goes on, so the close is not refused
// again and again without a word.
TEST_F(RamToolbarTest, ARAMWithoutACompleteRecordIsClearedWhenItsDownloadIsAskedFor)
{
    const struct {
        const char *What;
        int Family;
        uint32_t Length;
    } cases[] = {
        {"DX II, five bytes", 0, 5},
        {"Lite, one byte short of a record", 3, kRecordBytes - 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Logger(c.Family, 1, c.Length);
        Setup->ReadSetup(ReadSetupForWindow);
        QCoreApplication::processEvents();
        TDAXOSetupBase *window = OpenSetupWindow();
        ASSERT_NE(window, nullptr);
        const QPointer<QWidget> alive(window);
        TGlobalVariables &model = *GlobalVariables;
        model.FileData.SetSampleCount(1, 7);
        const int before = Sim.RAMClears();
        Notes.Notices.clear();
        Notes.Answers = {TAnswer::Yes}; // download first
        auto *dxII = qobject_cast<TDAXOIISetup_Form *>(window);
        auto *lite = qobject_cast<TDAXOLiteSetup_Form *>(window);
        TChannelGridModel *standard = dxII ? dxII->StandardModel() : lite->StandardModel();
        ASSERT_TRUE(standard->setData(standard->index(1, 3), Qt::Unchecked, Qt::CheckStateRole));
        CloseWith(window);

        EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Question).size(), 1);
        EXPECT_TRUE(Notes.Texts(TRecordingNotifier::TKind::Error).isEmpty());
        EXPECT_TRUE(
            Notes.Texts(TRecordingNotifier::TKind::Info).contains(QStringLiteral("Ram Clear OK")));
        EXPECT_EQ(Sim.RAMClears(), before + 1);
        EXPECT_EQ(Sim.RAMLength(), 0u);
        EXPECT_EQ(model.FileData.SampleCount[1], 7) << "the main run was replaced";
        EXPECT_EQ(KVO_File_Routines, nullptr) << "a save panel without a run";
        EXPECT_TRUE(Setup->Closed());
        if (alive && !Setup->Closed())
            Discard(window);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A clear by hand the logger did not answer may or may not have emptied the RAM: the close
// that then writes new channel masks looks at the logged length, and while records of the old
// channels remain it offers their download and clear again rather than close over them. An
// answered clear spares that look.
TEST_F(RamToolbarTest, AnUnansweredClearLeavesTheChannelWriteToLookAtTheRAM)
{
    enum class TReply { Answered, LostAfterTheClear, Silent };
    const struct {
        const char *What;
        TReply Reply;
        int LengthReads; // by the close
        bool Closed;
    } cases[] = {
        {"answered: no look", TReply::Answered, 0, true},
        {"cleared, reply lost: the RAM reads empty", TReply::LostAfterTheClear, 1, true},
        {"not cleared: the records remain", TReply::Silent, 2, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Logger(0, 10, 10 * kRecordBytes);
        TDAXOIISetup_Form *window = Open();
        ASSERT_NE(window, nullptr);
        const QPointer<QWidget> alive(window);
        // Silent to the clear by hand and to the one the close offers.
        if (c.Reply == TReply::Silent)
            Sim.Setup().SetCommandFault(7, TSimCommandFault::Silence, 2);
        const auto loseReply = QObject::connect(&Sim, &TLoggerSim::FrameReceived, &Sim,
                                                [this, &c](const QByteArray &f) {
                                                    if (c.Reply == TReply::LostAfterTheClear &&
                                                        uint8_t(f[0]) == 0x07 && uint8_t(f[2]) == 7)
                                                        Sim.Faults().MissingReplies = 1;
                                                });
        Notes.Notices.clear();
        // Yes to the clear by hand; No to a download the close may offer.
        Notes.Answers = {TAnswer::Yes, TAnswer::No};
        // The clear's reply gets 25 waits: short ones keep the silent cases quick.
        Comms.SetReplyTimeout(c.Reply == TReply::Answered ? 600 : 40);
        Find<QAction>(window, "ClearRam_Item")->trigger();
        Comms.SetReplyTimeout(600);
        EXPECT_EQ(Sim.RAMLength(), c.Reply == TReply::Silent ? uint32_t(10 * kRecordBytes) : 0u);

        TChannelGridModel *standard = window->StandardModel();
        ASSERT_TRUE(standard->setData(standard->index(1, 3), Qt::Unchecked, Qt::CheckStateRole));
        Sim.ClearFrames();
        Notes.Notices.clear();
        Comms.SetReplyTimeout(c.Reply == TReply::Silent ? 40 : 600);
        CloseWith(window);
        Comms.SetReplyTimeout(600);
        QObject::disconnect(loseReply);

        EXPECT_EQ(QString::fromStdString(Tokens(Sim.Frames())).count(QStringLiteral("R1116161/3")),
                  c.LengthReads);
        EXPECT_EQ(Setup->Closed(), c.Closed);
        const QStringList questions = Notes.Texts(TRecordingNotifier::TKind::Question);
        if (c.Closed) {
            EXPECT_TRUE(questions.isEmpty()) << questions.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(Sim.RAMLength(), 0u);
        } else {
            // The old records are still there and the exchange has not ended over them.
            ASSERT_EQ(questions.size(), 1);
            EXPECT_TRUE(questions.first().startsWith(
                QStringLiteral("Log settings have changed\r\nRAM needs to be cleared")));
            EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Error),
                      QStringList{QStringLiteral("Ram clear failure")});
            EXPECT_EQ(Sim.RAMLength(), uint32_t(10 * kRecordBytes));
            EXPECT_FALSE(Setup->RAMCleared);
            ASSERT_TRUE(alive) << "the window closed";
            EXPECT_TRUE(window->isVisible());

            // The logger takes the clear at the next close: only now does the exchange end.
            Notes.Notices.clear();
            Notes.Answers = {TAnswer::No};
            CloseWith(window);
            EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Question).size(), 1);
            EXPECT_EQ(Sim.RAMLength(), 0u);
            EXPECT_TRUE(Setup->Closed());
        }
        EXPECT_EQ(Sim.Memory(66, 4), Le32((1u << 4) | (1u << 28)));
        if (alive)
            Discard(window);
    }
}

// A logger that never takes the clear keeps the set-up window open close after close; the
// Abort offered while the clear waits for its reply still ends the exchange.
TEST_F(RamToolbarTest, TheAbortStillEndsAnExchangeWhoseClearIsNeverAnswered)
{
    TShownProgress progress;
    Comms.SetProgress(&progress);
    const auto detach = qScopeGuard([this] {
        Comms.SetProgress(nullptr);
        Comms.ClearAbort();
    });
    Logger(0, 10, 10 * kRecordBytes);
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    const QPointer<QWidget> alive(window);
    int ended = 0;
    QObject::connect(window, &TDAXOSetupBase::SetupClosed, window, [&ended] { ++ended; });
    Sim.Setup().SetCommandFault(7, TSimCommandFault::Silence);
    TChannelGridModel *standard = window->StandardModel();
    ASSERT_TRUE(standard->setData(standard->index(1, 3), Qt::Unchecked, Qt::CheckStateRole));
    Comms.SetReplyTimeout(40);
    Notes.Answers = {TAnswer::No};
    CloseWith(window);
    ASSERT_FALSE(Setup->Closed());

    int clears = 0;
    const auto abort = QObject::connect(&Sim, &TLoggerSim::FrameReceived, &Sim,
                                        [&progress, &clears](const QByteArray &f) {
                                            if (uint8_t(f[0]) == 0x07 && uint8_t(f[2]) == 7) {
                                                ++clears;
                                                if (progress.Shown)
                                                    progress.Cancel();
                                            }
                                        });
    Notes.Notices.clear();
    Notes.Answers = {TAnswer::No};
    CloseWith(window);
    QCoreApplication::processEvents();
    QObject::disconnect(abort);
    Comms.SetReplyTimeout(600);

    EXPECT_EQ(clears, 1);
    EXPECT_TRUE(Setup->Closed());
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(alive && alive->isVisible()) << "the window stays open";
    EXPECT_TRUE(Notes.Texts(TRecordingNotifier::TKind::Error).isEmpty())
        << Notes.Texts(TRecordingNotifier::TKind::Error).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Sim.RAMLength(), uint32_t(10 * kRecordBytes));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (alive)
        Discard(window);
}

// An abort ends the whole exchange, as it does during a clear: a download the user aborts
// closes the set-up window and writes nothing, whether it was started from the tool bar or
// taken when the channel write offered it. A window left open would take more changes and
// then, at its close, silently write none of them.
TEST_F(RamToolbarTest, AnAbortedDownloadEndsTheExchange)
{
    for (bool offered : {false, true}) {
        SCOPED_TRACE(offered ? "offered by the channel write" : "from the tool bar");
        Logger(0, 40, 40 * kRecordBytes);
        TDAXOIISetup_Form *window = Open();
        ASSERT_NE(window, nullptr);
        const QPointer<QWidget> alive(window);
        int ended = 0;
        QObject::connect(window, &TDAXOSetupBase::SetupClosed, window, [&ended] { ++ended; });
        const int clears = Sim.RAMClears();
        Notes.Notices.clear();
        Notes.Answers = {TAnswer::Yes}; // download first
        // The user aborts as the first RAM block is asked for.
        qsizetype writesAtAbort = -1;
        const auto abort = QObject::connect(
            &Sim, &TLoggerSim::FrameReceived, &Sim, [this, &writesAtAbort](const QByteArray &f) {
                if (uint8_t(f[0]) == 0x04 && uint8_t(f[2]) == 0x02 && !Comms.Abort) {
                    writesAtAbort = Sim.WriteTrace().size();
                    Comms.AbortClicked();
                }
            });
        Find<QComboBox>(window, "LogRate_ComboBox")->setCurrentIndex(1); // a change to drop
        Sim.ClearWriteTrace();
        if (offered) {
            TChannelGridModel *standard = window->StandardModel();
            ASSERT_TRUE(
                standard->setData(standard->index(1, 3), Qt::Unchecked, Qt::CheckStateRole));
            CloseWith(window);
        } else {
            Find<QAction>(window, "Download_Item")->trigger();
        }
        QCoreApplication::processEvents();
        QObject::disconnect(abort);
        ASSERT_TRUE(Comms.Abort);

        EXPECT_TRUE(Setup->Closed());
        EXPECT_FALSE(Live.CommandSession);
        EXPECT_FALSE(alive && alive->isVisible()) << "the window stays open";
        EXPECT_EQ(ended, 1);
        EXPECT_TRUE(Notes.Texts(TRecordingNotifier::TKind::Error).isEmpty())
            << Notes.Texts(TRecordingNotifier::TKind::Error).join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(Notes.Texts(TRecordingNotifier::TKind::Info)
                        .value(0)
                        .startsWith(QStringLiteral("Aborting Set-up")));
        EXPECT_EQ(KVO_File_Routines, nullptr) << "no save panel without a run";
        EXPECT_EQ(Sim.RAMClears(), clears);
        EXPECT_EQ(Sim.RAMLength(), uint32_t(40 * kRecordBytes));
        // Nothing reaches the logger's memory after the abort (a frame still in the port's
        // buffer would arrive a little later).
        EXPECT_FALSE(WaitUntil([&] { return Sim.WriteTrace().size() > writesAtAbort; }, 300))
            << Trace().join(' ').toStdString();
        Comms.ClearAbort();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (alive)
            Discard(window);
    }
}

// Answers every log-rate question that shows while it lives (an empty answer cancels), and
// counts them: an unanswered question would hang the test.
class TRateAnswer
{
public:
    explicit TRateAnswer(QString answer) : FAnswer(std::move(answer))
    {
        QObject::connect(&FTimer, &QTimer::timeout, &FTimer, [this] {
            auto *box = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            if (!box)
                return;
            ++Shown;
            if (FAnswer.isEmpty()) {
                box->reject();
            } else {
                box->setTextValue(FAnswer);
                box->accept();
            }
        });
        FTimer.start(10);
    }
    int Shown = 0;

private:
    QString FAnswer;
    QTimer FTimer;
};

// The run is labelled with the rate its samples were logged at, not with a rate just chosen
// in the form and not yet written. A rate the logger did not name is not taken from the top of
// the list: the samples' own times give it, or the user does, as for a file without a rate,
// and a user who gives none gets no run while the RAM keeps the samples.
TEST_F(RamToolbarTest, ADownloadCarriesTheRateTheSamplesWereLoggedAt)
{
    constexpr uint32_t timed = kLogMask | (1u << 1); // time of day
    constexpr int kTimedRecordBytes = kRecordBytes + 3;
    // The records 10 Hz apart, a rate that is not the top of the list.
    auto tenHz = [] {
        QByteArray image;
        for (int r = 0; r < 45; ++r) {
            TSimRamSample s = SimRamSampleAt(r);
            s.TimeHundredths = 12 * 360000 + r * 10;
            image.append(SimRamRecord(timed, kCANMask, s));
        }
        return image;
    };
    const struct {
        const char *What;
        char RateCode; // 3: 5 Hz; 4: no rate of the list
        uint32_t LogMask;
        int RecordBytes;
        QString Answer; // to the question, if asked; empty: cancel
        int Asked;
        double Rate; // 0: no run
    } cases[] = {
        {"the rate read from the logger", 3, kLogMask, kRecordBytes, QString(), 0, 5},
        {"read, the times say otherwise: the times", 3, timed, kTimedRecordBytes, QString(), 0, 10},
        {"unread, the times give it", 4, timed, kTimedRecordBytes, QString(), 0, 10},
        {"unread, no times: the user gives it", 4, kLogMask, kRecordBytes, QStringLiteral("2"), 1,
         2},
        {"unread, no times: the user cancels", 4, kLogMask, kRecordBytes, QString(), 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Logger(3, 45, uint32_t(40 * c.RecordBytes), c.LogMask);
        if (c.LogMask == timed)
            Sim.LoadRAM(tenHz(), uint32_t(40 * c.RecordBytes));
        Sim.SetMemory(131, QByteArray(1, c.RateCode));
        Setup->ReadSetup(ReadSetupForWindow);
        QCoreApplication::processEvents();
        auto *window = qobject_cast<TDAXOLiteSetup_Form *>(OpenSetupWindow());
        ASSERT_NE(window, nullptr);
        auto *rate = Find<QComboBox>(window, "LogRate_ComboBox");
        ASSERT_EQ(rate->itemText(0), QStringLiteral("20"));
        rate->setCurrentIndex(0);
        TGlobalVariables &model = *GlobalVariables;
        model.FileData.SetSampleCount(1, 0);
        Notes.Notices.clear();
        {
            const TRateAnswer answer(c.Answer);
            Find<QAction>(window, "Download_Item")->trigger();
            EXPECT_EQ(answer.Shown, c.Asked);
        }
        EXPECT_TRUE(Notes.Texts(TRecordingNotifier::TKind::Error).isEmpty());
        if (c.Rate > 0) {
            for (int slot : {0, 1}) {
                EXPECT_EQ(model.FileData.SampleCount[slot], 40);
                EXPECT_EQ(model.FileData.LogRate[slot], c.Rate);
                EXPECT_EQ(model.FileData.Comments[slot].value(3),
                          QStringLiteral("Log Rate (Hz) : %1").arg(c.Rate, 0, 'f', 2));
            }
            EXPECT_NE(KVO_File_Routines, nullptr) << "no save panel";
        } else {
            EXPECT_EQ(model.FileData.SampleCount[1], 0);
            EXPECT_TRUE(Notes.Texts(TRecordingNotifier::TKind::Info)
                            .contains(QStringLiteral("File load aborted")));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(KVO_File_Routines, nullptr) << "a save panel without a run";
            EXPECT_EQ(Sim.RAMLength(), uint32_t(40 * c.RecordBytes));
        }
        CloseFileRoutines();
        Discard(window);
    }
}

// A RAM filled at 20 Hz and downloaded once the logger was set to 5 Hz: the run is timed by its
// records, as its saved file is when loaded, so both give the same run time, distance and
// acceleration, and the set-up log says the rate read was not the samples'.
TEST_F(RamToolbarTest, ARunLoggedBeforeTheRateChangedLoadsBackAsItWasDownloaded)
{
    constexpr uint32_t timed = kLogMask | (1u << 1); // the records 0.05 s apart
    Logger(0, 30, uint32_t(30 * RamRecords::RecordBytes(timed, kCANMask)), timed);
    Sim.SetMemory(131, QByteArray(1, char(3))); // 5 Hz
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    Find<QAction>(window, "Download_Item")->trigger();
    ASSERT_NE(KVO_File_Routines, nullptr);
    const TGlobalVariables &model = *GlobalVariables;
    EXPECT_EQ(model.FileData.LogRate[1], 20.0);
    EXPECT_EQ(model.FileData.Comments[1].value(3), QStringLiteral("Log Rate (Hz) : 20.00"));
    EXPECT_EQ(LogFile().filter(QStringLiteral("RAM sample times")).size(), 1) << "log line";
    QTemporaryDir dir;
    KVO_File_Routines->SaveTo(dir.filePath(QStringLiteral("ram.kvo")));
    CloseFileRoutines();
    TKVO_File_Routines &routines = TFileRoutinesWindow::Ensure(Shell, Services.Graph)->Routines();
    routines.FileInfo.NamePreset = true;
    routines.FileInfo.PresetDirectory = dir.path() + QLatin1Char('/');
    routines.FileInfo.PresetName = QStringLiteral("ram.kvo");
    ASSERT_TRUE(routines.LoadFile(2, false, false, false, true));
    ASSERT_EQ(model.FileData.SampleCount[2], 30);
    EXPECT_EQ(model.FileData.LogRate[2], 20.0);
    // The saved speeds are hundredths of a km/h: the loaded run's values may differ by what
    // such a step gives.
    const double period = 0.05, step = 0.01 / 3.6;
    for (int r : {1, 13, 29}) {
        SCOPED_TRACE(r);
        EXPECT_NEAR(model.GetChannelValue(ChRunTime, 1, r), r * period, 1e-9);
        EXPECT_NEAR(model.GetChannelValue(ChRunTime, 2, r), r * period, 1e-9);
        EXPECT_NEAR(model.GetChannelValue(ChDistance, 1, r),
                    model.GetChannelValue(ChDistance, 2, r), step * period * r + 1e-9);
        EXPECT_NEAR(model.GetChannelValue(ChLongAcc, 1, r), model.GetChannelValue(ChLongAcc, 2, r),
                    step / period / 9.8065);
    }
    Discard(window);
}

// The channel write rewrites the CAN log slots before it offers the download of what was
// logged: the download still names each extra channel as it was logged.
TEST_F(RamToolbarTest, ADownloadOfferedByTheChannelWriteKeepsTheLoggedChannelNames)
{
    Logger(0, 10, 10 * kRecordBytes);
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    Notes.Answers = {TAnswer::Yes}; // download first
    TChannelGridModel *module = window->ModuleModel(1);
    ASSERT_NE(module, nullptr);
    ASSERT_TRUE(module->setData(module->index(1, 3), Qt::Unchecked, Qt::CheckStateRole));
    CloseWith(window);
    ASSERT_NE(KVO_File_Routines, nullptr);
    ASSERT_EQ(Sim.Memory(1536, 4), QByteArray("FQ 3")) << "the slots were rewritten";
    const TGlobalVariables &model = *GlobalVariables;
    EXPECT_EQ(model.CANChannel(301)->Name, QStringLiteral("FQ 1"));
    EXPECT_EQ(model.CANChannel(303)->Name, QStringLiteral("FQ 3"));
    const TSimRamSample first = SimRamSampleAt(0);
    EXPECT_FLOAT_EQ(model.CANChannel(303)->Values[1][0],
                    float(first.CANMantissa[2] * std::pow(10.0, first.CANExponent[2] - 4)));
    CloseFileRoutines();
    CloseWith(window);
}

// Delete Settings clears the CAN log slots at once, before anything else rewrites them: a
// download afterwards, from the tool bar or the one the close offers, still names each CAN
// channel as it was logged, and its values stay under it.
TEST_F(RamToolbarTest, ADownloadAfterDeleteSettingsKeepsTheLoggedChannelNames)
{
    for (const bool offeredByTheClose : {false, true}) {
        SCOPED_TRACE(offeredByTheClose ? "offered by the close" : "from the tool bar");
        Sim.Setup().Modules = {TSimModule::Make(17, 1002)};
        Logger(0, 10, 10 * kRecordBytes);
        TDAXOIISetup_Form *window = Open();
        ASSERT_NE(window, nullptr);
        Find<QPushButton>(window, "DeleteCAN_Item")->click();
        ASSERT_EQ(Sim.Memory(1536, 832), QByteArray(832, '\0'));
        Notes.Notices.clear();
        if (offeredByTheClose) {
            Notes.Answers = {TAnswer::Yes}; // download first
            CloseWith(window);
        } else {
            Find<QAction>(window, "Download_Item")->trigger();
        }
        ASSERT_NE(KVO_File_Routines, nullptr);
        const TGlobalVariables &model = *GlobalVariables;
        EXPECT_EQ(model.FileData.SampleCount[1], 10);
        for (const auto &[id, label] : {std::pair{301, "FQ 1|V"}, std::pair{303, "FQ 3|V"}}) {
            const TCANChannelData *extra = model.CANChannel(id);
            EXPECT_EQ((extra->Name + QLatin1Char('|') + extra->Units).toStdString(), label) << id;
        }
        const TSimRamSample first = SimRamSampleAt(0);
        EXPECT_FLOAT_EQ(model.CANChannel(303)->Values[1][0],
                        float(first.CANMantissa[2] * std::pow(10.0, first.CANExponent[2] - 4)));
        CloseFileRoutines();
        if (offeredByTheClose) {
            CloseWith(window);
            EXPECT_TRUE(Setup->Closed());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } else {
            Discard(window);
        }
    }
}

} // namespace
