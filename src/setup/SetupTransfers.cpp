#include "setup/SetupTransfers.h"

#include "setup/CanLogSlots.h"
#include "setup/NumberedCommands.h"
#include "setup/RamDownload.h"
#include "setup/SetupTexts.h"

#include "platform/Notifier.h"

#include <QLoggingCategory>

#include <array>
#include <cmath>
#include <cstring>

Q_LOGGING_CATEGORY(lcTransfers, "setup.transfers")

namespace
{
namespace Address
{
constexpr uint32_t ChannelMasks = 66;
constexpr uint32_t MovingThreshold = 85;
constexpr uint32_t MiniStatus = 88;
constexpr uint32_t TxIdents = 89;
constexpr uint32_t BusTiming = 105;
constexpr uint32_t LogRateCode = 131;
constexpr uint32_t StopDelay = 176;
constexpr uint32_t BusMode = 177;
constexpr uint32_t GPSFormat = 178;
constexpr uint32_t SerialRate = 240;
constexpr uint32_t LogRateIndex = 246;
constexpr uint32_t Kalman = 448;
constexpr uint32_t SMI = 450;
constexpr uint32_t KalmanSXSL = 1359;
constexpr uint32_t LogConditions = 3850;
constexpr uint32_t LoggedMemory = 0x110801;
} // namespace Address

// Where each Tx identifier lives; 0..3 are also read as one block.
constexpr std::array<uint32_t, TSetupCAN::TxIdentCount> kTxIdentAddress{89,  93,  97, 101,
                                                                        158, 195, 199};
// The channel-mask block as the model keeps it: the log and serial masks, then the CAN serial
// mask (the CAN log mask follows the slots).
constexpr int StandardMaskBytes = 8;
constexpr uint32_t MiniContinuousBit = 0x800;
constexpr uint16_t MovingWord = 25;
constexpr int ConditionCount = 8;
constexpr int ConditionSize = 6;

uint32_t Le32(const QByteArray &bytes, int at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | uint8_t(bytes[at + i]);
    return value;
}

void PutLe32(QByteArray &bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

float Single(const QByteArray &bytes, int at)
{
    const uint32_t raw = Le32(bytes, at);
    float value;
    std::memcpy(&value, &raw, sizeof value);
    return value;
}

void PutSingle(QByteArray &bytes, float value)
{
    uint32_t raw;
    std::memcpy(&raw, &value, sizeof raw);
    PutLe32(bytes, raw);
}

QString HexIdent(uint32_t value)
{
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

// The value of a hexadecimal identifier text; text that is not hexadecimal counts as 0.
uint32_t IdentValue(const QString &text)
{
    bool ok = false;
    const uint32_t value = text.trimmed().toUInt(&ok, 16);
    return ok ? value : 0;
}
} // namespace

// --- Logger kinds --------------------------------------------------------------------------

bool TLoggerKind::IsSXSL() const
{
    return IsSXSLUnitType(UnitType);
}

bool TLoggerKind::SkipsLogSettings() const
{
    return Family == 2 || Family == 5 || Family == 6 || Family == 9 || UnitType == 50;
}

bool TLoggerKind::HasExtendedFlag() const
{
    return Family == 1 || Family == 2 || IsSXSL();
}

// --- Codes ---------------------------------------------------------------------------------

namespace
{
constexpr std::array<uint8_t, 6> kLogRateCodes{0, 1, 3, 9, 19, 39};
constexpr std::array<const char *, 9> kGPSPeriods{"0.01", "0.02", "0.03", "0.04", "0.05",
                                                  "0.10", "0.20", "0.50", "1.00"};
constexpr std::array<uint8_t, 4> kSerialRateCodes{0x89, 0x81, 0x85, 0x83};
constexpr uint8_t SXSLSlowestRate = 4; // 1 Hz

// The SX/SL lists run from the unit's fastest rate down to 1 Hz: a number outside them shows
// as another rate.
bool SXSLRateListed(int32_t unitType, uint8_t number)
{
    return number >= MissingFastRates(unitType) && number <= SXSLSlowestRate;
}
} // namespace

uint8_t SetupCodes::LogRateCode(uint8_t index)
{
    return index < kLogRateCodes.size() ? kLogRateCodes[index] : 0;
}

uint8_t SetupCodes::LogRateIndex(uint8_t code)
{
    for (size_t i = 0; i < kLogRateCodes.size(); ++i) {
        if (kLogRateCodes[i] == code)
            return uint8_t(i);
    }
    return 0;
}

QByteArray SetupCodes::GPSPeriodText(uint8_t index)
{
    return QByteArray(index < kGPSPeriods.size() ? kGPSPeriods[index] : kGPSPeriods[0]);
}

uint8_t SetupCodes::GPSPeriodIndex(const QByteArray &text)
{
    for (size_t i = 0; i < kGPSPeriods.size(); ++i) {
        if (text == kGPSPeriods[i])
            return uint8_t(i);
    }
    return 0;
}

uint8_t SetupCodes::SerialRateCode(uint8_t index)
{
    return index < kSerialRateCodes.size() ? kSerialRateCodes[index] : kSerialRateCodes[0];
}

uint8_t SetupCodes::SerialRateIndex(uint8_t code)
{
    if (code & 0x08)
        return 0;
    if (code & 0x04)
        return 2;
    if (code & 0x02)
        return 3;
    return 1;
}

uint8_t SetupCodes::BaudRatePreset(const TLoggerKind &kind, uint8_t btr0, uint8_t btr1)
{
    if (kind.IsSXSL() || kind.Family == 9) {
        // 48 MHz controller clock.
        if (btr0 != 0x3A)
            return 4;
        switch (btr1) {
        case 0xC2:
            return 0;
        case 0xC5:
            return 1;
        case 0xCB:
            return 2;
        case 0xD7:
            return 3;
        default:
            return 4;
        }
    }
    if (btr1 == 0x32) {
        switch (btr0) {
        case 0x40:
        case 0x80:
            return 0;
        case 0x81:
            return 1;
        case 0x83:
            return 2;
        case 0x87:
            return 3;
        default:
            return 4;
        }
    }
    if (kind.Family == 1 && btr0 == 0x40 && btr1 == 0x14)
        return 0;
    return 4;
}

std::optional<std::array<uint8_t, 2>> SetupCodes::PresetBusTiming(const TLoggerKind &kind,
                                                                  int index)
{
    if (index < 0 || index > 3)
        return std::nullopt;
    // The SX/SL units' controller and the ZOZ-UD's run from another clock than the others',
    // and the DX3 sets 1 MBit with its own register pair.
    static constexpr uint8_t fastClock[4][2] = {{58, 194}, {58, 197}, {58, 203}, {58, 215}};
    static constexpr uint8_t others[4][2] = {{128, 50}, {129, 50}, {131, 50}, {135, 50}};
    if (kind.IsSXSL() || kind.Family == 9)
        return std::array<uint8_t, 2>{fastClock[index][0], fastClock[index][1]};
    if (kind.Family == 1 && index == 0)
        return std::array<uint8_t, 2>{64, 20};
    return std::array<uint8_t, 2>{others[index][0], others[index][1]};
}

std::optional<uint8_t> SetupCodes::LoggerChannel(uint8_t model)
{
    if (model <= 9 || (model >= 12 && model <= 15))
        return model;
    if (model == 10 || model == 11)
        return uint8_t(model + 6);
    if (model == 16)
        return uint8_t(28);
    if (model >= 17 && model <= 49)
        return uint8_t(model + 15);
    return std::nullopt;
}

std::optional<uint8_t> SetupCodes::ModelChannel(uint8_t logger)
{
    if (logger <= 9 || (logger >= 12 && logger <= 15))
        return logger;
    if (logger == 16 || logger == 17)
        return uint8_t(logger - 6);
    if (logger == 28)
        return uint8_t(16);
    if (logger >= 32 && logger <= 63)
        return uint8_t(logger - 15);
    return std::nullopt;
}

std::pair<uint32_t, uint32_t> SetupCodes::ChannelMaskLimits(const TLoggerKind &kind,
                                                            bool newFirmware)
{
    if (kind.Family != 1)
        return kind.Engineering ? std::pair{0x150F03FFu, 0x1D0F03FFu}
                                : std::pair{0x110F03FFu, 0x190F03FFu};
    if (kind.DGPSMenuVisible)
        return kind.Engineering ? std::pair{0x158FF3FFu, 0x1D8FF3FFu}
                                : std::pair{0x118FF3FFu, 0x198FF3FFu};
    if (!kind.Engineering)
        return {0x110FF3FFu, 0x190FF3FFu};
    return newFirmware ? std::pair{0x154FF3FFu, 0x1D4FF3FFu} : std::pair{0x150FF3FFu, 0x1D0FF3FFu};
}

// --- Transfers -----------------------------------------------------------------------------

TSetupTransfers::TSetupTransfers(TDAXO_Info &info, TSetupLink &link, const TLoggerKind &kind,
                                 TSetupFeedback feedback)
    : FInfo(info), FLink(link), FKind(kind), FFeedback(std::move(feedback))
{
}

void TSetupTransfers::StepLine(const QString &text)
{
    if (FFeedback.StepText)
        FFeedback.StepText(text);
    if (FFeedback.Log) {
        FFeedback.Log(QString());
        FFeedback.Log(text);
    }
}

void TSetupTransfers::Step(const char *textId)
{
    StepLine(SetupText(textId));
}

void TSetupTransfers::Progress(int position)
{
    if (FFeedback.Progress)
        FFeedback.Progress(position);
}

void TSetupTransfers::Fail(const char *textId)
{
    if (!FLink.Aborted())
        Notifier().ShowError(SetupText(textId));
}

void TSetupTransfers::Warn(const char *textId)
{
    if (!FLink.Aborted())
        Notifier().ShowWarning(SetupText(textId));
}

std::optional<uint8_t> TSetupTransfers::ReadByte(uint32_t address)
{
    const QByteArray bytes = FLink.ReadMemory(address, 1);
    if (bytes.size() != 1)
        return std::nullopt;
    return uint8_t(bytes[0]);
}

QByteArray TSetupTransfers::TxIdentBytes(int index) const
{
    const TSetupCAN &can = FInfo.FSetupTabInfo.FCAN;
    uint32_t value = IdentValue(can.FTxIdent[size_t(index)]);
    if (FKind.HasExtendedFlag() && can.FTxExtended[size_t(index)])
        value |= 0x80000000u;
    QByteArray bytes;
    PutLe32(bytes, value);
    return bytes;
}

QByteArray TSetupTransfers::SettingBytes(uint32_t address) const
{
    const TSetupLog &log = FInfo.FSetupTabInfo.FLog;
    const TSetupGPS &gps = FInfo.FSetupTabInfo.FGPS;
    auto byte = [](uint8_t value) { return QByteArray(1, char(value)); };
    QByteArray bytes;
    switch (address) {
    case Address::ChannelMasks:
        PutLe32(bytes, FInfo.FLogChannels);
        PutLe32(bytes, FInfo.FSerialChannels);
        PutLe32(bytes, FInfo.FCANSerialChannels);
        return bytes;
    case Address::MovingThreshold: {
        // Only the two simple modes have a word; the advanced conditions are the DX3's.
        const uint16_t word = log.FLogMode == 0 ? MovingWord : 0;
        bytes.append(char(word & 0xFF));
        bytes.append(char(word >> 8));
        return bytes;
    }
    case Address::LogRateCode:
        return byte(SetupCodes::LogRateCode(log.FLogRate));
    case Address::LogRateIndex:
        return byte(log.FLogRate);
    case Address::StopDelay:
        return byte(log.FStopDelay);
    case Address::BusMode:
        return byte(FInfo.FSetupTabInfo.FCAN.FBusMode);
    case Address::GPSFormat:
        return byte(gps.FMessageFormat);
    case Address::SerialRate:
        return byte(FKind.IsSXSL() ? log.FSerialRate : SetupCodes::SerialRateCode(log.FSerialRate));
    case Address::SMI:
        return byte(gps.FOptimisation);
    case Address::Kalman:
    case Address::KalmanSXSL:
        return byte(gps.FKalmanPositionLevel) + byte(gps.FKalmanVelocityLevel);
    case Address::LogConditions:
        for (const TDAXO3LogSettings &condition : FInfo.FLogOptions.FSettings) {
            const auto logger = SetupCodes::LoggerChannel(condition.FChannel);
            bytes.append(char(logger.value_or(0)));
            PutSingle(bytes, condition.FValue);
            bytes.append(char(logger ? uint8_t(condition.FCondition - 1) : 0));
        }
        return bytes;
    default:
        break;
    }
    for (int i = 0; i < TSetupCAN::TxIdentCount; ++i) {
        if (kTxIdentAddress[size_t(i)] == address)
            return TxIdentBytes(i);
    }
    return bytes;
}

void TSetupTransfers::NoteRead(uint32_t address, bool ok)
{
    if (ok)
        FInfo.FUnreadBlocks.erase(address);
    else
        FInfo.FUnreadBlocks[address] = SettingBytes(address);
}

bool TSetupTransfers::KeptUnread(uint32_t address)
{
    const auto unread = FInfo.FUnreadBlocks.find(address);
    // A value the user set, even one that was the logger's own, goes out as set.
    if (unread == FInfo.FUnreadBlocks.end() || unread->second != SettingBytes(address))
        return false;
    qCInfo(lcTransfers) << "setting at" << address << "not written: its read failed";
    if (FFeedback.Log)
        FFeedback.Log(QStringLiteral("Not written to %1: not read from the logger and not "
                                     "changed since")
                          .arg(address));
    return true;
}

bool TSetupTransfers::WriteBlock(uint32_t address, const QByteArray &bytes)
{
    if (!FLink.WriteMemory(address, bytes))
        return false;
    // The logger now holds what the model holds.
    FInfo.FUnreadBlocks.erase(address);
    return true;
}

bool TSetupTransfers::WriteSetting(uint32_t address)
{
    return KeptUnread(address) || WriteBlock(address, SettingBytes(address));
}

bool TSetupTransfers::TransferSettings(bool read)
{
    if (FKind.Family == 8) {
        if (read)
            ReadMiniLogMode();
        return !FLink.Aborted();
    }
    const std::array<std::function<void()>, 10> steps{
        [&] { TransferLogRate(read); },
        [&] { TransferStopDelay(read); },
        [&] { TransferCANBusMode(read); },
        [&] { TransferCANTxIdents(read); },
        [&] { TransferCANBaudRate(read); },
        [&] {
            if (FKind.Family == 1 || FKind.Family == 2)
                TransferBusSwitch(read, FInfo.FSetupTabInfo.FCAN.FBusSwitch);
        },
        [&] { TransferLogOptions(read); },
        [&] { TransferSerialRate(read); },
        [&] {
            if (FKind.Family == 1 || FKind.Family == 2) {
                TransferKalmanLevels(read);
                if (!FLink.Aborted())
                    TransferSMI(read);
            }
            // A logger can be both of family 0 and of the SX/SL types.
            if (FKind.Family == 0 && !FLink.Aborted())
                ReadGPSOptimisation();
            if (FKind.IsSXSL() && !FLink.Aborted())
                TransferKalmanLevels(read);
        },
        [&] {
            if (FKind.Family == 3 || FKind.Family == 4)
                TransferGPSFormat(read);
        },
    };
    for (const auto &step : steps) {
        if (FLink.Aborted())
            return false;
        step();
    }
    return !FLink.Aborted();
}

// --- Channel masks -------------------------------------------------------------------------

bool ChannelMasksKnown(const TDAXO_Info &info)
{
    return info.FChannelsChanged || info.FUnreadBlocks.count(Address::ChannelMasks) == 0;
}

bool TSetupTransfers::TransferLogChannels(bool read, bool checkMemory)
{
    if (FKind.SkipsLogSettings())
        return true;
    if (read) {
        Step("IDS_LOGCHANNELS");
        const QByteArray bytes = FLink.ReadMemory(Address::ChannelMasks, 16);
        const bool ok = bytes.size() == 16;
        FInfo.FLogChannels = ok ? Le32(bytes, 0) : 0;
        FInfo.FCANLogChannels = ok ? Le32(bytes, 4) : 0;
        FInfo.FSerialChannels = ok ? Le32(bytes, 8) : 0;
        FInfo.FCANSerialChannels = ok ? Le32(bytes, 12) : 0;
        FInfo.FLogChannelsRead = FInfo.FLogChannels;
        FInfo.FCANLogChannelsRead = FInfo.FCANLogChannels;
        FInfo.FCANLogLabelsRead.reset();
        // These standard channels are always in the serial stream.
        FInfo.FSerialChannels |= 0x7Fu | (1u << 27) | (1u << 28);
        NoteRead(Address::ChannelMasks, ok);
        Progress(75);
        return ok;
    }

    Step("IDS_SETLOGCHANNELS");
    if (FInfo.FChannelsChanged)
        KeepCANSlotLabels();
    const bool slotsWritten = !WriteCANLogChannels || WriteCANLogChannels(checkMemory);
    bool masksWritten = true;
    // The CAN serial mask follows the module grids' Serial ticks as the CAN log mask follows
    // their Log ticks: a Serial tick alone does not make the standard masks the user's.
    const auto unread = FInfo.FUnreadBlocks.find(Address::ChannelMasks);
    const QByteArray masks = SettingBytes(Address::ChannelMasks);
    const bool canSerialTicked =
        unread != FInfo.FUnreadBlocks.end() && unread->second.size() == masks.size() &&
        unread->second.left(StandardMaskBytes) == masks.left(StandardMaskBytes) &&
        unread->second != masks;
    // Kept, the masks are not cut to the limits either: the model must still compare equal
    // at the next write.
    if (canSerialTicked || KeptUnread(Address::ChannelMasks)) {
        // Rewritten slots need the CAN masks that name them, a Serial tick the CAN serial
        // mask. The standard masks were never read (the window shows them unticked): written,
        // the logger would stop logging its satellites, time, position and speed, which nobody
        // unticked.
        if ((FInfo.FChannelsChanged || canSerialTicked) && FKind.Family != 8) {
            QByteArray log;
            PutLe32(log, FInfo.FCANLogChannels);
            QByteArray serial;
            PutLe32(serial, FInfo.FCANSerialChannels);
            masksWritten = (!FInfo.FChannelsChanged ||
                            FLink.WriteMemory(CanLogSlots::CANLogMaskAddress, log)) &&
                           FLink.WriteMemory(CanLogSlots::CANSerialMaskAddress, serial);
            if (masksWritten) {
                // The rest of the block stays the logger's until the user ticks it.
                FInfo.FUnreadBlocks[Address::ChannelMasks] = SettingBytes(Address::ChannelMasks);
            } else {
                qCInfo(lcTransfers) << "CAN channel masks not written";
                if (slotsWritten)
                    Fail("IDS_UPDATELOGCHANNELSERROR");
            }
        }
    } else {
        const auto [logLimit, serialLimit] =
            SetupCodes::ChannelMaskLimits(FKind, FInfo.FLogOptions.FNewFirmware != 0);
        FInfo.FLogChannels &= logLimit;
        FInfo.FSerialChannels &= serialLimit;
        if (FKind.Family != 8) {
            QByteArray bytes;
            PutLe32(bytes, FInfo.FLogChannels);
            PutLe32(bytes, FInfo.FCANLogChannels);
            PutLe32(bytes, FInfo.FSerialChannels);
            PutLe32(bytes, FInfo.FCANSerialChannels);
            masksWritten = WriteBlock(Address::ChannelMasks, bytes);
            if (!masksWritten) {
                qCInfo(lcTransfers) << "channel masks not written";
                // A failed slot has said so already.
                if (slotsWritten)
                    Fail("IDS_UPDATELOGCHANNELSERROR");
            }
        }
    }
    // Even after a slot or the masks failed, the memory check goes as for a complete write (the
    // masks may have landed with their reply lost): whatever the user does next, the logger
    // never logs a slot it did not take, nor new records behind those of the old channel set.
    const uint8_t changed = FInfo.FChannelsChanged;
    bool ok = true;
    if (checkMemory && FKind.Family != 1 && FKind.Family != 8 && !FKind.IsSXSL())
        ok = CheckLoggedMemory();
    if ((slotsWritten && masksWritten) || FLink.Aborted())
        return ok;
    // The channels from the failed slot on, or the ticks the masks carry, are not in the logger
    // yet: the set-up stays open and the next write rewrites the slots and the masks.
    FInfo.FChannelsChanged = changed;
    return false;
}

void TSetupTransfers::KeepCANSlotLabels()
{
    // The slots are about to be rewritten while the RAM may still hold what was logged under
    // them, and the download offered next (or later from the window) names its channels after
    // the slots it was logged with.
    const bool keepsRAM = FKind.Family == 0 || FKind.Family == 3 || FKind.Family == 4;
    if (!keepsRAM || FInfo.FCANLogLabelsRead)
        return;
    TRamTransfer ram(FLink);
    std::array<TCANSlotLabel, 32> labels;
    for (int slot = 1; slot <= 32 && !FLink.Aborted(); ++slot)
        if (FInfo.FCANLogChannelsRead & (1u << (slot - 1)))
            labels[size_t(slot - 1)] = ram.CANSlotLabel(slot);
    FInfo.FCANLogLabelsRead = labels;
}

std::optional<uint32_t> TSetupTransfers::LoggedMemoryPointer()
{
    const QByteArray bytes = FLink.ReadMemory(Address::LoggedMemory, 3);
    if (bytes.size() != 3)
        return std::nullopt;
    return (uint32_t(uint8_t(bytes[0])) << 16) | (uint32_t(uint8_t(bytes[1])) << 8) |
           uint8_t(bytes[2]);
}

bool TSetupTransfers::CheckLoggedMemory()
{
    if (!FInfo.FChannelsChanged && !FInfo.FCANSlotsRewritten &&
        FInfo.FLogChannels == FInfo.FLogChannelsRead)
        return true;
    // Only an emptied RAM settles the change: while the old records stay (the download the
    // user asked for failed) the next close must check again, or a change of module channels
    // alone would let the new masks stand over records logged with the old ones.
    const bool settled = OldRecordsGone();
    if (settled) {
        FInfo.FChannelsChanged = 0;
        FInfo.FCANSlotsRewritten = false;
    }
    return settled;
}

bool TSetupTransfers::OldRecordsGone()
{
    if (RAMCleared)
        return true;
    auto pointer = LoggedMemoryPointer();
    if (!pointer) {
        Fail("IDS_MEMLOGGED_ERROR");
        pointer = 0;
    }
    if (*pointer == 0)
        return true;
    // The logger holds data of the old channel set: it must go (after a download offer)
    // before the new set is logged.
    if (FKind.Family == 0 || FKind.Family == 3 || FKind.Family == 4) {
        if (ClearLoggedMemory)
            ClearLoggedMemory();
    }
    pointer = LoggedMemoryPointer();
    if (!pointer || *pointer != 0)
        return false;
    if ((FKind.Family == 3 || FKind.Family == 4) && LoggedDataWindowOpen && LoggedDataWindowOpen())
        return false;
    return true;
}

// --- Log rate, stop delay, mini log mode ---------------------------------------------------

void TSetupTransfers::TransferLogRate(bool read)
{
    if (FKind.SkipsLogSettings())
        return;
    TSetupLog &log = FInfo.FSetupTabInfo.FLog;
    if (FKind.Family == 1) {
        // The rate is the GPS engine's period, set when the engine restarts.
        if (!read) {
            Progress(3);
            return;
        }
        Step("IDS_GETGPSSPEED");
        const QByteArray reply =
            FLink.Command(NumberedCommands::GPSPeriod, QByteArray(1, '\0') + "0.00");
        log.FLogRate = reply.isEmpty() ? 0 : SetupCodes::GPSPeriodIndex(reply);
        log.FLogRateRead = log.FLogRate;
        log.FGPSPeriodRead = SetupCodes::GPSPeriodText(log.FLogRate) == reply;
        log.FLogRateKnown = log.FGPSPeriodRead;
        Progress(71);
        return;
    }
    const bool sxsl = FKind.IsSXSL();
    const uint32_t address = sxsl ? Address::LogRateIndex : Address::LogRateCode;
    if (read) {
        Step("IDS_GETLOGSPEED");
        const auto value = ReadByte(address);
        log.FLogRate = !value ? 0 : sxsl ? *value : SetupCodes::LogRateIndex(*value);
        log.FLogRateRead = log.FLogRate;
        // A code outside the list shows as another rate, which is not the logger's: it stays
        // the logger's until the user picks one.
        const bool held = value && (sxsl ? SXSLRateListed(FKind.UnitType, *value)
                                         : SetupCodes::LogRateCode(log.FLogRate) == *value);
        NoteRead(address, held);
        log.FLogRateKnown = held;
    } else {
        Step("IDS_SETLOGSPEED");
        if (!WriteSetting(address))
            Fail("IDS_CF_LOG_SPEEDFAIL");
    }
    Progress(80);
}

void TSetupTransfers::TransferStopDelay(bool read)
{
    if (FKind.SkipsLogSettings())
        return;
    TSetupLog &log = FInfo.FSetupTabInfo.FLog;
    if (read) {
        Step("IDS_GETSTOPDELAY");
        const auto value = ReadByte(Address::StopDelay);
        log.FStopDelay = value.value_or(0);
        NoteRead(Address::StopDelay, value.has_value());
        Progress(74);
    } else {
        Step("IDS_SETSTOPDELAY");
        if (!WriteSetting(Address::StopDelay))
            Fail("IDS_STOPDELAYFAIL");
        Progress(100);
    }
}

void TSetupTransfers::ReadMiniLogMode()
{
    Step("IDS_GETLOGWHENMOVE");
    const QByteArray bytes = FLink.ReadMemory(Address::MiniStatus, 4);
    FInfo.FSetupTabInfo.FLog.FLogMode =
        bytes.size() != 4 || (Le32(bytes, 0) & MiniContinuousBit) ? 1 : 0;
    Progress(77);
}

// --- Log options ---------------------------------------------------------------------------

void TSetupTransfers::TransferLogOptions(bool read)
{
    if (FKind.SkipsLogSettings())
        return;
    TSetupLog &log = FInfo.FSetupTabInfo.FLog;
    if (FKind.Family == 1) {
        if (read)
            ReadLogConditions();
        else
            WriteLogConditions();
        return;
    }
    if (read) {
        Step("IDS_GETLOGWHENMOVE");
        const QByteArray bytes = FLink.ReadMemory(Address::MovingThreshold, 2);
        const bool ok = bytes.size() == 2;
        const uint16_t word = ok ? uint16_t(uint8_t(bytes[0]) | (uint8_t(bytes[1]) << 8)) : 0;
        log.FLogMode = word == 0 ? 1 : 0;
        // Any other threshold shows as "only when moving", whose word is 25: the logger's own
        // stays until the user picks a mode.
        NoteRead(Address::MovingThreshold, ok && (word == 0 || word == MovingWord));
        Progress(77);
        return;
    }
    Step("IDS_SETLOGWHENMOVE");
    if (!WriteSetting(Address::MovingThreshold))
        Fail("IDS_LOGWHENMOVINGFAIL");
    Progress(160);
}

void TSetupTransfers::ReadLogConditions()
{
    Step("IDS_GETLOGOPTIONS");
    const QByteArray bytes =
        FLink.ReadMemory(Address::LogConditions, ConditionCount * ConditionSize);
    const bool ok = bytes.size() == ConditionCount * ConditionSize;
    bool held = ok;
    if (ok) {
        auto &conditions = FInfo.FLogOptions.FSettings;
        for (int i = 0; i < ConditionCount; ++i) {
            const int at = i * ConditionSize;
            const auto model = SetupCodes::ModelChannel(uint8_t(bytes[at]));
            conditions[i].FChannel = model.value_or(0);
            conditions[i].FValue = Single(bytes, at + 1);
            // The logger's 255 (no condition) becomes 0.
            conditions[i].FCondition = model ? uint8_t(uint8_t(bytes[at + 5]) + 1) : 0;
            // A channel the model has no number for shows as no condition, which is not the
            // logger's: the block stays the logger's until the user changes a condition.
            held = held && model.has_value();
        }
        FInfo.FSetupTabInfo.FLog.FLogMode = FInfo.FLogOptions.LogMode();
    }
    NoteRead(Address::LogConditions, held);
    Progress(77);
}

void TSetupTransfers::WriteLogConditions()
{
    Step("IDS_SETLOGOPTIONS");
    if (!WriteSetting(Address::LogConditions))
        Fail("IDS_LOGOPTIONFAIL");
    Progress(160);
}

// --- CAN -----------------------------------------------------------------------------------

void TSetupTransfers::TransferCANBusMode(bool read)
{
    TSetupCAN &can = FInfo.FSetupTabInfo.FCAN;
    if (read) {
        Step("IDS_GET_HALVERNMODE");
        const auto value = ReadByte(Address::BusMode);
        can.FBusMode = value.value_or(0);
        can.FBusModeRead = can.FBusMode;
        NoteRead(Address::BusMode, value.has_value());
        Progress(80);
        return;
    }
    Step("IDS_SET_HALVERNMODE");
    // The controller restart is the bus switch's: a mode kept unread does not hold it back.
    if (WriteSetting(Address::BusMode)) {
        if (can.FBusSwitch != can.FBusSwitchRead)
            FLink.ReinitialiseCAN();
    } else {
        Fail(FKind.Family == 1 ? "IDS_DX3_CANMSG_FAIL" : "IDS_SET_HALVERNMODE_FAIL");
    }
    Progress(100);
}

void TSetupTransfers::TransferCANTxIdents(bool read)
{
    TSetupCAN &can = FInfo.FSetupTabInfo.FCAN;
    const bool nesk = FKind.Edition == 3;
    const bool extended = FKind.HasExtendedFlag();
    Step(read ? (nesk ? "IDS_GET_QORCANTXID" : "IDS_GET_CANTXID")
              : (nesk ? "IDS_SET_QORCANTXID" : "IDS_SET_CANTXID"));
    if (read) {
        auto store = [&](int index, uint32_t value) {
            if (extended) {
                can.FTxExtended[index] = (value & 0x80000000u) ? 1 : 0;
                value &= 0x7FFFFFFFu;
            }
            can.FTxIdent[index] = HexIdent(value);
            NoteRead(kTxIdentAddress[index], true);
        };
        auto fallback = [&](int index) { can.FTxIdent[index] = QString::number(301 + index); };
        auto unread = [&](int index) {
            fallback(index);
            NoteRead(kTxIdentAddress[index], false);
        };
        // The other loggers' identifier 6 is never read: it is always written as its default.
        const bool readsSixth = FKind.Family == 9 || FKind.UnitType == 41 || FKind.UnitType == 58;
        const QByteArray first = FLink.ReadMemory(Address::TxIdents, 16);
        if (first.size() != 16) {
            for (int i = 0; i < TSetupCAN::TxIdentCount; ++i) {
                if (i == 6 && !readsSixth)
                    fallback(i);
                else
                    unread(i);
            }
            Progress(86);
            return;
        }
        for (int i = 0; i < 4; ++i)
            store(i, Le32(first, 4 * i));
        for (int i = 4; i < TSetupCAN::TxIdentCount; ++i) {
            if (i == 6 && !readsSixth) {
                fallback(i);
                continue;
            }
            const QByteArray bytes = FLink.ReadMemory(kTxIdentAddress[i], 4);
            if (bytes.size() == 4)
                store(i, Le32(bytes, 0));
            else
                unread(i);
        }
        Progress(86);
        return;
    }
    for (int i = 0; i < TSetupCAN::TxIdentCount && !FLink.Aborted(); ++i) {
        if (!WriteSetting(kTxIdentAddress[i])) {
            Fail(nesk ? "IDS_QORCANTXID_FAIL" : "IDS_CANTXID_FAIL");
            break;
        }
    }
    Progress(120);
}

void TSetupTransfers::TransferCANBaudRate(bool read)
{
    TSetupCAN &can = FInfo.FSetupTabInfo.FCAN;
    if (read) {
        Step("IDS_GET_CANBAUD");
        can.FBTRTaken = false;
        const QByteArray bytes = FLink.ReadMemory(Address::BusTiming, 2);
        if (bytes.size() != 2) {
            can.FBaudRate = 0;
            return;
        }
        can.FBTR = {uint8_t(bytes[0]), uint8_t(bytes[1])};
        can.FBTRRead = can.FBTR;
        can.FBaudRate = SetupCodes::BaudRatePreset(FKind, can.FBTR[0], can.FBTR[1]);
        return;
    }
    if (can.FBTR == can.FBTRRead)
        return;
    Step("IDS_SET_CANBAUD");
    QByteArray bytes;
    bytes.append(char(can.FBTR[0]));
    bytes.append(char(can.FBTR[1]));
    if (FLink.WriteMemory(Address::BusTiming, bytes)) {
        can.FBTRTaken = true;
        FLink.ReinitialiseCAN();
    }
    Progress(140);
}

void TSetupTransfers::TransferBusSwitch(bool read, uint8_t value)
{
    if (FKind.Family != 1 && FKind.Family != 2)
        return;
    TSetupCAN &can = FInfo.FSetupTabInfo.FCAN;
    if (!read && value == can.FBusSwitchRead)
        return;
    const QString bus = FKind.Edition == 3 ? QStringLiteral("NESK") : QStringLiteral("Halvern");
    StepLine((read ? QStringLiteral("Get ") : QStringLiteral("Set ")) + bus +
             QStringLiteral(" Bus Setting"));
    QByteArray payload;
    payload.append(char(read ? 0x00 : 0xFF));
    payload.append(char(value));
    const QByteArray reply = FLink.Command(NumberedCommands::BusSwitch, payload);
    if (reply.isEmpty())
        return;
    const uint8_t inForce = uint8_t(reply[0]);
    if (read) {
        can.FBusSwitch = inForce;
        can.FBusSwitchRead = inForce;
        can.FBusSwitchTaken = false;
        return;
    }
    // Only the setting the logger reports in force says whether it swaps its buses.
    can.FBusSwitchTaken = inForce != can.FBusSwitchRead;
    if (inForce != value)
        Fail(FKind.Edition == 3 ? "IDS_QORBUSSWITCHFAIL" : "IDS_BUSSWITCHFAIL");
}

// --- Serial rate and GPS -------------------------------------------------------------------

void TSetupTransfers::TransferSerialRate(bool read)
{
    TSetupLog &log = FInfo.FSetupTabInfo.FLog;
    const bool sxsl = FKind.IsSXSL();
    if (read) {
        StepLine(QStringLiteral("Get Serial Update Rate"));
        const auto value = ReadByte(Address::SerialRate);
        // Without a reply the SX/SL units take their slowest rate, never above a log rate: a
        // faster stand-in would break the window's rule against a serial rate above the log
        // rate, and the window would stay open until the user replaced the logger's own rate.
        log.FSerialRate =
            sxsl ? value.value_or(SXSLSlowestRate) : SetupCodes::SerialRateIndex(value.value_or(0));
        // An SX/SL code outside the list shows as another rate, which is not the logger's, so
        // it stays the logger's until the user picks one.
        const bool held = value && (!sxsl || SXSLRateListed(FKind.UnitType, *value));
        NoteRead(Address::SerialRate, held);
        return;
    }
    StepLine(QStringLiteral("Set Serial Update Rate"));
    if (!WriteSetting(Address::SerialRate))
        qCInfo(lcTransfers) << "serial rate not written";
    Progress(180);
}

void TSetupTransfers::TransferKalmanLevels(bool read)
{
    TSetupGPS &gps = FInfo.FSetupTabInfo.FGPS;
    const uint32_t address = FKind.IsSXSL() ? Address::KalmanSXSL : Address::Kalman;
    Step(read ? "IDS_GETKALMANFILTER" : "IDS_SETKALMANFILTER");
    if (read) {
        const QByteArray bytes = FLink.ReadMemory(address, 2);
        bool held = bytes.size() == 2;
        if (!held) {
            gps.FKalmanPositionLevel = 0;
            gps.FKalmanVelocityLevel = 0;
        } else {
            gps.SetKalmanPositionLevel(uint8_t(bytes[0]));
            gps.SetKalmanVelocityLevel(uint8_t(bytes[1]));
            // The model takes no level above 4: what it shows then is not the logger's.
            held = gps.FKalmanPositionLevel == uint8_t(bytes[0]) &&
                   gps.FKalmanVelocityLevel == uint8_t(bytes[1]);
        }
        NoteRead(address, held);
        return;
    }
    if (!WriteSetting(address))
        qCInfo(lcTransfers) << "Kalman levels not written";
    Progress(190);
}

void TSetupTransfers::TransferSMI(bool read)
{
    TSetupGPS &gps = FInfo.FSetupTabInfo.FGPS;
    // Unread, the model holds its default, a level the window does not offer: neither the
    // engine nor the logger's copy is set to it until the user picks a level.
    if (!read && KeptUnread(Address::SMI)) {
        Progress(200);
        return;
    }
    // A level the engine did not confirm (the command layer has said so) is no level: the model
    // keeps its own and the logger's copy stays as it was, so no later save carries it.
    const std::optional<int> level = FLink.TransferSMISettings(read, gps.FOptimisation);
    if (level)
        gps.FOptimisation = uint8_t(*level);
    if (read) {
        NoteRead(Address::SMI, level.has_value());
        return;
    }
    if (level) {
        StepLine(QStringLiteral("Set SMI Settings Setting"));
        if (!WriteBlock(Address::SMI, SettingBytes(Address::SMI)))
            Warn("IDS_SETSMIFAIL");
    }
    Progress(200);
}

void TSetupTransfers::ReadGPSOptimisation()
{
    StepLine(QStringLiteral("Get DAP value"));
    TSetupGPS &gps = FInfo.FSetupTabInfo.FGPS;
    const uint8_t engine = FKind.GPSEngine;
    const bool jEngine = engine == 2 || engine == 4 || engine == 5 || engine == 6;
    QString text = jEngine ? QStringLiteral("$JTAU,SPEED") : QStringLiteral("$PASHQ,DAP");
    if (jEngine && FKind.IsSXSL())
        text += QStringLiteral("\\r");
    // A question that never went out has no answer to map: the engine's default level would
    // stand in the model, and a later save would record it, for a level nobody read.
    const std::optional<QString> reply = FLink.TrySendEscapedText(text, 0);
    if (!reply) {
        qCInfo(lcTransfers) << "GPS optimisation not read: the question did not go out";
        return;
    }
    if (jEngine)
        gps.FOptimisation = reply->contains(QStringLiteral("0.07"))   ? 2
                            : reply->contains(QStringLiteral("0.06")) ? 0
                                                                      : 1;
    else
        gps.FOptimisation = reply->contains(QStringLiteral("0.5"))   ? 2
                            : reply->contains(QStringLiteral("0.3")) ? 1
                                                                     : 0;
}

void TSetupTransfers::TransferGPSFormat(bool read)
{
    if (FKind.Family != 3 && FKind.Family != 4)
        return;
    TSetupGPS &gps = FInfo.FSetupTabInfo.FGPS;
    if (read) {
        Step("IDS_GET_GPSFORMAT");
        const auto value = ReadByte(Address::GPSFormat);
        gps.FMessageFormat = value.value_or(0);
        NoteRead(Address::GPSFormat, value.has_value());
        return;
    }
    Step("IDS_SET_GPSFORMAT");
    if (!WriteSetting(Address::GPSFormat))
        Fail("IDS_GPSFORMAT_FAIL");
}
