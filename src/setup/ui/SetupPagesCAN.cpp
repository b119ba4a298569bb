// The CAN page's commands that go beyond the model: finding the modules again, deleting the
// logger's CAN settings, and the Tx identifiers' number format.
#include "setup/ui/SetupPages.h"

#include "platform/Notifier.h"
#include "setup/CanLogSlots.h"
#include "setup/LoggerSetup.h"
#include "setup/SetupTransfers.h"
#include "setup/ui/CANConfigTools.h"
#include "setup/ui/ChannelGrid.h"
#include "setup/ui/DAXOSetupBase.h"
#include "setup/ui/TxIdentFormat.h"

#include <QAction>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTabWidget>

#include <bit>

void TSetupPages::RescanModules()
{
    TDAXO_Info &info = FSetup.Info;
    FSetup.Transfers().TransferLogChannels(false, false);
    // Every module tab goes, with its grid's model; the family tabs hide until a module of
    // theirs is found again.
    auto *channels = FWindow.findChild<QTabWidget *>(QStringLiteral("Channels_PageControl"));
    for (int t = 1; t < channels->count(); ++t) {
        QWidget *family = channels->widget(t);
        if (family->objectName() == QLatin1String("YawSensorModules"))
            continue;
        for (auto *pages : family->findChildren<QTabWidget *>()) {
            while (pages->count() > 0) {
                QWidget *sheet = pages->widget(0);
                pages->removeTab(0);
                // The display page's button may be what asked for this scan: its fixed tab
                // waits, out of its page control, for a display module to be found again.
                if (sheet->objectName() != QLatin1String("MFD_TabSheet"))
                    delete sheet;
            }
        }
        channels->setTabVisible(t, false);
    }
    for (TChannelGridModel *&model : FModuleModels) {
        delete model;
        model = nullptr;
    }
    for (int slot = 1; slot <= TDAXO_Info::ModuleSlots; ++slot) {
        *info.Module(slot) = THalvernModule{};
        FSetup.Modules().Grids[size_t(slot - 1)].clear();
    }
    info.SetLogCount(uint8_t(std::max(0, int(info.FLogCount) - int(info.FCANLogCount))));
    info.SetCANLogCount(0);
    const uint8_t family = FSetup.Kind().Family;
    if (family == 1 || family == 2) {
        // The internal A/D inputs count as CAN channels of the logger's own.
        const int internal = std::popcount(info.FLogChannels & 0xF000u);
        info.SetLogCount(uint8_t(info.FLogCount + internal));
        info.SetCANLogCount(uint8_t(internal));
    }
    FSetup.Link().WaitMs(50);
    FSetup.Modules().ScanCANBus(true);
    FSetup.Link().WaitMs(250);
    BuildModuleTabs();
    FWindow.ShowChannelLoading();
}

void TSetupPages::DeleteCANSettings()
{
    TDAXO_Info &info = FSetup.Info;
    FCANTools->ShowProgress(CANConfigText("IDS_DELETECAN"), CanLogSlots::Bytes);
    FSetup.Transfers().KeepCANSlotLabels();
    // Even a clear that stops part way has changed slots the RAM's records were logged with.
    info.FCANSlotsRewritten = true;
    const bool cleared =
        ClearCANLogSlots(FSetup.Link(), [this](int done) { FCANTools->SetProgress(done); });
    FCANTools->HideProgress();
    if (!cleared) {
        Notifier().ShowError(CANConfigText("IDS_DELETECANERROR"));
        FCANTools->SetToolsEnabled(true);
        return;
    }
    info.SetChannelsChanged(0);
    for (int slot = 1; slot <= TDAXO_Info::ModuleSlots; ++slot) {
        const THalvernModule &module = *info.Module(slot);
        const uint8_t type = module.FModuleType;
        const bool display = type == 7 || type == 18 || type == 20 || type == 44;
        if ((type != 0 || module.FFromLogList) && !display && FModuleModels[size_t(slot - 1)])
            FModuleModels[size_t(slot - 1)]->SetColumn(TChannelGridModel::LogColumn, false);
    }
    ClearCANChannelMasks(info, FSetup.Link());
    FCANTools->SetToolsEnabled(false);
    RescanModules();
    FCANTools->SetToolsEnabled(true);
}

void TSetupPages::SetTxFormat(bool decimal)
{
    if (decimal == FTxDecimal)
        return;
    FTxDecimal = decimal;
    for (int i = 0; i < TSetupCAN::TxIdentCount; ++i) {
        QLineEdit *edit = TxEdit(i);
        const std::optional<QString> converted =
            decimal ? TxIdentToDecimal(edit->text()) : TxIdentToHex(edit->text());
        edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(decimal ? QStringLiteral("[0-9]*")
                                       : QStringLiteral("[0-9A-Fa-f]{0,8}")),
            edit));
        // Ten decimal digits hold what eight hexadecimal ones do; a shorter edit would cut
        // the number shown.
        edit->setMaxLength(decimal ? 10 : 8);
        // The format is only how the number reads: the model keeps its value as it is, even
        // one above what may be typed (an identifier read from the logger with bits beyond
        // its width), so nothing the user did not type is cut on the next close. A field that
        // does not convert did not read before either, and keeps its mark.
        if (converted)
            edit->setText(*converted);
    }
    if (FTxFormatItems[0]) {
        FTxFormatItems[0]->setChecked(!decimal);
        FTxFormatItems[1]->setChecked(decimal);
    }
}
