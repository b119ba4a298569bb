#include "link/ui/DeviceLinkSetup.h"

#include "core/model/GlobalVariables.h"
#include "core/shell/CoreServices.h"
#include "link/CommandLayer.h"
#include "link/LiveValues.h"
#include "link/PortSelection.h"
#include "link/StreamReceiver.h"
#include "link/ui/COMBufferWarning.h"
#include "link/ui/COMPortForm.h"
#include "link/ui/CommsProgress.h"
#include "platform/StartupWork.h"
#include "platform/Translations.h"
#include "platform/widgets/CommandRegistry.h"
#include "platform/widgets/ProgressToolbar.h"
#include "platform/widgets/Shell.h"
#include "seams/Services.h"

#include <QApplication>
#include <QLabel>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDeviceLink, "link.ui.setup")

TDeviceLink *DeviceLink = nullptr;

namespace
{
// The stream's status texts, as the device link's status panel shows them, and the caption of
// the command the link adds to the main window.
constexpr std::string_view StatusForm = "TDeviceLink";
const TTranslationEntry kStreamStatusTexts[] = {
    {"IDS_COMMSOK", "Serial data OK", "Données série OK", "Serielle Daten OK", "Dati seriali OK"},
    {"IDS_SPEEDSENSOR", "Speed Sensor detected", "Capteur de vitesse détecté",
     "Geschwindigkeitssensor erkannt", "Sensore di velocità rilevato"},
    {"IDS_COMBUFFULL", "COMM Buffer full", "Tampon COM plein", "COM-Puffer voll",
     "Buffer COM pieno"},
    {"IDS_NOVALIDDATA", "No valid serial data", "Pas de données série valides",
     "Keine gültigen seriellen Daten", "Nessun dato seriale valido"},
    {"IDS_COLDSTART", "ColdStart", "Démarrage à froid", "Kaltstart", "Avvio a freddo"},
};
const TTranslationRegistrar kStreamStatusRegistrar(StatusForm, kStreamStatusTexts);

const QColor StatusGreen(0, 128, 0);
const QColor StatusRed(255, 0, 0);

QString ColourStyle(const QColor &colour)
{
    return colour.isValid() ? QStringLiteral("color: %1;").arg(colour.name()) : QString();
}

} // namespace

std::function<void(const QString &, const QColor &)> SourceStatusWriter(QLabel *sourceLabel2,
                                                                        QLabel *teSourceLabel)
{
    return [line2 = QPointer<QLabel>(sourceLabel2),
            te = QPointer<QLabel>(teSourceLabel)](const QString &text, const QColor &colour) {
        const QString style = ColourStyle(colour);
        if (line2) {
            if (line2->text() != text)
                line2->setText(text);
            // A style sheet set again re-polishes the label even when it is the same.
            if (line2->styleSheet() != style)
                line2->setStyleSheet(style);
        }
        if (te && te->styleSheet() != style)
            te->setStyleSheet(style);
    };
}

TDeviceLink::TDeviceLink(TServices &services, TShell *shell, const TDeviceLinkHost &host)
    : FServices(services), FHost(host)
{
    if (shell) {
        if (!FHost.Parent)
            FHost.Parent = shell->MainWidget();
        if (!FHost.ProgressToolbar)
            // Not owned: the shell's display lives as long as its main window.
            FHost.ProgressToolbar =
                std::shared_ptr<TProgressToolbarView>(std::shared_ptr<void>(), &shell->Progress());
        if (!FHost.LinkNavigatorMenu)
            FHost.LinkNavigatorMenu = [main = QPointer<QWidget>(shell->MainWidget()),
                                       shell](QMenu *menu) {
                if (main)
                    shell->LinkNavigatorMenu(menu);
            };
    }
    const TDeviceLinkHost &lent = FHost;
    // 1. The COM-buffer warning, owned by the main window like its other windows. Made once
    //    the main window has drawn itself: no stream can fill the buffer before then, and its
    //    red caption is the start's only style sheet.
    StartupWork::Defer(this, [this, parent = QPointer<QWidget>(lent.Parent)] {
        FWarning = new TCOMBufferWarning(parent);
        COMBufferWarning = FWarning;
    });

    // The link serves the program's one data model, which exists before any link is made.
    TGlobalVariables &model = *GlobalVariables;

    // 2. The port window: the port, its choice and USB detection.
    FPortForm = std::make_unique<TCOMPortForm>(lent.UsbDevices);
    COMPortForm = FPortForm.get();
    PortSelection = &FPortForm->Ports();
    PortSelection->IsLive = [&model] { return model.RealTimeMode != 0; };

    // 3. The comms window: the live values, then the stored port and its kind, then the
    //    command layer on that port with the stream receiver behind it.
    FOwnsComms = Comms == nullptr;
    CreateComms(&model, lent.TelemetryMode);
    FPortForm->Ports().SetLiveValues(Comms);
    FPortForm->Ports().LoadSettings();
    FCommandLayer = std::make_unique<TDAXO_Comms>();
    FCommandLayer->SetModel(model);
    FCommandLayer->SetLiveValues(Comms);
    DAXO_Comms = FCommandLayer.get();
    FCommandLayer->SetPort(&FPortForm->Ports().Port());
    FCommandLayer->Setup = &services.Setup;
    connect(FCommandLayer.get(), &TDAXO_Comms::Beep, this, [] { QApplication::beep(); });
    FReceiver = std::make_unique<TStreamReceiver>(*Comms, model);
    FReceiver->Setup = &services.Setup;
    FReceiver->AttachTo(*FCommandLayer);
    FReceiver->Receivers.Status = [this](TStreamReceivers::TStatus status) {
        switch (status) {
        case TStreamReceivers::TStatus::SerialDataOK:
            ShowStatus(Tr(StatusForm, "IDS_COMMSOK"), StatusGreen);
            break;
        case TStreamReceivers::TStatus::SpeedSensorDetected:
            ShowStatus(Tr(StatusForm, "IDS_SPEEDSENSOR"), StatusGreen);
            break;
        case TStreamReceivers::TStatus::NoValidData:
            ShowStatus(Tr(StatusForm, "IDS_NOVALIDDATA"), StatusRed);
            break;
        }
    };
    FReceiver->Receivers.BufferFull = [this] {
        ShowStatus(Tr(StatusForm, "IDS_COMBUFFULL"), StatusRed);
        if (FWarning)
            FWarning->ShowWarning();
    };

    // 4. The progress display of command exchanges.
    FProgressView = lent.ProgressToolbar;
    if (!FProgressView)
        FProgressView = std::make_shared<TProgressToolbarWidget>(nullptr, Qt::Tool);
    FProgress =
        std::make_unique<TCommsProgress>(*FCommandLayer, *FProgressView, lent.LinkNavigatorMenu);

    // 5. The menus and commands the main window offers.
    if (lent.PortMenuParent || lent.LanguageMenuParent || lent.BaudRateMenu)
        FPortForm->BuildPortAndLanguageMenus(lent.PortMenuParent, lent.LanguageMenuParent,
                                             lent.BaudRateMenu);
    // The logger's rate, whatever the line ran at before, with its item ticked.
    FPortForm->SelectBaudRate(LoggerBaudRate);
    if (shell)
        AddCommands(*shell);

    // 6. The source switch can go live.
    JoinSourceSwitch();
    qCInfo(lcDeviceLink) << "device link installed, port" << SelectedPort();
}

TDeviceLink::~TDeviceLink()
{
    if (FServices.Source)
        FServices.Source->SetLink({});
    FProgress.reset();
    FProgressView.reset();
    FReceiver.reset();
    FCommandLayer->SetPort(nullptr);
    FCommandLayer.reset();
    if (FOwnsComms)
        DestroyComms();
    FPortForm.reset();
    delete FWarning.data();
    if (DeviceLink == this)
        DeviceLink = nullptr;
}

void TDeviceLink::ShowStatus(const QString &text, const QColor &colour)
{
    if (FHost.ShowStreamStatus)
        FHost.ShowStreamStatus(text, colour);
}

TCOMBufferWarning *TDeviceLink::BufferWarning() const
{
    return FWarning;
}

QString TDeviceLink::SelectedPort() const
{
    return FPortForm->Ports().SelectedPort();
}

bool TDeviceLink::OpenPort()
{
    return FPortForm->Ports().OpenSelected();
}

void TDeviceLink::ForgetPort()
{
    FPortForm->Ports().ForgetPort();
}

void TDeviceLink::EnterFileMode()
{
    FPortForm->Ports().ClosePort();
    FReceiver->Stop();
}

void TDeviceLink::EnterLiveMode()
{
    FReceiver->AttachTo(*FCommandLayer);
}

void TDeviceLink::JoinSourceSwitch()
{
    TDataSource *source = FServices.Source;
    if (!source)
        return;
    source->SetLink({
        [this] { return SelectedPort(); },
        [this] { return FPortForm->Ports().Port().IsOpen(); },
        [this] { return OpenPort(); },
        [this] { EnterFileMode(); },
        [this] { EnterLiveMode(); },
        [this] { ForgetPort(); },
    });
}

void TDeviceLink::AddCommands(TShell &shell)
{
    TCommandSpec coldStart;
    coldStart.ObjectName = QStringLiteral("rtColdStart_Item");
    coldStart.CaptionForm = std::string(StatusForm);
    coldStart.CaptionId = "IDS_COLDSTART";
    coldStart.Menu = QStringLiteral("Tools_Item");
    coldStart.Before = QStringLiteral("ExportData_Menu");
    coldStart.Source = TCommandSource::LiveOnly;
    // The logger's GPS engine starts from cold.
    coldStart.Handler = [link = QPointer<TDeviceLink>(this)] {
        if (link && GlobalVariables && GlobalVariables->RealTimeMode)
            link->CommandLayer().SendColdStart();
    };
    shell.Commands().Add(std::move(coldStart));
}

TDeviceLink *InstallDeviceLink(TServices &services, TShell *shell, const TDeviceLinkHost &host)
{
    if (!DeviceLink)
        DeviceLink = new TDeviceLink(services, shell, host);
    return DeviceLink;
}

void RemoveDeviceLink()
{
    delete DeviceLink;
    DeviceLink = nullptr;
}
