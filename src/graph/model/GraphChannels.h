#pragma once
// The 56 graph channels: what backs each one in the data model and how the data grid shows it.
// Index 0..23 are fixed standard channels, 24..55 the extra channels 1..32.
#include <QString>

#include <cstdint>

inline constexpr int GraphChannelCount = 56;
inline constexpr int FirstUserGraphChannel = 24;
inline constexpr int RunTimeGraphChannel = 17;

enum class TGraphUnits { None, Fixed, Translated, Distance, Speed, Extra };

struct TGraphChannelDef {
    const char *LabelId; // text id of the name; null for a fixed name or a user channel
    const char *FixedName;
    TGraphUnits Units;
    const char *UnitsText; // the fixed text or the text id, by Units
    uint8_t Decimals;
    bool Interpolate;
    int16_t ChannelId;
};

// Index outside 0..55 gives channel 0's entry.
const TGraphChannelDef &GraphChannelDef(int index);

// Texts of the graph module's table, in the interface language.
QString GraphText(const char *id);
