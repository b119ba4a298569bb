/*
 * Runs lap timing: a QObject parented to the main widget creates a lap-timing session plus a
 * circuit track window and a split times window, and wires their callbacks, the session's signals
 * and the message hub to one another. It also builds the navigator menu, whose replay speed,
 * update rate and accumulative options persist in the LapTiming settings section. OpenLapTiming
 * reuses the one open instance or makes a new one, then calls StartLapTiming, which takes over
 * main window items and shows both windows. Close undoes that takeover, hands back the circuit-map
 * item, releases a held circuit file and schedules the object for deletion. InstallLapTiming
 * registers two commands that open it, one of them closing the report generator and graph first
 * and reopening them on close.
 */
#include "live/ui/LapTimingWindow.h"

#include "core/model/GlobalVariables.h"
#include "core/numeric/MathsFunctions.h"
#include "core/settings/RegistryRoutines.h"
#include "core/settings/SettingsSections.h"
#include "link/LiveValues.h"
#include "link/StreamReceiver.h"
#include "link/ui/DeviceLinkSetup.h"
#include "live/CircuitTrack.h"
#include "live/LapTimesExport.h"
#include "live/LapTimingSession.h"
#include "live/LapTimingTexts.h"
#include "live/ui/CircuitTrackWindow.h"
#include "live/ui/SplitNamesDialog.h"
#include "live/ui/SplitTimesWindow.h"
#include "platform/MessageHub.h"
#include "platform/Notifier.h"
#include "platform/widgets/CommandRegistry.h"
#include "platform/widgets/PrintPages.h"
#include "platform/widgets/ProgressToolbar.h"
#include "platform/widgets/Shell.h"
#include "seams/Services.h"

#include <QActionGroup>
#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>

#include <optional>

namespace
{
// The single open controller. QPointer turns null once the object is destroyed, and Close clears
// it before deleteLater runs, so an open made during that gap builds a fresh controller.
QPointer<TLapTiming> OpenLapTimingWindow;

// Large-button layout kind of the lap-timing navigator.
constexpr int NavigatorKind = 11;

// Main window items that lap timing takes away while it runs: tools that would read the runs or
// the port while it times laps.
const char *const BlockedMainItems[] = {"ppRepGen_Item",  "Graph_Item",    "ppKalman_Item",
                                        "DAXOSetup_Item", "Terminal_Item", "NewWindow_Item"};

// The objectName set here is the key that Item(), Retranslate and the main-window lookups search
// by; the caption is passed separately for items whose text is not their table entry.
QAction *AddItem(QMenu *menu, const char *name, const QString &caption)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    return a;
}

// Caption is the text-table entry with the same name as the object, which is what lets Retranslate
// rebuild it from objectName alone.
QAction *AddItem(QMenu *menu, const char *name)
{
    return AddItem(menu, name, LapTimingText(name));
}

// Returns value when it is in the allowed list and fallback otherwise. For example, a stored speed
// of 3 checked against {0, 1, 2, 5} with fallback 5 yields 5.
int ValidChoice(int value, std::initializer_list<int> allowed, int fallback)
{
    for (int a : allowed) {
        if (a == value)
            return value;
    }
    return fallback;
}
} // namespace

// Null when no lap timing is open, or once Close has started on the open one.
TLapTiming *LapTimingWindow()
{
    return OpenLapTimingWindow;
}

// Parented to the main widget, so Qt still destroys it with that widget if Close never runs.
TLapTiming::TLapTiming(TServices &services, TShell &shell, const TLapTimingHost &host)
    : QObject(shell.MainWidget()), FServices(services), FShell(shell), FHost(host)
{
    setObjectName(QStringLiteral("LapTiming"));
    // Registered as the open instance before any window or hook exists.
    OpenLapTimingWindow = this;
    FSession = std::make_unique<TLapTimingSession>(*GlobalVariables, *MathsFunctions);
    TLapTimingSession &s = *FSession;
    // With no comms object, the backlog and sample size both report 0 rather than reading through
    // a null pointer.
    s.PortBacklog = [] { return Comms ? int(Comms->BytesWaiting) : 0; };
    s.SampleBytes = [] {
        // Bytes per sample are the expected main length plus the CAN length plus a fixed 14; for
        // example, 40 and 8 give 62.
        return Comms ? int(Comms->ExpectedMainLength + Comms->ExpectedCANLength + 14) : 0;
    };
    // The maximum is kept so that MoveProgress can later call SetBar against the same range the
    // bar was shown with.
    s.ShowProgress = [this](bool visible, int maximum) {
        TProgressToolbarView &p = FShell.Progress();
        p.ShowToolbar(visible);
        FProgressMaximum = maximum;
        if (visible) {
            p.SetLabel(TProgressLabel::Title, LapTimingText("IDS_REPLYINGFILE"));
            p.SetBar(0, maximum);
        }
    };
    s.MoveProgress = [this](int position) { FShell.Progress().SetBar(position, FProgressMaximum); };

    QWidget *owner = shell.MainWidget();
    // Both windows are parented to the main widget rather than to this object, so the destructor
    // deletes them explicitly.
    FCircuitTrack = new TCircuitTrackWindow(s.Track, *GlobalVariables, owner);
    FSplitTimes = new TSplitTimesWindow(s.Table, owner);
    // Track-window actions route through this class so that every gate change also redraws the
    // gates, and closing from either window ends the whole lap-timing session.
    FCircuitTrack->SetGate = [this](int gate) { SetGate(gate); };
    FCircuitTrack->ClearAllGates = [this] { ClearAllGates(); };
    FCircuitTrack->ClearTrack = [this] {
        FSession->Track.Clear();
        FCircuitTrack->Draw();
    };
    FCircuitTrack->UpdateOnlyWhenMoving = [this](bool on) { FSession->UpdateOnlyWhenMoving = on; };
    FCircuitTrack->CloseLapTiming = [this] { Close(); };
    // Key presses in the split times window are handed to the track window; the result is false
    // once the track window is gone.
    FSplitTimes->ForwardKey = [this](QKeyEvent *e) {
        return FCircuitTrack && FCircuitTrack->HandleKey(e);
    };
    FSplitTimes->CloseLapTiming = [this] { Close(); };
    FCircuitTrack->Heading = [this] { return FSession->Timer.SampleHeading; };
    // True only in file mode before the first replayed sample, which is when ReplayIndex is still
    // 0.
    FCircuitTrack->BeforeReplay = [this] {
        return GlobalVariables && !GlobalVariables->RealTimeMode && FSession->ReplayIndex == 0;
    };

    // Using this object as the connection context disconnects these lambdas when it is destroyed.
    connect(&s, &TLapTimingSession::DisplaySample, this, [this] {
        if (FCircuitTrack)
            FCircuitTrack->Draw();
    });
    connect(&s, &TLapTimingSession::TableChanged, this, [this] {
        if (FSplitTimes)
            FSplitTimes->TableChanged();
    });
    connect(&s, &TLapTimingSession::ReplayStateChanged, this, &TLapTiming::ReplayStateChanged);

    TMessageHub &hub = TMessageHub::Instance();
    // Losing comms drops the recorded trace and clears the track window's axes.
    connect(&hub, &TMessageHub::NoComms, this, [this] {
        FSession->Track.Clear();
        if (FCircuitTrack) {
            FCircuitTrack->Draw();
            FCircuitTrack->ClearAxes();
        }
    });
    connect(&hub, &TMessageHub::SourceChanged, this, &TLapTiming::SourceChanged);
    connect(&hub, &TMessageHub::LanguageChanged, this, [this] { Retranslate(); });
    // A units change drops the stored track and redraws both the trace and the gates with the new
    // units.
    connect(&hub, &TMessageHub::UnitsChanged, this, [this] {
        FSession->Track.Clear();
        if (FCircuitTrack) {
            FCircuitTrack->UnitsChanged();
            FCircuitTrack->Draw();
            FCircuitTrack->DrawGates();
        }
    });

    BuildMenu();
    // Service hooks point at this instance. Close and the destructor both clear them so that no
    // caller reaches a deleted object.
    FServices.LapTiming.ResetLapTiming = [this] { ResetLapTiming(); };
    FServices.LapTiming.LoadOverlayTrack = [this] { LoadOverlayTrack(); };
    // Live samples reach the session only through this receiver slot, and only while a comms
    // object exists.
    if (DeviceLink)
        DeviceLink->Receiver().Receivers.LapTiming = [this] {
            if (Comms)
                FSession->LiveSample(*Comms);
        };
}

// Repeats Close's unhooking, because the object can also be destroyed along with the main widget
// without Close ever running.
TLapTiming::~TLapTiming()
{
    if (DeviceLink)
        DeviceLink->Receiver().Receivers.LapTiming = nullptr;
    FServices.LapTiming.ResetLapTiming = nullptr;
    FServices.LapTiming.LoadOverlayTrack = nullptr;
    // The windows have the main widget as their parent and the menu has none, so none of them goes
    // away with this object and each is deleted here.
    delete FSplitTimes;
    delete FCircuitTrack;
    delete FMenu;
}

TSplitTimesWindow *TLapTiming::SplitTimes() const
{
    return FSplitTimes;
}

TCircuitTrackWindow *TLapTiming::CircuitTrack() const
{
    return FCircuitTrack;
}

QMenu *TLapTiming::NavigatorMenu() const
{
    return FMenu;
}

// Finds the first action in the navigator menu with this object name; returns null before the menu
// is built.
QAction *TLapTiming::Item(const char *objectName) const
{
    return FMenu ? FMenu->findChild<QAction *>(QLatin1String(objectName)) : nullptr;
}

void TLapTiming::BuildMenu()
{
    // Built without a parent; the destructor owns and deletes it.
    FMenu = new QMenu;
    FMenu->setObjectName(QStringLiteral("Navigator_Menu"));
    QMenu *m = FMenu;
    // Heading item, disabled so it cannot be clicked.
    AddItem(m, "RealTimePlot_Caption")->setEnabled(false);
    // Text comes from IDS_REPLAYFILE rather than from the item name because ReplayStateChanged
    // swaps it between replay and stop captions.
    QAction *replay = AddItem(m, "Replay_Item", LapTimingText("IDS_REPLAYFILE"));
    replay->setCheckable(true);
    connect(replay, &QAction::triggered, this, [this] { ReplayClick(); });
    connect(AddItem(m, "Reset_Item"), &QAction::triggered, this, [this] { ResetDataClick(); });
    connect(AddItem(m, "Clear_Item"), &QAction::triggered, this, [this] {
        FSession->Track.Clear();
        if (FCircuitTrack)
            FCircuitTrack->Draw();
    });

    QMenu *splits = m->addMenu(LapTimingText("Splits_Menu"));
    splits->setObjectName(QStringLiteral("Splits_Menu"));
    // The main window's start/finish and split files: these click its items.
    QAction *loadSplits = AddItem(splits, "LoadSplits_Item");
    QAction *saveSplits = AddItem(splits, "SaveSplits_Item");
    // Load and save splits mirror the main window's items of the same name, and fire them only
    // when those items exist and are enabled.
    for (auto [item, mainName] :
         {std::pair{loadSplits, "LoadSplits_Item"}, std::pair{saveSplits, "SaveSplits_Item"}}) {
        connect(item, &QAction::triggered, this, [this, name = mainName] {
            if (QAction *a = FShell.MainWidget()->findChild<QAction *>(QLatin1String(name));
                a && a->isEnabled())
                a->trigger();
        });
    }
    // Gate numbers handed to SetGate: 0 is the start line, 1 the finish line and 2 a split. Each
    // item does nothing until a reference has been set.
    const struct {
        const char *Name;
        int Gate;
    } gateItems[] = {{"SetStart_Item", 0}, {"SetFinish_Item", 1}, {"SetSplit_Item", 2}};
    for (const auto &g : gateItems) {
        const int gate = g.Gate;
        connect(AddItem(splits, g.Name), &QAction::triggered, this, [this, gate] {
            if (GlobalVariables->SplitInfo.ReferenceSet)
                SetGate(gate);
        });
    }
    connect(AddItem(splits, "ClearAll_Item"), &QAction::triggered, this, [this] {
        if (GlobalVariables->SplitInfo.ReferenceSet)
            ClearAllGates();
    });
    // Created with an empty caption; the aboutToShow handler fills in the text and hides the item
    // when the host gives no callback for it.
    QAction *maxSplits = AddItem(splits, "MaxSplits_Item", QString());
    connect(maxSplits, &QAction::triggered, this, [this] {
        if (FHost.AskMaxSplits)
            FHost.AskMaxSplits();
    });
    QAction *gateWidth = AddItem(splits, "GateWidth_Item", QString());
    connect(gateWidth, &QAction::triggered, this, [this] {
        // Both host callbacks are needed: one supplies the caption and the current value, the
        // other applies the entered text.
        if (!FHost.GateWidthCaption || !FHost.SetGateWidth)
            return;
        QString value;
        // GateWidthCaption returns the caption and writes the current value into value, which
        // becomes the dialog's default text.
        const QString caption = FHost.GateWidthCaption(&value);
        bool ok = false;
        const QString text = QInputDialog::getText(FShell.MainWidget(), caption, caption,
                                                   QLineEdit::Normal, value, &ok);
        if (ok)
            FHost.SetGateWidth(text);
    });
    // The captions carry the current values, so they are written each time the menu opens.
    connect(splits, &QMenu::aboutToShow, this,
            [this, maxSplits, gateWidth, loadSplits, saveSplits] {
                for (auto [item, mainName] : {std::pair{loadSplits, "LoadSplits_Item"},
                                              std::pair{saveSplits, "SaveSplits_Item"}}) {
                    QAction *a = FShell.MainWidget()->findChild<QAction *>(QLatin1String(mainName));
                    item->setEnabled(a && a->isEnabled());
                }
                maxSplits->setVisible(bool(FHost.AskMaxSplits));
                gateWidth->setVisible(bool(FHost.SetGateWidth));
                if (FHost.MaxSplitsCaption)
                    maxSplits->setText(FHost.MaxSplitsCaption());
                if (FHost.GateWidthCaption) {
                    QString value;
                    const QString caption = FHost.GateWidthCaption(&value);
                    gateWidth->setText(caption + QStringLiteral(": ") + value);
                }
            });
    connect(AddItem(splits, "SplitNames_Item"), &QAction::triggered, this,
            [this] { SetSplitNamesClick(); });

    QMenu *options = m->addMenu(LapTimingText("Options_Menu"));
    options->setObjectName(QStringLiteral("Options_Menu"));
    QMenu *speed = options->addMenu(LapTimingText("ReplaySpeed_Menu"));
    speed->setObjectName(QStringLiteral("ReplaySpeed_Menu"));
    FSpeedGroup = new QActionGroup(this);
    // Tags 1, 2 and 5 are replay multiples and 0 is quick scan. The action group makes the choices
    // exclusive, and a user's pick is stored under "Replay Speed".
    for (int tag : {1, 2, 5, 0}) {
        QAction *a = tag == 0 ? AddItem(speed, "QuickScan_Item")
                              : AddItem(speed, "Speed_Item", QStringLiteral("%1x").arg(tag));
        a->setCheckable(true);
        a->setData(tag);
        FSpeedGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, tag] {
            FSession->ReplaySpeed = tag;
            TRegistryRoutines::ReadWriteInteger(Sections::LapTiming, u"Replay Speed", true,
                                                RegWrite, tag);
        });
    }
    QMenu *rate = options->addMenu(LapTimingText("UpdateDelay_Menu"));
    rate->setObjectName(QStringLiteral("UpdateDelay_Menu"));
    FRateGroup = new QActionGroup(this);
    // Rates are in Hz, and the chosen one is stored under the "Update Delay" key.
    for (int hz : {20, 10, 5, 2, 1}) {
        QAction *a = AddItem(rate, "Rate_Item", QStringLiteral("%1Hz").arg(hz));
        a->setCheckable(true);
        a->setData(hz);
        FRateGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, hz] {
            FSession->UpdateRate = hz;
            TRegistryRoutines::ReadWriteInteger(Sections::LapTiming, u"Update Delay", true,
                                                RegWrite, hz);
        });
    }
    QAction *accumulative = AddItem(options, "Accumulative_Item");
    accumulative->setCheckable(true);
    // Connected to toggled, so ReadChoices' setChecked also runs this handler and writes the value
    // it has just read back to the settings.
    connect(accumulative, &QAction::toggled, this, [this](bool on) {
        FSession->Timer.Accumulative = on;
        TRegistryRoutines::ReadWriteBool(Sections::LapTiming, u"Accumulative", true, RegWrite, on);
    });
    QMenu *overlay = options->addMenu(LapTimingText("Overlay_Menu"));
    overlay->setObjectName(QStringLiteral("Overlay_Menu"));
    QAction *thickness = AddItem(overlay, "LineThickness_Item");
    connect(overlay, &QMenu::aboutToShow, this, [this, thickness] {
        if (FCircuitTrack)
            thickness->setText(LapTimingText("LineThickness_Item") + QStringLiteral(": ") +
                               QString::number(FCircuitTrack->OverlayWidth()));
    });
    connect(thickness, &QAction::triggered, this, [this] {
        if (!FCircuitTrack)
            return;
        bool ok = false;
        // Accepts 0 to 20 in steps of 1. The window pointer is tested again after the modal dialog
        // returns, and likewise in the colour handler below.
        const int width = QInputDialog::getInt(
            FShell.MainWidget(), LapTimingText("LineThickness_Item"),
            LapTimingText("LineThickness_Item"), FCircuitTrack->OverlayWidth(), 0, 20, 1, &ok);
        if (ok && FCircuitTrack)
            FCircuitTrack->SetOverlayWidth(width);
    });
    connect(AddItem(overlay, "OverlayColour_Item"), &QAction::triggered, this, [this] {
        if (!FCircuitTrack)
            return;
        const QColor colour =
            QColorDialog::getColor(FCircuitTrack->OverlayColour(), FShell.MainWidget());
        if (colour.isValid() && FCircuitTrack)
            FCircuitTrack->SetOverlayColour(colour);
    });
    connect(AddItem(overlay, "OverlayClear_Item"), &QAction::triggered, this, [this] {
        if (FCircuitTrack)
            FCircuitTrack->SetOverlay({});
    });
    // Auto-centre starts disabled and only becomes usable while manual scale is on.
    QAction *manual = AddItem(options, "ManualScale_Item");
    manual->setCheckable(true);
    QAction *autoCentre = AddItem(options, "AutoCentre_Item");
    autoCentre->setCheckable(true);
    autoCentre->setEnabled(false);
    QAction *direction = AddItem(options, "ShowDirection_Item");
    direction->setCheckable(true);
    // Turning manual scale on also checks auto-centre, which fires that item's toggled handler;
    // turning it off unchecks auto-centre the same way.
    connect(manual, &QAction::toggled, this, [this, autoCentre](bool on) {
        autoCentre->setEnabled(on);
        autoCentre->setChecked(on);
        if (FCircuitTrack)
            FCircuitTrack->SetManualScale(on);
    });
    connect(autoCentre, &QAction::toggled, this, [this](bool on) {
        if (FCircuitTrack)
            FCircuitTrack->SetAutoCentre(on);
    });
    connect(direction, &QAction::toggled, this, [this](bool on) {
        if (FCircuitTrack)
            FCircuitTrack->SetShowDirection(on);
    });

    m->addSeparator();
    connect(AddItem(m, "SaveLapTimes_Item"), &QAction::triggered, this,
            [this] { SaveLapTimesClick(); });
    // Three print commands: map and times together, map only, and times only.
    QMenu *print = m->addMenu(LapTimingText("Print_Menu"));
    print->setObjectName(QStringLiteral("Print_Menu"));
    connect(AddItem(print, "Print_Item"), &QAction::triggered, this,
            [this] { PrintClick(true, true); });
    connect(AddItem(print, "PrintMap_Item"), &QAction::triggered, this,
            [this] { PrintClick(true, false); });
    connect(AddItem(print, "PrintTimes_Item"), &QAction::triggered, this,
            [this] { PrintClick(false, true); });
    // An empty path means the dialog was cancelled. A non-empty string from ExportTrack is an
    // error, shown along with the path.
    connect(AddItem(m, "ExportTrack_Item"), &QAction::triggered, this, [this] {
        const QString path = QFileDialog::getSaveFileName(FShell.MainWidget(), QString(), QString(),
                                                          LapTimingText("IDS_EXPORTFILTER"));
        if (path.isEmpty() || !FCircuitTrack)
            return;
        const QString error = FCircuitTrack->ExportTrack(path);
        if (!error.isEmpty())
            Notifier().ShowError(LapTimingText("IDS_CANTCREATE") + QLatin1Char(' ') + path +
                                 QLatin1Char('\n') + error);
    });
    m->addSeparator();
    connect(AddItem(m, "Close_Item"), &QAction::triggered, this, [this] { Close(); });
}

// Both integers default to 5 when nothing is stored, and stored values outside their allowed lists
// also fall back to 5. setChecked on the grouped actions emits no triggered signal, so no speed or
// rate is written back here.
void TLapTiming::ReadChoices()
{
    const int speed = ValidChoice(
        TRegistryRoutines::ReadWriteInteger(Sections::LapTiming, u"Replay Speed", true, RegRead, 5),
        {0, 1, 2, 5}, 5);
    const int rate = ValidChoice(
        TRegistryRoutines::ReadWriteInteger(Sections::LapTiming, u"Update Delay", true, RegRead, 5),
        {1, 2, 5, 10, 20}, 5);
    const bool accumulative = TRegistryRoutines::ReadWriteBool(Sections::LapTiming, u"Accumulative",
                                                               true, RegRead, false);
    FSession->ReplaySpeed = speed;
    FSession->UpdateRate = rate;
    for (QAction *a : FSpeedGroup->actions())
        a->setChecked(a->data().toInt() == speed);
    for (QAction *a : FRateGroup->actions())
        a->setChecked(a->data().toInt() == rate);
    Item("Accumulative_Item")->setChecked(accumulative);
    FSession->Timer.Accumulative = accumulative;
}

// Runs on every open. Only the block guarded by FStarted happens once per controller.
void TLapTiming::StartLapTiming()
{
    BlockMainItems(true);
    // The main window's "Load Circuit Map" loads the overlay while lap timing is open.
    if (!FCircuitMapItem) {
        FCircuitMapItem =
            FShell.MainWidget()->findChild<QAction *>(QStringLiteral("LoadCircuitMap_Item"));
        if (FCircuitMapItem) {
            FCircuitMapItemWas[0] = FCircuitMapItem->isVisible();
            FCircuitMapItemWas[1] = FCircuitMapItem->isEnabled();
            FCircuitMapItem->setVisible(true);
            FCircuitMapItem->setEnabled(bool(FHost.LoadCircuitFile));
        }
    }
    // Links the navigator menu to the shell's large-button layout.
    FShell.LinkLargeButtons(FMenu, NavigatorKind);
    const bool live = GlobalVariables->RealTimeMode != 0;
    // Replay applies only to file mode, so it is hidden while the program is live.
    Item("Replay_Item")->setVisible(!live);
    // The main items stay on while lap timing runs, and a click on one again only brings its
    // windows forward: the running lap, its count and the table are the session's, which
    // starts waiting for the line once.
    if (!FStarted) {
        FStarted = true;
        // The first start clears the reported gate value and the timer, then loads the saved
        // options before any sample arrives.
        GlobalVariables->SplitInfo.ReportGateValue = 0;
        FSession->Timer.ResetData();
        ReadChoices();
        if (live)
            FSession->SetLiveThrottle();
    }

    QWidget *main = FShell.MainWidget();
    // Falls back to an 800 by 600 area when the main widget has no screen.
    const QRect area = main->screen() ? main->screen()->availableGeometry() : QRect(0, 0, 800, 600);
    // The windows go just below the main window's frame, but no lower than 100 pixels above the
    // available bottom. Example: with an area 1040 pixels high (bottom 1039) and the main frame
    // ending at 599, top is 600 and side is max(100, 439) = 439. That is then capped at three
    // quarters of the width and height (1440 and 780 for a 1920-wide area), so side stays 439.
    const int top = std::min(main->frameGeometry().bottom() + 1, area.bottom() - 100);
    int side = std::max(100, area.bottom() - top);
    side = std::min({side, area.width() * 3 / 4, area.height() * 3 / 4});
    // Placement happens only while the track window is hidden, so a repeat open keeps wherever the
    // user moved the windows.
    if (!FCircuitTrack->isVisible()) {
        FCircuitTrack->setGeometry(area.left(), top, side, side);
        FSplitTimes->move(FCircuitTrack->frameGeometry().right() + 1, top);
    }
    FShell.AttachSnapping(FCircuitTrack);
    FShell.AttachSnapping(FSplitTimes);
    FCircuitTrack->show();
    FSplitTimes->show();
    FCircuitTrack->DrawGates();
    FCircuitTrack->Draw();
    FSplitTimes->Refresh();
    FCircuitTrack->activateWindow();
    FCircuitTrack->setFocus();
}

// With block true this hides the live windows, blocks the PC-logging window and disables the
// listed main items. With false it only restores the live and logging windows; Close relies on
// UpdateFeatureItems to re-enable the main items.
void TLapTiming::BlockMainItems(bool block)
{
    // The live windows hide while lap timing has the samples; its gate crossings refresh them.
    if (FServices.Live.Windows)
        FServices.Live.Windows->ShowOrEnableAll(block, 1);
    // The PC-logging window steps aside too; its logging goes on.
    if (FServices.PcLogging.DiskLogging)
        FServices.PcLogging.DiskLogging->SetBlocked(block, true);
    // The main window keeps them off while lap timing is open, whatever source it switches to;
    // the close has it set them for the mode it is in by then (what they were at the opening
    // belongs to a mode the program may have left).
    if (!block)
        return;
    // Every action carrying one of the listed names is disabled, not just the first one found.
    for (const char *name : BlockedMainItems)
        for (QAction *a : FShell.MainWidget()->findChildren<QAction *>(QLatin1String(name)))
            a->setEnabled(false);
}

// FClosing makes repeated calls do nothing, including calls from either window's close callback
// while this method is running.
void TLapTiming::Close()
{
    if (FClosing)
        return;
    FClosing = true;
    // Any replay is stopped before the hooks and windows go away.
    if (FSession->Replaying())
        FSession->StopReplay();
    FShell.LinkNavigatorMenu(nullptr);
    BlockMainItems(false);
    if (DeviceLink)
        DeviceLink->Receiver().Receivers.LapTiming = nullptr;
    FServices.LapTiming.ResetLapTiming = nullptr;
    FServices.LapTiming.LoadOverlayTrack = nullptr;
    // The main window sets its feature items for whatever mode is current now, which is what
    // re-enables the items BlockMainItems turned off.
    FShell.UpdateFeatureItems();
    if (FCircuitMapItem) {
        FCircuitMapItem->setVisible(FCircuitMapItemWas[0]);
        FCircuitMapItem->setEnabled(FCircuitMapItemWas[1]);
    }
    // A circuit file still held in slot 4 goes; the file routines window stays when it shows
    // something else.
    QString circuitFile;
    // Slot 4 holds the circuit file, the same slot LoadOverlayTrack loads into.
    GlobalVariables->FileData.GetFileName(4, circuitFile);
    if (!circuitFile.isEmpty() && FHost.ReleaseCircuitFile)
        FHost.ReleaseCircuitFile();
    if (FSplitTimes)
        FSplitTimes->hide();
    if (FCircuitTrack)
        FCircuitTrack->hide();
    QWidget *main = FShell.MainWidget();
    // Copies the reopen flags to locals and clears the open instance before the clicks, so code
    // those clicks run finds no lap timing through LapTimingWindow().
    const bool reopenRepGen = ReopenRepGen;
    const bool reopenGraph = ReopenGraph;
    OpenLapTimingWindow = nullptr;
    deleteLater();
    // Only captures the main widget, and triggers an item only if it exists and is enabled after
    // UpdateFeatureItems.
    auto click = [main](const char *name) {
        if (auto *a = main->findChild<QAction *>(QLatin1String(name)); a && a->isEnabled())
            a->trigger();
    };
    if (reopenRepGen)
        click("ppRepGen_Item");
    if (reopenGraph)
        click("Graph_Item");
}

// The table is reset only when the session reports that its splits were refreshed; the gates are
// redrawn in every case.
void TLapTiming::ResetLapTiming()
{
    if (FSession->SplitsRefreshed() && FSplitTimes)
        FSplitTimes->ResetTable();
    if (FCircuitTrack)
        FCircuitTrack->DrawGates();
}

// Needs a reference first. Without one, the message points to waiting for comms when live and to
// loading a file otherwise.
void TLapTiming::LoadOverlayTrack()
{
    if (!FCircuitTrack)
        return;
    if (!GlobalVariables->SplitInfo.ReferenceSet) {
        const bool live = GlobalVariables->RealTimeMode != 0;
        Notifier().ShowInfo(LapTimingText("IDS_NOBASE") + QLatin1Char('\n') +
                            LapTimingText(live ? "IDS_WAIT4COMMS" : "IDS_LOADFILE"));
        return;
    }
    // Stops when the host has no loader, or the load fails, or leaves slot 4 empty. Otherwise the
    // overlay is built from slot 4's points.
    if (!FHost.LoadCircuitFile || !FHost.LoadCircuitFile())
        return;
    QString name;
    GlobalVariables->FileData.GetFileName(4, name);
    if (name.isEmpty())
        return;
    FCircuitTrack->SetOverlay(OverlayPoints(*GlobalVariables, 4));
    // Processes pending events, letting the new overlay be handled before the circuit file in slot
    // 4 is released.
    QCoreApplication::processEvents();
    if (FHost.ReleaseCircuitFile)
        FHost.ReleaseCircuitFile();
}

// After a source switch, Replay stays visible only in file mode.
void TLapTiming::SourceChanged()
{
    FSession->SourceChanged();
    Item("Replay_Item")->setVisible(GlobalVariables->RealTimeMode == 0);
}

// The item is checkable, so Qt has already checked it by the time this runs. A failed start
// unchecks it again, while a started or finished replay leaves the check to ReplayStateChanged.
void TLapTiming::ReplayClick()
{
    QAction *replay = Item("Replay_Item");
    if (FSession->Replaying()) {
        FSession->StopReplay();
        return;
    }
    switch (FSession->StartReplay()) {
    case TLapTimingSession::TReplayStart::NoFile:
        replay->setChecked(false);
        Notifier().ShowInfo(LapTimingText("IDS_LOADFILE"));
        break;
    case TLapTimingSession::TReplayStart::NoLogRate:
        replay->setChecked(false);
        Notifier().ShowInfo(LapTimingText("IDS_NOLOGRATE"));
        break;
    case TLapTimingSession::TReplayStart::Started:
    case TLapTimingSession::TReplayStart::Finished:
        break;
    }
}

// A single file-routines hold for reading the runs is kept for as long as a replay runs, and
// dropped when it stops. The speed menu is locked during the run, and the table is refreshed once
// it ends.
void TLapTiming::ReplayStateChanged(bool running)
{
    if (!running)
        FReplayHold.reset();
    else if (!FReplayHold)
        FReplayHold.emplace(FShell, false, TFileRoutinesWindow::TRunsUse::Reads);
    if (QAction *replay = Item("Replay_Item")) {
        replay->setChecked(running);
        replay->setText(LapTimingText(running ? "IDS_STOPREPLAY" : "IDS_REPLAYFILE"));
    }
    if (auto *speed = FMenu->findChild<QMenu *>(QStringLiteral("ReplaySpeed_Menu")))
        speed->setEnabled(!running);
    if (!running && FSplitTimes)
        FSplitTimes->Refresh();
}

// Clears the session's data and then empties the displayed table to match.
void TLapTiming::ResetDataClick()
{
    FSession->ResetData();
    if (FSplitTimes)
        FSplitTimes->ResetTable();
}

// Gates are redrawn only when the session accepts the new gate.
void TLapTiming::SetGate(int gate)
{
    if (FSession->SetGate(gate) && FCircuitTrack)
        FCircuitTrack->DrawGates();
}

void TLapTiming::ClearAllGates()
{
    FSession->ClearAllGates();
    if (FCircuitTrack)
        FCircuitTrack->DrawGates();
}

void TLapTiming::SetSplitNamesClick()
{
    TSetSplitNames::Execute(*GlobalVariables, FShell.MainWidget());
}

// The second filter in the list (index 1) selects the text format, passed as 2; any other filter
// gives 1, the CSV format. Overwrite confirmation is turned off here because SaveLapTimes asks
// about the path LapTimesFileName builds, which is the file actually written.
void TLapTiming::SaveLapTimesClick()
{
    QString filter;
    const QStringList filters = LapTimingText("IDS_SAVEFILTER").split(QStringLiteral(";;"));
    const QString name = QFileDialog::getSaveFileName(FShell.MainWidget(), QString(), QString(),
                                                      filters.join(QStringLiteral(";;")), &filter,
                                                      QFileDialog::DontConfirmOverwrite);
    if (name.isEmpty())
        return;
    SaveLapTimes(name, filters.indexOf(filter) == 1 ? 2 : 1);
}

// Returns false when the user declines to replace the file, with No as the default answer, or when
// writing fails; true only after a successful save.
bool TLapTiming::SaveLapTimes(const QString &chosenName, int filterIndex)
{
    const QString path = LapTimesFileName(chosenName, filterIndex);
    if (QFileInfo::exists(path)) {
        const QString question = path + QLatin1Char(' ') + LapTimingText("IDS_FILEEXISTS") +
                                 QLatin1Char('\n') + LapTimingText("IDS_REPLACEQUERY");
        if (Notifier().Ask(question, TQuestionButtons::YesNo, TAnswer::No) != TAnswer::Yes)
            return false;
    }
    // The text format also receives the lap end times; CSV gets only the table.
    const QString error = filterIndex == 2
                              ? SaveLapTimesText(path, FSession->Table, FSession->Timer.LapEndTimes)
                              : SaveLapTimesCsv(path, FSession->Table);
    if (!error.isEmpty()) {
        Notifier().ShowError(LapTimingText("IDS_CANTCREATE") + QLatin1Char(' ') + path +
                             QStringLiteral("\n") + error);
        return false;
    }
    return true;
}

// Items whose text holds a number or a state are skipped here; the replay caption is set again
// through ReplayStateChanged. Every submenu takes the title named by its objectName.
void TLapTiming::Retranslate()
{
    if (!FMenu)
        return;
    // Items named after their text-table entry take it again; the others carry a number or a
    // state of their own.
    for (QAction *a : FMenu->findChildren<QAction *>()) {
        const QByteArray name = a->objectName().toLatin1();
        if (!name.isEmpty() && name != "Speed_Item" && name != "Rate_Item" &&
            name != "Replay_Item" && name != "MaxSplits_Item" && name != "GateWidth_Item" &&
            name != "LineThickness_Item")
            a->setText(LapTimingText(name.constData()));
    }
    for (QMenu *menu : FMenu->findChildren<QMenu *>())
        menu->setTitle(LapTimingText(menu->objectName().toLatin1().constData()));
    ReplayStateChanged(FSession->Replaying());
    FSession->Table.RetranslateHeaders();
    if (FSplitTimes) {
        FSplitTimes->setWindowTitle(LapTimingText("IDS_SPLITTIMES_CAPTION"));
        FSplitTimes->Refresh();
    }
    if (FCircuitTrack) {
        FCircuitTrack->setWindowTitle(LapTimingText("IDS_CIRCUIT_CAPTION"));
        FCircuitTrack->UnitsChanged();
    }
}

// When exactly one part is printed, its orientation is set before the dialog opens so the dialog
// shows it; when both are printed, the orientation is left alone.
void TLapTiming::PrintClick(bool map, bool times)
{
    QPrinter printer;
    // A single page kind is chosen before the dialog, so the dialog shows it.
    if (map != times)
        printer.setPageOrientation(map ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPrintDialog dialog(&printer, FShell.MainWidget());
    if (dialog.exec() != QDialog::Accepted)
        return;
    Print(printer, map, times);
}

// Returns early when NextPrintPage yields no page. The map page draws a square whose side is the
// shorter page edge.
void TLapTiming::Print(QPrinter &printer, bool map, bool times)
{
    // One job for the whole command: a painter per part would start a job each, and into a file
    // the times would replace the map.
    QPainter painter;
    auto nextPage = [&](QPageLayout::Orientation orientation) {
        return NextPrintPage(painter, printer, orientation);
    };
    if (map && FCircuitTrack) {
        const std::optional<QRect> page = nextPage(QPageLayout::Landscape);
        if (!page)
            return;
        const int side = std::min(page->width(), page->height());
        FCircuitTrack->Render(painter, QRect(0, 0, side, side));
    }
    if (!times)
        return;
    const TLapTimesTable &table = FSession->Table;
    QPageLayout portrait = printer.pageLayout();
    portrait.setOrientation(QPageLayout::Portrait);
    const QSize pageSize = portrait.paintRectPixels(printer.resolution()).size();
    // Measured against the printer device, so sizes are in printer pixels. The painter's font is
    // used when the map page has already started the painter; otherwise a default font is used.
    const QFontMetrics metrics(painter.isActive() ? painter.font() : QFont(), &printer);
    // Rows are one and a half line heights, and columns one and a half times the width of the
    // sample strings.
    const int rowHeight = metrics.height() * 3 / 2;
    const int headerWidth = metrics.horizontalAdvance(QStringLiteral("Last Sector  ")) * 3 / 2;
    const int columnWidth = metrics.horizontalAdvance(QStringLiteral("00:00.00")) * 3 / 2;
    // LayOutLapTimes splits the table into pages, each covering a range of rows and of laps.
    for (const TTimesPage &p :
         LayOutLapTimes(table, pageSize, headerWidth, columnWidth, rowHeight)) {
        if (!nextPage(QPageLayout::Portrait))
            return;
        // Each page repeats the row headers on its left and the lap headers on its top.
        for (int line = 0; line <= p.Rows; ++line) {
            const int row = line == 0 ? 0 : p.FirstRow + line - 1;
            const int y = line * rowHeight;
            painter.drawText(QRect(0, y, headerWidth, rowHeight), Qt::AlignVCenter,
                             table.Cell(0, row));
            for (int k = 0; k < p.Laps; ++k)
                painter.drawText(QRect(headerWidth + k * columnWidth, y, columnWidth, rowHeight),
                                 Qt::AlignCenter, table.Cell(p.FirstLap + k, row));
        }
    }
}

void TLapTiming::PrintMap(QPrinter &printer)
{
    Print(printer, true, false);
}

void TLapTiming::PrintTimes(QPrinter &printer)
{
    Print(printer, false, true);
}

// Returns null while the global variables or maths functions are missing. With closeOthers, an
// open report generator and graph are closed and remembered, and pending events are processed so
// the closes complete before lap timing starts.
TLapTiming *OpenLapTiming(TServices &services, TShell &shell, const TLapTimingHost &host,
                          bool closeOthers)
{
    if (!GlobalVariables || !MathsFunctions)
        return nullptr;
    bool repGenClosed = false;
    bool graphClosed = false;
    if (closeOthers) {
        if (services.Report.RepGen) {
            services.Report.RepGen->Close();
            repGenClosed = true;
        }
        if (services.Graph.Menu) {
            services.Graph.Menu->Close();
            graphClosed = true;
        }
        QCoreApplication::processEvents();
    }
    TLapTiming *lt = OpenLapTimingWindow;
    if (!lt)
        lt = new TLapTiming(services, shell, host);
    // The flags are OR-ed, so an open that closes nothing does not cancel a reopen requested by an
    // earlier open.
    lt->ReopenRepGen = lt->ReopenRepGen || repGenClosed;
    lt->ReopenGraph = lt->ReopenGraph || graphClosed;
    lt->StartLapTiming();
    return lt;
}

// Registers two commands: "RealTimePlot" in the Tools menu opens lap timing after closing the
// other tools, and "LapTiming_Item" opens it without closing anything. Both handlers keep their
// own copy of host.
void InstallLapTiming(TServices &services, TShell &shell, const TLapTimingHost &host)
{
    TServices *s = &services;
    TShell *sh = &shell;
    TCommandSpec realTime;
    realTime.ObjectName = QStringLiteral("RealTimePlot");
    realTime.CaptionForm = "TMain.Items";
    realTime.CaptionId = "RealTimePlot";
    realTime.Menu = QStringLiteral("Tools_Item");
    realTime.Before = QStringLiteral("TBSubmenuItem2");
    realTime.Handler = [s, sh, host] { OpenLapTiming(*s, *sh, host, true); };
    shell.Commands().Add(std::move(realTime));

    TCommandSpec lapTiming;
    lapTiming.ObjectName = QStringLiteral("LapTiming_Item");
    lapTiming.CaptionForm = "TMain.Items";
    lapTiming.CaptionId = "LapTiming_Item";
    lapTiming.Menu = QStringLiteral("TBSubmenuItem2");
    lapTiming.Before = QStringLiteral("TBSubmenuItem1");
    lapTiming.Handler = [s, sh, host] { OpenLapTiming(*s, *sh, host, false); };
    shell.Commands().Add(std::move(lapTiming));
}
