#include "setup/ui/DAXOSetupBase.h"

#include "setup/ui/RamToolbar.h"
#include "setup/ui/SetupWindowTexts.h"
#include "setup/ui/SetupWindows.h"

#include "core/model/GlobalVariables.h"
#include "core/model/HardwareTypes.h"
#include "core/model/LoggerType.h"
#include "core/ui/FileRoutinesWindow.h"
#include "link/CommandLayer.h"
#include "setup/LoggerSetup.h"
#include "setup/OutputBlocks.h"

#include "platform/Notifier.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QScreen>
#include <QToolBar>

#include <algorithm>

Q_LOGGING_CATEGORY(lcSetupWindow, "setup.window")

namespace
{
struct TPageItem {
    const char *Item;
    const char *Panel;
    const char *TextId;
};
const TPageItem kPageItems[] = {
    {"channels_Item", "Channels_Panel", "IDS_CHANNELS_ITEM"},
    {"Logging_Item", "Logging_Panel", "IDS_LOGGING_ITEM"},
    {"CAN_Item", "CAN_Panel", "IDS_CAN_ITEM"},
    {"GPS_Item", "GPS_Panel", "IDS_GPS_ITEM"},
    {"Info_Item", "Info_Panel", "IDS_INFO_ITEM"},
};
} // namespace

TDAXOSetupBase::TDAXOSetupBase(TLoggerSetup &setup, TDAXOType &type, QWidget *parent)
    : QMainWindow(parent), FSetup(setup), FType(type),
      FTicks(std::make_unique<TChannelTicks>(setup.Info, setup.Modules(), &setup.Relay()))
{
    setAttribute(Qt::WA_DeleteOnClose);
}

TDAXOSetupBase::~TDAXOSetupBase() = default;

void TDAXOSetupBase::FormCreate()
{
    FPages = findChild<QStackedWidget *>(QStringLiteral("Pages"));
    auto *group = new QActionGroup(this);
    for (const TPageItem &page : kPageItems) {
        QAction *item = findChild<QAction *>(QLatin1String(page.Item));
        if (!item)
            continue;
        item->setText(SetupWindowText(page.TextId));
        item->setCheckable(true);
        group->addAction(item);
        connect(item, &QAction::triggered, this, [this, item] { ShowPage(item); });
    }
    if (QAction *output = findChild<QAction *>(QStringLiteral("OPConfig_Item"))) {
        output->setText(SetupWindowText("IDS_OPCONFIG_ITEM"));
        // Offered where the logger's family has its output dialog; elsewhere it stays, disabled.
        output->setEnabled(OutputConfigurationOffered(*this));
        connect(output, &QAction::triggered, this, [this] {
            if (const auto &open = OutputConfigurationOpener())
                open(*this);
        });
    }
    // The DX3 family's own item opens the same family-chosen dialog.
    if (QAction *dx3 = findChild<QAction *>(QStringLiteral("DX3OPConfig_Item"))) {
        dx3->setText(SetupWindowText("IDS_OPCONFIG_ITEM"));
        dx3->setEnabled(OutputConfigurationOffered(*this));
        connect(dx3, &QAction::triggered, this, [this] {
            if (const auto &open = OutputConfigurationOpener())
                open(*this);
        });
    }
    FCloseButton = findChild<QAction *>(QStringLiteral("Close_Btn"));
    if (FCloseButton) {
        FCloseButton->setText(SetupWindowText("IDS_CLOSESETUP"));
        FCloseButton->setEnabled(false);
        connect(FCloseButton, &QAction::triggered, this, [this] {
            FCloseButton->setEnabled(false);
            close();
        });
    }

    FGauge = new QProgressBar(this);
    FGauge->setObjectName(QStringLiteral("ChannelLoading_Gauge"));
    FGauge->setMinimum(0);
    FGauge->setTextVisible(false);
    FGauge->setFixedSize(185, 14);
    FLoadingLabel = new QLabel(this);
    FLoadingLabel->setObjectName(QStringLiteral("ChannelLoading_Label"));
    statusBar()->addWidget(FGauge);
    statusBar()->addWidget(FLoadingLabel, 1);

    ShowUnitInfo();
    ShowPage(findChild<QAction *>(QStringLiteral("channels_Item")));
    setWindowTitle(HardwareType(FType.UnitType).Name);
}

void TDAXOSetupBase::CreateRamToolbar()
{
    FRam = new TRamToolbar(*this, FSetup, FType);
}

void TDAXOSetupBase::ClearRam(int tag)
{
    if (FRam)
        FRam->ClearRam(tag);
}

void TDAXOSetupBase::ShowUnitInfo()
{
    const TInfoTabInfo &info = FSetup.Info.FInfoTabInfo;
    auto set = [this](const char *name, const QString &text) {
        if (QLabel *label = findChild<QLabel *>(QLatin1String(name)))
            label->setText(text);
    };
    const QString blank = QStringLiteral(" ");
    set("DAXOVersion_Label", FType.FirmwareVersion);
    set("DAXOSerial_Label", SetupWindowText("IDS_SERIALNUMBER") + blank + FType.SerialNumber);
    set("DAXORevision_Label",
        SetupWindowText("IDS_REVISION") + blank + QString::number(FType.FirmwareRevision));
    set("DAXOHardware_Label",
        SetupWindowText("IDS_HARDWARE_REVISION") + blank + QString::number(FType.HardwareRevision));
    set("DAXOPowerSupply_Label", SetupWindowText("IDS_POWERSUPPLY") + blank +
                                     QString::number(info.FExternalSupply, 'f', 2) + blank +
                                     SetupWindowText("IDS_VOLTS"));
    set("GPSRevision_Label", SetupWindowText("IDS_REVISION") + blank + FType.GPSFirmware);
    set("IntBatt_Label", SetupWindowText("IDS_INTBATT") + blank +
                             QString::number(info.FInternalBattery, 'f', 2) + blank +
                             SetupWindowText("IDS_VOLTS"));
    if (QLabel *coldStart = findChild<QLabel *>(QStringLiteral("PerformColdStart_Label"))) {
        coldStart->setText(SetupWindowText("IDS_PERFORMCOLDSTART"));
        coldStart->setVisible(info.FGPSFirmwareUnread != 0);
    }
}

void TDAXOSetupBase::ShowPage(QAction *item)
{
    if (!item || !FPages)
        return;
    item->setChecked(true);
    for (const TPageItem &page : kPageItems) {
        if (item->objectName() == QLatin1String(page.Item)) {
            if (QWidget *panel = FPages->findChild<QWidget *>(QLatin1String(page.Panel)))
                FPages->setCurrentWidget(panel);
        }
    }
}

void TDAXOSetupBase::ShowChannelLoading()
{
    if (!FGauge)
        return;
    const int position = std::min<int>(FSetup.Info.FLogCount, FGauge->maximum());
    FGauge->setValue(position);
    FLoadingLabel->setText(ChannelLoadingText(FSetup.Info.FLogCount, FGauge->maximum()));
}

void TDAXOSetupBase::showEvent(QShowEvent *event)
{
    // The navigator's items are longer in French, German and Italian: the window widens to
    // show them all, as far as the screen allows, rather than put "Close Set-Up" behind ">>".
    for (QToolBar *bar : findChildren<QToolBar *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (toolBarArea(bar) != Qt::TopToolBarArea || bar->isHidden())
            continue;
        int needed = bar->sizeHint().width();
        if (const QScreen *s = screen())
            needed = std::min(needed, s->availableGeometry().width());
        if (width() < needed) {
            setMaximumWidth(std::max(maximumWidth(), needed));
            resize(needed, height());
        }
    }
    QMainWindow::showEvent(event);
    if (!FInitialised) {
        FInitialised = true;
        FirstShow();
    }
    // A restore from minimised is no new showing: an operation that disabled Close for its
    // length (the inputs' calibration) may still be talking to the logger.
    if (event->spontaneous())
        return;
    // Close becomes usable only once the window has been shown and its events served.
    QTimer::singleShot(0, this, [this] {
        if (FCloseButton && !FClosing)
            FCloseButton->setEnabled(true);
    });
}

bool TDAXOSetupBase::CloseQuery()
{
    // An aborted exchange writes nothing back, so nothing the checks guard is at stake; kept
    // open, the window would take changes that its next close drops without a word.
    if (FSetup.Link().Aborted())
        return true;
    if (HasUnreadableFields()) {
        Notifier().ShowWarning(SetupWindowText("IDS_FIELDINVALID"));
        return false;
    }
    if (!CloseQueryExtra())
        return false;
    const TCloseCheck check =
        CheckClose(FSetup.Info, FSetup.Kind(), FLoadingLabel ? FLoadingLabel->text() : QString());
    if (check.Refuse) {
        Notifier().ShowWarning(check.Warning);
        return false;
    }
    if (!check.Error.isEmpty())
        Notifier().ShowError(check.Error);
    hide();
    // With the progress comes its Abort: a logger that stops answering (switched off behind a
    // port that stays open) would otherwise refuse every close, and the open exchange keeps the
    // program itself from closing.
    FSetup.Comms().ShowProgress();
    const bool settled = FSetup.Transfers().TransferLogChannels(false, true);
    // Aborted in the channel write (or in the download it offered): this close ends the
    // exchange.
    if (FSetup.Link().Aborted())
        return true;
    if (!settled) {
        FSetup.Comms().HideProgress();
        qCInfo(lcSetupWindow) << "log channels not settled; the window stays open";
        return false;
    }
    // A RAM download offered by the channel write waits in the save panel: the user saves it
    // before the exchange ends.
    if (KVO_File_Routines) {
        FSetup.Comms().HideProgress();
        QTimer::singleShot(0, KVO_File_Routines, [] {
            if (KVO_File_Routines && KVO_File_Routines->isVisible()) {
                KVO_File_Routines->raise();
                KVO_File_Routines->activateWindow();
            }
        });
        return false;
    }
    return true;
}

void TDAXOSetupBase::closeEvent(QCloseEvent *event)
{
    if (FClosing) {
        event->accept();
        return;
    }
    const bool held = FHeldOpen > 0;
    if (held || !CloseQuery()) {
        event->ignore();
        // The checks hide the window before the channel masks go; held, it was never hidden.
        if (!held)
            show();
        // A refusal that never hid the window gets no show event to enable the item again.
        QTimer::singleShot(0, this, [this] {
            if (FCloseButton && !FClosing)
                FCloseButton->setEnabled(true);
        });
        return;
    }
    FClosing = true;
    hide();
    BeforeWrite();
    FWritten = true;
    FSetup.WriteSetup();
    FSetup.Close();
    event->accept();
    emit SetupClosed();
}

void TDAXOSetupBase::ReadOutputBlocks()
{
    static const TUnitsOfMeasurement defaultUnits;
    const TUnitsOfMeasurement &units =
        GlobalVariables ? GlobalVariables->UnitsOfMeasurement : defaultUnits;
    const TLoggerKind kind = FSetup.Kind();
    TOutputBlockReader reader(FSetup.Info, FSetup.Link(), kind, units);
    // The ZOZ-UD and SX/SL loggers keep their outputs as 24-byte records; the older 12-byte
    // read would take the speeds' floating-point bytes for raw knots.
    if (OutputBlocks::HasFrequencyRecords(kind)) {
        reader.ReadOutputConfig(0);
        reader.ReadOutputConfig(1);
    } else {
        reader.ReadOutputSettings(0);
        reader.ReadOutputSettings(1);
        // The DX3 family's analogue block; the other loggers have none and nothing is read.
        reader.ReadOutputConfig(0);
    }
}
