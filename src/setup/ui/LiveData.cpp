/*
 * Builds the enlarged live-value window: a twelve-character red LED matrix above a toolbar with a
 * Close action. ShowValue replaces the matrix text each time the owning frame's timer delivers a
 * new reading.
 */
#include "setup/ui/LiveData.h"

#include "setup/ui/SetupWindowTexts.h"

#include "platform/widgets/LiveGauges.h"

#include <QAction>
#include <QKeyEvent>
#include <QToolBar>
#include <QVBoxLayout>

TLiveData::TLiveData(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LiveData"));
    auto *layout = new QVBoxLayout(this);
    Display1 = new TLedMatrix(this);
    Display1->setObjectName(QStringLiteral("Display1"));
    Display1->SetCharacters(12);
    Display1->SetColours(QColor(255, 0, 0), QColor(64, 0, 0), QColor(24, 0, 0));
    Display1->SetText(QStringLiteral("  000.0"));
    layout->addWidget(Display1);
    auto *bar = new QToolBar(this);
    Close_Btn = bar->addAction(SetupWindowText("IDS_CLOSE_ITEM"), this, &QDialog::close);
    Close_Btn->setObjectName(QStringLiteral("Close_Btn"));
    layout->addWidget(bar);
}

void TLiveData::ShowValue(const QString &text)
{
    Display1->SetText(text);
}

// Ctrl+F4 closes the window like the Close action. Every other key goes on to QDialog's own
// handling, so Escape still closes it.
void TLiveData::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F4 && (event->modifiers() & Qt::ControlModifier)) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}
