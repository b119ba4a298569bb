#include "modules/CanDatabase.h"

#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <unordered_map>

namespace
{
using sv = std::string_view;

// The file's lines without their line ends; a final line end closes the last line rather
// than opening an empty one.
class TLines
{
public:
    explicit TLines(QByteArrayView bytes) : FText(bytes.data(), size_t(bytes.size())) {}
    bool Next(sv &line)
    {
        if (FPos >= FText.size())
            return false;
        const size_t end = FText.find('\n', FPos);
        const size_t stop = end == sv::npos ? FText.size() : end;
        line = FText.substr(FPos, stop - FPos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        FPos = end == sv::npos ? FText.size() : end + 1;
        ++FNumber;
        return true;
    }
    int Number() const { return FNumber; }
    qsizetype Count() const
    {
        qsizetype n = 0;
        for (char c : FText)
            n += c == '\n';
        return n + (!FText.empty() && FText.back() != '\n' ? 1 : 0);
    }

private:
    sv FText;
    size_t FPos = 0;
    int FNumber = 0;
};

// Texts of the file: UTF-8 when the whole file is valid UTF-8, else the single-byte code page
// such files are usually written in (read as Latin-1).
class TTextOf
{
public:
    explicit TTextOf(QByteArrayView bytes)
    {
        FAscii = std::all_of(bytes.begin(), bytes.end(),
                             [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
        if (FAscii)
            return;
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString whole = decoder.decode(bytes); // the decoder is lazy until converted
        Q_UNUSED(whole);
        FUtf8 = !decoder.hasError();
    }
    QString operator()(sv s) const
    {
        return FAscii || !FUtf8 ? QString::fromLatin1(s.data(), qsizetype(s.size()))
                                : QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
    // The bytes a text was made of.
    QByteArray Bytes(const QString &text) const
    {
        return FAscii || !FUtf8 ? text.toLatin1() : text.toUtf8();
    }

private:
    bool FAscii = true;
    bool FUtf8 = true;
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

sv Trimmed(sv s)
{
    while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Parts of a line split at blanks, empty parts skipped; with `quotes`, text in double quotes
// stays one part (quotes included). Only the first `limit` parts are taken.
int Split(sv line, sv *parts, int limit, bool quotes)
{
    int n = 0;
    size_t i = 0;
    while (i < line.size() && n < limit) {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        if (i >= line.size())
            break;
        const size_t start = i;
        bool quoted = false;
        while (i < line.size() && (quoted || !IsBlank(line[i]))) {
            if (quotes && line[i] == '"')
                quoted = !quoted;
            ++i;
        }
        parts[n++] = line.substr(start, i - start);
    }
    return n;
}

// "m" and a page number, "M" following when the signal is itself a multiplexor of others.
bool IsMultiplexedIndicator(sv p)
{
    if (!p.empty() && p.back() == 'M')
        p.remove_suffix(1);
    return p.size() > 1 && p.front() == 'm' &&
           std::all_of(p.begin() + 1, p.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The format's colon is a token of its own: "Msg:", "Msg :", "F:" and ":0|8" all mean the same.
// A message, signal or value-type line is cut at its first colon (names hold none) into the
// head before it and the body after it; a line without one is left whole in `head`.
void AtColon(sv line, sv &head, sv &body)
{
    const size_t colon = line.find(':');
    head = colon == sv::npos ? line : line.substr(0, colon);
    body = colon == sv::npos ? sv() : line.substr(colon + 1);
}

bool ToInt(sv s, int64_t &value)
{
    s = Trimmed(s);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool Progress(const TDataBaseProgress &progress, qsizetype done, qsizetype total)
{
    return !progress || progress(done, total);
}

struct TDbcReader {
    TCanDatabase Db;
    TTextOf Text;
    std::unordered_map<std::string, int> FirstSignal; // identifier '\0' name -> signal
    std::string CurrentIdentifier;                    // of the last message, as written
    bool MapBuilt = false; // built at the first declaration; most files have none

    explicit TDbcReader(QByteArrayView bytes) : Text(bytes) {}

    static std::string Key(sv identifier, sv name)
    {
        std::string key(identifier);
        key.push_back('\0');
        key.append(name);
        return key;
    }

    bool Message(sv line)
    {
        sv head, body;
        AtColon(line, head, body);
        sv parts[4];
        if (body.empty()) {
            if (Split(line, parts, 4, false) < 4)
                return false;
        } else if (Split(head, parts, 3, false) < 3 || Split(body, parts + 3, 1, false) < 1) {
            return false;
        }
        int64_t id = 0, length = 0;
        if (!ToInt(parts[1], id) || id < 0 || id > 0xFFFFFFFFLL || !ToInt(parts[3], length) ||
            length < 0)
            return false;
        if (int(Db.Messages.size()) >= MaxDataBaseMessages)
            return false;
        const sv name = parts[2];
        TDataBaseMessage m;
        m.Name = Text(name);
        m.Identifier = Text(parts[1]);
        CurrentIdentifier.assign(parts[1]);
        m.DataLength = uint8_t(std::min<int64_t>(length, 8));
        Db.Messages.push_back(std::move(m));
        return true;
    }

    bool Signal(sv line)
    {
        if (Db.Messages.empty() || int(Db.Signals.size()) >= MaxDataBaseSignals)
            return false;
        sv before, body;
        AtColon(line, before, body);
        sv head[3];
        const int named = Split(before, head, 3, false);
        if (named < 2)
            return false;
        // A line without its colon is read part by part after the name.
        if (body.empty())
            body = line;
        constexpr int MaxParts = 64;
        sv parts[MaxParts];
        const int n = Split(body, parts, MaxParts, true);
        TDataBaseInfo s;
        bool bits = false;
        int64_t start = 0, length = 0;
        const bool multiplexed = named > 2 && IsMultiplexedIndicator(head[2]);
        for (int i = body.data() == line.data() ? 2 : 0; i < n; ++i) {
            const sv p = parts[i];
            if (p.front() == '"')
                continue; // a quoted text is units or receivers, never a layout
            const size_t bar = p.find('|'), at = p.find('@');
            if (!bits && bar != sv::npos && at != sv::npos && bar < at) {
                if (at + 2 >= p.size())
                    return false; // byte order and sign characters missing
                if (!ToInt(p.substr(0, bar), start) ||
                    !ToInt(p.substr(bar + 1, at - bar - 1), length) || length < 0 || length > 512 ||
                    start < -512 || start > 512)
                    return false;
                const bool intel = p[at + 1] == '1';
                const bool sign = p[at + 2] == '-';
                s.ByteOrder = intel ? QStringLiteral("intel") : QStringLiteral("motorola");
                s.Sign = sign ? QStringLiteral("signed") : QStringLiteral("unsigned");
                bits = true;
                continue;
            }
            const size_t open = p.find('(');
            const size_t comma = open == sv::npos ? sv::npos : p.find(',', open);
            const size_t close = comma == sv::npos ? sv::npos : p.find(')', comma);
            if (close != sv::npos) {
                s.Scale = Text(Trimmed(p.substr(open + 1, comma - open - 1)));
                s.Offset = Text(Trimmed(p.substr(comma + 1, close - comma - 1)));
                continue;
            }
            const size_t lb = p.find('[');
            const size_t mid = lb == sv::npos ? sv::npos : p.find('|', lb);
            const size_t rb = mid == sv::npos ? sv::npos : p.find(']', mid);
            if (rb != sv::npos) {
                s.Minimum = Text(Trimmed(p.substr(lb + 1, mid - lb - 1)));
                s.Maximum = Text(Trimmed(p.substr(mid + 1, rb - mid - 1)));
            }
        }
        if (!bits)
            return false;
        // A vehicle CAN channel has no multiplexer: a signal present only on some pages of its
        // message would be read from every message, pages mixed. The line was read, so the
        // file goes on; the multiplexor itself ("M") is an ordinary signal.
        if (multiplexed)
            return true;
        if (s.ByteOrder == QLatin1String("motorola")) {
            // The file counts the most significant bit in its own order; the channels count
            // the least significant bit with bit 0 = least significant bit of byte 7. A long
            // message's signal can start past byte 7 (x negative): rounding toward zero would
            // fold bytes 8 and 9 onto bytes 6 and 7, which fit and log another byte's bits;
            // rounding down keeps them below bit 0, where the channel check refuses them.
            const int64_t x = 63 - start;
            const int64_t byte = x >= 0 ? x / 8 : -((-x + 7) / 8);
            start = 8 * byte + (7 - (x - 8 * byte)) - length + 1;
        }
        s.StartBit = QString::number(start);
        s.Length = QString::number(length);
        s.Name = Text(head[1]);
        const size_t q1 = line.find('"');
        const size_t q2 = q1 == sv::npos ? sv::npos : line.find('"', q1 + 1);
        if (q2 != sv::npos)
            s.Units = Text(line.substr(q1 + 1, q2 - q1 - 1));
        TDataBaseMessage &m = Db.Messages.back();
        s.Identifier = m.Identifier;
        s.DataLength = m.DataLength;
        s.Message = int(Db.Messages.size()) - 1;
        const int index = int(Db.Signals.size());
        m.Signals.push_back(index);
        if (MapBuilt)
            FirstSignal.try_emplace(Key(CurrentIdentifier, head[1]), index);
        Db.Signals.push_back(std::move(s));
        return true;
    }

    bool ValueType(sv line)
    {
        // Fewer parts: the bare keyword of the file's symbol list (NS_), not a declaration.
        sv head, body;
        AtColon(line, head, body);
        sv parts[5];
        if (Split(head, parts, 3, false) < 3 || Split(body, parts + 4, 1, false) < 1)
            return true;
        if (!MapBuilt) {
            for (size_t i = 0; i < Db.Signals.size(); ++i) {
                const TDataBaseInfo &s = Db.Signals[i];
                const QByteArray id = Text.Bytes(s.Identifier), name = Text.Bytes(s.Name);
                FirstSignal.try_emplace(Key(sv(id.constData(), size_t(id.size())),
                                            sv(name.constData(), size_t(name.size()))),
                                        int(i));
            }
            MapBuilt = true;
        }
        const auto it = FirstSignal.find(Key(parts[1], parts[2]));
        if (it == FirstSignal.end())
            return true;
        TDataBaseInfo &s = Db.Signals[size_t(it->second)];
        if (parts[4].front() == '1') {
            s.Float32 = 1;
            s.Float64 = 0;
        } else if (parts[4].front() == '2') {
            s.Float64 = 1;
            s.Float32 = 0;
        }
        return true;
    }
};
} // namespace

TCanDatabase ReadVCIFile(QByteArrayView bytes, const TDataBaseProgress &progress)
{
    TCanDatabase db;
    const TTextOf text(bytes);
    TLines lines(bytes);
    const qsizetype total = lines.Count();
    sv group[11];
    int filled = 0;
    sv line;
    while (lines.Next(line)) {
        group[filled++] = line;
        if (filled < 11)
            continue;
        filled = 0;
        if (int(db.Signals.size()) >= MaxDataBaseSignals) {
            db.Complete = false;
            db.FailedLine = lines.Number() - 10;
            return db;
        }
        TDataBaseInfo s;
        QString *fields[] = {&s.Name,    &s.Identifier, &s.Units,    &s.StartBit,
                             &s.Length,  &s.Offset,     &s.Scale,    &s.Maximum,
                             &s.Minimum, &s.Sign,       &s.ByteOrder};
        for (int i = 0; i < 11; ++i)
            *fields[i] = text(Trimmed(group[i]));
        db.Signals.push_back(std::move(s));
        if (!Progress(progress, lines.Number(), total)) {
            db.Complete = false;
            db.FailedLine = lines.Number() + 1;
            return db;
        }
    }
    // Empty lines after the last signal, as editors often leave, are no signal cut short.
    if (std::all_of(group, group + filled, [](sv l) { return Trimmed(l).empty(); }))
        filled = 0;
    if (filled != 0) {
        // A signal cut short: what came before it stays.
        db.Complete = false;
        db.FailedLine = lines.Number() - filled + 1;
    }
    return db;
}

TCanDatabase ReadDBCFile(QByteArrayView bytes, const TDataBaseProgress &progress)
{
    TDbcReader reader(bytes);
    TLines lines(bytes);
    const qsizetype total = lines.Count();
    sv line;
    while (lines.Next(line)) {
        sv first[1];
        bool ok = true;
        if (Split(line, first, 1, false) == 1) {
            if (first[0] == "BO_")
                ok = reader.Message(line);
            else if (first[0] == "SG_")
                ok = reader.Signal(line);
            else if (first[0] == "SIG_VALTYPE_")
                ok = reader.ValueType(line);
        }
        if (!ok || ((lines.Number() & 511) == 0 && !Progress(progress, lines.Number(), total))) {
            reader.Db.Complete = false;
            reader.Db.FailedLine = lines.Number();
            break;
        }
    }
    return std::move(reader.Db);
}
