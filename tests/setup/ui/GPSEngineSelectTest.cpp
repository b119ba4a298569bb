// The "Select GPS Engine" question of two-engine units.
#include "setup/ui/GPSFrame.h"

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace
{

// Answers the modal dialog once it shows: ticks the button of that caption (none: leaves
// the dialog's own choice) and presses OK.
void AnswerWith(const QString &caption)
{
    QTimer::singleShot(0, [caption] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        for (QRadioButton *button : dialog->findChildren<QRadioButton *>())
            if (button->text() == caption)
                button->setChecked(true);
        dialog->accept();
    });
}

TEST(GPSEngineSelect, AnswersTheEngineTheUserTicks)
{
    const struct {
        QString Caption;
        int Engine;
    } cases[] = {{QString(), 0}, {QStringLiteral("GPS 2"), 1}, {QStringLiteral("GPS 1"), 0}};
    for (const auto &c : cases) {
        AnswerWith(c.Caption);
        EXPECT_EQ(AskGPSEngine(nullptr), c.Engine) << c.Caption.toStdString();
    }
}

} // namespace
