// Escape (reject) closes a dialog through its closeEvent, as its close box does: the close
// handling runs once, may refuse, and a modal run ends as it would from the close box.
#include "platform/widgets/ClosingDialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

namespace
{

// How the dialog's closeEvent ends.
enum class TEnding { QDialogCloseEvent, AcceptsItself, Refuses };

// A TClosingDialog whose closeEvent counts its runs and then ends as FEnding says: through
// QDialog's own handling, by accepting the event itself, or by ignoring it to refuse the close.
class TProbe : public TClosingDialog
{
public:
    explicit TProbe(TEnding ending) : FEnding(ending)
    {
        // Counting finished separates the endings: the case table expects it emitted once through
        // QDialog's own closeEvent and never when the probe accepts or refuses the event itself.
        connect(this, &QDialog::finished, this, [this] { ++Finished; });
    }
    TEnding FEnding;
    int CloseEvents = 0;
    int Finished = 0;
    // Counted outside too, for a dialog that deletes itself.
    int *Outside = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        ++CloseEvents;
        // The outside counter is still readable after a WA_DeleteOnClose dialog has been deleted,
        // when the probe's own fields are gone.
        if (Outside)
            ++*Outside;
        switch (FEnding) {
        case TEnding::QDialogCloseEvent:
            QDialog::closeEvent(event);
            break;
        case TEnding::AcceptsItself:
            event->accept();
            break;
        case TEnding::Refuses:
            event->ignore();
            break;
        }
    }
};

// The event is sent, not posted, so the dialog's key handling has finished by the time this
// returns.
void PressEscape(QWidget &widget)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
}

TEST(ClosingDialog, EscapeAndRejectCloseExactlyAsTheCloseBoxDoes)
{
    struct TWay {
        const char *Name;
        void (*Close)(TProbe &);
    };
    const TWay ways[] = {
        {"close box", [](TProbe &d) { d.close(); }},
        {"Escape", [](TProbe &d) { PressEscape(d); }},
        {"reject", [](TProbe &d) { d.reject(); }},
    };
    // Closes is whether the dialog ends hidden; Finished is how often finished is emitted. Every
    // way of closing must give the same row.
    const struct {
        TEnding Ending;
        bool Closes;
        int Finished;
    } cases[] = {
        {TEnding::QDialogCloseEvent, true, 1},
        {TEnding::AcceptsItself, true, 0},
        {TEnding::Refuses, false, 0},
    };
    for (const auto &c : cases) {
        for (const TWay &way : ways) {
            SCOPED_TRACE(::testing::Message() << way.Name << ", ending " << int(c.Ending));
            TProbe dialog(c.Ending);
            dialog.show();
            way.Close(dialog);
            EXPECT_EQ(dialog.CloseEvents, 1) << "the close handling runs, once";
            EXPECT_EQ(dialog.isVisible(), !c.Closes);
            EXPECT_EQ(dialog.Finished, c.Finished);
            if (c.Closes) {
                // A close by any of the three ways leaves the result Rejected, whichever ending
                // let it through.
                EXPECT_EQ(dialog.result(), QDialog::Rejected);
            }
        }
    }
}

TEST(ClosingDialog, EscapeEndsAModalRunOnlyWhenTheCloseHandlingLetsIt)
{
    TProbe dialog(TEnding::Refuses);
    // A zero timeout fires inside exec's event loop, so both presses reach a dialog that is
    // already running modally.
    QTimer::singleShot(0, &dialog, [&dialog] {
        PressEscape(dialog);
        EXPECT_TRUE(dialog.isVisible()) << "a refused close keeps the modal run going";
        // After one refused press, switching the ending lets the second press go through QDialog's
        // handling and end the run.
        dialog.FEnding = TEnding::QDialogCloseEvent;
        PressEscape(dialog);
    });
    // A refused close must not leave the run spinning for ever should the second press fail.
    QTimer::singleShot(5000, &dialog, [&dialog] { dialog.done(42); });
    // Rejected rather than 42 shows that the second Escape ended the run, not the fallback timer.
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(dialog.CloseEvents, 2);
    EXPECT_EQ(dialog.Finished, 1);
}

TEST(ClosingDialog, EscapeDeletesADeleteOnCloseDialogAfterItsCloseHandling)
{
    QPointer<TProbe> dialog = new TProbe(TEnding::AcceptsItself);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    int closeEvents = 0;
    dialog->Outside = &closeEvents;
    dialog->open();
    PressEscape(*dialog);
    // Flushing deferred deletes is what makes the QPointer null here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(closeEvents, 1);
}

} // namespace
