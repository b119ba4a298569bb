/*
 * Reads and writes the parts of a bracketed-section text log format. ScanSections walks the text
 * one line at a time with TLineCursor. It gathers the [header], [channel units] and [comments]
 * lines and stops at the [data] marker, recording where the rows begin; SplitFields and
 * ParseNumber then break those rows into values. MapHeaderLines gives each header name either a
 * standard channel column or the next numbered extra channel, and ReadUnitLines pairs unit lines
 * with those extras, so the header must be mapped before the units. Comment lines fill the same
 * TSectionScan with log rate, track offsets, logger facts and file date, and an options.Own hook
 * can take over any of these steps. The writer side builds the default comment lines and keeps the
 * log-rate line in step with the run, while TRunData stores each channel as double, float or byte
 * vectors chosen by StorageOf.
 */
#include "core/files/KvoFormat.h"

#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/model/LoggerType.h"
#include "core/model/UnitsOfMeasurement.h"
#include "platform/NumberFormat.h"
#include "platform/Win1252.h"

namespace kvo
{

namespace
{

QString FromBytes(std::string_view text)
{
    // Every byte of the file's text is read as Windows-1252, so names and comments keep their
    // accented letters.
    return FromWin1252(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

std::string_view TrimRight(std::string_view s)
{
    // Any byte at or below a space counts as blank, so tabs, carriage returns and control bytes
    // are trimmed. The unsigned cast keeps bytes above 127 from counting as blank.
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

std::string_view Trim(std::string_view s)
{
    s = TrimRight(s);
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    return s;
}

// Nothing but characters that separate data fields: a data line like this has no field.
bool IsBlankLine(std::string_view s)
{
    return Trim(s).empty();
}

std::string_view Mid(std::string_view s, size_t from)
{
    // Gives an empty view when from is at or past the end, where substr would throw for a start
    // beyond the size.
    return from >= s.size() ? std::string_view{} : s.substr(from);
}

} // namespace

const std::vector<int> &StandardIds()
{
    // Built once, on the first call, in the order StandardChannels gives; later calls return the
    // same vector.
    static const std::vector<int> ids = [] {
        std::vector<int> v;
        for (const TChannelFacts &channel : StandardChannels())
            v.push_back(channel.Id);
        return v;
    }();
    return ids;
}

size_t TRunData::Size(int id) const
{
    // A channel with no storage reports size 0, so loops over it do nothing.
    switch (StorageOf(id)) {
    case TStorage::Double:
        return D[static_cast<size_t>(id)].size();
    case TStorage::Single:
        return F[static_cast<size_t>(id)].size();
    case TStorage::Byte:
        return B[static_cast<size_t>(id)].size();
    case TStorage::None:
        break;
    }
    return 0;
}

double TRunData::Get(int id, size_t index) const
{
    const auto i = static_cast<size_t>(id);
    switch (StorageOf(id)) {
    case TStorage::Double:
        // Reads past the end give 0.0 instead of failing, and so does a channel with no storage.
        return index < D[i].size() ? D[i][index] : 0.0;
    case TStorage::Single:
        return index < F[i].size() ? F[i][index] : 0.0;
    case TStorage::Byte:
        return index < B[i].size() ? B[i][index] : 0.0;
    case TStorage::None:
        break;
    }
    return 0.0;
}

void TRunData::Set(int id, size_t index, double value)
{
    const auto i = static_cast<size_t>(id);
    switch (StorageOf(id)) {
    case TStorage::Double:
        // Writes beyond the current size are dropped without notice, so callers must Resize the
        // channel first.
        if (index < D[i].size())
            D[i][index] = value;
        break;
    case TStorage::Single:
        if (index < F[i].size())
            F[i][index] = static_cast<float>(value);
        break;
    case TStorage::Byte:
        if (index < B[i].size())
            B[i][index] = static_cast<uint8_t>(std::clamp(value, 0.0, 255.0));
        break;
    case TStorage::None:
        break;
    }
}

void TRunData::Resize(int id, size_t count)
{
    const auto i = static_cast<size_t>(id);
    switch (StorageOf(id)) {
    case TStorage::Double:
        // Growing fills the new elements with zero.
        D[i].resize(count);
        break;
    case TStorage::Single:
        F[i].resize(count);
        break;
    case TStorage::Byte:
        B[i].resize(count);
        break;
    case TStorage::None:
        break;
    }
}

void TRunData::ShrinkToFit(int id)
{
    const auto i = static_cast<size_t>(id);
    switch (StorageOf(id)) {
    case TStorage::Double:
        D[i].shrink_to_fit();
        break;
    case TStorage::Single:
        F[i].shrink_to_fit();
        break;
    case TStorage::Byte:
        B[i].shrink_to_fit();
        break;
    case TStorage::None:
        break;
    }
}

void TRunData::Clear(int id)
{
    const auto i = static_cast<size_t>(id);
    switch (StorageOf(id)) {
    case TStorage::Double:
        D[i].clear();
        break;
    case TStorage::Single:
        F[i].clear();
        break;
    case TStorage::Byte:
        B[i].clear();
        break;
    case TStorage::None:
        break;
    }
}

void TVar_To_Load::Reset()
{
    // -1 marks a channel with no column; HasColumn relies on this, so Reset must run before any
    // mapping.
    Column.fill(-1);
    ExtraColumn.fill(-1);
    RawYawColumn = RawLatAccColumn = -1;
    RawSensor = SecondSensor = Yaw2Scaled = LatAcc2Scaled = false;
    AbsHeadingSeen = DistanceSeen = GPSDistanceSeen = IncTimeSeen = XPositionSeen = YPositionSeen =
        false;
    // 0 means the raw sensor has no extra slot, because extra numbers start at 1.
    RawYawExtra = RawLatAccExtra = 0;
    SlipUnitsPosition = 0;
}

// ---- Lines and fields ------------------------------------------------------------------

std::optional<std::string_view> TLineCursor::Next()
{
    // An empty text yields no lines, and a text ending in a newline yields no trailing empty line.
    if (FPos >= FText.size())
        return std::nullopt;
    const char *base = FText.data();
    const void *nl = std::memchr(base + FPos, '\n', FText.size() - FPos);
    size_t end = nl ? static_cast<size_t>(static_cast<const char *>(nl) - base) : FText.size();
    std::string_view line(base + FPos, end - FPos);
    // Drops the carriage return of a CRLF ending so both line endings give the same line.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    // With no newline left, the position jumps to the end, so the next call returns nullopt.
    FPos = nl ? end + 1 : FText.size();
    return line;
}

// Counts lines from byte offset from by the same rules as TLineCursor, and counts those of at
// least minLength bytes once the CR is dropped. For "ab\r\nc" with minLength 2, the count is 2 and
// longLines is 1.
size_t CountLines(std::string_view text, size_t from, size_t minLength, size_t *longLines)
{
    size_t count = 0, longCount = 0;
    if (from < text.size()) {
        const char *p = text.data() + from;
        const char *end = text.data() + text.size();
        while (p < end) {
            const void *nl = std::memchr(p, '\n', static_cast<size_t>(end - p));
            const char *eol = nl ? static_cast<const char *>(nl) : end;
            size_t length = static_cast<size_t>(eol - p);
            if (length > 0 && eol[-1] == '\r')
                --length;
            ++count;
            longCount += length >= minLength ? 1 : 0;
            if (!nl)
                break;
            p = eol + 1;
        }
    }
    // longLines may be null when only the count is wanted.
    if (longLines)
        *longLines = longCount;
    return count;
}

// Splits on runs of bytes at or below a space. A field opening with a double quote runs to the
// next quote and may hold blanks; the quotes are dropped, and an unclosed quote takes the rest of
// the line. For example, 1.5 "Lap 2" x gives 1.5, Lap 2 and x. The fields point into line, so line
// must outlive them.
size_t SplitFields(std::string_view line, std::vector<std::string_view> &fields)
{
    fields.clear();
    const char *p = line.data();
    const char *end = p + line.size();
    while (p < end) {
        while (p < end && static_cast<unsigned char>(*p) <= ' ')
            ++p;
        if (p >= end)
            break;
        if (*p == '"') {
            const char *start = ++p;
            while (p < end && *p != '"')
                ++p;
            fields.emplace_back(start, static_cast<size_t>(p - start));
            if (p < end)
                ++p; // closing quote
            continue;
        }
        const char *start = p;
        while (p<end &&static_cast<unsigned char>(*p)> ' ')
            ++p;
        fields.emplace_back(start, static_cast<size_t>(p - start));
    }
    return fields.size();
}

bool ParseNumber(std::string_view field, char separator, double &value)
{
    // value is left untouched when the field does not parse.
    const std::optional<double> v = ParseDouble(field, separator);
    if (!v)
        return false;
    value = *v;
    return true;
}

// The needle must already be lower case, since only ASCII A–Z in the haystack is folded. An empty
// needle always matches.
bool ContainsNoCase(std::string_view haystack, std::string_view lowerNeedle)
{
    if (lowerNeedle.empty())
        return true;
    if (haystack.size() < lowerNeedle.size())
        return false;
    const size_t last = haystack.size() - lowerNeedle.size();
    for (size_t i = 0; i <= last; ++i) {
        size_t k = 0;
        while (k < lowerNeedle.size()) {
            char c = haystack[i + k];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            if (c != lowerNeedle[k])
                break;
            ++k;
        }
        if (k == lowerNeedle.size())
            return true;
    }
    return false;
}

// Only ASCII letters are lowered; bytes above 127 stay as they are, so the result has the same
// length and offsets as the input.
std::string ToLowerAscii(std::string_view text)
{
    std::string s(text);
    for (char &c : s) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

// ---- Header ------------------------------------------------------------------------------

namespace
{

// Knots are tested before mph, and a name with neither gets 1.0, so unnamed speeds are taken as
// they are. For example, "velocity mph" gives 1.609344.
double SpeedFactorOf(const std::string &lower)
{
    if (lower.find("knots") != std::string::npos)
        return 1.852;
    if (lower.find("mph") != std::string::npos)
        return 1.609344;
    return 1.0;
}

// A plain substring test, not a whole-word one: "yaw rate 2" also contains "yaw rate", which is
// why rule order matters below.
bool HasWord(const std::string &lower, const char *word)
{
    return lower.find(word) != std::string::npos;
}

} // namespace

// Each header line is one column, numbered from 0. The rules are tried in order and the first
// match wins, so specific names must come before the broader substrings they contain. A second
// line for a channel that is already mapped becomes an extra channel instead.
void MapHeaderLines(const std::vector<std::string_view> &lines, THeaderInfo &info)
{
    TVar_To_Load &map = info.Map;
    map.Reset();
    info.ColumnCount = 0;
    info.ExtraCount = 0;
    bool speedNamed = false;
    int extrasBeforeSlip = 0;

    for (const std::string_view line : lines) {
        // The column number advances even for skipped lines, so later columns keep their position
        // in the data rows.
        const int col = info.ColumnCount++;
        const std::string lower = ToLowerAscii(line);
        int channel = -1; // standard channel the first matching rule names
        bool skipped = false;
        bool rawYaw = false, rawLat = false;

        if (lower == "satellites")
            channel = ChSatellites;
        else if (lower == "time")
            channel = ChTime;
        else if (lower == "latitude")
            channel = ChLatitude;
        else if (lower == "longitude")
            channel = ChLongitude;
        else if (HasWord(lower, "velocity") && !HasWord(lower, "vertical") &&
                 !HasWord(lower, "quality")) {
            channel = ChSpeed;
            // Only the first speed column sets the factor; a duplicate falls through to the
            // extras.
            if (!map.HasColumn(ChSpeed)) {
                info.VelocityFactor = SpeedFactorOf(lower);
                speedNamed = true;
            }
        } else if (HasWord(lower, "velocity") && HasWord(lower, "vertical")) {
            channel = ChVerticalVelocity;
            if (!map.HasColumn(ChVerticalVelocity)) {
                // The factors convert knots, mph or m/s to kilometres per hour (1.852, 1.609344,
                // 3.6); a name with none of these keeps 1.0.
                info.VerticalVelocityFactor = HasWord(lower, "knots") ? 1.852
                                              : HasWord(lower, "mph") ? 1.609344
                                              : HasWord(lower, "m/s") ? 3.6
                                                                      : 1.0;
            }
        } else if (HasWord(lower, "velocity") && HasWord(lower, "quality")) {
            channel = ChSpeedQuality;
            // A quality column's units set the speed factor only while no speed column has named
            // them yet.
            if (!speedNamed && !map.HasColumn(ChSpeedQuality))
                info.VelocityFactor = SpeedFactorOf(lower);
        } else if (lower == "event 1 time")
            channel = ChEventTime;
        else if (lower == "heading")
            channel = ChHeading;
        else if (lower == "height")
            channel = ChHeight;
        else if (lower == "absolute heading") {
            // Skipped columns get neither a channel nor an extra number; the Seen flag only
            // records that the column was present.
            skipped = true;
            map.AbsHeadingSeen = true;
        } else if (lower == "gps_sats")
            channel = ChGPSSats;
        else if (lower == "glonass_sats")
            channel = ChGlonassSats;
        else if (lower == "long accel g" || lower == "gps_longacc")
            channel = ChGPSLongAcc;
        else if (lower == "lat accel g" || lower == "gps_latacc")
            channel = ChGPSLatAcc;
        else if (lower == "yaw rate deg/s")
            channel = ChYawRate;
        else if (lower == "yaw rate2 deg/s") {
            // The writer's own name for the second sensor, in degrees per second.
            channel = ChYawRate2;
            // The exact writer's name sets Yaw2Scaled, while other spellings set SecondSensor
            // below, so the two flags tell the sources apart.
            if (!map.HasColumn(ChYawRate2))
                map.Yaw2Scaled = true;
        } else if (HasWord(lower, "yaw rate 2") || HasWord(lower, "yaw_rate2")) {
            channel = ChYawRate2;
            if (!map.HasColumn(ChYawRate2))
                map.SecondSensor = true;
        } else if (HasWord(lower, "yaw rate") || HasWord(lower, "yaw_rate"))
            rawYaw = true;
        else if (lower == "lateral accel (yaw sensor)")
            channel = ChLatAccYaw;
        else if (lower == "lateral accel (yaw sensor 2)") {
            channel = ChLatAccYaw2;
            if (!map.HasColumn(ChLatAccYaw2))
                map.LatAcc2Scaled = true;
        } else if (HasWord(lower, "latacc 2") || HasWord(lower, "latacc_2")) {
            channel = ChLatAccYaw2;
            if (!map.HasColumn(ChLatAccYaw2))
                map.SecondSensor = true;
        } else if (HasWord(lower, "latacc"))
            rawLat = true;
        else if (HasWord(lower, "slip angle") || HasWord(lower, "slip_angle")) {
            channel = ChSlipAngle;
            // Records how many extras came before the slip column so that ReadUnitLines can skip
            // the slip angle's own unit line.
            if (!map.HasColumn(ChSlipAngle))
                extrasBeforeSlip = info.ExtraCount;
        } else if (lower == "radius of turn")
            channel = ChRadiusOfTurn;
        else if (lower == "trigger event time in clock counts")
            channel = ChEventTime;
        else if (lower == "distance m" || lower == "distance feet") {
            skipped = true;
            map.DistanceSeen = true;
        } else if (lower == "gps distance from start point in metres" ||
                   lower == "gps distance from start point in feet") {
            skipped = true;
            map.GPSDistanceSeen = true;
        } else if (lower == "incremental time in seconds") {
            skipped = true;
            map.IncTimeSeen = true;
        } else if (lower == "rms error position") {
            skipped = true; // written by the save panel's RMS box; no channel reads it back
        } else if (lower == "long acc calc")
            channel = ChLongAcc;
        else if (lower == "lat acc calc")
            channel = ChLatAcc;
        else if (HasWord(lower, "x position in")) {
            skipped = true;
            map.XPositionSeen = true;
        } else if (HasWord(lower, "y position in")) {
            skipped = true;
            map.YPositionSeen = true;
        } else if (HasWord(lower, "relative height")) {
            channel = ChRelativeHeight;
            if (!map.HasColumn(ChRelativeHeight))
                info.HeightFactor = HasWord(lower, "feet") ? 0.3048 : 1.0;
        } else if (lower == "centre line deviation")
            channel = ChCentreLineDeviation;
        else if (lower == "solution type")
            channel = ChSolutionType;

        if (skipped)
            continue;
        // A channel that already has a column falls through to the extras instead of replacing the
        // first column.
        if (channel >= 0 && !map.HasColumn(channel)) {
            map.Column[static_cast<size_t>(channel)] = col;
            if (channel == ChSlipAngle)
                map.SlipUnitsPosition = extrasBeforeSlip + 1;
            continue;
        }
        // Anything else is the next extra channel; a raw sensor name is one as well.
        const int extra = ++info.ExtraCount;
        if (rawYaw && map.RawYawColumn < 0) {
            map.RawYawColumn = col;
            // 0 when the raw sensor's extra number is beyond the available slots.
            map.RawYawExtra = extra <= ExtraChannels ? extra : 0;
            map.RawSensor = true;
        }
        if (rawLat && map.RawLatAccColumn < 0) {
            map.RawLatAccColumn = col;
            map.RawLatAccExtra = extra <= ExtraChannels ? extra : 0;
            map.RawSensor = true;
        }
        if (extra <= ExtraChannels) {
            map.ExtraColumn[static_cast<size_t>(extra)] = col;
            info.ExtraNames[static_cast<size_t>(extra)] = FromBytes(line);
        }
    }
}

// Runs a user channel name through the same escaping the writer uses and the same header mapping
// the reader uses. It is true only when the name alone would become extra 1 at column 0 and not a
// raw sensor: it matches no standard name, no skipped name and no raw yaw or latacc pattern.
bool ReadsBackAsExtraChannel(const QString &name)
{
    const QByteArray line = ToWin1252(UserLine(name)); // as the writer puts it
    const std::string_view text(line.constData(), static_cast<size_t>(line.size()));
    THeaderInfo info;
    MapHeaderLines({text}, info);
    return info.ExtraCount == 1 && info.Map.ExtraColumn[1] == 0 && !info.Map.RawSensor;
}

// ---- Comments ----------------------------------------------------------------------------

namespace
{

// The first non-digit byte is taken as the decimal separator: "20" keeps '.', "12,5" reads as
// 12.5, and "12:5" has ':' swapped for '.' to give 12.5. Anything that fails to parse gives 0.0.
double ParseLogRateValue(std::string_view value)
{
    value = Trim(value);
    char sep = '.';
    for (char c : value) {
        if (c < '0' || c > '9') {
            sep = c;
            break;
        }
    }
    double v = 0.0;
    if (sep != '.' && sep != ',' && sep != '-' && sep != '+') {
        // Some other character: try it as the separator once, as the format says.
        std::string copy(value);
        std::replace(copy.begin(), copy.end(), sep, '.');
        return ParseNumber(copy, '.', v) ? v : 0.0;
    }
    return ParseNumber(value, sep == ',' ? ',' : '.', v) ? v : 0.0;
}

// A "Track Offset (unit):x;y" line: the offsets in the chosen distance unit, and the unit the
// line names, which is the unit the file's distances were saved in.
struct TTrackOffsetLine {
    double X = 0.0, Y = 0.0;
    int Unit = DistanceMetres;
};

std::optional<TTrackOffsetLine> ReadTrackOffsetLine(std::string_view line, int distanceUnit,
                                                    const QString &distanceUnitName)
{
    const std::string lower = ToLowerAscii(line);
    if (!HasWord(lower, "track offset ("))
        return std::nullopt;
    // 14 is the length of "track offset (". Because ToLowerAscii keeps offsets, positions found in
    // lower apply to line as well.
    const size_t open = lower.find("track offset (") + 14;
    const size_t close = lower.find(')', open);
    const size_t colon = lower.find(':', open);
    if (close == std::string::npos || colon == std::string::npos)
        return std::nullopt;
    const QString unitName = FromBytes(line.substr(open, close - open));
    const std::string_view rest = Mid(line, colon + 1);
    const size_t semi = rest.find(';');
    if (semi == std::string_view::npos)
        return std::nullopt;
    double x = 0.0, y = 0.0;
    // Either separator: the offsets carry the separator of the program that wrote them.
    auto number = [](std::string_view t, double &v) {
        t = Trim(t);
        // Tries '.' first and then ','; if both fail the offset stays 0.0.
        if (!ParseNumber(t, '.', v))
            ParseNumber(t, ',', v);
    };
    number(rest.substr(0, semi), x);
    number(rest.substr(semi + 1), y);
    // The name is in the language the file was saved in; only a name of neither unit falls
    // back to comparing with the chosen unit's name.
    const std::optional<TDistanceUnit> named = DistanceUnitOfName(unitName);
    const TDistanceUnit chosen = distanceUnit == DistanceFeet ? DistanceFeet : DistanceMetres;
    const TDistanceUnit other = chosen == DistanceFeet ? DistanceMetres : DistanceFeet;
    // A recognised unit name wins. Otherwise a name equal to the chosen unit's display name means
    // the chosen unit, and any other name means the other unit.
    const TDistanceUnit unit = named ? *named : unitName == distanceUnitName ? chosen : other;
    // Offsets saved in the unit that was not chosen are rescaled by the feet–metre factor, so X
    // and Y come back in the chosen unit.
    if (unit != chosen) {
        const double f = distanceUnit == 1 ? 1.0 / 0.3048 : 0.3048;
        x *= f;
        y *= f;
    }
    // Unit is the unit the line named, not the chosen one, so callers learn how the file's
    // distances were saved.
    return TTrackOffsetLine{x, y, unit};
}

void ReadCommentLine(std::string_view line, const TScanOptions &options, TSectionScan &scan)
{
    const std::string lower = ToLowerAscii(line);
    // Logger facts are taken only for slots 0 and 1.
    const bool loggerSlot = options.Slot == 0 || options.Slot == 1;
    if (HasWord(lower, "log rate (hz)"))
        scan.CommentsLogRate = ParseLogRateValue(Mid(line, 16));
    if (const auto offsets =
            ReadTrackOffsetLine(line, options.DistanceUnit, options.DistanceUnitName)) {
        scan.SavedDistanceUnit = offsets->Unit;
        // The saved unit is recorded for every slot, but offsets are kept only for slots 2 to 4.
        if (options.Slot >= 2 && options.Slot <= 4) {
            scan.TrackOffsetX = offsets->X;
            scan.TrackOffsetY = offsets->Y;
        }
    }
    if (HasWord(lower, "serial number : ") && loggerSlot)
        scan.Logger.SerialNumber = FromBytes(Trim(Mid(line, 16)));
    if (HasWord(lower, "firmware revision : ") && loggerSlot) {
        double v = 0.0;
        const std::string_view value = Trim(Mid(line, 20));
        // 20 is the key's length. Only a whole number is stored, so a value such as 2.5 leaves the
        // revision unset.
        if (ParseNumber(value, '.', v) && v == std::floor(v))
            scan.Logger.FirmwareRevision = static_cast<int>(v);
    }
    if (HasWord(lower, "software version"))
        scan.NamesSoftwareVersion = true;
    if (loggerSlot) {
        TLoggerFacts &f = scan.Logger;
        // The longer model name is tested first because the shorter one is contained in it. The
        // tests after this one are independent, so when a line matches several, the last match
        // sets the values.
        if (HasWord(lower, "daxo3i")) {
            f.UnitType = 60;
            f.LoggerFamily = 1;
        } else if (HasWord(lower, "daxo3")) {
            f.LoggerFamily = 1;
            f.UnitType = 22;
        }
        if (HasWord(lower, "dxii sx ")) {
            f.UnitType = 39;
            f.GPSEngine = 4;
        }
        if (HasWord(lower, "dxii sx-10") || HasWord(lower, "dxii sx10")) {
            f.UnitType = 48;
            f.GPSEngine = 6;
        }
        if (HasWord(lower, "dxii sx-5") || HasWord(lower, "dxii sx5")) {
            f.UnitType = 62;
            f.GPSEngine = 6;
        }
        if (HasWord(lower, "dxii sl ")) {
            f.UnitType = 41;
            f.GPSEngine = 5;
        }
        if (HasWord(lower, "dx20sl3")) {
            f.UnitType = 58;
            f.GPSEngine = 5;
        }
        if (HasWord(lower, "daxo mini / tarvik")) {
            f.LoggerFamily = 10;
            f.UnitType = 34;
            f.GPSEngine = 3;
        }
        if (HasWord(lower, "gps : ")) {
            // Index 6 is the first byte after "gps : " when the key opens the line, and its letter
            // picks the engine. An unknown letter gives 0. For 's', the engine depends on the unit
            // type, taken from this scan or else from options.UnitType.
            const char c = lower.size() > 6 ? lower[6] : '\0';
            const int unitType = f.UnitType.value_or(options.UnitType);
            uint8_t engine = 0;
            if (c == 'a')
                engine = 0;
            else if (c == 'j')
                engine = 1;
            else if (c == 'u')
                engine = 3;
            else if (c == 's')
                engine = TDAXOType::SEngineFor(unitType);
            f.GPSEngine = engine;
        }
        if (HasWord(lower, "gps firmware : ")) {
            // 15 is the key's length; the firmware text runs up to the first space.
            std::string_view rest = Mid(line, lower.find("gps firmware : ") + 15);
            const size_t space = rest.find(' ');
            if (space != std::string_view::npos)
                rest = rest.substr(0, space);
            f.GPSFirmware = FromBytes(rest);
        }
    }
}

// The date is the first word after the key. The time is whatever follows the last space within the
// final eight bytes: a rest of "X 1:2:3" gives FileDate "X" and FileTime "1:2:3".
void ReadFileDateLine(std::string_view line, TSectionScan &scan)
{
    const std::string lower = ToLowerAscii(line);
    const size_t at = lower.find("file created on ");
    if (at == std::string::npos)
        return;
    const std::string_view rest = TrimRight(Mid(line, at + 16));
    const size_t space = rest.find(' ');
    scan.FileDate = FromBytes(space == std::string_view::npos ? rest : rest.substr(0, space));
    std::string_view time = rest.size() > 8 ? rest.substr(rest.size() - 8) : rest;
    // Drops leading bytes until no space remains, which leaves the text after the last space.
    while (!time.empty() && time.find(' ') != std::string_view::npos)
        time.remove_prefix(1);
    scan.FileTime = FromBytes(time);
}

void ReadUnitLines(const std::vector<std::string_view> &lines, THeaderInfo &info)
{
    const int limit = std::min(info.ExtraCount, ExtraChannels);
    int position = 1;
    bool slipSkipped = false;
    for (const std::string_view line : lines) {
        if (position > limit)
            break;
        if (!slipSkipped && position == info.Map.SlipUnitsPosition) {
            slipSkipped = true; // the slip angle's own unit line
            continue;
        }
        if (!line.empty())
            info.ExtraUnits[static_cast<size_t>(position)] = FromBytes(line);
        ++position;
    }
}

} // namespace

std::optional<std::pair<double, double>> TrackOffsetsOfComments(const QStringList &comments,
                                                                int distanceUnit,
                                                                const QString &distanceUnitName)
{
    // The last line that reads, as the loader's scan of the same lines leaves it.
    std::optional<std::pair<double, double>> found;
    for (const QString &line : comments) {
        // Converted back to Windows-1252 bytes so that offsets and matching work on the same bytes
        // the loader sees.
        const QByteArray bytes = ToWin1252(line);
        if (auto offsets = ReadTrackOffsetLine(std::string_view(bytes.constData(), bytes.size()),
                                               distanceUnit, distanceUnitName))
            found = std::pair{offsets->X, offsets->Y};
    }
    return found;
}

// Any line containing '[' ends the current section; unknown names start an Other section whose
// lines are ignored. The first line containing "[data]" stops the scan, with DataLineIndex as its
// zero-based line number and DataOffset just past it. Other markers must equal their name exactly,
// ignoring case. A repeated header or comments marker starts that list again.
TSectionScan ScanSections(std::string_view text, const TScanOptions &options)
{
    TSectionScan scan;
    enum class TSection { None, Header, Units, Comments, Other } section = TSection::None;
    std::vector<std::string_view> header, commentLines;
    TLineCursor cursor(text);
    size_t index = 0;
    // Runs at each marker and once at the end when no data marker was found, so each section's
    // lines are handled exactly once.
    auto finishSection = [&] {
        if (section == TSection::Header && options.Own) {
            // An Own hook gets the header lines as they stand, trailing blank line included, and
            // returns the column count itself.
            scan.Header.ColumnCount = options.Own->Header(header, scan.Header);
            scan.HasHeader = true;
        } else if (section == TSection::Comments && options.Own) {
            options.Own->Comments(commentLines, scan);
        } else if (section == TSection::Header) {
            // A list that ends with its empty line: that line is not a column. A line of only
            // blanks is that line too, as a hand-edited file may leave it; taken as a column it
            // would leave every data line one field short. A list that runs straight into the
            // next section keeps every name it has.
            if (!header.empty() && IsBlankLine(header.back()))
                header.pop_back();
            MapHeaderLines(header, scan.Header);
            scan.HasHeader = true;
        }
    };
    std::vector<std::string_view> unitLines;
    bool unitsSeen = false;
    while (auto line = cursor.Next()) {
        const std::string_view l = *line;
        if (l.find('[') != std::string_view::npos) {
            finishSection();
            const std::string lower = ToLowerAscii(l);
            if (lower.find("[data]") != std::string::npos) {
                scan.HasData = true;
                scan.DataLineIndex = index;
                scan.DataOffset = cursor.Offset();
                // Leaving the section at None before the break means the end-of-text finishSection
                // below is skipped and nothing is handled twice.
                section = TSection::None;
                break;
            }
            if (lower == "[header]") {
                section = TSection::Header;
                header.clear();
            } else if (lower == "[channel units]") {
                section = TSection::Units;
                unitLines.clear();
                unitsSeen = true;
            } else if (lower == "[comments]") {
                section = TSection::Comments;
                scan.HasComments = true;
                scan.Comments.clear();
                commentLines.clear();
            } else {
                section = TSection::Other;
            }
        } else {
            // File-date lines are picked up in any section, including ones with unknown names.
            ReadFileDateLine(l, scan);
            switch (section) {
            case TSection::Header:
                header.push_back(l);
                break;
            case TSection::Units:
                unitLines.push_back(l);
                break;
            case TSection::Comments:
                if (options.Own)
                    commentLines.push_back(l);
                else if (!l.empty()) {
                    scan.Comments.append(FromBytes(l));
                    ReadCommentLine(l, options, scan);
                }
                break;
            case TSection::None:
            case TSection::Other:
                break;
            }
        }
        ++index;
    }
    if (!scan.HasData)
        finishSection();
    // Units are handled only after every section is read, because they are paired with the
    // header's extras whichever section came first.
    if (unitsSeen && options.Own)
        options.Own->Units(unitLines, scan.Header);
    else if (unitsSeen)
        ReadUnitLines(unitLines, scan.Header);
    // Family 1 forces engine 1, overriding any value from a "gps :" line.
    if (scan.Logger.LoggerFamily == 1)
        scan.Logger.GPSEngine = 1;
    return scan;
}

QString UserLine(QString text)
{
    // Any line containing '[' is read back as a section marker, so brackets in user text are
    // turned into braces.
    return text.replace(u'[', u'{').replace(u']', u'}');
}

QString FirmwareRevisionComment(int32_t revision)
{
    // Zero-padded to three digits, so 7 is written as "Firmware Revision : 007", which the reader
    // parses back as the whole number 7.
    return QStringLiteral("Firmware Revision : %1").arg(revision, 3, 10, QLatin1Char('0'));
}

namespace
{
constexpr QLatin1StringView kLogRateKey("Log Rate (Hz) : ");
constexpr QLatin1StringView kSoftwareVersionKey("Software Version : ");
constexpr QLatin1StringView kUnitTypeLine("UnitType: DAXO Mini / Tarvik");
constexpr QLatin1StringView kTrackOffsetKey("Track Offset (");
} // namespace

QString LogRateComment(double logRate, char separator)
{
    // Whole rates as whole Hz; a fractional one keeps its hundredths (as the reader rounds
    // them), since a file without a time column has no other source for its rate.
    QString rate = QString::number(std::round(logRate * 100.0) / 100.0, 'f', 2);
    // Trailing zeros are chopped and then a bare point: 25 gives "25.00", then "25.", then "25".
    // 12.5 with ',' becomes "12,5", and 12.345 rounds to "12.35".
    while (rate.endsWith(QLatin1Char('0')))
        rate.chop(1);
    if (rate.endsWith(QLatin1Char('.')))
        rate.chop(1);
    else if (separator != '.')
        rate.replace(QLatin1Char('.'), QLatin1Char(separator));
    return kLogRateKey + rate;
}

// Compares every log-rate line, rounded to hundredths, with the wanted rate. Lines that differ are
// replaced by line, matching ones are left alone, and line is appended only if none exists.
void SetLogRateComment(QStringList &comments, double logRate, const QString &line)
{
    // A file too short for its time steps to settle its rate is read at the rate its comments
    // state, so a stale line would reload the run at another rate.
    const double wanted = std::round(logRate * 100.0) / 100.0;
    bool found = false;
    for (QString &c : comments) {
        const QByteArray bytes = c.toLatin1();
        const std::string_view text(bytes.constData(), static_cast<size_t>(bytes.size()));
        if (!HasWord(ToLowerAscii(text), "log rate (hz)"))
            continue;
        found = true;
        if (std::round(ParseLogRateValue(Mid(text, 16)) * 100.0) / 100.0 != wanted)
            c = line;
    }
    if (!found)
        comments.append(line);
}

QStringList DefaultComments(double logRate, const QString &versionText,
                            const QString &distanceUnitName, double trackOffsetX,
                            double trackOffsetY, char separator)
{
    // The order here is the order AreDefaultComments checks, so the two must change together.
    return {LogRateComment(logRate, separator), kSoftwareVersionKey + versionText, kUnitTypeLine,
            TrackOffsetComment(distanceUnitName, trackOffsetX, trackOffsetY, separator)};
}

QString TrackOffsetComment(const QString &distanceUnitName, double trackOffsetX,
                           double trackOffsetY, char separator)
{
    // Always two decimals with the given separator: "metres", 1.5 and -2 with ',' give "Track
    // Offset (metres):1,50;-2,00". The reader accepts either separator.
    auto fixed2 = [separator](double v) {
        QString s = QString::number(v, 'f', 2);
        if (separator != '.')
            s.replace(QLatin1Char('.'), QLatin1Char(separator));
        return s;
    };
    return kTrackOffsetKey + distanceUnitName + QStringLiteral("):") + fixed2(trackOffsetX) +
           QLatin1Char(';') + fixed2(trackOffsetY);
}

bool AreDefaultComments(const QStringList &comments)
{
    // True only for exactly four lines in DefaultComments order, and the unit-type line must match
    // exactly, not just its start.
    return comments.size() == 4 && comments[0].startsWith(kLogRateKey) &&
           comments[1].startsWith(kSoftwareVersionKey) && comments[2] == kUnitTypeLine &&
           comments[3].startsWith(kTrackOffsetKey);
}

} // namespace kvo
