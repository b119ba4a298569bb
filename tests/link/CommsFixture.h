#pragma once
// A command layer on a fake port, with messages recorded and the set-up log collected.
// Time-outs and the protocol's fixed pauses are shortened so exchanges take milliseconds.
#include "FakePort.h"
#include "LinkTestSupport.h"
#include "core/LoggerType.h"
#include "link/DAXO_Comms.h"
#include "platform/Notifier.h"

#include <QStringList>
#include <gtest/gtest.h>

inline QByteArray Hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

class CommsFixture : public ::testing::Test
{
protected:
    static constexpr int Timeout = 40;

    CommsFixture() : FScope(Notes)
    {
        Port.Open(QStringLiteral("fake"));
        Comms.SetPort(&Port);
        Comms.SetReplyTimeout(Timeout);
        Comms.SetDelayScale(0.02);
        Comms.SetCRCPolynomial(0x1021);
        Comms.SetEdition(0);
        Comms.SetLoggerType(&Type);
        Comms.SetupLog = [this](const QString &line) { Log.append(line); };
    }

    // Replies, one list per frame written, in order; frames beyond the list get silence.
    void ReplyInTurn(QList<QList<TDelivery>> replies)
    {
        Port.Responder = [replies = std::move(replies), n = 0](const QByteArray &) mutable {
            return n < replies.size() ? replies[n++] : QList<TDelivery>();
        };
    }

    QStringList LogLinesContaining(const QString &part) const { return Log.filter(part); }

    TFakePort Port;
    TDAXO_Comms Comms;
    TDAXOType Type;
    TRecordingNotifier Notes;
    QStringList Log;

private:
    TNotifierScope FScope;
};
