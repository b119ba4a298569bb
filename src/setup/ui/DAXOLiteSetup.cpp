/*
 * Builds and fills the Lite family's set-up window on top of the base window. The constructor lays
 * out the form, creates the shared pages, the RAM toolbar and the GPS frame, and ties the hidden
 * message-format buttons to the setup model. Filling waits for the first showing: the pages and
 * setup tab come first, then the channel grids, module tabs, format radio and channel loading. A
 * reload refreshes only the pages and the radio, and the grid models and unreadable-field check
 * come straight from the pages object.
 */
#include "setup/ui/DAXOLiteSetup.h"
#include "ui_DAXOLiteSetup.h"

#include "setup/ui/GPSFrame.h"
#include "setup/ui/SetupPages.h"
#include "setup/ui/SetupWindowTexts.h"

#include "core/model/GlobalVariables.h"
#include "core/model/LoggerType.h"
#include "setup/LoggerSetup.h"

#include "platform/Notifier.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QMenu>

TDAXOLiteSetup_Form::TDAXOLiteSetup_Form(TLoggerSetup &setup, TDAXOType &type, QWidget *parent)
    : TDAXOSetupBase(setup, type, parent), FForm(std::make_unique<Ui::DAXOLiteSetup_Form>()),
      FPages(nullptr)
{
    FForm->setupUi(this);
    // Runs after setupUi because the base looks up the form's actions and pages by object name.
    FormCreate();
    FPages = new TSetupPages(*this, FSetup, FType, false);
    FPages->Create(LogRateItems(FType.UnitType));
    Ui::DAXOLiteSetup_Form &f = *FForm;
    // Family 4 loses the Synchronise item; every other family loses the output-configuration item
    // instead.
    if (FType.LoggerFamily == 4)
        f.Synchronise_Item->hide();
    else
        f.OPConfig_Item->setVisible(false);
    CreateRamToolbar();
    FGPS = new TGPS_Frame(FSetup, FType, this);
    qobject_cast<QBoxLayout *>(f.GPS_Panel->layout())->insertWidget(0, FGPS);
    FGPS->EnableBaseStationItem()->setVisible(false);
    TGPS_Frame::SetMenuVisible(FGPS->KalmanMenu(), false);
    // The message format is chosen by the firmware alone: its group is never shown.
    f.GPSFormat_RadioGroup->hide();
    f.GPSFormat_RadioGroup->setTitle(SetupWindowText("IDS_GPSFORMAT"));
    auto *format = new QButtonGroup(this);
    format->addButton(f.GPSHalvern_Radio, 0);
    format->addButton(f.GPSNMEA_Radio, 1);
    connect(format, &QButtonGroup::idClicked, this,
            [this](int id) { FSetup.Info.FSetupTabInfo.FGPS.SetMessageFormat(id == 0 ? 0 : 255); });
}

TDAXOLiteSetup_Form::~TDAXOLiteSetup_Form() = default;

TChannelGridModel *TDAXOLiteSetup_Form::StandardModel() const
{
    return FPages->StandardModel();
}

TChannelGridModel *TDAXOLiteSetup_Form::ModuleModel(int slot) const
{
    return FPages->ModuleModel(slot);
}

bool TDAXOLiteSetup_Form::HasUnreadableFields() const
{
    return FPages->HasUnreadableFields();
}

void TDAXOLiteSetup_Form::FirstShow()
{
    InitialisePages();
    // Must precede the radio choice below, since it sets whether the format group is enabled.
    InitialiseSetupTab();
    TStandardRows rows;
    rows.Lite = true;
    Ticks().SetStandardRows(rows);
    FPages->InitialiseChannelGrids();
    FPages->BuildModuleTabs();
    Ui::DAXOLiteSetup_Form &f = *FForm;
    // NMEA shows only when the firmware allows the format and the stored format is non-zero;
    // format 255 on firmware without it shows the other button.
    const bool nmea =
        f.GPSFormat_RadioGroup->isEnabled() && FSetup.Info.FSetupTabInfo.FGPS.FMessageFormat != 0;
    (nmea ? f.GPSNMEA_Radio : f.GPSHalvern_Radio)->setChecked(true);
    ShowChannelLoading();
}

void TDAXOLiteSetup_Form::ReloadFromModel()
{
    FPages->Reload();
    Ui::DAXOLiteSetup_Form &f = *FForm;
    const bool nmea =
        f.GPSFormat_RadioGroup->isEnabled() && FSetup.Info.FSetupTabInfo.FGPS.FMessageFormat != 0;
    (nmea ? f.GPSNMEA_Radio : f.GPSHalvern_Radio)->setChecked(true);
}

void TDAXOLiteSetup_Form::InitialisePages()
{
    FPages->CANPages()->setCurrentIndex(0);
    FPages->ShowClocks(FSetup.Info.FInfoTabInfo.FPCClock);
    // Every transmit check box is hidden, while labels and edits stay visible only for identifiers
    // 1 to 5.
    for (int i = 1; i <= TSetupCAN::TxIdentCount; ++i) {
        findChild<QWidget *>(QStringLiteral("CANTxIdent%1_CheckBox").arg(i))->hide();
        findChild<QWidget *>(QStringLiteral("CANTxIdent%1_Label").arg(i))->setVisible(i <= 5);
        FPages->TxEdit(i - 1)->setVisible(i <= 5);
    }
}

void TDAXOLiteSetup_Form::InitialiseSetupTab()
{
    // Edition 3 suppresses the old-firmware notice; with no global variables the notice can still
    // appear.
    const bool nesk = GlobalVariables && GlobalVariables->Constants.Edition == 3;
    if (LiteFirmwareOld(FType.FirmwareVersion) && !nesk)
        Notifier().ShowInfo(SetupWindowText("IDS_OLDFW") + QStringLiteral(" DAXO LITE - ") +
                            FType.SerialNumber + QLatin1Char(' ') + SetupWindowText("IDS_OLDFW2") +
                            QStringLiteral("\r\n") + SetupWindowText("IDS_CHECKWEBSITE"));
    FForm->GPSFormat_RadioGroup->setEnabled(LiteGPSFormatAvailable(FType.FirmwareVersion));
    FPages->FillLoggingAndCAN();
}
