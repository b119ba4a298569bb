/*
 * Builds the DX3 logging page: the three log-condition choices, the stop-log delay and the button
 * to the advanced conditions, each writing the set-up model at once. Fill shows the model's log
 * mode and delay without touching the conditions. A choice rewrites the conditions through
 * LogConditions::ApplyChoice and then takes the saved log mode from them. ShowFor hides whatever
 * the current choice makes pointless.
 */
#include "setup/ui/DX3LoggingFrame.h"

#include "setup/ui/DX3LogOptions.h"
#include "setup/ui/SetupWindowLogic.h"
#include "setup/ui/SetupWindowTexts.h"

#include "platform/Translations.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace
{
const TTranslationEntry kDX3LoggingTexts[] = {
    {"IDS_LOGCONDITIONS", "Log Conditions", "Conditions d'enregistrement",
     "Aufzeichnungsbedingungen", "Condizioni di registrazione"},
    {"IDS_ONLYWHENMOVING", "Only When Moving", "Seulement en mouvement", "Nur bei Bewegung",
     "Solo in movimento"},
    {"IDS_CONTINUOUSLY", "Continuously", "En continu", "Ununterbrochen", "Continuamente"},
    {"IDS_ADVANCED", "Advanced", "Avancé", "Erweitert", "Avanzate"},
};
const TTranslationRegistrar kDX3LoggingRegistrar(SetupWindowTextTable, kDX3LoggingTexts);
} // namespace

TDX3Logging_Frame::TDX3Logging_Frame(TDAXO_Info &info, double movingThresholdKnots, QWidget *parent)
    : QWidget(parent), FInfo(info), FMovingThreshold(movingThresholdKnots)
{
    setObjectName(QStringLiteral("Logging_Frame1"));
    auto *layout = new QHBoxLayout(this);
    LogConditions_RadioGroup = new QGroupBox(SetupWindowText("IDS_LOGCONDITIONS"), this);
    LogConditions_RadioGroup->setObjectName(QStringLiteral("LogConditions_RadioGroup"));
    auto *choices = new QVBoxLayout(LogConditions_RadioGroup);
    FChoices = new QButtonGroup(this);
    // Button ids 0..2 are the choice numbers that ApplyChoice and the stored log mode use: Only
    // When Moving, Continuously and Advanced.
    int id = 0;
    for (const char *text : {"IDS_ONLYWHENMOVING", "IDS_CONTINUOUSLY", "IDS_ADVANCED"}) {
        auto *button = new QRadioButton(SetupWindowText(text), LogConditions_RadioGroup);
        choices->addWidget(button);
        FChoices->addButton(button, id++);
    }
    layout->addWidget(LogConditions_RadioGroup);

    auto *side = new QVBoxLayout;
    StopLogDelay_GroupBox = new QGroupBox(SetupWindowText("IDS_STOPDELAY"), this);
    StopLogDelay_GroupBox->setObjectName(QStringLiteral("StopLogDelay_GroupBox"));
    auto *delay = new QHBoxLayout(StopLogDelay_GroupBox);
    StopLogDelay_ComboBox = new QComboBox(StopLogDelay_GroupBox);
    StopLogDelay_ComboBox->setObjectName(QStringLiteral("StopLogDelay_ComboBox"));
    // The entry positions 0..4 are the indices that StopDelayIndex gives and StopDelayOfIndex
    // takes.
    for (const char *text : {"IDS_STOPDELAY0", "IDS_STOPDELAY1", "IDS_STOPDELAY2", "IDS_STOPDELAY5",
                             "IDS_STOPDELAY10"})
        StopLogDelay_ComboBox->addItem(SetupWindowText(text));
    delay->addWidget(StopLogDelay_ComboBox);
    side->addWidget(StopLogDelay_GroupBox);
    LogOptions_Btn = new QPushButton(SetupWindowText("IDS_ADVANCED"), this);
    LogOptions_Btn->setObjectName(QStringLiteral("LogOptions_Btn"));
    side->addWidget(LogOptions_Btn);
    side->addStretch(1);
    layout->addLayout(side);

    connect(FChoices, &QButtonGroup::idClicked, this, &TDX3Logging_Frame::Choose);
    connect(StopLogDelay_ComboBox, &QComboBox::activated, this, [this](int index) {
        // Only the indices of the five entries are stored; any other index leaves the delay
        // unchanged.
        if (index >= 0 && index <= 4)
            FInfo.FSetupTabInfo.FLog.SetStopDelay(StopDelayOfIndex(index));
    });
    connect(LogOptions_Btn, &QPushButton::clicked, this, &TDX3Logging_Frame::AdvancedClicked);
}

void TDX3Logging_Frame::Fill()
{
    const TSetupLog &log = FInfo.FSetupTabInfo.FLog;
    // Modes above 2 show as Advanced. Filling only checks a button, which sends no idClicked, so
    // Choose does not run and the stored conditions stay as loaded.
    const int choice = std::min<int>(log.FLogMode, 2);
    if (QAbstractButton *button = FChoices->button(choice))
        button->setChecked(true);
    StopLogDelay_ComboBox->setCurrentIndex(StopDelayIndex(log.FStopDelay));
    ShowFor(choice);
}

void TDX3Logging_Frame::Choose(int choice)
{
    if (choice < 0 || choice > 2)
        return;
    // Checking the button here makes a call from code show the same choice a click would.
    if (QAbstractButton *button = FChoices->button(choice))
        button->setChecked(true);
    LogConditions::ApplyChoice(FInfo.FLogOptions, choice, FMovingThreshold);
    // A configuration file saves the mode and shows it again on loading, while the logger
    // goes by the conditions: the two must not part. "Advanced" keeps conditions that may
    // still be one of the simple modes.
    FInfo.FSetupTabInfo.FLog.SetLogMode(FInfo.FLogOptions.LogMode());
    ShowFor(choice);
}

void TDX3Logging_Frame::ShowFor(int choice)
{
    // Logging that never stops has no delay to stop after.
    StopLogDelay_GroupBox->setVisible(choice != 1);
    // The button to the advanced conditions only shows for Advanced, the one choice whose
    // conditions the user edits.
    LogOptions_Btn->setVisible(choice == 2);
}
