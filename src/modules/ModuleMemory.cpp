/*
 * Implements the modules' memory protocol on top of a messenger. Access trades the module's
 * challenge for its CRC answer. Address sets the module's pointer, and Read and Write move data
 * one message at a time. The object tracks where the module's pointer should stand, so a failed
 * data message can be retried from a known place. The block and Next variants chain one placed
 * transfer with following ones, and Commit ends a write sequence.
 */
#include "modules/ModuleMemory.h"

#include "core/numeric/Crc16.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcModuleMemory, "modules.memory")

uint16_t ModuleAccessAnswer(uint16_t challenge)
{
    // The challenge is checksummed high byte first: 0x1234 becomes {0x12, 0x34}.
    const uint8_t bytes[2] = {uint8_t(challenge >> 8), uint8_t(challenge & 0xFF)};
    return Crc16(bytes, 2, ModuleAccessPolynomial);
}

bool TModuleMemory::Message(TModuleData8 &data, uint8_t length)
{
    if (FMessenger.Aborted())
        return false;
    return FMessenger.Send(FSlot, 1, ModuleMemoryKind, length, data, 2);
}

namespace
{
bool Accepted(const TModuleData8 &answer)
{
    // Either a first answer byte of 0xFF or a second byte of 1 counts as acceptance.
    return answer[0] == 0xFF || answer[1] == 1;
}
} // namespace

bool TModuleMemory::Access()
{
    TModuleData8 d{ModuleAccessRequest};
    if (!Message(d, 1) || !Accepted(d)) {
        qCInfo(lcModuleMemory) << "access request refused by the module in slot" << FSlot;
        return false;
    }
    // The challenge comes from answer bytes 2 and 3, high byte first, and is kept so Challenge()
    // can report it.
    FChallenge = uint16_t((d[2] << 8) | d[3]);
    const uint16_t answer = ModuleAccessAnswer(FChallenge);
    TModuleData8 reply{ModuleAccessAnswerCmd, uint8_t(answer >> 8), uint8_t(answer & 0xFF)};
    if (!Message(reply, 3) || !Accepted(reply)) {
        qCInfo(lcModuleMemory) << "access answer refused by the module in slot" << FSlot;
        return false;
    }
    return true;
}

bool TModuleMemory::Address(uint8_t direction, uint32_t address)
{
    TModuleData8 d{direction, uint8_t(address >> 16), uint8_t(address >> 8), uint8_t(address)};
    // Direction and address are kept even when placement fails; DataMessage uses them to place
    // again before its one retry.
    FPlaced = Message(d, 4);
    FDirection = direction;
    FAddress = address;
    return FPlaced;
}

// The module moves its address on each time a data message reaches it, and a lost or garbled
// answer does not tell whether it did: sent twice, the next bytes would be read or written.
// So the message goes out once, and after a failure the address is set again before the one
// more try; reading or writing the same bytes at the same address again does no harm.
bool TModuleMemory::DataMessage(TModuleData8 &data, uint8_t length, int count)
{
    if (FMessenger.Aborted())
        return false;
    // The messenger overwrites data with the answer, so the outgoing bytes are saved to restore
    // them before a retry.
    const TModuleData8 message = data;
    // When the position is known, a failure is left unreported because a retry follows. Without a
    // known position, the relay reports it.
    bool sent = FMessenger.SendOnce(FSlot, 1, ModuleMemoryKind, length, data, 2, !FPlaced);
    if (!sent && FPlaced && Address(FDirection, FAddress) && !FMessenger.Aborted()) {
        data = message;
        sent = FMessenger.SendOnce(FSlot, 1, ModuleMemoryKind, length, data, 2, true);
    }
    // After any failure the module's position is unknown. Later data messages are then not retried
    // until Address succeeds again.
    FPlaced = FPlaced && sent;
    // The expected address moves on by the bytes transferred, so a retry of the next message
    // re-places the module where that message starts.
    FAddress += uint32_t(count);
    return sent;
}

QByteArray TModuleMemory::Read(int count, uint8_t *marker)
{
    // The count is clamped to 1 through 7: a request of 10 reads 7, and one of 0 reads 1.
    count = qBound(1, count, MaxReadBytes);
    TModuleData8 d{ModuleData, uint8_t(count)};
    if (!DataMessage(d, 2, count))
        return QByteArray();
    if (marker)
        *marker = d[0];
    // Answer byte 0 is the marker and bytes 1 to count are the data, so at most 7 bytes fit in the
    // 8-byte answer.
    return QByteArray(reinterpret_cast<const char *>(d.data()) + 1, count);
}

bool TModuleMemory::Write(const QByteArray &bytes)
{
    // A write message holds a command, a count and up to 6 data bytes, so longer input is cut to
    // its first 6 bytes.
    const int count = int(qMin<qsizetype>(bytes.size(), MaxWriteBytes));
    TModuleData8 d{ModuleData, uint8_t(count)};
    for (size_t i = 0; i < size_t(count) && 2 + i < d.size(); ++i)
        d[2 + i] = uint8_t(bytes[qsizetype(i)]);
    return DataMessage(d, uint8_t(count + 2), count);
}

QByteArray TModuleMemory::ReadAt(uint32_t address, int count, uint8_t *marker)
{
    if (!Address(ModuleReadAt, address))
        return QByteArray();
    return Read(count, marker);
}

QByteArray TModuleMemory::ReadNext(int count, uint8_t *marker)
{
    return Read(count, marker);
}

QByteArray TModuleMemory::ReadBlock(uint32_t address, int count)
{
    QByteArray out;
    // Only the first part is placed with an address; the rest continue from the module's pointer.
    // A count of 12 reads 7, then 5. Any failed part discards everything read so far.
    while (out.size() < count) {
        const int n = qMin(MaxReadBytes, count - int(out.size()));
        const QByteArray part = out.isEmpty() ? ReadAt(address, n) : ReadNext(n);
        if (part.isEmpty())
            return QByteArray();
        out += part;
    }
    return out;
}

bool TModuleMemory::WriteAt(uint32_t address, const QByteArray &bytes)
{
    return Address(ModuleWriteAt, address) && Write(bytes);
}

bool TModuleMemory::WriteNext(const QByteArray &bytes)
{
    return Write(bytes);
}

bool TModuleMemory::WriteBlock(uint32_t address, const QByteArray &bytes, int chunk)
{
    chunk = qBound(1, chunk, MaxWriteBytes);
    // Fourteen bytes in chunks of 6 go out as 6, 6 and 2. An empty array sends nothing and returns
    // true.
    for (qsizetype at = 0; at < bytes.size(); at += chunk) {
        const QByteArray part = bytes.mid(at, chunk);
        if (!(at == 0 ? WriteAt(address, part) : WriteNext(part)))
            return false;
    }
    return true;
}

bool TModuleMemory::Commit()
{
    // The commit is an ordinary message: it does not move the tracked address and is not retried
    // from a placed position.
    TModuleData8 d{ModuleCommit};
    return Message(d, 1);
}
