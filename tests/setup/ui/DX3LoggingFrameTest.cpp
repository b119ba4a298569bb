// The DX3 logging page's log conditions and the log mode they stand for.
#include "setup/ui/DX3LoggingFrame.h"

#include "../FakeSetupLink.h"
#include "setup/SetupModel.h"
#include "setup/SetupTransfers.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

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

// The logger keeps no log mode of its own on this family: what the page chose must be the mode
// the written conditions read back as, or a configuration file saved in the session reloads
// showing one choice while the logger is told another.
TEST(DX3LoggingFrame, TheStoredLogModeIsTheOneTheChosenConditionsReadBackAs)
{
    const auto readBack = [](const TDAXO_Info &written) {
        TFakeSetupLink link;
        TDAXO_Info info = written;
        TSetupTransfers(info, link, {.Family = 1}).TransferLogOptions(false);
        info.FSetupTabInfo.FLog.FLogMode = 9;
        TSetupTransfers(info, link, {.Family = 1}).TransferLogOptions(true);
        return int(info.FSetupTabInfo.FLog.FLogMode);
    };
    const TDAXO3LogSettings moving{4, 2, 0.27f}, height{6, 3, 100.0f}, none{};
    const struct {
        const char *Name;
        uint8_t Read;
        TDAXO3LogSettings First, Second;
        int Choice;
        int Mode; // stored, and ticked when a window is filled from the model
    } cases[] = {
        {"continuously, then only when moving", 1, none, none, 0, 0},
        {"only when moving, then continuously", 0, moving, none, 1, 1},
        {"advanced, then only when moving", 2, height, moving, 0, 0},
        {"advanced, then continuously", 2, height, moving, 1, 1},
        {"advanced kept", 2, height, none, 2, 2},
        // Advanced keeps the conditions, and they are still the simple ones.
        {"only when moving, then advanced", 0, moving, none, 2, 0},
        {"continuously, then advanced", 1, none, none, 2, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TDAXO_Info info;
        info.FSetupTabInfo.FLog.FLogMode = c.Read;
        info.FLogOptions.FSettings[0] = c.First;
        info.FLogOptions.FSettings[1] = c.Second;
        TDX3Logging_Frame frame(info, 0.27);
        frame.Fill();
        frame.Choose(c.Choice);
        EXPECT_EQ(info.FSetupTabInfo.FLog.FLogMode, c.Mode);
        EXPECT_EQ(readBack(info), c.Mode);

        TDX3Logging_Frame reloaded(info, 0.27);
        reloaded.Fill();
        const QList<QRadioButton *> choices =
            reloaded.LogConditions_RadioGroup->findChildren<QRadioButton *>();
        ASSERT_EQ(choices.size(), 3);
        EXPECT_TRUE(choices[c.Mode]->isChecked());
    }
}

} // namespace
