#include "modules/outputs/ui/OutputDialogs.h"

#include "modules/outputs/ui/DX3OutputConfigDialog.h"
#include "modules/outputs/ui/OutputConfigDialog.h"
#include "modules/outputs/ui/SpeedSensorOutputDialog.h"

#include "core/model/GlobalVariables.h"
#include "core/model/LoggerType.h"
#include "platform/Notifier.h"
#include "setup/LoggerSetup.h"
#include "setup/OutputBlocks.h"
#include "setup/ui/DAXOSetupBase.h"
#include "setup/ui/SetupWindows.h"

namespace
{
// Firmware from this revision on keeps the output blocks where the reads expect them.
constexpr int32_t OutputReadFirmware = 6;

// The blocks as the logger holds them now, before the dialog shows them.
void RefreshOutputBlocks(TDAXOSetupBase &window, TOutputFamily family)
{
    const TDAXOType &type = window.Type();
    if (type.FirmwareRevision < OutputReadFirmware || type.LoggerFamily == 3)
        return;
    static const TUnitsOfMeasurement defaultUnits;
    const TUnitsOfMeasurement &units =
        GlobalVariables ? GlobalVariables->UnitsOfMeasurement : defaultUnits;
    TLoggerSetup &setup = window.Setup();
    TOutputBlockReader reader(setup.Info, setup.Link(), setup.Kind(), units);
    reader.ReadOutputSettings(0);
    reader.ReadOutputSettings(1);
    if (family == TOutputFamily::DX3)
        reader.ReadOutputConfig(0);
}
} // namespace

std::optional<TOutputFamily> OutputFamilyOf(const TDAXOType &type)
{
    if (IsSXSLUnitType(type.UnitType) || type.LoggerFamily == 9)
        return TOutputFamily::SpeedSensor;
    switch (type.LoggerFamily) {
    case 0:
    case 3:
    case 4:
    case 5:
    case 6:
        return TOutputFamily::Older;
    case 1:
    case 2:
        return TOutputFamily::DX3;
    default:
        return std::nullopt;
    }
}

void InstallOutputDialogs()
{
    SetOutputDialogOpener(TOutputFamily::Older,
                          [](TDAXOSetupBase &window) { TOPConfig::Open(window); });
    SetOutputDialogOpener(TOutputFamily::DX3,
                          [](TDAXOSetupBase &window) { TDX3OPConfig::Open(window); });
    SetOutputConfigurationOffered([](const TDAXOSetupBase &window) {
        const std::optional<TOutputFamily> family = OutputFamilyOf(window.Type());
        return family && bool(OutputDialogOpener(*family));
    });
    SetOutputConfigurationOpen([](const TDAXOSetupBase &window) {
        const std::optional<TOutputFamily> family = OutputFamilyOf(window.Type());
        if (!family)
            return false;
        switch (*family) {
        case TOutputFamily::Older:
            return TOPConfig::Current() != nullptr;
        case TOutputFamily::DX3:
            return TDX3OPConfig::Current() != nullptr;
        case TOutputFamily::SpeedSensor: {
            // The dialog of a module's outputs does not follow the logger's settings.
            const TDXS_SLOPConfig *dialog = SpeedSensorOutputDialog();
            return dialog && dialog->ModuleSlot() == 0;
        }
        }
        return false;
    });
    SetOutputConfigurationOpener([](TDAXOSetupBase &window) {
        const std::optional<TOutputFamily> family = OutputFamilyOf(window.Type());
        if (!family)
            return;
        const TOutputDialogOpener &open = OutputDialogOpener(*family);
        if (!open)
            return;
        // Without the hardware revision an older logger's blocks could be at either of two
        // places; reading address 0 instead would show its firmware text as outputs.
        if (!OutputBlocks::BlocksPlaced(window.Setup().Info, window.Setup().Kind())) {
            Notifier().ShowError(OutputConfigText("IDS_OUTPUTSNOTFOUND"));
            return;
        }
        // The speed-sensor units' dialog reads its own records.
        if (*family != TOutputFamily::SpeedSensor)
            RefreshOutputBlocks(window, *family);
        open(window);
    });
}
