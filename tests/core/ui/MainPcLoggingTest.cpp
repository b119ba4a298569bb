// The main window's side of PC logging: its function keys reach the PC-logging window while it
// exists (and still reach the report generator), blocking passes through, and the Telemetry
// Mode tick is stored at once.
#include <gtest/gtest.h>

#include <QAction>

#include "MainUnderTest.h"
#include "core/settings/RegistryRoutines.h"
#include "core/settings/SettingsSections.h"
#include "seams/Services.h"

namespace
{

// Records key numbers, and records each block call as "block hide", with each bool written by arg
// as 1 or 0.
class TFakeDiskLogging : public TDiskLoggingService
{
public:
    bool FunctionKey(int number) override
    {
        Keys << number;
        return true;
    }
    void SetBlocked(bool block, bool hide) override
    {
        Blocked << QStringLiteral("%1 %2").arg(block).arg(hide);
    }
    bool Busy() const override { return false; }
    bool AutoFilterTicked() const override { return false; }
    bool FilterRunning() const override { return false; }
    void CloseQuietly() override {}
    QList<int> Keys;
    QStringList Blocked;
};

TEST(MainPcLogging, FunctionKeysReachThePcLoggingWindowWhileItExists)
{
    TMainUnderTest main(QStringLiteral("DAXO Tools"));
    const TFunctionKey keys[] = {TFunctionKey::F2, TFunctionKey::F3, TFunctionKey::F5,
                                 TFunctionKey::F7, TFunctionKey::F8, TFunctionKey::F12};
    // Without a disk-logging service, F5, F8 and F12 find nothing to take them and return false.
    for (TFunctionKey key : {TFunctionKey::F5, TFunctionKey::F8, TFunctionKey::F12})
        EXPECT_FALSE(main->HandleFunctionKey(key)) << "nothing to take it";

    TFakeDiskLogging window;
    // Once the service is set, all six keys return true and arrive as the numbers 2, 3, 5, 7, 8
    // and 12, in order.
    main.Services().PcLogging.DiskLogging = &window;
    for (TFunctionKey key : keys)
        EXPECT_TRUE(main->HandleFunctionKey(key));
    EXPECT_EQ(window.Keys, QList<int>({2, 3, 5, 7, 8, 12}));

    // Both flags are passed on unchanged: "1 1" for blocking and hiding, "0 0" for the release.
    main->SetDiskLoggingBlocked(true, true);
    main->SetDiskLoggingBlocked(false, false);
    EXPECT_EQ(window.Blocked, QStringList({"1 1", "0 0"}));
    // Cleared before the local service goes out of scope.
    main.Services().PcLogging.DiskLogging = nullptr;
}

TEST(MainPcLogging, TelemetryModeIsStoredWhenTicked)
{
    TMainUnderTest main(QStringLiteral("DAXO Tools"));
    auto *item = Named<QAction>(main, "TelemetryMode_Item");
    ASSERT_TRUE(item);
    const bool before = item->isChecked();
    // Enabled by hand so the trigger toggles the tick. The read falls back to the old state, so
    // the check only passes if the new state was written.
    item->setEnabled(true);
    item->trigger();
    EXPECT_EQ(TRegistryRoutines::ReadWriteBool(Sections::Options, u"Telemetry Mode", false, RegRead,
                                               before),
              !before);
    EXPECT_EQ(main->TelemetryMode(), !before);
}

} // namespace
