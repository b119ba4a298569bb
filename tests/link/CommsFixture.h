#pragma once
// A command layer on a fake port, with messages recorded and the set-up log collected.
// Time-outs and the protocol's fixed pauses are shortened so exchanges take milliseconds.
#include "CommandLayerTest.h"
#include "FakePort.h"
#include "LinkTestSupport.h"

class CommsFixture : public CommandLayerTest
{
protected:
    static constexpr int Timeout = 40;

    CommsFixture()
    {
        Port.Open(QStringLiteral("fake"));
        UsePort(&Port, Timeout, 0.02);
    }

    // Replies, one list per frame written, in order; frames beyond the list get silence.
    void ReplyInTurn(QList<QList<TDelivery>> replies)
    {
        Port.Responder = [replies = std::move(replies), n = 0](const QByteArray &) mutable {
            return n < replies.size() ? replies[n++] : QList<TDelivery>();
        };
    }

    TFakePort Port;
};
