// Module channel dialogs against the simulated logger's modules: the live value, Apply only
// while every field reads, what a write sends, closing with unsaved changes, and the vehicle
// CAN dialog's definition and signal picker.
#include "SetupWindowFixture.h"

#include "setup/ModuleRelay.h"
#include "setup/ui/ChannelGrid.h"
#include "setup/ui/DAXOIISetup.h"
#include "setup/ui/KYRSetup.h"
#include "setup/ui/LiveData.h"
#include "setup/ui/ModuleChannelDialogs.h"
#include "setup/ui/ModuleChannelFrame.h"
#include "setup/ui/ModuleSetupDialogs.h"
#include "setup/ui/VCIDatabase.h"
#include "setup/ui/VCISetup.h"
#include "setup/ui/VehicleBaudRate.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <bit>
#include <cstring>
#include <functional>

namespace
{
class ModuleDialogTest : public SetupWindowTest
{
protected:
    ModuleDialogTest()
    {
        Sim.Setup().Modules = {TSimModule::Make(15, 2001), TSimModule::Make(11, 3001)};
        Sim.Setup().Modules[0].LiveValues[0] = 12.5f;
        MakeSetup();
    }
    int SlotOf(uint32_t serial)
    {
        for (int s = 1; s <= TDAXO_Info::ModuleSlots; ++s)
            if (Setup->Info.Module(s) && Setup->Info.Module(s)->FSerial == serial)
                return s;
        return 0;
    }
    TSimModule &SimModule(uint32_t serial)
    {
        for (TSimModule &m : Sim.Setup().Modules)
            if (m.Serial == serial)
                return m;
        return Sim.Setup().Modules[0];
    }
    // The last write of a kind to a channel block, as the module took it.
    QByteArray LastWrite(uint32_t serial, int block, int kind)
    {
        QByteArray found;
        for (const auto &w : SimModule(serial).Writes)
            if (w.first == std::pair{block, kind})
                found = QByteArray(reinterpret_cast<const char *>(w.second.data()),
                                   qsizetype(w.second.size()));
        return found;
    }
    void Type(QLineEdit *edit, const QString &text)
    {
        edit->setText(text);
        emit edit->textEdited(text);
    }
};
} // namespace

TEST_F(ModuleDialogTest, ChannelDialogShowsTheLiveValueAndAppliesOnlyWhatReads)
{
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    const int slot = SlotOf(2001);
    ASSERT_GT(slot, 0);
    bool ran = false;
    const bool opened = OpenModuleChannelSetup(window, *Setup, slot, 0, [&](QDialog &dialog) {
        ran = true;
        auto *qin = qobject_cast<TQIN03Setup *>(&dialog);
        ASSERT_NE(qin, nullptr);
        dialog.show();
        THalvernChannelFrame *frame = qin->Frame();
        EXPECT_EQ(frame->NameEdit()->text(), Setup->Info.Module(slot)->FChannels[0].Name());
        EXPECT_FALSE(frame->NameEdit()->text().isEmpty());
        EXPECT_FALSE(frame->ApplyButton()->isEnabled());
        frame->StopTimer();
        frame->Tick();
        EXPECT_EQ(frame->LiveEdit()->text(), QStringLiteral("12.50000"));

        // The enlarged value opens on the button and springs back once its window is gone.
        frame->ZoomButton()->click();
        ASSERT_NE(frame->Zoom(), nullptr);
        EXPECT_TRUE(frame->Zoom()->isVisible());
        frame->Zoom()->close();
        frame->Tick();
        EXPECT_FALSE(frame->ZoomButton()->isChecked());
        frame->ZoomButton()->click();
        EXPECT_TRUE(frame->Zoom()->isVisible());
        frame->ZoomButton()->click();
        EXPECT_FALSE(frame->Zoom()->isVisible());

        // Blanks and brackets are not part of a channel name.
        Type(frame->NameEdit(), QStringLiteral("oil (in)"));
        EXPECT_EQ(frame->NameEdit()->text(), QStringLiteral("oil_[in]"));
        // A scale that does not read keeps Apply disabled, whatever else changed.
        Type(frame->ScaleEdit(), QStringLiteral("-"));
        EXPECT_FALSE(frame->ApplyButton()->isEnabled());
        frame->ApplyButton()->click();
        frame->Tick();
        EXPECT_TRUE(LastWrite(2001, 1, 1).isEmpty()) << "nothing unreadable is sent";

        Type(frame->ScaleEdit(), QStringLiteral("2,5"));
        Type(frame->OffsetEdit(), QStringLiteral("-10"));
        EXPECT_TRUE(frame->ApplyButton()->isEnabled());
        frame->ApplyButton()->click();
        frame->Tick();
        EXPECT_FALSE(frame->ApplyButton()->isEnabled());
        const THalvernModule *module = Setup->Info.Module(slot);
        EXPECT_EQ(module->FChannels[0].Name(), QStringLiteral("oil_[in]"));
        EXPECT_FLOAT_EQ(module->FChannels[0].GetScale(), 2.5f);
        EXPECT_FLOAT_EQ(module->FChannels[0].GetOffset(), -10.0f);
        EXPECT_FALSE(LastWrite(2001, 1, 1).isEmpty());

        // Unsaved changes ask before closing; Cancel keeps the dialog.
        Type(frame->OffsetEdit(), QStringLiteral("3"));
        Notes.Answers = {TAnswer::Cancel};
        frame->RequestClose();
        frame->Tick();
        EXPECT_TRUE(dialog.isVisible());

        // Apply and Close pressed together: the write on one tick, the close on the next.
        frame->ApplyButton()->click();
        frame->RequestClose();
        frame->Tick();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FLOAT_EQ(module->FChannels[0].GetOffset(), 3.0f);
        frame->Tick();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    });
    EXPECT_TRUE(opened);
    EXPECT_TRUE(ran);
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Question).size(), 1);
}

// A single needs up to nine digits; a rename must not send the module a rounded scale or
// offset it never asked for.
TEST_F(ModuleDialogTest, ApplyingANameChangeKeepsScaleAndOffsetBits)
{
    struct TCase {
        QByteArray Block; // scale then offset, as the module keeps them
        QString Scale, Offset;
    };
    const TCase cases[] = {
        {QByteArray::fromHex("db0f49402c529a44"), QStringLiteral("3.1415927"),
         QStringLiteral("1234.5679")},
        {QByteArray::fromHex("0000803fffff7f4b"), QStringLiteral("1"), QStringLiteral("16777215")},
        {QByteArray::fromHex("17b7d139000000c0"), QStringLiteral("0.0004"), QStringLiteral("-2")},
    };
    for (int c = 0; c < int(std::size(cases)); ++c)
        for (int i = 0; i < 8; ++i)
            SimModule(2001).Blocks[{c + 1, 1}][size_t(i)] = uint8_t(cases[c].Block[i]);
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    const int slot = SlotOf(2001);
    ASSERT_GT(slot, 0);
    for (int c = 0; c < int(std::size(cases)); ++c) {
        OpenModuleChannelSetup(window, *Setup, slot, c, [&](QDialog &dialog) {
            dialog.show();
            THalvernChannelFrame *frame = qobject_cast<TQIN03Setup *>(&dialog)->Frame();
            frame->StopTimer();
            EXPECT_EQ(frame->ScaleEdit()->text(), cases[c].Scale);
            EXPECT_EQ(frame->OffsetEdit()->text(), cases[c].Offset);
            Type(frame->NameEdit(), QStringLiteral("renamed"));
            frame->ApplyButton()->click();
            frame->Tick();
            dialog.hide();
        });
        EXPECT_EQ(LastWrite(2001, c + 1, 1).toHex(), cases[c].Block.toHex()) << c;
        const TModuleChannel &channel = Setup->Info.Module(slot)->FChannels[size_t(c)];
        EXPECT_EQ(channel.Name(), QStringLiteral("renamed"));
        float stored[2];
        std::memcpy(stored, cases[c].Block.constData(), sizeof stored);
        EXPECT_EQ(std::bit_cast<uint32_t>(channel.GetScale()), std::bit_cast<uint32_t>(stored[0]));
        EXPECT_EQ(std::bit_cast<uint32_t>(channel.GetOffset()), std::bit_cast<uint32_t>(stored[1]));
    }
}

// The name read of channel 2 goes unanswered, so the scan leaves channel 2 read in part and
// channel 3 not at all. Their dialogs would send zeros back over the module's parameter words
// and flags: each is read when it is opened, and not opened while the module stays silent.
TEST_F(ModuleDialogTest, AChannelTheScanCouldNotReadIsReadBeforeItsDialogOpens)
{
    SimModule(2001).SilentReads = {{2, 3}};
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    const int slot = SlotOf(2001);
    ASSERT_GT(slot, 0);
    auto held = [this](int block, int kind) {
        const TSimBlock &b = SimModule(2001).Blocks[{block, kind}];
        return QByteArray(reinterpret_cast<const char *>(b.data()), qsizetype(b.size()));
    };
    bool shown = false;
    EXPECT_FALSE(OpenModuleChannelSetup(window, *Setup, slot, 1, [&](QDialog &) { shown = true; }));
    EXPECT_FALSE(shown);
    EXPECT_TRUE(SimModule(2001).Writes.isEmpty());

    SimModule(2001).SilentReads.clear();
    for (const int block : {2, 3}) {
        const QByteArray params = held(block, 2), tail = held(block, 5);
        const QString name = QString::fromLatin1(held(block, 3).constData()).trimmed();
        EXPECT_TRUE(OpenModuleChannelSetup(window, *Setup, slot, block - 1, [&](QDialog &dialog) {
            dialog.show();
            THalvernChannelFrame *frame = qobject_cast<TQIN03Setup *>(&dialog)->Frame();
            frame->StopTimer();
            EXPECT_EQ(frame->NameEdit()->text(), name) << block;
            EXPECT_EQ(frame->ScaleEdit()->text(), QStringLiteral("1")) << block;
            Type(frame->NameEdit(), QStringLiteral("Wheel"));
            frame->ApplyButton()->click();
            frame->Tick();
            dialog.hide();
        }));
        EXPECT_EQ(LastWrite(2001, block, 3).left(5), QByteArray("Wheel")) << block;
        EXPECT_EQ(LastWrite(2001, block, 2).toHex(), params.toHex()) << block;
        EXPECT_EQ(LastWrite(2001, block, 5).mid(3).toHex(), tail.mid(3).toHex()) << block;
    }
}

TEST_F(ModuleDialogTest, ClearingALoggedChannelsNameUnticksItsLogBox)
{
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    const int slot = SlotOf(2001);
    ASSERT_GT(slot, 0);
    TChannelGridModel *model = window->ModuleModel(slot);
    auto *grid = window->findChild<QTableView *>(QStringLiteral("Module%1_Grid").arg(slot));
    ASSERT_NE(model, nullptr);
    ASSERT_NE(grid, nullptr);
    const QModelIndex logBox = model->index(1, TChannelGridModel::LogColumn);
    ASSERT_TRUE(model->setData(logBox, Qt::Checked, Qt::CheckStateRole));
    const THalvernModule &module = *Setup->Info.Module(slot);
    ASSERT_TRUE(module.FChannels[0].GetFlags() & 0x80);
    const int logged = Setup->Info.FCANLogCount;

    // The name goes in the dialog, which the grid opens from the channel's button (the
    // relay's exchanges run events before the dialog is up).
    bool ran = false;
    QTimer wait;
    wait.setInterval(10);
    QObject::connect(&wait, &QTimer::timeout, window, [&] {
        auto *qin = qobject_cast<TQIN03Setup *>(QApplication::activeModalWidget());
        if (!qin)
            return;
        wait.stop();
        ran = true;
        THalvernChannelFrame *frame = qin->Frame();
        frame->StopTimer();
        Type(frame->NameEdit(), QString());
        frame->ApplyButton()->click();
        frame->Tick();
        frame->RequestClose();
        frame->Tick();
    });
    wait.start();
    emit grid->clicked(model->index(1, 0));
    ASSERT_TRUE(ran);

    EXPECT_TRUE(module.FChannels[0].Name().isEmpty());
    EXPECT_EQ(module.FChannels[0].GetFlags() & 0x80, 0);
    EXPECT_EQ(model->data(logBox, Qt::CheckStateRole), QVariant(Qt::Unchecked));
    EXPECT_EQ(Setup->Info.FCANLogCount, logged - 1);
    const QByteArray flags = LastWrite(2001, 1, 5);
    ASSERT_EQ(flags.size(), 8);
    EXPECT_EQ(uint8_t(flags[5]) & 0x80, 0) << "the module is told the channel is not logged";
}

// The grids' buttons are widgets placed in their cells: showing the rows again after a channel
// dialog closed, or after a configuration file's settings, must leave every one in its cell.
TEST_F(ModuleDialogTest, GridButtonsStayInTheirCellsWhenTheRowsAreShownAgain)
{
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    const int slot = SlotOf(3001); // a vehicle CAN module: its grid has the bit-rate button
    ASSERT_GT(slot, 0);
    TChannelGridModel *module = window->ModuleModel(slot);
    TChannelGridModel *standard = window->StandardModel();
    auto *moduleGrid = window->findChild<QTableView *>(QStringLiteral("Module%1_Grid").arg(slot));
    auto *standardGrid = window->findChild<QTableView *>(QStringLiteral("Standard_Grid"));
    ASSERT_NE(module, nullptr);
    ASSERT_NE(standard, nullptr);
    ASSERT_NE(moduleGrid, nullptr);
    ASSERT_NE(standardGrid, nullptr);

    // By cell, not by name: a widget taken out of its cell is only deleted later.
    auto placed = [](QTableView *grid, int row, int column) {
        return qobject_cast<QPushButton *>(grid->indexWidget(grid->model()->index(row, column)));
    };
    auto expectButtons = [&](const char *after) {
        for (QTableView *grid : {standardGrid, moduleGrid}) {
            const auto *model = static_cast<const TChannelGridModel *>(grid->model());
            const struct {
                int Row;
                int Column;
                const char *Name;
            } cells[] = {
                {model->CheckAllRow(), 2, "CheckAllLog_Btn"},
                {model->CheckAllRow(), 4, "CheckAllSerial_Btn"},
                {model->UnCheckAllRow(), 2, "UnCheckAllLog_Btn"},
                {model->UnCheckAllRow(), 4, "UnCheckAllSerial_Btn"},
            };
            for (const auto &c : cells) {
                const QPushButton *button = placed(grid, c.Row, c.Column);
                EXPECT_TRUE(button && button->objectName() == QLatin1String(c.Name))
                    << after << ": " << qPrintable(grid->objectName()) << ' ' << c.Name;
            }
        }
        const QPushButton *baud = placed(moduleGrid, module->CheckAllRow(), 0);
        EXPECT_TRUE(baud && baud->objectName() == QLatin1String("VehicleBaudRate_Btn")) << after;
    };
    // Check All, pressed where it sits, still ticks.
    auto expectCheckAllTicks = [&](const char *after, QTableView *grid, int row) {
        auto *model = static_cast<TChannelGridModel *>(grid->model());
        const QModelIndex box = model->index(row, TChannelGridModel::LogColumn);
        ASSERT_TRUE(model->setData(box, Qt::Unchecked, Qt::CheckStateRole)) << after;
        QPushButton *checkAll = placed(grid, model->CheckAllRow(), 2);
        ASSERT_NE(checkAll, nullptr) << after;
        checkAll->click();
        EXPECT_EQ(model->data(box, Qt::CheckStateRole), QVariant(Qt::Checked)) << after;
    };
    expectButtons("on opening");

    // A channel dialog opened from the grid and closed untouched.
    bool ran = false;
    QTimer wait;
    wait.setInterval(10);
    QObject::connect(&wait, &QTimer::timeout, window, [&] {
        auto *vci = qobject_cast<TVCISetup *>(QApplication::activeModalWidget());
        if (!vci)
            return;
        wait.stop();
        ran = true;
        vci->Frame()->StopTimer();
        vci->Frame()->RequestClose();
        vci->Frame()->Tick();
    });
    wait.start();
    emit moduleGrid->clicked(module->index(1, 0));
    ASSERT_TRUE(ran);
    expectButtons("after a channel dialog");
    expectCheckAllTicks("after a channel dialog", moduleGrid, 1);

    // What a configuration file's logger settings end with.
    window->Reload();
    expectButtons("after a reload");
    expectCheckAllTicks("after a reload", standardGrid, 2);
    expectCheckAllTicks("after a reload", moduleGrid, 1);
}

TEST_F(ModuleDialogTest, VehicleCanChannelIsDrawnAndWrittenAsItsParameterWords)
{
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    const int slot = SlotOf(3001);
    ASSERT_GT(slot, 0);
    const bool opened = OpenModuleChannelSetup(window, *Setup, slot, 1, [&](QDialog &dialog) {
        auto *vci = qobject_cast<TVCISetup *>(&dialog);
        ASSERT_NE(vci, nullptr);
        dialog.show();
        vci->Frame()->StopTimer();
        EXPECT_FALSE(vci->findChild<QWidget *>(QStringLiteral("Internal_GroupBox"))->isVisible());
        EXPECT_FALSE(vci->Frame()->ApplyButton()->isEnabled());

        auto *id = vci->findChild<QLineEdit *>(QStringLiteral("VehicleID_Edit"));
        auto *start = vci->findChild<QLineEdit *>(QStringLiteral("Start_Edit"));
        auto *length = vci->findChild<QLineEdit *>(QStringLiteral("Length_Edit"));
        vci->findChild<QCheckBox *>(QStringLiteral("Intel_CheckBox"))->click();
        start->setText(QStringLiteral("12"));
        length->setText(QStringLiteral("8"));
        for (int c : {13, 12, 11, 10, 26, 25, 24, 23})
            EXPECT_TRUE(vci->CellDrawn(c)) << c;
        EXPECT_FALSE(vci->CellDrawn(14));

        // Too long for an integer; fits once it is a 64-bit float.
        length->setText(QStringLiteral("40"));
        EXPECT_FALSE(vci->Frame()->ApplyButton()->isEnabled());
        vci->findChild<QCheckBox *>(QStringLiteral("_64Bit_CheckBox"))->click();
        EXPECT_EQ(start->text(), QStringLiteral("0"));
        EXPECT_EQ(length->text(), QStringLiteral("64"));
        EXPECT_TRUE(vci->Frame()->ApplyButton()->isEnabled());
        // A 32-bit float fixes the length; a start beyond 32 goes back to 0.
        vci->findChild<QCheckBox *>(QStringLiteral("Signed_CheckBox"))->click();
        start->setText(QStringLiteral("40"));
        length->setText(QStringLiteral("8"));
        vci->findChild<QCheckBox *>(QStringLiteral("_32Bit_CheckBox"))->click();
        EXPECT_EQ(start->text(), QStringLiteral("0"));
        EXPECT_EQ(length->text(), QStringLiteral("32"));
        EXPECT_TRUE(length->isReadOnly());
        EXPECT_FALSE(start->isReadOnly());
        vci->findChild<QCheckBox *>(QStringLiteral("Signed_CheckBox"))->click();
        EXPECT_FALSE(length->isReadOnly());

        // The arrows stop at the message's edges: start 56 + length 8 cannot grow.
        start->setText(QStringLiteral("56"));
        length->setText(QStringLiteral("8"));
        auto arrow = [vci](const char *box, const char *which) {
            vci->findChild<QWidget *>(QLatin1String(box))
                ->findChild<QToolButton *>(QLatin1String(which))
                ->click();
        };
        arrow("Start_UpDown", "Up");
        arrow("Length_UpDown", "Up");
        EXPECT_EQ(start->text(), QStringLiteral("56"));
        EXPECT_EQ(length->text(), QStringLiteral("8"));
        arrow("Start_UpDown", "Down");
        arrow("Length_UpDown", "Up");
        EXPECT_EQ(start->text(), QStringLiteral("55"));
        EXPECT_EQ(length->text(), QStringLiteral("9"));
        // A start typed far past the message is refused, and the arrows leave it be.
        start->setText(QStringLiteral("2147483647"));
        arrow("Length_UpDown", "Up");
        EXPECT_EQ(length->text(), QStringLiteral("9"));
        EXPECT_EQ(vci->findChild<QLabel *>(QStringLiteral("Message_Label"))->text(),
                  QStringLiteral("Signal is too large for message"));
        EXPECT_FALSE(vci->Frame()->ApplyButton()->isEnabled());
        start->setText(QStringLiteral("12"));
        length->setText(QStringLiteral("8"));

        // An empty identifier does not read: Apply waits for one.
        id->setText(QString());
        EXPECT_FALSE(vci->Frame()->ApplyButton()->isEnabled());
        id->setText(QStringLiteral("18fef100"));
        ASSERT_TRUE(vci->Frame()->ApplyButton()->isEnabled());
        vci->Frame()->ApplyButton()->click();
        vci->Frame()->Tick();
        EXPECT_FALSE(vci->Frame()->ApplyButton()->isEnabled());
        EXPECT_EQ(LastWrite(3001, 2, 2), QByteArray::fromHex("00F1FE180C08C000"));
        dialog.hide();
    });
    EXPECT_TRUE(opened);
}

TEST_F(ModuleDialogTest, PickedDatabaseSignalFillsTheVehicleCanDialog)
{
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    const int slot = SlotOf(3001);
    QTemporaryDir dir;
    const QString dbc = dir.filePath(QStringLiteral("car.dbc"));
    {
        QFile f(dbc);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("BO_ 2566844672 Engine: 8 ECU\n"
                " SG_ Speed : 7|16@0+ (0.01,0) [0|655.35] \"km/h\" X\n"
                " SG_ Torque : 16|32@1- (0.5,-100) [0|1] \"Nm\" X\n"
                "SIG_VALTYPE_ 2566844672 Torque : 1;\n"
                // A CAN FD message: a Motorola signal in byte 12 lies before bit 0 here.
                "BO_ 300 FdMsg: 64 ECU\n"
                " SG_ FdSig : 100|8@0+ (1,0) [0|255] \"\" X\n"
                " SG_ Half : 8|16@1- (1,0) [0|1] \"\" X\n"
                "SIG_VALTYPE_ 300 Half : 1;\n"
                " SG_ Broken : 7|\n");
    }
    OpenModuleChannelSetup(window, *Setup, slot, 0, [&](QDialog &dialog) {
        auto *vci = qobject_cast<TVCISetup *>(&dialog);
        ASSERT_NE(vci, nullptr);
        dialog.show();
        vci->Frame()->StopTimer();

        vci->ChooseFile = [] { return QStringLiteral("/tmp/signals.txt"); };
        vci->LoadDatabase();
        EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Error), QStringList{"Invalid file type"});
        // A device named like a database is refused at once, not read until memory runs out.
        const QString zero = dir.filePath(QStringLiteral("zero.dbc"));
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
        vci->ChooseFile = [&zero] { return zero; };
        vci->LoadDatabase();
        EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Error).last(),
                  zero + QStringLiteral(" is not a regular file"));
        EXPECT_TRUE(Notes.Texts(TRecordingNotifier::TKind::Question).isEmpty());

        int shown = 0;
        vci->ChooseFile = [&dbc] { return dbc; };
        vci->ShowPicker = [&shown](TVCI_Database &picker) {
            ++shown;
            picker.TreeModel()->rowCount();
        };
        vci->LoadDatabase();
        EXPECT_EQ(shown, 1);
        // The bad last line stops the reading; the good signals stay.
        EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Error).last(),
                  QStringLiteral("Unable to read file"));
        EXPECT_EQ(vci->Picker()->Database().Signals.size(), 4u);

        // The menu is filled when it is about to show: message submenus, then their signals.
        QMenu *menu = vci->DatabaseMenu();
        EXPECT_EQ(menu->actions().size(), 1);
        emit menu->aboutToShow();
        ASSERT_EQ(menu->actions().size(), 3);
        QMenu *engine = menu->actions()[1]->menu();
        ASSERT_NE(engine, nullptr);
        ASSERT_EQ(engine->actions().size(), 2);
        engine->actions()[0]->trigger();

        EXPECT_EQ(vci->findChild<QLineEdit *>(QStringLiteral("VehicleID_Edit"))->text(),
                  QStringLiteral("18FEF100"));
        EXPECT_EQ(vci->findChild<QLineEdit *>(QStringLiteral("Start_Edit"))->text(),
                  QStringLiteral("48"));
        EXPECT_TRUE(vci->findChild<QCheckBox *>(QStringLiteral("Motorola_CheckBox"))->isChecked());
        EXPECT_TRUE(vci->findChild<QCheckBox *>(QStringLiteral("Unsigned_CheckBox"))->isChecked());
        EXPECT_EQ(vci->Frame()->NameEdit()->text(), QStringLiteral("Speed"));
        EXPECT_EQ(vci->Frame()->UnitsEdit()->text(), QStringLiteral("km/h"));
        EXPECT_EQ(vci->Frame()->ScaleEdit()->text(), QStringLiteral("0.01"));

        // A 32-bit float declaration chooses neither signed nor unsigned.
        vci->Picker()->Pick(1);
        EXPECT_TRUE(vci->findChild<QCheckBox *>(QStringLiteral("_32Bit_CheckBox"))->isChecked());
        EXPECT_EQ(vci->Frame()->OffsetEdit()->text(), QStringLiteral("-100"));
        EXPECT_TRUE(vci->Frame()->ApplyButton()->isEnabled());

        // A signal outside the 8 data bytes is refused, not sent with its start bit cut to 8 bits.
        // Its least significant bit is bit 5 of byte 13: six bytes past byte 7, bit 8 x -6 + 5.
        vci->Picker()->Pick(2);
        auto *start = vci->findChild<QLineEdit *>(QStringLiteral("Start_Edit"));
        EXPECT_EQ(start->text(), QStringLiteral("-43"));
        EXPECT_EQ(vci->findChild<QLabel *>(QStringLiteral("Message_Label"))->text(),
                  QStringLiteral("Signal is too large for message"));
        EXPECT_FALSE(vci->Frame()->ApplyButton()->isEnabled());

        // A float declared on 16 bits is no float the channel reads: the pick takes nothing.
        vci->Picker()->Pick(3);
        EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Error).last(),
                  QStringLiteral("Unable to handle messages bigger than 32 bits"));
        EXPECT_EQ(start->text(), QStringLiteral("-43"));
        EXPECT_TRUE(vci->findChild<QCheckBox *>(QStringLiteral("Unsigned_CheckBox"))->isChecked());
        EXPECT_FALSE(vci->Frame()->ApplyButton()->isEnabled());
        dialog.hide();
    });
}

TEST_F(ModuleDialogTest, PickedVciSignalWhoseIdentifierDoesNotReadChangesNothing)
{
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    const int slot = SlotOf(3001);
    QTemporaryDir dir;
    const QString vci = dir.filePath(QStringLiteral("car.vci"));
    {
        QFile f(vci);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Hex\n0x18FEF100\nrpm\n8\n16\n0\n0.25\n8000\n0\nunsigned\nintel\n"
                "Speed\n419361024\nkm/h\n0\n16\n0\n0.01\n655\n0\nunsigned\nintel\n");
    }
    OpenModuleChannelSetup(window, *Setup, slot, 0, [&](QDialog &dialog) {
        auto *setup = qobject_cast<TVCISetup *>(&dialog);
        ASSERT_NE(setup, nullptr);
        dialog.show();
        setup->Frame()->StopTimer();
        setup->ChooseFile = [&vci] { return vci; };
        setup->ShowPicker = [](TVCI_Database &) {};
        setup->LoadDatabase();
        ASSERT_EQ(setup->Picker()->Database().Signals.size(), 2u);
        auto *id = setup->findChild<QLineEdit *>(QStringLiteral("VehicleID_Edit"));
        const QString idBefore = id->text(), nameBefore = setup->Frame()->NameEdit()->text();

        setup->Picker()->Pick(0);
        EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Error),
                  QStringList{QStringLiteral("Unable to read file")});
        EXPECT_EQ(id->text(), idBefore);
        EXPECT_EQ(setup->Frame()->NameEdit()->text(), nameBefore);
        EXPECT_FALSE(setup->Frame()->ApplyButton()->isEnabled());

        setup->Picker()->Pick(1);
        EXPECT_EQ(id->text(), QStringLiteral("18FEF100"));
        EXPECT_EQ(setup->Frame()->NameEdit()->text(), QStringLiteral("Speed"));
        EXPECT_TRUE(setup->Frame()->ApplyButton()->isEnabled());
        dialog.hide();
    });
}

// The set-up window keeps the file last read: its signals can be chosen for any vehicle CAN
// channel without reading the file again, until another file is read or the window closes.
TEST_F(ModuleDialogTest, LoadedDatabaseServesEveryVehicleCanChannelOfTheWindow)
{
    QTemporaryDir dir;
    const QString dbc = dir.filePath(QStringLiteral("car.dbc"));
    const QString vci = dir.filePath(QStringLiteral("other.vci"));
    {
        QFile f(dbc);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("BO_ 256 Engine: 8 ECU\n"
                " SG_ Speed : 7|16@0+ (0.01,0) [0|655.35] \"km/h\" X\n");
        QFile g(vci);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write("Temp\n257\ndegC\n8\n8\n-40\n1\n215\n-40\nunsigned\nintel\n");
    }
    // A channel's dialog opened from the module grid, as the user does, closed after `use`.
    auto openChannel = [this](QWidget *window, TChannelGridModel *model, int channel,
                              const std::function<void(TVCISetup &)> &use) {
        auto *grid =
            window->findChild<QTableView *>(QStringLiteral("Module%1_Grid").arg(SlotOf(3001)));
        ASSERT_NE(grid, nullptr);
        bool ran = false;
        QTimer wait;
        wait.setInterval(10);
        QObject::connect(&wait, &QTimer::timeout, window, [&] {
            auto *setup = qobject_cast<TVCISetup *>(QApplication::activeModalWidget());
            if (!setup)
                return;
            wait.stop();
            ran = true;
            setup->Frame()->StopTimer();
            setup->ChooseFile = {};
            setup->ShowPicker = [](TVCI_Database &) {};
            use(*setup);
            setup->Frame()->RequestClose();
            setup->Frame()->Tick();
            if (setup->isVisible())
                setup->reject(); // a failed check must not leave the test waiting
        });
        wait.start();
        emit grid->clicked(model->index(channel + 1, 0));
        EXPECT_TRUE(ran) << "channel " << channel;
    };
    auto load = [](TVCISetup &setup, const QString &file) {
        setup.ChooseFile = [file] { return file; };
        setup.LoadDatabase();
    };

    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    TChannelGridModel *model = window->ModuleModel(SlotOf(3001));
    ASSERT_NE(model, nullptr);
    openChannel(window, model, 0, [&](TVCISetup &setup) { load(setup, dbc); });

    openChannel(window, model, 1, [&](TVCISetup &setup) {
        QMenu *menu = setup.DatabaseMenu();
        emit menu->aboutToShow();
        ASSERT_EQ(menu->actions().size(), 2) << "\"Load Database\" and the file's message";
        QMenu *engine = menu->actions()[1]->menu();
        ASSERT_NE(engine, nullptr);
        ASSERT_EQ(engine->actions().size(), 1);
        engine->actions()[0]->trigger();
        EXPECT_EQ(setup.Frame()->NameEdit()->text(), QStringLiteral("Speed"));
        setup.Frame()->ApplyButton()->click();
        setup.Frame()->Tick();
        // Identifier 256, start 48 and length 16, Motorola unsigned.
        EXPECT_EQ(LastWrite(3001, 2, 2).toHex(), QByteArray("0001000030100000"));
        load(setup, vci);
    });
    EXPECT_TRUE(Notes.Texts(TRecordingNotifier::TKind::Error).isEmpty());

    // The file read last is the one offered.
    openChannel(window, model, 0, [&](TVCISetup &setup) {
        QMenu *menu = setup.DatabaseMenu();
        emit menu->aboutToShow();
        ASSERT_EQ(menu->actions().size(), 2);
        EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Temp"));
        EXPECT_EQ(setup.Picker()->Database().Signals.size(), 1u);
    });

    // The set-up read again opens a new window, which starts without one.
    CloseWith(window);
    MakeSetup();
    window = Open();
    ASSERT_NE(window, nullptr);
    model = window->ModuleModel(SlotOf(3001));
    ASSERT_NE(model, nullptr);
    openChannel(window, model, 0, [&](TVCISetup &setup) {
        emit setup.DatabaseMenu()->aboutToShow();
        EXPECT_EQ(setup.DatabaseMenu()->actions().size(), 1);
        EXPECT_TRUE(setup.Picker()->Database().Signals.empty());
    });
}

TEST_F(ModuleDialogTest, VehicleBusRateIsChosenAndWrittenAsTheModulesConfiguration)
{
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    const int slot = SlotOf(3001);
    THalvernModule *module = Setup->Info.Module(slot);
    EXPECT_NE(window->findChild<QPushButton *>(QStringLiteral("VehicleBaudRate_Btn")), nullptr);
    {
        // The simulated module holds 0A/14: no preset, so "Other" with its rate.
        TVehicleBaudRate dialog(*Setup, slot);
        EXPECT_EQ(dialog.Choice(), 4);
        EXPECT_EQ(dialog.findChildren<QRadioButton *>().last()->text(),
                  QStringLiteral("Other - 90.909 KBit"));
    }
    module->SetConfigByte(1, 0x81);
    module->SetConfigByte(2, 0x32);
    {
        const qsizetype writes = SimModule(3001).Writes.size();
        TVehicleBaudRate dialog(*Setup, slot);
        EXPECT_EQ(dialog.Choice(), 1);
        EXPECT_EQ(SimModule(3001).Writes.size(), writes) << "showing writes nothing";
        dialog.Choose(2);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(LastWrite(3001, 1, 7).left(2), QByteArray::fromHex("8332"));
    EXPECT_EQ(LastWrite(3001, 1, 7).mid(2), QByteArray::fromHex("000000000000"));
    EXPECT_EQ(module->GetConfigByte(1), 0x83);
    {
        TVehicleBaudRate dialog(*Setup, slot);
        uint8_t asked = 0;
        dialog.AskCalculator = [&asked](uint8_t code, uint8_t &btr0, uint8_t &btr1) {
            asked = code;
            btr0 = 0x05;
            btr1 = 0x2B;
            return true;
        };
        dialog.Change();
        EXPECT_EQ(asked, 11) << "the module's type chooses the controller";
    }
    EXPECT_EQ(LastWrite(3001, 1, 7).left(2), QByteArray::fromHex("052B"));
}

// A rate the module does not take leaves the dialog open on the user's choice, so it can be
// tried again or closed knowing the module kept its own.
TEST_F(ModuleDialogTest, VehicleBusRateTheModuleRefusesKeepsTheDialogOpen)
{
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    const int slot = SlotOf(3001);
    THalvernModule *module = Setup->Info.Module(slot);
    module->SetConfigByte(1, 0x81);
    module->SetConfigByte(2, 0x32);
    SimModule(3001).RefusedWrites = {{1, 7}};
    TVehicleBaudRate dialog(*Setup, slot);
    dialog.show();
    dialog.Choose(2);
    EXPECT_EQ(module->GetConfigByte(1), 0x81);
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Error).size(), 1);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    SimModule(3001).RefusedWrites.clear();
    dialog.Choose(2);
    EXPECT_EQ(module->GetConfigByte(1), 0x83);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// The bytes beside the bit rate are the module's own: when the scan did not get them, the
// dialog asks the module, and writes nothing while it cannot.
TEST_F(ModuleDialogTest, VehicleBusRateOfAnUnreadModuleKeepsItsOtherConfigurationBytes)
{
    const QByteArray held = QByteArray::fromHex("8132051122334455");
    for (int i = 0; i < 8; ++i)
        SimModule(3001).Blocks[{1, 7}][size_t(i)] = uint8_t(held[i]);
    SimModule(3001).SilentReads = {{1, 7}};
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    const int slot = SlotOf(3001);
    ASSERT_GT(slot, 0);
    {
        TVehicleBaudRate dialog(*Setup, slot);
        dialog.show();
        EXPECT_EQ(dialog.Choice(), -1) << "no rate is the module's";
        EXPECT_EQ(dialog.findChildren<QRadioButton *>().last()->text(), QStringLiteral("Other"));
        dialog.Choose(2);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(LastWrite(3001, 1, 7).isEmpty());

    SimModule(3001).SilentReads.clear();
    {
        TVehicleBaudRate dialog(*Setup, slot);
        EXPECT_EQ(dialog.Choice(), 1);
        dialog.Choose(2);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(LastWrite(3001, 1, 7).toHex(), QByteArray::fromHex("8332051122334455").toHex());
}

namespace
{
// A unit type whose type-43 modules have channels, beside a module that answers with its own
// dialog and a module of a type no scan reads, known from the channel it logs.
class ChannelDialogRuleTest : public ModuleDialogTest
{
protected:
    ChannelDialogRuleTest()
    {
        Sim.ApplyPersonality(TSimPersonality::ForUnitType(41));
        Sim.Setup().Modules = {TSimModule::Make(43, 7001, 9, 0, 5), TSimModule::Make(15, 7002),
                               TSimModule::Make(99, 7003, 9, 0, 1)};
        SetLogSlot(0, "Odd 1", 7003, 0);
        MakeSetup();
    }
};
} // namespace

// The grid opens a channel's dialog only for a module that answered the scan, and never for
// the type-43 modules, whose channels are fixed: their dialog would only poll the module.
TEST_F(ChannelDialogRuleTest, OnlyAModuleOnTheBusWithChannelsToSetOpensADialog)
{
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    const struct {
        uint32_t Serial;
        bool Opens;
    } cases[] = {{7001, false}, {7002, true}, {7003, false}};
    for (const auto &c : cases) {
        const int slot = SlotOf(c.Serial);
        ASSERT_GT(slot, 0) << c.Serial;
        ASSERT_FALSE(Setup->Info.Module(slot)->FChannels.empty()) << c.Serial;
        constexpr uint32_t kUntouched = 0xFFFFFFFF;
        Sim.Setup().ListenIdentifier = kUntouched;
        bool ran = false;
        const bool opened =
            OpenModuleChannelSetup(window, *Setup, slot, 0, [&](QDialog &) { ran = true; });
        EXPECT_EQ(opened, c.Opens) << c.Serial;
        EXPECT_EQ(ran, c.Opens) << c.Serial;
        EXPECT_EQ(Sim.Setup().ListenIdentifier != kUntouched, c.Opens)
            << c.Serial << ": the module is only polled for a dialog that opens";
    }
}

namespace
{
class ModuleSettingsDialogTest : public ModuleDialogTest
{
protected:
    ModuleSettingsDialogTest()
    {
        Sim.Setup().Modules = {TSimModule::Make(4, 5001), TSimModule::Make(5, 5002),
                               TSimModule::Make(40, 5003)};
        Sim.Setup().Modules[1].SetChannelName(1, "TC 1",
                                              "\xb0"
                                              "C  ");
        MakeSetup();
    }
};
} // namespace

TEST_F(ModuleSettingsDialogTest, TemperatureUnitsChooseScaleAndOffsetAndLockThem)
{
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    const int slot = SlotOf(5002);
    ASSERT_GT(slot, 0);
    OpenModuleChannelSetup(window, *Setup, slot, 0, [&](QDialog &dialog) {
        auto *px8 = qobject_cast<TPX8Setup *>(&dialog);
        ASSERT_NE(px8, nullptr);
        dialog.show();
        px8->Frame()->StopTimer();
        auto *units = dialog.findChild<QComboBox *>(QStringLiteral("Units_ComboBox"));
        // Stored "°C" followed by blanks is Celsius; nothing changed by showing it.
        EXPECT_EQ(units->currentIndex(), 0);
        EXPECT_FALSE(px8->Frame()->ApplyButton()->isEnabled());
        units->activated(1);
        EXPECT_EQ(px8->Frame()->ScaleEdit()->text(), QStringLiteral("1.799276"));
        EXPECT_EQ(px8->Frame()->OffsetEdit()->text(), QStringLiteral("32.072357"));
        EXPECT_TRUE(px8->Frame()->ScaleEdit()->isReadOnly());
        EXPECT_TRUE(px8->Frame()->OffsetEdit()->isReadOnly());
        EXPECT_EQ(px8->Frame()->UnitsEdit()->text(), QStringLiteral("\u00B0F"));
        units->activated(3);
        EXPECT_FALSE(px8->Frame()->ScaleEdit()->isReadOnly());
        dialog.hide();
    });
}

TEST_F(ModuleSettingsDialogTest, OwnSettingsAreEncodedIntoTheChannelsParameters)
{
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    const int input = SlotOf(5003), frequency = SlotOf(5001);
    ASSERT_GT(input, 0);
    ASSERT_GT(frequency, 0);
    ASSERT_GE(Setup->Info.Module(input)->FChannels.size(), 13u);
    ASSERT_GE(Setup->Info.Module(frequency)->FChannels.size(), 10u);

    // Input module channel 11 (index 11): pulse count, rising edge.
    OpenModuleChannelSetup(window, *Setup, input, 11, [&](QDialog &dialog) {
        auto *in = qobject_cast<TInputModuleSetup *>(&dialog);
        ASSERT_NE(in, nullptr);
        dialog.show();
        in->Frame()->StopTimer();
        auto *mode = dialog.findChild<QComboBox *>(QStringLiteral("mode_ComboBox"));
        auto *edge = dialog.findChild<QComboBox *>(QStringLiteral("edge_ComboBox"));
        edge->setCurrentIndex(1);
        edge->activated(1);
        mode->setCurrentIndex(1);
        mode->activated(1);
        EXPECT_FALSE(edge->isVisible()) << "a pulse count has no edge to choose";
        EXPECT_EQ(in->Frame()->ScaleEdit()->text(), QStringLiteral("1"));
        EXPECT_TRUE(in->Frame()->ScaleEdit()->isReadOnly());
        in->Frame()->ApplyButton()->click();
        in->Frame()->Tick();
        dialog.hide();
    });
    EXPECT_EQ(Setup->Info.Module(input)->FChannels[11].GetParam(1), 2);
    EXPECT_EQ(Setup->Info.Module(input)->FChannels[11].GetParam(2), 2);
    EXPECT_EQ(LastWrite(5003, 12, 2).left(4), QByteArray::fromHex("02000200"));

    // Frequency module channel index 9: its range goes into parameter 1's high byte.
    const int16_t before = Setup->Info.Module(frequency)->FChannels[9].GetParam(1);
    OpenModuleChannelSetup(window, *Setup, frequency, 9, [&](QDialog &dialog) {
        auto *qin = qobject_cast<TQIN02Setup *>(&dialog);
        ASSERT_NE(qin, nullptr);
        dialog.show();
        qin->Frame()->StopTimer();
        auto *range = dialog.findChild<QComboBox *>(QStringLiteral("ComboBox1"));
        EXPECT_TRUE(range->isVisible());
        range->setCurrentIndex(4);
        range->activated(4);
        EXPECT_TRUE(qin->Frame()->ApplyButton()->isEnabled());
        qin->Frame()->ApplyButton()->click();
        qin->Frame()->Tick();
        dialog.hide();
    });
    EXPECT_EQ(uint16_t(Setup->Info.Module(frequency)->FChannels[9].GetParam(1)),
              uint16_t((uint16_t(before) & 0x00FF) | 0x0400));
}

namespace
{
class KYRDialogTest : public ModuleDialogTest
{
protected:
    KYRDialogTest()
    {
        Sim.Setup().Modules = {TSimModule::Make(32, 6001)};
        MakeSetup();
    }
    // A channel of module 6001 as a fuel mode left it in the module: the scale is the units'
    // factor over 1000 x pulses per cc.
    void StoreFuelChannel(int channel, const QByteArray &units, float scale, uint16_t param3)
    {
        TSimModule &module = SimModule(6001);
        module.SetChannelName(channel + 1, "Fuel", units);
        TSimBlock &scaleOffset = module.Blocks[{channel + 1, 1}];
        scaleOffset.fill(0);
        std::memcpy(scaleOffset.data(), &scale, sizeof scale);
        TSimBlock &params = module.Blocks[{channel + 1, 2}];
        params[4] = uint8_t(param3 & 0xFF);
        params[5] = uint8_t(param3 >> 8);
        params[6] = 0x01;
        params[7] = 0x06; // the fuel mode
    }
};
} // namespace

// Fuel flow on the third channel: the scale field shows the units' factor, the module stores
// it divided by the pulses per cc, smoothing is held to 1000 beside the speed source, and the
// two flow-rate channels follow in the same units.
TEST_F(KYRDialogTest, FuelFlowStoresItsPulsesSmoothingAndFlowRateChannels)
{
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    const int slot = SlotOf(6001);
    ASSERT_GT(slot, 0);
    const THalvernModule *module = Setup->Info.Module(slot);
    ASSERT_GE(module->FChannels.size(), 6u);
    OpenModuleChannelSetup(window, *Setup, slot, 2, [&](QDialog &dialog) {
        auto *kyr = qobject_cast<TKYRSetup *>(&dialog);
        ASSERT_NE(kyr, nullptr);
        dialog.show();
        kyr->Frame()->StopTimer();
        EXPECT_FALSE(kyr->Frame()->ApplyButton()->isEnabled());
        auto *mode = dialog.findChild<QComboBox *>(QStringLiteral("Mode_ComboBox"));
        ASSERT_EQ(mode->count(), 6);
        mode->setCurrentIndex(5);
        mode->activated(5);
        EXPECT_EQ(kyr->Frame()->ScaleEdit()->text(), QStringLiteral("3600"));
        EXPECT_TRUE(kyr->Frame()->ScaleEdit()->isReadOnly());
        auto *units = dialog.findChild<QComboBox *>(QStringLiteral("FuelUsed_ComboBox"));
        units->setCurrentIndex(1);
        units->activated(1);
        EXPECT_EQ(kyr->Frame()->UnitsEdit()->text(), QStringLiteral("Gal(UK)/h"));
        EXPECT_EQ(kyr->Frame()->ScaleEdit()->text(), QStringLiteral("791.88767496"));
        dialog.findChild<QLineEdit *>(QStringLiteral("PulsesPerCC_Edit"))
            ->setText(QStringLiteral("10"));
        dialog.findChild<QLineEdit *>(QStringLiteral("Smoothing_Edit"))
            ->setText(QStringLiteral("5000"));
        auto *source = dialog.findChild<QComboBox *>(QStringLiteral("SpeedSource_ComboBox"));
        source->setCurrentIndex(2);
        source->activated(2);
        ASSERT_TRUE(kyr->Frame()->ApplyButton()->isEnabled());
        kyr->Frame()->ApplyButton()->click();
        kyr->Frame()->Tick();
        EXPECT_FALSE(kyr->Frame()->ApplyButton()->isEnabled());
        dialog.hide();
    });
    const TModuleChannel &flow = module->FChannels[2];
    EXPECT_EQ(flow.Units(), QStringLiteral("Gal(UK)/h"));
    EXPECT_FLOAT_EQ(flow.GetScale(), float(791.88767496 / 10000.0));
    EXPECT_EQ(uint16_t(flow.GetParam(3)), 1000 | (2 << 12));
    EXPECT_EQ(uint16_t(flow.GetParam(4)), (6 << 8) | 1);
    EXPECT_EQ(module->FChannels[4].Name(), QStringLiteral("FlowRate1"));
    EXPECT_EQ(module->FChannels[4].Units(), QStringLiteral("gUK/100mi"));
    EXPECT_FLOAT_EQ(module->FChannels[4].GetScale(), 1.609344f);
    EXPECT_EQ(module->FChannels[5].Units(), QStringLiteral("mi/gUK"));
    EXPECT_EQ(Setup->Info.FSelectedChannel.GetChannelIndex(), 2) << "the flow channel again";

    // Opened again, the stored scale gives the pulses per cc back.
    OpenModuleChannelSetup(window, *Setup, slot, 2, [&](QDialog &dialog) {
        dialog.show();
        qobject_cast<TKYRSetup *>(&dialog)->Frame()->StopTimer();
        EXPECT_EQ(dialog.findChild<QLineEdit *>(QStringLiteral("PulsesPerCC_Edit"))->text(),
                  QStringLiteral("10"));
        EXPECT_EQ(
            dialog.findChild<QComboBox *>(QStringLiteral("FuelUsed_ComboBox"))->currentIndex(), 1);
        EXPECT_EQ(dialog.findChild<QLineEdit *>(QStringLiteral("Smoothing_Edit"))->text(),
                  QStringLiteral("1000"));
        dialog.hide();
    });
}

// The module divides fuel pulses by its scale, the unit factor over the pulses per cc: with
// none typed, Apply would send the factor itself (a litre or more a pulse) and say nothing.
TEST_F(KYRDialogTest, FuelWithoutPulsesPerCCIsNotApplied)
{
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    const int slot = SlotOf(6001);
    ASSERT_GT(slot, 0);
    const THalvernModule *module = Setup->Info.Module(slot);
    ASSERT_GE(module->FChannels.size(), 3u);
    const struct {
        int Channel;
        const char *Pulses;
    } cases[] = {{1, ""}, {1, "0"}, {2, ""}, {2, "0"}, {2, "-5"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.Channel) + " '" + c.Pulses + "'");
        const float scaleBefore = module->FChannels[size_t(c.Channel)].GetScale();
        OpenModuleChannelSetup(window, *Setup, slot, c.Channel, [&](QDialog &dialog) {
            auto *kyr = qobject_cast<TKYRSetup *>(&dialog);
            ASSERT_NE(kyr, nullptr);
            dialog.show();
            kyr->Frame()->StopTimer();
            auto *mode = dialog.findChild<QComboBox *>(QStringLiteral("Mode_ComboBox"));
            mode->setCurrentIndex(mode->count() - 1); // fuel
            mode->activated(mode->count() - 1);
            auto *pulses = dialog.findChild<QLineEdit *>(QStringLiteral("PulsesPerCC_Edit"));
            pulses->setText(QString::fromLatin1(c.Pulses));
            pulses->textEdited(pulses->text());
            EXPECT_FALSE(kyr->Frame()->ApplyButton()->isEnabled());
            EXPECT_FALSE(pulses->styleSheet().isEmpty()) << "the field is marked";
            kyr->Frame()->ApplyButton()->click();
            pulses->setText(QStringLiteral("10"));
            pulses->textEdited(pulses->text());
            EXPECT_TRUE(kyr->Frame()->ApplyButton()->isEnabled());
            EXPECT_TRUE(pulses->styleSheet().isEmpty());
            dialog.hide();
        });
        EXPECT_EQ(module->FChannels[size_t(c.Channel)].GetScale(), scaleBefore);
    }
}

// The fuel flow's Apply also fills the two flow-rate channels, which have no dialog of their
// own: a flow-rate write the module refuses leaves the Apply to be done again, as a refused
// write of the channel itself does.
TEST_F(KYRDialogTest, AFlowRateWriteTheModuleRefusesLeavesApplyToPressAgain)
{
    SimModule(6001).RefusedWrites = {{5, ModuleKinds::UnitsChars}}; // FlowRate1's units
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    const int slot = SlotOf(6001);
    ASSERT_GT(slot, 0);
    const THalvernModule *module = Setup->Info.Module(slot);
    ASSERT_GE(module->FChannels.size(), 6u);
    const QString storedUnits = module->FChannels[4].Units();
    OpenModuleChannelSetup(window, *Setup, slot, 2, [&](QDialog &dialog) {
        auto *kyr = qobject_cast<TKYRSetup *>(&dialog);
        ASSERT_NE(kyr, nullptr);
        dialog.show();
        THalvernChannelFrame *frame = kyr->Frame();
        frame->StopTimer();
        auto *mode = dialog.findChild<QComboBox *>(QStringLiteral("Mode_ComboBox"));
        mode->setCurrentIndex(5);
        mode->activated(5);
        auto *units = dialog.findChild<QComboBox *>(QStringLiteral("FuelUsed_ComboBox"));
        units->setCurrentIndex(1);
        units->activated(1);
        ASSERT_TRUE(frame->ApplyButton()->isEnabled());

        frame->ApplyButton()->click();
        frame->Tick();
        EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Error),
                  QStringList{QStringLiteral("Failed to write data to module")});
        EXPECT_TRUE(frame->ApplyButton()->isEnabled());
        EXPECT_TRUE(frame->HasChanges());
        EXPECT_EQ(module->FChannels[4].Units(), storedUnits);
        EXPECT_TRUE(LastWrite(6001, 6, ModuleKinds::NameChars).isEmpty())
            << "FlowRate2 is not written after FlowRate1 failed";

        SimModule(6001).RefusedWrites.clear();
        frame->ApplyButton()->click();
        frame->Tick();
        EXPECT_FALSE(frame->ApplyButton()->isEnabled());
        EXPECT_FALSE(frame->HasChanges());
        dialog.hide();
    });
    EXPECT_EQ(module->FChannels[4].Units(), QStringLiteral("gUK/100mi"));
    EXPECT_EQ(module->FChannels[5].Units(), QStringLiteral("mi/gUK"));
}

// A stored fuel channel shows its units' factor in the scale field, not the stored scale:
// that is the loading, not a change of the user's, so Close asks nothing and nothing is
// written back.
TEST_F(KYRDialogTest, OpeningAStoredFuelChannelChangesNothing)
{
    const struct {
        const char *Name;
        int Channel;
        QByteArray Units;
        float Scale;
        uint16_t Param3;
        const char *ScaleField;
    } cases[] = {
        {"fuel flow", 2, "Gal(UK)/h", float(791.88767496 / 10000.0), 1000 | (2 << 12),
         "791.88767496"},
        {"fuel used", 1, "Gal(US)", float(0.2641720524 / 7000.0), 0, "0.2641720524"},
    };
    for (const auto &c : cases)
        StoreFuelChannel(c.Channel, c.Units, c.Scale, c.Param3);
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    const int slot = SlotOf(6001);
    ASSERT_GT(slot, 0);
    SimModule(6001).Writes.clear(); // the scan's own guard
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        bool closed = false;
        OpenModuleChannelSetup(window, *Setup, slot, c.Channel, [&](QDialog &dialog) {
            auto *kyr = qobject_cast<TKYRSetup *>(&dialog);
            ASSERT_NE(kyr, nullptr);
            dialog.show();
            kyr->Frame()->StopTimer();
            EXPECT_EQ(kyr->Frame()->ScaleEdit()->text(), QLatin1String(c.ScaleField));
            EXPECT_FALSE(kyr->Frame()->ApplyButton()->isEnabled());
            kyr->Frame()->RequestClose();
            kyr->Frame()->Tick();
            closed = !dialog.isVisible();
            dialog.hide();
        });
        EXPECT_TRUE(closed) << "closed without a question";
        const TModuleChannel &channel = Setup->Info.Module(slot)->FChannels[size_t(c.Channel)];
        EXPECT_EQ(std::bit_cast<uint32_t>(channel.GetScale()), std::bit_cast<uint32_t>(c.Scale));
        EXPECT_EQ(channel.Units(), QString::fromLatin1(c.Units));
    }
    EXPECT_TRUE(Notes.Texts(TRecordingNotifier::TKind::Question).isEmpty());
    EXPECT_TRUE(SimModule(6001).Writes.isEmpty());
}

// Fuel flow chosen again starts in litres per hour: the unit list must show the units and
// the factor that Apply writes, whatever it showed before.
TEST_F(KYRDialogTest, FuelFlowChosenAgainShowsTheUnitsItWrites)
{
    StoreFuelChannel(2, "Gal(UK)/h", float(791.88767496 / 10000.0), 0);
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    const int slot = SlotOf(6001);
    ASSERT_GT(slot, 0);
    OpenModuleChannelSetup(window, *Setup, slot, 2, [&](QDialog &dialog) {
        auto *kyr = qobject_cast<TKYRSetup *>(&dialog);
        ASSERT_NE(kyr, nullptr);
        dialog.show();
        kyr->Frame()->StopTimer();
        auto *units = dialog.findChild<QComboBox *>(QStringLiteral("FuelUsed_ComboBox"));
        ASSERT_EQ(units->currentText(), QStringLiteral("Gal(UK)/h"));
        auto *mode = dialog.findChild<QComboBox *>(QStringLiteral("Mode_ComboBox"));
        for (int index : {0, 5}) {
            mode->setCurrentIndex(index);
            mode->activated(index);
        }
        EXPECT_EQ(units->currentText(), QStringLiteral("Litres/hr"));
        EXPECT_EQ(kyr->Frame()->UnitsEdit()->text(), QStringLiteral("Litres/hr"));
        EXPECT_EQ(kyr->Frame()->ScaleEdit()->text(), QStringLiteral("3600"));
        kyr->Frame()->ApplyButton()->click();
        kyr->Frame()->Tick();
        dialog.hide();
    });
    const THalvernModule *module = Setup->Info.Module(slot);
    EXPECT_EQ(module->FChannels[2].Units(), QStringLiteral("Litres/hr"));
    EXPECT_FLOAT_EQ(module->FChannels[2].GetScale(), float(3600.0 / 10000.0));
    EXPECT_EQ(module->FChannels[4].Units(), QStringLiteral("li/100km"));
}

// The six-channel module's last two channels are the flow rates the fuel channel fills: they
// have no counter set-up, and a dialog's Apply would overwrite their parameter words.
TEST_F(KYRDialogTest, OnlyTheFourCounterChannelsOpenADialog)
{
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    const int slot = SlotOf(6001);
    ASSERT_GT(slot, 0);
    ASSERT_EQ(Setup->Info.Module(slot)->FChannels.size(), 6u);
    const struct {
        int Channel;
        bool Opens;
    } cases[] = {{3, true}, {4, false}, {5, false}};
    for (const auto &c : cases) {
        Setup->Info.FSelectedChannel.SetChannelIndex(0);
        constexpr uint32_t kUntouched = 0xFFFFFFFF;
        Sim.Setup().ListenIdentifier = kUntouched;
        bool ran = false;
        const bool opened =
            OpenModuleChannelSetup(window, *Setup, slot, c.Channel, [&](QDialog &) { ran = true; });
        EXPECT_EQ(opened, c.Opens) << c.Channel;
        EXPECT_EQ(ran, c.Opens) << c.Channel;
        EXPECT_EQ(Setup->Info.FSelectedChannel.GetChannelIndex(), c.Opens ? c.Channel : 0)
            << c.Channel;
        EXPECT_EQ(Sim.Setup().ListenIdentifier != kUntouched, c.Opens)
            << c.Channel << ": the module is only told of a channel whose dialog opens";
    }
}

TEST_F(KYRDialogTest, SpeedModeTakesItsWheelFromTheTyreWall)
{
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    const int slot = SlotOf(6001);
    OpenModuleChannelSetup(window, *Setup, slot, 0, [&](QDialog &dialog) {
        auto *kyr = qobject_cast<TKYRSetup *>(&dialog);
        ASSERT_NE(kyr, nullptr);
        dialog.show();
        kyr->Frame()->StopTimer();
        auto *mode = dialog.findChild<QComboBox *>(QStringLiteral("Mode_ComboBox"));
        EXPECT_EQ(mode->count(), 5) << "no fuel on the first channel";
        mode->setCurrentIndex(2);
        mode->activated(2);
        EXPECT_TRUE(dialog.findChild<QWidget *>(QStringLiteral("WheelDiam_Panel"))->isVisible());
        kyr->PickTyre = [](int &w, int &h, QString &rim) {
            w = 205;
            h = 55;
            rim = QStringLiteral("16");
            return true;
        };
        kyr->SelectDefaultWheel();
        EXPECT_EQ(dialog.findChild<QLineEdit *>(QStringLiteral("WheelDiam_Edit"))->text(),
                  QStringLiteral("632"));
        EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("WheelDescription_Label"))->text(),
                  QStringLiteral("205 / 55 R16"));
        dialog.findChild<QLineEdit *>(QStringLiteral("PPR_Edit"))->setText(QStringLiteral("48"));
        kyr->Frame()->ApplyButton()->click();
        kyr->Frame()->Tick();
        dialog.hide();
    });
    const TModuleChannel &speed = Setup->Info.Module(slot)->FChannels[0];
    EXPECT_EQ(speed.GetParam(1), 48);
    EXPECT_EQ(speed.GetParam(2), 632);
    EXPECT_EQ(uint16_t(speed.GetParam(4)), (3 << 8) | 1);
    EXPECT_FLOAT_EQ(speed.GetScale(), 1.0f);
}

// The brake-trigger reset bit belongs to the channel, not to the mode shown: a mode whose
// reset box is hidden must hand the stored bit back untouched. Only the two-channel modules,
// which have no counter to reset, always clear it.
TEST_F(KYRDialogTest, HiddenResetPanelKeepsParameter5Bit4)
{
    Sim.Setup().Modules.push_back(TSimModule::Make(19, 6002));
    const struct {
        uint32_t Serial;
        int Channel;
        uint16_t Param4; // the mode, in its high byte
        const char *Sent;
        uint16_t Kept;
    } cases[] = {
        {6001, 0, 0x0101, "1000", 0x0010}, // Frequency
        {6001, 1, 0x0201, "1000", 0x0010}, // RPM
        {6001, 3, 0x0301, "1000", 0x0010}, // Speed (km/h)
        {6001, 2, 0x0601, "1000", 0x0010}, // Fuel flow
        {6002, 0, 0x0101, "0000", 0x0000}, // a two-channel module
    };
    for (const auto &c : cases) {
        TSimBlock &params = SimModule(c.Serial).Blocks[{c.Channel + 1, 2}];
        params[6] = uint8_t(c.Param4 & 0xFF);
        params[7] = uint8_t(c.Param4 >> 8);
        TSimBlock &tail = SimModule(c.Serial).Blocks[{c.Channel + 1, 5}];
        tail[3] = 0x10;
        tail[4] = 0x00;
    }
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    for (const auto &c : cases) {
        const int slot = SlotOf(c.Serial);
        ASSERT_GT(slot, 0);
        const bool opened =
            OpenModuleChannelSetup(window, *Setup, slot, c.Channel, [&](QDialog &dialog) {
                auto *kyr = qobject_cast<TKYRSetup *>(&dialog);
                ASSERT_NE(kyr, nullptr);
                dialog.show();
                kyr->Frame()->StopTimer();
                Type(kyr->Frame()->NameEdit(), QStringLiteral("renamed"));
                kyr->Frame()->ApplyButton()->click();
                kyr->Frame()->Tick();
                dialog.hide();
            });
        ASSERT_TRUE(opened) << c.Serial << '/' << c.Channel;
        const TModuleChannel &channel = Setup->Info.Module(slot)->FChannels[size_t(c.Channel)];
        EXPECT_EQ(channel.Name(), QStringLiteral("renamed")) << c.Serial << '/' << c.Channel;
        EXPECT_EQ(LastWrite(c.Serial, c.Channel + 1, 5).mid(3, 2).toHex(), QByteArray(c.Sent))
            << c.Serial << '/' << c.Channel << " mode " << (c.Param4 >> 8);
        EXPECT_EQ(uint16_t(channel.GetParam(5)), c.Kept)
            << c.Serial << '/' << c.Channel << " mode " << (c.Param4 >> 8);
    }
}

namespace
{
class ParameterWordDialogTest : public ModuleDialogTest
{
protected:
    ParameterWordDialogTest()
    {
        Sim.Setup().Modules = {TSimModule::Make(32, 6001), TSimModule::Make(40, 5003)};
        MakeSetup();
    }
};
} // namespace

// Pulses per revolution and the wheel diameter are kept as signed 16-bit words: a larger
// number would reach the module wrapped (70000 pulses as 4464), so Apply refuses it as it
// refuses a scale that does not read.
TEST_F(ParameterWordDialogTest, NumbersBeyondAParameterWordAreRefused)
{
    const struct {
        uint32_t Serial;
        int Channel;
        int Mode; // the KYR output mode that shows the field; -1 for the input module
        const char *Edit;
        const char *Text;
        int Param; // the parameter the field goes into
    } cases[] = {
        {6001, 0, 1, "PPR_Edit", "70000", 0},       {6001, 0, 2, "WheelDiam_Edit", "40000", 0},
        {5003, 12, -1, "PPR_Edit", "40000", 0},     {6001, 0, 1, "PPR_Edit", "32767", 1},
        {6001, 1, 2, "WheelDiam_Edit", "32767", 2}, {5003, 12, -1, "PPR_Edit", "32767", 3},
    };
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    for (const auto &c : cases) {
        const int slot = SlotOf(c.Serial);
        ASSERT_GT(slot, 0);
        const bool accepted = c.Param > 0;
        const qsizetype writes = SimModule(c.Serial).Writes.size();
        const QString label = QStringLiteral("%1/%2 %3 %4")
                                  .arg(c.Serial)
                                  .arg(c.Channel)
                                  .arg(QLatin1String(c.Edit), QLatin1String(c.Text));
        OpenModuleChannelSetup(window, *Setup, slot, c.Channel, [&](QDialog &dialog) {
            auto *host = qobject_cast<TModuleSetupDialog *>(&dialog);
            ASSERT_NE(host, nullptr);
            dialog.show();
            host->Frame()->StopTimer();
            if (c.Mode >= 0) {
                auto *mode = dialog.findChild<QComboBox *>(QStringLiteral("Mode_ComboBox"));
                mode->setCurrentIndex(c.Mode);
                mode->activated(c.Mode);
            }
            auto *edit = dialog.findChild<QLineEdit *>(QLatin1String(c.Edit));
            ASSERT_NE(edit, nullptr);
            Type(edit, QLatin1String(c.Text));
            EXPECT_EQ(host->Frame()->ApplyButton()->isEnabled(), accepted) << qPrintable(label);
            EXPECT_EQ(edit->styleSheet().isEmpty(), accepted)
                << qPrintable(label) << ": the field that stops Apply is marked";
            host->Frame()->ApplyButton()->click();
            host->Frame()->Tick();
            dialog.hide();
        });
        const TModuleChannel &channel = Setup->Info.Module(slot)->FChannels[size_t(c.Channel)];
        if (!accepted) {
            EXPECT_EQ(SimModule(c.Serial).Writes.size(), writes)
                << qPrintable(label) << ": nothing is sent";
            continue;
        }
        EXPECT_EQ(channel.GetParam(c.Param), 32767) << qPrintable(label);
        EXPECT_EQ(LastWrite(c.Serial, c.Channel + 1, 2).mid(2 * (c.Param - 1), 2).toHex(),
                  QByteArray("ff7f"))
            << qPrintable(label);
    }
}

// A word the module already holds above 32767 reads back negative; shown cut to five characters
// ("-1553" for -15536), it went back as another number when only the name was changed.
TEST_F(ParameterWordDialogTest, AStoredNegativeWordGoesBackUnchanged)
{
    SimModule(5003).Blocks[{13, 2}][4] = 0x50; // parameter 3 = -15536 (50000 as typed once)
    SimModule(5003).Blocks[{13, 2}][5] = 0xC3;
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    const int slot = SlotOf(5003);
    ASSERT_GT(slot, 0);
    OpenModuleChannelSetup(window, *Setup, slot, 12, [&](QDialog &dialog) {
        auto *host = qobject_cast<TModuleSetupDialog *>(&dialog);
        ASSERT_NE(host, nullptr);
        dialog.show();
        host->Frame()->StopTimer();
        auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("PPR_Edit"));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), QStringLiteral("-15536"));
        Type(host->Frame()->NameEdit(), QStringLiteral("renamed"));
        host->Frame()->ApplyButton()->click();
        host->Frame()->Tick();
        dialog.hide();
    });
    EXPECT_EQ(Setup->Info.Module(slot)->FChannels[12].GetParam(3), -15536);
    const QByteArray written = LastWrite(5003, 13, 2);
    if (!written.isEmpty()) {
        EXPECT_EQ(written.mid(4, 2).toHex(), QByteArray("50c3"));
    }
}

namespace
{
class RefusedChannelWriteTest : public ModuleDialogTest
{
protected:
    RefusedChannelWriteTest()
    {
        Sim.Setup().Modules = {TSimModule::Make(11, 3001), TSimModule::Make(40, 5003),
                               TSimModule::Make(32, 6001)};
        MakeSetup();
    }
};
} // namespace

// Every channel dialog puts its own fields into the parameter words. A write the module
// refuses must leave the set-up holding the module's words, or reopening the dialog and the
// next configuration save would carry words the module never took.
TEST_F(RefusedChannelWriteTest, RefusedParameterWordsStayOutOfTheSetUp)
{
    const struct {
        uint32_t Serial;
        int Channel;
        int Mode; // the KYR output mode that shows the field; -1 for the others
        const char *Edit;
        const char *Text;
        int Param; // the word the field goes into
    } cases[] = {
        {3001, 1, -1, "Start_Edit", "20", 3},
        {5003, 12, -1, "PPR_Edit", "250", 3},
        {6001, 0, 1, "PPR_Edit", "60", 1},
    };
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    for (const auto &c : cases) {
        const QString label =
            QStringLiteral("%1/%2 %3").arg(c.Serial).arg(c.Channel).arg(QLatin1String(c.Edit));
        const int slot = SlotOf(c.Serial);
        ASSERT_GT(slot, 0) << qPrintable(label);
        const THalvernModule *module = Setup->Info.Module(slot);
        const std::array<int16_t, 5> stored = module->FChannels[size_t(c.Channel)].FParams;
        QString shown;
        auto edit = [&](QDialog &dialog) {
            dialog.show();
            THalvernChannelFrame *frame = dialog.findChild<THalvernChannelFrame *>();
            frame->StopTimer();
            if (c.Mode >= 0) {
                auto *mode = dialog.findChild<QComboBox *>(QStringLiteral("Mode_ComboBox"));
                mode->setCurrentIndex(c.Mode);
                mode->activated(c.Mode);
            }
            auto *field = dialog.findChild<QLineEdit *>(QLatin1String(c.Edit));
            shown = field->text();
            Type(field, QLatin1String(c.Text));
            frame->ApplyButton()->click();
            frame->Tick();
            return frame;
        };

        SimModule(c.Serial).RefusedWrites = {{c.Channel + 1, ModuleKinds::Params}};
        OpenModuleChannelSetup(window, *Setup, slot, c.Channel, [&](QDialog &dialog) {
            THalvernChannelFrame *frame = edit(dialog);
            EXPECT_TRUE(frame->ApplyButton()->isEnabled()) << qPrintable(label);
            EXPECT_EQ(dialog.findChild<QLineEdit *>(QLatin1String(c.Edit))->text(),
                      QLatin1String(c.Text))
                << qPrintable(label) << ": the edit stays to be applied again";
            EXPECT_EQ(module->FChannels[size_t(c.Channel)].FParams, stored) << qPrintable(label);
            Notes.Answers = {TAnswer::Ok};
            frame->RequestClose();
            frame->Tick();
            EXPECT_FALSE(dialog.isVisible()) << qPrintable(label);
        });
        EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Question).size(), 1)
            << qPrintable(label) << ": closing asks about the unapplied edit";
        EXPECT_EQ(module->FChannels[size_t(c.Channel)].FParams, stored) << qPrintable(label);
        EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Error),
                  QStringList{QStringLiteral("Failed to write data to module")})
            << qPrintable(label);
        Notes.Notices.clear();

        // Reopened, the dialog shows the module's word; taken this time, the set-up has the
        // words the module echoed.
        SimModule(c.Serial).RefusedWrites.clear();
        const QString before = shown;
        OpenModuleChannelSetup(window, *Setup, slot, c.Channel, [&](QDialog &dialog) {
            THalvernChannelFrame *frame = edit(dialog);
            EXPECT_EQ(shown, before) << qPrintable(label);
            EXPECT_FALSE(frame->ApplyButton()->isEnabled()) << qPrintable(label);
            dialog.hide();
        });
        const TModuleChannel &channel = module->FChannels[size_t(c.Channel)];
        EXPECT_EQ(channel.GetParam(c.Param), QString::fromLatin1(c.Text).toInt())
            << qPrintable(label);
        const QByteArray written = LastWrite(c.Serial, c.Channel + 1, ModuleKinds::Params);
        ASSERT_EQ(written.size(), 8) << qPrintable(label);
        for (int p = 1; p <= 4; ++p)
            EXPECT_EQ(channel.GetParam(p),
                      int16_t(uint8_t(written[2 * (p - 1)]) | (uint8_t(written[2 * p - 1]) << 8)))
                << qPrintable(label) << " word " << p;
    }
}

// A stored float channel opens with the fields its format fixes locked, as choosing the format
// locks them: an editable length let a 32-bit float be written as 16 bits.
TEST_F(ModuleDialogTest, StoredFloatChannelOpensWithItsFixedFieldsLocked)
{
    const struct {
        uint16_t Flags; // word 4
        int Start, Length;
        bool StartLocked, LengthLocked;
    } cases[] = {
        {VCIFlags::Float32, 0, 32, false, true},
        {VCIFlags::Float64 | VCIFlags::Intel, 0, 64, true, true},
        {VCIFlags::Signed, 8, 16, false, false},
    };
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    const int slot = SlotOf(3001);
    ASSERT_GT(slot, 0);
    for (const auto &c : cases) {
        Setup->Info.Module(slot)->FChannels[1].FParams = {
            0x0100, 0, int16_t((c.Length << 8) | c.Start), int16_t(c.Flags), 0};
        OpenModuleChannelSetup(window, *Setup, slot, 1, [&](QDialog &dialog) {
            auto *vci = qobject_cast<TVCISetup *>(&dialog);
            ASSERT_NE(vci, nullptr);
            dialog.show();
            vci->Frame()->StopTimer();
            auto *start = vci->findChild<QLineEdit *>(QStringLiteral("Start_Edit"));
            auto *length = vci->findChild<QLineEdit *>(QStringLiteral("Length_Edit"));
            EXPECT_EQ(start->text().toInt(), c.Start) << c.Flags;
            EXPECT_EQ(length->text().toInt(), c.Length) << c.Flags;
            EXPECT_EQ(start->isReadOnly(), c.StartLocked) << c.Flags;
            EXPECT_EQ(length->isReadOnly(), c.LengthLocked) << c.Flags;
            EXPECT_FALSE(vci->Frame()->ApplyButton()->isEnabled()) << c.Flags;
            EXPECT_FALSE(vci->Frame()->HasChanges()) << c.Flags;
            dialog.hide();
        });
    }
}

namespace
{
class RestoredChannelDialogTest : public ModuleDialogTest
{
protected:
    RestoredChannelDialogTest()
    {
        Sim.Setup().Modules = {TSimModule::Make(15, 2001), TSimModule::Make(11, 3001),
                               TSimModule::Make(40, 5003)};
        MakeSetup();
    }
    static void MinimiseAndRestore(QDialog &dialog)
    {
        dialog.setWindowState(Qt::WindowMinimized);
        QApplication::processEvents();
        dialog.setWindowState(Qt::WindowNoState);
        QApplication::processEvents();
    }
};
} // namespace

// Restoring a minimised channel dialog is not the program showing it again: the user's edits,
// Apply, the question on closing and a pending Apply all carry on. The program's own show
// still loads the channel afresh.
TEST_F(RestoredChannelDialogTest, RestoringAMinimisedDialogKeepsTheUsersEdits)
{
    const struct {
        uint32_t Serial;
        int Channel;
        const char *Edit; // a field of the dialog's own beside the frame's name
        const char *Text;
    } cases[] = {
        {2001, 0, "Scale_Edit", "2.5"},
        {3001, 1, "Start_Edit", "12"},
        {5003, 12, "PPR_Edit", "250"},
    };
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    for (const auto &c : cases) {
        const QString label = QStringLiteral("%1/%2").arg(c.Serial).arg(c.Channel);
        const int slot = SlotOf(c.Serial);
        ASSERT_GT(slot, 0) << qPrintable(label);
        Notes.Notices.clear();
        OpenModuleChannelSetup(window, *Setup, slot, c.Channel, [&](QDialog &dialog) {
            dialog.show();
            auto *frame = dialog.findChild<THalvernChannelFrame *>();
            ASSERT_NE(frame, nullptr) << qPrintable(label);
            auto *field = dialog.findChild<QLineEdit *>(QLatin1String(c.Edit));
            ASSERT_NE(field, nullptr) << qPrintable(label);
            const QString name = frame->NameEdit()->text(), shown = field->text();
            ASSERT_NE(shown, QLatin1String(c.Text)) << qPrintable(label);
            auto edit = [&] {
                Type(frame->NameEdit(), QStringLiteral("edited"));
                Type(field, QLatin1String(c.Text));
                ASSERT_TRUE(frame->ApplyButton()->isEnabled()) << qPrintable(label);
            };

            edit();
            MinimiseAndRestore(dialog);
            ASSERT_TRUE(dialog.isVisible()) << qPrintable(label);
            EXPECT_EQ(frame->NameEdit()->text(), QStringLiteral("edited")) << qPrintable(label);
            EXPECT_EQ(field->text(), QLatin1String(c.Text)) << qPrintable(label);
            EXPECT_TRUE(frame->ApplyButton()->isEnabled()) << qPrintable(label);
            Notes.Answers = {TAnswer::Cancel};
            frame->RequestClose();
            frame->Tick();
            EXPECT_TRUE(dialog.isVisible()) << qPrintable(label);
            EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Question).size(), 1)
                << qPrintable(label) << ": closing still asks about the unapplied edit";

            // Shown again by the program, the dialog loads the channel as the set-up holds it.
            dialog.hide();
            dialog.show();
            EXPECT_EQ(frame->NameEdit()->text(), name) << qPrintable(label);
            EXPECT_EQ(field->text(), shown) << qPrintable(label);
            EXPECT_FALSE(frame->ApplyButton()->isEnabled()) << qPrintable(label);

            // Apply pressed just before minimising is served by the dialog's own timer.
            edit();
            frame->ApplyButton()->click();
            MinimiseAndRestore(dialog);
            auto *status = frame->findChild<QLabel *>(QStringLiteral("StatusBar1"));
            EXPECT_TRUE(WaitUntil([&] { return !status->isVisible(); }, 2000))
                << qPrintable(label) << ": the request is left waiting";
            EXPECT_FALSE(frame->ApplyButton()->isEnabled()) << qPrintable(label);
            dialog.hide();
        });
        const TModuleChannel &channel = Setup->Info.Module(slot)->FChannels[size_t(c.Channel)];
        EXPECT_EQ(channel.Name(), QStringLiteral("edited")) << qPrintable(label);
    }
}
