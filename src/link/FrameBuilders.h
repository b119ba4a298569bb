#pragma once
// The logger protocol's frame-type and sub-command bytes, and the pure frame helpers that
// both the command layer and the simulated logger build and check frames with. Nothing here
// touches a port, so every frame can be checked byte for byte in a unit test.
//
// Every sender reads its bytes from TDAXOCommands, never from literals.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

struct TDAXOCommandsRecord {
    // Frame types, in stored order.
    uint8_t BlockWrite = 0x03;
    uint8_t BlockRead = 0x04;
    uint8_t Type3 = 0x05; // never sent
    uint8_t GPSPassThrough = 0x06;
    uint8_t CommandFrame = 0x07;
    uint8_t DeviceString = 0x08;
    uint8_t Type7 = 0x10; // never sent
    uint8_t SeedRequest = 0x12;
    uint8_t KeyAnswer = 0x13;
    uint8_t Type10 = 0x16; // never sent
    // Sub-commands of the command frame, in stored order.
    uint8_t Sub1 = 0x05; // never sent
    uint8_t ColdStart = 0x01;
    uint8_t QuietNoise = 0x02;
    uint8_t RealTimeClock = 0x03;
    uint8_t Sub5 = 0x05; // never sent
    uint8_t Identity = 0x06;
    uint8_t AfterRAMTest = 0x07;
    uint8_t CloseCard = 0x08;
    uint8_t RAMTest = 0x09;
    uint8_t ScanBus = 0x0A;
    uint8_t CardDetect = 0x13;
    uint8_t ReinitialiseCAN = 0x16;
    uint8_t ModuleRelay1 = 0x20;
    uint8_t ModuleRelay2 = 0x21;
    uint8_t ModuleRelay3 = 0x22;
    // Start of a UBX ACK-ACK for a configuration (class 0x06) message.
    const char AckPrefix[8] = "\xB5\x62\x05\x01\x02\x00\x06";
    QByteArray AckPrefixBytes() const { return QByteArray(AckPrefix, 7); }
};

inline constexpr TDAXOCommandsRecord TDAXOCommands{};

// Reply status bytes: every reply starts with ReplyStart, then ReplyAck or ReplyNak.
inline constexpr uint8_t ReplyStart = 0xFF;
inline constexpr uint8_t ReplyAck = 0x01;
inline constexpr uint8_t ReplyNak = 0x00;

// Logger memory addresses are 24-bit; a block holds 1 to 256 bytes.
inline constexpr uint32_t MaxMemoryAddress = 0xFFFFFF;
inline constexpr int MaxBlockSize = 256;
// A frame's length byte counts the whole frame, so no frame is longer than 255 bytes.
inline constexpr int MaxFrameLength = 255;

namespace DaxoFrames
{

uint16_t CRC(QByteArrayView data, uint16_t polynomial);
// Appends the CRC-16 of everything in the frame, high byte first.
QByteArray WithCRC(QByteArray frame, uint16_t polynomial);
// True when the last two bytes hold the CRC of the bytes before them (false below 3 bytes).
bool CheckCRC(QByteArrayView message, uint16_t polynomial);

// [0x07][length][command][payload][CRC]; the length byte is the size of the whole frame.
// Empty when the payload would not fit a length byte.
QByteArray CommandFrame(uint8_t command, QByteArrayView payload, uint16_t polynomial);
// [command][length][payload][CRC], the form of the write-lock frames.
QByteArray BareFrame(uint8_t command, QByteArrayView payload, uint16_t polynomial);
// [0x03][n mod 256][address 3][data][CRC]; empty unless 1..256 bytes and a 24-bit address.
QByteArray BlockWriteFrame(uint32_t address, QByteArrayView data, uint16_t polynomial);
// [0x04][0x08][address 3][count mod 256][CRC]; empty unless count is 1..256.
QByteArray BlockReadFrame(uint32_t address, int count, uint16_t polynomial);
// [type][text length][text][CRC] for the GPS pass-through and device-string frames; the
// length byte counts the text. Empty when the text is longer than 251 bytes.
QByteArray TextFrame(uint8_t type, QByteArrayView text, uint16_t polynomial);
// The J engines' save command: "$JSAVE" and, for the loggers that need it, a carriage return.
// Its length byte is 6, the command word alone, even when the line end follows: the loggers
// expect exactly that frame.
QByteArray JSaveFrame(bool withLineEnd, uint16_t polynomial);
// [0x07][0x0A][0x03][day][month][year of century][hour][minute][CRC].
QByteArray ClockFrame(QByteArrayView dayMonthYearHourMinute, uint16_t polynomial);

// Three bytes, most significant first.
QByteArray AddressBytes(uint32_t address);
// The 24-bit address of a 3-byte string; nothing for any other size.
std::optional<uint32_t> AddressFromBytes(QByteArrayView bytes);

// "$0A $FF " style trace of a frame or reply: "$", two upper-case hex digits and a blank
// per byte.
QString HexDump(QByteArrayView data);

} // namespace DaxoFrames

// The write-lock key the logger accepts for a seed. One definition, shared by the program
// and the simulated logger.
uint16_t WriteLockKey(uint16_t seed);
