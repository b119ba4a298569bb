#pragma once
// The logged-data text format shared by the reader, the writer and the drift-logger file:
// the column map `TVar_To_Load`, the run container
// `TRunData` that readers fill and the data model takes over, and the pieces of the text
// part that every file has (line cursor over one buffer, section scan, header names,
// channel units, comment keys).
//
// Nothing here knows the data model or any window: readers are functions from bytes to
// values, and the file routines (FileRoutines.h) move the result into a slot.
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/ChannelCatalogue.h"
#include "core/model/SampleArray.h"

namespace kvo
{

// ---- Channels --------------------------------------------------------------------------

// Channel ids, storage types and MaxStandardId come from the channel catalogue.
using ::StorageOf;
using ::TStorage;
inline constexpr int ExtraChannels = CANChannelCount;

// All standard ids the model holds, in ascending order.
const std::vector<int> &StandardIds();

// One slot's worth of channel arrays, typed as the data model stores them so that they can
// be moved into it without a copy. An array is empty when the run has no such channel. A copy
// of a run shares its arrays until one side changes them (SampleArray.h).
struct TRunData {
    std::array<TSampleArray<double>, MaxStandardId + 1> D;
    std::array<TSampleArray<float>, MaxStandardId + 1> F;
    std::array<TSampleArray<uint8_t>, MaxStandardId + 1> B;
    std::array<TSampleArray<float>, ExtraChannels + 1> Extra; // 1..32

    int SampleCount = 0;
    double LogRate = 0.0;

    // Number of entries of a standard channel's array (0 for an unknown id).
    size_t Size(int id) const;
    bool Has(int id) const { return Size(id) > 0; }
    double Get(int id, size_t index) const;       // 0 outside the array
    void Set(int id, size_t index, double value); // dropped outside the array
    void Resize(int id, size_t count);            // new entries 0
    void ShrinkToFit(int id);                     // capacity down to the size
    void Clear(int id);
};

// The logged satellites value: the count in the low five bits and the logger's flags above it,
// which the reader splits off into channels 100, 101, 113 and 114. Every writer puts them back
// this way, so that a saved run keeps its brake triggers and repair marks. A count the five bits
// cannot hold (a logger's RAM keeps seven) is written as the most they hold, not as flags.
constexpr int LoggedSatellites(int count, bool soundNote, bool bit7, bool trigger, bool bit5)
{
    int v = count < 0 ? 0 : count > 31 ? 31 : count;
    if (soundNote)
        v += 160;
    if (bit7 && !(v & 128))
        v += 128;
    if (trigger)
        v += 64;
    if (bit5 && !(v & 32))
        v += 32;
    return v;
}

// ---- Column map ------------------------------------------------------------------------

struct TVar_To_Load {
    std::array<int, MaxStandardId + 1> Column;      // -1: the file has no such column
    std::array<int, ExtraChannels + 1> ExtraColumn; // 1..32
    int RawYawColumn = -1;                          // generic "yaw rate" name: raw sensor counts
    int RawLatAccColumn = -1;                       // generic "latacc" name: raw sensor counts
    bool RawSensor = false;
    bool SecondSensor = false;
    // "yaw rate2 deg/s" / "lateral accel (yaw sensor 2)": engineering units, no raw conversion.
    bool Yaw2Scaled = false;
    bool LatAcc2Scaled = false;
    bool AbsHeadingSeen = false, DistanceSeen = false, GPSDistanceSeen = false, IncTimeSeen = false,
         XPositionSeen = false, YPositionSeen = false;
    int RawYawExtra = 0;    // extra channel the raw yaw column also became
    int RawLatAccExtra = 0; // extra channel the raw lateral column also became
    int SlipUnitsPosition = 0;

    TVar_To_Load() { Reset(); }
    void Reset();
    bool HasColumn(int id) const { return id >= 0 && id <= MaxStandardId && Column[id] >= 0; }
};

// ---- Lines over one buffer -------------------------------------------------------------

// Walks the lines of a buffer as views (CR LF or LF endings, CR stripped). A final line break
// does not start another line, as with a list of lines read from a file.
class TLineCursor
{
public:
    explicit TLineCursor(std::string_view text, size_t from = 0) : FText(text), FPos(from) {}
    bool AtEnd() const { return FPos >= FText.size(); }
    // Next line, or nullopt at the end. Offset() afterwards is the start of the following line.
    std::optional<std::string_view> Next();
    size_t Offset() const { return FPos; }

private:
    std::string_view FText;
    size_t FPos;
};

// Number of lines from `from` to the end (same rule as TLineCursor); `longLines`, when given,
// receives how many of them hold at least `minLength` characters (line break not counted).
size_t CountLines(std::string_view text, size_t from, size_t minLength = 0,
                  size_t *longLines = nullptr);

// Splits a data line into fields: runs of characters at or below the blank separate fields;
// a field that begins with '"' runs to the closing quote, which is removed. Returns the count;
// `fields` is refilled (its capacity is reused from line to line).
size_t SplitFields(std::string_view line, std::vector<std::string_view> &fields);

// A field as a number with the file's decimal separator (the platform's explicit-separator
// parser): the whole field must be the number; infinities and NaN are refused.
bool ParseNumber(std::string_view field, char separator, double &value);

bool ContainsNoCase(std::string_view haystack, std::string_view lowerNeedle);
std::string ToLowerAscii(std::string_view text);

// ---- The text part ---------------------------------------------------------------------

// The logged-data file kinds; FileFormats.h maps extensions to them.
enum class TFileKind { Kvo, Cir, Csv, Tkn };

// Everything the text part of a file says, independent of the data lines.
struct TLoggerFacts {
    std::optional<uint8_t> LoggerFamily;
    std::optional<int> UnitType;
    std::optional<uint8_t> GPSEngine;
    std::optional<QString> SerialNumber;
    std::optional<int> FirmwareRevision;
    std::optional<QString> GPSFirmware;
};

struct THeaderInfo {
    TVar_To_Load Map;
    int ColumnCount = 0;
    int ExtraCount = 0; // extra channels counted (may exceed 32; only 32 are loaded)
    std::array<QString, ExtraChannels + 1> ExtraNames;
    std::array<QString, ExtraChannels + 1> ExtraUnits;
    double VelocityFactor = 1.0;
    double VerticalVelocityFactor = 1.0;
    double HeightFactor = 1.0;
};

struct TSectionScan {
    bool HasData = false;
    size_t DataLineIndex = 0; // index of the "[data]" line
    size_t DataOffset = 0;    // byte offset of the line after "[data]"
    bool HasHeader = false;
    THeaderInfo Header;
    bool HasComments = false;
    QStringList Comments; // non-empty comment lines, verbatim
    double CommentsLogRate = 0.0;
    bool NamesSoftwareVersion = false;
    std::optional<double> TrackOffsetX, TrackOffsetY;
    // The distance unit the track-offset line names (0 metres, 1 feet): a saved run's radius of
    // turn and centre-line deviation are written in it, as held.
    std::optional<int> SavedDistanceUnit;
    TLoggerFacts Logger;
    QString FileDate, FileTime;
};

// A format whose text part speaks its own dialect (the drift logger's binary file) reads its
// header, units and comments with these instead of the text format's rules. They come from
// that format's own file, so this one never needs to know it.
struct TOwnSections {
    // Returns the column count, 0 when the header does not add up.
    std::function<int(const std::vector<std::string_view> &lines, THeaderInfo &info)> Header;
    std::function<void(const std::vector<std::string_view> &lines, THeaderInfo &info)> Units;
    std::function<void(const std::vector<std::string_view> &lines, TSectionScan &scan)> Comments;
};

struct TScanOptions {
    int Slot = 1;
    int UnitType = 2;         // logger unit type before the comments are read
    QString DistanceUnitName; // name of the chosen distance unit, current language
    int DistanceUnit = 0;     // 0 metres, 1 feet
    const TOwnSections *Own = nullptr;
};

// Text lines before "[data]": sections, header names, units, comments, the file date line.
TSectionScan ScanSections(std::string_view text, const TScanOptions &options);

// Text that the user or the logger names (channel names and units, comment lines) as a line
// of the text part. A line with a "[" anywhere starts a section for the scan above, which would
// end the names, units or comments there, so every writer puts brackets as braces, as maths
// channel names already are.
QString UserLine(QString text);

// The comment line that names the logger's firmware revision, as the reader takes it back: a
// run whose comments lack it reads back as older firmware, with another timing constant.
QString FirmwareRevisionComment(int32_t revision);

// The X and Y track offsets that comment lines state, as a compare run's load takes them: in
// the chosen distance unit, from the last "track offset (" line that holds a pair.
std::optional<std::pair<double, double>> TrackOffsetsOfComments(const QStringList &comments,
                                                                int distanceUnit,
                                                                const QString &distanceUnitName);
// The "Log Rate (Hz) : " comment line of a rate: whole Hz, or to the hundredth the reader keeps.
QString LogRateComment(double logRate, char separator);
// The "Track Offset (unit):x;y" comment line, two decimals with the file's separator.
QString TrackOffsetComment(const QString &distanceUnitName, double trackOffsetX,
                           double trackOffsetY, char separator);
// Leaves the comments stating `logRate` as the reader takes it: every log-rate line that reads
// another rate becomes `line`, and `line` is appended when there is none. A line that already
// reads the rate stays as written.
void SetLogRateComment(QStringList &comments, double logRate, const QString &line);

// The four comment lines of a run that has none.
QStringList DefaultComments(double logRate, const QString &versionText,
                            const QString &distanceUnitName, double trackOffsetX,
                            double trackOffsetY, char separator);
// Whether a run's comments are just those four lines, whatever their values.
bool AreDefaultComments(const QStringList &comments);

// Whether a channel the user names `name` comes back from a saved file as an extra channel of
// that name: no header rule takes it for a standard column, a raw sensor column or a column to
// skip. Judged as if it were the file's only column, so it holds whatever else is saved with it.
bool ReadsBackAsExtraChannel(const QString &name);

// Header rules applied to the lines of a "[header]" list (its closing empty or blank line, if
// any, already removed by the caller; a line left in is a column).
void MapHeaderLines(const std::vector<std::string_view> &lines, THeaderInfo &info);

} // namespace kvo
