/*
 * Sends Escape's reject() through close() so closeEvent runs, and marks the close under way so
 * that Qt's own reject() from QDialog::closeEvent ends it.
 */
#include "platform/widgets/ClosingDialog.h"

#include <QEvent>
#include <QPointer>

void TClosingDialog::reject()
{
    if (FInCloseEvent)
        QDialog::reject();
    else
        close();
}

bool TClosingDialog::event(QEvent *event)
{
    if (event->type() != QEvent::Close)
        return QDialog::event(event);
    const bool outer = FInCloseEvent;
    FInCloseEvent = true;
    // The dialog may be deleted while its close event runs; the flag is restored only if it still
    // exists.
    const QPointer<TClosingDialog> self(this);
    const bool handled = QDialog::event(event);
    if (self)
        FInCloseEvent = outer;
    return handled;
}
