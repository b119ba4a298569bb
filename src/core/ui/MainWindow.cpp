#include "core/ui/MainWindow.h"

#include "core/model/GlobalVariables.h"
#include "core/numeric/MathsFunctions.h"
#include "core/shell/CoreServices.h"
#include "core/shell/InstanceMessages.h"
#include "core/shell/OperationBusy.h"
#include "core/shell/Startup.h"
#include "core/ui/ArrangeWindows.h"
#include "core/ui/FileRoutinesWindow.h"
#include "core/ui/LargeButtons.h"
#include "core/ui/MainTexts.h"
#include "core/ui/Pictures.h"
#include "core/ui/WindowSnapper.h"
#include "link/LiveValues.h"
#include "platform/MessageHub.h"
#include "platform/Notifier.h"
#include "platform/SettingsStore.h"
#include "platform/widgets/ElidedLabel.h"
#include "platform/widgets/ProgressToolbar.h"
#include "platform/widgets/ScreenPlacement.h"
#include "seams/Services.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QLoggingCategory>
#include <QMenu>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

Q_LOGGING_CATEGORY(lcMain, "core.ui.main", QtInfoMsg)

namespace
{
// The helpers this window made, when none existed; freed with the model.
TMathsFunctions *OwnMathsFunctions = nullptr;
constexpr int NormalHeight = 165;
constexpr int NormalMinWidth = 455;
constexpr double WideFactor = 1.2;
} // namespace

bool TMain::HasLiveLink() const
{
    return FServices.Source && FServices.Source->HasLink();
}

TMain::TMain(TServices &services, const QString &applicationTitle, const QStringList &arguments,
             std::function<void()> endProgram, QWidget *parent)
    : QWidget(parent, Qt::Window), FServices(services), FApplicationTitle(applicationTitle),
      FArguments(arguments), FEndProgram(std::move(endProgram)), FCommands(*this)
{
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(WindowTitleFor(applicationTitle));

    // 1. The program-wide function keys.
    Closing = false;
    qApp->installEventFilter(this);

    // 2. The data model. The processor clock is measured off the start-up path (it takes a
    // second), once the window is up.
    TGlobalVariablesSetup setup;
    setup.ApplicationTitle = applicationTitle;
    setup.CPUMeasureMilliseconds = 0;
    setup.SplitWord = MainText("IDS_SPLIT");
    setup.Monitors = [] {
        std::vector<TMonitorRecord> monitors;
        for (const QScreen *s : QGuiApplication::screens())
            monitors.push_back({s->geometry(), s->availableGeometry(),
                                s == QGuiApplication::primaryScreen(), s->name()});
        return monitors;
    };
    TGlobalVariables *model = CreateGlobalVariables(setup);
    // The numeric helpers on this model: the stream receiver and the file reader take the
    // reference point through them, lap timing tests its gates with them.
    if (!MathsFunctions)
        MathsFunctions = OwnMathsFunctions = new TMathsFunctions(*model);
    // The source switch and the units changes act on the model this window owns.
    if (FServices.Source)
        FServices.Source->SetModel(model);
    if (FServices.Units)
        FServices.Units->SetModel(model);
    FLayout = EditionLayoutFor(model->Constants.Edition);
    model->OnRefreshSplitDisplays = [this] { RefreshSplitDisplays(); };

    BuildLayout();
    BuildMenus();
    SubscribeToCoreServices();

    // 3-12. Settings, written once at the end when a first start creates them.
    const SettingsStore::TBatch settingsBatch;
    FSettings = ReadMainStartupSettings(*model, FLayout, QLocale::system().decimalPoint().front());
    switch (model->UnitsOfMeasurement.SpeedUnit) {
    case SpeedMph:
        ppMPH_Item->setChecked(true);
        break;
    case SpeedKmh:
        ppKMH_Item->setChecked(true);
        break;
    default:
        ppKnots_Item->setChecked(true);
        break;
    }
    (model->UnitsOfMeasurement.DistanceUnit == DistanceMetres ? ppMetres_Item : ppFeet_Item)
        ->setChecked(true);
    TelemetryMode_Item->setChecked(FSettings.TelemetryMode);
    RetranslateItems();
    UpdateManualItem();
    WideScreen_Item->setChecked(model->Options.WideScreen != 0);
    AutoGenerateBodyAngleChannels->setChecked(FLayout.BodyAngleOnLoadItem &&
                                              model->Options.AutoGenerateBodyAngle != 0);
    ApplyWideScreenLimits();

    // The deferred part of creation: the edition's layout.
    QTimer::singleShot(0, this, [this] {
        if (FLayout.Edition == 1 || FLayout.Edition == 2)
            ApplyEditionLayout();
        if (GlobalVariables && GlobalVariables->VersionInfo.LargeButtonMode) {
            FLargeButtons = std::make_unique<TLargeButtons>(*this);
            FLargeButtons->InitLargeButtons();
        }
    });
    model->Options.OnLargeButtonsShown = [this](uint8_t value) {
        LargeButtons_Item->setChecked(value != 0);
        LargeButtons_Item->setText(MainText(value ? "IDS_BUTTONTEXTOFF" : "IDS_BUTTONTEXTON"));
    };

    FSnapper = new TWindowSnapper(this);

    TMessageHub &hub = TMessageHub::Instance();
    connect(&hub, &TMessageHub::PortStateChanged, this, &TMain::PortStateChanged);
    connect(&hub, &TMessageHub::NoComms, this, &TMain::NoComms);
    connect(&hub, &TMessageHub::LanguageChanged, this, [this](int language) {
        FSettings.Language = language;
        RetranslateItems();
        UpdateManualItem();
    });
}

bool TMain::TelemetryMode() const
{
    return TelemetryMode_Item->isChecked();
}

void TMain::PortStateChanged()
{
    const QString port = FServices.Source ? FServices.Source->PortName() : QString();
    // Until the stream's first packet (or the terminal's) the port is open but silent.
    if (FServices.Source && FServices.Source->PortOpen())
        SetSourceStatus(port, MainText("IDS_NOCOMMS"), Qt::red);
    else
        SetSourceStatus(Source_Label->text(), MainText("IDS_NOTCONNECTED"), Qt::red);
}

void TMain::NoComms()
{
    if (GlobalVariables && GlobalVariables->RealTimeMode)
        SetSourceStatus(Source_Label->text(), MainText("IDS_NOCOMMS"), Qt::red);
}

void TMain::LargeButtons_ItemClick()
{
    if (!FLargeButtons || !GlobalVariables)
        return;
    GlobalVariables->Options.SetLargeButtons(LargeButtons_Item->isChecked() ? 0 : 1);
    FLargeButtons->ApplyButtonTextLayout();
}

TMain::~TMain()
{
    qApp->removeEventFilter(this);
    // Tool windows this window owns go with it; their menus must not be linked back here then.
    disconnect(FMenuGone);
    if (FServices.Live.Windows)
        FServices.Live.Windows->CloseAllLiveWindows();
    if (GlobalVariables) {
        GlobalVariables->Options.OnLargeButtonsShown = nullptr;
        GlobalVariables->OnRefreshSplitDisplays = nullptr;
    }
    if (FServices.Source && FServices.Source->OnLinkChanged) {
        FServices.Source->OnLinkChanged = nullptr;
        if (Comms)
            Comms->CommandSessionChanged = nullptr;
    }
    if (OwnMathsFunctions && MathsFunctions == OwnMathsFunctions)
        MathsFunctions = nullptr;
    delete OwnMathsFunctions;
    OwnMathsFunctions = nullptr;
    if (FServices.Source)
        FServices.Source->SetModel(nullptr);
    if (FServices.Units)
        FServices.Units->SetModel(nullptr);
    DestroyGlobalVariables();
}

void TMain::BuildLayout()
{
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->setSpacing(0);
    rows->addLayout(top, 1);

    // The edition picture of the drift-logger and performance-meter editions.
    Tarvik_Panel = new QFrame(this);
    Tarvik_Panel->setObjectName(QStringLiteral("Tarvik_Panel"));
    Tarvik_Panel->setFixedWidth(193);
    Tarvik_Panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Tarvik_Panel->setAutoFillBackground(true);
    auto *pictures = new QVBoxLayout(Tarvik_Panel);
    pictures->setContentsMargins(2, 2, 2, 2);
    Image1 = new QLabel(Tarvik_Panel);
    Image1->setObjectName(QStringLiteral("Image1"));
    Veloran_Image = new QLabel(Tarvik_Panel);
    Veloran_Image->setObjectName(QStringLiteral("Veloran_Image"));
    for (QLabel *l : {Image1, Veloran_Image}) {
        l->setAlignment(Qt::AlignCenter);
        l->hide();
        pictures->addWidget(l);
    }
    Tarvik_Panel->hide();
    top->addWidget(Tarvik_Panel);

    // Source: the switch and its two status lines.
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedWidth(361);
    auto *sourceRow = new QHBoxLayout(Panel2);
    sourceRow->setContentsMargins(2, 2, 2, 2);
    TBToolbar1 = new QToolBar(Panel2);
    TBToolbar1->setObjectName(QStringLiteral("TBToolbar1"));
    TBToolbar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    TBToolbar1->setIconSize(QSize(34, 34));
    Label1 = new QLabel(MainText("IDS_SOURCELABEL"), TBToolbar1);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    TBToolbar1->addWidget(Label1)->setObjectName(QStringLiteral("Label1"));
    // The panel's width is fixed: the source button keeps its room, the status texts take
    // what is left and shorten themselves.
    TBToolbar1->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    sourceRow->addWidget(TBToolbar1);
    GroupBox1 = new QGroupBox(*MainItemCaption(QStringLiteral("GroupBox1")), Panel2);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *status = new QVBoxLayout(GroupBox1);
    Source_Label = new TElidedLabel(GroupBox1);
    Source_Label->setObjectName(QStringLiteral("Source_Label"));
    Source_Label2 = new TElidedLabel(GroupBox1);
    Source_Label2->setObjectName(QStringLiteral("Source_Label2"));
    for (QLabel *l : {Source_Label, Source_Label2}) {
        l->setFont(bold);
        status->addWidget(l);
    }
    sourceRow->addWidget(GroupBox1, 1);
    TE_SourceLabel = new TElidedLabel(Panel2);
    TE_SourceLabel->setObjectName(QStringLiteral("TE_SourceLabel"));
    TE_SourceLabel->setFont(bold);
    TE_SourceLabel->hide();
    sourceRow->addWidget(TE_SourceLabel);
    top->addWidget(Panel2);

    // The two command toolbars.
    auto *panel3 = new QWidget(this);
    panel3->setObjectName(QStringLiteral("Panel3"));
    auto *commands = new QVBoxLayout(panel3);
    commands->setContentsMargins(0, 0, 0, 0);
    commands->setSpacing(0);
    TBToolbar4 = new QToolBar(panel3);
    TBToolbar4->setObjectName(QStringLiteral("TBToolbar4"));
    TBToolbar4->setToolButtonStyle(Qt::ToolButtonTextOnly);
    TBToolbar2 = new QToolBar(panel3);
    TBToolbar2->setObjectName(QStringLiteral("TBToolbar2"));
    TBToolbar2->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    TBToolbar2->setIconSize(QSize(24, 24));
    commands->addWidget(TBToolbar4);
    commands->addWidget(TBToolbar2);
    top->addWidget(panel3, 1);

    // Navigator and progress.
    Panel4 = new QWidget(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setFixedHeight(50);
    auto *bottom = new QHBoxLayout(Panel4);
    bottom->setContentsMargins(2, 0, 2, 0);
    TBToolbar3 = new QToolBar(Panel4);
    TBToolbar3->setObjectName(QStringLiteral("TBToolbar3"));
    TBToolbar3->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bottom->addWidget(TBToolbar3);
    Progress_Toolbar = new QWidget(Panel4);
    Progress_Toolbar->setObjectName(QStringLiteral("Progress_Toolbar"));
    auto *progress = new QHBoxLayout(Progress_Toolbar);
    progress->setContentsMargins(0, 0, 0, 0);
    Progress_Label = new TElidedLabel(Progress_Toolbar);
    Progress_Label->setObjectName(QStringLiteral("Progress_Label"));
    Progress_Label->setFont(bold);
    Progress_Label1 = new QLabel(Progress_Toolbar);
    Progress_Label1->setObjectName(QStringLiteral("Progress_Label1"));
    Progress_Label2 = new QLabel(Progress_Toolbar);
    Progress_Label2->setObjectName(QStringLiteral("Progress_Label2"));
    ProgressBar = new QProgressBar(Progress_Toolbar);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setFixedWidth(200);
    // Read left to right beside the navigator's Cancel: what, how far, how many, how long.
    progress->addWidget(Progress_Label);
    progress->addWidget(ProgressBar);
    progress->addWidget(Progress_Label2);
    progress->addWidget(Progress_Label1);
    Progress_Toolbar->hide();
    Progress_Toolbar->installEventFilter(this);
    bottom->addWidget(Progress_Toolbar);
    bottom->addStretch(1);
    rows->addWidget(Panel4);

    Invisible_Menu = new QMenu(this);
    Invisible_Menu->setObjectName(QStringLiteral("Invisible_Menu"));
    FProgress = std::make_unique<TWidgetProgressToolbar>(
        Progress_Toolbar, Progress_Label, Progress_Label1, Progress_Label2, ProgressBar);
    ResetProgress();
}

void TMain::ApplyWideScreenLimits()
{
    const bool wide = GlobalVariables && GlobalVariables->Options.WideScreen;
    const int height = wide ? int(NormalHeight * WideFactor) : NormalHeight;
    setMinimumHeight(height);
    setMaximumHeight(height);
    setMinimumWidth(wide ? int(NormalMinWidth * WideFactor) : NormalMinWidth);
}

void TMain::ResetProgress()
{
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    Progress_Label->clear();
    Progress_Label1->clear();
    Progress_Label2->clear();
}

bool TMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Progress_Toolbar &&
        (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
        ResetProgress();
        return false;
    }
    // Each key press passes here once per receiver; the widget pass is the one that counts.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const TFunctionKey fk = FunctionKeyFor(key->key(), key->modifiers(),
                                               QGuiApplication::mouseButtons(), OperationBusy);
        if (fk != TFunctionKey::None && HandleFunctionKey(fk))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TMain::PostFunctionKey(int key, qintptr lParam)
{
    // The keys the report generator's commands post; any other is not one of theirs.
    const TFunctionKey fk = FunctionKeyOf(key);
    switch (fk) {
    case TFunctionKey::F2:
    case TFunctionKey::F3:
    case TFunctionKey::F4:
    case TFunctionKey::F6:
    case TFunctionKey::F7:
        break;
    default:
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, fk, lParam] { HandleFunctionKey(fk, lParam); }, Qt::QueuedConnection);
}

bool TMain::HandleFunctionKey(TFunctionKey key, qintptr lParam)
{
    TRepGenService *repGen = FServices.Report.RepGen;
    // The PC-logging window takes F2, F3, F5, F7, F8 and F12 while it exists.
    auto diskLogging = [this](int number) {
        TDiskLoggingService *window = FServices.PcLogging.DiskLogging;
        return window && window->FunctionKey(number);
    };
    switch (key) {
    case TFunctionKey::F2: {
        const bool logging = diskLogging(2);
        if (repGen)
            repGen->StartTest(int(lParam));
        return logging || repGen;
    }
    case TFunctionKey::F3:
        if (repGen)
            repGen->TogglePause(uint8_t(lParam & 0xFF));
        return diskLogging(3) || repGen;
    case TFunctionKey::F4:
        if (!repGen)
            return false;
        repGen->PickTest();
        return true;
    case TFunctionKey::F5:
        return diskLogging(5);
    case TFunctionKey::F6:
        if (!repGen)
            return false;
        repGen->RunBatchTest();
        return true;
    case TFunctionKey::F7:
        if (Comms)
            Comms->RequestDistanceReset(1);
        if (repGen)
            repGen->Reset();
        return diskLogging(7) || Comms || repGen;
    case TFunctionKey::F8:
        return diskLogging(8);
    case TFunctionKey::F11:
        Source_ItemClick(Source_Item);
        return true;
    case TFunctionKey::F12:
        return diskLogging(12);
    default:
        return false;
    }
}

void TMain::SetDiskLoggingBlocked(bool block, bool hide)
{
    if (isMinimized())
        return;
    if (TDiskLoggingService *window = FServices.PcLogging.DiskLogging)
        window->SetBlocked(block, hide);
}

void TMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!FFirstShowDone) {
        FFirstShowDone = true;
        FirstShow();
    }
}

void TMain::FirstShow()
{
    if (Comms && Comms->CommandSession)
        return;

    // 2. A French interface needs wider source texts.
    if (FSettings.Language == 2) {
        // The source button keeps its width, so the group box takes all of it.
        Panel2->setFixedWidth(Panel2->width() + 15);
    }

    // 3. Placement: the work area's top-left corner and width, or where it was left.
    if (const QScreen *s = screen()) {
        bool stored = false;
        const QRect placed = PlaceOnCurrentScreens(
            ReadMainWindowPlacement(s->availableGeometry(), height(), &stored), minimumSize());
        resize(placed.width(), height());
        // A stored corner is the client area's, as it was saved: a frame corner given back as
        // the client's moved the window up by its title bar at every start. The work area's
        // corner is where the frame goes.
        if (TWindowSnapper::PlacementAllowed()) {
            if (stored)
                setGeometry(QRect(placed.topLeft(), size()));
            else
                move(placed.topLeft());
        }
    }

    UpdateFeatureItems();

    // 5. The start mode; 6. the desktop of the file source.
    TGlobalVariables *model = GlobalVariables;
    if (FLayout.SourceSwitch) {
        const bool live = HasLiveLink() && ReadStartInLiveMode(FLayout, !FArguments.isEmpty());
        model->SetRealTimeMode(live ? 1 : 0);
        Source_ItemClick(nullptr);
    } else {
        model->SetRealTimeMode(0);
        Source_ItemClick(nullptr);
    }
    if (!model->RealTimeMode)
        FServices.Config.LoadDefaultDesktop();

    // The processor clock for the version texts: counted over the program's first second
    // while it runs, read by a timer, so neither the start nor an early exit waits for it.
    QTimer::singleShot(1000, this, [probe = TCPUClockProbe()] {
        if (GlobalVariables)
            GlobalVariables->VersionInfo.CPUSpeed = probe.Result();
    });

    QTimer::singleShot(0, this, [this] {
        emit FirstShown();
        // After the window is up: on a first start these write most of the defaults.
        if (GlobalVariables) {
            const SettingsStore::TBatch batch;
            ReadLaterStartupSettings(*GlobalVariables, FLayout, FSettings);
            FLaterSettingsRead = true;
        }
    });
}

void TMain::SetSourceStatus(const QString &line1, const QString &line2, const QColor &colour)
{
    Source_Label->setText(line1);
    TE_SourceLabel->setText(line1 + QLatin1Char('\n'));
    Source_Label2->setText(line2);
    const QString style =
        colour.isValid() ? QStringLiteral("color: %1;").arg(colour.name()) : QString();
    Source_Label2->setStyleSheet(style);
    TE_SourceLabel->setStyleSheet(style);
    FitSourcePanel();
}

void TMain::FitSourcePanel()
{
    // The drift editions' panel is only the group box wide, and a file name such as
    // "Current File: 1h_100hz.kvo" was shortened beside toolbars that left a third of the
    // window empty. The panel never takes room a toolbar item needs.
    const auto *commands = findChild<QWidget *>(QStringLiteral("Panel3"));
    if (!isVisible() || !GroupBox1->isVisible() || !commands)
        return;
    int needed = 0;
    for (QLabel *label : {Source_Label, Source_Label2})
        needed = std::max(needed, label->fontMetrics().horizontalAdvance(label->text()) + 2 -
                                      label->width());
    const int free = commands->width() - std::max(TBToolbar4->sizeHint().width(),
                                                  TBToolbar2->sizeHint().width());
    const int grow = std::min(needed, free);
    if (grow > 0)
        Panel2->setFixedWidth(Panel2->width() + grow);
}

void TMain::Source_ItemClick(QObject *sender)
{
    // Also while another window's command rewrites the runs under its own progress display:
    // going live would empty them under it.
    if (!GlobalVariables || OperationBusy || TFileRoutinesWindow::OperationRunning() ||
        !FServices.Source)
        return;
    // Editions without a live source stay with files; so does a program without the link.
    if (sender && (!FLayout.SourceSwitch || !HasLiveLink()))
        return;
    if (!TBToolbar1->isEnabled())
        return;
    TBToolbar1->setEnabled(false);
    FServices.Source->Switch(sender != nullptr);
    if (sender)
        LinkActiveWindowNavigator();
    else if (isVisible())
        activateWindow();
    TBToolbar1->setEnabled(true);
}

void TMain::SubscribeToCoreServices()
{
    if (TDataSource *source = FServices.Source) {
        for (int order :
             {TDataSource::OrderLiveValues, TDataSource::OrderItems, TDataSource::OrderFileStatus,
              TDataSource::OrderPort, TDataSource::OrderAfterPort})
            source->Subscribe(order, this, [this, order](const TSourceChange &change) {
                FollowSourceChange(change, order);
            });
        source->OnLinkChanged = [this] {
            // The live values exist once the link does; their command sessions lock this window.
            if (Comms)
                Comms->CommandSessionChanged =
                    HasLiveLink() ? [this](bool active) { LockForCommandSession(active); }
                                  : std::function<void(bool)>();
            Source_Item->setEnabled(HasLiveLink() && FLayout.SourceSwitch);
            UpdateFeatureItems();
        };
    }
    if (TUnitsAndOptions *units = FServices.Units)
        units->Subscribe(0, this,
                         [this](const TOptionChange &change) { FollowOptionChange(change); });
}

void TMain::FollowSourceChange(const TSourceChange &change, int order)
{
    TGlobalVariables *model = GlobalVariables;
    const bool captions = !model->VersionInfo.LargeButtonMode && !model->Options.LargeButtons;
    switch (order) {
    case TDataSource::OrderLiveValues:
        // The live values start afresh in either mode; in telemetry mode the logger's set-up
        // is never read from the stream, so the stream counts as ready at once, and the radius
        // of turn smooths the heading afresh: nothing of an earlier stream counts.
        if (Comms) {
            Comms->StreamReady = 0;
            Comms->AvailableCAN.clear();
            Comms->PacketsSinceSilence = 0;
            if (change.Live) {
                if (TelemetryMode_Item->isChecked())
                    Comms->StreamReady = 1;
                Comms->RestartHeadingSmoothing();
            }
        }
        break;
    case TDataSource::OrderItems:
        UpdateFeatureItems();
        if (captions)
            Source_Item->setText(!change.Live           ? MainText("IDS_FILE")
                                 : FLayout.Edition == 3 ? QStringLiteral("QBox")
                                                        : QStringLiteral("DAxo"));
        Source_Item->setIcon(StandardToolbarIcon(
            *style(), change.Live ? QStyle::SP_DriveNetIcon : QStyle::SP_DirOpenIcon,
            TBToolbar1->iconSize().width()));
        break;
    case TDataSource::OrderFileStatus:
        if (!change.Live) {
            SetSourceStatus(MainText("IDS_CURRENTFILE"), MainText("IDS_RUNTIME"), QColor());
            LoadRequested = false;
        }
        break;
    case TDataSource::OrderPort:
        if (change.Live) {
            // Ports are named by the system ("ttyUSB0"), not numbered.
            TDataSource &source = *FServices.Source;
            const QString port = source.PortName();
            if (!port.isEmpty() && source.OpenPort()) {
                SetSourceStatus(port, MainText("IDS_NOCOMMS"), Qt::red);
            } else {
                if (!port.isEmpty()) {
                    Notifier().ShowWarning(port + QLatin1Char(' ') + MainText("IDS_NOTAVAILABLE"));
                    source.ForgetPort();
                } else
                    Notifier().ShowInfo(MainText("IDS_SELECTCOMPORT"));
                SetSourceStatus(QString(), MainText("IDS_SELECTCOMPORT"), Qt::red);
            }
        }
        break;
    case TDataSource::OrderAfterPort:
        // Silence counts from the port's opening (or its failure), after the live desktop.
        if (change.Live && Comms)
            Comms->PacketsSinceSilence = 0;
        break;
    default:
        break;
    }
}

void TMain::LockForCommandSession(bool active)
{
    TBToolbar1->setEnabled(!active);
    TBToolbar2->setEnabled(!active);
    Options_Menu->setEnabled(!active);
    Options_Menu->menuAction()->setEnabled(!active);
    // The flags change in place: setting them through the widget would hide the window.
    Qt::WindowFlags flags = windowFlags();
    if (active)
        flags = (flags | Qt::CustomizeWindowHint) & ~Qt::WindowMinimizeButtonHint;
    else
        flags |= Qt::WindowMinimizeButtonHint;
    overrideWindowFlags(flags);
    if (QWindow *window = windowHandle())
        window->setFlags(flags);
}

void TMain::FollowOptionChange(TOptionChange change)
{
    TGlobalVariables *model = GlobalVariables;
    switch (change) {
    case TOptionChange::SpeedUnit:
    case TOptionChange::DistanceUnit: {
        const TUnitsOfMeasurement &units = model->UnitsOfMeasurement;
        if (change == TOptionChange::SpeedUnit)
            (units.SpeedUnit == SpeedMph   ? ppMPH_Item
             : units.SpeedUnit == SpeedKmh ? ppKMH_Item
                                           : ppKnots_Item)
                ->setChecked(true);
        else
            (units.DistanceUnit == DistanceMetres ? ppMetres_Item : ppFeet_Item)->setChecked(true);
        QString slot0;
        model->FileData.GetFileName(0, slot0);
        if (!slot0.isEmpty())
            Notifier().ShowInfo(MainText("IDS_RELOAD_FILE"));
        break;
    }
    case TOptionChange::WideScreen:
        WideScreen_Item->setChecked(model->Options.WideScreen != 0);
        Notifier().ShowInfo(MainText("IDS_RESTART"));
        break;
    case TOptionChange::AutoGenerateBodyAngle:
        AutoGenerateBodyAngleChannels->setChecked(model->Options.AutoGenerateBodyAngle != 0);
        break;
    }
}

void TMain::LinkNavigatorMenu(QMenu *menu)
{
    if (!menu)
        menu = Invisible_Menu;
    FLinkedMenu = menu;
    TBToolbar3->clear();
    TBToolbar3->addActions(menu->actions());
    // A submenu's button opens its menu at a click; only one that is a command of its own
    // splits into the command and an arrow. The split takes room the toolbar needs for all
    // of a tool's items (the drift tools at 1,600 pixels).
    for (QAction *a : menu->actions())
        if (a->menu())
            if (auto *b = qobject_cast<QToolButton *>(TBToolbar3->widgetForAction(a)))
                b->setPopupMode(a->property(NavigatorCommandButton).toBool()
                                    ? QToolButton::MenuButtonPopup
                                    : QToolButton::InstantPopup);
    // A tool window that goes away takes its menu with it; fall back to our own.
    disconnect(FMenuGone);
    if (menu != Invisible_Menu)
        FMenuGone =
            connect(menu, &QObject::destroyed, this, [this] { LinkNavigatorMenu(nullptr); });
}

void TMain::LinkActiveWindowNavigator()
{
    if (!GlobalVariables)
        return;
    // The tool windows that would come first (lap timing, the deviation set-up, the report
    // generator) link their own menus when they are activated; then the graph, when one of its
    // windows was the last active one, and the live windows.
    if (FServices.Graph.Menu && FServices.Graph.Menu->LinkNavigatorIfActive())
        return;
    if (FServices.Live.Windows && FServices.Live.Windows->LinkToolbar())
        return;
    LinkNavigatorMenu(nullptr);
    if (isVisible())
        activateWindow();
}

void TMain::SetBetaRelease(bool labelVisible, const QString &caption)
{
    const TVersionInfo &v = GlobalVariables->VersionInfo;
    const TBetaItem item = BetaItemFor(labelVisible, caption, v.ProductionFlag, v.DesignFlag);
    BetaRelease_Item->setText(item.Caption);
    BetaRelease_Item->setVisible(item.Visible);
}

void TMain::BlockToolWindows(bool block, bool hide)
{
    if (isMinimized())
        return;
    if (FServices.Graph.Menu)
        FServices.Graph.Menu->SetWindowsDisabled(block, hide);
    if (FServices.Report.RepGen)
        FServices.Report.RepGen->SetBlocked(block, hide);
    SetLiveWindowsBlocked(block, hide);
}

void TMain::SetLiveWindowsBlocked(bool block, bool hide)
{
    if (isMinimized() || !FServices.Live.Windows)
        return;
    FServices.Live.Windows->ShowOrEnableAll(block, hide ? 1 : 0);
}

void TMain::SetMainCommandsEnabled(bool enabled)
{
    TBToolbar2->setEnabled(enabled);
}

TProgressToolbarView &TMain::Progress()
{
    return *FProgress;
}

void TMain::LinkLargeButtons(QMenu *menu, int kind)
{
    if (FLargeButtons && FLargeButtons->Initialised())
        FLargeButtons->LinkNavigatorMenu(menu, kind);
    else
        LinkNavigatorMenu(menu);
}

void TMain::AttachSnapping(QWidget *window)
{
    // The program's other visible windows are its partners; the main window is docked under.
    new TWindowSnapper(
        window,
        [this, window] {
            QList<QRect> frames;
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w != window && w != this && w->isVisible() && w->windowType() != Qt::Popup &&
                    w->windowType() != Qt::ToolTip)
                    frames << w->frameGeometry();
            }
            return frames;
        },
        [this] { return frameGeometry(); });
}

QRect TMain::ReadWindowPlacement(const QString &name, const QRect &defaults)
{
    return ::ReadWindowPlacement(name, defaults, CurrentScreenAreas());
}

void TMain::WriteWindowPlacement(const QString &name, const QRect &geometry)
{
    ::WriteWindowPlacement(name, geometry);
}

void TMain::ShowSourceFile(const QString &line1)
{
    Source_Label->setText(line1);
    TE_SourceLabel->setText(line1 + QLatin1Char('\n'));
    FitSourcePanel();
}

void TMain::RefreshSplitDisplays()
{
    if (FServices.Graph.Menu)
        FServices.Graph.Menu->RedrawGates();
    if (FServices.LapTiming.ResetLapTiming)
        FServices.LapTiming.ResetLapTiming();
}

void TMain::LoadSaveSplitInfo(bool load)
{
    if (GlobalVariables)
        ::LoadSaveSplitInfo(*GlobalVariables, load);
}

void TMain::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
}

void TMain::closeEvent(QCloseEvent *event)
{
    if (OperationBusy || TFileRoutinesWindow::OperationRunning()) {
        // A load or save runs its own event loop; the window stays until it has ended.
        Notifier().ShowInfo(MainText("IDS_BUSYNOCLOSE"));
        event->ignore();
        return;
    }
    if ((Comms && Comms->CommandSession) ||
        (FServices.Report.RepGen && FServices.Report.RepGen->FileScanRunning())) {
        event->ignore();
        return;
    }
    Closing = true;
    // Nothing here may keep the program from ending.
    try {
        const SettingsStore::TBatch batch;
        if (FServices.Config.AutoSaveDesktop)
            FServices.Config.SaveDefaultDesktop();
        // The client area, which the first show gives back as it is, so a decorated window
        // neither moves by its title bar nor grows by its borders at every start.
        WriteMainWindowPlacement(geometry());
        // What was never read is not written back.
        if (FLaterSettingsRead) {
            LoadSaveSplitInfo(false);
            WriteMemoryStores(*GlobalVariables);
        }
        if (FServices.Report.RepGen)
            FServices.Report.RepGen->Close();
        if (FServices.Graph.Menu)
            FServices.Graph.Menu->Close();
        if (FServices.Live.Windows)
            FServices.Live.Windows->CloseAllLiveWindows();
        if (FServices.Source)
            FServices.Source->StopLive();
        if (KVO_File_Routines)
            KVO_File_Routines->close();
        if (ArrangeWindows)
            ArrangeWindows->close();
    } catch (...) {
        qCWarning(lcMain) << "error while closing ignored";
    }
    event->accept();
    // The program ends with its main window, whatever other windows are still about.
    if (FEndProgram)
        FEndProgram();
}
