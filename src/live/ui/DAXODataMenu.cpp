/*
 * Keeps the registry of live display windows: a list of TDAXOLiveData records, each holding its
 * window in Handle, together with the operations that create, place, switch, restore and close
 * them. Samples, units, language and channel-list changes arrive from the message hub and go to
 * every window through ForEachWindow, which tolerates windows closing during the walk. New windows
 * come from CreateLiveWindow and enter through Register, which also attaches snapping and installs
 * the maths helpers' sample hook. WindowGone drops a window's record, and the channel menus built
 * here write the user's choice back into both the window and its record.
 */
#include "live/ui/DAXODataMenu.h"

#include "core/model/GlobalVariables.h"
#include "core/numeric/MathsFunctions.h"
#include "link/LiveValues.h"
#include "live/LiveChannels.h"
#include "live/LiveDisplays.h"
#include "live/ui/LiveSetup.h"
#include "live/ui/LiveWindow.h"
#include "live/ui/LiveWindowTexts.h"
#include "live/ui/LiveWindowTypes.h"
#include "platform/MessageHub.h"
#include "platform/Translations.h"
#include "platform/widgets/AccessKeys.h"
#include "platform/widgets/Shell.h"
#include "platform/widgets/WindowFrame.h"
#include "seams/Services.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMenu>
#include <QPointer>
#include <QScreen>

// Warnings for layout lines that cannot be read are logged under this category.
Q_LOGGING_CATEGORY(lcLiveWindows, "live.windows")

TDAXODataMenu::TDAXODataMenu(TServices &services, TShell *shell, QObject *parent)
    : QObject(parent), FServices(services), FShell(shell)
{
    // The setup dialog is run through this replaceable function; by default it is shown modally
    // with exec.
    ExecSetup = [](TLiveSetup &dialog) { return dialog.exec(); };
    TMessageHub &hub = TMessageHub::Instance();
    connect(&hub, &TMessageHub::NewSample, this, &TDAXODataMenu::SendNewSample);
    connect(&hub, &TMessageHub::RepGenValues, this, &TDAXODataMenu::SendRepGenValues);
    connect(&hub, &TMessageHub::NoComms, this, &TDAXODataMenu::SendNoComms);
    connect(&hub, &TMessageHub::ChannelsChanged, this, &TDAXODataMenu::SendChannelsChanged);
    connect(&hub, &TMessageHub::RepColumnMoved, this, &TDAXODataMenu::SendRepColumnMoved);
    // The starting units are kept so that UnitsChanged knows what to convert from.
    if (GlobalVariables)
        FUnits = GlobalVariables->UnitsOfMeasurement;
    connect(&hub, &TMessageHub::UnitsChanged, this, &TDAXODataMenu::UnitsChanged);
    connect(&hub, &TMessageHub::LanguageChanged, this,
            [this] { ForEachWindow([](TLiveWindow &w) { w.Retranslate(); }); });
    // The gate test of lap timing refreshes the hidden live windows at each crossing.
    if (MathsFunctions)
        MathsFunctions->SendNewSampleToLiveWindows = [this] { SendNewSample(); };
    // Only the first registry takes the services slot; InstallLiveWindows returns that one
    // afterwards.
    if (!FServices.Live.Windows)
        FServices.Live.Windows = this;
}

TDAXODataMenu::~TDAXODataMenu()
{
    // The windows go first; then the hook is cleared, and the services slot only if it still names
    // this registry.
    CloseAllLiveWindows();
    if (MathsFunctions)
        MathsFunctions->SendNewSampleToLiveWindows = nullptr;
    if (FServices.Live.Windows == this)
        FServices.Live.Windows = nullptr;
}

// ---- Records -----------------------------------------------------------------------------

int TDAXODataMenu::IndexOf(const QObject *window) const
{
    // A linear search by Handle; -1 when the window is not registered.
    for (int i = 0; i < LiveWindows.size(); ++i)
        if (LiveWindows[i].Handle == window)
            return i;
    return -1;
}

TDAXOLiveData *TDAXODataMenu::RecordOf(const QObject *window)
{
    const int i = IndexOf(window);
    // The pointer points into LiveWindows, so an append or removal may invalidate it; callers look
    // it up again after anything that can change the list.
    return i < 0 ? nullptr : &LiveWindows[i];
}

TLiveWindow *TDAXODataMenu::Window(int index) const
{
    if (index < 0 || index >= LiveWindows.size())
        return nullptr;
    // Handles are stored as QObject and cast back here; an index out of range gives null.
    return static_cast<TLiveWindow *>(LiveWindows[index].Handle);
}

template <typename F> void TDAXODataMenu::ForEachWindow(F &&f)
{
    // A handler may close its window (or others); walk a guarded copy.
    QList<QPointer<TLiveWindow>> windows;
    // QPointer turns null when its window is destroyed, so windows closed by an earlier handler
    // are skipped.
    for (int i = 0; i < LiveWindows.size(); ++i)
        windows << Window(i);
    for (const QPointer<TLiveWindow> &w : windows)
        if (w)
            f(*w);
}

void TDAXODataMenu::SendNewSample()
{
    ForEachWindow([](TLiveWindow &w) { w.NewSample(); });
}
void TDAXODataMenu::SendRepGenValues()
{
    ForEachWindow([](TLiveWindow &w) { w.RepGenValues(); });
}
void TDAXODataMenu::SendNoComms()
{
    ForEachWindow([](TLiveWindow &w) { w.NoComms(); });
}
void TDAXODataMenu::SendChannelsChanged()
{
    // 0 marks a change coming from the hub; SelectChannel passes 1 for a user's pick.
    ForEachWindow([](TLiveWindow &w) { w.ChannelsChanged(0); });
}
void TDAXODataMenu::SendRepColumnMoved(qintptr wParam, qintptr lParam)
{
    ForEachWindow([&](TLiveWindow &w) { w.RepColumnMoved(wParam, lParam); });
}

void TDAXODataMenu::WindowGone(QObject *window)
{
    // The record is removed, and LastLiveWindow is cleared if it named this window, so nothing
    // keeps pointing at it.
    const int i = IndexOf(window);
    if (i >= 0)
        LiveWindows.removeAt(i);
    if (GlobalVariables && GlobalVariables->LastLiveWindow == window)
        GlobalVariables->LastLiveWindow = nullptr;
}

void TDAXODataMenu::WindowActivated(TLiveWindow *window)
{
    if (GlobalVariables)
        GlobalVariables->LastLiveWindow = window;
}

// ---- Geometry ----------------------------------------------------------------------------

QRect TDAXODataMenu::WorkArea() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen, a 1024×768 area is assumed.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QRect TDAXODataMenu::MainRect() const
{
    // With no shell or main widget, an empty rectangle is returned, and NewLiveWindow then
    // cascades from the top of the work area.
    if (FShell && FShell->MainWidget())
        return FShell->MainWidget()->frameGeometry();
    return QRect();
}

// ---- Factory -----------------------------------------------------------------------------

TLiveWindow *TDAXODataMenu::NewWindowOfType(uint8_t type)
{
    // New windows are owned by the main widget when there is one.
    QWidget *owner = FShell ? FShell->MainWidget() : nullptr;
    return CreateLiveWindow(*this, type, owner);
}

void TDAXODataMenu::Register(TLiveWindow *window, TDAXOLiveData record)
{
    // Handle is set here, so callers can pass a record without it.
    record.Handle = window;
    LiveWindows.append(record);
    // The helpers may have come after the registry.
    if (MathsFunctions && !MathsFunctions->SendNewSampleToLiveWindows)
        MathsFunctions->SendNewSampleToLiveWindows = [this] { SendNewSample(); };
    if (FShell)
        FShell->AttachSnapping(window);
}

void TDAXODataMenu::NewSpeedWindow()
{
    // -1 asks NewLiveWindow for the speed window: the velocity caption on channel 4.
    NewLiveWindow(-1, QString());
}

void TDAXODataMenu::NewLiveWindow(int channel, const QString &caption)
{
    QString text = caption;
    if (channel == -1) {
        text = LiveText("IDS_VELOCITY");
        channel = 4;
    }
    // Each visible window adds its title bar, from the frame's top down to the client area's top,
    // as a rectangle to avoid. The new frame takes the size of the last visible numerical window,
    // or 150×80 when there is none.
    const QRect main = MainRect();
    QList<QRect> titleBars;
    QSize frame(150, 80);
    for (int i = 0; i < LiveWindows.size(); ++i) {
        const TLiveWindow *w = Window(i);
        if (!w || !w->isVisible())
            continue;
        const QRect f = FrameOf(*w);
        titleBars << QRect(f.left(), f.top(), f.width(), w->geometry().top() - f.top());
        if (LiveWindows[i].DisplayType == DisplayNumerical)
            frame = f.size();
    }
    // The cascade starts below the main window; a main window at y 0 with height 100 starts it at
    // 100.
    const QPoint at = Cascade.NextClear(WorkArea(), main.isValid() ? main.y() + main.height() : 0,
                                        frame, titleBars);
    CreateNumericalWindowAt(text, at.x(), channel, at.y());
}

TLiveWindow *TDAXODataMenu::CreateNumericalWindowAt(const QString &caption, int left, int channel,
                                                    int top)
{
    TLiveWindow *w = NewWindowOfType(DisplayNumerical);
    w->SetTag(channel);
    w->SetCaption(caption);
    // The cascade places frames; the record keeps the client area.
    w->setGeometry(ClientForFrame(*w, QRect(QPoint(left, top),
                                            w->size().grownBy(FrameMargins(*w)))));
    // The record keeps the client geometry set just above, not the frame.
    TDAXOLiveData r = NewNumericalRecord();
    r.Channel = channel;
    r.Caption = caption;
    r.WindowRect = w->geometry();
    Register(w, r);
    if (GlobalVariables)
        GlobalVariables->LastLiveWindow = w;
    // LiveWindows.last() is the record Register just appended, so the window applies the stored
    // copy.
    w->ApplyRecord(LiveWindows.last(), false);
    w->show();
    return w;
}

// The copy is appended at the end, and CopyRangeAndAlerts then works on it; an index out of range
// adds nothing.
void TDAXODataMenu::AppendRecordCopy(int index)
{
    if (index < 0 || index >= LiveWindows.size())
        return;
    LiveWindows.append(LiveWindows[index]);
    CopyRangeAndAlerts(index);
}

void TDAXODataMenu::CopyRangeAndAlerts(int index)
{
    if (LiveWindows.isEmpty())
        return;
    // An index out of range passes null as the source, leaving the last record to be handled
    // without one.
    const TDAXOLiveData *from =
        (index >= 0 && index < LiveWindows.size()) ? &LiveWindows[index] : nullptr;
    ::CopyRangeAndAlerts(from, LiveWindows.last());
}

TLiveWindow *TDAXODataMenu::SwitchDisplayType(int index, uint8_t type)
{
    // An unknown type or index changes nothing and returns null.
    if (index < 0 || index >= LiveWindows.size() || !IsKnownDisplayType(type))
        return nullptr;
    // The new window's record is a copy appended at the end; the old record and window are not
    // touched here.
    AppendRecordCopy(index);
    // The reference is taken after the append, because appending may move the list's elements.
    const TDAXOLiveData &old = LiveWindows[index];
    TLiveWindow *w = NewWindowOfType(type);
    // The new window shows what the old one showed. A CAN window re-bound after the logger's
    // channel set changed may show another code under another caption than its record names
    // (the record keeps a lost channel the user chose), and the record's code may by now
    // belong to another channel.
    const TLiveWindow *from = Window(index);
    w->SetCaption(from ? from->Caption() : old.Caption);
    w->SetTag(from ? from->Tag() : old.Channel);
    // Records hold the client area (TLiveWindow::StoreGeometry).
    w->setGeometry(QRect(old.WindowRect.topLeft(), w->size()));
    // last() is the copy appended above, which now becomes the new window's record.
    TDAXOLiveData &r = LiveWindows.last();
    r.Handle = w;
    r.DisplayType = type;
    // The record names what the window shows, so the desktop saved brings it back; only a lost
    // CAN channel's record keeps the channel the user chose.
    if (w->Tag() != ChannelLostCode)
        r.Channel = w->Tag();
    // The default layout's numerical windows carry no digit count; a text window needs one.
    if (type == DisplayText && r.Digits() == 0)
        r.DigitFormat = WithDigits(r.DigitFormat, 6);
    // The record keeps the old top-left with the new window's own size.
    r.WindowRect = QRect(old.WindowRect.topLeft(), w->size());
    if (FShell)
        FShell->AttachSnapping(w);
    if (GlobalVariables)
        GlobalVariables->LastLiveWindow = w;
    w->ApplyRecord(r, false);
    w->show();
    return w;
}

namespace
{
// The default layout's captions in the interface language, also where a desktop saved in
// another language brings them back; a caption the user typed stays as it is.
QString CaptionInLanguage(const QString &caption)
{
    // A caption matching any of the four ids in any language from English to Italian is replaced
    // by that id's text in the current language; the first match wins.
    for (const char *id : {"IDS_SATELLITES", "IDS_TIME", "IDS_VELOCITY", "IDS_HEADING"})
        for (int language = LanguageEnglish; language <= LanguageItalian; ++language)
            if (caption == Tr("TDAXODataMenu", id, language))
                return LiveText(id);
    return caption;
}
} // namespace

TLiveWindow *TDAXODataMenu::CreateFromRecord(const TDAXOLiveData &record, bool frame)
{
    if (!IsKnownDisplayType(record.DisplayType))
        return nullptr;
    TLiveWindow *w = NewWindowOfType(record.DisplayType);
    TDAXOLiveData r = record;
    r.Caption = CaptionInLanguage(record.Caption);
    w->SetCaption(r.Caption);
    w->SetTag(record.Channel);
    // With frame true, the record's rectangle is the outer frame, as the default layout gives it;
    // with false it is taken as the client area.
    const QMargins margins = frame ? FrameMargins(*w) : QMargins();
    // Fixed-size types, or a record with no size, keep the window's natural size, and the record
    // grows by the margins. Otherwise the client area is the record less the margins: 300×200 with
    // margins 8, 30, 8, 8 gives 284×162.
    if (FixedSizeType(record.DisplayType) || record.WindowRect.width() <= 0 ||
        record.WindowRect.height() <= 0)
        r.WindowRect = QRect(record.WindowRect.topLeft(), w->size().grownBy(margins));
    else
        w->resize(r.WindowRect.size().shrunkBy(margins));
    // The client area sits inside the frame, offset by the left and top margins.
    w->setGeometry(QRect(r.WindowRect.topLeft() + QPoint(margins.left(), margins.top()),
                         w->size()));
    // From here on, the record holds the client geometry like every other record.
    r.WindowRect = w->geometry();
    Register(w, r);
    w->ApplyRecord(LiveWindows.last(), true);
    // A desktop restored while the stream runs hears of no channel-list change after it, so its
    // CAN channels are found now, or each shows the one that has taken its stored code. Before
    // the logger has told its list nothing could be found and every such window would be lost.
    if (Comms && !Comms->AvailableCAN.isEmpty())
        w->ChannelsChanged(0);
    w->showNormal();
    return w;
}

void TDAXODataMenu::CloseAllLiveWindows()
{
    // Destroying a window removes its record; take them all first so nothing is skipped.
    QList<QPointer<TLiveWindow>> windows;
    for (int i = 0; i < LiveWindows.size(); ++i)
        windows << Window(i);
    // FClosingAll is set while the windows are deleted; the list is cleared afterwards in case any
    // record is left.
    FClosingAll = true;
    for (const QPointer<TLiveWindow> &w : windows)
        delete w.data();
    FClosingAll = false;
    LiveWindows.clear();
    // The cascade starts over for the next window.
    Cascade.Reset();
}

void TDAXODataMenu::ShowOrEnableAll(bool off, int showMode)
{
    // LastLiveWindow is saved and restored afterwards, so showing or enabling windows leaves the
    // last-active window as it was.
    QPointer<QObject> last = GlobalVariables ? GlobalVariables->LastLiveWindow : nullptr;
    for (int i = 0; i < LiveWindows.size(); ++i) {
        TLiveWindow *w = Window(i);
        // showMode 1 hides or shows the windows; any other mode disables or enables them.
        if (showMode == 1) {
            if (off)
                w->hide();
            else
                w->showNormal();
        } else
            w->setEnabled(!off);
    }
    if (GlobalVariables)
        GlobalVariables->LastLiveWindow = last;
}

bool TDAXODataMenu::LinkToolbar()
{
    if (LiveWindows.isEmpty())
        return false;
    // With no last-active window, the newest one links the toolbar; a last window that is no
    // longer registered gives false.
    QObject *last = GlobalVariables ? GlobalVariables->LastLiveWindow.data() : nullptr;
    if (!last) {
        Window(int(LiveWindows.size()) - 1)->LinkToolbar();
        return true;
    }
    const int i = IndexOf(last);
    if (i < 0)
        return false;
    Window(i)->LinkToolbar();
    return true;
}

void TDAXODataMenu::DefaultLayout()
{
    // The default layout creates its windows with frame true, since it places outer frames.
    OpenDefaultLayout(
        MainRect(), [this](const TDAXOLiveData &r) { CreateFromRecord(r, true); },
        // The layout is worked out in frames, so no window's title bar lands on another.
        [this](int i) {
            const TLiveWindow *w = i < LiveWindows.size() ? Window(i) : nullptr;
            return w ? FrameOf(*w) : QRect();
        });
}

QStringList TDAXODataMenu::LayoutLines() const
{
    QStringList lines;
    // One line per record, in list order, so reading the lines back recreates the windows in that
    // order.
    for (const TDAXOLiveData &r : LiveWindows)
        lines << WriteLayoutLine(r);
    return lines;
}

bool TDAXODataMenu::OpenLayoutLine(const QString &line, int version, QString *error)
{
    const TLayoutLineResult read = ReadLayoutLine(line, version);
    // A bad line is logged together with its text and, when asked, its error is handed back; a
    // line that reads with no record still counts as success.
    if (!read.Error.isEmpty()) {
        qCWarning(lcLiveWindows) << read.Error << line;
        if (error)
            *error = read.Error;
        return false;
    }
    if (read.Record)
        CreateFromRecord(*read.Record);
    return true;
}

// ---- Channel menus -----------------------------------------------------------------------

namespace
{
// Actions are removed from the end down to index keep and deleted, so the first keep fixed items
// stay; with 7 actions and keep 3, actions 6 down to 3 go.
void TrimMenu(QMenu *menu, int keep)
{
    const QList<QAction *> actions = menu->actions();
    for (int i = int(actions.size()) - 1; i >= keep; --i) {
        menu->removeAction(actions[i]);
        delete actions[i];
    }
}
} // namespace

// Each action carries its code as data. The window is held through QPointer, so picking an item
// after the window closed does nothing, and the connection's context is the menu, so the
// connection ends with the menu.
static void AddChannelItems(TDAXODataMenu &registry, QMenu *menu, TLiveWindow *window,
                            const std::vector<TChannelItem> &items)
{
    for (const TChannelItem &item : items) {
        QAction *a = menu->addAction(AccessKeys::Plain(item.Caption));
        a->setData(item.Code);
        const int code = item.Code;
        const QString caption = item.Caption;
        QPointer<TLiveWindow> w = window;
        QObject::connect(a, &QAction::triggered, menu, [&registry, w, code, caption] {
            if (w)
                registry.SelectChannel(w, code, caption);
        });
    }
}

void TDAXODataMenu::FillStandardChannelMenu(QMenu *menu, int fixedCount, TLiveWindow *window)
{
    TrimMenu(menu, fixedCount);
    // Without comms the channel mask is 0, and without the global model the logger family is 0.
    const uint32_t mask = Comms ? Comms->ChannelMask : 0;
    const int family = GlobalVariables ? GlobalVariables->DAXOType.LoggerFamily : 0;
    AddChannelItems(*this, menu, window, StandardChannelExtras(mask, family, [](const char *id) {
        return LiveText(id);
    }));
}

// The CAN menu has no fixed items and is rebuilt in full; the channel data for entry j is looked
// up at code 300 + j, and with no comms the list of available channels is empty.
void TDAXODataMenu::FillCANChannelMenu(QMenu *menu, TLiveWindow *window)
{
    TrimMenu(menu, 0);
    const QVector<TAvailableCAN> none;
    const bool realTime = GlobalVariables && GlobalVariables->RealTimeMode;
    AddChannelItems(*this, menu, window,
                    CANChannelItems(Comms ? Comms->AvailableCAN : none, realTime,
                                    [](int j) -> const TCANChannelData * {
                                        return GlobalVariables
                                                   ? GlobalVariables->CANChannel(300 + j)
                                                   : nullptr;
                                    }));
}

void TDAXODataMenu::FillMathsChannelMenu(QMenu *menu, int fixedCount, TLiveWindow *window)
{
    TrimMenu(menu, fixedCount);
    AddChannelItems(*this, menu, window,
                    MathsChannelItems([](const char *id) { return LiveText(id); }));
}

void TDAXODataMenu::FillMemoryStoreMenu(QMenu *menu, TLiveWindow *window)
{
    TrimMenu(menu, 0);
    // Each memory store's name comes from MemoryStoreName, given the global model and the report
    // generator.
    AddChannelItems(*this, menu, window, MemoryStoreItems([this](int n) {
        return MemoryStoreName(n, GlobalVariables, FServices.Report.RepGen);
    }));
}

void TDAXODataMenu::SelectChannel(TLiveWindow *window, int code, const QString &caption)
{
    // Both the window and its record take the new code and caption, so a desktop saved next names
    // the pick.
    window->SetTag(code);
    window->SetCaption(caption);
    if (TDAXOLiveData *r = RecordOf(window)) {
        r->Channel = code;
        r->Caption = caption;
    }
    window->ChannelsChanged(1);
}

TChannelBinding TDAXODataMenu::ResolveCANBinding(const TChannelBinding &shown) const
{
    // Without comms an empty list is passed, and without the global model real time is off and the
    // logger family is 0.
    const QVector<TAvailableCAN> none;
    return ::ResolveCANChannel(shown, Comms ? Comms->AvailableCAN : none,
                               GlobalVariables && GlobalVariables->RealTimeMode,
                               GlobalVariables ? GlobalVariables->DAXOType.LoggerFamily : 0);
}

void TDAXODataMenu::ResolveCANChannel(TLiveWindow *window)
{
    const TChannelBinding now = ResolveCANBinding({window->Tag(), window->Caption()});
    // Found under its caption at a new code: the record follows, so a desktop saved now names
    // the channel shown. A channel that went away leaves the record naming what the user
    // chose.
    TDAXOLiveData *r = RecordOf(window);
    // The record follows only when the caption is unchanged at a new code and the record already
    // names that caption. For example, the record's caption at code 305 now found at 307 moves the
    // record to 307.
    if (r && now.Tag != window->Tag() && now.Caption == window->Caption() &&
        r->Caption == now.Caption)
        r->Channel = now.Tag;
    // The tag always follows the resolution, while the caption is set only when it differs.
    window->SetTag(now.Tag);
    if (now.Caption != window->Caption())
        window->SetCaption(now.Caption);
}

// ---- Other operations ----------------------------------------------------------------------

bool TDAXODataMenu::OpenLevelAlerts(TLiveWindow *window, bool compact)
{
    // A window with no record opens no dialog and returns false.
    TDAXOLiveData *record = RecordOf(window);
    if (!record)
        return false;
    // On the heap: a desktop load while the dialog is open closes the window, which takes its
    // dialog with it.
    const QPointer<TLiveSetup> dialog = new TLiveSetup(window);
    if (compact)
        dialog->MakeCompact();
    dialog->Load(*record);
    const int result = ExecSetup(*dialog);
    // A dialog destroyed while it was open, together with its window, counts as not stored.
    if (!dialog)
        return false;
    // The window may have gone while the dialog was open.
    record = RecordOf(window);
    // The dialog stores only when it was accepted and the window still has a record.
    const bool stored = result == QDialog::Accepted && record && dialog->Store(*record);
    delete dialog.data();
    return stored;
}

void TDAXODataMenu::UnitsChanged()
{
    if (!GlobalVariables)
        return;
    // Each record converts from the units before to the units now, and only a window whose record
    // changed hears of it.
    const TUnitsOfMeasurement before = FUnits;
    FUnits = GlobalVariables->UnitsOfMeasurement;
    for (int i = 0; i < LiveWindows.size(); ++i)
        if (ConvertLiveRecordUnits(LiveWindows[i], before, FUnits))
            if (TLiveWindow *w = Window(i))
                w->UnitsChanged(before, FUnits);
}

void TDAXODataMenu::RequestDistanceReset()
{
    // 1 is passed as the reset request; with no comms nothing is sent.
    if (Comms)
        Comms->RequestDistanceReset(1);
}

TDAXODataMenu *InstallLiveWindows(TServices &services, TShell &shell)
{
    // An existing registry in the services slot is returned; otherwise a new one is made as a
    // child of the shell's main widget.
    if (auto *existing = dynamic_cast<TDAXODataMenu *>(services.Live.Windows))
        return existing;
    return new TDAXODataMenu(services, &shell, shell.MainWidget());
}
