/*
 * A floating tool window that shows one live channel, chosen by its code in FTag. NewSample, or
 * RepGenValues for result columns, fetches a value for the code. HandleValue smooths it through
 * Behaviour, the subclass's ShowValue draws it and returns the value to test, and RunAlert beeps
 * or flashes. Each setting changed from the menus is written both to Behaviour and to the record
 * the registry keeps for the window, and every move or resize stores the geometry, so a saved
 * desktop restores the window. BuildMenus is called last by the subclass constructors shown, once
 * their display widget exists, because it reaches their AddSetupItems and CompactSetup.
 */
#include "live/ui/LiveWindow.h"

#include "core/model/GlobalVariables.h"
#include "core/model/UnitsOfMeasurement.h"
#include "link/LiveValues.h"
#include "live/LiveChannels.h"
#include "live/LiveDisplays.h"
#include "live/ui/DAXODataMenu.h"
#include "live/ui/LiveWindowTexts.h"
#include "platform/NumberFormat.h"
#include "platform/widgets/Shell.h"
#include "seams/Services.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QInputDialog>
#include <QMenu>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTimer>

namespace
{
// Items keep the identifier of their text, so a new language finds them all.
constexpr const char *TextIdProperty = "daxoTextId";

// "Display Type" items: the menu's tag and the display type it opens.
struct TTypeItem {
    uint8_t Type;
    const char *TextId;
};
// This order gives both the Display Type menu and TypeName's lookup. BuildMenus leaves the
// window's own type out of that menu.
constexpr TTypeItem kTypeItems[] = {
    {DisplayNumerical, "IDS_NUMERICAL"}, {DisplayLineGraph, "IDS_GRAPH"},
    {DisplayLevelBar, "IDS_LEVELBAR"},   {DisplayMeter, "IDS_METER"},
    {DisplayCompass, "IDS_COMPASS"},     {DisplayText, "IDS_TEXT"},
};
} // namespace

void SetTextId(QAction *action, const char *textId)
{
    // Stored as a QByteArray property that Retranslate reads back to relabel the action.
    action->setProperty(TextIdProperty, QByteArray(textId));
}

// Qt::Tool makes this a tool window. With WA_DeleteOnClose every close() also destroys it, so the
// destructor runs on each close, including one from Ctrl+F4.
TLiveWindow::TLiveWindow(TDAXODataMenu &registry, uint8_t displayType, QWidget *parent)
    : QWidget(parent, Qt::Tool), FRegistry(registry), FDisplayType(displayType)
{
    setAttribute(Qt::WA_DeleteOnClose);
    auto *close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
}

TLiveWindow::~TLiveWindow()
{
    // The registry is told first, so it stops handing out this window. The shell relinks its
    // navigator to the active window unless the registry is closing every window.
    FRegistry.WindowGone(this);
    TShell *shell = FRegistry.Shell();
    if (shell && !FRegistry.ClosingAll())
        shell->LinkActiveWindowNavigator();
}

QString TLiveWindow::TypeName() const
{
    for (const TTypeItem &t : kTypeItems)
        if (t.Type == FDisplayType)
            return LiveText(t.TextId);
    // A type missing from the table gives an empty name.
    return QString();
}

void TLiveWindow::SetCaption(const QString &caption)
{
    FCaption = caption;
    // FCaption holds the caption without the warning sign, so Flash can add or drop the sign; a
    // flashing "Speed" window is titled "⚠ Speed".
    setWindowTitle(FFlashOn ? QStringLiteral("\u26A0 ") + caption : caption);
    UpdateCaptionItem();
}

void TLiveWindow::UpdateCaptionItem()
{
    // The navigator's disabled first item reads, for example, "Speed - " followed by the type
    // name. Before BuildMenus the item does not exist and nothing is set.
    if (Caption_Item)
        Caption_Item->setText(FCaption + QStringLiteral(" - ") + TypeName());
}

bool TLiveWindow::ChannelLost() const
{
    // Only the re-binding leaves this code without a caption; a window the user set to the CRC
    // errors carries their caption.
    return FTag == ChannelLostCode && FCaption.isEmpty();
}

TDAXOLiveData *TLiveWindow::Record() const
{
    // The record is looked up in the registry on each call and may be null, so every writer checks
    // it.
    return FRegistry.RecordOf(this);
}

// The second parameter is unused here. The menu tick is set only once BuildMenus has created the
// item.
void TLiveWindow::ApplyRecord(const TDAXOLiveData &record, bool)
{
    Behaviour.SetSmoothLevel(record.SmoothLevel);
    Behaviour.OnlyWhenMoving = record.OnlyWhenMoving != 0;
    Behaviour.LoadAlertSettings(record);
    if (OnlyWhenMoving_Item)
        OnlyWhenMoving_Item->setChecked(Behaviour.OnlyWhenMoving);
}

void TLiveWindow::LoadAlertSettings()
{
    // The meter and level bar override this to recompute their zones first and then call it.
    if (const TDAXOLiveData *r = Record())
        Behaviour.LoadAlertSettings(*r);
}

void TLiveWindow::UnitsChanged(const TUnitsOfMeasurement &from, const TUnitsOfMeasurement &to)
{
    // The smoothing sum is a multiple of the value last shown: left in the old unit, the next
    // values shown would be a blend of both units for as long as the average takes to settle.
    Behaviour.SmoothSum = ConvertHeldValue(LiveChannelUnit(FTag), Behaviour.SmoothSum, from, to);
    // After the conversion, the alert settings are read from the record again.
    LoadAlertSettings();
}

// ---- Values ------------------------------------------------------------------------------

bool TLiveWindow::GateClosed() const
{
    // The gate stays open unless only-when-moving is on and both Comms and GlobalVariables exist.
    if (!Behaviour.OnlyWhenMoving || !Comms || !GlobalVariables)
        return false;
    return Behaviour.Gated(Comms->SpeedKnots, GlobalVariables->Constants.MovingSpeedThreshold);
}

void TLiveWindow::RunAlert(double alertValue)
{
    // Without GlobalVariables the log rate falls back to 20. The registry's AlertOverride, when
    // set, replaces the global AlertOutput.
    const double rate = GlobalVariables ? GlobalVariables->DAXOType.LogRate : 20.0;
    TAlertOutput &out = FRegistry.AlertOverride ? *FRegistry.AlertOverride : *AlertOutput;
    Behaviour.BeepAndFlash(Behaviour.AlertTest(alertValue), rate, out);
}

void TLiveWindow::HandleValue(double x)
{
    // A sample without a value changes nothing in the window, as for a channel the stream does
    // not carry: the last value stays shown and the alert neither starts nor stops on it.
    if (const std::optional<double> y = Behaviour.Smooth(x, SmoothingPeriod(FTag)))
        RunAlert(ShowValue(*y, x));
}

void TLiveWindow::NewSample()
{
    // Result column codes are served by RepGenValues instead. A lost channel, missing comms or a
    // closed gate skips the sample completely.
    if (IsResultColumnCode(FTag) || ChannelLost() || !Comms || !GlobalVariables || GateClosed())
        return;
    const std::optional<double> x =
        LiveChannelValue(FTag, *Comms, *GlobalVariables, FRegistry.Services().Report.RepGen);
    // A channel that yields no value this time leaves the window as it was.
    if (x)
        HandleValue(*x);
}

void TLiveWindow::RepGenValues()
{
    // Codes are a column index plus 200, so code 203 reads result column 3. Without a RepGen
    // service nothing happens.
    if (!IsResultColumnCode(FTag) || GateClosed())
        return;
    const TRepGenService *repGen = FRegistry.Services().Report.RepGen;
    if (repGen)
        HandleValue(repGen->ResultColumnValue(FTag - 200));
}

void TLiveWindow::NoComms()
{
    // Only the display is cleared; unlike ChannelsChanged, the smoothing sum is kept.
    ClearDisplay();
}

void TLiveWindow::ChannelsChanged(int)
{
    // The argument is unused. The smoothing sum is zeroed so values from the old channel are not
    // averaged into the new one.
    ClearDisplay();
    FRegistry.ResolveCANChannel(this);
    Behaviour.SmoothSum = 0;
    UpdateCaptionItem();
}

void TLiveWindow::RepColumnMoved(qintptr wParam, qintptr lParam)
{
    // Whatever kind the window is now, it shows a column, not a place in the grid: left on the
    // old code it would show the neighbour's numbers under this column's header.
    if (!IsResultColumnCode(FTag) || FTag != wParam + 200)
        return;
    // wParam is the column's old index and lParam its new one, or -1 when the column is gone. For
    // example, tag 205 with wParam 5 and lParam 2 becomes tag 202.
    if (lParam == -1) {
        close();
        return;
    }
    SetTag(int(lParam) + 200);
    // A desktop saved now must bring the window back on the column it shows.
    if (TDAXOLiveData *r = Record())
        r->Channel = FTag;
}

void TLiveWindow::LinkToolbar()
{
    if (TShell *shell = FRegistry.Shell())
        shell->LinkLargeButtons(Navigator_Menu, LargeButtonKind());
    if (isVisible() && isEnabled()) {
        activateWindow();
        setFocus();
    }
}

// ---- Alert output ------------------------------------------------------------------------

void TLiveWindow::Beep()
{
    // Sounds the platform's standard beep.
    QApplication::beep();
}

void TLiveWindow::Flash(bool on)
{
    // Repeated calls with the same state do nothing, so a steady alert does not rebuild the title
    // on every sample. The application alert fires only when flashing starts.
    if (on == FFlashOn)
        return;
    FFlashOn = on;
    SetCaption(FCaption);
    if (on)
        QApplication::alert(this);
}

// ---- Commands ----------------------------------------------------------------------------

void TLiveWindow::SetOnlyWhenMoving(bool on)
{
    // Behaviour, the menu tick and the record are kept in step; the record stores the state as 1
    // or 0.
    Behaviour.OnlyWhenMoving = on;
    if (OnlyWhenMoving_Item)
        OnlyWhenMoving_Item->setChecked(on);
    if (TDAXOLiveData *r = Record())
        r->OnlyWhenMoving = on ? 1 : 0;
}

bool TLiveWindow::SetSmoothLevelText(const QString &text)
{
    const std::optional<int> level = ParseInt(QStringView(text));
    // Non-numbers and negative levels are refused. No upper bound is checked here.
    if (!level || *level < 0)
        return false;
    Behaviour.SetSmoothLevel(*level);
    if (TDAXOLiveData *r = Record())
        r->SmoothLevel = *level;
    return true;
}

void TLiveWindow::SwitchDisplayType(uint8_t displayType)
{
    const int index = FRegistry.IndexOf(this);
    // A negative index means the registry does not hold this window. The window closes only if the
    // registry's switch succeeded, so on failure it stays as it is.
    if (index < 0 || displayType == FDisplayType)
        return;
    if (FRegistry.SwitchDisplayType(index, displayType))
        close();
}

void TLiveWindow::OpenLevelAlerts()
{
    // The alert settings are reloaded only when the dialog reports true. CompactSetup chooses the
    // compact form of the dialog.
    if (FRegistry.OpenLevelAlerts(this, CompactSetup()))
        LoadAlertSettings();
}

void TLiveWindow::SelectChannel(int code, const QString &caption)
{
    FRegistry.SelectChannel(this, code, caption);
}

// ---- Menus -------------------------------------------------------------------------------

QAction *TLiveWindow::AddItem(QMenu *menu, const char *textId, std::function<void()> handler)
{
    QAction *a = menu->addAction(LiveText(textId));
    // The window is the connection's context, so the handler is disconnected when the window is
    // destroyed.
    a->setProperty(TextIdProperty, QByteArray(textId));
    connect(a, &QAction::triggered, this, std::move(handler));
    return a;
}

const std::vector<TFixedChannel> &StandardChannelItems()
{
    // Each fixed item is a channel code paired with its text id. ChannelMenu stores the code as
    // the action's data and uses the text for the caption.
    static const std::vector<TFixedChannel> items{
        {0, "IDS_SATELLITES"},    {1, "IDS_TIME"},         {2, "IDS_LATITUDE"},
        {3, "IDS_LONGITUDE"},     {4, "IDS_VELOCITY"},     {5, "IDS_HEADING"},
        {6, "IDS_HEIGHT"},        {7, "IDS_VERTVEL"},      {22, "IDS_RMSPOSITION"},
        {24, "IDS_SPEEDQUALITY"}, {27, "IDS_MEMORYUSED"},  {28, "IDS_TRIGGERTIME"},
        {30, "IDS_DGPS"},         {31, "IDS_BRAKETRIGGER"}};
    return items;
}

const std::vector<TFixedChannel> &CalculatedChannelItems()
{
    static const std::vector<TFixedChannel> items{{102, "IDS_DISTANCE"},
                                                  {103, "IDS_LONGACC"},
                                                  {104, "IDS_LATACC"},
                                                  {105, "IDS_CENTRELINE"},
                                                  {106, "IDS_RADIUSOFTURN"}};
    return items;
}

const std::vector<TFixedChannel> &LapTimingChannelItems()
{
    static const std::vector<TFixedChannel> items{
        {70, "IDS_SPEEDSF"}, {71, "IDS_SPEEDFINISH"}, {72, "IDS_SPEEDSPLIT"}};
    return items;
}

std::vector<TFixedChannel> SerialStatusItems(bool rxCount)
{
    std::vector<TFixedChannel> items{{100, "IDS_CRCERRORS"}, {101, "IDS_CANCRCERRORS"}};
    // The RX count item (107) is added only when asked for; BuildMenus asks through OffersRxCount.
    if (rxCount)
        items.push_back({107, "IDS_RXCOUNT"});
    return items;
}

QMenu *TLiveWindow::ChannelMenu(QMenu *parent, const char *textId,
                                const std::vector<TFixedChannel> &fixed)
{
    QMenu *menu = parent->addMenu(LiveText(textId));
    menu->menuAction()->setProperty(TextIdProperty, QByteArray(textId));
    for (const auto &[code, id] : fixed) {
        QAction *a = menu->addAction(LiveText(id));
        a->setProperty(TextIdProperty, QByteArray(id));
        a->setData(code);
        const int c = code;
        const char *captionId = id;
        // The caption id is translated when the item is clicked, so the caption follows the
        // language in use at that moment.
        connect(a, &QAction::triggered, this,
                [this, c, captionId] { SelectChannel(c, LiveText(captionId)); });
    }
    return menu;
}

void TLiveWindow::AddSetupItems(QMenu *) {}

void TLiveWindow::BuildMenus()
{
    Popup_Menu = new QMenu(this);
    Data_Menu = new QMenu(LiveText("IDS_DATA"), this);
    QMenu *standard = ChannelMenu(Data_Menu, "IDS_STANDARDCHANNELS", StandardChannelItems());
    // The fixed items are counted before any filling, so on each opening the registry knows where
    // its own items begin.
    const int standardFixed = int(standard->actions().size());
    connect(standard, &QMenu::aboutToShow, this, [this, standard, standardFixed] {
        FRegistry.FillStandardChannelMenu(standard, standardFixed, this);
    });
    QMenu *can = Data_Menu->addMenu(LiveText("IDS_CANCHANNELS"));
    can->menuAction()->setProperty(TextIdProperty, QByteArray("IDS_CANCHANNELS"));
    // The CAN and memory store menus have no fixed items and are filled by the registry each time
    // they open.
    connect(can, &QMenu::aboutToShow, this,
            [this, can] { FRegistry.FillCANChannelMenu(can, this); });
    QMenu *calculated = ChannelMenu(Data_Menu, "IDS_CALCCHANNELS", CalculatedChannelItems());
    const int calculatedFixed = int(calculated->actions().size());
    connect(calculated, &QMenu::aboutToShow, this, [this, calculated, calculatedFixed] {
        FRegistry.FillMathsChannelMenu(calculated, calculatedFixed, this);
    });
    ChannelMenu(Data_Menu, "IDS_LAPTIMING", LapTimingChannelItems());
    QMenu *stores = Data_Menu->addMenu(LiveText("IDS_MEMORYSTORES"));
    stores->menuAction()->setProperty(TextIdProperty, QByteArray("IDS_MEMORYSTORES"));
    connect(stores, &QMenu::aboutToShow, this,
            [this, stores] { FRegistry.FillMemoryStoreMenu(stores, this); });
    ChannelMenu(Data_Menu, "IDS_SERIALSTATUS", SerialStatusItems(OffersRxCount()));

    QMenu *types = new QMenu(LiveText("IDS_DISPLAYTYPE"), this);
    for (const TTypeItem &t : kTypeItems) {
        if (t.Type == FDisplayType)
            continue;
        const uint8_t type = t.Type;
        // Each item captures its type by value, so every item switches to its own type.
        AddItem(types, t.TextId, [this, type] { SwitchDisplayType(type); });
    }

    Setup_Menu = new QMenu(LiveText("IDS_SETUP"), this);
    OnlyWhenMoving_Item = Setup_Menu->addAction(LiveText("IDS_ONLYMOVING"));
    OnlyWhenMoving_Item->setProperty(TextIdProperty, QByteArray("IDS_ONLYMOVING"));
    Data_Menu->menuAction()->setProperty(TextIdProperty, QByteArray("IDS_DATA"));
    types->menuAction()->setProperty(TextIdProperty, QByteArray("IDS_DISPLAYTYPE"));
    Setup_Menu->menuAction()->setProperty(TextIdProperty, QByteArray("IDS_SETUP"));
    OnlyWhenMoving_Item->setCheckable(true);
    OnlyWhenMoving_Item->setChecked(Behaviour.OnlyWhenMoving);
    connect(OnlyWhenMoving_Item, &QAction::triggered, this,
            [this](bool on) { SetOnlyWhenMoving(on); });
    AddItem(Setup_Menu, "IDS_SMOOTHLEVEL", [this] {
        bool ok = false;
        const QString text =
            QInputDialog::getText(this, LiveText("IDS_SMOOTHLEVEL"), LiveText("IDS_SMOOTHLEVEL"),
                                  QLineEdit::Normal, QString::number(Behaviour.SmoothLevel), &ok);
        if (ok)
            SetSmoothLevelText(text);
    });
    AddSetupItems(Setup_Menu);
    // The text of the alerts item depends on whether this window uses the compact set-up.
    AddItem(Setup_Menu, CompactSetup() ? "IDS_LEVELALERTS" : "IDS_DISPLAYALERTS",
            [this] { OpenLevelAlerts(); });
    // SetupMenuShown runs on every opening of the set-up menu.
    connect(Setup_Menu, &QMenu::aboutToShow, this, [this] { SetupMenuShown(); });

    Popup_Menu->addMenu(Data_Menu);
    Popup_Menu->addMenu(types);
    Popup_Menu->addMenu(Setup_Menu);

    Navigator_Menu = new QMenu(this);
    Caption_Item = Navigator_Menu->addAction(QString());
    Caption_Item->setEnabled(false);
    // The navigator shares the very same Data, type and Setup submenus as the popup menu, so a
    // change to one shows in both.
    Navigator_Menu->addMenu(Data_Menu);
    Navigator_Menu->addMenu(types);
    Navigator_Menu->addMenu(Setup_Menu);
    QAction *reset =
        AddItem(Navigator_Menu, "IDS_RESETDISTANCE", [this] { FRegistry.RequestDistanceReset(); });
    QAction *closeItem = AddItem(Navigator_Menu, "IDS_CLOSE", [this] { close(); });
    // The navigator's images: the main window's navigator toolbar shows them while this window
    // is the active one and its own again once the window has closed.
    const QStyle *s = style();
    Data_Menu->menuAction()->setIcon(s->standardIcon(QStyle::SP_FileDialogListView));
    types->menuAction()->setIcon(s->standardIcon(QStyle::SP_DesktopIcon));
    Setup_Menu->menuAction()->setIcon(s->standardIcon(QStyle::SP_FileDialogDetailedView));
    reset->setIcon(s->standardIcon(QStyle::SP_BrowserReload));
    closeItem->setIcon(s->standardIcon(QStyle::SP_DialogCloseButton));
    UpdateCaptionItem();
}

void TLiveWindow::Retranslate()
{
    // Every action and menu title that carries a text id is relabelled. The caption item carries
    // none and is rebuilt by UpdateCaptionItem instead.
    for (QAction *a : findChildren<QAction *>()) {
        const QByteArray id = a->property(TextIdProperty).toByteArray();
        if (!id.isEmpty())
            a->setText(LiveText(id.constData()));
    }
    for (QMenu *m : findChildren<QMenu *>()) {
        const QByteArray id = m->menuAction()->property(TextIdProperty).toByteArray();
        if (!id.isEmpty())
            m->setTitle(LiveText(id.constData()));
    }
    UpdateCaptionItem();
}

// ---- Events ------------------------------------------------------------------------------

void TLiveWindow::changeEvent(QEvent *event)
{
    TShell *shell = FRegistry.Shell();
    // A maximise is undone on the next event loop turn and replaced by the rectangle MaximisedRect
    // derives from the window, the main window's frame and the screen's free area. Without a
    // screen the free area is an empty rectangle.
    if (event->type() == QEvent::WindowStateChange && isMaximized() &&
        Maximise() != TMaximise::WindowManager && shell && shell->MainWidget()) {
        const QWidget *main = shell->MainWidget();
        const QRect work = main->screen() ? main->screen()->availableGeometry() : QRect();
        const QRect to = MaximisedRect(Maximise() == TMaximise::OwnSizeUnderMain,
                                       QRect(pos(), size()), main->frameGeometry(), work);
        // Placed once the window manager has finished with the state change.
        QTimer::singleShot(0, this, [this, to] {
            showNormal();
            setGeometry(to);
        });
    }
    // On activation the window relinks the large buttons and reports itself to the registry. Codes
    // 200 to 999 lock the Data menu.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        if (TShell *shell = FRegistry.Shell())
            shell->LinkLargeButtons(Navigator_Menu, LargeButtonKind());
        FRegistry.WindowActivated(this);
        // A result column's window keeps its column.
        const bool column = FTag >= 200 && FTag <= 999;
        if (Data_Menu)
            Data_Menu->setEnabled(!column);
    }
    QWidget::changeEvent(event);
}

void TLiveWindow::closeEvent(QCloseEvent *event)
{
    // The global pointer is cleared here because WA_DeleteOnClose destroys the window after the
    // close.
    if (GlobalVariables && GlobalVariables->LastLiveWindow == this)
        GlobalVariables->LastLiveWindow = nullptr;
    if (TShell *shell = FRegistry.Shell())
        if (shell->LinkedNavigatorMenu() == Navigator_Menu)
            shell->LinkNavigatorMenu(nullptr);
    QWidget::closeEvent(event);
}

void TLiveWindow::StoreGeometry()
{
    // Both moves and resizes call this, so the record always holds the latest client rectangle.
    if (TDAXOLiveData *r = Record())
        // The client area: known exactly before and after the window manager frames the
        // window, so a desktop gives the window back where it was.
        r->WindowRect = geometry();
}

void TLiveWindow::moveEvent(QMoveEvent *event)
{
    StoreGeometry();
    QWidget::moveEvent(event);
}

void TLiveWindow::resizeEvent(QResizeEvent *event)
{
    StoreGeometry();
    QWidget::resizeEvent(event);
}

void TLiveWindow::showEvent(QShowEvent *event)
{
    // The alerts are reloaded on every showing, so changes made to the record while the window was
    // hidden take effect.
    LoadAlertSettings();
    QWidget::showEvent(event);
}

void TLiveWindow::contextMenuEvent(QContextMenuEvent *event)
{
    // The popup opens at the cursor without blocking.
    Popup_Menu->popup(event->globalPos());
}
