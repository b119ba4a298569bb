/*
 * Builds the file-manager tab and moves its five settings between the controls and the module.
 * Four combo boxes and a two-button direction group each turn Apply on when the user picks
 * something, and Apply starts off. ReadFromModule must run before Apply can do anything: it keeps
 * the messenger and slot, shows the settings it read, and enables the tab only when that read
 * worked. Settings collects the five controls' values, and ApplyClicked writes them through a new
 * module object for the kept slot.
 */
#include "modules/ui/FileManagerTab.h"

#include "modules/ModuleTexts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFileManagerTab::TFileManagerTab(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TFileManager"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // Only the user's picks emit activated, not setCurrentIndex in Show, so showing what was read
    // leaves Apply off.
    auto combo = [this](const char *name, const QStringList &items) {
        auto *c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        c->addItems(items);
        connect(c, &QComboBox::activated, this, [this] { FApply->setEnabled(true); });
        return c;
    };
    FTimeBase = combo("TimeBase_ComboBox", FileManagerTimeBases());
    FRange = combo("VelocityRange_ComboBox", FileManagerVelocityRanges());
    FMode = combo("Mode_ComboBox", FileManagerModes());
    FUnits = combo("Units_ComboBox", FileManagerUnits());
    form->addRow(ModuleText("IDS_TIMEBASE"), FTimeBase);
    form->addRow(ModuleText("IDS_VELOCITYRANGE"), FRange);
    form->addRow(ModuleText("IDS_MODE"), FMode);
    form->addRow(ModuleText("IDS_UNITS"), FUnits);
    layout->addLayout(form);

    auto *group = new QGroupBox(ModuleText("IDS_DISPLAYDIRECTION"), this);
    group->setObjectName(QStringLiteral("Direction_RadioGroup"));
    auto *groupLayout = new QVBoxLayout(group);
    FDirection = new QButtonGroup(this);
    // Ids follow the list order: left hand is 0 and right hand is 1. Direction and SetDirection
    // depend on these two ids.
    int id = 0;
    for (const char *text : {"IDS_LEFTHAND", "IDS_RIGHTHAND"}) {
        auto *b = new QRadioButton(ModuleText(text), group);
        groupLayout->addWidget(b);
        FDirection->addButton(b, id++);
    }
    FDirection->button(0)->setChecked(true);
    // Only clicks emit idClicked; SetDirection's setChecked does not, so showing a read value
    // leaves Apply off.
    connect(FDirection, &QButtonGroup::idClicked, this, [this] { FApply->setEnabled(true); });
    layout->addWidget(group);

    FApply = new QPushButton(ModuleText("IDS_APPLY"), this);
    FApply->setObjectName(QStringLiteral("Button1"));
    FApply->setEnabled(false);
    connect(FApply, &QPushButton::clicked, this, &TFileManagerTab::ApplyClicked);
    layout->addWidget(FApply);
    layout->addStretch();
}

int TFileManagerTab::Direction() const
{
    // With no button checked, checkedId is -1, and that is reported as 0, the left-hand id.
    return FDirection->checkedId() < 0 ? 0 : FDirection->checkedId();
}

void TFileManagerTab::SetDirection(int direction)
{
    // Any value other than 1 selects button 0, so 2 or -1 both show left hand.
    FDirection->button(direction == 1 ? 1 : 0)->setChecked(true);
}

void TFileManagerTab::ReadFromModule(TModuleMessenger &messenger, uint8_t slot)
{
    FMessenger = &messenger;
    FSlot = slot;
    // This module object lives only for the read. ApplyClicked builds its own from FMessenger and
    // FSlot.
    TFileManagerModule module(messenger, slot);
    const std::optional<TFileManagerSettings> s = module.ReadFromModule();
    if (s)
        Show(*s);
    // Apply writes all five settings: without a read, the four the user did not touch would
    // go as the boxes happened to stand (defaults, or another file manager's on this tab).
    setEnabled(s.has_value());
    FApply->setEnabled(false);
}

void TFileManagerTab::Show(const TFileManagerSettings &s)
{
    SetDirection(s.Direction);
    FTimeBase->setCurrentIndex(s.TimeBase);
    FRange->setCurrentIndex(s.VelocityRange);
    FMode->setCurrentIndex(s.Mode);
    FUnits->setCurrentIndex(s.Units);
}

TFileManagerSettings TFileManagerTab::Settings() const
{
    // The values go in TFileManagerSettings' field order: Direction, TimeBase, VelocityRange,
    // Mode, Units, matching the fields Show reads.
    return {Direction(), FTimeBase->currentIndex(), FRange->currentIndex(), FMode->currentIndex(),
            FUnits->currentIndex()};
}

void TFileManagerTab::ApplyClicked()
{
    // FMessenger stays null until ReadFromModule has run, so Apply before any read does nothing.
    if (!FMessenger)
        return;
    TFileManagerModule module(*FMessenger, FSlot);
    // A failure leaves Apply on; the relay has said what went wrong.
    if (module.Write(Settings()))
        FApply->setEnabled(false);
}
