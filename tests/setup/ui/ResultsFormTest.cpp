// The health report window's items per edition.
#include "setup/ui/HealthResults.h"

#include <QAction>

#include <gtest/gtest.h>

namespace
{

TEST(ResultsForm, QORBoxEditionOffersOnlyPrintAndClose)
{
    for (bool qorBox : {false, true}) {
        // Made on the heap so that deleting it can show Current() going back to null after
        // pointing at this report while it lived.
        auto *report = new TResults_Form(nullptr, qorBox);
        EXPECT_EQ(report->TBItem3->isVisible(), !qorBox) << "email";
        EXPECT_TRUE(report->TBItem2->isVisible()) << "Print";
        EXPECT_TRUE(report->TBItem1->isVisible()) << "Close";
        EXPECT_EQ(TResults_Form::Current(), report);
        delete report;
        EXPECT_EQ(TResults_Form::Current(), nullptr);
    }
}

} // namespace
