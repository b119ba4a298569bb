/*
 * Gives the simulated logger its setup side: CAN modules reached through the relay commands,
 * per-family memory personalities, and the numbered commands. HandleNumbered first consumes any
 * injected fault, then hands relay commands to HandleRelay. HandleRelay asks
 * TSimSetupSide::ModuleAnswer for a parameter block and falls back to LiveAnswer or a NAK. Other
 * commands build a result that C::BuildReply frames and Reply sends. Writes that change the bus
 * timing or the bus switch mark a reboot that AfterCardReopen carries out, and LoadRAM and
 * RAMLength keep the records and their 24-bit length in the logger's memory.
 */
#include "SetupSim.h"

#include "MemoryModuleSim.h"

#include "LoggerSim.h"
#include "link/FrameBuilders.h"
#include "setup/ModuleScan.h"
#include "setup/NumberedCommands.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Masked off before an identifier is compared with the listen identifier, so frames match with or
// without it.
constexpr uint32_t TransmitBit = 0x400;
constexpr uint32_t LivePollIdentifier = 0x180B01;
// Set in the kind field of an identifier when a block 7 frame writes the module's output memory.
constexpr uint8_t WriteFlag = 0x20;

// Least significant byte first, the order the module blocks and the module table use.
QByteArray Le32(uint32_t v)
{
    QByteArray b;
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
    return b;
}

TSimBlock BlockOf(const QByteArray &bytes)
{
    TSimBlock block{};
    // Shorter input leaves the remaining bytes zero, and anything past 8 bytes is dropped.
    for (int i = 0; i < 8 && i < bytes.size(); ++i)
        block[size_t(i)] = uint8_t(bytes[i]);
    return block;
}

QByteArray Padded(const QByteArray &text, int size)
{
    return text.left(size).leftJustified(size, '\0');
}

QByteArray Single(float value)
{
    uint32_t raw;
    std::memcpy(&raw, &value, sizeof raw);
    return Le32(raw);
}

// Gives the channel-name prefix for a module type; types not listed get "CH".
const char *TypeTag(uint8_t type)
{
    switch (type) {
    case 4:
    case 25:
        return "AN";
    case 5:
        return "TC";
    case 11:
    case 35:
        return "VCI";
    case 17:
    case 19:
    case 32:
        return "FQ";
    case 40:
        return "IN";
    case 27:
    case 28:
        return "SLIP";
    default:
        return "CH";
    }
}
} // namespace

// --- Modules -------------------------------------------------------------------------------

TSimModule TSimModule::Make(uint8_t type, uint32_t serial, uint8_t major, uint8_t minor,
                            int channels)
{
    TSimModule m;
    m.Serial = serial;
    m.Type = type;
    m.Major = major;
    m.Minor = minor;
    // A negative count takes the table's channel count for this version, with major 2 and minor 5
    // as 2.05, and never goes below 0.
    if (channels < 0)
        channels = qMax(0, ModuleTable::ChannelCount(type, major + minor / 100.0, 22));
    for (int c = 1; c <= channels; ++c) {
        // Each channel gets a name such as "AN 2", the singles 1.0 and 0.0 in block 1, its own
        // number in block 6, and a live value of 1.5 per channel number, so channel 2 gives 3.0.
        m.SetChannelName(c, QByteArray(TypeTag(type)) + ' ' + QByteArray::number(c), "V");
        m.Blocks[{c, 1}] = BlockOf(Single(1.0f) + Single(0.0f));
        m.Blocks[{c, 2}] = BlockOf(QByteArray::fromHex("0100020003000400"));
        m.Blocks[{c, 6}] = BlockOf(Le32(uint32_t(c)));
        m.LiveValues.push_back(float(c) * 1.5f);
    }
    // Only channel 1 holds block 7. Its first five bytes are what ModuleAnswer matches before it
    // touches output memory.
    m.Blocks[{1, 7}] = BlockOf(QByteArray::fromHex("0A14000000000000"));
    // Only these three types get 1024 bytes of output memory to read and write through block 7.
    if (type == 36 || type == 41 || type == 58)
        m.OutputMemory = QByteArray(1024, '\0');
    return m;
}

void TSimModule::SetChannelName(int channel, const QByteArray &name, const QByteArray &units)
{
    // Names take 10 bytes and units 9, NUL-padded or cut. Blocks 3 and 4 carry the first 8 bytes
    // of each, and block 5 carries the remaining three plus five fixed bytes.
    const QByteArray n = Padded(name, 10);
    const QByteArray u = Padded(units, 9);
    Blocks[{channel, 3}] = BlockOf(n.left(8));
    Blocks[{channel, 4}] = BlockOf(u.left(8));
    QByteArray tail;
    tail.append(n[8]);
    tail.append(n[9]);
    tail.append(u[8]);
    tail.append(QByteArray::fromHex("0500800000"));
    Blocks[{channel, 5}] = BlockOf(tail);
}

QByteArray TSimSetupSide::ModuleTable() const
{
    QByteArray table;
    // The table has 16 entries of 12 bytes: serial, type, major and minor, then five fixed bytes.
    // Unused entries, and any module past the sixteenth, leave zeros, and 16 zero bytes end the
    // 208-byte table.
    for (int k = 0; k < 16; ++k) {
        if (k < Modules.size()) {
            const TSimModule &m = Modules[k];
            table += Le32(m.Serial);
            table.append(char(m.Type));
            table.append(char(m.Major));
            table.append(char(m.Minor));
            table.append(QByteArray::fromHex("0102414243"));
        } else {
            table += QByteArray(12, '\0');
        }
    }
    return table + QByteArray(16, '\0');
}

TSimModule *TSimSetupSide::ModuleBySerial(uint32_t serial)
{
    // The first module with the serial wins, so a duplicate serial is never reached.
    for (TSimModule &m : Modules) {
        if (m.Serial == serial)
            return &m;
    }
    return nullptr;
}

void TSimSetupSide::SetCommandFault(uint8_t number, TSimCommandFault fault, int replies,
                                    int sparing)
{
    // A new fault for a number replaces the old one with fresh counts.
    FFaults.insert(number, {fault, replies, sparing});
}

std::optional<TSimCommandFault> TSimSetupSide::TakeFault(uint8_t number)
{
    auto it = FFaults.find(number);
    if (it == FFaults.end())
        return std::nullopt;
    // The first Sparing commands pass unfaulted, and after that each call faults. A positive
    // Replies count removes the entry once it is used up, so replies 2 with sparing 1 spare one
    // command, fault two, then clear. Replies of 0 or less keep faulting for good.
    if (it->Sparing > 0) {
        --it->Sparing;
        return std::nullopt;
    }
    const TSimCommandFault fault = it->Kind;
    if (it->Replies > 0 && --it->Replies == 0)
        FFaults.erase(it);
    return fault;
}

std::optional<TSimBlock> TSimSetupSide::ModuleAnswer(uint32_t identifier, int length,
                                                     const QByteArray &data)
{
    // Only frames to the listen identifier set by RelayListen are answered, with or without the
    // transmit bit.
    if ((identifier & ~TransmitBit) != ListenIdentifier)
        return std::nullopt;
    // The identifier carries the serial from bit 11, the kind in bits 4 to 9 (with WriteFlag), and
    // block - 1 in bits 0 to 3. Serial 5, block 3 and kind 4 give 0x2842.
    TSimModule *module = ModuleBySerial(identifier >> 11);
    if (!module || !module->Answers)
        return std::nullopt;
    const int block = int(identifier & 0x0F) + 1;
    const int flaggedKind = int((identifier >> 4) & 0x3F);
    const int kind = flaggedKind & ~WriteFlag;
    if (kind == 0)
        return std::nullopt; // a live-value pair, not a parameter block
    // Kind 8 goes to the module's memory simulator when it has one, with the data cut to the frame
    // length.
    if (module->Memory && kind == 8)
        return module->Memory->Answer(data.left(length));
    // Block 7 frames of 8 bytes reach output memory only when they open with the module's
    // configuration bytes; others fall through to plain block handling.
    if (kind == 7 && length == 8 && !module->OutputMemory.isEmpty()) {
        const TSimBlock config = module->Blocks[{1, 7}];
        if (std::equal(config.begin(), config.begin() + 5, data.begin(),
                       [](uint8_t a, char b) { return a == uint8_t(b); })) {
            TSimBlock answer = BlockOf(data);
            // The address is bytes 5 and 6, high byte first. Out-of-range writes are still logged
            // but stored nowhere, and out-of-range reads give 0 in byte 7.
            const uint32_t address = (uint32_t(uint8_t(data[5])) << 8) | uint8_t(data[6]);
            const bool inside = address < uint32_t(module->OutputMemory.size());
            if (flaggedKind & WriteFlag) {
                if (inside)
                    module->OutputMemory[int(address)] = data[7];
                module->OutputWrites.append({address, uint8_t(data[7])});
            } else {
                answer[7] = inside ? uint8_t(module->OutputMemory[int(address)]) : 0;
            }
            return answer;
        }
    }
    // Any other 8-byte frame is a block write, and the answer echoes the stored block. A refused
    // write stores nothing and answers with every bit inverted, which a read-back comparison
    // cannot mistake for the written bytes.
    if (length == 8) {
        TSimBlock taken = BlockOf(data);
        if (std::find(module->RefusedWrites.begin(), module->RefusedWrites.end(),
                      std::pair{block, kind}) != module->RefusedWrites.end()) {
            for (uint8_t &b : taken)
                b = uint8_t(~b);
            return taken;
        }
        module->Blocks[{block, kind}] = taken;
        module->Writes.append({{block, kind}, taken});
        return taken;
    }
    // Shorter frames are reads. Pairs listed as silent get no answer, and blocks never written
    // read as eight zero bytes.
    if (std::find(module->SilentReads.begin(), module->SilentReads.end(), std::pair{block, kind}) !=
        module->SilentReads.end())
        return std::nullopt;
    const auto it = module->Blocks.find({block, kind});
    return it == module->Blocks.end() ? TSimBlock{} : it->second;
}

QByteArray TSimSetupSide::LiveAnswer(uint32_t identifier) const
{
    for (const TSimModule &m : Modules) {
        if (m.Serial != (identifier >> 11))
            continue;
        // Bits 1 to 3 pick an even first index: low nibble 3 gives indexes 2 and 3, which Make
        // fills with 4.5 and 6.0. The two singles go most significant byte first, unlike the
        // blocks, and indexes without a value give 0.0.
        const size_t first = identifier & 0x0E;
        QByteArray bytes;
        for (size_t c = first; c < first + 2; ++c) {
            const float v = c < m.LiveValues.size() ? m.LiveValues[c] : 0.0f;
            uint32_t raw;
            std::memcpy(&raw, &v, sizeof raw);
            for (int i = 3; i >= 0; --i)
                bytes.append(char((raw >> (8 * i)) & 0xFF));
        }
        return bytes;
    }
    // When no module has that serial, the answer is eight zero bytes.
    return QByteArray(8, '\0');
}

// --- Personalities -------------------------------------------------------------------------

TSimPersonality TSimPersonality::ForFamily(int family)
{
    // Entries are written in list order, so a family's later entry at an address already listed,
    // such as 105 or 66, is written after the common bytes.
    TSimPersonality p;
    // Settings every family keeps: Tx identifiers, bus timing, bus mode, serial rate.
    p.Memory = {{89, QByteArray::fromHex("01030000020300000303000004030000")},
                {105, QByteArray::fromHex("8132")},
                {158, QByteArray::fromHex("05030000")},
                {177, QByteArray::fromHex("01")},
                {195, QByteArray::fromHex("06030000")},
                {199, QByteArray::fromHex("07030000")},
                {240, QByteArray::fromHex("85")}};
    // The speed outputs' older blocks as a unit leaves the factory (hardware revision 1: 40 MHz
    // output clock, 16-bit converter), in the loggers' own encoding: divisor, scale, lowest
    // and highest speed in hundredths of a knot. Pulses: 100 per metre up to 200 km/h (count
    // 720000 = divisor / (54 x scale)), from 0.27 km/h. Analogue: 5 V at 200 km/h.
    // Blank blocks would read as the program's fall-backs, which no unit holds.
    auto pulseBlock = [&p] {
        p.Memory.append({132, QByteArray::fromHex("00caeafe6e0000000f002f2a")});
    };
    auto analogueBlock = [&p] {
        p.Memory.append({144, QByteArray::fromHex("961106000000010001002f2a")});
    };
    // These log settings are shared by families 3 and 4 and the default, and both older output
    // blocks come with them. The DX3 takes only the pulse block.
    auto logSettings = [&] {
        p.Memory.append({66, QByteArray::fromHex("FF0300000000000000000000000000")});
        p.Memory.append({85, QByteArray::fromHex("1900")});
        p.Memory.append({131, QByteArray::fromHex("03")});
        p.Memory.append({176, QByteArray::fromHex("0A")});
        pulseBlock();
        analogueBlock();
    };
    switch (family) {
    case 1:
        p.Name = QStringLiteral("DX3");
        p.UnitType = 22;
        p.Firmware = "DAXO3 V02.40 B0412";
        p.GPSFirmware = "JGG1";
        p.Language = TGpsEngineSim::TLanguage::Percent;
        p.Memory.append({66, QByteArray::fromHex("FF330400000000000000000000000000")});
        p.Memory.append({105, QByteArray::fromHex("4014")});
        p.Memory.append({176, QByteArray::fromHex("0A")});
        p.Memory.append({448, QByteArray::fromHex("0203")});
        // Condition 0: speed above the moving threshold (logger channel 4, condition 2 - 1);
        // the other seven are empty (condition 255).
        p.Memory.append({3850, QByteArray::fromHex("04") + Single(0.27f) + QByteArray(1, 1) +
                                   QByteArray::fromHex("0000000000FF").repeated(7)});
        // The name is padded to 10 bytes and the units to 9, 19 bytes in all.
        p.Memory.append({3948, Padded("Brake", 10) + Padded("bar", 9)});
        pulseBlock(); // its pulse output keeps the older block
        return p;
    case 3:
    case 4:
        p.Name = family == 3 ? QStringLiteral("Lite") : QStringLiteral("DadOrud");
        p.UnitType = 16;
        p.Firmware = family == 3 ? "DAXO Lite 2.3b" : "DAXO Lite Pro 3.1a";
        p.GPSFirmware = "GM21";
        // The Lite loggers' engine speaks the binary protocol.
        p.Language = TGpsEngineSim::TLanguage::Ubx;
        // Both Lite families take the shared log settings and differ only in name and firmware
        // text.
        logSettings();
        p.Memory.append({178, QByteArray::fromHex("01")});
        return p;
    case 5:
    case 6:
        p.Name = family == 5 ? QStringLiteral("Speed sensor") : QStringLiteral("Speed sensor 100");
        p.UnitType = family == 5 ? 9 : 14;
        p.Firmware = "SPEED SENSOR V01.10 B0101";
        p.FirmwareRevision = 12; // not checked on speed sensors
        p.GPSFirmware = "DA10";
        return p;
    case 8:
        p.Name = QStringLiteral("Mini");
        p.UnitType = 37;
        p.Firmware = "MINI V01.00 B0100";
        p.GPSFirmware = "SX20";
        p.Language = TGpsEngineSim::TLanguage::J;
        p.Memory.append({88, QByteArray::fromHex("00080000")});
        p.Memory.append({66, QByteArray::fromHex("FF03000003000000FF03000001000000")});
        p.Memory.append({1956, Padded("Mini CH1", 10) + Padded("V", 9)});
        return p;
    case 9:
        p.Name = QStringLiteral("ZOZ-UD");
        p.UnitType = 36;
        p.Firmware = "ZOZ-UD V03.10 B0310";
        p.GPSFirmware = "SX21";
        p.Language = TGpsEngineSim::TLanguage::J;
        p.Memory.append({1344, QByteArray::fromHex("00000000")});
        p.Memory.append({1359, QByteArray::fromHex("0102")});
        p.Memory.append({246, QByteArray::fromHex("02")});
        p.Memory.append({240, QByteArray::fromHex("04")}); // 1 Hz, as the SX/SL units count
        return p;
    default:
        p.Name = QStringLiteral("DX II");
        p.UnitType = 2;
        p.Firmware = "DAXO II V02.20 B0220";
        p.GPSFirmware = "DA12";
        logSettings();
        p.Memory.append({178, QByteArray::fromHex("00000203")});
        return p;
    }
}

TSimPersonality TSimPersonality::ForUnitType(uint8_t unitType)
{
    // Starts from the DX II personality, so its log settings and older blocks stay. The entries
    // appended below come later in the list, so at 240 and 105 they are written after the DX II
    // bytes.
    TSimPersonality p = ForFamily(0);
    p.Name = QStringLiteral("SX/SL %1").arg(unitType);
    p.UnitType = unitType;
    p.Firmware = "DX2 SX V04.10 B0410";
    p.GPSFirmware = "SX20";
    p.Language = TGpsEngineSim::TLanguage::J;
    p.Memory.append({246, QByteArray::fromHex("03")});
    // The serial rate counts 20, 10, 5, 2, 1 Hz like the log rate, not in the DX II's codes:
    // 1 Hz, which every one of these units runs and none logs slower than.
    p.Memory.append({240, QByteArray::fromHex("04")});
    p.Memory.append({1359, QByteArray::fromHex("0203")});
    p.Memory.append({105, QByteArray::fromHex("3AC5")});
    p.Memory.append({1344, QByteArray::fromHex("00000000")});
    return p;
}

// --- The logger's part ---------------------------------------------------------------------

void TLoggerSim::ApplyPersonality(const TSimPersonality &personality)
{
    // The identity is the unit type, the variant and the serial bytes. Memory 0 gets a 0x01 byte
    // and the firmware text, NUL-padded or cut to 24 bytes, before the personality's own entries
    // are written in order.
    QByteArray identity;
    identity.append(char(personality.UnitType));
    identity.append(char(personality.Variant));
    identity.append(personality.Serial);
    SetIdentity(identity);
    SetMemory(0, QByteArray(1, char(0x01)) + Padded(personality.Firmware, 24));
    for (const auto &[address, bytes] : personality.Memory)
        SetMemory(address, bytes);
    FSetup.FirmwareRevision = personality.FirmwareRevision;
    FSetup.HardwareRevision = personality.HardwareRevision;
    FSetup.GPSFirmware = personality.GPSFirmware;
    FEngine.SetLanguage(personality.Language);
    // Only unit type 58 runs a second engine, and that engine is given the same language.
    FTwoEngines = personality.UnitType == 58;
    FEngine2.SetLanguage(personality.Language);
    // The SMI level the DX3's engine reports.
    if (personality.Language == TGpsEngineSim::TLanguage::Percent)
        FEngine.Answer("%%set,raw/dopp/smi,6");
    FEngine.ClearReceived();
}

void TLoggerSim::NoteSetupWrite(uint32_t address, const QByteArray &data)
{
    // On the DX3 and the DX3SS (unit type 22) a new bus timing takes a restart of the CAN
    // controller, which the logger does by restarting altogether; the others take it as it
    // is written.
    const uint32_t last = address + uint32_t(data.size()) - 1;
    // Must run before the write lands, because it compares each new byte at 105 and 106 with what
    // memory still holds; rewriting the same timing marks no reboot. A write of 8 bytes at 100
    // reaches 107 and checks both addresses.
    if (uint8_t(FIdentity[0]) == 22 && address <= 106 && last >= 105) {
        for (uint32_t a = qMax<uint32_t>(address, 105); a <= qMin<uint32_t>(last, 106); ++a) {
            if (Memory(a, 1)[0] != data[int(a - address)])
                FSetup.RebootPending = true;
        }
    }
}

void TLoggerSim::AfterCardReopen()
{
    // A reboot runs only when one is pending, and it clears the mark. For RebootMs the logger
    // answers nothing and stops streaming, then the timer turns answers and streaming back on.
    if (!FSetup.RebootPending)
        return;
    FSetup.RebootPending = false;
    ++FSetup.Reboots;
    FSetup.Rebooting = true;
    FFaults.Silent = true;
    FStreaming = false;
    QTimer::singleShot(FSetup.RebootMs, this, [this] {
        FFaults.Silent = false;
        FSetup.Rebooting = false;
        SetStreaming(true);
    });
}

int TLoggerSim::WireDelayMs(qsizetype frameBytes, qsizetype replyBytes)
{
    // Bytes are counted even when no rate is set; in that case replies go at once.
    FWireBytes += frameBytes + replyBytes;
    if (FWireBytesPerSecond <= 0)
        return 0;
    if (!FWireClock.isValid())
        FWireClock.start();
    // One line, both ways in turn: a reply is out when the line has carried everything before
    // it. Timers count whole milliseconds, so each reply leaves at the millisecond its last
    // byte is due and the line's own timeline keeps the total exact.
    const double now = FWireClock.nsecsElapsed() / 1e6;
    // The line is free at the later of now and its previous free time, plus the bytes' duration.
    // At 11520 bytes/s, a 20-byte frame and a 100-byte reply take 10.42 ms, so an idle line waits
    // 10 ms; the same exchange 1 ms later waits until 20.83 ms, which is 19 ms.
    FWireFreeAtMs =
        qMax(now, FWireFreeAtMs) + double(frameBytes + replyBytes) * 1000.0 / FWireBytesPerSecond;
    return qMax(0, int(FWireFreeAtMs - now));
}

bool TLoggerSim::HandleRelay(uint8_t number, const QByteArray &payload)
{
    namespace C = NumberedCommands;
    QByteArray body(1, char(ReplyStart));
    // RelayListen takes a little-endian identifier that ModuleAnswer and LiveAnswer then require,
    // and it answers with status 1.
    if (number == C::RelayListen) {
        if (payload.size() != 4)
            return false;
        FSetup.ListenIdentifier =
            uint32_t(uint8_t(payload[0])) | (uint32_t(uint8_t(payload[1])) << 8) |
            (uint32_t(uint8_t(payload[2])) << 16) | (uint32_t(uint8_t(payload[3])) << 24);
        body.append(char(0x01));
        Reply(body);
        return true;
    }
    // A relay send needs a length byte and a four-byte little-endian identifier. The data after
    // them may be shorter than the length byte's low 7 bits.
    if (payload.size() < 5)
        return false;
    const uint8_t lengthByte = uint8_t(payload[0]);
    const uint32_t identifier =
        uint32_t(uint8_t(payload[1])) | (uint32_t(uint8_t(payload[2])) << 8) |
        (uint32_t(uint8_t(payload[3])) << 16) | (uint32_t(uint8_t(payload[4])) << 24);
    const int length = lengthByte & 0x7F;
    const QByteArray data = payload.mid(5, length);
    if (!(lengthByte & 0x80)) {
        // The live-value trigger: a short acknowledgement.
        body.append(char(identifier == LivePollIdentifier ? 0x01 : 0x00));
        body.append('\0');
        Reply(body);
        return true;
    }
    QByteArray answer;
    QByteArray marker = "$DAXOII,CAN,";
    // A module block comes first. A kind-0 frame to the listen identifier gets the live-value
    // pair, and anything else gets a NAK.
    if (const auto block = FSetup.ModuleAnswer(identifier, length, data)) {
        answer = QByteArray(reinterpret_cast<const char *>(block->data()), 8);
    } else if ((identifier & ~TransmitBit) == FSetup.ListenIdentifier &&
               (identifier & 0x3F0) == 0) {
        answer = FSetup.LiveAnswer(identifier);
    } else {
        // No module answered: the logger says so in its own words.
        marker = "$DAXOII,NAK,";
        answer = QByteArray(8, '\0');
    }
    // The reply is the start byte, four fixed bytes, the marker, two fixed bytes and the 8-byte
    // answer.
    body.append(QByteArray::fromHex("01000000"));
    body.append(marker);
    body.append(char(0x88));
    body.append('\0');
    body.append(answer);
    Reply(body);
    return true;
}

bool TLoggerSim::HandleNumbered(uint8_t number, const QByteArray &payload)
{
    namespace C = NumberedCommands;
    const auto command = C::Find(number);
    if (!command)
        return false;
    // Faults are taken before the command is checked further, so relay commands can be faulted
    // too. BadCRC asks for at least one bad CRC and still answers; Negative sends FF 00 in place
    // of the result.
    if (const auto fault = FSetup.TakeFault(number)) {
        switch (*fault) {
        case TSimCommandFault::Silence:
            return true;
        case TSimCommandFault::BadCRC:
            FFaults.BadCRCReplies = qMax(FFaults.BadCRCReplies, 1);
            break;
        case TSimCommandFault::Negative:
            Reply(QByteArray("\xFF\x00", 2));
            return true;
        }
    }
    if (number == C::RelayListen || number == C::RelaySend)
        return HandleRelay(number, payload);
    // Payload lengths must match the command table exactly, and a first byte of 0xFF marks a set
    // request.
    if (payload.size() != command->PayloadLength)
        return false;
    const bool set = !payload.isEmpty() && uint8_t(payload[0]) == 0xFF;
    QByteArray result;
    switch (number) {
    case C::GPSPeriod:
        // Payload bytes 1 to 4 become the period; set or not, the reply is the current period.
        if (set)
            FGPSPeriod = payload.mid(1, 4);
        result = FGPSPeriod;
        break;
    case C::BusSwitch:
        // A changed bus switch marks a reboot. With KeepsBusSwitch the set is ignored and the old
        // value is reported.
        if (set && !FSetup.KeepsBusSwitch) {
            if (FBusSwitch != uint8_t(payload[1]))
                FSetup.RebootPending = true;
            FBusSwitch = uint8_t(payload[1]);
        }
        result = QByteArray(1, char(FBusSwitch));
        break;
    case C::Clock:
        result = QByteArray(1, char(C::ClockStatus)) + FSetup.ClockBytes;
        break;
    case C::FirmwareRevision:
        result = QByteArray(1, char(0x01)) + char(FSetup.FirmwareRevision);
        break;
    case C::HardwareRevision:
        result = QByteArray(1, char(0x01)) + char(FSetup.HardwareRevision);
        break;
    case C::InternalBattery:
    case C::ExternalSupply: {
        const uint16_t v =
            number == C::InternalBattery ? FSetup.InternalBattery : FSetup.ExternalSupply;
        // Voltages go high byte first after the status byte.
        result = QByteArray(1, char(0x01)) + char(v >> 8) + char(v & 0xFF);
        break;
    }
    case C::GPSFirmware:
        // There is no reply while the engine has no firmware text, or, with GPSFirmwareAfterForce,
        // until a ForceGPSVersion request has come. The text is cut or NUL-padded to 4 bytes.
        if (FSetup.GPSFirmware.isEmpty() ||
            (FSetup.GPSFirmwareAfterForce && FSetup.ForcedVersionRequests == 0))
            return true; // the engine does not answer
        result = QByteArray(1, char(0x01)) + FSetup.GPSFirmware.left(4).leftJustified(4, '\0');
        break;
    case C::ForceGPSVersion:
        // Counts the request and sends no reply.
        ++FSetup.ForcedVersionRequests;
        return true;
    case C::ClearRAM:
        ++FRAMClears;
        // Clearing drops the old record pages and sets the logged length to 0.
        LoadRAM(QByteArray(), 0);
        result = QByteArray(1, char(0x01));
        break;
    case C::CardInformation:
        result = QByteArray(1, char(0x01)) + FCardInfo.Bytes();
        break;
    case C::ReloadSettings:
        ++FSetup.ReloadCount;
        result = QByteArray(1, char(0x01));
        break;
    case C::DebugVelocity:
    case C::OutputConfigureMode:
        if (!FOutputs.TakeCommand(number, payload))
            return false;
        result = QByteArray(1, char(0x01));
        break;
    case C::CalibrationSupported:
    case C::StartCalibration:
        result = QByteArray(1, char((number == C::CalibrationSupported ? FSetup.CalibrationSupported
                                                                       : FSetup.CalibrationStarts)
                                        ? 0x01
                                        : 0x00));
        break;
    case C::CalibrationReadings:
    case C::InternalAD: {
        // Least significant byte first, doubles for the readings, singles for the values.
        result = QByteArray(1, char(0x01));
        // Four channels follow the status byte, 8 bytes each for the readings and 4 for the
        // values, copied in host byte order: 33 or 17 bytes in all.
        for (size_t ch = 0; ch < 4; ++ch) {
            QByteArray bytes(number == C::InternalAD ? 4 : 8, '\0');
            if (number == C::InternalAD)
                std::memcpy(bytes.data(), &FSetup.InternalADValues[ch], 4);
            else
                std::memcpy(bytes.data(), &FSetup.CalibrationReadings[ch], 8);
            result += bytes;
        }
        break;
    }
    default:
        return false;
    }
    // BuildReply frames the result for the command with the logger's CRC polynomial; an empty
    // frame leaves the command unanswered.
    QByteArray reply = C::BuildReply(*command, result, FPolynomial);
    if (reply.isEmpty())
        return false;
    reply.chop(2); // Reply() adds the CRC, faults included
    Reply(reply);
    return true;
}

void TLoggerSim::LoadRAM(const QByteArray &image, uint32_t loggedLength)
{
    constexpr uint32_t LengthAddress = 0x110801;
    constexpr uint32_t DataAddress = 0x021000;
    constexpr uint32_t PageSize = 256;
    // What a clear leaves: the pages of the old records go, the length reads 0.
    const uint32_t old = RAMLength();
    // Removes every page from the one holding the data start to the one holding its old end, so
    // 600 logged bytes remove pages 528 to 530. loggedLength need not match the image size, and
    // its bits above 24 are dropped.
    for (uint32_t page = DataAddress / PageSize; page <= (DataAddress + old) / PageSize; ++page)
        FPages.remove(page);
    SetMemory(DataAddress, image);
    SetMemory(LengthAddress, QByteArray(1, char((loggedLength >> 16) & 0xFF)) +
                                 char((loggedLength >> 8) & 0xFF) + char(loggedLength & 0xFF));
}

uint32_t TLoggerSim::RAMLength() const
{
    // The 24-bit length is stored high byte first at 0x110801, where LoadRAM puts it.
    const QByteArray bytes = Memory(0x110801, 3);
    return (uint32_t(uint8_t(bytes[0])) << 16) | (uint32_t(uint8_t(bytes[1])) << 8) |
           uint8_t(bytes[2]);
}
