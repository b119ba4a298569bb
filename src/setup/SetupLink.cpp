/*
 * Carries out each TSetupLink call over the command layer, turning addresses into the layer's byte
 * form and its integer results into bools. A numbered command is looked up in its table entry,
 * refused locally when it is unknown or its payload is the wrong size, and otherwise sent in the
 * way its reply form calls for. Relay commands build their frame length from the payload size. The
 * remaining calls pass straight through.
 */
#include "setup/SetupLink.h"

#include "link/CommandLayer.h"
#include "link/FrameBuilders.h"
#include "link/SerialPort.h"
#include "setup/NumberedCommands.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSetupLink, "setup.link")

QByteArray TCommsSetupLink::ReadMemory(uint32_t address, int count)
{
    return FComms.ReadMemory(DaxoFrames::AddressBytes(address), count);
}

bool TCommsSetupLink::WriteMemory(uint32_t address, const QByteArray &data)
{
    // The whole buffer is written, and the write counts as a success only when the command layer
    // returns exactly 1.
    return FComms.WriteMemory(DaxoFrames::AddressBytes(address), data, int(data.size())) == 1;
}

QByteArray TCommsSetupLink::Command(uint8_t number, const QByteArray &payload)
{
    const auto command = NumberedCommands::Find(number);
    // An unknown number, or a payload whose size differs from the table's length, is logged and
    // answered with an empty reply, and nothing is sent.
    if (!command || payload.size() != command->PayloadLength) {
        qCWarning(lcSetupLink) << "command" << number << "refused: payload of" << payload.size()
                               << "bytes";
        return {};
    }
    switch (command->Form) {
    case TReplyForm::Acknowledgement:
    case TReplyForm::LengthByte:
        return FComms.SendCommand(number, command->FrameLength(), command->ReplyLength,
                                  command->WaitLoops, payload);
    case TReplyForm::Status:
        return FComms.SendCommandEx(number, command->FrameLength(), command->ReplyLength,
                                    command->WaitLoops, true, true, payload);
    // The frame goes out with a reply length of 0 and whatever comes back is discarded, so the
    // caller always gets an empty reply.
    case TReplyForm::None:
        FComms.SendCommandEx(number, command->FrameLength(), 0, command->WaitLoops, true, false,
                             payload);
        return {};
    }
    // Reached only for a form value outside the enumerators.
    return {};
}

std::optional<int> TCommsSetupLink::TransferSMISettings(bool read, int value)
{
    return FComms.TransferSMISettings(read ? 1 : 0, value);
}

std::optional<QString> TCommsSetupLink::TrySendEscapedText(const QString &text, uint8_t engine)
{
    return FComms.TrySendEscapedText(text, engine);
}

bool TCommsSetupLink::ReinitialiseCAN()
{
    return FComms.ReinitialiseCAN();
}

bool TCommsSetupLink::Aborted()
{
    return FComms.Abort != 0;
}

QByteArray TCommsSetupLink::Relay(uint8_t command, const QByteArray &payload, int replyLength,
                                  int waitPolls, bool showMessages, bool resend)
{
    // The frame is 5 bytes longer than the payload; an 8-byte payload, for example, gives a
    // 13-byte frame.
    return FComms.SendCommandEx(command, int(payload.size()) + 5, replyLength, waitPolls, true,
                                showMessages, payload, resend);
}

bool TCommsSetupLink::ScanCAN()
{
    // Succeeds only when the command layer returns exactly 1.
    return FComms.ScanCAN() == 1;
}

void TCommsSetupLink::WaitMs(int milliseconds)
{
    FComms.WaitMs(milliseconds);
}
