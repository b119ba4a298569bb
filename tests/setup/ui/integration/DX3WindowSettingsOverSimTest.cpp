// What the DX3-family set-up window reads and writes on a whole exchange with the simulated
// logger: the ZOZ-UD's output records, the preset bit rates of the logger's own controller,
// the bit-rate button and identifier width of its own CAN interface, and the log conditions of
// a module channel that stops being logged.
#include "SetupWindowFixture.h"

#include "setup/ui/DAXO3Setup.h"
#include "setup/ui/ModuleChannelDialogs.h"
#include "setup/ui/ModuleChannelFrame.h"
#include "setup/ui/VCIDatabase.h"
#include "setup/ui/VCISetup.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>

#include <cstring>

namespace
{

class DX3WindowSettings : public SetupWindowTest
{
protected:
    // The window of a freshly read logger of the given family.
    TDAXO3Setup_Form *OpenFamily(uint8_t family)
    {
        if (TDAXOSetupBase *open = OpenSetupWindow())
            delete open;
        // A closed window's logger streams again; this read starts from a quiet logger.
        Sim.SetStreaming(false);
        Sim.ApplyPersonality(TSimPersonality::ForFamily(family));
        MakeSetup();
        Setup->ReadSetup(ReadSetupForWindow);
        QCoreApplication::processEvents();
        return qobject_cast<TDAXO3Setup_Form *>(OpenSetupWindow());
    }
    int SlotOf(uint32_t serial) const
    {
        for (int s = 1; s <= TDAXO_Info::ModuleSlots; ++s)
            if (Setup->Info.Module(s) && Setup->Info.Module(s)->FSerial == serial &&
                !Setup->Modules().Grids[size_t(s - 1)].empty())
                return s;
        return 0;
    }
};

TEST_F(DX3WindowSettings, TheZOZUDsPulseOutputsAreReadFromTheirRecords)
{
    // Two 24-byte records at 480: divisor, scale, minimum and maximum speed as singles, a
    // forced value, the source. 4,294,800,000 / 23,860 counts give 400 pulses per metre at
    // the 40 MHz clock.
    const QByteArray first = Le32(4294800000u) + Le32(23860) + Single(0.5f) + Single(200.0f) +
                             Le32(0) + Le32(0);
    const QByteArray second = Le32(4294944000u) + Le32(59652) + Single(1.0f) + Single(300.0f) +
                              Le32(0) + Le32(2);
    if (TDAXOSetupBase *open = OpenSetupWindow())
        delete open;
    Sim.ApplyPersonality(TSimPersonality::ForFamily(9));
    Sim.SetMemory(480, first + second);
    MakeSetup();
    Setup->ReadSetup(ReadSetupForWindow);
    QCoreApplication::processEvents();
    auto *window = qobject_cast<TDAXO3Setup_Form *>(OpenSetupWindow());
    ASSERT_NE(window, nullptr);

    const TSetupTabInfo &tab = Setup->Info.FSetupTabInfo;
    const struct {
        const char *Name;
        const TOP_ConfigFrequency &Output;
        double Min, Max, PulsesPerMetre;
        int32_t Source;
    } cases[] = {
        {"output 1", tab.FFrequencyOutput1, 0.5, 200.0, 400.0, 0},
        {"output 2", tab.FFrequencyOutput2, 1.0, 300.0, 1000.0, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_FLOAT_EQ(float(c.Output.FMinSpeed), float(c.Min));
        EXPECT_FLOAT_EQ(float(c.Output.FMaxSpeed), float(c.Max));
        EXPECT_NEAR(c.Output.FPulsesPerMetre, c.PulsesPerMetre, 0.01);
        EXPECT_NEAR(c.Output.FMaxFrequency, c.PulsesPerMetre / 3.6 * c.Max, 0.1);
        EXPECT_EQ(c.Output.FSource, c.Source);
    }
    CloseWith(window);
}

TEST_F(DX3WindowSettings, PresetBitRatesSetTheLoggersOwnRegisters)
{
    const struct {
        uint8_t Family;
        int Index;
        std::array<uint8_t, 2> Registers;
    } cases[] = {
        {1, 0, {64, 20}},  // the DX3's own pair for 1 MBit
        {1, 2, {131, 50}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "family " << int(c.Family) << " item " << c.Index);
        TDAXO3Setup_Form *window = OpenFamily(c.Family);
        ASSERT_NE(window, nullptr);
        QComboBox *baud = Find<QComboBox>(window, "BaudRate_ComboBox");
        baud->setCurrentIndex(c.Index == 1 ? 2 : 1);
        baud->setCurrentIndex(c.Index);
        EXPECT_EQ(Setup->Info.FSetupTabInfo.FCAN.FBTR, c.Registers);
        CloseWith(window);
    }
}

TEST_F(DX3WindowSettings, TheLoggersOwnCANInterfaceOffersNoVehicleBitRate)
{
    // The logger's serial number is 012345: module 12345 is its own interface.
    Sim.Setup().Modules = {TSimModule::Make(11, 12345, 1, 5), TSimModule::Make(11, 3001)};
    TDAXO3Setup_Form *window = OpenFamily(1);
    ASSERT_NE(window, nullptr);
    const int own = SlotOf(12345), other = SlotOf(3001);
    ASSERT_GT(own, 0);
    ASSERT_GT(other, 0);
    auto button = [&](int slot) {
        auto *grid = window->findChild<QTableView *>(QStringLiteral("Module%1_Grid").arg(slot));
        EXPECT_NE(grid, nullptr) << slot;
        return grid ? grid->findChild<QPushButton *>(QStringLiteral("VehicleBaudRate_Btn"))
                    : nullptr;
    };
    EXPECT_EQ(button(own), nullptr);
    EXPECT_NE(button(other), nullptr);
}

// An 11-bit identifier ends at 7FF: anything above it on the logger's own interface is a 29-bit
// one, whether picked from a signal file or typed.
TEST_F(DX3WindowSettings, TheLoggersOwnCANInterfaceTakesNoLongIdentifierAs11Bit)
{
    Sim.Setup().Modules = {TSimModule::Make(11, 12345, 1, 5)};
    TDAXO3Setup_Form *window = OpenFamily(1);
    ASSERT_NE(window, nullptr);
    const int own = SlotOf(12345);
    ASSERT_GT(own, 0);
    QTemporaryDir dir;
    const QString vci = dir.filePath(QStringLiteral("car.vci"));
    {
        QFile f(vci);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Short\n2047\nrpm\n0\n16\n0\n1\n8000\n0\nunsigned\nintel\n"
                "Long\n419361024\nkm/h\n0\n16\n0\n0.01\n655\n0\nunsigned\nintel\n");
    }
    const bool opened = OpenModuleChannelSetup(window, *Setup, own, 0, [&](QDialog &dialog) {
        auto *setup = qobject_cast<TVCISetup *>(&dialog);
        ASSERT_NE(setup, nullptr);
        dialog.show();
        setup->Frame()->StopTimer();
        ASSERT_TRUE(setup->findChild<QWidget *>(QStringLiteral("Internal_GroupBox"))->isVisible());
        auto *id = setup->findChild<QLineEdit *>(QStringLiteral("VehicleID_Edit"));
        auto *id11 = setup->findChild<QRadioButton *>(QStringLiteral("_11bitId"));
        auto *id29 = setup->findChild<QRadioButton *>(QStringLiteral("_29bitId"));
        QPushButton *apply = setup->Frame()->ApplyButton();
        setup->ChooseFile = [&vci] { return vci; };
        setup->ShowPicker = [](TVCI_Database &) {};
        setup->LoadDatabase();
        ASSERT_EQ(setup->Picker()->Database().Signals.size(), 2u);

        struct Pick {
            int Index;
            const char *Identifier;
            bool Extended;
        };
        for (const Pick &p : {Pick{1, "18FEF100", true}, Pick{0, "000007FF", false}}) {
            setup->Picker()->Pick(p.Index);
            EXPECT_EQ(id->text(), QLatin1String(p.Identifier));
            EXPECT_EQ(id29->isChecked(), p.Extended) << p.Identifier;
            EXPECT_TRUE(apply->isEnabled()) << p.Identifier;
        }

        // Typed with "11-bit Identifier" ticked: Apply waits until one or the other fits.
        ASSERT_TRUE(id11->isChecked());
        TypeInto(id, QStringLiteral("18FEF100"));
        EXPECT_FALSE(apply->isEnabled());
        TypeInto(id, QStringLiteral("800"));
        EXPECT_FALSE(apply->isEnabled());
        id29->click();
        EXPECT_TRUE(apply->isEnabled());
        id11->click();
        EXPECT_FALSE(apply->isEnabled());
        TypeInto(id, QStringLiteral("7ff"));
        EXPECT_TRUE(apply->isEnabled());
        dialog.hide();
    });
    EXPECT_TRUE(opened);
}

TEST_F(DX3WindowSettings, UntickingALoggedModuleChannelClearsItsLogConditions)
{
    // The DX3 logs channel 1 of the frequency module; condition 1 names it (logger channel 32),
    // condition 2 the speed.
    Sim.ApplyPersonality(TSimPersonality::ForFamily(1));
    Sim.SetMemory(3850, QByteArray(1, char(32)) + Single(12.5f) + QByteArray(1, char(2)) +
                            QByteArray(1, char(4)) + Single(30.0f) + QByteArray(1, char(1)));
    SetCANMasks(1, 1);
    MakeSetup();
    Setup->ReadSetup(ReadSetupForWindow);
    QCoreApplication::processEvents();
    auto *window = qobject_cast<TDAXO3Setup_Form *>(OpenSetupWindow());
    ASSERT_NE(window, nullptr);
    const auto &conditions = Setup->Info.FLogOptions.FSettings;
    ASSERT_EQ(conditions[0].FChannel, 17);
    const int slot = SlotOf(1002);
    ASSERT_GT(slot, 0);
    auto *grid = window->findChild<QTableView *>(QStringLiteral("Module%1_Grid").arg(slot));
    ASSERT_NE(grid, nullptr);
    QAbstractItemModel *model = grid->model();
    ASSERT_TRUE(model->setData(model->index(1, 3), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(conditions[0].FChannel, 0);
    EXPECT_EQ(conditions[0].FCondition, 0);
    EXPECT_EQ(conditions[1].FChannel, 4);
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Info),
              QStringList{QStringLiteral(
                  "This channel was being used as a log condition.  It has now been cleared")});

    Notes.Notices.clear();
    CloseWith(window);
    ASSERT_TRUE(Setup->Closed());
    // No condition is left pointing at the next logged channel.
    EXPECT_EQ(Sim.Memory(3850, 12).toHex(), QByteArray("0000000000ff" "040000f04101"));
}

} // namespace
