/*
 * TWidgetProgressToolbar drives widgets it does not own, held through QPointer. Each method first
 * checks its pointer, and does nothing, or returns an empty string, false or 0, when the widget
 * was never given or is gone. TProgressToolbarWidget builds its own hidden toolbar with a bold
 * title, a bar, two detail labels and an abort button. It hands those parts to a
 * TWidgetProgressToolbar that it owns, and forwards every view call to it.
 */
#include "platform/widgets/ProgressToolbar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>

TWidgetProgressToolbar::TWidgetProgressToolbar(QWidget *toolbar, QLabel *title, QLabel *detail1,
                                               QLabel *detail2, QProgressBar *bar,
                                               QToolButton *abortButton)
    : FToolbar(toolbar), FTitle(title), FDetail1(detail1), FDetail2(detail2), FBar(bar),
      FAbortButton(abortButton)
{
    // The abort button stays hidden until SetAbortAction gives it an action.
    if (FAbortButton)
        FAbortButton->hide();
}

void TWidgetProgressToolbar::Reset()
{
    if (FBar) {
        FBar->setRange(0, 100);
        FBar->setValue(0);
    }
    for (QLabel *label : {FTitle.data(), FDetail1.data(), FDetail2.data()}) {
        if (label)
            label->clear();
    }
}

void TWidgetProgressToolbar::ShowToolbar(bool visible)
{
    if (!FToolbar)
        return;
    // isHidden, not isVisible: the toolbar counts as shown even while its window is not.
    if (FToolbar->isHidden() == !visible)
        return;
    // The reset runs only on a real change of visibility, so showing and hiding both start from 0
    // of 100 with empty labels. A repeated call with the same visibility returned above and keeps
    // the current figures.
    Reset();
    FToolbar->setVisible(visible);
}

bool TWidgetProgressToolbar::ToolbarVisible() const
{
    return FToolbar && !FToolbar->isHidden();
}

QLabel *TWidgetProgressToolbar::LabelOf(TProgressLabel which) const
{
    switch (which) {
    case TProgressLabel::Title:
        return FTitle;
    case TProgressLabel::Detail1:
        return FDetail1;
    case TProgressLabel::Detail2:
        return FDetail2;
    }
    return nullptr;
}

void TWidgetProgressToolbar::SetLabel(TProgressLabel which, const QString &text)
{
    if (QLabel *label = LabelOf(which))
        label->setText(text);
}

QString TWidgetProgressToolbar::Label(TProgressLabel which) const
{
    const QLabel *label = LabelOf(which);
    return label ? label->text() : QString();
}

void TWidgetProgressToolbar::SetBar(int position, int maximum)
{
    if (!FBar)
        return;
    // The range is set only when the maximum changes, so repeated updates against the same maximum
    // just move the value.
    if (FBar->maximum() != maximum)
        FBar->setRange(0, maximum);
    FBar->setValue(position);
}

int TWidgetProgressToolbar::BarPosition() const
{
    return FBar ? FBar->value() : 0;
}

void TWidgetProgressToolbar::SetAbortAction(QAction *action)
{
    if (!FAbortButton)
        return;
    // A null action leaves the button's previous default action in place and only hides the
    // button.
    if (action)
        FAbortButton->setDefaultAction(action);
    FAbortButton->setVisible(action != nullptr);
}

TProgressToolbarWidget::TProgressToolbarWidget(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    setObjectName(QStringLiteral("Progress_Toolbar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    auto *title = new QLabel(this);
    title->setObjectName(QStringLiteral("Progress_Label"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto *bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("ProgressBar"));
    bar->setFixedWidth(200);
    auto *detail1 = new QLabel(this);
    detail1->setObjectName(QStringLiteral("Progress_Label1"));
    auto *detail2 = new QLabel(this);
    detail2->setObjectName(QStringLiteral("Progress_Label2"));
    FAbortButton = new QToolButton(this);
    FAbortButton->setObjectName(QStringLiteral("Abort_Btn"));
    FAbortButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(title);
    layout->addWidget(bar);
    layout->addWidget(detail1);
    layout->addWidget(detail2);
    layout->addWidget(FAbortButton);
    layout->addStretch();
    // Starts hidden, so the first ShowToolbar(true) is a real change and resets the figures.
    hide();
    // The view receives parts that this widget owns as their Qt parent; the view only holds
    // guarded pointers to them.
    FView =
        std::make_unique<TWidgetProgressToolbar>(this, title, detail1, detail2, bar, FAbortButton);
    // Starts the bar at 0 of 100, the same figures a reset gives.
    FView->SetBar(0, 100);
}

TProgressToolbarWidget::~TProgressToolbarWidget() = default;
