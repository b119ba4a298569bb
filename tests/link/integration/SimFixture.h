#pragma once
// The command layer on a real serial port (QSerialPort on a pseudo-terminal) talking to the
// simulated logger in the same process. Time-outs are short: replies over a pseudo-terminal
// take well under a millisecond.
#include "../LinkTestSupport.h"
#include "LoggerSim.h"
#include "core/LoggerType.h"
#include "link/DAXO_Comms.h"
#include "link/SerialPort.h"
#include "platform/Notifier.h"
#include "test_support.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

inline QByteArray Hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

class SimFixture : public ::testing::Test
{
protected:
    static constexpr int Timeout = 150;

    SimFixture() : FScope(Notes)
    {
        LinkPath = daxoTestHome() + QStringLiteral("/ttyDAXO");
        Sim.SetStreamSource(std::make_unique<TRepeatingSource>(QByteArray("$DX2100\0", 8)));
        Sim.SetStreamTiming(20, 20);
        EXPECT_TRUE(Sim.Start(LinkPath));
        Port = TSerialPortFactory::Create();
        EXPECT_TRUE(Port->Open(LinkPath)) << Port->ErrorText().toStdString();
        Comms.SetPort(Port.get());
        Comms.SetReplyTimeout(Timeout);
        Comms.SetDelayScale(0.2);
        Comms.SetCRCPolynomial(0x1021);
        Comms.SetEdition(0);
        Comms.SetLoggerType(&Type);
        Comms.SetupLog = [this](const QString &line) { Log.append(line); };
    }

    QStringList Texts(TRecordingNotifier::TKind kind) const { return Notes.Texts(kind); }
    QStringList LogLinesContaining(const QString &part) const { return Log.filter(part); }

    QString LinkPath;
    TLoggerSim Sim;
    std::unique_ptr<TSerialPortInterface> Port;
    TDAXO_Comms Comms;
    TDAXOType Type;
    TRecordingNotifier Notes;
    QStringList Log;

private:
    TNotifierScope FScope;
};
