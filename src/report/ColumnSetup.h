#pragma once
// The column set-up: the list of column types a result column can show, and what the column
// set-up dialog does with a choice (label, exclusive statistics and their label suffixes, which
// options a type allows, applying to the column). The dialog is a thin view over TColumnSetup.
#include "report/ResultTable.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

struct TTestConditions;
class TMemoryStoreSet;

struct TColumnTypeEntry {
    enum class TKind { Fixed, Channel, SpeedColumn, MemoryStore };
    QString Text;
    int Code = 0; // the column type the entry gives
    TKind Kind = TKind::Fixed;
};

// What the type list is built from.
struct TColumnTypeSource {
    QString SpeedUnit;    // "km/h"
    QString DistanceUnit; // "metres": its first letter is used
    int AccelUnits = 0;   // 0 g, 1 m/s², 2 ft/s²
    struct TChannel {
        int Number = 0; // extra channel 1..32 with samples in the working copy
        QString Name;
        QString Units;
    };
    std::vector<TChannel> Channels; // file mode
    // Live mode: the connected logger's channel list takes the place of the file's channels.
    bool Live = false;
    struct TLiveChannel {
        QString Name;
        QString Units;
        uint8_t Slot = 0; // the live channel code
    };
    std::vector<TLiveChannel> LiveChannels;
};

// The column type a channel of the connected logger's list gives a result column, in the column
// set-up and when the column finds its channel again after the list changed. A CAN channel
// (code 32 + k) reads stream slot k + 1, which is its own whatever comes before it in the list:
// a slot logged but not streamed keeps its number. The logger's own inputs and the yaw sensor
// (codes below 32) keep their code above 100, clear of the fixed types and the stream slots.
int LiveChannelColumnType(int code);

// How the entry of a loaded file's extra channel `number` (1..32) begins: "YA - " for the first,
// "ZA - " from the 27th.
QString FileChannelPrefix(int number);

std::vector<TColumnTypeEntry> ColumnTypeList(const TColumnTypeSource &source,
                                             const TTestConditions &conditions,
                                             const TMemoryStoreSet &stores);

// Types whose cells are texts written on the rows their flags select.
bool IsTextColumnType(int code);

class TColumnSetup
{
public:
    enum TStat { Max, Min, AvgStart, AvgBetween, MaxBetween, MinBetween, Delta, ColAvg, StdDev };
    static constexpr int StatCount = 9;

    struct TAvailability {
        std::array<bool, StatCount> Stat{};
        bool Scaling = true; // multiplier and offset
    };

    TColumnSetup(std::vector<TColumnTypeEntry> entries, const TColumnData &column,
                 const QString &header);

    const std::vector<TColumnTypeEntry> &Entries() const { return FEntries; }
    // -1 while the column keeps a type the list does not offer (see Code()).
    int Entry() const { return FEntry; }
    // The type the column gets: the chosen entry's, or the column's own until an entry is
    // chosen when no entry of the list stands for it (an extra channel the loaded file lacks,
    // a speed column not in use, a live channel while a file is loaded).
    int Code() const;
    void ChooseEntry(int index);
    // Ticks or clears one statistic; the seven exclusive ones move their label suffix.
    void SetStat(TStat stat, bool on);
    bool Stat(TStat stat) const { return FStats[stat]; }
    TAvailability Availability() const;
    bool TextType() const;

    QString Label;
    QString Multiplier = QStringLiteral("1.000000");
    QString Offset = QStringLiteral("0.000000");
    uint8_t UserTextFlags = 0;
    bool AutoSaveName = false;
    bool Modified = false;

    // Applies to the column in the order the dialog does: label, type, auto-insert flags and
    // statistics first; false when the multiplier or offset is not a number (the rest then
    // stays). A multiplier or offset text still as shown keeps its value to the last digit. A
    // user-text column named for autosave renames the autosave base.
    bool Apply(TColumnData &column, TTestConditions &conditions) const;
    // The autosave base name Apply makes of `current` (the label in its folder); nothing when
    // the column does not name the autosave file.
    std::optional<QString> AutoSaveBaseName(const QString &current) const;

    static QString Suffix(TStat stat);

private:
    TColumnTypeEntry::TKind Kind() const;

    std::vector<TColumnTypeEntry> FEntries;
    int FEntry = -1;
    int FKeptCode = 0;
    std::array<bool, StatCount> FStats{};
    // The texts show six decimals: a text left as shown stands for the exact value behind it,
    // so an OK without editing keeps a scale such as 1/3.6 or an offset of 4e-7 as it was.
    QString FShownMultiplier = Multiplier;
    QString FShownOffset = Offset;
    double FMultiplierShown = 1.0;
    double FOffsetShown = 0.0;
};
