#pragma once
// The command layer on a real serial port (QSerialPort on a pseudo-terminal) talking to the
// simulated logger in the same process. Time-outs are short: replies over a pseudo-terminal
// take well under a millisecond.
#include "../CommandLayerTest.h"
#include "../LinkTestSupport.h"
#include "LoggerSim.h"
#include "link/SerialPort.h"
#include "test_support.h"

#include <memory>

class SimFixture : public CommandLayerTest
{
protected:
    static constexpr int Timeout = 150;

    SimFixture()
    {
        LinkPath = daxoTestHome() + QStringLiteral("/ttyDAXO");
        Sim.SetStreamSource(std::make_unique<TRepeatingSource>(QByteArray("$DX2100\0", 8)));
        Sim.SetStreamTiming(20, 20);
        EXPECT_TRUE(Sim.Start(LinkPath));
        Port = TSerialPortFactory::Create();
        EXPECT_TRUE(Port->Open(LinkPath)) << Port->ErrorText().toStdString();
        UsePort(Port.get(), Timeout, 0.2);
    }

    QString LinkPath;
    TLoggerSim Sim;
    std::unique_ptr<TSerialPortInterface> Port;
};
