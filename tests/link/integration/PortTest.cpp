// The real serial path against the simulated logger: QSerialPort on a pseudo-terminal.
#include "../LinkTestSupport.h"
#include "LoggerSim.h"
#include "link/FrameBuilders.h"
#include "link/SerialPort.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace
{
// WaitUntil's result is ignored, so after a timeout the read still runs on whatever has arrived;
// callers check the size or contents.
QByteArray ReadAtLeast(TSerialPortInterface &port, qsizetype count)
{
    WaitUntil([&] { return port.BytesAvailable() >= count; });
    return port.Read(count);
}
} // namespace

TEST(SerialPortOverPty, CommandReachesSimulatorAndReplyComesBack)
{
    TLoggerSim sim;
    ASSERT_TRUE(sim.Start());
    auto port = TSerialPortFactory::Create();
    ASSERT_TRUE(port->Open(sim.PortName())) << port->ErrorText().toStdString();
    port->Write(DaxoFrames::CommandFrame(TDAXOCommands.Identity, {}, 0x1021));
    // Twelve bytes are awaited, then mid(2, 8) takes offsets 2 to 9, and CheckCRC gets the same
    // value the command frame was built with.
    const QByteArray reply = ReadAtLeast(*port, 12);
    ASSERT_EQ(reply.size(), 12);
    EXPECT_TRUE(DaxoFrames::CheckCRC(reply, 0x1021));
    EXPECT_EQ(reply.mid(2, 8), QByteArray("\x02SIM0001", 8));
}

TEST(SerialPortOverPty, UnplugClosesThePortAndReplugReopensByTheSameName)
{
    TLoggerSim sim;
    const QString link = daxoTestHome() + QStringLiteral("/ttyDAXO");
    ASSERT_TRUE(sim.Start(link));
    auto port = TSerialPortFactory::Create();
    ASSERT_TRUE(port->Open(link));
    int unplugged = 0;
    QObject::connect(port.get(), &TSerialPortInterface::Unplugged, [&] { ++unplugged; });
    // The unplug must raise Unplugged exactly once and close the port, and the probe then finds
    // nothing at the link.
    sim.Unplug();
    EXPECT_TRUE(WaitUntil([&] { return unplugged == 1; }));
    EXPECT_FALSE(port->IsOpen());
    EXPECT_EQ(TSerialPortFactory::Probe(link), TPortProbe::Missing);

    ASSERT_TRUE(sim.Replug());
    EXPECT_EQ(TSerialPortFactory::Probe(link), TPortProbe::Free);
    ASSERT_TRUE(port->Open(link));
    // The probe reports Busy for our own open handle too, so Free before this Open and Busy after
    // it show the change.
    EXPECT_EQ(TSerialPortFactory::Probe(link), TPortProbe::Busy);
    port->Write(DaxoFrames::CommandFrame(TDAXOCommands.ScanBus, {}, 0x1021));
    // The two-byte payload is matched against a four-byte read, so WithCRC adds two bytes here.
    EXPECT_EQ(ReadAtLeast(*port, 4), DaxoFrames::WithCRC(QByteArray("\xFF\x01", 2), 0x1021));
}
