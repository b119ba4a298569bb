#include "setup/ModuleScan.h"

#include "core/model/HardwareTypes.h"
#include "link/LiveValues.h"
#include "setup/SetupTexts.h"

#include "platform/Notifier.h"

#include <QLoggingCategory>

#include <algorithm>

#include <bit>
#include <cmath>
#include <tuple>

Q_LOGGING_CATEGORY(lcModuleScan, "setup.modules")

namespace
{
uint32_t ScanLe32(const QByteArray &b, int at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | uint8_t(b[at + i]);
    return v;
}

// Device text up to its first zero byte, without control characters.
QString DeviceText(const QByteArray &bytes)
{
    QString text;
    for (char c : bytes) {
        const uint8_t u = uint8_t(c);
        if (u == 0)
            break;
        if (u >= 0x20 && u != 0x7F)
            text.append(QChar(u));
    }
    return text;
}

QString SixDigits(uint32_t value)
{
    return QStringLiteral("%1").arg(value, 6, 10, QLatin1Char('0'));
}

QString RevisionText(double revision)
{
    return QStringLiteral("%1").arg(revision, 5, 'f', 2, QLatin1Char('0'));
}

// Revisions are compared in hundredths: major + minor / 100 is not exact in binary.
int Hundredths(double revision)
{
    return int(std::lround(revision * 100.0));
}

constexpr int NotSupported = -1;
constexpr int KeepAsItWas = -2;
constexpr int ZeroFillChunk = 255;
constexpr int InternalADCount = 4;
constexpr int InternalADNameBytes = 21;
constexpr int LogSlotNameBytes = 23;
constexpr int MiniNameBytes = 19;
} // namespace

// --- Table facts ---------------------------------------------------------------------------

int ModuleTable::ChannelCount(uint8_t type, double revision, int32_t loggerUnitType)
{
    switch (type) {
    case 4:
        return 10;
    case 5:
    case 11:
    case 15:
    case 27:
    case 28:
        return 8;
    case 7:
    case 18:
    case 20:
    case 44:
    case 30:
    case YawSensorType:
        return 0;
    case 17:
    case 19:
    case 25:
        return 4;
    case 21:
        return 7;
    case 23:
        return 9;
    case 32:
        return Hundredths(revision) < 110 ? 4 : 6;
    case 35:
        return 16;
    case 36:
    case 41:
        return 12;
    case 40:
    case 58:
        return 13;
    case 43:
        if (loggerUnitType == 41)
            return 5;
        if (loggerUnitType == 58)
            return 6;
        return KeepAsItWas;
    default:
        return NotSupported;
    }
}

double ModuleTable::MinimumRevision(uint8_t type)
{
    switch (type) {
    case 4:
    case 5:
        return 2.05;
    case 7:
    case 18:
        return 8.04;
    case 11:
        return 1.07;
    case 15:
    case 19:
        return 3.01;
    case 20:
    case 21:
        return 1.02;
    case 23:
    case 25:
        return 1.13;
    default:
        return 0.0;
    }
}

QByteArray ModuleTable::LogSlotRecord(const TModuleChannel &channel, uint32_t serial, uint8_t index)
{
    QByteArray record;
    record.append(channel.FName.data(), TModuleChannel::NameLength);
    record.append(channel.FUnits.data(), TModuleChannel::UnitsLength);
    for (int i = 0; i < 4; ++i)
        record.append(char((serial >> (8 * i)) & 0xFF));
    record.append(char(index));
    record.append('\0');
    record.append(char(4));
    return record;
}

// --- Scan ----------------------------------------------------------------------------------

TModuleScan::TModuleScan(TDAXO_Info &info, TSetupLink &link, TModuleRelay &relay,
                         const TLoggerKind &kind, TSetupFeedback feedback)
    : FInfo(info), FLink(link), FRelay(relay), FKind(kind), FFeedback(std::move(feedback))
{
}

void TModuleScan::Line(const QString &text)
{
    if (FFeedback.Log) {
        FFeedback.Log(QString());
        FFeedback.Log(text);
    }
}

void TModuleScan::Step(const QString &text)
{
    if (FFeedback.StepText)
        FFeedback.StepText(text);
    Line(text);
}

void TModuleScan::Progress(int position)
{
    if (FFeedback.Progress)
        FFeedback.Progress(position);
}

bool TModuleScan::SkipsModules() const
{
    return FKind.Family == 5 || FKind.Family == 6 || FKind.Family == 8 || FKind.Family == 9 ||
           FKind.UnitType == 50;
}

bool TModuleScan::ScanCANBus(bool readModules, bool readNames)
{
    if (SkipsModules())
        return true;
    if (readNames)
        ReadCANChannelNames();
    else
        ReadModuleList();
    if (Aborted())
        return false;
    Step(SetupText("IDS_SCANCAN"));
    const bool scanned = FLink.ScanCAN();
    Progress(78);
    if (!scanned)
        return false;
    FLink.WaitMs(5);
    if (readModules)
        ReadModulesFound();
    return true;
}

void TModuleScan::ReadModulesFound()
{
    Line(QStringLiteral("Get Modules Found"));
    const QByteArray table = FLink.ReadMemory(ModuleTable::Address, ModuleTable::Size);
    Progress(81);
    if (table.size() != ModuleTable::Size)
        return;
    for (int slot = 1; slot <= TDAXO_Info::ModuleSlots && !Aborted(); ++slot) {
        THalvernModule &module = *FInfo.Module(slot);
        const QByteArray record =
            table.mid((slot - 1) * ModuleTable::RecordSize, ModuleTable::RecordSize);
        module.FSerial = ScanLe32(record, 0);
        module.FModuleType = uint8_t(record[4]);
        for (int i = 1; i <= 7; ++i)
            module.SetInfoByte(i, uint8_t(record[4 + i]));
        module.FRevision = module.GetInfoByte(1) + module.GetInfoByte(2) / 100.0;
        module.FBuild = uint16_t(module.GetInfoByte(3) * 256 + module.GetInfoByte(4));
        module.FUnsupported = 0;
        module.FPresent = 0;
        // The slot may now hold another module: its configuration is read again.
        module.FConfigKnown = 0;

        const uint8_t type = module.FModuleType;
        const QString serialText = QString::number(module.FSerial);
        QString name;
        const int count = ModuleTable::ChannelCount(type, module.FRevision, FKind.UnitType);
        if (type == ModuleTable::YawSensorType) {
            name = QStringLiteral("Yaw 01 - ") + serialText + QLatin1Char(' ');
            module.FChannelCount = 0;
        } else if (count == NotSupported) {
            module.FUnsupported = 1;
            module.FChannelCount = 0;
            module.FInfoBytes.fill(0);
        } else if (count == KeepAsItWas) {
            name = HardwareType(type).Name;
        } else {
            name = HardwareType(type).Name + QStringLiteral(" - ") + serialText + QLatin1Char(' ');
            module.FChannelCount = uint8_t(count);
        }
        DisplayNames[size_t(slot - 1)] = name;
        if (FFeedback.StepText)
            FFeedback.StepText(name);
        if (name.isEmpty())
            continue;

        if (type != 128 && type != ModuleTable::YawSensorType) {
            double minimum = ModuleTable::MinimumRevision(type);
            // The DX3's own CAN interface shows on the bus as a type-11 module under the
            // logger's serial number, and follows the logger's firmware.
            if (type == 11 && FKind.Family == 1 && SixDigits(module.FSerial) == LoggerSerial)
                minimum = 1.03;
            if (Hundredths(module.FRevision) < Hundredths(minimum) && !Aborted())
                Notifier().ShowInfo(SetupText("IDS_OLDFW") + QLatin1Char(' ') + name +
                                    QLatin1Char(' ') + SetupText("IDS_OLDFW2") + QLatin1Char('\n') +
                                    SetupText("IDS_CHECKWEBSITE"));
        }
        module.FPresent = 1;
        module.FChannels.assign(module.FChannelCount, TModuleChannel{});
        if (module.FChannelCount > 0)
            BuildModuleTab(slot);
    }
}

void TModuleScan::BuildModuleTab(int slot)
{
    THalvernModule &module = *FInfo.Module(slot);
    bool ok = true;
    for (int j = 0; j < module.FChannelCount && ok && !Aborted(); ++j) {
        Step(SetupText("IDS_MODULE") + QStringLiteral(" - ") + QString::number(module.FSerial) +
             QLatin1Char(' ') + SetupText("IDS_CHANNEL") + QLatin1Char(' ') +
             QString::number(j + 1));
        ok = FRelay.ReadModuleChannel(slot, j + 1);
    }
    BuildGrid(slot);
    if (!ok || Aborted())
        return;
    TModuleData8 guard = FRelay.CommandWord(0);
    if (FRelay.SendModuleMessage(slot, 1, ModuleKinds::ParamLong | ModuleKinds::Write, 8, guard,
                                 2)) {
        TModuleData8 config{};
        FRelay.SendModuleMessage(slot, 1, ModuleKinds::Config, 0, config, 2);
    }
}

void TModuleScan::BuildGrid(int slot)
{
    const THalvernModule &module = *FInfo.Module(slot);
    std::vector<TModuleGridRow> &rows = Grids[size_t(slot - 1)];
    rows.assign(module.FChannels.size(), TModuleGridRow{});
    // The inertial unit's rows 8 and 9 are its debug channels.
    if (module.FModuleType == 23 && !IMUDebug) {
        for (size_t r = 7; r < rows.size() && r <= 8; ++r)
            rows[r].Shown = false;
    }
}

// --- CAN log slots -------------------------------------------------------------------------

void TModuleScan::ReadCANLogChannels()
{
    Line(QStringLiteral("Read CAN Log Channels"));
    FSlotRecords.fill(QByteArray());
    FUnreachedLogSlots.clear();
    FLogListSerialMask = FInfo.FCANSerialChannels;
    FLogSlotsRead = 0;
    for (int i = 0; i < ModuleTable::LogSlotCount && !Aborted(); ++i) {
        const QByteArray record =
            FLink.ReadMemory(ModuleTable::LogSlotAddress + uint32_t(ModuleTable::LogSlotSize * i),
                             ModuleTable::LogSlotSize);
        if (record.size() != ModuleTable::LogSlotSize) {
            if (!Aborted())
                Notifier().ShowError(SetupText("IDS_NORESPONSE_MEMREAD"));
            return;
        }
        FLogSlotsRead = i + 1;
        const uint32_t serial = ScanLe32(record, 19);
        if (serial == 0)
            continue;
        FSlotRecords[size_t(i)] = record;
        const bool serialOn = (FInfo.FCANSerialChannels >> i) & 1u;
        int found = 0;
        for (int slot = 1; slot <= TDAXO_Info::ModuleSlots && !found; ++slot) {
            if (FInfo.Module(slot)->FSerial == serial)
                found = slot;
        }
        if (found) {
            THalvernModule &module = *FInfo.Module(found);
            if (!module.FPresent) {
                BuildLoggedModuleGrid(found, serialOn, record, i);
                continue;
            }
            const size_t index = uint8_t(record[23]);
            std::vector<TModuleGridRow> &rows = Grids[size_t(found - 1)];
            if (index < module.FChannelCount && index < rows.size()) {
                rows[index].Log = true;
                rows[index].LogSlot = i;
                ++FInfo.FCANLogCount;
                ++FInfo.FLogCount;
                if (ShowChannelLoading)
                    ShowChannelLoading();
                if (serialOn)
                    rows[index].Serial = true;
            }
            continue;
        }
        int free = 0;
        for (int slot = 1; slot <= TDAXO_Info::ModuleSlots && !free; ++slot) {
            if (FInfo.Module(slot)->FSerial == 0)
                free = slot;
        }
        if (!free) {
            qCInfo(lcModuleScan) << "CAN log slot" << i << "names a module no slot can take";
            continue;
        }
        THalvernModule &module = *FInfo.Module(free);
        module.FFromLogList = 1;
        module.FSerial = serial;
        module.FChannelCount = 0;
        module.FChannels.clear();
        Grids[size_t(free - 1)].clear();
        DisplayNames[size_t(free - 1)] = QString::number(serial);
        BuildLoggedModuleGrid(free, serialOn, record, i);
    }
}

bool TModuleScan::ReadUnreachedLogSlots()
{
    // Read before any slot is rewritten: the rewrite may land on them.
    for (int i = FLogSlotsRead; i < ModuleTable::LogSlotCount; ++i) {
        const QByteArray record =
            FLink.ReadMemory(ModuleTable::LogSlotAddress + uint32_t(ModuleTable::LogSlotSize * i),
                             ModuleTable::LogSlotSize);
        if (record.size() != ModuleTable::LogSlotSize) {
            qCInfo(lcModuleScan) << "CAN log slot" << i << "still unread: the slots stay";
            return false;
        }
        FLogSlotsRead = i + 1;
        // As the read of the list takes them: a slot naming a module is a logged channel.
        if (ScanLe32(record, 19) != 0)
            FUnreachedLogSlots.emplace_back(record, ((FLogListSerialMask >> i) & 1u) != 0);
    }
    return true;
}

void TModuleScan::BuildLoggedModuleGrid(int slot, bool serialOn, const QByteArray &slotRecord,
                                        int logSlot)
{
    THalvernModule &module = *FInfo.Module(slot);
    TModuleChannel channel;
    for (int i = 1; i <= TModuleChannel::NameLength && i <= slotRecord.size(); ++i)
        channel.SetNameChar(i, slotRecord[i - 1]);
    for (int i = 1;
         i <= TModuleChannel::UnitsLength && TModuleChannel::NameLength + i <= slotRecord.size();
         ++i)
        channel.SetUnitsChar(i, slotRecord[TModuleChannel::NameLength + i - 1]);
    module.FChannels.push_back(channel);
    module.FChannelCount = uint8_t(module.FChannels.size());
    std::vector<TModuleGridRow> &rows = Grids[size_t(slot - 1)];
    const std::vector<TModuleGridRow> saved = rows;
    BuildGrid(slot);
    for (size_t r = 0; r < rows.size(); ++r) {
        if (!rows[r].Shown)
            continue;
        rows[r].Log = true;
        rows[r].Serial = r < saved.size() ? saved[r].Serial : serialOn;
        rows[r].LogSlot = r < saved.size() ? saved[r].LogSlot : logSlot;
    }
    ++FInfo.FCANLogCount;
    ++FInfo.FLogCount;
    if (ShowChannelLoading)
        ShowChannelLoading();
}

// A module that is not on the bus has no channel settings of its own: its channels were made
// from their slots, whose units and channel numbers only the slots hold, so they go back as
// they were read. So does the channel of a module on the bus that stopped answering before
// its name was read: its blanks would wipe the logger's name and units.
QByteArray TModuleScan::SlotRecordOf(const THalvernModule &module, size_t row, int logSlot) const
{
    const bool ownRecord = module.FPresent && module.FChannels[row].FNamesKnown;
    if (!ownRecord && logSlot >= 0 && !FSlotRecords[size_t(logSlot)].isEmpty())
        return FSlotRecords[size_t(logSlot)];
    return ModuleTable::LogSlotRecord(module.FChannels[row], module.FSerial, uint8_t(row));
}

bool TModuleScan::SlotsKeepTheirOrder() const
{
    if (FInfo.FChannelsChanged)
        return false;
    for (int slot = 1; slot <= TDAXO_Info::ModuleSlots; ++slot) {
        const THalvernModule &module = *FInfo.Module(slot);
        const std::vector<TModuleGridRow> &rows = Grids[size_t(slot - 1)];
        for (size_t j = 0; j < rows.size() && j < module.FChannels.size(); ++j) {
            if (rows[j].Log && rows[j].LogSlot < 0)
                return false;
        }
    }
    return true;
}

std::pair<uint32_t, uint32_t> TModuleScan::MasksBySlot() const
{
    uint32_t held = 0;
    uint32_t log = 0;
    uint32_t serial = 0;
    for (int slot = 1; slot <= TDAXO_Info::ModuleSlots; ++slot) {
        const THalvernModule &module = *FInfo.Module(slot);
        const std::vector<TModuleGridRow> &rows = Grids[size_t(slot - 1)];
        for (size_t j = 0; j < rows.size() && j < module.FChannels.size(); ++j) {
            if (rows[j].LogSlot < 0)
                continue;
            const uint32_t bit = 1u << rows[j].LogSlot;
            held |= bit;
            if (rows[j].Log)
                log |= bit;
            if (rows[j].Log && rows[j].Serial)
                serial |= bit;
        }
    }
    return {(FInfo.FCANLogChannels & ~held) | log, (FInfo.FCANSerialChannels & ~held) | serial};
}

namespace
{
// The DX3's log conditions number the logged module channels from 17 on.
constexpr int FirstConditionChannel = 17;

// A slot's place among the logged ones: the logger's channel number minus the first.
int LoggedPlace(uint32_t logMask, int slot)
{
    return std::popcount(logMask & ((1u << slot) - 1u));
}
} // namespace

QStringList TModuleScan::LoggedChannelNames() const
{
    QStringList names;
    if (!SlotsKeepTheirOrder()) {
        for (int slot = 1; slot <= TDAXO_Info::ModuleSlots; ++slot) {
            const THalvernModule &module = *FInfo.Module(slot);
            const std::vector<TModuleGridRow> &rows = Grids[size_t(slot - 1)];
            for (size_t j = 0; j < rows.size() && j < module.FChannels.size(); ++j) {
                if (rows[j].Log)
                    names << module.FChannels[j].Name();
            }
        }
        return names;
    }
    // A slot no row holds is named from its record.
    const uint32_t log = MasksBySlot().first;
    for (int i = 0; i < ModuleTable::LogSlotCount; ++i) {
        if ((log >> i) & 1u)
            names << DeviceText(FSlotRecords[size_t(i)].left(TModuleChannel::NameLength));
    }
    for (int slot = 1; slot <= TDAXO_Info::ModuleSlots; ++slot) {
        const THalvernModule &module = *FInfo.Module(slot);
        const std::vector<TModuleGridRow> &rows = Grids[size_t(slot - 1)];
        for (size_t j = 0; j < rows.size() && j < module.FChannels.size(); ++j) {
            if (rows[j].Log)
                names[LoggedPlace(log, rows[j].LogSlot)] = module.FChannels[j].Name();
        }
    }
    return names;
}

int TModuleScan::MoveConditionsToGridOrder()
{
    if (!SlotsKeepTheirOrder())
        return 0;
    // The number each logged slot's row takes in grid order, by the slot's place.
    const uint32_t log = MasksBySlot().first;
    std::array<int, ModuleTable::LogSlotCount> gridNumber{};
    int next = FirstConditionChannel;
    for (int slot = 1; slot <= TDAXO_Info::ModuleSlots; ++slot) {
        const THalvernModule &module = *FInfo.Module(slot);
        const std::vector<TModuleGridRow> &rows = Grids[size_t(slot - 1)];
        for (size_t j = 0; j < rows.size() && j < module.FChannels.size(); ++j) {
            if (rows[j].Log)
                gridNumber[size_t(LoggedPlace(log, rows[j].LogSlot))] = next++;
        }
    }
    const int logged = std::popcount(log);
    int cleared = 0;
    for (TDAXO3LogSettings &condition : FInfo.FLogOptions.FSettings) {
        const int place = condition.FChannel - FirstConditionChannel;
        if (place < 0 || place >= logged)
            continue;
        if (gridNumber[size_t(place)] != 0) {
            condition.FChannel = uint8_t(gridNumber[size_t(place)]);
        } else {
            condition = TDAXO3LogSettings{};
            ++cleared;
        }
    }
    return cleared;
}

bool TModuleScan::WriteCANLogChannels(bool rescan)
{
    if (FKind.Family == 8)
        return true;
    Step(SetupText("IDS_SETLOGCHANNELS"));
    auto failed = [this] {
        if (!Aborted())
            Notifier().ShowError(SetupText("IDS_UPDATELOGCHANNELSERROR"));
        return false;
    };
    if (SlotsKeepTheirOrder()) {
        // Nothing was ticked or unticked: the slots stay as the logger has them, each channel
        // keeps the bits of its slot, and a slot no row holds (a module no module slot could
        // take) keeps its own.
        std::tie(FInfo.FCANLogChannels, FInfo.FCANSerialChannels) = MasksBySlot();
        // A channel renamed, or given other units, in its dialog keeps its slot; the slot
        // takes the new name, or the logger and the stream go on with the old one.
        for (int slot = 1; slot <= TDAXO_Info::ModuleSlots; ++slot) {
            const THalvernModule &module = *FInfo.Module(slot);
            const std::vector<TModuleGridRow> &rows = Grids[size_t(slot - 1)];
            for (size_t j = 0; j < rows.size() && j < module.FChannels.size(); ++j) {
                if (!rows[j].Log)
                    continue;
                const size_t at = size_t(rows[j].LogSlot);
                const QByteArray record = SlotRecordOf(module, j, rows[j].LogSlot);
                if (record == FSlotRecords[at])
                    continue;
                if (!FLink.WriteMemory(ModuleTable::LogSlotAddress +
                                           uint32_t(ModuleTable::LogSlotSize * rows[j].LogSlot),
                                       record))
                    return failed();
                FSlotRecords[at] = record;
            }
        }
        if (rescan)
            ScanCANBus(false);
        ReadCANChannelNames();
        return true;
    }
    if (!FInfo.FChannelsChanged) {
        // A ticked channel no slot holds: only a rewrite gives it one.
        qCInfo(lcModuleScan) << "a logged module channel has no log slot; the slots are rewritten";
        FInfo.FChannelsChanged = 1;
    }
    // The channels of slots the window never read show in no grid, yet the logger logs them
    // and the user never unticked them: the rewrite must know them before it moves any slot.
    if (!ReadUnreachedLogSlots())
        return failed();
    FInfo.FCANLogChannels = 0;
    FInfo.FCANSerialChannels = 0;
    int k = 0;
    // The logger has 32 log slots: ticks beyond them are not logged (a further slot write
    // would land in the memory behind the slot area).
    std::array<QByteArray, ModuleTable::LogSlotCount> written;
    // Rewritten slots take the channels in grid order; a row not written holds no slot.
    const auto readFrom = Grids;
    if (FInfo.FChannelsChanged) {
        for (auto &rows : Grids)
            for (TModuleGridRow &row : rows)
                row.LogSlot = -1;
    }
    // A rewrite that stops leaves the rows where they were: the next try (the set-up window
    // stays open) rewrites every slot again and still finds each record it moves, which for a
    // module known only from its slots is the sole copy of its channel number and units.
    auto rewriteFailed = [&] {
        Grids = readFrom;
        return failed();
    };
    // Marked before the first write: one whose reply is lost may still have landed.
    if (FInfo.FChannelsChanged)
        FInfo.FCANSlotsRewritten = true;
    for (int slot = 1; slot <= TDAXO_Info::ModuleSlots && k < ModuleTable::LogSlotCount; ++slot) {
        const THalvernModule &module = *FInfo.Module(slot);
        std::vector<TModuleGridRow> &rows = Grids[size_t(slot - 1)];
        for (size_t j = 0; j < rows.size() && j < module.FChannels.size(); ++j) {
            if (!rows[j].Log)
                continue;
            if (k >= ModuleTable::LogSlotCount) {
                qCWarning(lcModuleScan) << "more channels ticked than the logger has log slots";
                break;
            }
            if (FInfo.FChannelsChanged) {
                written[size_t(k)] = SlotRecordOf(module, j, readFrom[size_t(slot - 1)][j].LogSlot);
                // A slot the logger did not take still holds its old record: its bits stay
                // clear, or the logger would log that record's channel in place of this one.
                if (!FLink.WriteMemory(ModuleTable::LogSlotAddress +
                                           uint32_t(ModuleTable::LogSlotSize * k),
                                       written[size_t(k)]))
                    return rewriteFailed();
                rows[j].LogSlot = k;
            }
            FInfo.FCANLogChannels |= 1u << k;
            if (rows[j].Serial)
                FInfo.FCANSerialChannels |= 1u << k;
            Progress(k + 1);
            ++k;
        }
    }
    // The module's serial number and the channel's index name the channel a slot logs.
    auto channelOf = [](const QByteArray &record) { return record.mid(19, 5); };
    for (const auto &[record, serialOn] : FUnreachedLogSlots) {
        // Ticked since, it has its slot among the ticked ones.
        if (std::any_of(written.begin(), written.begin() + k,
                        [&](const QByteArray &r) { return channelOf(r) == channelOf(record); }))
            continue;
        if (k >= ModuleTable::LogSlotCount) {
            qCWarning(lcModuleScan) << "more channels logged than the logger has log slots";
            break;
        }
        if (!FLink.WriteMemory(ModuleTable::LogSlotAddress + uint32_t(ModuleTable::LogSlotSize * k),
                               record))
            return rewriteFailed();
        written[size_t(k)] = record;
        FInfo.FCANLogChannels |= 1u << k;
        if (serialOn)
            FInfo.FCANSerialChannels |= 1u << k;
        Progress(k + 1);
        ++k;
    }
    if (k < ModuleTable::LogSlotCount && FInfo.FChannelsChanged) {
        uint32_t address = ModuleTable::LogSlotAddress + uint32_t(ModuleTable::LogSlotSize * k);
        int left = ModuleTable::LogSlotSize * (ModuleTable::LogSlotCount - k);
        while (left > 0) {
            const int chunk = qMin(left, ZeroFillChunk);
            if (!FLink.WriteMemory(address, QByteArray(chunk, '\0')))
                return rewriteFailed();
            address += uint32_t(chunk);
            left -= chunk;
        }
    }
    if (FInfo.FChannelsChanged)
        FSlotRecords = written;
    if (rescan)
        ScanCANBus(false);
    ReadCANChannelNames();
    return true;
}

// --- Lists ---------------------------------------------------------------------------------

void TModuleScan::ReadModuleList()
{
    if (SkipsModules()) {
        for (TModuleListRow &row : *FModuleList)
            row.Serial.clear();
        return;
    }
    Step(SetupText("IDS_READING_CAN_MODULES"));
    const QByteArray table = FLink.ReadMemory(ModuleTable::Address, ModuleTable::Size);
    if (table.size() != ModuleTable::Size)
        return;
    for (int k = 0; k < TDAXO_Info::ModuleSlots; ++k) {
        const QByteArray record = table.mid(k * ModuleTable::RecordSize, ModuleTable::RecordSize);
        TModuleListRow &row = (*FModuleList)[size_t(k)];
        row.Serial.clear();
        const uint32_t serial = ScanLe32(record, 0);
        const uint8_t type = uint8_t(record[4]);
        if (type < HardwareTypeCount) {
            row.Name = HardwareType(type).Name;
            if (serial != 0)
                row.Serial = SixDigits(serial);
            row.Revision = RevisionText(uint8_t(record[5]) + uint8_t(record[6]) / 100.0);
        } else if (type == ModuleTable::YawSensorType) {
            row.Name = QStringLiteral("Yaw 01");
            row.Serial = QStringLiteral("------");
            row.Revision = QStringLiteral("0.00");
        }
    }
}

void TModuleScan::ReadCANChannelNames()
{
    ReadModuleList();
    Step(SetupText("IDS_READING_CAN_NAMES"));
    if (!ChannelMasksKnown(FInfo)) {
        // A list built from masks that were not read would be empty, and marked known the
        // stream would never read it again: its CAN channels would be gone for the session.
        Line(QStringLiteral("Channel masks not read: the channel list is left as it was"));
        return;
    }
    QVector<TAvailableCAN> list;
    const bool mini = FKind.Family == 8;
    int n = 0;
    for (int i = 0; i < ModuleTable::LogSlotCount && !Aborted(); ++i) {
        if (!((FInfo.FCANLogChannels >> i) & 1u))
            continue;
        // A slot logged but not sent in the stream still takes its channel number.
        if ((FInfo.FCANSerialChannels >> i) & 1u) {
            const QByteArray bytes =
                mini ? FLink.ReadMemory(ModuleTable::MiniNameAddress +
                                            uint32_t(ModuleTable::MiniNameStride * i),
                                        MiniNameBytes)
                     : FLink.ReadMemory(ModuleTable::LogSlotAddress +
                                            uint32_t(ModuleTable::LogSlotSize * i),
                                        LogSlotNameBytes);
            TAvailableCAN entry;
            entry.Bit = uint8_t(32 + n);
            if (bytes.size() >= MiniNameBytes) {
                entry.Name = DeviceText(bytes.left(10));
                entry.Units = DeviceText(bytes.mid(10, 9));
                entry.Identifier = mini || bytes.size() < LogSlotNameBytes
                                       ? QStringLiteral("N/A")
                                       : SixDigits(ScanLe32(bytes, 19));
            } else {
                // The channel is in the stream all the same, and PC logs pair the stream's CAN
                // values with this list by position: left out, every later channel's values
                // would go under the name before it.
                entry.Name = QStringLiteral("CAN %1").arg(n + 1);
                entry.Identifier = QStringLiteral("N/A");
                Line(QStringLiteral("No reply for the name of CAN log slot %1: shown as %2")
                         .arg(i + 1)
                         .arg(entry.Name));
            }
            list.append(entry);
        }
        ++n;
    }
    if (!mini) {
        if (FKind.Family == 1) {
            for (int j = 0; j < InternalADCount && !Aborted(); ++j) {
                if (!((FInfo.FLogChannels >> (12 + j)) & 1u))
                    continue;
                const QByteArray bytes = FLink.ReadMemory(
                    ModuleTable::InternalADNames + uint32_t(ModuleTable::InternalADStride * j),
                    InternalADNameBytes);
                if (bytes.size() != InternalADNameBytes) {
                    // Left out, the input would be missing from live windows and PC logs.
                    const QString name = QStringLiteral("A/D %1").arg(j + 1);
                    list.append({name, QString(), QString(), uint8_t(12 + j)});
                    Line(QStringLiteral("No reply for the name of internal A/D channel %1: shown "
                                        "as %2")
                             .arg(j + 1)
                             .arg(name));
                    continue;
                }
                list.append({DeviceText(bytes.left(10)), DeviceText(bytes.mid(10, 9)), QString(),
                             uint8_t(12 + j)});
            }
        }
        if ((FInfo.FLogChannels >> 18) & 1u)
            list.append({SetupText("IDS_YAWRATE"), QString(), QString(), 18});
        if ((FInfo.FLogChannels >> 19) & 1u)
            list.append({SetupText("IDS_LATACCYAW"), QString(), QString(), 19});
    }
    if (Live) {
        Live->AvailableCAN = list;
        Live->StreamReady = 1;
    }
    if (ChannelsChanged)
        ChannelsChanged();
}
