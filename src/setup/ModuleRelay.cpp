/*
 * Carries module messages through the logger relay: each message first has the logger listen on
 * the module's identifier (RelayListen), then has it transmit the data (RelaySend) and returns the
 * module's reply from the logger's 29-byte answer. SendModuleMessage checks a write against its
 * echo and hands the answer to StoreAnswer, which decodes the little-endian fields into the
 * module's channel in FInfo. WriteModuleChannel and ReadModuleChannel chain several such messages
 * and stop at the first failure. The live-value calls form a sequence: ArmChannelPoll stores the
 * identifier in the selected channel, PollChannelValue reads with it, and DisarmChannelPoll points
 * the listen at identifier 0.
 */
#include "setup/ModuleRelay.h"

#include "core/numeric/MathsFunctions.h"
#include "setup/NumberedCommands.h"
#include "setup/SetupTexts.h"

#include "platform/Notifier.h"
#include "platform/NumberFormat.h"
#include "platform/Win1252.h"

#include <QLoggingCategory>

#include <cmath>
#include <cstring>

Q_LOGGING_CATEGORY(lcModuleRelay, "setup.relay")

namespace
{
constexpr int ListenReplyLength = 4;
// A 29-byte reply holds 4 leading bytes, the answer marker from offset 4, a count byte (low 7
// bits) at 16 and the module's data from 18 on; RelayModuleCommand cuts the reply down to that
// data.
constexpr int ModuleAnswerLength = 29;
constexpr int ShortAnswerLength = 5;
// The high bit of the send length byte; the low 7 bits give the data length, so MessageFlag alone
// sends a message with no data.
constexpr uint8_t MessageFlag = 0x80;
const QByteArray kAnswerMarker("$DAXOII,CAN,");

// Signed little-endian 16 bits: bytes 0x34 0x12 give 0x1234, and 0xFF 0xFF gives -1.
int16_t Le16(const QByteArray &b, int at)
{
    return int16_t(uint16_t(uint8_t(b[at])) | uint16_t(uint8_t(b[at + 1]) << 8));
}

// b[at] is the least significant byte: 01 00 00 00 gives 1.
uint32_t RelayLe32(const QByteArray &b, int at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | uint8_t(b[at + i]);
    return v;
}

// The bits are reinterpreted as an IEEE single, not converted: 0x3F800000 gives 1.0f.
float SingleOf(uint32_t raw)
{
    float value;
    std::memcpy(&value, &raw, sizeof value);
    return value;
}

// Appends least significant byte first, the inverse of RelayLe32.
void RelayPutLe32(QByteArray &b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

// Writes the float's four bytes at data[at..at+3], low byte first; at must be 0..4.
void PutModuleSingle(TModuleData8 &data, int at, float value)
{
    uint32_t raw;
    std::memcpy(&raw, &value, sizeof raw);
    for (int i = 0; i < 4; ++i)
        data[at + i] = uint8_t((raw >> (8 * i)) & 0xFF);
}

// The module holds single bytes of the Windows code page. Text read from a module comes back
// byte for byte (0x80-0x9F included); a character the page lacks goes as "?", since a zero
// would end the name or units there.
uint8_t CharAt(const QString &text, int index)
{
    // Past the end of the text the byte is 0, so short texts are padded with zeros.
    if (index >= text.size())
        return 0;
    const char16_t c = text.at(index).unicode();
    return c <= 0xFF ? uint8_t(c) : uint8_t(ToWin1252Char(c));
}
} // namespace

TModuleRelay::TModuleRelay(TDAXO_Info &info, TSetupLink &link, uint32_t writeGuard)
    : FInfo(info), FLink(link), FWriteGuard(writeGuard)
{
}

// Serial from bit 11, bit 10 left for TransmitBit, kind from bit 4, block - 1 in bits 0-3 (block
// 17 wraps to 0). Serial 1000, block 2, kind 3 gives 2048000 | 1 | 48 = 2048049; the Write bit in
// kind lands on 0x200.
uint32_t TModuleRelay::Identifier(uint32_t serial, int block, uint8_t kind)
{
    return (serial << 11) | uint32_t((block - 1) & 0x0F) | (uint32_t(kind) << 4);
}

bool TModuleRelay::IsRawType(uint8_t moduleType)
{
    switch (moduleType) {
    case 7:
    case 18:
    case 20:
    case 30:
    case 44:
        return true;
    default:
        return false;
    }
}

// Bytes 0-3 hold the guard, low byte first; bytes 4 and 5 take b5 and b6, and 6 and 7 stay zero.
TModuleData8 TModuleRelay::CommandWord(uint8_t b5, uint8_t b6) const
{
    return {uint8_t(FWriteGuard & 0xFF),
            uint8_t((FWriteGuard >> 8) & 0xFF),
            uint8_t((FWriteGuard >> 16) & 0xFF),
            uint8_t((FWriteGuard >> 24) & 0xFF),
            b5,
            b6,
            0,
            0};
}

bool TModuleRelay::RelayModuleCommand(uint32_t identifier, uint8_t command, int replyLength,
                                      uint8_t lengthByte, int waitPolls, int slot,
                                      const QByteArray &data, QByteArray &reply, bool tryReport,
                                      bool resend)
{
    // A send carries the length byte, the identifier and the padded data (an 8-byte write is 0x88,
    // 4 identifier bytes and 8 data bytes, 13 in all); a listen carries the identifier only.
    QByteArray payload;
    if (command == NumberedCommands::RelaySend)
        payload.append(char(lengthByte));
    RelayPutLe32(payload, identifier);
    if (command == NumberedCommands::RelaySend)
        payload.append(data.left(lengthByte & 0x7F).leftJustified(lengthByte & 0x7F, '\0'));
    reply = FLink.Relay(command, payload, replyLength, waitPolls, tryReport, resend);
    // An empty reply is a failed link exchange.
    if (reply.isEmpty())
        return false;
    if (replyLength == ModuleAnswerLength) {
        const QByteArray rest = reply.mid(4);
        // The reply is upper-cased before the compare, so the marker matches in either case.
        if (rest.left(kAnswerMarker.size()).toUpper() != kAnswerMarker) {
            const THalvernModule *module = FInfo.Module(slot);
            if (!Aborted())
                Notifier().ShowError(SetupText("IDS_NOMODULERESPONSE") + QStringLiteral(" :- ") +
                                     QString::number(module ? module->FSerial : 0));
            reply.clear();
            return false;
        }
        // The module's byte count; only the bytes present are taken, at most 11 of the 29.
        const int count = uint8_t(rest.at(12)) & 0x7F;
        reply = rest.mid(14, count);
        return true;
    }
    // Any reply other than a module answer starts with a status byte, and only 1 counts as
    // success.
    if (uint8_t(reply[0]) != 1) {
        reply.clear();
        return false;
    }
    return true;
}

bool TModuleRelay::SendModuleMessage(int slot, int block, uint8_t kind, int length,
                                     TModuleData8 &data, int waitPolls, TModuleTransmit transmit)
{
    THalvernModule *module = FInfo.Module(slot);
    if (!module || length < 0 || length > 8)
        return false;
    const uint32_t identifier = Identifier(module->FSerial, block, kind);
    QByteArray reply;
    // First a quiet single-poll listen, then a reporting one with 2 polls; the transmit step only
    // runs once the logger listens.
    if (!RelayModuleCommand(identifier, NumberedCommands::RelayListen, ListenReplyLength, 0, 1,
                            slot, {}, reply, false) &&
        !RelayModuleCommand(identifier, NumberedCommands::RelayListen, ListenReplyLength, 0, 2,
                            slot, {}, reply, true))
        return false;
    const QByteArray sent(reinterpret_cast<const char *>(data.data()), length);
    const uint8_t lengthByte = uint8_t(length) | MessageFlag;
    reply.clear();
    // Retried resends a garbled reply and then makes a second, reporting attempt; Once reports
    // without resending; QuietOnce neither reports nor resends, and neither makes a second
    // attempt.
    const bool retried = transmit == TModuleTransmit::Retried;
    if (!RelayModuleCommand(identifier | TransmitBit, NumberedCommands::RelaySend,
                            ModuleAnswerLength, lengthByte, waitPolls, slot, sent, reply,
                            transmit == TModuleTransmit::Once, retried) &&
        (!retried ||
         !RelayModuleCommand(identifier | TransmitBit, NumberedCommands::RelaySend,
                             ModuleAnswerLength, lengthByte, waitPolls, slot, sent, reply, true)))
        return false;
    // Fewer than 8 answer bytes are read as zeros behind them.
    const QByteArray answer = reply.leftJustified(8, '\0', true);
    // All 8 bytes are compared, including those past length, against the zero-padded answer.
    if (kind & ModuleKinds::Write) {
        for (int i = 0; i < 8; ++i) {
            if (uint8_t(answer[i]) != data[i]) {
                if (!Aborted())
                    Notifier().ShowError(SetupText("IDS_MODULEWRITEFAIL"));
                return false;
            }
        }
        // The Write bit is cleared so that StoreAnswer stores the echoed write like a read of the
        // same kind.
        kind = uint8_t(kind & ~ModuleKinds::Write);
    }
    // Raw types get the answer copied back and nothing stored.
    if (IsRawType(module->FModuleType)) {
        std::memcpy(data.data(), answer.constData(), 8);
        return true;
    }
    // Configuration answers go both back to the caller and into the module.
    if (kind == ModuleKinds::Config)
        std::memcpy(data.data(), answer.constData(), 8);
    StoreAnswer(*module, block, kind, answer);
    return true;
}

void TModuleRelay::StoreAnswer(THalvernModule &module, int block, uint8_t kind, const QByteArray &a)
{
    if (kind == ModuleKinds::Config) {
        for (int i = 1; i <= 8; ++i)
            module.SetConfigByte(i, uint8_t(a[i - 1]));
        module.FConfigKnown = 1;
        return;
    }
    // A block outside the module's channels stores nothing and returns silently.
    if (block < 1 || block > int(module.FChannels.size()))
        return;
    TModuleChannel &channel = module.FChannels[size_t(block - 1)];
    switch (kind) {
    // Two little-endian singles: scale in bytes 0-3, offset in bytes 4-7.
    case ModuleKinds::ScaleOffset:
        channel.SetScale(SingleOf(RelayLe32(a, 0)));
        channel.SetOffset(SingleOf(RelayLe32(a, 4)));
        break;
    // Parameters 1-4 are signed 16-bit words, low byte first.
    case ModuleKinds::Params:
        for (int p = 1; p <= 4; ++p)
            channel.SetParam(p, Le16(a, 2 * (p - 1)));
        break;
    case ModuleKinds::NameChars:
        for (int i = 1; i <= 8; ++i)
            channel.SetNameChar(i, a[i - 1]);
        break;
    case ModuleKinds::UnitsChars:
        for (int i = 1; i <= 8; ++i)
            channel.SetUnitsChar(i, a[i - 1]);
        break;
    // Bytes 0-1 hold name characters 9 and 10, byte 2 units character 9, bytes 3-4 parameter 5 and
    // bytes 5-6 the flags.
    case ModuleKinds::NameTail: {
        channel.SetNameChar(9, a[0]);
        channel.SetNameChar(10, a[1]);
        channel.SetUnitsChar(9, a[2]);
        // Everything after the first zero character is cleared, so a short name never shows
        // the tail of a longer one.
        bool ended = false;
        // For name "SPEED", character 6 is zero, so characters 6 onward are all cleared.
        for (int i = 1; i <= TModuleChannel::NameLength; ++i) {
            ended = ended || channel.GetNameChar(i) == 0;
            if (ended)
                channel.SetNameChar(i, 0);
        }
        ended = false;
        for (int i = 1; i <= TModuleChannel::UnitsLength; ++i) {
            ended = ended || channel.GetUnitsChar(i) == 0;
            if (ended)
                channel.SetUnitsChar(i, 0);
        }
        channel.SetParam(5, Le16(a, 3));
        channel.SetFlags(uint16_t(Le16(a, 5)));
        break;
    }
    case ModuleKinds::ParamLong:
        channel.SetParamLong(int32_t(RelayLe32(a, 0)));
        break;
    default:
        break;
    }
}

bool TModuleRelay::WriteModuleChannel(const QString &name, const QString &units, float scale,
                                      float offset,
                                      const std::optional<std::array<int16_t, 5>> &params)
{
    const TSelectedChannel &selected = FInfo.FSelectedChannel;
    const int slot = selected.GetModuleSlot();
    THalvernModule *module = FInfo.Module(slot);
    const int index = selected.GetChannelIndex();
    if (!module || index >= int(module->FChannels.size()))
        return false;
    const int block = index + 1;
    TModuleChannel &channel = module->FChannels[size_t(index)];
    // Without explicit params the model's current five words are sent again.
    const std::array<int16_t, 5> words = params.value_or(channel.FParams);

    TModuleData8 data{};
    for (int i = 0; i < 8; ++i)
        data[i] = CharAt(name, i);
    if (!SendModuleMessage(slot, block, ModuleKinds::NameChars | ModuleKinds::Write, 8, data, 2))
        return false;
    for (int i = 0; i < 8; ++i)
        data[i] = CharAt(units, i);
    if (!SendModuleMessage(slot, block, ModuleKinds::UnitsChars | ModuleKinds::Write, 8, data, 2))
        return false;
    const uint16_t p5 = uint16_t(words[4]);
    // The flags come from the model, so the tail write sends them back unchanged.
    const uint16_t flags = channel.GetFlags();
    data = {CharAt(name, 8),  CharAt(name, 9),       CharAt(units, 8),    uint8_t(p5 & 0xFF),
            uint8_t(p5 >> 8), uint8_t(flags & 0xFF), uint8_t(flags >> 8), 0};
    if (!SendModuleMessage(slot, block, ModuleKinds::NameTail | ModuleKinds::Write, 8, data, 2))
        return false;
    // Each accepted write has already been stored from its echo; these loops set the whole name
    // and units from the given texts.
    for (int i = 1; i <= TModuleChannel::NameLength; ++i)
        channel.SetNameChar(i, char(CharAt(name, i - 1)));
    for (int i = 1; i <= TModuleChannel::UnitsLength; ++i)
        channel.SetUnitsChar(i, char(CharAt(units, i - 1)));
    channel.FNamesKnown = 1;
    channel.SetParam(5, words[4]);

    // Scale and offset reach the model only through the stored echo of this write.
    PutModuleSingle(data, 0, scale);
    PutModuleSingle(data, 4, offset);
    if (!SendModuleMessage(slot, block, ModuleKinds::ScaleOffset | ModuleKinds::Write, 8, data, 2))
        return false;
    for (int p = 1; p <= 4; ++p) {
        const uint16_t v = uint16_t(words[size_t(p - 1)]);
        data[size_t(2 * (p - 1))] = uint8_t(v & 0xFF);
        data[size_t(2 * (p - 1) + 1)] = uint8_t(v >> 8);
    }
    if (!SendModuleMessage(slot, block, ModuleKinds::Params | ModuleKinds::Write, 8, data, 2))
        return false;
    for (int p = 1; p <= 4; ++p)
        channel.SetParam(p, words[size_t(p - 1)]);
    if (module->FModuleType == 40)
        SaveModuleEEPROM(slot);
    return true;
}

bool TModuleRelay::ReadModuleChannel(int slot, int block)
{
    THalvernModule *module = FInfo.Module(slot);
    if (!module || block < 1 || block > int(module->FChannels.size()))
        return false;
    // Length 0 sends a request with no data; each answer of kinds 1 to 6 is stored as it arrives.
    for (uint8_t kind = ModuleKinds::ScaleOffset; kind <= ModuleKinds::ParamLong; ++kind) {
        TModuleData8 data{};
        if (!SendModuleMessage(slot, block, kind, 0, data, 2))
            return false;
    }
    module->FChannels[size_t(block - 1)].FNamesKnown = 1;
    return true;
}

bool TModuleRelay::SaveModuleEEPROM(int slot)
{
    THalvernModule *module = FInfo.Module(slot);
    if (!module)
        return false;
    if (ProgressBegin)
        ProgressBegin(
            SetupText("IDS_SAVEEEPROM") + QStringLiteral(" - ") + SetupText("IDS_PLEASEWAIT"), 2);
    // The save is a guarded command word sent as a parameter-long write to block 1 and confirmed
    // by its echo.
    TModuleData8 data = CommandWord(0x00, 0xFF);
    const bool ok =
        SendModuleMessage(slot, 1, ModuleKinds::ParamLong | ModuleKinds::Write, 8, data, 2);
    if (ProgressEnd)
        ProgressEnd();
    if (!ok && !Aborted())
        Notifier().ShowError(SetupText("IDS_SAVEEEPROMERR") + QStringLiteral(" - ") +
                             QStringLiteral("%1").arg(module->FSerial, 6, 10, QLatin1Char('0')));
    return ok;
}

bool TModuleRelay::ColdStartModule(int slot)
{
    THalvernModule *module = FInfo.Module(slot);
    if (!module)
        return false;
    const uint8_t type = module->FModuleType;
    // Types 36, 41 and 58 get 10 polls for the answer, the others 2; the progress bar's maximum
    // follows.
    const int polls = (type == 36 || type == 41 || type == 58) ? 10 : 2;
    if (ProgressBegin)
        ProgressBegin(SetupText("IDS_COLDSTART") + QStringLiteral(" - ") +
                          SetupText("IDS_PLEASEWAIT"),
                      polls);
    TModuleData8 data = CommandWord(0xFF);
    const bool ok =
        SendModuleMessage(slot, 1, ModuleKinds::ParamLong | ModuleKinds::Write, 8, data, polls);
    if (ProgressEnd)
        ProgressEnd();
    // Types 41 and 58 take the cold-start texts, all others the slip-angle texts; the outcome is
    // shown even after an abort.
    const bool gpsModule = type == 41 || type == 58;
    if (ok)
        Notifier().ShowInfo(SetupText(gpsModule ? "IDS_COLDSTARTOK" : "IDS_SLIPANGLECOLDSTARTOK"));
    else
        Notifier().ShowError(
            SetupText(gpsModule ? "IDS_COLDSTARTERR" : "IDS_SLIPANGLECOLDSTARTERR"));
    return ok;
}

bool TModuleRelay::ArmChannelPoll()
{
    TSelectedChannel &selected = FInfo.FSelectedChannel;
    const THalvernModule *module = FInfo.Module(selected.GetModuleSlot());
    if (!module)
        return false;
    // The answer carries a pair of channels: the even one of the pair is addressed.
    const uint32_t identifier = ((module->FSerial << 11) | selected.GetChannelIndex()) & ~1u;
    QByteArray reply;
    const bool ok = RelayModuleCommand(identifier, NumberedCommands::RelayListen, ListenReplyLength,
                                       0, 5, selected.GetModuleSlot(), {}, reply, true);
    // The transmit identifier is stored even when the listen failed.
    selected.SetIdentifier(identifier | TransmitBit);
    return ok;
}

void TModuleRelay::DisarmChannelPoll()
{
    QByteArray reply;
    // Identifier 0 moves the logger's listen off the channel pair; the result is ignored.
    RelayModuleCommand(0, NumberedCommands::RelayListen, ListenReplyLength, 0, 5,
                       FInfo.FSelectedChannel.GetModuleSlot(), {}, reply, true);
}

double TModuleRelay::PollChannelValue()
{
    const TSelectedChannel &selected = FInfo.FSelectedChannel;
    const THalvernModule *module = FInfo.Module(selected.GetModuleSlot());
    if (!module)
        return 0.0;
    QByteArray reply;
    // A short-answer send on the fixed identifier triggers the reading; it is tried twice, and a
    // failed trigger gives 0.
    const bool triggered =
        RelayModuleCommand(LivePollIdentifier, NumberedCommands::RelaySend, ShortAnswerLength, 0, 3,
                           selected.GetModuleSlot(), {}, reply, false) ||
        RelayModuleCommand(LivePollIdentifier, NumberedCommands::RelaySend, ShortAnswerLength, 0, 3,
                           selected.GetModuleSlot(), {}, reply, false);
    if (!triggered)
        return 0.0;
    // A data-less send on the armed identifier fetches the pair; fewer than 8 bytes gives 0.
    if (!RelayModuleCommand(selected.GetIdentifier(), NumberedCommands::RelaySend,
                            ModuleAnswerLength, MessageFlag, 3, selected.GetModuleSlot(), {}, reply,
                            false) ||
        reply.size() < 8)
        return 0.0;
    // Live values travel most significant byte first, unlike the parameter blocks.
    const int at = (selected.GetChannelIndex() % 2) * 4;
    uint32_t raw = 0;
    for (int i = 0; i < 4; ++i)
        raw = (raw << 8) | uint8_t(reply[at + i]);
    if ((module->GetConfigByte(3) & 0x07) >= 4) {
        const TDecimalSeparatorScope point('.');
        bool ok = false;
        const double value = TMathsFunctions::FormatPackedFloat(raw).toDouble(&ok);
        return ok && std::isfinite(value) ? value : 0.0;
    }
    const float value = SingleOf(raw);
    return std::isfinite(value) ? double(value) : 0.0;
}
