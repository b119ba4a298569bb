/*
 * Turns terminal traffic into text and transmit texts into bytes, with no port or widget involved.
 * Received bytes become screen text, a per-byte column or counts, and TMiniDebugView buffers them
 * across calls until a whole 66-byte diagnostic packet is there. On the sending side, PlanTransmit
 * chooses what a text becomes: a view switch, a GPS line, a CRC frame for a built-in item, or the
 * bytes that ExpandTransmitEscapes yields, each followed by the bytes of LineEndingBytes.
 * TTransmitSchedule decides on each timer tick whether a send is due, and the remaining functions
 * build log-file banners and ASCII chart cells.
 */
#include "live/TerminalFormat.h"

#include <QStringList>

#include <algorithm>
#include <bit>
#include <cstring>

#include "link/FrameBuilders.h"

namespace
{

const char kHexDigits[] = "0123456789ABCDEF";
const QString kRule = QStringLiteral("--------------------------------------");

QString Stamp(const QString &label, const QDateTime &when)
{
    return label + QLatin1Char(' ') + when.date().toString(QStringLiteral("dd/MM/yyyy")) +
           QStringLiteral(" - ") + when.time().toString(QStringLiteral("hh:mm:ss"));
}

} // namespace

QString TerminalScreenText(QByteArrayView bytes, bool hex)
{
    QString out;
    // Three characters per byte is the hex width, so the hex view needs no regrowth; the Ascii
    // view never needs more.
    out.reserve(bytes.size() * 3);
    for (char ch : bytes) {
        const auto b = uint8_t(ch);
        if (hex) {
            out += QLatin1Char(kHexDigits[b >> 4]);
            out += QLatin1Char(kHexDigits[b & 15]);
            out += QLatin1Char(' ');
        } else if (b == 0) {
            out += QStringLiteral("<0>");
        } else if (b == 13) {
            // Only CR becomes a line break; a lone LF byte passes through as its character.
            out += QStringLiteral("\r\n");
        } else {
            // Byte values 0..255 are the same code points in Unicode, so this is the Latin-1
            // reading of the byte.
            out += QChar(b); // Latin-1
        }
    }
    return out;
}

QString TerminalByteColumn(QByteArrayView bytes, TByteColumn kind)
{
    QString out;
    for (char ch : bytes) {
        const auto b = uint8_t(ch);
        switch (kind) {
        case TByteColumn::None:
            // Returning inside the loop gives an empty column for None; with no bytes the loop
            // never runs, and the result is empty for every kind.
            return {};
        case TByteColumn::Hex:
            out += QLatin1Char(kHexDigits[b >> 4]);
            out += QLatin1Char(kHexDigits[b & 15]);
            break;
        case TByteColumn::Dec:
            out += QString::number(b);
            break;
        case TByteColumn::Binary:
            for (int bit = 7; bit >= 0; --bit)
                out += QLatin1Char((b >> bit) & 1 ? '1' : '0');
            break;
        }
        out += QLatin1Char('\n');
    }
    return out;
}

void TTerminalCounters::Count(QByteArrayView bytes)
{
    // When disabled, neither Total nor Special moves, so counts cover only the enabled stretches.
    if (!Enabled)
        return;
    Total += bytes.size();
    for (char ch : bytes)
        if (uint8_t(ch) == SpecialByte)
            ++Special;
}

QString TMiniDebugView::Feed(QByteArrayView bytes)
{
    FPending.append(bytes.data(), bytes.size());
    QString out;
    static const QByteArray start("$\x80", 2);
    qsizetype pos = 0;
    while (true) {
        const qsizetype at = FPending.indexOf(start, pos);
        if (at < 0) {
            // A lone "$" at the end may be the first half of the next start.
            pos = FPending.endsWith('$') ? FPending.size() - 1 : FPending.size();
            break;
        }
        pos = at;
        // A start with fewer than 66 bytes behind it stays at pos, so the bytes before it are
        // dropped but the partial packet waits.
        if (FPending.size() - pos < PacketSize)
            break;
        // The floats begin after "$", 0x80 and 6 bytes, which is offset 8; 14 floats of 4 bytes
        // end at 64, leaving the 2 trailing bytes of the 66.
        const auto *p = reinterpret_cast<const uint8_t *>(FPending.constData() + pos + 8);
        for (int i = 0; i < 14; ++i, p += 4) {
            // The bytes are assembled most significant first and then reinterpreted, so the result
            // does not depend on the host's byte order.
            const uint32_t bits = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) |
                                  (uint32_t(p[2]) << 8) | uint32_t(p[3]);
            out += QString::number(i + 1) + QStringLiteral(" - ") +
                   QString::number(double(std::bit_cast<float>(bits)), 'f', 2) +
                   QStringLiteral("  ");
        }
        out += QStringLiteral("\r\n");
        pos += PacketSize;
    }
    // This removes garbage and consumed packets in one step, keeping only a possible start or a
    // partial packet.
    FPending.remove(0, pos);
    return out;
}

QByteArray LineEndingBytes(TLineEnding ending)
{
    switch (ending) {
    case TLineEnding::CR:
        return QByteArray("\r");
    case TLineEnding::LF:
        return QByteArray("\n");
    case TLineEnding::CRLF:
        return QByteArray("\r\n");
    case TLineEnding::None:
        break;
    }
    return {};
}

std::optional<QByteArray> ExpandTransmitEscapes(const QString &text)
{
    QByteArray out;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = text.at(i);
        // Outside escapes each character must fit in one byte; "é" (0xE9) passes, while any
        // character above 0xFF fails the whole text.
        if (c != QLatin1Char('<')) {
            if (c.unicode() > 0xFF)
                return std::nullopt;
            out += char(c.unicode());
            ++i;
            continue;
        }
        if (i + 1 < n && text.at(i + 1) == QLatin1Char('<')) {
            out += '<';
            i += 2;
            continue;
        }
        const qsizetype close = text.indexOf(QLatin1Char('>'), i + 1);
        if (close < 0) {
            // No closing ">": the rest is plain text.
            for (; i < n; ++i) {
                if (text.at(i).unicode() > 0xFF)
                    return std::nullopt;
                out += char(text.at(i).unicode());
            }
            break;
        }
        // For example, "A<$1F>" yields 'A' then 0x1F, and "<65>" yields 'A'.
        QStringView number = QStringView(text).mid(i + 1, close - i - 1);
        int base = 10;
        if (number.startsWith(QLatin1Char('$'))) {
            number = number.mid(1);
            base = 16;
        }
        bool ok = !number.isEmpty();
        // toUInt on its own would accept a sign or surrounding blanks, so this loop limits the
        // text to plain digits first.
        for (QChar d : number) // no sign, no blanks: only digits of the base
            ok = ok &&
                 (base == 10 ? d.isDigit() : QStringLiteral("0123456789abcdefABCDEF").contains(d));
        const uint value = ok ? number.toUInt(&ok, base) : 0;
        // "<256>", "<>", "<$>" and "<x>" all fail the whole text rather than being sent literally.
        if (!ok || value > 255)
            return std::nullopt;
        out += char(value);
        i = close + 1;
    }
    return out;
}

QStringList BuiltInTransmitItems()
{
    return {QStringLiteral("ColdStart"), QStringLiteral("Serial data OFF"),
            QStringLiteral("serial data ON"), QStringLiteral("GPS data OFF"),
            QStringLiteral("GPS data ON")};
}

TTransmitPlan PlanTransmit(const QString &text, int listIndex, TLineEnding ending,
                           uint16_t polynomial)
{
    using K = TTransmitPlan::TKind;
    TTransmitPlan plan;
    // The special commands match regardless of case, and they are checked before list position, so
    // their text wins even when it sits in the list.
    const QString upper = text.toUpper();
    if (upper == QLatin1String("DAXO DEBUG SCREEN"))
        return plan;
    if (upper == QLatin1String("DAXO MINI DEBUG")) {
        plan.Kind = K::MiniDebugOn;
        return plan;
    }
    if (upper == QLatin1String("DAXO MINI DEBUG OFF")) {
        plan.Kind = K::MiniDebugOff;
        return plan;
    }
    const QByteArray end = LineEndingBytes(ending);
    // The prefix test uses the upper-cased text, but the GPS line keeps the user's own case after
    // the five-character prefix.
    if (upper.startsWith(QLatin1String("<GPS>"))) {
        plan.Kind = K::ToGPS;
        plan.Text = text.mid(5) + QString::fromLatin1(end);
        return plan;
    }
    const TDAXOCommandsRecord &cmd = TDAXOCommands;
    auto frame = [&](std::initializer_list<uint8_t> bytes) {
        QByteArray f;
        for (uint8_t b : bytes)
            f += char(b);
        // The ending goes inside the CRC but the length byte stays: the logger expects it so.
        plan.Kind = K::ToPort;
        plan.Bytes = DaxoFrames::WithCRC(f + end, polynomial);
        return plan;
    };
    // Only a position 0..4 in the list selects a built-in item; -1 or any later position falls
    // through to escape expansion.
    switch (listIndex) {
    case ItemColdStart:
        return frame({cmd.CommandFrame, 0x05, cmd.ColdStart});
    case ItemSerialOff:
        return frame({cmd.CommandFrame, 0x06, cmd.QuietNoise, 0xFF});
    case ItemSerialOn:
        return frame({cmd.CommandFrame, 0x06, cmd.QuietNoise, 0x00});
    case ItemGPSOff:
        plan.Kind = K::ToGPS;
        // The GPS items get the same ending as every other text, even though they are plain text.
        plan.Text = QStringLiteral("$PASHS,NME,POS,A,OFF") + QString::fromLatin1(end);
        return plan;
    case ItemGPSOn:
        plan.Kind = K::ToGPS;
        plan.Text = QStringLiteral("$PASHS,NME,POS,A,ON") + QString::fromLatin1(end);
        return plan;
    default:
        break;
    }
    const std::optional<QByteArray> bytes = ExpandTransmitEscapes(text);
    if (!bytes) {
        plan.Kind = K::EscapeError;
        return plan;
    }
    plan.Kind = K::ToPort;
    // The ending is appended after expansion, so escapes cannot produce it and it is never checked
    // for range.
    plan.Bytes = *bytes + end;
    return plan;
}

int TransmitPeriodMs(int position)
{
    static constexpr int kPeriods[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000};
    // Out-of-range positions are clamped: 15 gives 10000 ms, and -3 gives 1 ms.
    return kPeriods[std::clamp(position, 0, 12)];
}

void TTransmitSchedule::SetPeriodic(bool on)
{
    Periodic = on;
    // Turning periodic on cancels any repeat count, whereas turning it off leaves RepeatsLeft
    // unchanged.
    if (on)
        RepeatsLeft = 0;
}

bool TTransmitSchedule::SetRepeat(int count)
{
    Periodic = false;
    // A negative count counts as 0, so the caller receives false and sends nothing.
    RepeatsLeft = std::max(0, count);
    return RepeatsLeft > 0;
}

bool TTransmitSchedule::Tick()
{
    // While periodic, every tick is due and RepeatsLeft is not touched.
    if (Periodic)
        return true;
    if (RepeatsLeft <= 0)
        return false;
    // For example, after SetRepeat(3) three ticks return true and the fourth returns false, which
    // also stops Running().
    --RepeatsLeft;
    return true;
}

QString TerminalLogStart(const QString &startLabel, const QDateTime &when)
{
    return Stamp(startLabel, when) + QStringLiteral("\r\n") + kRule + QStringLiteral("\r\n");
}

QString TerminalLogEnd(const QString &endLabel, const QDateTime &when)
{
    return QStringLiteral("\r\n") + kRule + QStringLiteral("\r\n") + Stamp(endLabel, when) +
           QStringLiteral("\r\n");
}

namespace
{

// Rows are indexed by code: 0..31 are the control codes and row 32 is the space, giving 33 rows in
// all.
const char *const kControlNames[33][2] = {
    {"NUL", "Null char"},
    {"SOH", "Start of header"},
    {"STX", "Start of text"},
    {"ETX", "End of text"},
    {"EOT", "End of transmission"},
    {"ENQ", "Enquiry"},
    {"ACK", "Acknowledgment"},
    {"BEL", "Bell"},
    {"BS", "Backspace"},
    {"HT", "Horizontal tab"},
    {"LF", "Line feed"},
    {"VT", "Vertical tab"},
    {"FF", "Form feed"},
    {"CR", "Carriage return"},
    {"SO", "Shift out"},
    {"SI", "Shift in"},
    {"DLE", "Data link escape"},
    {"DC1", "Device control 1 (XON)"},
    {"DC2", "Device control 2"},
    {"DC3", "Device control 3 (XOFF)"},
    {"DC4", "Device control 4"},
    {"NAK", "Negative acknowledgement"},
    {"SYN", "Synchronous idle"},
    {"ETB", "End of transmission block"},
    {"CAN", "Cancel"},
    {"EM", "End of medium"},
    {"SUB", "Substitute"},
    {"ESC", "Escape"},
    {"FS", "File separator"},
    {"GS", "Group separator"},
    {"RS", "Record separator"},
    {"US", "Unit separator"},
    {"SP", "Space"},
};

} // namespace

TAsciiCell AsciiChartCell(int code)
{
    TAsciiCell cell;
    // For a code outside 0..127 the cell keeps empty text and colour 0.
    if (code < 0 || code > 127)
        return cell;
    // Space (32) comes from the table as "SP" and is coloured like the control codes.
    if (code <= 32) {
        cell.Text = QLatin1String(kControlNames[code][0]);
        cell.Colour = 0xEEFFEE;
    } else if (code == 127) {
        cell.Text = QStringLiteral("DEL");
        cell.Colour = 0xFFFFDD;
    } else {
        cell.Text = QChar(code);
        const bool digit = code >= '0' && code <= '9';
        const bool letter = (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
        cell.Colour = digit ? 0xFFEEDD : letter ? 0xEEDDFF : 0xFFFFDD;
    }
    return cell;
}

QStringList AsciiControlNames()
{
    QStringList lines;
    for (const auto &n : kControlNames)
        lines << QLatin1String(n[0]) + QStringLiteral(" - ") + QLatin1String(n[1]);
    // DEL is added after the table, so the list has 34 lines in total.
    lines << QStringLiteral("DEL - delete");
    return lines;
}
