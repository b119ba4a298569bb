/*
 * Carries the outputs' image between the editor and where it is kept: over the serial link into
 * the set-up model's output records, or through module messages into a module's memory, one byte
 * per message. TSpeedSensorDeviceOutputs reads both output groups with the output block reader and
 * writes records at the addresses held in the model. TSpeedSensorModuleMemory builds each message
 * with Message and sends it with Send, and its range, image and forced-value calls run through the
 * single-byte ones. Each sequence stops at its first failure, and whatever was already written
 * stays.
 */
#include "modules/outputs/SpeedSensorOutputTransfer.h"

#include "setup/OutputBlocks.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSpeedSensorOutputs, "outputs.speedsensor")

using namespace SpeedSensorOutputs;

// ---- The unit itself ----

bool TSpeedSensorDeviceOutputs::Read()
{
    TOutputBlockReader reader(FInfo, FLink, FKind, FUnits);
    // Both groups are read even when the first one fails, so each can refresh the model; the
    // result is true only when both read.
    const bool analogue = reader.ReadOutputConfig(0);
    const bool pulse = reader.ReadOutputConfig(1);
    return analogue && pulse;
}

uint32_t TSpeedSensorDeviceOutputs::AnalogueAddress() const
{
    // A zero or negative address in the model means unknown and comes back as 0; Write refuses to
    // write while either address is 0.
    const int32_t address = FInfo.FSetupTabInfo.FAnalogueOutput1.FAddress;
    return address > 0 ? uint32_t(address) : 0;
}

uint32_t TSpeedSensorDeviceOutputs::FrequencyAddress() const
{
    const int32_t address = FInfo.FSetupTabInfo.FFrequencyOutput1.FAddress;
    return address > 0 ? uint32_t(address) : 0;
}

bool TSpeedSensorDeviceOutputs::Write(const TOutputImage &image)
{
    // Unknown records are never read, so nothing may be written in their place either.
    if (AnalogueAddress() == 0 || FrequencyAddress() == 0)
        return false;
    for (int k = 0; k < 2; ++k) {
        const auto record = AnalogueRecord(image.Analogue[size_t(k)]);
        if (!record ||
            !FLink.WriteMemory(AnalogueAddress() + uint32_t(AnalogueRecordSize * k), *record))
            return false;
    }
    // Pulse records that did not read show as zeros; unless the user typed them, the logger
    // keeps its own rather than take those.
    const QByteArray records = FrequencyRecords(image.Frequency);
    // When the block reader reports the pulse block unread, the write is skipped and Write still
    // reports success.
    if (!OutputBlocks::BlockUnread(FInfo, FrequencyAddress(), records) &&
        !FLink.WriteMemory(FrequencyAddress(), records))
        return false;
    // A failed read-back only logs a warning, because the data already went out, so Write still
    // returns true.
    if (!Read())
        qCWarning(lcSpeedSensorOutputs) << "outputs written but not read back";
    return true;
}

// ---- A module's memory ----

TModuleData8 TSpeedSensorModuleMemory::Message(const THalvernModule &module, uint32_t address,
                                               uint8_t value)
{
    TModuleData8 data{};
    for (int i = 1; i <= 5; ++i)
        data[size_t(i - 1)] = module.GetConfigByte(i);
    // Only the low 16 bits of the address are sent, high byte first: for example, 448 (0x01C0)
    // gives 0x01 in byte 5 and 0xC0 in byte 6.
    data[5] = uint8_t((address >> 8) & 0xFF);
    data[6] = uint8_t(address & 0xFF);
    data[7] = value;
    return data;
}

bool TSpeedSensorModuleMemory::Send(uint32_t address, uint8_t value, bool write, uint8_t &answer)
{
    const THalvernModule *module = FInfo.Module(FSlot);
    // With no module in the slot, false comes back before any message is sent.
    if (!module)
        return false;
    // A read sends 0 as the value byte, and the answer is taken from byte 7 of the same buffer
    // after the relay call.
    TModuleData8 data = Message(*module, address, write ? value : 0);
    const uint8_t kind =
        write ? uint8_t(ModuleKinds::Config | ModuleKinds::Write) : ModuleKinds::Config;
    if (!FRelay.SendModuleMessage(FSlot, 1, kind, 8, data, 2))
        return false;
    answer = data[7];
    return true;
}

std::optional<uint8_t> TSpeedSensorModuleMemory::ReadByte(uint32_t address)
{
    uint8_t answer = 0;
    if (!Send(address, 0, false, answer))
        return std::nullopt;
    return answer;
}

bool TSpeedSensorModuleMemory::WriteByte(uint32_t address, uint8_t value)
{
    uint8_t answer = 0;
    return Send(address, value, true, answer);
}

std::optional<QByteArray> TSpeedSensorModuleMemory::Read(uint32_t address, int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        // Reads move upward from address, one message per byte; the first byte that fails discards
        // everything read so far.
        const auto byte = ReadByte(address + uint32_t(i));
        if (!byte)
            return std::nullopt;
        bytes.append(char(*byte));
    }
    return bytes;
}

bool TSpeedSensorModuleMemory::Write(uint32_t address, const QByteArray &bytes)
{
    for (int i = 0; i < bytes.size(); ++i) {
        if (!WriteByte(address + uint32_t(i), uint8_t(bytes[i])))
            return false;
    }
    return true;
}

std::optional<TOutputImage> TSpeedSensorModuleMemory::ReadImage(uint32_t clock)
{
    const auto bytes = Read(ImageAddress, ImageSize);
    if (!bytes)
        return std::nullopt;
    return DecodeImage(*bytes, clock);
}

bool TSpeedSensorModuleMemory::WriteImage(const TOutputImage &image)
{
    const auto bytes = EncodeImage(image);
    return bytes && Write(ImageAddress, *bytes);
}

bool TSpeedSensorModuleMemory::WriteForcedValue(TOutputKind kind, int output, float value)
{
    for (const auto &[address, byte] : ForcedValueWrites(kind, output, value)) {
        if (!WriteByte(address, byte))
            return false;
    }
    return true;
}
