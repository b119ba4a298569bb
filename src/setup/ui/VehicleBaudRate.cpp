#include "setup/ui/VehicleBaudRate.h"

#include "platform/Translations.h"
#include "setup/LoggerSetup.h"
#include "setup/ui/CANBaudRateCalc.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace
{
const TTranslationEntry kBaudTexts[] = {
    {"IDS_CAPTION", "Vehicle Baud Rate", "Débit du bus véhicule", "Fahrzeug-Baudrate",
     "Velocità bus veicolo"},
    {"IDS_OTHER", "Other", "Autre", "Andere", "Altro"},
    {"IDS_CHANGE", "Change", "Modifier", "Ändern", "Cambia"},
    {"IDS_VEHICLEBAUD", "Vehicle Baud Rate", "Débit du bus véhicule", "Fahrzeug-Baudrate",
     "Velocità bus veicolo"},
};
const TTranslationRegistrar kBaudRegistrar("TVehicleBaudRate", kBaudTexts);

// BTR0 of the preset rates; BTR1 is 0x32 for all four.
const uint8_t kPresetBTR0[] = {0x80, 0x81, 0x83, 0x87};
constexpr uint8_t PresetBTR1 = 0x32;
} // namespace

QString VehicleBaudRateText(const char *id)
{
    return Tr("TVehicleBaudRate", id);
}

TVehicleBaudRate::TVehicleBaudRate(TLoggerSetup &setup, int slot, QWidget *parent)
    : QDialog(parent), FSetup(setup), FSlot(slot)
{
    setObjectName(QStringLiteral("VehicleBaudRate"));
    setWindowTitle(VehicleBaudRateText("IDS_CAPTION"));
    auto *layout = new QVBoxLayout(this);
    auto *box = new QGroupBox(this);
    box->setObjectName(QStringLiteral("RadioGroup1"));
    auto *boxLayout = new QVBoxLayout(box);
    FGroup = new QButtonGroup(this);
    const char *presets[] = {"1 MBit", "500 KBit", "250 KBit", "125 KBit"};
    for (int i = 0; i < 4; ++i) {
        auto *radio = new QRadioButton(QLatin1String(presets[i]), box);
        FGroup->addButton(radio, i);
        boxLayout->addWidget(radio);
    }
    FOther = new QRadioButton(VehicleBaudRateText("IDS_OTHER"), box);
    FGroup->addButton(FOther, 4);
    boxLayout->addWidget(FOther);
    layout->addWidget(box);
    auto *change = new QPushButton(VehicleBaudRateText("IDS_CHANGE"), this);
    change->setObjectName(QStringLiteral("Button1"));
    change->setAutoDefault(false);
    layout->addWidget(change);

    // Only the user's clicks choose: showing the current choice is not one.
    connect(FGroup, &QButtonGroup::idClicked, this, &TVehicleBaudRate::Choose);
    connect(change, &QPushButton::clicked, this, &TVehicleBaudRate::Change);
    AskCalculator = [this](uint8_t deviceCode, uint8_t &btr0, uint8_t &btr1) {
        return RunCANBaudRateCalc(this, deviceCode, btr0, btr1);
    };
    ShowChoice();
}

bool TVehicleBaudRate::ConfigKnown()
{
    THalvernModule *module = FSetup.Info.Module(FSlot);
    if (!module)
        return false;
    if (module->FConfigKnown)
        return true;
    // The scan did not get the module's configuration. The bytes beside the bit rate are the
    // module's own and go back with every rate, so they are asked for now; without them the
    // rate shown would be made up and a write would clear them.
    TModuleData8 config{};
    return FSetup.Relay().SendModuleMessage(FSlot, 1, ModuleKinds::Config, 0, config, 2);
}

int TVehicleBaudRate::Choice() const
{
    return FGroup->checkedId();
}

void TVehicleBaudRate::ShowChoice()
{
    const THalvernModule *module = FSetup.Info.Module(FSlot);
    if (!module || !ConfigKnown())
        return;
    const uint8_t btr0 = module->GetConfigByte(1), btr1 = module->GetConfigByte(2);
    int choice = 4;
    for (int i = 0; i < 4; ++i)
        if (btr1 == PresetBTR1 && btr0 == kPresetBTR0[i])
            choice = i;
    FGroup->button(choice)->setChecked(true);
    FOther->setText(choice == 4 ? OtherRateCaption(VehicleBaudRateText("IDS_OTHER"),
                                                   module->FModuleType, btr0, btr1)
                                : VehicleBaudRateText("IDS_OTHER"));
}

void TVehicleBaudRate::Choose(int index)
{
    THalvernModule *module = FSetup.Info.Module(FSlot);
    if (!module || index < 0 || index > 4 || !ConfigKnown())
        return;
    uint8_t btr0 = module->GetConfigByte(1), btr1 = module->GetConfigByte(2);
    if (index < 4) {
        btr0 = kPresetBTR0[index];
        btr1 = PresetBTR1;
    } else if (AskCalculator) {
        AskCalculator(module->FModuleType, btr0, btr1);
    }
    TModuleData8 data{};
    for (int i = 1; i <= 8; ++i)
        data[size_t(i - 1)] = module->GetConfigByte(i);
    data[0] = btr0;
    data[1] = btr1;
    // The module takes the bytes only when its echo agrees; the relay stores them then. A
    // refused or unanswered write leaves the dialog open beside the relay's message.
    if (FSetup.Relay().SendModuleMessage(FSlot, 1, ModuleKinds::Config | ModuleKinds::Write, 8,
                                         data, 2))
        accept();
}

void TVehicleBaudRate::Change()
{
    {
        const QSignalBlocker blocker(FGroup);
        FOther->setChecked(true);
    }
    Choose(4);
}
