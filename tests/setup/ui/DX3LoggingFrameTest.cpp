// The DX3 logging page's log conditions.
#include "setup/ui/DX3LoggingFrame.h"

#include "setup/SetupModel.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace
{

TEST(DX3LoggingFrame, ChoicesRewriteTheConditionsAndShowTheirControls)
{
    TDAXO_Info info;
    info.FSetupTabInfo.FLog.FLogMode = 2;
    info.FSetupTabInfo.FLog.FStopDelay = 100;
    info.FLogOptions.FSettings[3].FChannel = 6;
    info.FLogOptions.FSettings[3].FCondition = 3;
    TDX3Logging_Frame frame(info, 0.27);
    frame.Fill();
    EXPECT_FALSE(frame.LogOptions_Btn->isHidden());
    EXPECT_FALSE(frame.StopLogDelay_GroupBox->isHidden());
    EXPECT_EQ(frame.StopLogDelay_ComboBox->currentIndex(), 3);
    EXPECT_EQ(info.FLogOptions.FSettings[3].FCondition, 3) << "filling changes nothing";

    const struct {
        int Choice;
        bool Delay;
        bool Advanced;
        int Conditions;
    } cases[] = {{0, true, false, 1}, {1, false, false, 0}, {2, true, true, 0}};
    for (const auto &c : cases) {
        frame.Choose(c.Choice);
        EXPECT_EQ(!frame.StopLogDelay_GroupBox->isHidden(), c.Delay) << c.Choice;
        EXPECT_EQ(!frame.LogOptions_Btn->isHidden(), c.Advanced) << c.Choice;
        int conditions = 0;
        for (const TDAXO3LogSettings &s : info.FLogOptions.FSettings)
            conditions += s.FCondition != 0;
        EXPECT_EQ(conditions, c.Conditions) << c.Choice;
    }
    frame.Choose(0);
    EXPECT_EQ(info.FLogOptions.FSettings[0].FChannel, 4);
    EXPECT_EQ(info.FLogOptions.FSettings[0].FCondition, 2);

    int advanced = 0;
    QObject::connect(&frame, &TDX3Logging_Frame::AdvancedClicked, [&advanced] { ++advanced; });
    frame.LogOptions_Btn->click();
    EXPECT_EQ(advanced, 1);

    emit frame.StopLogDelay_ComboBox->activated(4);
    EXPECT_EQ(info.FSetupTabInfo.FLog.FStopDelay, 200);
}

} // namespace
