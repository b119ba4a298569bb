// The DX II set-up window on a whole exchange with the simulated logger: it opens on the set-up
// just read, its pages show the model, what the user changes reaches the logger's memory when
// the window closes (and nothing else does), and a field that does not read stops the write.
#include "SetupWindowFixture.h"

#include "core/model/HardwareTypes.h"
#include "link/FrameBuilders.h"
#include "platform/Progress.h"
#include "setup/CanBitTimingModel.h"
#include "setup/ui/CANBaudRateCalc.h"
#include "setup/ui/ChannelGrid.h"
#include "setup/ui/DAXOIISetup.h"
#include "setup/ui/DAXOLiteSetup.h"
#include "setup/ui/SetupWindows.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include <cstring>

namespace
{

TEST_F(SetupWindowTest, OpensOnTheReadSetUpAndEveryPageShowsTheModel)
{
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(Setup->Closed());
    const TDAXO_Info &info = Setup->Info;
    const TSetupTabInfo &tab = info.FSetupTabInfo;

    EXPECT_EQ(window->windowTitle(), HardwareType(Type.UnitType).Name);
    EXPECT_EQ(Find<QLabel>(window, "DAXOSerial_Label")->text(),
              QStringLiteral("Serial number : 012345"));
    EXPECT_TRUE(Find<QLabel>(window, "DAXORevision_Label")->text().endsWith(QStringLiteral(" 40")));

    // Logging page.
    EXPECT_EQ(tab.FLog.FLogRate, 3);
    EXPECT_EQ(Find<QComboBox>(window, "LogRate_ComboBox")->currentText(), QStringLiteral("2"));
    EXPECT_EQ(Find<QComboBox>(window, "StopLogDelay_ComboBox")->currentIndex(), 2);
    EXPECT_EQ(Find<QCheckBox>(window, "LogOnlyWhenMoving_CheckBox")->isChecked(),
              tab.FLog.FLogMode == 0);

    // CAN page: an external bus shows the Tx identifiers.
    EXPECT_TRUE(Find<QRadioButton>(window, "CANExternal_Radio")->isChecked());
    EXPECT_EQ(Find<QLineEdit>(window, "CANTxIdent1_Edit")->text(), tab.FCAN.FTxIdent[0]);
    EXPECT_EQ(tab.FCAN.FTxIdent[0].toUInt(nullptr, 16), 0x123u);
    EXPECT_EQ(Find<QLineEdit>(window, "CANTxIdent5_Edit")->text(), tab.FCAN.FTxIdent[4]);

    // A preset bit rate sets the controller's timing of this logger.
    QComboBox *baud = Find<QComboBox>(window, "BaudRate_ComboBox");
    EXPECT_EQ(baud->currentIndex(), tab.FCAN.FBaudRate);
    baud->setCurrentIndex(2);
    EXPECT_EQ(tab.FCAN.FBaudRate, 2);
    EXPECT_EQ(tab.FCAN.FBTR, (std::array<uint8_t, 2>{131, 50}));

    // GPS page: the optimisation goes to the engine at once.
    EXPECT_TRUE(Find<QRadioButton>(window, "GPSNormal_Radio")->isChecked());
    Sim.GpsEngine().ClearReceived();
    Find<QRadioButton>(window, "GPSHighDynamics_Radio")->click();
    EXPECT_EQ(tab.FGPS.FOptimisation, 1);
    EXPECT_EQ(Sim.GpsEngine().Received(), QList<QByteArray>{"$PASHS,DAP,0.3"});
    EXPECT_TRUE(Notes.Notices.isEmpty());

    // Channels page: standard rows from the masks, the module's grid from the log slots.
    TChannelGridModel *standard = window->StandardModel();
    ASSERT_NE(standard, nullptr);
    const struct {
        int Row;
        int Column;
        bool Ticked;
    } cells[] = {{1, 3, true}, {5, 3, true}, {8, 3, true}, {2, 3, false},
                 {5, 5, true}, {2, 5, true}, {9, 5, false}};
    for (const auto &c : cells)
        EXPECT_EQ(standard->data(standard->index(c.Row, c.Column), Qt::CheckStateRole),
                  QVariant(c.Ticked ? Qt::Checked : Qt::Unchecked))
            << c.Row << "," << c.Column;
    TChannelGridModel *module = window->ModuleModel(1);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->data(module->index(1, 0), Qt::DisplayRole).toString(),
              QStringLiteral("FQ 1"));
    EXPECT_EQ(module->data(module->index(1, 3), Qt::CheckStateRole), QVariant(Qt::Checked));
    EXPECT_NE(Find<QTableView>(window, "Module1_Grid"), nullptr);
    EXPECT_NE(Find<QTableView>(window, "YawSensor_Grid"), nullptr);

    // The gauge counts the standard and the module channels logged.
    EXPECT_EQ(info.FLogCount, 4);
    EXPECT_EQ(window->Gauge()->value(), 4);
    EXPECT_EQ(Find<QLabel>(window, "ChannelLoading_Label")->text(),
              ChannelLoadingText(4, window->Gauge()->maximum()));
}

// A level the engine never got must not reach the model: a later write or configuration save
// would record it as the engine's. A level that went out is the model's, whatever the engine
// echoed.
TEST_F(SetupWindowTest, AnOptimisationThatNeverWentOutIsReportedAndNotTaken)
{
    const struct {
        const char *What;
        bool PortOpen;
        QByteArray Echo;
        const char *Radio;
        QByteArray Sent;
        bool Error;
        uint8_t Optimisation;
    } cases[] = {
        {"engine takes it", true, {}, "GPSHighDynamics_Radio", "$PASHS,DAP,0.3", false, 1},
        {"engine echoes the command", true, "$PASHS,DAP,0.5", "GPSLowDynamics_Radio",
         "$PASHS,DAP,0.5", true, 2},
        {"port closed", false, {}, "GPSHighDynamics_Radio", {}, true, 0},
    };
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    TSetupGPS &gps = Setup->Info.FSetupTabInfo.FGPS;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        gps.SetOptimisation(0);
        Find<QRadioButton>(window, "GPSNormal_Radio")->setChecked(true);
        Sim.GpsEngine().ClearScript();
        if (!c.Echo.isEmpty())
            Sim.GpsEngine().Script(c.Echo, c.Echo + "\r\n");
        if (!c.PortOpen)
            Port->Close();
        Sim.GpsEngine().ClearReceived();
        Notes.Notices.clear();
        Find<QRadioButton>(window, c.Radio)->click();
        EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Error),
                  c.Error ? QStringList{QStringLiteral(
                                "An error ocurred whilst setting GPS optimisation level")}
                          : QStringList{});
        EXPECT_EQ(gps.FOptimisation, c.Optimisation);
        EXPECT_TRUE(Find<QRadioButton>(window, "GPSNormal_Radio")
                        ->group()
                        ->button(c.Optimisation)
                        ->isChecked())
            << "the group shows the model's level";
        EXPECT_EQ(Sim.GpsEngine().Received(),
                  c.Sent.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{c.Sent});
        EXPECT_TRUE(window->isEnabled());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    ASSERT_TRUE(Port->Open(LinkPath));
}

TEST_F(SetupWindowTest, ChangesReachTheLoggerOnCloseWithOnlyTheExpectedBlocks)
{
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    Sim.ClearWriteTrace();

    Find<QComboBox>(window, "LogRate_ComboBox")->setCurrentIndex(1); // 10 Hz
    Find<QComboBox>(window, "StopLogDelay_ComboBox")->setCurrentIndex(4);
    TypeInto(Find<QLineEdit>(window, "CANTxIdent1_Edit"), QStringLiteral("1A0"));
    TypeInto(Find<QLineEdit>(window, "CANTxIdent2_Edit"), QStringLiteral("FFF")); // above 11 bits
    TChannelGridModel *standard = window->StandardModel();
    ASSERT_TRUE(standard->setData(standard->index(1, 3), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_TRUE(Sim.WriteTrace().isEmpty()) << "nothing is written before the close";

    CloseWith(window);
    EXPECT_TRUE(Setup->Closed());
    EXPECT_FALSE(Live.CommandSession);
    EXPECT_TRUE(Notes.Notices.isEmpty()) << Notes.Notices.first().Text.toStdString();

    EXPECT_EQ(Sim.Memory(131, 1), QByteArray(1, char(1)));
    EXPECT_EQ(Sim.Memory(176, 1), QByteArray(1, char(200)));
    EXPECT_EQ(Sim.Memory(89, 4), Le32(0x1A0));
    EXPECT_EQ(Sim.Memory(93, 4), Le32(0x7FF));
    EXPECT_EQ(Sim.Memory(66, 4), Le32((1u << 4) | (1u << 28)));
    EXPECT_EQ(Trace().join(QLatin1Char(' ')).toStdString(),
              "66/16 241/1 242/1 243/1 244/1 131/1 176/1 177/1 89/4 93/4 97/4 101/4 158/4 "
              "195/4 199/4 85/2 240/1");
}

// A logger unplugged under the open window may come back, or another may take its place on the
// same port (a USB port reopens by itself): the window read neither, so its close writes nothing,
// says so once and ends the exchange. The next set-up reads and writes the logger now there.
TEST_F(SetupWindowTest, ALoggerLostUnderTheOpenWindowIsWrittenNothingAndTheCloseSaysSo)
{
    const struct {
        const char *Name;
        const char *Replugged; // the serial number of the logger plugged in again, or none
        bool FieldUnread;      // a field left empty, which a close to a present logger refuses
    } cases[] = {
        {"unplugged", nullptr, false},
        {"unplugged with a field that does not read", nullptr, true},
        {"another logger on the port", "099999", false},
        {"the same logger back", "012345", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Sim.SetMemory(131, QByteArray(1, char(9)));
        Sim.SetMemory(89, Le32(0x123));
        QPointer<TDAXOIISetup_Form> window = Open();
        ASSERT_NE(window, nullptr);
        Find<QComboBox>(window, "LogRate_ComboBox")->setCurrentIndex(1); // 10 Hz
        if (c.FieldUnread)
            TypeInto(Find<QLineEdit>(window, "CANTxIdent3_Edit"), QString());
        Sim.Unplug();
        ASSERT_TRUE(WaitUntil([this] { return !Port->IsOpen(); }));
        if (c.Replugged) {
            TSimPersonality logger = TSimPersonality::ForFamily(0);
            logger.Serial = c.Replugged;
            Sim.ApplyPersonality(logger);
            Sim.SetMemory(131, QByteArray(1, char(5)));
            Sim.SetMemory(89, Le32(0x555));
            ASSERT_TRUE(Sim.Replug());
            ASSERT_TRUE(Port->Open(LinkPath));
            // The GPS page sends the optimisation at once: not to this engine.
            Sim.GpsEngine().ClearReceived();
            Find<QRadioButton>(window, "GPSHighDynamics_Radio")->click();
            EXPECT_TRUE(Sim.GpsEngine().Received().isEmpty());
        }
        Sim.ClearWriteTrace();
        Notes.Notices.clear();
        CloseWith(window);

        EXPECT_TRUE(window.isNull() || !window->isVisible());
        EXPECT_TRUE(Setup->Closed());
        EXPECT_FALSE(Live.CommandSession);
        EXPECT_FALSE(Blocked);
        EXPECT_TRUE(Sim.WriteTrace().isEmpty()) << Trace().join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Error),
                  QStringList{QStringLiteral(
                      "The connection to the logger was lost during the set-up: the settings "
                      "were not written. Open the set-up again once the logger is connected")});
        EXPECT_EQ(Notes.Notices.size(), 1);
        delete window.data();
        if (!c.Replugged) {
            ASSERT_TRUE(Sim.Replug());
            ASSERT_TRUE(Port->Open(LinkPath));
        }
        EXPECT_EQ(Sim.Memory(89, 4), Le32(c.Replugged ? 0x555 : 0x123));

        // A set-up of the logger now on the port writes to it as usual.
        MakeSetup();
        window = Open();
        ASSERT_NE(window, nullptr);
        Find<QComboBox>(window, "LogRate_ComboBox")->setCurrentIndex(1);
        Notes.Notices.clear();
        CloseWith(window);
        EXPECT_TRUE(Setup->Closed());
        EXPECT_TRUE(Notes.Notices.isEmpty()) << Notes.Notices.first().Text.toStdString();
        EXPECT_EQ(Sim.Memory(131, 1), QByteArray(1, char(1)));
        delete window.data();
        MakeSetup();
    }
}

// A log slot write the logger does not confirm may have left the slot's old record: the masks
// name only the slots confirmed, so nothing is logged under a channel the user did not tick.
// The window stays open with the ticks as they were, and the next close writes every slot
// again: the slots before the failed one already moved, so the old order no longer holds.
TEST_F(SetupWindowTest, ALogSlotWriteThatFailsKeepsItsSlotOutOfTheMasksAndTheWindowOpen)
{
    const struct {
        const char *Name;
        int Logged; // slots 0.. hold the module's channels FQ 1..
        int Row;    // the row the user ticks or unticks
        bool Tick;
        uint32_t Masks; // after the next close
        QList<QByteArray> Slots;
    } cases[] = {
        {"channels ticked", 1, 2, true, 0b111, {"FQ 1", "FQ 2", "FQ 3"}},
        {"the first channel unticked", 3, 1, false, 0b11, {"FQ 2", "FQ 3"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Sim.SetMemory(1536, QByteArray(832, '\0'));
        for (int i = 0; i < c.Logged; ++i)
            SetLogSlot(i, "FQ " + QByteArray::number(i + 1), 1002, uint8_t(i));
        SetCANMasks((1u << c.Logged) - 1, (1u << c.Logged) - 1);
        MakeSetup();
        Notes.Notices.clear();
        TDAXOIISetup_Form *window = Open();
        ASSERT_NE(window, nullptr);
        TChannelGridModel *module = window->ModuleModel(1);
        ASSERT_NE(module, nullptr);
        for (int row = c.Row; row <= (c.Tick ? 3 : c.Row); ++row)
            ASSERT_TRUE(module->setData(module->index(row, TChannelGridModel::LogColumn),
                                        c.Tick ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole));
        // Slot 0 is written; every try at slot 1 goes unanswered.
        constexpr uint32_t slot1 = 1536 + 26;
        const auto refuse = QObject::connect(
            &Sim, &TLoggerSim::FrameReceived, &Sim, [this, slot1](const QByteArray &f) {
                if (uint8_t(f[0]) == 0x03 && f.size() > 5 &&
                    DaxoFrames::AddressFromBytes(f.mid(2, 3)) == slot1)
                    Sim.Faults().MissingReplies = 1;
            });
        Sim.ClearWriteTrace();
        const QPointer<TDAXOIISetup_Form> open = window;
        CloseWith(window);
        QObject::disconnect(refuse);

        const QStringList errors = Notes.Texts(TRecordingNotifier::TKind::Error);
        ASSERT_FALSE(errors.isEmpty());
        EXPECT_EQ(errors.last(),
                  QStringLiteral("An error occurred whilst updating the log channel information"));
        EXPECT_EQ(Setup->Info.FCANLogChannels, 1u);
        EXPECT_EQ(Sim.Memory(70, 4), Le32(1u));
        EXPECT_FALSE(Setup->Closed());
        EXPECT_TRUE(Live.CommandSession);
        EXPECT_EQ(Trace().join(QLatin1Char(' ')).toStdString(), "1536/26 1562/26 66/16")
            << "nothing of the set-up goes after a failed slot";
        ASSERT_FALSE(open.isNull());
        EXPECT_TRUE(window->isVisible());

        // With the logger answering again, the next close writes every ticked channel.
        Notes.Notices.clear();
        CloseWith(window);
        EXPECT_TRUE(Setup->Closed());
        EXPECT_TRUE(Notes.Texts(TRecordingNotifier::TKind::Error).isEmpty());
        EXPECT_EQ(Sim.Memory(70, 4), Le32(c.Masks));
        for (int i = 0; i < c.Slots.size(); ++i)
            EXPECT_EQ(Sim.Memory(1536 + 26 * uint32_t(i), 10), c.Slots[i].leftJustified(10, '\0'))
                << "slot " << i;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A logged module that did not answer the scan is known only from the logger's log slots:
// its boxes cannot be ticked, but both UnCheck All buttons clear them, or the logger goes on
// sending the channel on the serial output.
TEST_F(SetupWindowTest, UnCheckAllClearsTheSerialBoxesOfAModuleKnownOnlyFromTheLogSlots)
{
    Sim.Setup().Modules.clear();
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Setup->Info.Module(1)->FFromLogList);
    TChannelGridModel *module = window->ModuleModel(1);
    ASSERT_NE(module, nullptr);
    const QModelIndex log = module->index(1, TChannelGridModel::LogColumn);
    const QModelIndex serial = module->index(1, TChannelGridModel::SerialColumn);
    ASSERT_EQ(module->data(log, Qt::CheckStateRole), QVariant(Qt::Checked));
    ASSERT_EQ(module->data(serial, Qt::CheckStateRole), QVariant(Qt::Checked));

    Find<QTableView>(window, "Module1_Grid")
        ->findChild<QPushButton *>(QStringLiteral("UnCheckAllSerial_Btn"))
        ->click();
    EXPECT_EQ(module->data(serial, Qt::CheckStateRole), QVariant(Qt::Unchecked));
    EXPECT_EQ(module->data(log, Qt::CheckStateRole), QVariant(Qt::Checked));
    CloseWith(window);
    EXPECT_EQ(Sim.Memory(70, 4), Le32(1u)) << "still logged";
    EXPECT_EQ(Sim.Memory(78, 4), Le32(0u)) << "no longer sent on the serial output";
}

// The module is told a channel's new logged flag in a message that also carries the end of
// its name and units and its parameter 5. A channel the scan could not read holds blanks
// there: unticking it must not send them to the module, which answers again by then.
TEST_F(SetupWindowTest, UntickingAChannelTheScanCouldNotReadSendsTheModuleNoBlanks)
{
    const TSimBlock tail{'x', 'y', 'z', 0x10, 0x00, 0x80, 0x00, 0x00};
    Sim.Setup().Modules[0].Blocks[{1, 5}] = tail;
    Sim.Setup().Modules[0].Answers = false;
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    const THalvernModule &module = *Setup->Info.Module(1);
    ASSERT_TRUE(module.FPresent);
    ASSERT_FALSE(module.FChannels.at(0).FNamesKnown);
    TChannelGridModel *grid = window->ModuleModel(1);
    ASSERT_NE(grid, nullptr);
    const QModelIndex log = grid->index(1, TChannelGridModel::LogColumn);
    ASSERT_EQ(grid->data(log, Qt::CheckStateRole), QVariant(Qt::Checked));

    Sim.Setup().Modules[0].Answers = true;
    Notes.Notices.clear();
    ASSERT_TRUE(grid->setData(log, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(grid->data(log, Qt::CheckStateRole), QVariant(Qt::Unchecked));
    EXPECT_EQ(Setup->Info.FCANLogCount, 0);
    EXPECT_TRUE(Sim.Setup().Modules[0].Writes.isEmpty());
    EXPECT_EQ((Sim.Setup().Modules[0].Blocks[{1, 5}]), tail);
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Warning),
              QStringList{QStringLiteral("The settings of this channel could not be read from its "
                                         "module, so the module was not told of the change. The "
                                         "logger still takes it.")});
}

// A logger that stops answering while its window is open (switched off behind a port that
// stays open): the close's first write shows the progress, and the Abort on it ends the exchange.
// Without it the close was refused every time, and the open exchange kept the program from
// closing.
TEST_F(SetupWindowTest, ASilentLoggersCloseCanBeAborted)
{
    TShownProgress progress;
    Comms.SetProgress(&progress);
    const auto detach = qScopeGuard([this] {
        Comms.SetProgress(nullptr);
        Comms.ClearAbort();
        Comms.SetReplyTimeout(600);
        Sim.Faults().Silent = false;
    });
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    const QPointer<TDAXOIISetup_Form> open = window;
    Find<QComboBox>(window, "LogRate_ComboBox")->setCurrentIndex(1); // 10 Hz
    Comms.SetReplyTimeout(40);
    Sim.Faults().Silent = true;
    // The user clicks Abort once the first unanswered write is on its way.
    int writesSeen = 0;
    const auto abort =
        QObject::connect(&Sim, &TLoggerSim::FrameReceived, &Sim, [&](const QByteArray &f) {
            if (uint8_t(f[0]) == 0x03 && ++writesSeen == 1 && progress.Shown)
                progress.Cancel();
        });
    Sim.ClearWriteTrace();
    Notes.Notices.clear();
    CloseWith(window);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QObject::disconnect(abort);

    EXPECT_GE(writesSeen, 1);
    EXPECT_TRUE(Setup->Closed());
    EXPECT_FALSE(Live.CommandSession);
    EXPECT_FALSE(progress.Shown);
    EXPECT_TRUE(open.isNull() || !open->isVisible());
    EXPECT_TRUE(Sim.WriteTrace().isEmpty()) << Trace().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(Sim.Memory(131, 1), QByteArray(1, char(9))) << "the logger keeps its 2 Hz";
}

TEST_F(SetupWindowTest, AFieldThatDoesNotReadIsMarkedAndNothingIsSent)
{
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    QLineEdit *edit = Find<QLineEdit>(window, "CANTxIdent3_Edit");
    const QString before = Setup->Info.FSetupTabInfo.FCAN.FTxIdent[2];
    TypeInto(edit, QString());
    EXPECT_TRUE(edit->styleSheet().contains(QStringLiteral("#ff0000")));
    // What does not read in one format reads in neither.
    Find<QAction>(window, "Decimal_Item")->trigger();
    Find<QAction>(window, "Hexadecimal_Item")->trigger();
    EXPECT_TRUE(edit->styleSheet().contains(QStringLiteral("#ff0000")));
    EXPECT_EQ(Setup->Info.FSetupTabInfo.FCAN.FTxIdent[2], before);
    Sim.ClearWriteTrace();

    CloseWith(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(Setup->Closed());
    EXPECT_TRUE(Live.CommandSession);
    EXPECT_TRUE(Sim.WriteTrace().isEmpty()) << Trace().join(QLatin1Char(' ')).toStdString();
    ASSERT_EQ(Notes.Notices.size(), 1);
    EXPECT_TRUE(Notes.Notices.first().Text.contains(QStringLiteral("marked in red")));

    TypeInto(edit, QStringLiteral("2B"));
    EXPECT_TRUE(edit->styleSheet().isEmpty());
    QCoreApplication::processEvents();
    CloseWith(window);
    EXPECT_TRUE(Setup->Closed());
    EXPECT_EQ(Sim.Memory(97, 4), Le32(0x2B));
}

// A field shown again from the model (a configuration file's settings) reads: its mark goes
// and the close is no longer refused for text the user no longer sees.
TEST_F(SetupWindowTest, AFieldShownAgainFromTheModelLosesItsMark)
{
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    QLineEdit *edit = Find<QLineEdit>(window, "CANTxIdent3_Edit");
    TSetupCAN &can = Setup->Info.FSetupTabInfo.FCAN;
    const QString before = can.FTxIdent[2];
    ASSERT_EQ(before, QStringLiteral("00000303"));

    TypeInto(edit, QString());
    ASSERT_FALSE(edit->styleSheet().isEmpty());
    window->Reload();
    EXPECT_EQ(edit->text(), before);
    EXPECT_TRUE(edit->styleSheet().isEmpty());

    // Marked again in decimal, then a configuration brings another identifier.
    TypeInto(edit, QString());
    Find<QAction>(window, "Decimal_Item")->trigger();
    ASSERT_FALSE(edit->styleSheet().isEmpty());
    can.SetTxIdent(2, QStringLiteral("00000404"));
    window->Reload();
    EXPECT_EQ(edit->text(), QStringLiteral("1028"));
    EXPECT_TRUE(edit->styleSheet().isEmpty());

    QCoreApplication::processEvents();
    CloseWith(window);
    EXPECT_TRUE(Setup->Closed());
    EXPECT_TRUE(Notes.Notices.isEmpty());
    EXPECT_EQ(Sim.Memory(97, 4), Le32(0x404));
}

TEST_F(SetupWindowTest, SXSLUnitReadsItsOutputRecordsAndChecksItsSerialRateAndKalmanLevels)
{
    Sim.ApplyPersonality(TSimPersonality::ForUnitType(39));
    // Pulse output 1 as these units keep it: divisor, scale, speeds as floats, source.
    QByteArray pulse = Le32(1234) + Le32(5678);
    for (float speed : {1.5f, 200.0f}) {
        uint32_t bits;
        std::memcpy(&bits, &speed, 4);
        pulse += Le32(bits);
    }
    pulse += Le32(0) + Le32(0);
    Sim.SetMemory(480, pulse);
    Sim.GpsEngine().Script("$JI", "$>JI,311,1,7,04,01/01/2010\r\n");
    MakeSetup();
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    TDAXO_Info &info = Setup->Info;
    EXPECT_EQ(Find<QLabel>(window, "IntBatt_Label")->text(),
              QStringLiteral("Serial number : 1,04"));
    const TOP_ConfigFrequency &output = info.FSetupTabInfo.FFrequencyOutput1;
    EXPECT_EQ(output.FDivisor, 1234.0);
    EXPECT_EQ(output.FScale, 5678.0);
    EXPECT_FLOAT_EQ(float(output.FMaxSpeed), 200.0f);
    auto shows = [&](const char *item, const char *widget) {
        Find<QAction>(window, item)->trigger();
        return Find<QWidget>(window, widget)->isVisible();
    };
    EXPECT_TRUE(shows("GPS_Item", "KalmanFilter_GroupBox"));
    EXPECT_FALSE(shows("Info_Item", "Health_Item"));
    EXPECT_FALSE(shows("Logging_Item", "SerialOP_GroupBox"));
    EXPECT_TRUE(shows("Logging_Item", "DXSXSL_SerialOP_GroupBox"));
    QComboBox *log = Find<QComboBox>(window, "LogRate_ComboBox");
    QComboBox *serial = Find<QComboBox>(window, "DXSXSLSerialRate_ComboBox");
    EXPECT_EQ(log->count(), 5) << "no 0.5 Hz on these units";

    log->setCurrentIndex(1);    // 10 Hz
    serial->setCurrentIndex(0); // 20 Hz
    QLabel *warning = Find<QLabel>(window, "DXSXSLSerialRateWarning_Label");
    EXPECT_TRUE(warning->isVisible());
    Sim.ClearWriteTrace();
    CloseWith(window);
    EXPECT_FALSE(Setup->Closed());
    EXPECT_TRUE(Sim.WriteTrace().isEmpty());
    ASSERT_FALSE(Notes.Notices.isEmpty());
    EXPECT_EQ(Notes.Notices.last().Text, QStringLiteral("Serial Rate is not valid"));

    serial->setCurrentIndex(1); // 10 Hz
    EXPECT_FALSE(warning->isVisible());
    EXPECT_EQ(info.FSetupTabInfo.FLog.FSerialRate, 1);

    // A Kalman level narrows the CAN channels and with them the gauge.
    QSlider *velocity = Find<QSlider>(window, "Velocity_TrackBar");
    QSlider *position = Find<QSlider>(window, "Position_TrackBar");
    velocity->setValue(0);
    position->setValue(0);
    EXPECT_EQ(info.FMaxCANChannels, 24);
    EXPECT_EQ(window->Gauge()->maximum(), 2 * (13 + 24));
    velocity->setValue(2);
    EXPECT_EQ(info.FSetupTabInfo.FGPS.FKalmanVelocityLevel, 2);
    EXPECT_EQ(info.FMaxCANChannels, 16);
    EXPECT_EQ(info.FStandardChannelCount, 9);
    EXPECT_EQ(window->Gauge()->maximum(), 2 * (9 + 16));

    Notes.Notices.clear();
    QCoreApplication::processEvents();
    CloseWith(window);
    EXPECT_TRUE(Setup->Closed());
    EXPECT_EQ(Sim.Memory(1359, 2), QByteArray("\x00\x02", 2));
    EXPECT_TRUE(Trace().contains(QStringLiteral("240/1")));
    EXPECT_TRUE(Trace().contains(QStringLiteral("246/1")));
}

TEST_F(SetupWindowTest, LiteWindowShowsFiveIdentifiersAndWritesItsChangesOnClose)
{
    Sim.ApplyPersonality(TSimPersonality::ForFamily(3));
    Sim.SetMemory(176, QByteArray(1, char(20)));
    MakeSetup();
    Setup->ReadSetup(ReadSetupForWindow);
    QCoreApplication::processEvents();
    auto *window = qobject_cast<TDAXOLiteSetup_Form *>(OpenSetupWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(Notes.Notices.isEmpty()) << Notes.Notices.first().Text.toStdString();
    EXPECT_EQ(Find<QComboBox>(window, "LogRate_ComboBox")->count(), 6);
    EXPECT_EQ(Find<QComboBox>(window, "StopLogDelay_ComboBox")->currentIndex(), 1);
    // The GPS page carries the engine's commands; these loggers have no Kalman items and no
    // local base station.
    EXPECT_TRUE(Find<QAction>(window, "GPS_Item")->isVisible());
    EXPECT_FALSE(Find<QMenu>(window, "Kalman_Menu")->menuAction()->isVisible());
    EXPECT_FALSE(Find<QAction>(window, "EnableBaseStation_Item")->isVisible());
    EXPECT_TRUE(Find<QAction>(window, "ClearRam_Item")->isVisible());
    Find<QAction>(window, "CAN_Item")->trigger();
    Find<QTabWidget>(window, "CAN_PageControl")->setCurrentIndex(1);
    EXPECT_TRUE(Find<QLineEdit>(window, "CANTxIdent5_Edit")->isVisible());
    EXPECT_FALSE(Find<QLineEdit>(window, "CANTxIdent6_Edit")->isVisible());
    EXPECT_FALSE(Find<QCheckBox>(window, "CANTxIdent1_CheckBox")->isVisible());
    EXPECT_TRUE(Find<QLabel>(window, "CANTxIdent1_Label")->isVisible());
    ASSERT_NE(window->ModuleModel(1), nullptr);
    EXPECT_EQ(window->ModuleModel(1)->data(window->ModuleModel(1)->index(1, 3), Qt::CheckStateRole),
              QVariant(Qt::Checked));
    EXPECT_EQ(window->StandardModel()
                  ->data(window->StandardModel()->index(10, 0), Qt::DisplayRole)
                  .toString(),
              QStringLiteral("GPS Longac"))
        << "the Lite window's own wording";

    Sim.ClearWriteTrace();
    Find<QComboBox>(window, "StopLogDelay_ComboBox")->setCurrentIndex(3);
    TypeInto(Find<QLineEdit>(window, "CANTxIdent4_Edit"), QStringLiteral("404"));
    CloseWith(window);
    EXPECT_TRUE(Setup->Closed());
    EXPECT_EQ(Sim.Memory(176, 1), QByteArray(1, char(100)));
    EXPECT_EQ(Sim.Memory(101, 4), Le32(0x404));
    EXPECT_EQ(Trace().join(QLatin1Char(' ')).toStdString(),
              "66/16 241/1 242/1 243/1 244/1 131/1 176/1 177/1 89/4 93/4 97/4 101/4 158/4 "
              "195/4 199/4 85/2 240/1 178/1");
}

TEST_F(SetupWindowTest, ConfigurationFileSettingsShowInTheOpenWindowWithoutDriftingTheCount)
{
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    TDAXO_Info &info = Setup->Info;
    const int before = info.FLogCount;
    // What a configuration file's logger settings do to the model: a new standard mask (one
    // channel more, yaw rate among them) and another stop delay.
    for (int load = 0; load < 2; ++load) {
        info.SetLogChannels(info.FLogChannels | (1u << 9) | (1u << 18));
        info.FSetupTabInfo.FLog.SetStopDelay(100);
        ASSERT_TRUE(Host.RefreshSetupWindow);
        Host.RefreshSetupWindow();
    }
    EXPECT_EQ(info.FLogCount, before + 2);
    TChannelGridModel *standard = window->StandardModel();
    EXPECT_EQ(standard->data(standard->index(11, 3), Qt::CheckStateRole), QVariant(Qt::Checked));
    EXPECT_EQ(Find<QComboBox>(window, "StopLogDelay_ComboBox")->currentIndex(), 3);
    EXPECT_EQ(window->Gauge()->value(), before + 2);
}

TEST_F(SetupWindowTest, AStopDelayTheListLacksIsKeptWhenTheWindowShowsItAgain)
{
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    TSetupLog &log = Setup->Info.FSetupTabInfo.FLog;
    ASSERT_TRUE(Host.RefreshSetupWindow);
    log.SetStopDelay(100);
    Host.RefreshSetupWindow();
    ASSERT_EQ(Find<QComboBox>(window, "StopLogDelay_ComboBox")->currentIndex(), 3);
    // A configuration file (or another program) can hold a delay the list does not offer:
    // showing it must not put the list's first entry in its place.
    log.SetStopDelay(10);
    Host.RefreshSetupWindow();
    EXPECT_EQ(log.FStopDelay, 10);
    CloseWith(window);
    EXPECT_TRUE(Setup->Closed());
    EXPECT_EQ(Sim.Memory(176, 1), QByteArray(1, char(10)));
}

TEST_F(SetupWindowTest, SlipAngleModuleColdStartsFromItsGrid)
{
    Sim.Setup().Modules = {TSimModule::Make(27, 2002)};
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    QTableView *grid = Find<QTableView>(window, "Module1_Grid");
    ASSERT_NE(grid, nullptr);
    auto *button = grid->findChild<QPushButton *>(QStringLiteral("ColdStart_Btn"));
    ASSERT_NE(button, nullptr);
    Notes.Notices.clear();
    button->click();
    ASSERT_EQ(Notes.Notices.size(), 1);
    EXPECT_EQ(Notes.Notices.first().Kind, TRecordingNotifier::TKind::Info);
    EXPECT_TRUE(grid->isEnabled());
}

TEST_F(SetupWindowTest, SynchronisingSetsTheLoggersClockToThePCsMinute)
{
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Find<QLabel>(window, "DAXO_Label")->text(), Setup->Info.FInfoTabInfo.FLoggerClock);
    EXPECT_FALSE(Find<QLabel>(window, "PC_Label")->text().isEmpty());
    Notes.Notices.clear();
    const QDateTime before = QDateTime::currentDateTime();
    Find<QPushButton>(window, "Synchronise_Item")->click();
    const QDateTime after = QDateTime::currentDateTime();
    // Day, month, year of the century, hour, minute of the PC's clock when it was sent.
    auto bytes = [](const QDateTime &t) {
        QByteArray b;
        for (int v : {t.date().day(), t.date().month(), t.date().year() % 100, t.time().hour(),
                      t.time().minute()})
            b.append(char(v));
        return b;
    };
    EXPECT_TRUE(Sim.Clock() == bytes(before) || Sim.Clock() == bytes(after));
    ASSERT_EQ(Notes.Notices.size(), 1);
    EXPECT_EQ(Notes.Notices.first().Text, QStringLiteral("DAXO time and date set"));
    EXPECT_EQ(Find<QLabel>(window, "PC_Label")->text().size(),
              QStringLiteral("dd/mm/yy   hh:mm").size());
    EXPECT_EQ(Find<QLabel>(window, "DAXO_Label")->text(), Setup->Info.FInfoTabInfo.FLoggerClock);
}

TEST_F(SetupWindowTest, DualAntennaUnitShowsItsEngineFacts)
{
    Sim.ApplyPersonality(TSimPersonality::ForUnitType(41));
    auto single = [](float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return Le32(bits);
    };
    Sim.SetMemory(203, single(1.5f));
    Sim.SetMemory(1340, single(0.75f));
    Sim.SetMemory(1348, QByteArray(1, char(1)));
    Sim.SetMemory(1349, QByteArray(4, '\0') + single(2.0f) + QByteArray(1, char(255)));
    Sim.SetMemory(211, single(0.25f));
    Sim.SetMemory(1361, QByteArray(1, char(0)));
    Sim.SetMemory(1377, single(3.0f));
    Sim.GpsEngine().Script("$JI", "$>JI,F1,F2,F3,F4,F5,F6,F7,F8\r\n");
    MakeSetup();
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(Find<QWidget>(window, "GroupBox3")->isHidden());
    EXPECT_TRUE(Find<QWidget>(window, "GroupBox2")->isHidden());
    EXPECT_TRUE(Find<QWidget>(window, "GroupBox4")->isHidden());
    const struct {
        const char *Label;
        const char *Text;
    } labels[] = {
        {"HeadingOffset_Label", "Slip Offset 1.50 degrees"},
        {"Seperation_Label", "Separation 0.75 metres"},
        {"SwapAntenna_Label", "Antenna are swapped"},
        {"SlipSmooth_Label", "Slip Smooth - 2.00"},
        {"Level_Label", "Level - Yes"},
        {"PitchOffset_Label", "Pitch Offset 0.25 degrees"},
        {"Gyro_Label", "Gyro not enabled"},
        {"PitchSmooth_Label", "Pitch Smooth - 3.00"},
    };
    for (const auto &l : labels) {
        QLabel *label = Find<QLabel>(window, l.Label);
        ASSERT_NE(label, nullptr);
        EXPECT_FALSE(label->isHidden()) << l.Label;
        EXPECT_EQ(label->text().toStdString(), std::string(l.Text)) << l.Label;
    }
    EXPECT_EQ(Find<QLabel>(window, "GPSRevision_Label2")->text(),
              Find<QLabel>(window, "GPSRevision_Label")->text() + QStringLiteral(" F8 (F2)"));
    // The velocity smoothing is the optimisation the window shows.
    const char *const optimisations[] = {"Normal", "High dynamics", "Low dynamics"};
    EXPECT_EQ(Find<QLabel>(window, "VelSmooth_Label")->text(),
              QStringLiteral("GPS Optimisation - ") +
                  QLatin1String(optimisations[Setup->Info.FSetupTabInfo.FGPS.FOptimisation % 3]));
}

TEST_F(SetupWindowTest, TwoEngineUnitShowsOneBoxPerEngine)
{
    Sim.ApplyPersonality(TSimPersonality::ForUnitType(58));
    QStringList steps;
    Host.StepText = [&steps](const QString &text) { steps << text; };
    MakeSetup();
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    auto *first = Find<QGroupBox>(window, "GroupBox3");
    auto *second = Find<QGroupBox>(window, "GroupBox4");
    EXPECT_FALSE(first->isHidden());
    EXPECT_FALSE(second->isHidden());
    EXPECT_EQ(first->title(), QStringLiteral("GPS Info 1"));
    EXPECT_EQ(second->title(), QStringLiteral("GPS Info 2"));
    EXPECT_TRUE(
        Find<QLabel>(window, "GPS2Version")->text().startsWith(QStringLiteral("Revision : ")));
    // The second engine's questions are named while they are awaited.
    const qsizetype revision = steps.indexOf(QStringLiteral("Requesting GPS 2 F/W Revision"));
    ASSERT_GE(revision, 0) << steps.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(steps.value(revision + 1), QStringLiteral("Requesting GPS 2 Information"));
    // The second engine's unit shows its pitch smoothing with its roll values.
    EXPECT_FALSE(Find<QLabel>(window, "PitchSmooth_Label")->isHidden());
}

TEST_F(SetupWindowTest, AnOlderSingleEngineDualAntennaUnitShowsNoPitchValues)
{
    TSimPersonality logger = TSimPersonality::ForUnitType(41);
    logger.Firmware = "DX2 SX V01.01 B0187";
    Sim.ApplyPersonality(logger);
    MakeSetup();
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    for (const char *name : {"PitchSmooth_Label", "PitchOffset_Label", "Gyro_Label"})
        EXPECT_TRUE(Find<QLabel>(window, name)->isHidden()) << name;
    EXPECT_TRUE(Find<QWidget>(window, "GroupBox4")->isHidden());
}

TEST_F(SetupWindowTest, SmoothingOfAnSX2EngineIsReadOnOpenAndWrittenOnClose)
{
    TSimPersonality logger = TSimPersonality::ForFamily(0);
    logger.GPSFirmware = "SX20";
    Sim.ApplyPersonality(logger);
    Sim.SetMemory(178, QByteArray::fromHex("01020507"));
    MakeSetup();
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(Find<QWidget>(window, "AccelSmoothGroupBox")->isHidden());
    QSpinBox *lateral = Find<QSpinBox>(window, "LatAccSmooth");
    EXPECT_EQ(lateral->value(), 5);
    EXPECT_EQ(Find<QSpinBox>(window, "LongAccSmooth")->value(), 7);

    lateral->setValue(9);
    Sim.ClearWriteTrace();
    CloseWith(window);
    EXPECT_TRUE(Setup->Closed());
    EXPECT_EQ(Sim.Memory(178, 4), QByteArray::fromHex("01020907"));
    EXPECT_EQ(Trace().first(), QStringLiteral("66/16"));
    EXPECT_EQ(Trace().count(QStringLiteral("178/4")), 1);
}

} // namespace

// "Other" in the bit-rate list asks the calculator for this logger's controller; the chosen
// pair names the item and reaches the logger's bus-timing bytes on close.
TEST_F(SetupWindowTest, OtherBitRateComesFromTheCalculatorAndIsWrittenOnClose)
{
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    QComboBox *baud = Find<QComboBox>(window, "BaudRate_ComboBox");
    bool asked = false;
    QTimer::singleShot(0, window, [&] {
        auto *calc = qobject_cast<TCANBaudRateCalc *>(QApplication::activeModalWidget());
        ASSERT_NE(calc, nullptr);
        asked = true;
        calc->findChild<QLineEdit *>(QStringLiteral("freq_edit"))
            ->setText(QStringLiteral("83.333"));
        calc->findChild<QLineEdit *>(QStringLiteral("Tolerance_edit"))
            ->setText(QStringLiteral("0.1"));
        calc->Calculate();
        const auto &rows = calc->ResultModel()->Rows();
        const auto it = std::find_if(rows.begin(), rows.end(), [](const TBitTiming &t) {
            return t.BTR0 == 0x05 && t.BTR1 == 0x2B; // 6 x 2 x 16 quanta: 83.333 kbit/s
        });
        ASSERT_NE(it, rows.end());
        calc->ChooseRow(int(it - rows.begin()));
    });
    baud->setCurrentIndex(4);
    EXPECT_TRUE(asked);
    const TSetupCAN &can = Setup->Info.FSetupTabInfo.FCAN;
    EXPECT_EQ(can.FBaudRate, 4);
    EXPECT_EQ(can.FBTR, (std::array<uint8_t, 2>{0x05, 0x2B}));
    EXPECT_EQ(baud->itemText(4), QStringLiteral("Other - 83.333 KBit"));

    Sim.ClearWriteTrace();
    Notes.Notices.clear();
    CloseWith(window);
    EXPECT_TRUE(Setup->Closed());
    EXPECT_EQ(Sim.Memory(105, 2), QByteArray("\x05\x2B", 2));
    // This logger takes the new timing without a restart: the stream resumes as always.
    for (const auto kind : {TRecordingNotifier::TKind::Error, TRecordingNotifier::TKind::Info})
        EXPECT_TRUE(Notes.Texts(kind).isEmpty()) << Notes.Texts(kind).join('\n').toStdString();
    EXPECT_EQ(Sim.Setup().Reboots, 0);
}

// Delete Settings clears the 32 CAN log slots and the CAN masks at once, unticks the modules'
// logged channels, then finds the modules again; a write that fails stops with its message.
TEST_F(SetupWindowTest, DeleteSettingsClearsTheCANLogSlotsAndRescans)
{
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->ModuleModel(1), nullptr);
    EXPECT_NE(Sim.Memory(1536, 4), QByteArray(4, '\0'));

    Sim.Faults().BadCRCReplies = 50;
    Find<QPushButton>(window, "DeleteCAN_Item")->click();
    Sim.Faults().BadCRCReplies = 0;
    // The link tells its own failure first; the deletion's message closes it.
    ASSERT_FALSE(Notes.Texts(TRecordingNotifier::TKind::Error).isEmpty());
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Error).last(),
              QStringLiteral("An error ocurred whilst deleting CAN settings"));
    EXPECT_TRUE(Find<QPushButton>(window, "DeleteCAN_Item")->isEnabled());
    EXPECT_FALSE(Find<QWidget>(window, "TBToolbar1")->isHidden());
    Notes.Notices.clear();

    Sim.ClearWriteTrace();
    Find<QPushButton>(window, "DeleteCAN_Item")->click();
    EXPECT_TRUE(Notes.Texts(TRecordingNotifier::TKind::Error).isEmpty());
    EXPECT_EQ(Sim.Memory(1536, 832), QByteArray(832, '\0'));
    EXPECT_EQ(Sim.Memory(70, 4), QByteArray(4, '\0'));
    EXPECT_EQ(Sim.Memory(78, 4), QByteArray(4, '\0'));
    const QStringList trace = Trace();
    ASSERT_GE(trace.size(), 13);
    EXPECT_EQ(trace.mid(0, 13).join(QLatin1Char(' ')).toStdString(),
              "1536/83 1619/83 1702/83 1785/83 1868/83 1951/83 2034/83 2117/83 2200/83 "
              "2283/83 2366/2 70/4 78/4");
    // The module answers the rescan and gets its tab again, nothing logged.
    EXPECT_EQ(Setup->Info.FCANLogChannels, 0u);
    TChannelGridModel *module = window->ModuleModel(1);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->data(module->index(1, TChannelGridModel::LogColumn), Qt::CheckStateRole),
              QVariant(Qt::Unchecked));
    EXPECT_TRUE(Find<QPushButton>(window, "Rescan_Item")->isEnabled());
}

TEST_F(SetupWindowTest, ReScanFindsAModuleAddedSinceTheWindowOpened)
{
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->ModuleModel(2), nullptr);
    Sim.Setup().Modules.append(TSimModule::Make(15, 4321));
    Find<QPushButton>(window, "Rescan_Item")->click();
    int found = 0;
    for (int slot = 1; slot <= TDAXO_Info::ModuleSlots; ++slot)
        if (Setup->Info.Module(slot)->FSerial == 4321 && window->ModuleModel(slot))
            found = slot;
    EXPECT_GT(found, 0);
    // The module that was there keeps its logged channel from the logger's slots.
    TChannelGridModel *first = window->ModuleModel(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->data(first->index(1, TChannelGridModel::LogColumn), Qt::CheckStateRole),
              QVariant(Qt::Checked));
    EXPECT_EQ(Find<QTableView>(window, "Module1_Grid")->model(), first);
}

// In decimal the edits show decimal, the model keeps hexadecimal, and the logger gets it.
TEST_F(SetupWindowTest, TxIdentifiersTypedInDecimalAreStoredAsHexadecimal)
{
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    QLineEdit *first = Find<QLineEdit>(window, "CANTxIdent1_Edit");
    Find<QAction>(window, "Decimal_Item")->trigger();
    EXPECT_EQ(first->text(), QStringLiteral("291")); // 0x123
    EXPECT_TRUE(Find<QAction>(window, "Decimal_Item")->isChecked());
    EXPECT_FALSE(Find<QAction>(window, "Hexadecimal_Item")->isChecked());
    TypeInto(Find<QLineEdit>(window, "CANTxIdent2_Edit"), QStringLiteral("5000"));
    EXPECT_EQ(Find<QLineEdit>(window, "CANTxIdent2_Edit")->text(), QStringLiteral("2047"));
    TypeInto(first, QStringLiteral("416"));
    const TSetupCAN &can = Setup->Info.FSetupTabInfo.FCAN;
    EXPECT_EQ(can.FTxIdent[0], QStringLiteral("000001A0"));
    EXPECT_EQ(can.FTxIdent[1], QStringLiteral("000007FF"));
    Find<QAction>(window, "Hexadecimal_Item")->trigger();
    EXPECT_EQ(first->text(), QStringLiteral("000001A0"));

    CloseWith(window);
    EXPECT_TRUE(Setup->Closed());
    EXPECT_EQ(Sim.Memory(89, 4), Le32(0x1A0));
    EXPECT_EQ(Sim.Memory(93, 4), Le32(0x7FF));
}

// The format changes only how an identifier reads. One the logger holds above what the user may
// type (a DX II identifier keeping its top bit, an erased identifier, a DX3 identifier wider
// than 11 bits with its 29-bit flag clear) must go back to the logger exactly as it came.
TEST_F(SetupWindowTest, SwitchingTheTxFormatLeavesIdentifiersReadFromTheLoggerUntouched)
{
    const struct {
        const char *What;
        int Family;
        uint32_t Address;
        QByteArray Bytes;
        int Index;
        const char *Decimal;
    } cases[] = {
        {"DX II identifier keeping its top bit", 0, 89, QByteArray::fromHex("01030080"), 0,
         "2147484417"},
        {"DX II hidden identifier 6 erased", 0, 195, QByteArray::fromHex("FFFFFFFF"), 5,
         "4294967295"},
        {"DX3 identifier above 11 bits, flag clear", 1, 89, QByteArray::fromHex("00090000"), 0,
         "2304"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Sim.ApplyPersonality(TSimPersonality::ForFamily(c.Family));
        Sim.SetMemory(c.Address, c.Bytes);
        MakeSetup();
        Setup->ReadSetup(ReadSetupForWindow);
        QCoreApplication::processEvents();
        QPointer<TDAXOSetupBase> window = OpenSetupWindow();
        ASSERT_FALSE(window.isNull());
        const TSetupCAN &can = Setup->Info.FSetupTabInfo.FCAN;
        const QString stored = can.FTxIdent[size_t(c.Index)];
        QLineEdit *edit =
            window->findChild<QLineEdit *>(QStringLiteral("CANTxIdent%1_Edit").arg(c.Index + 1));
        ASSERT_NE(edit, nullptr);

        Find<QAction>(window, "Decimal_Item")->trigger();
        EXPECT_EQ(edit->text(), QLatin1String(c.Decimal));
        EXPECT_EQ(can.FTxIdent[size_t(c.Index)], stored);
        Find<QAction>(window, "Hexadecimal_Item")->trigger();
        EXPECT_EQ(edit->text(), stored);
        EXPECT_EQ(can.FTxIdent[size_t(c.Index)], stored);
        EXPECT_TRUE(edit->styleSheet().isEmpty()) << "nothing is marked as unreadable";

        CloseWith(window);
        EXPECT_TRUE(Setup->Closed());
        EXPECT_EQ(Sim.Memory(c.Address, 4).toHex(), c.Bytes.toHex());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete window.data();
    }
}
