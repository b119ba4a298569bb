#include "setup/NumberedCommands.h"

#include "link/FrameBuilders.h"

#include <array>

namespace
{
using enum TReplyForm;
namespace C = NumberedCommands;

// Number, payload bytes, reply form, reply bytes on the wire, waits.
constexpr std::array kCommands{
    TNumberedCommand{C::Clock, 0, Status, 10, 3},             // FF 06 h m x d mo y CRC
    TNumberedCommand{C::ClearRAM, 0, Acknowledgement, 4, 25}, //
    TNumberedCommand{C::ScanBus, 0, Acknowledgement, 4, 5},   //
    TNumberedCommand{C::FirmwareRevision, 0, Status, 5, 3},   // FF 01 v CRC
    TNumberedCommand{C::InternalBattery, 0, Status, 6, 3},    // FF 01 hi lo CRC
    TNumberedCommand{C::ExternalSupply, 0, Status, 6, 3},     // FF 01 hi lo CRC
    TNumberedCommand{C::GPSFirmware, 0, Status, 8, 3},        // FF 01 c1..c4 CRC
    TNumberedCommand{C::CardInformation, 0, Status, 76, 5},   //
    TNumberedCommand{C::ReloadSettings, 0, Acknowledgement, 4, 7},
    TNumberedCommand{C::HardwareRevision, 0, Status, 5, 3}, // FF 01 v CRC
    TNumberedCommand{C::DebugVelocity, 2, Acknowledgement, 4, 3},
    TNumberedCommand{C::OutputConfigureMode, 1, Acknowledgement, 4, 3},
    TNumberedCommand{C::ForceGPSVersion, 0, None, 0, 1},        //
    TNumberedCommand{C::StartCalibration, 0, Status, 4, 5},     // FF 01 CRC
    TNumberedCommand{C::CalibrationReadings, 0, Status, 36, 5}, // FF 01 4 doubles CRC
    TNumberedCommand{C::CalibrationSupported, 0, Status, 4, 5}, // FF 01 CRC
    TNumberedCommand{C::InternalAD, 0, Status, 20, 5},          // FF 01 4 singles CRC
    TNumberedCommand{C::RelayListen, 4, Status, 4, 2},          // FF status CRC
    TNumberedCommand{C::RelaySend, 13, Status, 29, 2},          // FF ... "$DAXOII,CAN," ...
    TNumberedCommand{C::GPSPeriod, 5, LengthByte, 9, 8},        // FF 01 09 "0.20" CRC
    TNumberedCommand{C::BusSwitch, 2, LengthByte, 6, 10},       // FF 01 06 v CRC
};
} // namespace

int TNumberedCommand::ResultLength() const
{
    switch (Form) {
    case TReplyForm::Acknowledgement:
        return 1;
    case TReplyForm::LengthByte:
        return ReplyLength - 5;
    case TReplyForm::Status:
        return ReplyLength - 3;
    case TReplyForm::None:
        break;
    }
    return 0;
}

std::optional<TNumberedCommand> NumberedCommands::Find(uint8_t number)
{
    for (const TNumberedCommand &command : kCommands) {
        if (command.Number == number)
            return command;
    }
    return std::nullopt;
}

QByteArray NumberedCommands::BuildReply(const TNumberedCommand &command, const QByteArray &result,
                                        uint16_t polynomial)
{
    if (command.Form == TReplyForm::None || result.size() != command.ResultLength())
        return {};
    QByteArray reply(1, char(ReplyStart));
    switch (command.Form) {
    case TReplyForm::Acknowledgement:
        reply.append(result);
        break;
    case TReplyForm::LengthByte:
        reply.append(char(ReplyAck));
        reply.append(char(command.ReplyLength));
        reply.append(result);
        break;
    case TReplyForm::Status:
        reply.append(result);
        break;
    case TReplyForm::None:
        return {};
    }
    return DaxoFrames::WithCRC(reply, polynomial);
}
