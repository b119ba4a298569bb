#pragma once
// TClosingDialog: a dialog whose closing is decided in its closeEvent (values stored, a
// question asked, another window shown again, a device exchange ended) and that Escape must
// close the same way.
//
// Qt's reject(), which Escape calls, hides the dialog with its own close event swallowed, so
// an overridden closeEvent never runs: whatever it would store is lost, a refusal is ignored,
// and a window it would show again stays hidden. Here reject() closes the dialog as its close
// box does; closeEvent runs and may refuse. QDialog::closeEvent calls reject() in turn to end
// the close under way, and that call is Qt's own, so a closeEvent may end with
// QDialog::closeEvent and finished() and rejected() are still emitted once.
//
// accept() and done() are left as Qt has them: a dialog that means "discard" by one of its
// buttons calls done(QDialog::Rejected), not reject().
#include <QDialog>

class TClosingDialog : public QDialog
{
    Q_OBJECT
public:
    using QDialog::QDialog;

    void reject() override;

protected:
    bool event(QEvent *event) override;

private:
    bool FInCloseEvent = false;
};
