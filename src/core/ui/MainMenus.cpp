// The main window's toolbars and menus, and the trimmed layout of editions 1 and 2.
//
// Every item exists in every edition (the edition layout hides some by name). Items whose
// feature belongs to a subsystem that is not part of the program yet are created disabled and
// stay so; none of them opens a stand-in.
#include "core/ConfigServices.h"
#include "core/GraphServices.h"
#include "core/ReportServices.h"
#include "core/model/GlobalVariables.h"
#include "core/shell/OperationBusy.h"
#include "core/ui/ArrangeWindows.h"
#include "core/ui/LargeButtons.h"
#include "core/ui/MainTexts.h"
#include "core/ui/MainWindow.h"
#include "core/ui/Pictures.h"
#include "link/LiveValues.h"
#include "platform/Translations.h"
#include "platform/widgets/AccessKeys.h"

#include <QAction>
#include <QActionGroup>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace
{
QAction *Item(QWidget *owner, const char *name, const QString &caption)
{
    auto *a = new QAction(caption, owner);
    a->setObjectName(QLatin1String(name));
    return a;
}

// A feature of a subsystem that is not in the program yet.
QAction *Later(QWidget *owner, const char *name, const QString &caption)
{
    QAction *a = Item(owner, name, caption);
    a->setEnabled(false);
    return a;
}

QMenu *Submenu(QWidget *owner, const char *name, const QString &caption)
{
    auto *m = new QMenu(caption, owner);
    m->setObjectName(QLatin1String(name));
    m->menuAction()->setObjectName(QLatin1String(name));
    return m;
}

constexpr int SourceIconSize = 34;
constexpr int MainIconSize = 24;

void DropDown(QToolBar *bar, QAction *action, bool splitButton)
{
    if (auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(action)))
        b->setPopupMode(splitButton ? QToolButton::MenuButtonPopup : QToolButton::InstantPopup);
}
} // namespace

void TMain::BuildMenus()
{
    QStyle *s = style();

    // ---- Source ----
    Source_Item = Item(this, "Source_Item", MainText("IDS_FILE"));
    Source_Item->setIcon(ToolbarIcon(s->standardIcon(QStyle::SP_DirOpenIcon), SourceIconSize));
    Source_Item->setEnabled(FLayout.SourceSwitch && HasLiveLink());
    connect(Source_Item, &QAction::triggered, this, [this] { Source_ItemClick(Source_Item); });
    TBToolbar1->addAction(Source_Item);
    TBToolbar1->addSeparator()->setObjectName(QStringLiteral("TBItem7"));
    ReserveSourceStripWidths();

    // ---- Top toolbar ----
    QAction *summary = Later(this, "Summary_Item", tr("Summary"));
    connect(summary, &QAction::triggered, this, &TMain::Summary_ItemClick);
    TBToolbar4->addAction(summary);

    Options_Menu = Submenu(this, "Options_Menu", tr("Options"));
    QMenu *baud = Submenu(this, "BaudRate_Menu", tr("Baud Rate"));
    auto *baudGroup = new QActionGroup(this);
    int tag = 0;
    for (const char *rate : {"115200", "57600", "38400", "19200", "9600", "4800", "2400"}) {
        QAction *a = Later(this, "BaudRate_Item", QLatin1String(rate));
        a->setCheckable(true);
        a->setChecked(tag++ == 0);
        a->setActionGroup(baudGroup);
        baud->addAction(a);
    }
    baud->menuAction()->setVisible(false); // the COM Port submenu takes it in when it exists
    Options_Menu->addMenu(baud);

    Units_Menu = Submenu(this, "Units_Menu", tr("Units of measurement"));
    QMenu *speed = Submenu(this, "Velocity_Item", tr("Speed"));
    auto *speedGroup = new QActionGroup(this);
    ppKMH_Item = Item(this, "ppKMH_Item", tr("Km/h"));
    ppMPH_Item = Item(this, "ppMPH_Item", tr("MPH"));
    ppKnots_Item = Item(this, "ppKnots_Item", tr("knots"));
    const std::pair<QAction *, int> speeds[] = {
        {ppKMH_Item, SpeedKmh}, {ppMPH_Item, SpeedMph}, {ppKnots_Item, SpeedKnots}};
    for (auto [a, unit] : speeds) {
        a->setCheckable(true);
        a->setActionGroup(speedGroup);
        speed->addAction(a);
        connect(a, &QAction::triggered, this, [this, unit = unit] { SetSpeedUnitFromMenu(unit); });
    }
    QMenu *distance = Submenu(this, "Distance_Item", tr("Distance"));
    auto *distanceGroup = new QActionGroup(this);
    ppMetres_Item = Item(this, "ppMetres_Item", tr("Metres"));
    ppFeet_Item = Item(this, "ppFeet_Item", tr("Feet"));
    const std::pair<QAction *, int> distances[] = {{ppMetres_Item, DistanceMetres},
                                                   {ppFeet_Item, DistanceFeet}};
    for (auto [a, unit] : distances) {
        a->setCheckable(true);
        a->setActionGroup(distanceGroup);
        distance->addAction(a);
        connect(a, &QAction::triggered, this,
                [this, unit = unit] { SetDistanceUnitFromMenu(unit); });
    }
    Units_Menu->addMenu(speed);
    Units_Menu->addMenu(distance);
    Options_Menu->addMenu(Units_Menu);
    // The units follow the run as it is logged, so they stay put while the PC logs.
    connect(Options_Menu, &QMenu::aboutToShow, this,
            [this] { Units_Menu->setEnabled(!(Comms && Comms->LoggingOn)); });

    WideScreen_Item = Item(this, "WideScreen_Item", tr("WideScreen"));
    WideScreen_Item->setCheckable(true);
    connect(WideScreen_Item, &QAction::triggered, this, &TMain::WideScreen_ItemClick);
    Options_Menu->addAction(WideScreen_Item);
    QAction *autoSave = Item(this, "AutoSaveLayout_Option", tr("AutoSave"));
    autoSave->setCheckable(true);
    autoSave->setChecked(true);
    autoSave->setVisible(false);
    Options_Menu->addAction(autoSave);
    TelemetryMode_Item = Later(this, "TelemetryMode_Item", tr("Telemetry Mode"));
    TelemetryMode_Item->setCheckable(true);
    Options_Menu->addAction(TelemetryMode_Item);
    TBToolbar4->addAction(Options_Menu->menuAction());
    DropDown(TBToolbar4, Options_Menu->menuAction(), false);

    QMenu *config = Submenu(this, "Config_Item", tr("Config"));
    for (int mode : {ConfigLoad, ConfigSave}) {
        QAction *a = Later(this, mode == ConfigLoad ? "LoadConfig_Item" : "SaveConfig_Item",
                           mode == ConfigLoad ? tr("Load") : tr("Save"));
        connect(a, &QAction::triggered, this, [mode] {
            if (Config)
                Config->Run(mode);
        });
        config->addAction(a);
    }
    TBToolbar4->addAction(config->menuAction());
    DropDown(TBToolbar4, config->menuAction(), false);

    QMenu *help = Submenu(this, "Help_Item", tr("Help"));
    Manual_Item = Item(this, "Manual_Item", tr("Manual"));
    connect(Manual_Item, &QAction::triggered, this, &TMain::Manual_ItemClick);
    help->addAction(Manual_Item);
    connect(help, &QMenu::aboutToShow, this, &TMain::UpdateManualItem);
    QAction *about = Later(this, "About_Item", tr("About..."));
    connect(about, &QAction::triggered, this, [] {
        if (UtilityWindows)
            UtilityWindows->ShowAboutOnMainMonitor();
    });
    help->addAction(about);
    TBToolbar4->addAction(help->menuAction());
    DropDown(TBToolbar4, help->menuAction(), false);

    BetaRelease_Item = Later(this, "BetaRelease_Item", QString());
    BetaRelease_Item->setVisible(false);
    TBToolbar4->addAction(BetaRelease_Item);
    LargeButtons_Item = Later(this, "LargeButtons_Item", tr("Show Button Text"));
    LargeButtons_Item->setCheckable(true);
    LargeButtons_Item->setVisible(false);
    // The check shows the state before the click; the handler sets the opposite.
    connect(LargeButtons_Item, &QAction::triggered, this, [this] {
        LargeButtons_Item->setChecked(!LargeButtons_Item->isChecked());
        LargeButtons_ItemClick();
    });
    TBToolbar4->addAction(LargeButtons_Item);

    // ---- Main toolbar ----
    QMenu *load = Submenu(this, "Load_Menu", tr(" Load All "));
    Load_Item = load->menuAction();
    Load_Item->setObjectName(QStringLiteral("Load_Item"));
    Load_Item->setIcon(ToolbarIcon(s->standardIcon(QStyle::SP_DialogOpenButton), MainIconSize));
    Load_Item->setToolTip(FLayout.LoadHint);
    connect(Load_Item, &QAction::triggered, this, [this] { Load_ItemClick(1); });
    QAction *loadAll = Item(this, "TBItem1", tr("Load All"));
    loadAll->setToolTip(FLayout.LoadHint);
    // Also its shortcut: never a second load inside the event loop of one under way.
    connect(loadAll, &QAction::triggered, this, [this] {
        if (!OperationBusy)
            Load_ItemClick(1);
    });
    load->addAction(loadAll);
    QAction *notepad = Item(this, "ppNotepad_Item2", tr("Open In Notepad"));
    connect(notepad, &QAction::triggered, this, &TMain::ppNotepad_ItemClick);
    load->addAction(notepad);
    QAction *append = Item(this, "ppAppend_Item", tr("Append file to Main"));
    connect(append, &QAction::triggered, this, [this] { Load_ItemClick(0); });
    load->addAction(append);
    // Shown by the graph module; each loads into the slot it names.
    for (int t = 2; t <= 4; ++t) {
        QAction *a = Later(this, "LoadCompare_Item", tr("Load Compare File %1").arg(t - 1));
        a->setVisible(false);
        connect(a, &QAction::triggered, this, [this, t] { Load_ItemClick(t); });
        load->addAction(a);
    }
    QAction *circuit = Later(this, "LoadCircuitMap_Item", tr("Load Circuit Map"));
    circuit->setVisible(false);
    connect(circuit, &QAction::triggered, this, [this] { Load_ItemClick(5); });
    load->addAction(circuit);
    TBToolbar2->addAction(Load_Item);
    DropDown(TBToolbar2, Load_Item, true);

    QMenu *save = Submenu(this, "Save_Menu", tr("    Save    "));
    Save_Item = save->menuAction();
    Save_Item->setObjectName(QStringLiteral("Save_Item"));
    Save_Item->setIcon(ToolbarIcon(s->standardIcon(QStyle::SP_DialogSaveButton), MainIconSize));
    Save_Item->setToolTip(tr("Save file"));
    connect(Save_Item, &QAction::triggered, this, [this] { ppSave_Item2Click(1); });
    QAction *saveMain = Item(this, "ppSave_Item2", tr("Save"));
    connect(saveMain, &QAction::triggered, this, [this] {
        if (!OperationBusy)
            ppSave_Item2Click(1);
    });
    save->addAction(saveMain);
    for (int t = 2; t <= 4; ++t) {
        QAction *a = Later(this, "SaveCompare_Item", tr("Save Compare Run %1").arg(t - 1));
        a->setVisible(false);
        connect(a, &QAction::triggered, this, [this, t] { ppSave_Item2Click(t); });
        save->addAction(a);
    }
    TBToolbar2->addAction(Save_Item);
    DropDown(TBToolbar2, Save_Item, true);

    QAction *newWindow = Later(this, "NewWindow_Item", tr("New Window"));
    newWindow->setToolTip(tr("New Live Window"));
    newWindow->setIcon(ToolbarIcon(s->standardIcon(QStyle::SP_FileDialogNewFolder), MainIconSize));
    TBToolbar2->addAction(newWindow);
    QAction *graph = Later(this, "Graph_Item", tr("Graph"));
    connect(graph, &QAction::triggered, this, &TMain::Graph_ItemClick);
    graph->setToolTip(tr("Graph Module"));
    graph->setIcon(ToolbarIcon(s->standardIcon(QStyle::SP_FileDialogContentsView), MainIconSize));
    TBToolbar2->addAction(graph);
    QAction *repGen = Later(this, "ppRepGen_Item", tr("Report Generator"));
    connect(repGen, &QAction::triggered, this, &TMain::ppRepGen_ItemClick);
    repGen->setIcon(ToolbarIcon(s->standardIcon(QStyle::SP_FileDialogDetailedView), MainIconSize));
    TBToolbar2->addAction(repGen);

    Tools_Menu = Submenu(this, "Tools_Item", tr("Tools"));
    Tools_Menu->menuAction()->setIcon(
        ToolbarIcon(s->standardIcon(QStyle::SP_DesktopIcon), MainIconSize));
    QAction *arrange = Item(this, "ArrangeWindows_Item", tr("Arrange Windows"));
    connect(arrange, &QAction::triggered, this, [] { TArrangeWindows::Open(); });
    Tools_Menu->addAction(arrange);
    QMenu *bodyAngle = Submenu(this, "TBSubmenuItem3", tr("Body Angle Channel Creator"));
    QAction *bodyChannel = Later(this, "BodyChannel_Item", tr("Create Channels"));
    connect(bodyChannel, &QAction::triggered, this, &TMain::BodyChannel_ItemClick);
    bodyAngle->addAction(bodyChannel);
    AutoGenerateBodyAngleChannels =
        Item(this, "AutoGenerateBodyAngleChannels", tr("Run on file load"));
    AutoGenerateBodyAngleChannels->setCheckable(true);
    connect(AutoGenerateBodyAngleChannels, &QAction::triggered, this,
            &TMain::AutoGenerateBodyAngleChannelsClick);
    bodyAngle->addAction(AutoGenerateBodyAngleChannels);
    Tools_Menu->addMenu(bodyAngle);
    QAction *deviation = Later(this, "DeviationSetup_Item", tr("Centre line deviation set-up"));
    connect(deviation, &QAction::triggered, this, [] {
        if (CreateDeviationSetup && !DeviationSetup)
            DeviationSetup = CreateDeviationSetup(nullptr);
    });
    Tools_Menu->addAction(deviation);
    QAction *coldStart = Later(this, "rtColdStart_Item", tr("ColdStart"));
    connect(coldStart, &QAction::triggered, this, &TMain::rtColdStart_ItemClick);
    Tools_Menu->addAction(coldStart);
    QMenu *exportData = Submenu(this, "ExportData_Menu", tr("Export Data"));
    QAction *kml = Later(this, "KML_Export_Item", tr("To Google Earth "));
    connect(kml, &QAction::triggered, this, [this] { ExportCommand(0); });
    exportData->addAction(kml);
    QAction *autoRoute = Later(this, "ppExportAutoRoute_Item", tr("To Mapping Software"));
    connect(autoRoute, &QAction::triggered, this, [this] { ExportCommand(1); });
    exportData->addAction(autoRoute);
    QAction *corvane = Item(this, "CorvaneExport", tr("To Corvane"));
    connect(corvane, &QAction::triggered, this, &TMain::CorvaneExportClick);
    exportData->addAction(corvane);
    Tools_Menu->addMenu(exportData);
    // Formatting a memory card from here was a Windows-only service.
    QAction *format = Later(this, "Format_Item", tr("Format Compact Flash"));
    format->setVisible(false);
    Tools_Menu->addAction(format);
    QAction *import = Later(this, "Import_Item", tr("Import Data"));
    connect(import, &QAction::triggered, this, [this] { ExportCommand(2); });
    Tools_Menu->addAction(import);
    Tools_Menu->addAction(Later(this, "Internet_Item", tr("Internet Connection")));
    QAction *kalman = Later(this, "ppKalman_Item", tr("Kalman Filter"));
    connect(kalman, &QAction::triggered, this, &TMain::ppKalman_ItemClick);
    Tools_Menu->addAction(kalman);
    QAction *memStore = Later(this, "MemStore_Item", tr("Memory Stores"));
    connect(memStore, &QAction::triggered, this, [this] {
        if (ShowMemStore)
            ShowMemStore(this);
    });
    Tools_Menu->addAction(memStore);
    Tools_Menu->addAction(Later(this, "Notepad_Item", tr("Notepad")));
    Tools_Menu->addAction(Later(this, "PCFileManager_Item", tr("PC File Manager")));
    QAction *radius = Later(this, "RadiusOfTurn_Item", tr("Radius of Turn set-up"));
    connect(radius, &QAction::triggered, this, [this] {
        if (ShowRadiusOfTurn)
            ShowRadiusOfTurn(this);
    });
    Tools_Menu->addAction(radius);
    Tools_Menu->addAction(Later(this, "RealTimePlot", tr("Real Time Plot")));
    QMenu *realTime = Submenu(this, "TBSubmenuItem2", tr("Real Time Plot"));
    realTime->addAction(Later(this, "LapTiming_Item", tr("Lap Timing")));
    QMenu *splits = Submenu(this, "TBSubmenuItem1", tr("Start / Finish && Splits"));
    splits->addAction(Later(this, "LoadSplits_Item", tr("Load")));
    splits->addAction(Later(this, "SaveSplits_Item", tr("Save")));
    splits->addAction(Later(this, "ClearSplits_Item", tr("Clear")));
    realTime->addMenu(splits);
    realTime->menuAction()->setVisible(false);
    Tools_Menu->addMenu(realTime);
    TBToolbar2->addAction(Tools_Menu->menuAction());
    DropDown(TBToolbar2, Tools_Menu->menuAction(), false);

    QAction *spacer = Later(this, "TBItem_Spacer", QStringLiteral("    "));
    TBToolbar2->addAction(spacer);
    QAction *setup = Later(this, "DAXOSetup_Item", FLayout.SetupCaption);
    connect(setup, &QAction::triggered, this, &TMain::DAXOSetup_ItemClick);
    setup->setIcon(ToolbarIcon(s->standardIcon(QStyle::SP_ComputerIcon), MainIconSize));
    TBToolbar2->addAction(setup);
    QAction *terminal = Later(this, "Terminal_Item", tr("Terminal"));
    terminal->setIcon(ToolbarIcon(s->standardIcon(QStyle::SP_MessageBoxInformation), MainIconSize));
    TBToolbar2->addAction(terminal);

    // Standard shortcuts where a command has one (no function key of the program among them),
    // and access keys for every toolbar and menu.
    loadAll->setShortcut(QKeySequence::Open);
    saveMain->setShortcut(QKeySequence::Save);
    Manual_Item->setShortcut(QKeySequence::HelpContents);
    addActions({loadAll, saveMain, Manual_Item});
    // The main commands choose first.
    AccessKeys::ManageToolBars({TBToolbar2, TBToolbar1, TBToolbar4, TBToolbar3});
    for (QMenu *menu : findChildren<QMenu *>())
        AccessKeys::ManageMenu(menu);

    LinkNavigatorMenu(nullptr);
}

void TMain::ReserveSourceStripWidths()
{
    // The source strip has a fixed width. A caption that grows after layout (another
    // language, the live source's name) would push the source button into the toolbar's
    // overflow menu, so the button and its label get the room of their widest caption in any
    // language from the start.
    QStringList buttonCaptions{QStringLiteral("DAxo"), QStringLiteral("QBox")};
    QStringList labelCaptions;
    for (int language = LanguageEnglish; language <= LanguageItalian; ++language) {
        buttonCaptions << Tr("TMain", "IDS_FILE", language);
        labelCaptions << Tr("TMain", "IDS_SOURCELABEL", language);
    }
    auto widest = [](const QFontMetrics &metrics, const QStringList &texts) {
        int w = 0;
        for (const QString &t : texts)
            w = std::max(w, metrics.horizontalAdvance(t));
        return w;
    };
    Label1->setMinimumWidth(widest(Label1->fontMetrics(), labelCaptions));
    if (QWidget *button = TBToolbar1->widgetForAction(Source_Item)) {
        const QFontMetrics metrics(button->font());
        const int icon = TBToolbar1->iconSize().width();
        const int content = std::max(icon, metrics.horizontalAdvance(Source_Item->iconText()));
        const int frame = button->sizeHint().width() - content;
        button->setMinimumWidth(frame + std::max(icon, widest(metrics, buttonCaptions)));
    }
}

void TMain::RetranslateItems()
{
    // With the button text hidden the main toolbar keeps its empty captions.
    const bool textHidden =
        LargeButtons() && GlobalVariables && !GlobalVariables->Options.LargeButtons;
    for (QAction *a : findChildren<QAction *>()) {
        if (a->objectName().isEmpty() || (textHidden && TBToolbar2->actions().contains(a)))
            continue;
        if (const auto caption = MainItemCaption(a->objectName()))
            a->setText(*caption);
    }
    if (const auto title = MainItemCaption(GroupBox1->objectName()))
        GroupBox1->setTitle(*title);
    Label1->setText(MainText("IDS_SOURCELABEL"));
    // The edition's captions stand over the translated ones.
    for (const auto &[name, caption] : FLayout.Captions) {
        for (QAction *a : findChildren<QAction *>(name))
            a->setText(caption);
    }
}

void TMain::ApplyEditionLayout()
{
    Panel2->setFixedWidth(GroupBox1->width() + 5);
    for (const QString &name : FLayout.HiddenItems) {
        for (QObject *o : findChildren<QObject *>(name)) {
            if (auto *a = qobject_cast<QAction *>(o))
                a->setVisible(false);
            else if (auto *w = qobject_cast<QWidget *>(o))
                w->setVisible(false);
        }
    }
    for (const auto &[name, caption] : FLayout.Captions) {
        for (QObject *o : findChildren<QObject *>(name)) {
            if (auto *a = qobject_cast<QAction *>(o))
                a->setText(caption);
            else if (auto *l = qobject_cast<QLabel *>(o))
                l->setText(caption);
        }
    }
    Tarvik_Panel->show();
    const bool tarvik = FLayout.PanelPicture == QLatin1String("tarvik");
    Image1->setVisible(tarvik);
    Veloran_Image->setVisible(!tarvik);
    if (Image1->pixmap().isNull() && tarvik)
        Image1->setPixmap(LoadPicture(QStringLiteral("panel_tarvik")));
    if (Veloran_Image->pixmap().isNull() && !tarvik)
        Veloran_Image->setPixmap(LoadPicture(QStringLiteral("panel_veloran")));
    Load_Item->setToolTip(FLayout.LoadHint);

    // The graph keeps its colours as 0x00BBGGRR.
    auto bgr = [](quint32 rgb) {
        return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
    };
    if (FLayout.HasSectorColours) {
        for (int i = 0; i < SectorCount; ++i) {
            SectorTable[size_t(i)].StartColour = bgr(FLayout.SectorColours[size_t(i)].first);
            SectorTable[size_t(i)].EndColour = bgr(FLayout.SectorColours[size_t(i)].second);
        }
    }
}
