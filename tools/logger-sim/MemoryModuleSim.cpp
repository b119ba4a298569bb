/*
 * Plays an add-on module one message at a time. Answer switches on the first byte: an access
 * request hands out a challenge, and the answer command grants access when bytes 1 and 2 match
 * ModuleAccessAnswer of it. Read-at and write-at set a direction and a 24-bit pointer, and data
 * messages then move bytes at the pointer and advance it. Only a granted module takes data or
 * commit, and commit copies the working memory to the committed image. TSimModuleMessenger hands
 * the program's messages to Answer, checking the abort flag and the countdown to a lost message
 * first.
 */
#include "MemoryModuleSim.h"

#include "modules/ModuleMemory.h"

TMemoryModuleSim::TMemoryModuleSim(uint8_t moduleType)
    : FType(moduleType), FMemory(MemorySize, 0), FCommitted(MemorySize, 0)
{
}

bool TMemoryModuleSim::TakeFailure()
{
    // Zero or less means no failure is armed. FailMessage(2): the first call counts 2 to 1 and
    // returns false, the second reaches 0 and returns true, and later calls return false.
    if (FFailAt <= 0)
        return false;
    return --FFailAt == 0;
}

QByteArray TMemoryModuleSim::Memory(uint32_t address, int count) const
{
    return FMemory.mid(address, count);
}

void TMemoryModuleSim::SetMemory(uint32_t address, const QByteArray &bytes)
{
    // Bytes that would land at or past MemorySize are not written.
    for (qsizetype i = 0; i < bytes.size() && address + i < MemorySize; ++i)
        FMemory[address + i] = bytes[i];
}

QByteArray TMemoryModuleSim::Committed(uint32_t address, int count) const
{
    return FCommitted.mid(address, count);
}

TModuleData8 TMemoryModuleSim::Answer(const QByteArray &message)
{
    FMessages << message;
    TModuleData8 out{};
    if (message.isEmpty())
        return out;
    // Bytes past the end of a short message read as 0.
    auto at = [&message](int i) { return i < message.size() ? uint8_t(message[i]) : uint8_t(0); };
    switch (at(0)) {
    case ModuleAccessRequest:
        // A new request withdraws any earlier grant, and a refused one gets an all-zero answer.
        FGranted = false;
        if (FRefuseAccess)
            return out;
        FChallenge = FNextChallenge;
        // Another challenge next time, so a stored answer never works twice.
        FNextChallenge = uint16_t(FNextChallenge * 75 + 74);
        FGranted = false;
        return {0xFF, 1, uint8_t(FChallenge >> 8), uint8_t(FChallenge & 0xFF)};
    case ModuleAccessAnswerCmd:
        FGranted = !FRefuseAccess && ((at(1) << 8) | at(2)) == ModuleAccessAnswer(FChallenge);
        if (FGranted)
            out = {0xFF, 1};
        return out;
    case ModuleWriteAt:
    case ModuleReadAt:
        FDirection = at(0);
        // Bytes 1 to 3 give the address, high byte first: 00 01 90 is 400. Setting the pointer
        // needs no access.
        FPointer = (uint32_t(at(1)) << 16) | (uint32_t(at(2)) << 8) | at(3);
        return {0xFF, 1};
    case ModuleData: {
        if (!FGranted)
            return out;
        const int count = at(1);
        if (FDirection == ModuleReadAt) {
            out[0] = FReadMarker;
            // A read answers at most 7 bytes after the marker; bytes past the memory read 0.
            for (int i = 0; i < count && i < 7; ++i)
                out[size_t(1 + i)] =
                    FPointer + i < MemorySize ? uint8_t(FMemory[FPointer + i]) : uint8_t(0);
        } else {
            FWrites << TWrite{FPointer, count};
            for (int i = 0; i < count && i < 6; ++i) {
                if (FPointer + i < MemorySize)
                    FMemory[FPointer + i] = char(at(2 + i));
            }
            // The write is acknowledged by echoing the data command and the count.
            out = {ModuleData, uint8_t(count)};
        }
        // The pointer moves on by the count asked for, so the next data message carries on from
        // there.
        FPointer += uint32_t(count);
        return out;
    }
    case ModuleCommit:
        if (!FGranted)
            return out;
        // The whole working image is taken over, not only the bytes written since the last commit.
        FCommitted = FMemory;
        ++FCommits;
        return {0xFF, 1};
    case ModuleParameterNames: {
        if (FType == 30)
            return out;
        const int k = at(1);
        // Name 0 asks for the number of names.
        if (k == 0)
            return {0xFF, 1, uint8_t(FNames.size())};
        const QByteArray name =
            k <= FNames.size() ? FNames[k - 1].leftJustified(10, ' ', true) : QByteArray(10, ' ');
        for (int i = 0; i < at(3) && i < 8; ++i)
            out[size_t(i)] = at(2) + i < name.size() ? uint8_t(name[at(2) + i]) : uint8_t(0);
        return out;
    }
    default:
        return out;
    }
}

TMemoryModuleSim TMemoryModuleSim::Display(uint8_t firmware)
{
    TMemoryModuleSim m(18);
    m.SetParameterNames({"TIME UTC", "NUM SATS", "VELOCITY", "HEADING", "LONG ACC", "LAT ACC",
                         "0-60 TIME", "0-100 DIST", "BRAKE DIST", "60-0 TIME", "LAP TIME",
                         "BEST LAP"});
    m.SetMemory(0, QByteArray("\x05", 1) + char(firmware) + char(0));
    // Screens: codes 0..3 then 4, 5, CAN entry 1, 2; target: code 4; laps 10, 11, 0, 1.
    m.SetMemory(200, QByteArray::fromHex("0000010002000300"
                                         "0400050000010200"
                                         "0400"
                                         "0a0b0001"));
    // 222-232: unused, brightness 12, 224, contrast 9, km/h, metres, four, language, split
    // time on, pulse, spare.
    m.SetMemory(222, QByteArray::fromHex("000c0509") + QByteArray::fromHex("00ffff00ffff07"));
    m.SetMemory(367, QByteArray(1, 2));
    m.SetMemory(368, QByteArray(1, char(0xFF)) + "0.500" + "-01.5");
    m.SetMemory(400, QByteArray(1, 2));
    m.SetMemory(379 + 26, "OIL TEMP   ");
    m.SetMemory(379 + 52, "WATER TEMP ");
    m.SetMemory(381, "100000060100"
                     "00402"
                     "00");
    m.SetMemory(1328, QByteArray::fromHex("39300000") + QByteArray::fromHex("10270000"));
    // General 0-3, Accel 4-7, Brake 8-9, Lap 10-11.
    m.SetMemory(1425, QByteArray::fromHex("03040708090a0b"));
    QByteArray presets;
    for (int t = 1; t <= 8; ++t)
        presets += QByteArray("TEST ") + char('0' + t) + "    " + char(0) + "00400" + "000" +
                   "100" + char(t % 2);
    m.SetMemory(1752, presets + "080" + QByteArray(3, 0));
    // The committed image starts equal to the set-up memory, so Committed shows the power-on state
    // until a commit.
    m.FCommitted = m.FMemory;
    return m;
}

bool TSimModuleMessenger::Send(uint8_t, uint8_t, uint8_t, uint8_t length, TModuleData8 &data,
                               uint8_t)
{
    // The abort check comes first, so an aborted send does not count towards the lost message.
    if (FAborted)
        return false;
    const QByteArray message(reinterpret_cast<const char *>(data.data()), qMin<int>(length, 8));
    if (FModule.TakeFailure())
        return false;
    // The module's answer replaces the message in data, as the module engines read it back.
    data = FModule.Answer(message);
    return true;
}
