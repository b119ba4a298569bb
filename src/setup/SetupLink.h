#pragma once
// What the set-up transfers need of the logger, and what they report while they run.
//
// The transfers talk to the logger only through TSetupLink, so every address, width and code
// they send can be checked against a fake memory in a unit test; TCommsSetupLink is the real
// one over the command layer. Failures of the link itself (no reply, bad CRC) are reported by
// the command layer; the transfers report only what their own step means.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <optional>

class TDAXO_Comms;

class TSetupLink
{
public:
    virtual ~TSetupLink() = default;
    // The bytes read, empty on failure.
    virtual QByteArray ReadMemory(uint32_t address, int count) = 0;
    virtual bool WriteMemory(uint32_t address, const QByteArray &data) = 0;
    // A numbered command sent by its layout in NumberedCommands; the caller's view of the
    // reply (see TReplyForm), empty on failure or when the command has no reply.
    virtual QByteArray Command(uint8_t number, const QByteArray &payload) = 0;
    // Reads (read) or sets the GPS engine's smoothing level; the level in force, nothing when
    // the engine did not confirm it.
    virtual std::optional<int> TransferSMISettings(bool read, int value) = 0;
    // Text to GPS engine 0 or 1; what came back, empty for none. Nothing when the text never
    // went out (another exchange waiting, too long for a frame, port closed or not taking it):
    // a caller that reads an empty answer as the engine's must not be handed one then.
    virtual std::optional<QString> TrySendEscapedText(const QString &text, uint8_t engine) = 0;
    // The same for the questions where "nothing went out" and "no answer" mean the same.
    QString SendEscapedText(const QString &text, uint8_t engine)
    {
        return TrySendEscapedText(text, engine).value_or(QString());
    }
    virtual bool ReinitialiseCAN() = 0;
    // True once the user aborted the exchange.
    virtual bool Aborted() = 0;

    // One relay command of the module bus (32 listen, 33 send): the caller's view of the reply
    // (status and data), empty on failure. showMessages lets the command layer report failures;
    // resend lets it send the command again when the logger's reply comes back garbled.
    virtual QByteArray Relay(uint8_t command, const QByteArray &payload, int replyLength,
                             int waitPolls, bool showMessages, bool resend)
    {
        Q_UNUSED(command);
        Q_UNUSED(payload);
        Q_UNUSED(replyLength);
        Q_UNUSED(waitPolls);
        Q_UNUSED(showMessages);
        Q_UNUSED(resend);
        return {};
    }
    // The logger enumerates its module bus.
    virtual bool ScanCAN() { return false; }
    // A pause that keeps the event loop running.
    virtual void WaitMs(int milliseconds) { Q_UNUSED(milliseconds); }
};

class TCommsSetupLink : public TSetupLink
{
public:
    explicit TCommsSetupLink(TDAXO_Comms &comms) : FComms(comms) {}
    QByteArray ReadMemory(uint32_t address, int count) override;
    bool WriteMemory(uint32_t address, const QByteArray &data) override;
    QByteArray Command(uint8_t number, const QByteArray &payload) override;
    std::optional<int> TransferSMISettings(bool read, int value) override;
    std::optional<QString> TrySendEscapedText(const QString &text, uint8_t engine) override;
    bool ReinitialiseCAN() override;
    bool Aborted() override;
    QByteArray Relay(uint8_t command, const QByteArray &payload, int replyLength, int waitPolls,
                     bool showMessages, bool resend) override;
    bool ScanCAN() override;
    void WaitMs(int milliseconds) override;

private:
    TDAXO_Comms &FComms;
};

// Where a step shows itself: its text in the progress label, the progress bar's position, and
// lines of the set-up log. Each may be left empty.
struct TSetupFeedback {
    std::function<void(const QString &text)> StepText;
    std::function<void(int position)> Progress;
    std::function<void(const QString &line)> Log;
};
