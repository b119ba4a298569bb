#pragma once
// Readers of CAN signal files: the program's own ".vci" signal list (eleven lines per signal)
// and CAN databases in the DBC text format, of which only messages (BO_), signals (SG_) and
// value-type declarations (SIG_VALTYPE_) are taken; multiplexed signals (m1, m2M...) are read
// but left out, as no channel can take one.
//
// Both are functions from bytes to a database. They never throw and never read past the text:
// a line that cannot be read ends the reading with Complete false and FailedLine set, keeping
// every signal read before it. The picker window shows the result.
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// One signal, its values as text as read (the DBC Motorola start bit already converted to the
// numbering of the vehicle CAN channels: bit 0 is the least significant bit of byte 7).
struct TDataBaseInfo {
    QString Name;
    QString Units;
    QString Identifier; // decimal; DBC: bit 31 set for an extended identifier
    QString StartBit;
    QString Length;
    QString Offset;
    QString Scale;
    QString Maximum;
    QString Minimum;
    QString Sign;      // "signed" counts as signed (any case), anything else unsigned
    QString ByteOrder; // "intel" counts as Intel (any case), anything else Motorola
    uint8_t DataLength = 8;
    uint8_t Float64 = 0;
    uint8_t Float32 = 0;
    int Message = -1; // index into the messages; -1 for a ".vci" signal

    bool IsSigned() const
    {
        return Sign.compare(QLatin1String("signed"), Qt::CaseInsensitive) == 0;
    }
    bool IsIntel() const
    {
        return ByteOrder.compare(QLatin1String("intel"), Qt::CaseInsensitive) == 0;
    }
};

struct TDataBaseMessage {
    QString Name;
    QString Identifier;
    uint8_t DataLength = 0;
    std::vector<int> Signals; // indexes into the signals
};

struct TCanDatabase {
    std::vector<TDataBaseMessage> Messages;
    std::vector<TDataBaseInfo> Signals;
    bool Complete = true;
    int FailedLine = 0; // 1-based, when not complete
};

// The picker's menu tags give a signal 16 bits and a message 16 bits (0xFFFF meaning none):
// a file with more stops there, as a line that cannot be read.
inline constexpr int MaxDataBaseSignals = 0xFFFF;
inline constexpr int MaxDataBaseMessages = 0xFFFE;

// Progress: lines done of lines in all; returning false stops the reading (Complete false).
using TDataBaseProgress = std::function<bool(qsizetype done, qsizetype total)>;

TCanDatabase ReadVCIFile(QByteArrayView bytes, const TDataBaseProgress &progress = {});
TCanDatabase ReadDBCFile(QByteArrayView bytes, const TDataBaseProgress &progress = {});
