/*
 * Builds the CAN configuration tab's tool bar. It has two push buttons whose clicks are passed on
 * as the RescanClicked and DeleteClicked signals, and a progress panel that takes the buttons'
 * place during a long job. The caller wraps that job in ShowProgress, any number of SetProgress
 * calls, and HideProgress. The button texts come from a translation table registered under the
 * "TConfigCAN_Frame" context, the same context CANConfigText reads from.
 */
#include "setup/ui/CANConfigTools.h"

#include "platform/Translations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace
{
// Each entry is an identifier followed by its text in four languages. The registrar below files
// the table under the context that CANConfigText looks up.
const TTranslationEntry kConfigTexts[] = {
    {"IDS_RESCAN", "ReScan", "Rechercher", "Neu suchen", "Ricerca"},
    {"IDS_DELETECANSETTINGS", "Delete Settings", "Supprimer les réglages", "Einstellungen löschen",
     "Elimina impostazioni"},
    {"IDS_DELETECAN", "Deleting CAN settings", "Suppression des réglages CAN",
     "CAN-Einstellungen werden gelöscht", "Eliminazione impostazioni CAN"},
    {"IDS_DELETECANERROR", "An error ocurred whilst deleting CAN settings",
     "Une erreur s'est produite lors de la suppression des réglages CAN",
     "Beim Löschen der CAN-Einstellungen ist ein Fehler aufgetreten",
     "Si è verificato un errore durante l'eliminazione delle impostazioni CAN"},
};
const TTranslationRegistrar kConfigRegistrar("TConfigCAN_Frame", kConfigTexts);
} // namespace

QString CANConfigText(const char *id)
{
    return Tr("TConfigCAN_Frame", id);
}

TCANConfigTools::TCANConfigTools(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ConfigCAN_Tools"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FTools = new QWidget(this);
    FTools->setObjectName(QStringLiteral("TBToolbar1"));
    auto *tools = new QHBoxLayout(FTools);
    tools->setContentsMargins(0, 0, 0, 0);
    FRescan = new QPushButton(CANConfigText("IDS_RESCAN"), FTools);
    FRescan->setObjectName(QStringLiteral("Rescan_Item"));
    FDelete = new QPushButton(CANConfigText("IDS_DELETECANSETTINGS"), FTools);
    FDelete->setObjectName(QStringLiteral("DeleteCAN_Item"));
    tools->addWidget(FRescan);
    tools->addWidget(FDelete);
    tools->addStretch();
    layout->addWidget(FTools);
    FProgressPanel = new QWidget(this);
    auto *progress = new QHBoxLayout(FProgressPanel);
    progress->setContentsMargins(0, 0, 0, 0);
    FProgressLabel = new QLabel(FProgressPanel);
    FProgress = new QProgressBar(FProgressPanel);
    FProgress->setObjectName(QStringLiteral("DeleteCAN_Progress"));
    progress->addWidget(FProgressLabel);
    progress->addWidget(FProgress, 1);
    // The panel starts hidden. After construction, ShowProgress and HideProgress keep exactly one
    // of the tool row and the panel visible at a time.
    FProgressPanel->hide();
    layout->addWidget(FProgressPanel);
    connect(FRescan, &QPushButton::clicked, this, &TCANConfigTools::RescanClicked);
    connect(FDelete, &QPushButton::clicked, this, &TCANConfigTools::DeleteClicked);
}

void TCANConfigTools::ShowProgress(const QString &label, int maximum)
{
    // The tools are disabled as well as hidden, so they stay unusable while the job runs.
    // HideProgress only shows them again and does not re-enable them; that is left to
    // SetToolsEnabled.
    FTools->setEnabled(false);
    FTools->hide();
    FProgressLabel->setText(label);
    // The bar runs from 0 to maximum and starts at 0 on each call, so a second job starts from an
    // empty bar.
    FProgress->setRange(0, maximum);
    FProgress->setValue(0);
    FProgressPanel->show();
}

void TCANConfigTools::SetProgress(int position)
{
    FProgress->setValue(position);
}

void TCANConfigTools::HideProgress()
{
    FProgressPanel->hide();
    FTools->show();
}

void TCANConfigTools::SetToolsEnabled(bool enabled)
{
    FTools->setEnabled(enabled);
}
