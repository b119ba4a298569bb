#pragma once
// A logger memory without a logger: reads and writes go to a byte image, every write is
// traced with its address and width, and numbered commands answer from a table of replies.
// Addresses can be made to fail to see how the transfers cope.
#include "setup/SetupLink.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <utility>

struct TTracedAccess {
    uint32_t Address;
    int Width;
    bool operator==(const TTracedAccess &) const = default;
};

class TFakeSetupLink : public TSetupLink
{
public:
    QByteArray Image = QByteArray(0x120000, '\0');
    QList<TTracedAccess> Reads;
    QList<TTracedAccess> Writes;
    QSet<uint32_t> FailingAddresses;
    // Numbered commands: the reply the caller sees per command number (missing: no reply).
    QHash<uint8_t, QByteArray> Replies;
    QList<std::pair<uint8_t, QByteArray>> Commands;
    // The engine's smoothing level; nothing: the engine confirms no exchange.
    std::optional<int> SMILevel = 6;
    QList<std::pair<bool, int>> SMICalls;
    // What the engine answers; nothing: the text never went out.
    std::optional<QString> EngineReply = QString();
    QStringList EngineTexts;
    int Reinitialised = 0;
    bool AbortFlag = false;

    QByteArray ReadMemory(uint32_t address, int count) override
    {
        Reads.append({address, count});
        if (FailingAddresses.contains(address))
            return {};
        return Image.mid(address, count);
    }
    bool WriteMemory(uint32_t address, const QByteArray &data) override
    {
        Writes.append({address, int(data.size())});
        if (FailingAddresses.contains(address))
            return false;
        Image.replace(address, data.size(), data);
        return true;
    }
    QByteArray Command(uint8_t number, const QByteArray &payload) override
    {
        Commands.append({number, payload});
        return Replies.value(number);
    }
    std::optional<int> TransferSMISettings(bool read, int value) override
    {
        SMICalls.append({read, value});
        if (SMILevel && !read)
            SMILevel = value;
        return SMILevel;
    }
    std::optional<QString> TrySendEscapedText(const QString &text, uint8_t) override
    {
        EngineTexts.append(text);
        return EngineReply;
    }
    bool ReinitialiseCAN() override
    {
        ++Reinitialised;
        return true;
    }
    bool Aborted() override { return AbortFlag; }

    // Relay commands: each call takes the next scripted reply (none left: no reply).
    struct TRelayCall {
        uint8_t Command;
        QByteArray Payload;
        int ReplyLength;
        int WaitPolls;
        bool ShowMessages;
        bool Resend;
    };
    QList<TRelayCall> RelayCalls;
    QList<QByteArray> RelayReplies;
    QByteArray Relay(uint8_t command, const QByteArray &payload, int replyLength, int waitPolls,
                     bool showMessages, bool resend) override
    {
        RelayCalls.append({command, payload, replyLength, waitPolls, showMessages, resend});
        return RelayReplies.isEmpty() ? QByteArray() : RelayReplies.takeFirst();
    }

    void Poke(uint32_t address, const QByteArray &bytes)
    {
        Image.replace(address, bytes.size(), bytes);
    }
    QByteArray Peek(uint32_t address, int count) const { return Image.mid(address, count); }
};

inline QByteArray Bytes(const char *hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}
