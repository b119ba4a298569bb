#pragma once
// TLiveWindow: what every live window shares. A small tool window that shows one channel of the
// live values; the registry (TDAXODataMenu) creates it, keeps its record and forwards the live
// values' news to it synchronously. The value path (moving gate, smoothing, alert, beep and
// flash) is TLiveWindowBehaviour; a subclass only draws (ShowValue, ClearDisplay) and adds its
// own set-up items.
//
// Its menu exists once and is shown in two places: as the window's popup menu and, while the
// window is active, in the main window's navigator toolbar (with the caption item first and
// "Reset Distance (F7)" and "Close" last). The submenus are shared, so a tick set in one place
// shows in the other.
#include "live/LiveWindowBehaviour.h"
#include "live/LiveWindowRecord.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QAction;
class QMenu;
class TDAXODataMenu;
class TUnitsOfMeasurement;

// The fixed items of the channel groups, before the items the registry adds.
struct TFixedChannel {
    int Code;
    const char *TextId;
};
const std::vector<TFixedChannel> &StandardChannelItems();
const std::vector<TFixedChannel> &CalculatedChannelItems();
const std::vector<TFixedChannel> &LapTimingChannelItems();
std::vector<TFixedChannel> SerialStatusItems(bool rxCount);

// Remembers the identifier of an item's text, so a change of language finds it.
void SetTextId(QAction *action, const char *textId);

class TLiveWindow : public QWidget, public TAlertOutput
{
    Q_OBJECT
public:
    TLiveWindow(TDAXODataMenu &registry, uint8_t displayType, QWidget *parent);
    ~TLiveWindow() override;

    uint8_t DisplayType() const { return FDisplayType; }
    // The channel code shown (the window's Tag).
    int Tag() const { return FTag; }
    void SetTag(int tag) { FTag = tag; }
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &caption);
    // Its CAN channel left the logger's list: the code it holds then is also the CRC error
    // count's, which it must not show or alert on as if it were the channel.
    bool ChannelLost() const;
    // The type's name in the caption item ("Speed - Numerical").
    QString TypeName() const;

    // The record of this window; null when the registry has none (never while it is open).
    TDAXOLiveData *Record() const;

    // Settings from the record when the window is created (fromStored: a saved layout).
    virtual void ApplyRecord(const TDAXOLiveData &record, bool fromStored);
    // When shown and after the set-up dialog: the alert copy (meter and bar also their zones).
    virtual void LoadAlertSettings();
    // The record's range and levels were brought from `from` to `to` (the registry did): the
    // window takes them, and drops or converts what it holds in the old unit.
    virtual void UnitsChanged(const TUnitsOfMeasurement &from, const TUnitsOfMeasurement &to);

    // ---- What the registry forwards ----
    virtual void NewSample();
    virtual void RepGenValues();
    virtual void NoComms();
    // wParam 1: the user chose another channel.
    virtual void ChannelsChanged(int wParam);
    // The report generator moved result column wParam to lParam (-1: the column was deleted).
    virtual void RepColumnMoved(qintptr wParam, qintptr lParam);
    // Links the navigator menu and takes the focus when visible and enabled.
    void LinkToolbar();
    // Menu texts in the interface language.
    void Retranslate();

    // ---- Menu commands (also what tests click) ----
    void SetOnlyWhenMoving(bool on);
    // Text of the "Smooth Level" edit: an integer of 0 or more, else ignored.
    virtual bool SetSmoothLevelText(const QString &text);
    void SwitchDisplayType(uint8_t displayType);
    void OpenLevelAlerts();
    void SelectChannel(int code, const QString &caption);

    TLiveWindowBehaviour Behaviour;
    // Beeps and flashes go here; the window itself unless replaced (tests count them).
    TAlertOutput *AlertOutput = this;
    QMenu *NavigatorMenu() const { return Navigator_Menu; }
    QMenu *PopupMenu() const { return Popup_Menu; }
    bool Flashing() const { return FFlashOn; }

    // TAlertOutput
    void Beep() override;
    void Flash(bool on) override;

protected:
    // The shown value y (after smoothing) and the raw x; answers the value the alert tests.
    virtual double ShowValue(double y, double raw) = 0;
    virtual void ClearDisplay() = 0;
    // Codes under "Serial Status": CRC errors, CAN CRC errors, and Rx Count where offered.
    virtual bool OffersRxCount() const { return false; }
    virtual int LargeButtonKind() const = 0;
    // The compact set-up dialog (no range or colours) for the numerical and text windows.
    virtual bool CompactSetup() const { return true; }
    // Items of the window's own in "Set-Up", after "Smooth Level".
    virtual void AddSetupItems(QMenu *setup);
    virtual void SetupMenuShown() {}
    // How a maximised window is placed under the main window: not at all (the window manager
    // places it), across the work area, or at its own size.
    enum class TMaximise { WindowManager, UnderMain, OwnSizeUnderMain };
    virtual TMaximise Maximise() const { return TMaximise::WindowManager; }

    // One handled value: gate, smoothing, display, alert, beep and flash.
    void HandleValue(double x);
    bool GateClosed() const;
    void RunAlert(double alertValue);
    void UpdateCaptionItem();
    // Builds the menus; subclasses call it at the end of their constructor.
    void BuildMenus();
    QAction *AddItem(QMenu *menu, const char *textId, std::function<void()> handler);

    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

    TDAXODataMenu &FRegistry;
    QMenu *Popup_Menu = nullptr;
    QMenu *Navigator_Menu = nullptr;
    QAction *Caption_Item = nullptr;
    QAction *OnlyWhenMoving_Item = nullptr;
    QMenu *Data_Menu = nullptr;
    QMenu *Setup_Menu = nullptr;

private:
    void StoreGeometry();
    QMenu *ChannelMenu(QMenu *parent, const char *textId, const std::vector<TFixedChannel> &fixed);

    uint8_t FDisplayType;
    int FTag = 0;
    QString FCaption;
    bool FFlashOn = false;
};
