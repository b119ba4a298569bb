// The bit-timing calculator window: what the user sees for a stored pair, what Calculate
// lists or marks, and how a row is chosen.
#include "setup/ui/CANBaudRateCalc.h"

#include "platform/Notifier.h"
#include "setup/CanBitTimingModel.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include <gtest/gtest.h>

namespace
{
void PressEnter(QWidget *w)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

struct CalcFixture : ::testing::Test {
    TRecordingNotifier Notes;
    TNotifierScope Scope{Notes};
    TCANBaudRateCalc Calc;

    QLineEdit *Edit(const char *name) { return Calc.findChild<QLineEdit *>(QLatin1String(name)); }
    QTableView *Grid() { return Calc.findChild<QTableView *>(QStringLiteral("Grid")); }
    bool SelectShown() const
    {
        return !Calc.findChild<QLabel *>(QStringLiteral("Select_Label"))->isHidden();
    }
    void Ask(const char *rate, const char *tolerance)
    {
        Edit("freq_edit")->setText(QLatin1String(rate));
        Edit("Tolerance_edit")->setText(QLatin1String(tolerance));
        PressEnter(Edit("freq_edit"));
    }
};
} // namespace

TEST_F(CalcFixture, StoredPairStartsTheRateFieldForEitherController)
{
    Calc.BTR0 = 0x81;
    Calc.BTR1 = 0x32;
    EXPECT_EQ(Calc.DecodeBTRText(), QStringLiteral("500.000"));
    EXPECT_EQ(Edit("freq_edit")->text(), QStringLiteral("500.000"));
    EXPECT_EQ(Edit("Clock_Edit")->text(), QStringLiteral("16"));
    EXPECT_FALSE(Calc.findChild<QGroupBox *>(QStringLiteral("Samples_RadioGroup"))->isHidden());

    Calc.DeviceCode = 58; // '$'..'>' units carry the 48 MHz controller
    Calc.BTR0 = 58;
    Calc.BTR1 = 203;
    EXPECT_EQ(Calc.DecodeBTRText(), QStringLiteral("250.000"));
    EXPECT_EQ(Edit("Clock_Edit")->text(), QStringLiteral("48"));
    EXPECT_TRUE(Calc.findChild<QGroupBox *>(QStringLiteral("Samples_RadioGroup"))->isHidden());
    EXPECT_EQ(OtherRateCaption(QStringLiteral("Other"), 58, 58, 197),
              QStringLiteral("Other - 500.000 KBit"));
}

TEST_F(CalcFixture, CalculateListsMarksOrRefuses)
{
    Ask("500", "0");
    EXPECT_GT(Calc.ResultModel()->rowCount(), 10);
    EXPECT_TRUE(SelectShown());
    EXPECT_EQ(Grid()->model()->data(Grid()->model()->index(0, 3)).toString(),
              QStringLiteral("500.000"));

    // The first field that is not a number turns red and the list empties.
    Ask("500", "5%");
    EXPECT_EQ(TCANBaudRateCalc::FieldMark(Edit("Tolerance_edit")), QStringLiteral("red"));
    EXPECT_EQ(Calc.ResultModel()->rowCount(), 0);
    EXPECT_FALSE(SelectShown());
    Ask("fast", "5%");
    EXPECT_EQ(TCANBaudRateCalc::FieldMark(Edit("freq_edit")), QStringLiteral("red"));

    // Numbers again: the marks go; no setting near 3 kbit/s turns the rate field orange.
    Ask("3", "1");
    EXPECT_EQ(TCANBaudRateCalc::FieldMark(Edit("Tolerance_edit")), QString());
    EXPECT_EQ(TCANBaudRateCalc::FieldMark(Edit("freq_edit")), QStringLiteral("orange"));
    EXPECT_EQ(Calc.ResultModel()->rowCount(), 0);
    EXPECT_FALSE(SelectShown());
}

TEST_F(CalcFixture, EnterOnAHighlightedRowChoosesItAndSaysSo)
{
    Calc.BTR0 = 0x81;
    Calc.BTR1 = 0x32;
    Ask("125", "0");
    ASSERT_GT(Calc.ResultModel()->rowCount(), 10);
    // Sorted by sample point first, so the tenth row is not simply the search's tenth.
    Grid()->horizontalHeader()->sectionClicked(4);
    const auto &rows = Calc.ResultModel()->Rows();
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_LE(int64_t(rows[i - 1].SampleNum) * rows[i].SampleDen,
                  int64_t(rows[i].SampleNum) * rows[i - 1].SampleDen);
    const TBitTiming tenth = Calc.ResultModel()->Row(9);
    Grid()->setCurrentIndex(Grid()->model()->index(9, 0));
    PressEnter(Grid());
    EXPECT_EQ(Calc.result(), QDialog::Accepted);
    EXPECT_EQ(Calc.BTR0, tenth.BTR0);
    EXPECT_EQ(Calc.BTR1, tenth.BTR1);
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Info), QStringList{"Baud Rate set"});
}

TEST_F(CalcFixture, ClosingWithoutChoosingKeepsThePair)
{
    Calc.BTR0 = 0x81;
    Calc.BTR1 = 0x32;
    Ask("250", "0");
    EXPECT_FALSE(Calc.ChooseRow(Calc.ResultModel()->rowCount()));
    Calc.findChild<QPushButton *>(QStringLiteral("Close_Button"))->click();
    EXPECT_EQ(Calc.result(), QDialog::Rejected);
    EXPECT_EQ(Calc.BTR0, 0x81);
    EXPECT_EQ(Calc.BTR1, 0x32);
    EXPECT_TRUE(Notes.Notices.isEmpty());
}

// Restoring the minimised calculator is not the caller showing it again: the rate, samples
// and list the user worked out stay, and a row then chosen is what they asked for.
TEST_F(CalcFixture, RestoringFromMinimisedKeepsTheUsersSearch)
{
    Calc.BTR0 = 0x81; // 500 kbit/s, one sample
    Calc.BTR1 = 0x32;
    Calc.show();
    QRadioButton *three = nullptr;
    for (QRadioButton *b : Calc.findChildren<QRadioButton *>())
        if (b->text() == QLatin1String("3"))
            three = b;
    ASSERT_NE(three, nullptr);
    ASSERT_FALSE(three->isChecked());
    three->setChecked(true);
    Ask("250", "0");
    ASSERT_GT(Calc.ResultModel()->rowCount(), 0);

    Calc.setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    Calc.setWindowState(Qt::WindowNoState);
    QApplication::processEvents();
    ASSERT_TRUE(Calc.isVisible());
    EXPECT_EQ(Edit("freq_edit")->text(), QStringLiteral("250"));
    EXPECT_TRUE(three->isChecked());
    EXPECT_TRUE(SelectShown());
    ASSERT_GT(Calc.ResultModel()->rowCount(), 0);
    const TBitTiming first = Calc.ResultModel()->Row(0);
    EXPECT_EQ(first.RateText(), QStringLiteral("250.000"));
    EXPECT_TRUE(BTRThreeSamples(first.BTR1));

    // Shown again by its caller, the window starts from the stored pair.
    Calc.hide();
    Calc.show();
    EXPECT_EQ(Edit("freq_edit")->text(), QStringLiteral("500.000"));
    EXPECT_FALSE(three->isChecked());
    EXPECT_EQ(Calc.ResultModel()->rowCount(), 0);
}
