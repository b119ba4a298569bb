#pragma once
// The file-manager module's five settings (memory 256-260: display direction, time base,
// velocity range, graph mode, units), read after the access step when its tab is built and
// written back with a commit. Positions are those of the tab's lists; -1 (no choice) goes
// out as 255.
#include "modules/ModuleMemory.h"

#include <QStringList>

#include <cstdint>

inline constexpr uint8_t FileManagerModuleType = 30;

struct TFileManagerSettings {
    int Direction = 0; // 0 left hand, 1 right hand
    int TimeBase = 0;
    int VelocityRange = 0;
    int Mode = 0;
    int Units = 0;
    bool operator==(const TFileManagerSettings &) const = default;
};

// The entries of the tab's lists (time base in seconds, velocity range, mode, units).
QStringList FileManagerTimeBases();
QStringList FileManagerVelocityRanges(); // the four ranges and an empty fifth entry
QStringList FileManagerModes();
QStringList FileManagerUnits();

class TFileManagerModule
{
public:
    TFileManagerModule(TModuleMessenger &messenger, uint8_t slot) : FMemory(messenger, slot) {}

    // The access step, then the read. Nothing when either exchange failed (the tab keeps what it
    // showed); an answer that is no data answer gives the first entries and left hand.
    std::optional<TFileManagerSettings> ReadFromModule();
    // Write and commit; no access step of its own (the tab's read made it).
    bool Write(const TFileManagerSettings &settings);

    uint16_t Challenge() const { return FMemory.Challenge(); }

private:
    TModuleMemory FMemory;
};
