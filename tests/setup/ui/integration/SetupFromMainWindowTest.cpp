// "DAXO Set-up" from the main window in live mode, as the program assembles it: the device link
// on the simulated logger's announced port, the set-up engine with the windows attached. The
// item reads the logger, opens its family's window, and closing the window writes the set-up
// back and ends the exchange.
#include "../../../core/ui/MainUnderTest.h"
#include "LoggerSim.h"
#include "StreamSource.h"
#include "core/model/GlobalVariables.h"
#include "link/CommandLayer.h"
#include "link/LiveValues.h"
#include "link/PortSelection.h"
#include "link/SerialPort.h"
#include "link/UsbDetection.h"
#include "link/ui/COMPortForm.h"
#include "link/ui/DeviceLinkSetup.h"
#include "platform/Notifier.h"
#include "setup/SetupInstall.h"
#include "setup/ui/DAXOIISetup.h"
#include "setup/ui/SetupWindows.h"
#include "test_support.h"

#include <QAction>
#include <QDir>

#include <gtest/gtest.h>

namespace
{
class TNoDevices final : public TUsbDeviceSource
{
public:
    QList<TUsbSerialDevice> SerialDevices() override { return {}; }
};

void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(SetupFromMainWindow, TheItemOpensTheLoggersWindowAndClosingItEndsTheExchange)
{
    TRecordingNotifier notes;
    const TNotifierScope scope(notes);
    TMainUnderTest main(QStringLiteral("DAXO Tools"));
    main->show();
    Settle();

    QDir().mkpath(AnnouncedPortsFolder());
    const QString simPort = AnnouncedPortsFolder() + QStringLiteral("/logger-sim");
    TLoggerSim sim(uint16_t(GlobalVariables->Constants.CRCPolynomial));
    sim.ApplyPersonality(TSimPersonality::ForFamily(0));
    sim.SetStreamSource(std::make_unique<TRepeatingSource>(QByteArray("$DX2100\0", 8)));
    sim.SetStreamTiming(20, 20);
    ASSERT_TRUE(sim.Start(simPort));

    TNoDevices devices;
    TDeviceLinkHost link;
    link.UsbDevices = &devices;
    ASSERT_TRUE(InstallDeviceLink(main.Services(), main.get(), link));
    TLoggerSetupHost host;
    host.DataFolder = daxoTestHome();
    host.CommandLayer = [] { return DAXO_Comms; };
    host.LiveValues = [] { return Comms; };
    host.OpenPort = [] {
        return PortSelection && (PortSelection->Port().IsOpen() || PortSelection->OpenSelected());
    };
    host.PortName = [] { return PortSelection ? PortSelection->SelectedPort() : QString(); };
    AttachSetupWindows(
        host, [] { return CurrentLoggerSetup(); },
        [] { return GlobalVariables ? &GlobalVariables->DAXOType : nullptr; });
    InstallLoggerSetup(main.Services(), *GlobalVariables, host);
    // As at the program's start, the items follow what is installed.
    main->UpdateFeatureItems();

    // The item switches the source to the logger itself.
    DeviceLink->PortForm().Ports().SelectPort(simPort);
    Settle();
    QAction *item = main->findChild<QAction *>(QStringLiteral("DAXOSetup_Item"));
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();

    auto *window = qobject_cast<TDAXOIISetup_Form *>(OpenSetupWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GlobalVariables->RealTimeMode, 1);
    EXPECT_TRUE(window->isVisible());
    ASSERT_NE(Comms, nullptr);
    EXPECT_TRUE(Comms->CommandSession);
    Settle();
    QAction *close = window->findChild<QAction *>(QStringLiteral("Close_Btn"));
    ASSERT_TRUE(close->isEnabled());
    close->trigger();
    Settle();
    EXPECT_EQ(OpenSetupWindow(), nullptr);
    EXPECT_FALSE(Comms->CommandSession);
    EXPECT_EQ(CurrentLoggerSetup(), nullptr) << "the exchange's model is freed once it ended";
    EXPECT_TRUE(notes.Notices.isEmpty()) << notes.Notices.first().Text.toStdString();

    RemoveLoggerSetup(main.Services());
    RemoveDeviceLink();
    GlobalVariables->SetRealTimeMode(0);
    Settle();
}
} // namespace
