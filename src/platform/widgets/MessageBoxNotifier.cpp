/*
 * Implements the program's notifier with modal QMessageBox dialogs. Errors, warnings and
 * information each open a box with the matching icon and a single OK button. Ask builds the button
 * set from the question kind, preselects the default answer, and maps the clicked button back to
 * an answer. Every box is titled with the application name and parented to the active window, and
 * exec() blocks until the user closes it.
 */
#include "platform/widgets/MessageBoxNotifier.h"

#include <QApplication>
#include <QMessageBox>

namespace
{
// Maps an answer to the standard button to preselect. The return after the switch covers any value
// outside the four cases.
QMessageBox::StandardButton ButtonFor(TAnswer answer)
{
    switch (answer) {
    case TAnswer::Ok:
        return QMessageBox::Ok;
    case TAnswer::Yes:
        return QMessageBox::Yes;
    case TAnswer::No:
        return QMessageBox::No;
    case TAnswer::Cancel:
        return QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

void Show(QMessageBox::Icon icon, const QString &text)
{
    QMessageBox box(icon, QCoreApplication::applicationName(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}
} // namespace

void TMessageBoxNotifier::ShowError(const QString &text)
{
    Show(QMessageBox::Critical, text);
}

void TMessageBoxNotifier::ShowWarning(const QString &text)
{
    Show(QMessageBox::Warning, text);
}

void TMessageBoxNotifier::ShowInfo(const QString &text)
{
    Show(QMessageBox::Information, text);
}

TAnswer TMessageBoxNotifier::Ask(const QString &text, TQuestionButtons buttons,
                                 TAnswer defaultAnswer)
{
    QMessageBox::StandardButtons set;
    switch (buttons) {
    case TQuestionButtons::YesNo:
        set = QMessageBox::Yes | QMessageBox::No;
        break;
    case TQuestionButtons::YesNoCancel:
        set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    case TQuestionButtons::OkCancel:
        set = QMessageBox::Ok | QMessageBox::Cancel;
        break;
    }
    QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(), text, set,
                    QApplication::activeWindow());
    box.setDefaultButton(ButtonFor(defaultAnswer));
    switch (box.exec()) {
    case QMessageBox::Yes:
        return TAnswer::Yes;
    case QMessageBox::No:
        return TAnswer::No;
    case QMessageBox::Ok:
        return TAnswer::Ok;
    case QMessageBox::Cancel:
        return TAnswer::Cancel;
    // Taken when exec() returns none of the four buttons. The result counts as Cancel where the
    // set offers Cancel, and as No for YesNo.
    default:
        return buttons == TQuestionButtons::OkCancel || buttons == TQuestionButtons::YesNoCancel
                   ? TAnswer::Cancel
                   : TAnswer::No;
    }
}
