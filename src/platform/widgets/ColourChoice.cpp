/*
 * Runs a heap colour dialog modally; the guarded pointer shows whether the dialog was destroyed
 * during exec, and then nothing is read or deleted.
 */
#include "platform/widgets/ColourChoice.h"

#include <QColorDialog>
#include <QPointer>

QColor ChooseColour(const QColor &initial, QWidget *parent)
{
    QPointer<QColorDialog> dialog = new QColorDialog(initial, parent);
    const int result = dialog->exec();
    if (!dialog)
        return QColor();
    const QColor chosen = result == QDialog::Accepted ? dialog->selectedColor() : QColor();
    delete dialog.data();
    return chosen;
}
