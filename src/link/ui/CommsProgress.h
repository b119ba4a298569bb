#pragma once
// TCommsProgress: the visible side of the command layer while it talks to the logger.
//
// The command layer (TDAXO_Comms) reports through TProgress: ShowProgress begins, every reply
// wait steps, HideProgress ends. This presenter turns that into the main window's progress
// toolbar (TProgressToolbarView) and offers the Abort command, both on the toolbar and in the
// comms window's own navigator menu (`Comms_Menu`), which it links into the main window's
// navigator toolbar while the work runs and unlinks afterwards.
//
// Abort asks the command layer to stop (TDAXO_Comms::AbortClicked: the Abort flag, the
// "Aborting Set-up" title and the power-cycle notice) and is disabled until the next piece of
// work, so a second click during the notice cannot abort twice.
//
// Owner: the device link (DeviceLinkSetup.h); it registers itself as the command layer's
// progress on creation and takes itself away when destroyed.
#include "platform/Progress.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class TDAXO_Comms;
class TProgressToolbarView;

class TCommsProgress final : public QObject, public TProgress
{
    Q_OBJECT
public:
    // linkNavigator: puts a menu's items into the main window's navigator toolbar; null links
    // the main window's own menu back. May be empty (no navigator toolbar).
    TCommsProgress(TDAXO_Comms &commandLayer, TProgressToolbarView &view,
                   std::function<void(QMenu *)> linkNavigator, QObject *parent = nullptr);
    ~TCommsProgress() override;

    QMenu *Comms_Menu() const { return FMenu.get(); }
    QAction *Abort_Btn() const { return FAbort; }

protected:
    void DoBegin(QStringView label, qint64 maximum) override;
    void DoStep(qint64 position, QStringView detail) override;
    void DoEnd() override;

private:
    void AbortClicked();

    QPointer<TDAXO_Comms> FCommandLayer;
    TProgressToolbarView &FView;
    std::function<void(QMenu *)> FLinkNavigator;
    std::unique_ptr<QMenu> FMenu;
    QAction *FAbort;
    int FMaximum = 100;
};
