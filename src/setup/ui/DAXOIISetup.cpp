#include "setup/ui/DAXOIISetup.h"
#include "ui_DAXOIISetup.h"

#include "setup/ui/ChannelGrid.h"
#include "setup/ui/SetupWindowTexts.h"

#include "core/model/GlobalVariables.h"
#include "core/model/LoggerType.h"
#include "setup/LoggerSetup.h"
#include "setup/OutputBlocks.h"

#include "platform/Notifier.h"

#include <QApplication>
#include <QButtonGroup>
#include <QProgressBar>
#include <QStandardItemModel>
#include <bit>

namespace
{
// The family tabs of the channels page, in the page's order: tab object, caption, and the
// page control that takes one tab per module of the family.
struct TFamilyTab {
    const char *Tab;
    const char *TextId;
    const char *PageControl;
};
const TFamilyTab kFamilyTabs[] = {
    {"InternalAD", "IDS_MODULES_INTERNALAD", "IntAD_PageControl"},
    {"InternalVCI", "IDS_MODULES_INTERNALVCI", "IntVCI_PageControl"},
    {"VCIModules", "IDS_MODULES_VCI", "VCI_PageControl"},
    {"QIN01Modules", "IDS_MODULES_QIN01", "QIN01_PageControl"},
    {"QIN02Modules", "IDS_MODULES_QIN02", "QIN02_PageControl"},
    {"QIN03Modules", "IDS_MODULES_QIN03", "QIN03_PageControl"},
    {"KWQIN03Modules", "IDS_MODULES_KWQIN03", "KWQIN03_PageControl"},
    {"PX8Modules", "IDS_MODULES_PX8", "PX8_PageControl"},
    {"KYRModules", "IDS_MODULES_KYR", "KYR_PageControl"},
    {"YawSensorModules", "IDS_MODULES_YAW", "Yaw01_PageControl"},
    {"IMUModules", "IDS_MODULES_IMU", "IMU_PageControl"},
    {"MFDModules", "IDS_MODULES_MFD", "MFD_PageControl"},
    {"Rir02Modules", "IDS_MODULES_RIR02", "Rir02_PageControl"},
    {"SlipAngleModules", "IDS_MODULES_SLIPANGLE", "SlipAngle_PageControl"},
    {"FileManagerModules", "IDS_MODULES_FILEMANAGER", "FileManager_PageControl"},
    {"CrescentSpeedSensorModules", "IDS_MODULES_CRESCENT", "CrescentSpeedSensor_PageControl"},
    {"InputModules", "IDS_MODULES_INPUT", "InputModules_PageControl"},
    {"InternalSlipModule", "IDS_MODULES_INTERNALSLIP", "InternalSlipModules_PageControl"},
    {"DX20SLModule", "IDS_MODULES_DX20SL", "DX20SLModules_PageControl"},
    {"DX20SLPYRModule", "IDS_MODULES_DX20SLPYR", "DX20SLPYRModules_PageControl"},
    {"UnknownModules", "IDS_MODULES_UNKNOWN", "Unknown_PageControl"},
    {"NotFoundModules", "IDS_MODULES_NOTFOUND", "NotFound_PageControl"},
};

// The family tab of a module slot in this window; null for the kinds whose pages (display,
// file manager, yaw sensor) this window does not offer.
const char *FamilyTabOf(const THalvernModule &module)
{
    if (module.FFromLogList)
        return "NotFoundModules";
    switch (module.FModuleType) {
    case 4:
        return "QIN02Modules";
    case 5:
        return "PX8Modules";
    case 7:
    case 18:
    case 20:
    case 30:
    case 44:
    case 129:
        return nullptr;
    case 11:
    case 35:
        return "VCIModules";
    case 15:
        return "QIN03Modules";
    case 17:
    case 19:
    case 32:
        return "KYRModules";
    case 21:
        return "KWQIN03Modules";
    case 23:
        return "IMUModules";
    case 25:
        return "Rir02Modules";
    case 27:
    case 28:
        return "SlipAngleModules";
    case 36:
        return "CrescentSpeedSensorModules";
    case 40:
        return "InputModules";
    case 41:
        return "DX20SLModule";
    case 43:
        return "InternalSlipModule";
    case 58:
        return "DX20SLPYRModule";
    default:
        return "UnknownModules";
    }
}

QString ModuleTabCaption(const THalvernModule &module)
{
    QString caption = module.FSerial != 0
                          ? QStringLiteral("%1").arg(module.FSerial, 6, 10, QLatin1Char('0'))
                          : QStringLiteral("N/A");
    if (!module.FFromLogList) {
        caption += QStringLiteral(" - F/W ") +
                   QStringLiteral("%1").arg(module.FRevision, 5, 'f', 2, QLatin1Char('0'));
        const uint8_t type = module.FModuleType;
        if (type == 36 || type == 41 || type == 43 || type == 58)
            caption += QStringLiteral(".%1").arg(module.FBuild, 4, 10, QLatin1Char('0'));
    }
    return caption;
}

struct TBaudRate {
    uint8_t SXSL[2];
    uint8_t Other[2];
};
const TBaudRate kBaudRates[] = {
    {{58, 194}, {128, 50}},
    {{58, 197}, {129, 50}},
    {{58, 203}, {131, 50}},
    {{58, 215}, {135, 50}},
};

bool EngineTakesJTAU(uint8_t engine)
{
    return engine == 2 || engine == 4 || engine == 5 || engine == 6;
}

void MarkUnreadable(QWidget *field, bool unreadable)
{
    field->setStyleSheet(unreadable ? QStringLiteral("color: #ff0000; border: 1px solid #ff0000;")
                                    : QString());
}
} // namespace

TDAXOIISetup_Form::TDAXOIISetup_Form(TLoggerSetup &setup, TDAXOType &type, QWidget *parent)
    : TDAXOSetupBase(setup, type, parent), FForm(std::make_unique<Ui::DAXOIISetup_Form>())
{
    FForm->setupUi(this);
    FormCreate();
    // The output settings travel with the logger options a configuration file saves.
    if (FType.LoggerFamily != 3 && FType.FirmwareRevision >= 6)
        ReadOutputSettings();
    Ui::DAXOIISetup_Form &f = *FForm;

    // Captions from the text tables.
    f.Channels_PageControl->setTabText(0, SetupWindowText("IDS_STANDARD"));
    f.LogRate_GroupBox->setTitle(SetupWindowText("IDS_LOGRATE_GROUP"));
    f.LogRate_Label->setText(SetupWindowText("IDS_LOGRATE_LABEL"));
    f.LogRateWarning_Label->setText(SetupWindowText("IDS_LOGRATE_WARNING"));
    f.LogOnlyWhenMoving_CheckBox->setText(SetupWindowText("IDS_LOGWHENMOVING"));
    f.StopLogDelay_GroupBox->setTitle(SetupWindowText("IDS_STOPDELAY"));
    for (const char *id : {"IDS_STOPDELAY0", "IDS_STOPDELAY1", "IDS_STOPDELAY2", "IDS_STOPDELAY5",
                           "IDS_STOPDELAY10"})
        f.StopLogDelay_ComboBox->addItem(SetupWindowText(id));
    f.SerialOP_GroupBox->setTitle(SetupWindowText("IDS_SERIALOUTPUT"));
    f.DXSXSL_SerialOP_GroupBox->setTitle(SetupWindowText("IDS_SERIALOUTPUT"));
    f.DXSXSLSerialRate_Label->setText(SetupWindowText("IDS_SERIALRATE_LABEL"));
    f.DXSXSLSerialRateWarning_Label->setText(SetupWindowText("IDS_SERIALRATE_WARNING"));
    f.CAN_Pagecontrol->setTabText(0, SetupWindowText("IDS_CANCONFIG_TAB"));
    f.CAN_Pagecontrol->setTabText(1, SetupWindowText("IDS_CANTXIDENT_TAB"));
    f.CANBusOperation_RadioGroup->setTitle(SetupWindowText("IDS_CANBUSOPERATION"));
    f.CANInternal_Radio->setText(SetupWindowText("IDS_CANINTERNAL"));
    f.CANExternal_Radio->setText(SetupWindowText("IDS_CANEXTERNAL"));
    f.BaudRate_Label->setText(SetupWindowText("IDS_BAUDRATE"));
    for (const char *text : {"1 MBit", "500 KBit", "250 KBit", "125 KBit"})
        f.BaudRate_ComboBox->addItem(QLatin1String(text));
    f.BaudRate_ComboBox->addItem(SetupWindowText("IDS_BAUDOTHER"));
    // A rate of the user's own comes from the bit-timing calculator, not from this list.
    if (auto *other = qobject_cast<QStandardItemModel *>(f.BaudRate_ComboBox->model()))
        other->item(4)->setEnabled(false);
    f.GPSOptimisation_RadioGroup->setTitle(SetupWindowText("IDS_GPSOPTIMISATION"));
    f.GPSNormal_Radio->setText(SetupWindowText("IDS_GPSNORMAL"));
    f.GPSHighDynamics_Radio->setText(SetupWindowText("IDS_GPSHIGHDYNAMICS"));
    f.GPSLowDynamics_Radio->setText(SetupWindowText("IDS_GPSLOWDYNAMICS"));
    f.KalmanFilter_GroupBox->setTitle(SetupWindowText("IDS_KALMANFILTER"));
    f.Velocity_Label->setText(SetupWindowText("IDS_SPEEDLEVEL"));
    f.Position_Label->setText(SetupWindowText("IDS_POSITIONLEVEL"));
    f.GroupBox1->setTitle(SetupWindowText("IDS_DAXOINFO"));
    f.GroupBox2->setTitle(SetupWindowText("IDS_GPSINFO"));
    f.Health_Item->setText(SetupWindowText("IDS_HEALTHCHECK"));
    f.Synchronise_Item->setText(SetupWindowText("IDS_SYNCHRONISE"));
    // The health check and the clock synchronisation are not part of this window yet.
    f.Health_Item->setEnabled(false);
    f.Synchronise_Item->setEnabled(false);
    for (int i = 0; i < TSetupCAN::TxIdentCount; ++i) {
        const QString caption =
            SetupWindowText("IDS_CANTXIDENT") + QLatin1Char(' ') + QString::number(i + 1);
        findChild<QCheckBox *>(QStringLiteral("CANTxIdent%1_CheckBox").arg(i + 1))
            ->setText(caption);
        findChild<QLabel *>(QStringLiteral("CANTxIdent%1_Label").arg(i + 1))->setText(caption);
    }

    // Every tab but the standard channels waits for a module of its family.
    for (const TFamilyTab &family : kFamilyTabs) {
        auto *tab = new QWidget(f.Channels_PageControl);
        tab->setObjectName(QLatin1String(family.Tab));
        auto *layout = new QVBoxLayout(tab);
        auto *pages = new QTabWidget(tab);
        pages->setObjectName(QLatin1String(family.PageControl));
        layout->addWidget(pages);
        const int index = f.Channels_PageControl->addTab(tab, SetupWindowText(family.TextId));
        f.Channels_PageControl->setTabVisible(index, false);
    }

    // Rate lists of the unit type.
    for (const TRateItem &item : LogRateItems(FType.UnitType))
        f.LogRate_ComboBox->addItem(item.Text, item.Number);
    if (IsSXSL()) {
        for (const TRateItem &item : SerialRateItems(FType.UnitType))
            f.DXSXSLSerialRate_ComboBox->addItem(item.Text, item.Number);
        const QString fastest = FType.UnitType == 48   ? QStringLiteral("10")
                                : FType.UnitType == 62 ? QStringLiteral("5")
                                                       : QString();
        if (!fastest.isEmpty())
            f.LogRateWarning_Label->setText(
                f.LogRateWarning_Label->text().replace(QStringLiteral("20"), fastest));
        for (int i = 1; i <= TSetupCAN::TxIdentCount; ++i)
            findChild<QCheckBox *>(QStringLiteral("CANTxIdent%1_CheckBox").arg(i))
                ->setText(SetupWindowText("IDS_XTDID"));
        f.DXSXSL_SerialOP_GroupBox->setVisible(FType.UnitType != 36 && FType.UnitType != 50);
    }

    // Controls change the model at once.
    TSetupTabInfo &tab = FSetup.Info.FSetupTabInfo;
    connect(f.LogRate_ComboBox, &QComboBox::currentIndexChanged, this,
            &TDAXOIISetup_Form::LogRateChanged);
    connect(f.StopLogDelay_ComboBox, &QComboBox::currentIndexChanged, this,
            [&tab](int index) { tab.FLog.SetStopDelay(StopDelayOfIndex(index)); });
    connect(f.LogOnlyWhenMoving_CheckBox, &QCheckBox::clicked, this, [this, &tab](bool ticked) {
        tab.FLog.SetLogMode(ticked ? 0 : 1);
        FForm->StopLogDelay_GroupBox->setVisible(ticked && FType.UnitType != 36 &&
                                                 FType.UnitType != 50);
    });
    auto *serialGroup = new QButtonGroup(this);
    serialGroup->addButton(f.SerialOP5Hz_Radio, 0);
    serialGroup->addButton(f.SerialOP20Hz_Radio, 1);
    connect(serialGroup, &QButtonGroup::idClicked, this,
            [&tab](int id) { tab.FLog.SetSerialRate(uint8_t(id)); });
    connect(f.DXSXSLSerialRate_ComboBox, &QComboBox::currentIndexChanged, this,
            [this] { ShowSerialRateWarning(); });
    auto *busGroup = new QButtonGroup(this);
    busGroup->addButton(f.CANInternal_Radio, 0);
    busGroup->addButton(f.CANExternal_Radio, 1);
    connect(busGroup, &QButtonGroup::idClicked, this, [this, &tab](int id) {
        tab.FCAN.SetBusMode(id == 0 ? 255 : 0);
        FForm->CAN_Pagecontrol->setTabVisible(1, id == 1);
    });
    connect(f.BaudRate_ComboBox, &QComboBox::currentIndexChanged, this,
            &TDAXOIISetup_Form::BaudRateChanged);
    for (int i = 0; i < TSetupCAN::TxIdentCount; ++i) {
        connect(TxEdit(i), &QLineEdit::textEdited, this, [this, i] { TxIdentChanged(i); });
        connect(findChild<QCheckBox *>(QStringLiteral("CANTxIdent%1_CheckBox").arg(i + 1)),
                &QCheckBox::clicked, this,
                [this, i](bool ticked) { TxCheckBoxClicked(i, ticked); });
    }
    auto *optimisation = new QButtonGroup(this);
    optimisation->addButton(f.GPSNormal_Radio, 0);
    optimisation->addButton(f.GPSHighDynamics_Radio, 1);
    optimisation->addButton(f.GPSLowDynamics_Radio, 2);
    connect(optimisation, &QButtonGroup::idClicked, this, &TDAXOIISetup_Form::OptimisationClicked);
    connect(f.Velocity_TrackBar, &QSlider::valueChanged, this, [this] { KalmanChanged(); });
    connect(f.Position_TrackBar, &QSlider::valueChanged, this, [this] { KalmanChanged(); });
}

TDAXOIISetup_Form::~TDAXOIISetup_Form() = default;

void TDAXOIISetup_Form::ReadOutputSettings()
{
    static const TUnitsOfMeasurement defaultUnits;
    const TUnitsOfMeasurement &units =
        GlobalVariables ? GlobalVariables->UnitsOfMeasurement : defaultUnits;
    const TLoggerKind kind = FSetup.Kind();
    TOutputBlockReader reader(FSetup.Info, FSetup.Link(), kind, units);
    // These loggers keep their outputs as 24-byte records; the older 12-byte read would take
    // the speeds' floating-point bytes for raw knots.
    if (OutputBlocks::HasFrequencyRecords(kind)) {
        reader.ReadOutputConfig(0);
        reader.ReadOutputConfig(1);
    } else {
        reader.ReadOutputSettings(0);
        reader.ReadOutputSettings(1);
    }
}

TChannelGridModel *TDAXOIISetup_Form::ModuleModel(int slot) const
{
    return slot >= 1 && slot <= 16 ? FModuleModels[size_t(slot - 1)] : nullptr;
}

bool TDAXOIISetup_Form::IsSXSL() const
{
    return IsSXSLUnitType(FType.UnitType);
}

QLineEdit *TDAXOIISetup_Form::TxEdit(int index) const
{
    return findChild<QLineEdit *>(QStringLiteral("CANTxIdent%1_Edit").arg(index + 1));
}

void TDAXOIISetup_Form::FirstShow()
{
    FFilling = true;
    InitialisePages();
    InitialiseSetupTab();
    InitialiseChannelGrids();
    if (FType.LoggerFamily != 8) {
        FSetup.Modules().ReadCANLogChannels();
        for (int slot = 1; slot <= TDAXO_Info::ModuleSlots; ++slot) {
            const THalvernModule &module = *FSetup.Info.Module(slot);
            if (module.FModuleType != 0 || module.FFromLogList)
                InitialiseModuleTabs(slot);
        }
    }
    const int optimisation = FSetup.Info.FSetupTabInfo.FGPS.FOptimisation;
    if (QAbstractButton *item = FForm->GPSNormal_Radio->group()->button(optimisation))
        item->setChecked(true);
    FFilling = false;
    ShowChannelLoading();
}

void TDAXOIISetup_Form::InitialisePages()
{
    Ui::DAXOIISetup_Form &f = *FForm;
    f.CAN_Pagecontrol->setCurrentIndex(0);
    const int32_t unit = FType.UnitType;
    const bool allBoxes = unit == 36 || unit == 41 || unit == 58;
    const bool fiveBoxes = allBoxes || unit == 39 || unit == 48 || unit == 50 || unit == 62;
    for (int i = 1; i <= TSetupCAN::TxIdentCount; ++i) {
        const bool box = i <= 5 ? fiveBoxes : allBoxes;
        findChild<QCheckBox *>(QStringLiteral("CANTxIdent%1_CheckBox").arg(i))->setVisible(box);
        findChild<QLabel *>(QStringLiteral("CANTxIdent%1_Label").arg(i))
            ->setVisible(i <= 5 && !fiveBoxes);
        if (i >= 6)
            TxEdit(i - 1)->setVisible(allBoxes);
    }
}

void TDAXOIISetup_Form::InitialiseSetupTab()
{
    Ui::DAXOIISetup_Form &f = *FForm;
    TSetupTabInfo &tab = FSetup.Info.FSetupTabInfo;
    const int32_t unit = FType.UnitType;
    if (IsSXSL()) {
        f.DAXOPowerSupply_Label->hide();
        f.KalmanFilter_GroupBox->show();
        f.Velocity_TrackBar->setValue(tab.FGPS.FKalmanVelocityLevel);
        f.Position_TrackBar->setValue(tab.FGPS.FKalmanPositionLevel);
        f.Health_Item->hide();
        f.Synchronise_Item->hide();
    } else {
        bool unknownFamily = false;
        const bool old = DXIIFirmwareOld(FType.FirmwareVersion, FType.LoggerFamily, unknownFamily);
        if (old)
            Notifier().ShowInfo(SetupWindowText("IDS_OLDFW") + QStringLiteral(" DAXO II - ") +
                                FType.SerialNumber + QLatin1Char(' ') +
                                SetupWindowText("IDS_OLDFW2") + QStringLiteral("\r\n") +
                                SetupWindowText("IDS_CHECKWEBSITE"));
    }

    const int logRate = RateItemIndex(tab.FLog.FLogRate, unit);
    f.LogRate_ComboBox->setCurrentIndex(std::min(logRate, f.LogRate_ComboBox->count() - 1));
    LogRateChanged(f.LogRate_ComboBox->currentIndex());
    f.StopLogDelay_ComboBox->setCurrentIndex(StopDelayIndex(tab.FLog.FStopDelay));
    if (tab.FLog.FLogMode == 0)
        f.LogOnlyWhenMoving_CheckBox->setChecked(true);
    else if (tab.FLog.FLogMode == 1)
        f.LogOnlyWhenMoving_CheckBox->setChecked(false);
    f.StopLogDelay_GroupBox->setVisible(f.LogOnlyWhenMoving_CheckBox->isChecked() && unit != 36 &&
                                        unit != 50);

    const bool internal = tab.FCAN.FBusMode == 255;
    (internal ? f.CANInternal_Radio : f.CANExternal_Radio)->setChecked(true);
    f.CAN_Pagecontrol->setTabVisible(1, !internal);
    if (IsSXSL()) {
        for (int i = 0; i < TSetupCAN::TxIdentCount; ++i)
            findChild<QCheckBox *>(QStringLiteral("CANTxIdent%1_CheckBox").arg(i + 1))
                ->setChecked(tab.FCAN.GetTxExtended(i) != 0);
    }
    {
        const QSignalBlocker blocker(f.BaudRate_ComboBox);
        f.BaudRate_ComboBox->setCurrentIndex(tab.FCAN.FBaudRate <= 3 ? tab.FCAN.FBaudRate : 4);
    }
    for (int i = 0; i < TSetupCAN::TxIdentCount; ++i)
        TxEdit(i)->setText(tab.FCAN.FTxIdent[size_t(i)]);

    constexpr int SerialOutputRevision = 31;
    if (FType.FirmwareRevision < SerialOutputRevision || IsSXSL()) {
        f.SerialOP_GroupBox->hide();
        if (IsSXSL()) {
            const int serial = RateItemIndex(tab.FLog.FSerialRate, unit);
            f.DXSXSLSerialRate_ComboBox->setCurrentIndex(
                std::min(serial, f.DXSXSLSerialRate_ComboBox->count() - 1));
        }
    } else {
        // Setting the group shows the stored rate; it changes nothing.
        (tab.FLog.FSerialRate == 0 ? f.SerialOP5Hz_Radio : f.SerialOP20Hz_Radio)->setChecked(true);
    }
}

void TDAXOIISetup_Form::InitialiseChannelGrids()
{
    // Every logged standard channel counts, shown in the grid or not (the internal A/D and
    // yaw-rate bits have pages of their own).
    TDAXO_Info &info = FSetup.Info;
    info.SetLogCount(uint8_t(info.FLogCount + std::popcount(info.FLogChannels)));
    const bool engineering = FSetup.Kind().Engineering;
    FStandard =
        new TChannelGridModel(*FTicks, FSetup.Info, FSetup.Modules(), 0, engineering, false, this);
    connect(FStandard, &TChannelGridModel::LoggedChannelsChanged, this,
            &TDAXOSetupBase::ShowChannelLoading);
    SetUpChannelGridView(FForm->Standard_Grid, FStandard);
}

void TDAXOIISetup_Form::InitialiseModuleTabs(int slot)
{
    const THalvernModule &module = *FSetup.Info.Module(slot);
    const char *familyTab = FamilyTabOf(module);
    if (!familyTab || FSetup.Modules().Grids[size_t(slot - 1)].empty())
        return;
    QTabWidget *channels = FForm->Channels_PageControl;
    QWidget *family = channels->findChild<QWidget *>(QLatin1String(familyTab));
    auto *pages = family->findChild<QTabWidget *>();
    channels->setTabVisible(channels->indexOf(family), true);

    auto *sheet = new QWidget(pages);
    sheet->setObjectName(QStringLiteral("Module%1_TabSheet").arg(slot));
    auto *layout = new QVBoxLayout(sheet);
    auto *view = new QTableView(sheet);
    view->setObjectName(QStringLiteral("Module%1_Grid").arg(slot));
    layout->addWidget(view);
    auto *model =
        new TChannelGridModel(*FTicks, FSetup.Info, FSetup.Modules(), slot, false, false, this);
    connect(model, &TChannelGridModel::LoggedChannelsChanged, this,
            &TDAXOSetupBase::ShowChannelLoading);
    SetUpChannelGridView(view, model);
    FModuleModels[size_t(slot - 1)] = model;
    pages->addTab(sheet, ModuleTabCaption(module));
    pages->setCurrentIndex(0);
    FSetup.Info.SetChannelsChanged(0);
}

void TDAXOIISetup_Form::LogRateChanged(int index)
{
    Ui::DAXOIISetup_Form &f = *FForm;
    if (index < 0)
        return;
    const int number = f.LogRate_ComboBox->itemData(index).toInt();
    FSetup.Info.FSetupTabInfo.FLog.SetLogRate(uint8_t(number));
    f.LogRateWarning_Label->setStyleSheet(index == 0 ? QString()
                                                     : QStringLiteral("color: #ff0000;"));
    Gauge()->setMaximum(GaugeMaximum(number, FSetup.Info));
    ShowChannelLoading();
    if (!f.DXSXSL_SerialOP_GroupBox->isHidden())
        ShowSerialRateWarning();
}

void TDAXOIISetup_Form::ShowSerialRateWarning()
{
    Ui::DAXOIISetup_Form &f = *FForm;
    bool serialOk = false;
    bool logOk = false;
    const int serial = f.DXSXSLSerialRate_ComboBox->currentText().toInt(&serialOk);
    const int log = f.LogRate_ComboBox->currentText().toInt(&logOk);
    if (!serialOk || !logOk)
        return;
    f.DXSXSLSerialRateWarning_Label->setVisible(log < serial);
    FSetup.Info.FSetupTabInfo.FLog.SetSerialRate(
        uint8_t(f.DXSXSLSerialRate_ComboBox->currentData().toInt()));
}

bool TDAXOIISetup_Form::CloseQueryExtra()
{
    if (!FForm->DXSXSLSerialRateWarning_Label->isHidden()) {
        Notifier().ShowInfo(SetupWindowText("IDS_SERIALRATEERROR"));
        return false;
    }
    return true;
}

bool TDAXOIISetup_Form::HasUnreadableFields() const
{
    return std::any_of(FTxUnreadable.begin(), FTxUnreadable.end(), [](bool b) { return b; });
}

void TDAXOIISetup_Form::TxIdentChanged(int index)
{
    TSetupCAN &can = FSetup.Info.FSetupTabInfo.FCAN;
    QLineEdit *edit = TxEdit(index);
    const bool extended = IsSXSL() && can.GetTxExtended(index) != 0;
    const std::optional<TTxIdentField> field = ParseTxIdent(edit->text(), extended);
    FTxUnreadable[size_t(index)] = !field;
    MarkUnreadable(edit, !field);
    if (!field)
        return;
    if (field->Limited)
        edit->setText(field->Stored);
    can.SetTxIdent(index, field->Stored);
}

void TDAXOIISetup_Form::TxCheckBoxClicked(int index, bool ticked)
{
    TSetupCAN &can = FSetup.Info.FSetupTabInfo.FCAN;
    if (FType.UnitType == 36) {
        const uint8_t bit = uint8_t(1u << index);
        can.SetBusMode(ticked ? can.FBusMode | bit : can.FBusMode & ~bit);
        return;
    }
    can.SetTxExtended(index, ticked ? 1 : 0);
    // A narrower identifier may now be above its maximum.
    TxIdentChanged(index);
}

void TDAXOIISetup_Form::BaudRateChanged(int index)
{
    if (index < 0 || index > 3)
        return;
    TSetupCAN &can = FSetup.Info.FSetupTabInfo.FCAN;
    const uint8_t *btr = IsSXSL() ? kBaudRates[index].SXSL : kBaudRates[index].Other;
    can.SetBaudRate(uint8_t(index));
    can.SetBTR(0, btr[0]);
    can.SetBTR(1, btr[1]);
}

void TDAXOIISetup_Form::OptimisationClicked(int index)
{
    static const char *const jtau[] = {"0.06", "0.0", "0.07"};
    static const char *const pashs[] = {"0.4", "0.3", "0.5"};
    if (index < 0 || index > 2)
        return;
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString command;
    if (EngineTakesJTAU(FType.GPSEngine)) {
        command = QStringLiteral("$JTAU,SPEED,") + QLatin1String(jtau[index]);
        if (IsSXSL())
            command += QLatin1Char('\r');
    } else {
        command = QStringLiteral("$PASHS,DAP,") + QLatin1String(pashs[index]);
    }
    const QString reply = FSetup.Link().SendEscapedText(command, 0);
    if (reply.contains(command.trimmed()))
        Notifier().ShowError(SetupWindowText("IDS_GPSOPTIMISE_ERR"));
    FSetup.Info.FSetupTabInfo.FGPS.SetOptimisation(uint8_t(index));
    QApplication::restoreOverrideCursor();
    setEnabled(true);
}

void TDAXOIISetup_Form::KalmanChanged()
{
    TDAXO_Info &info = FSetup.Info;
    TSetupGPS &gps = info.FSetupTabInfo.FGPS;
    gps.SetKalmanVelocityLevel(uint8_t(FForm->Velocity_TrackBar->value()));
    gps.SetKalmanPositionLevel(uint8_t(FForm->Position_TrackBar->value()));
    const uint8_t before = info.FMaxCANChannels;
    const TKalmanLimits limits =
        KalmanLimits(FType.UnitType, gps.FKalmanVelocityLevel, gps.FKalmanPositionLevel);
    info.SetMaxCANChannels(limits.MaxCANChannels);
    info.SetStandardChannelCount(limits.StandardChannelCount);
    if (info.FMaxCANChannels == before || FFilling)
        return;
    Gauge()->setMaximum(GaugeMaximum(FForm->LogRate_ComboBox->currentData().toInt(), FSetup.Info));
    ShowChannelLoading();
    if (info.FMaxCANChannels < info.FCANLogCount)
        Notifier().ShowWarning(SetupWindowText("IDS_TOOMUCHCAN") + QLatin1Char(' ') +
                               QString::number(info.FMaxCANChannels) + QLatin1Char(' ') +
                               SetupWindowText("IDS_TOOMUCHCAN1"));
}
