#include "setup/ui/ModuleChannelDialogs.h"

#include "setup/LoggerSetup.h"
#include "setup/ui/KYRSetup.h"
#include "setup/ui/ModuleChannelFrame.h"
#include "setup/ui/ModuleSetupDialogs.h"
#include "setup/ui/VCISetup.h"

#include <QVBoxLayout>

TQIN03Setup::TQIN03Setup(TLoggerSetup &setup, uint8_t moduleType, QWidget *parent)
    : QDialog(parent), FFrame(new THalvernChannelFrame(setup, this))
{
    setObjectName(QStringLiteral("QIN03Setup"));
    setWindowTitle(ModuleChannelText("IDS_CAPTION"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FFrame);
    // Modules whose channels are fixed by their firmware: the user may not rename them.
    switch (moduleType) {
    case 23:
    case 25:
    case 27:
    case 28:
    case 36:
    case 43:
        FFrame->Lock(true, true);
        break;
    case 58:
        FFrame->Lock(false, true);
        break;
    default:
        break;
    }
    connect(FFrame, &THalvernChannelFrame::CloseAccepted, this, &QDialog::accept);
}

void TQIN03Setup::showEvent(QShowEvent *event)
{
    // A restore from minimised is no new showing: the user's edits stay.
    if (!event->spontaneous()) {
        FFrame->ShowSelectedModuleChannel();
        FFrame->StartTimer();
    }
    QDialog::showEvent(event);
}

void TQIN03Setup::hideEvent(QHideEvent *event)
{
    if (!event->spontaneous())
        FFrame->StopTimer();
    QDialog::hideEvent(event);
}

bool HasModuleChannelDialog(uint8_t moduleType)
{
    switch (moduleType) {
    case 0:
    case 7:
    case 18:
    case 20:
    case 44:
        return false;
    default:
        return true;
    }
}

bool IsBuiltInVCI(TLoggerSetup &setup, int slot)
{
    const THalvernModule *module = setup.Info.Module(slot);
    const int family = setup.Kind().Family;
    if (!module || (family != 1 && family != 2))
        return false;
    return QStringLiteral("%1").arg(module->FSerial, 6, 10, QLatin1Char('0')) ==
           setup.Modules().LoggerSerial;
}

bool OpenModuleChannelSetup(QWidget *parent, TLoggerSetup &setup, int slot, int channel,
                            const std::function<void(QDialog &)> &run,
                            const std::shared_ptr<TLoadedCanDatabase> &signalFile)
{
    THalvernModule *module = setup.Info.Module(slot);
    // A module that did not answer the scan (known from the log slots, or of a type the scan
    // does not read) has nothing to show or take; the type-43 channels are fixed by their
    // firmware, and their dialog would only poll the module.
    if (!module || !module->FPresent || module->FModuleType == 43 || channel < 0 ||
        size_t(channel) >= module->FChannels.size() || !HasModuleChannelDialog(module->FModuleType))
        return false;
    // The type-32 counter's channels 5 and 6 are the flow rates its fuel channel writes: they
    // have no set-up of their own, and the counter dialog would overwrite their parameters.
    if (module->FModuleType == 32 && channel > 3)
        return false;
    // A channel the scan could not read holds zeros where the module keeps its parameter words
    // and flags (its logged flag among them), and every dialog's Apply sends those back: it is
    // read now, or not set up.
    if (!module->FChannels[size_t(channel)].FNamesKnown &&
        !setup.Relay().ReadModuleChannel(slot, channel + 1))
        return false;
    setup.Info.FSelectedChannel.SetModuleSlot(uint8_t(slot));
    setup.Info.FSelectedChannel.SetChannelIndex(uint8_t(channel));
    setup.Relay().ArmChannelPoll();
    std::unique_ptr<QDialog> dialog;
    if (module->FModuleType == 11 || module->FModuleType == 35)
        dialog = std::make_unique<TVCISetup>(setup, IsBuiltInVCI(setup, slot), parent, signalFile);
    else if (module->FModuleType == 4)
        dialog = std::make_unique<TQIN02Setup>(setup, parent);
    else if (module->FModuleType == 5)
        dialog = std::make_unique<TPX8Setup>(setup, parent);
    else if (module->FModuleType == 40)
        dialog = std::make_unique<TInputModuleSetup>(setup, parent);
    else if (module->FModuleType == 17 || module->FModuleType == 19 || module->FModuleType == 32)
        dialog = std::make_unique<TKYRSetup>(setup, module->FModuleType, parent);
    else
        dialog = std::make_unique<TQIN03Setup>(setup, module->FModuleType, parent);
    if (run)
        run(*dialog);
    else
        dialog->exec();
    dialog.reset();
    setup.Relay().DisarmChannelPoll();
    return true;
}
