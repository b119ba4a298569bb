#include "core/files/TknFile.h"

#include <QBuffer>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

#include "core/files/BlockWriter.h"
#include "core/numeric/Crc16.h"
#include "platform/Progress.h"
#include "platform/Win1252.h"

namespace kvo::tkn
{

namespace
{

constexpr int kStandardChannel[FieldCount] = {
    ChSatellites, ChTime,    ChLatitude,  ChLongitude,        ChSpeed, ChHeading,
    ChHeight,     ChYawRate, ChSlipAngle, ChVerticalVelocity, -1};

// Widths used when the run did not come from a drift-logger file. Latitude, longitude and
// height read back with their sign only from 4-byte fields (yaw and slip are 16-bit signed by
// definition, vertical speed is signed in any width).
constexpr int kDefaultWidth[FieldCount] = {1, 4, 4, 4, 4, 2, 4, 2, 2, 4, 2};

// The width stands in the last parentheses: a name typed with "(" in it keeps them.
int WidthOf(std::string_view line)
{
    const size_t open = line.rfind('(');
    const size_t close = line.find(')', open == std::string_view::npos ? 0 : open);
    if (open == std::string_view::npos || close == std::string_view::npos || close <= open + 1)
        return 0;
    int w = 0;
    const auto [ptr, ec] = std::from_chars(line.data() + open + 1, line.data() + close, w);
    if (ec != std::errc() || ptr != line.data() + close || w < 0 || w > 255)
        return 0;
    return w;
}

int32_t Assemble(std::string_view body, int offset, int width)
{
    uint32_t v = 0;
    for (int k = 0; k < width; ++k) {
        const size_t at = static_cast<size_t>(offset - 1 + k);
        v = (v << 8) | (at < body.size() ? static_cast<uint8_t>(body[at]) : 0u);
    }
    return static_cast<int32_t>(v);
}

void AppendShortest(std::string &out, double v)
{
    char buf[64];
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
    if (ec != std::errc() || !std::isfinite(v)) {
        out += "0.00";
        return;
    }
    out.append(buf, ptr);
}

void PutBigEndian(QByteArray &out, int64_t value, int width)
{
    for (int k = width - 1; k >= 0; --k)
        out.append(static_cast<char>((static_cast<uint64_t>(value) >> (8 * k)) & 0xFF));
}

// Scales and truncates, but keeps a value whose digits are exact (12.34567 minutes stay
// 1234567 although the product lands a hair below).
int64_t ScaledTrunc(double value, double scale)
{
    const double v = std::clamp(value * scale, -9.0e18, 9.0e18); // NaN-free after the load
    if (std::isnan(v))
        return 0;
    const double r = std::round(v);
    if (std::fabs(v - r) < 1e-6)
        return static_cast<int64_t>(r);
    return static_cast<int64_t>(std::trunc(v));
}

// A channel held in single precision cannot hold a hundredth exactly: 0.39 is kept as
// 0.38999998..., which a plain truncation stores as 38. The sample stands for the whole number
// nearest its scaled value when that number, scaled back, rounds to the very same float; any
// other value lies between hundredths and is truncated.
int64_t SingleScaledTrunc(float sample, double scaled)
{
    const double r = std::round(scaled);
    if (r != 0.0 && std::isfinite(scaled) && std::fabs(r) < 9.0e18 &&
        static_cast<float>(static_cast<double>(sample) * (r / scaled)) == sample)
        return static_cast<int64_t>(r);
    return ScaledTrunc(scaled, 1.0);
}

} // namespace

int TTarvikLayout::BodyLength() const
{
    int sum = 0;
    for (const TFieldSlot &f : Fields)
        sum += f.Width;
    for (const TExtraField &e : Extras)
        sum += e.Width;
    return sum;
}

void TTarvikLayout::ComputeOffsets()
{
    struct TColumn {
        int Column;
        int Width;
        int *Offset;
    };
    std::vector<TColumn> columns;
    columns.reserve(Fields.size() + Extras.size());
    for (TFieldSlot &f : Fields) {
        f.Offset = 0;
        if (f.Column >= 0)
            columns.push_back({f.Column, f.Width, &f.Offset});
    }
    for (TExtraField &e : Extras)
        columns.push_back({e.Column, e.Width, &e.Offset});
    std::sort(columns.begin(), columns.end(),
              [](const TColumn &a, const TColumn &b) { return a.Column < b.Column; });
    int offset = 1;
    for (const TColumn &c : columns) {
        *c.Offset = offset;
        offset += c.Width;
    }
}

uint16_t RecordCRC(std::string_view body, uint16_t polynomial)
{
    return Crc16(reinterpret_cast<const uint8_t *>(body.data()), static_cast<int>(body.size()),
                 polynomial);
}

int ReadTarvikHeader(const std::vector<std::string_view> &lines, THeaderInfo &info,
                     TTarvikLayout &layout)
{
    layout = TTarvikLayout();
    info.Map.Reset();
    info.ExtraCount = 0;
    static constexpr const char *kWords[FieldCount] = {
        "sats",   "time", "latitude", "longitude",  "velocity", "heading",
        "height", "yaw(", "slip",     "vert_speed", "chksum"};
    // Tested in the order the fields stand in a record.
    static constexpr int kOrder[FieldCount] = {FSats,  FTime,    FLatitude, FLongitude,
                                               FSpeed, FHeading, FHeight,   FVertSpeed,
                                               FYaw,   FSlip,    FChecksum};
    // The writer puts extra channels 1 and 2 ahead of YAW and SLIP, so an extra called
    // "Slip_Rear" or "Yaw" stands before the field it is named like. A line named as a field
    // is that field wherever it stands, the one spelled in capitals as the format writes them
    // before any other; a field no line is named for is the first line holding its word.
    std::vector<int> named(lines.size(), -1);
    std::array<int, FieldCount> claim; // the line named as each field
    claim.fill(-1);
    std::array<bool, FieldCount> capitals{};
    // Extra channels 1 and 2 called "YAW" or "SLIP" are written in capitals too, ahead of the
    // fields; the fields are the two lines the writer always puts side by side.
    // A line's name as written, up to the width's parentheses; nothing for a line without them.
    auto nameOf = [&](size_t i) -> std::optional<std::string_view> {
        const size_t open = lines[i].rfind('(');
        if (open == std::string_view::npos)
            return std::nullopt;
        return lines[i].substr(0, open);
    };
    auto nameIs = [&](size_t i, std::string_view capital) { return nameOf(i) == capital; };
    for (size_t i = 0; i < lines.size(); ++i) {
        size_t next = i + 1;
        while (next < lines.size() && lines[next].empty())
            ++next;
        if (next < lines.size() && nameIs(i, "YAW") && nameIs(next, "SLIP")) {
            claim[FYaw] = static_cast<int>(i);
            claim[FSlip] = static_cast<int>(next);
            capitals[FYaw] = capitals[FSlip] = true;
            named[i] = FYaw;
            named[next] = FSlip;
            break;
        }
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        // Every named line also holds its field's word, so only the choice between two lines
        // holding it can differ.
        const std::optional<std::string_view> lineName = nameOf(i);
        if (!lineName)
            continue;
        const std::string_view name = *lineName;
        const std::string lower = ToLowerAscii(name);
        const bool upper =
            std::none_of(name.begin(), name.end(), [](char ch) { return ch >= 'a' && ch <= 'z'; });
        for (int k = 0; k < FieldCount; ++k) {
            std::string_view word = kWords[k];
            if (word.back() == '(')
                word.remove_suffix(1);
            if (lower != word || (claim[k] >= 0 && (capitals[k] || !upper)))
                continue;
            if (claim[k] >= 0)
                named[static_cast<size_t>(claim[k])] = -1;
            claim[k] = static_cast<int>(i);
            capitals[k] = upper;
            named[i] = k;
            break;
        }
    }
    int column = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.empty())
            continue;
        // More fields than the format can describe: not a drift-logger header.
        if (column >= MaxColumns) {
            layout = TTarvikLayout();
            info.Map.Reset();
            info.ExtraCount = 0;
            info.ColumnCount = 0;
            return 0;
        }
        int field = named[i];
        if (field < 0) {
            const std::string lower = ToLowerAscii(line);
            for (int k : kOrder) {
                if (layout.Fields[static_cast<size_t>(k)].Column < 0 && claim[k] < 0 &&
                    lower.find(kWords[k]) != std::string::npos) {
                    field = k;
                    break;
                }
            }
        }
        const int col = column++;
        if (field >= 0) {
            TFieldSlot &f = layout.Fields[static_cast<size_t>(field)];
            f.Column = col;
            f.Width = WidthOf(line);
            if (kStandardChannel[field] >= 0)
                info.Map.Column[static_cast<size_t>(kStandardChannel[field])] = col;
            if (field == FSpeed)
                info.VelocityFactor = 1.0;
            if (field == FVertSpeed)
                info.VerticalVelocityFactor = 3.6;
            continue;
        }
        const int extra = ++info.ExtraCount;
        TExtraField e;
        e.Width = WidthOf(line);
        e.Column = col;
        e.Extra = extra <= ExtraChannels ? extra : 0;
        layout.Extras.push_back(e);
        if (extra <= ExtraChannels) {
            const std::string_view name = line.substr(0, line.rfind('('));
            info.Map.ExtraColumn[static_cast<size_t>(extra)] = col;
            info.ExtraNames[static_cast<size_t>(extra)] =
                FromWin1252(QByteArrayView(name.data(), static_cast<qsizetype>(name.size())));
        }
    }
    layout.ComputeOffsets();
    const bool vert = layout.Fields[FVertSpeed].Column >= 0;
    const int expected = vert ? 11 : 10;
    info.ColumnCount = column - info.ExtraCount == expected ? column : 0;
    return info.ColumnCount;
}

void ReadTarvikUnits(const std::vector<std::string_view> &lines, THeaderInfo &info)
{
    std::vector<std::string_view> units;
    for (const std::string_view l : lines) {
        if (!l.empty())
            units.push_back(l);
    }
    const size_t skip = info.Map.HasColumn(ChVerticalVelocity) ? 8 : 7;
    if (units.size() <= skip)
        return;
    units.erase(units.begin(), units.begin() + static_cast<long>(skip));
    // The third and fourth remaining lines are the yaw rate's and the slip angle's.
    if (units.size() > 2)
        units.erase(units.begin() + 2,
                    units.begin() + static_cast<long>(std::min<size_t>(4, units.size())));
    const size_t limit = static_cast<size_t>(std::min(info.ExtraCount, ExtraChannels));
    for (size_t i = 0; i < units.size() && i < limit; ++i)
        info.ExtraUnits[i + 1] =
            FromWin1252(QByteArrayView(units[i].data(), static_cast<qsizetype>(units[i].size())))
                .trimmed();
}

void ReadTarvikComments(const std::vector<std::string_view> &lines, TSectionScan &scan)
{
    scan.Comments.clear();
    scan.Logger.LoggerFamily = 10;
    scan.NamesSoftwareVersion = true; // the drift logger's comments are kept as they are
    for (const std::string_view l : lines) {
        if (ContainsNoCase(l, "mini")) {
            scan.Logger.LoggerFamily = 8;
            scan.Logger.UnitType = 37;
        }
        if (!l.empty())
            scan.Comments.append(
                FromWin1252(QByteArrayView(l.data(), static_cast<qsizetype>(l.size()))));
    }
}

TOwnSections TarvikSections(TTarvikLayout &layout)
{
    TOwnSections own;
    own.Header = [&layout](const std::vector<std::string_view> &lines, THeaderInfo &info) {
        return ReadTarvikHeader(lines, info, layout);
    };
    own.Units = ReadTarvikUnits;
    own.Comments = ReadTarvikComments;
    return own;
}

std::vector<std::string_view> ReadRecords(std::string_view bytes, size_t dataOffset,
                                          const TTarvikLayout &layout, uint16_t polynomial,
                                          bool *cut)
{
    std::vector<std::string_view> bodies;
    if (cut)
        *cut = false;
    const size_t body = static_cast<size_t>(layout.BodyLength());
    if (body < 3)
        return bodies;
    const size_t L = body + 1;
    size_t pos = dataOffset;
    while (pos < bytes.size() && bytes.size() - pos >= L + 2) {
        const std::string_view rec = bytes.substr(pos, L + 2);
        if (rec[0] == '$' && rec[L] == '\r' && rec[L + 1] == '\n') {
            const std::string_view b = rec.substr(1, body);
            const uint16_t stored = static_cast<uint16_t>((static_cast<uint8_t>(b[body - 2]) << 8) |
                                                          static_cast<uint8_t>(b[body - 1]));
            if (RecordCRC(b.substr(0, body - 2), polynomial) == stored)
                bodies.push_back(b);
            pos += L + 2;
            continue;
        }
        // Resynchronise: the next record starts after CR LF "$".
        const size_t next = bytes.find("\r\n$", pos + 1);
        if (next == std::string_view::npos)
            break;
        pos = next + 2;
    }
    if (cut)
        *cut = pos < bytes.size() && bytes[pos] == '$';
    return bodies;
}

double DetectTarvikLogRate(const std::vector<std::string_view> &bodies, const TTarvikLayout &layout,
                           uint16_t polynomial)
{
    (void)polynomial; // the bodies handed in have passed their CRC already
    const TFieldSlot &sats = layout.Fields[FSats];
    const TFieldSlot &time = layout.Fields[FTime];
    const size_t body = static_cast<size_t>(layout.BodyLength());
    int run = 0;
    double prevStep = -1.0, prevTime = 0.0;
    bool havePrev = false;
    for (const std::string_view b : bodies) {
        if (b.size() != body)
            continue;
        const int32_t s = sats.Column >= 0 ? Assemble(b, sats.Offset, sats.Width) : 0;
        const int32_t t = time.Column >= 0 ? Assemble(b, time.Offset, time.Width) : 0;
        if (t == 0 || s <= 3)
            continue;
        if (havePrev) {
            const double step = (static_cast<double>(t) - prevTime) / 100.0;
            if (std::fabs(step - prevStep) < 1e-9)
                ++run;
            else
                run = 0;
            prevStep = step;
            if (run > 19 && step > 0.0) {
                const double rate = 1.0 / step;
                if (std::fabs(rate - 5.0) < 1e-6)
                    return 5.0;
                if (std::fabs(rate - 10.0) < 1e-6)
                    return 10.0;
            }
        }
        prevTime = static_cast<double>(t);
        havePrev = true;
    }
    return 10.0;
}

void DecodeTarvikRecord(std::string_view body, const TTarvikLayout &layout, int columnCount,
                        std::vector<std::string> &items)
{
    items.assign(static_cast<size_t>(std::max(columnCount, 0)), std::string());
    auto item = [&](int column) -> std::string * {
        return column >= 0 && column < columnCount ? &items[static_cast<size_t>(column)] : nullptr;
    };
    for (int k = 0; k < FieldCount; ++k) {
        const TFieldSlot &f = layout.Fields[static_cast<size_t>(k)];
        std::string *out = item(f.Column);
        if (!out || k == FChecksum)
            continue;
        int32_t v = Assemble(body, f.Offset, f.Width);
        if (k == FYaw)
            v = f.Width >= 2 ? Assemble(body, f.Offset + f.Width - 2, 2) : v;
        if ((k == FYaw || k == FSlip) && v > 32767)
            v -= 65536;
        // Every descent and every height below sea level is negative, and the writer stores
        // the low bytes of its two's complement whatever the width: a narrow field read
        // unsigned turned -0.50 m/s into a climb of 654.86 m/s, and -2.50 m into 167 769.66 m.
        if ((k == FVertSpeed || k == FHeight) && f.Width > 0 && f.Width < 4 &&
            v >= (1 << (8 * f.Width - 1)))
            v -= 1 << (8 * f.Width);
        switch (k) {
        case FSats:
            *out = std::to_string(v);
            break;
        case FTime: {
            const int64_t n = static_cast<uint32_t>(v);
            const int64_t hours = n / 360000;
            const int64_t minutes = (n / 6000) % 60;
            const double seconds = static_cast<double>(n % 6000) / 100.0;
            char hm[32];
            std::snprintf(hm, sizeof hm, "%02lld%02lld", static_cast<long long>(hours),
                          static_cast<long long>(minutes));
            *out = hm;
            if (seconds < 10.0)
                *out += '0';
            AppendShortest(*out, seconds);
            break;
        }
        case FLatitude:
            AppendShortest(*out, v / 100000.0);
            break;
        case FLongitude:
            AppendShortest(*out, -static_cast<double>(v) / 100000.0);
            break;
        default:
            AppendShortest(*out, v / 100.0);
            break;
        }
    }
    for (const TExtraField &e : layout.Extras) {
        std::string *out = item(e.Column);
        if (!out)
            continue;
        int32_t v = Assemble(body, e.Offset, e.Width);
        double value;
        if (e.Width == 4) {
            value = std::bit_cast<float>(static_cast<uint32_t>(v));
        } else {
            if (v > 32767)
                v -= 65536;
            value = v / 100.0;
        }
        AppendShortest(*out, value);
    }
}

TWriteStatus WriteTarvikFile(QIODevice &device, const TTarvikWriteInput &in,
                             const TWriteCallbacks &callbacks)
{
    TNullProgress noProgress;
    TProgress &progress = callbacks.Progress ? *callbacks.Progress : noProgress;
    const TRunData &run = *in.Run;
    const TTarvikLayout &layout = *in.Layout;
    auto width = [&](int field) {
        const int w = layout.Fields[static_cast<size_t>(field)].Width;
        return w > 0 ? w : kDefaultWidth[field];
    };
    auto extraWidth = [&](int extra) {
        for (const TExtraField &e : layout.Extras) {
            if (e.Width > 0 && e.Extra == extra)
                return e.Width;
        }
        // A channel the file had no field for (one made on the run, or a run from another
        // file) is read back exactly only from four bytes: two bytes of hundredths would wrap
        // outside +-327.67, and the reader takes no other width as a floating-point value.
        return 4;
    };
    auto hasExtra = [&](int e) { return !run.Extra[static_cast<size_t>(e)].empty(); };
    auto latin = [](const QString &s) { return ToWin1252(s); };
    // The text part is scanned for sections as a text file's is.
    auto userLine = [](const QString &s) { return ToWin1252(UserLine(s)); };

    QByteArray out;
    out += "File created on " + latin(in.DateText) + " at " + latin(in.TimeText) + "\r\n\r\n";
    out += "[HEADER]\r\n";
    auto field = [&](const char *name, int w) {
        out += name;
        out += '(' + QByteArray::number(w) + ")\r\n";
    };
    field("SATS", width(FSats));
    field("TIME", width(FTime));
    field("LATITUDE", width(FLatitude));
    field("LONGITUDE", width(FLongitude));
    field("VELOCITY", width(FSpeed));
    field("HEADING", width(FHeading));
    field("HEIGHT", width(FHeight));
    if (in.WriteVertSpeed)
        field("VERT_SPEED", width(FVertSpeed));
    for (int e = 1; e <= 2; ++e) {
        if (hasExtra(e))
            field(userLine(in.ExtraNames[static_cast<size_t>(e)]).constData(), extraWidth(e));
    }
    field("YAW", width(FYaw));
    field("SLIP", width(FSlip));
    for (int e = 3; e <= ExtraChannels; ++e) {
        if (hasExtra(e))
            field(userLine(in.ExtraNames[static_cast<size_t>(e)]).constData(), extraWidth(e));
    }
    out += "CHKSUM(2)\r\n\r\n";
    if (in.LoggerFamily == 8) {
        out +=
            "[CHANNEL UNITS]\r\nSats\r\nUTC\r\nDegrees\r\nDegrees\r\nkmph\r\nDegrees\r\nmetres\r\n";
        // The list is read by position: a vertical speed unit without its field would shift
        // every extra channel's unit by one.
        if (in.WriteVertSpeed)
            out += "m/s\r\n";
        out += "Deg/s\r\nDeg/s\r\nDeg/s\r\nDegrees\r\n";
        for (int e = 3; e <= ExtraChannels; ++e) {
            if (hasExtra(e)) {
                // The reader drops empty lines before it counts: a blank holds the place of a
                // channel without units, which the next channel's units would take.
                const QByteArray units = userLine(in.ExtraUnits[static_cast<size_t>(e)]);
                out += (units.isEmpty() ? QByteArray(" ") : units) + "\r\n";
            }
        }
        out += "\r\n";
    }
    out += "[COMMENTS]\r\n";
    // A run whose file had no comments holds the lines the loader gave it, not the logger's.
    // Written here they would come back as the logger's own, and their unit-type line reads as
    // a mini logger's; left out, the file reloads as it was read. A run read as the mini
    // logger's keeps them: a file saved with them reads as that logger's and goes on doing so.
    if (in.LoggerFamily == 8 || !AreDefaultComments(in.Comments)) {
        for (const QString &c : in.Comments)
            out += userLine(c) + "\r\n";
    }
    out += "\r\n[DATA]\r\n";

    // The records stream into the file as they are made: no copy of the whole file is held.
    qint64 recordBytes = 8; // "$", the checksum, the line break, to spare
    for (int f = 0; f < FieldCount; ++f)
        recordBytes += width(f);
    for (int e = 1; e <= ExtraChannels; ++e)
        recordBytes += extraWidth(e);
    TBlockWriter writer(device, recordBytes);
    writer.Append(out.constData(), out.size());
    const int first = std::max(in.First, 0);
    const int last = in.Last < 0 ? run.SampleCount - 1 : std::min(in.Last, run.SampleCount - 1);
    const qint64 total = std::max<qint64>(0, last - first + 1);
    TProgressScope scope(progress, callbacks.ProgressLabel, total);
    QByteArray body;
    for (int i = first; i <= last; ++i) {
        if (((i - first) & 1023) == 0) {
            if (progress.Cancelled()) {
                if (!callbacks.ConfirmCancel || callbacks.ConfirmCancel())
                    return TWriteStatus::Cancelled;
                progress.Begin(callbacks.ProgressLabel, total);
            }
            progress.Step(
                i - first,
                QStringLiteral("%1 %2 / %3").arg(callbacks.LinesSaved).arg(i - first).arg(total));
        }
        const auto s = static_cast<size_t>(i);
        body.clear();
        auto flag = [&](int id) { return run.Get(id, s) == 1.0; };
        PutBigEndian(body,
                     LoggedSatellites(static_cast<int>(run.Get(ChSatellites, s)), flag(ChSoundNote),
                                      flag(ChBit7Flag), flag(ChTriggerFlag), flag(ChBit5Flag)),
                     width(FSats));
        const long long n = std::llround(run.Get(ChTime, s) * 100.0);
        PutBigEndian(body, (n / 1000000) * 360000 + ((n / 10000) % 100) * 6000 + n % 10000,
                     width(FTime));
        PutBigEndian(body, ScaledTrunc(run.Get(ChLatitude, s), 100000.0), width(FLatitude));
        PutBigEndian(body, ScaledTrunc(-run.Get(ChLongitude, s), 100000.0), width(FLongitude));
        PutBigEndian(body, ScaledTrunc(in.Units.SpeedToKmh(run.Get(ChSpeed, s)), 100.0),
                     width(FSpeed));
        PutBigEndian(body, ScaledTrunc(run.Get(ChHeading, s), 100.0), width(FHeading));
        PutBigEndian(body, ScaledTrunc(in.Units.DistanceToMetres(run.Get(ChHeight, s)), 100.0),
                     width(FHeight));
        if (in.WriteVertSpeed) {
            const auto x = static_cast<float>(run.Get(ChVerticalVelocity, s));
            PutBigEndian(body, SingleScaledTrunc(x, in.Units.SpeedToKmh(x) / 3.6 * 100.0),
                         width(FVertSpeed));
        }
        auto extraValue = [&](int e) {
            const auto &v = run.Extra[static_cast<size_t>(e)];
            const float x = s < v.size() ? v[s] : 0.0f;
            if (extraWidth(e) == 4)
                PutBigEndian(body, std::bit_cast<uint32_t>(x), 4);
            else
                PutBigEndian(body, SingleScaledTrunc(x, static_cast<double>(x) * 100.0),
                             extraWidth(e));
        };
        for (int e = 1; e <= 2; ++e) {
            if (hasExtra(e))
                extraValue(e);
        }
        auto signed16 = [](double x) {
            if (!std::isfinite(x))
                return int64_t{0};
            int64_t v =
                static_cast<int64_t>(std::nearbyint(std::clamp(x * 100.0, -32768.0, 32767.0)));
            return v < 0 ? v + 65536 : v;
        };
        PutBigEndian(body, signed16(run.Get(ChYawRate, s)), width(FYaw));
        PutBigEndian(body, signed16(run.Get(ChSlipAngle, s)), width(FSlip));
        for (int e = 3; e <= ExtraChannels; ++e) {
            if (hasExtra(e))
                extraValue(e);
        }
        const uint16_t crc = RecordCRC(
            std::string_view(body.constData(), static_cast<size_t>(body.size())), in.Polynomial);
        char *p = writer.Cursor();
        *p++ = '$';
        std::memcpy(p, body.constData(), static_cast<size_t>(body.size()));
        p += body.size();
        *p++ = static_cast<char>(crc >> 8);
        *p++ = static_cast<char>(crc & 0xFF);
        *p++ = '\r';
        *p++ = '\n';
        if (!writer.Advance(p))
            return TWriteStatus::WriteFailed;
    }
    return writer.Finish() ? TWriteStatus::Ok : TWriteStatus::WriteFailed;
}

QByteArray BuildTarvikFile(const TTarvikWriteInput &in)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    WriteTarvikFile(buffer, in, {});
    return buffer.data();
}

} // namespace kvo::tkn
