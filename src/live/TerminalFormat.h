#pragma once
// The terminal's pure parts: how received bytes are shown (screen text, the per-byte column,
// the counters, the diagnostic packet view), what a transmit text turns into (byte escapes,
// line endings, the built-in items) and the send periods. The terminal window feeds them and
// shows or sends what they return; nothing here touches a port or a widget.
#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// ---- Receiving -------------------------------------------------------------------------------

// Ascii: byte 0 as "<0>", 13 as a line break (CR LF), any other as its character;
// Hex: two upper-case digits and a blank per byte.
QString TerminalScreenText(QByteArrayView bytes, bool hex);

enum class TByteColumn { None, Hex, Dec, Binary };
// One line per byte: "0D", "13" or "00001101"; empty for None.
QString TerminalByteColumn(QByteArrayView bytes, TByteColumn kind);

struct TTerminalCounters {
    bool Enabled = false;
    uint8_t SpecialByte = 13;
    qint64 Total = 0;
    qint64 Special = 0;
    void Count(QByteArrayView bytes);
    void Reset() { Total = Special = 0; }
};

// The diagnostic packet view: 66-byte packets "$" 0x80, 6 bytes, 14 big-endian IEEE singles,
// 2 bytes. Bytes are kept until a whole packet is there, so no value is read from bytes that
// have not arrived; bytes before a packet start are dropped.
class TMiniDebugView
{
public:
    static constexpr int PacketSize = 66;
    // One line per whole packet: "1 - 0.00  2 - ..." and a line break.
    QString Feed(QByteArrayView bytes);
    qsizetype Pending() const { return FPending.size(); }

private:
    QByteArray FPending;
};

// ---- Sending ---------------------------------------------------------------------------------

enum class TLineEnding { None, CR, LF, CRLF };
QByteArray LineEndingBytes(TLineEnding ending);

// "<<" is "<"; "<n>" the byte n (decimal, or hexadecimal after "$") below 256; a "<" with no
// closing ">" stays as it is. nullopt for a non-number, a value of 256 or more, or a character
// that is no byte.
std::optional<QByteArray> ExpandTransmitEscapes(const QString &text);

// The five items every transmit list starts with, by position.
enum TBuiltInItem { ItemColdStart, ItemSerialOff, ItemSerialOn, ItemGPSOff, ItemGPSOn };
QStringList BuiltInTransmitItems();

struct TTransmitPlan {
    enum class TKind {
        Nothing,      // the old debug-screen command
        MiniDebugOn,  // show the diagnostic packet view
        MiniDebugOff, // back to the ordinary view
        ToGPS,        // Text goes to the GPS engine (ending included)
        ToPort,       // Bytes go to the port
        EscapeError,  // "Error in text to transmit": nothing is sent
    };
    TKind Kind = TKind::Nothing;
    QByteArray Bytes;
    QString Text;
};

// What Send does with a transmit text. `listIndex` is the text's position in the transmit
// list (-1 when it is not there); the built-in items are found by it. Frames of the built-in
// items keep their length byte, with the ending before the CRC.
TTransmitPlan PlanTransmit(const QString &text, int listIndex, TLineEnding ending,
                           uint16_t polynomial);

// Track-bar position 0..12 to the send period in milliseconds.
int TransmitPeriodMs(int position);

// The timer of "Send periodically" and "Send Repeatedly".
struct TTransmitSchedule {
    bool Periodic = false;
    int RepeatsLeft = 0; // > 0 while "Send Repeatedly" holds the timer
    void SetPeriodic(bool on);
    // False when the count is 0: the box unticks itself.
    bool SetRepeat(int count);
    void StopRepeat() { RepeatsLeft = 0; }
    bool Running() const { return Periodic || RepeatsLeft > 0; }
    // One timer tick: true when a send is due.
    bool Tick();
};

// First and last lines of a terminal log file ("label dd/mm/yyyy - hh:mm:ss" and the rule).
QString TerminalLogStart(const QString &startLabel, const QDateTime &when);
QString TerminalLogEnd(const QString &endLabel, const QDateTime &when);

// ---- ASCII chart ---------------------------------------------------------------------------

// One cell of the chart for codes 0..127: the name ("NUL", "SP", "DEL") or the character, and
// the cell colour by kind (control, punctuation, digit, letter) as 0xRRGGBB.
struct TAsciiCell {
    QString Text;
    uint32_t Colour = 0;
};
TAsciiCell AsciiChartCell(int code);
// The right-click explanation: "NUL - Null char" ... "SP - Space", "DEL - delete".
QStringList AsciiControlNames();
