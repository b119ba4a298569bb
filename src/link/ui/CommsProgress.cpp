#include "link/ui/CommsProgress.h"

#include "link/CommandLayer.h"
#include "link/SerialPort.h"
#include "platform/Translations.h"
#include "platform/widgets/ProgressToolbar.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStyle>

#include <algorithm>
#include <climits>

TCommsProgress::TCommsProgress(TDAXO_Comms &commandLayer, TProgressToolbarView &view,
                               std::function<void(QMenu *)> linkNavigator, QObject *parent)
    : QObject(parent), FCommandLayer(&commandLayer), FView(view),
      FLinkNavigator(std::move(linkNavigator)), FMenu(std::make_unique<QMenu>())
{
    FMenu->setObjectName(QStringLiteral("Comms_Menu"));
    FAbort = FMenu->addAction(QApplication::style()->standardIcon(QStyle::SP_BrowserStop),
                              Tr("TDAXO_Comms", "IDS_ABORT"));
    FAbort->setObjectName(QStringLiteral("Abort_Btn"));
    connect(FAbort, &QAction::triggered, this, &TCommsProgress::AbortClicked);
    connect(&commandLayer, &TDAXO_Comms::ProgressLabel, this,
            [this](const QString &text) { FView.SetLabel(TProgressLabel::Title, text); });
    commandLayer.SetProgress(this);
}

TCommsProgress::~TCommsProgress()
{
    if (FCommandLayer)
        FCommandLayer->SetProgress(nullptr);
    if (FView.ToolbarVisible()) {
        FView.SetAbortAction(nullptr);
        FView.ShowToolbar(false);
        if (FLinkNavigator)
            FLinkNavigator(nullptr);
    }
}

void TCommsProgress::DoBegin(QStringView label, qint64 maximum)
{
    FMaximum = maximum > 0 ? int(std::min<qint64>(maximum, INT_MAX)) : 100;
    FView.ShowToolbar(true);
    FView.SetBar(0, FMaximum);
    if (!label.isEmpty())
        FView.SetLabel(TProgressLabel::Title, label.toString());
    FAbort->setText(Tr("TDAXO_Comms", "IDS_ABORT")); // in the language of the moment
    FAbort->setEnabled(true);
    FView.SetAbortAction(FAbort);
    if (FLinkNavigator)
        FLinkNavigator(FMenu.get());
}

void TCommsProgress::DoStep(qint64 position, QStringView detail)
{
    // The bar steps once per reply wait, and long work takes more waits than the bar has
    // steps: past the end it starts again from the beginning rather than sitting full.
    FView.SetBar(int(position % (qint64(FMaximum) + 1)), FMaximum);
    if (!detail.isEmpty())
        FView.SetLabel(TProgressLabel::Detail1, detail.toString());
}

void TCommsProgress::DoEnd()
{
    FView.SetAbortAction(nullptr);
    FView.ShowToolbar(false);
    if (FLinkNavigator)
        FLinkNavigator(nullptr);
}

void TCommsProgress::AbortClicked()
{
    if (!FAbort->isEnabled())
        return;
    // Disabled before the notice: the notice runs the event loop, and a second click must not
    // abort again.
    FAbort->setEnabled(false);
    if (FCommandLayer)
        FCommandLayer->AbortClicked();
}
