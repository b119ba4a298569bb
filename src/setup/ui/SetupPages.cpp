/*
 * Builds and fills the logging, CAN and channel pages of a logger set-up window, with every
 * control writing into FSetup.Info as soon as it changes. Create must run first: it captions the
 * form, adds the hidden family tabs and the tool bars, and wires the controls. The tab builders
 * later find those tabs by object name. FillLoggingAndCAN and Reload show the model's values,
 * using signal blockers and FKeepModelLogRate wherever showing a value must not write it back.
 * FCountedMask records which mask bits are already in the log count, so reloads adjust that count
 * instead of recounting it. The configuration page's bit-rate box and the Tx frame's bit-rate menu
 * show one model rate, and each updates the other.
 */
#include "setup/ui/SetupPages.h"

#include "setup/ui/CANBaudRateCalc.h"
#include "setup/ui/CANConfigTools.h"
#include "setup/ui/ChannelGrid.h"
#include "setup/ui/DAXOSetupBase.h"
#include "setup/ui/DisplayModuleButton.h"
#include "setup/ui/ModuleChannelDialogs.h"
#include "setup/ui/SetupWindowTexts.h"
#include "setup/ui/SetupWindows.h"
#include "setup/ui/TxIdentFormat.h"
#include "setup/ui/VCIDatabase.h"
#include "setup/ui/VehicleBaudRate.h"

#include "core/model/GlobalVariables.h"
#include "core/model/LoggerType.h"
#include "modules/FileManagerModule.h"
#include "modules/RelayModuleMessenger.h"
#include "modules/ui/DisplayEditorWindow.h"
#include "modules/ui/FileManagerTab.h"
#include "platform/widgets/Shell.h"
#include "seams/Services.h"
#include "setup/LoggerSetup.h"

#include "platform/Notifier.h"
#include "platform/Translations.h"

#include <QActionGroup>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <bit>

namespace
{
// The family tabs of the channels page, in the page's order: tab object, caption, and the
// page control that takes one tab per module of the family.
struct TFamilyTab {
    // Object name of the family tab. FamilyTabOf returns these names, and the tab builders look
    // the tab up by them.
    const char *Tab;
    // Text id of the tab's caption.
    const char *TextId;
    // Object name of the inner page control that receives one sheet per module slot of the family.
    const char *PageControl;
};
// The tabs are appended after the standard tab in this order. Everything else finds them by object
// name, never by index.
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

// The family tab of a module slot; null for the kinds whose pages (display, file manager,
// yaw sensor) the windows do not offer yet.
const char *FamilyTabOf(const THalvernModule &module, bool internalSlipPage)
{
    // A slot flagged FFromLogList goes to the not-found tab before its module type is looked at.
    if (module.FFromLogList)
        return "NotFoundModules";
    // Maps the module type number to a family tab name. Any type not listed falls to the unknown
    // tab.
    switch (module.FModuleType) {
    case 4:
        return "QIN02Modules";
    case 5:
        return "PX8Modules";
    // For these types there is no tab, so InitialiseModuleTab builds nothing for them.
    case 30:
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
        // The internal slip tab is used only by windows constructed with internalSlipPage.
        // Otherwise the type counts as unknown.
        return internalSlipPage ? "InternalSlipModule" : "UnknownModules";
    case 58:
        return "DX20SLPYRModule";
    default:
        return "UnknownModules";
    }
}

// Builds the sheet caption. Serial 1234 gives "001234", and a zero serial gives "N/A". Revision
// 1.5 adds " - F/W 01.50" (five characters with two decimals, zero padded). For types 36, 41, 43
// and 58, build 7 adds ".0007". Log-list slots show the serial part only.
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

// Firmware revisions below this value have the serial-output group hidden in FillLoggingAndCAN.
constexpr int SerialOutputRevision = 31;
// The preset bit rates of both CAN frames, in the order of their tags.
const char *const BaudRateTexts[] = {"1 MBit", "500 KBit", "250 KBit", "125 KBit"};
} // namespace

TSetupPages::~TSetupPages() = default;

// FSignalFile is a single shared object, handed to every channel dialog opened from a module grid.
TSetupPages::TSetupPages(TDAXOSetupBase &window, TLoggerSetup &setup, TDAXOType &type,
                         bool internalSlipPage)
    : QObject(&window), FWindow(window), FSetup(setup), FType(type),
      FInternalSlipPage(internalSlipPage), FSignalFile(std::make_shared<TLoadedCanDatabase>())
{
}

// Searches the whole window by object name. The result is null when no child has that name or the
// child is of another type.
template <class T> T *TSetupPages::Child(const QString &name) const
{
    return FWindow.findChild<T *>(name);
}

QTabWidget *TSetupPages::CANPages() const
{
    // The DX II form spells its CAN page control with a small "c".
    if (auto *pages = Child<QTabWidget>(QStringLiteral("CAN_Pagecontrol")))
        return pages;
    return Child<QTabWidget>(QStringLiteral("CAN_PageControl"));
}

// The index is zero based but the object names are one based: index 0 finds "CANTxIdent1_Edit".
QLineEdit *TSetupPages::TxEdit(int index) const
{
    return Child<QLineEdit>(QStringLiteral("CANTxIdent%1_Edit").arg(index + 1));
}

// Slots 1 to 16 map to FModuleModels[0..15]. Other slots, and slots that never got a grid, give
// null.
TChannelGridModel *TSetupPages::ModuleModel(int slot) const
{
    return slot >= 1 && slot <= 16 ? FModuleModels[size_t(slot - 1)] : nullptr;
}

// Channels_PageControl, the log rate, stop delay and bit-rate boxes, and the Tx identifier check
// boxes, labels and edits are used without a null check, so the form must provide them. The other
// widgets are looked up and skipped when absent.
void TSetupPages::Create(const std::vector<TRateItem> &logRates)
{
    // Sets the text by widget kind. A name the form lacks, or a widget of another kind, is left
    // untouched.
    auto caption = [this](const char *name, const char *id) {
        if (QWidget *w = Child<QWidget>(QLatin1String(name))) {
            if (auto *box = qobject_cast<QGroupBox *>(w))
                box->setTitle(SetupWindowText(id));
            else if (auto *label = qobject_cast<QLabel *>(w))
                label->setText(SetupWindowText(id));
            else if (auto *button = qobject_cast<QAbstractButton *>(w))
                button->setText(SetupWindowText(id));
        }
    };
    caption("LogRate_GroupBox", "IDS_LOGRATE_GROUP");
    caption("LogRate_Label", "IDS_LOGRATE_LABEL");
    caption("LogRateWarning_Label", "IDS_LOGRATE_WARNING");
    caption("LogOnlyWhenMoving_CheckBox", "IDS_LOGWHENMOVING");
    caption("StopLogDelay_GroupBox", "IDS_STOPDELAY");
    caption("SerialOP_GroupBox", "IDS_SERIALOUTPUT");
    caption("CANBusOperation_RadioGroup", "IDS_CANBUSOPERATION");
    caption("CANInternal_Radio", "IDS_CANINTERNAL");
    caption("CANExternal_Radio", "IDS_CANEXTERNAL");
    caption("BaudRate_Label", "IDS_BAUDRATE");
    caption("GroupBox1", "IDS_DAXOINFO");
    caption("GroupBox2", "IDS_GPSINFO");
    caption("Health_Item", "IDS_HEALTHCHECK");
    caption("Synchronise_Item", "IDS_SYNCHRONISE");
    caption("TimeDate_Frame1", "IDS_TIMEDATE");
    caption("PCTimeDate_Label", "IDS_PCTIMEDATE");
    // Edition 3 selects a different caption for the logger clock label.
    const bool nesk = GlobalVariables && GlobalVariables->Constants.Edition == 3;
    caption("DAXOTimeDate_Label", nesk ? "IDS_QORBOXTIMEDATE" : "IDS_DAXOTIMEDATE");
    connect(Child<QPushButton>(QStringLiteral("Health_Item")), &QPushButton::clicked, &FWindow,
            &TDAXOSetupBase::HealthCheck);
    connect(Child<QPushButton>(QStringLiteral("Synchronise_Item")), &QPushButton::clicked, this,
            &TSetupPages::Synchronise);

    // Tab 0 is taken to be the form's standard channels tab. Only its caption is set here.
    auto *channels = Child<QTabWidget>(QStringLiteral("Channels_PageControl"));
    channels->setTabText(0, SetupWindowText("IDS_STANDARD"));
    // Every tab but the standard channels waits for a module of its family.
    for (const TFamilyTab &family : kFamilyTabs) {
        auto *tab = new QWidget(channels);
        tab->setObjectName(QLatin1String(family.Tab));
        auto *layout = new QVBoxLayout(tab);
        auto *pages = new QTabWidget(tab);
        pages->setObjectName(QLatin1String(family.PageControl));
        layout->addWidget(pages);
        // Each family tab starts hidden. InitialiseModuleTab, CreateFileManagerTab,
        // CreateDisplayTab and CreateYawSensorGrid make it visible when a module of that family
        // turns up.
        channels->setTabVisible(channels->addTab(tab, SetupWindowText(family.TextId)), false);
    }
    auto *can = CANPages();
    can->setTabText(0, SetupWindowText("IDS_CANCONFIG_TAB"));
    can->setTabText(1, SetupWindowText("IDS_CANTXIDENT_TAB"));

    // Each item carries its rate number as data. OnLogRate writes that number, and
    // FillLoggingAndCAN finds the item again through RateItemIndex.
    auto *logRate = Child<QComboBox>(QStringLiteral("LogRate_ComboBox"));
    for (const TRateItem &item : logRates)
        logRate->addItem(item.Text, item.Number);
    auto *stopDelay = Child<QComboBox>(QStringLiteral("StopLogDelay_ComboBox"));
    // The DX3 logging frame brings its delay list with it.
    if (stopDelay->count() == 0) {
        for (const char *id : {"IDS_STOPDELAY0", "IDS_STOPDELAY1", "IDS_STOPDELAY2",
                               "IDS_STOPDELAY5", "IDS_STOPDELAY10"})
            stopDelay->addItem(SetupWindowText(id));
    }
    auto *baud = Child<QComboBox>(QStringLiteral("BaudRate_ComboBox"));
    for (const char *text : BaudRateTexts)
        baud->addItem(QLatin1String(text));
    baud->addItem(SetupWindowText("IDS_BAUDOTHER"));
    for (int i = 0; i < TSetupCAN::TxIdentCount; ++i) {
        const QString text =
            SetupWindowText("IDS_CANTXIDENT") + QLatin1Char(' ') + QString::number(i + 1);
        Child<QCheckBox>(QStringLiteral("CANTxIdent%1_CheckBox").arg(i + 1))->setText(text);
        Child<QLabel>(QStringLiteral("CANTxIdent%1_Label").arg(i + 1))->setText(text);
    }

    // Controls change the model at once.
    TSetupTabInfo &tab = FSetup.Info.FSetupTabInfo;
    // This fires on programmatic changes too, so FillLoggingAndCAN sets FKeepModelLogRate while it
    // shows the model's rate.
    connect(logRate, &QComboBox::currentIndexChanged, this, &TSetupPages::OnLogRate);
    // The box may show the nearer end of a rate its list lacks: picking that item again makes
    // it the rate the close writes.
    connect(logRate, &QComboBox::activated, this, [this, logRate, &tab](int index) {
        // activated fires even when the user picks the item already shown. For example, a model
        // rate the list lacks shows as the last item, and picking that item writes its number
        // because it differs from FLogRate.
        if (index >= 0 && logRate->itemData(index).toInt() != tab.FLog.FLogRate)
            OnLogRate(index);
    });
    // StopDelayOfIndex turns the list position into the stored delay.
    connect(stopDelay, &QComboBox::currentIndexChanged, this,
            [&tab](int index) { tab.FLog.SetStopDelay(StopDelayOfIndex(index)); });
    // The DX3 window chooses its log conditions and serial rates itself.
    if (auto *moving = Child<QCheckBox>(QStringLiteral("LogOnlyWhenMoving_CheckBox")))
        connect(moving, &QCheckBox::clicked, this, [this, &tab](bool ticked) {
            // Ticked stores log mode 0 and unticked stores 1. The stop delay group is shown only
            // when ticked and the unit type is neither 36 nor 50, the same test FillLoggingAndCAN
            // applies.
            tab.FLog.SetLogMode(ticked ? 0 : 1);
            Child<QWidget>(QStringLiteral("StopLogDelay_GroupBox"))
                ->setVisible(ticked && FType.UnitType != 36 && FType.UnitType != 50);
        });
    // The serial rate group exists only on forms that have the radios. Button ids 0 and 1 are
    // stored as the serial rate.
    if (Child<QRadioButton>(QStringLiteral("SerialOP5Hz_Radio"))) {
        auto *serialGroup = new QButtonGroup(this);
        serialGroup->addButton(Child<QRadioButton>(QStringLiteral("SerialOP5Hz_Radio")), 0);
        serialGroup->addButton(Child<QRadioButton>(QStringLiteral("SerialOP20Hz_Radio")), 1);
        connect(serialGroup, &QButtonGroup::idClicked, this,
                [&tab](int id) { tab.FLog.SetSerialRate(uint8_t(id)); });
    }
    auto *busGroup = new QButtonGroup(this);
    busGroup->addButton(Child<QRadioButton>(QStringLiteral("CANInternal_Radio")), 0);
    busGroup->addButton(Child<QRadioButton>(QStringLiteral("CANExternal_Radio")), 1);
    // Internal stores bus mode 255 and external stores 0, matching the test in FillLoggingAndCAN.
    // The Tx identifier tab (CAN page 1) is visible only for external.
    connect(busGroup, &QButtonGroup::idClicked, this, [can, &tab](int id) {
        tab.FCAN.SetBusMode(id == 0 ? 255 : 0);
        can->setTabVisible(1, id == 1);
    });
    // The two handlers run in connection order, so the model is written by OnBaudRate before
    // ShowTxBaudRate reads it.
    connect(baud, &QComboBox::currentIndexChanged, this, &TSetupPages::OnBaudRate);
    // Both frames show the one bit rate of the model.
    connect(baud, &QComboBox::currentIndexChanged, this, [this] { ShowTxBaudRate(); });
    if (auto *operation = Child<QGroupBox>(QStringLiteral("CANBusOperation_RadioGroup"))) {
        auto *help = new QPushButton(QStringLiteral("?"), operation);
        help->setObjectName(QStringLiteral("BusOperationHelp_Btn"));
        help->setToolTip(SetupWindowText("IDS_CANBUSOPERATION"));
        // The button is as wide as two question marks plus 16 pixels of padding.
        help->setFixedWidth(help->fontMetrics().horizontalAdvance(QStringLiteral("??")) + 16);
        if (operation->layout())
            operation->layout()->addWidget(help);
        connect(help, &QPushButton::clicked, this, [operation] {
            // Without the global model the help text is built for edition 0.
            const uint8_t edition =
                uint8_t(GlobalVariables ? GlobalVariables->Constants.Edition : 0);
            Notifier().ShowInfo(
                CANBusOperationHelp(operation->title(), SetupWindowText("IDS_CANINTERNAL"),
                                    SetupWindowText("IDS_CANEXTERNAL"), Language(), edition));
        });
    }
    if (auto *tx = Child<QWidget>(QStringLiteral("CANTxIdent_TabSheet"))) {
        // The frame's tool bar: the identifiers' format, and the bit rate for the loggers
        // whose configuration page is hidden.
        auto *bar = new QWidget(tx);
        bar->setObjectName(QStringLiteral("TxIdent_ToolBar"));
        auto *row = new QHBoxLayout(bar);
        row->setContentsMargins(0, 0, 0, 0);
        auto *format = new QToolButton(bar);
        format->setObjectName(QStringLiteral("Format_Item"));
        format->setText(SetupWindowText("IDS_TXFORMAT"));
        format->setPopupMode(QToolButton::InstantPopup);
        auto *menu = new QMenu(format);
        // Action 0 is hexadecimal and action 1 is decimal. Each passes i == 1 to SetTxFormat.
        FTxFormatItems[0] = menu->addAction(SetupWindowText("IDS_HEXADECIMAL"));
        FTxFormatItems[0]->setObjectName(QStringLiteral("Hexadecimal_Item"));
        FTxFormatItems[1] = menu->addAction(SetupWindowText("IDS_DECIMAL"));
        FTxFormatItems[1]->setObjectName(QStringLiteral("Decimal_Item"));
        for (int i = 0; i < 2; ++i) {
            FTxFormatItems[i]->setCheckable(true);
            connect(FTxFormatItems[i], &QAction::triggered, this,
                    [this, i] { SetTxFormat(i == 1); });
        }
        FTxFormatItems[0]->setChecked(true);
        format->setMenu(menu);
        row->addWidget(format);
        // The bit-rate item starts hidden. SetTxBaudRateOffered shows it on the windows that hide
        // the configuration page.
        row->addWidget(CreateTxBaudRateItem(bar));
        row->addStretch();
        if (auto *box = qobject_cast<QBoxLayout *>(tx->layout()))
            box->insertWidget(0, bar);
    }
    if (auto *config = Child<QWidget>(QStringLiteral("CANConfig_TabSheet"))) {
        FCANTools = new TCANConfigTools(config);
        if (auto *box = qobject_cast<QBoxLayout *>(config->layout()))
            box->insertWidget(0, FCANTools);
        // The tools stay disabled while RescanModules runs, because it runs inside this handler.
        connect(FCANTools, &TCANConfigTools::RescanClicked, this, [this] {
            FCANTools->SetToolsEnabled(false);
            RescanModules();
            FCANTools->SetToolsEnabled(true);
        });
        connect(FCANTools, &TCANConfigTools::DeleteClicked, this, &TSetupPages::DeleteCANSettings);
    }
    // Choosing "Other" again while it is shown asks the calculator again.
    connect(baud, &QComboBox::activated, this, [this](int index) {
        // OnBaudRate sets FBaudJustChanged whenever the index changes, and that call already ran
        // the calculator. Only a repeated pick of "Other" (index 4), where the index does not
        // move, reaches the calculator here. The flag is cleared either way.
        if (index == 4 && !FBaudJustChanged)
            OnBaudRate(4);
        FBaudJustChanged = false;
    });
    // textEdited fires only on the user's typing. The setText calls in FillLoggingAndCAN and
    // TxIdentChanged do not come back here.
    for (int i = 0; i < TSetupCAN::TxIdentCount; ++i)
        connect(TxEdit(i), &QLineEdit::textEdited, this, [this, i] { TxIdentChanged(i); });
}

void TSetupPages::ShowClocks(const QString &pc)
{
    // The PC time text comes from the caller. The logger's clock text comes from the model's info
    // page.
    Child<QLabel>(QStringLiteral("PC_Label"))->setText(pc);
    Child<QLabel>(QStringLiteral("DAXO_Label"))->setText(FSetup.Info.FInfoTabInfo.FLoggerClock);
}

void TSetupPages::Synchronise()
{
    // The logger keeps minutes: the seconds are not sent.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    QByteArray clock;
    // Sends five bytes: day, month, year modulo 100, hour and minute. For example, 14:07 goes as
    // bytes 14 and 7.
    for (int value : {date.day(), date.month(), date.year() % 100, time.hour(), time.minute()})
        clock.append(char(value));
    FSetup.SetLoggerClock(clock);
    // The shown PC time uses the same minute resolution as the bytes sent.
    ShowClocks(now.toString(QStringLiteral("dd/MM/yy")) + QStringLiteral("   ") +
               now.toString(QStringLiteral("hh:mm")));
}

void TSetupPages::FillLoggingAndCAN()
{
    TSetupTabInfo &tab = FSetup.Info.FSetupTabInfo;
    const int32_t unit = FType.UnitType;
    auto *logRate = Child<QComboBox>(QStringLiteral("LogRate_ComboBox"));
    // A rate the list lacks shows as the list's nearer end. The logger's own stays in the
    // model, so the close leaves it on the logger unless the user picks a rate; any other (a
    // configuration file's from a unit with faster rates) becomes the rate shown, which is what
    // the close writes.
    FKeepModelLogRate = tab.FLog.FLogRate == tab.FLog.FLogRateRead;
    // The index is clamped to the last item for rates beyond the list's end.
    logRate->setCurrentIndex(
        std::min(RateItemIndex(tab.FLog.FLogRate, unit), logRate->count() - 1));
    // The change handler runs once, also when the index did not move.
    OnLogRate(logRate->currentIndex());
    // Cleared so that later changes in the box write the model again.
    FKeepModelLogRate = false;
    {
        // Showing a delay the list lacks (another program's, a configuration file's) falls on
        // the first entry; that is not the user's choice and must not replace the delay.
        auto *stopDelay = Child<QComboBox>(QStringLiteral("StopLogDelay_ComboBox"));
        const QSignalBlocker quiet(stopDelay);
        stopDelay->setCurrentIndex(StopDelayIndex(tab.FLog.FStopDelay));
    }
    if (auto *moving = Child<QCheckBox>(QStringLiteral("LogOnlyWhenMoving_CheckBox"))) {
        // A log mode other than 0 or 1 leaves the check box as it was.
        if (tab.FLog.FLogMode == 0)
            moving->setChecked(true);
        else if (tab.FLog.FLogMode == 1)
            moving->setChecked(false);
        Child<QWidget>(QStringLiteral("StopLogDelay_GroupBox"))
            ->setVisible(moving->isChecked() && unit != 36 && unit != 50);
    }

    const bool internal = tab.FCAN.FBusMode == 255;
    Child<QRadioButton>(internal ? QStringLiteral("CANInternal_Radio")
                                 : QStringLiteral("CANExternal_Radio"))
        ->setChecked(true);
    CANPages()->setTabVisible(1, !internal);
    {
        auto *baud = Child<QComboBox>(QStringLiteral("BaudRate_ComboBox"));
        // Blocked so that showing the stored rate neither rewrites the bus timing nor, for
        // "Other", opens the calculator. Stored rates above 3 show as "Other" (index 4).
        const QSignalBlocker blocker(baud);
        baud->setCurrentIndex(tab.FCAN.FBaudRate <= 3 ? tab.FCAN.FBaudRate : 4);
        ShowOtherBaudCaption();
    }
    ShowTxBaudRate();
    for (int i = 0; i < TSetupCAN::TxIdentCount; ++i) {
        // In decimal format, an identifier that does not convert is shown in its stored form.
        TxEdit(i)->setText(FTxDecimal ? TxIdentToDecimal(tab.FCAN.FTxIdent[size_t(i)])
                                            .value_or(tab.FCAN.FTxIdent[size_t(i)])
                                      : tab.FCAN.FTxIdent[size_t(i)]);
        // A field marked for text that did not read now shows the model's identifier again:
        // left marked, it would refuse the close for a value the user never typed.
        MarkTxUnreadable(i, false);
    }

    auto *serial = Child<QWidget>(QStringLiteral("SerialOP_GroupBox"));
    // Forms without the serial radios have nothing more to fill.
    if (!Child<QRadioButton>(QStringLiteral("SerialOP5Hz_Radio")))
        return;
    // The serial group is hidden for firmware below SerialOutputRevision and for SX/SL unit types.
    // Otherwise the stored rate ticks the 5 Hz radio (rate 0) or the 20 Hz radio.
    if (FType.FirmwareRevision < SerialOutputRevision || IsSXSLUnitType(unit)) {
        serial->hide();
    } else {
        // Setting the group shows the stored rate; it changes nothing.
        Child<QRadioButton>(tab.FLog.FSerialRate == 0 ? QStringLiteral("SerialOP5Hz_Radio")
                                                      : QStringLiteral("SerialOP20Hz_Radio"))
            ->setChecked(true);
    }
}

void TSetupPages::InitialiseChannelGrids()
{
    // Every logged standard channel counts, shown in the grid or not (the internal A/D and
    // yaw-rate bits have pages of their own).
    TDAXO_Info &info = FSetup.Info;
    // Adds one count per set mask bit on top of the existing count. For example, a count of 4 and
    // a mask with 3 bits set give 7. FCountedMask records which bits are now included.
    info.SetLogCount(uint8_t(info.FLogCount + std::popcount(info.FLogChannels)));
    FCountedMask = info.FLogChannels;
    // Slot 0 makes this the standard channels grid.
    FStandard = new TChannelGridModel(FWindow.Ticks(), info, FSetup.Modules(), 0,
                                      FSetup.Kind().Engineering, false, this);
    // After a grid change, the current mask is treated as counted, so Reload only adjusts for
    // changes made elsewhere.
    connect(FStandard, &TChannelGridModel::LoggedChannelsChanged, this, [this] {
        FCountedMask = FSetup.Info.FLogChannels;
        FWindow.ShowChannelLoading();
    });
    SetUpChannelGridView(Child<QTableView>(QStringLiteral("Standard_Grid")), FStandard);
}

void TSetupPages::BuildModuleTabs()
{
    // The CAN log channels are read before any module grid is built.
    FSetup.Modules().ReadCANLogChannels();
    // The yaw sensor, file manager and display pages are used only for modules found on the bus. A
    // log-list entry of those types, or of any other nonzero type, gets an ordinary grid tab.
    // Empty slots are skipped.
    for (int slot = 1; slot <= TDAXO_Info::ModuleSlots; ++slot) {
        const THalvernModule &module = *FSetup.Info.Module(slot);
        if (module.FModuleType == ModuleTable::YawSensorType && !module.FFromLogList)
            CreateYawSensorGrid();
        else if (module.FModuleType == FileManagerModuleType && !module.FFromLogList)
            CreateFileManagerTab(slot);
        else if (IsDisplayModuleType(module.FModuleType) && !module.FFromLogList)
            CreateDisplayTab(slot);
        else if (module.FModuleType != 0 || module.FFromLogList)
            InitialiseModuleTab(slot);
    }
    // The logger's own yaw-rate inputs have their rows whether or not a sensor answered.
    CreateYawSensorGrid();
}

void TSetupPages::CreateFileManagerTab(int slot)
{
    const THalvernModule &module = *FSetup.Info.Module(slot);
    auto *channels = Child<QTabWidget>(QStringLiteral("Channels_PageControl"));
    QWidget *family = channels->findChild<QWidget *>(QStringLiteral("FileManagerModules"));
    channels->setTabVisible(channels->indexOf(family), true);
    auto *pages = family->findChild<QTabWidget *>();
    // One fixed tab: a second file manager on the bus takes it over.
    auto *sheet = pages->findChild<QWidget *>(QStringLiteral("FileManager_TabSheet"));
    // The sheet is built once. A later file manager slot only renames the tab and reloads the same
    // page from its own slot.
    if (!sheet) {
        sheet = new QWidget(pages);
        sheet->setObjectName(QStringLiteral("FileManager_TabSheet"));
        auto *layout = new QVBoxLayout(sheet);
        auto *revision = new QLabel(sheet);
        revision->setObjectName(QStringLiteral("FileManageRevision_Label"));
        layout->addWidget(revision);
        auto *tab = new TFileManagerTab(sheet);
        tab->setObjectName(QStringLiteral("FileManager1"));
        layout->addWidget(tab);
        layout->addStretch();
        pages->addTab(sheet, QString());
    }
    pages->setTabText(pages->indexOf(sheet),
                      QStringLiteral("%1").arg(module.FSerial, 6, 10, QLatin1Char('0')));
    sheet->findChild<QLabel *>(QStringLiteral("FileManageRevision_Label"))
        ->setText(SetupWindowText("IDS_REVISION") + QLatin1Char(' ') +
                  QStringLiteral("%1").arg(module.FRevision, 5, 'f', 2, QLatin1Char('0')));
    // The messenger is created on first use and shared with the display editor.
    if (!FMessenger)
        FMessenger = std::make_unique<TRelayModuleMessenger>(FSetup.Relay(), FSetup.Link());
    sheet->findChild<TFileManagerTab *>()->ReadFromModule(*FMessenger, uint8_t(slot));
}

void TSetupPages::CreateDisplayTab(int slot)
{
    const THalvernModule &module = *FSetup.Info.Module(slot);
    auto *channels = Child<QTabWidget>(QStringLiteral("Channels_PageControl"));
    QWidget *family = channels->findChild<QWidget *>(QStringLiteral("MFDModules"));
    channels->setTabVisible(channels->indexOf(family), true);
    auto *pages = family->findChild<QTabWidget *>();
    // One fixed tab: the editor works on the first display module of the bus, whichever
    // slot named the tab.
    auto *sheet = pages->findChild<QWidget *>(QStringLiteral("MFD_TabSheet"));
    if (!sheet) {
        sheet = new QWidget(pages);
        sheet->setObjectName(QStringLiteral("MFD_TabSheet"));
        auto *layout = new QVBoxLayout(sheet);
        const bool wide = GlobalVariables && GlobalVariables->Options.WideScreen;
        auto *frame = new TMFD_SetupBtn_Frame(SetupWindowText("IDS_SETUPMFD"), wide, sheet);
        layout->addStretch();
        layout->addWidget(frame, 0, Qt::AlignCenter);
        layout->addStretch();
        connect(frame->Button(), &QToolButton::clicked, this, &TSetupPages::OpenDisplayEditor);
    }
    // The tab is added again when it is missing, for example when the sheet exists but has been
    // removed from the page control.
    if (pages->indexOf(sheet) < 0)
        pages->addTab(sheet, QString());
    pages->setTabText(pages->indexOf(sheet),
                      QStringLiteral("%1").arg(module.FSerial, 6, 10, QLatin1Char('0')) +
                          QStringLiteral(" - F/W ") +
                          QStringLiteral("%1").arg(module.FRevision, 5, 'f', 2, QLatin1Char('0')));
}

void TSetupPages::OpenDisplayEditor()
{
    if (!FMessenger)
        FMessenger = std::make_unique<TRelayModuleMessenger>(FSetup.Relay(), FSetup.Link());
    // An empty fallback, kept static so the reference stays valid when no services are registered.
    static const TSavedSections noSections;
    const TSetupWindowPlace &place = SetupWindowPlace();
    const TSavedSections &sections = place.Services ? place.Services->Sections : noSections;
    TShell *shell = place.Shell;
    const TSetupFeedback feedback = FSetup.Feedback();
    ::OpenDisplayEditor(
        FSetup.Info, *FMessenger, sections, FType.LoggerFamily == 1, &FWindow,
        [shell] {
            if (shell)
                shell->RefreshSplitDisplays();
        },
        feedback.StepText, [this] { RescanModules(); });
}

void TSetupPages::CreateYawSensorGrid()
{
    // Built only once, whether a yaw sensor slot or the end of BuildModuleTabs calls first.
    if (FYaw)
        return;
    auto *channels = Child<QTabWidget>(QStringLiteral("Channels_PageControl"));
    QWidget *family = channels->findChild<QWidget *>(QStringLiteral("YawSensorModules"));
    channels->setTabVisible(channels->indexOf(family), true);
    // The family's page control is hidden and a single grid sits in its place.
    family->findChild<QTabWidget *>()->hide();
    auto *view = new QTableView(family);
    view->setObjectName(QStringLiteral("YawSensor_Grid"));
    family->layout()->addWidget(view);
    FYaw = new TChannelGridModel(FWindow.Ticks(), FSetup.Info, FSetup.Modules(),
                                 TChannelGridModel::YawGrid, false, false, this);
    connect(FYaw, &TChannelGridModel::LoggedChannelsChanged, this, [this] {
        FCountedMask = FSetup.Info.FLogChannels;
        FWindow.ShowChannelLoading();
    });
    SetUpChannelGridView(view, FYaw);
}

void TSetupPages::Reload()
{
    // The internal A/D bits keep their own count; the others are counted once each, so a
    // reload never lets the count drift from the mask.
    constexpr uint32_t InternalAD = 0xF000u;
    TDAXO_Info &info = FSetup.Info;
    // For example, a count of 10, a counted mask with 3 non-A/D bits and a mask now with 5 gives
    // 10 - 3 + 5 = 12. Bits 12 to 15 (0xF000) are left out of both sides, and a negative result is
    // clamped to 0.
    const int count = int(info.FLogCount) - std::popcount(FCountedMask & ~InternalAD) +
                      std::popcount(info.FLogChannels & ~InternalAD);
    info.SetLogCount(uint8_t(std::max(0, count)));
    FCountedMask = info.FLogChannels;
    // Logging and CAN controls are shown again before the grids reload, and the loading display is
    // updated last.
    FillLoggingAndCAN();
    if (FStandard)
        FStandard->Reload();
    if (FYaw)
        FYaw->Reload();
    for (TChannelGridModel *model : FModuleModels) {
        if (model)
            model->Reload();
    }
    FWindow.ShowChannelLoading();
}

void TSetupPages::InitialiseModuleTab(int slot)
{
    const THalvernModule &module = *FSetup.Info.Module(slot);
    const char *familyTab = FamilyTabOf(module, FInternalSlipPage);
    // No tab is built for types without a family tab, or for slots whose grid list is empty. The
    // slot must be in 1 to 16, since it indexes Grids and FModuleModels.
    if (!familyTab || FSetup.Modules().Grids[size_t(slot - 1)].empty())
        return;
    auto *channels = Child<QTabWidget>(QStringLiteral("Channels_PageControl"));
    QWidget *family = channels->findChild<QWidget *>(QLatin1String(familyTab));
    auto *pages = family->findChild<QTabWidget *>();
    channels->setTabVisible(channels->indexOf(family), true);

    auto *sheet = new QWidget(pages);
    sheet->setObjectName(QStringLiteral("Module%1_TabSheet").arg(slot));
    auto *layout = new QVBoxLayout(sheet);
    auto *view = new QTableView(sheet);
    view->setObjectName(QStringLiteral("Module%1_Grid").arg(slot));
    layout->addWidget(view);
    auto *model = new TChannelGridModel(FWindow.Ticks(), FSetup.Info, FSetup.Modules(), slot, false,
                                        false, this);
    connect(model, &TChannelGridModel::LoggedChannelsChanged, &FWindow,
            &TDAXOSetupBase::ShowChannelLoading);
    SetUpChannelGridView(view, model);
    const uint8_t type = module.FModuleType;
    // Cold start and the vehicle bit-rate button both sit on the check-all row, but their type
    // sets do not overlap. Types 36, 41 and 58 also get the outputs button on the uncheck-all row.
    const bool coldStart = type == 27 || type == 28 || type == 36 || type == 41 || type == 58;
    if (coldStart && module.FPresent) {
        auto *button = new QPushButton(SetupWindowText("IDS_COLDSTARTGPS"), view);
        button->setObjectName(QStringLiteral("ColdStart_Btn"));
        connect(button, &QPushButton::clicked, this, [this, view, slot] {
            // The grid waits while the module's engine restarts; the relay tells the outcome.
            view->setEnabled(false);
            // The call runs inside the click handler, so the grid stays disabled until it returns.
            FSetup.Relay().ColdStartModule(slot);
            view->setEnabled(true);
        });
        view->setIndexWidget(model->index(model->CheckAllRow(), 0), button);
    }
    const bool outputs = type == 36 || type == 41 || type == 58;
    // The opener is checked when the tab is built and again when clicked, so a click after it is
    // cleared does nothing.
    if (outputs && module.FPresent && ModuleOutputOpener()) {
        auto *button = new QPushButton(SetupWindowText("IDS_OPCONFIG_ITEM"), view);
        button->setObjectName(QStringLiteral("OutputConfigure_Btn"));
        connect(button, &QPushButton::clicked, this, [this, slot] {
            if (const auto &open = ModuleOutputOpener())
                open(FWindow, slot);
        });
        view->setIndexWidget(model->index(model->UnCheckAllRow(), 0), button);
    }
    // The logger's own CAN interface takes its bit rate from the CAN page, not a module message.
    if ((type == 11 || type == 35) && module.FPresent && !IsBuiltInVCI(FSetup, slot)) {
        auto *button = new QPushButton(VehicleBaudRateText("IDS_VEHICLEBAUD"), view);
        button->setObjectName(QStringLiteral("VehicleBaudRate_Btn"));
        connect(button, &QPushButton::clicked, this, [this, slot] {
            TVehicleBaudRate dialog(FSetup, slot, FWindow.window());
            dialog.exec();
        });
        view->setIndexWidget(model->index(model->CheckAllRow(), 0), button);
    }
    // A channel's name opens its dialog; the grid shows what the dialog wrote.
    connect(view, &QTableView::clicked, this, [this, model, slot](const QModelIndex &index) {
        // Only column 0 of rows 1 to ChannelRows are channels. Row 3 opens channel index 2.
        if (index.column() != 0 || index.row() < 1 || index.row() > model->ChannelRows())
            return;
        if (OpenModuleChannelSetup(FWindow.window(), FSetup, slot, index.row() - 1, {},
                                   FSignalFile))
            model->ChannelDialogClosed(index.row());
    });
    FModuleModels[size_t(slot - 1)] = model;
    pages->addTab(sheet, ModuleTabCaption(module));
    pages->setCurrentIndex(0);
    FSetup.Info.SetChannelsChanged(0);
}

void TSetupPages::OnLogRate(int index)
{
    auto *logRate = Child<QComboBox>(QStringLiteral("LogRate_ComboBox"));
    // An empty box (index -1) changes nothing.
    if (index < 0)
        return;
    const int number = logRate->itemData(index).toInt();
    if (!FKeepModelLogRate)
        FSetup.Info.FSetupTabInfo.FLog.SetLogRate(uint8_t(number));
    // Only the first rate leaves the warning label in the default colour. Every later rate turns
    // it red.
    Child<QLabel>(QStringLiteral("LogRateWarning_Label"))
        ->setStyleSheet(index == 0 ? QString() : QStringLiteral("color: #ff0000;"));
    // The gauge maximum depends on the rate number and the logged channels.
    FWindow.Gauge()->setMaximum(GaugeMaximum(number, FSetup.Info));
    FWindow.ShowChannelLoading();
    emit LogRateChanged(number);
}

void TSetupPages::ShowOtherBaudCaption()
{
    const TSetupCAN &can = FSetup.Info.FSetupTabInfo.FCAN;
    auto *baud = Child<QComboBox>(QStringLiteral("BaudRate_ComboBox"));
    // "Other" shows the rate worked out from the stored bus timing only while it is the selected
    // item.
    baud->setItemText(4, baud->currentIndex() == 4
                             ? OtherRateCaption(SetupWindowText("IDS_BAUDOTHER"),
                                                uint8_t(FType.UnitType), can.FBTR[0], can.FBTR[1])
                             : SetupWindowText("IDS_BAUDOTHER"));
}

QToolButton *TSetupPages::CreateTxBaudRateItem(QWidget *parent)
{
    FTxBaud = new QToolButton(parent);
    FTxBaud->setObjectName(QStringLiteral("BaudRate_Item"));
    FTxBaud->setText(SetupWindowText("IDS_BAUDRATE"));
    FTxBaud->setPopupMode(QToolButton::InstantPopup);
    FTxBaud->hide();
    auto *menu = new QMenu(FTxBaud);
    // The group is exclusive, so one rate is ticked at a time. Tags 0 to 4 match the configuration
    // box's indexes.
    auto *group = new QActionGroup(menu);
    static const char *const names[] = {"_1MBit_Item", "_500KBit_Item", "_250KBit_Item",
                                        "_125KBit_Item", "UserBaudRate_Item"};
    for (int tag = 0; tag < 5; ++tag) {
        QAction *item = menu->addAction(tag < 4 ? QLatin1String(BaudRateTexts[tag])
                                                : SetupWindowText("IDS_BAUDOTHER"));
        item->setObjectName(QLatin1String(names[tag]));
        item->setData(tag);
        item->setCheckable(true);
        group->addAction(item);
        connect(item, &QAction::triggered, this, [this, tag] { OnTxBaudRate(tag); });
    }
    // Opening the menu names the rate "Other" stands for.
    connect(menu, &QMenu::aboutToShow, this, [this] { ShowTxBaudRate(); });
    FTxBaud->setMenu(menu);
    return FTxBaud;
}

void TSetupPages::SetTxBaudRateOffered(bool offered)
{
    // The item exists only when the form has the Tx identifier sheet. The ticks are refreshed
    // either way.
    if (FTxBaud)
        FTxBaud->setVisible(offered);
    ShowTxBaudRate();
}

void TSetupPages::ShowTxBaudRate()
{
    if (!FTxBaud)
        return;
    const TSetupCAN &can = FSetup.Info.FSetupTabInfo.FCAN;
    // Same mapping as the box: stored rates above 3 tick "Other".
    const int ticked = can.FBaudRate <= 3 ? can.FBaudRate : 4;
    const QList<QAction *> items = FTxBaud->menu()->actions();
    for (int tag = 0; tag < items.size(); ++tag)
        items[tag]->setChecked(tag == ticked);
    items.value(4)->setText(ticked == 4 ? OtherRateCaption(SetupWindowText("IDS_BAUDOTHER"),
                                                           uint8_t(FType.UnitType), can.FBTR[0],
                                                           can.FBTR[1])
                                        : SetupWindowText("IDS_BAUDOTHER"));
}

void TSetupPages::OnTxBaudRate(int tag)
{
    TSetupCAN &can = FSetup.Info.FSetupTabInfo.FCAN;
    // The calculator edits copies of the two timing bytes, which are then stored whatever it
    // returns.
    if (tag == 4) {
        can.SetBaudRate(4);
        uint8_t btr0 = can.FBTR[0], btr1 = can.FBTR[1];
        RunCANBaudRateCalc(FWindow.window(), uint8_t(FType.UnitType), btr0, btr1);
        can.SetBTR(0, btr0);
        can.SetBTR(1, btr1);
    } else if (const std::optional<std::array<uint8_t, 2>> btr =
                   TxFrameBusTiming(FType.LoggerFamily, tag)) {
        can.SetBaudRate(uint8_t(tag));
        can.SetBTR(0, (*btr)[0]);
        can.SetBTR(1, (*btr)[1]);
    }
    // The configuration page, hidden or not, shows the same rate.
    auto *baud = Child<QComboBox>(QStringLiteral("BaudRate_ComboBox"));
    {
        // Blocked so that the box does not run OnBaudRate and open the calculator a second time.
        const QSignalBlocker blocker(baud);
        baud->setCurrentIndex(tag);
        ShowOtherBaudCaption();
    }
    ShowTxBaudRate();
}

void TSetupPages::OnBaudRate(int index)
{
    // Set before the range check, so the activated handler in Create always sees that an index
    // change went through here.
    FBaudJustChanged = true;
    if (index < 0 || index > 4)
        return;
    TSetupCAN &can = FSetup.Info.FSetupTabInfo.FCAN;
    if (index == 4) {
        can.SetBaudRate(4);
        uint8_t btr0 = can.FBTR[0], btr1 = can.FBTR[1];
        RunCANBaudRateCalc(FWindow.window(), uint8_t(FType.UnitType), btr0, btr1);
        can.SetBTR(0, btr0);
        can.SetBTR(1, btr1);
        ShowOtherBaudCaption();
        return;
    }
    // Presets come from the logger kind. When it has no timing for the index, the model is left as
    // it was.
    const std::optional<std::array<uint8_t, 2>> btr =
        SetupCodes::PresetBusTiming(FSetup.Kind(), index);
    if (!btr)
        return;
    can.SetBaudRate(uint8_t(index));
    can.SetBTR(0, (*btr)[0]);
    can.SetBTR(1, (*btr)[1]);
    ShowOtherBaudCaption();
}

void TSetupPages::TxIdentChanged(int index)
{
    TSetupCAN &can = FSetup.Info.FSetupTabInfo.FCAN;
    QLineEdit *edit = TxEdit(index);
    // The extended form applies only when the logger kind supports the flag and this identifier
    // has it set.
    const bool extended = FSetup.Kind().HasExtendedFlag() && can.GetTxExtended(index) != 0;
    std::optional<TTxIdentField> field;
    if (FTxDecimal) {
        if (const auto decimal = ParseTxIdentDecimal(edit->text(), extended)) {
            field = TTxIdentField{decimal->Stored, false};
            // A value that was limited to the allowed range replaces what was typed, so the field
            // shows what will be stored.
            if (decimal->Limited)
                edit->setText(decimal->Shown);
        }
    } else {
        field = ParseTxIdent(edit->text(), extended);
        if (field && field->Limited)
            edit->setText(field->Stored);
    }
    // Text that does not parse marks the field, and the model keeps its last good identifier.
    MarkTxUnreadable(index, !field);
    if (field)
        can.SetTxIdent(index, field->Stored);
}

void TSetupPages::MarkTxUnreadable(int index, bool unreadable)
{
    FTxUnreadable[size_t(index)] = unreadable;
    TxEdit(index)->setStyleSheet(
        unreadable ? QStringLiteral("color: #ff0000; border: 1px solid #ff0000;") : QString());
}

// True while any Tx identifier field is marked unreadable. FillLoggingAndCAN clears all the marks
// when it shows the model again.
bool TSetupPages::HasUnreadableFields() const
{
    return std::any_of(FTxUnreadable.begin(), FTxUnreadable.end(), [](bool b) { return b; });
}
