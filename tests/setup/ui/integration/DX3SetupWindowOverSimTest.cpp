// The DX3 set-up window on a whole exchange with the simulated logger: it opens on the set-up
// just read with its internal A/D inputs, log conditions and Kalman levels, what the user
// changes reaches the logger's memory only when the window closes, and the inputs'
// calibration runs from the window, stopping with an error when a write fails.
#include "SetupWindowFixture.h"
#include "ShownCaption.h"

#include "core/model/GlobalVariables.h"
#include "core/model/HardwareTypes.h"
#include "setup/IntADCalibration.h"
#include "setup/ui/ChannelGrid.h"
#include "setup/ui/DAXO3Setup.h"
#include "setup/ui/DX3LogOptions.h"
#include "setup/ui/DX3LoggingFrame.h"
#include "setup/ui/IntADGrid.h"
#include "setup/ui/IntADSetup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "platform/Translations.h"

#include <cstring>
#include <functional>

namespace
{
class DX3SetupWindowTest : public SetupWindowTest
{
protected:
    DX3SetupWindowTest()
    {
        Sim.ApplyPersonality(TSimPersonality::ForFamily(1));
        Sim.SetMemory(3948 + 43, QByteArray("Throttle\0\0", 10));
        MakeSetup();
    }
    TDAXO3Setup_Form *OpenDX3()
    {
        Setup->ReadSetup(ReadSetupForWindow);
        QCoreApplication::processEvents();
        return qobject_cast<TDAXO3Setup_Form *>(OpenSetupWindow());
    }
    static QTableWidgetItem *Box(TDAXO3Setup_Form *window, int row, bool serial)
    {
        return window->IntADGrid()->item(row, serial ? IntADGrid::SerialColumn
                                                     : IntADGrid::LogColumn);
    }
    // The input's name as its button shows it.
    static QString NameButton(TDAXO3Setup_Form *window, int row)
    {
        return ShownCaption(
            qobject_cast<QPushButton *>(window->IntADGrid()->cellWidget(row, 0))->text());
    }
    void Report(const TIntADReadings &r5, const TIntADReadings &r12)
    {
        FReadings = {r5, r12};
    }
    // Answers the two voltage questions and feeds the simulator each step's readings.
    void Answer(TDAXO3Setup_Form *window, QStringList answers)
    {
        window->AskValue = [this, answers](const QString &, const QString &) mutable
            -> std::optional<QString> {
            if (answers.isEmpty())
                return std::nullopt;
            const int step = 2 - int(answers.size());
            if (step >= 0 && step < 2)
                for (size_t i = 0; i < 4; ++i)
                    Sim.Setup().CalibrationReadings[i] = FReadings[size_t(step)][i] * 500.0;
            const QString answer = answers.takeFirst();
            if (answer == QStringLiteral("<cancel>"))
                return std::nullopt;
            return answer;
        };
    }
    double Stored(uint32_t address)
    {
        const QByteArray bytes = Sim.Memory(address, 8);
        double value;
        std::memcpy(&value, bytes.constData(), 8);
        return value;
    }
    std::array<TIntADReadings, 2> FReadings{};
};

TEST_F(DX3SetupWindowTest, OpensOnTheReadSetUpAndEveryPageShowsTheModel)
{
    TDAXO3Setup_Form *window = OpenDX3();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(Setup->Closed());
    const TDAXO_Info &info = Setup->Info;
    EXPECT_EQ(window->windowTitle(), HardwareType(Type.UnitType).Name);

    // Logging page: the DX3 rates, and the condition read from the logger.
    QComboBox *rate = Find<QComboBox>(window, "LogRate_ComboBox");
    ASSERT_EQ(rate->count(), 9);
    EXPECT_EQ(rate->itemText(0), QStringLiteral("100"));
    EXPECT_EQ(rate->itemText(2), QStringLiteral("33.3"));
    EXPECT_TRUE(window->LoggingFrame()->LogConditions_RadioGroup->findChildren<QRadioButton *>()
                    .first()
                    ->isChecked())
        << "speed above the moving threshold reads as Only When Moving";
    EXPECT_TRUE(Find<QRadioButton>(window, "SerialOP3_Radio")->isChecked()) << "50 Hz";

    // Channels page: the internal A/D inputs logged in the mask, named as the logger names them.
    auto *channels = Find<QTabWidget>(window, "Channels_PageControl");
    EXPECT_TRUE(channels->isTabVisible(
        channels->indexOf(channels->findChild<QWidget *>(QStringLiteral("InternalAD")))));
    EXPECT_EQ(NameButton(window, 1), QStringLiteral("Brake"));
    EXPECT_EQ(NameButton(window, 2), QStringLiteral("Throttle"));
    EXPECT_EQ(window->IntADNames().first(), QStringLiteral("Brake"));
    EXPECT_EQ(Box(window, 1, false)->checkState(), Qt::Checked);
    EXPECT_EQ(Box(window, 2, false)->checkState(), Qt::Checked);
    EXPECT_EQ(Box(window, 3, false)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(Box(window, 3, true)->flags() & Qt::ItemIsEnabled)
        << "no Serial box beside a clear Log box";
    EXPECT_NE(window->findChild<QPushButton *>(QStringLiteral("Calibrate_Btn")), nullptr);
    EXPECT_EQ(window->StandardModel()
                  ->data(window->StandardModel()->index(10, 0), Qt::DisplayRole)
                  .toString(),
              QStringLiteral("GPS Longac"))
        << "the DX3 window's own wording";

    // GPS page: Kalman levels above 0 leave 16 CAN channels.
    EXPECT_EQ(Find<QSlider>(window, "Position_TrackBar")->value(), 2);
    EXPECT_EQ(Find<QSlider>(window, "Velocity_TrackBar")->value(), 3);
    EXPECT_EQ(info.FMaxCANChannels, 16);

    // CAN page: the transmit identifiers and their flags, the bus switch, the DX3's own
    // output item.
    EXPECT_EQ(Find<QLineEdit>(window, "CANTxIdent7_Edit")->text(),
              info.FSetupTabInfo.FCAN.FTxIdent[6]);
    // The bus mode byte read (1) is the transmit mask: identifier 1 alone is sent.
    EXPECT_FALSE(Find<QCheckBox>(window, "CANTxIdent1_CheckBox")->isHidden());
    EXPECT_TRUE(Find<QCheckBox>(window, "CANTxIdent1_CheckBox")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>(window, "CANTxIdent2_CheckBox")->isChecked());
    EXPECT_EQ(!Find<QPushButton>(window, "HalvernCAN_Image")->isHidden(),
              info.FSetupTabInfo.FCAN.FBusSwitch == 0);
    EXPECT_FALSE(Find<QAction>(window, "OPConfig_Item")->isVisible());
    EXPECT_TRUE(Find<QAction>(window, "DX3OPConfig_Item")->isVisible());
    EXPECT_TRUE(Find<QToolButton>(window, "BaudRate_Item")->isHidden())
        << "the DX3 chooses its bit rate on its CAN configuration page";
    EXPECT_TRUE(Notes.Notices.isEmpty());
}

TEST_F(DX3SetupWindowTest, ChangesReachTheLoggerOnCloseAndNothingElseIsWritten)
{
    TDAXO3Setup_Form *window = OpenDX3();
    ASSERT_NE(window, nullptr);
    const TSetupCAN &can = Setup->Info.FSetupTabInfo.FCAN;
    const uint8_t busBefore = can.FBusSwitch;
    Sim.ClearWriteTrace();

    Box(window, 3, false)->setCheckState(Qt::Checked); // input 3 logged
    Box(window, 3, true)->setCheckState(Qt::Checked);  // and sent
    Box(window, 2, false)->setCheckState(Qt::Unchecked);
    Find<QRadioButton>(window, "SerialOP2_Radio")->click(); // 20 Hz
    QComboBox *delay = window->LoggingFrame()->StopLogDelay_ComboBox;
    delay->setCurrentIndex(3);
    emit delay->activated(3); // 5 seconds
    Find<QSlider>(window, "Velocity_TrackBar")->setValue(0);
    Find<QSlider>(window, "Position_TrackBar")->setValue(0);
    EXPECT_EQ(Setup->Info.FMaxCANChannels, 32);
    Find<QCheckBox>(window, "XTD1_CheckBox")->click();
    TypeInto(Find<QLineEdit>(window, "CANTxIdent1_Edit"), QStringLiteral("1ABCDE"));
    (can.FBusSwitch == 0 ? Find<QPushButton>(window, "HalvernCAN_Image")
                         : Find<QPushButton>(window, "HalvernRS232_Image"))
        ->click();
    EXPECT_NE(can.FBusSwitch, busBefore);
    EXPECT_TRUE(Sim.WriteTrace().isEmpty()) << "nothing is written before the close";

    CloseWith(window);
    EXPECT_TRUE(Setup->Closed());
    EXPECT_EQ(Sim.Memory(66, 4).at(1) & 0xF0, 0x50) << "inputs 1 and 3 logged, 2 no longer";
    EXPECT_EQ(Sim.Memory(74, 4).at(1) & 0xF0, 0x40) << "input 3 alone is sent";
    EXPECT_EQ(Sim.Memory(448, 2), QByteArray(2, '\0'));
    EXPECT_EQ(Sim.Memory(176, 1), QByteArray(1, char(100)));
    EXPECT_EQ(Sim.Memory(240, 1), QByteArray(1, char(0x81))) << "20 Hz";
    EXPECT_EQ(Sim.Memory(89, 4), Le32(0x801ABCDEu)) << "29-bit identifier with its flag";
    EXPECT_EQ(Sim.BusSwitch(), can.FBusSwitch);
    // The whole set-up is written as the DX3 takes it; the calibration and the channel records
    // of the inputs are not touched.
    EXPECT_EQ(Trace().join(QLatin1Char(' ')).toStdString(),
              "66/16 241/1 242/1 243/1 244/1 176/1 177/1 89/4 93/4 97/4 101/4 158/4 195/4 199/4 "
              "3850/48 240/1 448/2 450/1");
}

TEST_F(DX3SetupWindowTest, ALogTickAtTheCANLimitIsRefusedAndAnUntickMakesRoom)
{
    TDAXO3Setup_Form *window = OpenDX3();
    ASSERT_NE(window, nullptr);
    TDAXO_Info &info = Setup->Info;
    info.SetCANLogCount(info.FMaxCANChannels);
    Box(window, 3, false)->setCheckState(Qt::Checked);
    EXPECT_EQ(Box(window, 3, false)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(info.FLogChannels & (1u << 14));
    ASSERT_EQ(Notes.Texts(TRecordingNotifier::TKind::Warning).size(), 1);

    Box(window, 1, false)->setCheckState(Qt::Unchecked);
    Box(window, 3, false)->setCheckState(Qt::Checked);
    EXPECT_TRUE(info.FLogChannels & (1u << 14));
    EXPECT_EQ(info.FCANLogCount, info.FMaxCANChannels);

    // Check All ticks what fits and warns once; UnCheck All clears the column and the Serial
    // boxes beside it.
    Find<QPushButton>(window, "IntADUnCheckAllLog_Btn")->click();
    EXPECT_EQ(info.FLogChannels & 0xF000u, 0u);
    info.SetCANLogCount(uint8_t(info.FMaxCANChannels - 2));
    Find<QPushButton>(window, "IntADCheckAllLog_Btn")->click();
    EXPECT_EQ(info.FLogChannels & 0xF000u, (1u << 12) | (1u << 13));
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Warning).size(), 2);
    Find<QPushButton>(window, "IntADCheckAllSerial_Btn")->click();
    EXPECT_EQ(info.FSerialChannels & 0xF000u, (1u << 12) | (1u << 13))
        << "Serial only beside a ticked Log box";
    Find<QPushButton>(window, "IntADUnCheckAllLog_Btn")->click();
    EXPECT_EQ(info.FSerialChannels & 0xF000u, 0u);

    // Lower limit with more logged than it allows: the user is told.
    Find<QSlider>(window, "Velocity_TrackBar")->setValue(0);
    Find<QSlider>(window, "Position_TrackBar")->setValue(0);
    info.SetCANLogCount(20);
    Find<QSlider>(window, "Velocity_TrackBar")->setValue(1);
    EXPECT_EQ(info.FMaxCANChannels, 16);
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Warning).size(), 3);
}

TEST_F(DX3SetupWindowTest, CalibrationFromTheWindowWritesEachInputsGainAndOffset)
{
    TDAXO3Setup_Form *window = OpenDX3();
    ASSERT_NE(window, nullptr);
    Report({780000, 790000, 800000, 810000}, {1700000, 1750000, 1800000, 1850000});
    Answer(window, {QStringLiteral("5.02"), QStringLiteral("12.1")});
    bool shown = false;
    window->ShowResults = [&](TIntADCalResults &results) {
        shown = true;
        EXPECT_TRUE(results.Passed());
        EXPECT_EQ(results.Grid->item(2, 2)->text(), QStringLiteral("1750000"))
            << "each input's own 12-volt reading";
    };
    Sim.ClearWriteTrace();
    window->findChild<QPushButton *>(QStringLiteral("Calibrate_Btn"))->click();
    EXPECT_TRUE(shown);
    EXPECT_EQ(Sim.WriteTrace().size(), 64);
    const double gain = (12.1 - 5.02) / (1750000.0 - 790000.0);
    EXPECT_DOUBLE_EQ(Stored(IntAD::GainAddress(1)), gain);
    EXPECT_DOUBLE_EQ(Stored(IntAD::OffsetAddress(1)), 5.02 - 790000.0 * gain);
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Info),
              QStringList{QStringLiteral("Calibration Complete")});
    EXPECT_TRUE(Find<QAction>(window, "Close_Btn")->isEnabled());
}

TEST_F(DX3SetupWindowTest, CalibrationStopsOnCancelBadNumberRefusalOrAFailedWrite)
{
    TDAXO3Setup_Form *window = OpenDX3();
    ASSERT_NE(window, nullptr);
    QAction *close = Find<QAction>(window, "Close_Btn");
    // Channel 3 fails at 5 volts (one above the limit); channel 2 reads the same twice.
    Report({780000, 800000, 841526, 780000}, {1700000, 800000, 1800000, 1850000});
    window->ShowResults = [](TIntADCalResults &results) {
        EXPECT_FALSE(results.Passed());
        EXPECT_EQ(results.Result_Label->text(), QStringLiteral("FAIL"));
    };
    const struct {
        const char *Name;
        QStringList Answers;
        QList<TAnswer> UseAnyway;
        bool BreakWrites;
        int Writes;
        const char *Error;
    } cases[] = {
        {"cancelled", {QStringLiteral("<cancel>")}, {}, false, 0, nullptr},
        {"not a number", {QStringLiteral("5,0x")}, {}, false, 0,
         "Exiting Calibration - value entered was not a valid number"},
        {"failed readings not used", {QStringLiteral("5"), QStringLiteral("12")}, {TAnswer::No},
         false, 0, nullptr},
        {"a write fails", {QStringLiteral("5"), QStringLiteral("12")}, {TAnswer::Yes}, true, -1,
         "The calibration values could not be written; the logger's calibration is incomplete"},
        {"equal readings keep their calibration", {QStringLiteral("5"), QStringLiteral("12")},
         {TAnswer::Yes}, false, 48, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Notes.Notices.clear();
        Notes.Answers = c.UseAnyway;
        Answer(window, c.Answers);
        if (c.BreakWrites) {
            window->ShowResults = [this](TIntADCalResults &) { Sim.Faults().BadCRCReplies = 1000; };
        }
        Sim.SetMemory(IntAD::GainAddress(1), QByteArray(8, char(0x5A)));
        Sim.ClearWriteTrace();
        window->CalibrateIntAD();
        Sim.Faults().BadCRCReplies = 0;
        const QStringList infos = Notes.Texts(TRecordingNotifier::TKind::Info);
        if (c.Writes >= 0)
            EXPECT_EQ(Sim.WriteTrace().size(), c.Writes);
        else
            EXPECT_LE(Sim.WriteTrace().size(), 1) << "nothing is sent after the failed write";
        EXPECT_EQ(infos.contains(QStringLiteral("Calibration Complete")), c.Writes == 48);
        // The link may report the failed exchange itself first.
        if (c.Error)
            EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Error).value(
                          Notes.Texts(TRecordingNotifier::TKind::Error).size() - 1),
                      QLatin1String(c.Error));
        else
            EXPECT_TRUE(Notes.Texts(TRecordingNotifier::TKind::Error).isEmpty());
        EXPECT_EQ(Sim.Memory(IntAD::GainAddress(1), 8), QByteArray(8, char(0x5A)));
        EXPECT_TRUE(close->isEnabled());
        window->ShowResults = [](TIntADCalResults &) {};
    }
}

// Restoring the minimised window is not the program showing it: "Close Set-Up" stays disabled
// while the calibration still talks to the logger, and comes back only when it ends.
TEST_F(DX3SetupWindowTest, RestoringTheWindowMidCalibrationKeepsCloseDisabled)
{
    TDAXO3Setup_Form *window = OpenDX3();
    ASSERT_NE(window, nullptr);
    QAction *close = Find<QAction>(window, "Close_Btn");
    ASSERT_TRUE(close->isEnabled());
    Report({780000, 790000, 800000, 810000}, {1700000, 1750000, 1800000, 1850000});
    Answer(window, {QStringLiteral("5.02"), QStringLiteral("12.1")});
    bool restored = false;
    window->ShowResults = [&](TIntADCalResults &) {
        window->setWindowState(Qt::WindowMinimized);
        QApplication::processEvents();
        window->setWindowState(Qt::WindowNoState);
        QApplication::processEvents();
        restored = window->isVisible() && !window->isMinimized();
        EXPECT_FALSE(close->isEnabled()) << "the calibration has still to write its values";
    };
    window->CalibrateIntAD();
    EXPECT_TRUE(restored);
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Info),
              QStringList{QStringLiteral("Calibration Complete")});
    EXPECT_TRUE(close->isEnabled());
}

} // namespace

namespace
{
// An input's dialog from its name in the grid: the record read from the logger, the live
// value, Apply only for numbers that read, and the written name shown back in the grid.
TEST_F(DX3SetupWindowTest, AnInputsDialogShowsItsRecordAndWritesWhatReads)
{
    Sim.SetMemory(3940, QByteArray::fromHex("0000C03F") + QByteArray::fromHex("000080BF") +
                            QByteArray("Brake\0\0\0\0\0bar\0\0\0\0\0\0", 19));
    Sim.Setup().InternalADValues = {3.25f, 0, 0, 0};
    TDAXO3Setup_Form *window = OpenDX3();
    ASSERT_NE(window, nullptr);
    bool ran = false;
    window->RunChannelDialog = [&](TIntADSetup &dialog) {
        ran = true;
        EXPECT_EQ(dialog.Name_Edit->text(), QStringLiteral("Brake"));
        EXPECT_EQ(dialog.Units_Edit->text(), QStringLiteral("bar"));
        EXPECT_EQ(dialog.Scale_Edit->text(), QStringLiteral("1.5"));
        EXPECT_EQ(dialog.Offset_Edit->text(), QStringLiteral("-1"));
        EXPECT_FALSE(dialog.Apply_Btn->isEnabled());
        dialog.Tick();
        EXPECT_EQ(dialog.LiveData_Edit->text(), QStringLiteral("3.25000"));

        // A blank typed into the name becomes "_"; a scale that does not read stops Apply.
        TypeInto(dialog.Name_Edit, QStringLiteral("Oil P"));
        EXPECT_EQ(dialog.Name_Edit->text(), QStringLiteral("Oil_P"));
        TypeInto(dialog.Scale_Edit, QStringLiteral("-"));
        EXPECT_FALSE(dialog.Apply_Btn->isEnabled());
        dialog.RequestApply();
        Sim.ClearWriteTrace();
        dialog.Tick();
        EXPECT_TRUE(Sim.WriteTrace().isEmpty());
        TypeInto(dialog.Scale_Edit, QStringLiteral("2,5"));
        EXPECT_TRUE(dialog.Apply_Btn->isEnabled());
        dialog.RequestApply();
        dialog.Tick();
        EXPECT_FALSE(dialog.Apply_Btn->isEnabled());
        EXPECT_EQ(Trace(), QStringList{QStringLiteral("3940/27")});
        EXPECT_EQ(Sim.Memory(3940, 27), QByteArray::fromHex("00002040") +
                                            QByteArray::fromHex("000080BF") +
                                            QByteArray("Oil_P\0\0\0\0\0bar\0\0\0\0\0\0", 19));
        // The enlarged value comes and goes with the magnify button.
        dialog.ZoomLiveData_Btn->setChecked(true);
        ASSERT_NE(dialog.Zoom(), nullptr);
        dialog.ZoomLiveData_Btn->setChecked(false);
        EXPECT_EQ(dialog.Zoom(), nullptr);
        // Unsaved changes ask before the dialog goes; Cancel keeps it.
        TypeInto(dialog.Units_Edit, QStringLiteral("psi"));
        Notes.Answers = {TAnswer::Cancel};
        dialog.RequestClose();
        dialog.Tick();
        EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Question).size(), 1);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(Sim.Memory(3940 + 18, 3), QByteArray("bar"));
    };
    window->findChild<QPushButton *>(QStringLiteral("IntADName1_Btn"))->click();
    EXPECT_TRUE(ran);
    EXPECT_EQ(NameButton(window, 1), QStringLiteral("Oil_P"));
    EXPECT_EQ(window->IntADNames().first(), QStringLiteral("Oil_P"));
}

// A name is the user's text: one holding "&" shows it on its button, whether it was read from
// the logger, written by a configuration file or typed in the input's dialog.
TEST_F(DX3SetupWindowTest, AnInputsNameHoldingAnAmpersandShowsItOnItsButton)
{
    const QByteArray numbers = QByteArray::fromHex("0000C03F") + QByteArray::fromHex("000080BF");
    Sim.SetMemory(3940, numbers + QByteArray("P&L\0\0\0\0\0\0\0bar\0\0\0\0\0\0", 19));
    TDAXO3Setup_Form *window = OpenDX3();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(NameButton(window, 1), QStringLiteral("P&L"));
    ASSERT_TRUE(Host.InternalInputNamed);
    Host.InternalInputNamed(1, QStringLiteral("R&D"));
    EXPECT_EQ(NameButton(window, 2), QStringLiteral("R&D"));

    window->RunChannelDialog = [&](TIntADSetup &dialog) {
        TypeInto(dialog.Name_Edit, QStringLiteral("Oil&Gas"));
        dialog.RequestApply();
        dialog.Tick();
        dialog.RequestClose();
        dialog.Tick();
    };
    window->findChild<QPushButton *>(QStringLiteral("IntADName1_Btn"))->click();
    EXPECT_EQ(Sim.Memory(3948, 10), QByteArray("Oil&Gas\0\0\0", 10));
    EXPECT_EQ(NameButton(window, 1), QStringLiteral("Oil&Gas"));
    EXPECT_EQ(window->IntADNames().first(), QStringLiteral("Oil&Gas"));
}

// A configuration file that renames an input in the logger's memory tells the open window,
// whose grid and log conditions then offer the input by its new name.
TEST_F(DX3SetupWindowTest, AnInputRenamedByAConfigurationFileShowsItsNewName)
{
    TDAXO3Setup_Form *window = OpenDX3();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Host.InternalInputNamed);
    Host.InternalInputNamed(0, QStringLiteral("OILT"));
    EXPECT_EQ(NameButton(window, 1), QStringLiteral("OILT"));
    EXPECT_EQ(NameButton(window, 2), QStringLiteral("Throttle"));
    EXPECT_EQ(window->IntADNames().first(), QStringLiteral("OILT"));
    window->LoggingFrame()->Choose(2);
    window->LoggingFrame()->LogOptions_Btn->click();
    TDX3LogOptions *options = TDX3LogOptions::Current();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->ChannelBox(1)->itemText(12), QStringLiteral("OILT"));
    delete options;
}
} // namespace

namespace
{
// The poll keeps the enlarged value only while its window is the active one: closed from its
// own Close, the magnify button comes back up, so one press shows it again.
TEST_F(DX3SetupWindowTest, TheMagnifyButtonSpringsBackWhenTheZoomWindowIsClosed)
{
    Sim.SetMemory(3940, QByteArray::fromHex("0000C03F") + QByteArray::fromHex("000080BF") +
                            QByteArray("Brake\0\0\0\0\0bar\0\0\0\0\0\0", 19));
    Sim.Setup().InternalADValues = {3.25f, 0, 0, 0};
    TDAXO3Setup_Form *window = OpenDX3();
    ASSERT_NE(window, nullptr);
    bool ran = false;
    window->RunChannelDialog = [&](TIntADSetup &dialog) {
        ran = true;
        const QString hint = dialog.ZoomLiveData_Btn->toolTip();
        EXPECT_FALSE(hint.isEmpty());
        dialog.show();
        dialog.ZoomLiveData_Btn->click();
        ASSERT_NE(dialog.Zoom(), nullptr);
        EXPECT_TRUE(dialog.Zoom()->isVisible());
        EXPECT_TRUE(dialog.ZoomLiveData_Btn->toolTip().isEmpty()) << "no hint while pressed";
        dialog.Tick();
        EXPECT_TRUE(dialog.ZoomLiveData_Btn->isChecked()) << "kept while the zoom is active";

        dialog.Zoom()->Close_Btn->trigger();
        dialog.activateWindow();
        dialog.Tick();
        EXPECT_FALSE(dialog.ZoomLiveData_Btn->isChecked());
        EXPECT_EQ(dialog.ZoomLiveData_Btn->toolTip(), hint);
        dialog.ZoomLiveData_Btn->click();
        ASSERT_NE(dialog.Zoom(), nullptr);
        EXPECT_TRUE(dialog.Zoom()->isVisible());
    };
    window->findChild<QPushButton *>(QStringLiteral("IntADName1_Btn"))->click();
    EXPECT_TRUE(ran);
}
} // namespace

namespace
{
// Escape is the dialog's close box: changes not applied are dropped only after the question.
TEST_F(DX3SetupWindowTest, EscapeInAnInputsDialogAsksBeforeDroppingChanges)
{
    Sim.SetMemory(3940, QByteArray::fromHex("0000C03F") + QByteArray::fromHex("000080BF") +
                            QByteArray("Brake\0\0\0\0\0bar\0\0\0\0\0\0", 19));
    TDAXO3Setup_Form *window = OpenDX3();
    ASSERT_NE(window, nullptr);
    bool ran = false;
    window->RunChannelDialog = [&](TIntADSetup &dialog) {
        ran = true;
        Notes.Notices.clear();
        dialog.show();
        TypeInto(dialog.Units_Edit, QStringLiteral("psi"));
        auto escape = [&dialog] {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&dialog, &key);
            dialog.Tick();
        };
        Notes.Answers = {TAnswer::Cancel};
        escape();
        EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Question).size(), 1);
        EXPECT_TRUE(dialog.isVisible()) << "Cancel keeps the dialog and what was typed";
        EXPECT_EQ(dialog.Units_Edit->text(), QStringLiteral("psi"));

        Notes.Answers = {TAnswer::Ok};
        escape();
        EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Question).size(), 2);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(Sim.Memory(3940 + 18, 3), QByteArray("bar"));
    };
    window->findChild<QPushButton *>(QStringLiteral("IntADName1_Btn"))->click();
    EXPECT_TRUE(ran);
}

// A scale or offset that does not read keeps Apply off, yet the rename typed beside it is
// still an edit: Close and Escape ask before dropping it. An erased record (all 0xFF, so a
// scale of "nan") is the case where every rename is in this state.
TEST_F(DX3SetupWindowTest, ClosingAnInputsDialogAsksWhileANumberDoesNotRead)
{
    const QByteArray brake = QByteArray::fromHex("0000C03F") + QByteArray::fromHex("000080BF") +
                             QByteArray("Brake\0\0\0\0\0bar\0\0\0\0\0\0", 19);
    struct TCase {
        const char *What;
        QByteArray Record;
        QLineEdit *TIntADSetup::*Number; // retyped after the rename; null: left as read
        const char *NumberText;
    };
    const TCase cases[] = {
        {"offset cleared", brake, &TIntADSetup::Offset_Edit, ""},
        {"scale a lone minus", brake, &TIntADSetup::Scale_Edit, "-"},
        {"erased record", QByteArray(27, char(0xFF)), nullptr, ""},
    };
    TDAXO3Setup_Form *window = OpenDX3();
    ASSERT_NE(window, nullptr);
    for (const TCase &c : cases) {
        for (const bool escape : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1, %2")
                             .arg(QLatin1String(c.What),
                                  escape ? QStringLiteral("Escape") : QStringLiteral("Close"))
                             .toStdString());
            Sim.SetMemory(3940, c.Record);
            bool ran = false;
            window->RunChannelDialog = [&](TIntADSetup &dialog) {
                ran = true;
                Notes.Notices.clear();
                dialog.show();
                TypeInto(dialog.Name_Edit, QStringLiteral("Oil"));
                if (c.Number)
                    TypeInto(dialog.*c.Number, QLatin1String(c.NumberText));
                EXPECT_FALSE(dialog.Apply_Btn->isEnabled());
                auto close = [&] {
                    if (escape) {
                        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                        QCoreApplication::sendEvent(&dialog, &key);
                    } else {
                        dialog.Cancel_Btn->click();
                    }
                    dialog.Tick();
                };
                Notes.Answers = {TAnswer::Cancel};
                close();
                EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Question).size(), 1);
                EXPECT_TRUE(dialog.isVisible());
                EXPECT_EQ(dialog.Name_Edit->text(), QStringLiteral("Oil"));

                Notes.Answers = {TAnswer::Ok};
                close();
                EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Question).size(), 2);
                EXPECT_FALSE(dialog.isVisible());
            };
            window->findChild<QPushButton *>(QStringLiteral("IntADName1_Btn"))->click();
            EXPECT_TRUE(ran);
            EXPECT_EQ(Sim.Memory(3940, 27), c.Record);
        }
    }
}
} // namespace

namespace
{
// Name and units are bytes in the logger: a character they cannot hold is refused as it is
// typed, so the dialog, the grid and the logger all show the same text; Latin-1 ones such as
// the degree sign are kept. Parentheses and braces are refused too: a saved configuration
// carries the texts in parentheses and could not give back one holding them.
TEST_F(DX3SetupWindowTest, AnInputsNameAndUnitsTakeOnlyWhatTheLoggerCanStore)
{
    const QByteArray numbers = QByteArray::fromHex("0000C03F") + QByteArray::fromHex("000080BF");
    struct TCase {
        QLineEdit *TIntADSetup::*Field;
        const char *Typed; // UTF-8
        const char *Shown;
        QByteArray Name, Units; // the bytes written
    };
    const TCase cases[] = {
        {&TIntADSetup::Name_Edit, "Δp", "p", QByteArray("p\0\0\0\0\0\0\0\0\0", 10),
         QByteArray("bar\0\0\0\0\0\0", 9)},
        {&TIntADSetup::Units_Edit, "kΩ", "k", QByteArray("Brake\0\0\0\0\0", 10),
         QByteArray("k\0\0\0\0\0\0\0\0", 9)},
        {&TIntADSetup::Units_Edit, "°C", "°C", QByteArray("Brake\0\0\0\0\0", 10),
         QByteArray("\xB0"
                    "C\0\0\0\0\0\0\0",
                    9)},
        {&TIntADSetup::Name_Edit, "Oil(P)", "OilP", QByteArray("OilP\0\0\0\0\0\0", 10),
         QByteArray("bar\0\0\0\0\0\0", 9)},
        {&TIntADSetup::Units_Edit, "{mm}", "mm", QByteArray("Brake\0\0\0\0\0", 10),
         QByteArray("mm\0\0\0\0\0\0\0", 9)},
    };
    TDAXO3Setup_Form *window = OpenDX3();
    ASSERT_NE(window, nullptr);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Typed);
        Sim.SetMemory(3940, numbers + QByteArray("Brake\0\0\0\0\0bar\0\0\0\0\0\0", 19));
        window->RunChannelDialog = [&](TIntADSetup &dialog) {
            QLineEdit *field = dialog.*c.Field;
            field->selectAll();
            for (const QChar ch : QString::fromUtf8(c.Typed)) {
                QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
                QCoreApplication::sendEvent(field, &key);
            }
            EXPECT_EQ(field->text(), QString::fromUtf8(c.Shown));
            ASSERT_TRUE(dialog.Apply_Btn->isEnabled());
            dialog.RequestApply();
            dialog.Tick();
            EXPECT_EQ(Sim.Memory(3940, 27), numbers + c.Name + c.Units);
            dialog.RequestClose();
            dialog.Tick();
        };
        window->findChild<QPushButton *>(QStringLiteral("IntADName1_Btn"))->click();
        const QString name = QString::fromLatin1(c.Name.constData());
        EXPECT_EQ(NameButton(window, 1), name);
        EXPECT_EQ(window->IntADNames().first(), name);
    }
}

// A name the logger already holds with parentheses stays editable: only a parenthesis or brace
// typed anew is refused.
TEST_F(DX3SetupWindowTest, AnInputsNameHoldingParenthesesCanStillBeEdited)
{
    const QByteArray numbers = QByteArray::fromHex("0000803F") + QByteArray(4, '\0');
    Sim.SetMemory(3940, numbers + QByteArray("Brk(F)\0\0\0\0bar\0\0\0\0\0\0", 19));
    TDAXO3Setup_Form *window = OpenDX3();
    ASSERT_NE(window, nullptr);
    bool ran = false;
    window->RunChannelDialog = [&](TIntADSetup &dialog) {
        ran = true;
        QLineEdit *field = dialog.Name_Edit;
        field->setCursorPosition(5);
        auto press = [field](int key, const QString &text) {
            QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
            QCoreApplication::sendEvent(field, &event);
        };
        press(Qt::Key_Backspace, QString());
        for (const QChar ch : QStringLiteral("R{)"))
            press(0, QString(ch));
        EXPECT_EQ(field->text(), QStringLiteral("Brk(R)"));
        dialog.RequestApply();
        dialog.Tick();
        EXPECT_EQ(Sim.Memory(3940, 27), numbers + QByteArray("Brk(R)\0\0\0\0bar\0\0\0\0\0\0", 19));
        dialog.RequestClose();
        dialog.Tick();
    };
    window->findChild<QPushButton *>(QStringLiteral("IntADName1_Btn"))->click();
    EXPECT_TRUE(ran);
}
} // namespace

namespace
{
// A rename writes the whole record: the scale and offset the user did not touch go back bit
// for bit, and their texts read back to the same singles.
TEST_F(DX3SetupWindowTest, RenamingAnInputKeepsItsScaleAndOffsetExactly)
{
    auto singles = [](float a, float b) {
        QByteArray bytes(8, '\0');
        std::memcpy(bytes.data(), &a, 4);
        std::memcpy(bytes.data() + 4, &b, 4);
        return bytes;
    };
    const QByteArray stored = singles(1234.5678f, -100000.5f);
    Sim.SetMemory(3940, stored + QByteArray("Brake\0\0\0\0\0bar\0\0\0\0\0\0", 19));
    TDAXO3Setup_Form *window = OpenDX3();
    ASSERT_NE(window, nullptr);
    bool ran = false;
    window->RunChannelDialog = [&](TIntADSetup &dialog) {
        ran = true;
        // 1234.5677 is the nearer of the two shortest texts of 1234.5677490234375.
        EXPECT_EQ(dialog.Scale_Edit->text(), QStringLiteral("1234.5677"));
        EXPECT_EQ(dialog.Offset_Edit->text(), QStringLiteral("-100000.5"));
        TypeInto(dialog.Name_Edit, QStringLiteral("Oil"));
        dialog.RequestApply();
        dialog.Tick();
        EXPECT_EQ(Sim.Memory(3940, 8), stored);
        EXPECT_EQ(Sim.Memory(3940 + 8, 3), QByteArray("Oil"));

        // An edited value is still what is written, beside the untouched one.
        TypeInto(dialog.Offset_Edit, QStringLiteral("-2.25"));
        dialog.RequestApply();
        dialog.Tick();
        EXPECT_EQ(Sim.Memory(3940, 8), singles(1234.5678f, -2.25f));
        // Everything typed is written, so Close has nothing to ask about.
        const qsizetype asked = Notes.Texts(TRecordingNotifier::TKind::Question).size();
        dialog.show();
        dialog.RequestClose();
        dialog.Tick();
        EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Question).size(), asked);
        EXPECT_FALSE(dialog.isVisible());
    };
    window->findChild<QPushButton *>(QStringLiteral("IntADName1_Btn"))->click();
    EXPECT_TRUE(ran);
}
} // namespace

namespace
{
// The ZOZ-UD shares the window: no channels or logging of its own, its two antennas' facts on
// the information page, and the pitch items only on firmware that has them.
TEST_F(DX3SetupWindowTest, TheDualAntennaLoggerOpensOnItsInfoPage)
{
    auto single = [](float value) {
        QByteArray bytes(4, '\0');
        std::memcpy(bytes.data(), &value, 4);
        return bytes;
    };
    const struct {
        const char *Firmware;
        bool Pitch;
    } cases[] = {{"ZOZ-UD V01.01 B0187", false}, {"ZOZ-UD V01.01 B0188", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Firmware);
        if (TDAXOSetupBase *open = OpenSetupWindow())
            delete open;
        TSimPersonality logger = TSimPersonality::ForFamily(9);
        logger.Firmware = c.Firmware;
        Sim.ApplyPersonality(logger);
        Sim.SetMemory(203, single(1.5f));
        Sim.SetMemory(1340, single(0.75f));
        Sim.SetMemory(1348, QByteArray(1, char(1)));
        Sim.SetMemory(1349, single(2.0f) + single(3.0f) + QByteArray(1, char(255)));
        Sim.SetMemory(211, single(-0.5f));
        MakeSetup();
        TDAXO3Setup_Form *window = OpenDX3();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("ZOZ-UD Set-up"));
        EXPECT_FALSE(Find<QAction>(window, "channels_Item")->isVisible());
        EXPECT_TRUE(Find<QAction>(window, "Info_Item")->isChecked());
        EXPECT_EQ(Setup->Info.FSetupTabInfo.FCAN.FBusSwitch, 255);
        EXPECT_TRUE(Find<QWidget>(window, "GroupBox2")->isHidden());
        EXPECT_FALSE(Find<QWidget>(window, "GroupBox3")->isHidden());
        EXPECT_TRUE(Find<QWidget>(window, "TimeDate_Frame1")->isHidden());
        EXPECT_EQ(Find<QLabel>(window, "HeadingOffset_Label")->text(),
                  QStringLiteral("Slip Offset 1.50 degrees"));
        EXPECT_TRUE(Find<QLabel>(window, "Seperation_Label")->text().contains(QStringLiteral("0.75")));
        EXPECT_TRUE(Find<QLabel>(window, "SlipSmooth_Label")->text().endsWith(QStringLiteral("3.00")));
        EXPECT_EQ(Find<QLabel>(window, "Level_Label")->text(), QStringLiteral("Level - Yes"));
        EXPECT_EQ(!Find<QLabel>(window, "PitchOffset_Label")->isHidden(), c.Pitch);
        EXPECT_EQ(!Find<QLabel>(window, "Gyro_Label")->isHidden(), c.Pitch);
        if (c.Pitch)
            EXPECT_TRUE(
                Find<QLabel>(window, "PitchOffset_Label")->text().contains(QStringLiteral("-0.50")));
        // Its CAN configuration page is hidden: the bit rate is chosen beside the identifiers.
        auto *baud = Find<QToolButton>(window, "BaudRate_Item");
        ASSERT_NE(baud, nullptr);
        QAction *rate250 = baud->menu()->actions().value(2);
        ASSERT_NE(rate250, nullptr);
        rate250->trigger();
        EXPECT_EQ(Setup->Info.FSetupTabInfo.FCAN.FBaudRate, 2);
        EXPECT_EQ(Find<QComboBox>(window, "BaudRate_ComboBox")->currentIndex(), 2);
        EXPECT_TRUE(rate250->isChecked());
        CloseWith(window);
        EXPECT_TRUE(Setup->Closed());
    }
}
} // namespace

namespace
{
// A receiver that reports RTK in use keeps the log rate off 100 Hz, and RTK is refused while
// 100 Hz is chosen: the two exclude each other.
TEST_F(DX3SetupWindowTest, RTKAndTheHundredHertzRateExcludeEachOther)
{
    Sim.GpsEngine().Script("print,/par/rcv/ver/board", "RE00FJGG100GG board\r\n");
    Sim.GpsEngine().Script("print,/par/dev/ser/b/imode", "RE004jps\r\n");
    Sim.GpsEngine().Script("print,/par/pos/mode/cur", "RE002pd\r\n");
    TDAXO3Setup_Form *window = OpenDX3();
    ASSERT_NE(window, nullptr);
    QComboBox *rate = Find<QComboBox>(window, "LogRate_ComboBox");
    auto choose = [rate](int index) {
        rate->setCurrentIndex(index);
        emit rate->activated(index);
    };
    choose(3);
    EXPECT_TRUE(Notes.Notices.isEmpty());
    choose(0);
    EXPECT_EQ(rate->currentIndex(), 3) << "the previous rate comes back";
    EXPECT_EQ(Setup->Info.FSetupTabInfo.FLog.FLogRate, 3);
    ASSERT_EQ(Notes.Notices.size(), 1);
    EXPECT_TRUE(Notes.Notices.first().Text.startsWith(
        QStringLiteral("In order to set Log Rate to 100 Hz you need to disable RTK mode")));

    // Without RTK in use 100 Hz is taken, and then the RTK item refuses and sends nothing.
    Sim.GpsEngine().Script("print,/par/pos/mode/cur", "RE002sp\r\n");
    choose(0);
    EXPECT_EQ(rate->currentIndex(), 0);
    Sim.GpsEngine().ClearReceived();
    Notes.Notices.clear();
    Find<QAction>(window, "DX3_RTK")->trigger();
    EXPECT_TRUE(Sim.GpsEngine().Received().isEmpty());
    ASSERT_EQ(Notes.Notices.size(), 1);
    EXPECT_TRUE(Notes.Notices.first().Text.startsWith(
        QStringLiteral("In order to enable RTK mode Log Rate must be 50 Hz or less")));
}
} // namespace

namespace
{
// The advanced conditions offer the logged module channels after the logger's own.
TEST_F(DX3SetupWindowTest, AdvancedConditionsListTheLoggedModuleChannels)
{
    SetCANMasks(1, 1);
    MakeSetup();
    TDAXO3Setup_Form *window = OpenDX3();
    ASSERT_NE(window, nullptr);
    QString logged;
    for (int slot = 1; slot <= TDAXO_Info::ModuleSlots && logged.isEmpty(); ++slot) {
        const auto &grid = Setup->Modules().Grids[size_t(slot - 1)];
        for (size_t row = 0; row < grid.size() && logged.isEmpty(); ++row)
            if (grid[row].Log)
                logged = Setup->Info.Module(slot)->FChannels[row].Name();
    }
    ASSERT_FALSE(logged.isEmpty());
    window->LoggingFrame()->Choose(2);
    window->LoggingFrame()->LogOptions_Btn->click();
    TDX3LogOptions *options = TDX3LogOptions::Current();
    ASSERT_NE(options, nullptr);
    QComboBox *channels = options->ChannelBox(1);
    ASSERT_NE(channels, nullptr);
    EXPECT_EQ(channels->itemText(12), QStringLiteral("Brake"));
    EXPECT_EQ(channels->itemText(channels->count() - 1), logged);
    delete options;
}

// The conditions edited in their window are the log mode the logger will have: the model's
// mode follows them when the window closes, as a read of the logger would give it.
TEST_F(DX3SetupWindowTest, ConditionsEditedInTheirWindowGiveTheLogMode)
{
    TDAXO3Setup_Form *window = OpenDX3();
    ASSERT_NE(window, nullptr);
    const TSetupLog &log = Setup->Info.FSetupTabInfo.FLog;
    ASSERT_EQ(log.FLogMode, 0) << "the logger logs only when moving";
    window->LoggingFrame()->Choose(2);
    const struct {
        const char *Name;
        std::function<void(TDX3LogOptions *)> Edit;
        int Mode;
    } cases[] = {
        {"the moving condition cleared", [](TDX3LogOptions *o) { o->SetUsed(1, false); }, 1},
        {"a height condition added",
         [](TDX3LogOptions *o) {
             o->SetUsed(2, true);
             emit o->ChannelBox(2)->activated(LogConditions::HeightChannel);
             emit o->ComparisonBox(2)->activated(1);
             o->SetValueText(2, QStringLiteral("250"));
         },
         2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        window->LoggingFrame()->LogOptions_Btn->click();
        QPointer<TDX3LogOptions> options = TDX3LogOptions::Current();
        ASSERT_FALSE(options.isNull());
        c.Edit(options);
        EXPECT_TRUE(options->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(options.isNull());
        EXPECT_EQ(log.FLogMode, c.Mode);
    }
    CloseWith(window);
}
} // namespace

namespace
{
// Firmware before revision 31 has no 5 Hz serial output: its window offers 20, 50 and 100 Hz,
// and on both sides of 31 each radio shows the rate the logger holds and writes the rate it
// names. The DX3SS shares the group (on its hidden logging page) and the counting.
TEST_F(DX3SetupWindowTest, SerialOutputRateFollowsTheFirmwaresCounting)
{
    const QStringList all{QStringLiteral("5 Hz"), QStringLiteral("20 Hz"), QStringLiteral("50 Hz"),
                          QStringLiteral("100 Hz")};
    const QStringList from20 = all.mid(1);
    const struct {
        const char *Firmware;
        uint8_t Revision;
        uint8_t Held;       // the code at 240 when the window opens
        const char *Shown;  // the radio ticked on opening ("" none)
        const char *Picked; // the radio the user clicks (nullptr none)
        uint8_t Written;    // the code at 240 after the close
    } cases[] = {
        {"DAXO3 V02.40 B0412", 31, 0x89, "5 Hz", "20 Hz", 0x81},
        {"DAXO3 V02.40 B0412", 31, 0x81, "20 Hz", "100 Hz", 0x83},
        {"DAXO3 V02.40 B0412", 31, 0x85, "50 Hz", "5 Hz", 0x89},
        {"DAXO3 V02.40 B0412", 31, 0x83, "100 Hz", "50 Hz", 0x85},
        {"DAXO3 V02.40 B0412", 30, 0x81, "20 Hz", "100 Hz", 0x83},
        {"DAXO3 V02.40 B0412", 30, 0x85, "50 Hz", "20 Hz", 0x81},
        {"DAXO3 V02.40 B0412", 30, 0x83, "100 Hz", "50 Hz", 0x85},
        // A 5 Hz code it cannot offer ticks nothing and goes back as it came.
        {"DAXO3 V02.40 B0412", 30, 0x89, "", nullptr, 0x89},
        {"DAXO3 V02.40 B0412", 30, 0x89, "", "20 Hz", 0x81},
        {"DAXO3 V02.10 DX3SS", 31, 0x89, "5 Hz", "100 Hz", 0x83},
        {"DAXO3 V02.10 DX3SS", 31, 0x83, "100 Hz", "20 Hz", 0x81},
        {"DAXO3 V02.10 DX3SS", 30, 0x81, "20 Hz", "50 Hz", 0x85},
        {"DAXO3 V02.10 DX3SS", 30, 0x85, "50 Hz", "100 Hz", 0x83},
        {"DAXO3 V02.10 DX3SS", 30, 0x83, "100 Hz", "20 Hz", 0x81},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 revision %2 holding 0x%3 clicking %4")
                         .arg(QLatin1String(c.Firmware))
                         .arg(c.Revision)
                         .arg(c.Held, 2, 16, QLatin1Char('0'))
                         .arg(QLatin1String(c.Picked ? c.Picked : "nothing"))
                         .toStdString());
        if (TDAXOSetupBase *open = OpenSetupWindow())
            delete open;
        TSimPersonality logger = TSimPersonality::ForFamily(1);
        logger.Firmware = c.Firmware;
        logger.FirmwareRevision = c.Revision;
        Sim.ApplyPersonality(logger);
        Sim.SetMemory(240, QByteArray(1, char(c.Held)));
        MakeSetup();
        TDAXO3Setup_Form *window = OpenDX3();
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(Find<QWidget>(window, "SerialOP_GroupBox")->isHidden());
        QStringList offered;
        QString shown;
        QRadioButton *picked = nullptr;
        for (int i = 1; i <= 4; ++i) {
            auto *radio = window->findChild<QRadioButton *>(QStringLiteral("SerialOP%1_Radio").arg(i));
            ASSERT_NE(radio, nullptr);
            if (radio->isHidden())
                continue;
            offered << radio->text();
            if (radio->isChecked())
                shown += radio->text();
            if (c.Picked && radio->text() == QLatin1String(c.Picked))
                picked = radio;
        }
        EXPECT_EQ(offered.join(QLatin1Char('/')).toStdString(),
                  (c.Revision >= 31 ? all : from20).join(QLatin1Char('/')).toStdString());
        EXPECT_EQ(shown.toStdString(), c.Shown);
        if (c.Picked) {
            ASSERT_NE(picked, nullptr);
            picked->click();
        }
        CloseWith(window);
        EXPECT_TRUE(Setup->Closed());
        EXPECT_EQ(uint8_t(Sim.Memory(240, 1).at(0)), c.Written);
    }
}
} // namespace

namespace
{
// The DX3's own "Output Configure" item reaches whatever output dialog opener is installed.
TEST_F(DX3SetupWindowTest, OutputConfigureItemReachesTheInstalledOpener)
{
    const auto before = OutputConfigurationOpener();
    TDAXOSetupBase *opened = nullptr;
    SetOutputConfigurationOpener([&opened](TDAXOSetupBase &window) { opened = &window; });
    TDAXO3Setup_Form *window = OpenDX3();
    ASSERT_NE(window, nullptr);
    QAction *item = Find<QAction>(window, "DX3OPConfig_Item");
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_EQ(opened, window);
    SetOutputConfigurationOpener(before);
}
} // namespace

namespace
{
// In every language the DX3 window shows its whole navigator (no item behind the toolbar's
// ">>" overflow, "Close Set-Up" least of all) and every label and button's text whole.
TEST_F(DX3SetupWindowTest, EveryLanguageFitsTheWindowWhole)
{
    for (int language : {LanguageEnglish, LanguageFrench, LanguageGerman, LanguageItalian}) {
        SCOPED_TRACE(language);
        SetLanguage(language);
        MakeSetup();
        TDAXO3Setup_Form *window = OpenDX3();
        ASSERT_NE(window, nullptr);
        window->show();
        QCoreApplication::processEvents();
        if (!qEnvironmentVariableIsEmpty("DAXO_SHOTS"))
            window->grab().save(qEnvironmentVariable("DAXO_SHOTS") +
                                QStringLiteral("/dx3-%1.png").arg(language));
        for (QToolBar *bar : window->findChildren<QToolBar *>()) {
            if (!bar->isVisible())
                continue;
            for (QToolButton *b : bar->findChildren<QToolButton *>())
                if (b->objectName() == QLatin1String("qt_toolbarext_button"))
                    EXPECT_FALSE(b->isVisible()) << bar->objectName().toStdString() << " overflows";
            for (QAction *a : bar->actions())
                if (a->isVisible() && !a->isSeparator())
                    EXPECT_TRUE(bar->widgetForAction(a) && bar->widgetForAction(a)->isVisible())
                        << a->text().toStdString() << " behind the overflow";
        }
        for (QWidget *w : window->findChildren<QWidget *>()) {
            if (!w->isVisible())
                continue;
            auto *label = qobject_cast<QLabel *>(w);
            auto *button = qobject_cast<QAbstractButton *>(w);
            if ((!label || label->wordWrap() || label->text().isEmpty()) &&
                (!button || button->text().isEmpty() || qobject_cast<QToolButton *>(w)))
                continue;
            const QString text = label ? label->text() : button->text();
            EXPECT_GE(w->width(), w->minimumSizeHint().width())
                << w->objectName().toStdString() << " \"" << text.toStdString() << "\" is cut";
        }
        CloseWith(window);
    }
    SetLanguage(LanguageEnglish);
}

// The window reads the firmware from its information page: old firmware is named, the DX3SS
// becomes family 2, and the groups and boxes of the newer versions appear with them.
TEST_F(DX3SetupWindowTest, FirmwareDecidesTheGroupsBoxesAndOldFirmwareMessage)
{
    const struct {
        const char *Firmware;
        bool Old, Serial, Optimisation, Kalman, Extended, SpeedQuality;
    } cases[] = {
        {"DAXO3 V01.01 Build0001", true, false, false, false, false, false},
        {"DAXO3 V01.05 Build0001", true, true, false, false, false, false},
        {"DAXO3 V01.09 Build0001", true, true, true, true, true, false},
        {"DAXO3 V02.03 Build0001", false, true, true, true, true, true},
        {"DAXO3 V02.10 DX3SS", false, true, true, true, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Firmware);
        if (TDAXOSetupBase *open = OpenSetupWindow())
            delete open;
        TSimPersonality logger = TSimPersonality::ForFamily(1);
        logger.Firmware = c.Firmware;
        Sim.ApplyPersonality(logger);
        MakeSetup();
        Notes.Notices.clear();
        TDAXO3Setup_Form *window = OpenDX3();
        ASSERT_NE(window, nullptr);
        const QStringList infos = Texts(TRecordingNotifier::TKind::Info);
        EXPECT_EQ(infos
                      .filter(QStringLiteral("The firmware in module DAXO III - 012345 is out of "
                                             "date.\r\nPlease check Halvern website"))
                      .size(),
                  c.Old ? 1 : 0)
            << infos.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(!Find<QWidget>(window, "SerialOP_GroupBox")->isHidden(), c.Serial);
        EXPECT_EQ(!Find<QWidget>(window, "GPSOptimisation_RadioGroup")->isHidden(), c.Optimisation);
        EXPECT_EQ(!Find<QWidget>(window, "KalmanFilter_GroupBox")->isHidden(), c.Kalman);
        EXPECT_EQ(!Find<QWidget>(window, "XTD1_CheckBox")->isHidden(), c.Extended);
        EXPECT_EQ(!Find<QWidget>(window, "XTD6_CheckBox")->isHidden(), c.Extended);
        EXPECT_TRUE(Find<QWidget>(window, "XTD7_CheckBox")->isHidden());
        EXPECT_TRUE(Find<QWidget>(window, "CANTxIdent7_Edit")->isHidden()) << "ZOZ-UD only";
        EXPECT_FALSE(Find<QWidget>(window, "CANTxIdent6_CheckBox")->isHidden());
        EXPECT_EQ(window->SpeedQualityAvailable(), c.SpeedQuality);
        TChannelGridModel *standard = window->StandardModel();
        EXPECT_EQ(standard->rowCount(), 20);
        EXPECT_EQ(standard->data(standard->index(14, 0), Qt::DisplayRole).toString(),
                  c.SpeedQuality ? QStringLiteral("Speed Quality") : QString());
        const bool ss = QByteArray(c.Firmware).contains("DX3SS");
        EXPECT_EQ(Type.LoggerFamily, ss ? 2 : 1);
        if (ss)
            EXPECT_EQ(window->windowTitle(), QStringLiteral("DAXO IIISS Set-up"));
        CloseWith(window);
    }
}

// Only firmware that offers the Kalman group lets its levels lower the CAN limit: older
// firmware keeps the unit's limit, on opening and when a configuration file brings levels.
TEST_F(DX3SetupWindowTest, FirmwareWithoutKalmanGroupKeepsTheUnitsCANLimit)
{
    const struct {
        const char *Firmware;
        const char *Levels; // at 448: position, velocity
        int Limit;          // on opening, and after a file turns the speed level to 1
        int AfterFile;
    } cases[] = {
        {"DAXO3 V01.05 Build0001", "0203", 32, 32},
        {"DAXO3 V01.09 Build0001", "0203", 16, 16},
        {"DAXO3 V01.09 Build0001", "0000", 32, 16},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Firmware) + " " + c.Levels);
        if (TDAXOSetupBase *open = OpenSetupWindow())
            delete open;
        TSimPersonality logger = TSimPersonality::ForFamily(1);
        logger.Firmware = c.Firmware;
        Sim.ApplyPersonality(logger);
        Sim.SetMemory(448, QByteArray::fromHex(c.Levels));
        MakeSetup();
        TDAXO3Setup_Form *window = OpenDX3();
        ASSERT_NE(window, nullptr);
        TDAXO_Info &info = Setup->Info;
        EXPECT_EQ(info.FMaxCANChannels, c.Limit);

        info.FSetupTabInfo.FGPS.SetKalmanVelocityLevel(1);
        Host.RefreshSetupWindow();
        EXPECT_EQ(info.FMaxCANChannels, c.AfterFile);

        info.SetCANLogCount(20);
        Notes.Notices.clear();
        CloseWith(window);
        const bool fits = c.AfterFile == 32;
        EXPECT_EQ(Setup->Closed(), fits);
        EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Warning).isEmpty(), fits)
            << Notes.Texts(TRecordingNotifier::TKind::Warning).join('|').toStdString();
        if (!Setup->Closed()) {
            info.SetCANLogCount(16);
            CloseWith(window);
            EXPECT_TRUE(Setup->Closed());
        }
    }
}

// The ZOZ-UD's identifiers all take 29 bits and it has a seventh, whatever its version.
TEST_F(DX3SetupWindowTest, TheZOZUDOffersSevenExtendedIdentifiersAndNoSerialOutput)
{
    Sim.ApplyPersonality(TSimPersonality::ForFamily(9));
    MakeSetup();
    TDAXO3Setup_Form *window = OpenDX3();
    ASSERT_NE(window, nullptr);
    for (const char *name :
         {"XTD1_CheckBox", "XTD7_CheckBox", "CANTxIdent7_CheckBox", "CANTxIdent7_Edit"})
        EXPECT_FALSE(Find<QWidget>(window, name)->isHidden()) << name;
    for (const char *name :
         {"SerialOP_GroupBox", "GPSOptimisation_RadioGroup", "KalmanFilter_GroupBox"})
        EXPECT_TRUE(Find<QWidget>(window, name)->isHidden()) << name;
    EXPECT_FALSE(window->SpeedQualityAvailable());
    EXPECT_TRUE(Texts(TRecordingNotifier::TKind::Info).filter(QStringLiteral("ZOZ-UD")).isEmpty());
    CloseWith(window);
}

// Bit 22 (the RMS position error) is logged only by builds from 02.09.0007: an older build's
// bit leaves the model, a newer build shows its row and, in engineering mode, writes it back.
TEST_F(DX3SetupWindowTest, TheRMSErrorBitFollowsTheFirmwareBuild)
{
    const bool ownModel = GlobalVariables == nullptr;
    if (ownModel) {
        TGlobalVariablesSetup model;
        model.CPUMeasureMilliseconds = 0;
        CreateGlobalVariables(model);
    }
    // Engineering mode: the window reads the program's flag, the set-up engine is handed it.
    GlobalVariables->VersionInfo.DesignFlag = 1;
    Host.Engineering = true;
    const struct {
        const char *Firmware;
        bool Kept;
    } cases[] = {{"DAXO3 V02.09 Build0006", false}, {"DAXO3 V02.09 Build0007", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Firmware);
        if (TDAXOSetupBase *open = OpenSetupWindow())
            delete open;
        TSimPersonality logger = TSimPersonality::ForFamily(1);
        logger.Firmware = c.Firmware;
        Sim.ApplyPersonality(logger);
        Sim.SetMemory(66, Le32((1u << 0) | (1u << 22)));
        MakeSetup();
        TDAXO3Setup_Form *window = OpenDX3();
        ASSERT_NE(window, nullptr);
        const TDAXO_Info &info = Setup->Info;
        EXPECT_EQ(info.FLogOptions.FNewFirmware, c.Kept ? 1 : 0);
        EXPECT_EQ((info.FLogChannels >> 22) & 1u, c.Kept ? 1u : 0u);
        TChannelGridModel *standard = window->StandardModel();
        EXPECT_EQ(standard->data(standard->index(16, 0), Qt::DisplayRole).toString(),
                  c.Kept ? QStringLiteral("RMS Error Position") : QString());
        EXPECT_EQ(standard->data(standard->index(16, 3), Qt::CheckStateRole),
                  c.Kept ? QVariant(Qt::Checked) : QVariant());
        // The engineering row sits below the receiver's rows.
        EXPECT_EQ(standard->data(standard->index(17, 0), Qt::DisplayRole).toString(),
                  QStringLiteral("CF Buffer"));
        CloseWith(window);
        EXPECT_EQ((uint8_t(Sim.Memory(66, 4).at(2)) >> 6) & 1, c.Kept ? 1 : 0);
    }
    GlobalVariables->VersionInfo.DesignFlag = 0;
    Host.Engineering = false;
    if (ownModel)
        DestroyGlobalVariables();
}

// The seven enable boxes are the bits of the CAN bus mode byte on this family.
TEST_F(DX3SetupWindowTest, TransmitEnableBoxesSetTheirBitsOfTheBusModeByte)
{
    Sim.SetMemory(177, QByteArray(1, char(0x05))); // identifiers 1 and 3
    MakeSetup();
    TDAXO3Setup_Form *window = OpenDX3();
    ASSERT_NE(window, nullptr);
    QCheckBox *first = Find<QCheckBox>(window, "CANTxIdent1_CheckBox");
    QCheckBox *second = Find<QCheckBox>(window, "CANTxIdent2_CheckBox");
    EXPECT_FALSE(first->isHidden());
    EXPECT_TRUE(first->isChecked());
    EXPECT_FALSE(second->isChecked());
    EXPECT_TRUE(Find<QCheckBox>(window, "CANTxIdent3_CheckBox")->isChecked());
    EXPECT_TRUE(Find<QWidget>(window, "CANTxIdent1_Label")->isHidden());

    first->click();
    second->click();
    Find<QCheckBox>(window, "CANTxIdent6_CheckBox")->click();
    EXPECT_EQ(Setup->Info.FSetupTabInfo.FCAN.FBusMode, 0x26);
    Sim.ClearWriteTrace();
    CloseWith(window);
    EXPECT_TRUE(Trace().contains(QStringLiteral("177/1")));
    EXPECT_EQ(Sim.Memory(177, 1), QByteArray(1, char(0x26)));

    // Read again, the boxes show what the logger now holds.
    MakeSetup();
    window = OpenDX3();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(Find<QCheckBox>(window, "CANTxIdent1_CheckBox")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>(window, "CANTxIdent2_CheckBox")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>(window, "CANTxIdent6_CheckBox")->isChecked());
    CloseWith(window);
}
} // namespace

namespace
{
// The DX3SS and the ZOZ-UD hide their CAN configuration page: the Tx identifiers' own
// "Baud Rate" menu shows the rate read, and the one chosen there reaches the logger's bus
// timing bytes, with the pairs of the logger's family, when the window closes.
TEST_F(DX3SetupWindowTest, TheTxIdentifiersBaudRateMenuWritesTheFamilysBusTiming)
{
    const struct {
        const char *Logger;
        uint8_t Family;
        const char *Firmware; // empty: the family's own
        QByteArray Read;      // bus timing held at 105 before
        int ReadTag;
        QByteArray Written; // after "125 KBit"
    } cases[] = {
        {"DX3SS", 1, "DAXO3 V02.10 DX3SS", QByteArray::fromHex("8132"), 1,
         QByteArray::fromHex("8732")},
        {"ZOZ-UD", 9, "", QByteArray::fromHex("3ACB"), 2, QByteArray::fromHex("3AD7")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Logger);
        if (TDAXOSetupBase *open = OpenSetupWindow())
            delete open;
        TSimPersonality logger = TSimPersonality::ForFamily(c.Family);
        if (*c.Firmware)
            logger.Firmware = c.Firmware;
        Sim.ApplyPersonality(logger);
        Sim.SetMemory(105, c.Read);
        MakeSetup();
        TDAXO3Setup_Form *window = OpenDX3();
        ASSERT_NE(window, nullptr);
        auto *baud = Find<QToolButton>(window, "BaudRate_Item");
        ASSERT_NE(baud, nullptr);
        EXPECT_FALSE(baud->isHidden());
        EXPECT_EQ(baud->parentWidget(), Find<QWidget>(window, "TxIdent_ToolBar"))
            << "beside the Format menu";
        EXPECT_FALSE(Find<QTabWidget>(window, "CAN_PageControl")->isTabVisible(0));
        const QList<QAction *> items = baud->menu()->actions();
        ASSERT_EQ(items.size(), 5);
        EXPECT_EQ(items[c.ReadTag]->data().toInt(), c.ReadTag);
        EXPECT_TRUE(items[c.ReadTag]->isChecked()) << "the rate read";

        Find<QAction>(window, "_125KBit_Item")->trigger();
        EXPECT_EQ(Setup->Info.FSetupTabInfo.FCAN.FBaudRate, 3);
        EXPECT_TRUE(Find<QAction>(window, "_125KBit_Item")->isChecked());
        EXPECT_FALSE(items[c.ReadTag]->isChecked());
        EXPECT_EQ(Find<QComboBox>(window, "BaudRate_ComboBox")->currentIndex(), 3)
            << "the hidden page follows";
        Sim.ClearWriteTrace();
        CloseWith(window);
        EXPECT_TRUE(Setup->Closed());
        EXPECT_TRUE(Trace().contains(QStringLiteral("105/2"))) << Trace().join(' ').toStdString();
        EXPECT_EQ(Sim.Memory(105, 2), c.Written);

        // Read again, the menu ticks what the logger now holds.
        MakeSetup();
        window = OpenDX3();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(Find<QAction>(window, "_125KBit_Item")->isChecked());
        CloseWith(window);
    }
}

// A bus timing of no preset is "Other", which names its rate when the menu opens; choosing
// "Other" asks the calculator, and closing it without a choice keeps the registers.
TEST_F(DX3SetupWindowTest, TheTxMenusOtherNamesItsRateAndKeepsTheRegistersWhenNothingIsChosen)
{
    TSimPersonality logger = TSimPersonality::ForFamily(9);
    Sim.ApplyPersonality(logger);
    Sim.SetMemory(105, QByteArray::fromHex("3BC5")); // no preset of this clock
    MakeSetup();
    TDAXO3Setup_Form *window = OpenDX3();
    ASSERT_NE(window, nullptr);
    const TSetupCAN &can = Setup->Info.FSetupTabInfo.FCAN;
    EXPECT_EQ(can.FBaudRate, 4);
    auto *baud = Find<QToolButton>(window, "BaudRate_Item");
    QAction *other = Find<QAction>(window, "UserBaudRate_Item");
    emit baud->menu()->aboutToShow();
    EXPECT_TRUE(other->isChecked());
    EXPECT_TRUE(other->text().startsWith(QStringLiteral("Other - ")))
        << other->text().toStdString();
    EXPECT_TRUE(other->text().endsWith(QStringLiteral(" KBit")));

    Find<QAction>(window, "_1MBit_Item")->trigger();
    emit baud->menu()->aboutToShow();
    EXPECT_EQ(other->text(), QStringLiteral("Other")) << "not ticked: no rate named";
    EXPECT_EQ(can.FBTR[0], 0x3A);
    EXPECT_EQ(can.FBTR[1], 0xC2);

    bool asked = false;
    QTimer::singleShot(0, [&asked] {
        if (QWidget *calculator = QApplication::activeModalWidget()) {
            asked = true;
            calculator->close();
        }
    });
    other->trigger();
    EXPECT_TRUE(asked) << "the calculator was shown";
    EXPECT_EQ(can.FBaudRate, 4);
    EXPECT_EQ(can.FBTR[0], 0x3A);
    EXPECT_EQ(can.FBTR[1], 0xC2);
    EXPECT_TRUE(other->isChecked());
    CloseWith(window);
}

} // namespace

namespace
{
// A receiver that takes the DX3's own DGPS commands logs its solution type: the row is offered
// and the bit survives the mask write; other receivers' masks lose it.
TEST_F(DX3SetupWindowTest, TheSolutionTypeRowAndBitFollowTheReceiversDGPSMenu)
{
    for (const bool dgps : {false, true}) {
        SCOPED_TRACE(dgps ? "DGPS receiver" : "other receiver");
        if (TDAXOSetupBase *open = OpenSetupWindow())
            delete open;
        Sim.ApplyPersonality(TSimPersonality::ForFamily(1));
        if (dgps)
            Sim.GpsEngine().Script("print,/par/rcv/ver/board", "RE00FJGG100GG board\r\n");
        Sim.SetMemory(66, Le32((1u << 0) | (1u << 23)));
        MakeSetup();
        TDAXO3Setup_Form *window = OpenDX3();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->DX3DGPSMenuVisible(), dgps);
        TChannelGridModel *standard = window->StandardModel();
        EXPECT_EQ(standard->data(standard->index(15, 0), Qt::DisplayRole).toString(),
                  dgps ? QStringLiteral("Solution Type") : QString());
        CloseWith(window);
        EXPECT_EQ((uint8_t(Sim.Memory(66, 4).at(2)) >> 7) & 1, dgps ? 1 : 0);
    }
}
} // namespace
