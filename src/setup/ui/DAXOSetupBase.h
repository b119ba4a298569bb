#pragma once
// What every logger family's set-up window shares: the five pages and their navigator, the
// log-capacity gauge in the status bar, the logger and GPS information labels, the close
// checks and the write-back of the whole set-up when the window closes.
//
// A family window builds its Designer form first (the shared controls carry the same object
// names in every form), then calls FormCreate; its first show fills the pages from the model
// (FirstShow), and closing runs the checks, the channel-mask write and the set-up write
// before the exchange ends. Every control changes the model at once; nothing reaches the
// logger before the close except what a control says it sends.
#include "setup/ui/SetupWindowLogic.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class QAction;
class QLabel;
class QProgressBar;
class QStackedWidget;
class TDAXOType;
class TLoggerSetup;

class TDAXOSetupBase : public QMainWindow
{
    Q_OBJECT
public:
    ~TDAXOSetupBase() override;

    TLoggerSetup &Setup() { return FSetup; }
    // The connected logger's facts (serial number, unit type, firmware).
    const TDAXOType &Type() const { return FType; }
    TChannelTicks &Ticks() { return *FTicks; }
    // The log-capacity gauge follows the logged channels.
    void ShowChannelLoading();
    QProgressBar *Gauge() const { return FGauge; }
    // True once the close wrote the set-up back (whether or not the logger took it).
    bool Written() const { return FWritten; }
    // Shows the model again after something else changed it (a configuration file's logger
    // settings); nothing before the first show.
    void Reload()
    {
        if (FInitialised)
            ReloadFromModel();
        emit ModelReloaded();
    }

    // While held (as often as released), the window refuses to close: something working
    // through its exchange waits with the event loop running (the factory's production test),
    // and the close would end the exchange and free the set-up it still drives.
    void HoldOpen() { ++FHeldOpen; }
    void ReleaseOpen() { --FHeldOpen; }

    // The health check: RAM test, card facts and the report window.
    void HealthCheck();
    // The RAM tool bar's clear (tag 0 the user's, 1 after new channel masks); nothing on a
    // window without one.
    void ClearRam(int tag);

signals:
    // The window closed and the exchange ended.
    void SetupClosed();
    // Something else changed the model (a configuration file's logger settings) and the
    // window shows it again; the dialogs it opened follow.
    void ModelReloaded();

protected:
    TDAXOSetupBase(TLoggerSetup &setup, TDAXOType &type, QWidget *parent);

    void FormCreate();
    // The logging page's RAM tool bar (DX II and Lite windows).
    void CreateRamToolbar();
    void ShowPage(QAction *item);
    // The speed outputs' settings the logger holds, read into the model for the pages and for
    // the logger options a configuration file saves.
    void ReadOutputBlocks();
    // Fills the pages from the model once, at the first show.
    virtual void FirstShow() = 0;
    virtual void ReloadFromModel() = 0;
    // Fields that do not read: they are marked, and the close writes nothing while any is.
    virtual bool HasUnreadableFields() const = 0;
    // Last steps of an allowed close before the set-up is written.
    virtual void BeforeWrite() {}
    virtual bool CloseQueryExtra() { return true; }

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    TLoggerSetup &FSetup;
    TDAXOType &FType;
    std::unique_ptr<TChannelTicks> FTicks;
    QStackedWidget *FPages = nullptr;
    QAction *FCloseButton = nullptr;
    QProgressBar *FGauge = nullptr;
    QLabel *FLoadingLabel = nullptr;
    class TRamToolbar *FRam = nullptr;

private:
    void ShowUnitInfo();
    bool CloseQuery();

    bool FInitialised = false;
    bool FClosing = false;
    bool FWritten = false;
    int FHeldOpen = 0;
};
