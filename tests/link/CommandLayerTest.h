#pragma once
// What every test of the command layer starts from, whatever port it talks through: a
// TDAXO_Comms with the standard polynomial, edition 0 and a logger type of the test's own,
// messages recorded instead of shown, and the set-up log collected in Log.
#include "core/model/LoggerType.h"
#include "link/CommandLayer.h"
#include "platform/Notifier.h"

#include <QStringList>
#include <gtest/gtest.h>

inline QByteArray Hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

class CommandLayerTest : public ::testing::Test
{
protected:
    CommandLayerTest() : FScope(Notes) {}

    // Puts the command layer on the port, with a reply time-out and the protocol's fixed
    // pauses scaled so exchanges stay short.
    void UsePort(TSerialPortInterface *port, int replyTimeout, double delayScale)
    {
        Comms.SetPort(port);
        Comms.SetReplyTimeout(replyTimeout);
        Comms.SetDelayScale(delayScale);
        Comms.SetCRCPolynomial(0x1021);
        Comms.SetEdition(0);
        Comms.SetLoggerType(&Type);
        Comms.SetupLog = [this](const QString &line) { Log.append(line); };
    }

    QStringList Texts(TRecordingNotifier::TKind kind) const { return Notes.Texts(kind); }
    QStringList LogLinesContaining(const QString &part) const { return Log.filter(part); }

    TRecordingNotifier Notes;
    TDAXO_Comms Comms;
    TDAXOType Type;
    QStringList Log;

private:
    TNotifierScope FScope;
};
