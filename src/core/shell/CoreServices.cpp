/*
 * Runs the program-wide source switch and unit changes. Each operation changes the data model,
 * then calls its ordered subscribers, then sends one hub message. The constructor registers the
 * data source's own two steps, entering the link's mode and loading the desktop, among the other
 * subscribers. TCoreServices publishes both objects through TServices for as long as it lives.
 */
#include "core/shell/CoreServices.h"

#include "core/model/GlobalVariables.h"
#include "core/settings/RegistryRoutines.h"
#include "core/settings/SettingsSections.h"
#include "core/shell/OperationBusy.h"
#include "platform/MessageHub.h"
#include "seams/Services.h"

TDataSource::TDataSource(TServices &services) : FServices(services)
{
    Subscribe(OrderLink, nullptr, [this](const TSourceChange &change) {
        // The new mode picks the link hook; while no link is installed the hook is empty and the
        // step is skipped.
        const auto &enter = change.Live ? FLink.EnterLiveMode : FLink.EnterFileMode;
        if (enter)
            enter();
    });
    // The desktop of the mode entered. Lap timing and the deviation set-up keep the windows
    // they arranged; a program merely set up for files at start has its desktop loaded by the
    // first show.
    Subscribe(OrderDesktop, nullptr, [this](const TSourceChange &change) {
        if (FServices.Graph.DeviationSetup || FServices.LapTiming.Open())
            return;
        // In file mode without a toggle, no desktop is loaded here.
        if (change.Live || change.Toggled)
            FServices.Config.LoadDefaultDesktop();
    });
}

void TDataSource::SetLink(TLiveLink link)
{
    // OnLinkChanged runs after the link is replaced, so a handler calling HasLink sees the new
    // one.
    FLink = std::move(link);
    if (OnLinkChanged)
        OnLinkChanged();
}

void TDataSource::Switch(bool toggle)
{
    TGlobalVariables *model = FModel;
    if (!model)
        return;
    // The busy scope covers the save, the flip, every subscriber and the message.
    const TOperationBusyScope busy;
    if (toggle) {
        // This is saved before the flip, so the desktop stored is that of the mode being left.
        if (FServices.Config.AutoSaveDesktop)
            FServices.Config.SaveDefaultDesktop();
        model->SetRealTimeMode(model->RealTimeMode ? 0 : 1);
    }
    FSubscribers.Notify({model->RealTimeMode != 0, toggle});
    model->SplitInfo.ReferenceSet = 0;
    TMessageHub::Instance().Send(WM_SOURCECHANGED);
}

bool TUnitsAndOptions::SetSpeedUnit(int unit)
{
    TGlobalVariables *model = FModel;
    if (!model || model->UnitsOfMeasurement.SpeedUnit == unit)
        return false;
    // A copy of the old units, so the runs are converted from the unit they were in to the new
    // one.
    const TUnitsOfMeasurement before = model->UnitsOfMeasurement;
    model->UnitsOfMeasurement.SetSpeedUnit(uint8_t(unit));
    ConvertLoadedRuns(model->StandardChannel, model->FileData, before, model->UnitsOfMeasurement);
    TRegistryRoutines::ReadWriteInteger(Sections::VelocityUnit, u"Kmh", true, RegWrite, unit);
    FSubscribers.Notify(TOptionChange::SpeedUnit);
    TMessageHub::Instance().Send(WM_UNITSCHANGED);
    return true;
}

bool TUnitsAndOptions::SetDistanceUnit(int unit)
{
    TGlobalVariables *model = FModel;
    if (!model || model->UnitsOfMeasurement.DistanceUnit == unit)
        return false;
    const TUnitsOfMeasurement before = model->UnitsOfMeasurement;
    model->UnitsOfMeasurement.SetDistanceUnit(uint8_t(unit));
    ConvertLoadedRuns(model->StandardChannel, model->FileData, before, model->UnitsOfMeasurement);
    // The unit is stored as a flag: true for metres, false for any other unit.
    TRegistryRoutines::ReadWriteBool(Sections::DistanceUnit, u"Metres", true, RegWrite,
                                     unit == DistanceMetres);
    FSubscribers.Notify(TOptionChange::DistanceUnit);
    TMessageHub::Instance().Send(WM_UNITSCHANGED);
    return true;
}

void TUnitsAndOptions::SetWideScreen(bool on)
{
    if (TGlobalVariables *model = FModel) {
        model->Options.SetWideScreen(on ? 1 : 0);
        FSubscribers.Notify(TOptionChange::WideScreen);
    }
}

void TUnitsAndOptions::SetAutoGenerateBodyAngle(bool on)
{
    if (TGlobalVariables *model = FModel) {
        model->Options.SetAutoGenerateBodyAngle(on ? 1 : 0);
        FSubscribers.Notify(TOptionChange::AutoGenerateBodyAngle);
    }
}

TCoreServices::TCoreServices(TServices &services) : Source(services), FServices(services)
{
    FServices.Source = &Source;
    FServices.Units = &Units;
}

TCoreServices::~TCoreServices()
{
    // Cleared only while the pointer is still this instance's, so a later TCoreServices that
    // replaced it keeps its entry.
    if (FServices.Source == &Source)
        FServices.Source = nullptr;
    if (FServices.Units == &Units)
        FServices.Units = nullptr;
}
