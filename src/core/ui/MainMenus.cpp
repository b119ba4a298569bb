// The main window's toolbars and menus, and the trimmed layout of editions 1 and 2.
//
// Every item exists in every edition (the edition layout hides some by name). Items whose
// feature belongs to a subsystem that is not part of the program yet are created disabled and
// stay so; none of them opens a stand-in.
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
#include "seams/Services.h"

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

#include <QLayout>

namespace
{
// The main window's own items take their caption from table "TMain.Items" by object name, so
// the interface language reaches every one of them; a numbered item fills the number into it.
constexpr const char *CaptionNumber = "captionNumber";

QString TableCaption(const QAction *a)
{
    QString caption = MainItemCaption(a->objectName()).value_or(QString());
    const QVariant number = a->property(CaptionNumber);
    return number.isValid() ? caption.arg(number.toInt()) : caption;
}

QAction *Item(QWidget *owner, const char *name, const QString &caption)
{
    auto *a = new QAction(caption, owner);
    a->setObjectName(QLatin1String(name));
    return a;
}

QAction *Item(QWidget *owner, const char *name, int number = 0)
{
    QAction *a = Item(owner, name, QString());
    if (number > 0)
        a->setProperty(CaptionNumber, number);
    a->setText(TableCaption(a));
    return a;
}

// A feature of a subsystem that is not in the program yet.
QAction *Later(QAction *a)
{
    a->setEnabled(false);
    return a;
}

QAction *Later(QWidget *owner, const char *name, const QString &caption)
{
    return Later(Item(owner, name, caption));
}

QAction *Later(QWidget *owner, const char *name, int number = 0)
{
    return Later(Item(owner, name, number));
}

// `actionName` when the menu's button is named apart from the menu.
QMenu *Submenu(QWidget *owner, const char *name, const char *actionName = nullptr)
{
    auto *m = new QMenu(owner);
    m->setObjectName(QLatin1String(name));
    m->menuAction()->setObjectName(QLatin1String(actionName ? actionName : name));
    m->setTitle(TableCaption(m->menuAction()));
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
    Source_Item->setIcon(StandardToolbarIcon(*s, QStyle::SP_DirOpenIcon, SourceIconSize));
    Source_Item->setEnabled(FLayout.SourceSwitch && HasLiveLink());
    connect(Source_Item, &QAction::triggered, this, [this] { Source_ItemClick(Source_Item); });
    TBToolbar1->addAction(Source_Item);
    TBToolbar1->addSeparator()->setObjectName(QStringLiteral("TBItem7"));
    ReserveSourceStripWidths();

    // ---- Top toolbar ----
    QAction *summary = Later(this, "Summary_Item");
    connect(summary, &QAction::triggered, this, &TMain::Summary_ItemClick);
    TBToolbar4->addAction(summary);

    Options_Menu = Submenu(this, "Options_Menu");
    QMenu *baud = Submenu(this, "BaudRate_Menu");
    auto *baudGroup = new QActionGroup(this);
    int tag = 0;
    // The device link's port form makes them set the port's rate; the terminal shows them.
    for (const char *rate : {"115200", "57600", "38400", "19200", "9600", "4800", "2400"}) {
        QAction *a = Item(this, "BaudRate_Item", QLatin1String(rate));
        a->setData(QByteArray(rate).toInt());
        a->setCheckable(true);
        a->setChecked(tag++ == 0);
        a->setActionGroup(baudGroup);
        baud->addAction(a);
    }
    baud->menuAction()->setVisible(false); // the COM Port submenu takes it in when it exists
    Options_Menu->addMenu(baud);

    Units_Menu = Submenu(this, "Units_Menu");
    QMenu *speed = Submenu(this, "Velocity_Item");
    auto *speedGroup = new QActionGroup(this);
    ppKMH_Item = Item(this, "ppKMH_Item");
    ppMPH_Item = Item(this, "ppMPH_Item");
    ppKnots_Item = Item(this, "ppKnots_Item");
    const std::pair<QAction *, int> speeds[] = {
        {ppKMH_Item, SpeedKmh}, {ppMPH_Item, SpeedMph}, {ppKnots_Item, SpeedKnots}};
    for (auto [a, unit] : speeds) {
        a->setCheckable(true);
        a->setActionGroup(speedGroup);
        speed->addAction(a);
        connect(a, &QAction::triggered, this, [this, unit = unit] { SetSpeedUnitFromMenu(unit); });
    }
    QMenu *distance = Submenu(this, "Distance_Item");
    auto *distanceGroup = new QActionGroup(this);
    ppMetres_Item = Item(this, "ppMetres_Item");
    ppFeet_Item = Item(this, "ppFeet_Item");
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

    WideScreen_Item = Item(this, "WideScreen_Item");
    WideScreen_Item->setCheckable(true);
    connect(WideScreen_Item, &QAction::triggered, this, &TMain::WideScreen_ItemClick);
    Options_Menu->addAction(WideScreen_Item);
    QAction *autoSave = Item(this, "AutoSaveLayout_Option");
    autoSave->setCheckable(true);
    autoSave->setChecked(true);
    autoSave->setVisible(false);
    connect(autoSave, &QAction::toggled, this,
            [this](bool on) { FServices.Config.AutoSaveDesktop = on; });
    Options_Menu->addAction(autoSave);
    TelemetryMode_Item = Later(this, "TelemetryMode_Item");
    TelemetryMode_Item->setCheckable(true);
    connect(TelemetryMode_Item, &QAction::triggered, this, &TMain::TelemetryMode_ItemClick);
    Options_Menu->addAction(TelemetryMode_Item);
    TBToolbar4->addAction(Options_Menu->menuAction());
    DropDown(TBToolbar4, Options_Menu->menuAction(), false);

    QMenu *config = Submenu(this, "Config_Item");
    for (int mode : {ConfigLoad, ConfigSave}) {
        QAction *a = Later(this, mode == ConfigLoad ? "LoadConfig_Item" : "SaveConfig_Item");
        connect(a, &QAction::triggered, this, [this, mode] {
            if (FServices.Config.Files)
                FServices.Config.Files->Run(mode);
        });
        config->addAction(a);
    }
    TBToolbar4->addAction(config->menuAction());
    DropDown(TBToolbar4, config->menuAction(), false);

    QMenu *help = Submenu(this, "Help_Item");
    Manual_Item = Item(this, "Manual_Item");
    connect(Manual_Item, &QAction::triggered, this, &TMain::Manual_ItemClick);
    help->addAction(Manual_Item);
    connect(help, &QMenu::aboutToShow, this, &TMain::UpdateManualItem);
    QAction *about = Later(this, "About_Item");
    connect(about, &QAction::triggered, this, [this] {
        if (FServices.Config.UtilityWindows)
            FServices.Config.UtilityWindows->ShowAboutOnMainMonitor();
    });
    help->addAction(about);
    TBToolbar4->addAction(help->menuAction());
    DropDown(TBToolbar4, help->menuAction(), false);

    BetaRelease_Item = Later(this, "BetaRelease_Item", QString());
    BetaRelease_Item->setVisible(false);
    TBToolbar4->addAction(BetaRelease_Item);
    LargeButtons_Item = Later(this, "LargeButtons_Item", MainText("IDS_SHOWBUTTONTEXT"));
    LargeButtons_Item->setCheckable(true);
    LargeButtons_Item->setVisible(false);
    // The check shows the state before the click; the handler sets the opposite.
    connect(LargeButtons_Item, &QAction::triggered, this, [this] {
        LargeButtons_Item->setChecked(!LargeButtons_Item->isChecked());
        LargeButtons_ItemClick();
    });
    TBToolbar4->addAction(LargeButtons_Item);

    // ---- Main toolbar ----
    QMenu *load = Submenu(this, "Load_Menu", "Load_Item");
    Load_Item = load->menuAction();
    Load_Item->setIcon(StandardToolbarIcon(*s, QStyle::SP_DialogOpenButton, MainIconSize));
    Load_Item->setToolTip(MainText(FLayout.LoadHint));
    connect(Load_Item, &QAction::triggered, this, [this] { Load_ItemClick(1); });
    QAction *loadAll = Item(this, "TBItem1");
    loadAll->setToolTip(MainText(FLayout.LoadHint));
    // Also its shortcut: never a second load inside the event loop of one under way.
    connect(loadAll, &QAction::triggered, this, [this] {
        if (!OperationBusy)
            Load_ItemClick(1);
    });
    load->addAction(loadAll);
    QAction *notepad = Item(this, "ppNotepad_Item2");
    connect(notepad, &QAction::triggered, this, &TMain::ppNotepad_ItemClick);
    load->addAction(notepad);
    QAction *append = Item(this, "ppAppend_Item");
    connect(append, &QAction::triggered, this, [this] { Load_ItemClick(0); });
    load->addAction(append);
    // Shown by the graph module; each loads into the slot it names.
    for (int t = 2; t <= 4; ++t) {
        QAction *a = Later(this, "LoadCompare_Item", t - 1);
        a->setVisible(false);
        connect(a, &QAction::triggered, this, [this, t] { Load_ItemClick(t); });
        load->addAction(a);
    }
    QAction *circuit = Later(this, "LoadCircuitMap_Item");
    circuit->setVisible(false);
    connect(circuit, &QAction::triggered, this, [this] { Load_ItemClick(5); });
    load->addAction(circuit);
    TBToolbar2->addAction(Load_Item);
    DropDown(TBToolbar2, Load_Item, true);

    QMenu *save = Submenu(this, "Save_Menu", "Save_Item");
    Save_Item = save->menuAction();
    Save_Item->setIcon(StandardToolbarIcon(*s, QStyle::SP_DialogSaveButton, MainIconSize));
    connect(Save_Item, &QAction::triggered, this, [this] { ppSave_Item2Click(1); });
    QAction *saveMain = Item(this, "ppSave_Item2");
    connect(saveMain, &QAction::triggered, this, [this] {
        if (!OperationBusy)
            ppSave_Item2Click(1);
    });
    save->addAction(saveMain);
    for (int t = 2; t <= 4; ++t) {
        QAction *a = Later(this, "SaveCompare_Item", t - 1);
        a->setVisible(false);
        connect(a, &QAction::triggered, this, [this, t] { ppSave_Item2Click(t); });
        save->addAction(a);
    }
    TBToolbar2->addAction(Save_Item);
    DropDown(TBToolbar2, Save_Item, true);

    QAction *newWindow = Later(this, "NewWindow_Item");
    connect(newWindow, &QAction::triggered, this, [this] {
        if (FServices.Live.Windows)
            FServices.Live.Windows->NewSpeedWindow();
    });
    newWindow->setIcon(StandardToolbarIcon(*s, QStyle::SP_FileDialogNewFolder, MainIconSize));
    TBToolbar2->addAction(newWindow);
    QAction *graph = Later(this, "Graph_Item");
    connect(graph, &QAction::triggered, this, &TMain::Graph_ItemClick);
    graph->setIcon(StandardToolbarIcon(*s, QStyle::SP_FileDialogContentsView, MainIconSize));
    TBToolbar2->addAction(graph);
    QAction *repGen = Later(this, "ppRepGen_Item");
    connect(repGen, &QAction::triggered, this, &TMain::ppRepGen_ItemClick);
    repGen->setIcon(StandardToolbarIcon(*s, QStyle::SP_FileDialogDetailedView, MainIconSize));
    TBToolbar2->addAction(repGen);

    Tools_Menu = Submenu(this, "Tools_Item");
    Tools_Menu->menuAction()->setIcon(
        StandardToolbarIcon(*s, QStyle::SP_DesktopIcon, MainIconSize));
    QAction *arrange = Item(this, "ArrangeWindows_Item");
    connect(arrange, &QAction::triggered, this, [this] { TArrangeWindows::Open(*this); });
    Tools_Menu->addAction(arrange);
    QMenu *bodyAngle = Submenu(this, "TBSubmenuItem3");
    QAction *bodyChannel = Later(this, "BodyChannel_Item");
    connect(bodyChannel, &QAction::triggered, this, &TMain::BodyChannel_ItemClick);
    bodyAngle->addAction(bodyChannel);
    AutoGenerateBodyAngleChannels = Item(this, "AutoGenerateBodyAngleChannels");
    AutoGenerateBodyAngleChannels->setCheckable(true);
    connect(AutoGenerateBodyAngleChannels, &QAction::triggered, this,
            &TMain::AutoGenerateBodyAngleChannelsClick);
    bodyAngle->addAction(AutoGenerateBodyAngleChannels);
    Tools_Menu->addMenu(bodyAngle);
    QAction *deviation = Later(this, "DeviationSetup_Item");
    connect(deviation, &QAction::triggered, this, [this] {
        TGraphSeams &graph = FServices.Graph;
        if (graph.CreateDeviationSetup && !graph.DeviationSetup)
            graph.CreateDeviationSetup(nullptr);
    });
    Tools_Menu->addAction(deviation);
    // The device link puts its cold-start command here.
    QMenu *exportData = Submenu(this, "ExportData_Menu");
    QAction *kml = Later(this, "KML_Export_Item");
    connect(kml, &QAction::triggered, this, [this] { ExportCommand(0); });
    exportData->addAction(kml);
    QAction *autoRoute = Later(this, "ppExportAutoRoute_Item");
    connect(autoRoute, &QAction::triggered, this, [this] { ExportCommand(1); });
    exportData->addAction(autoRoute);
    // The file routines add their video-analysis export here.
    Tools_Menu->addMenu(exportData);
    // The card formatter adds its own command here, before Import_Item, when its option is set.
    QAction *import = Later(this, "Import_Item");
    connect(import, &QAction::triggered, this, [this] { ExportCommand(2); });
    Tools_Menu->addAction(import);
    QAction *internet = Later(this, "Internet_Item");
    internet->setCheckable(true);
    connect(internet, &QAction::triggered, this, &TMain::Internet_ItemClick);
    Tools_Menu->addAction(internet);
    QAction *kalman = Later(this, "ppKalman_Item");
    connect(kalman, &QAction::triggered, this, &TMain::ppKalman_ItemClick);
    Tools_Menu->addAction(kalman);
    QAction *memStore = Later(this, "MemStore_Item");
    connect(memStore, &QAction::triggered, this, [this] {
        if (FServices.Report.ShowMemStore)
            FServices.Report.ShowMemStore(this);
    });
    Tools_Menu->addAction(memStore);
    QAction *notepadItem = Item(this, "Notepad_Item");
    connect(notepadItem, &QAction::triggered, this, &TMain::Notepad_ItemClick);
    Tools_Menu->addAction(notepadItem);
    QAction *fileManager = Later(this, "PCFileManager_Item");
    connect(fileManager, &QAction::triggered, this, &TMain::PCFileManager_ItemClick);
    Tools_Menu->addAction(fileManager);
    QAction *radius = Later(this, "RadiusOfTurn_Item");
    connect(radius, &QAction::triggered, this, [this] {
        if (FServices.Graph.ShowRadiusOfTurn)
            FServices.Graph.ShowRadiusOfTurn(this);
    });
    Tools_Menu->addAction(radius);
    // Lap timing adds "RealTimePlot" here and "LapTiming_Item" to the hidden submenu when it
    // is installed.
    QMenu *realTime = Submenu(this, "TBSubmenuItem2");
    QMenu *splits = Submenu(this, "TBSubmenuItem1");
    splits->addAction(Later(this, "LoadSplits_Item"));
    splits->addAction(Later(this, "SaveSplits_Item"));
    splits->addAction(Later(this, "ClearSplits_Item"));
    realTime->addMenu(splits);
    realTime->menuAction()->setVisible(false);
    Tools_Menu->addMenu(realTime);
    TBToolbar2->addAction(Tools_Menu->menuAction());
    DropDown(TBToolbar2, Tools_Menu->menuAction(), false);

    QAction *spacer = Later(this, "TBItem_Spacer", QStringLiteral("    "));
    TBToolbar2->addAction(spacer);
    QAction *setup = Later(this, "DAXOSetup_Item", MainText(FLayout.SetupCaption));
    connect(setup, &QAction::triggered, this, &TMain::DAXOSetup_ItemClick);
    setup->setIcon(StandardToolbarIcon(*s, QStyle::SP_ComputerIcon, MainIconSize));
    TBToolbar2->addAction(setup);
    QAction *terminal = Later(this, "Terminal_Item");
    connect(terminal, &QAction::triggered, this, &TMain::Terminal_ItemClick);
    terminal->setIcon(StandardToolbarIcon(*s, QStyle::SP_MessageBoxInformation, MainIconSize));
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
        if (MainItemCaption(a->objectName()))
            a->setText(TableCaption(a));
    }
    const std::pair<const char *, const char *> hints[] = {{"Save_Item", "IDS_SAVEHINT"},
                                                           {"NewWindow_Item", "IDS_NEWWINDOWHINT"},
                                                           {"Graph_Item", "IDS_GRAPHHINT"}};
    for (const auto &[name, hint] : hints) {
        if (QAction *a = findChild<QAction *>(QLatin1String(name)))
            a->setToolTip(MainText(hint));
    }
    FCommands.Retranslate();
    if (const auto title = MainItemCaption(GroupBox1->objectName()))
        GroupBox1->setTitle(*title);
    Label1->setText(MainText("IDS_SOURCELABEL"));
    ApplyEditionCaptions();
}

void TMain::ApplyEditionCaptions()
{
    // The edition's captions stand over the form's; its fixed English ones come last.
    auto caption = [this](const QString &name, const QString &text) {
        for (QObject *o : findChildren<QObject *>(name)) {
            if (auto *a = qobject_cast<QAction *>(o))
                a->setText(text);
            else if (auto *l = qobject_cast<QLabel *>(o))
                l->setText(text);
        }
    };
    for (const auto &[name, id] : FLayout.TextCaptions)
        caption(name, MainText(id));
    for (const auto &[name, text] : FLayout.Captions)
        caption(name, text);
    const QString hint = MainText(FLayout.LoadHint);
    Load_Item->setToolTip(hint);
    if (QAction *loadAll = findChild<QAction *>(QStringLiteral("TBItem1")))
        loadAll->setToolTip(hint);
}

void TMain::ApplyEditionLayout()
{
    // The group box's width as the full layout gives it beside the source button (its own
    // width is not laid out yet here): the file name and run time keep their room.
    const int groupWidth = Panel2->width() - TBToolbar1->sizeHint().width() -
                           Panel2->layout()->spacing() - 4;
    Panel2->setFixedWidth(std::max(groupWidth, GroupBox1->minimumSizeHint().width()) + 5);
    for (const QString &name : FLayout.HiddenItems) {
        for (QObject *o : findChildren<QObject *>(name)) {
            if (auto *a = qobject_cast<QAction *>(o))
                a->setVisible(false);
            else if (auto *w = qobject_cast<QWidget *>(o))
                w->setVisible(false);
        }
    }
    ApplyEditionCaptions();
    // Styled only where it shows: the first style sheet makes the start build the style-sheet
    // machinery, which the other editions' first frame does without.
    if (Tarvik_Panel->styleSheet().isEmpty())
        Tarvik_Panel->setStyleSheet(QStringLiteral("#Tarvik_Panel { background: white; }"));
    Tarvik_Panel->show();
    const bool tarvik = FLayout.PanelPicture == QLatin1String("tarvik");
    Image1->setVisible(tarvik);
    Veloran_Image->setVisible(!tarvik);
    if (Image1->pixmap().isNull() && tarvik)
        Image1->setPixmap(LoadPicture(QStringLiteral("panel_tarvik")));
    if (Veloran_Image->pixmap().isNull() && !tarvik)
        Veloran_Image->setPixmap(LoadPicture(QStringLiteral("panel_veloran")));

    // The graph keeps its colours as 0x00BBGGRR.
    auto bgr = [](quint32 rgb) {
        return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
    };
    if (FLayout.HasSectorColours && GlobalVariables) {
        for (int i = 0; i < SectorCount; ++i) {
            TSector &sector = GlobalVariables->SectorTable[size_t(i)];
            sector.StartColour = bgr(FLayout.SectorColours[size_t(i)].first);
            sector.EndColour = bgr(FLayout.SectorColours[size_t(i)].second);
        }
    }
}
