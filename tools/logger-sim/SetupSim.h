#pragma once
// The simulated logger's set-up side: what the numbered commands answer (clock, firmware and
// hardware revision, supplies, GPS firmware, period, bus switch), the add-on modules on its
// CAN bus with the relay commands 32 and 33, per-command faults, and the family
// personalities that give a whole logger (identity, firmware text, memory defaults).
//
// Module messages: the logger listens on the identifier command 32 named; command 33 sends
// (identifier | 0x400) with the data, and the module whose serial and block the identifier
// names answers: a read with its stored 8 bytes, a write with the bytes it took.
#include "GpsEngineSim.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

using TSimBlock = std::array<uint8_t, 8>;

struct TSimModule {
    uint32_t Serial = 0;
    uint8_t Type = 0;
    uint8_t Major = 1;
    uint8_t Minor = 0;
    // False: on the table but its messages get no module answer.
    bool Answers = true;
    // (block, kind) -> the 8 bytes; kinds 1..6 per channel block, kind 7 on block 1.
    std::map<std::pair<int, int>, TSimBlock> Blocks;
    // Live values of the channels (sent most significant byte first as singles).
    std::vector<float> LiveValues;
    // Modules with settings memory (display, file manager) answer their memory messages
    // (kind 8) from it.
    std::shared_ptr<class TMemoryModuleSim> Memory;
    // Every write the module took: (block, kind without the write flag, bytes).
    QList<std::pair<std::pair<int, int>, TSimBlock>> Writes;
    // Writes of these (block, kind without the write flag) are not taken: the module echoes
    // other bytes than it was sent and keeps the block as it was.
    std::vector<std::pair<int, int>> RefusedWrites;
    // Reads of these (block, kind) get no module answer.
    std::vector<std::pair<int, int>> SilentReads;
    // Modules with outputs of their own (types 36, 41, 58) keep them in a memory reached one
    // byte per kind-7 message that starts with the module's first five configuration bytes:
    // then the address, high byte first, and the byte (kind 0x27 writes it, kind 7 reads it).
    QByteArray OutputMemory;
    // Every byte written there: (address, value).
    QList<std::pair<uint32_t, uint8_t>> OutputWrites;

    // A module of that type with named channels ("<tag> 1", ...), units and scale 1.
    static TSimModule Make(uint8_t type, uint32_t serial, uint8_t major = 9, uint8_t minor = 0,
                           int channels = -1);
    void SetChannelName(int channel, const QByteArray &name, const QByteArray &units);
};

enum class TSimCommandFault { Silence, BadCRC, Negative };

struct TSimPersonality {
    QString Name;
    uint8_t UnitType = 0;
    uint8_t Variant = 'A';
    QByteArray Serial = "012345";
    QByteArray Firmware;
    uint8_t FirmwareRevision = 40;
    uint8_t HardwareRevision = 1;
    QByteArray GPSFirmware = "DA12";
    TGpsEngineSim::TLanguage Language = TGpsEngineSim::TLanguage::Pash;
    QList<std::pair<uint32_t, QByteArray>> Memory;

    // The personalities of the logger families: 0 DX II, 1 DX3, 3 Lite, 4 DadOrud, 5 speed
    // sensor, 6 100 Hz speed sensor, 8 mini logger, 9 ZOZ-UD; the SX/SL unit types by their
    // unit type (39, 41, 48, 50, 58, 62) through ForUnitType.
    static TSimPersonality ForFamily(int family);
    static TSimPersonality ForUnitType(uint8_t unitType);
};

class TSimSetupSide
{
public:
    // Answers of the numbered commands.
    QByteArray ClockBytes = QByteArray("\x0C\x22\x00\x0F\x06\x1A", 6); // h m x d mo y
    uint8_t FirmwareRevision = 40;
    uint8_t HardwareRevision = 1;
    uint16_t InternalBattery = 0x02A0;
    uint16_t ExternalSupply = 0x0300;
    QByteArray GPSFirmware = "DA12"; // 4 characters; empty: the engine does not answer
    // The engine answers its version only after a forced request (command 27).
    bool GPSFirmwareAfterForce = false;
    int ReloadCount = 0;
    // The DX3's internal A/D inputs: calibration support (command 30), whether a calibration
    // start is taken (28), the raw readings it then reports (29, each 500 x the count), and the
    // live values (31).
    bool CalibrationSupported = true;
    bool CalibrationStarts = true;
    std::array<double, 4> CalibrationReadings{};
    std::array<float, 4> InternalADValues{};
    int ForcedVersionRequests = 0;

    // The module bus.
    QList<TSimModule> Modules;
    uint32_t ListenIdentifier = 0;
    // The module table at 256 as the last scan left it.
    QByteArray ModuleTable() const;
    TSimModule *ModuleBySerial(uint32_t serial);

    // Per numbered command: the fault and how many replies it hits (negative: all), after
    // `sparing` replies that go out clean.
    void SetCommandFault(uint8_t number, TSimCommandFault fault, int replies = -1, int sparing = 0);
    std::optional<TSimCommandFault> TakeFault(uint8_t number);

    // The logger refuses a new bus switch: it keeps its own and answers with that one.
    bool KeepsBusSwitch = false;

    // A bus switch or bus-timing change makes the logger restart when the exchange ends (its
    // memory card is reopened): silent that long, then streaming.
    bool RebootPending = false;
    int RebootMs = 1000;
    int Reboots = 0;
    // True from the card reopen that starts a restart until the logger streams again.
    bool Rebooting = false;

    // The module's answer to a command 33 message; nothing for no module answer.
    std::optional<TSimBlock> ModuleAnswer(uint32_t identifier, int length, const QByteArray &data);
    // The 4 live bytes of an armed channel pair.
    QByteArray LiveAnswer(uint32_t identifier) const;

private:
    struct TFault {
        TSimCommandFault Kind;
        int Replies;
        int Sparing;
    };
    QHash<uint8_t, TFault> FFaults;
};
